// Paging of the lists through their routes on the T-SQL engine: over the generator's small data
// set, every page of a run read with a small limit gives the rows of one large page, in order,
// none twice and none missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/dbutil/names.h"
#include "httpsrv/vantoq/handler/all_post_routes.h"
#include "httpsrv/vantoq/handler/list_data_fixture.h"
#include "httpsrv/vantoq/handler/post_handlers.h"
#include "scale_data.h"
#include "support/list_pages.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq {
namespace {

using zucommon::util::JsonObject;

// Reads each list twice through its route, once as one large page and once in small pages, and
// expects the same rows in the same order. A test hands its cases to the list overload of
// ExpectPagesReadTheRun, which logs in once and passes each case to the single-case overload; that
// one posts through Call and compares rows as JSON text. The tests only read, so they share one
// data set, filled by the first test that gets through SetUp and guarded by filled_. The fill must
// come first, since a list with fewer than three rows fails its case.
class ListPagesTsql : public testsupport::ListDataTsqlTest {
protected:
    void SetUp() override {
        ListDataTsqlTest::SetUp();
        // gtest comes back here even when the base SetUp has skipped or failed the test, so both
        // states are asked before anything is written.
        if (IsSkipped() || HasFatalFailure() || filled_) return;
        // Set before the fill, not after it: a fill that stops at a failed assertion is then not
        // run again by the next test over the rows it has already written.
        filled_ = true;
        FillListData();
    }
    // A path that is not registered makes at() throw, so a misspelt route fails its test instead
    // of passing for an empty list. Only the reply's JSON envelope is handed on.
    static JsonObject Call(const std::string& path, const std::string& body) {
        return PostRoute(testsupport::AllPostRoutes().at(path), body, "", "/vantoq" + path).envelope;
    }

    // The defaults fit a list that keeps its run's table and numbers its rows, so a case names
    // only its departures from that.
    struct Case {
        const char* path;
        const char* body;  // the first page's request, without the paging keys
        testsupport::RunAtEnd at_end = testsupport::RunAtEnd::kKept;
        testsupport::RowPlace place = testsupport::RowPlace::kNumbered;
    };

    // Reads the list once with a page that holds every row, then page by page with a limit that
    // makes at least three pages, and compares.
    static void ExpectPagesReadTheRun(const Case& c) {
        const std::string body(c.body);
        // Splices the case's keys behind the paging keys by trading the opening brace for a comma:
        // {"filter":{}} becomes ,"filter":{}} and closes the object begun in the header. An empty
        // {} has no keys to carry over and gives just the closing brace, as a comma before it
        // would not be valid JSON.
        const std::string tail = body.size() > 2 ? "," + body.substr(1) : std::string("}");
        // The limit of 10000 stands for "all rows"; a list that outgrew it would show up below,
        // where the page's size must equal the rptcount of the whole run.
        const auto whole = Call(c.path, R"({"rpttag":"","offset":0,"limit":10000)" + tail);
        ASSERT_EQ(whole.at("errcode").as_int64(), 0) << zucommon::util::ToJson(whole);
        const auto& all = whole.at("data").as_array();
        ASSERT_GE(all.size(), 3u) << "too few rows to page";
        EXPECT_EQ(whole.at("extra").at("rptcount").as_int64(), static_cast<int64_t>(all.size()));
        // Taking one row off before the division leaves a remainder for a last page: 10 rows give
        // limit 3 and pages of 3, 3, 3 and 1. With 3 rows the division gives 0, which is raised to
        // 1 and makes three pages.
        const int limit = std::max<int>(1, static_cast<int>(all.size() - 1) / 3);
        // The helper takes the body without paging keys. Its rpttag is needed afterwards to look
        // for the run's table and to ask for a page behind the last one.
        const auto run = testsupport::ReadAllPageRows([&](const std::string& b) { return Call(c.path, b); },
                                                      body, limit, c.at_end, c.place);
        // The last page leaves the run's table as the list's rule says.
        EXPECT_EQ(Db().QueryScalar("select case when object_id(?, 'U') is null then 'gone' else 'kept' end",
                                   common::dbutil::RptDataTableName(run.rpttag)),
                  c.at_end == testsupport::RunAtEnd::kKept ? "kept" : "gone");
        // A page asked for after the run has gone answers as an expired run.
        if (c.at_end == testsupport::RunAtEnd::kGone) {
            // The offset equals the row count, the first position behind the run. Where the table
            // has been dropped, the tag must bring the expiry text and not an empty page.
            const auto past =
                Call(c.path, R"({"rpttag":")" + run.rpttag + R"(","offset":)" + std::to_string(all.size()) +
                                 R"(,"limit":)" + std::to_string(limit) + "}");
            EXPECT_EQ(past.at("errmsg"), "报表数据不存在或已过期，请重新查询")
                << zucommon::util::ToJson(past);
        }
        // A fatal check, because the loop below indexes both lists with the same i and would run
        // past the shorter one.
        ASSERT_EQ(run.rows.size(), all.size());
        for (size_t i = 0; i < all.size(); ++i)
            if (zucommon::util::ToJson(run.rows[i]) != zucommon::util::ToJson(all[i])) {
                ADD_FAILURE() << "row " << i + 1 << " of the pages: " << zucommon::util::ToJson(run.rows[i])
                              << "\nof the whole run: " << zucommon::util::ToJson(all[i]);
                // One lost or doubled row shifts each row behind it, so the first difference tells
                // enough and the rest would only repeat it.
                break;
            }
    }
    // A failed ASSERT in the single-case overload returns from that call only, so the cases behind
    // it still run; the trace names the route that failed.
    static void ExpectPagesReadTheRun(std::initializer_list<Case> cases) {
        LogIn(erpscale::kScaleUser);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            ExpectPagesReadTheRun(c);
        }
    }
    // Static because gtest builds a new fixture object for each test; a plain member would start
    // false each time and the fill would meet its own keys again.
    static inline bool filled_ = false;
};

constexpr auto kGone = testsupport::RunAtEnd::kGone;
// The further bills carry fixed days in 2025, so a period counted back from today would in time
// lose them.
constexpr const char* kAllDates = R"({"filter":{"date_type":"all"}})";
// For reports asked with a begin and an end day. The further bills lie between 2025-11-01 and
// 2025-12-06, inside this year.
constexpr const char* kBillDates2025 =
    R"({"filter":{"date_type":"custom","billdate_begin":"2025-01-01","billdate_end":"2025-12-31"}})";

// The second-generation lists (the `_v2` ones, the modes and the dictionaries of their own page)
// drop their run with its last page; the others keep it for the clean-up.
TEST_F(ListPagesTsql, MasterListsPage) {
    // Customers and goods are not among the fixture's adds, so their lists rest on the generator's
    // rows. Where both generations of a list appear, they differ here only in what becomes of the
    // run's table.
    ExpectPagesReadTheRun({
        {"/brand.list", "{}"},
        {"/customer.list", "{}"},
        {"/warehouse.list", "{}"},
        {"/warehouse_v2.list", "{}", kGone},
        {"/company.list", "{}"},
        {"/company_v2.list", "{}", kGone},
        {"/supplier.list", "{}"},
        {"/salesman.list", "{}"},
        {"/pf_salesman.list", "{}"},
        {"/pf_salesman_v2.list", "{}", kGone},
        {"/user.list", "{}"},
        {"/perm_role.list", "{}"},
        {"/goods.list", "{}"},
        {"/unaudit_bill_type.list", "{}"},
    });
}

// Pay ways, customer groups and size groups get no rows from the fixture's adds and must have
// three already. A dictionary that holds just PG1 to PG4 is read with limit 1, in four pages.
TEST_F(ListPagesTsql, DictionaryListsPage) {
    ExpectPagesReadTheRun({
        {"/balance_account.list", "{}"},
        {"/payway.list", "{}"},
        {"/customer_base_category.list", "{}"},
        {"/customer_base_tag.list", "{}"},
        {"/customer_group.list", "{}"},
        {"/customer_sort.list", "{}"},
        {"/supplier_group.list", "{}"},
        {"/fee_item.list", "{}"},
        {"/freight_mode.list", "{}"},
        {"/return_mode.list", "{}"},
        {"/mode.list", "{}", kGone},
        {"/region.list", "{}"},
        {"/goods_base_authorisation.list", "{}", kGone},
        {"/goods_base_category.list", "{}"},
        {"/goods_base_category2.list", "{}"},
        {"/goods_base_color.list", "{}"},
        {"/goods_base_execute_standard.list", "{}"},
        {"/goods_base_fill_material.list", "{}"},
        {"/goods_base_inside_material.list", "{}"},
        {"/goods_base_item.list", "{}"},
        {"/goods_base_made_in.list", "{}"},
        {"/goods_base_manufacturer.list", "{}", kGone},
        {"/goods_base_material.list", "{}"},
        {"/goods_base_newold.list", "{}", kGone},
        {"/goods_base_property.list", "{}", kGone},
        {"/goods_base_reserve1.list", "{}", kGone},
        {"/goods_base_safe_category.list", "{}"},
        {"/goods_base_season.list", "{}"},
        {"/goods_base_series.list", "{}"},
        {"/goods_base_sex.list", "{}"},
        {"/goods_base_size_group.list", "{}"},
        {"/goods_base_style.list", "{}"},
        {"/goods_base_unit.list", "{}"},
        {"/goods_base_xingzhi.list", "{}", kGone},
        {"/goods_base_year.list", "{}"},
    });
}

// The fixture's own inserts write no sale, order or distribution bills, so these lists depend on
// the generator for their three rows.
TEST_F(ListPagesTsql, BillListsPage) {
    ExpectPagesReadTheRun({
        {"/sale_outbound.list", kAllDates},
        {"/company_sale_outbound.list", kAllDates},
        {"/sale_inbound_return.list", kAllDates},
        {"/company_sale_inbound_return.list", kAllDates},
        {"/saleorder.list", kAllDates, kGone},
        {"/order.list", kAllDates},
        {"/sale_distribute.list", kAllDates},
        {"/company_sale_distribute.list", kAllDates},
        {"/unaudit_apply.list", "{}"},
    });
}

// Two of the four shop receipts, and two of the four shop returns, share the day 2025-12-02. An
// order by day alone could swap such a pair between the pages and the whole run, which the
// comparison would show.
TEST_F(ListPagesTsql, PurchaseListsPage) {
    ExpectPagesReadTheRun({
        {"/purchase.list", kAllDates},
        {"/purchase_v2.list", "{}", kGone},
        {"/purchase_inbound.list", kAllDates},
        {"/purchase_outbound_return.list", kAllDates},
        {"/shop_purchase_inbound.list", kAllDates},
        {"/shop_purchase_outbound_return.list", kAllDates},
    });
}

// The line reports give a row per bill, goods, colour and size; the analyses one per supplier,
// brand or goods; the payable summary one per supplier.
TEST_F(ListPagesTsql, PurchaseAndDistributionReportsPage) {
    // None of these routes ends in `_v2`, yet six of them drop their run, so the rule has to be
    // given report by report and cannot be read from the name.
    ExpectPagesReadTheRun({
        {"/rpt_purchase_inbound.list", kAllDates, kGone},
        {"/rpt_purchase_order.list", kAllDates, kGone},
        {"/rpt_purchase_outbound_return.list", kAllDates, kGone},
        {"/rpt_purchase_track.list", kAllDates, kGone},
        {"/rpt_purchase_analyse.list", kAllDates},
        {"/rpt_purchase_brand_analyse.list", kAllDates},
        {"/rpt_purchase_brand_detail.list", kAllDates},
        {"/rpt_purchase_goods_analyse.list", kAllDates},
        {"/rpt_purchase_goods_detail.list", kAllDates},
        {"/rpt_purchase_inbound_bill.list", kAllDates},
        {"/rpt_purchase_return_bill.list", kAllDates},
        {"/rpt_payable_sum.list",
         R"({"filter":{"date_type":"custom","billdate_begin":"2025-01-01","billdate_end":"2025-12-31"}})"},
        {"/rpt_sale_distribute.list", kAllDates, kGone},
        {"/rpt_sale_distribute_track.list", kAllDates, kGone},
    });
}

// Each kind of money bill has two rows on 2025-12-02, so its order must settle ties within a day.
// If a list showed only the seven further receipts, the limit would be 2 and the last page would
// hold one row.
TEST_F(ListPagesTsql, MoneyListsPage) {
    ExpectPagesReadTheRun({
        {"/receipt.list", kAllDates},
        {"/companyreceipt.list", kAllDates},
        {"/payment.list", kAllDates},
        {"/receivable_fee.list", kAllDates},
        {"/companyreceivable_fee.list", kAllDates},
        {"/payable_fee.list", kAllDates},
        {"/accounts.list", "{}", kGone},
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
        {"/rpt_receivable_sum.list", kBillDates2025},
        {"/rpt_pfgoods_overview.list", kAllDates, kGone},
    });
}

// The retail reports over the generator's shop sales.
TEST_F(ListPagesTsql, RetailReportsPage) {
    // The income report's body has two top-level keys, and both survive the splice because only
    // the outer opening brace is replaced.
    ExpectPagesReadTheRun({
        {"/rpt_goods_retailsales_details.list", kAllDates, kGone},
        {"/rpt_goods_retailsales_rank.list", kAllDates, kGone},
        {"/rpt_nonout_customer.list", kAllDates, kGone},
        {"/rpt_retail_zrxszz.list", kAllDates, kGone},
        {"/rpt_retailsales_bill.list", kAllDates, kGone},
        {"/rpt_retailsales_everyday.list", kAllDates, kGone},
        {"/rpt_sale_stock.list", kAllDates, kGone},
        {"/rpt_shop_perf.list", kAllDates, kGone},
        {"/rpt_shop_retailsales_perf.list", kAllDates, kGone},
        {"/rpt_skc_shouqing.list", kAllDates, kGone},
        {"/rpt_retail_income_v2.list",
         R"({"extra":{"outitems":["goods","qty","amount"]},"filter":{"date_type":"all"}})", kGone},
    });
}

// The last case asks for one goods in one warehouse, so its rows are that pair's movements; the
// fixture's receipt PR1 brings ZG0000001 into ZW0000001 on 2025-11-01, within the days asked for.
TEST_F(ListPagesTsql, ShopAndStockReportsPage) {
    ExpectPagesReadTheRun({
        {"/rpt_goods_sales_rank.list", kAllDates},
        {"/rpt_goods_pf_sales_rank.list", kAllDates},
        {"/rpt_goods_stock.list", kAllDates},
        {"/rpt_one_item_goods_stock.list",
         R"({"filter":{"stock_item":"warehouse","stock_item_id":"ZW0000001"}})"},
        {"/rpt_salesman_analyse.list", kAllDates},
        {"/rpt_shop_bill_sales.list", kAllDates},
        {"/rpt_shop_sales_analyse.list", kAllDates},
        {"/rpt_shop_vip_sum.list", kAllDates},
        {"/rpt_goods_stock_v2.list", kAllDates, kGone},
        {"/rpt_warehouse_zk.list", R"({"filter":{"warehouse_id":"ZW0000001","goods_id":"ZG0000001",)"
                                   R"("date_begin":"2025-01-01","date_end":"2025-12-31","sum_mode":"0"}})"},
    });
}

// The lists of one party's account and the receipt reports.
TEST_F(ListPagesTsql, StatementAndReceiptListsPage) {
    // Customer ZT0000004 has posted receipts PM5 to PM7 on three different days, all under company
    // PG1, which gives both of its statements the three rows a case needs. Supplier PG1 has four
    // payments of its own.
    ExpectPagesReadTheRun({
        {"/receivable_check.list", R"({"filter":{"customer_id":"ZT0000004"}})"},
        {"/payable_check.list", R"({"filter":{"supplier_id":"PG1"}})"},
        {"/company_receivable_check.list", R"({"filter":{"company_id":"PG1","customer_id":"ZT0000004"}})"},
        {"/rpt_receipt.list", kAllDates, kGone},
        {"/receipt_v2.list", kAllDates, kGone},
        {"/rpt_receipt_day_sum.list", kAllDates, kGone, testsupport::RowPlace::kNone},
        {"/rpt_pf_receipt_sum.list", kBillDates2025},
        {"/rpt_pf_receipt_detail.list", kBillDates2025},
    });
}

}  // namespace
}  // namespace httpsrv::vantoq
