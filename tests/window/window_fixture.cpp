/*
 * Builds the main window for a test and answers the modal boxes the window opens. A box run with
 * exec() holds up its caller in a nested event loop, so a test sets its handler up beforehand as a
 * polling timer, which that nested loop fires. ExpectBox builds on this and hands its findings to
 * the test through a shared pointer.
 */
#include "window_fixture.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>

namespace tarkelo::testing {

std::unique_ptr<TForm1> MakeForm(const TempDir& folder) {
    FormOptions options;
    const std::string settings = folder.File("Setup.ini");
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
        // The QPointer is null once its timer is gone, and deleting null does nothing, so handlers
        // that have already run are harmless here.
        delete handler.data();
    }
    WaitingHandlers().clear();
}

void OnNextModalWidget(const char* kind, std::function<void(QWidget& modal)> action) {
    auto* poll = new QTimer;
    WaitingHandlers().append(poll);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, kind, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || !modal->inherits(kind)) {
            return;
        }
        // Stopped first, because the action may run the event loop and another timeout would then
        // start it twice. The timer is still inside its own signal, hence deleteLater.
        poll->stop();
        poll->deleteLater();
        action(*modal);
    });
    poll->start();
}

std::shared_ptr<BoxSeen> ExpectBox() {
    auto seen = std::make_shared<BoxSeen>();
    OnNextModal<QMessageBox>([seen](QMessageBox& modal) {
        QMessageBox* box = &modal;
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

void Click(QWidget* widget) {
    // On null this leaves only Click; the calling test goes on.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
}

bool PermissionsApply() {
    return geteuid() != 0;
}

}  // namespace tarkelo::testing
