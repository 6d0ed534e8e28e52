// SKC sell-through on the T-SQL engine: SKCs chosen by their first receipt day, the first receipt's
// bill with the smallest id, totals over the whole history and the two rates.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/vantoq/httppost/retail/post_rpt_skc_shouqing.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using testing::ElementsAre;

// Seeds receipts, sales and returns of a few goods and colours and checks which SKCs the
// sell-through list shows and with what figures. The period filter picks an SKC by the day it was
// first received; once picked, its quantities run over all dates. To prove this, the seed has a
// sale before the period, a return after it and a later receipt of goods that first came in
// earlier. Rows flattens an answer into one text line per SKC for comparison.
class RptSkcShouqingTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables(
            {"Pureceipt", "PureceiptGoods", "PuReceiptDetail", "PuReturn", "PuReturnGoods", "PuReturnDetail",
             "Check", "CheckGoods", "CheckDetail", "Goods", "DictSize", "RightBrand", "[Right]"},
            {"ztuser", "rpttable"});
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        // Both goods are of brand B1, so U1 sees them through 全部 while U2, held to B9, must get an
        // empty list.
        Exec("insert into dbo.RightBrand (UserNo, Brand) values ('U1', N'全部'), ('U2', 'B9')");
        // Both goods use size class Z, which ties M to S1 and L to S2, the quantity columns filled
        // below.
        Exec(
            "insert into dbo.DictSize (Size_Class, [size], FieldName) values ('Z', 'M', 'S1'), ('Z', 'L', "
            "'S2')");
        Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, Size_Class, Brand) values ('G1', N'衬衫', 'Z', "
            "'B1'), "
            "('G2', N'裤子', 'Z', 'B1')");
        // Two receipts of G1 red on its first day (P0 is the first bill), one later; G2 first came in
        // February.
        Exec(
            "insert into dbo.Pureceipt (PureceiptID, Receipt_Date, [Type], Posted) values ('P0', "
            "'2024-03-01', 1, 1), "
            "('P1', '2024-03-01', 1, 1), ('P2', '2024-03-05', 1, 1), ('P3', '2024-03-02', 1, 1), "
            "('P4', '2024-02-01', 1, 1), ('P5', '2024-03-03', 1, 1), ('P6', '2024-03-01', 1, 0)");
        Exec(
            "insert into dbo.PureceiptGoods (PureceiptGoodsID, PureceiptID, Goods_No) values ('P0-1', 'P0', "
            "'G1'), "
            "('P1-1', 'P1', 'G1'), ('P2-1', 'P2', 'G1'), ('P3-1', 'P3', 'G1'), ('P4-1', 'P4', 'G2'), "
            "('P5-1', 'P5', 'G2'), ('P6-1', 'P6', 'G1')");
        // G1 red has 2 + 10 + 8 = 20 posted pieces; the 50 of P6 are not posted and must stay out.
        // P0 alone gives the first receipt quantity of 2, although P1 came in on the same day.
        Exec(
            "insert into dbo.PuReceiptDetail (PuReceiptGoodsID, ColorID, S1, S2) values ('P0-1', 'RED', 2, "
            "0), "
            "('P1-1', 'RED', 5, 5), ('P2-1', 'RED', 4, 4), ('P3-1', 'BLU', 4, 0), ('P4-1', 'RED', 1, 0), "
            "('P5-1', 'RED', 1, 0), ('P6-1', 'RED', 50, 0)");
        // The sale is dated over a year before the first receipt, so it counts only if sales are
        // not cut to the period.
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted) values ('K1', 'C1', "
            "'2023-01-01', 1)");
        Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity) values ('K1-1', 'K1', "
            "'G1', 5)");
        Exec("insert into dbo.CheckDetail (CheckGoodsID, ColorID, S1, S2) values ('K1-1', 'RED', 3, 2)");
        Exec("insert into dbo.PuReturn (PuReturnID, Receipt_Date, Posted) values ('R1', '2024-04-01', 1)");
        Exec(
            "insert into dbo.PuReturnGoods (PuReturnGoodsID, PuReturnID, Goods_No) values ('R1-1', 'R1', "
            "'G1')");
        Exec("insert into dbo.PuReturnDetail (PuReturnGoodsID, ColorID, S1) values ('R1-1', 'RED', 1)");
        admin_ = LogIn("U1");
        other_ = LogIn("U2");
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    static std::vector<std::string> Rows(const Answer& a) {
        std::vector<std::string> out;
        for (const auto& row : a.data().as_array()) {
            std::string line;
            for (const char* k : {"goods_code", "color_code", "frecvdate", "frecvqty", "recvqty", "salesqty",
                                  "retqty", "shouqinglv", "retrate"}) {
                const auto& v = row.at(k);
                // The separator depends on the key and not only on an empty line, so empty values
                // keep their place: two empty rates end a line in "||".
                line += (line.empty() && k == std::string_view("goods_code") ? "" : "|") +
                        (v.is_string() ? std::string(v.as_string()) : zucommon::util::ToJson(v));
            }
            out.push_back(line);
        }
        return out;
    }
    std::string admin_, other_;
};

TEST_F(RptSkcShouqingTsql, FirstReceiptsInThePeriodWithTheirWholeHistory) {
    const auto a =
        Post(RptSkcShouqingList,
             R"({"filter":{"date_range":{"dtype":9,"start":"2024-03-01","end":"2024-03-10"}}})", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // For red the rates are 5 / 20 and 1 / 20. Blue has neither sales nor returns, and its rates
    // are empty, not 0%. G2 is missing because it first came in February, although P5 lies in the
    // period.
    EXPECT_THAT(Rows(a),
                ElementsAre("G1|BLU|2024-03-02|4|4|0|0||", "G1|RED|2024-03-01|2|20|5|1|25.00%|5.00%"));
    EXPECT_FALSE(a.extra().contains("total"));
    EXPECT_EQ(a.extra().at("fixedLeftColumnsSm"), 1);
    const auto all = Post(RptSkcShouqingList, R"({"nocolumns":true})", admin_);
    // Without a period G2 red joins the two SKCs of G1.
    EXPECT_EQ(all.data().as_array().size(), 3u);
    EXPECT_EQ(all.extra().at("allowSorting"), false);
    EXPECT_TRUE(Post(RptSkcShouqingList, "{}", other_).data().as_array().empty());
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail
