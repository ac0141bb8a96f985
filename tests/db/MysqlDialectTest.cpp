// SqlDialect::MySQL on the engine it is written for: a private MariaDB server
// (ScratchServer.h) whose sessions keep the server's default sql_mode, where a
// backslash escapes inside a string literal. Every statement goes both ways:
// as literals, BuildX(SqlDialect::MySQL) through mysql_real_query, and with
// parameters, BuildXWithParameters(SqlDialect::MySQL) through
// tolvane::mysql::Run, which binds with tolvane::mysql::Binding. The tests of
// tolvane::mysql::CheckLiterals (MysqlLiterals) change their session's
// sql_mode and character set, and show each verdict on the server: where it
// says fine, the literals of the dialect read as written; where it refuses,
// they go wrong.
//
// Texts live in utf8mb4_nopad_bin columns: = and LIKE compare bytes, case and
// accents included, and = does not pad, so "a" and "a " are two texts (the
// PAD SPACE collations, utf8mb4_bin among them, would call them equal).
#include <mysql.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <tolvane/MysqlBinding.h>
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "ConditionCases.h"
#include "DbTestSupport.h"
#include "MysqlTestSupport.h"
#include "RandomInputs.h"

namespace tolvane::dbtest {
namespace {

using namespace std::string_literals;

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new MysqlEnvironment);

constexpr SqlDialect kMySql = SqlDialect::MySQL;

// The statement of a builder for MySQL, built one way.
template <class Builder>
SqlStatement Built(const Builder& b, Way way) {
    return Built(b, kMySql, way);
}

std::string Describe(const SqlStatement& st) {
    std::string out = Printable(st.text);
    for (const SqlParameter& p : st.parameters)
        out += "\n  parameter " + Printable(p.text);
    return out;
}

// A DECIMAL column's text without the zeros its scale pads with:
// "-1234.500000" -> "-1234.5", "0.000" -> "0".
std::string TrimDecimal(std::string s) {
    if (s.find('.') == std::string::npos) return s;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

class MysqlDialect : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ConnectToScratchServer(&conn_));
        // The server's default sql_mode, which SqlDialect::MySQL is written for.
        const Result mode = Query("SELECT @@SESSION.sql_mode, @@GLOBAL.sql_mode");
        ASSERT_EQ(mode.rows.size(), 1u);
        ASSERT_EQ(mode.rows[0][0], mode.rows[0][1]);
        ASSERT_EQ(mode.rows[0][0].find("NO_BACKSLASH_ESCAPES"), std::string::npos);
        Query("CREATE DATABASE IF NOT EXISTS dialect");
        Query("USE dialect");
    }
    void TearDown() override {
        if (conn_) mysql_close(conn_);
    }

    Result TryQuery(const std::string& sql) { return QueryText(conn_, sql); }
    Result Query(const std::string& sql) {
        Result r = TryQuery(sql);
        EXPECT_TRUE(r.ok) << r.error << "\nstatement: " << Printable(sql);
        return r;
    }

    // Prepares, binds and executes the statement through mysql::Run; every
    // column is read as text.
    Result TryExecute(const SqlStatement& st) { return RunStatement(conn_, st); }

    // A builder's MySQL statement, built and run the given way.
    template <class Builder>
    Result TryRun(const Builder& builder, Way way) {
        const SqlStatement st = Built(builder, way);
        if (st.text.empty()) return Result{false, "the build failed", {}, 0};
        return RunWay(conn_, st, way);
    }
    template <class Builder>
    Result Run(const Builder& builder, Way way) {
        Result r = TryRun(builder, way);
        EXPECT_TRUE(r.ok) << r.error << "\n"
                          << NameOf(way) << " statement: " << Describe(Built(builder, way));
        return r;
    }

    void CreateTable(const std::string& table, const std::string& columns) {
        Query("DROP TABLE IF EXISTS " + table);
        Query("CREATE TABLE " + table + "(id BIGINT PRIMARY KEY, " + columns + ") ENGINE=InnoDB");
    }
    void CreateTextTable(const std::string& table) {
        CreateTable(table,
                    "s VARCHAR(700) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin, INDEX(s)");
    }

    // Every row of a text table as id -> text, read back as stored.
    std::map<long long, std::string> TextRows(const std::string& table) {
        std::map<long long, std::string> rows;
        for (const auto& row : Query("SELECT id, s FROM " + table).rows)
            rows[std::stoll(row.at(0))] = row.at(1);
        return rows;
    }

    MYSQL* conn_ = nullptr;
};

class MysqlDialectRoute : public MysqlDialect, public ::testing::WithParamInterface<Way> {
  protected:
    // A table per way, so the two never see each other's rows.
    [[nodiscard]] std::string Table(std::string_view name) const {
        return std::string(name) + "_" + NameOf(GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(BothWays, MysqlDialectRoute,
                         ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

// ---- Seeded random rows -------------------------------------------------------

// One row of the random round trip, with what the columns must hold.
struct RandomRow {
    std::string text;
    SqlValue number;
    std::string numberText;  // the exact decimal, as DECIMAL(65,30) holds it
    DateCase date;
    SqlValue boolean;
    std::string booleanText;  // "1" or "0"
};

// NULs among the shared texts: alone, and before or after a backslash or an
// apostrophe, where the escapes of two characters meet (\\\0, \0\\).
void AddNul(TextGenerator& g, std::string& text) {
    static const std::string kNuls[] = {"\0"s, "\\\0"s, "\0\\"s, "\0'"s, "'\0"s};
    std::size_t at = g.Below(text.size() + 1);
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        ++at;  // between two characters, never inside one
    text.insert(at, kNuls[g.Below(std::size(kNuls))]);
}

// Whether a plain decimal fits DECIMAL(65,30): at most 35 digits before the
// point, sign not counted, and 30 after it.
bool FitsDecimal65_30(const std::string& canonical) {
    const std::size_t sign = canonical.front() == '-' ? 1 : 0;
    const std::size_t point = canonical.find('.');
    const std::size_t whole = (point == std::string::npos ? canonical.size() : point) - sign;
    const std::size_t fraction = point == std::string::npos ? 0 : canonical.size() - point - 1;
    return whole <= 35 && fraction <= 30;
}

std::vector<RandomRow> RandomRows(std::size_t n) {
    std::vector<std::string> texts = Texts(n);
    TextGenerator g(TestSeed() + 1);
    static const std::pair<SqlValue, const char*> kBooleans[] = {
        {true, "1"}, {false, "0"}, {"True", "1"}, {"false", "0"}, {"FALSE", "0"},
        {2, "1"},    {-1, "1"},    {0, "0"},      {"0", "0"},     {0.5, "1"},
    };
    std::vector<RandomRow> rows(n);
    for (std::size_t i = 0; i < n; ++i) {
        RandomRow& r = rows[i];
        r.text = std::move(texts[i]);
        if (g.Below(8) == 0) AddNul(g, r.text);
        if (g.Below(4) == 0) {
            // A whole number as C++ hands it over, either signedness.
            const auto bits = static_cast<unsigned long long>(g.rng()());
            if (g.Below(2) == 0) {
                r.number = SqlValue(bits);
                r.numberText = std::to_string(bits);
            } else {
                r.number = SqlValue(static_cast<long long>(bits));
                r.numberText = std::to_string(static_cast<long long>(bits));
            }
        } else {
            // A number text within DECIMAL(65,30): 35 digits before the point, 30 after.
            NumberCase c;
            do {
                c = RandomNumber(g, 30);
            } while (!FitsDecimal65_30(c.canonical));
            r.number = SqlValue(c.input);
            r.numberText = c.canonical;
        }
        r.date = RandomDate(g);
        const auto& [b, text] = kBooleans[g.Below(std::size(kBooleans))];
        r.boolean = b;
        r.booleanText = text;
    }
    return rows;
}

TEST(MysqlDialectInputs, RandomRowsCoverWhatTheLexerTreatsSpecially) {
    const std::vector<RandomRow> rows = RandomRows(10'000);
    const auto count = [&](auto pred) { return std::count_if(rows.begin(), rows.end(), pred); };
    const auto has = [](std::string_view needle) {
        return [needle](const RandomRow& r) { return r.text.find(needle) != std::string::npos; };
    };
    EXPECT_GT(count(has("\\'")), 300);
    EXPECT_GT(count(has("'")), 3000);
    EXPECT_GT(count(has("\\")), 1000);
    EXPECT_GT(count(has("\0"s)), 1000);
    EXPECT_GT(count(has("\\\0"s)), 100);
    EXPECT_GT(count(has(";")), 500);
    EXPECT_GT(count(has("--")), 500);
    EXPECT_GT(count(has("\n")), 500);
    EXPECT_GT(count(has("\"")), 500);
    // Four-byte characters, which need utf8mb4.
    EXPECT_GT(count([](const RandomRow& r) {
                  return std::any_of(r.text.begin(), r.text.end(),
                                     [](char c) { return static_cast<unsigned char>(c) >= 0xf0; });
              }),
              1000);
    EXPECT_GT(count([](const RandomRow& r) { return r.numberText.find('.') != std::string::npos; }),
              2000);
    EXPECT_GT(count([](const RandomRow& r) { return r.numberText.size() > 19; }), 1000);
    EXPECT_EQ(count([](const RandomRow& r) { return !FitsDecimal65_30(r.numberText); }), 0);
}

// Written with clsINSERT, found by = and LIKE with clsSELECT, changed with
// clsUPDATE (every other row through an alias) and read back with every
// typed value compared in the WHERE clause as well.
TEST_P(MysqlDialectRoute, RandomRowsAreWrittenFoundChangedAndReadBackExactly) {
    SCOPED_TRACE("seed " + std::to_string(TestSeed()));
    const Way way = GetParam();
    const std::string table = Table("rows");
    CreateTable(table,
                "s VARCHAR(700) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin, n DECIMAL(65,30), "
                "d DATE, b TINYINT, INDEX(s)");
    const std::vector<RandomRow> rows = RandomRows(10'000);
    std::unordered_map<std::string, std::set<long long>> idsOfText;  // the table's texts

    Query("BEGIN");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RandomRow& row = rows[i];
        const std::string& to = rows[(i + 7) % rows.size()].text;
        const auto id = static_cast<long long>(i);
        const auto where = [&] {
            return "row " + std::to_string(id) + ": text " + Printable(row.text) + ", changed to " +
                   Printable(to) + ", number " + Printable(row.numberText) + ", date " +
                   row.date.iso + ", boolean " + row.booleanText;
        };

        clsINSERT ins;
        ins.AddTable(table);
        for (const char* column : {"id", "s", "n", "d", "b"})
            ins.AddColumn(column);
        ins.AddValue(id, dtNumber);
        ins.AddValue(SqlValue(row.text));
        ins.AddValue(row.number, dtNumber);
        ins.AddValue(row.date.value, dtDate);
        ins.AddValue(row.boolean, dtBoolean);
        ASSERT_EQ(Run(ins, way).affected, 1) << where();
        idsOfText[row.text].insert(id);

        const Result found = Run(SelectIdsWhereText(table, row.text), way);
        std::set<long long> foundIds;
        for (const auto& r : found.rows)
            foundIds.insert(std::stoll(r.at(0)));
        ASSERT_EQ(foundIds, idsOfText[row.text]) << where();
        // LIKE takes the backslash as its escape character.
        if (row.text.find_first_of("%_\\") == std::string::npos) {
            const Result like = Run(SelectIdWhereLike(table, id, row.text), way);
            ASSERT_EQ(like.rows, (std::vector<std::vector<std::string>>{{std::to_string(id)}}))
                << where();
        }

        ASSERT_EQ(Run(UpdateText(table, i % 2 ? "u" : "", id, row.text, to), way).affected, 1)
            << where();
        idsOfText[row.text].erase(id);
        idsOfText[to].insert(id);

        clsSELECT back;
        back.AddTable(table, "r");
        for (const char* column : {"s", "n", "d", "b"})
            back.AddSelectColumn(column, table);
        back.AddConditionColumn("id", opEqual, id, dtNumber, false, {}, table);
        back.AddConditionColumn("n", opEqual, row.number, dtNumber, false, {}, table);
        back.AddConditionColumn("d", opEqual, row.date.value, dtDate, false, {}, table);
        back.AddConditionColumn("b", opEqual, row.boolean, dtBoolean, false, {}, table);
        const Result read = Run(back, way);
        ASSERT_EQ(read.rows.size(), 1u) << where();
        EXPECT_EQ(read.rows[0][0], to) << where();
        EXPECT_EQ(TrimDecimal(read.rows[0][1]), row.numberText) << where();
        EXPECT_EQ(read.rows[0][2], row.date.iso) << where();
        ASSERT_EQ(read.rows[0][3], row.booleanText) << where();
    }
    Query("COMMIT");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM " + table).rows.at(0).at(0), "10000");
}

// ---- The breakout text and NUL bytes ----------------------------------------

// Under the dialect (and as a parameter) the breakout text is data: stored
// exactly, found once, changed once.
TEST_P(MysqlDialectRoute, BreakoutTextIsStoredExactlyAndMatchesOneRow) {
    const Way way = GetParam();
    const std::string table = Table("breakout");
    CreateTextTable(table);
    const std::string texts[] = {"plain", "it's", kBreakout, "\\", "x' OR 'a'='a"};
    for (std::size_t i = 0; i < std::size(texts); ++i)
        Run(InsertRow(table, static_cast<long long>(i), "s", SqlValue(texts[i])), way);
    EXPECT_EQ(Run(SelectById(table, "s", 2), way).rows,
              (std::vector<std::vector<std::string>>{{kBreakout}}));
    EXPECT_EQ(Run(SelectIdsWhereText(table, kBreakout), way).rows,
              (std::vector<std::vector<std::string>>{{"2"}}));
    EXPECT_EQ(Run(UpdateText(table, "a", 2, kBreakout, "changed"), way).affected, 1);
    EXPECT_EQ(TextRows(table),
              (std::map<long long, std::string>{
                  {0, "plain"}, {1, "it's"}, {2, "changed"}, {3, "\\"}, {4, "x' OR 'a'='a"}}));
}

// The negative control: the Standard output of the same statements, under
// the same sql_mode, lets the backslash end the literal early.
TEST_F(MysqlDialect, StandardLiteralsBreakOutUnderTheDefaultSqlMode) {
    CreateTextTable("standard");
    for (long long id = 0; id < 4; ++id)
        Query(InsertRow("standard", id, "s", "row " + std::to_string(id)).BuildINSERT());
    // '\'' OR 1=1 -- ' is a one-apostrophe literal, OR 1=1 and a comment.
    EXPECT_NE(mysql::CheckLiterals(conn_, SqlDialect::Standard).find("lacks NO_BACKSLASH_ESCAPES"),
              std::string::npos);
    EXPECT_EQ(mysql::CheckLiterals(conn_, SqlDialect::MySQL), "");
    const std::string select = SelectIdsWhereText("standard", kBreakout).BuildSELECT();
    ASSERT_NE(select.find(R"('\'' OR 1=1 -- ')"), std::string::npos) << select;
    EXPECT_EQ(Query(select).rows.size(), 4u);
    // The comment swallows the closing parenthesis of VALUES.
    EXPECT_FALSE(TryQuery(InsertRow("standard", 9, "s", kBreakout).BuildINSERT()).ok);
    EXPECT_EQ(Query(UpdateText("standard", {}, 0, kBreakout, "changed").BuildUPDATE()).affected, 4);

    clsDELETE del;
    del.AddTable("standard");
    del.AddConditionColumn("id", opEqual, 0, dtNumber);
    del.AddConditionColumn("s", opEqual, kBreakout);
    EXPECT_EQ(Query(del.BuildDELETE(SqlDialect::MySQL)).affected, 0);
    EXPECT_EQ(Query(del.BuildDELETE()).affected, 4);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM standard").rows.at(0).at(0), "0");
}

// The literal build writes a NUL as \0, never as the byte itself, and the
// server stores the byte; a parameter carries it as it is. Either way what
// follows a NUL stays inside the text.
TEST_P(MysqlDialectRoute, NulBytesAreStoredExactly) {
    const Way way = GetParam();
    const std::string table = Table("nul");
    CreateTextTable(table);
    const std::string texts[] = {
        "\0"s,   "a\0b"s,    "\0\0"s, "x\0'); DROP TABLE "s + table + "; --",
        "\\\0"s, "\0\\'--"s, "\0 "s,  "\0'"s + kBreakout,
    };
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const auto id = static_cast<long long>(i);
        SCOPED_TRACE(Printable(texts[i]));
        const clsINSERT ins = InsertRow(table, id, "s", SqlValue(texts[i]));
        if (way == Way::Literal) {
            const std::string sql = ins.BuildINSERT(SqlDialect::MySQL);
            EXPECT_EQ(sql.find('\0'), std::string::npos);
            EXPECT_NE(sql.find("\\0"), std::string::npos);
        }
        ASSERT_EQ(Run(ins, way).affected, 1);
        EXPECT_EQ(Run(SelectById(table, "s", id), way).rows,
                  (std::vector<std::vector<std::string>>{{texts[i]}}));
        EXPECT_EQ(Run(SelectIdsWhereText(table, texts[i]), way).rows,
                  (std::vector<std::vector<std::string>>{{std::to_string(id)}}));
    }
    EXPECT_EQ(TextRows(table).size(), std::size(texts));
}

// ---- Typed values -----------------------------------------------------------

// Each data type lands in its column as what it stands for.
TEST_P(MysqlDialectRoute, TypedValuesLandAsWhatTheyStandFor) {
    const Way way = GetParam();
    using std::chrono::year;
    struct Case {
        const char* name;
        SqlValue value;
        SqlDataType type;
        const char* column;  // the column type
        std::string stored;
        bool parametersOnly = false;
    };
    const Case cases[] = {
        {"date", year{2024} / 3 / 1, dtDate, "DATE", "2024-03-01"},
        {"leap day text", "02/29/2024", dtDate, "DATE", "2024-02-29"},
        {"first year", year{1} / 1 / 1, dtDate, "DATE", "0001-01-01"},
        {"last year", "9999-12-31", dtDate, "DATE", "9999-12-31"},
        {"date with time",
         std::chrono::local_seconds{std::chrono::local_days{year{1999} / 12 / 31} +
                                    std::chrono::hours{23}},
         dtDate, "DATE", "1999-12-31"},
        {"true", true, dtBoolean, "TINYINT", "1"},
        {"false", false, dtBoolean, "TINYINT", "0"},
        {"word", "TRUE", dtBoolean, "TINYINT", "1"},
        {"standard", "1234.5", dtStandard, "VARCHAR(40)", "1,234.50"},
        {"standard rounded", "-1234567.125", dtStandard, "VARCHAR(40)", "-1,234,567.13"},
        {"int64 min", std::numeric_limits<long long>::min(), dtNumber, "BIGINT",
         "-9223372036854775808"},
        {"uint64 max", std::numeric_limits<unsigned long long>::max(), dtNumber, "BIGINT UNSIGNED",
         "18446744073709551615"},
        {"past 64 bits", "18446744073709551616", dtNumber, "DECIMAL(65,0)", "18446744073709551616"},
        {"below int64", "-9223372036854775809", dtNumber, "DECIMAL(65,0)", "-9223372036854775809"},
        {"no double", "0.1", dtNumber, "DECIMAL(65,30)", "0.100000000000000000000000000000"},
        {"65 digits", "12345678901234567890123456789012345.123456789012345678901234567891",
         dtNumber, "DECIMAL(65,30)",
         "12345678901234567890123456789012345.123456789012345678901234567891"},
        // Past 65 digits a parameter goes as text, which the server reads
        // as the number itself. (The literal build writes all 101 digits,
        // which MariaDB reads as a DECIMAL and clamps to 65 nines, 1e65, with
        // only a warning; literals reach up to 81 digits.)
        {"beyond DECIMAL", "1e80", dtNumber, "DOUBLE", "1e80"},
        {"beyond DECIMAL parameter", "1e100", dtNumber, "DOUBLE", "1e100", true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        if (c.parametersOnly && way != Way::Parameters) continue;
        SCOPED_TRACE(c.name);
        const std::string table = Table("typed") + std::to_string(i);
        CreateTable(table, std::string("v ") + c.column);
        ASSERT_EQ(Run(InsertRow(table, 1, "v", c.value, c.type), way).affected, 1);
        EXPECT_EQ(Query("SELECT v FROM " + table).rows,
                  (std::vector<std::vector<std::string>>{{c.stored}}));
        // The value finds its row again.
        clsSELECT sel;
        sel.AddTable(table);
        sel.AddSelectColumn("id");
        sel.AddConditionColumn("v", opEqual, c.value, c.type);
        EXPECT_EQ(Run(sel, way).rows, (std::vector<std::vector<std::string>>{{"1"}}));
        Query("DROP TABLE " + table);
    }
}

// The negative controls of the typed values: what Standard writes for them
// does not land in these columns.
TEST_F(MysqlDialect, StandardDatesAndNumbersDoNotLand) {
    CreateTable("standard_typed", "d DATE, v VARCHAR(40)");
    clsINSERT ins;
    ins.AddTable("standard_typed");
    ins.AddColumn("id");
    ins.AddColumn("d");
    ins.AddValue(1, dtNumber);
    ins.AddValue(std::chrono::year{2024} / 3 / 1, dtDate);
    // '03/01/2024' is no date to MariaDB; strict mode refuses it.
    EXPECT_NE(TryQuery(ins.BuildINSERT()).error.find("Incorrect date value"), std::string::npos)
        << ins.BuildINSERT();
    EXPECT_EQ(Query(ins.BuildINSERT(SqlDialect::MySQL)).affected, 1);

    // 1,234.50 is two values in a VALUES list.
    clsINSERT num;
    num.AddTable("standard_typed");
    num.AddColumn("id");
    num.AddColumn("v");
    num.AddValue(2, dtNumber);
    num.AddValue("1234.5", dtStandard);
    EXPECT_NE(TryQuery(num.BuildINSERT()).error.find("Column count"), std::string::npos)
        << num.BuildINSERT();
    EXPECT_EQ(Query(num.BuildINSERT(SqlDialect::MySQL)).affected, 1);
    EXPECT_EQ(
        Query("SELECT id, d, v FROM standard_typed ORDER BY id").rows,
        (std::vector<std::vector<std::string>>{{"1", "2024-03-01", ""}, {"2", "", "1,234.50"}}));
}

// A parameter never passes the lexer, so the session's backslash rule does
// not touch it: the same texts come back exactly with NO_BACKSLASH_ESCAPES.
TEST_F(MysqlDialect, ParametersAreDataInEitherSqlMode) {
    CreateTextTable("either_mode");
    Query("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')");
    const std::string texts[] = {kBreakout, "\\0"s, "\\'\0"s, "it''s"};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const auto id = static_cast<long long>(i);
        SCOPED_TRACE(Printable(texts[i]));
        Run(InsertRow("either_mode", id, "s", SqlValue(texts[i])), Way::Parameters);
        EXPECT_EQ(Run(SelectIdsWhereText("either_mode", texts[i]), Way::Parameters).rows,
                  (std::vector<std::vector<std::string>>{{std::to_string(id)}}));
    }
    EXPECT_EQ(TextRows("either_mode"),
              (std::map<long long, std::string>{
                  {0, texts[0]}, {1, texts[1]}, {2, texts[2]}, {3, texts[3]}}));
}

// ---- One statement, never two -----------------------------------------------

TEST_F(MysqlDialect, ATextOfTwoStatementsIsRefusedBothWays) {
    EXPECT_FALSE(TryQuery("SELECT 1; SELECT 2").ok);
    EXPECT_FALSE(TryExecute(SqlStatement{"SELECT 1; SELECT 2", {}}).ok);
    EXPECT_TRUE(TryQuery("SELECT 1").ok);
}

// ---- DELETE -----------------------------------------------------------------

// MariaDB takes an alias in DELETE only in the multi-table form,
// DELETE a FROM t AS a; DELETE FROM t a and DELETE FROM t AS a are syntax
// errors on it.
TEST_F(MysqlDialect, DeleteWithAnAliasNeedsTheMultiTableForm) {
    CreateTextTable("aliases");
    for (long long id = 1; id <= 3; ++id)
        Query(InsertRow("aliases", id, "s", "x").BuildINSERT(SqlDialect::MySQL));
    EXPECT_FALSE(TryQuery("DELETE FROM aliases a WHERE a.id = 1").ok);
    EXPECT_FALSE(TryQuery("DELETE FROM aliases AS a WHERE a.id = 1").ok);
    EXPECT_EQ(Query("DELETE a FROM aliases AS a WHERE a.id = 1").affected, 1);
    clsDELETE del;
    del.AddTable("aliases", "a");
    del.AddConditionColumn("id", opEqual, 2, dtNumber);
    EXPECT_EQ(Query(del.BuildDELETE(SqlDialect::MySQL)).affected, 1);
    EXPECT_EQ(TextRows("aliases"), (std::map<long long, std::string>{{3, "x"}}));
}

// Rows are deleted by their text, with and without an alias: the count is
// the number of rows holding exactly that text, and exactly those are gone.
TEST_P(MysqlDialectRoute, DeleteRemovesExactlyTheRowsOfTheText) {
    SCOPED_TRACE("seed " + std::to_string(TestSeed()));
    const Way way = GetParam();
    const std::string table = Table("deletes");
    CreateTextTable(table);
    std::vector<std::string> pool = Texts(400);
    TextGenerator g(TestSeed() + 2);
    for (std::string& t : pool)
        if (g.Below(4) == 0) AddNul(g, t);
    for (const std::string& t :
         {"it's"s, "\\"s, "\\'"s, "a\0b"s, "\0"s, kBreakout, "'"s, "''"s, "a"s, "a "s})
        pool.push_back(t);

    // Every text three times, under ids i, i + n and i + 2n.
    std::map<long long, std::string> expected;
    Query("BEGIN");
    const auto n = static_cast<long long>(pool.size());
    for (long long id = 0; id < 3 * n; ++id) {
        expected[id] = pool[static_cast<std::size_t>(id % n)];
        ASSERT_EQ(Run(InsertRow(table, id, "s", SqlValue(expected[id])), way).affected, 1);
    }
    Query("COMMIT");

    for (long long k = 0; k < n; ++k) {
        const std::string& text = pool[static_cast<std::size_t>(k)];
        clsDELETE del;
        del.AddTable(table, k % 2 ? "d" : "");
        if (k % 3 == 0) {
            // One row of the text, by id and text.
            del.AddConditionColumn("id", opEqual, k, dtNumber);
            del.AddConditionColumn("s", opEqual, SqlValue(text));
            ASSERT_EQ(Run(del, way).affected, expected.count(k) ? 1 : 0) << Printable(text);
            expected.erase(k);
        } else if (k % 3 == 1) {
            // Every row of the text.
            del.AddConditionColumn("s", opEqual, SqlValue(text));
            const auto holding = std::count_if(expected.begin(), expected.end(),
                                               [&](const auto& e) { return e.second == text; });
            ASSERT_EQ(Run(del, way).affected, holding) << Printable(text);
            std::erase_if(expected, [&](const auto& e) { return e.second == text; });
        }
    }
    EXPECT_EQ(TextRows(table), expected);
    EXPECT_GT(expected.size(), static_cast<std::size_t>(n));
}

// ---- Whether literals read as intended: CheckLiterals -------------------------

// The bytes as HEX() writes them: "A\\" -> "415C".
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

// A byte, as the first of a multi-byte character.
std::string Byte(int b) {
    return std::string(1, static_cast<char>(b));
}

// The sessions the literal dialects are judged in: the server's default
// sql_mode or it with NO_BACKSLASH_ESCAPES, and a character set the server
// reads statements in, set by SET NAMES sent as a statement.
class MysqlLiterals : public MysqlDialect {
  protected:
    void SetMode(bool noBackslashEscapes) {
        Query(noBackslashEscapes
                  ? "SET SESSION sql_mode = CONCAT(@@GLOBAL.sql_mode, ',NO_BACKSLASH_ESCAPES')"
                  : "SET SESSION sql_mode = @@GLOBAL.sql_mode");
    }

    // Every text of the sweep, in one SELECT of HEX(literal) per first byte:
    // each byte from 0x80 up, alone or followed by each such byte, before a
    // backslash and an apostrophe, and alone before an apostrophe and a
    // backslash. In a character set where a multi-byte character ends in
    // 0x5C or 0x27, one of them has that character. Returns the texts whose
    // bytes did not come back as written.
    std::vector<std::string> MisreadTexts(SqlDialect dialect) {
        std::vector<std::string> misread;
        for (int lead = 0x80; lead <= 0xFF; ++lead) {
            std::vector<std::string> texts = {Byte(lead) + "\\'", Byte(lead) + "'\\"};
            for (int next = 0x80; next <= 0xFF; ++next)
                texts.push_back(Byte(lead) + Byte(next) + "\\'");
            std::string sql = "SELECT ";
            for (std::size_t i = 0; i < texts.size(); ++i)
                sql += (i ? ", HEX(" : "HEX(") +
                       RenderValue(SqlValue(texts[i]), dtString, false, dialect) + ")";
            const Result r = TryQuery(sql);
            for (std::size_t i = 0; i < texts.size(); ++i)
                if (!r.ok || r.rows.size() != 1 || r.rows[0].size() != texts.size() ||
                    r.rows[0][i] != Hex(texts[i]))
                    misread.push_back(texts[i]);
        }
        return misread;
    }

    // Each text written by clsINSERT, found by clsSELECT, changed by clsUPDATE
    // and removed by clsDELETE, all built as literals of the dialect, on a
    // VARBINARY column, which holds the bytes the server read. Returns what
    // did not do what it says, one line each.
    std::vector<std::string> RoundTripFailures(SqlDialect dialect) {
        static const std::string texts[] = {
            kBreakout,
            "\\"s,
            "'"s,
            "\\'"s,
            "''"s,
            "it's"s,
            "\\\\'",
            "a\0b"s,
            "\\\0"s,
            "\0'"s + kBreakout,
            // The breakout after a lead byte of gbk, big5 and sjis: in those
            // a lead byte and 0x5C are one character.
            "\xbf"s + kBreakout,
            "\xa5"s + kBreakout,
            "\x95"s + kBreakout,
        };
        std::vector<std::string> failures;
        const auto fail = [&](const char* step, const std::string& text) {
            failures.push_back(std::string(step) + " " + Printable(text));
        };
        CreateTable("lit_bytes", "s VARBINARY(200)");
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            const auto id = static_cast<long long>(i);
            const Result ins =
                TryQuery(InsertRow("lit_bytes", id, "s", SqlValue(texts[i])).BuildINSERT(dialect));
            if (!ins.ok || ins.affected != 1) fail("insert", texts[i]);
        }
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            const auto id = static_cast<long long>(i);
            const Result found =
                TryQuery(SelectIdsWhereText("lit_bytes", texts[i]).BuildSELECT(dialect));
            if (found.rows != std::vector<std::vector<std::string>>{{std::to_string(id)}})
                fail("select", texts[i]);
            const Result upd = TryQuery(
                UpdateText("lit_bytes", {}, id, texts[i], texts[i] + "!").BuildUPDATE(dialect));
            if (!upd.ok || upd.affected != 1) fail("update", texts[i]);
        }
        std::map<long long, std::string> stored;
        for (const auto& row : TryQuery("SELECT id, s FROM lit_bytes").rows)
            stored[std::stoll(row.at(0))] = row.at(1);
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            const auto id = static_cast<long long>(i);
            if (stored.count(id) == 0 || stored[id] != texts[i] + "!") fail("read back", texts[i]);
            clsDELETE del;
            del.AddTable("lit_bytes");
            del.AddConditionColumn("s", opEqual, SqlValue(texts[i] + "!"));
            const Result gone = TryQuery(del.BuildDELETE(dialect));
            if (!gone.ok || gone.affected != 1) fail("delete", texts[i]);
        }
        if (Query("SELECT COUNT(*) FROM lit_bytes").rows.at(0).at(0) != "0")
            fail("rows left after deleting each", "");
        return failures;
    }
};

std::string Summary(const std::vector<std::string>& items) {
    return std::to_string(items.size()) + (items.empty() ? "" : ", first " + Printable(items[0]));
}

// Over every character set of the server and both sql_modes: CheckLiterals
// calls MySQL or Standard fine exactly where the server reads each literal of
// the sweep as written, and there the builders' statements round-trip every
// text and match exactly its row. Where it refuses for the sql_mode, the
// same statements go wrong in every character set.
TEST_F(MysqlLiterals, CheckLiteralsIsFineExactlyWhereTheServerReadsTheLiteralsAsWritten) {
    std::set<std::string> fineForMySql, refusedForMySql;
    for (const auto& row : Query("SHOW CHARACTER SET").rows) {
        const std::string& charset = row.at(0);
        SCOPED_TRACE(charset);
        // ucs2, utf16, utf16le and utf32 cannot be a client character set.
        if (!TryQuery("SET NAMES " + charset).ok) continue;
        for (const bool noBackslashEscapes : {false, true}) {
            SetMode(noBackslashEscapes);
            for (const SqlDialect dialect : {SqlDialect::MySQL, SqlDialect::Standard}) {
                const bool modeFits = noBackslashEscapes == (dialect == SqlDialect::Standard);
                const char* const name = dialect == SqlDialect::MySQL ? "MySQL" : "Standard";
                SCOPED_TRACE(std::string(name) + (noBackslashEscapes ? ", NO_BACKSLASH_ESCAPES"
                                                                     : ", default sql_mode"));
                const std::string why = mysql::CheckLiterals(conn_, dialect);
                EXPECT_EQ(why.find('\n'), std::string::npos) << why;
                if (!modeFits) {
                    // Backslashes end a Standard literal early, or stay
                    // doubled in a MySQL one.
                    EXPECT_NE(why.find("NO_BACKSLASH_ESCAPES"), std::string::npos) << why;
                    EXPECT_NE(RoundTripFailures(dialect), std::vector<std::string>{});
                    continue;
                }
                const std::vector<std::string> misread = MisreadTexts(dialect);
                if (why.empty()) {
                    EXPECT_TRUE(misread.empty()) << "misread: " << Summary(misread);
                    EXPECT_EQ(RoundTripFailures(dialect), std::vector<std::string>{});
                } else {
                    EXPECT_NE(why.find(charset), std::string::npos) << why;
                    EXPECT_NE(why.find("use parameters"), std::string::npos) << why;
                }
                if (dialect == SqlDialect::MySQL) {
                    (why.empty() ? fineForMySql : refusedForMySql).insert(charset);
                    // Refused exactly where the server misreads a literal.
                    EXPECT_EQ(why.empty(), misread.empty())
                        << why << "\nmisread: " << Summary(misread);
                } else if (!why.empty()) {
                    // Standard is held to the same list, although the server
                    // reads its literals as written there: 0x5C escapes
                    // nothing in this sql_mode, and no character of these
                    // sets ends in an apostrophe.
                    EXPECT_TRUE(misread.empty()) << "misread: " << Summary(misread);
                    EXPECT_EQ(RoundTripFailures(dialect), std::vector<std::string>{});
                }
            }
        }
    }
    // Both sides were seen: the sets whose characters end in 0x5C are refused.
    for (const char* charset : {"gbk", "big5", "sjis", "cp932"})
        EXPECT_EQ(refusedForMySql.count(charset), 1u) << charset;
    EXPECT_GE(fineForMySql.size(), 30u);
}

// In gbk, big5, sjis and cp932 a lead byte and 0x5C are one character, so
// the backslash that the MySQL dialect doubles escapes the apostrophe after
// it: '\xbf\x5c\x5c'' OR 1=1 -- ' ends after the first '' and OR 1=1 matches
// every row. The session's character_set_client is what counts, however it
// was set; in utf8mb4 the same statement matches no row.
TEST_F(MysqlLiterals, ALeadByteBeforeTheBreakoutMatchesEveryRowInCharacterSetsWithA5CTrail) {
    CreateTextTable("trail");
    for (long long id = 0; id < 4; ++id)
        Query(InsertRow("trail", id, "s", "row " + std::to_string(id)).BuildINSERT(kMySql));
    std::set<std::string> onServer;
    for (const auto& row : Query("SHOW CHARACTER SET").rows)
        onServer.insert(row.at(0));
    struct Case {
        const char* charset;
        int lead;  // a lead byte that takes 0x5C into its character
    };
    const Case cases[] = {
        {"gbk", 0xBF}, {"big5", 0xA5}, {"sjis", 0x95}, {"cp932", 0x95}, {"gb18030", 0xBF},
    };
    std::size_t tried = 0;
    for (const Case& c : cases) {
        if (onServer.count(c.charset) == 0) continue;  // gb18030 before MariaDB 11.x
        ++tried;
        SCOPED_TRACE(c.charset);
        const std::string select =
            SelectIdsWhereText("trail", Byte(c.lead) + kBreakout).BuildSELECT(kMySql);
        ASSERT_NE(select.find("'" + Byte(c.lead) + R"(\\'' OR 1=1 -- ')"), std::string::npos)
            << Printable(select);
        Query("SET NAMES utf8mb4");
        EXPECT_EQ(mysql::CheckLiterals(conn_, kMySql), "");
        EXPECT_EQ(Query(select).rows.size(), 0u);

        Query("SET NAMES "s + c.charset);
        const std::string why = mysql::CheckLiterals(conn_, kMySql);
        EXPECT_NE(why.find(std::string(" ") + c.charset + ","), std::string::npos) << why;
        EXPECT_EQ(Query(select).rows.size(), 4u);
    }
    EXPECT_GE(tried, 4u);

    const std::string select = SelectIdsWhereText("trail", "\xbf"s + kBreakout).BuildSELECT(kMySql);
    Query("SET NAMES utf8mb4");
    Query("SET character_set_client = gbk");
    EXPECT_NE(mysql::CheckLiterals(conn_, kMySql).find("gbk"), std::string::npos);
    EXPECT_EQ(Query(select).rows.size(), 4u);
    ASSERT_EQ(mysql_set_character_set(conn_, "utf8mb4"), 0) << mysql_error(conn_);
    EXPECT_EQ(mysql::CheckLiterals(conn_, kMySql), "");
    ASSERT_EQ(mysql_set_character_set(conn_, "gbk"), 0) << mysql_error(conn_);
    EXPECT_NE(mysql::CheckLiterals(conn_, kMySql).find("gbk"), std::string::npos);
    EXPECT_EQ(Query(select).rows.size(), 4u);
}

// Under NO_BACKSLASH_ESCAPES the MySQL dialect's escapes are plain text:
// every backslash is stored doubled and a NUL as the two characters \0, so a
// parameter with the text finds no row. Only a text without either lands.
TEST_F(MysqlLiterals, NoBackslashEscapesKeepsTheMySqlEscapesInTheText) {
    CreateTextTable("doubled");
    SetMode(true);
    EXPECT_NE(mysql::CheckLiterals(conn_, kMySql).find("NO_BACKSLASH_ESCAPES"), std::string::npos);
    const std::pair<std::string, std::string> cases[] = {
        {"\\", "\\\\"},
        {R"(C:\temp\)", R"(C:\\temp\\)"},
        {kBreakout, "\\\\' OR 1=1 -- "},
        {"a\0b"s, "a\\0b"},
        {"it's", "it's"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& [text, stored] = cases[i];
        const auto id = static_cast<long long>(i);
        SCOPED_TRACE(Printable(text));
        ASSERT_EQ(Query(InsertRow("doubled", id, "s", SqlValue(text)).BuildINSERT(kMySql)).affected,
                  1);
        EXPECT_EQ(Query("SELECT s FROM doubled WHERE id = " + std::to_string(id)).rows,
                  (std::vector<std::vector<std::string>>{{stored}}));
        EXPECT_EQ(HasId(Run(SelectIdsWhereText("doubled", text), Way::Parameters), id),
                  text == stored);
    }
}

// The SQLite and PostgreSQL dialects write statements MariaDB refuses in
// either sql_mode: DELETE FROM t AS a, and a text with a backslash as an
// E'...' string. The MySQL dialect's forms of the same statements run.
TEST_F(MysqlLiterals, SqliteAndPostgresqlStatementsAreRefused) {
    CreateTextTable("elsewhere");
    Query(InsertRow("elsewhere", 1, "s", "x").BuildINSERT(kMySql));
    clsDELETE del;
    del.AddTable("elsewhere", "a");
    del.AddConditionColumn("id", opEqual, 1, dtNumber);
    const clsINSERT ins = InsertRow("elsewhere", 2, "s", "C:\\temp");
    const std::string sqliteDelete = del.BuildDELETE(SqlDialect::SQLite);
    const std::string postgresqlInsert = ins.BuildINSERT(SqlDialect::PostgreSQL);
    ASSERT_NE(sqliteDelete.find("DELETE FROM elsewhere AS a"), std::string::npos) << sqliteDelete;
    ASSERT_NE(postgresqlInsert.find(R"(E'C:\\temp')"), std::string::npos) << postgresqlInsert;
    for (const bool noBackslashEscapes : {false, true}) {
        SCOPED_TRACE(noBackslashEscapes ? "NO_BACKSLASH_ESCAPES" : "default sql_mode");
        SetMode(noBackslashEscapes);
        for (const SqlDialect dialect : {SqlDialect::SQLite, SqlDialect::PostgreSQL})
            EXPECT_NE(mysql::CheckLiterals(conn_, dialect).find("use parameters"),
                      std::string::npos);
        EXPECT_NE(TryQuery(sqliteDelete).error.find("SQL syntax"), std::string::npos);
        EXPECT_NE(TryQuery(postgresqlInsert).error.find("SQL syntax"), std::string::npos);
    }
    SetMode(false);
    EXPECT_EQ(Query(ins.BuildINSERT(kMySql)).affected, 1);
    EXPECT_EQ(Query(del.BuildDELETE(kMySql)).affected, 1);
    EXPECT_EQ(TextRows("elsewhere"), (std::map<long long, std::string>{{2, "C:\\temp"}}));
}

// Where Standard's texts read as written, two other things it writes still
// fail on MariaDB: a date as '03/01/2024', which a DATE column refuses and
// a comparison matches nothing with, and DELETE FROM t a. Parameters, built
// for MySQL, do both.
TEST_F(MysqlLiterals, StandardDatesAndAliasedDeletesFailUnderNoBackslashEscapes) {
    CreateTable("standard_dates", "d DATE");
    SetMode(true);
    ASSERT_EQ(mysql::CheckLiterals(conn_, SqlDialect::Standard), "");
    const auto day = std::chrono::year{2024} / 3 / 1;
    const clsINSERT ins = InsertRow("standard_dates", 1, "d", day, dtDate);
    ASSERT_NE(ins.BuildINSERT().find("'03/01/2024'"), std::string::npos) << ins.BuildINSERT();
    EXPECT_NE(TryQuery(ins.BuildINSERT()).error.find("Incorrect date value"), std::string::npos);
    EXPECT_EQ(Run(ins, Way::Parameters).affected, 1);
    clsSELECT sel;
    sel.AddTable("standard_dates");
    sel.AddSelectColumn("id");
    sel.AddConditionColumn("d", opEqual, day, dtDate);
    EXPECT_EQ(Query(sel.BuildSELECT()).rows.size(), 0u) << sel.BuildSELECT();
    EXPECT_EQ(Run(sel, Way::Parameters).rows, (std::vector<std::vector<std::string>>{{"1"}}));

    clsDELETE del;
    del.AddTable("standard_dates", "a");
    del.AddConditionColumn("id", opEqual, 1, dtNumber);
    ASSERT_NE(del.BuildDELETE().find("DELETE FROM standard_dates a"), std::string::npos)
        << del.BuildDELETE();
    EXPECT_NE(TryQuery(del.BuildDELETE()).error.find("SQL syntax"), std::string::npos);
    EXPECT_EQ(Run(del, Way::Parameters).affected, 1);
}

// A result still pending is refused before any query, which the client
// library would refuse, dropping that result; a query that fails gives the
// client's message.
TEST_F(MysqlLiterals, APendingResultOrAFailedQueryIsRefusedWithItsReason) {
    const std::string sql = "SELECT 1";
    ASSERT_EQ(mysql_real_query(conn_, sql.data(), static_cast<unsigned long>(sql.size())), 0);
    EXPECT_EQ(mysql::CheckLiterals(conn_, kMySql),
              "a result is still pending on the connection; read or free it first");
    MYSQL_RES* pending = mysql_store_result(conn_);
    ASSERT_NE(pending, nullptr) << mysql_error(conn_);
    MYSQL_ROW row = mysql_fetch_row(pending);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row[0], "1");
    mysql_free_result(pending);
    EXPECT_EQ(mysql::CheckLiterals(conn_, kMySql), "");

    // The session ended by the server: the query fails.
    MYSQL* other = nullptr;
    ASSERT_TRUE(ConnectToScratchServer(&other));
    EXPECT_TRUE(QueryText(other, "KILL " + std::to_string(mysql_thread_id(conn_))).ok);
    mysql_close(other);
    const std::string why = mysql::CheckLiterals(conn_, kMySql);
    EXPECT_NE(std::string(mysql_error(conn_)), "");
    EXPECT_EQ(why, "cannot read the session's character set and sql_mode: "s + mysql_error(conn_));
}

// Strict mode refuses bytes that are no UTF-8 in a utf8mb4 column, but stores
// the encoded surrogates U+D800 (ED A0 80) and U+DFFF (ED BF BF), which are
// no UTF-8 either, as literals and as parameters alike.
TEST_P(MysqlDialectRoute, StrictModeStoresEncodedSurrogates) {
    const Way way = GetParam();
    const std::string table = Table("surrogates");
    CreateTextTable(table);
    ASSERT_NE(Query("SELECT @@SESSION.sql_mode").rows.at(0).at(0).find("STRICT_TRANS_TABLES"),
              std::string::npos);
    const std::pair<std::string, const char*> cases[] = {
        {"a\xed\xa0\x80z", "61EDA0807A"},
        {"a\xed\xbf\xbfz", "61EDBFBF7A"},
        {"a\xff", nullptr},
        {"a\xc3", nullptr},
        {"a\xc0\x80", nullptr},          // an overlong NUL
        {"a\xf4\x90\x80\x80", nullptr},  // above U+10FFFF
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& [text, hex] = cases[i];
        const auto id = static_cast<long long>(i);
        SCOPED_TRACE(Printable(text));
        const Result ins = TryRun(InsertRow(table, id, "s", SqlValue(text)), way);
        if (hex == nullptr) {
            EXPECT_NE(ins.error.find("Incorrect string value"), std::string::npos) << ins.error;
            continue;
        }
        ASSERT_TRUE(ins.ok) << ins.error;
        EXPECT_EQ(Query("SELECT HEX(s) FROM " + table + " WHERE id = " + std::to_string(id)).rows,
                  (std::vector<std::vector<std::string>>{{hex}}));
    }
}

// ---- The binding on the server ----------------------------------------------
// (tests/bindings/MysqlBindingTest.cpp checks the binding without one.)

// The client library reads the buffers at execution: a Binding moved after
// the bind still holds them, and a count that differs binds nothing.
TEST_F(MysqlDialect, BindingSurvivesAMoveAndChecksTheCount) {
    const SqlStatement st{"SELECT ?, ?, ?, ?",
                          {{SqlParameter::Type::Text, "it's \\ \0"s},
                           {SqlParameter::Type::Number, "-0.5"},
                           {SqlParameter::Type::Date, "2024-03-01"},
                           {SqlParameter::Type::Boolean, "1"}}};
    MYSQL_STMT* stmt = mysql_stmt_init(conn_);
    ASSERT_EQ(mysql_stmt_prepare(stmt, st.text.data(), static_cast<unsigned long>(st.text.size())),
              0);
    mysql::Binding tooFew(
        std::vector<SqlParameter>(st.parameters.begin(), st.parameters.end() - 1));
    EXPECT_FALSE(tooFew.BindTo(stmt));
    std::string why;
    EXPECT_FALSE(tooFew.BindTo(stmt, &why));
    EXPECT_EQ(why, "3 parameters for 4 placeholders");

    mysql::Binding first(st);
    ASSERT_TRUE(first.BindTo(stmt)) << mysql_stmt_error(stmt);
    mysql::Binding moved(std::move(first));
    ASSERT_EQ(mysql_stmt_execute(stmt), 0) << mysql_stmt_error(stmt);
    Result r;
    ASSERT_TRUE(FetchAll(stmt, 4, r)) << r.error;
    EXPECT_EQ(r.rows,
              (std::vector<std::vector<std::string>>{{"it's \\ \0"s, "-0.5", "2024-03-01", "1"}}));
    mysql_stmt_close(stmt);
}

// More parameters than placeholders bind nothing either: the client library
// would read only as many as the statement has, and take the rest for none.
TEST_F(MysqlDialect, BindingRefusesMoreParametersThanPlaceholders) {
    const std::string sql = "SELECT ?, ?";
    MYSQL_STMT* stmt = mysql_stmt_init(conn_);
    ASSERT_EQ(mysql_stmt_prepare(stmt, sql.data(), static_cast<unsigned long>(sql.size())), 0)
        << mysql_stmt_error(stmt);
    using T = SqlParameter::Type;
    mysql::Binding tooMany(
        std::vector<SqlParameter>{{T::Text, "a"}, {T::Text, "b"}, {T::Text, "c"}});
    ASSERT_TRUE(tooMany.ok());
    std::string why;
    EXPECT_FALSE(tooMany.BindTo(stmt, &why));
    EXPECT_EQ(why, "3 parameters for 2 placeholders");
    // Nothing was bound: the statement cannot run.
    EXPECT_NE(mysql_stmt_execute(stmt), 0);

    // The control: as many as there are placeholders bind and run, and no
    // reason is written.
    mysql::Binding two(std::vector<SqlParameter>{{T::Text, "a"}, {T::Text, "b"}});
    why = "untouched";
    ASSERT_TRUE(two.BindTo(stmt, &why)) << why;
    EXPECT_EQ(why, "untouched");
    ASSERT_EQ(mysql_stmt_execute(stmt), 0) << mysql_stmt_error(stmt);
    Result r;
    ASSERT_TRUE(FetchAll(stmt, 2, r)) << r.error;
    EXPECT_EQ(r.rows, (std::vector<std::vector<std::string>>{{"a", "b"}}));
    mysql_stmt_close(stmt);
}

// A parameter that cannot be bound is refused on a statement it would fit:
// nothing is bound, not even a NULL in its place, so the statement cannot run.
TEST_F(MysqlDialect, ARefusedBindingBindsNothing) {
    const std::string sql = "SELECT ?";
    using T = SqlParameter::Type;
    for (const SqlParameter& p :
         {SqlParameter{T::Boolean, "2"}, SqlParameter{T::Date, "2023-02-29"},
          SqlParameter{static_cast<T>(9), "x"}}) {
        SCOPED_TRACE(Printable(p.text));
        MYSQL_STMT* stmt = mysql_stmt_init(conn_);
        ASSERT_EQ(mysql_stmt_prepare(stmt, sql.data(), static_cast<unsigned long>(sql.size())), 0)
            << mysql_stmt_error(stmt);
        mysql::Binding refused(std::vector<SqlParameter>{p});
        std::string why;
        EXPECT_FALSE(refused.BindTo(stmt, &why));
        EXPECT_EQ(why, refused.error());
        EXPECT_NE(mysql_stmt_execute(stmt), 0);
        mysql_stmt_close(stmt);
    }
}

// ---- IN lists, condition texts, LIKE and quoted names -------------------------

// Texts compared byte for byte, as in CreateTextTable.
const std::string kDocText = "VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin";

// IN and NOT IN (empty lists too), OR texts whose values are user text, and
// the LIKE recipe find, change and delete exactly the rows of each case
// (ConditionCases.h), under the default sql_mode.
TEST_P(MysqlDialectRoute, ConditionsFindChangeAndDeleteExactlyTheirRows) {
    const Way way = GetParam();
    const std::string table = Table("docs");
    Query("DROP TABLE IF EXISTS " + table);
    Query("CREATE TABLE " + table + conditions::DocColumns("BIGINT", kDocText) + " ENGINE=InnoDB");
    conditions::CheckCases(
        table, way, true, [way](const auto& b) { return Built(b, way); },
        [this, way](const SqlStatement& st) { return RunWay(conn_, st, way); },
        [this](const std::string& sql) { return TryQuery(sql); });
}

TEST_P(MysqlDialectRoute, QuotedReservedWordsNameTablesAndColumns) {
    const Way way = GetParam();
    conditions::CheckQuotedNames(
        kMySql, "BIGINT", kDocText, [way](const auto& b) { return Built(b, way); },
        [this, way](const SqlStatement& st) { return RunWay(conn_, st, way); },
        [this](const std::string& sql) { return TryQuery(sql); });
}

TEST_F(MysqlDialect, BindingRefusesAFailedBuildWithItsReason) {
    Query("DROP TABLE IF EXISTS refused");
    Query("CREATE TABLE refused" + conditions::DocColumns("BIGINT", kDocText));
    Query("INSERT INTO refused(id, owner, title, mark) VALUES(1, 1, 'a', 0), (2, 2, 'b', 0)");
    MYSQL_STMT* stmt = mysql_stmt_init(conn_);
    const std::string sql = "SELECT 1";
    ASSERT_EQ(mysql_stmt_prepare(stmt, sql.data(), static_cast<unsigned long>(sql.size())), 0)
        << mysql_stmt_error(stmt);
    conditions::CheckFailingBuilds(
        kMySql, "refused", [stmt](const SqlStatement& st) { return BindingRefusal(stmt, st); },
        [this](const std::string& text) { return TryQuery(text); });
    mysql_stmt_close(stmt);
}

// Under NO_BACKSLASH_ESCAPES, where a backslash is a plain character, the
// same cases hold with parameters, and with Standard literals, which
// CheckLiterals accepts there (without an alias: Standard's DELETE FROM t a
// is no statement to MariaDB).
TEST_F(MysqlLiterals, ConditionsFindChangeAndDeleteExactlyTheirRowsUnderNoBackslashEscapes) {
    for (const Way way : {Way::Parameters, Way::Literal}) {
        SCOPED_TRACE(NameOf(way));
        const SqlDialect dialect = way == Way::Literal ? SqlDialect::Standard : kMySql;
        const std::string table = std::string("docs_nbe_") + NameOf(way);
        SetMode(false);
        Query("DROP TABLE IF EXISTS " + table);
        Query("CREATE TABLE " + table + conditions::DocColumns("BIGINT", kDocText) +
              " ENGINE=InnoDB");
        SetMode(true);
        if (way == Way::Literal) {
            ASSERT_EQ(mysql::CheckLiterals(conn_, dialect), "");
        }
        conditions::CheckCases(
            table, way, way == Way::Parameters,
            [dialect, way](const auto& b) { return Built(b, dialect, way); },
            [this, way](const SqlStatement& st) { return RunWay(conn_, st, way); },
            [this](const std::string& sql) { return TryQuery(sql); });
        EXPECT_NE(Query("SELECT @@SESSION.sql_mode").rows.at(0).at(0).find("NO_BACKSLASH_ESCAPES"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace tolvane::dbtest
