#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <thread>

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

// Sends `data` on a new connection and reports whether the server closed it
// without sending a byte.
bool ClosedWithoutReply(int port, const std::string& data) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool closed = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0 &&
        ::send(fd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size())) {
        pollfd p{fd, POLLIN, 0};
        char c;
        closed = ::poll(&p, 1, 10000) == 1 && ::recv(fd, &c, 1, 0) <= 0;
    }
    ::close(fd);
    return closed;
}

class Serving : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = testsupport::FreeLoopbackPort();
        dir_.Write("vantoqsrv.toml", "[httpserver]\naddr = \"" + Addr() +
                                         "\"\n[database]\nsource = \"server=db;database=erp\"\n");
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
    const std::string next = log.substr(log.find('\n', info) + 1);
    EXPECT_TRUE(next.starts_with(R"({"level":"fatal","msg":")")) << log;
    EXPECT_NE(next.substr(0, next.find('\n')).find("closed"), std::string::npos) << log;
    EXPECT_EQ(PidFile(), pid);
}

TEST_F(Serving, AStopLetsTheReplyBeingSentFinish) {
    const std::string big(16 << 20, 'x');
    dir_.Write("files/big.bin", big);
    auto server = Start();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port_));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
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

}  // namespace
