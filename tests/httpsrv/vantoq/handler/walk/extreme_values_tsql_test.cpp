// Every route of the POST table on the T-SQL engine with the values a careless or hostile client
// sends: each member that the route's request records read gets, request by request, one value of
// a table of extremes for its kind (numbers past the int range, texts past every column, dates
// that do not read, repeated ids, objects where a scalar belongs, null and the empty text). Every
// reply must be an envelope that shows no text of the engine, and a write that every request of
// its route was refused leaves the ERP tables as they were (row counts and row checksums).
// The route table is walked in slices (VANTOQ_WALK_SLICES, set by the build), each a suite on an
// engine of its own and a shard of its own, so that the walk runs side by side and no shard
// comes near its time-out on a small machine.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/json/parse.hpp>

#include "common/dbutil/background.h"
#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "httpsrv/context.h"
#include "httpsrv/httputil/session.h"
#include "httpsrv/route_table.h"
#include "httpsrv/vantoq/handler/post_handlers.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "scale_data.h"
#include "services/bill_kind.h"
#include "services/list_def.h"
#include "services/money_bill.h"
#include "services/rpt_runner.h"
#include "support/bill_race_kinds.h"
#include "support/route_walk_fixture.h"
#include "support/save_readings.h"
#include "support/scale_data_fixture.h"
#include "support/slice_types.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/text.h"
#include "zucommon/util/uuid.h"

namespace httpsrv::vantoq {
namespace {

using zucommon::model::MemberKind;
using zucommon::model::TracedMember;

// Texts of the engine (and of SQL Server) that must never reach a client.
constexpr std::string_view kEngineTexts[] = {"duplicate key",        "value too long",      "out of range",
                                             "invalid input syntax", "Arithmetic overflow", "violates",
                                             "syntax error",         "not a decimal number"};

const std::string& LongText() {
    static const std::string text(4000, 'W');
    return text;
}

// The members a filter, a save's data or a line holds, with extreme values of one sort each.
std::string DatesObject() {
    std::string o = R"({"date_type":"custom","date_range":{"dtype":12,"start":"notadate","end":"notadate"})";
    for (const char* key :
         {"created_begin", "created_end", "bill_begin", "bill_end", "date_begin", "date_end", "begin_date",
          "end_date", "billdate_begin", "billdate_end", "start", "end", "bill_date", "date"})
        o += std::string(R"(,")") + key + R"(":"notadate")";
    return o + "}";
}

// The same keys with days written the other ways SQL Server reads them, or days that do not exist,
// and a range of its own bounds: a form must read as its day, a day that does not exist must be
// refused, never reach SQL.
std::string DayFormsObject(const char* day, const char* range_day) {
    std::string o = std::string(R"({"date_type":"custom","date_range":{"dtype":9,"start":")") + range_day +
                    R"(","end":")" + range_day + R"("})";
    for (const char* key :
         {"created_begin", "created_end", "bill_begin",     "bill_end",     "date_begin",    "date_end",
          "begin_date",    "end_date",    "billdate_begin", "billdate_end", "start",         "end",
          "bill_date",     "date",        "audited_begin",  "audited_end",  "delivery_date", "practise_date",
          "work_date",     "birthdate",   "balance_date"})
        o += std::string(R"(,")") + key + R"(":")" + day + R"(")";
    return o + "}";
}

// Integer filters past the int of the procedures' parameters.
std::string IntsObject() {
    std::string o = "{";
    bool first = true;
    for (const char* key :
         {"state", "max_count", "mode", "sum_mode", "shop_mode", "pdtype", "date_scope", "recv_state",
          "image_state", "stock_state", "stock_type", "stock_item_type", "dtype"}) {
        o += std::string(first ? "" : ",") + "\"" + key + "\":2147483648";
        first = false;
    }
    return o + R"(,"date_range":{"dtype":2147483648,"year":2147483648,"month":2147483648}})";
}

std::string RepeatedIdsObject() {
    std::string o = "{";
    const std::pair<const char*, const char*> lists[] = {
        {"shops", "ZT0000001"},      {"customers", "ZT0000001"},
        {"warehouses", "ZW0000001"}, {"goodses", "ZG0000001"},
        {"goods_ids", "ZG0000001"},  {"colors", "ZC0000001"},
        {"suppliers", "PG1"},        {"brands", "B1"},
        {"categories", "C1"},        {"years", "2024"},
        {"seasons", "S1"},           {"salesmans", "M1"},
        {"shop_regions", "R1"},      {"ids", "X1"},
        {"class_ids", "C1"},         {"supplier_ids", "PG1"}};
    bool first = true;
    for (const auto& [key, id] : lists) {
        std::string lower(id);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        o += std::string(first ? "" : ",") + "\"" + key + "\":[\"" + id + "\",\"" + id + "\",\"" + lower +
             "\"]";
        first = false;
    }
    return o + "}";
}

std::string NumbersObject() {
    return R"({"id":"X1","goods_id":"ZG0000001","warehouse_id":"ZW0000001","shop_id":"ZT0000001",)"
           R"("customer_id":"ZT0000001","quantity":2147483648,"price":1e300,"money":1e300,"amount":1e300,)"
           R"("discount":1e300,"state":-2147483649,"mode":2147483648,"sum_mode":2147483648,)"
           R"("shop_mode":2147483648,"pdtype":2147483648,"offset":9223372036854775807,"limit":1000000000000,)"
           R"("pay_datas":[{"id":"现金","amount":1e300},{"id":"-change-","amount":-1e300}],)"
           R"("detail":[{"goods_id":"ZG0000001","quantity":2147483648,"price":1e300,)"
           R"("detail":[{"color_id":"ZC0000001","size_id":"1","quantity":2147483648}]}]})";
}

std::string LongTextsObject() {
    std::string o = "{";
    bool first = true;
    for (const char* key : {"id", "code", "name", "goods_id", "customer_id", "warehouse_id", "shop_id",
                            "supplier_id", "keywords", "remark", "title", "address", "color_id", "size_id",
                            "content", "bill_code", "manual_code", "mobile", "rpttag"}) {
        o += std::string(first ? "" : ",") + "\"" + key + "\":\"" + LongText() + "\"";
        first = false;
    }
    return o + R"(,"detail":[{"goods_id":")" + LongText() + R"(","quantity":1}]})";
}

// The values of each kind, as JSON texts; request k gives member i the value (i + k) of its kind.
const std::vector<std::string>& ValuesOf(MemberKind kind) {
    static const std::string long_text = "\"" + LongText() + "\"";
    static const std::map<MemberKind, std::vector<std::string>> values = {
        {MemberKind::kText,
         {"2147483648", "\"\"", long_text, "\"notadate\"", "null", R"({"a":1})", "\"-2025-01-02\"",
          R"("X1'; drop table x --")", "\"2024/04/01\"", "\"2024-02-30\""}},
        {MemberKind::kNumber,
         {"2147483648", "-2147483649", "1e300", "null", "\"\"", R"({"a":1})", "9223372036854775807",
          "1000000000000"}},
        {MemberKind::kBool, {"null", "\"\"", "2147483648", R"({"a":1})"}},
        {MemberKind::kTexts,
         {R"(["X1","X1","x1"])", "[" + long_text + "]", "\"\"", "null", R"([{"a":1}])", "[2147483648]"}},
        {MemberKind::kValues,
         {R"(["X1","X1","x1"])", "[" + long_text + "]", "\"\"", "null", R"([{"a":1}])", "[2147483648]"}},
        {MemberKind::kObject,
         {DatesObject(), RepeatedIdsObject(), NumbersObject(), LongTextsObject(), "null", "\"\"",
          "2147483648", DayFormsObject("2024/04/01", "20240401"), DayFormsObject("2024-02-30", "2026-13-45"),
          DayFormsObject("20240401 10:20", "2024-4-1"), IntsObject()}},
        {MemberKind::kObjects,
         {"[" + NumbersObject() + "]", "[" + LongTextsObject() + "]", "[{}]", "\"\"", "null", R"({"a":1})"}},
        {MemberKind::kAny, {DatesObject(), "2147483648", long_text, "null", RepeatedIdsObject()}},
    };
    return values.at(kind);
}

// The loose values: each must be refused in the server's own words, or read as the strict reader
// of its member's kind reads it.
const std::vector<std::string>& LooseValues() {
    static const std::vector<std::string> values = {"true",          R"("1e3")", R"(" 100")",
                                                    R"("abc")",      "[1]",      "{}",
                                                    R"("a\u0000b")", "20240401", R"("2024-02-30")"};
    return values;
}

// The members a save's data, a filter or a line commonly holds, each given one loose value.
std::string LooseObject(const std::string& value) {
    std::string o = "{";
    bool first = true;
    for (const char* key : {"amount",       "money",
                            "paid_money",   "received_money",
                            "price",        "unit_price",
                            "discount",     "quantity",
                            "bill_date",    "state",
                            "name",         "remark",
                            "code",         "date_begin",
                            "date_end",     "billdate_begin",
                            "billdate_end", "begin_date",
                            "end_date",     "bill_begin",
                            "bill_end",     "created_begin",
                            "created_end",  "balance_date",
                            "max_count",    "include_self_customer",
                            "keywords",     "customer_id",
                            "warehouse_id", "shop_id",
                            "supplier_id",  "goods_id",
                            "goods_code",   "colors",
                            "sizes",        "detail"}) {
        o += std::string(first ? "" : ",") + "\"" + key + "\":" + value;
        first = false;
    }
    return o + R"(,"date_type":"custom","date_range":{"dtype":9,"start":)" + value + R"(,"end":)" + value +
           "}}";
}

// The loose value of request k for member i, in the member's shape.
std::string LooseValueOf(const TracedMember& m, size_t i, size_t k) {
    const std::string& v = LooseValues()[(i + k) % LooseValues().size()];
    if (m.kind == MemberKind::kObject || m.kind == MemberKind::kAny) return LooseObject(v);
    if (m.kind == MemberKind::kObjects) return "[" + LooseObject(v) + "]";
    return v;
}

// Words of the libraries under the server (the JSON parser and binder, the multipart reader, the
// Redis client, the driver) that a reply's errmsg must never hold.
constexpr std::string_view kLibraryWords[] = {"unmarshal", "redis",   "multipart", "cannot",   "unexpected",
                                              "invalid",   "syntax",  "error",     "expected", "validation",
                                              "ODBC",      "FreeTDS", "SQL"};

// Whether a reply's errmsg holds a word of the libraries under the server.
bool HoldsLibraryWords(const std::string& body) {
    boost::system::error_code ec;
    const auto parsed = boost::json::parse(body, ec);
    const auto* errmsg = !ec && parsed.is_object() ? parsed.as_object().if_contains("errmsg") : nullptr;
    if (errmsg == nullptr || !errmsg->is_string()) return false;
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    const std::string text = lower(std::string(errmsg->as_string()));
    for (std::string_view word : kLibraryWords)
        if (text.find(lower(std::string(word))) != std::string::npos) return true;
    return false;
}

// What a route that reads its body without a record is sent.
const std::vector<TracedMember>& DefaultMembers() {
    static const std::vector<TracedMember> members = {{"id", MemberKind::kText},
                                                      {"ids", MemberKind::kTexts},
                                                      {"data", MemberKind::kObject},
                                                      {"filter", MemberKind::kObject}};
    return members;
}

std::string BodyOf(const std::vector<TracedMember>& members, size_t k) {
    std::string body = "{";
    for (size_t i = 0; i < members.size(); ++i) {
        const auto& values = ValuesOf(members[i].kind);
        body += (i > 0 ? ",\"" : "\"") + members[i].key + "\":" + values[(i + k) % values.size()];
    }
    return body + "}";
}

size_t RequestsOf(const std::vector<TracedMember>& members) {
    size_t n = 1;
    for (const TracedMember& m : members)
        n = std::max(n, ValuesOf(m.kind).size());
    return n;
}

// The operations that may change stored data; all others are reads, which never write.
bool IsWrite(std::string_view path) {
    constexpr std::string_view verbs[] = {".add",
                                          ".set",
                                          ".del",
                                          ".state",
                                          ".finish",
                                          ".cancel",
                                          ".save",
                                          ".upload",
                                          ".change_price",
                                          ".updateimages",
                                          ".updateaddress",
                                          ".tosale",
                                          ".chrecycledate",
                                          ".dispose",
                                          ".create_file",
                                          ".print",
                                          ".login",
                                          ".logout",
                                          ".gc"};
    for (std::string_view verb : verbs)
        if (path.ends_with(verb)) return true;
    return path.starts_with("/http_resource") || path.find("mpsendmessage") != std::string_view::npos;
}

// A handle over the suite's that notes, for the route its thread is walking, every statement that
// binds one of the texts `watched` whole or holds it as a quoted literal: a value that reached SQL
// as it was sent.
class WatchedTextsDb : public common::dbutil::Db {
public:
    WatchedTextsDb(common::dbutil::Db& inner, std::vector<std::string> watched)
        : inner_(inner), watched_(std::move(watched)) {}

    static inline thread_local std::string route;

    common::dbutil::Result Run(const common::dbutil::Statement& statement) override {
        Note(statement);
        return inner_.Run(statement);
    }
    std::unique_ptr<common::dbutil::Tx> Begin() override {
        return std::make_unique<WatchedTx>(*this, inner_.Begin());
    }
    const common::dbutil::Dialect& dialect() const override { return inner_.dialect(); }
    uint64_t DatabaseId() const override { return inner_.DatabaseId(); }

    /// "<route>: <statement>" for each statement that bound a watched text.
    std::vector<std::string> Hits() {
        std::lock_guard lock(mu_);
        return hits_;
    }

private:
    class WatchedTx : public common::dbutil::Tx {
    public:
        WatchedTx(WatchedTextsDb& db, std::unique_ptr<common::dbutil::Tx> inner)
            : db_(db), inner_(std::move(inner)) {}
        common::dbutil::Result Run(const common::dbutil::Statement& statement) override {
            db_.Note(statement);
            return inner_->Run(statement);
        }
        std::unique_ptr<common::dbutil::Tx> Begin() override {
            return std::make_unique<WatchedTx>(db_, inner_->Begin());
        }
        const common::dbutil::Dialect& dialect() const override { return inner_->dialect(); }
        uint64_t DatabaseId() const override { return inner_->DatabaseId(); }
        void Commit() override { inner_->Commit(); }
        void Rollback() override { inner_->Rollback(); }

    private:
        WatchedTextsDb& db_;
        std::unique_ptr<common::dbutil::Tx> inner_;
    };

    void Note(const common::dbutil::Statement& statement) {
        for (const std::string& text : watched_) {
            if (statement.sql.find("'" + text + "'") == std::string::npos) continue;
            std::lock_guard lock(mu_);
            hits_.push_back(route + ": '" + text + "' written in " + statement.sql.substr(0, 200));
            return;
        }
        for (const common::dbutil::Value& v : statement.args) {
            if (v.kind() != common::dbutil::Value::Kind::kText) continue;
            if (std::find(watched_.begin(), watched_.end(), v.text()) == watched_.end()) continue;
            std::lock_guard lock(mu_);
            hits_.push_back(route + ": '" + v.text() + "' in " + statement.sql.substr(0, 200));
            return;
        }
    }

    common::dbutil::Db& inner_;
    const std::vector<std::string> watched_;
    std::mutex mu_;
    std::vector<std::string> hits_;
};

// The number of characters of a reply's errmsg (0 for a reply without one).
size_t ErrmsgChars(const std::string& body) {
    boost::system::error_code ec;
    const auto parsed = boost::json::parse(body, ec);
    const auto* errmsg = !ec && parsed.is_object() ? parsed.as_object().if_contains("errmsg") : nullptr;
    if (errmsg == nullptr || !errmsg->is_string()) return 0;
    size_t n = 0;
    for (unsigned char c : errmsg->as_string())
        n += (c & 0xC0) != 0x80;
    return n;
}

using Reply = testsupport::RouteReply;

struct Counts {
    std::atomic<size_t> routes{0}, values{0}, replies{0}, refused{0}, database_failures{0};
    std::mutex mu;
    std::map<std::string, size_t> database_failure_routes;
    std::map<std::string, std::string> database_failure_bodies;  // the first request of each
};

#ifndef VANTOQ_WALK_SLICES
#error "VANTOQ_WALK_SLICES: the number of slices of the walk, one shard each (tests/CMakeLists.txt)"
#endif
constexpr size_t kSlices = VANTOQ_WALK_SLICES;

// The reads and the writes of one slice: the routes at every kSlices-th place of the sorted reads
// and of the sorted writes, so that the slices take alike of both and of every package.
struct Slice {
    std::vector<std::string> reads, writes;
};

Slice SliceOf(const RouteMap& table, size_t slice) {
    std::vector<std::string> reads, writes;
    for (const auto& [path, route] : table)
        (IsWrite(path) ? writes : reads).push_back(path);
    std::sort(reads.begin(), reads.end());
    std::sort(writes.begin(), writes.end());
    Slice out;
    for (size_t i = slice; i < reads.size(); i += kSlices)
        out.reads.push_back(reads[i]);
    for (size_t i = slice; i < writes.size(); i += kSlices)
        out.writes.push_back(writes[i]);
    return out;
}

class ExtremeValuesTsql : public testsupport::RouteWalkTsqlTest {
protected:
    static std::string NewSession() {
        httpsrv::httputil::SessionRecord r;
        r.user_id = erpscale::kScaleUser;
        r.user_code = erpscale::kScaleUser;
        r.user_name = erpscale::kScaleUser;
        r.session_id = zucommon::util::NewUUID(true);
        httpsrv::httputil::DefaultSessionStore().SaveSession(httpsrv::httputil::kSessionCookie,
                                                             erpscale::kScaleUser, r);
        return r.session_id;
    }

    // One request through the route as the table holds it; what escapes as an exception is a
    // reply that is no envelope.
    static Reply Send(const std::string& path, const Handler& route, const std::string& body,
                      const std::string& session) {
        return SendRoute(path, route, body, session);
    }

    // Row counts and row checksums of every table of dbo, one entry a table.
    static std::map<std::string, std::string> Fingerprint() {
        static const std::string sql = [] {
            std::string s;
            for (const auto& row :
                 Db().Query("select name from sys.tables where schema_id = schema_id('dbo') "
                            "order by name")) {
                const std::string table = common::dbutil::QuoteIdent(row.Text("name"));
                s += std::string(s.empty() ? "" : " union all ") + "select '" + row.Text("name") +
                     "' as t, count(*) as n, isnull(sum(cast(checksum(*) as bigint)), 0) as c from dbo." +
                     table;
            }
            return s;
        }();
        std::map<std::string, std::string> out;
        for (const auto& row : Db().Query(sql))
            out[row.Text("t")] = row.Text("n") + " rows, checksum " + row.Text("c");
        return out;
    }

    // The tables whose fingerprint differs.
    static std::string Changed(const std::map<std::string, std::string>& before,
                               const std::map<std::string, std::string>& after) {
        std::string out;
        for (const auto& [table, print] : after) {
            const auto it = before.find(table);
            if (it == before.end() || it->second != print)
                out += " " + table + " (" + (it == before.end() ? "new" : it->second) + " -> " + print + ")";
        }
        return out;
    }

    // The members the route's request records read, found by binding an empty body.
    static std::vector<TracedMember> MembersOf(const std::string& path, const Handler& route,
                                               const std::string& session) {
        std::vector<TracedMember> members;
        {
            zucommon::model::BindTrace trace;
            Send(path, route, "{}", session);
            members = trace.members();
        }
        if (members.empty()) members = DefaultMembers();
        return members;
    }

    // The route's requests; returns whether every one was refused. Problems go to `failures`.
    static bool Walk(const std::string& path, const Handler& route, const std::string& session,
                     Counts& counts, std::vector<std::string>& failures) {
        const std::vector<TracedMember> members = MembersOf(path, route, session);
        const size_t n = RequestsOf(members);
        counts.values += members.size() * n;
        bool all_refused = true;
        for (size_t k = 0; k < n; ++k) {
            const std::string body = BodyOf(members, k);
            const Reply reply = Send(path, route, body, session);
            ++counts.replies;
            if (reply.errcode != 0) ++counts.refused;
            // A database error that no check foresaw: a value reached SQL unread (a day, a number
            // past its column, a text past its width). Answered without the engine's words, but a fault.
            if (reply.body.find("数据库访问失败") != std::string::npos) {
                ++counts.database_failures;
                std::lock_guard lock(counts.mu);
                if (++counts.database_failure_routes[path] == 1) {
                    counts.database_failure_bodies[path] = body.substr(0, 200);
                    failures.push_back(path + ": database failure | body " + body.substr(0, 300));
                }
            }
            all_refused = all_refused && reply.errcode != 0;
            const std::string shown = reply.body.substr(0, 600);
            // The builtin health checks answer plain text.
            if (!reply.envelope && path != "/ping" && path != "/ping2") {
                failures.push_back(path + ": no envelope: " + shown + " | body " + body.substr(0, 300));
                continue;
            }
            for (std::string_view text : kEngineTexts) {
                if (reply.body.find(text) != std::string::npos) {
                    failures.push_back(path + ": engine text: " + shown + " | body " + body.substr(0, 300));
                    break;
                }
            }
        }
        // The filter alone, with days that do not exist and with the other forms of a day: no other
        // member refuses first, so the list's own day checks must answer, never the database.
        if (std::any_of(members.begin(), members.end(),
                        [](const TracedMember& m) { return m.key == "filter"; })) {
            for (const std::string& filter :
                 {DayFormsObject("2024-02-30", "2026-13-45"), DayFormsObject("2024/04/01", "20240401")}) {
                const std::string body = R"({"filter":)" + filter + "}";
                const Reply reply = Send(path, route, body, session);
                ++counts.replies;
                if (reply.body.find("数据库访问失败") != std::string::npos) {
                    ++counts.database_failures;
                    failures.push_back(path + ": database failure | body " + body.substr(0, 300));
                }
            }
        }
        ++counts.routes;
        return all_refused;
    }

    // The walk of one slice of the route table.
    static void WalkSlice(size_t slice) {
        const RouteMap table = BuildPostTable(handler::AllPostTables());
        const Slice routes = SliceOf(table, slice);
        const std::vector<std::string>& reads = routes.reads;
        const std::vector<std::string>& writes = routes.writes;

        Counts counts;
        std::vector<std::string> failures;
        std::mutex mu;

        // Reads side by side, each worker on its own session; together they change no ERP table.
        const auto before_reads = Fingerprint();
        std::atomic<size_t> next{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < 3; ++w) {
            workers.emplace_back([&] {
                const std::string session = NewSession();
                std::vector<std::string> found;
                for (size_t i = next++; i < reads.size(); i = next++)
                    Walk(reads[i], table.at(reads[i]), session, counts, found);
                std::lock_guard lock(mu);
                failures.insert(failures.end(), found.begin(), found.end());
            });
        }
        for (auto& w : workers)
            w.join();
        EXPECT_EQ(Changed(before_reads, Fingerprint()), "") << "a read changed an ERP table";

        // Writes one by one: a route whose every request was refused leaves every ERP table as it was.
        size_t unchanged_checked = 0;
        for (const std::string& path : writes) {
            const auto before = Fingerprint();
            const bool refused = Walk(path, table.at(path), NewSession(), counts, failures);
            if (!refused) continue;
            ++unchanged_checked;
            if (const std::string changed = Changed(before, Fingerprint()); !changed.empty())
                failures.push_back(path + ": refused every request and changed ERP tables:" + changed);
        }

        for (const std::string& f : failures)
            ADD_FAILURE() << f;
        std::printf(
            "extreme values walk, slice %zu of %zu: %zu routes (%zu reads, %zu writes), %zu member values, "
            "%zu replies, %zu refused, %zu writes checked unchanged\n",
            slice + 1, kSlices, counts.routes.load(), reads.size(), writes.size(), counts.values.load(),
            counts.replies.load(), counts.refused.load(), unchanged_checked);
        std::printf("replies answering a database failure: %zu, on %zu routes:",
                    counts.database_failures.load(), counts.database_failure_routes.size());
        for (const auto& [path, n] : counts.database_failure_routes)
            std::printf("\n  %s (%zu), first with %s", path.c_str(), n,
                        counts.database_failure_bodies[path].c_str());
        std::printf("\n");
        EXPECT_EQ(counts.routes.load(), reads.size() + writes.size());
    }

    // The loose values through one route: every reply is an envelope, no value becomes a database
    // failure, and no errmsg holds a library's words.
    static void WalkLoose(const std::string& path, const Handler& route, const std::string& session,
                          Counts& counts, std::vector<std::string>& failures) {
        const std::vector<TracedMember> members = MembersOf(path, route, session);
        counts.values += members.size();
        for (size_t k = 0; k < LooseValues().size(); ++k) {
            std::string body = "{";
            for (size_t i = 0; i < members.size(); ++i)
                body += (i > 0 ? ",\"" : "\"") + members[i].key + "\":" + LooseValueOf(members[i], i, k);
            body += "}";
            const Reply reply = Send(path, route, body, session);
            ++counts.replies;
            if (reply.errcode != 0) ++counts.refused;
            const std::string shown = reply.body.substr(0, 400) + " | body " + body.substr(0, 300);
            if (!reply.envelope && path != "/ping" && path != "/ping2") {
                failures.push_back(path + ": no envelope: " + shown);
                continue;
            }
            if (reply.body.find("数据库访问失败") != std::string::npos) {
                ++counts.database_failures;
                failures.push_back(path + ": database failure: " + shown);
                continue;
            }
            if (HoldsLibraryWords(reply.body)) failures.push_back(path + ": a library's words: " + shown);
        }
        ++counts.routes;
    }

    static void WalkLooseSlice(size_t slice) {
        const RouteMap table = BuildPostTable(handler::AllPostTables());
        const Slice routes = SliceOf(table, slice);
        Counts counts;
        std::vector<std::string> failures;
        for (const auto* list : {&routes.reads, &routes.writes})
            for (const std::string& path : *list)
                WalkLoose(path, table.at(path), NewSession(), counts, failures);
        for (const std::string& f : failures)
            ADD_FAILURE() << f;
        std::printf(
            "loose values walk, slice %zu of %zu: %zu routes, %zu members, %zu replies, %zu refused\n",
            slice + 1, kSlices, counts.routes.load(), counts.values.load(), counts.replies.load(),
            counts.refused.load());
        EXPECT_EQ(counts.routes.load(), routes.reads.size() + routes.writes.size());
    }
};

// One suite a slice: suites are what the shards divide.
template <class SliceIndex>
class ExtremeValuesWalkTsql : public ExtremeValuesTsql {};

using AllSlices = testsupport::SliceTypes<kSlices>;
TYPED_TEST_SUITE(ExtremeValuesWalkTsql, AllSlices);

TYPED_TEST(ExtremeValuesWalkTsql, EveryRouteAnswersExtremeValuesWithAnEnvelopeAndARefusedWriteWritesNothing) {
    this->WalkSlice(TypeParam::value);
}

template <class SliceIndex>
class LooseValuesWalkTsql : public ExtremeValuesTsql {};
TYPED_TEST_SUITE(LooseValuesWalkTsql, AllSlices);

TYPED_TEST(LooseValuesWalkTsql, EveryMemberTakesLooseValuesInTheServersOwnWords) {
    this->WalkLooseSlice(TypeParam::value);
}

// The slices together walk every route of the table once.
TEST_F(ExtremeValuesTsql, TheSlicesHoldEveryRouteOnce) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    std::map<std::string, int> walked;
    for (size_t slice = 0; slice < kSlices; ++slice) {
        const Slice routes = SliceOf(table, slice);
        for (const auto* list : {&routes.reads, &routes.writes})
            for (const std::string& path : *list)
                ++walked[path];
    }
    EXPECT_EQ(walked.size(), table.size());
    for (const auto& [path, n] : walked)
        EXPECT_EQ(n, 1) << path;
    EXPECT_EQ(table.size(), 845u);
}

// Paging past the procedures' int, over-long tags, repeated ids and unreadable or empty days get
// the server's own answer, never the engine's.
TEST_F(ExtremeValuesTsql, PagingTagsIdsAndDaysAreAnsweredByTheServer) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    struct Case {
        const char* path;
        std::string body;
        int64_t errcode;
        std::string errmsg;  // exact; empty: any text but a database failure
    };
    const Case cases[] = {
        {"/vantoq/shop_movein.list", R"({"offset":9223372036854775807,"limit":1000000000000})", 0, ""},
        {"/vantoq/shop_movein.list", R"({"rpttag":")" + std::string(5000, 'a') + R"(","offset":20})", 0, ""},
        {"/vantoq/shop_movein.list", R"({"filter":{"created_begin":"notadate"}})", 400,
         "无效的日期格式: created_begin"},
        {"/vantoq/shop_movein.list", R"({"filter":{"created_begin":"","bill_end":"2025-12-31 10:00:00"}})", 0,
         ""},
        {"/vantoq/rpt_shop_perf.list", R"({"filter":{"shops":["ZT0000001","ZT0000001","zt0000001"]}})", 0,
         ""},
        {"/vantoq/rpt_warehouse_zk.list", "{}", -1, ""},
        {"/vantoq/rpt_warehouse_zk.list", R"({"filter":{"warehouse_id":"ZW0000001","goods_id":"ZG0000001"}})",
         0, ""},
        {"/vantoq/goods_class_sales_data.card",
         R"({"class_name":"brand","date_type":"custom","begin_date":"x","end_date":"2025-01-02"})", 400,
         "无效的日期格式: begin_date"},
        {"/vantoq/goods_class_sales_data.card",
         R"({"class_name":"brand","date_type":"custom","begin_date":"","end_date":""})", 400,
         "无效的日期格式: begin_date"},
        {"/vantoq/goods_class_sales_data.card",
         R"({"class_name":"brand","date_type":"custom","begin_date":"2025-01-02","end_date":""})", 400,
         "无效的日期格式: end_date"},
        // Days in the other forms SQL Server reads are read as those days; days that do not exist are
        // refused naming the key, on every kind of list filter.
        {"/vantoq/shop_movein.list", R"({"filter":{"created_begin":"2024/04/01","created_end":"20241231"}})",
         0, ""},
        {"/vantoq/shop_movein.list", R"({"filter":{"created_begin":"2024-02-30"}})", 400,
         "无效的日期格式: created_begin"},
        {"/vantoq/goods.list", R"({"filter":{"created_begin":"2026-13-45"}})", 400,
         "无效的日期格式: created_begin"},
        {"/vantoq/goods.list", R"({"filter":{"created_begin":"2024-4-1"}})", 0, ""},
        {"/vantoq/rpt_receipt.list",
         R"({"filter":{"date_range":{"dtype":9,"start":"notadate","end":"2024/5/1"}}})", 0, ""},
        // The period of the paged reports and a list's entry days are read as days; a date range's
        // bound beside the filter's own day of it would name the parameter twice: refused.
        {"/vantoq/rpt_purchase_inbound_bill.list",
         R"({"filter":{"date_type":"custom","billdate_end":"2024-02-30"}})", 400,
         "无效的日期格式: billdate_end"},
        {"/vantoq/rpt_shop_bill_sales.list", R"({"filter":{"date_type":"custom","billdate_end":"2024/4/1"}})",
         0, ""},
        {"/vantoq/supplier.list", R"({"filter":{"created_begin":"2024-02-30"}})", 400,
         "无效的日期格式: created_begin"},
        {"/vantoq/supplier.list", R"({"filter":{"created_begin":"2024/04/01","created_end":"20241231"}})", 0,
         ""},
        {"/vantoq/goods.overview.retail.vip.detail",
         R"({"filter":{"goods_id":"ZG0000001","date_begin":"2024/04/01",)"
         R"("date_range":{"dtype":9,"start":"20240401","end":"2024-4-30"}}})",
         400, "无效的date_begin参数"},
        {"/vantoq/pfgoods.overview.sales.customer.detail",
         R"({"filter":{"goods_id":"ZG0000001","date_end":"2024-04-30","date_range":{"dtype":9,"start":"2024-04-01"}}})",
         0, ""},
        {"/vantoq/pfgoods.overview.sales.customer.detail",
         R"({"filter":{"goods_id":"ZG0000001","date_end":"2024-04-30","date_range":{"dtype":9,"end":"2024-04-20"}}})",
         400, "无效的date_end参数"},
        {"/vantoq/pfgoods.overview.sales.customer.detail", R"({"filter":{"date_begin":"2024-04-01"}})", 400,
         "无效的goods_id参数"},
        // The statements' days reach their procedures as days, or are refused, past a party that
        // is there; so does an order's recycle date.
        {"/vantoq/receivable_check.list", R"({"filter":{"customer_id":"ZT0000001","date_begin":"2024-02-30"}})",
         400, "无效的日期格式: date_begin"},
        {"/vantoq/receivable_check.list", R"({"filter":{"customer_id":"ZT0000001","date_end":true}})", 400,
         "无效的日期格式: date_end"},
        {"/vantoq/payable_check.list", R"({"filter":{"supplier_id":"ZV0000001","date_end":"1e3"}})", 400,
         "无效的日期格式: date_end"},
        {"/vantoq/company_receivable_check.list",
         R"({"filter":{"company_id":"ZT0000001","customer_id":"ZT0000001","date_begin":"2024-13-01"}})", 400,
         "无效的日期格式: date_begin"},
        {"/vantoq/receivable_check.list",
         R"({"filter":{"customer_id":"ZT0000001","date_begin":"2024/04/01","date_end":"20241231"}})", 0, ""},
        {"/vantoq/saleorder.op.chrecycledate", R"({"order_id":"X1","date":"2024-02-30"})", 400,
         "无效的日期格式: date"},
        {"/vantoq/saleorder.op.chrecycledate", R"({"order_id":"X1","date":"abc"})", 400,
         "无效的日期格式: date"},
        // The member card reads a custom day that is no date as the zero time.
        {"/vantoq/vip_total_data.card", R"({"date_type":"custom","begin_date":"notadate","end_date":""})", 0,
         ""},
        // Integer filters past the int of the procedure's parameter.
        {"/vantoq/rpt_sale_outbound.list", R"({"filter":{"state":2147483648}})", 400,
         "字段[state]的数值超出范围"},
        {"/vantoq/rpt_goods_retailsales_rank.list", R"({"filter":{"max_count":2147483648}})", 400,
         "字段[max_count]的数值超出范围"},
        {"/vantoq/shop_movein.list", R"({"filter":{"state":-2147483649}})", 400, "字段[state]的数值超出范围"},
        // Bill and record dates.
        {"/vantoq/receipt.add",
         R"({"fields":[],"data":{"customer_id":"ZT0000001","amount":7,"bill_date":"notadate","state":1}})",
         400, "无效的日期格式: bill_date"},
        {"/vantoq/sale_outbound.add",
         R"({"fields":[],"data":{"warehouse_id":"ZW0000001","customer_id":"ZT0000001","bill_date":"2024-02-30",)"
         R"("detail":[{"goods_id":"ZG0000001","detail":[{"color_id":"ZC0000001","size_id":"1","quantity":1}]}]}})",
         400, "无效的日期格式: bill_date"},
        {"/vantoq/customer.add",
         R"({"fields":[],"data":{"code":"ZNEW1","name":"新","practise_date":"notadate"}})", 400,
         "无效的日期格式: practise_date"},
        {"/vantoq/perm_role.add", R"({"fields":[],"data":{"name":")" + std::string(4000, 'W') + R"("}})", -1,
         ""},
    };
    const std::string session = NewSession();
    for (const Case& c : cases) {
        const Reply reply = Send(c.path, table.at(c.path), c.body, session);
        const std::string what =
            std::string(c.path) + " " + c.body.substr(0, 120) + ": " + reply.body.substr(0, 400);
        ASSERT_TRUE(reply.envelope) << what;
        if (c.errcode != -1) EXPECT_EQ(reply.errcode, c.errcode) << what;
        if (!c.errmsg.empty())
            EXPECT_NE(reply.body.find("\"errmsg\":\"" + c.errmsg + "\""), std::string::npos) << what;
        EXPECT_EQ(reply.body.find("数据库访问失败"), std::string::npos) << what;
    }
}

// A value past every key column names nothing, and a refusal that shows it shows only its start:
// every write and every read of one record or bill, sent each member that a refusal may name
// 4,000 characters long, alone, wherever a request holds it (at the top, in `data`, in a line and
// in a line's cell) beside a plain bill's other members. No refusal is longer than 200 characters.
TEST_F(ExtremeValuesTsql, ALongValueIsCutInEveryRefusal) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = NewSession();
    const std::string long_text = LongText();
    constexpr const char* kNamed[] = {"id",
                                      "code",
                                      "name",
                                      "customer_id",
                                      "supplier_id",
                                      "shop_id",
                                      "warehouse_id",
                                      "company_id",
                                      "goods_id",
                                      "color_id",
                                      "size",
                                      "size_id",
                                      "order_id",
                                      "bill_id",
                                      "app_id",
                                      "perm_id",
                                      "io_item_id",
                                      "salesman_id",
                                      "balance_account_id",
                                      "payment_id",
                                      "fee_item_id",
                                      "user_id",
                                      "role_id"};
    const auto body_with = [&](std::string_view key) {
        boost::json::object cell = {
            {"color_id", "ZC0000001"}, {"size_id", "Z1"}, {"size", "Z1"}, {"quantity", 1}};
        boost::json::object line = {{"goods_id", "ZG0000001"}, {"price", 1}, {"quantity", 1}};
        boost::json::object data = {{"customer_id", "ZT0000001"},
                                    {"supplier_id", "ZV0000001"},
                                    {"shop_id", "ZT0000001"},
                                    {"warehouse_id", "ZW0000001"},
                                    {"bill_date", "2030-05-02"},
                                    {"amount", 1},
                                    {"state", 0},
                                    {"goods_id", "ZG0000001"},
                                    {"color_id", "ZC0000001"},
                                    {"size", "Z1"},
                                    {"quantity", 1}};
        for (boost::json::object* o : {&cell, &line, &data})
            if (o->contains(key) || o == &data) (*o)[key] = long_text;
        line["detail"] = boost::json::array{cell};
        data["detail"] = boost::json::array{line};
        boost::json::object body = data;
        body["fields"] = boost::json::array{};
        body["data"] = data;
        body["unit_type"] = "warehouse";
        body["unit_id"] = "ZW0000001";
        body["stocks"] = boost::json::array{cell};
        return zucommon::util::ToJson(zucommon::util::Json(std::move(body)));
    };
    size_t routes = 0, replies = 0, refused = 0, longest = 0;
    std::vector<std::string> failures;
    std::map<std::string, std::string> shown;  // "<route> <member>": the refusal
    for (const auto& [path, route] : table) {
        if (!IsWrite(path) && !path.ends_with(".get") && !path.ends_with(".print_data")) continue;
        const std::vector<TracedMember> members = MembersOf(path, route, session);
        // A member of the top, or any member of a record or of rows the route reads.
        const auto reads = [&](std::string_view key) {
            return std::any_of(members.begin(), members.end(), [&](const TracedMember& m) {
                return m.key == key || m.kind == MemberKind::kObject || m.kind == MemberKind::kObjects;
            });
        };
        bool walked = false;
        for (const char* key : kNamed) {
            if (!reads(key)) continue;
            walked = true;
            const Reply reply = Send(path, route, body_with(key), session);
            ++replies;
            if (!reply.envelope) {
                failures.push_back(path + " " + key + ": no envelope: " + reply.body.substr(0, 300));
                continue;
            }
            if (reply.errcode == 0) continue;
            ++refused;
            shown[path + " " + key] = reply.body.substr(0, 400);
            const size_t chars = ErrmsgChars(reply.body);
            longest = std::max(longest, chars);
            if (chars > 200) failures.push_back(path + " " + key + ": " + reply.body.substr(0, 300));
        }
        routes += walked;
    }
    // The money bills name their party, the stock adjustment its goods, colour and size: each
    // shows the start of the value.
    for (const char* named :
         {"/vantoq/receipt.add customer_id", "/vantoq/companyreceipt.add customer_id",
          "/vantoq/receivable_fee.add customer_id", "/vantoq/companyreceivable_fee.add customer_id",
          "/vantoq/payment.add supplier_id", "/vantoq/payable_fee.add supplier_id",
          "/vantoq/shop_fee.add shop_id", "/vantoq/stock_adjust_goods.save goods_id",
          "/vantoq/stock_adjust_goods.save color_id", "/vantoq/stock_adjust_goods.save size"}) {
        const auto it = shown.find(named);
        EXPECT_TRUE(it != shown.end() && it->second.find("W…") != std::string::npos)
            << named << ": " << (it == shown.end() ? std::string("not refused") : it->second);
    }
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    std::printf(
        "long values: %zu routes, %zu replies, %zu refused, %zu longer than 200 characters "
        "(the longest errmsg %zu)\n",
        routes, replies, refused, failures.size(), longest);
    EXPECT_GT(routes, 300u);
}

// The day members of the lists' filters as their request tables name them, with the parties a
// list needs before it reads them: each is read as a day, so one that does not read is refused
// naming it. They come from the requests, never from the lists' declarations, so that a member a
// list leaves undeclared (and so never reads: the runner passes declared filters only) fails the
// walk instead of passing it with a run that ignored the day.
struct RequestDay {
    const char* path;
    const char* key;
    const char* parties;  // the filter's other members, "" or ending in ","
};
constexpr RequestDay kRequestDays[] = {
    {"/vantoq/receivable_check.list", "date_begin", R"("customer_id":"ZT0000001",)"},
    {"/vantoq/receivable_check.list", "date_end", R"("customer_id":"ZT0000001",)"},
    {"/vantoq/payable_check.list", "date_begin", R"("supplier_id":"ZV0000001",)"},
    {"/vantoq/payable_check.list", "date_end", R"("supplier_id":"ZV0000001",)"},
    {"/vantoq/company_receivable_check.list", "date_begin",
     R"("company_id":"ZT0000001","customer_id":"ZT0000001",)"},
    {"/vantoq/company_receivable_check.list", "date_end",
     R"("company_id":"ZT0000001","customer_id":"ZT0000001",)"},
    {"/vantoq/rpt_sale_outbound.list", "created_begin", ""},
    {"/vantoq/rpt_sale_outbound.list", "created_end", ""},
    {"/vantoq/rpt_sale_outbound.list", "audited_begin", ""},
    {"/vantoq/rpt_sale_outbound.list", "audited_end", ""},
    {"/vantoq/rpt_sale_inbound_return.list", "created_begin", ""},
    {"/vantoq/rpt_sale_inbound_return.list", "audited_end", ""},
    {"/vantoq/rpt_sale_distribute.list", "created_end", ""},
    {"/vantoq/rpt_sale_distribute.list", "audited_begin", ""},
    {"/vantoq/rpt_pf_profit_by_goods.list", "billdate_end", R"("date_type":"all",)"},
    {"/vantoq/rpt_purchase_inbound_bill.list", "billdate_end", R"("date_type":"custom",)"},
    {"/vantoq/rpt_warehouse_zk.list", "date_begin", R"("warehouse_id":"ZW0000001","goods_id":"ZG0000001",)"},
    {"/vantoq/rpt_warehouse_zk.list", "date_end", R"("warehouse_id":"ZW0000001","goods_id":"ZG0000001",)"},
    {"/vantoq/goods.overview.retail.vip.detail", "date_begin", R"("goods_id":"ZG0000001",)"},
    {"/vantoq/goods.overview.retail.vip.detail", "date_end", R"("goods_id":"ZG0000001",)"},
    {"/vantoq/pfgoods.overview.sales.customer.detail", "date_begin", R"("goods_id":"ZG0000001",)"},
    {"/vantoq/pfgoods.overview.sales.customer.detail", "date_end", R"("goods_id":"ZG0000001",)"},
};

// Every member that becomes a date parameter is read as a day before any SQL: each route sent every
// day member it may hold (at the top, in `filter` with a date range, in `data`, and the day members
// of its list's request table) as a day that does not exist, a text, a month past 12, a number
// text or a boolean, beside the parties a list needs; no statement binds or writes the value as it
// was sent, and no reply is a database failure. Each day member of a list's request table, sent
// alone as a text that is no day, is refused naming it. In slices, as the walks above.
template <class SliceIndex>
class UnreadDaysWalkTsql : public ExtremeValuesTsql {
protected:
    static std::vector<std::string> RequestDays(const std::string& path) {
        std::vector<std::string> keys;
        for (const RequestDay& d : kRequestDays)
            if (path == d.path) keys.emplace_back(d.key);
        return keys;
    }

    static void WalkUnreadDays(size_t slice) {
        const RouteMap table = BuildPostTable(handler::AllPostTables());
        const Slice routes = SliceOf(table, slice);
        if (slice == 0)
            for (const RequestDay& d : kRequestDays)
                EXPECT_TRUE(table.contains(d.path)) << d.path << " is no route";
        const std::string session = NewSession();
        const std::vector<std::string> unread = {R"("2024-02-30")", R"("abc")", R"("2024-13-01")", R"("1e3")",
                                                 "true"};
        WatchedTextsDb watched(Db(), {"2024-02-30", "abc", "2024-13-01", "1e3", "true"});
        const std::vector<std::string> day_keys = {
            "created_begin", "created_end",   "bill_begin",    "bill_end",       "date_begin",
            "date_end",      "begin_date",    "end_date",      "billdate_begin", "billdate_end",
            "start",         "end",           "bill_date",     "date",           "audited_begin",
            "audited_end",   "delivery_date", "practise_date", "work_date",      "birthdate",
            "balance_date"};
        const auto body_with = [&](const std::vector<std::string>& listed, const std::string& v) {
            std::string days = std::string(R"("date_type":"custom","date_range":{"dtype":9,"start":)") + v +
                               R"(,"end":)" + v + "}";
            for (const auto* keys : {&day_keys, &listed})
                for (const std::string& key : *keys)
                    days += ",\"" + key + "\":" + v;
            const std::string parties =
                R"("customer_id":"ZT0000001","supplier_id":"ZV0000001","shop_id":"ZT0000001",)"
                R"("goods_id":"ZG0000001","warehouse_id":"ZW0000001","company_id":"ZT0000001",)"
                R"("order_id":"X1","id":"X1",)";
            return "{" + parties + days + R"(,"fields":[],"filter":{)" + parties + days + R"(},"data":{)" +
                   parties + days + "}}";
        };
        size_t replies = 0, failures = 0, request_days = 0, unrefused = 0;
        for (const auto* list : {&routes.reads, &routes.writes})
            for (const std::string& path : *list) {
                const Handler& route = table.at(path);
                const std::vector<std::string> listed = RequestDays(path);
                common::dbutil::SetDbForTest(&watched);
                WatchedTextsDb::route = path;
                for (const std::string& v : unread) {
                    const Reply reply = Send(path, route, body_with(listed, v), session);
                    ++replies;
                    if (reply.body.find("数据库访问失败") != std::string::npos) {
                        ++failures;
                        ADD_FAILURE() << path << " " << v << ": " << reply.body.substr(0, 300);
                    }
                }
                common::dbutil::SetDbForTest(&Db());
                for (const RequestDay& d : kRequestDays) {
                    if (path != d.path) continue;
                    ++request_days;
                    const std::string body =
                        std::string(R"({"filter":{)") + d.parties + "\"" + d.key + R"(":"notaday"}})";
                    const Reply reply = Send(path, route, body, session);
                    ++replies;
                    const std::string refusal = std::string(R"("errmsg":"无效的日期格式: )") + d.key + "\"";
                    if (reply.errcode != 400 || reply.body.find(refusal) == std::string::npos) {
                        ++unrefused;
                        ADD_FAILURE() << path << " " << d.key
                                      << " \"notaday\" is not read as a day: " << reply.body.substr(0, 300);
                    }
                }
            }
        const std::vector<std::string> hits = watched.Hits();
        for (const std::string& hit : hits)
            ADD_FAILURE() << hit;
        std::printf(
            "unread days, slice %zu of %zu: %zu routes, %zu day members of the request tables, %zu replies; "
            "%zu statements bound or wrote an unread day as sent, %zu database failures, %zu request-table "
            "days not refused\n",
            slice + 1, kSlices, routes.reads.size() + routes.writes.size(), request_days, replies,
            hits.size(), failures, unrefused);
    }
};
TYPED_TEST_SUITE(UnreadDaysWalkTsql, AllSlices);

TYPED_TEST(UnreadDaysWalkTsql, NoUnreadDayReachesSql) {
    this->WalkUnreadDays(TypeParam::value);
}

// Every money bill reads its amount with the one money reader: a value that is no money is refused
// in the same words on each, and nothing is written.
TEST_F(ExtremeValuesTsql, MoneyBillsRefuseAmountsThatAreNoMoneyAlike) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::pair<const char*, const char*> routes[] = {
        {"/vantoq/receipt.add", R"("customer_id":"ZT0000001",)"},
        {"/vantoq/receivable_fee.add", R"("customer_id":"ZT0000001",)"},
        {"/vantoq/payment.add", R"("supplier_id":"ZV0000001",)"},
        {"/vantoq/payable_fee.add", R"("supplier_id":"ZV0000001",)"},
        {"/vantoq/shop_fee.add", R"("shop_id":"ZT0000001",)"},
    };
    const std::string session = NewSession();
    const auto before = Fingerprint();
    for (const auto& [path, party] : routes)
        for (const char* amount : {"true", R"("abc")", "[100]", "{}", R"("1e")", R"("12 34")"}) {
            const std::string body = std::string(R"({"fields":[],"data":{)") + party +
                                     R"("bill_date":"2030-05-02","state":0,"amount":)" + amount + "}}";
            const Reply reply = Send(path, table.at(path), body, session);
            EXPECT_EQ(reply.body, R"({"errcode":400,"errmsg":"无效的amount参数","extra":null})")
                << path << " " << amount;
        }
    EXPECT_EQ(Changed(before, Fingerprint()), "");
}

// Typed payments that are no money, or a pay way past its column, are refused by the server on
// every route that keeps them, audited at save or not, and nothing is written.
TEST_F(ExtremeValuesTsql, PayLinesAreAnsweredByTheServer) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string bill =
        R"("warehouse_id":"ZW0000001","customer_id":"ZT0000001","bill_date":"2030-05-02",)"
        R"("detail":[{"goods_id":"ZG0000001","price":1,"detail":[{"color_id":"ZC0000001","size_id":"Z1",)"
        R"("quantity":1}]}],)";
    const struct {
        const char* path;
        std::string data;  // the data members before "pay_datas"
    } routes[] = {
        {"/vantoq/sale_outbound.add", bill + R"("state":0,)"},
        {"/vantoq/sale_outbound.add", bill + R"("state":1,)"},
        {"/vantoq/sale_distribute.add", bill + R"("state":1,)"},
        {"/vantoq/sale_inbound_return.add", bill + R"("state":0,)"},
        {"/vantoq/receipt_multipay.add", R"("customer_id":"ZT0000001",)"},
        {"/vantoq/payment_multipay.add", R"("supplier_id":"ZV0000001",)"},
    };
    const std::string session = NewSession();
    const auto before = Fingerprint();
    for (const auto& route : routes)
        for (const char* amount : {"1e300", "-1e300", R"("abc")", "[100]", "{}", "true"}) {
            const std::string body = std::string(R"({"fields":[],"data":{)") + route.data +
                                     R"("pay_datas":[{"id":"现金","amount":)" + amount + "}]}}";
            const Reply reply = Send(route.path, table.at(route.path), body, session);
            EXPECT_NE(reply.body.find(R"("errmsg":"付款方式[现金]的金额无效")"), std::string::npos)
                << route.path << " " << body.substr(0, 200) << ": " << reply.body.substr(0, 300);
        }
    const std::string wide = R"([{"id":")" + LongText() + R"(","amount":1}])";
    for (const auto& route : routes) {
        const std::string body =
            std::string(R"({"fields":[],"data":{)") + route.data + R"("pay_datas":)" + wide + "}}";
        const Reply reply = Send(route.path, table.at(route.path), body, session);
        EXPECT_NE(reply.errcode, 0) << route.path;
        EXPECT_NE(reply.body.find("不能超过50个字节(25个汉字)"), std::string::npos)
            << route.path << ": " << reply.body;
    }
    // A pay line that is no object is refused, never passed over as an empty save.
    for (const auto& route : routes)
        for (const char* lines : {"[1]", R"([{"id":"现金","amount":1},"x"])", "[[]]"}) {
            const std::string body =
                std::string(R"({"fields":[],"data":{)") + route.data + R"("pay_datas":)" + lines + "}}";
            const Reply reply = Send(route.path, table.at(route.path), body, session);
            EXPECT_NE(reply.body.find(R"("errmsg":"无效的pay_datas参数")"), std::string::npos)
                << route.path << " " << lines << ": " << reply.body.substr(0, 300);
        }
    EXPECT_EQ(Changed(before, Fingerprint()), "");
}


// The kinds of the saved members the stored-values walk compares.
enum class SavedKind { kMoney, kDay, kInt, kPosting, kText, kFlag };

// What the strict reader of a member's kind makes of a loose value: the text it stores (for a
// posting, "1" when the value posts the bill as the bill's kind reads its state, never a refusal),
// or nullopt when it refuses the value. `loose_text`: a list or an object is an empty text;
// `loose_whole`: a value that is no whole number is 0, one that is no flag is no.
std::optional<std::string> StrictReading(SavedKind kind, std::string_view key, const zucommon::util::Json& v,
                                         testsupport::StateRule posting = testsupport::StateRule::kInteger,
                                         bool loose_text = false, bool loose_whole = false) {
    try {
        switch (kind) {
            case SavedKind::kMoney:
                return zucommon::util::ClientMoney(key, &v);
            case SavedKind::kDay:
                return zucommon::util::ClientDay(key, &v);
            case SavedKind::kInt:
                return std::to_string(loose_whole ? zucommon::util::ClientLooseInt(&v)
                                                  : zucommon::util::ClientInt(key, &v));
            case SavedKind::kPosting:
                return testsupport::StateAudits(posting, zucommon::util::ToJson(v)) ? "1" : "0";
            case SavedKind::kText:
                return loose_text ? zucommon::util::ClientLooseText(key, &v)
                                  : zucommon::util::ClientText(key, &v);
            case SavedKind::kFlag:
                return (loose_whole ? zucommon::util::ClientLooseFlag(&v)
                                    : zucommon::util::ClientFlag(key, &v))
                           ? "1"
                           : "0";
        }
    } catch (const zucommon::util::Error&) {
    }
    return std::nullopt;
}

// The statement that answers "same" when column `column` of the saved row holds `expected` (bound
// first; the row's key second), else what it holds.
std::string SameValueSql(SavedKind kind, const std::string& column, const std::string& where) {
    // The stored value and the reading, each in the form its kind compares.
    std::string stored = "isnull(" + column + ", '')", reading = "?";
    switch (kind) {
        case SavedKind::kMoney:
            stored = column;
            reading = "cast(? as decimal(38, 10))";
            break;
        case SavedKind::kDay:
            stored = "convert(varchar(10), " + column + ", 120)";
            break;
        case SavedKind::kInt:
            stored = "isnull(" + column + ", 0)";
            reading = "cast(? as bigint)";
            break;
        case SavedKind::kPosting:
            stored = "cast(isnull(" + column + ", 0) as int)";
            reading = "cast(? as int)";
            break;
        case SavedKind::kText:
        case SavedKind::kFlag:
            break;
    }
    return "select case when " + stored + " = " + reading + " then 'same' else cast(" + column +
           " as nvarchar(4000)) end" + where;
}

// One member of a save route whose stored value the walk compares.
struct SavedMember {
    std::string key;
    SavedKind kind;
    std::string column;
};

// A save route: the data it is sent beside the member (with "@" in place of a new name each
// request), where its row stands and which members it stores.
struct SavedRoute {
    std::string path;
    std::string data;
    std::string table, key_column;
    std::vector<SavedMember> members;
    testsupport::StateRule posting = testsupport::StateRule::kInteger;  // how the bill reads `state`
    bool loose_text = false;                                            // how it reads its texts
    bool loose_whole = false;  // whether it reads its whole numbers and flags loosely
};

SavedKind SavedKindOf(services::MoneyValue v) {
    switch (v) {
        case services::MoneyValue::kMoney:
            return SavedKind::kMoney;
        case services::MoneyValue::kDay:
            return SavedKind::kDay;
        case services::MoneyValue::kState:
            return SavedKind::kPosting;
        default:
            return SavedKind::kText;
    }
}

// The money bills from their own declarations (a bill that gains a member is walked too), then the
// shop fee, brands, goods and roles, whose members are written by handlers of their own.
std::vector<SavedRoute> SavedRoutes() {
    std::vector<SavedRoute> out;
    for (const services::MoneyBill& bill : services::MoneyBills()) {
        const services::BillKind& kind = services::GetBillKind(bill.kind);
        SavedRoute route{"/vantoq/" + std::string(bill.kind) + ".add",
                         "\"" + std::string(bill.party_key) + "\":\"" +
                             (bill.party_key == "customer_id" ? "ZT0000001" : "ZV0000001") +
                             R"(","bill_date":"2030-05-02","amount":1,"state":0)",
                         std::string(kind.header_table), std::string(kind.bill_id_column), {}};
        for (const services::MoneyKey& key : bill.keys) {
            if (key.value == services::MoneyValue::kAttachments) continue;
            route.members.push_back({std::string(key.key), SavedKindOf(key.value),
                                     key.value == services::MoneyValue::kState ? "Posted" : std::string(key.column)});
        }
        if (const testsupport::SaveReading* reading = testsupport::SaveReadingOf(bill.kind)) {
            route.posting = reading->state;
            route.loose_text = reading->loose_text;
        }
        out.push_back(std::move(route));
    }
    out.push_back({"/vantoq/shop_fee.add",
                   R"("shop_id":"ZT0000001","bill_date":"2030-05-02","amount":1,"state":0)",
                   "ChargesEx",
                   "Charge_No",
                   {{"amount", SavedKind::kMoney, "Amount"},
                    {"bill_date", SavedKind::kDay, "Charge_Date"},
                    {"remark", SavedKind::kText, "Remarks"},
                    {"manual_id", SavedKind::kText, "manual_id"},
                    {"state", SavedKind::kPosting, "Posted"}},
                   testsupport::SaveReadingOf("shop_fee")->state,
                   testsupport::SaveReadingOf("shop_fee")->loose_text});
    out.push_back({"/vantoq/brand.add",
                   R"("name":"@")",
                   common::dbutil::FullTableName("brand"),
                   "id",
                   {{"order_index", SavedKind::kInt, "order_index"},
                    {"state", SavedKind::kInt, "state"},
                    {"website", SavedKind::kText, "website"},
                    {"remark", SavedKind::kText, "remark"}}});
    out.push_back({"/vantoq/goods.add",
                   R"("code":"@","name":"@","size_group_id":"ZS0","colors":["ZC0000001"])",
                   "Goods",
                   "Goods_No",
                   {{"unit_price", SavedKind::kMoney, "UnitPrice"},
                    {"purchase_price", SavedKind::kMoney, "WholeSalePrice"},
                    {"remark", SavedKind::kText, "GoodsRemark"}}});
    out.push_back({"/vantoq/perm_role.add",
                   R"("name":"@")",
                   common::dbutil::FullTableName("perm_role"),
                   "id",
                   {{"state", SavedKind::kInt, "state"}, {"remark", SavedKind::kText, "remark"}}});
    // The records among them read their texts, whole numbers and flags as their readings say.
    for (SavedRoute& route : out) {
        const std::string family = route.path.substr(8, route.path.size() - 12);
        if (!testsupport::ReadsRecordLoosely(family)) continue;
        route.loose_text = true;
        route.loose_whole = true;
    }
    return out;
}

// Every money, day, integer and text member of the save routes above, given each loose value: the
// reply is a refusal in the server's own words, or the stored row holds what the strict reader of
// the member's kind reads (the money as the same number, the day as the same day, the integer as
// the same number, a state posting only for 1, the text as sent).
TEST_F(ExtremeValuesTsql, SavesStoreWhatTheStrictReaderOfEachMemberReads) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = NewSession();
    const std::string today = Db().QueryScalar("select convert(varchar(10), getdate(), 120)").value_or("");
    size_t members = 0, stored = 0, refused = 0, names = 0;
    for (const SavedRoute& route : SavedRoutes()) {
        size_t route_stored = 0;
        for (const SavedMember& member : route.members) {
            ++members;
            for (const std::string& loose : LooseValues()) {
                std::string data = route.data;
                const std::string name = "LV" + std::to_string(++names);
                for (size_t at = data.find('@'); at != std::string::npos; at = data.find('@', at))
                    data.replace(at, 1, name);
                // The member given last is the one a reader takes.
                auto parsed_data = boost::json::parse("{" + data + "}").as_object();
                const zucommon::util::Json value = boost::json::parse(loose);
                parsed_data[member.key] = value;
                const std::string sent =
                    R"({"fields":[],"data":)" + zucommon::util::ToJson(zucommon::util::Json(parsed_data)) + "}";
                const Reply reply = Send(route.path, table.at(route.path), sent, session);
                const std::string what =
                    route.path + " " + member.key + "=" + loose + ": " + reply.body.substr(0, 300);
                ASSERT_TRUE(reply.envelope) << what;
                EXPECT_EQ(reply.body.find("数据库访问失败"), std::string::npos) << what;
                EXPECT_FALSE(HoldsLibraryWords(reply.body)) << what;
                const std::optional<std::string> strict = StrictReading(
                    member.kind, member.key, value, route.posting, route.loose_text, route.loose_whole);
                if (reply.errcode != 0) {
                    ++refused;
                    continue;
                }
                ++stored;
                ++route_stored;
                EXPECT_TRUE(strict.has_value()) << "stored a value its reader refuses: " << what;
                if (!strict) continue;
                const std::string id(boost::json::parse(reply.body).at("data").at("id").as_string());
                const std::string expected = member.kind == SavedKind::kDay && strict->empty() ? today : *strict;
                const std::string where = " from " + route.table + " where " + route.key_column + " = ?";
                std::string found;
                try {
                    found = Db().QueryScalar(SameValueSql(member.kind, member.column, where), expected, id)
                                .value_or("(no row)");
                } catch (const std::exception& e) {
                    found = std::string("threw: ") + e.what();
                }
                EXPECT_EQ(found, "same") << what << " | the strict reader reads " << expected;
            }
        }
        EXPECT_GT(route_stored, 0u) << route.path << " stored nothing: the walk compared no row";
    }
    std::printf("saves' stored values: %zu members, %zu stored and compared, %zu refused\n", members, stored,
                refused);
}


// The echo walk: every ".add" of the table beside a ".get" that answers its record by id (master
// records, dictionaries and bills). The route is sent the first of a few plain records that it
// takes (a new code and name each request; a bill names every party a kind may have and one
// line); what the ".get" of that record shows are its members. A member's kind is found by the
// probe it shows as read, and otherwise than the plain record shows it: "2030-5-3" shown as
// 2030-05-03 is a day, "LVT" a text, 7.25 a money, 7 an integer, true and false a flag, and 0, 1
// and 7 shown as flags an integer stored as a flag. Then each loose value: the reply is a refusal
// in the server's own words, or the ".get" shows what the strict reader of the member's kind
// reads. A member the ".get" does not echo (a constant, a name looked up, a member the add does
// not take) is skipped and counted.

// The plain records an add is tried with, first taken first; "@" is a new code or name each time.
constexpr std::string_view kPlainRecords[] = {
    R"("code":"@","name":"@")",
    R"("name":"@")",
    R"("code":"@","name":"@","size_group_id":"ZS0","colors":["ZC0000001"])",
    R"("code":"@","name":"@","sizes":["Q1","Q2"])",
    R"("name":"@","sizes":["Q1","Q2"])",
    // A bill: every party a kind may name, and one line of one piece.
    R"("warehouse_id":"ZW0000001","customer_id":"ZT0000004","supplier_id":"ZV0000001","shop_id":"ZT0000001",)"
    R"("out_warehouse_id":"ZW0000001","in_warehouse_id":"ZW0000002","out_shop_id":"ZT0000001",)"
    R"("in_shop_id":"ZT0000002","bill_date":"2030-05-02","amount":1,"detail":[{"goods_id":"ZG0000001",)"
    R"("price":50,"quantity":1,"detail":[{"color_id":"ZC0000001","size_id":"Z1","quantity":1}]}])",
};

// The members the walk leaves alone: the keys of a record and what the server stamps itself.
bool IsStampedMember(std::string_view key) {
    constexpr std::string_view keys[] = {"id",          "code",         "name",        "created_at",
                                         "created_by",  "modified_at",  "modified_by", "create_time",
                                         "update_time", "created_time", "updated_at",  "row_version"};
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// The record a ".get" reply shows: its data, or the record object the data holds.
const boost::json::object* RecordOf(const boost::json::value& reply) {
    const auto* data = reply.is_object() ? reply.as_object().if_contains("data") : nullptr;
    if (data == nullptr || !data->is_object()) return nullptr;
    for (const char* inner : {"data", "record", "info"})
        if (const auto* r = data->as_object().if_contains(inner); r != nullptr && r->is_object())
            return &r->as_object();
    return &data->as_object();
}

// The text of a shown value, numbers in their shortest form.
std::optional<std::string> ShownText(const boost::json::value* v) {
    if (v == nullptr || v->is_null()) return std::nullopt;
    if (v->is_string()) return std::string(v->as_string());
    if (v->is_bool()) return std::string(v->as_bool() ? "1" : "0");
    if (v->is_number()) {
        const double d = v->to_number<double>();
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.10g", d);
        return std::string(buf);
    }
    return std::nullopt;
}

// Whether a shown value is what the strict reader read, in its kind's form.
bool ShowsReading(SavedKind kind, const std::optional<std::string>& shown, const std::string& reading) {
    if (!shown) return kind == SavedKind::kText && reading.empty();
    switch (kind) {
        case SavedKind::kMoney:
        case SavedKind::kInt:
        case SavedKind::kFlag: {
            std::string text = *shown;
            if (kind == SavedKind::kFlag && (text == "true" || text == "false")) text = text == "true" ? "1" : "0";
            char* end = nullptr;
            const double a = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0') return false;
            return std::abs(a - std::strtod(reading.c_str(), nullptr)) < 0.005;
        }
        case SavedKind::kDay:
            return shown->substr(0, 10) == reading;
        default:
            // Texts are stored with the blanks around them trimmed.
            return zucommon::util::TrimSpace(*shown) == zucommon::util::TrimSpace(reading);
    }
}

// Whether `shown` is the name the record was sent in `data`.
bool ShowsName(const boost::json::object& data, const std::optional<std::string>& shown) {
    const auto* name = data.if_contains("name");
    return shown && name != nullptr && name->is_string() && *shown == std::string(name->as_string());
}

// Whether a shown value is one of a flag's.
bool IsFlagText(std::string_view text) {
    return text == "0" || text == "1";
}

struct EchoCounts {
    size_t routes = 0, members = 0, requests = 0, stored = 0, refused = 0;
    std::vector<std::string> skipped_routes, skipped_members;
    std::map<std::string, std::string> covered;  // a route's members that were compared
};

using SendFunc = std::function<Reply(const std::string&, const std::string&)>;

// A save route beside its ".get": records made from the plain records (a new code and name each
// time), each read back through the ".get".
struct RecordProbe {
    std::string add_path, get_path;
    const SendFunc& send;
    size_t& serial;
    size_t& requests;
    std::string plain_text;  // the plain record the route takes, once found

    RecordProbe(const std::string& add, const SendFunc& s, size_t& n, size_t& count)
        : add_path(add),
          get_path(add.substr(0, add.size() - 4) + ".get"),
          send(s),
          serial(n),
          requests(count) {}

    boost::json::object Named(std::string_view plain) const {
        std::string data(plain);
        const std::string name = "Q" + std::to_string(++serial);
        for (size_t at = data.find('@'); at != std::string::npos; at = data.find('@', at))
            data.replace(at, 1, name);
        return boost::json::parse("{" + data + "}").as_object();
    }
    // The ".get" reply of the record `id`; a null value when it fails.
    boost::json::value Get(const boost::json::value& id) const {
        ++requests;
        const Reply got =
            send(get_path, R"({"id":)" + zucommon::util::ToJson(zucommon::util::Json(id)) + "}");
        if (!got.envelope || got.errcode != 0) return boost::json::value();
        return boost::json::parse(got.body);
    }
    // The add of `data`, then its record through the ".get"; nullopt when the add was refused.
    // `id` gets the id the add answers.
    std::optional<boost::json::value> AddAndGet(const boost::json::object& data, Reply& reply,
                                                boost::json::value* id = nullptr) const {
        ++requests;
        reply = send(add_path,
                     R"({"fields":[],"data":)" + zucommon::util::ToJson(zucommon::util::Json(data)) + "}");
        if (!reply.envelope || reply.errcode != 0) return std::nullopt;
        const auto parsed = boost::json::parse(reply.body);
        const auto* d = parsed.as_object().if_contains("data");
        const auto* made = d != nullptr && d->is_object() ? d->as_object().if_contains("id") : nullptr;
        if (!ShownText(made)) return boost::json::value();
        if (id != nullptr) *id = *made;
        return Get(*made);
    }
    // The members the ".get" shows of the first plain record the route takes; nullopt when it
    // takes none.
    std::optional<boost::json::object> FindPlain() {
        for (std::string_view record : kPlainRecords) {
            Reply reply;
            const auto shown = AddAndGet(Named(record), reply);
            if (shown && RecordOf(*shown) != nullptr) {
                plain_text = std::string(record);
                return *RecordOf(*shown);
            }
        }
        return std::nullopt;
    }
    // Whether the walk leaves `key` alone: a key or stamp, one of the plain record's new names, or
    // no scalar.
    bool Skips(const std::string& key, const boost::json::value& first) const {
        return IsStampedMember(key) || plain_text.find("\"" + key + "\":\"@\"") != std::string::npos ||
               !(first.is_string() || first.is_number() || first.is_bool());
    }
};

// How the bill of a save route reads its `state`: the reading written down for the bill kind of
// the route's family (the kinds of one family read it alike; the company twins of the money bills
// are their family with "company" before it); nullptr for a route of no bill.
const testsupport::SaveReading* BillReadingOf(const std::string& add_path) {
    for (const testsupport::RaceKind& k : testsupport::kRaceKinds)
        for (const char* twin : {"", "company"})
            if (add_path == "/vantoq/" + std::string(twin) + k.family + ".add")
                return testsupport::SaveReadingOf(k.kind);
    return nullptr;
}

// The family of an add route: "customer" for /vantoq/customer.add.
std::string FamilyOfAdd(const std::string& add_path) {
    return add_path.substr(8, add_path.size() - 12);
}

// Whether a save route reads its text members as text, a list or an object counting as empty: the
// bills whose readings say so, their routes of other names, the un-audit application and the
// records that read loosely.
bool ReadsTextLoosely(const std::string& add_path, const testsupport::SaveReading* bill) {
    constexpr std::string_view kOthers[] = {
        "/vantoq/company_sale_outbound.add", "/vantoq/company_sale_distribute.add",
        "/vantoq/company_sale_inbound_return.add", "/vantoq/saleorder.add", "/vantoq/unaudit_apply.add"};
    return (bill != nullptr && bill->loose_text) || testsupport::ReadsRecordLoosely(FamilyOfAdd(add_path)) ||
           std::find(std::begin(kOthers), std::end(kOthers), add_path) != std::end(kOthers);
}

// One save route through the echo walk; `send(path, body)` answers a request.
void EchoWalk(const std::string& add_path, const SendFunc& send, size_t& serial, EchoCounts& counts,
              std::vector<std::string>& failures) {
    const testsupport::SaveReading* bill = BillReadingOf(add_path);
    const bool loose_text = ReadsTextLoosely(add_path, bill);
    const bool loose_whole = testsupport::ReadsRecordLoosely(FamilyOfAdd(add_path));
    RecordProbe probe(add_path, send, serial, counts.requests);
    const auto named = [&](std::string_view plain) { return probe.Named(plain); };
    const auto add_and_get = [&](const boost::json::object& data, Reply& reply) {
        return probe.AddAndGet(data, reply);
    };
    const std::optional<boost::json::object> found = probe.FindPlain();
    if (!found) {
        counts.skipped_routes.push_back(add_path);
        return;
    }
    const std::string& plain_text = probe.plain_text;
    ++counts.routes;
    const boost::json::object& members = *found;

    for (const auto& [key_view, first] : members) {
        const std::string key(key_view);
        // A member the plain record names takes the loose values too, but not one of its new names.
        if (probe.Skips(key, first)) continue;
        // What the record shows of the member when the add is sent `probe`; nullopt when refused.
        const auto shown_for = [&](const char* probe) -> std::optional<std::string> {
            boost::json::object data = named(plain_text);
            data[key] = boost::json::parse(probe);
            Reply reply;
            const auto got = add_and_get(data, reply);
            const boost::json::object* record = got ? RecordOf(*got) : nullptr;
            if (record == nullptr) return std::nullopt;
            return ShownText(record->if_contains(key)).value_or("");
        };
        const std::string shown_plain = ShownText(&first).value_or("");
        // Whether `probe` shows as its reading of `kind`, and otherwise than the plain record does
        // (a member the record shows as a constant is not echoed).
        const auto echoes = [&](const char* probe, SavedKind k) {
            const std::optional<std::string> reading = StrictReading(k, key, boost::json::parse(probe));
            const std::optional<std::string> got = shown_for(probe);
            return reading && got && ShowsReading(k, got, *reading) && !ShowsReading(k, shown_plain, *reading);
        };
        // The member's kind, by the probes it echoes; an integer stored as a flag shows what its
        // 0, its 1 and any other integer make of it.
        // A member shown as a number is no text or day; one shown as a text that is no number is
        // no money, integer or flag: the probes of the other kinds are left out.
        const bool shown_number = !first.is_string();
        const bool shown_text = first.is_string() && !zucommon::util::ReadMoneyText(first);
        std::optional<SavedKind> kind;
        std::optional<std::array<std::string, 3>> int_flag;
        if (!shown_number && echoes(R"("2030-5-3")", SavedKind::kDay)) {
            kind = SavedKind::kDay;
        } else if (!shown_number && echoes(R"("LVT")", SavedKind::kText)) {
            kind = SavedKind::kText;
        } else if (!shown_text) {
            if (echoes("7.25", SavedKind::kMoney)) {
                kind = SavedKind::kMoney;
            } else if (echoes("7", SavedKind::kInt)) {
                kind = SavedKind::kInt;
            } else if (const auto zero = shown_for("0"), one = shown_for("1"), seven = shown_for("7");
                       zero && one && seven && *zero != *one && IsFlagText(*zero) && IsFlagText(*one) &&
                       IsFlagText(*seven) && shown_for(R"("7")") == seven) {
                // The text "7" reads as the integer 7: an integer stored as a flag, not a flag,
                // which reads that text as no (booleans may convert to both).
                kind = SavedKind::kInt;
                int_flag = std::array<std::string, 3>{*zero, *one, *seven};
            } else if (const auto yes = shown_for("true"), no = shown_for("false");
                       yes && no && ShowsReading(SavedKind::kFlag, yes, "1") &&
                       ShowsReading(SavedKind::kFlag, no, "0")) {
                kind = SavedKind::kFlag;
            }
        }
        if (!kind) {
            counts.skipped_members.push_back(add_path + " " + key);
            continue;
        }
        ++counts.members;
        counts.covered[add_path] += " " + key;
        for (const std::string& loose : LooseValues()) {
            boost::json::object data = named(plain_text);
            const boost::json::value value = boost::json::parse(loose);
            data[key] = value;
            Reply reply;
            const auto got = add_and_get(data, reply);
            const std::string what = add_path + " " + key + "=" + loose + ": " + reply.body.substr(0, 300);
            if (!reply.envelope) {
                failures.push_back("no envelope: " + what);
                continue;
            }
            if (reply.body.find("数据库访问失败") != std::string::npos) failures.push_back("database failure: " + what);
            if (HoldsLibraryWords(reply.body)) failures.push_back("a library's words: " + what);
            if (reply.errcode != 0) {
                ++counts.refused;
                continue;
            }
            ++counts.stored;
            // A bill's `state` reads as its kind reads it: 1 or 0, whether the save audits.
            const std::optional<std::string> reading =
                key == "state" && bill != nullptr
                    ? StrictReading(SavedKind::kPosting, key, value, bill->state)
                    : StrictReading(*kind, key, value, testsupport::StateRule::kInteger, loose_text,
                                    loose_whole);
            if (!reading) {
                failures.push_back("stored a value its reader refuses: " + what);
                continue;
            }
            const boost::json::object* record = got ? RecordOf(*got) : nullptr;
            const std::optional<std::string> echoed =
                record != nullptr ? ShownText(record->if_contains(key)) : std::nullopt;
            if (int_flag) {
                const int64_t n = std::stoll(*reading);
                const std::string& want = (*int_flag)[n == 0 ? 0 : n == 1 ? 1 : 2];
                if (echoed != want)
                    failures.push_back("shows " + echoed.value_or("(nothing)") + " where the integer " + *reading +
                                       " shows " + want + ": " + what);
            } else if (!ShowsReading(*kind, echoed, *reading) &&
                       // A text read as empty shows what an empty text does (a mode's default, or
                       // the record's name where a short name falls back on it).
                       !(loose_text && *kind == SavedKind::kText && reading->empty() &&
                         (echoed == shown_for(R"("")") || ShowsName(data, echoed))))
                failures.push_back("shows " + echoed.value_or("(nothing)") + " where the strict reader reads " +
                                   *reading + ": " + what);
        }
    }
}

// The save routes of one slice that the echo walk takes: every ".add" beside a ".get".
std::vector<std::string> EchoRoutesOf(const RouteMap& table, size_t slice) {
    std::vector<std::string> adds;
    for (const auto& [path, route] : table)
        if (path.ends_with(".add") && table.count(path.substr(0, path.size() - 4) + ".get") > 0)
            adds.push_back(path);
    std::sort(adds.begin(), adds.end());
    std::vector<std::string> out;
    for (size_t i = slice; i < adds.size(); i += kSlices)
        out.push_back(adds[i]);
    return out;
}

// The pair walk: every ".add" of the table beside a ".set" and a ".get". Each member the ".get"
// shows of the route's plain record, given loose values, once in an add and once in a set of a
// plain record (sent the record's data with the member in it): both answer alike, the same refusal
// or the same stored value as the ".get" shows it. A member answers alike too when neither route
// reads it from the request: each shows what it shows for the plain record (a stamp of the user or
// of the time of the write). The record's own new name shows as "@" wherever a member repeats it
// (a record made with the new record). Each member takes kPairValuesPerMember of the loose
// values, the members of a route in turn, so that every value meets the members of every route
// and a slice stays within a few minutes on the engine.
struct PairCounts {
    size_t routes = 0, members = 0, requests = 0, alike = 0, unread = 0, expected = 0, differ = 0;
    std::vector<std::string> skipped_routes;
};

constexpr size_t kPairValuesPerMember = 3;

// What an add or a set answers of a member: its refusal, or the value the record then shows, with
// the record's new name as "@".
std::string AnswerOf(const Reply& reply, const std::optional<boost::json::value>& got, const std::string& key,
                     const std::string& name) {
    if (!reply.envelope) return "no envelope: " + reply.body.substr(0, 200);
    if (reply.errcode != 0) {
        const auto parsed = boost::json::parse(reply.body);
        const auto* m = parsed.as_object().if_contains("errmsg");
        return "refused: " + (m != nullptr && m->is_string() ? std::string(m->as_string()) : reply.body);
    }
    const boost::json::object* record = got ? RecordOf(*got) : nullptr;
    if (record == nullptr) return "stored, not shown";
    // A text stored as NULL or as the empty text reads alike.
    const auto* v = record->if_contains(key);
    if (v == nullptr || v->is_null()) return "stores ";
    std::string shown = ShownText(v).value_or(zucommon::util::ToJson(zucommon::util::Json(*v)));
    for (size_t at = shown.find(name); !name.empty() && at != std::string::npos; at = shown.find(name, at))
        shown.replace(at, name.size(), "@");
    return "stores " + shown;
}

// Where the two routes read a member apart by their own rules; `route` empty: every route.
struct ExpectedDifference {
    std::string_view route, key;
    bool (*holds)(const std::string& by_add, const std::string& by_set);
};

bool Refused(const std::string& answer, std::string_view text = {}) {
    return answer.starts_with("refused: ") && answer.find(text) != std::string::npos;
}

constexpr ExpectedDifference kExpectedDifferences[] = {
    // An add enables a record for any integer but 0, a set for the integer 1 alone.
    {{}, "state", [](const std::string& a, const std::string& s) { return a == "stores 1" && s == "stores 0"; }},
    // The tables of a retail sale follow its shop's kind, and a set never moves a sale into the
    // other tables: a shop of the other kind is refused on the set alone.
    {"/vantoq/shop_retailsale.add", "shop_id",
     [](const std::string&, const std::string& s) { return Refused(s, "的零售单不能记在零售单["); }},
    // An add stores no file id and takes its main picture from the picture step; a set stores
    // both as sent.
    {"/vantoq/goods.add", "avatar_url", [](const std::string& a, const std::string& s) {
         return a == "stores " && s.starts_with("stores ");
     }},
    {"/vantoq/goods.add", "static_file_id", [](const std::string& a, const std::string& s) {
         return a == "stores " && (s.starts_with("stores ") || Refused(s, "无效的static_file_id参数"));
     }},
    // An add without a short name takes the name; a set must be sent one.
    {{}, "abbrev", [](const std::string& a, const std::string& s) {
         return a == "stores @" && Refused(s, "不能为空");
     }},
};

bool IsExpectedDifference(const std::string& route, const std::string& key, const std::string& by_add,
                          const std::string& by_set) {
    for (const ExpectedDifference& e : kExpectedDifferences)
        if ((e.route.empty() || e.route == route) && e.key == key && e.holds(by_add, by_set)) return true;
    return false;
}

void PairWalk(const std::string& add_path, const SendFunc& send, size_t& serial, PairCounts& counts,
              std::vector<std::string>& failures) {
    const std::string base = add_path.substr(0, add_path.size() - 4);
    const std::string set_path = base + ".set", del_path = base + ".del";
    RecordProbe probe(add_path, send, serial, counts.requests);
    const std::optional<boost::json::object> members = probe.FindPlain();
    if (!members) {
        counts.skipped_routes.push_back(add_path);
        return;
    }
    ++counts.routes;
    // The name Named gave last.
    const auto last_name = [&] { return "Q" + std::to_string(serial); };
    const auto del = [&](const boost::json::value& made) {
        if (made.is_null()) return;
        ++counts.requests;
        send(del_path, R"({"id":)" + zucommon::util::ToJson(zucommon::util::Json(made)) + "}");
    };

    // The record the sets of a member change, one for each member (a set leaves a member the
    // plain data lacks as it stored it, and a member looked up by it shows that), made again when
    // a set leaves it where the ".get" no longer finds it (a shop given a mode no shop has); and
    // what the ".get" shows of it after the add and after a set of its own data.
    boost::json::object plain;
    std::string plain_name;
    boost::json::value id;
    std::optional<boost::json::value> after_add, after_set;
    const auto make_record = [&]() -> bool {
        plain = probe.Named(probe.plain_text);
        plain_name = last_name();
        Reply made;
        id = boost::json::value();
        after_add = probe.AddAndGet(plain, made, &id);
        if (!after_add || id.is_null()) {
            failures.push_back(add_path + ": the plain record was refused: " + made.body.substr(0, 200));
            return false;
        }
        boost::json::object set;
        set["id"] = id;
        set["fields"] = boost::json::array();
        set["data"] = plain;
        ++counts.requests;
        const Reply changed = send(set_path, zucommon::util::ToJson(zucommon::util::Json(set)));
        if (!changed.envelope || changed.errcode != 0) {
            failures.push_back(set_path + ": the plain record's own data was refused: " + changed.body.substr(0, 200));
            return false;
        }
        after_set = probe.Get(id);
        return true;
    };
    const Reply plain_ok{.envelope = true, .errcode = 0, .body = {}};

    std::vector<std::string> values = LooseValues();
    values.insert(values.end(), {R"("")", "null"});
    size_t turn = 0;
    for (const auto& [key_view, first] : *members) {
        const std::string key(key_view);
        if (probe.Skips(key, first)) continue;
        ++counts.members;
        if (!make_record()) return;
        for (size_t k = 0; k < kPairValuesPerMember; ++k) {
            const std::string& loose = values[(turn++) % values.size()];
            const boost::json::value value = boost::json::parse(loose);
            boost::json::object data = probe.Named(probe.plain_text);
            const std::string add_name = last_name();
            data[key] = value;
            Reply added;
            boost::json::value added_id;
            const auto added_record = probe.AddAndGet(data, added, &added_id);
            const std::string by_add = AnswerOf(added, added_record, key, add_name);
            // What the add made goes before the set, which may name what only one record may name
            // (a source bill received once).
            if (added.envelope && added.errcode == 0) del(added_id);

            boost::json::object set;
            set["id"] = id;
            set["fields"] = boost::json::array();
            set["data"] = plain;
            set["data"].as_object()[key] = value;
            ++counts.requests;
            const Reply changed = send(set_path, zucommon::util::ToJson(zucommon::util::Json(set)));
            std::optional<boost::json::value> set_record;
            if (changed.envelope && changed.errcode == 0) set_record = probe.Get(id);
            const std::string by_set = AnswerOf(changed, set_record, key, plain_name);
            const bool record_gone = changed.envelope && changed.errcode == 0 &&
                                     (!set_record || RecordOf(*set_record) == nullptr);
            if (by_add == by_set) {
                ++counts.alike;
            } else if (by_add == AnswerOf(plain_ok, after_add, key, plain_name) &&
                       by_set == AnswerOf(plain_ok, after_set, key, plain_name)) {
                ++counts.unread;
            } else if (IsExpectedDifference(add_path, key, by_add, by_set)) {
                ++counts.expected;
            } else {
                ++counts.differ;
                failures.push_back(add_path + " / .set " + key + "=" + loose + ": the add " + by_add +
                                   ", the set " + by_set);
            }
            // A state the set was sent may have audited the record, which no later set changes.
            if ((record_gone || key == "state") && !make_record()) return;
        }
    }
}

// The routes of one slice that the pair walk takes.
std::vector<std::string> PairRoutesOf(const RouteMap& table, size_t slice) {
    std::vector<std::string> out;
    for (const std::string& add : EchoRoutesOf(table, slice))
        if (table.count(add.substr(0, add.size() - 4) + ".set") > 0) out.push_back(add);
    return out;
}

// A slice of the pair walk is a suite and a shard of its own.
template <class SliceIndex>
class PairWalkTsql : public ExtremeValuesTsql {};
TYPED_TEST_SUITE(PairWalkTsql, AllSlices);

TYPED_TEST(PairWalkTsql, EveryAddAndItsSetTakeAMemberAlike) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = this->NewSession();
    const SendFunc send = [&](const std::string& path, const std::string& body) {
        return this->Send(path, table.at(path), body, session);
    };
    // The server's clock stands still: a time the server stamps on a write (a retail sale's bill
    // time) is the same on the add and on the set.
    const auto now = std::chrono::system_clock::now();
    httpbase::SetGateClockForTest([now] { return now; });
    PairCounts counts;
    std::vector<std::string> failures;
    size_t serial = 100000 * (TypeParam::value + 1) + 50000;
    for (const std::string& path : PairRoutesOf(table, TypeParam::value))
        PairWalk(path, send, serial, counts, failures);
    httpbase::SetGateClockForTest({});
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    std::printf(
        "pair walk, slice %zu of %zu: %zu routes, %zu members, %zu requests, %zu alike, %zu read by "
        "neither, %zu apart by their rules, %zu differ, %zu routes skipped:",
        TypeParam::value + 1, kSlices, counts.routes, counts.members, counts.requests, counts.alike,
        counts.unread, counts.expected, counts.differ, counts.skipped_routes.size());
    for (const std::string& r : counts.skipped_routes)
        std::printf(" %s", r.c_str());
    std::printf("\n");
}

TYPED_TEST(LooseValuesWalkTsql, EverySaveShowsWhatTheStrictReaderOfEachMemberReads) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = this->NewSession();
    const auto send = [&](const std::string& path, const std::string& body) {
        return this->Send(path, table.at(path), body, session);
    };
    EchoCounts counts;
    std::vector<std::string> failures;
    size_t serial = 100000 * (TypeParam::value + 1);
    for (const std::string& path : EchoRoutesOf(table, TypeParam::value))
        EchoWalk(path, send, serial, counts, failures);
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    std::printf("echo walk, slice %zu of %zu: %zu routes, %zu members, %zu requests, %zu stored and compared, "
                "%zu refused, %zu members not echoed, %zu routes skipped:",
                TypeParam::value + 1, kSlices, counts.routes, counts.members, counts.requests, counts.stored,
                counts.refused, counts.skipped_members.size(), counts.skipped_routes.size());
    for (const std::string& r : counts.skipped_routes)
        std::printf(" %s", r.c_str());
    for (const auto& [path, keys] : counts.covered)
        std::printf("\n  %s:%s", path.c_str(), keys.c_str());
    std::printf("\n");
}

// Every list route with its rows read both ways: as JSON values and written into the reply as the
// cursor gives them. The replies must be byte-equal (run tags aside, which differ from run to
// run): a whole run, a first page and a further page of it.
template <class SliceIndex>
class RowsBodyWalkTsql : public ExtremeValuesTsql {
protected:
    struct Walked {
        int lists = 0;
        int with_rows = 0;
        int further_pages = 0;
    };

    static std::string SendAs(const std::string& path, const Handler& route, const std::string& body,
                              const std::string& session, bool as_values) {
        services::SetPageRowsAsValuesForTest(as_values);
        const Reply reply = Send(path, route, body, session);
        services::SetPageRowsAsValuesForTest(false);
        return reply.body;
    }

    static std::string WithoutTags(const std::string& reply) {
        static const std::regex tag("[0-9a-fA-F]{32}");
        return std::regex_replace(reply, tag, "<tag>");
    }

    // The lists at every kSlices-th place of the sorted list routes.
    static Walked WalkLists(size_t slice) {
        const RouteMap table = BuildPostTable(handler::AllPostTables());
        std::vector<std::string> lists;
        for (const auto& [path, unused] : table)
            if (path.ends_with(".list")) lists.push_back(path);
        std::sort(lists.begin(), lists.end());
        const std::string session = NewSession();
        Walked walked;
        for (size_t i = slice; i < lists.size(); i += kSlices) {
            const std::string& path = lists[i];
            const Handler& route = table.at(path);
            ++walked.lists;
            const auto both = [&](const std::string& body) {
                const std::string values = SendAs(path, route, body, session, true);
                const std::string written = SendAs(path, route, body, session, false);
                EXPECT_EQ(WithoutTags(written), WithoutTags(values)) << path << " " << body;
                return written;
            };
            both(R"({"limit":-1})");
            boost::system::error_code ec;
            const auto first = boost::json::parse(both(R"({"limit":2})"), ec);
            if (ec || !first.is_object()) continue;
            const auto* data = first.as_object().if_contains("data");
            const auto* extra = first.as_object().if_contains("extra");
            if (data == nullptr || !data->is_array() || data->as_array().empty()) continue;
            ++walked.with_rows;
            if (extra == nullptr || !extra->is_object()) continue;
            const auto* tag = extra->as_object().if_contains("rpttag");
            const auto* count = extra->as_object().if_contains("rptcount");
            if (tag == nullptr || !tag->is_string() || count == nullptr || !count->is_int64() ||
                count->as_int64() <= 4)
                continue;
            // A further page short of the end, so that neither read drops the run.
            ++walked.further_pages;
            both(R"({"rpttag":")" + std::string(tag->as_string()) + R"(","offset":2,"limit":2})");
        }
        return walked;
    }
};
TYPED_TEST_SUITE(RowsBodyWalkTsql, AllSlices);

TYPED_TEST(RowsBodyWalkTsql, EveryListRepliesTheSameBytesWhenItsRowsAreWrittenAsFetched) {
    const auto walked = this->WalkLists(TypeParam::value);
    EXPECT_GT(walked.with_rows, 0);
    EXPECT_GT(walked.further_pages, 0);
    std::printf("lists %d, with rows %d, further pages %d\n", walked.lists, walked.with_rows,
                walked.further_pages);
}

}  // namespace
}  // namespace httpsrv::vantoq
