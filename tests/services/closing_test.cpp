/*
 * Checks the guards that stop a bill from being saved, audited or un-audited on a day that a
 * closing already covers. The lowest check compares one bill day with one closing day; above it,
 * readers fetch the closing day from its table, and the kind guards pick and order the closings
 * that apply to a bill kind. FakeDb answers the SQL by pattern, and ErrorText turns a refusal into
 * its message or "(no error)", so outcomes are compared as plain text.
 */
#include "services/closing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/bill_kind.h"
#include "support/error_text.h"
#include "support/fake_db.h"

namespace services {
namespace {

using common::dbutil::Rows;
using testsupport::ErrorText;
using testsupport::FakeDb;

// A null date gives a result with no rows, which stands for a table without a closing for that id;
// otherwise there is one row holding the text.
Rows Date(const char* date) {
    Rows rows({{"text1", "char"}});
    if (date) rows.Add(date);
    return rows;
}

TEST(ClosingTest, BillDayMustBeAfterTheClosing) {
    struct Case {
        const char* bill;
        const char* closing;
        const char* refusal;  // nullptr: accepted
    };
    // A day equal to the closing is refused, so 2025-01-01 is the first day accepted after
    // 2024-12-31. 2024-12-9 shows why the days can't be compared as raw text: its 9 sorts after
    // the 3 of 2024-12-31, which would let the bill through.
    const Case cases[] = {
        {"2024-12-31", "2024-12-31", "在2024-12-31存在库存结存，此日期之前的单据不能保存"},
        {"2024-12-30", "2024-12-31", "在2024-12-31存在库存结存，此日期之前的单据不能保存"},
        {"2025-01-01", "2024-12-31", nullptr},
        {"2024-05-01", "", nullptr},
        {"", "", "在存在库存结存，此日期之前的单据不能保存"},  // a bill that does not exist has no day
        // Other forms of a day compare as the day they name.
        {"2024/12/01", "2024-12-31", "在2024-12-31存在库存结存，此日期之前的单据不能保存"},
        {"20241201", "2024-12-31", "在2024-12-31存在库存结存，此日期之前的单据不能保存"},
        {"2024-12-9", "2024-12-31", "在2024-12-31存在库存结存，此日期之前的单据不能保存"},
        {"2024-12-31 10:00", "2024-12-31", "在2024-12-31存在库存结存，此日期之前的单据不能保存"},
        {"2025/1/1", "2024-12-31", nullptr},
    };
    for (const Case& c : cases) {
        const std::string got =
            ErrorText([&] { CheckBillDateAfterClosing(c.bill, c.closing, kStockClosedSave); });
        EXPECT_EQ(got, c.refusal ? c.refusal : "(no error)") << c.bill << " / " << c.closing;
    }
}

TEST(ClosingTest, EachClosingKindReadsItsTable) {
    FakeDb db;
    db.On(R"(^select convert\(char\(10\),max\(StockDate\),120\) text1 from HStock where Warehouse_No = \?$)")
        .Return(Date("2024-01-31"));
    db.On(R"(^select convert\(char\(10\),max\(StockDate\),120\) text1 from HCStock where Customer_ID = \?$)")
        .Return(Date("2024-02-29"));
    db.On(R"(^select convert\(char\(10\),max\(SaveDate\),120\) text1 from HReceivable where Customer_ID = \?$)")
        .Return(Date("2024-03-31"));
    // With no payable closing the reader has to return an empty string, the form that the date
    // check above accepts as "no closing".
    db.On(R"(^select convert\(char\(10\),max\(SaveDate\),120\) text1 from HPayable where Supply_No = \?$)")
        .Return(Date(nullptr));
    // This reader takes the newest row instead of max(), so its SQL needs an answer of its own
    // although the day is the same.
    db.On(R"(^select top 1 convert\(char\(10\),SaveDate,120\) text1 from HReceivable where Customer_ID = \? order )"
          R"(by SaveDate DESC$)")
        .Return(Date("2024-03-31"));
    EXPECT_EQ(MorvayGetWarehouseHStockDate(db, "W1"), "2024-01-31");
    EXPECT_EQ(MorvayGetCustomerHStockDate(db, "S1"), "2024-02-29");
    EXPECT_EQ(MorvayGetCustomerHReceivableDate(db, "C1"), "2024-03-31");
    EXPECT_EQ(MorvayGetSupplierHPayableDate(db, "P1"), "");
    EXPECT_EQ(GetCustomerHReceivableSaveDate(db, "C1"), "2024-03-31");
}

class KindGuardTest : public testing::Test {
protected:
    // The patterns name the table but not the id, so the day returned depends only on which table
    // a guard reads. Passing nullptr leaves that table without a closing.
    void Closings(const char* warehouse, const char* shop, const char* receivable, const char* payable) {
        db.On("from HStock where").Return(Date(warehouse));
        db.On("from HCStock where").Return(Date(shop));
        db.On("from HReceivable where").Return(Date(receivable));
        db.On("from HPayable where").Return(Date(payable));
    }
    std::string Check(const char* kind, const char* day, bool audit) {
        return ErrorText([&] {
            CheckBillClosings(db, GetBillKind(kind), day, {"W1", "S1", "C1", "P1"}, audit);
        });
    }
    FakeDb db;
};

TEST_F(KindGuardTest, MoneyClosingFirstThenStock) {
    // A sale on 2024-03-31 falls under both the receivable and the stock closing and must report
    // the receivable one. On 2024-05-01 it is past the receivable closing, so the stock closing of
    // 2024-06-30 refuses it.
    Closings("2024-06-30", "2024-06-30", "2024-03-31", "2024-04-30");
    EXPECT_EQ(Check("sale_outbound", "2024-03-31", false),
              "在2024-03-31存在应收款结存，此日期之前的单据不能保存");
    EXPECT_EQ(Check("sale_outbound", "2024-05-01", false),
              "在2024-06-30存在库存结存，此日期之前的单据不能保存");
    EXPECT_EQ(Check("purchase_receipt", "2024-04-01", false),
              "在2024-04-30存在应付款结存，此日期之前的单据不能保存");
    EXPECT_EQ(Check("sale_outbound", "2024-07-01", false), "(no error)");
    // Gain/loss bills: only their audit meets the stock closing, with the audit text.
    EXPECT_EQ(Check("warehouse_balance", "2024-06-01", false), "(no error)");
    EXPECT_EQ(Check("warehouse_balance", "2024-06-01", true),
              "在2024-06-30存在库存结存，此日期之前的单据不能审核");
    EXPECT_EQ(Check("shop_balance", "2024-06-30", true),
              "在2024-06-30存在库存结存，此日期之前的单据不能审核");
    EXPECT_EQ(Check("sale_order", "2000-01-01", true), "(no error)");  // an order meets no closing
}

TEST_F(KindGuardTest, UnauditOnOrAfterTheClosingDay) {
    Closings("2024-06-30", nullptr, "2024-03-31", "2024-04-30");
    // The un-audit stock query is answered in its own spelling, with lower-case hstock and no
    // spaces round the equals sign.
    db.On("from hstock where Warehouse_No=\\?").Return(Date("2024-06-30"));
    const auto& outbound = GetUnauditGuard("sale_outbound");
    auto unaudit = [&](const UnauditGuard& g, const char* day) {
        return ErrorText([&] { CheckUnauditClosings(db, g, day, "C1", "W1"); });
    };
    // The closing day itself still blocks un-auditing. 2024-06-30 is past the receivable closing
    // of 2024-03-31 but equals the stock closing, so the message changes to the stock one; one day
    // later both are passed.
    EXPECT_EQ(unaudit(outbound, "2024-03-31"), "出货单已经做过应收款结存，不能反审核，结存日期为2024-03-31");
    EXPECT_EQ(unaudit(outbound, "2024-06-30"),
              "出货单已经做过仓库库存结存，不能反审核，结存日期为2024-06-30");
    EXPECT_EQ(unaudit(outbound, "2024-07-01"), "(no error)");
    EXPECT_EQ(unaudit(GetUnauditGuard("payment"), "2024-04-30"),
              "付款单已经做过应付款结存，不能反审核，结存日期为2024-04-30");
    EXPECT_EQ(unaudit(GetUnauditGuard("receipt"), "2024-05-01"), "(no error)");  // no stock closing
    EXPECT_EQ(ErrorText([] { GetUnauditGuard("sale_order"); }), "未知的单据类型: sale_order");
}

}  // namespace
}  // namespace services
