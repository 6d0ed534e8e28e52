/*
 * Checks cookie text in both directions: reading a request's Cookie header, looking up one value
 * by name, and writing a Set-Cookie header. Expectations are exact strings, so trimming, escaping
 * and attribute order all count.
 */
#include "httpsrv/httputil/cookie.h"

#include <gtest/gtest.h>

namespace httpsrv::httputil {
namespace {

// Brackets each pair, so one string comparison covers the number, order, names and values.
std::string Joined(const std::vector<Cookie>& cookies) {
    std::string out;
    for (const auto& c : cookies)
        out += "[" + c.name + "=" + c.value + "]";
    return out;
}

// An invalid pair is dropped alone and its neighbours survive. Here %41 stays as sent; only
// CookieValue below unescapes.
TEST(ParseCookieHeader, ReadsValidPairsAndSkipsTheRest) {
    const struct {
        const char* header;
        const char* cookies;
    } cases[] = {
        {"a=1; b=2", "[a=1][b=2]"},
        {"  a=1 ;;b=2;  ", "[a=1][b=2]"},
        {"q=\"quoted\"", "[q=quoted]"},
        {"bad name=1; ok=2", "[ok=2]"},
        {"semi=a\\b; quote=a\"b; ok=3", "[ok=3]"},
        {"flag; e=", "[flag=][e=]"},
        {"=novalue; x=%41", "[x=%41]"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Joined(ParseCookieHeader(c.header)), c.cookies) << c.header;
}

TEST(CookieValue, TakesTheFirstOfTheNameUnescaped) {
    EXPECT_EQ(CookieValue("vantoqsession=abc; vantoqsession=def", "vantoqsession"), "abc");
    EXPECT_EQ(CookieValue("other=1; vantoqsession=a%2Bb+c", "vantoqsession"), "a+b c");
    EXPECT_EQ(CookieValue("vantoqsession=%zz", "vantoqsession"), "");
    EXPECT_EQ(CookieValue("other=1", "vantoqsession"), "");
}

// A positive age is written as given, 0 leaves Max-Age out, and a negative one becomes Max-Age=0,
// which expires the cookie at once.
TEST(SetCookieHeader, WritesTheAttributesInOrder) {
    EXPECT_EQ(SetCookieHeader("vantoqsession", "abc", 1, "/"),
              "vantoqsession=abc; Path=/; Max-Age=1; SameSite=Strict");
    EXPECT_EQ(SetCookieHeader("vantoqsession", "abc", 0, "/shop/"),
              "vantoqsession=abc; Path=/shop/; SameSite=Strict");
    EXPECT_EQ(SetCookieHeader("vantoqsession", "abc", -1, "/"),
              "vantoqsession=abc; Path=/; Max-Age=0; SameSite=Strict");
    // The value is query-escaped and a path cannot add attributes.
    EXPECT_EQ(SetCookieHeader("s", "a b;c=", 5, "/x;Domain=evil\r\n/"),
              "s=a+b%3Bc%3D; Path=/xDomain=evil/; Max-Age=5; SameSite=Strict");
}

}  // namespace
}  // namespace httpsrv::httputil
