// What the four builders share: the frame of a build, the list and WHERE
// shapes, the sizing of a statement's buffer, and the all-or-nothing
// updates of their state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tolvane/SqlStatement.h>
#include <tolvane/SqlValue.h>
#include <tolvane/detail/Records.h>
#include <tolvane/detail/TextArena.h>

#include "Dialect.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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
inline std::size_t EstimateValueSize(const ValueView& varVal) noexcept {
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
// two items. Fails when the list is too long to build (`list` names it), and
// when an item fails: the reason then starts with describe(i, item), the
// item's place in words ("value 3", "condition 2 (people.id)"), i from 0.
template <class Range, class WriteItem, class Describe>
void AppendList(Writer& out, const Range& items, std::string_view separator, const char* list,
                WriteItem&& writeItem, Describe&& describe) {
    CheckListLength(items.size(), list);
    std::size_t i = 0;
    try {
        for (const auto& item : items) {
            if (i != 0) out.append(separator);
            writeItem(out, item);
            ++i;
        }
    } catch (const SqlRenderError& e) {
        throw RenderFailure(e.what(), describe(i, items[i]) + ": " + ReasonOf(e));
    }
}

// The same, for a list whose items cannot fail.
template <class Range, class WriteItem>
void AppendList(Writer& out, const Range& items, std::string_view separator, const char* list,
                WriteItem&& writeItem) {
    CheckListLength(items.size(), list);
    bool first = true;
    for (const auto& item : items) {
        if (!first) out.append(separator);
        first = false;
        writeItem(out, item);
    }
}

// "condition 2 (people.id)": a condition's place, 1-based, and its column as
// written, or "condition 2" for one without a column.
inline std::string Place(const char* what, std::size_t i, std::string_view column = {}) {
    std::string place = std::string(what) + " " + std::to_string(i + 1);
    if (!column.empty()) place.append(" (").append(column).push_back(')');
    return place;
}

// The IN list, condition text or subquery of a ListCondition, after its
// column reference (none for a text or EXISTS). Fails for a value it cannot
// write and when its subquery fails.
void AppendListCondition(Writer& out, const ListCondition& c, const Rendering& rendering);

// What a ListCondition adds to a statement's size.
std::size_t ListConditionSize(const ListCondition& c) noexcept;

// A raw text whose "{}" slots take `values`, each by its kind, as a
// condition text writes it but without its parentheses; "{{" and "}}" are
// braces. Fails when slots and values differ in number, for a lone brace,
// a slot against a name or inside the text's own quotes or comments, and a
// value it cannot write.
void AppendSlotText(Writer& out, std::string_view text, const std::vector<SqlValue>& values,
                    const Rendering& rendering);

// Subqueries: a clsSELECT written inside another statement, in its
// rendering, so that its placeholders and parameters take their place
// among the outer statement's.
inline constexpr std::uint8_t kMaxSubqueryDepth = 32;
struct SubqueryAccess {
    // "(SELECT ...)"; fails with "subquery: " and the subquery's reason, and
    // past kMaxSubqueryDepth levels.
    static void Append(Writer& out, const clsSELECT& subquery, const Rendering& rendering);
    // The rows of an INSERT ... SELECT: the same without the parentheses;
    // with `whereTrue`, " WHERE true" where the SELECT has no WHERE clause.
    static void AppendSource(Writer& out, const clsSELECT& source, const Rendering& rendering,
                             bool whereTrue);
    // Whether any raw piece of the subquery (or of one inside it) may hold
    // a placeholder (see MayHoldPlaceholders).
    static bool MayHoldPlaceholders(const clsSELECT& subquery) noexcept;
    // What the subquery adds to a statement's size, parentheses included.
    static std::size_t Size(const clsSELECT& subquery) noexcept;
};

// The WHERE clause of SELECT, UPDATE and DELETE. A non-empty custom
// condition is written as " WHERE <custom> " and the condition list is not
// read at all; otherwise a non-empty list is written as " WHERE " followed by
// each condition, " AND " between two. The list is the column comparisons
// `conditions` with the list conditions `lists` among them, each in its
// place (ListCondition::position), in the order added.
//   writeColumn(out, entry)   writes a condition's column reference (also
//                             of an IN list: entry.condition is its
//                             ListCondition, entry.column its column)
//   comparisonOf(entry)       a column condition's Comparison
//   columnOf(entry)           the column as written, for reasons
template <class Conditions, class Lists, class WriteColumn, class ComparisonOf, class ColumnOf>
void AppendWhere(Writer& out, std::string_view customCondition, const Conditions& conditions,
                 const Lists& lists, const Rendering& rendering, WriteColumn&& writeColumn,
                 ComparisonOf&& comparisonOf, ColumnOf&& columnOf) {
    if (!customCondition.empty()) {
        out.append(kWhere).append(customCondition).push_back(' ');
        return;
    }
    const std::size_t count = conditions.size() + lists.size();
    if (count == 0) return;
    out.append(kWhere);
    if (lists.empty()) {
        // Column comparisons alone, as most statements have them.
        AppendList(
            out, conditions, kAnd, "condition list",
            [&](Writer& o, const auto& entry) {
                writeColumn(o, entry);
                AppendComparison(o, comparisonOf(entry), rendering);
            },
            [&](std::size_t i, const auto& entry) {
                return Place("condition", i, columnOf(entry));
            });
        return;
    }
    CheckListLength(count, "condition list");
    std::size_t written = 0;
    std::size_t next = 0;  // the next of `lists`
    const auto separate = [&] {
        if (written++ != 0) out.append(kAnd);
    };
    const auto writeLists = [&](std::size_t position) {
        for (; next < lists.size() && lists[next].condition.position <= position; ++next) {
            const auto& entry = lists[next];
            separate();
            try {
                // An empty list is no comparison of its column: "1 = 0".
                if (entry.condition.WritesColumn()) writeColumn(out, entry);
                AppendListCondition(out, entry.condition, rendering);
            } catch (const SqlRenderError& e) {
                throw RenderFailure(e.what(), Place("condition", written - 1, columnOf(entry)) +
                                                  ": " + ReasonOf(e));
            }
        }
    };
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        writeLists(i);
        const auto& entry = conditions[i];
        separate();
        try {
            writeColumn(out, entry);
            AppendComparison(out, comparisonOf(entry), rendering);
        } catch (const SqlRenderError& e) {
            throw RenderFailure(
                e.what(), Place("condition", written - 1, columnOf(entry)) + ": " + ReasonOf(e));
        }
    }
    writeLists(static_cast<std::size_t>(-1));
}

// The bytes of the WHERE clause: the custom condition when there is one,
// else `conditionBytes` (what the conditions count) and the keyword.
inline std::size_t WhereSize(std::string_view customCondition,
                             std::size_t conditionBytes) noexcept {
    return customCondition.empty() ? SizeOf(kWhere) + conditionBytes
                                   : SizeOf(kWhere, customCondition, " ");
}

// ---- The frame of a build -------------------------------------------------

// "1 parameter", "2 parameters".
inline std::string Count(std::size_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// Why a build failed, for the caller who asked: the reason of what it
// threw. Cannot throw itself: without memory for the reason, it is the one
// that fits in a string's own room.
inline void NoteFailure(std::string& error, const std::exception* e) noexcept {
    try {
        error = e ? ReasonOf(*e) : std::string("the build failed");
    } catch (...) {
        error.assign("out of memory");
    }
}

// Empties a statement whose build failed, its memory released, and notes why.
inline void FailStatement(SqlStatement& st, const std::exception* e) noexcept {
    std::string().swap(st.text);
    std::vector<SqlParameter>().swap(st.parameters);
    NoteFailure(st.error, e);
}

// Builds with `build(out, rendering)`, which appends the whole statement or
// throws; gives the text (empty after a throw, bad_alloc included) and, for
// a build with parameters, the parameters that go with it. The reason of a
// failure goes to *error (cleared on success) when error is not null.
// Fails for a dialect outside the enumeration.
inline void CheckDialect(SqlDialect dialect) {
    if (!IsKnownDialect(dialect))
        throw RenderFailure("unknown dialect",
                            "the dialect " + std::to_string(static_cast<unsigned>(dialect)) +
                                " is none of Standard, SQLite, PostgreSQL and MySQL");
}

template <class BuildInto>
std::string BuildText(BuildInto&& build, SqlDialect dialect,
                      std::string* error = nullptr) noexcept {
    try {
        CheckDialect(dialect);
        std::string out;
        build(out, Rendering{&RulesOf(dialect), nullptr});
        if (error) error->clear();
        return out;
    } catch (const std::exception& e) {
        if (error) NoteFailure(*error, &e);
    } catch (...) {
        if (error) NoteFailure(*error, nullptr);
    }
    return {};
}

// A build with parameters fails, too, when the engine would not find exactly
// its placeholders in the text: a raw piece that holds one of its own would
// take a parameter meant for another, or open a quote or comment that hides
// one (see CountPlaceholders). A failed build's reason is in its `error`.
// `rawMayHoldPlaceholders`: whether any raw piece of the builder may (see
// MayHoldPlaceholders); without one, the builder's own placeholders are all
// there is, and the text needs no reading.
template <class BuildInto>
SqlStatement BuildStatement(BuildInto&& build, SqlDialect dialect,
                            bool rawMayHoldPlaceholders) noexcept {
    // One statement for every way out, so that it is built where the caller
    // receives it.
    SqlStatement st;
    try {
        CheckDialect(dialect);
        const DialectRules& rules = RulesOf(dialect);
        if (!rawMayHoldPlaceholders) {
            build(st.text, Rendering{&rules, &st.parameters});
            return st;
        }
        std::vector<std::size_t> offsets;
        build(st.text, Rendering{&rules, &st.parameters, &offsets});
        if (PlaceholdersAt(st.text, rules, offsets)) return st;
        const std::size_t found = CountPlaceholders(st.text, rules);
        if (found != st.parameters.size())
            throw RenderFailure(
                "raw placeholder",
                std::string(rules.name) + " would read " + Count(found, "placeholder") + " for " +
                    Count(st.parameters.size(), "parameter") +
                    ": a name, custom condition or raw value holds one of its own, or a quote or "
                    "comment that hides one");
        throw RenderFailure(
            "raw placeholder",
            std::string(rules.name) + " would read " + Count(found, "placeholder") + " for " +
                Count(st.parameters.size(), "parameter") +
                " but not where the build wrote them: a name, custom condition or raw value "
                "holds one of its own, and a quote or comment hides one of the build's");
    } catch (const std::exception& e) {
        FailStatement(st, &e);
    } catch (...) {
        FailStatement(st, nullptr);
    }
    return st;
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

// Leaves out the values whose text form is empty (nothing, the empty text),
// as clsINSERT::AddValue does.
inline void DropEmptyValues(std::vector<SqlValue>& values) noexcept {
    std::erase_if(values, [](const SqlValue& v) {
        return v.IsNothing() || (v.kind() == SqlValue::Kind::Text && v.text().empty());
    });
}

// Whether a raw text holds a character that may start a placeholder, a
// quoted text, a quoted name or a comment in some engine's reading.
// A table lookup per byte: a names-only fill of a typical SELECT checks
// some 200 bytes this way, where find_first_of would compare each with all
// twelve characters.
inline constexpr std::array<bool, 256> kMayStartPlaceholder = [] {
    std::array<bool, 256> table{};
    for (const char c : std::string_view("'\"`[#-/?:@$\\"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();
inline bool MayHoldPlaceholders(std::string_view raw) noexcept {
    const char* p = raw.data();
    std::size_t n = raw.size();
#if defined(__SSE2__)
    // Every such character lies in 0x22-0x2F, 0x3A-0x40 or 0x5B-0x60 (bytes
    // from 0x80 on compare as negative and fall outside): a block of 16
    // bytes with none there needs no closer look.
    while (n >= 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto in = [&b](char low, char high) {
            return _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(static_cast<char>(low - 1))),
                                 _mm_cmplt_epi8(b, _mm_set1_epi8(static_cast<char>(high + 1))));
        };
        const __m128i candidates =
            _mm_or_si128(_mm_or_si128(in(0x22, 0x2F), in(0x3A, 0x40)), in(0x5B, 0x60));
        if (_mm_movemask_epi8(candidates) != 0) {
            for (std::size_t i = 0; i < 16; ++i)
                if (kMayStartPlaceholder[static_cast<unsigned char>(p[i])]) return true;
        }
        p += 16;
        n -= 16;
    }
#endif
    for (; n != 0; ++p, --n)
        if (kMayStartPlaceholder[static_cast<unsigned char>(*p)]) return true;
    return false;
}
// The same for a value, which is raw only with bDoNotTranslate: by its text
// form ("13:05" of a date-time is a named placeholder to SQLite).
inline bool MayHoldPlaceholders(const ValueView& v, bool bDoNotTranslate) noexcept {
    if (!bDoNotTranslate || v.IsNull()) return false;
    if (v.kind() == SqlValue::Kind::Text) return MayHoldPlaceholders(v.text());
    Scratch scratch;
    return MayHoldPlaceholders(TextView(v, scratch));
}
template <class... Texts>
bool AnyMayHoldPlaceholders(const Texts&... raw) noexcept {
    return (MayHoldPlaceholders(std::string_view(raw)) || ...);
}
// The same for a list condition: its text, and a subquery's raw pieces.
bool MayHoldPlaceholders(const ListCondition& c) noexcept;

// An IN or NOT IN list of values of one type, after `position` column
// comparisons; values whose text form is empty left out.
inline ListCondition InList(std::vector<SqlValue> values, SqlDataType eValDataType, bool bNot,
                            std::size_t position) {
    DropEmptyValues(values);
    return {bNot ? ListCondition::Kind::NotIn : ListCondition::Kind::In,
            eValDataType,
            position,
            {},
            std::move(values)};
}

// An IN or NOT IN list of values each written by its kind, after
// `position` column comparisons; values that are nothing left out.
inline ListCondition InListByKind(std::vector<SqlValue> values, bool bNot, std::size_t position) {
    std::erase_if(values, [](const SqlValue& v) { return v.IsNothing(); });
    return {bNot ? ListCondition::Kind::NotIn : ListCondition::Kind::In,
            dtString,
            position,
            {},
            std::move(values),
            true};
}

// A condition text with its values, after `position` column comparisons.
inline ListCondition ConditionText(std::string_view text, std::vector<SqlValue> values,
                                   std::size_t position) {
    return {ListCondition::Kind::Text, dtString, position, std::string(text), std::move(values)};
}

// A literal LIKE of `text`, matched as `eMatch` says, after `position`
// column comparisons.
inline ListCondition LikeCondition(std::string_view text, SqlLike eMatch, bool bNot,
                                   std::size_t position) {
    ListCondition condition{bNot ? ListCondition::Kind::NotLike : ListCondition::Kind::Like,
                            dtString,
                            position,
                            std::string(text),
                            {}};
    condition.eMatch = eMatch;
    return condition;
}

// A subquery condition of `kind`, its subquery copied, after `position`
// column comparisons.
ListCondition SubqueryCondition(ListCondition::Kind kind, const clsSELECT& subquery,
                                std::size_t position);

// Sets the one table of UPDATE and DELETE (see ReplaceTable), noting
// whether its name or alias may hold a placeholder.
inline void SetTable(std::string& name, std::string& alias, bool& rawMayHoldPlaceholders,
                     std::string_view newName, std::string_view newAlias) {
    ReplaceTable(name, alias, newName, newAlias);
    rawMayHoldPlaceholders = rawMayHoldPlaceholders || AnyMayHoldPlaceholders(newName, newAlias);
}

// Adds a column comparison to a builder whose conditions name a column of
// its one table (UPDATE, DELETE), with the bytes it writes but the table
// prefix, and whether its column or raw value may hold a placeholder.
// The column's name goes into the builder's text storage `texts`.
template <class Conditions>
void AddTableCondition(Conditions& conditions, TextArena& texts, std::size_t& bytes,
                       bool& rawMayHoldPlaceholders, std::string_view column, SqlOperator eOperator,
                       SqlValue&& varVal, SqlDataType eValDataType, bool bDoNotTranslate,
                       bool byKind = false) {
    const std::size_t size = SizeOf(".", column, kAnd) + ComparisonSize(eOperator, varVal);
    const bool raw = AnyMayHoldPlaceholders(column) || MayHoldPlaceholders(varVal, bDoNotTranslate);
    ReserveFirst(conditions);
    const TextArena::Ref name = texts.Store(column);
    conditions.push_back(
        {name, Comparison{eOperator, {std::move(varVal), eValDataType, bDoNotTranslate, byKind}}});
    bytes += size;
    rawMayHoldPlaceholders = rawMayHoldPlaceholders || raw;
}

// Adds a list condition to a builder whose conditions name a column of its
// one table (UPDATE, DELETE), with the bytes it writes but the table prefix
// (counted per condition at build time) and whether it holds what may be a
// placeholder; `column` is empty for a condition text.
template <class Lists>
void AddTableListCondition(Lists& lists, TextArena& texts, std::size_t& bytes,
                           bool& rawMayHoldPlaceholders, std::string_view column,
                           ListCondition&& condition) {
    const std::size_t size =
        (column.empty() ? 0 : SizeOf(".", column)) + SizeOf(kAnd) + ListConditionSize(condition);
    const bool raw = AnyMayHoldPlaceholders(column) || MayHoldPlaceholders(condition);
    ReserveFirst(lists);
    const TextArena::Ref name = texts.Store(column);
    lists.push_back({name, std::move(condition)});
    bytes += size;
    rawMayHoldPlaceholders = rawMayHoldPlaceholders || raw;
}

// ---- RETURNING ------------------------------------------------------------

inline constexpr std::string_view kReturning = " RETURNING ";

// The statements that may end in a RETURNING clause.
enum class ReturningStatement : std::uint8_t { Insert, Update, Delete, AliasedDelete };

// Appends a RETURNING column (a raw name) to `columns`, with the bytes it
// writes and whether it may hold a placeholder. Ignored when empty.
inline void AddReturning(std::vector<std::string>& columns, std::size_t& bytes,
                         bool& rawMayHoldPlaceholders, std::string_view column) {
    if (column.empty()) return;
    ReserveFirst(columns);
    columns.emplace_back(column);
    bytes += SizeOf(kReturning, column);
    rawMayHoldPlaceholders = rawMayHoldPlaceholders || AnyMayHoldPlaceholders(column);
}

// Writes " RETURNING " and the columns, ", " between them, at the end of a
// statement; nothing without columns. Fails where the dialect's engine has
// no RETURNING on `statement`.
void AppendReturning(Writer& out, const std::vector<std::string>& columns,
                     ReturningStatement statement, const DialectRules& rules);

}  // namespace tolvane::detail
