// The engine a statement is written for, and a statement whose values are
// bound parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

// The engine a statement is written for. Standard is the builders' own
// output, standard SQL string literals; the others change only what the
// engine would read differently:
//
//                     SQLite           PostgreSQL       MySQL
//   dtString          'it''s'          'it''s'; with a  'it''s', \ doubled,
//                                      \: E'C:\\temp'   NUL as \0
//   NUL in a text     the build fails  the build fails  \0
//   dtDate            'yyyy-mm-dd'     'yyyy-mm-dd'     'yyyy-mm-dd'
//   year not 1-9999   the build fails  the build fails  the build fails
//   dtBoolean         1 / 0            TRUE / FALSE     1 / 0
//   dtStandard        '1,234.50'       '1,234.50'       '1,234.50'
//   clsUPDATE         UPDATE t AS a SET v = ...  (SET columns unqualified)
//                                                       UPDATE t a SET a.v = ...
//   clsDELETE         DELETE FROM t AS a ...            DELETE a FROM t AS a ...
//
// What the literals assume of the session they run in, which parameters do
// not (postgresql::CheckLiterals and mysql::CheckLiterals read it from a live
// connection and say whether it holds):
//   SQLite      nothing.
//   PostgreSQL  a client encoding in which every byte below 0x80 is a
//               character of its own (UTF8, SQL_ASCII, EUC_*, LATIN*, WIN*,
//               ...; not SJIS, BIG5, GBK, UHC, GB18030, JOHAB); either
//               standard_conforming_strings.
//   MySQL       a MySQL or MariaDB session whose sql_mode lacks
//               NO_BACKSLASH_ESCAPES, reading statements in a character set
//               in which no multi-byte character ends in the byte 0x5C
//               (utf8mb4, latin1, ...; not gbk, big5, sjis, cp932, gb18030).
//   Standard    a backslash that is an ordinary character: PostgreSQL with
//               standard_conforming_strings on (and DateStyle's MDY order
//               for its dates), MySQL and MariaDB under NO_BACKSLASH_ESCAPES
//               (whose DATE reads no 'mm/dd/yyyy', and which takes no
//               DELETE FROM t a), SQLite; the same encodings as above.
enum class SqlDialect : std::uint8_t { Standard, SQLite, PostgreSQL, MySQL };

// One bound value of a statement built with parameters.
//   Text     the text form unchanged (any bytes, NUL included), or the
//            Standard form of a dtStandard value ("1,234.50")
//   Number   the General form ("1234.5")
//   Date     yyyy-mm-dd
//   Boolean  "1" or "0"
//   DateTime yyyy-mm-dd hh:mm:ss, a date-time written by its kind
struct SqlParameter {
    enum class Type : std::uint8_t { Text, Number, Date, Boolean, DateTime };
    Type type;
    std::string text;
    friend bool operator==(const SqlParameter&, const SqlParameter&) = default;
};

// A statement whose values are placeholders: "?" for Standard, SQLite and
// MySQL, "$1", "$2", ... for PostgreSQL, one per parameter, in order.
//
// A build gives one only when the engine would find exactly those
// placeholders in its text. Names, custom conditions and raw values go into
// the text as they are, so a build with parameters fails (empty text, no
// parameters) when one of them holds what the dialect's engine reads as a
// placeholder outside quoted texts, quoted names and comments, which would
// take a parameter meant for another place: "?" for Standard and MySQL;
// "?", "?NNN", ":name", "@name" and "$name" for SQLite (a raw date-time's
// "13:05" is one); "$n" for PostgreSQL, inside a name too. It fails as well
// when a raw piece opens a quote or a comment that hides a placeholder of
// the builder's. "'why?'" is a quoted text and builds:
//   AddCustomCondition("owner = $1")    PostgreSQL  ->  {}
//   AddCustomCondition("note = 'why?'") SQLite      ->  "... WHERE note = 'why?' "
//
// A failed build gives an empty text, no parameters and, in `error`, one
// line that names what failed: the list, the 1-based position in it and
// the column where there is one, and the rule that was broken:
//   condition 2 (people.id): the text "abc" is no number
struct SqlStatement {
    std::string text;                      // empty when the build fails
    std::vector<SqlParameter> parameters;  // in the order of their placeholders
    std::string error = {};                // why the build failed; empty when it did not
    friend bool operator==(const SqlStatement&, const SqlStatement&) = default;
};

}  // namespace tolvane
