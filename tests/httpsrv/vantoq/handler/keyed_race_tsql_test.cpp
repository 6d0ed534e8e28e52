// Keyed records under requests that arrive together, on the T-SQL engine through the routes: the
// engine's application locks first, then for each record kind rounds of adds of one key released
// at once. After every round the key has one row (a size group its sizes once each), one request
// won and each other answered the kind's "…已经存在" text, never a database text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/handler/post_handlers.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq {
namespace {

using namespace std::chrono_literals;
namespace dbutil = common::dbutil;

// One keyed record kind: the route of its add, the body of request `i` of a round on key `key`,
// how many rows hold the key, and the loser's text (empty: every request succeeds, as a repeated
// day closing does).
struct Keyed {
    const char* name;
    const char* path;
    std::function<std::string(const std::string& key, int i)> body;
    std::function<std::string(const std::string& key)> rows;
    const char* exists_text;
    int requests = 3;
};

std::string Data(const std::string& data) {
    return R"({"fields":[],"data":)" + data + "}";
}

class KeyedRaceTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"[Right]", "Customer", "CustomerAddress", "PosDayBalance"}, {"ztuser"});
        Db().Exec("insert into dbo.[Right] (UserNo, UserName, SuperPower) values ('BOSS', N'老板', 1)");
        Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('BOSS', 1)");
        Db().Exec("insert into dbo.Customer (Customer_ID, Customer_Na) values ('RACEK', N'地址客户')");
        LogIn("BOSS");
    }

    static const RouteMap& Routes() {
        static const RouteMap routes = handler::PostHandlers();
        return routes;
    }
    static std::string Scalar(const std::string& sql, const std::string& arg) {
        return Db().QueryScalar(sql, arg).value_or("(null)");
    }

    // `rounds` rounds of the kind's requests on a new key each, released together.
    static void Race(const Keyed& k, int rounds) {
        for (int round = 1; round <= rounds; ++round) {
            const std::string key = "RK" + std::to_string(round);
            SCOPED_TRACE(std::string(k.name) + " round " + std::to_string(round));
            std::vector<Answer> answers(static_cast<size_t>(k.requests));
            std::barrier start(k.requests);
            std::vector<std::thread> threads;
            for (int i = 0; i < k.requests; ++i)
                threads.emplace_back([&, i] {
                    const std::string body = k.body(key, i);
                    start.arrive_and_wait();
                    answers[static_cast<size_t>(i)] =
                        PostRoute(Routes().at(k.path), body, "", std::string("/vantoq") + k.path);
                });
            for (auto& t : threads)
                t.join();
            int won = 0;
            for (const Answer& a : answers) {
                if (a.errcode() == 0)
                    ++won;
                else
                    EXPECT_EQ(a.errmsg(), k.exists_text) << a.body;
            }
            EXPECT_EQ(won, *k.exists_text == '\0' ? k.requests : 1);
            EXPECT_EQ(k.rows(key), "1");
        }
    }
};

// The application locks the keyed writes rest on: held to the end of the transaction, shared by
// keys the database holds equal, and apart for other keys.
TEST_F(KeyedRaceTsql, TheEngineHoldsAKeyLockToTheEndOfItsTransaction) {
    auto first = Db().Begin();
    dbutil::HoldKeyLock(*first, "RaceTable", {"abc"});
    const auto take = [](std::string key) {
        return std::async(std::launch::async, [key] {
            auto tx = Db().Begin();
            dbutil::HoldKeyLock(*tx, "RaceTable", {key});
            tx->Commit();
        });
    };
    take("other").get();                 // another key is free
    auto same = take("ABC  ");           // the same key as the collation compares it
    EXPECT_EQ(same.wait_for(500ms), std::future_status::timeout);
    first->Commit();
    EXPECT_EQ(same.wait_for(30s), std::future_status::ready);
    same.get();
    EXPECT_THROW(dbutil::HoldKeyLock(Db(), "RaceTable", {"abc"}), std::logic_error);
}

TEST_F(KeyedRaceTsql, AddsOfOneKeyLeaveOneRowAndAnswerTheLoserItsText) {
    const auto count = [](const std::string& table, const std::string& column) {
        return [=](const std::string& key) {
            return Scalar("select count(*) from dbo." + table + " where " + column + " = ?", key);
        };
    };
    const std::vector<Keyed> kinds = {
        {"year", "/goods_base_year.add", [](auto& key, int) { return Data(R"({"name":")" + key + R"("})"); },
         count("DictYear", "[Year]"), "年份名称已经存在"},
        {"customer group", "/customer_group.add",
         [](auto& key, int) { return Data(R"({"name":")" + key + R"("})"); }, count("DictGroup", "[Group]"),
         "客户组已经存在"},
        {"brand", "/brand.add", [](auto& key, int) { return Data(R"({"name":")" + key + R"("})"); },
         count("DictBrand", "Brand"), "品牌已经存在"},
        {"colour", "/goods_base_color.add",
         [](auto& key, int i) {
             return R"({"fields":["code","name"],"data":{"code":")" + key + R"(","name":"色)" +
                    std::to_string(i) + R"("}})";
         },
         count("DictColor", "ColorID"), "颜色编号已经存在"},
        {"customer", "/customer.add",
         [](auto& key, int i) { return Data(R"({"code":"C)" + key + R"(","name":"客)" + key + std::to_string(i) + R"("})"); },
         [&](auto& key) { return count("Customer", "Customer_ID")("C" + key); }, "客户编号已经存在"},
        {"customer name", "/customer.add",
         [](auto& key, int i) { return Data(R"({"code":"N)" + key + std::to_string(i) + R"(","name":"名)" + key + R"("})"); },
         [&](auto& key) { return count("Customer", "Customer_Na")("名" + key); }, "客户名称已经存在"},
        {"supplier", "/supplier.add",
         [](auto& key, int i) { return Data(R"({"code":")" + key + R"(","name":"厂)" + key + std::to_string(i) + R"("})"); },
         count("Supply", "Supply_No"), "供应商编号已经存在"},
        {"warehouse", "/warehouse.add",
         [](auto& key, int i) { return Data(R"({"code":")" + key + R"(","name":"仓)" + key + std::to_string(i) + R"("})"); },
         count("Warehouse", "Warehouse_No"), "仓库编号已经存在"},
        {"company", "/company.add",
         [](auto& key, int i) { return Data(R"({"code":")" + key + R"(","name":"司)" + key + std::to_string(i) + R"("})"); },
         count("Company", "Company_ID"), "公司编号已经存在"},
        {"shop", "/shop.add",
         [](auto& key, int i) { return Data(R"({"code":"S)" + key + R"(","name":"店)" + key + std::to_string(i) + R"("})"); },
         [&](auto& key) { return count("Customer", "Customer_ID")("S" + key); }, "店铺编号已经存在"},
        {"customer address", "/customer_address.add",
         [](auto& key, int i) {
             return Data(R"({"customer_id":"RACEK","address_id":")" + key + R"(","address":"路)" +
                         std::to_string(i) + R"("})");
         },
         [](auto& key) {
             return Scalar("select count(*) from dbo.CustomerAddress where customer_id = 'RACEK' and addressid = ?",
                           key);
         },
         "客户地址编号已经存在"},
        {"goods", "/goods.add",
         [](auto& key, int i) {
             return Data(R"({"code":"G)" + key + R"(","name":"款)" + std::to_string(i) + R"(","size_group_id":"RG"})");
         },
         [&](auto& key) { return count("Goods", "Goods_No")("G" + key); }, "货号已经存在"},
        {"day closing", "/shop_daybalance.set",
         [](auto& key, int) {
             return R"({"shop_id":")" + key + R"(","balance_date":"2030-05-02"})";
         },
         count("PosDayBalance", "Customer_ID"), ""},
    };
    for (const Keyed& k : kinds)
        Race(k, 4);
}

// Eight adds of one new size group: one stores its sizes, the others answer the group's text,
// whether their sizes overlap (the table's key) or not (several S1 of one group).
TEST_F(KeyedRaceTsql, EightAddsOfOneSizeGroupLeaveOneSetOfSizes) {
    const Keyed group{"size group", "/goods_base_size_group.add",
                      [](auto& key, int i) {
                          const std::string n = std::to_string(i);
                          const std::string sizes = i % 4 == 0   ? R"(["S","M","L"])"
                                                    : i % 4 == 1 ? R"(["M","L","XL"])"
                                                                 : R"(["A)" + n + R"(","B)" + n + R"(","C)" + n + R"("])";
                          return R"({"fields":[],"data":{"name":")" + key + R"(","sizes":)" + sizes + "}}";
                      },
                      [](auto& key) {
                          return Scalar("select case when count(*) = 3 and count(distinct FieldName) = 3 "
                                        "and count(distinct [size]) = 3 then 1 else count(*) end from dbo.DictSize "
                                        "where Size_Class = ?",
                                        key);
                      },
                      "尺码组名称已经存在", 8};
    Race(group, 3);
}

}  // namespace
}  // namespace httpsrv::vantoq
