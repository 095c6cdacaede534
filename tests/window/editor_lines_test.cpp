// "Start" copies the editor's lines as the editor shows them, word wrap included.
#include "shell/editor_lines.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include "shell/running_list.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// The rows the editor itself has laid out for its text.
std::vector<std::string> RowsOnScreen(QPlainTextEdit& memo) {
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(memo.document()->documentLayout());
    std::vector<std::string> rows;
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
        // Blocks are laid out on demand; one not laid out yet would report no lines, and its
        // wrapped rows would be missing.
        layout->ensureBlockLayout(block);
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine row = block.layout()->lineAt(i);
            // textStart() counts from the start of the block, so it can index block.text()
            // directly. The blanks at a wrap belong to the row before it.
            rows.push_back(TextToBytes(block.text().mid(row.textStart(), row.textLength())));
        }
        if (block.layout()->lineCount() == 0) {
            rows.push_back({});
        }
    }
    return rows;
}

std::vector<std::string> RunningList(TForm1& form) {
    std::vector<std::string> lines;
    for (int i = 0; i < form.RunningCount(); ++i) {
        lines.push_back(form.RunningLine(i));
    }
    return lines;
}

class EditorToList : public ::testing::Test {
  protected:
    void SetUp() override {
        form = MakeForm(folder);
        form->show();
        memo = Control<QPlainTextEdit>(*form, "Memo1");
        ASSERT_TRUE(WaitFor([&] { return memo->isVisible(); }));
    }
    // Declared before the form, so it is destroyed after it: the form's files outlive the form.
    TempDir folder;
    std::unique_ptr<TForm1> form;
    QPlainTextEdit* memo = nullptr;
};

TEST_F(EditorToList, WrappedLinesBecomeSeveralLinesAsShown) {
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    QTest::keyClicks(memo, "M1=100* M2=200* M3=300* M1=-100* M2=-200* M3=-300* M123=STOP*");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "M1=a*");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QString(80, u'X'));  // one word wider than the editor

    // Taken before the click, so the expected rows owe nothing to what "Start" does.
    const std::vector<std::string> shown = RowsOnScreen(*memo);
    Click(Control<QPushButton>(*form, "Button4"));
    const std::vector<std::string> copied = RunningList(*form);
    EXPECT_EQ(copied, shown);
    // At least two rows for the wrapped commands, one for "M1=a*" and two for the X's, which break
    // in mid-word.
    ASSERT_GE(copied.size(), 5u);
    EXPECT_EQ(copied.front().substr(0, 8), "M1=100* ");
    // The rows together are the lines as typed.
    std::string joined;
    for (const std::string& row : copied) {
        joined += row;
    }
    // Nothing stands between "STOP*" and "M1=a*": a typed break belongs to no row, while a blank
    // at a wrap stays in its row.
    EXPECT_EQ(joined, "M1=100* M2=200* M3=300* M1=-100* M2=-200* M3=-300* M123=STOP*M1=a*" +
                          std::string(80, 'X'));
    // "Start" also selects the first row and leaves it pending: the row as wrapped, not the whole
    // typed line.
    EXPECT_EQ(form->Selection(), 0);
    EXPECT_EQ(form->Link().PendingCommand, copied.front());
}

TEST_F(EditorToList, OnlyTheEmptyLineAfterTheLastBreakIsDropped) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // In "A\r\n\r\n" the first break ends "A" and the second ends an empty line, which stays; only
    // what follows the last break goes. By the same rule an empty text gives no lines.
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
        SetEditorText(*memo, c.text);
        EXPECT_EQ(EditorLines(*memo), c.lines);
    }
}

TEST_F(EditorToList, EveryByteReachesTheRunningList) {
    // In Latin-1, 0xA0 is the no-break space, which QTextDocument::toPlainText() would turn into a
    // plain blank.
    const std::string line = "M1=\xE9\xA0\xFF*";
    SetEditorText(*memo, line + "\r\n\x01\x7F");
    EXPECT_EQ(EditorText(*memo), line + "\r\n\x01\x7F");
    Click(Control<QPushButton>(*form, "Button4"));
    ASSERT_EQ(form->RunningCount(), 2);
    EXPECT_EQ(form->RunningLine(0), line);
    EXPECT_EQ(form->RunningLine(1), "\x01\x7F");
}

TEST_F(EditorToList, ShiftEnterBreaksALineLikeEnter) {
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    QTest::keyClicks(memo, "M1=a*");
    // Shift+Enter puts a line separator (U+2028) inside the same block, so splitting by blocks
    // alone would miss this break.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(memo, "M2=b*");
    EXPECT_EQ(EditorLines(*memo), (std::vector<std::string>{"M1=a*", "M2=b*"}));
    EXPECT_EQ(EditorText(*memo), "M1=a*\r\nM2=b*");
}

}  // namespace
}  // namespace tarkelo::testing
