#include "Dialect.h"

#include <array>
#include <cstddef>

namespace tolvane::detail {
namespace {

using R = DialectRules;

// Rows in the order of SqlDialect's values.
constexpr std::array<DialectRules, 4> kRules = {{
    // Standard: the builders' own output, standard SQL string literals.
    {R::Quote::Doubled, R::Nul::Keep, false, false, "1", "0", R::Placeholder::Question, " ", true,
     R::DeleteAlias::Plain},
    // SQLite: its parser stops at a NUL; UPDATE takes neither a qualified
    // SET column nor an alias without AS.
    {R::Quote::Doubled, R::Nul::Fail, true, true, "1", "0", R::Placeholder::Question, " AS ", false,
     R::DeleteAlias::As},
    // PostgreSQL: text cannot hold a NUL; booleans are words; UPDATE as in
    // SQLite.
    {R::Quote::Doubled, R::Nul::Fail, true, true, "TRUE", "FALSE", R::Placeholder::Numbered, " AS ",
     false, R::DeleteAlias::As},
    // MySQL and MariaDB under a sql_mode without NO_BACKSLASH_ESCAPES: a
    // backslash escapes in a literal.
    {R::Quote::Backslash, R::Nul::Keep, true, true, "1", "0", R::Placeholder::Question, " ", true,
     R::DeleteAlias::NamedTarget},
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
