/*
 * Checks loading and saving of job files on real files in a temporary folder: line breaks become
 * CR LF on loading, and a save writes the text as it is. Failures are compared as whole messages,
 * with the absolute path and the system's reason. Cases that need a file size limit or another
 * user run in a forked child, which sends its error message back through a pipe, so the test
 * process keeps its own rights and limits. Many cases also list the folder afterwards, to show
 * that no temporary file stays behind.
 */
#include "job/job_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "core/error.h"
#include "job/job_text.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as empty.
std::string ReadRaw(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteRaw(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> Entries(const fs::path& directory) {
    // A set makes the comparison independent of the order in which the folder lists its entries.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The message of the tarkelo::Error the action raises, or a note that it raised none.
std::string ErrorOf(const std::function<void()>& action) {
    // Only tarkelo::Error is turned into text; another exception passes through to the caller.
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "<no error>";
}

// Runs the action in a child process, after `prepare` has run in that child, and returns the
// message of the error it raised ("<no error>" when none).
std::string ErrorInChild(const std::function<bool()>& prepare,
                         const std::function<void()>& action) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "<pipe failed>";
    // What `prepare` changes, such as the user or a resource limit, ends with the child. The child
    // leaves by _exit, so it never returns into the test runner or runs its exit handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string message = prepare() ? ErrorOf(action) : "<prepare failed>";
        [[maybe_unused]] const ssize_t written =
            ::write(pipeEnds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string message;
    char buffer[512];
    ssize_t got;
    // The read ends only when no write end is open, which is why the parent has closed its own.
    // Reading comes before waitpid, as a child blocked on a full pipe would never end.
    while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        message.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal may have sent nothing, so it gets a text of its own instead of an
    // empty message.
    if (!WIFEXITED(status))
        return "<child died>";
    return message;
}

class JobFileTest : public ::testing::Test {
  protected:
    std::string PathOf(const std::string& name) const { return folder_.File(name); }

    testing::TempDir folder_;
    // Initialised from `folder_`, so it must stay declared after it.
    const fs::path dir_ = folder_.Path();
};

TEST_F(JobFileTest, LoadNormalisesLineBreaksAndSaveWritesBackByteForByte) {
    struct Case {
        const char* name;
        std::string raw;
        std::string loaded;
    };
    // A CR LF pair counts as one break, a lone CR or LF as one each: "\r\r\n\n" splits into CR, CR
    // LF and LF, hence three breaks. The row with NUL bytes gives its length, 7, since the literal
    // would otherwise end after "M1".
    const Case cases[] = {
        {"mixed breaks", "A\r\nB\nC\rD\r\n", "A\r\nB\r\nC\r\nD\r\n"},
        {"LF CR is two breaks", "A\n\rB", "A\r\n\r\nB"},
        {"CR CR LF", "\r\r\n\n", "\r\n\r\n\r\n"},
        {"NUL bytes", std::string("M1\0X\r\n\0", 7), std::string("M1\0X\r\n\0", 7)},
        {"bytes above 127", "\xE8\xE1\xFF\x80\nZ\x9A", "\xE8\xE1\xFF\x80\r\nZ\x9A"},
        {"no line break", "M1=a*M2=b*", "M1=a*M2=b*"},
        {"empty file", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = PathOf("source.txt");
        const std::string copy = PathOf("copy.txt");
        WriteRaw(source, c.raw);

        const std::string text = LoadJobFile(source);
        EXPECT_EQ(text, c.loaded);
        SaveJobFile(copy, text);
        EXPECT_EQ(ReadRaw(copy), c.loaded);
        // Saving over the file it came from replaces it.
        SaveJobFile(source, text);
        EXPECT_EQ(ReadRaw(source), c.loaded);
        // The exact list of names shows that neither save left a temporary file.
        EXPECT_EQ(Entries(dir_), (std::set<std::string>{"source.txt", "copy.txt"}));
    }
}

TEST_F(JobFileTest, TenMegabyteSingleLineSurvivesLoadAndSave) {
    std::string line(10 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < line.size(); ++i) {
        // As 7 and 256 share no factor, the values run through all 256 bytes before they repeat.
        // CR and LF are swapped for 'x', so the text stays a single line and loading has nothing
        // to normalise.
        const char byte = static_cast<char>(i * 7 % 256);
        line[i] = (byte == '\r' || byte == '\n') ? 'x' : byte;
    }
    const std::string source = PathOf("long.txt");
    WriteRaw(source, line);

    const std::string text = LoadJobFile(source);
    // EXPECT_TRUE keeps a failure from printing ten megabytes of each text.
    EXPECT_TRUE(text == line);
    JobText editor;
    editor.Assign(text);
    EXPECT_EQ(editor.CopiedLines().Size(), 1u);
    const std::string copy = PathOf("long-copy.txt");
    SaveJobFile(copy, text);
    EXPECT_TRUE(ReadRaw(copy) == line);
}

TEST_F(JobFileTest, FailuresNameTheFullPathAndTheSystemText) {
    fs::create_directory(dir_ / "sub");
    const std::string full = dir_.string();
    struct Case {
        const char* name;
        std::function<void()> action;
        std::string message;
    };
    // The expected paths are the full ones. In the last row "sub/../none/./a.txt" is reported as
    // "none/a.txt", with its dot steps resolved.
    const Case cases[] = {
        {"load missing", [&] { LoadJobFile(PathOf("missing.txt")); },
         "Cannot open file \"" + full + "/missing.txt\". No such file or directory"},
        {"load directory", [&] { LoadJobFile(PathOf("sub")); },
         "Cannot open file \"" + full + "/sub\". Is a directory"},
        {"load below a file",
         [&] {
             // Made inside the action, so this row is the reason why plain.txt appears in the
             // folder list below.
             WriteRaw(PathOf("plain.txt"), "x");
             LoadJobFile(PathOf("plain.txt/a.txt"));
         },
         "Cannot open file \"" + full + "/plain.txt/a.txt\". Not a directory"},
        {"save to directory", [&] { SaveJobFile(PathOf("sub"), "x"); },
         "Cannot create file \"" + full + "/sub\". Is a directory"},
        {"save into missing directory", [&] { SaveJobFile(PathOf("none/a.txt"), "x"); },
         "Cannot create file \"" + full + "/none/a.txt\". No such file or directory"},
        {"save path with dot steps", [&] { SaveJobFile(PathOf("sub/../none/./a.txt"), "x"); },
         "Cannot create file \"" + full + "/none/a.txt\". No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf(c.action), c.message);
    }
    // None of the refused saves created a file or a folder on its way to the error.
    EXPECT_EQ(Entries(dir_), (std::set<std::string>{"sub", "plain.txt"}));
    EXPECT_TRUE(fs::is_empty(dir_ / "sub"));
}

TEST_F(JobFileTest, RelativePathIsReportedAbsolute) {
    // The working folder belongs to the whole process, so it is put back before the check and
    // before the temporary folder goes away.
    const fs::path saved = fs::current_path();
    fs::current_path(dir_);
    // No folder "a" exists, so the expected path comes from resolving the steps in the text, not
    // on disk.
    const std::string message = ErrorOf([] { LoadJobFile("a/../missing.txt"); });
    fs::current_path(saved);
    EXPECT_EQ(message,
              "Cannot open file \"" + dir_.string() + "/missing.txt\". No such file or directory");
}

TEST_F(JobFileTest, SaveKeepsPermissionBitsAndGivesNewFilesTheUsualOnes) {
    const std::string existing = PathOf("existing.txt");
    WriteRaw(existing, "old");
    // 0640 differs from the 0644 a new file gets under the usual umask, so lost bits would show.
    fs::permissions(existing, fs::perms(0640));
    SaveJobFile(existing, "new");
    EXPECT_EQ(ReadRaw(existing), "new");
    EXPECT_EQ(fs::status(existing).permissions(), fs::perms(0640));

    // The umask is fixed to make the result predictable: 0666 without 022 is 0644. It is
    // process-wide, hence restored right after the save.
    const mode_t saved = ::umask(022);
    SaveJobFile(PathOf("fresh.txt"), "x");
    ::umask(saved);
    EXPECT_EQ(fs::status(PathOf("fresh.txt")).permissions(), fs::perms(0644));
}

TEST_F(JobFileTest, SaveThroughSymbolicLinkWritesTheFileItPointsAt) {
    fs::create_directory(dir_ / "real");
    WriteRaw(dir_ / "real" / "job.txt", "old");
    // Relative link targets count from the link's own folder, not from the working folder.
    fs::create_symlink("real/job.txt", dir_ / "link.txt");
    fs::create_symlink("real/new.txt", dir_ / "dangling.txt");

    SaveJobFile(PathOf("link.txt"), "new\r\n");
    SaveJobFile(PathOf("dangling.txt"), "created");

    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.txt"));
    EXPECT_EQ(ReadRaw(dir_ / "real" / "job.txt"), "new\r\n");
    EXPECT_EQ(ReadRaw(dir_ / "real" / "new.txt"), "created");
    // The target's folder is listed, since a temporary file made beside the target would show up
    // there.
    EXPECT_EQ(Entries(dir_ / "real"), (std::set<std::string>{"job.txt", "new.txt"}));
}

TEST_F(JobFileTest, SaveFailingMidwayLeavesTheOldFileAndNoTemporary) {
    const std::string target = PathOf("job.txt");
    const std::string old = "M1=a*\r\nM2=b*";
    WriteRaw(target, old);

    // The child may write only 4 KB into any file; the write then fails with EFBIG.
    const std::string message = ErrorInChild(
        [] {
            const rlimit limit{4096, 4096};
            // By default SIGXFSZ kills the process. Ignored, it lets the write return EFBIG, so
            // the save can report it and clean up.
            return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&] { SaveJobFile(target, std::string(1024 * 1024, 'M')); });

    EXPECT_EQ(message, "Cannot create file \"" + target + "\". File too large");
    EXPECT_EQ(ReadRaw(target), old);
    EXPECT_EQ(Entries(dir_), (std::set<std::string>{"job.txt"}));
}

// Permission checks need a user that the file system may refuse: as root, the child drops to
// nobody; otherwise it runs as the current user.
class JobFilePermissionTest : public JobFileTest {
  protected:
    void SetUp() override {
        JobFileTest::SetUp();
        // Without root the child runs as the current user, and the ids below stay unused.
        if (::geteuid() != 0)
            return;
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr)
            GTEST_SKIP() << "running as root and there is no user nobody";
        uid_ = nobody->pw_uid;
        gid_ = nobody->pw_gid;
        // Root made the folder, so it is opened for nobody to enter and to create files in.
        fs::permissions(dir_, fs::perms(0777));
    }

    // Gives a file or directory to the user the child runs as.
    void Own(const fs::path& path) {
        // Without root the files already belong to the user the child runs as.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), uid_, gid_), 0);
        }
    }

    std::string ErrorAsUser(const std::function<void()>& action) {
        const bool drop = ::geteuid() == 0;
        const uid_t uid = uid_;
        const gid_t gid = gid_;
        return ErrorInChild(
            [=] {
                if (!drop)
                    return true;
                // The order matters: once setuid has given up root, the groups and the group id
                // could no longer be changed. A failed step gives "<prepare failed>" instead of
                // running the action with too many rights.
                return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
            },
            action);
    }

    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

TEST_F(JobFilePermissionTest, ReadOnlyFileIsNotReplaced) {
    const std::string target = PathOf("readonly.txt");
    WriteRaw(target, "old");
    Own(target);
    // The user owns the folder too and could replace the file there by a rename, so the refusal
    // has to come from the file's own mode.
    Own(dir_);
    fs::permissions(target, fs::perms(0444));

    EXPECT_EQ(ErrorAsUser([&] { SaveJobFile(target, "new"); }),
              "Cannot create file \"" + target + "\". Permission denied");
    EXPECT_EQ(ReadRaw(target), "old");
    EXPECT_EQ(Entries(dir_), (std::set<std::string>{"readonly.txt"}));
}

TEST_F(JobFilePermissionTest, UnreadableFileAndClosedDirectoryAreReported) {
    const std::string unreadable = PathOf("secret.txt");
    WriteRaw(unreadable, "x");
    Own(unreadable);
    fs::permissions(unreadable, fs::perms(0000));
    fs::create_directory(dir_ / "closed");
    Own(dir_ / "closed");
    // 0555 lets the user enter and list the folder but not add a file.
    fs::permissions(dir_ / "closed", fs::perms(0555));

    EXPECT_EQ(ErrorAsUser([&] { LoadJobFile(unreadable); }),
              "Cannot open file \"" + unreadable + "\". Permission denied");
    const std::string inClosed = PathOf("closed/new.txt");
    EXPECT_EQ(ErrorAsUser([&] { SaveJobFile(inClosed, "x"); }),
              "Cannot create file \"" + inClosed + "\". Permission denied");
    EXPECT_TRUE(fs::is_empty(dir_ / "closed"));
}

}  // namespace
}  // namespace tarkelo
