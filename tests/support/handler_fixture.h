#pragma once

// The fixture of every handler test: a strict FakeDb as the process database, the session
// store on a real redis-server (one per test suite, flushed before each test, killed with the
// test program however it ends), the configuration (appid "shop1", token "tok123456",
// schema dbo) and a fixed clock (today 10:00). Handlers run through the same adapter as in
// the server, guard included.
//
//   class GoodsBaseYearTest : public testsupport::HandlerTest {};
//
//   TEST_F(GoodsBaseYearTest, GetsOneRowAsAnObject) {
//       LogIn("U1").Grant("goods_base_year", "get");   // the gate's and the right's statements
//       db().OnSql("from goods_base_year where id = ?")  // literal, whitespace-normalised
//           .Return(Rows({{"id", "varchar"}, {"name", "nvarchar"}}).Add("2024", "2024年"));
//       const auto reply = Post(GoodsBaseYearGet, R"({"id":"2024"})");   // as a session route
//       EXPECT_EQ(reply.body, R"({"data":{"id":"2024","name":"2024年"},"errcode":0})");
//       EXPECT_THAT(db().Only("goods_base_year").args, ElementsAre("2024"));
//   }
//
// Other guards: Post(SaasSigned<SaasLogin>, SignedSaasBody(R"("user_id":"U1")")). Refusals of
// the guards are tested once for every route by the route-table walk; a handler's own test
// keeps to its own refusals. An undeclared statement fails the test and prints it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "httpsrv/context.h"
#include "httpsrv/route_table.h"
#include "httpsrv/vantoq/route.h"
#include "support/fake_db.h"
#include "support/session_fixture.h"

namespace testsupport {

/// A reply as the client gets it.
struct Posted {
    int status = 0;
    std::string body;
    httpsrv::Context ctx;  // the request and the whole reply (headers included)

    /// The envelope's `errcode` / `errmsg` ("" when absent); fail the test on a body that is not
    /// an envelope.
    int64_t errcode() const;
    std::string errmsg() const;
    /// The `Set-Cookie` lines of the reply.
    std::vector<std::string> cookies() const;
};

class HandlerTest : public SessionFixture {
protected:
    /// A logged-in user: its session and the statements its requests make before the handler
    /// runs (the gate's working-hours read). Grant and Deny declare the user's rules of a module
    /// as the rights query answers them (each module read once per request, with the user row);
    /// a module that no Grant or Deny declared fails the test when a request reads it.
    class Login {
    public:
        Login& Grant(std::string_view perm_id, std::string_view rule_id) {
            return Rule(perm_id, rule_id, true);
        }
        Login& Deny(std::string_view perm_id, std::string_view rule_id) {
            return Rule(perm_id, rule_id, false);
        }
        /// An active administrator: every rule is granted without reading a role.
        Login& Admin();
        /// An active user who holds no rule on any module: whatever module a request reads, it
        /// is read and found empty (for walks over many routes, where declaring each module
        /// would only repeat the handlers).
        Login& DenyAll();
        const std::string& user_id() const { return user_id_; }
        const std::string& session_id() const { return session_id_; }

    private:
        friend class HandlerTest;
        Login& Rule(std::string_view perm_id, std::string_view rule_id, bool granted);
        void DeclareUser(bool admin);

        HandlerTest* test_ = nullptr;
        std::string user_id_;
        std::string session_id_;
        bool user_declared_ = false;
        bool admin_ = false;
        bool deny_all_ = false;
        std::map<std::string, std::set<std::string>> rules_;  // declared modules → granted rules
    };

    /// Writes a session for `user_id` as the sign-on does, makes later posts carry its cookie and
    /// declares the gate's statement for the user (a user without working windows).
    Login& LogIn(const std::string& user_id, const std::string& saas_user_id = "");
    /// The cookie later posts carry (nullopt: none).
    void UseCookie(std::optional<std::string> session_id) { cookie_ = std::move(session_id); }

    /// Posts `body` to the handler as a session route ("/vantoq/test").
    Posted Post(httpsrv::vantoq::ReplyFunc handler, std::string_view body = "");
    /// Posts `body` through a route entry with its own guard (Gated<F>, SaasSigned<F> …).
    Posted Post(const httpsrv::Handler& route, std::string_view body = "");
    /// The same at a given path (handlers that tell their paths apart, the operation log).
    Posted PostTo(std::string path, const httpsrv::Handler& route, std::string_view body = "");

    /// A body signed as the SaaS side signs it (fresh nonce, the clock's time) with `members`
    /// ("\"user_id\":\"U1\"") added.
    std::string SignedSaasBody(std::string_view members = "");

private:
    // Answers the rights query from the logins' declarations.
    common::dbutil::Result AnswerRights(const FakeStatement& st);
    void DeclareRights();

    std::vector<std::unique_ptr<Login>> logins_;
    bool rights_declared_ = false;
    std::optional<std::string> cookie_;
    int nonce_counter_ = 0;
};

}  // namespace testsupport
