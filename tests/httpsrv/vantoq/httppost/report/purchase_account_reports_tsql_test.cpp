// The purchase analyses and details and the payable and receivable summaries on the T-SQL engine:
// the installed procedures over stand-in purchase bills, payments, balances and customer
// movements, through their list handlers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_account_sum.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_purchase_analyse.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_purchase_bill.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

// The request body shared by most tests: a custom period of the whole of May 2024. The "%s" is a
// plain marker that May() replaces, not a printf format.
constexpr const char* kMay =
    R"({"filter":{"date_type":"custom","begin_date":"2024-05-01","end_date":"2024-05-31","order_type":"%s"}})";

// Builds a request body from kMay. `more` holds extra filter members as raw JSON without a leading
// comma. It goes in before the last two characters, the closing "}}", so it lands inside "filter":
// May("amount_asc", "\"brand_id\":\"B1\"") ends in "order_type":"amount_asc","brand_id":"B1"}}.
// Nothing is escaped here, so both arguments must already be valid inside JSON.
std::string May(const std::string& order_type, const std::string& more = "") {
    std::string s = kMay;
    // The marker is filled before `more` is added, so a percent sign in a keyword filter cannot be
    // mistaken for it.
    s.replace(s.find("%s"), 2, order_type);
    if (!more.empty()) s.insert(s.size() - 2, "," + more);
    return s;
}

// Seeds one small set of bills before each test, with two users of different rights. The expected
// numbers in all tests are sums over these rows, so changing a quantity, price or date here shifts
// results in several tests at once.
class PurchaseAccountReportsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so this
        // one has to check for itself before it touches the database.
        if (IsSkipped() || HasFatalFailure()) return;
        ::common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        // The tests compare exact totals and whole row lists, so a leftover row in one of these
        // tables would change the results.
        EmptyTables({"Pureceipt",   "PureceiptGoods",   "ShopTin",        "ShopTinGoods",
                     "PuReturn",    "PuReturnGoods",    "Supply",         "Goods",
                     "RightSupply", "RightWare",        "RightCust",      "RightBrand",
                     "[Right]",     "HPayable",         "Payments",       "PayCharge",
                     "Dealereturn", "DealereturnGoods", "Delivery",       "DeliveryGoods",
                     "Payment",     "Charges",          "HReceivable",    "Customer",
                     "Company",     "PuReceiptDetail",  "PuReturnDetail", "DictSize",
                     "GoodsColor",  "DictColor",        "Warehouse"},
                    {"ztuser", "rpttable"});
        // Right is a reserved word in T-SQL, hence the brackets around the table name.
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        // U1 holds the value 全部 ("all") in each rights table, while U2 is held to supplier S1,
        // shop SH1 and brand B1. U2 deliberately gets no RightWare row; tests that need a
        // warehouse right for U2 insert one themselves.
        Exec("insert into dbo.RightSupply (UserNo, Supply_No) values ('U1', N'全部'), ('U2', 'S1')");
        Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U1', N'全部')");
        Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'SH1')");
        Exec("insert into dbo.RightBrand (UserNo, Brand) values ('U1', N'全部'), ('U2', 'B1')");
        // ShutOut takes the three states 0, null and 1. The payable summary lists S2 with its null
        // like an open supplier and leaves out S3 unless that supplier is asked for, whereas the
        // purchase analysis shows S3 all the same.
        Exec(
            "insert into dbo.Supply (Supply_No, Supply_Na, [Group], ShutOut) values "
            "('S1', N'甲厂', 'SG1', 0), ('S2', N'乙厂', 'SG2', null), ('S3', N'丙厂', 'SG1', 1)");
        // HelpRemember is a further text the goods keyword search matches, as with KZ for G2. G3
        // has no brand and so forms the null group of the brand analysis.
        Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, HelpRemember, Brand) values "
            "('G1', N'衬衫', 'CS', 'B1'), ('G2', N'裤子', 'KZ', 'B2'), ('G3', N'外套', 'WT', null)");
        // P1 and P2 count; P0 is before May, P3 not audited, P4 a customer return.
        Exec(
            "insert into dbo.Pureceipt (PureceiptID, Supply_No, Warehouse_No, Receipt_Date, [Type], Posted) "
            "values "
            "('P0', 'S1', 'W1', '2024-03-01', 1, 1), ('P1', 'S1', 'W1', '2024-05-04 10:00', 1, 1), "
            "('P2', 'S2', 'W2', '2024-05-06', 1, 1), ('P3', 'S1', 'W1', '2024-05-04', 1, 0), "
            "('P4', 'S1', 'W1', '2024-05-04', 3, 1)");
        // P1 comes to 10 x 60 + 5 x 20 = 700 for 15 pieces and P2 to 3 x 20 = 60. The lines of P3
        // and P4 are worth 540 each, so counting either by mistake would show clearly in a sum.
        Exec(
            "insert into dbo.PureceiptGoods (PureceiptGoodsID, PureceiptID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('P0-1', 'P0', 'G1', 1, 60), ('P1-1', 'P1', 'G1', 10, 60), ('P1-2', 'P1', 'G2', 5, 20), "
            "('P2-1', 'P2', 'G2', 3, 20), ('P3-1', 'P3', 'G1', 9, 60), ('P4-1', 'P4', 'G1', 9, 60)");
        // T1 a shop's purchase from S1; T2 a shop transfer, which does not count.
        Exec(
            "insert into dbo.ShopTin (ShopTinID, Supply_No, TinShop, Tin_Date, [Type], Posted) values "
            "('T1', 'S1', 'SH1', '2024-05-04', 3, 1), ('T2', 'S1', 'SH1', '2024-05-04', 1, 1)");
        // T1 adds 2 x 60 = 120 to the purchases from S1; T2 would add 420 if transfers were
        // counted.
        Exec(
            "insert into dbo.ShopTinGoods (ShopTinGoodsID, ShopTinID, Goods_No, Quantity, UnitPrice) values "
            "('T1-1', 'T1', 'G1', 2, 60), ('T2-1', 'T2', 'G1', 7, 60)");
        Exec(
            "insert into dbo.PuReturn (PuReturnID, Supply_No, Warehouse_No, Receipt_Date, Posted) values "
            "('Q1', 'S1', 'W1', '2024-05-05', 1), ('Q2', 'S3', 'W1', '2024-05-07', 1)");
        // Q1 takes back 120 from S1's purchases. Q2 is S3's sole movement, 30, which makes S3 a
        // supplier with a negative net purchase.
        Exec(
            "insert into dbo.PuReturnGoods (PuReturnGoodsID, PuReturnID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('Q1-1', 'Q1', 'G1', 2, 60), ('Q2-1', 'Q2', 'G3', 1, 30)");
        // A closing balance saved the day before May begins, so it serves as the opening of a May
        // report.
        Exec("insert into dbo.HPayable (Supply_No, SaveDate, Amount) values ('S1', '2024-04-30', 1000)");
        // M2 is not posted; its 999 must not reduce any balance.
        Exec(
            "insert into dbo.Payments (Payment_No, Supply_No, Pay_Date, Amount, Posted) values "
            "('M1', 'S1', '2024-05-10', 100, 1), ('M2', 'S1', '2024-05-11', 999, 0)");
        // The sessions are opened after the users and their rights are in place. admin_ sees
        // everything, clerk_ is the restricted user.
        admin_ = LogIn("U1");
        clerk_ = LogIn("U2");
    }
    // Clears the version that SetUp or a test has set, so that it does not carry over into the
    // next test of the process, and then lets the base class clean up.
    void TearDown() override {
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    // Turns one member of a row into text. A missing key gives "<absent>", a JSON null gives
    // "null", a string comes without quotes and anything else as its JSON text. The tests depend
    // on absent and null staying apart; a number 6 and a string "6", on the other hand, look the
    // same.
    static std::string Field(const zucommon::util::Json& row, const char* key) {
        const auto* v = row.as_object().if_contains(key);
        if (v == nullptr) return "<absent>";
        return v->is_string() ? std::string(v->as_string()) : zucommon::util::ToJson(*v);
    }
    // Writes each row as "key=value key=value" in the order of `keys`, not of the JSON. One
    // ElementsAre over the result then checks the number of rows, their order and the chosen cells
    // together.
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
    // The customers and their movements of the receivable summary.
    static void SeedCustomers() {
        Exec("insert into dbo.Company (Company_ID, Company_Na) values ('CO1', N'总公司')");
        // C2 settles through C1 and so is a sub-account, which the non_child filter removes. C1
        // has null and C3 an empty text in that column. C3 has no movement and no balance, and the
        // summary does not list it.
        Exec(
            "insert into dbo.Customer (Customer_ID, Customer_Na, abbrev, Mathod, AccountCustomer_ID) values "
            "('C1', N'一号公司', N'一号', N'批发', null), ('C2', N'二号店', N'二号', N'加盟', 'C1'), "
            "('C3', N'三号公司', N'三号', N'批发', '')");
        // D0 lies before May and is worth 100, D1 is worth 500 and D2 40. D0 shows up in the sums
        // when a report has no begin date.
        Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, [Type], Posted) values "
            "('D0', 'C1', '2024-04-10', 1, 1), ('D1', 'C1', '2024-05-02', 1, 1), ('D2', 'C2', '2024-05-03', "
            "1, 1)");
        Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('D0-1', 'D0', 'G1', 2, 50), ('D1-1', 'D1', 'G1', 5, 100), ('D2-1', 'D2', 'G2', 1, 40)");
        // A customer return of 100, which lowers what C1 owes: the May movement is 500 - 100 =
        // 400.
        Exec(
            "insert into dbo.Pureceipt (PureceiptID, Customer_ID, Receipt_Date, [Type], Posted) values "
            "('R1', 'C1', '2024-05-03', 3, 1)");
        Exec(
            "insert into dbo.PureceiptGoods (PureceiptGoodsID, PureceiptID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('R1-1', 'R1', 'G1', 1, 100)");
        // PM0 is paid in April and PM1 in May, so a May report counts 200 as received and one
        // without a begin date 230.
        Exec(
            "insert into dbo.Payment (Payment_No, Customer_ID, Received_Date, Amount, Posted) values "
            "('PM0', 'C1', '2024-04-20', 30, 1), ('PM1', 'C1', '2024-05-10', 200, 1)");
        // A closing of C1 saved on the begin date, which the report takes as it stands.
        Exec("insert into dbo.HReceivable (Customer_ID, SaveDate, Amount) values ('C1', '2024-05-01', 777)");
    }
    // Session values from LogIn, passed to Post to choose the user whose rights apply.
    std::string admin_, clerk_;
};

// object_id() yields null for an unknown name, which matches no row, so the scalar comes back
// empty. EXPECT is used rather than ASSERT so that one run names all the missing procedures.
TEST_F(PurchaseAccountReportsTsql, TheInstallerCreatesEveryProcedure) {
    for (const char* name :
         {"p_rpt_purchase_analyse_list", "p_rpt_purchase_brand_analyse_list",
          "p_rpt_purchase_goods_analyse_list", "p_rpt_purchase_brand_detail_list",
          "p_rpt_purchase_goods_detail_list", "p_rpt_payable_sum_list", "p_rpt_receivable_sum_list",
          "p_rpt_purchase_inbound_bill_list", "p_rpt_purchase_return_bill_list"})
        EXPECT_TRUE(Db().QueryScalar("select 1 from sys.objects where object_id = object_id(?)", App(name))
                        .has_value())
            << name;
}

// Follows the supplier analysis from full rights to none. The order of the steps matters: the last
// one deletes U2's supplier right, after the request that still needs it.
TEST_F(PurchaseAccountReportsTsql, PurchaseAnalysisBySupplierWithRightsAndPayable) {
    const auto a = Post(RptPurchaseAnalyseList, May("supplier_code_asc"), admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // For S1 the inbound side is 10 + 5 + 2 = 17 pieces and 600 + 100 + 120 = 820; less Q1's 2
    // pieces and 120 this leaves 15 and 700. P0 sets the first inbound date although it lies
    // outside the period, but its 60 is not in the payable amount, which starts from the closing
    // of 30 April.
    EXPECT_THAT(
        Rows(a, {"supplier_code", "supplier_name", "quantity", "amount", "inbound_quantity", "inbound_amount",
                 "outbound_quantity", "outbound_amount", "first_inbound_date", "last_inbound_date",
                 "payable_money"}),
        testing::ElementsAre(
            // P1 and the shop's T1 in, Q1 out; the dates of all time; 1000 + 700 + 120 - 120 - 100
            "supplier_code=S1 supplier_name=甲厂 quantity=15 amount=700 inbound_quantity=17 "
            "inbound_amount=820 outbound_quantity=2 outbound_amount=120 first_inbound_date=2024-03-01 "
            "last_inbound_date=2024-05-04 payable_money=1600",
            "supplier_code=S2 supplier_name=乙厂 quantity=3 amount=60 inbound_quantity=3 inbound_amount=60 "
            "outbound_quantity=0 outbound_amount=0 first_inbound_date=2024-05-06 "
            "last_inbound_date=2024-05-06 payable_money=60",
            // shut out, returns only
            "supplier_code=S3 supplier_name=丙厂 quantity=-1 amount=-30 inbound_quantity=0 inbound_amount=0 "
            "outbound_quantity=1 outbound_amount=30 first_inbound_date=null last_inbound_date=null "
            "payable_money=-30"));
    // The totals are net of returns: 15 + 3 - 1 = 17 pieces and 700 + 60 - 30 = 730. Comparing the
    // JSON text also pins the key order and the absence of decimals.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")), R"({"quantity":17,"amount":730})");
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("columns")), "[]");

    // U2 sees S1 alone, and without a warehouse right only the shop's receipt.
    const auto u2 = Post(RptPurchaseAnalyseList, May("amount_desc"), clerk_);
    ASSERT_EQ(u2.errcode(), 0) << u2.body;
    // P1 and Q1 belong to warehouse W1 and drop out for U2. What remains is T1 at shop SH1, which
    // falls under the customer right: 2 x 60 = 120.
    EXPECT_THAT(Rows(u2, {"supplier_code", "quantity", "amount"}),
                testing::ElementsAre("supplier_code=S1 quantity=2 amount=120"));

    // Both filters must hold. S1 keeps its B1 goods, 600 + 120 - 120 = 600. S2 is in another
    // group, and S3 is in SG1 but returned goods without a brand.
    const auto group = Post(RptPurchaseAnalyseList,
                            May("amount_asc", R"("supplier_group_id":"SG1","brand_id":"B1")"), admin_);
    ASSERT_EQ(group.errcode(), 0) << group.body;
    EXPECT_THAT(Rows(group, {"supplier_code", "amount"}),
                testing::ElementsAre("supplier_code=S1 amount=600"));

    // Without a supplier right nothing shows.
    Exec("delete from dbo.RightSupply where UserNo = 'U2'");
    // Having no right is not an error: the request succeeds with an empty list, and the totals are
    // zeros rather than null.
    const auto none = Post(RptPurchaseAnalyseList, May(""), clerk_);
    ASSERT_EQ(none.errcode(), 0) << none.body;
    EXPECT_EQ(zucommon::util::ToJson(none.data()), "[]");
    EXPECT_EQ(zucommon::util::ToJson(none.extra().at("total")), R"({"quantity":0,"amount":0})");
}

TEST_F(PurchaseAccountReportsTsql, PurchaseAnalysisByBrandAndByGoods) {
    // B1 is P1 and T1 less Q1: 600 + 120 - 120 = 600. B2 is 5 pieces of P1 and 3 of P2, 160 in
    // all. Q2's goods without a brand keep a row of their own, and the inbound date stays null for
    // all three although B1 and B2 have receipts.
    const auto b = Post(RptPurchaseBrandAnalyseList, May("amount_desc"), admin_);
    ASSERT_EQ(b.errcode(), 0) << b.body;
    EXPECT_THAT(
        Rows(b, {"brand", "quantity", "amount", "inbound_amount", "outbound_amount", "first_inbound_date"}),
        testing::ElementsAre(
            "brand=B1 quantity=10 amount=600 inbound_amount=720 outbound_amount=120 first_inbound_date=null",
            "brand=B2 quantity=8 amount=160 inbound_amount=160 outbound_amount=0 first_inbound_date=null",
            "brand=null quantity=-1 amount=-30 inbound_amount=0 outbound_amount=30 first_inbound_date=null"));
    // Limited by the supplier and brand rights like the supplier analysis.
    const auto u2 = Post(RptPurchaseBrandAnalyseList, May("amount_desc"), clerk_);
    ASSERT_EQ(u2.errcode(), 0) << u2.body;
    // Unlike the supplier analysis, this one counts P1 and Q1 for U2 without a warehouse right.
    // With T1 alone the amount would be 120, not 600.
    EXPECT_THAT(Rows(u2, {"brand", "amount"}), testing::ElementsAre("brand=B1 amount=600"));

    // The keyword "K" is found in the help code KZ of G2; neither the code nor the name of those
    // goods contains it. The total follows the filter: 5 + 3 pieces, 100 + 60.
    const auto g = Post(RptPurchaseGoodsAnalyseList, May("goods_code_asc", R"("keywords":"K")"), admin_);
    ASSERT_EQ(g.errcode(), 0) << g.body;
    EXPECT_THAT(Rows(g, {"goods_id", "goods_code", "goods_name", "quantity", "amount"}),
                testing::ElementsAre("goods_id=G2 goods_code=G2 goods_name=裤子 quantity=8 amount=160"));
    EXPECT_EQ(zucommon::util::ToJson(g.extra().at("total")), R"({"quantity":8,"amount":160})");
}

TEST_F(PurchaseAccountReportsTsql, PurchaseDetailsBySupplierAndDay) {
    // One row stands for a brand, a day and a supplier. On 4 May P1 gives 10 pieces and T1 gives
    // 2, hence 12 and 720. Again U2 needs no warehouse right. The bill_type key is expected to be
    // missing from the row altogether, not to be null.
    const auto b = Post(RptPurchaseBrandDetailList, May("bill_date_desc", R"("brand_id":"B1")"), clerk_);
    ASSERT_EQ(b.errcode(), 0) << b.body;
    EXPECT_THAT(
        Rows(b, {"brand", "bill_date", "supplier_code", "supplier_name", "quantity", "amount",
                 "inbound_quantity", "outbound_quantity", "bill_type"}),
        testing::ElementsAre(
            "brand=B1 bill_date=2024-05-05 supplier_code=S1 supplier_name=甲厂 quantity=-2 amount=-120 "
            "inbound_quantity=0 outbound_quantity=2 bill_type=<absent>",
            // the warehouse and the shop receipt of one day fall into one row
            "brand=B1 bill_date=2024-05-04 supplier_code=S1 supplier_name=甲厂 quantity=12 amount=720 "
            "inbound_quantity=12 outbound_quantity=0 bill_type=<absent>"));

    // Two receipts hold G2: P2 with 3 x 20 = 60 and P1 with 5 x 20 = 100, newest first.
    const auto g = Post(RptPurchaseGoodsDetailList, May("bill_date_desc", R"("goods_id":"G2")"), admin_);
    ASSERT_EQ(g.errcode(), 0) << g.body;
    EXPECT_THAT(
        Rows(g, {"goods_code", "goods_name", "bill_date", "supplier_id", "amount"}),
        testing::ElementsAre("goods_code=G2 goods_name=裤子 bill_date=2024-05-06 supplier_id=S2 amount=60",
                             "goods_code=G2 goods_name=裤子 bill_date=2024-05-04 supplier_id=S1 amount=100"));

    // A page after the first reads the same run.
    const auto first =
        Post(RptPurchaseGoodsDetailList, R"({"limit":1,"offset":30,"filter":{"keywords":"衬"}})", admin_);
    ASSERT_EQ(first.errcode(), 0) << first.body;
    // Without a period G1 has three days: 1 March (P0), 4 May (P1 and T1) and 5 May (Q1). The
    // request asked for offset 30 but carried no tag, so a new run began and its page starts at
    // the first row; the count covers the run, not the page.
    EXPECT_EQ(first.extra().at("rptcount"), 3);
    ASSERT_EQ(first.data().as_array().size(), 1u);
    // The tag names the stored run. Sent back with an offset, it reads further rows of that run
    // without repeating the filter.
    const std::string tag(first.extra().at("rpttag").as_string());
    const auto next =
        Post(RptPurchaseGoodsDetailList, R"({"limit":5,"offset":1,"rpttag":")" + tag + R"("})", admin_);
    ASSERT_EQ(next.errcode(), 0) << next.body;
    // A false "reset" says that the run was continued; true would mean that a new one was made.
    EXPECT_EQ(next.extra().at("reset"), false);
    // Offsets count from zero, so offset 1 begins at the second row. A limit of 5 simply ends with
    // the last row there is.
    EXPECT_THAT(Rows(next, {"ordidx"}), testing::ElementsAre("ordidx=2", "ordidx=3"));
}

TEST_F(PurchaseAccountReportsTsql, BillListsWithGoodsPreviewsFiltersAndRights) {
    // Gives the list prices behind unit_amount: P1 becomes 10 x 100 + 5 x 40 = 1200 and P2 3 x 40
    // = 120. The CASE has no ELSE, so G3's price turns null and with it the unit_amount of Q2.
    Exec("update dbo.Goods set UnitPrice = case Goods_No when 'G1' then 100 when 'G2' then 40 end");
    // P5 is audited, but its supplier has no Supply row.
    Exec(
        "insert into dbo.Pureceipt (PureceiptID, Supply_No, Warehouse_No, Receipt_Date, [Type], Posted) "
        "values ('P5', 'S9', 'W1', '2024-05-04', 1, 1)");
    Exec(
        "insert into dbo.PureceiptGoods (PureceiptGoodsID, PureceiptID, Goods_No, Quantity, UnitPrice) "
        "values ('P5-1', 'P5', 'G1', 1, 60)");
    // The shop receipt T1 is not listed either: this list shows purchase receipts, one row per
    // bill, not all the inbound movements that the analysis adds up.
    const auto a = Post(RptPurchaseInboundBillList, May("bill_code_asc"), admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // Audited receipts of May only: not P0 (March), P3 (not audited), P4 (a customer return), P5.
    EXPECT_THAT(
        Rows(a, {"rptid", "ordidx", "id", "code", "bill_date", "supplier_id", "supplier_code",
                 "supplier_name", "supplier_group", "quantity", "amount", "unit_amount", "cost_amount"}),
        testing::ElementsAre("rptid=1 ordidx=1 id=P1 code=P1 bill_date=2024-05-04 supplier_id=S1 "
                             "supplier_code=S1 supplier_name=甲厂 supplier_group=SG1 quantity=15 "
                             "amount=700 unit_amount=1200 cost_amount=null",
                             "rptid=2 ordidx=2 id=P2 code=P2 bill_date=2024-05-06 supplier_id=S2 "
                             "supplier_code=S2 supplier_name=乙厂 supplier_group=SG2 quantity=3 "
                             "amount=60 unit_amount=120 cost_amount=null"));
    std::vector<std::string> goods;
    for (const auto& g : a.data().as_array()[0].as_object().at("goods").as_array())
        goods.push_back(Field(g, "code") + " " + Field(g, "name"));
    // The preview is sorted first, so the test does not depend on the order in which a bill's
    // goods arrive.
    std::sort(goods.begin(), goods.end());
    EXPECT_THAT(goods, testing::ElementsAre("G1 衬衫", "G2 裤子"));
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")), R"({"quantity":18,"amount":760})");
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("columns")), "[]");
    EXPECT_EQ(a.extra().at("rptcount"), 2);

    // `ids` is the expected list of bill ids in the order returned, joined by blanks; an empty
    // text means no rows.
    struct Case {
        const char* filter;
        const char* ids;
    };
    // Keywords match the supplier name as well as the bill number. A lone percent sign acts as a
    // wildcard and finds both bills, P2 (60) before P1 (700) by ascending amount. A quote is just
    // text to look for: the request succeeds and finds nothing.
    for (const Case& c : {Case{R"("supplier_id":"S2")", "P2"}, Case{R"("supplier_group_id":"SG1")", "P1"},
                          Case{R"("keywords":"甲")", "P1"}, Case{R"("keywords":"P2")", "P2"},
                          Case{R"("keywords":"%")", "P2 P1"}, Case{R"("keywords":"'x")", ""}}) {
        const auto r = Post(RptPurchaseInboundBillList, May("amount_asc", c.filter), admin_);
        ASSERT_EQ(r.errcode(), 0) << c.filter << r.body;
        std::string ids;
        // substr(3) cuts the "id=" that Rows puts before each value.
        for (const std::string& row : Rows(r, {"id"}))
            ids += (ids.empty() ? "" : " ") + row.substr(3);
        EXPECT_EQ(ids, c.ids) << c.filter;
    }

    // A later page of the run keeps its order and carries the goods; no columns, count or total.
    const auto first = Post(RptPurchaseInboundBillList,
                            R"({"limit":1,"offset":40,"filter":{"date_type":"custom",)"
                            R"("begin_date":"2024-05-01","end_date":"2024-05-31",)"
                            R"("order_type":"amount_desc"}})",
                            admin_);
    ASSERT_EQ(first.errcode(), 0) << first.body;
    // With a limit of 1 and no tag the page holds the top row of the new run, P1 with the larger
    // amount, whatever the offset says.
    EXPECT_THAT(Rows(first, {"id"}), testing::ElementsAre("id=P1"));
    // The requested offset is still echoed back unchanged.
    EXPECT_EQ(first.extra().at("offset"), 40);
    const std::string tag(first.extra().at("rpttag").as_string());
    // No order and no filter are sent this time; P2 in second place shows that the order of the
    // first request was kept with the run.
    const auto next = Post(RptPurchaseInboundBillList, R"({"offset":1,"rpttag":")" + tag + R"("})", admin_);
    ASSERT_EQ(next.errcode(), 0) << next.body;
    EXPECT_EQ(next.extra().at("reset"), false);
    EXPECT_THAT(Rows(next, {"rptid", "id"}), testing::ElementsAre("rptid=2 id=P2"));
    EXPECT_EQ(next.data().as_array()[0].as_object().at("goods").as_array().size(), 1u);
    // The key is there with a null value, since at() throws for a missing one, whereas "total" is
    // left out of the answer entirely.
    EXPECT_TRUE(next.extra().at("columns").is_null());
    EXPECT_FALSE(next.extra().contains("total"));
    // Another user's tag starts a run of that user's own.
    const auto other = Post(RptPurchaseInboundBillList, R"({"offset":1,"rpttag":")" + tag + R"("})", clerk_);
    ASSERT_EQ(other.errcode(), 0) << other.body;
    // Tags are bound to their user: U2 sending U1's tag gets a fresh run instead of U1's rows.
    EXPECT_EQ(other.extra().at("reset"), true);

    // The page as the outfields name it: without the bill number no goods.
    const auto narrow = Post(RptPurchaseInboundBillList, R"({"outfields":["code","amount"]})", admin_);
    ASSERT_EQ(narrow.errcode(), 0) << narrow.body;
    // Stops the test before the lines below index into an empty array.
    ASSERT_FALSE(narrow.data().as_array().empty());
    EXPECT_EQ(Field(narrow.data().as_array()[0], "id"), "<absent>");
    // The goods member stays in the row as an empty list even though the bill number needed to
    // look the goods up was not asked for.
    EXPECT_EQ(Field(narrow.data().as_array()[0], "goods"), "[]");
    EXPECT_TRUE(narrow.extra().at("columns").is_null());

    // U2 (supplier S1): nothing without a warehouse right, then the bills of W1.
    const auto none = Post(RptPurchaseInboundBillList, May(""), clerk_);
    ASSERT_EQ(none.errcode(), 0) << none.body;
    EXPECT_EQ(zucommon::util::ToJson(none.data()), "[]");
    EXPECT_EQ(zucommon::util::ToJson(none.extra().at("total")), R"({"quantity":0,"amount":0})");
    // With W1 granted, U2 sees P1. P2 stays hidden twice over, by its warehouse W2 and by its
    // supplier S2.
    Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U2', 'W1')");
    const auto u2 = Post(RptPurchaseInboundBillList, May(""), clerk_);
    ASSERT_EQ(u2.errcode(), 0) << u2.body;
    EXPECT_THAT(Rows(u2, {"id"}), testing::ElementsAre("id=P1"));

    // Returns: every audited bill of the return table, summed as stored.
    const auto r = Post(RptPurchaseReturnBillList, May("supplier_code_asc"), admin_);
    ASSERT_EQ(r.errcode(), 0) << r.body;
    EXPECT_THAT(
        Rows(r, {"id", "bill_date", "supplier_code", "supplier_group", "quantity", "amount", "unit_amount"}),
        testing::ElementsAre("id=Q1 bill_date=2024-05-05 supplier_code=S1 supplier_group=SG1 quantity=2 "
                             "amount=120 unit_amount=200",
                             "id=Q2 bill_date=2024-05-07 supplier_code=S3 supplier_group=SG1 quantity=1 "
                             "amount=30 unit_amount=null"));
    EXPECT_EQ(Field(r.data().as_array()[1].as_object().at("goods").as_array()[0], "code"), "G3");
    EXPECT_EQ(zucommon::util::ToJson(r.extra().at("total")), R"({"quantity":3,"amount":150})");
    // The warehouse right inserted above is still in force, so Q1 shows. Q2 lies in the same
    // warehouse but belongs to S3.
    const auto ru2 = Post(RptPurchaseReturnBillList, May(""), clerk_);
    ASSERT_EQ(ru2.errcode(), 0) << ru2.body;
    EXPECT_THAT(Rows(ru2, {"id"}), testing::ElementsAre("id=Q1"));
}

// Each filter of the purchase reports and the balance summaries: a value that matches and one that
// does not, the period by either bound over each source's own bill day (T1 by its Tin_Date).
TEST_F(PurchaseAccountReportsTsql, EachFilterNarrowsItsReport) {
    // Needed for the receivable rows at the end of the table. It also puts the customer return R1
    // beside the purchases, where it must not alter their results.
    SeedCustomers();
    // One request and its outcome: `filter` is raw JSON or empty, `key` the column to read, and
    // `rows` its distinct values in sorted order. The period defaults to May, so a case gives
    // dates just where it tests a bound.
    struct Case {
        Reply (*list)(Request&);
        const char* key;
        const char* filter;
        const char* rows;
        const char* begin = "2024-05-01";
        const char* end = "2024-05-31";
    };
    // The dated cases cut between known bills. From 6 May on, P2 and Q2 remain, giving S2 and S3;
    // up to 4 May it is P1 and T1, giving S1. From 7 May the brand analysis has only Q2, whose
    // brand is null. The payable list leaves out S3, which is shut out, when no supplier is named.
    const Case cases[] = {
        {RptPurchaseInboundBillList, "id", R"("supplier_id":"S2")", "P2"},
        {RptPurchaseInboundBillList, "id", R"("supplier_id":"S9")", ""},
        {RptPurchaseInboundBillList, "id", R"("supplier_group_id":"SG1")", "P1"},
        {RptPurchaseInboundBillList, "id", R"("supplier_group_id":"SG9")", ""},
        {RptPurchaseReturnBillList, "id", R"("supplier_id":"S3")", "Q2"},
        {RptPurchaseReturnBillList, "id", R"("supplier_id":"S2")", ""},
        {RptPurchaseReturnBillList, "id", R"("supplier_group_id":"SG1")", "Q1 Q2"},
        {RptPurchaseReturnBillList, "id", R"("supplier_group_id":"SG2")", ""},
        {RptPurchaseAnalyseList, "supplier_code", "", "S1 S2 S3"},
        {RptPurchaseAnalyseList, "supplier_code", R"("keywords":"乙")", "S2"},
        {RptPurchaseAnalyseList, "supplier_code", R"("keywords":"S3")", "S3"},
        {RptPurchaseAnalyseList, "supplier_code", R"("keywords":"ZZ")", ""},
        {RptPurchaseAnalyseList, "supplier_code", R"("supplier_group_id":"SG2")", "S2"},
        {RptPurchaseAnalyseList, "supplier_code", R"("supplier_group_id":"SG9")", ""},
        {RptPurchaseAnalyseList, "supplier_code", R"("brand_id":"B2")", "S1 S2"},
        {RptPurchaseAnalyseList, "supplier_code", R"("brand_id":"B9")", ""},
        {RptPurchaseAnalyseList, "supplier_code", "", "S2 S3", "2024-05-06"},
        {RptPurchaseAnalyseList, "supplier_code", "", "S1", "2024-05-01", "2024-05-04"},
        {RptPurchaseBrandAnalyseList, "brand", R"("keywords":"2")", "B2"},
        {RptPurchaseBrandAnalyseList, "brand", R"("keywords":"ZZ")", ""},
        {RptPurchaseBrandAnalyseList, "brand", "", "null", "2024-05-07"},
        {RptPurchaseBrandAnalyseList, "brand", "", "B1 B2", "2024-05-01", "2024-05-06"},
        {RptPurchaseGoodsAnalyseList, "goods_code", R"("keywords":"G2")", "G2"},
        {RptPurchaseGoodsAnalyseList, "goods_code", R"("keywords":"WT")", "G3"},
        {RptPurchaseGoodsAnalyseList, "goods_code", R"("keywords":"衬")", "G1"},
        {RptPurchaseGoodsAnalyseList, "goods_code", R"("keywords":"ZZ")", ""},
        {RptPurchaseBrandDetailList, "brand", R"("brand_id":"B2")", "B2"},
        {RptPurchaseBrandDetailList, "brand", R"("brand_id":"B9")", ""},
        {RptPurchaseBrandDetailList, "brand", R"("keywords":"1")", "B1"},
        {RptPurchaseBrandDetailList, "brand", R"("keywords":"ZZ")", ""},
        {RptPurchaseBrandDetailList, "bill_date", "", "2024-05-05", "2024-05-05", "2024-05-05"},
        {RptPurchaseGoodsDetailList, "goods_code", R"("goods_id":"G2")", "G2"},
        {RptPurchaseGoodsDetailList, "goods_code", R"("goods_id":"G9")", ""},
        {RptPurchaseGoodsDetailList, "goods_code", R"("keywords":"KZ")", "G2"},
        {RptPurchaseGoodsDetailList, "goods_code", R"("keywords":"ZZ")", ""},
        {RptPurchaseGoodsDetailList, "bill_date", "", "2024-05-06 2024-05-07", "2024-05-06"},
        {RptPayableSumList, "supplier_code", "", "S1 S2"},
        {RptPayableSumList, "supplier_code", R"("supplier_id":"S2")", "S2"},
        {RptPayableSumList, "supplier_code", R"("supplier_id":"S9")", ""},
        {RptReceivableSumList, "customer_code", "", "C1 C2"},
        {RptReceivableSumList, "customer_code", R"("customer_id":"C2")", "C2"},
        {RptReceivableSumList, "customer_code", R"("customer_id":"C9")", ""},
        {RptReceivableSumList, "customer_code", R"("non_child":true)", "C1"},
    };
    for (const Case& c : cases) {
        // The purchase reports take their period from begin_date and end_date, the balance
        // summaries from billdate_begin and billdate_end. Sending both pairs lets one body serve
        // all the handlers.
        const std::string period = std::string(R"("begin_date":")") + c.begin + R"(","end_date":")" + c.end +
                                   R"(","billdate_begin":")" + c.begin + R"(","billdate_end":")" + c.end +
                                   "\"";
        // *c.filter is the first character and is zero for an empty text, so the comma is left out
        // when nothing follows it.
        const std::string body =
            R"({"filter":{"date_type":"custom",)" + period + (*c.filter ? "," : "") + c.filter + "}}";
        const auto r = Post(c.list, body, admin_);
        ASSERT_EQ(r.errcode(), 0) << body << r.body;
        // The set removes repeats and sorts. The goods detail has G2 on two days, for example, but
        // yields "G2" once; the order of the rows themselves is not checked here.
        std::set<std::string> values;
        for (const std::string& row : Rows(r, {c.key}))
            values.insert(row.substr(row.find('=') + 1));
        std::string rows;
        for (const std::string& v : values)
            rows += (rows.empty() ? "" : " ") + v;
        EXPECT_EQ(rows, c.rows) << body;
    }
}

TEST_F(PurchaseAccountReportsTsql, BillDetailsKeepEachLinesCellsWithinTheListsRights) {
    // Puts all goods in one size class so that the size columns of their lines can be resolved,
    // and gives each a unit_price of 100.
    Exec("update dbo.Goods set Size_Class = 'Z', UnitPrice = 100");
    // Links the columns of the detail tables to sizes: S1 holds the quantity of M and S2 that of
    // L. These S1 and S2 are column names, not the suppliers.
    Exec(
        "insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values "
        "('Z', 'M', 'S1', 1), ('Z', 'L', 'S2', 2)");
    Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', '01')");
    // Colour 02, used by P6-2, has no row here and therefore comes back with an empty name.
    Exec("insert into dbo.DictColor (ColorID, Color) values ('01', N'红')");
    // The name ends in a blank, which the answer is expected to have trimmed.
    Exec("insert into dbo.Warehouse (Warehouse_No, Warehouse_Na) values ('W1', N'一仓 ')");
    // P6 is not audited: a detail opens it all the same. G1 is on two of its lines.
    Exec(
        "insert into dbo.Pureceipt (PureceiptID, Supply_No, Warehouse_No, Receipt_Date, [Type], Posted, "
        "Remark) values ('P6', 'S1', 'W1', '2024-05-20', 1, 0, N'备注')");
    // The head sums up its lines: 3 + 2 + 1 = 6 pieces and 180 + 100 + 20 = 300.
    Exec(
        "insert into dbo.PureceiptGoods (PureceiptGoodsID, PureceiptID, Goods_No, Quantity, UnitPrice) "
        "values ('P6-1', 'P6', 'G1', 3, 60), ('P6-2', 'P6', 'G1', 2, 50), ('P6-3', 'P6', 'G2', 1, 20)");
    // Cells belong to a line, not to goods, so the two lines of G1 must not mix theirs. A zero
    // quantity produces no cell: P6-2 gets L of colour 01 and M of colour 02, and P6-3, with zeros
    // alone, gets null instead of a list.
    Exec(
        "insert into dbo.PuReceiptDetail (PuReceiptGoodsID, ColorID, S1, S2) values "
        "('P6-1', '01', 1, 2), ('P6-2', '01', 0, 1), ('P6-2', '02', 1, 0), ('P6-3', '03', 0, 0)");
    // The blanks around the id are intended; the handler has to find P6 all the same.
    const auto a = Post(RptPurchaseInboundBillDetailGet, R"({"id":"  P6 "})", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // A single bill is answered with data alone, without the paging and total values of the lists.
    EXPECT_FALSE(a.envelope.contains("extra"));
    const auto& doc = a.data().as_object();
    std::vector<std::string> head;
    for (const char* k : {"id", "code", "supplier_id", "supplier_code", "supplier_name", "supplier_group",
                          "warehouse_id", "warehouse_name", "remark", "quantity", "amount"})
        head.push_back(std::string(k) + "=" + Field(a.data(), k));
    EXPECT_THAT(head, testing::ElementsAre("id=P6", "code=P6", "supplier_id=S1", "supplier_code=S1",
                                           "supplier_name=甲厂", "supplier_group=SG1", "warehouse_id=W1",
                                           "warehouse_name=一仓", "remark=备注", "quantity=6", "amount=300"));
    // Keyed by line id, so the order of the lines does not matter. A line that is missing reads as
    // an empty text and fails its comparison.
    std::map<std::string, std::string> lines;
    for (const auto& line : doc.at("detail").as_array())
        lines[Field(line, "id")] = Field(line, "goods_code") + " " + Field(line, "goods_name") + " " +
                                   Field(line, "price") + " " + Field(line, "quantity") + " " +
                                   Field(line, "amount") + " " + Field(line, "unit_price") + " " +
                                   zucommon::util::ToJson(line.as_object().at("detail"));
    EXPECT_EQ(lines["P6-1"],
              R"(G1 衬衫 60 3 180 100 [{"color_id":"01","color_name":"红","size_id":"M","quantity":1},)"
              R"({"color_id":"01","color_name":"红","size_id":"L","quantity":2}])");
    EXPECT_EQ(lines["P6-2"],
              R"(G1 衬衫 50 2 100 100 [{"color_id":"01","color_name":"红","size_id":"L","quantity":1},)"
              R"({"color_id":"02","color_name":"","size_id":"M","quantity":1}])");
    EXPECT_EQ(lines["P6-3"], "G2 裤子 20 1 20 100 null");

    // Unknown; a customer return kept in the receipt table; outside U2's warehouse rights; then
    // inside them but of another supplier: each {} like an unknown bill.
    struct Case {
        ReplyFunc handler;
        const char* id;
        const std::string* session;
        const char* data;
    };
    // W2 is chosen so that each of the two rights fails alone: P6 lies in W1, which U2 lacks,
    // while P2 lies in W2 but comes from supplier S2.
    Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U2', 'W2')");
    for (const Case& c : {Case{RptPurchaseInboundBillDetailGet, "NOPE", &admin_, "{}"},
                          Case{RptPurchaseInboundBillDetailGet, "P4", &admin_, "{}"},
                          Case{RptPurchaseReturnBillDetailGet, "P1", &admin_, "{}"},
                          Case{RptPurchaseInboundBillDetailGet, "P6", &clerk_, "{}"},
                          Case{RptPurchaseInboundBillDetailGet, "P2", &clerk_, "{}"}}) {
        const auto r = Post(c.handler, std::string(R"({"id":")") + c.id + R"("})", *c.session);
        ASSERT_EQ(r.errcode(), 0) << c.id << r.body;
        // A refused bill and an unknown one look alike to the caller: no error, and an empty
        // object.
        EXPECT_EQ(zucommon::util::ToJson(r.data()), c.data) << c.id;
    }
    // The counterpart of the refusal above: once W1 is granted, the same user opens the same bill,
    // so the missing right was the reason.
    Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U2', 'W1')");
    EXPECT_EQ(Field(Post(RptPurchaseInboundBillDetailGet, R"({"id":"P6"})", clerk_).data(), "quantity"), "6");

    // A return with its cells; a line without colour rows has none.
    Exec("insert into dbo.PuReturnDetail (PuReturnGoodsID, ColorID, S2) values ('Q1-1', '01', 2)");
    // The S1 column was not filled in for this row, so it is null; like a zero it gives no cell,
    // and L with 2 pieces is the only one.
    const auto q = Post(RptPurchaseReturnBillDetailGet, R"({"id":"Q1"})", admin_);
    ASSERT_EQ(q.errcode(), 0) << q.body;
    EXPECT_EQ(Field(q.data(), "amount"), "120");
    EXPECT_EQ(
        zucommon::util::ToJson(q.data().as_object().at("detail").as_array()[0].as_object().at("detail")),
        R"([{"color_id":"01","color_name":"红","size_id":"L","quantity":2}])");
    const auto q2 = Post(RptPurchaseReturnBillDetailGet, R"({"id":"Q2"})", admin_);
    ASSERT_EQ(q2.errcode(), 0) << q2.body;
    EXPECT_EQ(Field(q2.data().as_object().at("detail").as_array()[0], "detail"), "null");
    // Names beginning with ## are global temporary tables, which tempdb holds for all sessions of
    // the server. The zero means that the detail requests left none behind, and it also relies on
    // no other program keeping one there.
    EXPECT_EQ(Db().QueryScalar("select count(*) from tempdb.sys.objects where name like '##%'"), "0");
}

TEST_F(PurchaseAccountReportsTsql, PayableSummaryOpensClosesAndSorts) {
    const std::string period = R"("billdate_begin":"2024-05-01","billdate_end":"2024-05-31")";
    const auto a = Post(RptPayableSumList, R"({"filter":{)" + period + "}}", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // S1 has 700 - 120 = 580 of movement; the shop's T1 is not part of it, though the purchase
    // analysis includes it in its payable amount. The sum is 1000 + 580 = 1580, and less the 100
    // paid it leaves 1480. S2 shows null for the opening and the payment it lacks, and both count
    // as zero in its sums.
    EXPECT_THAT(Rows(a, {"supplier_id", "supplier_name", "begin_amount", "current_amount", "paid_amount",
                         "sum_paid_amount", "end_amount"}),
                testing::ElementsAre(
                    // the closing of 30 April, P1 and Q1 of May, M1 paid
                    "supplier_id=S1 supplier_name=甲厂 begin_amount=1000 current_amount=580 paid_amount=100 "
                    "sum_paid_amount=1580 end_amount=1480",
                    "supplier_id=S2 supplier_name=乙厂 begin_amount=null current_amount=60 paid_amount=null "
                    "sum_paid_amount=60 end_amount=60"));
    // Each total adds its own column with null as zero, for example 1480 + 60 = 1540 for the end
    // amount.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")),
              R"({"begin_amount":1000,"current_amount":640,"paid_amount":100,"sum_paid_amount":1640,)"
              R"("end_amount":1540})");
    EXPECT_EQ(a.extra().at("showSn"), true);

    const auto sorted =
        Post(RptPayableSumList, R"({"orderby":[{"field":"end_amount","order":1}],"filter":{)" + period + "}}",
             admin_);
    ASSERT_EQ(sorted.errcode(), 0) << sorted.body;
    // Order 1 sorts ascending. The id is a row number given after the sort, so S2 takes number 1
    // here.
    EXPECT_THAT(Rows(sorted, {"id", "supplier_code"}),
                testing::ElementsAre("id=1 supplier_code=S2", "id=2 supplier_code=S1"));

    // One supplier, shut out or not; and no end date means up to today.
    const auto s3 = Post(RptPayableSumList, R"({"filter":{"supplier_id":"S3","billdate_end":""}})", admin_);
    ASSERT_EQ(s3.errcode(), 0) << s3.body;
    // Naming S3 brings it back although it is shut out. Its one movement is the return Q2, so the
    // balance is negative.
    EXPECT_THAT(Rows(s3, {"supplier_code", "current_amount", "end_amount"}),
                testing::ElementsAre("supplier_code=S3 current_amount=-30 end_amount=-30"));
    const auto all = Post(RptPayableSumList, R"({"filter":{"supplier_id":"S1"}})", admin_);
    ASSERT_EQ(all.errcode(), 0) << all.body;
    // Without a begin date the saved closing of 1000 is not used and all bills count: 60 + 700 -
    // 120 = 640, less 100 paid, gives 540.
    EXPECT_THAT(Rows(all, {"current_amount", "paid_amount", "end_amount"}),
                testing::ElementsAre("current_amount=640 paid_amount=100 end_amount=540"));
}

TEST_F(PurchaseAccountReportsTsql, ReceivableSummaryInItsThreeBranches) {
    SeedCustomers();
    const std::string period = R"("billdate_begin":"2024-05-01","billdate_end":"2024-05-31")";
    // The expected number of days is computed by the database itself, so it rests on the same
    // clock as the report rather than on that of the test machine.
    const auto expected_days = [](const char* date) {
        return *Db().QueryScalar("select datediff(day, cast(? as datetime), getdate())", std::string(date));
    };
    // C1 opens with the saved 777, not with April's 100 - 30 = 70. Then 777 + 400 = 1177, and less
    // the 200 received this leaves 977.
    const char* c1 =
        "customer_id=C1 begin_amount=777 current_amount=400 received_amount=200 "
        "sum_received_amount=1177 end_amount=977";
    const char* c2 =
        "customer_id=C2 begin_amount=0 current_amount=40 received_amount=0 sum_received_amount=40 "
        "end_amount=40";
    // The same figures are expected under three version settings. The trace puts the version into
    // each failure message, which would otherwise not tell the rounds apart.
    for (const char* version : {"zavudodo", "635", "820"}) {
        SCOPED_TRACE(version);
        ::common::dbutil::SetErpVersionForTest(std::string(version));
        const auto a = Post(RptReceivableSumList, R"({"filter":{)" + period + "}}", admin_);
        ASSERT_EQ(a.errcode(), 0) << a.body;
        EXPECT_THAT(Rows(a, {"customer_id", "begin_amount", "current_amount", "received_amount",
                             "sum_received_amount", "end_amount"}),
                    testing::ElementsAre(c1, c2));
        // Counted from the delivery D1 of 2 May; the return of 3 May does not count as a visit.
        // The receipt days run from PM1, and C2, which never paid, has null.
        EXPECT_EQ(Field(a.data().as_array()[0], "nonaccess_days"), expected_days("2024-05-02"));
        EXPECT_EQ(Field(a.data().as_array()[0], "nonreceipt_days"), expected_days("2024-05-10"));
        EXPECT_EQ(Field(a.data().as_array()[1], "nonreceipt_days"), "null");

        // Sub-accounts go on request, except on 635.
        const auto own =
            Post(RptReceivableSumList, R"({"filter":{"non_child":true,)" + period + "}}", admin_);
        ASSERT_EQ(own.errcode(), 0) << own.body;
        // 635 ignores non_child and still lists C2. The string_view is needed because comparing
        // two char pointers with == would compare addresses.
        EXPECT_EQ(own.data().as_array().size(), std::string_view(version) == "635" ? 2u : 1u);
    }

    // A company without a begin date: no opening, the company's own span.
    ::common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
    // Makes customer_name carry the short name, 一号 in place of 一号公司.
    Configure([](::common::config::Config& c) { c.custom.customer_abbrev_as_name = true; });
    // Order -1 sorts descending. Without a begin date the 777 is not used and April counts: 100 +
    // 500 - 100 = 500 owed and 30 + 200 = 230 received leave 270.
    const auto co = Post(RptReceivableSumList,
                         R"({"orderby":[{"field":"end_amount","order":-1}],"filter":{"company_id":"CO1",)"
                         R"("billdate_end":"2024-05-31"}})",
                         admin_);
    ASSERT_EQ(co.errcode(), 0) << co.body;
    EXPECT_THAT(
        Rows(co, {"customer_name", "begin_amount", "current_amount", "received_amount", "end_amount"}),
        testing::ElementsAre("customer_name=一号 begin_amount=0 current_amount=500 received_amount=230 "
                             "end_amount=270",
                             "customer_name=二号 begin_amount=0 current_amount=40 received_amount=0 "
                             "end_amount=40"));
    const auto nobody = Post(RptReceivableSumList, R"({"filter":{"customer_id":"NOPE"}})", admin_);
    ASSERT_EQ(nobody.errcode(), 0) << nobody.body;
    EXPECT_EQ(zucommon::util::ToJson(nobody.data()), "[]");
}

// Calls the two summary procedures directly, without their handlers. The valid tag has 32
// hexadecimal digits. The refused one has the same length and differs in kind by its last
// character alone, a quote, so a check of the length would not be enough.
TEST_F(PurchaseAccountReportsTsql, TheSummariesLeaveNoWorkTableOnTheirConnection) {
    SeedCustomers();
    // Both calls and the count run on the connection this transaction holds. SQL Server drops a
    // global temporary table when the session that made it ends, so a leftover has to be looked
    // for while that session is still open.
    auto tx = Db().Begin();
    for (const char* proc : {"p_rpt_payable_sum_list", "p_rpt_receivable_sum_list"}) {
        tx->Exec(
            "exec " + App(proc) +
                " @userid = 'U1', @rpttag = ?, @billdate_begin = '2024-05-01', @billdate_end = '2024-05-31'",
            std::string("00112233445566778899aabbccddeeff"));
        EXPECT_EQ(tx->QueryScalar("select count(*) from tempdb.sys.objects where name like '##%'"), "0")
            << proc;
    }
    // A tag of another form is refused before any table is named.
    EXPECT_THROW(tx->Exec("exec " + App("p_rpt_payable_sum_list") + " @userid = 'U1', @rpttag = ?",
                          std::string("0123456789abcdef0123456789abcde'")),
                 ::common::dbutil::DbError);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::report
