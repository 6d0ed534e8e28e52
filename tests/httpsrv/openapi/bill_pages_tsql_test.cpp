// The bill-detail pages on the T-SQL engine: seeded bills of each kind with payments, fees and
// sizes, read through the route with a ticket as the mini-program makes it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/dbutil/erp.h"
#include "httpsrv/openapi/post_bill.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/cipher.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::openapi {
namespace {

using zucommon::util::Json;
using zucommon::util::JsonObject;

class BillPagesTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure() || seeded_) return;
        seeded_ = true;
        EmptyTables({"DictSize",
                     "Goods",
                     "GoodsColor",
                     "DictColor",
                     "Customer",
                     "Warehouse",
                     "Supply",
                     "BuisnessMan",
                     "Delivery",
                     "DeliveryGoods",
                     "DeliveryDetail",
                     "Sorting",
                     "SortingGoods",
                     "SortingDetail",
                     "Pureceipt",
                     "PureceiptGoods",
                     "PuReceiptDetail",
                     "PuReceiptSSGoods",
                     "PuReceiptSSDetail",
                     "Orders",
                     "OrderGoods",
                     "OrderDetail",
                     "Payment",
                     "Charges",
                     "HReceivable",
                     "[Check]",
                     "CheckL",
                     "CheckGoods",
                     "CheckLGoods",
                     "CheckDetail",
                     "CheckLDetail",
                     "CheckPay",
                     "RetailPayment",
                     "ShopTin",
                     "ShopTinGoods",
                     "ShopTinDetail",
                     "ShopTinSSGoods",
                     "ShopTinSSDetail",
                     "Dealereturn",
                     "DealereturnGoods",
                     "DealereturnDetail",
                     "Purchase",
                     "PurchaseGoods",
                     "PurchaseDetail"});
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName,DisplayIndex) values('C3',?,?,?)",
                      std::string(1, "SML"[k - 1]), "S" + std::to_string(k), k);
        Db().Exec("insert into DictSize(Size_Class,[size],FieldName,DisplayIndex) values('C2','F','S1',1)");
        Db().Exec(
            "insert into Goods(Goods_No,Goods_Name,Size_Class,UnitPrice,DpPrice5) values"
            "('A',N'衬衫','C3',100,80),('B',N'围巾','C2',60,null)");
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红'),('BLU',N'蓝')");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED'),('A','BLU'),('B','RED')");
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,abbrev,Mathod,DpPriceType) values"
            "('C1',N'一号客户',N'一号',N'批发',null),('C2',N'自营店',N'自营',N'自营',N'吊牌价5')");
        Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na) values('W1',N'总仓')");
        Db().Exec("insert into Supply(Supply_No,Supply_Na,Supply_Abv) values('SP1',N'供应商一',N'供一')");
        Db().Exec("insert into BuisnessMan(BuisnessManID,Name) values('BM1',N'张三')");
        // A fee before everything else: 1000 owed by C1.
        Db().Exec(
            "insert into Charges(Charge_No,Customer_ID,Charge_Date,Item,Amount,Posted,PostedDate) "
            "values('F0','C1','2030-01-01',N'运费',1000,1,'2030-01-01 09:00:00')");

        // Sale outbound D1 of C1: A 2 S at 50 and A 7 L at 40 on two lines; 300 cash, 5 rounded off,
        // 20 express, posted with its audit; an unposted payment that does not count.
        Db().Exec(
            "insert into Delivery(DeliveryID,Customer_ID,Warehouse_No,Delivery_Date,[Type],Posted,PostedDate,"
            "Saleman,[Mode],Remark) values('D1','C1','W1','2030-05-02',1,1,'2030-05-02 10:00:00',N'王五',"
            "N'发货',N'第一行' + char(10) + N'第二行')");
        Db().Exec(
            "insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity,UnitPrice,Explain) values"
            "('DG1','D1','A',2,50,N'加急'),('DG2','D1','A',7,40,null)");
        Db().Exec(
            "insert into DeliveryDetail(DeliveryGoodsID,ColorID,Long,S1,S2,S3) values"
            "('DG1','RED','0',2,0,0),('DG2','BLU','0',0,0,7)");
        Db().Exec(
            "insert into Payment(Payment_No,Customer_ID,Received_Date,Payment,Amount,DeliveryID,Posted,"
            "PostedDate) values"
            "('P1','C1','2030-05-03',N'现金',300,'D1',1,'2030-05-02 10:00:00'),"
            "('P2','C1','2030-05-03',N'现金',99,'D1',0,null)");
        Db().Exec(
            "insert into Charges(Charge_No,Customer_ID,Charge_Date,Item,Amount,Posted,DeliveryID,PostedDate) "
            "values('F1','C1','2030-05-03',N'抹零',-5,1,'D1','2030-05-02 10:00:00'),"
            "('F2','C1','2030-05-03',N'快递费',20,1,'D1','2030-05-02 10:00:00')");
        // Sale outbound D2 of the self-run C2: priced at its tag price 5.
        Db().Exec(
            "insert into Delivery(DeliveryID,Customer_ID,Warehouse_No,Delivery_Date,Posted) "
            "values('D2','C2','W1','2030-05-02',0)");
        Db().Exec(
            "insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity,UnitPrice) "
            "values('DG3','D2','A',1,50)");
        Db().Exec(
            "insert into DeliveryDetail(DeliveryGoodsID,ColorID,Long,S1,S2,S3) "
            "values('DG3','RED','0',0,1,0)");
        // Distribution S1 of C1 with a 20 express fee, unaudited.
        Db().Exec(
            "insert into "
            "Sorting(SortingID,Customer_ID,Warehouse_No,Sorting_Date,Posted,[Type],Saleman,Remark) "
            "values('S1','C1','W1','2030-05-04',0,N'补货',N'王五',N'x' + char(10) + N'y')");
        Db().Exec(
            "insert into SortingGoods(SortingGoodsID,SortingID,Goods_No,Quantity,UnitPrice) "
            "values('SG1','S1','B',3,30)");
        Db().Exec("insert into SortingDetail(SortingGoodsID,ColorID,Long,S1) values('SG1','RED','0',3)");
        Db().Exec(
            "insert into Charges(Charge_No,Customer_ID,Charge_Date,Item,Amount,Posted,SortingID,PostedDate) "
            "values('F3','C1','2030-05-04',N'快递费',20,1,'S1','2030-05-04 09:00:00')");
        // Customer return R1 of C1: 2 A at 45 (1 A on the 635 tables), 50 refunded.
        Db().Exec(
            "insert into Pureceipt(PureceiptID,Customer_ID,Receipt_Date,[Type],Posted,PostedDate,PriceType,"
            "Saleman,Remark) values('R1','C1','2030-05-02',3,1,'2030-05-02 "
            "11:00:00',N'批发价',N'王五',N'退')");
        Db().Exec(
            "insert into PuReceiptSSGoods(PuReceiptSSGoodsID,PureceiptID,Goods_No,Quantity,UnitPrice,"
            "BalancePrice) values('RS1','R1','A',2,100,45)");
        Db().Exec(
            "insert into PuReceiptSSDetail(PuReceiptSSGoodsID,ColorID,Long,S1) values('RS1','RED','0',2)");
        Db().Exec(
            "insert into PureceiptGoods(PureceiptGoodsID,PureceiptID,Goods_No,Quantity,UnitPrice,"
            "BalancePrice) values('RG1','R1','A',1,100,45)");
        Db().Exec("insert into PuReceiptDetail(PuReceiptGoodsID,ColorID,Long,S3) values('RG1','RED','0',1)");
        Db().Exec(
            "insert into Payment(Payment_No,Customer_ID,Received_Date,Payment,Amount,PureceiptID,Posted,"
            "PostedDate) values('P3','C1','2030-05-03',N'现金',-50,'R1',1,'2030-05-02 11:00:00')");
        // Return R2 of the self-run C2: priced at the tag price, no money.
        Db().Exec(
            "insert into Pureceipt(PureceiptID,Customer_ID,Receipt_Date,[Type],Posted,PriceType) "
            "values('R2','C2','2030-05-02',3,0,N'零售价')");
        Db().Exec(
            "insert into PuReceiptSSGoods(PuReceiptSSGoodsID,PureceiptID,Goods_No,Quantity,UnitPrice,"
            "BalancePrice) values('RS2','R2','A',1,100,45)");
        Db().Exec(
            "insert into PuReceiptSSDetail(PuReceiptSSGoodsID,ColorID,Long,S2) values('RS2','BLU','0',1)");
        // Order O1 of the self-run C2: its own prices in the totals, the tag price as unit price.
        Db().Exec(
            "insert into Orders(OrderID,Customer_ID,Order_Date,Posted,[Type],Saleman,Remark) "
            "values('O1','C2','2030-05-02',0,N'期货',N'王五',null)");
        Db().Exec(
            "insert into OrderGoods(OrderGoodsID,OrderID,Goods_No,Quantity,UnitPrice) "
            "values('OG1','O1','A',4,70)");
        Db().Exec("insert into OrderDetail(OrderGoodsID,ColorID,Long,S1,S3) values('OG1','RED','0',1,3)");
        // A receipt of 300 and a fee of 50 of C1.
        Db().Exec(
            "insert into "
            "Payment(Payment_No,Customer_ID,Received_Date,Payment,Amount,Posted,PostedDate,Remarks) "
            "values('PAY1','C1','2030-05-05',N'银行',300,1,'2030-05-05 09:00:00',N'五月')");
        Db().Exec(
            "insert into Charges(Charge_No,Customer_ID,Charge_Date,Item,Amount,Posted,PostedDate) "
            "values('FEE1','C1','2030-05-05',N'运费',50,1,'2030-05-05 09:00:00')");
        // A retail bill of the self-run shop C2 paid in two ways with 2 change, and one paid 0.
        Db().Exec(
            "insert into [Check](CheckID,Customer_ID,CheckDate,Posted,PostedDate,BuisnessManID,Remark) "
            "values('CK1','C2','2030-05-02',1,'2030-05-02 12:00:00','BM1',N'r' + char(10) + N's')");
        Db().Exec(
            "insert into CheckGoods(CheckGoodsID,CheckID,Goods_No,Quantity,DiscountPrice,UnitPrice) "
            "values('CKG1','CK1','A',1,88,100)");
        Db().Exec("insert into CheckDetail(CheckGoodsID,ColorID,Long,S2) values('CKG1','RED','0',1)");
        Db().Exec("insert into RetailPayment(PaymentID,PaymentName) values('01',N'现金'),('02',N'微信')");
        Db().Exec(
            "insert into CheckPay(CheckID,PaymentID,PayMoney,Balance) values"
            "('CK1','01',50,0),('CK1','02',40,2),('CK1','03',0,0)");
        // A retail bill of the franchised C1, kept in CheckL: no change, the goods' own price.
        Db().Exec(
            "insert into CheckL(CheckID,Customer_ID,CheckDate,Posted) values('CK2','C1','2030-05-03',0)");
        Db().Exec(
            "insert into CheckLGoods(CheckGoodsID,CheckID,Goods_No,Quantity,DiscountPrice,UnitPrice) "
            "values('CKG2','CK2','B',2,55,60)");
        Db().Exec("insert into CheckLDetail(CheckGoodsID,ColorID,Long,S1) values('CKG2','RED','0',2)");
        Db().Exec("insert into CheckPay(CheckID,PaymentID,PayMoney,Balance) values('CK2','01',110,0)");
        // A shop receipt and a shop return of C2 from W1.
        Db().Exec(
            "insert into ShopTin(ShopTinID,TinShop,FmWarehouse_No,Tin_Date,Posted,BuisnessManID,Remark) "
            "values('T1','C2','W1','2030-05-02',0,'BM1',N'a' + char(10) + N'b')");
        Db().Exec(
            "insert into ShopTinSSGoods(ShopTinSSGoodsID,ShopTinID,Goods_No,Quantity,UnitPrice) "
            "values('TS1','T1','B',2,60)");
        Db().Exec("insert into ShopTinSSDetail(ShopTinSSGoodsID,ColorID,Long,S1) values('TS1','RED','0',2)");
        Db().Exec(
            "insert into ShopTinGoods(ShopTinGoodsID,ShopTinID,Goods_No,Quantity,UnitPrice) "
            "values('TG1','T1','B',5,60)");
        Db().Exec("insert into ShopTinDetail(ShopTinGoodsID,ColorID,Long,S1) values('TG1','RED','0',5)");
        Db().Exec(
            "insert into Dealereturn(DealereturnID,Customer_ID,Warehouse_No,Return_Date,Posted) "
            "values('DR1','C2','W1','2030-05-02',0)");
        Db().Exec(
            "insert into DealereturnGoods(DealereturnGoodsID,DealereturnID,Goods_No,Quantity,UnitPrice) "
            "values('DRG1','DR1','B',1,60)");
        Db().Exec(
            "insert into DealereturnDetail(DealereturnGoodsID,ColorID,Long,S1) values('DRG1','RED','0',1)");
        // A purchase order of 5 A at 55 with a supplier.
        Db().Exec(
            "insert into [Purchase](Purchase_ID,Supply_No,Purch_Date,Posted,Remark) "
            "values('PU1','SP1','2030-05-01',0,N'首单')");
        Db().Exec(
            "insert into PurchaseGoods(PurchaseGoodsID,Purchase_ID,Goods_No,Quantity,Price) "
            "values('PG1','PU1','A',5,55)");
        Db().Exec("insert into PurchaseDetail(PurchaseGoodsID,ColorID,Long,S1) values('PG1','RED','0',5)");
    }
    static inline bool seeded_ = false;

    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    void UseErp(const std::string& version, bool hide_price = false) {
        Configure([&](common::config::Config& c) {
            c.custom.erp_version = version;
            c.custom.dorvelmp_hide_unit_price = hide_price;
        });
        common::dbutil::SetErpVersionForTest(std::nullopt);
    }

    Answer Page(const std::string& bill_type, const std::string& bill_id) {
        const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                httpsrv::vantoq::httpbase::GateNow().time_since_epoch())
                                .count();
        const std::string plain = R"({"appkey":"mp","timestamp":)" + std::to_string(now) + R"(,"bill_id":")" +
                                  bill_id + R"(","bill_type":")" + bill_type + R"("})";
        const std::string ticket =
            zucommon::util::AesBase64EncodeBase(plain, zucommon::util::GetMD5String("shop1tok123456"));
        return PostRoute(
            Ticket<MpBillDetailGet, kBillTicket>,
            R"({"ticket":")" + ticket + R"(","appkey":"mp","timestamp":")" + std::to_string(now) + R"("})");
    }

    // The content as text: one line per block, "sheet[round][margin] label=value|…;…" or "goods".
    // The pay lines come in no fixed order: their sheet is shown with its cells sorted.
    static std::string Layout(const JsonObject& page) {
        std::string out;
        bool after_goods = false;
        for (const Json& b : page.at("content").as_array()) {
            const JsonObject& block = b.as_object();
            if (block.at("type").as_string() == "goodsDetail") {
                out += "goods\n";
                after_goods = true;
                continue;
            }
            out += "sheet";
            const Json* r = block.if_contains("round");
            if (r) out += zucommon::util::ToJson(*r);
            if (const Json* m = block.if_contains("margin")) out += zucommon::util::ToJson(*m);
            std::vector<std::string> cells;
            std::vector<size_t> widths;
            for (const Json& row : block.at("content").as_array()) {
                widths.push_back(row.as_object().at("content").as_array().size());
                for (const Json& cell : row.as_object().at("content").as_array())
                    cells.push_back(std::string(cell.as_object().at("label").as_string()) + "=" +
                                    std::string(cell.as_object().at("value").as_string()) + "|");
            }
            const bool pay = (after_goods || page.find("rawData") == page.end()) && r == nullptr &&
                             cells.size() > 0 && !cells[0].starts_with("单号: ") &&
                             !cells[0].starts_with("上单");
            if (pay) std::sort(cells.begin(), cells.end());
            size_t at = 0;
            for (size_t w : widths) {
                out += " ";
                for (size_t k = 0; k < w; ++k)
                    out += cells[at++];
            }
            out += "\n";
        }
        return out;
    }

    // The goods as text: "code price unit_price remark [colour size qty ordidx,…]" per entry.
    static std::string Goods(const JsonObject& page) {
        std::string out;
        for (const Json& g : page.at("rawData").as_object().at("detail").as_array()) {
            const JsonObject& o = g.as_object();
            out += std::string(o.at("code").as_string()) + " " + zucommon::util::ToJson(o.at("price")) + " " +
                   zucommon::util::ToJson(o.at("unit_price")) + " " +
                   std::string(o.at("remark").as_string()) + " [";
            for (const Json& c : o.at("detail").as_array()) {
                const JsonObject& cell = c.as_object();
                out += std::string(cell.at("color_name").as_string()) +
                       std::string(cell.at("size_name").as_string()) +
                       zucommon::util::ToJson(cell.at("quantity")) + "#" +
                       zucommon::util::ToJson(cell.at("size_ordidx")) + ",";
            }
            out += "]\n";
        }
        return out;
    }
};

TEST_F(BillPagesTsql, SaleOutboundOfAnOrdinaryCustomer) {
    UseErp("");
    const auto a = Page("批发", "D1");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    const JsonObject& page = a.data().as_object();
    EXPECT_EQ(page.at("title").as_string(), "仓库出货单");
    // Third generation: the balance brought forward is what was posted before the audit, the fee
    // of 1000 (neither the bill's own 380 nor the return dated before it but posted after); the bill
    // adds 380 + 20 express - 300 - 5 = 95.
    // The pay lines: the posted cash only, the rounding-off shown as given back, the express fee.
    EXPECT_EQ(Layout(page),
              "sheet 单号: =D1|=出货| 销售: =王五|=2030-05-02| 审核日期: =2030-05-02 10:00:00|=发货|\n"
              "sheet[3,3,0,0] 客户: =C1 一号客户|\n"
              "sheet[0,0,3,3][32,2,32,0] 备注: =第一行\n第二行|\n"
              "goods\n"
              "sheet[3,3,0,0] 总数量: =9|总金额: =380|\n"
              "sheet[0,0,3,3][32,4,32,0] 上单欠款: =1000|本单应收: =400| 本单实收: =300|累计欠款: =1095|\n"
              "sheet 快递费: =20|抹零: =5| 现金: =300|\n");
    // One goods on two lines: each line with its own cells.
    EXPECT_EQ(Goods(page), "A 50 100 加急 [红S2#1,红M0#2,红L0#3,]\nA 40 100  [蓝S0#1,蓝M0#2,蓝L7#3,]\n");
    EXPECT_EQ(zucommon::util::ToJson(page.at("rawData").as_object().at("sizes")),
              R"([{"id":"C3","sizes":["S","M","L"]}])");
    EXPECT_TRUE(page.at("showFooter").as_bool() && page.at("downloadImg").as_bool() &&
                page.at("toggleStyle").as_bool());
    EXPECT_EQ(zucommon::util::ToJson(page.at("style")),
              R"({"sheetPadding":[24,0,24,24],"rowClass":"flex-row-center-between mt-16"})");
}

// Each kind, for ordinary and self-run customers, on the three ERP generations: the sheets, then
// the goods and size groups. Self-run customers get no money sheets and their tag price (吊牌价5:
// DpPrice5, 0 for a goods without one); the hide switch zeroes unit_price except on the purchase
// page; "635" reads the first-generation line tables of returns and shop receipts. On "635" and
// "820" the debt after a bill is the customer's receivable now, which the bills of the set, dated
// after today, do not reach yet: 0, and the debt before it that less what the bill adds.
TEST_F(BillPagesTsql, EachKindGenerationAndCustomer) {
    struct Case {
        const char* erp;
        bool hide;
        const char* type;
        const char* id;
        std::string want;
    };
    const Case cases[] = {
        {"", false, "shop_retailsale", "CK2",
         "sheet 单号: =CK2|=零售| 销售: =|=2030-05-03| 审核日期: =|\n"
         "sheet[3,3,0,0] 店铺: =C1 一号客户|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =2|总金额: =110|\n"
         "sheet 现金: =110|\n"
         "B 55 60  [红F2#1,]\n"
         "[{\"id\":\"C2\",\"sizes\":[\"F\"]}]\n"},
        {"635", false, "出货", "D1",
         "sheet 单号: =D1|=出货| 销售: =王五|=2030-05-02| 审核日期: =2030-05-02 10:00:00|=发货|\n"
         "sheet[3,3,0,0] 客户: =C1 一号客户|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =第一行\n第二行|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =9|总金额: =380|\n"
         "sheet[0,0,3,3][32,4,32,0] 上单欠款: =-95|本单应收: =400| 本单实收: =300|累计欠款: =0|\n"
         "sheet 快递费: =20|抹零: =5| 现金: =300|\n"
         "A 50 100 加急 [红S2#1,红M0#2,红L0#3,]\n"
         "A 40 100  [蓝S0#1,蓝M0#2,蓝L7#3,]\n"
         "[{\"id\":\"C3\",\"sizes\":[\"S\",\"M\",\"L\"]}]\n"},
        {"", false, "退货", "R2",
         "sheet 单号: =R2|=退货| 销售: =|=2030-05-02| 审核日期: =|=零售价|\n"
         "sheet[3,3,0,0] 客户: =C2 自营店|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =1|总金额: =80|\n"
         "A 80 80  [蓝Snull#1,蓝M1#2,蓝Lnull#3,]\n"
         "[{\"id\":\"C3\",\"sizes\":[\"S\",\"M\",\"L\"]}]\n"},
        {"", false, "出货", "D2",
         "sheet 单号: =D2|=出货| 销售: =|=2030-05-02| 审核日期: =|=|\n"
         "sheet[3,3,0,0] 客户: =C2 自营店|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =1|总金额: =80|\n"
         "A 80 80  [红S0#1,红M1#2,红L0#3,]\n"
         "[{\"id\":\"C3\",\"sizes\":[\"S\",\"M\",\"L\"]}]\n"},
        {"", true, "出货", "D2",
         "sheet 单号: =D2|=出货| 销售: =|=2030-05-02| 审核日期: =|=|\n"
         "sheet[3,3,0,0] 客户: =C2 自营店|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =1|总金额: =80|\n"
         "A 80 0  [红S0#1,红M1#2,红L0#3,]\n"
         "[{\"id\":\"C3\",\"sizes\":[\"S\",\"M\",\"L\"]}]\n"},
        {"820", false, "出货", "D1",
         "sheet 单号: =D1|=出货| 销售: =王五|=2030-05-02| 审核日期: =2030-05-02 10:00:00|=发货|\n"
         "sheet[3,3,0,0] 客户: =C1 一号客户|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =第一行\n第二行|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =9|总金额: =380|\n"
         "sheet[0,0,3,3][32,4,32,0] 上单欠款: =-95|本单应收: =400| 本单实收: =300|累计欠款: =0|\n"
         "sheet 快递费: =20|抹零: =5| 现金: =300|\n"
         "A 50 100 加急 [红S2#1,红M0#2,红L0#3,]\n"
         "A 40 100  [蓝S0#1,蓝M0#2,蓝L7#3,]\n"
         "[{\"id\":\"C3\",\"sizes\":[\"S\",\"M\",\"L\"]}]\n"},
        {"", false, "配货", "S1",
         "sheet 单号: =S1|=配货| 销售: =王五|=2030-05-04| 审核日期: =|=补货|\n"
         "sheet[3,3,0,0] 客户: =C1 一号客户|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =x y|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =3|总金额: =90|\n"
         "sheet[0,0,3,3][32,4,32,0] 上单欠款: =0|本单应收: =110| 本单实收: =0|累计欠款: =110|\n"
         "sheet 快递费: =20|\n"
         "B 30 60  [红F3#1,]\n"
         "[{\"id\":\"C2\",\"sizes\":[\"F\"]}]\n"},
        {"635", false, "配货", "S1",
         "sheet 单号: =S1|=配货| 销售: =王五|=2030-05-04| 审核日期: =|=补货|\n"
         "sheet[3,3,0,0] 客户: =C1 一号客户|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =x y|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =3|总金额: =90|\n"
         "sheet[0,0,3,3][32,4,32,0] 上单欠款: =-110|本单应收: =110| 本单实收: =0|累计欠款: =0|\n"
         "sheet 快递费: =20|\n"
         "B 30 60  [红F3#1,]\n"
         "[{\"id\":\"C2\",\"sizes\":[\"F\"]}]\n"},
        {"", false, "退货", "R1",
         "sheet 单号: =R1|=退货| 销售: =王五|=2030-05-02| 审核日期: =2030-05-02 11:00:00|=批发价|\n"
         "sheet[3,3,0,0] 客户: =C1 一号客户|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =退|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =2|总金额: =90|\n"
         "sheet[0,0,3,3][32,4,32,0] 上单欠款: =1095|累计欠款: =1055|\n"
         "sheet 现金: =-50|\n"
         "A 45 100  [红S2#1,红Mnull#2,红Lnull#3,]\n"
         "[{\"id\":\"C3\",\"sizes\":[\"S\",\"M\",\"L\"]}]\n"},
        {"635", false, "退货", "R1",
         "sheet 单号: =R1|=退货| 销售: =王五|=2030-05-02| 审核日期: =2030-05-02 11:00:00|=批发价|\n"
         "sheet[3,3,0,0] 客户: =C1 一号客户|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =退|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =1|总金额: =45|\n"
         "sheet[0,0,3,3][32,4,32,0] 上单欠款: =-5|累计欠款: =0|\n"
         "sheet 现金: =-50|\n"
         "A 45 100  [红Snull#1,红Mnull#2,红L1#3,]\n"
         "[{\"id\":\"C3\",\"sizes\":[\"S\",\"M\",\"L\"]}]\n"},
        {"820", false, "sale_inbound_return", "R1",
         "sheet 单号: =R1|=退货| 销售: =王五|=2030-05-02| 审核日期: =2030-05-02 11:00:00|=批发价|\n"
         "sheet[3,3,0,0] 客户: =C1 一号客户|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =退|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =2|总金额: =90|\n"
         "sheet[0,0,3,3][32,4,32,0] 上单欠款: =40|累计欠款: =0|\n"
         "sheet 现金: =-50|\n"
         "A 45 100  [红S2#1,红Mnull#2,红Lnull#3,]\n"
         "[{\"id\":\"C3\",\"sizes\":[\"S\",\"M\",\"L\"]}]\n"},
        {"", false, "order", "O1",
         "sheet 单号: =O1|=期货| 销售: =王五|=2030-05-02| 审核日期: =|\n"
         "sheet[3,3,0,0] 客户: =C2 自营店|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =4|总金额: =280|\n"
         "A 70 80  [红S1#1,红Mnull#2,红L3#3,]\n"
         "[{\"id\":\"C3\",\"sizes\":[\"S\",\"M\",\"L\"]}]\n"},
        {"", false, "回款", "PAY1",
         "sheet 单号: =PAY1|=银行| 日期: =2030-05-05|金额: =300| 审核日期: =2030-05-05 09:00:00|\n"
         "sheet[3,3,0,0] 客户: =C1 一号客户|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =五月|\n"
         "sheet 上单欠款: =1065|本单回款: =300| 累计欠款: =765|\n"},
        {"820", false, "receipt", "PAY1",
         "sheet 单号: =PAY1|=银行| 日期: =2030-05-05|金额: =300| 审核日期: =2030-05-05 09:00:00|\n"
         "sheet[3,3,0,0] 客户: =C1 一号客户|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =五月|\n"
         "sheet 上单欠款: =300|本单回款: =300| 累计欠款: =0|\n"},
        {"", false, "费用", "FEE1",
         "sheet 单号: =FEE1|=运费| 日期: =2030-05-05|金额: =50| 审核日期: =2030-05-05 09:00:00|\n"
         "sheet[3,3,0,0] 客户: =C1 一号客户|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =|\n"
         "sheet 上单欠款: =1065|本单欠款: =50| 累计欠款: =1115|\n"},
        {"635", false, "receivable_fee", "FEE1",
         "sheet 单号: =FEE1|=运费| 日期: =2030-05-05|金额: =50| 审核日期: =2030-05-05 09:00:00|\n"
         "sheet[3,3,0,0] 客户: =C1 一号客户|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =|\n"
         "sheet 上单欠款: =-50|本单欠款: =50| 累计欠款: =0|\n"},
        {"", false, "shop_retailsale", "CK1",
         "sheet 单号: =CK1|=零售| 销售: =张三|=2030-05-02| 审核日期: =2030-05-02 12:00:00|\n"
         "sheet[3,3,0,0] 店铺: =C2 自营店|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =r\ns|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =1|总金额: =88|\n"
         "sheet 微信: =40|找零: =2| 现金: =50|\n"
         "A 88 80  [红Snull#1,红M1#2,红Lnull#3,]\n"
         "[{\"id\":\"C3\",\"sizes\":[\"S\",\"M\",\"L\"]}]\n"},
        {"", false, "shop_receive", "T1",
         "sheet 单号: =T1|=店铺收货| 业务员: =张三|=2030-05-02| 审核日期: =|\n"
         "sheet[3,3,0,0] 店铺: =C2 自营店|\n"
         "sheet[3,3,0,0] 仓库: =W1 总仓|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =a b|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =2|总金额: =120|\n"
         "B 60 0  [红F2#1,]\n"
         "[{\"id\":\"C2\",\"sizes\":[\"F\"]}]\n"},
        {"635", false, "shop_receive", "T1",
         "sheet 单号: =T1|=店铺收货| 业务员: =张三|=2030-05-02| 审核日期: =|\n"
         "sheet[3,3,0,0] 店铺: =C2 自营店|\n"
         "sheet[3,3,0,0] 仓库: =W1 总仓|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =a b|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =5|总金额: =300|\n"
         "B 60 0  [红F5#1,]\n"
         "[{\"id\":\"C2\",\"sizes\":[\"F\"]}]\n"},
        {"", false, "shop_return", "DR1",
         "sheet 单号: =DR1|=店铺退货| 业务员: =|=2030-05-02| 审核日期: =|\n"
         "sheet[3,3,0,0] 店铺: =C2 自营店|\n"
         "sheet[3,3,0,0] 仓库: =W1 总仓|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =1|总金额: =60|\n"
         "B 60 0  [红F1#1,]\n"
         "[{\"id\":\"C2\",\"sizes\":[\"F\"]}]\n"},
        {"", true, "purchase", "PU1",
         "sheet 单号: =PU1| 单据日期: =2030-05-01|审核日期: =|\n"
         "sheet[3,3,0,0] 供应商: =SP1 供一|\n"
         "sheet[0,0,3,3][32,2,32,0] 备注: =首单|\n"
         "goods\n"
         "sheet[3,3,0,0] 总数量: =5|总金额: =275|\n"
         "A 55 100  [红S5#1,红Mnull#2,红Lnull#3,]\n"
         "[{\"id\":\"C3\",\"sizes\":[\"S\",\"M\",\"L\"]}]\n"},
    };
    for (const Case& c : cases) {
        UseErp(c.erp, c.hide);
        const auto a = Page(c.type, c.id);
        ASSERT_EQ(a.errcode(), 0) << c.type << " " << c.id << ": " << a.body;
        const JsonObject& page = a.data().as_object();
        std::string got = Layout(page);
        if (const Json* raw = page.if_contains("rawData"))
            got += Goods(page) + zucommon::util::ToJson(raw->as_object().at("sizes")) + "\n";
        EXPECT_EQ(got, c.want) << c.erp << " " << c.type << " " << c.id;
        const bool money_page =
            std::string_view(c.id).starts_with("PAY") || std::string_view(c.id).starts_with("FEE");
        EXPECT_EQ(page.contains("showFooter"), !money_page) << c.id;
        EXPECT_EQ(page.contains("rawData"), !money_page) << c.id;
    }
}

// The debts of a customer's delivery of 1300, receipt of 300 and fee of 50 on three days before
// today: on "635" and "820" the debt after each is the current receivable, 1050, and the debt
// before it that less what the bill adds; on the third generation the balance brought forward to
// each bill's audit, and that with the bill.
TEST_F(BillPagesTsql, DebtsOfEachGeneration) {
    Db().Exec(
        "insert into Customer(Customer_ID,Customer_Na,abbrev,Mathod) "
        "values('HC1',N'欠款客户',N'欠',N'批发')");
    Db().Exec(
        "insert into Delivery(DeliveryID,Customer_ID,Warehouse_No,Delivery_Date,[Type],Posted,PostedDate) "
        "values('HD1','HC1','W1','2025-12-10',1,1,'2025-12-10 10:00:00')");
    Db().Exec(
        "insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity,UnitPrice) "
        "values('HDG1','HD1','A',13,100)");
    Db().Exec("insert into DeliveryDetail(DeliveryGoodsID,ColorID,Long,S1) values('HDG1','RED','0',13)");
    Db().Exec(
        "insert into Payment(Payment_No,Customer_ID,Received_Date,Payment,Amount,Posted,PostedDate) "
        "values('HPAY1','HC1','2025-12-15',N'银行',300,1,'2025-12-15 10:00:00')");
    Db().Exec(
        "insert into Charges(Charge_No,Customer_ID,Charge_Date,Item,Amount,Posted,PostedDate) "
        "values('HFEE1','HC1','2025-12-16',N'运费',50,1,'2025-12-16 10:00:00')");
    const auto debts = [&](const char* type, const char* id) {
        const auto a = Page(type, id);
        EXPECT_EQ(a.errcode(), 0) << type << " " << id << ": " << a.body;
        if (a.errcode() != 0) return std::string();
        const std::string layout = Layout(a.data().as_object());
        const size_t at = layout.find("上单欠款");
        return at == std::string::npos ? layout : layout.substr(at, layout.find('\n', at) - at);
    };
    struct Case {
        const char* erp;
        std::string delivery, receipt, fee;
    };
    const Case cases[] = {
        {"635", "上单欠款: =-250|本单应收: =1300| 本单实收: =0|累计欠款: =1050|",
         "上单欠款: =1350|本单回款: =300| 累计欠款: =1050|",
         "上单欠款: =1000|本单欠款: =50| 累计欠款: =1050|"},
        {"820", "上单欠款: =-250|本单应收: =1300| 本单实收: =0|累计欠款: =1050|",
         "上单欠款: =1350|本单回款: =300| 累计欠款: =1050|",
         "上单欠款: =1000|本单欠款: =50| 累计欠款: =1050|"},
        {"", "上单欠款: =0|本单应收: =1300| 本单实收: =0|累计欠款: =1300|",
         "上单欠款: =1300|本单回款: =300| 累计欠款: =1000|",
         "上单欠款: =1000|本单欠款: =50| 累计欠款: =1050|"},
    };
    for (const Case& c : cases) {
        UseErp(c.erp);
        EXPECT_EQ(debts("出货", "HD1"), c.delivery) << c.erp;
        EXPECT_EQ(debts("receipt", "HPAY1"), c.receipt) << c.erp;
        EXPECT_EQ(debts("receivable_fee", "HFEE1"), c.fee) << c.erp;
        std::printf("ERP \"%s\": delivery %s\n            receipt %s\n            fee %s\n", c.erp,
                    debts("出货", "HD1").c_str(), debts("receipt", "HPAY1").c_str(),
                    debts("receivable_fee", "HFEE1").c_str());
    }
}

TEST_F(BillPagesTsql, AbbreviationAndPictureSettings) {
    UseErp("");
    Configure([](common::config::Config& c) {
        c.custom.customer_abbrev_as_name = true;
        c.custom.avatar_url_add_ts = true;
    });
    const auto a = Page("出货", "D2");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    const JsonObject& page = a.data().as_object();
    EXPECT_EQ(page.at("content")
                  .as_array()[1]
                  .as_object()
                  .at("content")
                  .as_array()[0]
                  .as_object()
                  .at("content")
                  .as_array()[0]
                  .as_object()
                  .at("value")
                  .as_string(),
              "C2 自营");
    // A goods without a picture: "" through the time-stamp function, null without it.
    const auto& goods = page.at("rawData").as_object().at("detail").as_array()[0].as_object();
    EXPECT_EQ(zucommon::util::ToJson(goods.at("avatar_url")), R"("")");
    UseErp("");
    const auto b = Page("出货", "D2");
    EXPECT_TRUE(b.data()
                    .as_object()
                    .at("rawData")
                    .as_object()
                    .at("detail")
                    .as_array()[0]
                    .as_object()
                    .at("avatar_url")
                    .is_null());
}

TEST_F(BillPagesTsql, UnknownBillsAndWordsAreRefused) {
    UseErp("");
    EXPECT_EQ(Page("purchase", "NOPE").errmsg(), "单据不存在");
    EXPECT_EQ(Page("回款", "NOPE").errmsg(), "单据不存在");
    EXPECT_EQ(Page("出货", "S1").errmsg(), "单据不存在");  // a distribution number is no outbound bill
    EXPECT_EQ(Page("Order", "O1").errmsg(), "未发布此功能");
}

// The express-fee functions sum the posted 快递费 rows of their bill only.
TEST_F(BillPagesTsql, ExpressFunctionsSumTheBillsFees) {
    Db().Exec(
        "insert into Charges(Charge_No,Customer_ID,Charge_Date,Item,Amount,Posted,SortingID,PureceiptID) "
        "values('FX1','C1','2030-05-04',N'快递费',7.5,1,'S1',null),('FX2','C1','2030-05-04',N'快递费',9,0,'"
        "S1',null),"
        "('FX3','C1','2030-05-04',N'快递费',4,1,null,'R1'),('FX4','C1','2030-05-04',N'抹零',-1,1,null,'R1')");
    const auto money = [](const std::string& fn, const char* bill) {
        return std::stod(Db().QueryScalar("select " + App(fn) + "(?)", bill).value_or("nan"));
    };
    EXPECT_EQ(money("f_get_sale_distribute_express_money", "S1"), 27.5);
    EXPECT_EQ(money("f_get_sale_inbound_return_express_money", "R1"), 4);
    EXPECT_EQ(money("f_get_sale_inbound_return_express_money", "NONE"), 0);
    Db().Exec("delete from Charges where Charge_No like 'FX%'");
}

}  // namespace
}  // namespace httpsrv::openapi
