// The rule every file the program keeps goes by, on the reads and saves all of them use: root
// opens a file that another user planted in a folder the two share.
#include "core/file_trust.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/file_content.h"
#include "planted_files.h"

namespace tarkelo {
namespace {

using testing::PlantCase;
using testing::PlantedScene;

class PlantedFile : public ::testing::TestWithParam<PlantCase> {};

// The refusal names the planted file and its owner; the colleague's file is read and saved as
// the operator's own.
TEST_P(PlantedFile, IsNeitherReadNorWrittenUnlessAColleaguesFile) {
    const PlantCase& c = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    PlantedScene scene(c.folder);
    const std::string planted = scene.PlantAs("Setup.ini", c.plant, "[Serial]\r\nCom=COM7\r\n");

    FileError readError;
    const std::optional<std::string> read = ReadRegularFile(planted, readError);
    const std::optional<FileError> saved = ReplaceFileContent(planted, "[Serial]\r\nCom=COM1\r\n");
    const Result<void, FileError> checked = CheckFileTrust(planted);
    if (!c.refused) {
        EXPECT_EQ(read, "[Serial]\r\nCom=COM7\r\n");
        EXPECT_EQ(saved, std::nullopt);
        EXPECT_TRUE(checked.ok());
        EXPECT_EQ(testing::ReadBytes(planted), "[Serial]\r\nCom=COM1\r\n");
    } else {
        EXPECT_EQ(read, std::nullopt);
        EXPECT_EQ(readError.number, EACCES);
        ASSERT_TRUE(saved.has_value());
        ASSERT_FALSE(checked.ok());
        for (const FileError& error : {readError, *saved, checked.error()}) {
            EXPECT_EQ(error.number, EACCES);
            EXPECT_NE(error.text.find(planted), std::string::npos) << error.text;
            EXPECT_NE(error.text.find("nobody"), std::string::npos) << error.text;
        }
        if (c.plant == testing::Plant::File) {
            EXPECT_EQ(testing::ReadBytes(planted), "[Serial]\r\nCom=COM7\r\n");
        }
    }
    EXPECT_TRUE(scene.VictimUntouched());
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedFile, ::testing::ValuesIn(testing::kPlantCases),
                         [](const auto& info) { return info.param.name; });

// The record never goes through a link, not even the operator's own.
TEST(FileTrust, NoLinkAtAllWhereLinksAreNeverUsed) {
    testing::TempDir dir;
    const std::string target = dir.File("record");
    testing::WriteBytes(target, "");
    const std::string link = dir.File("Vyroba.sqlite");
    std::filesystem::create_symlink(target, link);
    EXPECT_TRUE(CheckFileTrust(link).ok());
    const Result<void, FileError> never = CheckFileTrust(link, LinkUse::Never);
    ASSERT_FALSE(never.ok());
    EXPECT_EQ(never.error().text, "Soubor " + link + " je odkaz; program ho nepouzije.");
}

// A job file the operator picked is opened as asked, whoever owns it and wherever it is.
TEST(FileTrust, AJobFileIsOpenedAsAsked) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    PlantedScene scene(testing::Folder::Public);
    const std::string job = scene.PlantAs("job.txt", testing::Plant::File, "M1 100\r\n");
    FileError error;
    EXPECT_EQ(ReadFileAsAsked(job, error), "M1 100\r\n") << error.text;
}

}  // namespace
}  // namespace tarkelo
