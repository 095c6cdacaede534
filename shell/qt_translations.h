#pragma once

class QCoreApplication;
class QLocale;
class QTranslator;

namespace tarkelo {

// Qt's own texts (the buttons of its message boxes, its file dialogs, the editor's context menu)
// in the language of `locale`, from the translations Qt is installed with (on Debian the package
// qt6-translations-l10n). The program's own texts are Czech already; without this a Czech
// operator meets "Cancel" and "Select All" beside them. Returns the translator installed, which
// `application` owns, or nullptr when there is no translation for the locale (English, or the
// package missing): Qt's texts then stay English.
QTranslator* InstallQtTranslations(QCoreApplication& application, const QLocale& locale);

}  // namespace tarkelo
