/*
 * Checks the warehouse stock requests that can be answered, or refused, without reading any stock.
 */
#include "httpsrv/vantoq/httppost/post_goods_stock.h"

#include <gtest/gtest.h>

#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost {
namespace {

class GoodsWarehouseStockTest : public testsupport::HandlerTest {};

TEST_F(GoodsWarehouseStockTest, AnswersWithoutTheDatabaseWhenNothingIsAsked) {
    LogIn("U1");
    // An empty goods list gives an empty array, whereas the unsupported bill type below gives a
    // reply with no data member.
    EXPECT_EQ(Post(GoodsWarehouseStockGet, R"({"warehouse_id":"W1","goods_ids":[]})").body,
              R"({"data":[],"errcode":0})");
    // Usable stock is known for outbound and distribution bills only.
    EXPECT_EQ(Post(GoodsWarehouseStockGet,
                   R"({"warehouse_id":"W1","goods_ids":["G1"],"stock_type":1,"app_id":"purchase_inbound"})")
                  .body,
              R"({"errcode":0})");
    EXPECT_EQ(Post(GoodsWarehouseStockGet, R"({"goods_ids":["G1"]})").errcode(), 400);
    // Comparing the reads of rights with all statements proves the point without fixing how many
    // reads the gate makes.
    EXPECT_EQ(db().All("from dbo.[Right] a left join dbo.ztuser").size(),
              db().Count());  // the gate's reads only
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
