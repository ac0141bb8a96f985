// The rendering rules the builders share, for a caller's own use: the text
// form of a value, a value written for its data type code (and dialect), and
// a WHERE condition's operator and value. Separators are fixed ("." decimal,
// "," grouping, "/" date) and never follow the C or C++ locale.
#pragma once

#include <string>
#include <string_view>

#include "SqlStatement.h"
#include "SqlValue.h"
#include "TolvaneExport.h"

namespace tolvane {

// The text form of a value, where every rendering starts:
//   nothing -> ""          text -> the text, unchanged
//   42 -> "42"             -1234.5 -> "-1234.5" (shortest exact text, no exponent)
//   true -> "True"         NaN, infinities -> "NaN", "Infinity", "-Infinity"
//   date -> "2024-03-01"   date with time -> "2024-03-01 13:05:00"
// Throws SqlRenderError for a null.
TOLVANE_API std::string TextForm(const SqlValue& varVal);

// The SQL text of a value for its data type code, possibly empty.
//   bDoNotTranslate true: the text form, unchanged and unquoted, for any code.
//   empty text form:      "" for every code.
//   dtString   O'Brien      -> 'O''Brien'
//   dtNumber   1,234.50     -> 1234.5        (exact decimal, plain notation)
//   dtDate     2024-03-01   -> '03/01/2024'  (a text that is no date: quoted as is)
//   dtStandard 1234.567     -> 1,234.57      (half away from zero)
//   dtBoolean  True/-1/2    -> 1; False/0 -> 0
//   other code              -> ""
// A text reads as a number when it is an optional sign, digits with at most
// one "." (a "," between two digits before it is a grouping mark) and an
// optional exponent, blanks around it dropped, and the decimal exponent of
// its leading digit lies between -324 and 308: 1e308 reads, 1e309 and 1e-325
// do not, and fail dtNumber and dtStandard. NaN and the infinities are no
// number, and NaN is no boolean either.
// Throws SqlRenderError for a null, for dtNumber/dtStandard text that is no
// number, and for dtBoolean values that are no boolean.
TOLVANE_API std::string RenderValue(const SqlValue& varVal, SqlDataType eValDataType,
                                    bool bDoNotTranslate);

// "=", "<=", ">=", "<", ">", "<>", "LIKE", "IS NULL", "IS NOT NULL" for codes
// 1 to 9; "" for any other code.
TOLVANE_API std::string OperatorText(SqlOperator eOperator);

// The comparison tail of a condition, written directly after the column:
// for codes 1 to 9 " ", the operator text, " ", then the rendered value
// (" = 'abc'", " IS NULL " for an empty value); for any other code the
// rendered value alone ("'abc'"). Throws as RenderValue does.
TOLVANE_API std::string RenderComparison(SqlOperator eOperator, const SqlValue& varVal,
                                         SqlDataType eValDataType, bool bDoNotTranslate);

// RenderValue for a dialect (see SqlDialect); Standard gives exactly what the
// overload without a dialect gives. Throws SqlRenderError as that one does,
// and also for a NUL byte in a quoted text under SQLite and PostgreSQL and for
// a date whose year lies outside 1 to 9999 under SQLite, PostgreSQL and MySQL,
// and for a dialect outside the enumeration.
//   RenderValue(R"(a\'b)", dtString, false, SqlDialect::MySQL)  -> 'a\\''b'
//   RenderValue(true, dtBoolean, false, SqlDialect::PostgreSQL) -> TRUE
TOLVANE_API std::string RenderValue(const SqlValue& varVal, SqlDataType eValDataType,
                                    bool bDoNotTranslate, SqlDialect dialect);

// The text with "%", "_" and the escape character itself each preceded by
// the escape character, for a LIKE pattern that finds the text literally:
//   EscapeLike("100%_!")  ->  "100!%!_!!"
// Write the escape character in the condition, as every engine takes it in
// every mode ("!" needs no escaping of its own in any quoting):
//   AddConditionText("title LIKE {} ESCAPE '!'", {"%" + EscapeLike(word) + "%"})
TOLVANE_API std::string EscapeLike(std::string_view text, char escape = '!');

// The name as one quoted identifier of the dialect: "..." with " doubled
// for Standard, SQLite and PostgreSQL, `...` with ` doubled for MySQL.
//   QuoteIdentifier("order", SqlDialect::SQLite)   ->  "order" (with the quotes)
//   QuoteIdentifier("my`col", SqlDialect::MySQL)   ->  `my``col`
// A dotted name is one identifier ("a.b" -> "\"a.b\""): quote each part to
// qualify. Throws SqlRenderError for an empty name or a NUL byte, which no
// engine takes in a name, for a name longer than the engine keeps
// (PostgreSQL 63 bytes, which it would cut with no more than a notice, so
// that two names became one; MySQL 64 characters), and for a dialect
// outside the enumeration.
TOLVANE_API std::string QuoteIdentifier(std::string_view name, SqlDialect dialect);

}  // namespace tolvane
