/*
 * Runs handlers through the server's adapter and answers the rights queries they make from what
 * the test declared. LogIn saves a session, declares the gate's statement and sets the cookie that
 * later posts carry; the chained calls on the returned login fill in its rules. The first such
 * declaration registers one answer on the fake database, which looks the rules up only when a
 * query arrives, so rules may still be added up to that moment.
 */
#include "support/handler_fixture.h"

#include <gtest/gtest.h>

#include "common/utils/cipher.h"
#include "httpsrv/httputil/session.h"
#include "zucommon/util/json.h"

namespace testsupport {
namespace {

using common::dbutil::Rows;

// A body that is not a JSON object records a failure without stopping the test and yields an empty
// object, so callers just find their member absent.
zucommon::util::JsonObject Envelope(const std::string& body) {
    boost::system::error_code ec;
    auto value = boost::json::parse(body, ec);
    if (ec || !value.is_object()) {
        ADD_FAILURE() << "not a reply envelope: " << body;
        return {};
    }
    return std::move(value.as_object());
}

}  // namespace

int64_t Posted::errcode() const {
    const auto env = Envelope(body);
    const auto* code = env.if_contains("errcode");
    // A code sent as a string or as 0.0 counts as missing, because only a JSON integer passes
    // is_int64.
    if (code == nullptr || !code->is_int64()) {
        ADD_FAILURE() << "no errcode in " << body;
        return -999;
    }
    return code->as_int64();
}

std::string Posted::errmsg() const {
    const auto env = Envelope(body);
    const auto* msg = env.if_contains("errmsg");
    return msg != nullptr && msg->is_string() ? std::string(msg->as_string()) : std::string();
}

std::vector<std::string> Posted::cookies() const {
    std::vector<std::string> out;
    for (const auto& [name, value] : ctx.ReplyHeaders())
        if (httpsrv::HeaderNameEquals(name, "Set-Cookie")) out.push_back(value);
    return out;
}

// The first declaration settles the admin flag, as later calls return at once. Admin().Grant(...)
// therefore keeps admin_ true, and Admin has to come first in a chain.
void HandlerTest::Login::DeclareUser(bool admin) {
    if (user_declared_) return;
    user_declared_ = true;
    admin_ = admin;
    test_->DeclareRights();
}

HandlerTest::Login& HandlerTest::Login::Admin() {
    DeclareUser(true);
    return *this;
}

HandlerTest::Login& HandlerTest::Login::DenyAll() {
    DeclareUser(false);
    deny_all_ = true;
    return *this;
}

HandlerTest::Login& HandlerTest::Login::Rule(std::string_view perm_id, std::string_view rule_id,
                                             bool granted) {
    DeclareUser(false);
    // The lookup creates the module's entry even for a Deny. An empty set marks the module as
    // declared, so AnswerRights returns no rule for it instead of failing the test.
    auto& rules = rules_[std::string(perm_id)];
    if (granted) rules.emplace(rule_id);
    return *this;
}

void HandlerTest::DeclareRights() {
    // One answer serves all logins of the test, so it is registered once however many users
    // declare rights.
    if (rights_declared_) return;
    rights_declared_ = true;
    db().On(R"(^select [12] k, .* from dbo\.(v_user|ztuser_role) )").Answer([this](const FakeStatement& st) {
        return AnswerRights(st);
    });
}

common::dbutil::Result HandlerTest::AnswerRights(const FakeStatement& st) {
    // The user row's branch binds the user id first; the rules' branch binds it before the modules.
    const bool user_row = st.sql.starts_with("select 1 k");
    // Both flags can be set: one query may ask for the user row (k = 1) and the rule rows (k = 2)
    // together.
    const bool rule_rows = st.sql.find("from dbo.ztuser_role a") != std::string::npos;
    Rows rows({{"k", "int"}, {"isadmin", "bit"}, {"perm_id", "varchar"}, {"rule_id", "varchar"}});
    common::dbutil::Result result;
    if (st.args.empty()) {
        ADD_FAILURE() << "rights query without a user: " << st.sql;
        result.sets.push_back(std::move(rows));
        return result;
    }
    const std::string user = st.args[0].text();
    const Login* login = nullptr;
    // With several logins of one user the latest that declared something wins; a login without
    // declarations is passed over.
    for (const auto& l : logins_)
        if (l->user_id_ == user && l->user_declared_) login = l.get();
    if (login == nullptr) {
        ADD_FAILURE() << "the rights of " << user << " were read, but no Grant, Deny or Admin declared them";
        result.sets.push_back(std::move(rows));
        return result;
    }
    if (user_row) rows.Add(1, login->admin_, nullptr, nullptr);
    if (rule_rows) {
        // With the user row the arguments are U1, U1, module..., so modules start at index 2;
        // without it they are U1, module... and start at 1.
        for (size_t i = user_row ? 2 : 1; i < st.args.size(); ++i) {
            const std::string perm = st.args[i].text();
            auto it = login->rules_.find(perm);
            if (it == login->rules_.end()) {
                // A module's list is read with it; only the module itself must be declared.
                const bool companion =
                    perm.ends_with("_list") && login->rules_.contains(perm.substr(0, perm.size() - 5));
                // Administrators and DenyAll users may read undeclared modules; they simply get no
                // rule rows for them.
                if (!companion && !login->admin_ && !login->deny_all_)
                    ADD_FAILURE() << "the rights of " << user << " on " << perm
                                  << " were read, but no Grant or Deny declared them";
                continue;
            }
            for (const std::string& rule : it->second)
                rows.Add(2, nullptr, perm, rule);
        }
    }
    result.sets.push_back(std::move(rows));
    return result;
}

HandlerTest::Login& HandlerTest::LogIn(const std::string& user_id, const std::string& saas_user_id) {
    auto login = std::make_unique<Login>();
    login->test_ = this;
    login->user_id_ = user_id;
    login->session_id_ = SessionFixture::LogIn(user_id, saas_user_id);
    // The row of nulls is what the left join gives for a user without a ztuser row.
    db().OnSql(
            "select b.isadmin, b.work1b, b.work1e, b.work2b, b.work2e from dbo.[Right] a left join "
            "dbo.ztuser b on b.id = a.UserNo where a.UserNo = ? and isnull(a.ShutOut, 0) = 0")
        .WithArgs({user_id})
        .Return(Rows({{"isadmin", "bit"},
                      {"work1b", "varchar"},
                      {"work1e", "varchar"},
                      {"work2b", "varchar"},
                      {"work2e", "varchar"}})
                    .Add(nullptr, nullptr, nullptr, nullptr, nullptr));
    cookie_ = login->session_id_;
    // Logins are held by pointer, so the reference returned here stays valid when a later LogIn
    // grows the vector.
    logins_.push_back(std::move(login));
    return *logins_.back();
}

Posted HandlerTest::Post(httpsrv::vantoq::ReplyFunc handler, std::string_view body) {
    httpsrv::Context ctx = MakeRequest("/vantoq/test", std::string(body), cookie_);
    httpsrv::vantoq::Serve(ctx, httpsrv::Guard::kSession, "Test", handler);
    // Braced initialisers are evaluated left to right, so the status and body are read before the
    // context is moved away.
    return Posted{ctx.Status(), ctx.ReplyBody(), std::move(ctx)};
}

Posted HandlerTest::Post(const httpsrv::Handler& route, std::string_view body) {
    return PostTo("/vantoq/test", route, body);
}

Posted HandlerTest::PostTo(std::string path, const httpsrv::Handler& route, std::string_view body) {
    httpsrv::Context ctx = MakeRequest(path, std::string(body), cookie_);
    route.invoke(ctx);
    return Posted{ctx.Status(), ctx.ReplyBody(), std::move(ctx)};
}

// Nonces run n1, n2 and so on within a test. `members` is pasted in as raw JSON without outer
// braces, giving {"timestamp":...,"nonce":"n1","signature":"...","user_id":"U1"}.
std::string HandlerTest::SignedSaasBody(std::string_view members) {
    const int64_t ts = NowSeconds();
    std::string nonce = "n";
    nonce += std::to_string(++nonce_counter_);
    const std::string sig = common::utils::MakeCustomSignature("vantoq", kToken, ts, nonce);
    std::string body = R"({"timestamp":)";
    body.append(std::to_string(ts)).append(R"(,"nonce":")").append(nonce);
    body.append(R"(","signature":")").append(sig).append("\"");
    if (!members.empty()) body.append(",").append(members);
    return body.append("}");
}

}  // namespace testsupport
