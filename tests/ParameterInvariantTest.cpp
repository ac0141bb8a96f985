// The builds with parameters against the literal builds, for every builder
// and dialect. A value that the literal build writes as a non-empty literal
// becomes one placeholder ("?", or "$1", "$2", ... for PostgreSQL) and one
// parameter; putting back, left to right, what RenderValue writes for each
// parameter's value gives the literal build exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tolvane/SqlRender.h>
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "Builds.h"
#include "DialectSupport.h"

namespace tolvane {

// Parameters in failure messages: type and text between brackets, bytes
// outside printable ASCII as \xNN.
void PrintTo(const SqlParameter& p, std::ostream* os) {
    static const char* const kTypes[] = {"Text", "Number", "Date", "Boolean", "DateTime"};
    *os << kTypes[static_cast<int>(p.type)] << " [";
    for (const unsigned char c : p.text) {
        if (c >= 0x20 && c < 0x7f) {
            *os << c;
        } else {
            static const char kHex[] = "0123456789abcdef";
            *os << "\\x" << kHex[c >> 4] << kHex[c & 15];
        }
    }
    *os << "]";
}

}  // namespace tolvane

namespace {

using namespace tolvane;
using Type = SqlParameter::Type;

using dialectcheck::DialectName;
using dialectcheck::kDialects;
using dialectcheck::Placeholder;
using dialectcheck::Substitute;
using testsupport::Built;
using testsupport::Failed;
using testsupport::PlainBuild;
using testsupport::Way;

// ---- Hand-checked statements ---------------------------------------------------

TEST(ParameterInvariantTest, PostgreSqlNumbersPlaceholdersInOrder) {
    clsSELECT sel;
    sel.AddTable("t");
    sel.AddSelectColumn("id");
    sel.AddConditionColumn("a", opEqual, "x");
    sel.AddConditionColumn("b", opGreater, 5, dtNumber);
    EXPECT_EQ((SqlStatement{"SELECT id FROM t  WHERE a = $1 AND b > $2",
                            {{Type::Text, "x"}, {Type::Number, "5"}}}),
              sel.BuildSELECTWithParameters(SqlDialect::PostgreSQL));
    EXPECT_EQ((SqlStatement{"SELECT id FROM t  WHERE a = ? AND b > ?",
                            {{Type::Text, "x"}, {Type::Number, "5"}}}),
              sel.BuildSELECTWithParameters(SqlDialect::SQLite));

    // Past nine parameters the numbers grow a digit.
    clsINSERT ins;
    ins.AddTable("t");
    std::string values;
    std::vector<SqlParameter> parameters;
    for (int i = 1; i <= 11; ++i) {
        ins.AddValue(i, dtNumber);
        values += (i > 1 ? ", $" : "$") + std::to_string(i);
        parameters.push_back({Type::Number, std::to_string(i)});
    }
    EXPECT_EQ((SqlStatement{"INSERT INTO t VALUES(" + values + ")", parameters}),
              ins.BuildINSERTWithParameters(SqlDialect::PostgreSQL));
}

TEST(ParameterInvariantTest, OnlyNonEmptyTranslatedLiteralsBecomeParameters) {
    // An empty value, a raw value and an unknown data type code are written
    // as the literal build writes them: nothing, the raw text, nothing.
    clsINSERT ins;
    ins.AddTable("t");
    ins.AddValue("it's");
    ins.AddValue("NOW()", dtString, true);
    ins.AddValue("x", static_cast<SqlDataType>(9));
    ins.AddValue(R"(a\b)");
    EXPECT_EQ((SqlStatement{"INSERT INTO t VALUES(?, NOW(), , ?)",
                            {{Type::Text, "it's"}, {Type::Text, R"(a\b)"}}}),
              ins.BuildINSERTWithParameters(SqlDialect::MySQL));
    EXPECT_EQ(R"(INSERT INTO t VALUES('it''s', NOW(), , 'a\\b'))",
              ins.BuildINSERT(SqlDialect::MySQL));

    clsUPDATE upd;
    upd.AddTable("t", "a");
    upd.AddUpdateColumn("v", 1234.5, dtStandard);
    upd.AddUpdateColumn("n", SqlValue());
    upd.AddUpdateColumn("r", "x", static_cast<SqlDataType>(0));
    upd.AddConditionColumn("d", opEqual, "no date", dtDate);
    upd.AddConditionColumn("b", opEqual, true, dtBoolean);
    upd.AddConditionColumn("e", opIsNull, "");
    const std::vector<SqlParameter> expected = {
        {Type::Text, "1,234.50"}, {Type::Text, "no date"}, {Type::Boolean, "1"}};
    EXPECT_EQ((SqlStatement{"UPDATE t AS a SET v = ?, n = , r =  WHERE a.d = ? AND a.b = ? AND "
                            "a.e IS NULL ",
                            expected}),
              upd.BuildUPDATEWithParameters(SqlDialect::SQLite));
    EXPECT_EQ((SqlStatement{"UPDATE t a SET a.v = ?, a.n = , a.r =  WHERE a.d = ? AND a.b = ? "
                            "AND a.e IS NULL ",
                            expected}),
              upd.BuildUPDATEWithParameters(SqlDialect::Standard));
    EXPECT_EQ(
        "UPDATE t a SET a.v = 1,234.50, a.n = , a.r =  WHERE a.d = 'no date' AND a.b = 1 "
        "AND a.e IS NULL ",
        upd.BuildUPDATE(SqlDialect::Standard));
}

TEST(ParameterInvariantTest, NulByteFailsOnlyTheLiteralBuildOfSqliteAndPostgreSql) {
    const std::string nul("a\0b", 3);
    clsINSERT ins;
    ins.AddTable("t");
    ins.AddValue(nul);
    for (const SqlDialect d : {SqlDialect::SQLite, SqlDialect::PostgreSQL}) {
        SCOPED_TRACE(DialectName(d));
        EXPECT_EQ("", ins.BuildINSERT(d));
        EXPECT_EQ(
            (SqlStatement{"INSERT INTO t VALUES(" + Placeholder(d, 0) + ")", {{Type::Text, nul}}}),
            ins.BuildINSERTWithParameters(d));
    }
    EXPECT_EQ(std::string("INSERT INTO t VALUES('a\\0b')"), ins.BuildINSERT(SqlDialect::MySQL));

    // A failure of the value itself fails both builds alike.
    clsUPDATE upd;
    upd.AddTable("t");
    upd.AddUpdateColumn("v", nul);
    upd.AddConditionColumn("n", opEqual, "12abc", dtNumber);
    for (const SqlDialect d : kDialects) {
        SCOPED_TRACE(DialectName(d));
        EXPECT_EQ("", upd.BuildUPDATE(d));
        EXPECT_TRUE(Failed(upd.BuildUPDATEWithParameters(d)));
    }
}

TEST(ParameterInvariantTest, CustomConditionHidesTheConditionsValues) {
    clsSELECT sel;
    sel.AddTable("t");
    sel.AddConditionColumn("a", opEqual, "12abc", dtNumber);  // never read
    sel.AddCustomCondition("x > 1");
    EXPECT_EQ((SqlStatement{"SELECT  FROM t  WHERE x > 1 ", {}}),
              sel.BuildSELECTWithParameters(SqlDialect::PostgreSQL));
}

// Column comparisons, IN lists and condition texts number their
// placeholders together, in the order they were added, after the SET items.
TEST(ParameterInvariantTest, PostgreSqlNumbersEveryKindOfConditionInTheOrderAdded) {
    using std::chrono::year;
    clsSELECT sel;
    sel.AddTable("t");
    sel.AddSelectColumn("id");
    sel.AddConditionText("a = {} OR b = {}", {"x", 5});  // before any comparison
    sel.AddConditionColumn("c", opEqual, "y");
    sel.AddConditionIn("d", {1, "", 2.5}, dtNumber);  // the empty text is left out
    sel.AddConditionIn("e", {"p"}, dtString, true);
    sel.AddConditionColumn("f", opGreater, 3, dtNumber);
    sel.AddConditionText("g IS {} AND h = {} AND k = '{{}}'", {SqlValue::Null(), ""});
    sel.AddConditionIn("m", {}, dtNumber);
    EXPECT_EQ((SqlStatement{"SELECT id FROM t  WHERE (a = $1 OR b = $2) AND c = $3 AND d IN ($4, "
                            "$5) AND e NOT IN ($6) AND f > $7 AND (g IS NULL AND h = $8 AND k = "
                            "'{}') AND 1 = 0",
                            {{Type::Text, "x"},
                             {Type::Number, "5"},
                             {Type::Text, "y"},
                             {Type::Number, "1"},
                             {Type::Number, "2.5"},
                             {Type::Text, "p"},
                             {Type::Number, "3"},
                             {Type::Text, ""}}}),
              sel.BuildSELECTWithParameters(SqlDialect::PostgreSQL));
    EXPECT_EQ(
        "SELECT id FROM t  WHERE (a = 'x' OR b = 5) AND c = 'y' AND d IN (1, 2.5) AND e NOT IN "
        "('p') AND f > 3 AND (g IS NULL AND h = '' AND k = '{}') AND 1 = 0",
        sel.BuildSELECT(SqlDialect::PostgreSQL));

    clsUPDATE upd;
    upd.AddTable("t", "a");
    upd.AddUpdateColumn("v", "new");
    upd.AddConditionIn("id", {3, 5}, dtNumber);
    upd.AddConditionText("a.d > {}", {year{2024} / 3 / 1});
    upd.AddConditionColumn("b", opEqual, true, dtBoolean);
    EXPECT_EQ((SqlStatement{"UPDATE t AS a SET v = $1 WHERE a.id IN ($2, $3) AND (a.d > $4) AND "
                            "a.b = $5",
                            {{Type::Text, "new"},
                             {Type::Number, "3"},
                             {Type::Number, "5"},
                             {Type::Date, "2024-03-01"},
                             {Type::Boolean, "1"}}}),
              upd.BuildUPDATEWithParameters(SqlDialect::PostgreSQL));
    EXPECT_EQ(
        "UPDATE t AS a SET v = 'new' WHERE a.id IN (3, 5) AND (a.d > '2024-03-01') AND a.b = TRUE",
        upd.BuildUPDATE(SqlDialect::PostgreSQL));

    clsDELETE del;
    del.AddTable("t");
    del.AddConditionColumn("k", opLess, 10, dtNumber);
    del.AddConditionText("{} < t.n", {2.5});
    del.AddConditionIn("s", {"a", SqlValue(), "b"}, dtString, true);
    del.AddConditionColumn("z", opEqual, "q");
    const std::vector<SqlParameter> parameters = {{Type::Number, "10"},
                                                  {Type::Number, "2.5"},
                                                  {Type::Text, "a"},
                                                  {Type::Text, "b"},
                                                  {Type::Text, "q"}};
    EXPECT_EQ((SqlStatement{"DELETE FROM t WHERE t.k < $1 AND ($2 < t.n) AND t.s NOT IN ($3, $4) "
                            "AND t.z = $5",
                            parameters}),
              del.BuildDELETEWithParameters(SqlDialect::PostgreSQL));
    EXPECT_EQ((SqlStatement{"DELETE FROM t WHERE t.k < ? AND (? < t.n) AND t.s NOT IN (?, ?) AND "
                            "t.z = ?",
                            parameters}),
              del.BuildDELETEWithParameters(SqlDialect::SQLite));
}

// Placeholders are numbered in text order through every clause and every
// subquery, whatever the order the entries were added in: select list, FROM
// list (a derived table, its row limit among its own), joins, WHERE (an IN
// subquery), HAVING, the row limit.
TEST(ParameterInvariantTest, PostgreSqlNumbersThroughEveryClauseAndSubquery) {
    clsSELECT open;
    open.AddTable("items", "i");
    open.AddSelectColumn("list_id", {}, {}, "i");
    open.AddConditionValue("done", opEqual, false);
    open.AddLimit(5);

    clsSELECT sel;
    sel.AddHavingAggregate(agCount, {}, opGreater, 2);
    sel.AddConditionInSubquery("l.id", open, true);
    sel.AddTableSubquery(open, "d");
    sel.AddJoin(jnLeft, "lists", "l", "l.id = d.list_id AND l.owner = {}", {"ann"});
    sel.AddSelectText("COALESCE(d.n, {})", {0}, "n");
    sel.AddGroupColumn("list_id", {}, "d");
    sel.AddLimit(10);
    const std::string inner = "(SELECT i.list_id FROM items  i WHERE done = ";
    EXPECT_EQ((SqlStatement{"SELECT COALESCE(d.n, $1) AS n FROM " + inner +
                                "$2 LIMIT $3 OFFSET $4)  d LEFT JOIN lists l ON l.id = d.list_id "
                                "AND l.owner = $5 WHERE l.id NOT IN " +
                                inner +
                                "$6 LIMIT $7 OFFSET $8) GROUP BY d.list_id HAVING COUNT(*) > $9 "
                                "LIMIT $10 OFFSET $11",
                            {{Type::Number, "0"},
                             {Type::Boolean, "0"},
                             {Type::Number, "5"},
                             {Type::Number, "0"},
                             {Type::Text, "ann"},
                             {Type::Boolean, "0"},
                             {Type::Number, "5"},
                             {Type::Number, "0"},
                             {Type::Number, "2"},
                             {Type::Number, "10"},
                             {Type::Number, "0"}}}),
              sel.BuildSELECTWithParameters(SqlDialect::PostgreSQL));
    EXPECT_EQ("SELECT COALESCE(d.n, 0) AS n FROM " + inner +
                  "FALSE LIMIT 5)  d LEFT JOIN lists l ON l.id = d.list_id AND l.owner = 'ann' "
                  "WHERE l.id NOT IN " +
                  inner + "FALSE LIMIT 5) GROUP BY d.list_id HAVING COUNT(*) > 2 LIMIT 10",
              sel.BuildSELECT(SqlDialect::PostgreSQL));
}

// A slot's value is written by its kind; a null is NULL in both builds and
// never a parameter, an empty text is '' or a Text parameter "", and a
// date-time keeps its time of day to the second.
TEST(ParameterInvariantTest, SlotValuesBecomeParametersByTheirKind) {
    using std::chrono::year;
    const std::chrono::local_seconds noon{std::chrono::local_days{year{2024} / 2 / 29} +
                                          std::chrono::hours{12} + std::chrono::minutes{30} +
                                          std::chrono::seconds{15}};
    clsSELECT sel;
    sel.AddTable("t");
    sel.AddConditionText(
        "v IN ({}, {}, {}, {}, {}, {}, {}, {}, {})",
        {42, 0.5, "1,234.50", year{1984} / 7 / 4, noon, false, "it's", "", SqlValue::Null()});
    EXPECT_EQ((SqlStatement{"SELECT  FROM t  WHERE (v IN ($1, $2, $3, $4, $5, $6, $7, $8, NULL))",
                            {{Type::Number, "42"},
                             {Type::Number, "0.5"},
                             {Type::Text, "1,234.50"},  // a text, not a number
                             {Type::Date, "1984-07-04"},
                             {Type::DateTime, "2024-02-29 12:30:15"},
                             {Type::Boolean, "0"},
                             {Type::Text, "it's"},
                             {Type::Text, ""}}}),
              sel.BuildSELECTWithParameters(SqlDialect::PostgreSQL));
    EXPECT_EQ(
        "SELECT  FROM t  WHERE (v IN (42, 0.5, '1,234.50', '07/04/1984', '02/29/2024 12:30:15', "
        "0, 'it''s', '', NULL))",
        sel.BuildSELECT());
    EXPECT_EQ(
        "SELECT  FROM t  WHERE (v IN (42, 0.5, '1,234.50', '1984-07-04', TIMESTAMP '2024-02-29 "
        "12:30:15', FALSE, 'it''s', '', NULL))",
        sel.BuildSELECT(SqlDialect::PostgreSQL));
}

// ---- Random builders -------------------------------------------------------------

// A value with what the rules make of it, worked out by hand from them.
struct Entry {
    const char* name;
    SqlValue value;
    SqlDataType type;
    bool raw;
    std::optional<SqlParameter> parameter;  // none: written as the literal build writes it
    enum Failure {
        kNever,
        kAlways,       // both builds, every dialect
        kLiteralNul,   // the literal build of SQLite and PostgreSQL only
        kNonStandard,  // both builds, every dialect but Standard
        kMySql,        // both builds, MySQL only
    } failure = kNever;
    const char* literal = nullptr;          // the literal build's text, where RenderValue's is not
    const char* standardLiteral = nullptr;  // Standard's, where it is not `literal`
    // A SELECT's row limit in place of a value: the row count and the offset,
    // two Number parameters whose literals are the numbers themselves, the
    // row count first but for Standard, which writes the offset first. With
    // parameters the offset is written also when it is 0, where the literal
    // build leaves it out.
    std::optional<std::pair<std::int64_t, std::int64_t>> limit = std::nullopt;
};

const std::vector<Entry>& Entries() {
    using std::chrono::year;
    static const std::vector<Entry> entries = {
        {"quoted text", "O'Brien", dtString, false, SqlParameter{Type::Text, "O'Brien"}},
        {"backslash", R"(a\'b)", dtString, false, SqlParameter{Type::Text, R"(a\'b)"}},
        {"NUL byte", std::string("a\0b", 3), dtString, false,
         SqlParameter{Type::Text, std::string("a\0b", 3)}, Entry::kLiteralNul},
        {"blank", " ", dtString, false, SqlParameter{Type::Text, " "}},
        {"number text", "1,234.50", dtNumber, false, SqlParameter{Type::Number, "1234.5"}},
        {"exponent", "12.345e2", dtNumber, false, SqlParameter{Type::Number, "1234.5"}},
        {"whole number", -7, dtNumber, false, SqlParameter{Type::Number, "-7"}},
        {"number as text", 1234.5, dtString, false, SqlParameter{Type::Text, "1234.5"}},
        {"standard", 1234.5, dtStandard, false, SqlParameter{Type::Text, "1,234.50"}},
        {"standard rounded", "-1234.567", dtStandard, false, SqlParameter{Type::Text, "-1,234.57"}},
        {"iso date text", "2024-03-01", dtDate, false, SqlParameter{Type::Date, "2024-03-01"}},
        {"mdy date-time text", "03/01/2024 13:05", dtDate, false,
         SqlParameter{Type::Date, "2024-03-01"}},
        {"date value", year{1984} / 7 / 4, dtDate, false, SqlParameter{Type::Date, "1984-07-04"}},
        {"date-time value",
         std::chrono::local_seconds{std::chrono::local_days{year{2024} / 2 / 29} +
                                    std::chrono::hours{23}},
         dtDate, false, SqlParameter{Type::Date, "2024-02-29"}},
        {"no date", "no date", dtDate, false, SqlParameter{Type::Text, "no date"}},
        {"February 30", "02/30/2024", dtDate, false, SqlParameter{Type::Text, "02/30/2024"}},
        {"year 10000", year{10000} / 1 / 1, dtDate, false, SqlParameter{Type::Date, "10000-01-01"},
         Entry::kNonStandard},
        {"true", true, dtBoolean, false, SqlParameter{Type::Boolean, "1"}},
        {"FALSE", "FALSE", dtBoolean, false, SqlParameter{Type::Boolean, "0"}},
        {"number as boolean", 2, dtBoolean, false, SqlParameter{Type::Boolean, "1"}},
        {"empty text", "", dtString, false, std::nullopt},
        {"nothing as number", SqlValue(), dtNumber, false, std::nullopt},
        {"empty boolean", "", dtBoolean, false, std::nullopt},
        {"code 0", "x", static_cast<SqlDataType>(0), false, std::nullopt},
        {"code 6", 5, static_cast<SqlDataType>(6), false, std::nullopt},
        {"raw text", "a'b", dtString, true, std::nullopt},
        {"raw number", 42, dtNumber, true, std::nullopt},
        {"raw NUL", std::string("\0", 1), dtString, true, std::nullopt},
        {"no number", "12abc", dtNumber, false, std::nullopt, Entry::kAlways},
        {"no standard", " ", dtStandard, false, std::nullopt, Entry::kAlways},
        {"no boolean", "yes", dtBoolean, false, std::nullopt, Entry::kAlways},
        {"null", SqlValue::Null(), dtString, false, std::nullopt, Entry::kAlways},
    };
    return entries;
}

// The values a condition text's slot writes by rules of their own.
const std::vector<Entry>& SlotEntries() {
    static const std::vector<Entry> entries = {
        {"empty text in a slot", "", dtString, false, SqlParameter{Type::Text, ""}, Entry::kNever,
         "''"},
        {"null in a slot", SqlValue::Null(), dtString, false, std::nullopt},  // NULL, both builds
        {"nothing in a slot", SqlValue(), dtString, false, std::nullopt, Entry::kAlways},
        {"date-time in a slot",
         std::chrono::local_seconds{std::chrono::local_days{std::chrono::year{2024} / 2 / 29} +
                                    std::chrono::hours{23} + std::chrono::seconds{5}},
         dtDate, false, SqlParameter{Type::DateTime, "2024-02-29 23:00:05"}, Entry::kNever,
         "'2024-02-29 23:00:05'", "'02/29/2024 23:00:05'"},
    };
    return entries;
}

// A condition that fails both builds whatever its values: an IN list with
// values and an unknown data type code, a condition text with a lone brace
// or with slots and values that differ in number, a DELETE without any
// condition.
const Entry& FailingCondition() {
    static const Entry entry{"failing condition", SqlValue(),    dtString, false,
                             std::nullopt,        Entry::kAlways};
    return entry;
}

// A statement shape MySQL's engine does not have: a FULL JOIN, RETURNING on
// an UPDATE or on a DELETE with an alias.
const Entry& MySqlFailure() {
    static const Entry entry{
        "no such shape on MySQL", SqlValue(), dtString, false, std::nullopt, Entry::kMySql};
    return entry;
}

// The entries between these two are written for MySQL alone: the select
// entry that an order column names by its alias, which MySQL's test of
// where the nulls go writes again (MariaDB refuses the alias of an
// aggregate there).
const Entry& MySqlOnlyFrom() {
    static const Entry entry{"MySQL only from here", SqlValue(), dtString, false, std::nullopt};
    return entry;
}
const Entry& MySqlOnlyTo() {
    static const Entry entry{"MySQL only to here", SqlValue(), dtString, false, std::nullopt};
    return entry;
}

// The numbers the random row limits take; a negative one fails the build.
constexpr std::int64_t kLimitNumbers[] = {0, 1, 20, -1, INT64_MAX};

// The row limit of `rows` and `offset`, both of kLimitNumbers and not
// negative.
const Entry& LimitEntry(std::int64_t rows, std::int64_t offset) {
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> all;
        for (const std::int64_t r : kLimitNumbers)
            for (const std::int64_t o : kLimitNumbers)
                if (r >= 0 && o >= 0)
                    all.push_back(Entry{"row limit", SqlValue(), dtNumber, false, std::nullopt,
                                        Entry::kNever, nullptr, nullptr, std::pair{r, o}});
        return all;
    }();
    for (const Entry& e : entries)
        if (e.limit == std::pair{rows, offset}) return e;
    throw std::logic_error("no row limit of these numbers");
}

// The data type a slot writes a value of this kind by; none for a
// date-time, which keeps its time of day there (see SlotEntries).
SqlDataType KindType(const SqlValue& v) {
    switch (v.kind()) {
        case SqlValue::Kind::Integer:
        case SqlValue::Kind::Real:
            return dtNumber;
        case SqlValue::Kind::Date:
            return dtDate;
        case SqlValue::Kind::DateTime:
            return static_cast<SqlDataType>(0);
        case SqlValue::Kind::Boolean:
            return dtBoolean;
        default:
            return dtString;
    }
}

// One builder filled at random, with the values it writes in written order.
struct RandomBuild {
    std::string description;  // the calls, for failure messages
    // A raw piece (a name, a raw value, a condition text) leaves a quoted
    // text open, as the engine reads it: placeholders may then hide in it,
    // and a build with parameters may fail for that. The literal build does
    // not read the raw pieces, and builds all the same.
    bool rawQuote = false;
    std::vector<const Entry*> written;
    std::function<std::string()> plain;
    std::function<SqlStatement(SqlDialect, Way)> built;
};

// The builds of the builder (Builds.h), kept alive by the functions.
template <class Builder>
void SetBuilds(RandomBuild& r, std::shared_ptr<Builder> b) {
    r.plain = [b] { return PlainBuild(*b); };
    r.built = [b](SqlDialect d, Way way) { return Built(*b, d, way); };
}

class Filler {
  public:
    // `sparing`: for builders of many clauses, which would otherwise nearly
    // all fail or hold a raw apostrophe, most choices that fail a build are
    // spared (see Spare), and the name with an apostrophe comes one time in
    // eight as often.
    explicit Filler(std::uint64_t seed, bool sparing = false) : rng_(seed), sparing_(sparing) {}

    std::size_t Below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }
    std::string AnyName() {
        static const char* const kNames[] = {"t", "a", "Field_1", "x y", "o'k", ""};
        std::string name = kNames[Below(std::size(kNames))];
        if (sparing_ && name == "o'k" && Below(8) != 0) name = "t";
        NoteQuoted(name);
        return name;
    }
    const Entry& AnyEntry() {
        const Entry& e = Entries()[Below(Entries().size())];
        if ((e.failure == Entry::kAlways || e.failure == Entry::kNonStandard) && Spare())
            return AnyEntry();
        if (e.raw) NoteQuoted(e.value.text());
        return e;
    }
    // An entry of the data type, none raw: what an IN list of that type
    // takes. Codes 0 and 6 have one each.
    const Entry& EntryOfType(SqlDataType type) {
        std::vector<const Entry*> of;
        for (const Entry& e : Entries())
            if (e.type == type && !e.raw) of.push_back(&e);
        return *of[Below(of.size())];
    }
    // An entry whose data type is the one its value's kind gives, or one of
    // the values with a slot's own rules: what a condition text's slot
    // takes, with the same outcome.
    const Entry& SlotEntry() {
        std::vector<const Entry*> of;
        for (const Entry& e : Entries())
            if (!e.raw && !e.value.IsNull() && !EmptyTextForm(e.value) &&
                e.type == KindType(e.value))
                of.push_back(&e);
        for (const Entry& e : SlotEntries())
            of.push_back(&e);
        const Entry& e = *of[Below(of.size())];
        return (e.failure == Entry::kAlways || e.failure == Entry::kNonStandard) && Spare()
                   ? SlotEntry()
                   : e;
    }
    static bool EmptyTextForm(const SqlValue& v) {
        return v.IsNothing() || (v.kind() == SqlValue::Kind::Text && v.text().empty());
    }
    // Whether a name or raw value handed out, or a raw text noted, since the
    // last call left a quoted text open: one whose apostrophes do not pair
    // up. A raw piece whose apostrophes pair up ("c = 'o''k'") closes every
    // quoted text it opens, and so hides no placeholder after it.
    bool TakeQuoted() { return std::exchange(quoted_, false); }
    void NoteQuoted(std::string_view raw) {
        std::size_t apostrophes = 0;
        for (const char c : raw)
            apostrophes += c == '\'';
        quoted_ = quoted_ || apostrophes % 2 != 0;
    }
    SqlOperator AnyOperator() { return static_cast<SqlOperator>(Below(11)); }  // 0 to 10
    // Whether to spare the builder a choice that fails its build: seven
    // times in eight when sparing; else never, and without a draw, so that
    // an unsparing Filler fills its builders as it always did.
    bool Spare() { return sparing_ && Below(8) != 0; }

  private:
    std::mt19937_64 rng_;
    bool sparing_;
    bool quoted_ = false;
};

// RETURNING columns, at random, when the builder is of every shape.
template <class Builder>
bool AddReturning(Filler& f, Builder& b, RandomBuild& r, bool shapes) {
    if (!shapes) return false;
    bool any = false;
    for (std::size_t n = f.Below(3); n > 0; --n) {
        const std::string column = f.AnyName();
        b.AddReturningColumn(column);
        any = any || !column.empty();
        r.description += " returning<" + column + ">";
    }
    return any;
}

// `shapes`: with rows and RETURNING columns as well.
RandomBuild RandomInsert(Filler& f, bool shapes = false) {
    auto b = std::make_shared<clsINSERT>();
    RandomBuild r;
    b->AddTable(f.AnyName());
    if (shapes && f.Below(3) == 0) {
        // Typed rows: each names the columns a and b, in that order or
        // swapped, which fails the build when a later row's order is not the
        // first's; a nothing leaves its column out, and fails a build of
        // many rows.
        // A nothing fails a build asked for more than one row (a row of
        // nothings only included), and so do nothings alone.
        bool nothing = false, swapped = false;
        std::optional<bool> firstSwapped;  // the order of the first row with a value
        std::size_t rowsWithValues = 0;
        const std::size_t rowCount = 1 + f.Below(3);
        for (std::size_t row = 0; row < rowCount; ++row) {
            if (row != 0) {
                b->AddRow();
                r.description += " row";
            }
            const bool swap = f.Below(6) == 0;
            if (swap) r.description += " swapped";
            std::size_t values = 0;
            for (const char* column : {"a", "b"}) {
                const Entry& e = f.SlotEntry();
                b->AddColumnValue(swap ? (column[0] == 'a' ? "b" : "a") : column, e.value);
                r.description += std::string(" columnValue<") + e.name + ">";
                if (e.value.IsNothing()) {
                    nothing = true;
                    continue;
                }
                ++values;
                r.written.push_back(&e);
            }
            if (values == 0) continue;
            ++rowsWithValues;
            if (!firstSwapped) firstSwapped = swap;
            swapped = swapped || swap != *firstSwapped;
        }
        if ((rowsWithValues > 1 && swapped) || (nothing && (rowCount > 1 || rowsWithValues == 0)))
            r.written.push_back(&FailingCondition());
        AddReturning(f, *b, r, shapes);
        r.rawQuote = f.TakeQuoted();
        SetBuilds(r, b);
        return r;
    }
    for (std::size_t n = f.Below(3); n > 0; --n)
        b->AddColumn(f.AnyName());
    // The length of each row, as the builder keeps it: a value whose text
    // form is empty is left out.
    std::vector<std::size_t> rows = {0};
    for (std::size_t n = f.Below(shapes ? 9 : 6); n > 0; --n) {
        if (shapes && f.Below(3) == 0) {
            b->AddRow();
            if (rows.back() != 0) rows.push_back(0);
            r.description += " row";
        }
        const Entry& e = f.AnyEntry();
        if (e.value.IsNull()) continue;  // AddValue of a null throws
        b->AddValue(e.value, e.type, e.raw);
        if (!Filler::EmptyTextForm(e.value)) ++rows.back();
        r.written.push_back(&e);
        r.description += std::string(" value<") + e.name + ">";
    }
    if (rows.back() == 0 && rows.size() > 1) rows.pop_back();
    for (const std::size_t length : rows)
        if (length != rows.front()) {
            r.written.push_back(&FailingCondition());  // rows of different lengths
            break;
        }
    AddReturning(f, *b, r, shapes);
    r.rawQuote = f.TakeQuoted();
    SetBuilds(r, b);
    return r;
}

// A text with "{}" slots, as a condition text, a select text, a HAVING text
// or an ON condition takes it, and its values, made at random: the entries
// it writes in order, or the failing entry alone when it fails whatever its
// values (slots and values that differ in number, a lone brace, a slot in
// quotes or against a name).
struct SlotText {
    std::string text;
    std::vector<SqlValue> values;
    std::vector<const Entry*> written;
};

SlotText RandomSlotText(Filler& f, RandomBuild& r, std::string_view label) {
    const std::size_t slots = f.Below(4);
    std::string text = slots == 0 ? "c IS NULL" : "c = {}";
    for (std::size_t i = 1; i < slots; ++i)
        text += " OR c = {}";
    std::size_t count = slots;
    bool fails = false;
    std::size_t variant = f.Below(10);  // 0 to 2, 4 and 5 fail
    if (variant < 6 && variant != 3 && f.Spare()) variant = 9;
    switch (variant) {
        case 0:
            ++count;
            fails = true;
            break;
        case 1:
            count = count == 0 ? 1 : count - 1;
            fails = true;
            break;
        case 2:
            text += f.Below(2) == 0 ? " {" : " }";
            fails = true;
            break;
        case 3:
            text += " OR c = '{{}}'";  // braces in quotes
            break;
        case 4:
            text += " OR c LIKE '%{}%'";  // a slot in quotes
            ++count;
            fails = true;
            break;
        case 5:
            text += " OR c{} = 1";  // a slot against a name
            ++count;
            fails = true;
            break;
        default:
            break;
    }
    SlotText out{text, {}, {}};
    r.description += " " + std::string(label) + "[" + text + "]<";
    for (; count > 0; --count) {
        const Entry& e = f.SlotEntry();
        out.values.push_back(e.value);
        out.written.push_back(&e);
        r.description += std::string(e.name) + ",";
    }
    r.description += ">";
    f.NoteQuoted(text);
    if (fails) out.written = {&FailingCondition()};
    return out;
}

// A SELECT of every clause, below; a subquery is one.
void FillSelect(Filler& f, clsSELECT& b, RandomBuild& r, int levels);

// Adds up to four WHERE conditions of every kind, interleaved at random:
// column comparisons through addColumn(column, entry), IN lists through
// addIn(column, values, type, bNot), and condition texts. Gives the entries
// they write, in the order added, and counts the conditions stored.
// `typed`: typed comparisons and IN lists (AddConditionValue,
// AddConditionValueIn) among them too; and with `typed` and subqueryLevels
// above 0, IN, NOT IN, EXISTS and NOT EXISTS subqueries, SELECTs of every
// clause with subqueries of their own down to subqueryLevels - 1 levels,
// whose entries are written in the subquery's place.
template <class Builder, class AddColumn, class AddIn>
std::vector<const Entry*> AddConditions(Filler& f, Builder& b, RandomBuild& r, std::size_t& stored,
                                        AddColumn&& addColumn, AddIn&& addIn, bool typed = false,
                                        int subqueryLevels = 0) {
    static constexpr SqlDataType kTypes[] = {dtString,
                                             dtNumber,
                                             dtDate,
                                             dtStandard,
                                             dtBoolean,
                                             static_cast<SqlDataType>(0),
                                             static_cast<SqlDataType>(6)};
    std::vector<const Entry*> written;
    for (std::size_t n = f.Below(5); n > 0; --n) {
        const std::size_t kind = f.Below(typed ? (subqueryLevels > 0 ? 7 : 5) : 3);
        if (kind >= 5) {
            clsSELECT subquery;
            RandomBuild inner;
            FillSelect(f, subquery, inner, subqueryLevels - 1);
            const bool bNot = f.Below(2) == 0;
            const std::string column = kind == 5 ? f.AnyName() : std::string();
            if (kind == 5)
                b.AddConditionInSubquery(column, subquery, bNot);
            else
                b.AddConditionExists(subquery, bNot);
            r.description += std::string(bNot ? " not" : "") + (kind == 5 ? " in<" : " exists<") +
                             column + ">(" + inner.description + " )";
            if (kind == 5 && column.empty()) continue;
            ++stored;
            written.insert(written.end(), inner.written.begin(), inner.written.end());
            continue;
        }
        if (kind == 3) {
            static constexpr SqlOperator kOperators[] = {
                opEqual, opNotEqual, opLess, opLike, opIsNull, static_cast<SqlOperator>(0)};
            SqlOperator op = kOperators[f.Below(std::size(kOperators))];
            if ((op == opIsNull || op == 0) && f.Spare()) op = opEqual;
            const Entry& e = f.SlotEntry();
            const std::string column = f.AnyName();
            b.AddConditionValue(column, op, e.value);
            r.description += " value" + std::to_string(op) + "<" + e.name + ">";
            if (column.empty()) continue;
            ++stored;
            const bool fails = op == opIsNull || op == 0 || e.value.IsNothing() ||
                               (e.value.IsNull() && op != opEqual && op != opNotEqual);
            written.push_back(fails ? &FailingCondition() : &e);
            continue;
        }
        if (kind == 4) {
            std::vector<SqlValue> values;
            std::vector<const Entry*> kept;
            bool fails = false;
            r.description += " valueIn<";
            for (std::size_t m = f.Below(4); m > 0; --m) {
                const Entry& e = f.SlotEntry();
                values.push_back(e.value);
                if (!e.value.IsNothing()) kept.push_back(&e);
                fails = fails || e.value.IsNull();
                r.description += std::string(e.name) + ",";
            }
            r.description += ">";
            const std::string column = f.AnyName();
            b.AddConditionValueIn(column, values, f.Below(2) == 0);
            if (column.empty()) continue;
            ++stored;
            if (fails)
                written.push_back(&FailingCondition());
            else
                written.insert(written.end(), kept.begin(), kept.end());
            continue;
        }
        if (kind == 0) {
            const Entry& e = f.AnyEntry();
            const std::string column = f.AnyName();
            addColumn(column, e);
            if (column.empty()) continue;
            ++stored;
            written.push_back(&e);
            r.description += std::string(" condition<") + e.name + ">";
        } else if (kind == 1) {
            SqlDataType type = kTypes[f.Below(std::size(kTypes))];
            if ((type < dtString || type > dtBoolean) && f.Spare()) type = dtString;
            const bool known = type >= dtString && type <= dtBoolean;
            std::vector<SqlValue> values;
            std::vector<const Entry*> kept;  // the values left once empty ones are out
            r.description += " in" + std::to_string(type) + "<";
            for (std::size_t m = f.Below(4); m > 0; --m) {
                const Entry& e = f.EntryOfType(type);
                values.push_back(e.value);
                if (!Filler::EmptyTextForm(e.value)) kept.push_back(&e);
                r.description += std::string(e.name) + ",";
            }
            r.description += ">";
            const std::string column = f.AnyName();
            addIn(column, std::move(values), type, f.Below(2) == 0);
            if (column.empty()) continue;
            ++stored;
            if (!known && !kept.empty())
                written.push_back(&FailingCondition());
            else
                written.insert(written.end(), kept.begin(), kept.end());
        } else {
            SlotText text = RandomSlotText(f, r, "text");
            b.AddConditionText(text.text, std::move(text.values));
            ++stored;
            written.insert(written.end(), text.written.begin(), text.written.end());
        }
    }
    return written;
}

// `subqueryLevels`: with subqueries in the conditions (see AddConditions).
RandomBuild RandomUpdate(Filler& f, bool shapes = false, int subqueryLevels = 0) {
    auto b = std::make_shared<clsUPDATE>();
    RandomBuild r;
    const std::string table = f.AnyName(), alias = f.AnyName();
    b->AddTable(table, alias);
    r.description = "table<" + table + "> alias<" + alias + ">";
    // A nothing leaves its SET item out; nothings alone fail the build.
    bool nothingSet = false, anySet = false;
    for (std::size_t n = f.Below(4); n > 0; --n) {
        if (shapes && f.Below(2) == 0) {
            const Entry& e = f.SlotEntry();
            const std::string column = f.AnyName();
            b->AddUpdateValue(column, e.value);
            r.description += std::string(" setValue<") + e.name + ">";
            if (column.empty()) continue;
            if (e.value.IsNothing()) {
                nothingSet = true;
                continue;
            }
            anySet = true;
            r.written.push_back(&e);
            continue;
        }
        const Entry& e = f.AnyEntry();
        const std::string column = f.AnyName();
        b->AddUpdateColumn(column, e.value, e.type, e.raw);
        if (column.empty()) continue;
        anySet = true;
        r.written.push_back(&e);
        r.description += std::string(" set<") + e.name + ">";
    }
    if (nothingSet && !anySet) r.written.push_back(&FailingCondition());
    std::size_t stored = 0;
    const std::vector<const Entry*> conditions = AddConditions(
        f, *b, r, stored,
        [&](const std::string& column, const Entry& e) {
            b->AddConditionColumn(column, f.AnyOperator(), e.value, e.type, e.raw);
        },
        [&](const std::string& column, std::vector<SqlValue> values, SqlDataType type, bool bNot) {
            b->AddConditionIn(column, std::move(values), type, bNot);
        },
        shapes, subqueryLevels);
    if (f.Below(5) == 0) {
        b->AddCustomCondition("x = 1");
        r.description += " custom";
    } else {
        r.written.insert(r.written.end(), conditions.begin(), conditions.end());
    }
    if (AddReturning(f, *b, r, shapes)) r.written.push_back(&MySqlFailure());
    r.rawQuote = f.TakeQuoted();
    SetBuilds(r, b);
    return r;
}

// A row limit, half the time, that may be negative: its entry, or the
// failing one, goes into `written`.
void AddRandomLimit(Filler& f, clsSELECT& b, std::string& description,
                    std::vector<const Entry*>& written) {
    if (f.Below(2) != 0) return;
    std::int64_t rows = kLimitNumbers[f.Below(std::size(kLimitNumbers))];
    std::int64_t offset = kLimitNumbers[f.Below(std::size(kLimitNumbers))];
    if ((rows < 0 || offset < 0) && f.Spare()) {
        rows = 20;
        offset = 0;
    }
    b.AddLimit(rows, offset);
    description += " limit<" + std::to_string(rows) + "," + std::to_string(offset) + ">";
    if (rows < 0 || offset < 0)
        written.push_back(&FailingCondition());
    else
        written.push_back(&LimitEntry(rows, offset));
}

// Whether a join of this code and ON condition fails every build after
// `tables` FROM tables: an unknown code, no FROM table or more than one, an
// ON condition on a CROSS join or none on another.
bool JoinFails(SqlJoin code, std::size_t tables, std::string_view on) {
    return code < jnInner || code > jnCross || tables != 1 || (code == jnCross) != on.empty();
}

// Joins of every code, some with a condition that fails them, and a row
// limit that may be negative: what fails is noted in `r`, the row limit
// last.
void AddJoinsAndLimit(Filler& f, clsSELECT& b, RandomBuild& r, std::size_t tables) {
    static const char* const kOn[] = {"", "a.id = b.id", "c = 'o''k'"};
    for (std::size_t n = f.Below(3); n > 0; --n) {
        const auto code = static_cast<SqlJoin>(f.Below(7));  // 0 to 6
        const std::string table = f.AnyName(), alias = f.AnyName();
        const std::string on = kOn[f.Below(std::size(kOn))];
        f.NoteQuoted(on);
        b.AddJoin(code, table, alias, on);
        r.description +=
            " join" + std::to_string(code) + "<" + table + "," + alias + "," + on + ">";
        if (table.empty()) continue;
        if (JoinFails(code, tables, on))
            r.written.push_back(&FailingCondition());
        else if (code == jnFull)
            r.written.push_back(&MySqlFailure());
    }
    AddRandomLimit(f, b, r.description, r.written);
}

RandomBuild RandomSelect(Filler& f, bool shapes = false) {
    auto b = std::make_shared<clsSELECT>();
    RandomBuild r;
    std::size_t tables = 0;
    for (std::size_t n = f.Below(3); n > 0; --n) {
        const std::string table = f.AnyName();
        b->AddTable(table, f.AnyName());
        if (!table.empty()) ++tables;
    }
    // Joins come before the columns, which may then resolve to them.
    std::vector<const Entry*> shapeEntries;  // failures and the row limit
    if (shapes) {
        RandomBuild joins;
        AddJoinsAndLimit(f, *b, joins, tables);
        shapeEntries = joins.written;
        r.description += joins.description;
    }
    for (std::size_t n = f.Below(3); n > 0; --n)
        b->AddSelectColumn(f.AnyName(), f.AnyName(), f.AnyName(), f.AnyName());
    std::size_t stored = 0;
    const std::vector<const Entry*> conditions = AddConditions(
        f, *b, r, stored,
        [&](const std::string& column, const Entry& e) {
            b->AddConditionColumn(column, f.AnyOperator(), e.value, e.type, e.raw, f.AnyName(),
                                  f.AnyName());
        },
        [&](const std::string& column, std::vector<SqlValue> values, SqlDataType type, bool bNot) {
            b->AddConditionIn(column, std::move(values), type, bNot, f.AnyName(), f.AnyName(),
                              f.AnyName());
        },
        shapes);
    if (f.Below(2) == 0) b->AddOrderColumn(f.AnyName(), f.AnyName(), f.AnyName());
    if (f.Below(5) == 0) {
        b->AddCustomCondition("x = 1");
        r.description += " custom";
    } else {
        r.written = conditions;
    }
    r.written.insert(r.written.end(), shapeEntries.begin(), shapeEntries.end());
    r.rawQuote = f.TakeQuoted();
    SetBuilds(r, b);
    return r;
}

void FillSelect(Filler& f, clsSELECT& b, RandomBuild& r, int levels) {
    // The entries of each clause, which the statement writes in this order.
    std::vector<const Entry*> selectList, from, joins, where, having, tail;
    const auto append = [](std::vector<const Entry*>& to, const std::vector<const Entry*>& more) {
        to.insert(to.end(), more.begin(), more.end());
    };
    const auto subquery = [&f, levels](RandomBuild& inner) {
        clsSELECT s;
        FillSelect(f, s, inner, levels - 1);
        return s;
    };

    // Tables and derived tables, which need an alias. All come before the
    // joins, whose rules count them.
    std::size_t tables = 0;
    std::vector<std::string> tableNames;  // of tables and joined tables, which a name finds
    for (std::size_t n = f.Below(3); n > 0; --n) {
        if (levels > 0 && f.Below(4) == 0) {
            RandomBuild inner;
            const clsSELECT s = subquery(inner);
            std::string alias = f.AnyName();
            if (alias.empty() && f.Spare()) alias = "d";
            b.AddTableSubquery(s, alias);
            ++tables;
            r.description += " from(" + inner.description + " )<" + alias + ">";
            if (alias.empty())
                from.push_back(&FailingCondition());
            else
                append(from, inner.written);
            continue;
        }
        const std::string table = f.AnyName(), alias = f.AnyName();
        b.AddTable(table, alias);
        r.description += " table<" + table + "," + alias + ">";
        if (table.empty()) continue;
        ++tables;
        tableNames.push_back(table);
    }

    // Joins of both forms and joined derived tables. The four-argument form
    // never reads its ON condition for slots, so its braces are its own;
    // the five-argument form and a joined derived table always read it.
    static const char* const kRawOn[] = {"", "a.id = b.id", "c = '{}'", "c = {"};
    for (std::size_t n = f.Below(3); n > 0; --n) {
        if (tables != 1 && f.Spare()) continue;
        const std::size_t form = f.Below(levels > 0 ? 3 : 2);  // 0: raw, 1: values, 2: derived
        auto code = static_cast<SqlJoin>(f.Below(7));          // 0 to 6
        if ((code < jnInner || code > jnCross) && f.Spare()) code = jnLeft;
        RandomBuild inner;
        const clsSELECT s = form == 2 ? subquery(inner) : clsSELECT();
        const std::string table = form == 2 ? std::string() : f.AnyName();
        std::string alias = f.AnyName();
        if (form == 2 && alias.empty() && f.Spare()) alias = "j";
        std::string on;
        std::vector<const Entry*> onWritten;
        if (form == 0) {
            on = kRawOn[f.Below(std::size(kRawOn))];
            if (on.empty() != (code == jnCross) && f.Spare()) on = on.empty() ? "c = {" : "";
            f.NoteQuoted(on);
            b.AddJoin(code, table, alias, on);
        } else {
            std::vector<SqlValue> values;
            bool noOn = f.Below(4) == 0;
            if (noOn != (code == jnCross) && f.Spare()) noOn = !noOn;
            if (noOn) {
                // No ON condition, as a CROSS join takes it; a value then
                // has no slot to go to.
                if (f.Below(2) == 0 && !f.Spare()) {
                    const Entry& e = f.SlotEntry();
                    values.push_back(e.value);
                    onWritten.push_back(&FailingCondition());
                    r.description += std::string(" onValue<") + e.name + ">";
                }
            } else {
                SlotText text = RandomSlotText(f, r, "on");
                on = text.text;
                values = std::move(text.values);
                onWritten = text.written;
            }
            if (form == 1)
                b.AddJoin(code, table, alias, on, std::move(values));
            else
                b.AddJoinSubquery(code, s, alias, on, std::move(values));
        }
        r.description += " join" + std::to_string(form) + "," + std::to_string(code) + "<" + table +
                         "," + alias + "," + on + ">";
        if (form == 2) r.description += "(" + inner.description + " )";
        if (form != 2 && table.empty()) continue;
        if (form != 2) tableNames.push_back(table);
        if (JoinFails(code, tables, on) || (form == 2 && alias.empty())) {
            joins.push_back(&FailingCondition());
            continue;
        }
        append(joins, inner.written);
        append(joins, onWritten);
        if (code == jnFull) joins.push_back(&MySqlFailure());
    }

    // Select columns, aggregates and select texts, in the order added; the
    // aggregates and texts with an alias by that alias, with the entries
    // they write.
    std::vector<std::pair<std::string, std::vector<const Entry*>>> computed;
    for (std::size_t n = f.Below(4); n > 0; --n) {
        const std::size_t kind = f.Below(3);
        if (kind == 0) {
            b.AddSelectColumn(f.AnyName(), f.AnyName(), f.AnyName(), f.AnyName());
        } else if (kind == 1) {
            auto code = static_cast<SqlAggregate>(f.Below(8));  // 0 to 7
            const std::string column = f.AnyName(), table = f.AnyName(), alias = f.AnyName();
            if ((code < agCount || code > agCountDistinct || (column.empty() && code != agCount)) &&
                f.Spare())
                code = agCount;
            b.AddSelectAggregate(code, column, table, alias);
            r.description += " aggregate" + std::to_string(code) + "<" + column + "," + alias + ">";
            if (!alias.empty()) computed.emplace_back(alias, std::vector<const Entry*>());
            if (code < agCount || code > agCountDistinct || (column.empty() && code != agCount))
                selectList.push_back(&FailingCondition());
        } else {
            const std::string alias = f.AnyName();
            if (f.Below(8) == 0) {
                // An empty text is left out, values and all.
                b.AddSelectText({}, {f.SlotEntry().value}, alias);
                continue;
            }
            SlotText text = RandomSlotText(f, r, "select");
            b.AddSelectText(text.text, std::move(text.values), alias);
            r.description += "<" + alias + ">";
            append(selectList, text.written);
            if (!alias.empty()) computed.emplace_back(alias, text.written);
        }
    }

    std::size_t stored = 0;
    where = AddConditions(
        f, b, r, stored,
        [&](const std::string& column, const Entry& e) {
            b.AddConditionColumn(column, f.AnyOperator(), e.value, e.type, e.raw, f.AnyName(),
                                 f.AnyName());
        },
        [&](const std::string& column, std::vector<SqlValue> values, SqlDataType type, bool bNot) {
            b.AddConditionIn(column, std::move(values), type, bNot, f.AnyName(), f.AnyName(),
                             f.AnyName());
        },
        true, levels);

    for (std::size_t n = f.Below(3); n > 0; --n)
        b.AddGroupColumn(f.AnyName(), f.AnyName(), f.AnyName());

    // HAVING aggregates, compared with a value by its kind, and texts.
    for (std::size_t n = f.Below(3); n > 0; --n) {
        if (f.Below(3) == 0) {
            if (f.Below(8) == 0) {
                b.AddHavingText({}, {f.SlotEntry().value});  // left out
                continue;
            }
            SlotText text = RandomSlotText(f, r, "having");
            b.AddHavingText(text.text, std::move(text.values));
            append(having, text.written);
            continue;
        }
        auto code = static_cast<SqlAggregate>(f.Below(8));  // 0 to 7
        auto op = static_cast<SqlOperator>(f.Below(10));    // 0 to 9
        const Entry* picked = &f.SlotEntry();
        const std::string column = f.AnyName(), table = f.AnyName();
        if ((code < agCount || code > agCountDistinct || (column.empty() && code != agCount)) &&
            f.Spare())
            code = agCount;
        if ((op < opEqual || op > opLike) && f.Spare()) op = opGreater;
        if (picked->value.IsNull() && f.Spare()) picked = &f.SlotEntry();
        const Entry& e = *picked;
        b.AddHavingAggregate(code, column, op, e.value, table);
        r.description += " having" + std::to_string(code) + "," + std::to_string(op) + "<" +
                         column + "," + e.name + ">";
        const bool fails = code < agCount || code > agCountDistinct ||
                           (column.empty() && code != agCount) || op < opEqual || op > opLike ||
                           e.value.IsNull() || e.value.IsNothing();
        having.push_back(fails ? &FailingCondition() : &e);
    }

    // Order columns, most with a nulls code, of which 3 fails. For MySQL the
    // test of where the nulls go names the column again, or, when the
    // column has no table and names an aggregate or a select text by its
    // alias, writes that entry's expression again: the first with the
    // alias.
    for (std::size_t n = f.Below(3); n > 0; --n) {
        const std::string column = f.AnyName(), alias = f.AnyName(), table = f.AnyName();
        const auto order = static_cast<SqlOrder>(f.Below(4));  // 3 writes no keyword
        if (f.Below(3) == 0) {
            b.AddOrderColumn(column, alias, table, {}, order);
            continue;
        }
        auto nulls = static_cast<SqlNulls>(f.Below(4));  // 0 to 3
        if (nulls > nlLast && f.Spare()) nulls = nlLast;
        b.AddOrderColumn(column, alias, table, {}, order, nulls);
        r.description +=
            " order" + std::to_string(nulls) + "<" + column + "," + alias + "," + table + ">";
        if (column.empty() || nulls == nlDefault) continue;
        if (nulls > nlLast) {
            tail.push_back(&FailingCondition());
            continue;
        }
        const bool resolved = !table.empty() && std::find(tableNames.begin(), tableNames.end(),
                                                          table) != tableNames.end();
        const std::string& reference = alias.empty() ? column : alias;
        const auto entry = std::find_if(computed.begin(), computed.end(),
                                        [&](const auto& c) { return c.first == reference; });
        if (resolved || entry == computed.end()) continue;
        tail.push_back(&MySqlOnlyFrom());
        append(tail, entry->second);
        tail.push_back(&MySqlOnlyTo());
    }

    if (f.Below(3) == 0) {
        b.AddDistinct();
        r.description += " distinct";
    }
    AddRandomLimit(f, b, r.description, tail);
    if (f.Below(6) == 0) {
        b.AddCustomCondition("x = 1");  // the WHERE conditions are not even read
        r.description += " custom";
        where.clear();
    }
    for (const auto* clause : {&selectList, &from, &joins, &where, &having, &tail})
        append(r.written, *clause);
}

// A SELECT of every clause, with subqueries two levels deep.
RandomBuild RandomSelectOfEveryClause(Filler& f) {
    auto b = std::make_shared<clsSELECT>();
    RandomBuild r;
    FillSelect(f, *b, r, 2);
    r.rawQuote = f.TakeQuoted();
    SetBuilds(r, b);
    return r;
}

// `subqueryLevels`: with subqueries in the conditions (see AddConditions).
RandomBuild RandomDelete(Filler& f, bool shapes = false, int subqueryLevels = 0) {
    auto b = std::make_shared<clsDELETE>();
    RandomBuild r;
    const std::string table = f.AnyName(), alias = f.AnyName();
    b->AddTable(table, alias);
    r.description = "table<" + table + "> alias<" + alias + ">";
    std::size_t stored = 0;
    const std::vector<const Entry*> conditions = AddConditions(
        f, *b, r, stored,
        [&](const std::string& column, const Entry& e) {
            b->AddConditionColumn(column, f.AnyOperator(), e.value, e.type, e.raw);
        },
        [&](const std::string& column, std::vector<SqlValue> values, SqlDataType type, bool bNot) {
            b->AddConditionIn(column, std::move(values), type, bNot);
        },
        shapes, subqueryLevels);
    if (f.Below(5) == 0) {
        b->AddCustomCondition("x = 1");
        r.description += " custom";
    } else if (stored == 0) {
        r.written.push_back(&FailingCondition());  // no DELETE of every row by accident
    } else {
        r.written = conditions;
    }
    // MySQL's DELETE with an alias is the multi-table one, without RETURNING.
    if (AddReturning(f, *b, r, shapes) && !table.empty() && !alias.empty())
        r.written.push_back(&MySqlFailure());
    r.rawQuote = f.TakeQuoted();
    SetBuilds(r, b);
    return r;
}

// Stands in the substituted text for an offset of 0, which the build with
// parameters writes and the literal build leaves out.
constexpr std::string_view kZeroOffset = "\x01";

void CheckInvariant(const RandomBuild& r) {
    EXPECT_EQ(r.plain(), r.built(SqlDialect::Standard, Way::Literal).text);
    for (const SqlDialect d : kDialects) {
        SCOPED_TRACE(DialectName(d));
        const bool nulFails = d == SqlDialect::SQLite || d == SqlDialect::PostgreSQL;
        const bool standard = d == SqlDialect::Standard;
        bool fails = false, literalFails = false;
        std::vector<SqlParameter> expected;
        std::vector<std::string> literals;
        int mySqlOnly = 0;
        for (const Entry* e : r.written) {
            if (e == &MySqlOnlyFrom() || e == &MySqlOnlyTo()) {
                mySqlOnly += e == &MySqlOnlyFrom() ? 1 : -1;
                continue;
            }
            if (mySqlOnly > 0 && d != SqlDialect::MySQL) continue;
            fails = fails || e->failure == Entry::kAlways ||
                    (e->failure == Entry::kNonStandard && d != SqlDialect::Standard) ||
                    (e->failure == Entry::kMySql && d == SqlDialect::MySQL);
            literalFails = literalFails || (e->failure == Entry::kLiteralNul && nulFails);
            if (e->limit) {
                const std::int64_t rows = e->limit->first, offset = e->limit->second;
                const std::array<std::int64_t, 2> numbers =
                    standard ? std::array{offset, rows} : std::array{rows, offset};
                for (std::size_t i = 0; i < numbers.size(); ++i) {
                    expected.push_back(SqlParameter{Type::Number, std::to_string(numbers[i])});
                    const bool isOffset = (i == 0) == standard;
                    literals.push_back(isOffset && offset == 0 ? std::string(kZeroOffset)
                                                               : std::to_string(numbers[i]));
                }
                continue;
            }
            if (!e->parameter) continue;
            expected.push_back(*e->parameter);
            // PostgreSQL writes a date-time's literal with its type.
            const std::string typed =
                e->parameter->type == Type::DateTime && d == SqlDialect::PostgreSQL ? "TIMESTAMP "
                                                                                    : "";
            literals.push_back(fails || literalFails            ? std::string()
                               : standard && e->standardLiteral ? std::string(e->standardLiteral)
                               : e->literal                     ? typed + e->literal
                                            : RenderValue(e->value, e->type, false, d));
        }
        const SqlStatement literalBuild = r.built(d, Way::Literal);
        const std::string& literal = literalBuild.text;
        const SqlStatement st = r.built(d, Way::Parameters);
        EXPECT_EQ(literal.empty(), !literalBuild.error.empty()) << literalBuild.error;
        if (fails) {
            EXPECT_EQ("", literal);
            EXPECT_TRUE(Failed(st));
            continue;
        }
        if (r.rawQuote && Failed(st)) {  // see RandomBuild::rawQuote
            EXPECT_EQ(literalFails, literal.empty()) << literalBuild.error;
            continue;
        }
        EXPECT_EQ(expected, st.parameters);
        ASSERT_FALSE(st.text.empty()) << st.error;
        EXPECT_EQ("", st.error);
        if (literalFails) {
            EXPECT_EQ("", literal);
            continue;
        }
        std::optional<std::string> substituted = Substitute(st.text, d, literals);
        ASSERT_TRUE(substituted.has_value()) << "[" << st.text << "]";
        const std::string zeroOffset =
            " OFFSET " + std::string(kZeroOffset) + (standard ? " ROWS" : "");
        for (std::size_t at; (at = substituted->find(zeroOffset)) != std::string::npos;)
            substituted->erase(at, zeroOffset.size());
        ASSERT_EQ(std::string::npos, substituted->find(kZeroOffset)) << *substituted;
        EXPECT_EQ("[" + literal + "]", "[" + *substituted + "]");
    }
}

// 4,000 builders filled at random from `seed`, a quarter of each kind,
// with `shapes` (joins, row limits, rows of values, RETURNING columns and
// the typed operations) or without; stops at the first that fails.
void CheckRandomBuilders(std::uint64_t seed, bool shapes) {
    Filler f(seed);
    for (int i = 0; i < 4000; ++i) {
        RandomBuild r = i % 4 == 0   ? RandomInsert(f, shapes)
                        : i % 4 == 1 ? RandomUpdate(f, shapes)
                        : i % 4 == 2 ? RandomSelect(f, shapes)
                                     : RandomDelete(f, shapes);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", builder " + std::to_string(i) + ":" +
                     r.description);
        CheckInvariant(r);
        if (::testing::Test::HasFailure()) break;  // the first failing builder is enough
    }
}

TEST(ParameterInvariantTest, HoldsForRandomBuilders) {
    CheckRandomBuilders(20261222, false);
}

// The same with joins, row limits, rows of values and RETURNING columns.
TEST(ParameterInvariantTest, HoldsForRandomBuildersOfEveryShape) {
    CheckRandomBuilders(20261223, true);
}

// SELECTs of every clause (aggregates, select texts, joins with values and
// joined derived tables, derived tables, GROUP BY, HAVING, nulls in ORDER
// BY, DISTINCT, row limits) with subqueries two levels deep in their WHERE,
// FROM and joins, half of the 4,000, and UPDATEs and DELETEs of every shape
// with subqueries in their conditions.
TEST(ParameterInvariantTest, HoldsForRandomBuildersWithSubqueries) {
    const std::uint64_t seed = 20261224;
    Filler f(seed, true);
    for (int i = 0; i < 4000; ++i) {
        RandomBuild r = i % 4 == 1   ? RandomUpdate(f, true, 2)
                        : i % 4 == 3 ? RandomDelete(f, true, 2)
                                     : RandomSelectOfEveryClause(f);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", builder " + std::to_string(i) + ":" +
                     r.description);
        CheckInvariant(r);
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
