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

}  // namespace
}  // namespace zucommon::util
