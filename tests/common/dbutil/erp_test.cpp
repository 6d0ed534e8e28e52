#include "common/dbutil/erp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/config/config.h"
#include "support/fake_db.h"

namespace common::dbutil {
namespace {

using testing::ElementsAre;
using testsupport::FakeDb;

constexpr const char* kZoneSql =
    R"(^select upper\(ltrim\(rtrim\(data\)\)\) zone from options where name='zone'$)";
constexpr const char* kLockSql = R"(exec @r = sp_getapplock @Resource = \?)";

void UseVersion(std::string erp_version, bool version635) {
    config::Config c;
    c.custom.erp_version = std::move(erp_version);
    c.custom.version635 = version635;
    config::SetConfigForTest(c);
    SetErpVersionForTest(std::nullopt);
}

class ErpTest : public testing::Test {
protected:
    void TearDown() override {
        SetErpVersionForTest(std::nullopt);
        config::ResetConfigForTest();
    }
    void Zone(const char* zone) {
        if (zone == nullptr) {
            db.On(kZoneSql).Return(Rows({{"zone", "varchar"}}));
        } else {
            db.On(kZoneSql).Return(Rows({{"zone", "varchar"}}).Add(zone));
        }
    }
    FakeDb db;
};

TEST_F(ErpTest, VersionFromTheConfiguration) {
    struct Case {
        const char* erp_version;
        bool version635;
        const char* want;
        bool is635, is820, mq;
    };
    for (const Case& c :
         {Case{"820", true, "820", false, true, false}, Case{"", true, "635", true, false, false},
          Case{"", false, "zavudodo", false, false, true}, Case{"635a", false, "635a", false, false, true}}) {
        UseVersion(c.erp_version, c.version635);
        EXPECT_EQ(GetErpVersion(), c.want);
        EXPECT_EQ(IsVersion635(), c.is635) << c.want;
        EXPECT_EQ(IsVersion820(), c.is820) << c.want;
        EXPECT_EQ(IsVersionMq(), c.mq) << c.want;
    }
    // Computed once: a later change of the configuration is not seen.
    UseVersion("820", false);
    EXPECT_EQ(GetErpVersion(), "820");
    config::Config c;
    c.custom.erp_version = "635";
    config::SetConfigForTest(c);
    EXPECT_EQ(GetErpVersion(), "820");
}

TEST_F(ErpTest, IsMq31AsksTheDatabaseOnlyOnTheThirdGeneration) {
    UseVersion("", false);
    db.On(R"(COL_LENGTH\('Accounting','AccountingID'\) > 0 THEN 1 ELSE 0 END\) int1$)")
        .Return(Rows({{"int1", "int"}}).Add(1));
    EXPECT_TRUE(IsMq31(db));
    UseVersion("820", false);
    EXPECT_FALSE(IsMq31(db));
    EXPECT_EQ(db.Statements().size(), 1u);
}

TEST_F(ErpTest, PrefixesFromTheZone) {
    struct Case {
        const char* zone;  // nullptr: no options row
        const char* bill;
        const char* stock;
    };
    for (const Case& c : {Case{nullptr, "D000", "000X"}, Case{" a ", "DA00", "A00X"},
                          Case{"AB", "DAB0", "AB0X"}, Case{"ABCD", "DABC", "ABCX"}}) {
        FakeDb fresh;
        const Rows rows = c.zone ? Rows({{"zone", "varchar"}}).Add(c.zone) : Rows({{"zone", "varchar"}});
        fresh.On(kZoneSql).Return(rows);
        fresh.On("from Stock where").Return(Rows({{"maxid", "bigint"}}).Add(nullptr));
        EXPECT_EQ(GetBillPre(fresh, "D"), c.bill);
        EXPECT_EQ(GetStockMaxSerialNumber(fresh, false).prefix, c.stock);
    }
}

TEST_F(ErpTest, FirstNumberOf635WithoutZone) {
    UseVersion("635", false);
    Zone(nullptr);
    db.On(R"(^select max\(cast\(right\(DeliveryID,6\) as int\)\) maxid from "Delivery" where len\(DeliveryID\)=10 and DeliveryID like \?$)")
        .Return(Rows({{"maxid", "int"}}).Add(nullptr));

    EXPECT_EQ(GetNewBillID(db, "D", "Delivery", "DeliveryID", "C01"), "D000000001");
    EXPECT_THAT(db.Statements()[1].args, ElementsAre("D000%"));
}

TEST_F(ErpTest, NumberOf635IsTakenUnderALockHeldByTheTransaction) {
    UseVersion("635", false);
    Zone("A");
    db.On(kLockSql).Return(Rows({{"r", "int"}}).Add(0));
    db.On(R"(from "Sorting" where len\(SortingID\)=10)").Return(Rows({{"maxid", "int"}}).Add(123));

    auto tx = db.Begin();
    EXPECT_EQ(GetNewBillID(*tx, "S", "Sorting", "SortingID"), "SA00000124");
    tx->Commit();

    const auto st = db.Statements();
    ASSERT_EQ(st.size(), 3u);
    EXPECT_THAT(st[1].args, ElementsAre("vantoq:billid:Sorting:SA00"));
    EXPECT_EQ(st[1].tx_depth, 1);
    EXPECT_EQ(st[2].tx_depth, 1);
    EXPECT_THAT(db.Events(), ElementsAre("begin", "commit"));
}

TEST_F(ErpTest, LockTimeoutAndCastErrorsFailTheNumber) {
    UseVersion("635", false);
    Zone(nullptr);
    db.On(kLockSql).Times(1).Return(Rows({{"r", "int"}}).Add(-1));
    db.On(kLockSql).Return(Rows({{"r", "int"}}).Add(0));
    db.On(R"(from "Delivery")")
        .Fail("Conversion failed when converting the varchar value '00012X' to data type int.");
    auto tx = db.Begin();
    EXPECT_THROW(GetNewBillID(*tx, "D", "Delivery", "DeliveryID"), zucommon::util::Error);
    EXPECT_THROW(GetNewBillID(*tx, "D", "Delivery", "DeliveryID"), DbError);
    EXPECT_THROW(GetNewBillID(db, "D", "Delivery; drop table x", "DeliveryID"), zucommon::util::Error);
}

TEST_F(ErpTest, OtherVersionsAskTheErpProcedure) {
    UseVersion("820", false);
    db.On(R"(^exec pn_GetMaxBillIdByCustomerID @Prefix = \?, @TableName = \?, @FieldName = \?, @Customer_ID = \?, @MaxBillID = \? output$)")
        .Output("MaxBillID", "DA00000077");
    EXPECT_EQ(GetNewBillID(db, "D", "Delivery", "DeliveryID", "C01"), "DA00000077");
    EXPECT_THAT(db.Statements()[0].args, ElementsAre("D", "Delivery", "DeliveryID", "", Value()));
}

TEST_F(ErpTest, ShopStockSerialsFromCStock) {
    Zone("B");
    db.On(kLockSql).Return(Rows({{"r", "int"}}).Add(0));
    db.On(R"(^select max\(cast\(right\(StockCode,11\) as bigint\)\) maxid from CStock where len\(StockCode\)=15 and StockCode like \?$)")
        .Return(Rows({{"maxid", "bigint"}}).Add(41));
    auto tx = db.Begin();
    const StockSerial s = GetStockMaxSerialNumber(*tx, true);
    EXPECT_EQ(s.max_serial, 41);
    EXPECT_EQ(StockCode(s.prefix, s.max_serial + 1), "B00X00000000042");
    EXPECT_EQ(StockCode(s.prefix, s.max_serial + 2), "B00X00000000043");
    EXPECT_THAT(db.Statements()[1].args, ElementsAre("vantoq:stockcode:CStock:B00X"));
    EXPECT_THAT(db.Statements()[2].args, ElementsAre("B00X%"));
}

}  // namespace
}  // namespace common::dbutil
