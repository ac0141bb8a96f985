// Statements of the builders executed by SQLite, linked in-process: texts,
// numbers, booleans and dates written by clsINSERT are read back through
// clsSELECT and compared with what was written, and the text quoting is
// compared with SQLite's own %Q quoting.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "DbTestSupport.h"
#include "RandomInputs.h"
#include "SqliteTestSupport.h"

namespace tolvane::dbtest {
namespace {

// The typed columns of a row.
using Row = std::vector<Cell>;

class SqliteRoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        Run("CREATE TABLE texts(id INTEGER PRIMARY KEY, s TEXT)");
        Run("CREATE INDEX texts_s ON texts(s)");
        // No declared type: SQLite keeps each literal as what it reads as.
        Run("CREATE TABLE vals(id INTEGER PRIMARY KEY, v)");
    }
    void TearDown() override { sqlite3_close(db_); }

    // Prepares exactly one statement from the whole text, then runs it.
    // Returns SQLITE_OK, or the error code with the message in error_.
    int TryRun(const std::string& sql, std::vector<Row>* rows = nullptr) {
        sqlite3_stmt* stmt = nullptr;
        int rc = PrepareWhole(db_, sql, &stmt, &error_);
        if (rc != SQLITE_OK) return rc;
        rc = StepAll(db_, stmt, rows, &error_);
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    void Run(const std::string& sql, std::vector<Row>* rows = nullptr) {
        ASSERT_EQ(TryRun(sql, rows), SQLITE_OK) << error_ << "\nstatement: " << Printable(sql);
    }

    sqlite3* db_ = nullptr;
    std::string error_;
};

bool HasLikeWildcard(std::string_view s) {
    return s.find_first_of("%_") != std::string_view::npos;
}

TEST_F(SqliteRoundTrip, TextsReadBackByteForByteAndAreFoundByEqualAndLike) {
    const std::uint64_t seed = TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    TextGenerator gen(seed);
    Run("BEGIN");
    constexpr long long kTexts = 100'000;
    long long likeChecks = 0;
    for (long long id = 1; id <= kTexts; ++id) {
        const std::string text = gen.Next();
        SCOPED_TRACE("text " + Printable(text));
        Run(InsertRow("texts", id, "s", SqlValue(text), dtString).BuildINSERT());

        std::vector<Row> rows;
        Run(SelectById("texts", "s", id).BuildSELECT(), &rows);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0][0].type, SQLITE_TEXT);
        ASSERT_EQ(rows[0][0].bytes, text);

        rows.clear();
        Run(SelectIdsWhereText("texts", text).BuildSELECT(), &rows);
        ASSERT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [&](const Row& r) { return r[0].integer == id; }));

        if (!HasLikeWildcard(text)) {
            rows.clear();
            Run(SelectIdWhereLike("texts", id, text).BuildSELECT(), &rows);
            ASSERT_EQ(rows.size(), 1u);
            ++likeChecks;
        }
    }
    Run("COMMIT");
    std::vector<Row> count;
    Run("SELECT count(*) FROM texts", &count);
    EXPECT_EQ(count[0][0].integer, kTexts);
    EXPECT_GT(likeChecks, kTexts / 4);
}

// Compares what SQLite stored for a dtNumber literal with the decimal it
// stands for: an integer exactly, a real to within one unit in the last place
// of the correctly rounded double.
::testing::AssertionResult StoredAs(const Cell& c, const std::string& decimal) {
    if (c.type == SQLITE_INTEGER) {
        if (decimal.find('.') == std::string::npos && std::to_string(c.integer) == decimal)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "stored integer " << c.integer;
    }
    if (c.type != SQLITE_FLOAT) return ::testing::AssertionFailure() << "stored type " << c.type;
    const double exact = Rounded(decimal);
    if (c.real == exact || c.real == std::nextafter(exact, INFINITY) ||
        c.real == std::nextafter(exact, -INFINITY))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "stored real " << c.real << ", expected " << exact;
}

TEST_F(SqliteRoundTrip, NumbersAreStoredAsTheirExactDecimal) {
    const std::uint64_t seed = TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    TextGenerator gen(seed);
    Run("BEGIN");
    long long id = 0;
    for (int i = 0; i < 30'000; ++i) {
        // Texts in every accepted notation, whole numbers and doubles.
        auto [value, decimal] = RandomNumberValue(gen);
        const std::string literal = RenderValue(value, dtNumber, false);
        SCOPED_TRACE("value " + Printable(TextForm(value)) + " rendered " + literal);
        if (decimal.empty()) {
            // A double: its shortest text, which must read back as the same double.
            ASSERT_EQ(Rounded(literal), *value.real());
            decimal = literal;
        } else {
            ASSERT_EQ(literal, decimal);
        }
        Run(InsertRow("vals", ++id, "v", value, dtNumber).BuildINSERT());
        std::vector<Row> rows;
        Run(SelectById("vals", "v", id).BuildSELECT(), &rows);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_TRUE(StoredAs(rows[0][0], decimal));
    }
    Run("COMMIT");
}

TEST_F(SqliteRoundTrip, BooleansAndDatesStoreWhatTheyStandFor) {
    const std::uint64_t seed = TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    TextGenerator gen(seed);
    struct BooleanCase {
        SqlValue value;
        long long stored;
    };
    const BooleanCase booleans[] = {
        {true, 1},    {false, 0},     {"True", 1}, {"FALSE", 0}, {"tRuE", 1},
        {"0", 0},     {" -0.00 ", 0}, {"-1", 1},   {"2.5", 1},   {"0e5", 0},
        {"1,000", 1}, {0, 0},         {-7, 1},     {0.0, 0},     {1e-300, 1},
    };
    long long id = 0;
    for (const BooleanCase& c : booleans) {
        SCOPED_TRACE("value " + Printable(TextForm(c.value)));
        Run(InsertRow("vals", ++id, "v", c.value, dtBoolean).BuildINSERT());
        std::vector<Row> rows;
        Run(SelectById("vals", "v", id).BuildSELECT(), &rows);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].type, SQLITE_INTEGER);
        EXPECT_EQ(rows[0][0].integer, c.stored);
    }

    // SQLite has no date type: the literal is stored as the text mm/dd/yyyy.
    for (int i = 0; i < 5'000; ++i) {
        const DateCase c = RandomDate(gen);
        SCOPED_TRACE("value " + Printable(TextForm(c.value)));
        Run(InsertRow("vals", ++id, "v", c.value, dtDate).BuildINSERT());
        std::vector<Row> rows;
        Run(SelectById("vals", "v", id).BuildSELECT(), &rows);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0][0].type, SQLITE_TEXT);
        ASSERT_EQ(rows[0][0].bytes, c.mdy);
    }
    // A text that is no date is written as it stands, apostrophes doubled.
    for (const char* text : {"not a date", "O'Brien", "2024-02-30", "13/01/2024", "''"}) {
        SCOPED_TRACE(text);
        Run(InsertRow("vals", ++id, "v", text, dtDate).BuildINSERT());
        std::vector<Row> rows;
        Run(SelectById("vals", "v", id).BuildSELECT(), &rows);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].bytes, text);
    }
}

// A NUL inside a literal cannot end the literal early: SQLite's lexer stops
// at the NUL, finds the literal unterminated and rejects the statement, so
// what follows the NUL never runs. Bytes that are no UTF-8 are stored as they
// stand.
TEST_F(SqliteRoundTrip, NulRejectsTheStatementAndInvalidUtf8PassesThrough) {
    using namespace std::string_literals;
    const std::string payloads[] = {
        "x\0'); CREATE TABLE pwned(a); --"s,
        "x\0, 1); CREATE TABLE pwned(a); --"s,
        "\0"s,
        "'\0'"s,
    };
    for (const std::string& text : payloads) {
        SCOPED_TRACE(Printable(text));
        const std::string sql = InsertRow("texts", 1, "s", SqlValue(text), dtString).BuildINSERT();
        // The text goes into the statement unchanged, NUL included.
        ASSERT_NE(sql.find(RenderValue(SqlValue(text), dtString, false)), std::string::npos);
        EXPECT_NE(TryRun(sql), SQLITE_OK);
        EXPECT_NE(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    std::vector<Row> rows;
    Run("SELECT count(*) FROM sqlite_schema WHERE name = 'pwned'", &rows);
    EXPECT_EQ(rows[0][0].integer, 0);
    rows.clear();
    Run("SELECT count(*) FROM texts", &rows);
    EXPECT_EQ(rows[0][0].integer, 0);

    const std::string invalid[] = {"\xff", "\xc3", "\xc3'", "\xed\xa0\x80", "a\x80'\xfe\xff"};
    long long id = 10;
    for (const std::string& text : invalid) {
        SCOPED_TRACE(Printable(text));
        EXPECT_EQ(RenderValue(SqlValue(text), dtString, false).size(),
                  text.size() + CountApostrophes(text) + 2);
        Run(InsertRow("texts", ++id, "s", SqlValue(text), dtString).BuildINSERT());
        rows.clear();
        Run(SelectById("texts", "s", id).BuildSELECT(), &rows);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].bytes, text);
    }
}

// SQLite's UPDATE takes neither a qualified SET column (t.s = ...) nor an
// alias without AS, so clsUPDATE's output is outside its dialect.
TEST_F(SqliteRoundTrip, QualifiedSetColumnsAreRejected) {
    for (const char* alias : {"", "a"}) {
        clsUPDATE upd;
        upd.AddTable("texts", alias);
        upd.AddUpdateColumn("s", "x");
        upd.AddConditionColumn("id", opEqual, 1, dtNumber);
        const std::string sql = upd.BuildUPDATE();
        EXPECT_EQ(TryRun(sql), SQLITE_ERROR) << sql;
        EXPECT_NE(error_.find("syntax error"), std::string::npos) << error_;
    }
}

// dtString quoting is byte for byte SQLite's %Q, on valid UTF-8 and on
// arbitrary bytes alike.
TEST(SqliteQuoting, DtStringMatchesPercentQ) {
    const std::uint64_t seed = TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    TextGenerator gen(seed);
    for (int i = 0; i < 1'000'000; ++i) {
        const std::string text = i % 2 ? gen.Next() : gen.NextBytes();
        const std::string ours = RenderValue(SqlValue(text), dtString, false);
        char* theirs = sqlite3_mprintf("%Q", text.c_str());
        ASSERT_NE(theirs, nullptr);
        const bool same = ours == theirs;
        sqlite3_free(theirs);
        ASSERT_TRUE(same) << Printable(text) << " gives " << Printable(ours);
        ASSERT_EQ(ours.size(), text.size() + CountApostrophes(text) + 2) << Printable(text);
    }
}

}  // namespace
}  // namespace tolvane::dbtest
