#pragma once

#include <QLocale>
#include <QString>
#include <QValidator>
#include <optional>
#include <string>
#include <string_view>

#include "widgets/code_page.h"

class QWidget;

namespace tarkelo {

// Byte strings and the texts of the controls, in the operator's code page: the one way job text,
// the fields and the controller's texts become characters and back.
QString BytesToText(std::string_view bytes, CodePage page);
// The bytes of the text, or nothing when it holds a character the code page cannot; `refused`
// then receives the first such character. Never a "?" for a character it cannot hold.
std::optional<std::string> TextToBytes(const QString& text, CodePage page,
                                       QString* refused = nullptr);

// The code page a locale's users write in: Windows-1250 for Czech, Slovak and the other Central
// European languages whose systems use it, else Latin-1.
CodePage DefaultCodePage(const QLocale& locale);

// "Znak ř nelze zapsat v kodove strance Latin-1".
QString RefusalMessage(const QString& character, CodePage page);
// Shows the message in a small box at `where`'s point `at`, for as long as a tooltip stays.
void ShowRefusal(QWidget& where, QPoint at, const QString& message);

// A field's validator that refuses, with the message, a typed or pasted character the code page
// cannot hold; the field keeps its text.
class CodePageValidator : public QValidator {
    Q_OBJECT
  public:
    CodePageValidator(CodePage page, QWidget* field);

    State validate(QString& input, int& position) const override;

  private:
    CodePage page_;
    QWidget* field_;
};

}  // namespace tarkelo
