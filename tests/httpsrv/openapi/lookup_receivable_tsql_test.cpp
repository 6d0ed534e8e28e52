// The open API's lookups and the customer receivable summary and detail on the T-SQL engine:
// seeded customers, suppliers, goods and a month of posted bills, read through the routes with
// tickets as the mini-program makes them.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/dbutil/erp.h"
#include "httpsrv/openapi/post_account_config.h"
#include "httpsrv/openapi/post_bill.h"
#include "httpsrv/openapi/post_lookup.h"
#include "httpsrv/openapi/post_receivable.h"
#include "httpsrv/openapi/routes.h"
#include "httpsrv/vantoq/httppost/report/report_rows.h"
#include "services/customer_account.h"
#include "services/list_filters.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/cipher.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::openapi {
namespace {

using zucommon::util::Json;
using zucommon::util::JsonObject;

// The tests share one set of seeded rows, so an expected number in any of them depends on the
// inserts in SetUp; changing a row there means tracing it through the tests. Call enciphers a
// ticket and posts it, Detail wraps Call for the receivable detail, and Bills turns a reply into
// short texts to compare.
class OpenApiLookupsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skipped or failed base set-up returns before any SQL is sent. The flag is set before
        // the inserts, so seeding is tried once per process and later tests find the rows already
        // there.
        if (IsSkipped() || HasFatalFailure() || seeded_) return;
        seeded_ = true;
        // Emptied first because the tests compare whole lists and exact totals, which a leftover
        // row would change.
        EmptyTables({"Goods", "Customer", "Supply", "Delivery", "DeliveryGoods", "Pureceipt",
                     "PureceiptGoods", "PuReceiptSSGoods", "Payment", "Charges"});
        // Six goods, so that a limit of five leaves F out. Only B has 围 in its name, C carries a
        // quote, and A's DpPrice5 of 80 differs from its UnitPrice of 100 to show which price a
        // sale was valued at.
        Db().Exec(
            "insert into Goods(Goods_No,Goods_Name,UnitPrice,DpPrice5) values"
            "('A',N'衬衫',100,80),('B',N'围巾',30,25),('C',N'O''Neil 外套',10,10),('D',N'裤',1,1),"
            "('E',N'帽',1,1),('F',N'袜',1,1)");
        // One customer for each path: C1 is ordinary, with trailing spaces to be trimmed and an
        // abbreviation of its own; C2 is self-run (自营) and priced by 吊牌价5; C3 is shut out and must
        // be refused.
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,Abbrev,Mathod,DpPriceType,shutout) values"
            "('C1',N'一号客户  ',N'一号',N'批发',null,0),('C2',N'自营店',N'自营',N'自营',N'吊牌价5',0),"
            "('C3',N'停用客户',N'停',N'批发',null,1)");
        Db().Exec("insert into Supply(Supply_No,Supply_Na) values('SP1',N'供应商一')");
        // C1's month: a sale on the first day at midnight, a sale, a return (in both line
        // families), a receipt and a fee; a sale before the month.
        Db().Exec(
            "insert into Delivery(DeliveryID,Customer_ID,Delivery_Date,[Type],Posted,PostedDate,Remark) "
            "values"
            "('D0','C1','2024-02-20',1,1,'2024-02-20 09:00:00',null),"
            "('D1','C1','2024-03-01',1,1,'2024-03-02 09:00:00',N'首单'),"
            "('D2','C1','2024-03-10',2,1,'2024-03-10 09:00:00',null),"
            "('D3','C2','2024-03-12',1,1,'2024-03-12 12:00:00',null)");
        // Line amounts behind the expected sums: D0 1 x 50 = 50 before March, D1 2 x 50 = 100, D2
        // 1 x 30 = 30. D3 stores 50 a piece, but the self-run test expects it valued at 80.
        Db().Exec(
            "insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity,UnitPrice) values"
            "('G0','D0','A',1,50),('G1','D1','A',2,50),('G2','D2','B',1,30),('G3','D3','A',3,50)");
        // R1 and R2 give each of the two customers one return. R2 is posted a day after D3, which
        // decides the order in the self-run test.
        Db().Exec(
            "insert into Pureceipt(PureceiptID,Customer_ID,Receipt_Date,[Type],Posted,PostedDate) values"
            "('R1','C1','2024-03-15',3,1,'2024-03-15 10:00:00'),('R2','C2','2024-03-13',3,1,'2024-03-13 "
            "10:00:00')");
        // Both line tables get the same lines, 1 x 50 for each return, so the expected figures
        // hold whichever table an ERP version reads. The key column is the table's name plus ID,
        // hence the built-up statement.
        for (const char* table : {"PureceiptGoods", "PuReceiptSSGoods"})
            Db().Exec(std::string("insert into ") + table + "(" + table +
                      "ID,PureceiptID,Goods_No,Quantity,UnitPrice) values('" + table +
                      "1','R1','A',1,50),('" + table + "2','R2','A',1,50)");
        Db().Exec(
            "insert into Payment(Payment_No,Customer_ID,Received_Date,Payment,Amount,Posted,PostedDate) "
            "values('P1','C1','2024-03-20',N'现金',0.1,1,'2024-03-20 11:00:00')");
        Db().Exec(
            "insert into Charges(Charge_No,Customer_ID,Charge_Date,Item,Amount,Posted,PostedDate) "
            "values('F1','C1','2024-03-05',N'运费',0.2,1,'2024-03-05 08:00:00')");
    }
    // Static because GoogleTest makes a new fixture object for every test; a plain member would be
    // false again each time and the rows would be seeded anew.
    static inline bool seeded_ = false;

    // The version set for tests is process-wide state, so it is dropped here before the base class
    // tears down and cannot reach the next test.
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    // Switches the ERP version within a test, which lets one body run over several generations.
    // The abbreviation setting is written on every call, so leaving the argument out turns it off
    // again.
    void UseErp(const std::string& version, bool abbrev = false) {
        Configure([&](common::config::Config& c) {
            c.custom.erp_version = version;
            c.custom.customer_abbrev_as_name = abbrev;
        });
        // With no test version in force, the version comes from the configuration just written;
        // one left over from before would hide it.
        common::dbutil::SetErpVersionForTest(std::nullopt);
    }

    // The route with a ticket made of `fields` (a JSON object's members without braces).
    static Answer Call(const Handler& route, const std::string& fields) {
        // Taken from the gate's own clock and not the system's, so the ticket is in time even when
        // a test has set that clock.
        const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                httpsrv::vantoq::httpbase::GateNow().time_since_epoch())
                                .count();
        // The comma is written only when there are fields, as an empty list of members would
        // otherwise leave invalid JSON. The goods lookup without keywords relies on this.
        const std::string plain = R"({"appkey":"mp","timestamp":)" + std::to_string(now) +
                                  (fields.empty() ? "" : ",") + fields + "}";
        // The cipher key is the MD5 text of one joined string, in the same form as
        // TicketTest::Encode builds it: app id directly followed by token.
        const std::string ticket =
            zucommon::util::AesBase64EncodeBase(plain, zucommon::util::GetMD5String("shop1tok123456"));
        // The outer appkey and timestamp repeat those inside the ticket, because the gate refuses
        // a pair that differs. The outer timestamp is sent as text, since a bare number there
        // answers 400.
        return PostRoute(route, R"({"ticket":")" + ticket + R"(","appkey":"mp","timestamp":")" +
                                    std::to_string(now) + R"("})");
    }

    // The request is raw JSON text for a whole object, braces included, unlike the bare members
    // Call takes.
    static Answer Detail(const std::string& request) {
        return Call(Ticket<CustomerReceivableDetailList, kReceivableDetailTicket>, R"("request":)" + request);
    }

    // The rows of a page as "id type nonqty colour" texts.
    static std::vector<std::string> Bills(const Answer& a) {
        // A refused reply becomes the only element, so a failed comparison prints the server's
        // answer instead of throwing on missing data.
        if (a.errcode() != 0) return {a.body};
        std::vector<std::string> out;
        for (const Json& row : a.data().as_array()) {
            const JsonObject& o = row.as_object();
            // The last two parts are written as JSON, which is why the colour keeps its quotes in
            // the expected texts and nonqty shows as a bare number.
            out.push_back(
                std::string(o.at("id").as_string()) + " " + std::string(o.at("bill_type").as_string()) + " " +
                zucommon::util::ToJson(o.at("nonqty")) + " " + zucommon::util::ToJson(o.at("title_color")));
        }
        return out;
    }
};

TEST_F(OpenApiLookupsTsql, CustomerSupplierAndGoods) {
    UseErp("635");
    const auto& customer = Ticket<CustomerGet, kPartyTicket>;
    // id wins over code; code alone finds the customer by its number; names are trimmed.
    auto a = Call(customer, R"("id":"C1","code":"C2")");
    EXPECT_EQ(zucommon::util::ToJson(a.data()), R"({"code":"C1","id":"C1","name":"一号客户"})") << a.body;
    a = Call(customer, R"("code":"C2")");
    EXPECT_EQ(a.data().at("id").as_string(), "C2") << a.body;
    // Nothing found: errcode 0 and nothing else.
    EXPECT_EQ(Call(customer, R"("id":"ZZ")").body, R"({"errcode":0})");
    // Empty texts count as keys not given, so this is refused as a bad ticket, while an id that
    // matches nobody answers errcode 0.
    EXPECT_EQ(Call(customer, R"("id":"","code":"")").errmsg(), "无效的ticket参数");
    UseErp("635", /*abbrev=*/true);
    // Same customer and same row: only the setting changed, so the name must now come from Abbrev.
    EXPECT_EQ(Call(customer, R"("id":"C1")").data().at("name").as_string(), "一号");

    a = Call(Ticket<SupplierGet, kPartyTicket>, R"("code":"SP1")");
    EXPECT_EQ(zucommon::util::ToJson(a.data()), R"({"code":"SP1","id":"SP1","name":"供应商一"})") << a.body;

    const auto& goods = Ticket<GoodsSome, kGoodsSomeTicket>;
    // Joins the one-letter codes into a single text, so one comparison checks which goods came
    // back, how many and in what order. A failed call gives its body instead.
    const auto codes = [&](const std::string& fields) {
        std::string out;
        const auto g = Call(goods, fields);
        if (g.errcode() != 0) return g.body;
        for (const Json& row : g.data().as_array())
            out += std::string(row.at("code").as_string());
        return out;
    };
    EXPECT_EQ(codes(""), "ABCDE");  // five at most, by code
    EXPECT_EQ(codes(R"("keywords":"围")"), "B");
    EXPECT_EQ(codes(R"("keywords":"O'N")"), "C");  // a quote is a character like any other
    // No match is a successful reply with an empty list; an error would have put the reply's body
    // here.
    EXPECT_EQ(codes(R"("keywords":"无此货")"), "");
}

// The three versions must give identical figures from the same rows, so one set of expected values
// serves the whole loop.
TEST_F(OpenApiLookupsTsql, ReceivableSummaryByGeneration) {
    const auto& sum = Ticket<CustomerReceivableSumGet, kReceivableSumTicket>;
    for (const std::string version : {"635", "820", "zavudodo"}) {
        SCOPED_TRACE(version);
        UseErp(version);
        const auto a = Call(sum, R"("item_id":"C1","begin_date":"2024-03-01","end_date":"2024-03-31")");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        EXPECT_EQ(a.data().at("note").as_string(), "");
        const auto& rows = a.data().at("datas").as_array();
        // Eight rows: the opening balance, five movements, the period's total and the closing
        // balance. The ASSERT stops the test before the indexing below could run past a shorter
        // list.
        ASSERT_EQ(rows.size(), 8u) << a.body;
        EXPECT_EQ(zucommon::util::ToJson(rows.front().at("id")), R"("begin")");
        // The opening balance is the one at the end of the day before begin_date; 2024 is a leap
        // year, so for March 1 that is February 29. It is compared with the service's own figure.
        EXPECT_DOUBLE_EQ(rows.front().at("value").to_number<double>(),
                         services::GetCustomerReceivableMoney(Db(), "C1", "2024-02-29"));
        EXPECT_DOUBLE_EQ(rows.back().at("value").to_number<double>(),
                         services::GetCustomerReceivableMoney(Db(), "C1", "2024-03-31"));
        // The movements, whatever order the groups come in; the first day's sale is in.
        std::map<std::string, std::string> moves;
        // Starts after the opening row and stops before the last two: with 8 rows, i runs from 1
        // to 5.
        for (size_t i = 1; i + 2 < rows.size(); ++i) {
            const JsonObject& r = rows[i].as_object();
            moves[std::string(r.at("id").as_string())] =
                zucommon::util::ToJson(r.at("value")) + " " +
                (r.contains("page") ? std::string(r.at("page").as_string()) : std::string("-"));
        }
        // D1 is alone in 批发 with 100 and D2 in 出货 with 30, while the return shows as a positive
        // 50. D0 is dated before the month and must not add its 50 to any group.
        EXPECT_EQ(moves, (std::map<std::string, std::string>{
                             {"批发", "100 /pages/bill/list?type=outbound&title=批发&reload=true"},
                             {"出货", "30 /pages/bill/list?type=outbound&title=出货&reload=true"},
                             {"退货", "50 /pages/bill/list?type=return&title=退货&reload=true"},
                             {"回款", "0.1 /pages/bill/list?type=receipt&title=回款&reload=true"},
                             {"费用", "0.2 /pages/bill/list?type=fee&title=费用&reload=true"}}));
        // The total equals the plain sum of the five values above: 100 + 30 + 50 + 0.1 + 0.2 =
        // 180.3. Comparing the JSON text also catches a binary rounding tail.
        EXPECT_EQ(zucommon::util::ToJson(rows[rows.size() - 2]),
                  R"({"id":"current","title":"本期应收","value":180.3})");
    }
    UseErp("635");
    // A self-run shop gets no rows; unknown and shut-out customers are refused.
    EXPECT_EQ(zucommon::util::ToJson(Call(sum, R"("item_id":"C2")").data()), R"({"note":"","datas":[]})");
    EXPECT_EQ(Call(sum, R"("item_id":"ZZ")").errmsg(), "客户或店铺不存在");
    EXPECT_EQ(Call(sum, R"("item_id":"C3")").errmsg(), "客户或店铺已停用");
    // An empty item_id is refused as a bad ticket, with a different text from the one for a
    // customer that does not exist.
    EXPECT_EQ(Call(sum, R"("item_id":"")").errmsg(), "无效的ticket参数");
}

TEST_F(OpenApiLookupsTsql, ReceivableDetailPagesNewestAuditFirst) {
    // Bare members without braces, so it can be set after other filter members; the "}}" added at
    // each use closes the filter and the request.
    const std::string month = R"("begin_date":"2024-03-01","end_date":"2024-03-31")";
    for (const std::string version : {"635", "zavudodo"}) {
        SCOPED_TRACE(version);
        UseErp(version);
        auto a = Detail(R"({"limit":2,"filter":{"customer_id":"C1",)" + month + "}}");
        // The order follows PostedDate: P1 on the 20th, R1 on the 15th, then D2, F1 and D1. Nonqty
        // is 1 for the payment and the fee, which have no goods lines, and 0 for bills with goods.
        EXPECT_EQ(Bills(a), (std::vector<std::string>{R"(P1 回款 1 "#ff5252")", R"(R1 退货 0 "#673ab7")"}));
        ASSERT_EQ(a.errcode(), 0);
        // The count covers the whole run of five bills, not the two on this page.
        EXPECT_EQ(a.extra().at("rptcount").as_int64(), 5) << a.body;
        EXPECT_TRUE(a.extra().at("reset").as_bool());
        const std::string tag(a.extra().at("rpttag").as_string());
        // The tag is also the key of the run's row in rpttable, which records the user the run
        // belongs to.
        EXPECT_EQ(Db().QueryScalar("select cuserid from " + App("rpttable") + " where id = ?", tag),
                  "dorvelmp");

        // The next page of the run: no recount, the same tag; the table stays after the last page.
        a = Detail(R"({"rpttag":")" + tag + R"(","offset":2,"limit":5,"filter":{"customer_id":"C1",)" +
                   month + "}}");
        // Offset 2 skips the two bills of the first page, and the limit of 5 reaches past the end,
        // so the remaining three come back.
        EXPECT_EQ(Bills(a), (std::vector<std::string>{R"(D2 出货 0 "#304ffe")", R"(F1 费用 1 "#00796b")",
                                                      R"(D1 批发 0 "#304ffe")"}));
        ASSERT_EQ(a.errcode(), 0);
        EXPECT_FALSE(a.extra().contains("rptcount"));
        EXPECT_EQ(a.extra().at("rpttag").as_string(), tag);
        // object_id gives null for a table that does not exist, so a value here means the run's
        // table is still there.
        EXPECT_TRUE(Db().QueryScalar("select object_id('kxrpt.r" + tag + "')").has_value());

        // Another customer's tag starts a run of the caller's own.
        const auto other = Detail(R"({"filter":{"customer_id":"C2"}})");
        ASSERT_EQ(other.errcode(), 0) << other.body;
        const std::string other_tag(other.extra().at("rpttag").as_string());
        a = Detail(R"({"rpttag":")" + other_tag + R"(","offset":1,"filter":{"customer_id":"C1",)" + month +
                   "}}");
        // A tag from a run for C2 cannot be continued for C1: the reply reports a reset and
        // carries a new tag.
        EXPECT_TRUE(a.extra().at("reset").as_bool()) << a.body;
        EXPECT_NE(a.extra().at("rpttag").as_string(), other_tag);
        // The request named no limit, so this is the default page size.
        EXPECT_EQ(a.extra().at("limit").as_int64(), 20);
        // All five bills are listed although the request asked for offset 1: a fresh run starts at
        // its first row.
        EXPECT_EQ(Bills(a).size(), 5u);

        // A goods number keeps only the bills that hold it; the bill kind word narrows the list.
        EXPECT_EQ(Bills(Detail(R"({"filter":{"customer_id":"C1","goods_code":"B",)" + month + "}}")),
                  (std::vector<std::string>{R"(D2 出货 0 "#304ffe")"}));
        EXPECT_EQ(Bills(Detail(R"({"filter":{"customer_id":"C1","bill_type":"return",)" + month + "}}")),
                  (std::vector<std::string>{R"(R1 退货 0 "#673ab7")"}));
    }
}

// Each filter the mini-program sends narrows the detail by its own column, in every way the
// procedure collects bills: the account view, the ERP procedure's work table and a self-run shop's
// sales and returns. A matching value and one that matches nothing.
TEST_F(OpenApiLookupsTsql, EachFilterNarrowsTheDetail) {
    struct Case {
        const char* customer;
        const char* filter;  // further members of the filter
        const char* ids;     // the bill numbers listed, sorted
    };
    // The seeded month, put in front of the cases that do not test dates, which also keeps D0 of
    // February out of C1's lists.
    const std::string month = R"("begin_date":"2024-03-01","end_date":"2024-03-31")";
    const std::vector<Case> ordinary = {
        {"C1", R"("keywords":"D1")", "D1"},
        {"C1", R"("keywords":"D9")", ""},
        {"C1", R"("bill_type":"outbound")", "D1 D2"},
        {"C1", R"("bill_type":"return")", "R1"},
        {"C1", R"("bill_type":"receipt")", "P1"},
        {"C1", R"("bill_type":"fee")", "F1"},
        {"C1", R"("goods_code":"B")", "D2"},
        {"C1", R"("goods_code":"Z")", ""},
    };
    // These cases carry their own dates. Both ends are included: March 1 to 5 finds D1 on the
    // first day and F1 on the last. C2's ranges split between D3 on the 12th and R2 on the 13th.
    const std::vector<Case> days = {
        {"C1", R"("begin_date":"2024-03-11","end_date":"2024-03-31")", "P1 R1"},
        // The forms the date reader takes read as their day.
        {"C1", R"("begin_date":" 2024-03-11","end_date":"2024/03/31")", "P1 R1"},
        {"C1", R"("begin_date":20240311,"end_date":"20240331")", "P1 R1"},
        {"C1", R"("begin_date":"2024-04-01","end_date":"2024-04-30")", ""},
        {"C1", R"("begin_date":"2024-03-01","end_date":"2024-03-05")", "D1 F1"},
        {"C2", R"("begin_date":"2024-03-13","end_date":"2024-03-31")", "R2"},
        {"C2", R"("begin_date":"2024-03-01","end_date":"2024-03-12")", "D3"},
        {"C2", R"("begin_date":"2024-03-14","end_date":"2024-03-31")", ""},
    };
    // The self-run shop again gets each kind of filter, now over one sale and one return. Goods A
    // is on both bills, so that case must list both.
    const std::vector<Case> self_run = {
        {"C2", R"("keywords":"D3")", "D3"},
        {"C2", R"("keywords":"R2")", "R2"},
        {"C2", R"("keywords":"D9")", ""},
        {"C2", R"("bill_type":"outbound")", "D3"},
        {"C2", R"("bill_type":"return")", "R2"},
        {"C2", R"("goods_code":"A")", "D3 R2"},
        {"C2", R"("goods_code":"B")", ""},
    };
    for (const std::string version : {"635", "zavudodo"}) {
        UseErp(version);
        // A fatal assertion inside the lambda leaves only the lambda, so one refused case does not
        // keep the others from running.
        const auto run = [&](const Case& c, const std::string& filter) {
            const auto a = Detail(R"({"limit":-1,"filter":{"customer_id":")" + std::string(c.customer) +
                                  "\"," + filter + "}}");
            ASSERT_EQ(a.errcode(), 0) << a.body;
            // The ids arrive as one sorted text parted by spaces, and an empty text stands for no
            // rows, so audit order plays no part here.
            EXPECT_EQ(vantoq::httppost::report::DistinctField(a.data(), "id"), c.ids)
                << version << " " << c.customer << " " << filter;
        };
        for (const Case& c : ordinary)
            run(c, month + "," + c.filter);
        for (const Case& c : self_run)
            run(c, month + "," + c.filter);
        // Passed without the month, as each of these filters already holds both dates and would
        // name them twice.
        for (const Case& c : days)
            run(c, c.filter);
    }
}

TEST_F(OpenApiLookupsTsql, ReceivableDetailOfASelfRunShop) {
    UseErp("zavudodo");
    // Sales at the shop's tag price (80), returns from the line family of the generation; the
    // return was audited last.
    auto a = Detail(R"({"filter":{"customer_id":"C2"}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    ASSERT_EQ(a.data().as_array().size(), 2u) << a.body;
    // R2 was posted on March 13 at 10:00 and D3 on March 12 at 12:00, so the return leads.
    EXPECT_EQ(a.data().as_array()[0].at("id").as_string(), "R2");
    const JsonObject& sale = a.data().as_array()[1].as_object();
    // Values are compared as JSON text, so their types count too: the amount must be the number
    // 240, from 3 pieces at 80, and not 150 from the stored price of 50.
    for (const auto& [key, value] : {std::pair<const char*, const char*>{"bill_type", R"("配货出货")"},
                                     {"item", R"("出货")"},
                                     {"amount", "240"},
                                     {"nonqty", "0"},
                                     {"audit_date", R"("2024-03-12 12:00:00")"}})
        EXPECT_EQ(zucommon::util::ToJson(sale.at(key)), value) << key;
    // A kind the shop has no bills of gives an empty list and no error, as Bills would otherwise
    // return the refusal's body.
    EXPECT_EQ(Bills(Detail(R"({"filter":{"customer_id":"C2","bill_type":"receipt"}})")),
              std::vector<std::string>{});

    EXPECT_EQ(Detail(R"({"filter":{"customer_id":""}})").errmsg(), "无效的ticket参数");
    EXPECT_EQ(Detail(R"({"filter":{"customer_id":"ZZ"}})").errmsg(), "客户或店铺不存在");
    // The procedure itself refuses a run without a customer.
    try {
        Db().Exec("exec " + App("p_customer_receivable_detail_list") + " @userid = 'u', @rpttag = 'x1'");
        // Reached only if the procedure ran without complaint. ADD_FAILURE records the failure,
        // and the handler below checks the text of a thrown error.
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("缺少customer_id参数"), std::string::npos) << e.what();
    }
}

// Every member of every open-API route given each loose value, the others as a plain request
// sends them: the reply is an envelope in the server's own words (no database failure, no text of
// the engine), a day member's value reads as a day or is refused as no date, and a NUL is refused
// naming its member. The routes come from the open API's table; the members from each route's
// ticket keys, the day members of the summary and the filter table of the detail.
TEST_F(OpenApiLookupsTsql, EveryMemberTakesLooseValuesInTheServersOwnWords) {
    UseErp("635");
    struct Member {
        std::string key;
        // Marks a member read as a date, for which the walk also checks the refusal text and that
        // non-days are not accepted.
        bool day = false;
        bool in_filter = false;  // inside request.filter
    };
    struct Plain {
        std::string ticket;  // the members of a plain request (without braces)
        std::vector<Member> members;
    };
    // Collects a route's required and either-or keys behind the members handed in. Empty entries
    // are passed over, since they name no member.
    const auto keys_of = [](const TicketKeys& k, std::vector<Member> more) {
        for (const auto* list : {&k.required, &k.one_of})
            for (std::string_view key : *list)
                if (!key.empty()) more.push_back({std::string(key)});
        return more;
    };
    std::vector<Member> detail_members;
    // The filter table supplies the members, so a filter added there is walked without a change
    // here. customer_id is left out and keeps its plain value, so that the other filters are tried
    // for a customer that exists.
    for (const services::FilterDecl& f : services::CustomerReceivableDetailListFilters())
        if (services::FilterRequestKey(f) != "customer_id")
            detail_members.push_back({services::FilterRequestKey(f), f.param_type == "date", true});
    // Each route's ticket is valid as it stands, so a refusal can be traced to the one member
    // replaced. Members that the ticket keys do not supply, such as keywords and the summary's
    // dates, are added by hand.
    const std::map<std::string, Plain> plain = {
        {"/account_config.get", {"", keys_of(kAccountConfigTicket, {})}},
        {"/mpbilldetail.get", {R"("bill_id":"D1","bill_type":"出货")", keys_of(kBillTicket, {})}},
        {"/customer.get", {R"("id":"C1")", keys_of(kPartyTicket, {})}},
        {"/supplier.get", {R"("code":"SP1")", keys_of(kPartyTicket, {})}},
        {"/goods.some", {R"("keywords":"围")", keys_of(kGoodsSomeTicket, {{"keywords"}})}},
        {"/customer_receivable_sum.get",
         {R"("item_id":"C1","begin_date":"2024-03-01","end_date":"2024-03-31")",
          keys_of(kReceivableSumTicket, {{"begin_date", true}, {"end_date", true}})}},
        {"/customer_receivable_detail.list",
         {R"("request":{"limit":5,"filter":{"customer_id":"C1","begin_date":"2024-03-01"}})",
          keys_of(kReceivableDetailTicket, detail_members)}},
    };
    // Each entry is JSON source, parsed later, so the same list yields booleans, lists, objects,
    // numbers and null as well as texts. 20240401 reads as a day, while 2024-02-30 has the form of
    // one but is not in the calendar.
    const std::vector<std::string> loose = {"true", R"("1e3")",      R"(" 100")", R"("abc")",        "[1]",
                                            "{}",   R"("a\u0000b")", "20240401",  R"("2024-02-30")", R"("")",
                                            "null"};
    size_t routes = 0, members = 0, requests = 0, refused = 0;
    std::vector<std::string> failures;
    for (const Route& route : Routes()) {
        const auto it = plain.find(std::string(route.path));
        // A route added to the table without an entry above fails the test here, so it cannot be
        // passed over unnoticed.
        if (it == plain.end()) {
            failures.push_back(std::string(route.path) + ": a route the walk has no plain request for");
            continue;
        }
        ++routes;
        for (const Member& m : it->second.members) {
            ++members;
            for (const std::string& value : loose) {
                // Parsed afresh for every value, so that only one member differs from the plain
                // request at a time.
                auto ticket = boost::json::parse("{" + it->second.ticket + "}").as_object();
                if (m.in_filter)
                    ticket["request"].as_object()["filter"].as_object()[m.key] = boost::json::parse(value);
                else
                    ticket[m.key] = boost::json::parse(value);
                std::string fields = zucommon::util::ToJson(Json(ticket));
                // Call adds the braces itself, so the outer pair is cut off.
                fields = fields.substr(1, fields.size() - 2);
                const Answer a = Call(route.handler, fields);
                ++requests;
                const std::string what = std::string(route.path) + " " + m.key + "=" + value + ": " + a.body;
                if (a.errcode() != 0) ++refused;
                // The first letter is left out of the search text so that it matches both
                // "Conversion failed" and "conversion failed".
                if (a.errmsg() == "数据库访问失败" || a.body.find("onversion failed") != std::string::npos)
                    failures.push_back("database failure: " + what);
                // The whole message is compared, so the refusal must begin with the name of the
                // very member that held the NUL.
                if (value == R"("a\u0000b")" && a.errmsg() != m.key + "不能包含空字符")
                    failures.push_back("NUL not refused: " + what);
                // The NUL value is excepted because it has its own refusal text, checked just
                // above.
                if (m.day && a.errcode() != 0 && value != R"("a\u0000b")" &&
                    a.errmsg() != "无效的日期格式: " + m.key)
                    failures.push_back("a day refused otherwise than as no date: " + what);
                // Only values that cannot be a day are named. For the rest, such as null or an
                // empty text, both acceptance and a proper date refusal pass.
                if (m.day && a.errcode() == 0 &&
                    (value == R"("abc")" || value == R"("2024-02-30")" || value == "true" ||
                     value == R"("1e3")"))
                    failures.push_back("a value that is no day taken: " + what);
            }
        }
    }
    // Reported after the walk, so one run shows every failing pair of member and value.
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    std::printf("open-API loose walk: %zu routes, %zu members, %zu requests, %zu refused, %zu failures\n",
                routes, members, requests, refused, failures.size());
}

// Needs no fixture, as the function only maps a bill kind to a word. A kind without a word gives
// an empty text.
TEST(OpenApiReceivable, BillListWords) {
    EXPECT_EQ(BillListWord("配货出货"), "outbound");
    EXPECT_EQ(BillListWord("回款"), "receipt");
    EXPECT_EQ(BillListWord("零售费用"), "");
}

}  // namespace
}  // namespace httpsrv::openapi
