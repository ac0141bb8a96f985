#include "SqlRender.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Room for the text form of any non-text value. The longest is a double in
// plain notation: the smallest subnormal has 323 zeros after "0.".
constexpr std::size_t kScratchSize = 400;
using Scratch = std::array<char, kScratchSize>;

// Magnitudes whose leading digit has a decimal exponent outside this range do
// not read as a number: they lie beyond a double's range, and accepting them
// would let a few bytes of input such as 1e999999999 expand without bound.
constexpr long long kMaxLeadExponent = 308;
constexpr long long kMinLeadExponent = -324;

// At least two digits.
char* PutDigits2(char* p, unsigned v) {
    if (v < 10) *p++ = '0';
    return std::to_chars(p, p + 12, v).ptr;
}

// At least four digits, with a minus sign before years before year 0.
char* PutYear(char* p, long long year) {
    const unsigned long long y = year < 0 ? 0ULL - static_cast<unsigned long long>(year)
                                          : static_cast<unsigned long long>(year);
    if (year < 0) *p++ = '-';
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, y).ptr;
    for (auto n = end - digits; n < 4; ++n)
        *p++ = '0';
    std::memcpy(p, digits, static_cast<std::size_t>(end - digits));
    return p + (end - digits);
}

// A date of the proleptic Gregorian calendar, with a year wide enough for
// any second a local_seconds can hold (year_month_day stops at +-32767).
struct CivilDate {
    long long year;
    unsigned month;
    unsigned day;
};

bool IsLeapYear(long long y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

bool IsValidDate(const CivilDate& d) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.month < 1 || d.month > 12 || d.day < 1) return false;
    return d.day <= (d.month == 2 && IsLeapYear(d.year) ? 29 : kDays[d.month - 1]);
}

CivilDate FromYmd(const std::chrono::year_month_day& ymd) {
    return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day())};
}

// Days since 1970-01-01 to a calendar date, in 400-year eras.
CivilDate FromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<long long>(yoe) + era * 400 + (m <= 2 ? 1 : 0), m,
            doy - (153 * mp + 2) / 5 + 1};
}

// Splits a date-time into its day and the seconds into that day, without
// the overflow that chrono's floor has near the limits of its range.
CivilDate SplitDateTime(std::chrono::local_seconds tp, long long& secondOfDay) {
    const long long s = tp.time_since_epoch().count();
    long long days = s / 86400;
    secondOfDay = s % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    return FromDays(days);
}

char* PutIsoDate(char* p, const CivilDate& d) {
    p = PutYear(p, d.year);
    *p++ = '-';
    p = PutDigits2(p, d.month);
    *p++ = '-';
    return PutDigits2(p, d.day);
}

// The text form of a value: a view of the stored text, or of `scratch`.
std::string_view TextView(const SqlValue& v, Scratch& scratch) {
    char* const begin = scratch.data();
    char* p = begin;
    switch (v.kind()) {
        case SqlValue::Kind::Nothing:
            return {};
        case SqlValue::Kind::Null:
            throw SqlRenderError("null value has no text form");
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

// ---- Numbers --------------------------------------------------------------

// Room for the digits of a number: on the stack for the lengths numbers
// usually have, on the heap past them. Keeping the digits off std::string
// (its resizes, moves and the rounding's inserts) took W3's build of 32,766
// numeric texts from 2.07 to 1.74 ms (600 to 486 instructions per value).
class DigitStore {
  public:
    char* Get(std::size_t n) {
        if (n <= sizeof small_) return small_;
        heap_.resize(n);
        return heap_.data();
    }

  private:
    char small_[64];
    std::string heap_;
};

// An exact decimal: (-1)^negative * digits * 10^exponent, where digits has no
// leading or trailing zeros; zero has no digits. The digits live in the
// DigitStore that ReadNumber was given.
struct Decimal {
    bool negative = false;
    std::string_view digits;
    long long exponent = 0;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Optional sign, digits with at most one "." and at least one digit, optional
// exponent; blanks around it are dropped, and a "," between two digits before
// the decimal separator is a grouping mark.
bool ReadNumber(std::string_view s, Decimal& d, DigitStore& store) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    std::size_t i = 0;
    const std::size_t n = s.size();
    d = Decimal{};
    if (i < n && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';

    // Every digit is copied, leading zeros too (skipped afterwards), and the
    // count of fraction digits is taken from where the "." was, so a digit
    // costs no branch of its own: W3's build 1.74 -> 1.24 ms, the
    // hand-written baseline 1.44 ms in the same run.
    bool inFraction = false;
    char* const first = store.Get(n - i);  // no more digits than characters
    char* w = first;
    char* fraction = nullptr;
    for (; i < n; ++i) {
        const char c = s[i];
        if (IsDigit(c)) {
            *w++ = c;
        } else if (c == ',') {
            if (inFraction || i == 0 || !IsDigit(s[i - 1]) || i + 1 >= n || !IsDigit(s[i + 1]))
                return false;
        } else if (c == '.' && !inFraction) {
            inFraction = true;
            fraction = w;
        } else {
            break;
        }
    }
    if (w == first) return false;
    const long long fractionDigits = inFraction ? w - fraction : 0;
    const char* significant = first;
    while (significant != w && *significant == '0')
        ++significant;

    long long exponent = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
        if (i == n || !IsDigit(s[i])) return false;
        for (; i < n && IsDigit(s[i]); ++i) {
            // Saturate: anything this large is out of range unless the number is zero.
            if (exponent < 1'000'000'000'000LL) exponent = exponent * 10 + (s[i] - '0');
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (i != n) return false;

    const auto count = static_cast<std::size_t>(w - significant);
    std::size_t kept = count;
    while (kept > 0 && significant[kept - 1] == '0')
        --kept;
    d.exponent = exponent - fractionDigits + static_cast<long long>(count - kept);
    d.digits = std::string_view(significant, kept);
    if (d.digits.empty()) {
        d.negative = false;
        d.exponent = 0;
        return true;
    }
    const long long lead = d.exponent + static_cast<long long>(d.digits.size()) - 1;
    return lead <= kMaxLeadExponent && lead >= kMinLeadExponent;
}

// "General number": plain decimal notation, no grouping, no trailing zeros.
void AppendGeneral(detail::Writer& out, const Decimal& d) {
    if (d.digits.empty()) {
        out.push_back('0');
        return;
    }
    if (d.negative) out.push_back('-');
    const long long n = static_cast<long long>(d.digits.size());
    if (d.exponent >= 0) {
        out.append(d.digits).append(static_cast<std::size_t>(d.exponent), '0');
    } else if (n > -d.exponent) {
        const auto point = static_cast<std::size_t>(n + d.exponent);
        const std::string_view digits = d.digits;
        out.append(digits.substr(0, point)).append(1, '.').append(digits.substr(point));
    } else {
        out.append("0.").append(static_cast<std::size_t>(-d.exponent - n), '0').append(d.digits);
    }
}

// "Standard": grouping marks and exactly two decimals, half away from zero.
void AppendStandard(detail::Writer& out, const Decimal& d) {
    // Hundredths as digits, rounded, with three spare places in front: one
    // for a carry out of the rounding and two for the zeros that make at
    // least three digits.
    const auto n = static_cast<long long>(d.digits.size());
    const long long shift = d.exponent + 2;
    DigitStore store;
    char* h = store.Get(static_cast<std::size_t>(shift >= 0 ? n + shift : n) + 3) + 3;
    std::size_t len = 0;
    if (shift >= 0) {
        if (n > 0) std::memcpy(h, d.digits.data(), d.digits.size());
        std::memset(h + n, '0', static_cast<std::size_t>(shift));
        len = static_cast<std::size_t>(n + shift);
    } else if (-shift <= n) {
        len = static_cast<std::size_t>(n + shift);
        if (len > 0) std::memcpy(h, d.digits.data(), len);
        if (d.digits[len] >= '5') {
            std::size_t k = len;
            while (k > 0 && h[k - 1] == '9')
                h[--k] = '0';
            if (k == 0) {
                *--h = '1';
                ++len;
            } else {
                ++h[k - 1];
            }
        }
    }
    const bool zero = std::string_view(h, len).find_first_not_of('0') == std::string_view::npos;
    while (len < 3) {
        *--h = '0';
        ++len;
    }

    if (d.negative && !zero) out.push_back('-');
    const std::size_t whole = len - 2;
    // The digits, a mark per three of them and ".".
    out.Room(len + whole / 3 + 1);
    std::size_t group = whole % 3 == 0 ? 3 : whole % 3;
    for (std::size_t i = 0; i < whole;) {
        out.Put(std::string_view(h + i, group));
        i += group;
        group = 3;
        if (i < whole) out.Put(',');
    }
    out.Put('.');
    out.Put(std::string_view(h + whole, 2));
}

// ---- Dates ----------------------------------------------------------------

bool ReadFixed(std::string_view s, std::size_t pos, std::size_t len, unsigned& value) {
    if (pos + len > s.size()) return false;
    value = 0;
    for (std::size_t i = pos; i < pos + len; ++i) {
        if (!IsDigit(s[i])) return false;
        value = value * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return true;
}

// hh:mm:ss (or hh:mm when seconds are optional) filling the rest of s.
bool ReadTime(std::string_view s, std::size_t pos, bool secondsOptional) {
    unsigned h, m, sec = 0;
    if (!ReadFixed(s, pos, 2, h) || pos + 2 >= s.size() || s[pos + 2] != ':' ||
        !ReadFixed(s, pos + 3, 2, m))
        return false;
    std::size_t end = pos + 5;
    if (end < s.size()) {
        if (s[end] != ':' || !ReadFixed(s, end + 1, 2, sec)) return false;
        end += 3;
    } else if (!secondsOptional) {
        return false;
    }
    return end == s.size() && h < 24 && m < 60 && sec < 60;
}

// A year of four to twelve digits starting at pos; `end` is set past it.
bool ReadYear(std::string_view s, std::size_t pos, std::size_t& end, long long& year) {
    end = pos;
    year = 0;
    while (end < s.size() && IsDigit(s[end]) && end - pos < 12)
        year = year * 10 + (s[end++] - '0');
    return end - pos >= 4;
}

// yyyy-mm-dd, optionally followed by " hh:mm:ss" or "Thh:mm:ss" (the text
// form of date values, so also with a minus sign or more year digits);
// mm/dd/yyyy, optionally followed by " hh:mm" or " hh:mm:ss". The time of
// day must be valid but is not kept.
bool ReadDate(std::string_view s, CivilDate& date) {
    std::size_t timeAt;
    bool secondsOptional;
    std::size_t end;
    if (s.size() >= 10 && s[2] == '/' && s[5] == '/') {
        if (!ReadFixed(s, 0, 2, date.month) || !ReadFixed(s, 3, 2, date.day) ||
            !ReadYear(s, 6, end, date.year))
            return false;
        timeAt = end + 1;
        secondsOptional = true;
        if (end < s.size() && s[end] != ' ') return false;
    } else {
        const bool beforeYearZero = !s.empty() && s[0] == '-';
        if (!ReadYear(s, beforeYearZero ? 1 : 0, end, date.year)) return false;
        if (beforeYearZero) date.year = -date.year;
        if (s.size() < end + 6 || s[end] != '-' || s[end + 3] != '-' ||
            !ReadFixed(s, end + 1, 2, date.month) || !ReadFixed(s, end + 4, 2, date.day))
            return false;
        end += 6;
        timeAt = end + 1;
        secondsOptional = false;
        if (end < s.size() && s[end] != ' ' && s[end] != 'T') return false;
    }
    if (!IsValidDate(date)) return false;
    return timeAt > s.size() || ReadTime(s, timeAt, secondsOptional);
}

// ---- Rendering ------------------------------------------------------------

// 'text' with every inner apostrophe doubled. Room for the text and its
// quotes is made once, then one byte more per apostrophe.
//
// With SSE2 (every x86-64) the text is copied and searched in one pass, 16
// bytes at a time: each block is stored whole, and only when it holds an
// apostrophe does the cursor stop after the first one, double it and go on
// from there. A block is stored only while at least 16 bytes of text are
// left, which the room made for the rest of the text covers. W2's quoting
// of 32,766 texts of 64 bytes took 325 us with a memchr and a memcpy per
// run and takes 176 us this way (a plain memcpy of the output: 62 us).
// Elsewhere, and for the last bytes, the text goes run by run.
void AppendQuoted(detail::Writer& out, std::string_view text) {
    out.Room(text.size() + 2);
    out.Put('\'');
#if defined(__SSE2__)
    // The cursor is kept in a local: a store through a char pointer could
    // alias the Writer's own, which would be reloaded after every store.
    const __m128i apostrophe = _mm_set1_epi8('\'');
    char* p = out.Cursor();
    while (text.size() >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), block);
        const auto hits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, apostrophe)));
        if (hits == 0) {
            p += 16;
            text.remove_prefix(16);
            continue;
        }
        const auto run = static_cast<std::size_t>(std::countr_zero(hits)) + 1;
        text.remove_prefix(run);
        out.SetCursor(p + run);
        out.Room(text.size() + 2);
        p = out.Cursor();
        *p++ = '\'';
    }
    // The last bytes one at a time, room made for each to be doubled: no
    // call for the up to 15 bytes most texts end with. With the general case
    // of AppendValue split off, W2: 549 -> 422 us.
    out.SetCursor(p);
    out.Room(2 * text.size() + 1);
    p = out.Cursor();
    for (const char c : text) {
        *p++ = c;
        if (c == '\'') *p++ = c;
    }
    *p++ = '\'';
    out.SetCursor(p);
#else
    for (;;) {
        const void* hit = std::memchr(text.data(), '\'', text.size());
        if (!hit) break;
        const auto run = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) + 1;
        out.Put(text.substr(0, run));
        text.remove_prefix(run);
        out.Room(text.size() + 2);
        out.Put('\'');
    }
    out.Put(text);
    out.Put('\'');
#endif
}

// A MySQL string literal under the default sql_mode, where a backslash
// escapes: apostrophes and backslashes doubled, a NUL byte written as \0.
void AppendQuotedMySql(detail::Writer& out, std::string_view text) {
    out.Room(text.size() + 2);
    out.Put('\'');
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\'' && c != '\\' && c != '\0') continue;
        out.Put(text.substr(run, i - run));
        // Two bytes for this one, the rest and the closing quote.
        out.Room(text.size() - i + 2);
        if (c == '\0') {
            out.Put("\\0");
        } else {
            out.Put(c);
            out.Put(c);
        }
        run = i + 1;
    }
    out.Put(text.substr(run));
    out.Put('\'');
}

// A text literal of the dialect.
void AppendQuotedText(detail::Writer& out, std::string_view text, SqlDialect dialect) {
    switch (dialect) {
        case SqlDialect::Standard:
            break;
        case SqlDialect::SQLite:
        case SqlDialect::PostgreSQL:
            // SQLite's parser stops at a NUL, PostgreSQL cannot store one in text.
            if (std::memchr(text.data(), '\0', text.size()))
                throw SqlRenderError("text holds a NUL byte");
            break;
        case SqlDialect::MySQL:
            AppendQuotedMySql(out, text);
            return;
    }
    AppendQuoted(out, text);
}

// Appends a parameter and writes its placeholder: "$n" for PostgreSQL,
// "?" elsewhere. Gives the parameter's text, to be filled by the caller.
std::string& AppendParameter(detail::Writer& out, const detail::Rendering& r,
                             SqlParameter::Type type) {
    std::vector<SqlParameter>& params = *r.parameters;
    params.push_back(SqlParameter{type, {}});
    if (r.dialect == SqlDialect::PostgreSQL) {
        char buf[24];
        buf[0] = '$';
        const char* end = std::to_chars(buf + 1, buf + sizeof buf, params.size()).ptr;
        out.append(buf, static_cast<std::size_t>(end - buf));
    } else {
        out.push_back('?');
    }
    return params.back().text;
}

// A text value: a literal of the dialect, or a Text parameter.
void AppendText(detail::Writer& out, std::string_view text, const detail::Rendering& r) {
    if (r.parameters)
        AppendParameter(out, r, SqlParameter::Type::Text).assign(text);
    else
        AppendQuotedText(out, text, r.dialect);
}

void AppendDate(detail::Writer& out, const SqlValue& v, std::string_view text,
                const detail::Rendering& r) {
    CivilDate date{};
    bool isDate;
    if (const auto* ymd = v.date()) {
        date = FromYmd(*ymd);
        isDate = IsValidDate(date);
    } else if (const auto* dateTime = v.dateTime()) {
        long long unused;
        date = SplitDateTime(*dateTime, unused);
        isDate = true;
    } else {
        isDate = v.kind() == SqlValue::Kind::Text && ReadDate(text, date);
    }
    if (!isDate) {
        AppendText(out, text, r);
        return;
    }
    // The engines' date types end at year 9999 and start at year 1.
    if (r.dialect != SqlDialect::Standard && (date.year < 1 || date.year > 9999))
        throw SqlRenderError("date outside years 1 to 9999");
    char buf[40];
    char* p = buf;
    if (r.parameters) {
        p = PutIsoDate(p, date);
        AppendParameter(out, r, SqlParameter::Type::Date)
            .assign(buf, static_cast<std::size_t>(p - buf));
        return;
    }
    *p++ = '\'';
    if (r.dialect == SqlDialect::Standard) {
        p = PutDigits2(p, date.month);
        *p++ = '/';
        p = PutDigits2(p, date.day);
        *p++ = '/';
        p = PutYear(p, date.year);
    } else {
        p = PutIsoDate(p, date);
    }
    *p++ = '\'';
    out.append(buf, static_cast<std::size_t>(p - buf));
}

bool EqualsIgnoringCase(std::string_view s, std::string_view lowerWord) {
    if (s.size() != lowerWord.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerWord[i]) return false;
    }
    return true;
}

// A boolean is itself, a number is true unless zero, a text is the word
// True or False in any case or else the number it reads as.
bool ReadBoolean(const SqlValue& v, std::string_view text, bool& result) {
    switch (v.kind()) {
        case SqlValue::Kind::Boolean:
            result = *v.boolean();
            return true;
        case SqlValue::Kind::Integer:
            result = v.whole()->magnitude != 0;
            return true;
        case SqlValue::Kind::Real:
            // NaN has no truth value.
            if (std::isnan(*v.real())) return false;
            result = *v.real() != 0;
            return true;
        case SqlValue::Kind::Text: {
            if (EqualsIgnoringCase(text, "true")) {
                result = true;
                return true;
            }
            if (EqualsIgnoringCase(text, "false")) {
                result = false;
                return true;
            }
            DigitStore store;
            Decimal d;
            if (!ReadNumber(text, d, store)) return false;
            result = !d.digits.empty();
            return true;
        }
        default:
            return false;
    }
}

constexpr std::array<std::string_view, 10> kOperatorSymbols = {
    "", "=", "<=", ">=", "<", ">", "<>", "LIKE", "IS NULL", "IS NOT NULL"};

}  // namespace

namespace detail {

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

void CheckListLength(std::size_t entries) {
    if (entries > kMaxListEntries) throw SqlRenderError("list too long to build");
}

std::string_view OperatorSymbol(SqlOperator eOperator) noexcept {
    const auto code = static_cast<std::int32_t>(eOperator);
    return code >= 1 && code <= 9 ? kOperatorSymbols[static_cast<std::size_t>(code)]
                                  : std::string_view();
}

void AppendTextForm(std::string& out, const SqlValue& varVal) {
    Scratch scratch;
    out.append(TextView(varVal, scratch));
}

namespace {

// Every value but a text written as a text literal.
void AppendTranslated(Writer& out, const SqlValue& varVal, SqlDataType eValDataType,
                      bool bDoNotTranslate, const Rendering& r) {
    Scratch scratch;
    const std::string_view text = TextView(varVal, scratch);
    if (bDoNotTranslate) {
        out.append(text);
        return;
    }
    if (text.empty()) return;
    switch (eValDataType) {
        case dtString:
            AppendText(out, text, r);
            return;
        case dtNumber:
        case dtStandard: {
            // A whole number's text form already is its General form.
            if (eValDataType == dtNumber && varVal.kind() == SqlValue::Kind::Integer) {
                if (r.parameters)
                    AppendParameter(out, r, SqlParameter::Type::Number).assign(text);
                else
                    out.append(text);
                return;
            }
            DigitStore store;
            Decimal d;
            if (!ReadNumber(text, d, store)) throw SqlRenderError("value is not a number");
            if (r.parameters) {
                const bool general = eValDataType == dtNumber;
                Writer param(
                    AppendParameter(
                        out, r, general ? SqlParameter::Type::Number : SqlParameter::Type::Text),
                    0);
                if (general)
                    AppendGeneral(param, d);
                else
                    AppendStandard(param, d);
                param.Finish();
            } else if (eValDataType == dtNumber) {
                AppendGeneral(out, d);
            } else if (r.dialect == SqlDialect::Standard) {
                AppendStandard(out, d);
            } else {
                // The grouping comma would split the number in two: one text.
                out.push_back('\'');
                AppendStandard(out, d);
                out.push_back('\'');
            }
            return;
        }
        case dtDate:
            AppendDate(out, varVal, text, r);
            return;
        case dtBoolean: {
            bool b;
            if (!ReadBoolean(varVal, text, b)) throw SqlRenderError("value is not a boolean");
            if (r.parameters)
                AppendParameter(out, r, SqlParameter::Type::Boolean).assign(1, b ? '1' : '0');
            else if (r.dialect == SqlDialect::PostgreSQL)
                out.append(b ? "TRUE" : "FALSE");
            else
                out.push_back(b ? '1' : '0');
            return;
        }
    }
    // Any other code renders as nothing.
}

}  // namespace

// The common case, quoted text, needs no text form of its own, nor the
// frame of the general case.
void AppendValue(Writer& out, const SqlValue& varVal, SqlDataType eValDataType,
                 bool bDoNotTranslate, const Rendering& r) {
    if (eValDataType == dtString && !bDoNotTranslate && varVal.kind() == SqlValue::Kind::Text) {
        const std::string_view text = varVal.text();
        if (!text.empty()) AppendText(out, text, r);
        return;
    }
    AppendTranslated(out, varVal, eValDataType, bDoNotTranslate, r);
}

void AppendComparison(detail::Writer& out, SqlOperator eOperator, const SqlValue& varVal,
                      SqlDataType eValDataType, bool bDoNotTranslate, const Rendering& r) {
    const std::string_view symbol = OperatorSymbol(eOperator);
    if (!symbol.empty()) out.append(1, ' ').append(symbol).push_back(' ');
    AppendValue(out, varVal, eValDataType, bDoNotTranslate, r);
}

std::size_t EstimateValueSize(const SqlValue& varVal) noexcept {
    return varVal.kind() == SqlValue::Kind::Text ? varVal.text().size() + 4 : 24;
}

}  // namespace detail

std::string TextForm(const SqlValue& varVal) {
    std::string out;
    detail::AppendTextForm(out, varVal);
    return out;
}

std::string RenderValue(const SqlValue& varVal, SqlDataType eValDataType, bool bDoNotTranslate) {
    std::string text;
    detail::Writer out(text, 0);
    detail::AppendValue(out, varVal, eValDataType, bDoNotTranslate);
    out.Finish();
    return text;
}

std::string RenderValue(const SqlValue& varVal, SqlDataType eValDataType, bool bDoNotTranslate,
                        SqlDialect dialect) {
    std::string text;
    detail::Writer out(text, 0);
    detail::AppendValue(out, varVal, eValDataType, bDoNotTranslate, detail::Rendering{dialect});
    out.Finish();
    return text;
}

std::string OperatorText(SqlOperator eOperator) {
    return std::string(detail::OperatorSymbol(eOperator));
}

std::string RenderComparison(SqlOperator eOperator, const SqlValue& varVal,
                             SqlDataType eValDataType, bool bDoNotTranslate) {
    std::string text;
    detail::Writer out(text, 0);
    detail::AppendComparison(out, eOperator, varVal, eValDataType, bDoNotTranslate);
    out.Finish();
    return text;
}

}  // namespace tolvane
