#include "job/row_wrap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarkelo {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

RowWrap::RowWrap(const std::array<double, 256>& advances, double width)
    : width_(std::llround(width * 64)) {
    for (std::size_t c = 0; c < advances.size(); ++c) advances_[c] = std::llround(advances[c] * 64);
    const std::int64_t widest = *std::max_element(advances_.begin(), advances_.end());
    if (width_ <= 0)
        alwaysFits_ = std::numeric_limits<std::size_t>::max();
    else if (widest > 0)
        alwaysFits_ = std::size_t(width_ / widest);
    else
        alwaysFits_ = std::numeric_limits<std::size_t>::max();
}

bool RowWrap::WithinWidth(std::string_view line) const {
    if (line.size() <= alwaysFits_)
        return true;
    // Four sums side by side keep the adds from waiting on each other.
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    std::int64_t sums[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 4 <= line.size(); i += 4) {
        sums[0] += advances_[bytes[i]];
        sums[1] += advances_[bytes[i + 1]];
        sums[2] += advances_[bytes[i + 2]];
        sums[3] += advances_[bytes[i + 3]];
    }
    for (; i < line.size(); ++i) sums[0] += advances_[bytes[i]];
    return sums[0] + sums[1] + sums[2] + sums[3] <= width_;
}

bool RowWrap::FitsOneRow(std::string_view line) const {
    if (WithinWidth(line))
        return true;
    // Wider than the row: it still fits if only blanks reach past the edge.
    std::int64_t x = 0;
    for (char c : line) {
        const std::int64_t w = advances_[static_cast<unsigned char>(c)];
        if (x + w > width_ && !IsBlank(c))
            return false;
        x += w;
    }
    return true;
}

std::size_t RowWrap::RowCount(std::string_view line) const {
    if (FitsOneRow(line))
        return 1;
    std::vector<std::size_t> starts;
    RowStarts(line, starts);
    return starts.size();
}

void RowWrap::RowStarts(std::string_view line, std::vector<std::size_t>& starts) const {
    starts.clear();
    starts.push_back(0);
    if (WithinWidth(line))
        return;
    std::size_t rowStart = 0;
    std::size_t wordStart = 0;  // the last word begun after a blank in this row, 0 for none
    std::int64_t x = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const std::int64_t w = advances_[static_cast<unsigned char>(c)];
        if (IsBlank(c)) {
            x += w;  // blanks hang past the edge
            continue;
        }
        if (i > rowStart && IsBlank(line[i - 1]))
            wordStart = i;
        if (x + w > width_ && i > rowStart) {
            if (wordStart > rowStart) {
                rowStart = wordStart;
                starts.push_back(rowStart);
                x = 0;
                for (std::size_t k = rowStart; k < i; ++k)
                    x += advances_[static_cast<unsigned char>(line[k])];
            }
            // The word alone is still wider than the row: it breaks here.
            if (x + w > width_ && i > rowStart) {
                rowStart = i;
                starts.push_back(rowStart);
                x = 0;
            }
            wordStart = 0;
        }
        x += w;
    }
}

}  // namespace tarkelo
