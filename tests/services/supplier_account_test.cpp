/*
 * Checks the supplier lookup and the payable summary of a period against scripted answers. Opening
 * and closing debt come from a database function asked for two dates, while purchases, payments
 * and fees are sums over the document tables between them. The helpers Payable and Sum tie each
 * answer to exact arguments, so a wrong date finds no script.
 */
#include "services/supplier_account.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/names.h"
#include "support/error_text.h"
#include "support/fake_db.h"

namespace services {
namespace {

using common::dbutil::Decimal;
using common::dbutil::Rows;
using testing::ElementsAre;
using testsupport::FakeDb;

class SupplierAccountTest : public testing::Test {
protected:
    void SetUp() override { common::dbutil::SetAppSchemaForTest("dbo"); }
    void TearDown() override { common::dbutil::SetAppSchemaForTest(std::nullopt); }
    void Payable(const char* end, const char* amount) {
        db.On(R"(^select dbo\.f_get_supplier_payable_money\(\?, \?\) amount$)")
            .WithArgs({"V1", end})
            .Return(Rows({{"amount", "decimal"}}).Add(Decimal{amount}));
    }
    void Sum(const std::string& pattern, const char* amount) {
        db.On(pattern)
            .WithArgs({"V1", "2024-01-01", "2024-01-31"})
            .Return(Rows({{"amount", "decimal"}}).Add(Decimal{amount}));
    }
    FakeDb db;
};

TEST_F(SupplierAccountTest, InfoIsTheTrimmedCodeAndAbbreviationOrNotFound) {
    const char* sql =
        R"(^select top 1 RTRIM\(supply_no\) code,RTRIM\(supply_abv\) abbrev from Supply where supply_no = \?$)";
    db.On(sql).WithArgs({"V1"}).Return(Rows({{"code", "varchar"}, {"abbrev", "varchar"}}).Add("V1", "甲厂"));
    // The same query with any other code gives no rows, which must become the not-found error.
    db.On(sql).Return(Rows({{"code", "varchar"}, {"abbrev", "varchar"}}));
    const SupplierInfo info = GetSupplierInfo(db, "V1");
    EXPECT_EQ(info.Code, "V1");
    EXPECT_EQ(info.Abbrev, "甲厂");
    EXPECT_EQ(testsupport::ErrorText([&] { GetSupplierInfo(db, "V9"); }), "供应商[V9]不存在");
}

TEST_F(SupplierAccountTest, PeriodSummaryNetsPurchasesOfWarehousesAndShops) {
    // The opening debt is what was owed at the end of the day before the period, so a begin of
    // 2024-01-01 asks for 2023-12-31.
    Payable("2023-12-31", "1000");
    Payable("2024-01-31", "1234.5");
    // The upper bound is the day after the end, exclusive, so a document stamped during 2024-01-31
    // still counts.
    const std::string period = R"( >= \? and a\.\w+ < dateadd\(day, 1, cast\(\? as datetime\)\)$)";
    Sum(R"(from Pureceipt a inner join PureceiptGoods b on b\.PureceiptID = a\.PureceiptID where a\.Supply_No = \? )"
        R"(and a\.Posted = 1 and a\.\[Type\] = 1 and a\.Receipt_Date)" +
            period,
        "500");
    Sum(R"(from PuReturn a inner join PuReturnGoods b .* and a\.Posted = 1 and a\.Receipt_Date)" + period,
        "50");
    Sum(R"(from ShopTIn a inner join ShopTInGoods b .* and a\.\[Type\] = 3 and a\.Tin_Date)" + period, "30");
    Sum(R"(from DealeReturn a inner join DealeReturnGoods b .* and a\.\[Type\] = 2 and a\.Return_Date)" +
            period,
        "10");
    Sum(R"(from Payments a where .* and a\.Pay_Date)" + period, "300");
    Sum(R"(from PayCharge a where .* and a\.PayCharge_Date)" + period, "54.5");

    const SupplierPayableInfo info = GetSupplierPayableInfo(db, "V1", "2024-01-01", "2024-01-31");
    EXPECT_DOUBLE_EQ(info.opening, 1000);
    // Returns from warehouses and shops are taken off: 470 in all.
    EXPECT_DOUBLE_EQ(info.purchases, 500 - 50 + 30 - 10);
    EXPECT_DOUBLE_EQ(info.payments, 300);
    EXPECT_DOUBLE_EQ(info.fees, 54.5);
    // The closing debt is read, not computed: 1000 + 470 - 300 + 54.5 would be 1224.5.
    EXPECT_DOUBLE_EQ(info.closing, 1234.5);
    // Two payables and six sums, with no query run twice.
    EXPECT_EQ(db.Statements().size(), 8u);
}

TEST_F(SupplierAccountTest, EmptyBeginTakesTheWholePayableAndBadBeginFailsFirst) {
    Payable("", "7");
    EXPECT_DOUBLE_EQ(GetSupplierPayableMoney(db, "V1", ""), 7);
    // Month 13 is refused before any query, so the count below is still the one statement of the
    // call above.
    EXPECT_THROW(GetSupplierPayableInfo(db, "V1", "2024-13-01", "2024-12-31"), zucommon::util::Error);
    EXPECT_EQ(db.Statements().size(), 1u);
}

}  // namespace
}  // namespace services
