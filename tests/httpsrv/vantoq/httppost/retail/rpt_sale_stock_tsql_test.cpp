// Sales beside stock on the T-SQL engine with the stand-in ERP: sales of the period per shop,
// current stock of shops and warehouses, the grouping by the chosen columns, all goods on request,
// the last purchase price and its right.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "httpsrv/vantoq/httppost/retail/post_rpt_sale_stock.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using zucommon::util::Json;

// Shops S1 (自营) and S2 (批发, sales but no stock shown), warehouse W1. Goods A and B sell and lie
// in stock, Z does neither, Q is shut out. U1 sees everything; U2 only shop S1 and has no price
// right.
class RptSaleStockTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables(
            {"DictSize",    "DictColor",   "GoodsColor",  "Goods",          "Customer", "Warehouse",
             "[Right]",     "RightCust",   "RightWare",   "RightBrand",     "Check",    "CheckGoods",
             "CheckDetail", "CheckL",      "CheckLGoods", "CheckLDetail",   "CStock",   "CStockDetail",
             "Stock",       "StockDetail", "Pureceipt",   "PureceiptGoods", "ShopTin",  "ShopTinGoods"},
            {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "rpttable"});
        Exec("insert into DictSize(Size_Class,[size],FieldName) values('C2','M1','S1'),('C2','M2','S2')");
        Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        Exec(
            "insert into Goods(Goods_No,Goods_Name,Size_Class,Brand,shutout) values('A',N'衬衫','C2','BR',0),"
            "('B',N'裤子','C2','BR',0),('Z',N'帽子','C2','BR',0),('Q',N'旧款','C2','BR',1)");
        Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED'),('B','RED')");
        Exec(
            "insert into Customer(Customer_ID,Abbrev,Mathod) "
            "values('S1',N'甲店',N'自营'),('S2',N'乙店',N'批发')");
        Exec("insert into Warehouse(Warehouse_No,Warehouse_Na) values('W1',N'总仓')");
        Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1),('U2','Clerk',0)");
        Exec("insert into " + App("ztuser") + "(id,isadmin) values('U1',1),('U2',0)");
        Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部'),('U2','S1')");
        Exec("insert into RightWare(UserNo,Warehouse_No) values('U1',N'全部'),('U2',N'全部')");
        Exec("insert into RightBrand(UserNo,Brand) values('U1',N'全部'),('U2',N'全部')");
        // Sales: K1 of S1 (3 of A), K2 of S2 (1 of A) in May; K3 not posted; K4 of S1 (4 of B) in April.
        Exec(
            "insert into [Check](CheckID,Customer_ID,CheckDate,Posted) values('K1','S1','2030-05-02',1),"
            "('K2','S2','2030-05-03',1),('K3','S1','2030-05-03',0),('K4','S1','2030-04-01',1)");
        Exec(
            "insert into CheckGoods(CheckGoodsID,CheckID,Goods_No) values('K101','K1','A'),('K201','K2','A'),"
            "('K301','K3','A'),('K401','K4','B')");
        Exec(
            "insert into CheckDetail(CheckGoodsID,ColorID,S1,S2) values('K101','RED',2,1),('K201','RED',1,0),"
            "('K301','RED',5,0),('K401','RED',0,4)");
        Exec("insert into CStock(StockCode,Customer_ID,Goods_No) values('C1','S1','A'),('C2','S2','A')");
        Exec("insert into CStockDetail(StockCode,ColorID,S1,S2) values('C1','RED',3,0),('C2','RED',9,0)");
        Exec("insert into Stock(StockCode,Warehouse_No,Goods_No) values('T1','W1','A'),('T2','W1','B')");
        Exec("insert into StockDetail(StockCode,ColorID,S1,S2) values('T1','RED',0,6),('T2','RED',-1,0)");
        // Purchases of A: W1 at 20 then 25 (99 not posted); S1 at 30.
        Exec(
            "insert into Pureceipt(PureceiptID,Warehouse_No,Receipt_Date,Posted,[Type]) values"
            "('P1','W1','2030-01-01',1,1),('P2','W1','2030-03-01',1,1),('P3','W1','2030-04-01',0,1)");
        Exec(
            "insert into PureceiptGoods(PureceiptGoodsID,PureceiptID,Goods_No,UnitPrice) values"
            "('P101','P1','A',20),('P201','P2','A',25),('P301','P3','A',99)");
        Exec(
            "insert into ShopTin(ShopTinID,TinShop,Tin_Date,Posted,[Type]) "
            "values('R1','S1','2030-02-01',1,3)");
        Exec(
            "insert into ShopTinGoods(ShopTinGoodsID,ShopTinID,Goods_No,UnitPrice) "
            "values('R101','R1','A',30)");
        LogIn("U1");
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    // The given keys of each row joined by "|", rows by ";"; a null as "-".
    static std::string Rows(const Answer& a, std::initializer_list<const char*> keys) {
        std::string out;
        for (const Json& row : a.data().as_array()) {
            std::string line;
            for (const char* key : keys) {
                const Json& v = row.at(key);
                line += (line.empty() ? "" : "|") +
                        (v.is_null()     ? std::string("-")
                         : v.is_string() ? std::string(v.as_string())
                                         : std::to_string(static_cast<int64_t>(v.to_number<double>())));
            }
            out += line + ";";
        }
        return out;
    }
    static constexpr const char* kMay = R"("date_range":{"dtype":9,"start":"2030-05-01","end":"2030-05-31"})";
};

TEST_F(RptSaleStockTsql, SalesBesideStockWithTheLastPurchasePrice) {
    const auto a =
        Post(RptSaleStockList,
             std::string(R"({"filter":{)") + kMay +
                 R"(},"extra":{"outitems":["item_type","item_code","goods_code","size","sale_qty",)"
                 R"("stock_qty","last_purprice"]}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_EQ(
        Rows(a, {"item_type", "item_code", "goods_code", "size", "sale_qty", "stock_qty", "last_purprice"}),
        "仓库|W1|A|M1|0|0|25;仓库|W1|A|M2|0|6|25;仓库|W1|B|M1|0|-1|-;仓库|W1|B|M2|0|0|-;"
        "店铺|S1|A|M1|2|3|30;店铺|S1|A|M2|1|0|30;店铺|S2|A|M1|1|0|-;店铺|S2|A|M2|0|0|-;");
    const auto& total = a.extra().at("total");
    EXPECT_EQ(total.at("sale_qty"), 4);
    EXPECT_EQ(total.at("stock_qty"), 8);
    EXPECT_EQ(total.at("rptcount"), 8);
    EXPECT_EQ(a.extra().at("showSn"), true);
}

TEST_F(RptSaleStockTsql, TheChosenColumnsGroupTheRows) {
    struct Case {
        std::string body, want;
    };
    const Case cases[] = {
        // No period: every posted sale; no stock column, so no warehouse rows.
        {R"({"extra":{"outitems":["goods_code","sale_qty"]}})", "A|4;B|4;"},
        {R"({"extra":{"outitems":["sale_qty"]}})", "-|8;"},
        // In May only A sold; with all goods B and Z come too, Q (shut out) never.
        {std::string(R"({"filter":{)") + kMay + R"(},"extra":{"outitems":["goods_code","sale_qty"]}})",
         "A|4;"},
        {std::string(R"({"filter":{"goods_show":1,)") + kMay +
             R"(},"extra":{"outitems":["goods_code","sale_qty"]}})",
         "A|4;B|0;Z|0;"},
        // The shop filters leave the warehouse rows alone.
        {R"({"filter":{"shops":["S2"]},"extra":{"outitems":["item_code","stock_qty"]}})", "W1|5;"},
    };
    for (const Case& c : cases) {
        const auto a = Post(RptSaleStockList, c.body);
        ASSERT_EQ(a.errcode(), 0) << a.body;
        const bool by_goods = c.body.find("goods_code") != std::string::npos;
        const bool by_item = c.body.find("item_code") != std::string::npos;
        const char* figure = c.body.find("stock_qty") != std::string::npos ? "stock_qty" : "sale_qty";
        std::string rows;
        for (const Json& row : a.data().as_array())
            rows += (by_goods  ? std::string(row.at("goods_code").as_string())
                     : by_item ? std::string(row.at("item_code").as_string())
                               : std::string("-")) +
                    "|" + std::to_string(row.at(figure).as_int64()) + ";";
        EXPECT_EQ(rows, c.want) << c.body;
    }
}

// Each filter narrows the rows it holds to, by its own column: a value that matches and one that does
// not. Over all days the rows are S1/A, S1/B, S2/A (sales), W1/A and W1/B (stock): A is of category
// CA, season SP and supplier V1; B of brand BR2, year 2031, maker MF and kind N1; S1 of region R1.
// Shop terms leave the warehouse rows alone, the warehouses the shops' rows, the period the stock.
TEST_F(RptSaleStockTsql, EachFilterNarrowsItsRows) {
    Exec("update Goods set Category='CA',Season='SP',Supply_No='V1' where Goods_No='A'");
    Exec("update Goods set Brand='BR2',[Year]='2031',manufacturer='MF',NewOld='N1' where Goods_No='B'");
    Exec("update Customer set Region='R1' where Customer_ID='S1'");
    struct Case {
        const char* filter;
        const char* rows;
    };
    const Case cases[] = {
        {"{}", "S1/A S1/B S2/A W1/A W1/B"},
        {R"({"keywords":"裤"})", "S1/B W1/B"},
        {R"({"keywords":"ZZ"})", ""},
        {R"({"date_range":{"dtype":9,"start":"2030-05-01","end":"2030-05-31"}})", "S1/A S2/A W1/A W1/B"},
        {R"({"date_range":{"dtype":9,"start":"2030-06-01","end":"2030-06-30"}})", "S1/A W1/A W1/B"},
        {R"({"warehouses":["W1"]})", "S1/A S1/B S2/A W1/A W1/B"},
        {R"({"warehouses":["W9"]})", "S1/A S1/B S2/A"},
        {R"({"shops":["S2"]})", "S2/A W1/A W1/B"},
        {R"({"shops":["S9"]})", "W1/A W1/B"},
        {R"({"opn_modes":["批发"]})", "S2/A W1/A W1/B"},
        {R"({"opn_modes":["直营"]})", "W1/A W1/B"},
        {R"({"regions":["R1"]})", "S1/A S1/B W1/A W1/B"},
        {R"({"regions":["R9"]})", "W1/A W1/B"},
        {R"({"goodses":["B"]})", "S1/B W1/B"},
        {R"({"goodses":["Z9"]})", ""},
        {R"({"brands":["BR2"]})", "S1/B W1/B"},
        {R"({"brands":["BX"]})", ""},
        {R"({"categories":["CA"]})", "S1/A S2/A W1/A"},
        {R"({"categories":["CX"]})", ""},
        {R"({"years":["2031"]})", "S1/B W1/B"},
        {R"({"years":["2029"]})", ""},
        {R"({"seasons":["SP"]})", "S1/A S2/A W1/A"},
        {R"({"seasons":["WI"]})", ""},
        {R"({"manufacturers":["MF"]})", "S1/B W1/B"},
        {R"({"manufacturers":["MX"]})", ""},
        {R"({"suppliers":["V1"]})", "S1/A S2/A W1/A"},
        {R"({"suppliers":["V9"]})", ""},
        {R"({"newolds":["N1"]})", "S1/B W1/B"},
        {R"({"newolds":["N9"]})", ""},
    };
    for (const Case& c : cases) {
        const auto a =
            Post(RptSaleStockList, std::string(R"({"limit":-1,"filter":)") + c.filter +
                                       R"(,"extra":{"outitems":["item_code","goods_code","sale_qty",)"
                                       R"("stock_qty"]}})");
        ASSERT_EQ(a.errcode(), 0) << c.filter << a.body;
        std::string rows;
        for (const Json& row : a.data().as_array())
            rows += (rows.empty() ? "" : " ") + std::string(row.at("item_code").as_string()) + "/" +
                    std::string(row.at("goods_code").as_string());
        EXPECT_EQ(rows, c.rows) << c.filter;
    }
}

TEST_F(RptSaleStockTsql, ThePriceNeedsItsKeysAndItsRight) {
    const auto refused = Post(RptSaleStockList, R"({"extra":{"outitems":["goods_code","last_purprice"]}})");
    EXPECT_EQ(refused.errcode(), 500);
    EXPECT_EQ(refused.errmsg(), "输出最近采购价必须同时输出货号，项目类型，项目编号");

    LogIn("U2");
    const auto clerk =
        Post(RptSaleStockList,
             R"({"extra":{"outitems":["item_type","item_code","goods_code","sale_qty","last_purprice"]}})");
    ASSERT_EQ(clerk.errcode(), 0) << clerk.body;
    EXPECT_THAT(clerk.body, ::testing::Not(::testing::HasSubstr("last_purprice")));
    EXPECT_EQ(Rows(clerk, {"item_code", "goods_code", "sale_qty"}), "S1|A|3;S1|B|4;");
    EXPECT_THAT(Post(RptSaleStockOutput, "").body, ::testing::Not(::testing::HasSubstr("last_purprice")));
    const auto form = Post(RptSaleStockFilterGet, "");
    ASSERT_EQ(form.errcode(), 0) << form.body;
    EXPECT_THAT(form.body, ::testing::Not(::testing::HasSubstr(R"("id":"suppliers")")));
    LogIn("U1");
    const auto all = Post(RptSaleStockFilterGet, "");
    for (const char* text : {R"("id":"suppliers")", R"("label":"销售日期")", R"("name":"所有货品")",
                             R"("query_api":"goods_base_newold.some")"})
        EXPECT_THAT(all.body, ::testing::HasSubstr(text));
    EXPECT_THAT(std::string(Post(RptSaleStockUIGet, "").data().at("footerWidget").as_string()),
                ::testing::HasSubstr("记录数:"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail
