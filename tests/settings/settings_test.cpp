/*
 * Checks how Setup.ini is read and written: which text becomes which value, what a missing or
 * unusable entry falls back to, and which bytes a save leaves behind. Most tests write exact bytes
 * into a temporary folder, load them, and often save and load again over the same path. Window
 * settings pass through a fake window that records its fields, the track-bar positions asked for
 * and the resulting timer interval. Saving takes its values from that window, so a test may change
 * it between load and save.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fake_targets.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

using testing::FakeWindow;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// --- Baud-rate table -----------------------------------------------------------------------

struct BaudTextCase {
    std::string text;
    BaudRate rate;
};

// GoogleTest finds PrintTo through the namespace of its argument; without it a failing case would
// be shown as a dump of the struct's bytes.
void PrintTo(const BaudTextCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class BaudRateText : public ::testing::TestWithParam<BaudTextCase> {};

TEST_P(BaudRateText, ConvertsToRate) {
    EXPECT_EQ(StrToBaudRate(GetParam().text), GetParam().rate) << '"' << GetParam().text << '"';
}

// A listed number must match exactly: a blank on either side, a leading zero or a decimal part
// makes the text unlisted. The byte 0xA0 behind Custom is not trimmed off either, so that text
// gives 9600.
INSTANTIATE_TEST_SUITE_P(
    Table, BaudRateText,
    ::testing::Values(
        BaudTextCase{"19200", BaudRate::br19200}, BaudTextCase{"110", BaudRate::br110},
        BaudTextCase{"256000", BaudRate::br256000}, BaudTextCase{"Custom", BaudRate::brCustom},
        BaudTextCase{"custom", BaudRate::brCustom}, BaudTextCase{"cUSTOM", BaudRate::brCustom},
        // Unlisted texts give 9600, not the 4800 default.
        BaudTextCase{"", BaudRate::br9600}, BaudTextCase{"word", BaudRate::br9600},
        BaudTextCase{" 4800", BaudRate::br9600}, BaudTextCase{"4800 ", BaudRate::br9600},
        BaudTextCase{"04800", BaudRate::br9600}, BaudTextCase{"4800.0", BaudRate::br9600},
        BaudTextCase{"Custom\xa0", BaudRate::br9600}));

TEST(BaudRateTable, EveryRateRoundTripsThroughItsText) {
    // Indexed by the numeric value of BaudRate, so a rate added or moved there must be matched
    // here and in the loop's bound. 9600 stands twice because brCustom also counts as 9600 bits
    // per second.
    const int expectedBits[] = {9600,  110,   300,   600,   1200,  2400,   4800,   9600,
                                14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
    for (int i = 0; i < 16; ++i) {
        const auto rate = static_cast<BaudRate>(i);
        const std::string text = BaudRateToStr(rate);
        EXPECT_EQ(StrToBaudRate(text), rate) << text;
        EXPECT_EQ(BaudRateBitsPerSecond(rate), expectedBits[i]) << text;
        if (rate != BaudRate::brCustom) {
            EXPECT_EQ(text, std::to_string(expectedBits[i]));
        }
    }
    EXPECT_EQ(BaudRateToStr(BaudRate::brCustom), "Custom");
}

// --- Port settings -------------------------------------------------------------------------

struct PortCase {
    // Also ends the generated test's name, so it must be unique in the suite and use only letters,
    // digits and underscores.
    const char* name;
    const char* file;  // nullptr: no file at all
    std::string port;
    BaudRate rate;
    std::string savedRate;  // what the next "Zmenit" stores
};

void PrintTo(const PortCase& c, std::ostream* os) {
    *os << c.name;
}

class PortSettingsCases : public ::testing::TestWithParam<PortCase> {};

// Saving over the same path and loading again shows what a fallback turns into once stored. In
// UnlistedWord the text fast loads as br9600, so the save replaces it and the second load yields
// 9600.
TEST_P(PortSettingsCases, LoadAndStoreAgain) {
    const PortCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("Setup.ini");
    if (c.file != nullptr)
        WriteBytes(path, c.file);
    const PortSettings port = LoadPortSettings(path);
    EXPECT_EQ(port.name, c.port);
    EXPECT_EQ(port.rate, c.rate);

    SavePortSettings(port, path);
    PortSettings again = LoadPortSettings(path);
    EXPECT_EQ(again.name, c.port);
    EXPECT_EQ(BaudRateToStr(again.rate), c.savedRate);
}

// A missing BaudRate key gives 4800, while a key with an empty or unlisted value gives 9600.
// NameTakenAsItIs shows that section and key names match in small letters too, that blanks around
// the equals sign are dropped, and that enclosing single quotes are removed while the blank inside
// them stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortSettingsCases,
    ::testing::Values(
        PortCase{"NoFile", nullptr, "", BaudRate::br4800, "4800"},
        PortCase{"NoSerialSection", "[Program]\r\nCom=COM9\r\n", "", BaudRate::br4800, "4800"},
        // No port without a Com key; COM1 written by the old program is taken as it stands.
        PortCase{"ExplicitCom1", "[Serial]\r\nCom=COM1\r\n", "COM1", BaudRate::br4800, "4800"},
        PortCase{"Stored", "[Serial]\r\nCom=COM7\r\nBaudRate=19200\r\n", "COM7", BaudRate::br19200,
                 "19200"},
        PortCase{"CustomInSmallLetters", "[Serial]\r\nBaudRate=custom\r\n", "", BaudRate::brCustom,
                 "Custom"},
        PortCase{"UnlistedWord", "[Serial]\r\nBaudRate=fast\r\n", "", BaudRate::br9600, "9600"},
        PortCase{"EmptyRate", "[Serial]\r\nBaudRate=\r\n", "", BaudRate::br9600, "9600"},
        PortCase{"NameTakenAsItIs", "[serial]\r\ncom = 'COMx y'\r\n", "COMx y", BaudRate::br4800,
                 "4800"}),
    [](const auto& info) { return info.param.name; });

// Whole files are compared, so spacing counts too: the new section follows the last line directly,
// with no blank line between.
TEST(PortSettings, FirstChangeAddsSerialAtTheEndOrFirstInANewFile) {
    TempDir dir;
    PortSettings port;
    port.name = "COM3";
    port.rate = BaudRate::br57600;

    const std::string fresh = dir.File("fresh.ini");
    SavePortSettings(port, fresh);
    EXPECT_EQ(ReadBytes(fresh), "[Serial]\r\nCom=COM3\r\nBaudRate=57600\r\n");

    const std::string existing = dir.File("existing.ini");
    WriteBytes(existing, "[Nastaveni]\r\nInterval=300\r\n");
    SavePortSettings(port, existing);
    EXPECT_EQ(ReadBytes(existing),
              "[Nastaveni]\r\nInterval=300\r\n[Serial]\r\nCom=COM3\r\nBaudRate=57600\r\n");
}

// --- Window settings -----------------------------------------------------------------------

TEST(WindowSettings, NoFileKeepsEverythingAndClosingCreatesTheFile) {
    TempDir dir;
    const std::string path = dir.File("Setup.ini");
    FakeWindow window;
    const FakeWindow initial;
    LoadWindowSettings(window, path);
    EXPECT_EQ(window.fields, initial.fields);
    EXPECT_EQ(window.jobFileName, "");
    // One position is asked for even without a file: the interval 300 divided by ten.
    EXPECT_EQ(window.requestedPositions, std::vector<int>{30});
    EXPECT_EQ(window.tickInterval, 300);

    SaveWindowSettings(window, path);
    // A key is written even when its value is empty, as JmenoProgramu is here, and K1 keeps the
    // comma its field shows.
    EXPECT_EQ(ReadBytes(path),
              "[Program]\r\nJmenoProgramu=\r\n"
              "[Parametry]\r\nCyklu=10\r\na=100\r\nb=100\r\ndelka=100\r\nK1=1,33\r\ne=100\r\n"
              "f=100\r\n"
              "[Nastaveni]\r\nInterval=300\r\n");
}

// A window that keeps the piece counter.
class CountingWindow : public FakeWindow {
  public:
    std::optional<std::int64_t> PieceCount() const override { return pieces; }
    void SetPieceCount(std::int64_t count) override { pieces = count; }
    // No case below expects -1, so a load that never set the counter would fail instead of passing
    // as 0.
    std::int64_t pieces = -1;
};

TEST(WindowSettings, PieceCounterReadsWholeNumbersFromZeroUp) {
    struct Case {
        const char* stored;  // nullptr: no such line
        std::int64_t pieces;
    };
    // Text that is not a whole number from zero up counts as 0. 5000000000 does not fit 32 bits
    // and must survive, while the twenty nines exceed 64 bits and fall back to 0.
    const Case cases[] = {
        {nullptr, 0},
        {"27", 27},
        {" 27 ", 27},
        {"0", 0},
        {"-3", 0},
        {"abc", 0},
        {"27 kusu", 0},
        {"", 0},
        {"5000000000", 5000000000},
        {"99999999999999999999", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.File("Setup.ini");
        // For a null entry the whole [Statistika] section is left out, not just its line.
        WriteBytes(path, std::string("[Nastaveni]\r\nInterval=300\r\n") +
                             (c.stored ? std::string("[Statistika]\r\nKusu=") + c.stored + "\r\n"
                                       : std::string()));
        CountingWindow window;
        LoadWindowSettings(window, path);
        EXPECT_EQ(window.pieces, c.pieces) << (c.stored ? c.stored : "(none)");
    }
}

TEST(WindowSettings, PieceCounterIsWrittenInASectionOfItsOwn) {
    TempDir dir;
    const std::string path = dir.File("Setup.ini");
    // The counter stands before [Nastaveni] and the lines end in LF, so the search below succeeds
    // only if Kusu was replaced where it stood and kept its line end.
    WriteBytes(path, "[Statistika]\nKusu=3\n[Nastaveni]\nInterval=300\n");
    CountingWindow window;
    LoadWindowSettings(window, path);
    window.pieces = 27;
    SaveWindowSettings(window, path);
    const std::string written = ReadBytes(path);
    EXPECT_NE(written.find("[Statistika]\nKusu=27\n[Nastaveni]"), std::string::npos) << written;

    // A target without a counter leaves the line as it is.
    FakeWindow plain;
    SaveWindowSettings(plain, path);
    EXPECT_NE(ReadBytes(path).find("Kusu=27\n"), std::string::npos);
}

TEST(WindowSettings, StoredTextsReplaceFieldsAndAbsentKeysKeepThem) {
    TempDir dir;
    const std::string path = dir.File("Setup.ini");
    // Covers the ways a stored text reaches a field: Cyklu is present but empty and clears Edit2,
    // A matches the key a and its text is taken though it is no number, blanks around 250 are
    // trimmed, and the double quotes around 7 are removed. The keys b and e are absent, so Editb
    // and Edite keep what they show.
    WriteBytes(path,
               "[program]\r\njmenoprogramu= /home/op/gone.txt \r\n"
               "[Parametry]\r\nCyklu=\r\nA=abc\r\ndelka= 250 \r\nK1=1.5\r\nf=\"7\"\r\n");
    FakeWindow window;
    window.fields[Field::Editb] = "42";  // what the field shows is the default
    LoadWindowSettings(window, path);
    EXPECT_EQ(window.jobFileName, "/home/op/gone.txt");
    EXPECT_EQ(window.fields[Field::Edit2], "");
    EXPECT_EQ(window.fields[Field::Edita], "abc");
    EXPECT_EQ(window.fields[Field::Editb], "42");
    EXPECT_EQ(window.fields[Field::Edit4], "250");
    EXPECT_EQ(window.fields[Field::Edit6], "1.5");
    EXPECT_EQ(window.fields[Field::Edite], "100");
    EXPECT_EQ(window.fields[Field::Editf], "7");
    EXPECT_EQ(window.fields[Field::Editc], "0");  // derived fields are not stored
}

TEST(WindowSettings, FieldTextWithBlanksIsStoredWithThemAndReadBackWithout) {
    TempDir dir;
    const std::string path = dir.File("Setup.ini");
    FakeWindow window;
    window.fields[Field::Edita] = "  12 ";
    SaveWindowSettings(window, path);
    // The line break in front ties the match to the key a, because a line starting with delka=
    // also contains a=.
    EXPECT_NE(ReadBytes(path).find("\r\na=  12 \r\n"), std::string::npos);
    FakeWindow again;
    LoadWindowSettings(again, path);
    EXPECT_EQ(again.fields[Field::Edita], "12");
}

struct IntervalCase {
    const char* name;
    const char* stored;  // nullptr: no Interval key
    // The stored number divided by ten, cut toward zero and not yet clamped: 355 asks for 35, -45
    // for -4 and 5000 for 500.
    int requestedPosition;
    int tickInterval;  // after the fake track bar clamped it and ran its change handling
};

void PrintTo(const IntervalCase& c, std::ostream* os) {
    *os << c.name;
}

class StoredInterval : public ::testing::TestWithParam<IntervalCase> {};

// The save stores the timer's interval, not the number first read. With 5000 the window asks for
// 500 and ends at 1000, so the file then holds 1000 and the second window asks for 100.
TEST_P(StoredInterval, SetsTrackBarAndIsWrittenBackFromTimer) {
    const IntervalCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("Setup.ini");
    // The value is the last thing in the file, without a line end, so these cases also show that
    // an unfinished last line is read.
    WriteBytes(path, c.stored == nullptr ? std::string("[Nastaveni]\r\n")
                                         : "[Nastaveni]\r\nInterval=" + std::string(c.stored));
    FakeWindow window;
    LoadWindowSettings(window, path);
    EXPECT_EQ(window.requestedPositions, std::vector<int>{c.requestedPosition});
    EXPECT_EQ(window.tickInterval, c.tickInterval);

    SaveWindowSettings(window, path);
    FakeWindow reader;
    reader.position = 0;  // so that any stored value shows as a change
    LoadWindowSettings(reader, path);
    EXPECT_EQ(reader.requestedPositions, std::vector<int>{c.tickInterval / 10});
}

// 305 asks for position 30, where the bar already stands, so the interval stays 300 and does not
// become 305. The three hexadecimal spellings of 1F4 all mean 500. A word, an empty value,
// trailing letters and 2147483648, one more than a signed 32-bit number holds, all leave the
// interval at 300.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredInterval,
    ::testing::Values(
        IntervalCase{"Absent", nullptr, 30, 300}, IntervalCase{"Plain500", "500", 50, 500},
        IntervalCase{"SamePositionChangesNothing", "305", 30, 300},
        IntervalCase{"Truncated", "355", 35, 350}, IntervalCase{"Seven", "7", 0, 10},
        IntervalCase{"Zero", "0", 0, 10}, IntervalCase{"Negative", "-40", -4, 10},
        IntervalCase{"NegativeTruncatedTowardZero", "-45", -4, 10},
        IntervalCase{"AboveRange", "5000", 500, 1000}, IntervalCase{"Hex0x", "0x1F4", 50, 500},
        IntervalCase{"HexDollar", "$1f4", 50, 500}, IntervalCase{"HexX", "X1F4", 50, 500},
        IntervalCase{"Quoted", "'500'", 50, 500}, IntervalCase{"Word", "fast", 30, 300},
        IntervalCase{"Empty", "", 30, 300}, IntervalCase{"TrailingJunk", "500ms", 30, 300},
        IntervalCase{"Beyond32Bits", "2147483648", 30, 300},
        IntervalCase{"Lowest32Bit", "-2147483648", -214748364, 10}),
    [](const auto& info) { return info.param.name; });

TEST(WindowSettings, ClosingRewritesOwnKeysInPlaceAndKeepsTheRest) {
    TempDir dir;
    const std::string path = dir.File("Setup.ini");
    WriteBytes(path,
               "; operator's notes\n"
               "[Serial]\r\nCom=COM2\r\nBaudRate=9600\r\n\r\n"
               "[Parametry]\nCYKLU=3\nnote=keep me\n\n"
               "[Nastaveni]\rInterval=$1F4\r");
    FakeWindow window;
    LoadWindowSettings(window, path);
    window.jobFileName = "job.txt";
    SaveWindowSettings(window, path);
    // Rewritten lines keep their place, key spelling and line end: CYKLU stays in capitals, and
    // $1F4 comes back as decimal 500 before its lone CR. Missing keys go behind the section's last
    // entry, ahead of the blank line, and end in CR LF even among LF lines. [Program] did not
    // exist and is added at the end.
    EXPECT_EQ(ReadBytes(path),
              "; operator's notes\n"
              "[Serial]\r\nCom=COM2\r\nBaudRate=9600\r\n\r\n"
              "[Parametry]\nCYKLU=3\nnote=keep me\n"
              "a=100\r\nb=100\r\ndelka=100\r\nK1=1,33\r\ne=100\r\nf=100\r\n\n"
              "[Nastaveni]\rInterval=500\r"
              "[Program]\r\nJmenoProgramu=job.txt\r\n");
}

// --- The editor's code page ------------------------------------------------------------------

// Editor/KodovaStranka is read as a number and never written: closing leaves it as the operator
// typed it, and the code page it names is still there for the next start.
TEST(CodePageSetting, IsReadAsANumberAndKeptAsTyped) {
    struct Case {
        const char* name;
        const char* file;
        std::optional<int> number;
    };
    // The number is returned without judging it, so 1252 comes through although the program does
    // not know it; only text that is no number, or a key missing from [Editor], gives no value.
    const Case cases[] = {
        {"Windows-1250", "[Editor]\r\nKodovaStranka=1250\r\n", 1250},
        {"Latin-1 after other keys", "[Editor]\nSirka=3\nKodovaStranka=28591\n", 28591},
        {"blanks around the number", "[Editor]\nKodovaStranka =  1250  \n", 1250},
        {"a number the program does not know", "[Editor]\nKodovaStranka=1252\n", 1252},
        {"a name instead of a number", "[Editor]\nKodovaStranka=cp1250\n", std::nullopt},
        {"empty", "[Editor]\nKodovaStranka=\n", std::nullopt},
        {"in another section", "[Nastaveni]\nKodovaStranka=1250\n", std::nullopt},
        {"no file content", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("Setup.ini");
        WriteBytes(path, c.file);
        EXPECT_EQ(LoadCodePageNumber(path), c.number);
        FakeWindow window;
        SaveWindowSettings(window, path);
        EXPECT_EQ(LoadCodePageNumber(path), c.number);
        // Whatever the save adds must come after the typed bytes. That holds for the [Nastaveni]
        // case too, where Interval goes behind the KodovaStranka line.
        EXPECT_EQ(ReadBytes(path).substr(0, std::string(c.file).size()), c.file);
    }
}

// Program/Poznamky turns notes on only when it reads 1, and survives a save as typed: job files
// that send lines starting with ';' keep doing so unless the operator asks otherwise.
TEST(NotesSetting, IsOnOnlyForOneAndKeptAsTyped) {
    const struct {
        const char* name;
        const char* file;
        bool skipped;
    } cases[] = {
        {"on", "[Program]\r\nPoznamky=1\r\n", true},
        {"on after the job file", "[Program]\nJmenoProgramu=a.txt\nPoznamky = 1 \n", true},
        {"off", "[Program]\nPoznamky=0\n", false},
        {"another number", "[Program]\nPoznamky=2\n", false},
        {"a word", "[Program]\nPoznamky=ano\n", false},
        {"in another section", "[Editor]\nPoznamky=1\n", false},
        {"no file content", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("Setup.ini");
        WriteBytes(path, c.file);
        EXPECT_EQ(LoadNotesSkipped(path), c.skipped);
        FakeWindow window;
        // This window was never loaded, so its empty job name is written into [Program], the
        // section that holds Poznamky; the second read shows that the neighbouring line survives.
        SaveWindowSettings(window, path);
        EXPECT_EQ(LoadNotesSkipped(path), c.skipped);
    }
}

// Zmetky/Duvody: the reasons scrap is booked with, as typed in the file, or the four defaults.
TEST(ScrapReasonsSetting, AreTheListTypedOrTheDefaults) {
    // Expected whenever no reason remains after splitting at semicolons, trimming blanks and
    // dropping empty entries, so a value of just one semicolon counts as no list. Blanks inside a
    // reason, as in spatny rez, stay.
    const std::vector<std::string> defaults{"delka", "odizolovani", "poskozena izolace", "jiny"};
    const struct {
        const char* name;
        const char* file;
        std::vector<std::string> reasons;
    } cases[] = {
        {"typed",
         "[Zmetky]\r\nDuvody=kratky;dlouhy;spatny rez\r\n",
         {"kratky", "dlouhy", "spatny rez"}},
        {"blanks and empty entries",
         "[Zmetky]\nDuvody= kratky ;; dlouhy ;\n",
         {"kratky", "dlouhy"}},
        {"one", "[Zmetky]\nDuvody=jiny\n", {"jiny"}},
        {"none named", "[Zmetky]\nDuvody= ; \n", defaults},
        {"no key", "[Zmetky]\n", defaults},
        {"in another section", "[Program]\nDuvody=kratky\n", defaults},
        {"no file content", "", defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("Setup.ini");
        WriteBytes(path, c.file);
        EXPECT_EQ(LoadScrapReasons(path), c.reasons);
    }
}

// --- Where the file lives ------------------------------------------------------------------

TEST(SettingsPath, LiesBesideTheExecutableWhateverTheWorkingDirectory) {
    const std::filesystem::path before = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back before the check, or
    // later tests would run from the root folder.
    std::filesystem::current_path("/");
    const std::string path = SettingsPath();
    std::filesystem::current_path(before);
    // SETTINGS_TESTS_DIR must name the folder this test's executable is in; canonical resolves
    // links, so the path returned must have them resolved as well.
    EXPECT_EQ(path, std::filesystem::canonical(SETTINGS_TESTS_DIR).string() + "/Setup.ini");
}

}  // namespace
}  // namespace tarkelo
