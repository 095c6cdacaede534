#include "widgets/job_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "widgets/code_page_text.h"

namespace tarkelo {

namespace {

// The room between the frame and the text, as a text document leaves it.
constexpr int kMargin = 4;

// Redo, besides QKeySequence::Redo.
constexpr QKeyCombination kRedoKeys(Qt::ControlModifier, Qt::Key_Y);

// The line break is not a blank here; the word functions test for it separately.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Characters drawn as a blank of their own width: tabs, control and C1 characters have no glyph.
bool IsDrawnBlank(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

}  // namespace

// FontChanged comes last but must not be left out: it fills the character and width tables that
// wrapping, drawing and clicking read.
JobEditor::JobEditor(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    FontChanged();
}

void JobEditor::FontChanged() {
    QFont drawn = font();
    // Without kerning a row is exactly as wide as its bytes' advances, so the rows break, the
    // cursor sits and the text is drawn on the same measure.
    drawn.setKerning(false);
    const QFontMetricsF metrics(drawn);
    const double space = metrics.horizontalAdvance(QLatin1Char(' '));
    for (std::size_t c = 0; c < 256; ++c) {
        characters_[c] = char16_t(CharacterOf(codePage_, static_cast<unsigned char>(c)));
        advances_[c] =
            IsDrawnBlank(characters_[c]) ? space : metrics.horizontalAdvance(QChar(characters_[c]));
    }
    advances_['\t'] = 4 * space;
    rowHeight_ = std::max(1, int(std::ceil(metrics.height())));
    ascent_ = int(std::ceil(metrics.ascent()));
    FactsLater();  // the rows' widths changed
    update();
}

void JobEditor::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        FontChanged();
    QFrame::changeEvent(event);
}

void JobEditor::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    top_.row = 0;  // rows change with the width; the top line stays
    FactsLater();
}

// Made afresh on each call, so it follows the current widths and the current width of the editor
// without any cache to invalidate.
RowWrap JobEditor::Wrap() const {
    return RowWrap(advances_, TextArea().width());
}

QRect JobEditor::TextArea() const {
    return contentsRect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

QRect JobEditor::WrapMarkRect(int screenRow) const {
    // Two pixels wide in the margin's four, a pixel from the frame and from the text; a pixel
    // short of the row at each end, so the marks of consecutive rows stay apart.
    const int top = TextArea().top() + screenRow * RowHeight();
    return QRect(contentsRect().left() + 1, top + 1, 2, std::max(1, RowHeight() - 2));
}

// Counts whole rows only, but at least one, however low the editor is: 100 pixels of text area
// with rows of 15 give 6.
int JobEditor::VisibleRows() const {
    return std::max(1, TextArea().height() / RowHeight());
}

// The offsets count from the start of the line. Callers rely on a first entry of 0 even for an
// empty line, since they subtract 1 from the size.
std::vector<std::size_t> JobEditor::RowStarts(std::size_t line) const {
    std::vector<std::size_t> starts;
    Wrap().RowStarts(text_.Line(line), starts);
    return starts;
}

// A line of 55 bytes with starts {0, 40} gives two strings, of 40 and 15 bytes.
std::vector<std::string> JobEditor::RowsOfLine(std::size_t line) const {
    const std::string_view bytes = text_.Line(line);
    const std::vector<std::size_t> starts = RowStarts(line);
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
        rows.emplace_back(bytes.substr(starts[i], end - starts[i]));
    }
    return rows;
}

const JobFacts* JobEditor::FactsNow() const {
    const JobFacts* facts = text_.Facts();
    return facts != nullptr && facts->basis == FactsBasis() ? facts : nullptr;
}

JobFacts::Basis JobEditor::FactsBasis() const {
    return {.wrap = Wrap(), .notesSkipped = checkRules_.notesSkipped};
}

LineList JobEditor::ShownLines() const {
    const RowWrap wrap = Wrap();
    LineList copied = text_.CopiedLines();  // shares the editor's text and index
    const std::size_t kept = copied.Size();
    lastCopySplit_ = {};
    std::size_t line = 0;
    if (const JobFacts* facts = FactsNow())
        line = facts->firstSplit.value_or(kept);
    else
        while (line < kept && wrap.FitsOneRow(text_.Line(line))) ++line;
    if (line == kept)  // no line wraps
        return copied;

    // The rows that continue the wrapped lines join the shared lines; the list keeps no index
    // of its own.
    LineList rows = std::move(copied);
    std::vector<std::size_t> starts;
    for (; line < kept; ++line) {
        const std::size_t begin = text_.LineStart(line);
        wrap.RowStarts(text_.Line(line), starts);
        for (std::size_t i = 1; i < starts.size(); ++i)
            rows.AddContinuedRow(line, begin + starts[i]);
        lastCopySplit_.Note(line, starts.size());
    }
    return rows;
}

std::size_t JobEditor::RowCount(std::size_t line) const {
    return Wrap().RowCount(text_.Line(line));
}

std::vector<JobFinding> JobEditor::StartFindings(JobCheckRules rules) const {
    const JobFacts* facts = FactsNow();
    // The facts hold for every line one row and no count that makes a loop endless.
    const bool endless = rules.cycles && *rules.cycles <= 0 && facts && facts->loop.end != -1;
    if (facts && !facts->firstSplit && !endless && rules.restartSendsLoop &&
        rules.notesSkipped == facts->basis.notesSkipped)
        return facts->startFindings;
    rules.rowsOf = [this, wrap = Wrap()](std::size_t line) {
        return wrap.RowCount(text_.Line(line));
    };
    return CheckJob(text_.CopiedLines(), rules);
}

void JobEditor::SetText(std::string text) {
    JobText prepared;
    prepared.Assign(std::move(text));
    TakeText(std::move(prepared));
}

void JobEditor::TakeText(JobText text) {
    beforeLoad_.reset();
    undoneLoad_.reset();
    ShowNewText(std::move(text));
}

void JobEditor::LoadText(JobText text) {
    // The replaced text keeps its own history: once it is back, Ctrl+Z goes on into it.
    beforeLoad_ = std::move(text_);
    undoneLoad_.reset();
    ShowNewText(std::move(text));
}

void JobEditor::ShowNewText(JobText text) {
    text_ = std::move(text);
    cursor_ = anchor_ = 0;
    desiredX_ = -1;
    top_ = {};
    CheckText();
    FactsLater();
    update();
    emit textChanged();
}

void JobEditor::SetNotesSkipped(bool skipped) {
    checkRules_.notesSkipped = skipped;
    CheckText();
    FactsLater();
    update();
}

void JobEditor::FactsLater() {
    if (text_.LineCount() < kFactsAfterLines || FactsNow() != nullptr) {
        factsPause_.stop();
        return;
    }
    // Typing goes on in bursts: a pause of a second before the text is read for the facts
    // keeps the reading (which holds the text, so an edit meanwhile copies it) out of a burst.
    factsPause_.start(1000, this);
}

void JobEditor::WorkOutFactsNow() {
    if (!factsWorker_)
        factsWorker_ = std::make_unique<OrderedWorker>(QStringLiteral("tarkelo-job-facts"));
    auto text = std::make_shared<JobText>(text_.SharedCopy());
    ++factsWorking_;
    factsWorker_->Post([this, text, basis = FactsBasis()] {
        auto facts = std::make_shared<const JobFacts>(WorkOutFacts(*text, basis));
        QMetaObject::invokeMethod(
            this,
            [this, text, facts] {
                // The text read is still the editor's only while no edit copied it away.
                if (text_.SharedBytes() == text->SharedBytes() &&
                    text_.SharedStarts() == text->SharedStarts()) {
                    text_.SetFacts(facts);
                }
                --factsWorking_;
                FactsLater();  // the editor changed meanwhile: once more
            },
            Qt::QueuedConnection);
    });
}

void JobEditor::CheckText() {
    const JobFacts* facts = text_.Facts();
    if (facts != nullptr && facts->basis.notesSkipped == checkRules_.notesSkipped)
        checkedLines_ = facts->checkedLines;
    else
        checkedLines_ = FindingLines(CheckJob(text_.CopiedLines(), checkRules_));
}

QString JobEditor::PlainText() const {
    return BytesToText(text_.Bytes(), codePage_);
}

// The bytes stay as they are; what changes is the character each one shows. Byte 0xE8 is U+00E8 in
// Latin-1 and U+010D in Windows-1250.
void JobEditor::SetCodePage(CodePage page) {
    codePage_ = page;
    FontChanged();  // the bytes' characters and widths
    top_.row = 0;   // rows change with the widths; the top line stays
}

// Rows ---------------------------------------------------------------------------------------

bool JobEditor::NextRow(RowPos& pos) const {
    // Steps through the rows of the line first, then to row 0 of the next line. At the last row of
    // the text `pos` is left alone and the result is false, which is how callers find the end.
    if (pos.row + 1 < RowStarts(pos.line).size()) {
        ++pos.row;
        return true;
    }
    if (pos.line + 1 < text_.LineCount()) {
        pos = {pos.line + 1, 0};
        return true;
    }
    return false;
}

// The mirror of NextRow: from row 0 it goes to the last row of the line above, and at the very
// first row it returns false and leaves `pos` alone.
bool JobEditor::PreviousRow(RowPos& pos) const {
    if (pos.row > 0) {
        --pos.row;
        return true;
    }
    if (pos.line > 0) {
        pos = {pos.line - 1, RowStarts(pos.line - 1).size() - 1};
        return true;
    }
    return false;
}

// Finds the last row that starts at or before the offset. With starts {0, 40, 80}, column 40 gives
// row 1, so an offset at a wrap belongs to the lower row.
JobEditor::RowPos JobEditor::RowOf(std::size_t offset) const {
    const std::size_t line = text_.LineOf(offset);
    const std::vector<std::size_t> starts = RowStarts(line);
    const std::size_t column = offset - text_.LineStart(line);
    const std::size_t row =
        std::size_t(std::upper_bound(starts.begin(), starts.end(), column) - starts.begin()) - 1;
    return {line, row};
}

// Gives offsets into the whole text, the end not included.
std::pair<std::size_t, std::size_t> JobEditor::RowSpan(RowPos pos) const {
    const std::vector<std::size_t> starts = RowStarts(pos.line);
    const std::size_t lineStart = text_.LineStart(pos.line);
    // top_ can hold a row that no longer exists, for instance after a font change has made its
    // line wrap less; it then counts as the line's last row.
    const std::size_t row = std::min(pos.row, starts.size() - 1);
    const std::size_t end =
        row + 1 < starts.size() ? lineStart + starts[row + 1] : text_.LineEnd(pos.line);
    return {lineStart + starts[row], end};
}

// The distance from the left edge of the text area, not of the widget. `begin` must be the start
// of the row that holds `offset`.
double JobEditor::XInRow(std::size_t begin, std::size_t offset) const {
    double x = 0;
    const std::string_view bytes = text_.Bytes();
    for (std::size_t i = begin; i < offset; ++i)
        x += advances_[static_cast<unsigned char>(bytes[i])];
    return x;
}

// Finds the gap between characters nearest to `x`, which counts from the text's left edge. With
// characters 10 wide, 14 gives the offset after the first and 16 the one after the second.
std::size_t JobEditor::OffsetAtX(RowPos pos, double x) const {
    const auto [begin, end] = RowSpan(pos);
    const bool lastRow = end == text_.LineEnd(pos.line);
    // The end of a wrapped row is also the start of the next one, and a cursor there would show on
    // that next row. Such a row therefore stops one byte earlier.
    const std::size_t limit = lastRow || end == begin ? end : end - 1;
    const std::string_view bytes = text_.Bytes();
    double left = 0;
    for (std::size_t i = begin; i < limit; ++i) {
        const double w = advances_[static_cast<unsigned char>(bytes[i])];
        if (x < left + w / 2)
            return i;
        left += w;
    }
    return limit;
}

// Walks down from the top row to the one under the point. Below the text this ends on the last
// row; above the text area it takes the row before the top one, if there is one.
std::size_t JobEditor::OffsetAt(QPoint point) const {
    const QRect area = TextArea();
    RowPos pos = top_;
    for (int y = area.top() + RowHeight(); y <= point.y(); y += RowHeight()) {
        if (!NextRow(pos))
            break;
    }
    if (point.y() < area.top())
        PreviousRow(pos);
    return OffsetAtX(pos, point.x() - area.left());
}

// Drawing ------------------------------------------------------------------------------------

void JobEditor::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    QFont drawn = font();
    drawn.setKerning(false);
    painter.setFont(drawn);
    const QRect area = TextArea();
    painter.setClipRect(contentsRect());
    const std::size_t selFrom = std::min(anchor_, cursor_);
    const std::size_t selTo = std::max(anchor_, cursor_);
    const std::string_view bytes = text_.Bytes();
    const QPalette& colours = palette();

    RowPos pos = top_;
    int screenRow = 0;
    for (int y = area.top(); y < contentsRect().bottom(); y += RowHeight(), ++screenRow) {
        const std::string_view line = text_.Line(pos.line);
        // A row that continues a wrapped line goes out as a command of its own at "Start"; the
        // first row of a line the check finds wrong has a red mark in the same place.
        if (pos.row > 0) {
            painter.fillRect(WrapMarkRect(screenRow), colours.color(QPalette::Highlight));
        } else if (std::binary_search(checkedLines_.begin(), checkedLines_.end(), pos.line) ||
                   SentSplit(line, RowStarts(pos.line).size(), checkRules_)) {
            painter.fillRect(WrapMarkRect(screenRow), QColor(Qt::red));
        }
        const QColor textColour = checkRules_.notesSkipped && IsNoteLine(line)
                                      ? colours.color(QPalette::Disabled, QPalette::Text)
                                      : colours.color(QPalette::Text);
        const auto [begin, end] = RowSpan(pos);
        const bool lastRow = end == text_.LineEnd(pos.line);
        // Printable runs are drawn as text; tabs and control bytes are left blank.
        double x = area.left();
        std::size_t run = begin;
        auto drawRun = [&](std::size_t to) {
            if (to > run) {
                painter.setPen(textColour);
                painter.drawText(QPointF(x, y + ascent_),
                                 BytesToText(bytes.substr(run, to - run), codePage_));
                x += XInRow(run, to);
            }
        };
        for (std::size_t i = begin; i < end; ++i) {
            if (IsDrawnBlank(characters_[static_cast<unsigned char>(bytes[i])])) {
                drawRun(i);
                x += advances_[static_cast<unsigned char>(bytes[i])];
                run = i + 1;
            }
        }
        drawRun(end);
        // The selection: highlighted behind its text, which is drawn again in its own colour.
        const std::size_t rowEnd = lastRow && pos.line + 1 < text_.LineCount() ? end + 1 : end;
        if (selFrom < selTo && selFrom < rowEnd && selTo > begin) {
            const std::size_t from = std::max(selFrom, begin);
            const std::size_t to = std::min(selTo, end);
            const double left = area.left() + XInRow(begin, from);
            double width = XInRow(from, to);
            if (selTo > end && lastRow)
                width += advances_[' '];  // the selected line break
            const QRectF marked(left, y, width, RowHeight());
            painter.save();
            painter.setClipRect(marked.intersected(QRectF(contentsRect())));
            painter.fillRect(marked, colours.color(QPalette::Highlight));
            painter.setPen(colours.color(QPalette::HighlightedText));
            double cx = area.left();
            for (std::size_t i = begin; i < end; ++i) {
                const auto c = static_cast<unsigned char>(bytes[i]);
                if (!IsDrawnBlank(characters_[c]))
                    painter.drawText(QPointF(cx, y + ascent_), QString(QChar(characters_[c])));
                cx += advances_[c];
            }
            painter.restore();
        }
        // The cursor.
        if (hasFocus() && caretShown_ && cursor_ >= begin &&
            (cursor_ < end || (cursor_ == end && lastRow))) {
            const int cx = int(std::round(area.left() + XInRow(begin, cursor_)));
            painter.fillRect(QRect(cx, y, 1, RowHeight()), colours.color(QPalette::Text));
        }
        if (!NextRow(pos))
            break;
    }
}

// Moving and editing -------------------------------------------------------------------------

void JobEditor::MoveCursor(std::size_t offset, bool select, bool keepX) {
    // Offsets past the end are cut to it, so a caller may pass cursor_ + 1 without a check. With
    // `select` the anchor stays and the selection grows or shrinks; `keepX` is for moves between
    // rows, which must not forget their column.
    cursor_ = std::min(offset, text_.Size());
    if (!select)
        anchor_ = cursor_;
    if (!keepX)
        desiredX_ = -1;
    EnsureCursorVisible();
    RestartBlink();
    update();
}

void JobEditor::Edit(std::size_t from, std::size_t to, std::string_view bytes, bool typing) {
    undoneLoad_.reset();  // as an edit drops the steps taken back
    cursor_ = anchor_ = text_.Replace(from, to, bytes, typing);
    desiredX_ = -1;
    // An edit above the top line moves the lines under it; the top stays on a line that exists.
    top_.line = std::min(top_.line, text_.LineCount() - 1);
    top_.row = std::min(top_.row, RowStarts(top_.line).size() - 1);
    CheckText();
    FactsLater();
    EnsureCursorVisible();
    RestartBlink();
    update();
    emit textChanged();
    emit edited();
}

// Replaces the selection, or inserts at the cursor. One character the code page cannot hold
// refuses the whole text and leaves both the job and the selection as they were.
void JobEditor::InsertTyped(const QString& text) {
    QString kept = text;
    // Done before the conversion, because neither code page has a byte for these two separators
    // and they would be refused.
    kept.replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::LineSeparator, QLatin1Char('\n'));
    QString refused;
    const std::optional<std::string> bytes = TextToBytes(kept, codePage_, &refused);
    if (!bytes) {
        ShowRefusal(*this, inputMethodQuery(Qt::ImCursorRectangle).toRect().bottomLeft(),
                    RefusalMessage(refused, codePage_));
        return;
    }
    // The anchor may lie on either side of the cursor, hence min and max. It counts as typing only
    // when nothing is replaced and no line break comes in.
    Edit(std::min(anchor_, cursor_), std::max(anchor_, cursor_), *bytes,
         !HasSelection() && !kept.contains(QLatin1Char('\n')));
}

void JobEditor::DeleteSelection() {
    if (HasSelection())
        Edit(std::min(anchor_, cursor_), std::max(anchor_, cursor_), {});
}

void JobEditor::Undo() {
    if (!text_.CanUndo() && beforeLoad_) {
        // Past the loaded text's first edit: the text before the load comes back whole.
        undoneLoad_ = std::exchange(text_, std::move(*beforeLoad_));
        beforeLoad_.reset();
        AfterHistoryStep(0);
        return;
    }
    AfterHistoryStep(text_.Undo());
}

void JobEditor::Redo() {
    if (!text_.CanRedo() && undoneLoad_) {
        beforeLoad_ = std::exchange(text_, std::move(*undoneLoad_));
        undoneLoad_.reset();
        AfterHistoryStep(0);
        return;
    }
    AfterHistoryStep(text_.Redo());
}

void JobEditor::AfterHistoryStep(long cursor) {
    if (cursor < 0)
        return;  // nothing to take back or do again
    top_.line = std::min(top_.line, text_.LineCount() - 1);
    top_.row = 0;
    CheckText();
    FactsLater();
    MoveCursor(std::size_t(cursor), false);
    emit textChanged();
    emit edited();
}

// Without a selection the clipboard keeps what it holds.
void JobEditor::Copy() const {
    if (!HasSelection())
        return;
    const std::size_t from = std::min(anchor_, cursor_);
    const std::string_view bytes = text_.Bytes().substr(from, std::max(anchor_, cursor_) - from);
    QApplication::clipboard()->setText(BytesToText(bytes, codePage_));
}

void JobEditor::Cut() {
    // Copied first, since deleting ends the selection.
    Copy();
    DeleteSelection();
}

void JobEditor::Paste() {
    const QString pasted = QApplication::clipboard()->text();
    if (!pasted.isEmpty())
        InsertTyped(pasted);
}

void JobEditor::SelectAll() {
    // The anchor is set directly, as MoveCursor leaves it alone when selecting. The view follows
    // the cursor to the end of the text.
    anchor_ = 0;
    MoveCursor(text_.Size(), true);
}

// Goes back over blanks and line breaks, then over the word before them. In "G1 X5 " offset 6 goes
// to 5 and then to 3, the start of "X5".
std::size_t JobEditor::WordStart(std::size_t offset) const {
    const std::string_view bytes = text_.Bytes();
    while (offset > 0 && (IsBlank(bytes[offset - 1]) || bytes[offset - 1] == '\n')) --offset;
    while (offset > 0 && !IsBlank(bytes[offset - 1]) && bytes[offset - 1] != '\n') --offset;
    return offset;
}

// Goes forward over the rest of the word and then over the blanks and breaks behind it, so it
// stops at the next word: in "G1 X5" offset 0 gives 3.
std::size_t JobEditor::WordEnd(std::size_t offset) const {
    const std::string_view bytes = text_.Bytes();
    while (offset < bytes.size() && !IsBlank(bytes[offset]) && bytes[offset] != '\n') ++offset;
    while (offset < bytes.size() && (IsBlank(bytes[offset]) || bytes[offset] == '\n')) ++offset;
    return offset;
}

// Positive scrolls down, negative up. The cursor stays where it is, even out of sight.
void JobEditor::ScrollRows(long rows) {
    // The last row may come up to the bottom of the editor, no further.
    for (; rows > 0; --rows) {
        // A step down needs a full screen of rows below the top one. With 20 visible rows and 20
        // below the top it moves once; then 19 are left and it stops. The count ends at a
        // screenful, so a long text is not walked to its end.
        RowPos probe = top_;
        int below = 0;
        while (below < VisibleRows() && NextRow(probe)) ++below;
        if (below < VisibleRows())
            break;
        NextRow(top_);
    }
    for (; rows < 0; ++rows) {
        if (!PreviousRow(top_))
            break;
    }
    update();
}

// Scrolls as little as needed: a cursor above the screen gets the top row, one below it the bottom
// row.
void JobEditor::EnsureCursorVisible() {
    const RowPos at = RowOf(cursor_);
    if (at.line < top_.line || (at.line == top_.line && at.row < top_.row)) {
        top_ = at;
        return;
    }
    // Within the rows on screen: nothing to do. Otherwise the cursor's row becomes the bottom one.
    RowPos probe = top_;
    for (int i = 0; i < VisibleRows(); ++i) {
        if (probe.line == at.line && probe.row == at.row)
            return;
        if (!NextRow(probe))
            return;
    }
    // From the cursor's row back by one row less than the screen holds: with 20 visible rows, 19
    // steps up put the cursor in the last one.
    top_ = at;
    for (int i = 1; i < VisibleRows(); ++i) {
        if (!PreviousRow(top_))
            break;
    }
}

// Shows the cursor at once after a move or an edit, so it is not lost in the dark half of a blink.
// The desktop's flash time covers on and off together: 1000 ms makes a timer of 500. With a time
// of 0 the cursor stays lit.
void JobEditor::RestartBlink() {
    caretShown_ = true;
    const int period = QApplication::cursorFlashTime();
    if (hasFocus() && period > 0)
        blink_.start(period / 2, this);
    else
        blink_.stop();
}

void JobEditor::timerEvent(QTimerEvent* event) {
    if (event->timerId() == factsPause_.timerId()) {
        factsPause_.stop();
        WorkOutFactsNow();
        return;
    }
    if (event->timerId() != blink_.timerId()) {
        QFrame::timerEvent(event);
        return;
    }
    // A hidden editor (the running list on top of it) does not blink.
    if (!isVisible()) {
        blink_.stop();
        return;
    }
    caretShown_ = !caretShown_;
    update();
}

void JobEditor::focusInEvent(QFocusEvent* event) {
    RestartBlink();
    update();
    QFrame::focusInEvent(event);
}

void JobEditor::focusOutEvent(QFocusEvent* event) {
    blink_.stop();
    // paintEvent draws the cursor only with the focus, so this repaint removes it.
    update();
    QFrame::focusOutEvent(event);
}

// Operator input -----------------------------------------------------------------------------

void JobEditor::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const RowPos row = RowOf(cursor_);
    auto vertical = [&](long rows) {
        if (desiredX_ < 0)
            desiredX_ = XInRow(RowSpan(row).first, cursor_);
        RowPos target = row;
        bool moved = false;
        for (long i = 0; i < std::labs(rows); ++i)
            moved = (rows > 0 ? NextRow(target) : PreviousRow(target)) || moved;
        std::size_t offset = OffsetAtX(target, desiredX_);
        if (!moved)
            offset = rows > 0 ? text_.Size() : 0;
        MoveCursor(offset, shift, moved);
    };

    if (event == QKeySequence::Undo) {
        Undo();
    } else if (event == QKeySequence::Redo || event->keyCombination() == kRedoKeys) {
        // Ctrl+Y redoes on every platform, beside the platform's own redo keys (Ctrl+Shift+Z
        // here): the operators know it from the editors they use elsewhere.
        Redo();
    } else if (event == QKeySequence::Copy) {
        Copy();
    } else if (event == QKeySequence::Cut) {
        Cut();
    } else if (event == QKeySequence::Paste) {
        Paste();
    } else if (event == QKeySequence::SelectAll) {
        SelectAll();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        InsertTyped(QStringLiteral("\n"));  // Shift+Enter breaks the line too
    } else if (event->key() == Qt::Key_Backspace) {
        if (HasSelection())
            DeleteSelection();
        else if (cursor_ > 0)
            Edit(event->modifiers() & Qt::ControlModifier ? WordStart(cursor_) : cursor_ - 1,
                 cursor_, {});
    } else if (event->key() == Qt::Key_Delete) {
        if (HasSelection())
            DeleteSelection();
        else if (cursor_ < text_.Size())
            Edit(cursor_, event->modifiers() & Qt::ControlModifier ? WordEnd(cursor_) : cursor_ + 1,
                 {});
    } else if (event->key() == Qt::Key_Left) {
        if (event->modifiers() & Qt::ControlModifier)
            MoveCursor(WordStart(cursor_), shift);
        else if (HasSelection() && !shift)
            MoveCursor(std::min(anchor_, cursor_), false);
        else
            MoveCursor(cursor_ > 0 ? cursor_ - 1 : 0, shift);
    } else if (event->key() == Qt::Key_Right) {
        if (event->modifiers() & Qt::ControlModifier)
            MoveCursor(WordEnd(cursor_), shift);
        else if (HasSelection() && !shift)
            MoveCursor(std::max(anchor_, cursor_), false);
        else
            MoveCursor(cursor_ + 1, shift);
    } else if (event->key() == Qt::Key_Up) {
        vertical(-1);
    } else if (event->key() == Qt::Key_Down) {
        vertical(1);
    } else if (event->key() == Qt::Key_PageUp) {
        ScrollRows(-VisibleRows());
        vertical(-VisibleRows());
    } else if (event->key() == Qt::Key_PageDown) {
        ScrollRows(VisibleRows());
        vertical(VisibleRows());
    } else if (event->key() == Qt::Key_Home) {
        MoveCursor(event->modifiers() & Qt::ControlModifier ? 0 : RowSpan(row).first, shift);
    } else if (event->key() == Qt::Key_End) {
        MoveCursor(event->modifiers() & Qt::ControlModifier
                       ? text_.Size()
                       : OffsetAtX(row, std::numeric_limits<double>::max()),
                   shift);
    } else if (!event->text().isEmpty() && event->text().front() >= QLatin1Char(' ') &&
               event->text().front() != QChar(0x7F) &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        InsertTyped(event->text());
    } else {
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Takes only finished text; what is still being composed is not shown in the editor.
void JobEditor::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty())
        InsertTyped(event->commitString());
    event->accept();
}

QVariant JobEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle: {
            RowPos pos = top_;
            int y = TextArea().top();
            const RowPos at = RowOf(cursor_);
            // Counts rows from the top one to the cursor's to find its y. The bound on the height
            // ends the walk at the bottom of the editor when the cursor is out of sight below it.
            // InsertTyped places its message by this rectangle too.
            while ((pos.line != at.line || pos.row != at.row) && y < height() && NextRow(pos))
                y += RowHeight();
            const int x = int(TextArea().left() + XInRow(RowSpan(at).first, cursor_));
            return QRect(x, y, 1, RowHeight());
        }
        default:
            return QFrame::inputMethodQuery(query);
    }
}

void JobEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    // Shift keeps the anchor, so a click extends the selection; a plain click sets a new anchor
    // for a drag.
    MoveCursor(OffsetAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void JobEditor::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Outside the text area each mouse movement scrolls one row. The scroll comes first, so that
    // the offset is looked up among the rows then on screen.
    const QPoint point = event->position().toPoint();
    if (point.y() < TextArea().top())
        ScrollRows(-1);
    else if (point.y() > TextArea().bottom())
        ScrollRows(1);
    MoveCursor(OffsetAt(point), true);
}

void JobEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Selects the run without blanks around the click, with the cursor at its end. Between two
    // blanks both ends stay put and nothing is selected.
    const std::size_t at = OffsetAt(event->position().toPoint());
    const std::string_view bytes = text_.Bytes();
    std::size_t from = at;
    std::size_t to = at;
    while (from > 0 && !IsBlank(bytes[from - 1]) && bytes[from - 1] != '\n') --from;
    while (to < bytes.size() && !IsBlank(bytes[to]) && bytes[to] != '\n') ++to;
    anchor_ = from;
    MoveCursor(to, true);
}

void JobEditor::wheelEvent(QWheelEvent* event) {
    // One notch (120 units) scrolls the rows that the desktop sets, three by default.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) {
        event->ignore();
        return;
    }
    // Turning the wheel away from the user gives positive units and has to scroll up, hence the
    // sign: 240 units at three rows a notch give -6.
    ScrollRows(-long(notches) * QApplication::wheelScrollLines());
    event->accept();
}

namespace {

// The menu's items under the names and in the language of Qt's own text fields (the "Port:"
// field's menu and every dialog's), through Qt's translations when they are installed.
QString StandardEditText(const char* text) {
    return QCoreApplication::translate("QWidgetTextControl", text);
}

}  // namespace

void JobEditor::contextMenuEvent(QContextMenuEvent* event) {
    // Opened without a loop of its own: asked for while the tick lets waiting events run, a menu
    // that waited for its choice would hold the tick for as long as it is up.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(StandardEditText("&Undo"), this, &JobEditor::Undo)
        ->setEnabled(text_.CanUndo() || beforeLoad_);
    menu->addAction(StandardEditText("&Redo"), this, &JobEditor::Redo)
        ->setEnabled(text_.CanRedo() || undoneLoad_);
    menu->addSeparator();
    menu->addAction(StandardEditText("Cu&t"), this, &JobEditor::Cut)->setEnabled(HasSelection());
    menu->addAction(StandardEditText("&Copy"), this, &JobEditor::Copy)->setEnabled(HasSelection());
    menu->addAction(StandardEditText("&Paste"), this, &JobEditor::Paste)
        ->setEnabled(!QApplication::clipboard()->text().isEmpty());
    menu->addAction(StandardEditText("Delete"), this, &JobEditor::DeleteSelection)
        ->setEnabled(HasSelection());
    menu->addSeparator();
    menu->addAction(StandardEditText("Select All"), this, &JobEditor::SelectAll)
        ->setEnabled(text_.Size() > 0);
    menu->popup(event->globalPos());
}

}  // namespace tarkelo
