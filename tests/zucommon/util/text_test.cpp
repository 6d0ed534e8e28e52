#include "zucommon/util/text.h"

#include <gtest/gtest.h>

#include <string>

namespace zucommon::util {
namespace {

// Blanks and tabs go from both ends; line ends only go with TrimSpace (ids pasted by clients).
TEST(TextTest, TrimsBlanksOrAllWhiteSpaceFromBothEnds) {
    struct Case {
        std::string in, blanks, space;
    };
    const Case cases[] = {
        {"", "", ""},
        {" \t ", "", ""},
        {"\r\n", "\r\n", ""},
        {" a b\t", "a b", "a b"},
        {"\tD0001\r\n", "D0001\r\n", "D0001"},
        {"x", "x", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimBlanks(c.in), c.blanks) << c.in;
        EXPECT_EQ(TrimSpace(c.in), c.space) << c.in;
    }
}

// A log text is cut to its column: whole characters only, a Chinese one counting two bytes.
TEST(TextTest, FitsVarcharWidthByWholeCharacters) {
    struct Case {
        std::string in;
        size_t bytes;
        std::string out;
    };
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"价格", 4, "价格"},
        {"价格a", 4, "价格"},
        {"a价格", 4, "a价"},  // the second character would need bytes 4 and 5
        {"价", 1, ""},
        {"\xff\xfe"
         "ab",
         3,
         "\xff\xfe"
         "a"},                                         // bytes of no character count one each
        {"x\xe4\xbb", 2, "x\xe4"},                     // a cut-off sequence is two single bytes
        {"\xf0\x9f\x98\x80z", 2, "\xf0\x9f\x98\x80"},  // one character outside GBK
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitVarcharWidth(c.in, c.bytes), c.out) << c.in << " " << c.bytes;
}

TEST(TextTest, ShownValueCutsALongTextBetweenCharacters) {
    EXPECT_EQ(ShownValue("ZT0000001"), "ZT0000001");
    EXPECT_EQ(ShownValue(std::string(100, 'W')), std::string(100, 'W'));
    EXPECT_EQ(ShownValue(std::string(4000, 'W')), std::string(100, 'W') + "…");
    // Fifty Chinese characters fill the hundred bytes; the fifty-first goes whole.
    std::string chinese;
    for (int i = 0; i < 51; ++i)
        chinese += "价";
    EXPECT_EQ(ShownValue(chinese), chinese.substr(0, 150) + "…");
}

}  // namespace
}  // namespace zucommon::util
