// The one-goods matrices on the T-SQL engine: stored and recalculated stock, stock on its way,
// usable stock, and the wholesale, purchase and retail bills of one goods.

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/post_goods_analyse.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = ::common::dbutil;

// Fills one goods with stock and bills of many kinds once, then lets the tests read it through the
// matrix handlers as U1. The expected figures depend on each other through this shared data, so a
// changed row in Fill can move results in several tests. Only rights and the ERP version change
// between tests, and SetUp and TearDown put those back.
class GoodsMatrixTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!filled_) Fill();
        filled_ = true;
        // The rules test leaves U1 an admin, and both the grants and the flag live in the
        // database, so they are reset before each test and not just on the first fill.
        Db().Exec("delete from " + App("perm_role_detail"));
        Db().Exec("update " + App("ztuser") + " set isadmin = 0");
        LogIn("U1");
    }
    void TearDown() override {
        // Two tests switch the version midway. Clearing it here also covers a test that an ASSERT
        // ends early, so the next one does not run on the wrong generation.
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    static void Fill() {
        auto& db = Db();
        db.Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'张')");
        db.Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 0)");
        // U1 gets its permissions through the role R1, the one that Grant adds rules to.
        db.Exec("insert into " + App("perm_role") + " (id, name, state) values ('R1', 'r', 1)");
        db.Exec("insert into " + App("ztuser_role") + " (user_id, role_id) values ('U1', 'R1')");
        // Sizes shown in another order than their columns: M (S2) first.
        db.Exec(
            "insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values ('Z', 'L', 'S1', "
            "2), "
            "('Z', 'M', 'S2', 1), ('Z', 'XL', 'S3', 3)");
        // The name is stored with a trailing blank, and the replies are expected to show it
        // without.
        db.Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, Size_Class, UnitPrice) values ('G1', N'大衣 ', "
            "'Z', 100)");
        // Colour 03 is given to the goods but gets no row in DictColor, so the replies show it
        // with an empty color_name.
        db.Exec(
            "insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', '01'), ('G1', '02'), ('G1', '03')");
        db.Exec("insert into dbo.DictColor (ColorID, Color) values ('01', N'红'), ('02', N'蓝')");
        // A null ShutOut counts as open: W2 appears in the second generation stock, and W9 does
        // not.
        db.Exec(
            "insert into dbo.Warehouse (Warehouse_No, Warehouse_Na, ShutOut) values ('W1', N'一仓', 0), "
            "('W2', N'二仓', null), ('W9', N'停仓', 1)");
        // Mathod sorts the shops: in the sales matrix 自营 comes out as shop_type 1 and 加盟 as 2. The
        // second generation stock shows Abbrev, such as 自二, while the bills show the full name.
        db.Exec(
            "insert into dbo.Customer (Customer_ID, Customer_Na, Abbrev, Mathod, shutout) values "
            "('C1', N'加盟一店', N'加一', N'加盟', 0), ('C2', N'自营二店', N'自二', N'自营', 0), "
            "('C3', N'批发三', N'批三', N'批发', 0)");
        db.Exec("insert into dbo.Supply (Supply_No, Supply_Na) values ('SP1', N'供一')");
        // 全部 opens all warehouses, and further down all suppliers, whereas the customers are
        // listed one by one and C3 is left out.
        db.Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U1', N'全部')");
        db.Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', 'C1'), ('U1', 'C2')");
        db.Exec("insert into dbo.RightSupply (UserNo, Supply_No) values ('U1', N'全部')");

        // Stored stock: W1 01 M 3, 02 L 1; W2 01 M -3; the shut warehouse W9 5; shop C2 03 XL 4; a zero at
        // C1.
        db.Exec(
            "insert into dbo.Stock (StockCode, Warehouse_No, Goods_No, Quantity) values ('S1', 'W1', 'G1', "
            "4), "
            "('S2', 'W2', 'G1', -3), ('S9', 'W9', 'G1', 5)");
        // The columns follow DictSize, so S1 is L, S2 is M and S3 is XL. The header quantity of a
        // stock record is the sum of its cells, such as 3 + 1 = 4 for W1.
        db.Exec(
            "insert into dbo.StockDetail (StockCode, ColorID, S1, S2, S3) values ('S1', '01', null, 3, 0), "
            "('S1', '02', 1, null, null), ('S2', '01', 0, -3, 0), ('S9', '01', 5, 0, 0)");
        db.Exec(
            "insert into dbo.CStock (StockCode, Customer_ID, Goods_No, Quantity) values ('CS2', 'C2', 'G1', "
            "4), "
            "('CS1', 'C1', 'G1', 0)");
        // The zero record of C1 checks that a place without stock gets no row in the replies.
        db.Exec(
            "insert into dbo.CStockDetail (StockCode, ColorID, S1, S2, S3) values ('CS2', '03', 0, 0, 4), "
            "('CS1', '01', 0, 0, 0)");

        // Bills: D1 to C1 (10 L at 100), its return R1 (10 L at 90; the 635 lines hold 4 at 80),
        // an unposted D2 from W1 (1 M), D3 to the own shop C2 not yet received (2 M), transfer T1 to W2 (6
        // L).
        db.Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, ToWarehouse_No, Delivery_Date, "
            "Posted, [Type]) values ('D1', 'C1', 'W1', null, '2024-03-01', 1, 1), "
            "('D2', 'C1', 'W1', null, '2024-03-02', 0, 1), ('D3', 'C2', 'W1', null, '2024-03-03', 1, 1), "
            "('T1', null, 'W1', 'W2', '2024-03-04', 1, 3)");
        db.Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('DG1', 'D1', 'G1', 10, 100), ('DG2', 'D2', 'G1', 1, 100), ('DG3', 'D3', 'G1', 2, 100), "
            "('TG1', 'T1', 'G1', 6, 0)");
        db.Exec(
            "insert into dbo.DeliveryDetail (DeliveryGoodsID, ColorID, S1, S2) values ('DG1', '01', 10, 0), "
            "('DG2', '01', 0, 1), ('DG3', '02', 0, 2), ('TG1', '01', 6, 0)");
        // One table holds two kinds of receipt: R1 is goods coming back from the customer C1, and
        // P1 is a purchase from the supplier SP1.
        db.Exec(
            "insert into dbo.PuReceipt (PuReceiptID, Customer_ID, Supply_No, Warehouse_No, Receipt_Date, "
            "Posted, "
            "[Type]) values ('R1', 'C1', null, 'W1', '2024-03-05', 1, 3), "
            "('P1', null, 'SP1', 'W1', '2024-03-05', 1, 1)");
        // R1 has its lines in two sets of tables with different figures on purpose, 10 at 90 here
        // and 4 at 80 in PuReceiptGoods, so a reply shows which set was read.
        db.Exec(
            "insert into dbo.PuReceiptSSGoods (PuReceiptSSGoodsID, PureceiptID, Goods_No, Quantity, "
            "BalancePrice) "
            "values ('RS1', 'R1', 'G1', 10, 90)");
        db.Exec(
            "insert into dbo.PuReceiptSSDetail (PuReceiptSSGoodsID, ColorID, S1) values ('RS1', '01', 10)");
        db.Exec(
            "insert into dbo.PuReceiptGoods (PuReceiptGoodsID, PureceiptID, Goods_No, Quantity, UnitPrice, "
            "BalancePrice) values ('RG1', 'R1', 'G1', 4, 80, 80), ('PG1', 'P1', 'G1', 5, 50, 50)");
        db.Exec(
            "insert into dbo.PuReceiptDetail (PuReceiptGoodsID, ColorID, S1) values ('RG1', '01', 4), "
            "('PG1', '01', 5)");
        // The purchase return takes 2 of the 5 bought in P1 back to the supplier at the same price
        // of 50.
        db.Exec(
            "insert into dbo.PuReturn (PuReturnID, Supply_No, Warehouse_No, Receipt_Date, Posted) values "
            "('PR1', 'SP1', 'W1', '2024-03-06', 1)");
        db.Exec(
            "insert into dbo.PuReturnGoods (PuReturnGoodsID, PuReturnID, Goods_No, UnitPrice, Quantity) "
            "values "
            "('PRG1', 'PR1', 'G1', 50, 2)");
        db.Exec("insert into dbo.PuReturnDetail (PuReturnGoodsID, ColorID, S1) values ('PRG1', '01', 2)");
        // Sales of the own shop C2 are in Check and those of the franchise shop C1 in CheckL; the
        // retail matrix has to join both. Check is a reserved word and needs the brackets.
        db.Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted) values ('K1', 'C2', "
            "'2024-03-06', 1)");
        // The third decimal of 80.004 is there for the rounding: the reply must say 80.
        db.Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('KG1', 'K1', 'G1', 1, 80.004)");
        db.Exec("insert into dbo.CheckDetail (CheckGoodsID, ColorID, S3) values ('KG1', '01', 1)");
        db.Exec(
            "insert into dbo.CheckL (CheckID, Customer_ID, CheckDate, Posted) values ('KL1', 'C1', "
            "'2024-03-06', 1)");
        db.Exec(
            "insert into dbo.CheckLGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('KLG1', 'KL1', 'G1', 2, 70)");
        db.Exec("insert into dbo.CheckLDetail (CheckGoodsID, ColorID, S1) values ('KLG1', '02', 2)");
    }

    // Adds rules to R1 and removes none, so a caller who wants exactly these rules must empty the
    // table first.
    static void Grant(std::initializer_list<const char*> rules) {
        for (const char* rule : rules)
            Db().Exec("insert into " + App("perm_role_detail") +
                          " (role_id, perm_id, rule_id) values ('R1', 'rpt_one_goods_stock', ?)",
                      rule);
    }

    // The reply's data, or the whole reply when it failed.
    static std::string Data(ReplyFunc handler, const std::string& body) {
        const auto a = Post(handler, body);
        // Giving back the whole body on failure puts the error message into the text of the failed
        // comparison.
        return a.errcode() == 0 ? zucommon::util::ToJson(a.data()) : a.body;
    }
    // One member of the data.
    static std::string Member(ReplyFunc handler, const std::string& body, const char* key) {
        const auto a = Post(handler, body);
        // EXPECT and not ASSERT, because gtest's ASSERT macros can be used only in functions that
        // return void.
        EXPECT_EQ(a.errcode(), 0) << a.body;
        // An unknown goods gives null data with errcode 0, so the error code alone does not prove
        // that there is an object to look into.
        if (a.errcode() != 0 || !a.data().is_object()) return a.body;
        const auto* v = a.data().as_object().if_contains(key);
        // "absent" keeps a missing key apart from one whose value is null, which is written as
        // "null".
        return v == nullptr ? "absent" : zucommon::util::ToJson(*v);
    }

    static inline bool filled_ = false;
};

// Stock per place, colour and size, first in full and then by measure. The quantity is 3 + 1 - 3 +
// 4 = 5, without the 5 pieces of the shut warehouse W9.
TEST_F(GoodsMatrixTsql, SecondGenerationStockByMeasure) {
    const auto a = Post(OneGoodsStockV2Get, R"({"goods_id":"G1"})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // The sizes come in DisplayIndex order, M, L, XL, not in column order. In total_detail colour
    // 01 size M is gone, since 3 in W1 and -3 in W2 cancel out, although both rows stay in detail.
    EXPECT_EQ(
        a.body,
        R"({"data":{"avatar_url":null,"goods_code":"G1","goods_name":"大衣","size_class":"Z","quantity":5,)"
        R"("sizes":[{"id":"M"},{"id":"L"},{"id":"XL"}],"detail":[)"
        R"({"color_id":"01","color_name":"红","size_id":"M","stock":3,"stock_item_code":"W1","stock_item_id":"W1","stock_item_name":"一仓","stock_type":1},)"
        R"({"color_id":"02","color_name":"蓝","size_id":"L","stock":1,"stock_item_code":"W1","stock_item_id":"W1","stock_item_name":"一仓","stock_type":1},)"
        R"({"color_id":"01","color_name":"红","size_id":"M","stock":-3,"stock_item_code":"W2","stock_item_id":"W2","stock_item_name":"二仓","stock_type":1},)"
        R"({"color_id":"03","color_name":"","size_id":"XL","stock":4,"stock_item_code":"C2","stock_item_id":"C2","stock_item_name":"自二","stock_type":2}],)"
        R"("total_detail":[{"color_id":"02","color_name":"蓝","size_id":"L","stock":1},)"
        R"({"color_id":"03","color_name":"","size_id":"XL","stock":4}]},"errcode":0,"extra":null})");

    struct Case {
        const char* body;
        const char* key;
        const char* want;
    };
    // data_type 2 drops colour and size and data_type 1 keeps the colour. Usable stock in W1 is 4
    // - 1 = 3. On its way are 6 from T1, 10 from D1 and 2 from D3, but not the unposted D2.
    // item_type 1 takes warehouses and 2 shops, so the keyword 二 finds W2 and not the shop 自二.
    // Kinds outside these give empty lists, not errors.
    const Case cases[] = {
        // Usable stock: W1 less the unposted D2; the shop's ledger stock.
        {R"({"goods_id":"G1","stock_type":1,"data_type":2})", "detail",
         R"([{"stock":3,"stock_item_code":"W1","stock_item_id":"W1","stock_item_name":"一仓","stock_type":1},)"
         R"({"stock":-3,"stock_item_code":"W2","stock_item_id":"W2","stock_item_name":"二仓","stock_type":1},)"
         R"({"stock":4,"stock_item_code":"C2","stock_item_id":"C2","stock_item_name":"自二","stock_type":2}])"},
        // On its way: the transfer to W2 and the deliveries no shop receipt took up.
        {R"({"goods_id":"G1","stock_type":2,"data_type":1})", "detail",
         R"([{"color_id":"01","color_name":"红","stock":6,"stock_item_code":"W2","stock_item_id":"W2","stock_item_name":"二仓","stock_type":1},)"
         R"({"color_id":"01","color_name":"红","stock":10,"stock_item_code":"C1","stock_item_id":"C1","stock_item_name":"加一","stock_type":2},)"
         R"({"color_id":"02","color_name":"蓝","stock":2,"stock_item_code":"C2","stock_item_id":"C2","stock_item_name":"自二","stock_type":2}])"},
        {R"({"goods_id":"G1","item_type":2,"data_type":2,"sum_quantity":true})", "detail",
         R"([{"stock":4}])"},
        {R"({"goods_id":"G1","item_type":1,"keywords":"二"})", "quantity", "-3"},
        {R"({"goods_id":"G1","item_type":3})", "detail", "[]"},
        {R"({"goods_id":"G1","stock_type":3})", "sizes", "[]"},
        {R"({"goods_id":"G1","stock_type":3})", "total_detail", "[]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Member(OneGoodsStockV2Get, c.body, c.key), c.want) << c.body;

    // An unknown goods is no error and gives null data; an unknown data_type is refused.
    EXPECT_EQ(Post(OneGoodsStockV2Get, R"({"goods_id":"NONE"})").body,
              R"({"data":null,"errcode":0,"extra":null})");
    EXPECT_EQ(Post(OneGoodsStockV2Get, R"({"goods_id":"G1","data_type":3})").body,
              R"({"errcode":500,"errmsg":"无效的data_type参数","extra":null})");
    // The customer list goes as @Customer on the older generations.
    dbutil::SetErpVersionForTest("820");
    // The shops alone hold 4, all of it at C2, so the total must not change with the version.
    EXPECT_EQ(Member(OneGoodsStockV2Get, R"({"goods_id":"G1","item_type":2})", "quantity"), "4");
}

// Shipments and returns are weighed against each other cell by cell, and the amounts by the price
// of their own lines.
TEST_F(GoodsMatrixTsql, WholesaleNetsReturnsByPrice) {
    // 10 shipped at 100 and 10 returned at 90: the cell nets to nothing, the amount to 100.
    EXPECT_EQ(
        Data(OneGoodsWholeSalesGet, R"({"goods_id":"G1","out_total":true})"),
        R"({"goods_code":"G1","goods_name":"大衣","size_class":"Z","quantity":0,"amount":100,"sizes":[{"id":"L"}],"detail":null})");
    // bill_type 2 takes the returns alone and shows them as positive figures: 10 at 90 makes 900.
    EXPECT_EQ(
        Member(OneGoodsWholeSalesGet, R"({"goods_id":"G1","bill_type":2,"data_type":1})", "detail"),
        R"([{"amount":900,"color_id":"01","color_name":"红","customer_code":"C1","customer_id":"C1","customer_name":"加盟一店","quantity":10}])");
    // On this version the return lines come from PuReceiptGoods, so the same question gives 4 at
    // 80, which is 320.
    dbutil::SetErpVersionForTest("635");
    EXPECT_EQ(
        Member(OneGoodsWholeSalesGet, R"({"goods_id":"G1","bill_type":2,"data_type":2})", "detail"),
        R"([{"amount":320,"customer_code":"C1","customer_id":"C1","customer_name":"加盟一店","quantity":4}])");
    // A bill_type that matches no bills still gives an amount of 0.
    EXPECT_EQ(Member(OneGoodsWholeSalesGet, R"({"goods_id":"G1","bill_type":5})", "amount"), "0");
}

// Purchases less returns to the supplier, then the sales of both kinds of shop.
TEST_F(GoodsMatrixTsql, PurchaseAndRetailMatrices) {
    // 5 bought less 2 returned, all at 50, gives 3 and 150. The customer return R1 is in the same
    // receipt table and must not count. out_total puts a sum row first, which has a name but no
    // supplier code or id.
    EXPECT_EQ(
        Member(OneGoodsPurchaseGet, R"({"goods_id":"G1","data_type":2,"out_total":true})", "detail"),
        R"([{"amount":150,"quantity":3,"supplier_name":"汇总数据"},)"
        R"({"amount":150,"quantity":3,"supplier_code":"SP1","supplier_id":"SP1","supplier_name":"供一"}])");
    // Prices keep two decimals; own shops come first.
    EXPECT_EQ(
        Member(OneGoodsSalesGet, R"({"goods_id":"G1","data_type":1})", "detail"),
        R"([{"amount":80,"color_id":"01","color_name":"红","quantity":1,"shop_code":"C2","shop_id":"C2","shop_name":"自营二店","shop_type":1},)"
        R"({"amount":140,"color_id":"02","color_name":"蓝","quantity":2,"shop_code":"C1","shop_id":"C1","shop_name":"加盟一店","shop_type":2}])");
    // shop_type 2 keeps the franchise shop C1, and sum_quantity folds its rows into one without
    // the shop's fields: 2 at 70 make 140.
    EXPECT_EQ(Member(OneGoodsSalesGet, R"({"goods_id":"G1","shop_type":2,"data_type":2,"sum_quantity":true})",
                     "detail"),
              R"([{"amount":140,"quantity":2}])");
}

// Here the rules of the role decide which kinds of place are shown, and an admin needs none of
// them.
TEST_F(GoodsMatrixTsql, FirstGenerationPlacesFollowTheRules) {
    // The places of the per-place rows, in reply order; shut-out warehouses count here.
    const auto places = [](const std::string& body) {
        const auto a = Post(OneGoodsStockGet, body);
        EXPECT_EQ(a.errcode(), 0) << a.body;
        if (a.errcode() != 0 || !a.data().is_object()) return a.body;
        const auto& detail = a.data().as_object().at("detail");
        // Null detail is a result of its own, for a user with no rule at all. It is wrapped in
        // std::string because the returns of a lambda without a declared type must agree.
        if (detail.is_null()) return std::string("null");
        std::string out;
        for (const auto& row : detail.as_array()) {
            const auto& o = row.as_object();
            if (!out.empty()) out += ",";
            // The total row has no stock_item_code, so its name stands in for it, as in 汇总数据=6.
            out +=
                std::string(
                    o.at(o.contains("stock_item_code") ? "stock_item_code" : "stock_item_name").as_string()) +
                "=" + zucommon::util::ToJson(o.at("stock"));
        }
        return out;
    };
    struct Case {
        std::initializer_list<const char*> rules;
        bool admin;
        const char* want;
    };
    // Each rule opens one kind of place and the two add up. W9 counts with its 5 although it is
    // shut. The last two cases differ only in the admin flag, which turns nothing into everything.
    const Case cases[] = {
        {{"warehouse_stock", "shop_stock"}, false, "W1=4,W2=-3,W9=5,C2=4"},
        {{"warehouse_stock"}, false, "W1=4,W2=-3,W9=5"},
        {{"shop_stock"}, false, "C2=4"},
        {{}, false, "null"},
        {{}, true, "W1=4,W2=-3,W9=5,C2=4"},
    };
    for (const Case& c : cases) {
        // Grant only adds, so the rules of the case before must go first. The session from SetUp
        // stays open, which means that changed rights have to take effect without a new login.
        Db().Exec("delete from " + App("perm_role_detail"));
        Db().Exec("update " + App("ztuser") + " set isadmin = ?", c.admin);
        Grant(c.rules);
        // The body's stock_type changes nothing.
        EXPECT_EQ(places(R"({"goods_id":"G1","data_type":2,"stock_type":2})"), c.want) << c.admin;
    }
    // U1 is still an admin from the last case. The keyword 仓 fits the three warehouses and neither
    // shop, so the total is 4 - 3 + 5 = 6.
    EXPECT_EQ(places(R"({"goods_id":"G1","data_type":2,"out_total":true,"keywords":"仓"})"),
              "汇总数据=6,W1=4,W2=-3,W9=5");
    // A given stock_item_id outweighs the keyword: 一 does not occur in the name of C2, yet C2 is
    // what comes back.
    EXPECT_EQ(places(R"({"goods_id":"G1","data_type":2,"stock_item_id":"C2","keywords":"一"})"), "C2=4");
    // With both switches on, the totals per colour come twice, first under the name 汇总数据 and then
    // as the summed rows without a place. Colour 01 is 3 - 3 + 5 = 5, with W9 included.
    EXPECT_EQ(
        Member(OneGoodsStockGet, R"({"goods_id":"G1","out_total":true,"sum_quantity":true,"data_type":1})",
               "detail"),
        R"([{"color_id":"01","color_name":"红","stock":5,"stock_item_name":"汇总数据"},)"
        R"({"color_id":"02","color_name":"蓝","stock":1,"stock_item_name":"汇总数据"},)"
        R"({"color_id":"03","color_name":"","stock":4,"stock_item_name":"汇总数据"},)"
        R"({"color_id":"01","color_name":"红","stock":5},{"color_id":"02","color_name":"蓝","stock":1},)"
        R"({"color_id":"03","color_name":"","stock":4}])");
    // Unlike the second generation, this reply carries no extra member.
    EXPECT_EQ(Post(OneGoodsStockGet, R"({"goods_id":"NONE"})").body, R"({"data":null,"errcode":0})");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
