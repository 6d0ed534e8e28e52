#include "support/handler_fixture.h"

#include <gtest/gtest.h>

#include "common/utils/cipher.h"
#include "httpsrv/httputil/session.h"
#include "zucommon/util/json.h"

namespace testsupport {
namespace {

using common::dbutil::Rows;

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

void HandlerTest::Login::DeclareUser(bool admin) {
    if (user_declared_) return;
    user_declared_ = true;
    test_->db()
        .OnSql("select id, isadmin from dbo.v_user where id = ? and state = 1")
        .WithArgs({user_id_})
        .Return(Rows({{"id", "varchar"}, {"isadmin", "bit"}}).Add(user_id_, admin));
}

HandlerTest::Login& HandlerTest::Login::Admin() {
    DeclareUser(true);
    return *this;
}

HandlerTest::Login& HandlerTest::Login::Rule(std::string_view perm_id, std::string_view rule_id, int count) {
    DeclareUser(false);
    const std::string perm(perm_id);
    const std::string rule(rule_id);
    const Rows answer = Rows({{"int1", "int"}}).Add(count);
    test_->db().OnSql("from dbo.ztuser_role a").WithArgs({user_id_, perm, rule}).Return(answer);
    // Amounts may also be granted on the module's list.
    test_->db().OnSql("from dbo.ztuser_role a").WithArgs({user_id_, perm, perm + "_list", rule}).Return(answer);
    return *this;
}

HandlerTest::Login& HandlerTest::LogIn(const std::string& user_id, const std::string& saas_user_id) {
    auto login = std::make_unique<Login>();
    login->test_ = this;
    login->user_id_ = user_id;
    login->session_id_ = SessionFixture::LogIn(user_id, saas_user_id);
    db().OnSql("select isadmin, work1b, work1e, work2b, work2e from dbo.ztuser where id = ?")
        .WithArgs({user_id})
        .Return(Rows({{"isadmin", "bit"}, {"work1b", "varchar"}, {"work1e", "varchar"}, {"work2b", "varchar"},
                      {"work2e", "varchar"}}));
    cookie_ = login->session_id_;
    logins_.push_back(std::move(login));
    return *logins_.back();
}

Posted HandlerTest::Post(httpsrv::vantoq::ReplyFunc handler, std::string_view body) {
    httpsrv::Context ctx = MakeRequest("/vantoq/test", std::string(body), cookie_);
    httpsrv::vantoq::Serve(ctx, httpsrv::Guard::kSession, "Test", handler);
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
