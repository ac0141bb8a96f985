// Internal to Tolvane, not API: what the add operations take besides a
// SqlValue, a text of the caller's or any range of values that convert to
// SqlValue. It may change in any version.
#pragma once

#include <concepts>
#include <iterator>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "../SqlValue.h"

namespace tolvane::detail {

// The text arguments an add operation takes as a text of its own: a
// std::string, a std::string_view, a C string (a string literal decays to
// one). No number, and no null pointer constant, is one.
template <class T>
inline constexpr bool kIsTextArgument =
    std::is_same_v<std::decay_t<T>, std::string> ||
    std::is_same_v<std::decay_t<T>, std::string_view> ||
    std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;

inline std::string_view TextOf(std::string_view text) noexcept {
    return text;
}
// A null pointer is the absent text, which is the empty text.
inline std::string_view TextOf(const char* text) noexcept {
    return text ? std::string_view(text) : std::string_view();
}

// Whether a type is a character: a range of them is a text, never a list
// of one-character values.
template <class T>
inline constexpr bool kIsCharacter =
    std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char> ||
    std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
    std::is_same_v<T, char32_t>;

// std::vector<long long>, std::array<std::string, 3>, std::set<int>, ...;
// not a std::string, a std::string_view or a string literal, whose
// characters would each become a value: "tea" is no list of 't', 'e', 'a'.
template <class Range>
concept SqlValueRange = std::ranges::input_range<const Range> &&
    std::convertible_to<std::ranges::range_reference_t<const Range>, SqlValue> &&
    !kIsCharacter<std::remove_cvref_t<std::ranges::range_value_t<const Range>>>;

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
