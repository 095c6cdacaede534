// The error box: its title, its text, and one box at a time.
#include "shell/error_box.h"

#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

TEST(ErrorBox, TitleIsTheExecutableNameUpToItsFirstDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/tarkelo", "tarkelo"},
        {"/opt/TARKELO.EXE", "Tarkelo"},
        {"/a/b/My.Prog.exe", "My"},
        {"x", "x"},
        {"/a/tarkelo-Window", "tarkelo-window"},
        {"/a/TarKelo", "Tarkelo"},
        {"/a/.hidden", ""},
    };
    for (const auto& [path, title] : cases) {
        EXPECT_EQ(ApplicationTitle(QString::fromLatin1(path)), QString::fromLatin1(title)) << path;
    }
}

TEST(ErrorBox, FullStopAddedWhenTheLastCharacterSortsAfterIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"Disk full", "Disk full."},
        {"Done.", "Done."},
        {"Why?", "Why?."},
        {"Stop!", "Stop!"},
        {"a-", "a-"},
        {"", ""},
        {"5/", "5/."},
        {"\xE9", "\xE9."},
    };
    for (const auto& [message, text] : cases) {
        EXPECT_EQ(ErrorBoxText(message), text) << message;
    }
}

TEST(ErrorBox, MessagesAreUtf8WhenTheyCanBeElseLatin1) {
    EXPECT_EQ(MessageToQString("soubor \xC5\xA1"), QStringLiteral("soubor \u0161"));
    EXPECT_EQ(MessageToQString("byte \xE9"), QStringLiteral("byte \u00E9"));
}

TEST(ErrorBox, OnlyOneBoxAtATime) {
    bool secondShown = true;
    bool shownMeanwhile = false;
    OnNextModal<QMessageBox>([&](QMessageBox& modal) {
        shownMeanwhile = ErrorBoxShown();
        // A failure raised while the operator has not yet closed the box is dropped.
        secondShown = ShowErrorBox(nullptr, "WriteFile function failed (win error code: 5)");
        QTest::keyClick(&modal, Qt::Key_Return);
    });
    EXPECT_TRUE(ShowErrorBox(nullptr, "WriteFile function failed (win error code: 5)"));
    EXPECT_TRUE(shownMeanwhile);
    EXPECT_FALSE(secondShown);
    EXPECT_FALSE(ErrorBoxShown());

    auto box = ExpectBox();
    EXPECT_TRUE(ShowErrorBox(nullptr, "Next failure"));
    EXPECT_TRUE(box->seen);
    EXPECT_EQ(box->text, QStringLiteral("Next failure."));
    EXPECT_EQ(box->icon, QMessageBox::Critical);
}

}  // namespace
}  // namespace tarkelo::testing
