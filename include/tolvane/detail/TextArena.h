// Internal to Tolvane, not API: the storage a builder keeps its texts in. It
// may change in any version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::detail {

// Texts copied into blocks the arena owns, which never move once made: a
// text costs its bytes and no heap block of its own. Blocks start at 512
// bytes and double up to 64 KiB; a longer text gets a block of its size.
// A text is found again by its Ref, the same in a copy of the arena.
class TextArena {
  public:
    struct Ref {
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };

    TextArena() = default;
    // A copy holds the same texts under the same Refs; running out of memory
    // throws std::bad_alloc with the target as it was.
    TextArena(const TextArena& other);
    TextArena& operator=(const TextArena& other);
    TextArena(TextArena&&) noexcept = default;
    TextArena& operator=(TextArena&&) noexcept = default;
    ~TextArena() = default;

    // Copies the text in. Throws std::bad_alloc, and stores nothing, when
    // memory runs out or the text is 4 GiB or longer.
    Ref Store(std::string_view text);
    [[nodiscard]] std::string_view View(Ref ref) const noexcept {
        if (ref.size == 0) return {};
        return {blocks_[ref.block].data.get() + ref.offset, ref.size};
    }
    // Forgets every text; keeps the first block for the next ones.
    void Clear() noexcept;

  private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::uint32_t capacity = 0;
        std::uint32_t used = 0;
    };
    std::vector<Block> blocks_;
};

}  // namespace tolvane::detail
