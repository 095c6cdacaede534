#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarkelo {

// Where each line of a text begins, as byte offsets into it, in 4 bytes a line while every
// offset fits 32 bits (a text under 4 GiB, which every job is in practice) and 8 bytes a line
// beyond that: a 41 M-line job's index takes 164 MB instead of 328 MB, and the index was a quarter
// of all the memory such a job took.
class LineStarts {
  public:
    std::size_t Size() const { return wide_ ? wideStarts_.size() : narrowStarts_.size(); }
    std::size_t operator[](std::size_t index) const {
        return wide_ ? std::size_t(wideStarts_[index]) : std::size_t(narrowStarts_[index]);
    }
    // As [], but throws std::out_of_range past the end.
    std::size_t At(std::size_t index) const;

    void Reserve(std::size_t count);
    void Add(std::size_t start);
    // The first index from `from` on whose start is after `offset`; Size() when there is none.
    // The starts must rise.
    std::size_t UpperBound(std::size_t from, std::size_t offset) const;
    // Adds `delta` to the starts from `from` on; a shrinking text passes the difference in
    // unsigned wrap-around, which comes out right.
    void Shift(std::size_t from, std::size_t delta);
    // The starts [first, last) replaced by `added`.
    void Replace(std::size_t first, std::size_t last, const std::vector<std::size_t>& added);
    // The first `count` starts.
    LineStarts Prefix(std::size_t count) const;

  private:
    static bool Narrow(std::size_t start) { return start <= UINT32_MAX; }
    void Widen();

    bool wide_ = false;
    std::vector<std::uint32_t> narrowStarts_;  // while !wide_
    std::vector<std::uint64_t> wideStarts_;    // once a start did not fit 32 bits
};

}  // namespace tarkelo
