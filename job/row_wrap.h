#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarkelo {

// Where word wrap breaks a line into rows. A row breaks after a blank (space or tab); blanks at
// a break stay at the end of their row even where they reach past the edge; a word wider than a
// row breaks where it reaches the edge; every row holds at least one byte. The editor draws its
// rows and "Start" copies them through this one rule, so the running list gets the rows as shown.
class RowWrap {
  public:
    // `advances`: each byte's width; `width`: the row's width in the same unit. A width of 0
    // or less turns wrapping off.
    RowWrap(const std::array<double, 256>& advances, double width);

    // The offsets at which the line's rows begin; the first is always 0.
    void RowStarts(std::string_view line, std::vector<std::size_t>& starts) const;
    // True when the line is one row; settles most lines without measuring them.
    bool FitsOneRow(std::string_view line) const;
    // How many rows the line is; a line that fits is not broken up to tell.
    std::size_t RowCount(std::string_view line) const;

    bool operator==(const RowWrap&) const = default;

  private:
    // The whole line is no wider than a row: this settles nearly every line.
    bool WithinWidth(std::string_view line) const;

    // Widths in 1/64 of the unit, the grain in which fonts give their advances: whole-number
    // sums are exact and twice as quick as floating-point ones over a 1 M-line job.
    std::array<std::int64_t, 256> advances_{};
    std::int64_t width_ = 0;
    std::size_t alwaysFits_ = 0;  // no line of this many bytes or fewer can reach the edge
};

}  // namespace tarkelo
