// The builds with parameters against the literal builds, for every builder
// and dialect. A value that the literal build writes as a non-empty literal
// becomes one placeholder ("?", or "$1", "$2", ... for PostgreSQL) and one
// parameter; putting back, left to right, what RenderValue writes for each
// parameter's value gives the literal build exactly.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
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
    static const char* const kTypes[] = {"Text", "Number", "Date", "Boolean"};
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

// A slot's value is written by its kind; a null is NULL in both builds and
// never a parameter, and an empty text is '' or a Text parameter "".
TEST(ParameterInvariantTest, SlotValuesBecomeParametersByTheirKind) {
    using std::chrono::year;
    const std::chrono::local_seconds noon{std::chrono::local_days{year{2024} / 2 / 29} +
                                          std::chrono::hours{12}};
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
                             {Type::Date, "2024-02-29"},
                             {Type::Boolean, "0"},
                             {Type::Text, "it's"},
                             {Type::Text, ""}}}),
              sel.BuildSELECTWithParameters(SqlDialect::PostgreSQL));
    EXPECT_EQ(
        "SELECT  FROM t  WHERE (v IN (42, 0.5, '1,234.50', '07/04/1984', '02/29/2024', 0, "
        "'it''s', '', NULL))",
        sel.BuildSELECT());
    EXPECT_EQ(
        "SELECT  FROM t  WHERE (v IN (42, 0.5, '1,234.50', '1984-07-04', '2024-02-29', FALSE, "
        "'it''s', '', NULL))",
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
    const char* literal = nullptr;  // the literal build's text, where RenderValue's is not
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

// The data type a slot writes a value of this kind by.
SqlDataType KindType(const SqlValue& v) {
    switch (v.kind()) {
        case SqlValue::Kind::Integer:
        case SqlValue::Kind::Real:
            return dtNumber;
        case SqlValue::Kind::Date:
        case SqlValue::Kind::DateTime:
            return dtDate;
        case SqlValue::Kind::Boolean:
            return dtBoolean;
        default:
            return dtString;
    }
}

// One builder filled at random, with the values it writes in written order.
struct RandomBuild {
    std::string description;  // the calls, for failure messages
    // A raw piece (a name, a raw value, a condition text) holds an
    // apostrophe, which the engine reads as the start or end of a quoted
    // text: placeholders may then hide in it, and a build with parameters
    // may fail for that.
    bool rawQuote = false;
    std::vector<const Entry*> written;
    // A SELECT's row limit, whose numbers are the last parameters: the row
    // count then the offset, Standard the offset first.
    std::optional<std::pair<std::int64_t, std::int64_t>> limit;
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
    explicit Filler(std::uint64_t seed) : rng_(seed) {}

    std::size_t Below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }
    std::string AnyName() {
        static const char* const kNames[] = {"t", "a", "Field_1", "x y", "o'k", ""};
        std::string name = kNames[Below(std::size(kNames))];
        quoted_ = quoted_ || name.find('\'') != std::string::npos;
        return name;
    }
    const Entry& AnyEntry() {
        const Entry& e = Entries()[Below(Entries().size())];
        quoted_ = quoted_ || (e.raw && e.value.text().find('\'') != std::string_view::npos);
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
        return *of[Below(of.size())];
    }
    static bool EmptyTextForm(const SqlValue& v) {
        return v.IsNothing() || (v.kind() == SqlValue::Kind::Text && v.text().empty());
    }
    // Whether a name or raw value handed out, or a raw text noted, since the
    // last call held an apostrophe.
    bool TakeQuoted() { return std::exchange(quoted_, false); }
    void NoteQuoted(std::string_view raw) {
        quoted_ = quoted_ || raw.find('\'') != std::string_view::npos;
    }
    SqlOperator AnyOperator() { return static_cast<SqlOperator>(Below(11)); }  // 0 to 10

  private:
    std::mt19937_64 rng_;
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

// Adds up to four WHERE conditions of every kind, interleaved at random:
// column comparisons through addColumn(column, entry), IN lists through
// addIn(column, values, type, bNot), and condition texts. Gives the entries
// they write, in the order added, and counts the conditions stored.
// `typed`: typed comparisons and IN lists (AddConditionValue,
// AddConditionValueIn) among them too.
template <class Builder, class AddColumn, class AddIn>
std::vector<const Entry*> AddConditions(Filler& f, Builder& b, RandomBuild& r, std::size_t& stored,
                                        AddColumn&& addColumn, AddIn&& addIn, bool typed = false) {
    static constexpr SqlDataType kTypes[] = {dtString,
                                             dtNumber,
                                             dtDate,
                                             dtStandard,
                                             dtBoolean,
                                             static_cast<SqlDataType>(0),
                                             static_cast<SqlDataType>(6)};
    std::vector<const Entry*> written;
    for (std::size_t n = f.Below(5); n > 0; --n) {
        const std::size_t kind = f.Below(typed ? 5 : 3);
        if (kind == 3) {
            static constexpr SqlOperator kOperators[] = {
                opEqual, opNotEqual, opLess, opLike, opIsNull, static_cast<SqlOperator>(0)};
            const SqlOperator op = kOperators[f.Below(std::size(kOperators))];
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
            const SqlDataType type = kTypes[f.Below(std::size(kTypes))];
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
            const std::size_t slots = f.Below(4);
            std::string text = slots == 0 ? "c IS NULL" : "c = {}";
            for (std::size_t i = 1; i < slots; ++i)
                text += " OR c = {}";
            std::size_t count = slots;
            bool fails = false;
            switch (f.Below(10)) {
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
            std::vector<SqlValue> values;
            std::vector<const Entry*> slotted;
            r.description += " text[" + text + "]<";
            for (; count > 0; --count) {
                const Entry& e = f.SlotEntry();
                values.push_back(e.value);
                slotted.push_back(&e);
                r.description += std::string(e.name) + ",";
            }
            r.description += ">";
            f.NoteQuoted(text);
            b.AddConditionText(text, std::move(values));
            ++stored;
            if (fails)
                written.push_back(&FailingCondition());
            else
                written.insert(written.end(), slotted.begin(), slotted.end());
        }
    }
    return written;
}

RandomBuild RandomUpdate(Filler& f, bool shapes = false) {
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
        shapes);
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

// Joins of every code, some with a condition that fails them, and a row
// limit that may be negative: what fails is noted in `r`.
void AddJoinsAndLimit(Filler& f, clsSELECT& b, RandomBuild& r, bool hasTable) {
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
        if (code < jnInner || code > jnCross || !hasTable || (code == jnCross) != on.empty())
            r.written.push_back(&FailingCondition());
        else if (code == jnFull)
            r.written.push_back(&MySqlFailure());
    }
    if (f.Below(2) == 0) {
        static const std::int64_t kNumbers[] = {0, 1, 20, -1, INT64_MAX};
        const std::int64_t rows = kNumbers[f.Below(std::size(kNumbers))];
        const std::int64_t offset = kNumbers[f.Below(std::size(kNumbers))];
        b.AddLimit(rows, offset);
        r.description += " limit<" + std::to_string(rows) + "," + std::to_string(offset) + ">";
        if (rows < 0 || offset < 0)
            r.written.push_back(&FailingCondition());
        else
            r.limit.emplace(rows, offset);
    }
}

RandomBuild RandomSelect(Filler& f, bool shapes = false) {
    auto b = std::make_shared<clsSELECT>();
    RandomBuild r;
    bool hasTable = false;
    for (std::size_t n = f.Below(3); n > 0; --n) {
        const std::string table = f.AnyName();
        b->AddTable(table, f.AnyName());
        hasTable = hasTable || !table.empty();
    }
    // Joins come before the columns, which may then resolve to them.
    std::vector<const Entry*> shapeFailures;
    if (shapes) {
        RandomBuild joins;
        AddJoinsAndLimit(f, *b, joins, hasTable);
        shapeFailures = joins.written;
        r.limit = joins.limit;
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
    r.written.insert(r.written.end(), shapeFailures.begin(), shapeFailures.end());
    r.rawQuote = f.TakeQuoted();
    SetBuilds(r, b);
    return r;
}

RandomBuild RandomDelete(Filler& f, bool shapes = false) {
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
        shapes);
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

void CheckInvariant(const RandomBuild& r) {
    EXPECT_EQ(r.plain(), r.built(SqlDialect::Standard, Way::Literal).text);
    for (const SqlDialect d : kDialects) {
        SCOPED_TRACE(DialectName(d));
        const bool nulFails = d == SqlDialect::SQLite || d == SqlDialect::PostgreSQL;
        bool fails = false, literalFails = false;
        std::vector<SqlParameter> expected;
        std::vector<std::string> literals;
        for (const Entry* e : r.written) {
            fails = fails || e->failure == Entry::kAlways ||
                    (e->failure == Entry::kNonStandard && d != SqlDialect::Standard) ||
                    (e->failure == Entry::kMySql && d == SqlDialect::MySQL);
            literalFails = literalFails || (e->failure == Entry::kLiteralNul && nulFails);
            if (!e->parameter) continue;
            expected.push_back(*e->parameter);
            literals.push_back(fails || literalFails ? std::string()
                               : e->literal          ? std::string(e->literal)
                                                     : RenderValue(e->value, e->type, false, d));
        }
        // A limit's numbers are Number parameters whose literal is the
        // number itself; with parameters the offset is written also when
        // it is 0, where the literal build leaves it out.
        std::string zeroOffset;
        if (r.limit) {
            const bool standard = d == SqlDialect::Standard;
            const auto [rows, offset] = *r.limit;
            for (const std::int64_t n :
                 standard ? std::array{offset, rows} : std::array{rows, offset}) {
                expected.push_back(SqlParameter{Type::Number, std::to_string(n)});
                literals.push_back(std::to_string(n));
            }
            if (offset == 0) zeroOffset = standard ? " OFFSET 0 ROWS" : " OFFSET 0";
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
        if (r.rawQuote && Failed(st)) continue;  // see RandomBuild::rawQuote
        EXPECT_EQ(expected, st.parameters);
        ASSERT_FALSE(st.text.empty());
        EXPECT_EQ("", st.error);
        if (literalFails) {
            EXPECT_EQ("", literal);
            continue;
        }
        std::optional<std::string> substituted = Substitute(st.text, d, literals);
        ASSERT_TRUE(substituted.has_value()) << "[" << st.text << "]";
        if (!zeroOffset.empty()) {
            const std::size_t at = substituted->rfind(zeroOffset);
            ASSERT_NE(std::string::npos, at) << *substituted;
            substituted->erase(at, zeroOffset.size());
        }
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

}  // namespace
