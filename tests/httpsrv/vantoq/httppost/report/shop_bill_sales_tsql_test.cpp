// The shops' retail bills on the T-SQL engine: the installed list procedure over stand-in retail
// bills of both families with its goods preview, and one bill with its lines, cells and payments,
// each within the user's shop and brand rights.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_shop_bill_sales.h"
#include "httpsrv/vantoq/httppost/report/report_rows.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

using zucommon::util::Json;
using zucommon::util::ToJson;

constexpr const char* kMayShopBills =
    R"({"filter":{"date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31",)"
    R"("order_type":"bill_date_desc"}})";

class ShopBillSalesTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ::common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        EmptyTables({"[Check]", "CheckGoods", "CheckDetail", "CheckL", "CheckLGoods", "CheckLDetail",
                     "CheckPay", "RetailPayment", "Customer", "Goods", "[Plan]", "DictSize", "GoodsColor",
                     "DictColor", "RightBrand", "RightCust", "[Right]"},
                    {"ztuser", "rpttable"});
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 1)");
        Exec("insert into dbo.RightBrand (UserNo, Brand) values ('U1', N'全部'), ('U2', 'B1')");
        Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'H1')");
        // H1 prices its tags in the second tag-price column.
        Exec(
            "insert into dbo.Customer (Customer_ID, Customer_Na, abbrev, Mathod, DpPriceType) values "
            "('H1', N'一号店', N'一号', N'自营', N'吊牌价2'), ('H2', N'二号店', N'二号', N'加盟', null)");
        Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, brand, UnitPrice, DpPrice2, Size_Class) values "
            "('G1', N'衬衫', 'B1', 100, 120, 'Z'), ('G2', N'裤子', 'B2', 50, null, 'Z'), "
            "('G3', N'赠品', 'B2', 0, null, 'Z')");
        Exec(
            "insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values "
            "('Z', 'M', 'S1', 1), ('Z', 'L', 'S2', 2)");
        Exec("insert into dbo.DictColor (ColorID, Color) values ('01', N'红')");
        Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', '01')");
        Exec("insert into dbo.[Plan] (Goods_No, MachiningPrice) values ('G1', 60)");
        // K1 a member's bill of B1 and B2 lines; K2 of B2 only; K3 not audited; L1 a franchise
        // shop's bill of a goods without a tag price; K4 after May.
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, CheckTime, Posted, vip_card, class, "
            "BuisnessManID, Remark) values "
            "('K1', 'H1', '2024-05-02', '2024-05-02 10:30:00', 1, 'V1 ', N'早班', 'M1', N'备注'), "
            "('K2', 'H1', '2024-05-05', '2024-05-05 09:00:00', 1, null, null, 'M1', null), "
            "('K3', 'H1', '2024-05-04', '2024-05-04 09:00:00', 0, null, null, 'M1', null), "
            "('K4', 'H1', '2024-06-01', '2024-06-01 09:00:00', 1, null, null, 'M1', null)");
        Exec(
            "insert into dbo.CheckL (CheckID, Customer_ID, CheckDate, CheckTime, Posted) values "
            "('L1', 'H2', '2024-05-03', '2024-05-03 12:00:00', 1)");
        Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('K1-1', 'K1', 'G1', 2, 90), ('K1-2', 'K1', 'G2', 1, 40), ('K1-3', 'K1', 'G1', 1, 80), "
            "('K2-1', 'K2', 'G2', 2, 45), ('K3-1', 'K3', 'G1', 9, 90), ('K4-1', 'K4', 'G1', 9, 90)");
        Exec(
            "insert into dbo.CheckLGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('L1-1', 'L1', 'G3', 1, 30)");
        // The two G1 lines of K1 keep their own cells; K1-3's are all 0.
        Exec(
            "insert into dbo.CheckDetail (CheckGoodsID, ColorID, S1, S2) values "
            "('K1-1', '01', 1, 1), ('K1-2', '02', 1, 0), ('K1-3', '01', 0, 0)");
        Exec(
            "insert into dbo.RetailPayment (PaymentID, PaymentName) values ('01', N'现金'), ('02', N'储值')");
        Exec(
            "insert into dbo.CheckPay (CheckID, PaymentID, PayMoney, Balance) values "
            "('K1', '01', 100, 20), ('K1', '02', 0, 0)");
        admin_ = LogIn("U1");
        clerk_ = LogIn("U2");
    }
    void TearDown() override {
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    // Each row as RowLines gives it, then its goods codes and names sorted (their order is the
    // database's).
    static std::vector<std::string> Rows(const Answer& a, const std::vector<const char*>& keys) {
        std::vector<std::string> out = RowLines(a.data(), keys);
        for (size_t i = 0; i < out.size(); ++i) {
            std::vector<std::string> goods;
            for (const auto& g : a.data().as_array()[i].as_object().at("goods").as_array())
                goods.push_back(Field(g, "code") + "/" + Field(g, "name"));
            std::sort(goods.begin(), goods.end());
            out[i] += " goods=";
            for (const std::string& g : goods)
                out[i] += g + ",";
        }
        return out;
    }
    static int64_t GlobalTempTables() {
        return std::stoll(
            Db().QueryScalar("select count(*) from tempdb.sys.objects where name like '##%'").value_or("0"));
    }
    std::string admin_, clerk_;
};

TEST_F(ShopBillSalesTsql, TheInstallerCreatesTheProcedure) {
    EXPECT_TRUE(Db().QueryScalar("select 1 from sys.objects where object_id = object_id(?)",
                                 App("p_rpt_shop_bill_sales_list"))
                    .has_value());
}

TEST_F(ShopBillSalesTsql, TheListShowsTheAuditedBillsWithTheirGoodsWithinTheRights) {
    const auto a = Post(RptShopBillSalesList, kMayShopBills, admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    const std::vector<const char*> keys = {"rptid",     "id",           "code",        "tag",
                                           "bill_date", "vip_id",       "shop_code",   "shop_name",
                                           "quantity",  "sales_amount", "unit_amount", "avg_discount"};
    EXPECT_THAT(
        Rows(a, keys),
        testing::ElementsAre("rptid=1 id=K2 code=K2 tag=自营 bill_date=2024-05-05 vip_id= shop_code=H1 "
                             "shop_name=一号店 quantity=2 sales_amount=90 unit_amount=100 "
                             "avg_discount=0.9 goods=G2/裤子,",
                             "rptid=2 id=L1 code=L1 tag=加盟 bill_date=2024-05-03 vip_id= shop_code=H2 "
                             "shop_name=二号店 quantity=1 sales_amount=30 unit_amount=0 "
                             "avg_discount=0 goods=G3/赠品,",
                             "rptid=3 id=K1 code=K1 tag=自营 bill_date=2024-05-02 vip_id=V1 shop_code=H1 "
                             "shop_name=一号店 quantity=4 sales_amount=300 unit_amount=350 "
                             "avg_discount=0.86 goods=G1/衬衫,G2/裤子,"));
    EXPECT_EQ(ToJson(a.extra().at("total")), R"({"quantity":7,"sales_amount":420})");
    EXPECT_EQ(a.extra().at("rptcount"), 3);
    EXPECT_EQ(ToJson(a.extra().at("columns")), "[]");

    // The clerk sees shop H1 and brand B1: K2 has no such line, K1 only its B1 lines and goods.
    const auto c = Post(RptShopBillSalesList, kMayShopBills, clerk_);
    ASSERT_EQ(c.errcode(), 0) << c.body;
    EXPECT_THAT(Rows(c, {"id", "quantity", "sales_amount", "unit_amount"}),
                testing::ElementsAre("id=K1 quantity=3 sales_amount=260 unit_amount=300 goods=G1/衬衫,"));
    EXPECT_EQ(ToJson(c.extra().at("total")), R"({"quantity":3,"sales_amount":260})");

    // Filters in May: keywords over the bill number and the shop's names, the shop mode (0 and 3
    // filter nothing) and one shop; without a period every audited bill.
    struct Case {
        const char* filter;
        const char* ids;
    };
    const std::string may = R"("date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31",)";
    for (const Case& k : {Case{R"("keywords":"二号")", "L1"}, Case{R"("keywords":"K2")", "K2"},
                          Case{R"("shop_mode":1)", "K2 K1"}, Case{R"("shop_mode":2)", "L1"},
                          Case{R"("shop_mode":0)", "K2 L1 K1"}, Case{R"("shop_mode":3)", "K2 L1 K1"},
                          Case{R"("shop_id":"H2")", "L1"}, Case{R"("date_type":"all")", "K4 K2 L1 K1"}}) {
        const std::string filter =
            std::string_view(k.filter).starts_with(R"("date_type")") ? k.filter : may + k.filter;
        const auto f = Post(RptShopBillSalesList,
                            R"({"filter":{"order_type":"bill_date_desc",)" + filter + "}}", admin_);
        ASSERT_EQ(f.errcode(), 0) << f.body;
        std::string ids;
        for (const auto& row : f.data().as_array())
            ids += (ids.empty() ? "" : " ") + Field(row, "id");
        EXPECT_EQ(ids, k.ids) << k.filter;
    }
}

TEST_F(ShopBillSalesTsql, LaterPagesReadTheRunOfTheirOwnTagOnly) {
    const auto first = Post(RptShopBillSalesList,
                            R"({"limit":1,"filter":{"date_type":"custom","begin_date":"2024-05-01",)"
                            R"("end_date":"2024-05-31","order_type":"sales_amount_desc"}})",
                            admin_);
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_THAT(Rows(first, {"rptid", "id"}), testing::ElementsAre("rptid=1 id=K1 goods=G1/衬衫,G2/裤子,"));
    const std::string tag(first.extra().at("rpttag").as_string());

    // The next page of the same run, whatever the filter now says; no count, total or columns.
    const auto next =
        Post(RptShopBillSalesList,
             R"({"rpttag":")" + tag + R"(","offset":1,"limit":5,"filter":{"shop_id":"H2"}})", admin_);
    ASSERT_EQ(next.errcode(), 0) << next.body;
    EXPECT_THAT(Rows(next, {"rptid", "id"}),
                testing::ElementsAre("rptid=2 id=K2 goods=G2/裤子,", "rptid=3 id=L1 goods=G3/赠品,"));
    EXPECT_EQ(next.extra().at("reset"), false);
    EXPECT_FALSE(next.extra().contains("total"));
    EXPECT_FALSE(next.extra().contains("rptcount"));
    EXPECT_TRUE(next.extra().at("columns").is_null());

    // Another user's tag, or one not of the server's form, is a new run of the caller's own.
    for (const std::string& sent : {tag, std::string("x'; drop table t --")}) {
        const auto other = Post(RptShopBillSalesList,
                                R"({"rpttag":")" + sent +
                                    R"(","offset":1,"filter":{"date_type":"custom",)"
                                    R"("begin_date":"2024-05-01","end_date":"2024-05-31"}})",
                                clerk_);
        ASSERT_EQ(other.errcode(), 0) << other.body;
        EXPECT_EQ(other.extra().at("reset"), true);
        EXPECT_NE(other.extra().at("rpttag"), Json(tag));
        EXPECT_THAT(Rows(other, {"id", "sales_amount"}),
                    testing::ElementsAre("id=K1 sales_amount=260 goods=G1/衬衫,"));
    }

    // Outfields without the bill number: the named keys alone, no goods, and no known column.
    const auto bare = Post(RptShopBillSalesList,
                           R"({"outfields":["bill_date"],"filter":{"order_type":"bill_code_asc"}})", admin_);
    ASSERT_EQ(bare.errcode(), 0) << bare.body;
    EXPECT_EQ(ToJson(bare.data().as_array().at(0)),
              R"({"bill_date":"2024-05-02","ordidx":1,"rptid":1,"goods":[]})");
    EXPECT_TRUE(bare.extra().at("columns").is_null());
}

TEST_F(ShopBillSalesTsql, TheDetailShowsLinesCellsAndPaymentsWithinTheRights) {
    const int64_t temp_before = GlobalTempTables();
    const auto a = Post(RptShopBillSalesDetailGet, R"({"id":"  K1 "})", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_FALSE(boost::json::parse(a.body).as_object().contains("extra"));
    Json head = a.data();
    const Json lines = head.as_object().at("detail");
    const Json pay = head.as_object().at("pay_info");
    head.as_object().erase("detail");
    head.as_object().erase("pay_info");
    EXPECT_EQ(
        ToJson(head),
        R"({"amount":300,"bill_date":"2024-05-02 10:30:00","classes":"早班","code":"K1","cost_amount":180,)"
        R"("id":"K1","quantity":4,"remark":"备注","salesman_id":"M1","shop_code":"H1","shop_id":"H1",)"
        R"("shop_name":"一号店","shop_type":"自营","vip_code":"V1","vip_id":"V1"})");
    // Each line priced against the shop's tag-price column; each keeps its own cells.
    std::map<std::string, std::string> by_line;
    for (const auto& line : lines.as_array())
        by_line[Field(line, "id")] = Field(line, "goods_code") + " " + Field(line, "goods_name") +
                                     " price=" + Field(line, "price") + " amount=" + Field(line, "amount") +
                                     " cost=" + Field(line, "cost_amount") +
                                     " tag=" + Field(line, "unit_price") +
                                     " discount=" + Field(line, "discount") + " " + Field(line, "detail");
    EXPECT_THAT(
        by_line,
        testing::ElementsAre(
            testing::Pair("K1-1", R"(G1 衬衫 price=90 amount=180 cost=120 tag=120 discount=0.75 )"
                                  R"([{"color_id":"01","color_name":"红","size_id":"M","quantity":1},)"
                                  R"({"color_id":"01","color_name":"红","size_id":"L","quantity":1}])"),
            testing::Pair("K1-2", R"(G2 裤子 price=40 amount=40 cost=null tag=null discount=0 )"
                                  R"([{"color_id":"02","color_name":"","size_id":"M","quantity":1}])"),
            testing::Pair("K1-3", "G1 衬衫 price=80 amount=80 cost=60 tag=120 discount=0.67 null")));
    // 100 paid with 20 back: the method row (the empty one left out), then the change.
    EXPECT_EQ(ToJson(pay), R"({"pay_money":100,"give_change":20,"detail":[)"
                           R"({"give_change":20,"pay_money":100,"pay_name":"现金"},)"
                           R"({"pay_name":"找零","pay_money":-20}]})");
    EXPECT_EQ(GlobalTempTables(), temp_before);

    // The clerk: the B1 lines only, in the head's sums too.
    const auto c = Post(RptShopBillSalesDetailGet, R"({"id":"K1"})", clerk_);
    ASSERT_EQ(c.errcode(), 0) << c.body;
    EXPECT_EQ(
        Field(c.data(), "quantity") + " " + Field(c.data(), "amount") + " " + Field(c.data(), "cost_amount"),
        "3 260 180");
    std::vector<std::string> ids;
    for (const auto& line : c.data().as_object().at("detail").as_array())
        ids.push_back(Field(line, "id"));
    EXPECT_THAT(ids, testing::UnorderedElementsAre("K1-1", "K1-3"));

    // A bill without payments; an unknown number, a bill of only hidden brands and a bill of a
    // hidden shop (with a line of a brand the clerk sees) are {}; the unaudited bill is shown as it
    // stands.
    Exec(
        "insert into dbo.CheckLGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
        "('L1-2', 'L1', 'G1', 1, 90)");
    const auto k2 = Post(RptShopBillSalesDetailGet, R"({"id":"K2"})", admin_);
    ASSERT_EQ(k2.errcode(), 0) << k2.body;
    EXPECT_EQ(ToJson(k2.data().as_object().at("pay_info")), R"({"pay_money":0,"give_change":0,"detail":[]})");
    EXPECT_EQ(Field(k2.data(), "vip_id") + "|" + Field(k2.data(), "classes"), "|");
    EXPECT_EQ(Field(Post(RptShopBillSalesDetailGet, R"({"id":"K3"})", admin_).data(), "quantity"), "9");
    for (const auto& [id, sid] :
         {std::pair<const char*, std::string>{"NOPE", admin_}, {"K2", clerk_}, {"L1", clerk_}}) {
        const auto none = Post(RptShopBillSalesDetailGet, std::string(R"({"id":")") + id + "\"}", sid);
        ASSERT_EQ(none.errcode(), 0) << none.body;
        EXPECT_EQ(ToJson(none.data()), "{}") << id;
    }
    // Reads write nothing.
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.CheckPay").value_or(""), "2");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::report
