#include "shell/editor_lines.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <array>

namespace tarkelo {

QString BytesToText(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

std::string TextToBytes(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return {bytes.constData(), std::size_t(bytes.size())};
}

namespace {

// A line break typed inside a paragraph (Shift+Enter) is a line break like any other.
QStringList Paragraphs(const QTextBlock& block) {
    return block.text().split(QChar::LineSeparator);
}

// Wraps one paragraph exactly as the editor's document layout does: the same font, text option
// and line width.
class Wrapper {
  public:
    explicit Wrapper(const QPlainTextEdit& editor)
        : font_(editor.document()->defaultFont()),
          option_(editor.document()->defaultTextOption()),
          metrics_(font_) {
        // The editor lays its text out across its viewport (it has no scroll bars), less the
        // document margin on both sides.
        const int viewportWidth = editor.contentsRect().width();
        width_ = viewportWidth - 2 * editor.document()->documentMargin();
        wraps_ = editor.lineWrapMode() == QPlainTextEdit::WidgetWidth && width_ > 0 &&
                 option_.wrapMode() != QTextOption::NoWrap;
        for (int c = 0; c < 256; ++c) {
            advances_[c] = metrics_.horizontalAdvance(QChar(c));
        }
    }

    void Append(const QString& paragraph, std::vector<std::string>& lines) const {
        if (!wraps_ || FitsOnOneRow(paragraph)) {
            lines.push_back(TextToBytes(paragraph));
            return;
        }
        QTextLayout layout(paragraph, font_);
        layout.setTextOption(option_);
        layout.beginLayout();
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            row.setLineWidth(width_);
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine row = layout.lineAt(i);
            lines.push_back(TextToBytes(paragraph.mid(row.textStart(), row.textLength())));
        }
    }

  private:
    bool FitsOnOneRow(const QString& paragraph) const {
        // A first estimate from the characters' own widths, well short of the line width, settles
        // most lines without shaping them.
        qreal estimate = 0;
        for (QChar c : paragraph) {
            if (c.unicode() < 0x20 || c.unicode() > 0xFF) {
                return false;  // tabs, control and other characters: let the layout decide
            }
            estimate += advances_[c.unicode()];
        }
        if (estimate * 1.1 + 2.0 < width_) {
            return true;
        }
        if (estimate > width_ * 1.1 + 2.0) {
            return false;
        }
        // Near the edge: measure the shaped line. A pixel of slack keeps rounding in the
        // measure from ever hiding a wrap.
        return metrics_.horizontalAdvance(paragraph) + 1.0 < width_;
    }

    QFont font_;
    QTextOption option_;
    QFontMetricsF metrics_;
    qreal width_ = 0;
    bool wraps_ = false;
    std::array<qreal, 256> advances_{};
};

}  // namespace

std::string EditorText(const QPlainTextEdit& editor) {
    std::string text;
    const QTextDocument* document = editor.document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin()) {
            text += "\r\n";
        }
        text += TextToBytes(Paragraphs(block).join(QStringLiteral("\r\n")));
    }
    return text;
}

void SetEditorText(QPlainTextEdit& editor, std::string_view text) {
    editor.setPlainText(BytesToText(text));
}

std::vector<std::string> EditorLines(const QPlainTextEdit& editor) {
    std::vector<std::string> lines;
    const Wrapper wrapper(editor);
    const QTextDocument* document = editor.document();
    lines.reserve(std::size_t(document->blockCount()));
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (const QString& paragraph : Paragraphs(block)) {
            wrapper.Append(paragraph, lines);
        }
    }
    // The text ends with a line break: that last empty line is not a job line.
    if (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

}  // namespace tarkelo
