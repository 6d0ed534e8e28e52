// Two requests on one bill at the same moment, through the real routes on the T-SQL engine with
// the stand-in ERP: for every kind of the bill-kind table, an audit beside a delete, beside a set
// and beside another audit, a few rounds each. After each round what the ledger holds (stock,
// accounting, posted pay rows) is what the bill still standing and posted says, and the bill
// numbers stay unique. Two bills naming one source bill at once leave the source taken once (or
// flagged while named), and a deleted bill leaves no accounting row. The engine honours no table
// hint, so only the guards that are writes or held locks hold.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/handler/all_post_routes.h"
#include "httpsrv/vantoq/handler/double_send_walks.h"
#include "httpsrv/vantoq/handler/post_handlers.h"
#include "services/bill_kind.h"
#include "services/bill_names.h"
#include "services/bill_sources.h"
#include "services/references.h"
#include "support/bill_race_kinds.h"
#include "support/bill_tables.h"
#include "support/handler_tsql_fixture.h"
#include "support/race_harness.h"
#include "support/save_readings.h"

namespace httpsrv::vantoq {
namespace {

namespace dbutil = common::dbutil;
using testsupport::RaceMode;

constexpr int kRounds = 3;

// The rounds of an audit beside another request on one bill: rounds 0 and 2 force the audit in
// first, round 1 the other request, round 3 releases both at once (Interleaved's order).
constexpr int kLedgerRounds = 4;
int OrderOf(int round) {
    return round == 3 ? 2 : round % 2;
}

using testsupport::kRaceKinds;
using testsupport::RaceKind;

const RaceKind* RowOf(std::string_view kind) {
    for (const RaceKind& k : kRaceKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// Signed stock by place ("W1" a warehouse, "shop S1" a shop), places that hold none left out.
using Stock = std::map<std::string, int64_t>;

std::string StockText(const Stock& stock) {
    std::string out;
    for (const auto& [place, quantity] : stock)
        out += (out.empty() ? "" : ", ") + place + " " + std::to_string(quantity);
    return out.empty() ? "none" : out;
}

// What the ledger holds after a round.
struct Ledger {
    Stock stock;             // signed quantity of the warehouse and shop stock rows by place
    int64_t accounting = 0;  // accounting rows of the bill
    int64_t pays = 0;        // posted receipt and fee rows
    bool operator==(const Ledger&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Ledger& l) {
    return out << "stock " << StockText(l.stock) << ", accounting " << l.accounting << ", pays " << l.pays;
}

constexpr const char* kMasterData = testsupport::kRaceMasterData;

class BillRaceTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        dbutil::SetErpVersionForTest("mq");
        EmptyTables({"DictSize",    "DictColor",     "GoodsColor",     "Goods",      "Customer",
                     "Warehouse",   "Supply",        "[Right]",        "RightCust",  "RightSupply",
                     "BuisnessMan", "RetailPayment", "HStock",         "HCStock",    "HReceivable",
                     "HPayable",    "SysLog",        "channeloptions", "GoodsLabel", "GoodsLabelBill"},
                    {"ztuser", "ztuser_role", "perm_role", "perm_role_detail"});
        testsupport::EmptyBillTables(Db());
        Db().Exec("update " + App("option_setting") +
                  " set content = '0' where id in ('customer_return_notice_check_return_cycle',"
                  "'warehouse_moveout_auto_movein')");
        Db().Exec(testsupport::kBillGoodsData);
        Db().Exec(kMasterData);
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U1',1)");
        LogIn("U1");
    }
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    static Answer Call(const RaceKind& k, std::string_view verb, const std::string& body) {
        const std::string path = "/" + std::string(k.family) + "." + std::string(verb);
        return PostRoute(testsupport::AllPostRoutes().at(path), body, "", "/vantoq" + path);
    }
    static std::string Scalar(const std::string& sql, const std::string& id = {}) {
        return (id.empty() ? Db().QueryScalar(sql) : Db().QueryScalar(sql, id)).value_or("");
    }
    static int64_t Number(const std::string& sql, const std::string& id = {}) {
        const std::string text = Scalar(sql, id);
        return text.empty() ? 0 : std::llround(std::stod(text));
    }

    // The ledger rows a round may write; the money kinds' own rows are their bills and stay.
    static void EmptyLedger(const RaceKind& k) {
        EmptyTables({"Stock", "StockDetail", "CStock", "CStockDetail", "Accounting", "AccountingList"});
        if (!k.money) EmptyTables({"Payment", "Charges", "CheckPay"});
    }

    static std::string Lines(int quantity) {
        return R"("detail":[{"goods_id":"A","price":50,"unit_price":50,"detail":[{"color_id":"RED",)"
               R"("size_id":"M1","quantity":)" +
               std::to_string(quantity) + "}]}]";
    }
    // The data of an add or set: quantity (lines) or amount (money kinds) `q`, audited with `post`.
    static std::string Data(const RaceKind& k, int q, bool post) {
        std::string data = std::string(R"({"fields":[],"data":{)") + k.head + R"(,"bill_date":"2030-05-02",)";
        if (post) data += R"("state":1,)";
        if (k.pays) data += R"("pay_datas":[{"id":"现金","amount":)" + std::to_string(q * 50) + "}],";
        data += k.money ? R"("amount":)" + std::to_string(q * 50) : Lines(q);
        return data + "}}";
    }
    static std::string WithId(const std::string& id, const std::string& body) {
        return R"({"id":")" + id + R"(",)" + body.substr(1);
    }

    static std::string Add(const RaceKind& k) {
        const auto a = Call(k, "add", Data(k, 2, false));
        EXPECT_EQ(a.errcode(), 0) << k.kind << ": " << a.body;
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : std::string();
    }
    static Answer Audit(const RaceKind& k, const std::string& id) {
        if (k.audit_by_set) return Call(k, "set", WithId(id, Data(k, 2, true)));
        return Call(k, "state", R"({"id":")" + id + R"(","state":1})");
    }
    static Answer Delete(const RaceKind& k, const std::string& id) {
        return Call(k, "del", R"({"id":")" + id + R"("})");
    }
    static Answer Change(const RaceKind& k, const std::string& id) {
        return Call(k, "set", WithId(id, Data(k, 3, false)));
    }

    static std::string Where(const services::BillKind& kind) {
        return " where " + std::string(kind.bill_id_column) + " = ?" + services::KindCondition(kind);
    }
    // Whether the bill stands, and whether it is posted.
    static std::pair<bool, bool> State(const services::BillKind& kind, const std::string& id) {
        const std::string posted = Scalar("select cast(isnull(Posted,0) as int) from dbo.[" +
                                              std::string(kind.header_table) + "]" + Where(kind),
                                          id);
        return {!posted.empty(), posted == "1"};
    }
    // The quantity of the bill's lines, in its primary goods table.
    static int64_t LineQuantity(const services::BillKind& kind, const std::string& id) {
        if (kind.lines.empty()) return 0;
        const services::LineTables& lines = services::PrimaryLines(kind);
        return Number("select sum(Quantity) from dbo.[" + std::string(lines.goods_table) + "] where " +
                          std::string(kind.bill_id_column) + " = ?",
                      id);
    }
    static Ledger Held(const RaceKind& k, const services::BillKind& kind, const std::string& id) {
        Ledger l;
        // Signed, by place: a movement the wrong way, or to the wrong place, is not what one
        // audit writes.
        for (const auto& row :
             Db().Query("select rtrim(Warehouse_No) place, sum(Quantity) q from Stock group by Warehouse_No "
                        "having sum(Quantity) <> 0 union all select 'shop ' + rtrim(Customer_ID) place, "
                        "sum(Quantity) q from CStock group by Customer_ID having sum(Quantity) <> 0"))
            l.stock[row.Text("place")] = row.Int("q");
        l.accounting = Number("select count(*) from Accounting where BillID = ?", id);
        if (!k.money)
            l.pays = Number("select count(*) from Payment where Posted = 1") +
                     Number("select count(*) from Charges where Posted = 1");
        return l;
    }

    // What one audit alone writes for a bill of two pieces: the measure of the rounds.
    struct Solo {
        Ledger saved;   // after the add (some kinds write their accounting at save)
        Ledger posted;  // after the audit
        int64_t quantity = 0;
    };
    static Solo MeasureSolo(const RaceKind& k, const services::BillKind& kind) {
        EmptyLedger(k);
        const std::string id = Add(k);
        Solo s;
        s.saved = Held(k, kind, id);
        const auto a = Audit(k, id);
        EXPECT_EQ(a.errcode(), 0) << k.kind << ": " << a.body;
        s.posted = Held(k, kind, id);
        s.quantity = LineQuantity(kind, id);
        EXPECT_EQ(State(kind, id), std::make_pair(true, true)) << k.kind;
        return s;
    }
    // The ledger a bill should leave: a bill gone leaves no stock, no accounting row and no posted
    // pay row; an unposted one what its save wrote; a posted one what one audit of its present
    // lines writes.
    static Ledger Expected(const Solo& solo, bool stands, bool posted, int64_t quantity) {
        if (!stands) return {};
        if (!posted) return solo.saved;
        Ledger l = solo.posted;
        if (solo.quantity > 0)
            for (auto& [place, moved] : l.stock)
                moved = moved * quantity / solo.quantity;
        return l;
    }

    // A loser answers the kind's not-found or already-audited text: never a closing text with an
    // empty day, nor a database text.
    static void ExpectPlainRefusal(const services::BillKind& kind, const std::string& id, const Answer& a,
                                   std::string_view what) {
        if (a.errcode() == 0) return;
        using services::BillOp;
        const std::set<std::string> texts{
            services::BillNotFoundText(kind, id), services::BillAuditedText(kind, BillOp::kSet),
            services::BillAuditedText(kind, BillOp::kDel), services::BillAuditedText(kind, BillOp::kState)};
        EXPECT_TRUE(texts.contains(a.errmsg())) << what << ": " << a.body;
    }

    // The requests of the engine's sessions that wait on a lock (a row, a transaction or an
    // application lock). The engine's own catalogue: a test's view of the interleaving only.
    static int Waiting() {
        return static_cast<int>(
            Number("select count(*) from pg_catalog.pg_stat_activity where wait_event_type = 'Lock'"));
    }

    // Two requests on one bill, forced or free: `order` 0 holds the bill's header row from a third
    // session until both requests wait on it, `first` in line before `second`, so that both are past
    // their early checks before either writes and `first` writes first; 1 the same the other way
    // round; 2 released together at one barrier.
    template <class A, class B>
    static std::pair<Answer, Answer> Interleaved(const services::BillKind& kind, const std::string& id,
                                                 int order, A&& first, B&& second) {
        const auto hold = [&] {
            std::shared_ptr<dbutil::Tx> tx = Db().Begin();
            tx->Exec("update dbo.[" + std::string(kind.header_table) + "] set Posted=Posted" + Where(kind), id);
            return [tx] { tx->Commit(); };
        };
        return testsupport::RunInOrder(order, hold, Waiting, first, second);
    }

    static void RunRow(const RaceKind& k, const services::BillKind& kind, const Solo& solo, RaceMode mode,
                       std::vector<std::string>& standing) {
        testsupport::RaceRounds(kLedgerRounds, [&](int round) {
            EmptyLedger(k);
            const std::string id = Add(k);
            if (id.empty()) return;
            const std::string row = std::string(k.kind) + " " + std::string(testsupport::RaceModeName(mode)) +
                                    " round " + std::to_string(round);
            const auto [audit, other] = Interleaved(
                kind, id, OrderOf(round), [&] { return Audit(k, id); },
                [&] {
                    switch (mode) {
                        case RaceMode::kAuditDelete:
                            return Delete(k, id);
                        case RaceMode::kAuditSet:
                            return Change(k, id);
                        default:
                            return Audit(k, id);
                    }
                });
            ExpectPlainRefusal(kind, id, audit, row);
            ExpectPlainRefusal(kind, id, other, row);
            const auto [stands, posted] = State(kind, id);
            switch (mode) {
                case RaceMode::kAuditDelete:
                    EXPECT_FALSE(audit.errcode() == 0 && other.errcode() == 0) << row << ": both answered 0";
                    EXPECT_EQ(stands, other.errcode() != 0) << row << ": " << other.body;
                    EXPECT_EQ(posted, audit.errcode() == 0) << row << ": " << audit.body;
                    break;
                case RaceMode::kAuditSet:
                    EXPECT_EQ(audit.errcode(), 0) << row << ": " << audit.body;
                    EXPECT_TRUE(posted) << row;
                    // The set's lines stand when it came first; an audit that saves writes its own.
                    if (!k.money)
                        EXPECT_EQ(LineQuantity(kind, id), other.errcode() == 0 && !k.audit_by_set ? 3 : 2)
                            << row << ": " << other.body;
                    break;
                default:
                    EXPECT_EQ((audit.errcode() == 0) + (other.errcode() == 0), 1)
                        << row << ": " << audit.body << " / " << other.body;
                    EXPECT_TRUE(posted) << row;
                    break;
            }
            if (!stands && !kind.lines.empty())
                EXPECT_EQ(LineQuantity(kind, id), 0) << row << ": lines outlived their bill";
            const Ledger held = Held(k, kind, id);
            EXPECT_EQ(held, Expected(solo, stands, posted, LineQuantity(kind, id)))
                << row << ": " << audit.body << " / " << other.body << "; alone " << solo.posted;
            if (stands) standing.push_back(id);
        });
    }
};

// Every kind of the bill-kind table has its row, and a new kind without one fails here.
TEST_F(BillRaceTsql, EveryKindHasARow) {
    for (const services::BillKind& kind : services::BillKinds())
        EXPECT_NE(RowOf(kind.name), nullptr) << "no race row for the bill kind " << kind.name;
}

// The values of a bill save that a client may send loosely, for every kind of the table, each
// compared with the reading the kind promises (testsupport::kSaveReadings), and printed as a case
// table per kind: a `state` audits the bill or saves it unaudited as the kind reads it, never
// refused; a line without cells beside one with cells is left out and the bill saved, a bill whose
// lines have no cell at all is saved without goods lines where the kind says so, else refused with
// the kind's own text for a bill without lines (what it answers an empty `detail` with) and writes
// nothing; a price of null or "" stores what an absent price stores; a bill date with a time keeps
// its time where the kind keeps it, else its day alone, a day that does not exist is refused, and a
// day shorter than year-month-day in full is refused where the kind takes its first 10 characters.
TEST_F(BillRaceTsql, EveryKindReadsStatesLinesAndDaysAsItPromises) {
    using boost::json::object;
    using boost::json::parse;
    // The add of `k` with one key of its data set to `value`, or its lines to `lines`.
    const auto add = [](const RaceKind& k, const char* key, const char* value) {
        object body = parse(Data(k, 2, false)).as_object();
        body["data"].as_object()[key] = parse(value);
        return Call(k, "add", boost::json::serialize(body));
    };
    const auto add_lines = [](const RaceKind& k, const std::string& lines) {
        object body = parse(Data(k, 2, false)).as_object();
        body["data"].as_object()["detail"] = parse("[" + lines + "]");
        return Call(k, "add", boost::json::serialize(body));
    };
    const char* states[] = {"1",   R"("1")", "1.0",    R"("1.0")", R"(" 1")",  "true",
                            "2",   "-1",     R"("2")", "1e3",      R"("abc")", "false",
                            "[1]", "{}",     R"("")",  "null",     "0"};
    const char* cellless[] = {R"({"goods_id":"A","price":50,"detail":[]})", R"({"goods_id":"A","price":50})",
                              R"({"goods_id":"A","price":50,"detail":null})"};
    const std::string good =
        R"({"goods_id":"A","price":50,"detail":[{"color_id":"RED","size_id":"M1","quantity":2}]})";
    size_t kinds = 0;
    for (const RaceKind& k : kRaceKinds) {
        SCOPED_TRACE(k.kind);
        ++kinds;
        const services::BillKind& kind = services::GetBillKind(k.kind);
        const testsupport::SaveReading* reading = testsupport::SaveReadingOf(k.kind);
        ASSERT_NE(reading, nullptr) << "no save reading written down for the bill kind " << k.kind;
        const std::string count = "select count(*) from dbo.[" + std::string(kind.header_table) + "]";
        std::string table = std::string("  ") + k.kind + ": state (" +
                            std::string(testsupport::StateRuleText(reading->state)) + "):";
        for (const char* state : states) {
            const auto a = add(k, "state", state);
            const bool audits = testsupport::StateAudits(reading->state, state);
            ASSERT_EQ(a.errcode(), 0) << state << ": " << a.body;
            const auto [stands, posted] = State(kind, std::string(a.data().at("id").as_string()));
            EXPECT_TRUE(stands) << state;
            EXPECT_EQ(posted, audits) << "state " << state << " of " << k.kind << ": "
                                      << testsupport::StateRuleText(reading->state);
            table += std::string(" ") + state + (posted ? "→audited" : "→unaudited");
        }
        if (!k.money) {
            // A good line beside lines without cells: saved with its one goods row.
            std::string mixed = good;
            for (const char* line : cellless)
                mixed += std::string(",") + line;
            const auto m = add_lines(k, mixed);
            ASSERT_EQ(m.errcode(), 0) << m.body;
            EXPECT_EQ(LineQuantity(kind, std::string(m.data().at("id").as_string())), 2);
            // Lines of which none has a cell: saved without goods lines where the kind says so,
            // else the kind's text for a bill without lines.
            const std::string no_lines = add_lines(k, "").errmsg();
            EXPECT_FALSE(no_lines.empty());
            std::string empty;
            for (const char* line : cellless)
                empty += std::string(empty.empty() ? "" : ",") + line;
            const std::string before = Scalar(count);
            const auto e = add_lines(k, empty);
            std::string cellless_outcome;
            if (reading->cellless_saved) {
                ASSERT_EQ(e.errcode(), 0) << e.body;
                const std::string id(e.data().at("id").as_string());
                EXPECT_TRUE(State(kind, id).first);
                EXPECT_EQ(LineQuantity(kind, id), 0);
                EXPECT_EQ(Number("select count(*) from dbo.[" +
                                     std::string(services::PrimaryLines(kind).goods_table) + "] where " +
                                     std::string(kind.bill_id_column) + " = ?",
                                 id),
                          0);
                cellless_outcome = "saved without goods lines";
            } else {
                EXPECT_EQ(e.errmsg(), no_lines) << e.body;
                EXPECT_EQ(Scalar(count), before);
                cellless_outcome = "\"" + e.errmsg() + "\"";
            }
            // A line's cells that are no list are refused.
            const auto o =
                add_lines(k, R"({"goods_id":"A","detail":{"color_id":"RED","size_id":"M1","quantity":2}})");
            EXPECT_EQ(o.errmsg(), "无效的detail参数") << o.body;
            table += "\n    lines: a good line beside three without cells saved with " +
                     std::to_string(LineQuantity(kind, std::string(m.data().at("id").as_string()))) +
                     " pieces; no cell at all: " + cellless_outcome;
        }
        // The price of a line as its kind stores it, for a line that sends `price`.
        if (!kind.price_column.empty() && !kind.lines.empty()) {
            const services::LineTables& lines = services::PrimaryLines(kind);
            const auto stored = [&](const char* price) {
                const std::string line = std::string(R"({"goods_id":"A",)") + price +
                                         R"("detail":[{"color_id":"RED","size_id":"M1","quantity":2}]})";
                const auto a = add_lines(k, line);
                if (a.errcode() != 0) return "refused: " + a.errmsg();
                return Scalar("select isnull(cast(" + std::string(kind.price_column) + " as varchar(40)), 'NULL') from dbo.[" +
                                  std::string(lines.goods_table) + "] where " + std::string(kind.bill_id_column) + " = ?",
                              std::string(a.data().at("id").as_string()));
            };
            const std::string absent = stored("");
            EXPECT_EQ(stored(R"("price":null,)"), absent);
            EXPECT_EQ(stored(R"("price":"",)"), absent);
            EXPECT_EQ(stored(R"("price":"abc",)"), "refused: 货品[A]的价格无效");
        }
        // A day with a time: kept whole where the kind keeps it, else the day alone.
        std::string_view date_column = kind.date_column;
        for (const services::SetKey& key : kind.set_keys)
            if (date_column.empty() && key.key == "bill_date" && !key.own_row) date_column = key.column;
        if (!date_column.empty()) {
            const auto a = add(k, "bill_date", R"("2030-05-03T10:20:30")");
            ASSERT_EQ(a.errcode(), 0) << a.body;
            const std::string day =
                Scalar("select convert(varchar(19), " + std::string(date_column) + ", 120) from dbo.[" +
                           std::string(kind.header_table) + "]" + Where(kind),
                       std::string(a.data().at("id").as_string()));
            EXPECT_EQ(day, reading->keeps_time ? "2030-05-03 10:20:30" : "2030-05-03 00:00:00");
            const auto bad = add(k, "bill_date", R"("2030-02-30 10:00")");
            EXPECT_EQ(bad.errmsg(), "无效的日期格式: bill_date") << bad.body;
            table += "\n    bill_date 2030-05-03T10:20:30 stored " + day + "; 2030-02-30 10:00: \"" +
                     bad.errmsg() + "\"";
            // A day written shorter than year-month-day in full: refused before anything is
            // written where the kind takes the first 10 characters, else the day it names.
            for (const char* short_day : {R"("2030-5-3")", "20300503"}) {
                const std::string before = Scalar(count);
                const auto s = add(k, "bill_date", short_day);
                if (reading->short_day_refused) {
                    EXPECT_EQ(s.errmsg(), "无效的日期格式: bill_date") << short_day << ": " << s.body;
                    EXPECT_EQ(Scalar(count), before) << short_day;
                    table += std::string("; ") + short_day + ": \"" + s.errmsg() + "\"";
                } else {
                    ASSERT_EQ(s.errcode(), 0) << short_day << ": " << s.body;
                    const std::string stored =
                        Scalar("select convert(varchar(10), " + std::string(date_column) +
                                   ", 120) from dbo.[" + std::string(kind.header_table) + "]" + Where(kind),
                               std::string(s.data().at("id").as_string()));
                    EXPECT_EQ(stored, "2030-05-03") << short_day;
                    table += std::string("; ") + short_day + " stored " + stored;
                }
            }
        }
        std::printf("%s\n", table.c_str());
    }
    EXPECT_EQ(kinds, std::size(testsupport::kSaveReadings));
}

class BillRaceRows : public BillRaceTsql, public ::testing::WithParamInterface<std::string> {};

// Audit beside delete, set and audit, for the kind of the parameter: what stands and what the
// ledger holds agree after every round, and the standing bills keep unique numbers.
TEST_P(BillRaceRows, TwoRequestsAtOnceLeaveTheLedgerInStep) {
    const RaceKind* k = RowOf(GetParam());
    ASSERT_NE(k, nullptr) << GetParam();
    const services::BillKind& kind = services::GetBillKind(k->kind);
    const Solo solo = MeasureSolo(*k, kind);
    if (!k->money) EXPECT_GT(solo.quantity, 0) << k->kind;
    EXPECT_EQ(StockText(solo.saved.stock), "none") << k->kind;
    EXPECT_EQ(StockText(solo.posted.stock), k->posted_stock) << k->kind;
    std::vector<std::string> standing;
    for (const RaceMode mode : {RaceMode::kAuditDelete, RaceMode::kAuditSet, RaceMode::kAuditAudit})
        RunRow(*k, kind, solo, mode, standing);
    const std::set<std::string> unique(standing.begin(), standing.end());
    EXPECT_EQ(unique.size(), standing.size()) << k->kind << ": a number was handed out twice";
    EXPECT_EQ(Number("select count(*) - count(distinct " + std::string(kind.bill_id_column) + ") from dbo.[" +
                     std::string(kind.header_table) + "]"),
              0)
        << k->kind;
}

// A bill that names a source bill, and how the source keeps count of the bills naming it.
struct SourceRow {
    const char* kind;          // the naming kind's race row
    const char* key;           // its data key naming the source
    const char* source_kind;   // the source's race row
    const char* link;          // the naming header's column that keeps the source's number
    const char* taken_prefix;  // a source serves one bill: the loser's text around the winner's number
    const char* taken_suffix;  // (nullptr: any number of bills may name it, and its Flag says so)
    bool flagged = false;      // the source's Flag is 1 while a bill names it, 0 once none does
};

// A shop receives a transfer-out or a delivery once, as a warehouse transfer-in does.
const SourceRow kSourceRows[] = {
    {"sale_outbound", "distribute_id", "sale_distribute", "SortingID", "此配货单已经被出货单[",
     "]引用，不能被重复引用"},
    {"warehouse_movein", "moveout_id", "warehouse_moveout", "DeliveryID", "此调出单已经被调入单[",
     "]引用，不能被重复引用"},
    {"shop_movein", "moveout_id", "shop_moveout", "ShopToutID", "此店铺调出单已经被店铺调入单[",
     "]引用，不能被重复引用", true},
    {"shop_receipt", "outbound_id", "sale_outbound", "DeliveryID", "此出货单已经被店铺收货单[",
     "]引用，不能被重复引用", true},
};

class BillSourceRace : public BillRaceTsql {
protected:
    static std::string Naming(const SourceRow& s, const RaceKind& k, const std::string& source) {
        std::string body = Data(k, 2, false);
        const std::string at = R"("data":{)";
        body.insert(body.find(at) + at.size(), "\"" + std::string(s.key) + R"(":")" + source + "\",");
        return body;
    }
    static Answer AddNaming(const SourceRow& s, const std::string& source) {
        const RaceKind& k = *RowOf(s.kind);
        return Call(k, "add", Naming(s, k, source));
    }
    // A set of the stored bill `id` that makes it name `source`.
    static Answer SetNaming(const SourceRow& s, const std::string& id, const std::string& source) {
        const RaceKind& k = *RowOf(s.kind);
        return Call(k, "set", WithId(id, Naming(s, k, source)));
    }
    // The number a winner answers: the set's bill, or the new bill of an add.
    static std::string Won(const Answer& a, const std::string& set_id) {
        if (a.errcode() != 0) return set_id;
        const auto* data = a.data().is_object() ? a.data().as_object().if_contains("id") : nullptr;
        return data && data->is_string() ? std::string(data->as_string()) : set_id;
    }
    // The bills of the naming kind that name `source`.
    static int64_t Naming(const SourceRow& s, const std::string& source) {
        const services::BillKind& kind = services::GetBillKind(RowOf(s.kind)->kind);
        return Number("select count(*) from dbo.[" + std::string(kind.header_table) + "] where " + s.link +
                          " = ?" + services::KindCondition(kind),
                      source);
    }
    // Two requests that each make a bill (numbered `one_id`, `two_id` when it wins) name `source`:
    // a source that serves one bill is named by exactly one, the other answers the source's text
    // with the winner's number; a source that counts its bills by its flag is named by both and
    // flagged.
    static void ExpectNamedAsItServes(const SourceRow& s, const std::string& source, const std::string& row,
                                      const Answer& one, const std::string& one_id, const Answer& two,
                                      const std::string& two_id) {
        if (!s.taken_prefix) {
            EXPECT_EQ(one.errcode(), 0) << row << ": " << one.body;
            EXPECT_EQ(two.errcode(), 0) << row << ": " << two.body;
            EXPECT_EQ(Naming(s, source), 2) << row;
            EXPECT_EQ(SourceFlag(s, source), 1) << row;
            return;
        }
        const bool one_won = one.errcode() == 0;
        EXPECT_EQ(one_won + (two.errcode() == 0), 1) << row << ": " << one.body << " / " << two.body;
        const Answer& lost = one_won ? two : one;
        EXPECT_EQ(lost.errmsg(), std::string(s.taken_prefix) + (one_won ? one_id : two_id) + s.taken_suffix)
            << row << ": " << lost.body;
        EXPECT_EQ(Naming(s, source), 1) << row;
    }
    static int64_t SourceFlag(const SourceRow& s, const std::string& source) {
        const services::BillKind& kind = services::GetBillKind(RowOf(s.source_kind)->kind);
        return Number("select isnull(Flag,0) from dbo.[" + std::string(kind.header_table) + "] where " +
                          std::string(kind.bill_id_column) + " = ?",
                      source);
    }
};

// Two bills naming one source bill at once: a source that serves one bill is taken by exactly one
// of them, the other answers the source's "already used" text with the winner's number; a source
// that counts its bills by its flag is flagged while a bill names it, also when a delete of one
// naming bill runs beside the add of another.
TEST_F(BillSourceRace, TwoBillsNamingOneSourceAtOnce) {
    for (const SourceRow& s : kSourceRows) {
        testsupport::RaceRounds(kRounds, [&](int round) {
            const std::string row = std::string(s.kind) + " add|add round " + std::to_string(round);
            const std::string source = Add(*RowOf(s.source_kind));
            ASSERT_FALSE(source.empty()) << row;
            const auto [one, two] = testsupport::RunTogether([&] { return AddNaming(s, source); },
                                                             [&] { return AddNaming(s, source); });
            ExpectNamedAsItServes(s, source, row, one, Won(one, ""), two, Won(two, ""));
        });
        if (!s.flagged) continue;
        // A delete of the receiving bill beside a new one naming the source: the new one comes
        // after the delete and takes the source, or before it and is refused; the flag says
        // whether a bill names the source.
        testsupport::RaceRounds(kRounds, [&](int round) {
            const std::string row = std::string(s.kind) + " delete|add round " + std::to_string(round);
            const RaceKind& k = *RowOf(s.kind);
            const std::string source = Add(*RowOf(s.source_kind));
            const auto first = AddNaming(s, source);
            ASSERT_EQ(first.errcode(), 0) << row << ": " << first.body;
            const std::string first_id(first.data().at("id").as_string());
            const auto [del, add] = testsupport::RunTogether([&] { return Delete(k, first_id); },
                                                             [&] { return AddNaming(s, source); });
            EXPECT_EQ(del.errcode(), 0) << row << ": " << del.body;
            if (add.errcode() != 0)
                EXPECT_EQ(add.errmsg(), std::string(s.taken_prefix) + first_id + s.taken_suffix)
                    << row << ": " << add.body;
            EXPECT_EQ(Naming(s, source), add.errcode() == 0 ? 1 : 0) << row;
            EXPECT_EQ(SourceFlag(s, source), Naming(s, source)) << row << ": the flag is out of step";
        });
    }
}

// A set that makes a stored bill name a source beside an add naming it: the set takes no number
// lock, so only the source's hold makes the two take turns. Round 0 holds the set's bill from a
// third session, so that the set has made its test and waits at its claim while the add comes;
// the other rounds release both together. As for two adds, a source that serves one bill is taken
// once, the other answers the source's text with the winner's number; a flagged source is named by
// both.
TEST_F(BillSourceRace, ASetAndAnAddNamingOneSourceAtOnce) {
    for (const SourceRow& s : kSourceRows) {
        const RaceKind& k = *RowOf(s.kind);
        const services::BillKind& kind = services::GetBillKind(k.kind);
        testsupport::RaceRounds(kRounds, [&](int round) {
            const std::string row = std::string(s.kind) + " set|add round " + std::to_string(round);
            const std::string source = Add(*RowOf(s.source_kind));
            const std::string bill = Add(k);
            ASSERT_FALSE(source.empty() || bill.empty()) << row;
            const auto set = [&] { return SetNaming(s, bill, source); };
            const auto add = [&] { return AddNaming(s, source); };
            const auto [one, two] = Interleaved(kind, bill, round == 0 ? 0 : 2, set, add);
            ExpectNamedAsItServes(s, source, row, one, bill, two, Won(two, ""));
        });
    }
}

// With the transfer-in made by the transfer-out's audit, that audit beside a transfer-in saved by
// hand naming the same transfer-out: both take the transfer-out's hold before the transfer-in's
// number, so they take turns, never a deadlock nor a database text. The audit posts; the transfer-
// out is received once, by the audit's transfer-in or by the one saved by hand (the other answers
// the transfer-out's text).
TEST_F(BillSourceRace, ATransferOutAuditBesideATransferInNamingItTakesTurns) {
    Db().Exec("update " + App("option_setting") +
              " set content = '1' where id = 'warehouse_moveout_auto_movein'");
    const SourceRow& s = kSourceRows[1];
    ASSERT_STREQ(s.kind, "warehouse_movein");
    const RaceKind& out = *RowOf(s.source_kind);
    const services::BillKind& moveout = services::GetBillKind(out.kind);
    testsupport::RaceRounds(20, [&](int round) {
        const std::string row = "warehouse_moveout audit|warehouse_movein add round " + std::to_string(round);
        EmptyLedger(out);
        const std::string source = Add(out);
        ASSERT_FALSE(source.empty()) << row;
        const auto [audit, add] = testsupport::RunTogether([&] { return Audit(out, source); },
                                                           [&] { return AddNaming(s, source); });
        EXPECT_EQ(audit.errcode(), 0) << row << ": " << audit.body;
        if (add.errcode() != 0)
            EXPECT_THAT(add.errmsg(), ::testing::StartsWith(s.taken_prefix)) << row << ": " << add.body;
        EXPECT_EQ(State(moveout, source), std::make_pair(true, true)) << row;
        EXPECT_EQ(Naming(s, source), 1) << row << ": " << audit.body << " / " << add.body;
    });
}

// What a source's delete answers while a bill names it, for every source column of the bill
// headers: the source's title, then the naming bill's.
const struct NamedSourceText {
    const char* naming_kind;
    const char* column;
    const char* prefix;  // before the naming bill's number; "]引用，不能删除" after it
} kNamedSourceTexts[] = {
    {"sale_outbound", "SortingID", "此配货单已经被出货单["},
    {"sale_outbound", "OrderID", "此销售订单已经被出货单["},
    {"warehouse_moveout", "ApplyOutId", "此仓库调出通知单已经被仓库调出单["},
    {"sale_distribute", "OrderID", "此销售订单已经被配货单["},
    {"customer_return_notice", "OrderID", "此销售订单已经被退货通知单["},
    {"sale_inbound_return", "RenoticeID", "此退货通知单已经被收退货单["},
    {"sale_inbound_return", "DealereturnID", "此店铺退货单已经被收退货单["},
    {"purchase_receipt", "Purchase_ID", "此采购订单已经被采购收货单["},
    {"purchase_return", "Purchase_ID", "此采购订单已经被采购退货单["},
    {"warehouse_movein", "DeliveryID", "此仓库调出单已经被仓库调入单["},
    {"shop_receipt", "DeliveryID", "此出货单已经被店铺收货单["},
    {"shop_receipt", "OrderID", "此销售订单已经被店铺收货单["},
    {"shop_movein", "ShopToutID", "此店铺调出单已经被店铺调入单["},
    {"shop_purchase_receipt", "Purchase_ID", "此采购订单已经被店铺采购收货单["},
    {"shop_purchase_return", "Purchase_ID", "此采购订单已经被店铺采购退货单["},
    {"receipt", "DeliveryID", "此出货单已经被收款单["},
    {"receipt", "SortingID", "此配货单已经被收款单["},
    {"receipt", "PureceiptID", "此收退货单已经被收款单["},
    {"receivable_fee", "DeliveryID", "此出货单已经被应收费用单["},
    {"receivable_fee", "SortingID", "此配货单已经被应收费用单["},
    {"payment", "PuReturnID", "此采购退货单已经被付款单["},
    {"payment", "PureceiptID", "此采购收货单已经被付款单["},
    {"payment", "DealereturnID", "此店铺采购退货单已经被付款单["},
    {"payment", "ShopTinID", "此店铺采购收货单已经被付款单["},
};

// Every source column of the table: a draft bill of the naming kind names a draft source through
// it; the source's delete is refused with its text and the source stays; once nothing names it,
// it is deleted.
TEST_F(BillSourceRace, ABillThatABillNamesAsItsSourceIsNotDeleted) {
    for (const services::Reference& c : services::SourceReferences()) {
        const std::string row = std::string(c.naming_kind) + "." + std::string(c.column);
        const NamedSourceText* text = nullptr;
        for (const NamedSourceText& t : kNamedSourceTexts)
            if (t.naming_kind == c.naming_kind && t.column == c.column) text = &t;
        ASSERT_NE(text, nullptr) << row << ": no expected text";
        const RaceKind* source_row = RowOf(c.source_kind);
        const RaceKind* naming_row = RowOf(c.naming_kind);
        ASSERT_TRUE(source_row && naming_row) << row;
        const services::BillKind& source_kind = services::GetBillKind(c.source_kind);
        const services::BillKind& naming_kind = services::GetBillKind(c.naming_kind);
        const std::string source = Add(*source_row), naming = Add(*naming_row);
        ASSERT_FALSE(source.empty() || naming.empty()) << row;
        const std::string link = "update dbo.[" + std::string(naming_kind.header_table) + "] set " +
                                 std::string(c.column) + " = ? where " +
                                 std::string(naming_kind.bill_id_column) + " = ?";
        Db().Exec(link, source, naming);
        const auto refused = Delete(*source_row, source);
        EXPECT_EQ(refused.errmsg(), text->prefix + naming + "]引用，不能删除") << row << ": " << refused.body;
        EXPECT_TRUE(State(source_kind, source).first) << row;
        Db().Exec(link, dbutil::Value(nullptr), naming);
        const auto deleted = Delete(*source_row, source);
        EXPECT_EQ(deleted.errcode(), 0) << row << ": " << deleted.body;
        EXPECT_FALSE(State(source_kind, source).first) << row;
    }
}

// A distribution's delete beside an outbound naming it, released together: one of the two wins.
// The outbound that comes first keeps its distribution (the delete answers its text); the delete
// that comes first leaves the outbound refused, never an outbound naming a number that the next
// distribution takes again.
TEST_F(BillSourceRace, ASourceDeleteBesideABillNamingItLeavesOneOfTheTwo) {
    const SourceRow& s = kSourceRows[0];
    ASSERT_STREQ(s.kind, "sale_outbound");
    const RaceKind& distribution = *RowOf(s.source_kind);
    const services::BillKind& kind = services::GetBillKind(distribution.kind);
    const std::string orphans =
        "select count(*) from dbo.Delivery d where isnull(d.SortingID,'') <> '' and not exists (select 1 "
        "from dbo.Sorting s where s.SortingID = d.SortingID)";
    testsupport::RaceRounds(10, [&](int round) {
        const std::string row = "sale_distribute del|sale_outbound add round " + std::to_string(round);
        const std::string source = Add(distribution);
        ASSERT_FALSE(source.empty()) << row;
        const auto [del, add] = testsupport::RunTogether([&] { return Delete(distribution, source); },
                                                         [&] { return AddNaming(s, source); });
        EXPECT_EQ((del.errcode() == 0) + (add.errcode() == 0), 1)
            << row << ": " << del.body << " / " << add.body;
        if (add.errcode() == 0) {
            EXPECT_EQ(del.errmsg(), "此配货单已经被出货单[" + Won(add, "") + "]引用，不能删除") << row;
            EXPECT_TRUE(State(kind, source).first) << row;
        } else {
            EXPECT_EQ(add.errmsg(), "配货单[" + source + "]不存在") << row;
            EXPECT_FALSE(State(kind, source).first) << row;
        }
        EXPECT_EQ(Number(orphans), 0) << row;
        const std::string next = Add(distribution);
        EXPECT_EQ(Naming(s, next), 0) << row << ": a new distribution " << next << " is named already";
    });
}

// A bill whose save writes accounting rows takes them with it when it is deleted: nothing of it
// stays for a later bill of the same number to inherit.
TEST_F(BillRaceTsql, ADeletedBillLeavesNoAccountingRows) {
    for (const char* name : {"sale_outbound", "sale_distribute", "sale_inbound_return"}) {
        const RaceKind& k = *RowOf(name);
        EmptyLedger(k);
        const std::string id = Add(k);
        ASSERT_FALSE(id.empty()) << name;
        EXPECT_GT(Number("select count(*) from Accounting where BillID = ?", id), 0) << name;
        const auto del = Delete(k, id);
        EXPECT_EQ(del.errcode(), 0) << name << ": " << del.body;
        EXPECT_EQ(Number("select count(*) from Accounting where BillID = ?", id), 0) << name;
        EXPECT_EQ(Number("select count(*) from AccountingList"), 0) << name;
    }
}

// A double send: every write of every kind of the bill-kind table (add, set, audit, delete) sent
// twice at once with the same body leaves what the two sent one after the other leave: two adds
// two bills of their own numbers, two sets the set's lines, two audits one posting, two deletes no
// bill; the second of an audit or delete answers its plain refusal. The write routes this walk
// reaches are printed; the route-table walk (double_send_tsql_test.cpp) accounts for the others.
TEST_F(BillRaceTsql, EveryBillWriteSentTwiceAtOnceLeavesWhatTwoInARowLeave) {
    std::set<std::string> covered;
    for (const RaceKind& k : kRaceKinds) {
        const services::BillKind& kind = services::GetBillKind(k.kind);
        const std::string row = std::string(k.kind) + " double send";
        const Solo solo = MeasureSolo(k, kind);
        const auto twice = [&](std::string_view verb, const std::string& body) {
            covered.insert("/" + std::string(k.family) + "." + std::string(verb));
            return testsupport::RunTogether([&] { return Call(k, verb, body); },
                                            [&] { return Call(k, verb, body); });
        };
        const std::string numbers = "select count(*) from dbo.[" + std::string(kind.header_table) + "] where 1=1" +
                                    services::KindCondition(kind);
        const int64_t before = Number(numbers);
        const auto [add1, add2] = twice("add", Data(k, 2, false));
        EXPECT_EQ(add1.errcode() + add2.errcode(), 0) << row << ": " << add1.body << " / " << add2.body;
        EXPECT_EQ(Number(numbers), before + 2) << row;
        EmptyLedger(k);
        const std::string id = Add(k);
        if (id.empty()) continue;
        if (!k.audit_by_set) {
            const auto [set1, set2] = twice("set", WithId(id, Data(k, 3, false)));
            EXPECT_EQ(set1.errcode() + set2.errcode(), 0) << row << ": " << set1.body << " / " << set2.body;
            if (!k.money) EXPECT_EQ(LineQuantity(kind, id), 3) << row;
        }
        const auto [audit1, audit2] = k.audit_by_set ? twice("set", WithId(id, Data(k, 2, true)))
                                                     : twice("state", R"({"id":")" + id + R"(","state":1})");
        EXPECT_EQ((audit1.errcode() == 0) + (audit2.errcode() == 0), 1)
            << row << ": " << audit1.body << " / " << audit2.body;
        ExpectPlainRefusal(kind, id, audit1, row);
        ExpectPlainRefusal(kind, id, audit2, row);
        EXPECT_EQ(Held(k, kind, id), Expected(solo, true, true, LineQuantity(kind, id))) << row;
        const std::string gone = Add(k);
        if (gone.empty()) continue;
        const auto [del1, del2] = twice("del", R"({"id":")" + gone + R"("})");
        EXPECT_EQ((del1.errcode() == 0) + (del2.errcode() == 0), 1) << row << ": " << del1.body << " / " << del2.body;
        ExpectPlainRefusal(kind, gone, del1, row);
        ExpectPlainRefusal(kind, gone, del2, row);
        EXPECT_EQ(State(kind, gone).first, false) << row;
    }
    // The routes this walk covers are those double_send_walks.h gives it, so that the route-table
    // walk's account of every write route holds.
    std::string out = "bill double send covers " + std::to_string(covered.size()) + " write routes:";
    for (const std::string& path : covered) {
        out += " " + path;
        EXPECT_EQ(testsupport::DoubleSendWalkOf(path), "bill walk") << path;
    }
    for (const auto& [path, route] : testsupport::AllPostRoutes()) {
        (void)route;
        if (testsupport::IsDoubleSendVerb(path) && testsupport::DoubleSendWalkOf(path) == "bill walk")
            EXPECT_TRUE(covered.contains(path)) << path << " is the bill walk's and not sent";
    }
    std::cout << out << std::endl;
}

// The records of kRaceKinds' bodies that a bill names, each as the key of a head that names it.
struct NamedKey {
    const char* key;  // "out_warehouse_id"
    services::NamedKind kind;
    const char* family;  // the record's routes: "/<family>.set", "/<family>.del"
    const char* where;   // the record's row: "Warehouse where Warehouse_No = ?"
};

constexpr NamedKey kNamedKeys[] = {
    {"warehouse_id", services::NamedKind::kWarehouse, "warehouse", "Warehouse where Warehouse_No = ?"},
    {"out_warehouse_id", services::NamedKind::kWarehouse, "warehouse", "Warehouse where Warehouse_No = ?"},
    {"in_warehouse_id", services::NamedKind::kWarehouse, "warehouse", "Warehouse where Warehouse_No = ?"},
    {"customer_id", services::NamedKind::kCustomer, "customer", "Customer where Customer_ID = ?"},
    {"supplier_id", services::NamedKind::kSupplier, "supplier", "Supply where Supply_No = ?"},
    {"shop_id", services::NamedKind::kShop, "shop", "Customer where Customer_ID = ?"},
    {"out_shop_id", services::NamedKind::kShop, "shop", "Customer where Customer_ID = ?"},
    {"in_shop_id", services::NamedKind::kShop, "shop", "Customer where Customer_ID = ?"},
};

// The items, each after a space.
std::string Joined(const std::set<std::string>& items) {
    std::string out;
    for (const std::string& item : items)
        out += " " + item;
    return out;
}

// The `"key":"value"` pairs of a head.
std::vector<std::pair<std::string, std::string>> HeadPairs(std::string_view head) {
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t at = 0; (at = head.find('"', at)) != std::string_view::npos;) {
        const size_t key_end = head.find('"', at + 1);
        const size_t value_start = head.find('"', key_end + 1);
        const size_t value_end = head.find('"', value_start + 1);
        out.emplace_back(head.substr(at + 1, key_end - at - 1),
                         head.substr(value_start + 1, value_end - value_start - 1));
        at = value_end + 1;
    }
    return out;
}

class BillNamedWalk : public BillRaceTsql {
protected:
    // Takes the record's key from a third session; the callable returned lets it go.
    static auto HoldKey(services::NamedKind kind, const std::string& code) {
        return [kind, code] {
            std::shared_ptr<dbutil::Tx> tx = Db().Begin();
            dbutil::HoldKeyLock(*tx, services::NamedScope(kind), {code});
            return [tx] { tx->Commit(); };
        };
    }
    // A copy of the record `from` under `code`: the same kind of shop, the same company.
    static void Copy(services::NamedKind kind, const std::string& from, const std::string& code) {
        using K = services::NamedKind;
        if (kind == K::kWarehouse)
            Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na,Company_ID) "
                      "select ?, ?, Company_ID from Warehouse where Warehouse_No = ?",
                      code, "名" + code, from);
        else if (kind == K::kSupplier)
            Db().Exec("insert into Supply(Supply_No,Supply_Na) values(?,?)", code, "名" + code);
        else
            Db().Exec("insert into Customer(Customer_ID,Customer_Na,abbrev,Mathod) "
                      "select ?, ?, abbrev, Mathod from Customer where Customer_ID = ?",
                      code, "名" + code, from);
    }
    // Whether a header or line of the bill kind, or a stock row, names `code`.
    static std::string NamedBy(const services::BillKind& kind, const std::string& code) {
        std::vector<std::string> tables{"dbo.[" + std::string(kind.header_table) + "]"};
        if (!kind.lines.empty())
            tables.push_back("dbo.[" + std::string(services::PrimaryLines(kind).goods_table) + "]");
        tables.insert(tables.end(), {"dbo.Stock", "dbo.CStock"});
        for (const std::string& table : tables)
            for (const auto& row : Db().Query("select * from " + table))
                for (size_t c = 0; c < row.size(); ++c)
                    if (const auto cell = row[c]; cell && TrimText(std::string(*cell)) == code)
                        return table + "." + row.columns()[c].name;
        return {};
    }
    static std::string TrimText(std::string text) {
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }
};

// Every bill body of the walk that names a master record, against a rename and a delete of each
// record it names. First one after the other, bill then write: the write is refused as in use,
// for every kind of bill (a record's in-use test counts every bill table that names it). Then in
// a forced order both ways and released together: the write first leaves the bill refused with the
// record's not-found text; the bill first leaves the write refused; together, one of the two.
// Whenever the record is gone, no header, line or stock row names its code. The records and routes
// covered are printed, and those left out with the reason.
TEST_F(BillNamedWalk, EveryBillNamingARecordBesideItsRenameAndDelete) {
    std::set<std::string> routes, records, left;
    int n = 0;
    for (const RaceKind& k : kRaceKinds) {
        const services::BillKind& kind = services::GetBillKind(k.kind);
        for (const auto& [key, value] : HeadPairs(k.head)) {
            const NamedKey* named = nullptr;
            for (const NamedKey& nk : kNamedKeys)
                if (key == nk.key) named = &nk;
            if (!named) {
                left.insert(std::string(k.kind) + "." + key + " (not a record whose rename bills refuse)");
                continue;
            }
            // A retail sale is saved for a shop that is not there (into the other family): after
            // its shop's rename it names the old code in that family, so it has a race of its own
            // (named_race: TheRetailSaleHoldsItsShopWithoutRequiringIt).
            if (std::string_view(k.family) == "shop_retailsale") {
                left.insert(std::string(k.kind) + "." + key + " (saved for a shop that is not there: its own race)");
                continue;
            }
            records.insert(std::string(k.kind) + "." + key);
            for (const char* verb : {"set", "del"}) {
                const std::string write_path = "/" + std::string(named->family) + "." + verb;
                routes.insert(write_path);
                routes.insert("/" + std::string(k.family) + ".add");
                for (int order : {3, 0, 1, 2}) {
                    const std::string code = "QW" + std::to_string(++n);
                    const std::string trace = std::string(k.kind) + "." + key + " beside " + write_path +
                                              " order " + std::to_string(order);
                    Copy(named->kind, value, code);
                    const std::string pair = "\"" + key + "\":\"" + value + "\"";
                    std::string head = k.head;
                    head.replace(head.find(pair), pair.size(), "\"" + key + "\":\"" + code + "\"");
                    RaceKind renamed = k;
                    renamed.head = head.c_str();
                    const std::string write_body =
                        std::string_view(verb) == "del"
                            ? R"({"id":")" + code + R"("})"
                            : R"({"id":")" + code + R"(","fields":["code"],"data":{"code":")" + code + R"(A"}})";
                    const auto write = [&] {
                        return PostRoute(testsupport::AllPostRoutes().at(write_path), write_body, "",
                                         "/vantoq" + write_path);
                    };
                    const auto bill = [&] { return Call(renamed, "add", Data(renamed, 2, false)); };
                    std::pair<Answer, Answer> answers;
                    if (order == 3) {
                        Answer b = bill();
                        answers = {write(), std::move(b)};
                    } else {
                        answers = testsupport::RunInOrder(order, HoldKey(named->kind, code), Waiting, write, bill);
                    }
                    const auto& [w, b] = answers;
                    if (order == 3) {
                        ASSERT_EQ(b.errcode(), 0) << trace << ": " << b.body;
                        EXPECT_NE(w.errcode(), 0) << trace << ": the in-use test lets it through: " << w.body;
                        continue;
                    }
                    EXPECT_NE(w.errcode() == 0, b.errcode() == 0) << trace << ": " << w.body << " / " << b.body;
                    if (w.errcode() == 0 && b.errcode() != 0)
                        EXPECT_EQ(b.errmsg(), services::NamedNotFoundText(named->kind, code)) << trace << ": " << b.body;
                    if (order == 0) {
                        EXPECT_EQ(w.errcode(), 0) << trace << ": " << w.body;
                        EXPECT_NE(b.errcode(), 0) << trace << ": the bill did not wait for the write: " << b.body;
                    }
                    if (order == 1) {
                        EXPECT_EQ(b.errcode(), 0) << trace << ": " << b.body;
                        EXPECT_NE(w.errcode(), 0) << trace << ": " << w.body;
                    }
                    const bool gone = Number("select count(*) from dbo." + std::string(named->where), code) == 0;
                    if (gone) EXPECT_EQ(NamedBy(kind, code), "") << trace << ": names the gone " << code;
                }
            }
        }
    }
    std::cout << "named walk covers " << records.size() << " named records of " << std::size(kRaceKinds)
              << " bill bodies over " << routes.size() << " routes:" << Joined(records) << "\nroutes:" << Joined(routes)
              << "\nleft out:" << Joined(left) << std::endl;
}

std::vector<std::string> KindNames() {
    std::vector<std::string> out;
    for (const services::BillKind& kind : services::BillKinds())
        out.emplace_back(kind.name);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Kinds, BillRaceRows, ::testing::ValuesIn(KindNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace httpsrv::vantoq
