/*
 * Sends requests through the Router and compares status, body and headers with what a client
 * should see. Most of the work is done on a Context handed straight to Dispatch; the last test
 * goes through an Engine and real sockets. The fixture makes a temporary folder the working
 * folder, because bundles are named by relative paths, and installs the process-wide configuration
 * before each test. The session tests add a real Redis server that they share, so whoever stops or
 * pauses it has to bring it back.
 */
#include "httpsrv/router.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/redis.h"
#include "httpsrv/engine.h"
#include "httpsrv/httputil/reply.h"
#include "httpsrv/httputil/session.h"
#include "httpsrv/httputil/session_context.h"
#include "httpsrv/resource_bundle.h"
#include "support/bundle.h"
#include "support/http_client.h"
#include "support/redis_server.h"
#include "support/temp_folder.h"

namespace httpsrv {
namespace {

namespace fs = std::filesystem;

constexpr char kS1[] = "0123456789abcdef0123456789abcdef";
// An unknown POST path gets this JSON, while other methods get a plain text 404.
constexpr char k404Envelope[] = R"({"data":"404","errcode":-1,"errmsg":"404"})";
constexpr char kRefused[] = R"({"errcode":-4,"errmsg":"只能本机和白名单IP访问","extra":null})";
constexpr char kInvalid[] = R"({"errcode":400,"errmsg":"无效的请求","extra":null})";

void GoodsList(Context& ctx) {
    httputil::JsonReplySuccess(ctx, "goods");
}

// A handler that needs the session, as the request gate will.
void WhoAmI(Context& ctx) {
    const auto session = httputil::SessionUserID(ctx, httputil::kSessionCookie);
    httputil::JsonReplySuccess(ctx, session.user_id);
}

class RouterTest : public ::testing::Test {
protected:
    // Runs after the members are initialised, so router_ already exists when the configuration is
    // installed. The router is therefore given its root file through RouterOptions and not from
    // here.
    void SetUp() override {
        common::config::Config config;
        config.httpServer.rootfiles = {"a.txt"};
        config.cmd.ips = {"10.9.9.9"};
        common::config::SetConfigForTest(config);
        dir_.Write("rootfiles/a.txt", "root a");
        dir_.Write("files/x.txt", "file x");
        dir_.Write("files/sub/y.txt", "file y");
        dir_.Write("vantoq/files/pic.jpg", "\xff\xd8\xff");
        dir_.Write("vantoqsrv.toml", "secret = 1");
        // Links placed in the served folders: only those that stay inside are followed.
        fs::create_symlink("../../vantoqsrv.toml", dir_.File("vantoq/files/conf.jpg"));
        fs::create_symlink(dir_.File("vantoqsrv.toml"), dir_.File("files/abs.txt"));
        // A link target is resolved from the folder the link is in, so this one leads from files/
        // to vantoq/. /files/out/files/pic.jpg then names a picture that exists, and its 404 comes
        // from leaving the served folder.
        fs::create_symlink("../vantoq", dir_.File("files/out"));
        fs::create_symlink("sub/y.txt", dir_.File("files/in.txt"));
    }

    // BuildPostTable adds the /vantoq prefix, so the paths here are given without it. WhoAmI is
    // registered as open, which leaves the session check to the handler itself.
    Router MakeRouter() {
        PostTables tables;
        tables.main = {{"/goods.list", {GoodsList, Guard::kOpen, "GoodsList"}},
                       {"/whoami", {WhoAmI, Guard::kOpen, "WhoAmI"}}};
        return Router(BuildPostTable(tables), RouterOptions{{"a.txt"}});
    }

    // Runs on the calling thread and returns the Context with the reply in it. The default remote
    // address is loopback, so commands restricted by address are let through unless a test passes
    // another one.
    Context Call(const std::string& method, const std::string& target, std::vector<Header> headers = {},
                 std::string body = "", std::string remote = "127.0.0.1:40000") {
        Context ctx(method, target, std::move(headers), std::move(body), std::move(remote));
        router_.Dispatch(ctx);
        return ctx;
    }

    // The order of these members matters: the folder has to exist before here_ and router_ are
    // built, and here_ is destroyed before the folder is.
    testsupport::TempFolder dir_;
    testsupport::ScopedWorkingFolder here_{dir_.path()};
    Router router_ = MakeRouter();
};

TEST_F(RouterTest, DispatchesByMethodAndPath) {
    // For POST an encoded question mark cuts the path like a plain one, so
    // /vantoq/goods.list%3Fx=1 finds its route; for files it stays part of the name. Paths are
    // case-sensitive, and a built-in such as /ping has no twin under /vantoq or /admin for POST.
    const struct {
        const char* method;
        const char* target;
        int status;
        const char* body;
    } cases[] = {
        {"POST", "/ping", 200, R"({"data":"pong","errcode":0})"},
        {"POST", "/ping2", 200, R"({"data":"pong:1.1.43","errcode":0})"},
        {"POST", "/runtime.gc", 200, R"({"errcode":0})"},
        {"POST", "/vantoq/goods.list", 200, R"({"data":"goods","errcode":0})"},
        {"POST", "/vantoq/goods.list?x=1", 200, R"({"data":"goods","errcode":0})"},
        {"POST", "/vantoq/goods.list%3Fx=1", 200, R"({"data":"goods","errcode":0})"},
        {"POST", "/vantoq/ping", 404, k404Envelope},
        {"POST", "/vantoq/nothing.here", 404, k404Envelope},
        {"POST", "/admin/ping", 404, k404Envelope},
        {"POST", "/goods.list", 404, k404Envelope},
        {"POST", "/vantoq/GOODS.LIST", 404, k404Envelope},
        {"GET", "/ping", 200, "pong"},
        {"GET", "/admin/ping", 200, "pong"},
        {"PUT", "/ping", 404, "404 page not found"},
        {"DELETE", "/vantoq/goods.list", 404, "404 page not found"},
        {"HEAD", "/ping", 404, "404 page not found"},
        // A decoded "?" is part of the file name: no folder is listed through it.
        {"GET", "/files/..%3f/", 200, ""},
        {"GET", "/files/sub%3F/", 200, ""},
        {"GET", "/files/..%3F", 404, "404 page not found\n"},
        {"GET", "/files/x.txt?v=2", 200, "file x"},
        // Files answer HEAD like GET; the engine drops the body.
        {"HEAD", "/files/x.txt", 200, "file x"},
        {"HEAD", "/a.txt", 200, "root a"},
    };
    for (const auto& c : cases) {
        const Context ctx = Call(c.method, c.target);
        EXPECT_EQ(ctx.Status(), c.status) << c.method << " " << c.target;
        EXPECT_EQ(ctx.ReplyBody(), c.body) << c.method << " " << c.target;
    }
    // These choices depend on method and path alone and are made on a Context that has not been
    // dispatched. Both ping methods run inline, GET and HEAD for files go to the file pool, and
    // /admin/ping belongs to neither.
    EXPECT_TRUE(Router::RunsInline(Context("POST", "/ping", {}, "", "")));
    EXPECT_TRUE(Router::RunsInline(Context("GET", "/ping", {}, "", "")));
    EXPECT_FALSE(Router::RunsInline(Context("GET", "/admin/ping", {}, "", "")));
    EXPECT_FALSE(Router::RunsInline(Context("POST", "/vantoq/goods.list", {}, "", "")));
    EXPECT_TRUE(Router::RunsOnFilePool(Context("GET", "/files/x.txt", {}, "", "")));
    EXPECT_TRUE(Router::RunsOnFilePool(Context("HEAD", "/", {}, "", "")));
    EXPECT_FALSE(Router::RunsOnFilePool(Context("GET", "/admin/ping", {}, "", "")));
    EXPECT_FALSE(Router::RunsOnFilePool(Context("POST", "/files/x.txt", {}, "", "")));
}

TEST_F(RouterTest, GetSendsRootAndStaticFilesButNeverAFolder) {
    // A path that ends in a slash gets an empty 200 whether the folder exists, as files/ does, or
    // not, as static/img/. A path with .. in it is refused with 400, although
    // /files/a/../../vantoqsrv.toml would lead to a file that exists.
    const struct {
        const char* target;
        int status;
        const char* body;
    } cases[] = {
        {"/a.txt", 200, "root a"},
        {"/files/x.txt", 200, "file x"},
        {"/vantoq/files/pic.jpg", 200, "\xff\xd8\xff"},
        {"/files/", 200, ""},
        {"/static/img/", 200, ""},
        {"/docs/index.html", 200, ""},
        {"/files/a/../../vantoqsrv.toml", 400, "invalid URL path\n"},
        {"/files/missing.txt", 404, "404 page not found\n"},
        {"/vantoq/files/conf.jpg", 404, "404 page not found\n"},
        {"/files/abs.txt", 404, "404 page not found\n"},
        {"/files/out/files/pic.jpg", 404, "404 page not found\n"},
        {"/files/out", 404, "404 page not found\n"},
        {"/files/in.txt", 200, "file y"},
    };
    for (const auto& c : cases) {
        const Context ctx = Call("GET", c.target);
        EXPECT_EQ(ctx.Status(), c.status) << c.target;
        EXPECT_EQ(ctx.ReplyBody(), c.body) << c.target;
    }
    EXPECT_EQ(Call("GET", "/vantoq/files/pic.jpg").ReplyHeader("Content-Type"), "image/jpeg");
}

TEST_F(RouterTest, GetFallsThroughToTheDefaultBundle) {
    // No bundle yet: nothing is written.
    Context none = Call("GET", "/");
    // 200 is also the status of a Context nobody has written to, so Replied is what tells the two
    // apart.
    EXPECT_EQ(none.Status(), 200);
    EXPECT_FALSE(none.Replied());

    testsupport::PackBundle("vantoqsrv.res", {{"index.html", "v1"}, {"app/main.js", "main()"}});
    testsupport::PackBundle("resources/new.res", {{"index.html", "v2"}});
    // The router serves from this same registry, so what is set here is what the next GET finds.
    DefaultResourceRegistry().Set("default", "vantoqsrv.res");
    EXPECT_EQ(Call("GET", "/").ReplyBody(), "v1");
    EXPECT_EQ(Call("GET", "/app/main.js").ReplyBody(), "main()");
    EXPECT_EQ(Call("GET", "/app/missing.js").Status(), 404);
    EXPECT_EQ(Call("HEAD", "/app/main.js").Status(), 200);

    // The command swaps the bundle while the router runs: the next GET for the same path gives v2
    // without anything being rebuilt.
    const Context set =
        Call("POST", "/http_resource.set", {}, R"({"namespace":"default","file_name":"resources/new.res"})");
    EXPECT_EQ(set.ReplyBody(), R"({"errcode":0})");
    EXPECT_EQ(Call("GET", "/").ReplyBody(), "v2");

    EXPECT_EQ(Call("POST", "/http_resource.del", {}, R"({"namespace":"default"})").ReplyBody(),
              R"({"errcode":0})");
    // After the delete, vantoqsrv.res is still in the folder, but the namespace is switched off,
    // so the reply is the empty 200 again.
    const Context off = Call("GET", "/");
    EXPECT_EQ(off.Status(), 200);
    EXPECT_EQ(off.ReplyBody(), "");
}

TEST_F(RouterTest, BundleCommandsTrustOnlyThePeerAddress) {
    testsupport::PackBundle("resources/shop.res", {{"index.html", "shop"}});
    const std::string body = R"({"namespace":"shop"})";
    const struct {
        const char* name;
        const char* path;
        std::string body;
        std::string remote;
        std::vector<Header> headers;
        const char* reply;
    } cases[] = {
        {"loopback", "/http_resource.set", body, "127.0.0.1:5000", {}, R"({"errcode":0})"},
        {"loopback v6", "/http_resource.set", body, "[::1]:5000", {}, R"({"errcode":0})"},
        {"listed", "/http_resource.del", body, "10.9.9.9:5000", {}, R"({"errcode":0})"},
        {"forwarded",
         "/http_resource.set",
         body,
         "10.0.0.7:5000",
         {{"X-Forwarded-For", "127.0.0.1"}},
         kRefused},
        {"real ip", "/http_resource.del", body, "10.0.0.7:5000", {{"X-Real-IP", "127.0.0.1"}}, kRefused},
        {"neighbour", "/http_resource.set", body, "127.0.0.2:5000", {}, kRefused},
        {"refused before binding", "/http_resource.set", "not json", "10.0.0.7:5000", {}, kRefused},
        {"not json", "/http_resource.set", "not json", "127.0.0.1:5000", {}, kInvalid},
        {"no namespace", "/http_resource.del", "{}", "127.0.0.1:5000", {}, kInvalid},
        {"missing file",
         "/http_resource.set",
         R"({"namespace":"none"})",
         "127.0.0.1:5000",
         {},
         R"({"errcode":500,"errmsg":"open resources/none.res: no such file or directory","extra":null})"},
        {"file outside",
         "/http_resource.set",
         R"({"namespace":"x","file_name":"vantoqsrv.toml"})",
         "127.0.0.1:5000",
         {},
         R"({"errcode":500,"errmsg":"资源文件只能是vantoqsrv.res或resources目录下的文件","extra":null})"},
    };
    for (const auto& c : cases) {
        const Context ctx = Call("POST", c.path, c.headers, c.body, c.remote);
        EXPECT_EQ(ctx.Status(), 200) << c.name;
        EXPECT_EQ(ctx.ReplyBody(), c.reply) << c.name;
    }
    EXPECT_TRUE(CmdCheckWhiteIP("127.0.0.1", {}));
    EXPECT_TRUE(CmdCheckWhiteIP("::1", {}));
    EXPECT_FALSE(CmdCheckWhiteIP("127.0.0.2", {}));
    EXPECT_TRUE(CmdCheckWhiteIP("127.0.0.2", {"127.0.0.2"}));
}

// One Redis server is started for the suite and used by its tests in turn, so sessions saved by
// one test can still be there in the next.
class RouterSessionTest : public RouterTest {
protected:
    // A password of this process's own: while the server is stopped its port is free,
    // and another test's Redis started on it must not answer for it.
    static void SetUpTestSuite() {
        redis_ = new testsupport::RedisServer("router" + std::to_string(::getpid()));
    }
    static void TearDownTestSuite() {
        delete redis_;
        redis_ = nullptr;
    }
    // The base SetUp comes first, for the configuration and files. Each test then installs a new
    // default pool, so it does not begin with connections that an earlier outage has broken.
    void SetUp() override {
        RouterTest::SetUp();
        common::dbutil::SetDefaultRedisPool(common::dbutil::RedisPool(redis_->Settings()));
    }
    // Saves a session straight to the store, with no login request, and returns its Redis key for
    // tests that read or change the time to live.
    static std::string Login(const std::string& session_id, const std::string& user_id) {
        httputil::SessionRecord r;
        r.user_id = user_id;
        r.session_id = session_id;
        return httputil::DefaultSessionStore().SaveSession(httputil::kSessionCookie, user_id, r);
    }
    // The request on a task of its own, so that a Redis that does not answer shows
    // as a failed test instead of a hung one.
    Context CallBounded(const std::string& target, std::vector<Header> headers) {
        // Capturing by reference works because the function does not return while the task runs:
        // it either waits for the reply or ends the process.
        auto reply = std::async(std::launch::async, [&] { return Call("POST", target, headers); });
        if (reply.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << target << " got no reply";
            // Returning is no way out here: the future of std::async waits in its destructor for
            // the task, so the test would hang after all.
            std::abort();
        }
        return reply.get();
    }

    // A raw pointer, so that the server starts and stops with the suite and not with the process's
    // static objects.
    static inline testsupport::RedisServer* redis_ = nullptr;
};

TEST_F(RouterSessionTest, RenewsTheSessionCookieUnderVantoqAndAdmin) {
    const std::string key = Login(kS1, "u1");
    // Cuts the time to live to 100 seconds, so that the 86400 read below can only come from the
    // renewal.
    redis_->Command({"EXPIRE", key, "100"});
    const std::string cookie = std::string("vantoqsession=") + kS1;

    const Context live = Call("POST", "/vantoq/goods.list", {{"Cookie", cookie}});
    EXPECT_EQ(live.ReplyBody(), R"({"data":"goods","errcode":0})");
    EXPECT_EQ(live.ReplyHeader("Set-Cookie"),
              std::string("vantoqsession=") + kS1 + "; Path=/; Max-Age=86400; SameSite=Strict");
    EXPECT_EQ(redis_->Command({"TTL", key}).integer, 86400);

    // The cookie is handled even though the route does not exist. For an unknown session it is
    // sent back with Max-Age=1, which makes the browser drop it a second later.
    const Context gone = Call("POST", "/vantoq/nothing.here", {{"Cookie", "vantoqsession=ffff"}});
    EXPECT_EQ(gone.Status(), 404);
    EXPECT_EQ(gone.ReplyHeader("Set-Cookie"), "vantoqsession=ffff; Path=/; Max-Age=1; SameSite=Strict");

    EXPECT_EQ(Call("POST", "/vantoq/goods.list").ReplyHeader("Set-Cookie"), "");
    // Outside /vantoq/ even a live session cookie is left alone, both on an unknown path and on a
    // built-in one.
    EXPECT_EQ(Call("POST", "/goods.list", {{"Cookie", cookie}}).ReplyHeader("Set-Cookie"), "");
    EXPECT_EQ(Call("POST", "/ping", {{"Cookie", cookie}}).ReplyHeader("Set-Cookie"), "");

    // Paths under /admin/ have a session cookie of their own, and it is handled on GET too.
    const Context admin = Call("GET", "/admin/ping", {{"Cookie", "xcxsaasadminsession=abc"}});
    EXPECT_EQ(admin.ReplyBody(), "pong");
    EXPECT_EQ(admin.ReplyHeader("Set-Cookie"), "xcxsaasadminsession=abc; Path=/; Max-Age=1; SameSite=Strict");
    // The main cookie is renewed only for POST under /vantoq/.
    EXPECT_EQ(Call("GET", "/vantoq/files/pic.jpg", {{"Cookie", cookie}}).ReplyHeader("Set-Cookie"), "");

    EXPECT_EQ(Call("POST", "/vantoq/whoami", {{"Cookie", cookie}}).ReplyBody(),
              R"({"data":"u1","errcode":0})");
    EXPECT_EQ(Call("POST", "/vantoq/whoami").ReplyBody(),
              R"({"errcode":500,"errmsg":"无效的会话，请重新登录","extra":null})");
}

TEST_F(RouterSessionTest, RedisDownOrStuckGivesAClearErrorAndServingRecovers) {
    Login(kS1, "u1");
    const std::vector<Header> cookie = {{"Cookie", std::string("vantoqsession=") + kS1}};
    ASSERT_EQ(CallBounded("/vantoq/whoami", cookie).ReplyBody(), R"({"data":"u1","errcode":0})");

    // The two outages fail differently: a stopped server refuses the connection at once, while a
    // paused one leaves the client waiting until it gives up. Both must end in the same reply.
    for (const bool stuck : {false, true}) {
        if (stuck) {
            redis_->Pause();
        } else {
            redis_->Stop();
        }
        // The refresh fails quietly; the handler that needs the session says why.
        const Context failed = CallBounded("/vantoq/whoami", cookie);
        EXPECT_EQ(failed.Status(), 200) << stuck;
        // In the server's own words: the client library's stay in the log.
        EXPECT_EQ(failed.ReplyBody(), R"({"errcode":500,"errmsg":"会话服务访问失败","extra":null})")
            << (stuck ? "paused" : "stopped") << ", port " << redis_->port();
        // Routes that need no session have to go on working during the outage, even when the
        // request carries a cookie to renew.
        EXPECT_EQ(CallBounded("/vantoq/goods.list", cookie).ReplyBody(), R"({"data":"goods","errcode":0})");
        EXPECT_EQ(CallBounded("/ping", {}).ReplyBody(), R"({"data":"pong","errcode":0})");
        if (stuck) {
            redis_->Resume();
        } else {
            redis_->Start();  // empty again
            // A stop loses the stored session, so it has to be saved again; after a pause the old
            // one is still there and the check below passes without a new login.
            Login(kS1, "u1");
        }
        EXPECT_EQ(CallBounded("/vantoq/whoami", cookie).ReplyBody(), R"({"data":"u1","errcode":0})") << stuck;
    }
}

// Before an upload's body is read, its route must be one behind the session and its cookie
// must name a live session; the refusals are what the request would have got.
TEST_F(RouterSessionTest, AdmitsUploadsOnlyToSessionRoutesWithALiveSession) {
    Login(kS1, "u1");
    PostTables tables;
    tables.main = {{"/file.upload", {GoodsList, Guard::kSession, "Upload"}},
                   {"/goods.list", {GoodsList, Guard::kOpen, "GoodsList"}}};
    // A router of its own, since the fixture's has no route guarded by kSession.
    const Router router(BuildPostTable(tables), RouterOptions{});
    const std::string live = std::string("vantoqsession=") + kS1;
    // An admitted request leaves the Context untouched, hence 200 with an empty body. A route
    // without the session guard, or a method other than POST, gets 413, and an unknown path gets
    // its usual 404. The query string does not disturb the route lookup.
    const struct {
        const char* name;
        std::string method, target, cookie;
        bool admitted;
        int status;
        std::string body;
    } cases[] = {
        {"live session", "POST", "/vantoq/file.upload?file_dir=a", live, true, 200, ""},
        {"no cookie", "POST", "/vantoq/file.upload", "", false, 200,
         R"({"errcode":500,"errmsg":"无效的会话，请重新登录","extra":null})"},
        {"gone session", "POST", "/vantoq/file.upload", "vantoqsession=ffff", false, 200,
         R"({"errcode":500,"errmsg":"登录信息不存在，请刷新重新登录","extra":null})"},
        {"open route", "POST", "/vantoq/goods.list", live, false, 413, ""},
        {"unknown path", "POST", "/vantoq/nothing.here", live, false, 404, k404Envelope},
        {"not a POST", "GET", "/files/x.txt", live, false, 413, ""},
    };
    for (const auto& c : cases) {
        std::vector<Header> headers;
        // An empty cookie in the table stands for no Cookie header at all, which is a different
        // case from a cookie naming an unknown session.
        if (!c.cookie.empty()) headers.push_back({"Cookie", c.cookie});
        Context head(c.method, c.target, std::move(headers), "", "127.0.0.1:40000");
        EXPECT_EQ(router.AdmitsUpload(head), c.admitted) << c.name;
        EXPECT_EQ(head.Status(), c.status) << c.name;
        EXPECT_EQ(head.ReplyBody(), c.body) << c.name;
    }
}

// Through the engine the renewal waits for Redis on the network threads: many requests
// parked at once on two network threads each get their own session, and while Redis is away
// a request sees the same answers as with the renewal on the worker.
TEST_F(RouterSessionTest, ParkedRenewalsAnswerAsTheBlockingOnesAndSurviveAnOutage) {
    const std::string key = Login(kS1, "u1");
    redis_->Command({"EXPIRE", key, "100"});
    Login("1123456789abcdef0123456789abcdef", "u2");
    EngineOptions options;
    options.io_threads = 2;
    options.worker_threads = 4;
    options.http_log_dir = dir_.path() + "/logs";
    // With this hook the engine does the session renewal before a worker gets the request, so a
    // slow Redis does not hold one of the four workers.
    options.park = &Router::ParkForSession;
    // The callback uses the fixture's router_. The engine is a local of the test and is destroyed
    // before the fixture, so the router outlives it.
    Engine engine(options, [this](Context& ctx) { router_.Dispatch(ctx); });
    // Port 0 lets the system pick a free port, and Listen returns the one it got.
    const uint16_t port = engine.Listen("127.0.0.1:0");
    engine.Start();
    auto post = [port](testsupport::HttpClient& client, const std::string& target, const std::string& id) {
        return client.Post(target, "{}", {{"Cookie", "vantoqsession=" + id}});
    };

    constexpr int kClients = 32;
    constexpr int kRequests = 20;
    // One slot for each client, sized before the threads start. Each thread writes to its own
    // string, so no lock is needed, and the results are read after the join.
    std::vector<std::string> wrong(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        // c is captured by value because the loop goes on changing it while the threads run.
        clients.emplace_back([&, c] {
            testsupport::HttpClient client("127.0.0.1", port);
            // Even clients are u1 and odd ones u2, so a reply that went to the wrong parked
            // request shows up as the other user's id.
            const bool second = c % 2 == 1;
            const std::string id = second ? "1123456789abcdef0123456789abcdef" : kS1;
            const std::string want = second ? R"({"data":"u2","errcode":0})" : R"({"data":"u1","errcode":0})";
            // A client stops at its first wrong reply, which keeps that reply for the report.
            for (int i = 0; i < kRequests && wrong[c].empty(); ++i) {
                const auto res = post(client, "/vantoq/whoami", id);
                if (res.body != want || res.Header("Set-Cookie").find("Max-Age=86400") == std::string::npos)
                    wrong[c] = res.body + " " + res.Header("Set-Cookie");
            }
        });
    }
    for (auto& t : clients)
        t.join();
    for (int c = 0; c < kClients; ++c)
        EXPECT_EQ(wrong[c], "") << c;
    // Up to ten seconds may have gone by since the last renewal, so the value is not compared with
    // 86400 exactly.
    EXPECT_GE(redis_->Command({"TTL", key}).integer, 86390);

    testsupport::HttpClient client("127.0.0.1", port);
    // A cookie whose session is gone does not fail WhoAmI: it gets an empty user id, and the
    // client is told to drop the cookie.
    const auto gone = post(client, "/vantoq/whoami", "ffff");
    EXPECT_EQ(gone.body, R"({"data":"","errcode":0})");
    EXPECT_EQ(gone.Header("Set-Cookie"), "vantoqsession=ffff; Path=/; Max-Age=1; SameSite=Strict");

    redis_->Stop();
    const auto failed = post(client, "/vantoq/whoami", kS1);
    EXPECT_EQ(failed.body, R"({"errcode":500,"errmsg":"会话服务访问失败","extra":null})");
    // With Redis away nobody can tell whether the session lives, so the reply must leave the
    // client's cookie as it is.
    EXPECT_EQ(failed.Header("Set-Cookie"), "");
    EXPECT_EQ(post(client, "/vantoq/goods.list", kS1).body, R"({"data":"goods","errcode":0})");
    redis_->Start();
    // The restarted server is empty, so u1 has to be saved again before the same cookie works.
    Login(kS1, "u1");
    EXPECT_EQ(post(client, "/vantoq/whoami", kS1).body, R"({"data":"u1","errcode":0})");
    engine.Drain(std::chrono::seconds(1));
}

}  // namespace
}  // namespace httpsrv
