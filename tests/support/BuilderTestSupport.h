// Shared helpers of the builder tests. Every comparison is written
// EXPECT_EQ(expected, actual), and whole statements are compared through
// Shown() so that a stray or missing blank at either end is visible.
#pragma once

#include <tolvane/SqlRender.h>
#include <tolvane/detail/Records.h>

#include "Builds.h"
#include "DialectSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <ostream>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tolvane {

// A statement in a failure message: its text between brackets, then each
// parameter's type and text.
inline void PrintTo(const SqlStatement& st, std::ostream* os) {
    static const char* const kTypes[] = {"Text", "Number", "Date", "Boolean", "DateTime"};
    *os << "[" << st.text << "]";
    for (const SqlParameter& p : st.parameters) {
        const auto type = static_cast<std::size_t>(p.type);
        *os << " {" << (type < std::size(kTypes) ? kTypes[type] : "?") << " [" << p.text << "]}";
    }
}

}  // namespace tolvane

namespace buildertest {

// The text between brackets: "[SELECT  FROM ]".
inline std::string Shown(std::string_view text) {
    std::string shown;
    shown.reserve(text.size() + 2);
    shown.append("[").append(text).append("]");
    return shown;
}

// The most entries a build walks in one list; one more makes it fail.
inline constexpr std::size_t kListLimit = tolvane::detail::kMaxListEntries;
static_assert(kListLimit == 32766, "a build walks a list with a 16-bit signed position");

// `head`, then `count` copies of `item` with `separator` between two.
inline std::string Repeated(std::string_view head, std::string_view item,
                            std::string_view separator, std::size_t count) {
    std::string text(head);
    text.reserve(head.size() + count * (item.size() + separator.size()));
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) text.append(separator);
        text.append(item);
    }
    return text;
}

// Runs check(row) for every row of a table whose rows have a `name`, which
// a failure message shows.
template <class Rows, class Check>
void ForEachRow(const Rows& rows, Check&& check) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        check(row);
    }
}

// One row of a statement table: the calls made on a new builder and the
// exact text its build gives.
template <class B>
struct BuildCase {
    using Builder = B;
    const char* name;
    std::function<void(Builder&)> calls;
    std::string expected;
};

// The build without a dialect, &clsSELECT::BuildSELECT and the like.
template <class Builder>
using BuildFunction = std::string (Builder::*)() const;

// Makes the calls of `c` on a new builder and compares what `build` gives,
// twice: building only reads the state, so a second build gives the same.
template <class Builder>
void ExpectBuilds(const BuildCase<Builder>& c, BuildFunction<std::type_identity_t<Builder>> build) {
    SCOPED_TRACE(c.name);
    Builder builder;
    c.calls(builder);
    EXPECT_EQ(Shown(c.expected), Shown((builder.*build)()));
    EXPECT_EQ(Shown(c.expected), Shown((builder.*build)()));
}

template <class Rows>
void ExpectAllBuild(const Rows& rows,
                    BuildFunction<typename std::ranges::range_value_t<Rows>::Builder> build) {
    for (const auto& c : rows)
        ExpectBuilds(c, build);
}

// ---- Statements in every dialect -------------------------------------------

inline tolvane::SqlParameter Text(std::string s) {
    return {tolvane::SqlParameter::Type::Text, std::move(s)};
}
inline tolvane::SqlParameter Number(std::string s) {
    return {tolvane::SqlParameter::Type::Number, std::move(s)};
}
inline tolvane::SqlParameter Date(std::string s) {
    return {tolvane::SqlParameter::Type::Date, std::move(s)};
}
inline tolvane::SqlParameter DateTime(std::string s) {
    return {tolvane::SqlParameter::Type::DateTime, std::move(s)};
}
inline tolvane::SqlParameter Boolean(std::string s) {
    return {tolvane::SqlParameter::Type::Boolean, std::move(s)};
}

// The "?" of a text as the dialect's placeholders: "$1", "$2", ... for
// PostgreSQL. Every "?" of the texts given it is a placeholder.
inline std::string InDialect(std::string_view text, tolvane::SqlDialect d) {
    std::string out;
    std::size_t n = 0;
    for (const char c : text) {
        if (c == '?')
            out += tolvane::dialectcheck::Placeholder(d, n++);
        else
            out.push_back(c);
    }
    return out;
}

// The builds of one builder for each dialect (Standard, SQLite, PostgreSQL,
// MySQL): the literal text and the text with parameters, where "?" stands
// for each placeholder; the parameters, which no dialect changes but for a
// row limit, whose offset Standard writes first (standardParameters, when
// given).
struct Statements {
    std::array<std::string, 4> literal;
    std::array<std::string, 4> withParameters;
    std::vector<tolvane::SqlParameter> parameters;
    std::optional<std::vector<tolvane::SqlParameter>> standardParameters = std::nullopt;
};
inline Statements Same(const std::string& literal, const std::string& withParameters,
                       std::vector<tolvane::SqlParameter> parameters) {
    return {{literal, literal, literal, literal},
            {withParameters, withParameters, withParameters, withParameters},
            std::move(parameters)};
}

// Every build of the builder is the statement expected of it: the build
// without a dialect, and each dialect's, both ways.
template <class Builder>
void ExpectStatements(const Builder& b, const Statements& e) {
    using tolvane::testsupport::Built;
    using tolvane::testsupport::Way;
    EXPECT_EQ(Shown(e.literal[0]), Shown(tolvane::testsupport::PlainBuild(b)));
    for (std::size_t i = 0; i < std::size(tolvane::dialectcheck::kDialects); ++i) {
        const tolvane::SqlDialect d = tolvane::dialectcheck::kDialects[i];
        SCOPED_TRACE(tolvane::dialectcheck::DialectName(d));
        const tolvane::SqlStatement literal = Built(b, d, Way::Literal);
        EXPECT_EQ((tolvane::SqlStatement{e.literal[i], {}}), literal) << literal.error;
        const tolvane::SqlStatement withParameters = Built(b, d, Way::Parameters);
        const bool standard = d == tolvane::SqlDialect::Standard && e.standardParameters;
        EXPECT_EQ((tolvane::SqlStatement{InDialect(e.withParameters[i], d),
                                         standard ? *e.standardParameters : e.parameters}),
                  withParameters)
            << withParameters.error;
    }
}

// A named case of ExpectStatements: what is called on a new builder, and
// what its builds must be.
template <class Builder>
struct StatementCase {
    const char* name;
    std::function<void(Builder&)> calls;
    Statements expected;
};

// Runs each case's calls on a new builder and expects its statements.
template <class Builder>
void ExpectStatementCases(std::initializer_list<StatementCase<Builder>> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Builder b;
        c.calls(b);
        ExpectStatements(b, c.expected);
    }
}

}  // namespace buildertest

// Expects `statement` to throw `type` whose what() is exactly `message`.
#define EXPECT_THROW_MSG(statement, type, message)                                          \
    do {                                                                                    \
        bool thrown_ = false;                                                               \
        try {                                                                               \
            statement;                                                                      \
        } catch (const type& e_) {                                                          \
            thrown_ = true;                                                                 \
            EXPECT_EQ(std::string(message), std::string(e_.what()));                        \
        } catch (...) {                                                                     \
            thrown_ = true;                                                                 \
            ADD_FAILURE() << #statement " throws an exception of another type than " #type; \
        }                                                                                   \
        if (!thrown_) ADD_FAILURE() << #statement " throws nothing";                        \
    } while (false)
