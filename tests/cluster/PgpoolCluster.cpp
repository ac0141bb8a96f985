/*
 * Starts a primary and a replica, then runs pgpool as a child process in front of them. The static
 * factory fills one object step by step: each step reads what the earlier ones stored (servers,
 * account, folder), so their order matters. A failed step throws, and the destructor then tears
 * down whatever part exists. Readiness is found by polling with fresh libpq connections, not by
 * reading logs. The child's pid is shared by the start and stop code, and -1 means that there is
 * no child to signal or reap.
 */
#include "PgpoolCluster.h"

#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace tolvane::dbtest {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPgpool = "/usr/sbin/pgpool";
// A port found free can be taken before pgpool binds it; every attempt picks a new one.
constexpr int kStartAttempts = 3;

// The first value of a query's result on a new connection, or "" when the
// connection or the query failed (why then says which).
std::string QueryOnce(const std::string& conninfo, const char* sql, std::string& why) {
    // PQconnectdb hands back an object for a failed connection too, so PQfinish runs on both
    // paths.
    PGconn* conn = PQconnectdb(conninfo.c_str());
    std::string value;
    if (PQstatus(conn) != CONNECTION_OK) {
        why = PQerrorMessage(conn);
    } else {
        PGresult* res = PQexec(conn, sql);
        // A query that succeeds with no rows also gives "", and the result's error message is then
        // empty.
        if (PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) > 0)
            value = PQgetvalue(res, 0, 0);
        else
            why = PQresultErrorMessage(res);
        PQclear(res);
    }
    PQfinish(conn);
    return value;
}

// Runs the texts one after another on a new connection: "" when all of
// them ran, else the reason.
std::string ExecOnce(const std::string& conninfo, const std::vector<std::string>& texts) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    std::string why;
    if (PQstatus(conn) != CONNECTION_OK) why = PQerrorMessage(conn);
    for (const std::string& text : texts) {
        if (!why.empty()) break;
        // One PQexec for each text: several statements in one string would share an implicit
        // transaction, and ALTER SYSTEM refuses to run in one.
        PGresult* res = PQexec(conn, text.c_str());
        const ExecStatusType status = PQresultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            why = text + ": " + PQresultErrorMessage(res);
        PQclear(res);
    }
    PQfinish(conn);
    return why;
}

// Polls until ready() or the deadline; true when it became ready.
bool WaitUntil(std::chrono::seconds timeout, const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        std::this_thread::sleep_for(50ms);
    }
    // One last check after the deadline, so that a condition met during the final sleep still
    // counts, and a zero timeout checks once.
    return ready();
}

}  // namespace

std::unique_ptr<PgpoolCluster> PgpoolCluster::Start() {
    if (access(kPgpool, X_OK) != 0)
        throw ServerStartError(std::string("pgpool-II is not installed (no ") + kPgpool +
                               "): install the Debian package pgpool2 (scripts/install-deps test)");
    // The constructor is private, out of reach of std::make_unique. Owning the object from here on
    // means that a throw below runs the destructor on what has been started.
    std::unique_ptr<PgpoolCluster> cluster(new PgpoolCluster);
    cluster->primary_ = PostgresqlServer::Start();
    {
        // A commit returns once its WAL is written, so that the replica can
        // be waited on for it (the scratch server commits asynchronously).
        const std::string why =
            ExecOnce(cluster->primary_->ConnInfo(),
                     {"ALTER SYSTEM SET synchronous_commit = on", "SELECT pg_reload_conf()"});
        if (!why.empty()) throw ServerStartError("cannot configure the primary: " + why);
    }
    cluster->replica_ = PostgresqlServer::StartReplicaOf(*cluster->primary_);
    {
        std::string why;
        const bool streaming = WaitUntil(60s, [&] {
            return QueryOnce(cluster->primary_->ConnInfo(),
                             "SELECT count(*) FROM pg_stat_replication WHERE state = 'streaming'",
                             why) == "1";
        });
        if (!streaming)
            throw ServerStartError("the replica does not stream from the primary within 60 s: " +
                                   why);
    }

    cluster->account_ = AccountForServers();
    cluster->folder_ =
        std::make_unique<ScratchFolder>("tolvane-pgpool", cluster->account_, "pgpool.pid");
    std::string why;
    // Only a false return is retried; an exception, such as for a file that cannot be written,
    // ends the start at once. The reason thrown at the end is that of the last attempt.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (cluster->StartPgpoolOnce(why)) return cluster;
    }
    throw ServerStartError("pgpool-II did not start: " + why);
}

bool PgpoolCluster::StartPgpoolOnce(std::string& why) {
    port_ = FreePort();
    const std::string& dir = folder_->path();
    const std::string conf = dir + "/pgpool.conf";
    {
        std::ofstream out(conf, std::ios::trunc);
        // The number is the suffix of each setting: node 1 on port 5433 gives backend_port1 =
        // 5433. The primary must stay node 0, since the tests read node_id 0 as the primary.
        const auto node = [&](int n, const PostgresqlServer& server, int weight) {
            const std::string i = std::to_string(n);
            out << "backend_hostname" << i << " = '127.0.0.1'\n"
                << "backend_port" << i << " = " << server.port() << "\n"
                << "backend_weight" << i << " = " << weight << "\n"
                << "backend_flag" << i << " = 'ALLOW_TO_FAILOVER'\n";
        };
        // Eight children serve at most eight client sessions at a time, and each caches up to two
        // backend connections, so a node may see 8 * 2 = 16 connections from pgpool.
        out << "backend_clustering_mode = 'streaming_replication'\n"
            << "listen_addresses = '127.0.0.1'\n"
            << "port = " << port_ << "\n"
            << "socket_dir = '" << dir
            << "'\n"
            // pcp on its Unix socket only, in the folder.
            << "pcp_listen_addresses = ''\n"
            << "pcp_socket_dir = '" << dir << "'\n"
            << "wd_ipc_socket_dir = '" << dir << "'\n"
            << "pid_file_name = '" << dir << "/pgpool.pid'\n"
            << "logdir = '" << dir << "'\n"
            << "memqcache_oiddir = '" << dir << "/oiddir'\n"
            << "use_watchdog = off\n"
            << "enable_pool_hba = off\n"
            << "pool_passwd = ''\n"
            << "num_init_children = 8\n"
            << "max_pool = 2\n"
            << "load_balance_mode = on\n"
            << "disable_load_balance_on_write = 'transaction'\n"
            << "sr_check_user = 'postgres'\n"
            << "sr_check_period = 10\n"
            << "health_check_period = 0\n"
            << "failover_on_backend_error = off\n";
        node(0, *primary_, 0);
        node(1, *replica_, 1);
        // A stream's failure state sticks, so one check covers all the writes above. The block's
        // end closes the file before pgpool reads it.
        if (!out) throw ServerStartError("cannot write " + conf);
    }
    {
        std::ofstream pcp(dir + "/pcp.conf", std::ios::trunc);
        if (!pcp) throw ServerStartError("cannot write pcp.conf");
    }
    const std::string log = dir + "/pgpool.log";
    // In the foreground (-n), so that its end is seen here; not killed with
    // this process, since its children outlive a killed pgpool: the
    // folder's watcher stops it through its pid file instead.
    pid_ = Spawn(account_, {kPgpool, "-n", "-f", conf, "-F", dir + "/pcp.conf"}, log, false);
    // The 60 s are for this attempt alone: three attempts that time out take over three minutes.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::string last;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // waitpid has reaped the child, so its pid may be reused; forgetting it keeps
            // StopPgpool from signalling another process.
            pid_ = -1;
            why = "pgpool ended during start-up\n" + LogTail(log);
            return false;
        }
        // Up once it lets a client in and counts both nodes up.
        if (PortAccepts(port_)) {
            PGconn* conn = PQconnectdb(ConnInfo().c_str());
            // A failed connection needs no branch of its own: the result then counts as an error,
            // PQclear accepts null, and the message is read from the connection.
            PGresult* res = PQexec(conn, "SHOW pool_nodes");
            int up = 0;
            if (PQresultStatus(res) == PGRES_TUPLES_OK) {
                const int column = PQfnumber(res, "status");
                for (int i = 0; i < PQntuples(res); ++i)
                    up += std::string(PQgetvalue(res, i, column)) == "up";
                last = "SHOW pool_nodes counts " + std::to_string(up) + " nodes up";
            } else {
                last = PQerrorMessage(conn);
            }
            PQclear(res);
            PQfinish(conn);
            if (up == 2) return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    // The child must be gone before the next attempt, which reuses the same folder, configuration
    // and pid file.
    StopPgpool();
    why = "pgpool was not ready within 60 s: " + last + "\n" + LogTail(log);
    return false;
}

void PgpoolCluster::StopPgpool() {
    // kill() takes 0 and -1 as groups of processes, so neither may reach it.
    if (pid_ <= 0) return;
    // SIGINT: the fast shutdown, which ends its children too.
    KillAndWait(pid_, SIGINT, 30s);
    // Reaps the child if that is still to be done; otherwise the call fails at once and changes
    // nothing.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string PgpoolCluster::ConnInfo() const {
    return "host=127.0.0.1 port=" + std::to_string(port_) +
           " user=postgres dbname=postgres connect_timeout=10";
}

std::string PgpoolCluster::LogPath() const {
    return folder_ ? folder_->path() + "/pgpool.log" : std::string();
}

PgpoolCluster::~PgpoolCluster() {
    // pgpool goes first, as it holds connections to both servers and files in the folder; the
    // replica stops before the primary it streams from. After a partial start the members not yet
    // set are null, and their reset does nothing.
    StopPgpool();
    folder_.reset();
    replica_.reset();
    primary_.reset();
}

}  // namespace tolvane::dbtest
