// The second reference of the benchmarks: every workload's statement written
// with fmt, as a C++ programmer writes it by hand: fmt::format_to into one
// fmt::memory_buffer, apostrophes doubled by a small formatter, the text
// returned as a std::string. Each gives exactly the builders' text.
//
// The format strings are compiled (FMT_COMPILE), fmt's fastest form: with
// fmt 9 here a format string parsed at run time costs about 30 ns per
// argument, three times the compiled W1.
#pragma once

#include <string>

#include "Workloads.h"

namespace tolvane::bench {

// W1 as one format string with the values as arguments; the input must have
// the W1 shape (two tables, five columns, three conditions, two orders).
std::string FmtTypicalSelect(const SelectInput& in);
// The same with the format string parsed at run time, for comparison.
std::string FmtTypicalSelectRuntime(const SelectInput& in);
// Any SELECT input, list by list (W4).
std::string FmtSelect(const SelectInput& in);
std::string FmtTextInsert(const TextInsertInput& in);
// The numeric texts read as the hand-written baseline reads them, the pieces
// written with fmt.
std::string FmtNumberInsert(const NumberInsertInput& in);
// The W1-shaped DELETE as one format string.
std::string FmtDelete(const DeleteInput& in);

}  // namespace tolvane::bench
