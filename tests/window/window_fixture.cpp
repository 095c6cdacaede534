#include "window_fixture.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace tarkelo::testing {

TestFolder::TestFolder() {
    EXPECT_TRUE(dir_.isValid());
}

void TestFolder::Write(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
    file.write(bytes);
}

QByteArray TestFolder::Read(const QString& name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::unique_ptr<TForm1> MakeForm(const TestFolder& folder) {
    FormOptions options;
    const std::string settings = folder.SettingsPath();
    options.settingsPath = [settings] { return settings; };
    options.numberFormat.decimalSeparator = ',';
    options.dotsPerInch = 96;
    return std::make_unique<TForm1>(options);
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    return QTest::qWaitFor(condition, milliseconds);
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
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
}

Simulator::Simulator(const TestFolder& folder, QStringList extraArguments)
    : link_(folder.Path(QStringLiteral("link"))) {
    QProcess* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(TARKELO_SIM_PATH),
                   QStringList{QStringLiteral("--link"), link_} + extraArguments);
    if (!process->waitForStarted(5000)) {
        ADD_FAILURE() << "tarkelo-sim did not start";
        delete process;
        return;
    }
    pid_ = long(process->processId());
    // The simulator prints the link's path once the pseudo-terminal is ready.
    if (!process->waitForReadyRead(5000) || !QFile::exists(link_)) {
        ADD_FAILURE() << "tarkelo-sim made no link";
    }
    process_.reset(process);
}

Simulator::~Simulator() {
    if (process_) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(2000);
        }
    }
}

bool PermissionsApply() {
    return geteuid() != 0;
}

}  // namespace tarkelo::testing
