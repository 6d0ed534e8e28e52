/*
 * Posts JSON bodies to the sale distribute handlers against a scripted database and checks the
 * replies together with the recorded statements. A test logs a user in, scripts rows with
 * On(pattern).Return for the statements that match the pattern, posts, and compares the error text
 * or the body. What must not happen is checked on the statement log, which grows within a test
 * until ClearRecords empties it, so a loop over rules or users clears it at the start of a round.
 */
#include "httpsrv/vantoq/httppost/post_sale_distribute.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost {
namespace {

using common::dbutil::Rows;

class SaleDistributeTest : public testsupport::HandlerTest {};

// Has a warehouse, a customer and one goods line, so that none of the empty-field refusals can
// show up in place of the missing-right message.
constexpr const char* kAddBody =
    R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1","detail":[{"goods_id":"G1","detail":[]}]}})";

// Each operation asks for its own rule on either module, before it reads the bill.
TEST_F(SaleDistributeTest, EachOperationNeedsItsRuleOnEitherModule) {
    struct Case {
        ReplyFunc handler;
        const char* body;
        const char* rule;
        const char* message;
    };
    // Finish picks its rule by its flag: finish1 to set it, finish0 to take it back. Cancel asks
    // for the same rule even when its flag is false.
    const Case cases[] = {
        {SaleDistributeFinish, R"({"id":"S1","finish":true})", "finish1", "没有完成权限"},
        {SaleDistributeFinish, R"({"id":"S1","finish":false})", "finish0", "没有取消完成权限"},
        {SaleDistributeCancel, R"({"id":"S1","cancel":false})", "cancel", "没有作废权限"},
        {SaleDistributeChangePrice, R"({"id":"S1","goods_id":"G1","price":9})", "super_check", "没有超级审核权限"},
        {SaleDistributeState, R"({"id":"S1","state":1})", "state1", "没有审核权限"},
        {SaleDistributeDel, R"({"id":"S1"})", "del", "没有删除权限"},
        {SaleDistributeAdd, kAddBody, "add", "没有新增权限"},
    };
    for (const Case& c : cases) {
        db().ClearRecords();
        // The rule is denied on both modules because holding it on one of them would be enough to
        // pass.
        LogIn("U1").Deny("sale_distribute", c.rule).Deny("company_sale_distribute", c.rule);
        const auto reply = Post(c.handler, c.body);
        EXPECT_EQ(reply.errmsg(), c.message) << c.body;
        // No recorded statement mentions Sorting, which shows that the right was tested before the
        // bill was read.
        EXPECT_TRUE(db().All("Sorting").empty()) << c.body;
    }
}

TEST_F(SaleDistributeTest, RefusalsBeforeAnythingIsRead) {
    LogIn("U1");
    struct Case {
        ReplyFunc handler;
        const char* body;
        const char* message;
    };
    // In the last case fields names remark alone, so the warehouse given in data is not taken and
    // is refused as empty.
    const Case cases[] = {
        {SaleDistributeState, R"({"id":"S1","state":0})", "未实现反审核功能"},
        {SaleDistributeState, R"({"id":"S1","state":2})", "无效的state参数"},
        {SaleDistributeAdd, R"({"fields":[],"data":{"customer_id":"C1"}})", "出货仓库不能为空"},
        // A customer of blanks only is no customer.
        {SaleDistributeAdd, R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"  "}})", "收货客户不能为空"},
        {SaleDistributeAdd, R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1","detail":[]}})",
         "出货明细不能为空"},
        {SaleDistributeAdd, R"({"fields":["remark"],"data":{"warehouse_id":"W1"}})", "出货仓库不能为空"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Post(c.handler, c.body).errmsg(), c.message) << c.body;
    // Naming none of the keys saves nothing and succeeds.
    EXPECT_EQ(Post(SaleDistributeAdd, R"({"fields":["nothing"],"data":{}})").body, R"({"errcode":0})");
}

TEST_F(SaleDistributeTest, UnknownBillsAreRefusedAndNothingIsWritten) {
    LogIn("U1").Admin();
    // A result with a column but no row stands for a bill that does not exist. The administrator
    // login keeps a missing right from answering first.
    db().On("Sorting").Return(Rows({{"posted", "int"}}));
    const std::string missing = "配货单[S9]不存在";
    EXPECT_EQ(Post(SaleDistributeFinish, R"({"id":"S9","finish":true})").errmsg(), missing);
    EXPECT_EQ(Post(SaleDistributeCancel, R"({"id":"S9"})").errmsg(), missing);
    EXPECT_EQ(Post(SaleDistributeChangePrice, R"({"id":"S9","goods_id":"G1"})").errmsg(), missing);
    EXPECT_EQ(Post(SaleDistributeState, R"({"id":"S9","state":1})").errmsg(), missing);
    EXPECT_EQ(Post(SaleDistributeDel, R"({"id":"S9"})").errmsg(), missing);
    // The body is complete, with warehouse, customer and a line, so it is the lookup of the bill
    // that refuses it.
    EXPECT_EQ(Post(SaleDistributeSet, R"({"id":"S9","fields":[],"data":{"warehouse_id":"W1","customer_id":"C1",
        "detail":[{"goods_id":"G1"}]}})")
                  .errmsg(),
              missing);
    EXPECT_TRUE(db().All("update").empty());
    EXPECT_TRUE(db().All("SysLog").empty());
}

TEST_F(SaleDistributeTest, AuditedBillsAreNeitherChangedNorDeletedNorAuditedAgain) {
    LogIn("U1").Admin();
    // One row with posted 1 answers whatever statement names Sorting, so the three handlers below
    // see the same audited bill.
    db().On("Sorting").Return(Rows({{"posted", "int"}}).Add(1));
    EXPECT_EQ(Post(SaleDistributeDel, R"({"id":"S1"})").errmsg(), "配货单已经审核过了，不能被删除");
    EXPECT_EQ(Post(SaleDistributeState, R"({"id":"S1","state":1})").errmsg(), "配货单已经审核过了，不能重复审核");
    EXPECT_EQ(Post(SaleDistributeSet, R"({"id":"S1","fields":[],"data":{"warehouse_id":"W1","customer_id":"C1",
        "detail":[{"goods_id":"G1"}]}})")
                  .errmsg(),
              "配货单已经审核过了，不能被修改");
}

TEST_F(SaleDistributeTest, LabelPrintersGetNoSizeColumns) {
    LogIn("U1");
    db().On(R"(print_setting)").Return(Rows({{"id", "varchar"}, {"print_type", "int"}, {"printer_cmd", "varchar"}})
                                           .Add("sale_distribute", 0, "tsc"));
    // The command tsc comes from the setting row and the print type from the request. No bill is
    // scripted, so the refusal does not depend on finding one.
    for (const char* body : {R"({"id":"S1","print_type":3})", R"({"id":"nothing","print_type":4})"})
        EXPECT_EQ(Post(SaleDistributePrintData, body).errmsg(), "标签打印机还未适配尺码横排打印") << body;
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

namespace httpsrv::vantoq::httppost {
namespace {

// A user held to its own bills gets @only_self, an administrator never does; without the amount
// right the totals carry the quantity only.
TEST_F(SaleDistributeTest, ListPassesTheOwnBillsRightOfTheCaller) {
    for (const bool admin : {false, true}) {
        db().ClearRecords();
        auto& login = LogIn(admin ? "A1" : "U1");
        if (admin) {
            login.Admin();
        } else {
            login.Grant("sale_distribute_list", "only_self")
                .Deny("sale_distribute_list", "show_amount")
                .Deny("company_sale_distribute_list", "show_amount");
        }
        db().On(R"(^select FindBillDays)").Return(Rows({{"int1", "int"}}));
        db().On(R"(rpttable)").Affected(1);
        db().On(R"(^exec dbo\.p_sale_distribute_list )")
            .Return(Rows({{"rptid", "int"}, {"id", "varchar"}, {"amount", "decimal"}}).Add(1, "S1", "10.00"));
        db().On(R"(^select count\(\*\) from kxrpt)").Return(Rows({{"", "int"}}).Add(1));
        db().On(R"(sum\()").Return(Rows({{"quantity", "int"}, {"amount", "decimal"}, {"received_money", "decimal"},
                                           {"change_money", "decimal"}, {"express_money", "decimal"},
                                           {"total_amount", "decimal"}})
                                         .Add(3, "10.00", "0", "0", "0", "10.00"));
        db().On(R"(_m_|Payment|Charges|from @columns)").Return(Rows({{"name", "varchar"}}));
        const auto reply = Post(SaleDistributeList, R"({"reset":true})");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        std::string exec;
        // Keeps the last exec statement of the round; the parameters are then compared as literal
        // text, spaces around the equals sign included.
        for (const auto& st : db().Statements())
            if (st.sql.starts_with("exec ")) exec = st.sql;
        EXPECT_EQ(exec.find("@only_self = 1") != std::string::npos, !admin) << exec;
        EXPECT_NE(exec.find("@customer_abbrev_as_name=0"), std::string::npos) << exec;
        // The scripted row and totals both carry an amount, so its absence from the reply means
        // that the handler took it out. The quotes in the search text keep total_amount from
        // matching.
        if (!admin) {
            EXPECT_EQ(reply.body.find("\"amount\""), std::string::npos) << reply.body;
        }
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
