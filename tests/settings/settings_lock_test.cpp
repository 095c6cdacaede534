// One window per settings file: copies in processes of their own on one file (under two names),
// the holder killed with SIGKILL, and lock files another user could have planted.
#include "settings/settings_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "run_command.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

namespace fs = std::filesystem;
using testing::CommandResult;
using testing::RunCommand;
using testing::TempDir;
using testing::WriteBytes;

// A settings_probe holding the lock of `settings` until it is killed.
struct Holder {
    pid_t pid = -1;
    std::string firstLine;
};

Holder HoldLock(const std::string& settings) {
    int out[2];
    if (pipe(out) != 0)
        return {};
    Holder holder;
    holder.pid = fork();
    if (holder.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(SETTINGS_PROBE, SETTINGS_PROBE, "lock", settings.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') holder.firstLine += c;
    close(out[0]);
    return holder;
}

void KillAndReap(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// The real program, offscreen, on `settings`; it is refused at once or runs until the timeout.
CommandResult RunProgram(const std::string& settings) {
    return RunCommand("QT_QPA_PLATFORM=offscreen timeout -s KILL 20 " TARKELO_PROGRAM
                      " --settings '" +
                      settings + "'");
}

TEST(SettingsLock, ASecondCopyIsRefusedAndAKilledHoldersLockIsTakenOver) {
    TempDir dir;
    const std::string settings = dir.File("Setup.ini");
    WriteBytes(settings, "[Serial]\r\nCom=COM5\r\n");
    // Two names of one file: the second copy uses a link.
    const std::string otherName = dir.File("machine2.ini");
    fs::create_symlink(settings, otherName);
    const std::string canonical = fs::canonical(settings).string();

    const Holder first = HoldLock(settings);
    ASSERT_EQ(first.firstLine, "locked");
    const std::string refusal = "Program uz bezi se souborem nastaveni " + canonical + " (PID " +
                                std::to_string(first.pid) + ").";

    const Holder second = HoldLock(otherName);
    EXPECT_EQ(second.firstLine, refusal);
    const CommandResult program = RunProgram(otherName);
    EXPECT_EQ(program.exitCode, 1);
    EXPECT_EQ(program.output, "tarkelo: " + refusal + "\n");

    KillAndReap(first.pid);  // as a crash would: the kernel drops the lock
    const Holder after = HoldLock(otherName);
    EXPECT_EQ(after.firstLine, "locked");
    KillAndReap(after.pid);
    if (second.firstLine == "locked")
        KillAndReap(second.pid);
    EXPECT_TRUE(fs::is_regular_file(settings + ".lock"));
}

TEST(SettingsLock, APlantedLockFileIsRefusedWithAMessageInsteadOfBlocking) {
    struct Case {
        const char* name;
        bool needsRoot;
        const char* refusalStart;
    };
    const Case cases[] = {
        {"LinkInItsPlace", false, "Soubor zamku "},
        {"FifoInItsPlace", false, "Soubor zamku "},
        {"AnotherUsersFileInASharedFolder", true, "Soubor zamku "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0)
            continue;  // giving a file to another user needs root
        TempDir dir;
        const fs::path shared = dir.Path() / "shared";
        fs::create_directory(shared);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        const std::string settings = (shared / "Setup.ini").string();
        const std::string lock = settings + ".lock";
        const std::string victim = dir.File("victim");
        WriteBytes(victim, "keep");
        if (std::string(c.name) == "LinkInItsPlace")
            fs::create_symlink(victim, lock);
        else if (std::string(c.name) == "FifoInItsPlace")
            ASSERT_EQ(mkfifo(lock.c_str(), 0666), 0);
        else {
            WriteBytes(lock, "1\n");
            ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);
        }
        const SettingsLockOutcome outcome = LockSettingsFile(settings);
        EXPECT_FALSE(outcome.lock.has_value());
        EXPECT_EQ(outcome.refusal.rfind(c.refusalStart + lock, 0), 0u) << outcome.refusal;
        EXPECT_EQ(testing::ReadBytes(victim), "keep");
    }
}

}  // namespace
}  // namespace tarkelo
