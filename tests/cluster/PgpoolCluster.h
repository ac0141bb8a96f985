// A PostgreSQL primary, a hot standby streaming from it, and pgpool-II in
// front of both, for the tests of one program.
//
// Each of the three lives in a scratch folder of its own (ScratchServer.h),
// with a watcher that stops it when the test process dies. pgpool listens on
// a free loopback port; its pid file, its sockets (that of pcp too), its
// status file and its log are in its folder. Every connection is trusted,
// as on the single scratch servers.
//
// The settings that matter to what the tests read:
//   backend_clustering_mode = 'streaming_replication'
//   load_balance_mode = on, backend_weight0 = 0 (the primary),
//   backend_weight1 = 1 (the replica): every SELECT that pgpool balances
//   goes to the replica, and one that lands on the primary was judged not
//   to be balanced;
//   disable_load_balance_on_write = 'transaction' (pgpool's default): after
//   a write in a transaction block, its reads go to the primary;
//   failover_on_backend_error = off: an error of a node never detaches it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "ScratchServer.h"

namespace tolvane::dbtest {

class PgpoolCluster {
  public:
    // The primary, its replica once it streams, then pgpool once it sees
    // both up; throws ServerStartError with the reason. Without pgpool the
    // reason names the Debian package pgpool2.
    static std::unique_ptr<PgpoolCluster> Start();
    ~PgpoolCluster();  // pgpool, the replica, the primary stopped; folders removed
    PgpoolCluster(const PgpoolCluster&) = delete;
    PgpoolCluster& operator=(const PgpoolCluster&) = delete;

    [[nodiscard]] const PostgresqlServer& primary() const { return *primary_; }
    [[nodiscard]] const PostgresqlServer& replica() const { return *replica_; }
    [[nodiscard]] int port() const { return port_; }
    // A libpq connection string for the superuser "postgres" through pgpool.
    [[nodiscard]] std::string ConnInfo() const;
    // The path of pgpool's log, for a failure message.
    [[nodiscard]] std::string LogPath() const;

  private:
    PgpoolCluster() = default;
    bool StartPgpoolOnce(std::string& why);
    void StopPgpool();

    std::unique_ptr<PostgresqlServer> primary_;
    std::unique_ptr<PostgresqlServer> replica_;
    ServerAccount account_;
    std::unique_ptr<ScratchFolder> folder_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace tolvane::dbtest
