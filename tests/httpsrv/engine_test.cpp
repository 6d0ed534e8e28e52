#include "httpsrv/engine.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "httpsrv/httputil/http_log.h"
#include "httpsrv/httputil/reply.h"
#include "support/http_client.h"

namespace httpsrv {
namespace {

namespace fs = std::filesystem;
using testsupport::HttpClient;
using testsupport::HttpResponse;

// A handler that blocks until the test lets it go.
struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    void Wait() {
        std::unique_lock lock(mu);
        cv.wait(lock, [this] { return open; });
    }
    void Open() {
        std::lock_guard lock(mu);
        open = true;
        cv.notify_all();
    }
};
Gate* slow_gate = nullptr;

void Ping(Context& ctx) {
    httputil::JsonReplySuccess(ctx, "pong");
}
void Panics(Context&) {
    throw std::runtime_error("assignment to entry in nil map");
}
void BigText(Context& ctx) {
    ctx.SetBody(std::string(2000, 'x'), "text/plain; charset=utf-8");
}
void BigList(Context& ctx) {
    httputil::JsonReplySuccess(ctx, std::string(5000, 'x'));
}
void Echo(Context& ctx) {
    ctx.SetBody(ctx.Method() + " " + ctx.Body(), "text/plain");
}
void Slow(Context& ctx) {
    slow_gate->Wait();
    httputil::JsonReplySuccess(ctx, "slow");
}

void Route(Context& ctx) {
    static const std::map<std::string, HandlerFunc, std::less<>> routes = {
        {"/ping", Ping}, {"/panic", Panics}, {"/big", BigText}, {"/vantoq/goods.list", BigList},
        {"/echo", Echo}, {"/slow", Slow}};
    const auto it = routes.find(ctx.Path());
    if (it == routes.end()) return httputil::JsonReply404(ctx);
    httputil::RunHandler(it->second, ctx);
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("engine_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        EngineOptions options;
        options.io_threads = 2;
        options.worker_threads = 4;
        options.body_limit = 1 << 20;
        options.middleware.gzip = true;
        options.middleware.cors_origins = std::vector<std::string>{"*.shop.com"};
        options.http_log_dir = dir_.string();
        engine_ = std::make_unique<Engine>(options, Route);
        port_ = engine_->Listen("127.0.0.1:0");
        engine_->Start();
        slow_gate = &gate_;
    }
    void TearDown() override {
        gate_.Open();
        engine_.reset();
        fs::remove_all(dir_);
    }

    std::string LogText() const {
        std::ifstream in(dir_ / "http.lasted.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    std::unique_ptr<Engine> engine_;
    uint16_t port_ = 0;
    Gate gate_;
};

TEST_F(EngineTest, ServesKeepAliveRequestsAndLogsEach) {
    HttpClient client("127.0.0.1", port_);
    for (int i = 0; i < 3; ++i) {
        const HttpResponse res = client.Post("/ping", "{}", {{"X-Forwarded-For", "10.0.0.5, 10.0.0.9"}});
        EXPECT_EQ(res.status, 200);
        EXPECT_EQ(res.body, R"({"data":"pong","errcode":0})");
        EXPECT_EQ(res.Header("Content-Type"), "application/json; charset=utf-8");
        EXPECT_TRUE(client.Open());
    }
    EXPECT_EQ(client.Post("/vantoq/nothing.here", "{}").status, 404);
    const std::string log = LogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
    EXPECT_NE(log.find(R"({"client_ip":"10.0.0.5","latency_time":)"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("req_method":"POST","req_uri":"/ping","status_code":200)"), std::string::npos);
}

TEST_F(EngineTest, AnswersOptionsAndCrossOriginRequests) {
    HttpClient client("127.0.0.1", port_);
    const HttpResponse options = client.Send("OPTIONS", "/whatever/path", "");
    EXPECT_EQ(options.status, 204);
    EXPECT_EQ(options.body, "");
    EXPECT_FALSE(options.HasHeader("Access-Control-Allow-Origin"));
    EXPECT_NE(LogText().find(R"("req_method":"OPTIONS","req_uri":"/whatever/path","status_code":204)"),
              std::string::npos);

    const HttpResponse shop = client.Post("/ping", "{}", {{"Origin", "https://m.shop.com"}});
    EXPECT_EQ(shop.Header("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(shop.Header("Access-Control-Allow-Credentials"), "true");
    const HttpResponse other = client.Post("/ping", "{}", {{"Origin", "https://else.org"}});
    EXPECT_FALSE(other.HasHeader("Access-Control-Allow-Origin"));
    EXPECT_EQ(other.Header("Access-Control-Allow-Methods"), "POST,GET,OPTIONS");
}

TEST_F(EngineTest, AHandlerBugGivesAnEmpty500AndServingGoesOn) {
    HttpClient client("127.0.0.1", port_);
    const HttpResponse res = client.Post("/panic", "{}");
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.body, "");
    EXPECT_NE(LogText().find(R"("req_uri":"/panic","status_code":500)"), std::string::npos);
    EXPECT_EQ(HttpClient("127.0.0.1", port_).Post("/ping", "").status, 200);
}

TEST_F(EngineTest, CompressesOnlyTextPathsAndHeadSendsNoBody) {
    HttpClient client("127.0.0.1", port_);
    const HttpResponse big = client.Post("/big", "", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(big.Header("Content-Encoding"), "gzip");
    EXPECT_EQ(testsupport::Gunzip(big.body), std::string(2000, 'x'));
    const HttpResponse api = client.Post("/vantoq/goods.list", "", {{"Accept-Encoding", "gzip"}});
    EXPECT_FALSE(api.HasHeader("Content-Encoding"));
    EXPECT_EQ(api.body.size(), 5000u + std::string_view(R"({"data":"","errcode":0})").size());
    const HttpResponse ping = client.Post("/ping", "", {{"Accept-Encoding", "gzip"}});
    EXPECT_FALSE(ping.HasHeader("Content-Encoding"));

    const HttpResponse head = client.Send("HEAD", "/big", "");
    EXPECT_EQ(head.Header("Content-Length"), "2000");
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(client.Post("/echo", "after head").body, "POST after head");  // the stream is still in step
}

TEST_F(EngineTest, RefusesBadInputWithAClearStatus) {
    struct Case {
        const char* name;
        std::string raw;
        int status;
    };
    const Case cases[] = {
        {"Garbage", "GARBAGE\r\n\r\n", 400},
        {"BadLength", "POST /echo HTTP/1.1\r\nHost: a\r\nContent-Length: abc\r\n\r\n", 400},
        {"DeclaredTooLarge",
         "POST /echo HTTP/1.1\r\nHost: a\r\nX-Forwarded-For: 10.0.0.8\r\nContent-Length: 2000000\r\n\r\n" +
             std::string(100000, 'a'),
         413},
        {"ExpectContinueTooLarge",
         "POST /echo HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: 2000000\r\n\r\n", 413},
        {"ChunkedTooLarge",
         "POST /echo HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n" +
             std::string(0x100000, 'a') + "\r\n10\r\n0123456789abcdef\r\n0\r\n\r\n",
         413},
        {"HeadTooLarge", "GET / HTTP/1.1\r\nHost: a\r\nX-Big: " + std::string(2 << 20, 'a') + "\r\n\r\n",
         431},
    };
    for (const auto& c : cases) {
        HttpClient client("127.0.0.1", port_);
        try {
            EXPECT_EQ(client.SendRaw(c.raw).status, c.status) << c.name;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
    EXPECT_NE(LogText().find(R"("req_method":"POST","req_uri":"/echo","status_code":413)"),
              std::string::npos);
    EXPECT_NE(LogText().find(R"("status_code":400)"), std::string::npos);
    // The engine's own replies name the client by the forwarding rule too.
    EXPECT_NE(LogText().find(R"({"client_ip":"10.0.0.8",)"), std::string::npos) << LogText();

    // A body just under the limit, sent in chunks after 100-continue, is served.
    HttpClient client("127.0.0.1", port_);
    const std::string body((1 << 20) - 10, 'b');
    const HttpResponse ok = client.Post("/echo", body, {{"Expect", "100-continue"}});
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body.size(), body.size() + 5);
}

TEST_F(EngineTest, ServesAConnectionHandedOverWithItsFirstBytes) {
    const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(::listen(lfd, 4), 0);
    socklen_t len = sizeof(addr);
    ::getsockname(lfd, reinterpret_cast<sockaddr*>(&addr), &len);

    auto reply = std::async(std::launch::async, [port = ntohs(addr.sin_port)] {
        HttpClient client("127.0.0.1", port);
        HttpResponse first = client.Post("/echo", "peeked");
        HttpResponse second = client.Post("/ping", "");
        return std::make_pair(first, second);
    });
    const int fd = ::accept(lfd, nullptr, nullptr);
    ASSERT_GE(fd, 0);
    char first_bytes[4];
    ASSERT_EQ(::recv(fd, first_bytes, sizeof(first_bytes), MSG_WAITALL),
              4);  // "POST", as a classifier reads it
    engine_->ServeConnection(fd, std::string(first_bytes, 4));
    const auto [first, second] = reply.get();
    EXPECT_EQ(first.body, "POST peeked");
    EXPECT_EQ(second.body, R"({"data":"pong","errcode":0})");
    ::close(lfd);
}

TEST_F(EngineTest, DrainStopsAcceptingClosesIdleConnectionsAndWaitsForRunningOnes) {
    HttpClient idle("127.0.0.1", port_);
    ASSERT_EQ(idle.Post("/ping", "").status, 200);
    // The reply reaches the client before the engine counts that request done; wait for
    // that, so that the count below is the slow request's alone.
    while (engine_->ActiveRequests() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    auto slow =
        std::async(std::launch::async, [this] { return HttpClient("127.0.0.1", port_).Post("/slow", ""); });
    while (engine_->ActiveRequests() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    EXPECT_FALSE(engine_->Drain(std::chrono::milliseconds(100)));  // the slow handler still runs
    EXPECT_THROW(HttpClient("127.0.0.1", port_).Post("/ping", ""), std::runtime_error);
    EXPECT_THROW(idle.Post("/ping", ""), std::runtime_error);

    gate_.Open();
    EXPECT_TRUE(engine_->Drain(std::chrono::seconds(5)));
    const HttpResponse res = slow.get();
    EXPECT_EQ(res.body, R"({"data":"slow","errcode":0})");
    EXPECT_EQ(res.Header("Connection"), "close");
}

}  // namespace
}  // namespace httpsrv
