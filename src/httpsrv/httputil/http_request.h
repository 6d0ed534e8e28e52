#pragma once

// The server's one outbound HTTP client, for the SaaS API: a request with a bounded time,
// its reply body, and the JSON checks of the SaaS replies.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::httputil {

inline constexpr std::string_view kNotMapText = "返回的数据不是map格式";
inline constexpr std::string_view kUnknownErrorText = "未知错误";

/// Time-out when neither the call nor httpconfig.timeout gives one, in seconds.
inline constexpr int64_t kDefaultHttpTimeout = 30;
/// Longest wait for the connection itself, in seconds (never longer than the whole time-out).
inline constexpr int64_t kConnectTimeout = 10;

struct HttpRequestOptions {
    std::string url;
    std::string method = "GET";
    std::string body;
    bool raw = false;      // return the body without decoding it
    int64_t timeout = 0;   // seconds; 0 or less: httpconfig.timeout, then kDefaultHttpTimeout
    std::map<std::string, std::string> headers;
    bool json_body = false;  // send Content-Type: application/json
    bool decode = false;     // decode the reply as a JSON object
    bool check = false;      // apply HttpJsonCheckError to the decoded reply
};

struct HttpResponse {
    std::string body;
    std::optional<zucommon::util::JsonObject> object;  // with decode, unless raw
};

/// A failed exchange; `body()` holds the reply body when one was read (a reply that could not be
/// decoded or checked), empty when the request never got one.
class HttpRequestError : public zucommon::util::Error {
public:
    HttpRequestError(const std::string& text, std::string body);
    const std::string& body() const { return body_; }

private:
    std::string body_;
};

/// The canonical form of a header name: the first letter and each letter after a hyphen upper
/// case, the others lower case ("content-type" → "Content-Type").
std::string CanonicalHeaderKey(std::string_view name);

/// The time-out HttpRequest applies: `timeout` when above 0, else httpconfig.timeout when above 0,
/// else kDefaultHttpTimeout.
int64_t EffectiveTimeout(int64_t timeout);

/// HttpRequest: sends the request (redirects followed for http and https only) and reads the
/// whole reply; the HTTP status is not looked at. Throws HttpRequestError for a failure to send
/// or read (the time-out included), a body that is not JSON (the decoder's text), a failed check,
/// and a decoded value that is not an object (kNotMapText).
HttpResponse HttpRequest(const HttpRequestOptions& options);

/// HttpJsonPost: posts `body` as JSON with decode and check on and the default time-out.
HttpResponse HttpJsonPost(const std::string& url, std::string body);
HttpResponse HttpJsonPost(const std::string& url, const zucommon::util::Json& body);

/// HttpJsonCheckError: without `check`, nothing; otherwise throws kNotMapText for a value that is
/// not an object, and for an `errcode` other than the number 0 or the text "0" its `errmsg` as
/// text (numbers in decimal) or kUnknownErrorText when there is none.
void HttpJsonCheckError(const zucommon::util::Json& value, bool check);

}  // namespace httpsrv::httputil
