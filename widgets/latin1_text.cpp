/*
 * Converts by explicit length both ways, so zero bytes inside a string pass through.
 */
#include "widgets/latin1_text.h"

namespace tarkelo {

QString BytesToText(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

std::string TextToBytes(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return {bytes.constData(), std::size_t(bytes.size())};
}

}  // namespace tarkelo
