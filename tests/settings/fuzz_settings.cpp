// libFuzzer target: arbitrary bytes as Setup.ini, through all four settings operations. After
// the two saves, every line the operations do not own must still be there, and loading must give
// back exactly what was saved.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fake_targets.h"
#include "foreign_lines.h"
#include "settings/settings.h"
#include "temp_dir.h"

namespace {

using namespace tarkelo;

void Require(bool condition, const std::string& what) {
    if (condition)
        return;
    std::fprintf(stderr, "settings fuzz: %s\n", what.c_str());
    std::abort();
}

const std::string& FuzzFile() {
    // In memory where possible: every save flushes to disk, which would slow the fuzzing down.
    static testing::TempDir* dir = std::filesystem::is_directory("/dev/shm")
                                       ? new testing::TempDir("/dev/shm")
                                       : new testing::TempDir;  // removed by hand, at exit
    static const std::string path = dir->File("Setup.ini");
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(FuzzFile()).parent_path(), ignored);
        });
        return true;
    }();
    (void)cleanup;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = FuzzFile();
    const std::string before(reinterpret_cast<const char*>(data), size);
    testing::WriteBytes(path, before);

    PortSettings port = LoadPortSettings(path);
    testing::FakeWindow window;
    LoadWindowSettings(window, path);

    // Values that read back as written; the file's own values may not (a quoted pair in a value
    // loses one more pair on each round).
    port.name = "COM12";
    port.rate = BaudRate::brCustom;
    window.jobFileName = "/home/operator/jobs/kabel 2.txt";
    const char* texts[] = {"12", "a=b", "1;2", "", "0,5", "[x]", "x y"};
    int i = 0;
    for (Field field : {Field::Edit2, Field::Edita, Field::Editb, Field::Edit4, Field::Edit6,
                        Field::Edite, Field::Editf}) {
        window.fields[field] = texts[i++];
    }
    SavePortSettings(port, path);
    SaveWindowSettings(window, path);

    const std::string after = testing::ReadBytes(path);
    const std::string lost =
        testing::FindLostLine(before, after, testing::kSettingsSections, testing::kSettingsKeys);
    Require(lost.empty(), lost);

    PortSettings portAgain = LoadPortSettings(path);
    Require(portAgain.name == port.name && portAgain.rate == port.rate, "port not read back");
    testing::FakeWindow windowAgain;
    windowAgain.position = 0;
    LoadWindowSettings(windowAgain, path);
    Require(windowAgain.jobFileName == window.jobFileName, "job file name not read back");
    Require(windowAgain.fields == window.fields, "parameter fields not read back");
    Require(windowAgain.requestedPositions.back() == window.tickInterval / 10,
            "interval not read back");
    return 0;
}
