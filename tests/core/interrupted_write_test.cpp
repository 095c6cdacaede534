// Writes in place killed halfway: a job file in a folder of root's that the operator may not add
// files to, and a group-shared file that a replacement would give to another owner, are written
// where they stand. The save runs as "nobody" and gets a SIGKILL at a random moment; after the
// next start's recovery the file holds the old text or the new one, whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "core/redo_record.h"
#include "kill_workspace.h"
#include "run_command.h"
#include "temp_dir.h"
#include "test_seed.h"
#include "test_users.h"

namespace tarkelo {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// scripts/stress raises it through TARKELO_STRESS_ROUNDS.
const int kTries = StressCount(kStressRounds, 300);

// A job of `lines` numbered lines: the old and the new text differ from the first line on and in
// length, so a file with new bytes up to some point and old ones after it is told at once.
std::string JobText(const char* command, int lines) {
    std::string text;
    for (int line = 0; line < lines; ++line)
        text += std::string(command) + "=" + std::to_string(line) + "*\r\n";
    return text;
}

// Where a damaged file first differs from the text it should hold.
std::string Damage(const std::string& found, const std::string& old, const std::string& fresh) {
    if (found == old || found == fresh)
        return {};
    std::size_t same = 0;
    while (same < found.size() && same < fresh.size() && found[same] == fresh[same]) ++same;
    return "torn: " + std::to_string(found.size()) + " bytes, the new text's first " +
           std::to_string(same) + " then others";
}

struct InPlaceCase {
    const char* name;
    RunAs user;
    Owner folderOwner;
    mode_t folderMode;
    Owner fileOwner;
    mode_t fileMode;
};

void PrintTo(const InPlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class KillDuringWriteInPlace : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(KillDuringWriteInPlace, NextStartFindsTheOldTextOrTheNewNeverATornFile) {
    const InPlaceCase& c = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make a folder of root's and to run the save as nobody";
    if (const std::string refused = UserRefused(c.user); !refused.empty())
        GTEST_SKIP() << refused;
    const KillWorkspace workspace(FILE_CONTENT_PROBE);
    const TempDir& base = workspace.Base();

    const fs::path folder = base.Path() / "jobs";
    fs::create_directory(folder);
    const std::string path = (folder / "cut.txt").string();
    // About 1 MiB before and 0.7 MiB after: a save takes some milliseconds, so kills land inside.
    const std::string old = JobText("M1", 80'000);
    const std::string fresh = JobText("M22", 50'000);
    const std::string source = base.File("new.txt");
    WriteBytes(source, fresh);
    fs::permissions(source, fs::perms(0644));
    WriteBytes(path, old);
    ASSERT_EQ(chown(path.c_str(), c.fileOwner.uid, c.fileOwner.gid), 0);
    ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner.uid, c.folderOwner.gid), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);

    const KilledRunsTally tally = KillAndRecover(
        {workspace.Probe(), "--copy", source, path}, c.user, kTries,
        [&] { WriteBytes(path, old); },  // in place: the owner, group and mode stay
        [&] { return Damage(ReadBytes(path), old, fresh); });
    std::cout << c.name << ": " << tally.damaged << " torn of " << tally.tries << " tries ("
              << tally.killed << " killed before the save ended)\n";
    EXPECT_EQ(tally.damaged, 0) << tally.firstDamage;
    EXPECT_GT(tally.killed, 0);

    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, c.fileOwner.uid);
    EXPECT_EQ(after.st_gid, c.fileOwner.gid);
    EXPECT_EQ(after.st_mode & 07777, c.fileMode);
}

INSTANTIATE_TEST_SUITE_P(Cases, KillDuringWriteInPlace,
                         ::testing::Values(InPlaceCase{"OwnFileInRootsFolder", RunAs::Nobody, kRoot,
                                                       0755, kNobody, 0644},
                                           InPlaceCase{"GroupSharedFile", RunAs::NobodyInUsers,
                                                       kRootUsers, 0775, kRootUsers, 0664}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarkelo
