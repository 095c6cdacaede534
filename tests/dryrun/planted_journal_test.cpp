// The dry run keeps and reads the run journal as the window does: a journal another user planted
// in a folder shared with root is neither continued nor written, the dry run says why on stderr
// and ends with status 2. A colleague's journal in the group's folder is used.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "planted_files.h"
#include "run/run_journal.h"
#include "run_command.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

using testing::PlantCase;
using testing::PlantedScene;

class PlantedJournal : public ::testing::TestWithParam<PlantCase> {};

TEST_P(PlantedJournal, IsNeitherContinuedNorWrittenUnlessAColleagues) {
    const PlantCase& c = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    testing::TempDir jobs;
    const std::string job = jobs.File("job.txt");
    testing::WriteBytes(job, "A*\r\nB*\r\n");
    JournalRecord ended;
    ended.end = RunEnding::Finished;
    ended.pieces = 7;
    const std::string journal = FormatJournal(ended);

    for (const char* option : {"--resume", "--journal"}) {
        SCOPED_TRACE(option);
        PlantedScene scene(c.folder);
        const std::string planted = scene.PlantAs("Setup.ini.beh", c.plant, journal);
        const testing::CommandResult run =
            testing::RunCommand(std::string(TARKELO_DRYRUN) + " --controller none --ticks 5 " +
                                option + " " + planted + " " + job);
        const bool refusedNamed =
            run.output.find(planted + " ve sdilene slozce") != std::string::npos ||
            run.output.find("Odkaz " + planted) != std::string::npos;
        EXPECT_EQ(refusedNamed, c.refused) << run.output;
        if (c.refused) {
            EXPECT_EQ(run.exitCode, 2) << run.output;
            EXPECT_NE(run.output.find("nobody"), std::string::npos) << run.output;
            if (c.plant == testing::Plant::File) {
                EXPECT_EQ(testing::ReadBytes(planted), journal);
            }
        } else if (std::string(option) == "--resume") {
            // Read: the ended run it records has nothing to continue.
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_NE(run.output.find("no run to continue"), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(run.exitCode, 3) << run.output;         // ran its five ticks, unfinished
            EXPECT_NE(testing::ReadBytes(planted), journal);  // kept by this run
        }
        EXPECT_TRUE(scene.VictimUntouched());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedJournal, ::testing::ValuesIn(testing::kPlantCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarkelo
