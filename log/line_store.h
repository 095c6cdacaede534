#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace tarkelo {

// Log lines packed end to end in large byte blocks, with one 32-bit end offset per line.
// Appending is amortised constant time and costs the line's bytes plus about four; the
// oldest lines can only be dropped a whole block at a time, which keeps dropping cheap too.
class LineStore {
  public:
    static constexpr std::size_t kDefaultBlockBytes = std::size_t{1} << 20;

    explicit LineStore(std::size_t blockBytes = kDefaultBlockBytes);

    // Adds prefix + text as one line.
    void Append(std::string_view prefix, std::string_view text);

    std::size_t Size() const { return lineCount_; }
    bool Empty() const { return lineCount_ == 0; }
    // Line index counts from the oldest line kept. The view stays valid until that line's
    // block is dropped or the store is cleared.
    std::string_view At(std::size_t index) const;

    // Bytes held for lines: block capacity plus the offset tables.
    std::size_t HeldBytes() const { return heldBytes_; }
    std::size_t Blocks() const { return blocks_.size(); }
    // Lines in the oldest block, the ones DropOldestBlock would remove.
    std::size_t OldestBlockLines() const;
    void DropOldestBlock();
    void Clear();

    // Applies to blocks started from now on.
    void SetBlockBytes(std::size_t blockBytes);

  private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
        std::size_t firstLine = 0;        // counted since the store was created or cleared
        std::vector<std::uint32_t> ends;  // end offset of each line in this block
    };

    Block& BlockFor(std::size_t length);
    void Seal(Block& block);
    static std::size_t TableBytes(const Block& block);

    std::deque<Block> blocks_;
    std::size_t blockBytes_;
    std::size_t firstLine_ = 0;  // counter value of the oldest line kept
    std::size_t lineCount_ = 0;
    std::size_t heldBytes_ = 0;
};

}  // namespace tarkelo
