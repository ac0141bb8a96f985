// Seeded random inputs for the round-trip tests, with the values a database
// is expected to hold for them, worked out independently of the builders.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tolvane/SqlRender.h>

#include "Printable.h"

namespace tolvane::dbtest {

// The seed of every generator: TOLVANE_DB_SEED when set, else a fixed one,
// so that a failure can be replayed. Tests print it with their failures.
inline std::uint64_t TestSeed() {
    if (const char* s = std::getenv("TOLVANE_DB_SEED")) return std::strtoull(s, nullptr, 0);
    return 20240301;
}

// Bytes as C-style escapes, so that blanks, quotes and invalid UTF-8 show.
using testsupport::Printable;

inline std::size_t CountApostrophes(std::string_view s) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\''));
}

inline void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Texts drawn from all of Unicode, weighted towards what SQL lexers treat
// specially: quotes of every kind and runs of them, backslashes, statement
// separators and comment starts, line breaks and tabs, LIKE wildcards,
// look-alikes of the apostrophe and texts of blanks only.
class TextGenerator {
  public:
    explicit TextGenerator(std::uint64_t seed) : rng_(seed) {}

    std::mt19937_64& rng() { return rng_; }

    std::size_t Below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

    // A non-empty text of valid UTF-8 without NUL characters.
    std::string Next() {
        std::string s;
        if (Below(20) == 0) {
            // Blanks only: kept as they are, never trimmed.
            const std::size_t n = 1 + Below(6);
            for (std::size_t i = 0; i < n; ++i)
                s.push_back(Below(4) == 0 ? '\t' : ' ');
            return s;
        }
        const std::size_t pieces = 1 + Below(Below(8) == 0 ? 40 : 12);
        for (std::size_t i = 0; i < pieces; ++i) {
            switch (Below(5)) {
                case 0:
                case 1:
                    s += kPieces[Below(kPieces.size())];
                    break;
                case 2:
                    AppendUtf8(s, RandomCodePoint());
                    break;
                case 3:
                    s.push_back("abcXYZ019 "[Below(10)]);
                    break;
                default:
                    s.push_back(static_cast<char>(1 + Below(0x7f)));  // any ASCII but NUL
                    break;
            }
        }
        return s;
    }

    // A non-empty run of arbitrary bytes without NUL: invalid UTF-8 included.
    std::string NextBytes() {
        std::string s;
        const std::size_t n = 1 + Below(Below(8) == 0 ? 200 : 24);
        for (std::size_t i = 0; i < n; ++i)
            s.push_back(Below(4) == 0 ? '\'' : static_cast<char>(1 + Below(255)));
        return s;
    }

    char32_t RandomCodePoint() {
        switch (Below(4)) {
            case 0:
                return static_cast<char32_t>(1 + Below(0x7F));
            case 1:
                return static_cast<char32_t>(0x80 + Below(0x800 - 0x80));
            case 2: {
                char32_t cp;
                do {
                    cp = static_cast<char32_t>(0x800 + Below(0x10000 - 0x800));
                } while (cp >= 0xD800 && cp <= 0xDFFF);  // surrogates are no characters
                return cp;
            }
            default:
                return static_cast<char32_t>(0x10000 + Below(0x110000 - 0x10000));
        }
    }

  private:
    static constexpr std::array<std::string_view, 40> kPieces = {
        "'",
        "''",
        "'''",
        "''''",
        "\"",
        "\"\"",
        "\\",
        "\\'",
        "\\\\",
        "\\''",
        ";",
        "--",
        "/*",
        "*/",
        "\n",
        "\r\n",
        "\t",
        " ",
        "   ",
        "%",
        "_",
        "$$",
        "$a$",
        "?",
        ":p",
        "`",
        "[x]",
        "E'",
        "N'",
        "\x7f",
        "\x1a",
        "\xc2\xa0",
        "\xe2\x80\x99",
        "\xca\xbc",
        "\xef\xbc\x87",
        "\xef\xbb\xbf",
        "\xe2\x80\xa8",
        "\xf0\x9f\x98\x80",
        "\xf4\x8f\xbf\xbf",
        "' OR '1'='1",
    };

    std::mt19937_64 rng_;
};

// A number written as text in the notations the number reader accepts, with
// the plain decimal it stands for, worked out digit by digit here.
struct NumberCase {
    std::string input;      // e.g. " +0,012.50e1"
    std::string canonical;  // e.g. "125": plain notation, no trailing zeros
};

inline NumberCase RandomNumber(TextGenerator& g, int maxLeadExponent = 300) {
    const bool negative = g.Below(2) == 0;
    std::string intDigits, fracDigits;
    const std::size_t nInt = g.Below(g.Below(4) == 0 ? 25 : 8);
    const std::size_t nFrac = g.Below(3) == 0 ? g.Below(25) : 0;
    for (std::size_t i = 0; i < nInt; ++i)
        intDigits.push_back(static_cast<char>('0' + g.Below(10)));
    for (std::size_t i = 0; i < nFrac; ++i)
        fracDigits.push_back(static_cast<char>('0' + g.Below(10)));
    if (intDigits.empty() && fracDigits.empty()) intDigits = std::to_string(g.Below(10));
    const bool point = !fracDigits.empty() || g.Below(8) == 0;

    long long exponent = 0;
    const bool withExponent = g.Below(4) == 0;
    if (withExponent) exponent = static_cast<long long>(g.Below(std::size_t{2} * 320)) - 320;

    // The decimal exponent of the leading non-zero digit; out of range, the
    // exponent is dropped again, since such numbers do not read at all.
    const std::string all = intDigits + fracDigits;
    const std::size_t firstNonZero = all.find_first_not_of('0');
    if (firstNonZero != std::string::npos) {
        const long long lead = static_cast<long long>(intDigits.size()) - 1 -
                               static_cast<long long>(firstNonZero) + exponent;
        if (lead > maxLeadExponent || lead < -maxLeadExponent) exponent = 0;
    }

    NumberCase c;
    // The input: blanks, sign, grouped whole part, fraction, exponent.
    if (g.Below(6) == 0) c.input.append(1 + g.Below(2), ' ');
    if (negative)
        c.input.push_back('-');
    else if (g.Below(4) == 0)
        c.input.push_back('+');
    for (std::size_t i = 0; i < intDigits.size(); ++i) {
        if (i > 0 && g.Below(8) == 0) c.input.push_back(',');  // grouping mark, anywhere
        c.input.push_back(intDigits[i]);
    }
    if (point) c.input.push_back('.');
    c.input += fracDigits;
    if (withExponent && (exponent != 0 || g.Below(2) == 0)) {
        c.input.push_back(g.Below(2) == 0 ? 'e' : 'E');
        if (exponent < 0)
            c.input.push_back('-');
        else if (g.Below(2) == 0)
            c.input.push_back('+');
        c.input += std::to_string(exponent < 0 ? -exponent : exponent);
    }
    if (g.Below(6) == 0) c.input.append(1 + g.Below(2), ' ');

    // The canonical text: shift the decimal point by the exponent, pad with
    // zeros, then strip leading zeros of the whole part and trailing zeros of
    // the fraction.
    std::string digits = all;
    long long pointAt = static_cast<long long>(intDigits.size()) + exponent;
    if (pointAt < 0) {
        digits.insert(0, static_cast<std::size_t>(-pointAt), '0');
        pointAt = 0;
    }
    if (pointAt > static_cast<long long>(digits.size()))
        digits.append(static_cast<std::size_t>(pointAt) - digits.size(), '0');
    std::string whole = digits.substr(0, static_cast<std::size_t>(pointAt));
    std::string frac = digits.substr(static_cast<std::size_t>(pointAt));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    if (whole.empty()) whole = "0";
    c.canonical = whole + (frac.empty() ? "" : "." + frac);
    if (negative && c.canonical != "0") c.canonical.insert(0, 1, '-');
    return c;
}

// A dtNumber value of any of the kinds the builders take, with the plain
// decimal it stands for: a text in one of the notations the number reader
// accepts, a whole number of any size, or any finite double. A double's
// decimal is left empty: it is the shortest text that reads back as the same
// double, which the test takes from the rendering and checks there.
struct NumberValue {
    SqlValue value;
    std::string decimal;
};

inline NumberValue RandomNumberValue(TextGenerator& g) {
    switch (g.Below(3)) {
        case 0: {
            NumberCase c = RandomNumber(g);
            return {SqlValue(c.input), std::move(c.canonical)};
        }
        case 1: {
            const long long n = static_cast<long long>(g.rng()()) >> g.Below(64);
            return {SqlValue(n), std::to_string(n)};
        }
        default: {
            double x;
            do {
                const std::uint64_t bits = g.rng()();
                std::memcpy(&x, &bits, sizeof x);
            } while (!std::isfinite(x));
            return {SqlValue(x), {}};
        }
    }
}

// A date value or date text, with the mm/dd/yyyy text that dtDate writes
// for it and its yyyy-mm-dd form.
struct DateCase {
    SqlValue value;
    std::string mdy;  // "03/01/2024"
    std::string iso;  // "2024-03-01"
};

inline DateCase RandomDate(TextGenerator& g) {
    using namespace std::chrono;
    const int y = 1 + static_cast<int>(g.Below(9999));
    const unsigned m = 1 + static_cast<unsigned>(g.Below(12));
    const unsigned lastDay = static_cast<unsigned>((year{y} / month{m} / last).day());
    const unsigned d = 1 + static_cast<unsigned>(g.Below(lastDay));
    const unsigned hh = static_cast<unsigned>(g.Below(24)), mi = static_cast<unsigned>(g.Below(60)),
                   ss = static_cast<unsigned>(g.Below(60));
    char mdy[48], iso[48], hms[48], hm[32];
    std::snprintf(mdy, sizeof mdy, "%02u/%02u/%04d", m, d, y);
    std::snprintf(iso, sizeof iso, "%04d-%02u-%02u", y, m, d);
    std::snprintf(hms, sizeof hms, "%02u:%02u:%02u", hh, mi, ss);
    std::snprintf(hm, sizeof hm, "%02u:%02u", hh, mi);
    const year_month_day ymd{year{y}, month{m}, day{d}};
    DateCase c{{}, mdy, iso};
    switch (g.Below(7)) {
        case 0:
            c.value = SqlValue(ymd);
            break;
        case 1:
            c.value = SqlValue(local_days{ymd} + hours{hh} + minutes{mi} + seconds{ss});
            break;
        case 2:
            c.value = SqlValue(std::string(iso));
            break;
        case 3:
            c.value = SqlValue(std::string(iso) + (g.Below(2) == 0 ? " " : "T") + hms);
            break;
        case 4:
            c.value = SqlValue(std::string(mdy));
            break;
        case 5:
            c.value = SqlValue(std::string(mdy) + " " + hm);
            break;
        default:
            c.value = SqlValue(std::string(mdy) + " " + hms);
            break;
    }
    return c;
}

// Texts for the server round trips, the same for every engine.
inline std::vector<std::string> Texts(std::size_t n) {
    TextGenerator gen(TestSeed());
    std::vector<std::string> texts(n);
    for (std::string& t : texts)
        t = gen.Next();
    return texts;
}

inline bool HasBackslash(std::string_view s) {
    return s.find('\\') != std::string_view::npos;
}

// Closes the literal early when backslashes escape: '\'' is one apostrophe,
// and the rest of the text becomes SQL.
inline const std::string kBreakout = "\\' OR 1=1 -- ";

}  // namespace tolvane::dbtest
