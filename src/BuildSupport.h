// What the four builders share: the frame of a build, the list and WHERE
// shapes, the sizing of a statement's buffer, and the all-or-nothing
// updates of their state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <tolvane/SqlStatement.h>
#include <tolvane/SqlValue.h>
#include <tolvane/detail/Records.h>

#include "Dialect.h"
#include "Placeholders.h"
#include "Rendering.h"
#include "Writer.h"

namespace tolvane::detail {

// ---- Sizing ---------------------------------------------------------------
//
// A build reserves its buffer once, from a count of the bytes it will write.
// Every builder keeps that count the same way: each add operation adds
// SizeOf the pieces the build writes for its entry, named by the constants
// the build itself writes, so a count cannot drift from the build code. A
// value counts EstimateValueSize, a rough figure: a value that renders
// longer costs a regrowth, never a wrong text.

template <class... Pieces>
constexpr std::size_t SizeOf(const Pieces&... pieces) noexcept {
    return (std::size_t{0} + ... + std::string_view(pieces).size());
}

// A text renders to itself, two quotes and a few doubled bytes; anything
// else to the text form of a number or a date.
inline std::size_t EstimateValueSize(const SqlValue& varVal) noexcept {
    return varVal.kind() == SqlValue::Kind::Text ? varVal.text().size() + 4 : 24;
}

// What a condition's tail writes: " ", the operator, " ", the value.
inline std::size_t ComparisonSize(SqlOperator eOperator, const SqlValue& varVal) noexcept {
    return SizeOf(" ", OperatorSymbol(eOperator), " ") + EstimateValueSize(varVal);
}

// ---- Lists and the WHERE clause -------------------------------------------

inline constexpr std::string_view kWhere = " WHERE ";
inline constexpr std::string_view kAnd = " AND ";

// Writes every item of `items` with writeItem(out, item), `separator` between
// two items. Fails when the list is too long to build.
template <class Range, class WriteItem>
void AppendList(Writer& out, const Range& items, std::string_view separator,
                WriteItem&& writeItem) {
    CheckListLength(items.size());
    bool first = true;
    for (const auto& item : items) {
        if (!first) out.append(separator);
        first = false;
        writeItem(out, item);
    }
}

// The WHERE clause of SELECT, UPDATE and DELETE. A non-empty custom
// condition is written as " WHERE <custom> " and the condition list is not
// read at all; otherwise a non-empty list is written as " WHERE " followed by
// each condition, " AND " between two. For each condition
// writeColumn(out, entry) writes the column reference, and
// comparisonOf(entry) gives the Comparison whose tail follows it.
template <class Range, class WriteColumn, class ComparisonOf>
void AppendWhere(Writer& out, std::string_view customCondition, const Range& conditions,
                 const Rendering& rendering, WriteColumn&& writeColumn,
                 ComparisonOf&& comparisonOf) {
    if (!customCondition.empty()) {
        out.append(kWhere).append(customCondition).push_back(' ');
        return;
    }
    if (conditions.empty()) return;
    out.append(kWhere);
    AppendList(out, conditions, kAnd, [&](Writer& o, const auto& entry) {
        writeColumn(o, entry);
        AppendComparison(o, comparisonOf(entry), rendering);
    });
}

// The bytes of the WHERE clause: the custom condition when there is one,
// else `conditionBytes` (what the conditions count) and the keyword.
inline std::size_t WhereSize(std::string_view customCondition,
                             std::size_t conditionBytes) noexcept {
    return customCondition.empty() ? SizeOf(kWhere) + conditionBytes
                                   : SizeOf(kWhere, customCondition, " ");
}

// ---- The frame of a build -------------------------------------------------

// Builds with `build(out, rendering)`, which appends the whole statement or
// throws; gives the text (empty after a throw, bad_alloc included) and, for
// a build with parameters, the parameters that go with it.
template <class BuildInto>
std::string BuildText(BuildInto&& build, SqlDialect dialect) noexcept {
    try {
        std::string out;
        build(out, Rendering{&RulesOf(dialect), nullptr});
        return out;
    } catch (...) {
        return {};
    }
}
// A build with parameters fails, too, when the engine would not find exactly
// its placeholders in the text: a raw piece that holds one of its own would
// take a parameter meant for another, or open a quote or comment that hides
// one (see CountPlaceholders).
template <class BuildInto>
SqlStatement BuildStatement(BuildInto&& build, SqlDialect dialect) noexcept {
    try {
        SqlStatement st;
        const DialectRules& rules = RulesOf(dialect);
        build(st.text, Rendering{&rules, &st.parameters});
        if (CountPlaceholders(st.text, rules) != st.parameters.size()) return {};
        return st;
    } catch (...) {
        return {};
    }
}

// ---- Updates of a builder's state -----------------------------------------

// A list's first add makes room for this many entries, so a typical
// statement's lists allocate once each instead of at 1, 2, 4 and 8 entries.
inline constexpr std::size_t kFirstListCapacity = 8;
template <class List>
void ReserveFirst(List& list) {
    if (list.capacity() == 0) list.reserve(kFirstListCapacity);
}

// A builder's copy assignment: copy, then a move that cannot fail.
// Member-wise assignment could stop halfway when memory runs out and leave
// lists and indexes that do not belong together.
template <class Builder>
Builder& AssignCopy(Builder& self, const Builder& other) {
    if (&self != &other) {
        Builder copy(other);
        self = std::move(copy);
    }
    return self;
}

// Replaces a table name and its alias together: both copies first, then a
// commit that cannot fail, so running out of memory leaves the earlier pair.
inline void ReplaceTable(std::string& name, std::string& alias, std::string_view newName,
                         std::string_view newAlias) {
    std::string nameCopy(newName);
    std::string aliasCopy(newAlias);
    name.swap(nameCopy);
    alias.swap(aliasCopy);
}

}  // namespace tolvane::detail
