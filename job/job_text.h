#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "job/edit_history.h"
#include "job/line_list.h"
#include "job/line_starts.h"

namespace tarkelo {

struct JobFacts;

// The job editor's text: byte-string lines separated by '\n' in one buffer, with the start of
// every line indexed. A 1 M-line job (24.6 MB as a file) costs its bytes plus 4 bytes a line;
// an edit moves only the bytes and line starts after it (a few milliseconds at that size).
// Positions are byte offsets into the text; a line break is one byte.
class JobText {
  public:
    JobText();

    // Replaces the whole text; CR LF, a lone CR and a lone LF all break lines. Clears the undo
    // history.
    void Assign(std::string text);
    // The whole text with its lines separated by CR LF: what a job file holds.
    std::string CrLfText() const;
    // The whole text, lines separated by '\n'.
    std::string_view Bytes() const { return *text_; }
    std::size_t Size() const { return text_->size(); }
    // The text and its line starts for a LineList that shares them: the next edit copies them
    // first, so what the list holds never changes.
    std::shared_ptr<const std::string> SharedBytes() const { return text_; }
    std::shared_ptr<const LineStarts> SharedStarts() const { return starts_; }

    // There is always at least one line (an empty text is one empty line).
    std::size_t LineCount() const { return starts_->Size(); }
    std::string_view Line(std::size_t line) const;
    std::size_t LineStart(std::size_t line) const { return (*starts_)[line]; }
    std::size_t LineEnd(std::size_t line) const;
    std::size_t LineOf(std::size_t offset) const;
    // The lines that "Start" copies when no line wraps: all of them but an empty one after the
    // last line break, sharing this text, with its facts.
    LineList CopiedLines() const;
    // What is known of the whole text (job/job_facts.h), worked out by whoever read it; null
    // until then and after any change.
    const JobFacts* Facts() const { return facts_.get(); }
    // The same text and line index, shared and without the undo history, for a reader on
    // another thread: while it is held, the next edit copies them first.
    JobText SharedCopy() const;
    void SetFacts(std::shared_ptr<const JobFacts> facts) { facts_ = std::move(facts); }

    // Replaces the bytes [from, to) by `inserted`, whose line breaks may be of any kind, and
    // returns the offset just after the inserted text. Typing (`typing`) right after the previous
    // typing joins it into one step of the undo history.
    std::size_t Replace(std::size_t from, std::size_t to, std::string_view inserted,
                        bool typing = false);

    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    // Takes back the last step, or does the last step taken back again; returns the offset where
    // the cursor belongs afterwards, or -1 when there is nothing to do.
    long Undo();
    long Redo();

  private:
    void Apply(std::size_t from, std::size_t to, std::string_view inserted);

    std::shared_ptr<std::string> text_;
    std::shared_ptr<LineStarts> starts_;
    std::shared_ptr<const JobFacts> facts_;
    EditHistory history_;
};

// Turns CR LF, a lone CR and a lone LF into '\n', in place.
void BreakLinesWithLf(std::string& text);
// A text whose lines are separated by '\n' with its lines separated by CR LF.
std::string WithCrLf(std::string_view text);

}  // namespace tarkelo
