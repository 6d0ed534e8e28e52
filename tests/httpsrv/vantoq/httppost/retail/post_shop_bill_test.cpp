/*
 * Posts one request to each of five shop bill lists and compares the SQL text of the stored
 * procedure call that results. The database is a fake: SetUp declares answers for the statements a
 * list sends, and the test then looks up the recorded call. The answers must be declared before
 * the first request. Argument values are not compared, only which arguments are passed and in what
 * order.
 */
#include "httpsrv/vantoq/httppost/retail/post_shop_bill.h"
#include "httpsrv/vantoq/httppost/retail/post_shop_retailsale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/erp.h"
#include "services/rpt_runner.h"
#include "support/handler_fixture.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using testsupport::Rows;

class ShopBillListTest : public testsupport::HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        common::dbutil::SetErpVersionForTest("mq");
        LogIn("U1");
        db().On("^delete from dbo\\.rpttable").Affected(1);
        db().OnSql(services::RptClearSentRunSql()).Affected(0);
        db().On("^update dbo\\.rpttable").Affected(1);
        db().On("^select count\\(\\*\\)").Return(Rows({{"n", "int"}}).Add(0));
        db().On("^select sum\\(quantity\\)").Return(Rows({{"quantity", "int"}, {"amount", "decimal"}}));
        db().On("FindBillDays").Return(Rows({{"days", "int"}}));
        // The procedures answer with no rows, since only the text of the call matters here.
        for (const char* procedure : {"p_shop_movein_list", "p_shop_receive_list", "p_shop_moveout_list",
                                      "p_shop_return_list", "p_shop_retailsale_list"})
            db().On(std::string("exec dbo\\.") + procedure).Return(Rows({{"rptid", "int"}}));
    }
    // The version override outlives the fixture object and would otherwise carry over into later
    // tests.
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTest::TearDown();
    }
};

// The procedure call of each list: the fixed arguments, then the filters it declares in their
// order; a whole filter and `extra` are not passed, the page columns only, the order on a column.
TEST_F(ShopBillListTest, TheProcedureCallOfEachList) {
    const std::string fixed =
        " @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,@columns = ?,@orderby = ?,@erp_version = "
        "?";
    // args is the text expected after the fixed part. In the first case the body begins with
    // moveout_code, but the call follows the declared order and puts it last; the empty state is
    // still passed, the unknown x is dropped, and @bill_begin appears although no body names it.
    const struct {
        ReplyFunc list;
        const char* procedure;
        const char* body;
        const char* args;
    } cases[] = {
        {ShopMoveinList, "p_shop_movein_list",
         R"({"filter":{"moveout_code":"Y","salesman_id":"E1","state":"","code":"J","x":1},"one_filter":true,)"
         R"("extra":{"a":1},"outfields":["code","nothing"],"orderby":[{"field":"amount","order":-1}]})",
         ",@code = ?,@salesman_id = ?,@state = ?,@bill_begin = ?,@moveout_code = "
         "?,@customer_abbrev_as_name=0"},
        {ShopReceiveList, "p_shop_receive_list", R"({"filter":{"outbound_code":"D","order_code":"O"}})",
         ",@bill_begin = ?,@outbound_code = ?,@order_code = ?,@customer_abbrev_as_name=0"},
        {ShopMoveoutList, "p_shop_moveout_list",
         R"({"filter":{"for":"shop_movein","exclude_shop_movein_id":"J1"}})",
         ",@bill_begin = ?,@for = ?,@exclude_shop_movein_id = ?,@customer_abbrev_as_name=0"},
        {ShopReturnList, "p_shop_return_list",
         R"({"filter":{"for":"sale_inbound_return","exclude_sale_inbound_return_id":"W1","cuser_id":"U1"}})",
         ",@bill_begin = ?,@for = ?,@exclude_sale_inbound_return_id = ?,@cuser_id = "
         "?,@customer_abbrev_as_name=0"},
        {ShopRetailSaleList, "p_shop_retailsale_list",
         R"({"filter":{"state":1,"salesman_id":"E1","shop_id":"K1","x":1},"outfields":["amount","resid"]})",
         ",@shop_id = ?,@salesman_id = ?,@state = ?,@bill_begin = ?,@customer_abbrev_as_name=0"},
    };
    for (const auto& c : cases) {
        const auto reply = Post(c.list, c.body);
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        // back() takes the latest call of that procedure. Comparing for equality also catches an
        // argument too many.
        EXPECT_EQ(db().All(std::string("exec dbo.") + c.procedure).back().sql,
                  std::string("exec dbo.") + c.procedure + fixed + c.args)
            << c.body;
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail
