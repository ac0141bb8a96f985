// The typed operations: AddColumnValue, AddUpdateValue, AddConditionValue
// and AddConditionValueIn write each value by its kind, in every dialect,
// both ways. Why their builds fail is in BuildReasonTest.
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>

#include "BuilderTestSupport.h"
#include "Builds.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <initializer_list>
#include <list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {
namespace {

using buildertest::Boolean;
using buildertest::Date;
using buildertest::DateTime;
using buildertest::ExpectStatements;
using buildertest::Number;
using buildertest::Same;
using buildertest::Shown;
using buildertest::Statements;
using buildertest::Text;
using std::chrono::year;

// One value of every kind, and how each dialect writes it: Standard,
// SQLite, PostgreSQL, MySQL, then its parameter (none for a null).
struct KindCase {
    const char* name;
    SqlValue value;
    // Indexed by dialect in the same order as the texts of Statements, so WithValue can copy them
    // across position by position.
    std::array<const char*, 4> literal;
    std::optional<SqlParameter> parameter;
};

// The list is built on the first call and lives until the program ends, so the reference stays
// valid for the whole loop of a test.
const std::vector<KindCase>& Kinds() {
    // A local time carries no time zone, so the expected texts do not depend on the machine's own.
    // The day is a leap day, which has to survive the conversion to a calendar date.
    const std::chrono::local_seconds noon{std::chrono::local_days{year{2024} / 2 / 29} +
                                          std::chrono::hours{12}};
    // The literal differs by dialect but the parameter does not: dates are bound year first even
    // though Standard writes the month first, and true is bound as 1 although PostgreSQL's literal
    // is TRUE.
    static const std::vector<KindCase> kinds = {
        {"text", "it's", {"'it''s'", "'it''s'", "'it''s'", "'it''s'"}, Text("it's")},
        {"text with a backslash",
         R"(C:\x)",
         {R"('C:\x')", R"('C:\x')", R"(E'C:\\x')", R"('C:\\x')"},
         Text(R"(C:\x)")},
        {"empty text", "", {"''", "''", "''", "''"}, Text("")},
        {"text of digits stays a text",
         "0042",
         {"'0042'", "'0042'", "'0042'", "'0042'"},
         Text("0042")},
        {"whole number", -7LL, {"-7", "-7", "-7", "-7"}, Number("-7")},
        {"fractional number", 0.5, {"0.5", "0.5", "0.5", "0.5"}, Number("0.5")},
        {"date",
         year{1984} / 7 / 4,
         {"'07/04/1984'", "'1984-07-04'", "'1984-07-04'", "'1984-07-04'"},
         Date("1984-07-04")},
        {"date-time, its time of day kept",
         noon,
         {"'02/29/2024 12:00:00'", "'2024-02-29 12:00:00'", "TIMESTAMP '2024-02-29 12:00:00'",
          "'2024-02-29 12:00:00'"},
         DateTime("2024-02-29 12:00:00")},
        {"true", true, {"1", "1", "TRUE", "1"}, Boolean("1")},
        {"false", false, {"0", "0", "FALSE", "0"}, Boolean("0")},
        {"null", SqlValue::Null(), {"NULL", "NULL", "NULL", "NULL"}, std::nullopt},
    };
    return kinds;
}

// The statement `head` + value + `tail` in every dialect, both ways.
Statements WithValue(const KindCase& k, const std::string& head, const std::string& tail = {}) {
    Statements s;
    for (std::size_t i = 0; i < 4; ++i) {
        s.literal[i] = head + k.literal[i] + tail;
        // A null has no parameter and is written as NULL even in the form with placeholders. For
        // -7 between "VALUES(" and ")" the two forms are "VALUES(-7)" and "VALUES(?)".
        s.withParameters[i] = head + (k.parameter ? "?" : "NULL") + tail;
    }
    if (k.parameter) s.parameters.push_back(*k.parameter);
    return s;
}

TEST(TypedValuesTest, EveryKindIsWrittenByItsKindInEveryOperation) {
    for (const KindCase& k : Kinds()) {
        SCOPED_TRACE(k.name);
        clsINSERT ins;
        ins.AddTable("t");
        ins.AddColumnValue("v", k.value);
        ExpectStatements(ins, WithValue(k, "INSERT INTO t(v) VALUES(", ")"));

        clsUPDATE upd;
        upd.AddTable("t");
        upd.AddUpdateValue("v", k.value);
        upd.AddCustomCondition("1 = 1");
        // Starts with the prefixed column in all four dialects; the loop below then takes the
        // prefix off where SET does not allow it.
        Statements set = WithValue(k, "UPDATE t SET t.v = ", " WHERE 1 = 1 ");
        for (std::size_t d = 1; d < 3; ++d) {  // SQLite and PostgreSQL: SET v
            // The search meets the column first, because it stands before the value in the text.
            // Three characters, t.v, become one.
            set.literal[d].replace(set.literal[d].find("t.v"), 3, "v");
            set.withParameters[d].replace(set.withParameters[d].find("t.v"), 3, "v");
        }
        ExpectStatements(upd, set);

        // Leaves out the rest of the loop body for a null, the NOT IN check as well as the
        // comparison.
        if (k.value.IsNull()) continue;  // IS NULL: its own test
        clsDELETE del;
        del.AddTable("t");
        del.AddConditionValue("v", opGreaterEqual, k.value);
        ExpectStatements(del, WithValue(k, "DELETE FROM t WHERE t.v >= "));

        clsSELECT sel;
        sel.AddTable("t", "a");
        // The value in the middle is nothing at all, which is not the same as NULL. It is dropped
        // with its comma, so 0.5 gives "NOT IN (0.5, 0.5)". The repeated value is kept twice.
        sel.AddConditionValueIn("v", {k.value, SqlValue(), k.value}, true, {}, {}, "a");
        Statements in = WithValue(k, "SELECT  FROM t  a WHERE a.v NOT IN (", ", ");
        // The first half already ends in a comma and a blank, so the second needs no head and only
        // closes the list.
        const Statements second = WithValue(k, "", ")");
        for (std::size_t d = 0; d < 4; ++d) {
            in.literal[d] += second.literal[d];
            in.withParameters[d] += second.withParameters[d];
        }
        // The same value is bound twice, once for each placeholder.
        in.parameters.insert(in.parameters.end(), second.parameters.begin(),
                             second.parameters.end());
        ExpectStatements(sel, in);
    }
}

// A null compared with = or <> is IS NULL or IS NOT NULL, never a parameter.
TEST(TypedValuesTest, ANullComparedIsIsNullOrIsNotNull) {
    clsSELECT sel;
    sel.AddTable("items");
    sel.AddSelectColumn("id");
    // The condition has no value left to bind. Of the four conditions here only done and title
    // give parameters, so the list below holds two.
    sel.AddConditionValue("due", opEqual, SqlValue::Null());
    // False is a value and not a missing one: it is compared with = and bound as 0.
    sel.AddConditionValue("done", opEqual, false);
    sel.AddConditionValue("list", opNotEqual, SqlValue::Null());
    sel.AddConditionValue("title", opLike, "%tea%");
    ExpectStatements(
        sel, Statements{{"SELECT id FROM items  WHERE due IS NULL AND done = 0 AND list IS NOT "
                         "NULL AND title LIKE '%tea%'",
                         "SELECT id FROM items  WHERE due IS NULL AND done = 0 AND list IS NOT "
                         "NULL AND title LIKE '%tea%'",
                         "SELECT id FROM items  WHERE due IS NULL AND done = FALSE AND list IS "
                         "NOT NULL AND title LIKE '%tea%'",
                         "SELECT id FROM items  WHERE due IS NULL AND done = 0 AND list IS NOT "
                         "NULL AND title LIKE '%tea%'"},
                        {"SELECT id FROM items  WHERE due IS NULL AND done = ? AND list IS NOT "
                         "NULL AND title LIKE ?",
                         "SELECT id FROM items  WHERE due IS NULL AND done = ? AND list IS NOT "
                         "NULL AND title LIKE ?",
                         "SELECT id FROM items  WHERE due IS NULL AND done = ? AND list IS NOT "
                         "NULL AND title LIKE ?",
                         "SELECT id FROM items  WHERE due IS NULL AND done = ? AND list IS NOT "
                         "NULL AND title LIKE ?"},
                        {Boolean("0"), Text("%tea%")}});

    clsUPDATE upd;
    upd.AddTable("items", "i");
    upd.AddUpdateValue("done", true);
    upd.AddConditionValue("due", opNotEqual, SqlValue::Null());
    // Without the flag for NOT the list is a plain IN. The alias i is put before the column in
    // both conditions, while SET stays bare as PostgreSQL requires.
    upd.AddConditionValueIn("id", std::vector<long long>{3, 5});
    EXPECT_EQ(Shown("UPDATE items AS i SET done = TRUE WHERE i.due IS NOT NULL AND i.id IN (3, 5)"),
              Shown(upd.BuildUPDATE(SqlDialect::PostgreSQL)));
}

// A text is one value, never a range of one-character values: a
// std::string, a std::string_view or a string literal is no range here.
static_assert(detail::SqlValueRange<std::vector<long long>>);
static_assert(detail::SqlValueRange<std::array<std::string, 3>>);
static_assert(!detail::SqlValueRange<std::string>);
static_assert(!detail::SqlValueRange<std::string_view>);
// The type of a literal of three characters and its terminator, such as "tea".
static_assert(!detail::SqlValueRange<char[4]>);
// Even a real container is refused when its elements are single characters.
static_assert(!detail::SqlValueRange<std::vector<char>>);
// Asks whether the call compiles and gives false when it does not, so a refused call can be tested
// without breaking the build. This works only while the refusal is part of the method's
// declaration; an error inside its body would stop the compiler instead.
template <class Builder, class Values>
constexpr bool kTakesValues = requires(Builder b, const Values& v) {
    b.AddConditionValueIn("name", v);
};
// Keeps the refusals below meaningful: if the method were renamed, each of them would hold for the
// wrong reason, but this line would fail.
static_assert(kTakesValues<clsDELETE, std::vector<long long>>);
static_assert(!kTakesValues<clsDELETE, std::string>);
static_assert(!kTakesValues<clsUPDATE, std::string_view>);
static_assert(!kTakesValues<clsSELECT, char[4]>);

TEST(TypedValuesTest, RangesOfEveryElementType) {
    using Case = buildertest::StatementCase<clsDELETE>;
    // The range is copied into the returned function, which runs after the temporary passed in has
    // been destroyed.
    const auto ids = [](auto values) {
        return [values](clsDELETE& d) {
            d.AddTable("t");
            d.AddConditionValueIn("id", values);
        };
    };
    // Values are written in the order the range gives them, so the set lists 0.25 before 2.5
    // although it was filled the other way round. An empty range becomes 1 = 0: an empty IN list
    // is not standard SQL, and leaving the condition out would make the DELETE match every row.
    buildertest::ExpectStatementCases<clsDELETE>({
        Case{"a vector of long long", ids(std::vector<long long>{3, -5, 9}),
             Same("DELETE FROM t WHERE t.id IN (3, -5, 9)", "DELETE FROM t WHERE t.id IN (?, ?, ?)",
                  {Number("3"), Number("-5"), Number("9")})},
        Case{"an array of strings, an empty one among them",
             ids(std::array<std::string, 3>{"a'b", "", "c"}),
             Same("DELETE FROM t WHERE t.id IN ('a''b', '', 'c')",
                  "DELETE FROM t WHERE t.id IN (?, ?, ?)", {Text("a'b"), Text(""), Text("c")})},
        Case{"a set of doubles", ids(std::set<double>{2.5, 0.25}),
             Same("DELETE FROM t WHERE t.id IN (0.25, 2.5)", "DELETE FROM t WHERE t.id IN (?, ?)",
                  {Number("0.25"), Number("2.5")})},
        Case{"a list of C texts", ids(std::list<const char*>{"x", "y"}),
             Same("DELETE FROM t WHERE t.id IN ('x', 'y')", "DELETE FROM t WHERE t.id IN (?, ?)",
                  {Text("x"), Text("y")})},
        Case{"values that are nothing are left out",
             ids(std::vector<SqlValue>{SqlValue(), 1, SqlValue()}),
             Same("DELETE FROM t WHERE t.id IN (1)", "DELETE FROM t WHERE t.id IN (?)",
                  {Number("1")})},
        Case{"an empty range holds no row", ids(std::vector<int>{}),
             Same("DELETE FROM t WHERE 1 = 0", "DELETE FROM t WHERE 1 = 0", {})},
        Case{"NOT IN an initializer list of mixed kinds",
             [](clsDELETE& d) {
                 d.AddTable("t");
                 // Each element becomes a value of its own kind, so one list can mix them. The
                 // final true asks for NOT IN.
                 d.AddConditionValueIn("v", {1, "two", true}, true);
             },
             Statements{{"DELETE FROM t WHERE t.v NOT IN (1, 'two', 1)",
                         "DELETE FROM t WHERE t.v NOT IN (1, 'two', 1)",
                         "DELETE FROM t WHERE t.v NOT IN (1, 'two', TRUE)",
                         "DELETE FROM t WHERE t.v NOT IN (1, 'two', 1)"},
                        {"DELETE FROM t WHERE t.v NOT IN (?, ?, ?)",
                         "DELETE FROM t WHERE t.v NOT IN (?, ?, ?)",
                         "DELETE FROM t WHERE t.v NOT IN (?, ?, ?)",
                         "DELETE FROM t WHERE t.v NOT IN (?, ?, ?)"},
                        {Number("1"), Text("two"), Boolean("1")}}},
    });
}

// A column and its value go in together, or not at all.
TEST(TypedValuesTest, AColumnAndItsValueInOneCall) {
    using Case = buildertest::StatementCase<clsINSERT>;
    // Each case checks that columns and values stay paired, since an INSERT with unequal numbers
    // of them is invalid.
    buildertest::ExpectStatementCases<clsINSERT>({
        Case{"an optional column left out with its value",
             [](clsINSERT& i) {
                 i.AddTable("items");
                 i.AddColumnValue("text", "tea");
                 // Nothing to store means the column is left out too, which lets the database use
                 // its default.
                 i.AddColumnValue("due", SqlValue());
                 // A zero is a value, so this column stays.
                 i.AddColumnValue("done", 0);
                 i.AddColumnValue("", "ignored");
             },
             Same("INSERT INTO items(text, done) VALUES('tea', 0)",
                  "INSERT INTO items(text, done) VALUES(?, ?)", {Text("tea"), Number("0")})},
        Case{
            "mixed with AddColumn and AddValue",
            [](clsINSERT& i) {
                i.AddTable("items");
                i.AddColumn("a");
                i.AddValue("x");
                // An empty text is also a value and is written as '', unlike the empty SqlValue in
                // the case before.
                i.AddColumnValue("b", "");
                i.AddColumn("c");
                i.AddValue("5", dtNumber);
            },
            Same("INSERT INTO items(a, b, c) VALUES('x', '', 5)",
                 "INSERT INTO items(a, b, c) VALUES(?, ?, ?)", {Text("x"), Text(""), Number("5")})},
        Case{"rows that name the first row's columns",
             [](clsINSERT& i) {
                 i.AddTable("items");
                 // The second round names the same columns again. They are matched with those of
                 // the first row and not added twice, so the column list stays (text, due).
                 for (const char* text : {"tea", "milk"}) {
                     i.AddColumnValue("text", text);
                     // NULL keeps its column, where SqlValue() would drop it. Both rows therefore
                     // have two values, though each binds only one.
                     i.AddColumnValue("due", SqlValue::Null());
                     i.AddRow();
                 }
             },
             Same("INSERT INTO items(text, due) VALUES('tea', NULL), ('milk', NULL)",
                  "INSERT INTO items(text, due) VALUES(?, NULL), (?, NULL)",
                  {Text("tea"), Text("milk")})},
        Case{"a later row's column matched against AddColumn's",
             [](clsINSERT& i) {
                 i.AddTable("items");
                 i.AddColumn("text");
                 i.AddValue("tea");
                 i.AddRow();
                 // The column is already known from AddColumn, so only the value is added to the
                 // new row.
                 i.AddColumnValue("text", "milk");
             },
             Same("INSERT INTO items(text) VALUES('tea'), ('milk')",
                  "INSERT INTO items(text) VALUES(?), (?)", {Text("tea"), Text("milk")})},
    });
}

// The typed SELECT condition takes the column alias, table name and table
// alias of AddConditionColumn, resolved the same way.
TEST(TypedValuesTest, SelectConditionsResolveTheirTable) {
    clsSELECT sel;
    sel.AddTable("items", "i");
    sel.AddJoin(jnLeft, "lists", "l", "l.id = i.list_id");
    sel.AddSelectColumn("text", "items");
    // The empty argument is the column alias, skipped to reach the table name. The table lists is
    // found among the joins and gives l.
    sel.AddConditionValue("name", opEqual, "home", {}, "lists");
    // The column alias takes the place of the column's name, so the text has i.finished and done
    // does not appear.
    sel.AddConditionValue("done", opEqual, true, "finished", {}, "i");
    // An unknown table name is no error; the column is written without a prefix.
    sel.AddConditionValueIn("id", std::array<int, 2>{1, 2}, false, {}, "nowhere");
    // A condition without a column is dropped whole, so neither this one nor the list below leaves
    // a trace or a dangling AND.
    sel.AddConditionValue("", opEqual, "ignored");
    sel.AddConditionValueIn("", {1});
    EXPECT_EQ(
        Shown("SELECT i.text FROM items  i LEFT JOIN lists l ON l.id = i.list_id WHERE l.name "
              "= 'home' AND i.finished = 1 AND id IN (1, 2)"),
        Shown(sel.BuildSELECT(SqlDialect::SQLite)));
}

}  // namespace
}  // namespace tolvane
