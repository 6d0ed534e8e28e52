// Every list route of the POST table on the T-SQL engine, its rows read both ways: as JSON values
// and written into the reply as the cursor gives them. The replies must be byte-equal (run tags
// aside, which differ from run to run): a whole run, a first page and a further page of it.
// The lists are walked in slices, each a suite of its own, as the other walks are.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <boost/json/parse.hpp>

#include "common/dbutil/background.h"
#include "httpsrv/context.h"
#include "httpsrv/httputil/session.h"
#include "httpsrv/route_table.h"
#include "httpsrv/vantoq/handler/post_handlers.h"
#include "scale_data.h"
#include "services/list_def.h"
#include "support/scale_data_fixture.h"
#include "support/slice_types.h"
#include "zucommon/util/uuid.h"

namespace httpsrv::vantoq {
namespace {

constexpr size_t kListSlices = VANTOQ_WALK_SLICES;

class RowsBodyTsql : public testsupport::ScaleDataTsqlTest {
protected:
    static void SetUpTestSuite() {
        ScaleDataTsqlTest::SetUpTestSuite();
        filled_ = false;
    }

    void SetUp() override {
        ScaleDataTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        if (filled_) return;
        filled_ = true;
        FillScaleData();
    }

    void TearDown() override {
        services::SetPageRowsAsValuesForTest(false);
        common::dbutil::SetDbBackgroundForTest({});
        ScaleDataTsqlTest::TearDown();
    }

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

    static std::string Send(const std::string& path, const Handler& route, const std::string& body,
                            const std::string& session, bool as_values) {
        services::SetPageRowsAsValuesForTest(as_values);
        std::vector<httpsrv::Header> headers{
            {"Content-Type", "application/json"},
            {"Cookie", std::string(httpsrv::httputil::kSessionCookie) + "=" + session}};
        httpsrv::Context ctx("POST", path, std::move(headers), body, "10.1.2.3:5555");
        route.invoke(ctx);
        services::SetPageRowsAsValuesForTest(false);
        return ctx.ReplyBody();
    }

    // Run tags and the tables named after them differ from run to run.
    static std::string WithoutTags(const std::string& reply) {
        static const std::regex tag("[0-9a-fA-F]{32}");
        return std::regex_replace(reply, tag, "<tag>");
    }

    struct Walked {
        int lists = 0;
        int with_rows = 0;
        int further_pages = 0;
    };

    // The lists at every kListSlices-th place of the sorted list routes.
    static std::vector<std::string> ListsOf(const RouteMap& table, size_t slice) {
        std::vector<std::string> lists;
        for (const auto& [path, unused] : table)
            if (path.ends_with(".list")) lists.push_back(path);
        std::sort(lists.begin(), lists.end());
        std::vector<std::string> out;
        for (size_t i = slice; i < lists.size(); i += kListSlices)
            out.push_back(lists[i]);
        return out;
    }

    static Walked WalkSlice(size_t slice) {
        const RouteMap table = BuildPostTable(handler::AllPostTables());
        const std::string session = NewSession();
        Walked walked;
        for (const std::string& path : ListsOf(table, slice)) {
            const Handler& route = table.at(path);
            ++walked.lists;
            const auto both = [&](const std::string& body) {
                const std::string values = Send(path, route, body, session, true);
                const std::string written = Send(path, route, body, session, false);
                EXPECT_EQ(WithoutTags(written), WithoutTags(values)) << path << " " << body;
                return written;
            };
            both(R"({"limit":-1})");
            const std::string first = both(R"({"limit":2})");
            boost::system::error_code ec;
            const auto parsed = boost::json::parse(first, ec);
            if (ec || !parsed.is_object()) continue;
            const auto* data = parsed.as_object().if_contains("data");
            const auto* extra = parsed.as_object().if_contains("extra");
            if (data == nullptr || !data->is_array() || data->as_array().empty()) continue;
            ++walked.with_rows;
            const auto* tag = extra != nullptr && extra->is_object() ? extra->as_object().if_contains("rpttag")
                                                                     : nullptr;
            const auto* count = extra != nullptr && extra->is_object() ? extra->as_object().if_contains("rptcount")
                                                                       : nullptr;
            if (tag == nullptr || !tag->is_string() || count == nullptr || !count->is_int64() ||
                count->as_int64() <= 4)
                continue;
            // A further page that does not reach the end, so that neither read drops the run.
            ++walked.further_pages;
            both(R"({"rpttag":")" + std::string(tag->as_string()) + R"(","offset":2,"limit":2})");
        }
        return walked;
    }

    static inline bool filled_ = false;
};

template <class SliceIndex>
class RowsBodyWalkTsql : public RowsBodyTsql {};
TYPED_TEST_SUITE(RowsBodyWalkTsql, testsupport::SliceTypes<kListSlices>);

TYPED_TEST(RowsBodyWalkTsql, EveryListRepliesTheSameBytesWhenItsRowsAreWrittenAsFetched) {
    const auto walked = this->WalkSlice(TypeParam::value);
    // The walk reads lists that have rows, and further pages of them.
    EXPECT_GT(walked.lists, 0);
    EXPECT_GT(walked.with_rows, 0);
    EXPECT_GT(walked.further_pages, 0);
    std::printf("lists %d, with rows %d, further pages %d\n", walked.lists, walked.with_rows,
                walked.further_pages);
}

}  // namespace
}  // namespace httpsrv::vantoq
