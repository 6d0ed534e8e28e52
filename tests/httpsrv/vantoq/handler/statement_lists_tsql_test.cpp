// The account statement lists (customer, supplier, customer within a company) through their
// routes on the T-SQL engine: the installer's procedures over the stand-in ERP's bills, paging,
// the refusals of a new run without its party and the app's totals.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/handler/all_post_routes.h"
#include "httpsrv/vantoq/handler/post_handlers.h"
#include "services/customer_account.h"
#include "services/statement_pdf.h"
#include "services/supplier_account.h"
#include "support/handler_tsql_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace httpsrv::vantoq {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Json;

// Seeds a small ledger of bills, payments and fees, posts JSON bodies through the route table and
// compares the replies with sums that can be worked out by hand from the seeded rows. SetUp leaves
// one logged-in user and the parties but no bills, so a test first calls a seeding helper or
// inserts its own rows, then picks an ERP version if it needs another than 820, then uses Call.
// The version and the configuration are state outside the request, which is why tests change them
// between two calls and TearDown puts the version back. The derived fixture adds a folder for PDF
// files and reads them back as text, so the same March can be checked both as a list and as a
// printed statement.
class StatementListsTsql : public testsupport::HandlerTsqlTest {
protected:
    // Builds the state that the tests share. The order matters: the base fixture has to provide
    // the database first, the tables are emptied before the parties go in, and the login comes
    // last because it needs the rows of U1.
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here; otherwise the inserts below would run without a usable database.
        if (IsSkipped() || HasFailure()) return;
        dbutil::SetErpVersionForTest("820");
        // Rows left by an earlier test would shift the counts and balances, so the bill, size and
        // party tables start empty. Right is in brackets because it is a reserved word in T-SQL.
        EmptyTables(
            {"Delivery",         "DeliveryGoods",  "Pureceipt",     "PureceiptGoods",    "PuReceiptSSGoods",
             "PuReturn",         "PuReturnGoods",  "ShopTin",       "ShopTinGoods",      "Dealereturn",
             "DealereturnGoods", "Payment",        "Payments",      "Charges",           "ChargesEx",
             "PayCharge",        "Customer",       "Supply",        "Warehouse",         "Company",
             "HReceivable",      "HPayable",       "[Right]",       "DeliveryDetail",    "PuReceiptSSDetail",
             "PuReceiptDetail",  "PuReturnDetail", "ShopTinDetail", "DealereturnDetail", "Goods",
             "GoodsColor",       "DictColor",      "DictSize"},
            {"ztuser"});
        // S1 is a shop kept as a customer row: the shop receipt of the supplier test names it in
        // TinShop and is listed under its abbreviation 店一. Name and abbreviation differ in each
        // row so that a test can tell which of the two was printed.
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,Abbrev) values('C1',N'一号客户',N'一号'),"
            "('C2',N'二号客户',N'二号'),('S1',N'一号店',N'店一')");
        Db().Exec("insert into Supply(Supply_No,Supply_Na) values('V1',N'一号厂')");
        Db().Exec("insert into Company(Company_ID,Company_Na) values('K1',N'总公司'),('K2',N'分公司')");
        // The goods bills seeded below carry no company of their own, so in this data the
        // warehouse is what ties them to K1 or K2.
        Db().Exec(
            "insert into Warehouse(Warehouse_No,Warehouse_Na,Company_ID) values('W1',N'总仓','K1'),"
            "('W2',N'分仓','K2')");
        // The same id U1 has a row in the ERP's user table and in the app's. The name Boss from
        // the ERP row is what the files print as the maker and as the operator of a bill.
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1)");
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U1',1)");
        LogIn("U1");
    }
    // Runs after skipped tests too. The version goes back before the base tears down, so a test
    // that ended on 635 or mq does not hand that version to the next one.
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    // The customer's March: two sales (one late on the last day), a return, a receipt, a fee and a
    // retail fee in the account; an unposted sale, a sale of another customer and an earlier
    // receipt stay out.
    static void CustomerMarch() {
        // D1 and D2 differ in Type, which shows on the mq version: there D2 of type 1 is listed as
        // 批发 and D1 of type 2 as 销售出货. D2 at 23:00 checks that an end date given without a time
        // covers its whole day.
        Db().Exec(
            "insert into Delivery(DeliveryID,Customer_ID,Warehouse_No,Delivery_Date,[Type],Posted) values"
            "('D1','C1','W1','2024-03-05 14:30',2,1),('D2','C1','W1','2024-03-31 23:00',1,1),"
            "('D3','C1','W1','2024-03-06',1,0),('D4','C2','W1','2024-03-06',1,1)");
        // The amounts are 10 x 10.10 = 101 for D1 and 2 x 5 = 10 for D2. D3 and D4 get lines as
        // well, so that they stay out because of their posting or customer and not because they
        // are empty.
        Db().Exec(
            "insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity,UnitPrice) values"
            "('1','D1','G1',10,10.10),('2','D2','G1',2,5),('3','D3','G1',1,1),('4','D4','G1',1,1)");
        Db().Exec(
            "insert into Pureceipt(PureceiptID,Customer_ID,Warehouse_No,Receipt_Date,[Type],Posted) values"
            "('R1','C1','W1','2024-03-10',3,1)");
        // The line of R1 is stored in two tables, here and in PureceiptGoods below, because the
        // ERP versions read the return lines from different ones. Both say 3 x 10 = 30, so the
        // same expectations hold whichever is read.
        Db().Exec(
            "insert into PuReceiptSSGoods(PuReceiptSSGoodsID,PureceiptID,Goods_No,Quantity,BalancePrice) "
            "values('1','R1','G1',3,10)");
        Db().Exec(
            "insert into "
            "PureceiptGoods(PureceiptGoodsID,PureceiptID,Goods_No,Quantity,UnitPrice,BalancePrice) "
            "values('1','R1','G1',3,10,10)");
        // M0 lies before March and so lowers the opening balance: the 100 saved on 2024-01-01 less
        // 20 gives the 80 that the tests expect.
        Db().Exec(
            "insert into Payment(Payment_No,Customer_ID,Received_Date,Amount,Posted,Company_ID) values"
            "('M1','C1','2024-03-12',50,1,'K1'),('M0','C1','2024-02-01',20,1,'K1')");
        Db().Exec(
            "insert into Charges(Charge_No,Customer_ID,Charge_Date,Amount,Posted,Company_ID) values"
            "('F1','C1','2024-03-15',5,1,'K1')");
        // F8 differs from F9 in AddInAccount, which is 0, and must not show up in any list. Its
        // amount of 9 would be visible in the sums if it did.
        Db().Exec(
            "insert into ChargesEx(Charge_No,Customer_ID,Charge_Date,Amount,Posted,AddInAccount) values"
            "('F9','C1','2024-03-16',7,1,1),('F8','C1','2024-03-16',9,1,0)");
        Db().Exec("insert into HReceivable(Customer_ID,SaveDate,Amount) values('C1','2024-01-01',100)");
    }

    // Sizes of the goods: G1 (衬衫) in red in the class of S, M and L, G2 (裤子) in blue in the
    // class of five waist sizes.
    static void Sizes() {
        // FieldName says which quantity column of the detail tables holds a size. The same column
        // means different sizes in different classes: S1 is S for G1 but 28 for G2.
        Db().Exec(
            "insert into DictSize(Size_Class,[size],FieldName,DisplayIndex) values('A','S','S1',1),"
            "('A','M','S2',2),('A','L','S3',3),('B','28','S1',1),('B','29','S2',2),('B','30','S3',3),"
            "('B','31','S4',4),('B','32','S5',5)");
        Db().Exec(
            "insert into Goods(Goods_No,Goods_Name,Size_Class) values('G1',N'衬衫','A'),('G2',N'裤子','B')");
        Db().Exec("insert into DictColor(ColorID,Color) values('R',N'红'),('U',N'蓝')");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('G1','R'),('G2','U')");
    }

    // The customer's March by size: the sale D1 of 4 S and 6 M at 10.10, the return R1 of 3 M at
    // 10, a second return R2 of 1 S at the sale's price and the late sale D2 of 2 M at 5; the
    // unposted sale and the other customer's sale have sizes too.
    static void CustomerMarchBySize() {
        // The base rows have to be there first: the two updates at the end touch M1 and F1, and an
        // update that finds no row changes nothing and raises no error.
        CustomerMarch();
        Sizes();
        // The sizes of a line add up to its quantity in DeliveryGoods, 4 + 6 = 10 for D1 and 2 for
        // D2. The null in L of D1 is deliberate: the detail file still prints a row for that size.
        Db().Exec(
            "insert into DeliveryDetail(DeliveryGoodsID,ColorID,S1,S2,S3) values('1','R',4,6,null),"
            "('2','R',null,2,null),('3','R',1,null,null),('4','R',1,null,null)");
        Db().Exec(
            "insert into Pureceipt(PureceiptID,Customer_ID,Warehouse_No,Receipt_Date,[Type],Posted) values"
            "('R2','C1','W1','2024-03-11',3,1)");
        // R2 has the price of D1, 10.10, so that the size-across form can net the two. Its line is
        // put in this table alone, so a version that reads returns from PureceiptGoods does not
        // find it.
        Db().Exec(
            "insert into "
            "PuReceiptSSGoods(PuReceiptSSGoodsID,PureceiptID,Goods_No,Quantity,BalancePrice,Explain) "
            "values('2','R2','G1',1,10.10,N'破损')");
        Db().Exec(
            "insert into PuReceiptSSDetail(PuReceiptSSGoodsID,ColorID,S1,S2) values('1','R',null,3),"
            "('2','R',1,null)");
        // These texts are printed beside the money rows of the detail files, the way of payment
        // for a receipt and the item for a fee.
        Db().Exec("update Payment set Payment = N'现金' where Payment_No = 'M1'");
        Db().Exec("update Charges set Item = N'运费' where Charge_No = 'F1'");
    }

    // Sends a raw JSON body through the same table of routes that the server uses, so a path that
    // is not registered throws at the lookup instead of giving a reply.
    static Answer Call(const std::string& path, const std::string& body) {
        return PostRoute(testsupport::AllPostRoutes().at(path), body, "", "/vantoq" + path);
    }
    // Collects one text field of the rows in reply order, which lets a single ElementsAre check
    // the content, the count and the sorting together. A row without the key throws.
    static std::vector<std::string> Column(const Answer& a, const char* key) {
        std::vector<std::string> out;
        for (const Json& row : a.data().as_array())
            out.emplace_back(row.at(key).as_string());
        return out;
    }
    // Takes whole and fractional JSON numbers alike, so an amount written as 80 still equals 80.0.
    // A null or a text throws.
    static double Num(const Json& v) { return v.to_number<double>(); }
};

// A piece of a filter without braces: callers put it after the party's key and a comma, then close
// the filter and the body with two braces.
constexpr const char* kMarch = R"("date_begin":"2024-03-01","date_end":"2024-03-31")";

// Follows one customer through three states: the 820 list with totals, the same list under the
// abbreviation setting, and version 635. The later parts change the configuration, the rows and
// the version, so their order cannot be swapped.
TEST_F(StatementListsTsql, TheCustomerStatementListsTheMonthNewestFirstWithTheAppTotals) {
    CustomerMarch();
    // The for_app flag comes as a text here and as a boolean in other tests; both must switch the
    // totals on.
    const auto a =
        Call("/receivable_check.list",
             std::string(R"({"extra":{"for_app":"true"},"filter":{"customer_id":"C1",)") + kMarch + "}}");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // F8, D3, D4 and M0 are absent. The order follows the dates downwards, from the 31st over the
    // 16th, 15th, 12th and 10th to the 5th.
    EXPECT_THAT(Column(a, "bill_id"), testing::ElementsAre("D2", "F9", "F1", "M1", "R1", "D1"));
    EXPECT_THAT(Column(a, "bill_type"),
                testing::ElementsAre("销售出货", "零售费用", "应收费用", "收款单", "销售退货", "销售出货"));
    const auto& first = a.data().as_array()[0].as_object();
    EXPECT_EQ(first.at("rptid").as_int64(), 1);
    EXPECT_EQ(first.at("related_unit_name").as_string(), "一号客户");
    // The time of day is kept, and the row being here at all shows that date_end reaches past
    // midnight of its day.
    EXPECT_EQ(first.at("bill_date").as_string(), "2024-03-31 23:00:00.000");
    // Row 2 is the fee F1, which on this version carries no unit name and gives null instead of an
    // empty text.
    EXPECT_TRUE(a.data().as_array()[2].at("related_unit_name").is_null());
    EXPECT_EQ(a.extra().at("rptcount").as_int64(), 6);
    // Fewer than the members of a row: the second page in the paging test shows nine members, so
    // not every member has a column description.
    EXPECT_EQ(a.extra().at("columns").as_array().size(), 6u);

    const auto& total = a.extra().at("total").as_object();
    // Quantities are added without a sign, 10 + 2 + 3 = 15, so the return raises the sum here,
    // while the amount below subtracts it.
    EXPECT_EQ(total.at("quantity").as_int64(), 15);
    EXPECT_EQ(Num(total.at("sale_amount")), 81.0);  // 101 + 10 - 30
    EXPECT_EQ(Num(total.at("received_amount")), 50.0);
    EXPECT_EQ(Num(total.at("fee_amount")), 5.0);  // the retail fee in no sum
    // The opening is the balance at the end of the day before date_begin, which in the leap year
    // 2024 is 29 February. Comparing with the service keeps list and balance in step; the next
    // line pins the value itself, 100 - 20 = 80.
    EXPECT_EQ(Num(total.at("begin_amount")), services::GetCustomerReceivableMoney(Db(), "C1", "2024-02-29"));
    EXPECT_EQ(Num(total.at("begin_amount")), 80.0);
    EXPECT_EQ(Num(total.at("end_amount")), services::GetCustomerReceivableMoney(Db(), "C1", "2024-03-31"));
    // The ui map is looked up by the words in bill_type, so a renamed bill type would need its key
    // changed too.
    EXPECT_EQ(total.at("ui").at("收款单").at("route_name").as_string(), "/client_receipt_detail");
    EXPECT_EQ(total.at("ui").at("零售费用").at("tag_text_color").as_string(), "#20B2AA");

    // The abbreviation setting names the goods rows' customer by its abbreviation.
    Configure([](common::config::Config& c) { c.custom.customer_abbrev_as_name = true; });
    // The body leaves out both the dates and for_app: the period is then open and the reply has no
    // total.
    const auto abbrev = Call("/receivable_check.list", R"({"filter":{"customer_id":"C1"}})");
    ASSERT_EQ(abbrev.errcode(), 0) << abbrev.body;
    EXPECT_EQ(abbrev.data().as_array()[0].at("related_unit_name").as_string(), "一号");
    EXPECT_FALSE(abbrev.extra().contains("total"));
    EXPECT_EQ(abbrev.extra().at("rptcount").as_int64(), 7);  // the February receipt too

    // ERP 635 keeps the return lines in its own goods table.
    Db().Exec("update PuReceiptSSGoods set Quantity = 0");
    // The other return table has just been set to quantity 0, so the 3 and the 30 expected below
    // can come from PureceiptGoods alone. date_end 2024-03-10 leaves out the later bills and makes
    // R1 the first row.
    dbutil::SetErpVersionForTest("635");
    const auto old =
        Call("/receivable_check.list", R"({"filter":{"customer_id":"C1","date_end":"2024-03-10"}})");
    ASSERT_EQ(old.errcode(), 0) << old.body;
    EXPECT_EQ(old.data().at(0).at("bill_id").as_string(), "R1");
    EXPECT_EQ(old.data().at(0).at("quantity").as_int64(), 3);
    EXPECT_EQ(Num(old.data().at(0).at("amount")), 30.0);
}

// A request without rpttag makes a new run and returns its first rows; a request with the tag
// reads on in the rows of that run.
TEST_F(StatementListsTsql, ANewRunStartsAtTheNewestRowAndALaterPageReadsOnWithAllColumns) {
    CustomerMarch();
    // An offset of 40 lies far beyond the seven rows. The new run still answers from row one and
    // merely echoes the 40.
    const auto first =
        Call("/receivable_check.list",
             R"({"offset":40,"limit":2,"outfields":["code","bill_id"],"filter":{"customer_id":"C1"}})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_THAT(Column(first, "bill_id"), testing::ElementsAre("D2", "F9"));
    // The field code is no column of the statement and is dropped without an error. The two row
    // numbers come along although they were not asked for.
    EXPECT_EQ(first.data().as_array()[0].as_object().size(), 3u);  // rptid, ordidx, bill_id
    EXPECT_EQ(first.extra().at("offset").as_int64(), 40);
    ASSERT_EQ(first.extra().at("columns").as_array().size(), 1u);
    EXPECT_EQ(first.extra().at("columns").at(0).at("title").as_string(), "单据编号");

    const std::string tag(first.extra().at("rpttag").as_string());
    // With the tag the offset counts: 2 skips D2 and F9. The filter is not repeated, since the
    // rows were already chosen by the first request.
    const auto second = Call("/receivable_check.list", R"({"offset":2,"limit":2,"rpttag":")" + tag + R"("})");
    ASSERT_EQ(second.errcode(), 0) << second.body;
    EXPECT_THAT(Column(second, "bill_id"), testing::ElementsAre("F1", "M1"));
    // The choice of fields belongs to a single request. This one names none and gets the full row,
    // though the first page was narrowed.
    EXPECT_EQ(second.data().as_array()[0].as_object().size(), 9u);
    // Column descriptions and the row count come with the new run, so a client has to keep them
    // from the first page.
    EXPECT_TRUE(second.extra().at("columns").is_null());
    EXPECT_FALSE(second.extra().contains("rptcount"));

    // A limit of -1 switches paging off: the six rows of March and the February receipt M0 come in
    // one reply.
    const auto all = Call("/receivable_check.list", R"({"limit":-1,"filter":{"customer_id":"C1"}})");
    EXPECT_EQ(all.data().as_array().size(), 7u);
    EXPECT_EQ(all.extra().at("limit").as_int64(), -1);
    // Without a limit in the body the page size is 20.
    EXPECT_EQ(
        Call("/receivable_check.list", R"({"filter":{"customer_id":"C1"}})").extra().at("limit").as_int64(),
        20);
}

TEST_F(StatementListsTsql, AnEmptyRangeGivesNoRowsAndZeroSums) {
    CustomerMarch();
    const auto a =
        Call("/receivable_check.list",
             R"({"extra":{"for_app":true},"filter":{"customer_id":"C1","date_end":"2023-12-31"}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_TRUE(a.data().as_array().empty());
    EXPECT_EQ(a.extra().at("rptcount").as_int64(), 0);
    const auto& total = a.extra().at("total").as_object();
    // There was no date_begin, so there is no day before it to take an opening balance from, and
    // the key is left out instead of being set to 0.
    EXPECT_FALSE(total.contains("begin_amount"));
    EXPECT_EQ(total.at("quantity").as_int64(), 0);
    // A plain SQL SUM over no rows gives null, on which Num would throw, so this also checks that
    // the sums arrive as numbers.
    for (const char* key : {"sale_amount", "received_amount", "fee_amount"})
        EXPECT_EQ(Num(total.at(key)), 0.0) << key;
}

// On the mq version the retail fee F9 is not part of the account, which leaves five rows where
// version 820 lists six.
TEST_F(StatementListsTsql, TheNewerErpGathersTheCustomerBillsItself) {
    CustomerMarch();
    dbutil::SetErpVersionForTest("mq");
    const auto a =
        Call("/receivable_check.list", std::string(R"({"filter":{"customer_id":"C1",)") + kMarch + "}}");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_THAT(Column(a, "bill_id"), testing::ElementsAre("D2", "F1", "M1", "R1", "D1"));
    // The ERP's own words become the statement's; others stay as the ERP gives them.
    EXPECT_THAT(Column(a, "bill_type"),
                testing::ElementsAre("批发", "应收费用", "收款单", "销售退货", "销售出货"));
    // Row 1 is F1. The same fee has a null name on version 820; here it carries the customer's
    // abbreviation, although this test does not turn on the abbreviation setting.
    EXPECT_EQ(a.data().as_array()[1].at("related_unit_name").as_string(), "一号");
}

// An empty id counts as a missing one. The company route asks for the company first, so a body
// that lacks both ids names company_id, and customer_id is reported once the company is there.
TEST_F(StatementListsTsql, ANewRunWithoutItsPartyIsRefusedBeforeAnyRun) {
    const struct {
        const char* path;
        const char* body;
        const char* text;
    } cases[] = {
        {"/receivable_check.list", "{}", "缺少customer_id参数"},
        {"/receivable_check.list", R"({"filter":{"customer_id":""}})", "缺少customer_id参数"},
        {"/payable_check.list", R"({"filter":{"date_begin":"2024-01-01"}})", "缺少supplier_id参数"},
        {"/company_receivable_check.list", "{}", "缺少company_id参数"},
        {"/company_receivable_check.list", R"({"filter":{"customer_id":"C1"}})", "缺少company_id参数"},
        {"/company_receivable_check.list", R"({"filter":{"company_id":"K1"}})", "缺少customer_id参数"},
    };
    // Counting the stored runs before and after shows that a refusal leaves no run behind, which
    // the reply alone could not tell.
    const std::string runs = "select count(*) from " + App("rpttable");
    const std::string before = Db().QueryScalar(runs).value_or("");
    for (const auto& c : cases) {
        const auto a = Call(c.path, c.body);
        // The list routes answer 500 for a missing party, while the file routes answer 400 with
        // the same text.
        EXPECT_EQ(a.errcode(), 500) << c.path << " " << c.body;
        EXPECT_EQ(a.errmsg(), c.text) << c.path << " " << c.body;
    }
    EXPECT_EQ(Db().QueryScalar(runs).value_or(""), before);
    // A tag makes this a later page, so the lack of a supplier is not what gets reported. A tag
    // with a quote and blanks in it is turned down as a bad request with the general text.
    const auto bad = Call("/payable_check.list", R"({"rpttag":"x'; drop table Payments --"})");
    EXPECT_EQ(bad.errcode(), 400);
    EXPECT_EQ(bad.errmsg(), "无效的请求");
}

TEST_F(StatementListsTsql, TheSupplierStatementListsPurchasesShopBillsPaymentsAndFees) {
    // P2 is a receipt of type 2 and stays out of the statement. With its 5 x 8 = 40 the purchase
    // amount would be 88 and not 48.
    Db().Exec(
        "insert into Pureceipt(PureceiptID,Supply_No,Warehouse_No,Receipt_Date,[Type],Posted) values"
        "('P1','V1','W1','2024-03-02',1,1),('P2','V1','W1','2024-03-03',2,1)");
    Db().Exec(
        "insert into PureceiptGoods(PureceiptGoodsID,PureceiptID,Goods_No,Quantity,UnitPrice) values"
        "('1','P1','G1',10,8),('2','P2','G1',5,8)");
    Db().Exec(
        "insert into PuReturn(PuReturnID,Supply_No,Warehouse_No,Receipt_Date,Posted) values"
        "('Q1','V1','W1','2024-03-04',1)");
    Db().Exec(
        "insert into PuReturnGoods(PuReturnGoodsID,PuReturnID,Goods_No,Quantity,UnitPrice) values"
        "('1','Q1','G1',4,8)");
    Db().Exec(
        "insert into ShopTin(ShopTinID,TinShop,Supply_No,Tin_Date,[Type],Posted) values"
        "('I1','S1','V1','2024-03-05',3,1)");
    Db().Exec(
        "insert into ShopTinGoods(ShopTinGoodsID,ShopTinID,Goods_No,Quantity,UnitPrice) values"
        "('1','I1','G1',1,8)");
    Db().Exec(
        "insert into Payments(Payment_No,Supply_No,Pay_Date,Amount,Posted) values"
        "('L1','V1','2024-03-06',30,1)");
    // As with the customer's late sale, the fee at 22:00 on the last day must be inside the
    // period, and it then sorts first.
    Db().Exec(
        "insert into PayCharge(PayCharge_No,Supply_No,PayCharge_Date,Amount,Posted) values"
        "('F2','V1','2024-03-31 22:00',3,1)");
    Db().Exec("insert into HPayable(Supply_No,SaveDate,Amount) values('V1','2024-01-01',500)");

    const auto a =
        Call("/payable_check.list",
             std::string(R"({"extra":{"for_app":true},"filter":{"supplier_id":"V1",)") + kMarch + "}}");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_THAT(Column(a, "bill_id"), testing::ElementsAre("F2", "L1", "I1", "Q1", "P1"));
    EXPECT_THAT(Column(a, "bill_type"),
                testing::ElementsAre("应付费用", "付款单", "店铺采购收货", "采购退货", "采购收货"));
    // The unit depends on the kind of bill: the shop receipt shows the shop by its abbreviation,
    // the purchase receipt below shows its warehouse.
    EXPECT_EQ(a.data().as_array()[2].at("related_unit_name").as_string(), "店一");
    EXPECT_EQ(a.data().as_array()[4].at("related_unit_name").as_string(), "总仓");
    const auto& total = a.extra().at("total").as_object();
    // The quantity does count the shop receipt, without signs: 10 + 4 + 1 = 15. The purchase
    // amount is 10 x 8 less the returned 4 x 8, so 80 - 32 = 48.
    EXPECT_EQ(total.at("quantity").as_int64(), 15);
    EXPECT_EQ(Num(total.at("purchase_amount")), 48.0);  // the shop receipt in no sum
    EXPECT_EQ(Num(total.at("paid_amount")), 30.0);
    EXPECT_EQ(Num(total.at("fee_amount")), 3.0);
    EXPECT_EQ(Num(total.at("begin_amount")), services::GetSupplierPayableMoney(Db(), "V1", "2024-02-29"));
    EXPECT_EQ(Num(total.at("end_amount")), services::GetSupplierPayableMoney(Db(), "V1", "2024-03-31"));
    // No shop return is among the rows, yet its entry is there: the map does not depend on which
    // bill types occur.
    EXPECT_EQ(total.at("ui").at("店铺采购退货").at("route_name").as_string(),
              "/client_shop_purchase_outbound_return_detail");
}

// This statement has its own shape: rows of seven members, no retail fee, and a current_amount in
// the totals where the customer list has sums by kind.
TEST_F(StatementListsTsql, TheCompanyStatementListsTheErpAccountRowsWithItsBalances) {
    CustomerMarch();
    // The same customer pays 1 into the other company. Without the company filter M2 would sit
    // between D2 and F1.
    Db().Exec(
        "insert into Payment(Payment_No,Customer_ID,Received_Date,Amount,Posted,Company_ID) values"
        "('M2','C1','2024-03-20',1,1,'K2')");
    const auto a =
        Call("/company_receivable_check.list",
             R"({"offset":40,"extra":{"for_app":true},"filter":{"company_id":"K1","customer_id":"C1"}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // Every row of the customer within the company, from its first row although 40 came.
    EXPECT_THAT(Column(a, "bill_id"), testing::ElementsAre("D2", "F1", "M1", "R1", "D1", "M0"));
    EXPECT_EQ(a.extra().at("offset").as_int64(), 40);
    EXPECT_EQ(a.data().as_array()[0].as_object().size(), 7u);
    EXPECT_EQ(a.data().as_array()[0].at("quantity").as_int64(), 2);
    const auto& total = a.extra().at("total").as_object();
    EXPECT_FALSE(total.contains("quantity"));
    // Both calls at the far date: the opening is the whole balance, the movement after it none.
    EXPECT_EQ(Num(total.at("begin_amount")), Num(total.at("end_amount")));
    EXPECT_EQ(Num(total.at("current_amount")), 0.0);
    EXPECT_EQ(total.at("ui").at("配货出货").at("route_name").as_string(), "/client_sale_outbound_detail");

    const auto march =
        Call("/company_receivable_check.list",
             std::string(R"({"extra":{"for_app":true},"filter":{"company_id":"K1","customer_id":"C1",)") +
                 kMarch + "}}");
    ASSERT_EQ(march.errcode(), 0) << march.body;
    // One less than in the open period above, because the February receipt M0 now falls into the
    // opening balance.
    EXPECT_EQ(march.extra().at("rptcount").as_int64(), 5);
    const auto& t = march.extra().at("total").as_object();
    EXPECT_EQ(Num(t.at("received_amount")), 50.0);  // the receipt M2 of company K2 stays out
    // Checks the three figures against each other: what the balance gains over the period is the
    // current amount less the 50 received.
    EXPECT_EQ(Num(t.at("end_amount")) - Num(t.at("begin_amount")), Num(t.at("current_amount")) - 50.0);
}

// The statement files: written into a folder of their own, read back as text.
class StatementFilesTsql : public StatementListsTsql {
protected:
    // Adds the file side to the parties and login of the lists. The font must lie in the folder
    // before the first file is asked for, as a request without it is refused.
    void SetUp() override {
        StatementListsTsql::SetUp();
        if (IsSkipped() || HasFailure()) return;
        // The files are printed in Chinese and need a real font, so a machine without the package
        // skips these tests. GTEST_SKIP returns from this function, and nothing below it is set up
        // then.
        if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "fonts-wqy-microhei is not installed";
        std::filesystem::create_directories(dir_.File("fonts"));
        // The service looks for the fixed name pdffont.ttf, so the font collection is copied under
        // that name despite its own ending.
        std::filesystem::copy_file(kFont, dir_.File("fonts/pdffont.ttf"));
        services::SetStatementFolderForTest(dir_.path());
        // corp_abbrev becomes part of titles and file names. baseuri starts the returned
        // addresses, and Text cuts off exactly this value, so the two have to change together.
        Configure([](common::config::Config& c) {
            c.httpServer.corp_abbrev = "ABC";
            c.httpServer.baseuri = "http://h";
        });
    }
    // Undoes the derived part first, then the base, the reverse of SetUp. It also runs after a
    // skip, when the folder was never set.
    void TearDown() override {
        services::SetStatementFolderForTest(std::nullopt);
        StatementListsTsql::TearDown();
    }
    // The text of the file a reply names, pages separated by form feeds.
    std::string Text(const Answer& a) {
        const std::string url(a.data().at("http_web_url").as_string());
        const std::string local = dir_.path() + url.substr(std::string("http://h").size());
        // The layout option keeps the cells of a table row on one text line, which the row
        // patterns of the tests depend on. The lone dash sends the text to standard output.
        const auto r = testsupport::RunProgram("/usr/bin/pdftotext", {"-layout", local, "-"}, dir_.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    // The folder may not exist at all if no request got as far as writing, so that counts as no
    // files too.
    bool NoFiles() const {
        return !std::filesystem::exists(dir_.File("files")) || std::filesystem::is_empty(dir_.File("files"));
    }
    // Searches anywhere in the text. In these patterns a dot stops at a line end, while \s crosses
    // it, and [\s\S]* is used to jump over whole sections. The dot in a price such as 10.1 is not
    // escaped and would match another character as well.
    static bool Has(const std::string& text, const char* pattern) {
        return std::regex_search(text, std::regex(pattern));
    }

    static constexpr const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    testsupport::TempFolder dir_;
};

// The file runs from the oldest bill to the newest, opposite to the list, because its last column
// carries the debt forward from row to row.
TEST_F(StatementFilesTsql, TheCustomerSummaryListsTheBillsWithSignsAndTheRunningDebt) {
    CustomerMarch();
    const auto a = Call("/receivable_check.create_file",
                        std::string(R"({"file_type":"pdf","filter":{"customer_id":"C1",)") + kMarch + "}}");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // The name is built from the party's id, the corp_abbrev of the configuration, the title and
    // the two dates without dashes.
    EXPECT_EQ(a.data().at("file_name").as_string(), "C1_ABC客户对账单20240301至20240331.pdf");
    // A folder of 32 hexadecimal digits stands between files and the name, so two statements with
    // the same name can have different addresses.
    EXPECT_TRUE(
        std::regex_match(std::string(a.data().at("http_web_url").as_string()),
                         std::regex("http://h/files/[0-9a-f]{32}/C1_ABC客户对账单20240301至20240331\\.pdf")));
    const std::string text = Text(a);
    EXPECT_THAT(text, testing::HasSubstr("ABC客户对账单"));
    EXPECT_THAT(text, testing::HasSubstr("客户:C1 一号"));
    EXPECT_THAT(text, testing::HasSubstr("制单人:Boss"));
    EXPECT_TRUE(Has(text, "期初欠款.*\\n\\s*80\\s")) << text;
    // The opening 80 plus 101 gives 181. The following rows go on from there: 181 - 30 = 151 after
    // the return, then 151 - 50 = 101 after the receipt.
    EXPECT_TRUE(Has(text, "销售出货\\s+2024-03-05\\s+D1\\s+10\\s+101\\s+181")) << text;
    EXPECT_TRUE(Has(text, "销售退货\\s+2024-03-10\\s+R1\\s+-3\\s+-30\\s+151")) << text;
    EXPECT_TRUE(Has(text, "收款单\\s+2024-03-12\\s+M1\\s+-50\\s+101")) << text;
    // The debt is 101 + 5 = 106 after the fee F1, and 106 + 7 = 113 here. The retail fee therefore
    // counts in the running debt, though the app's fee total leaves it out.
    EXPECT_TRUE(Has(text, "零售费用\\s+2024-03-16\\s+F9\\s+7\\s+113")) << text;
    EXPECT_TRUE(Has(text, "销售出货\\s+2024-03-31\\s+D2\\s+2\\s+10\\s+123")) << text;
    // Unlike the app's total, the quantity is signed: 10 - 3 + 2 = 9. The amount is the movement
    // without the opening, 101 - 30 - 50 + 5 + 7 + 10 = 43, and 80 + 43 gives the closing 123.
    EXPECT_TRUE(Has(text, "合计\\s+9\\s+43\\s")) << text;

    // The ERP generation that gathers the bills itself signs them by their direction.
    dbutil::SetErpVersionForTest("mq");
    // file_type is left out here and a PDF comes all the same.
    const auto mq = Call("/receivable_check.create_file",
                         std::string(R"({"filter":{"customer_id":"C1",)") + kMarch + "}}");
    ASSERT_EQ(mq.errcode(), 0) << mq.body;
    const std::string mq_text = Text(mq);
    EXPECT_TRUE(Has(mq_text, "收款单\\s+2024-03-12\\s+M1\\s+-50\\s")) << mq_text;
    EXPECT_TRUE(Has(mq_text, "销售退货\\s+2024-03-10\\s+R1\\s+-3\\s+-30\\s")) << mq_text;
}

TEST_F(StatementFilesTsql, EmptyDatesTakeTheWholePastToToday) {
    // C2 exists but has no bills in this test, so the file is written with a total row of zeros
    // and is not refused.
    const auto a = Call("/receivable_check.create_file", R"({"filter":{"customer_id":"C2"}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    const std::string name(a.data().at("file_name").as_string());
    // Without dates the name shows 1900-01-01 as the beginning. The end is the day of the run, so
    // the pattern fixes just the century.
    EXPECT_TRUE(std::regex_match(name, std::regex("C2_ABC客户对账单19000101至20[0-9]{6}\\.pdf"))) << name;
    EXPECT_TRUE(Has(Text(a), "合计\\s+0\\s+0\\s"));
}

// A body that is malformed or incomplete gets 400, a well-formed one that names an unknown party
// gets 500. The unknown party is tried with each of the three forms, since each has to refuse it.
TEST_F(StatementFilesTsql, RefusedRequestsWriteNoFile) {
    const struct {
        const char* path;
        const char* body;
        int64_t errcode;
        const char* text;
    } cases[] = {
        {"/receivable_check.create_file", R"({"filter":{}})", 400, "缺少customer_id参数"},
        {"/receivable_check.create_file", "{}", 400, "缺少customer_id参数"},
        {"/receivable_check.create_file", R"({"filter":{"customer_id":["C1"]}})", 400,
         "无效的customer_id参数"},
        {"/receivable_check.create_file", R"({"filter":[],"data_type":1})", 400, "无效的filter参数"},
        {"/receivable_check.create_file", R"({"data_type":"1","filter":{"customer_id":"C1"}})", 400,
         "无效的data_type参数"},
        {"/receivable_check.create_file", R"({"file_type":1,"filter":{"customer_id":"C1"}})", 400,
         "无效的file_type参数"},
        {"/receivable_check.create_file", R"({"filter":{"customer_id":"../C1"}})", 400, "无效的请求"},
        {"/receivable_check.create_file", R"({"filter":{"customer_id":"C1","date_end":"2024-02-30"}})", 400,
         "无效的日期格式: date_end"},
        {"/receivable_check.create_file", R"({"filter":{"customer_id":"NO"}})", 500, "客户[NO]不存在"},
        {"/payable_check.create_file", R"({"filter":{"date_begin":"2024-01-01"}})", 400,
         "缺少supplier_id参数"},
        {"/payable_check.create_file", R"({"filter":{"supplier_id":"V1","date_begin":"abc"}})", 400,
         "无效的日期格式: date_begin"},
        {"/payable_check.create_file", R"({"filter":{"supplier_id":"NO"}})", 500, "供应商[NO]不存在"},
        {"/receivable_check.create_file", R"({"data_type":1,"filter":{"customer_id":"NO"}})", 500,
         "客户[NO]不存在"},
        {"/payable_check.create_file", R"({"data_type":2,"filter":{"supplier_id":"NO"}})", 500,
         "供应商[NO]不存在"},
    };
    for (const auto& c : cases) {
        const auto a = Call(c.path, c.body);
        EXPECT_EQ(a.errcode(), c.errcode) << c.path << " " << c.body;
        EXPECT_EQ(a.errmsg(), c.text) << c.path << " " << c.body;
    }
    // A variant that none of the three forms is, is no error: nothing is written and data is null.
    for (const char* body : {R"({"data_type":3,"filter":{"customer_id":"C1"}})",
                             R"({"data_type":-1,"filter":{"customer_id":"NO"}})"}) {
        // The second body names an unknown customer and still gets the null answer, so the form is
        // decided before the customer is looked up.
        const auto a = Call("/receivable_check.create_file", body);
        EXPECT_EQ(a.body, R"({"data":null,"errcode":0})") << body;
    }
    const auto payable =
        Call("/payable_check.create_file", R"({"data_type":3,"filter":{"supplier_id":"NO"}})");
    EXPECT_EQ(payable.body, R"({"data":null,"errcode":0})");
    // Has to come after the cases above, because from here on a valid request fails too.
    std::filesystem::remove(dir_.File("fonts/pdffont.ttf"));
    const auto nofont = Call("/receivable_check.create_file", R"({"filter":{"customer_id":"C1"}})");
    EXPECT_EQ(nofont.errmsg(), "缺少PDF字体文件pdffont.ttf");
    // Stands last so that it covers the requests of the whole test, including the one that failed
    // for want of the font.
    EXPECT_TRUE(NoFiles());
}

// The money rows have signs of their own in this form: they show what was paid, not what is owed,
// so a receipt is positive and a fee negative, the reverse of the summary.
TEST_F(StatementFilesTsql, TheCustomerDetailListsEachSizeOfEachBillLineThenTheMoneyRows) {
    CustomerMarchBySize();
    const auto a = Call("/receivable_check.create_file",
                        std::string(R"({"data_type":1,"filter":{"customer_id":"C1",)") + kMarch + "}}");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_EQ(a.data().at("file_name").as_string(), "C1_ABC客户对账明细20240301至20240331.pdf");
    const std::string text = Text(a);
    EXPECT_THAT(text, testing::HasSubstr("ABC客户对账明细"));
    EXPECT_TRUE(Has(text, "期初欠款.*\\n\\s*80\\s")) << text;
    // One pattern across both tables fixes their order: the goods section with its size column,
    // then the payments.
    EXPECT_TRUE(Has(text, "销售明细[\\s\\S]*货号[\\s\\S]*尺码[\\s\\S]*付款明细[\\s\\S]*支付方式")) << text;
    // Every size of the class is a row; one that the line leaves empty has no quantity.
    EXPECT_TRUE(
        Has(text, "销售出货\\s+2024-03-05\\s+D1\\s+G1\\s+衬衫\\s+R\\s*红\\s+S\\s+4\\s+10.1\\s+40.4\\s"))
        << text;
    EXPECT_TRUE(Has(text, "D1\\s+G1\\s+衬衫\\s+R\\s*红\\s+M\\s+6\\s+10.1\\s+60.6\\s")) << text;
    // L has an empty quantity cell, so the price follows the size directly, and the amount is
    // printed as 0.
    EXPECT_TRUE(Has(text, "D1\\s+G1\\s+衬衫\\s+R\\s*红\\s+L\\s+10.1\\s+0\\s")) << text;
    EXPECT_TRUE(Has(text, "销售退货\\s+2024-03-10\\s+R1\\s+G1\\s+衬衫\\s+R\\s*红\\s+M\\s+-3\\s+10\\s+-30\\s"))
        << text;
    EXPECT_TRUE(Has(text, "R2\\s+G1\\s+衬衫\\s+R\\s*红\\s+S\\s+-1\\s+10.1\\s+-10.1\\s+破损")) << text;
    EXPECT_TRUE(Has(text, "D2\\s+G1\\s+衬衫\\s+R\\s*红\\s+M\\s+2\\s+5\\s+10\\s")) << text;
    // Both bills have size rows in the seed, so their absence is the work of the posting and
    // customer conditions.
    EXPECT_FALSE(Has(text, "D3|D4")) << text;
    // The quantity is 10 - 3 - 1 + 2 = 8 and the amount 101 - 30 - 10.1 + 10 = 70.9. The opening
    // balance is not part of it.
    EXPECT_TRUE(Has(text, "合计\\s+8\\s+70.9\\s")) << text;
    // Receipts as stored, fees negated; the retail fee stays out.
    EXPECT_TRUE(Has(text, "收款单\\s+2024-03-12\\s+M1\\s+50\\s+现金")) << text;
    EXPECT_TRUE(Has(text, "应收费用\\s+2024-03-15\\s+F1\\s+-5\\s+运费")) << text;
    EXPECT_FALSE(Has(text, "F9")) << text;
    // The receipt less the fee, 50 - 5 = 45; with the retail fee of 7 it would be 38.
    EXPECT_TRUE(Has(text, "合计\\s+45\\s")) << text;

    // The ERP generation with its own account takes the sales (出货) and returns (退货) it lists:
    // there the wholesale D2 is "批发" and R2 is missing (its lines are in the other return
    // table). The channel column shows the bill's customer.
    dbutil::SetErpVersionForTest("mq");
    // The two values of SetUp are given again along with the new switch, so the file name and the
    // address that Text takes apart stay as before.
    Configure([](common::config::Config& c) {
        c.httpServer.corp_abbrev = "ABC";
        c.httpServer.baseuri = "http://h";
        c.custom.receivable_check_detail_pdf_show_abbrev = true;
    });
    const auto mq = Call("/receivable_check.create_file",
                         std::string(R"({"data_type":1,"filter":{"customer_id":"C1",)") + kMarch + "}}");
    ASSERT_EQ(mq.errcode(), 0) << mq.body;
    const std::string mq_text = Text(mq);
    EXPECT_THAT(mq_text, testing::HasSubstr("渠道"));
    EXPECT_TRUE(Has(mq_text, "D1\\s+一号\\s+G1\\s+衬衫\\s+R\\s*红\\s+S\\s+4\\s+10.1\\s+40.4\\s")) << mq_text;
    EXPECT_TRUE(Has(mq_text, "R1\\s+一号\\s+G1\\s+衬衫\\s+R\\s*红\\s+M\\s+-3\\s")) << mq_text;
    EXPECT_FALSE(Has(mq_text, "D2|R2")) << mq_text;
    // What is left is D1 less R1: 10 - 3 = 7 pieces and 101 - 30 = 71.
    EXPECT_TRUE(Has(mq_text, "合计\\s+7\\s+71\\s")) << mq_text;
    EXPECT_TRUE(Has(mq_text, "M1\\s+一号\\s+50\\s+现金")) << mq_text;
}

// A row here is not a bill line but a group of the same goods, colour and price, with its sizes
// side by side. Returns enter with a minus, and empty sizes print nothing, so the patterns show
// fewer numbers than there are columns.
TEST_F(StatementFilesTsql, TheCustomerSizeAcrossNetsEachGoodsColourAndPriceOverTheSizes) {
    CustomerMarchBySize();
    const auto a = Call("/receivable_check.create_file",
                        std::string(R"({"data_type":2,"filter":{"customer_id":"C1",)") + kMarch + "}}");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_EQ(a.data().at("file_name").as_string(), "C1_ABC客户对账明细尺码横排20240301至20240331.pdf");
    const std::string text = Text(a);
    EXPECT_THAT(text, testing::HasSubstr("ABC客户对账明细尺码横排"));
    // One size class: a plain header with its sizes.
    EXPECT_TRUE(Has(text, "序号\\s+货号\\s+名称\\s+颜色\\s+数量\\s+S\\s+M\\s+L\\s+单价\\s+金额")) << text;
    // The return R2 at the sale's price nets with D1; R1's price and D2's stand apart.
    EXPECT_TRUE(Has(text, "G1\\s+衬衫\\s+R\\s*红\\s+9\\s+3\\s+6\\s+10.1\\s+90.9\\s")) << text;
    // The first -3 is the row's quantity and the second is size M; S and L are blank.
    EXPECT_TRUE(Has(text, "G1\\s+衬衫\\s+R\\s*红\\s+-3\\s+-3\\s+10\\s+-30\\s")) << text;
    EXPECT_TRUE(Has(text, "G1\\s+衬衫\\s+R\\s*红\\s+2\\s+2\\s+5\\s+10\\s")) << text;
    // Here zero is printed: S is 3, M is 6 - 3 + 2 = 5 and L is 0. Quantity and amount agree with
    // the detail form, 8 and 70.9.
    EXPECT_TRUE(Has(text, "合计\\s+8\\s+3\\s+5\\s+0\\s+70.9\\s")) << text;
    EXPECT_TRUE(Has(text, "付款明细[\\s\\S]*合计\\s+45\\s")) << text;
}

// A price with cents keeps both of them in the line tables and in their amounts and totals.
TEST_F(StatementFilesTsql, APriceWithCentsPrintsBothCents) {
    CustomerMarchBySize();
    // D2 now comes to 2 x 5.25 = 10.5, which lifts the total by 0.5 to 71.4. Rounding the price to
    // one decimal would change the row and the total.
    Db().Exec("update DeliveryGoods set UnitPrice = 5.25 where DeliveryGoodsID = '2'");
    // An ASSERT cannot be used in a lambda that returns a value, so a failed request gives an
    // empty text and the patterns below fail on it.
    const auto file = [&](const char* data_type) {
        const auto a =
            Call("/receivable_check.create_file", std::string(R"({"data_type":)") + data_type +
                                                      R"(,"filter":{"customer_id":"C1",)" + kMarch + "}}");
        EXPECT_EQ(a.errcode(), 0) << a.body;
        return a.errcode() == 0 ? Text(a) : std::string();
    };
    const std::string text = file("1");
    EXPECT_TRUE(Has(text, "D2\\s+G1\\s+衬衫\\s+R\\s*红\\s+M\\s+2\\s+5.25\\s+10.5\\s")) << text;
    EXPECT_TRUE(Has(text, "合计\\s+8\\s+71.4\\s")) << text;
    const std::string across = file("2");
    EXPECT_TRUE(Has(across, "G1\\s+衬衫\\s+R\\s*红\\s+2\\s+2\\s+5.25\\s+10.5\\s")) << across;
    EXPECT_TRUE(Has(across, "合计\\s+8\\s+3\\s+5\\s+0\\s+71.4\\s")) << across;
}

// V1 exists but has no bills here. Both tables must still be printed with their total rows.
TEST_F(StatementFilesTsql, ThePeriodWithoutGoodsBillsHasEmptyTablesWithZeroTotals) {
    for (const int data_type : {1, 2}) {
        const auto a = Call("/payable_check.create_file", R"({"data_type":)" + std::to_string(data_type) +
                                                              R"(,"filter":{"supplier_id":"V1"}})");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        const std::string text = Text(a);
        EXPECT_TRUE(Has(text, "单据明细[\\s\\S]*合计\\s+0\\s+0\\s[\\s\\S]*付款明细[\\s\\S]*合计\\s+0\\s"))
            << text;
        // Without goods there is no size class to take columns from, so the price follows the
        // quantity directly in the header.
        if (data_type == 2)
            EXPECT_TRUE(Has(text, "序号\\s+货号\\s+名称\\s+颜色\\s+数量\\s+单价\\s+金额")) << text;
    }
}

// The supplier's money rows are signed from the side of what is owed: a payment is negative and a
// fee positive, the other way round from the customer's detail form.
TEST_F(StatementFilesTsql, TheSupplierDetailFormsListPurchaseLinesBySizeThenPaymentsAndFees) {
    Sizes();
    Db().Exec("update Supply set supply_abv = N'一号' where Supply_No = 'V1'");
    // P9 is not posted but has a line and sizes like P1, so that the posting alone keeps it out.
    Db().Exec(
        "insert into Pureceipt(PureceiptID,Supply_No,Warehouse_No,Receipt_Date,[Type],Posted) values"
        "('P1','V1','W1','2024-03-02',1,1),('P9','V1','W1','2024-03-02',1,0)");
    Db().Exec(
        "insert into PureceiptGoods(PureceiptGoodsID,PureceiptID,Goods_No,Quantity,UnitPrice) values"
        "('1','P1','G1',10,8.1),('9','P9','G1',1,1)");
    Db().Exec(
        "insert into PuReceiptDetail(PuReceiptGoodsID,ColorID,S1,S2) values('1','R',4,6),('9','R',1,0)");
    Db().Exec(
        "insert into PuReturn(PuReturnID,Supply_No,Warehouse_No,Receipt_Date,Posted) values"
        "('Q1','V1','W1','2024-03-04',1)");
    // The return takes back 6 at the price of the purchase, exactly the M of P1, so that this size
    // nets to nothing in the size-across form.
    Db().Exec(
        "insert into PuReturnGoods(PuReturnGoodsID,PuReturnID,Goods_No,Quantity,UnitPrice) values"
        "('1','Q1','G1',6,8.1)");
    Db().Exec("insert into PuReturnDetail(PuReturnGoodsID,ColorID,S2) values('1','R',6)");
    Db().Exec(
        "insert into ShopTin(ShopTinID,Supply_No,Tin_Date,[Type],Posted) values('T1','V1','2024-03-05',3,1)");
    Db().Exec(
        "insert into ShopTinGoods(ShopTinGoodsID,ShopTinID,Goods_No,Quantity,UnitPrice) values"
        "('1','T1','G2',2,20)");
    // G2 belongs to class B, where the column S1 stands for 28, and that is the size the row
    // prints.
    Db().Exec("insert into ShopTinDetail(ShopTinGoodsID,ColorID,S1) values('1','U',2)");
    // The bill stores the operator's id U1; the file prints the user's name Boss.
    Db().Exec(
        "insert into Payments(Payment_No,Supply_No,Pay_Date,Amount,Posted,Payment,Operator) values"
        "('L1','V1','2024-03-06',30,1,N'银行','U1')");
    Db().Exec(
        "insert into PayCharge(PayCharge_No,Supply_No,PayCharge_Date,Amount,Posted,Item) values"
        "('K1','V1','2024-03-07',5,1,N'运费')");

    const auto lines = Call("/payable_check.create_file",
                            std::string(R"({"data_type":1,"filter":{"supplier_id":"V1",)") + kMarch + "}}");
    ASSERT_EQ(lines.errcode(), 0) << lines.body;
    EXPECT_EQ(lines.data().at("file_name").as_string(), "V1_ABC供应商对账明细20240301至20240331.pdf");
    const std::string text = Text(lines);
    EXPECT_THAT(text, testing::HasSubstr("ABC供应商对账明细"));
    EXPECT_TRUE(
        Has(text, "采购收货\\s+2024-03-02\\s+P1\\s+G1\\s+衬衫\\s+R\\s*红\\s+S\\s+4\\s+8.1\\s+32.4\\s"))
        << text;
    EXPECT_TRUE(Has(text, "P1\\s+G1\\s+衬衫\\s+R\\s*红\\s+M\\s+6\\s+8.1\\s+48.6\\s")) << text;
    EXPECT_TRUE(
        Has(text, "采购退货\\s+2024-03-04\\s+Q1\\s+G1\\s+衬衫\\s+R\\s*红\\s+M\\s+-6\\s+8.1\\s+-48.6\\s"))
        << text;
    EXPECT_TRUE(
        Has(text, "店铺采购收货\\s+2024-03-05\\s+T1\\s+G2\\s+裤子\\s+U\\s*蓝\\s+28\\s+2\\s+20\\s+40\\s"))
        << text;
    EXPECT_FALSE(Has(text, "P9")) << text;
    // The shop receipt counts here: 10 - 6 + 2 = 6 pieces and 81 - 48.6 + 40 = 72.4.
    EXPECT_TRUE(Has(text, "合计\\s+6\\s+72.4\\s")) << text;
    EXPECT_TRUE(Has(text, "付款单\\s+2024-03-06\\s+L1\\s+-30\\s+银行\\s+Boss")) << text;
    EXPECT_TRUE(Has(text, "应付费用\\s+2024-03-07\\s+K1\\s+5\\s+运费")) << text;
    // The payment and the fee together, -30 + 5 = -25.
    EXPECT_TRUE(Has(text, "合计\\s+-25\\s")) << text;

    const auto across = Call("/payable_check.create_file",
                             std::string(R"({"data_type":2,"filter":{"supplier_id":"V1",)") + kMarch + "}}");
    ASSERT_EQ(across.errcode(), 0) << across.body;
    EXPECT_EQ(across.data().at("file_name").as_string(),
              "V1_ABC供应商对账明细尺码横排20240301至20240331.pdf");
    const std::string across_text = Text(across);
    // Two size classes stack their sizes over the five size columns; the first has three.
    EXPECT_TRUE(Has(across_text, "S\\s+M\\s+L\\s*\\n[\\s\\S]*28\\s+29\\s+30\\s+31\\s+32")) << across_text;
    // The M that went back nets to 0 and prints empty; the totals print 0.
    EXPECT_TRUE(Has(across_text, "G1\\s+衬衫\\s+R\\s*红\\s+4\\s+4\\s+8.1\\s+32.4\\s")) << across_text;
    EXPECT_TRUE(Has(across_text, "G2\\s+裤子\\s+U\\s*蓝\\s+2\\s+2\\s+20\\s+40\\s")) << across_text;
    // The totals go by column position, not by size: the first column adds 4 of S and 2 of 28 to
    // 6, and the other four are 0.
    EXPECT_TRUE(Has(across_text, "合计\\s+6\\s+6\\s+0\\s+0\\s+0\\s+0\\s+72.4\\s")) << across_text;
    EXPECT_TRUE(Has(across_text, "付款明细[\\s\\S]*合计\\s+-25\\s")) << across_text;
}

// Uses one long purchase so that the table runs onto a second page, then looks at how that page
// begins.
TEST_F(StatementFilesTsql, ALongSizeAcrossTableRepeatsItsStackedHeaderForAtMostFiveSizeClasses) {
    Db().Exec(
        "insert into Pureceipt(PureceiptID,Supply_No,Warehouse_No,Receipt_Date,[Type],Posted) values"
        "('P1','V1','W1','2024-03-02',1,1)");
    std::string goods, lines, cells;
    // Makes 30 goods, five in each of the classes 0 to 5, with one piece at price 1 per line. The
    // number serves as line id and goods number alike, and the three texts grow into lists for a
    // single insert each.
    for (int i = 10; i < 40; ++i) {
        const std::string n = std::to_string(i);
        goods += std::string(goods.empty() ? "" : ",") + "('G" + n + "','" + std::to_string(i % 6) + "')";
        lines += std::string(lines.empty() ? "" : ",") + "('" + n + "','P1','G" + n + "',1,1)";
        cells += std::string(cells.empty() ? "" : ",") + "('" + n + "','R',1)";
    }
    Db().Exec("insert into Goods(Goods_No,Size_Class) values" + goods);
    Db().Exec("insert into PureceiptGoods(PureceiptGoodsID,PureceiptID,Goods_No,Quantity,UnitPrice) values" +
              lines);
    Db().Exec("insert into PuReceiptDetail(PuReceiptGoodsID,ColorID,S1) values" + cells);
    const struct {
        const char* classes;
        bool repeated;
    } cases[] = {{"('0','0'),('1','1')", true},
                 {"('0','0'),('1','1'),('2','2'),('3','3'),('4','4'),('5','5')", false}};
    for (const auto& c : cases) {
        // The classes of the previous round have to go, or the first case would add its two to the
        // second one's.
        Db().Exec("delete from DictSize");
        // Builds one size per class with a name of its own, Z0 for class 0 and Z1 for class 1, so
        // that the stacked header lines can be told apart in the text.
        Db().Exec(
            "insert into DictSize(Size_Class,[size],FieldName) select a.k, 'Z' + a.s, 'S1' from (values " +
            std::string(c.classes) + ") a(k, s)");
        // Goods of a class missing from DictSize drop out of the header, not out of the table.
        const auto a = Call("/payable_check.create_file",
                            std::string(R"({"data_type":2,"filter":{"supplier_id":"V1",)") + kMarch + "}}");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        const std::string text = Text(a);
        EXPECT_TRUE(Has(text, "Z0\\s*\\n[\\s\\S]*Z1")) << text;
        // pdftotext ends a page with a form feed, so the first one found marks the start of page
        // two.
        const size_t page2 = text.find('\f');
        // Must be fatal: taking a substring from npos would throw.
        ASSERT_NE(page2, std::string::npos) << text;
        // The header is looked for near the top of the page. The 300 are bytes, of which a Chinese
        // character takes three in UTF-8. With two classes the header is there again, with six it
        // is not.
        EXPECT_EQ(text.substr(page2, 300).find("序号") != std::string::npos, c.repeated) << c.classes << text;
        // Quantity, the one size column and amount each come to 30 in both rounds, so goods whose
        // class has no sizes in DictSize are still counted.
        EXPECT_TRUE(Has(text, "合计\\s+30\\s+30\\s+30\\s")) << text;
    }
}

// No opening balance is seeded, so the running debt begins at 0 and ends at the same figure as the
// total, 18.6.
TEST_F(StatementFilesTsql, TheSupplierSummaryListsPurchasesReturnsAndPayments) {
    Db().Exec(
        "insert into Pureceipt(PureceiptID,Supply_No,Warehouse_No,Receipt_Date,[Type],Posted,Input_Date) "
        "values('P1','V1','W1','2024-03-02',1,1,'2024-03-02 09:15')");
    Db().Exec(
        "insert into PureceiptGoods(PureceiptGoodsID,PureceiptID,Goods_No,Quantity,UnitPrice) values"
        "('1','P1','G1',10,8.1)");
    Db().Exec(
        "insert into PuReturn(PuReturnID,Supply_No,Warehouse_No,Receipt_Date,Posted,Operator) values"
        "('Q1','V1','W1','2024-03-04',1,'U1')");
    Db().Exec(
        "insert into PuReturnGoods(PuReturnGoodsID,PuReturnID,Goods_No,Quantity,UnitPrice) values"
        "('1','Q1','G1',4,8.1)");
    Db().Exec(
        "insert into Payments(Payment_No,Supply_No,Pay_Date,Amount,Posted) values"
        "('L1','V1','2024-03-06',30,1)");
    Db().Exec("update Supply set supply_abv = N'一号' where Supply_No = 'V1'");
    const auto a =
        Call("/payable_check.create_file", std::string(R"({"filter":{"supplier_id":"V1",)") + kMarch + "}}");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_EQ(a.data().at("file_name").as_string(), "V1_ABC供应商对账单20240301至20240331.pdf");
    const std::string text = Text(a);
    EXPECT_THAT(text, testing::HasSubstr("供应商:V1 一号"));
    // 10 x 8.1 = 81 is both the amount and the debt so far. The input time is printed to the
    // minute, while the bill's own date has no time.
    EXPECT_TRUE(Has(text, "采购收货\\s+2024-03-02\\s+P1\\s+10\\s+81\\s+81\\s+2024-03-02 09:15")) << text;
    // 4 x 8.1 = 32.4 goes off the 81 and leaves 48.6; the payment of 30 then leaves 18.6.
    EXPECT_TRUE(Has(text, "采购退货\\s+2024-03-04\\s+Q1\\s+-4\\s+-32.4\\s+48.6\\s+Boss")) << text;
    EXPECT_TRUE(Has(text, "付款单\\s+2024-03-06\\s+L1\\s+-30\\s+18.6")) << text;
    EXPECT_TRUE(Has(text, "合计\\s+6\\s+18.6\\s")) << text;
}

}  // namespace
}  // namespace httpsrv::vantoq
