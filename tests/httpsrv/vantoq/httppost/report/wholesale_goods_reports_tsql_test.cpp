// The wholesale goods and customer reports on the T-SQL engine: the sales rank, purchase-sale-stock
// and the customer analysis, through their list handlers over stand-in bills, purchases, stock and
// closings.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_goods.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_receipt.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_wholesales.h"
#include "httpsrv/vantoq/httppost/report/report_rows.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

using testing::ElementsAre;

// A whole request body, not a fragment: May 2024 with both end dates and no order_type, so a
// report posted with it runs in its default order. The bills dated April and June in the seed fall
// outside it on either side.
constexpr const char* kMayWholesaleGoods =
    R"({"filter":{"date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31"}})";

// Seeds one small set of bills that the tests then query by posting request bodies to the report
// handlers as one of two users. U1 has the all-warehouses and all-brands rights, U2 only warehouse
// W2 and brand B2. The expected figures are sums over this seed, so a changed quantity, price or
// date here shifts totals in several tests. Each test starts from the same rows and adds what it
// alone needs.
class WholesaleGoodsReportsTsql : public testsupport::HandlerTsqlTest {
protected:
    // The order matters: the base opens the way to the database, the version is set, the tables
    // are emptied, the rows go in, and the users log in last, when their rows exist.
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns only from that function. Without
        // this check the inserts below would still run with no usable database behind them.
        if (IsSkipped() || HasFatalFailure()) return;
        ::common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        // Rows left from elsewhere would enter the sums, so the tables the seed relies on start
        // empty. The second list holds the tables that the rest of the code names through App().
        // Payment and DictPayway are not listed, so the tests that use them delete their rows
        // themselves.
        EmptyTables({"Delivery",
                     "DeliveryGoods",
                     "Pureceipt",
                     "PureceiptGoods",
                     "PuReceiptSSGoods",
                     "PuReturn",
                     "PuReturnGoods",
                     "Purchase",
                     "PurchaseGoods",
                     "Customer",
                     "Goods",
                     "Supply",
                     "Plan",
                     "RightBrand",
                     "RightWare",
                     "[Right]",
                     "Stock",
                     "StockDetail",
                     "DictSize",
                     "Warehouse",
                     "HReceivable",
                     "Accounting",
                     "RightCust",
                     "GoodsColor",
                     "DictColor",
                     "DeliveryDetail",
                     "PuReceiptSSDetail",
                     "PuReceiptDetail"},
                    {"ztuser", "rpttable"});
        // Right is a T-SQL keyword, hence the brackets around the table name here and in the list
        // above.
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        // U1 alone gets a user row with isadmin set. U2 has none, and a later test expects the
        // supplier to be masked for U2.
        Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 1)");
        // 全部 means "all" and stands in the brand column as a wildcard: no brand bears that name,
        // yet U1 sees both B1 and B2.
        Exec("insert into dbo.RightBrand (UserNo, Brand) values ('U1', N'全部'), ('U2', 'B2')");
        Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U1', N'全部'), ('U2', 'W2')");
        Exec(
            "insert into dbo.Warehouse (Warehouse_No, Warehouse_Na) values ('W1', N'一仓'), ('W2', N'二仓')");
        // C3 is a self-run shop (自营) and shares region R1 and group K1 with C1. A filter by K1
        // that gives C1's bill alone therefore also shows that the shop's own bill was left out.
        Exec(
            "insert into dbo.Customer (Customer_ID, Customer_Na, abbrev, Mathod, Region, [Group]) values "
            "('C1', N'一号公司', N'一号', N'批发', 'R1', 'K1'), ('C2', N'二号公司', N'二号', N'加盟', 'R2', "
            "'K2'), "
            "('C3', N'自营店', N'自营', N'自营', 'R1', 'K1')");
        // The reports show the short name 甲 as supplier_name, not the full name 甲厂.
        Exec("insert into dbo.Supply (Supply_No, Supply_Na, Supply_Abv) values ('S1', N'甲厂', N'甲')");
        // UnitPrice here is the list price, distinct from the price on a bill line; the stock
        // value and the discount are worked out from it. G3 has no bill, order or stock, so it
        // must not turn up in any report. G4 has stock and orders but no sales.
        Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, HelpRemember, Brand, category, Supply_No, shutout, "
            "UnitPrice, Size_Class) values "
            "('G1', N'衬衫', 'CS', 'B1', 'K1', 'S1', 0, 200, 'Z'), ('G2', N'裤子', 'KZ', 'B2', 'K2', 'S1', "
            "0, 80, "
            "'Z'), ('G3', N'外套', 'WT', 'B1', 'K1', 'S1', 1, 300, 'Z'), ('G4', N'帽子', 'MZ', 'B2', 'K2', "
            "'S1', "
            "0, 30, 'Z')");
        // FieldName ties a size to the quantity column that holds it: pieces of size M stand in
        // column S1 and those of L in S2. These column names have nothing to do with the supplier
        // number S1.
        Exec(
            "insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values "
            "('Z', 'M', 'S1', 1), ('Z', 'L', 'S2', 2)");
        // The cost of G1 for the stock cost amount: 6 pieces at 90 make 540. G4 has no row here
        // and so gets a cost of 0.
        Exec("insert into dbo.[Plan] (Goods_No, MachiningPrice) values ('G1', 90)");
        // D1 (W1) and D2 (W2) count; D3 is a shop's own, D4 not audited, D5 before May.
        Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, [Type], Posted) "
            "values ('D1', 'C1', 'W1', '2024-05-02', 1, 1), ('D2', 'C2', 'W2', '2024-05-10', 1, 1), "
            "('D3', 'C3', 'W1', '2024-05-02', 1, 1), ('D4', 'C1', 'W1', '2024-05-02', 1, 0), "
            "('D5', 'C1', 'W1', '2024-04-20', 1, 1)");
        // D1 comes to 5 x 100 + 2 x 50 = 600 for 7 pieces and D2 to 4 x 40 = 160. The lines of D3
        // and D4 carry 9 pieces at 99, so that a bill counted by mistake would visibly upset the
        // sums.
        Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('D1-1', 'D1', 'G1', 5, 100), ('D1-2', 'D1', 'G2', 2, 50), ('D2-1', 'D2', 'G2', 4, 40), "
            "('D3-1', 'D3', 'G1', 9, 99), ('D4-1', 'D4', 'G1', 9, 99), ('D5-1', 'D5', 'G1', 1, 100)");
        // R1 a customer return of C1 (its lines in both families); P1 a supplier receipt.
        Exec(
            "insert into dbo.Pureceipt (PureceiptID, Customer_ID, Supply_No, Warehouse_No, Receipt_Date, "
            "[Type], "
            "Posted) values ('R1', 'C1', null, 'W1', '2024-05-03', 3, 1), ('P1', null, 'S1', 'W1', "
            "'2024-04-04', "
            "1, 1)");
        // The return has two prices: 100 as sold and 90 as settled. Which one a report uses shows
        // in its amount.
        Exec(
            "insert into dbo.PuReceiptSSGoods (PuReceiptSSGoodsID, PureceiptID, Goods_No, Quantity, "
            "UnitPrice, "
            "BalancePrice) values ('R1-1', 'R1', 'G1', 1, 100, 90)");
        // R1-1 has 3 pieces here against 1 in the settlement lines. The difference is what lets
        // the tests tell which of the two tables a version reads.
        Exec(
            "insert into dbo.PureceiptGoods (PureceiptGoodsID, PureceiptID, Goods_No, Quantity, UnitPrice, "
            "BalancePrice) values ('R1-1', 'R1', 'G1', 3, 100, 90), ('P1-1', 'P1', 'G1', 6, 60, 60)");
        // One order lies before May and one after it. The purchase figures count orders up to the
        // end date, so O1 belongs to the May report and O2 does not.
        Exec(
            "insert into dbo.Purchase (Purchase_ID, Supply_No, Purch_Date, Posted) values "
            "('O1', 'S1', '2024-03-01', 1), ('O2', 'S1', '2024-06-09', 1)");
        // G4 is ordered 7 times in O1 and 50 times in O2, which gives 7 up to the end of May and
        // 57 without dates.
        Exec(
            "insert into dbo.PurchaseGoods (PurchaseGoodsID, Purchase_ID, Goods_No, Quantity, Price) values "
            "('O1-1', 'O1', 'G1', 10, 60), ('O1-2', 'O1', 'G4', 7, 10), ('O2-1', 'O2', 'G4', 50, 10)");
        Exec(
            "insert into dbo.PuReturn (PuReturnID, Supply_No, Receipt_Date, Posted) values ('Q1', 'S1', "
            "'2024-05-05', 1)");
        // A piece sent back to the supplier is owed again, so it raises what is still to be
        // received: 10 - 6 + 1 = 5.
        Exec(
            "insert into dbo.PuReturnGoods (PuReturnGoodsID, PuReturnID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('Q1-1', 'Q1', 'G1', 1, 60)");
        // Stock: G1 4 in W1 and 2 in W2; G4 3 in W1.
        Exec(
            "insert into dbo.Stock (StockCode, Warehouse_No, Goods_No, Quantity) values "
            "('K1', 'W1', 'G1', 4), ('K2', 'W2', 'G1', 2), ('K3', 'W1', 'G4', 3)");
        // The cells of each stock row add up to its Quantity above: 1 + 3 = 4, 2 + null = 2 and 3
        // + 0 = 3. The null is there on purpose: it has to count as nothing and not turn the whole
        // sum into null.
        Exec(
            "insert into dbo.StockDetail (StockCode, ColorID, S1, S2) values "
            "('K1', '01', 1, 3), ('K2', '01', 2, null), ('K3', '02', 3, 0)");
        admin_ = LogIn("U1");
        clerk_ = LogIn("U2");
    }
    // The version override is not held by the fixture, so it must be cleared here or a later test
    // would inherit it, be it the one from SetUp or the 635 that some tests switch to. GoogleTest
    // calls TearDown after a skipped or failed SetUp as well.
    void TearDown() override {
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    // Turns each row of the answer into one line of "key=value" pairs in the order of keys. The
    // expected strings must list the keys in the same order, and a null value reads as "null".
    static std::vector<std::string> Rows(const Answer& a, const std::vector<const char*>& keys) {
        return RowLines(a.data(), keys);
    }
    // Counts the temporary tables whose names begin with ##. Such tables are visible to every
    // session of the server, so one that a report run leaves behind shows up here, on the test's
    // own connection. An absent result counts as 0.
    static int64_t GlobalTempTables() {
        return std::stoll(
            Db().QueryScalar("select count(*) from tempdb.sys.objects where name like '##%'").value_or("0"));
    }
    // What LogIn returned for U1 and U2; handed to Post to choose the user a request runs as.
    std::string admin_, clerk_;
};

// Each filter of the goods, customer, bill and receipt reports narrows its report by its own
// column: a value that matches and one that does not. G2 alone has the goods attributes the ranking
// filters by; U1 may see every customer's bills.
TEST_F(WholesaleGoodsReportsTsql, EachFilterNarrowsItsReport) {
    // Supplier S2 has no row in Supply. The supplier filter still has to find G2, because it
    // compares the goods' own column.
    Exec(
        "update dbo.Goods set Supply_No = 'S2', Sex = 'F', Item = 'T', Pattern = 'P', [Range] = 'SR', "
        "[Year] = '2030', Season = 'SU' where Goods_No = 'G2'");
    Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部')");
    // SetUp does not empty these two tables. The receipt reports build their columns from
    // DictPayway, so the pay ways have to be exactly the one inserted below.
    Exec("delete from dbo.DictPayway");
    Exec("delete from dbo.Payment");
    Exec("insert into dbo.DictPayway (Payway) values ('Bank')");
    // One payment each for C1 and C2, in different regions, so a filter by customer or region
    // leaves exactly one of them.
    Exec(
        "insert into dbo.Payment (Payment_No, Customer_ID, Received_Date, Payment, Amount, Posted) values "
        "('P1', 'C1', '2024-05-02', 'Bank', 30, 1), ('P2', 'C2', '2024-05-04', 'Bank', 20, 1)");
    // Each case holds a handler, one filter as a JSON fragment without braces, the field to read
    // and the values expected in it, parted by spaces. An empty string means that no row may be
    // left. G3 shares brand B1 and category K1 with G1, but has nothing to report, so those
    // filters give G1 alone. The goods track lists D3 although it belongs to a self-run shop,
    // unlike the bill list.
    const std::vector<FilterCase> cases = {
        {RptGoodsPfSalesRankList, R"("keywords":"二号")", "goods_code", "G2"},
        {RptGoodsPfSalesRankList, R"("keywords":"三号")", "goods_code", ""},
        {RptGoodsPfSalesRankList, R"("warehouse_id":"W2")", "goods_code", "G2"},
        {RptGoodsPfSalesRankList, R"("warehouse_id":"W9")", "goods_code", ""},
        {RptGoodsPfSalesRankList, R"("customer_id":"C2")", "goods_code", "G2"},
        {RptGoodsPfSalesRankList, R"("customer_id":"C9")", "goods_code", ""},
        {RptGoodsPfSalesRankList, R"("region_id":"R2")", "goods_code", "G2"},
        {RptGoodsPfSalesRankList, R"("region_id":"R9")", "goods_code", ""},
        {RptGoodsPfSalesRankList, R"("supplier_id":"S2")", "goods_code", "G2"},
        {RptGoodsPfSalesRankList, R"("supplier_id":"S9")", "goods_code", ""},
        {RptGoodsPfSalesRankList, R"("category_id":"K1")", "goods_code", "G1"},
        {RptGoodsPfSalesRankList, R"("category_id":"K9")", "goods_code", ""},
        {RptGoodsPfSalesRankList, R"("brand_id":"B2")", "goods_code", "G2"},
        {RptGoodsPfSalesRankList, R"("brand_id":"B9")", "goods_code", ""},
        {RptGoodsPfSalesRankList, R"("item_id":"T")", "goods_code", "G2"},
        {RptGoodsPfSalesRankList, R"("item_id":"X")", "goods_code", ""},
        {RptGoodsPfSalesRankList, R"("sex_id":"F")", "goods_code", "G2"},
        {RptGoodsPfSalesRankList, R"("sex_id":"X")", "goods_code", ""},
        {RptGoodsPfSalesRankList, R"("style_id":"P")", "goods_code", "G2"},
        {RptGoodsPfSalesRankList, R"("style_id":"X")", "goods_code", ""},
        {RptGoodsPfSalesRankList, R"("series_id":"SR")", "goods_code", "G2"},
        {RptGoodsPfSalesRankList, R"("series_id":"X")", "goods_code", ""},
        {RptGoodsPfSalesRankList, R"("year_id":"2030")", "goods_code", "G2"},
        {RptGoodsPfSalesRankList, R"("year_id":"2029")", "goods_code", ""},
        {RptGoodsPfSalesRankList, R"("season_id":"SU")", "goods_code", "G2"},
        {RptGoodsPfSalesRankList, R"("season_id":"X")", "goods_code", ""},
        // The route never sends the material: the filter key is ignored.
        {RptGoodsPfSalesRankList, R"("material_id":"X")", "goods_code", "G1 G2"},
        {RptPfGoodsPsiList, R"("keywords":"帽")", "goods_code", "G4"},
        {RptPfGoodsPsiList, R"("keywords":"鞋")", "goods_code", ""},
        {RptPfGoodsPsiList, R"("brand_id":"B1")", "goods_code", "G1"},
        {RptPfGoodsPsiList, R"("brand_id":"B9")", "goods_code", ""},
        {RptPfGoodsBestSellersList, R"("keywords":"衬")", "goods_code", "G1"},
        {RptPfGoodsBestSellersList, R"("keywords":"鞋")", "goods_code", ""},
        {RptPfGoodsBestSellersList, R"("brand_id":"B1")", "goods_code", "G1"},
        {RptPfGoodsBestSellersList, R"("brand_id":"B9")", "goods_code", ""},
        {RptPfGoodsBestSellersList, R"("category_id":"K2")", "goods_code", "G2 G4"},
        {RptPfGoodsBestSellersList, R"("category_id":"K9")", "goods_code", ""},
        {RptPfGoodsUnsalableList, R"("keywords":"帽")", "goods_code", "G4"},
        {RptPfGoodsUnsalableList, R"("keywords":"鞋")", "goods_code", ""},
        {RptPfGoodsUnsalableList, R"("brand_id":"B2")", "goods_code", "G4"},
        {RptPfGoodsUnsalableList, R"("brand_id":"B9")", "goods_code", ""},
        {RptPfGoodsUnsalableList, R"("category_id":"K1")", "goods_code", "G1"},
        {RptPfGoodsUnsalableList, R"("category_id":"K9")", "goods_code", ""},
        {RptWholesalesAnalyseList, R"("keywords":"二号")", "customer_code", "C2"},
        {RptWholesalesAnalyseList, R"("keywords":"三号")", "customer_code", ""},
        {RptWholesalesAnalyseList, R"("customer_group_id":"K2")", "customer_code", "C2"},
        {RptWholesalesAnalyseList, R"("customer_group_id":"K9")", "customer_code", ""},
        {RptWholesalesAnalyseList, R"("brand_id":"B1")", "customer_code", "C1"},
        {RptWholesalesAnalyseList, R"("brand_id":"B9")", "customer_code", ""},
        {RptWholesalesBillList, R"("keywords":"D2")", "id", "D2"},
        {RptWholesalesBillList, R"("keywords":"一号")", "id", "D1"},
        {RptWholesalesBillList, R"("keywords":"D9")", "id", ""},
        {RptWholesalesBillList, R"("customer_id":"C2")", "id", "D2"},
        {RptWholesalesBillList, R"("customer_id":"C9")", "id", ""},
        {RptWholesalesBillList, R"("customer_group_id":"K1")", "id", "D1"},
        {RptWholesalesBillList, R"("customer_group_id":"K9")", "id", ""},
        {RptWholesalesReturnBillList, R"("keywords":"R1")", "id", "R1"},
        {RptWholesalesReturnBillList, R"("keywords":"R9")", "id", ""},
        {RptWholesalesReturnBillList, R"("customer_id":"C1")", "id", "R1"},
        {RptWholesalesReturnBillList, R"("customer_id":"C2")", "id", ""},
        {RptWholesalesReturnBillList, R"("customer_group_id":"K1")", "id", "R1"},
        {RptWholesalesReturnBillList, R"("customer_group_id":"K2")", "id", ""},
        {RptPfReceiptSumList, R"("keywords":"一号")", "customer_code", "C1"},
        {RptPfReceiptSumList, R"("keywords":"三号")", "customer_code", ""},
        {RptPfReceiptSumList, R"("region_id":"R2")", "customer_code", "C2"},
        {RptPfReceiptSumList, R"("region_id":"R9")", "customer_code", ""},
        {RptPfReceiptDetailList, R"("region_id":"R1")", "customer_code", "C1"},
        {RptPfReceiptDetailList, R"("region_id":"R9")", "customer_code", ""},
        {RptPfReceiptDetailList, R"("customer_id":"C2")", "customer_code", "C2"},
        {RptPfReceiptDetailList, R"("customer_id":"C9")", "customer_code", ""},
        {RptWholesalesBillGoodsTrackList, R"("keywords":"D3")", "bill_code", "D3"},
        {RptWholesalesBillGoodsTrackList, R"("keywords":"R1")", "bill_code", "R1"},
        {RptWholesalesBillGoodsTrackList, R"("keywords":"自营")", "bill_code", "D3"},
        {RptWholesalesBillGoodsTrackList, R"("keywords":"X9")", "bill_code", ""},
        {RptWholesalesBillGoodsTrackList, R"("customer_id":"C2")", "bill_code", "D2"},
        {RptWholesalesBillGoodsTrackList, R"("customer_id":"C9")", "bill_code", ""},
        {RptWholesalesBillGoodsTrackList, R"("goods_id":"G2")", "bill_code", "D1 D2"},
        {RptWholesalesBillGoodsTrackList, R"("goods_id":"G9")", "bill_code", ""},
    };
    // The requests run as U1, so a row that is missing was taken out by the filter and not by a
    // lack of rights.
    ExpectEachFilterNarrows(
        cases, [&](ReplyFunc report, const std::string& body) { return Post(report, body, admin_); });
}

TEST_F(WholesaleGoodsReportsTsql, TheInstallerCreatesTheProcedures) {
    // object_id gives null for an unknown name, so a missing procedure matches no row and the
    // scalar has no value. The name is printed on failure because the same check runs three times.
    for (const char* name :
         {"p_rpt_goods_pf_sales_rank_list", "p_rpt_pf_goods_psi_list", "p_rpt_wholesales_analyse_list"})
        EXPECT_TRUE(Db().QueryScalar("select 1 from sys.objects where object_id = object_id(?)", App(name))
                        .has_value())
            << name;
}

TEST_F(WholesaleGoodsReportsTsql, SalesRankNetsReturnsWithinWarehouseRights) {
    // Sorting by amount puts G1 (400) before G2 (260), although G2 sold more pieces, so the two
    // possible sort columns cannot be mixed up.
    const auto a =
        Post(RptGoodsPfSalesRankList,
             R"({"filter":{"date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31",)"
             R"("order_type":"sales_amount_desc"}})",
             admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // G1 is 5 sold less 1 returned, 500 - 100 = 400: the return counts at its sale price of 100,
    // not at the settled 90. G2 adds up two bills, 2 + 4 = 6 pieces and 100 + 160 = 260. D3, D4
    // and D5 stay out.
    EXPECT_THAT(
        Rows(a, {"id", "goods_code", "goods_name", "sales_quantity", "sales_amount", "category_name"}),
        ElementsAre("id=1 goods_code=G1 goods_name=衬衫 sales_quantity=4 sales_amount=400 category_name=K1",
                    "id=2 goods_code=G2 goods_name=裤子 sales_quantity=6 sales_amount=260 category_name=K2"));
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")), R"({"sales_quantity":10,"sales_amount":660})");
    EXPECT_EQ(a.extra().at("showSn"), true);
    EXPECT_EQ(a.extra().at("fixedLeftColumns"), 2);

    // The tag names the stored run, so a later page needs just the tag and an offset, with no
    // filter. Offset 1 skips the first row, and the id goes on at 2 instead of starting again.
    // Layout fields such as columns and showSn come with the first page alone.
    const std::string tag(a.extra().at("rpttag").as_string());
    const auto next = Post(RptGoodsPfSalesRankList, R"({"offset":1,"rpttag":")" + tag + R"("})", admin_);
    ASSERT_EQ(next.errcode(), 0) << next.body;
    EXPECT_THAT(Rows(next, {"id", "goods_code"}), ElementsAre("id=2 goods_code=G2"));
    EXPECT_FALSE(next.extra().contains("columns"));
    EXPECT_FALSE(next.extra().contains("showSn"));

    // U2 sees only warehouse W2; on 635 the returns come from the receipt lines.
    const auto w2 = Post(RptGoodsPfSalesRankList, kMayWholesaleGoods, clerk_);
    ASSERT_EQ(w2.errcode(), 0) << w2.body;
    // D2 is the one bill from W2. D1 and the return R1 both belong to W1, so neither the sales nor
    // the deduction from there may show.
    EXPECT_THAT(Rows(w2, {"goods_code", "sales_quantity"}), ElementsAre("goods_code=G2 sales_quantity=4"));
    ::common::dbutil::SetErpVersionForTest(std::string("635"));
    // With no dates given, the April bill D5 counts too. On 635 the return has 3 pieces, so G1
    // comes to 5 + 1 - 3 = 3 pieces and 500 + 100 - 300 = 300.
    const auto v635 = Post(RptGoodsPfSalesRankList,
                           R"({"filter":{"keywords":"一号","order_type":"quantity_asc"}})", admin_);
    ASSERT_EQ(v635.errcode(), 0) << v635.body;
    // Ascending by quantity: G2 with 2 comes before G1 with 3, the reverse of their order by code.
    EXPECT_THAT(Rows(v635, {"goods_code", "sales_quantity", "sales_amount"}),
                ElementsAre("goods_code=G2 sales_quantity=2 sales_amount=100",
                            "goods_code=G1 sales_quantity=3 sales_amount=300"));
}

TEST_F(WholesaleGoodsReportsTsql, PurchaseSaleStockPerGoods) {
    // Taken before the run, so that the check further down compares against this number and does
    // not depend on the server having no such tables at the start.
    const int64_t temp_before = GlobalTempTables();
    const auto a = Post(RptPfGoodsPsiList, kMayWholesaleGoods, admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // The sales amount of G1 is 500 - 90 = 410, because this report takes the return at its
    // settled price where the sales rank takes 100. Orders and receipts from before May count,
    // since they are gathered up to the end date. Stock is valued at the list price, 6 x 200 =
    // 1200 and 3 x 30 = 90, and its cost at the plan price, 6 x 90 = 540.
    EXPECT_THAT(
        Rows(a, {"goods_code", "sales_quantity", "sales_amount", "purchase_quantity",
                 "purch_received_quantity", "purch_return_quantity", "purch_unreceived_quantity",
                 "stock_quantity", "stock_amount", "stock_cost_amount", "supplier_name"}),
        ElementsAre(
            // sold 5 less 1 returned; ordered 10, received 6 (April), returned 1; stock 4 + 2
            "goods_code=G1 sales_quantity=4 sales_amount=410 purchase_quantity=10 purch_received_quantity=6 "
            "purch_return_quantity=1 purch_unreceived_quantity=5 stock_quantity=6 stock_amount=1200 "
            "stock_cost_amount=540 supplier_name=甲",
            "goods_code=G2 sales_quantity=6 sales_amount=260 purchase_quantity=0 purch_received_quantity=0 "
            "purch_return_quantity=0 purch_unreceived_quantity=0 stock_quantity=0 stock_amount=0 "
            "stock_cost_amount=0 supplier_name=甲",
            // only an open order (the June one is after the period), and its stock once
            "goods_code=G4 sales_quantity=0 sales_amount=0 purchase_quantity=7 purch_received_quantity=0 "
            "purch_return_quantity=0 purch_unreceived_quantity=7 stock_quantity=3 stock_amount=90 "
            "stock_cost_amount=0 supplier_name=甲"));
    // The totals add up the rows above: 4 + 6 + 0 = 10 sold and 5 + 0 + 7 = 12 still to come.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")),
              R"({"sales_quantity":10,"purch_unreceived_quantity":12})");
    EXPECT_EQ(GlobalTempTables(), temp_before);

    // Without dates the June order counts as well, so G4 has 7 + 50 = 57 ordered, against 7 in the
    // May report.
    const auto by_stock =
        Post(RptPfGoodsPsiList, R"({"filter":{"order_type":"stock_quantity_asc"}})", admin_);
    ASSERT_EQ(by_stock.errcode(), 0) << by_stock.body;
    EXPECT_THAT(Rows(by_stock, {"goods_code", "purchase_quantity"}),
                ElementsAre("goods_code=G1 purchase_quantity=10", "goods_code=G4 purchase_quantity=57",
                            "goods_code=G2 purchase_quantity=0"));
}

// Pages of one row each through the run's tag give the rows of one whole read, in its order, none
// twice or missing, with their display columns; a page past the last row is empty.
TEST_F(WholesaleGoodsReportsTsql, RankAndPsiPagesAddUpToTheWholeRun) {
    using Handler = Reply (*)(Request&);
    struct Case {
        Handler handler;
        // rptid is among the keys of both cases, so the comparison covers the row numbers across
        // pages and not just the goods.
        std::vector<const char*> keys;
    };
    const Case cases[] = {
        {RptGoodsPfSalesRankList,
         {"rptid", "goods_code", "goods_name", "avatar_url", "brand_name", "category_name", "sales_quantity",
          "sales_amount"}},
        {RptPfGoodsPsiList,
         {"rptid", "goods_code", "goods_name", "avatar_url", "sales_quantity", "purch_unreceived_quantity",
          "stock_quantity", "supplier_name"}},
    };
    const std::string filter =
        R"("filter":{"date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31"})";
    for (const Case& c : cases) {
        const auto whole = Post(c.handler, "{" + filter + "}", admin_);
        ASSERT_EQ(whole.errcode(), 0) << whole.body;
        const std::vector<std::string> want = Rows(whole, c.keys);
        // With fewer than two rows the paging below would prove nothing, so the test stops here.
        ASSERT_GE(want.size(), 2u);

        // This starts a second run with its own tag. Comparing it with the first one also requires
        // the default order to come out the same both times.
        const auto first = Post(c.handler, R"({"limit":1,)" + filter + "}", admin_);
        ASSERT_EQ(first.errcode(), 0) << first.body;
        const std::string tag(first.extra().at("rpttag").as_string());
        std::vector<std::string> got = Rows(first, c.keys);
        // The loop goes one step past the last row on purpose. With three rows it asks for offsets
        // 1, 2 and 3; the last page must add nothing, or got becomes longer than want.
        for (size_t offset = 1; offset <= want.size(); ++offset) {
            // Here the later pages repeat the filter next to the tag, while other tests send the
            // tag without it. Both forms have to work.
            const auto page = Post(c.handler,
                                   R"({"limit":1,"offset":)" + std::to_string(offset) + R"(,"rpttag":")" +
                                       tag + R"(",)" + filter + "}",
                                   admin_);
            ASSERT_EQ(page.errcode(), 0) << page.body;
            for (const std::string& line : Rows(page, c.keys))
                got.push_back(line);
        }
        EXPECT_EQ(got, want);
    }
}

TEST_F(WholesaleGoodsReportsTsql, CustomerAnalysisWithDatesAndReceivable) {
    // Only the presence of the receivable field is checked below, not its value.
    Exec("insert into dbo.HReceivable (Customer_ID, SaveDate, Amount) values ('C1', '2024-01-01', 1000)");
    const auto a =
        Post(RptWholesalesAnalyseList,
             R"({"filter":{"date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31",)"
             R"("order_type":"customer_code_asc"}})",
             admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // C1 is 7 shipped less 1 returned, and 600 - 90 = 510 with the return at its settled price.
    // Its first outbound date is that of D5 in April: the date looks beyond the period, while the
    // quantities do not include that bill. C3 is left out as a self-run shop.
    EXPECT_THAT(
        Rows(a, {"customer_code", "customer_name", "quantity", "amount", "inbound_quantity", "inbound_amount",
                 "outbound_quantity", "first_outbound_date", "last_outbound_date"}),
        ElementsAre("customer_code=C1 customer_name=一号公司 quantity=6 amount=510 inbound_quantity=1 "
                    "inbound_amount=90 outbound_quantity=7 first_outbound_date=2024-04-20 "
                    "last_outbound_date=2024-05-02",
                    "customer_code=C2 customer_name=二号公司 quantity=4 amount=160 inbound_quantity=0 "
                    "inbound_amount=0 outbound_quantity=4 first_outbound_date=2024-05-10 "
                    "last_outbound_date=2024-05-10"));
    // The sums of both customers: 6 + 4 = 10 pieces and 510 + 160 = 670.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")),
              R"({"quantity":10,"amount":670,"inbound_quantity":1,"inbound_amount":90})");
    // The first page carries an empty column list. A page read by tag has null in its place, as
    // checked at the end of this test.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("columns")), "[]");
    EXPECT_FALSE(a.data().as_array()[0].as_object().contains("bill_type"));
    EXPECT_TRUE(a.data().as_array()[0].as_object().contains("receivable_money"));

    // U2: warehouse W2 and brand B2 only.
    const auto u2 = Post(RptWholesalesAnalyseList, kMayWholesaleGoods, clerk_);
    ASSERT_EQ(u2.errcode(), 0) << u2.body;
    // D2 lies in W2 and its single line is G2 of brand B2, so it passes both of U2's rights with
    // its full 160.
    EXPECT_THAT(Rows(u2, {"customer_code", "amount"}), ElementsAre("customer_code=C2 amount=160"));
    const std::string tag(u2.extra().at("rpttag").as_string());
    // The unknown date_type raises no error, because a request with a tag reads the stored run and
    // does not build the report from the filter again.
    const auto next = Post(RptWholesalesAnalyseList,
                           R"({"rpttag":")" + tag + R"(","filter":{"date_type":"nonsense"}})", clerk_);
    ASSERT_EQ(next.errcode(), 0) << next.body;
    EXPECT_TRUE(next.extra().at("columns").is_null());
}

TEST_F(WholesaleGoodsReportsTsql, BillListsWithGoodsPreviews) {
    // U2 gets the right to both customers, so the warehouse right alone can hide D1 below.
    Exec(
        "insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'C1'), ('U2', 'C2')");
    const auto a =
        Post(RptWholesalesBillList,
             R"({"filter":{"date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31",)"
             R"("order_type":"bill_code_asc"}})",
             admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // unit_amount values the lines at the list price: 5 x 200 + 2 x 80 = 1160 for D1 and 4 x 80 =
    // 320 for D2. The discount is the billed amount over that, 600 / 1160 = 0.517, rounded to
    // 0.52, and 160 / 320 = 0.5.
    EXPECT_THAT(Rows(a, {"rptid", "id", "bill_date", "customer_code", "quantity", "amount", "unit_amount",
                         "avg_discount", "cost_amount"}),
                ElementsAre("rptid=1 id=D1 bill_date=2024-05-02 customer_code=C1 quantity=7 amount=600 "
                            "unit_amount=1160 avg_discount=0.52 cost_amount=null",
                            "rptid=2 id=D2 bill_date=2024-05-10 customer_code=C2 quantity=4 amount=160 "
                            "unit_amount=320 avg_discount=0.5 cost_amount=null"));
    // D1 has two lines, G1 and G2, so its preview holds two entries.
    const auto& goods = a.data().as_array()[0].as_object().at("goods").as_array();
    ASSERT_EQ(goods.size(), 2u);
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")), R"({"quantity":11,"amount":760})");

    // U2 may not see warehouse W1: only D2.
    const auto u2 = Post(RptWholesalesBillList, kMayWholesaleGoods, clerk_);
    ASSERT_EQ(u2.errcode(), 0) << u2.body;
    EXPECT_THAT(Rows(u2, {"id"}), ElementsAre("id=D2"));

    // Returns at the settlement price, from the settlement lines off 635 and the receipt lines on it.
    const auto r = Post(RptWholesalesReturnBillList, kMayWholesaleGoods, admin_);
    ASSERT_EQ(r.errcode(), 0) << r.body;
    // One piece at the settled price of 90, from PuReceiptSSGoods.
    EXPECT_THAT(Rows(r, {"id", "quantity", "amount"}), ElementsAre("id=R1 quantity=1 amount=90"));
    EXPECT_EQ(r.data().as_array()[0].as_object().at("goods").as_array().size(), 1u);
    ::common::dbutil::SetErpVersionForTest(std::string("635"));
    // The same request after the switch to 635 reads PureceiptGoods instead: 3 x 90 = 270. The
    // price stays the settled one; only the quantity tells the tables apart.
    const auto r635 = Post(RptWholesalesReturnBillList, kMayWholesaleGoods, admin_);
    ASSERT_EQ(r635.errcode(), 0) << r635.body;
    EXPECT_THAT(Rows(r635, {"id", "quantity", "amount"}), ElementsAre("id=R1 quantity=3 amount=270"));
}

TEST_F(WholesaleGoodsReportsTsql, BillDetailsWithCellsPerLine) {
    // U2 may see C2 alone, so D9 is closed to U2 both by its customer and by its warehouse.
    Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'C2')");
    Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', '01')");
    // Colour 01 is the only one with a name. Colours 02 and 03 are used in the cells below without
    // a row here, to show what a missing name gives.
    Exec("insert into dbo.DictColor (ColorID, Color) values ('01', N'红')");
    // G1 on two lines of D9: each line keeps its own cells; L sorts after M by DisplayIndex.
    Exec(
        "insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, [Type], Posted, "
        "Remark) "
        "values ('D9', 'C1', 'W1', '2024-05-20', 1, 0, N'备注')");
    // The bill adds up to 3 + 2 + 1 = 6 pieces and 300 + 160 + 50 = 510. It is not audited, which
    // keeps a bill out of the lists but not out of this detail.
    Exec(
        "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) values "
        "('D9-1', 'D9', 'G1', 3, 100), ('D9-2', 'D9', 'G1', 2, 80), ('D9-3', 'D9', 'G2', 1, 50)");
    // The cells of the first two lines match their quantities: 1 + 2 = 3, and 1 + 1 = 2 over two
    // colours. The third line has a cell row with nothing but zeros.
    Exec(
        "insert into dbo.DeliveryDetail (DeliveryGoodsID, ColorID, S1, S2) values "
        "('D9-1', '01', 1, 2), ('D9-2', '01', 0, 1), ('D9-2', '02', 1, 0), ('D9-3', '03', 0, 0)");
    // The blanks around the id must be trimmed, or D9 would not be found.
    const auto a = Post(RptWholesalesBillDetailGet, R"({"id":"  D9 "})", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    const auto& doc = a.data().as_object();
    EXPECT_EQ(Field(a.data(), "quantity"), "6");
    EXPECT_EQ(Field(a.data(), "amount"), "510");
    EXPECT_EQ(Field(a.data(), "warehouse_name"), "一仓");
    EXPECT_EQ(Field(a.data(), "remark"), "备注");
    // Keyed by line id, so the order of the lines in the answer does not matter. A line that is
    // missing reads as an empty string and fails the comparison.
    std::map<std::string, std::string> cells;
    for (const auto& line : doc.at("detail").as_array())
        cells[Field(line, "id")] = zucommon::util::ToJson(line.as_object().at("detail"));
    EXPECT_EQ(cells["D9-1"], R"([{"color_id":"01","color_name":"红","size_id":"M","quantity":1},)"
                             R"({"color_id":"01","color_name":"红","size_id":"L","quantity":2}])");
    // A cell of zero is left out, so each colour gives one size here. A colour without a name
    // keeps its cell and has an empty color_name.
    EXPECT_EQ(cells["D9-2"], R"([{"color_id":"01","color_name":"红","size_id":"L","quantity":1},)"
                             R"({"color_id":"02","color_name":"","size_id":"M","quantity":1}])");
    // When no cell is above zero the line's detail is null, not an empty list.
    EXPECT_EQ(cells["D9-3"], "null");

    // Unknown, and outside U2's rights (warehouse W1, customer C1): {}.
    EXPECT_EQ(zucommon::util::ToJson(Post(RptWholesalesBillDetailGet, R"({"id":"NOPE"})", admin_).data()),
              "{}");
    // D9 exists, yet U2 gets the same empty object as for an unknown id, so the answer does not
    // reveal that there is such a bill.
    EXPECT_EQ(zucommon::util::ToJson(Post(RptWholesalesBillDetailGet, R"({"id":"D9"})", clerk_).data()),
              "{}");

    // A return at its settlement price, from the settlement lines off 635.
    Exec("insert into dbo.PuReceiptSSDetail (PuReceiptSSGoodsID, ColorID, S1) values ('R1-1', '01', 1)");
    const auto r = Post(RptWholesalesReturnBillDetailGet, R"({"id":"R1"})", admin_);
    ASSERT_EQ(r.errcode(), 0) << r.body;
    EXPECT_EQ(Field(r.data(), "amount"), "90");
    // The line shows the settled 90 as its price, not the 100 it was sold at.
    EXPECT_EQ(Field(r.data().as_object().at("detail").as_array()[0], "price"), "90");
    EXPECT_EQ(
        zucommon::util::ToJson(r.data().as_object().at("detail").as_array()[0].as_object().at("detail")),
        R"([{"color_id":"01","color_name":"红","size_id":"M","quantity":1}])");
    // A supplier receipt shares the returns' table but is no customer return.
    EXPECT_EQ(zucommon::util::ToJson(Post(RptWholesalesReturnBillDetailGet, R"({"id":"P1"})", admin_).data()),
              "{}");
    EXPECT_EQ(GlobalTempTables(), 0);
}

TEST_F(WholesaleGoodsReportsTsql, ReceiptsPerPayWay) {
    // Both tables start empty because the first check needs a state without any pay way. It has to
    // run before the insert that follows it.
    Exec("delete from dbo.DictPayway");
    Exec("delete from dbo.Payment");
    // With no pay ways there are no columns to build, so the report answers with a message, "no
    // pay way has been set", instead of an empty list.
    EXPECT_EQ(Post(RptPfReceiptSumList, kMayWholesaleGoods, admin_).errmsg(), "没有设置付款方式");
    Exec("insert into dbo.DictPayway (Payway) values (N'现金'), ('Bank')");
    // P1 and P2 fall on one day at different times and belong together. Three payments must not
    // count, each with 99 so that it would stand out: P5 has a pay way that DictPayway lacks, P6
    // is not audited and P7 belongs to a customer without a row.
    Exec(
        "insert into dbo.Payment (Payment_No, Customer_ID, Received_Date, Payment, Amount, Posted) values "
        "('P1', 'C1', '2024-05-02 10:00', N'现金', 100, 1), ('P2', 'C1', '2024-05-02 15:00', N'现金', 50, "
        "1), "
        "('P3', 'C1', '2024-05-03', 'Bank', 30, 1), ('P4', 'C2', '2024-05-04', 'Bank', 20, 1), "
        "('P5', 'C2', '2024-05-04', N'支票', 99, 1), ('P6', 'C2', '2024-05-04', 'Bank', 99, 0), "
        "('P7', 'C9', '2024-05-04', 'Bank', 99, 1)");
    const auto a = Post(RptPfReceiptSumList,
                        R"({"limit":1,"filter":{"date_type":"custom","begin_date":"2024-05-01",)"
                        R"("end_date":"2024-05-31","order_type":"amount_desc"}})",
                        admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // The column key is the pay way's name in lower case, "bank", while paywaylist keeps the name
    // as it was entered, "Bank".
    EXPECT_THAT(Rows(a, {"customer_code", "customer_name", "amount", "现金", "bank"}),
                ElementsAre("customer_code=C1 customer_name=一号公司 amount=180 现金=150 bank=30"));
    // The totals cover the whole run although the page holds one row: 180 + 20 = 200, and 30 + 20
    // = 50 by bank.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")), R"({"amount":200,"现金":150,"bank":50})");
    EXPECT_THAT(zucommon::util::ToJson(a.extra().at("paywaylist")), testing::HasSubstr(R"("Bank")"));
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("columns")), "[]");

    // A pay way added after the first page leaves the run's later pages readable.
    Exec("insert into dbo.DictPayway (Payway) values (N'新\"方式')");
    const std::string tag(a.extra().at("rpttag").as_string());
    // The stored run keeps the pay ways it was made with. If this page took its columns from
    // DictPayway as it is now, it would ask for one that the run does not have.
    const auto next = Post(RptPfReceiptSumList, R"({"offset":1,"rpttag":")" + tag + R"("})", admin_);
    ASSERT_EQ(next.errcode(), 0) << next.body;
    EXPECT_THAT(Rows(next, {"customer_code", "amount", "bank"}),
                ElementsAre("customer_code=C2 amount=20 bank=20"));
    EXPECT_FALSE(next.extra().contains("paywaylist"));

    // Per day; a pay way name with a double quote is a column of its own.
    Exec(
        "insert into dbo.Payment (Payment_No, Customer_ID, Received_Date, Payment, Amount, Posted) values "
        "('P8', 'C1', '2024-05-03', N'新\"方式', 5, 1)");
    // A new run, so the pay way added meanwhile now has its column. No dates are given, and C1's
    // payments alone are read.
    const auto d = Post(RptPfReceiptDetailList,
                        R"({"filter":{"customer_id":"C1","order_type":"bill_date_desc"}})", admin_);
    ASSERT_EQ(d.errcode(), 0) << d.body;
    // One row per customer and day: the two cash payments of May 2 merge into 150 despite their
    // times, and May 3 is 30 + 5 = 35. A pay way not used on a day reads 0, not null.
    EXPECT_THAT(Rows(d, {"bill_date", "customer_code", "amount", "现金", "bank", "新\"方式"}),
                ElementsAre("bill_date=2024-05-03 customer_code=C1 amount=35 现金=0 bank=30 新\"方式=5",
                            "bill_date=2024-05-02 customer_code=C1 amount=150 现金=150 bank=0 新\"方式=0"));

    // C3 has no payments. An empty run is not an error: the count is 0, and total and paywaylist
    // are absent rather than empty.
    const auto none = Post(RptPfReceiptDetailList, R"({"filter":{"customer_id":"C3"}})", admin_);
    ASSERT_EQ(none.errcode(), 0) << none.body;
    EXPECT_EQ(none.extra().at("rptcount"), 0);
    EXPECT_FALSE(none.extra().contains("total"));
    EXPECT_FALSE(none.extra().contains("paywaylist"));
}

TEST_F(WholesaleGoodsReportsTsql, BestSellersAndUnsalableGoods) {
    // The seed gives the goods no input date. Goods that never shipped need one, since their
    // unsalable days are counted from it.
    Exec("update dbo.Goods set Input_Date = '2024-01-01'");
    const auto a = Post(RptPfGoodsBestSellersList, kMayWholesaleGoods, admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // The ranking is by net sales: G2 with 6, then G1 with 5 - 1 = 4. The receipt P1 of April 4
    // gives G1 its first date; goods without a receipt have null and 0 days. The expected
    // loaded_days is copied from the answer, because it changes from day to day, and is checked on
    // its own below.
    EXPECT_THAT(Rows(a, {"id", "goods_code", "sales_quantity", "return_quantity", "stock_quantity",
                         "first_received_date", "loaded_days", "supplier_name"}),
                ElementsAre("id=1 goods_code=G2 sales_quantity=6 return_quantity=0 stock_quantity=0 "
                            "first_received_date=null loaded_days=0 supplier_name=甲",
                            "id=2 goods_code=G1 sales_quantity=4 return_quantity=1 stock_quantity=6 "
                            "first_received_date=2024-04-04 loaded_days=" +
                                Field(a.data().as_array()[1], "loaded_days") + " supplier_name=甲",
                            // in stock, not sold in the period
                            "id=3 goods_code=G4 sales_quantity=0 return_quantity=0 stock_quantity=3 "
                            "first_received_date=null loaded_days=0 supplier_name=甲"));
    // From April 4 to the end of the period would be just 57 days, so a value above 200 shows that
    // the days do not stop at the end date.
    EXPECT_GT(std::stoi(Field(a.data().as_array()[1], "loaded_days")), 200);
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")), "{}");
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("columns")), "[]");

    // Without show_supplier the supplier is hidden, on every page.
    const auto clerk = Post(RptPfGoodsUnsalableList, R"({"limit":1})", clerk_);
    ASSERT_EQ(clerk.errcode(), 0) << clerk.body;
    EXPECT_THAT(Rows(clerk, {"goods_code", "last_outbound_date", "supplier_name"}),
                ElementsAre("goods_code=G4 last_outbound_date=null supplier_name=***"));
    // A goods in stock never shipped is the most unsalable, its days counted from its input.
    EXPECT_GT(std::stoi(Field(clerk.data().as_array()[0], "unsalable_days")), 200);
    const std::string tag(clerk.extra().at("rpttag").as_string());
    // The tag request must mask the supplier too, not just the request that made the run.
    const auto next = Post(RptPfGoodsUnsalableList, R"({"offset":1,"rpttag":")" + tag + R"("})", clerk_);
    ASSERT_EQ(next.errcode(), 0) << next.body;
    // The stock of G1 is 4 + 2 over both warehouses, and its last shipment is the one of May 2.
    EXPECT_THAT(
        Rows(next, {"goods_code", "stock_quantity", "last_outbound_date", "supplier_name"}),
        ElementsAre("goods_code=G1 stock_quantity=6 last_outbound_date=2024-05-02 supplier_name=***"));

    // Never more than 50 rows.
    for (int k = 0; k < 55; ++k) {
        const std::string id = "X" + std::to_string(k);
        Exec("insert into dbo.Goods (Goods_No, Goods_Name, Size_Class) values ('" + id + "', 'x', 'Z')");
        // The stock row has no Quantity; the one piece is given in StockDetail, and the goods must
        // still count as being in stock.
        Exec("insert into dbo.Stock (StockCode, Warehouse_No, Goods_No) values ('S" + id + "', 'W1', '" + id +
             "')");
        Exec("insert into dbo.StockDetail (StockCode, ColorID, S1) values ('S" + id + "', '01', 1)");
    }
    // A limit of -1 must not lift the cap of 50.
    const auto many = Post(RptPfGoodsUnsalableList, R"({"limit":-1})", admin_);
    ASSERT_EQ(many.errcode(), 0) << many.body;
    EXPECT_EQ(many.data().as_array().size(), 50u);
    // The run's own count is 50 as well, so the cap applies to the run and not just to the rows
    // sent back.
    EXPECT_EQ(many.extra().at("rptcount"), 50);
}

TEST_F(WholesaleGoodsReportsTsql, GoodsTrackAndItsDetail) {
    // G1 at two prices on D7 (a Type 2 bill of a shop of its own: listed all the same).
    Exec(
        "insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, [Type], Posted, "
        "Remark) "
        "values ('D7', 'C3', 'W1', '2024-05-20', 2, 1, N'两价')");
    // The two lines at 100 become one row of 2 + 1 = 3 pieces, while the line at 90 stays a row of
    // its own: the track groups by bill, goods and price.
    Exec(
        "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) values "
        "('D7-1', 'D7', 'G1', 2, 100), ('D7-2', 'D7', 'G1', 1, 90), ('D7-3', 'D7', 'G1', 1, 100)");
    // mini_data is the string "true" here. The answer then has a column list and a footer text and
    // no showSn; the request further down, which sends the number 1, gets the plain form.
    const auto a = Post(RptWholesalesBillGoodsTrackList,
                        R"({"extra":{"mini_data":"true"},"filter":{"goods_id":"G1","date_type":"custom",)"
                        R"("begin_date":"2024-05-01","end_date":"2024-05-31"}})",
                        admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // Newest bill first, and within D7 the lower price first. 出货 is a shipment and 退货 a return; a
    // return counts negative, -1 x 90 = -90. The dates have a two-digit year.
    EXPECT_THAT(
        Rows(a, {"bill_type", "bill_code", "bill_date", "customer_code", "price", "quantity", "amount"}),
        ElementsAre(
            "bill_type=出货 bill_code=D7 bill_date=24-05-20 customer_code=C3 price=90 quantity=1 amount=90",
            "bill_type=出货 bill_code=D7 bill_date=24-05-20 customer_code=C3 price=100 quantity=3 "
            "amount=300",
            "bill_type=退货 bill_code=R1 bill_date=24-05-03 customer_code=C1 price=90 quantity=-1 "
            "amount=-90",
            "bill_type=出货 bill_code=D3 bill_date=24-05-02 customer_code=C3 price=99 quantity=9 "
            "amount=891",
            "bill_type=出货 bill_code=D1 bill_date=24-05-02 customer_code=C1 price=100 quantity=5 "
            "amount=500"));
    // The footer sums the rows with their signs: 1 + 3 - 1 + 9 + 5 = 17 pieces, and 90 + 300 - 90
    // + 891 + 500 = 1691.
    EXPECT_EQ(a.extra().at("footer_text"), "共5条 数量17 金额1691.00");
    EXPECT_EQ(a.extra().at("columns").as_array().size(), 7u);
    EXPECT_FALSE(a.extra().contains("showSn"));
    // The tag is the id of a row in rpttable, and that row carries the name of the report the run
    // belongs to.
    EXPECT_EQ(Db().QueryScalar("select name from " + App("rpttable") + " where id = ?",
                               std::string(a.extra().at("rpttag").as_string())),
              "rpt_wholesales_bill_track.list");

    const auto plain =
        Post(RptWholesalesBillGoodsTrackList, R"({"limit":1,"extra":{"mini_data":1}})", admin_);
    ASSERT_EQ(plain.errcode(), 0) << plain.body;
    // In the plain form the columns key is present but null on the first page. On the page read by
    // tag below, the key is absent altogether.
    EXPECT_TRUE(plain.extra().at("columns").is_null());
    EXPECT_EQ(plain.extra().at("showSn"), true);
    EXPECT_FALSE(plain.extra().contains("footer_text"));
    const std::string tag(plain.extra().at("rpttag").as_string());
    const auto next =
        Post(RptWholesalesBillGoodsTrackList, R"({"limit":1,"offset":1,"rpttag":")" + tag + R"("})", admin_);
    ASSERT_EQ(next.errcode(), 0) << next.body;
    EXPECT_EQ(next.data().as_array().size(), 1u);
    EXPECT_FALSE(next.extra().contains("columns"));
    EXPECT_FALSE(next.extra().contains("total"));

    // The detail: one goods of one bill by colour and size.
    Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', '01')");
    Exec("insert into dbo.DictColor (ColorID, Color) values ('01', N'红')");
    // The cells split the 5 pieces of line D1-1 into 2 of M and 3 of L.
    Exec("insert into dbo.DeliveryDetail (DeliveryGoodsID, ColorID, S1, S2) values ('D1-1', '01', 2, 3)");
    // bill_type says whether the bill is a shipment or a return, which are kept in different
    // tables, so the id alone is not enough.
    const auto d = Post(RptWholesalesBillGoodsTrackDetail,
                        R"({"goods_id":"G1","bill_id":"D1","bill_type":"出货"})", admin_);
    ASSERT_EQ(d.errcode(), 0) << d.body;
    // One entry per colour and size, each with its own amount at the line's price: 2 x 100 = 200
    // and 3 x 100 = 300. M comes before L by DisplayIndex.
    EXPECT_EQ(
        zucommon::util::ToJson(d.data()),
        R"([{"amount":200,"color_id":"01","color_name":"红","price":100,"quantity":2,"size_id":"M","size_name":"M"},)"
        R"({"amount":300,"color_id":"01","color_name":"红","price":100,"quantity":3,"size_id":"L","size_name":"L"}])");
    EXPECT_EQ(d.extra().at("footer_text"), "D1");
    EXPECT_EQ(d.extra().at("columns").as_array().size(), 5u);
    // R1 exists but has no line for G2. That gives an empty list and no error.
    const auto none = Post(RptWholesalesBillGoodsTrackDetail,
                           R"({"goods_id":"G2","bill_id":"R1","bill_type":"退货"})", admin_);
    ASSERT_EQ(none.errcode(), 0) << none.body;
    EXPECT_EQ(zucommon::util::ToJson(none.data()), "[]");
    // Without a bill_type the request is refused with the message "invalid bill type" rather than
    // treated as a shipment.
    EXPECT_EQ(Post(RptWholesalesBillGoodsTrackDetail, R"({"goods_id":"G1","bill_id":"D1"})", admin_).errmsg(),
              "无效单据类型");
    EXPECT_EQ(Post(RptWholesalesBillGoodsTrackDetail, R"({"goods_id":"","bill_id":"D1"})", admin_).errcode(),
              400);
    // Neither the track runs nor the detail requests may leave a global temporary table behind.
    EXPECT_EQ(GlobalTempTables(), 0);
}
}  // namespace
}  // namespace httpsrv::vantoq::httppost::report
