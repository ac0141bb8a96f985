// Internal to Tolvane, not API: what the typed IN-list operations take, any
// range of values that convert to SqlValue. It may change in any version.
#pragma once

#include <concepts>
#include <iterator>
#include <ranges>
#include <vector>

#include "../SqlValue.h"

namespace tolvane::detail {

// std::vector<long long>, std::array<std::string, 3>, std::set<int>, ...
template <class Range>
concept SqlValueRange = std::ranges::input_range<const Range> &&
    std::convertible_to<std::ranges::range_reference_t<const Range>, SqlValue>;

// The values of a range, each converted to SqlValue.
template <SqlValueRange Range>
std::vector<SqlValue> ToValues(const Range& values) {
    std::vector<SqlValue> out;
    if constexpr (std::ranges::sized_range<const Range>)
        out.reserve(static_cast<std::size_t>(std::ranges::size(values)));
    for (auto&& v : values)
        out.emplace_back(SqlValue(v));
    return out;
}

}  // namespace tolvane::detail
