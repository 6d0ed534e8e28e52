// Every list and report of the main API on the T-SQL engine, each filter its list declares sent
// with a value that no row matches: over the list data set, where the unfiltered run has rows,
// the filtered run must count other rows than the unfiltered one (or, in a report of a row per
// goods or shop, show other figures), or be refused in the server's own words. A filter whose run
// shows what the unfiltered one shows never reached its procedure's terms. The lists are found, and their filters read, from the runs the routes make
// (services::ListFilterTrace), so that a list added later is walked too.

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
           shaping = 0, dropped = 0;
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
            ListRun base;
            {
                services::ListFilterTrace trace;
                base = Send(path, BodyWith(""));
                if (trace.runs() == 0) continue;
                filters = trace.filters();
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
            "%zu filters: %zu change the count, %zu refused, %zu shape rows, %zu dropped\n",
            slice, t.routes, t.lists, t.base_refused, t.no_rows, t.filters, t.changed, t.refused, t.shaping,
            t.dropped);
        for (const std::string& f : failures)
            ADD_FAILURE() << f;
    }

    static inline bool filled_ = false;
};

template <class SliceIndex>
class DeclaredFiltersWalkTsql : public DeclaredFiltersTsql {};
TYPED_TEST_SUITE(DeclaredFiltersWalkTsql, testsupport::SliceTypes<kSlices>);

TYPED_TEST(DeclaredFiltersWalkTsql, EveryDeclaredFilterChangesTheCountOrIsRefused) {
    this->WalkSlice(TypeParam::value);
}

}  // namespace
}  // namespace httpsrv::vantoq::declared_filters
