/*
 * Drives the two log writers against a fake database that answers by SQL pattern and records each
 * statement with its bound values. MorvaySysLogAddBase inserts into SysLog and, on one of the
 * three ERP versions tried, goes on to look up the user's name and insert into LogData.
 * OperationLogAddBase fills the caller's named parameters from the session and the request, then
 * runs the caller's own insert. The checks read the recorded statements by position, so their
 * order matters.
 */
#include "httpsrv/vantoq/httpbase/erp_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include "common/dbutil/erp.h"
#include "support/session_fixture.h"

namespace httpsrv::vantoq::httpbase {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr const char* kSysLogSql =
    R"(^insert into SysLog\(ClientHost,UserNo,LogTime,ModuleName,Action,Remark,F1,F2,F3,F4\) values\(\?,\?,getdate\(\),\?,\?,\?,\?,\?,\?,\?\)$)";
constexpr const char* kUserNameSql = R"(^select UserName text1 from \[right\] where userno = \?$)";
// Left open after the literal 0 of LogTypeID. With getdate() for LogTime, that leaves 13 bound
// values for 15 columns.
constexpr const char* kLogDataSql =
    R"(^insert into LogData\(LogTime,PcID,PcName,IP,Location,LogTypeID,UserNo,FileName,Source,Module,Action,BillNo,Message,UserName,Version\) values\(getdate\(\),\?,\?,\?,\?,0,)";
class ErpLogTest : public testsupport::SessionFixture {
protected:
    // The version is set outside the fixture, so it is reset here or it would carry over into the
    // next test.
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        SessionFixture::TearDown();
    }
    void Version(const char* v) { common::dbutil::SetErpVersionForTest(std::string(v)); }
};

TEST_F(ErpLogTest, LogDataOnlyOnTheThirdGeneration) {
    for (const char* v : {"635", "820"}) {
        Version(v);
        db().ClearRecords();
        db().On(kSysLogSql);
        MorvaySysLogAddBase(nullptr, db(), {"", "U1", "仓库出货单", "修改", "", "D1", "", "", ""});
        EXPECT_EQ(db().Statements().size(), 1u) << v;
        // Nine values for ten columns, as LogTime is getdate(). The empty remark is stored as
        // "vantoqsrv", and without a request the host stays empty.
        EXPECT_THAT(db().Statements()[0].args,
                    ElementsAre("", "U1", "仓库出货单", "修改", "vantoqsrv", "D1", "", "", ""));
    }

    Version("zavudodo");
    db().ClearRecords();
    db().On(kUserNameSql).Return(Rows({{"text1", "nvarchar"}}));  // [right] does not know the operator
    db().On(kLogDataSql);
    const Context ctx = MakeRequest("/vantoq/x", "{}");
    MorvaySysLogAddBase(&ctx, db(), {"", "U9", "商品", "删除", "", "G1", "a", "b", "c"});
    const auto st = db().Statements();
    // The SysLog insert, the name look-up and the LogData insert, in that order.
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(st[0].args[0], Value("10.1.2.3"));
    // The name look-up found no row, so UserName is bound as an empty string and the insert still
    // runs. F2 to F4 ("a", "b", "c") do not reach LogData.
    EXPECT_THAT(st[2].args, ElementsAre("vantoqsrv", "vantoqsrv", "10.1.2.3", "vantoqsrv", "U9", "vantoqsrv",
                                        "vantoqsrv", "商品", "删除", "G1", "vantoqsrv", "", "1.1.43"));
}

TEST_F(ErpLogTest, ASysLogFailureWritesNoLogData) {
    Version("zavudodo");
    testsupport::FakeDb failing;
    failing.On(kSysLogSql).Fail("Invalid object name 'SysLog'.");
    EXPECT_THROW(MorvaySysLogAddBase(nullptr, failing, {"h", "U1", "m", "a", "r", "", "", "", ""}),
                 common::dbutil::DbError);
    // The failed insert is itself recorded, so a count of one shows that neither the name look-up
    // nor the LogData insert followed it.
    EXPECT_EQ(failing.Statements().size(), 1u);
}

class OpLogTest : public testsupport::SessionFixture {};

constexpr const char* kOpLogSql =
    "insert into dbo.operation_log (user_id,user_code,ip,request_uri,action,item_name,item_id,item_code)"
    "values(?,?,?,?,'上传','文件',?,?)";

// The order must follow the question marks of kOpLogSql, since the values are bound by position;
// action and item name are literals there and take no entry.
std::vector<ApiSqlParam> OpLogNames() {
    std::vector<ApiSqlParam> out;
    for (const char* f : {"user_id", "user_code", "ip", "request_uri", "item_id", "item_code"})
        out.push_back({f, f});
    return out;
}

TEST_F(OpLogTest, FillsTheSessionAndTheRequest) {
    db().On(R"(^insert into dbo\.operation_log)");
    const std::string sid = LogIn("U1");
    const Context ctx = MakeRequest("/vantoq/upload?name=a.png", "", sid);

    OpLogValues values{{"item_id", Value("F1")}};
    // No database is passed, yet the insert shows up in db() as st[0], so a null one falls back to
    // the fixture's.
    OperationLogAddBase(ctx, &values, nullptr, kOpLogSql, OpLogNames());
    // The caller's own user_code stays when its user_id is the session's.
    OpLogValues own{{"user_id", Value("U1")}, {"user_code", Value("mine")}};
    OperationLogAddBase(ctx, &own, &db(), kOpLogSql, OpLogNames());
    // Another user id is replaced by the session's.
    OpLogValues other{{"user_id", Value("U2")}, {"user_code", Value("theirs")}};
    OperationLogAddBase(ctx, &other, &db(), kOpLogSql, OpLogNames());

    const auto st = db().Statements();
    ASSERT_EQ(st.size(), 3u);
    // Nobody supplied item_code, so it is bound as an empty Value() and the insert still runs.
    EXPECT_THAT(st[0].args, ElementsAre("U1", "U1", "10.1.2.3", "/vantoq/upload?name=a.png", "F1", Value()));
    EXPECT_THAT(st[1].args[1], Value("mine"));
    EXPECT_THAT(st[2].args[0], Value("U1"));
    EXPECT_THAT(st[2].args[1], Value("U1"));
}

TEST_F(OpLogTest, NeedsTheCookie) {
    try {
        OperationLogAddBase(MakeRequest("/vantoq/upload", ""), nullptr, &db(), kOpLogSql, OpLogNames());
        ADD_FAILURE();
    } catch (const zucommon::util::Error& e) {
        EXPECT_STREQ(e.what(), "无效的会话，请重新登录");
    }
    EXPECT_TRUE(db().Statements().empty());
}

class IgnoredOpLogTest : public OpLogTest {
protected:
    common::config::Config MakeConfig() const override {
        auto c = OpLogTest::MakeConfig();
        c.httpServer.ignore_oplog = true;
        return c;
    }
};

// The same call throws in NeedsTheCookie, so the setting has to be looked at before the session
// is.
TEST_F(IgnoredOpLogTest, WritesNothingEvenWithoutASession) {
    EXPECT_NO_THROW(
        OperationLogAddBase(MakeRequest("/vantoq/upload", ""), nullptr, &db(), kOpLogSql, OpLogNames()));
    EXPECT_TRUE(db().Statements().empty());
}

}  // namespace
}  // namespace httpsrv::vantoq::httpbase
