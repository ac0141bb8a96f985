// clsUPDATE on an engine whose dialect takes its qualified SET columns
// (UPDATE t SET t.s = 'x'): a private MariaDB server that this test starts
// (ScratchServer.h). Texts are inserted, found, changed and read back byte for
// byte with NO_BACKSLASH_ESCAPES in the session's sql_mode; without it, the
// negative control shows backslashes breaking the literals.
#include <mysql.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "DbTestSupport.h"
#include "MysqlTestSupport.h"
#include "RandomInputs.h"

namespace tolvane::dbtest {
namespace {

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new MysqlEnvironment);

constexpr const char* kStandardStrings = "STRICT_ALL_TABLES,NO_BACKSLASH_ESCAPES";
constexpr const char* kBackslashEscapes = "STRICT_ALL_TABLES";

class MysqlUpdateRoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ConnectToScratchServer(&conn_));
        Run("CREATE DATABASE IF NOT EXISTS proof");
        Run("USE proof");
    }
    void TearDown() override {
        if (conn_) mysql_close(conn_);
    }

    Result TryRun(const std::string& sql) { return QueryText(conn_, sql); }

    Result Run(const std::string& sql) {
        Result r = TryRun(sql);
        EXPECT_TRUE(r.ok) << r.error << "\nstatement: " << Printable(sql);
        return r;
    }

    void UseTable(const std::string& table, const char* sqlMode) {
        Run(std::string("SET SESSION sql_mode = '") + sqlMode + "'");
        // A binary collation without padding: = compares bytes, trailing
        // blanks included.
        Run("CREATE TABLE " + table +
            "(id INT PRIMARY KEY, s VARCHAR(700) CHARACTER SET utf8mb4 COLLATE "
            "utf8mb4_nopad_bin, INDEX(s)) ENGINE=InnoDB");
    }

    // Inserts each text, changes it to the next one through clsUPDATE and reads
    // it back; returns the ids where any step did not do what it says.
    std::vector<long long> InsertUpdateReadBack(const std::string& table,
                                                const std::vector<std::string>& texts) {
        std::vector<long long> mismatches;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto id = static_cast<long long>(i);
            const std::string& from = texts[i];
            const std::string& to = texts[(i + 1) % texts.size()];
            const Result ins = TryRun(InsertRow(table, id, "s", SqlValue(from)).BuildINSERT());
            const Result upd = TryRun(UpdateText(table, {}, id, from, to).BuildUPDATE());
            const Result back = TryRun(SelectById(table, "s", id, "r").BuildSELECT());
            if (!ins.ok || !upd.ok || upd.affected != 1 || !back.ok || back.rows.size() != 1 ||
                back.rows[0][0] != to)
                mismatches.push_back(id);
        }
        return mismatches;
    }

    MYSQL* conn_ = nullptr;
};

TEST_F(MysqlUpdateRoundTrip, UpdateChangesTheFoundRowToTheExactText) {
    SCOPED_TRACE("seed " + std::to_string(TestSeed()));
    UseTable("texts", kStandardStrings);
    const std::vector<std::string> texts = Texts(10'000);
    ASSERT_GT(std::count_if(texts.begin(), texts.end(), HasBackslash), 500);
    Run("BEGIN");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto id = static_cast<long long>(i);
        const std::string& from = texts[i];
        const std::string& to = texts[(i + 7) % texts.size()];
        SCOPED_TRACE("text " + Printable(from) + " changed to " + Printable(to));
        ASSERT_TRUE(Run(InsertRow("texts", id, "s", SqlValue(from)).BuildINSERT()).ok);

        ASSERT_TRUE(HasId(Run(SelectIdsWhereText("texts", from).BuildSELECT()), id));
        // LIKE takes the backslash as its escape character.
        if (from.find_first_of("%_\\") == std::string::npos) {
            ASSERT_EQ(Run(SelectIdWhereLike("texts", id, from).BuildSELECT()).rows.size(), 1u);
        }

        // Every other row goes through an alias: UPDATE texts u SET u.s = ...
        const Result upd = Run(UpdateText("texts", i % 2 ? "u" : "", id, from, to).BuildUPDATE());
        ASSERT_EQ(upd.affected, 1);
        const Result back = Run(SelectById("texts", "s", id, "r").BuildSELECT());
        ASSERT_EQ(back.rows.size(), 1u);
        ASSERT_EQ(back.rows[0][0], to);
    }
    Run("COMMIT");
    // The breakout text is a text like any other here: it matches no row.
    EXPECT_EQ(Run(UpdateText("texts", {}, 0, kBreakout, "changed").BuildUPDATE()).affected, 0);
    EXPECT_EQ(Run(SelectIdsWhereText("texts", kBreakout).BuildSELECT()).rows.size(), 0u);
}

TEST_F(MysqlUpdateRoundTrip, NegativeControlBackslashEscapesBreakTheLiterals) {
    SCOPED_TRACE("seed " + std::to_string(TestSeed()));
    UseTable("unescaped", kBackslashEscapes);
    const std::vector<std::string> texts = Texts(10'000);
    const std::vector<long long> mismatches = InsertUpdateReadBack("unescaped", texts);
    EXPECT_GT(mismatches.size(), 100u);
    for (const long long id : mismatches)
        ASSERT_TRUE(HasBackslash(texts[static_cast<std::size_t>(id)]) ||
                    HasBackslash(texts[static_cast<std::size_t>(id + 1) % texts.size()]))
            << Printable(texts[static_cast<std::size_t>(id)]);
    // A backslash before an apostrophe ends the literal and the rest of the
    // text runs as SQL: the condition is true for every row, and an UPDATE
    // with it changes them all.
    const long long rows = std::stoll(Run("SELECT count(*) FROM unescaped").rows.at(0).at(0));
    EXPECT_GT(rows, 1);
    EXPECT_EQ(static_cast<long long>(
                  Run(SelectIdsWhereText("unescaped", kBreakout).BuildSELECT()).rows.size()),
              rows);
    // Even the condition on the id no longer holds it back.
    EXPECT_EQ(Run(UpdateText("unescaped", {}, 0, kBreakout, "changed").BuildUPDATE()).affected,
              rows);
}

// A NUL travels inside the literal to the server: the statement is either
// rejected or stores the text exactly, and what follows the NUL never runs
// as SQL. Bytes that are no UTF-8 are refused in strict mode.
TEST_F(MysqlUpdateRoundTrip, NulAndInvalidUtf8AreStoredExactlyOrRejected) {
    using namespace std::string_literals;
    UseTable("raw", kStandardStrings);
    const std::string texts[] = {
        "x\0'); CREATE TABLE pwned(a INT); --"s,
        "x\0, 1); CREATE TABLE pwned(a INT); --"s,
        "\0"s,
        "\xff'"s,
        "a\xc3"s,
    };
    long long id = 0;
    for (const std::string& text : texts) {
        SCOPED_TRACE(Printable(text));
        if (!TryRun(InsertRow("raw", ++id, "s", SqlValue(text)).BuildINSERT()).ok) continue;
        const Result back = Run(SelectById("raw", "s", id, "r").BuildSELECT());
        ASSERT_EQ(back.rows.size(), 1u);
        EXPECT_EQ(back.rows[0][0], text);
    }
    EXPECT_EQ(Run("SELECT count(*) FROM information_schema.tables WHERE table_name = 'pwned'")
                  .rows.at(0)
                  .at(0),
              "0");
}

}  // namespace
}  // namespace tolvane::dbtest
