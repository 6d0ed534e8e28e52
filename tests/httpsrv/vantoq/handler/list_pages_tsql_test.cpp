// Paging of the lists through their routes on the T-SQL engine: over the generator's small data
// set, every page of a run read with a small limit gives the rows of one large page, in order,
// none twice and none missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/dbutil/names.h"
#include "common/dbutil/sql_script.h"
#include "httpsrv/vantoq/handler/post_handlers.h"
#include "scale_data.h"
#include "support/handler_tsql_fixture.h"
#include "support/list_pages.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq {
namespace {

using zucommon::util::JsonObject;

class ListPagesTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure() || filled_) return;
        filled_ = true;
        common::dbutil::RunSqlScript(Db(), erpscale::ScaleDataSql(erpscale::NamedSize("tiny"), "vantoq"));
        // Every right, so that each list shows all its rows and columns.
        Db().Exec("update dbo.[Right] set SuperPower = 1 where UserNo = ?",
                  std::string(erpscale::kScaleUser));
        Db().Exec("update " + App("ztuser") + " set isadmin = 1 where id = ?",
                  std::string(erpscale::kScaleUser));
    }
    static const RouteMap& Routes() {
        static const RouteMap routes = handler::PostHandlers();
        return routes;
    }
    static JsonObject Call(const std::string& path, const std::string& body) {
        return PostRoute(Routes().at(path), body, "", "/vantoq" + path).envelope;
    }

    struct Case {
        const char* path;
        const char* body;  // the first page's request, without the paging keys
        testsupport::RunAtEnd at_end = testsupport::RunAtEnd::kKept;
    };

    // Reads each list once with a page that holds every row, then page by page with a limit that
    // makes at least three pages, and compares.
    static void ExpectPagesReadTheRun(std::initializer_list<Case> cases) {
        LogIn(erpscale::kScaleUser);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            const std::string body(c.body);
            const std::string tail = body.size() > 2 ? "," + body.substr(1) : std::string("}");
            const auto whole = Call(c.path, R"({"rpttag":"","offset":0,"limit":10000)" + tail);
            ASSERT_EQ(whole.at("errcode").as_int64(), 0) << zucommon::util::ToJson(whole);
            const auto& all = whole.at("data").as_array();
            ASSERT_GE(all.size(), 3u) << "too few rows to page";
            EXPECT_EQ(whole.at("extra").at("rptcount").as_int64(), static_cast<int64_t>(all.size()));
            const int limit = std::max<int>(1, static_cast<int>(all.size() - 1) / 3);
            const auto run = testsupport::ReadAllPageRows(
                [&](const std::string& b) { return Call(c.path, b); }, body, limit, c.at_end);
            const auto& pages = run.rows;
            // The last page leaves the run's table as the list's rule says.
            EXPECT_EQ(
                Db().QueryScalar("select case when object_id(?, 'U') is null then 'gone' else 'kept' end",
                                 common::dbutil::RptDataTableName(run.rpttag)),
                c.at_end == testsupport::RunAtEnd::kKept ? "kept" : "gone");
            ASSERT_EQ(pages.size(), all.size());
            for (size_t i = 0; i < pages.size(); ++i)
                EXPECT_EQ(zucommon::util::ToJson(pages[i]), zucommon::util::ToJson(all[i]))
                    << "row " << i + 1;
        }
    }
    static inline bool filled_ = false;
};

constexpr const char* kAllDates = R"({"filter":{"date_type":"all"}})";

TEST_F(ListPagesTsql, MasterAndDictionaryListsPage) {
    ExpectPagesReadTheRun({
        {"/brand.list", "{}"},
        {"/customer.list", "{}"},
        {"/warehouse.list", "{}"},
        {"/warehouse_v2.list", "{}", testsupport::RunAtEnd::kGone},
        {"/goods.list", "{}"},
        {"/goods_base_category.list", "{}"},
        {"/goods_base_color.list", "{}"},
        {"/goods_base_season.list", "{}"},
        {"/goods_base_size_group.list", "{}"},
        {"/goods_base_year.list", "{}"},
        {"/unaudit_bill_type.list", "{}"},
    });
}

TEST_F(ListPagesTsql, BillListsPage) {
    ExpectPagesReadTheRun({
        {"/sale_outbound.list", kAllDates},
        {"/company_sale_outbound.list", kAllDates},
    });
}

TEST_F(ListPagesTsql, WholesaleReportsPage) {
    ExpectPagesReadTheRun({
        {"/rpt_pf_goods_best_sellers.list", kAllDates},
        {"/rpt_pf_goods_psi.list", kAllDates},
        {"/rpt_pf_goods_unsalable.list", kAllDates},
        {"/rpt_pf_profit_by_brand.list", kAllDates},
        {"/rpt_pf_profit_by_customer.list", kAllDates},
        {"/rpt_pf_profit_by_goods.list", kAllDates},
        {"/rpt_pf_sales_analyse_by_brand.list", kAllDates},
        {"/rpt_pf_sales_analyse_by_customer.list", kAllDates},
        {"/rpt_pf_sales_analyse_by_goods.list", kAllDates},
        {"/rpt_pf_sales_detail_by_brand.list", kAllDates},
        {"/rpt_pf_sales_detail_by_goods.list", kAllDates},
        {"/rpt_wholesales_bill_goods_track.list", kAllDates},
        {"/rpt_pfgoods_overview.list", kAllDates, testsupport::RunAtEnd::kGone},
    });
}

}  // namespace
}  // namespace httpsrv::vantoq
