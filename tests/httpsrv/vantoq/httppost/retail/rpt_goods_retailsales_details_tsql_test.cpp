// The goods retail-sales detail report and its two drill-downs on the T-SQL engine: the bill-level
// table outlives the report's last page, the drill-downs read only the caller's run, and the
// colour x size cells of two lines of one goods stay each line's own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_details.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_details_bill.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_details_colorsize.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using testing::ElementsAre;

// Seeds a small shop database before each test, runs the goods sales report over HTTP handlers,
// and compares the answers with figures that can be worked out by hand from the seed rows. The
// report comes first, because its answer carries the rpttag that both drill-downs need beside the
// goods id. The first test follows one run from the report to its bill lines and then to its
// colour and size cells. The second sends tags and ids that must yield an error or no data. Two
// sessions, admin_ and other_, separate the owner of a run from another user.
class RptGoodsDetailsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so without
        // this check the inserts below would still run.
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables(
            {"Check", "CheckGoods", "CheckDetail", "CheckL", "CheckLGoods", "CheckLDetail", "Customer",
             "Goods", "GoodsColor", "DictColor", "DictSize", "BuisnessMan", "RightCust", "[Right]"},
            {"ztuser", "rpttable"});
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 1)");
        // Both users get the same shop right, so a refusal met by U2 in the drill-down test cannot
        // come from a difference in shops.
        Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', N'全部')");
        Exec(
            "insert into dbo.Customer (Customer_ID, abbrev, Mathod) values ('C1', N'一店', N'自营'), ('C2', "
            "N'二店', N'自营')");
        // Ties the quantity columns to sizes: S1 holds M and S2 holds L for class Z. DisplayIndex
        // comes back as size_index in the colour and size cells.
        Exec(
            "insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values ('Z', 'M', 'S1', "
            "1), "
            "('Z', 'L', 'S2', 2)");
        Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, Size_Class, UnitPrice) values ('G1', N'衬衫', 'Z', "
            "100), "
            "('G2', N'裤子', 'Z', 50)");
        // BLU is given to G1 below but has no name here, which is why its rows are expected with
        // an empty colour.
        Exec("insert into dbo.DictColor (ColorID, Color) values ('RED', N'红')");
        Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', 'RED'), ('G1', 'BLU')");
        Exec("insert into dbo.BuisnessMan (BuisnessManID, Name) values ('B1', N'小王')");
        // The card number is stored with trailing blanks and expected back as V1. K3 belongs to
        // shop C2, so the shop filter of the first test must leave out its 7 pieces.
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, CheckTime, Posted, Vip_Card) values "
            "('K1', 'C1', '2024-03-02', '2024-03-02 10:15', 1, 'V1  '), ('K2', 'C1', '2024-03-04', "
            "'2024-03-04 09:00', 1, null), "
            "('K3', 'C2', '2024-03-04', '2024-03-04 09:00', 1, null)");
        // Two lines of G1 at one price and colour in K1, a third at another price, a return in K2.
        Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice, "
            "BusiManID) values "
            "('K1-1', 'K1', 'G1', 3, 80, 'B1'), ('K1-2', 'K1', 'G1', 1, 80, 'B1'), ('K1-3', 'K1', 'G1', 1, "
            "60, null), "
            "('K1-4', 'K1', 'G2', 1, 50, null), ('K2-1', 'K2', 'G1', -1, 80, null), ('K3-1', 'K3', 'G1', 7, "
            "80, null)");
        // The cells of each line add up to its Quantity, for example 1 + 2 = 3 for K1-1. Keep both
        // in step when changing the seed, since the report and the drill-downs are checked against
        // the same sales.
        Exec(
            "insert into dbo.CheckDetail (CheckGoodsID, ColorID, S1, S2) values ('K1-1', 'RED', 1, 2), "
            "('K1-2', 'RED', 1, 0), ('K1-3', 'BLU', 0, 1), ('K1-4', 'RED', 1, 0), ('K2-1', 'RED', -1, 0), "
            "('K3-1', 'RED', 7, 0)");
        admin_ = LogIn("U1");
        other_ = LogIn("U2");
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    // Flattens each detail row into one string, in the order of keys, so that a whole table can be
    // compared at once. A null skip_zero keeps all rows; otherwise rows whose named field is 0 are
    // dropped.
    static std::vector<std::string> Lines(const Answer& a, std::vector<const char*> keys,
                                          const char* skip_zero) {
        std::vector<std::string> out;
        for (const auto& row : a.data().at("detail").as_array()) {
            if (skip_zero && zucommon::util::ToJson(row.at(skip_zero)) == "0") continue;
            std::string line;
            for (size_t i = 0; i < keys.size(); ++i) {
                const auto& v = row.at(keys[i]);
                // Strings go in bare and other values as JSON, so an empty colour reads as nothing
                // while a missing salesman reads as null. The bar depends on the index, not on the
                // text so far, so an empty first field still leaves its bar, as in "|L|2|1|0".
                line += (i == 0 ? "" : "|") +
                        (v.is_string() ? std::string(v.as_string()) : zucommon::util::ToJson(v));
            }
            out.push_back(line);
        }
        return out;
    }
    std::string admin_, other_;
};

TEST_F(RptGoodsDetailsTsql, AReportRunAndBothDrillDowns) {
    // The limit of 50 is far above the two goods expected, so this single call reaches the end of
    // the report.
    const auto a = Post(RptGoodsRetailsalesDetailsList,
                        R"({"limit":50,"filter":{"shops":["C1"],"order_rule":"amount_down",)"
                        R"("date_range":{"dtype":9,"start":"2024-03-01","end":"2024-03-10"}}})",
                        admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    ASSERT_EQ(a.data().as_array().size(), 2u) << a.body;
    const auto& g1 = a.data().as_array()[0];
    EXPECT_EQ(g1.at("id"), "G1");
    // 3 + 1 + 1 from K1 less the 1 returned in K2 gives 4 pieces, and 240 + 80 + 60 - 80 gives
    // 300. The price is the average 300 / 4 = 75, and the discount is 75 over the unit price of
    // 100.
    EXPECT_EQ(zucommon::util::ToJson(g1.at("quantity")), "4");
    EXPECT_EQ(zucommon::util::ToJson(g1.at("sales_amount")), "300");
    EXPECT_EQ(zucommon::util::ToJson(g1.at("price")), "75");
    EXPECT_EQ(zucommon::util::ToJson(g1.at("discount")), "0.75");
    // G2 adds one piece at 50 to the 300 of G1. K1 counts as one bill although it has four lines.
    // Comparing the JSON text fixes the order of the keys too.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")),
              R"({"sales_amount":350,"received_amount":350,"quantity":5,"bill_count":2})");
    EXPECT_EQ(a.extra().at("showCost"), true);
    const std::string tag(a.extra().at("rpttag").as_string());

    // The report was read to its end: its table is gone, the bill-level table stays.
    const std::string req = R"({"id":"G1","rpttag":")" + tag + R"("})";
    // The request names neither shop nor period, yet K3 must not appear: the drill-down keeps to
    // the sales of the run behind the tag.
    const auto bills = Post(RptGoodsRetailsalesDetailsBillGet, req, admin_);
    ASSERT_EQ(bills.errcode(), 0) << bills.body;
    EXPECT_EQ(bills.data().at("code"), "G1");
    // K1-1 and K1-2 share bill, salesman, price and colour, so their cells merge: M is 1 + 1 = 2
    // and L is 2 + 0 = 2, each worth 160. K1-3 stays apart by its price of 60, and the return
    // keeps its negative quantity and amount.
    EXPECT_THAT(
        Lines(bills,
              {"bill_time", "bill_code", "vip_code", "salesman_name", "price", "color", "size", "qty",
               "amount"},
              "qty"),
        ElementsAre("2024-03-02 10:15|K1|V1|null|60||L|1|60", "2024-03-02 10:15|K1|V1|小王|80|红|M|2|160",
                    "2024-03-02 10:15|K1|V1|小王|80|红|L|2|160",
                    "2024-03-04 09:00|K2|null|null|80|红|M|-1|-80"));
    const auto cells = Post(RptGoodsRetailsalesDetailsColorSizeGet, req, admin_);
    ASSERT_EQ(cells.errcode(), 0) << cells.body;
    // Prices and bills are merged here, but returns are not netted: red M shows 2 sold and -1
    // returned rather than 1.
    EXPECT_THAT(Lines(cells, {"color", "size", "size_index", "qty", "neg_qty"}, nullptr),
                ElementsAre("|L|2|1|0", "红|M|1|2|-1", "红|L|2|2|0"));
}

TEST_F(RptGoodsDetailsTsql, DrillDownsReadOnlyTheCallersRuns) {
    const auto a = Post(RptGoodsRetailsalesDetailsList, R"({"limit":1})", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    const std::string tag(a.extra().at("rpttag").as_string());
    struct Case {
        std::string body;
        const char* errmsg;
    } cases[] = {
        {R"({"id":"G1","rpttag":")" + tag + R"("})", "报表数据不存在或已过期，请重新查询"},
        {R"({"id":"G1","rpttag":"x]; drop table t --"})", "Rpttag不能包含特殊字符"},
        {R"({"id":"G1","rpttag":"0123456789abcdef0123456789abcdef"})", "报表数据不存在或已过期，请重新查询"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Post(RptGoodsRetailsalesDetailsBillGet, c.body, other_).errmsg(), c.errmsg) << c.body;
        EXPECT_EQ(Post(RptGoodsRetailsalesDetailsColorSizeGet, c.body, other_).errmsg(), c.errmsg) << c.body;
    }
    // Leaving out the tag is a malformed request and gives 400, unlike a tag that finds no run.
    EXPECT_EQ(Post(RptGoodsRetailsalesDetailsBillGet, R"({"id":"G1"})", admin_).errcode(), 400);
    const auto none =
        Post(RptGoodsRetailsalesDetailsBillGet, R"({"id":"NOPE","rpttag":")" + tag + R"("})", admin_);
    // A goods id that the run does not hold is no error: the answer succeeds and has no data
    // member at all.
    EXPECT_EQ(none.body, R"({"errcode":0})");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail
