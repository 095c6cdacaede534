#include "shell/error_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringDecoder>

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
    if (name.size() > 1) {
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
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(QByteArrayView(message.data(), qsizetype(message.size())));
    if (utf8.hasError()) {
        text = QString::fromLatin1(message.data(), qsizetype(message.size()));
    }
    return text;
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
