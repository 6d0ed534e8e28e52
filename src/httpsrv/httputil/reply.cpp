#include "httpsrv/httputil/reply.h"

#include <charconv>
#include <string>

#include "httpsrv/httputil/http_log.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::httputil {
namespace {

using zucommon::util::AppendJson;
using zucommon::util::AppendJsonString;

constexpr const char* kJsonContentType = "application/json; charset=utf-8";
constexpr std::string_view kInvalidRequest = "无效的请求";

void AppendCode(std::string& out, int code) {
    char buf[16];
    out.append(buf, std::to_chars(buf, buf + sizeof(buf), code).ptr);
}

void Send(Context& ctx, int status, std::string body) {
    ctx.SetStatus(status);
    ctx.SetBody(std::move(body), kJsonContentType);
}

std::string ErrorBody(int code, std::string_view msg, const ReplyValue& extra) {
    std::string body = "{\"errcode\":";
    AppendCode(body, code);
    body.append(",\"errmsg\":");
    AppendJsonString(body, msg);
    body.append(",\"extra\":");
    if (extra.Passed()) {
        AppendJson(body, extra.Get());
    } else {
        body.append("null");
    }
    body.push_back('}');
    return body;
}

}  // namespace

void JsonReplySuccess(Context& ctx, const ReplyValue& data, const ReplyValue& extra) {
    std::string body = "{";
    if (data.Passed()) {
        body.append("\"data\":");
        AppendJson(body, data.Get());
        body.push_back(',');
    }
    body.append("\"errcode\":0");
    if (extra.Passed()) {
        body.append(",\"extra\":");
        AppendJson(body, extra.Get());
    }
    body.push_back('}');
    Send(ctx, 200, std::move(body));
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

void RunHandler(HandlerFunc handler, Context& ctx) {
    try {
        handler(ctx);
    } catch (const zucommon::util::BindError& e) {
        const std::string_view text = e.what();
        JsonReplyError(ctx, 400, text.empty() ? kInvalidRequest : text);
    } catch (const zucommon::util::Error& e) {
        if (e.code() == 500) {
            JsonReplyInternalError(ctx, e);
        } else {
            JsonReplyError(ctx, e.code(), e.what());
        }
    }
}

}  // namespace httpsrv::httputil
