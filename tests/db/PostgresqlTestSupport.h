// What the PostgreSQL tests share: the scratch server of the test program,
// a connection to it, and reading a libpq result into a Result.
#pragma once

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <string>

#include "DbTestSupport.h"
#include "ScratchServer.h"
#include "ServerEnvironment.h"

namespace tolvane::dbtest {

// Each test program registers it once:
//   ::testing::AddGlobalTestEnvironment(new PostgresqlEnvironment);
using PostgresqlEnvironment = ServerEnvironment<PostgresqlServer>;

// Connects *conn to the program's scratch server, database postgres,
// client encoding UTF-8. `options` are more conninfo keywords, given after
// those, so that they override them: "dbname=mule client_encoding=LATIN1".
// Fails with the reason when the server did not start or the connection
// does not come up; *conn is then null or a failed connection to PQfinish.
inline ::testing::AssertionResult ConnectToScratchServer(PGconn** conn,
                                                         const std::string& options = {}) {
    const PostgresqlServer* server = PostgresqlEnvironment::server();
    if (server == nullptr)
        return ::testing::AssertionFailure()
               << "cannot start PostgreSQL: " << PostgresqlEnvironment::startError();
    *conn = PQconnectdb((server->ConnInfo() + " client_encoding=UTF8 " + options).c_str());
    if (PQstatus(*conn) != CONNECTION_OK)
        return ::testing::AssertionFailure() << PQerrorMessage(*conn);
    return ::testing::AssertionSuccess();
}

// The rows of res as text (NULL reads as ""), the count of its command tag
// and, when it failed, the server's message; frees res. A null res (libpq
// out of memory, or no connection) is a failure.
inline Result TakeResult(PGresult* res) {
    Result r;
    if (res == nullptr) {
        r.error = "no result from libpq";
        return r;
    }
    const ExecStatusType status = PQresultStatus(res);
    r.ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!r.ok) r.error = PQresultErrorMessage(res);
    for (int i = 0; i < PQntuples(res); ++i) {
        auto& row = r.rows.emplace_back();
        for (int j = 0; j < PQnfields(res); ++j)
            row.emplace_back(PQgetvalue(res, i, j),
                             static_cast<std::size_t>(PQgetlength(res, i, j)));
    }
    const char* tuples = PQcmdTuples(res);
    r.affected = tuples && *tuples ? std::stoll(tuples) : 0;
    PQclear(res);
    return r;
}

}  // namespace tolvane::dbtest
