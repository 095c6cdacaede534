// The job check in the window: the editor's margin marks the lines it finds as they are typed,
// "Start" names them in red and runs all the same; notes drawn grey and never sent when Setup.ini
// asks for them; "STOP" written at the press, not at the next tick.
#include <QImage>
#include <QPushButton>
#include <algorithm>
#include <string>

#include "widgets/job_editor.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// The settings the fixture writes, with the tick period and the notes setting of the test.
QByteArray SettingsOf(SimulatedMachine& machine, int intervalMs, bool notes) {
    return "[Serial]\nCom=" + QByteArray(machine.simulator->PortName().c_str()) +
           "\n[Program]\nJmenoProgramu=" + machine.folder.Path(QStringLiteral("job.txt")).toUtf8() +
           (notes ? "\nPoznamky=1" : "") +
           "\n[Nastaveni]\nInterval=" + QByteArray::number(intervalMs) + "\n";
}

class JobCheckWindow : public ::testing::Test {
  protected:
    void Open(const QByteArray& job, int intervalMs = 20, bool notes = false) {
        ASSERT_TRUE(machine.Open(job));
        machine.folder.Write(QStringLiteral("Setup.ini"), SettingsOf(machine, intervalMs, notes));
        ASSERT_TRUE(machine.ShowAgain());
        ASSERT_TRUE(WaitFor([&] { return machine.form->ComPort().Connected(); }, 10000));
        memo = Control<JobEditor>(*machine.form, "Memo1");
        ASSERT_TRUE(WaitFor([&] { return memo->isVisible(); }));
    }
    std::vector<StatusField> Status() {
        machine.form->UpdateStatus();
        return machine.form->StatusBar().StatusLabel()->Fields();
    }
    // The first rows' margin marks as drawn: 'r' for a mark all in red, '-' for none, '?' else.
    std::string RedMarks(std::size_t rows) {
        const QImage image = memo->grab().toImage();
        const qreal scale = image.devicePixelRatio();
        std::string drawn;
        for (std::size_t row = 0; row < rows; ++row) {
            const QRect place = memo->WrapMarkRect(int(row));
            int red = 0;
            for (int y = place.top(); y <= place.bottom(); ++y) {
                for (int x = place.left(); x <= place.right(); ++x)
                    red += image.pixelColor(int(x * scale), int(y * scale)) == QColor(Qt::red);
            }
            drawn += red == 0 ? '-' : red == place.width() * place.height() ? 'r' : '?';
        }
        return drawn;
    }
    // The darkest grey level of a row's text: glyphs blend their pen with the white base, so a
    // row drawn in a lighter pen has no pixel darker than that pen.
    int DarkestInRow(int row) {
        const QImage image = memo->grab().toImage();
        const qreal scale = image.devicePixelRatio();
        const QRect band(memo->WrapMarkRect(row).right() + 2, memo->WrapMarkRect(row).top(),
                         memo->width() / 2, memo->WrapMarkRect(row).height());
        int darkest = 255;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x)
                darkest = std::min(darkest, qGray(image.pixel(int(x * scale), int(y * scale))));
        }
        return darkest;
    }

    SimulatedMachine machine;
    JobEditor* memo = nullptr;
};

TEST_F(JobCheckWindow, TheMarginMarksTheLinesFoundAsTheyAreTyped) {
    Open("M1=1*\r\nM1=2\r\nLOOP\r\nM1=3*\r\nLOOP\r\nENDL\r\n");
    // Line 2 lacks its '*', line 5 opens a loop inside a loop; the loop start itself is no mark.
    EXPECT_EQ(RedMarks(6), "-r--r-");

    // Typing the missing '*' at the end of line 2 takes its mark away, the other stays.
    ASSERT_TRUE(Activate(*machine.form));
    ASSERT_TRUE(Focus(memo));
    ASSERT_EQ(memo->CursorPosition(), 0u);
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_End);
    TypeText(QStringLiteral("*"));
    ASSERT_EQ(memo->Content().Line(1), "M1=2*");
    EXPECT_EQ(RedMarks(6), "----r-");
}

TEST_F(JobCheckWindow, StartNamesTheFirstFindingInRedAndRunsAllTheSame) {
    Open("M1=1*\r\n; Rezani vodice\r\nM1=2\r\nM1=3*\r\n");
    Click(machine.Button("Button4"));
    const std::vector<StatusField> fields = Status();
    const auto found = std::find_if(fields.begin(), fields.end(), [](const StatusField& field) {
        return field.text == "Radek 2: chybi * na konci (+1 dalsi)";
    });
    ASSERT_NE(found, fields.end());
    EXPECT_TRUE(found->alarm);
    ASSERT_TRUE(WaitFor([&] { return machine.Finished(); }, 10000));
    // Sent as the job reads: the note glued to the next frame, as without the check.
    EXPECT_EQ(Str(machine.Commands()),
              Str(QStringList{"M1=1*", "; Rezani vodice", "M1=2", "M1=3*"}));
}

TEST_F(JobCheckWindow, NotesAreGreyAndNeverSentWhenTheSettingsAskForThem) {
    const QByteArray job = "M1=1*\r\n; Rezani vodice\r\nM1=2*\r\n";
    for (const bool notes : {false, true}) {
        SCOPED_TRACE(notes ? "Poznamky=1" : "no Poznamky");
        Open(job, 20, notes);
        // The note is drawn in a lighter pen than the command above it only with notes on.
        EXPECT_EQ(DarkestInRow(1) > DarkestInRow(0), notes);
        EXPECT_EQ(RedMarks(3), notes ? "---" : "-r-");
        Click(machine.Button("Button4"));
        ASSERT_TRUE(WaitFor([&] { return machine.Finished(); }, 10000));
        ASSERT_TRUE(WaitFor([&] { return machine.simulator->TraceHas("RX", "M1=2*"); }));
        EXPECT_EQ(machine.simulator->TraceHas("RX", "Rezani"), !notes);
        machine.form.reset();
        machine.simulator.reset();
    }
}

TEST_F(JobCheckWindow, StopIsWrittenAtThePressNotAtTheNextTick) {
    // A tick a second long: the press comes between two ticks, with a line going.
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Esc" : "STOP");
        Open("M1=1*\r\nM1=2*\r\nM1=3*\r\n", 1000);
        Click(machine.Button("Button4"));
        ASSERT_TRUE(
            WaitFor([&] { return machine.Commands().contains(QStringLiteral("M1=1*")); }, 10000));
        ASSERT_FALSE(machine.ticks->InTick());
        const qsizetype commands = machine.Commands().size();
        const qsizetype polls = machine.Polls();
        if (byKey) {
            ASSERT_TRUE(Activate(*machine.form));
            PressKey(Qt::Key_Escape);
        } else {
            Click(machine.Button("Button7"));
        }
        // Written by the press itself: the one command more, and no tick's poll went before it.
        ASSERT_EQ(machine.Commands().size(), commands + 1);
        EXPECT_EQ(machine.Commands().back(), QStringLiteral("M123=STOP*"));
        EXPECT_EQ(machine.Polls(), polls);
        EXPECT_TRUE(
            WaitFor([&] { return machine.simulator->TraceHas("RX", "M123=STOP*"); }, 10000));
        machine.form.reset();
        machine.simulator.reset();
    }
}

}  // namespace
}  // namespace tarkelo::testing
