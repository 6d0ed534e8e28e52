#pragma once

// Handlers on the T-SQL engine: the suite's engine database as the process handle (TsqlTest), a
// real redis-server for sessions and the configuration of the handler fixture with the suite's
// application schema. Requests go through the same adapter as in the server.
//
//   class GoodsStockTsql : public testsupport::TsqlHandlerTest {};
//
//   TEST_F(GoodsStockTsql, ReadsTheStock) {
//       LogIn("U1");                                  // a user without working windows
//       const auto reply = Post(GoodsWarehouseStockGet, R"({"warehouse_id":"W1","goods_ids":["G1"]})");
//       EXPECT_EQ(reply.errcode, 0) << reply.body;
//   }

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/redis.h"
#include "httpsrv/context.h"
#include "httpsrv/httputil/session.h"
#include "httpsrv/vantoq/route.h"
#include "support/redis_server.h"
#include "support/tsql_engine.h"
#include "zucommon/util/json.h"
#include "zucommon/util/uuid.h"

namespace testsupport {

class TsqlHandlerTest : public TsqlTest {
protected:
    struct Reply {
        std::string body;
        int64_t errcode = -1;
        std::string errmsg;
        zucommon::util::Json data;
    };

    static void SetUpTestSuite() {
        TsqlTest::SetUpTestSuite();
        redis_ = new RedisServer();
    }
    static void TearDownTestSuite() {
        delete redis_;
        redis_ = nullptr;
        TsqlTest::TearDownTestSuite();
    }
    void SetUp() override {
        TsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        redis_->FlushAll();
        common::config::SetConfigForTest(MakeConfig());
        common::dbutil::SetDefaultRedisPool(common::dbutil::RedisPool(redis_->Settings()));
    }
    void TearDown() override { common::config::ResetConfigForTest(); }

    /// The configuration the requests see; override to change it.
    virtual common::config::Config MakeConfig() const {
        common::config::Config c;
        c.httpServer.appid = "shop1";
        c.httpServer.token = "tok123456";
        c.redisDB.server = redis_->Address();
        c.database.schema = Database().options().schema;
        return c;
    }

    /// Writes a session for the user as the sign-on does; later posts carry its cookie.
    void LogIn(const std::string& user_id) {
        httpsrv::httputil::SessionRecord r;
        r.user_id = user_id;
        r.user_code = user_id;
        r.user_name = user_id;
        r.session_id = zucommon::util::NewUUID(true);
        httpsrv::httputil::DefaultSessionStore().SaveSession(httpsrv::httputil::kSessionCookie, user_id, r);
        session_id_ = r.session_id;
    }

    /// Posts `body` to the handler as a session route.
    Reply Post(httpsrv::vantoq::ReplyFunc handler, std::string_view body) {
        std::vector<httpsrv::Header> headers{{"Content-Type", "application/json"}};
        if (session_id_)
            headers.emplace_back("Cookie", std::string(httpsrv::httputil::kSessionCookie) + "=" + *session_id_);
        httpsrv::Context ctx("POST", "/vantoq/test", std::move(headers), std::string(body), "10.1.2.3:5555");
        httpsrv::vantoq::Serve(ctx, httpsrv::Guard::kSession, "Test", handler);
        Reply reply;
        reply.body = ctx.ReplyBody();
        boost::system::error_code ec;
        const auto parsed = boost::json::parse(reply.body, ec);
        if (ec || !parsed.is_object()) return reply;
        const auto& envelope = parsed.as_object();
        if (const auto* code = envelope.if_contains("errcode"); code && code->is_int64()) reply.errcode = code->as_int64();
        if (const auto* msg = envelope.if_contains("errmsg"); msg && msg->is_string())
            reply.errmsg = std::string(msg->as_string());
        if (const auto* data = envelope.if_contains("data")) reply.data = *data;
        return reply;
    }

private:
    static inline RedisServer* redis_ = nullptr;
    std::optional<std::string> session_id_;
};

}  // namespace testsupport
