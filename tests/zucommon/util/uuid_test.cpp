/*
 * Checks the form of random identifiers and the bounds of random numbers over many draws, and the
 * hex conversion on fixed bytes.
 */
#include "zucommon/util/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace zucommon::util {
namespace {

bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

TEST(Uuid, HasTheCompactAndTheDashedForm) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string compact = NewUUID(true);
        ASSERT_EQ(compact.size(), 32u);
        for (const char c : compact)
            ASSERT_TRUE(IsLowerHex(c)) << compact;
        EXPECT_EQ(compact[12], '4');
        // The variant's two top bits are 10, which leaves 8, 9, a or b for this digit.
        EXPECT_NE(std::string("89ab").find(compact[16]), std::string::npos) << compact;
        seen.insert(compact);

        const std::string dashed = NewUUID(false);
        ASSERT_EQ(dashed.size(), 36u);
        for (size_t k = 0; k < dashed.size(); ++k) {
            if (k == 8 || k == 13 || k == 18 || k == 23) {
                EXPECT_EQ(dashed[k], '-');
            } else {
                EXPECT_TRUE(IsLowerHex(dashed[k])) << dashed;
            }
        }
        // The same version digit as at 12 in the compact form, moved by the two dashes before it.
        EXPECT_EQ(dashed[14], '4');
    }
    EXPECT_EQ(seen.size(), 200u);
    // i * 17 gives a byte of two equal hex digits, as 10 * 17 = 0xaa, so a swapped or lost byte
    // shows in the text.
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(i * 17);
    EXPECT_EQ(UUID32(bytes), "00112233445566778899aabbccddeeff");
}

TEST(RandInt, StaysInRangeAndReturnsHighForBadBounds) {
    EXPECT_EQ(RandInt(5, 5), 5);
    EXPECT_EQ(RandInt(-1, 9), 9);
    EXPECT_EQ(RandInt(7, 3), 3);
    // The high bound itself is left out when it is above the low one, so 0 is the one possible
    // result here.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(RandInt(0, 1), 0);
    for (int i = 0; i < 1000; ++i) {
        const int64_t v = std::stoll(RandVCode());
        EXPECT_GE(v, 1000);
        EXPECT_LE(v, 9998);
    }
}

}  // namespace
}  // namespace zucommon::util
