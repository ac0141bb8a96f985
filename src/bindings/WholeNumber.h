// Whether the text of a Number parameter is a whole number of an integer
// type, the one question every binding helper asks of a number before it
// picks the type the value travels as. Private to the helpers; not installed.
#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

namespace tolvane::detail {

// True, with the value in `value`, when the whole text reads as an Int: an
// optional "-" (none for an unsigned Int) and decimal digits, within the
// range of Int. A Number parameter holds the General form, "-?digits" with
// an optional ".digits" fraction; from_chars stops at the "." of a fraction,
// and reports a whole number outside the range as out of range, so neither
// reads here. Neither does a "+", a blank or an empty text. `value` is left
// alone when false.
template <class Int>
bool ReadWholeNumber(std::string_view text, Int& value) noexcept {
    Int n{};
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (ec != std::errc() || ptr != end) return false;
    value = n;
    return true;
}

// Whether the whole text reads as an Int (see ReadWholeNumber).
template <class Int>
bool IsWholeNumber(std::string_view text) noexcept {
    Int n{};
    return ReadWholeNumber(text, n);
}

}  // namespace tolvane::detail
