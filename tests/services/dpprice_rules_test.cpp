#include "services/dpprice_rules.h"

#include <gtest/gtest.h>

#include "support/error_text.h"

namespace services {
namespace {

struct PriceCase {
    double purchase, multi, add;
    bool round;
    const char* tail;
    double want;
};

TEST(DppriceRulePrice, ComputesInDecimalThenRoundsAndSetsTheTail) {
    const PriceCase cases[] = {
        {100, 2.5, 9, true, "8", 258},   // 259 with its last digit 8
        {99.9, 1, 0, false, "9", 109},   // whole-number text 100, last digit 9
        {0.1, 3, 0.2, false, "", 0.5},   // exact in decimal, not 0.5000000000000001
        {10, 0, 1, false, "", 11},       // multi 0 acts as 1
        {10, -2, 0, false, "", 10},      // and so does a negative one
        {12.01, 1, 0, true, "", 13},     // rounded up
        {-12.01, 1, 0, true, "", -13},   // away from zero
        {100, 1, 3, false, "57", 105},   // only the tail's first character
        {2.5, 1, 0, false, "7", 7},      // "2" (tie to even), then 7
    };
    for (const PriceCase& c : cases) {
        DppriceRule rule;
        rule.multi = c.multi;
        rule.add = c.add;
        rule.round = c.round;
        rule.tail_num = c.tail;
        EXPECT_DOUBLE_EQ(DppriceRulePrice(rule, c.purchase), c.want) << c.purchase << " x " << c.multi << " + " << c.add;
    }
}

TEST(DppriceRulePrice, ATailThatIsNoDigitFails) {
    DppriceRule rule;
    rule.tail_num = "x";
    EXPECT_EQ(testsupport::ErrorText([&] { DppriceRulePrice(rule, 100); }),
              "strconv.ParseFloat: parsing \"10x\": invalid syntax");
}

TEST(ShortestDecimal, WritesNumbersWithoutExponentOrNoise) {
    EXPECT_EQ(ShortestDecimal(99.9), "99.9");
    EXPECT_EQ(ShortestDecimal(259), "259");
    EXPECT_EQ(ShortestDecimal(1e7), "10000000");
    EXPECT_EQ(ShortestDecimal(0), "0");
}

}  // namespace
}  // namespace services
