#include "httpsrv/httputil/reply.h"

#include <charconv>
#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/redis.h"
#include "httpsrv/httputil/http_log.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::httputil {
namespace {

using zucommon::util::AppendJson;
using zucommon::util::AppendJsonString;

constexpr std::string_view kInvalidRequest = "无效的请求";
// What a client reads for a database failure that no check of the handler foresaw.
constexpr std::string_view kDatabaseFailureText = "数据库访问失败";
constexpr std::string_view kSessionStoreFailureText = "会话服务访问失败";
// The number SQL Server gives an error that T-SQL raises with a message text (raiserror).
constexpr int kRaisedErrorNumber = 50000;

// No errmsg is longer than this many characters: a refusal that names what a client sent (a
// code of thousands of characters) shows the start of it, whichever route answers.
constexpr size_t kMaxErrmsgChars = 200;

// `msg` whole up to kMaxErrmsgChars characters, else its first characters and "…" within them;
// the cut falls between UTF-8 characters.
std::string_view ShownErrmsg(std::string_view msg, std::string& cut) {
    size_t chars = 0, end = 0;
    for (size_t i = 0; i < msg.size(); ++i) {
        if ((static_cast<unsigned char>(msg[i]) & 0xC0) == 0x80) continue;
        if (++chars == kMaxErrmsgChars) end = i;
        if (chars > kMaxErrmsgChars) {
            cut.assign(msg.substr(0, end));
            cut.append("…");
            return cut;
        }
    }
    return msg;
}

void AppendCode(std::string& out, int code) {
    char buf[16];
    out.append(buf, std::to_chars(buf, buf + sizeof(buf), code).ptr);
}

void Send(Context& ctx, int status, std::string body) {
    ctx.SetStatus(status);
    ctx.SetBody(std::move(body), kJsonContentType);
}

// The JSON text of a passed value; empty when none was passed.
std::optional<std::string> Written(const ReplyValue& value) {
    if (!value.Passed()) return std::nullopt;
    std::string out;
    AppendJson(out, value.Get());
    return out;
}

std::string ErrorBody(int code, std::string_view msg, const ReplyValue& extra) {
    const auto extra_json = Written(extra);
    return ErrorEnvelope(code, msg, extra_json ? &*extra_json : nullptr);
}

}  // namespace

std::string SuccessEnvelope(const std::string* data_json, const std::string* extra_json) {
    std::string body = "{";
    if (data_json != nullptr) {
        body.append("\"data\":");
        body.append(*data_json);
        body.push_back(',');
    }
    body.append("\"errcode\":0");
    if (extra_json != nullptr) {
        body.append(",\"extra\":");
        body.append(*extra_json);
    }
    body.push_back('}');
    return body;
}

std::string ErrorEnvelope(int code, std::string_view msg, const std::string* extra_json) {
    std::string body = "{\"errcode\":";
    AppendCode(body, code);
    body.append(",\"errmsg\":");
    std::string cut;
    AppendJsonString(body, ShownErrmsg(msg, cut));
    body.append(",\"extra\":");
    body.append(extra_json != nullptr ? *extra_json : std::string("null"));
    body.push_back('}');
    return body;
}

void JsonReplySuccess(Context& ctx, const ReplyValue& data, const ReplyValue& extra) {
    const auto data_json = Written(data);
    const auto extra_json = Written(extra);
    Send(ctx, 200, SuccessEnvelope(data_json ? &*data_json : nullptr, extra_json ? &*extra_json : nullptr));
}

void JsonReplyError(Context& ctx, int code, std::string_view msg, bool log, const ReplyValue& extra) {
    if (log) WriteErrLog(ctx, code, msg);
    Send(ctx, 200, ErrorBody(code, msg, extra));
}

void JsonReplyInternalError(Context& ctx, const std::exception& err, const ReplyValue& extra) {
    const std::string_view text = err.what();
    const auto* error = dynamic_cast<const zucommon::util::Error*>(&err);
    if (error != nullptr && !error->detail().empty()) {
        WriteErrLog(ctx, 500, std::string(text) + ": " + error->detail());
    } else {
        WriteErrLog(ctx, 500, text);
    }
    Send(ctx, 200, ErrorBody(500, text, extra));
}

void JsonReplyInternalError(Context& ctx, std::string_view error, const ReplyValue& extra) {
    WriteErrLog(ctx, 500, error);
    Send(ctx, 200, ErrorBody(500, error, extra));
}

void JsonReply404(Context& ctx) {
    Send(ctx, 404, R"({"data":"404","errcode":-1,"errmsg":"404"})");
}

void ReplyThrownError(Context& ctx, const zucommon::util::Error& error) {
    const auto* db_error = dynamic_cast<const common::dbutil::DbError*>(&error);
    if (db_error != nullptr && db_error->native_error() != kRaisedErrorNumber) {
        // The engine's own words (constraint names, types, statements) are for the log; a text
        // that the application's T-SQL raises itself is meant for the user and passes.
        WriteErrLog(ctx, 500, std::string(error.what()) + ": " + error.detail());
        Send(ctx, 200, ErrorBody(500, kDatabaseFailureText, ReplyValue()));
        return;
    }
    if (dynamic_cast<const common::dbutil::RedisError*>(&error) != nullptr) {
        // The client library's words (addresses, socket errors) are for the log.
        WriteErrLog(ctx, 500, std::string(error.what()) + ": " + error.detail());
        Send(ctx, 200, ErrorBody(500, kSessionStoreFailureText, ReplyValue()));
        return;
    }
    if (dynamic_cast<const zucommon::util::BindError*>(&error) != nullptr) {
        const std::string_view text = error.what();
        JsonReplyError(ctx, 400, text.empty() ? kInvalidRequest : text);
    } else if (const auto* with_extra = dynamic_cast<const ErrorWithExtra*>(&error)) {
        JsonReplyInternalError(ctx, error, with_extra->extra());
    } else if (error.code() == 500) {
        JsonReplyInternalError(ctx, error);
    } else {
        JsonReplyError(ctx, error.code(), error.what());
    }
}

void RunHandler(HandlerFunc handler, Context& ctx) {
    try {
        handler(ctx);
    } catch (const zucommon::util::Error& e) {
        ReplyThrownError(ctx, e);
    }
}

}  // namespace httpsrv::httputil
