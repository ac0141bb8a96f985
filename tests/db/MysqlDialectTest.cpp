// SqlDialect::MySQL on the engine it is written for: a private MariaDB server
// (ScratchServer.h) whose sessions keep the server's default sql_mode, where a
// backslash escapes inside a string literal. Every statement goes both ways:
// as literals, BuildX(SqlDialect::MySQL) through mysql_real_query, and with
// parameters, BuildXWithParameters(SqlDialect::MySQL) through
// mysql_stmt_prepare and tolvane::mysql::Binding.
//
// Texts live in utf8mb4_nopad_bin columns: = and LIKE compare bytes, case and
// accents included, and = does not pad, so "a" and "a " are two texts (the
// PAD SPACE collations, utf8mb4_bin among them, would call them equal).
#include <mysql.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
        for (auto& [text, stmt] : prepared_)
            mysql_stmt_close(stmt);
        if (conn_) mysql_close(conn_);
    }

    Result TryQuery(const std::string& sql) { return QueryText(conn_, sql); }
    Result Query(const std::string& sql) {
        Result r = TryQuery(sql);
        EXPECT_TRUE(r.ok) << r.error << "\nstatement: " << Printable(sql);
        return r;
    }

    // Prepares the text once per connection, binds the parameters with
    // tolvane::mysql::Binding and executes; every column is read as text.
    Result TryExecute(const SqlStatement& st) {
        Result r;
        MYSQL_STMT*& stmt = prepared_[st.text];
        if (!stmt) {
            stmt = mysql_stmt_init(conn_);
            if (mysql_stmt_prepare(stmt, st.text.data(),
                                   static_cast<unsigned long>(st.text.size()))) {
                r.error = mysql_stmt_error(stmt);
                mysql_stmt_close(stmt);
                prepared_.erase(st.text);
                return r;
            }
        }
        mysql::Binding binding(st);
        if (!binding.BindTo(stmt) || mysql_stmt_execute(stmt) != 0) {
            r.error = std::string("bind or execute: ") + mysql_stmt_error(stmt);
            return r;
        }
        if (MYSQL_RES* meta = mysql_stmt_result_metadata(stmt)) {
            const unsigned fields = mysql_num_fields(meta);
            mysql_free_result(meta);
            if (!FetchAll(stmt, fields, r)) return r;
        }
        r.affected = static_cast<long long>(mysql_stmt_affected_rows(stmt));
        if (mysql_stmt_more_results(stmt)) {
            r.error = "the statement gave more than one result";
            return r;
        }
        r.ok = true;
        return r;
    }
    Result Execute(const SqlStatement& st) {
        Result r = TryExecute(st);
        EXPECT_TRUE(r.ok) << r.error << "\nstatement: " << Describe(st);
        return r;
    }

    // Each value fetched at its full length: the first fetch only reports
    // lengths, mysql_stmt_fetch_column then reads every byte.
    bool FetchAll(MYSQL_STMT* stmt, unsigned fields, Result& r) {
        std::vector<MYSQL_BIND> out(fields);
        std::vector<unsigned long> lengths(fields);
        std::vector<my_bool> nulls(fields);
        for (unsigned c = 0; c < fields; ++c) {
            out[c] = MYSQL_BIND{};
            out[c].buffer_type = MYSQL_TYPE_STRING;
            out[c].length = &lengths[c];
            out[c].is_null = &nulls[c];
        }
        if (mysql_stmt_bind_result(stmt, out.data()) != 0 || mysql_stmt_store_result(stmt) != 0) {
            r.error = mysql_stmt_error(stmt);
            return false;
        }
        int rc;
        while ((rc = mysql_stmt_fetch(stmt)) == 0 || rc == MYSQL_DATA_TRUNCATED) {
            auto& row = r.rows.emplace_back();
            for (unsigned c = 0; c < fields; ++c) {
                std::string& value = row.emplace_back(nulls[c] ? 0 : lengths[c], '\0');
                if (value.empty()) continue;
                MYSQL_BIND one{};
                unsigned long got = 0;
                one.buffer_type = MYSQL_TYPE_STRING;
                one.buffer = value.data();
                one.buffer_length = static_cast<unsigned long>(value.size());
                one.length = &got;
                if (mysql_stmt_fetch_column(stmt, &one, c, 0) != 0 || got != value.size()) {
                    r.error = "cannot read a column";
                    mysql_stmt_free_result(stmt);
                    return false;
                }
            }
        }
        mysql_stmt_free_result(stmt);
        if (rc != MYSQL_NO_DATA) {
            r.error = mysql_stmt_error(stmt);
            return false;
        }
        return true;
    }

    // A builder's MySQL statement, built and run the given way.
    template <class Builder>
    Result TryRun(const Builder& builder, Way way) {
        const SqlStatement st = Built(builder, way);
        if (st.text.empty()) return Result{false, "the build failed", {}, 0};
        return way == Way::Literal ? TryQuery(st.text) : TryExecute(st);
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
    std::unordered_map<std::string, MYSQL_STMT*> prepared_;
};

class MysqlDialectRoute : public MysqlDialect, public ::testing::WithParamInterface<Way> {
  protected:
    // A table per way, so the two never see each other's rows.
    std::string Table(std::string_view name) const {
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

}  // namespace
}  // namespace tolvane::dbtest
