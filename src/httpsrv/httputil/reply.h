#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "httpsrv/context.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace zucommon::util {
class Error;
}

// The reply envelope of every POST endpoint: one JSON object with the keys `data`,
// `errcode`, `errmsg`, `extra` in that order. A handler calls one of these once, last.
namespace httpsrv::httputil {

using zucommon::util::Json;

/// A payload or extra as a handler passes it: any value a Json can be made of (texts,
/// numbers, arrays, objects, nullptr for null), or nothing at all (std::nullopt or {}).
class ReplyValue {
public:
    ReplyValue() = default;
    ReplyValue(std::nullopt_t) {}
    ReplyValue(std::optional<Json> value) : value_(std::move(value)) {}
    template <class T>
    requires(std::is_constructible_v<Json, T&&> &&
             !std::is_same_v<std::remove_cvref_t<T>, std::optional<Json>> &&
             !std::is_same_v<std::remove_cvref_t<T>, ReplyValue>) ReplyValue(T&& value)
        : value_(std::in_place, std::forward<T>(value)) {}

    bool Passed() const { return value_.has_value(); }
    const Json& Get() const { return *value_; }

private:
    std::optional<Json> value_;
};

/// HTTP 200, `errcode` 0, `data` and `extra` only when passed (a passed null or empty
/// list is written as such).
void JsonReplySuccess(Context& ctx, const ReplyValue& data = {}, const ReplyValue& extra = {});

/// HTTP 200 with `errcode` = code, `errmsg` = msg and `extra` (null when none). With
/// `log` set, first writes an error entry to the HTTP log.
void JsonReplyError(Context& ctx, int code, std::string_view msg, bool log = false,
                    const ReplyValue& extra = {});

/// Writes an error entry with code 500 to the HTTP log, then replies as JsonReplyError
/// with code 500 and the error's text. For a zucommon::util::Error the user sees its
/// text and the log also gets its detail.
void JsonReplyInternalError(Context& ctx, const std::exception& err, const ReplyValue& extra = {});
void JsonReplyInternalError(Context& ctx, std::string_view error, const ReplyValue& extra = {});

/// HTTP 404 with `data` "404", `errcode` -1, `errmsg` "404".
void JsonReply404(Context& ctx);

/// The envelope texts, from a payload and extra already written as JSON text (nullptr: not
/// passed), as JsonReplySuccess and JsonReplyError write them.
std::string SuccessEnvelope(const std::string* data_json, const std::string* extra_json);
std::string ErrorEnvelope(int code, std::string_view msg, const std::string* extra_json);
/// "application/json; charset=utf-8".
inline constexpr const char* kJsonContentType = "application/json; charset=utf-8";

/// A failure whose envelope carries `extra` beside errcode 500 and the text (a refusal the
/// client may override, for example). Logged like any errcode 500.
class ErrorWithExtra : public zucommon::util::Error {
public:
    ErrorWithExtra(const std::string& text, Json extra) : zucommon::util::Error(text), extra_(std::move(extra)) {}
    const Json& extra() const { return extra_; }

private:
    Json extra_;
};

/// Answers a thrown Error: zucommon::util::BindError with errcode 400 and its text (or
/// "无效的请求"), code 500 with JsonReplyInternalError, other codes with JsonReplyError. A
/// database error other than one the application's T-SQL raised (number 50000) answers errcode
/// 500 "数据库访问失败"; its text and detail go to the error log only.
void ReplyThrownError(Context& ctx, const zucommon::util::Error& error);

/// Runs `handler` and answers what it throws: zucommon::util::BindError with errcode
/// 400 and its text (or "无效的请求"), any other zucommon::util::Error code 500 with
/// JsonReplyInternalError, other codes with JsonReplyError. Anything else is left to
/// the recovery middleware (HTTP 500, empty body).
void RunHandler(HandlerFunc handler, Context& ctx);

}  // namespace httpsrv::httputil
