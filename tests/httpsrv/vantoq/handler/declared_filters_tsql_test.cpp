// Every list and report of the main API on the T-SQL engine, each filter its list declares sent
// with a value that no row matches: over the list data set, where the unfiltered run has rows,
// the filtered run must count other rows than the unfiltered one (or, in a report of a row per
// goods or shop, show other figures), or be refused in the server's own words; a bound the
// list's period rule writes over the client's (under "all", the begin) is listed with the rule
// instead, and must leave the run as it was. A filter whose run shows what the unfiltered one
// shows never reached its procedure's terms. An id list sent as an empty object runs as unfiltered. The lists
// are found, and their filters read, from the runs the routes make (services::ListFilterTrace), so that a
// list added later is walked too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "httpsrv/vantoq/handler/all_post_routes.h"
#include "httpsrv/vantoq/handler/list_data_fixture.h"
#include "scale_data.h"
#include "services/rpt_runner.h"
#include "support/slice_types.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::declared_filters {
namespace {

using zucommon::util::JsonObject;

constexpr size_t kSlices = 8;

// The routes that may run a list: lists, reports, overviews and their details.
bool MayList(std::string_view path) {
    return path.ends_with(".list") || path.ends_with(".detail") || path.find(".overview") != std::string_view::npos;
}

std::string Text(const JsonObject& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
}

std::string KeyOf(const JsonObject& def) {
    const std::string key = Text(def, "key");
    return key.empty() ? Text(def, "param") : key;
}

// The values, as JSON texts, that match no row of the data set for a filter of this declaration;
// the probe passes when one of them changes the count. A number may be a code of a few values
// ("state": 0 or 1, -1 for all), so a number is probed as those and as one that no row has. A
// switch (bool) is probed both ways.
std::vector<std::string> NoMatchValues(const JsonObject& def) {
    const std::string type = Text(def, "param_type");
    const std::string key = KeyOf(def);
    if (type == "date") {
        const bool begins = key.find("begin") != std::string::npos || key.find("start") != std::string::npos ||
                            key.find("from") != std::string::npos;
        return {begins ? R"("2099-12-31")" : R"("1990-01-02")"};
    }
    if (type == "string_slice") return {R"(["ZX9999999"])"};
    if (type == "bool") return {"true", "false"};
    if (type == "string" || type.empty()) return {R"("ZX9999999")"};
    return {"918273", "0", "1", "2"};
}

// The filter members that choose how rows are ordered, grouped or shown, not which rows: a value
// of them that no row has leaves the rows as they are by design. So do the pick modes of the bill
// lists ("for": a fixed word, any other lists as without it), the bill a pick list takes back in
// (exclude_<kind>_id: none taken back changes nothing), the day a track's period holds to
// (date_scope), the switch that takes the server's own companies in as customers (the data set has
// none) and the bounds of a comparison period (shangqi, tongqi: its figures stand beside the rows,
// and one without bills shows what none shows).
bool ShapesRows(std::string_view key) {
    constexpr std::string_view keys[] = {"display_mode", "order_type", "date_type", "order_rule",
                                         "sum_type",     "goods_show", "size_horz", "for",
                                         "date_scope",   "include_self_customer"};
    return key.starts_with("exclude_") || key.find("shangqi") != std::string_view::npos ||
           key.find("tongqi") != std::string_view::npos ||
           std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

struct ListRun {
    int64_t errcode = -1;
    std::string errmsg;
    std::optional<int64_t> count;
    std::string rows;  // the page's rows and the run's totals, as JSON text
    std::string body;
};

struct Tally {
    size_t routes = 0, lists = 0, base_refused = 0, no_rows = 0, filters = 0, changed = 0, refused = 0,
           shaping = 0, replaced = 0, dropped = 0, empty_objects = 0;
};

class DeclaredFiltersTsql : public testsupport::ListDataTsqlTest {
protected:
    static void SetUpTestSuite() {
        ListDataTsqlTest::SetUpTestSuite();
        filled_ = false;
    }
    void SetUp() override {
        ListDataTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure() || filled_) return;
        filled_ = true;
        FillListData();
    }

    static std::string BodyWith(const std::string& member) {
        return R"({"rpttag":"","reset":true,"offset":0,"limit":100,"filter":{"date_type":"all")" +
               (member.empty() ? std::string() : "," + member) + "}}";
    }

    static ListRun Send(const std::string& path, const std::string& body) {
        const auto answer = PostRoute(testsupport::AllPostRoutes().at(path), body, "", "/vantoq" + path);
        ListRun run;
        run.body = answer.body.substr(0, 300);
        if (answer.envelope.empty()) return run;
        run.errcode = answer.errcode();
        run.errmsg = answer.errmsg();
        if (const auto* extra = answer.envelope.if_contains("extra"); extra != nullptr && extra->is_object())
            if (const auto* n = extra->as_object().if_contains("rptcount"); n != nullptr && n->is_int64())
                run.count = n->as_int64();
        if (const auto* data = answer.envelope.if_contains("data"); data != nullptr)
            run.rows = zucommon::util::ToJson(*data);
        if (const auto* extra = answer.envelope.if_contains("extra"); extra != nullptr && extra->is_object())
            if (const auto* total = extra->as_object().if_contains("total"); total != nullptr)
                run.rows += zucommon::util::ToJson(*total);
        return run;
    }

    // The walk of one slice of the routes that may list.
    static void WalkSlice(size_t slice) {
        LogIn(erpscale::kScaleUser);
        std::vector<std::string> paths;
        for (const auto& [path, route] : testsupport::AllPostRoutes())
            if (MayList(path)) paths.push_back(path);
        std::sort(paths.begin(), paths.end());
        Tally t;
        std::vector<std::string> failures;
        for (size_t i = slice; i < paths.size(); i += kSlices) {
            const std::string& path = paths[i];
            ++t.routes;
            std::vector<JsonObject> filters;
            std::map<std::string, std::string> replaced;  // bounds the list's period rule replaces
            ListRun base;
            {
                services::ListFilterTrace trace;
                base = Send(path, BodyWith(""));
                if (trace.runs() == 0) continue;
                filters = trace.filters();
                replaced = trace.replaced();
            }
            ++t.lists;
            if (base.errcode != 0) {
                ++t.base_refused;
                std::printf("  %s: unfiltered run refused: %s\n", path.c_str(), base.errmsg.c_str());
                continue;
            }
            if (!base.count || *base.count == 0) {
                ++t.no_rows;
                std::printf("  %s: no rows unfiltered\n", path.c_str());
                continue;
            }
            // Rows that differ from run to run (a time of the run) leave the count alone to judge.
            const bool same_rows = Send(path, BodyWith("")).rows == base.rows;
            for (const JsonObject& def : filters) {
                const std::string key = KeyOf(def);
                const std::vector<std::string> values = NoMatchValues(def);
                ++t.filters;
                if (ShapesRows(key)) {
                    ++t.shaping;
                    continue;
                }
                // A bound that the period of "all" writes over whatever the client sent: the
                // client's value is not read, by the list's own rule, so a day that matches no row
                // and one that does not exist leave the run as it was.
                if (const auto it = replaced.find(key); it != replaced.end()) {
                    ++t.replaced;
                    std::printf("  %s %s: replaced by the period (%s)\n", path.c_str(), key.c_str(),
                                it->second.c_str());
                    for (const std::string value : {values.front(), std::string(R"("2026-02-30")")}) {
                        const ListRun run = Send(path, BodyWith("\"" + key + "\":" + value));
                        if (run.errcode != 0 || run.count != base.count)
                            failures.push_back(
                                path + " " + key + "=" + value + ": the period replaces it, yet " +
                                (run.errcode != 0 ? run.errmsg
                                                  : "rptcount " + std::to_string(run.count.value_or(-1)) +
                                                        " against " + std::to_string(*base.count)));
                    }
                    continue;
                }
                // An empty object names no ids: a list filter reads it as none, as the unfiltered run.
                if (Text(def, "param_type") == "string_slice") {
                    ++t.empty_objects;
                    const ListRun run = Send(path, BodyWith("\"" + key + "\":{}"));
                    if (run.errcode != 0 || run.count != base.count)
                        failures.push_back(path + " " + key + "={}: " +
                                           (run.errcode != 0
                                                ? run.body
                                                : "rptcount " + std::to_string(run.count.value_or(-1)) +
                                                      " against " + std::to_string(*base.count)));
                }
                bool answered = false;
                std::string seen;
                for (const std::string& value : values) {
                    const ListRun run = Send(path, BodyWith("\"" + key + "\":" + value));
                    if (run.errmsg.find("数据库访问失败") != std::string::npos || run.errcode < 0) {
                        failures.push_back(path + " " + key + "=" + value + ": " + run.body);
                        answered = true;
                        break;
                    }
                    if (run.errcode != 0) {
                        ++t.refused;
                        answered = true;
                        break;
                    }
                    // A report of a row per goods or shop shows the filter in its figures.
                    if ((run.count && *run.count != *base.count) || (same_rows && run.rows != base.rows)) {
                        ++t.changed;
                        answered = true;
                        break;
                    }
                    seen += " " + value + "→" + (run.count ? std::to_string(*run.count) : "no rptcount");
                }
                if (answered) continue;
                ++t.dropped;
                failures.push_back(path + " " + key + " (" + Text(def, "param_type") + "): rptcount " +
                                   std::to_string(*base.count) + " unfiltered," + seen);
            }
        }
        std::printf(
            "declared filters, slice %zu: %zu routes, %zu lists (%zu refused unfiltered, %zu without rows), "
            "%zu filters: %zu change the count, %zu refused, %zu shape rows, %zu replaced by the period, "
            "%zu dropped; %zu id lists sent as {}\n",
            slice, t.routes, t.lists, t.base_refused, t.no_rows, t.filters, t.changed, t.refused, t.shaping,
            t.replaced, t.dropped, t.empty_objects);
        for (const std::string& f : failures)
            ADD_FAILURE() << f;
    }

    static inline bool filled_ = false;
};

// The bounds a client sends beside the period word, on a list of each period rule: a bound the
// period writes (the begin always, the end where the period has one; both on the lists whose
// period replaces the client's bounds set or not) is not read, so a day that matches no row or
// does not exist leaves the run as it was; the end the period leaves to the client is read as a
// day, refused when it does not exist, and narrows the run.
TEST_F(DeclaredFiltersTsql, ThePeriodBindsTheBoundsAsEachListsRuleSays) {
    LogIn(erpscale::kScaleUser);
    const struct {
        const char* path;
        const char* begin;
        const char* end;
        bool end_kept;  // under "all" the client's end stays
    } lists[] = {
        {"/sale_outbound.list", "bill_begin", "bill_end", false},
        {"/sale_inbound_return.list", "bill_begin", "bill_end", false},
        {"/purchase_inbound.list", "bill_begin", "bill_end", true},
        {"/receipt.list", "bill_begin", "bill_end", true},
        {"/rpt_pf_profit_by_goods.list", "billdate_begin", "billdate_end", true},
    };
    const std::string custom =
        R"({"rpttag":"","reset":true,"offset":0,"limit":100,"filter":{"date_type":"custom",)"
        R"("begin_date":"2025-11-01","end_date":"2025-12-31")";
    const auto with = [](const std::string& head, const std::string& member) {
        return head + (member.empty() ? "" : "," + member) + "}}";
    };
    const auto count = [](const ListRun& run) {
        return run.errcode != 0 ? "refused \"" + run.errmsg + "\"" : std::to_string(run.count.value_or(-1));
    };
    const std::string all = R"({"rpttag":"","reset":true,"offset":0,"limit":100,"filter":{"date_type":"all")";
    for (const auto& l : lists) {
        SCOPED_TRACE(l.path);
        const std::string b = std::string("\"") + l.begin + "\":", e = std::string("\"") + l.end + "\":";
        const ListRun base = Send(l.path, with(all, ""));
        ASSERT_EQ(base.errcode, 0) << base.body;
        const ListRun period = Send(l.path, with(custom, ""));
        ASSERT_EQ(period.errcode, 0) << period.body;
        std::string table = std::string("  ") + l.path + ": all " + count(base) +
                            ", custom 2025-11-01..12-31 " + count(period);
        const auto same = [&](const std::string& head, const ListRun& as, const std::string& member) {
            const ListRun run = Send(l.path, with(head, member));
            EXPECT_EQ(run.errcode, 0) << member << ": " << run.body;
            EXPECT_EQ(run.count, as.count) << member;
            table += "; " + std::string(head == all ? "all" : "custom") + " + " + member + " " + count(run);
        };
        same(all, base, b + R"("2099-12-31")");
        same(all, base, b + R"("2026-02-30")");
        same(custom, period, e + R"("2025-11-02")");
        same(custom, period, b + R"("2025-12-31")");
        same(custom, period, e + R"("2026-02-30")");
        if (l.end_kept) {
            const ListRun bad = Send(l.path, with(all, e + R"("2026-02-30")"));
            EXPECT_EQ(bad.errmsg, std::string("无效的日期格式: ") + l.end) << bad.body;
            const ListRun kept = Send(l.path, with(all, e + R"("1990-01-02")"));
            EXPECT_EQ(kept.errcode, 0) << kept.body;
            if (base.count.value_or(0) > 0) EXPECT_NE(kept.count, base.count);
            table += "; all + end 2026-02-30 " + count(bad) + "; all + end 1990-01-02 " + count(kept);
        } else {
            same(all, base, e + R"("2026-02-30")");
            same(all, base, e + R"("1990-01-02")");
        }
        std::printf("%s\n", table.c_str());
    }
}

template <class SliceIndex>
class DeclaredFiltersWalkTsql : public DeclaredFiltersTsql {};
TYPED_TEST_SUITE(DeclaredFiltersWalkTsql, testsupport::SliceTypes<kSlices>);

TYPED_TEST(DeclaredFiltersWalkTsql, EveryDeclaredFilterChangesTheCountOrIsRefused) {
    this->WalkSlice(TypeParam::value);
}

}  // namespace
}  // namespace httpsrv::vantoq::declared_filters
