#include "GaleraCluster.h"

#include <mysql.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tolvane::dbtest {
namespace {

using namespace std::chrono_literals;

constexpr const char* kServer = "/usr/sbin/mariadbd";
constexpr const char* kProvider = "/usr/lib/galera/libgalera_smm.so";
constexpr int kStartAttempts = 3;

// What a node needs from outside the build, each with the Debian package
// that brings it: the server, the replication provider, the state transfer
// by rsync, and a tool that lists listening sockets, with which the rsync
// transfer script sees its daemon come up.
void CheckPackages() {
    struct Need {
        std::vector<const char*> anyOf;
        const char* package;
    };
    const Need needs[] = {
        {{kServer}, "mariadb-server"},
        {{"/usr/bin/mariadb-install-db"}, "mariadb-server"},
        {{kProvider}, "galera-4"},
        {{"/usr/bin/wsrep_sst_rsync"}, "mariadb-server"},
        {{"/usr/bin/rsync"}, "rsync"},
        {{"/usr/bin/ss", "/bin/ss", "/usr/sbin/ss", "/usr/bin/lsof"}, "iproute2"},
    };
    std::string missing;
    for (const Need& need : needs) {
        bool found = false;
        for (const char* path : need.anyOf)
            found = found || access(path, X_OK) == 0 || access(path, R_OK) == 0;
        if (!found)
            missing += std::string("\n  ") + need.anyOf.front() + ": install the Debian package " +
                       need.package;
    }
    if (!missing.empty())
        throw ServerStartError(
            "the Galera cluster cannot start, missing (scripts/install-deps installs them):" +
            missing);
}

// Distinct free ports, so that no two of one cluster's listeners share one.
std::vector<int> FreePorts(std::size_t n) {
    std::set<int> ports;
    while (ports.size() < n)
        ports.insert(FreePort());
    return {ports.begin(), ports.end()};
}

// Whether the log holds the text.
bool LogSays(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return log.find(text) != std::string::npos;
}

std::string Endpoint(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

// A status variable of the node on port, or "" when it cannot be read.
std::string StatusOf(int port, const std::string& variable) {
    MYSQL* conn = mysql_init(nullptr);
    if (conn == nullptr) return {};
    unsigned timeout = 5;
    mysql_options(conn, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(conn, MYSQL_OPT_READ_TIMEOUT, &timeout);
    std::string value;
    const std::string sql = "SHOW STATUS LIKE '" + variable + "'";
    if (mysql_real_connect(conn, "127.0.0.1", GaleraCluster::kUser, "", nullptr,
                           static_cast<unsigned>(port), nullptr, 0) != nullptr &&
        mysql_query(conn, sql.c_str()) == 0) {
        if (MYSQL_RES* res = mysql_store_result(conn)) {
            if (MYSQL_ROW row = mysql_fetch_row(res); row != nullptr && row[1] != nullptr)
                value = row[1];
            mysql_free_result(res);
        }
    }
    mysql_close(conn);
    return value;
}

}  // namespace

std::unique_ptr<GaleraCluster> GaleraCluster::Start() {
    CheckPackages();
    std::unique_ptr<GaleraCluster> cluster(new GaleraCluster);
    cluster->account_ = AccountForServers();
    // A cluster of its own name: a node of another test's cluster that came
    // to one of these ports could not join it.
    cluster->name_ = "tolvane-" + std::to_string(getpid()) + "-" +
                     std::to_string(std::random_device{}() % 100000);
    for (int i = 0; i < kNodes; ++i) {
        Node& node = cluster->nodes_[static_cast<std::size_t>(i)];
        node.folder = std::make_unique<ScratchFolder>("tolvane-galera" + std::to_string(i + 1),
                                                      cluster->account_, "mariadbd.pid");
        const std::vector<int> ports = FreePorts(4);
        node.port = ports[0];
        node.gcomm = ports[1];
        node.ist = ports[2];
        node.sst = ports[3];
    }
    for (int i = 0; i < kNodes; ++i)
        cluster->WriteConfig(i);

    // Node 1 gets the system tables; the others receive them with node 1's
    // state when they join, into an empty data folder.
    const std::string& first = cluster->nodes_[0].folder->path();
    std::string why =
        RunTool(cluster->account_,
                {"/usr/bin/mariadb-install-db", "--defaults-file=" + first + "/my.cnf",
                 "--auth-root-authentication-method=normal", "--skip-test-db"},
                first + "/install.log", 180s);
    if (!why.empty()) throw ServerStartError("mariadb-install-db: " + why);
    for (int i = 1; i < kNodes; ++i) {
        const std::string data =
            cluster->nodes_[static_cast<std::size_t>(i)].folder->path() + "/data";
        if (mkdir(data.c_str(), 0700) != 0 ||
            (cluster->account_.drop &&
             chown(data.c_str(), cluster->account_.uid, cluster->account_.gid) != 0))
            throw ServerStartError("cannot make " + data);
    }

    // A port taken by another process before the node bound it ends the
    // node; it is started again on new ports.
    const auto startNode = [&](int i, std::chrono::seconds timeout) {
        for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
            if (cluster->Launch(i, why) && cluster->WaitReady(i, timeout, why)) return;
            Node& node = cluster->nodes_[static_cast<std::size_t>(i)];
            const std::vector<int> ports = FreePorts(4);
            node.port = ports[0];
            node.gcomm = ports[1];
            node.ist = ports[2];
            node.sst = ports[3];
            for (int n = 0; n < kNodes; ++n)
                cluster->WriteConfig(n);
        }
        throw ServerStartError("Galera node " + std::to_string(i + 1) + " did not start: " + why);
    };
    startNode(0, 90s);
    // One joiner after the other: node 1 gives its state to one at a time.
    for (int i = 1; i < kNodes; ++i)
        startNode(i, 180s);

    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (int i = 0; i < kNodes; ++i) {
        const int port = cluster->nodes_[static_cast<std::size_t>(i)].port;
        while (StatusOf(port, "wsrep_cluster_size") != std::to_string(kNodes) ||
               StatusOf(port, "wsrep_local_state_comment") != "Synced") {
            if (std::chrono::steady_clock::now() > deadline)
                throw ServerStartError(
                    "Galera node " + std::to_string(i + 1) + " is not Synced in a cluster of " +
                    std::to_string(kNodes) + ": size " + StatusOf(port, "wsrep_cluster_size") +
                    ", state " + StatusOf(port, "wsrep_local_state_comment") + "\n" +
                    LogTail(cluster->nodes_[static_cast<std::size_t>(i)].folder->path() +
                            "/error.log"));
            std::this_thread::sleep_for(100ms);
        }
    }
    return cluster;
}

// The node's whole configuration; nothing else is read (no /etc/mysql).
void GaleraCluster::WriteConfig(int index) const {
    const Node& node = nodes_[static_cast<std::size_t>(index)];
    const std::string& dir = node.folder->path();
    std::string members;
    for (const Node& n : nodes_)
        members += (members.empty() ? "" : ",") + Endpoint(n.gcomm);
    std::ofstream conf(dir + "/my.cnf", std::ios::trunc);
    conf << "[mysqld]\n"
         << "datadir=" << dir
         << "/data\n"
         // Its own tmpdir, as the single server has (ScratchServer.cpp).
         << "tmpdir=" << dir << "\n"
         << "bind-address=127.0.0.1\n"
         << "port=" << node.port << "\n"
         << "socket=" << dir << "/mariadbd.sock\n"
         << "pid-file=" << dir << "/mariadbd.pid\n"
         << "log-error=" << dir << "/error.log\n"
         << "skip-name-resolve\n"
         << "innodb-flush-log-at-trx-commit=0\n"
         << "innodb-buffer-pool-size=64M\n"
         << "innodb-log-file-size=32M\n"
         // What Galera needs of the server: row events, and auto-increment
         // locks that do not serialise concurrent INSERTs.
         << "binlog-format=ROW\n"
         << "innodb-autoinc-lock-mode=2\n"
         << "wsrep-on=ON\n"
         << "wsrep-provider=" << kProvider << "\n"
         << "wsrep-cluster-name=" << name_ << "\n"
         << "wsrep-cluster-address=gcomm://" << members << "\n"
         << "wsrep-node-name=node" << index + 1 << "\n"
         << "wsrep-node-address=" << Endpoint(node.gcomm) << "\n"
         << "wsrep-node-incoming-address=" << Endpoint(node.port) << "\n"
         << "wsrep-sst-method=rsync\n"
         << "wsrep-sst-receive-address=" << Endpoint(node.sst) << "\n"
         << "wsrep-provider-options=\"gmcast.listen_addr=tcp://" << Endpoint(node.gcomm)
         << ";ist.recv_addr=" << Endpoint(node.ist)
         << ";base_host=127.0.0.1;base_port=" << node.gcomm << ";gcache.size=32M\"\n";
    if (!conf) throw ServerStartError("cannot write " + dir + "/my.cnf");
}

bool GaleraCluster::Launch(int index, std::string& why) {
    Node& node = nodes_[static_cast<std::size_t>(index)];
    const std::string& dir = node.folder->path();
    std::vector<std::string> args = {kServer, "--defaults-file=" + dir + "/my.cnf"};
    if (index == 0) args.emplace_back("--wsrep-new-cluster");
    try {
        node.pid = Spawn(account_, args, dir + "/mariadbd.out", true);
    } catch (const ServerStartError& e) {
        why = e.what();
        return false;
    }
    return true;
}

bool GaleraCluster::WaitReady(int index, std::chrono::seconds timeout, std::string& why) {
    Node& node = nodes_[static_cast<std::size_t>(index)];
    const std::string& dir = node.folder->path();
    const std::string errorLog = dir + "/error.log";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(node.pid, &status, WNOHANG) == node.pid) {
            node.pid = -1;
            why = "mariadbd ended during start-up\n" + LogTail(errorLog) + "\n" +
                  LogTail(dir + "/mariadbd.out");
            if (index > 0)
                why += "\nthe donor, node 1:\n" + LogTail(nodes_[0].folder->path() + "/error.log");
            return false;
        }
        if (LogSays(errorLog, "ready for connections") && PortAccepts(node.port)) return true;
        std::this_thread::sleep_for(50ms);
    }
    KillAndWait(node.pid, SIGKILL, 10s);
    waitpid(node.pid, nullptr, 0);
    node.pid = -1;
    why = "mariadbd was not ready within " + std::to_string(timeout.count()) + " s\n" +
          LogTail(errorLog);
    return false;
}

void GaleraCluster::Stop() {
    // All at once: each node leaves the cluster while the others do.
    for (const Node& node : nodes_)
        if (node.pid > 0) kill(node.pid, SIGTERM);
    for (Node& node : nodes_) {
        if (node.pid <= 0) continue;
        KillAndWait(node.pid, SIGTERM, 30s);
        waitpid(node.pid, nullptr, 0);
        node.pid = -1;
    }
}

GaleraCluster::~GaleraCluster() {
    Stop();
    for (Node& node : nodes_)
        node.folder.reset();
}

}  // namespace tolvane::dbtest
