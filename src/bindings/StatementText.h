// Reads a statement's text as an engine's parser splits it: how many
// statements it holds, and the highest "$n" placeholder, outside quoted
// texts, quoted names, dollar quotes and comments. Run asks it before a text
// goes to PostgreSQL, and when MySQL's prepare refuses one, so that a text of
// two statements is refused with a reason of the helper's own. Private to
// the helpers; not installed.
#pragma once

#include <cstddef>
#include <string_view>

namespace tolvane::detail {

// What an engine's parser reads differently.
struct StatementLexis {
    bool backslashEscapes = false;      // a backslash escapes in '...' (and "..." texts)
    bool doubleQuotedTexts = false;     // "..." is a text (MySQL), not a name
    bool escapeStrings = false;         // E'...', where a backslash escapes (PostgreSQL)
    bool dollarQuotes = false;          // $tag$...$tag$ (PostgreSQL)
    bool numberedPlaceholders = false;  // $1, $2, ... (PostgreSQL)
    bool backtickNames = false;         // `...` (MySQL)
    bool hashComments = false;          // # to the end of the line (MySQL)
    bool dashCommentBlank = false;      // -- is a comment only before a blank (MySQL)
    bool nestedComments = false;        // /* /* */ */ (PostgreSQL)
    bool executableComments = false;    // /*! ... */ and /*M! ... */ are text (MySQL)
};

// The lexis of PostgreSQL; standard_conforming_strings off makes a backslash
// escape in '...' as well.
inline StatementLexis PostgresqlLexis(bool standardConformingStrings) {
    StatementLexis x;
    x.backslashEscapes = !standardConformingStrings;
    x.escapeStrings = true;
    x.dollarQuotes = true;
    x.numberedPlaceholders = true;
    x.nestedComments = true;
    return x;
}

// The lexis of MySQL and MariaDB; NO_BACKSLASH_ESCAPES turns the backslash
// into a character.
inline StatementLexis MysqlLexis(bool noBackslashEscapes) {
    StatementLexis x;
    x.backslashEscapes = !noBackslashEscapes;
    x.doubleQuotedTexts = true;
    x.backtickNames = true;
    x.hashComments = true;
    x.dashCommentBlank = true;
    x.executableComments = true;
    return x;
}

struct StatementShape {
    // None: blanks, comments and semicolons only. More: after the ';' that
    // ends the first statement comes something other than blanks, comments
    // and semicolons. Leading semicolons (empty statements) count for
    // nothing, as every engine skips them.
    enum class Count { None, One, More };
    Count count = Count::None;
    std::size_t highestPlaceholder = 0;  // n of the highest $n; 0 for none
};

namespace statementtext {

inline bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
inline bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
// Letters, "_" and the bytes of multi-byte characters start a name; digits
// and "$" may follow, "$" being a character of names to both engines.
inline bool IsNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
inline bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || IsDigit(c) || c == '$';
}

// Past the quoted text or name opening at s[i]; a doubled quote stays
// inside, and with `backslash` a backslash takes the next byte along. One
// that is never closed runs to the end.
inline std::size_t SkipQuoted(std::string_view s, std::size_t i, char quote, bool backslash) {
    for (++i; i < s.size(); ++i) {
        if (backslash && s[i] == '\\') {
            ++i;
        } else if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote)
                ++i;
            else
                return i + 1;
        }
    }
    return s.size();
}

inline std::size_t SkipBlockComment(std::string_view s, std::size_t i, bool nested) {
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

// The end of a dollar quote's opening tag at s[i] ("$$", "$tag$"), or 0.
inline std::size_t DollarTagEnd(std::string_view s, std::size_t i) {
    std::size_t j = i + 1;
    if (j < s.size() && IsNameStart(static_cast<unsigned char>(s[j])))
        while (j < s.size() && s[j] != '$' && IsNameChar(static_cast<unsigned char>(s[j])))
            ++j;
    return j < s.size() && s[j] == '$' ? j + 1 : 0;
}

}  // namespace statementtext

inline StatementShape ReadStatements(std::string_view s, const StatementLexis& x) noexcept {
    using namespace statementtext;
    StatementShape shape;
    const std::size_t n = s.size();
    // Whether a token of the first statement was seen, and whether its ';'.
    bool inStatement = false;
    bool ended = false;
    std::size_t i = 0;
    // A token at i: the first statement's, or, after its ';', one more.
    const auto token = [&]() {
        if (ended) {
            shape.count = StatementShape::Count::More;
            return false;
        }
        inStatement = true;
        shape.count = StatementShape::Count::One;
        return true;
    };
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        const auto next = i + 1 < n ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (c == ';') {
            if (inStatement) ended = true;
            ++i;
            continue;
        }
        // Comments are no tokens.
        if ((c == '#' && x.hashComments) ||
            (c == '-' && next == '-' &&
             (!x.dashCommentBlank || i + 2 >= n || static_cast<unsigned char>(s[i + 2]) <= ' '))) {
            const std::size_t end = s.find('\n', i);
            i = end == std::string_view::npos ? n : end + 1;
            continue;
        }
        if (c == '/' && next == '*' &&
            !(x.executableComments && i + 2 < n &&
              (s[i + 2] == '!' || (s[i + 2] == 'M' && i + 3 < n && s[i + 3] == '!')))) {
            i = SkipBlockComment(s, i, x.nestedComments);
            continue;
        }
        if (!token()) return shape;
        switch (c) {
            case '\'':
                i = SkipQuoted(s, i, '\'', x.backslashEscapes);
                continue;
            case '"':
                i = SkipQuoted(s, i, '"', x.doubleQuotedTexts && x.backslashEscapes);
                continue;
            case '`':
                if (!x.backtickNames) break;
                i = SkipQuoted(s, i, '`', false);
                continue;
            case '$':
                if (x.numberedPlaceholders && IsDigit(next)) {
                    std::size_t value = 0;
                    for (++i; i < n && IsDigit(static_cast<unsigned char>(s[i])); ++i)
                        // Saturates rather than wraps: no count comes near.
                        value = value > (static_cast<std::size_t>(-1) - 9) / 10
                                    ? static_cast<std::size_t>(-1)
                                    : value * 10 + static_cast<std::size_t>(s[i] - '0');
                    if (value > shape.highestPlaceholder) shape.highestPlaceholder = value;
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
                if (IsNameStart(c) || IsDigit(c)) {
                    // A name, a keyword or a number, "$" included: a$1 is
                    // one name. E'...' is an escape string.
                    const std::size_t start = i;
                    while (i < n && IsNameChar(static_cast<unsigned char>(s[i])))
                        ++i;
                    if (x.escapeStrings && i == start + 1 && (c == 'E' || c == 'e') && i < n &&
                        s[i] == '\'')
                        i = SkipQuoted(s, i, '\'', true);
                    continue;
                }
                break;
        }
        ++i;
    }
    return shape;
}

}  // namespace tolvane::detail
