#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/http_client.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using testsupport::RunningProgram;

constexpr auto kStartTimeout = 15s;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

bool ProcessAlive(int pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

int Connect(int port) {
    return testsupport::ConnectLoopback(port);
}

// True when the server closes `fd` without sending a byte within `timeout`.
bool ClosesWithoutReply(int fd, std::chrono::milliseconds timeout = 10s) {
    pollfd p{fd, POLLIN, 0};
    char c;
    return ::poll(&p, 1, static_cast<int>(timeout.count())) == 1 && ::recv(fd, &c, 1, 0) <= 0;
}

// Sends `data` on a new connection and reports whether the server closed it
// without sending a byte.
bool ClosedWithoutReply(int port, const std::string& data) {
    const int fd = Connect(port);
    bool closed = false;
    if (fd >= 0 && ::send(fd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size()))
        closed = ClosesWithoutReply(fd);
    if (fd >= 0) ::close(fd);
    return closed;
}

class Serving : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = testsupport::FreeLoopbackPort();
        WriteConfig("");
    }
    // The configuration with `httpserver_extra` lines in section httpserver and `rest`
    // after the sections.
    void WriteConfig(const std::string& httpserver_extra, const std::string& rest = "") {
        // A database that refuses at once: a host name would wait on the resolver, seconds at times,
        // and each restart's warm-up with it.
        dir_.Write("vantoqsrv.toml", "[httpserver]\naddr = \"" + Addr() + "\"\n" + httpserver_extra +
                                         "[database]\nsource = \"server=127.0.0.1,1;database=erp\"\n" + rest);
    }
    void TearDown() override {
        // A restarted instance is no child of ours: stop it by its pid.
        if (ProcessAlive(restarted_pid_)) {
            ::kill(restarted_pid_, SIGTERM);
            if (!WaitUntil([&] { return !ProcessAlive(restarted_pid_); }, 15s))
                ::kill(restarted_pid_, SIGKILL);
        }
    }
    std::string Addr() const { return "127.0.0.1:" + std::to_string(port_); }
    std::unique_ptr<RunningProgram> Start() {
        auto server =
            std::make_unique<RunningProgram>(VANTOQSRV_BIN, std::vector<std::string>{}, dir_.path());
        EXPECT_TRUE(server->WaitForOutput(std::to_string(server->pid()) + " 服务启动(" + Addr() + ")\r\n",
                                          kStartTimeout))
            << server->Out() << server->Err();
        return server;
    }
    // Configures a database that accepts connections and never answers (two kept idle) and
    // returns its listening socket, -1 on failure. The socket is not inherited by the server, or
    // the server's copy would keep the port open after the test closes it.
    int UseSilentDatabase() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(sa);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 ||
            ::listen(fd, 64) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
            if (fd >= 0) ::close(fd);
            return -1;
        }
        const std::string source =
            "server=127.0.0.1," + std::to_string(ntohs(sa.sin_port)) + ";database=erp;connection timeout=120";
        dir_.Write("vantoqsrv.toml", "[httpserver]\naddr = \"" + Addr() + "\"\n[database]\nsource = \"" +
                                         source + "\"\nmax_idle_conns = 2\n");
        return fd;
    }
    std::string PidFile() const { return dir_.Read("vantoqsrv.pid"); }
    std::string Log() const { return dir_.Read("logs/vantoqsrv.log"); }
    std::string Ping() {
        testsupport::HttpClient client("127.0.0.1", static_cast<uint16_t>(port_));
        return client.Get("/ping").body;
    }

    testsupport::TempFolder dir_;
    int port_ = 0;
    int restarted_pid_ = 0;
};

TEST_F(Serving, AnswersHttpAndClosesOtherProtocolsWithoutAReply) {
    auto server = Start();
    EXPECT_EQ(PidFile(), std::to_string(server->pid()));
    EXPECT_EQ(Ping(), "pong");
    testsupport::HttpClient client("127.0.0.1", static_cast<uint16_t>(port_));
    EXPECT_EQ(client.Post("/ping", "").body, R"({"data":"pong","errcode":0})");
    const auto missing = client.Post("/vantoq/ping", "{}");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, R"({"data":"404","errcode":-1,"errmsg":"404"})");

    EXPECT_TRUE(ClosedWithoutReply(port_, "PATCH /ping HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_TRUE(ClosedWithoutReply(port_, std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc", 9)));
    EXPECT_EQ(Ping(), "pong");  // still serving
}

TEST_F(Serving, ASecondServerCannotListenAndLeavesThePidFile) {
    auto first = Start();
    const auto second = testsupport::RunProgram(VANTOQSRV_BIN, {}, dir_.path());
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(Log().find(R"("level":"fatal","msg":"监听: listen tcp )" + Addr() + ": bind: "),
              std::string::npos)
        << Log();
    EXPECT_EQ(PidFile(), std::to_string(first->pid()));
    EXPECT_EQ(Ping(), "pong");
}

TEST_F(Serving, SigtermClosesWithTheNoticeAndAFatalEntry) {
    auto server = Start();
    const std::string pid = std::to_string(server->pid());
    server->Signal(SIGTERM);
    const auto result = server->Wait(30s);
    EXPECT_EQ(result.status, 1);
    const std::string notice = pid + " 服务(" + Addr() + ")已经关闭";
    EXPECT_NE(result.out.find(notice + "\r\n"), std::string::npos) << result.out;
    const std::string log = Log();
    const size_t info = log.find(R"({"level":"info","msg":")" + notice + R"(",)");
    ASSERT_NE(info, std::string::npos) << log;
    // The background jobs may log between the two (a job that met the unreachable
    // database), so the fatal entry is the next fatal line, not the next line.
    const size_t fatal = log.find(R"({"level":"fatal","msg":")", info);
    ASSERT_NE(fatal, std::string::npos) << log;
    EXPECT_NE(log.substr(fatal, log.find('\n', fatal) - fatal).find("closed"), std::string::npos) << log;
    EXPECT_EQ(PidFile(), pid);
}

TEST_F(Serving, AStopLetsTheReplyBeingSentFinish) {
    const std::string big(16 << 20, 'x');
    dir_.Write("files/big.bin", big);
    auto server = Start();
    const int fd = Connect(port_);
    ASSERT_GE(fd, 0);
    const std::string request = "GET /files/big.bin HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);  // the reply is on its way, far from written

    server->Signal(SIGTERM);
    ASSERT_TRUE(server->WaitForOutput("已经关闭", 10s));
    std::string reply;
    char buf[65536];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof(buf), 0)) > 0;)
        reply.append(buf, static_cast<size_t>(n));
    ::close(fd);
    const size_t head_end = reply.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK\r\n")) << reply.substr(0, head_end);
    EXPECT_EQ(reply.size() - head_end - 4, big.size());
    EXPECT_EQ(server->Wait(30s).status, 1);
}

TEST_F(Serving, SighupStartsANewInstanceThatTakesOver) {
    auto server = Start();
    const std::string old_pid = std::to_string(server->pid());
    server->Signal(SIGHUP);
    EXPECT_EQ(server->Wait(30s).status, 1);
    // The new instance shares our standard output; its start notice names its pid.
    const std::regex started("(\\d+) 服务启动\\(" + std::regex_replace(Addr(), std::regex("\\."), "\\.") +
                             "\\)\r\n");
    const auto new_start = [&] {
        const std::string out = server->Out();
        for (auto it = std::sregex_iterator(out.begin(), out.end(), started); it != std::sregex_iterator();
             ++it) {
            if ((*it)[1] != old_pid) {
                restarted_pid_ = std::stoi((*it)[1]);
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(WaitUntil(new_start, kStartTimeout)) << server->Out() << Log();
    EXPECT_TRUE(ProcessAlive(restarted_pid_));
    EXPECT_EQ(PidFile(), std::to_string(restarted_pid_));
    EXPECT_NE(server->Out().find(old_pid + " 服务(" + Addr() + ")重启中...\r\n"), std::string::npos);
    EXPECT_EQ(Ping(), "pong");
}

// A request still on its way when the restart comes (here its body, sent at a little over the
// minimum rate for longer than the old ten seconds of grace) is read whole and answered by the
// old instance, which ends only after that.
TEST_F(Serving, ARestartAnswersTheRequestsItHasReadHoweverLongTheyRun) {
    auto server = Start();
    const int fd = Connect(port_);
    ASSERT_GE(fd, 0);
    constexpr int kPieces = 13;  // one a second
    const std::string piece(2048, ' ');
    const std::string head =
        "POST /ping HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
        std::to_string(kPieces * piece.size()) + "\r\n\r\n";
    ASSERT_EQ(::send(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::send(fd, piece.data(), piece.size(), 0), static_cast<ssize_t>(piece.size()));
    server->Signal(SIGHUP);
    ASSERT_TRUE(server->WaitForOutput("重启中...", 30s)) << server->Out();
    // The new instance wrote its pid before the old one let go; TearDown stops it.
    restarted_pid_ = std::stoi(PidFile());
    for (int i = 1; i < kPieces; ++i) {
        std::this_thread::sleep_for(1s);
        ASSERT_EQ(::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL), static_cast<ssize_t>(piece.size()))
            << i;
    }
    std::string reply;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof(buf), 0)) > 0;)
        reply.append(buf, static_cast<size_t>(n));
    ::close(fd);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK\r\n")) << reply;
    EXPECT_NE(reply.find(R"({"data":"pong","errcode":0})"), std::string::npos) << reply;
    EXPECT_EQ(server->Wait(30s).status, 1);
}

// Hostile and heavy clients against the real binary: each case here once took the
// server down, locked clients out or lost requests.

TEST_F(Serving, RefusesHostileRequestsAndGoesOnServing) {
    auto server = Start();
    struct Case {
        const char* name;
        std::string raw;
        int status;
        int or_status = 0;  // the parser's own refusal of a malformed coding list
    };
    const Case cases[] = {
        {"HeaderFieldOverTheFieldStore",
         "GET /ping HTTP/1.1\r\nHost: x\r\nX-A: " + std::string(65534, 'a') + "\r\n\r\n", 431},
        {"HeaderNameOverTheFieldStore",
         "GET /ping HTTP/1.1\r\nHost: x\r\n" + std::string(70000, 'n') + ": v\r\n\r\n", 431},
        // Read as no body, the "body" would be taken for a second request.
        {"TransferCodingNotChunked",
         "POST /ping HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\nGET /admin/ping HTTP/1.1\r\nHost: "
         "x\r\n\r\n",
         501},
        {"ChunkedNotLast",
         "POST /ping HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, gzip\r\n\r\n0\r\n\r\n", 501, 400},
        {"TwoCodingHeaders",
         "POST /ping HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: "
         "chunked\r\n\r\n0\r\n\r\n",
         501, 400},
        // A JSON body of 60 MiB is refused on its declared length, before anything is bound.
        {"JsonBodyOverItsLimit",
         "POST /vantoq/saas.login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
             std::to_string(60 << 20) + "\r\n\r\n[1,",
         413},
    };
    for (const auto& c : cases) {
        testsupport::HttpClient client("127.0.0.1", static_cast<uint16_t>(port_));
        try {
            const auto res = client.SendRaw(c.raw);
            EXPECT_TRUE(res.status == c.status || res.status == c.or_status) << c.name << ": " << res.status;
            EXPECT_EQ(res.Header("Connection"), "close") << c.name;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
        EXPECT_EQ(Ping(), "pong") << c.name;
    }
}

TEST_F(Serving, ClosesSilentHalfSentAndIdleConnectionsAfterTheirTimeOuts) {
    WriteConfig("read_header_timeout = 1\nidle_timeout = 1\nread_body_timeout = 1\n");
    auto server = Start();
    const int silent = Connect(port_);
    const int half_head = Connect(port_);
    ASSERT_EQ(::send(half_head, "GET /ping HTTP/1.1\r\nHo", 22, 0), 22);
    const int half_body = Connect(port_);
    const std::string post = "POST /ping HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n12345";
    ASSERT_EQ(::send(half_body, post.data(), post.size(), 0), static_cast<ssize_t>(post.size()));
    testsupport::HttpClient idle("127.0.0.1", static_cast<uint16_t>(port_));
    ASSERT_EQ(idle.Get("/ping").body, "pong");

    EXPECT_TRUE(ClosesWithoutReply(silent)) << "silent";
    EXPECT_TRUE(ClosesWithoutReply(half_head)) << "half-sent head";
    EXPECT_TRUE(ClosesWithoutReply(half_body)) << "half-sent body";
    std::this_thread::sleep_for(2500ms);
    EXPECT_THROW(idle.Get("/ping"), std::runtime_error) << "idle keep-alive";
    for (int fd : {silent, half_head, half_body})
        ::close(fd);
    EXPECT_EQ(Ping(), "pong");
}

using testsupport::TrickleUntilClosed;

// A body that comes slower than the minimum rate, or fast enough but for longer than its
// deadline, is closed without a reply, though it never stops for a whole body time-out, and
// gives its share of the body cap back: a body refused for want of room then gets through.
TEST_F(Serving, SlowAndEndlessBodiesAreClosedAndGiveTheirShareBack) {
    const std::string probe_body(1 << 20, ' ');  // 960 KiB of the cap beside 1436 KiB held
    const std::string sent(1500 << 10, ' ');     // what the held body sends at once
    const auto probe = [&] {
        testsupport::HttpClient client("127.0.0.1", static_cast<uint16_t>(port_));
        return client.Post("/ping", probe_body, {{"Content-Type", "application/json"}}).status;
    };
    const struct {
        const char* name;
        std::string settings;
        std::string piece;
        std::chrono::milliseconds every;
    } cases[] = {
        // 5 bytes a second, under the rate; the deadline is the default ten minutes.
        {"under the rate", "read_body_timeout = 2\nread_body_min_rate = 1000000\n", "1", 200ms},
        // 80 KiB a second, over the default rate; the body would be whole in 31 s.
        {"past the deadline", "read_body_timeout = 2\nread_body_deadline = 3\n", std::string(8 << 10, '1'),
         100ms},
    };
    for (const auto& c : cases) {
        // One client address here: the whole cap is its share.
        WriteConfig(c.settings + "max_bodies_in_flight_mb = 2\nmax_bodies_client_percent = 100\n");
        auto server = Start();
        int held_status = 0;
        std::string outcome;
        for (int attempt = 0; attempt < 5; ++attempt) {
            const int fd = Connect(port_);
            ASSERT_GE(fd, 0);
            const std::string head =
                "POST /ping HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nExpect: "
                "100-continue\r\nContent-Length: " +
                std::to_string(4000 << 10) + "\r\n\r\n";
            ASSERT_EQ(::send(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
            std::string interim;
            char c_in;
            while (interim.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c_in, 1, 0) == 1)
                interim += c_in;
            ASSERT_EQ(interim.rfind("HTTP/1.1 100", 0), 0u) << c.name << ": " << interim;
            // The share is what has come: the body holds its room once these bytes are read.
            ASSERT_EQ(::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(sent.size()));
            // Probes wait until the server's side has taken those bytes, and leave it time to
            // count them between two probes that passed.
            int unsent = 1;
            for (const auto until = std::chrono::steady_clock::now() + 5s;
                 unsent > 0 && std::chrono::steady_clock::now() < until;)
                if (::ioctl(fd, SIOCOUTQ, &unsent) != 0 || unsent > 0) std::this_thread::sleep_for(5ms);
            auto closed =
                std::async(std::launch::async, [&] { return TrickleUntilClosed(fd, c.piece, c.every, 20s); });
            held_status = 0;
            while (held_status != 503 && closed.wait_for(50ms) != std::future_status::ready)
                held_status = probe();
            outcome = closed.get();
            ::close(fd);
            // A probe that came while the held body's bytes were still being read took the room
            // first, and the held body was the one refused: the round proves nothing, so again.
            if (!outcome.starts_with("reply: HTTP/1.1 503")) break;
            ASSERT_TRUE(WaitUntil([&] { return probe() == 200; }, 5s)) << c.name;
        }
        EXPECT_EQ(held_status, 503) << c.name;
        EXPECT_EQ(outcome, "closed") << c.name;
        EXPECT_TRUE(WaitUntil([&] { return probe() == 200; }, 5s)) << c.name;
    }
}

TEST_F(Serving, StaticFilesAnswerWhileRedisStalls) {
    // A "Redis" that takes connections and never answers: every session look-up
    // waits for its command time-out.
    const int redis_port = testsupport::FreeLoopbackPort();
    const int redis = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(redis_port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(redis, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
    ASSERT_EQ(::listen(redis, 1024), 0);
    WriteConfig("appid = \"shop1\"\n",
                "[redisdb]\nserver = \"127.0.0.1:" + std::to_string(redis_port) + "\"\n");
    dir_.Write("files/a.txt", "static text");
    auto server = Start();

    // More waiting session requests than the server has handler threads.
    std::vector<std::future<void>> waiting;
    for (int i = 0; i < 96; ++i) {
        waiting.push_back(std::async(std::launch::async, [this] {
            try {
                testsupport::HttpClient client("127.0.0.1", static_cast<uint16_t>(port_));
                client.Post("/vantoq/nothing.here", "{}", {{"Cookie", "vantoqsession=abc"}});
            } catch (const std::exception&) {
            }
        }));
    }
    std::this_thread::sleep_for(300ms);  // let them reach the handlers
    testsupport::HttpClient client("127.0.0.1", static_cast<uint16_t>(port_));
    const auto res = client.Get("/files/a.txt");
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.body, "static text");
    EXPECT_EQ(Ping(), "pong");
    int still_waiting = 0;
    for (auto& w : waiting)
        still_waiting += w.wait_for(0s) != std::future_status::ready;
    EXPECT_GT(still_waiting, 0) << "the session requests were expected to be still waiting on Redis";
    for (auto& w : waiting)
        w.wait();
    ::close(redis);
}

TEST_F(Serving, RepeatedRestartsUnderLoadLoseNoRequest) {
    auto server = Start();
    std::atomic<bool> stop{false};
    std::atomic<int> served{0};
    std::atomic<int> failed{0};
    std::vector<std::string> failures;
    std::mutex failures_mu;
    std::vector<std::thread> clients;
    // A check that fails below returns from the test: the clients are stopped and joined on the
    // way out, so that the failure fails this test alone rather than ending the program.
    struct StopAndJoin {
        std::atomic<bool>& stop;
        std::vector<std::thread>& threads;
        ~StopAndJoin() {
            stop = true;
            for (auto& t : threads)
                if (t.joinable()) t.join();
        }
    } joined{stop, clients};
    for (int i = 0; i < 8; ++i) {
        clients.emplace_back([&] {
            // Bounded: ends by itself even when the test fails before setting `stop`.
            for (int n = 0; n < 20000 && !stop; ++n) {
                try {
                    testsupport::HttpClient client("127.0.0.1", static_cast<uint16_t>(port_));
                    if (client.Get("/ping", {{"Connection", "close"}}).body == "pong") {
                        ++served;
                        continue;
                    }
                    ++failed;
                } catch (const std::exception& e) {
                    ++failed;
                    std::lock_guard lock(failures_mu);
                    if (failures.size() < 5) failures.push_back(e.what());
                }
            }
        });
    }
    std::string pid = std::to_string(server->pid());
    for (int restart = 0; restart < 3; ++restart) {
        std::this_thread::sleep_for(300ms);
        ::kill(std::stoi(pid), SIGHUP);
        const bool taken_over = WaitUntil(
            [&] {
                const std::string now = PidFile();
                return !now.empty() && now != pid && ProcessAlive(std::stoi(now));
            },
            kStartTimeout);
        ASSERT_TRUE(taken_over) << Log();
        pid = PidFile();
        restarted_pid_ = std::stoi(pid);
    }
    std::this_thread::sleep_for(300ms);
    stop = true;
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(server->Wait(30s).status, 1);
    EXPECT_GT(served.load(), 0);
    EXPECT_EQ(failed.load(), 0) << (failures.empty() ? "" : failures.front());
}

// Keep-alive clients that send one request after another on the same connection, as
// long as `stop` is not set and the connection is kept; each ends after 20000 requests.
struct KeepAliveLoad {
    std::atomic<bool> stop{false};
    std::atomic<int> served{0};
    std::atomic<int> failed{0};
    std::mutex mu;
    std::string first_failure;
    std::vector<std::thread> clients;

    // `reconnect`: a client goes on on a new connection when the server closed its own
    // (a restart); else it ends there (a stop). A request fails when it was sent and
    // got no whole reply; a connection that cannot be made after a stop is no failure.
    KeepAliveLoad(int port, int count, bool reconnect) {
        for (int i = 0; i < count; ++i) {
            clients.emplace_back([this, port, reconnect] {
                testsupport::HttpClient client("127.0.0.1", static_cast<uint16_t>(port));
                int on_this_connection = 0;
                for (int n = 0; n < 20000 && !stop; ++n) {
                    try {
                        const auto res = client.Get("/ping");
                        if (res.body != "pong") throw std::runtime_error("reply " + res.body);
                        ++served;
                        ++on_this_connection;
                        if (!client.Open()) {
                            if (!reconnect) return;
                            on_this_connection = 0;
                        }
                    } catch (const std::exception& e) {
                        if (!reconnect && on_this_connection == 0) return;
                        ++failed;
                        std::lock_guard lock(mu);
                        if (first_failure.empty()) first_failure = e.what();
                        client.Close();
                        on_this_connection = 0;
                    }
                }
            });
        }
    }
    void Join() {
        stop = true;
        for (auto& t : clients)
            t.join();
        clients.clear();
    }
    ~KeepAliveLoad() {
        if (!clients.empty()) Join();
    }
};

// A drain answers the request that a keep-alive client has in progress or has just sent,
// with Connection: close, and shuts only a connection with nothing pending.
TEST_F(Serving, KeepAliveClientsLoseNoRequestOverRestartsAndAStop) {
    auto server = Start();
    KeepAliveLoad load(port_, 16, true);
    std::string pid = std::to_string(server->pid());
    for (int restart = 0; restart < 3; ++restart) {
        std::this_thread::sleep_for(400ms);
        ::kill(std::stoi(pid), SIGHUP);
        const bool taken_over = WaitUntil(
            [&] {
                const std::string now = PidFile();
                return !now.empty() && now != pid && ProcessAlive(std::stoi(now));
            },
            kStartTimeout);
        ASSERT_TRUE(taken_over) << Log();
        pid = PidFile();
        restarted_pid_ = std::stoi(pid);
    }
    std::this_thread::sleep_for(400ms);
    load.Join();
    EXPECT_EQ(server->Wait(30s).status, 1);
    EXPECT_GT(load.served.load(), 0);
    EXPECT_EQ(load.failed.load(), 0) << load.first_failure;

    // The last instance is stopped under the same load; its clients end when it closes.
    const int last = restarted_pid_;
    KeepAliveLoad stopping(port_, 16, false);
    std::this_thread::sleep_for(400ms);
    ::kill(last, SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return !ProcessAlive(last); }, 30s)) << Log();
    stopping.Join();
    EXPECT_GT(stopping.served.load(), 0);
    EXPECT_EQ(stopping.failed.load(), 0) << stopping.first_failure;
}

// A restart's new instance opens database connections before it takes over; with a database
// that accepts the connection and never answers, that takes its whole wait. A stop meanwhile
// ends the new instance at once, and the one before it hands over and ends too.
TEST_F(Serving, AStopDuringARestartsWarmUpEndsTheNewInstanceAtOnce) {
    const int silent = UseSilentDatabase();
    ASSERT_GE(silent, 0);
    auto server = Start();
    const std::string old_pid = std::to_string(server->pid());
    ::kill(server->pid(), SIGHUP);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string now = PidFile();
            return !now.empty() && now != old_pid && ProcessAlive(std::stoi(now));
        },
        kStartTimeout))
        << Log();
    restarted_pid_ = std::stoi(PidFile());
    // The new instance is in its warm-up, its connections waiting on the silent database.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Log().find("连接预热完成"), std::string::npos) << Log();
    // Meanwhile the instance before it answers: it has not been told that the new one is ready,
    // so it neither lets the socket go nor ends, and the new one accepts nothing yet.
    EXPECT_EQ(Ping(), "pong");
    EXPECT_TRUE(ProcessAlive(std::stoi(old_pid)));
    EXPECT_EQ(server->Out().find("重启中..."), std::string::npos) << server->Out();
    ::kill(restarted_pid_, SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(restarted_pid_); }, 15s)) << Log();
    EXPECT_EQ(server->Wait(15s).status, 1);
    ::close(silent);
}

// A restart asked of a new instance that still warms up waits for its take-over: the warm-up is
// not cut short (which would hand the clients cold connections), the instance before serves until
// the warm-up has ended, and the restart then follows. The database here accepts connections and
// never answers until it goes away, which ends the warm-up.
TEST_F(Serving, ARestartAskedForDuringTheWarmUpFollowsTheTakeOver) {
    const int silent = UseSilentDatabase();
    ASSERT_GE(silent, 0);
    auto server = Start();
    const std::string first = std::to_string(server->pid());
    const auto pid_other_than = [&](const std::string& pid) {
        return WaitUntil(
            [&] {
                const std::string now = PidFile();
                return !now.empty() && now != pid && ProcessAlive(std::stoi(now));
            },
            kStartTimeout);
    };
    ::kill(server->pid(), SIGHUP);
    ASSERT_TRUE(pid_other_than(first)) << Log();
    const std::string second = PidFile();
    restarted_pid_ = std::stoi(second);
    std::this_thread::sleep_for(300ms);
    ::kill(restarted_pid_, SIGHUP);
    std::this_thread::sleep_for(1s);
    // The second instance still warms up: the first serves and has not been told to let go, and
    // no third instance has started.
    EXPECT_EQ(Log().find("连接预热完成"), std::string::npos) << Log();
    EXPECT_EQ(Ping(), "pong");
    EXPECT_EQ(server->Out().find("重启中..."), std::string::npos) << server->Out();
    EXPECT_EQ(PidFile(), second);
    // The database goes, and the connections it held: the warm-up ends, the second instance
    // takes over, then restarts.
    ::fcntl(silent, F_SETFL, O_NONBLOCK);
    for (int held; (held = ::accept(silent, nullptr, nullptr)) >= 0;)
        ::close(held);
    ::close(silent);
    EXPECT_EQ(server->Wait(30s).status, 1) << Log();
    ASSERT_TRUE(pid_other_than(second)) << Log();
    // The third instance: TearDown stops it, and the second ends once it has taken over.
    restarted_pid_ = std::stoi(PidFile());
    EXPECT_TRUE(WaitUntil(
        [&] {
            return server->Out().find(second + " 服务(" + Addr() + ")重启中...\r\n") != std::string::npos;
        },
        30s))
        << server->Out() << Log();
    const std::string log = Log();
    const auto warmed = log.find("连接预热完成");
    ASSERT_NE(warmed, std::string::npos) << log;
    EXPECT_LT(warmed, log.find(first + " 服务(" + Addr() + ")重启中...")) << log;
    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(std::stoi(second)); }, 30s)) << Log();
    EXPECT_EQ(Ping(), "pong");
}

// A new instance that fails before it takes over leaves the instance before serving: that one
// logs why, keeps the pid file and takes the next restart as its first. Here one cannot take the
// pid file (a folder has its name: a rename onto a folder fails for root too), and one cannot warm
// up (the configuration names no database it could open, written before the restart).
TEST_F(Serving, ARestartWhoseNewInstanceFailsLeavesTheInstanceBeforeServing) {
    auto server = Start();
    const std::string pid = std::to_string(server->pid());
    const auto failures = [&] {
        int n = 0;
        const std::string log = Log();
        for (auto at = log.find("重启失败，继续服务"); at != std::string::npos; at = log.find("重启失败，继续服务", at + 1))
            ++n;
        return n;
    };
    struct Case {
        const char* name;
        std::function<void()> provoke;
        std::string why;  // in the instance before's log line
        std::function<void()> mend;
    };
    const std::string pid_file = dir_.File("vantoqsrv.pid");
    const Case cases[] = {
        {"pid file",
         [&] {
             std::filesystem::remove(pid_file);
             std::filesystem::create_directory(pid_file);
         },
         R"("error":"rename vantoqsrv.pid: )",
         [&] {
             std::filesystem::remove(pid_file);
             dir_.Write("vantoqsrv.pid", pid);
         }},
        {"warm-up",
         [&] {
             dir_.Write("vantoqsrv.toml", "[httpserver]\naddr = \"" + Addr() +
                                              "\"\n[database]\nsource = \"mysql://127.0.0.1/erp\"\n");
         },
         R"("error":"连接预热失败: database.source: )", [&] { WriteConfig(""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = failures();
        c.provoke();
        server->Signal(SIGHUP);
        ASSERT_TRUE(WaitUntil([&] { return failures() > before; }, 30s)) << Log();
        const std::string log = Log();
        const auto at = log.rfind("重启失败，继续服务");
        const auto start = log.rfind('\n', at) + 1;  // npos + 1: the first line
        EXPECT_NE(log.substr(start, log.find('\n', at) - start).find(c.why), std::string::npos) << log;
        EXPECT_EQ(Ping(), "pong");
        EXPECT_TRUE(ProcessAlive(server->pid()));
        EXPECT_EQ(server->Out().find("重启中..."), std::string::npos) << server->Out();
        c.mend();
        EXPECT_EQ(PidFile(), pid);
    }
    // The next restart is taken as the first.
    server->Signal(SIGHUP);
    EXPECT_EQ(server->Wait(30s).status, 1) << Log();
    restarted_pid_ = std::stoi(PidFile());
    EXPECT_NE(std::to_string(restarted_pid_), pid);
    EXPECT_EQ(Ping(), "pong");
}

// The resident size of process `pid` in bytes; 0 when it cannot be read.
long ResidentBytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6) * 1024;
    }
    return 0;
}

// Clients that ask for a large file and never read: the file goes out from disk as
// each socket drains, so the server holds no copy of it per client.
TEST_F(Serving, SlowReadersOfALargeFileKeepMemoryBounded) {
    constexpr int kClients = 40;
    constexpr size_t kFile = 20 << 20;
    dir_.Write("files/big.bin", std::string(kFile, 'b'));
    auto server = Start();
    ASSERT_EQ(Ping(), "pong");
    const long before = ResidentBytes(server->pid());
    ASSERT_GT(before, 0);
    std::vector<int> readers;
    const std::string request = "GET /files/big.bin HTTP/1.1\r\nHost: x\r\n\r\n";
    for (int i = 0; i < kClients; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port_));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
        ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
        readers.push_back(fd);
    }
    // Every reply has begun: its head has arrived on each socket.
    for (int fd : readers) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 10000), 1);
    }
    std::this_thread::sleep_for(1s);
    const long during = ResidentBytes(server->pid());
    std::printf("resident before %ld KiB, with %d stalled readers of a %zu MiB file %ld KiB\n", before / 1024,
                kClients, kFile >> 20, during / 1024);
    // A copy per client would be 800 MiB; the bound leaves room for the threads' stacks and heaps.
    EXPECT_LT(during - before, long{64} << 20);
    for (int fd : readers)
        ::close(fd);
    EXPECT_EQ(Ping(), "pong");
    // A reader that takes the file gets it whole.
    testsupport::HttpClient client("127.0.0.1", static_cast<uint16_t>(port_));
    const auto res = client.Get("/files/big.bin");
    EXPECT_EQ(res.body.size(), kFile);
    EXPECT_EQ(res.body.find_first_not_of('b'), std::string::npos);
}

}  // namespace
