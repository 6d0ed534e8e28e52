// The purchase analyses and details and the two balance summaries as entries of the paged report
// protocol: the procedure call of a new run and of a later page, registration order, columns,
// totals, the grid's order-by and first-page keys, and the tags that continue a run.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_account_sum.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_purchase_analyse.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_purchase_bill.h"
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

// This tag has the form kTagRe asks for, 32 lowercase hex digits, and SetUp answers its owner
// lookup with U1. A request that sends it as rpttag while U1 is logged in therefore counts as a
// later page instead of a new run.
constexpr const char* kTag = "0123456789abcdef0123456789abcdef";
// It carries no anchors because it is used in two ways: regex_match applies it to a whole tag, and
// Declare embeds it in a longer statement pattern after the kxrpt.r prefix.
constexpr const char* kTagRe = "[0-9a-f]{32}";

// A request that names every filter any of the reports declares. Without a date_type the purchase
// reports begin at the user's earliest date; the grids take the dates as sent.
constexpr const char* kAllFilters =
    R"({"offset":40,"limit":0,"filter":{"keywords":"衬","order_type":"amount_desc","display_mode":"fold",
    "supplier_group_id":"SG","brand_id":"B1","goods_id":"G1","supplier_id":"S1","company_id":"CO",
    "customer_id":"C1","billdate_begin":"2024-01-01","billdate_end":"2024-01-31","non_child":true,
    "region_id":"R1"},"extra":{"a":1}})";

// What one report is expected to send and return. Tests pick routes by position as well as by
// loop, so an entry added anywhere but at the end shifts the indexes 0, 3, 5, 6, 7 and 8 used
// below.
struct Route {
    const char* stem;
    ReplyFunc handler;
    // The items after the five base ones on a new run of kAllFilters, with their bound values.
    const char* items;
    // One value for each "?" in items, in the same order. An item written as a literal, such as
    // @customer_abbrev_as_name=0, takes no value here.
    std::vector<Value> values;
    const char* totals;  // the totals statement up to " from"
    // Selects the expectations in the tests: true for the two balance summaries, which have column
    // definitions, client ordering and sortedColumns, false for the purchase reports.
    bool grid;
};

// The aliases int1 and float1 are internal to the statement. The reply is expected to carry these
// sums under the names quantity and amount.
constexpr const char* kPurchaseTotals = "select sum(quantity) int1,sum(amount) float1";

// The first two values of each entry are @columns and @orderby, empty because kAllFilters sends
// neither outfields nor orderby. The same request gives two begin dates: 1900-01-01 for the
// purchase reports, 2024-01-01 as sent for the grids. Filters a report does not declare must be
// missing from its items; goods_id, for example, appears in the goods detail alone.
const std::vector<Route>& Routes() {
    static const std::vector<Route> routes = {
        {"rpt_purchase_analyse",
         RptPurchaseAnalyseList,
         ",@columns = ?,@orderby = ?,@keywords = ?,@billdate_begin = ?,@billdate_end = ?,@order_type = "
         "?,@display_mode = ?,@supplier_group_id = ?,@brand_id = ?",
         {Value(""), Value(""), Value("衬"), Value("1900-01-01"), Value("2024-01-31"), Value("amount_desc"),
          Value("fold"), Value("SG"), Value("B1")},
         kPurchaseTotals,
         false},
        {"rpt_purchase_brand_analyse",
         RptPurchaseBrandAnalyseList,
         ",@columns = ?,@orderby = ?,@keywords = ?,@billdate_begin = ?,@billdate_end = ?,@order_type = "
         "?,@display_mode = ?",
         {Value(""), Value(""), Value("衬"), Value("1900-01-01"), Value("2024-01-31"), Value("amount_desc"),
          Value("fold")},
         kPurchaseTotals,
         false},
        {"rpt_purchase_goods_analyse",
         RptPurchaseGoodsAnalyseList,
         ",@columns = ?,@orderby = ?,@keywords = ?,@billdate_begin = ?,@billdate_end = ?,@order_type = "
         "?,@display_mode = ?",
         {Value(""), Value(""), Value("衬"), Value("1900-01-01"), Value("2024-01-31"), Value("amount_desc"),
          Value("fold")},
         kPurchaseTotals,
         false},
        {"rpt_purchase_brand_detail",
         RptPurchaseBrandDetailList,
         ",@columns = ?,@orderby = ?,@keywords = ?,@billdate_begin = ?,@billdate_end = ?,@order_type = "
         "?,@display_mode = ?,@brand_id = ?",
         {Value(""), Value(""), Value("衬"), Value("1900-01-01"), Value("2024-01-31"), Value("amount_desc"),
          Value("fold"), Value("B1")},
         kPurchaseTotals,
         false},
        {"rpt_purchase_goods_detail",
         RptPurchaseGoodsDetailList,
         ",@columns = ?,@orderby = ?,@keywords = ?,@billdate_begin = ?,@billdate_end = ?,@order_type = "
         "?,@display_mode = ?,@goods_id = ?",
         {Value(""), Value(""), Value("衬"), Value("1900-01-01"), Value("2024-01-31"), Value("amount_desc"),
          Value("fold"), Value("G1")},
         kPurchaseTotals,
         false},
        {"rpt_payable_sum",
         RptPayableSumList,
         ",@columns = ?,@orderby = ?,@erp_version = ?,@supplier_id = ?,@billdate_begin = ?,@billdate_end = ?",
         {Value(""), Value(""), Value("zavudodo"), Value("S1"), Value("2024-01-01"), Value("2024-01-31")},
         "select sum(begin_amount) float1,sum(current_amount) float2,sum(paid_amount) "
         "float3,sum(sum_paid_amount) "
         "float4,sum(end_amount) float5",
         true},
        {"rpt_receivable_sum",
         RptReceivableSumList,
         ",@columns = ?,@orderby = ?,@erp_version = ?,@customer_abbrev_as_name=0,@company_id = "
         "?,@customer_id = "
         "?,@billdate_begin = ?,@billdate_end = ?,@non_child = ?",
         {Value(""), Value(""), Value("zavudodo"), Value("CO"), Value("C1"), Value("2024-01-01"),
          Value("2024-01-31"), Value(true)},
         "select sum(begin_amount) float1,sum(current_amount) float2,sum(received_amount) "
         "float3,sum(sum_received_amount) float4,sum(end_amount) float5",
         true},
        {"rpt_purchase_inbound_bill",
         RptPurchaseInboundBillList,
         ",@columns = ?,@orderby = ?,@keywords = ?,@billdate_begin = ?,@billdate_end = ?,@order_type = "
         "?,@display_mode = ?,@supplier_id = ?,@supplier_group_id = ?",
         {Value(""), Value(""), Value("衬"), Value("1900-01-01"), Value("2024-01-31"), Value("amount_desc"),
          Value("fold"), Value("S1"), Value("SG")},
         kPurchaseTotals,
         false},
        {"rpt_purchase_return_bill",
         RptPurchaseReturnBillList,
         ",@columns = ?,@orderby = ?,@keywords = ?,@billdate_begin = ?,@billdate_end = ?,@order_type = "
         "?,@display_mode = ?,@supplier_id = ?,@supplier_group_id = ?",
         {Value(""), Value(""), Value("衬"), Value("1900-01-01"), Value("2024-01-31"), Value("amount_desc"),
          Value("fold"), Value("S1"), Value("SG")},
         kPurchaseTotals,
         false},
    };
    // The static vector outlives every test, so the references to its elements held by the tests
    // stay valid.
    return routes;
}

// Returns a copy, since the parsed document dies with this call. A missing or non-object extra
// becomes an empty object, so a later at() on it throws while contains() and if_contains() report
// the key as absent.
JsonObject Extra(const testsupport::Posted& p) {
    const Json v = boost::json::parse(p.body);
    const Json* e = v.as_object().if_contains("extra");
    return e != nullptr && e->is_object() ? e->as_object() : JsonObject{};
}

// Keeps an absent key apart from one that holds JSON null: the first gives "<absent>", the second
// "null". The checks on columns and sortedColumns depend on that difference.
std::string Text(const Json* v) {
    return v == nullptr ? std::string("<absent>") : zucommon::util::ToJson(*v);
}

class PurchaseAccountReportsTest : public testsupport::HandlerTest {
protected:
    // Fixes the process-wide inputs before a handler runs. The ERP version is the value the grids
    // bind to @erp_version, and the date is pinned so that nothing derived from today depends on
    // when the tests run.
    void SetUp() override {
        HandlerTest::SetUp();
        ::common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        zucommon::util::SetLocalTodayForTest(
            std::chrono::year_month_day(std::chrono::year(2024), std::chrono::May, std::chrono::day(19)));
        // Declared once for the whole test. The loops over routes call ClearRecords between
        // requests and still need this answer, so they rely on that call dropping the recorded
        // statements but not the declared answers.
        Owner(kTag, "U1");
    }
    // The overrides live outside the fixture object, so they are reset here, before the base class
    // tears down, to keep them from reaching the tests that follow.
    void TearDown() override {
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTest::TearDown();
    }
    // Answers the owner lookup for one tag. WithArgs ties the answer to that tag, which lets
    // several tags with different owners exist side by side. A null owner gives a result without
    // rows, as for a tag that was not registered.
    void Owner(const std::string& tag, const char* owner) {
        Rows rows({{"cuserid", "varchar"}});
        if (owner) rows.Add(owner);
        db().On(R"(^select cuserid from dbo\.rpttable where id = \?$)").WithArgs({Value(tag)}).Return(rows);
    }
    // Declares answers for the statements of both a new run and a later page, so a test can send
    // either kind of request and then check which statements were really issued. Only the
    // procedure's name depends on the route.
    void Declare(const Route& r, int64_t count = 3) {
        db().On(R"(^delete from dbo\.rpttable where id = \?;insert into dbo\.rpttable \(id,name,cuserid\) values \(\?,\?,\?\)$)")
            .Affected(1);
        // No row means no look-back days for the user. That is why the purchase reports are
        // expected to begin at 1900-01-01 when the request has no date_type.
        db().On(R"(^select FindBillDays as int1 from \[Right\] where UserNo = \?$)")
            .Return(Rows({{"int1", "int"}}));
        // The trailing space after _list ends the procedure's name in the pattern, so a procedure
        // whose name merely starts the same way would not be answered.
        db().On(std::string("^exec dbo\\.p_") + r.stem + "_list ")
            .Return(Rows({{"rptid", "int"}, {"ordidx", "int"}, {"id", "int"}, {"amount", "decimal"}})
                        .Add(1, 1, 1, "12.50"));
        // The count is read from the run's own table, named kxrpt.r plus the tag. A new run's tag
        // is generated by the handler, so the pattern accepts any tag of the right form.
        db().On(std::string(R"(^select count\(\*\) from kxrpt\.r)") + kTagRe + "$")
            .Return(Rows({{"", "int"}}).Add(count));
        db().On(R"(^select sum\(quantity\) )")
            .Return(Rows({{"int1", "int"}, {"float1", "decimal"}}).Add(7, "99.50"));
        // The third sum is null on purpose: the reply must show it as 0. The others show how
        // decimals are written, "1.00" as 1 and "2.50" as 2.5.
        db().On(R"(^select sum\(begin_amount\) )")
            .Return(Rows({{"float1", "decimal"},
                          {"float2", "decimal"},
                          {"float3", "decimal"},
                          {"float4", "decimal"},
                          {"float5", "decimal"}})
                        .Add("1.00", "2.50", nullptr, "3.50", "-4.00"));
        // The rptbytes part is optional in the pattern, so the same answer serves the update with
        // or without a size.
        db().On(R"(^update dbo\.rpttable set rptcount = \?, (rptbytes = \?, )?accessed_at = getdate\(\) where id = \?$)")
            .Affected(1);
        db().On(R"(^update dbo\.rpttable set accessed_at = getdate\(\) where id = \?$)").Affected(1);
        db().On(R"(^exec dbo\.p_clearrptdata @rptid = \?$)").Affected(0);
        // The bill lists' goods of each page row.
        db().On(R"(^select a\.id,rtrim\(a\.code\) code,rtrim\(a\.name\) name,a\.avatar_url from )")
            .Return(
                Rows(
                    {{"id", "varchar"}, {"code", "varchar"}, {"name", "nvarchar"}, {"avatar_url", "varchar"}})
                    .Add("G1  ", "G1", "衬衫", nullptr));
    }
    // Expects exactly one report procedure call since the last ClearRecords. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value; with no call it hands back
    // an empty statement instead of indexing past the end.
    testsupport::FakeStatement Exec() {
        const auto all = db().All("exec dbo.p_rpt_");
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? testsupport::FakeStatement{} : all[0];
    }
    // Where the first statement holding `part` stands among the statements.
    size_t IndexOf(std::string_view part) {
        const auto& all = db().Statements();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].sql.find(part) != std::string::npos) return i;
        // The size stands for "not found". In IndexOf(a) < IndexOf(b) a missing first statement
        // therefore fails the check, but a missing second one would pass, so its presence has to
        // be checked separately.
        return all.size();
    }
};

TEST_F(PurchaseAccountReportsTest, ANewRunCallsTheProcedureRegistersCountsAndSums) {
    for (const Route& r : Routes()) {
        SCOPED_TRACE(r.stem);
        // Without this the calls of the previous route would still be recorded, and Exec and Only,
        // which expect a single match, would fail from the second route on.
        db().ClearRecords();
        LogIn("U1");
        Declare(r);
        const auto reply = Post(r.handler, kAllFilters);
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        const JsonObject extra = Extra(reply);
        // kAllFilters has no rpttag, so the handler must have generated this one. The same tag is
        // then looked for in the procedure call, the registration and the name of the totals
        // table.
        const std::string tag(extra.at("rpttag").as_string());
        EXPECT_TRUE(std::regex_match(tag, std::regex(kTagRe)));

        const auto exec = Exec();
        EXPECT_EQ(exec.sql, std::string("exec dbo.p_") + r.stem +
                                "_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?" + r.items +
                                ",@extra = ?");
        // The base items come first: the offset of 40 passes through unchanged, while the limit of
        // 0 is replaced by 20. The route's own values follow, and the request's extra object comes
        // last as JSON text.
        std::vector<Value> args = {Value(tag), Value(40), Value(20), Value(true), Value("U1")};
        args.insert(args.end(), r.values.begin(), r.values.end());
        args.push_back(Value(R"({"a":1})"));
        EXPECT_THAT(exec.args, ElementsAreArray(args));
        EXPECT_EQ(exec.timeout_seconds, 30);

        // The tag is bound twice because the delete and the insert are sent as one statement:
        // first for the row to delete, then as the id of the new row.
        EXPECT_THAT(
            db().Only("insert into dbo.rpttable").args,
            ElementsAreArray({Value(tag), Value(tag), Value(std::string(r.stem) + ".list"), Value("U1")}));
        // The purchase reports register the run once its items are built (after the look-back
        // days of the period); the grids right away and without a period.
        if (r.grid) {
            EXPECT_TRUE(db().All("FindBillDays").empty());
        } else {
            EXPECT_LT(IndexOf("FindBillDays"), IndexOf("insert into dbo.rpttable"));
        }
        EXPECT_EQ(db().Only("select sum(").sql, std::string(r.totals) + " from kxrpt.r" + tag);

        EXPECT_EQ(Text(extra.if_contains("rptcount")), "3");
        if (r.grid) {
            const std::string columns = Text(extra.if_contains("columns"));
            EXPECT_THAT(columns, testing::StartsWith(
                                     std::string(R"([{"field":")") +
                                     (std::string_view(r.stem) == "rpt_payable_sum"
                                          ? R"(supplier_code","title":"供应商编号","fixedWidth":130},)"
                                          : R"(customer_code","title":"客户编号","fixedWidth":130},)")));
            // The payable grid has 7 columns and the receivable grid 9. The prefix check above
            // looks at the first column alone, so this count is what notices a column added or
            // dropped further on.
            EXPECT_EQ(boost::json::parse(columns).as_array().size(),
                      std::string_view(r.stem) == "rpt_payable_sum" ? 7u : 9u);
            std::vector<std::string> keys;
            for (const auto& kv : extra)
                keys.emplace_back(kv.key());
            // The comparison depends on order. JsonObject iterates in insertion order, so moving
            // an assignment in the handler changes this list even when the values stay the same.
            EXPECT_THAT(keys, ElementsAreArray({"reset", "offset", "rpttag", "limit", "columns", "showSn",
                                                "fixedLeftColumns", "fixedLeftColumnsSm", "allowSorting",
                                                "sortByRemote", "sortedColumns", "rptcount", "total"}));
            EXPECT_EQ(Text(extra.if_contains("fixedLeftColumns")), "2");
            EXPECT_EQ(Text(extra.if_contains("sortedColumns")), "null");
            const char* paid =
                std::string_view(r.stem) == "rpt_payable_sum" ? "paid_amount" : "received_amount";
            const char* sum =
                std::string_view(r.stem) == "rpt_payable_sum" ? "sum_paid_amount" : "sum_received_amount";
            // The declared sums 1.00, 2.50, null, 3.50 and -4.00 come back under the grid's field
            // names as 1, 2.5, 0, 3.5 and -4. The two grids differ in the names of the third and
            // fourth.
            EXPECT_EQ(Text(extra.if_contains("total")),
                      std::string(R"({"begin_amount":1,"current_amount":2.5,")") + paid + R"(":0,")" + sum +
                          R"(":3.5,"end_amount":-4})");
        } else {
            // A new run of a purchase report answers with an empty list of columns, not null; null
            // is what a later page or a request with outfields gets.
            EXPECT_EQ(Text(extra.if_contains("columns")), "[]");
            EXPECT_EQ(Text(extra.if_contains("total")), R"({"quantity":7,"amount":99.5})");
            EXPECT_FALSE(extra.contains("showSn"));
        }
    }
}

// A later page reads from a run that already exists, so registering, counting and summing again
// would be wasted work and must not happen. The unknown date_type in the request shows that the
// period is not evaluated either, since the same kind of word makes a new run of a purchase report
// fail.
TEST_F(PurchaseAccountReportsTest, ALaterPageSendsTheBaseItemsOnlyForThePurchaseReports) {
    for (const Route& r : Routes()) {
        SCOPED_TRACE(r.stem);
        db().ClearRecords();
        LogIn("U1");
        Declare(r);
        const auto reply =
            Post(r.handler, std::string(R"({"rpttag":")") + kTag +
                                R"(","offset":20,"limit":10,"outfields":["amount"],)"
                                R"("filter":{"keywords":"k","date_type":"bogus"},"extra":{"z":1}})");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        const auto exec = Exec();
        EXPECT_TRUE(db().All("insert into dbo.rpttable").empty());
        EXPECT_TRUE(db().All("select sum(").empty());
        EXPECT_TRUE(db().All("FindBillDays").empty());
        const JsonObject extra = Extra(reply);
        EXPECT_FALSE(extra.contains("rptcount"));
        if (r.grid) {
            // The grids send their items on every page (no period step, so the word is never read).
            EXPECT_THAT(exec.sql, testing::HasSubstr(R"(@columns = ?,@orderby = ?,@erp_version = ?)"));
            // Index 5 is the first argument after the five base ones, @columns. The single
            // outfield arrives wrapped in double quotes.
            EXPECT_EQ(exec.args.at(5), Value(R"("amount")"));
            EXPECT_FALSE(extra.contains("showSn"));
            EXPECT_EQ(Text(extra.if_contains("columns")), "null");
        } else {
            EXPECT_EQ(exec.sql,
                      std::string("exec dbo.p_") + r.stem +
                          "_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,@extra = ?");
            // Neither the keywords nor the outfields of the request reach the procedure here. The
            // offset, the limit and the extra object are still taken from the current request.
            EXPECT_THAT(exec.args, ElementsAreArray({Value(kTag), Value(20), Value(10), Value(false),
                                                     Value("U1"), Value(R"({"z":1})")}));
            EXPECT_EQ(Text(extra.if_contains("columns")), "null");
        }
    }
}

// Outfields name the columns the client wants, here passed on as a comma-separated list with each
// name in double quotes. The reply then has null for columns, where the same report without
// outfields gives an empty list.
TEST_F(PurchaseAccountReportsTest, ANewRunWithOutfieldsHasNoColumnDefinitions) {
    const Route& r = Routes()[0];
    LogIn("U1");
    Declare(r);
    const auto reply = Post(r.handler, R"({"outfields":["supplier_name","payable_money"]})");
    ASSERT_EQ(reply.errcode(), 0) << reply.body;
    EXPECT_EQ(Exec().args.at(5), Value(R"("supplier_name","payable_money")"));
    EXPECT_EQ(Text(Extra(reply).if_contains("columns")), "null");
}

// The order sent to the procedure is built from known field names, each prefixed with "a.", while
// the reply repeats the client's items unfiltered.
TEST_F(PurchaseAccountReportsTest, TheGridOrderIsMadeOfGridFieldsOnly) {
    struct Case {
        size_t route;
        const char* orderby;
        const char* sql;
    };
    // An order of -1 adds " desc"; 1 and 0 both add nothing. Unknown fields drop out singly, so
    // supplier_id disappears and supplier_name after it remains. A field must match as a whole,
    // and it must belong to that grid: paid_amount is a payable column, so the receivable grid
    // ends up with an empty order.
    const Case cases[] = {
        {5, R"([{"field":"end_amount","order":-1}])", "a.end_amount desc"},
        {5, R"([{"field":"supplier_id","order":-1},{"field":"supplier_name","order":1}])", "a.supplier_name"},
        {5, R"([{"field":"end_amount;drop table x","order":-1}])", ""},
        {6, R"([{"field":"nonaccess_days","order":-1},{"field":"customer_code","order":0}])",
         "a.nonaccess_days desc,a.customer_code"},
        {6, R"([{"field":"paid_amount","order":-1}])", ""},
        // The purchase reports never read the request's order.
        {0, R"([{"field":"amount","order":-1}])", ""},
    };
    for (const Case& c : cases) {
        const Route& r = Routes()[c.route];
        SCOPED_TRACE(std::string(r.stem) + " " + c.orderby);
        db().ClearRecords();
        LogIn("U1");
        Declare(r);
        const auto reply = Post(r.handler, std::string(R"({"orderby":)") + c.orderby + "}");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        // Index 6 is @orderby, directly after @columns.
        EXPECT_EQ(Exec().args.at(6), Value(c.sql));
        if (r.grid) {
            // The items as they came, each with its name (empty when the client sent none).
            const JsonObject extra = Extra(reply);
            const auto& sorted = extra.at("sortedColumns").as_array();
            const auto sent = boost::json::parse(c.orderby).as_array();
            // The sizes match even where the statement's order is empty or shorter. For the
            // supplier_id and supplier_name case two items are echoed although one of them was
            // used.
            ASSERT_EQ(sorted.size(), sent.size());
            EXPECT_EQ(sorted[0].at("field"), sent[0].at("field"));
            EXPECT_EQ(sorted[0].at("order"), sent[0].at("order"));
        }
    }
}

// A tag that does not qualify is not an error. The request succeeds as a new run, which the reply
// shows by reset being true.
TEST_F(PurchaseAccountReportsTest, OnlyTheCallersOwnHexTagContinuesARun) {
    struct Case {
        const char* name;
        std::string tag;
        const char* owner;
        bool new_run;
    };
    // The third tag has the full 32 characters but ends in a quote, so it fails on its characters
    // and not on its length; "abc" fails on length. The second is well formed and fails on the
    // owner alone.
    const Case cases[] = {
        {"own", kTag, "U1", false},
        {"another user's", "fedcba9876543210fedcba9876543210", "U2", true},
        {"a quote", "0123456789abcdef0123456789abcde'", nullptr, true},
        {"short", "abc", nullptr, true},
    };
    // One route of each kind: a purchase analysis, a grid and a bill list. The braces copy the
    // routes into a temporary list that lives until the loop ends.
    for (const Route& r : {Routes()[0], Routes()[6], Routes()[7]}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(r.stem) + " " + c.name);
            db().ClearRecords();
            LogIn("U1");
            // The answer for kTag is already declared in SetUp. Malformed tags get none, because
            // they are expected to be turned down before any lookup.
            if (c.tag != kTag && c.owner) Owner(c.tag, c.owner);
            Declare(r);
            const auto reply = Post(r.handler, std::string(R"({"offset":5,"rpttag":)") +
                                                   zucommon::util::ToJson(Json(c.tag)) + "}");
            ASSERT_EQ(reply.errcode(), 0) << reply.body;
            const JsonObject extra = Extra(reply);
            EXPECT_EQ(extra.at("reset").as_bool(), c.new_run);
            // Starting a new run must leave the data of the run named in the request alone, above
            // all when it belongs to another user.
            EXPECT_TRUE(db().All("p_clearrptdata").empty());
            // For the malformed tags it is not enough that a new run starts: the text must not
            // appear as an argument of any statement, the owner lookup included.
            if (c.owner == nullptr)
                for (const auto& st : db().Statements())
                    for (const Value& v : st.args)
                        EXPECT_NE(v, Value(c.tag)) << st.sql;
        }
    }
}

TEST_F(PurchaseAccountReportsTest, TheBillListsCarryTheGoodsOfEachBillOnEveryPage) {
    struct Case {
        size_t route;
        const char* lines;
    };
    // The two lists differ in the table and key that link goods to a bill: receipts for route 7,
    // returns for route 8.
    for (const Case& c : {Case{7, "dbo.PuReceiptGoods b where b.PuReceiptID=?"},
                          Case{8, "dbo.PuReturnGoods b where b.PuReturnID=?"}}) {
        const Route& r = Routes()[c.route];
        SCOPED_TRACE(r.stem);
        // The first body starts a run and the second continues the run of kTag. Both must give the
        // same data, since the goods are added to the page's rows and not stored with the run.
        for (const char* body : {"{}", R"({"rpttag":"0123456789abcdef0123456789abcdef","offset":1})"}) {
            db().ClearRecords();
            LogIn("U1");
            // Declared before Declare, which adds an answer for the same statement with a single
            // row. The data expected below has the two rows given here, so the earlier declaration
            // has to take precedence.
            db().On(std::string("^exec dbo\\.p_") + r.stem + "_list ")
                .Return(Rows({{"rptid", "int"}, {"ordidx", "int"}, {"id", "varchar"}, {"quantity", "int"}})
                            .Add(1, 1, "B1", 3)
                            .Add(2, 2, nullptr, 1));
            Declare(r);
            const auto reply = Post(r.handler, body);
            ASSERT_EQ(reply.errcode(), 0) << reply.body;
            // One read for the row with a bill number, under the report's time-out; none without.
            const auto reads = db().All("from dbo.v_goods a where exists");
            ASSERT_EQ(reads.size(), 1u);
            EXPECT_THAT(reads[0].sql, testing::HasSubstr(c.lines));
            EXPECT_THAT(reads[0].args, ElementsAreArray({Value("B1")}));
            EXPECT_EQ(reads[0].timeout_seconds, 30);
            // The row without a bill number still gets a goods key, holding an empty list. The
            // goods id keeps its trailing blanks because the statement trims code and name but not
            // id. The row's own columns come out in alphabetical order with goods appended after
            // them.
            EXPECT_EQ(Text(boost::json::parse(reply.body).as_object().if_contains("data")),
                      R"([{"id":"B1","ordidx":1,"quantity":3,"rptid":1,)"
                      R"("goods":[{"avatar_url":null,"code":"G1","id":"G1  ","name":"衬衫"}]},)"
                      R"({"id":null,"ordidx":2,"quantity":1,"rptid":2,"goods":[]}])");
        }
    }
}

TEST_F(PurchaseAccountReportsTest, TheReceivableGridNamesCustomersByTheSetting) {
    ::common::config::Config c;
    // The other tests expect 0 for this item, so this one covers the switched-on case.
    c.custom.customer_abbrev_as_name = true;
    ::common::config::SetConfigForTest(c);
    LogIn("U1");
    Declare(Routes()[6]);
    ASSERT_EQ(Post(RptReceivableSumList, "{}").errcode(), 0);
    // The setting is written into the statement as a literal, not bound. With an empty request no
    // filter items and no @extra follow it, which is why it can be checked as the end of the text.
    EXPECT_THAT(Exec().sql, testing::EndsWith(",@erp_version = ?,@customer_abbrev_as_name=1"));
}

// The period is worked out while the items are built, which for the purchase reports comes before
// registration. A refused word therefore leaves no row in dbo.rpttable and no procedure call
// behind.
TEST_F(PurchaseAccountReportsTest, AWordThePeriodDoesNotKnowIsRefusedBeforeTheRunIsRegistered) {
    LogIn("U1");
    Declare(Routes()[3]);
    const auto reply = Post(RptPurchaseBrandDetailList, R"({"filter":{"date_type":"fortnight"}})");
    EXPECT_EQ(reply.errcode(), 500);
    EXPECT_EQ(reply.errmsg(), "无效的date_type参数");
    EXPECT_TRUE(db().All("insert into dbo.rpttable").empty());
    EXPECT_TRUE(db().All("exec dbo.p_rpt_").empty());
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::report
