#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zucommon/util/reply_budget.h"

namespace zucommon::model {
template <class T>
void BindBody(std::string_view body, T& out);  // zucommon/model/bind.h
}  // namespace zucommon::model

namespace httpsrv {

namespace httputil {
class HttpLog;
}  // namespace httputil

/// One header line: name as sent, value.
using Header = std::pair<std::string, std::string>;

/// Header names compare without regard to ASCII case.
bool HeaderNameEquals(std::string_view a, std::string_view b);

/// The client address: the leftmost `X-Forwarded-For` entry when every entry of that
/// header is an IP address; else the same test on `X-Real-IP`; else the host of
/// `remote_addr` ("ip:port" or "[ip6]:port") without its port.
std::string ResolveClientIP(std::string_view forwarded_for, std::string_view real_ip,
                            std::string_view remote_addr);

/// "10.0.0.1:5000" → "10.0.0.1", "[::1]:5000" → "::1"; a text without a port is returned as is.
std::string HostOfAddr(std::string_view addr);

/// Percent-decodes a URL path; std::nullopt for a malformed escape.
std::optional<std::string> DecodeUrlPath(std::string_view path);

/// A part of a reply body that is sent from where it lies instead of from a copy:
/// `length` bytes from `offset` of the open file `fd`, or from `data` in memory, or
/// else the bytes of `text`. `keep` holds what `fd` or `data` belong to until sent.
struct BodyPiece {
    int fd = -1;
    const char* data = nullptr;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::string text;
    std::shared_ptr<const void> keep;
};

/// One HTTP request and the reply being built for it. Handlers read the request and
/// set the reply; nothing is sent until the handler and the middleware have returned.
class Context {
public:
    Context() = default;
    /// `target` is the request target as received ("/a/b?x=1"); `remote_addr` the peer
    /// as "ip:port". A target whose path cannot be decoded keeps its raw path.
    Context(std::string method, std::string target, std::vector<httpsrv::Header> headers, std::string body,
            std::string remote_addr);

    const std::string& Method() const { return method_; }
    /// The request target as received, query included.
    const std::string& Target() const { return target_; }
    /// The decoded path without the query string.
    const std::string& Path() const { return path_; }
    /// The query string as received, without "?".
    const std::string& RawQuery() const { return raw_query_; }
    /// The first value of a query parameter, decoded; empty when absent.
    std::string Query(std::string_view name) const;
    /// The same, and nullopt when the value is not validly escaped (Query gives it as empty).
    std::optional<std::string> TryQuery(std::string_view name) const;
    /// The first value of a request header; empty when absent.
    std::string_view Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    const std::vector<httpsrv::Header>& Headers() const { return headers_; }
    /// The value of the first request cookie of that name, query-unescaped (surrounding quotes
    /// removed); "" when it does not unescape, nullopt when absent.
    std::optional<std::string> Cookie(std::string_view name) const;
    const std::string& Body() const { return body_; }
    /// The client address (see ResolveClientIP).
    std::string ClientIP() const;
    /// The peer of the connection as "ip:port"; the only address access checks trust.
    const std::string& RemoteAddr() const { return remote_addr_; }

    /// The body bound into a request record (zucommon/model/request.h and friends).
    /// Throws zucommon::util::BindError, which the handler boundary answers with errcode 400.
    template <class T>
    T Bind() const {
        T out{};
        zucommon::model::BindBody(body_, out);
        return out;
    }
    template <class T>
    void Bind(T& out) const {
        zucommon::model::BindBody(body_, out);
    }

    /// HTTP status of the reply; 200 until set.
    int Status() const { return status_; }
    void SetStatus(int status);
    /// Replaces every reply header of that name.
    void SetHeader(std::string name, std::string value);
    /// Adds a reply header line, keeping others of the same name.
    void AddHeader(std::string name, std::string value);
    void RemoveHeader(std::string_view name);
    /// The first reply header of that name; empty when absent.
    std::string_view ReplyHeader(std::string_view name) const;
    const std::vector<httpsrv::Header>& ReplyHeaders() const { return reply_headers_; }
    /// Adds one `Set-Cookie` line, given whole ("name=value; Path=/; Max-Age=60; HttpOnly").
    void SetCookie(std::string line);
    void SetBody(std::string body);
    /// Sets the body and its `Content-Type`.
    void SetBody(std::string body, std::string content_type);
    const std::string& ReplyBody() const { return reply_body_; }
    std::string TakeReplyBody() { return std::move(reply_body_); }
    /// A body sent piece by piece as the client takes it (large files): the engine
    /// holds no copy of it. Replaces the body set before; SetBody replaces this one.
    void SetBodyPieces(std::vector<BodyPiece> pieces, std::string content_type);
    const std::vector<BodyPiece>& BodyPieces() const { return body_pieces_; }
    std::vector<BodyPiece> TakeBodyPieces() { return std::move(body_pieces_); }
    /// Bytes of the reply's share of the replies' memory budget that the handler took while it
    /// wrote the body (zucommon::util::ReplyShare::Release); given back when the context goes,
    /// unless the engine takes them over (TakeReplyShare) and gives them back once it is sent.
    void HoldReplyShare(std::size_t held) { reply_share_.Adopt(held); }
    std::size_t TakeReplyShare() { return reply_share_.Release(); }
    /// The bytes of the body, pieces read into memory; throws zucommon::util::Error
    /// when a file piece cannot be read.
    std::string ReplyBodyText() const;
    /// The length of the body, pieces included.
    std::int64_t ReplyBodySize() const;
    /// True once a status or body has been set.
    bool Replied() const { return replied_; }
    /// Forgets status, headers and body of the reply.
    void ResetReply();

    /// Values kept for the length of the request.
    void SetValue(std::string key, std::any value);
    const std::any* Value(std::string_view key) const;

    /// The HTTP log that error entries of this request go to; null in bare tests.
    httputil::HttpLog* HttpLogger() const { return http_log_; }
    void SetHttpLogger(httputil::HttpLog* log) { http_log_ = log; }

private:
    std::string method_;
    std::string target_;
    std::string path_;
    std::string raw_query_;
    std::vector<httpsrv::Header> headers_;
    std::string body_;
    std::string remote_addr_;

    int status_ = 200;
    bool replied_ = false;
    std::vector<httpsrv::Header> reply_headers_;
    std::string reply_body_;
    std::vector<BodyPiece> body_pieces_;
    zucommon::util::ReplyShare reply_share_;

    std::map<std::string, std::any, std::less<>> values_;
    httputil::HttpLog* http_log_ = nullptr;
};

/// A route's handler: binds its own body and writes its own reply.
using HandlerFunc = void (*)(Context&);

}  // namespace httpsrv
