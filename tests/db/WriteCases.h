// The write operations of the builders on every engine: the upsert of
// clsINSERT (a conflict target, SET items of the inserted value or of a
// given one, DO NOTHING), INSERT ... SELECT, AddConditionLike, which finds
// its text literally, date-times stored and found by their kind, and
// std::optional values. Every engine test runs the same checks, built both
// ways, on tables it names itself; the rows each check must read are
// written out here by hand from the fixtures, not taken from what a build
// wrote.
//
// The stock fixture, keyed by id and by (shop, code); every upsert names
// (shop, code) as its target unless it says otherwise:
//
//   stock  id shop code qty note        incoming  id shop code  qty note
//           1    1 tea    5 NULL                  20    1 tea    50 it's
//           2    1 jam    7 old                   21    4 salt    0 NULL
//           3    2 tea    1 it's                  22    4 sugar  30 a\b
//                                                 23    5 tea    12 NULL
//
// Incoming row 20 has the key of stock row 1; the others are new keys. No
// text of the fixtures is empty, so a column read as "" is a NULL.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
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
#include "RandomInputs.h"
#include "ShapeCases.h"

namespace tolvane::dbtest::writes {

using shapes::ByFirstNumber;
using shapes::ParametersOf;
using shapes::Ran;
using shapes::Rows;
using shapes::SameRows;
using std::chrono::local_seconds;

// What RETURNING gives after an upsert.
enum class UpsertReturning {
    // The rows the statement inserted or updated, as they are afterwards;
    // none for a row DO NOTHING left.
    Written,
    // MariaDB: those, and also the row that DO NOTHING left, as it is,
    // since MySQL's DO NOTHING is an update of a column to itself.
    WrittenAndLeft,
    // The binding helper refuses a statement with RETURNING, whose rows it
    // cannot read, and runs nothing (tolvane::qt on QMYSQL).
    Refused,
};

// What an engine takes of these writes, and what its tables are made of.
struct Engine {
    std::string intType;
    // A text compared byte for byte, short enough for a unique key.
    std::string textType;
    // Whether LIKE on textType ignores the case of ASCII letters.
    bool likeIgnoresCase = false;
    // A text type whose LIKE ignores ASCII case, checked beside textType;
    // "" when the engine has none that LIKE takes.
    std::string foldedTextType;
    std::string dateTimeType;
    // How the date-time checks read their column "at": as it is, or an
    // expression of its text where a client would read it as a local time.
    std::string dateTimeRead = "at";
    std::string tableOptions;  // after a CREATE TABLE's column list
    // MySQL: a row conflicts on any unique key, not only the target.
    bool anyUniqueKey = false;
    // SQLite: an upsert after a SELECT without WHERE gets " WHERE true".
    bool whereTrue = false;
    // What an upsert's count of changed rows adds for a row it inserted
    // (always 1), updated, and left as it was (DO NOTHING).
    long long updatedCount = 1;
    long long untouchedCount = 0;
    UpsertReturning returning = UpsertReturning::Written;

    [[nodiscard]] std::string Create(const std::string& table, const std::string& columns) const {
        return "CREATE TABLE " + table + "(" + columns + ")" + tableOptions;
    }
    // The count an upsert must report.
    [[nodiscard]] long long Count(long long inserted, long long updated,
                                  long long untouched) const {
        return inserted + updated * updatedCount + untouched * untouchedCount;
    }
};

inline Engine SqliteEngine() {
    Engine e;
    e.intType = "INTEGER";
    e.textType = "TEXT";
    e.likeIgnoresCase = true;
    e.dateTimeType = "TEXT";
    e.whereTrue = true;
    return e;
}
inline Engine PostgresqlEngine() {
    Engine e;
    e.intType = "int";
    e.textType = "text";
    e.dateTimeType = "timestamp";
    return e;
}
// Counted with CLIENT_FOUND_ROWS, as the tests connect: an updated row
// counts 2, a row set to what it holds (DO NOTHING's "id = id") 1. MariaDB
// takes RETURNING after ON DUPLICATE KEY UPDATE and gives back every row
// the statement inserted or matched.
inline Engine MysqlEngine() {
    Engine e;
    e.intType = "BIGINT";
    e.textType = "VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin";
    e.foldedTextType = "VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci";
    e.dateTimeType = "DATETIME";
    e.tableOptions = " ENGINE=InnoDB";
    e.anyUniqueKey = true;
    e.updatedCount = 2;
    e.untouchedCount = 1;
    e.returning = UpsertReturning::WrittenAndLeft;
    return e;
}

// The rows of a text of the test's own, which must run.
template <class Query>
Rows Read(Query&& query, const std::string& sql) {
    const Result r = query(sql);
    EXPECT_TRUE(r.ok) << r.error << "\n" << sql;
    return r.rows;
}

// Runs a statement that must run and report `affected` changed rows.
template <class Run>
::testing::AssertionResult Wrote(Run&& run, const SqlStatement& st, long long affected) {
    const Result r = run(st);
    if (!r.ok) return Ran(r, st);
    if (r.affected != affected)
        return ::testing::AssertionFailure() << r.affected << " rows changed, expected " << affected
                                             << "\nstatement: " << Printable(st.text);
    return ::testing::AssertionSuccess();
}

// ---- The stock fixture -----------------------------------------------------

inline const Rows& StockRows() {
    static const Rows rows = {
        {"1", "1", "tea", "5", ""}, {"2", "1", "jam", "7", "old"}, {"3", "2", "tea", "1", "it's"}};
    return rows;
}
inline const Rows& IncomingRows() {
    static const Rows rows = {{"20", "1", "tea", "50", "it's"},
                              {"21", "4", "salt", "0", ""},
                              {"22", "4", "sugar", "30", "a\\b"},
                              {"23", "5", "tea", "12", ""}};
    return rows;
}

// Adds one row of stock columns by their kind; an empty note is a NULL.
inline void AddStockRow(clsINSERT& ins, long long id, long long shop, const std::string& code,
                        long long qty, std::optional<std::string> note) {
    ins.AddColumnValue("id", id);
    ins.AddColumnValue("shop", shop);
    ins.AddColumnValue("code", code);
    ins.AddColumnValue("qty", qty);
    ins.AddColumnValue("note", std::move(note));
}

// Drops and creates <table> with the stock columns and writes `rows` into
// it, one row of the fixtures' form ({id, shop, code, qty, note}) at a time.
template <class Build, class Run, class Query>
void CreateStock(const Engine& e, const std::string& table, const Rows& rows, Build&& build,
                 Run&& run, Query&& query) {
    ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok) << table;
    const std::string create =
        e.Create(table, "id " + e.intType + " PRIMARY KEY, shop " + e.intType + " NOT NULL, code " +
                            e.textType + " NOT NULL, qty " + e.intType + " NOT NULL, note " +
                            e.textType + " NULL, UNIQUE (shop, code)");
    const Result created = query(create);
    ASSERT_TRUE(created.ok) << created.error << "\n" << create;
    for (const auto& row : rows) {
        clsINSERT ins(table);
        AddStockRow(ins, std::stoll(row[0]), std::stoll(row[1]), row[2], std::stoll(row[3]),
                    row[4].empty() ? std::nullopt : std::optional<std::string>(row[4]));
        const SqlStatement st = build(ins);
        ASSERT_TRUE(Wrote(run, st, 1));
    }
    ASSERT_TRUE(SameRows(
        Read(query, "SELECT id, shop, code, qty, note FROM " + table + " ORDER BY id"), rows));
}

// ---- The upsert ----------------------------------------------------------------

struct UpsertCase {
    std::string name;
    std::function<void(clsINSERT&)> shape;  // rows and upsert, on a builder of the table
    std::size_t values;                     // the parameters of a build with parameters
    Rows stock;                             // the table afterwards, by id
    long long inserted = 0, updated = 0, untouched = 0;
    bool fails = false;  // the engine refuses it and the table stays as it was
};

// The stock fixture with some rows replaced (by id) and some added.
inline Rows StockWith(const Rows& changed) {
    Rows rows = StockRows();
    for (const auto& row : changed) {
        bool replaced = false;
        for (auto& old : rows) {
            if (old[0] != row[0]) continue;
            old = row;
            replaced = true;
        }
        if (!replaced) rows.push_back(row);
    }
    return ByFirstNumber(rows);
}

inline std::vector<UpsertCase> UpsertCases(const Engine& e) {
    const auto onKey = [](clsINSERT& ins) {
        ins.AddConflictColumn("shop");
        ins.AddConflictColumn("code");
    };
    std::vector<UpsertCase> cases = {
        // Shop 1 has jam, shop 2 not: the target is both columns.
        {"a new key inserts its row",
         [=](clsINSERT& ins) {
             AddStockRow(ins, 4, 2, "jam", 3, "new \\ one");
             onKey(ins);
             ins.AddConflictUpdate("qty");
         },
         5, StockWith({{"4", "2", "jam", "3", "new \\ one"}}), 1},
        // The row keeps its id and code; id 10 is never written.
        {"a key that is there updates its row, to the inserted and to a given value",
         [=](clsINSERT& ins) {
             AddStockRow(ins, 10, 1, "tea", 9, "ignored");
             onKey(ins);
             ins.AddConflictUpdate("qty");
             ins.AddConflictUpdateValue("note", "it's \\ restocked");
         },
         6, StockWith({{"1", "1", "tea", "9", "it's \\ restocked"}}), 0, 1},
        {"DO NOTHING leaves the row that is there as it was",
         [=](clsINSERT& ins) {
             AddStockRow(ins, 11, 1, "jam", 100, "x");
             onKey(ins);
             ins.AddConflictDoNothing();
         },
         5, StockRows(), 0, 0, 1},
        // The empty optional is a NULL, no parameter.
        {"DO NOTHING inserts a new key",
         [=](clsINSERT& ins) {
             AddStockRow(ins, 5, 3, "oil", 2, std::nullopt);
             onKey(ins);
             ins.AddConflictDoNothing();
         },
         4, StockWith({{"5", "3", "oil", "2", ""}}), 1},
        {"two rows, one key there and one new",
         [=](clsINSERT& ins) {
             AddStockRow(ins, 12, 2, "tea", 8, "x");
             ins.AddRow();
             AddStockRow(ins, 6, 3, "tea", 1, "y");
             onKey(ins);
             ins.AddConflictUpdate("qty");
             ins.AddConflictUpdate("note");
         },
         10, StockWith({{"3", "2", "tea", "8", "x"}, {"6", "3", "tea", "1", "y"}}), 1, 1},
        {"SET items of a null and of a number",
         [=](clsINSERT& ins) {
             AddStockRow(ins, 13, 1, "jam", 99, "z");
             onKey(ins);
             ins.AddConflictUpdateValue("note", std::optional<std::string>());
             ins.AddConflictUpdateValue("qty", 0);
         },
         6, StockWith({{"2", "1", "jam", "0", ""}}), 0, 1},
        // Were the text to end its literal early, the rest would be a
        // comment and the code would stay.
        {"a target of the primary key, a SET item that would end its literal early",
         [=](clsINSERT& ins) {
             AddStockRow(ins, 3, 7, "zz", 0, "n");
             ins.AddConflictColumn("id");
             ins.AddConflictUpdateValue("note", kBreakout);
             ins.AddConflictUpdate("code");
         },
         6, StockWith({{"3", "2", "zz", "1", kBreakout}}), 0, 1},
    };
    // Id 1 is there, (9, new) is not. Only MySQL, which takes every unique
    // key for the conflict, updates row 1; the others find no conflict on
    // their target and fail on the primary key.
    UpsertCase other = {"a conflict on another unique key than the target",
                        [=](clsINSERT& ins) {
                            AddStockRow(ins, 1, 9, "new", 1, "z");
                            onKey(ins);
                            ins.AddConflictUpdate("qty");
                        },
                        5, StockRows()};
    if (e.anyUniqueKey) {
        other.stock = StockWith({{"1", "1", "tea", "1", ""}});
        other.updated = 1;
    } else {
        other.fails = true;
    }
    cases.push_back(other);
    return cases;
}

// Every upsert case on a fresh stock fixture in <table>: the build has its
// parameters, the engine reports the rows it counts, and the table then
// holds exactly the rows worked out above.
template <class Build, class Run, class Query>
void CheckUpsert(const Engine& e, const std::string& table, Way way, Build&& build, Run&& run,
                 Query&& query) {
    for (const UpsertCase& c : UpsertCases(e)) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(CreateStock(e, table, StockRows(), build, run, query));
        clsINSERT ins(table);
        c.shape(ins);
        const SqlStatement st = build(ins);
        EXPECT_EQ(st.parameters.size(), ParametersOf(way, c.values)) << st.text << st.error;
        if (c.fails) {
            const Result r = run(st);
            EXPECT_FALSE(r.ok) << Printable(st.text);
        } else {
            EXPECT_TRUE(Wrote(run, st, e.Count(c.inserted, c.updated, c.untouched)));
        }
        EXPECT_TRUE(
            SameRows(Read(query, "SELECT id, shop, code, qty, note FROM " + table + " ORDER BY id"),
                     c.stock));
    }
}

// RETURNING after an upsert: the row it updated, with its new values; for
// the key DO NOTHING left no row, or on MariaDB that row as it is; the rows
// of a statement that inserts one and updates another; and the table
// afterwards, left as it was where the helper refuses RETURNING.
template <class Build, class Run, class Query>
void CheckUpsertReturning(const Engine& e, const std::string& table, Build&& build, Run&& run,
                          Query&& query) {
    struct Case {
        std::string name;
        std::function<void(clsINSERT&)> shape;
        Rows returned;  // by id
        Rows stock;
    };
    const auto onKey = [](clsINSERT& ins) {
        ins.AddConflictColumn("shop");
        ins.AddConflictColumn("code");
    };
    const std::vector<Case> cases = {
        {"an updated row, with its new values",
         [=](clsINSERT& ins) {
             AddStockRow(ins, 10, 1, "tea", 9, "ignored");
             onKey(ins);
             ins.AddConflictUpdate("qty");
             ins.AddConflictUpdateValue("note", "it's \\ restocked");
             ins.AddReturningColumn("id");
             ins.AddReturningColumn("qty");
             ins.AddReturningColumn("note");
         },
         {{"1", "9", "it's \\ restocked"}},
         StockWith({{"1", "1", "tea", "9", "it's \\ restocked"}})},
        {"the key that DO NOTHING left",
         [=](clsINSERT& ins) {
             AddStockRow(ins, 11, 1, "jam", 100, "x");
             onKey(ins);
             ins.AddConflictDoNothing();
             ins.AddReturningColumn("id");
             ins.AddReturningColumn("qty");
         },
         e.returning == UpsertReturning::WrittenAndLeft ? Rows{{"2", "7"}} : Rows{}, StockRows()},
        {"an inserted row and an updated one",
         [=](clsINSERT& ins) {
             AddStockRow(ins, 12, 2, "tea", 8, "x");
             ins.AddRow();
             AddStockRow(ins, 6, 3, "tea", 1, "y");
             onKey(ins);
             ins.AddConflictUpdate("qty");
             ins.AddReturningColumn("id");
             ins.AddReturningColumn("qty");
         },
         {{"3", "8"}, {"6", "1"}},
         StockWith({{"3", "2", "tea", "8", "it's"}, {"6", "3", "tea", "1", "y"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(CreateStock(e, table, StockRows(), build, run, query));
        clsINSERT ins(table);
        c.shape(ins);
        const SqlStatement st = build(ins);
        const Result r = run(st);
        const bool refused = e.returning == UpsertReturning::Refused;
        if (refused) {
            EXPECT_FALSE(r.ok) << Printable(st.text);
        } else {
            ASSERT_TRUE(Ran(r, st));
            EXPECT_TRUE(SameRows(ByFirstNumber(r.rows), c.returned)) << st.text;
        }
        EXPECT_TRUE(
            SameRows(Read(query, "SELECT id, shop, code, qty, note FROM " + table + " ORDER BY id"),
                     refused ? StockRows() : c.stock));
    }
}

// One upsert run for five rows, four of them on the key of stock row 1
// (then its qty and note are the last one's) and one new: with parameters
// every run is the same text, which a statement cache keeps as one
// statement.
template <class Build, class Run, class Query>
void CheckRepeatedUpsert(const Engine& e, const std::string& table, Way way, Build&& build,
                         Run&& run, Query&& query) {
    ASSERT_NO_FATAL_FAILURE(CreateStock(e, table, StockRows(), build, run, query));
    const auto upsert = [&](long long id, long long shop, const std::string& code, long long qty,
                            const std::string& note) {
        clsINSERT ins(table);
        AddStockRow(ins, id, shop, code, qty, note);
        ins.AddConflictColumn("shop");
        ins.AddConflictColumn("code");
        ins.AddConflictUpdate("qty");
        ins.AddConflictUpdate("note");
        return build(ins);
    };
    std::string text;
    for (long long i = 0; i < 4; ++i) {
        const SqlStatement st = upsert(100 + i, 1, "tea", 10 * i, "it's #" + std::to_string(i));
        if (text.empty()) text = st.text;
        if (way == Way::Parameters) {
            EXPECT_EQ(st.text, text);
        }
        EXPECT_TRUE(Wrote(run, st, e.Count(0, 1, 0)));
    }
    const SqlStatement fresh = upsert(200, 9, "new", 0, "fresh");
    if (way == Way::Parameters) {
        EXPECT_EQ(fresh.text, text);
    }
    EXPECT_TRUE(Wrote(run, fresh, 1));
    EXPECT_TRUE(SameRows(
        Read(query, "SELECT id, shop, code, qty, note FROM " + table + " ORDER BY id"),
        StockWith({{"1", "1", "tea", "30", "it's #3"}, {"200", "9", "new", "0", "fresh"}})));
}

// ---- INSERT ... SELECT ---------------------------------------------------------

struct CopyCase {
    std::string name;
    std::function<void(clsSELECT&)> select;  // WHERE, ORDER BY, limit of the SELECT
    std::function<void(clsINSERT&)> upsert;  // none when empty
    std::size_t values;                      // the parameters of a build with parameters
    Rows stock;                              // the table afterwards, by id
    long long inserted = 0, updated = 0, untouched = 0;
    bool whereTrue = false;  // an upsert after a SELECT without WHERE
};

inline std::vector<CopyCase> CopyCases() {
    const auto onKey = [](clsINSERT& ins) {
        ins.AddConflictColumn("shop");
        ins.AddConflictColumn("code");
    };
    const auto none = [](clsSELECT&) {};
    const Rows& in = IncomingRows();
    return {
        {"a WHERE of bound values copies exactly its rows",
         [](clsSELECT& s) {
             s.AddConditionValue("qty", opGreaterEqual, 10);
             s.AddConditionValue("shop", opNotEqual, 1);
         },
         {},
         2,
         StockWith({in[2], in[3]}),
         2},
        {"a LIKE in the SELECT",
         [](clsSELECT& s) { s.AddConditionLike("code", "s", lkStartsWith); },
         {},
         1,
         StockWith({in[1], in[2]}),
         2},
        {"every row under an upsert, a SELECT without WHERE", none,
         [=](clsINSERT& ins) {
             onKey(ins);
             ins.AddConflictUpdate("qty");
             ins.AddConflictUpdate("note");
         },
         0, StockWith({{"1", "1", "tea", "50", "it's"}, in[1], in[2], in[3]}), 3, 1, 0, true},
        // Were the SET item's parameter to come before the WHERE's, the
        // SELECT would look for the code "restocked" and copy nothing.
        {"an upsert's value after the SELECT's",
         [](clsSELECT& s) { s.AddConditionValue("code", opEqual, "tea"); },
         [=](clsINSERT& ins) {
             onKey(ins);
             ins.AddConflictUpdate("qty");
             ins.AddConflictUpdateValue("note", "restocked");
         },
         2, StockWith({{"1", "1", "tea", "50", "restocked"}, in[3]}), 1, 1},
        {"DO NOTHING skips the keys that are there", none,
         [=](clsINSERT& ins) {
             onKey(ins);
             ins.AddConflictDoNothing();
         },
         0, StockWith({in[1], in[2], in[3]}), 3, 0, 1, true},
        // The two largest qty, 50 (row 20, whose key is there) and 30.
        {"an ordered SELECT with a row limit under an upsert",
         [](clsSELECT& s) {
             s.AddOrderColumn("qty", {}, {}, {}, soDescending);
             s.AddLimit(2);
         },
         [=](clsINSERT& ins) {
             onKey(ins);
             ins.AddConflictDoNothing();
         },
         2, StockWith({in[2]}), 1, 0, 1, true},
    };
}

// Every copy case on fresh fixtures in <stock> and <incoming>: INSERT INTO
// stock(id, shop, code, qty, note) SELECT id, shop, code, qty, note FROM
// incoming ..., which writes exactly the rows worked out above; incoming
// stays as it was.
template <class Build, class Run, class Query>
void CheckInsertSelect(const Engine& e, const std::string& stock, const std::string& incoming,
                       Way way, Build&& build, Run&& run, Query&& query) {
    ASSERT_NO_FATAL_FAILURE(CreateStock(e, incoming, IncomingRows(), build, run, query));
    static const char* const kColumns[] = {"id", "shop", "code", "qty", "note"};
    for (const CopyCase& c : CopyCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(CreateStock(e, stock, StockRows(), build, run, query));
        clsSELECT sel(incoming);
        for (const char* column : kColumns)
            sel.AddSelectColumn(column);
        c.select(sel);
        clsINSERT ins(stock);
        for (const char* column : kColumns)
            ins.AddColumn(column);
        ins.AddSelect(sel);
        if (c.upsert) c.upsert(ins);
        const SqlStatement st = build(ins);
        EXPECT_EQ(st.parameters.size(), ParametersOf(way, c.values)) << st.text << st.error;
        EXPECT_EQ(st.text.find(" WHERE true") != std::string::npos, c.whereTrue && e.whereTrue)
            << st.text;
        EXPECT_TRUE(Wrote(run, st, e.Count(c.inserted, c.updated, c.untouched)));
        EXPECT_TRUE(
            SameRows(Read(query, "SELECT id, shop, code, qty, note FROM " + stock + " ORDER BY id"),
                     c.stock));
    }
    EXPECT_TRUE(
        SameRows(Read(query, "SELECT id, shop, code, qty, note FROM " + incoming + " ORDER BY id"),
                 IncomingRows()));
}

// ---- LIKE, literally ---------------------------------------------------------

// The paths fixture: each text that a case looks for, and texts that a
// reading of its % or _ as a wildcard, of its backslash as LIKE's escape
// (MySQL's and PostgreSQL's default), or of ! not as the escape would find
// instead; then texts that differ in case only, and a NULL.
//   1 100%        6 a_b       10 C:\temp        15 !      18 A_B
//   2 100x        7 aXb       11 C:temp         16 !!     19 c:\TEMP
//   3 x100% off   8 a_bc      12 C:\temp\new    17 x!y    20 NULL
//   4 sale 100%   9 xa_b      13 D:\C:\temp               21 %_!\ .
//   5 100                     14 C:\\temp
inline const std::vector<std::pair<int, std::optional<std::string>>>& PathRows() {
    static const std::vector<std::pair<int, std::optional<std::string>>> rows = {
        {1, "100%"},          {2, "100x"},        {3, "x100% off"}, {4, "sale 100%"},
        {5, "100"},           {6, "a_b"},         {7, "aXb"},       {8, "a_bc"},
        {9, "xa_b"},          {10, "C:\\temp"},   {11, "C:temp"},   {12, "C:\\temp\\new"},
        {13, "D:\\C:\\temp"}, {14, "C:\\\\temp"}, {15, "!"},        {16, "!!"},
        {17, "x!y"},          {18, "A_B"},        {19, "c:\\TEMP"}, {20, std::nullopt},
        {21, "%_!\\"},
    };
    return rows;
}

struct LikeCase {
    std::string text;
    SqlLike match;
    bool bNot;
    std::vector<int> ids;     // where letter case counts
    std::vector<int> folded;  // where it does not: the ids found instead
};

inline std::vector<LikeCase> LikeCases() {
    // Every id but the NULL's, which NOT LIKE does not find either.
    const auto allBut = [](std::vector<int> out) {
        std::vector<int> ids;
        for (const auto& [id, text] : PathRows())
            if (text && std::find(out.begin(), out.end(), id) == out.end()) ids.push_back(id);
        return ids;
    };
    return {
        {"100%", lkContains, false, {1, 3, 4}, {1, 3, 4}},
        {"100%", lkStartsWith, false, {1}, {1}},
        {"100%", lkEndsWith, false, {1, 4}, {1, 4}},
        {"100%", lkEquals, false, {1}, {1}},
        {"a_b", lkContains, false, {6, 8, 9}, {6, 8, 9, 18}},
        {"a_b", lkStartsWith, false, {6, 8}, {6, 8, 18}},
        {"a_b", lkEndsWith, false, {6, 9}, {6, 9, 18}},
        {"a_b", lkEquals, false, {6}, {6, 18}},
        {"C:\\temp", lkContains, false, {10, 12, 13}, {10, 12, 13, 19}},
        {"C:\\temp", lkStartsWith, false, {10, 12}, {10, 12, 19}},
        {"C:\\temp", lkEndsWith, false, {10, 13}, {10, 13, 19}},
        {"C:\\temp", lkEquals, false, {10}, {10, 19}},
        {"!", lkContains, false, {15, 16, 17, 21}, {15, 16, 17, 21}},
        {"!", lkStartsWith, false, {15, 16}, {15, 16}},
        {"!", lkEndsWith, false, {15, 16}, {15, 16}},
        {"!", lkEquals, false, {15}, {15}},
        {"!!", lkEquals, false, {16}, {16}},
        {"%_!\\", lkContains, false, {21}, {21}},
        {"100%", lkContains, true, allBut({1, 3, 4}), allBut({1, 3, 4})},
        {"a_b", lkEquals, true, allBut({6}), allBut({6, 18})},
    };
}

inline std::string NameOf(const LikeCase& c) {
    static const char* const kMatches[] = {"", "contains", "starts with", "ends with", "equals"};
    return std::string(c.bNot ? "NOT: " : "") + kMatches[c.match] + " " + Printable(c.text);
}

inline Rows IdRows(const std::vector<int>& ids) {
    Rows rows;
    for (const int id : ids)
        rows.push_back({std::to_string(id)});
    return ByFirstNumber(rows);
}

// Writes the paths fixture into <table>(id, s, [f,] mark): s of the
// engine's text type, f (where the engine has one) of the text type whose
// LIKE ignores case, holding the same texts. Every case finds exactly its
// ids in each column, with its one parameter; then an UPDATE through an
// alias marks exactly the texts that start with C:\temp, and a DELETE
// removes exactly those that end with 100%.
template <class Build, class Run, class Query>
void CheckLike(const Engine& e, const std::string& table, Way way, Build&& build, Run&& run,
               Query&& query) {
    ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok) << table;
    const bool hasFolded = !e.foldedTextType.empty();
    std::string columns = "id " + e.intType + " PRIMARY KEY, s " + e.textType + " NULL";
    if (hasFolded) columns += ", f " + e.foldedTextType + " NULL";
    columns += ", mark " + e.intType + " NOT NULL DEFAULT 0";
    const Result created = query(e.Create(table, columns));
    ASSERT_TRUE(created.ok) << created.error;
    Rows stored;
    for (const auto& [id, text] : PathRows()) {
        clsINSERT ins(table);
        ins.AddColumnValue("id", id);
        ins.AddColumnValue("s", text);
        if (hasFolded) ins.AddColumnValue("f", text);
        const SqlStatement st = build(ins);
        ASSERT_TRUE(Wrote(run, st, 1));
        stored.push_back({std::to_string(id), text.value_or("")});
    }
    ASSERT_TRUE(SameRows(Read(query, "SELECT id, s FROM " + table + " ORDER BY id"), stored));

    struct Column {
        const char* name;
        bool ignoresCase;
    };
    std::vector<Column> searched = {{"s", e.likeIgnoresCase}};
    if (hasFolded) searched.push_back({"f", true});
    for (const Column& column : searched) {
        for (const LikeCase& c : LikeCases()) {
            SCOPED_TRACE(std::string("column ") + column.name + ", " + NameOf(c));
            clsSELECT sel(table);
            sel.AddSelectColumn("id");
            sel.AddConditionLike(column.name, c.text, c.match, c.bNot);
            const SqlStatement st = build(sel);
            ASSERT_EQ(st.parameters.size(), ParametersOf(way, 1)) << st.text << st.error;
            if (way == Way::Parameters) {
                EXPECT_EQ(st.parameters[0].type, SqlParameter::Type::Text);
            }
            const Result r = run(st);
            ASSERT_TRUE(Ran(r, st));
            EXPECT_TRUE(
                SameRows(ByFirstNumber(r.rows), IdRows(column.ignoresCase ? c.folded : c.ids)))
                << Printable(st.text);
        }
    }

    clsUPDATE upd(table, "u");
    upd.AddUpdateValue("mark", 1);
    upd.AddConditionLike("s", "C:\\temp", lkStartsWith);
    const std::vector<int> marked =
        e.likeIgnoresCase ? std::vector<int>{10, 12, 19} : std::vector<int>{10, 12};
    SqlStatement st = build(upd);
    EXPECT_TRUE(Wrote(run, st, static_cast<long long>(marked.size())));
    EXPECT_TRUE(SameRows(Read(query, "SELECT id FROM " + table + " WHERE mark = 1 ORDER BY id"),
                         IdRows(marked)));

    clsDELETE del(table, "d");
    del.AddConditionLike("s", "100%", lkEndsWith);
    st = build(del);
    EXPECT_TRUE(Wrote(run, st, 2));
    Rows left;
    for (const auto& [id, text] : PathRows())
        if (id != 1 && id != 4) left.push_back({std::to_string(id)});
    EXPECT_TRUE(SameRows(Read(query, "SELECT id FROM " + table + " ORDER BY id"), left));
}

// ---- Date-times by their kind ------------------------------------------------

inline local_seconds At(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    using namespace std::chrono;
    return local_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

// The events fixture: three date-times of one day, one at its midnight;
// one of a leap day, one of the last second of years 1999 and 9999; a NULL;
// a time that clocks set forward skip and one they set back show twice in
// Newfoundland, where a date-time read as a local time there would move.
struct EventRow {
    int id;
    std::optional<local_seconds> at;
    std::string text;  // as the engine reads it back; "" for the NULL
};
inline const std::vector<EventRow>& EventRows() {
    static const std::vector<EventRow> rows = {
        {1, At(2024, 5, 6, 7, 8, 9), "2024-05-06 07:08:09"},
        {2, At(2024, 5, 6, 0, 0, 0), "2024-05-06 00:00:00"},
        {3, At(2024, 5, 6, 23, 59, 59), "2024-05-06 23:59:59"},
        {4, At(1999, 12, 31, 23, 59, 59), "1999-12-31 23:59:59"},
        {5, At(2024, 2, 29, 12, 0, 0), "2024-02-29 12:00:00"},
        {6, At(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59"},
        {7, std::nullopt, ""},
        {8, At(2024, 3, 10, 2, 30, 0), "2024-03-10 02:30:00"},
        {9, At(2024, 11, 3, 1, 30, 0), "2024-11-03 01:30:00"},
    };
    return rows;
}

// Writes the events fixture into <table>(id, at) by AddColumnValue, the
// NULL from an empty optional; reads every date-time back with its time;
// finds each again by equality, and no other row of its day; compares
// with < and >; changes one found by equality and deletes one, each
// exactly that row. Every engine reads a date-time back as
// yyyy-mm-dd hh:mm:ss.
template <class Build, class Run, class Query>
void CheckDateTimes(const Engine& e, const std::string& table, Way way, Build&& build, Run&& run,
                    Query&& query) {
    ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok) << table;
    const Result created =
        query(e.Create(table, "id " + e.intType + " PRIMARY KEY, at " + e.dateTimeType + " NULL"));
    ASSERT_TRUE(created.ok) << created.error;
    Rows stored;
    for (const EventRow& row : EventRows()) {
        clsINSERT ins(table);
        ins.AddColumnValue("id", row.id);
        ins.AddColumnValue("at", row.at);
        const SqlStatement st = build(ins);
        EXPECT_EQ(st.parameters.size(), ParametersOf(way, row.at ? 2 : 1)) << st.text;
        if (way == Way::Parameters && row.at) {
            EXPECT_EQ(st.parameters.at(1).type, SqlParameter::Type::DateTime);
        }
        ASSERT_TRUE(Wrote(run, st, 1));
        stored.push_back({std::to_string(row.id), row.text});
    }
    const auto held = [&] {
        return Read(query, "SELECT id, " + e.dateTimeRead + " FROM " + table + " ORDER BY id");
    };
    ASSERT_TRUE(SameRows(held(), stored));

    const auto find = [&](SqlOperator op, local_seconds at) {
        clsSELECT sel(table);
        sel.AddSelectColumn("id");
        sel.AddSelectText(e.dateTimeRead);
        sel.AddConditionValue("at", op, at);
        const SqlStatement st = build(sel);
        EXPECT_EQ(st.parameters.size(), ParametersOf(way, 1)) << st.text;
        const Result r = run(st);
        EXPECT_TRUE(Ran(r, st));
        return ByFirstNumber(r.rows);
    };
    for (const EventRow& row : EventRows()) {
        if (!row.at) continue;
        SCOPED_TRACE(row.text);
        EXPECT_TRUE(SameRows(find(opEqual, *row.at), {{std::to_string(row.id), row.text}}));
    }
    const Rows& s = stored;
    EXPECT_TRUE(SameRows(find(opGreater, At(2024, 5, 6, 7, 8, 9)), {s[2], s[5], s[8]}));
    EXPECT_TRUE(SameRows(find(opLess, At(2024, 5, 6, 7, 8, 9)), {s[1], s[3], s[4], s[7]}));
    // A second later is another date-time.
    EXPECT_TRUE(find(opEqual, At(2024, 5, 6, 7, 8, 10)).empty());

    clsUPDATE upd(table, "u");
    upd.AddUpdateValue("at", At(2024, 5, 6, 7, 8, 10));
    upd.AddConditionValue("at", opEqual, At(2024, 5, 6, 7, 8, 9));
    SqlStatement st = build(upd);
    EXPECT_EQ(st.parameters.size(), ParametersOf(way, 2)) << st.text;
    EXPECT_TRUE(Wrote(run, st, 1));
    clsDELETE del(table, "d");
    del.AddConditionValue("at", opEqual, At(2024, 2, 29, 12, 0, 0));
    st = build(del);
    EXPECT_TRUE(Wrote(run, st, 1));
    EXPECT_TRUE(
        SameRows(held(), {{"1", "2024-05-06 07:08:10"}, s[1], s[2], s[3], s[5], s[6], s[7], s[8]}));
}

// ---- std::optional values -----------------------------------------------------

// Rows of <table>(id, t, n, at) written from optionals, the empty ones
// NULL and the full ones their value, in an INSERT of one row and in one of
// two (where a value that is nothing would fail the build, and a NULL is no
// nothing); found by an empty optional (IS NULL, IS NOT NULL) and by a full
// one; changed to an empty and a full one.
template <class Build, class Run, class Query>
void CheckOptionals(const Engine& e, const std::string& table, Way way, Build&& build, Run&& run,
                    Query&& query) {
    ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok) << table;
    const Result created =
        query(e.Create(table, "id " + e.intType + " PRIMARY KEY, t " + e.textType + " NULL, n " +
                                  e.intType + " NULL, at " + e.dateTimeType + " NULL"));
    ASSERT_TRUE(created.ok) << created.error;
    using Text = std::optional<std::string>;
    using Number = std::optional<long long>;
    using When = std::optional<local_seconds>;
    // A NULL reads as a mark of its own: the texts and numbers are not empty.
    const auto held = [&] {
        return Read(query,
                    "SELECT id, CASE WHEN t IS NULL THEN 'null' ELSE t END, CASE WHEN n IS NULL "
                    "THEN 'null' ELSE 'n' END, n, CASE WHEN at IS NULL THEN 'null' ELSE 'at' END, "
                    "at FROM " +
                        table + " ORDER BY id");
    };

    clsINSERT one(table);
    one.AddColumnValue("id", 1);
    one.AddColumnValue("t", Text("it's"));
    one.AddColumnValue("n", Number());
    one.AddColumnValue("at", When(At(2024, 5, 6, 7, 8, 9)));
    SqlStatement st = build(one);
    EXPECT_EQ(st.parameters.size(), ParametersOf(way, 3)) << st.text;
    EXPECT_TRUE(Wrote(run, st, 1));
    clsINSERT two(table);
    two.AddColumnValue("id", 2);
    two.AddColumnValue("t", std::nullopt);
    two.AddColumnValue("n", std::optional<int>(42));
    two.AddColumnValue("at", When());
    two.AddRow();
    two.AddColumnValue("id", 3);
    two.AddColumnValue("t", Text("a\\b"));
    two.AddColumnValue("n", Number(-7));
    two.AddColumnValue("at", When(At(1999, 12, 31, 23, 59, 59)));
    st = build(two);
    EXPECT_EQ(st.parameters.size(), ParametersOf(way, 6)) << st.text << st.error;
    EXPECT_TRUE(Wrote(run, st, 2));
    const std::vector<std::string> r1 = {"1", "it's", "null", "", "at", "2024-05-06 07:08:09"};
    const std::vector<std::string> r2 = {"2", "null", "n", "42", "null", ""};
    const std::vector<std::string> r3 = {"3", "a\\b", "n", "-7", "at", "1999-12-31 23:59:59"};
    ASSERT_TRUE(SameRows(held(), {r1, r2, r3}));

    const auto ids = [&](const char* column, SqlOperator op, SqlValue value) {
        clsSELECT sel(table);
        sel.AddSelectColumn("id");
        sel.AddConditionValue(column, op, std::move(value));
        const SqlStatement found = build(sel);
        const Result r = run(found);
        EXPECT_TRUE(Ran(r, found));
        return ByFirstNumber(r.rows);
    };
    EXPECT_TRUE(SameRows(ids("n", opEqual, Number()), {{"1"}}));
    EXPECT_TRUE(SameRows(ids("t", opNotEqual, Text()), {{"1"}, {"3"}}));
    EXPECT_TRUE(SameRows(ids("at", opEqual, When()), {{"2"}}));
    EXPECT_TRUE(SameRows(ids("n", opEqual, Number(42)), {{"2"}}));
    EXPECT_TRUE(SameRows(ids("t", opEqual, Text("a\\b")), {{"3"}}));

    clsUPDATE upd(table);
    upd.AddUpdateValue("t", Text());
    upd.AddUpdateValue("n", std::optional<int>(5));
    upd.AddConditionValue("id", opEqual, 1);
    st = build(upd);
    EXPECT_EQ(st.parameters.size(), ParametersOf(way, 2)) << st.text;
    EXPECT_TRUE(Wrote(run, st, 1));
    EXPECT_TRUE(SameRows(held(), {{"1", "null", "n", "5", "at", "2024-05-06 07:08:09"}, r2, r3}));
}

}  // namespace tolvane::dbtest::writes
