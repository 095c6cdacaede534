// The redo records that a start-up finishes: only a whole record, only into the file it was made
// for, only from a folder nobody else may write.
#include "core/redo_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "scoped_environment.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScopedEnvironment;
using testing::TempDir;
using testing::WriteBytes;

struct Fixture {
    TempDir dir;
    ScopedEnvironment home{"XDG_STATE_HOME", dir.File("state")};
    std::string file = dir.File("cut.txt");
    std::string folder;

    // A file torn by a killed write, and the record of that write.
    std::string TornFileWithRecord(const std::string& whole) {
        WriteBytes(file, whole.substr(0, whole.size() / 2) + "M1=old*\r\n");
        folder = RedoFolder();
        struct stat info {};
        stat(file.c_str(), &info);
        const auto record = WriteRedoRecord(folder, {file, info.st_dev, info.st_ino}, whole);
        return record ? *record : std::string();
    }
};

TEST(RedoRecords, AWholeRecordFinishesTheWriteOnce) {
    Fixture f;
    const std::string whole = "M1=100*\r\nM2=200*\r\nM3=300*\r\n";
    const std::string record = f.TornFileWithRecord(whole);
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(RecoverInterruptedWrites(), 1);
    EXPECT_EQ(ReadBytes(f.file), whole);
    EXPECT_FALSE(fs::exists(record));
    // The finished record is gone, so a second start finds nothing to do.
    EXPECT_EQ(RecoverInterruptedWrites(), 0);
}

TEST(RedoRecords, ARecordCutShortOrDamagedIsDroppedAndTheFileLeftAlone) {
    struct Case {
        const char* name;
        std::size_t cutFromEnd;  // bytes lost at the end
        bool flipOneByte;        // a byte of the content changed on disk
    };
    const Case cases[] = {
        {"CutInTheChecksum", 3, false}, {"CutInTheContent", 40, false},
        {"OnlyTheHeader", 400, false},  {"EmptyRecord", 100'000, false},
        {"DamagedContent", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const std::string whole(300, 'x');
        const std::string record = f.TornFileWithRecord(whole);
        ASSERT_FALSE(record.empty());
        std::string bytes = ReadBytes(record);
        // The cut is capped at the record's size, as the unsigned subtraction would otherwise wrap
        // round. A cut of 100'000 thus leaves an empty record.
        bytes.resize(bytes.size() - std::min(c.cutFromEnd, bytes.size()));
        // The length stays right here, so only a check of the bytes themselves can tell the
        // damage.
        if (c.flipOneByte)
            bytes[bytes.size() / 2] = 'y';
        WriteBytes(record, bytes);
        // Taken before the recovery, so that the comparison below shows a dropped record changed
        // nothing in the file.
        const std::string torn = ReadBytes(f.file);

        EXPECT_EQ(RecoverInterruptedWrites(), 0);
        EXPECT_EQ(ReadBytes(f.file), torn);
        EXPECT_FALSE(fs::exists(record));
    }
}

TEST(RedoRecords, AFileReplacedSinceIsNotOverwritten) {
    Fixture f;
    const std::string record = f.TornFileWithRecord("M1=1*\r\n");
    ASSERT_FALSE(record.empty());
    // Saved again since by a replacement (a new inode), or removed.
    const std::string replacement = f.dir.File("other.txt");
    WriteBytes(replacement, "M9=9*\r\n");
    // Both files exist until the rename, so their inodes surely differ. The path in the record
    // still matches afterwards, and only the inode tells that this is another file.
    fs::rename(replacement, f.file);
    EXPECT_EQ(RecoverInterruptedWrites(), 0);
    EXPECT_EQ(ReadBytes(f.file), "M9=9*\r\n");
    EXPECT_FALSE(fs::exists(record));
}

TEST(RedoRecords, TheFolderIsPrivateOrNotUsed) {
    struct Case {
        const char* name;
        mode_t mode;
        bool link;  // the folder's name is a link to a folder
        bool used;
    };
    // Mode 0 stands for a folder that is not made beforehand.
    const Case cases[] = {
        {"MadeWhenMissing", 0, false, true},    {"Private", 0700, false, true},
        {"OpenToTheGroup", 0750, false, false}, {"OpenToAll", 0777, false, false},
        {"ALinkToAFolder", 0700, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ScopedEnvironment home("XDG_STATE_HOME", dir.File("state"));
        const std::string folder = dir.File("state/tarkelo");
        if (c.link) {
            fs::create_directories(dir.File("elsewhere"));
            fs::create_directory(dir.File("state"));
            fs::create_directory_symlink(dir.File("elsewhere"), folder);
        } else if (c.mode != 0) {
            fs::create_directories(folder);
            // A chmod sets the exact bits, while the mode given by the creation depends on the
            // umask.
            ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        }
        // An empty name is the answer for a folder that is refused.
        EXPECT_EQ(RedoFolder(), c.used ? folder : "");
        if (c.used) {
            struct stat info {};
            // lstat does not follow links, so the mode is that of the folder's own entry.
            ASSERT_EQ(lstat(folder.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0700u);
        }
    }
}

// A record that cannot be written is named in the failure, with the system's reason: the
// operator looks at the redo folder, not at the file being saved.
TEST(RedoRecords, ARecordThatCannotBeWrittenNamesItselfAndWhy) {
    Fixture f;
    WriteBytes(f.file, "M1=1*\r\n");
    struct stat info {};
    ASSERT_EQ(stat(f.file.c_str(), &info), 0);
    const std::string missing = f.dir.File("no-such-folder");
    const auto written = WriteRedoRecord(missing, {f.file, info.st_dev, info.st_ino}, "M1=2*\r\n");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text.rfind("zaznam pro obnovu " + missing + "/", 0), 0u)
        << written.error().text;
    EXPECT_TRUE(written.error().text.ends_with(": No such file or directory"))
        << written.error().text;
}

}  // namespace
}  // namespace tarkelo
