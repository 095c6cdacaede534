#pragma once

#include <array>
#include <cstddef>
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

    double Advance(unsigned char byte) const { return advances_[byte]; }
    double Width() const { return width_; }

  private:
    std::array<double, 256> advances_;
    double width_;
    std::size_t alwaysFits_ = 0;  // no line of this many bytes or fewer can reach the edge
};

}  // namespace tarkelo
