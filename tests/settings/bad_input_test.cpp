// Files that no operator wrote: the operations must neither crash nor lose lines they do not own.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "fake_targets.h"
#include "foreign_lines.h"
#include "settings/settings.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

using namespace std::string_literals;
using testing::FakeWindow;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

std::string RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    return bytes;
}

std::string BinaryGarbage() {
    std::string bytes = RandomBytes(64 * 1024, 1);
    // Owned names among the garbage, so that some of it is parsed as sections and keys.
    bytes.insert(1000, "\r\n[serial]\r\ncom=\0x\r\n"s);
    bytes.insert(30000, "\n [Parametry\x01]\na\t=\xff\xfe\r"s);
    return bytes;
}

std::string NulBytes() {
    return "\0\0\0\r\n[Parametry]\0\r\n[Parametry]\r\nCyklu\0=5\r\na=\0\0\r\n\0=\0\r\n\0"s;
}

std::string NoLineBreak() {
    std::string bytes = "[Serial]Com=COM1 [Parametry] a=1";
    while (bytes.size() < 200 * 1024) bytes += " [Nastaveni]Interval=500 =;[]\"'\t";
    return bytes;
}

std::string FiftyMegabytes() {
    std::string bytes;
    bytes.reserve(50 * 1024 * 1024 + 200);
    bytes += "[Parametry]\r\nCyklu=3\r\n";
    const std::string junk =
        "lorem ipsum = dolor sit amet; [consectetur] adipiscing elit 0123456\n";
    while (bytes.size() < 25 * 1024 * 1024) bytes += junk;
    bytes += "[Nastaveni]\rInterval=0x1F4\r";
    while (bytes.size() < 50 * 1024 * 1024) bytes += junk;
    return bytes;
}

struct BadInputCase {
    const char* name;
    std::function<std::string()> make;
};

void PrintTo(const BadInputCase& c, std::ostream* os) {
    *os << c.name;
}

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, SurvivesAllFourOperationsWithForeignLinesKept) {
    // In memory where possible: what matters here is the content, and flushing 50 MB to a shared
    // disk only costs time.
    TempDir dir = std::filesystem::is_directory("/dev/shm") ? TempDir("/dev/shm") : TempDir();
    const std::string path = dir.File("Setup.ini");
    const std::string before = GetParam().make();
    WriteBytes(path, before);

    PortSettings port = LoadPortSettings(path);
    FakeWindow window;
    LoadWindowSettings(window, path);

    port.name = "COM4";
    port.rate = BaudRate::br115200;
    window.jobFileName = "C:\\jobs\\kabel.txt";
    window.fields[Field::Edita] = "1;=2";
    SavePortSettings(port, path);
    SaveWindowSettings(window, path);

    const std::string after = ReadBytes(path);
    EXPECT_EQ(
        testing::FindLostLine(before, after, testing::kSettingsSections, testing::kSettingsKeys),
        "");

    PortSettings portAgain = LoadPortSettings(path);
    EXPECT_EQ(portAgain.name, "COM4");
    EXPECT_EQ(portAgain.rate, BaudRate::br115200);
    FakeWindow windowAgain;
    LoadWindowSettings(windowAgain, path);
    EXPECT_EQ(windowAgain.jobFileName, window.jobFileName);
    EXPECT_EQ(windowAgain.fields, window.fields);
    EXPECT_EQ(windowAgain.requestedPositions.back(), window.tickInterval / 10);
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput,
                         ::testing::Values(BadInputCase{"BinaryGarbage", BinaryGarbage},
                                           BadInputCase{"NulBytes", NulBytes},
                                           BadInputCase{"NoLineBreak", NoLineBreak},
                                           BadInputCase{"FiftyMegabytes", FiftyMegabytes}),
                         [](const auto& info) { return info.param.name; });

// The checker itself must notice a lost or changed line, or the cases above prove nothing.
TEST(ForeignLineCheck, NoticesLostChangedAndAddedLines) {
    const std::string before = "; c\r\n[Serial]\nCom=1\nx=2\r";
    const auto check = [&](const std::string& after) {
        return testing::FindLostLine(before, after, testing::kSettingsSections,
                                     testing::kSettingsKeys);
    };
    EXPECT_EQ(check("; c\r\n[Serial]\nCom=5\nBaudRate=9600\r\nx=2\r[Program]\r\n"), "");
    EXPECT_NE(check("; c\r\n[Serial]\nCom=5\n"), "");               // x=2 lost
    EXPECT_NE(check("; c\n[Serial]\nCom=5\nx=2\r"), "");            // line break changed
    EXPECT_NE(check("; c\r\n[Serial]\nCom=5\nx=2\rjunk\r\n"), "");  // a line nobody wrote
    EXPECT_NE(check("[Serial]\nCom=5\n; c\r\nx=2\r"), "");          // order changed
}

}  // namespace
}  // namespace tarkelo
