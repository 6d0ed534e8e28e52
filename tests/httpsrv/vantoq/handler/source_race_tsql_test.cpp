// A bill named as the source of another, and a goods that bills name, beside the writes that name
// them, through the real routes on the T-SQL engine with the stand-in ERP. For every source column
// of the bill headers: the source's delete beside a save naming it, one after the other both ways,
// in a forced order both ways (a third session holds the source until both requests wait on it)
// and in rounds released together at a barrier. For every bill kind with lines: a new number for
// a goods beside an add naming it. Either the write naming the record goes first and the delete or
// rename is refused as in use, or the delete or rename goes first; never a bill saved ahead of it
// left naming a record that is gone, and no number handed out twice.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/dbutil/erp.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/vantoq/handler/all_post_routes.h"
#include "services/bill_kind.h"
#include "services/bill_names.h"
#include "services/bill_sources.h"
#include "services/references.h"
#include "support/bill_race_kinds.h"
#include "support/bill_tables.h"
#include "support/handler_tsql_fixture.h"
#include "support/race_harness.h"

namespace httpsrv::vantoq::source_race {
namespace {

namespace dbutil = common::dbutil;
using testsupport::RaceKind;

const RaceKind* RowOf(std::string_view kind) {
    for (const RaceKind& k : testsupport::kRaceKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// What a source's delete answers while a bill names it, before the naming bill's number;
// "]引用，不能删除" follows it.
const std::map<std::string, std::string>& NamedTexts() {
    static const std::map<std::string, std::string> texts = {
        {"sale_outbound.SortingID", "此配货单已经被出货单["},
        {"warehouse_moveout.ApplyOutId", "此仓库调出通知单已经被仓库调出单["},
        {"sale_distribute.OrderID", "此销售订单已经被配货单["},
        {"sale_inbound_return.DealereturnID", "此店铺退货单已经被收退货单["},
        {"purchase_receipt.Purchase_ID", "此采购订单已经被采购收货单["},
        {"warehouse_movein.DeliveryID", "此仓库调出单已经被仓库调入单["},
        {"shop_receipt.DeliveryID", "此出货单已经被店铺收货单["},
        {"shop_receipt.OrderID", "此销售订单已经被店铺收货单["},
        {"shop_movein.ShopToutID", "此店铺调出单已经被店铺调入单["},
        {"receipt.DeliveryID", "此出货单已经被收款单["},
        {"receipt.SortingID", "此配货单已经被收款单["},
        {"receipt.PureceiptID", "此收退货单已经被收款单["},
        {"receivable_fee.DeliveryID", "此出货单已经被应收费用单["},
        {"payment.PuReturnID", "此采购退货单已经被付款单["},
        {"payment.PureceiptID", "此采购收货单已经被付款单["},
        {"payment.DealereturnID", "此店铺采购退货单已经被付款单["},
        {"payment.ShopTinID", "此店铺采购收货单已经被付款单["},
    };
    return texts;
}

// Why a source column that no request fills is not raced here.
const std::map<std::string, std::string>& UncoveredReasons() {
    static const std::map<std::string, std::string> reasons = {
        {"sale_outbound.OrderID",
         "copied from the distribution the outbound names, under that one's hold: raced in "
         "TheOrderAnOutboundCopiesStaysWhileTheDistributionChanges"},
        {"customer_return_notice.OrderID",
         "written only by the order operations, from an audited order, which no delete reaches"},
        {"sale_inbound_return.RenoticeID", "written only by the return the notice's operations make"},
        {"purchase_return.Purchase_ID", "filled by the ERP's own bills only"},
        {"shop_purchase_receipt.Purchase_ID", "filled by the ERP's own bills only"},
        {"shop_purchase_return.Purchase_ID", "filled by the ERP's own bills only"},
        {"receivable_fee.SortingID",
         "written only by the multi-way receipt's fee rows from its sale_distribute_id, found under the "
         "receipt's hold: in ANumberARequestNamesIsABillThatIsThere"},
    };
    return reasons;
}

// The answers of `first` and `second` sent in the order of a round: 3 one then the other, 4 the
// other way round, else as `together` sends them.
template <class A, class B, class T>
auto InOrder(int order, A&& first, B&& second, T&& together) {
    if (order == 3) {
        auto a = first();
        return std::pair(std::move(a), second());
    }
    if (order == 4) {
        auto b = second();
        return std::pair(first(), std::move(b));
    }
    return together();
}

class SourceRaceTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        dbutil::SetErpVersionForTest("mq");
        EmptyTables(
            {"DictSize",    "DictColor", "GoodsColor",   "Goods",       "Customer",      "Warehouse",
             "Supply",      "[Right]",   "RightCust",    "RightSupply", "BuisnessMan",   "RetailPayment",
             "HStock",      "HCStock",   "HReceivable",  "HPayable",    "SysLog",        "Stock",
             "StockDetail", "CStock",    "CStockDetail", "Accounting",  "AccountingList"},
            {"ztuser", "ztuser_role", "perm_role", "perm_role_detail"});
        testsupport::EmptyBillTables(Db());
        Db().Exec("update " + App("option_setting") +
                  " set content = '0' where id in ('customer_return_notice_check_return_cycle',"
                  "'warehouse_moveout_auto_movein')");
        Db().Exec(testsupport::kBillGoodsData);
        Db().Exec(testsupport::kRaceMasterData);
        Db().Exec("insert into DictColor(ColorID,Color) values('C02',N'蓝')");
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U1',1)");
        LogIn("U1");
    }
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    static Answer Call(const std::string& path, const std::string& body) {
        return PostRoute(testsupport::AllPostRoutes().at(path), body, "", "/vantoq" + path);
    }
    static Answer Call(const RaceKind& k, std::string_view verb, const std::string& body) {
        return Call("/" + std::string(k.family) + "." + std::string(verb), body);
    }
    static int64_t Count(const std::string& sql, const std::string& code) {
        return std::stoll(Db().QueryScalar(sql, code).value_or("0"));
    }

    // The add of kind `k`: `extra` data keys first, then its head, a draft of one line of two pieces
    // of `goods` in colour `color`.
    static std::string AddBody(const RaceKind& k, const std::string& extra, const std::string& goods = "A",
                               const std::string& color = "RED") {
        return std::string(R"({"fields":[],"data":{)") + extra + k.head +
               R"(,"bill_date":"2030-05-02","detail":[{"goods_id":")" + goods +
               R"(","price":50,"unit_price":50,"detail":[{"color_id":")" + color +
               R"(","size_id":"M1","quantity":2}]}]}})";
    }
    static std::string Added(const Answer& a) {
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : std::string();
    }
    static std::string Add(const RaceKind& k) {
        const Answer a = Call(k, "add", AddBody(k, ""));
        EXPECT_EQ(a.errcode(), 0) << k.kind << ": " << a.body;
        return Added(a);
    }
};

// One source column of the walk: the two kinds and how a save names the source.
struct SourcePair {
    const services::Reference* column;
    const RaceKind* naming;
    const RaceKind* source;
    std::string label;  // "sale_distribute.OrderID"
};

class SourceWalk : public SourceRaceTsql {
protected:
    static std::string Naming(const SourcePair& p, const std::string& source) {
        return AddBody(*p.naming, "\"" + std::string(p.column->request_key) + R"(":")" + source + "\",");
    }
    // The bills of the naming kind that name `source` through the column.
    static int64_t NamedBy(const SourcePair& p, const std::string& source) {
        const services::BillKind& kind = services::GetBillKind(p.naming->kind);
        return Count("select count(*) from dbo.[" + std::string(kind.header_table) + "] where " +
                         std::string(p.column->column) + " = ?" + services::KindCondition(kind),
                     source);
    }
    static bool Stands(const SourcePair& p, const std::string& source) {
        const services::BillKind& kind = services::GetBillKind(p.source->kind);
        return Count("select count(*) from dbo.[" + std::string(kind.header_table) + "] where " +
                         std::string(kind.bill_id_column) + " = ?" + services::KindCondition(kind),
                     source) > 0;
    }
    // Numbers of the naming kind's header table handed out twice.
    static int64_t Twice(const SourcePair& p) {
        const services::BillKind& kind = services::GetBillKind(p.naming->kind);
        const std::string id(kind.bill_id_column);
        return std::stoll(Db().QueryScalar("select count(*) - count(distinct " + id + ") from dbo.[" +
                                           std::string(kind.header_table) + "]")
                              .value_or("0"));
    }
    // The hold of a forced order: the source's hold, taken by a third session until both wait.
    static auto HoldSource(const SourcePair& p, const std::string& source) {
        const std::string table(services::GetBillKind(p.source->kind).header_table);
        return [table, source] {
            std::shared_ptr<dbutil::Tx> tx = Db().Begin();
            services::HoldSourceBill(*tx, table, {source});
            return [tx] { tx->Commit(); };
        };
    }

    // One round on a new source: `order` 0 lets the save naming it in first, 1 the delete, 2
    // releases both at one barrier, 3 runs the save then the delete, 4 the delete then the save.
    static void Round(const SourcePair& p, int order) {
        const std::string source = Add(*p.source);
        ASSERT_FALSE(source.empty()) << p.label;
        const std::string trace = p.label + " order " + std::to_string(order);
        const auto save = [&] { return Call(*p.naming, "add", Naming(p, source)); };
        const auto del = [&] { return Call(*p.source, "del", R"({"id":")" + source + R"("})"); };
        const auto [s, d] = InOrder(order, save, del, [&] {
            return testsupport::RunInOrder(order, HoldSource(p, source), LockWaiters, save, del);
        });
        const bool save_first = order == 0 || order == 3;
        const bool delete_first = order == 1 || order == 4;
        if (d.errcode() != 0) {
            // Refused only for the bill that names it, with the source's text and that bill's number.
            EXPECT_EQ(s.errcode(), 0) << trace << ": " << s.body << " / " << d.body;
            EXPECT_EQ(d.errmsg(), NamedTexts().at(p.label) + Added(s) + "]引用，不能删除")
                << trace << ": " << d.body;
            EXPECT_TRUE(Stands(p, source)) << trace;
            EXPECT_FALSE(delete_first) << trace << ": the delete in line first did not go first: " << d.body;
        } else {
            EXPECT_FALSE(Stands(p, source)) << trace;
            EXPECT_FALSE(save_first) << trace << ": a source deleted under a bill saved ahead of its delete: "
                                     << s.body;
            // A save after the delete answers as it answers for a number that names nothing.
            if (s.errcode() != 0)
                EXPECT_THAT(s.errmsg(), ::testing::EndsWith("不存在")) << trace << ": " << s.body;
        }
        EXPECT_EQ(NamedBy(p, source), s.errcode() == 0 ? 1 : 0) << trace;
        EXPECT_EQ(Twice(p), 0) << trace << ": a number was handed out twice";
        // A bill saved after the delete names a number that the next source of the kind takes
        // again; it is cleared here so that each round starts with its source named by nothing.
        if (!Stands(p, source)) {
            const services::BillKind& kind = services::GetBillKind(p.naming->kind);
            Db().Exec("update dbo.[" + std::string(kind.header_table) + "] set " +
                          std::string(p.column->column) + " = null where " + std::string(p.column->column) +
                          " = ?",
                      source);
        }
    }
};

// Every source column of the table: each that a save fills from its request is raced, the others
// are printed with the reason.
TEST_F(SourceWalk, EverySourceDeleteBesideASaveNamingIt) {
    const char* rounds_env = std::getenv("SOURCE_WALK_ROUNDS");
    const int barrier = rounds_env != nullptr ? std::max(1, std::atoi(rounds_env)) : 10;
    int covered = 0, failing = 0;
    for (const services::Reference& c : services::SourceReferences()) {
        const std::string label = std::string(c.naming_kind) + "." + std::string(c.column);
        if (c.request_key.empty()) {
            const auto reason = UncoveredReasons().find(label);
            EXPECT_NE(reason, UncoveredReasons().end()) << label << ": neither raced nor given a reason";
            std::cout << "source walk pair not covered: " << label << " -> " << c.source_kind << ": "
                      << (reason == UncoveredReasons().end() ? "?" : reason->second) << "\n";
            continue;
        }
        const SourcePair p{&c, RowOf(c.naming_kind), RowOf(c.source_kind), label};
        ASSERT_TRUE(p.naming && p.source) << label;
        ASSERT_TRUE(NamedTexts().contains(label)) << label << ": no expected text";
        const int before =
            ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        std::vector<int> orders{3, 4, 0, 1};
        for (int i = 0; i < barrier; ++i)
            orders.push_back(2);
        for (int order : orders)
            Round(p, order);
        const bool failed =
            ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > before;
        ++covered;
        failing += failed ? 1 : 0;
        std::cout << "source walk pair: " << c.source_kind << " del | " << label << " (" << orders.size()
                  << " rounds)" << (failed ? " FAILED" : "") << "\n";
    }
    std::cout << "source walk: " << covered << " pairs, " << failing << " failing\n";
}

// The source case table: for every source column that a save fills from its request, a number
// that names no bill of the source kind is refused with that kind's not-found text and nothing is
// saved; an empty number is no source and saves; a source that the saved bill names is refused its
// delete; one that nothing names is deleted. Printed as a table, with the columns no request fills.
TEST_F(SourceWalk, EverySourceColumnRefusesANumberThatNamesNothing) {
    std::cout << "source case table: column -> source | missing refused | empty accepted | named delete "
                 "refused | unnamed delete ok\n";
    for (const services::Reference& c : services::SourceReferences()) {
        const std::string label = std::string(c.naming_kind) + "." + std::string(c.column);
        if (c.request_key.empty()) {
            std::cout << "source case table: " << label << " -> " << c.source_kind
                      << " | no request fills it: " << UncoveredReasons().at(label) << "\n";
            continue;
        }
        const SourcePair p{&c, RowOf(c.naming_kind), RowOf(c.source_kind), label};
        ASSERT_TRUE(p.naming && p.source) << label;
        const services::BillKind& naming = services::GetBillKind(p.naming->kind);
        const auto bills = [&] {
            return std::stoll(Db().QueryScalar("select count(*) from dbo.[" + std::string(naming.header_table) +
                                               "] where 1=1" + services::KindCondition(naming))
                                  .value_or("0"));
        };
        // A number no bill has: the next bill of the source kind would take it.
        const std::string missing = Add(*p.source);
        ASSERT_FALSE(missing.empty()) << label;
        ASSERT_EQ(Call(*p.source, "del", R"({"id":")" + missing + R"("})").errcode(), 0) << label;
        const int64_t before = bills();
        const Answer refused = Call(*p.naming, "add", Naming(p, missing));
        const bool missing_ok =
            refused.errmsg() == services::BillNotFoundText(services::GetBillKind(p.source->kind), missing) &&
            bills() == before;
        EXPECT_TRUE(missing_ok) << label << ": " << refused.body;
        const Answer made_up = Call(*p.naming, "add", Naming(p, "ONOPE999"));
        EXPECT_EQ(made_up.errmsg(), services::BillNotFoundText(services::GetBillKind(p.source->kind), "ONOPE999"))
            << label << ": " << made_up.body;
        const Answer empty = Call(*p.naming, "add", Naming(p, ""));
        EXPECT_EQ(empty.errcode(), 0) << label << ": " << empty.body;
        const std::string named = Add(*p.source);
        const Answer saved = Call(*p.naming, "add", Naming(p, named));
        EXPECT_EQ(saved.errcode(), 0) << label << ": " << saved.body;
        const Answer named_del = Call(*p.source, "del", R"({"id":")" + named + R"("})");
        EXPECT_EQ(named_del.errmsg(), NamedTexts().at(label) + Added(saved) + "]引用，不能删除")
            << label << ": " << named_del.body;
        const std::string free = Add(*p.source);
        const Answer free_del = Call(*p.source, "del", R"({"id":")" + free + R"("})");
        EXPECT_EQ(free_del.errcode(), 0) << label << ": " << free_del.body;
        const auto mark = [](bool ok) { return ok ? "yes" : "NO"; };
        std::cout << "source case table: " << label << " -> " << c.source_kind << " | " << mark(missing_ok)
                  << " | " << mark(empty.errcode() == 0) << " | "
                  << mark(named_del.errcode() != 0 && saved.errcode() == 0) << " | "
                  << mark(free_del.errcode() == 0) << "\n";
    }
}

// The number stored is the number found: for every source column that a save fills from its
// request, the source's number sent as " X", "X " and in lower case. A number the lookup does not
// find (the leading blank) is refused with the source kind's not-found text and saves nothing;
// every other one saves a bill whose column holds the source's own number, never the text around
// it, and the source's delete is refused for it.
TEST_F(SourceWalk, EverySourceColumnStoresTheNumberItFound) {
    const std::pair<const char*, std::function<std::string(const std::string&)>> variants[] = {
        {"leading blank", [](const std::string& n) { return " " + n; }},
        {"trailing blank", [](const std::string& n) { return n + " "; }},
        {"lower case", [](const std::string& n) { return dbutil::ToLowerAscii(n); }},
    };
    int sent = 0, failing = 0;
    for (const services::Reference& c : services::SourceReferences()) {
        if (c.request_key.empty()) continue;
        const std::string label = std::string(c.naming_kind) + "." + std::string(c.column);
        const SourcePair p{&c, RowOf(c.naming_kind), RowOf(c.source_kind), label};
        ASSERT_TRUE(p.naming && p.source) << label;
        const services::BillKind& naming = services::GetBillKind(p.naming->kind);
        const services::BillKind& source = services::GetBillKind(p.source->kind);
        const std::string type =
            Db().QueryScalar(
                    "select data_type text1 from information_schema.columns where table_name = ? and "
                    "column_name = ?",
                    std::string(naming.header_table), std::string(c.column))
                .value_or("");
        const bool padded = type == "char" || type == "nchar";
        for (const auto& [what, variant] : variants) {
            const int parts =
                ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
            const std::string number = Add(*p.source);
            ASSERT_FALSE(number.empty()) << label;
            const std::string trace = label + " " + what;
            const Answer a = Call(*p.naming, "add", Naming(p, variant(number)));
            ++sent;
            if (a.errcode() != 0) {
                EXPECT_EQ(std::string_view(what), "leading blank") << trace << ": " << a.body;
                EXPECT_EQ(a.errmsg(), services::BillNotFoundText(source, variant(number))) << trace;
                EXPECT_EQ(NamedBy(p, number), 0) << trace;
            } else {
                std::string stored =
                    Db().QueryScalar("select " + std::string(c.column) + " text1 from dbo.[" +
                                         std::string(naming.header_table) + "] where " +
                                         std::string(naming.bill_id_column) + " = ?",
                                     Added(a))
                        .value_or("");
                if (padded) stored.erase(stored.find_last_not_of(' ') + 1);
                EXPECT_EQ(stored, number) << trace << ": the column keeps the text sent";
                EXPECT_EQ(Call(*p.source, "del", R"({"id":")" + number + R"("})").errmsg(),
                          NamedTexts().at(label) + Added(a) + "]引用，不能删除")
                    << trace;
            }
            if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() >
                parts) {
                ++failing;
                std::cout << "source variant FAILED: " << trace << ": " << a.body << "\n";
            }
        }
    }
    std::cout << "source variants: " << sent << " sent, " << failing << " failing\n";
}

// The order an outbound copies from the distribution it names (Delivery.OrderID) stays while the
// outbound is written: the distribution's set (here clearing its order) holds the distribution as
// a source, as the outbound does, so the set goes first and the outbound copies no order, or waits
// and the order's delete finds the outbound naming it. In rounds released together at a barrier
// and serially both ways, the outbound never names an order that is gone.
TEST_F(SourceRaceTsql, TheOrderAnOutboundCopiesStaysWhileTheDistributionChanges) {
    const char* rounds_env = std::getenv("SOURCE_WALK_ROUNDS");
    const int barrier = rounds_env != nullptr ? std::max(1, std::atoi(rounds_env)) : 10;
    const RaceKind& order = *RowOf("sale_order");
    const RaceKind& distribution = *RowOf("sale_distribute");
    const RaceKind& outbound = *RowOf("sale_outbound");
    std::vector<int> orders{3, 4};
    for (int i = 0; i < barrier; ++i) orders.push_back(2);
    int failing_rounds = 0, deleted = 0;
    for (int round : orders) {
        const int parts = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        const std::string o = Add(order);
        const std::string d = Added(Call(distribution, "add", AddBody(distribution, R"("order_id":")" + o + R"(",)")));
        ASSERT_FALSE(o.empty() || d.empty());
        const std::string trace = "round " + std::to_string(round) + " " + o + " " + d;
        const auto copy = [&] {
            return Call(outbound, "add", AddBody(outbound, R"("distribute_id":")" + d + R"(","state":1,)"));
        };
        const auto change = [&] {
            // The whole bill again, its order cleared.
            const Answer set = Call(distribution, "set",
                                    R"({"id":")" + d + R"(",)" + AddBody(distribution, R"("order_id":"",)").substr(1));
            const Answer del = Call(order, "del", R"({"id":")" + o + R"("})");
            return set.errcode() != 0 ? set : del;
        };
        const auto [c, w] = InOrder(round, copy, change, [&] { return testsupport::RunTogether(copy, change); });
        EXPECT_EQ(c.errcode(), 0) << trace << ": " << c.body;
        const bool order_gone = Count("select count(*) from Orders where OrderID = ?", o) == 0;
        deleted += order_gone ? 1 : 0;
        if (order_gone)
            EXPECT_EQ(Count("select count(*) from Delivery where OrderID = ?", o), 0)
                << trace << ": the outbound names the deleted order " << o;
        else  // the order's delete refused for the outbound, or the set refused before it
            EXPECT_NE(w.errcode(), 0) << trace << ": " << w.body;
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > parts)
            ++failing_rounds;
    }
    std::cout << "copied source walk: sale_outbound.OrderID beside distribution set + order del ("
              << orders.size() << " rounds, the order deleted in " << deleted << "), " << failing_rounds
              << " failing\n";
    // The serial order with the change first deletes the order: the walk reaches the case.
    EXPECT_GE(deleted, 1);
}

// A new number for a goods beside the add of each bill kind with lines naming it: the serial
// answer of a goods that bills or stock name is the refusal (the bills keep the number they were
// written with), so the rename waits for a bill being written and then finds it; a rename that
// goes first leaves the bill refused for the goods that is no longer there. Forced both ways and
// released together.
TEST_F(SourceRaceTsql, AGoodsRenameBesideEachLineKindsAdd) {
    const char* rounds_env = std::getenv("SOURCE_WALK_ROUNDS");
    const int barrier = rounds_env != nullptr ? std::max(1, std::atoi(rounds_env)) : 10;
    std::vector<std::pair<std::string, std::string>> naming;
    for (const services::Reference& c : services::References())
        if (c.Names(services::NamedKind::kGoods) && c.Refuses() && !c.mirror)
            naming.emplace_back(std::string(c.table), std::string(c.column));
    const auto hold = [] {
        std::shared_ptr<dbutil::Tx> tx = Db().Begin();
        services::HoldNamedForChange(*tx, services::NamedKind::kGoods, "*");
        return [tx] { tx->Commit(); };
    };
    int n = 0, pairs = 0, failing = 0;
    for (const RaceKind& k : testsupport::kRaceKinds) {
        if (k.money) continue;
        const int before =
            ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        std::vector<int> orders{0, 1};
        for (int i = 0; i < barrier; ++i)
            orders.push_back(2);
        for (int order : orders) {
            const std::string code = "GR" + std::to_string(++n), renamed = code + "N";
            const std::string trace = std::string(k.kind) + " order " + std::to_string(order);
            Db().Exec("insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice) values(?,?,'C3',80)", code,
                      "款" + code);
            Db().Exec("insert into GoodsColor(Goods_No,ColorID) values(?,'RED'),(?,'C02')", code, code);
            const auto rename = [&] {
                return Call("/goods.set", R"({"id":")" + code + R"(","fields":["code"],"data":{"code":")" +
                                              renamed + R"("}})");
            };
            const auto bill = [&] { return Call(k, "add", AddBody(k, "", code, "C02")); };
            const auto [w, b] = testsupport::RunInOrder(order, hold, LockWaiters, rename, bill);
            EXPECT_NE(w.errcode() == 0, b.errcode() == 0) << trace << ": " << w.body << " / " << b.body;
            if (w.errcode() == 0)
                EXPECT_EQ(b.errmsg(), "货品[" + code + "]不存在") << trace << ": " << b.body;
            else
                EXPECT_EQ(w.errmsg(), "货品已经被使用，不能修改货号") << trace << ": " << w.body;
            if (order == 0) EXPECT_EQ(w.errcode(), 0) << trace << ": " << w.body;
            if (order == 1) EXPECT_EQ(b.errcode(), 0) << trace << ": " << b.body;
            if (Count("select count(*) from Goods where Goods_No = ?", code) > 0) continue;
            for (const auto& [table, column] : naming)
                EXPECT_EQ(Count("select count(*) from dbo.[" + table + "] where " + column + " = ?", code), 0)
                    << trace << ": " << table << " names the old number " << code;
        }
        const bool failed =
            ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > before;
        ++pairs;
        failing += failed ? 1 : 0;
        std::cout << "rename walk pair: goods rename | " << k.family << ".add (" << orders.size()
                  << " rounds)" << (failed ? " FAILED" : "") << "\n";
    }
    std::cout << "rename walk: " << pairs << " pairs, " << failing << " failing\n";
}

std::string Replaced(std::string text, std::string_view from, const std::string& to) {
    if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A bill number a request names outside a goods bill's header is a bill that is there, and what
// names a bill by its number holds it or goes with it: each case once with the number a deleted
// bill left, which the next bill of the kind takes again.
TEST_F(SourceRaceTsql, ANumberARequestNamesIsABillThatIsThere) {
    const RaceKind& outbound = *RowOf("sale_outbound");
    const auto audited = [&] {
        const Answer a = Call(outbound, "add", AddBody(outbound, R"("state":1,)"));
        EXPECT_EQ(a.errcode(), 0) << a.body;
        return Added(a);
    };
    const auto apply = [&](const std::string& type, const std::string& code) {
        return Call("/unaudit_apply.add", R"({"fields":[],"data":{"bill_type_id":")" + type +
                                              R"(","bill_code":")" + code + R"("}})");
    };
    const auto gone = [&](const RaceKind& k) {
        const std::string n = Add(k);
        EXPECT_EQ(Call(k, "del", R"({"id":")" + n + R"("})").errcode(), 0) << k.kind;
        return n;
    };
    // An application for a number no bill has is refused; the next bill that takes the number
    // has no application waiting for it.
    // "%s": the number.
    for (const auto& [type, text] : {std::pair{"sale_outbound", "出货单[%s]不存在"},
                                     {"sale_distribute", "配货单[%s]不存在"},
                                     {"sale_inbound_return", "销售退货单不存在"}}) {
        const RaceKind& k = *RowOf(type);
        const std::string n = gone(k);
        EXPECT_EQ(apply(type, n).errmsg(), Replaced(text, "%s", n)) << type;
        EXPECT_EQ(apply(type, "  ").errmsg(), "单据编号不能为空") << type;
        EXPECT_EQ(Add(k), n) << type;
        EXPECT_EQ(Count("select count(*) from UnPostApply where BillNo = ?", n), 0) << type;
    }
    // Two applications of one audited bill: one processed, the other holds the bill.
    {
        const std::string n = audited();
        const Answer first = apply("sale_outbound", n), second = apply("sale_outbound", n);
        ASSERT_EQ(first.errcode(), 0) << first.body;
        ASSERT_EQ(second.errcode(), 0) << second.body;
        EXPECT_EQ(Call("/unaudit_apply.state", R"({"id":")" + Added(first) + R"(","state":1})").errcode(), 0);
        EXPECT_EQ(Call(outbound, "del", R"({"id":")" + n + R"("})").errmsg(),
                  "此出货单已经被反审核申请单[" + Added(second) + "]引用，不能删除");
        EXPECT_EQ(Call("/unaudit_apply.del", R"({"id":")" + Added(second) + R"("})").errcode(), 0);
        EXPECT_EQ(Call(outbound, "del", R"({"id":")" + n + R"("})").errcode(), 0);
        EXPECT_EQ(audited(), n);
        EXPECT_EQ(Count("select count(*) from UnPostApply where BillNo = ? and UnPostedDate is null", n), 0);
    }
    // A receipt's outbound is an outbound that is there: the next outbound of a number a receipt
    // named first would show its money as received.
    {
        const std::string n = gone(outbound);
        const auto receipt = [&](const std::string& link) {
            return Call("/receipt.add", R"({"fields":[],"data":{"customer_id":"C1","amount":99,"state":1,)"
                                        R"("sale_outbound_id":")" +
                                            link + R"("}})");
        };
        EXPECT_EQ(receipt(n).errmsg(), "出货单[" + n + "]不存在");
        const Answer blank = receipt(" ");
        EXPECT_EQ(blank.errcode(), 0) << blank.body;
        EXPECT_EQ(
            Count("select count(*) from Payment where Payment_No = ? and DeliveryID = ''", Added(blank)), 1);
        EXPECT_EQ(
            Call("/receipt_multipay.add", R"({"fields":[],"data":{"customer_id":"C1","sale_outbound_id":")" +
                                              n + R"(","pay_datas":[{"id":"现金","amount":10}]}})")
                .errmsg(),
            "出货单[" + n + "]不存在");
        EXPECT_EQ(Add(outbound), n);
        EXPECT_EQ(Count("select case when " + App("f_get_sale_outbound_received_money") +
                            "(?) = 0 then 1 else 0 end",
                        n),
                  1);
        // A receipt of the bill that is there holds it.
        const Answer named = receipt(n);
        ASSERT_EQ(named.errcode(), 0) << named.body;
        EXPECT_EQ(Call(outbound, "del", R"({"id":")" + n + R"("})").errmsg(),
                  "此出货单已经被收款单[" + Added(named) + "]引用，不能删除");
    }
    // A print count is the bill's own: the next bill of the number was never printed, and a
    // number no bill has counts nothing.
    for (const char* type :
         {"sale_outbound", "sale_distribute", "sale_inbound_return", "receipt", "payment"}) {
        const RaceKind& k = *RowOf(type);
        const std::string print = "/" + std::string(k.family) + ".print";
        const std::string n = Add(k);
        EXPECT_EQ(Call(print, R"({"id":")" + n + R"("})").errcode(), 0) << type;
        EXPECT_EQ(Count("select count(*) from BillPrint where BillNo = ?", n), 1) << type;
        EXPECT_EQ(Call(k, "del", R"({"id":")" + n + R"("})").errcode(), 0) << type;
        EXPECT_EQ(Count("select count(*) from BillPrint where BillNo = ?", n), 0) << type;
        EXPECT_THAT(Call(print, R"({"id":")" + n + R"("})").errmsg(), ::testing::EndsWith("不存在")) << type;
        EXPECT_EQ(Add(k), n) << type;
        EXPECT_EQ(Count("select count(*) from BillPrint where BillNo = ?", n), 0) << type;
    }
    // An attachment names a bill or record that is there: the next of a deleted number would list
    // it as its own.
    Configure([](auto& c) {
        c.custom.bill_attachment_web_base_url = "/att/";
        c.custom.bill_attachment_dir = "att";
    });
    {
        const auto attach = [&](const std::string& type, const std::string& id) {
            return Call("/billattachment.updateimages",
                        R"({"bill_type":")" + type + R"(","bill_id":")" + id + R"(","attachments":[]})");
        };
        const std::string n = gone(outbound);
        EXPECT_EQ(attach("Wout", n).errmsg(), "出货单[" + n + "]不存在");
        EXPECT_THAT(attach("Wout", "  ").errmsg(), ::testing::EndsWith("不存在"));
        EXPECT_EQ(attach("AgentCustomer", "NOPE1").errmsg(), "客户[NOPE1]不存在");
        const Answer there = attach("Wout", dbutil::ToLowerAscii(Add(outbound)));
        EXPECT_EQ(there.errcode(), 0) << there.body;
    }
    // A source number of blanks only is no number: two receipts of shops without a source.
    for (const auto& [type, key, blanks] :
         {std::tuple{"shop_receipt", "outbound_id", " "}, {"shop_movein", "moveout_id", "  "}}) {
        const RaceKind& k = *RowOf(type);
        for (int i = 0; i < 2; ++i) {
            const Answer a = Call(k, "add", AddBody(k, "\"" + std::string(key) + "\":\"" + blanks + "\","));
            EXPECT_EQ(a.errcode(), 0) << type << ": " << a.body;
        }
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::source_race
