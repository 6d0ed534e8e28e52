// The wholesale profit and sales analyses on the T-SQL engine: the installed procedures over
// stand-in bills (sales, customer returns of both line tables, receipts, purchase returns, plan
// costs), through their list handlers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_profit.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_sales_analyse.h"
#include "httpsrv/vantoq/httppost/report/report_rows.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

// The request body for May 2024 that most cases share. Both ends of the range count: D6, dated
// 2024-05-31, is in every May report, while D5, dated 2024-06-02, is not.
constexpr const char* kMayWholesale =
    R"({"filter":{"date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31"}})";

// Every test starts from the same small set of bills, and the expected figures are worked out by
// hand from them. Changing one quantity, price or flag in SetUp therefore moves the figures of
// several tests at once. A test that needs other bills adds them itself, as the one with D7 and D8
// does.
class WholesaleReportsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here. Without this check the inserts below would run although the base
        // did not finish its set-up.
        if (IsSkipped() || HasFatalFailure()) return;
        ::common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        // The tables are emptied before each test, because the reports sum whatever they find:
        // bills left by an earlier test, such as D7 and D8, would be added to the figures of the
        // next one.
        EmptyTables(
            {"Delivery", "DeliveryGoods", "Pureceipt", "PureceiptGoods", "PuReceiptSSGoods", "PuReturn",
             "PuReturnGoods", "Customer", "Goods", "Supply", "Plan", "RightBrand", "[Right]"},
            {"ztuser", "rpttable"});
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        // U1 alone gets an administrator row. U2 has none, which is what the cases about the cost
        // columns depend on.
        Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 1)");
        // U1 holds the entry for all brands and U2 only B2. The brand analysis reads this
        // difference: the same request gives U1 two rows and U2 one.
        Exec("insert into dbo.RightBrand (UserNo, Brand) values ('U1', N'全部'), ('U2', 'B2')");
        // C3 is an own shop (自营), so its bill D2 stays out of the reports unless a request sets
        // include_self_customer. It shares region R1 with C1, so a region filter on R1 that
        // returns C1 alone also shows that C3 is left out.
        Exec(
            "insert into dbo.Customer (Customer_ID, Customer_Na, abbrev, Mathod, Region) values "
            "('C1', N'一号公司', N'一号', N'批发', 'R1'), ('C2', N'二号公司', N'二号', N'加盟', 'R2'), "
            "('C3', N'自营店', N'自营', N'自营', 'R1')");
        Exec(
            "insert into dbo.Supply (Supply_No, Supply_Na, Supply_Abv, Region) values "
            "('S1', N'甲厂', N'甲', 'SR1'), ('S2', N'乙厂', N'乙', 'SR2')");
        // The goods cover the three states of the shutout flag: 0 for G1 and G2, null for G3,
        // which must count like 0, and 1 for G4, which some reports count and others leave out.
        // Brand and supplier run in parallel, B1 with S1 and B2 with S2, so reports grouped by
        // either one give the same sums.
        Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, HelpRemember, Brand, Supply_No, shutout) values "
            "('G1', N'衬衫', 'CS', 'B1', 'S1', 0), ('G2', N'裤子', 'KZ', 'B2', 'S2', 0), "
            "('G3', N'外套', 'WT', 'B1', 'S1', null), ('G4', N'旧款', 'JK', 'B2', 'S2', 1)");
        // Only G1 and G2 have a plan cost. G3 and G4 are left without one to show what a missing
        // cost does, and the reports differ in that: the profit by goods shows a profit of 0, the
        // sales analysis a cost of 0.
        Exec("insert into dbo.[Plan] (Goods_No, MachiningPrice) values ('G1', 75), ('G2', 20)");
        // D1 counts; D2 is a shop's own, D3 a transfer, D4 not audited, D5 outside May.
        Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, [Type], Posted, Saleman) "
            "values "
            "('D1', 'C1', '2024-05-02 15:00', 1, 1, 'M1'), ('D2', 'C3', '2024-05-02', 1, 1, 'M1'), "
            "('D3', 'C1', '2024-05-02', 3, 1, 'M1'), ('D4', 'C1', '2024-05-02', 1, 0, 'M1'), "
            "('D5', 'C2', '2024-06-02', 1, 1, 'M2'), ('D6', 'C2', '2024-05-31', 1, 1, 'M2')");
        // D1 comes to 5 x 100 + 2 x 50 + 1 x 10 = 610 and D6 to 40. The bills D2 to D5 each carry
        // 9 pieces of G2 at 99, so if one of them were counted by mistake, the G2 amount would
        // jump from 40 to 931.
        Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('D1-1', 'D1', 'G1', 5, 100), ('D1-2', 'D1', 'G3', 2, 50), ('D1-3', 'D1', 'G4', 1, 10), "
            "('D2-1', 'D2', 'G2', 9, 99), ('D3-1', 'D3', 'G2', 9, 99), ('D4-1', 'D4', 'G2', 9, 99), "
            "('D5-1', 'D5', 'G2', 9, 99), ('D6-1', 'D6', 'G2', 1, 40)");
        // R1 a customer return (its lines in both families), P1 a supplier receipt.
        Exec(
            "insert into dbo.Pureceipt (PureceiptID, Customer_ID, Supply_No, Receipt_Date, [Type], Posted, "
            "Saleman) "
            "values ('R1', 'C1', null, '2024-05-03', 3, 1, 'M1'), ('P1', null, 'S1', '2024-05-04', 1, 1, "
            "null), "
            "('P2', null, 'S1', '2024-05-04', 1, 0, null)");
        // The return R1 has different quantities in the two line tables, 1 piece here and 2 in
        // PureceiptGoods. The return amount of a report, 100 or 200, thus tells which table it has
        // read.
        Exec(
            "insert into dbo.PuReceiptSSGoods (PuReceiptSSGoodsID, PureceiptID, Goods_No, Quantity, "
            "BalancePrice) "
            "values ('R1-1', 'R1', 'G1', 1, 100)");
        // P1 brings in 10 x 60 = 600 of G1. P2 has the same line but is not posted, so a purchase
        // figure that is 600 too high means that the posted flag was ignored.
        Exec(
            "insert into dbo.PureceiptGoods (PureceiptGoodsID, PureceiptID, Goods_No, Quantity, UnitPrice, "
            "BalancePrice) values ('R1-1', 'R1', 'G1', 2, 100, 100), ('P1-1', 'P1', 'G1', 10, 60, 60), "
            "('P2-1', 'P2', 'G1', 10, 60, 60)");
        Exec(
            "insert into dbo.PuReturn (PuReturnID, Supply_No, Receipt_Date, Posted) values ('Q1', 'S1', "
            "'2024-05-05', 1)");
        // The purchase return takes off 2 x 60 = 120, which leaves net purchases of 600 - 120 =
        // 480 for G1, the base of its cost profit rate.
        Exec(
            "insert into dbo.PuReturnGoods (PuReturnGoodsID, PuReturnID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('Q1-1', 'Q1', 'G1', 2, 60)");
        // The two values go to Post as its third argument, so each request chooses whose rights
        // apply.
        admin_ = LogIn("U1");
        clerk_ = LogIn("U2");
    }
    // The version override lives outside the fixture object, and one test leaves it at 635, so it
    // is taken back here. GoogleTest calls TearDown even when SetUp was skipped or failed, so
    // nothing here may rely on the inserts having run.
    void TearDown() override {
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    // Turns each row of a reply into one line of key=value pairs in the order of the keys given.
    // Columns that are not named are not compared, so a report may gain a column without breaking
    // these cases.
    static std::vector<std::string> Rows(const Answer& a, const std::vector<const char*>& keys) {
        return RowLines(a.data(), keys);
    }
    std::string admin_, clerk_;
};

// object_id gives NULL for a name that does not exist, so a missing procedure yields no row and an
// empty optional. EXPECT rather than ASSERT lets one run report all missing names.
TEST_F(WholesaleReportsTsql, TheInstallerCreatesEveryProcedure) {
    for (const char* name :
         {"p_rpt_pf_profit_by_goods_list", "p_rpt_pf_profit_by_customer_list",
          "p_rpt_pf_profit_by_supplier_list", "p_rpt_pf_profit_by_salesman_list",
          "p_rpt_pf_profit_by_brand_list", "p_rpt_pf_sales_analyse_by_goods_list",
          "p_rpt_pf_sales_analyse_by_customer_list", "p_rpt_pf_sales_analyse_by_supplier_list",
          "p_rpt_pf_sales_analyse_by_salesman_list", "p_rpt_pf_sales_analyse_by_brand_list",
          "p_rpt_pf_sales_detail_by_brand_list", "p_rpt_pf_sales_detail_by_goods_list"})
        EXPECT_TRUE(Db().QueryScalar("select 1 from sys.objects where object_id = object_id(?)", App(name))
                        .has_value())
            << name;
}

// Each filter of the profit and sales analyses narrows its report by its own column: a value that
// matches and one that does not.
TEST_F(WholesaleReportsTsql, EachFilterNarrowsItsReport) {
    // Each case holds the report, one member of the filter object, the key column to read and the
    // keys expected in row order, parted by a blank; the empty text stands for no rows. The pairs
    // matter: a filter that is ignored fails the case that matches nothing, and one that excludes
    // everything fails the case that matches. The keywords of the goods reports are tried on the
    // name ("衬" finds G1) and on HelpRemember ("KZ" finds G2).
    const std::vector<FilterCase> cases = {
        {RptPfProfitByGoodsList, R"("keywords":"衬")", "goods_code", "G1"},
        {RptPfProfitByGoodsList, R"("keywords":"帽")", "goods_code", ""},
        {RptPfProfitByGoodsList, R"("brand_id":"B1")", "goods_code", "G1 G3"},
        {RptPfProfitByGoodsList, R"("brand_id":"B9")", "goods_code", ""},
        {RptPfProfitByCustomerList, R"("keywords":"一号")", "customer_code", "C1"},
        {RptPfProfitByCustomerList, R"("keywords":"三号")", "customer_code", ""},
        {RptPfProfitByCustomerList, R"("region_id":"R2")", "customer_code", "C2"},
        {RptPfProfitByCustomerList, R"("region_id":"R9")", "customer_code", ""},
        {RptPfProfitBySupplierList, R"("keywords":"甲")", "supplier_code", "S1"},
        {RptPfProfitBySupplierList, R"("keywords":"丙")", "supplier_code", ""},
        {RptPfProfitBySupplierList, R"("region_id":"SR2")", "supplier_code", "S2"},
        {RptPfProfitBySupplierList, R"("region_id":"SR9")", "supplier_code", ""},
        {RptPfProfitBySalesmanList, R"("keywords":"M2")", "salesman_code", "M2"},
        {RptPfProfitBySalesmanList, R"("keywords":"M9")", "salesman_code", ""},
        {RptPfProfitByBrandList, R"("keywords":"B1")", "brand_code", "B1"},
        {RptPfProfitByBrandList, R"("keywords":"B9")", "brand_code", ""},
        {RptPfSalesAnalyseByGoodsList, R"("keywords":"KZ")", "goods_code", "G2"},
        {RptPfSalesAnalyseByGoodsList, R"("keywords":"ZZ")", "goods_code", ""},
        {RptPfSalesAnalyseByGoodsList, R"("brand_id":"B2")", "goods_code", "G2 G4"},
        {RptPfSalesAnalyseByGoodsList, R"("brand_id":"B9")", "goods_code", ""},
        {RptPfSalesAnalyseByCustomerList, R"("keywords":"二号")", "customer_code", "C2"},
        {RptPfSalesAnalyseByCustomerList, R"("keywords":"三号")", "customer_code", ""},
        {RptPfSalesAnalyseByCustomerList, R"("region_id":"R1")", "customer_code", "C1"},
        {RptPfSalesAnalyseByCustomerList, R"("region_id":"R9")", "customer_code", ""},
        {RptPfSalesAnalyseBySupplierList, R"("keywords":"乙")", "supplier_code", "S2"},
        {RptPfSalesAnalyseBySupplierList, R"("keywords":"丙")", "supplier_code", ""},
        {RptPfSalesAnalyseBySupplierList, R"("region_id":"SR1")", "supplier_code", "S1"},
        {RptPfSalesAnalyseBySupplierList, R"("region_id":"SR9")", "supplier_code", ""},
        {RptPfSalesAnalyseBySalesmanList, R"("keywords":"M1")", "salesman_code", "M1"},
        {RptPfSalesAnalyseBySalesmanList, R"("keywords":"M9")", "salesman_code", ""},
        {RptPfSalesAnalyseBySalesmanList, R"("customer_id":"C2")", "salesman_code", "M2"},
        {RptPfSalesAnalyseBySalesmanList, R"("customer_id":"C9")", "salesman_code", ""},
        {RptPfSalesAnalyseByBrandList, R"("keywords":"B1")", "brand", "B1"},
        {RptPfSalesAnalyseByBrandList, R"("keywords":"B9")", "brand", ""},
        {RptPfSalesAnalyseByBrandList, R"("brand_id":"B2")", "brand", "B2"},
        {RptPfSalesAnalyseByBrandList, R"("brand_id":"B9")", "brand", ""},
        {RptPfSalesDetailByBrandList, R"("keywords":"B2")", "brand", "B2"},
        {RptPfSalesDetailByBrandList, R"("keywords":"B9")", "brand", ""},
        {RptPfSalesDetailByBrandList, R"("brand_id":"B1")", "brand", "B1"},
        {RptPfSalesDetailByBrandList, R"("brand_id":"B9")", "brand", ""},
        {RptPfSalesDetailByGoodsList, R"("keywords":"衬")", "goods_code", "G1"},
        {RptPfSalesDetailByGoodsList, R"("keywords":"帽")", "goods_code", ""},
        {RptPfSalesDetailByGoodsList, R"("goods_id":"G3")", "goods_code", "G3"},
        {RptPfSalesDetailByGoodsList, R"("goods_id":"G9")", "goods_code", ""},
    };
    // The requests are sent as U1, who has all brands, so a row can be missing only because of the
    // filter under test and not because of a brand right.
    ExpectEachFilterNarrows(
        cases, [&](ReplyFunc report, const std::string& body) { return Post(report, body, admin_); });

    // A text filter given as a list reads as the empty text: the report without that condition.
    const auto listed =
        Post(RptPfProfitByGoodsList,
             R"({"filter":{"date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31",)"
             R"("keywords":["衬"]}})",
             admin_);
    ASSERT_EQ(listed.errcode(), 0) << listed.body;
    // The comparison would fail if the list were read as a condition: "衬" on its own leaves G1,
    // whereas the plain May report has G1 to G4.
    EXPECT_EQ(Rows(listed, {"goods_code"}),
              Rows(Post(RptPfProfitByGoodsList, kMayWholesale, admin_), {"goods_code"}));
}

// Covers the profit by goods in both sources of customer returns. The first request reads the
// returns under the version set in SetUp; the second switches to 635 and expects the same bill R1
// to weigh twice as much.
TEST_F(WholesaleReportsTsql, ProfitByGoodsSetsNetSalesAgainstNetPurchasesAtPlanCost) {
    const auto a = Post(RptPfProfitByGoodsList, kMayWholesale, admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // For G1 the sales are 5 x 100 = 500 less a return of 100, so 400, and the purchases 600 - 120
    // = 480. The 4 net pieces cost 4 x 75 = 300, which leaves a profit of 100. The rates are 100 /
    // 480 = 20.83 and 100 / 400 = 25. G2 has no purchases to divide by, so its cost profit rate is
    // 0 although it earns 20.
    EXPECT_THAT(
        Rows(a, {"goods_code", "outbound_amount", "return_amount", "fact_sales_amount", "purch_fact_amount",
                 "profit", "cost_profit_rate", "sales_profit_rate"}),
        testing::ElementsAre(
            "goods_code=G1 outbound_amount=500 return_amount=100 fact_sales_amount=400 purch_fact_amount=480 "
            "profit=100 cost_profit_rate=20.83 sales_profit_rate=25",
            "goods_code=G2 outbound_amount=40 return_amount=0 fact_sales_amount=40 purch_fact_amount=0 "
            "profit=20 cost_profit_rate=0 sales_profit_rate=50",
            // no plan cost: no profit
            "goods_code=G3 outbound_amount=100 return_amount=0 fact_sales_amount=100 purch_fact_amount=0 "
            "profit=0 cost_profit_rate=0 sales_profit_rate=0",
            // shut out: its outbound still counts
            "goods_code=G4 outbound_amount=10 return_amount=0 fact_sales_amount=10 purch_fact_amount=0 "
            "profit=0 cost_profit_rate=0 sales_profit_rate=0"));
    // The total adds up the rows: 100 + 20 + 0 + 0 = 120 of profit and 400 + 40 + 100 + 10 = 550
    // of sales.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")), R"({"profit":120,"fact_sales_amount":550})");
    EXPECT_EQ(a.extra().at("rptcount"), 4);

    // On 635 the customer returns come from the receipt lines.
    ::common::dbutil::SetErpVersionForTest(std::string("635"));
    const auto b = Post(RptPfProfitByGoodsList, R"({"filter":{"keywords":"衬"}})", admin_);
    ASSERT_EQ(b.errcode(), 0) << b.body;
    // With the 2 pieces of PureceiptGoods returned, 3 remain: 300 of sales less 3 x 75 = 225 of
    // cost gives 75. The request names no dates, which changes nothing here, since the counted
    // bills of G1 are all in May.
    EXPECT_THAT(Rows(b, {"goods_code", "return_amount", "profit"}),
                testing::ElementsAre("goods_code=G1 return_amount=200 profit=75"));
}

// The grouped profit reports follow other rules than the one by goods. Goods without a plan cost
// count with a cost of 0, so G3 adds its full 100 to the profit, and the shut-out G4 is left out
// altogether.
TEST_F(WholesaleReportsTsql, ProfitBySupplierBrandCustomerAndSalesman) {
    const auto s = Post(RptPfProfitBySupplierList, kMayWholesale, admin_);
    ASSERT_EQ(s.errcode(), 0) << s.body;
    // S1 sums G1 and G3: 400 + 100 = 500 of sales less 300 of cost is 200, with rates of 200 / 480
    // = 41.67 and 200 / 500 = 40. S2 has G2 alone; with G4 it would show 50 instead of 40.
    EXPECT_THAT(Rows(s, {"supplier_code", "supplier_name", "fact_sales_amount", "purch_fact_amount", "profit",
                         "cost_profit_rate", "sales_profit_rate"}),
                testing::ElementsAre(
                    "supplier_code=S1 supplier_name=甲厂 fact_sales_amount=500 purch_fact_amount=480 "
                    "profit=200 cost_profit_rate=41.67 sales_profit_rate=40",
                    "supplier_code=S2 supplier_name=乙厂 fact_sales_amount=40 purch_fact_amount=0 "
                    "profit=20 cost_profit_rate=0 sales_profit_rate=50"));
    const auto b = Post(RptPfProfitByBrandList, kMayWholesale, admin_);
    ASSERT_EQ(b.errcode(), 0) << b.body;
    EXPECT_THAT(Rows(b, {"brand_code", "fact_sales_amount", "purch_fact_amount", "profit"}),
                testing::ElementsAre("brand_code=B1 fact_sales_amount=500 purch_fact_amount=480 profit=200",
                                     "brand_code=B2 fact_sales_amount=40 purch_fact_amount=0 profit=20"));
    const auto c = Post(RptPfProfitByCustomerList, kMayWholesale, admin_);
    ASSERT_EQ(c.errcode(), 0) << c.body;
    // C1 bought for 610 and returned 100; without the 10 of G4 this leaves 500. C3 has no row,
    // because its only bill is that of an own shop.
    EXPECT_THAT(
        Rows(c, {"customer_code", "customer_name", "fact_sales_amount", "profit"}),
        testing::ElementsAre("customer_code=C1 customer_name=一号公司 fact_sales_amount=500 profit=200",
                             "customer_code=C2 customer_name=二号公司 fact_sales_amount=40 profit=20"));
    // The sales total is 540 here against 550 in the report by goods for the same month. The
    // difference is the 10 of G4.
    EXPECT_EQ(zucommon::util::ToJson(c.extra().at("total")), R"({"profit":220,"fact_sales_amount":540})");
    const auto m =
        Post(RptPfProfitBySalesmanList, R"({"filter":{"date_type":"custom","begin_date":"2024-05-01",
        "end_date":"2024-05-31","order_type":"fact_sales_amount_asc"}})",
             admin_);
    ASSERT_EQ(m.errcode(), 0) << m.body;
    // The fixture stores no name for M1 or M2, so the name column shows the code.
    EXPECT_THAT(Rows(m, {"salesman_code", "salesman_name", "fact_sales_amount", "profit"}),
                testing::ElementsAre("salesman_code=M1 salesman_name=M1 fact_sales_amount=500 profit=200",
                                     "salesman_code=M2 salesman_name=M2 fact_sales_amount=40 profit=20"));
}

TEST_F(WholesaleReportsTsql, SalesAnalysesWithCostAndMargin) {
    const auto g = Post(RptPfSalesAnalyseByGoodsList, kMayWholesale, admin_);
    ASSERT_EQ(g.errcode(), 0) << g.body;
    // The cost is the net quantity times the plan cost: 4 x 75 = 300 for G1, hence a margin of 100
    // / 400. G3 and G4 have no plan cost, so their cost is 0 and their margin 100.00%, where the
    // profit report by goods shows a profit of 0 for them.
    EXPECT_THAT(Rows(g, {"goods_code", "sales_quantity", "return_quantity", "fact_quantity", "fact_amount",
                         "cost_amount", "gross_profit", "gross_margin"}),
                testing::ElementsAre(
                    "goods_code=G1 sales_quantity=5 return_quantity=1 fact_quantity=4 fact_amount=400 "
                    "cost_amount=300 gross_profit=100 gross_margin=25.00%",
                    "goods_code=G2 sales_quantity=1 return_quantity=0 fact_quantity=1 fact_amount=40 "
                    "cost_amount=20 gross_profit=20 gross_margin=50.00%",
                    "goods_code=G3 sales_quantity=2 return_quantity=0 fact_quantity=2 fact_amount=100 "
                    "cost_amount=0 gross_profit=100 gross_margin=100.00%",
                    "goods_code=G4 sales_quantity=1 return_quantity=0 fact_quantity=1 fact_amount=10 "
                    "cost_amount=0 gross_profit=10 gross_margin=100.00%"));
    // Sales and returns are summed apart before the net: 9 pieces sold less 1 returned gives 8,
    // and 650 - 100 = 550. The gross profit is 550 - 320 = 230.
    EXPECT_EQ(
        zucommon::util::ToJson(g.extra().at("total")),
        R"({"fact_quantity":8,"fact_amount":550,"sales_quantity":9,"sales_amount":650,"return_quantity":1,)"
        R"("return_amount":100,"cost_amount":320,"gross_profit":230})");
    EXPECT_EQ(g.extra().at("show_cost"), true);

    // Every customer with include_self_customer.
    const auto all = Post(RptPfSalesAnalyseByGoodsList,
                          R"({"filter":{"include_self_customer":1,"keywords":"裤"}})", admin_);
    ASSERT_EQ(all.errcode(), 0) << all.body;
    // The 19 pieces are 9 from the own shop's D2, 9 from D5, which counts because the request has
    // no dates, and 1 from D6. The transfer D3 and the unaudited D4 stay out even with this
    // switch.
    EXPECT_THAT(Rows(all, {"goods_code", "sales_quantity"}),
                testing::ElementsAre("goods_code=G2 sales_quantity=19"));

    const auto c =
        Post(RptPfSalesAnalyseByCustomerList,
             R"({"filter":{"date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31",)"
             R"("order_type":"sales_amount_desc"}})",
             admin_);
    ASSERT_EQ(c.errcode(), 0) << c.body;
    // C1 keeps the 10 of G4 in this report: 610 - 100 = 510, less 300 of cost is 210, and 210 /
    // 510 = 41.18%. The profit report by customer has 500 for the same bills.
    EXPECT_THAT(
        Rows(c, {"customer_code", "customer_name", "fact_amount", "gross_margin"}),
        testing::ElementsAre("customer_code=C1 customer_name=一号公司 fact_amount=510 gross_margin=41.18%",
                             "customer_code=C2 customer_name=二号公司 fact_amount=40 gross_margin=50.00%"));
    const auto s = Post(RptPfSalesAnalyseBySupplierList, kMayWholesale, admin_);
    ASSERT_EQ(s.errcode(), 0) << s.body;
    EXPECT_THAT(Rows(s, {"supplier_code", "supplier_name", "fact_amount", "cost_amount"}),
                testing::ElementsAre("supplier_code=S1 supplier_name=甲厂 fact_amount=500 cost_amount=300",
                                     "supplier_code=S2 supplier_name=乙厂 fact_amount=50 cost_amount=20"));
    // The rows by supplier carry cost_amount, yet the total leaves it out, even for the
    // administrator.
    EXPECT_FALSE(s.extra().at("total").as_object().contains("cost_amount"));
    const auto m = Post(RptPfSalesAnalyseBySalesmanList, kMayWholesale, admin_);
    ASSERT_EQ(m.errcode(), 0) << m.body;
    // Sales bills and return bills are counted apart: M1 has D1 and R1, M2 only D6.
    EXPECT_THAT(Rows(m, {"salesman_code", "bill_count", "return_bill_count", "fact_amount"}),
                testing::ElementsAre("salesman_code=M1 bill_count=1 return_bill_count=1 fact_amount=510",
                                     "salesman_code=M2 bill_count=1 return_bill_count=0 fact_amount=40"));

    // Without the cost right (U2 is no administrator and has no role).
    const auto bare = Post(RptPfSalesAnalyseByGoodsList, kMayWholesale, clerk_);
    ASSERT_EQ(bare.errcode(), 0) << bare.body;
    // Field answers with this mark when the key is missing, so the check asks for the column to be
    // gone and not merely 0 or null. The flag and the total below must agree with it, or the total
    // would still give the profit away.
    EXPECT_EQ(Field(bare.data().as_array()[0], "gross_margin"), "<absent>");
    EXPECT_EQ(bare.extra().at("show_cost"), false);
    EXPECT_FALSE(bare.extra().at("total").as_object().contains("gross_profit"));
}

// The customer and salesman analyses sum each bill's lines first: a bill counts once however many
// lines it has, and not at all when none of its goods is known; blanks after a key do not part it.
TEST_F(WholesaleReportsTsql, BillsCountOnceAndOnlyWithKnownGoods) {
    // D7 is stored with a blank after the customer and the salesman code and must still join C1
    // and M1. D8 sells only G9, which is not among the goods.
    Exec(
        "insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, [Type], Posted, Saleman) values "
        "('D7', 'C1 ', '2024-05-20', 1, 1, 'M1 '), ('D8', 'C2', '2024-05-21', 1, 1, 'M2')");
    Exec(
        "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) values "
        "('D7-1', 'D7', 'G1', 1, 100), ('D7-2', 'D7', 'G2', 2, 10), ('D8-1', 'D8', 'G9', 5, 100)");
    const auto m = Post(RptPfSalesAnalyseBySalesmanList, kMayWholesale, admin_);
    ASSERT_EQ(m.errcode(), 0) << m.body;
    // M1 has two bills, D1 and D7, though they hold five lines between them. The quantity is 8 + 3
    // = 11, and the cost is 300 from before plus 1 x 75 + 2 x 20 = 415. M2 stays at one bill,
    // because D8 does not count.
    EXPECT_THAT(Rows(m, {"salesman_code", "bill_count", "return_bill_count", "sales_quantity", "cost_amount"}),
                testing::ElementsAre(
                    "salesman_code=M1 bill_count=2 return_bill_count=1 sales_quantity=11 cost_amount=415",
                    "salesman_code=M2 bill_count=1 return_bill_count=0 sales_quantity=1 cost_amount=20"));
    const auto c = Post(RptPfSalesAnalyseByCustomerList, kMayWholesale, admin_);
    ASSERT_EQ(c.errcode(), 0) << c.body;
    // D7 adds 100 + 2 x 10 = 120 to the 510 of C1. Were D8 counted, C2 would show 540 instead of
    // 40.
    EXPECT_THAT(Rows(c, {"customer_code", "sales_quantity", "fact_amount"}),
                testing::ElementsAre("customer_code=C1 sales_quantity=11 fact_amount=630",
                                     "customer_code=C2 sales_quantity=1 fact_amount=40"));
}

TEST_F(WholesaleReportsTsql, TheAbbreviationSettingNamesAndOrdersCustomers) {
    // With this setting the abbreviation takes the place of the customer's name in the reports.
    // The sort by name has to follow the text that is shown, which the order below checks.
    Configure([](::common::config::Config& c) { c.custom.customer_abbrev_as_name = true; });
    const auto a =
        Post(RptPfSalesAnalyseByCustomerList, R"({"filter":{"order_type":"customer_name_asc"}})", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_THAT(
        Rows(a, {"customer_code", "customer_name"}),
        // in the order of the database's collation (pinyin: 二 er before 一 yi)
        testing::ElementsAre("customer_code=C2 customer_name=二号", "customer_code=C1 customer_name=一号"));
    const auto d = Post(RptPfSalesDetailByGoodsList, R"({"filter":{"goods_id":"G3"}})", admin_);
    ASSERT_EQ(d.errcode(), 0) << d.body;
    // G3 was sold on D1 only, so the detail has a single row, and it bears the abbreviation 一号
    // instead of 一号公司.
    EXPECT_THAT(Rows(d, {"customer_name"}), testing::ElementsAre("customer_name=一号"));
    // The goods report takes the setting and shows no customer.
    EXPECT_EQ(Post(RptPfProfitByGoodsList, "{}", admin_).errcode(), 0);
}

// The same user is used on both sides of the rule: U2, who may see B2 only, gets one row from the
// brand analysis but receives the B1 rows of the detail report when asking for them.
TEST_F(WholesaleReportsTsql, BrandRightsLimitTheBrandAnalysisAndNotTheDetails) {
    const auto a = Post(RptPfSalesAnalyseByBrandList, kMayWholesale, admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // B2 holds G2 and G4: 40 + 10 = 50 of sales less 20 of cost is 30, hence 60.00%.
    EXPECT_THAT(Rows(a, {"brand", "fact_amount", "gross_margin"}),
                testing::ElementsAre("brand=B1 fact_amount=500 gross_margin=40.00%",
                                     "brand=B2 fact_amount=50 gross_margin=60.00%"));
    const auto u2 = Post(RptPfSalesAnalyseByBrandList, kMayWholesale, clerk_);
    ASSERT_EQ(u2.errcode(), 0) << u2.body;
    EXPECT_THAT(Rows(u2, {"brand", "fact_amount"}), testing::ElementsAre("brand=B2 fact_amount=50"));

    const auto d = Post(RptPfSalesDetailByBrandList,
                        R"({"filter":{"brand_id":"B1","order_type":"bill_date_desc"}})", clerk_);
    ASSERT_EQ(d.errcode(), 0) << d.body;
    // The sale of 2 May and the return of 3 May are separate rows, so a day with a return only has
    // a negative net amount. The 600 are the B1 lines of D1, 500 + 100, without the 10 of G4.
    EXPECT_THAT(
        Rows(d, {"brand", "customer_id", "bill_date", "sales_amount", "return_amount", "fact_amount"}),
        testing::ElementsAre(
            "brand=B1 customer_id=C1 bill_date=2024-05-03 sales_amount=0 return_amount=100 fact_amount=-100",
            "brand=B1 customer_id=C1 bill_date=2024-05-02 sales_amount=600 return_amount=0 fact_amount=600"));
    const auto gd = Post(RptPfSalesDetailByGoodsList,
                         R"({"filter":{"goods_id":"G1","order_type":"bill_date_desc"}})", admin_);
    ASSERT_EQ(gd.errcode(), 0) << gd.body;
    // On the day of the return both profit and amount are negative, -25 and -100, so the margin is
    // still 25.00%.
    EXPECT_THAT(
        Rows(gd, {"goods_code", "customer_name", "bill_date", "fact_quantity", "gross_margin"}),
        testing::ElementsAre(
            "goods_code=G1 customer_name=一号公司 bill_date=2024-05-03 fact_quantity=-1 gross_margin=25.00%",
            "goods_code=G1 customer_name=一号公司 bill_date=2024-05-02 fact_quantity=5 gross_margin=25.00%"));
    EXPECT_TRUE(gd.extra().at("total").as_object().contains("cost_amount"));
}

// Walks one run through its pages: the first request creates it and returns its tag, and later
// requests pass the tag to read on in the stored rows. The steps depend on that order, since each
// later one uses the tag of the first.
TEST_F(WholesaleReportsTsql, PagesColumnsAndTheWholeFilter) {
    const auto first =
        Post(RptPfSalesAnalyseByGoodsList, R"({"limit":1,"offset":40,"outfields":["goods_code"]})", admin_);
    ASSERT_EQ(first.errcode(), 0) << first.body;
    // Without a tag a new run begins at its first row, whatever offset was asked for; the offset
    // of 40 is only repeated in the reply. The columns ordidx and rptid come along although
    // outfields does not name them.
    EXPECT_EQ(zucommon::util::ToJson(first.data()), R"([{"goods_code":"G1","ordidx":1,"rptid":1}])");
    EXPECT_EQ(first.extra().at("offset"), 40);
    EXPECT_EQ(first.extra().at("rptcount"), 4);
    const std::string tag(first.extra().at("rpttag").as_string());

    const auto second =
        Post(RptPfSalesAnalyseByGoodsList,
             R"({"limit":2,"offset":1,"rpttag":")" + tag + R"(","outfields":["goods_code"]})", admin_);
    ASSERT_EQ(second.errcode(), 0) << second.body;
    EXPECT_EQ(zucommon::util::ToJson(second.data()),
              R"([{"goods_code":"G2","ordidx":2,"rptid":2},{"goods_code":"G3","ordidx":3,"rptid":3}])");
    // The row count is sent with the first page only, so a client has to keep it.
    EXPECT_FALSE(second.extra().contains("rptcount"));
    const auto rest =
        Post(RptPfSalesAnalyseByGoodsList, R"({"limit":-1,"offset":3,"rpttag":")" + tag + R"("})", admin_);
    ASSERT_EQ(rest.errcode(), 0) << rest.body;
    // A limit of -1 takes all rows from the offset on: 4 rows less the 3 skipped leaves one.
    EXPECT_EQ(rest.data().as_array().size(), 1u);

    // Another user's tag starts a run of its own.
    const auto other =
        Post(RptPfSalesAnalyseByGoodsList, R"({"offset":1,"rpttag":")" + tag + R"("})", clerk_);
    ASSERT_EQ(other.errcode(), 0) << other.body;
    // U2 gets a fresh run with a tag of its own, flagged by reset, instead of the rows that were
    // computed for U1.
    EXPECT_EQ(other.extra().at("reset"), true);
    EXPECT_NE(std::string(other.extra().at("rpttag").as_string()), tag);

    // The procedure takes no whole filter: asked for one, the report reads the filters one by one.
    const auto whole =
        Post(RptPfProfitByBrandList, R"({"one_filter":true,"filter":{"keywords":"B"}})", admin_);
    const auto named = Post(RptPfProfitByBrandList, R"({"filter":{"keywords":"B"}})", admin_);
    ASSERT_EQ(whole.errcode(), 0) << whole.body;
    EXPECT_EQ(whole.extra().at("rptcount"), named.extra().at("rptcount"));

    // The procedure itself refuses a tag that is not 32 hexadecimal digits before it names a table.
    for (const char* tag : {"0123456789abcdef0123456789abcde'", "0123456789abcdef0123456789abcdeg", "abc"}) {
        // The first two tags are 32 characters long, so a check of the length alone would let them
        // pass; the third is too short. The tag is bound as a parameter and thus reaches the
        // procedure exactly as written.
        try {
            Db().Exec("exec " + App("p_rpt_pf_profit_by_brand_list") + " @userid = 'U1', @rpttag = ?",
                      std::string(tag));
            ADD_FAILURE() << tag;
        } catch (const ::common::dbutil::DbError& e) {
            // The message is compared as well, because a DbError from some other cause, such as a
            // missing procedure, must not pass for the refusal.
            EXPECT_THAT(e.what(), testing::HasSubstr("Rpttag不能包含特殊字符")) << tag;
        }
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::report
