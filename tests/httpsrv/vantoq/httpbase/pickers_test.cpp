/*
 * Pins the SQL text and the bound arguments that QuerySomeBase makes from a picker definition and
 * a request body. Filter binds the body, the fake database answers any select with fixed rows and
 * records the statement, and that statement is compared whole, so a change in spacing or clause
 * order fails too.
 */
#include "httpsrv/vantoq/httpbase/pickers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fake_db.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httpbase {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;

// Requests name fields by the left-hand names and only the mapped columns reach the SQL. The extra
// condition contains a bare or, so it needs brackets once a keyword condition is joined to it with
// and; otherwise every row with a NULL Stop would match whatever the keyword.
const PickerDef kBrand{
    .table = "Brand b",
    .fields = {{"id", "b.BrandID"}, {"name", "b.Brand"}, {"code", "b.Code"}},
    .default_keyword_fields = {"name", "code"},
    .default_query_fields = {"id", "name"},
    .default_order = "b.Code",
    .extra_condition = "b.Stop = 0 or b.Stop is null",
};

zucommon::model::QuerySomeFilter Filter(std::string_view body) {
    zucommon::model::QuerySomeFilter in;
    zucommon::model::BindBody(body, in);
    return in;
}

TEST(QuerySomeBase, BuildsOneSelectWithTheKeywordBound) {
    struct Case {
        const char* body;
        const char* sql;
        std::vector<Value> args;
    };
    // A query_count of 0 or -1 sets no limit, while 20 is bound first because TOP (?) stands first
    // in the text. In keywords the characters % _ [ and ! each get a ! in front, so 5%_a[b! is
    // bound as %5!%!_a![b!!%. A numeric keyword is searched as its text. An orderby with only
    // unknown fields leaves no order at all, not the default one.
    const Case cases[] = {
        {"{}", "select b.BrandID id,b.Brand name from Brand b where b.Stop = 0 or b.Stop is null order by b.Code", {}},
        {R"({"filter":{"keywords":""},"query_count":0})",
         "select b.BrandID id,b.Brand name from Brand b where b.Stop = 0 or b.Stop is null order by b.Code", {}},
        {R"({"filter":{"keywords":"O'Neil"},"query_count":20})",
         "select TOP (?) b.BrandID id,b.Brand name from Brand b where (b.Brand like ? escape '!' or b.Code like ? "
         "escape '!') and (b.Stop = 0 or b.Stop is null) order by b.Code",
         {Value(int64_t{20}), Value("%O'Neil%"), Value("%O'Neil%")}},
        // A user's % and _ match themselves; fields without a column are skipped.
        {R"({"filter":{"keywords":"5%_a[b!"},"keywords_filter_fields":["nope","code"],"query_count":-1,
             "query_fields":["code","nope"],"orderby":[{"field":"nope"},{"field":"name","order":-1},{"field":"id","order":1}]})",
         "select b.Code code from Brand b where (b.Code like ? escape '!') and (b.Stop = 0 or b.Stop is null) "
         "order by b.Brand desc,b.BrandID",
         {Value("%5!%!_a![b!!%")}},
        {R"({"filter":{"keywords":12},"orderby":[{"field":"nope","order":-1}]})",
         "select b.BrandID id,b.Brand name from Brand b where (b.Brand like ? escape '!' or b.Code like ? escape "
         "'!') and (b.Stop = 0 or b.Stop is null)",
         {Value("%12%"), Value("%12%")}},
    };
    for (const Case& c : cases) {
        testsupport::FakeDb db;
        // The column is returned as ID but expected as id in the JSON. Rows follow the result set,
        // so even the case that selects only code gets these two members.
        db.On("^select ").Return(Rows({{"ID", "varchar"}, {"name", "nvarchar"}}).Add("B1", "甲"));
        const auto rows = QuerySomeBase(db, Filter(c.body), kBrand);
        EXPECT_EQ(zucommon::util::ToJson(rows), R"([{"id":"B1","name":"甲"}])");
        ASSERT_EQ(db.Statements().size(), 1u);
        EXPECT_EQ(db.Statements()[0].sql, c.sql) << c.body;
        EXPECT_EQ(db.Statements()[0].args, c.args) << c.body;
    }
}

TEST(QuerySomeBase, GroupByAndMissingOutputFields) {
    PickerDef def = kBrand;
    // With no condition, keyword or default order, the where and order by clauses must disappear
    // entirely.
    def.extra_condition.clear();
    def.group_by = "b.Brand";
    def.default_order.clear();
    testsupport::FakeDb db;
    db.On("^select ").Return(Rows({{"name", "nvarchar"}}));
    QuerySomeBase(db, Filter(R"({"query_fields":["name"]})"), def);
    EXPECT_EQ(db.Sql().at(0), "select b.Brand name from Brand b group by b.Brand");

    // Without defaults, an absent field list and one with only unknown names both leave nothing to
    // select.
    def.default_query_fields.clear();
    for (const char* body : {"{}", R"({"query_fields":["nope"]})"}) {
        try {
            QuerySomeBase(db, Filter(body), def);
            ADD_FAILURE() << body;
        } catch (const zucommon::util::Error& e) {
            EXPECT_EQ(std::string(e.what()), "缺少输出字段");
        }
    }
    // Still the one statement from the first query: both refusals came before the database was
    // asked.
    EXPECT_EQ(db.Statements().size(), 1u);
}

}  // namespace
}  // namespace httpsrv::vantoq::httpbase
