/*
 * Carries out one HTTP exchange through libcurl and hands back the reply as text or as a checked
 * JSON object. HttpRequest refuses a malformed method or header before anything is sent,
 * configures a fresh handle, lets WriteBody gather the reply in a Sink, and only then decodes and
 * checks it. Both HttpJsonPost overloads merely fill in options and end in HttpRequest. The state
 * kept here between calls is libcurl's once-only set-up, which has to come before the first
 * handle.
 */
#include "httpsrv/httputil/http_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "common/config/config.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::httputil {

namespace {

using zucommon::util::Json;

// A reply larger than this is not read to the end: the SaaS API never sends one.
constexpr size_t kMaxReplyBytes = 64u << 20;

// Threads that make their first request together wait in call_once until the set-up has finished,
// so none creates a handle too early.
void InitCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Visible ASCII without the HTTP separators. The byte is compared unsigned, so UTF-8 bytes (0x80
// and up) are refused instead of turning negative.
bool IsTokenChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f && std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

struct Sink {
    std::string body;
    bool too_large = false;
};

// libcurl calls this for each piece of the body. Returning less than `n` makes curl_easy_perform
// fail with a write error; `too_large` tells HttpRequest the cause. A body of exactly 64 MiB still
// passes, one byte more does not.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->body.size() + n > kMaxReplyBytes) {
        sink->too_large = true;
        return 0;  // ends the transfer
    }
    sink->body.append(data, n);
    return n;
}

struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// A text is returned bare, since ToJson would put it in quotes. Null gives an empty text, which
// HttpJsonCheckError replaces with kUnknownErrorText.
std::string ErrMsgText(const Json& value) {
    if (value.is_string()) return std::string(value.as_string());
    if (value.is_int64()) return std::to_string(value.as_int64());
    if (value.is_uint64()) return std::to_string(value.as_uint64());
    if (value.is_double()) {
        std::string out;
        zucommon::util::AppendJsonDouble(out, value.as_double());
        return out;
    }
    if (value.is_null()) return {};
    return zucommon::util::ToJson(value);
}

// The parser keeps 0 and 0.0 as different kinds, so each kind is tested. Null, false and "00" are
// not zero and therefore count as an error code.
bool IsZero(const Json& value) {
    if (value.is_int64()) return value.as_int64() == 0;
    if (value.is_uint64()) return value.as_uint64() == 0;
    if (value.is_double()) return value.as_double() == 0;
    if (value.is_string()) return value.as_string() == "0";
    return false;
}

}  // namespace

HttpRequestError::HttpRequestError(const std::string& text, std::string body)
    : zucommon::util::Error(text), body_(std::move(body)) {}

std::string CanonicalHeaderKey(std::string_view name) {
    std::string out(name);
    bool upper = true;
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
        upper = c == '-';
    }
    return out;
}

int64_t EffectiveTimeout(int64_t timeout) {
    if (timeout > 0) return timeout;
    const int64_t configured = common::config::ReadConfig().httpConfig.timeout;
    return configured > 0 ? configured : kDefaultHttpTimeout;
}

// An object without `errcode` passes as a success. {"errcode":7,"errmsg":""} throws
// kUnknownErrorText, just as a missing `errmsg` does.
void HttpJsonCheckError(const Json& value, bool check) {
    if (!check) return;
    if (!value.is_object()) throw zucommon::util::Error(std::string(kNotMapText));
    const auto& object = value.as_object();
    const auto code = object.find("errcode");
    if (code == object.end() || IsZero(code->value())) return;
    const auto msg = object.find("errmsg");
    std::string text = msg == object.end() ? std::string() : ErrMsgText(msg->value());
    throw zucommon::util::Error(text.empty() ? std::string(kUnknownErrorText) : text);
}

HttpResponse HttpRequest(const HttpRequestOptions& options) {
    const std::string method = options.method.empty() ? "GET" : options.method;
    const std::string where = method + " \"" + options.url + "\": ";
    if (!std::all_of(method.begin(), method.end(), IsTokenChar))
        throw HttpRequestError("net/http: invalid method \"" + method + "\"", {});

    InitCurl();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) throw HttpRequestError(where + "cannot make a client", {});
    CURL* h = curl.get();

    // libcurl keeps only the pointer to this list, so it must live until the transfer is over.
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    const auto add_header = [&](const std::string& line) {
        // On failure the old list is left untouched and `headers` still owns it, so the throw
        // frees it.
        curl_slist* head = curl_slist_append(headers.get(), line.c_str());
        if (head == nullptr) throw HttpRequestError(where + "out of memory", {});
        (void)headers.release();  // `head` is the same list, grown
        // Without the release above, this reset would free the very list it is taking over.
        headers.reset(head);
    };
    // Names differing only in case fall together here, and the later in the map's order wins: of
    // "ACCEPT" and "accept", the second.
    std::map<std::string, std::string> canonical;
    for (const auto& [name, value] : options.headers) {
        // A line break would start a header of the caller's choosing.
        if (name.empty() || !std::all_of(name.begin(), name.end(), IsTokenChar) ||
            value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            throw HttpRequestError("net/http: invalid header field \"" + name + "\"", {});
        canonical[CanonicalHeaderKey(name)] = value;
    }
    // Set after the loop, so it replaces a Content-Type given by the caller.
    if (options.json_body) canonical["Content-Type"] = "application/json";
    // "Name;" is libcurl's notation for a header with an empty value; "Name:" would drop the
    // header instead.
    for (const auto& [name, value] : canonical)
        add_header(value.empty() ? name + ";" : name + ": " + value);
    add_header("Expect:");  // no 100-continue round trip

    const int64_t timeout = EffectiveTimeout(options.timeout);
    Sink sink;
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, options.url.c_str());
    // Keeps libcurl from using signals for its time-outs, which does not suit a process with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout * 1000));
    // A time-out of 30 gives 30000 ms overall and 10000 ms to connect; a time-out of 5 gives 5000
    // ms for both.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(timeout, kConnectTimeout) * 1000));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    if (method == "GET" && options.body.empty()) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        // libcurl does not copy these bytes, so `options.body` must stay unchanged until the
        // transfer ends. The explicit size lets a body contain NUL bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, options.body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(options.body.size()));
        // POSTFIELDS alone would send POST; this puts the caller's method in its place, also for a
        // GET with a body.
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        std::string reason;
        if (rc == CURLE_OPERATION_TIMEDOUT) {
            reason = "请求超时(" + std::to_string(timeout) + "秒)";
        } else if (sink.too_large) {
            reason = "reply larger than " + std::to_string(kMaxReplyBytes) + " bytes";
        } else {
            reason = error[0] != '\0' ? error : curl_easy_strerror(rc);
        }
        throw HttpRequestError(where + reason, {});
    }

    HttpResponse response;
    response.body = std::move(sink.body);
    // `raw` wins over `decode`, and `check` has no effect unless the reply is decoded.
    if (options.raw || !options.decode) return response;
    boost::system::error_code ec;
    Json value = boost::json::parse(response.body, ec);
    if (ec) throw HttpRequestError("invalid JSON: " + ec.message(), std::move(response.body));
    try {
        HttpJsonCheckError(value, options.check);
    } catch (const zucommon::util::Error& e) {
        // The check throws a plain Error; it is thrown anew so that the caller also gets the reply
        // body.
        throw HttpRequestError(e.what(), std::move(response.body));
    }
    // Reached with a non-object only when `check` is off, as the check has already refused it
    // otherwise.
    if (!value.is_object()) throw HttpRequestError(std::string(kNotMapText), std::move(response.body));
    response.object = std::move(value.as_object());
    return response;
}

HttpResponse HttpJsonPost(const std::string& url, std::string body) {
    HttpRequestOptions options;
    options.url = url;
    options.method = "POST";
    options.body = std::move(body);
    options.json_body = true;
    options.decode = true;
    options.check = true;
    return HttpRequest(options);
}

HttpResponse HttpJsonPost(const std::string& url, const Json& body) {
    return HttpJsonPost(url, zucommon::util::ToJson(body));
}

}  // namespace httpsrv::httputil
