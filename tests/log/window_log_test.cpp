// The communication log inside the real window, offscreen, with the controller on a
// pseudo-terminal: the check boxes are clicked, the ticks write real commands and polls, and
// the replies come back as real receive events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log/communication_log.h"
#include "log/log_view.h"
#include "port/com_port.h"
#include "pty_line.h"
#include "run/run_engine.h"
#include "shell/main_window.h"
#include "temp_dir.h"
#include "wait_for.h"
#include "widgets/job_editor.h"

namespace tarkelo {
namespace {

using testing::WaitFor;

// Sent lines start with "> " and received ones with this wider prefix, so a comparison of whole
// lines also checks the direction.
const std::string kReceived = ">             ";

class WindowLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(line.Ok());
        // The port name is "COM" followed by a device path, so a slave side at /dev/pts/5 is
        // configured as COM/dev/pts/5.
        const std::string settings = dir.File("Setup.ini");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the window is created.
        std::ofstream(settings) << "[Serial]\r\nCom=COM" << line.SlavePath()
                                << "\r\nBaudRate=9600\r\n";

        // A stray error box would stop the test inside its modal loop; fail and close it.
        boxWatch.setInterval(50);
        QObject::connect(&boxWatch, &QTimer::timeout, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a modal box came up: " << box->objectName().toStdString();
                box->close();
            }
        });
        boxWatch.start();

        FormOptions options;
        // Captured by value, because the function object may be called after this local string is
        // gone.
        options.settingsPath = [settings] { return settings; };
        options.dotsPerInch = 96;
        form = std::make_unique<TForm1>(options);
        // The test runs the two timers' handlers itself, one tick at a time.
        form->Controls().Timer1->stop();
        form->Controls().Timer2->stop();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->Timer1Timer();  // the reconnect tick opens the port
        ASSERT_TRUE(form->ComPort().Connected());
    }

    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when the window may not exist yet.
        if (form)
            form->close();
        form.reset();
    }

    const FormControls& C() const { return form->Controls(); }
    CommunicationLog& Log() { return form->Log(); }

    void Click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // A click toggles a box, so only a box in the wrong state is clicked. Real clicks are used so
    // that whatever the window attaches to them runs too.
    void SetCheckBoxes(bool showTraffic, bool commandsOnly) {
        if (C().CheckBox1->isChecked() != showTraffic)
            Click(C().CheckBox1);
        if (C().CheckBox2->isChecked() != commandsOnly)
            Click(C().CheckBox2);
        ASSERT_EQ(C().CheckBox1->isChecked(), showTraffic);
        ASSERT_EQ(C().CheckBox2->isChecked(), commandsOnly);
    }

    // "STOP" with the port open is written at the press; pressed while the port is closed it
    // leaves its command for the first tick after the port has opened again.
    void LeaveStopForTheNextTick() {
        form->ComPort().Close();
        Click(C().Button7);
        form->Timer1Timer();  // the reconnect tick opens the port again
        ASSERT_TRUE(form->ComPort().Connected());
    }

    // One tick; returns what it wrote on the line.
    std::string Tick() {
        form->Timer2Timer();
        std::string written;
        // What a tick writes may arrive in pieces, "M1=" and then "100*", so they are joined until
        // the closing '*'. When nothing comes, the wait runs out and the empty string is left for
        // the caller's comparison to reject.
        WaitFor([&] {
            written += line.Take();
            return !written.empty() && written.back() == '*';
        });
        return written;
    }
    // The controller answers; returns once the program has read the bytes.
    void Reply(std::string_view bytes, std::function<bool()> handled) {
        ASSERT_TRUE(line.Send(bytes));
        ASSERT_TRUE(WaitFor(handled)) << "not handled: " << bytes;
    }

    // The point is in viewport coordinates: the mouse events of a scrolling view go to its
    // viewport.
    void DoubleClickLog(QPoint where) {
        QTest::mouseDClick(C().ListBox2->viewport(), Qt::LeftButton, {}, where);
    }

    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < Log().LineCount(); ++i) lines.push_back(Log().Line(i));
        return lines;
    }

    // Members are destroyed in reverse order, so the terminal and the settings folder, declared
    // ahead of the window, outlast it.
    testing::PtyLine line;
    testing::TempDir dir;
    QTimer boxWatch;
    std::unique_ptr<TForm1> form;
};

TEST_F(WindowLogTest, WithTheCheckBoxesAsAtStartUpARunningJobLogsNothing) {
    EXPECT_FALSE(C().CheckBox1->isChecked());
    EXPECT_TRUE(C().CheckBox2->isChecked());
    EXPECT_EQ(C().ListBox2->model(), &Log());

    C().Memo1->SetText("M1=100*\nM2=200*");
    Click(C().Button4);  // "Start"
    EXPECT_EQ(Tick(), "M1=100*");
    const std::string poll = Tick();
    // The second tick brings a four-character poll such as "M1?*", not the next job line
    // "M2=200*".
    ASSERT_EQ(poll.size(), 4u);
    // The test answers whichever motor was asked: for "M2?*" the digit gives 2 and the reply is
    // "M2=OK*".
    const int motor = poll[1] - '0';
    Reply("M" + std::to_string(motor) + "=OK*\r\n",
          [&] { return form->Engine().Link().MotorStates[motor] == MotorStatus::OK; });
    // The motor state has already changed, so the traffic did take place and the empty log is the
    // work of the check boxes.
    EXPECT_EQ(Log().LineCount(), 0u);
}

// One row of the truth table: the two box states, then what must be logged. The first box admits
// traffic at all; the second, when checked, keeps polls and replies out.
struct CheckBoxCase {
    bool showTraffic;
    bool commandsOnly;
    bool commandLogged;
    bool pollAndReplyLogged;
};

TEST_F(WindowLogTest, CheckBoxStatesDecideWhichOfCommandPollAndReplyAreLogged) {
    const std::vector<CheckBoxCase> cases = {
        {false, true, false, false},
        {true, true, true, false},
        {true, false, true, true},
        {false, false, false, false},
    };
    for (const CheckBoxCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "Ukaz komunikaci " << c.showTraffic << ", Jen prikazy " << c.commandsOnly);
        SetCheckBoxes(c.showTraffic, c.commandsOnly);
        // Without a running job, the waiting STOP gives the next tick a command to send, and the
        // tick after it polls.
        LeaveStopForTheNextTick();
        const std::string command = Tick();
        ASSERT_EQ(command, "M123=STOP*");
        const std::string poll = Tick();
        ASSERT_EQ(poll.size(), 4u);
        const int motor = poll[1] - '0';
        const std::string reply = "M" + std::to_string(motor) + "=OK*\r\n";
        // The wait watches the motor state and not the log, because in three of the four cases the
        // reply is never logged.
        Reply(reply, [&] { return form->Engine().Link().MotorStates[motor] == MotorStatus::OK; });

        std::vector<std::string> expected;
        if (c.commandLogged)
            expected.push_back("> " + command);
        if (c.pollAndReplyLogged) {
            expected.push_back("> " + poll);
            expected.push_back(kReceived + reply);
        }
        EXPECT_EQ(Lines(), expected);
        // All cases share one window, so the log is emptied here; otherwise the next case would
        // find these lines ahead of its own.
        DoubleClickLog({20, 5});
        EXPECT_EQ(Log().LineCount(), 0u);
    }
}

TEST_F(WindowLogTest, ReceivedControlBytesAreKeptAndDrawnOnOneRow) {
    SetCheckBoxes(true, false);
    const std::string poll = Tick();
    const int motor = poll[1] - '0';
    // The explicit length 7 keeps the final NUL, at which a plain C string would end.
    const std::string reply = "M" + std::to_string(motor) + std::string("=OK*\r\n\0", 7);
    Reply(reply, [&] { return Log().LineCount() == 2; });

    EXPECT_EQ(Log().Line(1), kReceived + reply);
    const QString shown = C().ListBox2->model()->index(1, 0).data().toString();
    // The log keeps the raw bytes, while the model shows each control byte as the symbol at 0x2400
    // plus its code: CR, 13, becomes 0x240D.
    EXPECT_TRUE(shown.endsWith(QString(QChar('*')) + QChar(0x240D) + QChar(0x240A) + QChar(0x2400)))
        << shown.toStdString();
}

TEST_F(WindowLogTest, OneLinePerReceiveEventSplitOrJoinedReplies) {
    SetCheckBoxes(true, false);
    const std::string poll = Tick();
    const std::string motor(1, poll[1]);
    // The first piece must be logged before the second is sent, or both could be read in one event
    // and make a single line.
    Reply("M" + motor + "=", [&] { return Log().LineCount() == 2; });
    Reply("OK*\r\n", [&] { return Log().LineCount() == 3; });
    // Motor 3 comes last in the chunk, so its state shows that the whole chunk was handled.
    Reply("M1=OK*M2=BUSY*M3=ERROR*",
          [&] { return form->Engine().Link().MotorStates[3] == MotorStatus::Error; });

    EXPECT_EQ(Lines(), (std::vector<std::string>{"> " + poll, kReceived + "M" + motor + "=",
                                                 kReceived + "OK*\r\n",
                                                 kReceived + "M1=OK*M2=BUSY*M3=ERROR*"}));
    EXPECT_EQ(form->Engine().Link().MotorStates[2], MotorStatus::Busy);
}

// The boxes are consulted when a line is logged. Changing them neither hides nor removes earlier
// lines, and the STOP and poll that follow add none.
TEST_F(WindowLogTest, LinesAlreadyShownStayWhenTheCheckBoxesChange) {
    SetCheckBoxes(true, false);
    const std::string poll = Tick();
    SetCheckBoxes(true, true);
    SetCheckBoxes(false, true);
    const std::vector<std::string> shown = {"> " + poll};
    EXPECT_EQ(Lines(), shown);

    LeaveStopForTheNextTick();
    EXPECT_EQ(Tick(), "M123=STOP*");
    Tick();
    EXPECT_EQ(Lines(), shown);
}

TEST_F(WindowLogTest, ATickWithThePortClosedWritesAndLogsNothing) {
    SetCheckBoxes(true, false);
    form->ComPort().Close();
    Click(C().Button7);  // a command waits for the port
    // The handler is called directly because Tick() would wait for output that must not come.
    form->Timer2Timer();
    QTest::qWait(50);
    EXPECT_EQ(line.Take(), "");
    EXPECT_EQ(Log().LineCount(), 0u);

    form->Timer1Timer();  // reopened, the next tick sends the command and logs it
    EXPECT_EQ(Tick(), "M123=STOP*");
    EXPECT_EQ(Lines(), std::vector<std::string>{"> M123=STOP*"});
}

TEST_F(WindowLogTest, DoubleClickEmptiesAFullListAndLeavesAnEmptyOneEmpty) {
    DoubleClickLog({20, 20});
    EXPECT_EQ(Log().LineCount(), 0u);

    SetCheckBoxes(true, false);
    // No replies are sent, so each tick logs just its poll and 40 ticks give 40 lines.
    for (int i = 0; i < 40; ++i) Tick();  // more rows than the list shows
    ASSERT_EQ(Log().LineCount(), 40u);
    C().ListBox2->verticalScrollBar()->setValue(C().ListBox2->verticalScrollBar()->maximum());
    DoubleClickLog({20, 5});
    EXPECT_EQ(Log().LineCount(), 0u);
    // The scroll range follows the model only once pending events have run.
    QApplication::processEvents();
    EXPECT_EQ(C().ListBox2->verticalScrollBar()->maximum(), 0);

    Tick();
    ASSERT_EQ(Log().LineCount(), 1u);
    // With a single row left, a point 10 pixels above the bottom edge lies on no row, yet the
    // double click still has to clear the list.
    DoubleClickLog({20, C().ListBox2->viewport()->height() - 10});  // the empty area below
    EXPECT_EQ(Log().LineCount(), 0u);
}

}  // namespace
}  // namespace tarkelo
