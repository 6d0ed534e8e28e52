/*
 * Runs the home card handlers against a scripted database and checks the SQL they send and the
 * error replies they give, not the figures on the cards. The fixture scripts the answers, Post
 * runs a handler, and the recorded statements are then searched for procedure calls and for work
 * tables made and dropped. The configuration and the ERP version are set through free functions,
 * outside the fixture, so a test that needs particular values installs them before it calls Post.
 */
#include "httpsrv/vantoq/httppost/post_card.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/post_pfboss.h"
#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost {
namespace {

using common::dbutil::Rows;

class HomeCardTest : public testsupport::HandlerTest {
protected:
    // Every statement answers one row of ones, so that every branch of a card runs.
    void AnswerEverything() {
        // The pattern matches any statement, so one row has to serve every query: two integers of
        // 1, then 1.5 and 0.5. Non-zero values keep a card from taking a path meant for empty
        // results.
        db().On(".").Return(Rows({{"int1", "int"}, {"int2", "int"}, {"float1", "float"}, {"float2", "float"}})
                                .Add(1, 1, 1.5, 0.5));
    }

    // The work tables ("##" and 32 hex digits, "a" appended for an id table) made and dropped.
    void ExpectEveryWorkTableDropped() {
        // Group 1 is the word before "into" together with it, or "create table"; group 2 is the
        // table name. "insert into" matches as well but only fills a table that exists, so the
        // loop below leaves it out of the count.
        const std::regex made(R"((\w+ into|create table) (##[0-9a-f]{32}a?)\b)");
        std::map<std::string, size_t> tables;  // name → times made
        for (const std::string& sql : db().Sql())
            for (std::sregex_iterator it(sql.begin(), sql.end(), made), end; it != end; ++it)
                if ((*it)[1] != "insert into") ++tables[(*it)[2]];
        // With no table found the loop below would check nothing and the test would pass emptily.
        EXPECT_FALSE(tables.empty());
        // A name made twice must be dropped twice, so the counts are compared rather than mere
        // presence.
        for (const auto& [t, n] : tables)
            EXPECT_EQ(db().All("drop table " + t).size(), n) << t;
    }
};

TEST_F(HomeCardTest, PeriodAndClassWordsAreRefusedBeforeTheDatabase) {
    LogIn("U1");
    struct Case {
        ReplyFunc handler;
        const char* body;
        const char* want;
    };
    // "Today" and "Brand" show that the words are compared with case, and "all" is refused as a
    // period by both cards.
    const Case cases[] = {
        {CardVipTotalData, R"({"date_type":"all"})",
         R"({"errcode":400,"errmsg":"无效的date_type参数","extra":null})"},
        {CardVipTotalData, R"({"date_type":"Today"})",
         R"({"errcode":400,"errmsg":"无效的date_type参数","extra":null})"},
        {CardGoodsClassSalesData, R"({"class_name":"Brand","date_type":"today"})",
         R"({"errcode":400,"errmsg":"无效的class_name参数","extra":null})"},
        {CardGoodsClassSalesData, R"({"class_name":"brand","date_type":"all"})",
         R"({"errcode":400,"errmsg":"无效的date_type参数","extra":null})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Post(c.handler, c.body).body, c.want) << c.body;
    // An empty object is refused here, while the member card accepts it, as the last check of this
    // test shows.
    EXPECT_EQ(Post(CardGoodsClassSalesData, "{}").errcode(), 400);
    // Every recorded statement has to be one that reads the rights table; a single query by a card
    // would make the total larger than the matches.
    EXPECT_EQ(db().All("from dbo.[Right] a left join dbo.ztuser").size(),
              db().Count());  // the gate's reads only

    // The body is checked before the session: without a cookie the period word is what is wrong.
    UseCookie(std::nullopt);
    for (const Case& c : cases) {
        // Open takes the handler as a template argument, which must be known at compile time, so
        // the table's function pointer is mapped to an instance by comparison.
        const httpsrv::Handler& route =
            c.handler == CardVipTotalData ? Open<CardVipTotalData> : Open<CardGoodsClassSalesData>;
        EXPECT_EQ(Post(route, c.body).body, c.want) << c.body;
    }
    // Without date_type the body passes its check, so the missing session is the first thing left
    // to refuse.
    EXPECT_EQ(Post(Open<CardVipTotalData>, "{}").errmsg(), "无效的会话，请重新登录");
}

TEST_F(HomeCardTest, MemberCardDropsItsTablesAndCallsTheProceduresOfTheGeneration) {
    common::config::Config c;
    c.custom.vip_card_show_vip_amount = true;
    c.custom.vip_card_show_vip_integral = true;
    c.custom.erp_version = "635";
    common::config::SetConfigForTest(c);
    common::dbutil::SetErpVersionForTest("635");
    LogIn("U1");
    AnswerEverything();
    EXPECT_EQ(Post(CardVipTotalData, R"({"date_type":"today"})").errcode(), 0);
    EXPECT_EQ(db().All("exec p_getvipamount @VipTable = ?, @DataTable = ?").size(), 1u);
    EXPECT_EQ(db().All("exec p_getvipintegral @VipTable = ?, @DataTable = ?").size(), 1u);
    ExpectEveryWorkTableDropped();
    // Everything of the member table happens on the transaction's connection.
    for (const auto& st : db().Statements()) {
        // Statements that do not name a work table in their text are skipped. That includes the
        // two procedure calls above, which take the table names as parameters.
        if (st.sql.find("##") == std::string::npos) continue;
        EXPECT_EQ(st.tx_depth, 1) << st.sql;
    }
    // The version override outlives the fixture, so it is cleared here for the tests that follow.
    // EXPECT macros carry on after a failure, so a failed check above does not skip this line.
    common::dbutil::SetErpVersionForTest(std::nullopt);
}

TEST_F(HomeCardTest, CardsWithWorkTablesDropThem) {
    struct Case {
        ReplyFunc handler;
        const char* body;
    };
    // PfBossHome has to stay last: the checks after the loop read the records of the final round
    // only.
    const Case cases[] = {
        {CardGoodsClassSalesData, R"({"class_name":"brand","sum_type":"class_sum","date_type":"month"})"},
        {CardGoodsStockWarning, ""},
        {PfBossHome, R"({"begin_date":"2024-03-01","end_date":"2024-03-31"})"},
    };
    common::config::Config c;
    c.custom.pfboss_home_salesinfo_type = 1;
    c.custom.pf_home_show_customer_receivable = true;
    c.custom.pf_home_show_supplier_payable = true;
    c.custom.pf_boss_home_use_perm = true;
    c.custom.pf_boss_home_use_recalc_stock = true;
    common::config::SetConfigForTest(c);
    for (const Case& k : cases) {
        // Records start afresh in each round, so one handler's drops cannot make up for tables
        // another left behind.
        db().ClearRecords();
        LogIn("U1").Admin();
        AnswerEverything();
        EXPECT_EQ(Post(k.handler, k.body).errcode(), 0) << k.body;
        ExpectEveryWorkTableDropped();
    }
    // The payable total's ids table, the receivable total's procedure and the recalculation.
    EXPECT_EQ(db().All("exec dbo.pkx_GetSupplyAccount").size(), 1u);
    EXPECT_EQ(db().All("exec dbo.p_customer_receivable_money @customer_ids_table").size(), 1u);
    // This configuration leaves recalc_stock_end_date_use_today unset, so the call must carry no
    // end date; the next test covers the opposite case.
    EXPECT_THAT(db().All("exec p_ReCalcStockByWarehouse").at(0).sql,
                testing::Not(testing::HasSubstr("@EndDate")));
}

TEST_F(HomeCardTest, RecalculationPassesTodayWhenConfigured) {
    common::config::Config c;
    c.custom.pf_boss_home_use_recalc_stock = true;
    c.custom.recalc_stock_end_date_use_today = true;
    common::config::SetConfigForTest(c);
    LogIn("U1").Admin();
    AnswerEverything();
    EXPECT_EQ(Post(PfBossHome, R"({"begin_date":"2024-03-01","end_date":"2024-03-31"})").errcode(), 0);
    for (const char* procedure : {"exec p_ReCalcStockByWarehouse", "exec p_ReCalcStockByCustomer"}) {
        const auto call = db().Only(procedure);
        // @EndDate has to be the last parameter, which is what lets the next line read its value
        // from the back of the arguments.
        EXPECT_THAT(call.sql, testing::EndsWith("@DataTable = ?, @EndDate = ?"));
        EXPECT_EQ(call.args.back().text().size(), 10u);  // YYYY-MM-DD
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
