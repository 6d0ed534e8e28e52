// The shop and stock reports in the paged protocol: what each sends on a new run and on a later
// page, where its run is registered, and the flags and keys of its reply.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_goods_sales_rank.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_goods_stock.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_one_item_goods_stock.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_salesman_analyse.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_shop_bill_sales.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_shop_sales_analyse.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_shop_vip_sum.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_warehouse_zk.h"
#include "httpsrv/vantoq/route.h"
#include "support/handler_fixture.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

using ::common::dbutil::Rows;
using ::common::dbutil::Value;
using zucommon::util::Json;
using zucommon::util::JsonObject;

// Thirty-two lowercase hex digits, sent as the rpttag of a later page. Declare answers the owner
// lookup for any tag with U1, the user who logs in, so the request continues that run instead of
// starting a new one.
constexpr const char* kShopStockTag = "0123456789abcdef0123456789abcdef";
// The arguments that open every list call. Their five marks bind args 0 to 4, so @limit is args[2]
// and a report's own first bound item, such as the card's @columns, is args[5].
constexpr const char* kBase = "@rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?";

// What one report is expected to send and reply. The argument strings in reset and later leave
// @extra out, because its place differs between reports and the test inserts it.
struct Case {
    const char* stem;
    ReplyFunc handler;
    const char* grant;      // the rule granted on the stem's module ("" none)
    const char* filter;     // of both requests
    const char* reset;      // the arguments after the base ones on a new run
    const char* later;      // … and on a later page
    // The test reads this as the registering insert coming before the FindBillDays query; a report
    // that never runs that query counts as true.
    bool registered_first;  // the run is registered before the period is read (or with no period)
    const char* flags;      // extra keys of every page, as "key=value" joined by " "
};

// The reports fall into two kinds. Some repeat all their items on a later page, so reset and later
// are the same text; the others send them only on a new run and keep at most their show flags
// afterwards. A new row must also fit the @extra placement worked out in the first test.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"rpt_goods_sales_rank", RptGoodsSalesRankList, "show_cost",
         R"({"date_type":"month","keywords":"k"})",
         ",@columns = ?,@orderby = ?,@keywords = ?,@billdate_begin = ?,@billdate_end = ?,@showCost = "
         "?,@showSupplier = ?",
         ",@showCost = ?,@showSupplier = ?", false, "showCost=true showSupplier=false"},
        {"rpt_salesman_analyse", RptSalesmanAnalyseList, "", R"({"date_type":"month","shop_mode":1})",
         ",@columns = ?,@orderby = ?,@erp_version = ?,@customer_abbrev_as_name=0,@billdate_begin = "
         "?,@billdate_end = ?",
         ",@columns = ?,@orderby = ?,@erp_version = ?,@customer_abbrev_as_name=0,@billdate_begin = "
         "?,@billdate_end = ?",
         true, ""},
        {"rpt_shop_sales_analyse", RptShopSalesAnalyseList, "show_gross_profit", R"({"date_type":"month"})",
         ",@columns = ?,@orderby = ?,@erp_version = ?,@customer_abbrev_as_name=0,@billdate_begin = "
         "?,@billdate_end = "
         "?,@billdate_shangqi_begin = ?,@billdate_shangqi_end = ?,@billdate_tongqi_begin = "
         "?,@billdate_tongqi_end = "
         "?,@PriceFieldSql = ?,@show_gross_profit = ?",
         ",@columns = ?,@orderby = ?,@erp_version = ?,@customer_abbrev_as_name=0,@billdate_begin = "
         "?,@billdate_end = "
         "?,@billdate_shangqi_begin = ?,@billdate_shangqi_end = ?,@billdate_tongqi_begin = "
         "?,@billdate_tongqi_end = "
         "?,@PriceFieldSql = ?,@show_gross_profit = ?",
         true, "show_gross_profit=true"},
        // Reset-only: a later page sends the base items and @extra alone.
        {"rpt_shop_bill_sales", RptShopBillSalesList, "",
         R"({"date_type":"month","keywords":"k","shop_mode":1})",
         ",@columns = ?,@orderby = ?,@customer_abbrev_as_name=0,@keywords = ?,@shop_mode = ?,@billdate_begin "
         "= "
         "?,@billdate_end = ?",
         "", false, ""},
        {"rpt_shop_vip_sum", RptShopVipSumList, "", R"({"date_type":"today"})",
         ",@columns = ?,@orderby = ?,@erp_version = ?,@customer_abbrev_as_name=0,@begin_date = ?,@end_date = "
         "?",
         ",@columns = ?,@orderby = ?,@erp_version = ?,@customer_abbrev_as_name=0,@begin_date = ?,@end_date = "
         "?",
         true, ""},
        {"rpt_goods_stock", RptGoodsStockList, "show_cost",
         R"({"perm_id":"rpt_goods_stock","stock_item":"shop"})",
         ",@columns = ?,@orderby = ?,@customer_abbrev_as_name=0,@stock_item = ?,@show_cost = 1",
         ",@show_cost = 1", true, ""},
        {"rpt_one_item_goods_stock", RptOneItemGoodsStockList, "show_cost",
         R"({"perm_id":"rpt_one_item_goods_stock","stock_item":"shop"})",
         ",@columns = ?,@orderby = ?,@show_cost = 1,@stock_item = ?", "", true, ""},
        {"rpt_warehouse_zk", RptWarehouseZkList, "", R"({"warehouse_id":"W1","sum_mode":"3"})",
         ",@columns = ?,@orderby = ?,@erp_version = ?,@warehouse_id = ?,@date_end = ?,@sum_mode = ?",
         ",@columns = ?,@orderby = ?,@erp_version = ?,@warehouse_id = ?,@date_end = ?,@sum_mode = ?", true,
         "billidfield=\"bill_code\" billtypefield=\"bill_type\""},
    };
    return cases;
}

// Runs the handlers against a scripted database with a fixed ERP version and a fixed today. A test
// logs in, calls Declare, posts, and then inspects the recorded statements and the reply.
class ShopStockReportsTest : public testsupport::HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        ::common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        // The relative periods count from this day: "month" becomes 2024-05-01 to 2024-05-10 and
        // "7days" becomes 2024-05-04 to 2024-05-10. Moving it changes the expected dates of the
        // comparison test.
        zucommon::util::SetLocalTodayForTest(
            std::chrono::year_month_day(std::chrono::year(2024), std::chrono::May, std::chrono::day(10)));
    }
    void TearDown() override {
        // The pinned date and ERP version are not held by the fixture, so they are cleared here,
        // or tests running later in the same process would still see them.
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTest::TearDown();
    }
    // Scripts an answer for each statement the reports may run, matched by pattern, so it has to
    // come before the Post. With warehouse_right false the RightWare query finds no row, which the
    // stock card treats as a refusal.
    void Declare(bool warehouse_right = true) {
        db().On(R"(^select cuserid from dbo\.rpttable where id = \?$)")
            .Return(Rows({{"cuserid", "varchar"}}).Add("U1"));
        // The delete and the insert are expected as one statement text, so a search for the insert
        // alone finds this combined statement.
        db().On(R"(^delete from dbo\.rpttable where id = \?;insert into dbo\.rpttable)").Affected(1);
        // Answers with no row. The statement matters for its position too: the first test takes it
        // as the moment when the period is read.
        db().On(R"(^select FindBillDays as int1 from \[Right\] where UserNo = \?$)")
            .Return(Rows({{"int1", "int"}}));
        Rows right({{"int1", "int"}});
        if (warehouse_right) right.Add(1);
        db().On(R"(^select top 1 1 as int1 from RightWare )").Return(right);
        db().On(R"(^exec dbo\.p_rpt_)").Return(Rows({{"rptid", "int"}, {"quantity", "int"}}).Add(1, 3));
        db().On(R"(^select count\(\*\) from kxrpt\.r)").Return(Rows({{"", "int"}}).Add(1));
        // The decimal sums are given as text and the columns have neutral names, so one scripted
        // row serves whichever report asks for its totals.
        db().On(R"(^select sum\()")
            .Return(Rows({{"int1", "int"}, {"float1", "decimal"}, {"float2", "decimal"}, {"int2", "int"}})
                        .Add(3, "1.50", "2.50", 4));
        db().On(R"(^update dbo\.rpttable set )").Affected(1);
        db().On(R"(^exec dbo\.p_clearrptdata )").Affected(0);
    }
    static JsonObject Extra(const testsupport::Posted& p) {
        return boost::json::parse(p.body).as_object().at("extra").as_object();
    }
    // Gives the position of the first recorded statement containing the text, or the number of
    // statements when there is none. A statement that never ran therefore ranks after all that
    // did: with the insert at 2 of 7 and no FindBillDays, 2 < 7 holds.
    size_t IndexOf(std::string_view part) {
        const auto& all = db().Statements();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].sql.find(part) != std::string::npos) return i;
        return all.size();
    }
};

TEST_F(ShopStockReportsTest, EachReportSendsItsOwnArgumentsOnANewRunAndOnALaterPage) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.stem);
        for (bool later : {false, true}) {
            // Dropping the records of the previous round keeps Only and IndexOf on the statements
            // of this request.
            db().ClearRecords();
            auto& login = LogIn("U1");
            if (*c.grant) login.Grant(c.stem, c.grant);
            Declare();
            // The limit of 0 is deliberate: the call is expected to bind 20 in its place. The
            // rpttag is the only difference between the two bodies.
            const std::string body = std::string(R"({"offset":2,"limit":0,"extra":{"x":1},"filter":)") +
                                     c.filter + (later ? std::string(R"(,"rpttag":")") + kShopStockTag + "\"}" : "}");
            const auto reply = Post(c.handler, body);
            ASSERT_EQ(reply.errcode(), 0) << reply.body;
            const auto exec = db().Only("exec dbo.p_rpt_");
            // A report that takes @extra gets it after its items; the stock card ignores it.
            std::string own = later ? c.later : c.reset;
            const std::string extra_arg = std::string_view(c.stem) == "rpt_warehouse_zk" ? "" : ",@extra = ?";
            const size_t flags_at = own.find(",@show");
            // @extra goes before the show flags for the sales rank and the goods stock, before
            // @PriceFieldSql for the shop analysis, and last for the others. On a later page of
            // rpt_goods_stock flags_at is 0, giving ",@extra = ?,@show_cost = 1". The one-item
            // stock is excluded because its @show_cost stands ahead of @stock_item, with @extra
            // after both.
            const bool page_flags = flags_at != std::string::npos &&
                                    std::string_view(c.stem) != "rpt_one_item_goods_stock" &&
                                    std::string_view(c.stem) != "rpt_shop_sales_analyse";
            std::string expected = own;
            if (page_flags)
                expected.insert(flags_at, extra_arg);
            else if (std::string_view(c.stem) == "rpt_shop_sales_analyse")
                expected.insert(expected.find(",@PriceFieldSql"), extra_arg);
            else
                expected += extra_arg;
            // Comparing the whole text fixes the order of the arguments as well as their presence,
            // so the positions used for args stay valid.
            EXPECT_EQ(exec.sql, std::string("exec dbo.p_") + c.stem + "_list " + kBase + expected) << later;
            EXPECT_EQ(exec.args.at(2), Value(20));
            EXPECT_EQ(exec.timeout_seconds, 30);
            const JsonObject extra = Extra(reply);
            EXPECT_EQ(extra.at("reset").as_bool(), !later);
            for (const char* key :
                 {"showCost", "showSupplier", "show_gross_profit", "billidfield", "billtypefield"}) {
                const Json* v = extra.if_contains(key);
                const std::string pair = std::string(key) + "=" + (v ? zucommon::util::ToJson(*v) : "");
                // Works in both directions. A key in the reply must be listed with exactly that
                // value; a missing key leaves "showCost=", which would still be found in
                // "showCost=true" and so fails when the flag was expected.
                EXPECT_EQ(std::string(c.flags).find(pair) != std::string::npos, v != nullptr) << pair;
            }
            // The registration checks below concern a new run only.
            if (later) continue;
            EXPECT_EQ(IndexOf("insert into dbo.rpttable") < IndexOf("FindBillDays"), c.registered_first);
            EXPECT_THAT(db().Only("insert into dbo.rpttable").args.at(2),
                        Value(std::string(c.stem) + ".list"));
        }
    }
}

// Checks the three date ranges sent for each kind of period: the period itself, the one before it
// (shangqi) and the one a year earlier (tongqi).
TEST_F(ShopStockReportsTest, ComparisonPeriodsOfTheShopAnalysis) {
    struct Period {
        const char* filter;
        std::vector<const char*> days;  // billdate_begin … billdate_tongqi_end, "" for not sent
    };
    // For "month" the earlier range is the whole of April, while last year's stops at the 10th.
    // Other periods step back by their own length: the 31 days of March give 2024-01-30 to
    // 2024-02-29. 29 February has no match in 2023 and becomes 1 March. "all" sends only a begin
    // date.
    const Period periods[] = {
        {R"({"date_type":"month"})",
         {"2024-05-01", "2024-05-10", "2024-04-01", "2024-04-30", "2023-05-01", "2023-05-10"}},
        {R"({"date_type":"7days"})",
         {"2024-05-04", "2024-05-10", "2024-04-27", "2024-05-03", "2023-05-04", "2023-05-10"}},
        {R"({"date_type":"custom","begin_date":"2024-03-01","end_date":"2024-03-31"})",
         {"2024-03-01", "2024-03-31", "2024-01-30", "2024-02-29", "2023-03-01", "2023-03-31"}},
        {R"({"date_type":"custom","begin_date":"2024-02-29","end_date":"2024-02-29"})",
         {"2024-02-29", "2024-02-29", "2024-02-28", "2024-02-28", "2023-03-01", "2023-03-01"}},
        {R"({"date_type":"all"})", {"1900-01-01", "", "", "", "", ""}},
    };
    // Same order as Period::days, since one index walks both.
    const char* names[] = {"@billdate_begin",       "@billdate_end",          "@billdate_shangqi_begin",
                           "@billdate_shangqi_end", "@billdate_tongqi_begin", "@billdate_tongqi_end"};
    for (const Period& p : periods) {
        SCOPED_TRACE(p.filter);
        db().ClearRecords();
        LogIn("U1").Deny("rpt_shop_sales_analyse", "show_gross_profit");
        Declare();
        ASSERT_EQ(Post(RptShopSalesAnalyseList, std::string(R"({"filter":)") + p.filter + "}").errcode(), 0);
        const auto exec = db().Only("exec dbo.p_rpt_");
        // The bound values in the order of the marks.
        std::vector<std::string> items;
        size_t bound = 0;
        for (size_t i = 0; i < 6; ++i) {
            const size_t at = exec.sql.find(std::string(names[i]) + " = ?");
            EXPECT_EQ(at != std::string::npos, *p.days[i] != '\0') << names[i];
            if (at == std::string::npos) continue;
            // Counting the marks ahead of a name gives its index in args. @billdate_begin follows
            // the five base marks, @columns, @orderby and @erp_version, so it is args[8];
            // @customer_abbrev_as_name=0 is a literal and takes no place.
            bound = 0;
            for (size_t k = 0; k < at; ++k)
                if (exec.sql[k] == '?') ++bound;
            EXPECT_EQ(exec.args.at(bound), Value(p.days[i])) << names[i];
        }
    }
}

// Each module is granted show_cost and then named as perm_id, so the right itself is present every
// time. Only rpt_goods_stock may turn it into @show_cost = 1.
TEST_F(ShopStockReportsTest, StockCostOnlyThroughTheStockModules) {
    for (const char* module : {"rpt_goods_stock", "goods", "sale_outbound"}) {
        db().ClearRecords();
        LogIn("U1").Grant(module, "show_cost");
        Declare();
        ASSERT_EQ(
            Post(RptGoodsStockList, std::string(R"({"filter":{"perm_id":")") + module + "\"}}").errcode(), 0);
        EXPECT_EQ(db().Only("exec dbo.p_rpt_").sql.find("@show_cost = 1") != std::string::npos,
                  std::string_view(module) == "rpt_goods_stock")
            << module;
    }
}

// Fixes the order of steps: the run is registered, then the right is checked, and a refusal stops
// before the report procedure is called.
TEST_F(ShopStockReportsTest, TheCardNeedsTheWarehouseRightAfterTheRunIsRegistered) {
    LogIn("U1");
    Declare(/*warehouse_right=*/false);
    const auto refused = Post(RptWarehouseZkList, R"({"filter":{"warehouse_id":"W9"}})");
    EXPECT_EQ(refused.errcode(), 500);
    EXPECT_EQ(refused.errmsg(), "没有仓库浏览权限");
    EXPECT_EQ(db().All("insert into dbo.rpttable").size(), 1u);
    EXPECT_TRUE(db().All("exec dbo.p_rpt_").empty());
    // The lookup binds the warehouse asked for and also 全部 ("all").
    EXPECT_THAT(db().Only("RightWare").args, testing::ElementsAre(Value("U1"), Value("W9"), Value("全部")));
}

// Mode 1 drops the size column, mode 2 the two colour columns and mode 3 all three; an unknown
// mode such as "x" behaves like 0.
TEST_F(ShopStockReportsTest, TheStockCardColumnsFollowTheSummingMode) {
    struct Mode {
        const char* mode;
        // Raw JSON put after the filter object, hence the leading comma; empty when the request
        // names no columns.
        const char* outfields;
        const char* fields;
    };
    const Mode modes[] = {
        {"0", "",
         "bill_date otype bill_type item_label item_code item_name bill_code manual_code cuser_name "
         "color_code color_name size quantity remark"},
        {"1", "",
         "bill_date otype bill_type item_label item_code item_name bill_code manual_code cuser_name "
         "color_code color_name quantity remark"},
        {"2", "",
         "bill_date otype bill_type item_label item_code item_name bill_code manual_code cuser_name size "
         "quantity remark"},
        {"x", "",
         "bill_date otype bill_type item_label item_code item_name bill_code manual_code cuser_name "
         "color_code color_name size quantity remark"},
        {"3", R"(,"outfields":["quantity","size","nosuch","bill_code"])", "quantity bill_code"},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode);
        db().ClearRecords();
        LogIn("U1");
        Declare();
        const auto reply =
            Post(RptWarehouseZkList, std::string(R"({"filter":{"warehouse_id":"W1","sum_mode":")") + m.mode +
                                         "\"}" + m.outfields + "}");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        std::string fields;
        const JsonObject extra = Extra(reply);
        for (const auto& c : extra.at("columns").as_array())
            fields += (fields.empty() ? "" : " ") + std::string(c.as_object().at("field").as_string());
        EXPECT_EQ(fields, m.fields);
        // The mode narrows only the columns of the reply. In mode 3 size is missing there but
        // still passed in @columns, while the unknown "nosuch" is dropped from both; the order
        // sent by the caller is kept.
        if (*m.outfields)
            EXPECT_EQ(db().Only("exec dbo.p_rpt_").args.at(5), Value(R"("quantity","size","bill_code")"));
    }
}

// The layout takes its mode from the query string, and without one it hides both colour and size
// as mode 3 does, unlike the list, where an unknown mode shows both.
TEST_F(ShopStockReportsTest, TheCardLayoutShowsColourAndSizeByTheSummingMode) {
    struct Mode {
        const char* query;
        bool colour;
        bool size;
    };
    for (const Mode& m :
         {Mode{"?sum_mode=0", true, true}, Mode{"?sum_mode=1", true, false}, Mode{"?sum_mode=2", false, true},
          Mode{"?sum_mode=3", false, false}, Mode{"", false, false}}) {
        SCOPED_TRACE(m.query);
        LogIn("U1");
        const auto reply =
            PostTo(std::string("/vantoq/rpt_warehouse_zk_ui.get") + m.query, Gated<RptWarehouseZkUIGet>, "");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        const JsonObject data = boost::json::parse(reply.body).as_object().at("data").as_object();
        const std::string item(data.at("itemWidget").as_string());
        EXPECT_EQ(item.find("颜色: {{ color_code }} {{ color_name }}") != std::string::npos, m.colour);
        EXPECT_EQ(item.find("尺码: {{ size }}") != std::string::npos, m.size);
        // The bill type line and the row count in the footer are expected in every mode.
        EXPECT_NE(item.find("单据类型: {{ bill_type }}"), std::string::npos);
        EXPECT_NE(std::string(data.at("footerWidget").as_string()).find("{{rptcount}}"), std::string::npos);
        EXPECT_FALSE(data.at("cache").as_bool());
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::report
