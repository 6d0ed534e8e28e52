/*
 * Drives the derivations of one bill from another against a scripted fake database and checks the
 * SQL text, the bound arguments and the order of the statements they send. Prepare scripts the
 * replies, a Create function runs on a transaction the test opens itself, and the recorded
 * statements are then read back and filtered to the writes. Config and ERP version are set through
 * free functions rather than held by the fixture, so they are put in place before a call and reset
 * after each test.
 */
#include "services/derived_bill.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "support/error_text.h"
#include "support/fake_db.h"

namespace services {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::FakeDb;

constexpr const char* kSizeCountSql = R"(^select max\(SizeCount\) count from )";
constexpr const char* kNumberSql = "^exec pn_GetMaxBillIdByCustomerID";
constexpr const char* kLockSql = R"(exec @r = sp_getapplock @Resource = @k)";

// The source bill's hold comes before the derived bill's number.
void ExpectSourceHeldBeforeTheNumber(const FakeDb& db, const std::string& source) {
    const auto st = db.Statements();
    // Gives the index of the first statement containing the text, or st.size() when there is none,
    // so an index below st.size() means found.
    const auto at = [&](std::string_view what) {
        for (size_t i = 0; i < st.size(); ++i)
            if (st[i].sql.find(what) != std::string::npos) return i;
        return st.size();
    };
    // Has to be fatal, because the last check indexes st with this position. It ends only this
    // helper, not the calling test.
    ASSERT_LT(at("sp_getapplock"), st.size());
    EXPECT_LT(at("sp_getapplock"), at("pn_GetMaxBillIdByCustomerID"));
    EXPECT_THAT(st[at("sp_getapplock")].args, testing::Contains(source));
}

class DerivedBillTest : public testing::Test {
protected:
    void SetUp() override { Use(false); }
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }
    static void Use(bool manual_id) {
        common::config::Config c;
        c.custom.auto_delivery_write_order_maker_to_manualid = manual_id;
        common::config::SetConfigForTest(c);
        common::dbutil::SetErpVersionForTest("zavudodo");
    }
    // sizes decides how many S columns the detail copy names: 3 gives S1,S2,S3. number comes back
    // as the procedure's output parameter, not as a row.
    static void Prepare(FakeDb& db, int sizes, const char* number) {
        db.On("^select 1 n from ").Return(Rows({{"n", "int"}}).Add(1));
        db.On(kSizeCountSql).Return(Rows({{"count", "int"}}).Add(sizes));
        // sp_getapplock returns 0 when the lock is granted at once; a negative result means it was
        // not granted.
        db.On(kLockSql).Return(Rows({{"r", "int"}}).Add(0));
        db.On(kNumberSql).Output("MaxBillID", number);
        db.On("^insert into ").Affected(1);
        db.On("^update ");
    }
    // The writes, each checked to run inside the caller's transaction.
    static std::vector<testsupport::FakeStatement> Writes(const FakeDb& db) {
        std::vector<testsupport::FakeStatement> out;
        for (const auto& st : db.Statements()) {
            if (st.sql.starts_with("insert") || st.sql.starts_with("update")) {
                // Depth 1 is the caller's begin alone: 0 would be a write outside it, 2 a nested
                // begin.
                EXPECT_EQ(st.tx_depth, 1) << st.sql;
                out.push_back(st);
            }
        }
        return out;
    }
};

// Five writes are expected: the header, then goods and detail for the booked rows, then the same
// pair for the SS tables.
TEST_F(DerivedBillTest, ShopReceiptCopiesHeaderRowsAndReceivedCopiesUnderTheNewNumber) {
    FakeDb db;
    Prepare(db, 3, "I000000007");
    auto tx = db.Begin();
    EXPECT_EQ(CreateShopTinFromDelivery(*tx, "D000000001", "S1", kShopTinRemark, false), "I000000007");
    tx->Commit();
    ExpectSourceHeldBeforeTheNumber(db, "D000000001");
    const auto w = Writes(db);
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(
        w[0].sql,
        "insert into ShopTin(ShopTinID,FmWarehouse_No,TinShop,Tin_Date,Operator,Remark,Type,Input_Date,"
        "DeliveryID,OrderID)select ?,Warehouse_No,?,Delivery_Date,Operator,?,1,getdate(),DeliveryID,OrderID "
        "from Delivery where DeliveryID = ?");
    EXPECT_THAT(w[0].args, ElementsAre("I000000007", "S1", "仓库出货审核时自动生成", "D000000001"));
    // A row key is the new bill number plus the last five characters of the source key:
    // D00000000100002 becomes I00000000700002. The detail copy builds its key the same way, which
    // keeps details attached to their goods.
    EXPECT_EQ(w[1].sql,
              "insert into ShopTinGoods(ShopTinGoodsID,ShopTinID,Goods_No,Quantity,Explain,BalancePrice) "
              "select ? + "
              "RIGHT(DeliveryGoodsID,5),?,Goods_No,Quantity,Explain,UnitPrice from DeliveryGoods where "
              "DeliveryID = ?");
    EXPECT_THAT(w[1].args, ElementsAre("I000000007", "I000000007", "D000000001"));
    EXPECT_EQ(
        w[2].sql,
        "insert into ShopTinDetail(ShopTinGoodsID,ColorID,Long,S1,S2,S3) select ? + RIGHT(DeliveryGoodsID,5),"
        "ColorID,Long,S1,S2,S3 from DeliveryDetail where DeliveryGoodsID in (select DeliveryGoodsID from "
        "DeliveryGoods where DeliveryID = ?)");
    EXPECT_THAT(w[2].args, ElementsAre("I000000007", "D000000001"));
    EXPECT_THAT(w[3].sql, HasSubstr("insert into ShopTinSSGoods(ShopTinSSGoodsID,ShopTinID,"));
    EXPECT_THAT(w[4].sql,
                HasSubstr("insert into ShopTinSSDetail(ShopTinSSGoodsID,ColorID,Long,S1,S2,S3) select"));
    // Only the caller's begin and commit appear, so the derivation opens and ends no transaction
    // of its own.
    EXPECT_THAT(db.Events(), ElementsAre("begin", "commit"));
}

// Three writes here: the header and a single pair of goods and detail, both read from the SS
// tables of the receipt.
TEST_F(DerivedBillTest, ShopReturnReadsTheReceivedRowsOfTheReceipt) {
    FakeDb db;
    Prepare(db, 2, "N000000001");
    auto tx = db.Begin();
    CreateDealereturnFromPureceipt3(*tx, "W000000003", "C1", "W000000003,仓库收退货审核时自动生成", false);
    tx->Commit();
    const auto w = Writes(db);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(
        w[0].sql,
        "insert into "
        "Dealereturn(DealereturnID,PriceType,Warehouse_No,Customer_ID,Return_Date,Operator,Remark,"
        "Type,Input_Date)select ?,'期货',Warehouse_No,?,Receipt_Date,Operator,?,1,getdate() from Pureceipt "
        "where PureceiptID = ?");
    EXPECT_THAT(w[1].sql,
                HasSubstr("RIGHT(PuReceiptSSGoodsID,5),?,Goods_No,Quantity,Explain,BalancePrice from "
                          "PuReceiptSSGoods where PureceiptID = ?"));
    EXPECT_THAT(w[2].sql,
                HasSubstr(" from PuReceiptSSDetail where PuReceiptSSGoodsID in (select PuReceiptSSGoodsID "
                          "from PuReceiptSSGoods where PureceiptID = ?)"));
}

TEST_F(DerivedBillTest, DeliveryFromSortingTypeByCustomerManualIdByOptionAndSourceMarkedDone) {
    struct Case {
        bool self, manual_id;
        int type;
        size_t updates;
    };
    // Customer kind and option change together: the self case expects type 2 and two updates, the
    // other type 1 and the flag update alone.
    for (const Case c : {Case{true, true, 2, 2}, Case{false, false, 1, 1}}) {
        Use(c.manual_id);
        FakeDb db;
        Prepare(db, 1, "D000000009");
        db.On(R"(^select count\(\*\) int1 from Customer where Customer_ID = \? and Mathod in)")
            .Return(Rows({{"int1", "int"}}).Add(c.self ? 1 : 0));
        auto tx = db.Begin();
        EXPECT_EQ(CreateDeliveryFromSorting(*tx, "S000000002", "C1", kDeliveryFromSortingRemark, false),
                  "D000000009");
        tx->Commit();
        ExpectSourceHeldBeforeTheNumber(db, "S000000002");
        const auto w = Writes(db);
        // Header, goods and detail make the 3. The updates follow, so w[3] is the manual_id update
        // when the option is on, and the flag update is last either way.
        ASSERT_EQ(w.size(), 3 + c.updates);
        EXPECT_THAT(w[0].sql, HasSubstr("insert into Delivery(DeliveryID,"));
        EXPECT_THAT(w[0].args,
                    ElementsAre("D000000009", "仓库配货审核时自动生成", c.type, "S000000002", "S000000002"));
        if (c.manual_id) {
            EXPECT_THAT(w[3].sql,
                        HasSubstr("set manual_id=case when u.UserNo is null then s.Manual_ID else"));
            EXPECT_THAT(w[3].args, ElementsAre("D000000009"));
        }
        EXPECT_EQ(w.back().sql, "update sorting set flag=1 where sortingid=?");
        EXPECT_THAT(w.back().args, ElementsAre("S000000002"));
    }
}

TEST_F(DerivedBillTest, ErrorsBeforeTheNumberCarryNoneAndAfterItCarryIt) {
    // A size count of 0 ends the call before the numbering procedure runs, so no number is used up
    // for a bill that cannot be written.
    FakeDb none;
    none.On(kSizeCountSql).Return(Rows({{"count", "int"}}).Add(0));
    EXPECT_EQ(testsupport::ErrorText([&] { CreateShopTinFromDelivery(none, "D1", "S1", "", false); }),
              "没有尺码组");
    EXPECT_EQ(none.All("exec pn_GetMaxBillIdByCustomerID").size(), 0u);

    FakeDb db;
    db.On(kSizeCountSql).Return(Rows({{"count", "int"}}).Add(2));
    db.On("^select 1 n from ").Return(Rows({{"n", "int"}}).Add(1));
    db.On(kLockSql).Return(Rows({{"r", "int"}}).Add(0));
    db.On(kNumberSql).Output("MaxBillID", "I000000008");
    db.On("^insert into ShopTin").Fail("违反了 PRIMARY KEY 约束");
    try {
        auto tx = db.Begin();
        CreateShopTinFromDelivery(*tx, "D1", "S1", "", false);
        ADD_FAILURE() << "no error";
    } catch (const DerivedBillError& e) {
        // The number travels with the error, so a caller can still tell which bill failed, and the
        // database's own text stays in what().
        EXPECT_EQ(e.bill_id(), "I000000008");
        EXPECT_THAT(e.what(), HasSubstr("PRIMARY KEY"));
    }
}

}  // namespace
}  // namespace services
