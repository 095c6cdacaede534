#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "job/line_starts.h"

namespace tarkelo {

struct JobFacts;

// A list of byte-string lines held in one buffer, lines separated by '\n', with the start of
// every line indexed: a line costs its bytes plus 5 bytes, against some 60 bytes for a line kept
// as a string of its own. The buffer and the index can be the job editor's own (JobText): "Start"
// on a 1 M-line job then copies nothing, where copying 25 MB cost some 30 ms of the tick's time.
// A line may also be a row of a longer line (word wrap): it then ends where the next one
// begins, without a separator. A list of the editor's lines with the rows that continue its
// wrapped lines (AddContinuedRow) still shares the editor's index and keeps 8 bytes for each
// continued row only: the running list of a big wrapped job held an index of its own, 4 bytes
// for every row. Replaced lines (the loop start's count) are kept aside.
class LineList {
  public:
    LineList();
    LineList(std::initializer_list<std::string_view> lines);
    explicit LineList(const std::vector<std::string>& lines);
    // The first `count` lines of `text`, whose lines begin at `starts`.
    LineList(std::shared_ptr<const std::string> text, std::shared_ptr<const LineStarts> starts,
             std::size_t count);
    // Rows of `text` to be added with AddRow.
    explicit LineList(std::shared_ptr<const std::string> text);

    void Reserve(std::size_t bytes, std::size_t lines);
    void Append(std::string_view line);
    // Adds the row of the text that begins at `begin` and ends before the separator after it,
    // or, when `joined`, where the next row begins.
    void AddRow(std::size_t begin, bool joined);
    // Adds a row that continues the shared text's line `line` from the offset `begin` on, after
    // the rows added before it: a list made of a text's first lines whose wrapped lines go on
    // in rows of their own. Lines and begins must rise; not mixed with AddRow.
    void AddContinuedRow(std::size_t line, std::size_t begin);

    std::size_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }
    std::string_view At(std::size_t index) const;
    void Replace(std::size_t index, std::string_view text);

    // What is known of these lines as a whole (job/job_facts.h), or null. Any change to a line
    // drops them.
    const JobFacts* Facts() const { return facts_.get(); }
    void SetFacts(std::shared_ptr<const JobFacts> facts) { facts_ = std::move(facts); }

    std::vector<std::string> ToVector() const;
    friend bool operator==(const LineList& a, const LineList& b);

  private:
    // The rows that continue a line (AddContinuedRow), in order: where each begins in the text
    // and the index it has in this list.
    struct ContinuedRows {
        LineStarts begins;
        LineStarts indexes;
    };

    std::string& OwnText();
    // A list with continued rows becomes one of lines of its own before lines are appended.
    void OwnLines();
    std::string_view WithContinuedRows(std::size_t index) const;

    LineStarts& OwnStarts();

    std::shared_ptr<const std::string> text_;
    std::shared_ptr<const LineStarts> starts_;
    std::vector<bool> joined_;  // empty when no line is a row of a longer one
    std::size_t count_ = 0;
    bool rowsOfText_ = false;  // made with AddRow: the last row ends at its line's end
    std::shared_ptr<const ContinuedRows> continued_;  // null while no row continues a line
    std::map<std::size_t, std::string> replaced_;
    std::shared_ptr<const JobFacts> facts_;
};

}  // namespace tarkelo
