// Something other than a file in the production record's place is said at start-up, in red with
// the system's words, and the window neither freezes on it (a FIFO would hold the first read for
// ever) nor changes it.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "record/run_recorder.h"
#include "store_checks.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

TEST(RecordPlace, SomethingElseInTheRecordsPlaceIsSaidAtStartUp) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        const char* said;
        std::filesystem::file_type type;
    };
    const Case cases[] = {
        {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); },
         "Is a directory", std::filesystem::file_type::directory},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "Not a regular file", std::filesystem::file_type::fifo},
    };
    for (const Case& c : cases) {
        SimulatedMachine m;
        const std::string record = m.folder.File("Vyroba.sqlite");
        c.make(record);
        ASSERT_TRUE(m.Open(kThreeLines)) << c.name;
        m.form->Recorder()->Flush();
        ASSERT_TRUE(m.TicksGoOn(3)) << c.name;
        const QString status = StatusText(m);
        const QString said = QString::fromStdString(record + ": " + c.said);
        EXPECT_TRUE(status.contains(QStringLiteral("Zaznam vyroby ")) && status.contains(said))
            << c.name << ": " << Str(status);
        bool red = false;
        for (const StatusField& field : m.form->Engine().StatusFields(true))
            red = red || (field.alarm && field.text.find(said.toStdString()) != std::string::npos);
        EXPECT_TRUE(red) << c.name;
        m.ticks.reset();
        m.form.reset();
        EXPECT_EQ(std::filesystem::symlink_status(record).type(), c.type) << c.name;
    }
}

}  // namespace
}  // namespace tarkelo::testing
