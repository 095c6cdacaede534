#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "shell/main_window.h"

namespace tarkelo::testing {

// A folder of its own for each test: the settings file, job files, the simulator's link.
class TestFolder {
  public:
    TestFolder();
    QString Path(const QString& name) const { return dir_.filePath(name); }
    std::string PathBytes(const QString& name) const { return Path(name).toStdString(); }
    std::string SettingsPath() const { return PathBytes(QStringLiteral("Setup.ini")); }
    void Write(const QString& name, const QByteArray& bytes) const;
    QByteArray Read(const QString& name) const;

  private:
    QTemporaryDir dir_;
};

// A window that reads and writes the settings file in the test's folder, with a decimal comma.
std::unique_ptr<TForm1> MakeForm(const TestFolder& folder);

// Finds a control by its name; fails the test when it is missing.
template <class W>
W* Control(QWidget& form, const char* name) {
    W* widget = form.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Waits, running the event loop, until the condition holds or the time runs out.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000);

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
// Records the next message box and closes it with a click on its OK button.
std::shared_ptr<BoxSeen> ExpectBox();

// Clicks a button with the mouse, as the operator does.
void Click(QWidget* widget);

// The simulated controller on a pseudo-terminal, for as long as the object lives.
class Simulator {
  public:
    Simulator(const TestFolder& folder, QStringList extraArguments = {});
    ~Simulator();
    // The name the settings file gives the port: "COM" and the link's path.
    std::string PortName() const { return "COM" + link_.toStdString(); }
    bool Running() const { return pid_ > 0; }

  private:
    QString link_;
    long pid_ = -1;
    std::unique_ptr<QProcess> process_;
};

// Whether this process may not write a read-only file (false when running as root).
bool PermissionsApply();

}  // namespace tarkelo::testing
