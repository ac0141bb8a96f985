// The PostgreSQL dialect of the builders on a private PostgreSQL server that
// this test starts (ScratchServer.h). Every statement is built both ways, as
// literals with BuildX(SqlDialect::PostgreSQL) and with parameters sent
// through Tolvane::postgresql, and always runs through PQexecParams, which
// takes exactly one statement: texts, numbers, dates and booleans are
// written, found, changed, deleted and read back byte for byte.
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <tolvane/PostgresqlBinding.h>
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "DbTestSupport.h"
#include "PostgresqlTestSupport.h"
#include "RandomInputs.h"

namespace tolvane::dbtest {
namespace {

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PostgresqlEnvironment);

constexpr SqlDialect kPg = SqlDialect::PostgreSQL;
using namespace std::string_literals;

// The statement of a builder for PostgreSQL, built one way.
template <class Builder>
SqlStatement Built(const Builder& b, Way way) {
    return Built(b, kPg, way);
}

// A build with parameters has one for each of its values, the last one
// $<values>; a literal build has none. Checked before a statement runs, so
// that a value written into the text instead of bound cannot pass for a
// bound one.
::testing::AssertionResult HasPlaceholders(const SqlStatement& st, Way way, std::size_t values) {
    const std::size_t expected = way == Way::Literal ? 0 : values;
    if (st.parameters.size() != expected)
        return ::testing::AssertionFailure()
               << st.parameters.size() << " parameters, expected " << expected;
    if (expected > 0 && st.text.find("$" + std::to_string(expected)) == std::string::npos)
        return ::testing::AssertionFailure() << "no placeholder $" << expected;
    return ::testing::AssertionSuccess();
}

class PostgresqlDialect : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ConnectToScratchServer(&conn_));
        ASSERT_EQ(Run("SHOW standard_conforming_strings").rows.at(0).at(0), "on");
        // Days first: a date that reached the server as mm/dd/yyyy would be
        // read with day and month swapped, or refused. yyyy-mm-dd reads the
        // same under every DateStyle; output stays ISO.
        Run("SET DateStyle = 'ISO, DMY'");
    }
    void TearDown() override { PQfinish(conn_); }

    // Runs the statement through the binding, whichever way it was built.
    Result TryRun(const SqlStatement& st) {
        std::string why;
        PGresult* res = postgresql::ExecParams(conn_, st, &why);
        if (res == nullptr) {
            Result r;
            r.error = "not sent: " + why;
            return r;
        }
        // A reason is written only when nothing was sent.
        EXPECT_EQ(why, "");
        return TakeResult(res);
    }
    Result TryRun(const std::string& sql) { return TryRun(SqlStatement{sql, {}}); }

    Result Run(const SqlStatement& st) {
        Result r = TryRun(st);
        EXPECT_TRUE(r.ok) << r.error << "statement: " << Printable(st.text) << " with "
                          << st.parameters.size() << " parameters";
        return r;
    }
    Result Run(const std::string& sql) { return Run(SqlStatement{sql, {}}); }

    long long Count(const std::string& table) {
        return std::stoll(Run("SELECT count(*) FROM " + table).rows.at(0).at(0));
    }

    PGconn* conn_ = nullptr;
};

class PostgresqlDialectBothWays : public PostgresqlDialect,
                                  public ::testing::WithParamInterface<Way> {
  protected:
    Way way() const { return GetParam(); }
    // A table name of its own for each way.
    std::string Table(const std::string& base) const {
        return base + "_" + (way() == Way::Literal ? "lit" : "par");
    }
    template <class Builder>
    Result Run(const Builder& builder, std::size_t values) {
        const SqlStatement st = Built(builder, way());
        EXPECT_TRUE(HasPlaceholders(st, way(), values)) << Printable(st.text);
        return PostgresqlDialect::Run(st);
    }
    using PostgresqlDialect::Run;
};

std::string Flag(bool b) {
    return b ? "t" : "f";
}

TEST_P(PostgresqlDialectBothWays, RowsAreWrittenFoundChangedAndReadBackExactly) {
    SCOPED_TRACE("seed " + std::to_string(TestSeed()));
    const std::string table = Table("rows");
    Run("CREATE TABLE " + table + "(id int PRIMARY KEY, s text, n numeric, d date, b boolean)");
    Run("CREATE INDEX ON " + table + "(s)");
    const std::vector<std::string> texts = Texts(10'000);
    ASSERT_GT(std::count_if(texts.begin(), texts.end(), HasBackslash), 500);
    TextGenerator gen(TestSeed() + 1);

    // SELECT s, n, d, b FROM <table>  WHERE id = <id>
    const auto selectRow = [&](long long id) {
        clsSELECT sel;
        sel.AddTable(table);
        for (const char* column : {"s", "n", "d", "b"})
            sel.AddSelectColumn(column);
        sel.AddConditionColumn("id", opEqual, id, dtNumber);
        return sel;
    };

    long long likeChecks = 0;
    Run("BEGIN");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto id = static_cast<long long>(i);
        const std::string& text = texts[i];
        const std::string& to = texts[(i + 7) % texts.size()];
        const NumberCase number = RandomNumber(gen);
        const DateCase date = RandomDate(gen);
        const bool flag = gen.Below(2) == 0;
        SCOPED_TRACE("text " + Printable(text) + " changed to " + Printable(to) + ", number " +
                     Printable(number.input) + ", date " + Printable(TextForm(date.value)));

        clsINSERT ins = InsertRow(table, id, "s", SqlValue(text));
        ins.AddColumn("n");
        ins.AddColumn("d");
        ins.AddColumn("b");
        ins.AddValue(SqlValue(number.input), dtNumber);
        ins.AddValue(date.value, dtDate);
        ins.AddValue(flag, dtBoolean);
        ASSERT_EQ(Run(ins, 5).affected, 1);
        const Result row = Run(selectRow(id), 1);
        ASSERT_EQ(row.rows.size(), 1u);
        ASSERT_EQ(row.rows[0],
                  (std::vector<std::string>{text, number.canonical, date.iso, Flag(flag)}));

        ASSERT_TRUE(HasId(Run(SelectIdsWhereText(table, text), 1), id));
        // LIKE takes the backslash as its escape character.
        if (text.find_first_of("%_\\") == std::string::npos) {
            ASSERT_EQ(Run(SelectIdWhereLike(table, id, text), 2).rows.size(), 1u);
            ++likeChecks;
        }

        // Every other row through an alias: UPDATE t AS u SET s = ... WHERE u.id = ...
        clsUPDATE upd = UpdateText(table, i % 2 ? "u" : "", id, text, to);
        upd.AddUpdateColumn("b", !flag, dtBoolean);
        ASSERT_EQ(Run(upd, 4).affected, 1);
        const Result back = Run(selectRow(id), 1);
        ASSERT_EQ(back.rows.size(), 1u);
        ASSERT_EQ(back.rows[0][0], to);
        ASSERT_EQ(back.rows[0][3], Flag(!flag));
    }
    Run("COMMIT");
    EXPECT_EQ(Count(table), static_cast<long long>(texts.size()));
    EXPECT_GT(likeChecks, 2'000);
}

// PostgreSQL's boolean column takes no integer, so 1 and 0 would not do.
TEST_P(PostgresqlDialectBothWays, BooleansLandInABooleanColumn) {
    const std::string table = Table("flags");
    Run("CREATE TABLE " + table + "(id int PRIMARY KEY, b boolean)");
    const std::pair<SqlValue, bool> cases[] = {
        {true, true}, {false, false},  {"tRUE", true}, {"false", false},
        {"-1", true}, {"0.00", false}, {2.5, true},    {0, false},
    };
    long long id = 0;
    for (const auto& [value, stored] : cases) {
        SCOPED_TRACE("value " + Printable(TextForm(value)));
        ASSERT_EQ(Run(InsertRow(table, ++id, "b", value, dtBoolean), 2).affected, 1);
        EXPECT_EQ(Run(SelectById(table, "b", id), 1).rows.at(0).at(0), Flag(stored));
        clsSELECT byValue;
        byValue.AddTable(table);
        byValue.AddSelectColumn("id");
        byValue.AddConditionColumn("id", opEqual, id, dtNumber);
        byValue.AddConditionColumn("b", opEqual, value, dtBoolean);
        EXPECT_EQ(Run(byValue, 2).rows.size(), 1u);
    }
    // The literal is the keyword itself.
    EXPECT_EQ(InsertRow(table, 1, "b", true, dtBoolean).BuildINSERT(kPg),
              "INSERT INTO " + table + "(id, b) VALUES(1, TRUE)");
    EXPECT_EQ(InsertRow(table, 1, "b", false, dtBoolean).BuildINSERT(kPg),
              "INSERT INTO " + table + "(id, b) VALUES(1, FALSE)");
    // The column does check: the Standard build's 1 is refused.
    const Result standard = TryRun(InsertRow(table, ++id, "b", true, dtBoolean).BuildINSERT());
    EXPECT_FALSE(standard.ok);
    EXPECT_NE(standard.error.find("is of type boolean but expression is of type integer"),
              std::string::npos)
        << standard.error;
}

TEST_P(PostgresqlDialectBothWays, StandardNumbersLandInATextColumnAsWritten) {
    const std::string table = Table("standard");
    Run("CREATE TABLE " + table + "(id int PRIMARY KEY, s text)");
    // Grouping commas and two decimals, rounded half away from zero.
    const std::pair<SqlValue, const char*> cases[] = {
        {1234.5, "1,234.50"},        {"1234.567", "1,234.57"},
        {"-1234.565", "-1,234.57"},  {0, "0.00"},
        {"1000000", "1,000,000.00"}, {"0.005", "0.01"},
        {"12.345e2", "1,234.50"},    {-7, "-7.00"},
    };
    long long id = 0;
    for (const auto& [value, stored] : cases) {
        SCOPED_TRACE("value " + Printable(TextForm(value)));
        ASSERT_EQ(Run(InsertRow(table, ++id, "s", value, dtStandard), 2).affected, 1);
        EXPECT_EQ(Run(SelectById(table, "s", id), 1).rows.at(0).at(0), stored);
        EXPECT_TRUE(HasId(Run(SelectIdsWhereText(table, stored), 1), id));
    }
}

// Texts that end a literal early where backslashes escape, or where
// apostrophes were not doubled: plain data here, matching their own row only.
TEST_P(PostgresqlDialectBothWays, BreakoutTextsAreDataAndMatchOneRow) {
    const std::string table = Table("breakout");
    Run("CREATE TABLE " + table + "(id int PRIMARY KEY, s text)");
    const std::vector<std::string> others = Texts(200);
    Run("BEGIN");
    for (std::size_t i = 0; i < others.size(); ++i)
        Run(InsertRow(table, static_cast<long long>(i), "s", SqlValue(others[i])), 2);
    const std::string breakouts[] = {kBreakout, "' OR '1'='1", "'; DELETE FROM " + table + "; --"};
    long long id = 1000;
    for (const std::string& text : breakouts) {
        SCOPED_TRACE(Printable(text));
        ASSERT_EQ(Run(InsertRow(table, ++id, "s", SqlValue(text)), 2).affected, 1);
        const Result found = Run(SelectIdsWhereText(table, text), 1);
        ASSERT_EQ(found.rows.size(), 1u);
        EXPECT_EQ(found.rows[0][0], std::to_string(id));
        EXPECT_EQ(Run(UpdateText(table, "x", id, text, text + "!"), 3).affected, 1);
        EXPECT_EQ(Run(SelectById(table, "s", id), 1).rows.at(0).at(0), text + "!");
    }
    Run("COMMIT");
    EXPECT_EQ(Count(table), static_cast<long long>(others.size() + std::size(breakouts)));
}

// The rows deleted are counted and are exactly the rows whose text matches,
// with and without an alias (DELETE FROM t AS d WHERE d.s = ...).
TEST_P(PostgresqlDialectBothWays, DeleteRemovesExactlyTheMatchingRows) {
    SCOPED_TRACE("seed " + std::to_string(TestSeed()));
    const std::vector<std::string> texts = Texts(1'000);
    for (const char* alias : {"", "d"}) {
        SCOPED_TRACE(std::string("alias ") + Printable(alias));
        const std::string table = Table(*alias ? "del_alias" : "del");
        Run("CREATE TABLE " + table + "(id int PRIMARY KEY, s text)");
        // Every text twice, so that a delete removes more than one row.
        std::map<long long, std::string> expected;
        Run("BEGIN");
        for (long long id = 0; id < 2'000; ++id) {
            const std::string& text = texts[static_cast<std::size_t>(id) % texts.size()];
            Run(InsertRow(table, id, "s", SqlValue(text)), 2);
            expected.emplace(id, text);
        }
        const std::string head =
            "DELETE FROM " + table + (*alias ? " AS d WHERE d.s = " : " WHERE " + table + ".s = ");
        std::size_t withApostrophe = 0, withBackslash = 0;
        for (std::size_t k = 0; k < 500; ++k) {
            const std::string& text = texts[k];
            SCOPED_TRACE("text " + Printable(text));
            withApostrophe += CountApostrophes(text) > 0;
            withBackslash += HasBackslash(text);
            clsDELETE del;
            del.AddTable(table, alias);
            del.AddConditionColumn("s", opEqual, SqlValue(text));
            if (k % 2) del.AddConditionColumn("id", opGreaterEqual, 0, dtNumber);
            ASSERT_TRUE(Built(del, way()).text.starts_with(head)) << Built(del, way()).text;
            // 0 for a text that an earlier one was equal to.
            const auto matching = std::count_if(expected.begin(), expected.end(),
                                                [&](const auto& e) { return e.second == text; });
            ASSERT_EQ(Run(del, k % 2 ? 2 : 1).affected, matching);
            std::erase_if(expected, [&](const auto& e) { return e.second == text; });
        }
        Run("COMMIT");
        EXPECT_LT(expected.size(), 1'100u);
        EXPECT_GT(withApostrophe, 50u);
        EXPECT_GT(withBackslash, 20u);

        const Result rest = Run("SELECT id, s FROM " + table + " ORDER BY id");
        ASSERT_EQ(rest.rows.size(), expected.size());
        auto e = expected.begin();
        for (const auto& row : rest.rows) {
            ASSERT_EQ(row[0], std::to_string(e->first));
            ASSERT_EQ(row[1], e->second) << "id " << e->first;
            ++e;
        }
    }
}

// Each parameter is sent with the type its literal has, so that both builds
// mean the same wherever a value stands: the same column types take it and
// store the same, the others refuse it, and comparisons find the same rows.
TEST_F(PostgresqlDialect, ParametersMeanWhatTheirLiteralsMean) {
    using std::chrono::year;
    const char* const columnTypes[] = {"int", "bigint", "numeric", "boolean", "date", "text"};
    constexpr const char* refused = nullptr;
    struct Case {
        const char* name;
        SqlValue value;
        SqlDataType type;
        std::array<const char*, 6> stored;  // per column type; refused: an error
    };
    const Case cases[] = {
        {"text 42", "42", dtString, {"42", "42", "42", refused, refused, "42"}},
        {"text it's", "it's", dtString, {refused, refused, refused, refused, refused, "it's"}},
        {"number 42", 42, dtNumber, {"42", "42", "42", refused, refused, "42"}},
        {"number 1234.5",
         "1234.5",
         dtNumber,
         {"1235", "1235", "1234.5", refused, refused, "1234.5"}},
        {"number 3000000000",
         3000000000LL,
         dtNumber,
         {refused, "3000000000", "3000000000", refused, refused, "3000000000"}},
        {"number 10^20 - 1",
         "99999999999999999999",
         dtNumber,
         {refused, refused, "99999999999999999999", refused, refused, "99999999999999999999"}},
        {"date",
         year{2024} / 3 / 1,
         dtDate,
         {refused, refused, refused, refused, "2024-03-01", "2024-03-01"}},
        {"boolean", true, dtBoolean, {refused, refused, refused, "t", refused, "true"}},
        {"standard", 1234.5, dtStandard, {refused, refused, refused, refused, refused, "1,234.50"}},
    };
    int matched = 0;  // comparisons that found rows
    for (std::size_t c = 0; c < std::size(columnTypes); ++c) {
        const std::string table = "typed_" + std::to_string(c);
        Run("CREATE TABLE " + table + "(id int PRIMARY KEY, v " + columnTypes[c] + ")");
        long long id = 0;
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + " into a " + columnTypes[c] + " column");
            for (const Way way : {Way::Literal, Way::Parameters}) {
                SCOPED_TRACE(NameOf(way));
                const Result ins = TryRun(Built(InsertRow(table, ++id, "v", k.value, k.type), way));
                if (k.stored[c] == refused) {
                    EXPECT_FALSE(ins.ok);
                    continue;
                }
                ASSERT_TRUE(ins.ok) << ins.error;
                EXPECT_EQ(Run(SelectById(table, "v", id).BuildSELECT()).rows.at(0).at(0),
                          k.stored[c]);
            }
            // The same rows, or the same refusal, either way.
            clsSELECT sel;
            sel.AddTable(table);
            sel.AddSelectColumn("id");
            sel.AddConditionColumn("v", opEqual, k.value, k.type);
            sel.AddOrderColumn("id");
            const Result byLiteral = TryRun(Built(sel, Way::Literal));
            const Result byParameter = TryRun(Built(sel, Way::Parameters));
            EXPECT_EQ(byLiteral.ok, byParameter.ok) << byLiteral.error << byParameter.error;
            EXPECT_EQ(byLiteral.rows, byParameter.rows);
            matched += !byLiteral.rows.empty();
        }
    }
    EXPECT_GT(matched, 15);
}

// PostgreSQL's text holds no NUL byte. The literal build fails, and the
// parameter is refused before anything is sent: the text is never cut.
TEST_F(PostgresqlDialect, NulTextsAreRefusedNeverCut) {
    Run("CREATE TABLE nul(id int PRIMARY KEY, s text)");
    const std::string texts[] = {"x\0'); CREATE TABLE pwned(a int); --"s, "\0"s, "a\0b"s};
    long long id = 0;
    for (const std::string& text : texts) {
        SCOPED_TRACE(Printable(text));
        const clsINSERT ins = InsertRow("nul", ++id, "s", SqlValue(text));
        EXPECT_EQ(ins.BuildINSERT(kPg), "");
        EXPECT_EQ(SelectIdsWhereText("nul", text).BuildSELECT(kPg), "");
        const SqlStatement st = ins.BuildINSERTWithParameters(kPg);
        ASSERT_EQ(st.parameters.size(), 2u);
        EXPECT_EQ(st.parameters[1].text, text);
        const Result r = TryRun(st);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error,
                  "not sent: parameter $2 holds a NUL byte, which a text parameter cannot carry");
    }
    EXPECT_EQ(Count("nul"), 0);
    EXPECT_EQ(Run("SELECT count(*) FROM pg_class WHERE relname = 'pwned'").rows.at(0).at(0), "0");

    // What the refusal prevents: the same arrays handed to libpq unchecked
    // arrive cut at the NUL, and the server stores the cut text.
    const SqlStatement st =
        InsertRow("nul", 99, "s", SqlValue("kept\0lost"s)).BuildINSERTWithParameters(kPg);
    const postgresql::Parameters p(st);
    EXPECT_FALSE(p.ok());
    PGresult* res = PQexecParams(conn_, st.text.c_str(), p.count(), p.types(), p.values(),
                                 p.lengths(), p.formats(), 0);
    EXPECT_EQ(PQresultStatus(res), PGRES_COMMAND_OK) << PQresultErrorMessage(res);
    PQclear(res);
    EXPECT_EQ(Run(SelectById("nul", "s", 99).BuildSELECT()).rows.at(0).at(0), "kept");
}

// Years outside 1 to 9999 fail both builds (PostgreSQL itself would take
// 10000-01-01, but other engines do not); the years at the ends build and
// read back. Bytes that are no UTF-8 are rejected by the server either way.
TEST_F(PostgresqlDialect, UnwritableDatesFailAndInvalidUtf8IsRejected) {
    using std::chrono::year;
    Run("CREATE TABLE edges(id int PRIMARY KEY, d date, s text)");
    long long id = 0;
    for (const SqlValue& date :
         {SqlValue(year{0} / 12 / 31), SqlValue(year{10000} / 1 / 1), SqlValue("10000-01-01")}) {
        SCOPED_TRACE(Printable(TextForm(date)));
        const clsINSERT ins = InsertRow("edges", ++id, "d", date, dtDate);
        EXPECT_EQ(ins.BuildINSERT(kPg), "");
        EXPECT_EQ(ins.BuildINSERTWithParameters(kPg), SqlStatement{});
    }
    const std::pair<SqlValue, const char*> ends[] = {{year{1} / 1 / 1, "0001-01-01"},
                                                     {year{9999} / 12 / 31, "9999-12-31"}};
    for (const Way way : {Way::Literal, Way::Parameters}) {
        for (const auto& [date, iso] : ends) {
            Run(Built(InsertRow("edges", ++id, "d", date, dtDate), way));
            EXPECT_EQ(Run(SelectById("edges", "d", id).BuildSELECT()).rows.at(0).at(0), iso);
        }
        for (const std::string text : {"\xff'", "a\xc3", "\xed\xa0\x80"}) {
            SCOPED_TRACE(Printable(text));
            const Result r = TryRun(Built(InsertRow("edges", ++id, "s", SqlValue(text)), way));
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find("invalid byte sequence for encoding \"UTF8\""),
                      std::string::npos)
                << r.error;
        }
    }
    EXPECT_EQ(Count("edges"), 4);
}

// PQexecParams takes one statement: a text of two, which a raw custom
// condition can make, runs neither. The simple protocol would run both.
TEST_F(PostgresqlDialect, ATextOfTwoStatementsRunsNeither) {
    Run("CREATE TABLE victims(id int)");
    clsSELECT sel;
    sel.AddTable("victims");
    sel.AddSelectColumn("id");
    sel.AddCustomCondition("1 = 1; DROP TABLE victims");
    for (const Way way : {Way::Literal, Way::Parameters}) {
        const Result r = TryRun(Built(sel, way));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("cannot insert multiple commands into a prepared statement"),
                  std::string::npos)
            << r.error;
    }
    EXPECT_EQ(Count("victims"), 0);
    // Negative control: PQexec runs the second statement.
    PGresult* res = PQexec(conn_, sel.BuildSELECT(kPg).c_str());
    EXPECT_EQ(PQresultStatus(res), PGRES_COMMAND_OK) << PQresultErrorMessage(res);
    PQclear(res);
    EXPECT_EQ(Run("SELECT count(*) FROM pg_class WHERE relname = 'victims'").rows.at(0).at(0), "0");
}

// With standard_conforming_strings off a backslash escapes inside a literal,
// so literals of texts with backslashes no longer round trip and the breakout
// text turns a condition into one true for every row; parameters do not
// depend on the setting.
TEST_F(PostgresqlDialect, NegativeControlBackslashEscapesBreakOnlyTheLiterals) {
    SCOPED_TRACE("seed " + std::to_string(TestSeed()));
    Run("CREATE TABLE escaped(id int PRIMARY KEY, s text)");
    Run("SET standard_conforming_strings = off");
    Run("SET escape_string_warning = off");
    const std::vector<std::string> texts = Texts(2'000);
    Run("BEGIN");
    for (std::size_t i = 0; i < texts.size(); ++i)
        Run(Built(InsertRow("escaped", static_cast<long long>(i), "s", SqlValue(texts[i])),
                  Way::Parameters));
    Run("COMMIT");
    std::size_t broken = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto id = static_cast<long long>(i);
        const bool literalFinds =
            HasId(TryRun(Built(SelectIdsWhereText("escaped", texts[i]), Way::Literal)), id);
        if (!literalFinds) {
            ++broken;
            ASSERT_TRUE(HasBackslash(texts[i])) << Printable(texts[i]);
        }
        ASSERT_TRUE(HasId(Run(Built(SelectIdsWhereText("escaped", texts[i]), Way::Parameters)), id))
            << Printable(texts[i]);
    }
    EXPECT_GT(broken, 20u);

    EXPECT_FALSE(
        TryRun(Built(InsertRow("escaped", -1, "s", SqlValue(kBreakout)), Way::Literal)).ok);
    EXPECT_EQ(Run(Built(SelectIdsWhereText("escaped", kBreakout), Way::Literal)).rows.size(),
              texts.size());
    ASSERT_EQ(
        Run(Built(InsertRow("escaped", -1, "s", SqlValue(kBreakout)), Way::Parameters)).affected,
        1);
    EXPECT_EQ(Run(Built(SelectIdsWhereText("escaped", kBreakout), Way::Parameters)).rows,
              (std::vector<std::vector<std::string>>{{"-1"}}));
}

// The server's own type of each number literal is the type its parameter
// is sent with.
TEST_F(PostgresqlDialect, NumberParameterTypesAreTheTypesOfTheLiterals) {
    for (const char* number :
         {"0", "42", "-7", "2147483647", "-2147483648", "2147483648", "-2147483649",
          "9223372036854775807", "-9223372036854775808", "9223372036854775808", "1234.5", "-0.5",
          "100000000000000000000000000000"}) {
        SCOPED_TRACE(number);
        const Result r = Run(std::string("SELECT pg_typeof(") + number + ")::oid");
        EXPECT_EQ(r.rows.at(0).at(0),
                  std::to_string(postgresql::ParameterType({SqlParameter::Type::Number, number})));
    }
    EXPECT_EQ(Run("SELECT pg_typeof(TRUE)::oid").rows.at(0).at(0),
              std::to_string(postgresql::ParameterType({SqlParameter::Type::Boolean, "1"})));
}

INSTANTIATE_TEST_SUITE_P(BothWays, PostgresqlDialectBothWays,
                         ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

}  // namespace
}  // namespace tolvane::dbtest
