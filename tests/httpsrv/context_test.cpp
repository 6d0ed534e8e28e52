/*
 * Checks the request context without a network: each Context is built from a method, target,
 * headers, body and remote address, then read back through its accessors. The client address rule
 * is also tested directly as a plain function. Reply setters are checked on the same object that
 * holds the request, and binding turns a JSON body into a typed model or throws.
 */
#include "httpsrv/context.h"

#include <gtest/gtest.h>

#include "zucommon/model/request.h"
#include "zucommon/util/error.h"

namespace httpsrv {
namespace {

TEST(ClientIP, FollowsForwardingHeadersOnlyWhenEveryEntryIsAnAddress) {
    struct Case {
        const char* forwarded_for;
        const char* real_ip;
        const char* remote;
        const char* want;
    };
    // The first entry of the list wins, trimmed of spaces, but one bad entry discards the whole
    // list. A trailing comma counts as an empty, bad entry, and so does an octet with a leading
    // zero. The real-IP value comes next if it is an address, then the remote address without its
    // port or IPv6 brackets.
    const Case cases[] = {
        {"10.0.0.5, 10.0.0.9", "", "127.0.0.1:5000", "10.0.0.5"},
        {" 2001:db8::1 ,10.0.0.9", "", "127.0.0.1:5000", "2001:db8::1"},
        {"10.0.0.5, unknown", "192.168.1.2", "127.0.0.1:5000", "192.168.1.2"},
        {"10.0.0.5,", "", "127.0.0.1:5000", "127.0.0.1"},
        {"", "bad", "[::1]:6000", "::1"},
        {"", "", "10.1.1.1:80", "10.1.1.1"},
        {"010.0.0.1", "", "10.1.1.1:80", "10.1.1.1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveClientIP(c.forwarded_for, c.real_ip, c.remote), c.want) << c.forwarded_for;
    }
    Context ctx("POST", "/ping", {{"x-forwarded-for", "10.0.0.5, 10.0.0.9"}}, "", "127.0.0.1:4000");
    EXPECT_EQ(ctx.ClientIP(), "10.0.0.5");
    // Unlike the client address, this stays the socket's own peer, port included.
    EXPECT_EQ(ctx.RemoteAddr(), "127.0.0.1:4000");
}

TEST(Context, SplitsAndDecodesTheTarget) {
    // The target is split at the first literal question mark before decoding, so %3F stays part of
    // the path.
    Context ctx("POST", "/vantoq/goods.list%3Fx=1?a=1&b=%E5%95%86%E5%93%81+x&a=2", {}, "", "");
    EXPECT_EQ(ctx.Path(), "/vantoq/goods.list?x=1");
    EXPECT_EQ(ctx.Target(), "/vantoq/goods.list%3Fx=1?a=1&b=%E5%95%86%E5%93%81+x&a=2");
    EXPECT_EQ(ctx.RawQuery(), "a=1&b=%E5%95%86%E5%93%81+x&a=2");
    // Of a repeated key the first value counts, here 1 and not 2.
    EXPECT_EQ(ctx.Query("a"), "1");
    EXPECT_EQ(ctx.Query("b"), "商品 x");
    EXPECT_EQ(ctx.Query("c"), "");
    // A missing key is an empty value, not nullopt; nullopt is kept for a value whose escapes are
    // broken, as with e below.
    EXPECT_EQ(ctx.TryQuery("c"), "");
    const Context bad("GET", "/x?e=%zz&f=100%25", {}, "", "");
    EXPECT_EQ(bad.Query("e"), "");
    EXPECT_EQ(bad.TryQuery("e"), std::nullopt);
    // The bad escape in e does not spoil the other keys.
    EXPECT_EQ(bad.TryQuery("f"), "100%");
    // A path that cannot be decoded is kept as it came.
    EXPECT_EQ(Context("GET", "/bad%zz", {}, "", "").Path(), "/bad%zz");
    // A target in absolute form loses its scheme and host.
    EXPECT_EQ(Context("GET", "http://host:80/a/b?q", {}, "", "").Path(), "/a/b");
}

TEST(Context, ReadsHeadersAndCookiesAndBuildsTheReply) {
    Context ctx("POST", "/", {{"Cookie", "a=1; vantoqsession=\"abc\"; b=2"}, {"X-Test", "v"}}, "", "");
    EXPECT_EQ(ctx.Header("x-test"), "v");
    EXPECT_EQ(ctx.Cookie("vantoqsession"), "abc");
    EXPECT_EQ(ctx.Cookie("b"), "2");
    EXPECT_FALSE(ctx.Cookie("c").has_value());
    // Values are read back query-unescaped, from every Cookie line.
    const Context escaped("POST", "/", {{"Cookie", "a=x%2By+z"}, {"Cookie", "b=%zz; c=3"}}, "", "");
    EXPECT_EQ(escaped.Cookie("a"), "x+y z");
    // A broken escape gives an empty value that is present, unlike the absent cookie c above.
    EXPECT_EQ(escaped.Cookie("b"), "");
    EXPECT_EQ(escaped.Cookie("c"), "3");

    EXPECT_FALSE(ctx.Replied());
    ctx.SetCookie("vantoqsession=abc; Path=/; Max-Age=1");
    ctx.SetCookie("other=x");
    ctx.SetHeader("X-One", "1");
    // Names compare without case, so this replaces X-One, whereas each SetCookie adds a header
    // line of its own.
    ctx.SetHeader("x-one", "2");
    ctx.SetBody("hi", "text/plain");
    EXPECT_TRUE(ctx.Replied());
    EXPECT_EQ(ctx.ReplyHeader("X-ONE"), "2");
    int cookies = 0;
    for (const auto& h : ctx.ReplyHeaders())
        cookies += h.first == "Set-Cookie";
    EXPECT_EQ(cookies, 2);

    ctx.SetValue("user", std::string("u1"));
    ASSERT_NE(ctx.Value("user"), nullptr);
    // The cast needs the exact stored type, which is why a std::string was put in and not a
    // literal.
    EXPECT_EQ(std::any_cast<std::string>(*ctx.Value("user")), "u1");
}

TEST(Context, BindsTheBodyOrThrowsBindError) {
    Context ok("POST", "/", {}, R"({"id":"7"})", "");
    EXPECT_EQ(ok.Bind<zucommon::model::IDData>().ID, "7");
    // Valid JSON, but without the id that the model requires.
    Context bad("POST", "/", {}, "{}", "");
    EXPECT_THROW(bad.Bind<zucommon::model::IDData>(), zucommon::util::BindError);
}

}  // namespace
}  // namespace httpsrv
