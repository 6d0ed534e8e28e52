/*
 * Drives the customer list handlers against a scripted database and compares the exact SQL text
 * and bound values they produce. A test scripts the answers, sets configuration and rights, posts
 * a body, then reads the recorded procedure call and the reply's column descriptors. Recorded
 * statements pile up within a test, so those that loop over list requests clear them before each
 * one, while the scripted answers of the report bookkeeping stay in force. The ERP version is
 * fixed for every test here, since it is one of the bound values.
 */
#include "httpsrv/vantoq/httppost/basic/post_customer_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/basic/post_customer_v2.h"
#include "services/rpt_runner.h"
#include "support/handler_fixture.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

using testsupport::Rows;

// A bound value as the procedure gets it.
std::string Shown(const common::dbutil::Value& v) {
    // Text is taken as it stands and other kinds go through ToString, so a bound flag appears as
    // the word true and one plain string can describe the whole argument list.
    return v.kind() == common::dbutil::Value::Kind::kText ? v.text() : v.ToString();
}

// Holds the scripted answers and the shared setup of the list tests. ExpectRuns is called once for
// a procedure, Configure and Preset again wherever a request needs other settings.
class CustomerListTest : public testsupport::HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        // The pinned version comes back as the 900 in the expected value strings. It is set after
        // the base setup and taken away before the base teardown, so that it doesn't reach other
        // tests.
        common::dbutil::SetErpVersionForTest("900");
    }
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTest::TearDown();
    }
    // The report bookkeeping around a list procedure, which answers one row.
    void ExpectRuns(const char* procedure) {
        // None of these answers has a Times limit, so one ExpectRuns before a loop serves all the
        // requests that follow.
        db().On("^delete from dbo\\.rpttable").Affected(1);
        db().OnSql(services::RptClearSentRunSql()).Affected(0);
        db().On("^update dbo\\.rpttable").Affected(1);
        db().On("^select count\\(\\*\\) from kxrpt\\.r").Return(Rows({{"n", "int"}}).Add(1));
        db().On("^select r\\.cuserid, case")
            .Return(Rows({{"cuserid", "varchar"}, {"rptcount", "int"}}).Add("U1", 1));
        // The report's owner is U1, the same user as the one who later asks for a further page by
        // its rpttag.
        db().OnSql("select cuserid from dbo.rpttable where id = ?")
            .Return(Rows({{"cuserid", "varchar"}}).Add("U1"));
        db().On(std::string("exec dbo\\.") + procedure)
            .Return(Rows({{"rptid", "int"}, {"code", "varchar"}}).Add(1, "K1"));
        db().On("^if object_id").Affected(0);
    }
    void Configure(std::vector<std::string> hidden, bool erp_receivable = false) {
        // Starts from a new MakeConfig each time, so fields hidden for one case are not still
        // hidden in the next. The setting then stays until the next Configure.
        common::config::Config c = MakeConfig();
        c.custom.customer_select_hide_fields = std::move(hidden);
        c.custom.use_erp_receivable_fn = erp_receivable;
        common::config::SetConfigForTest(c);
    }
    // The option customer_select_return_datas as the seed data leaves it or a site sets it.
    void Preset(const char* content) {
        // Answers one read only, so each request that reads the option needs its own Preset call.
        db().OnSql("select id, content from dbo.option_setting where id = ?")
            .Times(1)
            .Return(Rows({{"id", "varchar"}, {"content", "varchar"}})
                        .Add("customer_select_return_datas", content));
    }
    void NoChoice() {
        // Both answers have a header but no rows: the user's own choice is looked up first, then
        // everyone's, and finding neither leaves the built-in columns.
        db().On("from dbo\\.user_output_field").Times(1).Return(Rows({{"field", "varchar"}}));
        db().On("from dbo\\.global_output_field").Times(1).Return(Rows({{"field", "varchar"}}));
    }
    // The procedure call's text and its bound values.
    std::pair<std::string, std::string> Call(const char* procedure) {
        // Takes the latest call of the procedure. back() needs at least one, so a request must
        // have reached the procedure since the records were last cleared.
        const auto st = db().All(std::string("exec dbo.") + procedure).back();
        std::string values;
        // The first five arguments, @rpttag to @userid, are skipped, so the string starts at
        // @columns, then @orderby and @erp_version. With only mobile as a column and no order it
        // would read "mobile"||900, the empty middle part being the order. Arguments written as
        // literals in the SQL, such as @for_select = 1, are not bound and never show up here.
        for (size_t i = 5; i < st.args.size(); ++i)
            values += (i > 5 ? "|" : "") + Shown(st.args[i]);
        return {st.sql, values};
    }
};

// The URL's mode selector picks the modes; the user's data rights always hold, bound.
TEST_F(CustomerListTest, ThePickerKeepsTheModesOfItsSelector) {
    // The outer parentheses are needed only when a mode condition stands in front. Where the
    // rights are the whole condition, substr(1, size - 2) cuts off the first and the last
    // character.
    const std::string rights =
        "(exists (select 1 from dbo.RightCust r where r.UserNo = ? and (r.Customer_ID = "
        "dbo.Customer.Customer_ID "
        "or r.Customer_ID = N'全部')))";
    // Selectors 1 to 5 each map to a list of modes. 12 and 0 are outside that range and add no
    // mode condition, so 12 is not taken as a 1 followed by something else.
    const struct {
        const char* query;
        std::string where;
    } cases[] = {
        {"", rights.substr(1, rights.size() - 2)},
        {"?opnmodetype=1", "(Mathod in (N'自营', N'专柜')) and " + rights},
        {"?opnmodetype=2", "(Mathod in (N'加盟', N'代理')) and " + rights},
        {"?opnmodetype=3", "(Mathod in (N'自营', N'专柜', N'加盟', N'代理')) and " + rights},
        {"?opnmodetype=4", "(Mathod in (N'加盟', N'代理', N'批发')) and " + rights},
        {"?opnmodetype=5", "(Mathod in (N'批发')) and " + rights},
        {"?opnmodetype=12", rights.substr(1, rights.size() - 2)},
        {"?opnmodetype=0", rights.substr(1, rights.size() - 2)},
    };
    LogIn("U1");
    for (const auto& c : cases) {
        // The full statement is matched, and each answer is good for one request, so a selector
        // that built another condition would not find its answer.
        db().OnSql("select rtrim(Customer_ID) id,Abbrev abbrev,Customer_Na name from dbo.Customer where " +
                   c.where + " order by Customer_ID")
            .Times(1)
            .Return(Rows({{"id", "varchar"}, {"abbrev", "varchar"}, {"name", "varchar"}})
                        .Add("K1", "一", "一店"));
        // The request goes through PostTo because the selector is part of the URL; the body is an
        // empty object in every case.
        EXPECT_EQ(PostTo(std::string("/vantoq/customer.some") + c.query, Gated<CustomerSome>, "{}").body,
                  R"({"data":[{"abbrev":"一","id":"K1","name":"一店"}],"errcode":0})")
            << c.query;
    }
    // The user is the only bound value: the modes are literals in the SQL text. The statement
    // looked at is that of the last selector.
    EXPECT_THAT(db().All("from dbo.Customer").back().args, testing::ElementsAre("U1"));
}

// The exact argument list of the first generation: select presets and hidden fields, the column
// choice of the user or of everyone, the money order and flag for a holder of the right or not, the
// ERP's receivable, and a page request with the same arguments but no columns or counts.
TEST_F(CustomerListTest, TheFirstGenerationArguments) {
    // The arguments every call starts with. Optional ones follow in a fixed order: the select flag
    // or @usevantoq before the tail, filter flags and @extra after it.
    const std::string base =
        "exec dbo.p_customer_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,";
    const std::string tail = "@columns = ?,@orderby = ?,@erp_version = ?";
    // Eight fields and a trailing comma, to which a case adds its last one. With code_name that is
    // mobile; with code_name_debt and mobile hidden it is receivable_money.
    const std::string nine =
        R"("id","is_self_shop","avatar_url","code","abbrev","name","salesman_id","salesman_name",)";
    // In a picker the preset wins over outfields: the first case asks for tel and gets the
    // preset's fields. Hidden fields are removed for pickers only, so the sixth case keeps tel
    // although it is hidden, while the malformed "x y" is dropped. Missing ones of id, code,
    // abbrev and name are added at the end.
    const struct {
        const char* body;
        const char* preset;  // nullptr: not read
        std::vector<std::string> hidden;
        // Without the right the money column stays in the third case, but @show_receivable_money
        // is not passed. With the right it is passed only if the preset has that column, so the
        // first case lacks it. In the orders, -1 gives desc, 1 gives asc and 0 drops the entry; a
        // money order is dropped without the right.
        bool right;
        std::string args;    // after the base ones
        std::string values;  // from @columns on
    } cases[] = {
        {R"({"filter":{"_type_":"select","show_receivable_money":true},"outfields":["tel"]})",
         "code_name",
         {},
         true,
         "@for_select = 1," + tail,
         nine + R"("mobile"||900)"},
        {R"({"filter":{"_type_":"select","show_receivable_money":true}})",
         "code_name_debt",
         {"mobile"},
         true,
         "@for_select = 1," + tail + ",@show_receivable_money = ?",
         nine + R"("receivable_money"||900|true)"},
        {R"({"filter":{"_type_":"select","show_receivable_money":true}})",
         "code_name_debt",
         {"mobile"},
         false,
         "@for_select = 1," + tail,
         nine + R"("receivable_money"||900)"},
        {R"({"filter":{"_type_":"select","show_nonaccess_days":true}})",
         "code_name_debt_nondays",
         {"salesman_id"},
         true,
         "@for_select = 1," + tail + ",@show_nonaccess_days = ?",
         R"("id","is_self_shop","avatar_url","code","abbrev","name","salesman_name","mobile","receivable_money","nonaccess_days"||900|true)"},
        {R"({"filter":{"_type_":"select"},"outfields":["tel","name"]})",
         "",
         {"tel"},
         true,
         "@for_select = 1," + tail,
         R"("name","id","code","abbrev"||900)"},
        {R"({"filter":{"show_nonaccess_days":true},"outfields":["tel","x y","name"]})",
         nullptr,
         {"tel"},
         true,
         tail + ",@show_nonaccess_days = ?",
         R"("tel","name","id","code","abbrev"||900|true)"},
        {R"({"orderby":[{"field":"receivable_money","order":-1},{"field":"name","order":0}],"outfields":["code"]})",
         nullptr,
         {},
         true,
         tail,
         R"("code","id","abbrev","name"|a.receivable_money desc|900)"},
        {R"({"orderby":[{"field":"receivable_money","order":-1},{"field":"tel","order":1}],"outfields":["code"]})",
         nullptr,
         {},
         false,
         tail,
         R"("code","id","abbrev","name"||900)"},
        {R"({"orderby":[{"field":"updated_date","order":1}],"outfields":["code"],"extra":{"k":1}})",
         nullptr,
         {},
         true,
         tail + ",@extra = ?",
         R"("code","id","abbrev","name"|a.updated_at asc|900|{"k":1})"},
    };
    ExpectRuns("p_customer_list");
    int n = 0;
    for (const auto& c : cases) {
        // Leaves only this request's statements for Call to find. The answers set by ExpectRuns
        // are not affected.
        db().ClearRecords();
        Configure(c.hidden);
        // Each case gets its own user, so its rights don't depend on those given to the case
        // before.
        auto& login = LogIn("C" + std::to_string(++n));
        if (c.right)
            login.Grant("customer", "show_receivable_money");
        else
            login.Deny("customer", "show_receivable_money");
        // Cases with a null preset are not pickers and don't read the option.
        if (c.preset != nullptr) Preset(c.preset);
        const auto reply = Post(CustomerList, c.body);
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        const auto [sql, values] = Call("p_customer_list");
        EXPECT_EQ(sql, base + c.args) << c.body;
        EXPECT_EQ(values, c.values) << c.body;
    }

    // The user's choice, else everyone's; an unknown field is dropped and its descriptors are the
    // reply's columns. Without any choice @columns is empty and the columns are the fourteen.
    db().ClearRecords();
    // With the ERP's receivable in use, @usevantoq = 0 is put before @columns. It is a literal, so
    // the bound values keep their positions.
    Configure({}, /*erp_receivable=*/true);
    LogIn("D1");
    db().On("from dbo\\.user_output_field")
        .Times(1)
        .Return(Rows({{"field", "varchar"}}).Add("tel").Add("nope").Add("name"));
    auto reply = Post(CustomerList, "{}");
    ASSERT_EQ(reply.errcode(), 0) << reply.body;
    EXPECT_EQ(Call("p_customer_list").first, base + "@usevantoq = 0," + tail);
    // Of tel, nope and name, nope is dropped, and id, code and abbrev are added for the procedure.
    // The reply describes only tel and name, so the added fields are fetched without becoming
    // visible columns.
    EXPECT_EQ(Call("p_customer_list").second, R"("tel","name","id","code","abbrev"||900)");
    auto extra = boost::json::parse(reply.body).at("extra").as_object();
    EXPECT_EQ(
        zucommon::util::ToJson(extra.at("columns")),
        R"([{"field":"tel","title":"联系电话","fixedWidth":130},{"field":"name","title":"客户名称","minimumWidth":150,"cwmode":"lastColumnFill"}])");
    EXPECT_TRUE(extra.at("showSn").as_bool());
    EXPECT_EQ(extra.at("fixedLeftColumnsSm").as_int64(), 2);

    db().ClearRecords();
    Configure({});
    LogIn("D2");
    db().On("from dbo\\.user_output_field").Times(1).Return(Rows({{"field", "varchar"}}));
    // The user has no rows, so everyone's choice of mobile is used, and the four required fields
    // are added after it.
    db().On("from dbo\\.global_output_field").Times(1).Return(Rows({{"field", "varchar"}}).Add("mobile"));
    ASSERT_EQ(Post(CustomerList, "{}").errcode(), 0);
    EXPECT_EQ(Call("p_customer_list").second, R"("mobile","id","code","abbrev","name"||900)");

    db().ClearRecords();
    LogIn("D3");
    NoChoice();
    reply = Post(CustomerList, "{}");
    // The required fields are not added to an empty choice: the string begins directly with the
    // separator, while the reply still describes the default columns.
    EXPECT_EQ(Call("p_customer_list").second, "||900");
    extra = boost::json::parse(reply.body).at("extra").as_object();
    std::vector<std::string> fields;
    for (const auto& column : extra.at("columns").as_array())
        fields.emplace_back(column.at("field").as_string());
    EXPECT_THAT(fields, testing::ElementsAre("code", "avatar_url", "abbrev", "name", "salesman_name",
                                             "region_name", "receivable_money", "nonaccess_days", "contact",
                                             "tel", "mobile", "category_name", "opn_mode", "state"));

    // A page request repeats the arguments and has no columns, grid keys or count.
    db().ClearRecords();
    LogIn("U1");
    reply = Post(
        CustomerList,
        R"({"rpttag":"0123456789abcdef0123456789abcdef","offset":20,"filter":{"tel":"1"},"outfields":["code"]})");
    ASSERT_EQ(reply.errcode(), 0) << reply.body;
    // The filter's tel becomes a bound argument of its own after the tail. The tag and offset
    // change only values, not the text of the call.
    EXPECT_EQ(Call("p_customer_list").first, base + tail + ",@tel = ?");
    extra = boost::json::parse(reply.body).at("extra").as_object();
    for (const char* key : {"columns", "showSn", "fixedLeftColumns", "fixedLeftColumnsSm", "rptcount"})
        EXPECT_FALSE(extra.contains(key)) << key;
}

// The second generation's output items follow the column rights and the hidden fields; a picker
// carries its fields and the code column, and lifts the data rights only for a transfer's other
// shop and a user who may make that transfer.
TEST_F(CustomerListTest, TheSecondGenerationItemsAndArguments) {
    // The full set, in the handler's own order. It already holds code and name, so nothing is
    // appended to it.
    const std::string all23 =
        R"(a."avatar_url",a."abbrev",a."code",a."credit",a."receivable_money",a."nonaccess_days",a."nonpay_days",)"
        R"(a."contact",a."tel",a."mobile",a."salesman_name",a."group_name",a."name",a."opn_mode",a."tags",)"
        R"(a."sort_name",a."region_name",a."category_name",a."state",a."province",a."city",a."district",a."created_at")";
    // Quoted items are the requested ones that survive, unquoted ones are added by the handler. In
    // the second case credit falls away without its right, leaving name plus a.code. In the third,
    // receivable_money lacks its right and tel is hidden, so abbrev is left and code and name are
    // added. Here hidden fields count outside pickers too.
    const struct {
        const char* who;  // admin, money (the money right only), none
        std::vector<std::string> hidden;
        const char* body;
        std::string raw;
        // The last three cases isolate @ignoreright. The first of them has it; the next differs
        // only in the user, who may not add a customer_movein, and the last only in asking for
        // in_customer_id.
        std::string more;  // further arguments after @rawoutfields
    } cases[] = {
        {"admin", {}, "{}", all23, ""},
        {"money", {}, R"({"extra":{"outitems":["credit","name"]}})", R"(a."name",a.code)", ""},
        {"none",
         {"tel"},
         R"({"extra":{"outitems":["receivable_money","tel","abbrev"]}})",
         R"(a."abbrev",a.code,a.name)",
         ""},
        {"admin",
         {},
         R"({"extra":{"outitems":["name"]},"filter":{"_type_":"select"}})",
         R"(a."name",a.code,a.is_self_shop,a.salesman_id,a.salesman_name)",
         ",@for_select = ?"},
        {"admin",
         {},
         R"({"extra":{"outitems":["name"]},"filter":{"_type_":"select","_bill_type":"customer_movein","_for":"out_customer_id"}})",
         R"(a."name",a.code,a.is_self_shop,a.salesman_id,a.salesman_name)",
         ",@ignoreright = ?,@for_select = ?"},
        {"money",
         {},
         R"({"extra":{"outitems":["name"]},"filter":{"_type_":"select","_bill_type":"customer_movein","_for":"out_customer_id"}})",
         R"(a."name",a.code,a.is_self_shop,a.salesman_id,a.salesman_name)",
         ",@for_select = ?"},
        {"admin",
         {},
         R"({"extra":{"outitems":["name"]},"filter":{"_type_":"select","_bill_type":"customer_movein","_for":"in_customer_id"}})",
         R"(a."name",a.code,a.is_self_shop,a.salesman_id,a.salesman_name)",
         ",@for_select = ?"},
    };
    ExpectRuns("p_customer_v2_list");
    int n = 0;
    for (const auto& c : cases) {
        db().ClearRecords();
        Configure(c.hidden);
        auto& login = LogIn("V" + std::to_string(++n));
        if (std::string(c.who) == "admin") {
            login.Admin();
        } else {
            // The money user differs from the one with no rights in show_receivable_money alone;
            // both lack show_credit and the right to add a transfer.
            login.Deny("customer_v2", "show_credit");
            if (std::string(c.who) == "money")
                login.Grant("customer_v2", "show_receivable_money");
            else
                login.Deny("customer_v2", "show_receivable_money");
            login.Deny("customer_movein", "add");
        }
        const auto reply = Post(CustomerV2List, c.body);
        ASSERT_EQ(reply.errcode(), 0) << c.body << reply.body;
        const auto st = db().All("exec dbo.p_customer_v2_list").back();
        EXPECT_EQ(st.sql,
                  "exec dbo.p_customer_v2_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,"
                  "@columns = ?,@orderby = ?,@erp_version = ?,@rawoutfields = ?" +
                      c.more)
            << c.body;
        // Index 8 is @rawoutfields: five common arguments, then @columns, @orderby and
        // @erp_version come before it.
        EXPECT_EQ(Shown(st.args.at(8)), c.raw) << c.body;
        const auto extra = boost::json::parse(reply.body).at("extra").as_object();
        EXPECT_FALSE(extra.at("allowSorting").as_bool());
        const auto& columns = extra.at("columns").as_array();
        // A picker's reply must end with the code column, although these bodies ask for name
        // alone.
        const bool select = std::string(c.body).find("select") != std::string::npos;
        EXPECT_EQ(columns.back().at("field").as_string(),
                  select ? "code" : columns.back().at("field").as_string());
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::basic
