// The paged protocol over the goods, receipt, bill-list, customer-analysis and track entries: the
// procedure call of a new run and of a later page, registry names, totals and what each entry adds
// (layout keys, columns on a new run only, pay ways, goods previews, the track's footer); and the
// two bill details' refusals.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_goods.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_receipt.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_wholesales.h"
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

// Thirty-two lower-case hex digits, the form a run's tag must have. The later-page requests send
// it as their own, and Declare answers every ownership lookup with U1, so it passes as U1's run.
constexpr const char* kTag = "0123456789abcdef0123456789abcdef";
constexpr const char* kTagRe = "[0-9a-f]{32}";

// What one entry is expected to send and return. ANewRunAndALaterPage builds the whole expected
// procedure call from these flags, so a changed parameter of an entry is a change of its row here
// and not of the test body.
struct Route {
    const char* stem;
    ReplyFunc handler;
    // Name stored in the registry row. It is spelled out because it does not always follow the
    // stem: the track's stem ends in bill_goods_track while its registry name is
    // rpt_wholesales_bill_track.list.
    const char* registry;
    bool erp;
    // The call carries @customer_abbrev_as_name as a literal in the text, so it adds nothing to
    // the bound arguments.
    bool abbrev;
    // A later page sends just the five paging parameters, from @rpttag to @userid, and leaves out
    // columns, order and filters.
    bool reset_only;
    bool display_mode;
    // Filters the entry passes on, in the order the call lists them. The test binds by position,
    // so the order here must match the handler's.
    std::vector<const char*> own;
    const char* totals;   // the totals statement up to " from"; nullptr: none
    const char* total;    // extra.total of the one total row
    const char* columns;  // extra.columns of a new run without outfields
};

// The track must stay the last row, because TheTracksMiniProgramLayout takes it with back().
const std::vector<Route>& Routes() {
    static const std::vector<Route> routes = {
        {"rpt_goods_pf_sales_rank",
         RptGoodsPfSalesRankList,
         "rpt_goods_pf_sales_rank.list",
         true,
         false,
         false,
         true,
         {"warehouse_id", "customer_id", "region_id", "supplier_id", "category_id", "brand_id", "sex_id",
          "item_id", "style_id", "year_id", "season_id", "series_id"},
         "select sum(sales_quantity) float1,sum(sales_amount) float2",
         R"({"sales_quantity":40.25,"sales_amount":5.5})",
         R"([{"title":"货号","field":"goods_code","fixedWidth":100},{"title":"图片","field":"avatar_url","cellType":"image"},)"
         R"({"title":"销售数量","field":"sales_quantity","numeric":true,"fixedWidth":100},)"
         R"({"title":"销售金额","field":"sales_amount","numeric":true,"fixedWidth":120},)"
         R"({"title":"类别","field":"category_name","fixedWidth":100},{"title":"品名","field":"goods_name","fixedWidth":150},)"
         R"({"title":"品牌","field":"brand_name","fixedWidth":100}])"},
        {"rpt_pf_goods_best_sellers",
         RptPfGoodsBestSellersList,
         "rpt_pf_goods_best_sellers.list",
         true,
         false,
         false,
         true,
         {"brand_id", "category_id"},
         nullptr,
         "{}",
         "[]"},
        {"rpt_pf_goods_unsalable",
         RptPfGoodsUnsalableList,
         "rpt_pf_goods_unsalable.list",
         true,
         false,
         false,
         true,
         {"brand_id", "category_id"},
         nullptr,
         "{}",
         "[]"},
        {"rpt_pf_goods_psi",
         RptPfGoodsPsiList,
         "rpt_pf_goods_psi.list",
         true,
         false,
         false,
         true,
         {"brand_id"},
         "select sum(sales_quantity) int1,sum(purch_unreceived_quantity) int2",
         R"({"sales_quantity":3,"purch_unreceived_quantity":4})",
         R"([{"title":"货品编号","field":"goods_code"},{"title":"品名","field":"goods_name"},{"title":"销售数量","field":"sales_quantity"}])"},
        {"rpt_wholesales_analyse",
         RptWholesalesAnalyseList,
         "rpt_wholesales_analyse.list",
         true,
         true,
         true,
         true,
         {"customer_group_id", "brand_id"},
         "select sum(quantity) int1,sum(amount) float1,sum(inbound_quantity) int2,sum(inbound_amount) float2",
         R"({"quantity":3,"amount":40.25,"inbound_quantity":4,"inbound_amount":5.5})",
         "[]"},
        {"rpt_wholesales_bill",
         RptWholesalesBillList,
         "rpt_wholesales_bill.list",
         false,
         true,
         true,
         true,
         {"customer_id", "customer_group_id"},
         "select sum(quantity) int1,sum(amount) float1",
         R"({"quantity":3,"amount":40.25})",
         "[]"},
        {"rpt_wholesales_return_bill",
         RptWholesalesReturnBillList,
         "rpt_wholesales_return_bill.list",
         true,
         true,
         true,
         true,
         {"customer_id", "customer_group_id"},
         "select sum(quantity) int1,sum(amount) float1",
         R"({"quantity":3,"amount":40.25})",
         "[]"},
        {"rpt_wholesales_bill_goods_track",
         RptWholesalesBillGoodsTrackList,
         "rpt_wholesales_bill_track.list",
         true,
         true,
         false,
         false,
         {"customer_id", "goods_id"},
         "select sum(quantity) int1,sum(amount) float1",
         R"({"quantity":3,"amount":40.25})",
         "null"},
    };
    return routes;
}

// The second row has a null id on purpose: a bill list must give it an empty goods array without
// asking the database for its goods.
Rows PageRows() {
    return Rows({{"rptid", "bigint"}, {"ordidx", "bigint"}, {"id", "varchar"}, {"goods_code", "varchar"}})
        .Add(1, 1, "B1", "G1")
        .Add(2, 2, nullptr, "G2");
}

// One row answers every totals statement, and each entry reads just the aliases it selected. The
// sales rank maps float1 and float2 and so totals 40.25 and 5.5, while the psi entry maps int1 and
// int2 to 3 and 4.
Rows TotalRow() {
    return Rows({{"int1", "int"},
                 {"float1", "decimal"},
                 {"int2", "int"},
                 {"float2", "decimal"},
                 {"float3", "decimal"}})
        .Add(3, "40.25", 4, "5.50", "7.00");
}

// Returns a copy, since the parsed document dies with the call. A reply without extra gives an
// empty object, so contains checks simply come out false while at throws and fails the test.
JsonObject Extra(const testsupport::Posted& p) {
    const Json v = boost::json::parse(p.body);
    const Json* e = v.as_object().if_contains("extra");
    return e != nullptr && e->is_object() ? e->as_object() : JsonObject{};
}
Json Data(const testsupport::Posted& p) {
    const Json v = boost::json::parse(p.body);
    const Json* d = v.as_object().if_contains("data");
    return d == nullptr ? Json() : *d;
}
// Keeps a missing key apart from a JSON null: the first reads <absent>, the second null. The
// column checks depend on that difference.
std::string Text(const Json* v) {
    return v == nullptr ? std::string("<absent>") : zucommon::util::ToJson(*v);
}

class PagedReportsMoreTest : public testsupport::HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        ::common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        // Pins today to 2024-05-19, so that no period depends on the day the tests run.
        zucommon::util::SetLocalTodayForTest(
            std::chrono::year_month_day(std::chrono::year(2024), std::chrono::May, std::chrono::day(19)));
    }
    // Both overrides are set through free functions and not held by the fixture, so they are taken
    // back here before the next test starts.
    void TearDown() override {
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTest::TearDown();
    }
    // Scripts the database with the answers a run may need, whether it is new or continued. Of the
    // route it reads the stem alone; count is what the count statement reports.
    void Declare(const Route& r, int64_t count = 1) {
        db().On(R"(^select cuserid from dbo\.rpttable where id = \?$)")
            .Return(Rows({{"cuserid", "varchar"}}).Add("U1"));
        db().On(R"(^delete from dbo\.rpttable where id = \?;insert into dbo\.rpttable \(id,name,cuserid\) values \(\?,\?,\?\)$)")
            .Affected(1);
        // No row, so no look-back days apply and the expected calls begin at 1900-01-01.
        db().On(R"(^select FindBillDays as int1 from \[Right\] where UserNo = \?$)")
            .Return(Rows({{"int1", "int"}}));
        // The stem is closed by "_list ", so the answer for rpt_wholesales_bill does not also
        // match the call of rpt_wholesales_bill_goods_track.
        db().On(std::string("^exec dbo\\.p_") + r.stem + "_list ").Return(PageRows());
        // Good for one statement. The receipts test declares 3 and then 0, and the second run can
        // see its 0 only if the first answer is used up.
        db().On(std::string(R"(^select count\(\*\) from kxrpt\.r)") + kTagRe + "$")
            .Times(1)
            .Return(Rows({{"", "int"}}).Add(count));
        db().On(R"(^select sum\()").Return(TotalRow());
        // The goods of one bill. The id keeps its trailing blanks and the code is trimmed by the
        // statement, which lets the preview check show that the id reaches the reply unchanged.
        db().On(R"(^select a\.id,rtrim\(a\.code\) code)")
            .Return(
                Rows({{"id", "varchar"}, {"code", "varchar"}, {"name", "varchar"}, {"avatar_url", "varchar"}})
                    .Add("G1  ", "G1", "衬衫", nullptr));
        db().On(R"(^update dbo\.rpttable set rptcount = \?, (rptbytes = \?, )?accessed_at = getdate\(\) where id = \?$)")
            .Affected(1);
        db().On(R"(^update dbo\.rpttable set accessed_at = getdate\(\) where id = \?$)").Affected(1);
        db().On(R"(^exec dbo\.p_clearrptdata @rptid = \?$)").Affected(0);
    }
    // The prefix p_rpt_ keeps p_clearrptdata out of the count. The expectation is not fatal, so an
    // empty statement is returned when none was sent and the comparison that follows reports the
    // rest.
    testsupport::FakeStatement Exec() {
        const auto all = db().All("exec dbo.p_rpt_");
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? testsupport::FakeStatement{} : all[0];
    }
};

// Sends the same two requests to each route: one without a tag, which starts a run, and one with
// kTag, which continues it. The expected SQL is put together in the order the handler must use and
// compared as a whole, so a surplus, missing or misplaced parameter fails.
TEST_F(PagedReportsMoreTest, ANewRunAndALaterPage) {
    for (const Route& r : Routes()) {
        SCOPED_TRACE(r.stem);
        // Drops the recorded statements of the previous route but keeps the declared answers.
        // Without it Exec would find more than one procedure call.
        db().ClearRecords();
        LogIn("U1");
        Declare(r, 7);
        // The body carries more filters than any one route takes. A route must pick out its own
        // and drop the others: the best sellers, for instance, send brand_id and no warehouse_id.
        const auto reply =
            Post(r.handler, R"({"filter":{"keywords":"衬","display_mode":"fold","brand_id":"B1",
            "warehouse_id":"W","customer_id":"C1","goods_id":"G1","customer_group_id":"K"},"extra":{"a":1}})");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        const JsonObject extra = Extra(reply);
        const std::string tag(extra.at("rpttag").as_string());
        EXPECT_TRUE(std::regex_match(tag, std::regex(kTagRe)));

        std::string sql =
            std::string("exec dbo.p_") + r.stem +
            "_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,@columns = ?,@orderby = ?";
        // The request names no offset, limit or tag, so the defaults 0 and 20 are expected,
        // together with a reset of true and empty texts for columns and order.
        std::vector<Value> args = {Value(tag),  Value(0),  Value(20), Value(true),
                                   Value("U1"), Value(""), Value("")};
        if (r.erp) {
            sql += ",@erp_version = ?";
            args.push_back(Value("zavudodo"));
        }
        if (r.abbrev) sql += ",@customer_abbrev_as_name=0";
        // Without a date_type the period is open: it begins at 1900-01-01 and no end parameter is
        // sent.
        sql += ",@keywords = ?,@billdate_begin = ?";
        args.push_back(Value("衬"));
        args.push_back(Value("1900-01-01"));
        if (r.display_mode) {
            sql += ",@display_mode = ?";
            args.push_back(Value("fold"));
        }
        const std::map<std::string, std::string> sent = {{"brand_id", "B1"},
                                                         {"warehouse_id", "W"},
                                                         {"customer_id", "C1"},
                                                         {"goods_id", "G1"},
                                                         {"customer_group_id", "K"}};
        // Walks the route's order and not the map's, and skips filters the request did not send.
        // The sales rank declares twelve, of which warehouse_id, customer_id and brand_id appear,
        // with W, C1 and B1.
        for (const char* own : r.own)
            if (const auto it = sent.find(own); it != sent.end()) {
                sql += std::string(",@") + own + " = ?";
                args.push_back(Value(it->second));
            }
        // The request's extra goes last, as one JSON text.
        sql += ",@extra = ?";
        args.push_back(Value(R"({"a":1})"));
        const auto exec = Exec();
        EXPECT_EQ(exec.sql, sql);
        EXPECT_THAT(exec.args, ElementsAreArray(args));
        // The statement deletes a row of this id before it inserts, so the tag is bound twice,
        // ahead of the registry name and the owner.
        EXPECT_THAT(db().Only("insert into dbo.rpttable").args,
                    ElementsAreArray({Value(tag), Value(tag), Value(r.registry), Value("U1")}));
        // The rows of a run lie in a table named after its tag, which is why the tag is part of
        // this statement's text and not an argument.
        if (r.totals)
            EXPECT_EQ(db().Only("select sum(").sql, std::string(r.totals) + " from kxrpt.r" + tag);
        else
            EXPECT_TRUE(db().All("select sum(").empty());
        // An entry without a totals statement still returns a total on a new run, as an empty
        // object.
        EXPECT_EQ(Text(extra.if_contains("total")), r.total);
        EXPECT_EQ(Text(extra.if_contains("columns")), r.columns);
        EXPECT_EQ(Text(extra.if_contains("rptcount")), "7");
        const bool layout = std::string_view(r.stem) == "rpt_goods_pf_sales_rank" ||
                            std::string_view(r.stem) == "rpt_wholesales_bill_goods_track";
        // The sales rank and the track fix two columns at the left; for the other entries the key
        // must be missing, not zero or null.
        EXPECT_EQ(Text(extra.if_contains("fixedLeftColumns")), layout ? "2" : "<absent>");
        // The bill lists carry the goods of each bill; a row without a bill number has none.
        const bool preview = std::string_view(r.stem).starts_with("rpt_wholesales_") &&
                             std::string_view(r.stem).ends_with("bill");
        // One statement for two rows: the row B1 asks for its goods, the row with the null id does
        // not. The track also starts with rpt_wholesales_ but does not end in bill, so it has no
        // preview.
        EXPECT_EQ(db().All("select a.id,rtrim(a.code) code").size(), preview ? 1u : 0u);
        if (preview) {
            const auto preview_sql = db().Only("select a.id,rtrim(a.code) code");
            // The two lists share the goods query but look in different tables: the bill list in
            // DeliveryGoods, the return list in PuReceiptSSGoods.
            EXPECT_THAT(preview_sql.sql,
                        testing::HasSubstr(std::string_view(r.stem) == "rpt_wholesales_bill"
                                               ? "exists(select 1 from dbo.DeliveryGoods b where "
                                                 "b.DeliveryID=? and a.code=b.goods_no)"
                                               : "exists(select 1 from dbo.PuReceiptSSGoods b where "
                                                 "b.PuReceiptID=? and a.code=b.goods_no)"));
            EXPECT_THAT(preview_sql.args, ElementsAreArray({Value("B1")}));
            // The keys of a row come sorted by name and not in result-set order, and goods is
            // appended after them.
            EXPECT_EQ(
                zucommon::util::ToJson(Data(reply)),
                R"([{"goods_code":"G1","id":"B1","ordidx":1,"rptid":1,"goods":[{"avatar_url":null,"code":"G1","id":"G1  ","name":"衬衫"}]},)"
                R"({"goods_code":"G2","id":null,"ordidx":2,"rptid":2,"goods":[]}])");
        }

        // A later page of the caller's own run.
        db().ClearRecords();
        const auto later =
            Post(r.handler, std::string(R"({"rpttag":")") + kTag +
                                R"(","offset":20,"filter":{"keywords":"x"},"outfields":["goods_code"]})");
        ASSERT_EQ(later.errcode(), 0) << later.body;
        const auto page = Exec();
        // The second request has keywords as its one filter and no extra, so neither @display_mode
        // nor @extra may turn up here. Entries marked reset_only stop after @userid even though
        // keywords were sent.
        std::string later_sql = std::string("exec dbo.p_") + r.stem +
                                "_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?";
        if (!r.reset_only) {
            later_sql += ",@columns = ?,@orderby = ?";
            if (r.erp) later_sql += ",@erp_version = ?";
            if (r.abbrev) later_sql += ",@customer_abbrev_as_name=0";
            later_sql += ",@keywords = ?,@billdate_begin = ?";
        }
        EXPECT_EQ(page.sql, later_sql);
        // Just the first five arguments are compared, as their number beyond that differs by
        // route. Reset must be false, since U1 owns the tag.
        EXPECT_THAT(std::vector<Value>(page.args.begin(), page.args.begin() + 5),
                    ElementsAreArray({Value(kTag), Value(20), Value(20), Value(false), Value("U1")}));
        const JsonObject next = Extra(later);
        EXPECT_FALSE(next.contains("total"));
        EXPECT_FALSE(next.contains("rptcount"));
        EXPECT_FALSE(next.contains("fixedLeftColumns"));
        // The run's own columns of outfields; none on a later page of a run whose columns go with its first.
        const std::string later_columns = layout ? "<absent>"
                                          : std::string_view(r.stem) == "rpt_pf_goods_psi"
                                              ? R"([{"title":"货品编号","field":"goods_code"}])"
                                              : "null";
        // The request asks for goods_code. The psi entry finds it among its described columns and
        // returns that one; entries that have no description for it give null.
        EXPECT_EQ(Text(next.if_contains("columns")), later_columns);
        EXPECT_TRUE(db().All("insert into dbo.rpttable").empty());
    }
}

// The mini_data flag in extra switches the track to a narrower layout with a footer line. The
// values check which spellings count as set.
TEST_F(PagedReportsMoreTest, TheTracksMiniProgramLayout) {
    const Route& track = Routes().back();
    // Declared ahead of Declare's general sum answer, which matches the same statement. The footer
    // expects 30 and 125.00 from here and not 3 and 40.25 from there.
    db().On(R"(^select sum\(quantity\) int1)")
        .Return(Rows({{"int1", "int"}, {"float1", "decimal"}}).Add(30, "125.00"));
    // The boolean true and the text "1" switch the layout on; the number 1 does not and gives the
    // ordinary reply.
    for (const char* mini : {"true", R"("1")", "1"}) {
        SCOPED_TRACE(mini);
        db().ClearRecords();
        LogIn("U1");
        Declare(track, 12);
        const auto reply =
            Post(track.handler, std::string(R"({"nocolumns":false,"extra":{"mini_data":)") + mini + "}}");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        const JsonObject extra = Extra(reply);
        const bool set = std::string_view(mini) != "1";
        // The footer joins the row count 12 with the two totals. The amount keeps its two decimals
        // as text, unlike a total in JSON, where 5.50 becomes 5.5.
        EXPECT_EQ(Text(extra.if_contains("footer_text")), set ? R"("共12条 数量30 金额125.00")" : "<absent>");
        EXPECT_EQ(Text(extra.if_contains("showSn")), set ? "<absent>" : "true");
        if (set)
            EXPECT_EQ(
                Text(extra.if_contains("columns")),
                R"([{"title":"类型","field":"bill_type","hidden":true},{"title":"单号","field":"bill_code","fixedWidth":110},)"
                R"({"title":"日期","field":"bill_date","fixedWidth":100},{"title":"数量","field":"quantity","fixedWidth":40,"numeric":true},)"
                R"({"title":"单价","field":"price","fixedWidth":50,"numeric":true},{"title":"金额","field":"amount","fixedWidth":50,"numeric":true},)"
                R"({"title":"备注","field":"remark","cwmode":"auto"}])");
        else
            EXPECT_EQ(Text(extra.if_contains("columns")), "null");
    }
}

// The pay ways are read first, because their names become the columns that the totals statement
// sums. Without any there is nothing to sum, and the request is refused before the registry or a
// procedure is touched.
TEST_F(PagedReportsMoreTest, ReceiptsNeedPayWaysAndSumEach) {
    LogIn("U1");
    // An empty list for the first request alone; the loop below declares the filled one.
    db().On(R"(^select distinct rtrim\(Payway\) payway from DictPayway)")
        .Times(1)
        .Return(Rows({{"payway", "varchar"}}));
    // Sent with a well-formed tag, to show that the pay ways are checked even before the tag's
    // owner is looked up.
    const auto refused = Post(RptPfReceiptSumList, R"({"rpttag":")" + std::string(kTag) + R"("})");
    EXPECT_EQ(refused.errcode(), 500);
    EXPECT_EQ(refused.errmsg(), "没有设置付款方式");
    EXPECT_EQ(db().All("DictPayway").size(), 1u);
    EXPECT_TRUE(db().All("rpttable").empty());
    EXPECT_TRUE(db().All("exec").empty());

    for (int64_t count : {3, 0}) {
        SCOPED_TRACE(count);
        db().ClearRecords();
        // The second name holds capitals and a double quote, to follow both through the SQL
        // identifier, the list of pay ways and the key of the total.
        db().On(R"(^select distinct rtrim\(Payway\) payway from DictPayway)")
            .Return(Rows({{"payway", "varchar"}}).Add("现金").Add(R"(Bank"X)"));
        // Serves Declare, which needs the stem; the remaining fields are fillers.
        Route r{"rpt_pf_receipt_detail",
                RptPfReceiptDetailList,
                "",
                true,
                true,
                false,
                true,
                {},
                nullptr,
                "",
                ""};
        Declare(r, count);
        const auto reply = Post(RptPfReceiptDetailList, R"({"filter":{"customer_id":"C1","region_id":"R"}})");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        // The region comes before the customer although the request names them the other way
        // round: the entry sets the order, not the body.
        EXPECT_THAT(Exec().sql,
                    testing::EndsWith(
                        ",@customer_abbrev_as_name=0,@billdate_begin = ?,@region_id = ?,@customer_id = ?"));
        const JsonObject extra = Extra(reply);
        // An empty run leaves out both the totals and the list of pay ways, so a caller must not
        // count on either key.
        if (count == 0) {
            EXPECT_FALSE(extra.contains("total"));
            EXPECT_FALSE(extra.contains("paywaylist"));
            continue;
        }
        // A pay way is quoted as an identifier with its inner quote doubled, so Bank"X is summed
        // as "Bank""X".
        EXPECT_EQ(db().Only("select sum(").sql,
                  R"(select sum(amount) float1,sum("现金") float2,sum("Bank""X") float3 from kxrpt.r)" +
                      std::string(extra.at("rpttag").as_string()));
        EXPECT_EQ(Text(extra.if_contains("paywaylist")), R"(["现金","Bank\"X"])");
        // The total's keys are lower-cased, while the list above keeps the name as stored: Bank"X
        // there is bank"x here.
        EXPECT_EQ(Text(extra.if_contains("total")), R"({"amount":40.25,"现金":5.5,"bank\"x":7})");
    }
}

// A bill that is not found is no error: the reply is errcode 0 with empty data. A wrong type or a
// missing goods_id is refused without a statement on the bills.
TEST_F(PagedReportsMoreTest, TheBillDetailsRefuseBeforeAnyStatement) {
    LogIn("U1");
    db().On(R"(^select a\.DeliveryID id)").Return(Rows({{"id", "varchar"}}));
    const auto unknown = Post(RptWholesalesBillDetailGet, R"({"id":" D1 "})");
    ASSERT_EQ(unknown.errcode(), 0) << unknown.body;
    EXPECT_EQ(unknown.body, R"({"data":{},"errcode":0})");
    // The blanks around " D1 " are cut off before binding, and the user is bound twice.
    EXPECT_THAT(db().Only("select a.DeliveryID id").args,
                ElementsAreArray({Value("D1"), Value("U1"), Value("U1")}));

    // Needed for the last checks: the statement above names DeliveryID and would be found by the
    // search for Delivery.
    db().ClearRecords();
    for (const char* type : {"", "出库", "shipped"}) {
        const auto r = Post(RptWholesalesBillGoodsTrackDetail,
                            std::string(R"({"goods_id":"G1","bill_id":"D1","bill_type":")") + type + R"("})");
        EXPECT_EQ(r.errmsg(), "无效单据类型") << type;
    }
    // This type passes, so the missing goods_id is what gives the 400.
    EXPECT_EQ(Post(RptWholesalesBillGoodsTrackDetail, R"({"bill_id":"D1","bill_type":"出货"})").errcode(),
              400);
    EXPECT_TRUE(db().All("Delivery").empty());
    // Names with ## are global temporary tables in T-SQL; a refused request must not have begun to
    // build one.
    EXPECT_TRUE(db().All("##").empty());
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::report
