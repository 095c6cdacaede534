// Root's production record beside a Setup.ini in a folder shared with another user, who planted
// Vyroba.sqlite or one of the files the database keeps beside it: the record is not opened and
// nothing is created, written or deleted where a link leads. A colleague's record in the group's
// folder is used.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "planted_files.h"
#include "record/record_database.h"

namespace tarkelo {
namespace {

using testing::PlantCase;
using testing::PlantedScene;

class PlantedRecord : public ::testing::TestWithParam<PlantCase> {};

TEST_P(PlantedRecord, IsNotOpenedUnlessAColleaguesFile) {
    const PlantCase& c = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        SCOPED_TRACE(suffix);
        PlantedScene scene(c.folder);
        const std::string record = (scene.Shared() / "Vyroba.sqlite").string();
        // An empty file: what the database takes for a new record and side files of none.
        const std::string planted =
            scene.PlantAs("Vyroba.sqlite" + std::string(suffix), c.plant, "");
        {
            RecordDatabase database;
            const bool opened = database.Open(record, RecordDatabase::Mode::Write);
            EXPECT_EQ(opened, !c.refused) << database.Error();
            if (c.refused) {
                EXPECT_NE(database.Error().find(planted), std::string::npos) << database.Error();
            }
        }
        EXPECT_TRUE(scene.VictimUntouched());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedRecord, ::testing::ValuesIn(testing::kPlantCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarkelo
