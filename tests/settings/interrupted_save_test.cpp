// Setup.ini saved in place and killed halfway: the operator's file in a folder of root's, and a
// group-shared root:users 0664 file. The save (the window's own operation) runs as "nobody" and
// gets a SIGKILL at a random moment; after the next start's recovery Setup.ini holds the old
// settings or the new ones, whole.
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

namespace tarkelo {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// scripts/stress raises it through TARKELO_STRESS_ROUNDS.
const int kTries = StressCount(kStressRounds, 300);

// A long job file name first, so that the saved one shifts every byte after it, then many lines
// the program does not own (an operator's notes), then the keys at the end.
std::string OldSettings() {
    std::string text = "[Program]\r\nJmenoProgramu=" + std::string(300, 'j') + ".txt\r\n";
    text += "[Poznamky]\r\n";
    // About 1.7 MB; scripts/stress makes it some 20 MB through TARKELO_STRESS_SETTINGS_LINES.
    const int lines = StressCount("TARKELO_STRESS_SETTINGS_LINES", 60'000);
    for (int line = 0; line < lines; ++line)
        text += "; stroj 2, davka " + std::to_string(line) + "\r\n";
    text += "[Serial]\r\nCom=COM3\r\nBaudRate=9600\r\n[Statistika]\r\nKusu=1234\r\n";
    return text;
}

struct SharedCase {
    const char* name;
    RunAs user;
    gid_t group;  // of the folder and the file, both root's
    mode_t folderMode;
    uid_t fileOwner;
    mode_t fileMode;
};

void PrintTo(const SharedCase& c, std::ostream* os) {
    *os << c.name;
}

class KillDuringSettingsSave : public ::testing::TestWithParam<SharedCase> {};

TEST_P(KillDuringSettingsSave, NextStartFindsTheOldSettingsOrTheNewNeverATornFile) {
    const SharedCase& c = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make a folder of root's and to save as nobody";
    if (const std::string refused = UserRefused(c.user); !refused.empty())
        GTEST_SKIP() << refused;
    const KillWorkspace workspace(SETTINGS_PROBE);
    const TempDir& base = workspace.Base();
    const std::string& probe = workspace.Probe();

    const fs::path folder = base.Path() / "machine";
    fs::create_directory(folder);
    const std::string path = (folder / "Setup.ini").string();
    const std::string old = OldSettings();
    WriteBytes(path, old);
    ASSERT_EQ(chown(path.c_str(), c.fileOwner, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
    ASSERT_EQ(chown(folder.c_str(), 0, c.group), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);

    const std::vector<std::string> save = {probe, "save-window", path};
    const CommandResult whole = RunCommand(probe + " save-window " + path, c.user);
    ASSERT_EQ(whole.exitCode, 0) << whole.output;
    const std::string fresh = ReadBytes(path);
    ASSERT_NE(fresh, old);
    ASSERT_NE(fresh.find("JmenoProgramu=probe.txt\r\n"), std::string::npos);

    const KilledRunsTally tally = KillAndRecover(
        save, c.user, kTries, [&] { WriteBytes(path, old); },
        [&] {
            const std::string found = ReadBytes(path);
            return found == old || found == fresh
                       ? std::string()
                       : "torn: " + std::to_string(found.size()) + " bytes";
        });
    std::cout << c.name << ": " << tally.damaged << " torn of " << tally.tries << " tries ("
              << tally.killed << " killed before the save ended)\n";
    EXPECT_EQ(tally.damaged, 0) << tally.firstDamage;
    EXPECT_GT(tally.killed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KillDuringSettingsSave,
    ::testing::Values(SharedCase{"OwnFileInRootsFolder", RunAs::Nobody, 0, 0755, 65534, 0644},
                      SharedCase{"GroupSharedFile", RunAs::NobodyInUsers, 100, 0775, 0, 0664}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarkelo
