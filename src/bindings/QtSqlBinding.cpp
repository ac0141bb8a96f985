#include <tolvane/QtSqlBinding.h>

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QStringDecoder>
#include <QtCore/QTime>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>
#include <QtSql/QSqlField>
#include <QtSql/QSqlResult>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "DateText.h"
#include "Reasons.h"
#include "StatementText.h"
#include "WholeNumber.h"

namespace tolvane::qt {
namespace {

using detail::statementtext::DollarTagEnd;
using detail::statementtext::IsBlank;
using detail::statementtext::IsDigit;
using detail::statementtext::IsNameChar;
using detail::statementtext::IsNameStart;
using detail::statementtext::SkipBlockComment;
using detail::statementtext::SkipQuoted;

unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// ---- Texts --------------------------------------------------------------------

// Decodes a UTF-8 text into `out`, every character kept: a byte order mark
// at the start too (ConvertInitialBom), which QString::fromUtf8 drops.
// False when the text is not well-formed UTF-8 (an overlong form, a
// surrogate, a code point above U+10FFFF, a sequence cut short, at the end
// too), whose bytes QString would replace with U+FFFD; `invalidAt` is then
// the offset of the first byte that belongs to no well-formed sequence.
bool DecodeUtf8(std::string_view s, QString& out, std::size_t& invalidAt) {
    // Stateless: the text is whole, so a sequence cut short at its end is an
    // error rather than state kept for more bytes.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    out = decoder.decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
    if (!decoder.hasError()) return true;
    // The decoder tells no offset. Up to the first ill-formed sequence its
    // output encodes back to the same bytes, and there it holds U+FFFD
    // (EF BF BD), which the text does not: the first byte that differs lies
    // within that replacement character, whose first byte is the offset.
    const QByteArray encoded = out.toUtf8();
    const std::string_view back(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    const std::size_t n = std::min(s.size(), back.size());
    std::size_t at = 0;
    while (at < n && s[at] == back[at])
        ++at;
    while (at > 0 && at < back.size() && (Byte(back[at]) & 0xC0) == 0x80)
        --at;
    invalidAt = at;
    return false;
}

std::string ToStd(const QString& s) {
    const QByteArray bytes = s.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A driver's message on one line: without its closing newline, and with a
// newline inside it as "; ".
std::string OneLine(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    for (std::size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at))
        message.replace(at, 1, "; ");
    return message;
}

// ---- The drivers ----------------------------------------------------------------

enum class Engine : std::uint8_t { SQLite, PostgreSQL, MySQL };

// The engine of one of the drivers whose binding this helper knows, by the
// driver's class (QMARIADB is the QMYSQL driver under a second name). The
// class, not QSqlDriver::dbmsType, names how values are bound: QODBC reports
// the engine at the other end of its connection, and binds as ODBC does.
bool EngineOf(const QSqlDriver& driver, Engine& engine) {
    const std::string_view name = driver.metaObject()->className();
    if (name == "QSQLiteDriver")
        engine = Engine::SQLite;
    else if (name == "QPSQLDriver")
        engine = Engine::PostgreSQL;
    else if (name == "QMYSQLDriver")
        engine = Engine::MySQL;
    else
        return false;
    return true;
}

// The message of a driver's error, on one line. QPSQL gives libpq's whole
// message ("ERROR:  ...", "DETAIL:  ...", "LINE 1: ...", a caret, the
// SQLSTATE in parentheses); of it, as tolvane::postgresql words it, the
// primary message and the detail in parentheses. Where the engine said
// nothing, the driver's own text ("QMYSQL: Unable to fetch data").
std::string DriverMessage(const QSqlError& error, Engine engine) {
    std::string message = ToStd(error.databaseText());
    if (engine == Engine::PostgreSQL && !message.empty()) {
        std::string primary;
        std::string detail;
        std::string_view rest = message;
        for (bool first = true; !rest.empty(); first = false) {
            const std::size_t end = std::min(rest.find('\n'), rest.size());
            std::string_view line = rest.substr(0, end);
            rest.remove_prefix(std::min(end + 1, rest.size()));
            if (first) {
                for (const std::string_view severity : {"ERROR:  ", "FATAL:  ", "PANIC:  "})
                    if (line.starts_with(severity)) line.remove_prefix(severity.size());
                primary = line;
            } else if (line.starts_with("DETAIL:  ")) {
                detail = line.substr(9);
            }
        }
        message = detail.empty() ? primary : primary + " (" + detail + ")";
    }
    message = OneLine(std::move(message));
    // SQLite's message of SQLITE_OK, which QSQLITE passes on with an error
    // of its own.
    if (engine == Engine::SQLite && message == "not an error") message.clear();
    if (message.empty()) message = OneLine(ToStd(error.driverText()));
    if (message.empty()) message = "the driver reported an error without a message";
    return message;
}

// A query of its own on the query's connection, for one value of the session.
bool AskSession(const QSqlQuery& query, Engine engine, const char* sql, QVariant& value,
                std::string& why) {
    QSqlQuery probe(query.driver()->createResult());
    if (!probe.exec(QString::fromLatin1(sql)) || !probe.next()) {
        why = DriverMessage(probe.lastError(), engine);
        return false;
    }
    value = probe.value(0);
    return true;
}

// ---- How an engine reads a text -----------------------------------------------

// The session settings that change where quoted texts end.
struct Lexis {
    Engine engine = Engine::SQLite;
    bool backslashEscapes = false;  // in '...': standard_conforming_strings off; MySQL's default
    bool ansiQuotes = false;        // MySQL's ANSI_QUOTES: "..." is a name
};

// A placeholder as the engine reads it.
struct Token {
    enum class Kind : std::uint8_t {
        Question,        // "?"
        QuestionNumber,  // "?2" (SQLite)
        Numbered,        // "$2" (PostgreSQL, SQLite; found on MySQL, which has none)
        Named,           // ":a", "@a", "$a" (SQLite)
    };
    Kind kind;
    std::string_view text;
    std::size_t number = 0;  // of "$n", saturated
};

// What Prepare and Run need of a text: how many statements, the
// placeholders of the first, its command and whether it is an upsert that
// may update.
struct Reading {
    enum class Count : std::uint8_t { None, One, More };
    Count count = Count::None;
    std::vector<Token> placeholders;
    // The first word at parenthesis depth 0, or after WITH the first of the
    // statement words at that depth: "INSERT" for WITH x AS (...) INSERT.
    std::string command;
    bool doUpdate = false;   // ON CONFLICT ... DO UPDATE
    bool returning = false;  // RETURNING at parenthesis depth 0
};

Reading Read(std::string_view s, const Lexis& x) {
    const bool sqlite = x.engine == Engine::SQLite;
    const bool postgresql = x.engine == Engine::PostgreSQL;
    const bool mysql = x.engine == Engine::MySQL;
    Reading r;
    bool inStatement = false;
    bool ended = false;
    bool afterWith = false;
    std::size_t depth = 0;
    std::string previousWord;
    const auto word = [&](std::string_view w) {
        std::string upper = Upper(w);
        if (previousWord == "DO" && upper == "UPDATE") r.doUpdate = true;
        if (depth == 0 && upper == "RETURNING") r.returning = true;
        if (depth == 0 && r.command.empty()) {
            if (!afterWith && upper == "WITH") {
                afterWith = true;
            } else if (!afterWith || upper == "SELECT" || upper == "INSERT" || upper == "UPDATE" ||
                       upper == "DELETE" || upper == "REPLACE" || upper == "MERGE" ||
                       upper == "VALUES" || upper == "TABLE") {
                r.command = upper;
            }
        }
        previousWord = std::move(upper);
    };
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = Byte(s[i]);
        const unsigned char next = i + 1 < n ? Byte(s[i + 1]) : 0;
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        // QSQLITE refuses whatever but blanks follows the first statement
        // (SQLite's tail, trimmed), a comment or a ";" too.
        if (ended && sqlite) {
            r.count = Reading::Count::More;
            return r;
        }
        if (c == ';') {
            if (inStatement) ended = true;
            ++i;
            continue;
        }
        // Comments are no tokens; MySQL takes "--" for one only before a
        // blank or a control character.
        if ((c == '-' && next == '-' && (!mysql || i + 2 >= n || Byte(s[i + 2]) <= ' ')) ||
            (c == '#' && mysql)) {
            const std::size_t end = s.find('\n', i);
            i = end == std::string_view::npos ? n : end + 1;
            continue;
        }
        if (c == '/' && next == '*') {
            // "/*!" and "/*M!" hold statement text to MySQL and MariaDB.
            if (mysql && i + 2 < n && s[i + 2] == '!') {
                i += 3;
                continue;
            }
            if (mysql && i + 3 < n && s[i + 2] == 'M' && s[i + 3] == '!') {
                i += 4;
                continue;
            }
            i = SkipBlockComment(s, i, postgresql);
            continue;
        }
        if (ended) {
            r.count = Reading::Count::More;
            return r;
        }
        inStatement = true;
        r.count = Reading::Count::One;
        switch (c) {
            case '\'':
                i = SkipQuoted(s, i, '\'', !sqlite && x.backslashEscapes);
                continue;
            case '"':
                i = SkipQuoted(s, i, '"', mysql && !x.ansiQuotes && x.backslashEscapes);
                continue;
            case '`':
                if (postgresql) break;
                i = SkipQuoted(s, i, '`', false);
                continue;
            case '[':
                if (!sqlite) break;
                i = s.find(']', i + 1);
                i = i == std::string_view::npos ? n : i + 1;
                continue;
            case '(':
                ++depth;
                ++i;
                continue;
            case ')':
                if (depth > 0) --depth;
                ++i;
                continue;
            case '?': {
                std::size_t end = i + 1;
                if (sqlite)
                    while (end < n && IsDigit(Byte(s[end])))
                        ++end;
                r.placeholders.push_back(
                    {end == i + 1 ? Token::Kind::Question : Token::Kind::QuestionNumber,
                     s.substr(i, end - i)});
                i = end;
                continue;
            }
            case ':':
            case '@':
                if (!sqlite || !IsNameChar(next)) break;
                [[fallthrough]];
            case '$': {
                std::size_t end = i + 1;
                if (sqlite ? IsNameChar(next) : IsDigit(next)) {
                    std::size_t number = 0;
                    bool digits = c == '$';
                    for (; end < n && (sqlite ? IsNameChar(Byte(s[end])) : IsDigit(Byte(s[end])));
                         ++end) {
                        const unsigned char d = Byte(s[end]);
                        if (!IsDigit(d)) {
                            digits = false;
                            continue;
                        }
                        // Saturates rather than wraps: no count comes near.
                        number = number > (static_cast<std::size_t>(-1) - 9) / 10
                                     ? static_cast<std::size_t>(-1)
                                     : number * 10 + (d - '0');
                    }
                    r.placeholders.push_back({digits ? Token::Kind::Numbered : Token::Kind::Named,
                                              s.substr(i, end - i), number});
                    i = end;
                    continue;
                }
                if (postgresql && c == '$') {
                    if (const std::size_t tagEnd = DollarTagEnd(s, i)) {
                        const std::size_t close = s.find(s.substr(i, tagEnd - i), tagEnd);
                        i = close == std::string_view::npos ? n : close + (tagEnd - i);
                        continue;
                    }
                }
                break;
            }
            default:
                if (IsNameStart(c)) {
                    // A name or a keyword, "$" included: a$1 is one name.
                    std::size_t end = i;
                    while (end < n && IsNameChar(Byte(s[end])))
                        ++end;
                    // E'...', where a backslash escapes.
                    if (postgresql && end == i + 1 && (c == 'E' || c == 'e') && end < n &&
                        s[end] == '\'') {
                        i = SkipQuoted(s, end, '\'', true);
                        continue;
                    }
                    word(s.substr(i, end - i));
                    i = end;
                    continue;
                }
                if (IsDigit(c)) {
                    // A number with its exponent or hex digits; "1$2" is no name.
                    while (i < n && (IsDigit(Byte(s[i])) || IsNameStart(Byte(s[i]))))
                        ++i;
                    continue;
                }
                break;
        }
        ++i;
    }
    return r;
}

// Qt's own reading of a text, before the driver's (QSqlResult::savePrepare,
// and QPSQL's prepare): a quote is ' " ` or, but on QPSQL, [ ... ] (where
// "]]" stays inside), ended by the same character, with no escapes and no
// comments. Outside quotes ":name" (letters, digits, "_", not after another
// ":") is a named placeholder, and "?" is the placeholder that QPSQL numbers
// $1, $2, ... before PostgreSQL reads the text.
struct QtReading {
    std::string_view named;              // the first named placeholder
    std::vector<std::size_t> questions;  // where each "?" stands
};

bool IsQtAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

QtReading ReadAsQt(std::string_view s, bool brackets) {
    QtReading r;
    char closing = 0;
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (closing != 0) {
            if (c == closing) {
                if (closing == ']' && i + 1 < n && s[i + 1] == ']')
                    ++i;
                else
                    closing = 0;
            }
            continue;
        }
        if (c == ':' && (i == 0 || s[i - 1] != ':') && i + 1 < n && IsQtAlnum(s[i + 1])) {
            std::size_t end = i + 2;
            while (end < n && IsQtAlnum(s[end]))
                ++end;
            if (r.named.empty()) r.named = s.substr(i, end - i);
            i = end - 1;
        } else if (c == '?') {
            r.questions.push_back(i);
        } else if (c == '\'' || c == '"' || c == '`') {
            closing = c;
        } else if (brackets && c == '[') {
            closing = ']';
        }
    }
    return r;
}

// How one driver reads a text's placeholders: their count, or why Prepare
// cannot bind them by position.
struct Placeholders {
    std::string refusal;  // "" when they can be bound
    std::size_t count = 0;
    Reading::Count statements = Reading::Count::None;
    std::string command;
    bool doUpdate = false;
    friend bool operator==(const Placeholders&, const Placeholders&) = default;
};

Placeholders Refused(std::string why) {
    Placeholders p;
    p.refusal = std::move(why);
    return p;
}

Placeholders Statements(const Reading& r) {
    Placeholders p;
    p.statements = r.count;
    p.command = r.command;
    p.doUpdate = r.doUpdate;
    if (r.count == Reading::Count::None) p.refusal = "the text holds no statement";
    if (r.count == Reading::Count::More) p.refusal = "the text goes on after its first statement";
    return p;
}

std::string NamedByQt(std::string_view name) {
    return "Qt reads " + std::string(name) +
           " in the text as a named placeholder, which Prepare does not bind";
}

Placeholders ReadSqlite(std::string_view s) {
    const QtReading qt = ReadAsQt(s, true);
    if (!qt.named.empty()) return Refused(NamedByQt(qt.named));
    const Reading r = Read(s, {Engine::SQLite});
    Placeholders p = Statements(r);
    if (!p.refusal.empty()) return p;
    std::size_t questions = 0;
    std::size_t nextNumber = 1;  // the "$n" that may first appear next
    for (const Token& t : r.placeholders) {
        switch (t.kind) {
            case Token::Kind::Question:
                ++questions;
                break;
            case Token::Kind::QuestionNumber:
                return Refused("the text holds " + std::string(t.text) +
                               ", which the QSQLITE driver binds by its place, not its number");
            case Token::Kind::Named:
                return Refused("the text holds the named placeholder " + std::string(t.text) +
                               ", which Prepare does not bind");
            case Token::Kind::Numbered:
                // SQLite gives "$n" the next index when it first appears.
                if (t.number == nextNumber) {
                    ++nextNumber;
                } else if (t.number > nextNumber || t.number == 0) {
                    return Refused("the text holds " + std::string(t.text) + " before $" +
                                   std::to_string(nextNumber) +
                                   ", and SQLite numbers its placeholders in the order they "
                                   "first appear");
                }
                break;
        }
    }
    if (questions > 0 && nextNumber > 1)
        return Refused("the text holds both ? and $n placeholders");
    p.count = questions > 0 ? questions : nextNumber - 1;
    return p;
}

Placeholders ReadPostgresql(std::string_view s, bool standardConformingStrings) {
    const QtReading qt = ReadAsQt(s, false);
    if (!qt.named.empty()) return Refused(NamedByQt(qt.named));
    const Lexis lexis{Engine::PostgreSQL, !standardConformingStrings};
    const Reading r = Read(s, lexis);
    Placeholders p = Statements(r);
    if (!p.refusal.empty()) return p;
    // The text as PostgreSQL gets it: every "?" of Qt's reading numbered.
    std::string text;
    std::vector<std::size_t> numbered;  // where each "$k" of Qt's begins in text
    text.reserve(s.size() + 4 * qt.questions.size());
    std::size_t from = 0;
    for (const std::size_t at : qt.questions) {
        text.append(s.substr(from, at - from));
        numbered.push_back(text.size());
        text += "$" + std::to_string(numbered.size());
        from = at + 1;
    }
    text.append(s.substr(from));
    std::size_t seenOfQt = 0;
    std::size_t highest = 0;  // of the text's own "$n"
    for (const Token& t : Read(text, lexis).placeholders) {
        if (t.kind != Token::Kind::Numbered) continue;
        const auto at = static_cast<std::size_t>(t.text.data() - text.data());
        if (std::find(numbered.begin(), numbered.end(), at) != numbered.end())
            ++seenOfQt;
        else if (t.number > highest)
            highest = t.number;
    }
    if (seenOfQt > 0 && highest > 0)
        return Refused(
            "the text holds a ? beside its $n placeholders, and Qt numbers every ? as a "
            "placeholder (a ? operator too)");
    // A "?" in a comment or quoted text that Qt does not see as one is still
    // numbered: harmless alone, but the placeholders after it then start
    // past $1.
    if (seenOfQt > 0 && seenOfQt < numbered.size())
        return Refused(
            "Qt numbers a ? that PostgreSQL reads as no placeholder (inside a comment or a "
            "quoted text, or right after a name), so the placeholders after it are numbered "
            "past the parameters");
    p.count = seenOfQt > 0 ? seenOfQt : highest;
    return p;
}

// A text QPSQL runs as it is (QSqlQuery::exec, PQexec): PostgreSQL's reading
// alone, without Qt's; its placeholders can only be "$n", none of which a
// statement without parameters may hold.
Placeholders ReadPostgresqlDirect(std::string_view s, bool standardConformingStrings) {
    const Reading r = Read(s, {Engine::PostgreSQL, !standardConformingStrings});
    Placeholders p = Statements(r);
    if (!p.refusal.empty()) return p;
    for (const Token& t : r.placeholders)
        if (t.kind == Token::Kind::Numbered && t.number > p.count) p.count = t.number;
    return p;
}

Placeholders ReadMysql(std::string_view s, bool backslashEscapes, bool ansiQuotes) {
    const QtReading qt = ReadAsQt(s, true);
    if (!qt.named.empty()) return Refused(NamedByQt(qt.named));
    const Reading r = Read(s, {Engine::MySQL, backslashEscapes, ansiQuotes});
    Placeholders p = Statements(r);
    if (!p.refusal.empty()) return p;
    // MariaDB's INSERT and DELETE ... RETURNING: the driver takes the
    // statement for one without a result and never reads its rows.
    if (r.returning)
        return Refused(
            "the QMYSQL driver reads no rows of a statement with RETURNING (it takes it for one "
            "without a result), so they would be lost; leave RETURNING out");
    for (const Token& t : r.placeholders) {
        if (t.kind == Token::Kind::Numbered)
            return Refused("the text holds " + std::string(t.text) +
                           ", a placeholder of SqlDialect::PostgreSQL, which MySQL does not "
                           "read; build for SqlDialect::MySQL");
        ++p.count;
    }
    return p;
}

// Whether sql_mode, a comma-separated list of names, holds the name.
bool HasMode(std::string_view modes, std::string_view mode) {
    while (!modes.empty()) {
        const std::size_t comma = std::min(modes.find(','), modes.size());
        if (Upper(modes.substr(0, comma)) == mode) return true;
        modes.remove_prefix(std::min(comma + 1, modes.size()));
    }
    return false;
}

// The text's placeholders as the driver reads them, asking the session only
// when its settings would change them.
bool ReadPlaceholders(const QSqlQuery& query, Engine engine, bool direct, std::string_view s,
                      Placeholders& p, std::string& why) {
    QVariant setting;
    switch (engine) {
        case Engine::SQLite:
            p = ReadSqlite(s);
            return true;
        case Engine::PostgreSQL: {
            const auto read = direct ? ReadPostgresqlDirect : ReadPostgresql;
            p = read(s, true);
            if (p == read(s, false)) return true;
            if (!AskSession(query, Engine::PostgreSQL, "SHOW standard_conforming_strings", setting,
                            why)) {
                why = "cannot read the session's standard_conforming_strings: " + why;
                return false;
            }
            if (setting.toString() != QLatin1String("on")) p = read(s, false);
            return true;
        }
        case Engine::MySQL: {
            p = ReadMysql(s, true, false);
            if (p == ReadMysql(s, false, false) && p == ReadMysql(s, true, true) &&
                p == ReadMysql(s, false, true))
                return true;
            if (!AskSession(query, Engine::MySQL, "SELECT @@SESSION.sql_mode", setting, why)) {
                why = "cannot read the session's sql_mode: " + why;
                return false;
            }
            const std::string modes = ToStd(setting.toString());
            p = ReadMysql(s, !HasMode(modes, "NO_BACKSLASH_ESCAPES"),
                          HasMode(modes, "ANSI_QUOTES"));
            return true;
        }
    }
    return true;
}

// ---- The values -----------------------------------------------------------------

bool AllDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// "-?digits(.digits)?", as the General form of a Number is.
bool IsPlainDecimal(std::string_view s) {
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    const std::size_t point = s.find('.');
    return AllDigits(s.substr(0, point)) &&
           (point == std::string_view::npos || AllDigits(s.substr(point + 1)));
}

// The correctly rounded double of a plain decimal, as SQLite reads its
// literal: infinite beyond the doubles, zero (with the sign) below them.
double SqliteReal(std::string_view s) {
    double x = 0;
    const auto [ptr, ec] =
        std::from_chars(s.data(), s.data() + s.size(), x, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        const bool negative = s.front() == '-';
        const std::string_view whole = s.substr(negative ? 1 : 0, s.find('.'));
        // Out of range only when the whole part is all zeros (too small) or
        // too long (too large).
        x = whole.find_first_not_of('0') == std::string_view::npos ? 0.0 : HUGE_VAL;
        if (negative) x = -x;
    }
    return x;
}

// The day and time of a Date's "yyyy-mm-dd" or a DateTime's "yyyy-mm-dd
// hh:mm:ss", years 1 to 9999; false with what follows "parameter <n> " in
// the reason. In UTC, which has every time of every day: QMYSQL sends the
// QDateTime's own date and time fields (MYSQL_TIME), and a local time that a
// change to summer time skips would be moved by an hour.
bool ReadDay(std::string_view s, bool withTime, QDateTime& at, const char*& why) {
    detail::DateFields f;
    if (!detail::ReadDateText(s, withTime, f, why)) return false;
    at = QDateTime(
        QDate(f.year, static_cast<int>(f.month), static_cast<int>(f.day)),
        QTime(static_cast<int>(f.hour), static_cast<int>(f.minute), static_cast<int>(f.second)),
        Qt::UTC);
    return true;
}

// The value a parameter is bound as on the engine (see the header); false
// with what follows "parameter <n>" in the reason.
bool ToVariant(const SqlParameter& p, Engine engine, QVariant& value, std::string& why) {
    switch (p.type) {
        case SqlParameter::Type::Text: {
            QString text;
            if (std::size_t at = 0; !DecodeUtf8(p.text, text, at)) {
                why = " is a Text that is not valid UTF-8 (at offset " + std::to_string(at) + ")";
                return false;
            }
            // QSQLITE binds a text as UTF-16 (sqlite3_bind_text16), whose
            // first character SQLite takes for a byte order mark when it is
            // one: U+FEFF is dropped, U+FFFE swaps the bytes of the rest.
            if (engine == Engine::SQLite &&
                (p.text.starts_with("\xEF\xBB\xBF") || p.text.starts_with("\xEF\xBF\xBE"))) {
                why = std::string(" begins with ") + (p.text[1] == '\xBB' ? "U+FEFF" : "U+FFFE") +
                      ", which SQLite takes for the byte order mark of the UTF-16 text the "
                      "QSQLITE driver binds";
                return false;
            }
            // QPSQL writes the value into the text of an EXECUTE, which
            // libpq sends up to its first NUL.
            if (engine == Engine::PostgreSQL && p.text.find('\0') != std::string::npos) {
                why = " holds a NUL byte, which the QPSQL driver cannot send";
                return false;
            }
            value = text;
            return true;
        }
        case SqlParameter::Type::Number: {
            if (!IsPlainDecimal(p.text)) {
                why = " is a Number whose text is no plain decimal";
                return false;
            }
            long long whole = 0;
            unsigned long long wide = 0;
            if (detail::ReadWholeNumber(p.text, whole))
                value = static_cast<qlonglong>(whole);
            else if (engine == Engine::MySQL && detail::ReadWholeNumber(p.text, wide))
                value = static_cast<qulonglong>(wide);
            else if (engine == Engine::SQLite)
                value = SqliteReal(p.text);
            else
                value = QString::fromLatin1(p.text.data(), static_cast<qsizetype>(p.text.size()));
            return true;
        }
        case SqlParameter::Type::Date:
        case SqlParameter::Type::DateTime: {
            const bool withTime = p.type == SqlParameter::Type::DateTime;
            QDateTime at;
            const char* reason = nullptr;
            if (!ReadDay(p.text, withTime, at, reason)) {
                why = std::string(" ") + reason;
                return false;
            }
            // QPSQL writes a QDateTime as an instant in UTC (TIMESTAMP WITH
            // TIME ZONE '...Z'), which the server reads back in the session's
            // time zone: a timestamp column would hold the time moved by the
            // session's offset from this program's. The text is the literal
            // the dialect writes, typed as the placeholder where it stands.
            if (engine == Engine::SQLite || (engine == Engine::PostgreSQL && withTime))
                value = QString::fromLatin1(p.text.data(), static_cast<qsizetype>(p.text.size()));
            else if (withTime)
                value = at;
            else
                value = at.date();
            return true;
        }
        case SqlParameter::Type::Boolean:
            if (p.text != "1" && p.text != "0") {
                why = " is a Boolean whose text is neither 1 nor 0";
                return false;
            }
            value = p.text == "1";
            return true;
    }
    why = " " + detail::TypeOutsideTheFour(p.type);
    return false;
}

// Whether the QPSQL driver doubles a backslash in a text it quotes: it reads
// standard_conforming_strings once, when the connection opens.
bool DriverDoublesBackslashes(const QSqlDriver& driver) {
    QSqlField field{QString(), QMetaType(QMetaType::QString)};
    field.setValue(QString(QLatin1Char('\\')));
    return driver.formatValue(field) == QLatin1String("'\\\\'");
}

// ---- Prepare ------------------------------------------------------------------------

// What Run needs of a prepared statement besides the query.
struct Prepared {
    Engine engine = Engine::SQLite;
    std::string command;
    bool doUpdate = false;
    // Run's statement without parameters on QPSQL, which prepares a text as
    // PREPARE ... AS, taking only SELECT, INSERT, UPDATE, DELETE, MERGE and
    // VALUES: it runs the text as it is instead (QSqlQuery::exec(text)).
    bool direct = false;
    QString text;
};

// QSqlQuery has no way to set its lastError(); the driver's result sets it
// with QSqlResult::setLastError, which is protected. A class derived from
// QSqlResult may name that function, and the pointer to it calls it on the
// query's own result (QSqlQuery::result(), which the query owns and does not
// share with another query once Clear has given it a new one).
struct ResultErrors : QSqlResult {
    static void Set(const QSqlQuery& query, const QSqlError& error) {
        const QSqlResult* const result = query.result();
        if (result == nullptr) return;
        void (QSqlResult::*const set)(const QSqlError&) = &ResultErrors::setLastError;
        (const_cast<QSqlResult*>(result)->*set)(error);
    }
};

// A refusal of the helper's own as the query's lastError(): the reason is
// the error's driverText() and so its text(). ConnectionError for a query
// without an open database, as Qt's drivers report one; StatementError for
// everything about the statement.
void SetRefusal(const QSqlQuery& query, const std::string& why, QSqlError::ErrorType type) {
    ResultErrors::Set(query, QSqlError(QString::fromStdString(why), QString(), type));
}

// Leaves the query without a statement or values, its settings kept.
void Clear(QSqlQuery& query) {
    // QSqlQuery::clear makes a new result of the driver; without one there
    // is nothing to clear.
    if (query.driver() == nullptr) return;
    const bool forwardOnly = query.isForwardOnly();
    const QSql::NumericalPrecisionPolicy precision = query.numericalPrecisionPolicy();
    query.clear();
    query.setForwardOnly(forwardOnly);
    query.setNumericalPrecisionPolicy(precision);
}

// Prepare, and for Run (`run`) the same checks before a text QPSQL runs as
// it is.
bool PrepareQuery(QSqlQuery& query, const SqlStatement& statement, bool run, std::string& why,
                  Prepared& prepared) {
    QSqlError::ErrorType type = QSqlError::StatementError;
    const auto refuse = [&](std::string reason) {
        why = std::move(reason);
        Clear(query);
        SetRefusal(query, why, type);
        return false;
    };
    const std::string& text = statement.text;
    // A failed build's own reason says more than that it failed.
    if (text.empty())
        return refuse(statement.error.empty() ? "the statement is empty (its build failed)"
                                              : statement.error);
    const QSqlDriver* driver = query.driver();
    if (driver == nullptr || !driver->isOpen()) {
        type = QSqlError::ConnectionError;
        return refuse("the query's database is not open");
    }
    Engine engine = Engine::SQLite;
    if (!EngineOf(*driver, engine))
        return refuse(std::string("the query's driver (") + driver->metaObject()->className() +
                      ") is none of QSQLITE, QPSQL, QMYSQL and QMARIADB");
    QString qtText;
    if (std::size_t at = 0; !DecodeUtf8(text, qtText, at))
        return refuse("the statement text is not valid UTF-8 (at offset " + std::to_string(at) +
                      ")");
    // SQLite reads a text up to its first NUL, libpq sends one up to it.
    if (engine != Engine::MySQL && text.find('\0') != std::string::npos)
        return refuse("the statement text holds a NUL byte");

    const bool direct = run && engine == Engine::PostgreSQL && statement.parameters.empty();
    Placeholders placeholders;
    std::string reason;
    if (!ReadPlaceholders(query, engine, direct, text, placeholders, reason)) return refuse(reason);
    if (!placeholders.refusal.empty()) return refuse(placeholders.refusal);
    const std::size_t count = statement.parameters.size();
    if (placeholders.count != count)
        return refuse(detail::CountMismatch(count, placeholders.count));

    std::vector<QVariant> values(count);
    bool backslash = false;
    for (std::size_t i = 0; i < count; ++i) {
        const SqlParameter& p = statement.parameters[i];
        if (!ToVariant(p, engine, values[i], reason))
            return refuse("parameter " + std::to_string(i + 1) + reason);
        if (p.type == SqlParameter::Type::Text && p.text.find('\\') != std::string::npos)
            backslash = true;
    }
    // QPSQL quotes a text by the standard_conforming_strings it found when
    // the connection opened. A session that has changed it since would read
    // a backslash of the value as an escape, or keep one the driver doubled:
    // with the apostrophe after it, the value could end its literal early.
    if (engine == Engine::PostgreSQL && backslash) {
        QVariant setting;
        if (!AskSession(query, Engine::PostgreSQL, "SHOW standard_conforming_strings", setting,
                        reason))
            return refuse("cannot read the session's standard_conforming_strings: " + reason);
        const bool sessionEscapes = setting.toString() != QLatin1String("on");
        if (sessionEscapes != DriverDoublesBackslashes(*driver))
            return refuse(std::string("standard_conforming_strings is ") +
                          (sessionEscapes ? "off" : "on") +
                          " in this session, but the QPSQL driver found it " +
                          (sessionEscapes ? "on" : "off") +
                          " when the connection opened and quotes a text with a backslash "
                          "accordingly; set it back or open the connection again");
    }

    prepared.engine = engine;
    prepared.command = std::move(placeholders.command);
    prepared.doUpdate = placeholders.doUpdate;
    prepared.direct = direct;
    if (direct) {
        prepared.text = std::move(qtText);
        return true;
    }
    if (!query.prepare(qtText)) {
        why = DriverMessage(query.lastError(), engine);
        return false;
    }
    for (std::size_t i = 0; i < count; ++i)
        query.bindValue(static_cast<int>(i), values[i]);
    return true;
}

// Finishes the query of a Run however the Run ends.
struct Finish {
    QSqlQuery& query;
    ~Finish() { query.finish(); }
};

// SqlValue's years, which std::chrono::year holds.
constexpr int kMinYear = -32767;
constexpr int kMaxYear = 32767;

std::chrono::year_month_day DayOf(const QDate& date, const char* type) {
    // QDate counts years without a year 0: its -1 is 1 BC, the year 0 of
    // std::chrono.
    const int year = date.year() < 0 ? date.year() + 1 : date.year();
    if (year < kMinYear || year > kMaxYear)
        throw SqlRenderError(std::string("ToSqlValue: the ") + type + " of the year " +
                             std::to_string(date.year()) +
                             " lies outside the years of a SqlValue (-32767 to 32767)");
    return std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(date.month())} /
           std::chrono::day{static_cast<unsigned>(date.day())};
}

}  // namespace

std::optional<SqlDialect> DialectOf(const QSqlDatabase& db) {
    if (!db.isValid()) return std::nullopt;
    const QString name = db.driverName();
    if (name == QLatin1String("QSQLITE")) return SqlDialect::SQLite;
    if (name == QLatin1String("QPSQL")) return SqlDialect::PostgreSQL;
    if (name == QLatin1String("QMYSQL") || name == QLatin1String("QMARIADB"))
        return SqlDialect::MySQL;
    return std::nullopt;
}

bool Prepare(QSqlQuery& query, const SqlStatement& statement, QString* why) {
    std::string reason;
    Prepared prepared;
    if (PrepareQuery(query, statement, false, reason, prepared)) return true;
    if (why) *why = QString::fromStdString(reason);
    return false;
}

SqlValue ToSqlValue(const QVariant& value) {
    if (value.isNull()) return SqlValue::Null();
    switch (value.typeId()) {
        case QMetaType::QString:
        case QMetaType::QChar:
            return SqlValue(ToStd(value.toString()));
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return SqlValue(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        }
        case QMetaType::Char:
            return SqlValue(value.value<char>());
        case QMetaType::Short:
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
            return SqlValue(static_cast<long long>(value.toLongLong()));
        case QMetaType::UShort:
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            return SqlValue(static_cast<unsigned long long>(value.toULongLong()));
        case QMetaType::Double:
            return SqlValue(value.toDouble());
        case QMetaType::Float: {
            // The double of the float's shortest text, the number it shows.
            char digits[32];
            const float f = value.toFloat();
            const auto written = std::to_chars(digits, digits + sizeof digits, f);
            double x = 0;
            std::from_chars(digits, written.ptr, x);
            return SqlValue(std::isfinite(f) ? x : static_cast<double>(f));
        }
        case QMetaType::Bool:
            return SqlValue(value.toBool());
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            if (!date.isValid()) throw SqlRenderError("ToSqlValue: the QDate is invalid");
            return SqlValue(DayOf(date, "QDate"));
        }
        case QMetaType::QDateTime: {
            const QDateTime dateTime = value.toDateTime();
            if (!dateTime.isValid()) throw SqlRenderError("ToSqlValue: the QDateTime is invalid");
            const QDateTime local = dateTime.toLocalTime();
            const std::chrono::local_days day{DayOf(local.date(), "QDateTime")};
            return SqlValue(std::chrono::local_seconds{day} +
                            std::chrono::seconds{local.time().msecsSinceStartOfDay() / 1000});
        }
        default:
            break;
    }
    throw SqlRenderError(std::string("ToSqlValue: a QVariant of type ") + value.typeName() +
                         " has no SqlValue");
}

RunResult Run(QSqlQuery& query, const SqlStatement& statement,
              const std::function<void(const QSqlRecord&)>& onRow) {
    RunResult result;
    Prepared prepared;
    if (!PrepareQuery(query, statement, true, result.error, prepared)) return result;
    const Finish finish{query};
    const std::string& command = prepared.command;
    const bool inserts = command == "INSERT" || command == "REPLACE";
    // SQLite keeps the connection's last rowid when an upsert updates its
    // row: then only a rowid other than the one before tells an insert.
    QVariant rowidBefore;
    const bool compareRowid = prepared.engine == Engine::SQLite && inserts && prepared.doUpdate;
    if (compareRowid && !AskSession(query, Engine::SQLite, "SELECT last_insert_rowid()",
                                    rowidBefore, result.error)) {
        SetRefusal(query, result.error, QSqlError::StatementError);
        return result;
    }
    if (!(prepared.direct ? query.exec(prepared.text) : query.exec())) {
        result.error = DriverMessage(query.lastError(), prepared.engine);
        return result;
    }
    const bool givesRows = query.isSelect();
    if (givesRows) {
        while (query.next())
            if (onRow) onRow(query.record());
        // next() ends with an error as it does at the last row.
        if (query.lastError().isValid()) {
            result.error = DriverMessage(query.lastError(), prepared.engine);
            return result;
        }
    }
    const auto count = [](long long n) { return n > 0 ? n : 0; };
    switch (prepared.engine) {
        case Engine::SQLite:
            if (inserts || command == "UPDATE" || command == "DELETE")
                result.changes = count(query.numRowsAffected());
            if (inserts && result.changes > 0) {
                result.lastInsertId = query.lastInsertId().toLongLong();
                if (compareRowid && result.lastInsertId == rowidBefore.toLongLong())
                    result.lastInsertId = 0;
            }
            break;
        case Engine::PostgreSQL:
            if (command == "INSERT" || command == "UPDATE" || command == "DELETE" ||
                command == "MERGE")
                result.changes = count(query.numRowsAffected());
            break;
        case Engine::MySQL:
            if (!givesRows) {
                result.changes = count(query.numRowsAffected());
                result.lastInsertId = query.lastInsertId().toLongLong();
            }
            break;
    }
    return result;
}

}  // namespace tolvane::qt
