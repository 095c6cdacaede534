#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarkelo {

// A list of byte-string lines held in one buffer: a line costs its bytes plus 8 bytes, against
// some 60 bytes of bookkeeping for a line kept as a string of its own, so the running list of a
// 1 M-line job fits in about 30 MB. Replaced lines (the loop start's count) are kept aside, so a
// replacement never moves the buffer.
class LineList {
  public:
    LineList() = default;
    LineList(std::initializer_list<std::string_view> lines);
    explicit LineList(const std::vector<std::string>& lines);

    void Reserve(std::size_t bytes, std::size_t lines);
    void Append(std::string_view line);

    std::size_t Size() const { return starts_.size(); }
    bool Empty() const { return starts_.empty(); }
    std::string_view At(std::size_t index) const;
    void Replace(std::size_t index, std::string_view text);

    std::vector<std::string> ToVector() const;
    friend bool operator==(const LineList& a, const LineList& b);

  private:
    std::string bytes_;
    std::vector<std::size_t> starts_;  // where each line begins in bytes_; it ends at the next
    std::map<std::size_t, std::string> replaced_;
};

}  // namespace tarkelo
