/*
 * Drives the main window from GUI tests: builds it on a test's own folder, answers its modal boxes
 * and file dialogs, sends mouse and key input, and sorts its communication log. A modal widget can
 * hold up the click that opens it, so an answer is registered before that click, and a polling
 * timer runs it from the modal's own event loop. Timers still waiting sit in one process-wide list
 * until CancelModalHandlers drops them. SimulatedMachine needs its simulator object first, because
 * the settings file written for the window names the simulator's port.
 */
#include "window_fixture.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <utility>

#include "log/communication_log.h"
#include "port/com_port.h"

namespace tarkelo::testing {

std::unique_ptr<TForm1> MakeForm(const TempDir& folder, const std::string& startOrder) {
    FormOptions options;
    options.startOrder = startOrder;
    const std::string settings = folder.File("Setup.ini");
    // Captured by value: the window may ask for the path after this function's local string is
    // gone.
    options.settingsPath = [settings] { return settings; };
    options.numberFormat.decimalSeparator = ',';
    options.dotsPerInch = 96;
    return std::make_unique<TForm1>(options);
}

namespace {
// The handlers still waiting for their modal widget; a test's leftovers must not take the next
// test's boxes.
QList<QPointer<QTimer>>& WaitingHandlers() {
    static QList<QPointer<QTimer>> handlers;
    return handlers;
}
}  // namespace

void CancelModalHandlers() {
    for (const QPointer<QTimer>& handler : WaitingHandlers()) {
        // A handler that has fired and been deleted leaves a null QPointer here, and deleting null
        // does nothing. Deleting a waiting timer also frees its action and what that captured.
        delete handler.data();
    }
    WaitingHandlers().clear();
}

void OnNextModalWidget(const char* kind, std::function<void(QWidget& modal)> action) {
    // No parent owns the timer. It goes through deleteLater once it has fired, or through
    // CancelModalHandlers if its widget never comes.
    auto* poll = new QTimer;
    WaitingHandlers().append(poll);
    poll->setInterval(5);
    // `kind` is kept as a bare pointer, so it must outlive the wait; the className() that
    // OnNextModal passes is static.
    QObject::connect(poll, &QTimer::timeout, [poll, kind, action] {
        QWidget* modal = QApplication::activeModalWidget();
        // A modal widget of another kind leaves the timer polling. Of two handlers waiting for the
        // same kind, whichever ticks first takes the widget, so answers in sequence must be
        // registered one from inside the other.
        if (modal == nullptr || !modal->isVisible() || !modal->inherits(kind)) {
            return;
        }
        // Stopped before the action, which may run events itself (AnswerFileDialog waits twice)
        // and would otherwise be started again on the same widget. The timer is still emitting its
        // signal here, hence deleteLater and not delete.
        poll->stop();
        poll->deleteLater();
        action(*modal);
    });
    poll->start();
}

void ClickBoxButton(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no button " << Str(text) << " in " << Str(box.text());
    // Without this the box would stay open and the code that opened it would never return.
    box.reject();
}

void AnswerNextBox(const QString& text) {
    OnNextModal<QMessageBox>([text](QMessageBox& box) { ClickBoxButton(box, text); });
}

std::shared_ptr<BoxSeen> ExpectBox() {
    auto seen = std::make_shared<BoxSeen>();
    OnNextModal<QMessageBox>([seen](QMessageBox& modal) {
        QMessageBox* box = &modal;
        // The record is filled before the click, while the box is sure to exist. It is shared with
        // the caller, and `seen` stays false if no box comes, so a test can also check that none
        // did.
        seen->seen = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->buttons = int(box->buttons().size());
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (ok != nullptr) {
            QTest::mouseClick(ok, Qt::LeftButton);
        } else {
            box->close();
        }
    });
    return seen;
}

// Answers the next file dialog: types the name and presses Enter, or presses Escape.
std::shared_ptr<bool> AnswerFileDialog(const QString& name) {
    auto answered = std::make_shared<bool>(false);
    OnNextModal<QFileDialog>([name, answered](QFileDialog& modal) {
        QFileDialog* dialog = &modal;
        *answered = true;
        // Only a null QString() means cancel; an empty string that is not null goes on to the
        // typing below.
        if (name.isNull()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        // The operator is in the folder already (the dialog's own navigation is not ours to
        // test) and types the file's name.
        const QFileInfo chosen(name);
        dialog->setDirectory(chosen.absolutePath());
        QTest::qWait(50);  // the dialog reads the folder in the background
        // These object names belong to Qt's own widget dialog; a native platform dialog has no
        // such children.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        edit->clear();
        QTest::keyClicks(edit, chosen.fileName());
        QTest::qWait(50);
        // The completer's list of names, if it popped up, would take the click.
        if (edit->completer() != nullptr && edit->completer()->popup()->isVisible()) {
            QTest::keyClick(edit->completer()->popup(), Qt::Key_Escape);
        }
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptOpen
                                                  ? QDialogButtonBox::Open
                                                  : QDialogButtonBox::Save);
        QTest::mouseClick(accept, Qt::LeftButton);
        // A dialog that did not take the name would hold the test forever.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog did not take " << name.toStdString() << " typed as "
                          << edit->text().toStdString() << ", button enabled "
                          << accept->isEnabled();
            dialog->reject();
        }
    });
    return answered;
}

void Click(QWidget* widget) {
    // A failed ASSERT leaves only this function: the failure is recorded and the calling test runs
    // on.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
}

bool PermissionsApply() {
    return geteuid() != 0;
}

void PressKey(Qt::Key key) {
    // With a null widget QTest picks the target itself. The cast is needed to choose between the
    // QWidget and QWindow overloads.
    QTest::keyClick(static_cast<QWidget*>(nullptr), key);
}
void TypeText(const QString& text) {
    QTest::keyClicks(static_cast<QWidget*>(nullptr), text);
}

std::string Str(const QString& text) {
    return text.toStdString();
}
// {"M1=1*", "M1=2*"} becomes "M1=1*|M1=2*". An empty list and a list of one empty text both give
// "".
std::string Str(const QStringList& texts) {
    return texts.join(u'|').toStdString();
}

::testing::AssertionResult Activate(QWidget& window) {
    QApplication::setActiveWindow(&window);
    // Activation is only requested above and arrives with later events. The window must have been
    // shown, as it has no windowHandle() before its native window is created.
    if (!WaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }))
        return ::testing::AssertionFailure() << window.objectName().toStdString() << " not active";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Focus(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    // hasFocus() stays false while the window is inactive, so Activate comes first.
    if (!WaitFor([&] { return widget->hasFocus(); }))
        return ::testing::AssertionFailure() << widget->objectName().toStdString() << " no focus";
    return ::testing::AssertionSuccess();
}

// The filter sees the timer event before the timer emits timeout, so inTick_ is true before any
// handler of the tick runs.
TickWatch::TickWatch(TForm1& form) {
    auto* timer = Control<QTimer>(form, "Timer2");
    timer->installEventFilter(this);
    // Connected after the window's own handler: runs once the tick has returned.
    connect(timer, &QTimer::timeout, this, [this] { inTick_ = false; });
}

bool TickWatch::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Timer)
        inTick_ = true;
    // Returning true would swallow the event, and the window would stop ticking.
    return false;
}

::testing::AssertionResult SimulatedMachine::Open(const QByteArray& job,
                                                  QStringList simulatorOptions) {
    simulator = std::make_unique<Simulator>(folder.File("link"), std::move(simulatorOptions),
                                            folder.File("trace.txt"));
    if (auto started = simulator->Start(); !started)
        return started;
    if (auto shown = ShowWindow(job); !shown)
        return shown;
    if (!WaitFor([&] { return form->ComPort().Connected(); }, 10000))
        return ::testing::AssertionFailure() << "the port did not open";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SimulatedMachine::OpenBeforeController(const QByteArray& job) {
    // Made even though it is not started, because ShowWindow asks it for the port name.
    simulator =
        std::make_unique<Simulator>(folder.File("link"), QStringList{}, folder.File("trace.txt"));
    return ShowWindow(job);
}

::testing::AssertionResult SimulatedMachine::ShowWindow(const QByteArray& job) {
    folder.Write(QStringLiteral("job.txt"), job);
    folder.Write(
        QStringLiteral("Setup.ini"),
        "[Serial]\nCom=" + QByteArray(simulator->PortName().c_str()) +
            "\n[Program]\nJmenoProgramu=" + folder.Path(QStringLiteral("job.txt")).toUtf8() +
            "\n[Nastaveni]\nInterval=20\n");
    return ShowAgain();
}

::testing::AssertionResult SimulatedMachine::ShowAgain() {
    ticks.reset();
    // Assignment alone would build the new window while the old one still lived on the same folder
    // and port.
    form.reset();
    form = MakeForm(folder);
    ticks = std::make_unique<TickWatch>(*form);
    form->show();
    // A box the window opens once it is shown (a run to continue) opens here, and the test's
    // handler answers it.
    QCoreApplication::processEvents();
    if (auto active = Activate(*form); !active)
        return active;
    Click(Control<QCheckBox>(*form, "CheckBox1"));  // "Ukaz komunikaci"
    Click(Control<QCheckBox>(*form, "CheckBox2"));  // polls and replies too
    return ::testing::AssertionSuccess();
}

QPushButton* SimulatedMachine::Button(const char* name) {
    return Control<QPushButton>(*form, name);
}

bool SimulatedMachine::TicksGoOn(int count) {
    // Counts from now: with 7 polls logged and a count of 3, it waits for the 10th.
    const qsizetype before = Polls();
    return WaitFor([&] { return Polls() >= before + count; }, 20000);
}

QStringList SimulatedMachine::Lines(Kind kind) const {
    QStringList lines;
    for (std::size_t i = 0; i < form->Log().LineCount(); ++i) {
        const QString line = QString::fromLatin1(form->Log().Line(i));
        // The reply test comes first, so a reply ending in "?*" is not taken for a poll; whatever
        // fits neither is a command. Cutting two characters turns "> M1=100*" into "M1=100*",
        // while a reply keeps its further blanks.
        const Kind is = line.startsWith(QStringLiteral(">  ")) ? Kind::Reply
                        : line.endsWith(QStringLiteral("?*"))  ? Kind::Poll
                                                               : Kind::Command;
        if (is == kind)
            lines << line.mid(2);
    }
    return lines;
}

}  // namespace tarkelo::testing
