#include "httpsrv/engine.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/dbutil/blocking_calls.h"
#include "httpsrv/httputil/http_log.h"
#include "httpsrv/httputil/reply.h"
#include "support/http_client.h"
#include "support/temp_folder.h"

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

void Pong(Context& ctx) {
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
void Huge(Context& ctx) {
    ctx.SetBody(std::string(8 << 20, 'z'), "application/octet-stream");
}
void Echo(Context& ctx) {
    ctx.SetBody(ctx.Method() + " " + ctx.Body(), "text/plain");
}
void Slow(Context& ctx) {
    slow_gate->Wait();
    httputil::JsonReplySuccess(ctx, "slow");
}

// Short unless the test asks it to take a while.
std::atomic<int> sometimes_ms{0};
void Sometimes(Context& ctx) {
    std::this_thread::sleep_for(std::chrono::milliseconds(sometimes_ms.load()));
    httputil::JsonReplySuccess(ctx, "done");
}
// The same, as a handler that asks the database something quick each time.
void AsksTheDatabase(Context& ctx) {
    common::dbutil::CountBlockingCall();
    Sometimes(ctx);
}

void Route(Context& ctx) {
    static const std::map<std::string, HandlerFunc, std::less<>> routes = {
        {"/ping", Pong},           {"/panic", Panics}, {"/big", BigText}, {"/vantoq/goods.list", BigList},
        {"/echo", Echo},           {"/slow", Slow},    {"/huge", Huge},   {"/sometimes", Sometimes},
        {"/asks", AsksTheDatabase}};
    const auto it = routes.find(ctx.Path());
    if (it == routes.end()) return httputil::JsonReply404(ctx);
    httputil::RunHandler(it->second, ctx);
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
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
    }

    std::string LogText() const {
        std::ifstream in(dir_ / "http.lasted.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::TempFolder folder_;
    fs::path dir_{folder_.path()};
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

// Requests sent back to back are answered in order, whether or not they fit in what an
// idle connection reads first, and a reply larger than the socket takes at once arrives
// whole, with the connection still usable after it.
TEST_F(EngineTest, PipelinedRequestsOfAnySizeAreAnsweredInOrder) {
    const std::string body(200000, 'b');
    const std::string raw = "POST /echo HTTP/1.1\r\nHost: a\r\nX-Long: " + std::string(3000, 'h') +
                            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body +
                            "POST /ping HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n"
                            "GET /huge HTTP/1.1\r\nHost: a\r\n\r\n"
                            "POST /echo HTTP/1.1\r\nHost: a\r\nContent-Length: 4\r\n\r\nlast";
    HttpClient client("127.0.0.1", port_);
    const HttpResponse echo = client.SendRaw(raw);
    EXPECT_EQ(echo.body, "POST " + body);
    EXPECT_EQ(client.SendRaw("").body, R"({"data":"pong","errcode":0})");
    const HttpResponse huge = client.SendRaw("");
    EXPECT_EQ(huge.body.size(), size_t{8 << 20});
    EXPECT_EQ(huge.body.find_first_not_of('z'), std::string::npos);
    EXPECT_EQ(client.SendRaw("").body, "POST last");
    EXPECT_EQ(client.Post("/ping", "").status, 200);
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
    HttpClient late("127.0.0.1", port_);
    ASSERT_EQ(late.Post("/ping", "").status, 200);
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
    // A keep-alive client whose next request comes just after the drain began is
    // answered, and told to close; one that sends nothing is shut after the short wait.
    const HttpResponse answered = late.Post("/ping", "");
    EXPECT_EQ(answered.body, R"({"data":"pong","errcode":0})");
    EXPECT_EQ(answered.Header("Connection"), "close");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_THROW(idle.Post("/ping", ""), std::runtime_error);

    gate_.Open();
    EXPECT_TRUE(engine_->Drain(std::chrono::seconds(5)));
    const HttpResponse res = slow.get();
    EXPECT_EQ(res.body, R"({"data":"slow","errcode":0})");
    EXPECT_EQ(res.Header("Connection"), "close");
    EXPECT_EQ(engine_->OpenConnections(), 0u);
}

// An engine of its own with small limits, for the tests below.
struct SmallEngine {
    explicit SmallEngine(EngineOptions options, const fs::path& log_dir) {
        options.io_threads = 1;
        options.http_log_dir = log_dir.string();
        engine = std::make_unique<Engine>(std::move(options), Route);
        port = engine->Listen("127.0.0.1:0");
        engine->Start();
    }
    std::unique_ptr<Engine> engine;
    uint16_t port = 0;
};

// A plain client socket; with `receive_buffer` it takes a reply only that fast.
int ConnectRaw(uint16_t port, int receive_buffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer != 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof(receive_buffer));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, std::string_view data) {
    return ::send(fd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
}

// What arrives on `fd` until the server closes it; nullopt when it stays open for 5 s.
std::optional<std::string> ReadUntilClosed(int fd) {
    std::string got;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return std::nullopt;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) return got;
        got.append(buf, static_cast<size_t>(n));
    }
}

std::string PostHead(std::size_t length, std::string_view type) {
    return "POST /echo HTTP/1.1\r\nHost: a\r\nContent-Type: " + std::string(type) +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

TEST_F(EngineTest, BodiesHaveALimitByKindAndAllTogetherACap) {
    EngineOptions options;
    options.body_limit = 100 << 10;
    options.upload_body_limit = 1 << 20;
    options.bodies_in_flight_limit = 256 << 10;  // the first 64 KiB of each body are free
    SmallEngine small(options, dir_);
    const std::string body(200 << 10, 'b');

    {
        HttpClient json("127.0.0.1", small.port);
        EXPECT_EQ(json.SendRaw(PostHead(body.size(), "application/json") + body).status, 413);
    }
    HttpClient upload("127.0.0.1", small.port);
    EXPECT_EQ(upload.SendRaw(PostHead(body.size(), "multipart/form-data; boundary=x") + body).status, 200);
    // A request gives its share back once its reply is written, which can be after the client
    // has read it: each step below waits until only the requests it means are running.
    const auto settle = [&](std::size_t running) {
        while (small.engine->ActiveRequests() > running)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    settle(0);

    // One upload of which 190 KiB came holds 126 KiB of the cap; a second one would take it over.
    const int held = ConnectRaw(small.port);
    ASSERT_GE(held, 0);
    const std::string first =
        PostHead(body.size(), "multipart/form-data; boundary=x") + body.substr(0, 190 << 10);
    ASSERT_TRUE(SendAll(held, first));
    while (small.engine->ActiveRequests() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The held upload takes its share as its bytes are read; on a loaded machine that can
    // come later than its connection counts as active, and a second upload until then passes.
    int second_status = 0;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         second_status != 503 && std::chrono::steady_clock::now() < until;) {
        settle(1);
        HttpClient second("127.0.0.1", small.port);
        second_status =
            second.SendRaw(PostHead(body.size(), "multipart/form-data; boundary=x") + body).status;
        if (second_status != 503) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(second_status, 503);
    // Chunked bodies count as they grow.
    settle(1);
    {
        HttpClient chunked("127.0.0.1", small.port);
        std::ostringstream hex;
        hex << std::hex << body.size();
        EXPECT_EQ(chunked
                      .SendRaw("POST /echo HTTP/1.1\r\nHost: a\r\nContent-Type: multipart/form-data\r\n"
                               "Transfer-Encoding: chunked\r\n\r\n" +
                               hex.str() + "\r\n" + body + "\r\n0\r\n\r\n")
                      .status,
                  503);
    }
    ::close(held);
    settle(0);
    HttpClient after("127.0.0.1", small.port);
    EXPECT_EQ(after.SendRaw(PostHead(body.size(), "multipart/form-data; boundary=x") + body).status, 200);
}

// The cap counts what bodies have sent, not what their heads declare: five slow uploads of one
// session, each declaring far more than it sends, leave room for another user's upload; once
// they stall past the body time-out they are closed and give their share back.
TEST_F(EngineTest, SlowBodiesOfOneSessionDoNotRefuseAnotherUsersUpload) {
    EngineOptions options;
    options.upload_body_limit = 1 << 20;
    options.bodies_in_flight_limit = 1 << 20;  // the first 64 KiB of each body are free
    options.body_timeout = std::chrono::milliseconds(500);
    options.admit_upload = [](Context& head) { return head.Header("Cookie").starts_with("s="); };
    SmallEngine small(options, dir_);
    const auto upload = [](std::size_t length, std::string_view cookie) {
        return "POST /echo HTTP/1.1\r\nHost: a\r\nContent-Type: multipart/form-data; boundary=x\r\n"
               "Cookie: " +
               std::string(cookie) + "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
    };

    // Each declares 900 KiB (836 KiB of the cap as declared) and sends 100 KiB (36 KiB of it).
    std::vector<int> slow;
    for (int i = 0; i < 5; ++i) {
        const int fd = ConnectRaw(small.port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, upload(900 << 10, "s=one") + std::string(100 << 10, 's')));
        slow.push_back(fd);
    }
    while (small.engine->ActiveRequests() < slow.size())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string other(600 << 10, 'o');
    HttpClient beside("127.0.0.1", small.port);
    const auto taken = beside.SendRaw(upload(other.size(), "s=two") + other);
    EXPECT_EQ(taken.status, 200);
    EXPECT_EQ(taken.body, "POST " + other);

    // Stalled: each is closed without a reply, and a body that needs the whole cap gets it.
    for (int fd : slow) {
        EXPECT_EQ(ReadUntilClosed(fd), std::optional<std::string>("")) << fd;
        ::close(fd);
    }
    const std::string whole((1 << 20) - (40 << 10), 'w');
    HttpClient after("127.0.0.1", small.port);
    EXPECT_EQ(after.SendRaw(upload(whole.size(), "s=two") + whole).status, 200);
}

// An upload is read only once the check admits it, asked with the head alone before the
// body takes any of the cap: refused ones get the check's reply and hold no share, so that
// an admitted upload still finds room beside as many of them as come.
TEST_F(EngineTest, UploadsTakeTheCapOnlyOnceTheCheckAdmitsThem) {
    struct Asked {
        std::mutex mu;
        std::vector<std::string> heads;  // the cookie and body size of each head asked about
    };
    auto asked = std::make_shared<Asked>();
    EngineOptions options;
    options.upload_body_limit = 1 << 20;
    options.bodies_in_flight_limit = 256 << 10;  // the first 64 KiB of each body are free
    options.admit_upload = [asked](Context& head) {
        const std::string cookie(head.Header("Cookie"));
        {
            std::lock_guard lock(asked->mu);
            asked->heads.push_back(cookie + "/" + std::to_string(head.Body().size()));
        }
        if (cookie == "s=ok") return true;
        if (cookie.empty()) {
            head.SetStatus(413);
        } else {
            head.SetStatus(403);
            head.SetBody("no login", "text/plain");
        }
        return false;
    };
    SmallEngine small(options, dir_);
    const std::string body(200 << 10, 'b');
    const auto upload = [](std::size_t length, std::string_view cookie) {
        std::string head =
            "POST /echo HTTP/1.1\r\nHost: a\r\nContent-Type: multipart/form-data; boundary=x\r\n"
            "Content-Length: " +
            std::to_string(length) + "\r\n";
        if (!cookie.empty()) head += "Cookie: " + std::string(cookie) + "\r\n";
        return head + "\r\n";
    };

    // Refused uploads, each half sent and still open: none holds a share of the cap.
    std::vector<int> refused;
    for (int i = 0; i < 3; ++i) {
        const int fd = ConnectRaw(small.port);
        ASSERT_TRUE(SendAll(fd, upload(body.size(), i == 0 ? "" : "s=bad") + body.substr(0, 1000)));
        refused.push_back(fd);
    }
    for (size_t i = 0; i < refused.size(); ++i) {
        char reply[512] = {};
        pollfd p{refused[i], POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
        const std::string got(reply,
                              static_cast<size_t>(std::max<ssize_t>(0, ::recv(refused[i], reply, 511, 0))));
        EXPECT_TRUE(got.starts_with(i == 0 ? "HTTP/1.1 413" : "HTTP/1.1 403")) << got;
        EXPECT_NE(got.find("Connection: close"), std::string::npos) << got;
        if (i != 0) {
            EXPECT_TRUE(got.ends_with("\r\n\r\nno login")) << got;
        }
    }
    HttpClient admitted("127.0.0.1", small.port);
    EXPECT_EQ(admitted.SendRaw(upload(body.size(), "s=ok") + body).status, 200);
    // Small uploads and other bodies are not asked about.
    HttpClient small_upload("127.0.0.1", small.port);
    EXPECT_EQ(small_upload.SendRaw(upload(1000, "") + body.substr(0, 1000)).status, 200);
    HttpClient json("127.0.0.1", small.port);
    EXPECT_EQ(json.SendRaw(PostHead(body.size(), "application/json") + body).status, 200);
    // A chunked upload has no length to go by and is asked about at once.
    HttpClient chunked("127.0.0.1", small.port);
    EXPECT_EQ(chunked
                  .SendRaw("POST /echo HTTP/1.1\r\nHost: a\r\nContent-Type: multipart/form-data\r\n"
                           "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n")
                  .status,
              413);
    for (int fd : refused)
        ::close(fd);
    std::lock_guard lock(asked->mu);
    std::sort(asked->heads.begin(), asked->heads.end());
    EXPECT_EQ(asked->heads, (std::vector<std::string>{"/0", "/0", "s=bad/0", "s=bad/0", "s=ok/0"}));
}

// Every network wait has its time: a connection that sends nothing, half a head or half
// a body is closed without a reply, so are one idle after its request and one that takes
// no byte of a long reply; a handler that runs longer than all of them is still answered.
TEST_F(EngineTest, WaitsPastTheirTimeOutsCloseTheConnection) {
    using std::chrono::milliseconds;
    EngineOptions options;
    options.header_timeout = options.body_timeout = options.write_timeout = options.idle_timeout =
        milliseconds(300);
    SmallEngine small(options, dir_);
    auto slow = std::async(std::launch::async,
                           [port = small.port] { return HttpClient("127.0.0.1", port).Post("/slow", ""); });
    const int silent = ConnectRaw(small.port);
    const int half_head = ConnectRaw(small.port);
    const int half_body = ConnectRaw(small.port);
    const int no_reader = ConnectRaw(small.port, 4096);
    ASSERT_TRUE(SendAll(half_head, "GET /ping HTTP/1.1\r\nHo"));
    ASSERT_TRUE(SendAll(half_body, PostHead(10, "text/plain") + "12345"));
    ASSERT_TRUE(SendAll(no_reader, "GET /huge HTTP/1.1\r\nHost: a\r\n\r\n"));
    HttpClient idle("127.0.0.1", small.port);
    ASSERT_EQ(idle.Post("/ping", "").status, 200);

    for (const auto& [name, fd] :
         {std::pair{"silent", silent}, {"half head", half_head}, {"half body", half_body}})
        EXPECT_EQ(ReadUntilClosed(fd), std::string()) << name;
    // All but the slow request's connection are gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (small.engine->OpenConnections() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(10));
    EXPECT_EQ(small.engine->OpenConnections(), 1u);
    EXPECT_THROW(idle.Post("/ping", ""), std::runtime_error);
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(slow.wait_for(milliseconds(0)), std::future_status::timeout);
    gate_.Open();
    EXPECT_EQ(slow.get().body, R"({"data":"slow","errcode":0})");
    for (int fd : {silent, half_head, half_body, no_reader})
        ::close(fd);
}

TEST_F(EngineTest, FilePoolRequestsDoNotWaitBehindBlockedHandlers) {
    EngineOptions options;
    options.worker_threads = 1;
    options.run_on_file_pool = [](const Context& ctx) { return ctx.Path() == "/big"; };
    SmallEngine small(options, dir_);
    auto blocked = std::async(
        std::launch::async, [port = small.port] { return HttpClient("127.0.0.1", port).Post("/slow", ""); });
    while (small.engine->ActiveRequests() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The only handler thread waits on the gate; the file request is served regardless.
    HttpClient client("127.0.0.1", small.port);
    EXPECT_EQ(client.Get("/big").body, std::string(2000, 'x'));
    EXPECT_EQ(blocked.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    gate_.Open();
    EXPECT_EQ(blocked.get().body, R"({"data":"slow","errcode":0})");
}

// A path whose handler has been short runs on the thread that read the request; one run
// that takes long sends the path back to the worker pool, where a slow run no longer holds
// up the other connections of its network thread.
TEST_F(EngineTest, ShortHandlersRunOnTheReadingThreadUntilOneTakesLong) {
    EngineOptions options;
    options.worker_threads = 2;
    SmallEngine small(options, dir_);  // one network thread
    // How long a ping on another connection takes while a slow run of `path` is under way.
    auto ping_during_slow_run = [&](const std::string& path) {
        sometimes_ms = 400;
        auto slow = std::async(std::launch::async, [&, port = small.port] {
            return HttpClient("127.0.0.1", port).Post(path, "");
        });
        while (small.engine->ActiveRequests() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(HttpClient("127.0.0.1", small.port).Post("/ping", "").status, 200);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(slow.get().status, 200);
        sometimes_ms = 0;
        return took;
    };
    HttpClient client("127.0.0.1", small.port);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(client.Post("/sometimes", "").status, 200);
        ASSERT_EQ(client.Post("/asks", "").status, 200);
    }
    EXPECT_GE(ping_during_slow_run("/sometimes"), std::chrono::milliseconds(250))
        << "the short path ran on the network thread";
    EXPECT_LT(ping_during_slow_run("/sometimes"), std::chrono::milliseconds(250))
        << "the slow run sent it to the pool";
    // A handler that waits on a server, however briefly, never runs on the network thread.
    EXPECT_LT(ping_during_slow_run("/asks"), std::chrono::milliseconds(250));
}

}  // namespace
}  // namespace httpsrv
