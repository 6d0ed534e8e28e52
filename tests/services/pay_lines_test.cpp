/*
 * Checks how a JSON value turns into pay lines and what text is stored for it. The fixture parses
 * the JSON and hands it to PayLinesFromJson, so a case is one JSON text and the id and amount
 * pairs expected from it. Lines that pay nothing are dropped without an error, while an amount
 * that is no number, or an id too wide for its column, fails the whole call. The column widths are
 * a setting shared between tests, so they are put back after each one.
 */
#include "services/pay_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/column_widths.h"
#include "support/error_text.h"
#include "support/fake_db.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

using testsupport::ErrorText;

class PayLinesTest : public testing::Test {
protected:
    // The widths outlive the fixture object; without this the 8 byte limit set below would also
    // hold for tests that run later.
    void TearDown() override { common::dbutil::SetColumnWidthsForTest(std::nullopt); }
    std::vector<PayLine> Lines(const char* json) { return PayLinesFromJson(db_, boost::json::parse(json)); }
    testsupport::FakeDb db_;  // strict: reading pay lines sends no statement
};

TEST_F(PayLinesTest, LinesThatWriteRows) {
    struct Case {
        const char* json;
        std::vector<std::pair<std::string, std::string>> want;  // id, amount text
    };
    // A line with an empty id is dropped before its amount is judged, so "x" raises nothing there.
    // Texts keep their written scale ("12.50") but lose blanks and a plus sign (" +3 " gives "3").
    const Case cases[] = {
        {R"([{"id":"现金","amount":100},{"id":"-change-","amount":5}])",
         {{"现金", "100"}, {"-change-", "5"}}},
        {R"([{"id":"","amount":3},{"id":"","amount":"x"},{"id":"刷卡","amount":0},{"id":"微信","amount":"0.00"},)"
         R"({"id":"支付宝"},{"amount":4}])",
         {}},
        // No amount pays nothing: null and an empty or blank text are no amount, as an absent one is.
        {R"([{"id":"现金","amount":null},{"id":"刷卡","amount":""},{"id":"微信","amount":" "},{"id":"银行","amount":2}])",
         {{"银行", "2"}}},
        {R"([{"id":"现金","amount":"12.50"},{"id":"-express-","amount":12.5},{"id":"退","amount":-7}])",
         {{"现金", "12.50"}, {"-express-", "12.5"}, {"退", "-7"}}},
        {R"([{"id":"现金","amount":" +3 "},{"id":"刷卡","amount":1234567890123456.0},{"id":"微信","amount":0.1}])",
         {{"现金", "3"}, {"刷卡", "1234567890123456"}, {"微信", "0.1"}}},
        // An exponent form is the number it writes.
        {R"([{"id":"现金","amount":"1e3"},{"id":"刷卡","amount":"2.5E-1"}])",
         {{"现金", "1000"}, {"刷卡", "0.25"}}},
        {R"({"id":"现金","amount":1})", {}},
        {R"("现金")", {}},
        {R"([1,null,"现金"])", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> got;
        for (const PayLine& line : Lines(c.json))
            got.emplace_back(line.id, line.amount.text);
        EXPECT_EQ(got, c.want) << c.json;
    }
}

TEST_F(PayLinesTest, AnAmountThatIsNoMoneyRefusesTheWholeValue) {
    // Sixteen whole digits pass in the test above; seventeen are refused here, as number and as
    // text. 1e-300 is refused too, not dropped as a zero.
    for (const char* amount : {R"("abc")", "[100]", "{}", "true", "false", R"("1 2")", "1e300", "-1e300",
                               "12345678901234567", R"("12345678901234567.5")", "1e-300"}) {
        // The first line is valid, so the error shows that one bad line discards its good
        // neighbours, and that the text names the bad line's id.
        const std::string json =
            std::string(R"([{"id":"刷卡","amount":1},{"id":"现金","amount":)") + amount + "}]";
        EXPECT_EQ(ErrorText([&] { Lines(json.c_str()); }), "付款方式[现金]的金额无效") << amount;
        try {
            Lines(json.c_str());
        } catch (const zucommon::util::Error& e) {
            EXPECT_EQ(e.code(), 400) << amount;
        }
    }
    EXPECT_EQ(ErrorText([] { PayAmountOf(nullptr, "现金"); }), "(no error)");
}

TEST_F(PayLinesTest, APayWayWiderThanItsColumnIsRefused) {
    // Eight bytes is also less than the nine of -express-, so the reserved line below passes only
    // because its id is not measured against this column.
    common::dbutil::SetColumnWidthsForTest(
        std::map<std::string, common::dbutil::ColumnWidth>{{"dbo.payment.payment", {.width = 8}}});
    EXPECT_EQ(Lines(R"([{"id":"现金刷卡","amount":1}])").size(), 1u);  // two bytes a character
    // Five characters need 10 bytes. The text gives the limit in characters as well, 8 / 2 = 4.
    EXPECT_EQ(ErrorText([&] { Lines(R"([{"id":"现金刷卡卡","amount":1}])"); }),
              "字段[pay_datas.id]不能超过8个字节(4个汉字)");
    // The reserved lines are written as fees of a fixed item, and a skipped line is not written.
    EXPECT_EQ(Lines(R"([{"id":"-express-","amount":1},{"id":"现金刷卡卡","amount":0}])").size(), 1u);
    // The stored text keeps members that the pay lines do not use, such as x, but the amounts are
    // still checked first.
    EXPECT_EQ(PayDatasText(db_, boost::json::parse(R"([{"id":"现金","amount":1,"x":2}])")),
              R"([{"id":"现金","amount":1,"x":2}])");
    EXPECT_EQ(PayDatasText(db_, nullptr), "");
    EXPECT_EQ(ErrorText([&] { PayDatasText(db_, boost::json::parse(R"([{"id":"现金","amount":"x"}])")); }),
              "付款方式[现金]的金额无效");
}

TEST_F(PayLinesTest, FeeLinesAndRemark) {
    const auto lines = Lines(R"([{"id":"现金","amount":1}])");
    EXPECT_FALSE(HasFeeLines(lines));
    EXPECT_TRUE(HasFeeLines(Lines(R"([{"id":"-express-","amount":1}])")));
    EXPECT_EQ(PayRowRemark(kDeliveryPayRows, "D001", "急件"), "由仓库出货单D001自动产生.急件");
    EXPECT_EQ(PayRowRemark(kPureceiptPayRows, "W001", ""), "由仓库收退货单W001自动产生.");
}

TEST_F(PayLinesTest, StoredText) {
    EXPECT_TRUE(ParseStoredPayDatas("").is_null());
    EXPECT_EQ(ParseStoredPayDatas(R"([{"id":"现金","amount":1}])").as_array().size(), 1u);
    // Broken JSON and valid JSON that is not an array both raise; only the fact of an error is
    // fixed here, not its text.
    EXPECT_NE(ErrorText([] { ParseStoredPayDatas("[{"); }), "(no error)");
    EXPECT_NE(ErrorText([] { ParseStoredPayDatas("{}"); }), "(no error)");
}

}  // namespace
}  // namespace services
