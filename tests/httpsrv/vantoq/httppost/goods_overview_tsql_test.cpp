// The overview cards of one goods on the T-SQL engine: display flags, stock, retail, purchase and
// wholesale figures under the user's data rights.

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/post_goods_overview.h"
#include "httpsrv/vantoq/httppost/post_pfgoods_overview.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = ::common::dbutil;
using namespace std::chrono;

// Runs the overview handlers against one small data set on a real T-SQL database and compares
// their JSON with figures worked out by hand. The bills are inserted once and shared by the tests,
// while grants, the admin flag, the login and today's date are set afresh before each test. Many
// rows exist to be left out, being unposted, shut down or of a customer without a right, so a
// filter that stops working shows up as a changed sum. A row added to the fill can therefore shift
// the expected values of several tests, and a test that changes bill or rights rows has to put
// them back.
class GoodsOverviewTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp merely returns from that function, so it has
        // to be checked here before the database is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        // Today is pinned so that the seven-day figure can be fixed: bills of 8 and 9 March 2024
        // fall inside it and the one of 1 January does not.
        zucommon::util::SetLocalTodayForTest(year(2024) / March / 10);
        if (!filled_) Fill();
        if (!filled_) FillSizes();
        // Set after both fills, because either one would insert its rows a second time if it ran
        // again.
        filled_ = true;
        // Grants and the admin flag are changed by the tests themselves, so they are cleared here
        // instead of being part of the shared fill. Without this a grant left by one test would
        // add cost or supplier fields to the cards of the next.
        Db().Exec("delete from " + App("perm_role_detail"));
        Db().Exec("update " + App("ztuser") + " set isadmin = 0");
        LogIn("U1");
    }
    void TearDown() override {
        // Both overrides outlive the test object, so they are lifted here. TearDown also runs
        // after a skipped SetUp, where lifting an override that was never set does no harm.
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    // Inserts the master data and bills. The rows of G1 carry most of the figures; G2 has its own
    // few, so that it can test first and last dates without moving the sums of G1.
    static void Fill() {
        auto& db = Db();
        db.Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'张')");
        db.Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 0)");
        // U1 gets its permissions through role R1, which is why grants are written to the role and
        // not to the user.
        db.Exec("insert into " + App("perm_role") + " (id, name, state) values ('R1', 'r', 1)");
        db.Exec("insert into " + App("ztuser_role") + " (user_id, role_id) values ('U1', 'R1')");
        db.Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, brand, category, UnitPrice, WholeSalePrice, "
            "Supply_No, "
            "NewOld, manufacturer, Size_Class) values ('G1', N'大衣', 'B1', 'K1', 100, 40, 'SP1', "
            "'2024-01-02', "
            "'M1', 'Z')");
        db.Exec("insert into dbo.Supply (Supply_No, Supply_Na, Supply_Abv) values ('SP1', N'供一', N'供')");
        // W9 is shut down but holds 5 pieces. The wholesale card leaves them out and shows 10,
        // while the retail overview counts them and shows 15.
        db.Exec("insert into dbo.Warehouse (Warehouse_No, ShutOut) values ('W1', 0), ('W9', 1)");
        // The four customers cover the cases the handlers tell apart: C1 is a franchise shop (加盟),
        // C2 a self-run shop (自营), C3 a self-run shop that is shut down, and C4 a wholesale buyer
        // (批发).
        db.Exec(
            "insert into dbo.Customer (Customer_ID, Mathod, shutout) values ('C1', N'加盟', 0), ('C2', "
            "N'自营', 0), "
            "('C3', N'自营', 1), ('C4', N'批发', 0)");
        // A single row with 全部 (all) in place of a warehouse number opens every warehouse: the
        // stock of both W1 and W9 is counted though neither is named here.
        db.Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U1', N'全部')");
        // C4 is left without a right on purpose. Its stock of 50 and its retail bill K4 must not
        // reach the overview figures, yet the buyer list and the wholesale sums do show its
        // deliveries.
        db.Exec(
            "insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', 'C1'), ('U1', 'C2'), ('U1', "
            "'C3')");
        db.Exec(
            "insert into dbo.Stock (StockCode, Warehouse_No, Goods_No, Quantity) values ('S1', 'W1', 'G1', "
            "10), "
            "('S9', 'W9', 'G1', 5)");
        db.Exec(
            "insert into dbo.CStock (StockCode, Customer_ID, Goods_No, Quantity) values ('C1', 'C1', 'G1', "
            "3), "
            "('C2', 'C2', 'G1', 4), ('C3', 'C3', 'G1', 6), ('C4', 'C4', 'G1', 50)");
        // K1 and K2 are the bills of G1 that count. K3 is not posted and K4 belongs to C4. K2
        // carries a RetailOrderID, which makes it the bill that drops out when the setting
        // excludes such orders.
        db.Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted, RetailOrderID) values "
            "('K1', 'C2', '2024-03-08', 1, null), ('K2', 'C2', '2024-01-01', 1, 'RO1'), "
            "('K3', 'C2', '2024-03-08', 0, null), ('K4', 'C4', '2024-03-08', 1, null)");
        db.Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('KG1', 'K1', 'G1', 2, 80), ('KG2', 'K2', 'G1', 1, 90), ('KG3', 'K3', 'G1', 9, 9), "
            "('KG4', 'K4', 'G1', 9, 9)");
        // Sales of the franchise shop C1 are kept in the CheckL tables, apart from those of the
        // self-run shops in Check. The join_mode quantity of 3 comes from this bill.
        db.Exec(
            "insert into dbo.CheckL (CheckID, Customer_ID, CheckDate, Posted) values ('KL1', 'C1', "
            "'2024-03-09', 1)");
        db.Exec(
            "insert into dbo.CheckLGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('KLG1', 'KL1', 'G1', 3, 70)");
        // The dates count back from the server's clock and not from the pinned day, so sales_days
        // stays 10 whenever the test runs. T2 is older but of type 2, and T3 is older but belongs
        // to C4, so neither may move the start back to 30 or 40 days.
        db.Exec(
            "insert into dbo.ShopTin (ShopTinID, TinShop, Tin_Date, [Type], Posted) values "
            "('T1', 'C2', dateadd(day, -10, getdate()), 1, 1), ('T2', 'C2', dateadd(day, -30, getdate()), 2, "
            "1), "
            "('T3', 'C4', dateadd(day, -40, getdate()), 1, 1)");
        db.Exec(
            "insert into dbo.ShopTinGoods (ShopTinGoodsID, ShopTinID, Goods_No, Quantity) values ('TG1', "
            "'T1', 'G1', "
            "1), ('TG2', 'T2', 'G1', 1), ('TG3', 'T3', 'G1', 1)");
        // P1 is a purchase from a supplier with type 1. R1 and R4 have type 3 and name a customer
        // instead: they are goods coming back from wholesale buyers and count against the
        // deliveries.
        db.Exec(
            "insert into dbo.PuReceipt (PuReceiptID, Customer_ID, Supply_No, Warehouse_No, Receipt_Date, "
            "Posted, "
            "[Type]) values ('P1', null, 'SP1', 'W1', '2024-03-05', 1, 1), "
            "('R1', 'C1', null, 'W1', '2024-03-05', 1, 3), ('R4', 'C4', null, 'W1', '2024-03-05', 1, 3)");
        db.Exec(
            "insert into dbo.PuReceiptGoods (PuReceiptGoodsID, PureceiptID, Goods_No, Quantity, UnitPrice, "
            "BalancePrice) values ('PG1', 'P1', 'G1', 8, 40, 40), ('RG1', 'R1', 'G1', 1, 90, 90)");
        // Return R1 has lines in two tables with different figures: 2 at 90.05 here and 1 at 90 in
        // PuReceiptGoods. The result tells which table was read: 180.1 normally, 90 under version
        // 635. R4 has a line here alone.
        db.Exec(
            "insert into dbo.PuReceiptSSGoods (PuReceiptSSGoodsID, PureceiptID, Goods_No, Quantity, "
            "BalancePrice) "
            "values ('RS1', 'R1', 'G1', 2, 90.05), ('RS4', 'R4', 'G1', 7, 1)");
        db.Exec(
            "insert into dbo.PuReturn (PuReturnID, Supply_No, Warehouse_No, Receipt_Date, Posted) values "
            "('PR1', 'SP1', 'W1', '2024-03-06', 1)");
        db.Exec(
            "insert into dbo.PuReturnGoods (PuReturnGoodsID, PuReturnID, Goods_No, UnitPrice, Quantity) "
            "values "
            "('PRG1', 'PR1', 'G1', 40, 2)");
        // For G1 the wholesale figures take D1 and, where C4 is shown, D2. D3 went to the self-run
        // shop C2 and D4 is not posted, so their 5 pieces each must not appear.
        db.Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, Posted, [Type]) "
            "values "
            "('D1', 'C1', 'W1', '2024-03-01', 1, 1), ('D2', 'C4', 'W1', '2024-03-01', 1, 2), "
            "('D3', 'C2', 'W1', '2024-03-01', 1, 1), ('D4', 'C1', 'W1', '2024-03-01', 0, 1)");
        db.Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('DG1', 'D1', 'G1', 10, 100.1), ('DG2', 'D2', 'G1', 5, 100), ('DG3', 'D3', 'G1', 5, 100), "
            "('DG4', 'D4', 'G1', 5, 100)");

        // Members of the retail bills; V3 only returned the goods.
        db.Exec(
            "insert into dbo.CustomerVip (VipID, vip, Name) values ('1', 'V1', N'甲'), ('2', 'V2', N'乙'), "
            "('3', 'V3', N'丙')");
        db.Exec("update dbo.[Check] set vip_card = 'V1' where CheckID in ('K1', 'K2', 'K4')");
        db.Exec("update dbo.CheckL set vip_card = 'V2' where CheckID = 'KL1'");
        db.Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted, vip_card) values "
            "('K5', 'C2', '2024-03-09', 1, 'V3')");
        db.Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('KG5', 'K5', 'G2', -1, 80)");

        // G2: two deliveries to C1 and one return.
        db.Exec("insert into dbo.Goods (Goods_No, Goods_Name, Size_Class) values ('G2', N'裤', 'Z')");
        // D5 has type 1 and D6 type 2. The customer sums count both as sales but D6 alone as bu,
        // which gives sales_qty 3 and bu_qty 2.
        db.Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, Posted, [Type]) "
            "values "
            "('D5', 'C1', 'W1', '2024-03-01', 1, 1), ('D6', 'C1', 'W1', '2024-05-02', 1, 2)");
        db.Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('DG5', 'D5', 'G2', 1, 50), ('DG6', 'D6', 'G2', 2, 60)");
        db.Exec(
            "insert into dbo.PuReceipt (PuReceiptID, Customer_ID, Warehouse_No, Receipt_Date, Posted, "
            "[Type]) values "
            "('R5', 'C1', 'W1', '2024-05-03', 1, 3)");
        db.Exec(
            "insert into dbo.PuReceiptSSGoods (PuReceiptSSGoodsID, PureceiptID, Goods_No, Quantity, "
            "BalancePrice) "
            "values ('RS5', 'R5', 'G2', 1, 60)");
    }

    // Adds the size and colour breakdown of some bill lines. KG2, DG2 and RS4 get no detail row,
    // so the breakdown can add up to less than the total of the same reply.
    static void FillSizes() {
        auto& db = Db();
        // Column order and display order are set against each other: L sits in S1 with index 2 and
        // M in S2 with index 1. A list sorted by column therefore starts with L, one sorted by
        // DisplayIndex with M.
        db.Exec(
            "insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values ('Z', 'L', 'S1', "
            "2), "
            "('Z', 'M', 'S2', 1)");
        db.Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', '01')");
        db.Exec("insert into dbo.DictColor (ColorID, Color) values ('01', N'红')");
        db.Exec(
            "insert into dbo.CheckDetail (CheckGoodsID, ColorID, S1) values ('KG1', '01', 2), ('KG4', '01', "
            "9)");
        // Colour 02 has no row in DictColor and is not listed for G1 in GoodsColor. The sale must
        // still be shown, with an empty colour name.
        db.Exec("insert into dbo.CheckLDetail (CheckGoodsID, ColorID, S2) values ('KLG1', '02', 3)");
        db.Exec("insert into dbo.DeliveryDetail (DeliveryGoodsID, ColorID, S1) values ('DG1', '01', 10)");
        db.Exec(
            "insert into dbo.PuReceiptSSDetail (PuReceiptSSGoodsID, ColorID, S1) values ('RS1', '01', 2)");
    }

    // Gives one field of the reply as JSON text, so a string keeps its quotes and a number has
    // none. A failed request returns the whole body, which puts the error message into the failed
    // comparison.
    static std::string Of(const testsupport::HandlerTsqlTest::Answer& a, const char* key) {
        if (a.errcode() != 0) return a.body;
        return zucommon::util::ToJson(a.data().as_object().at(key));
    }

    // object_id gives null for a name that does not exist, which arrives here as an empty
    // optional. The report's table is named by the letter r and the tag in the schema kxrpt.
    static bool ReportExists(const std::string& tag) {
        return Db().QueryScalar("select object_id(?)", "kxrpt.r" + tag).has_value();
    }

    // Gives role R1, and with it U1, one rule of one module. The row stays until the next SetUp
    // deletes it.
    static void Grant(const char* perm, const char* rule) {
        Db().Exec(
            "insert into " + App("perm_role_detail") + " (role_id, perm_id, rule_id) values ('R1', ?, ?)",
            perm, rule);
    }

    static inline bool filled_ = false;
};

// Stock is 10 in W1 plus 4 at C2, since C1 is no self-run shop, C3 is shut down and C4 has no
// right. Outbound is D1 alone, 10 at 100.1, which is 1001. Returns are 2 at 90.05, which is 180.1,
// leaving 8 pieces and 820.9. The net amount comes as a string, the other two as numbers.
TEST_F(GoodsOverviewTsql, WholesaleHeadCard) {
    EXPECT_EQ(
        Post(PfGoodsOverview, R"({"id":"G1"})").body,
        R"({"data":{"avatar_url":null,"brand_name":"B1","category_name":"K1","code":"G1",)"
        R"("manufacturer_name":"M1","name":"大衣","put_date":"2024-01-02","unit_price":100,)"
        R"("warehouse_stock":10,"shop_stock":4,"stock":14,"pf_outbound_quantity":10,"pf_outbound_amount":1001,)"
        R"("pf_inbound_quantity":2,"pf_inbound_amount":180.1,"pf_outbound_net_quantity":8,)"
        R"("pf_outbound_net_amount":"820.9"},"errcode":0,"extra":{"showCost":false,"showSupplier":false}})");
    dbutil::SetErpVersionForTest("635");
    const auto a = Post(PfGoodsOverview, R"({"id":"G1"})");
    EXPECT_EQ(zucommon::util::ToJson(a.data().as_object().at("pf_inbound_amount")), "90") << a.body;
    // An unknown goods is no error: data is null and errcode 0. A request without an id is refused
    // with 400.
    EXPECT_EQ(Post(PfGoodsOverview, R"({"id":"NONE","perm_id":"rpt_pfgoods_overview"})").body,
              R"({"data":null,"errcode":0,"extra":{"showCost":false,"showSupplier":false}})");
    EXPECT_EQ(Post(PfGoodsOverview, R"({"perm_id":"x"})").errcode(), 400);
}

// Each handler gets grants of its own module, of the other overview and of a foreign module. A
// flag may rise only if perm_id names a module the handler accepts, and the card must then hold
// exactly the fields that the flags allow.
TEST_F(GoodsOverviewTsql, FlagsComeOnlyFromTheOverviewsModules) {
    Grant("rpt_pfgoods_overview", "show_supplier");
    Grant("rpt_goodsoverview", "show_cost");
    Grant("other_module", "show_cost");
    Grant("other_module", "show_supplier");
    struct Case {
        ReplyFunc handler;
        const char* perm;
        bool admin;
        const char* extra;
        bool price, supplier;
    };
    // The first case shows that an admin without a perm_id gets nothing extra, while the fourth
    // gets both flags through the module alone, although show_cost was never granted there. The
    // last case sends the wholesale module to the retail handler, which ignores it.
    const Case cases[] = {
        {PfGoodsOverview, "", true, R"({"showCost":false,"showSupplier":false})", false, false},
        {PfGoodsOverview, "rpt_pfgoods_overview", false, R"({"showCost":false,"showSupplier":true})", false,
         true},
        {PfGoodsOverview, "other_module", false, R"({"showCost":false,"showSupplier":false})", false, false},
        {PfGoodsOverview, "rpt_pfgoods_overview", true, R"({"showCost":true,"showSupplier":true})", true,
         true},
        {GoodsOverview, "rpt_goodsoverview", false, R"({"showCost":true,"showSupplier":false})", true, false},
        {GoodsOverview, "rpt_pfgoods_overview", false, R"({"showCost":false,"showSupplier":false})", false,
         false},
    };
    for (const Case& c : cases) {
        // The flag is changed in the table after the login, so the cases also rely on the handler
        // reading it anew for each request.
        Db().Exec("update " + App("ztuser") + " set isadmin = ?", c.admin);
        const auto a = Post(c.handler, std::string(R"({"id":"G1","perm_id":")") + c.perm + "\"}");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        EXPECT_EQ(zucommon::util::ToJson(a.envelope.at("extra")), c.extra) << c.perm;
        const auto& card = a.data().as_object();
        EXPECT_EQ(card.contains("purchase_price"), c.price) << c.perm;
        EXPECT_EQ(card.contains("supplier_id") && card.contains("supplier_abbrev") &&
                      card.contains("supplier_name"),
                  c.supplier)
            << c.perm;
    }
}

TEST_F(GoodsOverviewTsql, RetailOverviewFigures) {
    // Posts the request again on each call, so that changed settings and rights take effect, and
    // joins the chosen fields as key=value. A missing key becomes "absent", which keeps it apart
    // from a null or 0.
    const auto figures = [](std::initializer_list<const char*> keys) {
        const auto a = Post(GoodsOverview, R"({"id":"G1"})");
        EXPECT_EQ(a.errcode(), 0) << a.body;
        std::string out;
        for (const char* key : keys) {
            const auto* v = a.data().as_object().if_contains(key);
            out +=
                std::string(out.empty() ? "" : ",") + key + "=" + (v ? zucommon::util::ToJson(*v) : "absent");
        }
        return out;
    };
    // Self-run sales are 2 at 80 and 1 at 90, so 3 for 250; franchise sales are 3 at 70, so 210.
    // Together 460 against 600 at the list price of 100 gives a discount of 76.6667. Sale-through
    // is 6 sold out of 6 plus 28 in stock, 17.65 percent. Shut-down places count here: shop stock
    // is 3 + 4 + 6 = 13.
    EXPECT_EQ(
        figures({"warehouse_stock", "shop_stock", "stock", "sales_quantity-self_mode",
                 "sales_amount-self_mode", "sales_unit_amount-self_mode", "sales_quantity-join_mode",
                 "sales_quantity", "sales_amount", "sales_unit_amount", "sales_discount", "sale_through_rate",
                 "sales_days", "sales_quantity_7days", "purchase_inbound_quantity",
                 "purchase_outbound_quantity", "purchase_quantity", "pf_outbound_net_amount"}),
        "warehouse_stock=15,shop_stock=13,stock=28,sales_quantity-self_mode=3,sales_amount-self_mode=250,"
        "sales_unit_amount-self_mode=300,sales_quantity-join_mode=3,sales_quantity=6,sales_amount=460,"
        "sales_unit_amount=600,sales_discount=76.6667,sale_through_rate=17.65,sales_days=10,"
        "sales_quantity_7days=5,purchase_inbound_quantity=8,purchase_outbound_quantity=2,purchase_quantity=6,"
        "pf_outbound_net_amount=820.9");
    // Leaves out K2, the bill with a RetailOrderID, so 3 becomes 2. The sales days do not change,
    // as they rest on the shop receipts.
    Configure([](common::config::Config& c) { c.custom.retail_rpt_exclude_retail_order_id = true; });
    EXPECT_EQ(figures({"sales_quantity-self_mode", "sales_days"}),
              "sales_quantity-self_mode=2,sales_days=10");
    // The setting is still on, yet K2 counts again: under version 820 it has no effect on this
    // figure.
    dbutil::SetErpVersionForTest("820");
    EXPECT_EQ(figures({"sales_quantity-self_mode"}), "sales_quantity-self_mode=3");
    // Without any data right every figure is 0 and the rates are absent.
    Db().Exec("update dbo.RightCust set UserNo = 'U9'");
    Db().Exec("update dbo.RightWare set UserNo = 'U9'");
    EXPECT_EQ(figures({"stock", "sales_quantity", "sales_discount", "sale_through_rate", "sales_days",
                       "pf_outbound_quantity"}),
              "stock=0,sales_quantity=0,sales_discount=absent,sale_through_rate=absent,sales_days=0,"
              "pf_outbound_quantity=0");
    // The rights are part of the shared fill, which does not run again, so they have to be given
    // back here for the tests that follow.
    Db().Exec("update dbo.RightCust set UserNo = 'U1'");
    Db().Exec("update dbo.RightWare set UserNo = 'U1'");
}

// Follows a report table through its life: the first page creates it and returns its tag, later
// pages read it by that tag, and the page that reaches the end drops it.
TEST_F(GoodsOverviewTsql, MemberListPagesTotalsAndDropsAtTheEnd) {
    // With limit 1 the two members of G1 need two pages. V1 bought 3 pieces on the two bills K1
    // and K2; K4 also names V1 but belongs to C4 and is not counted. The total covers both pages,
    // 6 pieces and 3 bills.
    const auto first = Post(GoodsOverviewRetailVipDetail, R"({"limit":1,"filter":{"goods_id":"G1"}})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_EQ(
        zucommon::util::ToJson(first.data()),
        R"([{"id":1,"last_date":"2024-03-08","ordidx":1,"qty":3,"rptid":1,"times":2,"vip_code":"V1","vip_name":"甲"}])");
    const auto& x = first.extra();
    EXPECT_EQ(zucommon::util::ToJson(x.at("total")), R"({"qty":6,"times":3})");
    for (const char* key : {"showSn", "fixedLeftColumns", "fixedLeftColumnsSm", "allowSorting", "columns"})
        EXPECT_TRUE(x.contains(key)) << key;
    EXPECT_EQ(zucommon::util::ToJson(x.at("fixedLeftColumns")), "2");
    const std::string tag(x.at("rpttag").as_string());
    EXPECT_TRUE(ReportExists(tag));

    // The tag makes this a follow-up page on the same table. Total and column settings were sent
    // with the first page and are not repeated.
    const auto last = Post(GoodsOverviewRetailVipDetail,
                           R"({"limit":1,"offset":1,"rpttag":")" + tag + R"(","filter":{"goods_id":"G1"}})");
    ASSERT_EQ(last.errcode(), 0) << last.body;
    EXPECT_EQ(
        zucommon::util::ToJson(last.data()),
        R"([{"id":2,"last_date":"2024-03-09","ordidx":2,"qty":3,"rptid":2,"times":1,"vip_code":"V2","vip_name":"乙"}])");
    EXPECT_FALSE(last.extra().contains("total"));
    EXPECT_FALSE(last.extra().contains("showSn"));
    EXPECT_FALSE(ReportExists(tag));

    // A single page is summed before its table goes, also when the setting keeps finished reports.
    Configure([](common::config::Config& c) { c.custom.rpt_no_drop_when_finished = true; });
    // From 9 to 31 March the bills KL1 of V2 and K5 of V3 fall in, hence two rows and 2 times. The
    // total holds just the requested columns that can be summed, so qty is missing from it.
    const auto all = Post(
        GoodsOverviewRetailVipDetail,
        R"({"nocolumns":true,"filter":{"goods_id":"","date_range":{"dtype":9,"start":"2024-03-09","end":"2024-03-31"}},)"
        R"("extra":{"outitems":["vip_name","times"]}})");
    ASSERT_EQ(all.errcode(), 0) << all.body;
    EXPECT_EQ(zucommon::util::ToJson(all.extra().at("total")), R"({"times":2})");
    EXPECT_FALSE(all.extra().contains("showSn"));
    EXPECT_FALSE(all.extra().contains("columns"));
    EXPECT_EQ(all.data().as_array().size(), 2u) << all.body;  // V2 and V3, who only returned
    EXPECT_FALSE(ReportExists(std::string(all.extra().at("rpttag").as_string())));
    // Neither a name nor a date can be summed, so the total is left out altogether instead of
    // being sent empty.
    const auto none = Post(GoodsOverviewRetailVipDetail,
                           R"({"extra":{"outitems":["vip_name","last_date"]},"filter":{"goods_id":"G1"}})");
    EXPECT_FALSE(none.extra().contains("total")) << none.body;
}

TEST_F(GoodsOverviewTsql, BuyerListAndWholesaleSums) {
    // C1 took 10 and returned 2; C4 took 5 and returned 7, which leaves -2. A return adds to times
    // but does not move last_date, which stays at the delivery of 1 March although the returns are
    // of 5 March.
    const auto a = Post(PfGoodsOverviewSalesCustomerDetail, R"({"filter":{"goods_id":"G1"}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_EQ(
        zucommon::util::ToJson(a.data()),
        R"([{"customer_code":"C1","customer_name":null,"id":1,"last_date":"2024-03-01","ordidx":1,"qty":8,"rptid":1,"times":2},)"
        R"({"customer_code":"C4","customer_name":null,"id":2,"last_date":"2024-03-01","ordidx":2,"qty":-2,"rptid":2,"times":2}])");
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")), R"({"qty":6,"times":4})");
    // The period starts after the deliveries and holds just the returns of 2 and 7 pieces, so a
    // buyer without a delivery in the period is still listed and the total is -9.
    const auto period = Post(
        PfGoodsOverviewSalesCustomerDetail,
        R"({"filter":{"goods_id":"G1","warehouses":["W1"],"date_range":{"dtype":9,"start":"2024-03-02","end":"2024-03-05"}}})");
    EXPECT_EQ(zucommon::util::ToJson(period.extra().at("total")), R"({"qty":-9,"times":2})") << period.body;
    const auto elsewhere =
        Post(PfGoodsOverviewSalesCustomerDetail, R"({"filter":{"goods_id":"G1","warehouses":["W9"]}})");
    EXPECT_EQ(zucommon::util::ToJson(elsewhere.data()), "[]") << elsewhere.body;
    // A warehouse named twice counts once.
    const auto once = Post(PfGoodsOverviewSalesCustomerDetail, R"({"filter":{"goods_id":"G1","warehouses":["W1"]}})");
    const auto twice =
        Post(PfGoodsOverviewSalesCustomerDetail, R"({"filter":{"goods_id":"G1","warehouses":["W1","W1"]}})");
    ASSERT_EQ(twice.errcode(), 0) << twice.body;
    EXPECT_EQ(zucommon::util::ToJson(twice.extra().at("total")), zucommon::util::ToJson(once.extra().at("total")));

    // First and last date come from D5 and D6, and last_price is the 60 of the later one. Sales
    // are counted before returns here: sales_qty is 1 + 2 = 3 and the piece returned by R5 is
    // shown on its own.
    EXPECT_EQ(
        zucommon::util::ToJson(Post(GoodsOverviewPfsumGet, R"({"goods_id":"G2"})").data()),
        R"([{"bu_count":1,"bu_qty":2,"customer_code":"C1","customer_id":"C1","customer_name":null,)"
        R"("first_sales_date":"2024-03-01","last_price":60,"last_sales_date":"2024-05-02","return_count":1,)"
        R"("return_qty":1,"sales_count":2,"sales_qty":3}])");
    EXPECT_EQ(
        zucommon::util::ToJson(Post(GoodsOverviewPfsumGet, R"({"goods_id":"G2","keywords":"zz"})").data()),
        "[]");
    // The returns of the 635 lines are read only when the setting says 635.
    Configure([](common::config::Config& c) { c.custom.erp_version = "635"; });
    // R5 has a line in PuReceiptSSGoods but none in PuReceiptGoods, so reading the 635 table finds
    // no return and gives 0.
    EXPECT_EQ(zucommon::util::ToJson(Post(GoodsOverviewPfsumGet, R"({"goods_id":"G2"})")
                                         .data()
                                         .as_array()
                                         .at(0)
                                         .as_object()
                                         .at("return_qty")),
              "0");
}

// The sales fields follow the chosen period while the all_ fields ignore it: K1 with 160 and KL1
// with 210 make 5 for 370, and K2 of January brings the whole to 6 for 460.
TEST_F(GoodsOverviewTsql, RetailSalesTrendAndSizes) {
    const auto a =
        Post(GoodsOverviewRetail,
             R"({"goods_id":"G1","date_range":{"dtype":9,"start":"2024-03-01","end":"2024-03-09"}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_EQ(Of(a, "sales_qty") + " " + Of(a, "sales_amount") + " " + Of(a, "all_sales_qty") + " " +
                  Of(a, "all_sales_amount"),
              "5 370 6 460");
    // The trend has an entry for each day of the period, with zeros where nothing was sold, so the
    // nine days from 1 to 9 March give nine rows.
    EXPECT_EQ(
        Of(a, "sales_trend"),
        R"({"type":"天","fields":[{"id":"date","title":"日期"},{"id":"quantity","title":"数量"},)"
        R"({"id":"amount","title":"金额"}],"datas":[["2024-03-01",0,0],["2024-03-02",0,0],["2024-03-03",0,0],)"
        R"(["2024-03-04",0,0],["2024-03-05",0,0],["2024-03-06",0,0],["2024-03-07",0,0],["2024-03-08",2,160],)"
        R"(["2024-03-09",3,210]]})");
    // Every colour found in the sales is paired with every size of the goods' class, and pairs
    // without a sale hold null. KG4 also has a detail row, but its bill belongs to C4, so its 9
    // pieces must not show.
    EXPECT_EQ(Of(a, "sales_detail"),
              R"([{"amount":null,"color_id":"02","color_name":"","qty":null,"size":"L"},)"
              R"({"amount":210,"color_id":"02","color_name":"","qty":3,"size":"M"},)"
              R"({"amount":160,"color_id":"01","color_name":"红","qty":2,"size":"L"},)"
              R"({"amount":null,"color_id":"01","color_name":"红","qty":null,"size":"M"}])");

    // Without a period the trend goes by year instead of by day, and all bills fall into the one
    // row of 2024.
    const auto all = Post(GoodsOverviewRetail, R"({"goods_id":"G1"})");
    EXPECT_EQ(zucommon::util::ToJson(all.data().as_object().at("sales_trend").as_object().at("datas")),
              R"([["2024",6,460]])")
        << all.body;
    EXPECT_EQ(Of(Post(GoodsOverviewRetail, R"({"goods_id":"G1","customers":["C1"]})"), "sales_qty"), "3");
    // Named twice as the id table's key compares ids: in another case or with trailing blanks too.
    for (const auto& [ids, shown] : {std::pair{R"(["C2","C2"])", "C2"}, std::pair{R"(["C2","c2"])", "c2"},
                                     std::pair{R"(["C2","C2 "])", "C2 "}})
        EXPECT_EQ(
            Post(GoodsOverviewRetail, std::string(R"({"goods_id":"G1","customers":)") + ids + "}").body,
            std::string(R"({"errcode":500,"errmsg":"customers中有重复的值: )") + shown + R"(","extra":null})")
            << ids;
    // The period is an object or absent (null too): any other value is refused, never read as no
    // period, which would show every bill as the period's.
    EXPECT_EQ(Post(GoodsOverviewRetail, R"({"goods_id":"G1","date_range":null})").body, all.body);
    for (const char* range : {R"("abc")", "[1]", "7", "true"}) {
        for (const httpsrv::vantoq::ReplyFunc handler : {GoodsOverviewRetail, PfGoodsOverviewSales})
            EXPECT_EQ(Post(handler, std::string(R"({"goods_id":"G1","date_range":)") + range + "}").body,
                      R"({"errcode":400,"errmsg":"无效的date_range参数","extra":null})")
                << range;
    }
    // The overview's own request names its customers as a list: an object is no list of them.
    EXPECT_EQ(Post(GoodsOverviewRetail, R"({"goods_id":"G1","customers":{}})").body,
              R"({"errcode":400,"errmsg":"无效的customers参数","extra":null})");
    // A chosen year the database holds no day of is refused before any statement, as on the lists.
    for (const char* range : {R"({"dtype":7,"year":0})", R"({"dtype":8,"year":100,"month":4})"})
        EXPECT_EQ(
            Post(GoodsOverviewRetail, std::string(R"({"goods_id":"G1","date_range":)") + range + "}").body,
            R"({"errcode":400,"errmsg":"无效的date_range参数","extra":null})")
            << range;
}

// Deliveries of 1001 to C1 and 500 to C4, less returns of 180.1 and 7, give 1313.9 for 15 - 9 = 6
// pieces. The amounts at the top are strings, those in the trend are numbers.
TEST_F(GoodsOverviewTsql, WholesaleSalesNetOfReturns) {
    const auto a = Post(PfGoodsOverviewSales, R"({"goods_id":"G1"})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_EQ(Of(a, "sales_qty") + " " + Of(a, "sales_amount") + " " + Of(a, "all_sales_amount"),
              R"(6 "1313.9" "1313.9")");
    EXPECT_EQ(zucommon::util::ToJson(a.data().as_object().at("sales_trend").as_object().at("datas")),
              R"([["2024",6,1313.9]])");
    // Sizes by their column, S1 before S2; the stand-in gives the sizes no line filled as null.
    EXPECT_EQ(Of(a, "sales_detail"),
              R"([{"amount":820.9,"color_id":"01","color_name":"红","qty":8,"size":"L"},)"
              R"({"amount":null,"color_id":"01","color_name":"红","qty":null,"size":"M"}])");

    const auto march =
        Post(PfGoodsOverviewSales,
             R"({"goods_id":"G1","date_range":{"dtype":9,"start":"2024-03-02","end":"2024-03-31"}})");
    ASSERT_EQ(march.errcode(), 0) << march.body;
    EXPECT_EQ(Of(march, "sales_amount"), R"("-187.1")");
    const auto& datas = march.data().as_object().at("sales_trend").as_object().at("datas").as_array();
    ASSERT_EQ(datas.size(), 30u);
    // The period starts on 2 March, so index 3 is 5 March, the day of both returns: -(2 + 7)
    // pieces and -(180.1 + 7) in amount.
    EXPECT_EQ(zucommon::util::ToJson(datas.at(3)), R"(["2024-03-05",-9,-187.1])");

    // The warehouse filter empties the period's figures and the size list, but all_sales_qty keeps
    // its 6 because it is taken without that filter.
    const auto elsewhere = Post(PfGoodsOverviewSales, R"({"goods_id":"G1","warehouses":["W9"]})");
    EXPECT_EQ(Of(elsewhere, "sales_qty") + " " + Of(elsewhere, "sales_amount") + " " +
                  Of(elsewhere, "all_sales_qty") + " " + Of(elsewhere, "sales_detail"),
              R"(0 "0" 6 [])");
    // Under 635 the returns come from PuReceiptGoods, where R1 has 1 piece and R4 no line, so 15
    // delivered less 1 gives 14.
    dbutil::SetErpVersionForTest("635");
    EXPECT_EQ(Of(Post(PfGoodsOverviewSales, R"({"goods_id":"G1"})"), "sales_qty"), "14");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
