// The joins, row limits, INSERTs of many rows and RETURNING clauses of the
// builders on every engine. Every engine test runs the same checks, built
// both ways, on tables it names itself; the rows each check must read are
// written out here, not taken from what a build wrote.
//
// The join tables: lists, and items that point at them by list_id.
//
//   lists  id name          items  id list_id label
//           1 it's                 10    1    tea
//           2 a\b                  11    1    it's tea
//           3 empty                12    2    c:\new
//           4 kBreakout            13  NULL   orphan
//                                  14    9    lost      (no list 9)
//                                  15    4    x
//
// No text of theirs is empty, so a column read as "" is a NULL.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "DbTestSupport.h"
#include "RandomInputs.h"

namespace tolvane::dbtest::shapes {

using Rows = std::vector<std::vector<std::string>>;

// What an engine takes of these shapes, and what its tables are made of.
struct Engine {
    std::string intType;       // "INTEGER", "int", "BIGINT"
    std::string textType;      // a text compared byte for byte
    std::string autoId;        // an id column the engine numbers itself
    std::string tableOptions;  // after a CREATE TABLE's column list
    bool rightJoin = true;
    bool fullJoin = true;
    bool updateReturning = true;
    bool aliasedDeleteReturning = true;

    [[nodiscard]] std::string Create(const std::string& table, const std::string& columns) const {
        return "CREATE TABLE " + table + "(" + columns + ")" + tableOptions;
    }
};

// The engines of the round trips, one description each, which the single
// servers' tests and the clusters' share. MariaDB's texts are compared byte
// for byte, case and trailing blanks included.
inline Engine PostgresqlEngine() {
    Engine e;
    e.intType = "int";
    e.textType = "text";
    e.autoId = "id int GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    return e;
}
inline Engine MysqlEngine() {
    Engine e;
    e.intType = "BIGINT";
    e.textType = "VARCHAR(1000) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin";
    e.autoId = "id BIGINT AUTO_INCREMENT PRIMARY KEY";
    e.tableOptions = " ENGINE=InnoDB";
    e.fullJoin = false;
    e.updateReturning = false;
    e.aliasedDeleteReturning = false;
    return e;
}

// A statement that ran, or the engine's message with the statement.
inline ::testing::AssertionResult Ran(const Result& r, const SqlStatement& st) {
    if (r.ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << r.error << "\nstatement: " << Printable(st.text) << " with " << st.parameters.size()
           << " parameters; build: " << st.error;
}

// The parameters a build has: `values` with parameters, none literal.
inline std::size_t ParametersOf(Way way, std::size_t values) {
    return way == Way::Parameters ? values : 0;
}

// The first row where two row lists differ, every byte shown; lists of a
// thousand rows are unreadable in a failure message otherwise.
inline ::testing::AssertionResult SameRows(const Rows& got, const Rows& expected) {
    for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
        if (got[i] == expected[i]) continue;
        auto failure = ::testing::AssertionFailure() << "row " << i + 1 << ": got";
        for (const std::string& cell : got[i])
            failure << " [" << Printable(cell) << "]";
        failure << ", expected";
        for (const std::string& cell : expected[i])
            failure << " [" << Printable(cell) << "]";
        return failure;
    }
    if (got.size() != expected.size())
        return ::testing::AssertionFailure() << got.size() << " rows, expected " << expected.size();
    return ::testing::AssertionSuccess();
}

inline Rows Sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Rows whose first column is a whole number, in the order of that number.
inline Rows ByFirstNumber(Rows rows) {
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return std::stoll(a.at(0)) < std::stoll(b.at(0));
    });
    return rows;
}

// ---- Joins -----------------------------------------------------------------

struct JoinCase {
    std::string name;
    SqlJoin needs;  // jnRight and jnFull run only where the engine has them
    std::function<void(clsSELECT&)> shape;
    std::size_t values;  // the parameters of a build with parameters
    Rows rows;           // in any order, unless ordered
    bool ordered = false;
};

// Every case reads items i and lists l. A select column or condition given
// the table name "items" or "lists" is resolved through it and so written
// with the alias; one given the alias "l" or "j" finds the joined table by
// its alias.
inline std::vector<JoinCase> JoinCases(const std::string& items, const std::string& lists) {
    const auto from = [items](clsSELECT& s) { s.AddTable(items, "i"); };
    const auto toList = [lists](clsSELECT& s, SqlJoin kind) {
        s.AddJoin(kind, lists, "l", "l.id = i.list_id");
    };
    const auto item = [items](clsSELECT& s, std::string_view column) {
        s.AddSelectColumn(column, items);
    };
    const auto list = [](clsSELECT& s, std::string_view column) {
        s.AddSelectColumn(column, {}, {}, "l");
    };
    // l.name <op> <text>, the column found by the alias.
    const auto listName = [](clsSELECT& s, SqlOperator op, const std::string& text) {
        s.AddConditionColumn("name", op, SqlValue(text), dtString, false, {}, {}, "l");
    };
    const std::string brk = kBreakout;
    return {
        {"INNER JOIN: the items of each list",
         jnInner,
         [=](clsSELECT& s) {
             from(s);
             toList(s, jnInner);
             item(s, "id");
             list(s, "name");
         },
         0,
         {{"10", "it's"}, {"11", "it's"}, {"12", "a\\b"}, {"15", brk}}},
        {"LEFT JOIN: items without a list read NULL for it",
         jnLeft,
         [=](clsSELECT& s) {
             from(s);
             toList(s, jnLeft);
             item(s, "id");
             list(s, "id");
             list(s, "name");
         },
         0,
         {{"10", "1", "it's"},
          {"11", "1", "it's"},
          {"12", "2", "a\\b"},
          {"13", "", ""},
          {"14", "", ""},
          {"15", "4", brk}}},
        {"LEFT JOIN: only the items whose list is missing",
         jnLeft,
         [=](clsSELECT& s) {
             from(s);
             toList(s, jnLeft);
             item(s, "id");
             s.AddConditionColumn("id", opIsNull, SqlValue(), dtString, false, {}, {}, "l");
         },
         0,
         {{"13"}, {"14"}}},
        {"RIGHT JOIN: lists without items read NULL for them",
         jnRight,
         [=](clsSELECT& s) {
             from(s);
             toList(s, jnRight);
             list(s, "id");
             item(s, "id");
         },
         0,
         {{"1", "10"}, {"1", "11"}, {"2", "12"}, {"3", ""}, {"4", "15"}}},
        {"FULL JOIN: both sides without a match",
         jnFull,
         [=](clsSELECT& s) {
             from(s);
             toList(s, jnFull);
             item(s, "id");
             list(s, "id");
         },
         0,
         {{"10", "1"}, {"11", "1"}, {"12", "2"}, {"13", ""}, {"14", ""}, {"15", "4"}, {"", "3"}}},
        {"CROSS JOIN: every pair, narrowed by IN lists on both tables",
         jnCross,
         [=](clsSELECT& s) {
             from(s);
             s.AddJoin(jnCross, lists, "l");
             item(s, "id");
             list(s, "id");
             s.AddConditionIn("id", {10, 13}, dtNumber, false, {}, items);
             s.AddConditionIn("name", {"it's", "a\\b"}, dtString, false, {}, {}, "l");
         },
         4,
         {{"10", "1"}, {"10", "2"}, {"13", "1"}, {"13", "2"}}},
        {"a joined column equal to a text with an apostrophe",
         jnInner,
         [=](clsSELECT& s) {
             from(s);
             toList(s, jnInner);
             item(s, "id");
             item(s, "label");
             listName(s, opEqual, "it's");
         },
         1,
         {{"10", "tea"}, {"11", "it's tea"}}},
        {"a joined column equal to a text with a backslash",
         jnInner,
         [=](clsSELECT& s) {
             from(s);
             toList(s, jnInner);
             item(s, "id");
             item(s, "label");
             listName(s, opEqual, "a\\b");
         },
         1,
         {{"12", "c:\\new"}}},
        // Were the text to end its literal early, OR 1=1 would find every row.
        {"a joined column equal to a text that ends a literal early",
         jnInner,
         [=](clsSELECT& s) {
             from(s);
             toList(s, jnInner);
             item(s, "id");
             listName(s, opEqual, brk);
         },
         1,
         {{"15"}}},
        {"a condition text over both tables",
         jnLeft,
         [=](clsSELECT& s) {
             from(s);
             toList(s, jnLeft);
             item(s, "id");
             s.AddConditionText("l.name = {} OR i.label = {}", {"a\\b", "it's tea"});
         },
         2,
         {{"11"}, {"12"}}},
        {"the joined table found by its name is written with its alias",
         jnInner,
         [=](clsSELECT& s) {
             from(s);
             toList(s, jnInner);
             item(s, "id");
             s.AddSelectColumn("name", lists);
             s.AddConditionColumn("name", opNotEqual, "it's", dtString, false, {}, lists);
         },
         1,
         {{"12", "a\\b"}, {"15", brk}}},
        {"a joined table without an alias is written with its name",
         jnLeft,
         [=](clsSELECT& s) {
             from(s);
             s.AddJoin(jnLeft, lists, {}, lists + ".id = i.list_id");
             item(s, "id");
             s.AddSelectColumn("name", lists);
             s.AddConditionColumn("id", opIsNotNull, SqlValue(), dtString, false, {}, lists);
         },
         0,
         {{"10", "it's"}, {"11", "it's"}, {"12", "a\\b"}, {"15", brk}}},
        // items is both the FROM table i and the joined j: its name finds
        // i, the FROM table coming first; only the alias reaches j. Were
        // the name to find j, the first two columns would be equal.
        {"the FROM table joined again: its name finds the FROM table",
         jnInner,
         [=](clsSELECT& s) {
             from(s);
             toList(s, jnInner);
             s.AddJoin(jnLeft, items, "j", "j.list_id = l.id AND j.id <> i.id");
             item(s, "id");
             s.AddSelectColumn("id", {}, {}, "j");
             s.AddSelectColumn("label", {}, {}, "j");
         },
         0,
         {{"10", "11", "it's tea"}, {"11", "10", "tea"}, {"12", "", ""}, {"15", "", ""}}},
        {"a join, ordered, with a row limit",
         jnLeft,
         [=](clsSELECT& s) {
             from(s);
             toList(s, jnLeft);
             item(s, "id");
             list(s, "name");
             s.AddOrderColumn("id", {}, items, {}, soDescending);
             s.AddLimit(3, 1);
         },
         2,  // the limit's numbers
         {{"14", ""}, {"13", ""}, {"12", "a\\b"}},
         true},
    };
}

// Creates <items> and <lists> (after dropping any left behind), writes the
// rows above with single-row INSERTs and runs every case the engine has:
// each reads exactly its rows.
//   build(builder)   the builder's statement for the engine, one way
//   run(statement)   runs a built statement
//   query(text)      runs a text of the test's own
template <class Build, class Run, class Query>
void CheckJoins(const Engine& engine, const std::string& items, const std::string& lists, Way way,
                Build&& build, Run&& run, Query&& query) {
    for (const std::string& table : {items, lists})
        ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok);
    const std::string id = "id " + engine.intType + " PRIMARY KEY";
    for (const std::string& create : {engine.Create(lists, id + ", name " + engine.textType),
                                      engine.Create(items, id + ", list_id " + engine.intType +
                                                               ", label " + engine.textType)}) {
        const Result r = query(create);
        ASSERT_TRUE(r.ok) << r.error << "\n" << create;
    }
    const Rows listRows = {{"1", "it's"}, {"2", "a\\b"}, {"3", "empty"}, {"4", kBreakout}};
    const Rows itemRows = {{"10", "1", "tea"},   {"11", "1", "it's tea"}, {"12", "2", "c:\\new"},
                           {"13", "", "orphan"}, {"14", "9", "lost"},     {"15", "4", "x"}};
    for (const auto& row : listRows) {
        clsINSERT ins;
        ins.AddTable(lists);
        ins.AddColumn("id");
        ins.AddColumn("name");
        ins.AddValue(row[0], dtNumber);
        ins.AddValue(row[1]);
        const SqlStatement st = build(ins);
        ASSERT_TRUE(Ran(run(st), st));
    }
    for (const auto& row : itemRows) {
        clsINSERT ins;
        ins.AddTable(items);
        ins.AddColumn("id");
        ins.AddValue(row[0], dtNumber);
        if (!row[1].empty()) {
            ins.AddColumn("list_id");
            ins.AddValue(row[1], dtNumber);
        }
        ins.AddColumn("label");
        ins.AddValue(row[2]);
        const SqlStatement st = build(ins);
        ASSERT_TRUE(Ran(run(st), st));
    }
    ASSERT_TRUE(SameRows(query("SELECT id, name FROM " + lists + " ORDER BY id").rows, listRows));
    ASSERT_TRUE(
        SameRows(query("SELECT id, list_id, label FROM " + items + " ORDER BY id").rows, itemRows));

    for (const JoinCase& c : JoinCases(items, lists)) {
        if ((c.needs == jnRight && !engine.rightJoin) || (c.needs == jnFull && !engine.fullJoin))
            continue;
        SCOPED_TRACE(c.name);
        clsSELECT sel;
        c.shape(sel);
        const SqlStatement st = build(sel);
        EXPECT_EQ(st.parameters.size(), ParametersOf(way, c.values)) << st.text;
        const Result r = run(st);
        ASSERT_TRUE(Ran(r, st));
        EXPECT_TRUE(c.ordered ? SameRows(r.rows, c.rows) : SameRows(Sorted(r.rows), Sorted(c.rows)))
            << st.text;
    }
}

// ---- Row limits ------------------------------------------------------------

// Writes 200 rows into <table> (id, s, k = id % 3) with a text of the test's
// own, then pages through the listing
//   SELECT id, s FROM <table> WHERE k <> 0 ORDER BY id DESC
// (134 rows) with AddLimit(N, page * N) for pages of several sizes: every
// row comes exactly once and in order, every page but the last holds N
// rows, the last the rest, and the page after it and one far beyond are
// empty. `keyword` is how the build writes a limit (" LIMIT ", or
// " FETCH FIRST " for Standard).
template <class Build, class Run, class Query>
void CheckPaging(const Engine& engine, const std::string& table, Way way,
                 const std::string& keyword, Build&& build, Run&& run, Query&& query) {
    ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok);
    ASSERT_TRUE(query(engine.Create(table, "id " + engine.intType + " PRIMARY KEY, s " +
                                               engine.textType + ", k " + engine.intType))
                    .ok);
    std::string insert = "INSERT INTO " + table + "(id, s, k) VALUES";
    Rows listing;
    for (int id = 1; id <= 200; ++id)
        insert += (id == 1 ? "(" : ", (") + std::to_string(id) + ", 'row " + std::to_string(id) +
                  "', " + std::to_string(id % 3) + ")";
    for (int id = 200; id >= 1; --id)
        if (id % 3 != 0) listing.push_back({std::to_string(id), "row " + std::to_string(id)});
    ASSERT_EQ(listing.size(), 134u);
    const Result filled = query(insert);
    ASSERT_TRUE(filled.ok) << filled.error;

    const auto page = [&](std::int64_t rows, std::int64_t offset) {
        clsSELECT sel;
        sel.AddTable(table);
        sel.AddSelectColumn("id");
        sel.AddSelectColumn("s");
        sel.AddConditionColumn("k", opNotEqual, 0, dtNumber);
        sel.AddOrderColumn("id", {}, {}, {}, soDescending);
        sel.AddLimit(rows, offset);
        return sel;
    };
    // With parameters the limit's numbers are parameters too and every page
    // is the same statement text.
    std::string pageText;
    const auto read = [&](const clsSELECT& sel) {
        const SqlStatement st = build(sel);
        EXPECT_EQ(st.parameters.size(), ParametersOf(way, 3)) << st.text;
        EXPECT_NE(st.text.find(keyword), std::string::npos) << st.text;
        if (way == Way::Parameters) {
            if (pageText.empty()) pageText = st.text;
            EXPECT_EQ(pageText, st.text);
        }
        const Result r = run(st);
        EXPECT_TRUE(Ran(r, st));
        return r.rows;
    };
    const auto slice = [&](std::size_t begin, std::size_t n) {
        return Rows(
            listing.begin() + static_cast<std::ptrdiff_t>(std::min(begin, listing.size())),
            listing.begin() + static_cast<std::ptrdiff_t>(std::min(begin + n, listing.size())));
    };

    for (const std::int64_t n : {1, 9, 67, 133, 134, 135, 1000}) {
        SCOPED_TRACE("pages of " + std::to_string(n));
        const auto size = static_cast<std::size_t>(n);
        const std::size_t pages = (listing.size() + size - 1) / size;
        Rows all;
        for (std::size_t p = 0; p <= pages; ++p) {
            const Rows rows = read(page(n, static_cast<std::int64_t>(p) * n));
            const std::size_t expected =
                p < pages ? std::min(size, listing.size() - p * size) : std::size_t{0};
            ASSERT_EQ(rows.size(), expected) << "page " << p;
            all.insert(all.end(), rows.begin(), rows.end());
        }
        EXPECT_TRUE(SameRows(all, listing));
        EXPECT_TRUE(read(page(n, 1'000'000)).empty());
    }
    EXPECT_TRUE(read(page(0, 0)).empty());
    EXPECT_TRUE(read(page(0, 5)).empty());
    // The largest numbers are written whole, and read as no limit and as
    // past every row.
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    EXPECT_TRUE(SameRows(read(page(kMost, 0)), listing));
    EXPECT_TRUE(SameRows(read(page(kMost, 130)), slice(130, 4)));
    EXPECT_TRUE(read(page(1, kMost)).empty());
    // Without an offset a literal build writes none, and the listing starts
    // at its first row.
    clsSELECT first = page(5, 0);
    EXPECT_EQ(build(first).text.find("OFFSET") == std::string::npos, way == Way::Literal)
        << build(first).text;
    EXPECT_TRUE(SameRows(read(first), slice(0, 5)));
    // A second limit replaces the first.
    first.AddLimit(2, 132);
    EXPECT_TRUE(SameRows(read(first), slice(132, 2)));
}

// ---- Many rows in one INSERT -------------------------------------------------

// n texts, first those a literal must escape or that look like the row
// syntax itself, with NUL bytes among them when the engine stores them
// that way, then seeded random ones; no two alike and none empty.
inline std::vector<std::string> ManyTexts(std::size_t n, bool nul) {
    using namespace std::string_literals;
    std::vector<std::string> texts = {
        "it's",
        "'",
        "''",
        "\\",
        "\\\\",
        "\\'",
        "'\\",
        kBreakout,
        "' OR '1'='1",
        "), (",
        "'), ('x', 1), ('y",
        "C:\\temp\\new",
        "?",
        "$1",
        "{}",
        "a b ",
        "\xC3\xBC\xE2\x82\xAC\xF0\x9D\x84\x9E",
    };
    if (nul)
        for (const std::string& t : {"\0"s, "a\0b"s, "\0'"s, "\\\0"s, "'), (\0"s})
            texts.push_back(t);
    std::set<std::string> seen(texts.begin(), texts.end());
    TextGenerator g(TestSeed() + 7);
    while (texts.size() < n)
        if (std::string t = g.Next(); seen.insert(t).second) texts.push_back(std::move(t));
    texts.resize(n);
    return texts;
}

// Creates <table>(id, s, k) and writes 1000 rows with one INSERT built by
// AddRow (called after every row, the last too, and twice in a row once,
// which must write no empty row); the table then holds exactly those rows,
// every text byte for byte.
template <class Build, class Run, class Query>
void CheckManyRows(const Engine& engine, const std::string& table, Way way, bool nul, Build&& build,
                   Run&& run, Query&& query) {
    constexpr std::size_t kRows = 1000;
    ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok);
    ASSERT_TRUE(query(engine.Create(table, "id " + engine.intType + " PRIMARY KEY, s " +
                                               engine.textType + ", k " + engine.intType))
                    .ok);
    const std::vector<std::string> texts = ManyTexts(kRows, nul);
    clsINSERT ins;
    ins.AddTable(table);
    for (const char* column : {"id", "s", "k"})
        ins.AddColumn(column);
    Rows expected;
    for (std::size_t i = 0; i < kRows; ++i) {
        const auto id = static_cast<long long>(i) + 1;
        ins.AddValue(id, dtNumber);
        ins.AddValue(SqlValue(texts[i]));
        ins.AddValue(static_cast<long long>(i % 7) - 3, dtNumber);
        ins.AddRow();
        if (i == kRows / 2) ins.AddRow();
        expected.push_back({std::to_string(id), texts[i], std::to_string(int(i % 7) - 3)});
    }
    const SqlStatement st = build(ins);
    ASSERT_EQ(st.parameters.size(), ParametersOf(way, 3 * kRows)) << st.error;
    const Result r = run(st);
    ASSERT_TRUE(Ran(r, SqlStatement{st.text.substr(0, 200) + "...", {}, st.error}));
    EXPECT_EQ(r.affected, static_cast<long long>(kRows));
    const Result stored = query("SELECT id, s, k FROM " + table + " ORDER BY id");
    ASSERT_TRUE(stored.ok) << stored.error;
    EXPECT_TRUE(SameRows(stored.rows, expected));
}

// The largest INSERT a build takes, 32,766 values (16,383 rows of two),
// runs on the engine, every value as a parameter where built that way; one
// row more fails the build, with a reason.
template <class Build, class Run, class Query>
void CheckLargestInsert(const Engine& engine, const std::string& table, Way way, Build&& build,
                        Run&& run, Query&& query) {
    constexpr long long kRows = 16383;
    ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok);
    ASSERT_TRUE(
        query(engine.Create(table, "id " + engine.intType + " PRIMARY KEY, k " + engine.intType))
            .ok);
    clsINSERT ins;
    ins.AddTable(table);
    ins.AddColumn("id");
    ins.AddColumn("k");
    for (long long id = 1; id <= kRows; ++id) {
        ins.AddValue(id, dtNumber);
        ins.AddValue(id % 10, dtNumber);
        ins.AddRow();
    }
    const SqlStatement st = build(ins);
    ASSERT_EQ(st.parameters.size(), ParametersOf(way, 2 * kRows)) << st.error;
    const Result r = run(st);
    ASSERT_TRUE(Ran(r, SqlStatement{st.text.substr(0, 200) + "...", {}, st.error}));
    EXPECT_EQ(r.affected, kRows);
    EXPECT_EQ(query("SELECT COUNT(*), SUM(id), SUM(k) FROM " + table).rows,
              (Rows{{std::to_string(kRows), std::to_string(kRows * (kRows + 1) / 2),
                     std::to_string(1638 * 45 + 1 + 2 + 3)}}));

    ins.AddValue(kRows + 1, dtNumber);
    ins.AddValue(0, dtNumber);
    const SqlStatement more = build(ins);
    EXPECT_TRUE(testsupport::Failed(more)) << more.text.substr(0, 100);
}

// ---- RETURNING ---------------------------------------------------------------

// Creates <table>(id numbered by the engine, s, k) and checks what RETURNING
// gives back:
//   INSERT of 300 rows RETURNING id, s, k   one row for each, every id
//                                           distinct, as the table holds them
//   UPDATE ... WHERE k = ... RETURNING id, s, with and without a table
//                                           alias: exactly the changed rows,
//                                           with their new text; where the
//                                           engine has none, the build fails
//   DELETE ... WHERE k = ... RETURNING id, s, with and without an alias:
//                                           exactly the deleted rows
// and after each change the table holds what the test worked out.
template <class Build, class Run, class Query>
void CheckReturning(const Engine& engine, const std::string& table, Way way, Build&& build,
                    Run&& run, Query&& query) {
    ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok);
    const std::string create =
        engine.Create(table, engine.autoId + ", s " + engine.textType + ", k " + engine.intType);
    ASSERT_TRUE(query(create).ok) << create;
    const std::string specials[] = {"it's", "a\\b", kBreakout, "' OR '1'='1", "C:\\new", "x"};
    std::map<std::string, long long> kOfText;
    clsINSERT ins;
    ins.AddTable(table);
    ins.AddColumn("s");
    ins.AddColumn("k");
    for (int i = 0; i < 300; ++i) {
        const std::string text = specials[i % 6] + " #" + std::to_string(i);
        kOfText[text] = i % 5;
        ins.AddValue(SqlValue(text));
        ins.AddValue(i % 5, dtNumber);
        ins.AddRow();
    }
    ins.AddReturningColumn("id");
    ins.AddReturningColumn("s");
    ins.AddReturningColumn("k");
    SqlStatement st = build(ins);
    EXPECT_EQ(st.parameters.size(), ParametersOf(way, 600));
    Result r = run(st);
    ASSERT_TRUE(Ran(r, st));
    ASSERT_EQ(r.rows.size(), 300u);
    // id -> {id, s, k}, as the engine gave them back.
    std::map<long long, std::vector<std::string>> model;
    for (const auto& row : r.rows) {
        ASSERT_EQ(row.size(), 3u);
        ASSERT_TRUE(kOfText.count(row[1])) << Printable(row[1]);
        EXPECT_EQ(row[2], std::to_string(kOfText[row[1]])) << Printable(row[1]);
        EXPECT_TRUE(model.emplace(std::stoll(row[0]), row).second) << "id " << row[0] << " twice";
    }
    ASSERT_EQ(model.size(), 300u);
    const auto holds = [&]() -> ::testing::AssertionResult {
        Rows rows;
        for (const auto& [id, row] : model)
            rows.push_back(row);
        return SameRows(query("SELECT id, s, k FROM " + table + " ORDER BY id").rows, rows);
    };
    ASSERT_TRUE(holds());

    // One row more: its id is new.
    clsINSERT one;
    one.AddTable(table);
    one.AddColumn("s");
    one.AddColumn("k");
    one.AddValue("it's \\ one more");
    one.AddValue(9, dtNumber);
    one.AddReturningColumn("id");
    st = build(one);
    r = run(st);
    ASSERT_TRUE(Ran(r, st));
    ASSERT_EQ(r.rows.size(), 1u);
    ASSERT_EQ(r.rows[0].size(), 1u);
    EXPECT_TRUE(model
                    .emplace(std::stoll(r.rows[0][0]),
                             std::vector<std::string>{r.rows[0][0], "it's \\ one more", "9"})
                    .second);
    EXPECT_TRUE(holds());

    // The rows of one k, {id, s}, as the model has them.
    const auto rowsOfK = [&](long long k) {
        Rows rows;
        for (const auto& [id, row] : model)
            if (row[2] == std::to_string(k)) rows.push_back({row[0], row[1]});
        return rows;
    };
    for (const auto& [k, alias] : {std::pair{1LL, ""}, std::pair{2LL, "u"}}) {
        SCOPED_TRACE(std::string("UPDATE, alias '") + alias + "'");
        const std::string text = "it's \\ changed " + std::to_string(k);
        clsUPDATE upd;
        upd.AddTable(table, alias);
        upd.AddUpdateColumn("s", SqlValue(text));
        upd.AddConditionColumn("k", opEqual, k, dtNumber);
        upd.AddReturningColumn("id");
        upd.AddReturningColumn("s");
        st = build(upd);
        if (!engine.updateReturning) {
            EXPECT_TRUE(testsupport::Failed(st)) << Printable(st.text);
            continue;
        }
        EXPECT_EQ(st.parameters.size(), ParametersOf(way, 2));
        Rows expected = rowsOfK(k);
        ASSERT_FALSE(expected.empty());
        for (auto& row : expected) {
            row[1] = text;
            model[std::stoll(row[0])][1] = text;
        }
        r = run(st);
        ASSERT_TRUE(Ran(r, st));
        EXPECT_TRUE(SameRows(ByFirstNumber(r.rows), expected));
        EXPECT_TRUE(holds());
    }

    for (const auto& [k, alias] : {std::pair{3LL, ""}, std::pair{4LL, "d"}}) {
        SCOPED_TRACE(std::string("DELETE, alias '") + alias + "'");
        clsDELETE del;
        del.AddTable(table, alias);
        del.AddConditionColumn("k", opEqual, k, dtNumber);
        del.AddReturningColumn("id");
        del.AddReturningColumn("s");
        st = build(del);
        if (*alias && !engine.aliasedDeleteReturning) {
            EXPECT_TRUE(testsupport::Failed(st)) << Printable(st.text);
            continue;
        }
        EXPECT_EQ(st.parameters.size(), ParametersOf(way, 1));
        const Rows expected = rowsOfK(k);
        ASSERT_FALSE(expected.empty());
        for (const auto& row : expected)
            model.erase(std::stoll(row[0]));
        r = run(st);
        ASSERT_TRUE(Ran(r, st));
        EXPECT_TRUE(SameRows(ByFirstNumber(r.rows), expected));
        EXPECT_TRUE(holds());
    }
    // What was neither changed nor deleted is still there.
    EXPECT_FALSE(rowsOfK(0).empty());
    EXPECT_TRUE(holds());
}

// ---- Builds that fail ------------------------------------------------------

// The builds of the shapes above that fail for the dialect, each with how its
// reason starts: the list and the 1-based place in it, where there is one.
inline std::vector<FailingBuild> FailingShapes(SqlDialect dialect) {
    using testsupport::Built;
    const auto select = [](std::function<void(clsSELECT&)> add) {
        return [add = std::move(add)](SqlDialect d, Way w) {
            clsSELECT sel;
            sel.AddSelectColumn("id");
            add(sel);
            return Built(sel, d, w);
        };
    };
    const auto insert = [](std::function<void(clsINSERT&)> add) {
        return [add = std::move(add)](SqlDialect d, Way w) {
            clsINSERT ins;
            ins.AddTable("items");
            ins.AddColumn("id");
            ins.AddColumn("label");
            add(ins);
            return Built(ins, d, w);
        };
    };
    const auto from = [](clsSELECT& s) {
        s.AddTable("items", "i");
        s.AddConditionColumn("label", opEqual, "it's");
    };
    std::vector<FailingBuild> shapes = {
        {"an unknown join code", "join 1 (lists)", select([from](clsSELECT& s) {
             from(s);
             s.AddJoin(SqlJoin{9}, "lists", "l", "l.id = i.list_id");
         })},
        {"a join without a FROM table", "join 1 (lists)", select([](clsSELECT& s) {
             s.AddJoin(jnInner, "lists", "l", "l.id = list_id");
             s.AddConditionColumn("name", opEqual, "it's");
         })},
        {"an ON condition on a CROSS join", "join 2 (items)", select([from](clsSELECT& s) {
             from(s);
             s.AddJoin(jnLeft, "lists", "l", "l.id = i.list_id");
             s.AddJoin(jnCross, "items", "j", "j.id = i.id");
         })},
        {"a LEFT join without an ON condition", "join 1 (lists)", select([from](clsSELECT& s) {
             from(s);
             s.AddJoin(jnLeft, "lists", "l");
         })},
        {"a negative row count", "", select([from](clsSELECT& s) {
             from(s);
             s.AddLimit(-1);
         })},
        {"a negative offset", "", select([from](clsSELECT& s) {
             from(s);
             s.AddLimit(10, -10);
         })},
        {"a row shorter than the first", "row 2", insert([](clsINSERT& b) {
             b.AddValue(1, dtNumber);
             b.AddValue("it's");
             b.AddRow();
             b.AddValue(2, dtNumber);
         })},
        // An empty text is left out of its row, which is then too short.
        {"a row holding an empty text", "row 3", insert([](clsINSERT& b) {
             for (const char* label : {"a", "b", ""}) {
                 b.AddValue(1, dtNumber);
                 b.AddValue(label);
                 b.AddRow();
             }
         })},
    };
    if (dialect == SqlDialect::MySQL) {
        shapes.push_back({"a FULL join", "join 1 (lists)", select([from](clsSELECT& s) {
                              from(s);
                              s.AddJoin(jnFull, "lists", "l", "l.id = i.list_id");
                          })});
        for (const char* alias : {"", "u"})
            shapes.push_back({std::string("RETURNING on an UPDATE, alias '") + alias + "'", "",
                              [alias](SqlDialect d, Way w) {
                                  clsUPDATE upd;
                                  upd.AddTable("items", alias);
                                  upd.AddUpdateColumn("label", "it's");
                                  upd.AddConditionColumn("id", opEqual, 1, dtNumber);
                                  upd.AddReturningColumn("id");
                                  return Built(upd, d, w);
                              }});
        shapes.push_back({"RETURNING on a DELETE with an alias", "", [](SqlDialect d, Way w) {
                              clsDELETE del;
                              del.AddTable("items", "i");
                              del.AddConditionColumn("label", opEqual, "it's");
                              del.AddReturningColumn("id");
                              return Built(del, d, w);
                          }});
    }
    return shapes;
}

// Every failing shape, both ways, refused by the binding helper with the
// build's reason (CheckRefused).
template <class Refuse>
void CheckFailingShapes(SqlDialect dialect, Refuse&& refuse) {
    CheckRefused(dialect, FailingShapes(dialect), refuse);
}

}  // namespace tolvane::dbtest::shapes
