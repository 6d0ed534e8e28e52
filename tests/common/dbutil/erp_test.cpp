#include "common/dbutil/erp.h"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/config/config.h"
#include "common/dbutil/transaction.h"
#include "support/fake_db.h"

namespace common::dbutil {
namespace {

using testing::ElementsAre;
using testsupport::FakeDb;

constexpr const char* kZoneSql =
    R"(^select upper\(ltrim\(rtrim\(data\)\)\) zone from options where name='zone'$)";
constexpr const char* kLockSql = R"(exec @r = sp_getapplock @Resource = \?)";
constexpr const char* kKeyLockSql = R"(exec @r = sp_getapplock @Resource = @k)";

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
    db.On(R"(^select case when col_length\(quotename\(\?\) \+ '\.' \+ quotename\(\?\), \?\) is null then 0 else 1 end$)")
        .WithArgs({Value("dbo"), Value("Accounting"), Value("AccountingID")})
        .Return(Rows({{"n", "int"}}).Add(1));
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

// A transaction that loses a deadlock runs once more from the start on a new transaction; a
// second loss answers a busy text, the number lock's own for a number, never the engine's words.
TEST_F(ErpTest, ADeadlockVictimRunsOnceMoreThenAnswersBusy) {
    UseVersion("820", false);
    const char* kCall = R"(^exec pn_GetMaxBillIdByCustomerID )";
    struct Case {
        const char* name;
        std::function<void(FakeDb&)> lose;  // what the first run (or every run) meets
        bool twice;                         // every run loses
        const char* text;                   // the answer of two losses
    };
    const auto update_lost = [](FakeDb& d, int times) {
        auto& e = d.On("^update a set x = 1$");
        if (times > 0) e.Times(times);
        e.Fail("Transaction (Process ID 52) was deadlocked on lock resources", "40001", 1205);
    };
    const std::vector<Case> cases = {
        {"victim of the database", [&](FakeDb& d) { update_lost(d, 1); }, false, ""},
        {"victim twice", [&](FakeDb& d) { update_lost(d, 0); }, true, "系统繁忙，请稍后重试"},
        {"key lock refused as a victim",
         [](FakeDb& d) {
             d.On(kKeyLockSql).Return(Rows({{"r", "int"}}).Add(-3));
         },
         true, "系统繁忙，请稍后重试"},
        {"number lock refused as a victim",
         [kCall](FakeDb& d) { d.On(kCall).Fail("bill number lock timed out"); }, true,
         "编号分配繁忙，请稍后重试"},
        {"number lock refused once",
         [kCall](FakeDb& d) {
             d.On(kCall).Times(1).Fail("bill number lock timed out");
             d.On(kCall).Output("MaxBillID", "DA00000078");
         },
         false, ""},
    };
    for (const Case& c : cases) {
        FakeDb d;
        c.lose(d);
        d.On("^update a set x = 1$");
        d.On(kKeyLockSql).Return(Rows({{"r", "int"}}).Add(0));
        d.On(kCall).Output("MaxBillID", "DA00000078");
        int runs = 0;
        const auto run = [&] {
            RunTransaction(d, [&](Tx& tx) {
                ++runs;
                tx.Exec("update a set x = 1");
                HoldKeyLock(tx, "Customer", {"K1"});
                GetNewBillID(tx, "D", "Delivery", "DeliveryID");
            });
        };
        if (!c.twice) {
            EXPECT_NO_THROW(run()) << c.name;
            EXPECT_THAT(d.Events(), ElementsAre("begin", "rollback", "begin", "commit")) << c.name;
        } else {
            try {
                run();
                ADD_FAILURE() << c.name << ": no error";
            } catch (const zucommon::util::Error& e) {
                EXPECT_STREQ(e.what(), c.text) << c.name;
                EXPECT_EQ(e.code(), 500) << c.name;
            }
            EXPECT_THAT(d.Events(), ElementsAre("begin", "rollback", "begin", "rollback")) << c.name;
        }
        EXPECT_EQ(runs, 2) << c.name;
    }
}

// Any other failure, a lock time-out included, rolls back once and passes as it is.
TEST_F(ErpTest, OtherFailuresOfATransactionAreNotRunAgain) {
    db.On(kKeyLockSql).Return(Rows({{"r", "int"}}).Add(-1));
    int runs = 0;
    try {
        RunTransaction(db, [&](Tx& tx) {
            ++runs;
            HoldKeyLock(tx, "Customer", {"K1"});
        });
        ADD_FAILURE() << "no error";
    } catch (const zucommon::util::Error& e) {
        EXPECT_STREQ(e.what(), "系统繁忙，请稍后重试");
        EXPECT_FALSE(IsDeadlockVictim(e));
    }
    FakeDb other;
    other.On("^update a set x = 1$").Fail("Violation of PRIMARY KEY constraint", "23000", 2627);
    EXPECT_THROW(RunTransaction(other,
                                [&](Tx& tx) {
                                    ++runs;
                                    tx.Exec("update a set x = 1");
                                }),
                 DbError);
    EXPECT_EQ(runs, 2);
    EXPECT_THAT(db.Events(), ElementsAre("begin", "rollback"));
    EXPECT_THAT(other.Events(), ElementsAre("begin", "rollback"));
}

}  // namespace
}  // namespace common::dbutil
