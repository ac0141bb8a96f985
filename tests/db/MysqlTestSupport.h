// What the tests of the mysql engine share: the scratch server of the test
// program (a MariaDB server), a connection to it, and running a statement
// into a Result: a literal text through mysql_real_query (QueryText), a
// statement as a caller would through mysql::Run (RunStatement), either as it
// was built (RunWay), and the rows of a statement the test bound by hand
// (FetchAll).
#pragma once

#include <mysql.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <tolvane/MysqlBinding.h>
#include "DbTestSupport.h"
#include "ScratchServer.h"
#include "ServerEnvironment.h"

namespace tolvane::dbtest {

// Each test program registers it once:
//   ::testing::AddGlobalTestEnvironment(new MysqlEnvironment);
// After the server is gone it also ends the client library, so that a leak
// checker sees none of its buffers.
class MysqlEnvironment : public ServerEnvironment<MysqlServer> {
  public:
    void TearDown() override {
        ServerEnvironment<MysqlServer>::TearDown();
        mysql_library_end();
    }
};

// Connects *conn to the program's scratch server with the utf8mb4 character
// set. No CLIENT_MULTI_STATEMENTS: a text of two statements is an error, so a
// text that broke out of its literal could not start a second one. With
// CLIENT_FOUND_ROWS, Result::affected counts the rows an UPDATE matched, not
// only those it changed. Fails with the reason when the server did not start
// or the connection does not come up as asked; *conn is then null or a
// connection to mysql_close.
inline ::testing::AssertionResult ConnectToScratchServer(MYSQL** conn) {
    const MysqlServer* server = MysqlEnvironment::server();
    if (server == nullptr)
        return ::testing::AssertionFailure()
               << "cannot start MariaDB: " << MysqlEnvironment::startError();
    *conn = mysql_init(nullptr);
    if (*conn == nullptr) return ::testing::AssertionFailure() << "mysql_init failed";
    mysql_options(*conn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (mysql_real_connect(*conn, "127.0.0.1", MysqlServer::kUser, "", nullptr,
                           static_cast<unsigned>(server->port()), nullptr,
                           CLIENT_FOUND_ROWS) == nullptr)
        return ::testing::AssertionFailure() << mysql_error(*conn);
    const char* charset = mysql_character_set_name(*conn);
    if (std::strcmp(charset, "utf8mb4") != 0)
        return ::testing::AssertionFailure() << "character set " << charset << ", not utf8mb4";
    return ::testing::AssertionSuccess();
}

// Runs the whole text, NULs included, through mysql_real_query as one
// statement with one result: its rows as text (NULL reads as ""), the rows
// it affected, or the server's message. A text that leaves more results
// behind is a failure. Not mysql::Run, which prepares every statement: the
// literal builds are tested on the path of a caller who writes the values
// into the text and sends it as it is.
inline Result QueryText(MYSQL* conn, const std::string& sql) {
    Result r;
    if (mysql_real_query(conn, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
        r.error = mysql_error(conn);
        return r;
    }
    if (MYSQL_RES* res = mysql_store_result(conn)) {
        const unsigned fields = mysql_num_fields(res);
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            const unsigned long* lengths = mysql_fetch_lengths(res);
            auto& out = r.rows.emplace_back();
            for (unsigned i = 0; i < fields; ++i)
                out.emplace_back(row[i] ? row[i] : "", row[i] ? lengths[i] : 0);
        }
        mysql_free_result(res);
    } else if (mysql_field_count(conn) != 0) {
        r.error = mysql_error(conn);
        return r;
    }
    r.affected = static_cast<long long>(mysql_affected_rows(conn));
    if (mysql_more_results(conn)) {
        r.error = "the text held more than one statement";
        return r;
    }
    r.ok = true;
    return r;
}

// Connects *conn as ConnectToScratchServer does, checks that the session
// keeps the server's default sql_mode, where a backslash escapes inside a
// string literal (no NO_BACKSLASH_ESCAPES), and uses the database, which it
// creates when the server has none of that name yet.
inline ::testing::AssertionResult ConnectToDatabase(MYSQL** conn, const std::string& database) {
    if (auto connected = ConnectToScratchServer(conn); !connected) return connected;
    const Result mode = QueryText(*conn, "SELECT @@SESSION.sql_mode");
    if (mode.rows.size() != 1)
        return ::testing::AssertionFailure() << "no sql_mode: " << mode.error;
    if (mode.rows[0][0].find("NO_BACKSLASH_ESCAPES") != std::string::npos)
        return ::testing::AssertionFailure() << "sql_mode " << mode.rows[0][0];
    for (const std::string& sql : {"CREATE DATABASE IF NOT EXISTS " + database, "USE " + database})
        if (const Result r = QueryText(*conn, sql); !r.ok)
            return ::testing::AssertionFailure() << r.error << "\nstatement: " << sql;
    return ::testing::AssertionSuccess();
}

// Runs a statement as a caller would: mysql::Run prepares it, binds its
// parameters with mysql::Binding, executes it and reads every column of
// every row as its text, at its full length.
inline Result RunStatement(MYSQL* conn, const SqlStatement& st) {
    return Collect([&](const auto& onRow) { return mysql::Run(conn, st, onRow); });
}

// A statement as it was built: the literal text through mysql_real_query,
// the one with parameters through mysql::Run.
inline Result RunWay(MYSQL* conn, const SqlStatement& st, Way way) {
    return way == Way::Literal ? QueryText(conn, st.text) : RunStatement(conn, st);
}

// Hands a failed build to mysql::Binding and to BindTo on a prepared
// statement, checks that both refused it with nothing to bind, and returns
// the reason BindTo gave.
inline std::string BindingRefusal(MYSQL_STMT* stmt, const SqlStatement& st) {
    mysql::Binding binding(st);
    EXPECT_FALSE(binding.ok());
    EXPECT_EQ(binding.size(), 0u);
    std::string why;
    EXPECT_FALSE(binding.BindTo(stmt, &why));
    EXPECT_EQ(why, binding.error());
    return why;
}

// The rows of a statement the test prepared, bound and executed itself, with
// `fields` columns: the first fetch only reports each value's length,
// mysql_stmt_fetch_column then reads every byte. Not mysql::Run, which binds
// the statement it prepares: this reads a statement bound by a Binding that
// was moved since, or bound anew after a refusal. Returns false with the
// reason in r.error when a fetch fails.
inline bool FetchAll(MYSQL_STMT* stmt, unsigned fields, Result& r) {
    std::vector<MYSQL_BIND> out(fields);
    std::vector<unsigned long> lengths(fields);
    std::vector<my_bool> nulls(fields);
    for (unsigned c = 0; c < fields; ++c) {
        out[c] = MYSQL_BIND{};
        out[c].buffer_type = MYSQL_TYPE_STRING;
        out[c].length = &lengths[c];
        out[c].is_null = &nulls[c];
    }
    if (mysql_stmt_bind_result(stmt, out.data()) != 0 || mysql_stmt_store_result(stmt) != 0) {
        r.error = mysql_stmt_error(stmt);
        return false;
    }
    int rc;
    while ((rc = mysql_stmt_fetch(stmt)) == 0 || rc == MYSQL_DATA_TRUNCATED) {
        auto& row = r.rows.emplace_back();
        for (unsigned c = 0; c < fields; ++c) {
            std::string& value = row.emplace_back(nulls[c] ? 0 : lengths[c], '\0');
            if (value.empty()) continue;
            MYSQL_BIND one{};
            unsigned long got = 0;
            one.buffer_type = MYSQL_TYPE_STRING;
            one.buffer = value.data();
            one.buffer_length = static_cast<unsigned long>(value.size());
            one.length = &got;
            if (mysql_stmt_fetch_column(stmt, &one, c, 0) != 0 || got != value.size()) {
                r.error = "cannot read a column";
                mysql_stmt_free_result(stmt);
                return false;
            }
        }
    }
    mysql_stmt_free_result(stmt);
    if (rc != MYSQL_NO_DATA) {
        r.error = mysql_stmt_error(stmt);
        return false;
    }
    return true;
}

}  // namespace tolvane::dbtest
