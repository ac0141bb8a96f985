// Build times of the statement builders next to the hand-written reference
// and a plain memcpy of the output bytes.
//
// Before anything is timed, every builder workload is built once and
// compared with the reference text; the run aborts when they differ, since a
// faster wrong statement measures nothing.
//
//   W1      a typical SELECT                               Build vs reference
//   W1x/N   the W1 shape with N entries per list           per-entry growth
//   W2/N    INSERT of N 64-byte texts                      Build vs reference, memcpy
//   W3/N    INSERT of N numeric texts                      Build vs reference
//   W4/N    SELECT with N columns and N conditions         Build vs reference
//   W5      N column adds resolving the last of N tables   vs the same adds with one table
//
// Every benchmark reports the entries per list ("entries") and the bytes of
// the statement ("bytes") as counters, for the report that bench/run prints.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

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

void SetCounters(benchmark::State& state, std::size_t entries, std::size_t bytes) {
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["bytes"] = static_cast<double>(bytes);
}

template <class Builder, class Input>
void TimeBuild(benchmark::State& state, const Input& in, std::size_t entries) {
    const Builder& sql = FilledFor<Builder>(in);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = Build(sql);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, entries, bytes);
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

// ---- W4 -------------------------------------------------------------------

void W4_Tolvane(benchmark::State& state) {
    TimeBuild<clsSELECT>(state, WideSelectInput(Arg(state)), Arg(state));
}
void W4_Baseline(benchmark::State& state) {
    TimeBaseline(state, WideSelectInput(Arg(state)), Arg(state), BaselineSelect);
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

BENCHMARK(W1_Tolvane)->Name("W1/Tolvane")->Unit(benchmark::kNanosecond);
BENCHMARK(W1_Baseline)->Name("W1/Baseline")->Unit(benchmark::kNanosecond);
BENCHMARK(W1x_Tolvane)->Name("W1x/Tolvane")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
BENCHMARK(W1x_Baseline)->Name("W1x/Baseline")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
BENCHMARK(W2_Tolvane)->Name("W2/Tolvane")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
BENCHMARK(W2_Baseline)->Name("W2/Baseline")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
BENCHMARK(W2_Memcpy)->Name("W2/Memcpy")->Arg(kFull)->Unit(kUnit);
BENCHMARK(W3_Tolvane)->Name("W3/Tolvane")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
BENCHMARK(W3_Baseline)->Name("W3/Baseline")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
BENCHMARK(W4_Tolvane)->Name("W4/Tolvane")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
BENCHMARK(W4_Baseline)->Name("W4/Baseline")->Arg(kSmall)->Arg(kFull)->Unit(kUnit);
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

bool CheckOutputs() {
    bool ok = Same("W1", Build(FilledFor<clsSELECT>(TypicalSelectInput())),
                   BaselineSelect(TypicalSelectInput()));
    for (const std::size_t n : {kSmallSize, kFullSize}) {
        std::string size(1, '/');
        size.append(std::to_string(n));
        ok = Same(("W1x" + size).c_str(), Build(FilledFor<clsSELECT>(ScaledSelectInput(n))),
                  BaselineSelect(ScaledSelectInput(n))) &&
             ok;
        ok = Same(("W2" + size).c_str(), Build(FilledFor<clsINSERT>(TextInput(n))),
                  BaselineTextInsert(TextInput(n))) &&
             ok;
        ok = Same(("W3" + size).c_str(), Build(FilledFor<clsINSERT>(NumberInput(n))),
                  BaselineNumberInsert(NumberInput(n))) &&
             ok;
        ok = Same(("W4" + size).c_str(), Build(FilledFor<clsSELECT>(WideSelectInput(n))),
                  BaselineSelect(WideSelectInput(n))) &&
             ok;
    }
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
