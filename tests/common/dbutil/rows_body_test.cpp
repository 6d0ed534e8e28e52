#include "common/dbutil/rows_body.h"

#include <gtest/gtest.h>

#include <string>

#include "common/dbutil/rowset.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/reply_budget.h"

namespace common::dbutil {
namespace {

using zucommon::util::ReplyBudget;
using zucommon::util::ReplyShare;

// Rows of every kind of cell the row-set rules convert, with a repeated column name.
Rows Mixed(int n) {
    Rows rows({{"Code", "varchar"},
               {"amount", "decimal"},
               {"at", "datetime"},
               {"doc", "json"},
               {"ok", "bit"},
               {"code", "nvarchar"},
               {"qty", "int"}});
    for (int i = 0; i < n; ++i)
        rows.Add("G" + std::to_string(i), i % 3 == 0 ? nullptr : "12.5000", "2024-01-31 23:59:59.997",
                 R"({"b":1,"a":"<x>"})", i % 2 == 0, "衬衫\"" + std::to_string(i), i);
    return rows;
}

// The rows of `all` handed over in pieces of `piece` rows, as a cursor gives them.
std::string Written(const Rows& all, size_t piece, RowsBody::RowHook hook = {}) {
    RowsBody body;
    body.SetRowHook(std::move(hook));
    body.Begin(all.columns());
    Rows part(all.columns());
    for (size_t r = 0; r < all.size(); ++r) {
        std::vector<Value> cells;
        for (size_t c = 0; c < all.columns().size(); ++c) {
            const Cell cell = all.At(r, c);
            cells.emplace_back(cell ? Value(std::string(*cell)) : Value());
        }
        part.AddRow(cells);
        if (part.size() == piece) {
            body.Add(part);
            part.Clear();
        }
    }
    if (!part.empty()) body.Add(part);
    body.Finish();
    return body.TakeText();
}

TEST(RowsBodyTest, WritesTheBytesOfTheRowSetWhateverPiecesTheRowsComeIn) {
    const Rows rows = Mixed(7);
    const std::string whole = "{\"data\":" + zucommon::util::ToJson(zucommon::util::Json(BaseSQLRows2JsonArray(rows)));
    for (const size_t piece : {1, 2, 7})
        EXPECT_EQ(Written(rows, piece), whole) << piece;
    EXPECT_EQ(Written(Mixed(0), 1), "{\"data\":[]");
    // No result at all is no rows.
    RowsBody none;
    none.Finish();
    EXPECT_EQ(none.Text(), "{\"data\":[]");
}

TEST(RowsBodyTest, ARowHookChangesEachRowBeforeItIsWritten) {
    auto set = BaseSQLRows2JsonArray(Mixed(3));
    for (auto& row : set)
        row.as_object().erase("amount");
    EXPECT_EQ(Written(Mixed(3), 2, [](zucommon::util::JsonObject& row) { row.erase("amount"); }),
              "{\"data\":" + zucommon::util::ToJson(zucommon::util::Json(set)));
}

TEST(RowsBodyTest, ABeginAgainForgetsTheRowsOfTheFirstTry) {
    RowsBody body;
    const Rows rows = Mixed(2);
    body.Begin(rows.columns());
    body.Add(rows);
    body.Begin(rows.columns());
    body.Add(rows);
    body.Finish();
    EXPECT_EQ(body.Text(), "{\"data\":" + zucommon::util::ToJson(zucommon::util::Json(BaseSQLRows2JsonArray(rows))));
}

class RowsBodyBudgetTest : public ::testing::Test {
protected:
    void SetUp() override { ReplyBudget::SetLimit(1 << 20); }
    void TearDown() override { ReplyBudget::SetLimit(size_t{256} << 20); }
};

TEST_F(RowsBodyBudgetTest, ABodyIsRefusedBeforeItFetchesWhenTheBudgetIsSpent) {
    const size_t before = ReplyBudget::InFlight();
    {
        ReplyShare others;
        ASSERT_TRUE(others.Grow(ReplyBudget::kFree + (1 << 20)));
        try {
            RowsBody body;
            FAIL() << "not refused";
        } catch (const zucommon::util::Error& e) {
            EXPECT_EQ(std::string(e.what()), "系统繁忙，请稍后重试");
            EXPECT_EQ(e.code(), 500);
        }
    }
    EXPECT_EQ(ReplyBudget::InFlight(), before);
}

TEST_F(RowsBodyBudgetTest, ABodyCountsAsItGrowsAndIsRefusedPastTheBudget) {
    const size_t before = ReplyBudget::InFlight();
    const Rows rows = Mixed(200);
    {
        RowsBody body;
        body.Begin(rows.columns());
        body.Add(rows);
        EXPECT_EQ(ReplyBudget::InFlight(), before + (body.Text().size() > ReplyBudget::kFree
                                                         ? body.Text().size() - ReplyBudget::kFree
                                                         : 0));
        bool refused = false;
        try {
            for (int i = 0; i < 200; ++i)
                body.Add(rows);
        } catch (const zucommon::util::Error& e) {
            refused = true;
            EXPECT_EQ(std::string(e.what()), "系统繁忙，请稍后重试");
        }
        EXPECT_TRUE(refused);
        EXPECT_LE(ReplyBudget::InFlight(), size_t{1} << 20);
    }
    // What a refused body held is given back.
    EXPECT_EQ(ReplyBudget::InFlight(), before);
}

TEST_F(RowsBodyBudgetTest, AShareHandedOnIsCountedUntilItsLastHolderGoes) {
    const size_t before = ReplyBudget::InFlight();
    ReplyShare first;
    ASSERT_TRUE(first.Grow(ReplyBudget::kFree + 1000));
    {
        ReplyShare second;
        second.Adopt(first.Release());
        EXPECT_EQ(ReplyBudget::InFlight(), before + 1000);
    }
    EXPECT_EQ(ReplyBudget::InFlight(), before);
}

}  // namespace
}  // namespace common::dbutil
