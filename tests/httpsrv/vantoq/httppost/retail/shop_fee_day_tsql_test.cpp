// The shop fee bill and a shop's day (overviews, closing, payment methods) through their handlers
// on the T-SQL engine with the stand-in ERP.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/retail/post_shop_daybalance.h"
#include "httpsrv/vantoq/httppost/retail/post_shop_fee.h"
#include "httpsrv/vantoq/httppost/retail/post_shop_retailsale.h"
#include "support/handler_tsql_fixture.h"
#include "support/temp_folder.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::ToJson;

// Drives the shop fee, day closing, daily overview and payment method handlers through Post and
// compares their replies, and the rows they leave, with exact expected text. SetUp empties the
// tables and seeds one shop, one article, two payment methods and two users, so a test starts from
// known rows and adds its own bills with AddFee and Sale. Fee and Scalar read the database
// directly, which shows what was stored rather than what the reply claims. The tests share the ERP
// version override and the current login, and later calls in a test often depend on the rows,
// login or version that earlier ones left.
class ShopFeeDayTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // The rest of the set-up needs the database, so it must not run once the base fixture has
        // skipped or failed.
        if (IsSkipped() || HasFailure()) return;
        // The version is pinned before any handler runs because the daily overview reads top-ups
        // differently per version; one test switches it to "820" midway.
        dbutil::SetErpVersionForTest("mq");
        // Rows are deleted and the tables kept. The brackets are needed because names such as
        // Check and Right are reserved words in T-SQL.
        for (const char* table : {"DictSize",
                                  "DictColor",
                                  "GoodsColor",
                                  "Goods",
                                  "Customer",
                                  "Right",
                                  "RightCust",
                                  "ChargesEx",
                                  "Check",
                                  "CheckGoods",
                                  "CheckDetail",
                                  "CheckL",
                                  "CheckLGoods",
                                  "CheckLDetail",
                                  "CheckPay",
                                  "RetailPayment",
                                  "PosDayBalance",
                                  "VipAddValue",
                                  "VipAddValuePayment",
                                  "ShopTin",
                                  "ShopTout",
                                  "DealeReturn",
                                  "CStock",
                                  "CStockDetail"})
            Db().Exec(std::string("delete from dbo.[") + table + "]");
        // These tables get their qualified name from FullTableName, so they cannot share the dbo
        // prefix of the loop above.
        for (const char* table : {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "print_setting"})
            Db().Exec("delete from " + dbutil::FullTableName(table));
        Db().Exec("insert into DictSize(Size_Class,[size],FieldName) values('C1','F','S1')");
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        Db().Exec("insert into Goods(Goods_No,goods_name,Size_Class,brand) values('A',N'衬衫','C1','B1')");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED')");
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,abbrev,Mathod) "
            "values('K1',N'专柜店','k1',N'专柜')");
        // U1 and U2 are opposites: U1 has super power, the admin flag and a right to 全部 (all
        // shops), while U2 has none of these. The refusals and the empty list expected for U2 rest
        // on that, so giving U2 a right here would change several tests.
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1),('U2','Clerk',0)");
        Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
        // Method 01 is the default and gives change; 02 is marked as stored value, which keeps its
        // money out of amount in the daily overview. 02 is listed first so that the id order
        // expected from RetailPaymentList is not simply the order of insertion.
        Db().Exec(
            "insert into RetailPayment(PaymentID,PaymentName,SetDefault,ReturnChange,NotInCome,IsAddValue) "
            "values"
            "('02',N'储值',0,0,0,1),('01',N'现金',1,1,0,0)");
        Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U1',1),('U2',0)");
        // Calls to Post that name no session run as the last user logged in, so tests start as U1
        // and switch with a further LogIn.
        LogIn("U1");
    }
    // The version override outlives a single test body, so it is cleared here; otherwise "820" or
    // "mq" would carry over into whatever runs next.
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    // A query without a value gives the text "(null)", so a comparison fails with a readable
    // message instead of throwing on an empty optional.
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("(null)"); }
    // Packs a bill into one string: manual number, shop, date, amount, item, posted flag, auditor,
    // remark. NULL shows as ~ and a NULL flag as 9, which keeps them apart from an empty string
    // and 0. For example "|K1|2030-05-02|0.00||0||" has empty, not NULL, texts. Shop, date and
    // amount are not wrapped, so a NULL in one of them makes the whole result NULL.
    static std::string Fee(const std::string& id) {
        return Scalar(
            "select isnull(manual_id,'~')+'|'+Customer_ID+'|'+convert(varchar(10),Charge_Date,120)+'|'+"
            "cast(Amount as varchar)+'|'+isnull(Item,'~')+'|'+cast(isnull(cast(Posted as int),9) as "
            "varchar)+'|'+"
            "isnull(PostUser,'~')+'|'+isnull(Remarks,'~') from ChargesEx where Charge_No='" +
            id + "'");
    }
    // Takes the members of the data object without their braces and returns the new bill's number.
    // A refused save records a failure and returns an empty string, so a caller that cannot go on
    // without the number has to check it.
    static std::string AddFee(const std::string& data) {
        const auto a = Post(ShopFeeAdd, R"({"fields":[],"data":{)" + data + "}}");
        EXPECT_EQ(a.errcode(), 0) << a.body;
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : std::string();
    }
    // An audited retail sale of K1 on 2030-05-02 paid as given.
    static std::string Sale(const std::string& pays, bool audit = true) {
        // The bill is always 2 pieces at 50, that is 100 in money and 2 in quantity; the expected
        // sums in the overview tests are built on this. The pays text must be a complete JSON
        // array, and "[]" gives a sale without payment lines.
        const auto a =
            Post(ShopRetailSaleAdd,
                 R"({"fields":[],"data":{"shop_id":"K1","bill_date":"2030-05-02","pay_datas":)" + pays +
                     R"(,"detail":[{"goods_id":"A","price":50,"unit_price":50,"detail":[)"
                     R"({"color_id":"RED","size_id":"F","quantity":2}]}]}})");
        EXPECT_EQ(a.errcode(), 0) << a.body;
        const std::string id(a.data().at("id").as_string());
        // The audit is a separate call after the save; passing false leaves the bill unaudited,
        // which the closing test needs.
        if (audit) EXPECT_EQ(Post(ShopRetailSaleState, R"({"id":")" + id + R"(","state":1})").errcode(), 0);
        return id;
    }
};

// Defaults, the audit by save, the audited texts, unknown numbers, and a set that writes only
// what it was given.
TEST_F(ShopFeeDayTsql, FeeBill) {
    // A fields list that names nothing known succeeds without returning a number. It writes no row
    // either: the count of 1 further down covers only the bill saved as plain.
    EXPECT_EQ(Post(ShopFeeAdd, R"({"fields":["nothing"],"data":{"shop_id":"K1"}})").body, R"({"errcode":0})");
    EXPECT_EQ(Post(ShopFeeAdd, R"({"fields":[],"data":{"shop_id":"  "}})").errmsg(), "店铺不能为空");
    EXPECT_EQ(Post(ShopFeeAdd, R"({"fields":[],"data":{"shop_id":"X9"}})").errmsg(), "店铺[X9]不存在");
    // The blanks around the shop number are trimmed before it is looked up and stored; a number of
    // blanks only counts as empty, as the call above shows.
    const std::string plain = AddFee(R"("shop_id":" K1 ")");
    // AddFee returns an empty string on failure, whose first character is the null character, so
    // this also stops the test when the save was refused.
    ASSERT_EQ(plain[0], 'F');
    // The date comes from the database server's clock.
    const std::string today = Scalar("select convert(varchar(10),getdate(),120)");
    EXPECT_EQ(Fee(plain), "|K1|" + today + "|0.00||0||");
    // The amount may come as a string: "12.5" is stored as 12.50. State 0 in the same save leaves
    // the bill unaudited.
    ASSERT_EQ(Post(ShopFeeSet, R"({"id":")" + plain + R"(","fields":[],"data":{"amount":"12.5","state":0}})")
                  .errcode(),
              0);
    EXPECT_EQ(Fee(plain), "|K1|" + today + "|12.50||0||");
    // The remark is named in fields but absent from data, and the row must stay as it was, amount
    // included.
    ASSERT_EQ(Post(ShopFeeSet, R"({"id":")" + plain + R"(","fields":["remark"],"data":{}})").errcode(), 0);
    EXPECT_EQ(Fee(plain), "|K1|" + today + "|12.50||0||");

    // Saving with state 1 needs the audit right too.
    LogIn("U2");
    EXPECT_EQ(Post(ShopFeeSet, R"({"id":")" + plain + R"(","fields":[],"data":{"amount":1}})").errmsg(),
              "没有修改权限");
    // The role grants only add on shop_fee. That gets U2 past the right to save, so the refusal
    // below is about the audit right and not about adding.
    Db().Exec("insert into " + dbutil::FullTableName("perm_role") + "(id,name,state) values('R1','r1',1)");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser_role") + "(user_id,role_id) values('U2','R1')");
    Db().Exec("insert into " + dbutil::FullTableName("perm_role_detail") +
              "(role_id,perm_id,rule_id) values('R1','shop_fee','add')");
    EXPECT_EQ(Post(ShopFeeAdd, R"({"fields":[],"data":{"shop_id":"K1","state":1}})").errmsg(),
              "没有审核权限");
    // The audit right is refused before anything is kept: the one row is still plain.
    EXPECT_EQ(Scalar("select count(*) from ChargesEx"), "1");
    LogIn("U1");

    // Inside the raw string \n is a JSON escape, so the stored remark holds a real line break, as
    // the ordinary literal in the next check does. A negative amount is accepted, and state 1
    // records U1 as the auditor within the save.
    const std::string audited =
        AddFee(R"("shop_id":"K1","bill_date":"2030-05-02","amount":-8,"fee_item_id":"水电","manual_id":"M1",)"
               R"("remark":"a\nb","state":1)");
    EXPECT_EQ(Fee(audited), "M1|K1|2030-05-02|-8.00|水电|1|U1|a\nb");
    EXPECT_EQ(Post(ShopFeeSet, R"({"id":")" + audited + R"(","fields":[],"data":{"amount":1}})").errmsg(),
              "店铺费用单已经审核过了，不能被修改");
    EXPECT_EQ(Post(ShopFeeDel, R"({"id":")" + audited + R"("})").errmsg(),
              "店铺费用单已经审核过了，不能被删除");
    EXPECT_EQ(Post(ShopFeeState, R"({"id":")" + audited + R"(","state":1})").errmsg(),
              "店铺费用单已经审核过了，不能重复审核");
    for (const auto& [handler, body] : std::vector<std::pair<ReplyFunc, std::string>>{
             {ShopFeeSet, R"({"id":"F404","fields":[],"data":{"amount":1}})"},
             {ShopFeeDel, R"({"id":"F404"})"},
             {ShopFeeState, R"({"id":"F404","state":1})"}})
        EXPECT_EQ(Post(handler, body).errmsg(), "店铺费用单[F404]不存在");
    // The bill is still unaudited here, so the refusal depends on the requested state 0 and not on
    // the bill's own state.
    EXPECT_EQ(Post(ShopFeeState, R"({"id":")" + plain + R"(","state":0})").errmsg(), "未实现反审核功能");

    // Get trims the number, print does not; print shows the remark on one line.
    const auto get = Post(ShopFeeGet, R"({"id":"  )" + audited + R"( "})");
    ASSERT_EQ(get.errcode(), 0) << get.body;
    EXPECT_EQ(get.data().at("state_text").as_string(), "已审核");
    EXPECT_EQ(get.data().at("fee_item_name").as_string(), "水电");
    EXPECT_EQ(Post(ShopFeePrintData, R"({"id":" )" + audited + R"("})").errmsg(), "单据信息不存在");
    testsupport::TempFolder folder;
    // The template is written under a relative path and the working folder is then moved there, so
    // the print handler picks up this small template. It reduces the output to the two fields
    // under test.
    folder.Write("templates/vantoq/shop_fee.print_data.json", R"({"s":"{{.state_text}}","r":"{{.remark}}"})");
    testsupport::ScopedWorkingFolder cwd(folder.path());
    // For an audited bill the print gives an empty state text, although Get answers 已审核 for the
    // same bill; only the unaudited one prints its state. The line break in the remark becomes a
    // blank.
    EXPECT_EQ(ToJson(Post(ShopFeePrintData, R"({"id":")" + audited + R"("})").data()),
              R"({"r":"a b","s":""})");
    EXPECT_EQ(ToJson(Post(ShopFeePrintData, R"({"id":")" + plain + R"("})").data()),
              R"({"r":"","s":"未审核"})");

    // This has to come after the print check above, which needs the bill unaudited. The audit
    // changes only the flag and the auditor; the amount stays 12.50.
    ASSERT_EQ(Post(ShopFeeState, R"({"id":")" + plain + R"(","state":1})").errcode(), 0);
    EXPECT_EQ(Fee(plain), "|K1|" + today + "|12.50||1|U1|");
    const std::string gone = AddFee(R"("shop_id":"K1")");
    ASSERT_EQ(Post(ShopFeeDel, R"({"id":")" + gone + R"("})").errcode(), 0);
    EXPECT_EQ(Scalar("select count(*) from ChargesEx where Charge_No='" + gone + "'"), "0");
}

// A fee bill is its number and one row: a save whose row the table refuses, with the audit asked
// for, reports the failure and leaves no row, and the next save on the pool goes through.
TEST_F(ShopFeeDayTsql, ASaveThatFailsHalfwayLeavesNoRows) {
    // The constraint makes the database itself refuse the row: 500 is not below 100, though the
    // handler's own checks would let it pass.
    Db().Exec("alter table ChargesEx add constraint ck_test_amount check (Amount < 100)");
    const auto failed = Post(ShopFeeAdd, R"({"fields":[],"data":{"shop_id":"K1","amount":500,"state":1}})");
    // Dropped before the checks, because the second save below uses the same amount and other
    // tests share the table.
    Db().Exec("alter table ChargesEx drop constraint ck_test_amount");
    EXPECT_NE(failed.errcode(), 0) << failed.body;
    EXPECT_EQ(Scalar("select count(*) from ChargesEx"), "0");
    // The same request must now succeed and be audited, which shows that the failed save left no
    // open transaction or half-made bill in its way.
    const std::string id = AddFee(R"("shop_id":"K1","amount":500,"state":1)");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(Scalar("select count(*) from ChargesEx"), "1");
    EXPECT_EQ(Fee(id), "|K1|" + Scalar("select convert(varchar(10),getdate(),120)") + "|500.00||1|U1|");
}

// The day-end overview and closing: an empty day, unaudited bills (a NULL flag, a time of day)
// refuse the closing, a second closing writes nothing.
TEST_F(ShopFeeDayTsql, DayEndOverviewAndClosing) {
    const std::string day = R"({"shop_id":"K1","balance_date":"2030-05-02"})";
    // A day without bills still answers with the shop's name and three empty lists, not with an
    // error or nulls.
    EXPECT_EQ(
        ToJson(Post(ShopDaybalanceOverview, day).data()),
        R"({"shop_id":"K1","shop_name":"专柜店","saved":false,"payDatas":[],"billDatas":[],"brandDatas":[]})");
    EXPECT_EQ(Post(ShopDaybalanceOverview, R"({"shop_id":"X9","balance_date":"2030-05-02"})").errmsg(),
              "店铺不存在");
    EXPECT_EQ(Post(ShopDaybalanceOverview, R"({"shop_id":"K1"})").errcode(), 400);

    // Paid 120 with 20 change, which the overview later shows as paymoney 120, balance 20 and
    // amount 100.
    Sale(R"([{"id":"01","amount":120,"balance":20}])");
    const std::string open = Sale("[]", false);
    // One open bill gets a NULL flag and a time of 15:00, while the next keeps the flag and date
    // the handler saved. A count of 2 below is reached only if NULL counts as unaudited and the
    // day includes its afternoon.
    Db().Exec("update [Check] set Posted=null,CheckDate='2030-05-02 15:00' where CheckID='" + open + "'");
    Sale("[]", false);
    EXPECT_EQ(Post(ShopDaybalanceSet, day).errmsg(), "存在2张未审核核销单，请审核后再日结");
    EXPECT_EQ(Scalar("select count(*) from PosDayBalance"), "0");
    // Audits both open bills directly in the table; isnull is needed to reach the one with the
    // NULL flag.
    Db().Exec("update [Check] set Posted=1 where isnull(Posted,0)=0");
    // The repeated closing reports success but must not add a second row for the same shop and
    // day.
    ASSERT_EQ(Post(ShopDaybalanceSet, day).errcode(), 0);
    ASSERT_EQ(Post(ShopDaybalanceSet, day).errcode(), 0);
    EXPECT_EQ(Scalar("select count(*) from PosDayBalance"), "1");
    // Three bills of 2 pieces give the quantity 6. The payment line comes from the first sale
    // alone, since the other two were saved without payments.
    EXPECT_EQ(ToJson(Post(ShopDaybalanceOverview, day).data()),
              R"({"shop_id":"K1","shop_name":"专柜店","saved":true,"payDatas":[{"amount":100,"balance":20,)"
              R"("paymentid":"01","paymoney":120}],"billDatas":[{"billcount":3,"billtype":"店铺核销"}],)"
              R"("brandDatas":[{"brand":"B1","quantity":6}]})");
    // The closing does not look the shop up.
    EXPECT_EQ(Post(ShopDaybalanceSet, R"({"shop_id":"X9","balance_date":"2030-05-02"})").errcode(), 0);

    // A day the server cannot read, or a shop wider than its column, is refused and closes nothing.
    for (const std::string& body :
         {std::string(R"({"shop_id":"K1","balance_date":"X1'; drop table x --"})"),
          R"({"shop_id":")" + std::string(4000, 'K') + R"(","balance_date":"2030-05-03"})"}) {
        const auto refused = Post(ShopDaybalanceSet, body);
        EXPECT_NE(refused.errcode(), 0) << refused.body;
        EXPECT_EQ(refused.errmsg().find("数据库"), std::string::npos) << refused.body;
    }
    EXPECT_EQ(Post(ShopDaybalanceOverview, R"({"shop_id":"K1","balance_date":"notadate"})").errmsg(),
              "无效的日期格式: balance_date");
    // The two rows are the closings of K1 and X9; the refused requests added none.
    EXPECT_EQ(Scalar("select count(*) from PosDayBalance"), "2");
}

// The daily overview: a stored-value half counts in sale_amount, not in amount; top-ups by the
// method's name on "820", by payment lines elsewhere; the payment methods in id order.
TEST_F(ShopFeeDayTsql, DailyOverviewAndPaymentMethods) {
    // The 100 is split evenly between cash and stored value, so both methods show sale_amount 50
    // and differ only in amount.
    Sale(R"([{"id":"01","amount":50},{"id":"02","amount":50}])");
    // The top-up says 100 on its header but 30 on its payment line. The two differ on purpose in
    // the data, so the result tells which source was read: cash is 50 + 30 = 80 on "mq" and 50 +
    // 100 = 150 on "820".
    Db().Exec(
        "insert into "
        "VipAddValue(VipAddValueID,vip,Customer_ID,VipAddValue_Date,Amount,Payment,PayAmount,Posted) "
        "values('V1','m1','K1','2030-05-02 10:00',100,N'现金',100,1)");
    Db().Exec("insert into VipAddValuePayment(VipAddValueID,PaymentID,Amount) values('V1','01',30)");
    const std::string day = R"({"shop_id":"K1","balance_date":"2030-05-02"})";
    const auto mq = Post(ShopRetailsaleDailyOverview, day);
    ASSERT_EQ(mq.errcode(), 0) << mq.body;
    // Method 02 has amount 0 because stored value was already taken in when it was topped up. The
    // bill_count of 2 for cash is one sale plus one top-up.
    EXPECT_EQ(ToJson(mq.data().at("payDatas")),
              R"([{"amount":0,"bill_count":1,"check_bill_count":1,"paymentid":"02","paymentname":"储值",)"
              R"("sale_amount":50,"vip_addvalue":0,"vip_bill_count":0},)"
              R"({"amount":80,"bill_count":2,"check_bill_count":1,"paymentid":"01","paymentname":"现金",)"
              R"("sale_amount":50,"vip_addvalue":30,"vip_bill_count":1}])");
    EXPECT_EQ(ToJson(mq.data().at("billDatas")),
              R"([{"billcount":1,"billtype":"店铺核销"},{"billcount":1,"billtype":"会员充值"}])");
    dbutil::SetErpVersionForTest("820");
    const auto old = Post(ShopRetailsaleDailyOverview, day);
    ASSERT_EQ(old.errcode(), 0) << old.body;
    // On "820" the reply has no separate counts for sales and top-ups, only bill_count.
    EXPECT_EQ(ToJson(old.data().at("payDatas").as_array()[1]),
              R"({"amount":150,"bill_count":2,"vip_addvalue":100,"paymentid":"01","paymentname":"现金",)"
              R"("sale_amount":50})");
    EXPECT_EQ(Post(ShopRetailsaleDailyOverview, R"({"shop_id":"X9","balance_date":"2030-05-02"})").errmsg(),
              "店铺不存在");

    const auto methods = Post(RetailPaymentList, "{}");
    EXPECT_EQ(
        methods.body,
        R"({"data":[{"id":"01","is_default":true,"name":"现金","return_change":true},)"
        R"({"id":"02","is_default":false,"name":"储值","return_change":false}],"errcode":0,"extra":null})");
}

// The fee list: a column and a sum per fee item, the number and state always carried, the picker's
// number column, no total without amounts, the empty fee item, the drop after the last page.
TEST_F(ShopFeeDayTsql, FeeList) {
    // The third bill has no fee item, so it adds to the amount total but to no item column: 10 +
    // 20 + 5 = 35, while the item sums make 30.
    AddFee(R"("shop_id":"K1","bill_date":"2030-05-01","amount":10,"fee_item_id":"水电")");
    AddFee(R"("shop_id":"K1","bill_date":"2030-05-02","amount":20,"fee_item_id":"租金","state":1)");
    const std::string bare = AddFee(R"("shop_id":"K1","bill_date":"2030-05-03","amount":5)");
    // With a limit of 2 the three bills need a second page, which the paging check below relies
    // on.
    const auto list =
        Post(ShopFeeList, R"({"limit":2,"extra":{"outitems":["fee_item","amount"]},"filter":{}})");
    ASSERT_EQ(list.errcode(), 0) << list.body;
    EXPECT_EQ(ToJson(list.extra().at("total")), R"({"_m_水电_m_":10,"_m_租金_m_":20,"amount":35})");
    // Flattens the columns to field:title pairs, so that one comparison covers their names, titles
    // and order.
    std::string columns;
    for (const auto& c : list.extra().at("columns").as_array())
        columns +=
            std::string(c.at("field").as_string()) + ":" + std::string(c.at("title").as_string()) + ";";
    EXPECT_EQ(columns, "fee_item:费用项目;amount:金额;_m_水电_m_:水电;_m_租金_m_:租金;");
    EXPECT_EQ(list.extra().at("fixedLeftColumnsSm").as_int64(), 1);
    EXPECT_FALSE(list.extra().at("allowSorting").as_bool());
    // Neither code nor state was asked for in outitems, yet the row must carry them.
    const auto& first = list.data().as_array()[0].as_object();
    EXPECT_TRUE(first.contains("code") && first.contains("state") && first.contains("_m_水电_m_"))
        << ToJson(first);

    // The last page drops the report: the same page again fails, offset 0 starts a new one.
    const std::string tag(list.extra().at("rpttag").as_string());
    // The tag ties this request to the report built by the first page; offset 2 leaves one of the
    // three rows.
    const std::string next =
        R"({"rpttag":")" + tag + R"(","offset":2,"limit":2,"extra":{"outitems":["fee_item"]}})";
    const auto last = Post(ShopFeeList, next);
    ASSERT_EQ(last.errcode(), 0) << last.body;
    EXPECT_EQ(last.data().as_array().size(), 1u);
    EXPECT_NE(Post(ShopFeeList, next).errcode(), 0);

    // Only shop_code is asked for, so the second column is the number the picker adds by itself.
    const auto picker =
        Post(ShopFeeList, R"({"extra":{"outitems":["shop_code"]},"filter":{"_type_":"select"}})");
    ASSERT_EQ(picker.errcode(), 0) << picker.body;
    EXPECT_FALSE(picker.extra().contains("total"));
    EXPECT_EQ(picker.extra().at("columns").as_array().size(), 2u);
    EXPECT_EQ(picker.data().as_array().size(), 3u);
    // State 0 alone would match two bills, the one for 水电 and the bare one. The empty string has
    // to work as a real filter value to leave just the bare one.
    const auto empty_item = Post(ShopFeeList, R"({"filter":{"feeitems":[""],"state":0}})");
    ASSERT_EQ(empty_item.errcode(), 0) << empty_item.body;
    ASSERT_EQ(empty_item.data().as_array().size(), 1u);
    EXPECT_EQ(empty_item.data().as_array()[0].at("code").as_string(), bare);
    // A user without a shop right sees none.
    LogIn("U2");
    EXPECT_EQ(Post(ShopFeeList, R"({"filter":{}})").data().as_array().size(), 0u);
}

// Each filter of the fee list narrows it by its own column: one audited fee bill, asked with a
// value that matches it and one that does not.
TEST_F(ShopFeeDayTsql, EachFilterNarrowsItsList) {
    // Inserted directly so that the dates can be set apart: created on 05-01, billed on 05-02 and
    // audited on 05-02 at 09:00. A date filter that read the created column in place of another,
    // or the reverse, would give a wrong count.
    Db().Exec(
        "insert into ChargesEx(Charge_No,manual_id,Customer_ID,Charge_Date,Amount,Item,Posted,PostedDate,"
        "Input_Date) values('F1','H1','K1','2030-05-02',10,N'水电',1,'2030-05-02 09:00','2030-05-01')");
    struct Case {
        const char* filter;
        int64_t rows;
    };
    // Filters come in pairs, a match first and then a miss. The date bounds are inclusive at both
    // ends, and audited_end 2030-05-02 must still include the audit at 09:00. The word in keywords
    // stands in the seeded shop's row and not in the bill, so that search has to reach the shop.
    const Case cases[] = {
        {R"("keywords":"专柜")", 1},
        {R"("keywords":"百货")", 0},
        {R"("code":"F1")", 1},
        {R"("code":"F2")", 0},
        {R"("manual_code":"H1")", 1},
        {R"("manual_code":"H2")", 0},
        {R"("state":1)", 1},
        {R"("state":0)", 0},
        {R"("created_begin":"2030-05-01")", 1},
        {R"("created_begin":"2030-05-02")", 0},
        {R"("created_end":"2030-05-01")", 1},
        {R"("created_end":"2030-04-30")", 0},
        {R"("bill_begin":"2030-05-02")", 1},
        {R"("bill_begin":"2030-05-03")", 0},
        {R"("bill_end":"2030-05-02")", 1},
        {R"("bill_end":"2030-05-01")", 0},
        {R"("audited_begin":"2030-05-02")", 1},
        {R"("audited_begin":"2030-05-03")", 0},
        {R"("audited_end":"2030-05-02")", 1},
        {R"("audited_end":"2030-05-01")", 0},
        {R"("shops":["K1"])", 1},
        {R"("shops":["K2"])", 0},
        {R"("feeitems":["水电"])", 1},
        {R"("feeitems":["租金"])", 0},
    };
    for (const Case& c : cases) {
        const auto reply = Post(ShopFeeList, std::string(R"({"limit":-1,"filter":{)") + c.filter + "}}");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        // The filter text is added to the message because the loop would otherwise not show which
        // case failed.
        EXPECT_EQ(reply.data().as_array().size(), static_cast<size_t>(c.rows)) << c.filter;
    }
}

// The documents: the card's actions by right, the filter form less what `extra` holds, the
// column chooser, the form.
TEST_F(ShopFeeDayTsql, FeeDocuments) {
    // Passes the session explicitly, so the same request can be compared between two users.
    const auto ui = [](const std::string& session) {
        return Post(ShopFeeUIGet, "", session, "/vantoq/shop_fee_ui.get?outitems=code,amount");
    };
    const auto admin = ui(LogIn("U1"));
    ASSERT_EQ(admin.errcode(), 0) << admin.body;
    // Delete and audit are offered only while state is 0, in line with the refusals for audited
    // bills in the FeeBill test.
    EXPECT_EQ(
        ToJson(admin.data().at("columnActions")),
        R"([{"id":"delete","label":"删除","condition":{"state":0}},{"id":"audit","label":"审核","condition":{"state":0}}])");
    EXPECT_EQ(admin.data().at("endSlidables").as_array().size(), 2u);
    const auto clerk = ui(LogIn("U2"));
    // Without rights the actions are null rather than empty arrays.
    EXPECT_TRUE(clerk.data().at("endSlidables").is_null());
    EXPECT_TRUE(clerk.data().at("columnActions").is_null());

    // The encoded extra is {"state":1,"shops":["K1"],"code":"x"}. The expected form has no state
    // or shops widget, while code stays in it even though extra holds a value for it.
    const auto filter = Post(ShopFeeFilterGet, "", "",
                             "/vantoq/"
                             "shop_fee_filter.get?extra=%7B%22state%22%3A1%2C%22shops%22%3A%5B%22K1%22%5D%2C%"
                             "22code%22%3A%22x%22%7D");
    ASSERT_EQ(filter.errcode(), 0) << filter.body;
    // Writes each widget as its id and then its inner items, so "feeitems:;" is a widget without
    // inner items.
    std::string items;
    for (const auto& w : filter.data().at("datas").as_array()) {
        items += std::string(w.at("id").as_string()) + ":";
        if (const auto* wi = w.as_object().if_contains("widget_items"))
            for (const auto& i : wi->as_array())
                items += std::string(i.at("id").as_string()) + ",";
        items += ";";
    }
    EXPECT_EQ(items,
              "base:code,manual_code,bill_begin,bill_end,created_begin,created_end,audited_begin,audited_end,"
              ";feeitems:;");

    const auto output = Post(ShopFeeOutput, "");
    ASSERT_EQ(output.errcode(), 0) << output.body;
    EXPECT_EQ(
        ToJson(output.data().at("default")),
        R"(["code","manual_code","shop_code","shop_name","bill_date","amount","fee_item","state","created_at","audited_at","remark"])");
    // The input is limited to two decimals, the same scale in which the amounts are read back from
    // the table.
    const auto form = Post(ShopFeeDetailUIGet, "");
    EXPECT_EQ(ToJson(form.data().at("fieldsConfig").at("amount").at("inputFormatters")),
              R"([{"type":"NumberInputLimit","digit":2}])");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail
