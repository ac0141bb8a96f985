// A text handed to AddUpdateColumn or AddConditionColumn as a std::string, a
// std::string_view or a C string is the same value as that text wrapped in
// a SqlValue, in every dialect and with parameters; a number stays a number
// (0 is no null pointer) and a null pointer is the empty text, as in
// SqlValue.
#include <tolvane/clsDELETE.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>

#include "BuilderTestSupport.h"
#include "DialectSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tolvane {
namespace {

using buildertest::Shown;
using testsupport::Built;
using testsupport::Way;

// Two properties matter here: the apostrophe, which a literal has to double, and the 38
// characters, which exceed the in-place buffer of the common std::string implementations, so the
// text lives on the heap.
const std::string kText = "it's a text longer than a short string";
// The declared type makes a call see a C string that happens to be null; a bare nullptr would pass
// a std::nullptr_t instead.
const char* const kNone = nullptr;

// Every build of `byText` equals the same build of `byValue`.
template <class Builder>
void ExpectSameBuilds(const Builder& byText, const Builder& byValue) {
    // Expectations here do not stop the run, so one dialect that differs does not hide the others.
    // The trace names the dialect, not the way.
    for (const SqlDialect d : dialectcheck::kDialects) {
        SCOPED_TRACE(dialectcheck::DialectName(d));
        for (const Way way : {Way::Literal, Way::Parameters})
            EXPECT_EQ(Built(byValue, d, way), Built(byText, d, way));
    }
}

// Both builders need the same calls in the same order, since whole statements are compared: a line
// added to one needs its twin in the other.
TEST(TextArgumentTest, UpdateTakesEveryTextAsItsSqlValue) {
    const std::string_view view = kText;
    clsUPDATE byText;
    byText.AddTable("t", "a");
    byText.AddUpdateColumn("c1", kText);
    byText.AddUpdateColumn("c2", view);
    byText.AddUpdateColumn("c3", "O'Brien");
    // This temporary is gone at the end of the line, while the builds come later, so the builder
    // cannot lean on the caller's string.
    byText.AddUpdateColumn("c4", std::string(kText));
    // The twin is SqlValue(), not SqlValue::Null(): the literal build shows nothing after the
    // equals sign of c5, not the word NULL.
    byText.AddUpdateColumn("c5", kNone);
    // A literal 0 also converts to a null const char*, so the call must settle on the number and
    // give a.c6 = 0.
    byText.AddUpdateColumn("c6", 0, dtNumber);
    // The final true writes the text as it stands: NOW() without quotes, though c3 with its
    // default type is quoted.
    byText.AddUpdateColumn("c7", std::string_view("NOW()"), dtString, true);
    byText.AddConditionColumn("w1", opEqual, kText);
    byText.AddConditionColumn("w2", opLike, "a%");
    byText.AddConditionColumn("w3", opGreater, 0, dtNumber);

    clsUPDATE byValue;
    byValue.AddTable("t", "a");
    byValue.AddUpdateColumn("c1", SqlValue(kText));
    byValue.AddUpdateColumn("c2", SqlValue(kText));
    byValue.AddUpdateColumn("c3", SqlValue("O'Brien"));
    byValue.AddUpdateColumn("c4", SqlValue(kText));
    byValue.AddUpdateColumn("c5", SqlValue());
    byValue.AddUpdateColumn("c6", SqlValue(0), dtNumber);
    byValue.AddUpdateColumn("c7", SqlValue("NOW()"), dtString, true);
    byValue.AddConditionColumn("w1", opEqual, SqlValue(kText));
    byValue.AddConditionColumn("w2", opLike, SqlValue("a%"));
    byValue.AddConditionColumn("w3", opGreater, SqlValue(0), dtNumber);

    // One build is pinned as full text, because comparing the two builders alone would also pass
    // if both were wrong in the same way.
    EXPECT_EQ(Shown("UPDATE t a SET a.c1 = 'it''s a text longer than a short string', "
                    "a.c2 = 'it''s a text longer than a short string', a.c3 = 'O''Brien', "
                    "a.c4 = 'it''s a text longer than a short string', a.c5 = , a.c6 = 0, "
                    "a.c7 = NOW() WHERE a.w1 = 'it''s a text longer than a short string' AND "
                    "a.w2 LIKE 'a%' AND a.w3 > 0"),
              Shown(byText.BuildUPDATE()));
    ExpectSameBuilds(byText, byValue);
}

TEST(TextArgumentTest, DeleteAndSelectTakeEveryTextAsItsSqlValue) {
    const std::string_view view = kText;
    clsDELETE deleteByText;
    deleteByText.AddTable("t");
    deleteByText.AddConditionColumn("w1", opEqual, view);
    deleteByText.AddConditionColumn("w2", opNotEqual, std::string("x"));
    deleteByText.AddConditionColumn("w3", opEqual, 0, dtNumber);
    // opIsNull writes no value, so the null text leaves no trace in t.w4 IS NULL.
    deleteByText.AddConditionColumn("w4", opIsNull, kNone);
    clsDELETE deleteByValue;
    deleteByValue.AddTable("t");
    deleteByValue.AddConditionColumn("w1", opEqual, SqlValue(kText));
    deleteByValue.AddConditionColumn("w2", opNotEqual, SqlValue("x"));
    deleteByValue.AddConditionColumn("w3", opEqual, SqlValue(0), dtNumber);
    deleteByValue.AddConditionColumn("w4", opIsNull, SqlValue());
    EXPECT_EQ(Shown("DELETE FROM t WHERE t.w1 = 'it''s a text longer than a short string' AND "
                    "t.w2 <> 'x' AND t.w3 = 0 AND t.w4 IS NULL "),
              Shown(deleteByText.BuildDELETE()));
    ExpectSameBuilds(deleteByText, deleteByValue);

    // The column alias and the table of the text overload are those of the
    // SqlValue one.
    clsSELECT selectByText;
    selectByText.AddTable("people", "p");
    selectByText.AddSelectColumn("name");
    // The last argument is the table alias and gives p.name; the two empty ones before it are the
    // column alias and the table name.
    selectByText.AddConditionColumn("name", opLike, kText, dtString, false, {}, {}, "p");
    // The column alias replaces the column name and the table name is turned into its alias, so id
    // of people becomes p.pid. With dtNumber the text 5 is written without quotes.
    selectByText.AddConditionColumn("id", opGreater, "5", dtNumber, false, "pid", "people");
    // No table is named, so age stands without a prefix even though people has an alias.
    selectByText.AddConditionColumn("age", opLess, 0, dtNumber);
    clsSELECT selectByValue;
    selectByValue.AddTable("people", "p");
    selectByValue.AddSelectColumn("name");
    selectByValue.AddConditionColumn("name", opLike, SqlValue(kText), dtString, false, {}, {}, "p");
    selectByValue.AddConditionColumn("id", opGreater, SqlValue("5"), dtNumber, false, "pid",
                                     "people");
    selectByValue.AddConditionColumn("age", opLess, SqlValue(0), dtNumber);
    EXPECT_EQ(Shown("SELECT name FROM people  p WHERE p.name LIKE 'it''s a text longer than a "
                    "short string' AND p.pid > 5 AND age < 0"),
              Shown(selectByText.BuildSELECT()));
    ExpectSameBuilds(selectByText, selectByValue);
}

}  // namespace
}  // namespace tolvane
