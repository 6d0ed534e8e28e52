// The report runner against a list procedure written to the contract, on the T-SQL engine.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/odbc_db.h"
#include "dbmodel/service_tables.h"
#include "services/rpt_runner.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/uuid.h"

namespace services {
namespace {

using common::dbutil::Value;
using zucommon::util::JsonObject;

// A file that cannot be opened gives an empty string and no error, so a wrong path shows up later,
// when the procedure is called.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

zucommon::model::RptQueryInput Input(std::string_view body) {
    zucommon::model::RptQueryInput in;
    zucommon::model::BindBody(body, in);
    return in;
}

// Takes the code column of each row in page order. A row without that column, or with a code that
// is no string, throws and fails the test.
std::vector<std::string> Codes(const RptQueryResult& res) {
    std::vector<std::string> out;
    for (const auto& row : res.rows)
        out.emplace_back(row.as_object().at("code").as_string());
    return out;
}

// One database serves the whole suite: it is made once with a source table of 45 rows and the list
// procedure, and each test makes its own runs in it. Without TSQL_ODBC db_ stays null and SetUp
// skips every test.
class RptRunnerEngineTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* odbc = std::getenv("TSQL_ODBC");
        if (odbc == nullptr || *odbc == 0) return;
        common::dbutil::DbOptions master;
        master.connection_string = odbc;
        master.session_settings = common::dbutil::SqlServerSessionSettings();
        // A new name for each run of the suite, so two runs on one server do not meet. It goes
        // into the statement unquoted and has to stay a plain identifier.
        const std::string name = "rpt" + zucommon::util::NewUUID(true).substr(0, 12);
        {
            common::dbutil::OdbcDb admin(master);
            admin.Exec("create database " + name);
        }
        common::dbutil::DbOptions options = master;
        const std::string conn = odbc;
        const auto at = conn.find("Database=master");
        // "Database=master" is 15 characters long, so the text after at + 15 is kept:
        // "X;Database=master;Y" becomes "X;Database=rpt...;Y". A connection string without it gets
        // the database added at its end.
        options.connection_string =
            at == std::string::npos ? conn + ";Database=" + name : conn.substr(0, at) + "Database=" + name + conn.substr(at + 15);
        db_ = new common::dbutil::OdbcDb(options);
        // Holds while the objects are created and is cleared below; SetUp sets it again for each
        // test, since TearDown clears it too.
        common::dbutil::SetAppSchemaForTest(std::string());
        common::dbutil::CreateSchema(*db_, common::dbutil::kRptSchemaName);
        common::dbutil::CreateTable(*db_, dbmodel::RptTable{});
        db_->Exec("create table dbo.rpt_demo_source (code varchar(20) primary key, name nvarchar(50), qty int)");
        for (int i = 1; i <= 45; ++i) {
            char code[8];
            // Two digits make the order of the codes, G01 to G45, the same as the order of the
            // quantities, 1 to 45.
            std::snprintf(code, sizeof code, "G%02d", i);
            db_->Exec("insert into dbo.rpt_demo_source (code, name, qty) values (?, ?, ?)", code,
                      i % 5 == 0 ? std::string("衬衫") + code : std::string("裤子") + code, i);
        }
        common::dbutil::ExecTplSql(*db_, ReadFile(std::string(VANTOQ_SOURCE_DIR) + "/tests/services/sql/p_rpt_demo_list.sql"));
        common::dbutil::SetAppSchemaForTest(std::nullopt);
    }
    static void TearDownTestSuite() {
        // Also runs when the suite was skipped; deleting a null pointer does nothing.
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override {
        if (db_ == nullptr) GTEST_SKIP() << "TSQL_ODBC is not set: the T-SQL engine is not running";
        common::config::SetConfigForTest(common::config::Config{});
        common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        common::dbutil::SetAppSchemaForTest(std::string());
        // Background work runs inside the call that starts it, so a test can look for its effect
        // as soon as the call returns.
        SetRptBackgroundForTest([](std::function<void()> task) { task(); });
        columns_["code"] = boost::json::parse(R"({"field":"code","title":"货号"})").as_object();
        columns_["qty"] = boost::json::parse(R"({"field":"qty","title":"数量"})").as_object();
        call_.user_id = "U1";
        call_.api_name = "rpt_demo.list";
        call_.procedure = "p_rpt_demo_list";
        // The call keeps a pointer to the fixture's map, which therefore has to live as long as
        // call_ is used.
        call_.columns = &columns_;
        call_.orderby_columns = {{"code", R"(a."code")"}, {"qty", R"(a."qty")"}};
        call_.filter_defs = {boost::json::parse(R"({"param":"keywords","param_type":"string"})").as_object(),
                             boost::json::parse(R"({"param":"codes","param_type":"string_slice"})").as_object()};
    }
    void TearDown() override {
        SetRptBackgroundForTest({});
        common::dbutil::SetErpVersionForTest(std::nullopt);
        common::dbutil::SetAppSchemaForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }

    static inline common::dbutil::OdbcDb* db_ = nullptr;
    RptFieldMap columns_;
    RptQueryCall call_;
};

// The run is ordered by quantity downwards, so its pages begin at G45, G25 and G05. The further
// pages send no order: the rows keep the one of the first query. The third reaches 45 of 45 rows,
// which finishes the run and drops its table.
TEST_F(RptRunnerEngineTest, PagesThroughTheResultTableAndDropsItAtTheEnd) {
    call_.drop_when_finished = true;
    auto res = MssqlCommonRptQueryList(*db_, Input(R"({"limit":20,"orderby":[{"field":"qty","order":-1}]})"), call_);
    ASSERT_EQ(res.rows.size(), 20u);
    EXPECT_EQ(Codes(res).front(), "G45") << zucommon::util::ToJson(res.rows);
    EXPECT_EQ(*res.count, 45);
    EXPECT_FALSE(res.finished);
    const std::string tag = res.rpttag;
    EXPECT_EQ(db_->QueryScalar("select rptcount from dbo.rpttable where id = ? and cuserid = 'U1'", tag), "45");

    res = MssqlCommonRptQueryList(*db_, Input(R"({"rpttag":")" + tag + R"(","offset":20,"limit":20})"), call_);
    EXPECT_EQ(Codes(res).front(), "G25");
    EXPECT_FALSE(res.finished);
    res = MssqlCommonRptQueryList(*db_, Input(R"({"rpttag":")" + tag + R"(","offset":40,"limit":20})"), call_);
    EXPECT_THAT(Codes(res), testing::ElementsAre("G05", "G04", "G03", "G02", "G01"));
    EXPECT_TRUE(res.finished);
    EXPECT_FALSE(common::dbutil::ExistTable(*db_, "kxrpt.r" + tag));

    // The table is gone: a further page fails with the database's error.
    EXPECT_THROW(MssqlCommonRptQueryList(*db_, Input(R"({"rpttag":")" + tag + R"(","offset":20})"), call_),
                 zucommon::util::Error);
    // Another user may neither read nor dispose of a run.
    res = MssqlCommonRptQueryList(*db_, Input(R"({"limit":5})"), call_);
    call_.user_id = "U2";
    try {
        MssqlCommonRptQueryList(*db_, Input(R"({"rpttag":")" + res.rpttag + R"(","offset":5})"), call_);
        ADD_FAILURE();
    } catch (const zucommon::util::Error& e) {
        EXPECT_EQ(std::string(e.what()), kRptNotOwnText);
    }
    // A foreign user's dispose raises no error and leaves the table; the same call by the owner
    // drops it.
    RptTableDisposeBase(*db_, "U2", res.rpttag);
    EXPECT_TRUE(common::dbutil::ExistTable(*db_, "kxrpt.r" + res.rpttag));
    RptTableDisposeBase(*db_, "U1", res.rpttag);
    EXPECT_FALSE(common::dbutil::ExistTable(*db_, "kxrpt.r" + res.rpttag));
}

TEST_F(RptRunnerEngineTest, FiltersColumnsAndIdTables) {
    // An argument the procedure does not declare is left out, inside the transaction of the id table.
    call_.extra_args = {{"@for_select = ?", Value(true)}};
    // The two filters narrow each other: G11 is in the list of codes but its name begins with 裤子,
    // so G05 and G10 remain. A limit of -1 asks for every row, which finishes the run at once.
    auto res = MssqlCommonRptQueryList(
        *db_, Input(R"({"limit":-1,"outfields":["code"],"filter":{"keywords":"衬衫","codes":["G05","G10","G11"]}})"),
        call_);
    EXPECT_THAT(Codes(res), testing::ElementsAre("G05", "G10"));
    // ordidx and rptid come with a row even though the request asked for the code column alone.
    EXPECT_EQ(zucommon::util::ToJson(res.rows.at(0)), R"({"code":"G05","ordidx":1,"rptid":1})");
    EXPECT_TRUE(res.finished);
    EXPECT_EQ(zucommon::util::ToJson(res.extra.at("columns")), R"([{"field":"code","title":"货号"}])");

    // A keyword with the LIKE wildcard of the user is bound, never SQL.
    res = MssqlCommonRptQueryList(*db_, Input(R"({"filter":{"keywords":"衬'衫"}})"), call_);
    EXPECT_TRUE(res.rows.empty());
    EXPECT_EQ(*res.count, 0);
}

}  // namespace
}  // namespace services
