/*
 * Checks the goods search: one keyword is turned into a contains pattern, and the result is
 * limited to brands linked to the logged-in user and sorted by goods number.
 */
#include "httpsrv/vantoq/httppost/post_goods_some.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost {
namespace {

using common::dbutil::Rows;
using testing::ElementsAre;
using testing::HasSubstr;

class GoodsSomeTest : public testsupport::HandlerTest {};

TEST_F(GoodsSomeTest, FindsByKeywordWithinTheUsersBrands) {
    // The quote in the user id is deliberate: the literal in the SQL has to double it, giving
    // 'O''1'.
    LogIn("O'1");
    db().OnSql("from dbo.Goods g").Return(Rows({{"id", "varchar"}, {"name", "varchar"}}).Add("G1", "衬衫"));
    EXPECT_EQ(Post(GoodsSome, R"({"filter":{"keywords":"衬"}})").body,
              R"({"data":[{"id":"G1","name":"衬衫"}],"errcode":0})");
    const auto statement = db().Only("from dbo.Goods g");
    // The user id is a quoted literal; "全部" grants every brand.
    EXPECT_THAT(statement.sql, HasSubstr("rb.UserNo = 'O''1' and (rb.Brand = g.brand or rb.Brand = N'全部')"));
    EXPECT_THAT(statement.sql, HasSubstr("order by g.Goods_No"));
    // The single keyword fills two placeholders, each wrapped in percent signs.
    EXPECT_THAT(statement.args, ElementsAre("%衬%", "%衬%"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
