// Where Setup.ini lives: beside the program when it is there or may be made there, else in the
// user's configuration folder. The folder cases that depend on permissions run as "nobody"
// through settings_probe when the tests run as root, as an operator would meet them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "run_command.h"
#include "settings/settings_path.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteBytes;

struct LocationCase {
    const char* name;
    mode_t programFolderMode;
    bool settingsBeside;             // a Setup.ini beside the program
    std::optional<std::string> xdg;  // XDG_CONFIG_HOME ("<home>" stands for the test's home)
    const char* expected;            // "<program>" or "<home>" stand for the folders
};

void PrintTo(const LocationCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Expand(std::string text, const std::string& program, const std::string& home) {
    for (const auto& [token, value] :
         {std::pair<std::string, std::string>{"<program>", program}, {"<home>", home}}) {
        for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token))
            text.replace(at, token.size(), value);
    }
    return text;
}

class SettingsFolder : public ::testing::TestWithParam<LocationCase> {};

// settings_probe prints SettingsPath() of its own process: the program folder is where the copy
// of the probe lies, and the environment is the one given here.
TEST_P(SettingsFolder, FollowsTheProgramFolderAndTheEnvironment) {
    const LocationCase& c = GetParam();
    if (const std::string refused = testing::UserRefused(testing::RunAs::Nobody); !refused.empty())
        GTEST_SKIP() << refused;
    TempDir base;
    fs::permissions(base.Path(), fs::perms(0755));
    const fs::path program = base.Path() / "program";
    const fs::path home = base.Path() / "home";
    fs::create_directory(program);
    fs::create_directory(home);
    const fs::path probe = program / "settings_probe";
    fs::copy_file(SETTINGS_PROBE, probe);
    if (c.settingsBeside)
        WriteBytes((program / "Setup.ini").string(), "[Serial]\r\n");
    ASSERT_EQ(chmod(program.c_str(), c.programFolderMode), 0);

    std::string command = "env -u XDG_CONFIG_HOME HOME='" + home.string() + "' ";
    if (c.xdg)
        command += "XDG_CONFIG_HOME='" + Expand(*c.xdg, program, home) + "' ";
    const testing::CommandResult result =
        testing::RunCommand(command + probe.string() + " path", testing::RunAs::Nobody);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string output = result.output;
    EXPECT_EQ(output, Expand(c.expected, program.string(), home.string()) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFolder,
    ::testing::Values(
        // A copied folder and the demo: the program's own folder, writable by its user.
        LocationCase{"WritableProgramFolder", 0777, false, std::nullopt, "<program>/Setup.ini"},
        LocationCase{"ReadOnlyFolderWithSetupIni", 0555, true, std::nullopt, "<program>/Setup.ini"},
        // Installed where the user may not write: the user's configuration folder.
        LocationCase{"ReadOnlyFolderWithout", 0555, false, std::nullopt,
                     "<home>/.config/tarkelo/Setup.ini"},
        LocationCase{"XdgConfigHomeSet", 0555, false, "<home>/conf",
                     "<home>/conf/tarkelo/Setup.ini"},
        LocationCase{"XdgConfigHomeRelativeIsIgnored", 0555, false, "conf",
                     "<home>/.config/tarkelo/Setup.ini"},
        LocationCase{"XdgConfigHomeEmptyIsIgnored", 0555, false, "",
                     "<home>/.config/tarkelo/Setup.ini"}),
    [](const auto& info) { return info.param.name; });

TEST(SettingsFolder, SystemFoldersAreNeverTheSettingsFolderEvenForRoot) {
    struct Case {
        const char* programFolder;
        bool beside;
    };
    const Case cases[] = {{"/usr/bin", false}, {"/usr/local/bin", false}, {"/bin", false}};
    for (const Case& c : cases) {
        const SettingsLocation location = LocateSettings({c.programFolder, "", "/home/op"});
        EXPECT_EQ(location.path, "/home/op/.config/tarkelo/Setup.ini") << c.programFolder;
        EXPECT_TRUE(location.createFolder) << c.programFolder;
    }
}

TEST(SettingsFolder, TheUsersFolderIsMadeOnTheFirstSave) {
    TempDir home;
    const std::string path = home.File(".config/tarkelo/Setup.ini");
    EXPECT_FALSE(fs::exists(home.File(".config")));
    EXPECT_TRUE(CreateSettingsFolder(path));
    EXPECT_TRUE(fs::is_directory(home.File(".config/tarkelo")));
    EXPECT_EQ(fs::status(home.File(".config/tarkelo")).permissions() & fs::perms::all,
              fs::perms::owner_all);
    EXPECT_TRUE(CreateSettingsFolder(path));  // already there: nothing to do

    WriteBytes(home.File("file"), "x");
    EXPECT_FALSE(CreateSettingsFolder(home.File("file/tarkelo/Setup.ini")));
}

}  // namespace
}  // namespace tarkelo
