// The return checks on the T-SQL engine: blacklist, return cycle and net quantity over a bill's
// work table, against audited outbound bills and earlier returns of the customer.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "services/return_checks.h"
#include "support/error_text.h"
#include "support/tsql_engine.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;
using testsupport::ErrorText;

constexpr int kSizes = 3;

// Lets a case write "" for a check that passes: ErrorText gives "(no error)" when nothing was
// thrown, and the two must compare equal.
std::string Want(const std::string& expected) { return expected.empty() ? "(no error)" : expected; }

// Every test starts from emptied bill tables, two customers, the cycle option on and both config
// switches off. The helpers add delivered and returned bills through Db(), while the work table is
// made in the transaction that the check under test is given.
class ReturnChecksTsql : public testsupport::TsqlTest {
protected:
    void SetUp() override {
        TsqlTest::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function alone, so it
        // has to be asked for here before Db() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        dbutil::SetErpVersionForTest("");
        // Several tests insert the same bill ids, such as D1. Rows left by another test would
        // collide with them or add to the counts and sums the checks read.
        for (const char* table : {"Customer", "RGBlacklist", "Delivery", "DeliveryGoods", "DeliveryDetail",
                                  "Pureceipt", "PuReceiptGoods", "PuReceiptDetail", "PuReceiptSSGoods",
                                  "PuReceiptSSDetail"})
            Db().Exec(std::string("delete from dbo.[") + table + "]");
        // The cycles of C1 differ from each other, so the number of days in a message tells which
        // column was read: 30 for 补货, 0 (no limit) for 铺货, and 5 from SortCycDays for a price type
        // without a column of its own.
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,BuExchangeCyc,PuExchangeCyc,QiExchangeCyc,SortCycDays) "
            "values('C1','one',30,0,10,5),('C2','two',30,30,30,30)");
        Option(true);
        Configure(false, false);
    }
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }
    // An update alone, so the option's row must already be in option_setting; without it the call
    // changes nothing.
    void Option(bool on) {
        Db().Exec("update " + dbutil::FullTableName("option_setting") + " set content=? where id=?",
                  on ? "1" : "0", std::string(kOptionCheckReturnCycle));
    }
    // Starts from a fresh Config, so a call sets both switches and puts every other setting back
    // to its default. TearDown takes the whole config away again.
    static void Configure(bool ignore_count, bool net_check) {
        common::config::Config c;
        c.custom.sale_inbound_return_ignore_delivery_count = ignore_count;
        c.custom.returnqty_cannot_gt_netrecvqty = net_check;
        common::config::SetConfigForTest(c);
    }
    // An audited outbound bill (unless `posted` false) of `customer`, `days_ago` days back, with
    // one goods row of goods A colour RED: the quantities of S1..S3.
    void Outbound(const std::string& id, const std::string& customer, int days_ago, int s1, int s2, int s3,
                  int type = 1, bool posted = true) {
        // The day is counted back from the server's clock at the insert, so 31 gives a bill dated
        // 31 days ago at the present time of day.
        Db().Exec(
            "insert into Delivery(DeliveryID,Customer_ID,Delivery_Date,[Type],Posted) "
            "values(?,?,dateadd(day,?,getdate()),?,?)",
            id, customer, -days_ago, type, posted);
        // The line's key is the bill id with 00001 added, which allows one goods row per bill. Its
        // quantity is the sum over the sizes, while the detail row below holds them one by one.
        Db().Exec("insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity) values(?,?,'A',?)",
                  id + "00001", id, s1 + s2 + s3);
        Db().Exec("insert into DeliveryDetail(DeliveryGoodsID,ColorID,S1,S2,S3) values(?,'RED',?,?,?)",
                  id + "00001", s1, s2, s3);
    }
    // An earlier customer return of goods A RED in the staging tables (read outside ERP "635").
    void EarlierReturn(const std::string& id, const std::string& customer, int s1, bool posted = true) {
        // Type 3 marks the customer return here. The goods row and the detail row hang on this
        // header, whose posted flag decides whether the net quantity subtracts them.
        Db().Exec("insert into Pureceipt(PureceiptID,Customer_ID,[Type],Posted) values(?,?,3,?)", id, customer,
                  posted);
        Db().Exec("insert into PuReceiptSSGoods(PuReceiptSSGoodsID,PureceiptID,Goods_No,Quantity) values(?,?,'A',?)",
                  id + "00001", id, s1);
        Db().Exec("insert into PuReceiptSSDetail(PuReceiptSSGoodsID,ColorID,S1) values(?,'RED',?)", id + "00001",
                  s1);
    }
    // A bill work table; each row {goods, colour, size, field, quantity}.
    std::string Work(dbutil::Session& tx, std::initializer_list<std::tuple<const char*, const char*, const char*, int>> rows) {
        // A ## table is seen by every session of the server, so its name carries the process id,
        // and the serial keeps two tables of one test apart.
        const std::string t = "##rc" + std::to_string(++serial_) + std::to_string(::getpid());
        tx.Exec("create table " + t +
                "(goods_id varchar(100),color_id varchar(100),size_id varchar(100),size_field varchar(100),"
                "quantity int)");
        for (const auto& [g, c, s, q] : rows) {
            const std::string size(s);
            // The size field is S with the size's text after its first character, so size S2 is
            // field S2. An empty size would make substr throw.
            tx.Exec("insert into " + t + " values(?,?,?,?,?)", g, c, size, "S" + size.substr(1), q);
        }
        return t;
    }
    int serial_ = 0;
};

// A is blacklisted for C1 and B for C2, and the goods table holds both. For C1 the message names A
// alone, and once, although A is there twice; C3 has no blacklist row and passes.
TEST_F(ReturnChecksTsql, BlacklistNamesTheGoodsOfThisCustomerOnly) {
    Db().Exec("insert into RGBlacklist(goods_no,Customer_ID) values('A','C1'),('B','C2')");
    auto tx = Db().Begin();
    const std::string goods = "##rcg" + std::to_string(::getpid());
    tx->Exec("create table " + goods + "(goods_id varchar(100))");
    tx->Exec("insert into " + goods + " values('A'),('B'),('A')");
    EXPECT_EQ(ErrorText([&] { SaleInboundReturnCheckRGBlacklist(*tx, "C1", goods); }), "黑名单货品不能退货。A");
    EXPECT_NO_THROW(SaleInboundReturnCheckRGBlacklist(*tx, "C3", goods));
}

TEST_F(ReturnChecksTsql, CycleByPriceTypeAndDeliveredMoreThanOnce) {
    // A RED in S1: delivered 31 days ago to C1; S2: twice; S3 never.
    Outbound("D1", "C1", 31, 2, 1, 0);
    // S2 now has two audited deliveries to C1, 31 and 3 days back, which gives the cases of more
    // than one delivery.
    Outbound("D2", "C1", 3, 0, 1, 0);
    Outbound("D3", "C1", 1, 0, 0, 0, 1, false);  // unaudited: never counts
    Outbound("D4", "C1", 1, 0, 0, 5, 3);         // of another type
    Outbound("D5", "C2", 1, 0, 0, 5);            // of another customer
    struct Case {
        const char* name;
        const char* price_type;
        const char* size;
        bool ignore_count;
        std::string expected;  // empty: passes
        // Tells the two refusals apart: an exceeded cycle throws ReturnCycleOverrun, while more
        // than one delivery is refused with another error.
        bool overrun;
    };
    // The S2 cases show that the number of deliveries is a check of its own. Under 铺货 the cycle
    // has no limit, yet two deliveries are refused; with the count ignored the first date decides,
    // and 31 days exceed 30. S3 passes because its quantities belong to another type or another
    // customer.
    const Case cases[] = {
        {"31 days against a cycle of 30", "补货", "S1", false, "超出补货退货周期，退货周期为30天。\n[A/RED/S1]", true},
        {"no limit for 铺货 (0)", "铺货", "S1", false, "", false},
        {"another price type reads SortCycDays", "样品", "S1", false, "超出样品退货周期，退货周期为5天。\n[A/RED/S1]",
         true},
        {"twice", "铺货", "S2", false, "出货大于1次。\n[A/RED/S2]", false},
        {"twice, count ignored: first date 31 days back", "补货", "S2", true,
         "超出补货退货周期，退货周期为30天。\n[A/RED/S2]", true},
        {"never delivered", "补货", "S3", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.ignore_count, false);
        auto tx = Db().Begin();
        const std::string t = Work(*tx, {{"A", "RED", c.size, 1}});
        bool overrun = false;
        const std::string text = ErrorText([&] {
            try {
                // False means that the check ran and found nothing. True is the answer when it was
                // switched off, as the next test shows.
                EXPECT_FALSE(SaleInboundReturnCheckReturnCycle(*tx, "", "C1", t, c.price_type, kSizes));
            } catch (const ReturnCycleOverrun&) {
                overrun = true;
                // Thrown on so that ErrorText still gets the message; the catch is here just to
                // note the type.
                throw;
            }
        });
        EXPECT_EQ(text, Want(c.expected));
        EXPECT_EQ(overrun, c.overrun);
    }
}

// The limit is inclusive: 30 days against a cycle of 30 pass, where 31 are refused above. S2 has
// two deliveries, 40 and 41 days back, and would be refused for their number if the option were
// on.
TEST_F(ReturnChecksTsql, CycleAt30DaysPassesAndTheOptionOffChecksNothing) {
    Outbound("D1", "C1", 30, 1, 0, 0);
    Outbound("D2", "C1", 40, 0, 1, 0);
    Outbound("D3", "C1", 41, 0, 1, 0);
    {
        // The block ends this transaction before Option writes through Db() below.
        auto tx = Db().Begin();
        const std::string t = Work(*tx, {{"A", "RED", "S1", 1}});
        EXPECT_FALSE(SaleInboundReturnCheckReturnCycle(*tx, "", "C1", t, "补货", kSizes));
    }
    Option(false);
    auto tx = Db().Begin();
    const std::string t = Work(*tx, {{"A", "RED", "S2", 1}});
    EXPECT_TRUE(SaleInboundReturnCheckReturnCycle(*tx, "", "C1", t, "补货", kSizes));
}

TEST_F(ReturnChecksTsql, CycleListsAtMostTenRows) {
    Db().Exec("insert into Delivery(DeliveryID,Customer_ID,Delivery_Date,[Type],Posted) "
              "values('D1','C1',dateadd(day,-60,getdate()),1,1)");
    auto tx = Db().Begin();
    // An empty list creates the table without rows; the loop fills it beside the deliveries.
    const std::string t = Work(*tx, {});
    for (int i = 1; i <= 12; ++i) {
        // The keys run from D110001 to D110012, one line for each of the twelve goods of bill D1.
        // All are 60 days old against a cycle of 30, so twelve rows are at fault and ten may be
        // listed.
        const std::string g = "G" + std::to_string(i), key = "D1" + std::to_string(10000 + i);
        tx->Exec("insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity) values(?,'D1',?,1)", key, g);
        tx->Exec("insert into DeliveryDetail(DeliveryGoodsID,ColorID,S1) values(?,'RED',1)", key);
        tx->Exec("insert into " + t + " values(?,'RED','S1','S1',1)", g);
    }
    const std::string text = ErrorText([&] { SaleInboundReturnCheckReturnCycle(*tx, "", "C1", t, "补货", kSizes); });
    size_t entries = 0;
    // Each listed row reads goods/RED/size, so counting the colour between its slashes counts the
    // rows.
    for (size_t at = text.find("/RED/"); at != std::string::npos; at = text.find("/RED/", at + 1))
        ++entries;
    EXPECT_EQ(entries, 10u) << text;
}

// S1 went out 6 + 4 = 10 and came back 4, which leaves 6. Counting the unaudited delivery would
// let 7 pass, and subtracting the unaudited return would refuse 6, so the first two cases catch
// either slip.
TEST_F(ReturnChecksTsql, NetQuantitySumsTheLinesOfOneGoodsColourAndSize) {
    Configure(false, true);
    Outbound("D1", "C1", 5, 6, 0, 0);
    Outbound("D2", "C1", 4, 4, 2, 0);
    Outbound("D3", "C1", 4, 9, 9, 0, 1, false);  // unaudited: not counted
    EarlierReturn("W1", "C1", 4);
    EarlierReturn("W2", "C1", 3, false);  // unaudited return: not subtracted
    struct Case {
        const char* name;
        std::vector<std::tuple<const char*, const char*, const char*, int>> rows;
        std::string expected;
    };
    const Case cases[] = {
        {"10 out, 4 back: 6 passes", {{"A", "RED", "S1", 6}}, ""},
        {"7 refused", {{"A", "RED", "S1", 7}}, "退货数大于净出货(总发货数-总退货数)，不能退货。\nA/RED/S1:退货7,净出货6"},
        {"two lines of 4 and 3 are 7", {{"A", "RED", "S1", 4}, {"A", "RED", "S1", 3}},
         "退货数大于净出货(总发货数-总退货数)，不能退货。\nA/RED/S1:退货7,净出货6"},
        {"never delivered: net 0", {{"A", "RED", "S3", 1}}, "退货数大于净出货(总发货数-总退货数)，不能退货。\nA/RED/S3:退货1,净出货0"},
        {"a quantity of 0 passes", {{"B", "RED", "S1", 0}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tx = Db().Begin();
        const std::string t = Work(*tx, {});
        // The rows are in a vector and Work takes an initializer list, so they are inserted here.
        // The size text also serves as the size field.
        for (const auto& [g, col, s, q] : c.rows) {
            const std::string size(s);
            tx->Exec("insert into " + t + " values(?,?,?,?,?)", g, col, size, size, q);
        }
        EXPECT_EQ(ErrorText([&] { SaleInboundReturnCheckReturnqtyCannotGtNetrecvqty(*tx, "", "C1", t, "", kSizes); }),
                  Want(c.expected));
    }
    // With the switch off even 70 against a net of 6 goes through, and the result is true because
    // nothing was checked.
    Configure(false, false);
    auto tx = Db().Begin();
    const std::string t = Work(*tx, {{"A", "RED", "S1", 70}});
    EXPECT_TRUE(SaleInboundReturnCheckReturnqtyCannotGtNetrecvqty(*tx, "", "C1", t, "", kSizes));
}

}  // namespace
}  // namespace services
