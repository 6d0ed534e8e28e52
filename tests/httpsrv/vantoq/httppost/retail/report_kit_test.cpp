// The report kit over its entries: the list's procedure call, layout, totals and drop; the column
// trims; the date parameters; the filter form, the row UI and the output chooser.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "httpsrv/vantoq/httppost/retail/post_retailsale_home.h"
#include "httpsrv/vantoq/httppost/retail/post_retailsale_trend.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_details.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_rank.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_stock.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_nonout_customer.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_retail_zrxszz.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_retail_ztxszd.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_retailsales_everyday.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_retailsales_receipt_details.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_sale_stock.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_shop_perf.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_shop_retailsales_perf.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_skc_shouqing.h"
#include "services/list_ui.h"
#include "support/handler_fixture.h"
#include "support/temp_folder.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using ::common::dbutil::Rows;
using ::common::dbutil::Value;
using testing::HasSubstr;
using testing::Not;

constexpr const char* kTag = "0123456789abcdef0123456789abcdef";

// One row per report: its list handler, procedure, module and what its first page adds.
struct Entry {
    const char* name;
    ReplyFunc list;
    // Null when the entry has no row UI to test; the tests ask before they call it. The same goes
    // for output.
    ReplyFunc ui;
    ReplyFunc output;
    const char* procedure;
    // The module whose show_cost right is denied in the test of the cost columns.
    const char* module;
    const char* exec_head;  // the call's text up to its own arguments
    // The fixedLeftColumns value expected on a first page when no settings file exists.
    int fixed_left;
    const char* outitems;   // two sum fields after the key
    const char* sum_terms;  // the totals query's terms of them
};

// The paging and the cost tests run over all of these entries, so a report added here gets both.
// An entry needs its expected texts exactly as they are sent, since exec_head is compared as the
// beginning of the call and sum_terms as part of the whole totals query.
const Entry kEntries[] = {
    {"rpt_shop_perf", RptShopPerfList, RptShopPerfUIGet, RptShopPerfOutput, "p_rpt_shop_perf_list",
     "rpt_shop_perf",
     "exec dbo.p_rpt_shop_perf_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,@columns = ?,"
     "@orderby = ?,@erp_version = ?",
     1, R"(["shop_code","quantity","sales_amount"])",
     R"(sum("quantity") "quantity",sum("sales_amount") "sales_amount")"},
    {"rpt_shop_retailsales_perf", RptShopRetailsalesPerfList, nullptr, nullptr,
     "p_rpt_shop_retailsales_perf_sum_shop_list", "rpt_shop_retailsales_perf",
     "exec dbo.p_rpt_shop_retailsales_perf_sum_shop_list @rpttag = ?,@offset = ?,@limit = ?,@reset = "
     "?,@userid = ?,"
     "@columns = ?,@orderby = ?,@erp_version = ?",
     2, R"(["shop_code","quantity","sales_amount"])",
     R"(sum("quantity") "quantity",sum("sales_amount") "sales_amount")"},
    {"rpt_goods_retailsales_rank", RptGoodsRetailsalesRankList, RptGoodsRetailsalesRankUIGet,
     RptGoodsRetailsalesRankOutput, "p_rpt_goods_retailsales_rank_list", "rpt_goods_retailsales_rank",
     "exec dbo.p_rpt_goods_retailsales_rank_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,"
     "@columns = ?,@orderby = ?,@erp_version = ?",
     2, R"(["goods_code","sales_quantity","sales_amount"])",
     R"(sum("sales_quantity") "sales_quantity",sum("sales_amount") "sales_amount")"},
};

// The handlers run against a fake database that answers by pattern and records each statement.
// Tests declare the answers, post a request, then check both the reply and the recorded SQL. The
// folder for UI settings is a temporary one, so the built-in layout applies until a test writes a
// settings.json into it.
class ReportKitTest : public testsupport::HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        ::common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        srvbase::SetUIConfigFolder(folder_.path());
        // Settings already read are kept between requests, so they are dropped once the folder has
        // changed. Otherwise a test could see the layout of the one before it.
        services::ResetUiSettingsForTest();
    }
    // The folder setting, the cached settings, the version and the configuration are shared by the
    // whole process, so each is put back before the next test. The temporary folder itself is a
    // member and still exists at this point.
    void TearDown() override {
        srvbase::SetUIConfigFolder("");
        services::ResetUiSettingsForTest();
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        ::common::config::ResetConfigForTest();
        HandlerTest::TearDown();
    }
    // The runner's statements of a new run with `count` rows and of a later page.
    void DeclareRun(const Entry& e, int64_t count) {
        db().On(R"(p_clearrptdata)").Affected(0);
        db().On(R"(^delete from dbo\.rpttable)").Affected(1);
        // The stored owner is U1, the same user that the paging test logs in. That lets a request
        // with kTag continue the run instead of starting a new one.
        db().On(R"(^select r\.cuserid)")
            .Return(Rows({{"cuserid", "varchar"}, {"rptcount", "int"}}).Add("U1", count));
        // The blank at the end of the pattern keeps it from matching a procedure whose name merely
        // begins with this one.
        db().On(std::string("^exec dbo\\.") + e.procedure + " ")
            .Return(Rows({{"rptid", "int"},
                          {"ordidx", "int"},
                          {"id", "varchar"},
                          {"shop_code", "varchar"},
                          {"quantity", "int"}})
                        .Add(1, 1, "C1", "C1", 3));
        db().On(R"(^select count\(\*\) from kxrpt\.r)").Return(Rows({{"", "int"}}).Add(count));
        db().On(R"(^update dbo\.rpttable)").Affected(1);
        // The decimal is declared as the text 12.50 and shows up in the reply as the number 12.5.
        db().On(R"(^select sum\()")
            .Return(Rows({{"quantity", "int"}, {"sales_amount", "decimal"}}).Add(3, "12.50"));
        db().On(R"(^drop table kxrpt\.r)").Affected(0);
    }
    // Returns the recorded statements that begin with the given text, in the order they were sent,
    // so at(0) belongs to the first request and at(1) to the next. Those positions hold only if
    // the records are cleared between entries.
    std::vector<testsupport::FakeStatement> Matching(std::string_view head) {
        std::vector<testsupport::FakeStatement> out;
        for (const auto& st : db().Statements())
            if (st.sql.starts_with(head)) out.push_back(st);
        return out;
    }
    testsupport::TempFolder folder_;
};

TEST_F(ReportKitTest, EveryEntryRunsItsProcedureAddsTheFirstPageAndDropsAfterTheLastPage) {
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(e.name);
        LogIn("U1").Admin();
        // With 30 rows and pages of 20 the run needs exactly two pages, so the first page must
        // keep the table and the second, 20 + 20 >= 30, must drop it.
        DeclareRun(e, 30);
        const auto first =
            Post(e.list, std::string(R"({"limit":0,"extra":{"outitems":)") + e.outitems + "}}");
        ASSERT_EQ(first.errcode(), 0) << first.body;
        // The request asked for a limit of 0, which is replaced by the default of 20. The same 20
        // must reach the procedure, as the check of its third argument shows.
        EXPECT_THAT(first.body, HasSubstr(R"("limit":20)"));
        EXPECT_THAT(first.body,
                    HasSubstr(R"("showSn":true,"fixedLeftColumns":)" + std::to_string(e.fixed_left)));
        EXPECT_THAT(first.body, HasSubstr(R"("allowSorting":false)"));
        EXPECT_EQ(first.body.find("cost_amount"), std::string::npos);  // not chosen
        EXPECT_THAT(first.body, HasSubstr(R"("total":{"quantity":3,"sales_amount":12.5)"));
        // The totals are read from the table named after the tag in the reply, so the expected
        // text can only be put together once the reply is known.
        EXPECT_EQ(Matching("select sum(").at(0).sql,
                  std::string("select ") + e.sum_terms + " from kxrpt.r" +
                      std::string(boost::json::parse(first.body).at("extra").at("rpttag").as_string()));
        const auto exec = Matching("exec ").at(0);
        EXPECT_THAT(exec.sql, testing::StartsWith(e.exec_head));
        // The arguments stand in the order of exec_head: 2 is @limit, 3 is @reset and 5 is
        // @columns.
        EXPECT_EQ(exec.args[2], Value(20));
        EXPECT_TRUE(Matching("drop table").empty());

        // A later page: no layout keys and no total; the last page drops the table.
        const auto last = Post(e.list, std::string(R"({"offset":20,"limit":20,"rpttag":")") + kTag + R"("})");
        ASSERT_EQ(last.errcode(), 0) << last.body;
        EXPECT_THAT(last.body, Not(HasSubstr("showSn")));
        EXPECT_THAT(last.body, Not(HasSubstr("\"total\":")));
        // The second call is that of the later page. It must not ask for a reset, because the
        // procedure should go on reading the rows that are already stored.
        EXPECT_EQ(Matching("exec ").at(1).args[3], Value(false));
        EXPECT_EQ(Matching("drop table").at(0).sql, std::string("drop table kxrpt.r") + kTag);

        // All rows at once is never the last page: nothing is dropped.
        Post(e.list, std::string(R"({"offset":20,"limit":-1,"rpttag":")") + kTag + R"("})");
        // The one drop still counted is that of the page before.
        EXPECT_EQ(Matching("drop table").size(), 1u);

        // nocolumns: no columns and no layout keys, the total stays.
        const auto bare =
            Post(e.list, std::string(R"({"nocolumns":true,"extra":{"outitems":)") + e.outitems + "}}");
        EXPECT_THAT(bare.body, Not(HasSubstr("showSn")));
        EXPECT_THAT(bare.body, Not(HasSubstr("\"columns\"")));
        EXPECT_THAT(bare.body, HasSubstr("\"total\""));
        // Forgets the statements of this entry, so that the positions used above start at 0 again
        // for the next one.
        db().ClearRecords();
    }
}

// The denied columns are asked for in both ways a client can, as chosen items and as output
// fields. They must be missing from the reply, from the arguments of the call, and from the row UI
// and the output chooser where the entry has them.
TEST_F(ReportKitTest, CostColumnsNeedTheRight) {
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(e.name);
        LogIn("U2").Deny(e.module, "show_cost");
        DeclareRun(e, 1);
        const auto a = Post(e.list, R"({"extra":{"outitems":["shop_code","cost_amount","gross_profit"]},)"
                                    R"("outfields":["cost_amount","shop_code"]})");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        EXPECT_THAT(a.body, Not(HasSubstr("cost_amount")));
        EXPECT_THAT(a.body, Not(HasSubstr("gross_profit")));
        const auto exec = Matching("exec ").at(0);
        // Tells the reports keyed by shop from the one keyed by goods. The first kind has a
        // shop_code column, which must survive the trim while cost_amount next to it is removed.
        const bool shops = std::string_view(e.outitems).find("shop_code") != std::string_view::npos;
        EXPECT_EQ(exec.args[5], Value(shops ? R"("shop_code")" : ""));
        // Checks each argument and not only @columns, since column names could also travel in the
        // other texts handed to the procedure.
        for (const auto& v : exec.args)
            EXPECT_EQ(v.text().find("cost_amount"), std::string::npos) << v.text();
        if (e.ui) EXPECT_THAT(Post(e.ui, "").body, Not(HasSubstr("cost_amount")));
        if (e.output) EXPECT_THAT(Post(e.output, "").body, Not(HasSubstr("cost_amount")));
        db().ClearRecords();
    }
}

// The price expression is passed to the procedure as SQL text, so a configured name may enter it
// only if it is one of the price columns. The test sets one name that is and one that is not, and
// compares the whole expression.
TEST_F(ReportKitTest, TheShopCodeIsCarriedAndThePriceSqlHasOnlyThePriceColumns) {
    auto c = ::common::config::Config();
    c.custom.zyml_price_field = "BalancePrice";
    // This is not the name of a price column, so it must not appear in the expression; the branch
    // that would use it falls back to DiscountPrice. BalancePrice above is a price column and does
    // appear, in the branch for 自营.
    c.custom.zgml_price_field = "Quantity);drop table x--";
    c.custom.jameng_cost_price_when_no_outbound = "gbuprice";
    c.custom.retail_rpt_exclude_retail_order_id = true;
    ::common::config::SetConfigForTest(c);
    LogIn("U1").Admin();
    DeclareRun(kEntries[0], 1);
    // Only quantity is chosen, yet the procedure must also receive the shop code, as a.shop_code
    // at the end of the column text checked below.
    ASSERT_EQ(Post(RptShopPerfList, R"({"extra":{"outitems":["quantity"]}})").errcode(), 0);
    const auto exec = Matching("exec ").at(0);
    EXPECT_THAT(
        exec.sql,
        HasSubstr("@PriceFieldSql = ?,@exclude_retail_order_id = ?,@jameng_cost_price_when_no_outbound = ?"));
    // The values are gathered as texts, so the checks look for each one anywhere among the
    // arguments and do not depend on its position.
    std::vector<std::string> texts;
    for (const auto& v : exec.args)
        texts.push_back(v.text());
    EXPECT_THAT(texts, testing::Contains(R"(a."quantity",a.shop_code)"));
    EXPECT_THAT(texts, testing::Contains(
                           "(case ct.Mathod WHEN '自营' THEN b.BalancePrice WHEN '专柜' THEN b.DiscountPrice "
                           "WHEN '加盟' THEN b.DiscountPrice WHEN '代理' THEN b.DiscountPrice ELSE "
                           "b.DiscountPrice END)"));
    EXPECT_THAT(texts, testing::Contains("gbuprice"));
}

// A custom range yields three pairs of dates. For 1 to 10 March 2024, which is ten days, the range
// before it is the ten days from 20 to 29 February, 2024 being a leap year, and the range a year
// earlier is 1 to 10 March 2023. No arguments at all result when the range is missing, when it has
// only a year, or when its dtype is 10.
TEST_F(ReportKitTest, DateParameters) {
    struct Case {
        const char* filter;
        // Alternates the text of an argument and its value, in the order they are passed. An empty
        // list means that no date argument is added.
        std::vector<std::string> args;
    } cases[] = {
        {"{}", {}},
        {R"({"date_range":{"year":2024}})", {}},
        {R"({"date_range":{"dtype":10,"start":"2024-03-01","end":"2024-03-10"}})", {}},
        {R"({"date_range":{"dtype":9,"start":"2024-03-01","end":"2024-03-10"}})",
         {"@date_begin = ?", "2024-03-01", "@date_end = ?", "2024-03-10", "@shangqi_begin = ?", "2024-02-20",
          "@shangqi_end = ?", "2024-02-29", "@tongqi_begin = ?", "2023-03-01", "@tongqi_end = ?",
          "2023-03-10"}},
    };
    for (const auto& c : cases) {
        zucommon::model::RptQueryInput in;
        in.Filter = boost::json::parse(c.filter).as_object();
        std::vector<std::string> got;
        // ReportDateArgs is called directly, with neither a request nor a statement, so only the
        // conversion of the filter is tested.
        for (const auto& a : services::ReportDateArgs(in.Filter, services::ReportDates::kRange6)) {
            got.push_back(a.text);
            got.push_back(a.value->text());
        }
        EXPECT_EQ(got, c.args) << c.filter;
    }
}

// An entry in the file replaces the built-in layout as a whole and is not merged with it. The last
// case sets only fixedLeftColumnsSm to 3, and fixedLeftColumns becomes 0, not the default of 1. A
// file that has no entry for this report leaves both defaults in place.
TEST_F(ReportKitTest, LayoutFromTheSettingsFile) {
    struct Case {
        const char* file;  // nullptr: no file
        const char* keys;
    } cases[] = {
        {nullptr, R"("fixedLeftColumns":1,"fixedLeftColumnsSm":1)"},
        {R"({"other":{}})", R"("fixedLeftColumns":1,"fixedLeftColumnsSm":1)"},
        {R"({"rpt_shop_perf":{"fixedLeftColumnsSm":3}})", R"("fixedLeftColumns":0,"fixedLeftColumnsSm":3)"},
    };
    for (const auto& c : cases) {
        // Without this the settings read for the case before would be used again and the new file
        // would not be looked at.
        services::ResetUiSettingsForTest();
        // Clears away the file of the previous case; remove simply returns false when there is
        // none, as in the first round.
        std::filesystem::remove(std::filesystem::path(folder_.path()) / "settings.json");
        // The stream is a temporary that is destroyed at the end of the statement, so the file is
        // flushed and closed before the request reads it.
        if (c.file) std::ofstream(std::filesystem::path(folder_.path()) / "settings.json") << c.file;
        LogIn("U1").Admin();
        DeclareRun(kEntries[0], 1);
        EXPECT_THAT(Post(RptShopPerfList, "{}").body, HasSubstr(c.keys)) << (c.file ? c.file : "no file");
        db().ClearRecords();
    }
}

// The page sends in extra the filters it already holds, and the form leaves out their widgets. The
// first request, without extra, gives the full form that the others are measured against.
TEST_F(ReportKitTest, FilterFormLeavesOutWhatThePageHolds) {
    LogIn("U1");
    const auto all = PostTo("/vantoq/rpt_shop_perf_filter.get", Gated<RptShopPerfFilterGet>, "");
    EXPECT_THAT(all.body, HasSubstr(R"({"data":{"datas":[{"id":"base","name":"常用",)"));
    EXPECT_THAT(all.body,
                HasSubstr(R"("widget_name":"FilterCustomWidget","widget_items":[{"id":"date_range",)"
                          R"("type":"MySelectDateRangeField","label":"日期")"));
    EXPECT_THAT(
        all.body,
        HasSubstr(R"("id":"shops","name":"店铺","keywords_filter":true,"display_fields":["id","abbrev"])"));
    EXPECT_THAT(
        all.body,
        HasSubstr(
            R"("add_ev_when_ek":true,"ev":{"id":"","abbrev":"\u003c空\u003e","name":"\u003c空\u003e"})"));
    const auto held = PostTo(
        "/vantoq/rpt_shop_perf_filter.get?extra=%7B%22shops%22%3A%5B%22C1%22%5D%2C%22cities%22%3Anull%7D",
        Gated<RptShopPerfFilterGet>, "");
    // The extra decodes to {"shops":["C1"],"cities":null}. The shops are held and their widget
    // goes; a null holds nothing, so the cities stay.
    EXPECT_THAT(held.body, Not(HasSubstr(R"("id":"shops")")));
    EXPECT_THAT(held.body, HasSubstr(R"("id":"cities")"));
    EXPECT_THAT(held.body, HasSubstr(R"("id":"date_range")"));
    // An extra that cannot be unescaped is treated by this form as if it were absent.
    EXPECT_EQ(PostTo("/vantoq/rpt_shop_perf_filter.get?extra=%ZZ", Gated<RptShopPerfFilterGet>, "").body,
              all.body);
    // %5B1 does unescape, to "[1", but that is broken JSON, and this is refused with 400.
    EXPECT_EQ(
        PostTo("/vantoq/rpt_shop_perf_filter.get?extra=%5B1", Gated<RptShopPerfFilterGet>, "").errcode(),
        400);
}

// A page's `extra` that cannot be URL-unescaped: the forms that unescape and decode it as one step
// refuse it in the server's words; the others hold nothing by it and list every widget.
TEST_F(ReportKitTest, AnExtraThatCannotBeUnescapedIsRefusedOrHoldsNothingAsItsFormReadsIt) {
    struct Form {
        const char* path;
        // Points at the route object, so that handlers of different reports fit into one table.
        const httpsrv::Handler* route;
        // True for the forms that answer 400; false for those that must return the same body as
        // without extra.
        bool refused;
    };
    const Form forms[] = {
        {"/vantoq/rpt_goods_retailsales_details_filter.get", &Gated<RptGoodsRetailsalesDetailsFilterGet>,
         true},
        {"/vantoq/rpt_goods_retailsales_stock_filter.get", &Gated<RptGoodsRetailsalesStockFilterGet>, true},
        {"/vantoq/rpt_goods_retailsales_rank_filter.get", &Gated<RptGoodsRetailsalesRankFilterGet>, true},
        {"/vantoq/rpt_skc_shouqing_filter.get", &Gated<RptSkcShouqingFilterGet>, true},
        {"/vantoq/rpt_sale_stock_filter.get", &Gated<RptSaleStockFilterGet>, true},
        {"/vantoq/rpt_retail_zrxszz_filter.get", &Gated<RptRetailZRXSZZFilterGet>, true},
        {"/vantoq/rpt_retail_ztxszd_filter.get", &Gated<RptRetailZTXSZDFilterGet>, true},
        {"/vantoq/rpt_nonout_customer_filter.get", &Gated<RptNonoutCustomerFilterGet>, false},
        {"/vantoq/rpt_retailsales_everyday_filter.get", &Gated<RptRetailsalesEverydayFilterGet>, false},
        {"/vantoq/rpt_shop_perf_filter.get", &Gated<RptShopPerfFilterGet>, false},
    };
    LogIn("U1");
    for (const Form& f : forms) {
        const auto bad = PostTo(std::string(f.path) + "?extra=%ZZ", *f.route, "");
        if (f.refused) {
            EXPECT_EQ(bad.errcode(), 400) << f.path << " " << bad.body;
            EXPECT_THAT(bad.body, HasSubstr(R"("errmsg":"无效的extra参数")")) << f.path;
        } else {
            // Comparing with the reply to the bare path shows that the complete form is returned,
            // not just that no error occurred.
            EXPECT_EQ(bad.body, PostTo(f.path, *f.route, "").body) << f.path;
        }
    }
    // Unescaped once: a "%" the client escaped stays a "%" of the JSON text.
    const auto held = PostTo("/vantoq/rpt_retail_zrxszz_filter.get?extra=%7B%22shops%22%3A%22100%25%22%7D",
                             Gated<RptRetailZRXSZZFilterGet>, "");
    // The text unescapes to {"shops":"100%"}. If it were unescaped a second time, the lone % would
    // make it invalid and the form would refuse it. The shops count as held although their value
    // is a text and not a list.
    EXPECT_EQ(held.errcode(), 0) << held.body;
    EXPECT_THAT(held.body, Not(HasSubstr(R"("id":"shops")")));
    // The row UI's column list that cannot be unescaped is refused.
    EXPECT_EQ(PostTo("/vantoq/rpt_shop_perf_ui.get?outitems=%ZZ", Gated<RptShopPerfUIGet>, "").errcode(),
              400);
}

// The widgets of each filter form in order: the base group first, then the selectors.
TEST_F(ReportKitTest, FilterFormsListTheirWidgets) {
    struct Form {
        const char* path;
        const httpsrv::Handler* route;
        // The expected widget ids in order, joined by commas.
        const char* ids;
    };
    const Form forms[] = {
        {"/vantoq/rpt_goods_retailsales_stock_filter.get", &Gated<RptGoodsRetailsalesStockFilterGet>,
         "base,warehouses,shops,opn_modes,shop_groups,regions,provinces,cities"},
        {"/vantoq/rpt_retailsales_receipt_details_filter.get", &Gated<RptRetailsalesReceiptDetailsFilterGet>,
         "base,opn_modes,shop_groups,shops,regions,provinces,cities"},
        {"/vantoq/rpt_retailsales_everyday_filter.get", &Gated<RptRetailsalesEverydayFilterGet>,
         "base,opn_modes,shop_groups,shops,regions,provinces,cities"},
        {"/vantoq/rpt_nonout_customer_filter.get", &Gated<RptNonoutCustomerFilterGet>,
         "base,goodses,suppliers,manufacturers,brands,categories,years,seasons,serieses,styles"},
        {"/vantoq/rpt_retail_zrxszz_filter.get", &Gated<RptRetailZRXSZZFilterGet>,
         "base,opn_modes,shop_groups,shops,regions,provinces,cities"},
        {"/vantoq/rpt_retail_ztxszd_filter.get", &Gated<RptRetailZTXSZDFilterGet>,
         "base,goodses,opn_modes,shop_groups,shops,regions,provinces,cities"},
        {"/vantoq/retailsale_trend_filter.get", &Open<RetailsaleTrendFilterGet>,
         "base,opn_modes,shop_groups,shops,regions,provinces,cities,goodses,brands,categories,years,seasons"},
        {"/vantoq/retailsale_home_filter.get", &Open<RetailsaleHomeFilterGet>,
         "base,opn_modes,shop_groups,shops,regions,provinces,cities,goodses,brands,categories,years,seasons"},
    };
    LogIn("U1");
    for (const Form& f : forms) {
        const auto a = PostTo(f.path, *f.route, "");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        const auto body = zucommon::model::ParseRequestBody(a.body);
        std::string ids;
        for (const auto& w : body.at("data").at("datas").as_array())
            ids += (ids.empty() ? "" : ",") + std::string(w.at("id").as_string());
        // The ids are compared as one text, so a widget that is missing, added or moved makes the
        // case fail.
        EXPECT_EQ(ids, f.ids) << f.path;
    }
    const auto stock = PostTo("/vantoq/rpt_goods_retailsales_stock_filter.get",
                              Gated<RptGoodsRetailsalesStockFilterGet>, "");
    EXPECT_THAT(stock.body, HasSubstr(R"("id":"shop_groups","name":"店铺组")"));
    EXPECT_THAT(stock.body,
                HasSubstr(R"("id":"warehouses","name":"仓库","keywords_filter":true,)"
                          R"("display_fields":["id","name"],"value_field":"","query_api":"warehouse.some")"));
}

// No user is logged in here. The two routes are wrapped in Open instead of Gated and must answer
// all the same.
TEST_F(ReportKitTest, TrendFormsNeedNoSession) {
    const auto all = PostTo("/vantoq/retailsale_trend_filter.get", Open<RetailsaleTrendFilterGet>, "");
    ASSERT_EQ(all.errcode(), 0) << all.body;
    EXPECT_THAT(all.body, HasSubstr(R"({"id":"data_type","type":"menu","label":"类型","clearable":true,)"));
    EXPECT_THAT(all.body, HasSubstr(R"("id":"shop_groups","name":"店铺组")"));
    const auto held = PostTo(
        "/vantoq/"
        "retailsale_trend_filter.get?extra=%7B%22data_type%22%3A1%2C%22date_range%22%3A%7B%7D%2C%22shops%22%"
        "3Anull%7D",
        Open<RetailsaleTrendFilterGet>, "");
    // The extra decodes to {"data_type":1,"date_range":{},"shops":null}. Only data_type holds a
    // value; an empty object counts as nothing held, like null, so the date range and the shops
    // remain in the form.
    EXPECT_THAT(held.body, Not(HasSubstr(R"("id":"data_type")")));
    EXPECT_THAT(held.body, HasSubstr(R"("id":"date_range")"));
    EXPECT_THAT(held.body, HasSubstr(R"("id":"shops")"));
    const auto home = PostTo("/vantoq/retailsale_home_filter.get", Open<RetailsaleHomeFilterGet>, "");
    EXPECT_THAT(home.body, Not(HasSubstr(R"("items":[{"id":0})")));
    EXPECT_EQ(
        PostTo("/vantoq/retailsale_home_filter.get?extra=%5B1", Open<RetailsaleHomeFilterGet>, "").errcode(),
        400);
}

// The footer is built from the requested items. Without items there is none; of shop_code,
// quantity and gross_margin only quantity appears in it, because it is a sum field while a code
// and a margin are not.
TEST_F(ReportKitTest, UiFooterOfTheSumFieldsAmongTheItems) {
    LogIn("U1").Admin();
    const auto none = PostTo("/vantoq/rpt_shop_perf_ui.get", Gated<RptShopPerfUIGet>, "");
    EXPECT_THAT(none.body, Not(HasSubstr("extraFooterWidget")));
    EXPECT_THAT(none.body, HasSubstr(R"("itemnontap":true)"));
    const auto some = PostTo("/vantoq/rpt_shop_perf_ui.get?outitems=shop_code,quantity,gross_margin",
                             Gated<RptShopPerfUIGet>, "");
    const auto& data = some.ctx.ReplyBody();
    // The reply is parsed because extraFooterWidget is a text that itself contains JSON. In the
    // raw body its quotes are escaped, and the plain text below would not be found.
    const auto parsed = boost::json::parse(data).as_object();
    EXPECT_EQ(
        parsed.at("data").at("extraFooterWidget").as_string(),
        R"({"widget":"Row","children":[{"widget":"Text","text":"销售数量:"},{"widget":"Text","text":"{{quantity}}",)"
        R"("style":{"color":"primary","fontSize":18.0}}]})");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail

namespace httpsrv::vantoq::httppost::retail {
namespace {

// The cards are widget trees the clients parse: each must be one JSON object, and a rights-made
// card keeps its rows for the ids the user may see only.
TEST(ReportCards, AreJsonObjectsWithTheRowsOfTheAllowedIds) {
    const auto& rank = RptGoodsRetailsalesRankDef().list.default_items;
    // Leaves out gross_profit and supplier_abbrev, the two ids whose rows are looked for in both
    // versions of the rank card below.
    const std::vector<std::string> without_cost = {"goods_code", "sales_quantity"};
    // The checks after the loop pick cards by position: 0 and 1 are the rank card with and without
    // the two ids, 3 is the row card of the details report, 5 and 6 are the row and total cards of
    // the everyday report. New cards belong at the end.
    const std::string cards[] = {RptGoodsRetailsalesRankUI(rank),
                                 RptGoodsRetailsalesRankUI(without_cost),
                                 RptSkcShouqingUI({}),
                                 RptGoodsRetailsalesDetailsDef().ui.card_item_widget,
                                 RptGoodsRetailsalesDetailsDef().ui.card_item_total_widget,
                                 RptRetailsalesEverydayDef().ui.card_item_widget,
                                 RptRetailsalesEverydayDef().ui.card_item_total_widget,
                                 RptNonoutCustomerUI({})};
    for (const auto& card : cards) {
        // With an error code the parse does not throw, so a broken card is reported with its text
        // and the loop goes on to the others.
        boost::system::error_code ec;
        const auto parsed = boost::json::parse(card, ec);
        EXPECT_FALSE(ec) << card;
        EXPECT_TRUE(parsed.is_object()) << card;
    }
    EXPECT_NE(cards[0].find("毛利金额: {{ gross_profit }}"), std::string::npos);
    EXPECT_NE(cards[0].find("供应商: {{ supplier_abbrev }}"), std::string::npos);
    EXPECT_EQ(cards[1].find("毛利金额"), std::string::npos);
    EXPECT_EQ(cards[1].find("供应商"), std::string::npos);
    // The link hands on both the goods code and the tag of the run, so the two placeholders must
    // stay in the card exactly as written.
    EXPECT_NE(
        cards[3].find(
            R"("name":"rpt_goods_retailsales_details_colorsize","arguments":{"id":"{{goods_code}}","rpttag":"{{_rpttag_}}"})"),
        std::string::npos);
    EXPECT_NE(
        cards[5].find(R"({"widget":"LabelValueRow","label":"连带率","value":"{{liandailv}}","dwidth":5,)"
                      R"("vcolor":"primary","lfontSize":12.5,"vfontSize":12.5})"),
        std::string::npos);
    EXPECT_NE(cards[6].find(R"({"widget":"VertItemWidget","label":"连带件数","value":"{{ldv_quantity}}"})"),
              std::string::npos);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail
