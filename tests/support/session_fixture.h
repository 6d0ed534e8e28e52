#pragma once

// A fixture for code behind the request gate: a strict FakeDb installed as the process handle,
// a real redis-server as the process-wide Redis pool, a configuration record (appid "shop1",
// token "tok123456", schema dbo) and a fixed gate clock.
//
//   class MyTest : public testsupport::SessionFixture {};
//   TEST_F(MyTest, X) {
//       const std::string sid = LogIn("U1");
//       Context ctx = MakeRequest("/vantoq/x", R"({"id":"1"})", sid);
//       ...
//   }

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "common/config/config.h"
#include "common/dbutil/redis.h"
#include "httpsrv/context.h"
#include "httpsrv/httputil/session.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "support/fake_db.h"
#include "support/redis_server.h"
#include "zucommon/util/uuid.h"

namespace testsupport {

class SessionFixture : public testing::Test {
protected:
    static constexpr const char* kAppId = "shop1";
    static constexpr const char* kToken = "tok123456";

    // A password of this process's own: while a test has the server stopped its port
    // is free, and another test's Redis started on it must not answer for it.
    static void SetUpTestSuite() { redis_ = new RedisServer("session" + std::to_string(::getpid())); }
    static void TearDownTestSuite() {
        delete redis_;
        redis_ = nullptr;
    }

    void SetUp() override {
        redis_->FlushAll();
        common::config::SetConfigForTest(MakeConfig());
        common::dbutil::SetDefaultRedisPool(common::dbutil::RedisPool(redis_->Settings()));
        scoped_db_ = std::make_unique<ScopedProcessDb>(db_);
        SetClock(10, 0);
    }
    void TearDown() override {
        httpsrv::vantoq::httpbase::SetGateClockForTest({});
        scoped_db_.reset();
        common::config::ResetConfigForTest();
    }

    /// The configuration the fixture installs; override to change it.
    virtual common::config::Config MakeConfig() const {
        common::config::Config c;
        c.httpServer.appid = kAppId;
        c.httpServer.token = kToken;
        c.redisDB.server = redis_->Address();
        return c;
    }

    /// Fixes the gate's clock at today's local hh:mm.
    void SetClock(int hour, int minute) {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = 0;
        tm.tm_isdst = -1;
        const auto at = std::chrono::system_clock::from_time_t(std::mktime(&tm));
        httpsrv::vantoq::httpbase::SetGateClockForTest([at] { return at; });
    }
    int64_t NowSeconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   httpsrv::vantoq::httpbase::GateNow().time_since_epoch())
            .count();
    }

    /// Writes a session for the user as a login would; returns its session id.
    std::string LogIn(const std::string& user_id, const std::string& saas_user_id = "",
                      const std::string& suit_id = "") {
        httpsrv::httputil::SessionRecord r;
        r.user_id = user_id;
        r.user_code = user_id;
        r.user_name = "name of " + user_id;
        r.session_id = zucommon::util::NewUUID(true);
        r.saas_user_id = saas_user_id;
        r.suit_id = suit_id;
        httpsrv::httputil::DefaultSessionStore().SaveSession(httpsrv::httputil::kSessionCookie, user_id, r);
        return r.session_id;
    }

    /// A POST request, with the session cookie when `session_id` is given.
    static httpsrv::Context MakeRequest(const std::string& path, const std::string& body,
                                    const std::optional<std::string>& session_id = std::nullopt) {
        std::vector<httpsrv::Header> headers{{"Content-Type", "application/json"}};
        if (session_id)
            headers.emplace_back("Cookie",
                                 std::string(httpsrv::httputil::kSessionCookie) + "=" + *session_id);
        return httpsrv::Context("POST", path, std::move(headers), body, "10.1.2.3:5555");
    }

    FakeDb& db() { return db_; }
    static RedisServer& redis() { return *redis_; }

private:
    static inline RedisServer* redis_ = nullptr;
    FakeDb db_;
    std::unique_ptr<ScopedProcessDb> scoped_db_;
};

}  // namespace testsupport
