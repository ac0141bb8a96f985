#include "Writer.h"

#include <algorithm>

namespace tolvane::detail {

// Within the capacity the string grows by a chunk at a time, so that the
// zero-fill of resize touches bytes just before they are written over; past
// it by what is asked, and std::string doubles its capacity.
void Writer::Grow(std::size_t n) {
    constexpr std::size_t kChunk = 4096;
    const auto used = static_cast<std::size_t>(p_ - out_.data());
    std::size_t size = used + n;
    if (size <= out_.capacity()) size = std::min(out_.capacity(), used + std::max(n, kChunk));
    out_.resize(size);
    p_ = out_.data() + used;
    end_ = out_.data() + out_.size();
}

}  // namespace tolvane::detail
