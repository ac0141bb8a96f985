// Internal to Tolvane, not API: the storage a builder keeps its texts in. It
// may change in any version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::detail {

// Texts copied into blocks the arena owns, which never move once made: a
// text costs its bytes and no heap block of its own. The first block is
// part of the arena itself, so that the few short names of a typical
// statement cost no allocation at all; the next are on the heap, starting at
// 512 bytes and doubling up to 64 KiB, and a longer text gets a block of its
// size. A text is found again by its Ref, the same in a copy of the arena.
class TextArena {
  public:
    struct Ref {
        std::uint32_t block = 0;  // 0: the arena's own block; i: blocks_[i - 1]
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };

    TextArena() = default;
    // A copy holds the same texts under the same Refs; running out of memory
    // throws std::bad_alloc with the target as it was.
    TextArena(const TextArena& other);
    TextArena& operator=(const TextArena& other);
    // A move takes the texts, the bytes of the arena's own block copied;
    // the source is left empty.
    TextArena(TextArena&& other) noexcept
        : blocks_(std::move(other.blocks_)), ownUsed_(other.ownUsed_) {
        if (ownUsed_ != 0) std::memcpy(own_, other.own_, ownUsed_);
        other.blocks_.clear();
        other.ownUsed_ = 0;
    }
    TextArena& operator=(TextArena&& other) noexcept {
        if (this != &other) {
            blocks_ = std::move(other.blocks_);
            ownUsed_ = other.ownUsed_;
            if (ownUsed_ != 0) std::memcpy(own_, other.own_, ownUsed_);
            other.blocks_.clear();
            other.ownUsed_ = 0;
        }
        return *this;
    }
    ~TextArena() = default;

    // Copies the text in. Throws std::bad_alloc, and stores nothing, when
    // memory runs out or the text is 4 GiB or longer. Inline while the
    // current block has room.
    [[gnu::always_inline]] Ref Store(std::string_view text) {
        if (text.empty()) return {};
        if (blocks_.empty()) {
            if (text.size() <= kOwnBlock - ownUsed_) {
                std::memcpy(own_ + ownUsed_, text.data(), text.size());
                const Ref ref{0, ownUsed_, static_cast<std::uint32_t>(text.size())};
                ownUsed_ += ref.size;
                return ref;
            }
        } else {
            Block& b = blocks_.back();
            if (text.size() <= b.capacity - b.used) {
                std::memcpy(b.data.get() + b.used, text.data(), text.size());
                const Ref ref{static_cast<std::uint32_t>(blocks_.size()), b.used,
                              static_cast<std::uint32_t>(text.size())};
                b.used += ref.size;
                return ref;
            }
        }
        return StoreInNewBlock(text);
    }
    [[nodiscard, gnu::always_inline]] std::string_view View(Ref ref) const noexcept {
        if (ref.size == 0) return {};
        const char* block = ref.block == 0 ? own_ : blocks_[ref.block - 1].data.get();
        return {block + ref.offset, ref.size};
    }
    // Forgets every text; keeps the first heap block, if any, for the next
    // ones.
    void Clear() noexcept;

  private:
    Ref StoreInNewBlock(std::string_view text);

    static constexpr std::uint32_t kOwnBlock = 192;

    struct Block {
        std::unique_ptr<char[]> data;
        std::uint32_t capacity = 0;
        std::uint32_t used = 0;
    };
    // Once a heap block is made, texts go to the heap blocks only.
    std::vector<Block> blocks_;
    std::uint32_t ownUsed_ = 0;
    char own_[kOwnBlock];  // NOLINT(modernize-avoid-c-arrays): left unwritten until used
};

}  // namespace tolvane::detail
