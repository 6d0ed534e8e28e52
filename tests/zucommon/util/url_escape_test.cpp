/*
 * Checks query escaping, where a blank becomes a plus sign, and the way back, which gives nullopt
 * for a broken escape.
 */
#include "zucommon/util/url_escape.h"

#include <gtest/gtest.h>

namespace zucommon::util {
namespace {

TEST(QueryEscape, KeepsUnreservedBytesAndEscapesTheRest) {
    EXPECT_EQ(QueryEscape("0123abcdefXYZ-_.~"), "0123abcdefXYZ-_.~");
    EXPECT_EQ(QueryEscape("a b+c/d?e&f=g%"), "a+b%2Bc%2Fd%3Fe%26f%3Dg%25");
    EXPECT_EQ(QueryEscape("会"), "%E4%BC%9A");
}

TEST(QueryUnescape, ReversesQueryEscapeAndRefusesBadEscapes) {
    // The last text isn't valid UTF-8: both directions must carry bytes through without checking
    // the encoding.
    for (const char* text : {"", "a b+c/d?e&f=g%", "会话", "\x01\xff"}) {
        EXPECT_EQ(QueryUnescape(QueryEscape(text)), text);
    }
    EXPECT_EQ(QueryUnescape("%e4%BC%9a"), "会");
    EXPECT_EQ(QueryUnescape("%"), std::nullopt);
    EXPECT_EQ(QueryUnescape("%4"), std::nullopt);
    EXPECT_EQ(QueryUnescape("%4g"), std::nullopt);
}

}  // namespace
}  // namespace zucommon::util
