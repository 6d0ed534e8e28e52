// The wholesale day balance against the fake database: every value of its statements bound, the
// warehouse id table dropped inside the transaction also when a query fails, and the filter form.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfdaybalance.h"
#include "httpsrv/vantoq/route.h"
#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

using ::common::dbutil::Rows;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Runs the wholesale day balance list and its filter form against a scripted database. A list
// request writes the chosen warehouse ids to a global temporary table, reads the figures and the
// payments, and drops the table before the transaction ends; the tests check this order through
// the recorded statements and transaction events. The fixture supplies the ERP version and the
// configured walk-in ids, and resets both afterwards. Several inputs contain a quote, so a value
// pasted into SQL text would show up.
class RptPfDayBalanceTest : public testsupport::HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        ::common::dbutil::SetErpVersionForTest(std::string("820"));
        ::common::config::Config c;
        c.custom.sanke_ids = {"S1", "S'2"};
        ::common::config::SetConfigForTest(c);
    }
    void TearDown() override {
        ::common::config::ResetConfigForTest();
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTest::TearDown();
    }
    // Must be called before a list request with warehouses. The patterns fix the name's form, ##
    // and 32 hex digits, and expect a drop that first tests whether the table exists.
    void DeclareWorkTable() {
        db().On(R"(^CREATE TABLE ##[0-9a-f]{32}\("id" varchar\(100\) primary key\)$)").Affected(0);
        db().On(R"(^INSERT INTO ##)").Affected(2);
        db().On(R"(^if object_id\(\?\) is not null drop table ##)").Affected(0);
    }
    static constexpr const char* kBody =
        R"({"filter":{"date_range":{"dtype":9,"start":"2026-11-01","end":"2026-11-30"},)"
        R"("warehouses":["W1","W'2"]}})";
};

TEST_F(RptPfDayBalanceTest, BindsEveryValueAndDropsTheWarehouseTableInTheTransaction) {
    LogIn("U1");
    DeclareWorkTable();
    // Rows 1 and 4 alone are answered, and the subtotal is their difference: 2 - 1 = 1 bill, 7 - 1
    // = 6 pieces and 520.30 - 50.00 = 470.30, printed as 470.3.
    db().On(R"(^select 1 as id, count\(distinct a\.DeliveryID\))")
        .Return(Rows({{"id", "int"}, {"bills", "int"}, {"quantity", "int"}, {"amount", "decimal"}})
                    .Add(1, 2, 7, "520.30")
                    .Add(4, 1, 1, "50.00"));
    db().On(R"(from dbo\.Payment a)")
        .Return(
            Rows({{"method", "varchar"}, {"bills", "int"}, {"amount", "decimal"}}).Add("现金", 2, "0.30"));
    const auto a = Post(RptPfDayBalanceList, kBody);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_THAT(a.body, HasSubstr(R"({"datas":["批发出货",2,7,520.3],)"));
    EXPECT_THAT(a.body, HasSubstr(R"({"bgColor":"tableh","datas":["批发小计",1,6,470.3],)"));
    EXPECT_THAT(a.body, HasSubstr(R"({"datas":["销售出货",2,7],"textAligns":["center","center","right"]})"));

    // "CREATE TABLE " is 13 characters long and the name 34, two for ## and 32 for the digits. The
    // name differs by run, so later checks take it from here.
    const std::string table = db().Only("CREATE TABLE").sql.substr(13, 34);
    EXPECT_THAT(db().Only("INSERT INTO").args, ElementsAre("W1", "W'2"));
    // Ten figure queries, each with the period, the warehouse table and the user's rights; the
    // walk-ins bound where they count.
    const auto figures = db().Only("union all");
    // Each of the ten queries binds start, end and user, and four also bind the two walk-in ids:
    // 30 + 8 = 38.
    EXPECT_EQ(figures.args.size(), 10u * 3 + 4u * 2);
    EXPECT_THAT(std::vector(figures.args.begin(), figures.args.begin() + 5),
                ElementsAre("S1", "S'2", "2026-11-01", "2026-11-30", "U1"));
    EXPECT_THAT(figures.sql, HasSubstr("a.Warehouse_No in (select id from " + table + ")"));
    // Casting to a date keeps the last day whole; a receipt at 16:00 on 2026-11-30 still falls
    // within the period.
    EXPECT_THAT(figures.sql, HasSubstr("cast(a.Receipt_Date as date) <= ?"));
    EXPECT_THAT(figures.sql, HasSubstr("inner join dbo.PuReceiptSSGoods b"));
    EXPECT_THAT(figures.sql, Not(HasSubstr("2026")));
    EXPECT_THAT(figures.sql, Not(HasSubstr("W'")));
    // Payments are limited by the period alone, with neither the user nor the warehouse table in
    // the statement.
    EXPECT_THAT(db().Only("from dbo.Payment").args, ElementsAre("2026-11-01", "2026-11-30"));
    EXPECT_THAT(db().Only("from dbo.Payment").sql, Not(HasSubstr(table)));
    const auto drop = db().Only("drop table");
    // Temporary tables live in tempdb, so object_id needs that prefix to find one from another
    // database.
    EXPECT_THAT(drop.args, ElementsAre("tempdb.." + table));
    // Depth 1 shows the drop was sent while the transaction was still open, before the commit.
    EXPECT_EQ(drop.tx_depth, 1);
    EXPECT_THAT(db().Events(), ElementsAre("begin", "commit"));
}

TEST_F(RptPfDayBalanceTest, AFailingQueryRepliesItsErrorAndStillDropsTheTable) {
    LogIn("U1");
    DeclareWorkTable();
    // The figures query comes after the table is filled, so its failure leaves a table to be
    // dropped.
    db().On(R"(union all)").Fail("Invalid object name 'PuReceiptSSGoods'.");
    const auto a = Post(RptPfDayBalanceList, kBody);
    EXPECT_EQ(a.errcode(), 500) << a.body;
    EXPECT_EQ(db().Only("drop table").tx_depth, 1);
    EXPECT_THAT(db().Events(), ElementsAre("begin", "rollback"));
    // The first error ends the work: the payments are not queried any more.
    EXPECT_TRUE(db().All("dbo.Payment").empty());

    // A filter that is not an object is a bad request, unlike the database failure above, which
    // answers 500.
    EXPECT_EQ(Post(RptPfDayBalanceList, R"({"filter":7})").errcode(), 400);
}

TEST_F(RptPfDayBalanceTest, FilterFormOfThePeriodAndTheWarehouses) {
    LogIn("U1");
    const auto a = Post(RptPfDayBalanceFilterGet, "");
    EXPECT_EQ(
        a.body,
        R"({"data":{"datas":[{"id":"base","name":"常用","keywords_filter":false,"value_field":"",)"
        R"("query_api":"","query_count":0,"auto_query":false,"item_ui":"","widget_name":"FilterCustomWidget",)"
        R"("widget_items":[{"id":"date_range","type":"MySelectDateRangeField","label":"日期",)"
        R"("clearable":false,"read_only":false,"hide_when_select":false}],"add_ev_when_ek":false},)"
        R"({"id":"warehouses","name":"仓库","keywords_filter":true,"display_fields":["id","name"],)"
        R"("value_field":"","query_api":"warehouse.some","query_count":50,"auto_query":true,"item_ui":"",)"
        R"("widget_name":"","add_ev_when_ek":false}],"cache":true},"errcode":0})");
    // Pairs the extra parameter, URL-encoded JSON, with the outcome. A missing or null value keeps
    // the warehouse selector, and a given list such as ["W1"] removes it. Broken JSON and an array
    // in place of an object are refused, and the warehouses flag of those two rows is not read.
    struct Case {
        const char* query;
        int64_t errcode;
        bool warehouses;
    } cases[] = {
        {"", 0, true},
        {"?extra=null", 0, true},
        {"?extra=%7B%22warehouses%22%3Anull%7D", 0, true},
        {"?extra=%7B%22warehouses%22%3A%5B%22W1%22%5D%2C%22date_range%22%3A1%7D", 0, false},
        {"?extra=%7Bbad", 400, false},
        {"?extra=%5B1%5D", 400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto r = PostTo(std::string("/vantoq/rpt_pfdaybalance_filter.get") + c.query,
                              Gated<RptPfDayBalanceFilterGet>, "");
        ASSERT_EQ(r.errcode(), c.errcode) << r.body;
        if (c.errcode != 0) continue;
        // The period field stays in each accepted case, even where extra carries a date_range of
        // its own.
        EXPECT_THAT(r.body, HasSubstr(R"("id":"date_range","type":"MySelectDateRangeField","label":"日期")"));
        EXPECT_EQ(r.body.find(R"("id":"warehouses")") != std::string::npos, c.warehouses);
        EXPECT_THAT(r.body, HasSubstr(R"("cache":true)"));
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::pf
