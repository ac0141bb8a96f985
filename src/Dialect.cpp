#include "Dialect.h"

#include <array>
#include <cstddef>

namespace tolvane::detail {
namespace {

using R = DialectRules;

// Rows in the order of SqlDialect's values.
constexpr std::array<DialectRules, 4> kRules = {{
    // Standard: the builders' own output, standard SQL string literals.
    {.name = "Standard",
     .identifierQuote = '"',
     .identifierLimit = 0,
     .identifierLimitInCharacters = false,
     .quote = R::Quote::Doubled,
     .nul = R::Nul::Keep,
     .isoDates = false,
     .quotedStandardNumber = false,
     .trueWord = "1",
     .falseWord = "0",
     .placeholder = R::Placeholder::Question,
     .updateAliasKeyword = " ",
     .qualifiedSetColumns = true,
     .deleteAlias = R::DeleteAlias::Plain,
     .fullJoin = true,
     .rowLimit = R::RowLimit::FetchFirst,
     .upsert = R::Upsert::None,
     .typedDateTime = false,
     .nullsOrder = true,
     .selectWithoutFrom = false,
     .returning = R::Returning::All,
     .lexis = {.placeholders = R::PlaceholderTokens::Question}},
    // SQLite: its parser stops at a NUL; UPDATE takes neither a qualified
    // SET column nor an alias without AS; besides "?" its parser reads
    // "?NNN", ":name", "@name" and "$name" as placeholders.
    {.name = "SQLite",
     .identifierQuote = '"',
     .identifierLimit = 0,
     .identifierLimitInCharacters = false,
     .quote = R::Quote::Doubled,
     .nul = R::Nul::Fail,
     .isoDates = true,
     .quotedStandardNumber = true,
     .trueWord = "1",
     .falseWord = "0",
     .placeholder = R::Placeholder::Question,
     .updateAliasKeyword = " AS ",
     .qualifiedSetColumns = false,
     .deleteAlias = R::DeleteAlias::As,
     .fullJoin = true,
     .rowLimit = R::RowLimit::LimitOffset,
     .upsert = R::Upsert::OnConflict,
     .typedDateTime = false,
     .nullsOrder = true,
     .selectWithoutFrom = true,
     .returning = R::Returning::All,
     .lexis = {.placeholders = R::PlaceholderTokens::Named,
               .backtickIdentifiers = true,
               .bracketIdentifiers = true}},
    // PostgreSQL: text cannot hold a NUL; a text with a backslash is an
    // escape string, the same under either standard_conforming_strings;
    // booleans are words; UPDATE as in SQLite.
    {.name = "PostgreSQL",
     .identifierQuote = '"',
     .identifierLimit = 63,
     .identifierLimitInCharacters = false,
     .quote = R::Quote::EscapeString,
     .nul = R::Nul::Fail,
     .isoDates = true,
     .quotedStandardNumber = true,
     .trueWord = "TRUE",
     .falseWord = "FALSE",
     .placeholder = R::Placeholder::Numbered,
     .updateAliasKeyword = " AS ",
     .qualifiedSetColumns = false,
     .deleteAlias = R::DeleteAlias::As,
     .fullJoin = true,
     .rowLimit = R::RowLimit::LimitOffset,
     .upsert = R::Upsert::OnConflict,
     .typedDateTime = true,
     .nullsOrder = true,
     .selectWithoutFrom = true,
     .returning = R::Returning::All,
     .lexis = {.placeholders = R::PlaceholderTokens::Numbered,
               .nestedComments = true,
               .escapeStrings = true,
               .dollarQuotes = true,
               .operatorRuns = true}},
    // MySQL and MariaDB under a sql_mode without NO_BACKSLASH_ESCAPES: a
    // backslash escapes in a literal; DELETE takes an alias only in its
    // multi-table form.
    {.name = "MySQL",
     .identifierQuote = '`',
     .identifierLimit = 64,
     .identifierLimitInCharacters = true,
     .quote = R::Quote::Backslash,
     .nul = R::Nul::Keep,
     .isoDates = true,
     .quotedStandardNumber = true,
     .trueWord = "1",
     .falseWord = "0",
     .placeholder = R::Placeholder::Question,
     .updateAliasKeyword = " ",
     .qualifiedSetColumns = true,
     .deleteAlias = R::DeleteAlias::NamedTarget,
     .fullJoin = false,
     .rowLimit = R::RowLimit::LimitOffset,
     .upsert = R::Upsert::OnDuplicateKey,
     .typedDateTime = false,
     .nullsOrder = false,
     .selectWithoutFrom = true,
     .returning = R::Returning::InsertAndPlainDelete,
     .lexis = {.placeholders = R::PlaceholderTokens::Question,
               .backslashEscapes = true,
               .doubleQuotedStrings = true,
               .backtickIdentifiers = true,
               .hashComments = true,
               .dashCommentBlank = true,
               .executableComments = true}},
}};

static_assert(static_cast<std::size_t>(SqlDialect::Standard) == 0 &&
              static_cast<std::size_t>(SqlDialect::SQLite) == 1 &&
              static_cast<std::size_t>(SqlDialect::PostgreSQL) == 2 &&
              static_cast<std::size_t>(SqlDialect::MySQL) == 3);

}  // namespace

const DialectRules& RulesOf(SqlDialect dialect) noexcept {
    const auto row = static_cast<std::size_t>(dialect);
    return row < kRules.size() ? kRules[row] : kRules[0];
}

}  // namespace tolvane::detail
