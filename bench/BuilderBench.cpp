// Build times of the statement builders next to the hand-written reference,
// the same statements written with fmt, and a plain memcpy of the output
// bytes.
//
// Before anything is timed, every builder workload is built once and
// compared with the reference texts; the run aborts when they differ, since
// a faster wrong statement measures nothing.
//
//   W1      a typical SELECT                               Build vs reference, fmt
//   W1x/N   the W1 shape with N entries per list           per-entry growth
//   W2/N    INSERT of N 64-byte texts                      Build vs reference, fmt, memcpy
//   W3/N    INSERT of N numeric texts                      Build vs reference, fmt
//   W4/N    SELECT with N columns and N conditions         Build vs reference, fmt
//   D1      DELETE with the W1 conditions                  Build vs reference, fmt
//   W5      N column adds resolving the last of N tables   vs the same adds with one table
//
// Names ending in /Tolvane time a build of a builder filled beforehand;
// /FillBuild times what a caller pays per statement: construct, fill from
// the prepared inputs, build, destroy. W1 and W4 are also built as MySQL
// literals (/MySQL, the quoting scans for three characters) and with
// PostgreSQL parameters (/PgParams, "$n" placeholders), from filled and
// filled anew.
//
// Every benchmark reports the entries per list ("entries") and the bytes of
// the statement ("bytes") as counters, for the report that bench/run prints.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "FmtReference.h"
#include "Workloads.h"

namespace tolvane::bench {
namespace {

constexpr std::size_t kSmallSize = 1000;

// Inputs and filled builders, made on first use and kept for the whole run.
template <class Value, class Make>
const Value& Cached(std::map<std::size_t, std::unique_ptr<Value>>& cache, std::size_t size,
                    Make&& make) {
    auto& slot = cache[size];
    if (!slot) slot = std::make_unique<Value>(make(size));
    return *slot;
}

const SelectInput& TypicalSelectInput() {
    static const SelectInput in = MakeSelect(5, 3, 2);
    return in;
}

const SelectInput& ScaledSelectInput(std::size_t n) {
    static std::map<std::size_t, std::unique_ptr<SelectInput>> cache;
    return Cached(cache, n, [](std::size_t k) { return MakeSelect(k, k, k); });
}

const SelectInput& WideSelectInput(std::size_t n) {
    static std::map<std::size_t, std::unique_ptr<SelectInput>> cache;
    return Cached(cache, n, [](std::size_t k) { return MakeSelect(k, k, 0); });
}

const TextInsertInput& TextInput(std::size_t n) {
    static std::map<std::size_t, std::unique_ptr<TextInsertInput>> cache;
    return Cached(cache, n, MakeTextInsert);
}

const NumberInsertInput& NumberInput(std::size_t n) {
    static std::map<std::size_t, std::unique_ptr<NumberInsertInput>> cache;
    return Cached(cache, n, MakeNumberInsert);
}

template <class Builder, class Input>
std::unique_ptr<Builder> Filled(const Input& in) {
    auto sql = std::make_unique<Builder>();
    Fill(*sql, in);
    return sql;
}

// One filled builder per input, keyed by the input's address.
template <class Builder, class Input>
const Builder& FilledFor(const Input& in) {
    static std::map<const Input*, std::unique_ptr<Builder>> cache;
    auto& slot = cache[&in];
    if (!slot) slot = Filled<Builder>(in);
    return *slot;
}

std::string Build(const clsSELECT& sql) {
    return sql.BuildSELECT();
}
std::string Build(const clsINSERT& sql) {
    return sql.BuildINSERT();
}
std::string Build(const clsDELETE& sql) {
    return sql.BuildDELETE();
}
std::string BuildMySql(const clsSELECT& sql) {
    return sql.BuildSELECT(SqlDialect::MySQL);
}
SqlStatement BuildPgParams(const clsSELECT& sql) {
    return sql.BuildSELECTWithParameters(SqlDialect::PostgreSQL);
}

const std::string& TextOf(const std::string& text) {
    return text;
}
const std::string& TextOf(const SqlStatement& st) {
    return st.text;
}

const DeleteInput& TypicalDeleteInput() {
    static const DeleteInput in = MakeDelete(TypicalSelectInput());
    return in;
}

void SetCounters(benchmark::State& state, std::size_t entries, std::size_t bytes) {
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["bytes"] = static_cast<double>(bytes);
}

template <class Builder, class Input, class BuildFn>
void TimeBuild(benchmark::State& state, const Input& in, std::size_t entries, BuildFn&& build) {
    const Builder& sql = FilledFor<Builder>(in);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto built = build(sql);
        bytes = TextOf(built).size();
        benchmark::DoNotOptimize(TextOf(built).data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, entries, bytes);
}
template <class Builder, class Input>
void TimeBuild(benchmark::State& state, const Input& in, std::size_t entries) {
    TimeBuild<Builder>(state, in, entries, [](const Builder& sql) { return Build(sql); });
}

// The whole cost of a statement: a new builder, filled, built and destroyed.
template <class Builder, class Input, class BuildFn>
void TimeFillBuild(benchmark::State& state, const Input& in, std::size_t entries, BuildFn&& build) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        Builder sql;
        Fill(sql, in);
        auto built = build(sql);
        bytes = TextOf(built).size();
        benchmark::DoNotOptimize(TextOf(built).data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, entries, bytes);
}
template <class Builder, class Input>
void TimeFillBuild(benchmark::State& state, const Input& in, std::size_t entries) {
    TimeFillBuild<Builder>(state, in, entries, [](const Builder& sql) { return Build(sql); });
}

template <class Input, class Baseline>
void TimeBaseline(benchmark::State& state, const Input& in, std::size_t entries,
                  Baseline&& baseline) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = baseline(in);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, entries, bytes);
}

std::size_t Arg(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0));
}

// ---- W1 -------------------------------------------------------------------

void W1_Tolvane(benchmark::State& state) {
    TimeBuild<clsSELECT>(state, TypicalSelectInput(), 5);
}
void W1_Baseline(benchmark::State& state) {
    TimeBaseline(state, TypicalSelectInput(), 5, BaselineSelect);
}
void W1_Fmt(benchmark::State& state) {
    TimeBaseline(state, TypicalSelectInput(), 5, FmtTypicalSelect);
}
void W1_FmtRuntime(benchmark::State& state) {
    TimeBaseline(state, TypicalSelectInput(), 5, FmtTypicalSelectRuntime);
}
void W1_FillBuild(benchmark::State& state) {
    TimeFillBuild<clsSELECT>(state, TypicalSelectInput(), 5);
}
void W1_MySql(benchmark::State& state) {
    TimeBuild<clsSELECT>(state, TypicalSelectInput(), 5, BuildMySql);
}
void W1_MySqlFillBuild(benchmark::State& state) {
    TimeFillBuild<clsSELECT>(state, TypicalSelectInput(), 5, BuildMySql);
}
void W1_PgParams(benchmark::State& state) {
    TimeBuild<clsSELECT>(state, TypicalSelectInput(), 5, BuildPgParams);
}
void W1_PgParamsFillBuild(benchmark::State& state) {
    TimeFillBuild<clsSELECT>(state, TypicalSelectInput(), 5, BuildPgParams);
}
void W1x_Tolvane(benchmark::State& state) {
    TimeBuild<clsSELECT>(state, ScaledSelectInput(Arg(state)), Arg(state));
}
void W1x_Baseline(benchmark::State& state) {
    TimeBaseline(state, ScaledSelectInput(Arg(state)), Arg(state), BaselineSelect);
}

// ---- W2 -------------------------------------------------------------------

void W2_Tolvane(benchmark::State& state) {
    TimeBuild<clsINSERT>(state, TextInput(Arg(state)), Arg(state));
}
void W2_Baseline(benchmark::State& state) {
    TimeBaseline(state, TextInput(Arg(state)), Arg(state), BaselineTextInsert);
}
void W2_Fmt(benchmark::State& state) {
    TimeBaseline(state, TextInput(Arg(state)), Arg(state), FmtTextInsert);
}
void W2_FillBuild(benchmark::State& state) {
    TimeFillBuild<clsINSERT>(state, TextInput(Arg(state)), Arg(state));
}
// Copying as many bytes as the statement has, between two buffers that
// already exist: what no builder can beat.
void W2_Memcpy(benchmark::State& state) {
    const std::string source = BaselineTextInsert(TextInput(Arg(state)));
    std::string target(source.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, Arg(state), source.size());
}

// ---- W3 -------------------------------------------------------------------

void W3_Tolvane(benchmark::State& state) {
    TimeBuild<clsINSERT>(state, NumberInput(Arg(state)), Arg(state));
}
void W3_Baseline(benchmark::State& state) {
    TimeBaseline(state, NumberInput(Arg(state)), Arg(state), BaselineNumberInsert);
}

void W3_Fmt(benchmark::State& state) {
    TimeBaseline(state, NumberInput(Arg(state)), Arg(state), FmtNumberInsert);
}
void W3_FillBuild(benchmark::State& state) {
    TimeFillBuild<clsINSERT>(state, NumberInput(Arg(state)), Arg(state));
}

// ---- W4 -------------------------------------------------------------------

void W4_Tolvane(benchmark::State& state) {
    TimeBuild<clsSELECT>(state, WideSelectInput(Arg(state)), Arg(state));
}
void W4_Baseline(benchmark::State& state) {
    TimeBaseline(state, WideSelectInput(Arg(state)), Arg(state), BaselineSelect);
}

void W4_Fmt(benchmark::State& state) {
    TimeBaseline(state, WideSelectInput(Arg(state)), Arg(state), FmtSelect);
}
void W4_FillBuild(benchmark::State& state) {
    TimeFillBuild<clsSELECT>(state, WideSelectInput(Arg(state)), Arg(state));
}
void W4_MySql(benchmark::State& state) {
    TimeBuild<clsSELECT>(state, WideSelectInput(Arg(state)), Arg(state), BuildMySql);
}
void W4_MySqlFillBuild(benchmark::State& state) {
    TimeFillBuild<clsSELECT>(state, WideSelectInput(Arg(state)), Arg(state), BuildMySql);
}
void W4_PgParams(benchmark::State& state) {
    TimeBuild<clsSELECT>(state, WideSelectInput(Arg(state)), Arg(state), BuildPgParams);
}
void W4_PgParamsFillBuild(benchmark::State& state) {
    TimeFillBuild<clsSELECT>(state, WideSelectInput(Arg(state)), Arg(state), BuildPgParams);
}

// ---- D1 -------------------------------------------------------------------

void D1_Tolvane(benchmark::State& state) {
    TimeBuild<clsDELETE>(state, TypicalDeleteInput(), 3);
}
void D1_Baseline(benchmark::State& state) {
    TimeBaseline(state, TypicalDeleteInput(), 3, BaselineDelete);
}
void D1_Fmt(benchmark::State& state) {
    TimeBaseline(state, TypicalDeleteInput(), 3, FmtDelete);
}
void D1_FillBuild(benchmark::State& state) {
    TimeFillBuild<clsDELETE>(state, TypicalDeleteInput(), 3);
}

// ---- W5 -------------------------------------------------------------------
// Only the column adds are timed; the tables are added (and the builder
// destroyed) with the clock paused, so the two runs differ in nothing but the
// number of tables a column's table is resolved among.

void TimeColumnAdds(benchmark::State& state, std::size_t tableCount) {
    const std::vector<TableSpec> tables = MakeTables(tableCount);
    const std::vector<std::string> columns = MakeColumnNames(kFullSize);
    const std::string& last = tables.back().name;
    for (auto _ : state) {
        state.PauseTiming();
        auto sql = std::make_unique<clsSELECT>();
        for (const TableSpec& t : tables)
            sql->AddTable(t.name, t.alias);
        state.ResumeTiming();
        for (const std::string& c : columns)
            sql->AddSelectColumn(c, last);
        state.PauseTiming();
        sql.reset();
        state.ResumeTiming();
    }
    SetCounters(state, columns.size(), 0);
}

void W5_Tolvane(benchmark::State& state) {
    TimeColumnAdds(state, kFullSize);
}
void W5_SingleTable(benchmark::State& state) {
    TimeColumnAdds(state, 1);
}
// The whole fill as a caller sees it: every table, then every column.
void W5_Fill(benchmark::State& state) {
    const std::vector<TableSpec> tables = MakeTables(kFullSize);
    const std::vector<std::string> columns = MakeColumnNames(kFullSize);
    const std::string& last = tables.back().name;
    for (auto _ : state) {
        clsSELECT sql;
        for (const TableSpec& t : tables)
            sql.AddTable(t.name, t.alias);
        for (const std::string& c : columns)
            sql.AddSelectColumn(c, last);
        benchmark::DoNotOptimize(&sql);
    }
    SetCounters(state, columns.size(), 0);
}

// ---- Registration ---------------------------------------------------------

constexpr auto kUnit = benchmark::kMicrosecond;
const auto kSmall = static_cast<std::int64_t>(kSmallSize);
const auto kFull = static_cast<std::int64_t>(kFullSize);

constexpr auto kNano = benchmark::kNanosecond;
BENCHMARK(W1_Tolvane)->Name("W1/Tolvane")->Unit(kNano);
BENCHMARK(W1_Baseline)->Name("W1/Baseline")->Unit(kNano);
BENCHMARK(W1_Fmt)->Name("W1/Fmt")->Unit(kNano);
BENCHMARK(W1_FmtRuntime)->Name("W1/FmtRuntime")->Unit(kNano);
BENCHMARK(W1_FillBuild)->Name("W1/FillBuild")->Unit(kNano);
BENCHMARK(W1_MySql)->Name("W1/MySQL")->Unit(kNano);
BENCHMARK(W1_MySqlFillBuild)->Name("W1/MySQLFillBuild")->Unit(kNano);
BENCHMARK(W1_PgParams)->Name("W1/PgParams")->Unit(kNano);
BENCHMARK(W1_PgParamsFillBuild)->Name("W1/PgParamsFillBuild")->Unit(kNano);
BENCHMARK(W1x_Tolvane)->Name("W1x/Tolvane")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
BENCHMARK(W1x_Baseline)->Name("W1x/Baseline")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
BENCHMARK(W2_Tolvane)->Name("W2/Tolvane")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
BENCHMARK(W2_Baseline)->Name("W2/Baseline")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
BENCHMARK(W2_Fmt)->Name("W2/Fmt")->Arg(kFull)->Unit(kUnit);
BENCHMARK(W2_FillBuild)->Name("W2/FillBuild")->Arg(kFull)->Unit(kUnit);
BENCHMARK(W2_Memcpy)->Name("W2/Memcpy")->Arg(kFull)->Unit(kUnit);
BENCHMARK(W3_Tolvane)->Name("W3/Tolvane")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
BENCHMARK(W3_Baseline)->Name("W3/Baseline")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
BENCHMARK(W3_Fmt)->Name("W3/Fmt")->Arg(kFull)->Unit(kUnit);
BENCHMARK(W3_FillBuild)->Name("W3/FillBuild")->Arg(kFull)->Unit(kUnit);
BENCHMARK(W4_Tolvane)->Name("W4/Tolvane")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
BENCHMARK(W4_Baseline)->Name("W4/Baseline")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
BENCHMARK(W4_Fmt)->Name("W4/Fmt")->Arg(kFull)->Unit(kUnit);
BENCHMARK(W4_FillBuild)->Name("W4/FillBuild")->Arg(kFull)->Unit(kUnit);
BENCHMARK(W4_MySql)->Name("W4/MySQL")->Arg(kFull)->Unit(kUnit);
BENCHMARK(W4_MySqlFillBuild)->Name("W4/MySQLFillBuild")->Arg(kFull)->Unit(kUnit);
BENCHMARK(W4_PgParams)->Name("W4/PgParams")->Arg(kFull)->Unit(kUnit);
BENCHMARK(W4_PgParamsFillBuild)->Name("W4/PgParamsFillBuild")->Arg(kFull)->Unit(kUnit);
BENCHMARK(D1_Tolvane)->Name("D1/Tolvane")->Unit(kNano);
BENCHMARK(D1_Baseline)->Name("D1/Baseline")->Unit(kNano);
BENCHMARK(D1_Fmt)->Name("D1/Fmt")->Unit(kNano);
BENCHMARK(D1_FillBuild)->Name("D1/FillBuild")->Unit(kNano);
BENCHMARK(W5_Tolvane)->Name("W5/Tolvane")->Unit(kUnit);
BENCHMARK(W5_SingleTable)->Name("W5/SingleTable")->Unit(kUnit);
BENCHMARK(W5_Fill)->Name("W5/Fill")->Unit(kUnit);

// ---- The equality check ---------------------------------------------------

bool Same(const char* name, const std::string& built, const std::string& expected) {
    if (!built.empty() && built == expected) return true;
    std::size_t at = 0;
    while (at < built.size() && at < expected.size() && built[at] == expected[at])
        ++at;
    const std::size_t from = at < 40 ? 0 : at - 40;
    std::fprintf(stderr,
                 "%s: the builder's statement differs from the reference at byte %zu "
                 "(builder %zu bytes, reference %zu bytes)\n  builder:   [%.80s]\n"
                 "  reference: [%.80s]\n",
                 name, at, built.size(), expected.size(),
                 built.size() > from ? built.c_str() + from : "",
                 expected.size() > from ? expected.c_str() + from : "");
    return false;
}

bool Same(const char* name, const SqlStatement& built, const SqlStatement& expected) {
    if (!Same(name, built.text, expected.text)) return false;
    if (built.parameters == expected.parameters) return true;
    std::fprintf(stderr, "%s: the builder's parameters differ from the reference's\n", name);
    return false;
}

// The builders against the hand-written reference, fmt against the builders,
// and a fill and build of a new builder against the one filled beforehand.
bool CheckOutputs() {
    const SelectInput& w1 = TypicalSelectInput();
    const DeleteInput& d1 = TypicalDeleteInput();
    const clsSELECT& w1Sql = FilledFor<clsSELECT>(w1);
    const clsDELETE& d1Sql = FilledFor<clsDELETE>(d1);
    clsSELECT w1Again;
    Fill(w1Again, w1);
    clsDELETE d1Again;
    Fill(d1Again, d1);
    // The inputs hold no backslash and no NUL, so MySQL literals are the
    // Standard ones: the row times the wider scan, not other text.
    bool ok = Same("W1", Build(w1Sql), BaselineSelect(w1));
    ok = Same("W1 fmt", FmtTypicalSelect(w1), Build(w1Sql)) && ok;
    ok = Same("W1 fmt at run time", FmtTypicalSelectRuntime(w1), Build(w1Sql)) && ok;
    ok = Same("W1 fill and build", Build(w1Again), Build(w1Sql)) && ok;
    ok = Same("W1 MySQL", BuildMySql(w1Sql), BaselineSelect(w1)) && ok;
    ok = Same("W1 PostgreSQL parameters", BuildPgParams(w1Sql), BaselineSelectParameters(w1)) && ok;
    ok = Same("D1", Build(d1Sql), BaselineDelete(d1)) && ok;
    ok = Same("D1 fmt", FmtDelete(d1), Build(d1Sql)) && ok;
    ok = Same("D1 fill and build", Build(d1Again), Build(d1Sql)) && ok;
    for (const std::size_t n : {kSmallSize, kFullSize}) {
        std::string size(1, '/');
        size.append(std::to_string(n));
        const auto name = [&](const char* id) { return id + size; };
        ok = Same(name("W1x").c_str(), Build(FilledFor<clsSELECT>(ScaledSelectInput(n))),
                  BaselineSelect(ScaledSelectInput(n))) &&
             ok;
        ok = Same(name("W2").c_str(), Build(FilledFor<clsINSERT>(TextInput(n))),
                  BaselineTextInsert(TextInput(n))) &&
             ok;
        ok = Same(name("W3").c_str(), Build(FilledFor<clsINSERT>(NumberInput(n))),
                  BaselineNumberInsert(NumberInput(n))) &&
             ok;
        ok = Same(name("W4").c_str(), Build(FilledFor<clsSELECT>(WideSelectInput(n))),
                  BaselineSelect(WideSelectInput(n))) &&
             ok;
    }
    const clsINSERT& w2Sql = FilledFor<clsINSERT>(TextInput(kFullSize));
    const clsINSERT& w3Sql = FilledFor<clsINSERT>(NumberInput(kFullSize));
    const clsSELECT& w4Sql = FilledFor<clsSELECT>(WideSelectInput(kFullSize));
    ok = Same("W2 fmt", FmtTextInsert(TextInput(kFullSize)), Build(w2Sql)) && ok;
    ok = Same("W3 fmt", FmtNumberInsert(NumberInput(kFullSize)), Build(w3Sql)) && ok;
    ok = Same("W4 fmt", FmtSelect(WideSelectInput(kFullSize)), Build(w4Sql)) && ok;
    ok = Same("W4 MySQL", BuildMySql(w4Sql), BaselineSelect(WideSelectInput(kFullSize))) && ok;
    ok = Same("W4 PostgreSQL parameters", BuildPgParams(w4Sql),
              BaselineSelectParameters(WideSelectInput(kFullSize))) &&
         ok;
    return ok;
}

}  // namespace
}  // namespace tolvane::bench

int main(int argc, char** argv) {
    if (!tolvane::bench::CheckOutputs()) {
        std::fprintf(stderr, "aborting: builders and reference disagree, nothing was timed\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
