// The goods detail card's data on the T-SQL engine over the stand-in ERP.

#include <gtest/gtest.h>

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/goods/post_rpt_goods_base_detail.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq::httppost::goods {
namespace {

class RptGoodsBaseDetailTsql : public testsupport::HandlerTsqlTest {};

TEST_F(RptGoodsBaseDetailTsql, OneGoodsWithReceiptDatesAndDistinctPictures) {
    auto& db = Db();
    db.Exec("insert into dbo.Supply (Supply_No, Supply_Abv) values ('S1', N'甲厂')");
    // The item holds a line break and the remark a tab; the reply must give 上衣 and ab, with the
    // control characters dropped and no blank in their place. Input_Date loses its time of day.
    db.Exec("insert into dbo.Goods (Goods_No, Goods_Name, Supply_No, Item, GoodsRemark, UnitPrice, Input_Date) values "
            "('G1', N'衬衫', 'S1', N'上' + char(13) + char(10) + N'衣', 'a' + char(9) + 'b', 99, '2024-05-06 10:00')");
    // The cost must come from this 40, not from the UnitPrice of 99. Plan is a reserved word in
    // T-SQL, hence the brackets.
    db.Exec("insert into dbo.[Plan] (Goods_No, MachiningPrice) values ('G1', 40)");
    // T3 is the latest receipt but is not posted, so the last date must be 2024-07-01 and not
    // 2024-08-01.
    db.Exec("insert into dbo.ShopTin (ShopTinID, Tin_Date, [Type], Posted) values "
            "('T1', '2024-06-01', 1, 1), ('T2', '2024-07-01', 1, 1), ('T3', '2024-08-01', 1, 0)");
    db.Exec("insert into dbo.ShopTinGoods (ShopTinGoodsID, ShopTinID, Goods_No) values "
            "('TG1', 'T1', 'G1'), ('TG2', 'T2', 'G1'), ('TG3', 'T3', 'G1')");
    db.Exec("insert into vantoq.goods (id, avatar_url) values ('G1', 'http://p/a.jpg')");
    // One colour repeats the main picture and the other has an empty address, so images must end
    // up with a single entry.
    db.Exec("insert into vantoq.goods_color_image (goods_id, color_id, avatar_url) values "
            "('G1', '01', 'http://p/a.jpg'), ('G1', '02', '')");
    // BOSS is made an administrator, so the first reply includes the cost and the supplier.
    db.Exec("insert into dbo.[Right] (UserNo, UserName) values ('BOSS', 'BOSS')");
    db.Exec("insert into vantoq.ztuser (id, isadmin) values ('BOSS', 1)");

    LogIn("BOSS");
    const auto reply = Post(RptGoodsBaseDetailGet, R"({"id":"G1"})");
    ASSERT_EQ(reply.errcode(), 0) << reply.body;
    const auto& d = reply.data().as_object();
    EXPECT_EQ(d.at("code"), "G1");
    EXPECT_EQ(d.at("item"), "上衣");
    EXPECT_EQ(d.at("remark"), "ab");
    EXPECT_EQ(d.at("created_at"), "2024-05-06");
    EXPECT_EQ(d.at("first_inshop_date"), "2024-06-01");
    EXPECT_EQ(d.at("last_inshop_date"), "2024-07-01");
    EXPECT_EQ(d.at("supplier_name"), "甲厂");
    // Read as a double, so it does not matter whether the JSON number was written as an integer or
    // a decimal.
    EXPECT_EQ(d.at("cost_price").to_number<double>(), 40);
    EXPECT_EQ(d.at("images"), boost::json::array({"http://p/a.jpg"}));
    EXPECT_EQ(d.at("avatar_url"), "http://p/a.jpg");
    EXPECT_FALSE(d.contains("csgoods_code"));

    // The goods is unchanged, so any difference from the first reply comes from the user.
    LogIn("CLERK");  // no rules: no cost, no supplier
    const auto plain = Post(RptGoodsBaseDetailGet, R"({"id":"G1"})");
    ASSERT_EQ(plain.errcode(), 0) << plain.body;
    EXPECT_FALSE(plain.data().as_object().contains("cost_price"));
    EXPECT_FALSE(plain.data().as_object().contains("supplier_name"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::goods
