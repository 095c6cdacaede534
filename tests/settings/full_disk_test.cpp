// Setup.ini on a disk that is really full: a 64 KiB tmpfs filled to its last page, mounted in a
// mount namespace of the probe's own (so nothing outside sees it, and it goes with the probe even
// when the test is killed). The settings error names the file and says why in the system's
// words; the old file stays whole and no temporary file is left. Mounting needs root: skipped
// for an ordinary user, whose permission cases are in unprivileged_write_test.cpp, and where the
// system refuses the namespace or the tmpfs, saying what it refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "run_command.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

using testing::CommandResult;
using testing::RunCommand;
using testing::TempDir;
using testing::WriteBytes;

// Mounts a 64 KiB tmpfs at $1, puts $3 there as Setup.ini (when given), fills the rest with
// zeros, runs the probe's save of the window's values and shows what is left:
//   <probe output>exit <status>
//   --- Setup.ini: <its bytes or "(none)">
//   --- files: <names>
constexpr const char* kScript = R"(set -u
export LC_ALL=C
mount -t tmpfs -o size=64k tarkelo-full "$1" || exit 77
[ -z "$3" ] || printf '%s' "$3" >"$1/Setup.ini"
dd if=/dev/zero of="$1/filler" bs=4096 2>/dev/null
"$2" save-window "$1/Setup.ini"
echo "exit $?"
printf -- '--- Setup.ini: '
cat "$1/Setup.ini" 2>/dev/null || printf '(none)'
printf '\n--- files:'
ls -A "$1" | tr '\n' ' '
)";

struct FullDiskCase {
    const char* name;
    std::optional<std::string> original;  // nullopt: no Setup.ini yet
};

TEST(FullDisk, SavingSaysNoSpaceLeftAndLeavesTheOldFileWhole) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const FullDiskCase cases[] = {
        {"existing file", std::string("[Serial]\r\nCom=COM1\r\n")},
        {"new file", std::nullopt},
    };
    // The mount namespace first: a system may refuse it to root too (a chroot whose root is no
    // mount point cannot make its mounts private).
    const CommandResult isolated = RunCommand("unshare --mount --propagation private true");
    if (isolated.exitCode != 0)
        GTEST_SKIP() << "the system refuses a mount namespace of our own: " << isolated.output;
    for (const FullDiskCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path disk = dir.Path() / "disk";
        std::filesystem::create_directory(disk);
        const std::string script = (dir.Path() / "full.sh").string();
        WriteBytes(script, kScript);
        const CommandResult result =
            RunCommand("unshare --mount --propagation private sh " + script + " " + disk.string() +
                       " " + SETTINGS_PROBE + " '" + c.original.value_or("") + "'");
        if (result.exitCode == 77)
            GTEST_SKIP() << "no tmpfs may be mounted here: " << result.output;
        const std::string path = (disk / "Setup.ini").string();
        const std::string expected =
            "Unable to write to " + path +
            " (No space left on device)\nexit 1\n--- Setup.ini: " + c.original.value_or("(none)") +
            "\n--- files:" + (c.original ? "Setup.ini " : "") + "filler ";
        EXPECT_EQ(result.output, expected);
    }
}

}  // namespace
}  // namespace tarkelo
