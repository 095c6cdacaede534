// The job editor's text: its line index through edits, the undo history and the file's form.
#include "job/job_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "job/line_list.h"

namespace tarkelo {
namespace {

// The lines the index gives against the lines found by splitting the bytes afresh.
void ExpectIndexMatchesBytes(const JobText& text) {
    std::vector<std::string> split{""};
    for (char c : text.Bytes()) {
        if (c == '\n')
            split.emplace_back();
        else
            split.back() += c;
    }
    ASSERT_EQ(text.LineCount(), split.size());
    for (std::size_t i = 0; i < split.size(); ++i) {
        EXPECT_EQ(text.Line(i), split[i]) << "line " << i;
        EXPECT_EQ(text.LineOf(text.LineStart(i)), i);
        EXPECT_EQ(text.LineOf(text.LineEnd(i)), i);
    }
}

TEST(JobText, AssignTakesEveryKindOfLineBreak) {
    struct Case {
        const char* given;
        const char* kept;
        const char* file;
    };
    const Case cases[] = {
        {"", "", ""},
        {"M1=a*", "M1=a*", "M1=a*"},
        {"A\r\nB\rC\nD", "A\nB\nC\nD", "A\r\nB\r\nC\r\nD"},
        {"A\r\n\r\n", "A\n\n", "A\r\n\r\n"},
        {"\r\r\n\n", "\n\n\n", "\r\n\r\n\r\n"},
        {"\xE9\x01\x7F\xFF", "\xE9\x01\x7F\xFF", "\xE9\x01\x7F\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        JobText text;
        text.Assign(c.given);
        EXPECT_EQ(text.Bytes(), c.kept);
        EXPECT_EQ(text.CrLfText(), c.file);
        ExpectIndexMatchesBytes(text);
    }
}

TEST(JobText, EditsKeepTheLineIndexAndUndoTakesThemBack) {
    struct Case {
        const char* name;
        std::size_t from, to;
        const char* inserted;
        const char* after;
    };
    // Each edit applies to "M1=a*\nLOOP\nM2=b*\nENDL".
    const Case cases[] = {
        {"type inside a line", 3, 3, "-", "M1=-a*\nLOOP\nM2=b*\nENDL"},
        {"break a line", 2, 2, "\r\n", "M1\n=a*\nLOOP\nM2=b*\nENDL"},
        {"join two lines", 5, 6, "", "M1=a*LOOP\nM2=b*\nENDL"},
        {"remove lines", 0, 11, "", "M2=b*\nENDL"},
        {"replace across lines by lines", 3, 13, "x\ny\rz", "M1=x\ny\nz=b*\nENDL"},
        {"append at the end", 21, 21, "\n", "M1=a*\nLOOP\nM2=b*\nENDL\n"},
        {"insert at the start", 0, 0, "\nM0*", "\nM0*M1=a*\nLOOP\nM2=b*\nENDL"},
        {"clear", 0, 21, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobText text;
        text.Assign("M1=a*\nLOOP\nM2=b*\nENDL");
        text.Replace(c.from, c.to, c.inserted);
        EXPECT_EQ(text.Bytes(), c.after);
        ExpectIndexMatchesBytes(text);
        ASSERT_TRUE(text.CanUndo());
        text.Undo();
        EXPECT_EQ(text.Bytes(), "M1=a*\nLOOP\nM2=b*\nENDL");
        ExpectIndexMatchesBytes(text);
        text.Redo();
        EXPECT_EQ(text.Bytes(), c.after);
        ExpectIndexMatchesBytes(text);
    }
}

TEST(JobText, TypingIsOneStepUntilSomethingElseHappens) {
    JobText text;
    text.Assign("M1=*");
    std::size_t at = 3;
    for (char c : std::string("100")) at = text.Replace(at, at, std::string(1, c), true);
    text.Replace(0, 1, "N");  // not typing: a step of its own
    at = text.Replace(7, 7, "x", true);
    EXPECT_EQ(text.Bytes(), "N1=100*x");
    EXPECT_EQ(text.Undo(), 7);
    EXPECT_EQ(text.Bytes(), "N1=100*");
    EXPECT_EQ(text.Undo(), 1);
    EXPECT_EQ(text.Bytes(), "M1=100*");
    EXPECT_EQ(text.Undo(), 3);
    EXPECT_EQ(text.Bytes(), "M1=*");
    EXPECT_FALSE(text.CanUndo());
    EXPECT_EQ(text.Undo(), -1);
    // A new edit after taking steps back drops the steps that could be done again.
    text.Redo();
    text.Replace(0, 0, "#");
    EXPECT_FALSE(text.CanRedo());
    EXPECT_EQ(text.Bytes(), "#M1=100*");
    // Loading a text starts a new history.
    text.Assign("A");
    EXPECT_FALSE(text.CanUndo());
}

// The lines "Start" copies from a text as a job file holds it (breaks of any kind), when no line
// wraps.
std::vector<std::string> CopiedLinesOf(const std::string& text) {
    JobText editor;
    editor.Assign(text);
    return editor.CopiedLines().ToVector();
}

TEST(JobTextCopiedLines, FinalEmptyLineAfterTheLastBreakIsNotCopied) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string text;
        Lines expected;
    };
    const Case cases[] = {
        {"", {}},
        {"A", {"A"}},
        {"A\r\n", {"A"}},
        {"A\r\n\r\n", {"A", ""}},
        {"A\r\nB", {"A", "B"}},
        {"\r\n", {""}},
        {"\r\n\r\nA", {"", "", "A"}},
        {"A\nB\rC\r\nD", {"A", "B", "C", "D"}},
        {"A\n\rB", {"A", "", "B"}},
        {"A\r\r\nB", {"A", "", "B"}},
        {"A\n", {"A"}},
        {"A\r", {"A"}},
        {"LOOP \r\nM1=a*\r\n", {"LOOP ", "M1=a*"}},
        {std::string("M1\0*\r\n\xFF", 7), {std::string("M1\0*", 4), "\xFF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(CopiedLinesOf(c.text), c.expected);
    }
}

TEST(LineList, ReplacedLinesAndAppendedLinesReadBack) {
    LineList lines{"LOOP", "M1=a*", "", "ENDL"};
    lines.Replace(0, "LOOP 10");
    lines.Replace(9, "ignored");
    lines.Append("M9*");
    EXPECT_EQ(lines.ToVector(), (std::vector<std::string>{"LOOP 10", "M1=a*", "", "ENDL", "M9*"}));
    lines.Replace(0, "LOOP 9");
    EXPECT_EQ(lines.At(0), "LOOP 9");
    EXPECT_EQ(lines, LineList({"LOOP 9", "M1=a*", "", "ENDL", "M9*"}));
    EXPECT_FALSE(lines == LineList({"LOOP 9", "M1=a*", "", "ENDL"}));
}

TEST(LineList, ListsSharingTheEditorsTextKeepTheirLinesThroughEdits) {
    JobText text;
    text.Assign("LOOP\nM1=a* M2=b*\nENDL\n");
    // All the lines but the empty one after the last break, as the editor's own text.
    const LineList shared(text.SharedBytes(), text.SharedStarts(), 3);
    // Rows of the second line broken after its blank, sharing the same text.
    LineList rows(text.SharedBytes());
    rows.AddRow(5, true);
    rows.AddRow(11, false);
    rows.AddRow(17, false);
    const std::vector<std::string> lines{"LOOP", "M1=a* M2=b*", "ENDL"};
    const std::vector<std::string> wrapped{"M1=a* ", "M2=b*", "ENDL"};
    EXPECT_EQ(shared.ToVector(), lines);
    EXPECT_EQ(rows.ToVector(), wrapped);
    // The editor's edits copy the text first: the lists keep what they were given.
    text.Replace(0, 4, "X");
    text.Replace(text.Size(), text.Size(), "M9*");
    EXPECT_EQ(text.Bytes(), "X\nM1=a* M2=b*\nENDL\nM9*");
    EXPECT_EQ(shared.ToVector(), lines);
    EXPECT_EQ(rows.ToVector(), wrapped);
    // Lines appended to a shared list go after its last kept line.
    LineList grown = shared;
    grown.Append("M5*");
    EXPECT_EQ(grown.ToVector(), (std::vector<std::string>{"LOOP", "M1=a* M2=b*", "ENDL", "M5*"}));
    EXPECT_EQ(shared.ToVector(), lines);
}

// The running list of a wrapped job: the editor's lines, shared, with the rows that continue the
// wrapped ones. Each row must end where the next row of its line begins, or at its line's end.
TEST(LineList, ContinuedRowsShareTheEditorsLinesAndEndWhereTheirLineGoesOn) {
    JobText text;
    text.Assign("M1=a* M2=b* M3=c*\nLOOP\n\nM4=d* M5=e*\nENDL\n");
    LineList rows = text.CopiedLines();  // 5 lines, the empty one after the last break dropped
    rows.AddContinuedRow(0, 6);
    rows.AddContinuedRow(0, 12);
    rows.AddContinuedRow(3, 30);
    const std::vector<std::string> shown{"M1=a* ", "M2=b* ", "M3=c*", "LOOP",
                                         "",       "M4=d* ", "M5=e*", "ENDL"};
    EXPECT_EQ(rows.Size(), shown.size());
    EXPECT_EQ(rows.ToVector(), shown);
    EXPECT_THROW(rows.At(shown.size()), std::out_of_range);

    // A copy given more rows leaves the list it came from as it was; the editor's edit neither.
    const LineList before = rows;
    LineList more = rows;
    more.AddContinuedRow(4, 38);
    text.Replace(0, 2, "X");
    EXPECT_EQ(before.ToVector(), shown);
    EXPECT_EQ(more.ToVector(), (std::vector<std::string>{"M1=a* ", "M2=b* ", "M3=c*", "LOOP", "",
                                                         "M4=d* ", "M5=e*", "EN", "DL"}));

    // A replaced row (the loop start's count) and lines appended keep the other rows.
    rows.Replace(3, "LOOP 7");
    rows.Append("M9*");
    std::vector<std::string> changed = shown;
    changed[3] = "LOOP 7";
    changed.push_back("M9*");
    EXPECT_EQ(rows.ToVector(), changed);
    EXPECT_EQ(before.ToVector(), shown);
}

}  // namespace
}  // namespace tarkelo
