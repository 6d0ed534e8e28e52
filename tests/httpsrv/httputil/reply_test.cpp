/*
 * Checks the JSON envelope that handlers answer with, and which failures also leave a line in the
 * HTTP log. The reply functions are called directly first; then small handlers that each throw one
 * kind of error go through RunHandler, which turns the exception into an envelope. Throughout, the
 * tests compare the two audiences: the client sees a short message, while details such as SQL text
 * appear in the log alone.
 */
#include "httpsrv/httputil/reply.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/dbutil/db.h"
#include "httpsrv/httputil/http_log.h"
#include "support/temp_folder.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"

namespace httpsrv::httputil {
namespace {

namespace fs = std::filesystem;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

class ReplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log comes first because the context is handed a plain pointer to it. The logger is
        // attached after the assignment to ctx_, which replaces the whole context and whatever was
        // attached to it.
        log_ = std::make_unique<HttpLog>(dir_.string());
        ctx_ = Context("POST", "/vantoq/goods.get?x=1", {}, "", "127.0.0.1:1");
        ctx_.SetHttpLogger(log_.get());
    }

    std::string LogText() const {
        const std::string path = log_->File().CurrentPath();
        // Without a current file nothing has been logged yet, which reads as an empty log.
        if (path.empty()) return {};
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::TempFolder folder_;
    fs::path dir_{folder_.path()};
    std::unique_ptr<HttpLog> log_;
    Context ctx_;
};

TEST_F(ReplyTest, SuccessWritesOnlyWhatWasPassed) {
    struct Case {
        std::optional<Json> data, extra;
        const char* want;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, R"({"errcode":0})"},
        {Json("pong"), std::nullopt, R"({"data":"pong","errcode":0})"},
        {Json(JsonArray{}), std::nullopt, R"({"data":[],"errcode":0})"},
        {Json(nullptr), Json(JsonObject{{"total", 2}}), R"({"data":null,"errcode":0,"extra":{"total":2}})"},
        {std::nullopt, Json(JsonObject{}), R"({"errcode":0,"extra":{}})"},
        {Json("<a&b>"), std::nullopt, R"({"data":"\u003ca\u0026b\u003e","errcode":0})"},
    };
    for (const auto& c : cases) {
        Context ctx;
        JsonReplySuccess(ctx, c.data, c.extra);
        EXPECT_EQ(ctx.ReplyBody(), c.want);
        EXPECT_EQ(ctx.Status(), 200);
        EXPECT_EQ(ctx.ReplyHeader("Content-Type"), "application/json; charset=utf-8");
    }
}

// An error envelope travels with HTTP status 200, and its code stands only in errcode;
// JsonReplyError writes no log line. The 404 reply is different: it sets the HTTP status as well
// and carries errcode -1.
TEST_F(ReplyTest, ErrorsAnd404) {
    JsonReplyError(ctx_, 400, "无效的请求");
    EXPECT_EQ(ctx_.Status(), 200);
    EXPECT_EQ(ctx_.ReplyBody(), R"({"errcode":400,"errmsg":"无效的请求","extra":null})");
    EXPECT_EQ(LogText(), "");

    Context nf;
    JsonReply404(nf);
    EXPECT_EQ(nf.Status(), 404);
    EXPECT_EQ(nf.ReplyBody(), R"({"data":"404","errcode":-1,"errmsg":"404"})");
}

// No errmsg passes 200 characters, whichever refusal it carries: a longer one shows its first 199
// characters and "…", cut between characters, never inside one.
TEST_F(ReplyTest, ErrmsgsStopAt200Characters) {
    const auto errmsg_of = [](const std::string& msg) {
        const std::string body = ErrorEnvelope(500, msg, nullptr);
        const std::string head = R"({"errcode":500,"errmsg":")", tail = R"(","extra":null})";
        EXPECT_TRUE(body.starts_with(head) && body.ends_with(tail)) << body;
        return body.substr(head.size(), body.size() - head.size() - tail.size());
    };
    // Repeats a whole string, since a character such as 货 takes several bytes in UTF-8 and the
    // fill constructor of std::string repeats a single char.
    const auto repeat = [](std::string_view s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const std::string shop(4000, 'W');
    const std::string echo = "店铺[" + shop + "]的零售单不能记在零售单[K1]上";
    struct Case {
        std::string msg, want;
    };
    // The limit counts characters, not bytes. 200 letters pass unchanged, while 201 become 199 and
    // the ellipsis. In the echo text the opening 店铺[ is three characters, which leaves room for
    // 196 of the W's.
    const Case cases[] = {
        {std::string(200, 'a'), std::string(200, 'a')},
        {std::string(201, 'a'), std::string(199, 'a') + "…"},
        {echo, "店铺[" + std::string(196, 'W') + "…"},
        {repeat("货", 300), repeat("货", 199) + "…"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errmsg_of(c.msg), c.want) << c.msg.substr(0, 40);
    JsonReplyInternalError(ctx_, zucommon::util::Error(echo));
    // The uncut message alone is over 4000 bytes, so a body below 700 shows that this path
    // shortens it too.
    EXPECT_LT(ctx_.ReplyBody().size(), 700u);
}

// The extra value goes to the client only: sorted keys would put it between error and level, and
// the expected log line has nothing there.
TEST_F(ReplyTest, InternalErrorLogsOnceThenReplies) {
    JsonReplyInternalError(ctx_, "x", Json(JsonObject{{"rpttag", "t"}}));
    EXPECT_EQ(ctx_.ReplyBody(), R"({"errcode":500,"errmsg":"x","extra":{"rpttag":"t"}})");
    const std::string log = LogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_NE(log.find(R"({"error":"x","level":"error","msg":"","req_method":"POST",)"
                       R"("req_uri":"/vantoq/goods.get?x=1","status":"ERROR","status_code":500,"time":")"),
              std::string::npos)
        << log;
}

// The table below runs this with an empty request body, so Bind has nothing to parse and throws.
void ThrowsBind(Context& ctx) {
    ctx.Bind<zucommon::model::IDData>();
}
void ThrowsEmptyBind(Context&) {
    throw zucommon::util::BindError("");
}
// The third argument is a detail for the log, where it follows the message after a colon; the
// reply shows the message alone.
void ThrowsRefusal(Context&) {
    throw zucommon::util::Error("无效的会话，请重新登录", 500, "redis: nil");
}
void ThrowsOtherCode(Context&) {
    throw zucommon::util::Error("只能本机和白名单IP访问", -4);
}
void ThrowsBug(Context&) {
    throw std::logic_error("bug");
}
// Differs from the next handler in its state and number: this message is replaced by a general
// text for the client, the next one is passed on.
void ThrowsEngineError(Context&) {
    throw common::dbutil::DbError("duplicate key value violates unique constraint \"t_pkey\"", "23000", 2627,
                                  "SQLSTATE 23000 (2627) | sql: insert into t values (?)");
}
void ThrowsRaisedText(Context&) {
    throw common::dbutil::DbError("Rpttag不能包含特殊字符", "42000", 50000, "SQLSTATE 42000 (50000)");
}
void Succeeds(Context& ctx) {
    JsonReplySuccess(ctx, "ok");
}

TEST_F(ReplyTest, RunHandlerTurnsErrorsIntoTheEnvelope) {
    // Here the failures answered with errcode 500 are logged, while the bind errors and the
    // refusal with code -4 are not.
    struct Case {
        HandlerFunc handler;
        const char* body;
        bool logged;
    };
    const Case cases[] = {
        // The parser's words stay in the log.
        {ThrowsBind, R"({"errcode":400,"errmsg":"无效的请求","extra":null})", false},
        {ThrowsEmptyBind, R"({"errcode":400,"errmsg":"无效的请求","extra":null})", false},
        {ThrowsRefusal, R"({"errcode":500,"errmsg":"无效的会话，请重新登录","extra":null})", true},
        {ThrowsOtherCode, R"({"errcode":-4,"errmsg":"只能本机和白名单IP访问","extra":null})", false},
        // The engine's own words stay in the log; what the application's T-SQL raises is the user's.
        {ThrowsEngineError, R"({"errcode":500,"errmsg":"数据库访问失败","extra":null})", true},
        {ThrowsRaisedText, R"({"errcode":500,"errmsg":"Rpttag不能包含特殊字符","extra":null})", true},
        {Succeeds, R"({"data":"ok","errcode":0})", false},
    };
    for (const auto& c : cases) {
        // All cases share one log file, so a case counts as logged when the file has grown since
        // this point.
        const size_t before = LogText().size();
        Context ctx("POST", "/x", {}, "", "");
        ctx.SetHttpLogger(log_.get());
        RunHandler(c.handler, ctx);
        EXPECT_EQ(ctx.ReplyBody(), c.body);
        EXPECT_EQ(LogText().size() > before, c.logged) << c.body;
    }
    // The detail is for the log only.
    EXPECT_NE(LogText().find(R"("error":"无效的会话，请重新登录: redis: nil")"), std::string::npos);
    EXPECT_NE(LogText().find("violates unique constraint"), std::string::npos);
    EXPECT_NE(LogText().find("insert into t values"), std::string::npos);
    // An exception of an unrelated type is not turned into a reply; it leaves RunHandler for the
    // caller to deal with.
    Context ctx;
    EXPECT_THROW(RunHandler(ThrowsBug, ctx), std::logic_error);
}

}  // namespace
}  // namespace httpsrv::httputil
