// Inputs of the benchmark workloads, the code that hands them to the
// builders, and the hand-written reference that writes the same statements
// with plain std::string code.
//
// Every input is generated deterministically, so the builders, the reference
// and the memory report see the same data in every run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <tolvane/SqlRender.h>
#include <tolvane/clsDELETE.h>
#include <tolvane/clsINSERT.h>
#include <tolvane/clsSELECT.h>

namespace tolvane::bench {

// The largest list a build accepts.
inline constexpr std::size_t kFullSize = detail::kMaxListEntries;

// ---- SELECT shapes (W1, W4 and the scaled W1) -----------------------------

struct TableSpec {
    std::string name;
    std::string alias;
};

// A column of one of the tables: resolved by the table's name or by its
// alias, so both searches are exercised.
struct ColumnSpec {
    std::string name;
    std::string alias;
    std::size_t table;
    bool byAlias;
};

// Three kinds of condition, as a typical WHERE clause has them.
enum class ConditionKind { Text, Number, Like };

struct ConditionSpec {
    ColumnSpec column;
    ConditionKind kind;
    std::string text;  // Text and Like
    long long number;  // Number
};

struct OrderSpec {
    ColumnSpec column;
    SqlOrder order;
};

struct SelectInput {
    std::vector<TableSpec> tables;
    std::vector<ColumnSpec> columns;
    std::vector<ConditionSpec> conditions;
    std::vector<OrderSpec> orders;
};

// Two aliased tables, then the given number of select columns, conditions
// (text, number and LIKE in turn) and order columns.
//   MakeSelect(5, 3, 2)   W1: a typical SELECT
//   MakeSelect(N, N, 0)   W4: many select columns and conditions
//   MakeSelect(N, N, N)   W1 scaled to N entries per list
SelectInput MakeSelect(std::size_t columns, std::size_t conditions, std::size_t orders);

void Fill(clsSELECT& sql, const SelectInput& in);
std::string BaselineSelect(const SelectInput& in);
// The statement of BuildSELECTWithParameters(SqlDialect::PostgreSQL): "$1",
// "$2", ... in place of the condition values, which become the parameters.
SqlStatement BaselineSelectParameters(const SelectInput& in);

// ---- DELETE (the W1 conditions) -------------------------------------------

// One aliased table and the conditions of a SELECT input, every column
// prefixed with the table's alias (a DELETE has no column aliases).
struct DeleteInput {
    TableSpec table;
    std::vector<ConditionSpec> conditions;
};

DeleteInput MakeDelete(const SelectInput& in);
void Fill(clsDELETE& sql, const DeleteInput& in);
std::string BaselineDelete(const DeleteInput& in);

// ---- INSERT of texts (W2) -------------------------------------------------

struct TextInsertInput {
    std::string table;
    std::vector<std::string> values;  // 64 bytes each, an apostrophe in every fourth
};

TextInsertInput MakeTextInsert(std::size_t values);
void Fill(clsINSERT& sql, const TextInsertInput& in);
std::string BaselineTextInsert(const TextInsertInput& in);

// ---- INSERT of numeric texts (W3) -----------------------------------------

struct NumberSpec {
    std::string text;  // signs, grouping marks, fractions and exponents
    SqlDataType type;  // dtNumber or dtStandard
};

struct NumberInsertInput {
    std::string table;
    std::vector<NumberSpec> values;
};

NumberInsertInput MakeNumberInsert(std::size_t values);
void Fill(clsINSERT& sql, const NumberInsertInput& in);
std::string BaselineNumberInsert(const NumberInsertInput& in);
// The baseline's text of one value, written over `out`.
void BaselineNumberText(std::string& out, const NumberSpec& value);

// ---- Table resolution (W5) ------------------------------------------------

// "Table_0" ... with aliases "t0" ...; the columns all name the last table.
std::vector<TableSpec> MakeTables(std::size_t count);
std::vector<std::string> MakeColumnNames(std::size_t count);

// ---- Sizes for the memory report ------------------------------------------

// The bytes of text and value a builder has to keep for an input, and the
// number of list entries it keeps them in.
struct StoredSize {
    std::size_t bytes = 0;
    std::size_t entries = 0;
};
StoredSize Stored(const SelectInput& in);
StoredSize Stored(const TextInsertInput& in);

}  // namespace tolvane::bench
