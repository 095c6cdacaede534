#include "job/job_text.h"

#include <algorithm>

namespace tarkelo {

void BreakLinesWithLf(std::string& text) {
    if (text.find('\r') == std::string::npos)
        return;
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

JobText::JobText() : starts_{0} {}

void JobText::Assign(std::string text) {
    BreakLinesWithLf(text);
    text_ = std::move(text);
    starts_.clear();
    starts_.reserve(std::size_t(std::count(text_.begin(), text_.end(), '\n')) + 1);
    starts_.push_back(0);
    for (std::size_t at = text_.find('\n'); at != std::string::npos; at = text_.find('\n', at + 1))
        starts_.push_back(at + 1);
    history_.clear();
    done_ = 0;
}

std::string JobText::CrLfText() const {
    std::string out;
    out.reserve(text_.size() + starts_.size());
    std::size_t from = 0;
    for (std::size_t line = 1; line < starts_.size(); ++line) {
        out.append(text_, from, starts_[line] - 1 - from);
        out += "\r\n";
        from = starts_[line];
    }
    out.append(text_, from, std::string::npos);
    return out;
}

std::size_t JobText::LineEnd(std::size_t line) const {
    return line + 1 < starts_.size() ? starts_[line + 1] - 1 : text_.size();
}

std::string_view JobText::Line(std::size_t line) const {
    return std::string_view(text_).substr(starts_[line], LineEnd(line) - starts_[line]);
}

std::size_t JobText::LineOf(std::size_t offset) const {
    return std::size_t(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) -
           1;
}

void JobText::Apply(std::size_t from, std::size_t to, std::string_view inserted) {
    // Line starts inside the replaced bytes go; those after it move by the change in length
    // (unsigned wrap-around makes a shrinking text come out right); the inserted breaks add theirs.
    const auto first = std::upper_bound(starts_.begin(), starts_.end(), from);
    const auto last = std::upper_bound(first, starts_.end(), to);
    const std::size_t delta = inserted.size() - (to - from);
    for (auto it = last; it != starts_.end(); ++it)
        *it += delta;
    std::vector<std::size_t> added;
    for (std::size_t i = inserted.find('\n'); i != std::string_view::npos;
         i = inserted.find('\n', i + 1))
        added.push_back(from + i + 1);
    const auto at = starts_.erase(first, last);
    starts_.insert(at, added.begin(), added.end());
    text_.replace(from, to - from, inserted);
}

std::size_t JobText::Replace(std::size_t from, std::size_t to, std::string_view inserted,
                             bool typing) {
    to = std::min(to, text_.size());
    from = std::min(from, to);
    std::string bytes(inserted);
    BreakLinesWithLf(bytes);
    if (from == to && bytes.empty())
        return from;
    Step step{from, text_.substr(from, to - from), bytes, typing};
    Apply(from, to, bytes);
    history_.resize(done_);
    Step* previous = history_.empty() ? nullptr : &history_.back();
    if (typing && previous != nullptr && previous->typing && step.removed.empty() &&
        previous->removed.empty() && previous->at + previous->inserted.size() == from) {
        previous->inserted += bytes;
    } else {
        history_.push_back(std::move(step));
        ++done_;
    }
    return from + bytes.size();
}

long JobText::Undo() {
    if (done_ == 0)
        return -1;
    const Step& step = history_[--done_];
    Apply(step.at, step.at + step.inserted.size(), step.removed);
    return long(step.at + step.removed.size());
}

long JobText::Redo() {
    if (done_ == history_.size())
        return -1;
    const Step& step = history_[done_++];
    Apply(step.at, step.at + step.removed.size(), step.inserted);
    return long(step.at + step.inserted.size());
}

}  // namespace tarkelo
