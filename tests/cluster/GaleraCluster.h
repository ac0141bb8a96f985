// A private three-node MariaDB Galera cluster for the cluster tests.
//
// Every node is a mariadbd of its own, run as the scratch servers are
// (ScratchServer.h): in its own temporary folder, as nobody when the tests
// run as root, killed with the test process and removed by a watcher when
// the test process dies without doing so. Each node listens on 127.0.0.1
// only, on ports that were free when it started: the client port, the group
// communication port (gmcast.listen_addr), the incremental state transfer
// port (ist.recv_addr) and the port a joining node receives its full state
// transfer on (wsrep_sst_receive_address). Node 1 starts a new cluster of a
// name of its own; nodes 2 and 3 join it, receiving node 1's data by rsync.
// No system service and no configuration of the machine is used: each node
// reads only the my.cnf of its folder.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "ScratchServer.h"

namespace tolvane::dbtest {

class GaleraCluster {
  public:
    static constexpr int kNodes = 3;
    // root with an empty password, over TCP to 127.0.0.1:port(node).
    static constexpr const char* kUser = "root";

    // Starts the three nodes and waits until each is Synced in a cluster of
    // three; throws ServerStartError with the reason (a missing Debian
    // package is named) and the end of the logs.
    static std::unique_ptr<GaleraCluster> Start();
    ~GaleraCluster();  // every node stopped, every folder removed
    GaleraCluster(const GaleraCluster&) = delete;
    GaleraCluster& operator=(const GaleraCluster&) = delete;

    // The client port of a node, 0 to kNodes - 1.
    [[nodiscard]] int port(int node) const {
        return nodes_.at(static_cast<std::size_t>(node)).port;
    }
    [[nodiscard]] const std::string& name() const { return name_; }

  private:
    struct Node {
        std::unique_ptr<ScratchFolder> folder;
        int port = 0;   // clients
        int gcomm = 0;  // group communication
        int ist = 0;    // incremental state transfer, received
        int sst = 0;    // full state transfer, received
        pid_t pid = -1;
    };

    GaleraCluster() = default;
    void WriteConfig(int index) const;
    bool Launch(int index, std::string& why);
    bool WaitReady(int index, std::chrono::seconds timeout, std::string& why);
    void Stop();

    ServerAccount account_;
    std::string name_;
    std::array<Node, kNodes> nodes_;
};

}  // namespace tolvane::dbtest
