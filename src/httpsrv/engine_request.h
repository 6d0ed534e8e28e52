#pragma once

// The parts of reading a request that need no network: the parser with bounded field
// sizes, the checks on a request head before its body is read, and a reader over bytes
// in memory that runs the same steps as a connection. Beast stays inside the engine
// sources and the fuzz target that include this header.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "httpsrv/context.h"

namespace httpsrv {

/// Limits of one request, in bytes.
struct RequestLimits {
    std::size_t header_limit = 1 << 20;
    /// Bodies of every kind but uploads (JSON, forms, anything else).
    std::size_t body_limit = 4 << 20;
    /// Bodies sent as multipart/form-data.
    std::size_t upload_body_limit = 64 << 20;
};

/// Longest header name or value: the parser's own field store cannot hold more.
inline constexpr std::size_t kMaxHeaderField = 0xffff - 3;

/// A request parser that answers an oversized header field with header_limit instead of
/// throwing from inside the network loop.
class RequestParser final : public boost::beast::http::request_parser<boost::beast::http::string_body> {
private:
    void on_field_impl(boost::beast::http::field name, boost::beast::string_view name_string,
                       boost::beast::string_view value, boost::beast::error_code& ec) override;
};

/// Whether the request's body is an upload (multipart/form-data), which has a limit of its own.
bool IsUpload(const boost::beast::http::request<boost::beast::http::string_body>& head);

/// Prepares `parser` for the body once its head is read: refuses a transfer coding other
/// than a single "chunked" (501: a body whose end the server cannot find would be read as
/// the next request) and a declared length over the limit for the body's kind (413), else
/// sets that limit on the parser. Returns the refusing status, or 0.
int PrepareBody(RequestParser& parser, const RequestLimits& limits);

/// The request's Context, taking the parsed message's fields and body.
Context MakeContext(boost::beast::http::request<boost::beast::http::string_body>&& req, std::string remote);

/// A Context of the request's head alone, without its body (which may not have arrived).
Context MakeHeadContext(const boost::beast::http::request<boost::beast::http::string_body>& head,
                        std::string remote);

/// Reads the requests in `wire` one after another as a connection does, without a
/// network: each complete request becomes a Context handed to `on_request`. Returns the
/// status with which a connection would refuse the input and close (400, 413, 431, 501),
/// or 0 when the input ran out.
int ReadRequestsFrom(std::string_view wire, const RequestLimits& limits,
                     const std::function<void(Context&)>& on_request);

}  // namespace httpsrv
