// The shop and stock reports on the T-SQL engine: the installed procedures over stand-in retail
// bills, assistants, members, stock ledgers and stock bills, through their handlers.

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_goods_sales_rank.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_goods_stock.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_goods_structure_analyse.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_one_item_goods_stock.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_salesman_analyse.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_shop_bill_sales.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_shop_sales_analyse.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_shop_vip_sum.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_warehouse_zk.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

// May 2024 with no order_type, so a test that posts it gets the report's default order. Of the
// bills inserted in the base fixture, K1, K2 and L1 count in this window, while K4 of June falls
// outside it.
constexpr const char* kMayShopStock =
    R"({"filter":{"date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31"}})";

// Base data for all tests below. U1 is an administrator with rights on everything; U2 is a clerk
// held to shop H1 and brand B1. The derived fixtures add rows on top of these, so changing a
// quantity, price or date here moves the expected figures in several reports at once.
class ShopStockReportsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or a fatal failure inside the base SetUp only returns from that function, so it
        // has to be checked again here. Without this line the statements below would still run
        // after the base had given up.
        if (IsSkipped() || HasFatalFailure()) return;
        ::common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        // Emptied before any insert, so the totals depend only on rows written by the fixtures.
        // The list also covers tables that only a derived fixture fills, such as CheckPay,
        // Delivery and CustBrand, because rows left there would change the figures of the tests
        // that use them.
        EmptyTables({"[Check]",
                     "CheckGoods",
                     "CheckL",
                     "CheckLGoods",
                     "CheckPay",
                     "RetailPayment",
                     "BuisnessMan",
                     "Customer",
                     "Goods",
                     "Supply",
                     "[Plan]",
                     "RightBrand",
                     "RightCust",
                     "RightWare",
                     "[Right]",
                     "Stock",
                     "CStock",
                     "Warehouse",
                     "CheckDetail",
                     "CheckLDetail",
                     "CStockDetail",
                     "VipAddValue",
                     "VipAddValuePayment",
                     "Delivery",
                     "DeliveryGoods",
                     "CustBrand"},
                    {"ztuser", "rpttable"});
        // The user names matter beyond the login: the warehouse card shows 安娜 as the person behind
        // a receipt whose Operator is U1.
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        // Only U1 gets a row with isadmin set. The tests rely on this for the cost and supplier
        // columns, which U1 sees in the goods rank and U2 does not.
        Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 1)");
        // A right of 全部 (all) stands for every brand, while U2 is limited to the one brand named
        // in its row.
        Exec("insert into dbo.RightBrand (UserNo, Brand) values ('U1', N'全部'), ('U2', 'B1')");
        // The same scheme for shops: U1 has them all and U2 has H1 alone. Neither user gets a
        // warehouse right here; U1's is added by StockReportsTsql.
        Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'H1')");
        // One shop of each kind: 自营 (own), 加盟 (franchise) and 批发 (wholesale). H3 has no bills at
        // all, which lets a filter name an existing shop and still expect an empty report. Full
        // names and short names differ so a test can tell which one a report printed.
        Exec(
            "insert into dbo.Customer (Customer_ID, Customer_Na, abbrev, Mathod, Region) values "
            "('H1', N'一号店', N'一号', N'自营', 'R1'), ('H2', N'二号店', N'二号', N'加盟', 'R2'), "
            "('H3', N'三号店', N'三号', N'批发', 'R1')");
        // The short name ends in a space on purpose: the reports are expected to show 甲 without
        // it.
        Exec("insert into dbo.Supply (Supply_No, Supply_Na, Supply_Abv) values ('S1', N'甲厂', N'甲 ')");
        // UnitPrice is the list price used for discounts and stock amounts. The goods rank shows
        // WholeSalePrice as purchase_price, 40 and 20, whereas the stock reports take their cost
        // from the Plan table instead.
        Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, brand, Supply_No, UnitPrice, WholeSalePrice, "
            "shutout) "
            "values ('G1', N'衬衫', 'B1', 'S1', 100, 40, 0), ('G2', N'裤子', 'B2', 'S1', 50, 20, 0)");
        // Each assistant has a home shop. M2 belongs to H2 but also sells a line on K1 at H1, so
        // the shop of a bill and the shop of its assistant can be told apart.
        Exec(
            "insert into dbo.BuisnessMan (BuisnessManID, Name, CustomerID) values "
            "('M1', N'张三', 'H1'), ('M2', N'李四', 'H2')");
        // K1 two assistants and a member; K2 a gift and a return line; K3 not audited; L1 of a
        // franchise shop, from a retail order; K4 outside May.
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted, vip_card, RetailOrderID) "
            "values "
            "('K1', 'H1', '2024-05-02 10:00', 1, 'V1', null), ('K2', 'H1', '2024-05-03', 1, null, null), "
            "('K3', 'H1', '2024-05-03', 0, null, null), ('K4', 'H1', '2024-06-03', 1, null, null)");
        // Bills of the franchise shop sit in CheckL and CheckLGoods, not in Check and CheckGoods,
        // so a report has to join both pairs of tables. L1 is also the only bill with a
        // RetailOrderID.
        Exec(
            "insert into dbo.CheckL (CheckID, Customer_ID, CheckDate, Posted, vip_card, RetailOrderID) "
            "values "
            "('L1', 'H2', '2024-05-04', 1, null, 'RO1')");
        // For May, G1 comes to 2 x 80 + 1 x 0 = 160 over 3 pieces, and G2 to 50 - 50 = 0 over 1 -
        // 1 = 0 pieces. The lines of K3 and K4 carry 9 pieces each, so a bill that slips past the
        // audit or date condition shows up plainly in the sums.
        Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice, "
            "UnitPrice, "
            "BusiManID, Status) values "
            "('K1-1', 'K1', 'G1', 2, 80, 100, 'M1', null), ('K1-2', 'K1', 'G2', 1, 50, 50, 'M2', null), "
            "('K2-1', 'K2', 'G1', 1, 0, 100, 'M1', N'赠送'), ('K2-2', 'K2', 'G2', -1, 50, 50, 'M1', "
            "N'退货'), "
            "('K3-1', 'K3', 'G1', 9, 80, 100, 'M1', null), ('K4-1', 'K4', 'G1', 9, 80, 100, 'M1', null)");
        // Three pieces at 40 give 120 in takings against 150 at list price. With the zero from H1
        // this is all that G2 earns in May.
        Exec(
            "insert into dbo.CheckLGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice, "
            "UnitPrice, "
            "BusiManID, Status) values ('L1-1', 'L1', 'G2', 3, 40, 50, 'M2', null)");
        admin_ = LogIn("U1");
        clerk_ = LogIn("U2");
    }
    // Clears the ERP version set in SetUp, and also the one a test may have put in its place, as
    // the payment breakdown does with 635. Otherwise it would carry over into the next test in the
    // same process.
    void TearDown() override {
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    // Turns one value of a row into text and keeps three cases apart: a missing key gives
    // <absent>, a JSON null gives null, and a string comes back without quotes. Tests on hidden
    // cost columns depend on the difference between a column that is left out and one that is
    // empty.
    static std::string Field(const zucommon::util::Json& row, const char* key) {
        const auto* v = row.as_object().if_contains(key);
        if (v == nullptr) return "<absent>";
        return v->is_string() ? std::string(v->as_string()) : zucommon::util::ToJson(*v);
    }
    // Renders each row as key=value pairs in the order of the given keys, joined by single spaces,
    // so one matcher can check several columns and the row order together. For example, the keys
    // goods_code and quantity give "goods_code=G1 quantity=5". Columns that are not asked for go
    // unchecked.
    static std::vector<std::string> Rows(const Answer& a, std::vector<const char*> keys) {
        std::vector<std::string> out;
        for (const auto& row : a.data().as_array()) {
            std::string line;
            for (const char* k : keys)
                line += (line.empty() ? "" : " ") + std::string(k) + "=" + Field(row, k);
            out.push_back(line);
        }
        return out;
    }
    // What LogIn returned for U1 and U2; passed as the last argument of Post, it decides on whose
    // behalf a request runs.
    std::string admin_, clerk_;
};

TEST_F(ShopStockReportsTsql, TheInstallerCreatesEveryProcedure) {
    // object_id yields null for an unknown name, so the query then finds no row and has_value is
    // false. The name is streamed into the failure message because the loop would otherwise not
    // say which procedure is missing.
    for (const char* name :
         {"p_rpt_goods_sales_rank_list", "p_rpt_salesman_analyse_list", "p_rpt_goods_stock_list",
          "p_rpt_one_item_goods_stock_list", "p_rpt_shop_sales_analyse_list", "p_rpt_warehouse_zk_list",
          "p_rpt_shop_vip_sum_list", "p_rpt_goods_structure_analyse_list"})
        EXPECT_TRUE(Db().QueryScalar("select 1 from sys.objects where object_id = object_id(?)", App(name))
                        .has_value())
            << name;
}

TEST_F(ShopStockReportsTsql, TheGoodsRankRanksByTakingsWithinRightsAndShowsCostToTheAdministrator) {
    // Both goods sell 3 pieces in May, so only the takings, 160 against 120, can put G1 first. G2
    // gets its 3 pieces from K1 and K2, which cancel out, and from the 3 pieces of L1.
    const auto a =
        Post(RptGoodsSalesRankList,
             R"({"filter":{"date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31",)"
             R"("order_type":"sales_amount_desc"}})",
             admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_THAT(Rows(a, {"goods_code", "goods_name", "sales_quantity", "sales_amount", "purchase_price",
                         "supplier_abbrev"}),
                testing::ElementsAre("goods_code=G1 goods_name=衬衫 sales_quantity=3 sales_amount=160 "
                                     "purchase_price=40 supplier_abbrev=甲",
                                     "goods_code=G2 goods_name=裤子 sales_quantity=3 sales_amount=120 "
                                     "purchase_price=20 supplier_abbrev=甲"));
    // The totals cover the whole report: 3 + 3 pieces and 160 + 120 in takings.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")), R"({"sales_quantity":6,"sales_amount":280})");
    EXPECT_EQ(a.extra().at("showCost"), true);
    EXPECT_EQ(a.extra().at("showSupplier"), true);

    // A later page keeps the flags and reads the table again.
    const std::string tag(a.extra().at("rpttag").as_string());
    // The tag from the first answer stands in for the filter, so this request sends none. Offset 1
    // with limit 1 must give the second row of the order fixed by the first request.
    const auto next =
        Post(RptGoodsSalesRankList, R"({"rpttag":")" + tag + R"(","offset":1,"limit":1})", admin_);
    ASSERT_EQ(next.errcode(), 0) << next.body;
    EXPECT_THAT(Rows(next, {"goods_code"}), testing::ElementsAre("goods_code=G2"));
    EXPECT_EQ(next.extra().at("showCost"), true);
    // Totals come with the first page only; a caller has to keep them while it pages on.
    EXPECT_FALSE(next.extra().contains("total"));

    // The clerk sees the shop H1 and the brand B1 only, and no cost or supplier.
    const auto c = Post(RptGoodsSalesRankList, kMayShopStock, clerk_);
    ASSERT_EQ(c.errcode(), 0) << c.body;
    // G2 is missing although it was sold at H1, since brand B2 is outside the clerk's rights. The
    // cost and supplier keys are absent, not null.
    EXPECT_THAT(
        Rows(c, {"goods_code", "sales_amount", "purchase_price", "supplier_id"}),
        testing::ElementsAre("goods_code=G1 sales_amount=160 purchase_price=<absent> supplier_id=<absent>"));

    // Keywords match the shop; shop mode 2 is the franchise shop.
    for (const char* filter : {R"({"filter":{"keywords":"二号"}})", R"({"filter":{"shop_mode":2}})"}) {
        // Neither filter has dates, yet the result equals the May figure because L1 is the only
        // bill of H2: 3 x 40 = 120.
        const auto k = Post(RptGoodsSalesRankList, filter, admin_);
        ASSERT_EQ(k.errcode(), 0) << k.body;
        EXPECT_THAT(Rows(k, {"goods_code", "sales_amount"}),
                    testing::ElementsAre("goods_code=G2 sales_amount=120"))
            << filter;
    }

    // Bills made from retail orders go on a third-generation ERP.
    Configure([](::common::config::Config& cfg) { cfg.custom.retail_rpt_exclude_retail_order_id = true; });
    // With L1 left out and no date limit, G1 has 2 + 1 + 9 = 12 pieces, the 9 coming from K4 of
    // June. G2 nets 1 - 1 = 0 and is still listed, so a good whose sales cancel out keeps its row.
    // This comes after the requests that need L1 to count.
    const auto x = Post(RptGoodsSalesRankList, R"({"filter":{"order_type":"quantity_desc"}})", admin_);
    ASSERT_EQ(x.errcode(), 0) << x.body;
    EXPECT_THAT(Rows(x, {"goods_code", "sales_quantity"}),
                testing::ElementsAre("goods_code=G1 sales_quantity=12", "goods_code=G2 sales_quantity=0"));
}

TEST_F(ShopStockReportsTsql, TheSalesmanAnalysisCountsBillsMembersAndTheAttachRate) {
    // Lines are credited to the assistant named on them, not to the bill as a whole, so K1 counts
    // as a bill for both M1 and M2. sm_shop_name is the assistant's home shop: M2 shows 二号店 though
    // part of the takings came from H1.
    const auto a =
        Post(RptSalesmanAnalyseList,
             R"({"filter":{"date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31",)"
             R"("order_type":"sales_amount_desc"}})",
             admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // M2 takes 50 + 120 = 170; refer_money is a tenth of it, the member share is 50 / 170 = 29.41
    // percent, and the discount is 170 / 200 = 0.85. The attach rate uses all pieces of the bills,
    // so K1 with 3 and L1 with 3 give 6 / 2 = 3. M1 takes 160 - 50 = 110 against a list value of
    // 200 + 100 - 50 = 250, hence 0.44. Its member share exceeds 100 percent because the return
    // lowers the takings but not the member sales.
    EXPECT_THAT(
        Rows(a, {"salesman_code", "salesman_name", "sm_shop_name", "quantity", "nongiveawayqty",
                 "sales_amount", "refer_money", "bill_count", "bill_over1_count", "vip_amount", "vip_pct",
                 "avg_discount", "ldv_bill_count", "ldv_quantity", "liandailv", "skc_count"}),
        testing::ElementsAre(
            "salesman_code=M2 salesman_name=李四 sm_shop_name=二号店 quantity=4 nongiveawayqty=4 "
            "sales_amount=170 "
            "refer_money=17 bill_count=2 bill_over1_count=1 vip_amount=50 vip_pct=29.41 avg_discount=0.85 "
            "ldv_bill_count=2 ldv_quantity=6 liandailv=3 skc_count=null",
            // K2 holds a return line: no attach rate from it
            "salesman_code=M1 salesman_name=张三 sm_shop_name=一号店 quantity=2 nongiveawayqty=1 "
            "sales_amount=110 "
            "refer_money=11 bill_count=2 bill_over1_count=1 vip_amount=160 vip_pct=145.45 avg_discount=0.44 "
            "ldv_bill_count=1 ldv_quantity=3 liandailv=3 skc_count=null"));
    // nongiveawayqty is 5, not 6, as the gift on K2 is taken out: 4 for M2 plus 2 - 1 = 1 for M1.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")),
              R"({"quantity":6,"sales_amount":280,"nongiveawayqty":5})");
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("columns")), "[]");

    // With this setting on, the shop column carries the short name, so the same assistant now
    // shows 一号 where the first request gave 一号店.
    Configure([](::common::config::Config& cfg) { cfg.custom.customer_abbrev_as_name = true; });
    // The keyword matches part of the assistant's name, 张三, and leaves M2 out. The member share
    // has to stay at 145.45, which shows that the search text narrows the rows without changing
    // their sums.
    const auto b = Post(RptSalesmanAnalyseList,
                        R"({"filter":{"keywords":"张","order_type":"shop_name_asc","date_type":"custom",)"
                        R"("begin_date":"2024-05-01","end_date":"2024-05-31"}})",
                        admin_);
    ASSERT_EQ(b.errcode(), 0) << b.body;
    EXPECT_THAT(Rows(b, {"salesman_code", "sm_shop_name", "vip_pct"}),
                testing::ElementsAre("salesman_code=M1 sm_shop_name=一号 vip_pct=145.45"));
    // An assistant without member sales has no vip share.
    const auto c = Post(RptSalesmanAnalyseList, R"({"filter":{"shop_id":"H2"}})", admin_);
    ASSERT_EQ(c.errcode(), 0) << c.body;
    EXPECT_THAT(Rows(c, {"salesman_code", "vip_amount", "vip_pct"}),
                testing::ElementsAre("salesman_code=M2 vip_amount=null vip_pct=null"));
}

// Adds the stock side. Each exclusion has a row of its own: G3 is a shut-out good, W2 a closed
// warehouse, and G2 has no plan and negative stock. With these rows the tests can trace every
// figure to one rule.
class StockReportsTsql : public ShopStockReportsTsql {
protected:
    void SetUp() override {
        ShopStockReportsTsql::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // G3 has neither a supplier nor a plan price. It shares brand B1 with G1, so counting it
        // shows up as 4 more pieces in that brand.
        Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, brand, UnitPrice, shutout) values ('G3', N'旧款', "
            "'B1', 10, 1)");
        // Only G1 has a plan price. At 30 it differs from its wholesale price of 40, so an
        // expected cost of 150 for 5 pieces can only come from the plan.
        Exec("insert into dbo.[Plan] (Goods_No, MachiningPrice) values ('G1', 30)");
        Exec(
            "insert into dbo.Warehouse (Warehouse_No, Warehouse_Na, ShutOut) values ('W1', N'总仓', 0), "
            "('W2', N'旧仓', 1)");
        // U1 may see every warehouse. U2 gets no row, which means no warehouse at all, until one
        // test adds a right on W1.
        Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U1', N'全部')");
        // Open stock of active goods in W1 is 5 - 2 = 3. The 9 pieces in the closed W2 and the 4
        // pieces of G3 are large enough to be noticed if they get into a sum that should leave
        // them out.
        Exec(
            "insert into dbo.Stock (StockCode, Warehouse_No, Goods_No, Quantity) values ('S1', 'W1', 'G1', "
            "5), "
            "('S2', 'W1', 'G2', -2), ('S3', 'W2', 'G1', 9), ('S4', 'W1', 'G3', 4)");
        // The stock of shops has a table of its own. These 3 pieces of G1 in H1 are all the clerk
        // can see before any warehouse right is given.
        Exec(
            "insert into dbo.CStock (StockCode, Customer_ID, Goods_No, Quantity) values ('C1', 'H1', 'G1', "
            "3)");
    }
};

TEST_F(StockReportsTsql, TheGoodsStockListsOpenPlacesOfActiveGoodsWithCostOnlyForAListedModule) {
    // W1 is worth 5 x 100 - 2 x 50 = 400 at list price. Its cost is 5 x 30 = 150: G2 without a
    // plan adds nothing and does not turn the sum into null. H1 has 3 x 100 = 300 and a cost of
    // 90.
    const auto a = Post(RptGoodsStockList,
                        R"({"filter":{"order_type":"code_asc","perm_id":"rpt_goods_stock"}})", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_THAT(
        Rows(a, {"stock_item", "stock_item_code", "stock_item_name", "quantity", "amount", "cost_amount"}),
        testing::ElementsAre(
            "stock_item=shop stock_item_code=H1 stock_item_name=一号店 quantity=3 amount=300 cost_amount=90",
            "stock_item=warehouse stock_item_code=W1 stock_item_name=总仓 quantity=3 amount=400 "
            "cost_amount=150"));
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")), R"({"quantity":6,"amount":700})");
    const std::string tag(a.extra().at("rpttag").as_string());
    // The request for a later page names perm_id again, and the cost column is expected to be
    // there still.
    const auto next =
        Post(RptGoodsStockList,
             R"({"rpttag":")" + tag + R"(","offset":1,"filter":{"perm_id":"rpt_goods_stock"}})", admin_);
    ASSERT_EQ(next.errcode(), 0) << next.body;
    EXPECT_THAT(Rows(next, {"stock_item_code", "cost_amount"}),
                testing::ElementsAre("stock_item_code=W1 cost_amount=150"));

    struct Case {
        const char* filter;
        std::vector<std::string> rows;
    };
    // The first case names a module that does not get the cost column and the second names none;
    // in both the key is absent. A stock_item that is neither shop nor warehouse gives an empty
    // list with errcode 0, not an error.
    const Case cases[] = {
        {R"({"perm_id":"goods","stock_item":"shop"})", {"stock_item_code=H1 cost_amount=<absent>"}},
        {R"({"stock_item":"warehouse"})", {"stock_item_code=W1 cost_amount=<absent>"}},
        {R"({"stock_item":"other"})", {}},
    };
    for (const Case& c : cases) {
        const auto b = Post(RptGoodsStockList, std::string(R"({"filter":)") + c.filter + "}", admin_);
        ASSERT_EQ(b.errcode(), 0) << b.body;
        // An empty rows vector matches only an empty answer, so the last case really checks that
        // nothing is returned.
        EXPECT_THAT(Rows(b, {"stock_item_code", "cost_amount"}), testing::ElementsAreArray(c.rows))
            << c.filter;
    }
    // The clerk may see no warehouse.
    const auto c = Post(RptGoodsStockList, "{}", clerk_);
    ASSERT_EQ(c.errcode(), 0) << c.body;
    EXPECT_THAT(Rows(c, {"stock_item_code"}), testing::ElementsAre("stock_item_code=H1"));
}

// Each filter narrows every report that takes it, by its own column: a value that holds and one
// that holds nothing. G1 and G2 differ in every goods attribute; the May bills are K1 and K2 of H1
// (region R1) with G1 and G2, and L1 of H2 (region R2) with G2 by M2. A warehouse or a shop narrows
// only its own kind of place.
TEST_F(StockReportsTsql, EachFilterNarrowsItsReport) {
    // G1 and G2 get different values in each attribute, so a filter reading the wrong column would
    // give the wrong good or none. G3 keeps its attributes empty.
    Exec(
        "update dbo.Goods set category = 'CA', Item = 'IA', Sex = 'SA', Pattern = 'PA', [Range] = 'RA', "
        "[year] = '2024', season = 'TA' where Goods_No = 'G1'");
    // S2 has no row in Supply. The supplier filter must therefore work on the supplier number held
    // by the good and not need a match in the supplier table.
    Exec(
        "update dbo.Goods set category = 'CB', Item = 'IB', Sex = 'SB', Pattern = 'PB', [Range] = 'RB', "
        "[year] = '2023', season = 'TB', Supply_No = 'S2' where Goods_No = 'G2'");
    using Handler = Reply (*)(Request&);
    // One line per handler and filter. An empty rows string expects a successful answer without
    // rows, and several keys are joined by spaces.
    struct Case {
        Handler handler;
        const char* filter;
        const char* key;   // the row's field that names it
        const char* rows;  // the rows' keys in the page's order, sorted by key
    };
    const std::string may = R"("date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31",)";
    // For the stock list, a warehouse filter leaves the shops in place and a shop filter leaves
    // the warehouses in place. So warehouse_id W9 still returns H1, and shop_id H9 still returns
    // W1. For one place, every case that names goods attributes also names W1, as that report is
    // about a single place.
    const Case cases[] = {
        {RptGoodsSalesRankList, R"("shop_id":"H2")", "goods_code", "G2"},
        {RptGoodsSalesRankList, R"("shop_id":"H3")", "goods_code", ""},
        {RptGoodsSalesRankList, R"("region_id":"R1")", "goods_code", "G1 G2"},
        {RptGoodsSalesRankList, R"("region_id":"R9")", "goods_code", ""},
        {RptGoodsSalesRankList, R"("supplier_id":"S2")", "goods_code", "G2"},
        {RptGoodsSalesRankList, R"("supplier_id":"S9")", "goods_code", ""},
        {RptGoodsSalesRankList, R"("goods_id":"G1")", "goods_code", "G1"},
        {RptGoodsSalesRankList, R"("goods_id":"G9")", "goods_code", ""},
        {RptGoodsSalesRankList, R"("brand_id":"B2")", "goods_code", "G2"},
        {RptGoodsSalesRankList, R"("brand_id":"B9")", "goods_code", ""},
        {RptGoodsSalesRankList, R"("category_id":"CA")", "goods_code", "G1"},
        {RptGoodsSalesRankList, R"("category_id":"CX")", "goods_code", ""},
        {RptGoodsSalesRankList, R"("item_id":"IB")", "goods_code", "G2"},
        {RptGoodsSalesRankList, R"("item_id":"IX")", "goods_code", ""},
        {RptGoodsSalesRankList, R"("sex_id":"SA")", "goods_code", "G1"},
        {RptGoodsSalesRankList, R"("sex_id":"SX")", "goods_code", ""},
        {RptGoodsSalesRankList, R"("style_id":"PB")", "goods_code", "G2"},
        {RptGoodsSalesRankList, R"("style_id":"PX")", "goods_code", ""},
        {RptGoodsSalesRankList, R"("series_id":"RA")", "goods_code", "G1"},
        {RptGoodsSalesRankList, R"("series_id":"RX")", "goods_code", ""},
        {RptGoodsSalesRankList, R"("year_id":"2023")", "goods_code", "G2"},
        {RptGoodsSalesRankList, R"("year_id":"2020")", "goods_code", ""},
        {RptGoodsSalesRankList, R"("season_id":"TA")", "goods_code", "G1"},
        {RptGoodsSalesRankList, R"("season_id":"TX")", "goods_code", ""},
        {RptSalesmanAnalyseList, R"("shop_id":"H2")", "salesman_code", "M2"},
        // The bill's shop, not the salesman's own: M2 sold at H1 too.
        {RptSalesmanAnalyseList, R"("shop_id":"H1")", "salesman_code", "M1 M2"},
        {RptSalesmanAnalyseList, R"("shop_id":"H3")", "salesman_code", ""},
        {RptSalesmanAnalyseList, R"("salesman_id":"M1")", "salesman_code", "M1"},
        {RptSalesmanAnalyseList, R"("salesman_id":"M9")", "salesman_code", ""},
        {RptShopSalesAnalyseList, R"("region_id":"R2")", "shop_code", "H2"},
        {RptShopSalesAnalyseList, R"("region_id":"R9")", "shop_code", ""},
        {RptShopBillSalesList, R"("shop_id":"H2")", "code", "L1"},
        {RptShopBillSalesList, R"("shop_id":"H3")", "code", ""},
        {RptGoodsStockList, R"("goods_id":"G2")", "stock_item_code", "W1"},
        {RptGoodsStockList, R"("goods_id":"G9")", "stock_item_code", ""},
        {RptGoodsStockList, R"("category_id":"CA")", "stock_item_code", "H1 W1"},
        {RptGoodsStockList, R"("category_id":"CX")", "stock_item_code", ""},
        {RptGoodsStockList, R"("sex_id":"SB")", "stock_item_code", "W1"},
        {RptGoodsStockList, R"("warehouse_id":"W1")", "stock_item_code", "H1 W1"},
        {RptGoodsStockList, R"("warehouse_id":"W9")", "stock_item_code", "H1"},
        {RptGoodsStockList, R"("shop_id":"H1")", "stock_item_code", "H1 W1"},
        {RptGoodsStockList, R"("shop_id":"H9")", "stock_item_code", "W1"},
        {RptOneItemGoodsStockList, R"("stock_item_id":"W1")", "goods_code", "G1 G2"},
        {RptOneItemGoodsStockList, R"("stock_item_id":"W9")", "goods_code", ""},
        {RptOneItemGoodsStockList, R"("stock_item_id":"W1","season_id":"TB")", "goods_code", "G2"},
        {RptOneItemGoodsStockList, R"("stock_item_id":"W1","season_id":"TX")", "goods_code", ""},
        {RptOneItemGoodsStockList, R"("stock_item_id":"W1","year_id":"2024")", "goods_code", "G1"},
        {RptOneItemGoodsStockList, R"("stock_item_id":"W1","brand_id":"B9")", "goods_code", ""},
    };
    for (const Case& c : cases) {
        // The handler decides which fixed part the filter needs: the report on one place needs
        // stock_item, the stock list needs nothing more, and the sales reports need the May
        // window. Without the window K4 of June would count as well.
        const bool one_place = c.handler == RptOneItemGoodsStockList;
        const bool stock = one_place || c.handler == RptGoodsStockList;
        // order_type is sent to every handler for a uniform request, but the order it gives is not
        // checked here because the keys are sorted below.
        const std::string filter = (stock ? std::string(one_place ? R"("stock_item":"warehouse",)" : "") : may) +
                                   R"("order_type":"code_asc",)" + c.filter;
        const auto a = Post(c.handler, R"({"filter":{)" + filter + "}}", admin_);
        ASSERT_EQ(a.errcode(), 0) << a.body;
        std::vector<std::string> keys;
        for (const auto& row : a.data().as_array())
            keys.push_back(Field(row, c.key));
        // Sorting makes the comparison one of sets, so a case fails only for a wrong selection and
        // not for the order of the page.
        std::sort(keys.begin(), keys.end());
        std::string rows;
        for (const std::string& k : keys)
            rows += (rows.empty() ? "" : " ") + k;
        EXPECT_EQ(rows, c.rows) << filter;
    }
}

TEST_F(StockReportsTsql, TheStockOfOnePlaceListsItsGoodsWithNegativeStockAndWithoutPlanCost) {
    // A first request has no tag and starts at the first row even with offset 40: both goods come
    // back, and the offset is merely repeated in extra. G2 shows null cost because it has no plan
    // row; its wholesale price of 20 is not used instead. Negative stock is listed and gives a
    // negative amount, -2 x 50 = -100.
    const auto a = Post(
        RptOneItemGoodsStockList,
        R"({"offset":40,"filter":{"stock_item":"warehouse","stock_item_id":"W1","order_type":"code_asc",)"
        R"("perm_id":"rpt_one_item_goods_stock"}})",
        admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_THAT(Rows(a, {"goods_code", "goods_name", "quantity", "unit_price", "amount", "cost_price",
                         "cost_amount"}),
                testing::ElementsAre("goods_code=G1 goods_name=衬衫 quantity=5 unit_price=100 amount=500 "
                                     "cost_price=30 cost_amount=150",
                                     "goods_code=G2 goods_name=裤子 quantity=-2 unit_price=50 amount=-100 "
                                     "cost_price=null cost_amount=null"));
    // The negative row is part of the totals: 5 - 2 = 3 pieces and 500 - 100 = 400.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")), R"({"quantity":3,"amount":400})");
    EXPECT_EQ(a.extra().at("offset"), 40);
    // Later pages carry no cost columns.
    const std::string tag(a.extra().at("rpttag").as_string());
    // Here the offset does apply, since the tag points at the stored report: offset 1 skips G1.
    // The request sends no filter and so no perm_id either.
    const auto next = Post(RptOneItemGoodsStockList, R"({"rpttag":")" + tag + R"(","offset":1})", admin_);
    ASSERT_EQ(next.errcode(), 0) << next.body;
    EXPECT_THAT(Rows(next, {"goods_code", "cost_price"}),
                testing::ElementsAre("goods_code=G2 cost_price=<absent>"));

    // Without a right on W1 the clerk gets an empty list and errcode 0. The warehouse card treats
    // the same lack of rights as an error.
    const auto c = Post(RptOneItemGoodsStockList,
                        R"({"filter":{"stock_item":"warehouse","stock_item_id":"W1"}})", clerk_);
    ASSERT_EQ(c.errcode(), 0) << c.body;
    EXPECT_TRUE(c.data().as_array().empty());
    const auto s =
        Post(RptOneItemGoodsStockList, R"({"filter":{"stock_item":"shop","stock_item_id":"H1"}})", clerk_);
    ASSERT_EQ(s.errcode(), 0) << s.body;
    EXPECT_THAT(Rows(s, {"goods_code", "quantity"}), testing::ElementsAre("goods_code=G1 quantity=3"));
}

TEST_F(StockReportsTsql, TheStructureAnalysisGroupsStockAndSalesByTheTarget) {
    // Gives G1 alone a category, season and sex for the limit cases further down. The first
    // request sets no limit and is not affected.
    Exec("update dbo.Goods set category = 'CA', season = 'TA', Sex = 'SA' where Goods_No = 'G1'");
    // No dates are sent, so K4 counts: B1 sells 2 + 1 + 9 = 12 pieces for 160 + 720 = 880, or
    // 73.33 each and 0.73 of the list value of 1200. Its stock of 12 is 5 + 3 plus the 4 of the
    // shut-out G3, and the cost is 8 x 30 = 240. The sell-through rate is sales over sales plus
    // stock: 12 / 24 gives 50, and for B2 the negative stock makes it 3 / (3 - 2), or 300.
    const auto a = Post(RptGoodsStructureAnalyseList, R"({"filter":{"target":"brand"}})", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_THAT(
        Rows(a, {"brand", "stock", "stock_cost_amount", "sales_quantity", "sales_amount", "unit_amount",
                 "avg_price", "avg_discount", "sale_through_rate"}),
        testing::ElementsAre("brand=B1 stock=12 stock_cost_amount=240 sales_quantity=12 sales_amount=880 "
                             "unit_amount=1200 avg_price=73.33 avg_discount=0.73 sale_through_rate=50",
                             "brand=B2 stock=-2 stock_cost_amount=0 sales_quantity=3 sales_amount=120 "
                             "unit_amount=150 avg_price=40 avg_discount=0.8 sale_through_rate=300"));
    EXPECT_TRUE(a.envelope.at("extra").is_null());

    struct Case {
        const char* filter;
        const char* key;
        std::vector<std::string> rows;
    };
    // B1 has 12 pieces without a limit and 8 with one, the difference being G3. Grouping by
    // supplier sets no limit, so G3 appears under an empty supplier with 4. An empty category
    // leaves only B2, because G1 has a category and G3 drops out as shut out. A null year behaves
    // like no year at all and brings the 12 back.
    const Case cases[] = {
        // a limit leaves the shut-out goods out
        {R"({"target":"brand","brand":"B1"})", "brand", {"brand=B1 stock=8"}},
        {R"({"target":"supplier"})", "supplier", {"supplier= stock=4", "supplier=S1 stock=6"}},
        // an empty year asks for goods without a year
        {R"({"target":"brand","year":""})", "brand", {"brand=B1 stock=8", "brand=B2 stock=-2"}},
        {R"({"target":"brand","year":"2024"})", "brand", {}},
        // each limit by its own attribute, a value and none; G1 alone has a category, season and sex
        {R"({"target":"brand","category":"CA"})", "brand", {"brand=B1 stock=8"}},
        {R"({"target":"brand","category":""})", "brand", {"brand=B2 stock=-2"}},
        {R"({"target":"brand","season":"TA"})", "brand", {"brand=B1 stock=8"}},
        {R"({"target":"brand","season":"TX"})", "brand", {}},
        {R"({"target":"brand","sex":"SA"})", "brand", {"brand=B1 stock=8"}},
        {R"({"target":"brand","sex":"SX"})", "brand", {}},
        {R"({"target":"brand","brand":"B9"})", "brand", {}},
        {R"({"target":"brand","supplier":"S1"})", "brand", {"brand=B1 stock=8", "brand=B2 stock=-2"}},
        {R"({"target":"brand","supplier":"S9"})", "brand", {}},
        // a limit is its text form: one without a text is empty, a number its digits, null none
        {R"({"target":"brand","year":[1]})", "brand", {"brand=B1 stock=8", "brand=B2 stock=-2"}},
        {R"({"target":"brand","category":{}})", "brand", {"brand=B2 stock=-2"}},
        {R"({"target":"brand","year":2024})", "brand", {}},
        {R"({"target":"brand","year":null})", "brand", {"brand=B1 stock=12", "brand=B2 stock=-2"}},
    };
    for (const Case& c : cases) {
        const auto b =
            Post(RptGoodsStructureAnalyseList, std::string(R"({"filter":)") + c.filter + "}", admin_);
        ASSERT_EQ(b.errcode(), 0) << b.body;
        EXPECT_THAT(Rows(b, {c.key, "stock"}), testing::ElementsAreArray(c.rows)) << c.filter;
    }

    // The clerk's stock is the 3 pieces in H1 alone, but all 12 sold pieces of B1 were sold there.
    // B2 still has a row, with 1 - 1 = 0 sold, and the cost key is left out.
    const auto clerk = Post(RptGoodsStructureAnalyseList, R"({"filter":{"target":"brand"}})", clerk_);
    ASSERT_EQ(clerk.errcode(), 0) << clerk.body;
    EXPECT_THAT(Rows(clerk, {"brand", "stock", "stock_cost_amount", "sales_quantity"}),
                testing::ElementsAre("brand=B1 stock=3 stock_cost_amount=<absent> sales_quantity=12",
                                     "brand=B2 stock=0 stock_cost_amount=<absent> sales_quantity=0"));

    // Two kinds of bad target get different answers: text that is no attribute to group by gives
    // 500, while an empty one gives 400 with its own message.
    const auto bad =
        Post(RptGoodsStructureAnalyseList, R"({"filter":{"target":"Goods_No]; drop table x --"}})", admin_);
    EXPECT_EQ(bad.errcode(), 500);
    const auto none = Post(RptGoodsStructureAnalyseList, R"({"filter":{"target":""}})", admin_);
    EXPECT_EQ(none.errcode(), 400);
    EXPECT_EQ(none.envelope.at("errmsg"), "缺少target参数");
    // A target without a text form names none.
    const auto listed = Post(RptGoodsStructureAnalyseList, R"({"filter":{"target":["brand"]}})", admin_);
    EXPECT_EQ(listed.envelope.at("errmsg"), "缺少target参数");
}

// A clerk with a right on one warehouse (not on every one) sees that warehouse's stock in each
// report over warehouses, beside the shop H1 and within the brand B1 where the report takes brands.
TEST_F(StockReportsTsql, AWarehouseRightOfItsOwnShowsThatWarehouse) {
    // Inserted after the clerk has logged in, and the requests below are expected to follow it, so
    // the warehouse right has to be read per request.
    Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U2', 'W1')");
    using Handler = Reply (*)(Request&);
    struct Case {
        Handler handler;
        const char* filter;
        std::vector<const char*> keys;
        std::vector<std::string> rows;
    };
    // In the first two reports W1 shows 5, the stock of G1: G2 is outside brand B1 and G3 is shut
    // out. The structure analysis shows 5 + 3 + 4 = 12 for B1 and also lists B2 with -2, so it
    // holds the clerk to places but not to brands.
    const Case cases[] = {
        {RptGoodsStockList, R"({"order_type":"code_asc"})", {"stock_item_code", "quantity"},
         {"stock_item_code=H1 quantity=3", "stock_item_code=W1 quantity=5"}},
        {RptOneItemGoodsStockList, R"({"stock_item":"warehouse","stock_item_id":"W1","order_type":"code_asc"})",
         {"goods_code", "quantity"}, {"goods_code=G1 quantity=5"}},
        {RptGoodsStructureAnalyseList, R"({"target":"brand"})", {"brand", "stock"},
         {"brand=B1 stock=12", "brand=B2 stock=-2"}},
    };
    for (const Case& c : cases) {
        const auto a = Post(c.handler, std::string(R"({"filter":)") + c.filter + "}", clerk_);
        ASSERT_EQ(a.errcode(), 0) << a.body;
        EXPECT_THAT(Rows(a, c.keys), testing::ElementsAreArray(c.rows)) << c.filter;
    }
}

// Adds what the shop analysis needs beyond sales and stock: earlier bills to compare with,
// colours, payments, member top-ups and deliveries. Most groups include a row that must not count.
class ShopSalesTsql : public StockReportsTsql {
protected:
    void SetUp() override {
        StockReportsTsql::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // K5 in the previous period, K6 a year earlier.
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted) values "
            "('K5', 'H1', '2024-04-15', 1), ('K6', 'H1', '2023-05-20', 1)");
        // K5 brings 100 in April and K6 brings 200 in May of the year before. These are the bases
        // for the two comparisons with the 160 that H1 takes in May 2024.
        Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice, "
            "BusiManID) values "
            "('K5-1', 'K5', 'G1', 1, 100, 'M1'), ('K6-1', 'K6', 'G1', 2, 100, 'M1')");
        // H1 sells two goods and colour pairs, G1 in C01 and G2 in C02, which is the skc_count of
        // 2.
        Exec(
            "insert into dbo.CheckDetail (CheckGoodsID, ColorID, S1) values ('K1-1', 'C01', 2), ('K1-2', "
            "'C02', 1)");
        Exec("insert into dbo.CheckLDetail (CheckGoodsID, ColorID, S1) values ('L1-1', 'C01', 3)");
        // Stock in H1 holds G1 in the two colours C01 and C03, hence total_skc_count 2. H2 has no
        // stock rows and gets 0.
        Exec(
            "insert into dbo.CStockDetail (StockCode, ColorID, S1) values ('C1', 'C01', 1), ('C1', 'C03', "
            "2)");
        // The voucher is marked as not being income, so it is left out of the received amount but
        // still listed in the payment breakdown.
        Exec(
            "insert into dbo.RetailPayment (PaymentID, PaymentName, NotInCome) values ('P1', 'CASH', 0), "
            "('P2', 'VOUCHER', 1)");
        // Received for H1 is 220 - 10 = 210, as the balance is taken off. The -50 on K2 counts as
        // money paid back and does not reduce the received amount. P9 has no row in RetailPayment:
        // its 7 stays out of the received amount, and the breakdown shows it under its bare id.
        Exec(
            "insert into dbo.CheckPay (CheckID, PaymentID, PayMoney, Balance) values ('K1', 'P1', 220, 10), "
            "('K1', 'P2', 5, 0), ('K2', 'P1', -50, 0), ('K2', 'P9', 7, 0), ('L1', 'P1', 120, 0)");
        // A1 credits 120 for 100 paid, so the two figures can be told apart. A2 lies in April and
        // A3 is not audited, which leaves one top-up in May. The pay way of A1 is stored with a
        // trailing space.
        Exec(
            "insert into dbo.VipAddValue (VipAddValueID, vip, Customer_ID, VipAddValue_Date, Amount, "
            "Payment, "
            "PayAmount, Posted) values ('A1', 'V1', 'H1', '2024-05-10', 120, 'CASH ', 100, 1), "
            "('A2', 'V1', 'H1', '2024-04-10', 200, 'CASH', 200, 1), ('A3', 'V1', 'H2', '2024-05-10', 50, "
            "'CASH', 50, 0)");
        Exec(
            "insert into dbo.VipAddValuePayment (VipAddValueID, PaymentID, Amount) values ('A1', 'P1', 100)");
        // The first delivery of G2 to the franchise shop is its cost there.
        Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, [Type], Posted) values "
            "('D2', 'H2', '2024-04-05', 1, 1), ('D1', 'H2', '2024-04-01', 1, 1)");
        Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('D2-1', 'D2', 'G2', 1, 30), ('D1-1', 'D1', 'G2', 1, 25)");
    }
};

TEST_F(ShopSalesTsql, TheShopAnalysisSumsEachShopAndComparesWithBothPeriods) {
    // The cost of H1 is 3 x 30 = 90 from the plan, the pieces of G2 cancelling out. H2 costs 3 x
    // 25 = 75 from its first delivery. The comparisons for H1 are (160 - 100) / 100 = 60 percent
    // with the previous period and (160 - 200) / 200 = -20 percent with the year before. H2 has no
    // earlier sales, and its comparisons are 0 where a division by zero would otherwise arise.
    const auto a =
        Post(RptShopSalesAnalyseList,
             R"({"filter":{"date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31",)"
             R"("order_type":"sales_amount_desc"}})",
             admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // The member share of H1 is 210 / 160 = 131.25, above 100 because the return on K2 lowers the
    // takings only. The discount is 160 / (200 + 50 + 100 - 50) = 0.53, with the gift counted at
    // list price. As in the salesman report, K2 is left out of the attach rate, so K1 alone gives
    // 3 pieces over 1 bill.
    EXPECT_THAT(
        Rows(a, {"shop_code",
                 "shop_type",
                 "quantity",
                 "nongiveawayqty",
                 "sales_amount",
                 "cost_amount",
                 "bill_count",
                 "bill_over1_count",
                 "skc_count",
                 "total_skc_count",
                 "received_amount",
                 "backed_amount",
                 "vip_amount",
                 "vip_pct",
                 "avg_discount",
                 "vip_add_amount",
                 "vip_add_amount_bill_count",
                 "ldv_bill_count",
                 "liandailv",
                 "shangqi_sales_amount",
                 "ring_compare",
                 "tongqi_sales_amount",
                 "same_compare"}),
        testing::ElementsAre(
            "shop_code=H1 shop_type=自营 quantity=3 nongiveawayqty=2 sales_amount=160 cost_amount=90 "
            "bill_count=2 "
            "bill_over1_count=1 skc_count=2 total_skc_count=2 received_amount=210 backed_amount=50 "
            "vip_amount=210 "
            "vip_pct=131.25 avg_discount=0.53 vip_add_amount=100 vip_add_amount_bill_count=1 "
            "ldv_bill_count=1 "
            "liandailv=3 shangqi_sales_amount=100 ring_compare=60 tongqi_sales_amount=200 same_compare=-20",
            "shop_code=H2 shop_type=加盟 quantity=3 nongiveawayqty=3 sales_amount=120 cost_amount=75 "
            "bill_count=1 "
            "bill_over1_count=1 skc_count=1 total_skc_count=0 received_amount=120 backed_amount=0 "
            "vip_amount=0 "
            "vip_pct=0 avg_discount=0.8 vip_add_amount=0 vip_add_amount_bill_count=0 ldv_bill_count=1 "
            "liandailv=3 shangqi_sales_amount=0 ring_compare=0 tongqi_sales_amount=0 same_compare=0"));
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")),
              R"({"quantity":6,"sales_amount":280,"nongiveawayqty":5})");
    EXPECT_EQ(a.extra().at("show_gross_profit"), true);

    // The clerk sees H1 only and no cost.
    const auto c = Post(RptShopSalesAnalyseList, kMayShopStock, clerk_);
    ASSERT_EQ(c.errcode(), 0) << c.body;
    // The cost key stays in the row with the value 0, unlike in the goods rank, where it is
    // absent. A caller has to look at show_gross_profit to tell a hidden cost from a real zero.
    EXPECT_THAT(Rows(c, {"shop_code", "cost_amount"}), testing::ElementsAre("shop_code=H1 cost_amount=0"));
    EXPECT_EQ(c.extra().at("show_gross_profit"), false);

    // A shop that carries brands counts only for one of them.
    Exec("insert into dbo.CustBrand (Customer_ID, Brand) values ('H2', 'B1')");
    // H1 has no row in CustBrand, and a shop without any is not held to a brand, so it stays in
    // the report for B2.
    const auto b =
        Post(RptShopSalesAnalyseList,
             R"({"filter":{"date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31",)"
             R"("brand_id":"B2","shop_mode":1}})",
             admin_);
    ASSERT_EQ(b.errcode(), 0) << b.body;
    EXPECT_THAT(Rows(b, {"shop_code"}), testing::ElementsAre("shop_code=H1"));
}

TEST_F(ShopSalesTsql, ThePaymentBreakdownOfOneShop) {
    // CASH is 210 from K1 less the 50 returned on K2, which makes 160. Here payments are netted,
    // whereas the shop analysis keeps received and paid back money apart. The top-up shows the 100
    // paid, not the 120 credited.
    const auto a = Post(
        RptShopSalesAnalysePayInfo,
        R"({"shop_id":"H1","date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31"})", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_EQ(
        zucommon::util::ToJson(a.data()),
        R"({"sales":[{"label":"CASH","value":160},{"label":"P9","value":7},{"label":"VOUCHER","value":5}],)"
        R"("vip_store":[{"label":"CASH","value":100}]})");
    EXPECT_TRUE(a.envelope.at("extra").is_null());

    // The older generations name the pay way on the top-up bill.
    ::common::dbutil::SetErpVersionForTest(std::string("635"));
    // No goods of brand B9 were sold, so the sales part is empty, while the top-ups are not tied
    // to a brand and stay. The label must come out as CASH although A1 stores it with a trailing
    // space.
    const auto old = Post(RptShopSalesAnalysePayInfo,
                          R"({"shop_id":"H1","brand_id":"B9","date_type":"custom","begin_date":"2024-05-01",)"
                          R"("end_date":"2024-05-31"})",
                          admin_);
    ASSERT_EQ(old.errcode(), 0) << old.body;
    EXPECT_EQ(zucommon::util::ToJson(old.data()),
              R"({"sales":[],"vip_store":[{"label":"CASH","value":100}]})");

    // A shop outside the clerk's rights has no figures.
    const auto c = Post(RptShopSalesAnalysePayInfo, R"({"shop_id":"H2","date_type":"all"})", clerk_);
    ASSERT_EQ(c.errcode(), 0) << c.body;
    EXPECT_EQ(zucommon::util::ToJson(c.data()), R"({"sales":[],"vip_store":[]})");
    // The shop is required: without shop_id the request is refused with 400, even for the
    // administrator.
    EXPECT_EQ(Post(RptShopSalesAnalysePayInfo, R"({"date_type":"all"})", admin_).errcode(), 400);
}

// One receipt, one delivery and one stock adjustment of G1 in W1 on three successive days, all by
// size, so that each kind of movement can be followed through the card by its bill code.
class WarehouseZkTsql : public StockReportsTsql {
protected:
    void SetUp() override {
        StockReportsTsql::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"DictSize", "GoodsColor", "DictColor", "Pureceipt", "PureceiptGoods", "PuReceiptDetail",
                     "DeliveryDetail", "Balance", "BalanceGoods", "BalanceDetail"},
                    {});
        // The size class links G1 to its sizes. DictSize then says which detail column holds which
        // size: S1 is S and S2 is M, and DisplayIndex puts S before M.
        Exec("update dbo.Goods set Size_Class = 'SC' where Goods_No = 'G1'");
        Exec(
            "insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values ('SC', 'S', 'S1', "
            "1), "
            "('SC', 'M', 'S2', 2)");
        Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', 'C01')");
        Exec("insert into dbo.DictColor (ColorID, Color) values ('C01', N'红')");
        // P2 differs from P1 by not being audited. Its 9 pieces would turn the total from 1 into
        // 10 if it counted.
        Exec(
            "insert into dbo.Pureceipt (PureceiptID, Supply_No, Warehouse_No, Receipt_Date, [Type], Posted, "
            "Manual_ID, "
            "Operator) values ('P1', 'S1', 'W1', '2024-05-02', 1, 1, 'M-1', 'U1'), "
            "('P2', 'S1', 'W1', '2024-05-02', 1, 0, null, 'U1')");
        Exec(
            "insert into dbo.PureceiptGoods (PureceiptGoodsID, PureceiptID, Goods_No, Quantity) values "
            "('P1-1', 'P1', 'G1', 3), ('P2-1', 'P2', 'G1', 9)");
        // The detail rows split the bill quantities by size and have to add up to them: 2 + 1 = 3
        // for P1. The delivery does the same with 1 + 2 = 3 and the adjustment with 1 + 0 = 1.
        Exec(
            "insert into dbo.PuReceiptDetail (PuReceiptGoodsID, ColorID, S1, S2) values ('P1-1', 'C01', 2, "
            "1), "
            "('P2-1', 'C01', 9, 0)");
        Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, [Type], Posted) "
            "values "
            "('D9', 'H1', 'W1', '2024-05-03', 1, 1)");
        Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity) values ('D9-1', "
            "'D9', 'G1', 3)");
        Exec(
            "insert into dbo.DeliveryDetail (DeliveryGoodsID, ColorID, S1, S2) values ('D9-1', 'C01', 1, 2)");
        Exec(
            "insert into dbo.Balance (BalanceID, Warehouse_No, Balance_Date, Posted) values ('B1', 'W1', "
            "'2024-05-04', 1)");
        Exec(
            "insert into dbo.BalanceGoods (BalanceGoodsID, BalanceID, Goods_No, Quantity) values ('B1-1', "
            "'B1', 'G1', 1)");
        Exec("insert into dbo.BalanceDetail (BalanceGoodsID, ColorID, S1, S2) values ('B1-1', 'C01', 1, 0)");
    }
    // Builds the filter for G1 in W1 up to the end of May. In the tests, mode 3 gives one row per
    // bill and mode 0 one row per bill, colour and size.
    static std::string Card(const char* mode, const char* begin = "2024-05-01") {
        return std::string(R"({"filter":{"warehouse_id":"W1","goods_id":"G1","date_begin":")") + begin +
               R"(","date_end":"2024-05-31","sum_mode":")" + mode + R"("}})";
    }
};

TEST_F(WarehouseZkTsql, TheCardListsEveryMovementSignedPerSummingMode) {
    // The other party depends on the kind of bill: the supplier for a receipt, the shop for a
    // delivery, and empty text for an adjustment. Names are the short ones. Quantities are signed
    // by direction, so the receipt of 3, the delivery of -3 and the gain of 1 add up to the total
    // of 1.
    const auto a = Post(RptWarehouseZkList, Card("3"), admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_THAT(Rows(a, {"bill_date", "otype", "bill_type", "item_label", "item_code", "item_name",
                         "bill_code", "manual_code", "cuser_name", "quantity", "size"}),
                testing::ElementsAre(
                    "bill_date=2024-05-02 otype=增加 bill_type=厂家来货 item_label=供应商 item_code=S1 "
                    "item_name=甲 bill_code=P1 manual_code=M-1 cuser_name=安娜 quantity=3 size=<absent>",
                    "bill_date=2024-05-03 otype=减少 bill_type=仓库出货 item_label=店铺 item_code=H1 "
                    "item_name=一号 bill_code=D9 manual_code=null cuser_name=null quantity=-3 size=<absent>",
                    // a gain shows as an increase
                    "bill_date=2024-05-04 otype=增加 bill_type=仓库损益 item_label= item_code= item_name= "
                    "bill_code=B1 manual_code=null cuser_name=null quantity=1 size=<absent>"));
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")), R"({"rptcount":3,"quantity":1})");
    EXPECT_EQ(a.extra().at("fixedLeftColumns"), 2);
    EXPECT_EQ(a.extra().at("billidfield"), "bill_code");
    EXPECT_EQ(a.extra().at("navmap").as_object().at("仓库出货"), "client_sale_outbound_detail");
    // The column list has to fit the summing mode: there are no colour or size columns here, in
    // line with the absent size field in the rows.
    std::string fields;
    for (const auto& c : a.extra().at("columns").as_array())
        fields += std::string(c.as_object().at("field").as_string()) + " ";
    EXPECT_EQ(fields,
              "bill_date otype bill_type item_label item_code item_name bill_code manual_code cuser_name "
              "quantity remark ");

    // The expected rows start with D9: the receipt P1, dated on the begin day itself, is not among
    // them. Each size has its own row, and B1 lists M with 0, so sizes without movement are kept.
    const auto s = Post(RptWarehouseZkList, Card("0", "2024-05-02"), admin_);
    ASSERT_EQ(s.errcode(), 0) << s.body;
    EXPECT_THAT(Rows(s, {"bill_code", "color_code", "color_name", "size", "quantity"}),
                testing::ElementsAre("bill_code=D9 color_code=C01 color_name=红 size=S quantity=-1",
                                     "bill_code=D9 color_code=C01 color_name=红 size=M quantity=-2",
                                     "bill_code=B1 color_code=C01 color_name=红 size=S quantity=1",
                                     "bill_code=B1 color_code=C01 color_name=红 size=M quantity=0"));
    const std::string tag(s.extra().at("rpttag").as_string());
    // Offset 3 reaches the last of the four rows above. The warehouse is named again next to the
    // tag.
    const auto next =
        Post(RptWarehouseZkList, R"({"rpttag":")" + tag + R"(","offset":3,"filter":{"warehouse_id":"W1"}})",
             admin_);
    ASSERT_EQ(next.errcode(), 0) << next.body;
    EXPECT_THAT(Rows(next, {"bill_code", "size"}), testing::ElementsAre("bill_code=B1 size=M"));
    EXPECT_TRUE(next.extra().contains("navmap"));
    // Later pages still carry the links to the bills but no longer the layout of the table, which
    // the caller has from the first page.
    EXPECT_FALSE(next.extra().contains("fixedLeftColumns"));

    // The clerk has no warehouse right, and the card answers with an error message in place of an
    // empty list.
    const auto c = Post(RptWarehouseZkList, Card("1"), clerk_);
    EXPECT_EQ(c.errcode(), 500);
    EXPECT_EQ(c.envelope.at("errmsg"), "没有仓库浏览权限");
}

// Members with different home shops, states and birthdays. V1 and V2 belong to H1, and V3 of H2 is
// stopped (停用). V2 has no status at all and must still count as a member.
class ShopVipTsql : public ShopStockReportsTsql {
protected:
    void SetUp() override {
        ShopStockReportsTsql::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"CustomerVip", "VipAddValue"}, {});
        Exec(
            "insert into dbo.CustomerVip (VipID, Customer_ID, vip, [status], Input_Date, BirthDate) values "
            "('1', 'H1', 'V1', N'正常', '2024-05-05', '1990-05-20'), ('2', 'H1', 'V2', null, '2023-01-01', "
            "'1985-12-25'), "
            "('3', 'H2', 'V3', N'停用', '2024-05-06', '1990-05-10')");
        // V2 of H1 buys at H2.
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted, vip_card) values ('K7', 'H2', "
            "'2024-05-07', 1, 'V2')");
        Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice, "
            "BusiManID) values "
            "('K7-1', 'K7', 'G1', 1, 90, 'M2')");
        // A2 lies before May, so it tells the top-ups of the period from those of all time: 120
        // against 320 for H1.
        Exec(
            "insert into dbo.VipAddValue (VipAddValueID, vip, Customer_ID, VipAddValue_Date, Amount, Posted) "
            "values "
            "('A1', 'V1', 'H1', '2024-05-10', 120, 1), ('A2', 'V1', 'H1', '2024-04-10', 200, 1), "
            "('A3', 'V3', 'H2', '2024-05-10', 50, 1)");
    }
};

TEST_F(ShopVipTsql, TheMemberSummaryCountsHomeMembersAndSpendingWhereItHappens) {
    // H2 has no member that counts, as V3 is stopped, yet it gets a row for the 90 spent there.
    // The top-up of V3 is left out of the period's add_amount but is in sum_vip_amount with 50.
    // For H1 fund_amount is 210 + 120 = 330, and the birthday sales are the 210 of V1, born on 20
    // May.
    const auto a = Post(RptShopVipSumList, kMayShopStock, admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    const std::vector<const char*> keys = {
        "shop_id",          "total_count",           "add_count",  "birthday_count",        "sales_amount",
        "sales_bill_count", "birthday_sales_amount", "add_amount", "add_amount_bill_count", "fund_amount",
        "sum_vip_amount"};
    EXPECT_THAT(
        Rows(a, keys),
        testing::ElementsAre(
            // in shop-name order of the database's collation (二 before 一)
            "shop_id=H2 total_count=0 add_count=0 birthday_count=0 sales_amount=90 sales_bill_count=1 "
            "birthday_sales_amount=0 add_amount=0 add_amount_bill_count=0 fund_amount=90 sum_vip_amount=50",
            "shop_id=H1 total_count=2 add_count=1 birthday_count=1 sales_amount=210 sales_bill_count=1 "
            "birthday_sales_amount=210 add_amount=120 add_amount_bill_count=1 fund_amount=330 "
            "sum_vip_amount=320"));
    EXPECT_FALSE(a.extra().contains("total"));
    EXPECT_EQ(a.extra().at("rptcount"), 2);

    // Across the year end; and without an end no member has a birthday.
    const auto y = Post(
        RptShopVipSumList,
        R"({"filter":{"date_type":"custom","begin_date":"2023-12-20","end_date":"2024-01-10"}})", admin_);
    ASSERT_EQ(y.errcode(), 0) << y.body;
    EXPECT_THAT(Rows(y, {"shop_id", "birthday_count"}), testing::ElementsAre("shop_id=H1 birthday_count=1"));
    // An open period has no birthday window, so the count is 0, while the top-ups take in both A1
    // and A2: 120 + 200 = 320.
    const auto all = Post(RptShopVipSumList, R"({"filter":{"date_type":"all","keywords":"一号"}})", admin_);
    ASSERT_EQ(all.errcode(), 0) << all.body;
    EXPECT_THAT(Rows(all, {"shop_id", "birthday_count", "add_amount"}),
                testing::ElementsAre("shop_id=H1 birthday_count=0 add_amount=320"));
}

// The search text and the region hold every statement of the summary to their shops: H1 (一号, R1)
// has members, H2 (R2) only a member's purchase.
TEST_F(ShopVipTsql, EachFilterNarrowsTheSummary) {
    struct Case {
        const char* filter;
        const char* shops;
    };
    // The keyword is matched against the shop's code as well as its names, as the case H1 shows.
    // In May both shops have figures of their own, so each case that expects one shop also checks
    // that the other is left out.
    const Case cases[] = {
        {R"("keywords":"二号")", "H2"}, {R"("keywords":"ZZ")", ""},    {R"("keywords":"H1")", "H1"},
        {R"("region_id":"R2")", "H2"},  {R"("region_id":"R1")", "H1"}, {R"("region_id":"R9")", ""},
    };
    for (const Case& c : cases) {
        const auto a = Post(RptShopVipSumList,
                            std::string(R"({"filter":{"date_type":"custom","begin_date":"2024-05-01",)") +
                                R"("end_date":"2024-05-31",)" + c.filter + "}}",
                            admin_);
        ASSERT_EQ(a.errcode(), 0) << a.body;
        std::string shops;
        for (const auto& row : a.data().as_array())
            shops += (shops.empty() ? "" : " ") + Field(row, "shop_id");
        // The shop ids are joined in the order of the answer, without sorting. That is enough here
        // because no case expects more than one shop.
        EXPECT_EQ(shops, c.shops) << c.filter;
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::report
