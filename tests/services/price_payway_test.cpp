/*
 * Checks how a customer's price type becomes a goods price column, how pay-way lists are read, and
 * how required-field settings are enforced. Each database test scripts a FakeDb with patterns for
 * the expected SQL and canned rows, calls the service function, then compares its result or the
 * recorded statements. The patterns spell out much of the SQL, so changing a query's text in the
 * service can mean changing its pattern here too.
 */
#include "services/price_payway.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "support/error_text.h"
#include "support/fake_db.h"

namespace services {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testsupport::FakeDb;

TEST(PriceField, PriceTypeNamesTheGoodsPriceColumnAndTheRowField) {
    struct Case {
        std::optional<std::string> type;  // nullopt: no such customer
        const char* column;
        const char* field;
    };
    // The number at the end of the type picks the column: 吊牌价12 gives DpPrice12 and unit_price12.
    // The numbers 1 and 13, an empty type and 标准价 fall back to UnitPrice.
    const std::vector<Case> cases = {
        {"吊牌价12", "DpPrice12", "unit_price12"}, {"吊牌价2", "DpPrice2", "unit_price2"},
        {"吊牌价7", "DpPrice7", "unit_price7"},    {"吊牌价1", "UnitPrice", "unit_price"},
        {"吊牌价13", "UnitPrice", "unit_price"},   {"", "UnitPrice", "unit_price"},
        {"标准价", "UnitPrice", "unit_price"},     {std::nullopt, "", "unit_price"},
    };
    for (const Case& c : cases) {
        FakeDb db;
        Rows rows({{"price_type", "varchar"}});
        // Without a type the result set stays empty: the column name is then empty, while the row
        // field is still unit_price.
        if (c.type) rows.Add(*c.type);
        db.On(R"(^select top 1 BalancePriceType price_type from Customer where Customer_ID = \?$)")
            .Return(rows);
        EXPECT_EQ(GetGoodsUnitPriceFieldBase(db, "C1", "BalancePriceType"), c.column)
            << c.type.value_or("none");
        EXPECT_EQ(GetGoodsUnitPriceFieldByBatchForV(db, "C1"), c.field) << c.type.value_or("none");
        EXPECT_EQ(db.Statements()[0].args[0], Value("C1"));
    }
    // A customer who exists but has a NULL price type gets UnitPrice, not the empty name of a
    // missing customer.
    FakeDb db;
    db.On(R"(^select top 1 DpPriceType price_type from Customer)")
        .Return(Rows({{"price_type", "varchar"}}).Add(nullptr));
    EXPECT_EQ(GetGoodsUnitPriceFieldBase(db, "C1", "DpPriceType"), "UnitPrice");
    // The column name becomes part of the SQL text and cannot be bound as a parameter, so text
    // that is no plain name must raise an error.
    EXPECT_THROW(GetGoodsUnitPriceFieldBase(db, "C1", "UnitPrice from Goods --"), zucommon::util::Error);
}

TEST(Payway, ListsAndReportColumns) {
    FakeDb db;
    db.On(R"(^select distinct rtrim\(Payway\) payway from DictPayway where Payway is not null$)")
        .Return(Rows({{"payway", "varchar"}}).Add("现金").Add("微信"));
    // The names without the blanks around them: " 现金" and "现金 " are one pay way.
    db.On(R"(^select ltrim\(rtrim\(payment\)\) payway from Payment where ltrim\(rtrim\(isnull\(payment, ''\)\)\) <> '' )"
          R"(union select ltrim\(rtrim\(item\)\) payway from Charges where ltrim\(rtrim\(isnull\(item, ''\)\)\) <> ''$)")
        .Return(Rows({{"payway", "varchar"}}).Add("现金"));
    // In LIKE a bare underscore matches one arbitrary character; the brackets make it literal, so
    // only names shaped like _m_现金_m_ are listed.
    db.On(R"(col_name\(object_id\(@table\), @column_id\).* select distinct lower\(name\) name from @columns )"
          R"(where name like '\[_\]m\[_\]%\[_\]m\[_\]'$)")
        .WithArgs({"kxrpt.rabc"})
        .Return(Rows({{"name", "varchar"}}).Add("_m_现金_m_"));
    EXPECT_THAT(GetPaywayList(db), ElementsAre("现金", "微信"));
    EXPECT_THAT(GetFactPaywayList(db), ElementsAre("现金"));
    EXPECT_THAT(GetFactVertFieldListFromRpt(db, "kxrpt.rabc"), ElementsAre("_m_现金_m_"));
    EXPECT_EQ(PaywayColumnName("WeChat"), "_m_wechat_m_");
}

class RequiredFieldsTest : public testing::Test {
protected:
    void SetUp() override { common::dbutil::SetErpVersionForTest("zavudodo"); }
    void TearDown() override { common::dbutil::SetErpVersionForTest(std::nullopt); }
    void Settings(std::vector<std::pair<const char*, const char*>> rows) {
        Rows out({{"fieldname", "varchar"}, {"message", "varchar"}});
        for (const auto& [field, message] : rows)
            out.Add(field, message);
        // The three placeholders match the three fields that Check passes; a list of another
        // length would not match this pattern.
        db.On(R"(^select lower\(FieldName\) fieldname, Message message from ValidateSetting where ModuleID = \? and )"
              R"(IsValidate = 1 and FieldName in \(\?, \?, \?\)$)")
            .Return(out);
    }
    std::string Check(const char* data) {
        return testsupport::ErrorText([&] {
            MorvayValidateRequiredFields(db, kValidateModuleGoods, {"Goods_Name", "Brand", "UnitPrice"}, keys,
                                         boost::json::parse(data).as_object());
        });
    }
    // Maps the lower-case field name from the settings to the key in the request's JSON.
    std::map<std::string, std::string, std::less<>> keys{
        {"goods_name", "name"}, {"brand", "brand"}, {"unitprice", "price"}};
    FakeDb db;
};

TEST_F(RequiredFieldsTest, FirstEmptyRequiredFieldIsRefused) {
    // The row unknown_field has no entry in keys and is passed over. A price of 0 counts as
    // filled, a blank brand or a null price does not. An empty message gives 必须填写 plus the JSON
    // key, as in 必须填写price.
    Settings({{"unknown_field", ""}, {"brand", "品牌必填"}, {"unitprice", ""}, {"goods_name", "名称必填"}});
    EXPECT_EQ(Check(R"({"name":"T恤","brand":"B","price":0})"), "(no error)");
    EXPECT_EQ(Check(R"({"name":"T恤","brand":" ","price":0})"), "品牌必填");
    EXPECT_EQ(Check(R"({"name":"T恤","brand":"B","price":null})"), "必须填写price");
    EXPECT_EQ(Check(R"({"brand":"B","price":1.5})"), "名称必填");
    EXPECT_THAT(db.Statements()[0].args, ElementsAre("Agoods", "Goods_Name", "Brand", "UnitPrice"));
}

TEST_F(RequiredFieldsTest, NoQueryWithoutFieldsOrOnOldGenerations) {
    MorvayValidateRequiredFields(db, kValidateModuleCustomer, {}, keys, {});
    // On these versions even an empty object passes, because the check returns before it reads any
    // settings.
    for (const char* version : {"635", "820"}) {
        common::dbutil::SetErpVersionForTest(version);
        EXPECT_EQ(Check("{}"), "(no error)");
    }
    EXPECT_TRUE(db.Statements().empty());
}

}  // namespace
}  // namespace services
