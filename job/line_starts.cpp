/*
 * Holds rising offsets in 32-bit entries until one does not fit, then moves them all to 64-bit
 * entries; no method here moves them back. Add, Shift and Replace widen before they store too
 * large an offset, and wide_ tells each method which of the two arrays is in use.
 */
#include "job/line_starts.h"

#include <algorithm>
#include <stdexcept>

namespace tarkelo {

std::size_t LineStarts::At(std::size_t index) const {
    if (index >= Size())
        throw std::out_of_range("line start past the end");
    return (*this)[index];
}

void LineStarts::Widen() {
    if (wide_)
        return;
    wideStarts_.assign(narrowStarts_.begin(), narrowStarts_.end());
    narrowStarts_ = {};
    wide_ = true;
}

void LineStarts::Reserve(std::size_t count) {
    if (wide_)
        wideStarts_.reserve(count);
    else
        narrowStarts_.reserve(count);
}

void LineStarts::Add(std::size_t start) {
    if (!wide_ && !Narrow(start))
        Widen();
    if (wide_)
        wideStarts_.push_back(start);
    else
        narrowStarts_.push_back(std::uint32_t(start));
}

std::size_t LineStarts::UpperBound(std::size_t from, std::size_t offset) const {
    if (wide_)
        return std::size_t(std::upper_bound(wideStarts_.begin() + long(from), wideStarts_.end(),
                                            std::uint64_t(offset)) -
                           wideStarts_.begin());
    // A narrow start cannot be after such an offset. Cast to 32 bits, 2^32 + 5 would become 5 and
    // give a wrong place.
    if (!Narrow(offset))
        return narrowStarts_.size();
    return std::size_t(std::upper_bound(narrowStarts_.begin() + long(from), narrowStarts_.end(),
                                        std::uint32_t(offset)) -
                       narrowStarts_.begin());
}

void LineStarts::Shift(std::size_t from, std::size_t delta) {
    for (std::size_t i = from; i < Size(); ++i) {
        // Going from 5 bytes to 3 passes 3 - 5 in wrap-around, and a start of 10 comes out as 8.
        const std::size_t moved = (*this)[i] + delta;
        // Widening halfway is fine: it keeps the order and the values, those already moved
        // included, so the loop goes on at the same index.
        if (!wide_ && !Narrow(moved))
            Widen();
        if (wide_)
            wideStarts_[i] = moved;
        else
            narrowStarts_[i] = std::uint32_t(moved);
    }
}

void LineStarts::Replace(std::size_t first, std::size_t last,
                         const std::vector<std::size_t>& added) {
    // One start that does not fit widens the whole index before anything is erased.
    if (!wide_ && !std::all_of(added.begin(), added.end(), Narrow))
        Widen();
    if (wide_) {
        // erase returns the place where the removed starts stood, so the added ones go in there
        // and the order holds.
        const auto at =
            wideStarts_.erase(wideStarts_.begin() + long(first), wideStarts_.begin() + long(last));
        wideStarts_.insert(at, added.begin(), added.end());
    } else {
        const auto at = narrowStarts_.erase(narrowStarts_.begin() + long(first),
                                            narrowStarts_.begin() + long(last));
        // Each fits 32 bits, as tested above.
        std::vector<std::uint32_t> narrow(added.begin(), added.end());
        narrowStarts_.insert(at, narrow.begin(), narrow.end());
    }
}

LineStarts LineStarts::Prefix(std::size_t count) const {
    LineStarts prefix;
    // The prefix keeps the width, even if its own starts would fit 32 bits. `count` must not
    // exceed Size().
    prefix.wide_ = wide_;
    if (wide_)
        prefix.wideStarts_.assign(wideStarts_.begin(), wideStarts_.begin() + long(count));
    else
        prefix.narrowStarts_.assign(narrowStarts_.begin(), narrowStarts_.begin() + long(count));
    return prefix;
}

}  // namespace tarkelo
