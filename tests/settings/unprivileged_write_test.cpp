// Write protection only stops an ordinary user: root writes any file. So these cases run the
// operations in a child process as "nobody" when the tests run as root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "run_command.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

using testing::CommandResult;
using testing::ReadBytes;
using testing::RunAs;
using testing::RunCommand;
using testing::TempDir;
using testing::WriteBytes;

std::set<std::string> Entries(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The file's bytes as its owner sees them: an owner who is not root reads a file that is not
// readable (mode 0222) only once it lets itself; its mode is put back after.
std::string ReadAsOwner(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || (info.st_mode & S_IRUSR) != 0 || geteuid() == 0)
        return ReadBytes(path);
    ::chmod(path.c_str(), info.st_mode | S_IRUSR);
    std::string bytes = ReadBytes(path);
    ::chmod(path.c_str(), info.st_mode & 07777);
    return bytes;
}

struct ProtectionCase {
    const char* name;
    mode_t directoryMode;
    std::optional<mode_t> fileMode;  // nullopt: no file yet
    bool writable;
};

void PrintTo(const ProtectionCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteProtection : public ::testing::TestWithParam<ProtectionCase> {};

TEST_P(WriteProtection, RaisesUnableToWriteAndLeavesTheFileAsItWas) {
    const ProtectionCase& c = GetParam();
    if (const std::string refused = testing::UserRefused(RunAs::Nobody); !refused.empty())
        GTEST_SKIP() << refused;
    TempDir base;  // the probe is copied here, where "nobody" may run it
    std::filesystem::permissions(base.Path(), std::filesystem::perms(0755));
    const std::filesystem::path probe = base.Path() / "settings_probe";
    std::filesystem::copy_file(SETTINGS_PROBE, probe);
    std::filesystem::permissions(probe, std::filesystem::perms(0755));

    const std::filesystem::path dir = base.Path() / "app";
    std::filesystem::create_directory(dir);
    const std::string path = (dir / "Setup.ini").string();
    const std::string original = "; hand-written\r\n[Serial]\r\nCom=COM1\r\n";
    if (c.fileMode) {
        WriteBytes(path, original);
        ASSERT_EQ(chmod(path.c_str(), *c.fileMode), 0);
    }
    ASSERT_EQ(chmod(dir.c_str(), c.directoryMode), 0);
    const std::set<std::string> entriesBefore = Entries(dir);

    for (const char* operation : {"save-port", "save-window"}) {
        SCOPED_TRACE(operation);
        const CommandResult result =
            RunCommand(probe.string() + " " + operation + " " + path, RunAs::Nobody);
        if (c.writable) {
            EXPECT_EQ(result.exitCode, 0) << result.output;
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.output, "Unable to write to " + path + " (Permission denied)\n");
            EXPECT_EQ(Entries(dir), entriesBefore);  // no temporary file left behind
            if (c.fileMode) {
                EXPECT_EQ(ReadAsOwner(path), original);
            }
        }
    }
    if (c.writable) {
        const std::string after = ReadBytes(path);
        EXPECT_NE(after.find("Com=COM5\r\nBaudRate=19200\r\n"), std::string::npos) << after;
        EXPECT_NE(after.find("JmenoProgramu=probe.txt\r\n"), std::string::npos) << after;
        if (c.fileMode) {
            EXPECT_EQ(after.rfind("; hand-written\r\n", 0), 0u) << after;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteProtection,
    ::testing::Values(ProtectionCase{"WritableFile", 0777, 0666, true},
                      ProtectionCase{"NewFileInWritableDirectory", 0777, std::nullopt, true},
                      ProtectionCase{"ReadOnlyFile", 0777, 0444, false},
                      // The folder refuses a new file, the file itself is writable: written in
                      // place, as the operator's own file should be.
                      ProtectionCase{"WritableFileInReadOnlyDirectory", 0555, 0666, true},
                      ProtectionCase{"NewFileInReadOnlyDirectory", 0555, std::nullopt, false},
                      // Rewriting a file we cannot read would lose its lines.
                      ProtectionCase{"UnreadableFile", 0777, 0222, false}),
    [](const auto& info) { return info.param.name; });

TEST(SettingsPathOfAnotherProgram, FollowsLinksToTheRealExecutable) {
    TempDir dir;
    const std::filesystem::path link = dir.Path() / "linked-probe";
    std::filesystem::create_symlink(SETTINGS_PROBE, link);
    const CommandResult result = RunCommand(link.string() + " path");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string expected =
        std::filesystem::canonical(SETTINGS_PROBE).parent_path().string() + "/Setup.ini\n";
    EXPECT_EQ(result.output, expected);
}

}  // namespace
}  // namespace tarkelo
