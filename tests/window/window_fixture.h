#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "job/run_engine.h"
#include "shell/main_window.h"
#include "shell/status_bar.h"
#include "simulator.h"
#include "temp_dir.h"
#include "wait_for.h"

namespace tarkelo::testing {

// A window that reads and writes the settings file in the test's folder (a folder of its own
// for each test, also for job files and the simulator's link), with a decimal comma.
std::unique_ptr<TForm1> MakeForm(const TempDir& folder);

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
// Records the next message box and closes it with a click on its OK button.
std::shared_ptr<BoxSeen> ExpectBox();

// Clicks a button with the mouse, as the operator does.
void Click(QWidget* widget);

// Whether this process may not write a read-only file (false when running as root).
bool PermissionsApply();

}  // namespace tarkelo::testing
