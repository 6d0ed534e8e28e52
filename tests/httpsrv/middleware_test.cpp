/*
 * Sends single requests through RunMiddleware with a small handler and checks the reply it leaves
 * in the context. Cross-origin headers are decided before the handler runs, and an OPTIONS request
 * ends there; compression works on the body the handler has set. An exception from the handler is
 * turned into an empty 500 that keeps the cross-origin headers and is logged, or printed in debug
 * mode. No network is involved: the context holds both request and reply.
 */
#include "httpsrv/middleware.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "httpsrv/httputil/http_log.h"
#include "httpsrv/httputil/reply.h"
#include "support/http_client.h"
#include "support/temp_folder.h"

namespace httpsrv {
namespace {

TEST(CrossOrigin, MatchesPatternsInOrder) {
    // The leading "*." is dropped and the rest compared with the end of the origin, which is why a
    // host without the dot also matches.
    const std::vector<std::string> shop = {"*.shop.com"};
    EXPECT_TRUE(OriginAllowed(shop, "https://a.shop.com"));
    EXPECT_TRUE(OriginAllowed(shop, "https://myshop.com"));  // a plain suffix test
    // Here the pattern's text stands in the middle of the origin, which is not enough.
    EXPECT_FALSE(OriginAllowed(shop, "https://shop.com.evil.org"));
    EXPECT_TRUE(OriginAllowed({"*"}, "http://x"));
    EXPECT_TRUE(OriginAllowed({"x", "http://local"}, "http://localhost:8080"));
    EXPECT_FALSE(OriginAllowed({}, "http://x"));
}

// The flag fixed_headers stands for the methods, headers and credentials lines, which go together;
// allow_origin stands for the one line that depends on a matching pattern.
struct CorsCase {
    const char* name;
    // No value means cross-origin handling is not configured and adds no headers. An empty list is
    // configured but matches nobody, so it still gives the fixed headers.
    std::optional<std::vector<std::string>> patterns;
    const char* method;
    const char* origin;
    int status;
    bool fixed_headers;
    bool allow_origin;
};

TEST(CrossOrigin, SetsHeadersAndAnswersOptions) {
    const std::vector<std::string> shop = {"*.shop.com"};
    const CorsCase cases[] = {
        {"MatchingOrigin", shop, "POST", "https://a.shop.com", 200, true, true},
        {"OtherOrigin", shop, "POST", "https://other.org", 200, true, false},
        {"NoOriginHeader", shop, "POST", "", 200, false, false},
        {"EmptyPatternList", std::vector<std::string>{}, "POST", "https://a.shop.com", 200, true, false},
        {"NoOriginKey", std::nullopt, "POST", "https://a.shop.com", 200, false, false},
        {"OptionsWithoutOrigin", std::nullopt, "OPTIONS", "", 204, false, false},
        {"OptionsWithOrigin", shop, "OPTIONS", "https://a.shop.com", 204, true, true},
    };
    for (const auto& c : cases) {
        MiddlewareOptions options;
        options.cors_origins = c.patterns;
        std::vector<Header> headers;
        // An empty origin means the header is left out, not sent with an empty value.
        if (*c.origin) headers.emplace_back("Origin", c.origin);
        Context ctx(c.method, "/any/path.x", headers, "", "127.0.0.1:1");
        bool dispatched = false;
        RunMiddleware(options, ctx, [&](Context& x) {
            // Records whether the handler ran: a 204 must be answered without it, or a preflight
            // request would carry out the real action.
            dispatched = true;
            httputil::JsonReplySuccess(x, "pong");
        });
        EXPECT_EQ(ctx.Status(), c.status) << c.name;
        EXPECT_EQ(dispatched, c.status == 200) << c.name;
        if (c.status == 204) {
            EXPECT_EQ(ctx.ReplyBody(), "") << c.name;
        }
        EXPECT_EQ(ctx.ReplyHeader("Access-Control-Allow-Methods") == "POST,GET,OPTIONS", c.fixed_headers)
            << c.name;
        EXPECT_EQ(ctx.ReplyHeader("Access-Control-Allow-Headers") == "Content-Type,X-Requested-With",
                  c.fixed_headers)
            << c.name;
        EXPECT_EQ(ctx.ReplyHeader("Access-Control-Allow-Credentials") == "true", c.fixed_headers) << c.name;
        // The header is a literal star even for a specific pattern; the request's origin is not
        // echoed.
        EXPECT_EQ(ctx.ReplyHeader("Access-Control-Allow-Origin") == "*", c.allow_origin) << c.name;
    }
}

// Each row passes or breaks one condition: accepted encoding, method, path extension, reply size
// and content type.
struct GzipCase {
    const char* name;
    const char* method;
    const char* path;
    const char* accept;
    size_t size;
    const char* type;
    bool compressed;
};

TEST(Gzip, CompressesLargeTextRepliesOfTextPaths) {
    // The size limit is inclusive: 1024 bytes are compressed and 1023 are not. The path counts as
    // well as the type: goods.list has an extension that is not a text one, so 50000 bytes of JSON
    // stay plain, while /ping has none and is compressed.
    const GzipCase cases[] = {
        {"ExtensionlessPath", "POST", "/ping", "gzip, deflate", 1024, "application/json; charset=utf-8",
         true},
        {"TextFile", "GET", "/static/app.js", "gzip", 5000, "text/javascript", true},
        {"SmallReply", "POST", "/ping", "gzip", 1023, "application/json", false},
        {"ApiVerbExtension", "POST", "/vantoq/goods.list", "gzip", 50000, "application/json", false},
        {"NoAcceptEncoding", "POST", "/ping", "", 5000, "text/plain", false},
        {"Image", "GET", "/files/a", "gzip", 5000, "image/png", false},
        {"Head", "HEAD", "/ping", "gzip", 5000, "text/plain", false},
    };
    for (const auto& c : cases) {
        MiddlewareOptions options;
        options.gzip = true;
        std::vector<Header> headers;
        if (*c.accept) headers.emplace_back("Accept-Encoding", c.accept);
        Context ctx(c.method, c.path, headers, "", "127.0.0.1:1");
        const std::string body(c.size, 'a');
        RunMiddleware(options, ctx, [&](Context& x) { x.SetBody(body, c.type); });
        EXPECT_EQ(ctx.ReplyHeader("Content-Encoding") == "gzip", c.compressed) << c.name;
        if (c.compressed) {
            EXPECT_EQ(testsupport::Gunzip(ctx.ReplyBody()), body) << c.name;
            // Caches need this line to keep the compressed reply from clients that did not ask for
            // it.
            EXPECT_EQ(ctx.ReplyHeader("Vary"), "Accept-Encoding");
        } else {
            EXPECT_EQ(ctx.ReplyBody(), body) << c.name;
        }
    }
    // Off unless configured.
    Context ctx("POST", "/ping", {{"Accept-Encoding", "gzip"}}, "", "");
    RunMiddleware({}, ctx, [](Context& x) { x.SetBody(std::string(4096, 'a'), "text/plain"); });
    EXPECT_EQ(ctx.ReplyHeader("Content-Encoding"), "");
}

TEST(Recovery, AnswersAnEscapingExceptionWithAnEmpty500AndLogsIt) {
    testsupport::TempFolder dir;
    httputil::HttpLog log(dir.path());
    MiddlewareOptions options;
    options.cors_origins = std::vector<std::string>{"*"};
    Context ctx("POST", "/boom?x", {{"Origin", "http://a"}}, "", "10.0.0.1:9");
    // The context gets a plain pointer, so the log is declared before it and thus outlives it.
    ctx.SetHttpLogger(&log);
    RunMiddleware(options, ctx, [](Context& x) {
        // A body and type set before the throw must both disappear, so the client never takes a
        // half-made reply for a result.
        x.SetBody("partial", "application/json");
        throw std::runtime_error("nil map");
    });
    EXPECT_EQ(ctx.Status(), 500);
    EXPECT_EQ(ctx.ReplyBody(), "");
    EXPECT_EQ(ctx.ReplyHeader("Content-Type"), "");
    EXPECT_EQ(ctx.ReplyHeader("Access-Control-Allow-Origin"), "*");
    // The log object is still open here, so the entry has to be on disk by the time RunMiddleware
    // returns.
    std::ifstream in(log.File().CurrentPath());
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find(R"("client_ip":"10.0.0.1")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("req_method":"POST","req_uri":"/boom?x","status_code":500)"), std::string::npos)
        << text;
}

TEST(Recovery, InDebugModePrintsTheRequestWithCredentialsMasked) {
    MiddlewareOptions options;
    options.debug = true;
    // Masking is by name: the token parameter loses its value while page keeps it, and the
    // credential headers are set beside a harmless Accept that must stay readable.
    Context ctx("POST", "/boom?token=t0p&page=2",
                {{"Cookie", "vantoqsession=s3cr3t"}, {"Authorization", "Bearer abc"}, {"X-Token", "xq7v"},
                 {"X-Sign", "sig"}, {"Accept", "text/plain"}},
                "", "10.0.0.1:9");
    ::testing::internal::CaptureStderr();
    RunMiddleware(options, ctx, [](Context&) { throw std::runtime_error("nil map"); });
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ctx.Status(), 500);
    // None of the masked values may appear anywhere in the output, including the request line.
    for (const char* secret : {"s3cr3t", "abc", "xq7v", "sig", "t0p"})
        EXPECT_EQ(printed.find(secret), std::string::npos) << secret << " in " << printed;
    EXPECT_NE(printed.find("POST /boom?token=*&page=2\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Cookie: *\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Accept: text/plain\n"), std::string::npos) << printed;
}

}  // namespace
}  // namespace httpsrv
