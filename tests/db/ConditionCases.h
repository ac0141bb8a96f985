// The IN lists, condition texts, LIKE patterns and quoted names of the
// builders on every engine: one table of documents whose rows differ only
// in what a wrong quoting, a wrong escape or a missing parenthesis would
// confuse, and cases that each name the ids they must find. Every engine
// test runs the same cases, built both ways, as SELECT, UPDATE and DELETE.
//
//   id owner title          notes       what it stands apart from
//    1   1   it's           plain
//    2   2   it's           plain       1, by owner
//    3   1   plain          it's        1, by column
//    4   2   plain          it's        3, by owner
//    5   1   a\b            x           6 and 7
//    6   1   a\\b           x
//    7   1   ab             x
//    8   1   100%           x           9 and 10
//    9   1   100x           x
//   10   1   100            x
//   11   1   a_b            x           12 and 7
//   12   1   axb            x
//   13   1   {}             x           a slot, were values read for slots
//   14   1   why?           x           a placeholder of SQLite and MySQL
//   15   1   $1             x           a placeholder of PostgreSQL
//   16   2   got 100% off   x           holds 100%
//   17   1   x              a_b         a_b in the other column
//   18   1   x              NULL
//   19   2   ' OR '1'='1    x           a text that ends a literal early
//   20   1   a!b            x           holds the LIKE escape character
//   21   2   ya_b           x           holds a_b
//   22 NULL  orphan         x           no owner
//   23   2   \' OR 1=1 --   x           kBreakout, which ends a literal early
//                                       where a backslash escapes
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <tolvane/SqlRender.h>
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "DbTestSupport.h"
#include "RandomInputs.h"

namespace tolvane::dbtest::conditions {

struct Doc {
    long long id;
    std::optional<long long> owner;
    std::string title;
    std::optional<std::string> notes;
};

inline const std::vector<Doc>& Docs() {
    static const std::vector<Doc> docs = {
        {1, 1, "it's", "plain"},     {2, 2, "it's", "plain"},
        {3, 1, "plain", "it's"},     {4, 2, "plain", "it's"},
        {5, 1, "a\\b", "x"},         {6, 1, "a\\\\b", "x"},
        {7, 1, "ab", "x"},           {8, 1, "100%", "x"},
        {9, 1, "100x", "x"},         {10, 1, "100", "x"},
        {11, 1, "a_b", "x"},         {12, 1, "axb", "x"},
        {13, 1, "{}", "x"},          {14, 1, "why?", "x"},
        {15, 1, "$1", "x"},          {16, 2, "got 100% off", "x"},
        {17, 1, "x", "a_b"},         {18, 1, "x", std::nullopt},
        {19, 2, "' OR '1'='1", "x"}, {20, 1, "a!b", "x"},
        {21, 2, "ya_b", "x"},        {22, std::nullopt, "orphan", "x"},
        {23, 2, kBreakout, "x"},
    };
    return docs;
}

// The columns of the documents table, for an engine's CREATE TABLE:
// "(id <int> PRIMARY KEY, owner <int>, title <text>, notes <text>, mark <int>)".
inline std::string DocColumns(const std::string& intType, const std::string& textType) {
    return "(id " + intType + " PRIMARY KEY, owner " + intType + ", title " + textType +
           ", notes " + textType + ", mark " + intType + ")";
}

// INSERT INTO <table>(id, owner, title, notes, mark) VALUES(..., 0), a NULL
// column left out.
inline clsINSERT InsertDoc(std::string_view table, const Doc& doc) {
    clsINSERT ins;
    ins.AddTable(table);
    ins.AddColumn("id");
    ins.AddValue(doc.id, dtNumber);
    if (doc.owner) {
        ins.AddColumn("owner");
        ins.AddValue(*doc.owner, dtNumber);
    }
    ins.AddColumn("title");
    ins.AddValue(SqlValue(doc.title));
    if (doc.notes) {
        ins.AddColumn("notes");
        ins.AddValue(SqlValue(*doc.notes));
    }
    ins.AddColumn("mark");
    ins.AddValue(0, dtNumber);
    return ins;
}

// One WHERE condition, added to any of the three builders.
struct Condition {
    enum Kind { Column, In, NotIn, Text } kind;
    std::string column;  // Column, In, NotIn
    std::vector<SqlValue> values;
    SqlDataType type = dtString;  // Column, In, NotIn
    std::string text;             // Text
    SqlOperator op = opEqual;     // Column

    // The parameters a build with parameters has for it: every value but a
    // null, which a condition text writes as NULL.
    [[nodiscard]] std::size_t Parameters() const {
        return static_cast<std::size_t>(std::count_if(
            values.begin(), values.end(), [](const SqlValue& v) { return !v.IsNull(); }));
    }
};

inline Condition Equal(std::string column, SqlValue value, SqlDataType type) {
    return {Condition::Column, std::move(column), {std::move(value)}, type, {}, opEqual};
}
inline Condition OwnerIs(long long owner) {
    return Equal("owner", owner, dtNumber);
}
inline Condition In(std::string column, std::vector<SqlValue> values, SqlDataType type) {
    return {Condition::In, std::move(column), std::move(values), type, {}, opEqual};
}
inline Condition NotIn(std::string column, std::vector<SqlValue> values, SqlDataType type) {
    return {Condition::NotIn, std::move(column), std::move(values), type, {}, opEqual};
}
inline Condition Text(std::string text, std::vector<SqlValue> values = {}) {
    return {Condition::Text, {}, std::move(values), dtString, std::move(text), opEqual};
}
// "title = {} OR notes = {}": the word in either column.
inline Condition TitleOrNotesIs(const std::string& word) {
    return Text("title = {} OR notes = {}", {word, word});
}
// The LIKE recipe: the title holds the word, literally.
inline Condition TitleHolds(const std::string& word) {
    return Text("title LIKE {} ESCAPE '!'", {"%" + EscapeLike(word) + "%"});
}
// The word in title or notes, literally.
inline Condition TitleOrNotesHold(const std::string& word) {
    const std::string pattern = "%" + EscapeLike(word) + "%";
    return Text("title LIKE {} ESCAPE '!' OR notes LIKE {} ESCAPE '!'", {pattern, pattern});
}

// Adds the condition; with `through` (the table name, when the table has an
// alias) clsSELECT resolves its column to the alias, as UPDATE and DELETE
// prefix theirs.
template <class Builder>
void AddTo(Builder& b, const Condition& c, std::string_view through) {
    constexpr bool kSelect = std::is_same_v<Builder, clsSELECT>;
    switch (c.kind) {
        case Condition::Column:
            if constexpr (kSelect)
                b.AddConditionColumn(c.column, c.op, c.values.at(0), c.type, false, {}, through);
            else
                b.AddConditionColumn(c.column, c.op, c.values.at(0), c.type);
            return;
        case Condition::In:
        case Condition::NotIn:
            if constexpr (kSelect)
                b.AddConditionIn(c.column, c.values, c.type, c.kind == Condition::NotIn, {},
                                 through);
            else
                b.AddConditionIn(c.column, c.values, c.type, c.kind == Condition::NotIn);
            return;
        case Condition::Text:
            b.AddConditionText(c.text, c.values);
            return;
    }
}

struct Case {
    std::string name;
    std::vector<Condition> conditions;
    std::vector<long long> ids;  // the rows they hold, ascending

    [[nodiscard]] std::size_t Parameters() const {
        std::size_t n = 0;
        for (const Condition& c : conditions)
            n += c.Parameters();
        return n;
    }
};

inline std::vector<long long> AllIds() {
    std::vector<long long> ids;
    for (const Doc& d : Docs())
        ids.push_back(d.id);
    return ids;
}

inline std::vector<Case> Cases() {
    using C = std::vector<Condition>;
    const std::vector<long long> owner2 = {2, 4, 16, 19, 21, 23};
    return {
        // IN and NOT IN.
        {"IN of numbers", C{In("id", {3, "5", 9.0}, dtNumber)}, {3, 5, 9}},
        {"IN after a comparison", C{OwnerIs(2), In("id", {1, 2, 3, 4}, dtNumber)}, {2, 4}},
        // NULL NOT IN (1) is unknown: the row without an owner is left out.
        {"NOT IN of numbers", C{NotIn("owner", {1}, dtNumber)}, owner2},
        {"IN of texts",
         C{In("title", {"it's", "a\\b", "{}", "why?", "' OR '1'='1", kBreakout}, dtString)},
         {1, 2, 5, 13, 14, 19, 23}},
        {"NOT IN of texts before a comparison",
         C{NotIn("title", {"plain", "x", "it's", "orphan"}, dtString), OwnerIs(2)},
         {16, 19, 21, 23}},
        {"NOT IN of a breakout text",
         C{NotIn("title", {kBreakout, "' OR '1'='1"}, dtString), OwnerIs(2)},
         {2, 4, 16, 21}},
        {"empty IN", C{In("id", {}, dtNumber)}, {}},
        {"empty IN after a comparison", C{OwnerIs(2), In("title", {}, dtString)}, {}},
        // Not in nothing is every row, the one without an owner too.
        {"empty NOT IN", C{NotIn("owner", {}, dtNumber)}, AllIds()},
        {"empty NOT IN before a comparison", C{NotIn("id", {}, dtNumber), OwnerIs(2)}, owner2},

        // OR texts: the parentheses keep the OR inside, on either side of
        // the AND. Without them the first would also find 4, the second 2.
        {"AND, then an OR text", C{OwnerIs(1), TitleOrNotesIs("it's")}, {1, 3}},
        {"an OR text, then AND", C{TitleOrNotesIs("it's"), OwnerIs(1)}, {1, 3}},
        {"OR text of a backslash", C{TitleOrNotesIs("a\\b")}, {5}},
        {"OR text of a percent sign", C{TitleOrNotesIs("100%")}, {8}},
        {"OR text of an underscore", C{OwnerIs(1), TitleOrNotesIs("a_b")}, {11, 17}},
        {"OR text of braces", C{TitleOrNotesIs("{}")}, {13}},
        {"OR text of a question mark", C{TitleOrNotesIs("why?")}, {14}},
        {"OR text of a dollar placeholder", C{TitleOrNotesIs("$1")}, {15}},
        // Were the text to break out, OR '1'='1' would hold for every row.
        {"OR text of a breakout, other owner", C{TitleOrNotesIs("' OR '1'='1"), OwnerIs(1)}, {}},
        {"OR text of a breakout", C{OwnerIs(2), TitleOrNotesIs("' OR '1'='1")}, {19}},
        {"OR text of a backslash breakout, other owner",
         C{TitleOrNotesIs(kBreakout), OwnerIs(1)},
         {}},
        {"OR text of a backslash breakout", C{TitleOrNotesIs(kBreakout)}, {23}},
        {"two OR texts",
         C{Text("owner = {} OR owner = {}", {1, 2}),
           Text("title = {} OR title = {}", {"ab", "plain"})},
         {3, 4, 7}},
        {"number slots", C{Text("id = {} OR id = {}", {3, 9})}, {3, 9}},
        {"a null slot",
         C{Text("COALESCE(notes, 'none') = COALESCE({}, 'none')", {SqlValue::Null()})},
         {18}},
        // "{{}}" is the text {}, inside a quoted text of the condition.
        {"escaped braces", C{Text("title = '{{}}' OR id = {}", {14})}, {13, 14}},

        // The LIKE recipe finds the word literally, and nothing else.
        {"LIKE of a percent sign", C{TitleHolds("100%")}, {8, 16}},
        {"LIKE of an underscore", C{TitleHolds("a_b")}, {11, 21}},
        {"LIKE of the escape character", C{TitleHolds("a!b")}, {20}},
        {"LIKE of a backslash", C{TitleHolds("a\\b")}, {5}},
        {"LIKE of an apostrophe", C{TitleHolds("it's")}, {1, 2}},
        {"LIKE of braces", C{TitleHolds("{}")}, {13}},
        {"LIKE of a question mark", C{TitleHolds("why?")}, {14}},
        {"LIKE of a breakout", C{TitleHolds("' OR '1'='1")}, {19}},
        {"LIKE of a backslash breakout", C{TitleHolds(kBreakout)}, {23}},
        // Without the parentheses 21 (title a_b, owner 2) would be found too.
        {"LIKE in an OR text, then AND", C{TitleOrNotesHold("a_b"), OwnerIs(1)}, {11, 17}},
        {"LIKE after a comparison", C{OwnerIs(2), TitleHolds("100%")}, {16}},
        // The control: the same word unescaped is a pattern, and finds more.
        {"LIKE unescaped", C{Text("title LIKE {}", {"%100%%"})}, {8, 9, 10, 16}},
    };
}

// The ids in the first column of every row, ascending.
inline std::vector<long long> Ids(const Result& r) {
    std::vector<long long> ids;
    for (const auto& row : r.rows)
        ids.push_back(std::stoll(row.at(0)));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// SELECT id FROM <table> [<alias>] WHERE <conditions>
inline clsSELECT SelectIds(std::string_view table, std::string_view alias,
                           const std::vector<Condition>& conditions) {
    const std::string_view through = alias.empty() ? std::string_view() : table;
    clsSELECT sel;
    sel.AddTable(table, alias);
    sel.AddSelectColumn("id", through);
    for (const Condition& c : conditions)
        AddTo(sel, c, through);
    return sel;
}

// UPDATE <table> [<alias>] SET mark = 1 WHERE <conditions>
inline clsUPDATE MarkRows(std::string_view table, std::string_view alias,
                          const std::vector<Condition>& conditions) {
    clsUPDATE upd;
    upd.AddTable(table, alias);
    upd.AddUpdateColumn("mark", 1, dtNumber);
    for (const Condition& c : conditions)
        AddTo(upd, c, {});
    return upd;
}

// DELETE FROM <table> [<alias>] WHERE <conditions>
inline clsDELETE DeleteRows(std::string_view table, std::string_view alias,
                            const std::vector<Condition>& conditions) {
    clsDELETE del;
    del.AddTable(table, alias);
    for (const Condition& c : conditions)
        AddTo(del, c, {});
    return del;
}

inline std::vector<long long> Without(const std::vector<long long>& ids) {
    std::vector<long long> rest;
    for (const long long id : AllIds())
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) rest.push_back(id);
    return rest;
}

inline std::vector<std::vector<std::string>> DocRows() {
    std::vector<std::vector<std::string>> rows;
    for (const Doc& d : Docs())
        rows.push_back({std::to_string(d.id), d.owner ? std::to_string(*d.owner) : "", d.title,
                        d.notes.value_or("")});
    return rows;
}

// Writes the documents into <table>, which the engine test has created
// empty, and runs every case on it: SELECT finds exactly its ids, UPDATE
// marks exactly those rows and DELETE removes exactly those, each change
// rolled back after it is checked. With `aliases` every other case goes
// through the table alias d.
//   build(builder)        the builder's statement for the engine, one way
//   run(statement)        runs a built statement
//   query(text)           runs a text of the test's own
// A build with parameters has one for every value of the conditions.
template <class Build, class Run, class Query>
void CheckCases(const std::string& table, Way way, bool aliases, Build&& build, Run&& run,
                Query&& query) {
    const auto ran = [](const Result& r, const SqlStatement& st) {
        return ::testing::AssertionResult(r.ok)
               << r.error << "\nstatement: " << testsupport::Printable(st.text) << " with "
               << st.parameters.size() << " parameters";
    };
    for (const Doc& doc : Docs()) {
        const SqlStatement st = build(InsertDoc(table, doc));
        const Result r = run(st);
        ASSERT_TRUE(ran(r, st));
        ASSERT_EQ(r.affected, 1);
    }
    const Result stored = query("SELECT id, owner, title, notes FROM " + table + " ORDER BY id");
    ASSERT_TRUE(stored.ok) << stored.error;
    ASSERT_EQ(stored.rows, DocRows());

    const std::vector<Case> cases = Cases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string alias = aliases && i % 2 ? "d" : "";
        SCOPED_TRACE(c.name + (alias.empty() ? "" : ", through alias d"));
        const std::size_t parameters = way == Way::Parameters ? c.Parameters() : 0;

        const SqlStatement select = build(SelectIds(table, alias, c.conditions));
        EXPECT_EQ(select.parameters.size(), parameters) << select.text;
        Result r = run(select);
        ASSERT_TRUE(ran(r, select));
        EXPECT_EQ(Ids(r), c.ids) << "SELECT " << select.text;

        ASSERT_TRUE(query("BEGIN").ok);
        const SqlStatement update = build(MarkRows(table, alias, c.conditions));
        // And one for the mark.
        EXPECT_EQ(update.parameters.size(), parameters + (way == Way::Parameters ? 1 : 0))
            << update.text;
        r = run(update);
        ASSERT_TRUE(ran(r, update));
        EXPECT_EQ(r.affected, static_cast<long long>(c.ids.size())) << "UPDATE " << update.text;
        r = query("SELECT id FROM " + table + " WHERE mark = 1");
        EXPECT_EQ(Ids(r), c.ids) << "marked by " << update.text;
        ASSERT_TRUE(query("ROLLBACK").ok);

        ASSERT_TRUE(query("BEGIN").ok);
        const SqlStatement del = build(DeleteRows(table, alias, c.conditions));
        EXPECT_EQ(del.parameters.size(), parameters) << del.text;
        r = run(del);
        ASSERT_TRUE(ran(r, del));
        EXPECT_EQ(r.affected, static_cast<long long>(c.ids.size())) << "DELETE " << del.text;
        r = query("SELECT id FROM " + table);
        EXPECT_EQ(Ids(r), Without(c.ids)) << "left by " << del.text;
        ASSERT_TRUE(query("ROLLBACK").ok);
    }
    EXPECT_EQ(query("SELECT id, owner, title, notes FROM " + table + " ORDER BY id").rows,
              DocRows());
}

// Reserved words as names, quoted by QuoteIdentifier: the table "order",
// the columns "group" and "select", the alias "from", and a column whose
// name holds every quote character, a backslash and a question mark. The
// table is created by hand (after dropping one left behind); INSERT, SELECT,
// UPDATE and DELETE are built with the quoted names, with and without the
// alias, and the rows are checked after each change.
template <class Build, class Run, class Query>
void CheckQuotedNames(SqlDialect dialect, const std::string& intType, const std::string& textType,
                      Build&& build, Run&& run, Query&& query) {
    const auto q = [dialect](std::string_view name) { return QuoteIdentifier(name, dialect); };
    const std::string table = q("order"), alias = q("from"), group = q("group"),
                      select = q("select"), odd = q("x'y\"z`\\?");
    ASSERT_TRUE(query("DROP TABLE IF EXISTS " + table).ok);
    // The control: the word itself is no name.
    EXPECT_FALSE(query("CREATE TABLE order(id " + intType + ")").ok);
    const Result created =
        query("CREATE TABLE " + table + "(id " + intType + " PRIMARY KEY, " + group + " " +
              intType + ", " + select + " " + textType + ", " + odd + " " + textType + ")");
    ASSERT_TRUE(created.ok) << created.error;

    const auto ok = [&](const auto& builder, long long affected) -> ::testing::AssertionResult {
        const SqlStatement st = build(builder);
        const Result r = run(st);
        if (!r.ok)
            return ::testing::AssertionFailure()
                   << r.error << "\nstatement: " << testsupport::Printable(st.text)
                   << "\nbuild: " << st.error;
        if (affected >= 0 && r.affected != affected)
            return ::testing::AssertionFailure()
                   << r.affected << " rows, expected " << affected << ": " << st.text;
        return ::testing::AssertionSuccess();
    };
    struct Row {
        long long id, group;
        const char *select, *odd;
    };
    const Row rows[] = {
        {1, 10, "a", "w1"}, {2, 20, "b", "w2"}, {3, 10, "c", "w3"}, {4, 30, "it's", "w4"}};
    for (const Row& row : rows) {
        clsINSERT ins;
        ins.AddTable(table);
        for (const std::string& column : {std::string("id"), group, select, odd})
            ins.AddColumn(column);
        ins.AddValue(row.id, dtNumber);
        ins.AddValue(row.group, dtNumber);
        ins.AddValue(row.select);
        ins.AddValue(row.odd);
        ASSERT_TRUE(ok(ins, 1));
    }
    // SELECT id, "group", "select", <odd> FROM "order" [AS "from"] ... ORDER BY id
    const auto selectAll = [&](std::string_view tableAlias) {
        const std::string through = tableAlias.empty() ? "" : table;
        clsSELECT sel;
        sel.AddTable(table, tableAlias);
        for (const std::string& column : {std::string("id"), group, select, odd})
            sel.AddSelectColumn(column, through);
        sel.AddOrderColumn("id", {}, through);
        return sel;
    };
    const auto rowsOf = [&](const clsSELECT& sel) { return run(build(sel)).rows; };
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(rowsOf(selectAll("")), (Rows{{"1", "10", "a", "w1"},
                                           {"2", "20", "b", "w2"},
                                           {"3", "10", "c", "w3"},
                                           {"4", "30", "it's", "w4"}}));

    for (const std::string& tableAlias : {std::string(), alias}) {
        SCOPED_TRACE(tableAlias.empty() ? "no alias" : "alias " + tableAlias);
        const std::string through = tableAlias.empty() ? "" : table;
        clsSELECT sel;
        sel.AddTable(table, tableAlias);
        sel.AddSelectColumn(select, through);
        sel.AddConditionIn(group, {10, 30}, dtNumber, false, {}, through);
        sel.AddConditionText(odd + " = {} OR " + select + " = {}", {"w3", "it's"});
        sel.AddOrderColumn(group, {}, through, {}, soDescending);
        EXPECT_EQ(rowsOf(sel), (Rows{{"it's"}, {"c"}}));
    }

    clsUPDATE upd;
    upd.AddTable(table, alias);
    upd.AddUpdateColumn(select, "z");
    upd.AddConditionIn(group, {10}, dtNumber, true);
    upd.AddConditionColumn(odd, opEqual, "w4");
    EXPECT_TRUE(ok(upd, 1));
    clsUPDATE plain;
    plain.AddTable(table);
    plain.AddUpdateColumn(group, 40, dtNumber);
    plain.AddConditionText(select + " = {} OR " + odd + " = {}", {"b", "b"});
    EXPECT_TRUE(ok(plain, 1));
    EXPECT_EQ(rowsOf(selectAll(alias)), (Rows{{"1", "10", "a", "w1"},
                                              {"2", "40", "b", "w2"},
                                              {"3", "10", "c", "w3"},
                                              {"4", "30", "z", "w4"}}));

    clsDELETE del;
    del.AddTable(table, alias);
    del.AddConditionIn(group, {40, 50}, dtNumber);
    EXPECT_TRUE(ok(del, 1));
    clsDELETE delPlain;
    delPlain.AddTable(table);
    delPlain.AddConditionColumn(select, opEqual, "z");
    delPlain.AddConditionIn(odd, {"w4"}, dtString);
    EXPECT_TRUE(ok(delPlain, 1));
    EXPECT_EQ(rowsOf(selectAll("")), (Rows{{"1", "10", "a", "w1"}, {"3", "10", "c", "w3"}}));
    EXPECT_TRUE(query("DROP TABLE " + table).ok);
}

// Builds that fail, each with the place its reason must name. Every one of
// them builds nothing either way, so a binding helper must refuse it with
// the build's own reason, and nothing reaches the engine.

inline std::vector<FailingBuild> FailingBuilds(const std::string& table) {
    using testsupport::Built;
    const auto select = [table](std::function<void(clsSELECT&)> add) {
        return [table, add = std::move(add)](SqlDialect d, Way w) {
            clsSELECT sel;
            sel.AddTable(table);
            sel.AddSelectColumn("id");
            sel.AddConditionColumn("owner", opEqual, 1, dtNumber);
            add(sel);
            return Built(sel, d, w);
        };
    };
    const auto update = [table](std::function<void(clsUPDATE&)> add) {
        return [table, add = std::move(add)](SqlDialect d, Way w) {
            clsUPDATE upd;
            upd.AddTable(table);
            upd.AddUpdateColumn("mark", 1, dtNumber);
            upd.AddConditionColumn("owner", opEqual, 1, dtNumber);
            add(upd);
            return Built(upd, d, w);
        };
    };
    const auto remove = [table](std::function<void(clsDELETE&)> add) {
        return [table, add = std::move(add)](SqlDialect d, Way w) {
            clsDELETE del;
            del.AddTable(table);
            add(del);
            return Built(del, d, w);
        };
    };
    const std::string column = "condition 2 (" + table + ".id)";
    return {
        {"a null in an IN list", "condition 2 (id)", select([](clsSELECT& b) {
             b.AddConditionIn("id", {1, SqlValue::Null()}, dtNumber);
         })},
        {"an IN list of an unknown data type", column,
         update([](clsUPDATE& b) { b.AddConditionIn("id", {1}, SqlDataType{9}); })},
        {"more slots than values", "condition 2", remove([](clsDELETE& b) {
             b.AddConditionColumn("owner", opEqual, 1, dtNumber);
             b.AddConditionText("id = {} OR id = {}", {1});
         })},
        {"more values than slots", "condition 2", select([](clsSELECT& b) {
             b.AddConditionText("id = {}", {1, 2});
         })},
        {"a lone brace", "condition 2",
         select([](clsSELECT& b) { b.AddConditionText("id = { OR 1 = 1"); })},
        {"a slot for nothing", "condition 2",
         update([](clsUPDATE& b) { b.AddConditionText("title = {}", {SqlValue()}); })},
        // An IN list without a column is not stored: the DELETE would have
        // no condition, and deletes nothing rather than every row.
        {"a DELETE whose only IN list has no column", "",
         remove([](clsDELETE& b) { b.AddConditionIn("", {1}, dtNumber); })},
    };
}

// Every failing build, both ways for the dialect, refused by the binding
// helper with the build's reason (CheckRefused).
//   refuse(statement)   hands the statement to the engine's helper, checks
//                       that it refused, and returns the reason it gave
// <table> holds rows; it holds the same ones afterwards.
template <class Refuse, class Query>
void CheckFailingBuilds(SqlDialect dialect, const std::string& table, Refuse&& refuse,
                        Query&& query) {
    const Result before = query("SELECT id FROM " + table);
    ASSERT_TRUE(before.ok) << before.error;
    ASSERT_FALSE(before.rows.empty());
    CheckRefused(dialect, FailingBuilds(table), refuse);
    EXPECT_EQ(Ids(query("SELECT id FROM " + table)), Ids(before));
}

}  // namespace tolvane::dbtest::conditions
