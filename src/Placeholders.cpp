#include "Placeholders.h"

namespace tolvane::detail {
namespace {

using Tokens = DialectRules::PlaceholderTokens;

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Letters, "_" and every byte of a multi-byte UTF-8 character start a name;
// digits may follow, and "$" too where the engine takes it in a name.
bool IsNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool IsNameChar(unsigned char c, bool dollar = true) {
    return IsNameStart(c) || IsDigit(c) || (dollar && c == '$');
}

std::size_t SkipName(std::string_view s, std::size_t i, bool dollar = true) {
    while (i < s.size() && IsNameChar(static_cast<unsigned char>(s[i]), dollar))
        ++i;
    return i;
}

// Past a text or identifier that opens with the quote at s[i]: a doubled
// quote stays inside, and with `backslash` a backslash takes the next byte
// with it. An unterminated one runs to the end.
std::size_t SkipQuoted(std::string_view s, std::size_t i, char quote, bool backslash) {
    for (++i; i < s.size(); ++i) {
        const char c = s[i];
        if (backslash && c == '\\') {
            ++i;
        } else if (c == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote)
                ++i;
            else
                return i + 1;
        }
    }
    return s.size();
}

std::size_t SkipLine(std::string_view s, std::size_t i) {
    const std::size_t end = s.find('\n', i);
    return end == std::string_view::npos ? s.size() : end + 1;
}

// Past the comment that opens with "/*" at s[i].
std::size_t SkipBlockComment(std::string_view s, std::size_t i, bool nested) {
    std::size_t depth = 1;
    for (i += 2; i + 1 < s.size();) {
        if (s[i] == '*' && s[i + 1] == '/') {
            i += 2;
            if (--depth == 0) return i;
        } else if (nested && s[i] == '/' && s[i + 1] == '*') {
            i += 2;
            ++depth;
        } else {
            ++i;
        }
    }
    return s.size();
}

// A dollar quote's opening tag at s[i]: "$$" or "$tag$", where the tag is a
// name without "$". Gives the position past it, or 0 when there is none.
std::size_t DollarTagEnd(std::string_view s, std::size_t i) {
    std::size_t j = i + 1;
    if (j < s.size() && IsNameStart(static_cast<unsigned char>(s[j]))) {
        while (j < s.size() && s[j] != '$' && IsNameChar(static_cast<unsigned char>(s[j])))
            ++j;
    }
    return j < s.size() && s[j] == '$' ? j + 1 : 0;
}

}  // namespace

namespace {

// Records where a token starts, for PlaceholdersAt. Cannot fail: the list
// has room for as many offsets as the build wrote placeholders, and a scan
// that finds more stops recording (PlaceholdersAt then compares counts).
void Note(std::vector<std::size_t>* at, std::size_t i) noexcept {
    if (at && at->size() < at->capacity()) at->push_back(i);
}

// The tokens outside quoted texts, quoted names and comments: placeholders,
// or with `slots` the "{}" slots of a condition text ("{{" and "}}" are
// braces) instead.
// `at`, when not null, gets the offset of each token found.
std::size_t CountTokens(std::string_view s, const DialectRules& rules, bool slots,
                        std::vector<std::size_t>* at = nullptr) noexcept {
    const DialectRules::Lexis& x = rules.lexis;
    const std::size_t n = s.size();
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        const auto next = i + 1 < n ? static_cast<unsigned char>(s[i + 1]) : 0;
        switch (c) {
            case '\'':
                i = SkipQuoted(s, i, '\'', x.backslashEscapes);
                continue;
            case '"':
                i = SkipQuoted(s, i, '"', x.backslashEscapes && x.doubleQuotedStrings);
                continue;
            case '`':
                if (!x.backtickIdentifiers) break;
                i = SkipQuoted(s, i, '`', false);
                continue;
            case '[':
                if (!x.bracketIdentifiers) break;
                i = s.find(']', i + 1);
                i = i == std::string_view::npos ? n : i + 1;
                continue;
            case '#':
                if (!x.hashComments) break;
                i = SkipLine(s, i);
                continue;
            case '-':
                // MySQL reads "--" as a comment only before a blank or a
                // control character ("1--1" is arithmetic).
                if (next != '-' ||
                    (x.dashCommentBlank && i + 2 < n && static_cast<unsigned char>(s[i + 2]) > ' '))
                    break;
                i = SkipLine(s, i);
                continue;
            case '/':
                if (next != '*') break;
                // "/*!" and "/*M!" are statement text to MySQL and MariaDB.
                if (x.executableComments && i + 2 < n &&
                    (s[i + 2] == '!' || (s[i + 2] == 'M' && i + 3 < n && s[i + 3] == '!'))) {
                    i += 3;
                    continue;
                }
                i = SkipBlockComment(s, i, x.nestedComments);
                continue;
            case '{':
            case '}':
                if (!slots) break;
                if (next == c) {
                    i += 2;  // a brace
                    continue;
                }
                if (c == '{' && next == '}') {
                    Note(at, i);
                    ++count;
                    i += 2;
                    continue;
                }
                break;
            case '?':
                if (slots || x.placeholders == Tokens::Numbered) break;
                Note(at, i);
                ++count;
                ++i;
                if (x.placeholders == Tokens::Named)
                    while (i < n && IsDigit(static_cast<unsigned char>(s[i])))
                        ++i;
                continue;
            case ':':
            case '@':
                if (slots || x.placeholders != Tokens::Named || !IsNameChar(next)) break;
                Note(at, i);
                ++count;
                i = SkipName(s, i + 1);
                continue;
            case '$':
                if (!slots && x.placeholders == Tokens::Numbered && IsDigit(next)) {
                    Note(at, i);
                    ++count;
                    for (i += 2; i < n && IsDigit(static_cast<unsigned char>(s[i]));)
                        ++i;
                    continue;
                }
                if (!slots && x.placeholders == Tokens::Named && IsNameChar(next)) {
                    Note(at, i);
                    ++count;
                    i = SkipName(s, i + 1);
                    continue;
                }
                if (x.dollarQuotes) {
                    if (const std::size_t tagEnd = DollarTagEnd(s, i)) {
                        const std::size_t close = s.find(s.substr(i, tagEnd - i), tagEnd);
                        i = close == std::string_view::npos ? n : close + (tagEnd - i);
                        continue;
                    }
                }
                break;
            default:
                if (IsNameStart(c)) {
                    // Where placeholders are "$n", "$" ends a name here: the
                    // builder's own placeholder right after a column (an
                    // operator code outside the table writes it there) is
                    // then counted, and a raw name such as a$1, which the
                    // engine reads as one name, makes the build fail rather
                    // than be taken for one.
                    const std::size_t end = SkipName(s, i, x.placeholders != Tokens::Numbered);
                    // E'...', where a backslash escapes.
                    if (x.escapeStrings && end == i + 1 && (c == 'E' || c == 'e') && end < n &&
                        s[end] == '\'') {
                        i = SkipQuoted(s, end, '\'', true);
                        continue;
                    }
                    i = end;
                    continue;
                }
                if (IsDigit(c)) {
                    // A number with its exponent or hex digits, "$" not
                    // included: "1$2" is no name.
                    while (i < n && (IsDigit(static_cast<unsigned char>(s[i])) ||
                                     IsNameStart(static_cast<unsigned char>(s[i]))))
                        ++i;
                    continue;
                }
                break;
        }
        ++i;
    }
    return count;
}

}  // namespace

std::size_t CountPlaceholders(std::string_view sql, const DialectRules& rules) noexcept {
    return CountTokens(sql, rules, false);
}

bool PlaceholdersAt(std::string_view sql, const DialectRules& rules,
                    const std::vector<std::size_t>& offsets) {
    std::vector<std::size_t> found;
    found.reserve(offsets.size());
    return CountTokens(sql, rules, false, &found) == offsets.size() && found == offsets;
}

std::size_t CountSlotsOutsideQuotes(std::string_view text, const DialectRules& rules) noexcept {
    return CountTokens(text, rules, true);
}

}  // namespace tolvane::detail
