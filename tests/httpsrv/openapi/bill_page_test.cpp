#include "httpsrv/openapi/post_bill.h"

#include <gtest/gtest.h>

#include <string>

#include "support/handler_fixture.h"
#include "zucommon/util/cipher.h"
#include "zucommon/util/json.h"

namespace httpsrv::openapi {
namespace {

using testsupport::Rows;
using zucommon::util::Json;

class BillPageTest : public testsupport::HandlerTest {
protected:
    testsupport::Posted Page(const std::string& bill_type, const std::string& bill_id) {
        const std::string now = std::to_string(NowSeconds());
        const std::string plain = R"({"appkey":"mp","timestamp":)" + now + R"(,"bill_id":")" + bill_id +
                                  R"(","bill_type":")" + bill_type + R"("})";
        const std::string ticket = zucommon::util::AesBase64EncodeBase(
            plain, zucommon::util::GetMD5String(std::string(kAppId) + kToken));
        return Post(Ticket<MpBillDetailGet, kBillTicket>,
                    R"({"ticket":")" + ticket + R"(","appkey":"mp","timestamp":")" + now + R"("})");
    }
};

// Each word reads its own bill table first; a bill that is not there is refused before the page.
TEST_F(BillPageTest, EachWordReadsItsKindsBill) {
    db().On(".").Return(Rows({{"party", "varchar"}}));
    const std::pair<const char*, const char*> words[] = {
        {"outbound_bill", "from dbo.Delivery with (nolock) where DeliveryID = ?"},
        {"sale_outbound", "from dbo.Delivery "},
        {"出货", "from dbo.Delivery "},
        {"批发", "from dbo.Delivery "},
        {"配货出货", "from dbo.Delivery "},
        {"distribute_bill", "from dbo.Sorting with (nolock) where SortingID = ?"},
        {"sale_distribute", "from dbo.Sorting "},
        {"配货", "from dbo.Sorting "},
        {"sale_inbound_return", "from dbo.Pureceipt with (nolock) where PureceiptID = ?"},
        {"退货", "from dbo.Pureceipt "},
        {"order", "from dbo.Orders with (nolock) where OrderID = ?"},
        {"receipt", "inner join dbo.Payment a with (nolock) on a.Payment_No = p.id"},
        {"回款", "inner join dbo.Payment a"},
        {"receivable_fee", "inner join dbo.Charges a with (nolock) on a.Charge_No = p.id"},
        {"费用", "inner join dbo.Charges a"},
        {"shop_retailsale", "from dbo.vn_Check with (nolock) where CheckID = ?"},
        {"shop_receive", "select rtrim(TinShop) party from dbo.ShopTin with (nolock) where ShopTinID = ?"},
        {"shop_return", "from dbo.Dealereturn with (nolock) where DealereturnID = ?"},
        {"purchase", "inner join dbo.[Purchase] a with (nolock) on a.Purchase_ID = p.id"},
    };
    for (const auto& [word, table] : words) {
        db().ClearRecords();
        const auto reply = Page(word, "B9");
        EXPECT_EQ(reply.errmsg(), "单据不存在") << word;
        ASSERT_EQ(db().Count(), 1u) << word;
        EXPECT_NE(db().At(0).sql.find(testsupport::NormalizeSql(table)), std::string::npos)
            << word << ": " << db().At(0).sql;
        EXPECT_EQ(db().At(0).args.back(), "B9") << word;
    }
    for (const char* word : {"Order", "SALE_OUTBOUND", "出货 ", "outbound", "return"}) {
        db().ClearRecords();
        EXPECT_EQ(Page(word, "B9").errmsg(), "未发布此功能") << word;
        EXPECT_EQ(db().Count(), 0u) << word;
    }
}

// A failing statement of the goods block rolls its transaction back and answers its text.
TEST_F(BillPageTest, GoodsBlockFailureRollsBack) {
    db().OnSql("select rtrim(Customer_ID) party from dbo.Orders")
        .Return(Rows({{"party", "varchar"}}).Add("C1"));
    db().On("from Customer where Customer_ID").Return(Rows({{"int1", "int"}}).Add(0));
    db().OnSql("inner join dbo.[Orders] a")
        .Return(Rows({{"id", "varchar"}, {"customer_id", "varchar"}}).Add("O1", "C1"));
    db().On("exec p_GetColDataFromSize").Fail("Invalid object name 'DictSize'");
    db().On("^select g.OrderGoodsID _gkey").Affected(1);
    db().On("drop table").Affected(0);
    const auto reply = Page("order", "O1");
    EXPECT_EQ(reply.errcode(), 500);
    EXPECT_NE(reply.errmsg().find("Invalid object name 'DictSize'"), std::string::npos) << reply.body;
    EXPECT_EQ(db().Events().back(), "rollback");
}

TEST(ShortBillTypeWord, FourWordsOnly) {
    EXPECT_EQ(ShortBillTypeWord("outbound"), "出货");
    EXPECT_EQ(ShortBillTypeWord("return"), "退货");
    EXPECT_EQ(ShortBillTypeWord("receipt"), "回款");
    EXPECT_EQ(ShortBillTypeWord("fee"), "费用");
    EXPECT_EQ(ShortBillTypeWord("Fee"), "");
    EXPECT_EQ(ShortBillTypeWord("order"), "");
}

TEST(CellText, NumbersInShortestDecimalForm) {
    const std::pair<Json, const char*> cases[] = {
        {Json(1200.0), "1200"}, {Json(99.5), "99.5"},
        {Json(-12.3), "-12.3"}, {Json(0.1 + 0.2), "0.30000000000000004"},
        {Json(-0.0), "0"},      {Json(1e21), "1000000000000000000000"},
        {Json(7), "7"},         {Json("x y"), "x y"},
        {Json(nullptr), ""},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(CellText(&value), text);
    EXPECT_EQ(CellText(nullptr), "");
}

}  // namespace
}  // namespace httpsrv::openapi
