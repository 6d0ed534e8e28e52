// Pay rows of bills and the save logs on the T-SQL engine, with the stand-in ERP and the
// installer's patches (the bill columns of Payment and Charges).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "common/config/config.h"
#include "services/bill_save_log.h"
#include "services/pay_lines.h"
#include "support/temp_folder.h"
#include "support/tsql_engine.h"
#include "zucommon/util/json_writer.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;
using testing::ElementsAre;
using testing::HasSubstr;

// Runs the pay row functions against real tables, then reads the result back both with plain SQL
// and with the library's own readers, so a wrong sign or column cannot cancel out between writer
// and reader.
class PayRowsTest : public testsupport::TsqlTest {
protected:
    void SetUp() override {
        TsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before Db() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        common::config::SetConfigForTest(common::config::Config{});
        // The tests count rows of whole tables, so rows left by an earlier test would change their
        // results.
        for (const char* table : {"Payment", "Charges", "Delivery", "DeliveryGoods", "Customer", "Goods"})
            Db().Exec(std::string("delete from dbo.[") + table + "]");
    }
    void TearDown() override { common::config::ResetConfigForTest(); }
    std::vector<PayLine> Lines(const char* json) { return PayLinesFromJson(Db(), boost::json::parse(json)); }
    // posted keeps its default, which the first test sees written as 1. An empty day makes the
    // rows take the database's date.
    PayRowValues Values(std::string bill, std::string day = "2025-01-10") {
        return {.bill_id = std::move(bill),
                .customer_id = "C1",
                .salesman = "张三",
                .bill_remark = "急",
                .company_id = "CO1",
                .user_id = "u1",
                .posting_day = std::move(day)};
    }
    // Pay-line entries sorted by id, "id=amount".
    static std::vector<std::string> Entries(const zucommon::util::JsonArray& rows) {
        // Amounts are printed as JSON, so a stored 5.00 shows as "5". Sorting by bytes makes the
        // result independent of the order in which rows are read.
        std::vector<std::string> out;
        for (const auto& row : rows)
            out.push_back(std::string(row.at("id").as_string()) + "=" + zucommon::util::ToJson(row.at("amount")));
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(PayRowsTest, PostedRowsOfADelivery) {
    auto tx = Db().Begin();
    // One list goes to two tables: 现金 becomes a Payment row, the two reserved ids become Charges
    // rows.
    const auto written = WritePayRows(*tx, kDeliveryPayRows, Values("D1"),
                                      Lines(R"([{"id":"现金","amount":100},{"id":"-change-","amount":5},
                                                {"id":"-express-","amount":12}])"));
    tx->Commit();
    ASSERT_EQ(written.size(), 3u);
    // The returned entries stand in the order of the input lines, with the fee flag telling which
    // table each went to.
    EXPECT_FALSE(written[0].fee);
    EXPECT_TRUE(written[1].fee && written[2].fee);

    // The two timestamps depend on when the test runs, so they are folded into one flag that is 1
    // only if both are filled.
    const auto pay = Db().Query(
        "select Payment_No,Manual_ID,Customer_ID,DeliveryID,convert(char(10),Received_Date,120) day,Amount,"
        "Payment,Operator,cast(Posted as int) posted,PostUser,Saleman,Remarks,Company_ID,"
        "case when PostedDate is null or Input_Date is null then 0 else 1 end stamped from Payment");
    ASSERT_EQ(pay.size(), 1u);
    EXPECT_EQ(pay[0].Text("Payment_No"), written[0].number);
    // A posted row points to its bill through DeliveryID and leaves Manual_ID null; the unposted
    // rows in the next test are found through Manual_ID.
    EXPECT_TRUE(pay[0].IsNull("Manual_ID"));
    EXPECT_EQ(pay[0].Text("DeliveryID"), "D1");
    EXPECT_EQ(pay[0].Text("day"), "2025-01-10");
    EXPECT_EQ(pay[0].Text("Amount"), "100.00");
    EXPECT_EQ(pay[0].Text("Payment"), "现金");
    EXPECT_EQ(pay[0].Text("posted"), "1");
    EXPECT_EQ(pay[0].Text("PostUser"), "u1");
    EXPECT_EQ(pay[0].Text("Saleman"), "张三");
    EXPECT_EQ(pay[0].Text("Remarks"), "由仓库出货单D1自动产生.急");
    EXPECT_EQ(pay[0].Text("Company_ID"), "CO1");
    EXPECT_EQ(pay[0].Text("stamped"), "1");

    const auto fees = Db().Query(
        "select Item,Amount,convert(char(10),Charge_Date,120) day,cast(Posted as int) posted,DeliveryID,Saleman "
        "from Charges order by Item");
    ASSERT_EQ(fees.size(), 2u);
    std::vector<std::string> got;
    for (const auto row : fees)
        got.push_back(row.Text("Item") + " " + row.Text("Amount") + " " + row.Text("day") + " " + row.Text("posted") +
                      " " + row.Text("DeliveryID"));
    // The database orders Item by its collation. Sorting again by bytes gives the fixed order
    // expected below, 快递费 before 抹零.
    std::sort(got.begin(), got.end());
    EXPECT_THAT(got, ElementsAre("快递费 12.00 2025-01-10 1 D1", "抹零 -5.00 2025-01-10 1 D1"));

    // Change is stored as a charge of -5.00 and comes back as the 5 that was entered, so the list
    // read here matches the list written.
    EXPECT_THAT(Entries(BillPayDatas(Db(), kDeliveryPayRows, "D1", true)),
                ElementsAre("-change-=5", "-express-=12", "现金=100"));
    EXPECT_EQ(Db().QueryScalar("select vantoq.f_get_sale_outbound_received_money('D1')"), "100.00");
    EXPECT_EQ(Db().QueryScalar("select vantoq.f_get_sale_outbound_change_money('D1')"), "5.00");
    EXPECT_EQ(Db().QueryScalar("select vantoq.f_get_sale_outbound_express_money('D1')"), "12.00");
    // A bill without pay rows gives 0.00, not null.
    EXPECT_EQ(Db().QueryScalar("select vantoq.f_get_sale_outbound_received_money('D2')"), "0.00");
}

TEST_F(PayRowsTest, UnpostedRowsArePostedOrDeletedLater) {
    PayRowValues v = Values("D7");
    v.posted = false;
    {
        auto tx = Db().Begin();
        WritePayRows(*tx, kDeliveryPayRows, v, Lines(R"([{"id":"现金","amount":30},{"id":"刷卡","amount":20}])"));
        tx->Commit();
    }
    // Waiting rows hold null in Posted, not 0, so a filter on Posted = 0 would miss them.
    EXPECT_EQ(Db().QueryScalar("select count(*) from Payment where Manual_ID='D7' and Posted is null"), "2");
    EXPECT_TRUE(GetPostedPayRows(Db(), kDeliveryPayRows, "D7").receipts.empty());
    // The last argument picks the state: false finds the two waiting rows, true finds none until
    // they are posted.
    EXPECT_THAT(Entries(BillPayDatas(Db(), kDeliveryPayRows, "D7", false)), ElementsAre("刷卡=20", "现金=30"));
    EXPECT_TRUE(BillPayDatas(Db(), kDeliveryPayRows, "D7", true).empty());
    {
        auto tx = Db().Begin();
        // Posting fills in the user given here, so PostUser becomes u2 although the rows were
        // written for u1.
        PostBillPayRows(*tx, kDeliveryPayRows, "D7", "u2");
        tx->Commit();
    }
    EXPECT_EQ(GetPostedPayRows(Db(), kDeliveryPayRows, "D7").receipts.size(), 2u);
    EXPECT_EQ(Db().QueryScalar("select count(*) from Payment where PostUser='u2' and PostedDate is not null"), "2");
    {
        auto tx = Db().Begin();
        // The rows are posted by now, so this shows that deleting takes posted rows too.
        DeleteBillPayRows(*tx, kDeliveryPayRows, "D7");
        tx->Commit();
    }
    EXPECT_EQ(Db().QueryScalar("select count(*) from Payment"), "0");
}

TEST_F(PayRowsTest, RefundsAreNegativeReceiptsAndReadBackPositive) {
    auto tx = Db().Begin();
    WritePayRows(*tx, kPureceiptPayRows, Values("W1", ""),
                 Lines(R"([{"id":"现金","amount":100},{"id":"-change-","amount":2}])"));
    tx->Commit();
    // Only the receipt changes sign against a delivery: 100 is stored as -100.00, while change is
    // a negative charge for both kinds of bill, -5.00 there and -2.00 here.
    EXPECT_EQ(Db().QueryScalar("select Amount from Payment where PureceiptID='W1'"), "-100.00");
    EXPECT_EQ(Db().QueryScalar("select Amount from Charges where PuReceiptID='W1'"), "-2.00");
    // No posting day: the database's date.
    EXPECT_EQ(Db().QueryScalar("select count(*) from Payment where convert(char(10),Received_Date,120)="
                               "convert(char(10),getdate(),120)"),
              "1");
    EXPECT_THAT(Entries(BillPayDatas(Db(), kPureceiptPayRows, "W1", true)), ElementsAre("-change-=2", "现金=100"));
}

TEST_F(PayRowsTest, PaywayColumnsAndTotals) {
    // A ## table is visible to other sessions, so the process id keeps parallel runs from meeting
    // in one table.
    const std::string table = "##t" + std::to_string(::getpid());
    // Inside a quoted name a doubled quote stands for one, so the last column is called _m_a"b_m_.
    // PaywayTotals gets that plain name and has to quote it itself.
    Db().Exec("create table " + table + "(id int, \"_m_现金_m_\" decimal(18,2), \"_m_a\"\"b_m_\" decimal(18,2))");
    Db().Exec("insert into " + table + " values(1, 10.5, null),(2, 4, 1)");
    // The sums are 10.5 + 4 = 14.5 and null + 1 = 1: a null amount is left out and does not make
    // the total null.
    const auto totals = PaywayTotals(Db(), table, {"_m_现金_m_", "_m_a\"b_m_"});
    EXPECT_EQ(zucommon::util::ToJson(totals), R"({"_m_现金_m_":14.5,"_m_a\"b_m_":1})");
    EXPECT_TRUE(PaywayTotals(Db(), table, {}).empty());
    Db().Exec("drop table " + table);
    // The field is the pay way name between _m_ marks, the same form as the table columns above;
    // the title is the bare name.
    const auto defs = PaywayColumnDefs({"现金"});
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(zucommon::util::ToJson(defs[0]), R"({"field":"_m_现金_m_","title":"现金","fixedWidth":100,"numeric":true})");
}

TEST_F(PayRowsTest, SaveLogsOfABill) {
    testsupport::TempFolder folder;
    // Nothing in this test makes the logs folder; the files are expected in it all the same.
    SetBillSaveLogFolderForTest(folder.path() + "/logs");
    Db().Exec("insert into Customer(Customer_ID,Customer_Na) values('C1','一店')");
    // D0 is an earlier posted delivery to the same customer and serves as the price history; D1 is
    // the bill whose save is logged.
    Db().Exec("insert into Delivery(DeliveryID,Customer_ID,Delivery_Date,[Type],Posted) "
              "values('D0','C1','2024-12-01',1,1),('D1','C1','2025-01-10',1,0)");
    // A occurs twice in D0, at 8 and at 7, and the price log is expected to give the 8. The blank
    // after A in D1 must neither prevent the match with D0 nor reach the log.
    Db().Exec("insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity,UnitPrice,BalancePrice) "
              "values('D000001','D0','A',1,8,9),('D000002','D0','A',2,7,9),"
              "('D100001','D1','A ',3,10,12),('D100002','D1','B',4,5,6)");
    // The names here are in table spelling and any order; the log writes them in lower case,
    // sorted, with goods_no added.
    const BillSaveLogSpec spec{.stem = "saleoutbound",
                               .goods_table = "DeliveryGoods",
                               .bill_id_column = "DeliveryID",
                               .detail_columns = {"UnitPrice", "BalancePrice", "Quantity"},
                               .price_columns = {"UnitPrice", "Quantity"}};
    {
        auto tx = Db().Begin();
        WriteBillDetailLog(*tx, spec, "D1", "C1");
        WriteBillPriceLog(*tx, spec, "D1", "C1");
        tx->Commit();
    }
    const std::string detail_path = BillSaveLogPath("saleoutbound");
    // The price log shares the stem of the detail log and differs by the suffix _oprice.
    const std::string price_path = BillSaveLogPath("saleoutbound_oprice");
    struct stat st {};
    ASSERT_EQ(::stat(detail_path.c_str(), &st), 0);
    // The mask removes the file type bits. 0640 lets the owner write, the group read, and others
    // do nothing.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Read takes a path relative to the temp folder, so the folder's path and the slash after it
    // are cut off.
    const std::string detail = folder.Read(detail_path.substr(folder.path().size() + 1));
    EXPECT_TRUE(detail.ends_with("}\r\n"));
    EXPECT_THAT(detail, HasSubstr(R"("id":"D1")"));
    EXPECT_THAT(detail, HasSubstr(R"({"balanceprice":12,"goods_no":"A","quantity":3,"unitprice":10})"));
    const std::string price = folder.Read(price_path.substr(folder.path().size() + 1));
    EXPECT_THAT(price, HasSubstr(R"("bill_date":"2024-12-01","bill_id":"D0")"));
    EXPECT_THAT(price, HasSubstr(R"("goods_no":"A","outbound_price":8)"));
    EXPECT_THAT(price, HasSubstr(R"("bill_date":null,"bill_id":null)"));  // B never went out before
    // The override is dropped while the temp folder still exists, so later code does not log into
    // a removed folder.
    SetBillSaveLogFolderForTest(std::nullopt);
}

}  // namespace
}  // namespace services
