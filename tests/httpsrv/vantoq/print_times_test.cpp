/*
 * Posts print requests for two bill kinds and checks how the prints are counted, with a map
 * standing in for the BillPrint table. A request locks the bill, looks up its number as stored,
 * takes a second lock for the count, updates or inserts the count and writes a SysLog row, all in
 * one transaction. A number that is not found or not sent must leave the count untouched.
 */
#include "httpsrv/vantoq/print_times.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/route.h"
#include "services/bill_kind.h"
#include "support/handler_fixture.h"

namespace httpsrv::vantoq {
namespace {

using testing::ElementsAre;

Reply SaleOutboundPrint(Request& r) {
    return HandlerUpdatePrintTimes(r, services::GetBillKind("sale_outbound"));
}
Reply SaleDistributePrint(Request& r) {
    return HandlerUpdatePrintTimes(r, services::GetBillKind("sale_distribute"));
}

class PrintTimesTest : public testsupport::HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        common::dbutil::SetErpVersionForTest(std::string("635"));  // SysLog only
    }
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTest::TearDown();
    }
};

TEST_F(PrintTimesTest, CountsEachPrintOfABillUnderItsType) {
    // BillPrint held by the test: the batch's update-then-insert applied to a map.
    std::map<std::pair<std::string, std::string>, int> printed;  // (type, number) → quantity
    // The statement takes number and type for the update, then type and number for the insert, so
    // the map key is built from arguments 1 and 0.
    db().OnSql(
            "UPDATE BillPrint WITH (UPDLOCK, HOLDLOCK) SET Quantity=Quantity+1 WHERE BillNo=? AND BillType=? "
            "IF @@ROWCOUNT = 0 INSERT INTO BillPrint(BillType,BillNo,Quantity) VALUES(?, ?, 1)")
        .Answer([&](const testsupport::FakeStatement& st) {
            // UPDLOCK and HOLDLOCK last until the transaction ends, so outside one they would not
            // protect the step from update to insert.
            EXPECT_EQ(st.tx_depth, 1);
            ++printed[{st.args[1].text(), st.args[0].text()}];
            return common::dbutil::Result{};
        });
    db().OnSql("insert into SysLog(");
    // sp_getapplock returns 0 when the lock is granted at once.
    db().On("sp_getapplock").Return(testsupport::Rows({{"r", "int"}}).Add(0));
    // The bill is found as its table has it, under the hold its delete takes.
    db().On("select rtrim\\(DeliveryID\\) text1 from \\[Delivery\\]")
        .Return(testsupport::Rows({{"text1", "varchar"}}).Add("D0001"));
    // The same number exists as a bill of the other kind, so the counts stay apart only if the
    // type is part of the key.
    db().On("select rtrim\\(SortingID\\) text1 from \\[Sorting\\]")
        .Return(testsupport::Rows({{"text1", "varchar"}}).Add("D0001"));
    LogIn("U1");

    // Posted in lower case with a trailing blank, yet counted as D0001, the spelling the table
    // returned.
    for (ReplyFunc print : {SaleOutboundPrint, SaleOutboundPrint, SaleOutboundPrint, SaleDistributePrint})
        EXPECT_EQ(Post(print, R"({"id":"d0001 "})").body, R"({"errcode":0})");
    EXPECT_EQ((printed[{"Wout", "D0001"}]), 3);
    EXPECT_EQ((printed[{"Sorting", "D0001"}]), 1);
    EXPECT_THAT(db().All("BillPrint").front().args, ElementsAre("D0001", "Wout", "Wout", "D0001"));
    // The bill's hold first, then the first print of a bill makes its row: the update and insert
    // run under the count's lock.
    const auto locks = db().All("sp_getapplock");
    // The bill's lock comes before the look-up and so uses the number as posted. The count's lock
    // comes after it and uses the type and the stored number.
    EXPECT_THAT(locks[0].args, ElementsAre("vantoq:key:source:Delivery:", "d0001 "));
    EXPECT_THAT(locks[1].args, ElementsAre("vantoq:key:BillPrint:", "Wout|D0001"));
    EXPECT_EQ(locks[1].tx_depth, 1);
    EXPECT_THAT(db().All("SysLog").front().args,
                ElementsAre("10.1.2.3", "U1", "仓库出货单", "打印", "vantoqsrv", "D0001", "", "", ""));
    // Four prints, each with its own transaction and none nested or rolled back.
    EXPECT_THAT(db().Events(),
                ElementsAre("begin", "commit", "begin", "commit", "begin", "commit", "begin", "commit"));
}

TEST_F(PrintTimesTest, ANumberNoBillHasCountsNothing) {
    db().On("sp_getapplock").Return(testsupport::Rows({{"r", "int"}}).Add(0));
    db().On("select rtrim\\(DeliveryID\\) text1 from \\[Delivery\\]")
        .Return(testsupport::Rows({{"text1", "varchar"}}));
    LogIn("U1");
    // A blank number is answered like an unknown one: error 500 and no count.
    for (const char* body : {R"({"id":"D0009"})", R"({"id":"  "})"}) {
        const auto reply = Post(SaleOutboundPrint, body);
        EXPECT_EQ(reply.errcode(), 500) << body;
        EXPECT_THAT(reply.errmsg(), testing::EndsWith("]不存在")) << body;
    }
    EXPECT_TRUE(db().All("BillPrint").empty());
    EXPECT_TRUE(db().All("SysLog").empty());
}

// Without a readable id the request ends with 400 rather than 500, and no database answers need to
// be scripted for it.
TEST_F(PrintTimesTest, ABodyWithoutTheBillNumberCountsNothing) {
    LogIn("U1");
    for (const char* body : {"{}", "not json"}) {
        const auto reply = Post(SaleOutboundPrint, body);
        EXPECT_EQ(reply.errcode(), 400) << body;
        EXPECT_FALSE(reply.errmsg().empty()) << body;
    }
    EXPECT_TRUE(db().All("BillPrint").empty());
}

}  // namespace
}  // namespace httpsrv::vantoq
