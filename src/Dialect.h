// What each engine reads differently, one row per dialect. The rendering
// rules and the builders read these rows instead of asking which dialect a
// build is for, so that an engine is described in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <tolvane/SqlStatement.h>

namespace tolvane::detail {

struct DialectRules {
    // How a text literal is quoted: apostrophes doubled; or apostrophes and
    // backslashes doubled with a NUL byte written as \0; or apostrophes
    // doubled and a text that holds a backslash written as an escape string,
    // E'...' with backslashes doubled too, which reads the same whether the
    // session takes a backslash in '...' as a character or as an escape.
    enum class Quote : std::uint8_t { Doubled, Backslash, EscapeString };
    // What a NUL byte in a text literal does where Quote::Doubled quotes it:
    // goes in unchanged, or fails the build (the engine would stop reading
    // at it, or cannot store it).
    enum class Nul : std::uint8_t { Keep, Fail };
    // How a parameter's placeholder is written: "?", or "$1", "$2", ...
    enum class Placeholder : std::uint8_t { Question, Numbered };
    // Which tokens of the engine's parser are placeholders, outside quoted
    // texts, quoted identifiers and comments: "?" alone; or "?", "?NNN",
    // ":name", "@name" and "$name"; or "$n".
    enum class PlaceholderTokens : std::uint8_t { Question, Named, Numbered };
    // What else the engine's parser reads differently around them.
    struct Lexis {
        PlaceholderTokens placeholders = PlaceholderTokens::Question;
        bool backslashEscapes = false;     // a backslash escapes in '...' and "..."
        bool doubleQuotedStrings = false;  // "..." is a text, not an identifier
        bool backtickIdentifiers = false;  // `...`
        bool bracketIdentifiers = false;   // [...]
        bool hashComments = false;         // # to the end of the line
        bool dashCommentBlank = false;     // -- starts a comment only before a blank
        bool nestedComments = false;       // /* /* */ */
        bool executableComments = false;   // /*! ... */ is read as statement text
        bool escapeStrings = false;        // E'...', where a backslash escapes
        bool dollarQuotes = false;         // $tag$...$tag$
        // A run of operator characters is one operator, which may end in a
        // minus when it holds one of ~ ! @ # % ^ & | ` ?: "!=-3" is the
        // operator !=- before 3.
        bool operatorRuns = false;
    };
    // How DELETE names a table with an alias: "DELETE FROM t a",
    // "DELETE FROM t AS a", or "DELETE a FROM t AS a" (the multi-table
    // form, the only one of its engine that takes an alias).
    enum class DeleteAlias : std::uint8_t { Plain, As, NamedTarget };

    // How SELECT writes a row limit: " LIMIT m OFFSET n", or the SQL:2008
    // " OFFSET n ROWS FETCH FIRST m ROWS ONLY".
    enum class RowLimit : std::uint8_t { LimitOffset, FetchFirst };
    // Which statements take a RETURNING clause: INSERT, UPDATE and DELETE;
    // or INSERT and a DELETE of one table named without an alias.
    enum class Returning : std::uint8_t { All, InsertAndPlainDelete };

    std::string_view name;  // in reasons: "SQLite"
    char identifierQuote;   // the quote of a quoted name
    // The longest name the engine keeps whole, 0 for no limit: PostgreSQL
    // cuts a longer one with no more than a notice, MySQL refuses it.
    std::size_t identifierLimit;
    bool identifierLimitInCharacters;  // counted in UTF-8 characters, not bytes
    Quote quote;
    Nul nul;
    // 'yyyy-mm-dd' rather than 'mm/dd/yyyy', and only years 1 to 9999,
    // which is what the engines' date types hold.
    bool isoDates;
    // dtStandard written as a text literal: its grouping comma would
    // otherwise split the number in two.
    bool quotedStandardNumber;
    std::string_view trueWord;
    std::string_view falseWord;
    Placeholder placeholder;
    // Written between an UPDATE's table and its alias.
    std::string_view updateAliasKeyword;
    // SET columns prefixed with the table's alias or name.
    bool qualifiedSetColumns;
    DeleteAlias deleteAlias;
    bool fullJoin;  // FULL JOIN
    RowLimit rowLimit;
    // How an INSERT that meets an existing key updates it or does nothing:
    // not at all (standard SQL has only MERGE), " ON CONFLICT (target) DO
    // UPDATE SET c = excluded.c" and " ON CONFLICT DO NOTHING", or
    // " ON DUPLICATE KEY UPDATE c = VALUES(c)" on every unique key.
    enum class Upsert : std::uint8_t { None, OnConflict, OnDuplicateKey };
    Upsert upsert;
    // A date-time literal written with its type, TIMESTAMP '...': an untyped
    // one compared with a date column would be read as a date.
    bool typedDateTime;
    // ORDER BY takes NULLS FIRST and NULLS LAST.
    bool nullsOrder;
    // A SELECT may have no FROM clause ("SELECT 1").
    bool selectWithoutFrom;
    Returning returning;
    Lexis lexis;
};

// The builders' own output, and what a build without a dialect is for.
inline constexpr SqlDialect kStandardDialect = SqlDialect::Standard;

// The row of a dialect; a value outside the enumeration reads as Standard.
const DialectRules& RulesOf(SqlDialect dialect) noexcept;

// Whether the dialect is one of the enumeration's; the builds fail for
// another (CheckDialect), rather than write some other dialect's text.
inline bool IsKnownDialect(SqlDialect dialect) noexcept {
    return static_cast<unsigned>(dialect) <= static_cast<unsigned>(SqlDialect::MySQL);
}

}  // namespace tolvane::detail
