// clsINSERT keeps its texts in storage of its own: the texts of every
// AddValue overload, column names, texts longer than a block and across
// many blocks, NUL bytes, copies and moves that share nothing, ClearSQL.
#include <tolvane/clsINSERT.h>

#include "BuilderTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace tolvane {
namespace {

using buildertest::Shown;

// Every way a text can be handed over writes the same value, and a number
// stays a number: AddValue(0, dtNumber) is no null pointer.
TEST(InsertStorageTest, EveryTextOverloadWritesTheText) {
    const std::string text = "it's";
    const std::string_view view = text;
    const char* none = nullptr;
    clsINSERT i;
    i.AddTable("t");
    i.AddValue(text);
    i.AddValue(view);
    i.AddValue("it's");
    i.AddValue(text.c_str());
    i.AddValue(std::string(text));
    i.AddValue(SqlValue(text));
    i.AddValue(none);  // the absent text: ignored, as SqlValue(none) is
    i.AddValue("");
    i.AddValue(0, dtNumber);
    i.AddValue("5", dtNumber);
    i.AddValue(std::string_view("NOW()"), dtString, true);
    EXPECT_EQ(Shown("INSERT INTO t VALUES('it''s', 'it''s', 'it''s', 'it''s', 'it''s', 'it''s', 0, "
                    "5, NOW())"),
              Shown(i.BuildINSERT()));
}

// Values and names across many blocks and one longer than any block, NUL
// bytes included, read back whole; a copy keeps them after the original is
// cleared and filled again, and a moved-to builder has them.
TEST(InsertStorageTest, TextsSurviveBlocksCopiesAndClear) {
    const std::string longText(200000, 'x');
    const std::string nul("a\0b", 3);
    clsINSERT i;
    i.AddTable("t");
    std::string expected = "INSERT INTO t(";
    std::string values;
    for (int k = 0; k < 3000; ++k) {
        const std::string column = "column_with_a_long_name_" + std::to_string(k);
        i.AddColumn(column);
        i.AddValue("value number " + std::to_string(k));
        expected += (k ? ", " : "") + column;
        values += (k ? ", '" : "'") + ("value number " + std::to_string(k)) + "'";
    }
    i.AddColumn("big");
    i.AddValue(longText);
    i.AddColumnValue("nul", nul);
    expected += ", big, nul) VALUES(" + values + ", '" + longText + "', '" + nul + "')";
    EXPECT_EQ(expected, i.BuildINSERT());

    const clsINSERT copy = i;
    clsINSERT assigned;
    assigned.AddValue("something else");
    assigned = i;
    i.ClearSQL();
    i.AddColumn("c");
    i.AddValue("after");
    EXPECT_EQ(Shown("INSERT INTO t(c) VALUES('after')"), Shown(i.BuildINSERT()));
    EXPECT_EQ(expected, copy.BuildINSERT());
    EXPECT_EQ(expected, assigned.BuildINSERT());
    const clsINSERT moved = std::move(assigned);
    EXPECT_EQ(expected, moved.BuildINSERT());
    // The copy takes new texts after its last block was copied full.
    clsINSERT grown = copy;
    grown.ClearSQL();
    grown.AddValue(std::string(70000, 'y'));
    grown.AddValue("z");
    EXPECT_EQ("INSERT INTO t VALUES('" + std::string(70000, 'y') + "', 'z')", grown.BuildINSERT());
}

}  // namespace
}  // namespace tolvane
