// Shared pieces of the fuzz targets: reading typed values out of the fuzzer's
// bytes, and the checks every rendering must pass.
//
// The reference readers here are written from the rules of the number and
// date notations, not from the builders' code, so that the targets compare two
// independent readings of the same input.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <tolvane/SqlRender.h>

namespace tolvane::fuzz {

// Reports a broken invariant with the text involved and stops, so that
// libFuzzer records the input.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    if (!detail.empty()) {
        std::fprintf(stderr, "  <");
        for (const unsigned char c : detail) {
            if (c >= 0x20 && c < 0x7f)
                std::fputc(c, stderr);
            else
                std::fprintf(stderr, "\\x%02x", c);
        }
        std::fprintf(stderr, ">\n");
    }
    std::abort();
}

inline void Check(bool ok, const char* what, std::string_view detail = {}) {
    if (!ok) Fail(what, detail);
}

// Consumes the fuzzer's bytes front to back; past the end it yields zeros.
class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : p_(reinterpret_cast<const char*>(data)), n_(size) {}

    [[nodiscard]] bool empty() const { return n_ == 0; }

    std::uint8_t Byte() {
        if (n_ == 0) return 0;
        --n_;
        return static_cast<std::uint8_t>(*p_++);
    }
    std::uint64_t Bits(int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | Byte();
        return v;
    }
    std::string_view Bytes(std::size_t len) {
        len = len < n_ ? len : n_;
        std::string_view s(p_, len);
        p_ += len;
        n_ -= len;
        return s;
    }
    std::string_view Rest() { return Bytes(n_); }

    // A short text: a length byte, then that many bytes.
    std::string_view Text() { return Bytes(Byte() % 24); }

    // A data type code: mostly the table's codes and its neighbours, now and
    // then any 32-bit value.
    SqlDataType DataType() {
        const std::uint8_t b = Byte();
        if (b < 240) return static_cast<SqlDataType>(b % 8 - 1);  // -1 .. 6
        return static_cast<SqlDataType>(static_cast<std::int32_t>(Bits(4)));
    }
    SqlOperator Operator() {
        const std::uint8_t b = Byte();
        if (b < 240) return static_cast<SqlOperator>(b % 12 - 1);  // -1 .. 10
        return static_cast<SqlOperator>(static_cast<std::int32_t>(Bits(4)));
    }

    // A value of any kind, texts included.
    SqlValue Value() {
        using namespace std::chrono;
        switch (Byte() % 9) {
            case 0:
                return {};
            case 1:
                return SqlValue::Null();
            case 2:
                return static_cast<long long>(Bits(8));
            case 3:
                return static_cast<unsigned long long>(Bits(8));
            case 4: {
                const std::uint64_t bits = Bits(8);
                double x;
                std::memcpy(&x, &bits, sizeof x);
                return x;
            }
            case 5:
                return Byte() % 2 == 0;
            case 6: {
                const auto y = static_cast<std::int16_t>(Bits(2));
                const auto m = Byte(), d = Byte();
                return year_month_day{year{y}, month{m}, day{d}};
            }
            case 7:
                return local_seconds{seconds{static_cast<long long>(Bits(8))}};
            default:
                return SqlValue(std::string(Text()));
        }
    }

  private:
    const char* p_;
    std::size_t n_;
};

// Renders, or reports the failure as nullopt; any other exception escapes
// and is a finding.
inline std::optional<std::string> TryRender(const SqlValue& v, SqlDataType type, bool flag) {
    try {
        return RenderValue(v, type, flag);
    } catch (const SqlRenderError&) {
        return std::nullopt;
    }
}

inline std::size_t CountApostrophes(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s)
        n += c == '\'';
    return n;
}

// Strips the outer apostrophes of a quoted text and halves the inner ones;
// nullopt when `quoted` is no well-formed quoted text (a single apostrophe
// inside, or no apostrophes around it).
inline std::optional<std::string> Unquote(std::string_view quoted) {
    if (quoted.size() < 2 || quoted.front() != '\'' || quoted.back() != '\'') return std::nullopt;
    quoted = quoted.substr(1, quoted.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        out.push_back(quoted[i]);
        if (quoted[i] == '\'') {
            if (i + 1 >= quoted.size() || quoted[i + 1] != '\'') return std::nullopt;
            ++i;
        }
    }
    return out;
}

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// -?[0-9]+(\.[0-9]*[1-9])? and, stricter still, no leading zeros and no "-0".
inline bool IsGeneralNumber(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    const std::size_t whole = i;
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    if (i == whole) return false;
    if (s[whole] == '0' && i - whole > 1) return false;  // leading zero
    if (i < s.size()) {
        if (s[i] != '.' || i + 1 >= s.size() || s.back() == '0') return false;
        for (std::size_t j = i + 1; j < s.size(); ++j)
            if (!IsDigit(s[j])) return false;
    }
    return !(s == "-0");
}

// -?[0-9]{1,3}(,[0-9]{3})*\.[0-9]{2}, without leading zeros in the first group
// (except the single 0 of a magnitude below one) and without "-0.00".
inline bool IsStandardNumber(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    const std::size_t first = i;
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    const std::size_t lead = i - first;
    if (lead < 1 || lead > 3 || (s[first] == '0' && lead > 1)) return false;
    while (i < s.size() && s[i] == ',') {
        if (i + 3 >= s.size() || !IsDigit(s[i + 1]) || !IsDigit(s[i + 2]) || !IsDigit(s[i + 3]))
            return false;
        i += 4;
    }
    if (s[first] == '0' && i - first > 1) return false;  // 0,123.00
    if (s.size() != i + 3 || s[i] != '.' || !IsDigit(s[i + 1]) || !IsDigit(s[i + 2])) return false;
    return !(s == "-0.00");
}

// The General number text that a number text stands for, read by the rules
// of the notation: blanks around it dropped; an optional sign; digits with at
// most one "." and at least one digit, where a "," between two digits before
// the "." is a grouping mark; an optional exponent. A number whose leading
// digit has a decimal exponent above 308 or below -324 does not read.
inline std::optional<std::string> ReferenceGeneral(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::string whole, fraction;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (IsDigit(c)) {
            (point ? fraction : whole).push_back(c);
        } else if (c == '.' && !point) {
            point = true;
        } else if (c == ',' && !point && i > 0 && IsDigit(s[i - 1]) && i + 1 < s.size() &&
                   IsDigit(s[i + 1])) {
            // grouping mark
        } else {
            break;
        }
    }
    if (whole.empty() && fraction.empty()) return std::nullopt;
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
        if (i >= s.size() || !IsDigit(s[i])) return std::nullopt;
        for (; i < s.size() && IsDigit(s[i]); ++i)
            exponent = exponent > 100'000'000'000LL ? exponent : exponent * 10 + (s[i] - '0');
        if (negativeExponent) exponent = -exponent;
    }
    if (i != s.size()) return std::nullopt;

    const std::string digits = whole + fraction;
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos) return std::string("0");
    const long long lead =
        static_cast<long long>(whole.size()) - 1 - static_cast<long long>(firstNonZero) + exponent;
    if (lead > 308 || lead < -324) return std::nullopt;

    // Move the point by the exponent, then trim the zeros on both sides.
    std::string significant = digits.substr(firstNonZero);
    long long pointAt = lead + 1;  // digits of `significant` before the point
    std::string out = negative ? "-" : "";
    if (pointAt <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-pointAt), '0');
        out += significant;
    } else if (pointAt >= static_cast<long long>(significant.size())) {
        out += significant;
        out.append(static_cast<std::size_t>(pointAt) - significant.size(), '0');
    } else {
        out += significant.substr(0, static_cast<std::size_t>(pointAt));
        out += '.';
        out += significant.substr(static_cast<std::size_t>(pointAt));
    }
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0')
            out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    return out;
}

// The Standard text of a General number text: rounded to hundredths half
// away from zero, grouped by threes, no minus sign when it rounds to zero.
inline std::string StandardOf(std::string_view general) {
    bool negative = false;
    if (!general.empty() && general.front() == '-') {
        negative = true;
        general.remove_prefix(1);
    }
    const std::size_t dot = general.find('.');
    std::string whole(general.substr(0, dot));
    std::string fraction(dot == std::string_view::npos ? "" : general.substr(dot + 1));
    fraction.append(3, '0');
    std::string hundredths = whole + fraction.substr(0, 2);
    if (fraction[2] >= '5') {
        std::size_t k = hundredths.size();
        while (k > 0 && hundredths[k - 1] == '9')
            hundredths[--k] = '0';
        if (k == 0)
            hundredths.insert(0, 1, '1');
        else
            ++hundredths[k - 1];
    }
    const std::size_t firstNonZero = hundredths.find_first_not_of('0');
    const bool zero = firstNonZero == std::string::npos;
    hundredths.erase(0, std::min(firstNonZero, hundredths.size()));
    while (hundredths.size() < 3)
        hundredths.insert(0, 1, '0');
    const std::string digits = hundredths.substr(0, hundredths.size() - 2);
    std::string out = negative && !zero ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out + "." + hundredths.substr(hundredths.size() - 2);
}

// A day of the proleptic Gregorian calendar, with a year wide enough for any
// day a local_seconds can name.
struct CivilDate {
    long long year;
    unsigned month, day;
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// The calendar repeats itself every 400 years, which are exactly 146,097
// days. std::chrono's years stop at -32767 and 32767; where a year or a day
// count lies beyond, the checks below move it by whole cycles into that range,
// let chrono do the calendar, and move the year back.
inline constexpr long long kCycleYears = 400;
inline constexpr long long kCycleDays = 146097;

inline long long FloorDiv(long long a, long long b) {
    return a / b - (a % b < 0 ? 1 : 0);
}

// Whether d is a day of month m in year y.
inline bool ValidDay(long long y, unsigned m, unsigned d) {
    using namespace std::chrono;
    if (y < static_cast<int>(year::min()) || y > static_cast<int>(year::max()))
        y -= FloorDiv(y, kCycleYears) * kCycleYears;  // 0 to 399, same leap years
    return year_month_day{year{static_cast<int>(y)}, month{m}, day{d}}.ok();
}

// The day `days` days after 1970-01-01.
inline CivilDate CivilFromDays(long long count) {
    using namespace std::chrono;
    const long long first = sys_days{year::min() / January / 1}.time_since_epoch().count();
    const long long last = sys_days{year::max() / December / 31}.time_since_epoch().count();
    long long cycles = 0;
    if (count < first || count > last) {
        cycles = FloorDiv(count, kCycleDays);
        count -= cycles * kCycleDays;  // a day of 1970 to 2369
    }
    const year_month_day ymd{sys_days{days{count}}};
    return {static_cast<int>(ymd.year()) + cycles * kCycleYears, static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day())};
}

// The day of a date-time. floor<days> is exact over all of local_seconds: it
// divides, and multiplies back only a quotient no larger than the seconds.
inline CivilDate CivilOf(std::chrono::local_seconds t) {
    return CivilFromDays(std::chrono::floor<std::chrono::days>(t).time_since_epoch().count());
}

inline bool ReadDigits(std::string_view s, std::size_t pos, std::size_t len, unsigned& v) {
    if (pos + len > s.size()) return false;
    v = 0;
    for (std::size_t i = pos; i < pos + len; ++i) {
        if (!IsDigit(s[i])) return false;
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return true;
}

// hh:mm:ss, or also hh:mm when seconds are optional, making up all of s.
inline bool IsTime(std::string_view s, bool secondsOptional) {
    unsigned h, m, sec = 0;
    if (s.size() != 8 && !(secondsOptional && s.size() == 5)) return false;
    if (!ReadDigits(s, 0, 2, h) || s[2] != ':' || !ReadDigits(s, 3, 2, m)) return false;
    if (s.size() == 8 && (s[5] != ':' || !ReadDigits(s, 6, 2, sec))) return false;
    return h < 24 && m < 60 && sec < 60;
}

// The year that starts at `pos`: all the digits there, at least four and at
// most `maxDigits`. `end` is set past them.
inline bool ReadYear(std::string_view s, std::size_t pos, std::size_t maxDigits, std::size_t& end,
                     long long& y) {
    end = pos;
    y = 0;
    while (end < s.size() && IsDigit(s[end])) {
        if (end - pos == maxDigits) return false;
        y = y * 10 + (s[end++] - '0');
    }
    return end - pos >= 4;
}

// Dates with a four-digit year: yyyy-mm-dd, optionally with " hh:mm:ss" or
// "Thh:mm:ss"; mm/dd/yyyy, optionally with " hh:mm" or " hh:mm:ss". With
// `anyYear` also the years that the text form of a date-time writes: up to
// twelve digits (a local_seconds reaches about 292 billion years) and, in
// yyyy-mm-dd, a minus sign before years before year 0.
inline std::optional<CivilDate> ReferenceDate(std::string_view s, bool anyYear = false) {
    const std::size_t maxDigits = anyYear ? 12 : 4;
    CivilDate date{};
    std::size_t end;
    bool secondsOptional;
    if (s.size() >= 6 && s[2] == '/' && s[5] == '/') {
        if (!ReadDigits(s, 0, 2, date.month) || !ReadDigits(s, 3, 2, date.day) ||
            !ReadYear(s, 6, maxDigits, end, date.year))
            return std::nullopt;
        if (end < s.size() && s[end] != ' ') return std::nullopt;
        secondsOptional = true;
    } else {
        const bool minus = anyYear && !s.empty() && s[0] == '-';
        if (!ReadYear(s, minus ? 1 : 0, maxDigits, end, date.year)) return std::nullopt;
        if (minus) date.year = -date.year;
        if (end + 6 > s.size() || s[end] != '-' || s[end + 3] != '-' ||
            !ReadDigits(s, end + 1, 2, date.month) || !ReadDigits(s, end + 4, 2, date.day))
            return std::nullopt;
        end += 6;
        if (end < s.size() && s[end] != ' ' && s[end] != 'T') return std::nullopt;
        secondsOptional = false;
    }
    if (end < s.size() && !IsTime(s.substr(end + 1), secondsOptional)) return std::nullopt;
    if (!ValidDay(date.year, date.month, date.day)) return std::nullopt;
    return date;
}

// mm/dd/yyyy and yyyy-mm-dd, the year with at least four digits and a minus
// sign before years before year 0.
inline std::string Mdy(const CivilDate& d) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%s%04lld", d.month, d.day, d.year < 0 ? "-" : "",
                  d.year < 0 ? -d.year : d.year);
    return buf;
}
inline std::string Iso(const CivilDate& d) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%04lld-%02u-%02u", d.year < 0 ? "-" : "",
                  d.year < 0 ? -d.year : d.year, d.month, d.day);
    return buf;
}
inline std::string QuotedMdy(const CivilDate& d) {
    return "'" + Mdy(d) + "'";
}

}  // namespace tolvane::fuzz
