/*
 * Keeps the editor's text in one buffer beside an index of its line starts and changes the two in
 * step. Replace, Undo and Redo all go through Apply, which first parts from any list or copy that
 * shares the buffer or index. Assign puts new objects in place of both and forgets the history.
 * Breaks are reduced to '\n' before text is indexed or recorded, so the offsets in a step stay
 * right when it is undone.
 */
#include "job/job_text.h"

#include <algorithm>
#include <utility>

namespace tarkelo {

void BreakLinesWithLf(std::string& text) {
    if (text.find('\r') == std::string::npos)
        return;
    // `out` never passes `in`, so only bytes already read are overwritten: "a\r\nb" becomes "a\nb"
    // with `out` at 3, and the resize drops the leftover byte.
    std::size_t out = 0;
    for (std::size_t in = 0; in < text.size(); ++in) {
        const char c = text[in];
        if (c == '\r') {
            text[out++] = '\n';
            if (in + 1 < text.size() && text[in + 1] == '\n')
                ++in;
        } else {
            text[out++] = c;
        }
    }
    text.resize(out);
}

JobText::JobText()
    : text_(std::make_shared<std::string>()), starts_(std::make_shared<LineStarts>()) {
    // An empty text needs this start too: LineOf and CopiedLines subtract 1 and rely on there
    // being a line.
    starts_->Add(0);
}

void JobText::Assign(std::string text) {
    BreakLinesWithLf(text);
    auto starts = std::make_shared<LineStarts>();
    starts->Reserve(std::size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    starts->Add(0);
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        starts->Add(at + 1);
    // New objects replace the old ones instead of changing them, so a list that shares the old
    // text keeps it.
    text_ = std::make_shared<std::string>(std::move(text));
    starts_ = std::move(starts);
    facts_.reset();
    history_.Clear();
}

JobText JobText::SharedCopy() const {
    JobText copy;
    copy.text_ = text_;
    copy.starts_ = starts_;
    copy.facts_ = facts_;
    return copy;
}

std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + std::size_t(std::count(text.begin(), text.end(), '\n')));
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos;
         at = text.find('\n', from)) {
        out.append(text.substr(from, at - from));
        out += "\r\n";
        from = at + 1;
    }
    out.append(text.substr(from));
    return out;
}

std::string JobText::CrLfText() const {
    return WithCrLf(*text_);
}

std::size_t JobText::LineEnd(std::size_t line) const {
    return line + 1 < starts_->Size() ? (*starts_)[line + 1] - 1 : text_->size();
}

std::string_view JobText::Line(std::size_t line) const {
    const std::size_t begin = (*starts_)[line];
    return std::string_view(*text_).substr(begin, LineEnd(line) - begin);
}

LineList JobText::CopiedLines() const {
    const std::size_t count = LineCount();
    const std::size_t copied = Line(count - 1).empty() ? count - 1 : count;
    LineList lines(text_, starts_, copied);
    lines.SetFacts(facts_);
    return lines;
}

std::size_t JobText::LineOf(std::size_t offset) const {
    // The start at 0 is never after an offset, so the bound is at least 1. An offset on a break
    // belongs to the line it ends.
    return starts_->UpperBound(0, offset) - 1;
}

void JobText::Apply(std::size_t from, std::size_t to, std::string_view inserted) {
    facts_.reset();
    // A running list may share the text: it keeps its copy, the editor takes a new one.
    if (text_.use_count() > 1)
        text_ = std::make_shared<std::string>(*text_);
    if (starts_.use_count() > 1)
        starts_ = std::make_shared<LineStarts>(*starts_);
    std::string& text = *text_;
    LineStarts& starts = *starts_;
    // Line starts inside the replaced bytes go; those after it move by the change in length
    // (unsigned wrap-around makes a shrinking text come out right); the inserted breaks add theirs.
    const std::size_t first = starts.UpperBound(0, from);
    // A start equal to `from` stays and one equal to `to` goes: taking [2, 3) out of "ab\ncd"
    // drops the start at 3 together with its break.
    const std::size_t last = starts.UpperBound(first, to);
    starts.Shift(last, inserted.size() - (to - from));
    std::vector<std::size_t> added;
    for (std::size_t i = inserted.find('\n'); i != std::string_view::npos;
         i = inserted.find('\n', i + 1))
        added.push_back(from + i + 1);
    starts.Replace(first, last, added);
    text.replace(from, to - from, inserted);
}

std::size_t JobText::Replace(std::size_t from, std::size_t to, std::string_view inserted,
                             bool typing) {
    to = std::min(to, text_->size());
    from = std::min(from, to);
    std::string bytes(inserted);
    BreakLinesWithLf(bytes);
    if (from == to && bytes.empty())
        return from;
    // The removed bytes must be saved before Apply overwrites them.
    EditStep step{from, text_->substr(from, to - from), bytes, typing};
    Apply(from, to, bytes);
    history_.Record(std::move(step));
    return from + bytes.size();
}

long JobText::Undo() {
    const EditStep* step = history_.TakeBack();
    if (step == nullptr)
        return -1;
    // The inserted length tells how many bytes the step now occupies.
    Apply(step->at, step->at + step->inserted.size(), step->removed);
    return long(step->at + step->removed.size());
}

long JobText::Redo() {
    const EditStep* step = history_.DoAgain();
    if (step == nullptr)
        return -1;
    Apply(step->at, step->at + step->removed.size(), step->inserted);
    return long(step->at + step->inserted.size());
}

}  // namespace tarkelo
