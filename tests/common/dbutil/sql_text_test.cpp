/*
 * Checks that reading a templated SQL text as a string_view fills in the schema names, and that
 * the filled text is kept for each schema. The app schema is process-wide state, so the test drops
 * its override at the end.
 */
#include "common/dbutil/sql_text.h"

#include <gtest/gtest.h>

#include "common/dbutil/names.h"

namespace common::dbutil {
namespace {

constexpr SqlText kPlain{"plain", "select 1"};
constexpr SqlText kTemplated{"templated", "select * from {{.AppSchemaName}}.v_user, {{.RptSchemaName}}.r1"};

TEST(SqlText, FillsTheSchemaNamesOncePerSchema) {
    SetAppSchemaForTest("app");
    const std::string_view first = kTemplated;
    EXPECT_EQ(first, "select * from app.v_user, kxrpt.r1");
    EXPECT_EQ(std::string_view(kTemplated).data(), first.data());  // filled once, then kept
    // The same data pointer as the raw text shows that nothing is copied when there is nothing to
    // fill.
    EXPECT_EQ(std::string_view(kPlain).data(), kPlain.raw.data());

    SetAppSchemaForTest("other");
    EXPECT_EQ(std::string_view(kTemplated), "select * from other.v_user, kxrpt.r1");
    EXPECT_EQ(first, "select * from app.v_user, kxrpt.r1");  // an earlier view stays valid
    SetAppSchemaForTest(std::nullopt);
}

}  // namespace
}  // namespace common::dbutil
