// What the builders do when memory runs out.
//
// This executable replaces the global operator new and delete with versions
// over malloc and free (so the sanitizers still see every block) that can be
// told to fail from the N-th allocation on, or at the N-th only. Every add,
// build, clear, copy and assignment of the builders is swept over N from 0
// until it runs without an injected failure, at several fill levels, and
// checked:
//   - a build never throws and returns the whole statement or the empty
//     text, and the next build returns the whole statement again;
//   - an add, a copy or an assignment completes or throws std::bad_alloc; a
//     builder it completed on shows what a builder that never ran out of
//     memory shows, and one it failed on shows what it showed before: the
//     same builds, the same table resolution and the same buffer sizes asked
//     for by a build, which show its size bookkeeping. A copy's source stays
//     as it is.
// Only the code under test runs while failures are armed; every check, and
// everything GoogleTest allocates, comes after the plan is disarmed.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>
#include <tolvane/clsUPDATE.h>
#include "Builds.h"
#include "DialectSupport.h"
#include "ReplacedNew.h"

// ---- Allocation with injected failures ------------------------------------

namespace {

enum class Failing { Never, FromNth, OnlyNth };

struct Plan {
    Failing failing = Failing::Never;
    std::size_t nth = 0;
    std::size_t seen = 0;      // allocations asked for since the plan was armed
    std::size_t injected = 0;  // of those, failed on purpose
};
Plan plan;

// The sizes asked for while recording, in order: the first kMaxRecorded of
// them, and how many there were.
constexpr std::size_t kMaxRecorded = 256;
struct Recording {
    bool on = false;
    std::size_t count = 0;
    std::array<std::size_t, kMaxRecorded> sizes{};
};
Recording recording;

bool FailsNow() noexcept {
    if (plan.failing == Failing::Never) return false;
    const std::size_t index = plan.seen++;
    const bool fail = plan.failing == Failing::FromNth ? index >= plan.nth : index == plan.nth;
    if (fail) ++plan.injected;
    return fail;
}

}  // namespace

void* tolvane::testsupport::AllocateForTest(std::size_t size, std::size_t alignment) noexcept {
    if (FailsNow()) return nullptr;
    if (recording.on) {
        if (recording.count < kMaxRecorded) recording.sizes[recording.count] = size;
        ++recording.count;
    }
    return AllocateAligned(size, alignment);
}

namespace tolvane {

// Read access to what no build shows: the aggregate columns, and where the
// lists and the table index must grow.
struct clsSELECTTestAccess {
    static std::size_t AggregateCount(const clsSELECT& s) { return s.aggregateColumns_.size(); }
    static bool ListsFull(const clsSELECT& s) {
        const auto full = [](const auto& list) { return list.size() == list.capacity(); };
        return full(s.tables_) && full(s.selectColumns_) && full(s.conditions_) &&
               full(s.orderColumns_) && full(s.aggregateColumns_) && full(s.listConditions_) &&
               full(s.selectTexts_) && full(s.groupColumns_) && full(s.having_);
    }
    static bool JoinsFull(const clsSELECT& s) { return s.joins_.size() == s.joins_.capacity(); }
    static std::size_t NameBuckets(const clsSELECT& s) { return s.tableByName_.bucket_count(); }
    static std::size_t AliasBuckets(const clsSELECT& s) { return s.tableByAlias_.bucket_count(); }
};

namespace {

using Access = clsSELECTTestAccess;

// ---- Running a call under a plan -------------------------------------------

enum class Outcome { Completed, BadAlloc, OtherException };

const char* Describe(Outcome o) {
    switch (o) {
        case Outcome::Completed:
            return "completed";
        case Outcome::BadAlloc:
            return "threw std::bad_alloc";
        case Outcome::OtherException:
            return "threw something other than std::bad_alloc";
    }
    return "?";
}

struct ArmedRun {
    Outcome outcome;
    std::size_t injected;  // failures the call met
};

template <class Call>
ArmedRun RunArmed(Failing failing, std::size_t nth, Call&& call) {
    plan = Plan{failing, nth, 0, 0};
    Outcome outcome = Outcome::Completed;
    try {
        call();
    } catch (const std::bad_alloc&) {
        outcome = Outcome::BadAlloc;
    } catch (...) {
        outcome = Outcome::OtherException;
    }
    const std::size_t injected = plan.injected;
    plan = Plan{};
    return {outcome, injected};
}

// No call here comes near this many allocations.
constexpr std::size_t kSweepCap = 2000;

// Runs step(failing, n) for n = 0, 1, ..., first failing from the n-th
// allocation on, then at the n-th only. step returns whether to go on: true
// while its call met an injected failure and its checks held.
template <class Step>
void Sweep(Step&& step) {
    for (const Failing failing : {Failing::FromNth, Failing::OnlyNth}) {
        SCOPED_TRACE(failing == Failing::FromNth ? "failing from the N-th allocation on"
                                                 : "failing at the N-th allocation only");
        std::size_t n = 0;
        while (n < kSweepCap && step(failing, n))
            ++n;
        ASSERT_LT(n, kSweepCap) << "the call still meets injected failures";
    }
}

// ---- What a builder shows ---------------------------------------------------

using dialectcheck::DialectName;
using dialectcheck::kDialects;
using testsupport::Built;
using testsupport::PlainBuild;
using testsupport::Way;

void PrintStatement(const SqlStatement& st, std::ostream* os) {
    *os << "[" << st.text << "]";
    for (const SqlParameter& p : st.parameters)
        *os << " {" << static_cast<int>(p.type) << " [" << p.text << "]}";
}

// Everything of a builder's state that its operations let one see.
struct Snapshot {
    std::vector<SqlStatement> builds;  // every build overload; the literal ones without parameters
    std::vector<std::size_t> buildAllocations;  // sizes the plain build asks for, in order
    std::size_t buildAllocationCount = 0;
    std::string resolution;      // clsSELECT: columns resolved by every known table name and alias
    std::size_t aggregates = 0;  // clsSELECT: aggregate columns, which no build writes
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Where two snapshots differ first, both sides shown. Build i is the i-th
// of BuildCalls().
std::string Difference(const Snapshot& got, const Snapshot& expected) {
    std::ostringstream os;
    for (std::size_t i = 0; i < got.builds.size() && i < expected.builds.size(); ++i) {
        if (got.builds[i] == expected.builds[i]) continue;
        os << "build " << i << " gives\n  ";
        PrintStatement(got.builds[i], &os);
        os << "\ninstead of\n  ";
        PrintStatement(expected.builds[i], &os);
        return os.str();
    }
    if (got.buildAllocations != expected.buildAllocations ||
        got.buildAllocationCount != expected.buildAllocationCount) {
        os << "the build allocates";
        for (const std::size_t size : got.buildAllocations)
            os << " " << size;
        os << " bytes instead of";
        for (const std::size_t size : expected.buildAllocations)
            os << " " << size;
        return os.str();
    }
    if (got.resolution != expected.resolution) {
        os << "columns resolve as\n  [" << got.resolution << "]\ninstead of\n  ["
           << expected.resolution << "]";
        return os.str();
    }
    if (got.aggregates != expected.aggregates) {
        os << got.aggregates << " aggregate columns instead of " << expected.aggregates;
        return os.str();
    }
    return "nothing differs";
}

template <class Builder>
struct BuildCall {
    std::string name;
    std::function<SqlStatement(const Builder&)> build;
};

// Every build overload of a builder, the plain one first.
template <class Traits>
const std::vector<BuildCall<typename Traits::Builder>>& BuildCalls() {
    using Builder = typename Traits::Builder;
    static const std::vector<BuildCall<Builder>> calls = [] {
        std::vector<BuildCall<Builder>> all = {{"plain build", [](const Builder& b) {
                                                    return SqlStatement{PlainBuild(b), {}};
                                                }}};
        for (const SqlDialect d : kDialects) {
            all.push_back({std::string("build for ") + DialectName(d),
                           [d](const Builder& b) { return Built(b, d, Way::Literal); }});
            all.push_back({std::string("build with parameters for ") + DialectName(d),
                           [d](const Builder& b) { return Built(b, d, Way::Parameters); }});
        }
        return all;
    }();
    return calls;
}

template <class Traits>
Snapshot Snap(const typename Traits::Builder& b) {
    Snapshot s;
    for (const auto& call : BuildCalls<Traits>())
        s.builds.push_back(call.build(b));
    recording = Recording{};
    recording.on = true;
    const std::string text = PlainBuild(b);
    recording.on = false;
    const std::size_t kept = recording.count < kMaxRecorded ? recording.count : kMaxRecorded;
    s.buildAllocations.assign(recording.sizes.begin(),
                              recording.sizes.begin() + static_cast<std::ptrdiff_t>(kept));
    s.buildAllocationCount = recording.count;
    Traits::Observe(b, s);
    return s;
}

// ---- Fixtures -----------------------------------------------------------------

// Fill levels: empty; a few entries, with room left in every list; 8 entries,
// which fill vectors grown one by one (capacity 1, 2, 4, 8) or first made
// room for 8 (and 16 in clsSELECT's select list, two a level, which the
// next growth makes room for), so the next add moves a list; 13 tables,
// which fill the 13 buckets of clsSELECT's table index, so the next new
// name or alias rehashes it.
constexpr int kFewLevel = 3;
constexpr int kFullListLevel = 8;
constexpr int kFullIndexLevel = 13;
constexpr std::array<int, 4> kLevels = {0, kFewLevel, kFullListLevel, kFullIndexLevel};

// Names and texts are longer than any short-string buffer, so that copying
// one allocates and can fail.
std::string Numbered(std::string_view stem, int i) {
    return std::string(stem) + "_" + std::to_string(i) + "_with_a_long_name";
}

const std::string kLongText = "a text longer than a short-string buffer, it's quoted";

struct FixtureValue {
    SqlValue value;
    SqlDataType type;
    bool raw;
};

// One value of each data type, with texts long enough that rendering them
// allocates on the way (the exact decimal of a number, the digits of a
// Standard number).
const std::vector<FixtureValue>& FixtureValues() {
    static const std::vector<FixtureValue> values = {
        {SqlValue(kLongText), dtString, false},
        {SqlValue("12,345,678,901,234,567,890.125"), dtNumber, false},
        {SqlValue("98765432109876543210987.654"), dtStandard, false},
        {SqlValue(std::chrono::year{2024} / 3 / 1), dtDate, false},
        {SqlValue("03/01/2024 13:05 and then some more text"), dtDate, false},
        {SqlValue(true), dtBoolean, false},
        {SqlValue(-1234.5), dtNumber, false},
        {SqlValue("CURRENT_TIMESTAMP - INTERVAL '1' DAY"), dtString, true},
    };
    return values;
}

const FixtureValue& ValueAt(int i) {
    return FixtureValues()[static_cast<std::size_t>(i) % FixtureValues().size()];
}

// What a test case does to a builder.
template <class Builder>
struct Operation {
    std::string name;
    std::function<void(Builder&)> call;
    // ClearSQL and nothing else: an empty builder stays as it is, and it
    // allocates nothing. Every other operation here copies a long text or,
    // at kFullListLevel, grows a list, so its first allocation can fail,
    // but for those that allocate nothing at all.
    bool clears = false;
    // Sets a value in place (AddLimit): no failure can be injected into it.
    bool allocatesNothing = false;
};

// Values handed to the add operations, made before any plan is armed. The
// "moved in" operations pass a copy made in the call itself, so N = 0 fails
// that copy and every later N a step of the builder's own.
const SqlValue kAddedText(std::string("an added text value, longer than a short string"));
const SqlValue kAddedNumber(1234.5);
const SqlValue kAddedDate(std::chrono::year{1984} / 7 / 4);
const SqlValue kAddedBoolean(false);

const std::string kAddedTable = "added_table_with_a_name_longer_than_any_fixture_name";
const std::string kAddedAlias = "added_alias_with_a_long_name";
const std::string kAddedColumn = "added_column_with_a_long_name";
const std::string kAddedCustom = "added_custom_condition IS NOT NULL OR 1 = 1";

// The subquery the fills and the operations add, of every clause that holds
// a value, so that copying it allocates at every step and a build writes
// its values and parameters in its place.
clsSELECT MakeSubquery() {
    clsSELECT s;
    s.AddTable("subquery_table_with_a_long_name", "s");
    s.AddSelectColumn("subquery_column_with_a_long_name", {}, {}, "s");
    s.AddConditionValue("subquery_condition_with_a_long_name", opEqual, SqlValue(kLongText));
    s.AddGroupColumn("subquery_group_with_a_long_name", {}, "s");
    s.AddHavingAggregate(agCount, {}, opGreater, SqlValue(1234.5));
    s.AddLimit(100, 20);
    return s;
}
const clsSELECT kSubquery = MakeSubquery();

// ---- clsINSERT ----------------------------------------------------------------

struct InsertTraits {
    using Builder = clsINSERT;
    static constexpr const char* kName = "clsINSERT";

    static void Observe(const clsINSERT&, Snapshot&) {}

    static void Fill(clsINSERT& b, int level) {
        if (level == 0) return;
        b.AddTable("fixture_insert_table_name");
        for (int i = 0; i < level; ++i) {
            b.AddColumn(Numbered("column", i));
            const FixtureValue& v = ValueAt(i);
            b.AddValue(v.value, v.type, v.raw);
        }
    }

    static std::vector<Operation<clsINSERT>> Operations() {
        return {
            {"AddTable", [](clsINSERT& b) { b.AddTable(kAddedTable); }},
            {"AddColumn", [](clsINSERT& b) { b.AddColumn(kAddedColumn); }},
            {"AddValue text", [](clsINSERT& b) { b.AddValue(kAddedText); }},
            {"AddValue text, moved in", [](clsINSERT& b) { b.AddValue(SqlValue(kAddedText)); }},
            {"AddValue string_view", [](clsINSERT& b) { b.AddValue(kAddedText.text()); }},
            {"AddValue number", [](clsINSERT& b) { b.AddValue(kAddedNumber, dtNumber); }},
            {"AddValue date", [](clsINSERT& b) { b.AddValue(kAddedDate, dtDate); }},
            {"AddValue boolean", [](clsINSERT& b) { b.AddValue(kAddedBoolean, dtBoolean); }},
            {"AddReturningColumn", [](clsINSERT& b) { b.AddReturningColumn(kAddedColumn); }},
            {"AddColumnValue text",
             [](clsINSERT& b) { b.AddColumnValue(kAddedColumn, kAddedText); }},
            {"ClearSQL", [](clsINSERT& b) { b.ClearSQL(); }, true},
        };
    }
};

// ---- clsUPDATE ----------------------------------------------------------------

struct UpdateTraits {
    using Builder = clsUPDATE;
    static constexpr const char* kName = "clsUPDATE";

    static void Observe(const clsUPDATE&, Snapshot&) {}

    static void Fill(clsUPDATE& b, int level) {
        if (level == 0) return;
        // A short alias: replacing it with a long one allocates.
        b.AddTable("fixture_update_table_name", "u");
        for (int i = 0; i < level; ++i) {
            const FixtureValue& v = ValueAt(i);
            b.AddUpdateColumn(Numbered("set", i), v.value, v.type, v.raw);
            const FixtureValue& w = ValueAt(i + 1);
            b.AddConditionColumn(Numbered("where", i), static_cast<SqlOperator>(i % 10), w.value,
                                 w.type, w.raw);
            if (i % 2 == 0)
                b.AddConditionInSubquery(Numbered("in", i), kSubquery, i % 4 == 2);
            else
                b.AddConditionExists(kSubquery, i % 4 == 3);
        }
    }

    static std::vector<Operation<clsUPDATE>> Operations() {
        return {
            {"AddTable with alias", [](clsUPDATE& b) { b.AddTable(kAddedTable, kAddedAlias); }},
            {"AddTable without alias", [](clsUPDATE& b) { b.AddTable(kAddedTable); }},
            {"AddUpdateColumn text",
             [](clsUPDATE& b) { b.AddUpdateColumn(kAddedColumn, kAddedText); }},
            {"AddUpdateColumn text, moved in",
             [](clsUPDATE& b) { b.AddUpdateColumn(kAddedColumn, SqlValue(kAddedText)); }},
            {"AddUpdateColumn string_view",
             [](clsUPDATE& b) { b.AddUpdateColumn(kAddedColumn, kAddedText.text()); }},
            {"AddUpdateColumn number",
             [](clsUPDATE& b) { b.AddUpdateColumn(kAddedColumn, kAddedNumber, dtNumber); }},
            {"AddConditionColumn text",
             [](clsUPDATE& b) { b.AddConditionColumn(kAddedColumn, opEqual, kAddedText); }},
            {"AddConditionColumn text, moved in",
             [](clsUPDATE& b) {
                 b.AddConditionColumn(kAddedColumn, opEqual, SqlValue(kAddedText));
             }},
            {"AddConditionColumn string_view",
             [](clsUPDATE& b) { b.AddConditionColumn(kAddedColumn, opEqual, kAddedText.text()); }},
            {"AddConditionColumn date",
             [](clsUPDATE& b) {
                 b.AddConditionColumn(kAddedColumn, opGreater, kAddedDate, dtDate);
             }},
            {"AddCustomCondition", [](clsUPDATE& b) { b.AddCustomCondition(kAddedCustom); }},
            {"AddReturningColumn", [](clsUPDATE& b) { b.AddReturningColumn(kAddedColumn); }},
            {"AddUpdateValue text",
             [](clsUPDATE& b) { b.AddUpdateValue(kAddedColumn, kAddedText); }},
            {"AddConditionValue text",
             [](clsUPDATE& b) { b.AddConditionValue(kAddedColumn, opEqual, kAddedText); }},
            {"AddConditionInSubquery",
             [](clsUPDATE& b) { b.AddConditionInSubquery(kAddedColumn, kSubquery); }},
            {"AddConditionExists, NOT",
             [](clsUPDATE& b) { b.AddConditionExists(kSubquery, true); }},
            {"ClearSQL", [](clsUPDATE& b) { b.ClearSQL(); }, true},
        };
    }
};

// ---- clsDELETE ----------------------------------------------------------------

struct DeleteTraits {
    using Builder = clsDELETE;
    static constexpr const char* kName = "clsDELETE";

    // A DELETE without a condition builds nothing, so its builds do not show
    // the table it holds: a copy with a condition does.
    static void Observe(const clsDELETE& b, Snapshot& s) {
        clsDELETE shown = b;
        shown.AddConditionColumn("observed", opEqual, 1, dtNumber);
        s.resolution = shown.BuildDELETE();
    }

    static void Fill(clsDELETE& b, int level) {
        if (level == 0) return;
        b.AddTable("fixture_delete_table_name", "d");
        for (int i = 0; i < level; ++i) {
            const FixtureValue& v = ValueAt(i);
            b.AddConditionColumn(Numbered("where", i), static_cast<SqlOperator>(i % 10), v.value,
                                 v.type, v.raw);
            if (i % 2 == 0)
                b.AddConditionExists(kSubquery, i % 4 == 2);
            else
                b.AddConditionInSubquery(Numbered("in", i), kSubquery, i % 4 == 3);
        }
    }

    static std::vector<Operation<clsDELETE>> Operations() {
        return {
            {"AddTable with alias", [](clsDELETE& b) { b.AddTable(kAddedTable, kAddedAlias); }},
            {"AddTable without alias", [](clsDELETE& b) { b.AddTable(kAddedTable); }},
            {"AddConditionColumn text",
             [](clsDELETE& b) { b.AddConditionColumn(kAddedColumn, opEqual, kAddedText); }},
            {"AddConditionColumn text, moved in",
             [](clsDELETE& b) {
                 b.AddConditionColumn(kAddedColumn, opEqual, SqlValue(kAddedText));
             }},
            {"AddConditionColumn string_view",
             [](clsDELETE& b) { b.AddConditionColumn(kAddedColumn, opEqual, kAddedText.text()); }},
            {"AddConditionColumn boolean",
             [](clsDELETE& b) {
                 b.AddConditionColumn(kAddedColumn, opEqual, kAddedBoolean, dtBoolean);
             }},
            {"AddCustomCondition", [](clsDELETE& b) { b.AddCustomCondition(kAddedCustom); }},
            {"AddReturningColumn", [](clsDELETE& b) { b.AddReturningColumn(kAddedColumn); }},
            {"AddConditionValueIn",
             [](clsDELETE& b) {
                 b.AddConditionValueIn(kAddedColumn, {kAddedText, kAddedNumber});
             }},
            {"AddConditionInSubquery, NOT",
             [](clsDELETE& b) { b.AddConditionInSubquery(kAddedColumn, kSubquery, true); }},
            {"AddConditionExists", [](clsDELETE& b) { b.AddConditionExists(kSubquery); }},
            {"ClearSQL", [](clsDELETE& b) { b.ClearSQL(); }, true},
        };
    }
};

// ---- clsSELECT ----------------------------------------------------------------

std::string TableName(int i) {
    return Numbered("table", i);
}
std::string TableAlias(int i) {
    return Numbered("alias", i);
}

struct SelectTraits {
    using Builder = clsSELECT;
    static constexpr const char* kName = "clsSELECT";

    // Resolution shows in the prefixes of columns added afterwards: one
    // column for every table name and every alias the tests use, added to a
    // copy, each written with its resolved table's prefix or none.
    static void Observe(const clsSELECT& b, Snapshot& s) {
        s.aggregates = Access::AggregateCount(b);
        static const std::vector<std::string> names = [] {
            std::vector<std::string> all = {kAddedTable, kAddedAlias};
            for (int i = 0; i <= kFullIndexLevel; ++i) {
                all.push_back(TableName(i));
                all.push_back(TableAlias(i));
            }
            return all;
        }();
        clsSELECT probe = b;
        for (const std::string& text : names) {
            probe.AddSelectColumn("by_name", text);
            probe.AddSelectColumn("by_alias", {}, {}, text);
        }
        s.resolution = probe.BuildSELECT();
    }

    // Every list gets `level` entries, the select list two for each: a
    // column or an aggregate, and a select text. Columns resolve by name,
    // by alias, by a name no table has, or not at all; table 1 is a derived
    // table, which its alias alone finds. One order column (at i = 7) names
    // a select text by its alias without a table, which MySQL's test of its
    // nulls writes again. From level 1 on, DISTINCT and a row limit of the
    // level. No joins, which more than one FROM table would fail (see
    // JoinTraits).
    static void Fill(clsSELECT& b, int level) {
        for (int i = 0; i < level; ++i) {
            if (i == 1)
                b.AddTableSubquery(kSubquery, TableAlias(i));
            else
                b.AddTable(TableName(i), TableAlias(i));
        }
        for (int i = 0; i < level; ++i) {
            const std::string byName = i % 4 == 0   ? TableName(i)
                                       : i % 4 == 2 ? "no_such_table"
                                                    : "";
            const std::string byAlias = i % 4 == 1 ? TableAlias(i) : "";
            const FixtureValue& v = ValueAt(i);
            const FixtureValue& w = ValueAt(i + 1);
            if (i % 3 == 2)
                b.AddSelectAggregate(static_cast<SqlAggregate>(1 + i % 6), Numbered("aggregate", i),
                                     byName, i % 2 ? "" : Numbered("as", i), byAlias);
            else
                b.AddSelectColumn(Numbered("select", i), byName, i % 2 ? "" : Numbered("as", i),
                                  byAlias);
            b.AddSelectText("COALESCE(" + Numbered("text", i) + ", {})", {v.value},
                            Numbered("text_as", i));
            b.AddAggregateColumn(Numbered("aggregate", i), Numbered("as", i));
            b.AddConditionColumn(Numbered("where", i), static_cast<SqlOperator>(i % 10), v.value,
                                 v.type, v.raw, i % 3 ? "" : Numbered("as", i), byName, byAlias);
            switch (i % 4) {
                case 0:
                    b.AddConditionInSubquery(Numbered("in", i), kSubquery, false, {}, byName,
                                             byAlias);
                    break;
                case 1:
                    b.AddConditionExists(kSubquery, true);
                    break;
                case 2:
                    b.AddConditionValueIn(Numbered("in", i), {v.value, w.value});
                    break;
                default:
                    b.AddConditionText(Numbered("text", i) + " > {}", {w.value});
                    break;
            }
            b.AddGroupColumn(Numbered("group", i), byName, byAlias);
            if (i % 2)
                b.AddHavingAggregate(static_cast<SqlAggregate>(1 + i % 6), Numbered("having", i),
                                     opGreater, v.value, byName, byAlias);
            else
                b.AddHavingText("COUNT(*) > {}", {w.value});
            b.AddOrderColumn(Numbered("order", i),
                             i % 3 == 0   ? Numbered("as", i)
                             : i % 3 == 1 ? Numbered("text_as", i)
                                          : "",
                             byName, byAlias, static_cast<SqlOrder>(i % 3),
                             static_cast<SqlNulls>(i % 3));
        }
        if (level == 0) return;
        b.AddDistinct();
        b.AddLimit(std::int64_t{level} * 10, level);
    }

    static std::vector<Operation<clsSELECT>> Operations() {
        // Table 0 is in every filled builder, and its name and alias are
        // indexed; the added ones are in none.
        const std::string name0 = TableName(0);
        const std::string alias0 = TableAlias(0);
        return {
            {"AddTable new name, new alias",
             [](clsSELECT& b) { b.AddTable(kAddedTable, kAddedAlias); }},
            {"AddTable new name, no alias", [](clsSELECT& b) { b.AddTable(kAddedTable); }},
            {"AddTable indexed name, new alias",
             [name0](clsSELECT& b) { b.AddTable(name0, kAddedAlias); }},
            {"AddTable new name, indexed alias",
             [alias0](clsSELECT& b) { b.AddTable(kAddedTable, alias0); }},
            {"AddTable indexed name, indexed alias",
             [name0, alias0](clsSELECT& b) { b.AddTable(name0, alias0); }},
            {"AddSelectColumn by name",
             [name0](clsSELECT& b) { b.AddSelectColumn(kAddedColumn, name0); }},
            {"AddSelectColumn by alias, with column alias",
             [alias0](clsSELECT& b) { b.AddSelectColumn(kAddedColumn, {}, kAddedAlias, alias0); }},
            {"AddSelectColumn by unknown name",
             [](clsSELECT& b) { b.AddSelectColumn(kAddedColumn, kAddedTable); }},
            {"AddOrderColumn by name",
             [name0](clsSELECT& b) {
                 b.AddOrderColumn(kAddedColumn, {}, name0, {}, soDescending);
             }},
            {"AddOrderColumn by alias",
             [alias0](clsSELECT& b) { b.AddOrderColumn(kAddedColumn, kAddedAlias, {}, alias0); }},
            {"AddConditionColumn by name, text",
             [name0](clsSELECT& b) {
                 b.AddConditionColumn(kAddedColumn, opLike, kAddedText, dtString, false, {}, name0);
             }},
            {"AddConditionColumn by alias, text moved in",
             [alias0](clsSELECT& b) {
                 b.AddConditionColumn(kAddedColumn, opEqual, SqlValue(kAddedText), dtString, false,
                                      {}, {}, alias0);
             }},
            {"AddConditionColumn by name, string_view",
             [name0](clsSELECT& b) {
                 b.AddConditionColumn(kAddedColumn, opLike, kAddedText.text(), dtString, false, {},
                                      name0);
             }},
            {"AddConditionColumn by alias, number",
             [alias0](clsSELECT& b) {
                 b.AddConditionColumn(kAddedColumn, opLess, kAddedNumber, dtNumber, false,
                                      kAddedAlias, {}, alias0);
             }},
            {"AddAggregateColumn",
             [](clsSELECT& b) { b.AddAggregateColumn(kAddedColumn, kAddedAlias); }},
            {"AddCustomCondition", [](clsSELECT& b) { b.AddCustomCondition(kAddedCustom); }},
            {"AddConditionValue by alias",
             [alias0](clsSELECT& b) {
                 b.AddConditionValue(kAddedColumn, opEqual, kAddedText, {}, {}, alias0);
             }},
            {"AddSelectAggregate by name",
             [name0](clsSELECT& b) {
                 b.AddSelectAggregate(agCountDistinct, kAddedColumn, name0, kAddedAlias);
             }},
            {"AddSelectAggregate COUNT(*)",
             [](clsSELECT& b) { b.AddSelectAggregate(agCount, {}, {}, kAddedAlias); }},
            {"AddSelectText",
             [](clsSELECT& b) {
                 b.AddSelectText("COALESCE(x, {}, {})", {kAddedText, kAddedNumber}, kAddedAlias);
             }},
            {"AddGroupColumn by alias",
             [alias0](clsSELECT& b) { b.AddGroupColumn(kAddedColumn, {}, alias0); }},
            {"AddHavingAggregate by name",
             [name0](clsSELECT& b) {
                 b.AddHavingAggregate(agMax, kAddedColumn, opLess, kAddedDate, name0);
             }},
            {"AddHavingText", [](clsSELECT& b) { b.AddHavingText("SUM(x) <= {}", {kAddedText}); }},
            {"AddConditionInSubquery by alias",
             [alias0](clsSELECT& b) {
                 b.AddConditionInSubquery(kAddedColumn, kSubquery, true, {}, {}, alias0);
             }},
            {"AddConditionExists", [](clsSELECT& b) { b.AddConditionExists(kSubquery); }},
            {"AddTableSubquery new alias",
             [](clsSELECT& b) { b.AddTableSubquery(kSubquery, kAddedAlias); }},
            {"AddTableSubquery indexed alias",
             [alias0](clsSELECT& b) { b.AddTableSubquery(kSubquery, alias0); }},
            {"AddOrderColumn with nulls, by alias",
             [alias0](clsSELECT& b) {
                 b.AddOrderColumn(kAddedColumn, kAddedAlias, {}, alias0, soDescending, nlLast);
             }},
            {"AddLimit", [](clsSELECT& b) { b.AddLimit(99, 7); }, false, true},
            {"ClearSQL", [](clsSELECT& b) { b.ClearSQL(); }, true},
        };
    }
};

// ---- clsSELECT with joins -------------------------------------------------------

std::string JoinName(int i) {
    return Numbered("joined", i);
}
std::string JoinAlias(int i) {
    return Numbered("joined_alias", i);
}

// A SELECT of one FROM table, at every level, and `level` joins of every
// form, which a SELECT of more FROM tables could not build: joins with
// values in their ON condition, joins with a raw one, and joined derived
// tables.
struct JoinTraits {
    using Builder = clsSELECT;
    static constexpr const char* kName = "clsSELECTWithJoins";

    // As SelectTraits::Observe, by the names and aliases of the joined
    // tables.
    static void Observe(const clsSELECT& b, Snapshot& s) {
        s.aggregates = Access::AggregateCount(b);
        static const std::vector<std::string> names = [] {
            std::vector<std::string> all = {kAddedTable, kAddedAlias, TableName(0), TableAlias(0)};
            for (int i = 0; i <= kFullIndexLevel; ++i) {
                all.push_back(JoinName(i));
                all.push_back(JoinAlias(i));
            }
            return all;
        }();
        clsSELECT probe = b;
        for (const std::string& text : names) {
            probe.AddSelectColumn("by_name", text);
            probe.AddSelectColumn("by_alias", {}, {}, text);
        }
        s.resolution = probe.BuildSELECT();
    }

    static void Fill(clsSELECT& b, int level) {
        b.AddTable(TableName(0), TableAlias(0));
        for (int i = 0; i < level; ++i) {
            const FixtureValue& v = ValueAt(i);
            switch (i % 3) {
                case 0:
                    b.AddJoin(jnLeft, JoinName(i), JoinAlias(i),
                              JoinAlias(i) + ".id = " + TableAlias(0) + ".id AND " + JoinAlias(i) +
                                  ".v > {}",
                              {v.value});
                    break;
                case 1:
                    b.AddJoin(jnInner, JoinName(i), i % 2 ? "" : JoinAlias(i),
                              "raw_on_condition_with_a_long_name = 1");
                    break;
                default:
                    b.AddJoinSubquery(jnLeft, kSubquery, JoinAlias(i), "d.x = {}", {v.value});
                    break;
            }
            b.AddSelectColumn(Numbered("select", i), i % 2 ? JoinName(i) : "", {},
                              i % 2 ? "" : JoinAlias(i));
        }
    }

    static std::vector<Operation<clsSELECT>> Operations() {
        // Join 0 is in every filled builder but the empty one; the added
        // names are in none.
        const std::string join0 = JoinName(0);
        const std::string joinAlias0 = JoinAlias(0);
        const std::string table0 = TableName(0);
        return {
            {"AddJoin with alias",
             [](clsSELECT& b) { b.AddJoin(jnLeft, kAddedTable, kAddedAlias, kAddedCustom); }},
            {"AddJoin the FROM table's name",
             [table0](clsSELECT& b) { b.AddJoin(jnCross, table0); }},
            {"AddJoin indexed name",
             [join0](clsSELECT& b) { b.AddJoin(jnInner, join0, kAddedAlias, kAddedCustom); }},
            {"AddJoin with values",
             [](clsSELECT& b) {
                 b.AddJoin(jnLeft, kAddedTable, kAddedAlias, "x = {} OR y = {}",
                           {kAddedText, kAddedDate});
             }},
            {"AddJoinSubquery with values",
             [](clsSELECT& b) {
                 b.AddJoinSubquery(jnInner, kSubquery, kAddedAlias, "d.x = {}", {kAddedNumber});
             }},
            {"AddJoinSubquery indexed alias, CROSS",
             [joinAlias0](clsSELECT& b) { b.AddJoinSubquery(jnCross, kSubquery, joinAlias0); }},
            {"AddSelectColumn by joined alias",
             [joinAlias0](clsSELECT& b) { b.AddSelectColumn(kAddedColumn, {}, {}, joinAlias0); }},
            {"ClearSQL", [](clsSELECT& b) { b.ClearSQL(); }, true},
        };
    }
};

// ---- The sweeps ---------------------------------------------------------------

template <class Traits>
class OutOfMemoryTest : public ::testing::Test {
  protected:
    using Builder = typename Traits::Builder;

    static Builder Filled(int level) {
        Builder b;
        Traits::Fill(b, level);
        return b;
    }
};

struct TraitsName {
    template <class Traits>
    static std::string GetName(int) {
        return Traits::kName;
    }
};

using AllBuilders =
    ::testing::Types<InsertTraits, UpdateTraits, DeleteTraits, SelectTraits, JoinTraits>;
TYPED_TEST_SUITE(OutOfMemoryTest, AllBuilders, TraitsName);

// An add either completes, leaving what a builder that never ran out of
// memory would hold, or throws std::bad_alloc and leaves the builder as it
// was; either way the same call then completes.
TYPED_TEST(OutOfMemoryTest, AddIsAllOrNothing) {
    using Builder = typename TestFixture::Builder;
    for (const int level : kLevels) {
        for (const Operation<Builder>& op : TypeParam::Operations()) {
            SCOPED_TRACE(op.name + " at fill level " + std::to_string(level));
            Builder reference = TestFixture::Filled(level);
            const Snapshot before = Snap<TypeParam>(reference);
            op.call(reference);
            const Snapshot after = Snap<TypeParam>(reference);
            // Else a call that changed nothing would pass for a completed one.
            if (!(op.clears && level == 0)) {
                ASSERT_TRUE(before != after) << "the call shows no change";
            }

            bool ok = true;
            Sweep([&](Failing failing, std::size_t n) {
                Builder b = TestFixture::Filled(level);
                const ArmedRun run = RunArmed(failing, n, [&] { op.call(b); });
                const Snapshot& expected = run.outcome == Outcome::Completed ? after : before;
                if (n == 0 && failing == Failing::FromNth && level == kFullListLevel &&
                    !op.clears && !op.allocatesNothing && run.injected == 0) {
                    ADD_FAILURE() << "allocated nothing, so no failure was tried";
                    ok = false;
                } else if (run.outcome == Outcome::OtherException ||
                           (run.injected == 0 && run.outcome != Outcome::Completed)) {
                    ADD_FAILURE() << "N = " << n << ": the call " << Describe(run.outcome);
                    ok = false;
                } else if (const Snapshot got = Snap<TypeParam>(b); got != expected) {
                    ADD_FAILURE() << "N = " << n << ": the call " << Describe(run.outcome)
                                  << ", and then " << Difference(got, expected);
                    ok = false;
                } else if (run.outcome != Outcome::Completed) {
                    op.call(b);
                    if (Snap<TypeParam>(b) != after) {
                        ADD_FAILURE() << "N = " << n << ": the call, repeated after it failed, "
                                      << "did not leave what it leaves the first time";
                        ok = false;
                    }
                }
                return ok && run.injected > 0;
            });
        }
    }
}

// A build never throws and gives the whole statement or nothing, and the
// builder builds the whole statement again afterwards.
TYPED_TEST(OutOfMemoryTest, BuildIsWholeOrEmpty) {
    using Builder = typename TestFixture::Builder;
    for (const int level : kLevels) {
        const Builder b = TestFixture::Filled(level);
        for (const BuildCall<Builder>& call : BuildCalls<TypeParam>()) {
            SCOPED_TRACE(call.name + " at fill level " + std::to_string(level));
            const SqlStatement whole = call.build(b);
            // An empty DELETE has no condition, and builds nothing.
            ASSERT_TRUE(!whole.text.empty() ||
                        (level == 0 && TypeParam::kName == std::string_view("clsDELETE")));
            bool ok = true;
            Sweep([&](Failing failing, std::size_t n) {
                std::optional<SqlStatement> got;
                const ArmedRun run = RunArmed(failing, n, [&] { got = call.build(b); });
                if (run.outcome != Outcome::Completed) {
                    ADD_FAILURE() << "N = " << n << ": the build " << Describe(run.outcome);
                    ok = false;
                } else if (*got != whole &&
                           (run.injected == 0 || !got->text.empty() || !got->parameters.empty())) {
                    std::ostringstream shown;
                    PrintStatement(*got, &shown);
                    ADD_FAILURE() << "N = " << n << ", " << run.injected
                                  << " failures: the build gave " << shown.str();
                    ok = false;
                } else if (call.build(b) != whole) {
                    ADD_FAILURE() << "N = " << n << ": the next build was not the whole statement";
                    ok = false;
                }
                return ok && run.injected > 0;
            });
        }
    }
}

// A copy is made whole or throws std::bad_alloc, and the source stays as it
// is.
TYPED_TEST(OutOfMemoryTest, CopyIsAllOrNothing) {
    using Builder = typename TestFixture::Builder;
    for (const int level : kLevels) {
        SCOPED_TRACE("source at fill level " + std::to_string(level));
        const Builder source = TestFixture::Filled(level);
        const Snapshot original = Snap<TypeParam>(source);
        bool ok = true;
        Sweep([&](Failing failing, std::size_t n) {
            std::optional<Builder> copy;
            const ArmedRun run = RunArmed(failing, n, [&] { copy.emplace(source); });
            if (run.outcome == Outcome::OtherException ||
                (run.outcome == Outcome::Completed) != copy.has_value()) {
                ADD_FAILURE() << "N = " << n << ": the copy " << Describe(run.outcome);
                ok = false;
            } else if (copy && Snap<TypeParam>(*copy) != original) {
                ADD_FAILURE() << "N = " << n << ": the copy differs from its source, "
                              << Difference(Snap<TypeParam>(*copy), original);
                ok = false;
            }
            return ok && run.injected > 0;
        });
        EXPECT_TRUE(Snap<TypeParam>(source) == original) << "copying changed the source";
    }
}

// An assignment either completes or throws std::bad_alloc and leaves its
// target as it was, like an add: never the table of the source with the
// columns of the target. The source stays as it is.
TYPED_TEST(OutOfMemoryTest, AssignmentIsAllOrNothing) {
    using Builder = typename TestFixture::Builder;
    // Targets unlike any source, since they also hold what the operations
    // add: one with a few entries, one with more of everything than any
    // source.
    std::vector<Builder> targets;
    for (const int level : {kFewLevel, kFullIndexLevel}) {
        Builder& target = targets.emplace_back(TestFixture::Filled(level));
        for (const Operation<Builder>& op : TypeParam::Operations())
            if (!op.clears) op.call(target);
    }
    for (const int level : kLevels) {
        const Builder source = TestFixture::Filled(level);
        const Snapshot original = Snap<TypeParam>(source);
        for (std::size_t t = 0; t < targets.size(); ++t) {
            SCOPED_TRACE("source at fill level " + std::to_string(level) + ", target " +
                         std::to_string(t));
            const Snapshot before = Snap<TypeParam>(targets[t]);
            bool ok = true;
            Sweep([&](Failing failing, std::size_t n) {
                Builder b = targets[t];
                const ArmedRun run = RunArmed(failing, n, [&] { b = source; });
                const Snapshot& expected = run.outcome == Outcome::Completed ? original : before;
                if (run.outcome == Outcome::OtherException) {
                    ADD_FAILURE() << "N = " << n << ": the assignment " << Describe(run.outcome);
                    ok = false;
                } else if (const Snapshot got = Snap<TypeParam>(b); got != expected) {
                    ADD_FAILURE() << "N = " << n << ": the assignment " << Describe(run.outcome)
                                  << ", and then " << Difference(got, expected);
                    ok = false;
                }
                return ok && run.injected > 0;
            });
        }
        EXPECT_TRUE(Snap<TypeParam>(source) == original) << "assigning changed the source";
    }
}

// Copying a text value when its allocation fails once crashed: libstdc++ 12
// left a variant whose copy had thrown in a state its destructor could not
// handle (a segfault, "unreachable" under UBSan).
TEST(OutOfMemoryTextValueTest, FailedCopyThrowsAndKeepsEverything) {
    const std::string x64(64, 'x');
    const SqlValue text(x64);
    clsINSERT sql;
    ArmedRun run = RunArmed(Failing::OnlyNth, 0, [&] { sql.AddValue(text); });
    EXPECT_EQ(run.outcome, Outcome::BadAlloc);
    EXPECT_EQ(sql.BuildINSERT(), "INSERT INTO ");
    sql.AddValue(text);
    EXPECT_EQ(sql.BuildINSERT(), "INSERT INTO  VALUES('" + x64 + "')");

    SqlValue target(std::string(40, 'y'));
    run = RunArmed(Failing::OnlyNth, 0, [&] { target = text; });
    EXPECT_EQ(run.outcome, Outcome::BadAlloc);
    EXPECT_EQ(target.text(), std::string(40, 'y'));
    EXPECT_EQ(text.text(), x64);
}

// A long std::string passed as an rvalue is moved into the item or the
// condition: with room in the list, the add needs no memory at all, where
// the same text passed as an lvalue is copied.
TEST(OutOfMemoryTextValueTest, AnRvalueTextIsMovedNotCopied) {
    const std::string long64(64, 'x');
    clsSELECT select;
    clsUPDATE update;
    clsDELETE del;
    // The first add of each list makes its room.
    select.AddConditionColumn("c", opEqual, long64);
    update.AddUpdateColumn("c", long64);
    update.AddConditionColumn("c", opEqual, long64);
    del.AddConditionColumn("c", opEqual, long64);
    const std::pair<const char*, std::function<void(std::string &&)>> adds[] = {
        {"clsSELECT::AddConditionColumn",
         [&](std::string&& t) { select.AddConditionColumn("c", opEqual, std::move(t)); }},
        {"clsUPDATE::AddUpdateColumn",
         [&](std::string&& t) { update.AddUpdateColumn("c", std::move(t)); }},
        {"clsUPDATE::AddConditionColumn",
         [&](std::string&& t) { update.AddConditionColumn("c", opEqual, std::move(t)); }},
        {"clsDELETE::AddConditionColumn",
         [&](std::string&& t) { del.AddConditionColumn("c", opEqual, std::move(t)); }},
    };
    for (const auto& entry : adds) {
        SCOPED_TRACE(entry.first);
        std::string text = long64;
        EXPECT_EQ(RunArmed(Failing::FromNth, 0, [&] { entry.second(std::move(text)); }).outcome,
                  Outcome::Completed);
    }
    EXPECT_EQ(del.BuildDELETE(),
              "DELETE FROM  WHERE .c = '" + long64 + "' AND .c = '" + long64 + "'");
    // The same add of an lvalue copies, and fails for want of memory.
    std::string text = long64;
    EXPECT_EQ(RunArmed(Failing::FromNth, 0, [&] { update.AddUpdateColumn("c", text); }).outcome,
              Outcome::BadAlloc);
}

// The growth levels above reach what they are named for.
TEST(OutOfMemoryFixtureTest, FullLevelsSitAtGrowthPoints) {
    clsSELECT lists;
    SelectTraits::Fill(lists, kFullListLevel);
    EXPECT_TRUE(Access::ListsFull(lists));
    clsSELECT joins;
    JoinTraits::Fill(joins, kFullListLevel);
    EXPECT_TRUE(Access::JoinsFull(joins));

    clsSELECT index;
    SelectTraits::Fill(index, kFullIndexLevel);
    const std::size_t names = Access::NameBuckets(index);
    const std::size_t aliases = Access::AliasBuckets(index);
    index.AddTable(kAddedTable, kAddedAlias);
    EXPECT_GT(Access::NameBuckets(index), names);
    EXPECT_GT(Access::AliasBuckets(index), aliases);
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// The ninth table makes clsSELECT index all its tables by name and by alias
// at once. When memory runs out on the way, the add fails and the index must
// keep nothing of what it got so far: a name indexed for the failed table
// would point at the position the next table takes, and a column naming the
// failed table would then get that table's prefix.
TEST(OutOfMemoryTableIndexTest, FailedNinthTableLeavesNoIndexEntry) {
    std::size_t failedAdds = 0;
    Sweep([&](Failing failing, std::size_t n) {
        clsSELECT s;
        for (int i = 0; i < 8; ++i)
            s.AddTable("t" + std::to_string(i), "a" + std::to_string(i));
        const ArmedRun run = RunArmed(failing, n, [&] { s.AddTable("x", "xa"); });
        if (run.outcome == Outcome::Completed) return false;
        if (run.outcome != Outcome::BadAlloc) {
            ADD_FAILURE() << "N = " << n << ": the add " << Describe(run.outcome);
            return false;
        }
        ++failedAdds;
        s.AddTable("y", "ya");
        s.AddSelectColumn("c", "x");
        s.AddSelectColumn("d", {}, {}, "xa");
        s.AddSelectColumn("e", "y");
        s.AddSelectColumn("f", {}, {}, "a7");
        EXPECT_EQ(
            "[SELECT c, d, ya.e, a7.f FROM t0  a0,  t1  a1,  t2  a2,  t3  a3,  t4  a4,  "
            "t5  a5,  t6  a6,  t7  a7,  y  ya]",
            "[" + s.BuildSELECT() + "]")
            << "N = " << n;
        return !::testing::Test::HasFailure();
    });
    // The growth of the table list and at least one step of the indexing.
    EXPECT_GT(failedAdds, 2u);
}

// AddRow allocates its list of row ends on the first call: a failure leaves
// the values one row, which then ends as it would have.
TEST(OutOfMemoryRowsTest, FailedAddRowLeavesTheRowsAsTheyWere) {
    std::size_t failedAdds = 0;
    Sweep([&](Failing failing, std::size_t n) {
        clsINSERT i;
        i.AddTable("t");
        i.AddValue("x");
        const ArmedRun run = RunArmed(failing, n, [&] { i.AddRow(); });
        if (run.outcome == Outcome::Completed) return false;
        EXPECT_EQ(Outcome::BadAlloc, run.outcome) << "N = " << n;
        ++failedAdds;
        EXPECT_EQ("[INSERT INTO t VALUES('x')]", "[" + i.BuildINSERT() + "]");
        i.AddRow();
        i.AddValue("y");
        EXPECT_EQ("[INSERT INTO t VALUES('x'), ('y')]", "[" + i.BuildINSERT() + "]");
        return !::testing::Test::HasFailure();
    });
    EXPECT_GT(failedAdds, 0u);
}

// The same for joined tables, which keep an index of their own.
TEST(OutOfMemoryTableIndexTest, FailedNinthJoinLeavesNoIndexEntry) {
    std::size_t failedAdds = 0;
    Sweep([&](Failing failing, std::size_t n) {
        clsSELECT s;
        s.AddTable("t");
        for (int i = 0; i < 8; ++i)
            s.AddJoin(jnCross, "j" + std::to_string(i), "a" + std::to_string(i));
        const ArmedRun run = RunArmed(failing, n, [&] { s.AddJoin(jnCross, "x", "xa"); });
        if (run.outcome == Outcome::Completed) return false;
        if (run.outcome != Outcome::BadAlloc) {
            ADD_FAILURE() << "N = " << n << ": the add " << Describe(run.outcome);
            return false;
        }
        ++failedAdds;
        s.AddJoin(jnCross, "y", "ya");
        s.AddSelectColumn("c", "x");
        s.AddSelectColumn("d", {}, {}, "xa");
        s.AddSelectColumn("e", "y");
        s.AddSelectColumn("f", {}, {}, "a7");
        EXPECT_EQ(
            "[SELECT c, d, ya.e, a7.f FROM t  CROSS JOIN j0 a0 CROSS JOIN j1 a1 CROSS JOIN j2 a2 "
            "CROSS JOIN j3 a3 CROSS JOIN j4 a4 CROSS JOIN j5 a5 CROSS JOIN j6 a6 CROSS JOIN j7 a7 "
            "CROSS JOIN y ya]",
            "[" + s.BuildSELECT() + "]")
            << "N = " << n;
        return !::testing::Test::HasFailure();
    });
    EXPECT_GT(failedAdds, 2u);
}

}  // namespace
}  // namespace tolvane
