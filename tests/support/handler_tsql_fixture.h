#pragma once

// Handlers on the T-SQL engine: the suite's database (stand-in ERP and installer, TsqlTest) as
// the process handle, a real redis-server for the sessions, and requests through the same
// adapter as in the server.
//
//   class MyTsql : public testsupport::HandlerTsqlTest {};
//   TEST_F(MyTsql, X) {
//       const std::string sid = LogIn("U1");   // a session; rights come from the database
//       const auto a = Post(MyHandler, R"({"id":"1"})", sid);
//       EXPECT_EQ(a.errcode(), 0) << a.body;
//       LogIn("U2");
//       EXPECT_EQ(Post(MyHandler, "{}").errcode(), 0);   // without a session: the last LogIn's
//   }

#include <gtest/gtest.h>

#include <initializer_list>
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

class HandlerTsqlTest : public TsqlTest {
protected:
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
        last_session_.clear();
        ::common::config::SetConfigForTest(MakeConfig());
        ::common::dbutil::SetDefaultRedisPool(::common::dbutil::RedisPool(redis_->Settings()));
    }
    void TearDown() override { ::common::config::ResetConfigForTest(); }

    /// The configuration of the suite's server; change a copy and SetConfigForTest it.
    ::common::config::Config MakeConfig() const {
        ::common::config::Config c;
        c.httpServer.appid = "shop1";
        c.httpServer.token = "tok123456";
        c.redisDB.server = redis_->Address();
        c.database.schema = Database().options().schema;
        return c;
    }

    /// Sets the suite's configuration as `change` alters it.
    template <class F>
    void Configure(F change) const {
        ::common::config::Config c = MakeConfig();
        change(c);
        ::common::config::SetConfigForTest(c);
    }

    /// The suite's redis-server, for configuration files of a server program.
    static std::string RedisAddress() { return redis_->Address(); }

    /// `name` qualified with the suite's application schema.
    static std::string App(std::string_view name) {
        return Database().options().schema + "." + std::string(name);
    }

    /// The engine's sessions whose requests wait on a lock (a row, a transaction or an application
    /// lock): the engine's own catalogue, a race test's view of an interleaving only.
    static int LockWaiters() {
        return std::stoi(
            Db().QueryScalar("select count(*) from pg_catalog.pg_stat_activity where wait_event_type = 'Lock'")
                .value_or("0"));
    }

    /// Empties the ERP tables `erp_tables` of dbo (a name may come bracketed: "[Right]"), then the
    /// application-schema tables `app_tables`, one statement each, in the order given.
    static void EmptyTables(std::initializer_list<std::string_view> erp_tables,
                            std::initializer_list<std::string_view> app_tables = {}) {
        for (std::string_view table : erp_tables)
            Db().Exec(table.starts_with('[') ? "delete from dbo." + std::string(table)
                                             : "delete from dbo.[" + std::string(table) + "]");
        for (std::string_view table : app_tables)
            Db().Exec("delete from " + App(table));
    }

    /// A session for the user as the sign-on writes it; returns its id, which is also the session of
    /// later posts that name none. The user is made an operator of the ERP (`dbo.[Right]`) when it
    /// is none, as only operators sign on and the gate refuses any other session.
    static std::string LogIn(const std::string& user_id) {
        Db().Exec(
            "if not exists (select 1 from dbo.[Right] where UserNo = ?) "
            "insert into dbo.[Right] (UserNo, UserName) values (?, ?)",
            user_id, user_id, user_id);
        httpsrv::httputil::SessionRecord r;
        r.user_id = user_id;
        r.user_code = user_id;
        r.user_name = user_id;
        r.session_id = zucommon::util::NewUUID(true);
        httpsrv::httputil::DefaultSessionStore().SaveSession(httpsrv::httputil::kSessionCookie, user_id, r);
        last_session_ = r.session_id;
        return r.session_id;
    }

    struct Answer {
        zucommon::util::JsonObject envelope;
        std::string body;  // the reply as sent
        int64_t errcode() const { return envelope.at("errcode").as_int64(); }
        std::string errmsg() const {
            const auto* m = envelope.if_contains("errmsg");
            return m != nullptr && m->is_string() ? std::string(m->as_string()) : "";
        }
        const zucommon::util::Json& data() const { return envelope.at("data"); }
        const zucommon::util::JsonObject& extra() const { return envelope.at("extra").as_object(); }
    };

    /// Posts `body` to the handler behind `guard`, at `target` (query included), with the cookie of
    /// `session` (empty: the last LogIn's; none before any LogIn).
    static Answer Post(httpsrv::vantoq::ReplyFunc handler, const std::string& body,
                       const std::string& session = "", const std::string& target = "/vantoq/test",
                       httpsrv::Guard guard = httpsrv::Guard::kSession) {
        return Send(body, session, target,
                    [&](httpsrv::Context& ctx) { httpsrv::vantoq::Serve(ctx, guard, "Test", handler); });
    }

    /// Posts `body` to a route as the route tables hold it (`Gated<F>` …: its own guard), at `target`.
    static Answer PostRoute(const httpsrv::Handler& route, const std::string& body,
                            const std::string& session = "", const std::string& target = "/vantoq/test") {
        return Send(body, session, target, [&](httpsrv::Context& ctx) { route.invoke(ctx); });
    }

private:
    template <class F>
    static Answer Send(const std::string& body, const std::string& session, const std::string& target,
                       F serve) {
        const std::string& sid = session.empty() ? last_session_ : session;
        std::vector<httpsrv::Header> headers{{"Content-Type", "application/json"}};
        if (!sid.empty())
            headers.emplace_back("Cookie", std::string(httpsrv::httputil::kSessionCookie) + "=" + sid);
        httpsrv::Context ctx("POST", target, std::move(headers), body, "10.1.2.3:5555");
        serve(ctx);
        boost::system::error_code ec;
        auto parsed = boost::json::parse(ctx.ReplyBody(), ec);
        if (ec || !parsed.is_object()) ADD_FAILURE() << "not an envelope: " << ctx.ReplyBody();
        return {parsed.is_object() ? parsed.as_object() : zucommon::util::JsonObject{},
                std::string(ctx.ReplyBody())};
    }

    static inline RedisServer* redis_ = nullptr;
    static inline std::string last_session_;
};

}  // namespace testsupport
