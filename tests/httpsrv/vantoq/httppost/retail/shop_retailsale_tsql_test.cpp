// The shop retail sale through its handlers on the T-SQL engine with the stand-in ERP: the two
// table families, the line completion, the salesmen and payment lines, the audit and its stock,
// the costs of a read, the print data and the list.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/retail/post_shop_retailsale.h"
#include "support/handler_tsql_fixture.h"
#include "support/list_pages.h"
#include "support/temp_folder.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

namespace dbutil = common::dbutil;
using testing::ElementsAre;
using zucommon::util::ToJson;

// Net figures that later checks rely on: quantity 3 - 2 = 1, amount 3*80 - 2*50 = 140, list amount
// 3*120 - 2*0 = 360. The discounts 9 and 7 and the salesman E2 differ on purpose from what a save
// stores by default, so a test can tell a computed value from a copied one. The text has no braces
// around it because Body and the hand-written requests close it themselves.
constexpr const char* kLines =
    R"("detail":[{"goods_id":"A","price":80,"unit_price":120,"discount":9,"salesman_id":"E2",)"
    R"("detail":[{"color_id":"RED","size_id":"M1","quantity":3}]},)"
    R"({"goods_id":"A","price":50,"unit_price":0,"discount":7,"salesman_id":"E2",)"
    R"("detail":[{"color_id":"RED","size_id":"M2","quantity":-2}]}])";

// Each test starts from emptied tables, the small master data set below and a session for U1. The
// helpers build request bodies as text and read the result back by SQL, so a check sees the stored
// rows and not only the handler's reply.
class ShopRetailSaleTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be tested here before the database is touched.
        if (IsSkipped() || HasFailure()) return;
        dbutil::SetErpVersionForTest("mq");
        // The bill tables are emptied along with the master data, because several tests count
        // whole tables, such as every row of Check, and rows left by an earlier test would change
        // those counts.
        for (const char* table :
             {"DictSize",    "DictColor",    "GoodsColor",  "Goods",         "Customer", "Right",
              "RightCust",   "BuisnessMan",  "Delivery",    "DeliveryGoods", "Check",    "CheckGoods",
              "CheckDetail", "CheckL",       "CheckLGoods", "CheckLDetail",  "CheckPay", "RetailPayment",
              "CStock",      "CStockDetail", "Plan"})
            Db().Exec(std::string("delete from dbo.[") + table + "]");
        for (const char* table : {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "print_setting"})
            Db().Exec("delete from " + dbutil::FullTableName(table));
        // Ties size Mk to column Sk: a quantity of size M2 is kept in S2 of the detail and stock
        // rows. Class C3 has three sizes although the bills use two, which the per-size print
        // count depends on.
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName) values('C3',?,?)",
                      "M" + std::to_string(k), "S" + std::to_string(k));
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        // 120 is the list price and 33 the purchase price; the cost test expects the 33 when no
        // delivery qualifies.
        Db().Exec(
            "insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice,buprice) "
            "values('A',N'衬衫','C3',120,33)");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED')");
        // The fourth column is the shop's mode, which decides the table family: K1 is kept in
        // Check and L1 in CheckL. Full name and abbreviation differ so that the list test can tell
        // which one is shown.
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,abbrev,Mathod) values"
            "('K1',N'专柜店','k1',N'专柜'),('L1',N'加盟店','l1',N'加盟')");
        // U1 has full power, every shop and, further down, the admin flag, so the tests that stay
        // with U1 never meet a refusal for lack of rights.
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1)");
        Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
        Db().Exec("insert into BuisnessMan(BuisnessManID,Name) values('E1',N'小王'),('E2',N'小李')");
        Db().Exec(
            "insert into RetailPayment(PaymentID,PaymentName,SetDefault,ReturnChange) values"
            "('01',N'现金',1,1),('02',N'微信',0,0)");
        Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U1',1)");
        LogIn("U1");
    }
    void TearDown() override {
        // Undoes the version forced in SetUp, so it does not carry over into whatever runs next.
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    // A NULL or an empty result becomes "(null)", so a missing row shows up as a failed comparison
    // with a readable text.
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("(null)"); }
    // The extra members in more go in front of the lines, so a non-empty more must end with a
    // comma. The result opens with a brace; callers that need an id cut it off with substr(1) and
    // put {"id":"...", in its place.
    static std::string Body(const std::string& shop, const std::string& more = "") {
        return R"({"fields":[],"data":{"shop_id":")" + shop +
               R"(","bill_date":"2030-05-02","salesman_id":"E1",)" + more + kLines + "}}";
    }
    // Returns the number of the new bill, or an empty text after a recorded failure. The
    // expectation is not fatal, so a caller runs on with the empty id unless it checks for it.
    static std::string Add(const std::string& shop, const std::string& more = "") {
        const auto a = Post(ShopRetailSaleAdd, Body(shop, more));
        EXPECT_EQ(a.errcode(), 0) << a.body;
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : std::string();
    }
    // State 1 asks for the audit; the request with state 0, the reverse, is written out where it
    // is tested.
    static std::string Id(const std::string& id) { return R"({"id":")" + id + R"(","state":1})"; }
    // The column t of every row, joined by ",".
    static std::string Joined(const std::string& sql) {
        std::string out;
        for (const auto row : Db().Query(sql))
            out += (out.empty() ? "" : ",") + row.Text("t");
        return out;
    }
    // Gives one item per stored payment, as id=amount/change in id order, for example
    // "01=100.00/20.00". A bill without payments gives an empty text.
    static std::string Pays(const std::string& id) {
        return Joined(
            "select PaymentID+'='+cast(PayMoney as varchar)+'/'+cast(Balance as varchar) t "
            "from CheckPay where CheckID='" +
            id + "' order by PaymentID");
    }
};

// The shop's mode picks the family; get, set, del and audit find a bill in either; a set does
// not move a bill to the other family, and unknown numbers are refused.
TEST_F(ShopRetailSaleTsql, FamiliesFollowTheShop) {
    Db().Exec("insert into Goods(Goods_No,goods_name,Size_Class) values('Z',N'z','C3')");
    const struct {
        const char* shop;
        const char* table;
        char letter;
    } cases[] = {{"K1", "Check", 'K'}, {"L1", "CheckL", 'L'}, {"X9", "CheckL", 'L'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shop);
        const std::string id = Add(c.shop);
        ASSERT_FALSE(id.empty());
        // The first letter of the bill number differs between the families: K for Check, L for
        // CheckL.
        EXPECT_EQ(id[0], c.letter);
        EXPECT_EQ(Scalar(std::string("select count(*) from [") + c.table + "] where CheckID='" + id + "'"),
                  "1");
        EXPECT_EQ(
            Scalar(std::string("select count(*) from [") + c.table + "Goods] where CheckID='" + id + "'"),
            "2");
        // The number is sent with a blank on each side and must still find the bill.
        const auto get = Post(ShopRetailSaleGet, R"({"id":" )" + id + R"( "})");
        ASSERT_EQ(get.errcode(), 0) << get.body;
        EXPECT_EQ(get.data().at("detail").as_array().size(), 2u);
        // An audit books stock at the shop: a shop that is not there takes none.
        if (std::string_view(c.shop) == "X9") {
            EXPECT_EQ(Post(ShopRetailSaleState, Id(id)).errmsg(), "店铺[X9]不存在");
            // The refused audit must leave the bill unposted; isnull lets a NULL flag count as 0.
            EXPECT_EQ(Scalar("select isnull(Posted,0) from CheckL where CheckID='" + id + "'"), "0");
            continue;
        }
        // The order matters: the delete is refused only because the audit just before it has
        // posted the bill.
        EXPECT_EQ(Post(ShopRetailSaleState, Id(id)).errcode(), 0);
        EXPECT_EQ(Post(ShopRetailSaleDel, R"({"id":")" + id + R"("})").errmsg(),
                  "零售单已经审核过了，不能被删除");
    }
    const std::string k = Add("K1");
    // The bill was saved for K1, in Check; a set naming L1 would belong in CheckL, so it is
    // refused with both the shop and the bill in the text.
    EXPECT_EQ(Post(ShopRetailSaleSet, R"({"id":")" + k + R"(",)" + Body("L1").substr(1)).errmsg(),
              "店铺[L1]的零售单不能记在零售单[" + k + "]上");
    // A shop code of thousands of characters is shown by its start.
    const std::string long_shop(4000, 'W');
    const std::string shown =
        Post(ShopRetailSaleSet, R"({"id":")" + k + R"(",)" + Body(long_shop.c_str()).substr(1)).errmsg();
    EXPECT_EQ(shown, "店铺[" + std::string(100, 'W') + "…]的零售单不能记在零售单[" + k + "]上");
    // Neither refused set may have left goods lines under this number in the other family.
    EXPECT_EQ(Scalar("select count(*) from CheckLGoods where CheckID='" + k + "'"), "0");
    for (const auto& [handler, body] : std::vector<std::pair<ReplyFunc, std::string>>{
             {ShopRetailSaleState, Id("Q404")},
             {ShopRetailSaleDel, R"({"id":"Q404"})"},
             {ShopRetailSaleSet, R"({"id":"Q404",)" + Body("L1").substr(1)}})
        EXPECT_EQ(Post(handler, body).errmsg(), "零售单[Q404]不存在");
    // A read of an unknown number answers with a different text from the three writes above.
    EXPECT_EQ(Post(ShopRetailSaleGet, R"({"id":"Q404"})").errmsg(), "单据信息不存在");
    EXPECT_EQ(Scalar("select count(*) from CheckLGoods where CheckID='Q404'"), "0");
}

// Status by sign, discount from the two prices, the salesmen by the switches, the bill time,
// then the audit's stock: -2 comes back, 3 leaves.
TEST_F(ShopRetailSaleTsql, LinesAreCompletedAndAuditMovesStock) {
    const std::string id = Add("K1");
    // Sorted by quantity, the sale of 3 comes before the return of -2. Its discount is 80/120,
    // rounded to 0.67 and stored with four decimals, not the 9 that was sent; a list price of 0
    // gives discount 0. Both lines take the header's salesman E1 over their own E2.
    EXPECT_EQ(Joined("select Status+':'+cast(Discount as varchar)+':'+BusiManID t from CheckGoods where "
                     "CheckID='" +
                     id + "' order by Quantity desc"),
              "销售:0.6700:E1,退货:0.0000:E1");
    EXPECT_EQ(
        Scalar("select convert(varchar(10),CheckTime,120)+'|'+ClassName+'|'+Operator from [Check] where "
               "CheckID='" +
               id + "'"),
        "2030-05-02|A|U1");
    Configure([](common::config::Config& c) { c.custom.retailsale_salesman_in_detail = true; });
    // With the switch on, the same request keeps E2 on both lines.
    const std::string own = Add("K1");
    EXPECT_EQ(Scalar("select count(*) from CheckGoods where CheckID='" + own + "' and BusiManID='E2'"), "2");
    Configure([](common::config::Config& c) { c.custom.retailsale_salesman_must_exist = true; });
    const std::string heads = Scalar("select count(*) from [Check]");
    // This body has no salesman in its header, only E2 on the lines, and that is not enough: the
    // save is refused.
    EXPECT_EQ(Post(ShopRetailSaleAdd, R"({"fields":[],"data":{"shop_id":"K1",)" + std::string(kLines) + "}}")
                  .errmsg(),
              "必须输入营业员");
    EXPECT_EQ(Scalar("select count(*) from [Check]"), heads);
    // Beyond the header count above, this looks for goods lines belonging to neither accepted
    // bill, which a refused save could have left without a header.
    EXPECT_EQ(Scalar("select count(*) from CheckGoods where CheckID not in ('" + id + "','" + own + "')"),
              "0");

    // Two audits at once post once: -3 on M1, +2 on M2.
    std::vector<int64_t> codes(2);
    std::vector<std::thread> threads;
    const std::string sid = LogIn("U1");
    // Holds each thread until both have arrived, so that the two audits overlap as closely as
    // possible instead of running one after the other.
    std::barrier start(2);
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread writes only its own element, and the main thread reads them after the
            // joins, so no lock is needed.
            codes[i] = Post(ShopRetailSaleState, Id(id), sid).errcode();
        });
    for (auto& t : threads)
        t.join();
    // One audit returns 0 and the other 500; which of them wins is left open. Two successes would
    // add up to 0, two refusals to 1000.
    EXPECT_EQ(codes[0] + codes[1], 500);
    // The stock moves by the negated quantity: 3 sold on M1 gives S1 = -3, and -2 on M2 gives S2 =
    // 2. Had both audits booked, this would read -6/4. The other bill of K1 is not audited and
    // adds nothing.
    EXPECT_EQ(
        Scalar("select cast(sum(d.S1) as varchar)+'/'+cast(sum(d.S2) as varchar) from CStock s inner join "
               "CStockDetail d on d.StockCode=s.StockCode where s.Customer_ID='K1'"),
        "-3/2");
    // The closing 0 means that PostedTime is still NULL after the audit, while the flag and the
    // user are set.
    EXPECT_EQ(
        Scalar("select cast(Posted as varchar)+'|'+PostUser+'|'+cast(case when PostedTime is null then 0 "
               "else 1 end as varchar) from [Check] where CheckID='" +
               id + "'"),
        "1|U1|0");
    EXPECT_EQ(Post(ShopRetailSaleSet, R"({"id":")" + id + R"(",)" + Body("K1").substr(1)).errmsg(),
              "零售单已经审核过了，不能重复修改");
    EXPECT_EQ(Post(ShopRetailSaleState, Id(id)).errmsg(), "零售单已经审核过了，不能重复审核");
    EXPECT_EQ(Post(ShopRetailSaleState, R"({"id":")" + id + R"(","state":0})").errmsg(), "未实现反审核功能");
}

// Payment items without an id or with nothing in them are skipped, an item that is no object is
// refused; a set keeps the stored remark and payments it was not given, and a given empty list
// clears them; a delete takes every row.
TEST_F(ShopRetailSaleTsql, PaymentLines) {
    const std::string before = Scalar("select count(*) from CheckL") + "/" + Scalar("select count(*) from CheckPay");
    // In the first two lists a good item comes before the bad one, so the unchanged counts below
    // prove that the list is refused as a whole. The last value is not a list at all.
    for (const char* pays : {R"([{"id":"01","amount":100},7])", R"([{"id":"01","amount":100},"01"])", "7"})
        EXPECT_EQ(Post(ShopRetailSaleAdd, Body("L1", std::string(R"("pay_datas":)") + pays + ",")).body,
                  R"({"errcode":400,"errmsg":"无效的pay_datas参数","extra":null})")
            << pays;
    EXPECT_EQ(Scalar("select count(*) from CheckL") + "/" + Scalar("select count(*) from CheckPay"), before);
    // Of the four items two are stored. The one with an empty id is dropped although it has an
    // amount, and the first 02 because both its values are 0. The last has only change, sent as
    // the text "1.5", and that is enough to keep it, with amount 0.
    const std::string id =
        Add("L1", R"("remark":"r1","pay_datas":[{"id":"01","amount":100,"balance":20},{"id":"","amount":5},)"
                  R"({"id":"02","amount":0,"balance":0},{"id":"02","balance":"1.5"}],)");
    EXPECT_EQ(Pays(id), "01=100.00/20.00,02=0.00/1.50");
    // Names only the shop and the lines in fields, and sends neither remark nor payments, so both
    // must survive the set.
    const std::string set = R"({"id":")" + id + R"(","fields":["shop_id","detail"],"data":{"shop_id":"L1",)" +
                            std::string(kLines) + "}}";
    ASSERT_EQ(Post(ShopRetailSaleSet, set).errcode(), 0);
    EXPECT_EQ(Pays(id), "01=100.00/20.00,02=0.00/1.50");
    EXPECT_EQ(Scalar("select Remark from CheckL where CheckID='" + id + "'"), "r1");
    // Here the list is present but empty, which is a request to clear the payments, unlike leaving
    // it out.
    ASSERT_EQ(
        Post(ShopRetailSaleSet, R"({"id":")" + id + R"(",)" + Body("L1", R"("pay_datas":[],)").substr(1))
            .errcode(),
        0);
    EXPECT_EQ(Pays(id), "");
    // An amount or change that is no money refuses the set and leaves the stored lines.
    ASSERT_EQ(Post(ShopRetailSaleSet, R"({"id":")" + id + R"(",)" +
                                          Body("L1", R"("pay_datas":[{"id":"01","amount":3}],)").substr(1))
                  .errcode(),
              0);
    // A number too large for money, a text that is no number, a list, and an object as the change
    // beside a valid amount: each must be refused with the text that names payment 02.
    for (const char* pay : {R"({"id":"02","amount":1e300})", R"({"id":"02","amount":"abc"})",
                            R"({"id":"02","amount":[100]})", R"({"id":"02","amount":1,"balance":{}})"})
        EXPECT_EQ(
            Post(ShopRetailSaleSet, R"({"id":")" + id + R"(",)" +
                                        Body("L1", std::string(R"("pay_datas":[)") + pay + "],").substr(1))
                .errmsg(),
            "付款方式[02]的金额无效")
            << pay;
    EXPECT_EQ(Pays(id), "01=3.00/0.00");
    // An amount or change sent as null or as an empty text is none, 0: a line of neither is skipped.
    const std::string blank =
        Add("L1", R"("pay_datas":[{"id":"03","amount":null,"balance":""},{"id":"04","amount":"","balance":2}],)");
    EXPECT_EQ(Pays(blank), "04=0.00/2.00");
    const std::string paid = Add("L1", R"("pay_datas":[{"id":"01","amount":10}],)");
    ASSERT_EQ(Post(ShopRetailSaleDel, R"({"id":")" + paid + R"("})").errcode(), 0);
    EXPECT_EQ(Scalar("select count(*) from CheckPay where CheckID='" + paid + "'"), "0");
    EXPECT_EQ(Scalar("select count(*) from CheckLGoods where CheckID='" + paid + "'"), "0");
    EXPECT_EQ(Scalar("select count(*) from CheckL where CheckID='" + paid + "'"), "0");
}

// Costs by the three rules, only with show_cost; a delivery on or after the sale gives no cost.
TEST_F(ShopRetailSaleTsql, CostsOfARead) {
    Db().Exec("insert into [Plan](Goods_No,MachiningPrice) values('A',44)");
    // All three deliveries come before the sale of 2030-05-02, but only D2 has Type 2, and only
    // its lines count for the cost. D1, at 61, has the same date as D2 and shows that Type 1 is
    // passed over.
    Db().Exec(
        "insert into Delivery(DeliveryID,Customer_ID,Delivery_Date,Posted,[Type]) values"
        "('D1','K1','2030-04-01',1,1),('D2','K1','2030-04-01',1,2),('D3','K1','2030-03-01',1,1)");
    Db().Exec(
        "insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,UnitPrice,Quantity) values"
        "('D100001','D1','A',61,1),('D200001','D2','A',59,1),('D200002','D2','A',58,1),('D300001','D3','A',"
        "10,1)");
    const std::string id = Add("K1");
    // Gives "price|amount" for the first line and the bill, or the price alone when the reply has
    // no cost_amount, so the expected texts also check whether that member is present. The bill is
    // saved once and the rule changes between reads, so the cost is worked out at the read.
    const auto read = [&] {
        const auto get = Post(ShopRetailSaleGet, R"({"id":")" + id + R"("})");
        EXPECT_EQ(get.errcode(), 0) << get.body;
        std::string out = zucommon::util::ToJson(get.data().at("detail").as_array()[0].at("cost_price"));
        if (const auto* amount = get.data().as_object().if_contains("cost_amount"))
            out += "|" + zucommon::util::ToJson(*amount);
        return out;
    };
    const struct {
        const char* rule;
        // The net quantity is 1, so price and amount are equal: 3*44 - 2*44 = 44. Under both
        // delivery rules D2 offers 59 and 58, and its later line, D200002, is taken. An unknown
        // rule gives price 0 and no amount.
        const char* want;
    } cases[] = {{"plan", "44|44"},
                 {"closest_outbound", "58|58"},
                 {"closest_outbound_gbuprice", "58|58"},
                 {"other", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        Configure([&](common::config::Config& cfg) { cfg.custom.shop_retail_cost_field = c.rule; });
        EXPECT_EQ(read(), c.want);
    }
    // A delivery dated after the sale: no cost, or the purchase price.
    Db().Exec("update Delivery set Delivery_Date='2030-06-01' where DeliveryID='D2'");
    Configure([](common::config::Config& cfg) { cfg.custom.shop_retail_cost_field = "closest_outbound"; });
    // D1 and D3 still lie before the sale, yet the cost drops to 0, since neither is of Type 2.
    EXPECT_EQ(read(), "0|0");
    Configure(
        [](common::config::Config& cfg) { cfg.custom.shop_retail_cost_field = "closest_outbound_gbuprice"; });
    // With the same data this rule falls back to the purchase price of the goods, 33, instead of
    // 0.
    EXPECT_EQ(read(), "33|33");
    // Without show_cost: 0 and no amount.
    Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U2','Clerk',0)");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U2',0)");
    LogIn("U2");
    EXPECT_EQ(read(), "0");
}

// The rights a write needs; nothing is written without them.
// In either family (shop K1 keeps "Check", shop L1 "CheckL"), a save that fails after its header
// and a goods line are written (a size row the table refuses) leaves nothing behind, its payments
// included, and the next save on the pool goes through.
TEST_F(ShopRetailSaleTsql, ASaveThatFailsHalfwayLeavesNoRows) {
    for (const auto& [shop, table] :
         {std::pair{"K1", std::string("Check")}, std::pair{"L1", std::string("CheckL")}}) {
        SCOPED_TRACE(shop);
        const std::string count = "select count(*) from [" + table + "]",
                          goods = "select count(*) from [" + table + "Goods]",
                          detail = "select count(*) from [" + table + "Detail]";
        // The counts are taken anew for each family, since the save that succeeds at the end of a
        // round adds rows, and they must be read before the failing save.
        const std::string heads = Scalar(count), lines = Scalar(goods), cells = Scalar(detail),
                          pays = Scalar("select count(*) from CheckPay");
        // Size M1 is kept in S1, so the quantity 500 breaks this constraint when the size row is
        // written, after the header and the goods line are already in the transaction.
        Db().Exec("alter table [" + table + "Detail] add constraint ck_test_s1 check (abs(S1) < 100)");
        const std::string body = R"({"fields":[],"data":{"shop_id":")" + std::string(shop) +
                                 R"(","detail":[{"goods_id":"A","price":80,"detail":[)"
                                 R"({"color_id":"RED","size_id":"M1","quantity":500}]}]}})";
        const auto failed = Post(ShopRetailSaleAdd, body);
        // Dropped before any check on the reply, so that the constraint is gone however the checks
        // turn out and the repeated save can pass.
        Db().Exec("alter table [" + table + "Detail] drop constraint ck_test_s1");
        EXPECT_NE(failed.errcode(), 0) << failed.body;
        EXPECT_EQ(Scalar(count), heads);
        EXPECT_EQ(Scalar(goods), lines);
        EXPECT_EQ(Scalar(detail), cells);
        EXPECT_EQ(Scalar("select count(*) from CheckPay"), pays);
        // Without the refusing table the same save goes through: it failed on the size row alone.
        EXPECT_EQ(Post(ShopRetailSaleAdd, body).errcode(), 0);
    }
}

// U1 saves a bill, then U2, who has neither full power nor the admin flag, tries each write on it.
// Every attempt must name its own missing right, and the stored bill must stay as it was.
TEST_F(ShopRetailSaleTsql, EachWriteNeedsItsRight) {
    const std::string id = Add("K1");
    Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U2','Clerk',0)");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U2',0)");
    LogIn("U2");
    const std::pair<ReplyFunc, std::string> cases[] = {
        {ShopRetailSaleAdd, Body("K1")},
        {ShopRetailSaleSet, R"({"id":")" + id + R"(",)" + Body("K1", R"("remark":"x",)").substr(1)},
        {ShopRetailSaleDel, R"({"id":")" + id + R"("})"},
        {ShopRetailSaleState, Id(id)},
    };
    // Paired by position with the cases above, so both lists have to be kept in the same order.
    const char* texts[] = {"没有新增权限", "没有修改权限", "没有删除权限", "没有审核权限"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Post(cases[i].first, cases[i].second).errmsg(), texts[i]);
    // One header shows that the add made none and the delete removed none; the empty remark that
    // the set did not store "x"; the 0 that the audit did not post.
    EXPECT_EQ(
        Scalar("select cast(count(*) as varchar)+'|'+max(isnull(Remark,''))+'|'+cast(max(isnull(cast(Posted "
               "as int),0)) as varchar) from [Check]"),
        "1||0");
    // U2 is still logged in and may not add, yet gets the text about the empty shop or lines, so
    // these two checks come before the one for the right.
    for (const auto& [data, text] : std::vector<std::pair<std::string, std::string>>{
             {R"("detail":[])", "店铺不能为空"}, {R"("shop_id":"K1","detail":[])", "明细不能为空"}})
        EXPECT_EQ(Post(ShopRetailSaleAdd, R"({"fields":[],"data":{)" + data + "}}").errmsg(), text);
    // With a field list that names nothing known and no data, the reply is a bare success without
    // a bill number, even for a user who may not add.
    EXPECT_EQ(Post(ShopRetailSaleAdd, R"({"fields":["nothing"],"data":{}})").body, R"({"errcode":0})");
}

// Print: totals as numbers, the line's own list price, the payments with the change; then the
// list shows both families with their amounts.
TEST_F(ShopRetailSaleTsql, PrintAndList) {
    testsupport::TempFolder folder;
    // The totals stand without quotes, so the rendered text is valid JSON only if they print as
    // plain numbers. The lines are reached through two nested ranges, because detail is a list of
    // groups of lines.
    folder.Write("templates/vantoq/shop_retailsale.print_data-1.json",
                 R"({"amount":{{.bill_amount}},"unit":{{.bill_unit_amount}},"q":{{.bill_quantity}},)"
                 R"("pays":"{{range .pay_datas}}{{.name}}={{.amount}};{{end}}",)"
                 R"("units":"{{range .detail}}{{range .}}{{.unit_price}}/{{.discount}},{{end}}{{end}}"})");
    for (const char* form : {"", "-2", "-3"})
        folder.Write(std::string("templates/vantoq/shop_retailsale.print_data") + form + ".json",
                     R"({"n":{{.__detail_length}}})");
    // The templates are found relative to the working folder, so the switch has to come before the
    // first print. Declared after folder, it is also destroyed before it.
    testsupport::ScopedWorkingFolder cwd(folder.path());
    const std::string k =
        Add("K1", R"("pay_datas":[{"id":"01","amount":100,"balance":20},{"id":"02","balance":5}],)");
    const std::string l = Add("L1");
    const auto print = Post(ShopRetailSalePrintData, R"({"id":")" + k + R"(","print_type":1})");
    ASSERT_EQ(print.errcode(), 0) << print.body;
    // Change is printed as one item of its own, 20 + 5 = 25, and payment 02, which has change but
    // no amount, gets no item. The return line comes first, with list price and discount 0, then
    // the sale with 120 and 80/120 = 0.67. The members come back in name order, not in that of the
    // template.
    EXPECT_EQ(zucommon::util::ToJson(print.data()),
              R"({"amount":140,"pays":"现金=100;找零=25;","q":1,"unit":360,"units":"0/0,120/0.67,"})");
    // Per size (every size of the class), per colour, per size row.
    for (const auto& [type, n] : {std::pair{"0", "6"}, {"2", "2"}, {"3", "2"}})
        EXPECT_EQ(
            ToJson(
                Post(ShopRetailSalePrintData, R"({"id":")" + k + R"(","print_type":)" + type + "}").data()),
            std::string(R"({"n":)") + n + "}")
            << type;
    EXPECT_EQ(
        Post(ShopRetailSalePrintData, R"({"id":")" + k + R"(","print_type":3,"printer_cmd":"tsc"})").errmsg(),
        "标签打印机还未适配尺码横排打印");
    EXPECT_EQ(Post(ShopRetailSalePrintData, R"({"id":"Q1"})").errmsg(), "单据信息不存在");

    const auto post = [&](const std::string& body) { return Post(ShopRetailSaleList, body).envelope; };
    // ElementsAre also checks the order: the bill added later comes first, and bills of both
    // families appear in one list.
    EXPECT_THAT(testsupport::ReadAllPages(post, R"({"filter":{"date_type":"all"}})", 1), ElementsAre(l, k));
    const auto list = Post(ShopRetailSaleList, R"({"filter":{"salesman_id":"E1","shop_id":"K1"}})");
    ASSERT_EQ(list.errcode(), 0) << list.body;
    // The totals cover the filtered bill only: 3 - 2 = 1 piece and 240 - 100 = 140.
    EXPECT_EQ(zucommon::util::ToJson(list.extra().at("total")), R"({"quantity":1,"amount":140})");
    EXPECT_EQ(list.data().as_array()[0].at("shop_name").as_string(), "专柜店");

    // The salesman of the bill, or of a line where the lines carry their own.
    Db().Exec("update CheckGoods set BusiManID = 'E2' where CheckID = ?", l);
    // The bill of L1 keeps its lines in this table. Only the lines change to E2; its header still
    // says E1, so either salesman must find it.
    Db().Exec("update CheckLGoods set BusiManID = 'E2' where CheckID = ?", l);
    const auto count = [&](const char* salesman) {
        const auto a =
            Post(ShopRetailSaleList,
                 std::string(R"({"filter":{"date_type":"all","salesman_id":")") + salesman + R"("}})");
        EXPECT_EQ(a.errcode(), 0) << a.body;
        // A failed request gives -1, which no expected count can equal.
        return a.errcode() == 0 ? a.extra().at("rptcount").as_int64() : int64_t{-1};
    };
    // Both headers carry E1, so changing the lines of one bill takes nothing away from this count.
    EXPECT_EQ(count("E1"), 2);
    EXPECT_EQ(count("E2"), 1);
    EXPECT_EQ(count("E9"), 0);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail
