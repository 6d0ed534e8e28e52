// The goods endpoints of bill entry on the T-SQL engine over the stand-in ERP: stock by colour
// and size, the goods picker and the image sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/post_goods_images.h"
#include "httpsrv/vantoq/httppost/post_goods_some.h"
#include "httpsrv/vantoq/httppost/post_goods_stock.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Puts one small ERP data set into the database on first use and lets the tests share it; each
// test logs in as the user it needs. G1 has stock in two warehouses and G2 has none. Only the
// image test adds rows later, to the picture and operator tables, which the other tests do not
// check.
class GoodsEntryTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A later test finds filled_ set and skips the inserts, which would otherwise double the
        // stock rows. The flag goes up before the first insert, so a fill that breaks off is not
        // started again over its own rows.
        if (IsSkipped() || HasFatalFailure() || filled_) return;
        filled_ = true;
        auto& db = Db();
        // FieldName ties a size to its quantity column, so S1, S2 and S3 in the detail tables
        // below mean S, M and L.
        db.Exec("insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values "
                "('SC', 'S', 'S1', 1), ('SC', 'M', 'S2', 2), ('SC', 'L', 'S3', 3)");
        db.Exec("insert into dbo.Goods (Goods_No, Goods_Name, Size_Class, brand) values "
                "('G1', N'衬衫', 'SC', 'B1'), ('G2', N'裤子', 'SC', 'B2')");
        // The brand value 全部 opens both brands to the user ALL, while U1 is held to B1.
        db.Exec("insert into dbo.RightBrand (UserNo, Brand) values ('U1', 'B1'), ('ALL', N'全部')");
        // G1 has two stock records in W1, which must be added up, and one in W2, which must stay
        // out of a question about W1.
        db.Exec("insert into dbo.Stock (StockCode, Warehouse_No, Goods_No) values "
                "('K1', 'W1', 'G1'), ('K2', 'W1', 'G1'), ('K3', 'W2', 'G1')");
        // For W1, colour 01 gives S 2 - 2 = 0 and L 1, and colour 02 gives M 5. The nines of K3
        // would stand out at once if W2 were mixed in.
        db.Exec("insert into dbo.StockDetail (StockCode, ColorID, S1, S2, S3) values "
                "('K1', '01', 2, 0, 1), ('K2', '01', -2, null, null), ('K2', '02', 0, 5, 0), ('K3', '01', 9, 9, 9)");
        // An unposted delivery of the warehouse takes 3 of colour 02 size M off the usable stock.
        db.Exec("insert into dbo.Delivery (DeliveryID, Warehouse_No, Posted, [Type]) values ('D1', 'W1', 0, 1)");
        db.Exec("insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No) values ('DG1', 'D1', 'G1')");
        db.Exec("insert into dbo.DeliveryDetail (DeliveryGoodsID, ColorID, S2) values ('DG1', '02', 3)");
    }

    // The rows as "goods colour size quantity", sorted.
    static std::vector<std::string> StockRows(const zucommon::util::Json& data) {
        std::vector<std::string> out;
        for (const auto& row : data.as_array()) {
            const auto& o = row.as_object();
            out.push_back(std::string(o.at("goods_id").as_string()) + " " + std::string(o.at("color_id").as_string()) +
                          " " + std::string(o.at("size_id").as_string()) + " " +
                          std::to_string(o.at("quantity").to_number<int64_t>()));
        }
        // Sorting makes the comparison independent of the row order in the reply.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Static, because gtest builds a new fixture object for each test and a plain member would
    // forget the fill.
    static inline bool filled_ = false;
};

TEST_F(GoodsEntryTsql, StockByColourAndSizeOfOneWarehouse) {
    LogIn("U1");
    // G1 listed twice is counted once, also when named again in lower case or with a trailing
    // blank (the goods table's key compares so); colour 01 size S sums to 0 from non-zero rows and
    // is listed; empty size cells count as no stock.
    for (const char* ids : {R"(["G1","G2","G1"])", R"(["G1","g1","G2","G1 "])"}) {
        const auto reply =
            Post(GoodsWarehouseStockGet, std::string(R"({"warehouse_id":"W1","goods_ids":)") + ids + "}");
        ASSERT_EQ(reply.errcode(), 0) << ids << " " << reply.body;
        // Colour 01 size M is missing because its cells are 0 and null, unlike size S, whose 2 and
        // -2 cancel out. G2 is asked for but has no stock and adds no row.
        EXPECT_EQ(StockRows(reply.data()), (std::vector<std::string>{"G1 01 L 1", "G1 01 S 0", "G1 02 M 5"}))
            << ids;
    }
}

// Usable stock is the stored stock less the unposted deliveries: colour 02 size M is 5 - 3 = 2.
// Naming D1 as the bill being edited takes its own 3 out of the deduction, which brings back 5.
TEST_F(GoodsEntryTsql, UsableStockLeavesOutTheBillBeingEdited) {
    LogIn("U1");
    auto usable = Post(GoodsWarehouseStockGet,
                       R"({"warehouse_id":"W1","goods_ids":["G1"],"stock_type":1,"app_id":"sale_outbound"})");
    ASSERT_EQ(usable.errcode(), 0) << usable.body;
    // The procedure sums per colour already: colour 01 size S has nothing usable.
    EXPECT_EQ(StockRows(usable.data()), (std::vector<std::string>{"G1 01 L 1", "G1 02 M 2"}));
    usable = Post(GoodsWarehouseStockGet, R"({"warehouse_id":"W1","goods_ids":["G1"],"stock_type":1,)"
                                          R"("app_id":"sale_outbound","bill_id":"D1"})");
    ASSERT_EQ(usable.errcode(), 0) << usable.body;
    EXPECT_EQ(StockRows(usable.data()), (std::vector<std::string>{"G1 01 L 1", "G1 02 M 5"}));
    // For this app_id only the number of rows is pinned, not their quantities.
    usable = Post(GoodsWarehouseStockGet, R"({"warehouse_id":"W1","goods_ids":["G1"],"stock_type":1,)"
                                          R"("app_id":"sale_distribute"})");
    ASSERT_EQ(usable.errcode(), 0) << usable.body;
    EXPECT_EQ(StockRows(usable.data()).size(), 2u);
}

// The keyword G matches both goods, so the differences between the three replies come from the
// brand rights alone.
TEST_F(GoodsEntryTsql, PickerShowsTheGoodsOfTheUsersBrands) {
    const char* body = R"({"filter":{"keywords":"G"}})";
    LogIn("U1");
    auto reply = Post(GoodsSome, body);
    ASSERT_EQ(reply.errcode(), 0) << reply.body;
    EXPECT_EQ(reply.body, R"({"data":[{"id":"G1","name":"衬衫"}],"errcode":0})");
    LogIn("ALL");
    EXPECT_EQ(Post(GoodsSome, body).data().as_array().size(), 2u);
    // A user without any brand row gets an empty list, not an error and not all goods.
    LogIn("NOBODY");
    EXPECT_EQ(Post(GoodsSome, body).body, R"({"data":[],"errcode":0})");
}

TEST_F(GoodsEntryTsql, ImageSetsKeepTheirOrder) {
    LogIn("U1");  // also the operator row
    Db().Exec("insert into vantoq.ztuser (id, isadmin) values ('U1', 1)");
    Db().Exec("insert into dbo.GoodsPicture (Goods_No, ColorID, filepath, fileName, OrderIndex) values "
              "('G1', '01', 'c/', 'red.jpg', 0)");
    // The image with the higher ordidx goes in first, so the list checked below must follow ordidx
    // and not insertion. The blanks around the first goods_id must be dropped for both images to
    // land on G1.
    for (const char* body : {R"({"fields":[],"data":{"goods_id":" G1 ","imgurl":"files/pic/b.png","ordidx":2}})",
                             R"({"fields":[],"data":{"goods_id":"G1","imgurl":"files/pic/a.b.JPG","ordidx":1}})"}) {
        const auto added = Post(GoodsImagesAdd, body);
        ASSERT_EQ(added.errcode(), 0) << added.body;
    }
    auto images = Post(GoodsImagesGet, R"({"goods_id":"G1","only_images":true})");
    ASSERT_EQ(images.errcode(), 0) << images.body;
    ASSERT_EQ(images.data().as_array().size(), 2u);  // the colour's picture is not among them
    EXPECT_EQ(images.data().as_array()[0].as_object().at("imgurl"), "files/pic/a.b.JPG");
    // The source file name is built from the goods number and the text after the last dot, with
    // its case kept: a.b.JPG gives G1.JPG.
    EXPECT_EQ(Db().QueryScalar("select SourceFileName from dbo.GoodsPicture where fileName = 'a.b.JPG'"), "G1.JPG");

    // The id is copied into a string of its own because images is assigned anew below and the old
    // reply goes away.
    const std::string id(images.data().as_array()[0].as_object().at("id").as_string());
    // Raising ordidx from 1 to 3 moves a.b.JPG behind b.png, which has 2, so it is found at index
    // 1 afterwards.
    const auto set = Post(GoodsImagesSet, R"({"id":")" + id + R"(","fields":["ordidx"],"data":{"ordidx":3}})");
    ASSERT_EQ(set.errcode(), 0) << set.body;
    images = Post(GoodsImagesGet, R"({"goods_id":"G1","only_images":true})");
    EXPECT_EQ(images.data().as_array()[1].as_object().at("id").as_string(), id);
    EXPECT_EQ(Post(GoodsImagesSet, R"({"id":"nope","fields":["ordidx"],"data":{"ordidx":3}})").errmsg(),
              "货品图片[nope]不存在");

    ASSERT_EQ(Post(GoodsImagesDel, R"({"id":")" + id + R"("})").errcode(), 0);
    // One of the two images remains. The colour's picture is still kept out by only_images.
    EXPECT_EQ(Post(GoodsImagesGet, R"({"goods_id":"G1","only_images":true})").data().as_array().size(), 1u);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
