/*
 * Checks which price field belongs to a mode word or bill kind, and the log of last outbound
 * prices. The log test writes through two functions, one taking loose values and one a
 * LastOutboundPrice, and reads back the single file to which both append. There is no fixture, so
 * each test resets the configuration and the log folder itself at its end.
 */
#include "services/goods_price.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/config/config.h"
#include "services/bill_save_log.h"
#include "services/last_price.h"
#include "support/temp_folder.h"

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
    // The setting supplies the answer for sale_inbound_return; the other three kinds expect fields
    // that it does not name.
    common::config::SetConfigForTest(c);
    EXPECT_EQ(GoodsGetDefaultPriceField("purchase_outbound_return"), "purchase_price");
    EXPECT_EQ(GoodsGetDefaultPriceField("company_sale_distribute"), "buprice");
    EXPECT_EQ(GoodsGetDefaultPriceField("sale_inbound_return"), "qiprice");
    EXPECT_EQ(GoodsGetDefaultPriceField("order"), "unit_price");
    common::config::ResetConfigForTest();
}

TEST(GoodsPriceLog, LookUpsAndBillSavesAppendToOneGoodsLog) {
    testsupport::TempFolder folder;
    SetBillSaveLogFolderForTest(folder.path() + "/logs");
    common::config::Config c;
    // No configuration has been set in this test yet, so the switch has its default, and not even
    // the log folder may appear.
    writeLastOutboundPriceLog("C1", "A", "U1", "2025-01-10", 8.5, "D1", "C0", "C1");  // switched off
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/logs"));

    c.custom.lastoutboundprice_log_goods = true;
    common::config::SetConfigForTest(c);
    writeLastOutboundPriceLog("C1", "A", "U1", "2025-01-10", 8.5, "D1", "C0", "C1");
    LastOutboundPrice last;
    last.bill_date = "2025-01-11";
    last.bill_id = "D2";
    WriteLastOutboundPriceLog("C2", "B", "U2", last);
    const std::string path = BillSaveLogPath("goods");
    // Read takes a path relative to the temporary folder, so the folder's own path and the slash
    // after it are cut off.
    const std::string text = folder.Read(path.substr(folder.path().size() + 1));
    // Keys in byte order, the local time between the price and the switch.
    EXPECT_TRUE(text.starts_with(R"({"accountCustomerID":"C0","customer_id":"C1","goods_id":"A",)"
                                 R"("lastOutCustomerID":"C1","outbound_date":"2025-01-10","outbound_id":"D1",)"
                                 R"("outbound_price":8.5,"time":")"))
        << text;
    // The line end is part of the searched text, which proves that userid is the last key and that
    // a record closes with CR LF.
    EXPECT_NE(text.find(R"(","useSameParentCustomerLastOutPrice":false,"userid":"U1"})"
                        "\r\n"),
              std::string::npos)
        << text;
    // The second record must follow in the same file, not replace the first.
    EXPECT_NE(text.find(R"("goods_id":"B")"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("}\r\n"));
    common::config::ResetConfigForTest();
    SetBillSaveLogFolderForTest(std::nullopt);
}

}  // namespace
}  // namespace services
