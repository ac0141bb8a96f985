// Statements of the builders executed by a private PostgreSQL server that
// this test starts (ScratchServer.h): texts read back byte for byte and found
// again, numbers kept exactly by NUMERIC, dates read as dates. A negative
// control turns standard_conforming_strings off and shows that the same
// check then sees backslashes break the literals.
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

class PostgresqlRoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ConnectToScratchServer(&conn_));
        Run("SET DateStyle = 'ISO, MDY'");
    }
    void TearDown() override { PQfinish(conn_); }

    // Runs one statement through the extended protocol, which refuses a text
    // of more than one statement. libpq takes the text up to its first NUL.
    Result TryRun(const std::string& sql) {
        return TakeResult(
            PQexecParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
    }

    Result Run(const std::string& sql) {
        Result r = TryRun(sql);
        EXPECT_TRUE(r.ok) << r.error << "statement: " << Printable(sql);
        return r;
    }

    // Writes each text through clsINSERT and reads it back by id; returns the
    // ids whose text did not come back unchanged (a failed insert included).
    std::vector<long long> WriteAndReadBack(const std::string& table,
                                            const std::vector<std::string>& texts) {
        std::vector<long long> mismatches;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto id = static_cast<long long>(i);
            const Result ins =
                TryRun(InsertRow(table, id, "s", SqlValue(texts[i]), dtString).BuildINSERT());
            const Result back = TryRun(SelectById(table, "s", id).BuildSELECT());
            if (!ins.ok || !back.ok || back.rows.size() != 1 || back.rows[0][0] != texts[i])
                mismatches.push_back(id);
        }
        return mismatches;
    }

    PGconn* conn_ = nullptr;
};

TEST_F(PostgresqlRoundTrip, TextsReadBackByteForByteAndAreFoundAgain) {
    SCOPED_TRACE("seed " + std::to_string(TestSeed()));
    ASSERT_EQ(Run("SHOW standard_conforming_strings").rows.at(0).at(0), "on");
    Run("CREATE TABLE texts(id int PRIMARY KEY, s text)");
    Run("CREATE INDEX ON texts(s)");
    const std::vector<std::string> texts = Texts(20'000);
    ASSERT_GT(std::count_if(texts.begin(), texts.end(), HasBackslash), 1'000);

    Run("BEGIN");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto id = static_cast<long long>(i);
        const std::string& text = texts[i];
        SCOPED_TRACE("text " + Printable(text));
        ASSERT_TRUE(Run(InsertRow("texts", id, "s", SqlValue(text), dtString).BuildINSERT()).ok);
        const Result back = Run(SelectById("texts", "s", id).BuildSELECT());
        ASSERT_EQ(back.rows.size(), 1u);
        ASSERT_EQ(back.rows[0][0], text);

        ASSERT_TRUE(HasId(Run(SelectIdsWhereText("texts", text).BuildSELECT()), id));
        // PostgreSQL's LIKE takes the backslash as its escape character.
        if (text.find_first_of("%_\\") == std::string::npos) {
            ASSERT_EQ(Run(SelectIdWhereLike("texts", id, text).BuildSELECT()).rows.size(), 1u);
        }
    }
    Run("COMMIT");
    ASSERT_TRUE(Run(InsertRow("texts", -1, "s", SqlValue(kBreakout), dtString).BuildINSERT()).ok);
    const Result found = Run(SelectIdsWhereText("texts", kBreakout).BuildSELECT());
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0][0], "-1");
}

TEST_F(PostgresqlRoundTrip, NegativeControlBackslashEscapesBreakTheLiterals) {
    SCOPED_TRACE("seed " + std::to_string(TestSeed()));
    Run("CREATE TABLE escaped(id int PRIMARY KEY, s text)");
    Run("SET standard_conforming_strings = off");
    Run("SET escape_string_warning = off");
    const std::vector<std::string> texts = Texts(10'000);
    const std::vector<long long> mismatches = WriteAndReadBack("escaped", texts);
    EXPECT_GT(mismatches.size(), 100u);
    // Only texts with a backslash are hurt: without one the rules agree.
    for (const long long id : mismatches)
        ASSERT_TRUE(HasBackslash(texts[static_cast<std::size_t>(id)]))
            << Printable(texts[static_cast<std::size_t>(id)]);
    // A backslash before an apostrophe ends the literal, and the rest of the
    // text runs as SQL: the condition matches every row.
    const Result all = Run(SelectIdsWhereText("escaped", kBreakout).BuildSELECT());
    EXPECT_GE(all.rows.size(), texts.size() - mismatches.size());
}

TEST_F(PostgresqlRoundTrip, NumbersAndDatesReadBackExactly) {
    SCOPED_TRACE("seed " + std::to_string(TestSeed()));
    TextGenerator gen(TestSeed());
    Run("CREATE TABLE nums(id int PRIMARY KEY, n numeric)");
    Run("CREATE TABLE dates(id int PRIMARY KEY, d date)");
    Run("CREATE TABLE flags(id int PRIMARY KEY, b int)");
    Run("BEGIN");
    // NUMERIC keeps a literal's digits as written, so the text it reads back
    // is the exact decimal.
    for (long long id = 0; id < 5'000; ++id) {
        const NumberCase c = RandomNumber(gen);
        SCOPED_TRACE("number " + Printable(c.input));
        ASSERT_TRUE(Run(InsertRow("nums", id, "n", SqlValue(c.input), dtNumber).BuildINSERT()).ok);
        const Result back = Run(SelectById("nums", "n", id).BuildSELECT());
        ASSERT_EQ(back.rows.size(), 1u);
        ASSERT_EQ(back.rows[0][0], c.canonical);
    }
    for (long long id = 0; id < 2'000; ++id) {
        const DateCase c = RandomDate(gen);
        SCOPED_TRACE("date " + Printable(TextForm(c.value)));
        ASSERT_TRUE(Run(InsertRow("dates", id, "d", c.value, dtDate).BuildINSERT()).ok);
        const Result back = Run(SelectById("dates", "d", id).BuildSELECT());
        ASSERT_EQ(back.rows.size(), 1u);
        ASSERT_EQ(back.rows[0][0], c.iso);
    }
    const std::pair<SqlValue, const char*> flags[] = {{true, "1"},    {false, "0"}, {"tRUE", "1"},
                                                      {"false", "0"}, {"-1", "1"},  {"0.00", "0"}};
    long long id = 0;
    for (const auto& [value, stored] : flags) {
        ASSERT_TRUE(Run(InsertRow("flags", ++id, "b", value, dtBoolean).BuildINSERT()).ok);
        EXPECT_EQ(Run(SelectById("flags", "b", id).BuildSELECT()).rows.at(0).at(0), stored);
    }
    Run("COMMIT");
}

TEST_F(PostgresqlRoundTrip, NulAndInvalidUtf8AreRejectedNeverCut) {
    using namespace std::string_literals;
    Run("CREATE TABLE raw(id int PRIMARY KEY, s text)");
    const std::string texts[] = {
        "x\0'); CREATE TABLE pwned(a int); --"s,
        "x\0, 1); CREATE TABLE pwned(a int); --"s,
        "\xff'"s,
        "a\xc3"s,
        "\xed\xa0\x80"s,  // an encoded surrogate
    };
    long long id = 0;
    for (const std::string& text : texts) {
        SCOPED_TRACE(Printable(text));
        const Result r =
            TryRun(InsertRow("raw", ++id, "s", SqlValue(text), dtString).BuildINSERT());
        EXPECT_FALSE(r.ok);
    }
    EXPECT_EQ(Run("SELECT count(*) FROM raw").rows.at(0).at(0), "0");
    EXPECT_EQ(Run("SELECT count(*) FROM pg_class WHERE relname = 'pwned'").rows.at(0).at(0), "0");
}

// PostgreSQL reads t.s in a SET list as field s of a column t, so clsUPDATE's
// qualified SET columns are outside its dialect; its WHERE part is fine.
TEST_F(PostgresqlRoundTrip, QualifiedSetColumnsAreRejected) {
    Run("CREATE TABLE upd(id int PRIMARY KEY, s text)");
    clsUPDATE upd;
    upd.AddTable("upd");
    upd.AddUpdateColumn("s", "x");
    upd.AddConditionColumn("id", opEqual, 1, dtNumber);
    const Result r = TryRun(upd.BuildUPDATE());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("column \"upd\" of relation \"upd\" does not exist"), std::string::npos)
        << r.error;
}

}  // namespace
}  // namespace tolvane::dbtest
