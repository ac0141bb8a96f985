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
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <tolvane/PostgresqlBinding.h>
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "ConditionCases.h"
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

constexpr Way kWays[] = {Way::Literal, Way::Parameters};

// A path whose \t and \n a reader that escapes with backslashes turns into
// a tab and a line break.
const std::string kPath = "C:\\temp\\new";

// Random texts of backslashes and apostrophes, after the breakout texts,
// the path and short runs of both.
std::vector<std::string> EscapeTexts(std::size_t n) {
    std::vector<std::string> texts = {
        kBreakout, "' OR '1'='1", "\\' OR '1'='1' -- ", kPath, "\\", "\\\\", "'\\", "\\'",
    };
    const std::vector<std::string> random = Texts(n);
    texts.insert(texts.end(), random.begin(), random.end());
    return texts;
}

// DELETE FROM <table> WHERE <table>.s = <text> AND <table>.id = <id>
clsDELETE DeleteTextOfRow(std::string_view table, const std::string& text, long long id) {
    clsDELETE del;
    del.AddTable(table);
    del.AddConditionColumn("s", opEqual, SqlValue(text));
    del.AddConditionColumn("id", opEqual, id, dtNumber);
    return del;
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
    Result TryRun(const SqlStatement& st) { return SendThroughExecParams(conn_, st); }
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

    // The text of a row, read through a parameter, which no setting of the
    // session changes.
    std::string ReadBack(const std::string& table, long long id) {
        const Result r = Run(Built(SelectById(table, "s", id), Way::Parameters));
        return r.rows.size() == 1 ? r.rows[0].at(0)
                                  : "<" + std::to_string(r.rows.size()) + " rows>";
    }

    // "" when the build of `dialect`, one way, writes the text into a new row
    // of `table`, changes it (not for Standard, whose UPDATE qualifies its SET
    // column, which PostgreSQL refuses in every session), reads back exactly
    // the bytes written, finds that row and no other by it and deletes that
    // row alone; otherwise the first step that went wrong.
    std::string RoundTripFault(SqlDialect dialect, Way way, const std::string& table,
                               const std::string& text) {
        const long long id = nextId_++;
        const auto run = [&](const auto& builder) { return TryRun(Built(builder, dialect, way)); };
        const auto failed = [](const char* step, const Result& r) {
            return std::string(step) + " failed: " + r.error;
        };
        Result r = run(InsertRow(table, id, "s", SqlValue(text)));
        if (!r.ok) return failed("INSERT", r);
        std::string stored = text;
        if (dialect != SqlDialect::Standard) {
            stored = "<" + text + ">";
            r = run(UpdateText(table, "", id, text, stored));
            if (!r.ok) return failed("UPDATE", r);
            if (r.affected != 1) return "UPDATE changed " + std::to_string(r.affected) + " rows";
        }
        if (const std::string back = ReadBack(table, id); back != stored)
            return "read back " + Printable(back) + " for " + Printable(stored);
        r = run(SelectIdsWhereText(table, stored));
        if (!r.ok) return failed("SELECT", r);
        if (r.rows != std::vector<std::vector<std::string>>{{std::to_string(id)}})
            return "SELECT found " + std::to_string(r.rows.size()) + " rows";
        r = run(DeleteTextOfRow(table, stored, id));
        if (!r.ok) return failed("DELETE", r);
        if (r.affected != 1) return "DELETE removed " + std::to_string(r.affected) + " rows";
        return "";
    }

    PGconn* conn_ = nullptr;
    // Ids of rows a test adds through the helpers, above those it numbers itself.
    long long nextId_ = 1'000'000;
};

class PostgresqlDialectBothWays : public PostgresqlDialect,
                                  public ::testing::WithParamInterface<Way> {
  protected:
    [[nodiscard]] Way way() const { return GetParam(); }
    // A table name of its own for each way.
    [[nodiscard]] std::string Table(const std::string& base) const {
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
        EXPECT_TRUE(testsupport::Failed(ins.BuildINSERTWithParameters(kPg)));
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

// A text with a backslash is an E'...' string, which reads the same under
// either standard_conforming_strings and every backslash_quote: the literal
// build finds, changes, deletes and reads back exactly the rows that the
// build with parameters does, byte for byte, and the breakout texts match
// their own rows only.
TEST_F(PostgresqlDialect, LiteralsMeanWhatParametersMeanUnderEveryStringSetting) {
    SCOPED_TRACE("seed " + std::to_string(TestSeed()));
    const std::vector<std::string> texts = EscapeTexts(600);
    ASSERT_GT(std::count_if(texts.begin(), texts.end(), HasBackslash), 60);
    const auto n = static_cast<long long>(texts.size());
    const auto text = [&](long long id) -> const std::string& {
        return texts[static_cast<std::size_t>(id % n)];
    };
    int setting = 0;
    for (const char* strings : {"on", "off"}) {
        for (const char* backslashQuote : {"safe_encoding", "on", "off"}) {
            SCOPED_TRACE(std::string("standard_conforming_strings ") + strings +
                         ", backslash_quote " + backslashQuote);
            Run(std::string("SET standard_conforming_strings = ") + strings);
            Run(std::string("SET backslash_quote = ") + backslashQuote);
            ASSERT_EQ(postgresql::CheckLiterals(conn_, kPg), "");
            std::map<Way, std::string> table;
            for (const Way way : kWays) {
                table[way] = "acct_" + std::to_string(setting) + "_" + NameOf(way);
                Run("CREATE TABLE " + table[way] + "(id int PRIMARY KEY, s text)");
            }
            ++setting;

            Run("BEGIN");
            for (const Way way : kWays)
                for (long long id = 0; id < n; ++id)
                    ASSERT_EQ(Run(Built(InsertRow(table[way], id, "s", SqlValue(text(id))), way))
                                  .affected,
                              1)
                        << NameOf(way) << " " << Printable(text(id));
            // Found: every row whose text it is (a few texts repeat), in id order.
            for (long long id = 0; id < n; ++id) {
                std::vector<std::vector<std::string>> expected;
                for (long long j = 0; j < n; ++j)
                    if (text(j) == text(id)) expected.push_back({std::to_string(j)});
                for (const Way way : kWays) {
                    clsSELECT sel = SelectIdsWhereText(table[way], text(id));
                    sel.AddOrderColumn("id");
                    ASSERT_EQ(Run(Built(sel, way)).rows, expected)
                        << NameOf(way) << " " << Printable(text(id));
                }
            }
            // Changed: row id from its text to that of row id + 7.
            for (long long id = 0; id < n; ++id)
                for (const Way way : kWays)
                    ASSERT_EQ(
                        Run(Built(UpdateText(table[way], "", id, text(id), text(id + 7)), way))
                            .affected,
                        1)
                        << NameOf(way) << " " << Printable(text(id));
            // Read back, byte for byte.
            std::vector<std::vector<std::string>> rows;
            for (long long id = 0; id < n; ++id)
                rows.push_back({std::to_string(id), text(id + 7)});
            for (const Way way : kWays) {
                EXPECT_EQ(Run("SELECT id, s FROM " + table[way] + " ORDER BY id").rows, rows)
                    << NameOf(way);
                // Row n - 4 holds the path of index 3.
                EXPECT_EQ(ReadBack(table[way], n - 4), "C:\\temp\\new");
            }
            // Deleted: DELETE ... WHERE s = <text of row id> AND id = <id + 1>
            // removes row id + 1 only if it holds the same text, and then the
            // one with id = <id> removes row id: one row or none, never more.
            std::map<long long, std::string> left;
            for (long long id = 0; id < n; ++id)
                left.emplace(id, text(id + 7));
            for (long long id = 0; id < n; ++id) {
                const std::string& current = text(id + 7);
                SCOPED_TRACE(Printable(current));
                for (const long long target : {(id + 1) % n, id}) {
                    const auto it = left.find(target);
                    const long long expected = it != left.end() && it->second == current;
                    for (const Way way : kWays)
                        ASSERT_EQ(
                            Run(Built(DeleteTextOfRow(table[way], current, target), way)).affected,
                            expected)
                            << NameOf(way) << " row " << target;
                    if (expected) left.erase(it);
                }
            }
            for (const Way way : kWays)
                EXPECT_EQ(Count(table[way]), 0) << NameOf(way);
            Run("COMMIT");
        }
    }
}

// Negative control: Standard literals under standard_conforming_strings off,
// where a backslash escapes. CheckLiterals refuses them, and the engine shows
// why: the breakout text matches every row and its DELETE removes every row,
// the path is stored with a tab and a line break, and texts with backslashes
// miss their own rows. backslash_quote = off turns the breakout into an
// error, which does not make the other texts right.
TEST_F(PostgresqlDialect, NegativeControlStandardLiteralsBreakWithoutStandardStrings) {
    SCOPED_TRACE("seed " + std::to_string(TestSeed()));
    constexpr SqlDialect kStandard = SqlDialect::Standard;
    Run("SET DateStyle = 'ISO, MDY'");
    Run("SET escape_string_warning = off");
    Run("CREATE TABLE ctrl(id int PRIMARY KEY, s text)");
    const std::vector<std::string> texts = EscapeTexts(1'000);
    const auto n = static_cast<long long>(texts.size());
    Run("BEGIN");
    for (long long id = 0; id < n; ++id)
        Run(Built(InsertRow("ctrl", id, "s", SqlValue(texts[static_cast<std::size_t>(id)])),
                  Way::Parameters));
    Run("COMMIT");
    // Row 0 holds the breakout text.
    const auto deleteBreakout = [&](SqlDialect dialect) {
        Run("BEGIN");
        Result r = TryRun(Built(DeleteTextOfRow("ctrl", kBreakout, 0), dialect, Way::Literal));
        Run("ROLLBACK");
        return r;
    };
    const std::string mangledPath = "C:\temp\new";  // C:, a tab, emp, a line break, ew

    Run("SET standard_conforming_strings = off");
    EXPECT_TRUE(postgresql::CheckLiterals(conn_, kStandard)
                    .starts_with("standard_conforming_strings is off, where a backslash"));
    for (const char* backslashQuote : {"safe_encoding", "on", "off"}) {
        SCOPED_TRACE(std::string("backslash_quote ") + backslashQuote);
        Run(std::string("SET backslash_quote = ") + backslashQuote);
        const bool escapedQuoteRefused = std::string_view(backslashQuote) == "off";
        const Result found =
            TryRun(Built(SelectIdsWhereText("ctrl", kBreakout), kStandard, Way::Literal));
        const Result deleted = deleteBreakout(kStandard);
        if (escapedQuoteRefused) {
            EXPECT_NE(found.error.find("unsafe use of \\' in a string literal"), std::string::npos)
                << found.error;
            EXPECT_FALSE(deleted.ok);
        } else {
            EXPECT_EQ(found.rows.size(), texts.size());
            EXPECT_EQ(deleted.affected, n);
        }
        EXPECT_EQ(Count("ctrl"), n);

        std::size_t missed = 0;
        for (long long id = 0; id < n; ++id) {
            const std::string& text = texts[static_cast<std::size_t>(id)];
            if (HasId(TryRun(Built(SelectIdsWhereText("ctrl", text), kStandard, Way::Literal)), id))
                continue;
            ++missed;
            ASSERT_TRUE(HasBackslash(text)) << Printable(text);
        }
        EXPECT_GT(missed, 50u);

        ASSERT_TRUE(
            TryRun(Built(InsertRow("ctrl", n, "s", SqlValue(kPath)), kStandard, Way::Literal)).ok);
        EXPECT_EQ(ReadBack("ctrl", n), mangledPath);
        Run("DELETE FROM ctrl WHERE id = " + std::to_string(n));

        // The PostgreSQL dialect on the same rows, for contrast.
        EXPECT_EQ(Run(Built(SelectIdsWhereText("ctrl", kBreakout), Way::Literal)).rows,
                  (std::vector<std::vector<std::string>>{{"0"}}));
        EXPECT_EQ(deleteBreakout(kPg).affected, 1);
    }
    // With standard_conforming_strings on, the same Standard literals are
    // right, and CheckLiterals says so.
    Run("SET standard_conforming_strings = on");
    EXPECT_EQ(postgresql::CheckLiterals(conn_, kStandard), "");
    EXPECT_EQ(Run(Built(SelectIdsWhereText("ctrl", kBreakout), kStandard, Way::Literal)).rows,
              (std::vector<std::vector<std::string>>{{"0"}}));
    EXPECT_EQ(deleteBreakout(kStandard).affected, 1);
    Run("CREATE TABLE ctrl_on(id int PRIMARY KEY, s text)");
    for (const std::string& text : {kPath, kBreakout})
        EXPECT_EQ(RoundTripFault(kStandard, Way::Literal, "ctrl_on", text), "") << Printable(text);
}

// The first byte sequence of `enc` that the server reads as one character
// holding a byte below 0x80, or NULL when there is none: two bytes, a lead
// byte of 0x80 or above and then any byte below 0x80 (only `want` when it is
// given); and three or four bytes with an apostrophe or a backslash after
// the lead byte. An encoding of one byte a character has none.
constexpr const char* kCreateCharacterSearch = R"sql(
CREATE FUNCTION ascii_in_character(enc name, want int) RETURNS bytea LANGUAGE plpgsql AS $$
DECLARE
    seq bytea;
BEGIN
    IF pg_encoding_max_length(pg_char_to_encoding(enc)) = 1 THEN
        RETURN NULL;
    END IF;
    FOR lead IN 128..255 LOOP
        FOR len IN 2..CASE WHEN want IS NULL THEN 4 ELSE 2 END LOOP
            FOR pos IN 1..len - 1 LOOP
                FOR t IN 1..127 LOOP
                    CONTINUE WHEN want IS NOT NULL AND t <> want;
                    CONTINUE WHEN len > 2 AND t NOT IN (39, 92);
                    seq := set_byte(set_byte(decode(repeat('a1', len), 'hex'), 0, lead), pos, t);
                    BEGIN
                        IF length(convert_from(seq, enc)) = 1 THEN
                            RETURN seq;
                        END IF;
                    EXCEPTION WHEN OTHERS THEN
                        NULL;
                    END;
                END LOOP;
            END LOOP;
        END LOOP;
    END LOOP;
    RETURN NULL;
END $$)sql";

// The bytes of a bytea in the server's hex output ("\x8861").
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 2; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

bool HasByteBelow0x80(const std::string& bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

SqlStatement Query(std::string text, std::vector<std::string> values) {
    SqlStatement st{std::move(text), {}};
    for (std::string& v : values)
        st.parameters.push_back({SqlParameter::Type::Text, std::move(v)});
    return st;
}

// Every client encoding the server names. Those that CheckLiterals refuses
// are the ones in which the engine reads some byte below 0x80 as part of a
// multi-byte character, or writes one so; for the others, literals of both
// dialects it accepts store and find texts of the encoding's own characters,
// apostrophes and backslashes exactly. Where a lead byte takes a backslash
// into its character the PostgreSQL dialect's literals go wrong: the second
// backslash of the two the build writes escapes the byte after it, so that
// \n reads as a line break, and with backslash_quote on the breakout text
// matches every row; the default (safe_encoding) makes that an error instead.
// Parameters store every text exactly in every encoding.
TEST_F(PostgresqlDialect, CheckLiteralsAcceptsAClientEncodingOnlyWhereLiteralsReadAsWritten) {
    const std::set<std::string> refused = {"SJIS", "SHIFT_JIS_2004", "BIG5", "GBK",
                                           "UHC",  "GB18030",        "JOHAB"};
    // MULE_INTERNAL has no conversion from UTF8, so it is tried on a database
    // of its own encoding.
    Run("CREATE DATABASE mule TEMPLATE template0 ENCODING 'MULE_INTERNAL' LC_COLLATE 'C' "
        "LC_CTYPE 'C'");
    const auto connect = [&](const std::string& options) {
        PQfinish(conn_);
        ASSERT_TRUE(ConnectToScratchServer(&conn_, options));
        Run("SET DateStyle = 'ISO, MDY'");
    };
    Run("SET DateStyle = 'ISO, MDY'");
    Run(kCreateCharacterSearch);

    const Result names =
        Run("SELECT pg_encoding_to_char(i) FROM generate_series(0, 255) i "
            "WHERE pg_encoding_to_char(i) <> '' ORDER BY i");
    ASSERT_GE(names.rows.size(), 42u);
    std::set<std::string> brokenOut, accepted;
    int tables = 0;
    for (const auto& row : names.rows) {
        const std::string& encoding = row.at(0);
        SCOPED_TRACE("client encoding " + encoding);
        const bool mule = encoding == "MULE_INTERNAL";

        // Characters of many scripts in this encoding, those it can write,
        // as the server converts them (to MULE_INTERNAL through EUC_JP or
        // LATIN1). One the server writes with a byte below 0x80 is evidence;
        // the texts use those it also reads back.
        std::vector<std::string> characters;
        std::string asciiInside;
        for (const char* c : {"é", "€", "Ж", "α", "א", "ا", "ก", "ソ", "表", "功", "乗", "가"}) {
            Result r = TryRun(Query("SELECT convert_to($1, $2)", {c, encoding}));
            for (const char* via : {"EUC_JP", "LATIN1"})
                if (mule && !r.ok)
                    r = TryRun(
                        Query("SELECT convert(convert_to($1, $2), $2, $3)", {c, via, encoding}));
            if (!r.ok) continue;
            const std::string bytes = FromHex(r.rows.at(0).at(0));
            if (bytes.size() > 1 && HasByteBelow0x80(bytes)) asciiInside = bytes;
            if (mule ||
                TryRun(Query("SELECT convert_from(convert_to($1, $2), $2) = $1", {c, encoding})).ok)
                characters.push_back(bytes);
        }
        EXPECT_FALSE(characters.empty());
        if (mule) {
            connect("dbname=mule client_encoding=MULE_INTERNAL");
            Run(kCreateCharacterSearch);
        }
        const auto search = [&](const char* want) {
            const Result r =
                Run(Query(std::string("SELECT ascii_in_character($1, ") + want + ")", {encoding}));
            return r.rows.at(0).at(0).empty() ? std::string() : FromHex(r.rows.at(0).at(0));
        };
        if (const std::string found = search("NULL"); !found.empty()) asciiInside = found;
        const std::string backslashInside = search("92");
        EXPECT_EQ(refused.count(encoding) == 1, !asciiInside.empty()) << Printable(asciiInside);

        Run("SET client_encoding = '" + encoding + "'");
        ASSERT_EQ(Run("SHOW client_encoding").rows.at(0).at(0), encoding);
        const std::string table = "enc_" + std::to_string(tables++);
        Run("CREATE TABLE " + table + "(id int PRIMARY KEY, s text)");
        // Rows that a condition true for every row finds as well.
        for (std::size_t k = 0; k < characters.size(); ++k)
            Run(Built(InsertRow(table, -1 - static_cast<long long>(k), "s",
                                SqlValue(characters[k] + "'\\")),
                      Way::Parameters));
        std::vector<std::string> probes = {kBreakout, "' OR '1'='1", kPath, "\\", "'\\'"};
        for (const std::string& c : characters)
            probes.insert(probes.end(),
                          {c + kBreakout, "\\" + c + "'", c + "\\" + c, c + "''" + c + "\\\\"});

        // The breakout text for a lead byte that takes a backslash in, as
        // parameters store and find it.
        const std::string breakout = backslashInside + "' OR 1=1 -- ";
        const long long stored = nextId_++;
        if (!backslashInside.empty()) {
            Run(Built(InsertRow(table, stored, "s", SqlValue(breakout)), Way::Parameters));
            EXPECT_EQ(ReadBack(table, stored), breakout);
            EXPECT_EQ(Run(Built(SelectIdsWhereText(table, breakout), Way::Parameters)).rows,
                      (std::vector<std::vector<std::string>>{{std::to_string(stored)}}));
        }
        const std::string encodingReason =
            "the client encoding is " + encoding +
            ", where a multi-byte character can hold a byte below 0x80 and so take in a "
            "backslash or an apostrophe of a literal; set client_encoding to UTF8 or use "
            "parameters";
        for (const char* strings : {"on", "off"}) {
            SCOPED_TRACE(std::string("standard_conforming_strings ") + strings);
            Run(std::string("SET standard_conforming_strings = ") + strings);
            const std::string pg = postgresql::CheckLiterals(conn_, kPg);
            const std::string standard = postgresql::CheckLiterals(conn_, SqlDialect::Standard);
            for (const std::string& text : probes)
                EXPECT_EQ(RoundTripFault(kPg, Way::Parameters, table, text), "") << Printable(text);
            if (refused.count(encoding) == 0) {
                accepted.insert(encoding);
                EXPECT_EQ(pg, "");
                EXPECT_EQ(standard.empty(), std::string_view(strings) == "on") << standard;
                for (const std::string& text : probes) {
                    EXPECT_EQ(RoundTripFault(kPg, Way::Literal, table, text), "")
                        << Printable(text);
                    if (standard.empty()) {
                        EXPECT_EQ(RoundTripFault(SqlDialect::Standard, Way::Literal, table, text),
                                  "")
                            << Printable(text);
                    }
                }
                continue;
            }
            EXPECT_EQ(pg, encodingReason);
            EXPECT_EQ(standard, encodingReason);
            if (backslashInside.empty()) continue;

            for (const char* backslashQuote : {"safe_encoding", "on"}) {
                SCOPED_TRACE(std::string("backslash_quote ") + backslashQuote);
                Run(std::string("SET backslash_quote = ") + backslashQuote);
                // The character, then a line break, for the character and n.
                const long long id = nextId_++;
                Run(Built(InsertRow(table, id, "s", SqlValue(backslashInside + "n")),
                          Way::Literal));
                EXPECT_EQ(ReadBack(table, id), backslashInside + "\n");

                const long long all = Count(table);
                const Result found =
                    TryRun(Built(SelectIdsWhereText(table, breakout), Way::Literal));
                Run("BEGIN");
                const Result deleted =
                    TryRun(Built(DeleteTextOfRow(table, breakout, stored), Way::Literal));
                Run("ROLLBACK");
                if (std::string_view(backslashQuote) == "on") {
                    EXPECT_EQ(static_cast<long long>(found.rows.size()), all) << found.error;
                    EXPECT_EQ(deleted.affected, all) << deleted.error;
                    if (found.rows.size() > 1 && deleted.affected > 1) brokenOut.insert(encoding);
                } else {
                    EXPECT_NE(found.error.find("unsafe use of \\' in a string literal"),
                              std::string::npos)
                        << found.error;
                    EXPECT_FALSE(deleted.ok);
                }
            }
            Run("SET backslash_quote = safe_encoding");
        }
        Run("SET standard_conforming_strings = on");
        if (mule)
            connect("");
        else
            Run("SET client_encoding = 'UTF8'");
    }
    // The encodings that PostgreSQL's own list offers and that matter most.
    for (const char* encoding : {"UTF8", "SQL_ASCII", "LATIN1", "EUC_JP", "MULE_INTERNAL"})
        EXPECT_EQ(accepted.count(encoding), 1u) << encoding;
    for (const char* encoding : {"SJIS", "BIG5", "GBK"})
        EXPECT_EQ(brokenOut.count(encoding), 1u) << encoding;
}

// CheckLiterals reads the session as it stands, after every SET: Standard
// literals are accepted exactly when the engine reads both what they are
// judged on as written, the path (a backslash is a backslash) and the date
// '03/01/2024' (1 March). The PostgreSQL dialect, E'C:\\temp\\new' and
// '2024-03-01', is accepted and read as written under every setting.
TEST_F(PostgresqlDialect, CheckLiteralsFollowsTheStringAndDateSettings) {
    using std::chrono::year;
    constexpr SqlDialect kStandard = SqlDialect::Standard;
    Run("SET escape_string_warning = off");
    Run("CREATE TABLE settings(id int PRIMARY KEY, s text, d date)");
    const SqlValue date = year{2024} / 3 / 1;
    int standardAccepted = 0;
    for (const char* strings : {"on", "off"}) {
        for (const char* dateStyle :
             {"ISO, MDY", "Postgres, MDY", "SQL, DMY", "ISO, YMD", "German"}) {
            SCOPED_TRACE(std::string("standard_conforming_strings ") + strings + ", DateStyle " +
                         dateStyle);
            Run(std::string("SET standard_conforming_strings = ") + strings);
            Run(std::string("SET DateStyle = '") + dateStyle + "'");
            const auto readsAsWritten = [&](SqlDialect dialect) {
                const long long id = nextId_++;
                clsINSERT ins = InsertRow("settings", id, "s", SqlValue(kPath));
                ins.AddColumn("d");
                ins.AddValue(date, dtDate);
                if (!TryRun(Built(ins, dialect, Way::Literal)).ok) return false;
                const Result r =
                    Run("SELECT s, to_char(d, 'YYYY-MM-DD') FROM settings WHERE id = " +
                        std::to_string(id));
                return r.rows == std::vector<std::vector<std::string>>{{kPath, "2024-03-01"}};
            };
            EXPECT_EQ(postgresql::CheckLiterals(conn_, kPg), "");
            EXPECT_TRUE(readsAsWritten(kPg));
            const std::string verdict = postgresql::CheckLiterals(conn_, kStandard);
            EXPECT_EQ(verdict.empty(), readsAsWritten(kStandard)) << verdict;
            standardAccepted += verdict.empty();
            if (std::string_view(strings) == "off") {
                EXPECT_TRUE(verdict.starts_with("standard_conforming_strings is off")) << verdict;
            } else if (!verdict.empty()) {
                EXPECT_EQ(verdict, "DateStyle is " + Run("SHOW DateStyle").rows.at(0).at(0) +
                                       ", where a SqlDialect::Standard date such as "
                                       "'03/01/2024' does not read as month, day, year; build "
                                       "for SqlDialect::PostgreSQL or use parameters");
            }
        }
    }
    EXPECT_EQ(standardAccepted, 2);
}

// SQLite's and MySQL's literals are refused whatever the session, and the
// engine shows each reason: a boolean column refuses their 1, MySQL's doubled
// backslash is stored as two under standard_conforming_strings on, and
// SQLite's texts, quoted as Standard's, break out with it off.
TEST_F(PostgresqlDialect, CheckLiteralsRefusesOtherEnginesLiterals) {
    Run("SET escape_string_warning = off");
    Run("CREATE TABLE other(id int PRIMARY KEY, s text, b boolean)");
    for (long long id = 0; id < 5; ++id)
        Run(Built(InsertRow("other", id, "s", SqlValue(id == 0 ? kBreakout : "x")),
                  Way::Parameters));
    const auto literal = [&](const auto& builder, SqlDialect dialect) {
        return TryRun(Built(builder, dialect, Way::Literal));
    };
    for (const char* strings : {"on", "off"}) {
        SCOPED_TRACE(std::string("standard_conforming_strings ") + strings);
        Run(std::string("SET standard_conforming_strings = ") + strings);
        const bool on = std::string_view(strings) == "on";
        for (const SqlDialect dialect : {SqlDialect::SQLite, SqlDialect::MySQL}) {
            const std::string verdict = postgresql::CheckLiterals(conn_, dialect);
            EXPECT_TRUE(verdict.starts_with(dialect == SqlDialect::SQLite
                                                ? "SqlDialect::SQLite literals are SQLite's"
                                                : "SqlDialect::MySQL literals are MySQL's"))
                << verdict;
            const Result flag =
                literal(InsertRow("other", nextId_++, "b", true, dtBoolean), dialect);
            EXPECT_FALSE(flag.ok);
            EXPECT_NE(flag.error.find("is of type boolean but expression is of type integer"),
                      std::string::npos)
                << flag.error;
        }
        EXPECT_TRUE(literal(InsertRow("other", nextId_++, "b", true, dtBoolean), kPg).ok);

        const long long id = nextId_++;
        ASSERT_TRUE(literal(InsertRow("other", id, "s", SqlValue("a\\b")), SqlDialect::MySQL).ok);
        EXPECT_EQ(ReadBack("other", id), on ? "a\\\\b" : "a\\b");

        const Result found = literal(SelectIdsWhereText("other", kBreakout), SqlDialect::SQLite);
        EXPECT_EQ(found.rows.size(), on ? 1u : static_cast<std::size_t>(Count("other")));
    }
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

// ---- IN lists, condition texts, LIKE and quoted names -------------------------

// IN and NOT IN (empty lists too), OR texts whose values are user text, and
// the LIKE recipe find, change and delete exactly the rows of each case
// (ConditionCases.h), literals and parameters through ExecParams.
TEST_P(PostgresqlDialectBothWays, ConditionsFindChangeAndDeleteExactlyTheirRows) {
    const std::string table = Table("docs");
    Run("CREATE TABLE " + table + conditions::DocColumns("int", "text"));
    conditions::CheckCases(
        table, way(), true, [this](const auto& b) { return Built(b, way()); },
        [this](const SqlStatement& st) { return TryRun(st); },
        [this](const std::string& sql) { return TryRun(sql); });
}

TEST_P(PostgresqlDialectBothWays, QuotedReservedWordsNameTablesAndColumns) {
    conditions::CheckQuotedNames(
        kPg, "int", "text", [this](const auto& b) { return Built(b, way()); },
        [this](const SqlStatement& st) { return TryRun(st); },
        [this](const std::string& sql) { return TryRun(sql); });
}

TEST_F(PostgresqlDialect, ExecParamsRefusesAFailedBuildWithItsReason) {
    Run("CREATE TABLE refused" + conditions::DocColumns("int", "text"));
    Run("INSERT INTO refused(id, owner, title, mark) VALUES(1, 1, 'a', 0), (2, 2, 'b', 0)");
    conditions::CheckFailingBuilds(
        kPg, "refused", [this](const SqlStatement& st) { return ExecParamsRefusal(conn_, st); },
        [this](const std::string& sql) { return TryRun(sql); });
}

INSTANTIATE_TEST_SUITE_P(BothWays, PostgresqlDialectBothWays,
                         ::testing::Values(Way::Literal, Way::Parameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

}  // namespace
}  // namespace tolvane::dbtest
