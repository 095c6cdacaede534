#pragma once

#include <QBasicTimer>
#include <QFrame>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ordered_worker.h"
#include "job/job_check.h"
#include "job/job_facts.h"
#include "job/job_text.h"
#include "job/line_list.h"
#include "job/row_wrap.h"
#include "job/split_lines.h"
#include "widgets/code_page.h"

namespace tarkelo {

// Memo1, the job editor: a multi-line editor with word wrap and no scroll bars. It holds the text
// as bytes (JobText) and lays out only the rows on screen, so a 1 M-line job loads in a fraction
// of a second and costs its bytes plus about 4 bytes a line. A general-purpose text document
// spends over 500 bytes and several seconds on such a job (measured: 3.5 s and 520 MB for 1 M
// lines), and the tick would wait for it.
class JobEditor : public QFrame {
    Q_OBJECT
  public:
    explicit JobEditor(QWidget* parent = nullptr);

    // The whole text, lines separated by CR LF; word wrap adds no line breaks.
    std::string Text() const { return text_.CrLfText(); }
    // Makes the bytes the whole text (CR LF, a lone CR and a lone LF all break lines); the
    // cursor goes to the start and the undo history is cleared.
    void SetText(std::string text);
    // The same with a text already prepared (by a loading thread).
    void TakeText(JobText text);
    // A job file's text, prepared by the loading thread, replaces the text as one step: Ctrl+Z at
    // the start of the loaded text's history brings back the text before it, with its history
    // (Ctrl+Y loads it again). One load back is kept.
    void LoadText(JobText text);
    const JobText& Content() const { return text_; }
    // The whole text, one character per byte, lines separated by '\n'.
    QString PlainText() const;
    // The code page the bytes are shown and typed in (Latin-1 until set). A typed or pasted
    // character it cannot hold is refused with a message; the text stays as it was.
    void SetCodePage(CodePage page);
    CodePage TextCodePage() const { return codePage_; }

    // The lines as the editor shows them: a line wider than the editor becomes as many lines
    // as its rows, each with the bytes of its row (the blanks at which a row breaks stay at the
    // end of that row). A final empty line after the last line break is dropped; other empty
    // lines are kept.
    LineList ShownLines() const;
    // The typed lines that the last ShownLines sent as more than one row: what "Start" copied.
    // Noted while the rows are made, so a 1 M-line job is not wrapped a second time for it.
    const SplitLines& SplitInLastCopy() const { return lastCopySplit_; }
    // The rows of one line as drawn.
    std::vector<std::string> RowsOfLine(std::size_t line) const;
    // How many rows that is; a line that fits is not broken up to tell.
    std::size_t RowCount(std::size_t line) const;
    // What a loading thread works the facts of a text out for (WorkOutFacts), so that the
    // editor and "Start" take them instead of reading every line again.
    JobFacts::Basis FactsBasis() const;
    // CheckJob of the lines "Start" copies, each line as many rows as it is shown as (`rules`
    // without rowsOf): from the text's facts where they hold.
    std::vector<JobFinding> StartFindings(JobCheckRules rules) const;
    // A text of this many lines or more whose facts no longer hold (an edit, another width) has
    // them worked out again on a thread of the editor's own once it has been left alone for a
    // moment; a smaller one is read at "Start" in a few milliseconds.
    static constexpr std::size_t kFactsAfterLines = 100000;
    // True while such a piece of work is waiting or running.
    bool WorkingOutFacts() const { return factsPause_.isActive() || factsWorking_ > 0; }

    std::size_t CursorPosition() const { return cursor_; }
    bool HasSelection() const { return anchor_ != cursor_; }
    // The first line whose rows are drawn at the top.
    std::size_t TopLine() const { return top_.line; }
    // Where the mark of the `screenRow`-th row from the top (0 for the top one) is drawn when
    // that row continues a wrapped line: a bar in the margin left of the text, which keeps the
    // rows as wide as without it.
    QRect WrapMarkRect(int screenRow) const;

    // Lines starting with ';' are notes the run passes over: drawn grey, and no line is marked
    // for missing its '*'. Off until set (Setup.ini [Program] Poznamky=1).
    void SetNotesSkipped(bool skipped);
    bool NotesSkipped() const { return checkRules_.notesSkipped; }
    // The typed lines that the job check (job/job_check.h) finds wrong as typed, in order: each
    // is marked in red in the margin, where a continued row has its mark. A line word wrap sends
    // split is marked as it is drawn.
    const std::vector<std::size_t>& CheckedLines() const { return checkedLines_; }

  signals:
    void textChanged();
    // The operator changed the text (typed, pasted, cut, undid or did again, a load taken back);
    // not sent for a text the program puts in (SetText, TakeText, LoadText).
    void edited();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // A row on screen: the line and the row within it.
    struct RowPos {
        std::size_t line = 0;
        std::size_t row = 0;
    };

    RowWrap Wrap() const;
    // The text's facts when they were worked out for the editor as it is now.
    const JobFacts* FactsNow() const;
    QRect TextArea() const;
    int RowHeight() const { return rowHeight_; }
    int VisibleRows() const;
    std::vector<std::size_t> RowStarts(std::size_t line) const;
    // The next and previous row, false at either end of the text.
    bool NextRow(RowPos& pos) const;
    bool PreviousRow(RowPos& pos) const;
    RowPos RowOf(std::size_t offset) const;
    // The row's bytes [begin, end) as offsets in the text; the end of a row that is not its
    // line's last is where the next row begins.
    std::pair<std::size_t, std::size_t> RowSpan(RowPos pos) const;
    double XInRow(std::size_t begin, std::size_t offset) const;
    // The offset in the row nearest to x; a row that is not its line's last ends before its
    // last byte, so the cursor never lands on the next row's start.
    std::size_t OffsetAtX(RowPos pos, double x) const;
    std::size_t OffsetAt(QPoint point) const;

    void MoveCursor(std::size_t offset, bool select, bool keepX = false);
    void Edit(std::size_t from, std::size_t to, std::string_view bytes, bool typing = false);
    void InsertTyped(const QString& text);
    void DeleteSelection();
    void Undo();
    void Redo();
    void AfterHistoryStep(long cursor);
    void ShowNewText(JobText text);
    void Copy() const;
    void Cut();
    void Paste();
    void SelectAll();
    void ScrollRows(long rows);
    void EnsureCursorVisible();
    void RestartBlink();
    void FontChanged();
    // Runs the job check on the text; the marks follow at the edit's repaint.
    void CheckText();
    // Asks for the facts of a big text to be worked out again after a pause (kFactsAfterLines),
    // and works them out when the pause is over.
    void FactsLater();
    void WorkOutFactsNow();
    std::size_t WordStart(std::size_t offset) const;
    std::size_t WordEnd(std::size_t offset) const;

    JobText text_;
    std::size_t cursor_ = 0;
    std::size_t anchor_ = 0;
    double desiredX_ = -1;  // kept across moves up and down
    RowPos top_;
    CodePage codePage_ = CodePage::Latin1;
    std::array<char16_t, 256> characters_{};  // of each byte in the code page
    std::array<double, 256> advances_{};
    int rowHeight_ = 13;
    int ascent_ = 10;
    bool caretShown_ = true;
    QBasicTimer blink_;
    mutable SplitLines lastCopySplit_;
    // The margin's check (MarginRules).
    JobCheckRules checkRules_ = MarginRules(false);
    std::vector<std::size_t> checkedLines_;
    std::optional<JobText> beforeLoad_;  // the text the last load replaced, for Ctrl+Z
    std::optional<JobText> undoneLoad_;  // the loaded text Ctrl+Z took back, for Ctrl+Y
    QBasicTimer factsPause_;
    int factsWorking_ = 0;  // pieces of work posted whose result has not come back
    // Last, so that it is the first to go: the work it still does hands results to this object.
    std::unique_ptr<OrderedWorker> factsWorker_;
};

}  // namespace tarkelo
