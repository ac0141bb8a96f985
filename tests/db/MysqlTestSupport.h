// What the tests of the mysql engine share: the scratch server of the test
// program (a MariaDB server), a connection to it, and running a whole text as
// one statement into a Result.
#pragma once

#include <mysql.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
// behind is a failure.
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

}  // namespace tolvane::dbtest
