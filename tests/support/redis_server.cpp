#include "support/redis_server.h"

#include "support/run_program.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testsupport {

namespace {

// The server on the port answers and is the one started as pid. Two test programs may be given
// the same free port at once: the second one's server cannot bind and exits, and until it has, the
// first one's answers on that port; taking it for our own would share one server's data between
// the two programs.
bool AnswersAs(int port, const std::string& password, pid_t pid) {
    redisContext* c = redisConnectWithTimeout("127.0.0.1", port, timeval{0, 200000});
    bool ok = false;
    if (c != nullptr && c->err == 0) {
        redisSetTimeout(c, timeval{0, 500000});
        if (!password.empty()) {
            auto* auth = static_cast<redisReply*>(redisCommand(c, "AUTH %s", password.c_str()));
            if (auth != nullptr) freeReplyObject(auth);
        }
        auto* r = static_cast<redisReply*>(redisCommand(c, "INFO server"));
        if (r != nullptr) {
            const std::string mark = "process_id:" + std::to_string(pid) + "\r\n";
            ok = r->type == REDIS_REPLY_STRING &&
                 std::string_view(r->str, r->len).find(mark) != std::string_view::npos;
            freeReplyObject(r);
        }
    }
    if (c != nullptr) redisFree(c);
    return ok;
}

// The program's path on PATH, looked up before forking (the child only execs).
std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

}  // namespace

RedisServer::RedisServer(std::string password) : password_(std::move(password)) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantoq-redis-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    for (int attempt = 0;; ++attempt) {
        port_ = FreeLoopbackPort();
        try {
            Launch();
            return;
        } catch (const std::exception&) {
            // Another process may have taken the port in between.
            if (attempt == 4) {
                std::filesystem::remove_all(dir_);
                throw;
            }
        }
    }
}

RedisServer::~RedisServer() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void RedisServer::Launch() {
    std::vector<std::string> args = {"redis-server",
                                     "--port",
                                     std::to_string(port_),
                                     "--bind",
                                     "127.0.0.1",
                                     "--dir",
                                     dir_,
                                     "--save",
                                     "",
                                     "--appendonly",
                                     "no",
                                     "--daemonize",
                                     "no",
                                     "--logfile",
                                     dir_ + "/redis.log",
                                     "--protected-mode",
                                     "no"};
    if (!password_.empty()) {
        args.push_back("--requirepass");
        args.push_back(password_);
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    static const std::string program = FindOnPath("redis-server");
    if (program.empty()) throw std::runtime_error("redis-server is not on PATH");
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start redis-server");
    }
    if (pid_ == 0) {
        // The server dies with the test program, even one that crashed or was killed: a
        // left-over server would hold its port and folder for ever. (The signal follows the
        // thread that started it; fixtures start servers on the main thread.)
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        const int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            ::dup2(null_fd, 0);
            ::dup2(null_fd, 1);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("redis-server exited at start (see " + dir_ + "/redis.log)");
        }
        if (AnswersAs(port_, password_, pid_)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
    throw std::runtime_error("redis-server did not answer on port " + std::to_string(port_));
}

void RedisServer::Stop() {
    if (pid_ <= 0) return;
    if (paused_) Resume();
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

void RedisServer::Start() {
    if (pid_ > 0) return;
    // The port was ours a moment ago; give the kernel a few tries to free it.
    for (int attempt = 0;; ++attempt) {
        try {
            Launch();
            return;
        } catch (const std::exception&) {
            if (attempt == 9) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

void RedisServer::Pause() {
    if (pid_ > 0 && !paused_) {
        ::kill(pid_, SIGSTOP);
        // The signal is only sent here: a server busy on another CPU may still answer a request
        // after kill() returns. Waiting for the stop makes the pause hold from the next command on.
        int status = 0;
        ::waitpid(pid_, &status, WUNTRACED);
        paused_ = true;
    }
}

void RedisServer::Resume() {
    if (pid_ > 0 && paused_) {
        ::kill(pid_, SIGCONT);
        paused_ = false;
    }
}

std::string RedisServer::Address() const {
    return "127.0.0.1:" + std::to_string(port_);
}

common::dbutil::RedisSettings RedisServer::Settings() const {
    common::dbutil::RedisSettings s;
    s.server = Address();
    s.password = password_;
    s.appid = "shop1";
    s.connect_timeout = std::chrono::milliseconds(1000);
    s.command_timeout = std::chrono::milliseconds(1000);
    return s;
}

common::dbutil::RedisReply RedisServer::Command(std::initializer_list<std::string_view> args) const {
    common::dbutil::RedisPool pool(Settings());
    auto conn = pool.Get();
    return conn.Command(args);
}

}  // namespace testsupport
