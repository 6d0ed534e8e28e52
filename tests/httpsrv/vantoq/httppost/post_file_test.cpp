/*
 * Checks the configuration reply, the rendering of view templates and the refusals of the message
 * handler. Each test logs in, posts a body and compares the reply, with the configuration coming
 * from the fixture's MakeConfig.
 */
#include "httpsrv/vantoq/httppost/post_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/db.h"
#include "support/handler_fixture.h"
#include "support/temp_folder.h"

namespace httpsrv::vantoq::httppost {
namespace {

using common::dbutil::Rows;
using testing::HasSubstr;

class PostFileTest : public testsupport::HandlerTest {
protected:
    // The widths are negative by default to reach the clamping, and only two of the lists are
    // filled so that the others show how an unset list is written.
    common::config::Config MakeConfig() const override {
        auto c = HandlerTest::MakeConfig();
        c.custom.bill_preview_vertical_width = vertical_;
        c.custom.bill_preview_horizontal_width = -5;
        c.custom.sale_outbound_menu_prices = {"UnitPrice"};
        c.custom.goods_input_maolilvs = {1.5};
        return c;
    }
    // Read when MakeConfig runs, so a later change takes effect only once the configuration is
    // built and installed again.
    int64_t vertical_ = -5;
};

TEST_F(PostFileTest, ConfigGetClampsWidthsAndWritesUnsetListsAsNull) {
    LogIn("U1");
    const auto reply = Post(ConfigGet);
    EXPECT_EQ(reply.errcode(), 0) << reply.body;
    // Both widths are configured as -5, yet they fall back differently: the vertical one to 414,
    // the horizontal one to 0.
    for (const char* part : {R"("bill_preview_vertical_width":414)", R"("bill_preview_horizontal_width":0)",
                             R"("price_names":null)", R"("sale_outbound_menu_prices":["UnitPrice"])",
                             R"("purchase_inbound_menu_prices":null)", R"("goodsInputMaolilvs":[1.5])",
                             R"("httpReceiveTimeout":0)", R"("appid":"shop1")"})
        EXPECT_THAT(reply.body, HasSubstr(part));
}

TEST_F(PostFileTest, ConfigGetKeepsAPositiveWidth) {
    vertical_ = 500;
    common::config::SetConfigForTest(MakeConfig());
    LogIn("U1");
    EXPECT_THAT(Post(ConfigGet).body, HasSubstr(R"("bill_preview_vertical_width":500)"));
}

TEST_F(PostFileTest, CustomViewRendersWithThePrintTime) {
    testsupport::TempFolder work;
    work.Write("templates/vantoq/v.json", R"({"who":"{{.who}}","at":"{{.print_time}}"})");
    // The handler looks for templates/vantoq relative to the working folder. Declared after the
    // temporary folder, this object is destroyed first, so the working folder is restored before
    // the other's destructor runs.
    testsupport::ScopedWorkingFolder in(work.path());
    LogIn("U1");
    const auto reply = Post(CustomViewGet, R"({"tpl_file_name":"v.json","data":{"who":"me","print_time":"x"}})");
    // The posted print_time "x" must give way to the current time, while "who" passes through. The
    // template writes "who" before "at" but the reply has them reversed, so the rendered text is
    // parsed as JSON and written again.
    EXPECT_THAT(reply.body, testing::MatchesRegex(
                                R"(\{"data":\{"at":"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}","who":"me"\},"errcode":0\})"));
    EXPECT_EQ(Post(CustomViewGet, R"({"tpl_file_name":"../../etc/passwd"})").errcode(), 500);
    EXPECT_EQ(Post(CustomViewGet, R"({"tpl_file_name":"none.json"})").errcode(), 500);
}

TEST_F(PostFileTest, AMessageAboutAMissingBillSendsNothing) {
    LogIn("U1");
    // The columns are there but no row is added, so the bill query succeeds and finds nothing.
    db().On(R"(from Delivery where DeliveryID = \?)")
        .Return(Rows({{"customer_id", "varchar"}, {"bill_date", "varchar"}, {"remark", "varchar"}}));
    const auto reply = Post(MpSendMessage, R"({"msg_type":"outbound_bill","bill_id":"D404"})");
    EXPECT_EQ(reply.errmsg(), "出货单[D404]不存在");
    EXPECT_EQ(Post(MpSendMessage, R"({"msg_type":"outbound_bill"})").errmsg(), "缺少单号参数");
    EXPECT_EQ(Post(MpSendMessage, R"({"bill_id":"D1"})").errcode(), 400);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
