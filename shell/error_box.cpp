#include "shell/error_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace tarkelo {

namespace {
bool boxShown = false;
}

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

bool ShowErrorBox(QWidget* parent, std::string_view message) {
    if (boxShown) {
        return false;
    }
    boxShown = true;
    QMessageBox box(QMessageBox::Critical,
                    ApplicationTitle(QCoreApplication::applicationFilePath()),
                    MessageToQString(ErrorBoxText(message)), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
    boxShown = false;
    return true;
}

bool ErrorBoxShown() {
    return boxShown;
}

}  // namespace tarkelo
