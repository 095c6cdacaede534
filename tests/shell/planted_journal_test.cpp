// A run journal another user put beside root's Setup.ini in a sticky folder everybody may write:
// even a journal that would be offered as it stands is refused before anything of it is read,
// nothing of it goes to the machine, and it is left as it was. Planting gives the file to
// "nobody" with chown, so these tests run as root (see the area's entry in CMakeLists.txt).
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "store_checks.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// Four pieces of two commands each, between a first and a last command.
const QByteArray kPlantedBatch = "M9=0*\r\nLOOP\r\nM1=a*\r\nM2=d*\r\nENDL\r\nM9=1*\r\n";

uid_t Nobody() {
    const passwd* entry = getpwnam("nobody");
    return entry != nullptr ? entry->pw_uid : 65534;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(PlantedJournal, AnotherUsersJournalInAPublicFolderIsNamedWithItsOwnerAndNeverUsed) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    SimulatedMachine m;
    ASSERT_EQ(::chmod(m.folder.Path().c_str(), 01777), 0);
    ASSERT_TRUE(m.Open(kPlantedBatch));
    m.form->findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("4"));
    Click(m.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return m.form->Engine().Pieces().Get() == 1; }, 20000));
    ASSERT_TRUE(WaitFor([&] { return m.Commands().size() >= 4; }, 20000));
    // Gone as a crash leaves it: its journal would offer the second piece. Then the journal is
    // given to another user, as if they had written it there.
    m.ticks.reset();
    m.form.reset();
    const std::string journal = m.folder.File("Setup.ini.beh");
    ASSERT_EQ(::chmod(journal.c_str(), 0666), 0);
    ASSERT_EQ(::lchown(journal.c_str(), Nobody(), static_cast<gid_t>(-1)), 0);
    const std::string planted = ReadBytes(journal);
    ASSERT_NE(planted.find("Prikaz="), std::string::npos);  // a run going, with its next command
    const std::string heardBefore = m.simulator->Trace();

    auto box = ExpectBox();
    ASSERT_TRUE(m.ShowAgain());
    ASSERT_TRUE(WaitFor([&] { return m.form->ComPort().Connected(); }, 10000));
    ASSERT_TRUE(m.TicksGoOn(3));
    EXPECT_FALSE(box->seen);  // no offer to go on
    const QString status = StatusText(m);
    EXPECT_TRUE(status.contains(QStringLiteral("Soubor ") +
                                m.folder.Path(QStringLiteral("Setup.ini.beh")) +
                                QStringLiteral(" ve sdilene slozce patri uzivateli nobody")))
        << Str(status);
    EXPECT_EQ(m.form->Engine().State().Held, HoldReason::None);

    // "Pauza" has no run to let go on; whatever it does, nothing of the journal goes out.
    Click(m.Button("Button5"));
    ASSERT_TRUE(m.TicksGoOn(6));
    EXPECT_TRUE(m.Commands().isEmpty()) << Str(m.Commands());
    const std::string heardAfter = m.simulator->Trace();
    for (const char* command : {"M1=100*", "M2=200*", "M9=1*"})
        EXPECT_EQ(Occurrences(heardAfter, command), Occurrences(heardBefore, command)) << command;
    EXPECT_EQ(ReadBytes(journal), planted);

    // Nor when the window goes.
    m.ticks.reset();
    m.form.reset();
    EXPECT_EQ(ReadBytes(journal), planted);
    struct stat owner {};
    ASSERT_EQ(::lstat(journal.c_str(), &owner), 0);
    EXPECT_EQ(owner.st_uid, Nobody());
}

}  // namespace
}  // namespace tarkelo::testing
