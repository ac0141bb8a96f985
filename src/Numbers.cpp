#include "Numbers.h"

#include <cstring>

namespace tolvane::detail {
namespace {

// Magnitudes whose leading digit has a decimal exponent outside this range do
// not read as a number: they lie beyond a double's range, and accepting them
// would let a few bytes of input such as 1e999999999 expand without bound.
constexpr long long kMaxLeadExponent = 308;
constexpr long long kMinLeadExponent = -324;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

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
    // costs no branch of its own.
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
void AppendGeneral(Writer& out, const Decimal& d) {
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
void AppendStandard(Writer& out, const Decimal& d) {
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

}  // namespace tolvane::detail
