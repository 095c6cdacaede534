#include "log/line_store.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

namespace tarkelo {

namespace {
// A line's end offset must fit the 32-bit table entry; no serial read comes near this.
constexpr std::size_t kMaxLineBytes = std::numeric_limits<std::uint32_t>::max();
}  // namespace

LineStore::LineStore(std::size_t blockBytes) : blockBytes_(std::max<std::size_t>(blockBytes, 1)) {}

void LineStore::SetBlockBytes(std::size_t blockBytes) {
    blockBytes_ = std::max<std::size_t>(blockBytes, 1);
}

std::size_t LineStore::TableBytes(const Block& block) {
    return block.ends.capacity() * sizeof(std::uint32_t);
}

void LineStore::Seal(Block& block) {
    heldBytes_ -= TableBytes(block);
    block.ends.shrink_to_fit();
    heldBytes_ += TableBytes(block);
}

LineStore::Block& LineStore::BlockFor(std::size_t length) {
    if (!blocks_.empty() && blocks_.back().capacity - blocks_.back().used >= length) {
        return blocks_.back();
    }
    if (!blocks_.empty())
        Seal(blocks_.back());
    Block block;
    block.capacity = std::max(blockBytes_, length);
    // Left uninitialised on purpose: pages are only touched as lines are written.
    block.bytes.reset(new char[block.capacity]);
    block.firstLine = firstLine_ + lineCount_;
    heldBytes_ += block.capacity;
    blocks_.push_back(std::move(block));
    return blocks_.back();
}

void LineStore::Append(std::string_view prefix, std::string_view text) {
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
    const std::size_t tableBefore = TableBytes(block);
    block.ends.push_back(static_cast<std::uint32_t>(block.used));
    heldBytes_ += TableBytes(block) - tableBefore;
    ++lineCount_;
}

std::string_view LineStore::At(std::size_t index) const {
    assert(index < lineCount_);
    const std::size_t line = firstLine_ + index;
    auto after = std::upper_bound(blocks_.begin(), blocks_.end(), line,
                                  [](std::size_t l, const Block& b) { return l < b.firstLine; });
    const Block& block = *(after - 1);
    const std::size_t inBlock = line - block.firstLine;
    const std::size_t begin = inBlock == 0 ? 0 : block.ends[inBlock - 1];
    return {block.bytes.get() + begin, block.ends[inBlock] - begin};
}

std::size_t LineStore::OldestBlockLines() const {
    return blocks_.empty() ? 0 : blocks_.front().ends.size();
}

void LineStore::DropOldestBlock() {
    if (blocks_.empty())
        return;
    const Block& oldest = blocks_.front();
    const std::size_t lines = oldest.ends.size();
    heldBytes_ -= oldest.capacity + TableBytes(oldest);
    firstLine_ += lines;
    lineCount_ -= lines;
    blocks_.pop_front();
}

void LineStore::Clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    firstLine_ = 0;
    lineCount_ = 0;
    heldBytes_ = 0;
}

}  // namespace tarkelo
