#include "shell/error_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <string>
#include <vector>

#include "port/com_port.h"
#include "shell/pending_errors.h"

namespace tarkelo {

namespace {

PendingErrors& Errors() {
    static PendingErrors errors;
    return errors;
}

// The box on screen, for the text it changes when the port is back.
QPointer<QMessageBox>& BoxOnScreen() {
    static QPointer<QMessageBox> box;
    return box;
}

QString BoxText(const std::vector<std::string>& messages) {
    QStringList lines;
    for (const std::string& message : messages) lines << MessageToQString(ErrorBoxText(message));
    return lines.join(u'\n');
}

// One box: the stop icon, one OK button, the application's title, each message on a line.
void ExecErrorBox(QWidget* parent, const std::vector<std::string>& messages) {
    QMessageBox box(QMessageBox::Critical,
                    ApplicationTitle(QCoreApplication::applicationFilePath()), BoxText(messages),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    BoxOnScreen() = &box;
    box.exec();
}

}  // namespace

QString ApplicationTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        name.truncate(dot);
    }
    // The first character stays as it is; only the rest is lowered.
    if (!name.isEmpty()) {
        name = name.left(1) + name.mid(1).toLower();
    }
    return name;
}

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

QString MessageToQString(std::string_view message) {
    const QByteArray bytes(message.data(), qsizetype(message.size()));
    const QString text = QString::fromUtf8(bytes);
    // Bytes that are no UTF-8 do not come back unchanged from the round trip.
    return text.toUtf8() == bytes ? text : QString::fromLatin1(bytes);
}

void ShowErrorBox(QWidget* parent, std::string_view message) {
    // A message raised while a box is up (the box's own loop runs the ticks and the file
    // thread's results) waits; the box that is up shows the next ones once it is closed.
    if (!Errors().Raise(std::string(message)))
        return;
    for (std::vector<std::string> next{std::string(message)}; !next.empty();
         next = Errors().Closed()) {
        ExecErrorBox(parent, next);
    }
}

std::size_t AskOperator(QWidget* parent, const char* name, std::string_view question,
                        std::initializer_list<const char*> answers, std::size_t safe) {
    QMessageBox box(QMessageBox::Question,
                    ApplicationTitle(QCoreApplication::applicationFilePath()),
                    MessageToQString(question), QMessageBox::NoButton, parent);
    box.setObjectName(QString::fromLatin1(name));
    std::vector<QPushButton*> buttons;
    for (const char* answer : answers)
        buttons.push_back(box.addButton(QString::fromLatin1(answer), QMessageBox::ActionRole));
    if (safe < buttons.size()) {
        box.setDefaultButton(buttons[safe]);
        box.setEscapeButton(buttons[safe]);
    }
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i])
            return i;
    }
    return safe;
}

bool AskYesNo(QWidget* parent, const char* name, std::string_view question) {
    return AskOperator(parent, name, question, {"Ano", "Ne"}, 1) == 0;
}

bool ErrorBoxShown() {
    return Errors().BoxUp();
}

std::string PortBackText(std::string_view device) {
    return "Port " + std::string(device) + " je znovu otevren.";
}

void PortBackInErrorBox(std::string_view device) {
    QMessageBox* box = BoxOnScreen();
    if (box == nullptr || !Errors().BoxUp() || !Errors().Settle(IsComPortMessage))
        return;
    box->setText(BoxText(Errors().OnScreen()) + u'\n' + MessageToQString(PortBackText(device)));
}

}  // namespace tarkelo
