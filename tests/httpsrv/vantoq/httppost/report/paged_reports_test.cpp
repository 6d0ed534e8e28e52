// The paged report protocol over its twelve wholesale entries: the procedure call of a new run
// and of a later page, the tag rules, output columns, the period, the totals and the cost right.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_profit.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_sales_analyse.h"
#include "support/handler_fixture.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

using ::common::dbutil::Rows;
using ::common::dbutil::Value;
using testing::ElementsAreArray;
using zucommon::util::Json;
using zucommon::util::JsonObject;

// SetUp registers this tag to U1, so a request that sends it as U1 continues a run and one that
// sends another tag has to declare its owner first.
constexpr const char* kTag = "0123456789abcdef0123456789abcdef";
constexpr const char* kTagRe = "[0-9a-f]{32}";

// One row per route: what its call, columns and totals are.
struct Route {
    // Besides the procedure name this gives two more: the registry name is the stem with .list
    // added, and the show_cost right is granted on a module named like the stem.
    const char* stem;
    ReplyFunc handler;
    bool abbrev;
    std::vector<const char*> own;  // its own filters, after the five common ones
    // Null for the sales analyses, whose columns SalesColumns puts together from the stem.
    const char* columns;           // extra.columns of a run without outfields
    const char* totals;            // the totals statement up to " from"
    const char* total;             // extra.total of one row
    bool cost;                     // show_cost on the module
};

// The aliases give the place of each sum, and the total names them back: float1 is profit and
// float2 fact_sales_amount.
constexpr const char* kProfitSql = "select sum(profit) float1,sum(fact_sales_amount) float2";
constexpr const char* kProfitTotal = R"({"profit":12.5,"fact_sales_amount":40.25})";
// Totals without cost. The analyses by supplier, salesman and brand and the detail by brand use it
// even when the user holds the cost right.
constexpr const char* kSalesSql =
    "select sum(fact_quantity) int1,sum(fact_amount) float1,sum(sales_quantity) int2,sum(sales_amount) "
    "float2,sum(return_quantity) int3,sum(return_amount) float3";
// The same sums with cost and gross profit added as float4 and float5, for the analyses by goods
// and by customer and the detail by goods.
constexpr const char* kSalesCostSql =
    "select sum(fact_quantity) int1,sum(fact_amount) float1,sum(sales_quantity) int2,sum(sales_amount) "
    "float2,sum(return_quantity) int3,sum(return_amount) float3,sum(cost_amount) float4,sum(gross_profit) "
    "float5";
// The figures of TotalRow under the names of the report; trailing zeros go, so 50.00 becomes 50.
constexpr const char* kSalesTotal =
    R"({"fact_quantity":3,"fact_amount":40.25,"sales_quantity":4,"sales_amount":50,"return_quantity":1,"return_amount":9.75})";
constexpr const char* kSalesCostTotal =
    R"({"fact_quantity":3,"fact_amount":40.25,"sales_quantity":4,"sales_amount":50,"return_quantity":1,"return_amount":9.75,"cost_amount":30,"gross_profit":10.25})";
constexpr const char* kSales =
    R"({"title":"销售数量","field":"sales_quantity"},{"title":"销售金额","field":"sales_amount"})";

// The tests pick routes by position, such as 0 for the profit by goods, 5 to 8 for sales analyses
// and 11 for the detail by goods. A new row belongs at the end, or those indexes must move with
// it.
const std::vector<Route>& Routes() {
    static const std::vector<Route> routes = {
        {"rpt_pf_profit_by_goods",
         RptPfProfitByGoodsList,
         true,
         {"brand_id"},
         R"([{"title":"货品编号","field":"goods_code"},{"title":"品名","field":"goods_name"},{"title":"销售金额","field":"fact_sales_amount"}])",
         kProfitSql,
         kProfitTotal,
         false},
        {"rpt_pf_profit_by_customer",
         RptPfProfitByCustomerList,
         false,
         {"region_id"},
         "[]",
         kProfitSql,
         kProfitTotal,
         false},
        {"rpt_pf_profit_by_supplier",
         RptPfProfitBySupplierList,
         false,
         {"region_id"},
         R"([{"title":"厂商编号","field":"supplier_code"},{"title":"厂商名称","field":"supplier_name"}])",
         kProfitSql,
         kProfitTotal,
         false},
        {"rpt_pf_profit_by_salesman",
         RptPfProfitBySalesmanList,
         false,
         {},
         R"([{"title":"店员编号","field":"salesman_code"},{"title":"店员名称","field":"salesman_name"}])",
         kProfitSql,
         kProfitTotal,
         false},
        {"rpt_pf_profit_by_brand", RptPfProfitByBrandList, false, {}, "[]", kProfitSql, kProfitTotal, false},
        {"rpt_pf_sales_analyse_by_goods",
         RptPfSalesAnalyseByGoodsList,
         true,
         {"brand_id", "include_self_customer"},
         nullptr,
         kSalesCostSql,
         kSalesCostTotal,
         true},
        {"rpt_pf_sales_analyse_by_customer",
         RptPfSalesAnalyseByCustomerList,
         true,
         {"region_id"},
         nullptr,
         kSalesCostSql,
         kSalesCostTotal,
         true},
        {"rpt_pf_sales_analyse_by_supplier",
         RptPfSalesAnalyseBySupplierList,
         false,
         {"region_id"},
         nullptr,
         kSalesSql,
         kSalesTotal,
         true},
        {"rpt_pf_sales_analyse_by_salesman",
         RptPfSalesAnalyseBySalesmanList,
         false,
         {"customer_id"},
         nullptr,
         kSalesSql,
         kSalesTotal,
         true},
        {"rpt_pf_sales_analyse_by_brand",
         RptPfSalesAnalyseByBrandList,
         false,
         {"brand_id"},
         nullptr,
         kSalesSql,
         kSalesTotal,
         true},
        {"rpt_pf_sales_detail_by_brand",
         RptPfSalesDetailByBrandList,
         true,
         {"brand_id"},
         nullptr,
         kSalesSql,
         kSalesTotal,
         true},
        {"rpt_pf_sales_detail_by_goods",
         RptPfSalesDetailByGoodsList,
         true,
         {"goods_id"},
         nullptr,
         kSalesCostSql,
         kSalesCostTotal,
         true},
    };
    return routes;
}

// The default columns of the sales analyses: their two keys, then the sales figures.
std::string SalesColumns(std::string_view stem) {
    const auto keys = [&]() -> std::string {
        // Has to come before the plain by_goods test, which would match the detail too and give it
        // two keys in place of its single goods_code.
        if (stem.ends_with("by_goods") && stem.find("detail") != std::string_view::npos)
            return R"({"title":"货号","field":"goods_code"})";
        if (stem.ends_with("by_goods"))
            return R"({"title":"货品编号","field":"goods_code"},{"title":"品名","field":"goods_name"})";
        if (stem.ends_with("by_customer"))
            return R"({"title":"店铺编号","field":"customer_code"},{"title":"店铺名称","field":"customer_name"})";
        if (stem.ends_with("by_supplier"))
            return R"({"title":"厂商编号","field":"supplier_code"},{"title":"厂商名称","field":"supplier_name"})";
        if (stem.ends_with("by_salesman"))
            return R"({"title":"店员编号","field":"salesman_code"},{"title":"店员名称","field":"salesman_name"})";
        // What is left are the two reports by brand, which have this one key.
        return R"({"title":"品牌","field":"brand"})";
    }();
    return "[" + keys + "," + kSales + "]";
}

// Carries the three cost columns beside fact_amount, so that a test can see them dropped for a
// user without the cost right while the ordinary figure stays.
Rows PageRows() {
    return Rows({{"rptid", "bigint"},
                 {"ordidx", "bigint"},
                 {"id", "bigint"},
                 {"goods_code", "varchar"},
                 {"fact_amount", "decimal"},
                 {"cost_amount", "decimal"},
                 {"gross_profit", "decimal"},
                 {"gross_margin", "varchar"}})
        .Add(1, 1, 1, "G1", "400.00", "300.00", "100.00", "25.00%");
}

// Eight columns cover both sales statements; the shorter one leaves float4 and float5 unread.
Rows TotalRow() {
    return Rows({{"int1", "int"},
                 {"float1", "decimal"},
                 {"int2", "int"},
                 {"float2", "decimal"},
                 {"int3", "int"},
                 {"float3", "decimal"},
                 {"float4", "decimal"},
                 {"float5", "decimal"}})
        .Add(3, "40.25", 4, "50.00", 1, "9.75", "30.00", "10.25");
}

// Kept apart from TotalRow because the aliases mean other things here: float1 is the profit of
// 12.50, where the sales totals have their amount of 40.25.
Rows ProfitTotalRow() {
    return Rows({{"float1", "decimal"}, {"float2", "decimal"}}).Add("12.50", "40.25");
}

// Gives an empty object when the reply has no extra, and a copy otherwise, as the parsed body does
// not outlive the call.
JsonObject Extra(const testsupport::Posted& p) {
    const Json v = boost::json::parse(p.body);
    const Json* e = v.as_object().if_contains("extra");
    return e != nullptr && e->is_object() ? e->as_object() : JsonObject{};
}

std::string Text(const Json* v) {
    return v == nullptr ? std::string("<absent>") : zucommon::util::ToJson(*v);
}

class PagedReportsTest : public testsupport::HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        ::common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        zucommon::util::SetLocalTodayForTest(
            std::chrono::year_month_day(std::chrono::year(2024), std::chrono::May, std::chrono::day(19)));
        Owner(kTag, "U1");
    }
    // Declares who owns a tag. The answer is bound to that one tag, so several tags can have
    // different owners in a test; a null owner gives an empty result, which stands for a tag that
    // was never registered.
    void Owner(const std::string& tag, const char* owner) {
        Rows rows({{"cuserid", "varchar"}});
        if (owner) rows.Add(owner);
        db().On(R"(^select cuserid from dbo\.rpttable where id = \?$)").WithArgs({Value(tag)}).Return(rows);
    }
    void TearDown() override {
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTest::TearDown();
    }
    // The statements of a run: registration, look-back days, the procedure, count, totals and
    // bookkeeping.
    void Declare(const Route& r, int64_t count = 1) {
        db().On(R"(^delete from dbo\.rpttable where id = \?;insert into dbo\.rpttable \(id,name,cuserid\) values \(\?,\?,\?\)$)")
            .Affected(1);
        db().On(R"(^select FindBillDays as int1 from \[Right\] where UserNo = \?$)")
            .Return(Rows({{"int1", "int"}}));
        // A call that contains @filter is left without this answer, since the procedures take
        // their filters one by one.
        db().On(std::string("^exec dbo\\.p_") + r.stem + "_list (?!.*@filter)").Return(PageRows());
        db().On(std::string(R"(^select count\(\*\) from kxrpt\.r)") + kTagRe + "$")
            .Return(Rows({{"", "int"}}).Add(count));
        // The profit and the sales totals are answered separately, told apart by their first
        // summed column.
        db().On(R"(^select sum\(profit\) )").Return(ProfitTotalRow());
        db().On(R"(^select sum\(fact_quantity\) )").Return(TotalRow());
        // The size is optional in the pattern, so the bookkeeping of the count matches with or
        // without rptbytes.
        db().On(R"(^update dbo\.rpttable set rptcount = \?, (rptbytes = \?, )?accessed_at = getdate\(\) where id = \?$)")
            .Affected(1);
        db().On(R"(^update dbo\.rpttable set accessed_at = getdate\(\) where id = \?$)").Affected(1);
        db().On(R"(^exec dbo\.p_clearrptdata @rptid = \?$)").Affected(0);
    }
    testsupport::FakeStatement Exec() {
        const auto all = db().All("exec dbo.p_rpt_");
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? testsupport::FakeStatement{} : all[0];
    }
};

// Follows a new run through all its statements for each of the twelve routes: the call, the
// registry row, the totals, the bookkeeping, and then what the reply's extra says of them.
TEST_F(PagedReportsTest, ANewRunCallsTheProcedureRegistersCountsAndSums) {
    for (const Route& r : Routes()) {
        SCOPED_TRACE(r.stem);
        db().ClearRecords();
        auto& login = LogIn("U1");
        // With the right granted, the cost sums belong to the statement and the total of those
        // routes that have them; a denied right would change the expected figures.
        if (r.cost) login.Grant(r.stem, "show_cost");
        Declare(r, 7);
        // Mixes in values the handler must settle: a limit of 0, a number written as hex text and
        // a filter that no route declares. The offset of 40 is kept although the run is new.
        const auto reply =
            Post(r.handler, R"({"offset":40,"limit":0,"filter":{"keywords":"衬","order_type":"profit_desc",
            "display_mode":"fold","brand_id":"B1","region_id":"R1","customer_id":"C1","goods_id":"G1",
            "include_self_customer":"0x10","undeclared":1},"extra":{"a":1}})");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;

        const auto exec = Exec();
        std::string sql =
            std::string("exec dbo.p_") + r.stem +
            "_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,@columns = ?,@orderby = "
            "?,@erp_version = ?";
        if (r.abbrev) sql += ",@customer_abbrev_as_name=0";
        sql += ",@keywords = ?,@billdate_begin = ?,@order_type = ?,@display_mode = ?";
        std::vector<Value> args;
        const JsonObject extra = Extra(reply);
        const std::string tag(extra.at("rpttag").as_string());
        EXPECT_TRUE(std::regex_match(tag, std::regex(kTagRe)));
        // The limit of 0 turns into 20 here, and the offset is bound as sent.
        args = {Value(tag),
                Value(40),
                Value(20),
                Value(true),
                Value("U1"),
                Value(""),
                Value(""),
                Value("zavudodo"),
                Value("衬"),
                Value("1900-01-01"),
                Value("profit_desc"),
                Value("fold")};
        for (const char* own : r.own) {
            sql += std::string(",@") + own + " = ?";
            // This filter is bound as a number: the text 0x10 is read as hexadecimal and gives 16.
            if (std::string_view(own) == "include_self_customer")
                args.push_back(Value(16));
            else
                args.push_back(Value(std::string(own) == "brand_id"      ? "B1"
                                     : std::string(own) == "region_id"   ? "R1"
                                     : std::string(own) == "customer_id" ? "C1"
                                                                         : "G1"));
        }
        sql += ",@extra = ?";
        args.push_back(Value(R"({"a":1})"));
        // Compared in full, which also proves that the undeclared filter, and those belonging to
        // other routes, were not sent.
        EXPECT_EQ(exec.sql, sql);
        EXPECT_THAT(exec.args, ElementsAreArray(args));
        EXPECT_EQ(exec.timeout_seconds, 30);

        EXPECT_THAT(
            db().Only("insert into dbo.rpttable").args,
            ElementsAreArray({Value(tag), Value(tag), Value(std::string(r.stem) + ".list"), Value("U1")}));
        EXPECT_EQ(db().Only("select sum(").sql, std::string(r.totals) + " from kxrpt.r" + tag);
        // Bound in the order of the statement: the row count, the size and then the tag.
        EXPECT_THAT(db().Only("set rptcount").args, ElementsAreArray({Value(7), Value(8192), Value(tag)}));
        // The request brought no tag, so there is no earlier run whose rows would have to be
        // cleared.
        EXPECT_TRUE(db().All("p_clearrptdata").empty());

        EXPECT_EQ(Text(extra.if_contains("reset")), "true");
        EXPECT_EQ(Text(extra.if_contains("offset")), "40");
        // The reply reports the limit that was used, 20, and not the 0 that was asked for.
        EXPECT_EQ(Text(extra.if_contains("limit")), "20");
        EXPECT_EQ(Text(extra.if_contains("columns")), r.columns ? r.columns : SalesColumns(r.stem));
        EXPECT_EQ(Text(extra.if_contains("rptcount")), "7");
        EXPECT_EQ(Text(extra.if_contains("total")), r.total);
        // A report without cost figures leaves the key out altogether; it does not send false.
        EXPECT_EQ(Text(extra.if_contains("show_cost")), r.cost ? "true" : "<absent>");
    }
}

// Count and totals are worked out once, with the new run, so a later page must not repeat them.
// One profit report and one sales analysis stand for the two kinds.
TEST_F(PagedReportsTest, ALaterPageOfTheCallersRunSendsTheItemsAgainWithoutCountOrTotals) {
    for (const Route& r : {Routes()[0], Routes()[5]}) {
        SCOPED_TRACE(r.stem);
        db().ClearRecords();
        auto& login = LogIn("U1");
        if (r.cost) login.Grant(r.stem, "show_cost");
        Declare(r);
        // A limit of -1 is passed on as it is, unlike 0, and nocolumns keeps the columns out of
        // the reply.
        const auto reply =
            Post(r.handler, std::string(R"({"rpttag":")") + kTag +
                                R"(","offset":20,"limit":-1,"nocolumns":true,"filter":{"date_type":"all"}})");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        const auto exec = Exec();
        EXPECT_EQ(exec.args.at(0), Value(kTag));
        EXPECT_EQ(exec.args.at(1), Value(20));
        EXPECT_EQ(exec.args.at(2), Value(-1));
        EXPECT_EQ(exec.args.at(3), Value(false));
        EXPECT_TRUE(db().All("select count(").empty());
        EXPECT_TRUE(db().All("select sum(").empty());
        EXPECT_TRUE(db().All("insert into dbo.rpttable").empty());
        // A later page touches the access time of the run and leaves its stored count alone.
        EXPECT_THAT(db().Only("set accessed_at").args, ElementsAreArray({Value(kTag)}));
        const JsonObject extra = Extra(reply);
        // The whole object is compared, so columns, rptcount, total and show_cost are all shown to
        // be missing.
        EXPECT_EQ(zucommon::util::ToJson(Json(extra)),
                  std::string(R"({"reset":false,"offset":20,"rpttag":")") + kTag + R"(","limit":-1})");
    }
}

// A run is continued if its tag is well formed, registered to the caller and sent without reset.
// In the other cases the request is still answered, as a new run under a new tag, and not refused.
TEST_F(PagedReportsTest, OnlyTheCallersOwnWellFormedTagContinuesARun) {
    struct Case {
        const char* name;
        std::string tag;
        const char* owner;  // nullptr: no registry row
        // The flag in the request, as opposed to new_run, which is what the reply must report.
        bool reset;
        bool new_run;
        // Whether the old rows are cleared. That happens for the caller's own run on reset, and
        // not for a tag that belongs to another user.
        bool cleared;
    };
    const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
    // Two cases are easy to misjudge: an offset of 0 does not by itself start a new run, and an
    // upper-case tag is accepted and returned in the case it was sent.
    const Case cases[] = {
        {"no tag", "", nullptr, false, true, false},
        {"31 characters", std::string(kTag).substr(1), nullptr, false, true, false},
        {"a quote", "0123456789abcdef0123456789abcde'", nullptr, false, true, false},
        {"another user's", "fedcba9876543210fedcba9876543210", "U2", false, true, false},
        {"unknown", "00000000000000000000000000000000", nullptr, false, true, false},
        {"own, reset", kTag, "U1", true, true, true},
        {"own, offset 0", kTag, "U1", false, false, false},
        {"own, upper case", upper, "U1", false, false, false},
    };
    const Route& r = Routes()[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().ClearRecords();
        LogIn("U1");
        // Own tags are covered by SetUp. The other tags of full length get their owner here, or an
        // empty result when there is none; the 31-character tag is left undeclared because no
        // lookup may be made for it.
        if (c.tag.size() == 32 && c.tag != kTag) Owner(c.tag, c.owner);
        Declare(r);
        const auto reply =
            Post(r.handler, std::string(R"({"offset":0,"rpttag":)") + zucommon::util::ToJson(Json(c.tag)) +
                                (c.reset ? R"(,"reset":true})" : "}"));
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        const JsonObject extra = Extra(reply);
        EXPECT_EQ(extra.at("reset").as_bool(), c.new_run);
        // A continued run keeps its tag. A new run has to get another one, even when the caller
        // resets a run of his own.
        EXPECT_EQ(std::string(extra.at("rpttag").as_string()) == c.tag, !c.new_run);
        EXPECT_EQ(db().All("p_clearrptdata").size(), c.cleared ? 1u : 0u);
        // The tag that is cleared is the one sent, not the one of the new run.
        if (c.cleared) EXPECT_THAT(db().Only("p_clearrptdata").args, ElementsAreArray({Value(c.tag)}));
        // A tag of another form reaches no statement at all.
        const bool hex = c.tag.size() == 32 && c.tag.find('\'') == std::string::npos;
        for (const auto& st : db().Statements()) {
            // No statement may hold a single quote: texts are bound as arguments, so a quote would
            // mean that a value had got into the SQL.
            EXPECT_EQ(st.sql.find("'"), std::string::npos) << st.sql;
            if (!hex && !c.tag.empty())
                for (const Value& v : st.args)
                    EXPECT_NE(v, Value(c.tag)) << st.sql;
        }
    }
}

// The outfields travel two ways. The procedure gets every name as a quoted identifier, while the
// reply describes just the names the entry knows, so the two lists may differ in length.
TEST_F(PagedReportsTest, OutputColumnsAreQuotedAndDescribedFromTheMap) {
    struct Case {
        size_t route;
        const char* outfields;
        const char* columns_arg;
        const char* columns;
    };
    // In the first case pro"fit goes to the procedure with its quote doubled but has no
    // description, which leaves goods_code alone in the reply. If no name is known the result is
    // null and not an empty list, and a name sent twice is kept twice in both.
    const Case cases[] = {
        {0, R"(["goods_code","pro\"fit"])", R"("goods_code","pro""fit")",
         R"([{"title":"货品编号","field":"goods_code"}])"},
        {0, R"(["profit"])", R"("profit")", "null"},
        {1, R"(["profit"])", R"("profit")", "null"},
        {2, R"(["supplier_name","profit"])", R"("supplier_name","profit")",
         R"([{"title":"厂商名称","field":"supplier_name"}])"},
        {2, R"(["supplier_name","supplier_name"])", R"("supplier_name","supplier_name")",
         R"([{"title":"厂商名称","field":"supplier_name"},{"title":"厂商名称","field":"supplier_name"}])"},
    };
    for (const Case& c : cases) {
        const Route& r = Routes()[c.route];
        SCOPED_TRACE(std::string(r.stem) + " " + c.outfields);
        db().ClearRecords();
        LogIn("U1");
        Declare(r);
        const auto reply = Post(r.handler, std::string(R"({"outfields":)") + c.outfields + "}");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        // Index 5 is @columns, right after the tag, offset, limit, reset and user.
        EXPECT_EQ(Exec().args.at(5), Value(c.columns_arg));
        EXPECT_EQ(Text(Extra(reply).if_contains("columns")), c.columns);
    }
}

// The setting is written into the SQL as 1 or 0 and not bound, so the text of the call is what has
// to be searched.
TEST_F(PagedReportsTest, TheAbbreviationSettingGoesAsALiteralToTheReportsThatDeclareIt) {
    ::common::config::Config c;
    c.custom.customer_abbrev_as_name = true;
    ::common::config::SetConfigForTest(c);
    LogIn("U1").Admin();
    // Routes 0 and 6 declare the parameter and must show 1. Route 7 does not, and for it neither
    // value may appear.
    for (size_t i : {0u, 6u, 7u}) {
        const Route& r = Routes()[i];
        db().ClearRecords();
        Declare(r);
        ASSERT_EQ(Post(r.handler, "{}").errcode(), 0);
        EXPECT_EQ(Exec().sql.find("@customer_abbrev_as_name=1") != std::string::npos, r.abbrev) << r.stem;
        EXPECT_EQ(Exec().sql.find("@customer_abbrev_as_name=0"), std::string::npos) << r.stem;
    }
}

// A SQL sum over no rows is null, not zero. The reply has to turn each null into 0, so that a
// caller finds every total as a number.
TEST_F(PagedReportsTest, TotalsOfAnEmptyResultAreZeroOfTheirType) {
    const Route& r = Routes()[5];
    LogIn("U1").Grant(r.stem, "show_cost");
    // Declared before Declare, whose answer for the same statement would otherwise supply ordinary
    // figures.
    db().On(R"(^select sum\()")
        .Return(Rows({{"int1", "int"},
                      {"float1", "decimal"},
                      {"int2", "int"},
                      {"float2", "decimal"},
                      {"int3", "int"},
                      {"float3", "decimal"},
                      {"float4", "decimal"},
                      {"float5", "decimal"}})
                    .Add(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    Declare(r, 0);
    const auto reply = Post(r.handler, "{}");
    ASSERT_EQ(reply.errcode(), 0) << reply.body;
    // The cost sums are listed too, because the user was granted the right.
    EXPECT_EQ(Text(Extra(reply).if_contains("total")),
              R"({"fact_quantity":0,"fact_amount":0,"sales_quantity":0,"sales_amount":0,"return_quantity":0,)"
              R"("return_amount":0,"cost_amount":0,"gross_profit":0})");
    EXPECT_EQ(Text(Extra(reply).if_contains("rptcount")), "0");
}

// Checks rows and totals apart, since the right works differently on them: rows lose their cost
// columns on every page, while some reports have no cost in their totals even for a user who may
// see it.
TEST_F(PagedReportsTest, TheCostRightDecidesCostColumnsAndTotalsOnEveryPage) {
    struct Case {
        size_t route;
        const char* who;  // "grant", "deny", "admin"
        // True starts a new run; false sends U1's tag and so asks for a later page.
        bool reset;
        bool cost_rows;
        bool cost_totals;
    };
    // Routes 7 and 8 show cost in the rows but not in the totals, whoever asks. The later pages
    // with deny make sure that the right is checked again and not taken over from the first page.
    const Case cases[] = {
        {5, "grant", true, true, true},    {5, "deny", true, false, false}, {5, "admin", true, true, true},
        {5, "deny", false, false, false},  {6, "deny", true, false, false}, {6, "grant", true, true, true},
        {7, "grant", true, true, false},   {7, "deny", true, false, false}, {8, "admin", true, true, false},
        {8, "deny", false, false, false},  {11, "grant", true, true, true}, {11, "deny", true, false, false},
        {11, "admin", false, true, false},
    };
    for (const Case& c : cases) {
        const Route& r = Routes()[c.route];
        SCOPED_TRACE(std::string(r.stem) + " " + c.who + (c.reset ? " reset" : " later"));
        db().ClearRecords();
        auto& login = LogIn("U1");
        if (std::string_view(c.who) == "admin")
            login.Admin();
        else if (std::string_view(c.who) == "grant")
            login.Grant(r.stem, "show_cost");
        else
            login.Deny(r.stem, "show_cost");
        Declare(r);
        const auto reply = Post(
            r.handler, c.reset ? std::string("{}") : std::string(R"({"offset":1,"rpttag":")") + kTag + "\"}");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        const Json body = boost::json::parse(reply.body);
        const JsonObject& row = body.at("data").as_array().at(0).as_object();
        // All three columns go together. The margin must go as well, since with the amount of
        // 400.00 a margin of 25.00% would give the cost away.
        for (const char* key : {"cost_amount", "gross_profit", "gross_margin"})
            EXPECT_EQ(row.contains(key), c.cost_rows) << key;
        EXPECT_TRUE(row.contains("fact_amount"));
        const JsonObject extra = Extra(reply);
        // A later page has no show_cost and no totals, so the rows checked above are all there is
        // to test.
        if (!c.reset) {
            EXPECT_FALSE(extra.contains("show_cost"));
            EXPECT_FALSE(extra.contains("total"));
            continue;
        }
        EXPECT_EQ(extra.at("show_cost").as_bool(), c.cost_rows);
        const JsonObject& total = extra.at("total").as_object();
        EXPECT_EQ(total.contains("cost_amount"), c.cost_totals);
        EXPECT_EQ(total.contains("gross_profit"), c.cost_totals);
        EXPECT_TRUE(total.contains("fact_amount"));
    }
}

// Looks at the two dates the procedure is given for each way of naming a period, then at a word
// that is refused and at a request for a whole filter.
TEST_F(PagedReportsTest, ThePeriodAndTheWholeFilter) {
    const Route& r = Routes()[0];
    struct Case {
        const char* filter;
        const char* begin;  // nullptr: not sent
        const char* end;
    };
    // Custom dates that cannot be read are ignored, and the end falls back to billdate_end. The
    // week runs from Monday to Sunday: the pinned day, 2024-05-19, is a Sunday, so it starts on
    // 2024-05-13.
    const Case cases[] = {
        {"null", "1900-01-01", nullptr},
        {R"({"date_type":"all","billdate_end":"2024-06-30"})", "1900-01-01", "2024-06-30"},
        {R"({"date_type":"custom","begin_date":"soon","end_date":"later","billdate_end":"2024-06-30"})",
         "1900-01-01", "2024-06-30"},
        {R"({"date_type":"custom","begin_date":"2024-05-02","end_date":"2024-05-02"})", "2024-05-02",
         "2024-05-02"},
        {R"({"date_type":"week"})", "2024-05-13", "2024-05-19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        db().ClearRecords();
        LogIn("U1");
        Declare(r);
        const auto reply = Post(r.handler, std::string(R"({"filter":)") + c.filter + "}");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        const auto exec = Exec();
        // Finds the argument bound to a named parameter by walking the parameter list and counting
        // the question marks before it. It gives nullopt for a parameter that was not sent or that
        // is written as a literal.
        const auto at = [&](const char* item) -> std::optional<Value> {
            std::vector<std::string> items;
            // The search starts after "exec " and so finds the blank behind the procedure name;
            // what remains begins with the first parameter.
            std::string sql = exec.sql.substr(exec.sql.find(' ', 5) + 1);
            size_t bound = 0;
            for (size_t start = 0; start <= sql.size();) {
                const size_t comma = sql.find(',', start);
                const std::string one =
                    sql.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                const bool has_mark = one.find('?') != std::string::npos;
                // The added blank makes the match cover the whole name, so a longer name with the
                // same beginning is not taken for it.
                if (one.starts_with(std::string(item) + " "))
                    return has_mark ? std::optional(exec.args.at(bound)) : std::nullopt;
                // A literal such as @customer_abbrev_as_name=0 has no argument and must not be
                // counted, or each date after it would be read one place too far.
                if (has_mark) ++bound;
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            return std::nullopt;
        };
        EXPECT_EQ(at("@billdate_begin"), c.begin ? std::optional(Value(c.begin)) : std::nullopt);
        EXPECT_EQ(at("@billdate_end"), c.end ? std::optional(Value(c.end)) : std::nullopt);
    }

    // A word the period rule does not know, in any other case, is refused.
    db().ClearRecords();
    auto reply = Post(r.handler, R"({"filter":{"date_type":"ALL"}})");
    EXPECT_EQ(reply.errcode(), 500);
    EXPECT_EQ(reply.errmsg(), "无效的date_type参数");
    // The word is refused before the procedure is called, although all in lower case is accepted
    // above.
    EXPECT_TRUE(db().All("exec dbo.p_rpt_").empty());

    // The procedure takes no whole filter: a request that asks for one sends its filters one by one,
    // with the period, as without it.
    db().ClearRecords();
    LogIn("U1");
    Declare(r);
    // Asks for the whole filter together with keywords, a custom period and an extra, so that each
    // of them can be looked for as a parameter of its own.
    reply =
        Post(r.handler,
             R"({"one_filter":true,"filter":{"keywords":"k","date_type":"custom","begin_date":"2024-05-02",)"
             R"("end_date":"2024-05-03"},"extra":{"z":1,"b":2}})");
    ASSERT_EQ(reply.errcode(), 0) << reply.body;
    const auto exec = Exec();
    EXPECT_EQ(exec.sql.find("@filter"), std::string::npos) << exec.sql;
    EXPECT_THAT(exec.sql, testing::HasSubstr("@keywords = ?"));
    // The extra still closes the call, as it does without one_filter.
    EXPECT_THAT(exec.sql, testing::EndsWith(",@extra = ?"));
    EXPECT_THAT(exec.args, testing::Contains(Value("k")));
    EXPECT_THAT(exec.args, testing::Contains(Value("2024-05-02")));
    EXPECT_THAT(exec.args, testing::Contains(Value("2024-05-03")));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::report
