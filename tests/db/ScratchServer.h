// Private database servers for the round-trip tests.
//
// Each server lives in its own temporary folder, listens only on 127.0.0.1 on
// a port that was free when it started, and is stopped and removed when the
// object is destroyed. Because a test process can also die without running
// destructors (a crash, a ctest timeout that kills it), every server has a
// detached watcher process that waits for the test process to go away and
// then kills what is left of the server and removes the folder.
//
// When the tests run as root the servers run as the unprivileged account
// "nobody", since neither server agrees to run as root.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvane::dbtest {

// A server that could not be started; what() says why, with the end of its log.
class ServerStartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The account a server runs as: the current one, or nobody when that is root.
struct ServerAccount {
    bool drop = false;  // switch to uid/gid in the child before exec
    uid_t uid = 0;
    gid_t gid = 0;
};

// A temporary folder owned by the server account, removed on destruction,
// with a watcher that removes it (after killing the process named by the
// first line of pidFile, if that process still runs inside the folder) when
// the test process ends without doing so itself.
class ScratchFolder {
  public:
    ScratchFolder(const std::string& prefix, const ServerAccount& account,
                  const std::string& pidFileName);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }

  private:
    std::string path_;
    int watcherPipe_ = -1;  // write end; the watcher wakes when it closes
};

// What the servers here are started with, for harnesses of other servers
// (tests/cluster): each throws ServerStartError where it cannot go on.
//
// The account a server runs as.
ServerAccount AccountForServers();
// A port on 127.0.0.1 that nothing listens on now; whether one accepts.
int FreePort();
bool PortAccepts(int port);
// The last maxBytes of a log, headed by its path, for a failure message.
std::string LogTail(const std::string& path, std::size_t maxBytes = 3000);
// Starts args[0] with args as the account, stdout and stderr appended to
// logPath, in a small fixed environment; with dieWithParent it is killed
// when this process ends.
pid_t Spawn(const ServerAccount& account, const std::vector<std::string>& args,
            const std::string& logPath, bool dieWithParent);
// The exit status of a child, or -1 when it did not end in time (killed then).
int WaitFor(pid_t pid, std::chrono::seconds timeout);
// Runs a tool to its end: "" on success, else the reason with its log.
std::string RunTool(const ServerAccount& account, const std::vector<std::string>& args,
                    const std::string& logPath, std::chrono::seconds timeout);
// The pid of a pid file's first line, or -1.
pid_t ReadPidFile(const std::string& path);
// Whether pid runs with folder on its command line.
bool RunsInFolder(pid_t pid, const std::string& folder);
// firstSignal, then SIGKILL when pid still runs after grace.
void KillAndWait(pid_t pid, int firstSignal, std::chrono::seconds grace);

// A PostgreSQL server.
class PostgresqlServer {
  public:
    // initdb, then pg_ctl start; throws ServerStartError with the reason.
    static std::unique_ptr<PostgresqlServer> Start();
    // A hot standby streaming from primary: pg_basebackup -R of it, then
    // pg_ctl start; throws ServerStartError with the reason.
    static std::unique_ptr<PostgresqlServer> StartReplicaOf(const PostgresqlServer& primary);
    ~PostgresqlServer();  // pg_ctl stop, folder removed

    [[nodiscard]] int port() const { return port_; }
    // A libpq connection string for the superuser "postgres".
    [[nodiscard]] std::string ConnInfo() const;

  private:
    PostgresqlServer() = default;
    bool StartOnce(std::string& why);

    ServerAccount account_;
    std::unique_ptr<ScratchFolder> folder_;
    int port_ = 0;
};

// A MariaDB server, the engine that SqlDialect::MySQL and tolvane::mysql are
// tested on.
class MysqlServer {
  public:
    // mariadb-install-db, then mariadbd; throws ServerStartError with the reason.
    static std::unique_ptr<MysqlServer> Start();
    ~MysqlServer();  // SIGTERM (SIGKILL after a grace period), folder removed

    [[nodiscard]] int port() const { return port_; }
    // root with an empty password, over TCP to 127.0.0.1:port().
    static constexpr const char* kUser = "root";

  private:
    MysqlServer() = default;
    bool StartOnce(std::string& why);
    void Stop();

    ServerAccount account_;
    std::unique_ptr<ScratchFolder> folder_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace tolvane::dbtest
