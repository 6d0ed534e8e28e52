#include "common/dbutil/rows_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

// Replies that each fit the budget but not together, grown at once in steps: each is served in
// its turn and the count never passes the cap; one alone over the cap is refused at once.
class ReplyTurnTest : public RowsBodyBudgetTest {
protected:
    void TearDown() override {
        ReplyBudget::SetWait(ReplyBudget::kDefaultWait);
        RowsBodyBudgetTest::TearDown();
    }
    static constexpr size_t kStep = 16 << 10;

    // Grows a share to `size` in steps; after the last it ends its turn and, `hold` later, goes
    // (the engine's sending). True when every step was granted.
    static bool Serve(size_t size, std::chrono::milliseconds hold, std::atomic<size_t>& peak) {
        ReplyShare share;
        for (size_t at = kStep; at <= size; at += kStep) {
            if (!share.Grow(ReplyBudget::kFree + at)) return false;
            size_t seen = ReplyBudget::InFlight().load();
            for (size_t p = peak.load(); seen > p && !peak.compare_exchange_weak(p, seen);) {
            }
        }
        share.EndTurn();
        std::this_thread::sleep_for(hold);
        return true;
    }
};

TEST_F(ReplyTurnTest, RepliesThatDoNotFitTogetherAreServedInTurnWithinTheCap) {
    const size_t before = ReplyBudget::InFlight();
    for (const int n : {2, 4}) {
        std::atomic<size_t> peak{0};
        std::vector<int> served(n, 0);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] { served[i] = Serve(700 << 10, std::chrono::milliseconds(20), peak); });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(std::count(served.begin(), served.end(), 1), n) << n << " at once";
        EXPECT_LE(peak.load(), size_t{1} << 20) << n << " at once";
        EXPECT_EQ(ReplyBudget::InFlight(), before);
        EXPECT_EQ(ReplyBudget::Waiting(), 0u);
    }
}

TEST_F(ReplyTurnTest, AReplyAloneOverTheCapIsRefusedAtOnceAndAWaitEndsAtItsBound) {
    ReplyBudget::SetWait(std::chrono::hours(1));
    ReplyShare whole;
    EXPECT_FALSE(whole.Grow(ReplyBudget::kFree + (1 << 20) + 1));  // no wait: it could never fit
    EXPECT_EQ(whole.held(), 0u);

    ReplyBudget::SetWait(std::chrono::milliseconds(50));
    ReplyShare first;
    ASSERT_TRUE(first.Grow(ReplyBudget::kFree + (900 << 10)));  // in line, and never whole
    ReplyShare second;
    EXPECT_FALSE(second.Grow(ReplyBudget::kFree + (200 << 10)));
    EXPECT_EQ(second.held(), 0u);
    first.EndTurn();
    // Room again once the first is sent.
    first = ReplyShare();
    EXPECT_TRUE(second.Grow(ReplyBudget::kFree + (200 << 10)));
}

TEST_F(ReplyTurnTest, TheLastInLineGivesWayWhenTheFirstNeedsWhatItHolds) {
    ReplyBudget::SetWait(std::chrono::seconds(60));
    const size_t before = ReplyBudget::InFlight();
    ReplyShare first;
    ASSERT_TRUE(first.Grow(ReplyBudget::kFree + (100 << 10)));  // past the mark: first in line
    std::atomic<int> second_ok{-1}, third_ok{-1};
    std::thread second([&] {
        ReplyShare s;
        ASSERT_TRUE(s.Grow(ReplyBudget::kFree + (60 << 10)));
        second_ok = s.Grow(ReplyBudget::kFree + (200 << 10));  // waits for its turn holding 60 KiB
    });
    while (ReplyBudget::Waiting() < 1)
        std::this_thread::yield();
    std::thread third([&] {
        ReplyShare s;
        ASSERT_TRUE(s.Grow(ReplyBudget::kFree + (60 << 10)));
        third_ok = s.Grow(ReplyBudget::kFree + (200 << 10));
    });
    while (ReplyBudget::Waiting() < 2)
        std::this_thread::yield();
    // 1 MiB less what the two behind hold: the last to come gives way, and the first grows.
    EXPECT_TRUE(first.Grow(ReplyBudget::kFree + (1 << 20) - (100 << 10)));
    third.join();
    EXPECT_EQ(third_ok.load(), 0);
    first = ReplyShare();
    second.join();
    EXPECT_EQ(second_ok.load(), 1);
    EXPECT_EQ(ReplyBudget::InFlight(), before);
}

}  // namespace
}  // namespace common::dbutil
