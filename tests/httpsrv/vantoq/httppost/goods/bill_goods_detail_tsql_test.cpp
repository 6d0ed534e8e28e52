// The goods of a receipt or purchase return bill by colour and size, on the T-SQL engine.

#include <gtest/gtest.h>

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/goods/post_bill_goods_detail.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq::httppost::goods {
namespace {

// Posts BillGoodsDetailGet against a database seeded once with a single receipt, P1, that carries
// goods G1 in two colours. DictSize ties size S to column S1 and size M to S2, so the tests can
// check that a wide detail row is returned as one row per colour and size. G2 has sizes but is on
// no bill and G3 has no size group, which feeds the empty reply and the refusals. Neither test
// changes these rows, so both can share them.
class BillGoodsDetailTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // The flag is static because each test gets a new fixture object: the first one fills the
        // tables and the next finds the rows still there.
        if (IsSkipped() || HasFatalFailure() || filled_) return;
        filled_ = true;
        auto& db = Db();
        db.Exec("insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values "
                "('SC', 'S', 'S1', 1), ('SC', 'M', 'S2', 2)");
        db.Exec("insert into dbo.Goods (Goods_No, Goods_Name, Size_Class) values "
                "('G1', N'衬衫', 'SC'), ('G2', N'裤子', 'SC'), ('G3', N'无码', null)");
        db.Exec("insert into dbo.DictColor (ColorID, Color) values ('01', N'红'), ('02', N'白')");
        db.Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', '01'), ('G1', '02')");
        db.Exec("insert into dbo.Pureceipt (PureceiptID) values ('P1')");
        db.Exec("insert into dbo.PureceiptGoods (PureceiptGoodsID, PureceiptID, Goods_No) values ('PG1', 'P1', 'G1')");
        // Two colours by two sizes make four reply rows; the 0 under S2 for colour 02 still counts
        // as one.
        db.Exec("insert into dbo.PuReceiptDetail (PuReceiptGoodsID, ColorID, S1, S2) values "
                "('PG1', '01', 1, 2), ('PG1', '02', 3, 0)");
    }
    static inline bool filled_ = false;
};

TEST_F(BillGoodsDetailTsql, ColoursBySizePositionWithTheGroupsSizes) {
    LogIn("U1");
    const auto reply = Post(BillGoodsDetailGet, R"({"bill_code":"P1","bill_type":"pureceipt","goods_id":"G1"})");
    ASSERT_EQ(reply.errcode(), 0) << reply.body;
    const auto& goods = reply.data().as_object();
    EXPECT_EQ(goods.at("code"), "G1");
    EXPECT_EQ(goods.at("sizes"), boost::json::parse(R"([{"id":"S"},{"id":"M"}])"));
    // 白 sorts before 红 in the server's collation or after it; what counts is the size order
    // within a colour and one row per colour and size.
    const auto& detail = goods.at("detail").as_array();
    ASSERT_EQ(detail.size(), 4u) << reply.body;
    // Rows come in pairs, one pair per colour, with S at the even index and M after it.
    for (size_t i = 0; i < detail.size(); i += 2) {
        EXPECT_EQ(detail[i].as_object().at("size_id"), "S");
        EXPECT_EQ(detail[i].as_object().at("size_ordidx"), 1);
        EXPECT_EQ(detail[i + 1].as_object().at("size_name"), "M");
        EXPECT_EQ(detail[i + 1].as_object().at("_f_"), "");
    }
    // Red's pair starts at 0 or 2, whichever colour comes first; its S row holds the 1 from column
    // S1.
    const auto& red = detail[0].as_object().at("color_id") == "01" ? detail[0] : detail[2];
    EXPECT_EQ(red.as_object().at("color_name"), "红");
    EXPECT_EQ(red.as_object().at("quantity"), 1);
}

TEST_F(BillGoodsDetailTsql, GoodsNotOnTheBillAndRefusals) {
    LogIn("U1");
    // Known goods that the bill lacks give a success with an empty detail, while unknown goods
    // below give null data.
    const auto other = Post(BillGoodsDetailGet, R"({"bill_code":"P1","bill_type":"pureturn","goods_id":"G2"})");
    ASSERT_EQ(other.errcode(), 0) << other.body;
    EXPECT_EQ(other.data().as_object().at("detail"), boost::json::array());
    EXPECT_EQ(Post(BillGoodsDetailGet, R"({"bill_code":"P1","bill_type":"pureceipt","goods_id":"NONE"})").body,
              R"({"data":null,"errcode":0})");
    // The size group is checked before the bill kind.
    EXPECT_EQ(Post(BillGoodsDetailGet, R"({"bill_code":"P1","bill_type":"other","goods_id":"G3"})").errmsg(),
              "尺码组不存在，请检查货品数据是否完整");
    // G1 has a size group, so this request gets past that check and is refused for its bill kind.
    EXPECT_EQ(Post(BillGoodsDetailGet, R"({"bill_code":"P1","bill_type":"other","goods_id":"G1"})").errmsg(), "未实现");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::goods
