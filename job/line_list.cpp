#include "job/line_list.h"

namespace tarkelo {

LineList::LineList(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines)
        Append(line);
}

LineList::LineList(const std::vector<std::string>& lines) {
    std::size_t bytes = 0;
    for (const std::string& line : lines)
        bytes += line.size();
    Reserve(bytes, lines.size());
    for (const std::string& line : lines)
        Append(line);
}

void LineList::Reserve(std::size_t bytes, std::size_t lines) {
    bytes_.reserve(bytes);
    starts_.reserve(lines);
}

void LineList::Append(std::string_view line) {
    starts_.push_back(bytes_.size());
    bytes_.append(line);
}

std::string_view LineList::At(std::size_t index) const {
    if (!replaced_.empty()) {
        const auto found = replaced_.find(index);
        if (found != replaced_.end())
            return found->second;
    }
    const std::size_t begin = starts_.at(index);
    const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] : bytes_.size();
    return std::string_view(bytes_).substr(begin, end - begin);
}

void LineList::Replace(std::size_t index, std::string_view text) {
    if (index >= starts_.size())
        return;
    replaced_[index] = std::string(text);
}

std::vector<std::string> LineList::ToVector() const {
    std::vector<std::string> lines;
    lines.reserve(Size());
    for (std::size_t i = 0; i < Size(); ++i)
        lines.emplace_back(At(i));
    return lines;
}

bool operator==(const LineList& a, const LineList& b) {
    if (a.Size() != b.Size())
        return false;
    for (std::size_t i = 0; i < a.Size(); ++i) {
        if (a.At(i) != b.At(i))
            return false;
    }
    return true;
}

}  // namespace tarkelo
