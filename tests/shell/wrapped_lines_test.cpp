// A typed line wider than the editor, in the real window against tarkelo-sim: the editor marks the
// rows that continue it, through edits, resizes and font changes; "Start" still sends each row as
// a command of its own and says in the status line which typed lines it split.
#include <QImage>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "widgets/job_editor.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// About 350 pixels in the editor's font: two rows in the editor's 201.
const QByteArray kLongLine = "M1=100* M2=200* M3=300* M1=-100* M2=-200* M3=-300*";
// Ends with a line break, as job files do: an empty last line that "Start" does not copy.
const QByteArray kJob = "M1=1*\r\n" + kLongLine + "\r\nM1=3*\r\n";

// The rows on screen from the top, as the editor lays them out: '+' for a row that continues a
// wrapped line, '-' for the first row of a line.
std::string RowsLaidOut(const JobEditor& memo) {
    std::string rows;
    for (std::size_t line = memo.TopLine(); line < memo.Content().LineCount(); ++line) {
        const std::size_t count = memo.RowsOfLine(line).size();
        for (std::size_t row = 0; row < count; ++row) rows += row > 0 ? '+' : '-';
    }
    return rows;
}

// The same rows as drawn: '+' where the whole mark is painted in the mark colour, '-' where none
// of it is, '?' for a mark drawn in part.
std::string MarksDrawn(JobEditor& memo, std::size_t rows) {
    const QImage image = memo.grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const QColor mark = memo.palette().color(QPalette::Highlight);
    std::string drawn;
    for (std::size_t row = 0; row < rows; ++row) {
        const QRect place = memo.WrapMarkRect(int(row));
        int marked = 0;
        for (int y = place.top(); y <= place.bottom(); ++y) {
            for (int x = place.left(); x <= place.right(); ++x)
                marked += image.pixelColor(int(x * scale), int(y * scale)) == mark;
        }
        drawn += marked == 0 ? '-' : marked == place.width() * place.height() ? '+' : '?';
    }
    return drawn;
}

std::size_t Marks(const std::string& rows) {
    return std::size_t(std::count(rows.begin(), rows.end(), '+'));
}

class WrappedLines : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(machine.Open(kJob));
        memo = Control<JobEditor>(*machine.form, "Memo1");
        ASSERT_TRUE(WaitFor([&] { return memo->isVisible(); }));
    }
    // The status line's fields, drawn now.
    std::vector<StatusField> Status() {
        machine.form->UpdateStatus();
        return machine.form->StatusBar().StatusLabel()->Fields();
    }

    SimulatedMachine machine;
    JobEditor* memo = nullptr;
};

TEST_F(WrappedLines, TheMarksFollowTheRows) {
    const std::string loaded = RowsLaidOut(*memo);
    ASSERT_EQ(loaded, "--+--") << "the long line takes two rows in the editor as laid out";
    const QSize size = memo->size();
    const QFont font = memo->font();

    enum class Expect { None, AsLoaded, More };
    struct Case {
        const char* name;
        std::function<void()> change;
        Expect marks;
    };
    const Case cases[] = {
        {"as loaded", [] {}, Expect::AsLoaded},
        {"a short line typed past the edge",
         [&] {
             QTest::mouseClick(memo, Qt::LeftButton, {}, memo->rect().topLeft() + QPoint(6, 6));
             QTest::keyClick(memo, Qt::Key_End);
             QTest::keyClicks(memo, QString(60, u'0'));
         },
         Expect::More},
        {"the long line cut short",
         [&] {
             QTest::mouseClick(memo, Qt::LeftButton, {}, memo->rect().topLeft() + QPoint(6, 6));
             QTest::keyClick(memo, Qt::Key_Down);
             QTest::keyClick(memo, Qt::Key_Home);
             for (int i = 0; i < 40; ++i) QTest::keyClick(memo, Qt::Key_Delete);
         },
         Expect::None},
        {"the editor widened", [&] { memo->resize(size.width() * 3, size.height()); },
         Expect::None},
        {"the editor narrowed", [&] { memo->resize(size.width() * 2 / 3, size.height()); },
         Expect::More},
        {"a larger font",
         [&] {
             QFont larger = font;
             if (font.pointSizeF() > 0)
                 larger.setPointSizeF(font.pointSizeF() * 1.6);
             else
                 larger.setPixelSize(font.pixelSize() * 8 / 5);
             memo->setFont(larger);
         },
         Expect::More},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memo->setFont(font);
        memo->resize(size);
        memo->SetText(kJob.toStdString());
        c.change();
        const std::string rows = RowsLaidOut(*memo);
        EXPECT_EQ(MarksDrawn(*memo, rows.size()), rows);
        switch (c.marks) {
            case Expect::None:
                EXPECT_EQ(Marks(rows), 0u) << rows;
                break;
            case Expect::AsLoaded:
                EXPECT_EQ(rows, loaded);
                break;
            case Expect::More:
                EXPECT_GT(Marks(rows), Marks(loaded)) << rows;
                break;
        }
    }
}

TEST_F(WrappedLines, StartSendsTheRowsAndSaysWhichLinesItSplit) {
    const std::string longLine = kLongLine.toStdString();
    struct Case {
        const char* name;
        std::string job;            // "" for the job file as loaded
        std::size_t rowsOf;         // the line (from 0) whose row count the warning names
        std::string before, after;  // the warning is before + rows + after; both "" for none
    };
    const Case cases[] = {
        {"one line split", "", 1, "Radek 2 se posle jako ", " prikazy"},
        {"several lines split", longLine + "\r\nM1=2*\r\n" + longLine + "\r\n" + longLine, 0,
         "3 radky se poslou rozdelene (prvni: radek 1 jako ", " prikazy)"},
        {"nothing split", "M1=1*\r\nM1=2*", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.job.empty())
            memo->SetText(c.job);
        std::vector<std::string> rows;
        std::string typed;
        for (std::size_t line = 0; line < memo->Content().LineCount(); ++line) {
            for (const std::string& row : memo->RowsOfLine(line)) rows.push_back(row);
            typed += memo->Content().Line(line);
        }
        if (rows.back().empty())
            rows.pop_back();  // the empty line after the last line break is not copied
        const std::size_t commandsBefore = std::size_t(machine.Commands().size());

        Click(machine.Button("Button4"));
        const std::vector<StatusField> fields = Status();
        ASSERT_FALSE(fields.empty());
        if (c.before.empty()) {
            for (const StatusField& field : fields)
                EXPECT_EQ(field.text.find("prikaz"), std::string::npos) << field.text;
        } else {
            const std::size_t count = memo->RowsOfLine(c.rowsOf).size();
            ASSERT_GE(count, 2u);
            ASSERT_LE(count, 4u) << "the warning's wording here is for two to four commands";
            EXPECT_EQ(fields.back().text, c.before + std::to_string(count) + c.after);
            EXPECT_FALSE(fields.back().alarm) << "a warning, not an alarm";
        }

        // Each row went out as a command, in order, and together they are the typed lines.
        ASSERT_TRUE(WaitFor([&] { return machine.Finished(); }, 10000));
        std::vector<std::string> sent;
        const QStringList commands = machine.Commands();
        for (qsizetype i = qsizetype(commandsBefore); i < commands.size(); ++i)
            sent.push_back(commands[i].toStdString());
        EXPECT_EQ(sent, rows);
        std::string joined;
        for (const std::string& command : sent) joined += command;
        EXPECT_EQ(joined, typed);
        // The warning stays once the run is over, until the next "Start".
        if (!c.before.empty()) {
            EXPECT_EQ(Status().back().text, fields.back().text);
        }
    }
}

}  // namespace
}  // namespace tarkelo::testing
