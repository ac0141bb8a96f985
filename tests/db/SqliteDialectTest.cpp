// SqlDialect::SQLite on the engine itself, linked in-process. Every shape is
// built both ways, as literals (BuildX(SqlDialect::SQLite)) and with
// parameters bound by Tolvane::sqlite, and both must store, find, change,
// delete and read back exactly the data that went in. Each statement must be
// consumed whole: sqlite3_prepare_v2 prepares one statement and its tail is
// the end of the text.
//
// LIKE: every connection runs PRAGMA case_sensitive_like = ON, so a pattern
// without wildcards matches exactly the rows holding the very same text, and
// the LIKE checks compare the whole set of matching rows.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <tolvane/SqliteBinding.h>
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "ConditionCases.h"
#include "DbTestSupport.h"
#include "RandomInputs.h"
#include "SqliteDb.h"
#include "SqliteTestSupport.h"

namespace tolvane::dbtest {
namespace {

using namespace std::string_literals;

constexpr SqlDialect kSqlite = SqlDialect::SQLite;

// The statement of a builder for SQLite, built one way.
template <class Builder>
SqlStatement Built(const Builder& b, Way way) {
    return Built(b, kSqlite, way);
}

// The ids in the first column of every row, in ascending order.
std::vector<long long> Ids(const Result& r) {
    std::vector<long long> ids;
    for (const auto& row : r.rows)
        ids.push_back(std::stoll(row.at(0)));
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool HasLikeSpecial(std::string_view s) {
    return s.find_first_of("%_\\") != std::string_view::npos;
}

// A whole decimal that fits in a signed 64-bit integer.
bool FitsInt64(const std::string& decimal) {
    long long n;
    const auto [ptr, ec] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), n);
    return ec == std::errc() && ptr == decimal.data() + decimal.size();
}

// Whether a real lies within one unit in the last place of the correctly
// rounded double of a decimal.
bool NearDecimal(double real, const std::string& decimal) {
    const double exact = Rounded(decimal);
    return real == exact || real == std::nextafter(exact, INFINITY) ||
           real == std::nextafter(exact, -INFINITY);
}

// What SQLite stored for a number: a 64-bit integer exactly, anything else
// as a real near its decimal. A column of NUMERIC affinity keeps a real that
// is whole and fits in 64 bits as that integer (650102114540198888.49 reads
// as the double 650102114540198912, stored as the integer).
::testing::AssertionResult StoredAs(const Cell& c, const std::string& decimal,
                                    bool numericAffinity = false) {
    if (c.type == SQLITE_INTEGER) {
        if (std::to_string(c.integer) == decimal) return ::testing::AssertionSuccess();
        const auto real = static_cast<double>(c.integer);
        if (numericAffinity && !FitsInt64(decimal) && NearDecimal(real, decimal) &&
            static_cast<sqlite3_int64>(real) == c.integer)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "stored integer " << c.integer;
    }
    if (c.type != SQLITE_FLOAT)
        return ::testing::AssertionFailure()
               << "stored type " << c.type << " " << Printable(c.bytes);
    if (FitsInt64(decimal))
        return ::testing::AssertionFailure() << "stored real " << c.real << " for a 64-bit integer";
    if (NearDecimal(c.real, decimal)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "stored real " << c.real << ", expected " << Rounded(decimal);
}

class SqliteDialect : public SqliteDb, public ::testing::WithParamInterface<Way> {};

INSTANTIATE_TEST_SUITE_P(BothWays, SqliteDialect, ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

// SELECT id FROM texts WHERE s LIKE <pattern>, over the whole table.
clsSELECT SelectIdsWhereLike(const std::string& pattern) {
    clsSELECT sel;
    sel.AddTable("texts");
    sel.AddSelectColumn("id");
    sel.AddConditionColumn("s", opLike, SqlValue(pattern));
    return sel;
}

// SELECT id, s FROM texts ORDER BY id ASC
clsSELECT SelectAllTexts() {
    clsSELECT sel;
    sel.AddTable("texts");
    sel.AddSelectColumn("id");
    sel.AddSelectColumn("s");
    sel.AddOrderColumn("id");
    return sel;
}

std::vector<std::vector<std::string>> RowsOf(const std::map<long long, std::string>& table) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(table.size());
    for (const auto& [id, s] : table)
        rows.push_back({std::to_string(id), s});
    return rows;
}

// DELETE FROM texts [AS <alias>] WHERE [<prefix>.]<column> = <value>
clsDELETE DeleteWhere(std::string_view alias, std::string_view column, const SqlValue& value,
                      SqlDataType type) {
    clsDELETE del;
    del.AddTable("texts", alias);
    del.AddConditionColumn(column, opEqual, value, type);
    return del;
}

TEST_P(SqliteDialect, TextsAreStoredFoundChangedAndReadBackExactly) {
    const Way way = GetParam();
    const std::uint64_t seed = TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    TextGenerator gen(seed);
    constexpr long long kTexts = 10'000;
    std::map<long long, std::string> table;
    std::map<std::string, std::vector<long long>> idsOf;

    ASSERT_TRUE(Runs(Sql("BEGIN")));
    for (long long id = 1; id <= kTexts; ++id) {
        const std::string before = gen.Next(), after = gen.Next();
        // Half the rows are changed and read through a table alias.
        const std::string alias = id % 2 ? "a" : "";
        SCOPED_TRACE("id " + std::to_string(id) + " text " + Printable(before) + " then " +
                     Printable(after));
        const SqlStatement insert = Built(InsertRow("texts", id, "s", SqlValue(before)), way);
        if (way == Way::Parameters) {
            ASSERT_EQ(insert.text, "INSERT INTO texts(id, s) VALUES(?, ?)");
        }
        ASSERT_TRUE(Changes(insert, 1));
        // The WHERE part holds the old text too, so it must match exactly.
        ASSERT_TRUE(Changes(Built(UpdateText("texts", alias, id, before, after), way), 1));
        Result r;
        ASSERT_TRUE(Runs(Built(SelectById("texts", "s", id, alias), way), &r));
        ASSERT_EQ(r.rows, (std::vector<std::vector<std::string>>{{after}}));
        table[id] = after;
        idsOf[after].push_back(id);
    }
    ASSERT_TRUE(Runs(Sql("COMMIT")));

    long long likeChecks = 0;
    for (const auto& [id, text] : table) {
        SCOPED_TRACE("id " + std::to_string(id) + " text " + Printable(text));
        Result r;
        ASSERT_TRUE(Runs(Built(SelectIdsWhereText("texts", text), way), &r));
        ASSERT_EQ(Ids(r), idsOf[text]);
        if (HasLikeSpecial(text)) continue;
        ASSERT_TRUE(Runs(Built(SelectIdsWhereLike(text), way), &r));
        ASSERT_EQ(Ids(r), idsOf[text]);
        ++likeChecks;
    }
    EXPECT_GT(likeChecks, kTexts / 4);
    Result all;
    ASSERT_TRUE(Runs(Built(SelectAllTexts(), way), &all));
    EXPECT_TRUE(all.rows == RowsOf(table));
}

TEST_P(SqliteDialect, NumbersKeepTheirValue) {
    const Way way = GetParam();
    const std::uint64_t seed = TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    TextGenerator gen(seed);
    // Texts in every notation the number reader takes, whole numbers of
    // every size and arbitrary finite doubles, with the decimal each stands for.
    const auto next = [&gen](SqlValue& value, std::string& decimal) {
        NumberValue n = RandomNumberValue(gen);
        value = std::move(n.value);
        decimal = std::move(n.decimal);
        if (decimal.empty()) {
            // A double: the shortest text that reads back as the same double.
            decimal = RenderValue(value, dtNumber, false, kSqlite);
            ASSERT_EQ(Rounded(decimal), *value.real()) << decimal;
        }
    };

    ASSERT_TRUE(Runs(Sql("BEGIN")));
    for (long long id = 1; id <= 5'000; ++id) {
        SqlValue first, second;
        std::string firstDecimal, secondDecimal;
        ASSERT_NO_FATAL_FAILURE(next(first, firstDecimal));
        ASSERT_NO_FATAL_FAILURE(next(second, secondDecimal));
        SCOPED_TRACE("id " + std::to_string(id) + " number " + Printable(TextForm(first)) +
                     " then " + Printable(TextForm(second)) + " (" + secondDecimal + ")");
        ASSERT_TRUE(Changes(Built(InsertRow("nums", id, "v", first, dtNumber), way), 1));
        Cell cell;
        ASSERT_TRUE(ReadsOne(Built(SelectById("nums", "v", id), way), cell));
        ASSERT_TRUE(StoredAs(cell, firstDecimal, true));

        clsUPDATE upd;
        upd.AddTable("nums", id % 2 ? "a" : "");
        upd.AddUpdateColumn("v", second, dtNumber);
        upd.AddConditionColumn("id", opEqual, id, dtNumber);
        ASSERT_TRUE(Changes(Built(upd, way), 1));
        ASSERT_TRUE(ReadsOne(Built(SelectById("nums", "v", id, "n"), way), cell));
        ASSERT_TRUE(StoredAs(cell, secondDecimal, true));

        clsSELECT found;
        found.AddTable("nums");
        found.AddSelectColumn("id");
        found.AddConditionColumn("v", opEqual, second, dtNumber);
        Result r;
        ASSERT_TRUE(Runs(Built(found, way), &r));
        ASSERT_TRUE(HasId(r, id));

        // Without affinity a number keeps the type its literal has, an
        // integer or a real; bound, the real is the correctly rounded one.
        ASSERT_TRUE(Changes(Built(InsertRow("vals", id, "v", second, dtNumber), way), 1));
        ASSERT_TRUE(ReadsOne(Built(SelectById("vals", "v", id), way), cell));
        ASSERT_TRUE(StoredAs(cell, secondDecimal));
        if (way == Way::Parameters && cell.type == SQLITE_FLOAT) {
            ASSERT_EQ(cell.real, Rounded(secondDecimal));
        }
    }
    ASSERT_TRUE(Runs(Sql("COMMIT")));
}

// A number finds the same rows as a literal and as a parameter, in a column
// of every affinity and in an expression; each expected list follows from
// SQLite's rules for comparing values:
//   - no affinity on either side (u, an expression): numbers compare as
//     numbers, integers and reals exactly, and every text is greater than
//     every number;
//   - a column of INTEGER, REAL or NUMERIC affinity (i, r, n): the number is
//     compared as a number, each row as its column stored it;
//   - a column of TEXT affinity (t): the number is turned into its text as
//     SQLite writes a value (0.1, 20.5, 9.22337203685478e+18) and compared
//     as a text.
// A number bound as its text instead finds other rows: u = 0.1 the text
// '0.1', price * qty > 20.5 none, t = 9223372036854775808 none.
TEST_F(SqliteDb, NumbersFindTheSameRowsAsLiteralsAndAsParameters) {
    // The same literal in every column; each column stores it by its affinity.
    //   id  literal                      u        i, n     r          t
    //    1  0.1                          0.1      0.1      0.1        '0.1'
    //    2  '0.1'                        '0.1'    0.1      0.1        '0.1'
    //    3  1                            1        1        1.0        '1'
    //    4  20.5                         20.5     20.5     20.5       '20.5'
    //    5  '20.5'                       '20.5'   20.5     20.5       '20.5'
    //    6  -0.5                         -0.5     -0.5     -0.5       '-0.5'
    //    7  9223372036854775807          integer  integer  2^63       '9223372036854775807'
    //    8  -9223372036854775808         integer  integer  -2^63      '-9223372036854775808'
    //    9  9223372036854775808          2^63     2^63     2^63       '9.22337203685478e+18'
    //   10  1.2345678901234568e29 (1)    real     real     real       '1.23456789012346e+29'
    //   11  0                            0        0        0.0        '0'
    //   12  -0.0                         -0.0     0        0.0        '0.0'
    //   13  'x'                          'x'      'x'      'x'        'x'
    //   14  2^1000 (2)                   real     real     real       '1.07150860718627e+301'
    //   15  2^-100 (3)                   real     real     real       '7.88860905221012e-31'
    //   16  NULL
    // written as (1) 123456789012345678901234567890, (2) its 302 digits,
    // (3) its 100 digits after the point.
    const std::string twoTo1000 =
        "10715086071862673209484250490600018105614048117055336074437503883703510511249361224"
        "93198378815695858127594672917553146825187145285692314043598457757469857480393456777"
        "48242309854210746050623711418779541821530464749835819412673987675591655439460770629"
        "14571196477686542167660429831652624386837205668069376";
    const std::string twoToMinus100 =
        "0.000000000000000000000000000000788860905221011805411728565282786229673206435109023"
        "0047702789306640625";
    ASSERT_TRUE(
        Runs(Sql("CREATE TABLE aff(id INTEGER PRIMARY KEY, u, i INTEGER, r REAL, "
                 "n NUMERIC, t TEXT)")));
    const std::string literals[] = {"0.1",
                                    "'0.1'",
                                    "1",
                                    "20.5",
                                    "'20.5'",
                                    "-0.5",
                                    "9223372036854775807",
                                    "-9223372036854775808",
                                    "9223372036854775808",
                                    "123456789012345678901234567890",
                                    "0",
                                    "-0.0",
                                    "'x'",
                                    twoTo1000,
                                    twoToMinus100,
                                    "NULL"};
    long long row = 0;
    for (const std::string& x : literals)
        ASSERT_TRUE(Changes(Sql("INSERT INTO aff VALUES(" + std::to_string(++row) + ", " + x +
                                ", " + x + ", " + x + ", " + x + ", " + x + ")"),
                            1));
    // Without affinity: price * qty is 20, 21.0, 20.5 ('10.25' read as a
    // number), 20.5 and 0.30000000000000004 (0.1 * 3).
    ASSERT_TRUE(Runs(Sql("CREATE TABLE items(id INTEGER PRIMARY KEY, price, qty)")));
    ASSERT_TRUE(Changes(Sql("INSERT INTO items VALUES(1, 10, 2), (2, 10.5, 2), (3, '10.25', 2), "
                            "(4, 20.5, 1), (5, 0.1, 3)"),
                        5));

    struct Case {
        const char* table;
        const char* column;  // a raw name: a column or an expression
        SqlOperator op;
        SqlValue number;
        std::vector<long long> ids;
    };
    const std::string zeros300(300, '0');
    const Case cases[] = {
        // A fraction: the real, not the text, and in TEXT affinity its text.
        {"aff", "u", opEqual, "0.1", {1}},
        {"aff", "u", opEqual, 0.1, {1}},
        {"aff", "u", opEqual, "0.1000000000000000055511151231257827021181583404541015625", {1}},
        {"aff", "i", opEqual, "0.1", {1, 2}},
        {"aff", "r", opEqual, "0.1", {1, 2}},
        {"aff", "n", opEqual, "0.1", {1, 2}},
        {"aff", "t", opEqual, "0.1", {1, 2}},
        {"aff", "u", opLess, "20.5", {1, 3, 6, 8, 11, 12, 15}},
        {"aff", "i", opLess, "20.5", {1, 2, 3, 6, 8, 11, 12, 15}},
        {"aff", "n", opLessEqual, "20.5", {1, 2, 3, 4, 5, 6, 8, 11, 12, 15}},
        {"aff", "t", opLess, "20.5", {1, 2, 3, 6, 8, 10, 11, 12, 14}},
        {"aff", "u", opGreater, "20.5", {2, 5, 7, 9, 10, 13, 14}},
        {"aff", "i", opGreater, "0.5", {3, 4, 5, 7, 9, 10, 13, 14}},
        {"aff", "r", opLessEqual, "-0.5", {6, 8}},
        {"aff", "i", opEqual, "-0.5", {6}},
        // The edges of 64 bits: an integer up to them, a real beyond.
        {"aff", "u", opEqual, "9223372036854775807", {7}},
        {"aff", "r", opGreaterEqual, "9223372036854775807", {7, 9, 10, 13, 14}},
        {"aff", "u", opEqual, "9223372036854775808", {9}},
        {"aff", "i", opEqual, "9223372036854775808", {9}},
        {"aff", "t", opEqual, "9223372036854775808", {9}},
        {"aff", "n", opEqual, "-9223372036854775808", {8}},
        {"aff", "r", opEqual, -9223372036854775807LL - 1, {8}},
        // -9223372036854775809 is the real -2^63, equal to the integer.
        {"aff", "u", opLessEqual, "-9223372036854775809", {8}},
        {"aff", "u", opLess, "-9223372036854775809", {}},
        // Huge: a double, so a decimal that rounds alike finds the row too.
        {"aff", "u", opEqual, "123456789012345678901234567890", {10}},
        {"aff", "n", opEqual, "123456789012345678901234567891", {10}},
        {"aff", "t", opEqual, "123456789012345678901234567890", {10}},
        {"aff", "u", opEqual, twoTo1000, {14}},
        {"aff", "t", opEqual, twoTo1000, {14}},
        {"aff", "n", opGreater, "1" + zeros300, {13, 14}},
        {"aff", "u", opEqual, twoToMinus100, {15}},
        {"aff", "t", opEqual, twoToMinus100, {15}},
        // Zero; -0 and -0.0 build as 0.
        {"aff", "u", opEqual, "0", {11, 12}},
        {"aff", "u", opEqual, "-0", {11, 12}},
        {"aff", "r", opEqual, -0.0, {11, 12}},
        {"aff", "t", opEqual, "-0.0", {11}},
        // Expressions, which have no affinity.
        {"items", "price * qty", opGreater, "20.5", {2}},
        {"items", "price * qty", opGreaterEqual, "20.5", {2, 3, 4}},
        {"items", "price * qty", opLess, "20.5", {1, 5}},
        {"items", "price * qty", opEqual, "0.30000000000000004", {5}},
        {"items", "0 - price", opLessEqual, "-10.5", {2, 4}},
        // 2^62 * 2 leaves 64 bits and becomes the real 2^63.
        {"items", "qty * 4611686018427387904", opGreater, "9223372036854775807", {1, 2, 3, 5}},
    };
    for (const Case& c : cases) {
        clsSELECT sel;
        sel.AddTable(c.table);
        sel.AddSelectColumn("id");
        sel.AddConditionColumn(c.column, c.op, c.number, dtNumber);
        const SqlStatement literal = Built(sel, Way::Literal);
        const SqlStatement bound = Built(sel, Way::Parameters);
        SCOPED_TRACE(Describe(literal) + "\n" + Describe(bound));
        ASSERT_EQ(bound.parameters.size(), 1u);
        ASSERT_EQ(bound.parameters[0].type, SqlParameter::Type::Number);
        Result r;
        ASSERT_TRUE(Runs(literal, &r));
        EXPECT_EQ(Ids(r), c.ids) << "literal";
        ASSERT_TRUE(Runs(bound, &r));
        EXPECT_EQ(Ids(r), c.ids) << "parameter";
    }
}

TEST_P(SqliteDialect, BooleansDatesAndStandardNumbersLandAsTheirDialectForm) {
    const Way way = GetParam();
    const std::uint64_t seed = TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    TextGenerator gen(seed);
    long long id = 0;

    struct BooleanCase {
        SqlValue value;
        long long stored;
    };
    const BooleanCase booleans[] = {
        {true, 1}, {false, 0}, {"True", 1}, {"FALSE", 0}, {"0", 0},
        {"-1", 1}, {"2.5", 1}, {0, 0},      {-7, 1},      {1e-300, 1},
    };
    for (const BooleanCase& c : booleans) {
        SCOPED_TRACE("boolean " + Printable(TextForm(c.value)));
        ASSERT_TRUE(Changes(Built(InsertRow("vals", ++id, "v", c.value, dtBoolean), way), 1));
        Cell cell;
        ASSERT_TRUE(ReadsOne(Built(SelectById("vals", "v", id), way), cell));
        EXPECT_EQ(cell.type, SQLITE_INTEGER);
        EXPECT_EQ(cell.integer, c.stored);
        clsSELECT found;
        found.AddTable("vals");
        found.AddSelectColumn("id");
        found.AddConditionColumn("id", opEqual, id, dtNumber);
        found.AddConditionColumn("v", opEqual, c.value, dtBoolean);
        Result r;
        ASSERT_TRUE(Runs(Built(found, way), &r));
        EXPECT_EQ(Ids(r), std::vector<long long>{id});
    }

    // dtDate writes yyyy-mm-dd, which SQLite's date functions read as the
    // same day; a time of day is dropped.
    ASSERT_TRUE(Runs(Sql("BEGIN")));
    for (int i = 0; i < 2'000; ++i) {
        const DateCase first = RandomDate(gen), second = RandomDate(gen);
        SCOPED_TRACE("date " + Printable(TextForm(first.value)) + " then " +
                     Printable(TextForm(second.value)));
        ASSERT_TRUE(Changes(Built(InsertRow("vals", ++id, "v", first.value, dtDate), way), 1));
        clsUPDATE upd;
        upd.AddTable("vals", i % 2 ? "a" : "");
        upd.AddUpdateColumn("v", second.value, dtDate);
        upd.AddConditionColumn("id", opEqual, id, dtNumber);
        upd.AddConditionColumn("v", opEqual, first.value, dtDate);
        ASSERT_TRUE(Changes(Built(upd, way), 1));
        Cell cell;
        ASSERT_TRUE(ReadsOne(Built(SelectById("vals", "v", id), way), cell));
        ASSERT_EQ(cell.type, SQLITE_TEXT);
        ASSERT_EQ(cell.bytes, second.iso);
        ASSERT_TRUE(ReadsOne(Built(SelectById("vals", "date(v)", id), way), cell));
        ASSERT_EQ(cell.bytes, second.iso);
    }
    ASSERT_TRUE(Runs(Sql("COMMIT")));

    // dtStandard is one text, grouping commas and two decimals.
    const std::pair<SqlValue, std::string> standards[] = {
        {1234.5, "1,234.50"}, {"-1234567.891", "-1,234,567.89"}, {0, "0.00"}, {"0.005", "0.01"}};
    for (const auto& [value, text] : standards) {
        SCOPED_TRACE("standard " + Printable(TextForm(value)));
        ASSERT_TRUE(Changes(Built(InsertRow("vals", ++id, "v", value, dtStandard), way), 1));
        Cell cell;
        ASSERT_TRUE(ReadsOne(Built(SelectById("vals", "v", id), way), cell));
        EXPECT_EQ(cell.type, SQLITE_TEXT);
        EXPECT_EQ(cell.bytes, text);
    }
}

// Texts that end a literal early where quoting is wrong are plain data: each
// matches its own row and no other, and the table is still there.
TEST_P(SqliteDialect, BreakoutTextsAreData) {
    const Way way = GetParam();
    const std::string breakouts[] = {kBreakout, "' OR '1'='1", "'); DROP TABLE texts; --",
                                     "x'; DELETE FROM texts; SELECT '"};
    for (long long id = 1; id <= 5; ++id)
        ASSERT_TRUE(Changes(Built(InsertRow("texts", id, "s", "row"), way), 1));
    long long id = 100;
    for (const std::string& text : breakouts) {
        SCOPED_TRACE(Printable(text));
        ASSERT_TRUE(Changes(Built(InsertRow("texts", ++id, "s", SqlValue(text)), way), 1));
        Result r;
        ASSERT_TRUE(Runs(Built(SelectIdsWhereText("texts", text), way), &r));
        EXPECT_EQ(Ids(r), std::vector<long long>{id});
        ASSERT_TRUE(Runs(Built(SelectById("texts", "s", id), way), &r));
        EXPECT_EQ(r.rows, (std::vector<std::vector<std::string>>{{text}}));
        ASSERT_TRUE(Changes(Built(UpdateText("texts", "a", id, text, text + "!"), way), 1));
        ASSERT_TRUE(Changes(Built(DeleteWhere("a", "s", SqlValue(text + "!"), dtString), way), 1));
    }
    Result r;
    ASSERT_TRUE(Runs(Built(SelectAllTexts(), way), &r));
    EXPECT_EQ(r.rows.size(), 5u);
}

TEST_P(SqliteDialect, DeleteRemovesExactlyTheMatchingRows) {
    const Way way = GetParam();
    const std::uint64_t seed = TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    TextGenerator gen(seed);
    // Apostrophes and backslashes in every arrangement, some texts twice,
    // and texts that differ from one another only in those characters.
    std::vector<std::string> texts = {
        "O'Brien", "O'Brien", "O''Brien", "OBrien",    "a\\b",    "a\\\\b", "ab",
        "\\'",     "\\''",    "\\",       "\\\\",      "'",       "''",     kBreakout,
        kBreakout, "it's",    "its",      "x\\'y'z\\", "O'BRIEN",
    };
    for (int i = 0; i < 300; ++i)
        texts.push_back(gen.Next());
    std::map<long long, std::string> table;
    long long id = 0;
    for (const std::string& text : texts) {
        table[++id] = text;
        ASSERT_TRUE(Changes(Built(InsertRow("texts", id, "s", SqlValue(text)), way), 1));
    }

    int step = 0;
    while (!table.empty()) {
        // Alternately by text and by id, with and without an alias.
        const std::string alias = step % 2 ? "d" : "";
        clsDELETE del;
        long long expected = 0;
        const auto victim =
            std::next(table.begin(), static_cast<std::ptrdiff_t>(gen.Below(table.size())));
        if (step++ % 3 != 2) {
            const std::string text = victim->second;
            SCOPED_TRACE("delete text " + Printable(text) + " alias " + Printable(alias));
            del = DeleteWhere(alias, "s", SqlValue(text), dtString);
            expected = static_cast<long long>(
                std::erase_if(table, [&](const auto& row) { return row.second == text; }));
        } else {
            SCOPED_TRACE("delete id " + std::to_string(victim->first));
            del = DeleteWhere(alias, "id", victim->first, dtNumber);
            table.erase(victim);
            expected = 1;
        }
        ASSERT_TRUE(Changes(Built(del, way), expected));
        Result r;
        ASSERT_TRUE(Runs(Built(SelectAllTexts(), way), &r));
        ASSERT_TRUE(r.rows == RowsOf(table))
            << r.rows.size() << " rows left, expected " << table.size();
    }
}

// A NUL byte cannot be written inside an SQLite literal, so every literal
// build fails; bound as a parameter the text is stored with all its bytes.
TEST_F(SqliteDb, NulBytesFailTheLiteralBuildAndBindExactly) {
    const std::string texts[] = {"x\0y"s, "x\0'); DROP TABLE texts; --"s, "\0"s, "\0\0'\0"s};
    // The text up to its NUL, which a binding by strlen would store.
    ASSERT_TRUE(Changes(Built(InsertRow("texts", 1, "s", "x"), Way::Parameters), 1));
    long long id = 10;
    for (const std::string& text : texts) {
        SCOPED_TRACE(Printable(text));
        ++id;
        EXPECT_EQ(InsertRow("texts", id, "s", SqlValue(text)).BuildINSERT(kSqlite), "");
        EXPECT_EQ(SelectIdsWhereText("texts", text).BuildSELECT(kSqlite), "");
        EXPECT_EQ(UpdateText("texts", "a", id, text, "y").BuildUPDATE(kSqlite), "");
        EXPECT_EQ(DeleteWhere("", "s", SqlValue(text), dtString).BuildDELETE(kSqlite), "");

        ASSERT_TRUE(
            Changes(Built(InsertRow("texts", id, "s", SqlValue(text)), Way::Parameters), 1));
        Cell cell;
        ASSERT_TRUE(ReadsOne(Built(SelectById("texts", "s", id), Way::Parameters), cell));
        EXPECT_EQ(cell.type, SQLITE_TEXT);
        EXPECT_EQ(cell.bytes.size(), text.size());
        EXPECT_EQ(cell.bytes, text);
        Result r;
        ASSERT_TRUE(Runs(Built(SelectIdsWhereText("texts", text), Way::Parameters), &r));
        EXPECT_EQ(Ids(r), std::vector<long long>{id});
        const std::string changed = text + "\0z"s;
        ASSERT_TRUE(
            Changes(Built(UpdateText("texts", "a", id, text, changed), Way::Parameters), 1));
        ASSERT_TRUE(
            Changes(Built(DeleteWhere("a", "s", SqlValue(changed), dtString), Way::Parameters), 1));
    }
    Result r;
    ASSERT_TRUE(Runs(Built(SelectAllTexts(), Way::Parameters), &r));
    EXPECT_EQ(r.rows, (std::vector<std::vector<std::string>>{{"1", "x"}}));
}

// Each row of the SQLite column of the dialect table, as the engine takes
// it. The Standard forms beside them are the negative controls: the checks
// that accept the SQLite forms reject these.
TEST_F(SqliteDb, DialectTableRowsAreWhatTheEngineTakes) {
    for (long long id = 1; id <= 3; ++id)
        ASSERT_TRUE(Changes(Built(InsertRow("texts", id, "s", "it's"), Way::Literal), 1));

    // UPDATE: AS before the alias, SET columns unqualified.
    const clsUPDATE aliased = UpdateText("texts", "a", 1, "it's", "x");
    const clsUPDATE plain = UpdateText("texts", "", 2, "it's", "x");
    EXPECT_EQ(aliased.BuildUPDATE(kSqlite),
              "UPDATE texts AS a SET s = 'x' WHERE a.id = 1 AND a.s = 'it''s'");
    EXPECT_EQ(plain.BuildUPDATE(kSqlite),
              "UPDATE texts SET s = 'x' WHERE texts.id = 2 AND texts.s = 'it''s'");
    for (const clsUPDATE* upd : {&aliased, &plain}) {
        const Result standard = Exec(Sql(upd->BuildUPDATE()));
        EXPECT_FALSE(standard.ok) << upd->BuildUPDATE();
        EXPECT_NE(standard.error.find("syntax error"), std::string::npos) << standard.error;
        EXPECT_TRUE(Changes(Sql(upd->BuildUPDATE(kSqlite)), 1));
    }
    // An alias without AS is refused as well.
    EXPECT_FALSE(Exec(Sql("UPDATE texts a SET s = 'y' WHERE a.id = 3")).ok);

    // DELETE: AS before the alias.
    const clsDELETE del = DeleteWhere("a", "id", 1, dtNumber);
    EXPECT_EQ(del.BuildDELETE(kSqlite), "DELETE FROM texts AS a WHERE a.id = 1");
    const Result standard = Exec(Sql(del.BuildDELETE()));
    EXPECT_FALSE(standard.ok) << del.BuildDELETE();
    EXPECT_NE(standard.error.find("syntax error"), std::string::npos) << standard.error;
    EXPECT_TRUE(Changes(Sql(del.BuildDELETE(kSqlite)), 1));
    EXPECT_TRUE(Changes(Sql(DeleteWhere("", "id", 2, dtNumber).BuildDELETE(kSqlite)), 1));

    // dtDate 'yyyy-mm-dd' is a date to SQLite; the Standard 'mm/dd/yyyy' is not.
    const std::chrono::year_month_day day = std::chrono::year{2024} / 3 / 1;
    EXPECT_EQ(RenderValue(day, dtDate, false, kSqlite), "'2024-03-01'");
    Result r;
    ASSERT_TRUE(Runs(Sql("SELECT date(" + RenderValue(day, dtDate, false, kSqlite) + "), date(" +
                         RenderValue(day, dtDate, false) + ")"),
                     &r));
    EXPECT_EQ(r.rows, (std::vector<std::vector<std::string>>{{"2024-03-01", ""}}));

    // A year outside 1 to 9999 fails both builds: SQLite's dates end there.
    for (const std::chrono::year_month_day outside :
         {std::chrono::year{10000} / 1 / 1, std::chrono::year{0} / 12 / 31}) {
        const clsINSERT ins = InsertRow("vals", 9, "v", outside, dtDate);
        EXPECT_EQ(ins.BuildINSERT(kSqlite), "");
        EXPECT_TRUE(testsupport::Failed(ins.BuildINSERTWithParameters(kSqlite)));
        EXPECT_NE(ins.BuildINSERT(), "");
    }
    ASSERT_TRUE(Runs(Sql("SELECT date('10000-01-01') IS NULL"), &r));
    EXPECT_EQ(r.rows, (std::vector<std::vector<std::string>>{{"1"}}));

    // dtStandard is quoted: the Standard form puts two values in VALUES.
    clsINSERT standardNumber;
    standardNumber.AddTable("vals");
    standardNumber.AddColumn("v");
    standardNumber.AddValue(1234.5, dtStandard);
    EXPECT_EQ(standardNumber.BuildINSERT(kSqlite), "INSERT INTO vals(v) VALUES('1,234.50')");
    EXPECT_TRUE(Changes(Sql(standardNumber.BuildINSERT(kSqlite)), 1));
    const Result twoValues = Exec(Sql(standardNumber.BuildINSERT()));
    EXPECT_FALSE(twoValues.ok);
    EXPECT_NE(twoValues.error.find("2 values for 1 columns"), std::string::npos) << twoValues.error;
}

// The same checks fail when a text is put in raw, as a quoting without
// doubled apostrophes would write it: the breakout text then matches every
// row, and a second statement is refused rather than run.
TEST_F(SqliteDb, RawBreakoutTextsChangeTheStatement) {
    for (long long id = 1; id <= 5; ++id)
        ASSERT_TRUE(Changes(Built(InsertRow("texts", id, "s", "row"), Way::Literal), 1));
    ASSERT_TRUE(Changes(Built(InsertRow("texts", 6, "s", "' OR '1'='1"), Way::Literal), 1));

    clsSELECT quoted = SelectIdsWhereText("texts", "' OR '1'='1");
    clsSELECT raw;
    raw.AddTable("texts");
    raw.AddSelectColumn("id");
    raw.AddConditionColumn("s", opEqual, "'' OR '1'='1'", dtString, true);
    Result r;
    ASSERT_TRUE(Runs(Built(quoted, Way::Literal), &r));
    EXPECT_EQ(Ids(r), std::vector<long long>{6});
    ASSERT_TRUE(Runs(Built(raw, Way::Parameters), &r));
    EXPECT_EQ(r.rows.size(), 6u) << "the raw text should have made the condition true";

    clsINSERT drop;
    drop.AddTable("texts");
    drop.AddColumn("id");
    drop.AddColumn("s");
    drop.AddValue(7, dtNumber);
    drop.AddValue("''); DROP TABLE texts; --'", dtString, true);
    const Result refused = Exec(Built(drop, Way::Literal));
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("not exactly one statement"), std::string::npos) << refused.error;
    ASSERT_TRUE(Runs(Built(SelectAllTexts(), Way::Literal), &r));
    EXPECT_EQ(r.rows.size(), 6u);
}

// ---- IN lists, condition texts, LIKE and quoted names -------------------------

// IN and NOT IN (empty lists too), OR texts whose values are user text, and
// the LIKE recipe find, change and delete exactly the rows of each case
// (ConditionCases.h), through sqlite::Run.
TEST_P(SqliteDialect, ConditionsFindChangeAndDeleteExactlyTheirRows) {
    const Way way = GetParam();
    ASSERT_TRUE(Runs(Sql("CREATE TABLE docs" + conditions::DocColumns("INTEGER", "TEXT"))));
    conditions::CheckCases(
        "docs", way, true, [way](const auto& b) { return Built(b, way); },
        [this](const SqlStatement& st) { return RunStatement(db_, st); },
        [this](const std::string& sql) { return RunStatement(db_, Sql(sql)); });
}

TEST_P(SqliteDialect, QuotedReservedWordsNameTablesAndColumns) {
    const Way way = GetParam();
    conditions::CheckQuotedNames(
        kSqlite, "INTEGER", "TEXT", [way](const auto& b) { return Built(b, way); },
        [this](const SqlStatement& st) { return RunStatement(db_, st); },
        [this](const std::string& sql) { return RunStatement(db_, Sql(sql)); });
}

TEST_F(SqliteDb, PrepareRefusesAFailedBuildWithItsReason) {
    ASSERT_TRUE(Runs(Sql("CREATE TABLE docs" + conditions::DocColumns("INTEGER", "TEXT"))));
    ASSERT_TRUE(
        Runs(Sql("INSERT INTO docs(id, owner, title, mark) VALUES(1, 1, 'a', 0), "
                 "(2, 2, 'b', 0)")));
    conditions::CheckFailingBuilds(
        kSqlite, "docs", [this](const SqlStatement& st) { return PrepareRefusal(db_, st); },
        [this](const std::string& sql) { return RunStatement(db_, Sql(sql)); });
}

}  // namespace
}  // namespace tolvane::dbtest
