// Root starts the program with a Setup.ini another user planted in a folder the two share: the
// start is refused before anything of it is read and before a lock file is made where a link
// leads. A colleague's Setup.ini in the group's folder is the operator's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "planted_files.h"
#include "run_command.h"
#include "settings/settings.h"
#include "settings/settings_lock.h"

namespace tarkelo {
namespace {

using testing::PlantCase;
using testing::PlantedScene;

class PlantedSettings : public ::testing::TestWithParam<PlantCase> {};

TEST_P(PlantedSettings, StopTheStartUnlessAColleaguesFile) {
    const PlantCase& c = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    PlantedScene scene(c.folder);
    const std::string settings =
        scene.PlantAs("Setup.ini", c.plant, "[Serial]\r\nCom=/dev/ttyUSB7\r\n");

    const SettingsLockOutcome lock = LockSettingsFile(settings);
    if (!c.refused) {
        EXPECT_TRUE(lock.lock.has_value()) << lock.refusal;
        EXPECT_EQ(LoadPortSettings(settings).name, "/dev/ttyUSB7");
        EXPECT_TRUE(scene.VictimUntouched());
        return;
    }
    EXPECT_FALSE(lock.lock.has_value());
    EXPECT_NE(lock.refusal.find(settings), std::string::npos) << lock.refusal;
    EXPECT_NE(lock.refusal.find("nobody"), std::string::npos) << lock.refusal;
    EXPECT_EQ(LoadPortSettings(settings).name, PortSettings{}.name);  // nothing of it read
    EXPECT_FALSE(std::filesystem::exists(settings + ".lock"));

    // The program itself says so and does not run.
    const testing::CommandResult program = testing::RunCommand(
        "QT_QPA_PLATFORM=offscreen " + std::string(TARKELO_PROGRAM) + " --settings " + settings);
    EXPECT_EQ(program.exitCode, 1);
    EXPECT_EQ(program.output, "tarkelo: " + lock.refusal + "\n");
    EXPECT_TRUE(scene.VictimUntouched());
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedSettings, ::testing::ValuesIn(testing::kPlantCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarkelo
