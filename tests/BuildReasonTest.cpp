// Why a build failed: the one-line reason every builder gives, in every
// dialect, through BuildX(dialect, strError) and through the `error` of a
// build with parameters; the builds that succeed leave no reason, the
// builds without strError stay silent, and a failed build changes nothing.
#include <tolvane/SqlRender.h>
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>

#include "BuilderTestSupport.h"
#include "Builds.h"
#include "DialectSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tolvane {
namespace {

using buildertest::kListLimit;
using buildertest::Shown;
using dialectcheck::DialectName;
using dialectcheck::kDialects;
using testsupport::Built;
using testsupport::Failed;
using testsupport::NameOf;
using testsupport::PlainBuild;
using testsupport::Way;

constexpr SqlDialect kStandard = SqlDialect::Standard;
constexpr SqlDialect kSQLite = SqlDialect::SQLite;
constexpr SqlDialect kPostgreSQL = SqlDialect::PostgreSQL;
constexpr SqlDialect kMySQL = SqlDialect::MySQL;

using AnyBuilder = std::variant<clsINSERT, clsUPDATE, clsSELECT, clsDELETE>;

// BuildX(dialect, strError) and BuildX(dialect) of each builder.
std::string BuildWithReason(const clsINSERT& b, SqlDialect d, std::string& e) {
    // One overloaded name for the four builders lets the generic lambdas in ExpectReasons and
    // ExpectCases build whatever type the variant holds.
    return b.BuildINSERT(d, e);
}
std::string BuildWithReason(const clsUPDATE& b, SqlDialect d, std::string& e) {
    return b.BuildUPDATE(d, e);
}
std::string BuildWithReason(const clsSELECT& b, SqlDialect d, std::string& e) {
    return b.BuildSELECT(d, e);
}
std::string BuildWithReason(const clsDELETE& b, SqlDialect d, std::string& e) {
    return b.BuildDELETE(d, e);
}
// The form without strError has to give the same text as the form with it, which for a failed
// build is the empty text.
std::string BuildSilently(const clsINSERT& b, SqlDialect d) {
    return b.BuildINSERT(d);
}
std::string BuildSilently(const clsUPDATE& b, SqlDialect d) {
    return b.BuildUPDATE(d);
}
std::string BuildSilently(const clsSELECT& b, SqlDialect d) {
    return b.BuildSELECT(d);
}
std::string BuildSilently(const clsDELETE& b, SqlDialect d) {
    return b.BuildDELETE(d);
}

// How much of a reason the header contracts pin: all of it, its start (the
// list, position and column, or the rule's own words) with more after it,
// or some words within it.
enum class Match { Whole, Start, Within };

// A build that fails, and its reason.
struct Failure {
    SqlDialect dialect;
    Way way;
    std::string reason;
    // Rows that say nothing about the match pin the complete reason, so a changed word in it fails
    // the test.
    Match match = Match::Whole;
};

using Failures = std::vector<Failure>;

// Gives one entry for each pair of dialect and way, all with the same reason: two dialects and two
// ways make four entries.
Failures In(std::initializer_list<SqlDialect> dialects, std::initializer_list<Way> ways,
            const std::string& reason, Match match = Match::Whole) {
    Failures failures;
    for (const SqlDialect d : dialects)
        for (const Way w : ways)
            failures.push_back({d, w, reason, match});
    return failures;
}
// Names the four dialects itself instead of reading kDialects. A dialect found only in kDialects
// would get no entry here, and ExpectReasons would then expect its build to succeed.
Failures Everywhere(const std::string& reason, Match match = Match::Whole) {
    return In({kStandard, kSQLite, kPostgreSQL, kMySQL}, {Way::Literal, Way::Parameters}, reason,
              match);
}
// Joins lists whose reasons differ by dialect, such as a SET column that is d in one and t.d in
// another. If a pair stood in both, FailureAt would find the left one.
Failures operator+(Failures a, const Failures& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The reason of a build with parameters whose text the engine would read
// with another count of placeholders than it has parameters.
Failures Misread(std::initializer_list<SqlDialect> dialects, const std::string& counts) {
    // Only the build with parameters is listed, so the literal build of the same text is expected
    // to succeed. The reason is pinned up to the colon, and ExpectReason asks for something after
    // it.
    Failures failures;
    for (const SqlDialect d : dialects)
        failures.push_back({d, Way::Parameters,
                            std::string(DialectName(d)) + " would read " + counts + ": ",
                            Match::Start});
    return failures;
}

// One row: a builder whose builds fail where `failures` say (every other
// build succeeds), what removes the cause, and the Standard literal build
// once it is gone.
struct ReasonCase {
    const char* name;
    // Makes a new builder at each call, so a case never starts from the state another one left.
    std::function<AnyBuilder()> make;
    Failures failures;
    // Has to leave a builder that builds in every dialect and both ways, not just in those that
    // failed, since ExpectCases then expects no failure at all.
    std::function<void(AnyBuilder&)> cure;
    // Compared in full, so the double space after a SELECT's table and the trailing space after a
    // custom condition belong to the expected text.
    std::string cured;
};

// B must be written out at the call, because a lambda is no std::function and the compiler cannot
// deduce B from it. The calls are captured by value, as the returned function outlives the
// parameter.
template <class B>
std::function<AnyBuilder()> Make(std::function<void(B&)> calls) {
    return [calls] {
        B b;
        calls(b);
        return AnyBuilder(std::move(b));
    };
}
template <class B>
std::function<void(AnyBuilder&)> Cure(std::function<void(B&)> calls) {
    // std::get throws std::bad_variant_access if B is not the builder type that the case's make
    // function put into the variant.
    return [calls](AnyBuilder& any) { calls(std::get<B>(any)); };
}

// A null result means that the build for this dialect and way is expected to succeed, so a pair
// forgotten in a case shows up as an unexpected failure.
const Failure* FailureAt(const Failures& failures, SqlDialect d, Way w) {
    for (const Failure& f : failures)
        if (f.dialect == d && f.way == w) return &f;
    return nullptr;
}

void ExpectReason(const Failure& f, const std::string& reason) {
    EXPECT_EQ(std::string::npos, reason.find('\n')) << "a reason is one line: " << reason;
    switch (f.match) {
        case Match::Whole:
            EXPECT_EQ(f.reason, reason);
            break;
        case Match::Start:
            // substr stops at the end of a shorter reason, so a reason cut short fails the
            // comparison instead of throwing.
            EXPECT_EQ(f.reason, reason.substr(0, f.reason.size())) << reason;
            // Start demands text after the pinned part; a reason that ends right there belongs
            // under Whole.
            EXPECT_LT(f.reason.size(), reason.size()) << "nothing after " << f.reason;
            break;
        case Match::Within:
            EXPECT_NE(std::string::npos, reason.find(f.reason)) << reason;
            break;
    }
}

// Every dialect, both ways: a failed build gives no text and its reason, a
// build that succeeds a text and no reason, even where strError held one
// before; the silent builds give the same texts.
void ExpectReasons(const AnyBuilder& any, const Failures& failures) {
    std::visit(
        [&](const auto& b) {
            for (const SqlDialect d : kDialects) {
                for (const Way w : {Way::Literal, Way::Parameters}) {
                    SCOPED_TRACE(testing::Message() << DialectName(d) << ", " << NameOf(w));
                    const Failure* f = FailureAt(failures, d, w);
                    if (w == Way::Literal) {
                        // The leftover text makes both outcomes visible: a failure must replace it
                        // with the new reason, and a success must empty it.
                        std::string reason = "left from an earlier build";
                        const std::string text = BuildWithReason(b, d, reason);
                        // Compared whether or not the build fails, so asking for a reason may not
                        // change the text.
                        EXPECT_EQ(Shown(text), Shown(BuildSilently(b, d)));
                        if (f) {
                            EXPECT_EQ("", text);
                            ExpectReason(*f, reason);
                        } else {
                            EXPECT_NE("", text);
                            EXPECT_EQ("", reason);
                        }
                    } else {
                        // A build with parameters reports through the statement it returns, so
                        // there is no string from the caller whose old content would have to be
                        // cleared.
                        const SqlStatement st = Built(b, d, Way::Parameters);
                        if (f) {
                            EXPECT_TRUE(Failed(st)) << st.text;
                            ExpectReason(*f, st.error);
                        } else {
                            EXPECT_NE("", st.text);
                            EXPECT_EQ("", st.error);
                        }
                    }
                }
            }
            EXPECT_EQ(Shown(BuildSilently(b, kStandard)), Shown(PlainBuild(b)));
        },
        any);
}

// Each case's builds fail as it says, twice, since a failed build changes
// nothing; once cured, every build succeeds.
template <std::size_t N>
void ExpectCases(const ReasonCase (&cases)[N]) {
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.name);
        AnyBuilder builder = c.make();
        // Also shows that building used nothing up, since the second round runs on the same
        // builder and not on a fresh one.
        ExpectReasons(builder, c.failures);
        // A failed build changes nothing: the same builds, the same reasons.
        ExpectReasons(builder, c.failures);
        c.cure(builder);
        // An empty list means that every dialect must now succeed both ways. A cure therefore also
        // has to drop what a single dialect refuses, such as a FULL JOIN on MySQL.
        ExpectReasons(builder, {});
        std::visit(
            [&](const auto& b) {
                std::string reason = "left from an earlier build";
                EXPECT_EQ(Shown(c.cured), Shown(BuildWithReason(b, kStandard, reason)));
                EXPECT_EQ("", reason);
            },
            builder);
    }
}

TEST(BuildReasonTest, EveryFailedBuildSaysWhy) {
    using std::chrono::year;
    // The length is given because the constructor from a plain C string would stop at the NUL and
    // keep only "a".
    const std::string nul("a\0b", 3);
    // The common tail of both lone brace reasons; the rows put "(write {{" or "(write }}" before
    // it.
    const std::string lone = " for a brace, {} for a value)";
    // 32767 is one more than kListLimit, the smallest count that fails. The same words are
    // expected whether the entries are comparisons alone or a mix of kinds.
    const std::string tooLong =
        "the condition list holds 32767 entries; a build takes at most 32766";
    const ReasonCase cases[] = {
        // clsINSERT
        {"INSERT: a value that is no boolean", Make<clsINSERT>([](clsINSERT& i) {
             i.AddTable("t");
             i.AddColumn("a");
             i.AddColumn("b");
             i.AddValue("x");
             // The valid "x" before it makes this value 2, which shows that values are counted
             // from 1 and that the reason names the failing one.
             i.AddValue("yes", dtBoolean);
         }),
         Everywhere("value 2: the text \"yes\" is no boolean"), Cure<clsINSERT>([](clsINSERT& i) {
             // ClearSQL keeps the table of an INSERT, so the cure adds only the column and the
             // value and still gets "INSERT INTO t".
             i.ClearSQL();
             i.AddColumn("a");
             i.AddValue("x");
         }),
         "INSERT INTO t(a) VALUES('x')"},
        {"INSERT: a NUL byte fails only the literal of SQLite and PostgreSQL",
         Make<clsINSERT>([&nul](clsINSERT& i) {
             i.AddTable("t");
             // Only literal text has to spell the NUL out. With parameters the value travels
             // beside the text, so those builds succeed in all four dialects.
             i.AddValue(nul);
         }),
         In({kSQLite, kPostgreSQL}, {Way::Literal}, "value 1: ", Match::Start),
         Cure<clsINSERT>([](clsINSERT& i) {
             i.ClearSQL();
             i.AddValue("ab");
         }),
         "INSERT INTO t VALUES('ab')"},
        {"INSERT: a raw ? is a placeholder to all but PostgreSQL",
         Make<clsINSERT>([](clsINSERT& i) {
             i.AddTable("t");
             i.AddColumn("a");
             // The last argument puts the ? into the text as it stands, without quotes. It is then
             // a placeholder with no parameter, 1 against 0, while PostgreSQL numbers its
             // placeholders $1, $2 and so on.
             i.AddValue("?", dtString, true);
         }),
         Misread({kStandard, kSQLite, kMySQL}, "1 placeholder for 0 parameters"),
         Cure<clsINSERT>([](clsINSERT& i) {
             i.ClearSQL();
             i.AddColumn("a");
             i.AddValue("x");
         }),
         "INSERT INTO t(a) VALUES('x')"},

        // clsUPDATE
        {"UPDATE: a date beyond year 9999, its SET column as each engine gets it",
         Make<clsUPDATE>([](clsUPDATE& u) {
             u.AddTable("t");
             // The first day past the last allowed year. Standard is not among the failures below,
             // so it has to write this date; the other three refuse it.
             u.AddUpdateColumn("d", year{10000} / 1 / 1, dtDate);
             u.AddConditionColumn("id", opEqual, 1, dtNumber);
         }),
         In({kSQLite, kPostgreSQL}, {Way::Literal, Way::Parameters},
            "SET item 1 (d): the date 10000-01-01 lies outside years 1 to 9999") +
             In({kMySQL}, {Way::Literal, Way::Parameters},
                "SET item 1 (t.d): the date 10000-01-01 lies outside years 1 to 9999"),
         Cure<clsUPDATE>([](clsUPDATE& u) {
             u.ClearSQL();
             // The Standard dialect writes month, day and year, so 1 March 2024 becomes
             // 03/01/2024. The old condition went with ClearSQL, which is why no WHERE follows.
             u.AddUpdateColumn("d", year{2024} / 3 / 1, dtDate);
         }),
         "UPDATE t SET t.d = '03/01/2024'"},
        {"UPDATE: the second SET item is no number", Make<clsUPDATE>([](clsUPDATE& u) {
             u.AddTable("t", "a");
             u.AddUpdateColumn("v", "x");
             // The first item is a valid text, so this one is SET item 2. The reason uses alias a
             // instead of table t, and only in the dialects that qualify SET columns: a.n against
             // plain n.
             u.AddUpdateColumn("n", "abc", dtNumber);
         }),
         In({kStandard, kMySQL}, {Way::Literal, Way::Parameters},
            "SET item 2 (a.n): the text \"abc\" is no number") +
             In({kSQLite, kPostgreSQL}, {Way::Literal, Way::Parameters},
                "SET item 2 (n): the text \"abc\" is no number"),
         Cure<clsUPDATE>([](clsUPDATE& u) {
             u.ClearSQL();
             u.AddUpdateColumn("n", 5, dtNumber);
         }),
         "UPDATE t a SET a.n = 5"},
        {"UPDATE: a null in an IN list", Make<clsUPDATE>([](clsUPDATE& u) {
             u.AddTable("t");
             u.AddConditionColumn("a", opEqual, 1, dtNumber);
             // Two counts meet in this reason: the IN list is condition 2 after the comparison
             // above, and the null is value 2 within the list. A custom condition is cure enough,
             // because it keeps the stored conditions from being rendered.
             u.AddConditionIn("z", {1, SqlValue::Null()}, dtNumber);
         }),
         Everywhere("condition 2 (t.z): value 2: a null, which an IN list cannot hold (write IS "
                    "NULL)"),
         Cure<clsUPDATE>([](clsUPDATE& u) { u.AddCustomCondition("z IS NULL"); }),
         "UPDATE t WHERE z IS NULL "},
        {"UPDATE: slots and values differ in number", Make<clsUPDATE>([](clsUPDATE& u) {
             u.AddTable("t");
             // Two slots but one value. The call accepts them and the build reports it. After
             // ClearSQL the table alone still builds, as "UPDATE t".
             u.AddConditionText("a = {} OR b = {}", {1});
         }),
         Everywhere("condition 1: ", Match::Start),
         Cure<clsUPDATE>([](clsUPDATE& u) { u.ClearSQL(); }), "UPDATE t"},
        {"UPDATE: a SET list too long", Make<clsUPDATE>([](clsUPDATE& u) {
             u.AddTable("t");
             // Counting from 0 up to and including kListLimit adds 32767 items, one too many.
             // Repeating the same column is no error to the builder, so the length alone makes the
             // build fail.
             for (std::size_t i = 0; i <= kListLimit; ++i)
                 u.AddUpdateColumn("c", "v");
         }),
         Everywhere("holds 32767 entries; a build takes at most 32766", Match::Within),
         Cure<clsUPDATE>([](clsUPDATE& u) { u.ClearSQL(); }), "UPDATE t"},

        // clsSELECT
        {"SELECT: a condition that is no number, its column with its table",
         Make<clsSELECT>([](clsSELECT& s) {
             s.AddTable("people");
             s.AddSelectColumn("name");
             s.AddConditionColumn("name", opEqual, "x");
             // Only this condition names a table, so its reason reads people.id, where the one
             // before it would be plain name.
             s.AddConditionColumn("id", opEqual, "abc", dtNumber, false, {}, "people");
         }),
         Everywhere("condition 2 (people.id): the text \"abc\" is no number"),
         Cure<clsSELECT>([](clsSELECT& s) { s.AddCustomCondition("id = 1"); }),
         "SELECT name FROM people  WHERE id = 1 "},
        {"SELECT: a null in an IN list after a condition text", Make<clsSELECT>([](clsSELECT& s) {
             // A condition text takes a number like any other condition, which makes the IN list
             // below condition 2. No table is set, and none is needed for the failure to be found.
             s.AddConditionText("a = {}", {1});
             s.AddConditionIn("z", {"x", SqlValue::Null()});
         }),
         Everywhere("condition 2 (z): value 2: a null, which an IN list cannot hold (write IS "
                    "NULL)"),
         Cure<clsSELECT>([](clsSELECT& s) { s.ClearSQL(); }), "SELECT  FROM "},
        {"SELECT: an IN value that is no number, the column alias after the table alias",
         Make<clsSELECT>([](clsSELECT& s) {
             s.AddTable("t", "a");
             // The condition names table t and column id, but the reason shows a.pid: the table's
             // alias stands in for the table and the column's alias for the column.
             s.AddConditionIn("id", {1, "abc"}, dtNumber, false, "pid", "t");
         }),
         Everywhere("condition 1 (a.pid): value 2: the text \"abc\" is no number"),
         Cure<clsSELECT>([](clsSELECT& s) { s.ClearSQL(); }), "SELECT  FROM "},
        {"SELECT: a data type code outside 1 to 5", Make<clsSELECT>([](clsSELECT& s) {
             s.AddConditionText("a = 1");
             // 6 is the first code above the valid range. The cast is needed because the enum has
             // no such name, and the code is refused at the build.
             s.AddConditionIn("id", {1}, static_cast<SqlDataType>(6));
         }),
         Everywhere("condition 2 (id): ", Match::Start),
         Cure<clsSELECT>([](clsSELECT& s) { s.ClearSQL(); }), "SELECT  FROM "},
        {"SELECT: a lone {", Make<clsSELECT>([](clsSELECT& s) {
             // Bytes are counted from 1: a, space, = and space take 1 to 4, so the brace is byte
             // 5.
             s.AddConditionText("a = {");
             // A valid comparison added after the text. The text must still be condition 1, as
             // conditions are numbered by the order of the calls and not by their kind.
             s.AddConditionColumn("b", opEqual, 1, dtNumber);
         }),
         Everywhere("condition 1: the text has a lone { at byte 5 (write {{" + lone),
         Cure<clsSELECT>([](clsSELECT& s) { s.ClearSQL(); }), "SELECT  FROM "},
        {"SELECT: a value that is nothing", Make<clsSELECT>([](clsSELECT& s) {
             s.AddConditionColumn("a", opEqual, "x");
             // SqlValue() is nothing, which is not the same as SqlValue::Null(). A slot cannot be
             // left out of its text, so the build fails.
             s.AddConditionText("b = {}", {SqlValue()});
         }),
         Everywhere("condition 2: ", Match::Start),
         Cure<clsSELECT>([](clsSELECT& s) { s.ClearSQL(); }), "SELECT  FROM "},
        {"SELECT: a NUL byte in a slot fails only the literal of SQLite and PostgreSQL",
         Make<clsSELECT>([&nul](clsSELECT& s) { s.AddConditionText("a = {}", {nul}); }),
         In({kSQLite, kPostgreSQL}, {Way::Literal}, "condition 1: ", Match::Start),
         Cure<clsSELECT>([](clsSELECT& s) { s.ClearSQL(); }), "SELECT  FROM "},
        {"SELECT: a raw ? in a condition text",
         Make<clsSELECT>([](clsSELECT& s) { s.AddConditionText("a = ? AND b = {}", {1}); }),
         Misread({kStandard, kSQLite, kMySQL}, "2 placeholders for 1 parameter"),
         Cure<clsSELECT>([](clsSELECT& s) {
             // Removes the raw ?, which together with the slot's own placeholder made 2 against
             // the single parameter 1. The text comes out in parentheses of its own.
             s.ClearSQL();
             s.AddConditionText("b = {}", {1});
         }),
         "SELECT  FROM  WHERE (b = 1)"},
        {"SELECT: the condition list too long, IN lists and texts counted",
         Make<clsSELECT>([](clsSELECT& s) {
             // Starting at 1 gives 32765 texts; with the comparison and the IN list below that
             // makes 32767. No kind passes the limit alone, so the case fails only if all of them
             // are counted together.
             for (std::size_t i = 1; i < kListLimit; ++i)
                 s.AddConditionText("x");
             s.AddConditionColumn("a", opEqual, 1, dtNumber);
             s.AddConditionIn("id", {1}, dtNumber);
         }),
         Everywhere(tooLong), Cure<clsSELECT>([](clsSELECT& s) { s.AddCustomCondition("c"); }),
         "SELECT  FROM  WHERE c "},

        // clsDELETE
        {"DELETE: no condition, when the IN list and the text stored nothing",
         Make<clsDELETE>([](clsDELETE& d) {
             d.AddTable("t");
             // An empty column name and an empty text store nothing, so the DELETE has no
             // condition and is refused. An IN list without values does count as one: it renders
             // as 1 = 0, which no row meets.
             d.AddConditionIn("", {1}, dtNumber);
             d.AddConditionText("");
         }),
         Everywhere("a DELETE without a condition would delete every row: ", Match::Start),
         Cure<clsDELETE>([](clsDELETE& d) { d.AddConditionIn("id", {}, dtNumber); }),
         "DELETE FROM t WHERE 1 = 0"},
        {"DELETE: an IN value that is no number, its column with the alias",
         Make<clsDELETE>([](clsDELETE& d) {
             d.AddTable("t", "a");
             d.AddConditionColumn("x", opEqual, 1, dtNumber);
             // The condition is number 2 in the statement, but the value is number 1, as each IN
             // list counts its own values.
             d.AddConditionIn("id", {"abc"}, dtNumber);
         }),
         Everywhere("condition 2 (a.id): value 1: the text \"abc\" is no number"),
         Cure<clsDELETE>([](clsDELETE& d) {
             d.ClearSQL();
             // With dtNumber a text that is a number is written without quotes, so "7" gives IN
             // (7).
             d.AddConditionIn("id", {"7"}, dtNumber);
         }),
         "DELETE FROM t a WHERE a.id IN (7)"},
        {"DELETE: a lone } counted in bytes", Make<clsDELETE>([](clsDELETE& d) {
             d.AddTable("t");
             d.AddConditionColumn("a", opEqual, 1, dtNumber);
             // The bytes are 2 for the letter, then space, = and space up to byte 5. The braces at
             // 6 and 7 pair up as one escaped brace, which leaves byte 8; counted in characters it
             // would be 7.
             d.AddConditionText("\xc3\xa9 = }}}");  // e-acute is two bytes
         }),
         Everywhere("condition 2: the text has a lone } at byte 8 (write }}" + lone),
         Cure<clsDELETE>([](clsDELETE& d) {
             d.ClearSQL();
             // A doubled brace is written as a single one, so the cured text ends in one }.
             d.AddConditionText("\xc3\xa9 = }}");
         }),
         "DELETE FROM t WHERE (\xc3\xa9 = })"},
        // Its value would stand inside the caller's quotes, where its own
        // quoting no longer keeps it one value: "'%{}%'" with " OR 1=1 OR ".
        {"DELETE: a slot inside quotes fails both ways", Make<clsDELETE>([](clsDELETE& d) {
             d.AddTable("t");
             // Even a plain 5 is refused here, because the place of the slot decides and not the
             // value.
             d.AddConditionText("a = '{}'", {5});
         }),
         Everywhere("condition 1: a slot stands inside a quoted text, a quoted name or a comment "
                    "of the text, where its value would not stay one value (write {} outside "
                    "quotes: LIKE {} with the pattern as the value)"),
         Cure<clsDELETE>([](clsDELETE& d) {
             d.ClearSQL();
             d.AddConditionText("a = {}", {5});
         }),
         "DELETE FROM t WHERE (a = 5)"},
        {"DELETE: a raw $1 in a condition text", Make<clsDELETE>([](clsDELETE& d) {
             d.AddTable("t");
             // SQLite and PostgreSQL read $1 as a placeholder, which with the slot's own makes 2.
             // To the other two it is none, so their count of 1 is right and they succeed.
             d.AddConditionText("a = $1 OR b = {}", {1});
         }),
         Misread({kSQLite, kPostgreSQL}, "2 placeholders for 1 parameter"),
         Cure<clsDELETE>([](clsDELETE& d) {
             d.ClearSQL();
             d.AddConditionText("b = {}", {1});
         }),
         "DELETE FROM t WHERE (b = 1)"},
        {"DELETE: the condition list too long, column comparisons alone",
         Make<clsDELETE>([](clsDELETE& d) {
             d.AddTable("t");
             // 32767 comparisons and no other kind of condition. The custom condition cures this
             // without ClearSQL, as the long list is then not rendered.
             for (std::size_t i = 0; i <= kListLimit; ++i)
                 d.AddConditionColumn("c", opEqual, 1, dtNumber);
         }),
         Everywhere(tooLong), Cure<clsDELETE>([](clsDELETE& d) { d.AddCustomCondition("1 = 1"); }),
         "DELETE FROM t WHERE 1 = 1 "},
    };
    ExpectCases(cases);
}

// Joins, row limits, rows and RETURNING.
TEST(BuildReasonTest, StatementShapesSayWhy) {
    // Cures call this again after ClearSQL, because a SELECT drops its tables and columns there,
    // while the other builders keep their table.
    const auto items = [](clsSELECT& s) {
        s.AddTable("items", "i");
        s.AddSelectColumn("id", "", "", "i");
    };
    // Ends with AddRow, so the next value opens row 2. If none follows, no empty row is written,
    // as the last use of this helper in a cure shows.
    const auto twoColumns = [](clsINSERT& i) {
        i.AddTable("t");
        i.AddColumn("a");
        i.AddColumn("b");
        i.AddValue("x");
        i.AddValue("y");
        i.AddRow();
    };
    const ReasonCase cases[] = {
        {"SELECT: a join code outside the table", Make<clsSELECT>([&](clsSELECT& s) {
             items(s);
             // A valid join first, so that the bad one must be reported as join 2. The reason
             // names the joined table, lists, and not its alias l.
             s.AddJoin(jnInner, "a", "", "1 = 1");
             s.AddJoin(static_cast<SqlJoin>(6), "lists", "l", "l.id = i.list_id");
         }),
         Everywhere("join 2 (lists): join code 6 is none of 1 to 5"),
         Cure<clsSELECT>([&](clsSELECT& s) {
             s.ClearSQL();
             items(s);
             s.AddJoin(jnLeft, "lists", "l", "l.id = i.list_id");
         }),
         "SELECT i.id FROM items  i LEFT JOIN lists l ON l.id = i.list_id"},
        {"SELECT: a join code of 0", Make<clsSELECT>([&](clsSELECT& s) {
             items(s);
             // 0 lies just below the valid codes as 6 lies just above them, so both ends of the
             // range are tested.
             s.AddJoin(static_cast<SqlJoin>(0), "lists", "", "1 = 1");
         }),
         Everywhere("join 1 (lists): join code 0 is none of 1 to 5"),
         Cure<clsSELECT>([&](clsSELECT& s) {
             s.ClearSQL();
             items(s);
         }),
         "SELECT i.id FROM items  i"},
        {"SELECT: an ON condition on a CROSS join", Make<clsSELECT>([&](clsSELECT& s) {
             items(s);
             // The condition is refused and not quietly dropped, so the caller learns that it
             // would have had no effect.
             s.AddJoin(jnCross, "sizes", "", "1 = 1");
         }),
         Everywhere("join 1 (sizes): a CROSS JOIN takes no ON condition"),
         Cure<clsSELECT>([&](clsSELECT& s) {
             s.ClearSQL();
             items(s);
             s.AddJoin(jnCross, "sizes");
         }),
         "SELECT i.id FROM items  i CROSS JOIN sizes"},
        {"SELECT: a join without an ON condition", Make<clsSELECT>([&](clsSELECT& s) {
             items(s);
             // The reason names the kind of join, here RIGHT JOIN, as well as its position.
             s.AddJoin(jnRight, "lists", "l");
         }),
         Everywhere("join 1 (lists): RIGHT JOIN without an ON condition"),
         Cure<clsSELECT>([&](clsSELECT& s) {
             s.ClearSQL();
             items(s);
             s.AddJoin(jnRight, "lists", "l", "l.id = i.list_id");
         }),
         "SELECT i.id FROM items  i RIGHT JOIN lists l ON l.id = i.list_id"},
        {"SELECT: a join without a FROM table",
         Make<clsSELECT>([](clsSELECT& s) { s.AddJoin(jnInner, "lists", "l", "1 = 1"); }),
         Everywhere("join 1 (lists): INNER JOIN without a FROM table before it"),
         Cure<clsSELECT>([](clsSELECT& s) { s.AddTable("items"); }),
         "SELECT  FROM items  INNER JOIN lists l ON 1 = 1"},
        {"SELECT: a join after two FROM tables", Make<clsSELECT>([&](clsSELECT& s) {
             items(s);
             s.AddTable("owners");
             s.AddJoin(jnLeft, "lists", "l", "l.id = i.list_id");
         }),
         Everywhere("join 1 (lists): LEFT JOIN after 2 FROM tables, which the engines join in "
                    "different ways: give one FROM table and join the others (CROSS JOIN for a "
                    "plain product)"),
         Cure<clsSELECT>([&](clsSELECT& s) {
             s.ClearSQL();
             items(s);
             s.AddJoin(jnLeft, "lists", "l", "l.id = i.list_id");
             // owners moves from the FROM list to a CROSS JOIN without a condition, which leaves a
             // single FROM table before the joins.
             s.AddJoin(jnCross, "owners");
         }),
         "SELECT i.id FROM items  i LEFT JOIN lists l ON l.id = i.list_id CROSS JOIN owners"},
        {"SELECT: no FULL JOIN on MySQL", Make<clsSELECT>([&](clsSELECT& s) {
             items(s);
             // Only MySQL refuses this one. The cure still drops the join altogether, as the cured
             // builder has to build in all four dialects.
             s.AddJoin(jnFull, "lists", "l", "l.id = i.list_id");
         }),
         In({kMySQL}, {Way::Literal, Way::Parameters}, "join 1 (lists): MySQL has no FULL JOIN"),
         Cure<clsSELECT>([&](clsSELECT& s) {
             s.ClearSQL();
             items(s);
         }),
         "SELECT i.id FROM items  i"},
        {"SELECT: a placeholder in an ON condition", Make<clsSELECT>([&](clsSELECT& s) {
             items(s);
             s.AddJoin(jnInner, "lists", "l", "l.id = ?");
         }),
         Misread({kStandard, kSQLite, kMySQL}, "1 placeholder for 0 parameters"),
         Cure<clsSELECT>([&](clsSELECT& s) {
             s.ClearSQL();
             items(s);
             // Inside quotes the ? is text and not a placeholder, so the cured build must count 0
             // and succeed with parameters too.
             s.AddJoin(jnInner, "lists", "l", "l.id = '?'");
         }),
         "SELECT i.id FROM items  i INNER JOIN lists l ON l.id = '?'"},
        // A count alone would pass these: the raw placeholder makes up for
        // the build's own, which the comment hides, and 5 would bind to
        // u.owner with the WHERE clause gone.
        {"SELECT: a raw placeholder and a comment that hides the build's",
         Make<clsSELECT>([](clsSELECT& s) {
             s.AddTable("t");
             // The WHERE clause follows the two dashes on the same line and becomes part of the
             // comment. Engines that read $1 then count 1 for 1 parameter, the right number in the
             // wrong place; the others count 0.
             s.AddJoin(jnInner, "u", "", "u.owner = $1 --");
             s.AddSelectColumn("a");
             s.AddConditionValue("secret", opEqual, 5);
         }),
         In({kSQLite, kPostgreSQL}, {Way::Parameters},
            "would read 1 placeholder for 1 parameter "
            "but not where the build wrote them: ",
            Match::Within) +
             Misread({kStandard, kMySQL}, "0 placeholders for 1 parameter"),
         Cure<clsSELECT>([](clsSELECT& s) {
             s.ClearSQL();
             s.AddTable("t");
             s.AddSelectColumn("a");
             s.AddConditionValue("secret", opEqual, 5);
         }),
         "SELECT a FROM t  WHERE secret = 5"},
        {"SELECT: a negative row limit", Make<clsSELECT>([&](clsSELECT& s) {
             items(s);
             // The offset was not given, and the reason shows it as 0.
             s.AddLimit(-1);
         }),
         Everywhere("the row limit -1 with offset 0 holds a negative number"),
         Cure<clsSELECT>([](clsSELECT& s) { s.AddLimit(0); }),
         "SELECT i.id FROM items  i FETCH FIRST 0 ROWS ONLY"},
        {"SELECT: a negative offset", Make<clsSELECT>([&](clsSELECT& s) {
             items(s);
             // Either number being negative is enough: the limit of 10 is valid, and the reason
             // gives both. ClearSQL then removes the limit together with the rest.
             s.AddLimit(10, -10);
         }),
         Everywhere("the row limit 10 with offset -10 holds a negative number"),
         Cure<clsSELECT>([](clsSELECT& s) { s.ClearSQL(); }), "SELECT  FROM "},
        {"INSERT: rows of different lengths", Make<clsINSERT>([&](clsINSERT& i) {
             twoColumns(i);
             // twoColumns closed row 1, so this value opens row 2, which the cure completes with
             // "w" to get two full rows.
             i.AddValue("z");
             i.AddValue("");  // left out: its row has one value
         }),
         Everywhere("row 2 holds 1 value where row 1 holds 2"),
         Cure<clsINSERT>([](clsINSERT& i) { i.AddValue("w"); }),
         "INSERT INTO t(a, b) VALUES('x', 'y'), ('z', 'w')"},
        {"INSERT: a value of a later row that fails", Make<clsINSERT>([&](clsINSERT& i) {
             twoColumns(i);
             i.AddValue("z");
             // With several rows the reason gives the row as well, "row 2, value 2", where a
             // single row is reported by its value alone.
             i.AddValue("abc", dtNumber);
         }),
         Everywhere("row 2, value 2: the text \"abc\" is no number"),
         Cure<clsINSERT>([&](clsINSERT& i) {
             i.ClearSQL();
             twoColumns(i);
         }),
         "INSERT INTO t(a, b) VALUES('x', 'y')"},
        {"UPDATE: no RETURNING on MySQL", Make<clsUPDATE>([](clsUPDATE& u) {
             u.AddTable("t");
             u.AddUpdateColumn("a", "x");
             u.AddCustomCondition("id = 1");
             u.AddReturningColumn("id");
         }),
         In({kMySQL}, {Way::Literal, Way::Parameters},
            "MySQL has no RETURNING on UPDATE (MariaDB takes it on INSERT and on a DELETE of one "
            "table)"),
         Cure<clsUPDATE>([](clsUPDATE& u) {
             // Drops the RETURNING column but not the custom condition, so WHERE id = 1 is still
             // there in the cured text without being added again.
             u.ClearSQL();
             u.AddUpdateColumn("a", "x");
         }),
         "UPDATE t SET t.a = 'x' WHERE id = 1 "},
        {"DELETE: no RETURNING on MySQL with an alias", Make<clsDELETE>([](clsDELETE& d) {
             // The alias is what MySQL refuses here. Setting the table again without one cures it,
             // replaces the alias in the condition as well, giving t.id, and leaves RETURNING in
             // place.
             d.AddTable("t", "a");
             d.AddConditionColumn("id", opEqual, 1, dtNumber);
             d.AddReturningColumn("id");
         }),
         In({kMySQL}, {Way::Literal, Way::Parameters}, "MySQL takes RETURNING on a DELETE only",
            Match::Start),
         Cure<clsDELETE>([](clsDELETE& d) { d.AddTable("t"); }),
         "DELETE FROM t WHERE t.id = 1 RETURNING id"},
        {"INSERT: a placeholder in a RETURNING column", Make<clsINSERT>([](clsINSERT& i) {
             i.AddTable("t");
             i.AddValue("x");
             // The column name goes into the text verbatim, so $1 counts as a second placeholder
             // beside the one for "x".
             i.AddReturningColumn("$1");
         }),
         Misread({kSQLite, kPostgreSQL}, "2 placeholders for 1 parameter"),
         Cure<clsINSERT>([](clsINSERT& i) {
             i.ClearSQL();
             i.AddValue("x");
             // RETURNING on an INSERT builds in every dialect here, MySQL included, unlike the
             // UPDATE case above.
             i.AddReturningColumn("id");
         }),
         "INSERT INTO t VALUES('x') RETURNING id"},
    };
    ExpectCases(cases);
}

// The typed operations.
TEST(BuildReasonTest, TypedValuesSayWhy) {
    const auto items = [](clsSELECT& s) {
        s.AddTable("items");
        s.AddSelectColumn("id");
    };
    // One cure for the three SELECT cases that follow. It also shows how a null is compared:
    // opEqual with SqlValue::Null() becomes IS NULL and not = NULL.
    const auto cured = [&](clsSELECT& s) {
        s.ClearSQL();
        items(s);
        s.AddConditionValue("due", opEqual, SqlValue::Null());
    };
    const std::string curedText = "SELECT id FROM items  WHERE due IS NULL";
    const ReasonCase cases[] = {
        {"SELECT: a null compared with <", Make<clsSELECT>([&](clsSELECT& s) {
             items(s);
             s.AddConditionValue("due", opLess, SqlValue::Null());
         }),
         Everywhere("condition 1 (due): a null compared with <, which no row passes (only = and "
                    "<> take a null: IS NULL and IS NOT NULL)"),
         Cure<clsSELECT>(cured), curedText},
        {"SELECT: IS NULL with a value", Make<clsSELECT>([&](clsSELECT& s) {
             items(s);
             // Refused even though the operator is valid, because the 5 could only be ignored, and
             // the caller most likely meant a comparison.
             s.AddConditionValue("due", opIsNull, 5);
         }),
         Everywhere("condition 1 (due): IS NULL takes no value: compare with opEqual or "
                    "opNotEqual and SqlValue::Null()"),
         Cure<clsSELECT>(cured), curedText},
        {"SELECT: an operator code outside the table", Make<clsSELECT>([&](clsSELECT& s) {
             items(s);
             // Codes start at 1, so 0 is an operator that was never set.
             s.AddConditionValue("due", static_cast<SqlOperator>(0), 5);
         }),
         Everywhere("condition 1 (due): the operator code 0 is none of 1 to 9"),
         Cure<clsSELECT>(cured), curedText},
        {"UPDATE: a condition value that is nothing", Make<clsUPDATE>([](clsUPDATE& u) {
             u.AddTable("items");
             u.AddUpdateValue("done", true);
             // A condition value that is nothing fails the build, where a SET value that is
             // nothing is just left out: without its only condition the UPDATE would change every
             // row.
             u.AddConditionValue("id", opEqual, SqlValue());
         }),
         Everywhere("condition 1 (items.id): the value is nothing"),
         Cure<clsUPDATE>([](clsUPDATE& u) {
             u.ClearSQL();
             // true is written as 1 in the Standard text.
             u.AddUpdateValue("done", true);
             u.AddConditionValue("id", opEqual, 1);
         }),
         "UPDATE items SET items.done = 1 WHERE items.id = 1"},
        {"DELETE: a null in an IN list", Make<clsDELETE>([](clsDELETE& d) {
             d.AddTable("items");
             d.AddConditionValueIn("id", {1, SqlValue::Null()});
         }),
         Everywhere("condition 1 (items.id): value 2: a null, which an IN list cannot hold (write "
                    "IS NULL)"),
         Cure<clsDELETE>([](clsDELETE& d) {
             d.ClearSQL();
             // A value that is nothing is left out of an IN list, while a null in the same place
             // fails. So {1, SqlValue()} gives IN (1).
             d.AddConditionValueIn("id", {1, SqlValue()});
         }),
         "DELETE FROM items WHERE items.id IN (1)"},
        {"INSERT: a value that is nothing in a statement of many rows",
         Make<clsINSERT>([](clsINSERT& i) {
             i.AddTable("items");
             i.AddColumnValue("text", "tea");
             // In a single row this drops the column together with its value, as the cure shows.
             // With a second row the column list is shared, so row 1 cannot leave it out.
             i.AddColumnValue("due", SqlValue());
             i.AddRow();
             i.AddColumnValue("text", "milk");
         }),
         Everywhere("row 1 (due): a value that is nothing, which a statement of many rows cannot "
                    "leave out of one row"),
         Cure<clsINSERT>([](clsINSERT& i) {
             i.ClearSQL();
             i.AddColumnValue("text", "tea");
             i.AddColumnValue("due", SqlValue());
         }),
         "INSERT INTO items(text) VALUES('tea')"},
        {"INSERT: a later row that names another column", Make<clsINSERT>([](clsINSERT& i) {
             i.AddTable("items");
             i.AddColumnValue("text", "tea");
             i.AddColumnValue("done", 0);
             i.AddRow();
             // Both rows hold the same two columns but in another order. Values are matched by
             // position, so this 1 would land in the column text.
             i.AddColumnValue("done", 1);
             i.AddColumnValue("text", "milk");
         }),
         Everywhere("row 2, value 1 (done): the column at its place is text; every row names the "
                    "columns of the first in the same order"),
         Cure<clsINSERT>([](clsINSERT& i) {
             i.ClearSQL();
             i.AddColumnValue("text", "tea");
             i.AddRow();
             i.AddColumnValue("text", "milk");
         }),
         "INSERT INTO items(text) VALUES('tea'), ('milk')"},
        {"INSERT: every value nothing", Make<clsINSERT>([](clsINSERT& i) {
             i.AddTable("items");
             // Two columns are nothing and the reason names the first. A later value cures it
             // without ClearSQL, and the two columns stay out of the statement.
             i.AddColumnValue("due", SqlValue());
             i.AddColumnValue("note", SqlValue());
         }),
         Everywhere("row 1 (due): every value is nothing, and an INSERT needs one"),
         Cure<clsINSERT>([](clsINSERT& i) { i.AddColumnValue("text", "tea"); }),
         "INSERT INTO items(text) VALUES('tea')"},
        {"INSERT: a last row of nothings only", Make<clsINSERT>([](clsINSERT& i) {
             i.AddTable("items");
             i.AddColumnValue("due", 1);
             i.AddRow();
             // A row of nothings only still counts as row 2 and fails.
             i.AddColumnValue("due", SqlValue());
         }),
         Everywhere("row 2 (due): a value that is nothing, which a statement of many rows cannot "
                    "leave out of one row"),
         Cure<clsINSERT>([](clsINSERT& i) {
             i.ClearSQL();
             i.AddColumnValue("due", 1);
             // This AddRow is followed by no call at all and adds no row, in contrast to the row
             // of nothings in the case above.
             i.AddRow();
         }),
         "INSERT INTO items(due) VALUES(1)"},
        {"INSERT: a first row of nothings only", Make<clsINSERT>([](clsINSERT& i) {
             i.AddTable("items");
             // The same rule for the first row: it is not skipped in favour of the valid row 2.
             i.AddColumnValue("due", SqlValue());
             i.AddRow();
             i.AddColumnValue("due", 5);
         }),
         Everywhere("row 1 (due): a value that is nothing, which a statement of many rows cannot "
                    "leave out of one row"),
         Cure<clsINSERT>([](clsINSERT& i) {
             i.ClearSQL();
             i.AddColumnValue("due", 5);
         }),
         "INSERT INTO items(due) VALUES(5)"},
        {"UPDATE: every SET value nothing", Make<clsUPDATE>([](clsUPDATE& u) {
             u.AddTable("items");
             // The cure adds a value that is something and does not clear. BuildInto then has a
             // SET item, so the remembered column due no longer matters and is not written.
             u.AddUpdateValue("due", SqlValue());
             u.AddConditionValue("id", opEqual, 2);
         }),
         Everywhere("SET item (due): every SET value is nothing, and an UPDATE needs one"),
         Cure<clsUPDATE>([](clsUPDATE& u) { u.AddUpdateValue("done", 1); }),
         "UPDATE items SET items.done = 1 WHERE items.id = 2"},
        {"INSERT: a later row with more columns than the first", Make<clsINSERT>([](clsINSERT& i) {
             i.AddTable("items");
             i.AddColumnValue("text", "tea");
             i.AddRow();
             i.AddColumnValue("text", "milk");
             // Row 1 fixed the columns as text alone, so there is no second column to match this
             // value against.
             i.AddColumnValue("done", 1);
         }),
         Everywhere("row 2, value 2 (done): the columns are only 1; every row names the columns of "
                    "the first in the same order"),
         Cure<clsINSERT>([](clsINSERT& i) { i.ClearSQL(); }), "INSERT INTO items"},
    };
    ExpectCases(cases);
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// The reason for a date outside years 1 to 9999 shows the date, whatever
// its year: a date-time near the ends of its range has a year of 11 digits
// and more.
TEST(BuildReasonTest, ADateOfAYearOfManyDigitsIsShownWhole) {
    clsSELECT s;
    s.AddTable("t");
    // The value is one above the lowest 64-bit number. std::chrono::year holds only -32767 to
    // 32767, so a year taken from that type could not show the 12 digits expected here.
    s.AddConditionColumn("d", opEqual,
                         std::chrono::local_seconds{std::chrono::seconds{-9223372036854775807LL}},
                         dtDate);
    std::string why;
    // SQLite stands for the dialects that refuse such dates; the Standard literal build takes a
    // year beyond 9999, as the year 10000 case above shows.
    EXPECT_EQ("", s.BuildSELECT(SqlDialect::SQLite, why));
    EXPECT_EQ("condition 1 (d): the date -292277022657-01-27 lies outside years 1 to 9999", why);
}

}  // namespace
}  // namespace tolvane
