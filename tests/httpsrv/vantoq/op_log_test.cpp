#include "httpsrv/vantoq/op_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/vantoq/route.h"
#include "support/handler_fixture.h"

namespace httpsrv::vantoq {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr std::string_view kInsert =
    "insert into dbo.operation_log (user_id,user_code,ip,request_uri,action,item_name,item_id)"
    "values(?,?,?,?,'删除','商品',?)";

Reply GoodsDel(Request& r) {
    const httpbase::OpLogValues values{{"item_id", common::dbutil::Value("G1")}};
    OperationLog(r, &values, kInsert,
                 {{"user_id", "user_id"}, {"user_code", "user_code"}, {"ip", "ip"}, {"request_uri", "request_uri"},
                  {"item_id", "item_id"}});
    return Reply::Ok();
}

class OpLogTest : public testsupport::HandlerTest {
protected:
    // How many times Redis has served `command` since the last reset.
    int64_t Calls(const std::string& command) {
        const std::string stats = redis().Command({"INFO", "commandstats"}).str;
        const std::string mark = "cmdstat_" + command + ":calls=";
        const size_t at = stats.find(mark);
        return at == std::string::npos ? 0 : std::stoll(stats.substr(at + mark.size()));
    }
};

TEST_F(OpLogTest, UsesTheSessionTheGateFound) {
    db().OnSql(kInsert);
    LogIn("U1");
    redis().Command({"CONFIG", "RESETSTAT"});
    EXPECT_EQ(PostTo("/vantoq/goods.del?x=1", Gated<GoodsDel>, "{}").body, R"({"errcode":0})");
    EXPECT_THAT(db().Only("operation_log").args, ElementsAre("U1", "U1", "10.1.2.3", "/vantoq/goods.del?x=1", "G1"));
    // One session look-up (through the session index) for the gate, none for the log, and no
    // search over the keys of Redis.
    EXPECT_EQ(Calls("get"), 1);
    EXPECT_EQ(Calls("keys"), 0);
}

}  // namespace
}  // namespace httpsrv::vantoq
