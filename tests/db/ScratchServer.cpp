#include "ScratchServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace tolvane::dbtest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Found at configure time (tests/db/CMakeLists.txt); empty when none was.
constexpr const char* kPostgresqlBin = TOLVANE_PG_BINDIR;
constexpr int kStartAttempts = 3;

std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

ServerAccount AccountForServers() {
    ServerAccount a;
    if (geteuid() != 0) return a;
    const passwd* pw = getpwnam("nobody");
    if (!pw) throw ServerStartError("running as root and there is no account 'nobody'");
    a.drop = true;
    a.uid = pw->pw_uid;
    a.gid = pw->pw_gid;
    return a;
}

// A port on 127.0.0.1 that nothing listens on right now. Another process may
// take it before the server binds it; the start then fails and is retried.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw ServerStartError(ErrnoText("socket"));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        const std::string why = ErrnoText("bind to a free port");
        close(fd);
        throw ServerStartError(why);
    }
    close(fd);
    return ntohs(addr.sin_port);
}

bool PortAccepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// The last lines of a log, for a failure message.
std::string LogTail(const std::string& path, std::size_t maxBytes) {
    std::string text = ReadFile(path);
    if (text.size() > maxBytes) text = "..." + text.substr(text.size() - maxBytes);
    return "--- " + path + " ---\n" + text;
}

namespace {

bool ChownToAccount(const std::string& path, const ServerAccount& account) {
    return !account.drop || chown(path.c_str(), account.uid, account.gid) == 0;
}

}  // namespace

// Starts argv[0] with argv as the server account, stdout and stderr appended
// to logPath. With dieWithParent the process is killed when this one ends.
pid_t Spawn(const ServerAccount& account, const std::vector<std::string>& args,
            const std::string& logPath, bool dieWithParent) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // A small fixed environment: no sanitizer settings or preloads of the
    // test process reach the server tools.
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char lcAll[] = "LC_ALL=C";
    char* envp[] = {path, lcAll, nullptr};

    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) throw ServerStartError(ErrnoText(("open " + logPath).c_str()));
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(log);
        throw ServerStartError(ErrnoText("fork"));
    }
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) _exit(126);
        if (account.drop &&
            (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0))
            _exit(126);
        // Set after the change of account, which would clear it.
        if (dieWithParent && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent))
            _exit(126);
        if (chdir("/tmp") != 0) _exit(126);
        execve(argv[0], argv.data(), envp);
        const char msg[] = "cannot execute ";
        [[maybe_unused]] ssize_t n = write(2, msg, sizeof msg - 1);
        n = write(2, argv[0], std::strlen(argv[0]));
        _exit(127);
    }
    close(log);
    return pid;
}

// The exit status of pid, or -1 when it did not end within timeout (it is
// killed then).
int WaitFor(pid_t pid, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
}

// Runs a tool to its end; "" on success, else the reason with its log.
std::string RunTool(const ServerAccount& account, const std::vector<std::string>& args,
                    const std::string& logPath, std::chrono::seconds timeout) {
    const int status = WaitFor(Spawn(account, args, logPath, true), timeout);
    if (status == 0) return {};
    std::string why =
        args[0] + (status < 0 ? " timed out" : " failed with status " + std::to_string(status));
    return why + "\n" + LogTail(logPath);
}

pid_t ReadPidFile(const std::string& path) {
    std::ifstream in(path);
    long pid = 0;
    if (!(in >> pid) || pid <= 1) return -1;
    return static_cast<pid_t>(pid);
}

// True when pid runs with `folder` on its command line, so that a stale pid
// file never makes the watcher kill an unrelated process.
bool RunsInFolder(pid_t pid, const std::string& folder) {
    const std::string cmdline = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    return cmdline.find(folder) != std::string::npos;
}

void KillAndWait(pid_t pid, int firstSignal, std::chrono::seconds grace) {
    if (kill(pid, firstSignal) != 0) return;
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        waitpid(pid, nullptr, WNOHANG);  // reaps it when it is our own child
        std::this_thread::sleep_for(50ms);
    }
    if (kill(pid, 0) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, WNOHANG);
    }
}

namespace {

// The body of the watcher process: wait until the test process has closed
// its end of the pipe (by ending, however it ends), then clean up.
[[noreturn]] void Watch(int readEnd, const std::string& folder, const std::string& pidFile) {
    char byte;
    for (;;) {
        const ssize_t r = read(readEnd, &byte, 1);
        if (r == 0 || (r < 0 && errno != EINTR)) break;
    }
    const pid_t pid = ReadPidFile(folder + "/" + pidFile);
    if (pid > 0 && RunsInFolder(pid, folder)) KillAndWait(pid, SIGQUIT, 10s);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    _exit(0);
}

// Starts a watcher that is no child of this process (so that killing this
// process and its children leaves it running), holding no descriptor of ours
// but the read end of a pipe. Returns the write end.
int StartWatcher(const std::string& folder, const std::string& pidFile) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw ServerStartError(ErrnoText("pipe"));
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        throw ServerStartError(ErrnoText("fork"));
    }
    if (child == 0) {
        setsid();
        if (fork() != 0) _exit(0);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(devNull, 1) < 0 || dup2(devNull, 2) < 0 ||
            dup2(fds[0], 3) < 0)
            _exit(1);
        for (int fd = 4; fd < 1024; ++fd)
            close(fd);
        Watch(3, folder, pidFile);
    }
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return fds[1];
}

}  // namespace

// ---- ScratchFolder -----------------------------------------------------------

ScratchFolder::ScratchFolder(const std::string& prefix, const ServerAccount& account,
                             const std::string& pidFileName) {
    std::string templ = "/tmp/" + prefix + "-XXXXXX";
    if (!mkdtemp(templ.data())) throw ServerStartError(ErrnoText("mkdtemp"));
    path_ = templ;
    if (!ChownToAccount(path_, account)) {
        const std::string why = ErrnoText(("chown " + path_).c_str());
        fs::remove_all(path_);
        throw ServerStartError(why);
    }
    try {
        watcherPipe_ = StartWatcher(path_, pidFileName);
    } catch (...) {
        fs::remove_all(path_);
        throw;
    }
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    if (watcherPipe_ >= 0) close(watcherPipe_);
}

// ---- PostgresqlServer --------------------------------------------------------

std::unique_ptr<PostgresqlServer> PostgresqlServer::Start() {
    if (*kPostgresqlBin == '\0')
        throw ServerStartError(
            "no PostgreSQL server programs were found at configure time; configure with "
            "-DTOLVANE_PG_BINDIR=<folder of initdb and pg_ctl>");
    std::unique_ptr<PostgresqlServer> server(new PostgresqlServer);
    server->account_ = AccountForServers();
    server->folder_ =
        std::make_unique<ScratchFolder>("tolvane-pg", server->account_, "data/postmaster.pid");
    const std::string& dir = server->folder_->path();

    std::string why = RunTool(server->account_,
                              {std::string(kPostgresqlBin) + "/initdb", "-D", dir + "/data", "-U",
                               "postgres", "-A", "trust", "-E", "UTF8", "--locale=C", "--no-sync"},
                              dir + "/initdb.log", 120s);
    if (!why.empty()) throw ServerStartError("initdb: " + why);
    {
        // TCP on the loopback address only; no Unix socket; durability off,
        // since the cluster is thrown away.
        std::ofstream conf(dir + "/data/postgresql.conf", std::ios::app);
        conf << "\nlisten_addresses = '127.0.0.1'\nunix_socket_directories = ''\n"
                "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n";
        if (!conf) throw ServerStartError("cannot append to postgresql.conf");
    }
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (server->StartOnce(why)) return server;
    }
    throw ServerStartError("PostgreSQL did not start: " + why);
}

std::unique_ptr<PostgresqlServer> PostgresqlServer::StartReplicaOf(
    const PostgresqlServer& primary) {
    std::unique_ptr<PostgresqlServer> server(new PostgresqlServer);
    server->account_ = AccountForServers();
    server->folder_ = std::make_unique<ScratchFolder>("tolvane-pg-replica", server->account_,
                                                      "data/postmaster.pid");
    const std::string& dir = server->folder_->path();
    // The primary's settings come along with its files; -R writes
    // standby.signal and the primary_conninfo that streams from it.
    std::string why = RunTool(server->account_,
                              {std::string(kPostgresqlBin) + "/pg_basebackup", "-D", dir + "/data",
                               "-R", "-X", "stream", "-c", "fast", "--no-sync", "-h", "127.0.0.1",
                               "-p", std::to_string(primary.port()), "-U", "postgres"},
                              dir + "/pg_basebackup.log", 120s);
    if (!why.empty()) throw ServerStartError("pg_basebackup: " + why);
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (server->StartOnce(why)) return server;
    }
    throw ServerStartError("the PostgreSQL replica did not start: " + why);
}

bool PostgresqlServer::StartOnce(std::string& why) {
    port_ = FreePort();
    const std::string& dir = folder_->path();
    why = RunTool(
        account_,
        {std::string(kPostgresqlBin) + "/pg_ctl", "-D", dir + "/data", "-l", dir + "/server.log",
         "-o", "-p " + std::to_string(port_), "-w", "-t", "60", "start"},
        dir + "/pg_ctl.log", 90s);
    if (!why.empty()) {
        // Appended piece by piece: "\n" + LogTail(...) draws a false
        // -Wrestrict from GCC 12 at -O3, where the benchmarks build this.
        why.append("\n").append(LogTail(dir + "/server.log"));
        return false;
    }
    return true;
}

std::string PostgresqlServer::ConnInfo() const {
    return "host=127.0.0.1 port=" + std::to_string(port_) +
           " user=postgres dbname=postgres connect_timeout=10";
}

PostgresqlServer::~PostgresqlServer() {
    if (!folder_) return;
    // Also after a failed start: a postmaster that came up late still runs.
    const std::string& dir = folder_->path();
    const pid_t pid = ReadPidFile(dir + "/data/postmaster.pid");
    if (pid > 0 && RunsInFolder(pid, dir)) {
        const std::string why = RunTool(account_,
                                        {std::string(kPostgresqlBin) + "/pg_ctl", "-D",
                                         dir + "/data", "-m", "fast", "-w", "-t", "30", "stop"},
                                        dir + "/pg_ctl.log", 60s);
        if (!why.empty() && RunsInFolder(pid, dir)) KillAndWait(pid, SIGQUIT, 10s);
    }
    folder_.reset();
}

// ---- MysqlServer -------------------------------------------------------------

std::unique_ptr<MysqlServer> MysqlServer::Start() {
    std::unique_ptr<MysqlServer> server(new MysqlServer);
    server->account_ = AccountForServers();
    server->folder_ =
        std::make_unique<ScratchFolder>("tolvane-mariadb", server->account_, "mariadbd.pid");
    const std::string& dir = server->folder_->path();

    std::string why =
        RunTool(server->account_,
                {"/usr/bin/mariadb-install-db", "--no-defaults", "--datadir=" + dir + "/data",
                 "--tmpdir=" + dir, "--auth-root-authentication-method=normal", "--skip-test-db"},
                dir + "/install.log", 180s);
    if (!why.empty()) throw ServerStartError("mariadb-install-db: " + why);
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (server->StartOnce(why)) return server;
    }
    throw ServerStartError("MariaDB did not start: " + why);
}

bool MysqlServer::StartOnce(std::string& why) {
    port_ = FreePort();
    const std::string& dir = folder_->path();
    const std::string errorLog = dir + "/error.log";
    pid_ = Spawn(account_,
                 {"/usr/sbin/mariadbd", "--no-defaults", "--datadir=" + dir + "/data",
                  // A tmpdir of its own: the default is /tmp, where a server
                  // starting beside this one deletes the temporary tables of
                  // this one's mariadb-install-db, which then fails with
                  // "Unknown table 'mysql.tmp_user_sys'".
                  "--tmpdir=" + dir, "--bind-address=127.0.0.1", "--port=" + std::to_string(port_),
                  "--socket=" + dir + "/mariadbd.sock", "--pid-file=" + dir + "/mariadbd.pid",
                  "--log-error=" + errorLog, "--skip-name-resolve", "--skip-log-bin",
                  "--innodb-flush-log-at-trx-commit=0", "--innodb-buffer-pool-size=64M"},
                 dir + "/mariadbd.out", true);
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            why = "mariadbd ended during start-up\n" + LogTail(errorLog) + "\n" +
                  LogTail(dir + "/mariadbd.out");
            return false;
        }
        if (ReadFile(errorLog).find("ready for connections") != std::string::npos &&
            PortAccepts(port_))
            return true;
        std::this_thread::sleep_for(50ms);
    }
    Stop();
    why = "mariadbd was not ready within 90 s\n" + LogTail(errorLog);
    return false;
}

void MysqlServer::Stop() {
    if (pid_ <= 0) return;
    KillAndWait(pid_, SIGTERM, 30s);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

MysqlServer::~MysqlServer() {
    Stop();
    folder_.reset();
}

}  // namespace tolvane::dbtest
