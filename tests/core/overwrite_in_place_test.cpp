// The write in place within a file's length (the run journal's per-piece write): the bytes land
// at their offset and nothing else of the file changes, no name is added or replaced in the
// folder, and what the saving rules refuse is refused here too, before a byte is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "core/file_io.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(OverwriteInPlace, WritesAtItsOffsetAndKeepsTheFilesPlaceAndLength) {
    const TempDir dir;
    const std::string path = dir.File("slots");
    WriteBytes(path, std::string(16, '.'));
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_TRUE(OverwriteInPlace(path, 8, "abcd"));
    EXPECT_EQ(ReadBytes(path), "........abcd....");
    ASSERT_TRUE(OverwriteInPlace(path, 12, "wxyz"));
    EXPECT_EQ(ReadBytes(path), "........abcdwxyz");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, not a replacement
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(OverwriteInPlace, RefusesWhatItMustNotWriteAndLeavesItAsItWas) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        int error;
    };
    const Case cases[] = {
        {"a file shorter than the write", [](const std::string& path) { WriteBytes(path, "12"); },
         EINVAL},
        // Refused for root too: "chmod a-w" says keep it.
        {"a write-protected file",
         [](const std::string& path) {
             WriteBytes(path, "12345678");
             fs::permissions(path, fs::perms::owner_read);
         },
         EACCES},
        {"no file", [](const std::string&) {}, ENOENT},
        // Not opened to write at all.
        {"a directory", [](const std::string& path) { fs::create_directory(path); }, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const std::string path = dir.File("slots");
        c.make(path);
        const std::string before = fs::is_regular_file(path) ? ReadBytes(path) : std::string();
        const Result<void, FileError> written = OverwriteInPlace(path, 4, "abcd");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().number, c.error);
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(ReadBytes(path), before);
        }
    }
}

}  // namespace
}  // namespace tarkelo
