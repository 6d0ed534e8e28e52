/*
 * Posts list requests through ListReply to a scripted database and checks the procedure call that
 * comes out. A ListDef supplies the procedure, right, columns and filters; the handlers below bind
 * one each, since a handler takes just the request. A new query works out its period, runs the
 * procedure and counts the rows, while a further page reuses the stored result by its tag. Version
 * and today's date are fixed for each test, which makes the arguments exact. The last test calls
 * the choice of output fields directly, without a request.
 */
#include "httpsrv/vantoq/list_reply.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/erp.h"
#include "support/handler_fixture.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq {
namespace {

using ::common::dbutil::Rows;
using ::common::dbutil::Value;
using services::ListDef;
using services::RptFieldMap;
using testing::HasSubstr;

RptFieldMap Columns() {
    RptFieldMap m;
    m["code"] = boost::json::parse(R"({"field":"code","title":"单据编号"})").as_object();
    m["amount"] = boost::json::parse(R"({"field":"amount","title":"金额","numeric":true})").as_object();
    return m;
}

const ListDef kBills{
    .api_name = "demo_bill.list",
    .procedure = "p_demo_bill_list",
    .perm_id = "demo_bill",
    .columns = Columns(),
    .default_items = {"code", "amount"},
    .filters = {{"keywords"}, {"state", "int"}, {"bill_begin"}, {"bill_end"}},
    .pass_rawoutfields = true,
    .bill_list = true,
};

// The same list without a right to check, so a request can reach the period check even for a user
// who is denied demo_bill.
const ListDef kOpenBills = [] {
    ListDef def = kBills;
    def.perm_id.clear();
    return def;
}();

// Takes its period by bill date and sets neither bill_list nor pass_rawoutfields, so its call ends
// with the two dates.
const ListDef kReport{
    .api_name = "demo_report.list",
    .procedure = "p_demo_report_list",
    .columns = Columns(),
    .default_items = {"code"},
    .filters = {{"bill_begin"}, {"bill_end"}},
    .period = services::ListPeriod::kBill,
};

Reply DemoBillList(Request& r) {
    return ListReply(r, kBills);
}
Reply OpenBillList(Request& r) {
    return ListReply(r, kOpenBills);
}
Reply DemoReportList(Request& r) {
    return ListReply(r, kReport);
}

class ListReplyTest : public testsupport::HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        ::common::dbutil::SetErpVersionForTest(std::string("820"));
        zucommon::util::SetLocalTodayForTest(std::chrono::year_month_day(
            std::chrono::year(2024), std::chrono::month(5), std::chrono::day(20)));
    }
    void TearDown() override {
        // Both overrides are set through free functions and would outlast this fixture, so they
        // are cleared for the tests that follow.
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTest::TearDown();
    }
};

TEST_F(ListReplyTest, ABillListRunsItsProcedureWithThePeriodAndItsColumns) {
    LogIn("U1").Admin();
    // The 7 days found here decide the start of the period: 2024-05-20 less 7 days is 2024-05-13.
    db().On(R"(^select FindBillDays)").Return(Rows({{"int1", "int"}}).Add(7));
    db().On(R"(p_clearrptdata)").Affected(0);
    db().On(R"(^delete from dbo\.rpttable)").Affected(1);
    db().On(R"(^exec dbo\.p_demo_bill_list )")
        .Return(Rows({{"rptid", "int"}, {"ordidx", "int"}, {"id", "varchar"}, {"code", "varchar"},
                      {"amount", "decimal"}})
                    .Add(1, 1, "D1", "D1", "12.50"));
    db().On(R"(^select count\(\*\) from kxrpt\.r)").Return(Rows({{"", "int"}}).Add(1));
    db().On(R"(^update dbo\.rpttable)").Affected(1);

    // The bill_begin sent by the client must lose against date_type, and the state sent as text
    // must arrive as a number.
    const auto reply = Post(DemoBillList, R"({"filter":{"date_type":"month","bill_begin":"2000-01-01","state":"1"},
                                            "orderby":[{"field":"amount","order":-1}]})");
    ASSERT_THAT(reply.body, HasSubstr(R"("data":[{"amount":12.5,"code":"D1","id":"D1","ordidx":1,"rptid":1}])"));
    EXPECT_THAT(reply.body, HasSubstr(R"("rptcount":1)"));
    EXPECT_THAT(reply.body, HasSubstr(R"("columns":[{"field":"code","title":"单据编号"},)"));

    testsupport::FakeStatement exec;
    for (const auto& st : db().Statements())
        if (st.sql.starts_with("exec ")) exec = st;
    EXPECT_EQ(exec.sql,
              "exec dbo.p_demo_bill_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,@columns = ?,"
              "@orderby = ?,@erp_version = ?,@state = ?,@bill_begin = ?,@bill_end = ?,@rawoutfields = ?");
    // Eight fixed arguments, then the filters in use, state and the two dates, and last the raw
    // output fields. The unused keywords filter is left out of the call.
    ASSERT_EQ(exec.args.size(), 12u);
    EXPECT_EQ(exec.args[6], Value(R"(a."amount" desc)"));
    EXPECT_EQ(exec.args[7], Value("820"));
    EXPECT_EQ(exec.args[8], Value(1));
    EXPECT_EQ(exec.args[9], Value("2024-05-13"));  // 7 days back, not the 1st nor the client's date
    EXPECT_EQ(exec.args[10], Value("2024-05-20"));
    EXPECT_EQ(exec.args[11], Value(R"(a."code",a."amount")"));
    EXPECT_EQ(exec.timeout_seconds, 30);
}

TEST_F(ListReplyTest, RefusedWithoutTheRightOrWithABadPeriod) {
    // The denial stands for both requests. The second gets past it because its list names no
    // right, and so fails on the period.
    LogIn("U1").Deny("demo_bill", "get");
    EXPECT_EQ(Post(DemoBillList, "{}").errmsg(), "没有查看权限");
    EXPECT_EQ(Post(OpenBillList, R"({"filter":{"date_type":"last_month"}})").errmsg(), "无效的date_type参数");
}

TEST_F(ListReplyTest, TheDatePeriodIsWorkedOutOnlyForANewQuery) {
    LogIn("U1");
    const std::string tag = "0123456789abcdef0123456789abcdef";
    // Expected once for two requests: the further page must not look up the days again.
    db().On(R"(^select FindBillDays)").Times(1).Return(Rows({{"int1", "int"}}));
    db().On(R"(p_clearrptdata)").Affected(0);
    db().On(R"(^delete from dbo\.rpttable)").Affected(1);
    // The stored result belongs to U1, the caller, and has 30 rows, so offset 20 lies inside it.
    db().On(R"(^select r\.cuserid)").Return(Rows({{"cuserid", "varchar"}, {"rptcount", "int"}}).Add("U1", 30));
    db().On(R"(^exec dbo\.p_demo_report_list )").Return(Rows({{"code", "varchar"}}).Add("D1"));
    db().On(R"(^select count\(\*\) from kxrpt\.r)").Return(Rows({{"", "int"}}).Add(30));
    db().On(R"(^update dbo\.rpttable)").Affected(1);
    // Both requests carry a tag and the same filter. Offset 0 still runs as a new query, and
    // offset 20 is the further page.
    for (const std::string body : {R"({"rpttag":")" + tag + R"(","offset":0,"filter":{"date_type":"today"}})",
                                   R"({"rpttag":")" + tag + R"(","offset":20,"filter":{"date_type":"today"}})"}) {
        EXPECT_EQ(Post(DemoReportList, body).errcode(), 0) << body;
    }
    std::vector<std::vector<Value>> execs;
    for (const auto& st : db().Statements())
        if (st.sql.starts_with("exec ")) execs.push_back(st.args);
    ASSERT_EQ(execs.size(), 2u);
    EXPECT_EQ(execs[0][8], Value("2024-05-20"));  // bill_begin and bill_end of today
    EXPECT_EQ(execs[0][9], Value("2024-05-20"));
    // Only the eight fixed arguments remain.
    EXPECT_EQ(execs[1].size(), 8u);  // a further page: no period, so no bill dates
}

// Output fields become quoted column names of the page query: only the list's own names get there.
TEST(ListOutFieldsTest, OnlyTheListsOwnNamesReachThePage) {
    // page_columns admits state_code and payway_fields admits the _m_ name, while rptid and id
    // pass without being declared.
    ListDef def = kReport;
    def.page_columns = {"state_code"};
    def.payway_fields = true;
    const std::vector<std::string> asked = {"code",       "a\"b",       "rptid",  "id",
                                            "state_code", "_m_现金_m_", "amount", "name from x"};
    // The asked order is kept. The amount is a column of the list but is named in the last
    // argument and so left out; the names with a quote or blanks match nothing the list has.
    EXPECT_THAT(services::ListOutFields(def, asked, {"amount"}),
                testing::ElementsAre("code", "rptid", "id", "state_code", "_m_现金_m_"));
}

}  // namespace
}  // namespace httpsrv::vantoq
