#include "services/goods_price.h"

#include <gtest/gtest.h>

#include "common/config/config.h"

namespace services {
namespace {

TEST(GoodsPriceNames, ModeWordsAndBillKindDefaults) {
    EXPECT_EQ(GoodsGetPriceFieldByMode(" 补货 "), "buprice");
    EXPECT_EQ(GoodsGetPriceFieldByMode("买断"), "whole_price");
    EXPECT_EQ(GoodsGetPriceFieldByMode("期货"), "qiprice");
    EXPECT_EQ(GoodsGetPriceFieldByMode("铺货"), "puprice");
    EXPECT_EQ(GoodsGetPriceFieldByMode("补货\u3000"), "");  // a full-width space is no blank
    EXPECT_EQ(GoodsGetPriceFieldByMode(""), "");

    common::config::Config c;
    c.custom.sale_inbound_return_default_price = "qiprice";
    common::config::SetConfigForTest(c);
    EXPECT_EQ(GoodsGetDefaultPriceField("purchase_outbound_return"), "purchase_price");
    EXPECT_EQ(GoodsGetDefaultPriceField("company_sale_distribute"), "buprice");
    EXPECT_EQ(GoodsGetDefaultPriceField("sale_inbound_return"), "qiprice");
    EXPECT_EQ(GoodsGetDefaultPriceField("order"), "unit_price");
    common::config::ResetConfigForTest();
}

}  // namespace
}  // namespace services
