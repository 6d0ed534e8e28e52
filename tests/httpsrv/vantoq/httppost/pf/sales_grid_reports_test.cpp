// The wholesale sales grids over the report kit: the columns each right leaves, the row keys that
// stay in every row without being described, the first page's layout and totals (only with rows),
// the filter forms with their right-bound supplier selector, and the configuration files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/dbutil/erp.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfcustomer_impression.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfcustomer_return_data.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfgoods_overview.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfsalesdetail_goods.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfsalessum_customer.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfsalessum_goods.h"
#include "httpsrv/vantoq/route.h"
#include "support/handler_fixture.h"
#include "support/temp_folder.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/date_range.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

using ::common::dbutil::Rows;
using testing::HasSubstr;
using testing::Not;

// One row per grid, so the looping tests run the same steps for each report and take handlers and
// expected text from here. A report added to the table is picked up by those loops, by SetUp and
// by TearDown without further code.
struct Grid {
    // Serves twice: as the module name for Grant and Deny, and as the middle of the procedure name
    // dbo.p_<name>_list that DeclareRun answers. It has to match both spellings exactly.
    const char* name;
    ReplyFunc list, filter, ui, output;
    void (*reset)();
    // Starts with a comma because it is glued straight onto the quoted items. With qty and
    // supplier_code chosen, the goods summary must send a."qty",a."supplier_code",a.goods_code.
    const char* forced;   // the bare row keys @rawoutfields carries after "a."qty""
    // The three lists are cut apart at the first and the last bar, so a row needs exactly two bars
    // and this order. The comparison is on the whole string, which makes the order of the ids part
    // of the expectation.
    const char* outputs;  // the chooser's ids: administrator | no show_supplier | no show_cost
};

// Two lists of a row are equal when the report has nothing to trim for that right: the customer
// summary has no supplier columns, the sales detail no cost columns. The goods summary shows both
// cuts: 22 ids for the administrator, 20 without the two supplier columns, 19 without cost_amount,
// gross_profit and gross_margin.
const Grid kGrids[] = {
    {"rpt_pfsalesdetail_goods", RptPfSalesDetailGoodsList, RptPfSalesDetailGoodsFilterGet,
     RptPfSalesDetailGoodsUIGet, RptPfSalesDetailGoodsOutput, ResetRptPfSalesDetailGoodsUIConfigForTest,
     ",a.bill_date,a.bill_type,a.goods_code",
     "bill_date,bill_type,goods_code,avatar_url,qty,amount,price,goods_name,category,brand,sex,year,season,"
     "supplier_code,supplier_name|"
     "bill_date,bill_type,goods_code,avatar_url,qty,amount,price,goods_name,category,brand,sex,year,season|"
     "bill_date,bill_type,goods_code,avatar_url,qty,amount,price,goods_name,category,brand,sex,year,season,"
     "supplier_code,supplier_name"},
    {"rpt_pfsalessum_customer", RptPfSalesSumCustomerList, RptPfSalesSumCustomerFilterGet,
     RptPfSalesSumCustomerUIGet, RptPfSalesSumCustomerOutput, ResetRptPfSalesSumCustomerUIConfigForTest,
     ",a.customer_code",
     "customer_abbrev,qty,amount,sales_qty,sales_amount,return_qty,return_amount,cost_amount,gross_profit,"
     "gross_margin,nonaccess_days,sales_bill_count,return_bill_count,customer_code,customer_name,opn_mode,"
     "region,customer_group,province,city|"
     "customer_abbrev,qty,amount,sales_qty,sales_amount,return_qty,return_amount,cost_amount,gross_profit,"
     "gross_margin,nonaccess_days,sales_bill_count,return_bill_count,customer_code,customer_name,opn_mode,"
     "region,customer_group,province,city|"
     "customer_abbrev,qty,amount,sales_qty,sales_amount,return_qty,return_amount,nonaccess_days,"
     "sales_bill_count,return_bill_count,customer_code,customer_name,opn_mode,region,customer_group,province,"
     "city"},
    {"rpt_pfsalessum_goods", RptPfSalesSumGoodsList, RptPfSalesSumGoodsFilterGet, RptPfSalesSumGoodsUIGet,
     RptPfSalesSumGoodsOutput, ResetRptPfSalesSumGoodsUIConfigForTest, ",a.goods_code",
     "goods_code,avatar_url,qty,amount,sales_qty,sales_amount,return_qty,return_amount,cost_amount,"
     "gross_profit,gross_margin,warehouse_stock,sales_bill_count,return_bill_count,goods_name,category,brand,"
     "sex,year,season,supplier_code,supplier_name|"
     "goods_code,avatar_url,qty,amount,sales_qty,sales_amount,return_qty,return_amount,cost_amount,"
     "gross_profit,gross_margin,warehouse_stock,sales_bill_count,return_bill_count,goods_name,category,brand,"
     "sex,year,season|"
     "goods_code,avatar_url,qty,amount,sales_qty,sales_amount,return_qty,return_amount,warehouse_stock,"
     "sales_bill_count,return_bill_count,goods_name,category,brand,sex,year,season,supplier_code,"
     "supplier_name"},
};

// Fixture for reports that read a configuration folder and an ERP version held outside the test
// object. Both are process-wide settings, so SetUp gives each test a known state and TearDown puts
// it back; the helpers script the fake database and pick apart what was sent and answered.
class SalesGridReportsTest : public testsupport::HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        ::common::dbutil::SetErpVersionForTest(std::string("820"));
        // The folder is empty at this point, so a report uses its built-in configuration until a
        // test calls WriteConfig. The path is set before the resets, so that whatever is read
        // after them comes from this folder.
        srvbase::SetUIConfigFolder(folder_.path());
        for (const Grid& g : kGrids)
            g.reset();
    }
    // Undoes SetUp in the same order for path and resets, so that no configuration read from the
    // temporary folder reaches a later test. The base fixture goes last, as it was set up first.
    void TearDown() override {
        srvbase::SetUIConfigFolder("");
        for (const Grid& g : kGrids)
            g.reset();
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTest::TearDown();
    }
    // Scripts the answers for a whole list run of one grid, from clearing old report data to
    // dropping the result table. The count goes into both the run's record and the count(*)
    // answer, while the procedure's row and the sum stay the same. With 0, a missing total
    // therefore comes from the count, not from an empty page.
    void DeclareRun(const Grid& g, int64_t count) {
        db().On(R"(p_clearrptdata)").Affected(0);
        db().On(R"(^delete from dbo\.rpttable)").Affected(1);
        // The run is recorded for U1, the user the tests calling this helper log in as.
        db().On(R"(^select r\.cuserid)")
            .Return(Rows({{"cuserid", "varchar"}, {"rptcount", "int"}}).Add("U1", count));
        // The blank after _list ends the procedure name, so a longer name with the same beginning
        // does not match this pattern.
        db().On(std::string("^exec dbo\\.p_") + g.name + "_list ")
            .Return(Rows({{"rptid", "int"}, {"ordidx", "int"}, {"id", "varchar"}, {"qty", "int"}})
                        .Add(1, 1, "K", 3));
        db().On(R"(^select count\(\*\) from kxrpt\.r)").Return(Rows({{"", "int"}}).Add(count));
        db().On(R"(^update dbo\.rpttable)").Affected(1);
        db().On(R"(^select sum\()").Return(Rows({{"qty", "int"}}).Add(3));
        db().On(R"(^drop table kxrpt\.r)").Affected(0);
    }
    // Compares the start of the statement literally and with case, unlike the regular expressions
    // given to On. The matches come back as copies in recorded order, so they stay usable after
    // ClearRecords; an empty result makes .at(0) throw, which fails the test when the statement
    // was never sent.
    std::vector<testsupport::FakeStatement> Matching(std::string_view head) {
        std::vector<testsupport::FakeStatement> out;
        for (const auto& st : db().Statements())
            if (st.sql.starts_with(head)) out.push_back(st);
        return out;
    }
    // Joins the chooser's default ids with commas in reply order, in the same form as
    // Grid::outputs. An empty list gives an empty string.
    static std::string Ids(const testsupport::Posted& a) {
        std::string out;
        const auto body = zucommon::model::ParseRequestBody(a.body);
        for (const auto& id : body.at("data").at("default").as_array())
            out += (out.empty() ? "" : ",") + std::string(id.as_string());
        return out;
    }
    // Replaces the file's former content. The stream is a temporary that closes at the end of the
    // statement, so the text is fully on disk before the next request reads it.
    void WriteConfig(const std::string& file, const std::string& text) {
        std::ofstream(std::filesystem::path(folder_.path()) / file) << text;
    }
    // Destroyed after TearDown has run, by which time the configuration path no longer points
    // here.
    testsupport::TempFolder folder_;
};

TEST_F(SalesGridReportsTest, EachRightLeavesItsColumns) {
    for (const Grid& g : kGrids) {
        SCOPED_TRACE(g.name);
        const std::string all(g.outputs);
        // For "x|y|z" the bars are at 1 and 3: substr(0, 1) gives x, substr(2, 1) gives y and
        // substr(4) gives z.
        const auto bar = all.find('|'), bar2 = all.rfind('|');
        LogIn("A").Admin();
        EXPECT_EQ(Ids(Post(g.output, "")), all.substr(0, bar));
        // Each report asks only the rules it trims by; the other stays granted here.
        LogIn("S").Deny(g.name, "show_supplier").Grant(g.name, "show_cost");
        EXPECT_EQ(Ids(Post(g.output, "")), all.substr(bar + 1, bar2 - bar - 1));
        LogIn("C").Grant(g.name, "show_supplier").Deny(g.name, "show_cost");
        EXPECT_EQ(Ids(Post(g.output, "")), all.substr(bar2 + 1));
    }
    // The row keys are required in the chooser.
    LogIn("A").Admin();
    // bill_type and customer_code are also among the forced keys of their grids, so the chooser
    // must not let the user drop them.
    EXPECT_THAT(Post(RptPfSalesDetailGoodsOutput, "").body,
                HasSubstr(R"({"id":"bill_type","name":"单据类型","required":true})"));
    EXPECT_THAT(Post(RptPfSalesSumCustomerOutput, "").body,
                HasSubstr(R"({"id":"customer_code","name":"客户编号","required":true})"));
}

TEST_F(SalesGridReportsTest, RowKeysStayInEveryRowAndTotalsComeWithRowsOnly) {
    for (const Grid& g : kGrids) {
        SCOPED_TRACE(g.name);
        LogIn("U1").Admin();
        // The count of 4 differs from the single listed row and from the sum of 3, so the total
        // below shows which answer each figure came from.
        DeclareRun(g, 4);
        const auto a =
            Post(g.list, R"({"filter":{"keywords":"k","date_range":{"dtype":9,"start":"2030-05-01",)"
                         R"("end":"2030-05-31"}},"extra":{"outitems":["qty","supplier_code"]}})");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        const auto exec = Matching("exec ").at(0);
        // Placeholders are bound by position, so these two checks pin the order of the parameter
        // names as well as their presence.
        EXPECT_THAT(exec.sql, HasSubstr("@erp_version = ?,@keywords = ?"));
        EXPECT_THAT(exec.sql, HasSubstr(",@rawoutfields = ?,@date_begin = ?,@date_end = ?"));
        std::vector<std::string> texts;
        for (const auto& v : exec.args)
            texts.push_back(v.text());
        // A column the report lacks is no output item.
        const bool has_supplier = std::string(g.name) != "rpt_pfsalessum_customer";
        // Looks for the text among the bound values without fixing its index. For the customer
        // summary it is a."qty",a.customer_code: supplier_code was asked for but that grid has no
        // such column, so it is dropped without an error.
        EXPECT_THAT(texts, testing::Contains(std::string(R"(a."qty")") +
                                             (has_supplier ? R"(,a."supplier_code")" : "") + g.forced));
        const auto columns = zucommon::model::ParseRequestBody(a.body).at("extra").at("columns").as_array();
        // Counts only the chosen items the report knows. The forced keys travel in the rows but
        // get no column description, so they must not raise this number.
        EXPECT_EQ(columns.size(), has_supplier ? 2u : 1u);
        EXPECT_THAT(a.body, HasSubstr(R"("showSn":true,"fixedLeftColumns":1,"fixedLeftColumnsSm":1,)"
                                      R"("allowSorting":false,"total":{"qty":3,"rptcount":4})"));
        EXPECT_THAT(Matching("select sum(").at(0).sql, HasSubstr(R"(sum("qty") "qty")"));
        // supplier_code is a chosen output item but not a summed one, so it must stay out of the
        // totals statement.
        EXPECT_THAT(Matching("select sum(").at(0).sql, Not(HasSubstr("supplier")));
        EXPECT_THAT(a.body, Not(HasSubstr("detail_page")));
        EXPECT_EQ(Matching("drop table").size(), 1u);  // one page holds the run
        // Drops the records before the next grid; otherwise .at(0) would return this grid's
        // statements and the drop table count would grow to 2.
        db().ClearRecords();
    }
}

TEST_F(SalesGridReportsTest, ANewRunWithoutRowsHasNoTotal) {
    for (const Grid& g : kGrids) {
        SCOPED_TRACE(g.name);
        LogIn("U1").Admin();
        // Declares the three runs up front. Apart from the procedure name the answers are
        // identical, so it makes no difference which declaration serves a shared statement.
        DeclareRun(g, 0);
    }
    for (const Grid& g : kGrids) {
        SCOPED_TRACE(g.name);
        const auto none = Post(g.list, "{}");
        ASSERT_EQ(none.errcode(), 0) << none.body;
        EXPECT_THAT(none.body, Not(HasSubstr("\"total\"")));
    }
    // Nothing clears the records inside the loops, so this one check covers the requests of every
    // grid.
    EXPECT_TRUE(Matching("select sum(").empty());
}

TEST_F(SalesGridReportsTest, FilterFormsOfferTheSupplierSelectorWithItsRight) {
    struct Case {
        ReplyFunc filter;
        const char* module;  // nullptr: the form asks no right
        const char* ids;     // the widgets after the base group, with the right
    } cases[] = {
        {RptPfSalesDetailGoodsFilterGet, "rpt_pfsalesdetail_goods",
         "goodses,customers,opn_modes,regions,brands,categories,years,seasons,suppliers"},
        {RptPfSalesSumCustomerFilterGet, nullptr,
         "opn_modes,customer_groups,customers,regions,provinces,cities"},
        {RptPfSalesSumGoodsFilterGet, "rpt_pfsalessum_goods",
         "goodses,customers,opn_modes,regions,brands,categories,years,seasons,suppliers,warehouses"},
    };
    // Starts at 1 because the first entry is the base group holding the date range, which is
    // checked separately as widget_items. A reply with only that group gives an empty string.
    const auto widgets = [](const testsupport::Posted& a) {
        const auto datas = zucommon::model::ParseRequestBody(a.body).at("data").at("datas").as_array();
        std::string ids;
        for (size_t k = 1; k < datas.size(); ++k)
            ids += (k == 1 ? "" : ",") + std::string(datas.at(k).at("id").as_string());
        return ids;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids);
        // A form without a right gets a plain login, which proves that it opens without a grant.
        if (c.module)
            LogIn("U1").Grant(c.module, "show_supplier");
        else
            LogIn("U1");
        const auto a = Post(c.filter, "");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        EXPECT_EQ(widgets(a), c.ids);
        EXPECT_THAT(a.body, HasSubstr(R"("widget_items":[{"id":"date_range","type":"MySelectDateRangeField",)"
                                      R"("label":"日期")"));
        EXPECT_THAT(a.body, HasSubstr(R"("query_api":"customer.some?opnmodetype=4")"));
        EXPECT_THAT(a.body, HasSubstr(R"("items":[{"id":"加盟","name":"加盟"},{"id":"代理","name":"代理"},)"
                                      R"({"id":"批发","name":"批发"}])"));
        // Without a module there is no right to deny, so the second half does not apply.
        if (!c.module) continue;
        LogIn("U2").Deny(c.module, "show_supplier");
        EXPECT_THAT(widgets(Post(c.filter, "")), Not(HasSubstr("suppliers")));
    }
    LogIn("U1");
    EXPECT_THAT(Post(RptPfSalesSumCustomerFilterGet, "").body, HasSubstr(R"("id":"regions","name":"区域")"));
    // Goes through PostTo because the form reads extra from the query string; decoded it is
    // {"suppliers":1}. The expected text contains a closing parenthesis followed by a quote, which
    // would end a plain raw string, hence the x delimiter.
    EXPECT_THAT(PostTo("/vantoq/rpt_pfsalessum_goods_filter.get?extra=%7B%22suppliers%22%3A1%7D",
                       Gated<RptPfSalesSumGoodsFilterGet>, "")
                    .body,
                HasSubstr(R"x("id":"warehouses","name":"仓库(用于库存)")x"));
}

TEST_F(SalesGridReportsTest, AConfigurationFileReplacesOnlyWhatItHolds) {
    LogIn("U1").Admin();
    // Only a sum set: the built-in columns stay, the footer follows the file.
    WriteConfig("rpt_pfsalessum_goods.json", R"({"sumfields":{"qty":"净数合计"}})");
    const auto ui = PostTo("/vantoq/rpt_pfsalessum_goods_ui.get?outitems=qty%2Camount",
                           Gated<RptPfSalesSumGoodsUIGet>, "");
    ASSERT_EQ(ui.errcode(), 0) << ui.body;
    EXPECT_THAT(ui.body, HasSubstr("净数合计:"));
    // The file's sumfields replace the built-in set as a whole instead of merging with it: amount
    // is selected, yet it loses its footer label because the file names only qty.
    EXPECT_THAT(ui.body, Not(HasSubstr("净销额:")));
    // The full administrator list of the goods summary, unchanged by a file that holds no
    // outfields.
    EXPECT_EQ(zucommon::model::ParseRequestBody(Post(RptPfSalesSumGoodsOutput, "").body)
                  .at("data")
                  .at("default")
                  .as_array()
                  .size(),
              22u);
    // Output ids of the file; a bad file fails and is read again once mended.
    WriteConfig("rpt_pfsalessum_customer.json", "{bad");
    // A failed read must not be remembered: no reset is called before the next request, which has
    // to see the mended file.
    EXPECT_EQ(Post(RptPfSalesSumCustomerOutput, "").errcode(), 500);
    WriteConfig("rpt_pfsalessum_customer.json", R"({"outfields":["customer_code","qty"]})");
    EXPECT_EQ(Ids(Post(RptPfSalesSumCustomerOutput, "")), "customer_code,qty");
    // Without a file: the built-in report, footer labels from the column titles.
    const auto detail = PostTo("/vantoq/rpt_pfsalesdetail_goods_ui.get?outitems=qty%2Camount%2Cprice",
                               Gated<RptPfSalesDetailGoodsUIGet>, "");
    EXPECT_THAT(detail.body, HasSubstr("记录数:"));
    EXPECT_THAT(detail.body, HasSubstr("数量:"));
    EXPECT_THAT(detail.body, HasSubstr("结算额:"));
    // price is among the selected items but has no footer entry, while qty and amount do: a unit
    // price is not summed.
    EXPECT_THAT(detail.body, Not(HasSubstr("结算价:")));
}

// The overview has no columns to choose: no @rawoutfields, the filters it declares (not the mnemonic
// code, which its procedure lacks) and the listed stock as its total.
TEST_F(SalesGridReportsTest, TheGoodsOverviewSendsItsFiltersAndTotalsTheStock) {
    LogIn("U1");
    // Spelled out instead of using DeclareRun, since the listed columns and the sum statement
    // differ here. No answer for drop table is declared, because this run is expected to keep its
    // table.
    db().On(R"(p_clearrptdata)").Affected(0);
    db().On(R"(^delete from dbo\.rpttable)").Affected(1);
    db().On(R"(^select r\.cuserid)").Return(Rows({{"cuserid", "varchar"}, {"rptcount", "int"}}).Add("U1", 2));
    db().On(R"(^exec dbo\.p_rpt_pfgoods_overview_list )")
        .Return(Rows({{"rptid", "int"}, {"id", "varchar"}, {"stock", "int"}}).Add(1, "A", 8));
    db().On(R"(^select count\(\*\) from kxrpt\.r)").Return(Rows({{"", "int"}}).Add(2));
    db().On(R"(^update dbo\.rpttable)").Affected(1);
    // The sum of 15 is larger than the 8 on the page: the total covers the whole result table, not
    // just the rows returned.
    db().On(R"(^select sum\(stock\) stock from kxrpt\.r)").Return(Rows({{"stock", "int"}}).Add(15));
    const auto a =
        Post(RptPfGoodsOverviewList,
             R"({"limit":1,"filter":{"barcode":"A1","mnemonic_code":"m","order_type":"stock_asc"}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    const auto exec = Matching("exec ").at(0);
    EXPECT_THAT(exec.sql, HasSubstr("@barcode = ?"));
    EXPECT_THAT(exec.sql, HasSubstr("@order_type = ?"));
    EXPECT_THAT(exec.sql, Not(HasSubstr("@mnemonic_code")));
    EXPECT_THAT(exec.sql, Not(HasSubstr("@rawoutfields")));
    EXPECT_THAT(a.body, HasSubstr(R"("columns":[],"showSn":true,"fixedLeftColumns":1,"fixedLeftColumnsSm":1,)"
                                  R"("allowSorting":false,"total":{"stock":15,"rptcount":2})"));
    // With a limit of 1 and 2 rows a second page is still to be fetched, so the result table has
    // to survive this request.
    EXPECT_TRUE(Matching("drop table").empty());
}

// The impression's period starts 364 days before today; every row carries its colours; the bar
// colours come with the layout, the total with rows only.
TEST_F(SalesGridReportsTest, TheImpressionCoversTheLastYearWithItsColours) {
    // Pins today so that the start date is a fixed text. 364 days before 2026-03-01 is 2025-03-02,
    // which makes a period of 365 days with both ends counted.
    zucommon::util::SetLocalTodayForTest(
        std::chrono::year_month_day{std::chrono::year{2026}, std::chrono::month{3}, std::chrono::day{1}});
    LogIn("U1");
    db().On(R"(p_clearrptdata)").Affected(0);
    db().On(R"(^delete from dbo\.rpttable)").Affected(1);
    db().On(R"(^select r\.cuserid)").Return(Rows({{"cuserid", "varchar"}, {"rptcount", "int"}}).Add("U1", 2));
    db().On(R"(^exec dbo\.p_rpt_pfcustomer_impression_list )")
        .Return(Rows({{"rptid", "int"}, {"id", "int"}, {"outqty", "int"}}).Add(1, 1, 8));
    db().On(R"(^select count\(\*\) from kxrpt\.r)").Return(Rows({{"", "int"}}).Add(2));
    db().On(R"(^update dbo\.rpttable)").Affected(1);
    db().On(R"(^select sum\()").Return(Rows({{"outqty", "int"}}).Add(8));
    const auto a =
        Post(RptPfCustomerImpressionList,
             R"({"limit":1,"filter":{"customer_id":"C1","date_range":{"dtype":9,"start":"2020-01-01",)"
             R"("end":"2020-01-31"}},"extra":{"outitems":["item","outqty"]}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    const auto exec = Matching("exec ").at(0);
    EXPECT_THAT(exec.sql, HasSubstr("@customer_id = ?"));
    // The request carries a date range from 2020, which this report must ignore in favour of its
    // own period.
    EXPECT_THAT(exec.sql, Not(HasSubstr("@date_begin")));
    std::vector<std::string> texts;
    for (const auto& v : exec.args)
        texts.push_back(v.text());
    // The two colour fields follow the chosen items as bare names, in the way the sales grids
    // append their row keys.
    EXPECT_THAT(texts,
                testing::IsSupersetOf({std::string("2025-03-02"),
                                       std::string(R"(a."item",a."outqty",a.bk_color,a.text_color)")}));
    EXPECT_THAT(a.body, HasSubstr(R"("bar_bk_color":"#50627c","bar_value_bk_color":"#589ad3",)"
                                  R"("bar_value_color":"#ffffff","showSn":true,)"));
    EXPECT_THAT(a.body, HasSubstr(R"("total":{"outqty":8,"rptcount":2})"));
    // Clears only the recorded statements; the declared answers stay and serve the second request.
    db().ClearRecords();
    // nocolumns leaves out the layout, and the bar colours with it, but the total must still be
    // sent.
    const auto bare = Post(RptPfCustomerImpressionList, R"({"limit":1,"nocolumns":true})");
    ASSERT_EQ(bare.errcode(), 0) << bare.body;
    EXPECT_THAT(bare.body, Not(HasSubstr("bar_bk_color")));
    EXPECT_THAT(bare.body, HasSubstr(R"("rptcount":2})"));
    // The pinned date is not part of what SetUp and TearDown restore, so the test releases it
    // itself.
    zucommon::util::SetLocalTodayForTest(std::nullopt);
}

// The return rates need a filter and in it a customer, refused before the session and any
// statement; the first page shows no row numbers and no totals.
TEST_F(SalesGridReportsTest, TheReturnRatesNeedACustomer) {
    // The checks run in two steps with different messages: first the filter, where null counts as
    // absent, then the customer in it, where an empty or null value counts as absent.
    const struct {
        const char* body;
        const char* text;
    } refused[] = {
        {R"({})", "无效的请求"},
        {R"({"filter":null})", "无效的请求"},
        {R"({"filter":{}})", "缺少customer_id参数"},
        {R"({"filter":{"customer_id":""}})", "缺少customer_id参数"},
        {R"({"filter":{"customer_id":null}})", "缺少customer_id参数"},
        // Read leniently as text: a list or an object has none, so names no customer.
        {R"({"filter":{"customer_id":[1]}})", "缺少customer_id参数"},
        {R"({"filter":{"customer_id":{}}})", "缺少customer_id参数"},
    };
    // Running each body without and then with a login shows the order of the checks: the same 400
    // both times means the parameters are looked at before the session.
    for (const bool session : {false, true}) {
        if (session) LogIn("U1");
        for (const auto& c : refused) {
            const auto a = Post(Open<RptPfCustomerReturnDataList>, c.body);
            EXPECT_EQ(a.errcode(), 400) << c.body;
            EXPECT_EQ(a.errmsg(), c.text) << c.body;
        }
    }
    // Covers the 14 refused requests, seven bodies with and without a session. It must stand
    // before the accepted request below, which does send an exec.
    EXPECT_TRUE(Matching("exec ").empty());
    db().On(R"(p_clearrptdata)").Affected(0);
    db().On(R"(^delete from dbo\.rpttable)").Affected(1);
    db().On(R"(^select r\.cuserid)").Return(Rows({{"cuserid", "varchar"}, {"rptcount", "int"}}).Add("U1", 1));
    db().On(R"(^exec dbo\.p_rpt_pfcustomer_return_data_list )")
        .Return(Rows({{"rptid", "int"}, {"id", "int"}, {"season", "varchar"}}).Add(1, 1, "S1"));
    db().On(R"(^select count\(\*\) from kxrpt\.r)").Return(Rows({{"", "int"}}).Add(1));
    db().On(R"(^update dbo\.rpttable)").Affected(1);
    db().On(R"(^drop table kxrpt\.r)").Affected(0);
    // The id is sent as a number, which is accepted because the value is read as text. Its single
    // row fits on one page, so an answer for drop table is declared above.
    const auto a = Post(Open<RptPfCustomerReturnDataList>, R"({"filter":{"customer_id":7}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    const auto exec = Matching("exec ").at(0);
    EXPECT_THAT(exec.sql, HasSubstr("@customer_id = ?"));
    EXPECT_THAT(exec.sql, Not(HasSubstr("@rawoutfields")));
    EXPECT_THAT(
        a.body,
        HasSubstr(R"("showSn":false,"fixedLeftColumns":1,"fixedLeftColumnsSm":1,"allowSorting":false)"));
    // The run has a row, so the missing total is a trait of this report and not the empty-run case
    // of the sales grids.
    EXPECT_THAT(a.body, Not(HasSubstr("\"total\"")));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::pf
