#include <tolvane/detail/TextArena.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace tolvane::detail {
namespace {

constexpr std::uint32_t kFirstHeapBlock = 512;
constexpr std::uint32_t kLargestBlock = 64 * 1024;

}  // namespace

// Each block is copied with the bytes in use and no more: the Refs stay
// valid, and the next text goes into a block of its own.
TextArena::TextArena(const TextArena& other) : ownUsed_(other.ownUsed_) {
    std::vector<Block> blocks;
    blocks.reserve(other.blocks_.size());
    for (const Block& b : other.blocks_) {
        Block copy;
        copy.data = std::make_unique_for_overwrite<char[]>(std::max<std::uint32_t>(b.used, 1));
        if (b.used != 0) std::memcpy(copy.data.get(), b.data.get(), b.used);
        copy.capacity = copy.used = b.used;
        blocks.push_back(std::move(copy));
    }
    blocks_ = std::move(blocks);
    if (ownUsed_ != 0) std::memcpy(own_, other.own_, ownUsed_);
}

TextArena& TextArena::operator=(const TextArena& other) {
    if (this != &other) {
        TextArena copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TextArena::Ref TextArena::StoreInNewBlock(std::string_view text) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    const auto size = static_cast<std::uint32_t>(text.size());
    const std::uint32_t next =
        blocks_.empty()
            ? kFirstHeapBlock
            : std::min(kLargestBlock, std::max(kFirstHeapBlock, 2 * blocks_.back().capacity));
    const std::uint32_t capacity = std::max(next, size);
    // Room in the list first, then the block: a failure of either leaves the
    // arena as it was.
    if (blocks_.size() == blocks_.capacity())
        blocks_.reserve(std::max<std::size_t>(8, 2 * blocks_.size()));
    Block block;
    block.data = std::make_unique_for_overwrite<char[]>(capacity);
    block.capacity = capacity;
    blocks_.push_back(std::move(block));
    Block& b = blocks_.back();
    std::memcpy(b.data.get() + b.used, text.data(), size);
    const Ref ref{static_cast<std::uint32_t>(blocks_.size()), b.used, size};
    b.used += size;
    return ref;
}

void TextArena::Clear() noexcept {
    ownUsed_ = 0;
    if (blocks_.empty()) return;
    blocks_.resize(1);
    blocks_.front().used = 0;
}

}  // namespace tolvane::detail
