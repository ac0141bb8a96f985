// A report over lists and their items, built with the builders alone, on
// every engine: per list its name, owner, open items and earliest open due
// date, for the lists of the chosen owners (also those without items), only
// items due before a date, with a search in the list name, HAVING, the
// nulls of the earliest due first or last, and a page at a time. Besides
// it, the UPDATE that closes lists and the DELETEs that purge items, each
// choosing its rows with a subquery, and the derived table of a SELECT
// DISTINCT. Every engine test runs the same checks, built both ways, on
// tables it names itself; the rows each check must read are written out
// here by hand from the fixture, not taken from what a build wrote.
//
// The raw pieces are only what the builders have no operation for: the ON
// comparison of two columns, the correlation of a subquery with its outer
// table, COALESCE and the MIN of a HAVING text.
//
//   lists  id name             owner     items  id list_id title    due         done
//           1 Ann's groceries  ann              101   1     milk     2024-03-02
//           2 Garden           ann              102   1     bread    2024-03-05
//           3 Tax papers       bob              103   1     eggs     2024-03-01  done
//           4 Empty shelf      ann              104   1     tea      2024-04-10
//           5 Bob's garage     bob              105   1     jam      NULL
//           6 Work             cy               201   2     seeds    2024-03-20
//           7 Done deal        cy               202   2     hose     2024-03-31
//           8 Someday          ann              203   2     rake     2024-03-15
//           9 Someday          bob              301   3     receipts 2024-04-01
//                                               302   3     form     2024-03-25  done
//   closed is false for every list.             501   5     oil      2024-02-28
//                                               601   6     slides   2024-03-10
//   Lists 4 and 9 have no items; 3, 7 and 8     602   6     notes    2024-03-11
//   none open and due before 2024-04-01 (301    701   7     contract 2024-03-03  done
//   falls on the date itself); 8 and 9 have     801   8     idea     NULL
//   the same name, so only the id orders them.  802   8     dream    NULL
//
// The names begin with distinct capitals but for the two Somedays, so any
// collation orders them alike.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "DbTestSupport.h"
#include "ShapeCases.h"

namespace tolvane::dbtest::report {

using shapes::ByFirstNumber;
using shapes::ParametersOf;
using shapes::Ran;
using shapes::Rows;
using shapes::SameRows;
using Date = std::chrono::year_month_day;

inline constexpr Date Day(int y, unsigned m, unsigned d) {
    return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

// The cut-off of most cases: items due before it count.
inline constexpr Date kCutoff = Day(2024, 4, 1);

// The column types of an engine, and how it reads a boolean back.
struct Engine {
    std::string intType;
    std::string textType;  // compared byte for byte
    std::string dateType;
    std::string boolType;
    std::string tableOptions;  // after a CREATE TABLE's column list
    std::string trueText = "1";
    std::string falseText = "0";
    // Whether a DELETE of one table without alias gives back RETURNING rows.
    bool deleteReturning = true;

    [[nodiscard]] std::string Create(const std::string& table, const std::string& columns) const {
        return "CREATE TABLE " + table + "(" + columns + ")" + tableOptions;
    }
};

// SQLite has no date or boolean type: a date is its yyyy-mm-dd text, which
// orders as the date does, and a boolean 1 or 0.
inline Engine SqliteEngine() {
    Engine e;
    e.intType = "INTEGER";
    e.textType = "TEXT";
    e.dateType = "TEXT";
    e.boolType = "INTEGER";
    return e;
}
inline Engine PostgresqlEngine() {
    Engine e;
    e.intType = "int";
    e.textType = "text";
    e.dateType = "date";
    e.boolType = "boolean";
    e.trueText = "t";
    e.falseText = "f";
    return e;
}
// MariaDB takes RETURNING on a DELETE of one table without alias, which
// every DELETE here is.
inline Engine MysqlEngine() {
    Engine e;
    e.intType = "BIGINT";
    e.textType = "VARCHAR(200) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin";
    e.dateType = "DATE";
    e.boolType = "BOOLEAN";
    e.tableOptions = " ENGINE=InnoDB";
    return e;
}

// The names of the two tables, each engine test's own.
struct Tables {
    std::string lists;
    std::string items;
};

// ---- The fixture -------------------------------------------------------------

struct ListRow {
    long long id;
    std::string name;
    std::string owner;
};
struct ItemRow {
    long long id;
    long long listId;
    std::string title;
    std::optional<Date> due;
    bool done;
};

inline const std::vector<ListRow>& Lists() {
    static const std::vector<ListRow> rows = {
        {1, "Ann's groceries", "ann"}, {2, "Garden", "ann"},       {3, "Tax papers", "bob"},
        {4, "Empty shelf", "ann"},     {5, "Bob's garage", "bob"}, {6, "Work", "cy"},
        {7, "Done deal", "cy"},        {8, "Someday", "ann"},      {9, "Someday", "bob"},
    };
    return rows;
}
inline const std::vector<ItemRow>& Items() {
    static const std::vector<ItemRow> rows = {
        {101, 1, "milk", Day(2024, 3, 2), false},     {102, 1, "bread", Day(2024, 3, 5), false},
        {103, 1, "eggs", Day(2024, 3, 1), true},      {104, 1, "tea", Day(2024, 4, 10), false},
        {105, 1, "jam", std::nullopt, false},         {201, 2, "seeds", Day(2024, 3, 20), false},
        {202, 2, "hose", Day(2024, 3, 31), false},    {203, 2, "rake", Day(2024, 3, 15), false},
        {301, 3, "receipts", Day(2024, 4, 1), false}, {302, 3, "form", Day(2024, 3, 25), true},
        {501, 5, "oil", Day(2024, 2, 28), false},     {601, 6, "slides", Day(2024, 3, 10), false},
        {602, 6, "notes", Day(2024, 3, 11), false},   {701, 7, "contract", Day(2024, 3, 3), true},
        {801, 8, "idea", std::nullopt, false},        {802, 8, "dream", std::nullopt, false},
    };
    return rows;
}

inline std::string DateText(const Date& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return text;
}

// Drops and creates the two tables, writes the fixture with one clsINSERT
// of each row, and checks that the tables hold it.
template <class Build, class Run, class Query>
void CreateFixture(const Engine& engine, const Tables& t, Build&& build, Run&& run, Query&& query) {
    for (const std::string& table : {t.items, t.lists})
        ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok) << table;
    for (const std::string& create :
         {engine.Create(t.lists, "id " + engine.intType + " PRIMARY KEY, name " + engine.textType +
                                     " NOT NULL, owner " + engine.textType + " NOT NULL, closed " +
                                     engine.boolType + " NOT NULL"),
          engine.Create(t.items, "id " + engine.intType + " PRIMARY KEY, list_id " +
                                     engine.intType + " NOT NULL, title " + engine.textType +
                                     " NOT NULL, due " + engine.dateType + " NULL, done " +
                                     engine.boolType + " NOT NULL")}) {
        const Result r = query(create);
        ASSERT_TRUE(r.ok) << r.error << "\n" << create;
    }
    Rows listRows, itemRows;
    for (const ListRow& l : Lists()) {
        clsINSERT ins;
        ins.AddTable(t.lists);
        ins.AddColumnValue("id", l.id);
        ins.AddColumnValue("name", l.name);
        ins.AddColumnValue("owner", l.owner);
        ins.AddColumnValue("closed", false);
        const SqlStatement st = build(ins);
        ASSERT_TRUE(Ran(run(st), st));
        listRows.push_back({std::to_string(l.id), l.name, l.owner, engine.falseText});
    }
    for (const ItemRow& i : Items()) {
        clsINSERT ins;
        ins.AddTable(t.items);
        ins.AddColumnValue("id", i.id);
        ins.AddColumnValue("list_id", i.listId);
        ins.AddColumnValue("title", i.title);
        ins.AddColumnValue("due", i.due ? SqlValue(*i.due) : SqlValue::Null());
        ins.AddColumnValue("done", i.done);
        const SqlStatement st = build(ins);
        ASSERT_TRUE(Ran(run(st), st));
        itemRows.push_back({std::to_string(i.id), std::to_string(i.listId), i.title,
                            i.due ? DateText(*i.due) : "",
                            i.done ? engine.trueText : engine.falseText});
    }
    ASSERT_TRUE(SameRows(
        query("SELECT id, name, owner, closed FROM " + t.lists + " ORDER BY id").rows, listRows));
    ASSERT_TRUE(SameRows(
        query("SELECT id, list_id, title, due, done FROM " + t.items + " ORDER BY id").rows,
        itemRows));
}

// ---- The report --------------------------------------------------------------

// Two ways of writing the report, which must read the same rows:
//   Join     lists LEFT JOIN items, the done flag and the due date bound in
//            the ON (in the WHERE they would drop the lists without such
//            items), grouped by list, HAVING on the groups;
//   Derived  lists LEFT JOIN a derived table of the open items grouped by
//            list_id, COALESCE of its count; HAVING inside the derived
//            table, which an INNER join then keeps to its lists.
enum class Form { Join, Derived };

inline const char* NameOf(Form form) {
    return form == Form::Join ? "Join" : "Derived";
}

struct ReportQuery {
    std::vector<std::string> owners;
    Date before = kCutoff;
    std::string nameLike;                   // a LIKE pattern for the name; none when empty
    std::optional<long long> moreOpenThan;  // HAVING COUNT(...) > n
    std::optional<Date> firstDueBefore;     // HAVING MIN(due) < date, a HAVING text
    // By open items (descending), name and id; or, with byFirstDue, by the
    // earliest due in this direction with its nulls so placed, then id.
    bool byFirstDue = false;
    SqlOrder dueOrder = soAscending;
    SqlNulls dueNulls = nlDefault;
    std::optional<std::pair<long long, long long>> limit;  // rows, offset
};

// The report of these owners' lists, by open items, for items due before
// kCutoff.
inline ReportQuery For(std::vector<std::string> owners) {
    ReportQuery q;
    q.owners = std::move(owners);
    return q;
}

// SELECT id, name, owner, open_items, first_due of every list of q.owners.
inline clsSELECT Report(const Tables& t, const ReportQuery& q, Form form) {
    clsSELECT s;
    s.AddTable(t.lists, "l");
    const bool filtered = q.moreOpenThan || q.firstDueBefore;
    if (form == Form::Join) {
        s.AddJoin(jnLeft, t.items, "i", "i.list_id = l.id AND i.done = {} AND i.due < {}",
                  {false, q.before});
    } else {
        clsSELECT open;
        open.AddTable(t.items);
        open.AddSelectColumn("list_id");
        open.AddSelectAggregate(agCount, "id", {}, "n");
        open.AddSelectAggregate(agMin, "due", {}, "first_due");
        open.AddConditionValue("done", opEqual, false);
        open.AddConditionValue("due", opLess, q.before);
        open.AddGroupColumn("list_id");
        if (q.moreOpenThan) open.AddHavingAggregate(agCount, "id", opGreater, *q.moreOpenThan);
        if (q.firstDueBefore) open.AddHavingText("MIN(due) < {}", {*q.firstDueBefore});
        s.AddJoinSubquery(filtered ? jnInner : jnLeft, open, "c", "c.list_id = l.id");
    }
    s.AddSelectColumn("id", t.lists);
    s.AddSelectColumn("name", t.lists);
    s.AddSelectColumn("owner", t.lists);
    if (form == Form::Join) {
        s.AddSelectAggregate(agCount, "id", t.items, "open_items");
        s.AddSelectAggregate(agMin, "due", t.items, "first_due");
    } else {
        s.AddSelectText("COALESCE(c.n, {})", {0}, "open_items");
        s.AddSelectColumn("first_due", {}, {}, "c");
    }
    s.AddConditionValueIn("owner", q.owners, false, {}, t.lists);
    if (!q.nameLike.empty()) s.AddConditionValue("name", opLike, q.nameLike, {}, t.lists);
    if (form == Form::Join) {
        for (const char* column : {"id", "name", "owner"})
            s.AddGroupColumn(column, t.lists);
        if (q.moreOpenThan)
            s.AddHavingAggregate(agCount, "id", opGreater, *q.moreOpenThan, t.items);
        if (q.firstDueBefore) s.AddHavingText("MIN(i.due) < {}", {*q.firstDueBefore});
    }
    if (q.byFirstDue) {
        // The Join form orders by the select alias, the Derived form by the
        // derived table's column.
        s.AddOrderColumn("first_due", {}, {}, form == Form::Join ? "" : "c", q.dueOrder,
                         q.dueNulls);
    } else {
        s.AddOrderColumn("open_items", {}, {}, {}, soDescending);
        s.AddOrderColumn("name", {}, t.lists);
    }
    s.AddOrderColumn("id", {}, t.lists);
    if (q.limit) s.AddLimit(q.limit->first, q.limit->second);
    return s;
}

// The parameters of the report built with them: the done flag and the date,
// COALESCE's 0 in the Derived form, each owner, the pattern, each HAVING
// value, and the row count and offset.
inline std::size_t ReportParameters(const ReportQuery& q, Form form) {
    return 2 + (form == Form::Derived ? 1 : 0) + q.owners.size() + (q.nameLike.empty() ? 0 : 1) +
           (q.moreOpenThan ? 1 : 0) + (q.firstDueBefore ? 1 : 0) + (q.limit ? 2 : 0);
}

// The report rows, by hand from the fixture, for items due before kCutoff.
namespace rows {
inline const std::vector<std::string> L1 = {"1", "Ann's groceries", "ann", "2", "2024-03-02"};
inline const std::vector<std::string> L2 = {"2", "Garden", "ann", "3", "2024-03-15"};
inline const std::vector<std::string> L3 = {"3", "Tax papers", "bob", "0", ""};
inline const std::vector<std::string> L4 = {"4", "Empty shelf", "ann", "0", ""};
inline const std::vector<std::string> L5 = {"5", "Bob's garage", "bob", "1", "2024-02-28"};
inline const std::vector<std::string> L6 = {"6", "Work", "cy", "2", "2024-03-10"};
inline const std::vector<std::string> L7 = {"7", "Done deal", "cy", "0", ""};
inline const std::vector<std::string> L8 = {"8", "Someday", "ann", "0", ""};
inline const std::vector<std::string> L9 = {"9", "Someday", "bob", "0", ""};
}  // namespace rows

inline const std::vector<std::string> kAnnAndBob = {"ann", "bob"};
inline const std::vector<std::string> kEveryOwner = {"ann", "bob", "cy"};

// Every list, by open items, name and id.
inline Rows EveryListByOpenItems() {
    using namespace rows;
    return {L2, L1, L6, L5, L7, L4, L8, L9, L3};
}

struct ReportCase {
    std::string name;
    ReportQuery query;
    Rows rows;  // in this order
};

inline std::vector<ReportCase> ReportCases() {
    using namespace rows;
    const auto byDue = [](std::vector<std::string> owners, SqlOrder order, SqlNulls nulls) {
        ReportQuery q = For(std::move(owners));
        q.byFirstDue = true;
        q.dueOrder = order;
        q.dueNulls = nulls;
        return q;
    };
    ReportQuery earlier = For(kAnnAndBob);
    earlier.before = Day(2024, 3, 6);
    ReportQuery apostrophe = For(kEveryOwner);
    apostrophe.nameLike = "%'s %";
    ReportQuery sameName = For(kEveryOwner);
    sameName.nameLike = "Someday";
    ReportQuery many = For(kEveryOwner);
    many.moreOpenThan = 1;
    ReportQuery both = For(kEveryOwner);
    both.moreOpenThan = 0;
    both.firstDueBefore = Day(2024, 3, 11);
    ReportQuery middle = For(kEveryOwner);
    middle.limit = std::pair{3LL, 2LL};
    return {
        {"no owner chosen: no list", ReportQuery{}, {}},
        {"two owners: every list of theirs, those without open items too",
         For(kAnnAndBob),
         {L2, L1, L5, L4, L8, L9, L3}},
        {"one owner", For({"cy"}), {L6, L7}},
        {"an owner without lists", For({"dan"}), {}},
        // Garden's items all fall on or after the date, and Garden is still
        // listed.
        {"items due before an earlier date",
         earlier,
         {L1, L5, L4, {"2", "Garden", "ann", "0", ""}, L8, L9, L3}},
        {"a search for an apostrophe in the name", apostrophe, {L1, L5}},
        {"a search without wildcards finds the equal names", sameName, {L8, L9}},
        {"HAVING: more than one open item", many, {L2, L1, L6}},
        {"HAVING of an aggregate and a text", both, {L1, L6, L5}},
        {"the earliest due ascending, nulls first",
         byDue(kAnnAndBob, soAscending, nlFirst),
         {L3, L4, L8, L9, L5, L1, L2}},
        {"the earliest due ascending, nulls last",
         byDue(kAnnAndBob, soAscending, nlLast),
         {L5, L1, L2, L3, L4, L8, L9}},
        {"the earliest due descending, nulls first",
         byDue(kAnnAndBob, soDescending, nlFirst),
         {L3, L4, L8, L9, L2, L1, L5}},
        {"the earliest due descending, nulls last",
         byDue(kAnnAndBob, soDescending, nlLast),
         {L2, L1, L5, L3, L4, L8, L9}},
        {"a page in the middle", middle, {L6, L5, L7}},
    };
}

// Creates the fixture and runs every report case in both forms: each reads
// exactly its rows, in order, with the parameters the build must have.
//   build(builder)   the builder's statement for the engine, one way
//   run(statement)   runs a built statement
//   query(text)      runs a text of the test's own
template <class Build, class Run, class Query>
void CheckReport(const Engine& engine, const Tables& t, Way way, Build&& build, Run&& run,
                 Query&& query) {
    ASSERT_NO_FATAL_FAILURE(CreateFixture(engine, t, build, run, query));
    for (const ReportCase& c : ReportCases()) {
        for (const Form form : {Form::Join, Form::Derived}) {
            SCOPED_TRACE(c.name + ", " + NameOf(form));
            const SqlStatement st = build(Report(t, c.query, form));
            EXPECT_EQ(st.parameters.size(), ParametersOf(way, ReportParameters(c.query, form)))
                << st.text;
            // On to the next case when the engine refuses this one.
            const Result r = run(st);
            EXPECT_TRUE(Ran(r, st));
            if (r.ok) {
                EXPECT_TRUE(SameRows(r.rows, c.rows)) << st.text;
            }
        }
    }
}

// Walks the pages of a report of every owner from the first to the first
// empty one: every page but the last holds `size` rows, the pages together
// hold `expected` (every row exactly once, in order), and, with parameters,
// every page is the same text. A page far beyond the end is empty.
template <class Build, class Run>
void WalkPages(const Tables& t, ReportQuery q, Form form, long long size, const Rows& expected,
               Way way, Build&& build, Run&& run) {
    SCOPED_TRACE(std::string(NameOf(form)) + ", pages of " + std::to_string(size));
    Rows all;
    std::string firstText;
    long long pages = 0;
    for (long long page = 0;; ++page) {
        ASSERT_LE(page, static_cast<long long>(expected.size()) + 1) << "no empty page";
        q.limit = std::pair{size, page * size};
        const SqlStatement st = build(Report(t, q, form));
        EXPECT_EQ(st.parameters.size(), ParametersOf(way, ReportParameters(q, form)));
        if (page == 0) firstText = st.text;
        if (way == Way::Parameters) {
            EXPECT_EQ(st.text, firstText) << "page " << page;
        }
        const Result r = run(st);
        ASSERT_TRUE(Ran(r, st));
        if (r.rows.empty()) break;
        ++pages;
        EXPECT_LE(r.rows.size(), static_cast<std::size_t>(size)) << "page " << page;
        if (r.rows.size() < static_cast<std::size_t>(size)) {
            EXPECT_EQ(all.size() + r.rows.size(), expected.size())
                << "a short page " << page << " before the last";
        }
        all.insert(all.end(), r.rows.begin(), r.rows.end());
    }
    EXPECT_TRUE(SameRows(all, expected));
    const long long n = static_cast<long long>(expected.size());
    EXPECT_EQ(pages, (n + size - 1) / size);
    q.limit = std::pair{size, 1000LL};
    const SqlStatement beyond = build(Report(t, q, form));
    const Result r = run(beyond);
    ASSERT_TRUE(Ran(r, beyond));
    EXPECT_TRUE(r.rows.empty());
}

// The pages of every owner's report by open items in pages of several
// sizes, the whole listing in one page and in one page more than it, and by
// the earliest due with its nulls last and first; both forms.
template <class Build, class Run, class Query>
void CheckPages(const Engine& engine, const Tables& t, Way way, Build&& build, Run&& run,
                Query&& query) {
    using namespace rows;
    ASSERT_NO_FATAL_FAILURE(CreateFixture(engine, t, build, run, query));
    ReportQuery byOpen = For(kEveryOwner);
    ReportQuery nullsLast = For(kEveryOwner);
    nullsLast.byFirstDue = true;
    nullsLast.dueNulls = nlLast;
    ReportQuery nullsFirst = nullsLast;
    nullsFirst.dueOrder = soDescending;
    nullsFirst.dueNulls = nlFirst;
    const Rows dueNullsLast = {L5, L1, L6, L2, L3, L4, L7, L8, L9};
    const Rows dueDescendingNullsFirst = {L3, L4, L7, L8, L9, L2, L6, L1, L5};
    for (const Form form : {Form::Join, Form::Derived}) {
        for (const long long size : {1, 2, 4, 9, 10})
            WalkPages(t, byOpen, form, size, EveryListByOpenItems(), way, build, run);
        for (const long long size : {2, 4}) {
            WalkPages(t, nullsLast, form, size, dueNullsLast, way, build, run);
            WalkPages(t, nullsFirst, form, size, dueDescendingNullsFirst, way, build, run);
        }
    }
}

// The report of every owner for items due before `before`, from the
// fixture's own rows: the rows the cached runs below read for 365 dates,
// which are too many to write out.
inline Rows ReportOfEveryOwner(const Date& before) {
    struct Line {
        const ListRow* list;
        long long open = 0;
        std::optional<Date> first;
    };
    std::vector<Line> lines;
    for (const ListRow& l : Lists()) {
        Line line{&l, 0, std::nullopt};
        for (const ItemRow& i : Items()) {
            if (i.listId != l.id || i.done || !i.due || !(*i.due < before)) continue;
            ++line.open;
            if (!line.first || *i.due < *line.first) line.first = i.due;
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        if (a.open != b.open) return a.open > b.open;
        if (a.list->name != b.list->name) return a.list->name < b.list->name;
        return a.list->id < b.list->id;
    });
    Rows out;
    for (const Line& line : lines)
        out.push_back({std::to_string(line.list->id), line.list->name, line.list->owner,
                       std::to_string(line.open), line.first ? DateText(*line.first) : ""});
    return out;
}

// One report of every owner, for each of 365 days of 2024 in turn, a page
// of one row at one of 20 offsets, run through the engine's statement
// cache, empty at the start: every run is the same text with other
// parameters, reads its row (none past the end), and leaves the cache
// holding that one statement (cacheSize()). The fixture is written with
// run and query, past the cache.
template <class Run, class Query, class RunCached, class CacheSize>
void CheckCachedReport(const Engine& engine, const Tables& t, Form form, SqlDialect dialect,
                       Run&& run, Query&& query, RunCached&& runCached, CacheSize&& cacheSize) {
    SCOPED_TRACE(NameOf(form));
    const auto build = [dialect](const auto& b) { return Built(b, dialect, Way::Parameters); };
    ASSERT_NO_FATAL_FAILURE(CreateFixture(engine, t, build, run, query));
    // The rows worked out from the fixture agree with those written by hand.
    ASSERT_TRUE(SameRows(ReportOfEveryOwner(kCutoff), EveryListByOpenItems()));
    ASSERT_EQ(cacheSize(), 0u);
    const std::chrono::sys_days first{Day(2024, 1, 1)};
    std::string text;
    for (int k = 0; k < 365; ++k) {
        const Date day{first + std::chrono::days{k}};
        SCOPED_TRACE(DateText(day));
        ReportQuery q = For(kEveryOwner);
        q.before = day;
        const long long offset = k % 20;
        q.limit = std::pair{1LL, offset};
        const SqlStatement st = build(Report(t, q, form));
        if (k == 0) text = st.text;
        ASSERT_EQ(st.text, text);
        const Rows all = ReportOfEveryOwner(day);
        const Rows expected = offset < static_cast<long long>(all.size())
                                  ? Rows{all[static_cast<std::size_t>(offset)]}
                                  : Rows{};
        const Result r = runCached(st);
        ASSERT_TRUE(Ran(r, st));
        ASSERT_TRUE(SameRows(r.rows, expected)) << "offset " << offset;
        ASSERT_EQ(cacheSize(), 1u);
    }
}

// ---- A derived table of distinct rows, and a SELECT without a table ---------

// Per owner, the lists that have open items due before the cut-off:
//   SELECT o.owner, COUNT(o.list_id) AS open_lists
//   FROM (SELECT DISTINCT l.owner, i.list_id FROM lists l INNER JOIN items i
//         ON i.list_id = l.id WHERE i.done = false AND i.due < '2024-04-01') o
//   GROUP BY o.owner [HAVING COUNT(o.list_id) > 1] ORDER BY o.owner
// Without DISTINCT ann would count her five items and cy his two.
template <class Build, class Run, class Query>
void CheckOwnerSummary(const Engine& engine, const Tables& t, Way way, Build&& build, Run&& run,
                       Query&& query) {
    ASSERT_NO_FATAL_FAILURE(CreateFixture(engine, t, build, run, query));
    for (const bool having : {false, true}) {
        SCOPED_TRACE(having ? "HAVING" : "every owner");
        clsSELECT pairs;
        pairs.AddDistinct();
        pairs.AddTable(t.lists, "l");
        pairs.AddJoin(jnInner, t.items, "i", "i.list_id = l.id");
        pairs.AddSelectColumn("owner", t.lists);
        pairs.AddSelectColumn("list_id", t.items);
        pairs.AddConditionValue("done", opEqual, false, {}, t.items);
        pairs.AddConditionValue("due", opLess, kCutoff, {}, t.items);
        clsSELECT s;
        s.AddTableSubquery(pairs, "o");
        s.AddSelectColumn("owner", {}, {}, "o");
        s.AddSelectAggregate(agCount, "list_id", {}, "open_lists", "o");
        s.AddGroupColumn("owner", {}, "o");
        if (having) s.AddHavingAggregate(agCount, "list_id", opGreater, 1, {}, "o");
        s.AddOrderColumn("owner", {}, {}, "o");
        const SqlStatement st = build(s);
        EXPECT_EQ(st.parameters.size(), ParametersOf(way, having ? 3 : 2)) << st.text;
        const Result r = run(st);
        ASSERT_TRUE(Ran(r, st));
        EXPECT_TRUE(SameRows(
            r.rows, having ? Rows{{"ann", "2"}} : Rows{{"ann", "2"}, {"bob", "1"}, {"cy", "1"}}))
            << st.text;
    }
}

// Select entries without a table: no FROM, which every engine takes. The
// 3 beside the value gives its placeholder a type where the driver lets
// the server infer it (QPSQL prepares "$1 + $2" with neither typed).
template <class Build, class Run>
void CheckSelectWithoutTable(Way way, Build&& build, Run&& run) {
    clsSELECT s;
    s.AddSelectText("{} + 3", {2}, "five");
    const SqlStatement st = build(s);
    EXPECT_EQ(st.parameters.size(), ParametersOf(way, 1)) << st.text;
    const Result r = run(st);
    ASSERT_TRUE(Ran(r, st));
    EXPECT_TRUE(SameRows(r.rows, {{"5"}}));
}

// ---- Closing lists and purging items -------------------------------------------

// The lists closed and the items left, as the tables hold them.
template <class Query>
::testing::AssertionResult Holds(const Engine& engine, const Tables& t, Query&& query,
                                 const std::vector<std::string>& closed,
                                 const std::vector<std::string>& items) {
    const Result lists = query("SELECT id, closed FROM " + t.lists + " ORDER BY id");
    if (!lists.ok) return ::testing::AssertionFailure() << lists.error;
    Rows closedRows;
    for (const auto& row : lists.rows) {
        if (row.at(1) == engine.trueText)
            closedRows.push_back({row[0]});
        else if (row.at(1) != engine.falseText)
            return ::testing::AssertionFailure() << "list " << row[0] << " closed " << row[1];
    }
    Rows expectedClosed, expectedItems;
    for (const std::string& id : closed)
        expectedClosed.push_back({id});
    for (const std::string& id : items)
        expectedItems.push_back({id});
    if (auto same = SameRows(closedRows, expectedClosed); !same) return same << " (closed lists)";
    const Result left = query("SELECT id FROM " + t.items + " ORDER BY id");
    if (!left.ok) return ::testing::AssertionFailure() << left.error;
    if (auto same = SameRows(left.rows, expectedItems); !same) return same << " (items)";
    return ::testing::AssertionSuccess();
}

// One UPDATE or DELETE of the steps below, with what it must give back.
template <class Build, class Run, class Builder>
void RunStep(const Engine& engine, Way way, Build&& build, Run&& run, const Builder& builder,
             std::size_t parameters, long long changes, const Rows& returned) {
    const SqlStatement st = build(builder);
    EXPECT_EQ(st.parameters.size(), ParametersOf(way, parameters)) << st.text;
    const Result r = run(st);
    ASSERT_TRUE(Ran(r, st));
    if (returned.empty() || !engine.deleteReturning) {
        EXPECT_EQ(r.affected, changes) << st.text;
        EXPECT_TRUE(r.rows.empty());
    } else {
        EXPECT_TRUE(SameRows(ByFirstNumber(r.rows), returned)) << st.text;
    }
}

// On a fresh fixture, one after the other, each followed by a look at both
// tables:
//   1  UPDATE lists SET closed = true WHERE owner IN ('ann', 'bob') AND id
//      NOT IN (SELECT DISTINCT list_id FROM items WHERE done = false AND due
//      < '2024-04-01'): the lists of ann and bob without such items, 3, 4, 8
//      and 9
//   2  UPDATE lists SET closed = false WHERE closed = true AND EXISTS (SELECT
//      i.id FROM items i WHERE (i.list_id = lists.id) AND i.done = false AND
//      i.due IS NULL): 8 opens again (1 has such an item but is open)
//   3  DELETE FROM items WHERE done = true AND due < '2024-03-30' AND list_id
//      IN (SELECT id FROM lists WHERE owner IN ('ann', 'bob')) RETURNING id,
//      title: 103 and 302, not cy's 701
//   4  DELETE FROM items WHERE done = true AND EXISTS (SELECT l.id FROM lists
//      l WHERE (l.id = items.list_id) AND l.closed = false) RETURNING id,
//      title: 701, the last done item, whose list is open
//   5  DELETE FROM items WHERE NOT EXISTS (the same subquery) RETURNING id,
//      title: 301, the one item left of the closed lists 3, 4 and 9
// RETURNING where the engine takes it, else the count of deleted rows.
template <class Build, class Run, class Query>
void CheckClosingAndPurging(const Engine& engine, const Tables& t, Way way, Build&& build,
                            Run&& run, Query&& query) {
    ASSERT_NO_FATAL_FAILURE(CreateFixture(engine, t, build, run, query));
    std::vector<std::string> items;
    for (const ItemRow& i : Items())
        items.push_back(std::to_string(i.id));
    const auto without = [&items](std::initializer_list<const char*> gone) {
        for (const char* id : gone)
            items.erase(std::find(items.begin(), items.end(), id));
        return items;
    };
    ASSERT_TRUE(Holds(engine, t, query, {}, items));
    const auto returning = [&engine](clsDELETE& del) {
        if (!engine.deleteReturning) return;
        del.AddReturningColumn("id");
        del.AddReturningColumn("title");
    };
    {
        SCOPED_TRACE("close the lists without open items due before the cut-off");
        clsSELECT open;
        open.AddDistinct();
        open.AddTable(t.items);
        open.AddSelectColumn("list_id");
        open.AddConditionValue("done", opEqual, false);
        open.AddConditionValue("due", opLess, kCutoff);
        clsUPDATE upd;
        upd.AddTable(t.lists);
        upd.AddUpdateValue("closed", true);
        upd.AddConditionValueIn("owner", kAnnAndBob);
        upd.AddConditionInSubquery("id", open, true);
        ASSERT_NO_FATAL_FAILURE(RunStep(engine, way, build, run, upd, 5, 4, {}));
        ASSERT_TRUE(Holds(engine, t, query, {"3", "4", "8", "9"}, items));
    }
    {
        SCOPED_TRACE("open again the closed lists with an undated open item");
        clsSELECT undated;
        undated.AddTable(t.items, "i");
        undated.AddSelectColumn("id", t.items);
        undated.AddConditionText("i.list_id = " + t.lists + ".id");
        undated.AddConditionValue("done", opEqual, false, {}, t.items);
        undated.AddConditionValue("due", opEqual, SqlValue::Null(), {}, t.items);
        clsUPDATE upd;
        upd.AddTable(t.lists);
        upd.AddUpdateValue("closed", false);
        upd.AddConditionValue("closed", opEqual, true);
        upd.AddConditionExists(undated);
        ASSERT_NO_FATAL_FAILURE(RunStep(engine, way, build, run, upd, 3, 1, {}));
        ASSERT_TRUE(Holds(engine, t, query, {"3", "4", "9"}, items));
    }
    {
        SCOPED_TRACE("purge the done items of two owners due before a date");
        clsSELECT ofOwners;
        ofOwners.AddTable(t.lists);
        ofOwners.AddSelectColumn("id");
        ofOwners.AddConditionValueIn("owner", kAnnAndBob);
        clsDELETE del;
        del.AddTable(t.items);
        del.AddConditionValue("done", opEqual, true);
        del.AddConditionValue("due", opLess, Day(2024, 3, 30));
        del.AddConditionInSubquery("list_id", ofOwners);
        returning(del);
        ASSERT_NO_FATAL_FAILURE(
            RunStep(engine, way, build, run, del, 4, 2, {{"103", "eggs"}, {"302", "form"}}));
        ASSERT_TRUE(Holds(engine, t, query, {"3", "4", "9"}, without({"103", "302"})));
    }
    clsSELECT openList;
    openList.AddTable(t.lists, "l");
    openList.AddSelectColumn("id", t.lists);
    openList.AddConditionText("l.id = " + t.items + ".list_id");
    openList.AddConditionValue("closed", opEqual, false, {}, t.lists);
    {
        SCOPED_TRACE("purge the done items of open lists");
        clsDELETE del;
        del.AddTable(t.items);
        del.AddConditionValue("done", opEqual, true);
        del.AddConditionExists(openList);
        returning(del);
        ASSERT_NO_FATAL_FAILURE(RunStep(engine, way, build, run, del, 2, 1, {{"701", "contract"}}));
        ASSERT_TRUE(Holds(engine, t, query, {"3", "4", "9"}, without({"701"})));
    }
    {
        SCOPED_TRACE("purge the items of closed lists");
        clsDELETE del;
        del.AddTable(t.items);
        del.AddConditionExists(openList, true);
        returning(del);
        ASSERT_NO_FATAL_FAILURE(RunStep(engine, way, build, run, del, 1, 1, {{"301", "receipts"}}));
        ASSERT_TRUE(Holds(engine, t, query, {"3", "4", "9"}, without({"301"})));
    }
}

}  // namespace tolvane::dbtest::report
