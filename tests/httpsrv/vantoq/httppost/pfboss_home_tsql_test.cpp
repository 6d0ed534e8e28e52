// The wholesale boss home and the supplier payable procedure on the T-SQL engine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/post_pfboss.h"
#include "services/customer_account.h"
#include "services/home_card.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = ::common::dbutil;

// The closing brace is left off, so a test can add more filters before it closes the object.
constexpr const char* kMarch = R"({"begin_date":"2024-03-01","end_date":"2024-03-31")";

// A fixture whose rows are written once and shared by its tests. A test that adds or changes
// business rows has to take them back before it ends, while rule grants are cleared before each
// test.
class PfBossHomeTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The flag is set after Fill has returned. A second Fill would add the same bills again
        // and double the figures.
        if (!filled_) Fill();
        filled_ = true;
        // Starts a test with no rules granted: the cost, purchase and supplier figures appear only
        // after a call to Grant.
        Db().Exec("delete from " + App("perm_role_detail"));
        LogIn("U1");
    }
    // Removes a version override, so the tests that follow in the same process do not inherit it.
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    static void Fill() {
        auto& db = Db();
        db.Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'张')");
        // U1 is no administrator, so its rules come through role R1. Grant writes its rows to that
        // role and not to the user.
        db.Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 0)");
        db.Exec("insert into " + App("perm_role") + " (id, name, state) values ('R1', 'r', 1)");
        db.Exec("insert into " + App("ztuser_role") + " (user_id, role_id) values ('U1', 'R1')");
        // C3 is shut out but still counts in the total of 4, and it is the one new customer,
        // entered on 5 March. The modes split the sales card: C2 with 自营 is retail, C1 and C4 are
        // wholesale.
        db.Exec(
            "insert into dbo.Customer (Customer_ID, Mathod, Region, shutout, Input_Date) values "
            "('C1', N'加盟', 'R1', 0, '2023-01-01'), ('C2', N'自营', 'R2', 0, null), "
            "('C3', N'批发', 'R1', 1, '2024-03-05'), ('C4', N'代理', 'R1', 0, null)");
        // C4 settles on C1's account, which keeps it out of the sum of receivables taken customer
        // by customer.
        db.Exec("update dbo.Customer set AccountCustomer_ID = 'C1' where Customer_ID = 'C4'");
        // W2 has a null ShutOut, which has to count as open. W9 is shut, so its stock is left out.
        db.Exec(
            "insert into dbo.Warehouse (Warehouse_No, ShutOut) values ('W1', 0), ('W2', null), ('W9', 1)");
        // G9 is shut out and entered in March, so it must be missing from both the total of 2 and
        // the new count of 1. G2's null shutout counts as active.
        db.Exec(
            "insert into dbo.Goods (Goods_No, UnitPrice, shutout, Input_Date) values "
            "('G1', 100, 0, '2024-03-02'), ('G2', 50, null, '2023-01-01'), ('G9', 10, 1, '2024-03-02')");
        db.Exec("insert into dbo.[Plan] (Goods_No, MachiningPrice) values ('G1', 60), ('G2', 30)");

        // Sales take the audited bills of Type 1 and 2 in March: D1, D2, D7 and D8. D3 is of Type
        // 3, D4 is not audited and D5 is from February. D6 is neither audited nor in March, yet
        // counts as shipped against sorting S1 through its SortingID.
        db.Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, Posted, [Type], "
            "SortingID) values ('D1', 'C1', 'W1', '2024-03-05', 1, 1, null), "
            "('D2', 'C2', 'W2', '2024-03-06', 1, 2, null), ('D3', 'C3', 'W1', '2024-03-06', 1, 3, null), "
            "('D4', 'C1', 'W1', '2024-03-06', 0, 1, null), ('D5', 'C1', 'W1', '2024-02-01', 1, 1, null), "
            "('D6', 'C1', 'W1', '2024-04-20', 0, 1, 'S1'), ('D7', 'C2', 'W2', '2024-03-07', 1, 1, 'S2'), "
            "('D8', 'C4', 'W1', '2024-03-07', 1, 1, null)");
        // The four counted lines are 2 x 80, 4 x 40, 1 x 40 and 1 x 10, which gives 8 pieces and
        // 370.
        db.Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('L1', 'D1', 'G1', 2, 80), ('L2', 'D2', 'G2', 4, 40), ('L3', 'D3', 'G1', 1, 80), "
            "('L4', 'D4', 'G1', 1, 80), ('L5', 'D5', 'G1', 1, 80), ('L6', 'D6', 'G1', 2, 80), "
            "('L7', 'D7', 'G2', 1, 40), ('L8', 'D8', 'G2', 1, 10)");
        // One table holds two kinds of bill: RC1 of Type 3 is a customer's return, and the PR
        // bills of Type 1 are goods received from suppliers. PR0 is before March and also before
        // SP1's closing.
        db.Exec(
            "insert into dbo.Pureceipt (PureceiptID, Customer_ID, Supply_No, Warehouse_No, Receipt_Date, "
            "[Type], "
            "Posted) values ('RC1', 'C1', null, 'W1', '2024-03-10', 3, 1), "
            "('PR0', null, 'SP1', 'W1', '2024-02-20', 1, 1), ('PR1', null, 'SP1', 'W1', '2024-03-03', 1, 1), "
            "('PR2', null, 'SP2', 'W2', '2024-03-04', 1, 1)");
        db.Exec(
            "insert into dbo.PuReceiptSSGoods (PuReceiptSSGoodsID, PureceiptID, Goods_No, Quantity, "
            "BalancePrice) "
            "values ('RS1', 'RC1', 'G1', 1, 70)");
        // The March receipts are 10 x 40 and 4 x 25, so 14 pieces and 500. RG1 is the customer's
        // return and must not be taken for a purchase.
        db.Exec(
            "insert into dbo.PureceiptGoods (PureceiptGoodsID, PureceiptID, Goods_No, Quantity, UnitPrice, "
            "BalancePrice) values ('RG1', 'RC1', 'G1', 1, 70, 75), ('PG0', 'PR0', 'G1', 5, 40, 40), "
            "('PG1', 'PR1', 'G1', 10, 40, 40), ('PG2', 'PR2', 'G2', 4, 25, 25)");
        // RT2 is not audited. Its nine pieces would turn the returns of 2 and 80 into 11 and 440.
        db.Exec(
            "insert into dbo.PuReturn (PuReturnID, Supply_No, Warehouse_No, Receipt_Date, Posted) values "
            "('RT1', 'SP1', 'W1', '2024-03-12', 1), ('RT2', 'SP1', 'W1', '2024-03-12', 0)");
        db.Exec(
            "insert into dbo.PuReturnGoods (PuReturnGoodsID, PuReturnID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('TG1', 'RT1', 'G1', 2, 40), ('TG2', 'RT2', 'G1', 9, 40)");
        // S1 and S2 give the 8 pieces sorted. Shipped against them are D6's 2 and D7's 1, so 5
        // remain open.
        db.Exec(
            "insert into dbo.Sorting (SortingID, Customer_ID, Warehouse_No, Sorting_Date, Posted) values "
            "('S1', 'C1', 'W1', '2024-03-03', 1), ('S2', 'C2', 'W2', '2024-03-04', 1), "
            "('S3', 'C1', 'W1', '2024-03-04', 0)");
        db.Exec(
            "insert into dbo.SortingGoods (SortingGoodsID, SortingID, Goods_No, Quantity) values "
            "('SG1', 'S1', 'G1', 5), ('SG2', 'S2', 'G2', 3), ('SG3', 'S3', 'G1', 9)");
        // Retail sales count for C2 alone. K2 belongs to C1, which is not an own shop, so the card
        // shows 90 and not 185.
        db.Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted) values "
            "('K1', 'C2', '2024-03-08', 1), ('K2', 'C1', '2024-03-08', 1)");
        db.Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('KG1', 'K1', 'G1', 1, 90), ('KG2', 'K2', 'G1', 1, 95)");
        // The two audited orders give 3 x 80 + 2 x 45 = 330.
        db.Exec(
            "insert into dbo.Orders (OrderID, Customer_ID, Order_Date, Posted) values "
            "('O1', 'C1', '2024-03-02', 1), ('O2', 'C2', '2024-03-03', 1), ('O3', 'C2', '2024-03-03', 0)");
        db.Exec(
            "insert into dbo.OrderGoods (OrderGoodsID, OrderID, Goods_No, Quantity, UnitPrice) values "
            "('OG1', 'O1', 'G1', 3, 80), ('OG2', 'O2', 'G2', 2, 45), ('OG3', 'O3', 'G2', 9, 45)");
        db.Exec(
            "insert into dbo.Payment (Payment_No, Customer_ID, Received_Date, Amount, Posted) values "
            "('P1', 'C1', '2024-03-09', 100, 1), ('P2', 'C2', '2024-03-10', 50, 1), "
            "('P3', 'C2', '2024-03-10', 7, 0)");
        // SP2 has no entry date, so it counts in the total but not among the new suppliers.
        db.Exec("insert into dbo.Supply (Supply_No, Input_Date) values ('SP1', '2024-03-02'), ('SP2', null)");
        // PY1 is the one payment of the March card. PY2 is from February but still reduces what is
        // owed to SP2, which has no closing to start from.
        db.Exec(
            "insert into dbo.Payments (Payment_No, Supply_No, Pay_Date, Amount, Posted) values "
            "('PY1', 'SP1', '2024-03-15', 300, 1), ('PY2', 'SP2', '2024-02-01', 100, 1), "
            "('PY3', 'SP1', '2024-03-15', 5, 0)");
        // SP1's closing balance, from which the payable runs on. Documents up to that day are
        // taken as contained in it.
        db.Exec("insert into dbo.HPayable (Supply_No, SaveDate, Amount) values ('SP1', '2024-02-29', 1000)");

        // Maps three sizes of one class to the columns S1 to S3 of the detail tables.
        for (int k = 1; k <= 3; ++k)
            db.Exec(
                "insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values ('Z', ?, ?, "
                "?)",
                "Z" + std::to_string(k), "S" + std::to_string(k), k);
        // The open warehouses hold 10 G1 and 4 G2: 10 x 100 + 4 x 50 = 1200. W9's 50 pieces would
        // stand out in the figures.
        db.Exec(
            "insert into dbo.Stock (StockCode, Warehouse_No, Goods_No, Quantity) values ('T1', 'W1', 'G1', "
            "10), "
            "('T2', 'W2', 'G2', 4), ('T3', 'W9', 'G1', 50)");
        // The same stock split by size: 6 + 4 gives the 10 pieces of T1. A missing size is null in
        // some rows and 0 in others.
        db.Exec(
            "insert into dbo.StockDetail (StockCode, ColorID, S1, S2, S3) values ('T1', '01', 6, 4, null), "
            "('T2', '01', 4, null, null), ('T3', '01', 50, 0, 0)");
        // Shop stock counts for C2, 3 x 100 = 300. The seven pieces at C1 do not belong to an own
        // shop.
        db.Exec(
            "insert into dbo.CStock (StockCode, Customer_ID, Goods_No, Quantity) values ('U1', 'C2', 'G1', "
            "3), "
            "('U2', 'C1', 'G1', 7)");
        db.Exec(
            "insert into dbo.CStockDetail (StockCode, ColorID, S1, S2, S3) values ('U1', '01', 3, null, "
            "null), "
            "('U2', '01', 7, 0, 0)");
    }

    // Adds rules to the role without clearing earlier ones, so a loop over several sets has to
    // delete the rows in between.
    static void Grant(std::initializer_list<const char*> rules) {
        for (const char* rule : rules)
            Db().Exec("insert into " + App("perm_role_detail") +
                          " (role_id, perm_id, rule_id) values ('R1', 'pfboss_home', ?)",
                      rule);
    }

    // Each card as "label[item=value,…]", values as the reply writes them.
    static std::string Summary(const std::string& body) {
        const auto a = Post(PfBossHome, body);
        // A refused request gives its whole body, so a failed comparison shows the error message
        // in place of the cards.
        if (a.errcode() != 0) return a.body;
        std::string s;
        for (const auto& card : a.data().as_array()) {
            const auto& c = card.as_object();
            s += std::string(c.at("label").as_string()) + "[";
            bool first = true;
            for (const auto& item : c.at("children").as_array()) {
                if (!first) s += ",";
                first = false;
                // The value keeps its JSON form: a number has no quotes and an amount sent as text
                // has them, so the expected texts also fix the type.
                s += std::string(item.at("label").as_string()) + "=" +
                     zucommon::util::ToJson(item.at("value"));
            }
            s += "]";
        }
        return s;
    }

    // Returns a reference into the answer's data, so the answer must be a variable that outlives
    // it.
    static const zucommon::util::JsonObject& Card(const testsupport::HandlerTsqlTest::Answer& a, size_t i) {
        return a.data().as_array().at(i).as_object();
    }

    // GoogleTest makes a new fixture object for each test, so the flag has to be static to last
    // from one to the next.
    static inline bool filled_ = false;
};

TEST_F(PfBossHomeTsql, CardsAndItemsByRights) {
    // The rules to grant, the configured kind of sales card and the full text of the cards. In
    // these cases 0 and 2 give one sales card, and 1 gives a wholesale and a retail one.
    struct Case {
        std::initializer_list<const char*> rules;
        int64_t salesinfo_type;
        std::string want;
    };
    const std::string customer = "客户[总数=4,新增数=1,收款单数=2,收款金额=150]";
    const std::string order = "订货[订货数量=5,订货金额=330,订货单数=2]";
    const std::string goods = "货品[总数=2,新增数=1]";
    const std::string purchase =
        "进货[进货数量=14,退货数量=2,净进货数量=12,进货金额=500,退货金额=80,净进货金额=\"420\"]";
    const std::string supplier = "厂商[总数=2,新增数=1,付款单数=1,付款金额=300]";
    const std::string stock =
        "库存[总库存=17,总库存价值=\"1500\",仓库库存=14,仓库库存价值=\"1200\",自营店库存=3,"
        "自营库存价值=\"300\"]";
    // With show_cost three cost items join in: 10 x 60 + 4 x 30 = 720 for the warehouses, 3 x 60 =
    // 180 for the shop and 900 together.
    const std::string stock_cost =
        "库存[总库存=17,总库存价值=\"1500\",总库存成本=\"900\",仓库库存=14,仓库库存价值=\"1200\","
        "仓库库存成本=\"720\","
        "自营店库存=3,自营库存价值=\"300\",自营库存成本=\"180\"]";
    // The bracket is left open because the cost items follow inside the same card. Their cost is 2
    // x 60 + 6 x 30 - 60 = 240, which leaves a profit of 60, or 20%, on 300.
    const std::string sales_all =
        "销售[配货数量=8,配货已出=3,配货未出=5,出货数量=8,退货数量=1,净销数量=7,销售金额=370,退货金额=70,"
        "净销金额=\"300\"";
    // The profit of the retail card comes from the shop's own sale and not from the delivery to
    // it: 90 less a cost of 60 is 30, or 33.33%. The wholesale card has 100 net less 90, so 10%.
    const Case cases[] = {
        {{}, 0, (sales_all + "]" + customer + order + goods + stock)},
        {{"show_cost"},
         0,
         (sales_all + ",净销成本额=\"240\",毛利=\"60\",毛利率=\"20%\"]" + customer + order + goods +
          stock_cost)},
        {{"show_purch_info", "show_supplier_info"},
         2,
         (sales_all + "]" + customer + order + goods + purchase + supplier + stock)},
        // Wholesale (C1, C4), then retail (C2) with the shops' retail sales.
        {{"show_cost"},
         1,
         ("销售[配货数量=5,配货已出=2,配货未出=3,出货数量=3,退货数量=1,净销数量=2,销售金额=170,退货金额=70,"
          "净销金额=\"100\",净销成本额=\"90\",毛利=\"10\",毛利率=\"10%\"]"
          "零售[配货数量=3,配货已出=1,配货未出=2,出货数量=5,退货数量=0,净出货数量=5,出货金额=200,退货金额=0,"
          "净出货金额=\"200\",店铺零售额=90,毛利=\"30\",毛利率=\"33.33%\"]" +
          customer + order + goods + stock_cost)},
        {{},
         1,
         ("销售[配货数量=5,配货已出=2,配货未出=3,出货数量=3,退货数量=1,净销数量=2,销售金额=170,退货金额=70,"
          "净销金额=\"100\"]"
          "零售[配货数量=3,配货已出=1,配货未出=2,出货数量=5,退货数量=0,净出货数量=5,出货金额=200,退货金额=0,"
          "净出货金额=\"200\",店铺零售额=90]" +
          customer + order + goods + stock)},
    };
    for (const Case& c : cases) {
        // The grants of the case before would otherwise add to this one.
        Db().Exec("delete from " + App("perm_role_detail"));
        Grant(c.rules);
        Configure(
            [&](::common::config::Config& cfg) { cfg.custom.pfboss_home_salesinfo_type = c.salesinfo_type; });
        EXPECT_EQ(Summary(std::string(kMarch) + "}"), c.want) << c.salesinfo_type;
    }
}

TEST_F(PfBossHomeTsql, CardFormatAndFilters) {
    // Type 1 without any rules gives six cards: wholesale, retail, customers, orders, goods and
    // stock. The indexes 0, 1, 2 and 5 below rest on that.
    Configure([](::common::config::Config& c) { c.custom.pfboss_home_salesinfo_type = 1; });
    const auto a = Post(PfBossHome, std::string(kMarch) + "}");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_EQ(
        zucommon::util::ToJson(Card(a, 0).at("children").as_array().at(0)),
        R"({"label":"配货数量","value":5,"url":"client_sale_distribute_list","v2params":{"date_range":)"
        R"("date_range","region_id":true,"region_id-label":"区域","customer_id":true,"customer_id-label":"客户",)"
        R"("goods_id":true,"goods_id-label":"货品","supplier_id":true,"supplier_id-label":"供应商",)"
        R"("warehouse_id":true,"warehouse_id-label":"仓库","_otherselecteddatas":[{"id":"opn_modes","name":)"
        R"("经营方式","items":[{"id":"加盟","name":"加盟"},{"id":"代理","name":"代理"},{"id":"批发","name":"批发"}]}]}})");
    // The retail sales are the last item here; the profit and its rate would come after them with
    // show_cost.
    EXPECT_EQ(zucommon::util::ToJson(Card(a, 1).at("children").as_array().at(9)),
              R"({"label":"店铺零售额","value":90,"url":"client_shop_retailsale_list"})");
    // The total number of customers carries ignore_date_filter and the other items do not, as it
    // is the one figure the period leaves alone.
    EXPECT_EQ(zucommon::util::ToJson(Card(a, 2)),
              R"({"label":"客户","icon":"person","url":"client_customer_detail","urlIcon":"add","children":[)"
              R"({"label":"总数","value":4,"url":"client_customer_list","ignore_date_filter":true},)"
              R"({"label":"新增数","value":1,"url":"client_customer_list"},)"
              R"({"label":"收款单数","value":2,"url":"client_receipt_list"},)"
              R"({"label":"收款金额","value":150,"url":"client_receipt_list"}]})");
    const auto& stock = Card(a, 5);
    // The stock card has no link of its own; its items have them.
    EXPECT_EQ(stock.if_contains("url"), nullptr);
    EXPECT_EQ(
        zucommon::util::ToJson(stock.at("children").as_array().at(2)),
        R"({"label":"仓库库存","value":14,"url":"rpt_warehouse_goods_stock_v2","v2params":{"custom_filter":true,)"
        R"("region_id":true,"region_id-items":[{"label":"仓库区域","field":"ware_regions"}],"goods_id":true,)"
        R"("goods_id-label":"货号","warehouse_id":true,"warehouse_id-label":"仓库","_otherargs":)"
        R"({"stock_item_type":1}}})");

    // Filters: a goods narrows sales, orders and stock; a warehouse the outbound and not the retail.
    Configure([](::common::config::Config& c) { c.custom.pfboss_home_salesinfo_type = 0; });
    // The purchase and supplier cards need these rules, and with one sales card the reply has
    // seven cards.
    Grant({"show_purch_info", "show_supplier_info"});
    // The totals of customers, goods and suppliers stay as they were, while their bills are
    // narrowed: one receipt of 50, and no payment, since SP2's is from February. The shop holds
    // only G1, so its stock for G2 is 0.
    EXPECT_EQ(
        Summary(std::string(kMarch) + R"(,"goods_id":"G2","supplier_id":"SP2","customer_id":"C2"})"),
        "销售[配货数量=3,配货已出=1,配货未出=2,出货数量=5,退货数量=0,净销数量=5,销售金额=200,退货金额=0,"
        "净销金额=\"200\"]客户[总数=4,新增数=1,收款单数=1,收款金额=50]订货[订货数量=2,订货金额=90,订货单数=1]"
        "货品[总数=2,新增数=1]进货[进货数量=4,退货数量=0,净进货数量=4,进货金额=100,退货金额=0,净进货金额="
        "\"100\"]"
        "厂商[总数=2,新增数=1,付款单数=0,付款金额=0]库存[总库存=4,总库存价值=\"200\",仓库库存=4,"
        "仓库库存价值=\"200\",自营店库存=0,自营库存价值=\"0\"]");
    // A quote in a filter is a value like any other.
    EXPECT_NE(
        Summary(std::string(kMarch) + R"(,"goods_id":"G'1","customer_id":"C'1"})").find("销售[配货数量=0,"),
        std::string::npos);
    // A period without bills.
    EXPECT_EQ(
        Summary(R"({"begin_date":"2020-01-01","end_date":"2020-01-31","region_id":"R9"})"),
        "销售[配货数量=0,配货已出=0,配货未出=0,出货数量=0,退货数量=0,净销数量=0,销售金额=0,退货金额=0,"
        "净销金额=\"0\"]客户[总数=0,新增数=0,收款单数=0,收款金额=0]订货[订货数量=0,订货金额=0,订货单数=0]"
        "货品[总数=2,新增数=0]进货[进货数量=0,退货数量=0,净进货数量=0,进货金额=0,退货金额=0,净进货金额=\"0\"]"
        "厂商[总数=2,新增数=0,付款单数=0,付款金额=0]" +
            std::string("库存[总库存=17,总库存价值=\"1500\",仓库库存=14,仓库库存价值=\"1200\",自营店库存=3,"
                        "自营库存价值=\"300\"]"));
    // A day that does not read is refused before any card runs; a number is the day it spells.
    for (const char* day : {R"("x")", R"("2024-02-30")", "[1]", "true"}) {
        // 2024-02-30 has the right form but is no day, and the list and the boolean are not dates
        // at all. The message names the field, which is begin_date each time.
        const auto bad = Post(PfBossHome, std::string(R"({"begin_date":)") + day + R"(,"end_date":"2024-03-31"})");
        EXPECT_EQ(bad.body, R"({"errcode":400,"errmsg":"无效的日期格式: begin_date","extra":null})") << day;
    }
    EXPECT_EQ(Post(PfBossHome, R"({"begin_date":20240301,"end_date":20240331})").errcode(), 0);
    // A missing end date is refused like an unreadable one.
    EXPECT_EQ(Post(PfBossHome, R"({"begin_date":"2024-03-01"})").errcode(), 400);
}

TEST_F(PfBossHomeTsql, RightsLimitTheFiguresWhenConfigured) {
    Grant({"show_purch_info", "show_supplier_info"});
    // These three tables hold the user's customers, warehouses and suppliers. The other tests have
    // no rows in them and still get the full figures, because the limits apply only with the
    // setting below.
    Db().Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', 'C2')");
    Db().Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U1', 'W2')");
    Db().Exec("insert into dbo.RightSupply (UserNo, Supply_No) values ('U1', 'SP2')");
    Configure([](::common::config::Config& c) { c.custom.pf_boss_home_use_perm = true; });
    // What is left is C2, W2 and SP2: D2 and D7 with 5 pieces, PR2's purchase of 100 and a stock
    // of 4 x 50 + 3 x 100 = 500. The goods card does not change, as none of the three rights
    // concerns goods.
    EXPECT_EQ(
        Summary(std::string(kMarch) + "}"),
        "销售[配货数量=3,配货已出=1,配货未出=2,出货数量=5,退货数量=0,净销数量=5,销售金额=200,退货金额=0,"
        "净销金额=\"200\"]客户[总数=1,新增数=0,收款单数=1,收款金额=50]订货[订货数量=2,订货金额=90,订货单数=1]"
        "货品[总数=2,新增数=1]进货[进货数量=4,退货数量=0,净进货数量=4,进货金额=100,退货金额=0,净进货金额="
        "\"100\"]"
        "厂商[总数=1,新增数=0,付款单数=0,付款金额=0]库存[总库存=7,总库存价值=\"500\",仓库库存=4,"
        "仓库库存价值=\"200\",自营店库存=3,自营库存价值=\"300\"]");
    // The fixture's rows outlast the test, so these rights have to go again.
    Db().Exec("delete from dbo.RightCust");
    Db().Exec("delete from dbo.RightWare");
    Db().Exec("delete from dbo.RightSupply");
}

TEST_F(PfBossHomeTsql, ReceivableAndPayableTotals) {
    Grant({"show_supplier_info"});
    // Runs with and without the ERP's receivable function; the expected sum is worked out anew
    // under each setting.
    for (const bool erp_fn : {false, true}) {
        Configure([&](::common::config::Config& c) {
            c.custom.pf_home_show_customer_receivable = true;
            c.custom.pf_home_show_supplier_payable = true;
            c.custom.use_erp_receivable_fn = erp_fn;
        });
        const auto a = Post(PfBossHome, std::string(kMarch) + "}");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        // The receivable of the active customers settled on their own account, each as the same
        // procedure gives it for one customer.
        double want = 0;
        // C3 is shut out and C4 settles on C1's account, so these two customers make up the total.
        for (const char* id : {"C1", "C2"})
            want += services::GetCustomerReceivableMoney(Db(), id, "2024-03-31");
        // Guards the comparison below, which two zeros would also satisfy.
        EXPECT_NE(want, 0);
        const auto& receivable = Card(a, 1).at("children").as_array().at(2).as_object();
        EXPECT_EQ(receivable.at("label").as_string(), "应收款总额");
        EXPECT_DOUBLE_EQ(receivable.at("value").to_number<double>(), want) << erp_fn;
        // SP1: 1000 at its closing, 400 received and 80 returned since, 300 paid; SP2: 100 received,
        // 100 paid.
        EXPECT_EQ(zucommon::util::ToJson(Card(a, 4).at("children").as_array().at(2)),
                  R"({"label":"应付款总额","value":1020,"url":"client_rpt_payable_sum_page"})");
    }
}

TEST_F(PfBossHomeTsql, SupplyAccountProcedure) {
    const std::string proc = "exec " + App("pkx_GetSupplyAccount");
    // Amounts as numbers: the scale of a sum is the server's choice.
    const auto amount = [](const dbutil::Row& row, const char* column) {
        // A null becomes an empty text and not 0, so a supplier without a closing can be told from
        // one that closed at 0.
        return row.IsNull(column) ? std::string() : services::DecimalText(row.Double(column));
    };
    // Runs the procedure and writes each supplier as its number and five amounts: brought forward,
    // received less returned, paid, the sum before payment and what is still owed.
    const auto rows = [&](const std::string& args) {
        std::string s;
        for (const auto& row : Db().Query(proc + " " + args)) {
            s += row.Text("Supply_No") + ":" + amount(row, "UpAmount") + "/" + amount(row, "CurrentAmount") +
                 "/" + amount(row, "Payment") + "/" + amount(row, "SumAmount") + "/" +
                 amount(row, "YfAmount") + ";";
        }
        return s;
    };
    // SP1 has received 400 less 80 returned since its closing: 1000 + 320 = 1320, less 300 paid,
    // is 1020. SP2 has no closing, so its first amount is empty and its February payment counts
    // too.
    EXPECT_EQ(rows("@SupplyTable = 'Supply', @EndDate = '2024-03-31'"),
              "SP1:1000/320/300/1320/1020;SP2:/100/100/100/0;");
    // One supplier; a closing on the end date itself is not the one brought forward.
    Db().Exec("insert into dbo.HPayable (Supply_No, SaveDate, Amount) values ('SP1', '2024-03-31', 5)");
    // The result is the same as before the insert: the closing of 5 falls on the end date, and the
    // one of 29 February is still used.
    EXPECT_EQ(rows("@Supply_No = 'SP1', @EndDate = '2024-03-31'"), "SP1:1000/320/300/1320/1020;");
    // With a later end date the closing of 31 March is brought forward. Nothing follows it, so the
    // two movement amounts are empty and 5 is owed.
    EXPECT_EQ(rows("@Supply_No = 'SP1', @EndDate = '2024-04-30'"), "SP1:5///5/5;");
    // The closing of a given day; a company that holds no document.
    EXPECT_EQ(
        rows("@Supply_No = 'SP1', @StartDate = '2024-02-29', @EndDate = '2024-03-31', @AutoGetSaveDate = 0"),
        "SP1:1000/320/300/1320/1020;");
    // The company filter empties the movements and leaves the balance brought forward at 1000.
    EXPECT_EQ(rows("@Supply_No = 'SP1', @EndDate = '2024-03-31', @Company_ID = 'X'"),
              "SP1:1000///1000/1000;");
    // The extra closing would change the payable in other tests that share these rows.
    Db().Exec("delete from dbo.HPayable where SaveDate = '2024-03-31'");
    // Into a table of the caller's; a table name that is not a plain name is refused.
    auto tx = Db().Begin();
    // A global temporary table lasts no longer than the session that made it, so the call, the
    // query and the drop all go through one transaction.
    tx->Exec(proc + " @SupplyTable = 'Supply', @EndDate = '2024-03-31', @DataTable = '##pkx_test'");
    EXPECT_EQ(tx->Query("select sum(YfAmount) as total from ##pkx_test")[0].Double("total"), 1020);
    tx->Exec("drop table ##pkx_test");
    tx.reset();
    // The name is refused with an error, and the second statement hidden in it is not run as SQL.
    EXPECT_THROW(Db().Exec(proc + " @SupplyTable = 'Supply; drop table x', @EndDate = '2024-03-31'"),
                 dbutil::DbError);
}

TEST_F(PfBossHomeTsql, RecalculatedStock) {
    // The text that finishes kMarch, the setting for the end date and the items of the stock card
    // alone.
    struct Case {
        const char* body;
        bool today;
        const char* want;
    };
    // The first two cases differ only in the end date setting and want the same figures as the
    // stock that is not recalculated: 17 pieces and 1500.
    const Case cases[] = {
        {"}", false,
         "总库存=17,总库存价值=\"1500\",仓库库存=14,仓库库存价值=\"1200\",自营店库存=3,自营库存价值=\"300\""},
        {"}", true,
         "总库存=17,总库存价值=\"1500\",仓库库存=14,仓库库存价值=\"1200\",自营店库存=3,自营库存价值=\"300\""},
        // No active goods: nothing is recalculated.
        {R"(,"goods_id":"G9"})", false,
         "总库存=0,总库存价值=\"0\",仓库库存=0,仓库库存价值=\"0\",自营店库存=0,自营库存价值=\"0\""},
        // A shut-out warehouse: no warehouse figures; the shops still count.
        {R"(,"warehouse_id":"W9"})", false,
         "总库存=3,总库存价值=\"300\",仓库库存=0,仓库库存价值=\"0\",自营店库存=3,自营库存价值=\"300\""},
    };
    for (const Case& c : cases) {
        Configure([&](::common::config::Config& cfg) {
            cfg.custom.pf_boss_home_use_recalc_stock = true;
            cfg.custom.recalc_stock_end_date_use_today = c.today;
        });
        const std::string s = Summary(std::string(kMarch) + c.body);
        // The search text includes both brackets, so the stock card must hold exactly these items,
        // whatever the other cards say.
        EXPECT_NE(s.find("库存[" + std::string(c.want) + "]"), std::string::npos) << s;
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
