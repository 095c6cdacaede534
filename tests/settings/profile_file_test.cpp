/*
 * Checks reading and writing of single values in an INI file, byte for byte, on real files in a
 * temporary folder. Reads go through ReadProfileFile() and ReadString(). Writes construct a
 * ProfileFileUpdate, edit its Text() in memory and reach the disk with Commit(). Two tables carry
 * the parsing and editing rules, one row per rule; the single tests cover length limits, file
 * modes, links and places that cannot be read or written.
 */
#include "settings/profile_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/ascii.h"
#include "core/error.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

using namespace std::string_literals;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Not empty, so that a missing key can be told from a key with an empty value.
constexpr std::string_view kDefault = "<default>";

// `file` and `expected` are strings rather than views so that a row can carry NUL bytes; such rows
// need the `s` suffix, as a plain literal would end at the first NUL.
struct ReadCase {
    const char* name;
    std::string file;
    std::string_view section;
    std::string_view key;
    std::string expected;
};

// GoogleTest calls this to show the parameter, which keeps raw file bytes out of the test's
// output.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// Table rows run under names such as "Rules/ProfileRead.GivesTheValueOrTheDefault/EmptyFile",
// while the plain tests below are "ProfileRead.…"; a filter on "ProfileRead.*" therefore misses
// the table.
class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, GivesTheValueOrTheDefault) {
    const ReadCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("Setup.ini");
    WriteBytes(path, c.file);
    EXPECT_EQ(ReadProfileFile(path).ReadString(c.section, c.key, kDefault), c.expected);
}

// Blanks around a value go first, then one matching pair of quotes: `" x "` keeps its inner
// blanks, `""x""` gives `"x"`, and a lone quote stays because it has no partner. The first section
// of a name decides alone: with k only in a second [S], the default comes back. A "[T" without its
// bracket does not end the section before it. Row names become test names, so they must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileRead,
    ::testing::Values(
        ReadCase{"NamesInOtherCase", "[serial]\r\ncOM=COM3\r\n", "Serial", "Com", "COM3"},
        ReadCase{"NonAsciiLettersMatchExactly", "[\xc4]\r\nCom=X\r\n", "\xe4", "Com", "<default>"},
        ReadCase{"BlanksAroundNames", " \t[ Serial\t] \r\n \tCom \t=COM3\r\n", "Serial", "Com",
                 "COM3"},
        ReadCase{"BlanksAroundValue", "[Serial]\r\nCom= \t COM3 \t \r\n", "Serial", "Com", "COM3"},
        ReadCase{"DoubleQuotes", "[S]\r\nk=\"two words\"\r\n", "S", "k", "two words"},
        ReadCase{"SingleQuotes", "[S]\r\nk='x'\r\n", "S", "k", "x"},
        ReadCase{"BlanksInsideQuotesStay", "[S]\r\nk= \" x \" \r\n", "S", "k", " x "},
        ReadCase{"OnlyOnePairOfQuotes", "[S]\r\nk=\"\"x\"\"\r\n", "S", "k", "\"x\""},
        ReadCase{"QuotesThatDoNotMatch", "[S]\r\nk=\"x'\r\n", "S", "k", "\"x'"},
        ReadCase{"ALoneQuote", "[S]\r\nk=\"\r\n", "S", "k", "\""},
        ReadCase{"ValueWithEquals", "[S]\r\nk=a=b=\r\n", "S", "k", "a=b="},
        ReadCase{"SemicolonBelongsToValue", "[S]\r\nk=COM3 ; port\r\n", "S", "k", "COM3 ; port"},
        ReadCase{"EmptyValueIsNoDefault", "[S]\r\nk=\r\n", "S", "k", ""},
        ReadCase{"BlankValueIsEmpty", "[S]\r\nk= \t \r\n", "S", "k", ""},
        ReadCase{"NulByteInValue", "[S]\r\nk=a\0b\r\n"s, "S", "k", "a\0b"s},
        ReadCase{"MissingKey", "[S]\r\nother=1\r\n", "S", "k", "<default>"},
        ReadCase{"MissingSection", "[T]\r\nk=1\r\n", "S", "k", "<default>"},
        ReadCase{"EmptyFile", "", "S", "k", "<default>"},
        ReadCase{"KeyBeforeAnySection", "k=1\r\n[S]\r\n", "S", "k", "<default>"},
        ReadCase{"KeyOfAnotherSection", "[S]\r\n[T]\r\nk=1\r\n", "S", "k", "<default>"},
        ReadCase{"LongerKeyNameIsAnotherKey", "[S]\r\nkk=1\r\n", "S", "k", "<default>"},
        ReadCase{"LineWithoutEqualsIsNoKey", "[S]\r\nk\r\nk=2\r\n", "S", "k", "2"},
        ReadCase{"CommentIsNoKey", "[S]\r\n; k=1\r\nk=2\r\n", "S", "k", "2"},
        ReadCase{"FirstOfDuplicateKeys", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "1"},
        ReadCase{"FirstOfDuplicateSections", "[S]\r\nk=1\r\n[s]\r\nk=2\r\n", "S", "k", "1"},
        ReadCase{"LaterDuplicateSectionDoesNotCount", "[S]\r\nj=1\r\n[S]\r\nk=2\r\n", "S", "k",
                 "<default>"},
        ReadCase{"BracketWithoutCloseIsNoSection", "[S]\r\n[T\r\nk=1\r\n", "S", "k", "1"},
        ReadCase{"BracketWithoutCloseOpensNothing", "[S\r\nk=1\r\n", "S", "k", "<default>"},
        ReadCase{"TextAfterCloseDoesNotCount", "[S] ; note\r\nk=1\r\n", "S", "k", "1"},
        ReadCase{"LfLineBreaks", "[T]\nk=0\n[S]\nj=1\nk=2\n", "S", "k", "2"},
        ReadCase{"LoneCrLineBreaks", "[T]\rk=0\r[S]\rj=1\rk=2\r", "S", "k", "2"},
        ReadCase{"MixedLineBreaks", "[T]\r\nk=0\r[S]\nj=1\r\n\rk=2", "S", "k", "2"},
        ReadCase{"NoLineBreakAtAll", "[S]k=1", "S", "k", "<default>"}),
    [](const auto& info) { return info.param.name; });

TEST(ProfileRead, DeliversAtMost2047CharactersOfAValue) {
    TempDir dir;
    const std::string path = dir.File("Setup.ini");
    for (std::size_t length : {2046u, 2047u, 2048u, 5000u}) {
        std::string value(length, 'v');
        // At 2047 characters the 'z' is still delivered; at 2048 it is the one character cut off,
        // leaving 2047 times 'v'. For shorter values substr() gives the whole text.
        value.back() = 'z';  // shows where the cut falls
        WriteBytes(path, "[S]\r\nk=" + value + "\r\n");
        const std::string read = ReadProfileFile(path).ReadString("S", "k", "");
        EXPECT_EQ(read, value.substr(0, 2047)) << length;
    }
}

TEST(ProfileRead, PlacesWithoutAReadableFileGiveTheDefault) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("directory"));
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // reader that simply opens it would stall the test instead of failing it.
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0666), 0);  // must not hang the reader
    for (const char* name : {"absent", "directory", "fifo"}) {
        EXPECT_EQ(ReadProfileFile(dir.File(name)).ReadString("S", "k", kDefault), kDefault) << name;
    }
}

// `after` is the whole expected file, so a row also catches changes to lines that the write had no
// business with.
struct WriteCase {
    const char* name;
    std::string before;
    std::string_view section;
    std::string_view key;
    std::string_view value;
    std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyItsOwnLine) {
    const WriteCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("Setup.ini");
    WriteBytes(path, c.before);
    // The order matters: the edit works on the text held by `update`, and the file is compared
    // only after Commit().
    ProfileFileUpdate update(path);
    update.Text().WriteString(c.section, c.key, c.value);
    update.Commit();
    EXPECT_EQ(ReadBytes(path), c.after);
}

// Replacing keeps everything up to '=' and the line's own break, but drops the rest, even a
// trailing "; c". A new key goes behind the section's last line that is not blank and ends in CR
// LF even among LF lines: "[S]\nj=1\n\n\n" becomes "[S]\nj=1\nk=2\r\n\n\n". A value stops at its
// first line break, so it can never add lines of its own. In BinaryBytesKept the first "[S]" has
// bytes in front of it and is no section; the second one gets the key.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileWrite,
    ::testing::Values(
        WriteCase{"ReplacesInPlaceKeepingOtherLines",
                  "; note\r\n[S]\nk=old\r\nj=1\rjunk line\n\n[T]\r\nk=x\r\n", "S", "k", "new",
                  "; note\r\n[S]\nk=new\r\nj=1\rjunk line\n\n[T]\r\nk=x\r\n"},
        WriteCase{"KeepsTheKeyAsWrittenUpToEquals", "[s]\r\n  K \t= old ; c\r\n", "S", "k", "new",
                  "[s]\r\n  K \t=new\r\n"},
        WriteCase{"ReplacesOnLastLineWithoutBreak", "[S]\r\nk=old", "S", "k", "new",
                  "[S]\r\nk=new"},
        WriteCase{"EmptyValueKeepsTheKey", "[S]\r\nk=old\r\n", "S", "k", "", "[S]\r\nk=\r\n"},
        WriteCase{"ValueUnquotedAndUnchanged", "[S]\r\n", "S", "k",
                  " \"q\" ; x= ", "[S]\r\nk= \"q\" ; x= \r\n"},
        WriteCase{"ValueCutAtLineBreak", "[S]\r\n", "S", "k", "a\r\n[Evil]\r\nk=b",
                  "[S]\r\nk=a\r\n"},
        WriteCase{"FirstOfDuplicateKeys", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "3",
                  "[S]\r\nk=3\r\nk=2\r\n"},
        WriteCase{"FirstOfDuplicateSections", "[S]\r\nj=1\r\n[S]\r\nk=2\r\n", "S", "k", "3",
                  "[S]\r\nj=1\r\nk=3\r\n[S]\r\nk=2\r\n"},
        WriteCase{"AppendsAfterLastLineOfSection", "[S]\r\nj=1\r\n[T]\r\n", "S", "k", "2",
                  "[S]\r\nj=1\r\nk=2\r\n[T]\r\n"},
        WriteCase{"AppendsBeforeBlankLinesThatEndTheSection",
                  "[S]\r\nj=1\r\n\r\n \t\r\n[T]\r\nx=1\r\n", "S", "k", "2",
                  "[S]\r\nj=1\r\nk=2\r\n\r\n \t\r\n[T]\r\nx=1\r\n"},
        WriteCase{"AppendsAfterCommentsOfTheSection", "[S]\nj=1\n; end of S\n\n[T]\n", "S", "k",
                  "2", "[S]\nj=1\n; end of S\nk=2\r\n\n[T]\n"},
        WriteCase{"AppendsToLastSection", "[T]\r\n[S]\r\nj=1\r\n", "S", "k", "2",
                  "[T]\r\n[S]\r\nj=1\r\nk=2\r\n"},
        WriteCase{"AppendsToLastSectionBeforeTrailingBlankLines", "[S]\nj=1\n\n\n", "S", "k", "2",
                  "[S]\nj=1\nk=2\r\n\n\n"},
        WriteCase{"AppendsAfterLastLineWithoutBreak", "[S]\r\nj=1", "S", "k", "2",
                  "[S]\r\nj=1\r\nk=2\r\n"},
        WriteCase{"AppendsToEmptySection", "[S]\r\n\r\n[T]\r\n", "S", "k", "2",
                  "[S]\r\nk=2\r\n\r\n[T]\r\n"},
        WriteCase{"AppendsAfterLoneCrLine", "[S]\rj=1\r[T]\r", "S", "k", "2",
                  "[S]\rj=1\rk=2\r\n[T]\r"},
        WriteCase{"MatchesNamesInOtherCase", "[ s ]\r\n\tK=1\r\n", "S", "k", "2",
                  "[ s ]\r\n\tK=2\r\n"},
        WriteCase{"NewSectionAtEnd", "; c\r\n[T]\r\nx=1\r\n", "S", "k", "2",
                  "; c\r\n[T]\r\nx=1\r\n[S]\r\nk=2\r\n"},
        WriteCase{"NewSectionAfterLastLineWithoutBreak", "x", "S", "k", "2", "x\r\n[S]\r\nk=2\r\n"},
        WriteCase{"NewSectionAfterLoneCr", "x\r", "S", "k", "2", "x\r[S]\r\nk=2\r\n"},
        WriteCase{"NewSectionInEmptyFile", "", "S", "k", "", "[S]\r\nk=\r\n"},
        WriteCase{"BracketWithoutCloseIsNoSection", "[S\r\nk=1\r\n", "S", "k", "2",
                  "[S\r\nk=1\r\n[S]\r\nk=2\r\n"},
        WriteCase{"BinaryBytesKept", "\xff\0\x01[S]\r\n[S]\r\n\xfe=\0\r\n"s, "S", "k", "2",
                  "\xff\0\x01[S]\r\n[S]\r\n\xfe=\0\r\nk=2\r\n"s}),
    [](const auto& info) { return info.param.name; });

TEST(ProfileWrite, CreatesMissingFileAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.File("Setup.ini");
    ProfileFileUpdate update(path);
    update.Text().WriteString("S", "k", "1");
    // The second write has to build on the text the first one left, since neither has reached the
    // disk yet.
    update.Text().WriteString("T", "k", "2");
    update.Commit();
    EXPECT_EQ(ReadBytes(path), "[S]\r\nk=1\r\n[T]\r\nk=2\r\n");
    // A default-constructed iterator marks the end, so this counts the folder's entries: Setup.ini
    // and nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(ProfileWrite, ChangesNothingBeforeCommit) {
    TempDir dir;
    const std::string path = dir.File("Setup.ini");
    WriteBytes(path, "[S]\r\nk=1\r\n");
    {
        // Goes out of scope without Commit(), which must discard the edit.
        ProfileFileUpdate update(path);
        update.Text().WriteString("S", "k", "2");
    }
    EXPECT_EQ(ReadBytes(path), "[S]\r\nk=1\r\n");
}

TEST(ProfileWrite, KeepsTheFileMode) {
    TempDir dir;
    const std::string path = dir.File("Setup.ini");
    WriteBytes(path, "[S]\r\nk=1\r\n");
    // 0640 is neither the 0644 a new file gets under the common umask 022 nor the 0600 of
    // mkstemp(), so a replacement file that did not take over the mode would show up.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ProfileFileUpdate update(path);
    update.Text().WriteString("S", "k", "2");
    update.Commit();
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask drops the file type bits from st_mode and keeps the permission, set-ID and sticky
    // bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(ProfileWrite, ChangesTheFileASymbolicLinkLeadsTo) {
    TempDir dir;
    const std::string real = dir.File("shared.ini");
    const std::string link = dir.File("Setup.ini");
    WriteBytes(real, "[S]\r\nk=1\r\n");
    // A relative target is resolved from the link's own folder, not from the working directory.
    std::filesystem::create_symlink("shared.ini", link);
    ProfileFileUpdate update(link);
    update.Text().WriteString("S", "k", "2");
    update.Commit();
    // Renaming a new file over the link would turn it into a regular file and leave shared.ini at
    // k=1; this check and the next rule that out.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "[S]\r\nk=2\r\n");
}

// A directory or a FIFO in the file's place cannot be written; the error says so, and the attempt
// leaves it as it was.
TEST(ProfileWrite, NoRegularFileInItsPlaceIsAnError) {
    TempDir dir;
    const std::string directory = dir.File("directory");
    std::filesystem::create_directory(directory);
    // Shows afterwards that the directory was neither emptied nor replaced by a new one.
    WriteBytes(directory + "/inside", "x");
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    struct Place {
        std::string path;
        std::string reason;  // the system's words after the settings error's text
    };
    for (const Place& place :
         {Place{directory, "Is a directory"}, Place{fifo, "Not a regular file"}}) {
        // The error may come from any of the three steps; the test does not fix which one reports
        // it.
        try {
            ProfileFileUpdate update(place.path);
            update.Text().WriteString("S", "k", "1");
            update.Commit();
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the other place is still tried.
            ADD_FAILURE() << "no error for " << place.path;
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), "Unable to write to " + place.path + " (" + place.reason + ")");
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    EXPECT_EQ(ReadBytes(directory + "/inside"), "x");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    // Two entries, the directory and the FIFO; a leftover temporary file would make three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST(ProfileWrite, MissingDirectoryIsAnError) {
    TempDir dir;
    const std::string path = dir.File("gone/Setup.ini");
    // Construction and editing stand outside EXPECT_THROW: a missing folder must not matter until
    // Commit().
    ProfileFileUpdate update{path};
    update.Text().WriteString("Serial", "Com", "COM2");
    EXPECT_THROW(update.Commit(), Error);
    // Commit() must not create the missing folder either.
    EXPECT_FALSE(std::filesystem::exists(dir.File("gone")));
}

TEST(ProfileNames, MatchWithoutRegardToAsciiCaseOnly) {
    EXPECT_TRUE(SameNameIgnoringAsciiCase("JmenoProgramu", "jMENOprogramu"));
    EXPECT_FALSE(SameNameIgnoringAsciiCase("a", "b"));
    // The comparison trims nothing; blanks around a name have to be removed before it is called.
    EXPECT_FALSE(SameNameIgnoringAsciiCase("Com", "Com "));
    // These two differ only in bit 0x20, just as 'A' and 'a' do, so folding case by that bit
    // without checking for letters would wrongly make them equal.
    EXPECT_FALSE(SameNameIgnoringAsciiCase("@", "`"));  // 0x40 and 0x60 are no letters
    // Upper and lower case of one letter in Latin-1, yet different names here, because only ASCII
    // letters are folded.
    EXPECT_FALSE(SameNameIgnoringAsciiCase("\xc4", "\xe4"));
}

}  // namespace
}  // namespace tarkelo
