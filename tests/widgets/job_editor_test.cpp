// The job editor as the operator meets it, on its own in the window's font and at Memo1's size:
// typing, keys, the mouse and the wheel.
#include "widgets/job_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tooltip_probe.h"
#include "widgets/form_fonts.h"

namespace tarkelo::testing {
namespace {

// Gives each test a freshly made editor, shown at a fixed size and font and clicked once before
// the test starts. The tests load a text with SetText, send key, mouse and wheel events as Qt
// would deliver them, and then compare the bytes, the first visible line or the cursor rectangle.
// Because size and font are fixed, the drawing and clicking tests can work out pixel positions
// from font metrics. The clipboard belongs to the whole application and outlives a test, so a test
// that pastes first puts there what it needs.
class Editor : public ::testing::Test {
  protected:
    void SetUp() override {
        // Memo1's size and font in the window at 96 dots per inch.
        editor->setFont(WindowFont(96));
        editor->resize(201, 404);
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        QTest::mouseClick(memo, Qt::LeftButton);
    }
    std::string Bytes() const { return std::string(memo->Content().Bytes()); }
    std::unique_ptr<JobEditor> editor = std::make_unique<JobEditor>();
    // Initialised from editor, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    JobEditor* memo = editor.get();
};

TEST_F(Editor, OnlyTheEmptyLineAfterTheLastBreakIsDropped) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // In "A\r\n\r\n" the first break ends "A", the second ends an empty line that is kept, and
    // only the empty rest after the second is dropped. An empty text gives no lines at all, not
    // one empty line. The pair \r\n counts as one break, and so does a lone \n or a lone \r.
    const Case cases[] = {
        {"", {}},
        {"A", {"A"}},
        {"A\r\n", {"A"}},
        {"A\r\n\r\n", {"A", ""}},
        {"A\r\n\r\nB", {"A", "", "B"}},
        {"\r\nB", {"", "B"}},
        {"A\nB\rC", {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        memo->SetText(c.text);
        EXPECT_EQ(memo->ShownLines().ToVector(), c.lines);
    }
}

// "Start" sends the rows as drawn: the running list's rows of wrapped lines (kept beside the
// editor's shared lines) are each line's rows in order, also where wrapped lines follow each
// other, one is empty between them, the first or the last line wraps.
TEST_F(Editor, TheCopiedRowsAreTheRowsOfEachLineInOrder) {
    const std::string wide = "M1=1000* M2=2000* M3=3000* M1=1001* M2=2001* M3=3001* M123=0*";
    const std::string cases[] = {
        wide + "\nM1=1*\n" + wide + "\n" + wide + "\n\n" + wide,
        "M1=1*\n" + wide + "\r\n",
        wide + "\n\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        memo->SetText(text);
        std::vector<std::string> rows;
        const std::size_t lines = memo->Content().CopiedLines().Size();
        for (std::size_t line = 0; line < lines; ++line)
            for (const std::string& row : memo->RowsOfLine(line)) rows.push_back(row);
        ASSERT_GT(rows.size(), lines);  // the wide lines wrap at this width
        EXPECT_EQ(memo->ShownLines().ToVector(), rows);
    }
}

// "Start" and the margin read the facts a loading thread worked out (PreparedJobText) instead of
// the lines: what they get must not depend on which way the text came in, nor on facts worked
// out for another width or another notes setting.
TEST_F(Editor, APreparedTextGivesWhatReadingItsLinesGives) {
    struct Case {
        const char* name;
        std::string text;
        bool notesSkipped;
    };
    const std::string wide = "M1=1000* M2=2000* M3=3000* M1=1001* M2=2001* M3=3001* M123=0*";
    const Case cases[] = {
        {"plain lines", "M1=1*\r\nM2=2*\r\n", false},
        {"a loop and a line without its frame end", "M1=1*\nLOOP\nM2=2\nENDL\n;n", false},
        {"notes passed over", "M1=1*\nLOOP\nM2=2\nENDL\n;n", true},
        {"a line that wraps", "M1=1*\n" + wide + "\nLOOP\nM2=2*\nENDL", false},
        {"nested loops", "M1=1*\nLOOP\nLOOP\nENDL\nENDL\nM2", false},
        {"a line that wraps only in a narrower editor", "M1=1000* M2=2000*\nM3=3*", false},
    };
    struct Seen {
        std::vector<std::string> shown;
        SplitLines split;
        std::vector<std::vector<JobFinding>> findings;
        std::vector<std::size_t> checked;
        bool operator==(const Seen&) const = default;
    };
    const auto see = [&](bool notesSkipped) {
        Seen seen;
        seen.shown = memo->ShownLines().ToVector();
        seen.split = memo->SplitInLastCopy();
        for (const std::optional<std::int32_t> cycles :
             {std::optional<std::int32_t>(), std::optional<std::int32_t>(3),
              std::optional<std::int32_t>(0)}) {
            JobCheckRules rules;
            rules.notesSkipped = notesSkipped;
            rules.cycles = cycles;
            seen.findings.push_back(memo->StartFindings(rules));
        }
        seen.checked = memo->CheckedLines();
        return seen;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memo->SetNotesSkipped(c.notesSkipped);
        memo->SetText(c.text);
        ASSERT_EQ(memo->Content().Facts(), nullptr);
        const Seen read = see(c.notesSkipped);

        memo->TakeText(PreparedJobText(c.text, memo->FactsBasis()));
        ASSERT_NE(memo->Content().Facts(), nullptr);
        EXPECT_TRUE(see(c.notesSkipped) == read);

        // Facts for a narrower editor and the other notes setting are passed over.
        editor->resize(101, 404);
        JobFacts::Basis other = memo->FactsBasis();
        other.notesSkipped = !c.notesSkipped;
        editor->resize(201, 404);
        memo->TakeText(PreparedJobText(c.text, other));
        EXPECT_TRUE(see(c.notesSkipped) == read);
    }
    memo->SetNotesSkipped(false);
}

// After an edit of a big job the facts are worked out again off the window's thread, for the text
// as edited.
TEST_F(Editor, ABigTextHasItsFactsAgainAfterAnEdit) {
    std::string text = "M1=1*\nLOOP\n";
    for (std::size_t i = 0; i < JobEditor::kFactsAfterLines; ++i) text += "M2=2*\n";
    text += "ENDL\n";
    memo->TakeText(PreparedJobText(text, memo->FactsBasis()));
    ASSERT_NE(memo->Content().Facts(), nullptr);
    EXPECT_FALSE(memo->WorkingOutFacts());

    QTest::keyClick(memo, Qt::Key_End);
    QTest::keyClick(memo, Qt::Key_Backspace);  // "M1=1*" loses its frame end
    EXPECT_EQ(memo->Content().Facts(), nullptr);
    EXPECT_TRUE(memo->WorkingOutFacts());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !memo->WorkingOutFacts(); }, 20000));
    const JobFacts* facts = memo->Content().Facts();
    ASSERT_NE(facts, nullptr);
    const LineList lines(memo->Content().CopiedLines().ToVector());
    EXPECT_EQ(facts->fingerprint, JobFingerprint(lines));
    EXPECT_EQ(facts->loop.end, FindLoop(lines).end);
    JobCheckRules rules;
    rules.cycles = 1;
    EXPECT_EQ(memo->StartFindings(rules), CheckJob(lines, rules));
    EXPECT_EQ(memo->StartFindings(rules).front().problem, JobProblem::NoFrameEnd);
}

// One step of a case. With text set, its characters are typed and key and modifiers are ignored;
// with text null, the key itself is pressed.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const char* text = nullptr;
};

TEST_F(Editor, KeysEditAsOperatorsExpect) {
    struct Case {
        const char* name;
        const char* before;
        std::vector<Key> keys;
        const char* after;
    };
    const Key home{Qt::Key_Home};
    const Key end{Qt::Key_End};
    const Key left{Qt::Key_Left};
    const Key right{Qt::Key_Right};
    const Key up{Qt::Key_Up};
    const Key down{Qt::Key_Down};
    const Key back{Qt::Key_Backspace};
    const Key del{Qt::Key_Delete};
    const Key enter{Qt::Key_Return};
    const Key undo{Qt::Key_Z, Qt::ControlModifier};
    const Key redo{Qt::Key_Y, Qt::ControlModifier};
    auto type = [](const char* text) { return Key{Qt::Key_unknown, Qt::NoModifier, text}; };
    const Case cases[] = {
        {"typing at the start", "M1*", {type("#")}, "#M1*"},
        {"end of line then type", "M1=\nM2=", {end, type("5*")}, "M1=5*\nM2="},
        {"down keeps the column", "M1=a*\nM2=b*", {right, right, down, type("0")}, "M1=a*\nM20=b*"},
        {"up from the second line", "ABC\nDEF", {down, end, up, type("x")}, "ABCx\nDEF"},
        {"backspace joins lines", "M1*\nM2*", {down, back}, "M1*M2*"},
        {"delete at the end of a line joins", "M1*\nM2*", {end, del}, "M1*M2*"},
        {"enter splits", "M1*M2*", {right, right, right, enter}, "M1*\nM2*"},
        {"shift+enter splits too", "AB", {right, Key{Qt::Key_Return, Qt::ShiftModifier}}, "A\nB"},
        {"selection replaced by typing",
         "M1=100*",
         {right, right, right, Key{Qt::Key_End, Qt::ShiftModifier}, type("5*")},
         "M1=5*"},
        {"select all and delete", "A\nB\nC", {Key{Qt::Key_A, Qt::ControlModifier}, del}, ""},
        {"ctrl+end", "A\nB", {Key{Qt::Key_End, Qt::ControlModifier}, type("!")}, "A\nB!"},
        {"left at the start stays", "A", {left, left, type("<")}, "<A"},
        {"undo takes back typing at once", "M1*", {type("abc"), undo}, "M1*"},
        {"undo then redo", "M1*", {end, enter, type("M2*"), undo, undo, redo}, "M1*\n"},
        {"redo by the other keys, twice",
         "M1*",
         {end, enter, type("M2*"), undo, undo,
          Key{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}, redo},
         "M1*\nM2*"},
        {"home goes to the row start", "ABC", {end, home, type(">")}, ">ABC"},
        {"ctrl+backspace removes a word",
         "M1=a* M2=b*",
         {end, Key{Qt::Key_Backspace, Qt::ControlModifier}},
         "M1=a* "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memo->SetText(c.before);
        for (const Key& key : c.keys) {
            if (key.text != nullptr)
                QTest::keyClicks(memo, key.text);
            else
                QTest::keyClick(memo, key.key, key.modifiers);
        }
        EXPECT_EQ(Bytes(), c.after);
    }
}

TEST_F(Editor, CopyAndPasteCarryLinesAndEveryLatin1Byte) {
    memo->SetText("M1=\xE9*\nM2=b*");
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromLatin1("M1=\xE9*\nM2=b*"));
    // Ctrl+End also drops the selection left by Ctrl+A. Without it, Enter would replace the whole
    // text with a line break.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Bytes(), "M1=\xE9*\nM2=b*\nM1=\xE9*\nM2=b*");
    // Text from elsewhere: any line breaks.
    QApplication::clipboard()->setText(QStringLiteral("A\r\nB\u2028C"));
    memo->SetText("");
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    // The pair \r\n becomes one break. U+2028, the Unicode line separator, has no byte in Latin-1,
    // so it must be turned into a break before the conversion or the paste would be refused.
    EXPECT_EQ(Bytes(), "A\nB\nC");
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Bytes(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("A\nB\nC"));
}

// Typed and pasted text becomes the code page's bytes; a character the code page cannot hold is
// refused with a message and the text stays as it was, never a "?".
TEST_F(Editor, InputTakesTheCodePagesBytesOrIsRefusedWithAMessage) {
    struct Case {
        const char* name;
        CodePage page;
        const char* before;
        // A case fills either typed or pasted and leaves the other empty; the loop pastes only
        // when typed is empty.
        QString typed;
        QString pasted;
        const char* after;
        QString message;
    };
    const QString none;
    // A refused paste is refused whole: "ab€c" in Latin-1 leaves "M1=5*" without even the "ab"
    // that would fit. The same € is accepted in Windows-1250, where it becomes byte 0x80.
    const Case cases[] = {
        {"r with caron typed in Windows-1250", CodePage::Windows1250, "M1=", QStringLiteral("ř"),
         none, "M1=\xF8", none},
        {"a Czech phrase pasted in Windows-1250", CodePage::Windows1250, "; ", none,
         QStringLiteral("Žluťoučký kůň\n€"), "; \x8Elu\x9Dou\xE8k\xFD k\xF9\xF2\n\x80", none},
        {"e with acute typed in Latin-1, as always", CodePage::Latin1, "M1=", QStringLiteral("é"),
         none, "M1=\xE9", none},
        {"r with caron typed in Latin-1", CodePage::Latin1, "M1=5*", QStringLiteral("ř"), none,
         "M1=5*", QStringLiteral("Znak ř nelze zapsat v kodove strance Latin-1")},
        {"a paste with one character outside Latin-1", CodePage::Latin1, "M1=5*", none,
         QStringLiteral("ab€c"), "M1=5*",
         QStringLiteral("Znak € nelze zapsat v kodove strance Latin-1")},
        {"o with stroke typed in Windows-1250", CodePage::Windows1250, "M1=5*", QStringLiteral("ø"),
         none, "M1=5*", QStringLiteral("Znak ø nelze zapsat v kodove strance Windows-1250")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page stays set on the shared editor from case to case, so each case sets its own
        // before loading its text.
        memo->SetCodePage(c.page);
        memo->SetText(c.before);
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        const testing::TooltipProbe shown(*memo);
        if (!c.typed.isEmpty()) {
            QTest::sendKeyEvent(QTest::Click, memo, Qt::Key(c.typed.front().toUpper().unicode()),
                                c.typed, Qt::NoModifier);
        } else {
            QApplication::clipboard()->setText(c.pasted);
            QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(Bytes(), c.after);
        EXPECT_EQ(shown.Shown(), c.message);
    }
}

// A byte is drawn, measured and copied as its code page's character: 0x8A is "Š" in Windows-1250,
// drawn with ink and as wide as that letter, and a C1 control in Latin-1, a blank as wide as a
// space.
TEST_F(Editor, BytesAreDrawnAsTheCodePagesCharacters) {
    struct Case {
        const char* name;
        CodePage page;
        QChar character;  // of the byte
        QChar measure;    // the character as wide as the byte is drawn
        bool inked;
    };
    const Case cases[] = {
        {"capital S with caron in Windows-1250", CodePage::Windows1250, QChar(u'Š'), QChar(u'Š'),
         true},
        {"a C1 control in Latin-1", CodePage::Latin1, QChar(u'\u008A'), QChar(u' '), false},
    };
    // Without kerning a letter takes the same width whatever stands next to it, so six letters are
    // six advances wide. The expected cursor position depends on that.
    QFont drawn = memo->font();
    drawn.setKerning(false);
    const QFontMetricsF metrics(drawn);
    // The text area starts 4 pixels inside the contents rectangle on each side. The positions
    // below are measured from this corner, so a change of the editor's margin must be made here
    // too.
    const QRect area = memo->contentsRect().adjusted(4, 4, -4, -4);
    const int rowHeight = int(std::ceil(metrics.height()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memo->SetCodePage(c.page);
        // Six copies make a small error in width visible: half a pixel too much for each character
        // moves the cursor by 3 pixels.
        memo->SetText("\x8A\x8A\x8A\x8A\x8A\x8A");
        QTest::keyClick(memo, Qt::Key_End);
        // QWidget declares inputMethodQuery public and virtual, so calling through the base class
        // works whatever access the editor gives it, and an override still answers.
        const QRect cursor =
            static_cast<QWidget*>(memo)->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The sum is cut to whole pixels once, at the end. Rounding each advance first could
        // differ by several pixels over six characters.
        EXPECT_EQ(cursor.x(), int(area.left() + 6 * metrics.horizontalAdvance(c.measure)));

        // The picture stops one pixel short of the cursor. A cursor inside it would count as ink
        // and fail the blank case.
        const QImage image =
            memo->grab(QRect(area.left(), area.top(), cursor.x() - area.left() - 1, rowHeight))
                .toImage();
        const QRgb background = memo->palette().color(QPalette::Base).rgb();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) inked += image.pixel(x, y) != background;
        EXPECT_EQ(inked > 0, c.inked) << inked << " pixels differ from the background";

        // Selecting has to wait until the picture is taken, since a highlighted background would
        // differ from the Base colour and count as ink.
        QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
        // A control character is drawn as a blank but copied as itself: the clipboard holds six
        // U+008A, not six spaces.
        EXPECT_EQ(QApplication::clipboard()->text(), QString(6, c.character));
    }
}

TEST_F(Editor, ClickPlacesTheCursorWhereTheCharacterIs) {
    memo->SetText("M1=100*\nM2=200*\nM3=300*");
    QFont drawn = memo->font();
    drawn.setKerning(false);
    const QFontMetricsF metrics(drawn);
    const QRect area = memo->contentsRect().adjusted(4, 4, -4, -4);
    // Just right of "M2=" on the second row.
    const int x = area.left() + int(metrics.horizontalAdvance(QStringLiteral("M2="))) + 1;
    // One and a half row heights down is the middle of the second row. The x above lies one pixel
    // into the "2" of "200", in its left half, so the cursor goes before that digit.
    const int y = area.top() + int(metrics.height() * 1.5);
    QTest::mouseClick(memo, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    QTest::keyClicks(memo, "-");
    EXPECT_EQ(Bytes(), "M1=100*\nM2=-200*\nM3=300*");
    // A click below the last row lands on the last row.
    QTest::mouseClick(memo, Qt::LeftButton, Qt::NoModifier, QPoint(area.right(), area.bottom()));
    // The click was also at the right edge, beyond the end of the text, so the cursor stands after
    // the last character and "!" ends the last line.
    QTest::keyClicks(memo, "!");
    EXPECT_EQ(Bytes(), "M1=100*\nM2=-200*\nM3=300*!");
}

TEST_F(Editor, WheelAndPageKeysScrollWithinTheText) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "M1=" + std::to_string(i) + "*\n";
    memo->SetText(text);
    const QPoint middle = memo->rect().center();
    // Qt reports 120 units for one notch of a usual wheel. Positive values scroll towards the
    // start of the text, so wheel(-2) goes down.
    auto wheel = [&](int notches) {
        QWheelEvent event(middle, memo->mapToGlobal(middle), {}, QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(memo, &event);
    };
    wheel(-2);
    EXPECT_EQ(memo->TopLine(), std::size_t(2 * QApplication::wheelScrollLines()));
    // Five notches up after two down would go three notches past the start, so the top line has to
    // stop at 0.
    wheel(5);
    EXPECT_EQ(memo->TopLine(), 0u);
    QTest::keyClick(memo, Qt::Key_PageDown);
    const std::size_t page = memo->TopLine();
    EXPECT_GT(page, 10u);
    // The cursor came down with the page: typing lands on the screen.
    QTest::keyClicks(memo, "#");
    const std::size_t typedLine = memo->Content().LineOf(memo->CursorPosition());
    EXPECT_GE(typedLine, page);
    // The cursor was in the first column before PageDown and keeps that column, so "#" becomes the
    // first character of its line.
    EXPECT_EQ(memo->Content().Line(typedLine).substr(0, 1), "#");
    // At the end the last line comes up to the bottom, no further.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    wheel(-100);
    const std::size_t bottomTop = memo->TopLine();
    // The bounds leave room for the exact row height: the top stays below 1000, so text remains in
    // view, and above 950, so fewer than 50 of the 1000 filled lines are left from the top line
    // down.
    EXPECT_GT(bottomTop, 950u);
    EXPECT_LT(bottomTop, 1000u);
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(memo->TopLine(), 0u);
}

}  // namespace
}  // namespace tarkelo::testing
