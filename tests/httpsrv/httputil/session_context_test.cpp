/*
 * Checks how the session helpers work on a request context: reading a cookie, replacing the
 * reply's cookie lines, and renewing or gating a session. The store is built on a Redis pool
 * factory that throws, so a path that reaches Redis shows itself by an exception, and one that
 * returns normally did without it.
 */
#include "httpsrv/httputil/session_context.h"

#include <gtest/gtest.h>

#include "zucommon/util/error.h"

namespace httpsrv::httputil {
namespace {

// The factory runs only when a pool is needed: building the store and writing a cookie both
// succeed with it.
SessionStore StoreWithoutRedis(std::string base_path) {
    return SessionStore(
        []() -> common::dbutil::RedisPool { throw zucommon::util::Error("invalid redis server"); },
        SessionSettings{0, std::move(base_path)});
}

TEST(SessionContext, ReadsTheCookieUnescapedFromEveryCookieHeader) {
    const Context ctx("POST", "/vantoq/x", {{"Cookie", "a=1"}, {"cookie", "vantoqsession=ab%2Bc+d; b=2"}}, "",
                      "127.0.0.1:1");
    // The escape %2B becomes a plus and the bare plus becomes a space, so "ab%2Bc+d" reads as
    // "ab+c d".
    EXPECT_EQ(RequestCookie(ctx, kSessionCookie), "ab+c d");
    EXPECT_EQ(RequestCookie(ctx, "a"), "1");
    EXPECT_EQ(RequestCookie(ctx, "missing"), "");
}

TEST(SessionContext, WriteCookieLeavesOneSetCookieLine) {
    const SessionStore store = StoreWithoutRedis("/shop");
    Context ctx;
    ctx.SetCookie("old=1");
    ctx.SetCookie("other=2");
    WriteCookie(store, ctx, kSessionCookie, "abc", 60);
    // Both earlier lines are dropped, even the one for a different cookie.
    ASSERT_EQ(ctx.ReplyHeaders().size(), 1u);
    EXPECT_EQ(ctx.ReplyHeader("Set-Cookie"), "vantoqsession=abc; Path=/shop/; Max-Age=60; SameSite=Strict");
}

TEST(SessionContext, ContinueCookieWithoutTheCookieTouchesNeitherRedisNorTheReply) {
    const SessionStore store = StoreWithoutRedis("");
    Context ctx("POST", "/vantoq/x", {}, "", "127.0.0.1:1");
    ctx.SetCookie("kept=1");
    EXPECT_FALSE(ContinueCookie(store, ctx, kSessionCookie));
    EXPECT_EQ(ctx.ReplyHeader("Set-Cookie"), "kept=1");
    // With the cookie, Redis is needed: its failure comes back and nothing is written.
    Context with("POST", "/vantoq/x", {{"Cookie", "vantoqsession=abc"}}, "", "127.0.0.1:1");
    EXPECT_THROW(ContinueCookie(store, with, kSessionCookie), zucommon::util::Error);
    EXPECT_EQ(with.ReplyHeader("Set-Cookie"), "");
    EXPECT_THROW(SessionUserID(store, Context(), kSessionCookie), zucommon::util::Error);
}

}  // namespace
}  // namespace httpsrv::httputil
