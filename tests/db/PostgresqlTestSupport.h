// What the PostgreSQL tests share: the scratch server of the test program,
// a connection to it, and running a statement into a Result: as a caller
// would, through postgresql::Run (RunStatement); through
// postgresql::ExecParams (SendThroughExecParams), for the tests of what it
// and the server say; and a libpq result of the test's own read
// (TakeResult).
#pragma once

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <string>

#include <tolvane/PostgresqlBinding.h>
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

// Runs a statement as a caller would, whichever way it was built: through
// postgresql::Run, every column of every row read as the server's text.
inline Result RunStatement(PGconn* conn, const SqlStatement& st) {
    return Collect([&](const auto& onRow) { return postgresql::Run(conn, st, onRow); });
}

// Runs a statement through postgresql::ExecParams. Not postgresql::Run,
// which refuses some texts before anything is sent and words its reasons its
// own way: this keeps what the tests of the dialect check, the server's own
// refusal of a text of two statements ("cannot insert multiple commands into
// a prepared statement", PQresultErrorMessage as it stands), and ExecParams'
// reason as "not sent: " and the reason, written only when nothing was sent.
inline Result SendThroughExecParams(PGconn* conn, const SqlStatement& st) {
    std::string why;
    PGresult* res = postgresql::ExecParams(conn, st, &why);
    if (res == nullptr) {
        Result r;
        r.error = "not sent: " + why;
        return r;
    }
    EXPECT_EQ(why, "");
    return TakeResult(res);
}

// Hands a failed build to postgresql::ExecParams, checks that it sent
// nothing, and returns the reason it gave.
inline std::string ExecParamsRefusal(PGconn* conn, const SqlStatement& st) {
    std::string why;
    PGresult* res = postgresql::ExecParams(conn, st, &why);
    EXPECT_EQ(res, nullptr);
    PQclear(res);
    return why;
}

}  // namespace tolvane::dbtest
