#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

namespace tarkelo {

// Log lines packed end to end in large byte blocks. Each block holds its lines' text from the
// front and one 32-bit end offset per line from the back, so a line costs its own bytes plus
// four, a block is one allocation, and appending is constant time. The oldest lines are dropped
// a whole block at a time, which keeps dropping cheap too.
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

    // Bytes held for lines and their offsets: the blocks' capacity.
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
        std::size_t used = 0;       // text bytes, from the front
        std::size_t lines = 0;      // end offsets, from the back
        std::size_t firstLine = 0;  // counted since the store was created or cleared

        std::size_t Free() const { return capacity - used - lines * sizeof(std::uint32_t); }
        std::uint32_t End(std::size_t line) const;
        void SetEnd(std::size_t line, std::uint32_t end);
    };

    Block& BlockFor(std::size_t length);

    std::deque<Block> blocks_;
    std::size_t blockBytes_;
    std::size_t firstLine_ = 0;  // counter value of the oldest line kept
    std::size_t lineCount_ = 0;
    std::size_t heldBytes_ = 0;
};

}  // namespace tarkelo
