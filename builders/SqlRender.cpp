#include "SqlRender.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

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

char* PutDigits2(char* p, unsigned v) {
    *p++ = static_cast<char>('0' + v / 10 % 10);
    *p++ = static_cast<char>('0' + v % 10);
    return p;
}

// At least four digits, with a minus sign before years before year 0.
char* PutYear(char* p, int year) {
    unsigned y = static_cast<unsigned>(year < 0 ? -year : year);
    if (year < 0) *p++ = '-';
    char digits[8];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, y);
    for (auto n = end - digits; n < 4; ++n)
        *p++ = '0';
    std::memcpy(p, digits, static_cast<std::size_t>(end - digits));
    return p + (end - digits);
}

char* PutIsoDate(char* p, const std::chrono::year_month_day& ymd) {
    p = PutYear(p, static_cast<int>(ymd.year()));
    *p++ = '-';
    p = PutDigits2(p, static_cast<unsigned>(ymd.month()));
    *p++ = '-';
    return PutDigits2(p, static_cast<unsigned>(ymd.day()));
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
            p = PutIsoDate(p, *v.date());
            break;
        case SqlValue::Kind::DateTime: {
            const auto tp = *v.dateTime();
            const auto day = std::chrono::floor<std::chrono::days>(tp);
            const std::chrono::hh_mm_ss hms{tp - day};
            p = PutIsoDate(p, std::chrono::year_month_day{day});
            *p++ = ' ';
            p = PutDigits2(p, static_cast<unsigned>(hms.hours().count()));
            *p++ = ':';
            p = PutDigits2(p, static_cast<unsigned>(hms.minutes().count()));
            *p++ = ':';
            p = PutDigits2(p, static_cast<unsigned>(hms.seconds().count()));
            break;
        }
        case SqlValue::Kind::Boolean:
            return *v.boolean() ? "True" : "False";
    }
    return {begin, static_cast<std::size_t>(p - begin)};
}

// ---- Numbers --------------------------------------------------------------

// An exact decimal: (-1)^negative * digits * 10^exponent, where digits has no
// leading or trailing zeros; zero has no digits.
struct Decimal {
    bool negative = false;
    std::string digits;
    long long exponent = 0;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Optional sign, digits with at most one "." and at least one digit, optional
// exponent; blanks around it are dropped, and a "," between two digits before
// the decimal separator is a grouping mark.
bool ReadNumber(std::string_view s, Decimal& d) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    std::size_t i = 0;
    const std::size_t n = s.size();
    d = Decimal{};
    if (i < n && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';

    std::size_t digitCount = 0;
    long long fractionDigits = 0;
    bool inFraction = false;
    for (; i < n; ++i) {
        const char c = s[i];
        if (IsDigit(c)) {
            ++digitCount;
            if (inFraction) ++fractionDigits;
            if (c != '0' || !d.digits.empty()) d.digits.push_back(c);
        } else if (c == ',') {
            if (inFraction || i == 0 || !IsDigit(s[i - 1]) || i + 1 >= n || !IsDigit(s[i + 1]))
                return false;
        } else if (c == '.' && !inFraction) {
            inFraction = true;
        } else {
            break;
        }
    }
    if (digitCount == 0) return false;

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

    std::size_t kept = d.digits.size();
    while (kept > 0 && d.digits[kept - 1] == '0')
        --kept;
    d.exponent = exponent - fractionDigits + static_cast<long long>(d.digits.size() - kept);
    d.digits.resize(kept);
    if (d.digits.empty()) {
        d.negative = false;
        d.exponent = 0;
        return true;
    }
    const long long lead = d.exponent + static_cast<long long>(d.digits.size()) - 1;
    return lead <= kMaxLeadExponent && lead >= kMinLeadExponent;
}

// "General number": plain decimal notation, no grouping, no trailing zeros.
void AppendGeneral(std::string& out, const Decimal& d) {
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
        out.append(d.digits, 0, point).append(1, '.').append(d.digits, point);
    } else {
        out.append("0.").append(static_cast<std::size_t>(-d.exponent - n), '0').append(d.digits);
    }
}

// "Standard": grouping marks and exactly two decimals, half away from zero.
void AppendStandard(std::string& out, const Decimal& d) {
    // Hundredths as a digit string, rounded.
    std::string hundredths;
    const long long n = static_cast<long long>(d.digits.size());
    const long long shift = d.exponent + 2;
    if (shift >= 0) {
        hundredths.reserve(static_cast<std::size_t>(n + shift));
        hundredths.append(d.digits).append(static_cast<std::size_t>(shift), '0');
    } else if (-shift <= n) {
        const auto keep = static_cast<std::size_t>(n + shift);
        hundredths.assign(d.digits, 0, keep);
        if (d.digits[keep] >= '5') {
            std::size_t k = hundredths.size();
            while (k > 0 && hundredths[k - 1] == '9')
                hundredths[--k] = '0';
            if (k == 0)
                hundredths.insert(hundredths.begin(), '1');
            else
                ++hundredths[k - 1];
        }
    }
    const bool zero = hundredths.find_first_not_of('0') == std::string::npos;
    if (hundredths.size() < 3) hundredths.insert(0, 3 - hundredths.size(), '0');

    if (d.negative && !zero) out.push_back('-');
    const std::size_t whole = hundredths.size() - 2;
    std::size_t group = whole % 3 == 0 ? 3 : whole % 3;
    for (std::size_t i = 0; i < whole;) {
        out.append(hundredths, i, group);
        i += group;
        group = 3;
        if (i < whole) out.push_back(',');
    }
    out.push_back('.');
    out.append(hundredths, whole, 2);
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

// yyyy-mm-dd, optionally followed by " hh:mm:ss" or "Thh:mm:ss" (the text
// form of date values); mm/dd/yyyy, optionally followed by " hh:mm" or
// " hh:mm:ss". The time of day must be valid but is not kept.
bool ReadDate(std::string_view s, std::chrono::year_month_day& ymd) {
    unsigned y, m, d;
    std::size_t timeAt;
    bool secondsOptional;
    if (s.size() >= 10 && s[2] == '/' && s[5] == '/') {
        if (!ReadFixed(s, 0, 2, m) || !ReadFixed(s, 3, 2, d) || !ReadFixed(s, 6, 4, y))
            return false;
        ymd = std::chrono::year{static_cast<int>(y)} / static_cast<int>(m) / static_cast<int>(d);
        if (s.size() > 10 && s[10] != ' ') return false;
        timeAt = 11;
        secondsOptional = true;
    } else {
        const bool bc = !s.empty() && s[0] == '-';
        const std::size_t at = bc ? 1 : 0;
        const std::size_t yearLen = s.size() > at + 4 && IsDigit(s[at + 4]) ? 5 : 4;
        if (!ReadFixed(s, at, yearLen, y) || y > 32767) return false;
        const std::size_t p = at + yearLen;
        if (s.size() < p + 6 || s[p] != '-' || s[p + 3] != '-' || !ReadFixed(s, p + 1, 2, m) ||
            !ReadFixed(s, p + 4, 2, d))
            return false;
        const int year = bc ? -static_cast<int>(y) : static_cast<int>(y);
        ymd = std::chrono::year{year} / static_cast<int>(m) / static_cast<int>(d);
        if (s.size() > p + 6 && s[p + 6] != ' ' && s[p + 6] != 'T') return false;
        timeAt = p + 7;
        secondsOptional = false;
    }
    if (!ymd.ok()) return false;
    return timeAt > s.size() || ReadTime(s, timeAt, secondsOptional);
}

// ---- Rendering ------------------------------------------------------------

// 'text' with every inner apostrophe doubled, appended run by run.
void AppendQuoted(std::string& out, std::string_view text) {
    out.push_back('\'');
    for (;;) {
        const void* hit = std::memchr(text.data(), '\'', text.size());
        if (!hit) break;
        const auto run = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) + 1;
        out.append(text.data(), run).push_back('\'');
        text.remove_prefix(run);
    }
    out.append(text).push_back('\'');
}

void AppendDate(std::string& out, const SqlValue& v, std::string_view text) {
    std::chrono::year_month_day ymd{};
    bool isDate;
    if (const auto* date = v.date()) {
        ymd = *date;
        isDate = ymd.ok();
    } else if (const auto* dateTime = v.dateTime()) {
        ymd = std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(*dateTime)};
        isDate = ymd.ok();
    } else {
        isDate = v.kind() == SqlValue::Kind::Text && ReadDate(text, ymd);
    }
    if (!isDate) {
        AppendQuoted(out, text);
        return;
    }
    char buf[16];
    char* p = buf;
    *p++ = '\'';
    p = PutDigits2(p, static_cast<unsigned>(ymd.month()));
    *p++ = '/';
    p = PutDigits2(p, static_cast<unsigned>(ymd.day()));
    *p++ = '/';
    p = PutYear(p, static_cast<int>(ymd.year()));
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
            Decimal d;
            if (!ReadNumber(text, d)) return false;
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

namespace render {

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

void AppendValue(std::string& out, const SqlValue& varVal, SqlDataType eValDataType,
                 bool bDoNotTranslate) {
    Scratch scratch;
    const std::string_view text = TextView(varVal, scratch);
    if (bDoNotTranslate) {
        out.append(text);
        return;
    }
    if (text.empty()) return;
    switch (eValDataType) {
        case dtString:
            AppendQuoted(out, text);
            return;
        case dtNumber:
        case dtStandard: {
            Decimal d;
            if (!ReadNumber(text, d)) throw SqlRenderError("value is not a number");
            if (eValDataType == dtNumber)
                AppendGeneral(out, d);
            else
                AppendStandard(out, d);
            return;
        }
        case dtDate:
            AppendDate(out, varVal, text);
            return;
        case dtBoolean: {
            bool b;
            if (!ReadBoolean(varVal, text, b)) throw SqlRenderError("value is not a boolean");
            out.push_back(b ? '1' : '0');
            return;
        }
    }
    // Any other code renders as nothing.
}

void AppendComparison(std::string& out, SqlOperator eOperator, const SqlValue& varVal,
                      SqlDataType eValDataType, bool bDoNotTranslate) {
    const std::string_view symbol = OperatorSymbol(eOperator);
    if (!symbol.empty()) out.append(1, ' ').append(symbol).push_back(' ');
    AppendValue(out, varVal, eValDataType, bDoNotTranslate);
}

std::size_t EstimateValueSize(const SqlValue& varVal) noexcept {
    return varVal.kind() == SqlValue::Kind::Text ? varVal.text().size() + 4 : 24;
}

}  // namespace render

std::string TextForm(const SqlValue& varVal) {
    std::string out;
    render::AppendTextForm(out, varVal);
    return out;
}

std::string RenderValue(const SqlValue& varVal, SqlDataType eValDataType, bool bDoNotTranslate) {
    std::string out;
    render::AppendValue(out, varVal, eValDataType, bDoNotTranslate);
    return out;
}

std::string OperatorText(SqlOperator eOperator) {
    return std::string(render::OperatorSymbol(eOperator));
}

std::string RenderComparison(SqlOperator eOperator, const SqlValue& varVal,
                             SqlDataType eValDataType, bool bDoNotTranslate) {
    std::string out;
    render::AppendComparison(out, eOperator, varVal, eValDataType, bDoNotTranslate);
    return out;
}

}  // namespace tolvane
