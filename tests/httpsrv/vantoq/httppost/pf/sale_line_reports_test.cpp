// The wholesale grid reports over the report kit: the list's procedure call on a first and a later
// page, the money columns a user without the amount right never gets, totals and the detail link of
// a new run, the drop after the last page; the filter forms, the row UI's footer, the output chooser
// and the tracking report's configuration file; the package's route map.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "common/dbutil/erp.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_distribute.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_distribute_track.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_inbound_return.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_outbound.h"
#include "httpsrv/vantoq/httppost/pf/routes.h"
#include "httpsrv/vantoq/route.h"
#include "support/handler_fixture.h"
#include "support/temp_folder.h"
#include "zucommon/model/bind.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

using ::common::dbutil::Rows;
using ::common::dbutil::Value;
using testing::HasSubstr;
using testing::Not;

// The run tag a client sends back for a later page. The run's table is named after it, so the drop
// expected below is "drop table kxrpt.r" followed by these 32 characters.
constexpr const char* kTag = "0123456789abcdef0123456789abcdef";

// One report as the tests loop over it. `outitems` is JSON text whose order must be bill_code,
// `money`, `figure`, `amount`, because the expected raw column list is put together from those
// three fields in that order. The two detail fields must be both set or both null: one test
// branches on `detail_page`, another on `detail_module`.
struct Report {
    const char* name;
    ReplyFunc list, ui, output;
    const char* module;
    const char* detail_module;  // nullptr: no detail link
    const char* detail_page;
    const char* outitems;  // the bill, a money column, a quantity and an amount
    const char* money;     // the money column of `outitems`
    const char* figure;    // its quantity
    const char* amount;    // its amount
};

// The first entry has to stay the outbound report, since the test of a run without rows takes
// kReports[0] and posts to RptSaleOutboundList. Each `amount` name contains "amount" and no
// `figure` name does, which the search through the sum statements relies on.
const Report kReports[] = {
    {"rpt_sale_outbound", RptSaleOutboundList, RptSaleOutboundUIGet, RptSaleOutboundOutput,
     "rpt_sale_outbound", "sale_outbound", "/client_sale_outbound_detail",
     R"(["bill_code","price","quantity","unit_amount"])", "price", "quantity", "unit_amount"},
    {"rpt_sale_inbound_return", RptSaleInboundReturnList, RptSaleInboundReturnUIGet,
     RptSaleInboundReturnOutput, "rpt_sale_inbound_return", "sale_inbound_return",
     "/client_sale_inbound_return_detail", R"(["bill_code","price","quantity","amount"])", "price",
     "quantity", "amount"},
    {"rpt_sale_distribute", RptSaleDistributeList, RptSaleDistributeUIGet, RptSaleDistributeOutput,
     "rpt_sale_distribute", "sale_distribute", "/client_sale_distribute_detail",
     R"(["bill_code","amount","quantity","unit_amount"])", "amount", "quantity", "unit_amount"},
    {"rpt_sale_distribute_track", RptSaleDistributeTrackList, RptSaleDistributeTrackUIGet,
     RptSaleDistributeTrackOutput, "rpt_sale_distribute_track", nullptr, nullptr,
     R"(["bill_code","dist_amount","dist_qty","diff_amount"])", "dist_amount", "dist_qty", "diff_amount"},
};

// Runs the handlers against a fake database. A test logs a user in, declares the replies of a run,
// posts a request, then checks the reply body and the statements the handler sent. The ERP
// version, the configuration folder and the tracking report's kept configuration are process-wide,
// so both SetUp and TearDown set them.
class SaleLineReportsTest : public testsupport::HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        ::common::dbutil::SetErpVersionForTest(std::string("820"));
        // The tracking report reads its file from here on its first request and keeps the result,
        // so the reset that follows is needed: without it a test could run on the configuration an
        // earlier test left behind.
        srvbase::SetUIConfigFolder(folder_.path());
        ResetRptSaleDistributeTrackUIConfigForTest();
    }
    void TearDown() override {
        // Undone before the base class is torn down and before `folder_` is destroyed, so the
        // process is not left pointing at this test's folder or holding what was read from it.
        srvbase::SetUIConfigFolder("");
        ResetRptSaleDistributeTrackUIConfigForTest();
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTest::TearDown();
    }
    // The runner's statements of a run with `count` rows.
    void DeclareRun(const Report& r, int64_t count) {
        // Replies are chosen by a regular expression over the statement text. This one is not
        // anchored and matches the name anywhere; the others are tied to the start of the
        // statement.
        db().On(R"(p_clearrptdata)").Affected(0);
        db().On(R"(^delete from dbo\.rpttable)").Affected(1);
        // The reply names U1, the user who asks for both pages in the paging test, and gives
        // `count` as the number of rows and as the number already written, so the run counts as
        // complete.
        db().On(R"(^select r\.cuserid)")
            .Return(Rows({{"cuserid", "varchar"}, {"rptcount", "int"}, {"written", "int"}}).Add("U1", count, count));
        // The page itself is one fixed row, bill B1 with 3 in the quantity column, whatever
        // `count` says. Paging and totals can therefore be steered by `count` alone.
        db().On(std::string("^exec dbo\\.p_") + r.name + "_list ")
            .Return(Rows({{"rptid", "int"}, {"ordidx", "int"}, {"bill_code", "varchar"}, {r.figure, "int"}})
                        .Add(1, 1, "B1", 3));
        // A table of one row per size line: no count column.
        db().On(R"(^select case when col_length\(quotename\(\?\) \+ '\.' \+ quotename\(\?\), \?\) is null then 0 else 1 end$)")
            .Return(Rows({{"", "int"}}).Add(0));
        // The count over the run's own table agrees with the `rptcount` declared above; keep the
        // two equal, or the run contradicts itself.
        db().On(R"(^select count\(\*\) from kxrpt\.r)").Return(Rows({{"", "int"}}).Add(count));
        db().On(R"(^update dbo\.rpttable)").Affected(1);
        // The totals are fixed too: 3 for the quantity and 12.50 for the amount. The paging test
        // looks for that 3 in the reply's total.
        db().On(R"(^select sum\()").Return(Rows({{r.figure, "int"}, {r.amount, "decimal"}}).Add(3, "12.50"));
        // Matches by its start, so one declaration serves both the plain drop of the tracking
        // report and the longer statement that also removes side tables.
        db().On(R"(^drop table kxrpt\.r)").Affected(0);
    }
    // Copies of the recorded statements that begin with `head`, in the order they ran. The
    // comparison is case-sensitive. Callers use at(0) or at(1), which throws when too few
    // statements ran, so a statement that was never sent fails the test instead of reading past
    // the end.
    std::vector<testsupport::FakeStatement> Matching(std::string_view head) {
        std::vector<testsupport::FakeStatement> out;
        for (const auto& st : db().Statements())
            if (st.sql.starts_with(head)) out.push_back(st);
        return out;
    }
    // The bound arguments as text, in binding order. It lets a test look for a value without
    // knowing its position in the parameter list.
    static std::vector<std::string> Texts(const testsupport::FakeStatement& st) {
        std::vector<std::string> out;
        for (const auto& v : st.args)
            out.push_back(v.text());
        return out;
    }
    // Replaces the whole file on each call. The stream is a temporary, closed at the end of the
    // statement, so the content is on disk before the next request is posted. A failed write is
    // not reported here.
    void WriteConfig(const std::string& text) {
        std::ofstream(std::filesystem::path(folder_.path()) / "rpt_sale_distribute_track.json") << text;
    }
    // A member of the fixture, so each test has its own folder, and it outlives TearDown, which
    // unsets the configuration folder first.
    testsupport::TempFolder folder_;
};

// Follows one run through two pages for each report: the first creates it and carries the totals
// and the link, the second continues it by tag and ends it.
TEST_F(SaleLineReportsTest, EveryReportPagesItsRunWithTotalsAndLinkOnTheFirstPageOnly) {
    for (const Report& r : kReports) {
        SCOPED_TRACE(r.name);
        LogIn("U1").Admin();
        // With 30 rows and a limit of 20 the run needs two pages: the first covers rows 1 to 20,
        // and the second, at offset 20, reaches 40 and so passes the end.
        DeclareRun(r, 30);
        const auto first =
            Post(r.list,
                 std::string(R"({"limit":20,"filter":{"keywords":"k","outbound_mode":"x","date_range":)"
                             R"({"dtype":9,"start":"2030-05-01","end":"2030-05-31"}},"extra":{"outitems":)") +
                     r.outitems + "}}");
        ASSERT_EQ(first.errcode(), 0) << first.body;
        const auto exec = Matching("exec ").at(0);
        // The order of these parameters fixes the argument positions used further down: counted
        // from zero, @reset is argument 3 and @columns is argument 5. A parameter added in front
        // of them shifts those checks.
        EXPECT_THAT(exec.sql,
                    testing::StartsWith(std::string("exec dbo.p_") + r.name +
                                        "_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = "
                                        "?,@columns = ?,@orderby = ?,@erp_version = ?,@keywords = ?"));
        // The filter key no procedure declares is not sent.
        EXPECT_THAT(exec.sql, Not(HasSubstr("@outbound_mode ")));
        EXPECT_THAT(exec.sql, HasSubstr(",@rawoutfields = ?,@date_begin = ?,@date_end = ?"));
        // The last value is the column list built from `outitems`. For the outbound report it
        // reads a."bill_code",a."price",a."quantity",a."unit_amount", in the order the client
        // chose.
        EXPECT_THAT(Texts(exec),
                    testing::IsSupersetOf({std::string("820"), std::string("k"), std::string("2030-05-01"),
                                           std::string("2030-05-31"),
                                           std::string(R"(a."bill_code",a.")") + r.money + R"(",a.")" +
                                               r.figure + R"(",a.")" + r.amount + R"(")"}));
        EXPECT_THAT(first.body, HasSubstr(R"("showSn":true,"fixedLeftColumns":1,"fixedLeftColumnsSm":1,)"
                                          R"("allowSorting":false,"total":{)"));
        // The 3 comes from the declared reply to the sum statement, not from the page row, which
        // happens to hold the same number. The trailing comma shows that another key follows.
        EXPECT_THAT(first.body, HasSubstr(std::string("\"") + r.figure + "\":3,"));
        EXPECT_THAT(first.body, HasSubstr(R"("rptcount":30})"));
        // The quantity and the amount are summed side by side, in the order of `outitems`, and
        // each sum is named after its column so the total can be keyed by it.
        EXPECT_THAT(Matching("select sum(").at(0).sql, HasSubstr(std::string("sum(\"") + r.figure + "\") \"" +
                                                                 r.figure + "\",sum(\"" + r.amount + "\")"));
        if (r.detail_page)
            EXPECT_THAT(first.body, HasSubstr(std::string(R"("bill_id_field":"bill_code","detail_page":")") +
                                              r.detail_page + "\""));
        else
            EXPECT_THAT(first.body, Not(HasSubstr("detail_page")));
        // Ten of the 30 rows are still to be fetched, so dropping the table now would leave the
        // next page nothing to read.
        EXPECT_TRUE(Matching("drop table").empty());

        // A later page: the filters stay with the run; no keys of a new run; the last page drops it.
        const auto last = Post(r.list, std::string(R"({"offset":20,"limit":20,"rpttag":")") + kTag +
                                           R"(","extra":{"outitems":)" + r.outitems + "}}");
        ASSERT_EQ(last.errcode(), 0) << last.body;
        // The records were not cleared after the first page, so index 1 is the call made by the
        // second request.
        const auto later = Matching("exec ").at(1);
        // @reset is false: the procedure is to go on with the existing run and not to build it
        // again.
        EXPECT_EQ(later.args[3], Value(false));
        EXPECT_THAT(later.sql, Not(HasSubstr("@keywords")));
        for (const char* key : {"showSn", "\"total\"", "detail_page"})
            EXPECT_THAT(last.body, Not(HasSubstr(key)));
        // The line reports' with the side tables of a run that keeps its names apart, where it kept them.
        const std::string tag(kTag);
        // The name is compared as a string_view because `r.name` is a char pointer, and == on two
        // of those would compare addresses instead of text.
        if (r.name == std::string_view("rpt_sale_distribute_track"))
            EXPECT_EQ(Matching("drop table").at(0).sql, "drop table kxrpt.r" + tag);
        else
            EXPECT_EQ(Matching("drop table").at(0).sql,
                      "drop table kxrpt.r" + tag + "; if object_id(?, 'U') is not null drop table kxrpt.r" +
                          tag + "_tmp; if object_id(?, 'U') is not null drop table kxrpt.rr" + tag +
                          "_tmp; if object_id(?, 'U') is not null drop table kxrpt.r" + tag +
                          "_tmp1; if object_id(?, 'U') is not null drop table kxrpt.rr" + tag +
                          "_tmp1; if object_id(?, 'U') is not null drop table kxrpt.r" + tag +
                          "_tmp2; if object_id(?, 'U') is not null drop table kxrpt.rr" + tag + "_tmp2");
        // The next report looks for its own statements with at(0) and expects no drop after its
        // first page. Leftover records of this report would break both.
        db().ClearRecords();
    }
}

// The fake procedure still returns its one row here, so the missing total follows from the run's
// count of 0 and not from an empty page. The sum statement is not even sent.
TEST_F(SaleLineReportsTest, ANewRunWithoutRowsHasNoTotal) {
    LogIn("U1").Admin();
    DeclareRun(kReports[0], 0);
    const auto a = Post(RptSaleOutboundList, "{}");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_THAT(a.body, Not(HasSubstr("\"total\"")));
    EXPECT_TRUE(Matching("select sum(").empty());
}

// Checks each place where a money column could come through: the procedure's arguments, the sums,
// the list reply, the row UI and the output chooser.
TEST_F(SaleLineReportsTest, WithoutTheAmountRightNoMoneyReachesTheReply) {
    for (const Report& r : kReports) {
        SCOPED_TRACE(r.name);
        // Keep the reference: the next line adds a second refusal to the same user. Without "get"
        // on the detail module the reply must not carry the link to the bill's page either.
        auto& user = LogIn("U2").Deny(r.module, "show_amount");
        if (r.detail_module) user.Deny(r.detail_module, "get");
        DeclareRun(r, 5);
        // The client asks for the money column outright, both in `outfields` and in `outitems`.
        // The refusal has to win over the request.
        const auto a = Post(r.list, std::string(R"({"outfields":[")") + r.money + R"(","bill_code"],)" +
                                        R"("extra":{"outitems":)" + r.outitems + "}}");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        const auto exec = Matching("exec ").at(0);
        // For the outbound report ["price","bill_code"] went in and "bill_code" alone is sent as
        // @columns: the forbidden name is taken out and the rest is kept, with no error.
        EXPECT_EQ(exec.args[5], Value(R"("bill_code")"));
        // Searches all arguments for the bare name, so the raw column list is covered as well. For
        // the distribution report the name is "amount", which also rules out "unit_amount".
        for (const auto& text : Texts(exec))
            EXPECT_EQ(text.find(r.money), std::string::npos) << text;
        EXPECT_THAT(a.body, Not(HasSubstr(std::string("\"") + r.money + "\"")));
        // A loop and not at(0), so a reply without any sum statement passes too; what may not
        // appear is a sum over an amount column.
        for (const auto& st : Matching("select sum("))
            EXPECT_EQ(st.sql.find("amount"), std::string::npos) << st.sql;
        EXPECT_THAT(a.body, Not(HasSubstr("detail_page")));
        const auto ui = Post(r.ui, "");
        ASSERT_EQ(ui.errcode(), 0) << ui.body;
        EXPECT_THAT(ui.body, Not(HasSubstr(std::string("{{ ") + r.money + " }}")));
        const auto out = Post(r.output, "");
        ASSERT_EQ(out.errcode(), 0) << out.body;
        EXPECT_THAT(out.body, Not(HasSubstr(std::string(R"("id":")") + r.money + "\"")));
        // The quantity must still be offered. This keeps the check before it from passing merely
        // because the chooser came back empty.
        EXPECT_THAT(out.body, HasSubstr(std::string(R"("id":")") + r.figure + "\""));
        db().ClearRecords();
    }
    // The money of a line report is its prices and amounts; the tag price and the quantity stay.
    LogIn("U3").Deny("rpt_sale_outbound", "show_amount");
    const auto chooser = Post(RptSaleOutboundOutput, "");
    // `auto` without a reference copies the array. The parsed document is a temporary that is gone
    // after this statement, so a reference into it would dangle.
    const auto data = zucommon::model::ParseRequestBody(chooser.body).at("data").at("default").as_array();
    std::set<std::string> ids;
    for (const auto& id : data)
        ids.insert(std::string(id.as_string()));
    // The outbound chooser keeps 31 ids once the three money columns are left out. Adding or
    // removing an output column of this report changes the number.
    EXPECT_EQ(ids.size(), 31u);
    for (const char* gone : {"price", "amount", "unit_amount"})
        EXPECT_FALSE(ids.contains(gone)) << gone;
    // "unit_price" contains "price" and still stays, so columns cannot be withheld by searching
    // for a word in their names.
    EXPECT_TRUE(ids.contains("unit_price"));
}

// Calls the filter handlers with different `extra` parameters and compares the ids left in the
// form, then spot-checks labels and choices. The parameter travels in the query, which is why
// these calls use PostTo with a full path.
TEST_F(SaleLineReportsTest, FilterFormsHideWhatTheClientFixes) {
    struct Case {
        const char* extra;  // the query parameter, escaped
        const char* ids;    // the group's items, then the widgets
    } cases[] = {
        {"",
         "date_range,bill_code,dist_code,order_code,state,created_begin,created_end,audited_begin,audited_"
         "end|"
         "warehouses,customers,regions,opn_modes,salesmans,outbound_modes,goodses,provinces,cities,brands,"
         "categories,years,seasons"},
        // state hides; bill_code is not hidden when set; a null hides nothing; false hides a widget.
        {"%7B%22state%22%3A1%2C%22bill_code%22%3A%22x%22%2C%22regions%22%3Anull%2C%22warehouses%22%3Afalse%"
         "7D",
         "date_range,bill_code,dist_code,order_code,created_begin,created_end,audited_begin,audited_end|"
         "customers,regions,opn_modes,salesmans,outbound_modes,goodses,provinces,cities,brands,categories,"
         "years,"
         "seasons"},
        {"%ZZ",
         "date_range,bill_code,dist_code,order_code,state,created_begin,created_end,audited_begin,"
         "audited_end|warehouses,customers,regions,opn_modes,salesmans,outbound_modes,goodses,provinces,"
         "cities,brands,categories,years,seasons"},
    };
    LogIn("U1");
    // The second case decodes to {"state":1,"bill_code":"x","regions":null,"warehouses":false}; of
    // these four, state and warehouses disappear. The third is a broken escape and gives the same
    // full form as an empty parameter.
    for (const auto& c : cases) {
        const auto a = PostTo(std::string("/vantoq/rpt_sale_outbound_filter.get?extra=") + c.extra,
                              Gated<RptSaleOutboundFilterGet>, "");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        // The first element is the group, with its fields under `widget_items`; each later element
        // is a widget of its own. Both are flattened into one string with "|" between them, so a
        // field that moves from one part to the other fails the comparison.
        const auto datas = zucommon::model::ParseRequestBody(a.body).at("data").at("datas").as_array();
        std::string ids;
        for (const auto& item : datas.at(0).at("widget_items").as_array())
            ids += (ids.empty() ? "" : ",") + std::string(item.at("id").as_string());
        ids += "|";
        // Starts at 1 to step over the group. The first widget gets no comma because it follows
        // the "|".
        for (size_t k = 1; k < datas.size(); ++k)
            ids += (k == 1 ? "" : ",") + std::string(datas.at(k).at("id").as_string());
        EXPECT_EQ(ids, c.ids) << c.extra;
    }
    // Here the parameter is missing altogether, not just empty, and the whole form still comes
    // back. The request after these checks sends [1], which is valid JSON but no object, and is
    // refused with 400, unlike the broken escape above.
    const auto all = PostTo("/vantoq/rpt_sale_outbound_filter.get", Gated<RptSaleOutboundFilterGet>, "");
    EXPECT_THAT(all.body, HasSubstr(R"("cache":true)"));
    EXPECT_THAT(all.body,
                HasSubstr(R"({"id":"date_range","type":"MySelectDateRangeField","label":"出货日期",)"));
    EXPECT_THAT(all.body, HasSubstr(R"("items":[{"id":"-1","name":"全部"},{"id":"0","name":"未审核"},)"
                                    R"({"id":"1","name":"已审核"}])"));
    // The closing bracket at the end of the expected text pins the end of the list, so a mode
    // appended after 批发 would fail here. The mode selector below is pinned in the same way.
    EXPECT_THAT(all.body, HasSubstr(R"({"id":"自营","name":"自营"},{"id":"专柜","name":"专柜"},)"
                                    R"({"id":"加盟","name":"加盟"},{"id":"代理","name":"代理"},)"
                                    R"({"id":"批发","name":"批发"}])"));
    EXPECT_THAT(all.body, HasSubstr(R"({"id":"期货","name":"期货"},{"id":"补货","name":"补货"},)"
                                    R"({"id":"铺货","name":"铺货"},{"id":"买断","name":"买断"}])"));
    EXPECT_THAT(all.body, HasSubstr(R"("id":"salesmans","name":"销售员")"));
    EXPECT_EQ(
        PostTo("/vantoq/rpt_sale_outbound_filter.get?extra=%5B1%5D", Gated<RptSaleOutboundFilterGet>, "")
            .errcode(),
        400);
    // The other forms: their own items; the return's mode selector is "退货方式".
    const auto ret =
        PostTo("/vantoq/rpt_sale_inbound_return_filter.get", Gated<RptSaleInboundReturnFilterGet>, "").body;
    EXPECT_THAT(ret, HasSubstr(R"({"id":"return_code","type":"","label":"客户退货单号","clearable":true,)"));
    EXPECT_THAT(ret, HasSubstr(R"("id":"outbound_modes","name":"退货方式")"));
    // The query decodes to {"finished":1}: fixing the completion state removes its field by label,
    // while the form keeps its own date label.
    const auto dist = PostTo("/vantoq/rpt_sale_distribute_filter.get?extra=%7B%22finished%22%3A1%7D",
                             Gated<RptSaleDistributeFilterGet>, "")
                          .body;
    EXPECT_THAT(dist, HasSubstr(R"("label":"配货日期")"));
    EXPECT_THAT(dist, Not(HasSubstr(R"("label":"完成状态")")));
    const auto track = PostTo("/vantoq/rpt_sale_distribute_track_filter.get?extra=%7B%22date_scope%22%3A1%7D",
                              Gated<RptSaleDistributeTrackFilterGet>, "")
                           .body;
    EXPECT_THAT(track, Not(HasSubstr("date_scope")));
    // The request fixes only the date scope, so the missing warehouse selector is a property of
    // the tracking form itself.
    EXPECT_THAT(track, Not(HasSubstr("warehouses")));
    // Without `extra` the date scope is offered again and starts at "0". The value is a string,
    // like the ids of its two choices.
    EXPECT_THAT(
        PostTo("/vantoq/rpt_sale_distribute_track_filter.get", Gated<RptSaleDistributeTrackFilterGet>, "")
            .body,
        HasSubstr(R"({"id":"date_scope","type":"menu","label":"日期作用域","clearable":true,)"
                  R"("read_only":false,"hide_when_select":true,"items":[{"id":"0",)"
                  R"("name":"输出配货单号或配货数时只判断配货日期"},{"id":"1","name":"判断所有单据日期"}],)"
                  R"("value":"0"})"));
}

// Asks for quantity, goods_name and amount. The footer shows the record count first, then quantity
// and amount; goods_name has no total and is passed over without an error.
TEST_F(SaleLineReportsTest, TheFooterTotalsTheChosenSumColumnsInOrder) {
    LogIn("U1").Admin();
    const auto a = PostTo("/vantoq/rpt_sale_outbound_ui.get?outitems=quantity%2Cgoods_name%2Camount",
                          Gated<RptSaleOutboundUIGet>, "");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // The footer is a string holding JSON text, not a nested object, so the comparison is
    // character by character. Even the uneven blanks after some commas and colons must stay as
    // they are.
    const auto data = zucommon::model::ParseRequestBody(a.body).at("data").as_object();
    EXPECT_EQ(
        std::string(data.at("footerWidget").as_string()),
        R"({"widget":"Padding","padding":{"horizontal":10.0,"vertical":5.0},"child":{"widget":"Wrap","spacing":5.0,)"
        R"("runSpacing":0,"children":[{"widget":"Row","mainAxisSize":"min", "children":[{"widget": "Text", "text": )"
        R"("记录数:"},{"widget": "Text", "text": "{{rptcount}}","style":{"color":"primary","fontSize":18.0}}]},)"
        R"({"widget":"Row","mainAxisSize":"min", "children":[{"widget": "Text", "text": "数量:"},{"widget": "Text", )"
        R"("text": "{{quantity}}","style":{"color":"primary","fontSize":18.0}}]},{"widget":"Row",)"
        R"("mainAxisSize":"min", "children":[{"widget": "Text", "text": "金额:"},{"widget": "Text", "text": )"
        R"("{{amount}}","style":{"color":"primary","fontSize":18.0}}]}]}})");
    EXPECT_TRUE(data.contains("orderby"));
    EXPECT_TRUE(data.contains("itemWidget"));
    EXPECT_FALSE(data.contains("itemnontap"));
    EXPECT_EQ(data.at("cache"), true);
}

// Takes the file through its states in order: broken, mended, changed after it was read, and
// removed. The order matters because a good file is kept once read, while a failed read is not.
TEST_F(SaleLineReportsTest, TheTrackingReportTakesItsConfigurationFileAndRetriesABadOne) {
    // A file that cannot be read fails the request; once mended, the next request reads it.
    WriteConfig("{bad");
    LogIn("U1").Admin();
    EXPECT_EQ(Post(RptSaleDistributeTrackOutput, "").errcode(), 500);
    // No reset stands between the two writes: the handler itself must try again after the failure.
    // The file renames one total and names no other.
    WriteConfig(R"({"sumfields":{"dist_qty":"配货合计"}})");
    const auto ui = PostTo("/vantoq/rpt_sale_distribute_track_ui.get?outitems=dist_qty%2Coutbound_qty",
                           Gated<RptSaleDistributeTrackUIGet>, "");
    ASSERT_EQ(ui.errcode(), 0) << ui.body;
    EXPECT_THAT(ui.body, HasSubstr("配货合计:"));
    // outbound_qty was asked for too, but the file's `sumfields` does not list it. The file's list
    // replaces the built-in totals and is not merged with them.
    EXPECT_THAT(ui.body, Not(HasSubstr("出货数:")));
    // The built-in columns and output ids stay: all 24 for an administrator.
    const auto out = Post(RptSaleDistributeTrackOutput, "");
    EXPECT_EQ(zucommon::model::ParseRequestBody(out.body).at("data").at("default").as_array().size(), 24u);
    // Kept for the life of the process: a later change of the file does not count.
    WriteConfig(R"({"outfields":["bill_code"]})");
    // The file now names a single output column, yet the count stays at 24 because the
    // configuration read earlier is still in use.
    EXPECT_EQ(zucommon::model::ParseRequestBody(Post(RptSaleDistributeTrackOutput, "").body)
                  .at("data")
                  .at("default")
                  .as_array()
                  .size(),
              24u);
    // Without a file: the built-in report.
    std::filesystem::remove(std::filesystem::path(folder_.path()) / "rpt_sale_distribute_track.json");
    // Deleting the file is not enough, since the kept configuration would go on being used. The
    // reset makes the next request look for the file again and fall back to the built-in labels.
    ResetRptSaleDistributeTrackUIConfigForTest();
    const auto builtin = PostTo("/vantoq/rpt_sale_distribute_track_ui.get?outitems=dist_qty",
                                Gated<RptSaleDistributeTrackUIGet>, "");
    EXPECT_THAT(builtin.body, HasSubstr("配货数:"));
    LogIn("U2").Deny("rpt_sale_distribute_track", "show_amount");
    // Three fewer than the administrator's 24: the tracking report withholds three columns from a
    // user without the amount right.
    EXPECT_EQ(zucommon::model::ParseRequestBody(Post(RptSaleDistributeTrackOutput, "").body)
                  .at("data")
                  .at("default")
                  .as_array()
                  .size(),
              21u);
}

// The package's 39 paths: each has its handler's name; the line reports, the sales grids, the goods
// overview, the ranking, the customer impression and return rates and the day balance are served
// now, the others not yet.
TEST(PfRoutes, ThePathsOfThePackageAndTheirHandlers) {
    // The expected route map, path to handler name. A new route needs an entry here as well,
    // because the sizes are compared at the end.
    const std::pair<const char*, const char*> paths[] = {
        {"/rpt_sale_outbound.list", "RptSaleOutboundList"},
        {"/rpt_sale_outbound_filter.get", "RptSaleOutboundFilterGet"},
        {"/rpt_sale_outbound_ui.get", "RptSaleOutboundUIGet"},
        {"/rpt_sale_outbound.output", "RptSaleOutboundOutput"},
        {"/rpt_sale_inbound_return.list", "RptSaleInboundReturnList"},
        {"/rpt_sale_inbound_return_filter.get", "RptSaleInboundReturnFilterGet"},
        {"/rpt_sale_inbound_return_ui.get", "RptSaleInboundReturnUIGet"},
        {"/rpt_sale_inbound_return.output", "RptSaleInboundReturnOutput"},
        {"/rpt_sale_distribute.list", "RptSaleDistributeList"},
        {"/rpt_sale_distribute_filter.get", "RptSaleDistributeFilterGet"},
        {"/rpt_sale_distribute_ui.get", "RptSaleDistributeUIGet"},
        {"/rpt_sale_distribute.output", "RptSaleDistributeOutput"},
        {"/rpt_sale_distribute_track.list", "RptSaleDistributeTrackList"},
        {"/rpt_sale_distribute_track_filter.get", "RptSaleDistributeTrackFilterGet"},
        {"/rpt_sale_distribute_track_ui.get", "RptSaleDistributeTrackUIGet"},
        {"/rpt_sale_distribute_track.output", "RptSaleDistributeTrackOutput"},
        {"/rpt_pfsalesdetail_goods.list", "RptPfSalesDetailGoodsList"},
        {"/rpt_pfsalesdetail_goods_filter.get", "RptPfSalesDetailGoodsFilterGet"},
        {"/rpt_pfsalesdetail_goods_ui.get", "RptPfSalesDetailGoodsUIGet"},
        {"/rpt_pfsalesdetail_goods.output", "RptPfSalesDetailGoodsOutput"},
        {"/rpt_pfsalessum_customer.list", "RptPfSalesSumCustomerList"},
        {"/rpt_pfsalessum_customer_filter.get", "RptPfSalesSumCustomerFilterGet"},
        {"/rpt_pfsalessum_customer_ui.get", "RptPfSalesSumCustomerUIGet"},
        {"/rpt_pfsalessum_customer.output", "RptPfSalesSumCustomerOutput"},
        {"/rpt_pfsalessum_goods.list", "RptPfSalesSumGoodsList"},
        {"/rpt_pfsalessum_goods_filter.get", "RptPfSalesSumGoodsFilterGet"},
        {"/rpt_pfsalessum_goods_ui.get", "RptPfSalesSumGoodsUIGet"},
        {"/rpt_pfsalessum_goods.output", "RptPfSalesSumGoodsOutput"},
        {"/rpt_pfgoods_overview.list", "RptPfGoodsOverviewList"},
        {"/rpt_goods_pf_rank.list", "RptGoodsPfRankList"},
        {"/rpt_goods_pf_rank_filter.get", "RptGoodsPfRankFilterGet"},
        {"/rpt_goods_pf_rank_ui.get", "RptGoodsPfRankUIGet"},
        {"/rpt_goods_pf_rank.output", "RptGoodsPfRankOutput"},
        {"/rpt_pfcustomer_impression.list", "RptPfCustomerImpressionList"},
        {"/rpt_pfcustomer_return_data.list", "RptPfCustomerReturnDataList"},
        {"/rpt_pf_sum.tab.list.ui", "RptPfSumTabListUI"},
        {"/rpt_pf_sum.list", "RptPfSumList"},
        {"/rpt_pfdaybalance.list", "RptPfDayBalanceList"},
        {"/rpt_pfdaybalance_filter.get", "RptPfDayBalanceFilterGet"},
    };
    // Holds views, not copies, so the text of the paths and names must outlive the loop that fills
    // it. Should a path be routed twice, the later handler name replaces the earlier one.
    std::map<std::string_view, std::string_view> routed;
    for (const Route& r : Routes())
        routed[r.path] = r.handler.name;
    size_t served = 0;
    for (const auto& [path, name] : paths) {
        const auto it = routed.find(path);
        // A null name marks a path that must not be routed. It is not counted as served, so the
        // comparison at the end still holds.
        if (name == nullptr) {
            EXPECT_EQ(it, routed.end()) << path;
            continue;
        }
        // ASSERT and not EXPECT, because the next line dereferences the iterator.
        ASSERT_NE(it, routed.end()) << path;
        EXPECT_EQ(it->second, name) << path;
        ++served;
    }
    // Each named path was found above, so equal counts mean that no route exists outside the list.
    // A path entered twice in the list would be counted twice and upset this.
    EXPECT_EQ(served, routed.size());
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::pf
