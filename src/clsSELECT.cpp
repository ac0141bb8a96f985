/*
 * Collects the parts of a SELECT through its add methods and renders them as SQL text on request.
 * Each add resolves the table it names to a position at once, stores its texts and raises a
 * running size estimate; most errors of content wait until the build. BuildInto writes the clauses
 * in SQL order through a Writer, guided by the dialect's rules, and the public build methods wrap
 * it. Subqueries are copied when added and rendered by the same BuildInto, one level deeper. A
 * table must be added before the columns that name it, or they get no prefix.
 */
#include <tolvane/clsSELECT.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "BuildSupport.h"

namespace tolvane {
namespace {

using detail::SizeOf;

// The pieces a SELECT writes around its lists.
constexpr std::string_view kSelect = "SELECT ";
constexpr std::string_view kFrom = " FROM ";
constexpr std::string_view kOrderBy = " ORDER BY ";
constexpr std::string_view kAs = " AS ";
constexpr std::string_view kColumnSeparator = ", ";
// "Table_A ,  Table_B  b": every name is followed by a blank, an alias by a
// second one before it.
constexpr std::string_view kTableSeparator = ",  ";
constexpr std::string_view kAscending = " ASC";
constexpr std::string_view kDescending = " DESC";
constexpr std::string_view kJoin = " JOIN ";
constexpr std::string_view kOn = " ON ";
constexpr std::string_view kLimit = " LIMIT ";
constexpr std::string_view kOffset = " OFFSET ";
constexpr std::string_view kRows = " ROWS";
constexpr std::string_view kFetchFirst = " FETCH FIRST ";
constexpr std::string_view kRowsOnly = " ROWS ONLY";
constexpr std::string_view kSelectDistinct = "SELECT DISTINCT ";
constexpr std::string_view kGroupBy = " GROUP BY ";
constexpr std::string_view kHaving = " HAVING ";
constexpr std::string_view kNullsFirst = " NULLS FIRST";
constexpr std::string_view kNullsLast = " NULLS LAST";
constexpr std::string_view kIsNull = " IS NULL";
constexpr std::string_view kIsNotNull = " IS NOT NULL";

// What an aggregate writes before its column, "" for a code outside the
// table.
std::string_view AggregateOpening(SqlAggregate eAggregate) noexcept {
    // There is no default case: a code cast from some other integer leaves the switch and yields
    // the empty view. CheckAggregate relies on that to tell an unknown code from a known one.
    switch (eAggregate) {
        case agCount:
            return "COUNT(";
        case agSum:
            return "SUM(";
        case agMin:
            return "MIN(";
        case agMax:
            return "MAX(";
        case agAvg:
            return "AVG(";
        case agCountDistinct:
            // The opening ends inside the parenthesis and after the keyword, so that the column
            // can follow directly. The caller writes the closing parenthesis, as in
            // "COUNT(DISTINCT o.id)".
            return "COUNT(DISTINCT ";
    }
    return {};
}

// Fails for an aggregate the build cannot write: an unknown code, or no
// column for any but COUNT, which counts rows without one.
void CheckAggregate(SqlAggregate eAggregate, bool hasColumn) {
    const std::string_view opening = AggregateOpening(eAggregate);
    // The code is tested before the column, because the lookup in kNames below is only in range
    // for a known code.
    if (opening.empty())
        throw detail::RenderFailure(
            "unknown aggregate code",
            "the aggregate code " + std::to_string(eAggregate) + " is none of 1 to 6");
    if (!hasColumn && eAggregate != agCount) {
        // Indexed by the distance from agSum: SUM is 0, MIN 1, MAX 2, AVG 3 and COUNT(DISTINCT) 4.
        // The order must follow the enumerators, and agCount, which would give an index below 0,
        // is kept out by the condition above.
        static constexpr std::string_view kNames[] = {"SUM", "MIN", "MAX", "AVG",
                                                      "COUNT(DISTINCT)"};
        throw detail::RenderFailure(
            "aggregate without a column",
            std::string(kNames[static_cast<std::size_t>(eAggregate) - agSum]) +
                " takes a column: only COUNT counts rows without one");
    }
}

// The keyword of a join code, "" for a code outside the table.
std::string_view JoinKeyword(SqlJoin eJoinType) noexcept {
    // Used twice: AddJoinEntry measures the keyword for the size estimate, where an unknown code
    // merely counts nothing, and AppendJoins writes it, where the empty view makes the build fail.
    // An unknown code is therefore accepted when the join is added.
    switch (eJoinType) {
        case jnInner:
            return "INNER";
        case jnLeft:
            return "LEFT";
        case jnRight:
            return "RIGHT";
        case jnFull:
            return "FULL";
        case jnCross:
            return "CROSS";
    }
    return {};
}

// Up to this many tables a search walks the list; past it the tables are
// indexed by name and by alias, so that a search stays constant time at
// 32,766 tables, while a short list costs no hash nodes.
constexpr std::size_t kIndexedTables = 8;

// Table positions are counted in 16 bits, signed: a search over more tables
// than kTableSearchLimit always overflows, and a search over exactly that many
// overflows when it runs past the last table without a match.
using detail::kTableSearchLimit;

// The largest value a size can have, so it cannot be mistaken for the position of an entry in a
// list.
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// Whether two texts are equal. Table names and aliases are short: up to 16
// bytes they are compared as two overlapping words, without a memcmp call.
inline bool SameText(std::string_view a, std::string_view b) noexcept {
    // Texts of different lengths are settled here, so the code below can read both with one
    // length.
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    // Gives the bits in which the two texts differ within one word at offset `at`, 0 when the
    // words are equal. The second argument only selects the word type. Copying through memcpy
    // allows any alignment, which a cast pointer would not.
    const auto differ = [x, y]<class Word>(std::size_t at, Word) {
        Word u;
        Word v;
        std::memcpy(&u, x + at, sizeof u);
        std::memcpy(&v, y + at, sizeof v);
        return u ^ v;
    };
    if (n >= 8) {
        if (n > 16) return std::memcmp(x, y, n) == 0;
        // Two 8-byte words cover 8 to 16 bytes by overlapping in the middle. With 11 bytes the
        // first word covers bytes 0 to 7 and the second bytes 3 to 10. Neither reads outside the
        // text, because n is at least 8 here.
        return (differ(0, std::uint64_t{}) | differ(n - 8, std::uint64_t{})) == 0;
    }
    // The same overlap with 4-byte words for 4 to 7 bytes: with 5 bytes, the words cover bytes 0
    // to 3 and 1 to 4.
    if (n >= 4) return (differ(0, std::uint32_t{}) | differ(n - 4, std::uint32_t{})) == 0;
    // At most 3 bytes are left here. Two empty texts skip the loop and are equal, without reading
    // through either pointer.
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// The first entry of a table list (FROM or joined tables) whose name (or
// alias) is exactly `text`, or kNotFound; past kIndexedTables entries, by
// their index.
template <class Tables>
std::size_t FindFirst(const Tables& tables, const detail::FirstTableIndex& byNameIndex,
                      const detail::FirstTableIndex& byAliasIndex, std::string_view text,
                      bool byName) noexcept {
    // The limit must agree with IndexLast, which leaves the maps empty up to kIndexedTables
    // entries. A lookup in them for a shorter list would find nothing.
    if (tables.size() > kIndexedTables) {
        const detail::FirstTableIndex& index = byName ? byNameIndex : byAliasIndex;
        const auto found = index.find(text);
        return found == index.end() ? kNotFound : found->second;
    }
    // Walking from the front gives the same answer as the index: of several tables with one name
    // or alias, the one added first. The text searched is not empty, as ResolveTable sees to that,
    // so entries without an alias and derived tables without a name do not match.
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const auto& t = tables[i];
        if (SameText(byName ? t.name : t.alias, text)) return i;
    }
    return kNotFound;
}

// Keeps a table list's index in step after an entry was appended to it: the
// whole list is indexed once it grows past kIndexedTables (into new maps
// first), then each new entry. First added wins: a later table with the
// same name or alias is listed but never found. Running out of memory
// throws with the index as it was; the caller then takes the entry out.
template <class Tables>
[[gnu::cold]] void IndexFrom(const Tables& tables, detail::FirstTableIndex& byName,
                             detail::FirstTableIndex& byAlias) {
    // The entry to index is already in the list, so its position is the size less one. The ninth
    // table has position 8, which equals kIndexedTables and starts the index.
    const std::size_t pos = tables.size() - 1;
    if (pos == kIndexedTables) {
        // The first eight entries were never indexed, so the whole list is read here. Filling
        // local maps and swapping them in at the end means that an exception halfway leaves the
        // members untouched.
        detail::FirstTableIndex names;
        detail::FirstTableIndex aliases;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const auto& t = tables[i];
            // try_emplace keeps an existing key, and the loop runs in the order of adding, so a
            // repeated name keeps its lowest position. An empty alias is left out, since it stands
            // for having none.
            names.try_emplace(t.name, i);
            if (!t.alias.empty()) aliases.try_emplace(t.alias, i);
        }
        byName.swap(names);
        byAlias.swap(aliases);
        return;
    }
    // From the tenth entry on, only the new one is added. A name or alias already present stays
    // with the earlier table.
    const auto& added = tables.back();
    bool nameIndexed = false;
    try {
        if (!byName.contains(added.name)) {
            byName.try_emplace(added.name, pos);
            nameIndexed = true;
        }
        if (!added.alias.empty() && !byAlias.contains(added.alias))
            byAlias.try_emplace(added.alias, pos);
    } catch (...) {
        // Adding the alias can fail after the name went in. The name is taken out again only if
        // this call added it: for a repeated name the key belongs to an earlier table and must
        // stay.
        if (nameIndexed) byName.erase(added.name);
        throw;
    }
}
template <class Tables>
void IndexLast(const Tables& tables, detail::FirstTableIndex& byName,
               detail::FirstTableIndex& byAlias) {
    // Must be called after the append, since it reads the size. With 8 entries 7 is below the
    // limit and nothing happens; with 9 entries the index is built.
    if (tables.size() - 1 >= kIndexedTables) IndexFrom(tables, byName, byAlias);
}

// A row limit's number, written as an integer whatever the locale.
void AppendInteger(detail::Writer& out, std::int64_t n) {
    // A 64-bit integer takes at most 20 characters, the sign included, so the conversion always
    // fits and its error code need not be read.
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// The joins after the FROM list, failing for what their engine would not
// read as the join meant. Kept out of the build of a statement without
// joins, which would otherwise pay for this code in its own.
template <class Joins>
[[gnu::noinline, gnu::cold]] void AppendJoins(detail::Writer& out, const Joins& joins,
                                              std::size_t tables,
                                              const detail::Rendering& rendering) {
    using Join = typename Joins::value_type;
    // The list below is given an empty separator, because each join writes its own leading blank.
    // The checks run for each join before its first character is written.
    const detail::DialectRules& rules = *rendering.rules;
    detail::AppendList(
        out, joins, {}, "join list",
        [&](detail::Writer& o, const Join& j) {
            const std::string_view keyword = JoinKeyword(j.eJoinType);
            if (keyword.empty())
                throw detail::RenderFailure(
                    "unknown join code",
                    "join code " + std::to_string(j.eJoinType) + " is none of 1 to 5");
            if (tables == 0)
                throw detail::RenderFailure(
                    "join without a table",
                    std::string(keyword) + " JOIN without a FROM table before it");
            // "FROM a, b JOIN c": the comma binds looser than the join in
            // PostgreSQL and MySQL, which join c to b alone, while SQLite
            // joins it to a and b.
            if (tables > 1)
                throw detail::RenderFailure(
                    "join after many FROM tables",
                    std::string(keyword) + " JOIN after " + std::to_string(tables) +
                        " FROM tables, which the engines join in different ways: give one "
                        "FROM table and join the others (CROSS JOIN for a plain product)");
            if (j.eJoinType == jnCross && !j.on.empty())
                throw detail::RenderFailure("ON condition on a CROSS join",
                                            "a CROSS JOIN takes no ON condition");
            if (j.eJoinType != jnCross && j.on.empty())
                throw detail::RenderFailure("join without an ON condition",
                                            std::string(keyword) + " JOIN without an ON condition");
            // Whether a FULL JOIN can be written depends on the dialect, which is known only at
            // the build. The same object can thus fail for one dialect and succeed for another.
            if (j.eJoinType == jnFull && !rules.fullJoin)
                throw detail::RenderFailure("FULL JOIN",
                                            std::string(rules.name) + " has no FULL JOIN");
            o.push_back(' ');
            o.append(keyword).append(kJoin);
            // A joined subquery has no name of its own, so the alias is required here.
            // SubqueryAccess::Append writes the parentheses, which is why none appear in this
            // branch.
            if (j.subquery) {
                if (j.alias.empty())
                    throw detail::RenderFailure(
                        "derived table without an alias",
                        "a joined subquery has no alias, which PostgreSQL and MySQL require");
                detail::SubqueryAccess::Append(o, *j.subquery, rendering);
            } else {
                o.append(j.name);
            }
            if (!j.alias.empty()) o.push_back(' ');
            o.append(j.alias);
            if (!j.on.empty()) o.append(kOn);
            // Only a join added together with a value list has its condition read for slots.
            // Without one the condition is copied as it stands, so a character that would mark a
            // slot keeps its plain meaning there.
            if (j.readsSlots)
                detail::AppendSlotText(o, j.on, j.values, rendering);
            else
                o.append(j.on);
        },
        [](std::size_t i, const Join& j) { return detail::Place("join", i, j.name); });
}

// The row limit at the end of a statement.
[[gnu::noinline, gnu::cold]] void AppendRowLimit(detail::Writer& out, std::int64_t rows,
                                                 std::int64_t offset,
                                                 const detail::Rendering& rendering) {
    // AddLimit stores both numbers unchecked, so a negative one is refused here, before anything
    // of the limit is written.
    if (rows < 0 || offset < 0)
        throw detail::RenderFailure("negative row limit",
                                    "the row limit " + std::to_string(rows) + " with offset " +
                                        std::to_string(offset) + " holds a negative number");
    const detail::DialectRules& rules = *rendering.rules;
    if (rendering.parameters) {
        // Both numbers bound and the offset always written, so that every
        // page of a listing is one statement text.
        const auto bind = [&](std::int64_t n) {
            // The number goes through the same AppendValue as other values, so each call must
            // stand at the point in the text where its value belongs.
            detail::AppendValue(out, SqlValue(static_cast<long long>(n)), dtNumber, false,
                                rendering);
        };
        // The order of binding follows the order in the text. For 10 rows from offset 20 this form
        // binds 20 and then 10, while the LIMIT form below binds 10 and then 20.
        if (rules.rowLimit == detail::DialectRules::RowLimit::FetchFirst) {
            out.append(kOffset);
            bind(offset);
            out.append(kRows).append(kFetchFirst);
            bind(rows);
            out.append(kRowsOnly);
        } else {
            out.append(kLimit);
            bind(rows);
            out.append(kOffset);
            bind(offset);
        }
        return;
    }
    if (rules.rowLimit == detail::DialectRules::RowLimit::FetchFirst) {
        // With the numbers written into the text, an offset of 0 is left out. 10 rows from offset
        // 20 give " OFFSET 20 ROWS FETCH FIRST 10 ROWS ONLY", and from offset 0 just " FETCH FIRST
        // 10 ROWS ONLY".
        if (offset != 0) {
            out.append(kOffset);
            AppendInteger(out, offset);
            out.append(kRows);
        }
        out.append(kFetchFirst);
        AppendInteger(out, rows);
        out.append(kRowsOnly);
    } else {
        // Here the row count comes first: 10 rows from offset 20 give " LIMIT 10 OFFSET 20", and
        // from offset 0 " LIMIT 10". A count of 0 is written like any other.
        out.append(kLimit);
        AppendInteger(out, rows);
        if (offset != 0) {
            out.append(kOffset);
            AppendInteger(out, offset);
        }
    }
}

}  // namespace

// Out of line, so that a caller's copy calls no function of the text
// storage, which a shared library does not export.
clsSELECT::clsSELECT(const clsSELECT& other) = default;

clsSELECT& clsSELECT::operator=(const clsSELECT& other) {
    return detail::AssignCopy(*this, other);
}

// Turns a table's name or alias into a position: a plain index for the FROM list, kJoinedTable
// plus the index for a join, kNoTable for no match. Positions stay valid when the vectors grow,
// where pointers would not. The search sees only the tables added so far, so a column added before
// its table stays without a prefix.
std::size_t clsSELECT::ResolveTable(std::string_view strTableName,
                                    std::string_view strTableAlias) const {
    if (strTableName.empty() && strTableAlias.empty()) return kNoTable;
    // Both lists count toward one limit, whichever of them holds the match.
    const std::size_t count = tables_.size() + joins_.size();
    if (count > kTableSearchLimit) throw std::overflow_error("table search overflow");
    // A given name decides alone: a failed name search never tries the alias.
    const bool byName = !strTableName.empty();
    const std::string_view text = byName ? strTableName : strTableAlias;
    const std::size_t found = FindFirst(tables_, tableByName_, tableByAlias_, text, byName);
    // The FROM list is searched first, so a name that stands in both lists means the FROM table.
    if (found != kNotFound) return found;
    const std::size_t joined = FindFirst(joins_, joinByName_, joinByAlias_, text, byName);
    // The offset keeps joins apart from FROM tables in one number: the third join, at index 2, is
    // returned as kJoinedTable + 2, and PrefixOf subtracts the offset again.
    if (joined != kNotFound) return kJoinedTable + joined;
    if (count == kTableSearchLimit) throw std::overflow_error("table search overflow");
    return kNoTable;
}

// A column of a table is prefixed with the table's alias, or its name when
// it has none; a column without a table has no prefix.
inline const std::string& clsSELECT::PrefixOf(std::size_t table) const noexcept {
    // The position must be one ResolveTable found. kNoTable names no entry in either list, so
    // callers test for it first. The reference returned is to a string inside the list and ends
    // with the next change to that list.
    if (table >= kJoinedTable) {
        const JoinEntry& j = joins_[table - kJoinedTable];
        // A joined subquery has an empty name and can only have been found by its alias, so the
        // alias is there to be returned.
        return j.alias.empty() ? j.name : j.alias;
    }
    const TableEntry& t = tables_[table];
    return t.alias.empty() ? t.name : t.alias;
}

// Counts the dot that the build writes after the prefix, and nothing at all for a column without a
// table.
inline std::size_t clsSELECT::PrefixSize(std::size_t table) const noexcept {
    return table == kNoTable ? 0 : SizeOf(PrefixOf(table), ".");
}

void clsSELECT::AddTable(std::string_view strTableName, std::string_view strTableAlias) {
    if (strTableName.empty()) return;
    detail::ReserveFirst(tables_);
    tables_.push_back(TableEntry{std::string(strTableName), std::string(strTableAlias)});
    try {
        IndexLast(tables_, tableByName_, tableByAlias_);
    } catch (...) {
        // Out of memory: keep the list and its index in step.
        tables_.pop_back();
        throw;
    }
    // Counted only once the table is in, so a failed add leaves it as it was.
    listBytes_ += SizeOf(strTableName, " ", " ", strTableAlias, kTableSeparator);
    // Adds can raise this flag but do not lower it. BuildSELECTWithParameters hands it on, so
    // every text that is copied into the statement as it stands has to be tested when it is added.
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strTableName, strTableAlias);
}

// Leaves readsSlots at its default, which is how the build knows that the condition is to be
// copied literally. An empty table name makes the call do nothing.
void clsSELECT::AddJoin(SqlJoin eJoinType, std::string_view strTableName,
                        std::string_view strTableAlias, std::string_view strOnCondition) {
    if (strTableName.empty()) return;
    AddJoinEntry(JoinEntry{std::string(strTableName), std::string(strTableAlias), eJoinType,
                           std::string(strOnCondition)});
}

// Marks the condition as one with slots even when the value list is empty. The choice of overload
// decides how the condition is read, not the number of values.
void clsSELECT::AddJoin(SqlJoin eJoinType, std::string_view strTableName,
                        std::string_view strTableAlias, std::string_view strOnCondition,
                        std::vector<SqlValue> values) {
    if (strTableName.empty()) return;
    AddJoinEntry(JoinEntry{std::string(strTableName), std::string(strTableAlias), eJoinType,
                           std::string(strOnCondition), std::move(values), true});
}

// The subquery is copied, so later changes to the caller's object do not reach this statement. The
// entry has no name and is found by its alias alone. A missing alias is accepted here and fails at
// the build.
void clsSELECT::AddJoinSubquery(SqlJoin eJoinType, const clsSELECT& subquery,
                                std::string_view strTableAlias, std::string_view strOnCondition,
                                std::vector<SqlValue> values) {
    AddJoinEntry(JoinEntry{{},
                           std::string(strTableAlias),
                           eJoinType,
                           std::string(strOnCondition),
                           std::move(values),
                           true,
                           std::make_shared<const clsSELECT>(subquery)});
}

// The three public join methods end here. Size and placeholder flag are worked out first, while
// the entry still holds its texts, and are added to the members only after the entry is in the
// list.
void clsSELECT::AddJoinEntry(JoinEntry&& entry) {
    std::size_t size = SizeOf(" ", JoinKeyword(entry.eJoinType), kJoin, entry.name, " ",
                              entry.alias, kOn, entry.on);
    for (const SqlValue& v : entry.values)
        size += detail::EstimateValueSize(v);
    bool raw = detail::AnyMayHoldPlaceholders(entry.name, entry.alias, entry.on);
    // A joined subquery brings its own estimate and flag along, since its text becomes part of
    // this statement.
    if (entry.subquery) {
        size += detail::SubqueryAccess::Size(*entry.subquery);
        raw = raw || entry.subquery->rawMayHoldPlaceholders_;
    }
    detail::ReserveFirst(joins_);
    // The entry is emptied by this move, so nothing below may read its name, values or subquery.
    joins_.push_back(std::move(entry));
    try {
        IndexLast(joins_, joinByName_, joinByAlias_);
    } catch (...) {
        // Without this, a failed indexing would leave a join that the walk over a short list finds
        // and the index does not. It also leaves the size and flag as they were.
        joins_.pop_back();
        throw;
    }
    listBytes_ += size;
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
}

void clsSELECT::AddTableSubquery(const clsSELECT& subquery, std::string_view strTableAlias) {
    // Copying comes before any change to this object. A statement passed to itself is thus taken
    // as it was before the call, and a failed copy changes nothing.
    auto copy = std::make_shared<const clsSELECT>(subquery);
    const std::size_t size =
        detail::SubqueryAccess::Size(*copy) + SizeOf(" ", " ", strTableAlias, kTableSeparator);
    const bool raw = copy->rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strTableAlias);
    detail::ReserveFirst(tables_);
    tables_.push_back(TableEntry{{}, std::string(strTableAlias), std::move(copy)});
    try {
        IndexLast(tables_, tableByName_, tableByAlias_);
    } catch (...) {
        tables_.pop_back();
        throw;
    }
    // Sends BuildInto to the branch that renders subqueries. The plain branch would write this
    // entry's empty name.
    derivedTables_ = true;
    listBytes_ += size;
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
}

void clsSELECT::AddDistinct() {
    distinct_ = true;
}

// A second call replaces the first. The numbers are checked at the build, not here.
void clsSELECT::AddLimit(std::int64_t nRowCount, std::int64_t nOffset) {
    // The leading true marks that a limit was given, so that a limit of 0 rows differs from no
    // limit at all.
    limit_ = RowLimit{true, nRowCount, nOffset};
}

// Stores the column with its alias and fixes its table at once. An empty column name does nothing,
// whatever the other arguments hold.
void clsSELECT::AddSelectColumn(std::string_view strColumnName, std::string_view strTableName,
                                std::string_view strColumnAlias, std::string_view strTableAlias) {
    if (strColumnName.empty()) return;
    detail::ReserveFirst(selectColumns_);
    // The texts go into the shared arena and the entry keeps only references to them, so they can
    // be read only through texts_.
    const detail::TextArena::Ref name = texts_.Store(strColumnName);
    const detail::TextArena::Ref alias = texts_.Store(strColumnAlias);
    // The entry is added without a table and gets its position below. If the search throws for too
    // many tables, the column stays in the list without a prefix. That is why the placeholder flag
    // is raised before the search and not after it.
    SelectColumnEntry& entry =
        selectColumns_.emplace_back(SelectColumnEntry{name, alias, kNoTable});
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strColumnName, strColumnAlias);
    entry.table = ResolveTable(strTableName, strTableAlias);
    listBytes_ +=
        PrefixSize(entry.table) + SizeOf(strColumnName, kAs, strColumnAlias, kColumnSeparator);
}

// An empty column name is kept, unlike in AddSelectColumn: it is how COUNT(*) is asked for.
// Whether the aggregate allows it is checked at the build.
void clsSELECT::AddSelectAggregate(SqlAggregate eAggregate, std::string_view strColumnName,
                                   std::string_view strTableName, std::string_view strColumnAlias,
                                   std::string_view strTableAlias) {
    detail::ReserveFirst(selectColumns_);
    const detail::TextArena::Ref name = texts_.Store(strColumnName);
    const detail::TextArena::Ref alias = texts_.Store(strColumnAlias);
    SelectColumnEntry& entry = selectColumns_.emplace_back(
        SelectColumnEntry{name, alias, kNoTable, SelectKind::Aggregate, eAggregate});
    // Set before the table search, because the entry stays listed when the search throws and the
    // plain select branch would write it without its aggregate.
    computedSelect_ = true;
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strColumnName, strColumnAlias);
    entry.table = ResolveTable(strTableName, strTableAlias);
    // The longest aggregate text, with the star and the closing parenthesis, stands for all of
    // them, so the estimate needs no look at the code.
    listBytes_ += PrefixSize(entry.table) +
                  SizeOf("COUNT(DISTINCT *)", strColumnName, kAs, strColumnAlias, kColumnSeparator);
}

void clsSELECT::AddSelectText(std::string_view strSelectText, std::vector<SqlValue> values,
                              std::string_view strColumnAlias) {
    if (strSelectText.empty()) return;
    // The slot text is held as a ListCondition to reuse its storage and size estimate. The
    // position 0 carries no meaning here, as a select text is not ordered among the conditions.
    detail::ListCondition text = detail::ConditionText(strSelectText, std::move(values), 0);
    const std::size_t size =
        detail::ListConditionSize(text) + SizeOf(kAs, strColumnAlias, kColumnSeparator);
    const bool raw = detail::AnyMayHoldPlaceholders(strSelectText, strColumnAlias);
    detail::ReserveFirst(selectColumns_);
    detail::ReserveFirst(selectTexts_);
    const detail::TextArena::Ref alias = texts_.Store(strColumnAlias);
    // A text entry is kept in two lists: the text with its values here, and an entry in
    // selectColumns_ that holds its index. The second list keeps the order of the select list
    // across columns, aggregates and texts.
    selectTexts_.push_back(std::move(text));
    try {
        // agCount only fills the field, since an entry of kind Text does not read it. The index is
        // that of the text just added.
        selectColumns_.push_back(SelectColumnEntry{
            {}, alias, kNoTable, SelectKind::Text, agCount, selectTexts_.size() - 1});
    } catch (...) {
        // Removes the text that has no entry pointing to it, so that both lists are as before the
        // call.
        selectTexts_.pop_back();
        throw;
    }
    listBytes_ += size;
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
    computedSelect_ = true;
}

// The alias parameter here is the table's. The column is written by the given name, with the
// prefix of the table found.
void clsSELECT::AddGroupColumn(std::string_view strGroupColumnName, std::string_view strTableName,
                               std::string_view strTableAlias) {
    if (strGroupColumnName.empty()) return;
    detail::ReserveFirst(groupColumns_);
    const detail::TextArena::Ref text = texts_.Store(strGroupColumnName);
    ColumnReference& entry = groupColumns_.emplace_back(ColumnReference{text, kNoTable});
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strGroupColumnName);
    entry.table = ResolveTable(strTableName, strTableAlias);
    // The keyword is counted for each column though it is written once, which spares a test for
    // the first column and only makes the estimate larger.
    listBytes_ += PrefixSize(entry.table) + SizeOf(kGroupBy, strGroupColumnName, kColumnSeparator);
}

// The operator, a null value and a missing column are all accepted here and refused at the build,
// where the failure can name the condition by its place.
void clsSELECT::AddHavingAggregate(SqlAggregate eAggregate, std::string_view strColumnName,
                                   SqlOperator eOperator, SqlValue value,
                                   std::string_view strTableName, std::string_view strTableAlias) {
    // Measured before the value is moved into the entry, after which its length could no longer be
    // read.
    const std::size_t size = SizeOf(kHaving, "COUNT(DISTINCT *)", strColumnName, detail::kAnd) +
                             detail::ComparisonSize(eOperator, value);
    detail::ReserveFirst(having_);
    const detail::TextArena::Ref text = texts_.Store(strColumnName);
    HavingEntry& entry = having_.emplace_back();
    entry.eAggregate = eAggregate;
    entry.column = ColumnReference{text, kNoTable};
    entry.eOperator = eOperator;
    entry.value = std::move(value);
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strColumnName);
    entry.column.table = ResolveTable(strTableName, strTableAlias);
    listBytes_ += PrefixSize(entry.column.table) + size;
}

// Shares the list with the aggregate conditions, so that both kinds are written in the order of
// adding. isText decides which fields of an entry count.
void clsSELECT::AddHavingText(std::string_view strHavingText, std::vector<SqlValue> values) {
    if (strHavingText.empty()) return;
    detail::ListCondition text = detail::ConditionText(strHavingText, std::move(values), 0);
    const std::size_t size = detail::ListConditionSize(text) + SizeOf(kHaving, detail::kAnd);
    const bool raw = detail::AnyMayHoldPlaceholders(strHavingText);
    detail::ReserveFirst(having_);
    HavingEntry& entry = having_.emplace_back();
    entry.isText = true;
    entry.text = std::move(text);
    listBytes_ += size;
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
}

void clsSELECT::AddAggregateColumn(std::string_view strAggregateColumnName,
                                   std::string_view strAggregateColumnAlias) {
    if (strAggregateColumnName.empty()) return;
    detail::ReserveFirst(aggregateColumns_);
    aggregateColumns_.push_back(AggregateColumnEntry{std::string(strAggregateColumnName),
                                                     std::string(strAggregateColumnAlias)});
}

// The order columns' one add, inline in both overloads.
[[gnu::always_inline]] inline void clsSELECT::AddOrder(std::string_view strOrderColumnName,
                                                       std::string_view strOrderColumnAlias,
                                                       std::string_view strTableName,
                                                       std::string_view strTableAlias,
                                                       SqlOrder eOrder, SqlNulls eNulls) {
    // The order is stored after the table is resolved, so a failed search
    // leaves the entry with soNone.
    const std::string_view reference =
        strOrderColumnAlias.empty() ? strOrderColumnName : strOrderColumnAlias;
    detail::ReserveFirst(orderColumns_);
    const detail::TextArena::Ref text = texts_.Store(reference);
    // soNone writes no direction, so an entry left behind by a failed search is ordered by the
    // engine's default.
    OrderColumnEntry& entry =
        orderColumns_.emplace_back(OrderColumnEntry{{text, kNoTable}, soNone});
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ ||
        detail::AnyMayHoldPlaceholders(strOrderColumnName, strOrderColumnAlias);
    entry.column.table = ResolveTable(strTableName, strTableAlias);
    entry.eOrder = eOrder;
    entry.eNulls = eNulls;
    // One column with a wish for its nulls sends the whole order list through the longer branch of
    // the build. The other columns come out there as they would in the short one.
    nullsOrder_ = nullsOrder_ || eNulls != nlDefault;
    // DESC is the longer direction and stands for both. An order column "due" without a table
    // counts 3 + 5 + 2 = 10.
    std::size_t size =
        PrefixSize(entry.column.table) + SizeOf(reference, kDescending, kColumnSeparator);
    // Where the engine has no NULLS FIRST, the column's reference again.
    if (eNulls != nlDefault) size += size + SizeOf(kIsNotNull, kNullsFirst);
    // With a wish for the nulls, "due" counts 10 twice plus 12 for " IS NOT NULL" and 12 for "
    // NULLS FIRST", 44 in all. That covers either way of writing it, as the dialect is not yet
    // known.
    listBytes_ += size;
}

void clsSELECT::AddOrderColumn(std::string_view strOrderColumnName,
                               std::string_view strOrderColumnAlias, std::string_view strTableName,
                               std::string_view strTableAlias, SqlOrder eOrder) {
    if (strOrderColumnName.empty()) return;
    AddOrder(strOrderColumnName, strOrderColumnAlias, strTableName, strTableAlias, eOrder,
             nlDefault);
}

void clsSELECT::AddOrderColumn(std::string_view strOrderColumnName,
                               std::string_view strOrderColumnAlias, std::string_view strTableName,
                               std::string_view strTableAlias, SqlOrder eOrder, SqlNulls eNulls) {
    if (strOrderColumnName.empty()) return;
    AddOrder(strOrderColumnName, strOrderColumnAlias, strTableName, strTableAlias, eOrder, eNulls);
}

// Tests the name before copying the value, so an ignored call costs no copy. The copy then goes to
// the overload that takes the value over.
void clsSELECT::AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                                   const SqlValue& varVal, SqlDataType eValDataType,
                                   bool bDoNotTranslate, std::string_view strColumnAlias,
                                   std::string_view strTableName, std::string_view strTableAlias) {
    if (strConditionColumnName.empty()) return;
    AddConditionColumn(strConditionColumnName, eOperator, SqlValue(varVal), eValDataType,
                       bDoNotTranslate, strColumnAlias, strTableName, strTableAlias);
}

void clsSELECT::AddConditionColumn(std::string_view strConditionColumnName, SqlOperator eOperator,
                                   SqlValue&& varVal, SqlDataType eValDataType,
                                   bool bDoNotTranslate, std::string_view strColumnAlias,
                                   std::string_view strTableName, std::string_view strTableAlias) {
    if (strConditionColumnName.empty()) return;
    AddComparison(strConditionColumnName, eOperator, std::move(varVal), eValDataType,
                  bDoNotTranslate, false, strColumnAlias, strTableName, strTableAlias);
}

// The text is copied once, into the value the condition keeps.
void clsSELECT::AddConditionTextValue(std::string_view strConditionColumnName,
                                      SqlOperator eOperator, std::string_view text,
                                      SqlDataType eValDataType, bool bDoNotTranslate,
                                      std::string_view strColumnAlias,
                                      std::string_view strTableName,
                                      std::string_view strTableAlias) {
    if (strConditionColumnName.empty()) return;
    AddComparison(strConditionColumnName, eOperator, SqlValue(text), eValDataType, bDoNotTranslate,
                  false, strColumnAlias, strTableName, strTableAlias);
}

void clsSELECT::AddConditionValue(std::string_view strConditionColumnName, SqlOperator eOperator,
                                  SqlValue varVal, std::string_view strColumnAlias,
                                  std::string_view strTableName, std::string_view strTableAlias) {
    if (strConditionColumnName.empty()) return;
    // The true is byKind, which only this way of adding a comparison sets. The data type dtString
    // then merely fills its field.
    AddComparison(strConditionColumnName, eOperator, std::move(varVal), dtString, false, true,
                  strColumnAlias, strTableName, strTableAlias);
}

// The common end of the comparison methods, which have already refused an empty column name. The
// value is taken over, so the caller's object must not be relied on afterwards.
void clsSELECT::AddComparison(std::string_view strConditionColumnName, SqlOperator eOperator,
                              SqlValue&& varVal, SqlDataType eValDataType, bool bDoNotTranslate,
                              bool byKind, std::string_view strColumnAlias,
                              std::string_view strTableName, std::string_view strTableAlias) {
    // Size and flag are read from the value before it is moved into the entry below.
    const std::size_t tailSize = detail::ComparisonSize(eOperator, varVal);
    const bool raw = detail::AnyMayHoldPlaceholders(strConditionColumnName, strColumnAlias) ||
                     detail::MayHoldPlaceholders(varVal, bDoNotTranslate);
    // An alias replaces the column name completely; the name itself is then not stored and does
    // not show up in the statement.
    const std::string_view reference =
        strColumnAlias.empty() ? strConditionColumnName : strColumnAlias;
    detail::ReserveFirst(conditions_);
    const detail::TextArena::Ref text = texts_.Store(reference);
    ConditionEntry& entry = conditions_.emplace_back(ConditionEntry{
        {text, kNoTable}, {eOperator, {std::move(varVal), eValDataType, bDoNotTranslate, byKind}}});
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
    // If this throws, the condition remains with no prefix. The size is then not raised, which is
    // harmless, since it only tells the Writer how much room to expect.
    entry.column.table = ResolveTable(strTableName, strTableAlias);
    listBytes_ += PrefixSize(entry.column.table) + SizeOf(reference, detail::kAnd) + tailSize;
}

void clsSELECT::AddConditionIn(std::string_view strConditionColumnName,
                               std::vector<SqlValue> values, SqlDataType eValDataType, bool bNot,
                               std::string_view strColumnAlias, std::string_view strTableName,
                               std::string_view strTableAlias) {
    if (strConditionColumnName.empty()) return;
    // The last argument of InList records how many comparisons stand before this one. Lists and
    // comparisons are kept apart, and this number holds their order: an IN added after two
    // comparisons carries 2, even if more comparisons follow.
    AddList(strConditionColumnName,
            detail::InList(std::move(values), eValDataType, bNot, conditions_.size()),
            strColumnAlias, strTableName, strTableAlias);
}

void clsSELECT::AddListCondition(std::string_view strConditionColumnName,
                                 std::vector<SqlValue> values, bool bNot,
                                 std::string_view strColumnAlias, std::string_view strTableName,
                                 std::string_view strTableAlias) {
    AddList(strConditionColumnName,
            detail::InListByKind(std::move(values), bNot, conditions_.size()), strColumnAlias,
            strTableName, strTableAlias);
}

// Takes the conditions that have a column and are not plain comparisons: IN lists, IN subqueries
// and LIKE. EXISTS and free texts have no column and go into the same list without this method.
void clsSELECT::AddList(std::string_view strConditionColumnName, detail::ListCondition&& condition,
                        std::string_view strColumnAlias, std::string_view strTableName,
                        std::string_view strTableAlias) {
    const std::size_t size = detail::ListConditionSize(condition);
    // The condition itself is asked only when it holds a subquery, whose text was written by other
    // adds. Otherwise the column reference alone decides.
    const bool raw = detail::AnyMayHoldPlaceholders(strConditionColumnName, strColumnAlias) ||
                     (condition.subquery && detail::MayHoldPlaceholders(condition));
    const std::string_view reference =
        strColumnAlias.empty() ? strConditionColumnName : strColumnAlias;
    detail::ReserveFirst(listConditions_);
    const detail::TextArena::Ref text = texts_.Store(reference);
    ListConditionEntry& added =
        listConditions_.emplace_back(ListConditionEntry{{text, kNoTable}, std::move(condition)});
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
    added.column.table = ResolveTable(strTableName, strTableAlias);
    listBytes_ += PrefixSize(added.column.table) + SizeOf(reference, detail::kAnd) + size;
}

void clsSELECT::AddConditionInSubquery(std::string_view strConditionColumnName,
                                       const clsSELECT& subquery, bool bNot,
                                       std::string_view strColumnAlias,
                                       std::string_view strTableName,
                                       std::string_view strTableAlias) {
    if (strConditionColumnName.empty()) return;
    // SubqueryCondition copies the subquery, so the caller may change or destroy its object after
    // the call.
    AddList(strConditionColumnName,
            detail::SubqueryCondition(bNot ? detail::ListCondition::Kind::NotInSubquery
                                           : detail::ListCondition::Kind::InSubquery,
                                      subquery, conditions_.size()),
            strColumnAlias, strTableName, strTableAlias);
}

// Goes through AddTable, so an empty name gives a statement without a table, not a failure.
clsSELECT::clsSELECT(std::string_view strTableName, std::string_view strTableAlias) {
    AddTable(strTableName, strTableAlias);
}

void clsSELECT::AddConditionLike(std::string_view strConditionColumnName, std::string_view strText,
                                 SqlLike eMatch, bool bNot, std::string_view strColumnAlias,
                                 std::string_view strTableName, std::string_view strTableAlias) {
    if (strConditionColumnName.empty()) return;
    AddList(strConditionColumnName,
            detail::LikeCondition(strText, eMatch, bNot, conditions_.size()), strColumnAlias,
            strTableName, strTableAlias);
}

// EXISTS stands without a column, so the entry gets an empty reference and no table is searched.
// No name is needed, and the call always adds a condition.
void clsSELECT::AddConditionExists(const clsSELECT& subquery, bool bNot) {
    detail::ListCondition condition = detail::SubqueryCondition(
        bNot ? detail::ListCondition::Kind::NotExists : detail::ListCondition::Kind::Exists,
        subquery, conditions_.size());
    const std::size_t size = detail::ListConditionSize(condition) + SizeOf(detail::kAnd);
    const bool raw = detail::MayHoldPlaceholders(condition);
    detail::ReserveFirst(listConditions_);
    listConditions_.push_back(ListConditionEntry{{}, std::move(condition)});
    listBytes_ += size;
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
}

// A text of its own with slots for the values. It keeps its place among the other conditions
// through the position, and an empty text adds nothing.
void clsSELECT::AddConditionText(std::string_view strConditionText, std::vector<SqlValue> values) {
    if (strConditionText.empty()) return;
    detail::ListCondition condition =
        detail::ConditionText(strConditionText, std::move(values), conditions_.size());
    const std::size_t size = detail::ListConditionSize(condition) + SizeOf(detail::kAnd);
    const bool raw = detail::AnyMayHoldPlaceholders(strConditionText);
    detail::ReserveFirst(listConditions_);
    listConditions_.push_back(ListConditionEntry{{}, std::move(condition)});
    listBytes_ += size;
    rawMayHoldPlaceholders_ = rawMayHoldPlaceholders_ || raw;
}

// A later text replaces an earlier one and is not joined to it. An empty text is ignored and so
// cannot be used to take a custom condition away.
void clsSELECT::AddCustomCondition(std::string_view strCustomCondition) {
    if (strCustomCondition.empty()) return;
    customCondition_.assign(strCustomCondition);
    rawMayHoldPlaceholders_ =
        rawMayHoldPlaceholders_ || detail::AnyMayHoldPlaceholders(strCustomCondition);
}

void clsSELECT::ClearSQL() {
    tables_.clear();
    // The select, group, order and condition entries hold references into this arena, so their
    // lists must be emptied in the same call. An entry left over would read text that is no longer
    // there.
    texts_.Clear();
    selectColumns_.clear();
    aggregateColumns_.clear();
    conditions_.clear();
    listConditions_.clear();
    orderColumns_.clear();
    tableByName_.clear();
    tableByAlias_.clear();
    joins_.clear();
    joinByName_.clear();
    joinByAlias_.clear();
    limit_ = RowLimit{};
    selectTexts_.clear();
    groupColumns_.clear();
    having_.clear();
    distinct_ = false;
    // These flags choose between the short and the long branches of BuildInto. With the lists
    // empty they go back to false, so that the next statement takes the short ones again.
    computedSelect_ = false;
    derivedTables_ = false;
    nullsOrder_ = false;
    // The estimate is the sum over the lists, so it has to return to 0 with them.
    listBytes_ = 0;
}

std::size_t clsSELECT::EstimatedSize() const noexcept {
    // The lists count themselves as they grow; conditions hidden by a custom
    // condition are counted all the same. A row limit writes two numbers of
    // at most 20 characters each.
    return SizeOf(kSelectDistinct, kFrom, kOrderBy) + listBytes_ +
           detail::WhereSize(customCondition_, 0) +
           (limit_.set ? SizeOf(kOffset, kRows, kFetchFirst, kRowsOnly) + 40 : 0);
}

// Appends the statement to `sql`: a whole statement, or a subquery inside
// one.
void clsSELECT::BuildInto(std::string& sql, const detail::Rendering& rendering) const {
    // Writes at the end of the string it is given, which may already hold the start of an outer
    // statement. The estimate is room, not a limit on the length.
    detail::Writer out(sql, EstimatedSize());
    // At most one parameter per condition: one allocation instead of one per
    // doubling.
    // A subquery's own would make the list grow by exactly its room each time.
    if (rendering.parameters && customCondition_.empty() && rendering.depth == 0)
        rendering.parameters->reserve(conditions_.size());
    const detail::DialectRules& rules = *rendering.rules;
    const auto appendPrefix = [this](detail::Writer & o, std::size_t table)
        __attribute__((always_inline)) {
        if (table != kNoTable) o.append(PrefixOf(table)).push_back('.');
    };
    // Conditions, group and order columns write their alias, when they have
    // one, in place of the column name.
    const auto appendReference = [&](detail::Writer & o, const ColumnReference& c)
        __attribute__((always_inline)) {
        appendPrefix(o, c.table);
        o.append(texts_.View(c.text));
    };
    // Puts the reference into a string of its own, such as "o.id", or "id" without a table. It
    // serves to name an entry, while the statement text is written by appendReference without such
    // a copy.
    const auto shownReference = [this](const ColumnReference& column) {
        const std::string_view name = texts_.View(column.text);
        if (column.table == kNoTable) return std::string(name);
        return PrefixOf(column.table) + "." + std::string(name);
    };
    const auto appendAggregate = [&](detail::Writer& o, SqlAggregate eAggregate,
                                     const ColumnReference& column) {
        // Comes before any output. After it an empty column can only mean COUNT, so the star below
        // cannot end up in a SUM or MIN.
        CheckAggregate(eAggregate, column.text.size != 0);
        o.append(AggregateOpening(eAggregate));
        if (column.text.size == 0)
            o.push_back('*');
        else
            appendReference(o, column);
        o.push_back(')');
    };
    // Writes a select entry without its alias. The order list needs exactly that form too, when it
    // tests an aggregate for null.
    const auto appendExpression = [&](detail::Writer& o, const SelectColumnEntry& c) {
        switch (c.kind) {
            case SelectKind::Column:
                appendPrefix(o, c.table);
                o.append(texts_.View(c.name));
                break;
            case SelectKind::Aggregate:
                appendAggregate(o, c.eAggregate, ColumnReference{c.name, c.table});
                break;
            case SelectKind::Text: {
                // For this kind the entry's own name is empty; the text and its values are found
                // by the index AddSelectText stored.
                const detail::ListCondition& text = selectTexts_[c.text];
                detail::AppendSlotText(o, text.text, text.values, rendering);
                break;
            }
        }
    };
    out.append(distinct_ ? kSelectDistinct : kSelect);
    // False as long as only plain columns were added. An aggregate or a text sets it, because this
    // branch reads nothing but name, table and alias.
    if (!computedSelect_) {
        // Columns alone, as most statements have them.
        detail::AppendList(out, selectColumns_, kColumnSeparator, "select list",
                           [&](detail::Writer& o, const SelectColumnEntry& c) {
                               appendPrefix(o, c.table);
                               o.append(texts_.View(c.name));
                               if (c.alias.size != 0) o.append(kAs).append(texts_.View(c.alias));
                           });
    } else {
        // Out of the common build, which it would slow down.
        [&]() __attribute__((noinline, cold)) {
            detail::AppendList(
                out, selectColumns_, kColumnSeparator, "select list",
                [&](detail::Writer& o, const SelectColumnEntry& c) {
                    appendExpression(o, c);
                    if (c.alias.size != 0) o.append(kAs).append(texts_.View(c.alias));
                },
                [this](std::size_t i, const SelectColumnEntry& c) {
                    return detail::Place(
                        "select entry", i,
                        c.kind == SelectKind::Text ? std::string_view() : texts_.View(c.name));
                });
        }
        ();
    }
    // "SELECT 1": the engines take a select list without a table, where
    // "SELECT 1 FROM " would be no statement at all.
    if (!tables_.empty() || !rules.selectWithoutFrom || selectColumns_.empty()) out.append(kFrom);
    // The short branch writes names only. A single subquery in the list sends all the tables
    // through the other branch, which writes named tables in the same form.
    if (!derivedTables_) {
        detail::AppendList(out, tables_, kTableSeparator, "table list",
                           [](detail::Writer& o, const TableEntry& t) {
                               // The blank after the name is written in any case, and an alias
                               // brings one more: "Orders  o" with two blanks, "Orders " without
                               // an alias.
                               o.append(t.name).push_back(' ');
                               if (!t.alias.empty()) o.append(" ").append(t.alias);
                           });
    } else {
        [&]() __attribute__((noinline, cold)) {
            detail::AppendList(
                out, tables_, kTableSeparator, "table list",
                [&](detail::Writer& o, const TableEntry& t) {
                    // The alias is tested before the subquery is rendered, so that the missing
                    // alias is reported and not something inside the subquery.
                    if (t.subquery) {
                        if (t.alias.empty())
                            throw detail::RenderFailure("derived table without an alias",
                                                        "a subquery in the FROM list has no alias, "
                                                        "which PostgreSQL and MySQL "
                                                        "require");
                        detail::SubqueryAccess::Append(o, *t.subquery, rendering);
                    } else {
                        o.append(t.name);
                    }
                    o.push_back(' ');
                    if (!t.alias.empty()) o.append(" ").append(t.alias);
                },
                [](std::size_t i, const TableEntry& t) {
                    return detail::Place("table", i, t.name);
                });
        }
        ();
    }
    // The number of FROM tables goes along because a join is accepted only after exactly one.
    if (!joins_.empty()) AppendJoins(out, joins_, tables_.size(), rendering);
    // The first and last functions take any entry with a column, since comparisons and list
    // conditions are different types. The one in the middle is for comparisons alone and returns
    // the part without the column.
    detail::AppendWhere(
        out, customCondition_, conditions_, listConditions_, rendering,
        [&](detail::Writer& o, const auto& c) { appendReference(o, c.column); },
        [](const ConditionEntry& c) -> const detail::Comparison& { return c.comparison; },
        [&](const auto& c) { return shownReference(c.column); });
    // The caller can ask for a WHERE clause even where there is no condition. The test for true
    // keeps every row, so the result stays the same. It must look at all three sources of
    // conditions, or a second WHERE would follow the first.
    if (rendering.whereTrue && customCondition_.empty() && conditions_.empty() &&
        listConditions_.empty())
        out.append(" WHERE true");
    // SQL wants these clauses after WHERE and before ORDER BY. HAVING may stand without GROUP BY,
    // so either list alone leads in here.
    if (!groupColumns_.empty() || !having_.empty()) {
        [&]() __attribute__((noinline, cold)) {
            if (!groupColumns_.empty()) {
                out.append(kGroupBy);
                detail::AppendList(out, groupColumns_, kColumnSeparator, "group list",
                                   appendReference);
            }
            if (!having_.empty()) {
                out.append(kHaving);
                detail::AppendList(
                    out, having_, detail::kAnd, "having list",
                    [&](detail::Writer& o, const HavingEntry& h) {
                        if (h.isText) {
                            // The parentheses keep a text such as "a OR b" together. Joined to its
                            // neighbours by AND without them, it would be read as a OR (b AND c).
                            o.push_back('(');
                            detail::AppendSlotText(o, h.text.text, h.text.values, rendering);
                            o.push_back(')');
                            return;
                        }
                        // Compared as a number, because the code may come from a cast and be none
                        // of the enumerators. Operators beyond 7 do not take a single value and
                        // have no form here.
                        const auto code = static_cast<std::int32_t>(h.eOperator);
                        if (code < opEqual || code > opLike)
                            throw detail::RenderFailure(
                                "operator outside 1 to 7 in HAVING",
                                "the operator code " + std::to_string(code) +
                                    " is none of 1 to 7, the comparisons with a value");
                        if (h.value.IsNull())
                            throw detail::RenderFailure("null in HAVING",
                                                        "a null, which no aggregate equals (write "
                                                        "the test as a HAVING text)");
                        appendAggregate(o, h.eAggregate, h.column);
                        detail::AppendComparisonByKind(o, h.eOperator, h.value, rendering);
                    },
                    [&](std::size_t i, const HavingEntry& h) {
                        return detail::Place("having condition", i,
                                             h.isText ? std::string() : shownReference(h.column));
                    });
            }
        }
        ();
    }
    // Used when no order column asks for a place of its nulls. Nothing of the null handling below
    // is then set up.
    if (!orderColumns_.empty() && !nullsOrder_) {
        out.append(kOrderBy);
        detail::AppendList(out, orderColumns_, kColumnSeparator, "order list",
                           [&](detail::Writer& o, const OrderColumnEntry& entry) {
                               appendReference(o, entry.column);
                               // soNone, like any other code that is neither of the two, writes no
                               // direction and leaves it to the engine.
                               if (entry.eOrder == soAscending)
                                   o.append(kAscending);
                               else if (entry.eOrder == soDescending)
                                   o.append(kDescending);
                           });
    } else if (!orderColumns_.empty()) {
        [&]() __attribute__((noinline, cold)) {
            // MariaDB takes no expression of the alias of an aggregate ("first_due
            // IS NULL": a reference to a group function): the test of an order
            // column's nulls then names the select entry's own expression. By
            // alias as MySQL finds one, its letters in any case and the name
            // in backticks or not; indexed once there is such a test to write.
            const auto aliasKey = [](std::string_view name) {
                // Takes one pair of backticks off, so that a quoted First_Due and a plain
                // FIRST_DUE both give first_due. The size test keeps a text of two backticks from
                // becoming an empty key.
                if (name.size() > 2 && name.front() == '`' && name.back() == '`')
                    name = name.substr(1, name.size() - 2);
                std::string key(name);
                // Folds the letters A to Z only, independent of the locale. Other bytes, such as
                // those of UTF-8 letters, stay as they are.
                for (char& c : key)
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                return key;
            };
            // Holds pointers into selectColumns_. They last as long as the build needs them, since
            // a const build does not change that list.
            std::unordered_map<std::string, const SelectColumnEntry*> computed;
            bool computedIndexed = false;
            const auto computedEntry =
                [&](const ColumnReference& column) -> const SelectColumnEntry* {
                // A reference with a table names a real column of it and cannot be a select alias.
                if (column.table != kNoTable) return nullptr;
                if (!computedIndexed) {
                    computedIndexed = true;
                    // Only aggregates and texts with an alias are indexed. An order column that
                    // names a plain column's alias is written by that alias. If two entries share
                    // an alias, try_emplace keeps the first.
                    for (const SelectColumnEntry& c : selectColumns_)
                        if (c.kind != SelectKind::Column && c.alias.size != 0)
                            computed.try_emplace(aliasKey(texts_.View(c.alias)), &c);
                }
                const auto found = computed.find(aliasKey(texts_.View(column.text)));
                return found == computed.end() ? nullptr : found->second;
            };
            out.append(kOrderBy);
            detail::AppendList(
                out, orderColumns_, kColumnSeparator, "order list",
                [&](detail::Writer& o, const OrderColumnEntry& entry) {
                    const SqlNulls eNulls = entry.eNulls;
                    // A column without a wish for its nulls skips to the common part below and is
                    // written as in the short branch.
                    if (eNulls != nlDefault) {
                        if (eNulls != nlFirst && eNulls != nlLast)
                            throw detail::RenderFailure(
                                "unknown nulls code",
                                "the nulls code " + std::to_string(eNulls) + " is none of 0 to 2");
                        // Without NULLS FIRST and LAST: the nulls sort by a test
                        // of their own first, false before true.
                        if (!rules.nullsOrder) {
                            // A text in parentheses: "NOT x IS NULL" would
                            // read as NOT (x IS NULL).
                            if (const SelectColumnEntry* c = computedEntry(entry.column)) {
                                const bool text = c->kind == SelectKind::Text;
                                if (text) o.push_back('(');
                                appendExpression(o, *c);
                                if (text) o.push_back(')');
                            } else
                                appendReference(o, entry.column);
                            // Wanting the nulls last uses IS NULL, which is false for values and
                            // so sorts them ahead. Wanting them first uses IS NOT NULL, false for
                            // the nulls. An order by due, descending with nulls last, becomes "due
                            // IS NULL, due DESC".
                            o.append(eNulls == nlLast ? kIsNull : kIsNotNull)
                                .append(kColumnSeparator);
                        }
                    }
                    // The column itself follows the test, which splits nulls from values but does
                    // not sort the values. The direction applies to the column only, so DESC does
                    // not turn the place of the nulls around.
                    appendReference(o, entry.column);
                    if (entry.eOrder == soAscending)
                        o.append(kAscending);
                    else if (entry.eOrder == soDescending)
                        o.append(kDescending);
                    // Where the dialect has the keywords, they stand after the direction and no
                    // test was written above, so each wish is expressed once.
                    if (eNulls != nlDefault && rules.nullsOrder)
                        o.append(eNulls == nlFirst ? kNullsFirst : kNullsLast);
                },
                [&](std::size_t i, const OrderColumnEntry& entry) {
                    return detail::Place("order column", i, shownReference(entry.column));
                });
        }
        ();
    }
    // The limit closes the statement. Its parameters are therefore bound after those of all the
    // other clauses.
    if (limit_.set) AppendRowLimit(out, limit_.rows, limit_.offset, rendering);
    out.Finish();
}

std::string clsSELECT::BuildSELECT() const {
    return BuildSELECT(detail::kStandardDialect);
}

std::string clsSELECT::BuildSELECT(SqlDialect dialect) const {
    return detail::BuildText(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect);
}

std::string clsSELECT::BuildSELECT(SqlDialect dialect, std::string& strError) const {
    return detail::BuildText(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect,
        &strError);
}

// Renders with values kept apart from the text. The flag tells BuildStatement whether some text
// copied as it stands, here or in a subquery, may look like it holds placeholders.
SqlStatement clsSELECT::BuildSELECTWithParameters(SqlDialect dialect) const {
    return detail::BuildStatement(
        [this](std::string& out, const detail::Rendering& r) { BuildInto(out, r); }, dialect,
        rawMayHoldPlaceholders_);
}

namespace detail {

namespace {

// Writes a statement inside another through `build`, one level deeper, its
// failure named by `place`.
template <class Build>
void AppendNested(Writer& out, const Rendering& rendering, bool whereTrue, const char* place,
                  Build&& build) {
    // The outermost statement has depth 0, so its direct subqueries are built at depth 1 and the
    // deepest allowed is kMaxSubqueryDepth. The test comes before the step down and so bounds the
    // recursion through BuildInto.
    if (rendering.depth >= kMaxSubqueryDepth)
        throw RenderFailure(
            "subqueries nested too deep",
            "subqueries nested more than " + std::to_string(kMaxSubqueryDepth) + " levels deep");
    // A copy, so that depth and whereTrue return to the outer values by themselves afterwards. The
    // parameter list is shared through its pointer, which lets a subquery's values join the outer
    // ones in the order of the text.
    Rendering inner = rendering;
    ++inner.depth;
    // Set afresh for each level: a request for WHERE true on a source must not reach the
    // subqueries inside it.
    inner.whereTrue = whereTrue;
    try {
        // The nested build makes a Writer of its own on the same string. The outer one has to be
        // paused for that and resumed afterwards, so that two Writers do not write to it at once.
        build(out.Pause(), inner);
    } catch (const SqlRenderError& e) {
        // Keeps the error's label and puts the place before its reason. Each level adds its own,
        // so a failure two levels down reads "subquery: subquery: " and then the reason.
        throw RenderFailure(e.what(), std::string(place) + ": " + ReasonOf(e));
    }
    out.Resume();
}

}  // namespace

void SubqueryAccess::Append(Writer& out, const clsSELECT& subquery, const Rendering& rendering) {
    out.push_back('(');
    AppendNested(out, rendering, false, "subquery",
                 [&](std::string& sql, const Rendering& r) { subquery.BuildInto(sql, r); });
    out.push_back(')');
}

// Unlike Append, writes no parentheses, for a SELECT that stands as the source of another
// statement. It can pass on the request for WHERE true, which Append always declines.
void SubqueryAccess::AppendSource(Writer& out, const clsSELECT& source, const Rendering& rendering,
                                  bool whereTrue) {
    AppendNested(out, rendering, whereTrue, "SELECT",
                 [&](std::string& sql, const Rendering& r) { source.BuildInto(sql, r); });
}

bool SubqueryAccess::MayHoldPlaceholders(const clsSELECT& subquery) noexcept {
    return subquery.rawMayHoldPlaceholders_;
}

std::size_t SubqueryAccess::Size(const clsSELECT& subquery) noexcept {
    // The 2 is for the parentheses that Append writes around the subquery.
    return subquery.EstimatedSize() + 2;
}

ListCondition SubqueryCondition(ListCondition::Kind kind, const clsSELECT& subquery,
                                std::size_t position) {
    ListCondition condition{kind, dtString, position, {}, {}};
    // The condition owns a copy taken now, so the position and the subquery's content both date
    // from the moment of adding. Being const, it can be shared by several copies of the condition
    // without one affecting another.
    condition.subquery = std::make_shared<const clsSELECT>(subquery);
    return condition;
}

}  // namespace detail

}  // namespace tolvane
