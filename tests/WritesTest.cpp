// The writes beyond a plain INSERT, UPDATE and DELETE: the upsert of an
// INSERT in each engine's form, INSERT ... SELECT, a literal LIKE match in
// every builder with conditions, values from std::optional, date-times that
// keep their time of day, and the constructors that take the table. Every
// statement in every dialect, both ways, and why the builds fail.
#include <tolvane/SqlRender.h>
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>

#include "BuilderTestSupport.h"
#include "Builds.h"
#include "DialectSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tolvane {
namespace {

using buildertest::Boolean;
using buildertest::Date;
using buildertest::DateTime;
using buildertest::ExpectStatements;
using buildertest::InDialect;
using buildertest::Number;
using buildertest::Same;
using buildertest::Shown;
using buildertest::Statements;
using buildertest::Text;
using dialectcheck::DialectName;
using dialectcheck::kDialects;
using std::chrono::local_days;
using std::chrono::local_seconds;
using std::chrono::year;
using std::chrono::year_month_day;
using testsupport::Built;
using testsupport::Failed;
using testsupport::PlainBuild;
using testsupport::Way;

using namespace std::chrono_literals;

// Each check fills a builder, builds it as literal text and as text with parameters in four
// dialects, and compares the whole SqlStatement: text, parameters and error. Expected results are
// held by dialect in the order Standard, SQLite, PostgreSQL, MySQL, which must match the order of
// kDialects, since they are paired by index. Statements that may fail in some dialects go through
// ExpectBuilds; those that succeed everywhere go through the shared statement checks of the test
// support. The tests share constant inputs and helpers but no builder, so they can run in any
// order.
const year_month_day kMarch1 = year{2024} / 3 / 1;
// Month, day, hour, minute and second are five different one-digit numbers, so a swapped, dropped
// or unpadded field shows in the expected text: 07:08:09, not 7:8:9.
const local_seconds kMay6At = local_days{year{2024} / 5 / 6} + 7h + 8min + 9s;
// The type stays local_seconds although the time is zero. The date-time test relies on this: the
// value must come out with 00:00:00 and not shrink to a plain date.
const local_seconds kMay6Midnight = local_seconds{local_days{year{2024} / 5 / 6}};

// ---- Builds that may fail in some dialects ----------------------------------

// What one dialect's two builds give: the literal text, and the text with
// parameters ("?" for each placeholder) with its parameters; or, when
// `reason` is set, a failure of both, with that reason.
struct Build {
    // Compared exactly, blanks included. The builders write a blank after a table's name in a
    // SELECT, so "FROM u  WHERE" with two blanks is intended here.
    std::string literal;
    // Written once with "?" and turned into the dialect's own placeholders by InDialect just
    // before the comparison, so one text can serve engines that number their placeholders and
    // engines that do not.
    std::string withParameters;
    // In the order of the placeholders in the text. A null is written into the text as NULL and
    // has no entry here, so this list can be shorter than the list of values given to the builder.
    std::vector<SqlParameter> parameters;
    // The default lets a successful case be written with three items in braces. Empty means that
    // success is expected, so Fails("") would not describe a failure but a successful build of an
    // empty text.
    std::string reason = {};
};
// The texts and parameters stay empty because ExpectBuilds does not look at them once a reason is
// set: a failed build is expected to carry an empty text and no parameters.
Build Fails(std::string reason) {
    return {{}, {}, {}, std::move(reason)};
}

// Standard, SQLite, PostgreSQL, MySQL.
using DialectBuilds = std::array<Build, 4>;

// Fits statements whose literal text is the same in the four dialects. Booleans, dates, date-times
// and texts with a backslash are written differently by some of them, so cases with such values
// list their builds one by one.
DialectBuilds Everywhere(const Build& build) {
    return {build, build, build, build};
}

// Compared as a whole, so a change of this message in the library has to be made here too. Upsert
// puts it in Standard's place for every upsert case.
const std::string kNoUpsert =
    "upsert: Standard SQL has no INSERT that updates an existing row (only MERGE): build for an "
    "engine";

// An upsert: Standard fails, the engines write their forms.
DialectBuilds Upsert(Build sqlite, Build postgresql, Build mysql) {
    // The arguments follow the order of DialectBuilds after Standard. Swapping two of them still
    // compiles, as they have the same type, and would check one engine against another's text.
    return {Fails(kNoUpsert), std::move(sqlite), std::move(postgresql), std::move(mysql)};
}
// SQLite and PostgreSQL share the ON CONFLICT form, so one build serves both. That holds while
// their literals agree; a case with a boolean, a date-time, a doubled backslash or SQLite's added
// WHERE true needs the overload with three builds.
DialectBuilds Upsert(const Build& onConflict, Build mysql) {
    return Upsert(onConflict, onConflict, std::move(mysql));
}

// Every build of the builder in every dialect, both ways, and the build
// without a dialect, which is Standard's literal.
template <class Builder>
void ExpectBuilds(const Builder& b, const DialectBuilds& e) {
    // The index pairs a dialect with its expected build, so kDialects may not hold more entries
    // than the four of DialectBuilds, nor hold them in another order.
    for (std::size_t i = 0; i < std::size(kDialects); ++i) {
        const SqlDialect d = kDialects[i];
        SCOPED_TRACE(DialectName(d));
        const SqlStatement literal = Built(b, d, Way::Literal);
        const SqlStatement withParameters = Built(b, d, Way::Parameters);
        // A set reason demands the same failure from both ways of building. A statement that fails
        // in one way and builds in the other cannot be described by a Build; the test of raw
        // placeholders and NUL bytes compares such statements by hand.
        if (!e[i].reason.empty()) {
            // The expected statement has an empty text and no parameters, so a build that reports
            // the right reason but leaves half a statement behind does not pass.
            EXPECT_EQ((SqlStatement{"", {}, e[i].reason}), literal) << literal.error;
            // When a build succeeds against expectation, the message shows the text it gave; the
            // comparison after it shows the error instead.
            EXPECT_TRUE(Failed(withParameters)) << withParameters.text;
            EXPECT_EQ((SqlStatement{"", {}, e[i].reason}), withParameters) << withParameters.error;
        } else {
            // Literal text carries its values itself, so the parameter list must be empty even
            // when the case names parameters for the other way.
            EXPECT_EQ((SqlStatement{e[i].literal, {}, ""}), literal) << literal.error;
            // The expected "?" become the dialect's placeholders here. For PostgreSQL this also
            // checks the numbering: the fifth "?" of a statement has to be written as the fifth
            // parameter.
            EXPECT_EQ((SqlStatement{InDialect(e[i].withParameters, d), e[i].parameters, ""}),
                      withParameters)
                << withParameters.error;
        }
    }
    // The build without a dialect gives a text and no error to compare, so where Standard fails an
    // empty text is expected. It does not depend on the loop's dialect and is checked once, after
    // it.
    EXPECT_EQ(Shown(e[0].reason.empty() ? e[0].literal : ""), Shown(PlainBuild(b)));
}

// One row of a table of cases: a name for the trace, the calls that fill a new builder, and what
// the four dialects must give for it.
template <class Builder>
struct BuildsCase {
    const char* name;
    // A std::function, so a case may use a lambda that captures helpers of its test by reference.
    // The calls run inside ExpectBuildsCases, while those helpers are still alive.
    std::function<void(Builder&)> calls;
    DialectBuilds expected;
};

// Runs the cases in order and checks each builder twice. The second round catches a build that
// changes the builder, such as one that would append its clauses or parameters again.
template <class Builder>
void ExpectBuildsCases(std::initializer_list<BuildsCase<Builder>> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new builder for each case, so that nothing added by one case can reach the next. The
        // Builder type therefore needs a default constructor.
        Builder b;
        c.calls(b);
        ExpectBuilds(b, c.expected);
        // A build reads the state only: the same again.
        ExpectBuilds(b, c.expected);
    }
}

using InsertCase = BuildsCase<clsINSERT>;

// ---- Upsert ------------------------------------------------------------------

TEST(WritesTest, UpsertsFollowTheValuesInEachEnginesForm) {
    // The cases pair the two upsert forms. SQLite and PostgreSQL write ON CONFLICT with a target
    // and take the new value as excluded.c; MySQL writes ON DUPLICATE KEY UPDATE, has no place for
    // a target and takes the new value as VALUES(c).
    ExpectBuildsCases<clsINSERT>({
        InsertCase{
            "a target, a column set to its inserted value and one to a value",
            [](clsINSERT& i) {
                // Parameters run through VALUES first and then through the SET list: 'x', 1, 'y'
                // and 2 are the first four, and the 5 set for d is the fifth. The target and c add
                // none.
                i.AddTable("t");
                i.AddColumnValue("a", "x");
                i.AddColumnValue("b", 1);
                i.AddColumnValue("c", "y");
                i.AddColumnValue("d", 2);
                // The target keeps the order of the calls, giving (a, b). MySQL's text has no
                // target, so there these two calls leave no trace.
                i.AddConflictColumn("a");
                i.AddConflictColumn("b");
                // Refers to the value the row would have been inserted with, so it takes no
                // placeholder: excluded.c in SQLite and PostgreSQL, VALUES(c) in MySQL.
                i.AddConflictUpdate("c");
                i.AddConflictUpdateValue("d", 5);
            },
            Upsert({"INSERT INTO t(a, b, c, d) VALUES('x', 1, 'y', 2) ON CONFLICT (a, b) DO "
                    "UPDATE SET c = excluded.c, d = 5",
                    "INSERT INTO t(a, b, c, d) VALUES(?, ?, ?, ?) ON CONFLICT (a, b) DO UPDATE "
                    "SET c = excluded.c, d = ?",
                    {Text("x"), Number("1"), Text("y"), Number("2"), Number("5")}},
                   {"INSERT INTO t(a, b, c, d) VALUES('x', 1, 'y', 2) ON DUPLICATE KEY UPDATE c "
                    "= VALUES(c), d = 5",
                    "INSERT INTO t(a, b, c, d) VALUES(?, ?, ?, ?) ON DUPLICATE KEY UPDATE c = "
                    "VALUES(c), d = ?",
                    {Text("x"), Number("1"), Text("y"), Number("2"), Number("5")}})},
        InsertCase{
            "values of every kind, the SET list in the order of the calls",
            [](clsINSERT& i) {
                i.AddTable("items");
                i.AddColumnValue("id", 1);
                i.AddColumnValue("name", "a");
                // A SET item may come before the target: the two kinds of calls are collected
                // apart, and the text still has the target first. The literal is TRUE in
                // PostgreSQL and 1 in SQLite and MySQL, while the parameter is the same Boolean in
                // the three.
                i.AddConflictUpdateValue("seen", true);
                i.AddConflictColumn("id");
                i.AddConflictUpdate("name");
                i.AddConflictUpdateValue("due", kMarch1);
                // PostgreSQL's literal is preceded by TIMESTAMP; SQLite and MySQL take the bare
                // quoted text. As a parameter the value is the same DateTime for the three
                // engines.
                i.AddConflictUpdateValue("at", kMay6At);
                // A null is a valid SET value and is written as NULL in both ways, so the
                // parameters go straight from the date-time to the 2.5. This differs from
                // SqlValue(), which is no value at all and makes a named SET item fail.
                i.AddConflictUpdateValue("note", SqlValue::Null());
                i.AddConflictUpdateValue("n", 2.5);
                // The quote is doubled in the three engines. The backslash stays single in SQLite,
                // is doubled in MySQL, and is doubled inside an E'...' text in PostgreSQL. The
                // parameter holds the text unescaped.
                i.AddConflictUpdateValue("s", R"(it's\)");
                i.AddConflictUpdateValue("o", std::optional<int>{});
                // An empty text is not a null: it is written as '' and takes a placeholder with an
                // empty text, unlike the empty optional just before it.
                i.AddConflictUpdateValue("e", "");
            },
            Upsert(
                {R"(INSERT INTO items(id, name) VALUES(1, 'a') ON CONFLICT (id) DO UPDATE SET seen = 1, name = excluded.name, due = '2024-03-01', at = '2024-05-06 07:08:09', note = NULL, n = 2.5, s = 'it''s\', o = NULL, e = '')",
                 "INSERT INTO items(id, name) VALUES(?, ?) ON CONFLICT (id) DO UPDATE SET seen = "
                 "?, name = excluded.name, due = ?, at = ?, note = NULL, n = ?, s = ?, o = NULL, "
                 "e = ?",
                 {Number("1"), Text("a"), Boolean("1"), Date("2024-03-01"),
                  DateTime("2024-05-06 07:08:09"), Number("2.5"), Text(R"(it's\)"), Text("")}},
                {R"(INSERT INTO items(id, name) VALUES(1, 'a') ON CONFLICT (id) DO UPDATE SET seen = TRUE, name = excluded.name, due = '2024-03-01', at = TIMESTAMP '2024-05-06 07:08:09', note = NULL, n = 2.5, s = E'it''s\\', o = NULL, e = '')",
                 "INSERT INTO items(id, name) VALUES(?, ?) ON CONFLICT (id) DO UPDATE SET seen = "
                 "?, name = excluded.name, due = ?, at = ?, note = NULL, n = ?, s = ?, o = NULL, "
                 "e = ?",
                 {Number("1"), Text("a"), Boolean("1"), Date("2024-03-01"),
                  DateTime("2024-05-06 07:08:09"), Number("2.5"), Text(R"(it's\)"), Text("")}},
                {R"(INSERT INTO items(id, name) VALUES(1, 'a') ON DUPLICATE KEY UPDATE seen = 1, name = VALUES(name), due = '2024-03-01', at = '2024-05-06 07:08:09', note = NULL, n = 2.5, s = 'it''s\\', o = NULL, e = '')",
                 "INSERT INTO items(id, name) VALUES(?, ?) ON DUPLICATE KEY UPDATE seen = ?, "
                 "name = VALUES(name), due = ?, at = ?, note = NULL, n = ?, s = ?, o = NULL, e = "
                 "?",
                 {Number("1"), Text("a"), Boolean("1"), Date("2024-03-01"),
                  DateTime("2024-05-06 07:08:09"), Number("2.5"), Text(R"(it's\)"), Text("")}})},
        InsertCase{"DO NOTHING after a target; MySQL sets the first inserted column to itself",
                   [](clsINSERT& i) {
                       // The first inserted column, x, differs from the conflict column, a.
                       // MySQL's x = x therefore shows that the column is taken from the INSERT's
                       // list and not from the target.
                       i.AddTable("t");
                       i.AddColumnValue("x", 1);
                       i.AddColumnValue("a", "k");
                       i.AddConflictColumn("a");
                       i.AddConflictDoNothing();
                   },
                   Upsert({"INSERT INTO t(x, a) VALUES(1, 'k') ON CONFLICT (a) DO NOTHING",
                           "INSERT INTO t(x, a) VALUES(?, ?) ON CONFLICT (a) DO NOTHING",
                           {Number("1"), Text("k")}},
                          {"INSERT INTO t(x, a) VALUES(1, 'k') ON DUPLICATE KEY UPDATE x = x",
                           "INSERT INTO t(x, a) VALUES(?, ?) ON DUPLICATE KEY UPDATE x = x",
                           {Number("1"), Text("k")}})},
        InsertCase{"MySQL's first column is the first inserted, not one left out as nothing",
                   [](clsINSERT& i) {
                       i.AddTable("t");
                       // A value that is nothing leaves its column out of the INSERT, so the
                       // statement starts with b. MySQL must use b = b here: a is not among the
                       // columns of the finished text.
                       i.AddColumnValue("a", SqlValue());
                       i.AddColumnValue("b", 1);
                       i.AddConflictColumn("b");
                       i.AddConflictDoNothing();
                   },
                   Upsert({"INSERT INTO t(b) VALUES(1) ON CONFLICT (b) DO NOTHING",
                           "INSERT INTO t(b) VALUES(?) ON CONFLICT (b) DO NOTHING",
                           {Number("1")}},
                          {"INSERT INTO t(b) VALUES(1) ON DUPLICATE KEY UPDATE b = b",
                           "INSERT INTO t(b) VALUES(?) ON DUPLICATE KEY UPDATE b = b",
                           {Number("1")}})},
        InsertCase{"DO NOTHING without a target, asked for twice",
                   [](clsINSERT& i) {
                       i.AddTable("t");
                       // AddColumn and AddValue fill the same lists as AddColumnValue, so the
                       // column named here is the one MySQL sets to itself.
                       i.AddColumn("a");
                       i.AddValue("v");
                       // Asking twice has the effect of asking once. Without a target the clause
                       // is ON CONFLICT DO NOTHING, with no empty parentheses.
                       i.AddConflictDoNothing();
                       i.AddConflictDoNothing();
                   },
                   Upsert({"INSERT INTO t(a) VALUES('v') ON CONFLICT DO NOTHING",
                           "INSERT INTO t(a) VALUES(?) ON CONFLICT DO NOTHING",
                           {Text("v")}},
                          {"INSERT INTO t(a) VALUES('v') ON DUPLICATE KEY UPDATE a = a",
                           "INSERT INTO t(a) VALUES(?) ON DUPLICATE KEY UPDATE a = a",
                           {Text("v")}})},
        InsertCase{"after many rows and before RETURNING; empty names are ignored",
                   [](clsINSERT& i) {
                       i.AddTable("t");
                       i.AddColumn("a");
                       i.AddColumn("b");
                       i.AddValue("x");
                       // With dtNumber the text "1" is written without quotes and becomes a Number
                       // parameter; without the code, as for "x", it is a quoted text.
                       i.AddValue("1", dtNumber);
                       // Ends the first row, so the four values become ('x', 1), ('y', 2). The
                       // upsert follows the last row once and applies to the whole statement.
                       i.AddRow();
                       i.AddValue("y");
                       i.AddValue("2", dtNumber);
                       // Had the empty name been kept, the target would hold a blank entry before
                       // a. The same goes for the empty names in the SET list below.
                       i.AddConflictColumn("");
                       i.AddConflictColumn("a");
                       i.AddConflictUpdate("");
                       // The empty name is looked at before the value: SqlValue() under a real
                       // column name fails the build, but here the whole call is dropped.
                       i.AddConflictUpdateValue("", SqlValue());
                       i.AddConflictUpdate("b");
                       // RETURNING comes after the upsert in each engine's text, MySQL's included,
                       // although the builder keeps it apart from the conflict calls.
                       i.AddReturningColumn("id");
                   },
                   Upsert({"INSERT INTO t(a, b) VALUES('x', 1), ('y', 2) ON CONFLICT (a) DO UPDATE "
                           "SET b = excluded.b RETURNING id",
                           "INSERT INTO t(a, b) VALUES(?, ?), (?, ?) ON CONFLICT (a) DO UPDATE SET "
                           "b = excluded.b RETURNING id",
                           {Text("x"), Number("1"), Text("y"), Number("2")}},
                          {"INSERT INTO t(a, b) VALUES('x', 1), ('y', 2) ON DUPLICATE KEY UPDATE b "
                           "= VALUES(b) RETURNING id",
                           "INSERT INTO t(a, b) VALUES(?, ?), (?, ?) ON DUPLICATE KEY UPDATE b = "
                           "VALUES(b) RETURNING id",
                           {Text("x"), Number("1"), Text("y"), Number("2")}})},
        InsertCase{
            "only empty names: no upsert, so Standard builds too",
            [](clsINSERT& i) {
                // Standard refuses any upsert, so its successful build is the proof that the three
                // calls with empty names left nothing behind, neither a target nor a SET item.
                i.AddTable("t");
                i.AddColumnValue("a", 1);
                i.AddConflictColumn("");
                i.AddConflictUpdate("");
                i.AddConflictUpdateValue("", 5);
            },
            Everywhere(
                {"INSERT INTO t(a) VALUES(1)", "INSERT INTO t(a) VALUES(?)", {Number("1")}})},
        InsertCase{"MySQL takes an update without a target; SQLite and PostgreSQL do not",
                   [](clsINSERT& i) {
                       // ON DUPLICATE KEY UPDATE reacts to any unique key and needs no target, so
                       // MySQL builds. The two ON CONFLICT engines fail with a message that names
                       // the engine and the call that is needed.
                       i.AddTable("t");
                       i.AddColumnValue("a", 1);
                       i.AddConflictUpdate("a");
                   },
                   Upsert(Fails("upsert: SQLite takes DO UPDATE only after a conflict target: "
                                "name its columns with AddConflictColumn"),
                          Fails("upsert: PostgreSQL takes DO UPDATE only after a conflict target: "
                                "name its columns with AddConflictColumn"),
                          {"INSERT INTO t(a) VALUES(1) ON DUPLICATE KEY UPDATE a = VALUES(a)",
                           "INSERT INTO t(a) VALUES(?) ON DUPLICATE KEY UPDATE a = VALUES(a)",
                           {Number("1")}})},
        InsertCase{"MySQL cannot do nothing without a column; the others can",
                   [](clsINSERT& i) {
                       // A value without a column gives INSERT INTO t VALUES('x'). ON CONFLICT DO
                       // NOTHING needs no column name, but MySQL's form is built from the first
                       // inserted column, and here there is none.
                       i.AddTable("t");
                       i.AddValue("x");
                       i.AddConflictDoNothing();
                   },
                   Upsert({"INSERT INTO t VALUES('x') ON CONFLICT DO NOTHING",
                           "INSERT INTO t VALUES(?) ON CONFLICT DO NOTHING",
                           {Text("x")}},
                          Fails("upsert: MySQL does nothing on a duplicate key by setting the "
                                "first column to itself, and the INSERT names no column"))},
    });
}

// Upserts that contradict themselves or lack a part. Standard still answers with kNoUpsert for
// them, so its refusal takes precedence over any complaint about what the upsert contains.
TEST(WritesTest, UpsertsThatNoEngineReadsAsMeantFail) {
    // A valid INSERT of three columns, shared by the cases so that the upsert added afterwards is
    // the one thing that can fail the build.
    const auto row = [](clsINSERT& i) {
        i.AddTable("t");
        i.AddColumnValue("a", 1);
        i.AddColumnValue("b", 2);
        i.AddColumnValue("c", 3);
    };
    // The same reason for the three engines: these rules do not depend on the form an engine
    // writes.
    const auto engines = [](const std::string& reason) {
        return Upsert(Fails(reason), Fails(reason), Fails(reason));
    };
    // The cases capture row by reference, which is fine because their calls run before this
    // statement ends.
    ExpectBuildsCases<clsINSERT>({
        InsertCase{"an update and DO NOTHING together",
                   [&](clsINSERT& i) {
                       // Either the update of b or DO NOTHING would build with this target; only
                       // the two together are refused.
                       row(i);
                       i.AddConflictColumn("a");
                       i.AddConflictUpdate("b");
                       i.AddConflictDoNothing();
                   },
                   engines("upsert: DO NOTHING and SET items together: give one of them")},
        InsertCase{"a target without an update or DO NOTHING",
                   [&](clsINSERT& i) {
                       row(i);
                       // A target says where a conflict is noticed but not what to do then. MySQL
                       // would not write the target at all, yet it fails too, so the call is not
                       // lost silently.
                       i.AddConflictColumn("a");
                   },
                   engines("upsert: a conflict target without SET items or DO NOTHING")},
        InsertCase{"a column twice in the target, also where MySQL does not write it",
                   [&](clsINSERT& i) {
                       row(i);
                       // The two a stand apart, with b between them, so comparing neighbours would
                       // not be enough to find the repeat. DO NOTHING makes the upsert otherwise
                       // complete.
                       i.AddConflictColumn("a");
                       i.AddConflictColumn("b");
                       i.AddConflictColumn("a");
                       i.AddConflictDoNothing();
                   },
                   engines("upsert: the conflict target names a twice")},
        InsertCase{"a column twice in the SET list, once of each form",
                   [&](clsINSERT& i) {
                       row(i);
                       i.AddConflictColumn("a");
                       // Here c is set to its inserted value and two calls later to 1. Both forms
                       // share one SET list, so a repeat across them is found as well as one
                       // within a form.
                       i.AddConflictUpdate("c");
                       i.AddConflictUpdateValue("b", 0);
                       i.AddConflictUpdateValue("c", 1);
                   },
                   engines("upsert: the SET items name c twice")},
        InsertCase{"a value that is nothing, the second SET item",
                   [&](clsINSERT& i) {
                       row(i);
                       i.AddConflictColumn("a");
                       i.AddConflictUpdate("b");
                       // Items are counted from 1 over both forms: b is item 1 although it has no
                       // value of its own, so c is item 2 in the message. A null would have been
                       // accepted here.
                       i.AddConflictUpdateValue("c", SqlValue());
                   },
                   engines("upsert: SET item 2 (c): the value is nothing")},
    });
}

// Past a few names the repeats are looked for another way: the same rules.
TEST(WritesTest, LongConflictTargetsAndSetListsFindTheirRepeats) {
    // The expected clauses grow in the same loop as the builder's lists, so the texts and the
    // calls cannot drift apart when the number of names changes.
    std::string target;
    std::string excluded;
    std::string values;
    clsINSERT distinct;
    distinct.AddTable("t");
    // Only k0 is inserted, yet the target goes on to k19 and the SET list names c0 to c19. The
    // build does not check upsert names against the inserted columns, which keeps the INSERT part
    // short.
    distinct.AddColumnValue("k0", 1);
    // Twenty different names must pass without a false repeat. Some begin with another, such as k1
    // and k10, so a search that matched part of a name would fail here.
    for (int n = 0; n < 20; ++n) {
        const std::string k = "k" + std::to_string(n);
        const std::string c = "c" + std::to_string(n);
        distinct.AddConflictColumn(k);
        distinct.AddConflictUpdate(c);
        // The separator goes before every name but the first: n = 0 gives "k0" and n = 1 makes it
        // "k0, k1". The parentheses matter, as + binds tighter than the conditional operator.
        target += (n ? ", " : "") + k;
        excluded += (n ? ", " : "") + c + " = excluded." + c;
        values += (n ? ", " : "") + c + " = VALUES(" + c + ")";
    }
    const std::string onConflict = " ON CONFLICT (" + target + ") DO UPDATE SET " + excluded;
    const std::string onDuplicateKey = " ON DUPLICATE KEY UPDATE " + values;
    // The SET items refer to inserted values, so despite twenty of them the one parameter is the 1
    // of VALUES.
    ExpectBuilds(distinct, Upsert({"INSERT INTO t(k0) VALUES(1)" + onConflict,
                                   "INSERT INTO t(k0) VALUES(?)" + onConflict,
                                   {Number("1")}},
                                  {"INSERT INTO t(k0) VALUES(1)" + onDuplicateKey,
                                   "INSERT INTO t(k0) VALUES(?)" + onDuplicateKey,
                                   {Number("1")}}));

    // One builder repeats a name in the target and the other in the SET list, so that each list's
    // search is proved by itself.
    clsINSERT targetRepeat;
    clsINSERT setRepeat;
    for (clsINSERT* i : {&targetRepeat, &setRepeat}) {
        i->AddTable("t");
        i->AddColumnValue("k0", 1);
    }
    // Seventeen different names, 0 to 16, go in first; the repeat added below is the eighteenth.
    // Both lists are thus long when the second occurrence arrives.
    for (int n = 0; n < 17; ++n) {
        targetRepeat.AddConflictColumn("k" + std::to_string(n));
        setRepeat.AddConflictUpdate("c" + std::to_string(n));
    }
    // Repeats the sixth of the seventeen names, from the middle of the list, so looking only at
    // the first or the last name would miss it.
    targetRepeat.AddConflictColumn("k5");
    targetRepeat.AddConflictDoNothing();
    // Without a target SQLite and PostgreSQL would have another reason to refuse the update, and
    // the expected message about the repeat would not be certain.
    setRepeat.AddConflictColumn("k0");
    // The first c3 was added as an inserted value and this one as a value of its own, so the long
    // search too has to cover both forms.
    setRepeat.AddConflictUpdateValue("c3", 1);
    const auto engines = [](const std::string& reason) {
        return Upsert(Fails(reason), Fails(reason), Fails(reason));
    };
    {
        SCOPED_TRACE("target");
        ExpectBuilds(targetRepeat, engines("upsert: the conflict target names k5 twice"));
    }
    {
        SCOPED_TRACE("SET list");
        ExpectBuilds(setRepeat, engines("upsert: the SET items name c3 twice"));
    }
}

// The SELECT of an INSERT: table u, without an alias, and these columns.
clsSELECT Source(std::initializer_list<const char*> columns) {
    clsSELECT s;
    // The SELECT builder writes the table's name and a blank. An INSERT that ends with this SELECT
    // therefore ends in "FROM u ", and a following clause has two blanks before it.
    s.AddTable("u");
    for (const char* c : columns)
        s.AddSelectColumn(c);
    return s;
}

// ClearSQL must drop the upsert and the SELECT from the builder it is called on, while builders
// copied from it earlier keep theirs: a copy shares no state with its source that ClearSQL could
// empty.
TEST(WritesTest, ClearSqlRemovesTheUpsertAndTheSelectAndACopyKeepsThem) {
    clsINSERT updating;
    updating.AddTable("t");
    updating.AddColumn("a");
    updating.AddColumn("b");
    updating.AddSelect(Source({"a", "b"}));
    updating.AddConflictColumn("a");
    updating.AddConflictUpdate("b");
    updating.AddConflictUpdateValue("c", 1);
    // A second builder with DO NOTHING in place of SET items and no SELECT, as the two kinds of
    // upsert have to be cleared alike.
    clsINSERT nothing;
    nothing.AddTable("t");
    nothing.AddColumn("a");
    nothing.AddConflictDoNothing();
    const clsINSERT copy = updating;
    clsINSERT assigned;
    // The assigned builder starts with another table. Its expected text names t, so the assignment
    // replaces the old contents instead of adding to them.
    assigned.AddTable("other");
    assigned = updating;
    for (clsINSERT* i : {&updating, &nothing}) {
        // The table stays: t is not added again, yet the INSERT below names it. The columns go, or
        // the list would still begin with those added before the call.
        i->ClearSQL();
        i->AddColumnValue("a", "x");
        // An upsert left would fail Standard, a SELECT left every dialect.
        ExpectBuilds(
            *i, Everywhere(
                    {"INSERT INTO t(a) VALUES('x')", "INSERT INTO t(a) VALUES(?)", {Text("x")}}));
    }
    // The copy and the assignment taken before ClearSQL keep the SELECT and the upsert.
    for (const clsINSERT* kept : {&copy, static_cast<const clsINSERT*>(&assigned)})
        ExpectBuilds(*kept,
                     Upsert({"INSERT INTO t(a, b) SELECT a, b FROM u  WHERE true ON CONFLICT "
                             "(a) DO UPDATE SET b = excluded.b, c = 1",
                             "INSERT INTO t(a, b) SELECT a, b FROM u  WHERE true ON CONFLICT "
                             "(a) DO UPDATE SET b = excluded.b, c = ?",
                             {Number("1")}},
                            {"INSERT INTO t(a, b) SELECT a, b FROM u  ON CONFLICT (a) DO UPDATE "
                             "SET b = excluded.b, c = 1",
                             "INSERT INTO t(a, b) SELECT a, b FROM u  ON CONFLICT (a) DO UPDATE "
                             "SET b = excluded.b, c = ?",
                             {Number("1")}},
                            {"INSERT INTO t(a, b) SELECT a, b FROM u  ON DUPLICATE KEY UPDATE b "
                             "= VALUES(b), c = 1",
                             "INSERT INTO t(a, b) SELECT a, b FROM u  ON DUPLICATE KEY UPDATE b "
                             "= VALUES(b), c = ?",
                             {Number("1")}}));
}

// ---- INSERT ... SELECT -------------------------------------------------------

TEST(WritesTest, ASelectGivesTheRowsInPlaceOfValues) {
    // With a SELECT the INSERT writes no VALUES. The SELECT is built for the same dialect and the
    // same way as the INSERT, its parameters join the INSERT's list, and the upsert and RETURNING
    // follow it.
    ExpectBuildsCases<clsINSERT>({
        InsertCase{"one blank before SELECT, no parentheses, its WHERE as it is",
                   [](clsINSERT& i) {
                       clsSELECT s = Source({"x", "y"});
                       s.AddConditionValue("k", opEqual, 1);
                       i.AddTable("t");
                       i.AddColumn("a");
                       i.AddColumn("b");
                       i.AddSelect(s);
                   },
                   Everywhere({"INSERT INTO t(a, b) SELECT x, y FROM u  WHERE k = 1",
                               "INSERT INTO t(a, b) SELECT x, y FROM u  WHERE k = ?",
                               {Number("1")}})},
        InsertCase{
            "without columns or a WHERE, and no upsert: nothing added in any dialect",
            [](clsINSERT& i) {
                // SQLite gets WHERE true only when an upsert follows. Without one the SELECT stays
                // as it is and the statement ends with the blank after the table's name.
                i.AddTable("t");
                i.AddSelect(Source({"a"}));
            },
            Everywhere({"INSERT INTO t SELECT a FROM u ", "INSERT INTO t SELECT a FROM u ", {}})},
        InsertCase{
            "built in the INSERT's dialect",
            [](clsINSERT& i) {
                // The three conditions are values that dialects write differently, so a SELECT
                // built for a fixed dialect would be noticed in at least one of the four texts.
                clsSELECT s = Source({"a"});
                s.AddConditionValue("done", opEqual, true);
                // The closing backslash is the hard spot: left single in MySQL it would escape the
                // quote that ends the text. MySQL doubles it, PostgreSQL doubles it in an E'...'
                // text, and Standard and SQLite keep it single.
                s.AddConditionValue("path", opEqual, R"(C:\)");
                // Standard's literal has the month first, with slashes, and the other three write
                // year, month and day. The parameter is the same Date in the four.
                s.AddConditionValue("due", opLess, kMarch1);
                i.AddTable("t");
                i.AddColumn("a");
                i.AddSelect(s);
            },
            {Build{
                 R"(INSERT INTO t(a) SELECT a FROM u  WHERE done = 1 AND path = 'C:\' AND due < '03/01/2024')",
                 "INSERT INTO t(a) SELECT a FROM u  WHERE done = ? AND path = ? AND due < ?",
                 {Boolean("1"), Text(R"(C:\)"), Date("2024-03-01")}},
             Build{
                 R"(INSERT INTO t(a) SELECT a FROM u  WHERE done = 1 AND path = 'C:\' AND due < '2024-03-01')",
                 "INSERT INTO t(a) SELECT a FROM u  WHERE done = ? AND path = ? AND due < ?",
                 {Boolean("1"), Text(R"(C:\)"), Date("2024-03-01")}},
             Build{
                 R"(INSERT INTO t(a) SELECT a FROM u  WHERE done = TRUE AND path = E'C:\\' AND due < '2024-03-01')",
                 "INSERT INTO t(a) SELECT a FROM u  WHERE done = ? AND path = ? AND due < ?",
                 {Boolean("1"), Text(R"(C:\)"), Date("2024-03-01")}},
             Build{
                 R"(INSERT INTO t(a) SELECT a FROM u  WHERE done = 1 AND path = 'C:\\' AND due < '2024-03-01')",
                 "INSERT INTO t(a) SELECT a FROM u  WHERE done = ? AND path = ? AND due < ?",
                 {Boolean("1"), Text(R"(C:\)"), Date("2024-03-01")}}}},
        InsertCase{
            "parameters in text order, PostgreSQL numbering on into the upsert's value",
            [](clsINSERT& i) {
                // Five parameters from four places: 0 from the select list, 1 from the WHERE, 10
                // and 0 from LIMIT and OFFSET, and 7 from the upsert. PostgreSQL's numbers must
                // run on, so the 7 is the fifth and not a new first.
                clsSELECT s = Source({"a"});
                s.AddSelectText("COALESCE(n, {})", {0});
                s.AddConditionValue("k", opGreater, 1);
                s.AddOrderColumn("a");
                // The literal text writes LIMIT 10 alone, but the text with parameters has LIMIT ?
                // OFFSET ? and so binds a 0 for the offset that was not asked for.
                s.AddLimit(10);
                i.AddTable("t");
                i.AddColumn("a");
                i.AddColumn("n");
                i.AddSelect(s);
                i.AddConflictColumn("a");
                i.AddConflictUpdateValue("n", 7);
            },
            Upsert({"INSERT INTO t(a, n) SELECT a, COALESCE(n, 0) FROM u  WHERE k > 1 ORDER BY a "
                    "ASC LIMIT 10 ON CONFLICT (a) DO UPDATE SET n = 7",
                    "INSERT INTO t(a, n) SELECT a, COALESCE(n, ?) FROM u  WHERE k > ? ORDER BY a "
                    "ASC LIMIT ? OFFSET ? ON CONFLICT (a) DO UPDATE SET n = ?",
                    {Number("0"), Number("1"), Number("10"), Number("0"), Number("7")}},
                   {"INSERT INTO t(a, n) SELECT a, COALESCE(n, 0) FROM u  WHERE k > 1 ORDER BY a "
                    "ASC LIMIT 10 ON DUPLICATE KEY UPDATE n = 7",
                    "INSERT INTO t(a, n) SELECT a, COALESCE(n, ?) FROM u  WHERE k > ? ORDER BY a "
                    "ASC LIMIT ? OFFSET ? ON DUPLICATE KEY UPDATE n = ?",
                    {Number("0"), Number("1"), Number("10"), Number("0"), Number("7")}})},
        InsertCase{
            "SQLite: WHERE true where the WHERE clause stands, before GROUP BY, ORDER BY and "
            "LIMIT",
            [](clsINSERT& i) {
                // SQLite could read the ON of ON CONFLICT as the condition of a join in the SELECT
                // before it; a WHERE clause in between removes the doubt. PostgreSQL and MySQL get
                // no such addition.
                clsSELECT s = Source({"a"});
                s.AddSelectAggregate(agCount);
                // A WHERE has to stand before GROUP BY, so the added clause cannot simply be put
                // at the SELECT's end: it is placed inside the SELECT, right after its tables.
                s.AddGroupColumn("a");
                s.AddOrderColumn("a");
                s.AddLimit(5);
                i.AddTable("t");
                i.AddColumn("a");
                i.AddColumn("n");
                i.AddSelect(s);
                i.AddConflictColumn("a");
                i.AddConflictUpdate("n");
                i.AddReturningColumn("id");
            },
            Upsert({"INSERT INTO t(a, n) SELECT a, COUNT(*) FROM u  WHERE true GROUP BY a ORDER BY "
                    "a ASC LIMIT 5 ON CONFLICT (a) DO UPDATE SET n = excluded.n RETURNING id",
                    "INSERT INTO t(a, n) SELECT a, COUNT(*) FROM u  WHERE true GROUP BY a ORDER BY "
                    "a ASC LIMIT ? OFFSET ? ON CONFLICT (a) DO UPDATE SET n = excluded.n "
                    "RETURNING id",
                    {Number("5"), Number("0")}},
                   {"INSERT INTO t(a, n) SELECT a, COUNT(*) FROM u  GROUP BY a ORDER BY a ASC "
                    "LIMIT 5 ON CONFLICT (a) DO UPDATE SET n = excluded.n RETURNING id",
                    "INSERT INTO t(a, n) SELECT a, COUNT(*) FROM u  GROUP BY a ORDER BY a ASC "
                    "LIMIT ? OFFSET ? ON CONFLICT (a) DO UPDATE SET n = excluded.n RETURNING id",
                    {Number("5"), Number("0")}},
                   {"INSERT INTO t(a, n) SELECT a, COUNT(*) FROM u  GROUP BY a ORDER BY a ASC "
                    "LIMIT 5 ON DUPLICATE KEY UPDATE n = VALUES(n) RETURNING id",
                    "INSERT INTO t(a, n) SELECT a, COUNT(*) FROM u  GROUP BY a ORDER BY a ASC "
                    "LIMIT ? OFFSET ? ON DUPLICATE KEY UPDATE n = VALUES(n) RETURNING id",
                    {Number("5"), Number("0")}})},
        InsertCase{"SQLite: WHERE true after a join, whose ON the upsert's would read as",
                   [](clsINSERT& i) {
                       // This SELECT already contains an ON, and it is the join's. WHERE true
                       // still has to come after the whole join condition, directly before ON
                       // CONFLICT.
                       clsSELECT s;
                       s.AddTable("u", "x");
                       s.AddJoin(jnInner, "v", "y", "y.id = x.id");
                       s.AddSelectColumn("a", "", "", "x");
                       i.AddTable("t");
                       // MySQL's DO NOTHING is made from this column. After a SELECT it is written
                       // with the INSERT's table, t.a = t.a, where an INSERT with VALUES has plain
                       // a = a.
                       i.AddColumn("a");
                       i.AddSelect(s);
                       i.AddConflictDoNothing();
                   },
                   Upsert({"INSERT INTO t(a) SELECT x.a FROM u  x INNER JOIN v y ON y.id = x.id "
                           "WHERE true ON CONFLICT DO NOTHING",
                           "INSERT INTO t(a) SELECT x.a FROM u  x INNER JOIN v y ON y.id = x.id "
                           "WHERE true ON CONFLICT DO NOTHING",
                           {}},
                          {"INSERT INTO t(a) SELECT x.a FROM u  x INNER JOIN v y ON y.id = x.id "
                           "ON CONFLICT DO NOTHING",
                           "INSERT INTO t(a) SELECT x.a FROM u  x INNER JOIN v y ON y.id = x.id "
                           "ON CONFLICT DO NOTHING",
                           {}},
                          // After a SELECT, MariaDB finds a = a ambiguous.
                          {"INSERT INTO t(a) SELECT x.a FROM u  x INNER JOIN v y ON y.id = x.id "
                           "ON DUPLICATE KEY UPDATE t.a = t.a",
                           "INSERT INTO t(a) SELECT x.a FROM u  x INNER JOIN v y ON y.id = x.id "
                           "ON DUPLICATE KEY UPDATE t.a = t.a",
                           {}})},
        InsertCase{"SQLite: a derived table's own SELECT gets no WHERE true",
                   [](clsINSERT& i) {
                       // Neither the inner nor the outer SELECT has a WHERE, but only the outer
                       // one touches ON CONFLICT. SQLite's addition must land after the derived
                       // table's alias d and not inside the parentheses.
                       clsSELECT s;
                       s.AddTableSubquery(Source({"x"}), "d");
                       s.AddSelectColumn("x");
                       i.AddTable("t");
                       i.AddColumn("x");
                       i.AddSelect(s);
                       i.AddConflictColumn("x");
                       i.AddConflictDoNothing();
                   },
                   Upsert({"INSERT INTO t(x) SELECT x FROM (SELECT x FROM u )  d WHERE true ON "
                           "CONFLICT (x) DO NOTHING",
                           "INSERT INTO t(x) SELECT x FROM (SELECT x FROM u )  d WHERE true ON "
                           "CONFLICT (x) DO NOTHING",
                           {}},
                          {"INSERT INTO t(x) SELECT x FROM (SELECT x FROM u )  d ON CONFLICT (x) "
                           "DO NOTHING",
                           "INSERT INTO t(x) SELECT x FROM (SELECT x FROM u )  d ON CONFLICT (x) "
                           "DO NOTHING",
                           {}},
                          {"INSERT INTO t(x) SELECT x FROM (SELECT x FROM u )  d ON DUPLICATE KEY "
                           "UPDATE t.x = t.x",
                           "INSERT INTO t(x) SELECT x FROM (SELECT x FROM u )  d ON DUPLICATE KEY "
                           "UPDATE t.x = t.x",
                           {}})},
        InsertCase{"SQLite: WHERE true after a SELECT without a table",
                   [](clsINSERT& i) {
                       // Without a table there is no FROM to put the clause after, so WHERE true
                       // follows the select list directly. The slot's 5 is still the first
                       // parameter.
                       clsSELECT s;
                       s.AddSelectText("{}", {5}, "a");
                       i.AddTable("t");
                       i.AddColumn("a");
                       i.AddSelect(s);
                       i.AddConflictColumn("a");
                       i.AddConflictDoNothing();
                   },
                   Upsert({"INSERT INTO t(a) SELECT 5 AS a WHERE true ON CONFLICT (a) DO NOTHING",
                           "INSERT INTO t(a) SELECT ? AS a WHERE true ON CONFLICT (a) DO NOTHING",
                           {Number("5")}},
                          {"INSERT INTO t(a) SELECT 5 AS a ON CONFLICT (a) DO NOTHING",
                           "INSERT INTO t(a) SELECT ? AS a ON CONFLICT (a) DO NOTHING",
                           {Number("5")}},
                          {"INSERT INTO t(a) SELECT 5 AS a ON DUPLICATE KEY UPDATE t.a = t.a",
                           "INSERT INTO t(a) SELECT ? AS a ON DUPLICATE KEY UPDATE t.a = t.a",
                           {Number("5")}})},
        InsertCase{"a SELECT whose WHERE is a custom condition builds as it is",
                   [](clsINSERT& i) {
                       clsSELECT s = Source({"a"});
                       // A custom condition counts as a WHERE, so SQLite gets no second one. The
                       // builder writes a blank after the custom text, hence the two blanks before
                       // the upsert.
                       s.AddCustomCondition("k > 0");
                       i.AddTable("t");
                       i.AddColumn("a");
                       i.AddSelect(s);
                       i.AddConflictColumn("a");
                       i.AddConflictDoNothing();
                   },
                   Upsert({"INSERT INTO t(a) SELECT a FROM u  WHERE k > 0  ON CONFLICT (a) DO "
                           "NOTHING",
                           "INSERT INTO t(a) SELECT a FROM u  WHERE k > 0  ON CONFLICT (a) DO "
                           "NOTHING",
                           {}},
                          {"INSERT INTO t(a) SELECT a FROM u  WHERE k > 0  ON DUPLICATE KEY "
                           "UPDATE t.a = t.a",
                           "INSERT INTO t(a) SELECT a FROM u  WHERE k > 0  ON DUPLICATE KEY "
                           "UPDATE t.a = t.a",
                           {}})},
        InsertCase{"a SELECT whose WHERE is a LIKE alone builds as it is",
                   [](clsINSERT& i) {
                       clsSELECT s = Source({"a"});
                       // Conditions added as a LIKE count as a WHERE too, even with no other kind
                       // beside them; otherwise SQLite's text would hold WHERE true as well.
                       s.AddConditionLike("a", "x", lkStartsWith);
                       i.AddTable("t");
                       i.AddColumn("a");
                       i.AddSelect(s);
                       i.AddConflictColumn("a");
                       i.AddConflictDoNothing();
                   },
                   Upsert({"INSERT INTO t(a) SELECT a FROM u  WHERE a LIKE 'x%' ESCAPE '!' ON "
                           "CONFLICT (a) DO NOTHING",
                           "INSERT INTO t(a) SELECT a FROM u  WHERE a LIKE ? ESCAPE '!' ON "
                           "CONFLICT (a) DO NOTHING",
                           {Text("x%")}},
                          {"INSERT INTO t(a) SELECT a FROM u  WHERE a LIKE 'x%' ESCAPE '!' ON "
                           "DUPLICATE KEY UPDATE t.a = t.a",
                           "INSERT INTO t(a) SELECT a FROM u  WHERE a LIKE ? ESCAPE '!' ON "
                           "DUPLICATE KEY UPDATE t.a = t.a",
                           {Text("x%")}})},
    });
}

// AddSelect takes the SELECT as it is at the time of the call. The caller can go on changing or
// reusing its builder without touching the INSERT.
TEST(WritesTest, TheSelectIsACopyAndALaterOneReplacesIt) {
    clsSELECT s = Source({"a"});
    clsINSERT i;
    i.AddTable("t");
    i.AddColumn("a");
    i.AddSelect(s);
    s.AddConditionValue("k", opEqual, 1);  // after it was added: not in the INSERT
    s.AddSelectColumn("b");
    ExpectBuilds(
        i,
        Everywhere({"INSERT INTO t(a) SELECT a FROM u ", "INSERT INTO t(a) SELECT a FROM u ", {}}));
    // The INSERT now holds the SELECT with its later column and condition, and the first one is
    // gone: one SELECT is kept, not a list of them.
    i.AddSelect(s);
    ExpectBuilds(i, Everywhere({"INSERT INTO t(a) SELECT a, b FROM u  WHERE k = 1",
                                "INSERT INTO t(a) SELECT a, b FROM u  WHERE k = ?",
                                {Number("1")}}));
}

// Errors of the SELECT become errors of the INSERT, with "SELECT: " put before the reason, so that
// the message tells which of the two builders has to be corrected.
TEST(WritesTest, ASelectThatCannotBuildFailsTheInsert) {
    const std::string both = "the INSERT has values and a SELECT: give one of them";
    ExpectBuildsCases<clsINSERT>({
        InsertCase{"values, then a SELECT",
                   [](clsINSERT& i) {
                       // The first two cases make the same mistake in both orders. The calls
                       // themselves accept it and the build reports it, so neither the earlier nor
                       // the later source of rows wins silently.
                       i.AddTable("t");
                       i.AddColumnValue("a", 1);
                       i.AddSelect(Source({"a"}));
                   },
                   Everywhere(Fails(both))},
        InsertCase{"a SELECT, then a value",
                   [](clsINSERT& i) {
                       i.AddTable("t");
                       i.AddColumn("a");
                       i.AddSelect(Source({"a"}));
                       i.AddValue("x");
                   },
                   Everywhere(Fails(both))},
        InsertCase{"a SELECT that MySQL cannot write",
                   [](clsINSERT& i) {
                       clsSELECT s;
                       s.AddTable("items");
                       s.AddSelectColumn("id");
                       // Only MySQL lacks FULL JOIN, so the same builder gives a statement in
                       // three dialects and an error in the fourth. The message counts joins from
                       // 1 and, as the alias is empty, names the table.
                       s.AddJoin(jnFull, "lists", "", "lists.id = items.list_id");
                       i.AddTable("t");
                       i.AddColumn("a");
                       i.AddSelect(s);
                   },
                   {Build{"INSERT INTO t(a) SELECT id FROM items  FULL JOIN lists ON lists.id = "
                          "items.list_id",
                          "INSERT INTO t(a) SELECT id FROM items  FULL JOIN lists ON lists.id = "
                          "items.list_id",
                          {}},
                    Build{"INSERT INTO t(a) SELECT id FROM items  FULL JOIN lists ON lists.id = "
                          "items.list_id",
                          "INSERT INTO t(a) SELECT id FROM items  FULL JOIN lists ON lists.id = "
                          "items.list_id",
                          {}},
                    Build{"INSERT INTO t(a) SELECT id FROM items  FULL JOIN lists ON lists.id = "
                          "items.list_id",
                          "INSERT INTO t(a) SELECT id FROM items  FULL JOIN lists ON lists.id = "
                          "items.list_id",
                          {}},
                    Fails("SELECT: join 1 (lists): MySQL has no FULL JOIN")}},
        InsertCase{"a SELECT whose condition compares a null with <",
                   [](clsINSERT& i) {
                       clsSELECT s = Source({"a"});
                       // A null compared with = or <> would become IS NULL or IS NOT NULL; < has
                       // no such form. The check is made before any text is written, so it fails
                       // in every dialect and both ways.
                       s.AddConditionValue("n", opLess, SqlValue::Null());
                       i.AddTable("t");
                       i.AddSelect(s);
                   },
                   Everywhere(Fails("SELECT: condition 1 (n): a null compared with <, which no "
                                    "row passes (only = and <> take a null: IS NULL and IS NOT "
                                    "NULL)"))},
    });
}

// Failures of one way of building: a raw placeholder in the SELECT, read as
// its engine reads it, fails the build with parameters; a NUL byte in an
// upsert's value the literal of SQLite and PostgreSQL.
TEST(WritesTest, TheSelectsRawPlaceholdersAndTheUpsertsTextsAsTheEngineReadsThem) {
    // ExpectBuilds cannot be used in this test, because the two ways of building differ in whether
    // they fail.
    clsSELECT s = Source({"a"});
    s.AddCustomCondition("k = $1");
    clsINSERT raw;
    raw.AddTable("t");
    raw.AddColumn("a");
    raw.AddSelect(s);
    // Ends with the blank that the builder writes after a custom condition.
    const std::string text = "INSERT INTO t(a) SELECT a FROM u  WHERE k = $1 ";
    for (const SqlDialect d : kDialects) {
        SCOPED_TRACE(DialectName(d));
        EXPECT_EQ((SqlStatement{text, {}, ""}), Built(raw, d, Way::Literal));
        const SqlStatement st = Built(raw, d, Way::Parameters);
        // SQLite and PostgreSQL take $1 as a placeholder, so the text would ask for one value
        // while the builder has none to bind. For Standard and MySQL $1 is not a placeholder and
        // the text passes unchanged.
        if (d == SqlDialect::SQLite || d == SqlDialect::PostgreSQL) {
            EXPECT_TRUE(Failed(st)) << st.text;
            // Only the beginning of the message is compared: engine, placeholders read and
            // parameters given. What follows the colon may change without breaking the test.
            const std::string start =
                std::string(DialectName(d)) + " would read 1 placeholder for 0 parameters: ";
            EXPECT_EQ(start, st.error.substr(0, start.size())) << st.error;
        } else {
            EXPECT_EQ((SqlStatement{text, {}, ""}), st);
        }
    }

    clsINSERT nul;
    nul.AddTable("t");
    nul.AddColumnValue("a", 1);
    nul.AddConflictColumn("a");
    // The length is given because the constructor that takes only a pointer would stop at the NUL
    // and leave "x". The parameter has to carry the three characters.
    nul.AddConflictUpdateValue("b", std::string("x\0y", 3));
    // A NUL cannot stand in a text literal of these two engines, so the literal build fails and
    // names the SET item. With parameters the value never enters the text, and the build succeeds.
    for (const SqlDialect d : {SqlDialect::SQLite, SqlDialect::PostgreSQL}) {
        SCOPED_TRACE(DialectName(d));
        EXPECT_EQ((SqlStatement{"",
                                {},
                                "upsert: SET item 1 (b): the text holds a NUL byte, which a text "
                                "literal of " +
                                    std::string(DialectName(d)) + " cannot hold"}),
                  Built(nul, d, Way::Literal));
        EXPECT_EQ((SqlStatement{InDialect("INSERT INTO t(a) VALUES(?) ON CONFLICT (a) DO UPDATE "
                                          "SET b = ?",
                                          d),
                                {Number("1"), Text(std::string("x\0y", 3))},
                                ""}),
                  Built(nul, d, Way::Parameters));
    }
    // MySQL has an escape for the NUL, a backslash followed by a zero, so the literal that the
    // other two engines refuse can be written. The C++ source doubles the backslash.
    EXPECT_EQ(
        (SqlStatement{"INSERT INTO t(a) VALUES(1) ON DUPLICATE KEY UPDATE b = 'x\\0y'", {}, ""}),
        Built(nul, SqlDialect::MySQL, Way::Literal));
}

// ---- A literal LIKE ---------------------------------------------------------

TEST(WritesTest, LikeMatchesItsTextLiterally) {
    using Case = buildertest::StatementCase<clsSELECT>;
    // The text is escaped first and the wildcards are added afterwards, so only the builder's own
    // % act as wildcards. The escape character is "!", which means the same inside a text literal
    // of each of the four dialects; a backslash would not.
    buildertest::ExpectStatementCases<clsSELECT>({
        Case{"each code's wildcards around the text, its %, _ and ! escaped",
             [](clsSELECT& s) {
                 s.AddTable("notes");
                 s.AddSelectColumn("id");
                 // With no code given the text may stand anywhere: "100%" becomes "100!%" and then
                 // "%100!%%", where the first and the last % are wildcards and the one after "!"
                 // is a plain character.
                 s.AddConditionLike("text", "100%");
                 s.AddConditionLike("tag", "a_b", lkStartsWith);
                 // The escape character has to be escaped as well. Left alone, the "!" of "x!"
                 // would end the pattern as an escape with nothing after it; doubled, "%x!!"
                 // matches a text that ends in "x!".
                 s.AddConditionLike("tail", "x!", lkEndsWith);
                 // No wildcard is added for lkEquals, but the escaping stays: the three special
                 // characters of "5%_!" each get a "!" before them, giving "5!%!_!!".
                 s.AddConditionLike("code", "5%_!", lkEquals);
             },
             Same("SELECT id FROM notes  WHERE text LIKE '%100!%%' ESCAPE '!' AND tag LIKE "
                  "'a!_b%' ESCAPE '!' AND tail LIKE '%x!!' ESCAPE '!' AND code LIKE '5!%!_!!' "
                  "ESCAPE '!'",
                  "SELECT id FROM notes  WHERE text LIKE ? ESCAPE '!' AND tag LIKE ? ESCAPE '!' "
                  "AND tail LIKE ? ESCAPE '!' AND code LIKE ? ESCAPE '!'",
                  {Text("%100!%%"), Text("a!_b%"), Text("%x!!"), Text("5!%!_!!")})},
        Case{"NOT LIKE among other conditions in the order added, resolved and prefixed",
             [](clsSELECT& s) {
                 s.AddTable("items", "i");
                 s.AddSelectColumn("id", "items");
                 // The table is given by its name, and the builder writes the alias it was added
                 // with: items becomes i, and the condition i.done.
                 s.AddConditionValue("done", opEqual, false, {}, "items");
                 s.AddConditionLike("text", "tea", lkContains, true, {}, "items");
                 s.AddConditionIn("id", {3}, dtNumber);
                 // An empty column name drops the condition, so the list goes from the IN directly
                 // to the next LIKE, and no parameter is taken for "x".
                 s.AddConditionLike("", "x");
                 // The expression given after the NOT flag stands in place of the column's name:
                 // nm LIKE, not name LIKE.
                 s.AddConditionLike("name", "a", lkEquals, false, "nm");
                 s.AddConditionLike("owner", "b", lkStartsWith, false, {}, {}, "i");
                 // The table "nowhere" is not in the statement, so the column gets no prefix. The
                 // alias given with it is not used instead: the text has list and not i.list.
                 s.AddConditionLike("list", "c", lkEndsWith, true, {}, "nowhere", "i");
                 s.AddConditionValue("qty", opGreater, 1);
             },
             Statements{{"SELECT i.id FROM items  i WHERE i.done = 0 AND i.text NOT LIKE '%tea%' "
                         "ESCAPE '!' AND id IN (3) AND nm LIKE 'a' ESCAPE '!' AND i.owner LIKE "
                         "'b%' ESCAPE '!' AND list NOT LIKE '%c' ESCAPE '!' AND qty > 1",
                         "SELECT i.id FROM items  i WHERE i.done = 0 AND i.text NOT LIKE '%tea%' "
                         "ESCAPE '!' AND id IN (3) AND nm LIKE 'a' ESCAPE '!' AND i.owner LIKE "
                         "'b%' ESCAPE '!' AND list NOT LIKE '%c' ESCAPE '!' AND qty > 1",
                         "SELECT i.id FROM items  i WHERE i.done = FALSE AND i.text NOT LIKE "
                         "'%tea%' ESCAPE '!' AND id IN (3) AND nm LIKE 'a' ESCAPE '!' AND i.owner "
                         "LIKE 'b%' ESCAPE '!' AND list NOT LIKE '%c' ESCAPE '!' AND qty > 1",
                         "SELECT i.id FROM items  i WHERE i.done = 0 AND i.text NOT LIKE '%tea%' "
                         "ESCAPE '!' AND id IN (3) AND nm LIKE 'a' ESCAPE '!' AND i.owner LIKE "
                         "'b%' ESCAPE '!' AND list NOT LIKE '%c' ESCAPE '!' AND qty > 1"},
                        {"SELECT i.id FROM items  i WHERE i.done = ? AND i.text NOT LIKE ? ESCAPE "
                         "'!' AND id IN (?) AND nm LIKE ? ESCAPE '!' AND i.owner LIKE ? ESCAPE "
                         "'!' AND list NOT LIKE ? ESCAPE '!' AND qty > ?",
                         "SELECT i.id FROM items  i WHERE i.done = ? AND i.text NOT LIKE ? ESCAPE "
                         "'!' AND id IN (?) AND nm LIKE ? ESCAPE '!' AND i.owner LIKE ? ESCAPE "
                         "'!' AND list NOT LIKE ? ESCAPE '!' AND qty > ?",
                         "SELECT i.id FROM items  i WHERE i.done = ? AND i.text NOT LIKE ? ESCAPE "
                         "'!' AND id IN (?) AND nm LIKE ? ESCAPE '!' AND i.owner LIKE ? ESCAPE "
                         "'!' AND list NOT LIKE ? ESCAPE '!' AND qty > ?",
                         "SELECT i.id FROM items  i WHERE i.done = ? AND i.text NOT LIKE ? ESCAPE "
                         "'!' AND id IN (?) AND nm LIKE ? ESCAPE '!' AND i.owner LIKE ? ESCAPE "
                         "'!' AND list NOT LIKE ? ESCAPE '!' AND qty > ?"},
                        {Boolean("0"), Text("%tea%"), Number("3"), Text("a"), Text("b%"),
                         Text("%c"), Number("1")}}},
        Case{"the pattern is a text literal of the dialect",
             [](clsSELECT& s) {
                 s.AddTable("files");
                 s.AddSelectColumn("id");
                 // Two escapings work one after the other. The LIKE step leaves the backslash and
                 // the quote alone and adds the closing %; the literal step then doubles the quote
                 // and, for PostgreSQL and MySQL, the backslash. The parameter shows the state in
                 // between.
                 s.AddConditionLike("path", R"(C:\it's)", lkStartsWith);
             },
             Statements{{R"(SELECT id FROM files  WHERE path LIKE 'C:\it''s%' ESCAPE '!')",
                         R"(SELECT id FROM files  WHERE path LIKE 'C:\it''s%' ESCAPE '!')",
                         R"(SELECT id FROM files  WHERE path LIKE E'C:\\it''s%' ESCAPE '!')",
                         R"(SELECT id FROM files  WHERE path LIKE 'C:\\it''s%' ESCAPE '!')"},
                        {"SELECT id FROM files  WHERE path LIKE ? ESCAPE '!'",
                         "SELECT id FROM files  WHERE path LIKE ? ESCAPE '!'",
                         "SELECT id FROM files  WHERE path LIKE ? ESCAPE '!'",
                         "SELECT id FROM files  WHERE path LIKE ? ESCAPE '!'"},
                        {Text(R"(C:\it's%)")}}},
        Case{"an empty text: anything, or the empty text alone",
             [](clsSELECT& s) {
                 s.AddTable("notes");
                 s.AddSelectColumn("id");
                 // An empty text gets both wildcards, and '%%' matches every text that is not
                 // null. With lkEquals the pattern stays '' and matches the empty text alone.
                 s.AddConditionLike("a", "");
                 s.AddConditionLike("b", "", lkEquals);
             },
             Same("SELECT id FROM notes  WHERE a LIKE '%%' ESCAPE '!' AND b LIKE '' ESCAPE '!'",
                  "SELECT id FROM notes  WHERE a LIKE ? ESCAPE '!' AND b LIKE ? ESCAPE '!'",
                  {Text("%%"), Text("")})},
    });
}

// In an UPDATE and a DELETE the conditions get the table's prefix without being asked for it, and
// a LIKE must follow the same rule as a comparison, or a statement would mix prefixed and bare
// columns.
TEST(WritesTest, UpdateAndDeletePrefixTheirLikeAsTheirConditions) {
    using UpdateCase = buildertest::StatementCase<clsUPDATE>;
    buildertest::ExpectStatementCases<clsUPDATE>({
        UpdateCase{
            "by the table's name, in the order added among comparisons",
            [](clsUPDATE& u) {
                u.AddTable("notes");
                // The SET column is prefixed in Standard and MySQL but bare in SQLite and
                // PostgreSQL, which take no table name there. The conditions after it are prefixed
                // in the four dialects.
                u.AddUpdateValue("done", true);
                u.AddConditionLike("text", "a_b", lkStartsWith);
                u.AddConditionValue("id", opLess, 9);
                u.AddConditionLike("", "x");
                u.AddConditionLike("tag", "x", lkEndsWith, true);
            },
            Statements{{"UPDATE notes SET notes.done = 1 WHERE notes.text LIKE 'a!_b%' "
                        "ESCAPE '!' AND notes.id < 9 AND notes.tag NOT LIKE '%x' ESCAPE '!'",
                        "UPDATE notes SET done = 1 WHERE notes.text LIKE 'a!_b%' ESCAPE "
                        "'!' AND notes.id < 9 AND notes.tag NOT LIKE '%x' ESCAPE '!'",
                        "UPDATE notes SET done = TRUE WHERE notes.text LIKE 'a!_b%' ESCAPE "
                        "'!' AND notes.id < 9 AND notes.tag NOT LIKE '%x' ESCAPE '!'",
                        "UPDATE notes SET notes.done = 1 WHERE notes.text LIKE 'a!_b%' "
                        "ESCAPE '!' AND notes.id < 9 AND notes.tag NOT LIKE '%x' ESCAPE '!'"},
                       {"UPDATE notes SET notes.done = ? WHERE notes.text LIKE ? ESCAPE "
                        "'!' AND notes.id < ? AND notes.tag NOT LIKE ? ESCAPE '!'",
                        "UPDATE notes SET done = ? WHERE notes.text LIKE ? ESCAPE '!' AND "
                        "notes.id < ? AND notes.tag NOT LIKE ? ESCAPE '!'",
                        "UPDATE notes SET done = ? WHERE notes.text LIKE ? ESCAPE '!' AND "
                        "notes.id < ? AND notes.tag NOT LIKE ? ESCAPE '!'",
                        "UPDATE notes SET notes.done = ? WHERE notes.text LIKE ? ESCAPE "
                        "'!' AND notes.id < ? AND notes.tag NOT LIKE ? ESCAPE '!'"},
                       {Boolean("1"), Text("a!_b%"), Number("9"), Text("%x")}}},
        UpdateCase{"by the alias",
                   [](clsUPDATE& u) {
                       u.AddTable("notes", "n");
                       // The column has the same name as the alias. Standard and MySQL write n.n,
                       // SQLite and PostgreSQL a bare n in SET, while the condition uses the alias
                       // n as prefix everywhere.
                       u.AddUpdateValue("n", 1);
                       u.AddConditionLike("text", "50%", lkContains);
                   },
                   Statements{{"UPDATE notes n SET n.n = 1 WHERE n.text LIKE '%50!%%' ESCAPE '!'",
                               "UPDATE notes AS n SET n = 1 WHERE n.text LIKE '%50!%%' ESCAPE '!'",
                               "UPDATE notes AS n SET n = 1 WHERE n.text LIKE '%50!%%' ESCAPE '!'",
                               "UPDATE notes n SET n.n = 1 WHERE n.text LIKE '%50!%%' ESCAPE '!'"},
                              {"UPDATE notes n SET n.n = ? WHERE n.text LIKE ? ESCAPE '!'",
                               "UPDATE notes AS n SET n = ? WHERE n.text LIKE ? ESCAPE '!'",
                               "UPDATE notes AS n SET n = ? WHERE n.text LIKE ? ESCAPE '!'",
                               "UPDATE notes n SET n.n = ? WHERE n.text LIKE ? ESCAPE '!'"},
                              {Number("1"), Text("%50!%%")}}},
    });
    using DeleteCase = buildertest::StatementCase<clsDELETE>;
    buildertest::ExpectStatementCases<clsDELETE>({
        DeleteCase{"a LIKE alone is the condition a DELETE needs",
                   [](clsDELETE& d) {
                       d.AddTable("notes");
                       // The one character is itself a wildcard. Unescaped, '%_%' would match any
                       // text that is not empty, and this DELETE would remove far more than the
                       // rows containing an underscore.
                       d.AddConditionLike("text", "_");
                   },
                   Same("DELETE FROM notes WHERE notes.text LIKE '%!_%' ESCAPE '!'",
                        "DELETE FROM notes WHERE notes.text LIKE ? ESCAPE '!'", {Text("%!_%")})},
        DeleteCase{"by the alias, after an IN list",
                   [](clsDELETE& d) {
                       // With an alias the dialects differ most: Standard has no AS, SQLite and
                       // PostgreSQL write AS, and MySQL also names the alias between DELETE and
                       // FROM.
                       d.AddTable("notes", "n");
                       d.AddConditionValueIn("id", {1, 2});
                       d.AddConditionLike("text", "x", lkEquals, true);
                   },
                   Statements{{"DELETE FROM notes n WHERE n.id IN (1, 2) AND n.text NOT LIKE 'x' "
                               "ESCAPE '!'",
                               "DELETE FROM notes AS n WHERE n.id IN (1, 2) AND n.text NOT LIKE "
                               "'x' ESCAPE '!'",
                               "DELETE FROM notes AS n WHERE n.id IN (1, 2) AND n.text NOT LIKE "
                               "'x' ESCAPE '!'",
                               "DELETE n FROM notes AS n WHERE n.id IN (1, 2) AND n.text NOT LIKE "
                               "'x' ESCAPE '!'"},
                              {"DELETE FROM notes n WHERE n.id IN (?, ?) AND n.text NOT LIKE ? "
                               "ESCAPE '!'",
                               "DELETE FROM notes AS n WHERE n.id IN (?, ?) AND n.text NOT LIKE ? "
                               "ESCAPE '!'",
                               "DELETE FROM notes AS n WHERE n.id IN (?, ?) AND n.text NOT LIKE ? "
                               "ESCAPE '!'",
                               "DELETE n FROM notes AS n WHERE n.id IN (?, ?) AND n.text NOT LIKE "
                               "? ESCAPE '!'"},
                              {Number("1"), Number("2"), Text("x")}}},
    });
}

// A code outside the enumeration has to fail the build rather than fall back to some kind of
// match, which in an UPDATE or a DELETE could reach the wrong rows.
TEST(WritesTest, ALikeCodeOutsideOneToFourFailsTheBuild) {
    // The two values directly outside the valid range of 1 to 4, one at each end.
    for (const int code : {0, 5}) {
        SCOPED_TRACE(code);
        const auto eMatch = static_cast<SqlLike>(code);
        const std::string none = "the LIKE code " + std::to_string(code) + " is none of 1 to 4";
        clsSELECT s;
        s.AddTable("notes", "n");
        s.AddSelectColumn("id");
        // A valid condition goes first, so the LIKE is the second and the message must say
        // "condition 2": the number counts all conditions, not the LIKEs alone.
        s.AddConditionValue("id", opGreater, 0);
        // The message shows the column as the statement would write it: the table name notes is
        // resolved to its alias first, giving n.text.
        s.AddConditionLike("text", "x", eMatch, false, {}, "notes");
        ExpectBuilds(s, Everywhere(Fails("condition 2 (n.text): " + none)));
        clsUPDATE u;
        u.AddTable("notes");
        u.AddUpdateValue("done", true);
        // The SET item is not counted, so this is condition 1. The NOT flag does not save a wrong
        // code from the check.
        u.AddConditionLike("text", "x", eMatch, true);
        ExpectBuilds(u, Everywhere(Fails("condition 1 (notes.text): " + none)));
        clsDELETE d;
        d.AddTable("notes", "n");
        d.AddConditionLike("text", "x", eMatch);
        ExpectBuilds(d, Everywhere(Fails("condition 1 (n.text): " + none)));
    }
}

// ---- Values from std::optional -----------------------------------------------

// Every type SqlValue takes, in an optional too; the types it refuses, in
// an optional neither.
static_assert(std::is_convertible_v<std::nullopt_t, SqlValue>);
static_assert(std::is_convertible_v<std::optional<std::string>, SqlValue>);
static_assert(std::is_convertible_v<std::optional<std::string_view>, SqlValue>);
static_assert(std::is_convertible_v<std::optional<const char*>, SqlValue>);
static_assert(std::is_convertible_v<std::optional<char>, SqlValue>);
static_assert(std::is_convertible_v<std::optional<int>, SqlValue>);
static_assert(std::is_convertible_v<std::optional<long>, SqlValue>);
static_assert(std::is_convertible_v<std::optional<long long>, SqlValue>);
static_assert(std::is_convertible_v<std::optional<unsigned>, SqlValue>);
static_assert(std::is_convertible_v<std::optional<unsigned long>, SqlValue>);
static_assert(std::is_convertible_v<std::optional<unsigned long long>, SqlValue>);
static_assert(std::is_convertible_v<std::optional<double>, SqlValue>);
static_assert(std::is_convertible_v<std::optional<bool>, SqlValue>);
static_assert(std::is_convertible_v<std::optional<year_month_day>, SqlValue>);
static_assert(std::is_convertible_v<std::optional<local_seconds>, SqlValue>);
// The lines above convert a temporary; this one makes sure that an optional the caller goes on
// using, and may not change, converts too.
static_assert(std::is_convertible_v<const std::optional<int>&, SqlValue>);
// These character types would turn into numbers by the language's own conversions if nothing
// stopped them. Testing the trait requires that the conversion does not exist at all: a
// constructor that merely failed to compile in its body would still count as convertible.
static_assert(!std::is_convertible_v<std::optional<signed char>, SqlValue>);
static_assert(!std::is_convertible_v<std::optional<unsigned char>, SqlValue>);
static_assert(!std::is_convertible_v<std::optional<wchar_t>, SqlValue>);
static_assert(!std::is_convertible_v<std::optional<char8_t>, SqlValue>);

// Compares the SqlValue made from an optional with the one made from the plain value. Being equal,
// they need no tests of their own for how they are written.
TEST(WritesTest, AnOptionalIsWhatItHoldsOrANull) {
    EXPECT_EQ(SqlValue::Null(), SqlValue(std::nullopt));
    EXPECT_EQ(SqlValue::Null(), SqlValue(std::optional<int>{}));
    EXPECT_EQ(SqlValue::Null(), SqlValue(std::optional<std::string>{}));
    EXPECT_EQ(SqlValue(7), SqlValue(std::optional<int>{7}));
    // The sign and the wide type have to survive the way through the optional.
    EXPECT_EQ(SqlValue(-7LL), SqlValue(std::optional<long long>{-7}));
    EXPECT_EQ(SqlValue(false), SqlValue(std::optional<bool>{false}));
    EXPECT_EQ(SqlValue("x"), SqlValue(std::optional<std::string>{"x"}));
    EXPECT_EQ(SqlValue(""), SqlValue(std::optional<std::string>{""}));  // a text, no null
    EXPECT_EQ(SqlValue('Y'), SqlValue(std::optional<char>{'Y'}));
    EXPECT_EQ(SqlValue(kMay6At), SqlValue(std::optional<local_seconds>{kMay6At}));
    // A hundred characters are too long for the small buffer inside common std::string
    // implementations, so the move hands over allocated memory. The moved optional is not read
    // afterwards.
    std::optional<std::string> moved = std::string(100, 'a');
    EXPECT_EQ(SqlValue(std::string(100, 'a')), SqlValue(std::move(moved)));
}

TEST(WritesTest, TheTypedOperationsWriteAnEmptyOptionalAsANull) {
    using InsertStatementCase = buildertest::StatementCase<clsINSERT>;
    buildertest::ExpectStatementCases<clsINSERT>({
        InsertStatementCase{
            "AddColumnValue",
            [](clsINSERT& i) {
                i.AddTable("t");
                // The column stays in the list with NULL as its value. An empty optional is a
                // null, not nothing: SqlValue() would have dropped the column from the INSERT.
                i.AddColumnValue("a", std::optional<int>{});
                i.AddColumnValue("b", std::optional<long long>{7});
                // A bare std::nullopt has no type of its own to say what is missing and gives the
                // same NULL.
                i.AddColumnValue("c", std::nullopt);
                i.AddColumnValue("d", std::optional<std::string>{"x"});
                // A false inside an optional is a value. It is written as FALSE or 0 and bound as
                // Boolean("0"), and must not be mistaken for an empty optional. Of the seven
                // columns four take a placeholder.
                i.AddColumnValue("e", std::optional<bool>{false});
                i.AddColumnValue("f", std::optional<year_month_day>{kMarch1});
                i.AddColumnValue("g", std::optional<double>{});
            },
            Statements{
                {"INSERT INTO t(a, b, c, d, e, f, g) VALUES(NULL, 7, NULL, 'x', 0, '03/01/2024', "
                 "NULL)",
                 "INSERT INTO t(a, b, c, d, e, f, g) VALUES(NULL, 7, NULL, 'x', 0, '2024-03-01', "
                 "NULL)",
                 "INSERT INTO t(a, b, c, d, e, f, g) VALUES(NULL, 7, NULL, 'x', FALSE, "
                 "'2024-03-01', NULL)",
                 "INSERT INTO t(a, b, c, d, e, f, g) VALUES(NULL, 7, NULL, 'x', 0, '2024-03-01', "
                 "NULL)"},
                {"INSERT INTO t(a, b, c, d, e, f, g) VALUES(NULL, ?, NULL, ?, ?, ?, NULL)",
                 "INSERT INTO t(a, b, c, d, e, f, g) VALUES(NULL, ?, NULL, ?, ?, ?, NULL)",
                 "INSERT INTO t(a, b, c, d, e, f, g) VALUES(NULL, ?, NULL, ?, ?, ?, NULL)",
                 "INSERT INTO t(a, b, c, d, e, f, g) VALUES(NULL, ?, NULL, ?, ?, ?, NULL)"},
                {Number("7"), Text("x"), Boolean("0"), Date("2024-03-01")}}},
    });
    using UpdateCase = buildertest::StatementCase<clsUPDATE>;
    buildertest::ExpectStatementCases<clsUPDATE>({
        UpdateCase{"AddUpdateValue, AddConditionValue with = and <>, a slot",
                   [](clsUPDATE& u) {
                       u.AddTable("t");
                       // In a SET item a null is assigned with = NULL; in the conditions below the
                       // same null has to change the operator instead.
                       u.AddUpdateValue("due", std::optional<year_month_day>{});
                       u.AddUpdateValue("n", std::optional<int>{3});
                       // As owner = NULL is true for no row, the builder writes IS NULL for
                       // opEqual and, in the next call, IS NOT NULL for opNotEqual. Neither takes
                       // a parameter.
                       u.AddConditionValue("owner", opEqual, std::optional<std::string>{});
                       u.AddConditionValue("k", opNotEqual, std::nullopt);
                       // The builder does not interpret free text, so the null goes into its slot
                       // as it is: x = NULL, not IS NULL. The parentheses around the text keep its
                       // OR from breaking up the AND of the conditions before it.
                       u.AddConditionText("x = {} OR y = {}",
                                          {std::optional<int>{}, std::optional<int>{4}});
                   },
                   Statements{{"UPDATE t SET t.due = NULL, t.n = 3 WHERE t.owner IS NULL AND t.k "
                               "IS NOT NULL AND (x = NULL OR y = 4)",
                               "UPDATE t SET due = NULL, n = 3 WHERE t.owner IS NULL AND t.k IS "
                               "NOT NULL AND (x = NULL OR y = 4)",
                               "UPDATE t SET due = NULL, n = 3 WHERE t.owner IS NULL AND t.k IS "
                               "NOT NULL AND (x = NULL OR y = 4)",
                               "UPDATE t SET t.due = NULL, t.n = 3 WHERE t.owner IS NULL AND t.k "
                               "IS NOT NULL AND (x = NULL OR y = 4)"},
                              {"UPDATE t SET t.due = NULL, t.n = ? WHERE t.owner IS NULL AND t.k "
                               "IS NOT NULL AND (x = NULL OR y = ?)",
                               "UPDATE t SET due = NULL, n = ? WHERE t.owner IS NULL AND t.k IS "
                               "NOT NULL AND (x = NULL OR y = ?)",
                               "UPDATE t SET due = NULL, n = ? WHERE t.owner IS NULL AND t.k IS "
                               "NOT NULL AND (x = NULL OR y = ?)",
                               "UPDATE t SET t.due = NULL, t.n = ? WHERE t.owner IS NULL AND t.k "
                               "IS NOT NULL AND (x = NULL OR y = ?)"},
                              {Number("3"), Number("4")}}},
    });
    using SelectCase = buildertest::StatementCase<clsSELECT>;
    buildertest::ExpectStatementCases<clsSELECT>({
        SelectCase{"AddConditionValueIn of optionals that hold values; AddConditionValue",
                   [](clsSELECT& s) {
                       s.AddTable("t");
                       s.AddSelectColumn("id");
                       // Optionals that hold values are listed like plain numbers. One empty
                       // element would fail the build, which the next test checks.
                       s.AddConditionValueIn("id", std::vector<std::optional<int>>{3, 5});
                       s.AddConditionValue("due", opEqual, std::optional<local_seconds>{});
                   },
                   Same("SELECT id FROM t  WHERE id IN (3, 5) AND due IS NULL",
                        "SELECT id FROM t  WHERE id IN (?, ?) AND due IS NULL",
                        {Number("3"), Number("5")})},
    });
    using DeleteCase = buildertest::StatementCase<clsDELETE>;
    buildertest::ExpectStatementCases<clsDELETE>({
        DeleteCase{
            "AddConditionValue",
            [](clsDELETE& d) {
                d.AddTable("t");
                // A condition without a parameter still counts as the condition of the DELETE, so
                // the text and the parameter list are the same in both ways of building.
                d.AddConditionValue("due", opEqual, std::optional<year_month_day>{});
            },
            Same("DELETE FROM t WHERE t.due IS NULL", "DELETE FROM t WHERE t.due IS NULL", {})},
    });
}

// Where a null fails, an empty optional fails the same way.
TEST(WritesTest, AnEmptyOptionalFailsWhereANullFails) {
    // Builds both builders in each dialect and way. It first demands a failure, since two equal
    // successes would prove nothing here, and then compares the whole statements, so the reasons
    // must agree as well.
    const auto same = [](const auto& withOptional, const auto& withNull) {
        for (const SqlDialect d : kDialects) {
            SCOPED_TRACE(DialectName(d));
            for (const Way w : {Way::Literal, Way::Parameters}) {
                const SqlStatement st = Built(withOptional, d, w);
                EXPECT_TRUE(Failed(st)) << st.text;
                EXPECT_EQ(Built(withNull, d, w), st);
            }
        }
    };
    {
        SCOPED_TRACE("an IN list");
        clsSELECT a;
        clsSELECT b;
        a.AddTable("t");
        b.AddTable("t");
        // The 3 in front is a valid element, so the failure comes from the second one alone. The
        // other builder gets the same list with an explicit null.
        a.AddConditionValueIn("id", std::vector<std::optional<int>>{3, std::nullopt});
        b.AddConditionValueIn("id", {3, SqlValue::Null()});
        same(a, b);
        // The comparison above shows only that both builders fail alike. Here the message itself
        // is checked: the null is value 2, counted from 1, of condition 1.
        EXPECT_EQ("condition 1 (id): value 2: a null, which an IN list cannot hold (write IS NULL)",
                  Built(a, SqlDialect::MySQL, Way::Literal).error);
    }
    {
        SCOPED_TRACE("compared with <");
        clsDELETE a;
        clsDELETE b;
        a.AddTable("t");
        b.AddTable("t");
        // The optional could hold a double, but an empty one carries no number: the outcome is
        // that of SqlValue::Null() with the same operator.
        a.AddConditionValue("n", opLess, std::optional<double>{});
        b.AddConditionValue("n", opLess, SqlValue::Null());
        same(a, b);
    }
}

// ---- Date-times by their kind --------------------------------------------------

TEST(WritesTest, ADateTimeByItsKindKeepsItsTimeAndDtDateDoesNot) {
    using InsertStatementCase = buildertest::StatementCase<clsINSERT>;
    buildertest::ExpectStatementCases<clsINSERT>({
        InsertStatementCase{
            "by kind, as dtDate, and at midnight",
            [](clsINSERT& i) {
                i.AddTable("t");
                // No type code is given, so the kind of the value decides: a local_seconds is
                // written with its time of day and bound as a DateTime.
                i.AddColumnValue("at", kMay6At);
                i.AddColumn("day");
                // The same moment with dtDate loses its time: the literal is the day alone and the
                // parameter a Date. The code given by the caller wins over the kind of the value.
                i.AddValue(kMay6At, dtDate);
                // A time of zero is still a time. Were it dropped, the column would receive a date
                // for some values and a date-time for others.
                i.AddColumnValue("mid", kMay6Midnight);
            },
            Statements{{"INSERT INTO t(at, day, mid) VALUES('05/06/2024 07:08:09', '05/06/2024', "
                        "'05/06/2024 00:00:00')",
                        "INSERT INTO t(at, day, mid) VALUES('2024-05-06 07:08:09', '2024-05-06', "
                        "'2024-05-06 00:00:00')",
                        // PostgreSQL names the type, or a date column would read a date.
                        "INSERT INTO t(at, day, mid) VALUES(TIMESTAMP '2024-05-06 07:08:09', "
                        "'2024-05-06', TIMESTAMP '2024-05-06 00:00:00')",
                        "INSERT INTO t(at, day, mid) VALUES('2024-05-06 07:08:09', '2024-05-06', "
                        "'2024-05-06 00:00:00')"},
                       {"INSERT INTO t(at, day, mid) VALUES(?, ?, ?)",
                        "INSERT INTO t(at, day, mid) VALUES(?, ?, ?)",
                        "INSERT INTO t(at, day, mid) VALUES(?, ?, ?)",
                        "INSERT INTO t(at, day, mid) VALUES(?, ?, ?)"},
                       {DateTime("2024-05-06 07:08:09"), Date("2024-05-06"),
                        DateTime("2024-05-06 00:00:00")}}},
    });
    // The last second of a year: rounding up, or a shift by a time zone, would change the second,
    // the day and the year at once in the expected text.
    const local_seconds lastSecond = local_days{year{2023} / 12 / 31} + 23h + 59min + 59s;
    using UpdateCase = buildertest::StatementCase<clsUPDATE>;
    buildertest::ExpectStatementCases<clsUPDATE>({
        UpdateCase{"a SET item, a comparison and a slot by kind; a condition as dtDate",
                   [&](clsUPDATE& u) {
                       u.AddTable("t");
                       u.AddUpdateValue("at", kMay6At);
                       u.AddConditionValue("made", opLess, lastSecond);
                       // Cut to its day, the value stays on the last day of December: dtDate drops
                       // the time and does not round to the nearest day.
                       u.AddConditionColumn("day", opEqual, lastSecond, dtDate);
                       // A slot in free text has no column or type code to go by, so the kind of
                       // the value decides here too, and PostgreSQL again gets TIMESTAMP before
                       // the literal.
                       u.AddConditionText("seen >= {}", {kMay6Midnight});
                   },
                   Statements{{"UPDATE t SET t.at = '05/06/2024 07:08:09' WHERE t.made < "
                               "'12/31/2023 23:59:59' AND t.day = '12/31/2023' AND (seen >= "
                               "'05/06/2024 00:00:00')",
                               "UPDATE t SET at = '2024-05-06 07:08:09' WHERE t.made < "
                               "'2023-12-31 23:59:59' AND t.day = '2023-12-31' AND (seen >= "
                               "'2024-05-06 00:00:00')",
                               "UPDATE t SET at = TIMESTAMP '2024-05-06 07:08:09' WHERE t.made < "
                               "TIMESTAMP '2023-12-31 23:59:59' AND t.day = '2023-12-31' AND "
                               "(seen >= TIMESTAMP '2024-05-06 00:00:00')",
                               "UPDATE t SET t.at = '2024-05-06 07:08:09' WHERE t.made < "
                               "'2023-12-31 23:59:59' AND t.day = '2023-12-31' AND (seen >= "
                               "'2024-05-06 00:00:00')"},
                              {"UPDATE t SET t.at = ? WHERE t.made < ? AND t.day = ? AND (seen >= "
                               "?)",
                               "UPDATE t SET at = ? WHERE t.made < ? AND t.day = ? AND (seen >= ?)",
                               "UPDATE t SET at = ? WHERE t.made < ? AND t.day = ? AND (seen >= ?)",
                               "UPDATE t SET t.at = ? WHERE t.made < ? AND t.day = ? AND (seen >= "
                               "?)"},
                              {DateTime("2024-05-06 07:08:09"), DateTime("2023-12-31 23:59:59"),
                               Date("2023-12-31"), DateTime("2024-05-06 00:00:00")}}},
    });
}

// ---- Constructors that take the table ----------------------------------------

// Every build of `b` is that of `expected`.
template <class Builder>
void ExpectSameBuilds(const Builder& b, const Builder& expected) {
    // Compares two builders with each other and not with a written text, so it also holds where
    // both fail: the errors then have to be equal.
    for (const SqlDialect d : kDialects) {
        SCOPED_TRACE(DialectName(d));
        for (const Way w : {Way::Literal, Way::Parameters})
            EXPECT_EQ(Built(expected, d, w), Built(b, d, w));
    }
    EXPECT_EQ(Shown(PlainBuild(expected)), Shown(PlainBuild(b)));
}

// The trait tests implicit conversion, so these lines keep the constructors explicit. Otherwise a
// plain string could turn into a builder unnoticed, for instance as the argument of a call that
// takes a SELECT.
static_assert(!std::is_convertible_v<std::string_view, clsSELECT>);
static_assert(!std::is_convertible_v<const char*, clsINSERT>);
static_assert(!std::is_convertible_v<std::string_view, clsUPDATE>);
static_assert(!std::is_convertible_v<const char*, clsDELETE>);

TEST(WritesTest, AConstructorWithATableIsAddTableOnANewBuilder) {
    {
        SCOPED_TRACE("SELECT with an alias, which a later column resolves");
        clsSELECT s("items", "i");
        // The column names the table and comes out as i.id, so the constructor has recorded the
        // alias in the same way as AddTable and not merely written it into the text.
        s.AddSelectColumn("id", "items");
        ExpectStatements(s, Same("SELECT i.id FROM items  i", "SELECT i.id FROM items  i", {}));
    }
    {
        SCOPED_TRACE("SELECT without an alias, a second table after it");
        clsSELECT s("items");
        // The constructor's table does not close the list: a table added later follows it after a
        // comma. Without an alias, items itself is the prefix of the column.
        s.AddTable("lists", "l");
        s.AddSelectColumn("id", "items");
        ExpectStatements(s, Same("SELECT items.id FROM items ,  lists  l",
                                 "SELECT items.id FROM items ,  lists  l", {}));
    }
    {
        SCOPED_TRACE("SELECT of an empty name: no table");
        clsSELECT s("", "x");
        s.AddTable("u");
        // Asks for the alias x. Had the constructor kept it from the empty table, the column would
        // be x.id; the bare id shows that the alias was dropped together with the name.
        s.AddSelectColumn("id", "", "", "x");
        ExpectStatements(s, Same("SELECT id FROM u ", "SELECT id FROM u ", {}));
    }
    {
        SCOPED_TRACE("INSERT");
        clsINSERT i("t");
        i.AddColumnValue("a", 1);
        ExpectStatements(
            i, Same("INSERT INTO t(a) VALUES(1)", "INSERT INTO t(a) VALUES(?)", {Number("1")}));
    }
    {
        SCOPED_TRACE("UPDATE with an alias");
        // The alias reaches both the SET column and the condition, with the same differences
        // between the dialects as after AddTable: SQLite and PostgreSQL write AS and leave the SET
        // column bare.
        clsUPDATE u("t", "a");
        u.AddUpdateValue("n", 1);
        u.AddConditionValue("id", opEqual, 2);
        ExpectStatements(
            u,
            Statements{
                {"UPDATE t a SET a.n = 1 WHERE a.id = 2", "UPDATE t AS a SET n = 1 WHERE a.id = 2",
                 "UPDATE t AS a SET n = 1 WHERE a.id = 2", "UPDATE t a SET a.n = 1 WHERE a.id = 2"},
                {"UPDATE t a SET a.n = ? WHERE a.id = ?", "UPDATE t AS a SET n = ? WHERE a.id = ?",
                 "UPDATE t AS a SET n = ? WHERE a.id = ?", "UPDATE t a SET a.n = ? WHERE a.id = ?"},
                {Number("1"), Number("2")}});
    }
    {
        SCOPED_TRACE("DELETE with an alias");
        // MySQL's text needs the alias in three places, DELETE a FROM t AS a WHERE a.id, which all
        // come from this one argument.
        clsDELETE d("t", "a");
        d.AddConditionValue("id", opEqual, 2);
        ExpectStatements(
            d,
            Statements{{"DELETE FROM t a WHERE a.id = 2", "DELETE FROM t AS a WHERE a.id = 2",
                        "DELETE FROM t AS a WHERE a.id = 2", "DELETE a FROM t AS a WHERE a.id = 2"},
                       {"DELETE FROM t a WHERE a.id = ?", "DELETE FROM t AS a WHERE a.id = ?",
                        "DELETE FROM t AS a WHERE a.id = ?", "DELETE a FROM t AS a WHERE a.id = ?"},
                       {Number("2")}});
    }
    {
        // AddTable of an empty name changes nothing, not even the alias.
        SCOPED_TRACE("empty names: a new builder");
        // Each of these is paired with a default-constructed builder of the same type below, and
        // the two get identical calls, so any difference can only come from the constructor's
        // arguments.
        clsINSERT insert("");
        clsUPDATE update("", "a");
        clsDELETE remove("", "a");
        clsINSERT newInsert;
        clsUPDATE newUpdate;
        clsDELETE newRemove;
        for (clsINSERT* i : {&insert, &newInsert})
            i->AddColumnValue("x", 1);
        for (clsUPDATE* u : {&update, &newUpdate}) {
            u->AddUpdateValue("n", 1);
            // If the alias "a" had survived the empty name, this condition or the SET item could
            // be written with it as a prefix, and the two UPDATE builders would no longer agree.
            u->AddConditionValue("id", opEqual, 2);
        }
        for (clsDELETE* d : {&remove, &newRemove})
            d->AddConditionValue("id", opEqual, 2);
        ExpectSameBuilds(insert, newInsert);
        ExpectSameBuilds(update, newUpdate);
        ExpectSameBuilds(remove, newRemove);
    }
}

}  // namespace
}  // namespace tolvane
