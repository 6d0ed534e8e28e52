/*
 * Runs three declared lists through RunList against a fake database, then compares the procedure
 * call, its bound values and the reply. Expect declares the statements a report may issue, Run
 * binds a JSON body the way a request would and calls RunList, and Exec, Args and Keys turn what
 * was recorded or returned into comparable text. The fixture pins process-wide state such as the
 * ERP version and today's date, which TearDown must release for later tests. Where a loop starts
 * from Fresh, Expect must follow it, because the new fake knows no statements.
 */
#include "services/list_def.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "common/config/config.h"
#include "common/dbutil/background.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "support/fake_db.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/json_writer.h"

// The first-generation paged list as settings: what a list declares decides the procedure's
// arguments on a first and a later page, the reply's extra keys, the period and the amount right.
namespace services {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using zucommon::model::RptQueryInput;
using zucommon::util::Json;
using zucommon::util::JsonObject;

constexpr const char* kTag = "0123456789abcdef0123456789abcdef";

// Derives each title from its key, so "code" gets the title "Tcode". The title goes in before the
// field, and ColumnsOfTheReply compares serialized text, so swapping the two assignments would
// break its expected strings.
RptFieldMap Columns(std::initializer_list<const char*> keys) {
    RptFieldMap m;
    for (const char* k : keys) {
        RptFieldDef d;
        d["title"] = std::string("T") + k;
        d["field"] = k;
        m.emplace(k, std::move(d));
    }
    return m;
}

// A list whose columns come on every page (null on a later one), as the dictionaries have it.
ListDef EveryPageList() {
    // Only declared filters reach the procedure: a request filter of {"code":"B1","other":"x"}
    // adds @code and nothing for other. With neither a grid nor first_page_only set, the reply
    // carries no display keys and keeps the columns key on later pages.
    return ListDef{.api_name = "brand.list",
                   .procedure = "p_brand_list",
                   .perm_id = "",
                   .columns = Columns({"code", "name"}),
                   .default_items = {"code", "name"},
                   .filters = {{"keywords"}, {"code"}, {"name"}},
                   .mode = ListMode::kFirstGeneration};
}

// Reads the version when the list runs, not when it is declared, so the value pinned in SetUp is
// the one bound. The argument text and its value travel as a pair, which keeps the placeholders
// and the bound values in step.
std::vector<RptProcArg> ErpVersion(const ListArgsFor&) {
    return {{"@erp_version = ?", Value(common::dbutil::GetErpVersion())}};
}

// Arguments on every page, a fixed argument, the columns and the display keys on the first page.
ListDef ArgsEveryPageList() {
    ListDef def = EveryPageList();
    def.api_name = "salesman.list";
    def.procedure = "p_salesman_list";
    // The second entry adds a type to the name, and the cases expect state 1 to be bound as a bare
    // 1, where an untyped filter such as code appears as the quoted text 'B1'.
    def.filters = {{"keywords"}, {"state", "int"}};
    def.args_every_page = true;
    def.fixed_args = ErpVersion;
    def.grid = ListGrid{};
    // Takes the columns key itself off later pages. In the list this one starts from, the key
    // stays there and holds null.
    def.first_page_only = {"columns"};
    return def;
}

// The bill list of the settings: the show-amount test, the period, totals and remote sorting.
ListDef AmountList() {
    // The amount column is missing from default_items on purpose: a user with the right gets it
    // inserted after quantity, and a user without it sees the defaults as they stand. The third
    // value of the amount total ties that sum to the same right. The order of the filters is also
    // the order of the arguments, so @bill_begin follows @code.
    return ListDef{
        .api_name = "purchase_inbound.list",
        .procedure = "p_purchase_inbound_list",
        .perm_id = "",
        .columns = Columns({"code", "quantity", "amount", "remark"}),
        .default_items = {"code", "quantity", "remark"},
        .filters = {{"code"}, {"bill_begin"}, {"bill_end"}},
        .mode = ListMode::kFirstGeneration,
        .extra_json = true,
        .period = ListPeriod::kBill,
        .amount = {.perm_ids = {"purchase_inbound_list"},
                   .items = {"amount"},
                   .items_after = "quantity",
                   .money_fields = {"amount"}},
        .totals = {{"quantity", "sum(quantity)"}, {"amount", "sum(amount)", true}},
        .totals_zero_when_empty = true,
        .grid = ListGrid{.allow_sorting = true, .sort_by_remote = true, .sorted = ListGrid::Sorted::kAsSent},
        .first_page_only = {"columns"}};
}

class FirstGenerationListTest : public testing::Test {
protected:
    // Everything set here lives outside the fixture object, so each setter needs its counterpart
    // in TearDown.
    void SetUp() override {
        common::config::SetConfigForTest(common::config::Config{});
        common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        common::dbutil::SetAppSchemaForTest(std::string());
        // Runs a background task at once on the calling thread, so whatever it sends to the fake
        // is recorded before the call under test returns and the tests need no waiting.
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        // A Tuesday.
        zucommon::util::SetLocalTodayForTest(std::chrono::year_month_day{
            std::chrono::year(2026), std::chrono::month(3), std::chrono::day(10)});
    }
    void TearDown() override {
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        common::dbutil::SetDbBackgroundForTest({});
        common::dbutil::SetErpVersionForTest(std::nullopt);
        common::dbutil::SetAppSchemaForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }

    // The statements of a new report and of a further page of kTag, with `page` as the rows.
    void Expect(Rows page, int64_t count = 3) {
        db().On("p_clearrptdata").Affected(0);
        db().On(R"(^delete from dbo\.rpttable where id = \?;insert into dbo\.rpttable)").Affected(1);
        // The stored owner is the same U1 that Run passes, so a further page of an existing tag is
        // asked for by the user who owns it.
        db().On(R"(^select cuserid from dbo\.rpttable where id = \?$)")
            .Return(Rows({{"cuserid", "varchar"}}).Add("U1"));
        // Matches the procedure of any list here by its common prefix, so one declaration serves
        // all three definitions.
        db().On(R"(^exec dbo\.p_)").Return(std::move(page));
        db().On(R"(^select count\(\*\) from kxrpt\.r)").Return(Rows({{"", "int"}}).Add(count));
        db().On(R"(^update dbo\.rpttable set)").Affected(1);
    }
    // Goes through the real body binding, so keys left out of the body take the input's own
    // defaults: "{}" leads to offset 0 and limit 20 in the call.
    ListPage Run(const ListDef& def, std::string_view body) {
        RptQueryInput in;
        zucommon::model::BindBody(body, in);
        return RunList(db(), in, "U1", def);
    }
    // Takes the last matching call, so in a test that runs several lists on one fake it belongs to
    // the latest Run. At least one procedure call must have been recorded, since back() on an
    // empty result is undefined.
    testsupport::FakeStatement Exec() const { return db().All("exec dbo.p_").back(); }
    // Joins the keys in the order the object holds them, so a comparison pins the order of the
    // reply's keys as well as their presence.
    static std::string Keys(const JsonObject& o) {
        std::string out;
        for (const auto& kv : o)
            out += (out.empty() ? "" : ",") + std::string(kv.key());
        return out;
    }
    // Text values come out in single quotes while numbers and booleans stay bare, so 'B1' and 1 in
    // an expected string also check the type that was bound.
    static std::string Args(const testsupport::FakeStatement& st) {
        std::string out;
        for (const Value& v : st.args)
            out += (out.empty() ? "" : "|") + v.ToString();
        return out;
    }

    // Looks the fake up through the pointer on each call. A reference kept across Fresh would
    // dangle, because Fresh destroys the previous fake.
    testsupport::FakeDb& db() const { return *db_; }
    // A fake with no statements declared yet.
    void Fresh() { db_ = std::make_unique<testsupport::FakeDb>(); }

    std::unique_ptr<testsupport::FakeDb> db_ = std::make_unique<testsupport::FakeDb>();
};

// The reset argument shows whether a new report was started. A well-formed tag alone gives false;
// no tag, a 31-character tag or "reset":true beside a good tag gives true. The short tag loses
// only its identity: its offset of 40 is still passed on. The rptcount key appears in the reply
// only in the cases with a new report.
TEST_F(FirstGenerationListTest, ArgumentsAndExtraOfFirstAndLaterPages) {
    // These five arguments open every call, so in the other tests index 5 of the bound values is
    // @columns and index 6 is @orderby.
    const std::string base = "exec dbo.p_X @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?";
    const struct {
        ListDef def;
        const char* body;
        const char* args;    // after the base arguments
        const char* values;  // of every argument but the new tag
        const char* extra;   // keys of the reply's extra
    } cases[] = {
        // A new report: columns, order and filters; a later page the base arguments only.
        {EveryPageList(), R"({"filter":{"code":"B1","other":"x"},"orderby":[{"field":"name","order":-1}]})",
         ",@columns = ?,@orderby = ?,@code = ?", "0|20|true|'U1'|''|'a.name desc'|'B1'",
         "reset,offset,rpttag,limit,columns,rptcount"},
        {EveryPageList(),
         R"({"rpttag":"0123456789abcdef0123456789abcdef","offset":20,"filter":{"code":"B1"}})", "",
         "20|20|false|'U1'", "reset,offset,rpttag,limit,columns"},
        {EveryPageList(), R"({"rpttag":"0123456789abcdef0123456789abcdef","offset":20,"nocolumns":true})", "",
         "20|20|false|'U1'", "reset,offset,rpttag,limit"},
        // A tag of another form is no tag; limit -1 passes as sent.
        {EveryPageList(), R"({"rpttag":"0123456789abcdef0123456789abcde","offset":40,"limit":-1})",
         ",@columns = ?,@orderby = ?", "40|-1|true|'U1'|''|''", "reset,offset,rpttag,limit,columns,rptcount"},
        // Arguments every page: @erp_version after @orderby, then the filters, on both pages; the
        // display keys with the first page's columns only.
        {ArgsEveryPageList(), R"({"filter":{"state":1},"outfields":["name","bad name","x;y"]})",
         ",@columns = ?,@orderby = ?,@erp_version = ?,@state = ?",
         "0|20|true|'U1'|'\"name\"'|''|'zavudodo'|1",
         "reset,offset,rpttag,limit,columns,showSn,fixedLeftColumns,fixedLeftColumnsSm,rptcount"},
        {ArgsEveryPageList(),
         R"({"rpttag":"0123456789abcdef0123456789abcdef","offset":20,"limit":5,"filter":{"state":1}})",
         ",@columns = ?,@orderby = ?,@erp_version = ?,@state = ?", "20|5|false|'U1'|''|''|'zavudodo'|1",
         "reset,offset,rpttag,limit"},
        {ArgsEveryPageList(),
         R"({"reset":true,"nocolumns":true,"rpttag":"0123456789abcdef0123456789abcdef"})",
         ",@columns = ?,@orderby = ?,@erp_version = ?", "0|20|true|'U1'|''|''|'zavudodo'",
         "reset,offset,rpttag,limit,rptcount"},
    };
    for (const auto& c : cases) {
        // Each case gets its own fake, so Exec cannot pick up a call made by the case before.
        Fresh();
        Expect(Rows({{"rptid", "int"}, {"id", "varchar"}}).Add(1, "B1"));
        const ListPage page = Run(c.def, c.body);
        const auto st = Exec();
        std::string expected_sql = base + c.args;
        // Swaps the three characters of the placeholder for the real name, giving for instance
        // "exec dbo.p_brand_list @rpttag = ?" and so on.
        expected_sql.replace(expected_sql.find("p_X"), 3, c.def.procedure);
        EXPECT_EQ(st.sql, expected_sql) << c.body;
        std::string values = Args(st);
        // A new report's tag cannot be predicted, so everything through the first bar is cut and
        // the text starts at the offset. The tag of a later page is cut the same way, though it is
        // known.
        values.erase(0, values.find('|') + 1);  // the new tag
        EXPECT_EQ(values, c.values) << c.body;
        EXPECT_EQ(Keys(page.extra), c.extra) << c.body;
    }
}

// A requested field missing from the dictionary is dropped from the reply's columns but still
// passed to the procedure. When no requested field is known, the reply holds null instead of an
// empty array, the same as on a later page.
TEST_F(FirstGenerationListTest, ColumnsOfTheReply) {
    Expect(Rows({{"rptid", "int"}}).Add(1));
    const struct {
        ListDef def;
        const char* body;
        const char* columns;
    } cases[] = {
        {EveryPageList(), "{}", R"([{"title":"Tcode","field":"code"},{"title":"Tname","field":"name"}])"},
        {EveryPageList(), R"({"outfields":["name","remark"]})", R"([{"title":"Tname","field":"name"}])"},
        {EveryPageList(), R"({"outfields":["remark"]})", "null"},
        {EveryPageList(), R"({"rpttag":"0123456789abcdef0123456789abcdef","offset":20})", "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zucommon::util::ToJson(Run(c.def, c.body).extra.at("columns")), c.columns) << c.body;
    // The cases share one fake, so index 1 is the call of the second case. Its @columns value
    // still names remark, which the reply left out.
    EXPECT_EQ(db().All("exec dbo.p_brand_list")[1].args[5], Value(R"("name","remark")"));
}

// With today at 2026-03-10 and a right of 30 days, the earliest begin is 2026-02-08. The year
// would start on January 1 and is cut to that date, while month, week and 7days start later and
// stay whole. The week begins on Monday the 9th, and 7days counts today, so it begins on the 4th.
// A custom begin loses its time of day, and an unreadable end is not passed at all.
TEST_F(FirstGenerationListTest, TheDateFilterWithinTheUsersDays) {
    const struct {
        const char* filter;
        const char* begin;
        const char* end;  // empty: not passed
    } cases[] = {
        {"null", "2026-02-08", ""},
        {R"({"date_type":"all"})", "2026-02-08", ""},
        {R"({"date_type":"all","bill_end":"2026-12-31"})", "2026-02-08", "2026-12-31"},
        {R"({"date_type":"today"})", "2026-03-10", "2026-03-10"},
        {R"({"date_type":"yesterday"})", "2026-03-09", "2026-03-09"},
        {R"({"date_type":"7days"})", "2026-03-04", "2026-03-10"},
        {R"({"date_type":"week"})", "2026-03-09", "2026-03-10"},
        {R"({"date_type":"month"})", "2026-03-01", "2026-03-10"},
        {R"({"date_type":"year"})", "2026-02-08", "2026-03-10"},
        {R"({"date_type":"custom","end_date":"2026-03-05"})", "2026-02-08", "2026-03-05"},
        {R"({"date_type":"custom","begin_date":"2026-03-01 08:00:00","end_date":"bad"})", "2026-03-01", ""},
    };
    for (const auto& c : cases) {
        Fresh();
        Expect(Rows({{"rptid", "int"}}));
        // The number of days the user may look back; the expected begin dates depend on this 30.
        db().On(R"(^select FindBillDays as int1 from \[Right\] where UserNo = \?$)")
            .Return(Rows({{"int1", "int"}}).Add(30));
        db().On("from dbo.v_user").Return(Rows({{"k", "int"}, {"isadmin", "bit"}}).Add(1, true));
        db().On(R"(^select sum\(quantity\))")
            .Return(Rows({{"quantity", "int"}, {"amount", "float"}}).Add(0, 0.0));
        // The filter is spliced in as raw JSON, so the word null in the table becomes a real null
        // filter and not a text.
        Run(AmountList(), std::string(R"({"filter":)") + c.filter + "}");
        const auto st = Exec();
        std::string expected = "'" + std::string(c.begin) + "'";
        std::string sql_tail = ",@bill_begin = ?";
        // An end that is not passed must be missing from both the statement and the values, so the
        // two expectations grow together.
        if (*c.end) {
            expected += "|'" + std::string(c.end) + "'";
            sql_tail += ",@bill_end = ?";
        }
        // Comparing the tail from @orderby onward also proves that no other filter, such as @code,
        // slipped in between.
        EXPECT_TRUE(st.sql.ends_with("@orderby = ?" + sql_tail)) << c.filter << " " << st.sql;
        std::string values = Args(st);
        EXPECT_TRUE(values.ends_with(expected)) << c.filter << " " << values;
    }
    // A word out of the table, in any letter case, is refused before the report is registered.
    for (const char* word : {"Today", "lastweek"}) {
        Fresh();
        db().On("from dbo.v_user").Return(Rows({{"k", "int"}, {"isadmin", "bit"}}).Add(1, true));
        try {
            Run(AmountList(), std::string(R"({"filter":{"date_type":")") + word + "\"}}");
            // Reached only when Run returns normally, so a word that is wrongly accepted fails
            // here.
            ADD_FAILURE() << word;
        } catch (const zucommon::util::Error& e) {
            EXPECT_STREQ(e.what(), "无效的date_type参数");
        }
        EXPECT_TRUE(db().All("rpttable").empty()) << word;
    }
}

// Without the right, amount disappears from the columns, the row and the totals, even when
// outfields asks for it by name: "amount","code" shrinks to "code" in the argument as well. With
// the right and no outfields, the defaults code, quantity, remark become code, quantity, amount,
// remark, while @columns stays empty.
TEST_F(FirstGenerationListTest, TheAmountRightDecidesColumnsRowsAndTotals) {
    const struct {
        bool granted;
        const char* body;
        const char* columns_arg;
        const char* columns;
        const char* row;
        const char* total;
    } cases[] = {
        {true, "{}", "", "code,quantity,amount,remark", R"({"amount":2.5,"rptid":1})",
         R"({"quantity":4,"amount":2.5})"},
        {false, "{}", "", "code,quantity,remark", R"({"rptid":1})", R"({"quantity":4})"},
        {false, R"({"outfields":["amount","code"]})", R"("code")", "code", R"({"rptid":1})",
         R"({"quantity":4})"},
    };
    for (const auto& c : cases) {
        Fresh();
        // The procedure returns the amount in every case, so its absence from the row proves that
        // it is removed after the query.
        Expect(Rows({{"rptid", "int"}, {"amount", "float"}}).Add(1, 2.5));
        db().On(R"(^select FindBillDays)").Return(Rows({{"int1", "int"}}).Add(0));
        db().On("from dbo.v_user")
            .Return(c.granted ? Rows({{"k", "int"}, {"isadmin", "bit"}}).Add(1, true)
                              : Rows({{"k", "int"}, {"isadmin", "bit"}}).Add(1, false));
        // The sum of the amounts also comes back whatever the right is, so the reply has to leave
        // it out itself.
        db().On(R"(^select sum\(quantity\) quantity)")
            .Return(Rows({{"quantity", "int"}, {"amount", "float"}}).Add(4, 2.5));
        const ListPage page = Run(AmountList(), c.body);
        EXPECT_EQ(Exec().args[5], Value(c.columns_arg)) << c.body;
        std::string fields;
        for (const auto& col : page.extra.at("columns").as_array())
            fields += (fields.empty() ? "" : ",") + std::string(col.at("field").as_string());
        EXPECT_EQ(fields, c.columns) << c.body;
        EXPECT_EQ(zucommon::util::ToJson(page.rows.as_array()[0]), c.row) << c.body;
        EXPECT_EQ(zucommon::util::ToJson(page.extra.at("total")), c.total) << c.body;
        // The key list is the same in all cases: the right changes what is inside the reply, not
        // which keys it has.
        EXPECT_EQ(Keys(page.extra),
                  "reset,offset,rpttag,limit,columns,showSn,fixedLeftColumns,fixedLeftColumnsSm,allowSorting,"
                  "sortByRemote,sortedColumns,rptcount,total");
        // Nothing was sorted in the request, so the key is present with null and not left out.
        EXPECT_TRUE(page.extra.at("sortedColumns").is_null());
    }
}

TEST_F(FirstGenerationListTest, EmptyReportTotalsSortEchoAndWholeJsonArguments) {
    Expect(Rows({{"rptid", "int"}}), 0);
    db().On(R"(^select FindBillDays)").Return(Rows({{"int1", "int"}}).Add(0));
    db().On("from dbo.v_user").Return(Rows({{"k", "int"}, {"isadmin", "bit"}}).Add(1, true));
    // An SQL sum over no rows is NULL, and totals_zero_when_empty turns that into the zeros
    // expected below.
    db().On(R"(^select sum\(quantity\) quantity)")
        .Return(Rows({{"quantity", "int"}, {"amount", "float"}}).Add(nullptr, nullptr));
    const ListPage page = Run(AmountList(), R"({"orderby":[{"field":"amount","name":"金额","order":-1},
        {"field":"nope","order":1}],"extra":{"k":1},"filter":{"code":"P1"}})");
    EXPECT_EQ(zucommon::util::ToJson(page.extra.at("total")), R"({"quantity":0,"amount":0})");
    // The sorting is echoed as sent, including the unknown field, whose missing name becomes an
    // empty text. Only the known field reaches the procedure, where order -1 turns into "a.amount
    // desc".
    EXPECT_EQ(zucommon::util::ToJson(page.extra.at("sortedColumns")),
              R"([{"field":"amount","name":"金额","order":-1},{"field":"nope","name":"","order":1}])");
    EXPECT_EQ(page.rows.as_array().size(), 0u);
    const auto st = Exec();
    // The request named no dates, yet @bill_begin is passed, while @bill_end is not. The whole
    // extra object follows the filters as one JSON text.
    EXPECT_TRUE(st.sql.ends_with("@code = ?,@bill_begin = ?,@extra = ?")) << st.sql;
    EXPECT_EQ(st.args[6], Value("a.amount desc"));
    EXPECT_EQ(st.args.back(), Value(R"({"k":1})"));

    // A later page: only `extra` beside the base arguments, no totals.
    Fresh();
    Expect(Rows({{"rptid", "int"}}));
    db().On("from dbo.v_user").Return(Rows({{"k", "int"}, {"isadmin", "bit"}}).Add(1, true));
    const ListPage next = Run(AmountList(), R"({"rpttag":"0123456789abcdef0123456789abcdef","offset":20,
        "extra":{"k":1}})");
    // The full text is compared here, so a filter, period or sort argument that crept into a later
    // page would show.
    EXPECT_EQ(Exec().sql,
              "exec dbo.p_purchase_inbound_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,"
              "@extra = ?");
    EXPECT_EQ(Keys(next.extra), "reset,offset,rpttag,limit");
    EXPECT_TRUE(db().All("sum(quantity)").empty());
}

}  // namespace
}  // namespace services
