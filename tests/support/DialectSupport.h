// The dialects and their placeholders, shared by the dialect fuzz target and
// the unit tests that go over every dialect. Free of any test framework, so
// that a fuzz target can include it as well as a test.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tolvane/SqlRender.h>

namespace tolvane::dialectcheck {

// Every dialect a build takes, Standard first.
inline constexpr SqlDialect kDialects[] = {SqlDialect::Standard, SqlDialect::SQLite,
                                           SqlDialect::PostgreSQL, SqlDialect::MySQL};

// The dialect's name, for failure messages.
inline const char* DialectName(SqlDialect d) {
    switch (d) {
        case SqlDialect::Standard:
            return "Standard";
        case SqlDialect::SQLite:
            return "SQLite";
        case SqlDialect::PostgreSQL:
            return "PostgreSQL";
        case SqlDialect::MySQL:
            return "MySQL";
    }
    return "?";
}

// The placeholder of the i-th parameter, from 0: "$<i + 1>" for PostgreSQL,
// "?" for the others.
inline std::string Placeholder(SqlDialect d, std::size_t i) {
    return d == SqlDialect::PostgreSQL ? "$" + std::to_string(i + 1) : std::string("?");
}

// The statement with its placeholders replaced by `literals`, left to right;
// nullopt unless it has exactly one placeholder per literal, numbered from 1
// for PostgreSQL. Every "?" and "$" of the text counts as a placeholder: the
// callers build statements whose names and texts hold neither.
inline std::optional<std::string> Substitute(std::string_view text, SqlDialect d,
                                             const std::vector<std::string>& literals) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < literals.size(); ++i) {
        const std::size_t at = text.find_first_of("?$", pos);
        const std::string placeholder = Placeholder(d, i);
        if (at == std::string_view::npos || text.compare(at, placeholder.size(), placeholder) != 0)
            return std::nullopt;
        out.append(text.substr(pos, at - pos)).append(literals[i]);
        pos = at + placeholder.size();
    }
    if (text.find_first_of("?$", pos) != std::string_view::npos) return std::nullopt;
    return out.append(text.substr(pos));
}

}  // namespace tolvane::dialectcheck
