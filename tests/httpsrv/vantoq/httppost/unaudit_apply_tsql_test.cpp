// Un-audit applications, the un-audit routines and their lists on the T-SQL engine: requests go
// through the handlers with a real session (redis-server), the stand-in ERP and the installed
// list procedures.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <set>
#include <thread>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/redis.h"
#include "common/dbutil/size_columns.h"
#include "httpsrv/context.h"
#include "httpsrv/httputil/session.h"
#include "httpsrv/vantoq/httppost/post_sale_distribute.h"
#include "httpsrv/vantoq/httppost/post_sale_distribute_get.h"
#include "httpsrv/vantoq/httppost/post_sale_inbound_return.h"
#include "httpsrv/vantoq/httppost/post_sale_outbound.h"
#include "httpsrv/vantoq/httppost/post_unaudit_apply.h"
#include "httpsrv/vantoq/httppost/unaudit_bill.h"
#include "httpsrv/vantoq/route.h"
#include "services/bill_kind.h"
#include "services/bill_save.h"
#include "services/bill_sources.h"
#include "support/error_text.h"
#include "support/handler_tsql_fixture.h"
#include "support/list_pages.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/uuid.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = ::common::dbutil;
using testing::ElementsAre;
using testing::UnorderedElementsAre;
using testsupport::ErrorText;
using zucommon::util::JsonObject;

// Each test begins with emptied tables, one customer, one warehouse, one article and two sessions:
// U1 has administrator rights, U2 has none. A test puts its bill in place, lets Apply make an
// application for it and hands that number to Process. It then reads the tables directly, so the
// expectations rest on what was stored and not just on the answer.
class UnauditTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // The base set-up may skip the test or fail. The statements below need its connection, so
        // nothing more is done in either case.
        if (IsSkipped() || HasFatalFailure()) return;
        // A limit of 0 switches the age rule off, so tests may use bills with fixed old dates.
        // AgeClosingAndReferenceRefusals sets a limit of its own.
        Configure(0);
        // The first list names tables of the ERP's dbo schema, the second the application's own
        // tables, which the tests address through App(). A table missing here keeps its rows from
        // test to test, so a test that uses another one has to empty it itself. Right stands in
        // brackets because it is a reserved word in T-SQL.
        EmptyTables({"UnPostApply", "Delivery",    "DeliveryGoods", "DeliveryDetail", "Sorting",
                     "PuReceipt",   "PuReturn",    "Payment",       "Charges",        "Payments",
                     "PayCharge",   "ShopTin",     "HReceivable",   "HStock",         "HPayable",
                     "Stock",       "StockDetail", "GoodsLabel",    "GoodsLabelBill", "DictSize",
                     "Goods",       "Customer",    "Warehouse",     "DictColor",      "[Right]",
                     "GoodsColor"},
                    {"deleted_data", "sale_outbound", "sale_distribute", "ztuser", "rpttable"});
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        // The size class ties M to column S1 and L to column S2. A bill line of 3 M and 2 L
        // therefore ends up in S1 and S2 of StockDetail, which the stock checks add up.
        Db().Exec("insert into dbo.DictSize (Size_Class, [size], FieldName) values ('C2', 'M', 'S1'), ('C2', 'L', 'S2')");
        Db().Exec("insert into dbo.Goods (Goods_No, Size_Class) values ('G1', 'C2')");
        Db().Exec("insert into dbo.DictColor (ColorID, Color) values ('RED', N'红')");
        Db().Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', 'RED')");
        Db().Exec("insert into dbo.Customer (Customer_ID, abbrev, Mathod) values ('C1', N'一店', N'批发')");
        Db().Exec("insert into dbo.Warehouse (Warehouse_No) values ('W1')");
        // U2 gets no row here, and that is what makes clerk_ the user without rights. A test that
        // wants U2 to succeed adds the row itself.
        Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 1)");
        admin_ = LogIn("U1");
        clerk_ = LogIn("U2");
    }

    // The whole configuration is built anew on each call, so a call without the second argument
    // switches goods labels off again. The method hides the base class's Configure, which has to
    // be called by its qualified name.
    void Configure(int64_t limit_days, bool goods_labels = false) {
        auto c = MakeConfig();
        c.custom.unaudit_limit_days = limit_days;
        c.custom.use_goods_label = goods_labels;
        ::common::config::SetConfigForTest(c);
    }

    // Posts with U1's session. The tests of missing rights call Post with clerk_ instead.
    Answer Admin(ReplyFunc handler, const std::string& body) { return Post(handler, body, admin_); }

    // An application as add writes it; returns its number. Add refuses a number no bill of the
    // kind has: one of those is an application the ERP already holds, as its own client made it.
    std::string Apply(std::string_view kind, std::string_view bill) {
        // A null result means that the kind has no un-audit bill description to look a number up
        // with. Such a kind goes through the add handler below without the existence check.
        const services::BillKind* bill_kind = services::UnauditedBillKind(kind);
        if (bill_kind != nullptr && !services::BillExists(Db(), *bill_kind, bill)) {
            // The counter gives FE1, FE2 and so on within one test, so several applications
            // written this way stay apart.
            const std::string id = "FE" + std::to_string(++held_applications_);
            // UnPostApply stores the display name of a bill type, not its id, hence the select
            // that turns the kind into its name. The datediff and dateadd pair cuts the current
            // time down to midnight, so applications made on one day carry the same date.
            Db().Exec("insert into dbo.UnPostApply (UnPostApplyID, UnPostApplyUser, UnPostApplyDate, BillType, "
                      "BillNo, Remark) select ?, 'U1', dateadd(dd, datediff(dd, 0, getdate()), 0), name, ?, N'错单' "
                      "from " + App("unaudit_bill_type") + " where id = ?",
                      id, std::string(bill), std::string(kind));
            return id;
        }
        // An empty fields list lets the handler take everything in data, here the type, the number
        // and the remark.
        const auto a = Admin(UnauditApplyAdd, R"({"fields":[],"data":{"bill_type_id":")" + std::string(kind) +
                                                  R"(","bill_code":")" + std::string(bill) + R"(","remark":"错单"}})");
        // EXPECT is used because a fatal assertion can't stand in a function that returns a value.
        // After a failure the caller gets an empty number.
        EXPECT_EQ(a.errcode(), 0) << a.errmsg();
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : "";
    }
    // Asks for state 1, the un-audit, as U1. Success gives an empty string and a refusal gives its
    // message, so a test can compare a single value for both outcomes.
    std::string Process(const std::string& apply_id) {
        const auto a = Admin(UnauditApplyState, R"({"id":")" + apply_id + R"(","state":1})");
        return a.errcode() == 0 ? "" : a.errmsg();
    }
    // An application is open as long as UnPostedDate is null. A number with no row gives false as
    // well, just like a processed one.
    bool Pending(const std::string& apply_id) {
        return Db().QueryScalar("select count(*) from dbo.UnPostApply where UnPostApplyID = ? and UnPostedDate is null",
                                apply_id) == "1";
    }
    // An absent result becomes the text <null>, so a failed comparison shows it instead of an
    // exception ending the test.
    std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("<null>"); }

    // A posted sale outbound bill of customer C1 in warehouse W1 with stock written by its audit.
    std::string PostedOutbound(const std::string& day) {
        // The bill goes through the real save and audit rather than plain inserts, because the
        // un-audit needs stock movements to take back. The lines hold 3 M and 2 L, so the audit
        // lowers the stock by 5.
        services::BillSave save;
        save.lines = services::GoodsLinesFromJson(boost::json::parse(
            R"([{"goods_id":"G1","price":10,"detail":[{"color_id":"RED","size_id":"M","quantity":3},
                                                      {"color_id":"RED","size_id":"L","quantity":2}]}])"));
        save.user_id = "U1";
        // With post set, the save audits the bill as well, which is what writes the stock.
        save.post = true;
        // SaveBill supplies the transaction and the new bill number, and this callback adds the
        // header row under that number. The day is captured by value, so the callback holds its
        // own copy.
        save.write_header = [day](dbutil::Session& tx, const std::string& id) {
            tx.Exec("insert into dbo.Delivery (DeliveryID, Warehouse_No, Customer_ID, Delivery_Date, [Type], PostedTime) "
                    "values (?, 'W1', 'C1', ?, 1, getdate())",
                    id, day);
        };
        return services::SaveBill(Db(), services::GetBillKind("sale_outbound"), save);
    }

    // The sessions of U1 and U2, opened in SetUp after the master data is in place.
    std::string admin_, clerk_;
    int held_applications_ = 0;
};

// Follows one application through its whole life. The bills exist, so Apply goes through the add
// handler here and the test covers add, get, set and delete together.
TEST_F(UnauditTsql, ApplicationsAreAddedReadChangedAndDeleted) {
    // The bills the application names, and changes to.
    Db().Exec("insert into dbo.Delivery (DeliveryID, Warehouse_No, Customer_ID, [Type]) values ('D0001', 'W1', 'C1', 1)");
    // M9 is the receipt to which the application is moved later. M8 is left out on purpose, to
    // serve as the number that no receipt has.
    Db().Exec("insert into dbo.Payment (Payment_No, Customer_ID) values ('M9', 'C1')");
    const std::string id = Apply("sale_outbound", "D0001");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(id.front(), 'F');

    // Spaces around the id are not part of it.
    const auto got = Admin(UnauditApplyGet, R"({"id":"  )" + id + R"( "})");
    // The checks below index into the row, so the test has to stop here if the answer carries no
    // data.
    ASSERT_EQ(got.errcode(), 0) << got.errmsg();
    const auto& row = got.data().as_object();
    EXPECT_EQ(row.at("bill_type_name"), "出货");
    EXPECT_EQ(row.at("bill_type_id"), "sale_outbound");
    EXPECT_EQ(row.at("route_page_name"), "/client_sale_outbound_list");
    EXPECT_EQ(row.at("bill_code"), "D0001");
    EXPECT_EQ(row.at("cuser_name"), "安娜");
    EXPECT_EQ(row.at("state"), 0);
    EXPECT_TRUE(row.at("unaudited_date").is_null());
    // Ten characters are a plain date such as 2026-03-04, without a time of day.
    EXPECT_EQ(row.at("bill_date").as_string().size(), 10u);

    // A set without the remark keeps it; the editor becomes the applicant. A number no bill of the
    // kind has changes nothing.
    Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U2', 1)");
    // clerk_ was opened before this row was added, yet the later set has to succeed. The right is
    // thus looked up at the time of the request and not fixed at log-in.
    EXPECT_EQ(Post(UnauditApplySet,
                   R"({"id":")" + id + R"(","fields":[],"data":{"bill_type_id":"receipt","bill_code":"M8"}})", clerk_)
                  .errmsg(),
              "单据信息不存在");
    const auto set = Post(UnauditApplySet,
                          R"({"id":")" + id + R"(","fields":[],"data":{"bill_type_id":"receipt","bill_code":"M9"}})",
                          clerk_);
    ASSERT_EQ(set.errcode(), 0) << set.errmsg();
    EXPECT_EQ(set.data().at("code").as_string(), id);
    // One text covers four columns: the type went in as the id receipt and is stored as 回款, the
    // remark is still the one given on add, and the applicant is now U2 in place of U1.
    EXPECT_EQ(Scalar("select BillType + '|' + BillNo + '|' + Remark + '|' + UnPostApplyUser from dbo.UnPostApply"),
              "回款|M9|错单|U2");

    EXPECT_EQ(Admin(UnauditApplyDel, R"({"id":")" + id + R"("})").errcode(), 0);
    EXPECT_EQ(Scalar("select count(*) from dbo.UnPostApply"), "0");
    EXPECT_EQ(Admin(UnauditApplyGet, R"({"id":")" + id + R"("})").errmsg(), "单据信息不存在");
}

// Covers bad input first, then the missing right, then applications that are unknown or already
// processed. The order matters, since the count of zero rows has to be taken before Apply writes
// one.
TEST_F(UnauditTsql, AddAndSetRefusals) {
    // A filled fields list lets through just the names it holds. With remark alone the bill number
    // is not taken from data and counts as empty, although data has M1. With a name the handler
    // does not know, nothing is left to write and the answer is a success without data.
    struct Case {
        const char* body;
        const char* errmsg;  // "" : success with data null and nothing written
    } cases[] = {
        {R"({"fields":["remark"],"data":{"bill_type_id":"receipt","bill_code":"M1"}})", "单据编号不能为空"},
        {R"({"fields":["other"],"data":{"bill_code":"M1"}})", ""},
        {R"({"fields":[],"data":{"bill_type_id":"nothing","bill_code":"M1"}})", "没有配置此单据类型"},
        {R"({"fields":[],"data":{"bill_type_id":"receipt","bill_code":""}})", "单据编号不能为空"},
        {R"({"fields":[],"data":{"bill_type_id":"receipt","bill_code":[1]}})", "单据编号不能为空"},
        {R"({"fields":[],"data":{"bill_type_id":{},"bill_code":"M1"}})", "没有配置此单据类型"},
        {R"({"data":{"bill_type_id":"receipt","bill_code":"M1"}})", "缺少fields参数"},
    };
    for (const auto& c : cases) {
        const auto a = Admin(UnauditApplyAdd, c.body);
        if (std::string(c.errmsg).empty()) {
            EXPECT_EQ(a.errcode(), 0) << c.body;
            EXPECT_TRUE(a.data().is_null()) << c.body;
        } else {
            // The expected text may stand within a longer message, so a part of it is enough.
            EXPECT_THAT(a.errmsg(), testing::HasSubstr(c.errmsg)) << c.body;
        }
    }
    EXPECT_EQ(Scalar("select count(*) from dbo.UnPostApply"), "0");
    // No receipt M1 exists at this point, but the clerk is told about the right and not about the
    // bill. The right is therefore checked first.
    EXPECT_EQ(Post(UnauditApplyAdd, R"({"fields":[],"data":{"bill_type_id":"receipt","bill_code":"M1"}})", clerk_)
                  .errmsg(),
              "没有新增权限");

    // Unknown and processed applications are neither changed nor deleted.
    const char* set_body = R"({"id":"F404","fields":[],"data":{"bill_type_id":"receipt","bill_code":"M1"}})";
    EXPECT_EQ(Admin(UnauditApplySet, set_body).errmsg(), "单据信息不存在");
    // Deleting an unknown application counts as done, whereas changing one is an error.
    EXPECT_EQ(Admin(UnauditApplyDel, R"({"id":"F404"})").errcode(), 0);
    const std::string id = Apply("receipt", "M1");
    // The application is marked as processed directly in the table. Receipt M1 does not exist, so
    // a real un-audit could not get it into this state.
    Db().Exec("update dbo.UnPostApply set UnPostedDate = getdate(), UnPostedUser = 'U1'");
    // M2 is no receipt either, but the message speaks of the processed application. That check
    // must come before the one for the bill.
    EXPECT_EQ(Admin(UnauditApplySet, R"({"id":")" + id +
                                         R"(","fields":[],"data":{"bill_type_id":"receipt","bill_code":"M2"}})")
                  .errmsg(),
              "反审核申请单已经处理过了，不能修改");
    EXPECT_EQ(Admin(UnauditApplyDel, R"({"id":")" + id + R"("})").errmsg(), "反审核申请单已经处理过了，不能被删除");
    EXPECT_EQ(Admin(UnauditApplyState, R"({"id":")" + id + R"(","state":1})").errmsg(),
              "反审核申请单已经处理过了，不能重复处理");
}

// A user without the module's rights is refused each operation, and the applications stay as they were.
TEST_F(UnauditTsql, EachOperationNeedsItsRight) {
    // The application is made by U1, so there is a row which each refused request could have
    // changed.
    const std::string id = Apply("receipt", "M1");
    // Joining the columns into one text gives a single value to compare. In T-SQL a null in a
    // concatenation makes the whole result null, so the two columns that may be null are replaced
    // first.
    const std::string before = Scalar(
        "select BillType + '|' + BillNo + '|' + isnull(Remark, '') + '|' + UnPostApplyUser + '|' + "
        "isnull(convert(varchar(20), UnPostedDate, 120), '-') from dbo.UnPostApply");
    struct Case {
        ReplyFunc handler;
        std::string body;
        const char* errmsg;
    } cases[] = {
        {UnauditApplyAdd, R"({"fields":[],"data":{"bill_type_id":"receipt","bill_code":"M2"}})",
         "没有新增权限"},
        {UnauditApplySet,
         R"({"id":")" + id + R"(","fields":[],"data":{"bill_type_id":"receipt","bill_code":"M3"}})",
         "没有修改权限"},
        {UnauditApplyDel, R"({"id":")" + id + R"("})", "没有删除权限"},
        {UnauditApplyState, R"({"id":")" + id + R"(","state":1})", "没有反审核权限"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Post(c.handler, c.body, clerk_).errmsg(), c.errmsg) << c.body;
        // The count shows that the refused add wrote no second row and the refused delete removed
        // none. The text compared next shows that the refused set and un-audit left the columns
        // alone.
        EXPECT_EQ(Scalar("select count(*) from dbo.UnPostApply"), "1") << c.body;
        EXPECT_EQ(
            Scalar(
                "select BillType + '|' + BillNo + '|' + isnull(Remark, '') + '|' + UnPostApplyUser + '|' + "
                "isnull(convert(varchar(20), UnPostedDate, 120), '-') from dbo.UnPostApply"),
            before)
            << c.body;
    }
}

// Most requests here could fail for more than one reason, and the message shows which check
// answers first. The state value comes before the right, and the right before the kind of bill:
// the clerk asking for state 0 hears about the state, and with state 1 about the right, though
// shop_return has no un-audit at all.
TEST_F(UnauditTsql, ProcessingChecksComeInOrder) {
    const std::string shop = Apply("shop_return", "L1");
    const std::string stray = Apply("receipt", "M1");
    // The stored name now matches no configured type. The application itself still exists, and it
    // gets the same message as the unknown number F404.
    Db().Exec("update dbo.UnPostApply set BillType = N'别的' where UnPostApplyID = ?", stray);
    struct Case {
        std::string body;
        // Points to the session of the user who sends the request, since the order of the checks
        // shows only with both users.
        const std::string* session;
        const char* errmsg;
    } cases[] = {
        {R"({"id":")" + shop + R"(","state":0})", &clerk_, "只支持反审核功能"},  // before the right
        {R"({"id":")" + shop + R"(","state":2})", &admin_, "只支持反审核功能"},
        {R"({"id":")" + shop + R"(","state":1})", &clerk_, "没有反审核权限"},
        {R"({"id":")" + shop + R"(","state":1})", &admin_, "还未实现反审核功能"},
        {R"({"id":")" + stray + R"(","state":1})", &admin_, "没有配置此单据类型"},
        {R"({"id":"F404","state":1})", &admin_, "没有配置此单据类型"},
        // The bill the application names must exist and be audited.
        {R"({"id":")" + Apply("receipt", "M404") + R"(","state":1})", &admin_, "回款单[M404]不存在"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Post(UnauditApplyState, c.body, *c.session).errmsg(), c.errmsg) << c.body;
    // Each refusal has to leave its application open.
    EXPECT_EQ(Scalar("select count(*) from dbo.UnPostApply where UnPostedDate is not null"), "0");
}

// Un-audits a bill that carries everything its audit can leave behind: stock, posted receipts, a
// posted fee and goods labels. A receipt that was not posted is added to show that it is left
// alone.
TEST_F(UnauditTsql, SaleOutboundUnauditTakesBackPostingStockAndPostedPayments) {
    const std::string bill = PostedOutbound("2025-03-01");
    // The pay lines start out empty, so whatever stands there later was put back by the un-audit.
    Db().Exec("insert into " + App("sale_outbound") + " (id, pay_datas) values (?, '[]')", bill);
    // M1 and M2 are posted, M3 is not. M3 uses the same pay way as M1, so counting it by mistake
    // would show as 350 in place of 300.
    Db().Exec(
        "insert into dbo.Payment (Payment_No, Customer_ID, Payment, Amount, DeliveryID, Posted) values "
        "('M1', 'C1', N'现金', 300, ?, 1), ('M2', 'C1', N'微信', 200, ?, 1), ('M3', 'C1', N'现金', 50, ?, 0)",
        bill, bill, bill);
    // The amount let off is stored as a negative fee. It has to come back as a positive pay line.
    Db().Exec("insert into dbo.Charges (Charge_No, Customer_ID, Item, Amount, DeliveryID, Posted) values "
              "('F1', 'C1', N'抹零', -5, ?, 1)",
              bill);
    // Makes sure that the audit really took out 3 + 2 pieces. Without this, the zero expected
    // after the un-audit would prove nothing.
    ASSERT_EQ(Scalar("select sum(Quantity) from dbo.Stock"), "-5");
    // Labels are switched on after the audit, so the audit ran without them and the label rows
    // below are written by the test alone.
    Configure(0, /*goods_labels=*/true);
    // Both labels start with the same status and no warehouse, but just L1 is tied to the bill. L2
    // shows whether the change stays within the bill.
    Db().Exec("insert into dbo.GoodsLabel (LabelNo, LabelStatus, Warehouse_No) values ('L1', 6, null), ('L2', 6, null)");
    Db().Exec("insert into dbo.GoodsLabelBill (LabelNo, AccBillNo, AccBillType) values ('L1', ?, N'出货单')", bill);

    const std::string apply = Apply("sale_outbound", bill);
    ASSERT_EQ(Process(apply), "");
    // The bill's labels are back in its warehouse; others stay where they are.
    EXPECT_EQ(Scalar("select LabelNo + ':' + cast(LabelStatus as varchar) + ':' + isnull(Warehouse_No, '-') "
                     "from dbo.GoodsLabel where LabelNo = 'L1'"),
              "L1:2:W1");
    EXPECT_EQ(Scalar("select LabelStatus from dbo.GoodsLabel where LabelNo = 'L2'"), "6");

    EXPECT_EQ(Scalar("select cast(isnull(Posted, 0) as int) from dbo.Delivery"), "0");
    // The bill must lose the date, the user and the time of its audit together, not just the flag.
    EXPECT_EQ(Scalar("select count(*) from dbo.Delivery where PostedDate is null and PostUser is null and "
                     "PostedTime is null"),
              "1");
    EXPECT_FALSE(Pending(apply));
    EXPECT_EQ(Scalar("select UnPostedUser from dbo.UnPostApply"), "U1");
    // The stock the audit took out is back.
    EXPECT_EQ(Scalar("select sum(Quantity) from dbo.Stock"), "0");
    // Checks the sizes too: the 3 M and 2 L missing from S1 and S2 have to return there. A correct
    // total in Stock would not show that.
    EXPECT_EQ(Scalar("select sum(S1) + sum(S2) from dbo.StockDetail"), "0");

    const auto pay = boost::json::parse(Scalar("select pay_datas from " + App("sale_outbound")));
    // Keyed by pay way, so the order of the lines does not matter.
    JsonObject by_id;
    for (const auto& p : pay.as_array()) by_id[p.at("id").as_string()] = p.at("amount");
    EXPECT_EQ(by_id.size(), 3u) << zucommon::util::ToJson(pay);
    // The 300 comes from M1 alone, since the 50 of the unposted M3 stays out of the pay lines. The
    // fee of -5 turns into 5 under -change-.
    EXPECT_EQ(by_id.at("现金").to_number<double>(), 300);
    EXPECT_EQ(by_id.at("微信").to_number<double>(), 200);
    EXPECT_EQ(by_id.at("-change-").to_number<double>(), 5);

    // Posted rows are archived and removed; the unposted payment stays on the bill.
    const auto archived = Db().Query("select name, itemid, cuserid, content from " + App("deleted_data") +
                                     " order by itemid");
    // Sorted by number, the archive holds F1, M1 and M2, which the indexes below rely on.
    ASSERT_EQ(archived.size(), 3u);
    EXPECT_EQ(archived[0].Text("name"), "费用-反审核出货单" + bill);
    EXPECT_EQ(archived[0].Text("itemid"), "F1");
    EXPECT_EQ(archived[1].Text("name"), "回款-反审核出货单" + bill);
    EXPECT_EQ(archived[2].Text("itemid"), "M2");
    EXPECT_EQ(archived[2].Text("cuserid"), "U1");
    // The archived content is the removed row as JSON with column names in lower case, so the
    // receipt can still be read after its deletion.
    EXPECT_EQ(boost::json::parse(archived[1].Text("content")).at("payment_no"), "M1");
    EXPECT_EQ(Scalar("select Payment_No from dbo.Payment"), "M3");
    EXPECT_EQ(Scalar("select count(*) from dbo.Charges"), "0");

    // The bill is no longer audited: a second application is refused and stays pending.
    const std::string again = Apply("sale_outbound", bill);
    EXPECT_EQ(Process(again), "出货单[" + bill + "]还没有审核，不能反审核");
    EXPECT_TRUE(Pending(again));
    // A refused un-audit must not touch the pay lines that the first one put back.
    EXPECT_EQ(Scalar("select pay_datas from " + App("sale_outbound")), zucommon::util::ToJson(pay));
}

// Un-audit then audit again: the receipts and fees of the second audit are those of the first
// (amount, sign, pay way, day) and the bill owes what it owed, for every kind with pay lines.
TEST_F(UnauditTsql, ReauditWritesThePaymentsOfTheFirstAudit) {
    Db().Exec("delete from dbo.GoodsColor");
    Db().Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', 'RED')");
    Db().Exec("update dbo.Goods set Goods_Name = N'衬衫', UnitPrice = 100");
    Db().Exec("update dbo.Customer set Customer_Na = N'一号客户', BalancePriceType = N'吊牌价'");
    Db().Exec("update dbo.Warehouse set Warehouse_Na = N'总仓', Company_ID = 'CO1'");
    // SetUp does not empty this table, so the test does it here.
    Db().Exec("delete from " + App("sale_inbound_return"));
    struct Case {
        const char* kind;
        // These are complete routes with their gate, not the bare reply functions used elsewhere,
        // which is why they are called through PostRoute.
        httpsrv::Handler add, state, get;
        const char* link;     // the bill's column in Payment and Charges
        bool retail = false;  // warehouse retail mode: the save writes the receipts, unposted
    } cases[] = {
        {"sale_outbound", Gated<SaleOutboundAdd>, Gated<SaleOutboundState>, GatedOrSigned<SaleOutboundGet>,
         "DeliveryID"},
        {"sale_outbound", Gated<SaleOutboundAdd>, Gated<SaleOutboundState>, GatedOrSigned<SaleOutboundGet>,
         "DeliveryID", true},
        {"sale_distribute", Gated<SaleDistributeAdd>, Gated<SaleDistributeState>, Gated<SaleDistributeGet>,
         "SortingID"},
        {"sale_inbound_return", Gated<SaleInboundReturnAdd>, Gated<SaleInboundReturnState>,
         GatedOrSigned<SaleInboundReturnGet>, "PureceiptID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.retail ? " retail" : ""));
        // The qualified name is needed because the fixture has a Configure of its own. The value
        // is set in every round, so the retail mode of the second case does not carry over to the
        // third.
        HandlerTsqlTest::Configure(
            [&](::common::config::Config& config) { config.custom.mq_warehouse_retail = c.retail; });
        // 现金 100 received (refunded on a return) and 5 let off; the retail mode takes no fee lines.
        const std::string pay_datas = c.retail
                                          ? R"([{"id":"现金","amount":100},{"id":"微信","amount":20}])"
                                          : R"([{"id":"现金","amount":100},{"id":"-change-","amount":5}])";
        const std::string target = std::string("/vantoq/") + c.kind + ".x";
        const auto call = [&](const httpsrv::Handler& route, const std::string& body) {
            return PostRoute(route, body, admin_, target);
        };
        // The goods are 3 + 1 pieces at 50, which makes 200. In the ordinary mode the 100 paid and
        // the 5 let off are set against that.
        const auto added = call(c.add, R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1",)"
                                       R"("bill_date":"2026-03-04","remark":"r","pay_datas":)" +
                                           pay_datas +
                                           R"(,"detail":[{"goods_id":"G1","price":50,"detail":[)"
                                           R"({"color_id":"RED","size_id":"M","quantity":3},)"
                                           R"({"color_id":"RED","size_id":"L","quantity":1}]}]}})");
        ASSERT_EQ(added.errcode(), 0) << added.errmsg();
        const std::string bill(added.data().at("id").as_string());
        const auto audit = [&] {
            const auto a = call(c.state, R"({"id":")" + bill + R"(","state":1})");
            EXPECT_EQ(a.errcode(), 0) << a.errmsg();
        };
        // Puts each receipt and fee into one text, such as pay way, amount, day, posted flag and
        // customer, in sorted order. Row numbers are left out, as the second audit may give new
        // ones. The link is a column name, which a query parameter can't replace, so it is joined
        // into the text, and the bill number is passed once for each half of the union.
        const auto rows = [&] {
            const std::string link(c.link);
            std::vector<std::string> out;
            for (const auto& row :
                 Db().Query("select Payment + '|' + cast(Amount as varchar(30)) + '|' + convert(char(10), "
                            "Received_Date, "
                            "120) + '|' + cast(cast(Posted as int) as varchar) + '|' + Customer_ID as r from "
                            "dbo.Payment "
                            "where " +
                                link +
                                " = ? union all select Item + '|' + cast(Amount as varchar(30)) + '|' + "
                                "convert(char(10), Charge_Date, 120) + '|' + cast(cast(Posted as int) as "
                                "varchar) + '|' + "
                                "Customer_ID from dbo.Charges where " +
                                link + " = ? order by 1",
                            bill, bill))
                out.push_back(row.Text("r"));
            return out;
        };
        // The debt is compared as JSON text exactly as the get handler reports it, so the test
        // need not know how it is worked out.
        const auto debt = [&] {
            const auto got = call(c.get, R"({"id":")" + bill + R"(","extra":{"out_all":true}})");
            EXPECT_EQ(got.errcode(), 0) << got.errmsg();
            return got.errcode() == 0 ? zucommon::util::ToJson(got.data().at("bill_debt")) : "";
        };
        audit();
        const auto first = rows();
        const std::string owed = debt();
        // Two rows are expected in both modes: two receipts in the retail mode, otherwise one
        // receipt and one fee. An empty first set would make the later comparison worthless.
        ASSERT_EQ(first.size(), 2u);

        ASSERT_EQ(Process(Apply(c.kind, bill)), "");
        // In the retail mode the receipts belong to the saved bill, so the un-audit keeps the rows
        // and just takes back their posting: the 0 before C1 is the posted flag. In the other mode
        // the rows are gone, and the second audit has to write them again from the pay lines.
        if (c.retail) {
            for (const std::string& row : rows())
                EXPECT_NE(row.find("|0|C1"), std::string::npos) << row;
        } else {
            EXPECT_TRUE(rows().empty());
        }
        audit();
        EXPECT_EQ(rows(), first);
        EXPECT_EQ(debt(), owed);
    }
    // The refund stays a refund: 200 of goods less 100 paid back and 5 let off.
    EXPECT_EQ(Scalar("select cast(Amount as varchar(30)) from dbo.Payment where PureceiptID <> ''"),
              "-100.00");
}

// Takes the kinds that the other tests don't run through in full and checks the least that each
// un-audit owes: the posted flag is cleared and the application is closed. Customer C9 and
// supplier S1 have no master data here, and that must not stop it.
TEST_F(UnauditTsql, EachKindIsTakenBackAndMarksItsApplication) {
    struct Case {
        const char* kind;
        // Customer returns and purchases share the PuReceipt table and differ in Type, 3 for the
        // return and 1 for the purchase.
        const char* insert;  // the audited bill "B1"
        const char* table;
        const char* key;
    } cases[] = {
        {"sale_distribute", "insert into dbo.Sorting (SortingID, Sorting_Date, Posted) values ('B1', getdate(), 1)",
         "Sorting", "SortingID"},
        {"sale_inbound_return",
         "insert into dbo.PuReceipt (PuReceiptID, Customer_ID, Receipt_Date, [Type], Posted) values "
         "('B1', 'C9', getdate(), 3, 1)",
         "PuReceipt", "PuReceiptID"},
        {"purchase_inbound",
         "insert into dbo.PuReceipt (PuReceiptID, Supply_No, Receipt_Date, [Type], Posted) values "
         "('B1', 'S1', getdate(), 1, 1)",
         "PuReceipt", "PuReceiptID"},
        {"purchase_outbound_return",
         "insert into dbo.PuReturn (PuReturnID, Supply_No, Receipt_Date, Posted) values ('B1', 'S1', getdate(), 1)",
         "PuReturn", "PuReturnID"},
        {"receipt",
         "insert into dbo.Payment (Payment_No, Customer_ID, Received_Date, Posted, PostUser) values "
         "('B1', 'C9', getdate(), 1, 'U1')",
         "Payment", "Payment_No"},
        {"receivable_fee",
         "insert into dbo.Charges (Charge_No, Customer_ID, Charge_Date, Posted) values ('B1', 'C9', getdate(), 1)",
         "Charges", "Charge_No"},
        {"payment",
         "insert into dbo.Payments (Payment_No, Supply_No, Pay_Date, Posted) values "
         "('B1', 'S1', getdate(), 1)",
         "Payments", "Payment_No"},
        {"payable_fee",
         "insert into dbo.PayCharge (PayCharge_No, Supply_No, PayCharge_Date, Posted) values ('B1', 'S1', getdate(), 1)",
         "PayCharge", "PayCharge_No"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Db().Exec(c.insert);
        const std::string apply = Apply(c.kind, "B1");
        EXPECT_EQ(Process(apply), "");
        EXPECT_EQ(Scalar(std::string("select cast(isnull(Posted, 0) as int) from dbo.") + c.table + " where " + c.key +
                         " = 'B1'"),
                  "0");
        EXPECT_FALSE(Pending(apply));
        // Frees the number B1 for the next case, which may use the same table. The applications
        // stay, as each one is looked up by its own number.
        Db().Exec(std::string("delete from dbo.") + c.table);
    }
    // A customer return of another Type is not a bill of that kind.
    Db().Exec("insert into dbo.PuReceipt (PuReceiptID, Receipt_Date, [Type], Posted) values ('B2', getdate(), 1, 1)");
    // The row exists but has the Type of a purchase, so it doesn't count as a customer return. For
    // the same reason Apply writes this application straight into the table.
    EXPECT_EQ(Process(Apply("sale_inbound_return", "B2")), "收退货单[B2]不存在");
}

// Sets up one obstacle per case and expects its message, with the application still open
// afterwards. A closing refuses a bill dated on the closing day as well as an earlier one: the
// stock case uses the same day, the payable fee a closing one day later. The distribution bill is
// 90 days old under a limit of 30, yet the message names the delivery that refers to it.
TEST_F(UnauditTsql, AgeClosingAndReferenceRefusals) {
    Configure(30);
    struct Case {
        const char* kind;
        std::vector<std::string> setup;
        // Not constant, because the loop fills in the text of the second case. An empty text marks
        // the case that has to run without the age limit.
        std::string errmsg;
    } cases[] = {
        {"receipt",
         {"insert into dbo.Payment (Payment_No, Customer_ID, Received_Date, Posted) values "
          "('B1', 'C1', dateadd(day, -31, getdate()), 1)"},
         "单据日期已经超过30天，不能反审核"},
        {"receipt",
         {"insert into dbo.Payment (Payment_No, Customer_ID, Received_Date, Posted) values "
          "('B1', 'C1', '2026-01-05', 1)",
          "insert into dbo.HReceivable (Customer_ID, SaveDate) values ('C1', '2026-01-05')"},
         ""},  // the closing's message, with its date (filled below when the age passes)
        {"sale_outbound",
         {"insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, [Type], Posted) values "
          "('B1', 'C1', 'W1', convert(char(10), getdate(), 120), 1, 1)",
          "insert into dbo.HStock (Warehouse_No, StockDate) values ('W1', convert(char(10), getdate(), 120))"},
         "出货单已经做过仓库库存结存，不能反审核，结存日期为"},
        {"sale_outbound",
         {"insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, [Type], Posted) values "
          "('B1', 'C1', 'W1', getdate(), 1, 1)",
          "insert into dbo.ShopTin (ShopTinID, DeliveryID) values ('I1', 'B1')"},
         "已经收货[I1]，不能反审核"},
        {"sale_distribute",
         {"insert into dbo.Sorting (SortingID, Sorting_Date, Posted) values ('B1', dateadd(day, -90, getdate()), 1)",
          "insert into dbo.Delivery (DeliveryID, SortingID) values ('D7', 'B1')"},
         "配货单已经被出货单引用，不能反审核，出货单为D7"},
        {"payable_fee",
         {"insert into dbo.PayCharge (PayCharge_No, Supply_No, PayCharge_Date, Posted) values "
          "('B1', 'S1', getdate(), 1)",
          "insert into dbo.HPayable (Supply_No, SaveDate) values ('S1', dateadd(day, 1, getdate()))"},
         "应付费用已经做过应付款结存，不能反审核，结存日期为"},
        {"payment",
         {"insert into dbo.Payments (Payment_No, Supply_No, Pay_Date, Posted) values "
          "('B1', 'S1', getdate(), 0)"},
         "付款单[B1]还没有审核，不能反审核"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.errmsg);
        // The cases share the number B1, and a closing or reference left from one case could
        // refuse the next for the wrong reason.
        EmptyTables({"Payment", "Delivery", "Sorting", "ShopTin", "HReceivable", "HStock", "HPayable",
                     "PayCharge", "Payments"});
        for (const auto& sql : c.setup) Db().Exec(sql);
        if (c.errmsg.empty()) {
            // An old bill passes only without a limit; then its closing on the bill's own day refuses it.
            Configure(0);
            c.errmsg = "回款单已经做过应收款结存，不能反审核，结存日期为2026-01-05";
        }
        const std::string apply = Apply(c.kind, "B1");
        const std::string got = Process(apply);
        // Just the beginning is compared, because some messages go on with a closing date that
        // depends on the day of the run.
        EXPECT_EQ(got.substr(0, c.errmsg.size()), c.errmsg) << got;
        EXPECT_TRUE(Pending(apply));
        // Brings the limit back after the case that switched it off.
        Configure(30);
    }
    // A bill dated exactly the limit ago passes the age rule.
    Db().Exec("delete from dbo.Payment");
    // The first case was refused at 31 days, and 30 must pass. By the time of the check slightly
    // more than 30 times 24 hours have gone by since the stored moment, so the rule has to count
    // days, not hours.
    Db().Exec("insert into dbo.Payment (Payment_No, Customer_ID, Received_Date, Posted) values "
              "('B2', 'C2', dateadd(day, -30, getdate()), 1)");
    EXPECT_EQ(Process(Apply("receipt", "B2")), "");
}

// Two threads un-audit the same bill for two different applications. One has to win, and the other
// must fail without closing its application or archiving the receipt again.
TEST_F(UnauditTsql, TwoUnauditsOfOneBillHaveOneWinner) {
    Db().Exec("insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, [Type], Posted) values "
              "('B1', 'C1', 'W1', getdate(), 1, 1)");
    Db().Exec("insert into dbo.Payment (Payment_No, Customer_ID, Payment, Amount, DeliveryID, Posted) values "
              "('M1', 'C1', N'现金', 100, 'B1', 1)");
    // Add takes a second application for a bill while the first is still open, so this situation
    // can arise in normal use.
    const std::string first = Apply("sale_outbound", "B1");
    const std::string second = Apply("sale_outbound", "B1");
    std::atomic<int> wins = 0;
    // Each thread writes to its own element, so the texts need no lock. The shared counter is
    // atomic.
    std::vector<std::string> errors(2);
    std::barrier start(2);
    auto run = [&](int i, const std::string& apply) {
        // Holds both threads until the other has arrived, so that the two calls overlap as far as
        // possible.
        start.arrive_and_wait();
        // The routine reports a refusal by throwing. An exception that left the thread function
        // would end the whole test program, so it is caught here and kept for the failure message.
        try {
            UnauditSaleOutbound(Db(), "U1", "B1", apply);
            ++wins;
        } catch (const std::exception& e) {
            errors[i] = e.what();
        }
    };
    std::thread a(run, 0, first), b(run, 1, second);
    a.join();
    b.join();
    EXPECT_EQ(wins.load(), 1) << errors[0] << " / " << errors[1];
    // The loser's application must stay open, so that it can still be dealt with.
    EXPECT_EQ(Scalar("select count(*) from dbo.UnPostApply where UnPostedDate is null"), "1");
    // The one posted receipt M1 must be in the archive once. Two rows would mean that both runs
    // had removed it.
    EXPECT_EQ(Scalar("select count(*) from " + App("deleted_data")), "1");
}

// None of the bills named here exists, so Apply writes the applications straight into the table.
// The list has to show them all the same, as it depends on the application and its type and not on
// the bill.
TEST_F(UnauditTsql, ApplicationListFiltersPagesAndColumns) {
    const std::string a = Apply("sale_outbound", "D1");
    const std::string b = Apply("receipt", "M1");
    const std::string c = Apply("receipt", "M2");
    // Puts a on an old day, while b and c keep today's date. b is then marked as processed, so
    // that the date filters and the state filters each have something to tell apart.
    Db().Exec("update dbo.UnPostApply set UnPostApplyDate = '2026-01-02' where UnPostApplyID = ?", a);
    Db().Exec("update dbo.UnPostApply set UnPostedDate = getdate(), UnPostedUser = 'U2' where UnPostApplyID = ?", b);
    const std::string hidden = Apply("receipt", "M3");
    Db().Exec("update dbo.UnPostApply set BillType = N'别的' where UnPostApplyID = ?", hidden);

    const auto ids = [](const Answer& r) {
        std::vector<std::string> out;
        for (const auto& row : r.data().as_array()) out.emplace_back(row.at("id").as_string());
        return out;
    };
    // Without a state, or with -1, open and processed applications are both listed, but an empty
    // text counts as 0 and gives the open ones. b and c share one date, so the expected order also
    // fixes that the later number comes first within a day. A range without an end date is open
    // towards the present.
    struct Case {
        const char* filter;
        std::vector<std::string> want;
    } cases[] = {
        {"{}", {c, b, a}},  // newest first, the unknown kind left out
        {R"({"state":0})", {c, a}},
        {R"({"state":1})", {b}},
        {R"({"state":-1})", {c, b, a}},
        {R"({"state":""})", {c, a}},
        {R"({"keywords":"M"})", {c, b}},
        {R"({"bill_type_id":"sale_outbound"})", {a}},
        {R"({"date_type":"custom","begin_date":"2026-01-01","end_date":"2026-01-03"})", {a}},
        {R"({"date_type":"custom","begin_date":"2026-01-03"})", {c, b}},
    };
    for (const auto& k : cases) {
        const auto r = Admin(UnauditApplyList, std::string(R"({"filter":)") + k.filter + "}");
        ASSERT_EQ(r.errcode(), 0) << k.filter << r.errmsg();
        EXPECT_EQ(ids(r), k.want) << k.filter;
    }
    EXPECT_EQ(Admin(UnauditApplyList, R"({"filter":{"date_type":"decade"}})").errmsg(), "无效的date_type参数");

    // A limit of 0 falls back to 20 rows a page. The unknown name nope is dropped without an
    // error, which leaves two columns.
    const auto first = Admin(UnauditApplyList, R"({"limit":0,"outfields":["code","nope","state"]})");
    const auto& extra = first.extra();
    EXPECT_EQ(extra.at("limit"), 20);
    EXPECT_EQ(extra.at("rptcount"), 3);
    EXPECT_EQ(extra.at("fixedLeftColumns"), 2);
    EXPECT_EQ(extra.at("showSn"), true);
    ASSERT_EQ(extra.at("columns").as_array().size(), 2u);
    EXPECT_EQ(extra.at("columns").as_array()[1].at("cellType"), "check");
    const auto& row = first.data().as_array()[0].as_object();
    EXPECT_EQ(row.size(), 4u);  // rptid, ordidx and the two columns asked for
    EXPECT_FALSE(row.contains("cuser_name"));

    const std::string tag(extra.at("rpttag").as_string());
    // The tag from the first answer continues the same run, so the page is cut from its three
    // rows: offset 2 leaves a alone. The column descriptions come with the first answer and are
    // not sent again.
    const auto page = Admin(UnauditApplyList, R"({"rpttag":")" + tag + R"(","offset":2,"limit":2})");
    EXPECT_EQ(page.extra().at("rpttag").as_string(), tag);
    EXPECT_EQ(ids(page), std::vector<std::string>{a});
    EXPECT_FALSE(page.extra().contains("columns"));
    // A tag of another form names no run: a new one is made.
    const auto other = Admin(UnauditApplyList, R"({"rpttag":"abc","offset":2})");
    EXPECT_NE(other.extra().at("rpttag"), "abc");
    // A tag with special characters is refused outright, while the plain but unknown abc above
    // merely led to a new run.
    EXPECT_EQ(Admin(UnauditApplyList, R"({"rpttag":"x';drop table t--"})").errmsg(), "Rpttag不能包含特殊字符");
    // Declared by the list, not by its procedure: accepted and left out.
    EXPECT_EQ(Admin(UnauditApplyList, R"({"one_filter":true,"extra":{"a":1}})").errcode(), 0);

    // No application older than the user's look-back days is listed, even without a filter.
    Db().Exec("update dbo.[Right] set FindBillDays = 30 where UserNo = 'U1'");
    // b and c carry today's date and stay. a, with its date of 2026-01-02, falls outside the 30
    // days.
    EXPECT_EQ(ids(Admin(UnauditApplyList, "{}")), (std::vector<std::string>{c, b}));
}

// The list covers the configured types, including shop_return, which can be applied for but not
// un-audited. The display order starts with sale_distribute and has to survive filtering.
TEST_F(UnauditTsql, BillTypeListInDisplayOrder) {
    const auto names = [](const Answer& r) {
        std::vector<std::string> out;
        for (const auto& row : r.data().as_array()) out.emplace_back(row.at("name").as_string());
        return out;
    };
    const auto all = Admin(UnauditBillTypeList, R"({"limit":0})");
    ASSERT_EQ(all.errcode(), 0) << all.errmsg();
    EXPECT_EQ(all.data().as_array().size(), 10u);
    EXPECT_EQ(all.data().as_array()[0].at("id"), "sale_distribute");
    EXPECT_EQ(all.data().as_array()[0].at("route_page_name"), "/client_sale_distribute_list");
    EXPECT_EQ(all.extra().at("fixedLeftColumns"), 1);
    // The character 货 occurs in six of the ten names. Receipts, payments and the two kinds of fee
    // do not have it and drop out.
    EXPECT_EQ(names(Admin(UnauditBillTypeList, R"({"filter":{"keywords":"货"}})")),
              (std::vector<std::string>{"配货", "出货", "收退货", "厂家来货", "采购退货", "店铺退货"}));
}

// The detail is what a user sees before deciding on an un-audit. It names the receipts and fees
// tied to the bill, or gives the same refusal that processing would give, without changing
// anything.
TEST_F(UnauditTsql, BillDetailShowsWhatAnUnauditRemoves) {
    // The delivery refers to S1, which makes it both a bill to look at and the reason why the
    // distribution bill S1 is refused further down.
    Db().Exec("insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, [Type], Posted, SortingID) "
              "values ('D1', 'C1', 'W1', '2026-02-01', 1, 1, 'S1')");
    Db().Exec("insert into dbo.Sorting (SortingID, Sorting_Date, Posted) values ('S1', '2026-01-30', 1)");
    Db().Exec("insert into dbo.Payment (Payment_No, DeliveryID, Posted) values ('M1', 'D1', 1), ('M2', 'D1', 0)");
    Db().Exec("insert into dbo.Charges (Charge_No, DeliveryID, Posted) values ('F1', 'D1', 1)");
    // The two receipts differ in their customer. The closing below is for C2, so M9 is refused and
    // M8 passes.
    Db().Exec("insert into dbo.Payment (Payment_No, Customer_ID, Received_Date, Posted) values "
              "('M9', 'C2', '2026-02-03', 1), ('M8', 'C3', '2026-02-03', 1)");
    Db().Exec("insert into dbo.HReceivable (Customer_ID, SaveDate) values ('C2', '2026-02-03')");

    const auto detail = [&](const std::string& kind, const std::string& code) {
        return Admin(UnauditBillDetailGet, R"({"bill_type_id":")" + kind + R"(","bill_code":")" + code + R"("})");
    };
    const auto texts = [](const zucommon::util::Json& list) {
        std::vector<std::string> out;
        for (const auto& v : list.as_array()) out.emplace_back(v.as_string());
        return out;
    };
    const auto out = detail("sale_outbound", "D1");
    ASSERT_EQ(out.errcode(), 0) << out.errmsg();
    // M2 is not posted and is listed too: the link to the bill decides, not the posted flag. The
    // order of the numbers is left open.
    EXPECT_THAT(texts(out.data().at("receipt_ids")), UnorderedElementsAre("M1", "M2"));
    EXPECT_THAT(texts(out.data().at("fee_ids")), ElementsAre("F1"));

    EXPECT_EQ(detail("sale_distribute", "S1").errmsg(), "配货单已经被出货单引用，不能反审核，出货单为D1");
    EXPECT_EQ(detail("receipt", "M9").errmsg(), "回款单已经做过应收款结存，不能反审核，结存日期为2026-02-03");
    EXPECT_TRUE(detail("receipt", "M8").data().at("receipt_ids").as_array().empty());
    EXPECT_EQ(detail("sale_outbound", "D404").errmsg(), "出货单[D404]不存在");
    // For these kinds the answer is a success with empty lists, even though no bill X exists and
    // one of the kinds is unknown. No lookup of the bill may turn that into an error.
    for (const char* kind : {"payment", "shop_return", "whatever"}) {
        const auto none = detail(kind, "X");
        EXPECT_EQ(none.errcode(), 0) << kind;
        EXPECT_TRUE(none.data().at("fee_ids").as_array().empty()) << kind;
    }
    // Added last, because this closing refuses D1 and would have spoiled the successful detail
    // above.
    Db().Exec("insert into dbo.HStock (Warehouse_No, StockDate) values ('W1', '2026-02-01')");
    EXPECT_EQ(detail("sale_outbound", "D1").errmsg(), "出货单已经做过仓库库存结存，不能反审核，结存日期为2026-02-01");
    // A missing number is bad input and gets code 400, unlike an unknown number, which gets the
    // message that the bill does not exist.
    EXPECT_EQ(detail("sale_outbound", "").errcode(), 400);
}

// Reads the list page by page and puts the pages together. A sort order that is not the same for
// each page would make one kind appear twice and another go missing.
TEST_F(UnauditTsql, BillTypeListPagesEveryKindOnce) {
    const auto post = [&](const std::string& body) { return Admin(UnauditBillTypeList, body).envelope; };
    const auto seen = testsupport::ReadAllPages(post, "{}", 3);
    EXPECT_EQ(seen.size(), 10u);
    // A set drops repeats, so equal sizes mean that no kind came twice. Together with the count of
    // ten, none can be missing either.
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), seen.size());
    EXPECT_EQ(seen.front(), "sale_distribute");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
