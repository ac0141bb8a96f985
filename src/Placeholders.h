// Placeholders as an engine's parser finds them in a statement's text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "Dialect.h"

namespace tolvane::detail {

// How many placeholders the dialect's engine reads in `sql`: the tokens of
// its Placeholders rule, outside quoted texts, quoted identifiers and
// comments. A build with parameters writes one per parameter; any other
// count means that a raw piece (a name, a custom condition, a raw value)
// holds a placeholder of its own, or opens a quote or comment that hides
// the builder's, and the parameters would not mean what the caller meant.
//   SQLite      "a = ? AND b = :x AND c = 'why?'"  ->  2
//   PostgreSQL  "a = $1 AND b$2 = ? -- $3"         ->  1
std::size_t CountPlaceholders(std::string_view sql, const DialectRules& rules) noexcept;

// Whether the dialect's engine reads a placeholder at each of `offsets` in
// `sql` and nowhere else: a count alone would let a raw placeholder and a
// raw comment that hides one of the builder's make up for each other.
// Throws std::bad_alloc when memory runs out.
bool PlaceholdersAt(std::string_view sql, const DialectRules& rules,
                    const std::vector<std::size_t>& offsets);

// How many "{}" slots of a condition text stand outside its quoted texts,
// quoted names and comments, as the dialect's engine reads them ("{{" and
// "}}" are braces). A slot inside one would put its value's literal inside
// the caller's quotes, where the value's own quoting no longer keeps it one
// value: "'%{}%'" with the text " OR 1=1 OR " would read as SQL.
std::size_t CountSlotsOutsideQuotes(std::string_view text, const DialectRules& rules) noexcept;

}  // namespace tolvane::detail
