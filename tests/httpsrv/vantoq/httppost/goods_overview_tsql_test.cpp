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

class GoodsOverviewTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        zucommon::util::SetLocalTodayForTest(year(2024) / March / 10);
        if (!filled_) Fill();
        filled_ = true;
        Db().Exec("delete from " + App("perm_role_detail"));
        Db().Exec("update " + App("ztuser") + " set isadmin = 0");
        LogIn("U1");
    }
    void TearDown() override {
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    static void Fill() {
        auto& db = Db();
        db.Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'张')");
        db.Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 0)");
        db.Exec("insert into " + App("perm_role") + " (id, name, state) values ('R1', 'r', 1)");
        db.Exec("insert into " + App("ztuser_role") + " (user_id, role_id) values ('U1', 'R1')");
        db.Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, brand, category, UnitPrice, WholeSalePrice, "
            "Supply_No, "
            "NewOld, manufacturer, Size_Class) values ('G1', N'大衣', 'B1', 'K1', 100, 40, 'SP1', "
            "'2024-01-02', "
            "'M1', 'Z')");
        db.Exec("insert into dbo.Supply (Supply_No, Supply_Na, Supply_Abv) values ('SP1', N'供一', N'供')");
        db.Exec("insert into dbo.Warehouse (Warehouse_No, ShutOut) values ('W1', 0), ('W9', 1)");
        db.Exec(
            "insert into dbo.Customer (Customer_ID, Mathod, shutout) values ('C1', N'加盟', 0), ('C2', "
            "N'自营', 0), "
            "('C3', N'自营', 1), ('C4', N'批发', 0)");
        db.Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U1', N'全部')");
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
        db.Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted, RetailOrderID) values "
            "('K1', 'C2', '2024-03-08', 1, null), ('K2', 'C2', '2024-01-01', 1, 'RO1'), "
            "('K3', 'C2', '2024-03-08', 0, null), ('K4', 'C4', '2024-03-08', 1, null)");
        db.Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('KG1', 'K1', 'G1', 2, 80), ('KG2', 'K2', 'G1', 1, 90), ('KG3', 'K3', 'G1', 9, 9), "
            "('KG4', 'K4', 'G1', 9, 9)");
        db.Exec(
            "insert into dbo.CheckL (CheckID, Customer_ID, CheckDate, Posted) values ('KL1', 'C1', "
            "'2024-03-09', 1)");
        db.Exec(
            "insert into dbo.CheckLGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('KLG1', 'KL1', 'G1', 3, 70)");
        db.Exec(
            "insert into dbo.ShopTin (ShopTinID, TinShop, Tin_Date, [Type], Posted) values "
            "('T1', 'C2', dateadd(day, -10, getdate()), 1, 1), ('T2', 'C2', dateadd(day, -30, getdate()), 2, "
            "1), "
            "('T3', 'C4', dateadd(day, -40, getdate()), 1, 1)");
        db.Exec(
            "insert into dbo.ShopTinGoods (ShopTinGoodsID, ShopTinID, Goods_No, Quantity) values ('TG1', "
            "'T1', 'G1', "
            "1), ('TG2', 'T2', 'G1', 1), ('TG3', 'T3', 'G1', 1)");
        db.Exec(
            "insert into dbo.PuReceipt (PuReceiptID, Customer_ID, Supply_No, Warehouse_No, Receipt_Date, "
            "Posted, "
            "[Type]) values ('P1', null, 'SP1', 'W1', '2024-03-05', 1, 1), "
            "('R1', 'C1', null, 'W1', '2024-03-05', 1, 3), ('R4', 'C4', null, 'W1', '2024-03-05', 1, 3)");
        db.Exec(
            "insert into dbo.PuReceiptGoods (PuReceiptGoodsID, PureceiptID, Goods_No, Quantity, UnitPrice, "
            "BalancePrice) values ('PG1', 'P1', 'G1', 8, 40, 40), ('RG1', 'R1', 'G1', 1, 90, 90)");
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
    }

    static void Grant(const char* perm, const char* rule) {
        Db().Exec(
            "insert into " + App("perm_role_detail") + " (role_id, perm_id, rule_id) values ('R1', ?, ?)",
            perm, rule);
    }

    static inline bool filled_ = false;
};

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
    EXPECT_EQ(Post(PfGoodsOverview, R"({"id":"NONE","perm_id":"rpt_pfgoods_overview"})").body,
              R"({"data":null,"errcode":0,"extra":{"showCost":false,"showSupplier":false}})");
    EXPECT_EQ(Post(PfGoodsOverview, R"({"perm_id":"x"})").errcode(), 400);
}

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
    Configure([](common::config::Config& c) { c.custom.retail_rpt_exclude_retail_order_id = true; });
    EXPECT_EQ(figures({"sales_quantity-self_mode", "sales_days"}),
              "sales_quantity-self_mode=2,sales_days=10");
    dbutil::SetErpVersionForTest("820");
    EXPECT_EQ(figures({"sales_quantity-self_mode"}), "sales_quantity-self_mode=3");
    // Without any data right every figure is 0 and the rates are absent.
    Db().Exec("update dbo.RightCust set UserNo = 'U9'");
    Db().Exec("update dbo.RightWare set UserNo = 'U9'");
    EXPECT_EQ(figures({"stock", "sales_quantity", "sales_discount", "sale_through_rate", "sales_days",
                       "pf_outbound_quantity"}),
              "stock=0,sales_quantity=0,sales_discount=absent,sale_through_rate=absent,sales_days=0,"
              "pf_outbound_quantity=0");
    Db().Exec("update dbo.RightCust set UserNo = 'U1'");
    Db().Exec("update dbo.RightWare set UserNo = 'U1'");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
