// The wholesale sales grids through their handlers and procedures on the T-SQL engine with the
// stand-in ERP: detail rows by day, kind, goods and price; the customer and goods summaries with
// their cost, profit and margin, the days without delivery and the stock; the rights and the
// procedure contract.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_goods_pf_rank.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfcustomer_impression.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfcustomer_return_data.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfgoods_overview.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfsalesdetail_goods.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfsalessum_customer.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfsalessum_goods.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/cast.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

namespace dbutil = common::dbutil;
using ::common::dbutil::Value;
using zucommon::util::Json;

// Goods A (supplier SP1, cost 75, a picture), B (no supplier row, cost 20) and C (stock only).
// Customers C1 (加盟), C2 (批发), C3 (自营). Audited outbound D1 (C1: A 4 at 100), D2 (C2: B 2 at 50)
// and D3 (C2: B 1 at 60); D4 of Type 2, D5 never audited and D6 of C3 never count; D7 is C1's
// latest delivery, after the period. Return R1 (C2: B 1 at 50 on the later lines, 3 on the 635
// lines). Stock: A 5 in W1, C 7 in W1 and 2 in W2.
class SalesGridReportsTsql : public testsupport::HandlerTsqlTest {
protected:
    // Empties the tables, fills them with the rows described above and logs in as U1, so a test
    // starts from the same data whatever ran before it. A test has to put a change back itself
    // when its table is outside the two lists passed to EmptyTables.
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or a failure in the base SetUp returns from that function alone, so this one has
        // to look for it before it touches the database.
        if (IsSkipped() || HasFailure()) return;
        // The version decides which table the return lines are read from: 820 takes
        // PuReceiptSSGoods and 635 takes PuReceiptGoods. Two of the tests switch to 635 partway
        // through.
        dbutil::SetErpVersionForTest("820");
        // The first list names the ERP's tables, the second the application's own, which the
        // statements below reach through App(). Goods and goods are therefore two tables: one
        // holds names, brands and suppliers, the other the picture.
        EmptyTables({"Goods", "Supply", "[Plan]", "Customer", "RightCust", "RightWare", "Delivery",
                     "DeliveryGoods", "PuReceipt", "PuReceiptGoods", "PuReceiptSSGoods", "Stock", "[Right]",
                     "Warehouse", "CStock", "Barcode", "RightBrand"},
                    {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "rpttable", "goods"});
        // B names supplier SP9, which gets no row in Supply: its supplier_name comes back null,
        // yet the ranking's filter for SP9 still finds B. C has no supplier number at all.
        Db().Exec(
            "insert into Goods(Goods_No,Goods_Name,Brand,Category,Supply_No) values"
            "('A',N'衬衫','BR','CA','SP1'),('B',N'裤子','BR','CA','SP9'),('C',N'外套','BR2','CA',null)");
        Db().Exec("insert into Supply(Supply_No,Supply_Na) values('SP1',N'一号厂')");
        // The cost of one piece in the customer and goods summaries, so four A cost 4 x 75 = 300.
        // The ranking takes its cost from WholeSalePrice in Goods instead.
        Db().Exec("insert into [Plan](Goods_No,MachiningPrice) values('A',75),('B',20)");
        Db().Exec("insert into " + App("goods") + "(id,avatar_url) values('A','/a.jpg')");
        // Mathod carries the operating mode. It decides whether a customer's bills count: the
        // three sales grids leave out C3 with 自营, while the ranking takes it in.
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,Abbrev,Mathod,Region) values"
            "('C1',N'一号客户',N'一号',N'加盟','R1'),('C2',N'二号客户',N'二号',N'批发','R2'),"
            "('C3',N'三号客户',N'三号',N'自营','R1')");
        // The value 全部 in place of a number grants the whole set. U2 holds one customer and one
        // warehouse, which is what narrows its figures at the end of the tests.
        Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部'),('U2','C1')");
        Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1',N'全部'),('U2','W1')");
        // A user is described twice: isadmin in the application's ztuser and SuperPower in the
        // ERP's Right. U1 has both set and U2 neither, so U2 gets no supplier or cost columns.
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U1',1),('U2',0)");
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1),('U2','Clerk',0)");
        // D3 carries a time of day, and the detail grid must still give its day as 2026-11-03. D5
        // has a null Posted, which has to count as not audited, and D7 lies one day past the end
        // of the period.
        Db().Exec(
            "insert into Delivery(DeliveryID,Customer_ID,Warehouse_No,Delivery_Date,[Type],Posted) values"
            "('D1','C1','W1','2026-11-02',1,1),('D2','C2','W1','2026-11-03',1,1),"
            "('D3','C2','W1','2026-11-03 15:00',1,1),('D4','C1','W1','2026-11-05',2,1),"
            "('D5','C1','W1','2026-11-05',1,null),('D6','C3','W1','2026-11-05',1,1),"
            "('D7','C1','W1','2026-12-01',1,1)");
        // D4, D5 and D6 each hold nine A at 100, so one of them counted by mistake lifts A from 4
        // to 13 and shows in the expected figures.
        Db().Exec(
            "insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity,UnitPrice) values"
            "('D1-1','D1','A',4,100),('D2-1','D2','B',2,50),('D3-1','D3','B',1,60),('D4-1','D4','A',9,100),"
            "('D5-1','D5','A',9,100),('D6-1','D6','A',9,100),('D7-1','D7','C',1,10)");
        // A return is a receipt of Type 3. R2 has the same customer, day and warehouse but Type 1,
        // so only the type keeps its five B out of the returns.
        Db().Exec(
            "insert into PuReceipt(PuReceiptID,Customer_ID,Warehouse_No,Receipt_Date,[Type],Posted) values"
            "('R1','C2','W1','2026-11-04',3,1),('R2','C2','W1','2026-11-04',1,1)");
        // The return lines read under version 820. R1's quantity is 1 here and 3 in
        // PuReceiptGoods, so the figure in a reply tells which table was read.
        Db().Exec(
            "insert into PuReceiptSSGoods(PuReceiptSSGoodsID,PuReceiptID,Goods_No,Quantity,BalancePrice) "
            "values('R1-1','R1','B',1,50),('R2-1','R2','B',5,50)");
        Db().Exec(
            "insert into PuReceiptGoods(PuReceiptGoodsID,PuReceiptID,Goods_No,Quantity,BalancePrice) values"
            "('R1-1','R1','B',3,50)");
        // C lies in two warehouses, 7 and 2, so its stock is 9 without a warehouse filter, 7 for
        // W1 and 2 for W2. B has no stock, which makes it appear in the goods summary through its
        // sales alone.
        Db().Exec(
            "insert into Stock(StockCode,Warehouse_No,Goods_No,Quantity) values"
            "('S1','W1','A',5),('S2','W1','C',7),('S3','W2','C',2)");
        LogIn("U1");
    }
    // Clears the version override, which would otherwise stay set for whatever runs next in the
    // same process.
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    // Turns a JSON value into plain text without quotes. A null becomes the word null and an empty
    // string stays empty, so the expected rows tell the two apart: goods C has a null picture but
    // an empty margin.
    static std::string Text(const Json& v) {
        return v.is_string() ? std::string(v.as_string())
               : v.is_null() ? "null"
                             : zucommon::util::CastString(v);
    }
    // The keys of each row joined by "/", rows by ";".
    static std::string Rows(const Answer& a, std::initializer_list<const char*> keys) {
        std::string out;
        // Rows keep the order of the reply, so a comparison with this text also checks the
        // sorting. It reads each key with at, so a column that a user must not get is tested with
        // contains instead.
        for (const Json& row : a.data().as_array()) {
            std::string line;
            bool first = true;
            for (const char* key : keys) {
                line += (first ? "" : "/") + Text(row.at(key));
                first = false;
            }
            out += line + ";";
        }
        return out;
    }
    // The output items are pasted as they stand between the brackets, so the caller writes the
    // JSON quotes and commas. The filter is a whole JSON object that replaces the period when
    // given, and a limit of -1 asks for the rows without paging.
    static std::string Body(const std::string& outitems, const std::string& filter = kPeriod) {
        return R"({"limit":-1,"filter":)" + filter + R"(,"extra":{"outitems":[)" + outitems + "]}}";
    }
    // A complete filter object with its outer braces. A test that wants the period and something
    // else has to write out the date range again.
    static constexpr const char* kPeriod =
        R"({"date_range":{"dtype":9,"start":"2026-11-01","end":"2026-11-30"}})";
};

TEST_F(SalesGridReportsTsql, DetailRowsByDayKindGoodsAndPrice) {
    const auto a =
        Post(RptPfSalesDetailGoodsList,
             Body(R"("bill_date","bill_type","goods_code","price","qty","amount","supplier_name")"));
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // D2 and D3 are both B on the same day but at 50 and 60, so they stay two rows. The return is
    // a row of its own kind with quantity and amount negated: one piece at 50 gives -1 and -50.
    EXPECT_EQ(Rows(a, {"bill_date", "bill_type", "goods_code", "price", "qty", "amount", "supplier_name"}),
              "2026-11-02/出货/A/100/4/400/一号厂;2026-11-03/出货/B/50/2/100/null;"
              "2026-11-03/出货/B/60/1/60/null;2026-11-04/退货/B/50/-1/-50/null;");
    // The total nets the return: 4 + 2 + 1 - 1 = 6, while rptcount counts the four rows.
    EXPECT_EQ(a.extra().at("total").at("qty"), 6);
    EXPECT_EQ(a.extra().at("total").at("rptcount"), 4);
    // Fewer columns merge nothing; the row keys stay in the rows, and the row's id is its goods.
    const auto narrow = Post(RptPfSalesDetailGoodsList, Body(R"("qty")"));
    ASSERT_EQ(narrow.errcode(), 0) << narrow.body;
    // D2 and D3 differ only in price, which was not asked for, and still come as two rows. The
    // order has changed to rising quantity: -1, 1, 2, 4.
    EXPECT_EQ(Rows(narrow, {"id", "qty", "bill_date", "bill_type", "goods_code"}),
              "B/-1/2026-11-04/退货/B;B/1/2026-11-03/出货/B;B/2/2026-11-03/出货/B;A/4/2026-11-02/出货/A;");
    // The earlier ERP keeps its return lines elsewhere.
    dbutil::SetErpVersionForTest("635");
    // The day and the keyword leave just R1, whose line in PuReceiptGoods has quantity 3, hence
    // -3. The override stays at 635 for the rest of the test, which does not alter U2's result
    // because C1 has no returns.
    EXPECT_EQ(Rows(Post(RptPfSalesDetailGoodsList, Body(R"("bill_type","goods_code","qty")",
                                                        R"({"keywords":"B","date_range":{"dtype":9,)"
                                                        R"("start":"2026-11-04","end":"2026-11-04"}})")),
                   {"bill_type", "qty"}),
              "退货/-3;");
    // U2: customer C1 only, and no supplier columns without the right.
    LogIn("U2");
    // Asking for supplier_name without the right is no error: the reply succeeds and leaves the
    // column out. C2's rows of B are gone, and D1's four A remain.
    const auto u2 = Post(RptPfSalesDetailGoodsList, Body(R"("goods_code","qty","supplier_name")"));
    ASSERT_EQ(u2.errcode(), 0) << u2.body;
    EXPECT_EQ(Rows(u2, {"goods_code", "qty"}), "A/4;");
    EXPECT_FALSE(u2.data().as_array()[0].as_object().contains("supplier_name"));
}

TEST_F(SalesGridReportsTsql, CustomerSummaryWithProfitMarginAndDaysWithoutDelivery) {
    const auto a =
        Post(RptPfSalesSumCustomerList,
             Body(R"("customer_code","qty","amount","return_qty","sales_bill_count","return_bill_count",)"
                  R"("cost_amount","gross_profit","gross_margin")"));
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // C1: 400 net over a cost of 300; C2: 160 sold, 50 back, cost 60 - 20.
    EXPECT_EQ(Rows(a, {"customer_code", "qty", "amount", "return_qty", "sales_bill_count",
                       "return_bill_count", "cost_amount", "gross_profit", "gross_margin"}),
              "C1/4/400/0/1/0/300/100/25.00%;C2/2/110/1/2/1/40/70/63.64%;");
    // The total adds the profits of the two rows, 100 + 70.
    EXPECT_EQ(Text(a.extra().at("total").at("gross_profit")), "170");
    // Days since the latest audited delivery of any date (D7, after the period).
    const auto days = Post(RptPfSalesSumCustomerList, Body(R"("customer_code","nonaccess_days")"));
    // The server works out the expected days with its own clock, because the result moves from day
    // to day. While 1 December 2026 is still ahead, datediff gives a negative number.
    const std::string expected =
        Db().QueryScalar("select datediff(day, cast('2026-12-01' as datetime), getdate())").value_or("?");
    EXPECT_EQ(Text(days.data().as_array()[0].at("nonaccess_days")), expected);
    // Returns only: negative net, no outbound bill.
    const auto back = Post(RptPfSalesSumCustomerList,
                           Body(R"("customer_code","qty","amount","sales_bill_count","gross_margin")",
                                R"({"date_range":{"dtype":9,"start":"2026-11-04","end":"2026-11-04"}})"));
    // The cost turns negative with the quantity: -50 less -20 is a profit of -30, and -30 / -50
    // gives a positive margin of 60.00%.
    EXPECT_EQ(Rows(back, {"customer_code", "qty", "amount", "sales_bill_count", "gross_margin"}),
              "C2/-1/-50/0/60.00%;");
    // U2: C1 only, and no cost, profit or margin without show_cost.
    LogIn("U2");
    const auto u2 =
        Post(RptPfSalesSumCustomerList, Body(R"("customer_code","amount","cost_amount","gross_profit")"));
    ASSERT_EQ(u2.errcode(), 0) << u2.body;
    // The two cost columns were asked for and are dropped without an error. They have to be absent
    // from the rows and from the total, since either would give the cost away.
    EXPECT_EQ(Rows(u2, {"customer_code", "amount"}), "C1/400;");
    EXPECT_FALSE(u2.data().as_array()[0].as_object().contains("gross_profit"));
    EXPECT_FALSE(u2.extra().at("total").as_object().contains("cost_amount"));
}

TEST_F(SalesGridReportsTsql, GoodsSummaryWithProfitAndStock) {
    const auto a = Post(RptPfSalesSumGoodsList,
                        Body(R"("goods_code","avatar_url","qty","amount","cost_amount","gross_profit",)"
                             R"("gross_margin","warehouse_stock","supplier_name")"));
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // A//a.jpg is the code A, the separator and the path /a.jpg. C is listed for its stock of 7 +
    // 2 = 9 alone: D7 falls after the period, so its figures are 0 and its margin, with nothing to
    // divide by, is empty.
    EXPECT_EQ(Rows(a, {"goods_code", "avatar_url", "qty", "amount", "cost_amount", "gross_profit",
                       "gross_margin", "warehouse_stock", "supplier_name"}),
              "A//a.jpg/4/400/300/100/25.00%/5/一号厂;B/null/2/110/40/70/63.64%/0/null;"
              "C/null/0/0/0/0//9/null;");
    // The stock of the three rows: 5 + 0 + 9.
    EXPECT_EQ(a.extra().at("total").at("warehouse_stock"), 14);
    // The stock counts the warehouses of the filter whatever the customers; without a period every
    // audited bill counts (C1's D7).
    const auto w2 = Post(RptPfSalesSumGoodsList, Body(R"("goods_code","qty","warehouse_stock")",
                                                      R"({"warehouses":["W2"],"customers":["C1"]})"));
    // The warehouse filter narrows the stock and not the sales: D1 left from W1, yet A keeps its
    // quantity of 4 beside a stock of 0 in W2. C has 1 sold on D7 and its 2 pieces in W2.
    EXPECT_EQ(Rows(w2, {"goods_code", "qty", "warehouse_stock"}), "A/4/0;C/1/2;");
    LogIn("U2");
    const auto u2 = Post(RptPfSalesSumGoodsList, Body(R"("goods_code","qty","warehouse_stock")"));
    ASSERT_EQ(u2.errcode(), 0) << u2.body;
    // B was sold to C2 alone and has no stock, so U2 gets no row for it. C shows the 7 pieces of
    // W1 without the 2 of W2, and 0 sold because D7 is after the period.
    EXPECT_EQ(Rows(u2, {"goods_code", "qty", "warehouse_stock"}), "A/4/5;C/0/7;");
}

// Each filter of the three grids narrows its grid by its own column: a value that matches and one
// that does not, within the period. C1 alone has a group, province and city; A alone a year and a
// season; B is of brand BB. The goods summary keeps the goods in stock (A and C) beside those sold,
// whatever the customers.
TEST_F(SalesGridReportsTsql, EachFilterNarrowsItsList) {
    // With these columns set on C1 alone, a filter on group, province or city that matches must
    // leave C1's bills and nothing of C2's.
    Db().Exec("update Customer set [Group]='G1',Province='P1',City='Y1' where Customer_ID='C1'");
    Db().Exec("update Goods set [Year]='2026',Season='SP' where Goods_No='A'");
    Db().Exec("update Goods set Brand='BB' where Goods_No='B'");
    // The order of these two updates matters: the first dates every goods 15 November and the
    // second moves A back to October. C shares B's date but is not sold in the period, so the
    // ranking's November window gives B alone.
    Db().Exec("update Goods set Input_Date='2026-11-15'");
    Db().Exec("update Goods set Input_Date='2026-10-01' where Goods_No='A'");
    // The first three tests read the sales grids without a row here. The ranking is in the table
    // below too, and the tests that call it give the user a brand right first.
    Db().Exec("insert into RightBrand(UserNo,Brand) values('U1',N'全部')");
    // One call and its answer: the handler, the column to collect, a piece of JSON to add to the
    // filter and the expected codes. The piece has no braces of its own, and an empty one means
    // the period alone.
    struct Case {
        Reply (*list)(Request&);
        const char* key;
        const char* filter;
        // The distinct codes in sorted order with a blank between them; an empty text means the
        // list must come back without rows.
        const char* rows;
    };
    // The goods summary is the odd one: a filter can remove its sales or its stock and leave the
    // other. Customer C9 has no sales, so A and C stay for their stock. Warehouse W9 has no stock,
    // so A and B stay for their sales. Customer C2 still shows A, which C2 never bought but which
    // lies in W1.
    const Case cases[] = {
        {RptPfSalesDetailGoodsList, "goods_code", "", "A B"},
        {RptPfSalesDetailGoodsList, "goods_code", R"("keywords":"衬")", "A"},
        {RptPfSalesDetailGoodsList, "goods_code", R"("keywords":"ZZ")", ""},
        {RptPfSalesDetailGoodsList, "goods_code", R"("goodses":["B"])", "B"},
        {RptPfSalesDetailGoodsList, "goods_code", R"("goodses":["Q"])", ""},
        {RptPfSalesDetailGoodsList, "goods_code", R"("customers":["C1"])", "A"},
        {RptPfSalesDetailGoodsList, "goods_code", R"("customers":["C9"])", ""},
        {RptPfSalesDetailGoodsList, "goods_code", R"("opn_modes":["批发"])", "B"},
        {RptPfSalesDetailGoodsList, "goods_code", R"("opn_modes":["直营"])", ""},
        {RptPfSalesDetailGoodsList, "goods_code", R"("regions":["R2"])", "B"},
        {RptPfSalesDetailGoodsList, "goods_code", R"("regions":["R9"])", ""},
        {RptPfSalesDetailGoodsList, "goods_code", R"("brands":["BB"])", "B"},
        {RptPfSalesDetailGoodsList, "goods_code", R"("brands":["BX"])", ""},
        {RptPfSalesDetailGoodsList, "goods_code", R"("categories":["CA"])", "A B"},
        {RptPfSalesDetailGoodsList, "goods_code", R"("categories":["CX"])", ""},
        {RptPfSalesDetailGoodsList, "goods_code", R"("years":["2026"])", "A"},
        {RptPfSalesDetailGoodsList, "goods_code", R"("years":["2020"])", ""},
        {RptPfSalesDetailGoodsList, "goods_code", R"("seasons":["SP"])", "A"},
        {RptPfSalesDetailGoodsList, "goods_code", R"("seasons":["WI"])", ""},
        {RptPfSalesDetailGoodsList, "goods_code", R"("suppliers":["SP1"])", "A"},
        {RptPfSalesDetailGoodsList, "goods_code", R"("suppliers":["SP8"])", ""},
        {RptPfSalesSumCustomerList, "customer_code", "", "C1 C2"},
        {RptPfSalesSumCustomerList, "customer_code", R"("keywords":"一号")", "C1"},
        {RptPfSalesSumCustomerList, "customer_code", R"("keywords":"ZZ")", ""},
        {RptPfSalesSumCustomerList, "customer_code", R"("customers":["C2"])", "C2"},
        {RptPfSalesSumCustomerList, "customer_code", R"("customers":["C9"])", ""},
        {RptPfSalesSumCustomerList, "customer_code", R"("opn_modes":["加盟"])", "C1"},
        {RptPfSalesSumCustomerList, "customer_code", R"("opn_modes":["直营"])", ""},
        {RptPfSalesSumCustomerList, "customer_code", R"("customer_groups":["G1"])", "C1"},
        {RptPfSalesSumCustomerList, "customer_code", R"("customer_groups":["G9"])", ""},
        {RptPfSalesSumCustomerList, "customer_code", R"("regions":["R2"])", "C2"},
        {RptPfSalesSumCustomerList, "customer_code", R"("regions":["R9"])", ""},
        {RptPfSalesSumCustomerList, "customer_code", R"("provinces":["P1"])", "C1"},
        {RptPfSalesSumCustomerList, "customer_code", R"("provinces":["P9"])", ""},
        {RptPfSalesSumCustomerList, "customer_code", R"("cities":["Y1"])", "C1"},
        {RptPfSalesSumCustomerList, "customer_code", R"("cities":["Y9"])", ""},
        {RptPfSalesSumGoodsList, "goods_code", "", "A B C"},
        {RptPfSalesSumGoodsList, "goods_code", R"("keywords":"衬")", "A"},
        {RptPfSalesSumGoodsList, "goods_code", R"("keywords":"ZZ")", ""},
        {RptPfSalesSumGoodsList, "goods_code", R"("goodses":["C"])", "C"},
        {RptPfSalesSumGoodsList, "goods_code", R"("goodses":["Q"])", ""},
        {RptPfSalesSumGoodsList, "goods_code", R"("brands":["BB"])", "B"},
        {RptPfSalesSumGoodsList, "goods_code", R"("brands":["BX"])", ""},
        {RptPfSalesSumGoodsList, "goods_code", R"("suppliers":["SP1"])", "A"},
        {RptPfSalesSumGoodsList, "goods_code", R"("suppliers":["SP8"])", ""},
        {RptPfSalesSumGoodsList, "goods_code", R"("customers":["C2"])", "A B C"},
        {RptPfSalesSumGoodsList, "goods_code", R"("customers":["C9"])", "A C"},
        {RptPfSalesSumGoodsList, "goods_code", R"("warehouses":["W2"])", "A B C"},
        {RptPfSalesSumGoodsList, "goods_code", R"("warehouses":["W9"])", "A B"},
        // The ranking takes customers of every operating mode (C3's D6 on A).
        {RptGoodsPfRankList, "goods_code", "", "A B"},
        {RptGoodsPfRankList, "goods_code", R"("customers":["C2"])", "B"},
        {RptGoodsPfRankList, "goods_code", R"("customers":["C9"])", ""},
        {RptGoodsPfRankList, "goods_code", R"("opn_modes":["自营"])", "A"},
        {RptGoodsPfRankList, "goods_code", R"("opn_modes":["直营"])", ""},
        {RptGoodsPfRankList, "goods_code", R"("customer_groups":["G1"])", "A"},
        {RptGoodsPfRankList, "goods_code", R"("customer_groups":["G9"])", ""},
        {RptGoodsPfRankList, "goods_code", R"("regions":["R2"])", "B"},
        {RptGoodsPfRankList, "goods_code", R"("regions":["R9"])", ""},
        {RptGoodsPfRankList, "goods_code", R"("provinces":["P1"])", "A"},
        {RptGoodsPfRankList, "goods_code", R"("provinces":["P9"])", ""},
        {RptGoodsPfRankList, "goods_code", R"("cities":["Y1"])", "A"},
        {RptGoodsPfRankList, "goods_code", R"("cities":["Y9"])", ""},
        {RptGoodsPfRankList, "goods_code", R"("goodses":["B"])", "B"},
        {RptGoodsPfRankList, "goods_code", R"("goodses":["Q"])", ""},
        {RptGoodsPfRankList, "goods_code", R"("brands":["BB"])", "B"},
        {RptGoodsPfRankList, "goods_code", R"("brands":["BX"])", ""},
        {RptGoodsPfRankList, "goods_code", R"("categories":["CA"])", "A B"},
        {RptGoodsPfRankList, "goods_code", R"("categories":["CX"])", ""},
        {RptGoodsPfRankList, "goods_code", R"("years":["2026"])", "A"},
        {RptGoodsPfRankList, "goods_code", R"("years":["2020"])", ""},
        {RptGoodsPfRankList, "goods_code", R"("seasons":["SP"])", "A"},
        {RptGoodsPfRankList, "goods_code", R"("seasons":["WI"])", ""},
        {RptGoodsPfRankList, "goods_code", R"("suppliers":["SP9"])", "B"},
        {RptGoodsPfRankList, "goods_code", R"("suppliers":["SP8"])", ""},
        {RptGoodsPfRankList, "goods_code", R"("goods_name":"衬")", "A"},
        {RptGoodsPfRankList, "goods_code", R"("goods_name":"ZZ")", ""},
        {RptGoodsPfRankList, "goods_code",
         R"("goods_input_date_range":{"dtype":9,"start":"2026-11-01","end":"2026-11-30"})", "B"},
        {RptGoodsPfRankList, "goods_code",
         R"("goods_input_date_range":{"dtype":9,"start":"2026-09-01","end":"2026-10-31"})", "A"},
    };
    for (const Case& c : cases) {
        // The comma is added only with a filter, since a trailing one would not be valid JSON. The
        // entry for goods B becomes {"date_range":{...},"goodses":["B"]}.
        const std::string filter =
            std::string(R"({"date_range":{"dtype":9,"start":"2026-11-01","end":"2026-11-30"})") +
            (*c.filter ? "," : "") + c.filter + "}";
        // The key is asked for together with qty, so the lists are told apart by their rows and
        // not by the columns requested.
        const auto a = Post(c.list, Body(std::string("\"") + c.key + "\",\"qty\"", filter));
        // An error code ends the test here, because the rows read below would have no meaning. A
        // wrong list of codes further down only marks a failure and lets the remaining cases run.
        ASSERT_EQ(a.errcode(), 0) << c.filter << a.body;
        // The set sorts the codes and drops repeats: B has three detail rows, from D2, D3 and R1,
        // and comes out once. The order and number of rows are therefore not tested here.
        std::set<std::string> keys;
        for (const Json& row : a.data().as_array())
            keys.insert(Text(row.at(c.key)));
        std::string rows;
        for (const std::string& k : keys)
            rows += (rows.empty() ? "" : " ") + k;
        EXPECT_EQ(rows, c.rows) << c.key << " " << c.filter;
    }
}

// Goods of the user's brands with the stock of open warehouses and own shops and the net wholesale
// quantity (outbound of Type 1 and 2); a barcode found with its configured suffix cut.
TEST_F(SalesGridReportsTsql, GoodsOverviewWithStockSalesAndACutBarcode) {
    // W2 is shut, so its two pieces of C do not count and C's stock is 7, not 9.
    Db().Exec(
        "insert into Warehouse(Warehouse_No,Warehouse_Na,ShutOut) values('W1',N'总仓',0),('W2',N'旧仓',1)");
    // Shop stock counts for C3, whose mode is 自营, and not for C1. A therefore has 5 + 3 = 8, and B
    // has 0 in spite of the four pieces at C1.
    Db().Exec(
        "insert into CStock(StockCode,Customer_ID,Goods_No,Quantity) "
        "values('K1','C3','A',3),('K2','C1','B',4)");
    Db().Exec("insert into RightBrand(UserNo,Brand) values('U1',N'全部'),('U2','BR')");
    Db().Exec("insert into Barcode(Barcode,Goods_No,ColorID,Size) values('A1234','A','RED','M')");
    const std::string body = R"({"limit":-1,"filter":{"order_type":"stock_desc","date_range":{"dtype":9,)"
                             R"("start":"2026-11-01","end":"2026-11-30"}}})";
    const auto a = Post(RptPfGoodsOverviewList, body);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // Type 2 counts here, unlike in the sales grids: A is D1's 4 and D4's 9, so 13. D6 stays out,
    // as C3 is an own shop. B is 3 sold less 1 returned.
    EXPECT_EQ(Rows(a, {"id", "stock", "sales_qty", "code", "name"}),
              "A/8/13/A/衬衫;C/7/0/C/外套;B/0/2/B/裤子;");
    // The stock of the three rows: 8 + 7 + 0.
    EXPECT_EQ(a.extra().at("total").at("stock"), 15);
    EXPECT_EQ(a.extra().at("total").at("rptcount"), 3);
    EXPECT_EQ(a.extra().at("columns").as_array().size(), 0u);
    // An empty day is 1 January 1900: without an end day nothing is sold in the period, without a
    // begin day everything up to the end is (C1's D7 on C).
    const auto open = Post(RptPfGoodsOverviewList,
                           R"({"limit":-1,"filter":{"order_type":"code_asc","mnemonic_code":"x"}})");
    ASSERT_EQ(open.errcode(), 0) << open.body;
    // The goods stay listed with nothing sold, and the mnemonic_code of x does not narrow them.
    EXPECT_EQ(Rows(open, {"id", "sales_qty"}), "A/0;B/0;C/0;");
    const auto from = Post(RptPfGoodsOverviewList, R"({"limit":-1,"filter":{"order_type":"code_asc",)"
                                                   R"("date_range":{"dtype":9,"start":"2026-11-01"}}})");
    // The range runs from November 2026 back to 1900, so no bill can fall in it.
    EXPECT_EQ(Rows(from, {"id", "sales_qty"}), "A/0;B/0;C/0;") << from.body;
    const auto to = Post(RptPfGoodsOverviewList, R"({"limit":-1,"filter":{"order_type":"code_asc",)"
                                                 R"("date_range":{"dtype":9,"end":"2026-12-31"}}})");
    EXPECT_EQ(Rows(to, {"id", "sales_qty"}), "A/13;B/2;C/1;") << to.body;
    // The barcode: whole, or less the configured suffix.
    const auto by = [&](const std::string& barcode) {
        // The body gives neither a period nor an order, so the answer depends on the barcode
        // alone.
        return Rows(Post(RptPfGoodsOverviewList, R"({"limit":-1,"filter":{"barcode":")" + barcode + R"("}})"),
                    {"id"});
    };
    EXPECT_EQ(by("A1234"), "A;");
    // With no suffix length configured the whole barcode has to match, and A123456 is not in the
    // table.
    EXPECT_EQ(by("A123456"), "");
    Db().Exec("update " + App("option_setting") +
              " set content = '2' where id = 'auto_cut_barcode_suffix_length'");
    // Two characters cut from A123456 leave A1234, which is found.
    EXPECT_EQ(by("A123456"), "A;");
    // A12 less two characters is A. That is a goods number but no barcode, so nothing is found.
    EXPECT_EQ(by("A12"), "");
    // SetUp does not empty option_setting, so the length is put back to empty here for the tests
    // that follow.
    Db().Exec("update " + App("option_setting") +
              " set content = '' where id = 'auto_cut_barcode_suffix_length'");
    // U2: brand BR only, warehouse W1 and customer C1.
    LogIn("U2");
    // U2 loses the three pieces at shop C3 but keeps both of C1's bills, so A has 5 in stock and
    // 13 sold. B stays listed with zeros because its brand is held, while C is of brand BR2.
    EXPECT_EQ(Rows(Post(RptPfGoodsOverviewList, body), {"id", "stock", "sales_qty"}), "A/5/13;B/0/0;");
}

// Goods ranked by net wholesale amount or quantity with their prices, discount and margin; the
// ranking takes customers of every operating mode (C3's D6 on A).
TEST_F(SalesGridReportsTsql, TheRankingNetsReturnsAndCutsAtTheRowLimit) {
    // These prices drive the ranking: UnitPrice gives the list value and the discount,
    // WholeSalePrice the cost, and NewOld the days on offer. B gets no NewOld.
    Db().Exec(
        "update Goods set UnitPrice = 120, WholeSalePrice = 60, NewOld = '2026-10-01' where Goods_No = 'A'");
    Db().Exec("update Goods set UnitPrice = 80, WholeSalePrice = 30 where Goods_No = 'B'");
    // SetUp fills only BalancePrice on the return lines. With both prices at 50, R1 takes 50 off
    // B's 160.
    Db().Exec("update PuReceiptSSGoods set UnitPrice = 50");
    Db().Exec("insert into RightBrand(UserNo,Brand) values('U1',N'全部'),('U2','BR')");
    const auto rank = [&](const std::string& rule) {
        // A max_count of -1 means no cut, so both goods come back and the order rule alone decides
        // their places.
        return Post(RptGoodsPfRankList,
                    R"({"limit":-1,"filter":{"max_count":-1,"order_rule":")" + rule +
                        R"(","date_range":{"dtype":9,"start":"2026-11-01","end":"2026-11-30"}}})");
    };
    const auto a = rank("amount_down");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // A is D1's 4 and D6's 9 at 100: 1300 against 13 x 120 = 1560, so a discount of 0.83. The cost
    // is 13 x 60 = 780, the profit 520 and the margin 40.00%. B has 110 against 160, and 110 - 2 x
    // 30 = 50 is 45.45%.
    EXPECT_EQ(Rows(a, {"rptid", "id", "sales_quantity", "sales_amount", "unit_amount", "avg_price",
                       "avg_discount", "cost_price", "gross_profit", "gross_margin"}),
              "1/A/13/1300/1560/100/0.83/60/520/40.00%;2/B/2/110/160/55/0.69/30/50/45.45%;");
    const std::string days =
        Db().QueryScalar("select datediff(day, cast('2026-10-01' as datetime), getdate())").value_or("?");
    EXPECT_EQ(Text(a.data().as_array()[0].at("put_days")), days);
    // Without a NewOld date the days are an empty string and not 0, which would read as put on
    // offer today.
    EXPECT_EQ(Text(a.data().as_array()[1].at("put_days")), "");
    EXPECT_EQ(Text(a.extra().at("total").at("sales_amount")), "1410");
    EXPECT_EQ(Rows(rank("qty_up"), {"id"}), "B;A;");
    // The cut comes from max_count although the limit of -1 asks for the rows without paging. No
    // order rule is given, and A with the larger amount is the one kept.
    EXPECT_EQ(Rows(Post(RptGoodsPfRankList, R"({"limit":-1,"filter":{"max_count":1,"date_range":{"dtype":9,)"
                                            R"("start":"2026-11-01","end":"2026-11-30"}}})"),
                   {"id"}),
              "A;");
    // U2: customer C1 only, and no cost or profit without show_cost.
    LogIn("U2");
    const auto u2 = rank("amount_down");
    ASSERT_EQ(u2.errcode(), 0) << u2.body;
    // D6 belongs to C3, which U2 does not hold, so A falls from 13 to the 4 of D1. B was sold to
    // C2 and drops out.
    EXPECT_EQ(Rows(u2, {"id", "sales_quantity"}), "A/4;");
    EXPECT_FALSE(u2.data().as_array()[0].as_object().contains("gross_profit"));
}

// Categories of the last year for all customers or one, with the return rate, the share of the
// deliveries and the colour of the share's band (C4: 90.00 and 10.00; C5: 30.00, 50.00 and 20.00).
TEST_F(SalesGridReportsTsql, TheImpressionColoursEachCategoryByItsShare) {
    Db().Exec("update Goods set Category = 'K1' where Goods_No = 'A'");
    Db().Exec("update Goods set Category = 'K2' where Goods_No = 'B'");
    // Goods C stays without a category, and its deliveries must form a group of their own with an
    // empty name.
    Db().Exec("update Goods set Category = null where Goods_No = 'C'");
    Db().Exec("insert into RightBrand(UserNo,Brand) values('U1',N'全部'),('U2','BR')");
    Db().Exec("insert into Customer(Customer_ID,Mathod) values('C4',N'加盟'),('C5',N'加盟')");
    // The bills are dated today by the server's own clock, so they lie inside the last year
    // whenever the test runs.
    Db().Exec(
        "insert into Delivery(DeliveryID,Customer_ID,Warehouse_No,Delivery_Date,[Type],Posted) values"
        "('D8','C4','W1',cast(getdate() as date),1,1),('D9','C5','W1',cast(getdate() as date),1,1)");
    Db().Exec(
        "insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity,UnitPrice) values"
        "('D8-1','D8','A',9,1),('D8-2','D8','B',1,1),('D9-1','D9','A',3,1),('D9-2','D9','B',5,1),('D9-3','D9'"
        ",'C',2,1)");
    const auto of = [&](const std::string& customer) {
        // Only the figures are asked for; the two colours of a row come with the reply unasked.
        return Post(RptPfCustomerImpressionList,
                    R"({"limit":-1,"filter":{"customer_id":")" + customer +
                        R"("},"extra":{"outitems":[)"
                        R"("item","outqty","backqty","factqty","fhl","outzb"]}})");
    };
    const auto c4 = of("C4");
    ASSERT_EQ(c4.errcode(), 0) << c4.body;
    // The shares are of the customer's own deliveries: 9 and 1 out of 10.
    EXPECT_EQ(Rows(c4, {"item", "outzb", "bk_color", "text_color"}),
              "K1/90.00%/#4273c4/#ffffff;K2/10.00%/#607898/#ffffff;");
    // C5's deliveries are 3, 5 and 2 out of 10, the last being goods C with no category. Its
    // 20.00% gets the same colour as C4's 10.00%, so both lie in one band.
    EXPECT_EQ(Rows(of("C5"), {"item", "outzb", "bk_color"}),
              "/20.00%/#607898;K1/30.00%/#a4a4a4;K2/50.00%/#589ad3;");
    // C2: a return against three delivered; a customer with returns only has no share.
    EXPECT_EQ(Rows(of("C2"), {"item", "outqty", "backqty", "factqty", "fhl", "outzb"}),
              "K2/3/1/2/33.33%/100.00%;");
    Db().Exec("update Delivery set Posted = 0 where Customer_ID = 'C2'");
    // With its deliveries no longer audited, C2 keeps only R1. Both rates would divide by 0 and
    // come out empty, and the row falls back to the colour of the lowest band.
    EXPECT_EQ(Rows(of("C2"), {"item", "outqty", "backqty", "factqty", "fhl", "outzb", "bk_color"}),
              "K2/0/1/-1///#607898;");
    // U2 holds C1 and brand BR only: all customers give C1's deliveries of A.
    LogIn("U2");
    const auto u2 = Post(RptPfCustomerImpressionList, R"({"limit":-1})");
    ASSERT_EQ(u2.errcode(), 0) << u2.body;
    // D1's 4 and the 9 of D4, whose Type 2 counts here. D7 is also C1's, but goods C is of brand
    // BR2, which U2 does not hold.
    EXPECT_EQ(Rows(u2, {"item", "outqty"}), "K1/13;");
    EXPECT_EQ(u2.extra().at("total").at("outqty"), 13);
}

// One customer's return rates by season over windows that end today: a return dated after today
// does not count.
TEST_F(SalesGridReportsTsql, ReturnRatesBySeasonOverWindowsEndingToday) {
    Db().Exec("update Goods set Season = 'S1' where Goods_No = 'A'");
    Db().Exec("update Goods set Season = 'S2' where Goods_No = 'B'");
    Db().Exec("insert into RightBrand(UserNo,Brand) values('U1',N'全部')");
    Db().Exec("insert into Customer(Customer_ID,Mathod) values('C6',N'加盟')");
    // Gives a date as SQL text counted from the server's today, to be joined into the inserts
    // below. A negative offset lies in the past.
    const auto day = [](int offset) {
        return "dateadd(day, " + std::to_string(offset) + ", cast(getdate() as date))";
    };
    // The three deliveries lie 10, 45 and 75 days back, one more of them falling into each wider
    // window.
    Db().Exec("insert into Delivery(DeliveryID,Customer_ID,Delivery_Date,[Type],Posted) values('E1','C6'," +
              day(-10) + ",1,1),('E2','C6'," + day(-45) + ",1,1),('E3','C6'," + day(-75) + ",2,1)");
    Db().Exec(
        "insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity) values"
        "('E1-1','E1','A',10),('E2-1','E2','A',20),('E3-1','E3','B',10)");
    // F2 is dated three days ahead. Its five A would raise S1's returns from 2 to 7 if the windows
    // did not end today.
    Db().Exec("insert into PuReceipt(PuReceiptID,Customer_ID,Receipt_Date,[Type],Posted) values('F1','C6'," +
              day(-5) + ",3,1),('F2','C6'," + day(3) + ",3,1),('F3','C6'," + day(-70) + ",3,1)");
    Db().Exec(
        "insert into PuReceiptSSGoods(PuReceiptSSGoodsID,PuReceiptID,Goods_No,Quantity) values"
        "('F1-1','F1','A',2),('F2-1','F2','A',5),('F3-1','F3','B',5)");
    // The lines that version 635 reads. F1 has none here, and F3 has 1 piece instead of 5, so the
    // two versions give different rates.
    Db().Exec(
        "insert into PuReceiptGoods(PuReceiptGoodsID,PuReceiptID,Goods_No,Quantity) "
        "values('F3-1','F3','B',1)");
    const std::initializer_list<const char*> keys = {"season",     "month1_qty",        "month1_return_qty",
                                                     "month1fhl",  "month2_qty",        "month2fhl",
                                                     "month3_qty", "month3_return_qty", "month3fhl"};
    const auto a = Post(RptPfCustomerReturnDataList, R"({"limit":-1,"filter":{"customer_id":"C6"}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // The windows add up: S1 has 10 delivered in the first and 10 + 20 = 30 in the second, so its
    // 2 returned pieces are 20.00% and then 6.67%. S2 appears in the third alone, with 5 of 10.
    // Goods C has no season, and its row comes with zeros.
    EXPECT_EQ(Rows(a, keys), "/0/0//0//0/0/;S1/10/2/20.00%/30/6.67%/30/2/6.67%;S2/0/0//0//10/5/50.00%;");
    EXPECT_EQ(a.extra().at("showSn"), false);
    EXPECT_FALSE(a.extra().contains("total"));
    dbutil::SetErpVersionForTest("635");
    // S1 has no return lines in this version, and a rate without returns is empty, not 0.00%. S2
    // has 1 returned of 10.
    EXPECT_EQ(Rows(Post(RptPfCustomerReturnDataList, R"({"limit":-1,"filter":{"customer_id":"C6"}})"),
                   {"season", "month3_return_qty", "month3fhl"}),
              "/0/;S1/0/;S2/1/10.00%;");
}

// The procedures as the runner calls them: a reset's first page, a later page, @columns, @limit -1
// and an empty id table.
TEST_F(SalesGridReportsTsql, EveryProcedureKeepsTheContract) {
    // The tag names the table that holds the report's rows between calls, kxrpt.r followed by the
    // tag.
    const std::string tag = "fedcba9876543210fedcba9876543210";
    for (const char* p : {"p_rpt_pfsalesdetail_goods_list", "p_rpt_pfsalessum_customer_list",
                          "p_rpt_pfsalessum_goods_list"}) {
        SCOPED_TRACE(p);
        const auto call = [&](bool reset, int offset, int limit, const std::string& more = "",
                              std::vector<Value> args = {}) {
            // The extra values follow the five fixed ones, so the question marks in the added text
            // must come after the fixed ones and in the same order.
            std::vector<Value> all = {Value("U1"), Value(tag), Value(reset), Value(offset), Value(limit)};
            all.insert(all.end(), args.begin(), args.end());
            return Db().Query("exec " + App(p) +
                                  " @userid = ?, @rpttag = ?, @reset = ?, @offset = ?, @limit = ?,"
                                  " @orderby = 'a.\"qty\" desc'" +
                                  more,
                              all);
        };
        const auto first = call(true, 40, 1);  // a reset always starts on the first page
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].Int("rptid"), 1);
        // Without a reset the rows kept by the call before are read, and offset 1 gives the second
        // of them.
        const auto second = call(false, 1, 1);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(second[0].Int("rptid"), 2);
        // The order is by falling quantity, so the second row may equal the first but not exceed
        // it.
        EXPECT_GE(first[0].Int("qty"), second[0].Int("qty"));
        const auto all = call(false, 0, -1);
        EXPECT_GE(all.size(), 2u);
        const auto narrow = call(false, 0, 1, ", @columns = ?", {Value("\"qty\"")});
        ASSERT_EQ(narrow.size(), 1u);
        // Reading a column that was not asked for throws, which shows that amount is absent from
        // the result and not just empty.
        EXPECT_THROW(narrow[0].Text("amount"), std::exception);
        // An empty customer list means no customer filter, so a fresh run gives as many rows as
        // before.
        EXPECT_EQ(call(true, 0, -1, ", @customers = ''").size(), all.size());
        // The three procedures share one tag and so one table name; the table goes before the next
        // procedure builds its own columns under it.
        Db().Exec("drop table kxrpt.r" + tag);
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::pf
