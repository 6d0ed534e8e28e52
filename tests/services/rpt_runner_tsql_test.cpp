// The report runner, the ERP data rights and the picker query on the T-SQL engine, over the
// stand-in ERP and the installed application schema, with a list procedure written to the
// list-procedure contract.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httpbase/pickers.h"
#include "services/data_rights.h"
#include "common/dbutil/background.h"
#include "services/rpt_runner.h"
#include "services/rpt_space.h"
#include "support/tsql_engine.h"
#include "tools/initdb/embedded_sql.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/json_writer.h"

namespace services {
namespace {

using common::dbutil::Value;
using testing::ElementsAre;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

template <class T>
T Bind(std::string_view body) {
    T in;
    zucommon::model::BindBody(body, in);
    return in;
}

// A session that passes every statement on and keeps what each failure said.
class FailureLog final : public common::dbutil::Session {
public:
    explicit FailureLog(common::dbutil::Session& inner) : inner_(inner) {}
    common::dbutil::Result Run(const common::dbutil::Statement& st) override {
        last_sql = st.sql;
        try {
            return inner_.Run(st);
        } catch (const std::exception& e) {
            failures.emplace_back(e.what());
            throw;
        }
    }
    std::unique_ptr<common::dbutil::Tx> Begin() override { return inner_.Begin(); }
    const common::dbutil::Dialect& dialect() const override { return inner_.dialect(); }
    uint64_t DatabaseId() const override { return inner_.DatabaseId(); }

    std::string last_sql;
    std::vector<std::string> failures;

private:
    common::dbutil::Session& inner_;
};

std::vector<std::string> Codes(const common::dbutil::RowSet& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.emplace_back(row.as_object().at("code").as_string());
    return out;
}

class RptRunnerTsql : public testsupport::TsqlTest {
protected:
    // The demo source table and the list procedure, made once in the suite's database.
    static void Prepare() {
        if (prepared_) return;
        prepared_ = true;
        auto& db = Db();
        db.Exec("create table " + common::dbutil::FullTableName("rpt_demo_source") +
                " (code varchar(20) primary key, name nvarchar(50), qty int)");
        for (int i = 1; i <= 45; ++i) {
            char code[8];
            std::snprintf(code, sizeof code, "G%02d", i);
            db.Exec("insert into " + common::dbutil::FullTableName("rpt_demo_source") +
                        " (code, name, qty) values (?, ?, ?)",
                    code, std::string(i % 5 == 0 ? "衬衫" : "裤子") + code, i);
        }
        db.Exec("insert into " + common::dbutil::FullTableName("rpt_demo_source") +
                " (code, name, qty) values ('X1', N'五折_100%', 1), ('X2', N'五折x100a', 1), ('X3', N'O''Neil', 1)");
        common::dbutil::ExecTplSql(db, ReadFile(std::string(VANTOQ_SOURCE_DIR) + "/tests/services/sql/p_rpt_demo_list.sql"));
    }
    static void TearDownTestSuite() {
        prepared_ = false;
        TsqlTest::TearDownTestSuite();
    }
    void SetUp() override {
        TsqlTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        Prepare();
        common::config::SetConfigForTest(common::config::Config{});
        common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        columns_["code"] = boost::json::parse(R"({"field":"code","title":"货号"})").as_object();
        columns_["qty"] = boost::json::parse(R"({"field":"qty","title":"数量"})").as_object();
        call_.user_id = "U1";
        call_.api_name = "rpt_demo.list";
        call_.procedure = "p_rpt_demo_list";
        call_.columns = &columns_;
        call_.orderby_columns = {{"code", R"(a."code")"}, {"qty", R"(a."qty")"}};
        call_.filter_defs = {boost::json::parse(R"({"param":"keywords","param_type":"string"})").as_object(),
                             boost::json::parse(R"({"param":"codes","param_type":"string_slice"})").as_object()};
    }
    void TearDown() override {
        common::dbutil::SetDbBackgroundForTest({});
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        common::dbutil::SetErpVersionForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }

    static inline bool prepared_ = false;
    RptFieldMap columns_;
    RptQueryCall call_;
};

TEST_F(RptRunnerTsql, PagesThroughTheResultTableAndDropsItAtTheEnd) {
    auto& db = Db();
    call_.drop_when_finished = true;
    call_.filter_defs.clear();
    auto res = MssqlCommonRptQueryList(
        db, Bind<zucommon::model::RptQueryInput>(R"({"limit":20,"orderby":[{"field":"qty","order":-1}]})"), call_);
    ASSERT_EQ(res.rows.size(), 20u);
    EXPECT_EQ(Codes(res.rows).front(), "G45");
    EXPECT_EQ(*res.count, 48);
    EXPECT_FALSE(res.finished);
    const std::string tag = res.rpttag;
    EXPECT_EQ(db.QueryScalar("select rptcount from " + common::dbutil::FullTableName("rpttable") +
                                 " where id = ? and cuserid = 'U1'",
                             tag),
              "48");

    const auto page = [&](int offset) {
        return MssqlCommonRptQueryList(
            db,
            Bind<zucommon::model::RptQueryInput>(R"({"rpttag":")" + tag + R"(","offset":)" + std::to_string(offset) +
                                                 R"(,"limit":20})"),
            call_);
    };
    res = page(20);
    EXPECT_EQ(Codes(res.rows).front(), "G25");
    EXPECT_FALSE(res.finished);
    res = page(40);
    EXPECT_THAT(Codes(res.rows), ElementsAre("G05", "G04", "G03", "G02", "G01", "X1", "X2", "X3"));
    EXPECT_TRUE(res.finished);
    EXPECT_FALSE(common::dbutil::ExistTable(db, "kxrpt.r" + tag));
    // The table is gone: a further page fails with the database's error.
    EXPECT_THROW(page(20), zucommon::util::Error);
}

TEST_F(RptRunnerTsql, OwnersClearingAndDisposal) {
    auto& db = Db();
    const auto first = MssqlCommonRptQueryList(db, Bind<zucommon::model::RptQueryInput>(R"({"limit":5})"), call_);
    const std::string table = "kxrpt.r" + first.rpttag;
    ASSERT_TRUE(common::dbutil::ExistTable(db, table));

    RptQueryCall other = call_;
    other.user_id = "U2";
    try {
        MssqlCommonRptQueryList(
            db, Bind<zucommon::model::RptQueryInput>(R"({"rpttag":")" + first.rpttag + R"(","offset":5})"), other);
        ADD_FAILURE();
    } catch (const zucommon::util::Error& e) {
        EXPECT_EQ(std::string(e.what()), "报表数据不存在或已过期，请重新查询");
    }
    RptTableDisposeBase(db, "U2", first.rpttag);
    EXPECT_TRUE(common::dbutil::ExistTable(db, table));
    // Another user's new query does not clear this run either.
    MssqlCommonRptQueryList(db, Bind<zucommon::model::RptQueryInput>(R"({"rpttag":")" + first.rpttag + R"("})"), other);
    EXPECT_TRUE(common::dbutil::ExistTable(db, table));

    // The owner's new query clears the run once it has rested (p_clearrptdata spares a run being paged).
    db.Exec("update " + common::dbutil::FullTableName("rpttable") +
                " set accessed_at = dateadd(second, -60, getdate()) where id = ?",
            first.rpttag);
    MssqlCommonRptQueryList(db, Bind<zucommon::model::RptQueryInput>(R"({"rpttag":")" + first.rpttag + R"("})"), call_);
    EXPECT_FALSE(common::dbutil::ExistTable(db, table));
    EXPECT_FALSE(db.QueryScalar("select id from " + common::dbutil::FullTableName("rpttable") + " where id = ?",
                                first.rpttag));

    const auto second = MssqlCommonRptQueryList(db, Bind<zucommon::model::RptQueryInput>("{}"), call_);
    RptTableDisposeBase(db, "U1", second.rpttag);
    EXPECT_FALSE(common::dbutil::ExistTable(db, "kxrpt.r" + second.rpttag));
}

// A new query ends only the run of the tag it sends, once that run has rested: a query without
// a tag or with a tag the server never makes ends nothing, so a second view of the list (a picker
// beside the list) keeps its run and pages on.
TEST_F(RptRunnerTsql, ANewQueryEndsOnlyTheRunOfTheTagSent) {
    auto& db = Db();
    const std::string rpttable = common::dbutil::FullTableName("rpttable");
    const auto alive = [&](const std::string& tag) {
        return common::dbutil::ExistTable(db, "kxrpt.r" + tag) &&
               db.QueryScalar("select id from " + rpttable + " where id = ?", tag).has_value();
    };
    const auto rest_all = [&] {  // every run was last read a minute ago
        db.Exec("update " + rpttable + " set accessed_at = dateadd(second, -60, getdate())");
    };
    const auto run = [&](const std::string& body) {
        return MssqlCommonRptQueryList(db, Bind<zucommon::model::RptQueryInput>(body), call_);
    };
    call_.user_id = "U9";
    const std::string list = run(R"({"limit":5,"rpttag":"","filter":{}})").rpttag;
    rest_all();
    const std::string picker = run(R"({"limit":5,"rpttag":"nothex"})").rpttag;
    rest_all();
    const std::string third = run(R"({"limit":5})").rpttag;
    for (const std::string& tag : {list, picker, third})
        EXPECT_TRUE(alive(tag)) << tag;
    const auto page = run(R"({"limit":5,"offset":5,"rpttag":")" + list + R"("})");
    EXPECT_FALSE(page.reset);
    EXPECT_EQ(Codes(page.rows).size(), 5u);

    // The tag sent: spared while it was read in the last seconds, ended once it has rested.
    const std::string after_page = run(R"({"limit":5,"rpttag":")" + list + R"("})").rpttag;
    EXPECT_TRUE(alive(list));
    rest_all();
    run(R"({"limit":5,"rpttag":")" + list + R"("})");
    EXPECT_FALSE(alive(list));
    for (const std::string& tag : {picker, third, after_page})
        EXPECT_TRUE(alive(tag)) << tag;
}

// Each new run counts the space its table takes in its registry row; past the budget the runs read
// longest ago end (table, row) before their three hours, the ones read since stay, and a further
// page of an ended run answers as an expired run.
TEST_F(RptRunnerTsql, RunsPastTheKeptBudgetEndReadLongestAgoFirst) {
    auto& db = Db();
    const std::string rpttable = common::dbutil::FullTableName("rpttable");
    db.Exec("update " + rpttable + " set rptbytes = 0");  // the runs of the tests before
    std::vector<std::string> tags;
    std::vector<int64_t> sizes;
    for (const char* body : {R"({"limit":20})", R"({"limit":-1})", R"({"limit":5})"}) {
        const auto res = MssqlCommonRptQueryList(db, Bind<zucommon::model::RptQueryInput>(body), call_);
        tags.push_back(res.rpttag);
        const auto bytes = db.QueryScalar("select rptbytes from " + rpttable + " where id = ?", res.rpttag);
        sizes.push_back(bytes ? std::stoll(*bytes) : 0);
        EXPECT_GE(sizes.back(), 8192) << body;
    }
    // 48 rows at what a row of the first page took: a page of 20 rows tells the same as all of them.
    EXPECT_NEAR(static_cast<double>(sizes[0]), static_cast<double>(sizes[1]), 0.2 * static_cast<double>(sizes[1]));
    for (int i = 0; i < 3; ++i)  // read a minute apart, the first longest ago, but made the other way round
        db.Exec("update " + rpttable +
                    " set accessed_at = dateadd(minute, ?, getdate()), created_at = dateadd(minute, ?, getdate())"
                    " where id = ?",
                i - 3, -i - 3, tags[i]);

    // Nothing ends while the runs fit.
    EXPECT_EQ(RptTrimKeptRuns(db, sizes[0] + sizes[1] + sizes[2]), sizes[0] + sizes[1] + sizes[2]);
    // The two read last fit nine tenths of the budget: only the one read longest ago ends.
    const int64_t budget = (sizes[1] + sizes[2]) * 10 / 9 + 10;
    EXPECT_EQ(RptTrimKeptRuns(db, budget), sizes[1] + sizes[2]);
    EXPECT_FALSE(common::dbutil::ExistTable(db, "kxrpt.r" + tags[0]));
    EXPECT_FALSE(db.QueryScalar("select id from " + rpttable + " where id = ?", tags[0]));
    for (int i : {1, 2})
        EXPECT_TRUE(common::dbutil::ExistTable(db, "kxrpt.r" + tags[i])) << i;
    try {
        MssqlCommonRptQueryList(
            db, Bind<zucommon::model::RptQueryInput>(R"({"rpttag":")" + tags[0] + R"(","offset":20,"limit":20})"),
            call_);
        ADD_FAILURE() << "an ended run paged";
    } catch (const zucommon::util::Error& e) {
        EXPECT_EQ(std::string(e.what()), "报表数据不存在或已过期，请重新查询");
    }
    // A further page of a kept run still reads it.
    const auto page = MssqlCommonRptQueryList(
        db, Bind<zucommon::model::RptQueryInput>(R"({"rpttag":")" + tags[2] + R"(","offset":5,"limit":5})"), call_);
    EXPECT_EQ(page.rows.size(), 5u);
    // A budget below any run ends them all.
    EXPECT_EQ(RptTrimKeptRuns(db, 1), 0);
    for (int i : {1, 2})
        EXPECT_FALSE(common::dbutil::ExistTable(db, "kxrpt.r" + tags[i])) << i;
}

TEST_F(RptRunnerTsql, FiltersColumnsAndIdTables) {
    auto& db = Db();
    // An argument the procedure does not declare is left out, inside the transaction of the id table.
    call_.extra_args = {{"@for_select = ?", Value(true)}};
    auto res = MssqlCommonRptQueryList(
        db,
        Bind<zucommon::model::RptQueryInput>(
            R"({"limit":-1,"outfields":["code"],"filter":{"keywords":"衬衫","codes":["G05","G10","G11"]}})"),
        call_);
    EXPECT_THAT(Codes(res.rows), ElementsAre("G05", "G10"));
    EXPECT_EQ(zucommon::util::ToJson(res.rows.at(0)), R"({"code":"G05","ordidx":1,"rptid":1})");
    EXPECT_TRUE(res.finished);
    EXPECT_EQ(zucommon::util::ToJson(res.extra.at("columns")), R"([{"field":"code","title":"货号"}])");
}

TEST_F(RptRunnerTsql, PickerKeywordsMatchThemselves) {
    auto& db = Db();
    const httpsrv::vantoq::httpbase::PickerDef def{
        .table = common::dbutil::FullTableName("rpt_demo_source") + " a",
        .fields = {{"code", "a.code"}, {"name", "a.name"}},
        .default_keyword_fields = {"name"},
        .default_query_fields = {"code"},
        .default_order = "a.code",
        .extra_condition = "a.qty = 1",
    };
    struct Case {
        const char* body;
        std::vector<std::string> codes;
    };
    // A keyword holding % or _ (matched as themselves through ESCAPE '!') is not checked here: the
    // engine does not honour ESCAPE in a pattern that starts with a wildcard, as every keyword pattern does;
    // the unit tests show the pattern and the clause sent.
    const Case cases[] = {
        {R"({"filter":{"keywords":"O'Neil"}})", {"X3"}},
        {R"({"filter":{"keywords":""},"query_count":2})", {"G01", "X1"}},
        {R"({"filter":{"keywords":"五折"},"orderby":[{"field":"code","order":-1}]})", {"X2", "X1"}},
    };
    for (const Case& c : cases) {
        const auto rows =
            httpsrv::vantoq::httpbase::QuerySomeBase(db, Bind<zucommon::model::QuerySomeFilter>(c.body), def);
        EXPECT_EQ(Codes(rows), c.codes) << c.body;
    }
}

// A connection's warm-up makes a new query of each busy list: one that refuses a call without the
// record it names ("缺少…参数", every such procedure of the installer) raises nothing, and runs on
// to the run's count and registry update.
TEST_F(RptRunnerTsql, AWarmRunOfAListThatNamesOneRecordRaisesNothing) {
    int lists = 0;
    for (const auto& file : tools::initdb::EmbeddedSqlFiles()) {
        if (!file.name.starts_with("p_") || file.text.find("raiserror(N'缺少") == std::string_view::npos) continue;
        SCOPED_TRACE(std::string(file.name));
        ++lists;
        auto tx = Db().Begin();
        FailureLog log(*tx);
        WarmListRun(log, file.name, 30);
        EXPECT_THAT(log.failures, ElementsAre());
        EXPECT_THAT(log.last_sql, testing::StartsWith("update ")) << "the walk ended before the registry update";
        tx->Rollback();
    }
    EXPECT_GT(lists, 0);
}

TEST_F(RptRunnerTsql, ErpDataRights) {
    auto& db = Db();
    db.Exec("insert into [Right] (UserNo, UserName, FindBillDays, SuperPower) values ('U7', N'七', 7, 1), "
            "('U0', N'零', 0, 0)");
    db.Exec("insert into RightWare (UserNo, Warehouse_No) values ('U7', 'W01'), ('U0', N'全部')");
    zucommon::util::SetLocalTodayForTest(
        std::chrono::year_month_day(std::chrono::year(2024), std::chrono::month(5), std::chrono::day(20)));
    EXPECT_EQ(GetDateRange("month", "", "", db, "U7"), std::make_pair(std::string("2024-05-13"), std::string("2024-05-20")));
    EXPECT_EQ(GetDateRange("all", "", "", db, "U0"), std::make_pair(std::string("1900-01-01"), std::string()));
    EXPECT_EQ(GetDateRange("all", "", "", db, "nobody"), std::make_pair(std::string("1900-01-01"), std::string()));
    EXPECT_TRUE(HasWarehouseRight(db, "U7", "W01"));
    EXPECT_FALSE(HasWarehouseRight(db, "U7", "W02"));
    EXPECT_TRUE(HasWarehouseRight(db, "U0", "W02"));
    EXPECT_FALSE(HasWarehouseRight(db, "nobody", "W01"));
    EXPECT_TRUE(UserIsSuperPower(db, "U7"));
    EXPECT_FALSE(UserIsSuperPower(db, "U0"));
    EXPECT_FALSE(UserIsSuperPower(db, "nobody"));
}

}  // namespace
}  // namespace services
