// One goods' stock, in-transit stock and sales on the T-SQL engine: places and colours apart by id,
// the four shop modes for stock, closed places without in-transit stock, the user's shop and
// warehouse rights, the size order of the goods' class and the seven-day window.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_stock.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using testing::UnorderedElementsAre;

class RptGoodsStockTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables(
            {"Check",      "CheckGoods",    "CheckDetail",    "CheckL",      "CheckLGoods", "CheckLDetail",
             "Customer",   "Warehouse",     "Stock",          "StockDetail", "CStock",      "CStockDetail",
             "Delivery",   "DeliveryGoods", "DeliveryDetail", "ShopTin",     "Pureceipt",   "Goods",
             "GoodsColor", "DictColor",     "DictSize",       "RightCust",   "RightWare",   "[Right]"},
            {"ztuser"});
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'C2')");
        Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U1', N'全部'), ('U2', 'W1')");
        // L stands before M in the class although its column is S2.
        Exec(
            "insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values "
            "('Z', 'M', 'S1', 2), ('Z', 'L', 'S2', 1)");
        Exec("insert into dbo.Goods (Goods_No, Goods_Name, Size_Class) values ('G1', N'衬衫', 'Z')");
        Exec("insert into dbo.DictColor (ColorID, Color) values ('RED', N'红'), ('PNK', N'红')");
        Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', 'RED'), ('G1', 'PNK')");
        // A warehouse named like a shop, and a closed warehouse.
        Exec(
            "insert into dbo.Warehouse (Warehouse_No, Warehouse_Na, ShutOut) values ('W1', N'总仓', 0), "
            "('W2', N'一店', 0), ('W3', N'旧仓', 1)");
        Exec(
            "insert into dbo.Customer (Customer_ID, abbrev, Mathod, shutout) values ('C1', N'一店', N'自营', "
            "0), "
            "('C2', N'二店', N'加盟', 0), ('C3', N'批发客', N'批发', 0)");
        Exec(
            "insert into dbo.Stock (StockCode, Warehouse_No, Goods_No) values ('S1', 'W1', 'G1'), "
            "('S2', 'W2', 'G1'), ('S3', 'W3', 'G1')");
        Exec(
            "insert into dbo.StockDetail (StockCode, ColorID, S1, S2) values ('S1', 'RED', 5, 0), "
            "('S2', 'RED', 2, 0), ('S3', 'RED', 1, 0)");
        Exec(
            "insert into dbo.CStock (StockCode, Customer_ID, Goods_No) values ('T1', 'C1', 'G1'), "
            "('T2', 'C3', 'G1')");
        Exec(
            "insert into dbo.CStockDetail (StockCode, ColorID, S1, S2) values ('T1', 'RED', 3, 1), "
            "('T2', 'RED', 9, 0)");
        // On their way: to C1 (open), to W1 and to the closed W3; D4 has been received.
        Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, ToWarehouse_No, [Type], Posted) values "
            "('D1', 'C1', null, 1, 1), ('D2', null, 'W1', 3, 1), ('D3', null, 'W3', 3, 1), ('D4', 'C1', "
            "null, 1, 1)");
        Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No) values ('D1-1', 'D1', "
            "'G1'), "
            "('D2-1', 'D2', 'G1'), ('D3-1', 'D3', 'G1'), ('D4-1', 'D4', 'G1')");
        Exec(
            "insert into dbo.DeliveryDetail (DeliveryGoodsID, ColorID, S1, S2) values ('D1-1', 'RED', 0, 4), "
            "('D2-1', 'RED', 6, 0), ('D3-1', 'RED', 7, 0), ('D4-1', 'RED', 8, 0)");
        Exec("insert into dbo.ShopTin (ShopTinID, DeliveryID) values ('R4', 'D4')");
        // Sales: two colours of one name in C1 two days ago, the wholesale customer ten days ago, C1 six
        // and seven days ago, C2 in January.
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted) values "
            "('K1', 'C1', dateadd(day, -2, cast(getdate() as date)), 1), "
            "('K2', 'C3', dateadd(day, -10, cast(getdate() as date)), 1), "
            "('K3', 'C1', dateadd(day, -6, cast(getdate() as date)), 1), "
            "('K4', 'C1', dateadd(day, -7, cast(getdate() as date)), 1), "
            "('K5', 'C2', '2024-01-05', 1), ('K6', 'C1', getdate(), 0)");
        Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('K1-1', 'K1', 'G1', 2, 80), ('K2-1', 'K2', 'G1', 1, 100), ('K3-1', 'K3', 'G1', 1, 80), "
            "('K4-1', 'K4', 'G1', 5, 80), ('K5-1', 'K5', 'G1', 1, 90), ('K6-1', 'K6', 'G1', 50, 80)");
        Exec(
            "insert into dbo.CheckDetail (CheckGoodsID, ColorID, S1, S2) values ('K1-1', 'RED', 1, 0), "
            "('K1-1', 'PNK', 1, 0), ('K2-1', 'RED', 0, 1), ('K3-1', 'RED', 1, 0), ('K4-1', 'RED', 5, 0), "
            "('K5-1', 'RED', 1, 0), ('K6-1', 'RED', 50, 0)");
        admin_ = LogIn("U1");
        other_ = LogIn("U2");
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    static std::vector<std::string> Rows(const Answer& a) {
        std::vector<std::string> out;
        for (const auto& row : a.data().as_array()) {
            std::string line;
            for (const char* k : {"item", "color", "size", "stock_qty", "sales_qty", "zt_qty"}) {
                const auto& v = row.at(k);
                line += (line.empty() && k == std::string_view("item") ? "" : "|") +
                        (v.is_string() ? std::string(v.as_string()) : zucommon::util::ToJson(v));
            }
            out.push_back(line);
        }
        return out;
    }
    std::string admin_, other_;
};

TEST_F(RptGoodsStockTsql, PlacesColoursAndSizesWithTotals) {
    const auto a = Post(RptGoodsRetailsalesStockList, R"({"goods_id":"G1","date_range":{}})", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_THAT(Rows(a), UnorderedElementsAre(
                             // shop C1 (its two colours of one name apart) and warehouse W2, both 一店
                             "一店|红|L|1|0|4", "一店|红|M|3|7|0", "一店|红|M|null|1|null", "一店|红|M|2|0|0",
                             "总仓|红|M|5|0|6", "旧仓|红|M|1|0|0", "二店|红|M|null|1|null",
                             // the wholesale customer: its sale, none of its stock
                             "批发客|红|L|null|1|null"));
    const auto& total = a.extra().at("total").as_object();
    EXPECT_EQ(zucommon::util::ToJson(total),
              R"({"stock":12,"zt_qty":10,"sales_qty_7days":3,"sales_qty_all":10,"sales_amount_all":830})");
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("sizes")), R"(["L","M"])");
}

TEST_F(RptGoodsStockTsql, PeriodFiltersAndRights) {
    // The period narrows the rows' sales only; the seven-day and all-time figures stay.
    const auto jan =
        Post(RptGoodsRetailsalesStockList,
             R"({"goods_id":"G1","date_range":{"dtype":9,"start":"2024-01-01","end":"2024-01-31"},)"
             R"("shops":["C2","C2"]})",
             admin_);
    ASSERT_EQ(jan.errcode(), 0) << jan.body;
    EXPECT_THAT(Rows(jan), UnorderedElementsAre("二店|红|M|null|1|null", "一店|红|M|2|0|0", "总仓|红|M|5|0|6",
                                                "旧仓|红|M|1|0|0"));
    EXPECT_EQ(jan.extra().at("total").at("sales_qty_all"), 1);
    // U2 sees shop C2 and warehouse W1 only.
    const auto other = Post(RptGoodsRetailsalesStockList, R"({"goods_id":"G1","date_range":{}})", other_);
    EXPECT_THAT(Rows(other), UnorderedElementsAre("二店|红|M|null|1|null", "总仓|红|M|5|0|6"));
    EXPECT_EQ(zucommon::util::ToJson(other.extra().at("total")),
              R"({"stock":5,"zt_qty":6,"sales_qty_7days":0,"sales_qty_all":1,"sales_amount_all":90})");
    // An unknown goods: nothing, totals 0.
    const auto none = Post(RptGoodsRetailsalesStockList, R"({"goods_id":"NOPE","date_range":{}})", admin_);
    EXPECT_EQ(none.body.find("\"data\":[]") != std::string::npos, true) << none.body;
    EXPECT_EQ(zucommon::util::ToJson(none.extra().at("sizes")), "[]");
}

TEST_F(RptGoodsStockTsql, BodyWithoutTheGoodsOrThePeriodIsRefused) {
    for (const char* body : {R"({"date_range":{}})", R"({"goods_id":"G1"})", "[1]"}) {
        const auto a = Post(RptGoodsRetailsalesStockList, body, admin_);
        EXPECT_EQ(a.errcode(), 400) << body;
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail
