// Purchase order tracking on the T-SQL engine with the stand-in ERP: what audited orders, receipts
// and returns add to each figure, the order-linked mode and its date scope, the rights, and the
// default-order run that keeps its names apart.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/purchase/post_rpt_purchase_track.h"
#include "support/bill_run_pages.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/cast.h"

namespace httpsrv::vantoq::httppost::purchase {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Json;

// Orders of V1: P1 (2030-05-01, A at 10: 5 x M1, 5 x M2), P3 (2029-01-01, A at 10: 4 x M1), P2
// not audited. Receipts: U1 of P1 in June (3), shop receipt R1 of P1 (2), U3 of no order (7), U5
// of P3 in May (2), U4 of P1 not audited. Returns: Q1 of P1 (1), shop return D1 of no order (1).
class PurchaseTrackTsql : public testsupport::HandlerTsqlTest {
protected:
    // Seeds the orders, receipts and returns listed above, then logs in as U1, so a test that
    // needs other rights has to log in again itself.
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        // The ERP version is set for the whole process, so it must be chosen before a handler runs
        // and taken back in TearDown.
        dbutil::SetErpVersionForTest("mq");
        EmptyTables(
            {"DictSize",       "DictColor",        "GoodsColor",       "Goods",           "Supply",
             "[Right]",        "RightSupply",      "RightBrand",       "Purchase",        "PurchaseGoods",
             "PurchaseDetail", "Pureceipt",        "PureceiptGoods",   "PuReceiptDetail", "ShopTin",
             "ShopTinGoods",   "ShopTinDetail",    "PuReturn",         "PuReturnGoods",   "PuReturnDetail",
             "Dealereturn",    "DealereturnGoods", "DealereturnDetail"},
            {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "rpttable"});
        // Quantities per size are stored in numbered columns. For size class C2, column S1 means
        // M1 and column S2 means M2; the test by size depends on this mapping.
        Db().Exec(
            "insert into DictSize(Size_Class,[size],FieldName) values('C2','M1','S1'),('C2','M2','S2')");
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        Db().Exec("insert into Goods(Goods_No,goods_name,Size_Class,Brand) values('A',N'衬衫','C2','BR')");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED')");
        Db().Exec(
            "insert into Supply(Supply_No,Supply_Na,Supply_Abv,Province) "
            "values('V1',N'一号厂',N'一号',N'浙江')");
        // U3 gets no row here and none in RightBrand, which makes it the user who sees nothing. U2
        // may see supplier V1 and brand BR but has no role, so its amounts are cut.
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1),('U2','Clerk',0)");
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U1',1),('U2',0),('U3',0)");
        Db().Exec(
            "insert into RightSupply(UserNo,Supply_No) values('U1',N'全部'),('U2','V1'),('U3',N'全部')");
        Db().Exec("insert into RightBrand(UserNo,Brand) values('U1',N'全部'),('U2','BR')");
        // P3 lies more than a year before the others, so a range in May 2030 leaves it out while
        // its receipt U5 falls inside that range.
        Db().Exec(
            "insert into Purchase(Purchase_ID,Supply_No,Purch_Date,Posted) values('P1','V1','2030-05-01',1),"
            "('P2','V1','2030-05-02',0),('P3','V1','2029-01-01',1)");
        Lines("Purchase", {{"P1", 10, 5, 5}, {"P2", 10, 3, 0}, {"P3", 10, 4, 0}}, "Price");
        // U3 has an empty order number and so belongs to no order. U1 is dated in June, after the
        // May range, to show that a receipt follows its order and not its own date. The 100 pieces
        // of unaudited U4 would stand out in a total.
        Db().Exec(
            "insert into Pureceipt(PureceiptID,Purchase_ID,Supply_No,Receipt_Date,[Type],Posted) values"
            "('U1','P1','V1','2030-06-10',1,1),('U3','','V1','2030-05-06',1,1),('U4','P1','V1','2030-05-06',"
            "1,0),"
            "('U5','P3','V1','2030-05-09',1,1)");
        Lines("Pureceipt", {{"U1", 10, 3, 0}, {"U3", 10, 7, 0}, {"U4", 10, 100, 0}, {"U5", 10, 2, 0}});
        Db().Exec(
            "insert into ShopTin(ShopTinID,Purchase_ID,Supply_No,Tin_Date,[Type],Posted) values"
            "('R1','P1','V1','2030-05-05',3,1)");
        Lines("ShopTin", {{"R1", 10, 0, 2}});
        Db().Exec(
            "insert into PuReturn(PuReturnID,Purchase_ID,Supply_No,Receipt_Date,Posted) values"
            "('Q1','P1','V1','2030-05-07',1)");
        Lines("PuReturn", {{"Q1", 10, 1, 0}});
        // Purchase_ID is not set here, so the return D1 is counted on the row without an order
        // number.
        Db().Exec(
            "insert into Dealereturn(DealereturnID,Supply_No,Return_Date,[Type],Posted) values"
            "('D1','V1','2030-05-08',2,1)");
        Lines("Dealereturn", {{"D1", 10, 0, 1}});
        LogIn("U1");
    }
    void TearDown() override {
        // Clears the process-wide override before the base class cleans up, so the next fixture
        // does not inherit it.
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    // One bill with a single goods row: its number, the price, and the pieces in sizes M1 and M2.
    struct Line {
        std::string bill;
        int price, m1, m2;
    };
    // One goods row of A and its red detail row per bill of `table`.
    static void Lines(const std::string& table, const std::vector<Line>& lines,
                      const std::string& price = "UnitPrice") {
        // The order table spells its key with an underscore, Purchase_ID, while the others follow
        // the pattern PureceiptID. Its price column differs as well, which is why the caller
        // passes Price for it.
        const std::string id = table == "Purchase" ? "Purchase_ID" : table + "ID";
        const std::string key = table + "GoodsID";
        for (const Line& l : lines) {
            // The goods row carries the sum of both sizes, so it agrees with its detail row: P1
            // gets 5 + 5 = 10. The key is the bill number with 00001 appended, which allows one
            // goods row per bill.
            Db().Exec("insert into " + table + "Goods(" + key + "," + id + ",Goods_No,Quantity," + price +
                          ") values(?,?,'A',?,?)",
                      l.bill + "00001", l.bill, l.m1 + l.m2, l.price);
            // The detail row hangs on the goods row's key and not on the bill number, so the two
            // keys must be built alike.
            Db().Exec(
                "insert into " + table + "Detail(" + key + ",ColorID,Long,S1,S2) values(?,'RED','0',?,?)",
                l.bill + "00001", l.m1, l.m2);
        }
    }
    // "code:order/received/returned/net/owed;" per row.
    static std::string Figures(const Answer& a) {
        std::string out;
        for (const Json& row : a.data().as_array()) {
            out += std::string(row.at("bill_code").as_string()) + ":";
            // Of the five names only owed_qty has a w as its second letter, so the test on key[1]
            // closes the row with a semicolon after the last figure. A new figure with the same
            // second letter would break the format.
            for (const char* key :
                 {"order_qty", "received_qty", "returned_qty", "net_received_qty", "owed_qty"})
                out += std::to_string(row.at(key).as_int64()) + (key[1] == 'w' ? ";" : "/");
        }
        return out;
    }
    // This is a piece of JSON without its outer braces, to be placed inside the extra object of a
    // request.
    static constexpr const char* kByOrder =
        R"("outitems":["bill_code","order_qty","received_qty","returned_qty","net_received_qty","owed_qty"])";
};

TEST_F(PurchaseTrackTsql, ReceiptsAndReturnsCountOnTheirOrdersRow) {
    const auto all = Post(RptPurchaseTrackList, std::string(R"({"extra":{)") + kByOrder + "}}");
    ASSERT_EQ(all.errcode(), 0) << all.body;
    // P1 receives 3 from U1 and 2 from R1, gives back 1 and so owes 10 - 4 = 6. The row without an
    // order holds U3's 7 less D1's 1, and it owes 0 and not -6.
    EXPECT_EQ(Figures(all), ":0/7/1/6/0;P1:10/5/1/4/6;P3:4/2/0/2/2;");
    const auto& total = all.extra().at("total");
    // The total adds the rows' own debts, 0 + 6 + 2 = 8. Taking the net receipts of 12 from the 14
    // ordered would give 2, because goods without an order would pay off the debts of others.
    EXPECT_EQ(total.at("owed_qty"), 8);
    EXPECT_EQ(total.at("rptcount"), 3);
    EXPECT_EQ(all.extra().at("showSn"), true);
    EXPECT_EQ(all.extra().at("allowSorting"), false);

    // In May only P1 is listed: its June receipt still counts on it, P3's receipt on the empty row.
    const auto may = Post(RptPurchaseTrackList,
                          std::string(R"({"filter":{"date_range":{"dtype":9,"start":"2030-05-01","end":)"
                                      R"("2030-05-31"}},"extra":{)") +
                              kByOrder + "}}");
    ASSERT_EQ(may.errcode(), 0) << may.body;
    // P3 is not listed, so its receipt of 2 joins U3's 7 on the empty row and makes 9. P1 keeps
    // the same figures as without a range.
    EXPECT_EQ(Figures(may), ":0/9/1/8/0;P1:10/5/1/4/6;");
}

TEST_F(PurchaseTrackTsql, DateScopeDecidesTheOrderLinkedMode) {
    struct Case {
        std::string body;
        std::string want;  // order/received/owed of goods A
    };
    // In all three cases 14 pieces are ordered (10 + 4) and 14 received (3 + 2 + 7 + 2). Only the
    // owed figure tells the modes apart: 8 when receipts are tied to orders, 14 when they are not.
    const Case cases[] = {
        // Owed chosen: order-linked, so receipts of listed orders reduce what is owed.
        {R"({"extra":{"outitems":["goods_code","order_qty","received_qty","owed_qty"]}})", "14/14/8"},
        // Scope 1 without the order number: every receipt by its own date, nothing owed paid off.
        {R"({"filter":{"date_scope":1},"extra":{"outitems":["goods_code","order_qty","received_qty","owed_qty"]}})",
         "14/14/14"},
        // The order number chosen links whatever the scope says (summed here over its rows).
        {R"({"filter":{"date_scope":1},"extra":{"outitems":["goods_code","bill_code","owed_qty","order_qty","received_qty"]}})",
         "14/14/8"},
    };
    for (const Case& c : cases) {
        const auto a = Post(RptPurchaseTrackList, c.body);
        ASSERT_EQ(a.errcode(), 0) << a.body;
        // The totals are compared and not the rows, so the case that splits the rows by order
        // number can be held against the same figures.
        const auto& t = a.extra().at("total");
        EXPECT_EQ(std::to_string(t.at("order_qty").as_int64()) + "/" +
                      std::to_string(t.at("received_qty").as_int64()) + "/" +
                      std::to_string(t.at("owed_qty").as_int64()),
                  c.want)
            << c.body;
    }
    // Only figures: one row of grand totals; by size, one row per size of the order.
    const auto grand = Post(RptPurchaseTrackList, R"({"extra":{"outitems":["owed_qty","order_amount"]}})");
    // Asserted, since the next lines read the first row. Without a grouping column the two orders
    // fall together into one row.
    ASSERT_EQ(grand.data().as_array().size(), 1u) << grand.body;
    EXPECT_EQ(grand.data().as_array()[0].at("owed_qty"), 8);
    // 14 pieces at 10 make 140. The cast accepts the amount in whatever JSON form it arrives, and
    // a value that cannot be cast turns into -1 and fails the comparison.
    EXPECT_EQ(zucommon::util::TryCastFloat64(grand.data().as_array()[0].at("order_amount")).value_or(-1),
              140);
    const auto sizes = Post(
        RptPurchaseTrackList,
        R"({"filter":{"bill_code":"P1"},"extra":{"outitems":["bill_code","size","color_name","order_qty"]}})");
    ASSERT_EQ(sizes.errcode(), 0) << sizes.body;
    std::string rows;
    // Rows with another order number are passed over, so the check covers P1 alone: its 10 pieces
    // split into 5 of M1 and 5 of M2.
    for (const Json& row : sizes.data().as_array())
        if (row.at("bill_code") == Json("P1"))
            rows += std::string(row.at("size").as_string()) + std::string(row.at("color_name").as_string()) +
                    std::to_string(row.at("order_qty").as_int64()) + ";";
    EXPECT_EQ(rows, "M1红5;M2红5;");
}

TEST_F(PurchaseTrackTsql, RightsCutAmountsAndRows) {
    LogIn("U2");
    const auto clerk =
        Post(RptPurchaseTrackList,
             R"({"extra":{"outitems":["bill_code","order_qty","order_amount","owed_amount"]}})");
    ASSERT_EQ(clerk.errcode(), 0) << clerk.body;
    std::string fields;
    for (const Json& c : clerk.extra().at("columns").as_array())
        fields += std::string(c.at("field").as_string()) + ",";
    // Asking for amounts without the right is not an error; the columns are dropped and the others
    // stay in the order requested.
    EXPECT_EQ(fields, "bill_code,order_qty,");
    EXPECT_FALSE(clerk.extra().at("total").as_object().contains("order_amount"));
    // The export is held to the same right: no amount field name may appear anywhere in its body.
    EXPECT_THAT(Post(RptPurchaseTrackOutput, "").body, ::testing::Not(::testing::HasSubstr("_amount")));
    // No RightBrand row: nothing, no total, and the table goes at once.
    LogIn("U3");
    const auto none = Post(RptPurchaseTrackList, "{}");
    ASSERT_EQ(none.errcode(), 0) << none.body;
    // With no rows the count stands directly in extra, because there is no total object to carry
    // it.
    EXPECT_EQ(none.extra().at("rptcount"), 0);
    EXPECT_FALSE(none.extra().contains("total"));
    // The answer still names its tag although the table is already gone. The table would be called
    // r plus that tag in schema kxrpt, so the catalogue is asked for this exact name.
    EXPECT_EQ(
        Db().QueryScalar("select count(*) from sys.tables t join sys.schemas s on s.schema_id=t.schema_id "
                         "where s.name='kxrpt' and t.name='r" +
                         std::string(none.extra().at("rpttag").as_string()) + "'"),
        "0");
}

// More orders of V1 and of V2 (whose rows U2 does not see, nor goods B of brand BR2), most with
// receipts or returns on them at other prices than their own, some with A red at two prices; the
// receipts and returns off any order are rows without an order number.
TEST_F(PurchaseTrackTsql, RunsOfTheDefaultOrderPageAsTheWholeResult) {
    // A second colour, goods, brand and supplier let one order spread over several rows and give
    // U2 something that its rights must hide.
    Db().Exec("insert into DictColor(ColorID,Color) values('BLU',N'蓝')");
    Db().Exec("insert into Goods(Goods_No,goods_name,Size_Class,Brand) values('B',N'裤子','C2','BR2')");
    Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','BLU'),('B','BLU')");
    Db().Exec(
        "insert into Supply(Supply_No,Supply_Na,Supply_Abv,Province) values('V2',N'二号厂',N'二号',N'江苏')");
    // Names the columns in which the five bill tables differ, so one lambda can fill them all. A
    // null type means that no [Type] value is written.
    struct Kind {
        const char *table, *id, *day, *type;  // type: the header's [Type], or none
    };
    const Kind order{"Purchase", "Purchase_ID", "Purch_Date", nullptr},
        receipt{"Pureceipt", "PureceiptID", "Receipt_Date", "1"},
        shop_receipt{"ShopTin", "ShopTinID", "Tin_Date", "3"},
        ret{"PuReturn", "PuReturnID", "Receipt_Date", nullptr},
        shop_return{"Dealereturn", "DealereturnID", "Return_Date", "2"};
    // The price is text so that values such as 11.5 reach the database exactly as written.
    struct Goods {
        const char *goods, *color;
        std::string price;
        int m1, m2;
    };
    // Writes one audited bill with its goods and detail rows. For an order, of_order is ignored,
    // because Purchase_ID is then the bill's own key.
    const auto bill = [](const Kind& k, const std::string& id, const std::string& of_order,
                         const std::string& supplier, const std::string& day,
                         const std::vector<Goods>& lines) {
        // The table name is a char pointer, so one side is made a string_view to compare the text
        // and not the addresses.
        const bool is_order = k.table == std::string_view("Purchase");
        // The column list and the value list are built from the same conditions in the same order;
        // a column added to one needs its value at the same place in the other. The number,
        // supplier and day are bound.
        Db().Exec(std::string("insert into ") + k.table + "(" + k.id + (is_order ? "" : ",Purchase_ID") +
                      ",Supply_No," + k.day + (k.type ? ",[Type]" : "") + ",Posted) values(?" +
                      (is_order ? "" : ",'" + of_order + "'") + ",?,?" +
                      (k.type ? std::string(",") + k.type : "") + ",1)",
                  id, supplier, day);
        const std::string key = std::string(k.table) + "GoodsID", price = is_order ? "Price" : "UnitPrice";
        int n = 0;
        for (const Goods& g : lines) {
            // The counter keeps the keys of one bill apart, for example P04-1, P04-2 and P04-3,
            // which the two rows of A red at different prices require.
            const std::string line = id + "-" + std::to_string(++n);
            Db().Exec(std::string("insert into ") + k.table + "Goods(" + key + "," + k.id +
                          ",Goods_No,Quantity," + price + ") values(?,?,?,?,?)",
                      line, id, g.goods, g.m1 + g.m2, g.price);
            Db().Exec(std::string("insert into ") + k.table + "Detail(" + key +
                          ",ColorID,Long,S1,S2) values(?,?,'0',?,?)",
                      line, g.color, g.m1, g.m2);
        }
    };
    // The number is padded to two digits because it serves both as part of the bill number and as
    // the day of the date. Every third order, P06, P09 and P12, goes to V2.
    for (int b = 4; b <= 12; ++b) {
        const std::string n = (b < 10 ? "0" : "") + std::to_string(b), supplier = b % 3 == 0 ? "V2" : "V1";
        const std::string id = "P" + n;
        std::vector<Goods> lines = {{"A", "RED", "10", b, 1}, {"B", "BLU", "12", 1, b % 4}};
        // Even orders hold A red a second time at 11.5, so the same goods and colour occur at two
        // prices within one order.
        if (b % 2 == 0) lines.push_back({"A", "RED", "11.5", 2, 0});
        if (b % 4 == 1) lines.push_back({"A", "BLU", "10", 0, 3});
        bill(order, id, "", supplier, "2030-04-" + n, lines);
        // The remainders mix the cases: P04 has a return but no receipt, P10 only a shop receipt,
        // P12 both a receipt and a return, and P07 nothing at all. The receipt price of 9.5
        // matches none of the order prices.
        if (b % 3 != 1) bill(receipt, "U" + n, id, supplier, "2030-06-" + n, {{"A", "RED", "9.5", 1, 1}});
        if (b % 4 == 2) bill(shop_receipt, "R" + n, id, supplier, "2030-05-" + n, {{"B", "BLU", "12", 1, 0}});
        if (b % 4 == 0) bill(ret, "Q" + n, id, supplier, "2030-06-" + n, {{"B", "BLU", "13", 1, 0}});
        if (b % 5 == 0)
            bill(receipt, "X" + n, "", "V2", "2030-04-" + n,
                 {{"B", "RED", "8", 2, 1}, {"B", "RED", "9", 1, 0}});
        // These returns have no order number. The condition picks 6, 9 and 12, which are the bills
        // of V2, so U2 does not see them.
        if (b % 3 == 0) bill(shop_return, "E" + n, "", supplier, "2030-04-" + n, {{"A", "RED", "7", 1, 0}});
    }
    for (const char* user : {"U1", "U2"}) {
        SCOPED_TRACE(user);
        LogIn(user);
        // The helper reaches the handler and the database only through these two callbacks, so its
        // requests run under the login made just above. The last number is lower for U2, whose
        // rights leave out V2 and goods B.
        testsupport::ExpectPagesAsTheWholeResult(
            {[&](const std::string& body) { return Post(RptPurchaseTrackList, body).envelope; },
             [](const std::string& sql, const std::string& arg) { return Db().QueryScalar(sql, arg); }},
            {1, 5, 1000}, user == std::string_view("U1") ? 40 : 15);
    }
}

TEST_F(PurchaseTrackTsql, FilterFormAndUi) {
    const auto form = Post(RptPurchaseTrackFilterGet, "");
    ASSERT_EQ(form.errcode(), 0) << form.body;
    // Only a few texts are looked for, so other fields of the form can change without failing this
    // test.
    for (const char* text : {R"("label":"日期作用域")", R"("name":"判断所有单据日期")",
                             R"("label":"订单编号")", R"("query_api":"province.some")", R"("id":"seasons")"})
        EXPECT_THAT(form.body, ::testing::HasSubstr(text));
    const auto ui = Post(RptPurchaseTrackUIGet, "");
    ASSERT_EQ(ui.errcode(), 0) << ui.body;
    // The footer arrives as a string and not as a JSON object, so it is read with as_string before
    // its record count label is sought.
    EXPECT_THAT(std::string(ui.data().at("footerWidget").as_string()), ::testing::HasSubstr("记录数:"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::purchase
