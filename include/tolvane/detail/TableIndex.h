// Internal to Tolvane, not API: the index clsSELECT keeps of its tables by
// name and by alias once it has many. It may change in any version.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tolvane::detail {

// Hashes a std::string and a std::string_view alike, so that a lookup by a
// view needs no string of its own.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};

// Text -> position of the first table with that name (or alias).
using FirstTableIndex = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;

}  // namespace tolvane::detail
