/*
 * Runs QuerySome through a small handler over one table definition and checks the SQL it builds,
 * the JSON it replies and the refusal of a bad query_fields.
 */
#include "httpsrv/vantoq/query_some.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/handler_fixture.h"

namespace httpsrv::vantoq {
namespace {

using common::dbutil::Rows;

const httpbase::PickerDef kBrand{
    .table = "Brand b",
    .fields = {{"id", "b.BrandID"}, {"name", "b.Brand"}},
    .default_keyword_fields = {"name"},
    .default_query_fields = {"id", "name"},
    .default_order = "b.BrandID",
};

Reply BrandSome(Request& r) {
    return QuerySome(r, kBrand);
}

class QuerySomeTest : public testsupport::HandlerTest {};

TEST_F(QuerySomeTest, RepliesTheRows) {
    LogIn("U1");
    // The definition's fields become the select list, each expression followed by its reply name;
    // the keyword is wrapped in % and passed as an argument.
    db().OnSql("select b.BrandID id,b.Brand name from Brand b where b.Brand like ? escape '!' order by b.BrandID")
        .WithArgs({"%甲%"})
        .Return(Rows({{"id", "varchar"}, {"name", "nvarchar"}}).Add("B1", "甲"));
    EXPECT_EQ(Post(BrandSome, R"({"filter":{"keywords":"甲"}})").body,
              R"({"data":[{"id":"B1","name":"甲"}],"errcode":0})");
    EXPECT_EQ(Post(BrandSome, R"({"query_fields":"x"})").errcode(), 400);
}

}  // namespace
}  // namespace httpsrv::vantoq
