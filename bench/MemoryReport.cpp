// Heap use of a builder holding the W2 and W4 workloads, next to the bytes
// of text and value it has to keep.
//
// Every global operator new and delete of this program is counted by the
// usable size of its block, so the figures include the allocator's rounding
// but not its bookkeeping. Printed as one JSON object for bench/run:
//
//   {"W2": {"stored": ..., "entries": ..., "held": ..., "peakFill": ...,
//           "peakBuild": ..., "output": ...}, "W4": {...}}
//
//   stored     bytes of text and value handed to the builder
//   entries    list entries they are kept in
//   held       heap bytes the filled builder holds
//   peakFill   the highest heap use while filling (vectors growing included)
//   peakBuild  the highest heap use while building, the statement included
//   output     bytes of the statement
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "Workloads.h"

namespace {

// Single-threaded program: plain counters suffice.
std::size_t g_live = 0;
std::size_t g_peak = 0;

void* Counted(void* p) {
    if (p == nullptr) return nullptr;
    g_live += malloc_usable_size(p);
    if (g_live > g_peak) g_peak = g_live;
    return p;
}

void Release(void* p) noexcept {
    if (p == nullptr) return;
    g_live -= malloc_usable_size(p);
    std::free(p);
}

void* Allocate(std::size_t n) {
    void* p = Counted(std::malloc(n == 0 ? 1 : n));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* AllocateAligned(std::size_t n, std::align_val_t align) {
    const auto a = static_cast<std::size_t>(align);
    void* p = Counted(std::aligned_alloc(a, (n + a - 1) / a * a));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return Counted(std::malloc(n == 0 ? 1 : n));
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Counted(std::malloc(n == 0 ? 1 : n));
}
void* operator new(std::size_t n, std::align_val_t a) {
    return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return AllocateAligned(n, a);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}

namespace {

struct Figures {
    tolvane::bench::StoredSize stored;
    std::size_t held = 0;
    std::size_t peakFill = 0;
    std::size_t peakBuild = 0;
    std::size_t output = 0;
};

template <class Builder, class Input, class BuildFn>
Figures Measure(const Input& in, BuildFn build) {
    Figures f;
    f.stored = tolvane::bench::Stored(in);
    const std::size_t before = g_live;
    {
        g_peak = g_live;
        Builder sql;
        Fill(sql, in);
        f.held = g_live - before;
        f.peakFill = g_peak - before;
        g_peak = g_live;
        const std::string text = build(sql);
        f.output = text.size();
        f.peakBuild = g_peak - before;
    }
    return f;
}

void Print(const char* name, const Figures& f, bool last) {
    std::printf(
        "  \"%s\": {\"stored\": %zu, \"entries\": %zu, \"held\": %zu, \"peakFill\": %zu, "
        "\"peakBuild\": %zu, \"output\": %zu}%s\n",
        name, f.stored.bytes, f.stored.entries, f.held, f.peakFill, f.peakBuild, f.output,
        last ? "" : ",");
}

}  // namespace

int main() {
    using namespace tolvane;
    using namespace tolvane::bench;
    const TextInsertInput w2 = MakeTextInsert(kFullSize);
    const SelectInput w4 = MakeSelect(kFullSize, kFullSize, 0);
    const Figures f2 =
        Measure<clsINSERT>(w2, [](const clsINSERT& sql) { return sql.BuildINSERT(); });
    const Figures f4 =
        Measure<clsSELECT>(w4, [](const clsSELECT& sql) { return sql.BuildSELECT(); });
    if (f2.output == 0 || f4.output == 0) {
        std::fprintf(stderr, "memory report: a build returned the empty text\n");
        return 1;
    }
    std::printf("{\n");
    Print("W2", f2, false);
    Print("W4", f4, true);
    std::printf("}\n");
    return 0;
}
