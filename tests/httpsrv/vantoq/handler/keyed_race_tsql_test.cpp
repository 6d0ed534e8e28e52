// Keyed records under requests that arrive together, on the T-SQL engine through the routes: the
// engine's application locks first, then for each record kind rounds of adds of one key (and of a
// set to that key beside them) released at once. After every round the key has one row (a size
// group its sizes once each), one request won and each other answered the kind's "…已经存在" text,
// never a database text. Then renames of one record released together (and a rename beside its
// delete): the record stands under one code, and the loser answers the kind's "…不存在" text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/transaction.h"
#include "httpsrv/vantoq/handler/all_post_routes.h"
#include "httpsrv/vantoq/handler/double_send_walks.h"
#include "httpsrv/vantoq/handler/post_handlers.h"
#include "support/handler_tsql_fixture.h"
#include "support/race_harness.h"
#include "zucommon/util/cast.h"

namespace httpsrv::vantoq {
namespace {

using namespace std::chrono_literals;
namespace dbutil = common::dbutil;

// One keyed record kind: request `i` of a round on key `key` (its route and body), how many rows
// hold the key ("1" when the round left it whole), and the loser's text (empty: every request
// succeeds, as a repeated day closing does). `before` makes what a round's requests need.
struct Keyed {
    struct Call {
        std::string path;
        std::string body;
    };
    const char* name;
    std::function<Call(const std::string& key, int i)> call;
    std::function<std::string(const std::string& key)> rows;
    const char* exists_text;
    int requests = 3;
    std::function<void(const std::string& key)> before = {};
    // A delete beside a rename: a delete that finds the record renamed away succeeds too (a code
    // that names nothing deletes nothing), so one or both answer 0.
    bool delete_beside = false;
};

// Every request of a round adds through `path`.
std::function<Keyed::Call(const std::string&, int)> Adds(
    std::string path, std::function<std::string(const std::string&, int)> body) {
    return [=](const std::string& key, int i) { return Keyed::Call{path, body(key, i)}; };
}

std::string Data(const std::string& data) {
    return R"({"fields":[],"data":)" + data + "}";
}

// A master record's add: code `code_prefix` + key (or its own per request), name likewise.
std::function<std::string(const std::string&, int)> Master(std::string code_prefix, std::string name_prefix,
                                                           bool same_code) {
    return [=](const std::string& key, int i) {
        const std::string own = key + "-" + std::to_string(i);
        return Data(R"({"code":")" + code_prefix + (same_code ? key : own) + R"(","name":")" + name_prefix +
                    (same_code ? own : key) + R"("})");
    };
}

std::function<std::string(const std::string&, int)> Named() {
    return [](const std::string& key, int) { return Data(R"({"name":")" + key + R"("})"); };
}

class KeyedRaceTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables(
            {"[Right]", "Customer", "CustomerAddress", "PosDayBalance", "BillPrint", "Delivery", "DictYear", "DictColor"},
            {"ztuser", "perm_role"});
        Db().Exec("insert into dbo.[Right] (UserNo, UserName, SuperPower) values ('BOSS', N'老板', 1)");
        Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('BOSS', 1)");
        Db().Exec("insert into dbo.Customer (Customer_ID, Customer_Na) values ('RACEK', N'地址客户')");
        // The size group the raced goods name.
        Db().Exec("delete from dbo.DictSize where Size_Class = 'RG'");
        Db().Exec("insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values ('RG', 'F', 'S1', 1)");
        LogIn("BOSS");
    }

    static std::string Scalar(const std::string& sql, const std::string& arg) {
        return Db().QueryScalar(sql, arg).value_or("(null)");
    }
    // How many rows of dbo.`table` hold `prefix` + the round's key in `column`.
    static std::function<std::string(const std::string&)> Rows(std::string table, std::string column,
                                                               std::string prefix = "") {
        return [=](const std::string& key) {
            return Scalar("select count(*) from dbo." + table + " where " + column + " = ?", prefix + key);
        };
    }

    // `rounds` rounds of the kind's requests on a new key each, released together.
    static void Race(const Keyed& k, int rounds) {
        for (int round = 1; round <= rounds; ++round) {
            const std::string key = "RK" + std::to_string(round);
            SCOPED_TRACE(std::string(k.name) + " round " + std::to_string(round));
            if (k.before) k.before(key);
            std::vector<Answer> answers(static_cast<size_t>(k.requests));
            std::barrier start(k.requests);
            std::vector<std::thread> threads;
            for (int i = 0; i < k.requests; ++i)
                threads.emplace_back([&, i] {
                    const Keyed::Call c = k.call(key, i);
                    start.arrive_and_wait();
                    answers[static_cast<size_t>(i)] =
                        PostRoute(testsupport::AllPostRoutes().at(c.path), c.body, "", "/vantoq" + c.path);
                });
            for (auto& t : threads)
                t.join();
            // A request that waited longer than a lock's wait (a loaded machine) answers a busy
            // text and leaves nothing; the first to take the lock waits for nobody.
            int won = 0, busy = 0;
            for (const Answer& a : answers) {
                if (a.errcode() == 0)
                    ++won;
                else if (a.errmsg() == dbutil::kBusyText || a.errmsg() == dbutil::kNumberBusyText)
                    ++busy;
                else
                    EXPECT_EQ(a.errmsg(), k.exists_text) << a.body;
            }
            if (k.delete_beside)
                EXPECT_TRUE(won == 1 || won == 2) << won;
            else if (*k.exists_text == '\0')
                EXPECT_EQ(won + busy, k.requests);
            else
                EXPECT_EQ(won, 1);
            EXPECT_GE(won, 1);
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
    take("other").get();        // another key is free
    auto same = take("ABC  ");  // the same key as the collation compares it
    EXPECT_EQ(same.wait_for(500ms), std::future_status::timeout);
    first->Commit();
    EXPECT_EQ(same.wait_for(30s), std::future_status::ready);
    same.get();
    EXPECT_THROW(dbutil::HoldKeyLock(Db(), "RaceTable", {"abc"}), std::logic_error);
}

TEST_F(KeyedRaceTsql, AddsOfOneKeyLeaveOneRowAndAnswerTheLoserItsText) {
    Db().Exec("delete from " + App("option_setting") + " where id like 'goods_base_color%'");
    for (const auto& [id, content] : {std::pair{"goods_base_color_code_rule", "auto_by_sn"},
                                      std::pair{"goods_base_color_auto_create_code_prefix", "Q"},
                                      std::pair{"goods_base_color_auto_create_code_snlen", "4"}})
        Db().Exec(
            "insert into " + App("option_setting") + " (id, title, sub_title, content) values (?, ?, '', ?)",
            id, id, content);
    const std::vector<Keyed> kinds = {
        {"year", Adds("/goods_base_year.add", Named()), Rows("DictYear", "[Year]"), "年份名称已经存在"},
        {"customer group", Adds("/customer_group.add", Named()), Rows("DictGroup", "[Group]"),
         "客户组已经存在"},
        {"brand", Adds("/brand.add", Named()), Rows("DictBrand", "Brand"), "品牌已经存在"},
        {"colour",
         Adds("/goods_base_color.add",
              [](const std::string& key, int i) {
                  return R"({"fields":["code","name"],"data":{"code":")" + key + R"(","name":"色)" +
                         std::to_string(i) + R"("}})";
              }),
         Rows("DictColor", "ColorID"), "颜色编号已经存在"},
        // Serial codes: every add succeeds, each with its own code.
        {"colour serial",
         Adds("/goods_base_color.add",
              [](const std::string& key, int i) {
                  return R"({"fields":["code","name"],"data":{"name":"序)" + key + "-" + std::to_string(i) +
                         R"("}})";
              }),
         [](const std::string& key) {
             return Scalar(
                 "select case when count(distinct ColorID) = 3 then 1 else 0 end from dbo.DictColor "
                 "where Color like ?",
                 "序" + key + "-%");
         },
         ""},
        {"role", Adds("/perm_role.add", Named()),
         [](const std::string& key) {
             return Scalar("select count(*) from " + App("perm_role") + " where name = ?", key);
         },
         "角色名称已经存在"},
        {"customer", Adds("/customer.add", Master("C", "客", true)), Rows("Customer", "Customer_ID", "C"),
         "客户编号已经存在"},
        {"customer name", Adds("/customer.add", Master("N", "名", false)),
         Rows("Customer", "Customer_Na", "名"), "客户名称已经存在"},
        {"supplier", Adds("/supplier.add", Master("V", "厂", true)), Rows("Supply", "Supply_No", "V"),
         "供应商编号已经存在"},
        {"warehouse", Adds("/warehouse.add", Master("W", "仓", true)), Rows("Warehouse", "Warehouse_No", "W"),
         "仓库编号已经存在"},
        {"company", Adds("/company.add", Master("O", "司", true)), Rows("Company", "Company_ID", "O"),
         "公司编号已经存在"},
        {"shop", Adds("/shop.add", Master("S", "店", true)), Rows("Customer", "Customer_ID", "S"),
         "店铺编号已经存在"},
        {"customer address",
         Adds("/customer_address.add",
              [](const std::string& key, int i) {
                  return Data(R"({"customer_id":"RACEK","address_id":")" + key + R"(","address":"路)" +
                              std::to_string(i) + R"("})");
              }),
         [](const std::string& key) {
             return Scalar(
                 "select count(*) from dbo.CustomerAddress where customer_id = 'RACEK' and addressid = ?",
                 key);
         },
         "客户地址编号已经存在"},
        {"goods",
         Adds("/goods.add",
              [](const std::string& key, int i) {
                  return Data(R"({"code":"G)" + key + R"(","name":"款)" + std::to_string(i) +
                              R"(","size_group_id":"RG"})");
              }),
         Rows("Goods", "Goods_No", "G"), "货号已经存在"},
        {"day closing",
         Adds("/shop_daybalance.set",
              [](const std::string& key, int) {
                  return R"({"shop_id":")" + key + R"(","balance_date":"2030-05-02"})";
              }),
         Rows("PosDayBalance", "Customer_ID"), ""},
        // The print counter's row: made once, counted by every print.
        {"print counter",
         Adds("/sale_outbound.print",
              [](const std::string& key, int) { return R"({"id":")" + key + R"("})"; }),
         [](const std::string& key) {
             return Scalar(
                        "select cast(count(*) as varchar) + '/' + cast(sum(Quantity) as varchar) from "
                        "dbo.BillPrint "
                        "where BillNo = ?",
                        key) == "1/3"
                        ? "1"
                        : "counted wrong";
         },
         "",
         3,
         // Only a bill that is there is counted.
         [](const std::string& key) {
             Db().Exec("insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, [Type], Posted) values "
                       "(?, 'RACEK', '2030-05-02', 1, 0)",
                       key);
         }},
    };
    for (const Keyed& k : kinds)
        Race(k, 4);
}

// A set that renames a record to a key while adds take the same key: one of them has it.
TEST_F(KeyedRaceTsql, ASetToANewKeyBesideAddsOfItLeavesOneRow) {
    const std::vector<Keyed> kinds = {
        {"year",
         [](const std::string& key, int i) {
             if (i == 0)
                 return Keyed::Call{
                     "/goods_base_year.set",
                     R"({"id":"OLD)" + key + R"(","fields":["name"],"data":{"name":")" + key + R"("}})"};
             return Keyed::Call{"/goods_base_year.add", Data(R"({"name":")" + key + R"("})")};
         },
         Rows("DictYear", "[Year]"), "年份名称已经存在", 3,
         [](const std::string& key) {
             Db().Exec("insert into dbo.DictYear ([Year]) values (?)", "OLD" + key);
         }},
        {"customer",
         [](const std::string& key, int i) {
             if (i == 0)
                 return Keyed::Call{
                     "/customer.set",
                     R"({"id":"OLD)" + key + R"(","fields":["code"],"data":{"code":"M)" + key + R"("}})"};
             return Keyed::Call{"/customer.add", Master("M", "改", true)(key, i)};
         },
         Rows("Customer", "Customer_ID", "M"), "客户编号已经存在", 3,
         [](const std::string& key) {
             Db().Exec("insert into dbo.Customer (Customer_ID, Customer_Na) values (?, ?)", "OLD" + key,
                       "旧" + key);
         }},
    };
    for (const Keyed& k : kinds)
        Race(k, 4);
}

// Two renames of one record at once: one moves the record, the other answers the kind's not-found
// text, and the record stands under one new code, in the ERP table and in its own rows alike (so
// that the old code and the loser's stay free for later adds).
class RenameRaceTsql : public KeyedRaceTsql {
protected:
    // The record's codes in a round: the old one, made by `before`, and the two new ones.
    static std::string Old(const std::string& prefix, const std::string& key) { return prefix + key; }

    // The codes among the round's three that `table` holds in `column`, in order, each with a comma.
    static std::string Holding(const std::string& table, const std::string& column, const std::string& old) {
        const auto rows = Db().Query(
            "select " + column + " c from " + table + " where " + column + " in (?, ?, ?) order by 1", old,
            old + "A", old + "B");
        std::string out;
        for (size_t i = 0; i < rows.size(); ++i)
            out += rows[i].Text("c") + ",";
        return out;
    }

    // "1" when the ERP table holds the record under one of the new codes alone (or, when it may be
    // `gone`, nowhere) and the own table (when the kind has one) under that same code alone.
    static std::function<std::string(const std::string&)> OneCode(std::string prefix, std::string erp,
                                                                  std::string column, std::string own = "",
                                                                  bool gone = false) {
        return [=](const std::string& key) {
            const std::string old = Old(prefix, key);
            const std::string in_erp = Holding(erp, column, old);
            if (in_erp != old + "A," && in_erp != old + "B," && !(gone && in_erp.empty()))
                return "the ERP rows hold " + in_erp;
            if (!own.empty() && Holding(own, "id", old) != in_erp)
                return "the own rows hold " + Holding(own, "id", old) + " beside the ERP's " + in_erp;
            return std::string("1");
        };
    }

    // Request `i` of a round sets `field` of the record `id` to the old code with "A" or "B".
    static std::function<Keyed::Call(const std::string&, int)> Renames(
        std::string path, std::string prefix, std::string field,
        std::function<std::string(const std::string& key)> id = {}) {
        return [=](const std::string& key, int i) {
            const std::string old = Old(prefix, key);
            return Keyed::Call{path, R"({"id":")" + (id ? id(key) : old) + R"(","fields":[")" + field +
                                         R"("],"data":{")" + field + R"(":")" + old + (i == 0 ? "A" : "B") +
                                         R"("}})"};
        };
    }

    // A record made through its own add, so that it has its own rows.
    static std::function<void(const std::string&)> AddedBy(std::string path, std::string prefix) {
        return [=](const std::string& key) {
            const std::string old = Old(prefix, key);
            const Answer a = PostRoute(testsupport::AllPostRoutes().at(path),
                                       Data(R"({"code":")" + old + R"(","name":"旧)" + old + R"("})"), "",
                                       "/vantoq" + path);
            ASSERT_EQ(a.errcode(), 0) << a.body;
        };
    }

    static Keyed Master(const char* name, const std::string& word, const std::string& prefix,
                        const std::string& erp, const std::string& column, const std::string& own,
                        const char* not_found) {
        return Keyed{name,
                     Renames("/" + word + ".set", prefix, "code"),
                     OneCode(prefix, erp, column, own.empty() ? own : App(own)),
                     not_found,
                     2,
                     AddedBy("/" + word + ".add", prefix)};
    }

    // A goods made through its add, so that it has its own row.
    static Keyed Goods(const std::string& prefix) {
        return Keyed{"goods",
                     Renames("/goods.set", prefix, "code"),
                     OneCode(prefix, "dbo.Goods", "Goods_No", App("goods")),
                     "货品信息不存在",
                     2,
                     [=](const std::string& key) {
                         const Answer a = PostRoute(testsupport::AllPostRoutes().at("/goods.add"),
                                                    Data(R"({"code":")" + Old(prefix, key) +
                                                         R"(","name":"款","size_group_id":"RG"})"),
                                                    "", "/vantoq/goods.add");
                         ASSERT_EQ(a.errcode(), 0) << a.body;
                     }};
    }

    // Brands are keyed by their name, in the dictionary and in their own rows.
    static Keyed Brand(const std::string& prefix) {
        return Keyed{"brand",
                     Renames("/brand.set", prefix, "name"),
                     OneCode(prefix, "dbo.DictBrand", "Brand", App("brand")),
                     "品牌信息不存在",
                     2,
                     [=](const std::string& key) {
                         const Answer a = PostRoute(testsupport::AllPostRoutes().at("/brand.add"),
                                                    Data(R"({"name":")" + Old(prefix, key) + R"("})"), "",
                                                    "/vantoq/brand.add");
                         ASSERT_EQ(a.errcode(), 0) << a.body;
                     }};
    }
};

TEST_F(RenameRaceTsql, TwoRenamesOfOneRecordLeaveItUnderOneCode) {
    const auto dictionary = [](const char* name, const std::string& word, const std::string& prefix,
                               const std::string& table, const std::string& column, const char* not_found) {
        return Keyed{name,
                     Renames("/" + word + ".set", prefix, "name"),
                     OneCode(prefix, "dbo." + table, column),
                     not_found,
                     2,
                     [=](const std::string& key) {
                         Db().Exec("insert into dbo." + table + " (" + column + ") values (?)",
                                   Old(prefix, key));
                     }};
    };
    const std::vector<Keyed> kinds = {
        Master("customer", "customer", "RC", "dbo.Customer", "Customer_ID", "customer", "客户信息不存在"),
        Master("supplier", "supplier", "RV", "dbo.Supply", "Supply_No", "supplier", "供应商信息不存在"),
        Master("warehouse", "warehouse", "RW", "dbo.Warehouse", "Warehouse_No", "warehouse",
               "仓库信息不存在"),
        Master("company", "company", "RO", "dbo.Company", "Company_ID", "", "公司信息不存在"),
        Master("shop", "shop", "RS", "dbo.Customer", "Customer_ID", "shop", "店铺信息不存在"),
        Master("user", "user", "RU", "dbo.[Right]", "UserNo", "ztuser", "员工信息不存在"),
        Brand("RB"),
        Goods("RP"),
        dictionary("year", "goods_base_year", "RY", "DictYear", "[Year]", "货品年份信息不存在"),
        dictionary("customer group", "customer_group", "RG", "DictGroup", "[Group]", "客户组信息不存在"),
    };
    for (const Keyed& k : kinds)
        Race(k, 6);
}

// Roles are found by their id, not by their name: a rename that comes after the other rightly
// renames the role again. Two renames at once answer success, or one of them "角色信息不存在"; the
// role keeps one of the two new names.
TEST_F(RenameRaceTsql, TwoRenamesOfOneRoleLeaveItOneOfTheNewNames) {
    for (int round = 1; round <= 4; ++round) {
        const std::string key = "RK" + std::to_string(round), old = Old("RR", key);
        SCOPED_TRACE("role round " + std::to_string(round));
        const Answer added = PostRoute(testsupport::AllPostRoutes().at("/perm_role.add"),
                                       Data(R"({"name":")" + old + R"("})"), "", "/vantoq/perm_role.add");
        ASSERT_EQ(added.errcode(), 0) << added.body;
        const std::string id = zucommon::util::CastString(added.data().at("id"));
        const auto call = Renames("/perm_role.set", "RR", "name", [&](const std::string&) { return id; });
        const auto rename = [&](int i) {
            const Keyed::Call c = call(key, i);
            return PostRoute(testsupport::AllPostRoutes().at(c.path), c.body, "", "/vantoq" + c.path);
        };
        const auto [first, second] =
            testsupport::RunTogether([&] { return rename(0); }, [&] { return rename(1); });
        EXPECT_TRUE(first.errcode() == 0 || second.errcode() == 0);
        for (const Answer* a : {&first, &second})
            if (a->errcode() != 0) EXPECT_EQ(a->errmsg(), "角色信息不存在") << a->body;
        const std::string held = Holding(App("perm_role"), "name", old);
        EXPECT_TRUE(held == old + "A," || held == old + "B,") << held;
    }
}

// A rename beside a delete of the same record: one of them acts, the other answers the not-found
// text, and the record is either gone with all its own rows or whole under the new code.
TEST_F(RenameRaceTsql, ARenameBesideADeleteLeavesTheRecordWholeOrGone) {
    const auto beside_delete = [](Keyed k, const std::string& prefix, const std::string& del) {
        const auto rename = k.call;
        k.call = [=](const std::string& key, int i) {
            if (i == 0) return rename(key, i);
            return Keyed::Call{del, R"({"id":")" + Old(prefix, key) + R"("})"};
        };
        k.delete_beside = true;
        return k;
    };
    Keyed supplier =
        Master("supplier", "supplier", "DV", "dbo.Supply", "Supply_No", "supplier", "供应商信息不存在");
    supplier.rows = OneCode("DV", "dbo.Supply", "Supply_No", App("supplier"), true);
    Keyed brand = Brand("DB");
    brand.rows = OneCode("DB", "dbo.DictBrand", "Brand", App("brand"), true);
    Keyed goods = Goods("DP");
    goods.rows = OneCode("DP", "dbo.Goods", "Goods_No", App("goods"), true);
    const std::vector<Keyed> kinds = {beside_delete(supplier, "DV", "/supplier.del"),
                                      beside_delete(brand, "DB", "/brand.del"),
                                      beside_delete(goods, "DP", "/goods.del")};
    for (const Keyed& k : kinds)
        Race(k, 6);
}

// A double send on the master records and dictionaries: the same add, the same rename and the
// same delete of one record sent twice at once answer and leave what the two sent one after the
// other do (on a key of their own, measured first): one acts, the other answers as the second of
// two in a row, and the ERP and own rows of the codes are those of the serial pair. The routes
// covered are printed.
TEST_F(RenameRaceTsql, EveryMasterWriteSentTwiceAtOnceLeavesWhatTwoInARowLeave) {
    struct Family {
        const char* word;     // the routes: "/<word>.add" …
        const char* field;    // the key field of an add and a rename: "code", or "name" for dictionaries
        const char* erp;      // "dbo.Supply"
        const char* column;   // "Supply_No"
        const char* own;      // the own table by its app name; empty: none
        const char* name;     // an add's name, before its code (a name of its own per record)
        const char* add_extra;  // more of an add's data
    };
    const Family families[] = {
        {"customer", "code", "dbo.Customer", "Customer_ID", "customer", "客", ""},
        {"supplier", "code", "dbo.Supply", "Supply_No", "supplier", "厂", ""},
        {"warehouse", "code", "dbo.Warehouse", "Warehouse_No", "warehouse", "仓", ""},
        {"company", "code", "dbo.Company", "Company_ID", "", "司", ""},
        {"shop", "code", "dbo.Customer", "Customer_ID", "shop", "店", ""},
        {"goods", "code", "dbo.Goods", "Goods_No", "goods", "款", R"(,"size_group_id":"RG")"},
        {"brand", "name", "dbo.DictBrand", "Brand", "brand", "", ""},
        {"goods_base_year", "name", "dbo.DictYear", "[Year]", "", "", ""},
        {"customer_group", "name", "dbo.DictGroup", "[Group]", "", "", ""},
    };
    const auto call = [](const std::string& path, const std::string& body) {
        return PostRoute(testsupport::AllPostRoutes().at(path), body, "", "/vantoq" + path);
    };
    std::set<std::string> covered;
    int n = 0;
    for (const Family& f : families) {
        const std::string word = f.word;
        const auto add_body = [&](const std::string& code) {
            std::string data = std::string(R"({")") + f.field + R"(":")" + code + R"(")";
            if (*f.name != '\0') data += std::string(R"(,"name":")") + f.name + code + R"(")";
            return Data(data + f.add_extra + "}");
        };
        const auto rows = [&](const std::string& code) {
            std::string out = Holding(f.erp, f.column, code);
            if (*f.own != '\0') out += " own " + Holding(App(f.own), "id", code);
            return out;
        };
        struct Verb {
            const char* verb;
            bool made;  // the record stands before the two requests
            std::function<std::string(const std::string& code)> body;
        };
        const Verb verbs[] = {
            {"add", false, add_body},
            {"set", true,
             [&](const std::string& code) {
                 return R"({"id":")" + code + R"(","fields":[")" + f.field + R"("],"data":{")" + f.field +
                        R"(":")" + code + R"(A"}})";
             }},
            {"del", true, [](const std::string& code) { return R"({"id":")" + code + R"("})"; }},
        };
        for (const Verb& v : verbs) {
            const std::string path = "/" + word + "." + v.verb;
            SCOPED_TRACE(path);
            covered.insert(path);
            // One answer as "<errcode> <errmsg>", the round's code written as "K": the loser answers
            // the serial second's text to the letter (the tests before the lock are one read).
            const auto seen = [](const Answer& a, const std::string& code) {
                std::string text = std::to_string(a.errcode()) + " " + a.errmsg();
                for (size_t at; (at = text.find(code)) != std::string::npos;)
                    text.replace(at, code.size(), "K");
                return text;
            };
            const auto round = [&](bool together) {
                const std::string code = "MD" + std::to_string(++n);
                if (v.made) {
                    const Answer made = call("/" + word + ".add", add_body(code));
                    EXPECT_EQ(made.errcode(), 0) << made.body;
                }
                const std::string body = v.body(code);
                std::pair<Answer, Answer> answers;
                if (together) {
                    answers = testsupport::RunTogether([&] { return call(path, body); },
                                                       [&] { return call(path, body); });
                } else {
                    answers.first = call(path, body);
                    answers.second = call(path, body);
                }
                std::multiset<std::string> out{seen(answers.first, code), seen(answers.second, code)};
                std::string held = rows(code);
                for (size_t at; (at = held.find(code)) != std::string::npos;)
                    held.replace(at, code.size(), "K");
                return std::pair(out, held);
            };
            const auto serial = round(false);
            // One of two in a row acts; a delete of what is gone deletes nothing and succeeds.
            EXPECT_EQ(serial.first.count("0 "), v.verb == std::string_view("del") ? 2u : 1u)
                << "one of two in a row acts";
            for (int i = 0; i < 3; ++i) {
                const auto raced = round(true);
                EXPECT_EQ(raced.first, serial.first);
                EXPECT_EQ(raced.second, serial.second);
            }
        }
    }
    std::string out;
    for (const std::string& path : covered) {
        out += " " + path;
        EXPECT_EQ(testsupport::DoubleSendWalkOf(path), "master walk") << path;
    }
    for (const auto& [path, route] : testsupport::AllPostRoutes()) {
        (void)route;
        if (testsupport::IsDoubleSendVerb(path) && testsupport::DoubleSendWalkOf(path) == "master walk")
            EXPECT_TRUE(covered.contains(path)) << path << " is the master walk's and not sent";
    }
    std::cout << "master double send covers " << covered.size() << " write routes:" << out << std::endl;
}

// Eight adds of one new size group: one stores its sizes, the others answer the group's text,
// whether their sizes overlap (the table's key) or not (several S1 of one group).
TEST_F(KeyedRaceTsql, EightAddsOfOneSizeGroupLeaveOneSetOfSizes) {
    const Keyed group{
        "size group",
        Adds("/goods_base_size_group.add",
             [](const std::string& key, int i) {
                 const std::string n = std::to_string(i);
                 const std::string sizes = i % 4 == 0 ? R"(["S","M","L"])"
                                           : i % 4 == 1
                                               ? R"(["M","L","XL"])"
                                               : R"(["A)" + n + R"(","B)" + n + R"(","C)" + n + R"("])";
                 return R"({"fields":[],"data":{"name":")" + key + R"(","sizes":)" + sizes + "}}";
             }),
        [](const std::string& key) {
            return Scalar(
                "select case when count(*) = 3 and count(distinct FieldName) = 3 and count(distinct "
                "[size]) = 3 then 1 else count(*) end from dbo.DictSize where Size_Class = ?",
                key);
        },
        "尺码组名称已经存在", 8};
    Race(group, 3);
}

}  // namespace
}  // namespace httpsrv::vantoq
