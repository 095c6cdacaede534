/*
 * Converts between job bytes and Qt strings through the code page tables, and tells the operator
 * when a character has no byte. TextToBytes gives all of the text or nothing, and
 * CodePageValidator uses it to keep such characters out of a field.
 */
#include "widgets/code_page_text.h"

#include <QToolTip>
#include <QWidget>

namespace tarkelo {

QString BytesToText(std::string_view bytes, CodePage page) {
    if (page == CodePage::Latin1)
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    // Left uninitialized because the loop writes one QChar for each byte; the characters in the
    // table all fit in one UTF-16 unit.
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(char16_t(CharacterOf(page, static_cast<unsigned char>(byte))));
    return text;
}

// The result starts at one byte for each UTF-16 unit, the most it can need, and is cut to what was
// written.
std::optional<std::string> TextToBytes(const QString& text, CodePage page, QString* refused) {
    std::string bytes(std::size_t(text.size()), '\0');
    std::size_t out = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t character = text[i].unicode();
        qsizetype length = 1;
        // A surrogate pair is looked up as one character, so `refused` receives the whole of it
        // and not half.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        const std::optional<unsigned char> byte = ByteOf(page, character);
        if (!byte) {
            if (refused != nullptr)
                *refused = text.mid(i, length);
            return std::nullopt;
        }
        bytes[out++] = static_cast<char>(*byte);
        i += length - 1;
    }
    bytes.resize(out);
    return bytes;
}

CodePage DefaultCodePage(const QLocale& locale) {
    // The languages whose users' systems write in Windows-1250 as their single-byte code page.
    switch (locale.language()) {
        case QLocale::Czech:
        case QLocale::Slovak:
        case QLocale::Polish:
        case QLocale::Hungarian:
        case QLocale::Slovenian:
        case QLocale::Croatian:
            return CodePage::Windows1250;
        default:
            return CodePage::Latin1;
    }
}

QString RefusalMessage(const QString& character, CodePage page) {
    const std::string_view name = CodePageName(page);
    return QStringLiteral("Znak %1 nelze zapsat v kodove strance %2")
        .arg(character, QString::fromLatin1(name.data(), qsizetype(name.size())));
}

void ShowRefusal(QWidget& where, QPoint at, const QString& message) {
    QToolTip::showText(where.mapToGlobal(at), message, &where);
}

CodePageValidator::CodePageValidator(CodePage page, QWidget* field)
    : QValidator(field), page_(page), field_(field) {}

// Invalid makes the field drop the change. The message appears at the field's lower left corner.
QValidator::State CodePageValidator::validate(QString& input, int&) const {
    QString refused;
    if (TextToBytes(input, page_, &refused))
        return Acceptable;
    ShowRefusal(*field_, QPoint(0, field_->height()), RefusalMessage(refused, page_));
    return Invalid;
}

}  // namespace tarkelo
