// Qt's own texts in the operator's language: a message box's standard buttons from Qt's Czech
// translation under a Czech locale, and English again once it is taken away.
#include "shell/qt_translations.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <memory>

#include "widgets/job_editor.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

QString TranslationFile(const char* name) {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u'/' + QString::fromLatin1(name);
}

QStringList ButtonTexts() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tarkelo"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return {box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text(),
            box.button(QMessageBox::Cancel)->text()};
}

// The editor's and the fields' context menu: "Select All" is its last entry.
QString SelectAllText() {
    QLineEdit edit(QStringLiteral("text"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    return menu->actions().last()->text();
}

// The job editor's own context menu, opened as a right click opens it: its items' texts.
QStringList EditorMenuTexts() {
    JobEditor editor;
    editor.resize(300, 200);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
    QCoreApplication::sendEvent(&editor, &click);
    QStringList texts;
    if (auto* menu = editor.findChild<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                texts << action->text();
        }
    }
    return texts;
}

TEST(QtTranslations, CzechLocaleGivesQtsOwnButtonsAndMenusInCzech) {
    if (!QFileInfo::exists(TranslationFile("qtbase_cs.qm")))
        GTEST_SKIP() << Str(TranslationFile("qtbase_cs.qm"))
                     << " is missing (package qt6-translations-l10n)";
    const QStringList english = ButtonTexts();
    ASSERT_EQ(english, (QStringList{"&Yes", "&No", "Cancel"}));
    const QString selectAll = SelectAllText();
    const QStringList editorEnglish = EditorMenuTexts();
    ASSERT_EQ(editorEnglish.size(), 7);

    QTranslator* czech =
        InstallQtTranslations(*qApp, QLocale(QLocale::Czech, QLocale::CzechRepublic));
    ASSERT_NE(czech, nullptr);
    const QStringList translated = ButtonTexts();
    const QString translatedSelectAll = SelectAllText();
    const QStringList editorTranslated = EditorMenuTexts();
    QCoreApplication::removeTranslator(czech);
    delete czech;

    EXPECT_EQ(translated, (QStringList{"&Ano", "&Ne", QString::fromUtf8("Zrušit")}));
    EXPECT_NE(translatedSelectAll, selectAll);
    // Every item of the job editor's own menu is in Czech too, like the fields' menus.
    ASSERT_EQ(editorTranslated.size(), editorEnglish.size());
    for (qsizetype i = 0; i < editorEnglish.size(); ++i)
        EXPECT_NE(editorTranslated[i], editorEnglish[i]) << Str(editorEnglish[i]);
    EXPECT_EQ(ButtonTexts(), english);
}

// A locale Qt has no translation for leaves its texts as they are.
TEST(QtTranslations, ALanguageWithoutATranslationInstallsNothing) {
    const QLocale icelandic(QLocale::Icelandic, QLocale::Iceland);
    if (QFileInfo::exists(TranslationFile("qtbase_is.qm")))
        GTEST_SKIP() << "a translation for Icelandic is installed";
    EXPECT_EQ(InstallQtTranslations(*qApp, icelandic), nullptr);
    EXPECT_EQ(ButtonTexts(), (QStringList{"&Yes", "&No", "Cancel"}));
}

}  // namespace
}  // namespace tarkelo::testing
