#pragma once

#include <QString>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

class QWidget;

namespace tarkelo {

// The application's title: the executable's file name without its directory and without
// everything from its first "." on, the first character in upper case and every one after it in
// lower case ("/usr/bin/tarkelo" and "/opt/TARKELO.EXE" both give "Tarkelo").
QString ApplicationTitle(const QString& executablePath);

// The text the error box shows: the message with a "." added when its last character sorts
// after "." in byte order: "Disk full" and "Why?" get one, "Done." and "Stopped!" do not.
std::string ErrorBoxText(std::string_view message);

// Error messages are byte strings: UTF-8 when they are valid UTF-8 (paths from the file
// system), Latin-1 otherwise (field texts, received bytes).
QString MessageToQString(std::string_view message);

// Shows the error box: stop icon, one OK button, the application's title. Only one is shown at
// a time: a message raised while a box is up is shown after it, once, by the call that opened
// that box (PendingErrors says which and how many share a box), so this call returns at once.
void ShowErrorBox(QWidget* parent, std::string_view message);

// Asks the operator before work is lost: a modal question box named `name` with the application's
// title and the buttons `answers`, left to right. The one at `safe` (the answer that loses
// nothing) is the default (Enter) and Esc's, so a key pressed in haste keeps the work. Returns
// the index of the button clicked, `safe` when the box was closed without one. Never inside the
// tick (HandlerGuard::DeferPastTheTick): the box's loop would hold it.
std::size_t AskOperator(QWidget* parent, const char* name, std::string_view question,
                        std::initializer_list<const char*> answers, std::size_t safe);
// AskOperator with "Ano" and "Ne", "Ne" the safe one: true for "Ano".
bool AskYesNo(QWidget* parent, const char* name, std::string_view question);

// True while an error box is on screen.
bool ErrorBoxShown();

// The serial port `device` is open again: an error box on screen that reports a failure of the
// port (a failed write, as a lost link ends the run's write) says so on a line of its own and
// stays for the operator to close; the same failure raised after this gets a box of its own.
void PortBackInErrorBox(std::string_view device);

// The line that says so: "Port /dev/ttyUSB0 je znovu otevren."
std::string PortBackText(std::string_view device);

}  // namespace tarkelo
