#include "services/pay_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/error_text.h"

namespace services {
namespace {

using testsupport::ErrorText;

TEST(PayLinesTest, LinesThatWriteRows) {
    struct Case {
        const char* json;
        std::vector<std::pair<std::string, std::string>> want;  // id, amount text
    };
    const Case cases[] = {
        {R"([{"id":"现金","amount":100},{"id":"-change-","amount":5}])", {{"现金", "100"}, {"-change-", "5"}}},
        {R"([{"id":"","amount":3},{"id":"刷卡","amount":0},{"id":"微信","amount":"x"},{"amount":4}])", {}},
        {R"([{"id":"现金","amount":"12.50"},{"id":"-express-","amount":12.5},{"id":"退","amount":-7}])",
         {{"现金", "12.50"}, {"-express-", "12.5"}, {"退", "-7"}}},
        {R"({"id":"现金","amount":1})", {}},
        {R"("现金")", {}},
        {R"([1,null,{"id":"现金","amount":true}])", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> got;
        for (const PayLine& line : PayLinesFromJson(boost::json::parse(c.json)))
            got.emplace_back(line.id, line.amount.text);
        EXPECT_EQ(got, c.want) << c.json;
    }
}

TEST(PayLinesTest, FeeLinesAndRemark) {
    const auto lines = PayLinesFromJson(boost::json::parse(R"([{"id":"现金","amount":1}])"));
    EXPECT_FALSE(HasFeeLines(lines));
    EXPECT_TRUE(HasFeeLines(PayLinesFromJson(boost::json::parse(R"([{"id":"-express-","amount":1}])"))));
    EXPECT_EQ(PayRowRemark(kDeliveryPayRows, "D001", "急件"), "由仓库出货单D001自动产生.急件");
    EXPECT_EQ(PayRowRemark(kPureceiptPayRows, "W001", ""), "由仓库收退货单W001自动产生.");
}

TEST(PayLinesTest, StoredText) {
    EXPECT_TRUE(ParseStoredPayDatas("").is_null());
    EXPECT_EQ(ParseStoredPayDatas(R"([{"id":"现金","amount":1}])").as_array().size(), 1u);
    EXPECT_NE(ErrorText([] { ParseStoredPayDatas("[{"); }), "(no error)");
    EXPECT_NE(ErrorText([] { ParseStoredPayDatas("{}"); }), "(no error)");
}

}  // namespace
}  // namespace services
