#include <tolvane/SqlRender.h>
#include <tolvane/SqlValue.h>

#include <charconv>
#include <cmath>
#include <string>

#include "Dates.h"
#include "Rendering.h"

namespace tolvane {

SqlValue SqlValue::Null() noexcept {
    SqlValue v;
    v.data_.emplace<NullTag>();
    return v;
}

SqlValue::SqlValue(long long n) noexcept
    : data_(std::in_place_type<Whole>, Whole{n < 0 ? 0ULL - static_cast<unsigned long long>(n)
                                                   : static_cast<unsigned long long>(n),
                                             n < 0}) {}

// The text is copied on its own first and then moved in, so a copy that runs
// out of memory throws before the variant is touched: libstdc++ 12 leaves a
// variant whose copy constructor throws with an index its destructor cannot
// handle.
SqlValue::SqlValue(const SqlValue& other) {
    if (const std::string* s = std::get_if<std::string>(&other.data_)) {
        std::string copy(*s);
        data_.emplace<std::string>(std::move(copy));
    } else {
        data_ = other.data_;  // no alternative but the text allocates
    }
}

SqlValue& SqlValue::operator=(const SqlValue& other) {
    if (this != &other) {
        SqlValue copy(other);
        data_ = std::move(copy.data_);
    }
    return *this;
}

std::string_view SqlValue::text() const noexcept {
    const std::string* s = std::get_if<std::string>(&data_);
    return s ? std::string_view(*s) : std::string_view();
}

namespace detail {

std::string_view TextView(const ValueView& v, Scratch& scratch) {
    char* const begin = scratch.data();
    char* p = begin;
    switch (v.kind()) {
        case SqlValue::Kind::Nothing:
            return {};
        case SqlValue::Kind::Null:
            throw RenderFailure("null value has no text form", "a null has no text form");
        case SqlValue::Kind::Text:
            return v.text();
        case SqlValue::Kind::Integer: {
            const SqlValue::Whole& w = *v.whole();
            if (w.negative) *p++ = '-';
            p = std::to_chars(p, begin + kScratchSize, w.magnitude).ptr;
            break;
        }
        case SqlValue::Kind::Real: {
            const double x = *v.real();
            if (std::isnan(x)) return "NaN";
            if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
            if (x == 0) return "0";  // also -0
            // Shortest digits that read back as the same double, no exponent.
            p = std::to_chars(p, begin + kScratchSize, x, std::chars_format::fixed).ptr;
            break;
        }
        case SqlValue::Kind::Date:
            p = PutIsoDate(p, FromYmd(*v.date()));
            break;
        case SqlValue::Kind::DateTime: {
            long long sec;
            p = PutIsoDate(p, SplitDateTime(*v.dateTime(), sec));
            *p++ = ' ';
            p = PutDigits2(p, static_cast<unsigned>(sec / 3600));
            *p++ = ':';
            p = PutDigits2(p, static_cast<unsigned>(sec / 60 % 60));
            *p++ = ':';
            p = PutDigits2(p, static_cast<unsigned>(sec % 60));
            break;
        }
        case SqlValue::Kind::Boolean:
            return *v.boolean() ? "True" : "False";
    }
    return {begin, static_cast<std::size_t>(p - begin)};
}

}  // namespace detail

std::string TextForm(const SqlValue& varVal) {
    detail::Scratch scratch;
    return std::string(detail::TextView(varVal, scratch));
}

}  // namespace tolvane
