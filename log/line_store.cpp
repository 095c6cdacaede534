/*
 * Append copies a line behind the text already in the newest block, or starts a block when it does
 * not fit, and records where the line ends. At finds the block by binary search and cuts the line
 * out between two neighbouring ends. Blocks are numbered by a running line count that drops do not
 * reset, so removing the front block leaves the firstLine of the others valid.
 */
#include "log/line_store.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarkelo {

namespace {
constexpr std::size_t kOffsetBytes = sizeof(std::uint32_t);
// A line's end offset must fit its 32-bit slot; no serial read comes near this.
constexpr std::size_t kMaxLineBytes = std::numeric_limits<std::uint32_t>::max() - kOffsetBytes;
}  // namespace

std::uint32_t LineStore::Block::End(std::size_t line) const {
    std::uint32_t end = 0;
    std::memcpy(&end, bytes.get() + capacity - (line + 1) * kOffsetBytes, kOffsetBytes);
    return end;
}

void LineStore::Block::SetEnd(std::size_t line, std::uint32_t end) {
    std::memcpy(bytes.get() + capacity - (line + 1) * kOffsetBytes, &end, kOffsetBytes);
}

LineStore::LineStore(std::size_t blockBytes) {
    SetBlockBytes(blockBytes);
}

void LineStore::SetBlockBytes(std::size_t blockBytes) {
    blockBytes_ = std::max<std::size_t>(blockBytes, 1);
}

LineStore::Block& LineStore::BlockFor(std::size_t length) {
    const std::size_t needed = length + kOffsetBytes;
    if (!blocks_.empty() && blocks_.back().Free() >= needed)
        return blocks_.back();
    Block block;
    // A line too long for the usual size gets a block that just fits: with 256-byte blocks, 300
    // bytes of text make one of 304.
    block.capacity = std::max(blockBytes_, needed);
    // Left uninitialised on purpose: pages are only touched as lines are written.
    block.bytes.reset(new char[block.capacity]);
    block.firstLine = firstLine_ + lineCount_;
    heldBytes_ += block.capacity;
    blocks_.push_back(std::move(block));
    return blocks_.back();
}

void LineStore::Append(std::string_view prefix, std::string_view text) {
    // An overlong line is cut at its end, and the prefix is kept before the text.
    prefix = prefix.substr(0, kMaxLineBytes);
    text = text.substr(0, kMaxLineBytes - prefix.size());
    const std::size_t length = prefix.size() + text.size();
    Block& block = BlockFor(length);
    char* out = block.bytes.get() + block.used;
    if (!prefix.empty())
        std::memcpy(out, prefix.data(), prefix.size());
    if (!text.empty())
        std::memcpy(out + prefix.size(), text.data(), text.size());
    block.used += length;
    // The slot index is the line count before this line is added, and the end already includes its
    // text.
    block.SetEnd(block.lines, static_cast<std::uint32_t>(block.used));
    ++block.lines;
    ++lineCount_;
}

std::string_view LineStore::At(std::size_t index) const {
    assert(index < lineCount_);
    const std::size_t line = firstLine_ + index;
    auto after = std::upper_bound(blocks_.begin(), blocks_.end(), line,
                                  [](std::size_t l, const Block& b) { return l < b.firstLine; });
    const Block& block = *(after - 1);
    const std::size_t inBlock = line - block.firstLine;
    const std::size_t begin = inBlock == 0 ? 0 : block.End(inBlock - 1);
    return {block.bytes.get() + begin, block.End(inBlock) - begin};
}

std::size_t LineStore::OldestBlockLines() const {
    return blocks_.empty() ? 0 : blocks_.front().lines;
}

void LineStore::DropOldestBlock() {
    if (blocks_.empty())
        return;
    const Block& oldest = blocks_.front();
    // The totals are taken from the block before pop_front destroys it.
    heldBytes_ -= oldest.capacity;
    firstLine_ += oldest.lines;
    lineCount_ -= oldest.lines;
    blocks_.pop_front();
}

void LineStore::Clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    firstLine_ = 0;
    lineCount_ = 0;
    heldBytes_ = 0;
#if defined(__GLIBC__)
    // Blocks that came from the heap rather than their own mappings would otherwise stay with
    // the process; an operator who empties a big log expects the memory back.
    malloc_trim(0);
#endif
}

}  // namespace tarkelo
