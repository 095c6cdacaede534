#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "run/run_engine.h"
#include "shell/main_window.h"
#include "simulator.h"
#include "temp_dir.h"
#include "wait_for.h"
#include "widgets/status_bar.h"

class QPushButton;

namespace tarkelo::testing {

// A window that reads and writes the settings file in the test's folder (a folder of its own
// for each test, also for job files and the simulator's link), with a decimal comma; with
// `startOrder`, as `tarkelo --order` starts it.
std::unique_ptr<TForm1> MakeForm(const TempDir& folder, const std::string& startOrder = {});

// Finds a control by its name; fails the test when it is missing.
template <class W>
W* Control(QWidget& form, const char* name) {
    W* widget = form.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Runs `action` on the next modal widget of kind W (a message box, a file dialog) once it is on
// screen; `action` must close it. Used before the click that opens the modal widget.
void OnNextModalWidget(const char* kind, std::function<void(QWidget& modal)> action);
// Drops the handlers that are still waiting (each test starts with none).
void CancelModalHandlers();
template <class W>
void OnNextModal(std::function<void(W& modal)> action) {
    OnNextModalWidget(W::staticMetaObject.className(),
                      [action](QWidget& modal) { action(static_cast<W&>(modal)); });
}

// What an error or message box showed.
struct BoxSeen {
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};
// Clicks the box's button that reads `text`; fails the test and closes the box when it has none.
void ClickBoxButton(QMessageBox& box, const QString& text);
// Answers the next message box with a click on its button that reads `text` ("Ano").
void AnswerNextBox(const QString& text);

// Records the next message box and closes it with a click on its OK button.
std::shared_ptr<BoxSeen> ExpectBox();
// Answers the next file dialog as the operator does: in the folder of `name`, types its file name
// and presses the dialog's Open or Save; a null `name` presses Escape. True once it has answered.
std::shared_ptr<bool> AnswerFileDialog(const QString& name);

// Clicks a button with the mouse, as the operator does.
void Click(QWidget* widget);

// Whether this process may not write a read-only file (false when running as root).
bool PermissionsApply();

// Keys go where the operator's go: to an open popup first, else to the focused control of the
// active window, else to the window itself.
void PressKey(Qt::Key key);
void TypeText(const QString& text);

// Texts compared as std::string, so that a failure prints them readably.
std::string Str(const QString& text);
std::string Str(const QStringList& texts);

// Makes the window the one that takes the keys. (A dialog counts as active while its parent
// still has the focus, and keys sent to that parent are dropped: it is blocked by the dialog.)
::testing::AssertionResult Activate(QWidget& window);
// Gives the control the focus as the operator's click or Tab would.
::testing::AssertionResult Focus(QWidget* widget);

// Whether the window's tick is under way. The tick lets waiting events run, the test's own timers
// among them: a modal handler of the test that waited inside it would hold the ticks.
class TickWatch : public QObject {
  public:
    explicit TickWatch(TForm1& form);
    bool InTick() const { return inTick_; }
    bool eventFilter(QObject*, QEvent* event) override;

  private:
    bool inTick_ = false;
};

// OnNextModal, with `action` run between ticks; after `patience` tries (some seconds) it runs
// inside one, so that a modal widget that only ever shows inside a tick cannot hold the test.
template <class W>
void OnNextModalBetweenTicks(const TickWatch& ticks, std::function<void(W&)> action,
                             int patience = 500) {
    OnNextModal<W>([&ticks, action, patience](W& modal) {
        if (ticks.InTick() && patience > 0)
            OnNextModalBetweenTicks<W>(ticks, action, patience - 1);
        else
            action(modal);
    });
}

// A window on tarkelo-sim, ticking every 20 ms and logging everything on the line.
class SimulatedMachine {
  public:
    ::testing::AssertionResult Open(const QByteArray& job = {}, QStringList simulatorOptions = {});
    // The window first, on the simulator's link before it exists: `simulator` is made, not started.
    ::testing::AssertionResult OpenBeforeController(const QByteArray& job);
    // A new window on the same folder. The one before is destroyed without closing, as a crash
    // leaves things: its Setup.ini is not written.
    ::testing::AssertionResult ShowAgain();

    QPushButton* Button(const char* name);

    // The log's lines: commands and polls after "> ", replies after ">" and more blanks.
    QStringList Commands() const { return Lines(Kind::Command); }
    qsizetype Polls() const { return Lines(Kind::Poll).size(); }
    qsizetype Replies() const { return Lines(Kind::Reply).size(); }

    // Whether `count` more polls go out: the ticks go on.
    bool TicksGoOn(int count = 3);
    bool Finished() const {
        return form->Adapter().StartEnabled() && form->Adapter().Selection() == -1;
    }

    TempDir folder;
    std::unique_ptr<Simulator> simulator;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TickWatch> ticks;

  private:
    enum class Kind { Command, Poll, Reply };
    ::testing::AssertionResult ShowWindow(const QByteArray& job);
    QStringList Lines(Kind kind) const;
};

// A job of three commands.
inline const QByteArray kThreeLines = "M1=1*\r\nM1=2*\r\nM1=3*\r\n";

}  // namespace tarkelo::testing
