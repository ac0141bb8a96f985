// The typed operations on every engine: AddColumnValue, AddUpdateValue,
// AddConditionValue and AddConditionValueIn write each value by its kind
// (see "Values by their kind" in SqlValue.h). Every engine test runs the
// same checks, built both ways, on tables it names itself; what each check
// must read back is written out here, as the engine stores it, not taken
// from what a build wrote.
//
// The kind of a value decides how it is written, so the columns are of the
// engine's own types: a text column, a 64-bit integer, a double, a date and
// the engine's boolean (SQLite has none, and stores 1 and 0 in an INTEGER).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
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
#include "ShapeCases.h"

namespace tolvane::dbtest::typed {

using shapes::ParametersOf;
using shapes::Ran;
using shapes::Rows;
using shapes::SameRows;
using std::chrono::year;

// What a column holds as read back here: its text, or kNull for a NULL,
// which the engines' results would otherwise read as "" like the empty text.
inline const std::string kNull = "<NULL>";

// The column types of an engine, and how it reads a boolean back.
struct Engine {
    std::string text;      // compared byte for byte
    std::string whole;     // 64 bits
    std::string fraction;  // a double
    std::string date;
    std::string boolean;
    std::string tableOptions;  // after a CREATE TABLE's column list
    std::string trueText;      // a stored true, as a result reads it
    std::string falseText;
    // A date-time at midnight stored in a date column, as a result reads it:
    // a date, or on SQLite, which keeps the text it is given, the date-time.
    std::string midnightInDate = "2024-02-29";

    [[nodiscard]] std::string Create(const std::string& table, const std::string& columns) const {
        return "CREATE TABLE " + table + "(" + columns + ")" + tableOptions;
    }
};

// The engines of the round trips, one description each, which the single
// servers' tests and the clusters' share.
inline Engine PostgresqlEngine() {
    Engine e;
    e.text = "text";
    e.whole = "bigint";
    e.fraction = "double precision";
    e.date = "date";
    e.boolean = "boolean";
    e.trueText = "t";
    e.falseText = "f";
    return e;
}
inline Engine MysqlEngine() {
    Engine e;
    // Compared byte for byte, case and trailing blanks included.
    e.text = "VARCHAR(1000) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin";
    e.whole = "BIGINT";
    e.fraction = "DOUBLE";
    e.date = "DATE";
    e.boolean = "BOOLEAN";
    e.tableOptions = " ENGINE=InnoDB";
    e.trueText = "1";
    e.falseText = "0";
    return e;
}

// SELECT id and every column of `columns` FROM <table> ORDER BY id, each
// NULL read as kNull: a CASE beside each column tells a NULL from an empty
// text.
template <class Query>
Rows Stored(Query&& query, const std::string& table, const std::vector<std::string>& columns) {
    std::string sql = "SELECT id";
    for (const std::string& c : columns)
        sql += ", " + c + ", CASE WHEN " + c + " IS NULL THEN 1 ELSE 0 END";
    const Result r = query(sql + " FROM " + table + " ORDER BY id");
    EXPECT_TRUE(r.ok) << r.error << "\n" << sql;
    Rows rows;
    for (const auto& got : r.rows) {
        auto& row = rows.emplace_back();
        row.push_back(got.at(0));
        for (std::size_t i = 0; i < columns.size(); ++i)
            row.push_back(got.at(2 + 2 * i) == "1" ? kNull : got.at(1 + 2 * i));
    }
    return rows;
}

// The first column of every row, sorted as text.
inline std::vector<std::string> Ids(const Rows& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows)
        ids.push_back(row.at(0));
    std::sort(ids.begin(), ids.end());
    return ids;
}

inline std::vector<std::string> Ids(std::initializer_list<int> ids) {
    std::vector<std::string> out;
    for (const int id : ids)
        out.push_back(std::to_string(id));
    std::sort(out.begin(), out.end());
    return out;
}

// Runs the statement and checks that it ran and changed `affected` rows.
template <class Run>
::testing::AssertionResult Changed(Run&& run, const SqlStatement& st, long long affected) {
    const Result r = run(st);
    if (!r.ok) return Ran(r, st);
    if (r.affected != affected)
        return ::testing::AssertionFailure() << r.affected << " rows changed, expected " << affected
                                             << "\nstatement: " << Printable(st.text);
    return ::testing::AssertionSuccess();
}

// ---- Every kind, stored and found again --------------------------------------

// The kinds table: every column but id has a DEFAULT, which a column left
// out takes and a NULL does not.
//   t 'dflt'   n 5   x 2.5   d 1999-12-31   b true
inline const std::vector<std::string> kKindColumns = {"t", "n", "x", "d", "b"};

inline std::string KindColumns(const Engine& e) {
    return "id " + e.whole + " PRIMARY KEY, t " + e.text + " DEFAULT 'dflt', n " + e.whole +
           " DEFAULT 5, x " + e.fraction + " DEFAULT 2.5, d " + e.date +
           " DEFAULT '1999-12-31', b " + e.boolean + " DEFAULT TRUE";
}

inline std::vector<std::string> KindDefaults(const Engine& e) {
    return {"dflt", "5", "2.5", "1999-12-31", e.trueText};
}

// One row of the kinds table: `value` in `column`, every other column left
// out with a nothing.
struct KindCase {
    std::string name;
    std::string column;
    SqlValue value;
    std::string stored;  // as read back; kNull for a NULL
};

inline std::vector<KindCase> KindCases(const Engine& e) {
    using namespace std::chrono;
    const local_seconds midnight{local_days{year{2024} / 2 / 29}};
    return {
        {"a text with an apostrophe", "t", "it's", "it's"},
        {"a text with backslashes", "t", "C:\\new\\table", "C:\\new\\table"},
        {"a backslash before an apostrophe", "t", kBreakout, kBreakout},
        {"a text beyond ASCII", "t",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE6\x9D\xB1 \xE2\x82\xAC",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE6\x9D\xB1 \xE2\x82\xAC"},
        {"the empty text, stored as a text", "t", "", ""},
        // Were it written as a number, SQLite's TEXT column would hold 42.
        {"a text of digits stays a text", "t", "0042", "0042"},
        {"the text NULL is a text", "t", "NULL", "NULL"},
        {"a null text", "t", SqlValue::Null(), kNull},
        {"a text left out takes the default", "t", SqlValue(), "dflt"},
        {"a negative whole number", "n", -7, "-7"},
        {"the largest 64-bit number", "n", 9223372036854775807LL, "9223372036854775807"},
        {"a null number", "n", SqlValue::Null(), kNull},
        {"a half", "x", 0.5, "0.5"},
        {"a negative fraction", "x", -1234.25, "-1234.25"},
        {"a tenth", "x", 0.1, "0.1"},
        {"a null fraction", "x", SqlValue::Null(), kNull},
        {"a date", "d", year{1984} / 7 / 4, "1984-07-04"},
        // A date-time keeps its time of day, which a date column drops;
        // at midnight it is still found by equality there.
        {"a date-time at midnight, in a date column", "d", midnight, e.midnightInDate},
        {"a null date", "d", SqlValue::Null(), kNull},
        {"true", "b", true, e.trueText},
        {"false", "b", false, e.falseText},
        {"a null boolean", "b", SqlValue::Null(), kNull},
        {"a boolean left out takes the default", "b", SqlValue(), e.trueText},
    };
}

// Writes every case as one row with AddColumnValue, reads the table back
// with a query of the test's own, then finds the rows again with
// AddConditionValue: for every case's value, <column> = value and
// <column> <> value each find exactly the rows whose column holds (or does
// not hold) what the case stored, a null by IS NULL and IS NOT NULL; the
// empty text finds the empty text and not the NULLs. The = search names the
// table, which is written as its alias; the <> search the alias.
template <class Build, class Run, class Query>
void CheckKinds(const Engine& engine, const std::string& table, Way way, Build&& build, Run&& run,
                Query&& query) {
    ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok);
    const std::string create = engine.Create(table, KindColumns(engine));
    ASSERT_TRUE(query(create).ok) << create;
    const std::vector<KindCase> cases = KindCases(engine);
    const std::vector<std::string> defaults = KindDefaults(engine);
    Rows expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const KindCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto id = static_cast<long long>(i) + 1;
        clsINSERT ins;
        ins.AddTable(table);
        ins.AddColumnValue("id", id);
        auto& row = expected.emplace_back(std::vector<std::string>{std::to_string(id)});
        for (std::size_t k = 0; k < kKindColumns.size(); ++k) {
            const bool mine = kKindColumns[k] == c.column;
            ins.AddColumnValue(kKindColumns[k], mine ? c.value : SqlValue());
            row.push_back(mine ? c.stored : defaults[k]);
        }
        const SqlStatement st = build(ins);
        const bool bound = !c.value.IsNull() && !c.value.IsNothing();
        EXPECT_EQ(st.parameters.size(), ParametersOf(way, bound ? 2 : 1)) << st.text;
        EXPECT_TRUE(Changed(run, st, 1));
    }
    ASSERT_TRUE(SameRows(Stored(query, table, kKindColumns), expected));

    for (const KindCase& c : cases) {
        if (c.value.IsNothing()) continue;
        SCOPED_TRACE(c.name);
        const std::size_t k = static_cast<std::size_t>(
            std::find(kKindColumns.begin(), kKindColumns.end(), c.column) - kKindColumns.begin());
        Rows equal, unequal;
        for (const auto& row : expected) {
            if (row[k + 1] == c.stored) equal.push_back(row);
            // A NULL is neither equal nor unequal to a value.
            else if (c.stored == kNull || row[k + 1] != kNull)
                unequal.push_back(row);
        }
        ASSERT_FALSE(equal.empty());
        for (const SqlOperator op : {opEqual, opNotEqual}) {
            clsSELECT sel;
            sel.AddTable(table, "k");
            sel.AddSelectColumn("id");
            if (op == opEqual)
                sel.AddConditionValue(c.column, op, c.value, {}, table);
            else
                sel.AddConditionValue(c.column, op, c.value, {}, {}, "k");
            const SqlStatement st = build(sel);
            EXPECT_EQ(st.parameters.size(), ParametersOf(way, c.value.IsNull() ? 0 : 1));
            const Result r = run(st);
            ASSERT_TRUE(Ran(r, st));
            EXPECT_EQ(Ids(r.rows), Ids(op == opEqual ? equal : unequal))
                << (op == opEqual ? "= " : "<> ") << Printable(st.text);
        }
    }
}

// ---- SET items and conditions of UPDATE and DELETE -------------------------

// The chores table, written by one INSERT of five rows of AddColumnValue:
//   id  t       n     due         done
//    1  tea     1     2024-01-01  false
//    2  NULL    2     NULL        false
//    3  ''      NULL  2024-03-01  true
//    4  milk    4     NULL        true
//    5  NULL    NULL  NULL        false
// then changed step by step by UPDATEs and DELETEs of the typed operations,
// the table written out after each step.
template <class Build, class Run, class Query>
void CheckChanges(const Engine& engine, const std::string& table, Way way, Build&& build, Run&& run,
                  Query&& query) {
    ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok);
    const std::string create = engine.Create(
        table, "id " + engine.whole + " PRIMARY KEY, t " + engine.text + ", n " + engine.whole +
                   ", due " + engine.date + ", done " + engine.boolean);
    ASSERT_TRUE(query(create).ok) << create;
    const std::vector<std::string> columns = {"t", "n", "due", "done"};
    const SqlValue null = SqlValue::Null();
    const std::string& T = engine.trueText;
    const std::string& F = engine.falseText;
    const std::string& N = kNull;

    clsINSERT ins;
    ins.AddTable(table);
    const std::vector<std::vector<SqlValue>> rows = {
        {1, "tea", 1, year{2024} / 1 / 1, false},
        {2, null, 2, null, false},
        {3, "", null, year{2024} / 3 / 1, true},
        {4, "milk", 4, null, true},
        {5, null, null, null, false},
    };
    for (const auto& row : rows) {
        ins.AddColumnValue("id", row[0]);
        for (std::size_t k = 0; k < columns.size(); ++k)
            ins.AddColumnValue(columns[k], row[k + 1]);
        ins.AddRow();
    }
    SqlStatement st = build(ins);
    // Every value but the seven nulls; the empty text is one.
    EXPECT_EQ(st.parameters.size(), ParametersOf(way, 25 - 7)) << st.text;
    ASSERT_TRUE(Changed(run, st, 5));
    ASSERT_TRUE(SameRows(Stored(query, table, columns), {{"1", "tea", "1", "2024-01-01", F},
                                                         {"2", N, "2", N, F},
                                                         {"3", "", N, "2024-03-01", T},
                                                         {"4", "milk", "4", N, T},
                                                         {"5", N, N, N, F}}));

    struct Step {
        std::string name;
        std::function<SqlStatement()> statement;
        std::size_t parameters;
        long long affected;
        Rows after;
    };
    const auto update = [&](std::string_view alias, std::function<void(clsUPDATE&)> add) {
        return [&, alias = std::string(alias), add = std::move(add)] {
            clsUPDATE upd;
            upd.AddTable(table, alias);
            add(upd);
            return build(upd);
        };
    };
    const auto deleteFrom = [&](std::function<void(clsDELETE&)> add) {
        return [&, add = std::move(add)] {
            clsDELETE del;
            del.AddTable(table);
            add(del);
            return build(del);
        };
    };
    const std::vector<Step> steps = {
        {"an empty text in a condition finds the empty text, not the NULLs",
         update({},
                [](clsUPDATE& u) {
                    u.AddUpdateValue("n", 7);
                    u.AddConditionValue("t", opEqual, "");
                }),
         2,
         1,
         {{"1", "tea", "1", "2024-01-01", F},
          {"2", N, "2", N, F},
          {"3", "", "7", "2024-03-01", T},
          {"4", "milk", "4", N, T},
          {"5", N, N, N, F}}},
        {"= null finds the NULLs; SET writes an empty text and a NULL",
         update({},
                [&](clsUPDATE& u) {
                    u.AddUpdateValue("t", "");
                    u.AddUpdateValue("n", null);
                    u.AddConditionValue("t", opEqual, null);
                }),
         1,
         2,
         {{"1", "tea", "1", "2024-01-01", F},
          {"2", "", N, N, F},
          {"3", "", "7", "2024-03-01", T},
          {"4", "milk", "4", N, T},
          {"5", "", N, N, F}}},
        {"<> null finds the rows with a value; a nothing in SET leaves its column",
         update({},
                [&](clsUPDATE& u) {
                    u.AddUpdateValue("due", SqlValue());
                    u.AddUpdateValue("done", false);
                    u.AddUpdateValue("t", "it's");
                    u.AddConditionValue("due", opNotEqual, null);
                }),
         2,
         2,
         {{"1", "it's", "1", "2024-01-01", F},
          {"2", "", N, N, F},
          {"3", "it's", "7", "2024-03-01", F},
          {"4", "milk", "4", N, T},
          {"5", "", N, N, F}}},
        {"a date, a whole number and a boolean, a null and a boolean condition",
         update({},
                [&](clsUPDATE& u) {
                    u.AddUpdateValue("due", year{2025} / 12 / 31);
                    u.AddUpdateValue("n", -3);
                    u.AddUpdateValue("done", true);
                    u.AddConditionValue("n", opEqual, null);
                    u.AddConditionValue("done", opEqual, false);
                }),
         4,
         2,
         {{"1", "it's", "1", "2024-01-01", F},
          {"2", "", "-3", "2025-12-31", T},
          {"3", "it's", "7", "2024-03-01", F},
          {"4", "milk", "4", N, T},
          {"5", "", "-3", "2025-12-31", T}}},
        {"a table alias, an IN list of whole numbers",
         update("c",
                [](clsUPDATE& u) {
                    u.AddUpdateValue("t", "C:\\new's");
                    u.AddConditionValueIn("id", std::vector<long long>{1, 4, 99});
                }),
         4,
         2,
         {{"1", "C:\\new's", "1", "2024-01-01", F},
          {"2", "", "-3", "2025-12-31", T},
          {"3", "it's", "7", "2024-03-01", F},
          {"4", "C:\\new's", "4", N, T},
          {"5", "", "-3", "2025-12-31", T}}},
        {"DELETE where = null",
         deleteFrom([&](clsDELETE& d) { d.AddConditionValue("due", opEqual, null); }),
         0,
         1,
         {{"1", "C:\\new's", "1", "2024-01-01", F},
          {"2", "", "-3", "2025-12-31", T},
          {"3", "it's", "7", "2024-03-01", F},
          {"5", "", "-3", "2025-12-31", T}}},
        {"DELETE where IN an array of texts, the empty text among them",
         deleteFrom([](clsDELETE& d) {
             d.AddConditionValueIn("t", std::array<std::string, 3>{"", "it's", "tea"});
             d.AddConditionValue("done", opEqual, true);
         }),
         4,
         2,
         {{"1", "C:\\new's", "1", "2024-01-01", F}, {"3", "it's", "7", "2024-03-01", F}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        st = s.statement();
        EXPECT_EQ(st.parameters.size(), ParametersOf(way, s.parameters)) << st.text;
        ASSERT_TRUE(Changed(run, st, s.affected));
        ASSERT_TRUE(SameRows(Stored(query, table, columns), s.after));
    }
}

// ---- IN lists of every element type ------------------------------------------

// The ranged table, written with a text of the test's own:
//   id  t      x     d
//    1  a'b    0.25  2024-01-01
//    2  ''     2.5   2024-02-29
//    3  c      0.1   1999-12-31
//    4  NULL   NULL  NULL
//    5  Grüße  -1    2024-01-01
// and every case selects the ids it finds. A NULL is in no list and, the
// engine not knowing whether it is, in no NOT IN list either.
template <class Build, class Run, class Query>
void CheckRanges(const Engine& engine, const std::string& table, Way way, Build&& build, Run&& run,
                 Query&& query) {
    using std::chrono::year_month_day;
    ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok);
    ASSERT_TRUE(query(engine.Create(table, "id " + engine.whole + " PRIMARY KEY, t " + engine.text +
                                               ", x " + engine.fraction + ", d " + engine.date))
                    .ok);
    const Result filled = query("INSERT INTO " + table +
                                "(id, t, x, d) VALUES(1, 'a''b', 0.25, '2024-01-01'), "
                                "(2, '', 2.5, '2024-02-29'), (3, 'c', 0.1, '1999-12-31'), "
                                "(4, NULL, NULL, NULL), "
                                "(5, 'Gr\xC3\xBC\xC3\x9F"
                                "e', -1, '2024-01-01')");
    ASSERT_TRUE(filled.ok) << filled.error;

    struct RangeCase {
        std::string name;
        std::function<void(clsSELECT&)> condition;
        std::size_t parameters;
        std::vector<std::string> ids;
    };
    const std::vector<RangeCase> cases = {
        {"a vector of long long",
         [](clsSELECT& s) {
             s.AddConditionValueIn("id", std::vector<long long>{1, 3, 99});
         },
         3, Ids({1, 3})},
        {"NOT IN a vector of long long",
         [](clsSELECT& s) {
             s.AddConditionValueIn("id", std::vector<long long>{1, 3}, true);
         },
         2, Ids({2, 4, 5})},
        {"an array of texts: the empty text finds the empty text",
         [](clsSELECT& s) {
             s.AddConditionValueIn("t", std::array<std::string, 3>{"a'b", "",
                                                                   "Gr\xC3\xBC\xC3\x9F"
                                                                   "e"});
         },
         3, Ids({1, 2, 5})},
        {"NOT IN an array of texts leaves out the NULL",
         [](clsSELECT& s) {
             s.AddConditionValueIn("t", std::array<std::string, 3>{"a'b", "", "c"}, true);
         },
         3, Ids({5})},
        {"a set of doubles",
         [](clsSELECT& s) {
             s.AddConditionValueIn("x", std::set<double>{2.5, 0.1, -1.5});
         },
         3, Ids({2, 3})},
        {"a vector of dates",
         [](clsSELECT& s) {
             s.AddConditionValueIn(
                 "d", std::vector<year_month_day>{year{2024} / 1 / 1, year{2024} / 2 / 29});
         },
         2, Ids({1, 2, 5})},
        {"an initializer list with a nothing in it, which is left out",
         [](clsSELECT& s) {
             s.AddConditionValueIn("id", {1, SqlValue(), 5});
         },
         2, Ids({1, 5})},
        {"an initializer list of texts with a nothing and an empty text",
         [](clsSELECT& s) {
             s.AddConditionValueIn("t", {"c", SqlValue(), ""});
         },
         2, Ids({2, 3})},
        {"an empty range finds no row",
         [](clsSELECT& s) { s.AddConditionValueIn("id", std::vector<int>{}); },
         0,
         {}},
        {"NOT IN an empty range finds every row",
         [](clsSELECT& s) { s.AddConditionValueIn("id", std::vector<int>{}, true); }, 0,
         Ids({1, 2, 3, 4, 5})},
        {"a range of nothings is an empty range",
         [](clsSELECT& s) {
             s.AddConditionValueIn("t", {SqlValue(), SqlValue()});
         },
         0,
         {}},
        {"through the table alias and by the table name",
         [table](clsSELECT& s) {
             s.AddConditionValueIn("id", std::array<int, 3>{2, 3, 4}, false, {}, {}, "r");
             s.AddConditionValueIn("x", std::vector<double>{0.1}, true, {}, table);
         },
         4, Ids({2})},
        // The alias is written in place of the column name.
        {"a condition's column alias is the column written",
         [](clsSELECT& s) { s.AddConditionValue("no_such_column", opEqual, "a'b", "t"); }, 1,
         Ids({1})},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        clsSELECT sel;
        sel.AddTable(table, "r");
        sel.AddSelectColumn("id");
        c.condition(sel);
        const SqlStatement st = build(sel);
        EXPECT_EQ(st.parameters.size(), ParametersOf(way, c.parameters)) << st.text;
        const Result r = run(st);
        ASSERT_TRUE(Ran(r, st));
        EXPECT_EQ(Ids(r.rows), c.ids) << Printable(st.text);
    }
}

// ---- Many rows of AddColumnValue -----------------------------------------------

// 120 rows of all five kinds in one INSERT, each row of AddColumnValue
// ended by AddRow, with NULLs and empty texts at their own intervals; the
// table then holds exactly those rows.
template <class Build, class Run, class Query>
void CheckManyRows(const Engine& engine, const std::string& table, Way way, Build&& build,
                   Run&& run, Query&& query) {
    using namespace std::chrono;
    constexpr int kRows = 120;
    ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok);
    ASSERT_TRUE(query(engine.Create(table, "id " + engine.whole + " PRIMARY KEY, t " + engine.text +
                                               ", n " + engine.whole + ", x " + engine.fraction +
                                               ", d " + engine.date + ", b " + engine.boolean))
                    .ok);
    const SqlValue null = SqlValue::Null();
    clsINSERT ins;
    ins.AddTable(table);
    Rows expected;
    std::size_t bound = 0;
    const auto add = [&](const char* column, bool isNull, const SqlValue& value) {
        ins.AddColumnValue(column, isNull ? null : value);
        if (!isNull) ++bound;
    };
    for (int i = 1; i <= kRows; ++i) {
        const std::string text = i % 5 == 1 ? "" : "it's \\ \xC3\xBC #" + std::to_string(i);
        const long long n = i * 1000003LL - 500;
        const year_month_day day{sys_days{year{2000} / 1 / 1} + days{i * 37}};
        char date[32];
        std::snprintf(date, sizeof date, "%04d-%02u-%02u", int(day.year()), unsigned(day.month()),
                      unsigned(day.day()));
        add("id", false, i);
        add("t", i % 5 == 0, text);
        add("n", i % 7 == 0, n);
        add("x", i % 6 == 0, i + 0.25);
        add("d", i % 4 == 0, day);
        add("b", i % 3 == 0, i % 2 == 0);
        ins.AddRow();
        expected.push_back(
            {std::to_string(i), i % 5 == 0 ? kNull : text, i % 7 == 0 ? kNull : std::to_string(n),
             i % 6 == 0 ? kNull : std::to_string(i) + ".25", i % 4 == 0 ? kNull : date,
             i % 3 == 0 ? kNull : (i % 2 == 0 ? engine.trueText : engine.falseText)});
    }
    const SqlStatement st = build(ins);
    ASSERT_EQ(st.parameters.size(), ParametersOf(way, bound)) << st.error;
    ASSERT_TRUE(Changed(run, st, kRows));
    EXPECT_TRUE(SameRows(Stored(query, table, {"t", "n", "x", "d", "b"}), expected));
}

// ---- A boolean compared with false ---------------------------------------------

// The rows an untyped condition on the done column finds, as each engine
// reads it (see CheckBooleans).
struct Untyped {
    std::vector<std::string> whenFalse;
    std::vector<std::string> whenTrue;
};

// AddConditionValue("done", opEqual, false) writes the boolean by its kind:
// 0 on SQLite and MySQL, FALSE on PostgreSQL, or a Boolean parameter, which
// each engine's boolean column (SQLite's and MariaDB's an integer) reads as
// false, and so finds the rows not done. The untyped
// AddConditionColumn("done", opEqual, false) has the default dtString and
// writes the value's text form, the text 'False' (or a Text parameter
// "False"), which each engine reads its own way: `untyped` is what it finds,
// for false and for true.
//   todo  id done
//          1 false
//          2 true
//          3 false
//          4 NULL
//          5 true
template <class Build, class Run, class Query>
void CheckBooleans(const Engine& engine, const std::string& table, Way way, const Untyped& untyped,
                   Build&& build, Run&& run, Query&& query) {
    ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok);
    ASSERT_TRUE(
        query(engine.Create(table, "id " + engine.whole + " PRIMARY KEY, done " + engine.boolean))
            .ok);
    clsINSERT ins;
    ins.AddTable(table);
    const SqlValue done[] = {false, true, false, SqlValue::Null(), true};
    for (int i = 0; i < 5; ++i) {
        ins.AddColumnValue("id", i + 1);
        ins.AddColumnValue("done", done[i]);
        ins.AddRow();
    }
    ASSERT_TRUE(Changed(run, build(ins), 5));
    const std::string& T = engine.trueText;
    const std::string& F = engine.falseText;
    ASSERT_TRUE(SameRows(Stored(query, table, {"done"}),
                         {{"1", F}, {"2", T}, {"3", F}, {"4", kNull}, {"5", T}}));

    struct Search {
        std::string name;
        std::function<void(clsSELECT&)> condition;
        std::vector<std::string> ids;
    };
    const std::vector<Search> searches = {
        {"= false finds the rows not done",
         [](clsSELECT& s) { s.AddConditionValue("done", opEqual, false); }, Ids({1, 3})},
        {"= true", [](clsSELECT& s) { s.AddConditionValue("done", opEqual, true); }, Ids({2, 5})},
        {"<> false", [](clsSELECT& s) { s.AddConditionValue("done", opNotEqual, false); },
         Ids({2, 5})},
        {"= null", [](clsSELECT& s) { s.AddConditionValue("done", opEqual, SqlValue::Null()); },
         Ids({4})},
        {"IN a list of false and a nothing",
         [](clsSELECT& s) {
             s.AddConditionValueIn("done", {false, SqlValue()});
         },
         Ids({1, 3})},
        {"untyped false", [](clsSELECT& s) { s.AddConditionColumn("done", opEqual, false); },
         untyped.whenFalse},
        {"untyped true", [](clsSELECT& s) { s.AddConditionColumn("done", opEqual, true); },
         untyped.whenTrue},
    };
    for (const Search& s : searches) {
        SCOPED_TRACE(s.name);
        clsSELECT sel;
        sel.AddTable(table);
        sel.AddSelectColumn("id");
        s.condition(sel);
        const SqlStatement st = build(sel);
        EXPECT_EQ(st.parameters.size(), ParametersOf(way, s.name == "= null" ? 0 : 1));
        if (s.name.starts_with("untyped")) {
            const std::string text = s.name == "untyped false" ? "False" : "True";
            if (way == Way::Literal)
                EXPECT_TRUE(st.text.ends_with("done = '" + text + "'")) << st.text;
            else
                EXPECT_EQ(st.parameters,
                          (std::vector<SqlParameter>{{SqlParameter::Type::Text, text}}));
        }
        const Result r = run(st);
        ASSERT_TRUE(Ran(r, st));
        EXPECT_EQ(Ids(r.rows), s.ids) << st.text;
    }

    clsDELETE del;
    del.AddTable(table);
    del.AddConditionValue("done", opEqual, false);
    const SqlStatement st = build(del);
    EXPECT_EQ(st.parameters.size(), ParametersOf(way, 1));
    ASSERT_TRUE(Changed(run, st, 2));
    EXPECT_TRUE(SameRows(Stored(query, table, {"done"}), {{"2", T}, {"4", kNull}, {"5", T}}));
}

// ---- Nothing to write at all ---------------------------------------------------

// An INSERT whose every AddColumnValue was a nothing has no column and no
// value, and an UPDATE whose every AddUpdateValue was one has no SET item:
// the builds give "INSERT INTO <table>" and "UPDATE <table> WHERE ...", as
// for a builder given nothing at all, with no reason. No engine reads
// either; the build may also fail, and the INSERT may write a row of the
// column defaults, but neither may write a value of its own.
template <class Build, class Run, class Query>
void CheckEveryValueNothing(const Engine& engine, const std::string& table, Build&& build,
                            Run&& run, Query&& query) {
    ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok);
    ASSERT_TRUE(query(engine.Create(table, "id " + engine.whole + " DEFAULT 1, t " + engine.text +
                                               " DEFAULT 'dflt'"))
                    .ok);
    ASSERT_TRUE(query("INSERT INTO " + table + "(id, t) VALUES(2, 'it''s')").ok);
    // Whether the engine ran the statement; a failed build runs nothing.
    const auto ran = [&](const SqlStatement& st) { return !testsupport::Failed(st) && run(st).ok; };

    clsINSERT ins;
    ins.AddTable(table);
    ins.AddColumnValue("id", SqlValue());
    ins.AddColumnValue("t", SqlValue());
    const bool inserted = ran(build(ins));
    Rows rows = {{"2", "it's"}};
    if (inserted) rows.insert(rows.begin(), {"1", "dflt"});

    clsUPDATE upd;
    upd.AddTable(table);
    upd.AddUpdateValue("t", SqlValue());
    upd.AddConditionValue("id", opEqual, 2);
    const SqlStatement st = build(upd);
    EXPECT_FALSE(ran(st)) << Printable(st.text);
    EXPECT_TRUE(SameRows(Stored(query, table, {"t"}), rows));
}

// ---- Builds that fail ------------------------------------------------------

// The typed builds that break one of the rules, each with how its reason
// starts.
inline std::vector<FailingBuild> FailingCases() {
    using testsupport::Built;
    const SqlValue null = SqlValue::Null();
    const auto select = [](std::function<void(clsSELECT&)> add) {
        return [add = std::move(add)](SqlDialect d, Way w) {
            clsSELECT sel;
            sel.AddTable("items", "i");
            sel.AddSelectColumn("id");
            sel.AddConditionValue("label", opEqual, "it's");
            add(sel);
            return Built(sel, d, w);
        };
    };
    const auto update = [](std::function<void(clsUPDATE&)> add) {
        return [add = std::move(add)](SqlDialect d, Way w) {
            clsUPDATE upd;
            upd.AddTable("items");
            upd.AddUpdateValue("label", "it's");
            add(upd);
            return Built(upd, d, w);
        };
    };
    const auto deleteFrom = [](std::function<void(clsDELETE&)> add) {
        return [add = std::move(add)](SqlDialect d, Way w) {
            clsDELETE del;
            del.AddTable("items");
            add(del);
            return Built(del, d, w);
        };
    };
    const auto insert = [](std::function<void(clsINSERT&)> add) {
        return [add = std::move(add)](SqlDialect d, Way w) {
            clsINSERT ins;
            ins.AddTable("items");
            ins.AddColumnValue("id", 1);
            ins.AddColumnValue("label", "it's");
            ins.AddRow();
            add(ins);
            return Built(ins, d, w);
        };
    };
    std::vector<FailingBuild> cases;
    // Pairs read by .first and .second: a lambda cannot capture a
    // structured binding in C++20.
    for (const auto& operatorName :
         {std::pair{opLess, "<"}, {opGreaterEqual, ">="}, {opLike, "LIKE"}}) {
        const SqlOperator op = operatorName.first;
        cases.push_back(
            {std::string("a null compared with ") + operatorName.second, "condition 2 (",
             select([op, null](clsSELECT& s) { s.AddConditionValue("due", op, null); })});
    }
    for (const auto& operatorName :
         {std::pair{opIsNull, "opIsNull"}, {opIsNotNull, "opIsNotNull"}}) {
        const SqlOperator op = operatorName.first;
        for (const auto& valueKind : {std::pair{SqlValue(5), "a number"},
                                      {SqlValue::Null(), "a null"},
                                      {SqlValue(), "a nothing"}}) {
            const SqlValue v = valueKind.first;
            cases.push_back({std::string(operatorName.second) + " with " + valueKind.second,
                             "condition 2 (",
                             select([op, v](clsSELECT& s) { s.AddConditionValue("due", op, v); })});
        }
    }
    const std::vector<FailingBuild> more = {
        {"an operator code outside 1 to 9", "condition 2 (",
         select([](clsSELECT& s) { s.AddConditionValue("due", SqlOperator{10}, 5); })},
        {"SELECT: a condition value that is nothing", "condition 2 (", select([](clsSELECT& s) {
             s.AddConditionValue("due", opEqual, SqlValue(), {}, "items");
         })},
        {"SELECT: a null in an IN array", "condition 2 (", select([null](clsSELECT& s) {
             s.AddConditionValueIn("due", std::array<SqlValue, 3>{1, null, 3});
         })},
        {"UPDATE: a condition value that is nothing", "condition 1 (",
         update([](clsUPDATE& u) { u.AddConditionValue("id", opEqual, SqlValue()); })},
        {"UPDATE: a null compared with >", "condition 1 (",
         update([null](clsUPDATE& u) { u.AddConditionValue("id", opGreater, null); })},
        {"UPDATE: a null in an IN list", "condition 1 (",
         update([null](clsUPDATE& u) { u.AddConditionValueIn("id", {null}); })},
        {"DELETE: a condition value that is nothing", "condition 1 (",
         deleteFrom([](clsDELETE& d) { d.AddConditionValue("id", opNotEqual, SqlValue()); })},
        {"DELETE: a null in an IN list", "condition 1 (", deleteFrom([null](clsDELETE& d) {
             d.AddConditionValueIn("id", {SqlValue(), 2, null});
         })},
        {"INSERT: a nothing in the second row", "row 2 (", insert([](clsINSERT& i) {
             i.AddColumnValue("id", 2);
             i.AddColumnValue("label", SqlValue());
             i.AddRow();
             i.AddColumnValue("id", 3);
             i.AddColumnValue("label", "x");
         })},
        {"INSERT: a later row naming the columns in another order", "row 2, value 1 (",
         insert([](clsINSERT& i) {
             i.AddColumnValue("label", "x");
             i.AddColumnValue("id", 2);
         })},
        {"INSERT: a later row naming another column", "row 2, value 2 (", insert([](clsINSERT& i) {
             i.AddColumnValue("id", 2);
             i.AddColumnValue("text", "x");
         })},
        {"INSERT: a later row with more columns", "row 2, value 3 (", insert([](clsINSERT& i) {
             i.AddColumnValue("id", 2);
             i.AddColumnValue("label", "x");
             i.AddColumnValue("done", true);
         })},
        {"INSERT: a later row with fewer columns", "row 2", insert([](clsINSERT& i) {
             i.AddColumnValue("id", 2);
             i.AddRow();
         })},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

// Every failing case, both ways, refused by the binding helper with the
// build's reason (CheckRefused).
template <class Refuse>
void CheckFailingCases(SqlDialect dialect, Refuse&& refuse) {
    CheckRefused(dialect, FailingCases(), refuse);
}

}  // namespace tolvane::dbtest::typed
