// The saving rules, tried as operators meet them on a shared Linux PC: the save runs in a process
// of its own, as "nobody" (with or without the group "users") or as root, on real folders, files,
// links and FIFOs. Cases that need another user run only when the tests run as root.
#include "core/file_content.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "run_command.h"
#include "temp_dir.h"
#include "test_users.h"

namespace tarkelo {
namespace {

namespace fs = std::filesystem;
using testing::CommandResult;
using testing::kNobody;
using testing::kRoot;
using testing::kRootUsers;
using testing::Owner;
using testing::ReadBytes;
using testing::RunAs;
using testing::RunCommand;
using testing::TempDir;
using testing::UserRefused;
using testing::WriteBytes;

std::set<std::string> Entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

struct SaveCase {
    const char* name;
    RunAs user;
    mode_t folderMode;
    Owner folderOwner;
    std::optional<mode_t> fileMode;  // nullopt: no file yet
    Owner fileOwner;
    const char* expected;  // "ok" or the reason the save gives
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

class SavingRules : public ::testing::TestWithParam<SaveCase> {};

// The file ends as the save left it: the new text with the old owner, group and mode, or the old
// text untouched; no temporary file is ever left beside it.
TEST_P(SavingRules, KeepOwnerGroupModeOrRefuse) {
    const SaveCase& c = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to set owners and to run as another user";
    if (const std::string refused = UserRefused(c.user); !refused.empty())
        GTEST_SKIP() << refused;
    TempDir base;
    fs::permissions(base.Path(), fs::perms(0755));
    const fs::path probe = base.Path() / "file_content_probe";
    fs::copy_file(FILE_CONTENT_PROBE, probe);
    fs::permissions(probe, fs::perms(0755));

    const fs::path folder = base.Path() / "app";
    fs::create_directory(folder);
    const std::string path = (folder / "Setup.ini").string();
    const std::string before = "[Serial]\r\nCom=COM1\r\n";
    if (c.fileMode) {
        WriteBytes(path, before);
        ASSERT_EQ(chown(path.c_str(), c.fileOwner.uid, c.fileOwner.gid), 0);
        ASSERT_EQ(chmod(path.c_str(), *c.fileMode), 0);
    }
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner.uid, c.folderOwner.gid), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    const std::set<std::string> entriesBefore = Entries(folder);

    const CommandResult result = RunCommand(probe.string() + " '" + path + "' new", c.user);
    EXPECT_EQ(result.output, std::string(c.expected) + "\n");
    const bool saved = std::string(c.expected) == "ok";
    EXPECT_EQ(result.exitCode, saved ? 0 : 1);

    std::set<std::string> entriesAfter = Entries(folder);
    if (saved && !c.fileMode)
        entriesAfter.erase("Setup.ini");
    EXPECT_EQ(entriesAfter, entriesBefore);  // no temporary file left behind
    if (!c.fileMode) {
        EXPECT_EQ(ReadBytes(path), saved ? "new" : "");
        return;
    }
    EXPECT_EQ(ReadBytes(path), saved ? "new" : before);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, c.fileOwner.uid);
    EXPECT_EQ(after.st_gid, c.fileOwner.gid);
    EXPECT_EQ(after.st_mode & 07777, *c.fileMode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavingRules,
    ::testing::Values(
        SaveCase{"OwnFileInOwnFolder", RunAs::Nobody, 0755, kNobody, 0644, kNobody, "ok"},
        SaveCase{"NewFileInOwnFolder", RunAs::Nobody, 0755, kNobody, std::nullopt, kNobody, "ok"},
        // A folder of root's, the file the operator's: written in place.
        SaveCase{"OwnFileInRootsFolder", RunAs::Nobody, 0755, kRoot, 0644, kNobody, "ok"},
        SaveCase{"NewFileInRootsFolder", RunAs::Nobody, 0755, kRoot, std::nullopt, kNobody,
                 "Permission denied"},
        // Shared by the group "users": the next member must still be able to save it.
        SaveCase{"GroupSharedFile", RunAs::NobodyInUsers, 0775, kRootUsers, 0664, kRootUsers, "ok"},
        SaveCase{"GroupFileForOutsider", RunAs::Nobody, 0775, kRootUsers, 0664, kRootUsers,
                 "Permission denied"},
        SaveCase{"ReadOnlyFileOfOwn", RunAs::Nobody, 0755, kNobody, 0444, kNobody,
                 "Permission denied"},
        // Root passes every permission check, but a file without write bits says "keep it".
        SaveCase{"ReadOnlyFileAsRoot", RunAs::Self, 0755, kRoot, 0444, kRoot, "Permission denied"},
        SaveCase{"OwnerWriteBitOnlyAsRoot", RunAs::Self, 0755, kRoot, 0644, kNobody, "ok"},
        SaveCase{"PrivateFileOfAnotherAsRoot", RunAs::Self, 0755, kRoot, 0600, kNobody, "ok"}),
    [](const auto& info) { return info.param.name; });

TEST(SavingRules, DanglingLinkGetsItsTargetCreatedAndStaysALink) {
    TempDir dir;
    const fs::path target = dir.Path() / "jobs" / "cut.txt";
    fs::create_directory(dir.Path() / "jobs");
    const fs::path link = dir.Path() / "Setup.ini";
    fs::create_symlink("jobs/cut.txt", link);  // relative, as links usually are

    EXPECT_EQ(ReplaceFileContent(link.string(), "M1=5*"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(target.string()), "M1=5*");
}

TEST(SavingRules, NoRegularFileIsRefusedWithoutBlocking) {
    TempDir dir;
    const fs::path fifo = dir.Path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {fifo.string(), "Not a regular file"},
        {"/dev/null", "Not a regular file"},
        {dir.Path().string(), "Is a directory"},
    };
    for (const Case& c : cases) {
        const auto error = ReplaceFileContent(c.path, "x");
        ASSERT_TRUE(error.has_value()) << c.path;
        EXPECT_EQ(error->text, c.reason) << c.path;

        FileError readError;
        EXPECT_EQ(ReadRegularFile(c.path, readError), std::nullopt) << c.path;
        EXPECT_EQ(readError.text, c.reason) << c.path;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
}

struct SharedFolderLinkCase {
    const char* name;
    Owner folderOwner;
    Owner linkOwner;
    bool targetExists;
    bool followed;
};

void PrintTo(const SharedFolderLinkCase& c, std::ostream* os) {
    *os << c.name;
}

class LinkInASharedFolder : public ::testing::TestWithParam<SharedFolderLinkCase> {};

// Another user plants Setup.ini in a /tmp-like folder as a link to a file only root may write, and
// root saves there: the link is refused as the kernel refuses it, and nothing is written or
// created. Links of the saving user or of the folder's owner still lead to their target.
TEST_P(LinkInASharedFolder, IsFollowedOnlyAsTheKernelWouldFollowIt) {
    const SharedFolderLinkCase& c = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a link to another user";
    TempDir dir;
    const fs::path shared = dir.Path() / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(chown(shared.c_str(), c.folderOwner.uid, c.folderOwner.gid), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const fs::path privateFolder = dir.Path() / "root-only";
    fs::create_directory(privateFolder);
    ASSERT_EQ(chmod(privateFolder.c_str(), 0700), 0);
    const std::string target = (privateFolder / "secret").string();
    if (c.targetExists) {
        WriteBytes(target, "root's\n");
        ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    }
    const fs::path link = shared / "Setup.ini";
    fs::create_symlink(target, link);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner.uid, c.linkOwner.gid), 0);

    const auto error = ReplaceFileContent(link.string(), "[Serial]\r\n");
    EXPECT_TRUE(fs::is_symlink(link));
    if (c.followed) {
        EXPECT_EQ(error, std::nullopt);
        EXPECT_EQ(ReadBytes(target), "[Serial]\r\n");
        return;
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, EACCES);
    EXPECT_EQ(error->text, "Odkaz " + link.string() +
                               " ve sdilene slozce patri jinemu uzivateli (nobody), nelze jej "
                               "pouzit.");
    EXPECT_EQ(fs::exists(target), c.targetExists);
    if (c.targetExists) {
        EXPECT_EQ(ReadBytes(target), "root's\n");
    }
    EXPECT_EQ(Entries(shared), std::set<std::string>{"Setup.ini"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkInASharedFolder,
    ::testing::Values(SharedFolderLinkCase{"AnotherUsersLink", kRoot, kNobody, true, false},
                      SharedFolderLinkCase{"AnotherUsersDanglingLink", kRoot, kNobody, false,
                                           false},
                      SharedFolderLinkCase{"OwnLink", kNobody, kRoot, true, true},
                      SharedFolderLinkCase{"FolderOwnersLink", kNobody, kNobody, true, true}),
    [](const auto& info) { return info.param.name; });

// A process id that is surely gone: a child that has ended and been reaped.
pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

TEST(SavingRules, StaleTemporaryFilesOfEndedSavesAreRemoved) {
    TempDir dir;
    const std::string path = dir.File("Setup.ini");
    WriteBytes(path, "old");
    const pid_t ended = EndedProcess();
    ASSERT_NE(kill(ended, 0), 0);
    const std::string stale = dir.File(".Setup.ini." + std::to_string(ended) + ".3.tmp");
    // A save still running in another process, and files that only look alike, are kept.
    const std::string live = dir.File(".Setup.ini." + std::to_string(getppid()) + ".0.tmp");
    const std::string other = dir.File(".cut.txt." + std::to_string(ended) + ".0.tmp");
    const std::string notOurs = dir.File(".Setup.ini.backup.tmp");
    for (const std::string& file : {stale, live, other, notOurs}) WriteBytes(file, "partial");

    EXPECT_EQ(ReplaceFileContent(path, "new"), std::nullopt);
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(notOurs));
}

TEST(SavingRules, AFullDiskLeavesTheOldContentAndNoTemporaryFile) {
    // A tmpfs that holds 64 KiB stands in for a full disk.
    TempDir dir;
    const std::string mountPoint = dir.File("small");
    fs::create_directory(mountPoint);
    if (geteuid() != 0 ||
        std::system(
            ("mount -t tmpfs -o size=64k tmpfs '" + mountPoint + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    const std::string path = mountPoint + "/Setup.ini";
    WriteBytes(path, "old");
    const auto error = ReplaceFileContent(path, std::string(200 * 1024, 'x'));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->text, "No space left on device");
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(Entries(mountPoint), std::set<std::string>{"Setup.ini"});
    EXPECT_EQ(std::system(("umount '" + mountPoint + "'").c_str()), 0);
}

}  // namespace
}  // namespace tarkelo
