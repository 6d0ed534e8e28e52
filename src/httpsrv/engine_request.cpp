/*
 * Parses HTTP requests and turns them into Contexts, deciding early which ones to refuse. A
 * request goes through two rounds of feeding the parser: first the head, which PrepareBody checks,
 * then the body under the limit chosen for its kind. ReadRequestsFrom runs that sequence over a
 * buffer in memory, with a fresh parser for each request.
 */
#include "httpsrv/engine_request.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

#include "zucommon/util/text.h"

namespace httpsrv {

namespace beast = boost::beast;
namespace http = beast::http;

void RequestParser::on_field_impl(http::field name, beast::string_view name_string, beast::string_view value,
                                  beast::error_code& ec) {
    // The check comes before insert, which would throw on a longer name or value. The error set
    // here ends up as status 431 through StatusFor.
    if (name_string.size() > kMaxHeaderField || value.size() > kMaxHeaderField) {
        ec = http::error::header_limit;
        return;
    }
    get().insert(name, name_string, value);
}

bool IsUpload(const http::request<http::string_body>& head) {
    const auto type = head[http::field::content_type];
    constexpr std::string_view kMultipart = "multipart/form-data";
    // Compares the start of the value without regard to case, since parameters such as the
    // boundary follow the media type.
    return type.size() >= kMultipart.size() && beast::iequals(type.substr(0, kMultipart.size()), kMultipart);
}

// Call this between the head and the body: it reads the parsed fields, and its limit has to be in
// place before body bytes are fed.
int PrepareBody(RequestParser& parser, const RequestLimits& limits) {
    const auto& head = parser.get();
    int codings = 0;
    bool chunked = true;
    for (const auto& field : head) {
        if (field.name() != http::field::transfer_encoding) continue;
        // Counts header lines, so two separate "chunked" lines are refused too, while no such line
        // at all passes.
        ++codings;
        const std::string_view value(field.value().data(), field.value().size());
        if (!beast::iequals(zucommon::util::TrimBlanks(value), "chunked")) chunked = false;
    }
    if (codings > 1 || !chunked) return 501;

    const std::size_t limit = IsUpload(head) ? limits.upload_body_limit : limits.body_limit;
    // A chunked body declares no length and passes this test; the limit set below then stops it
    // while it is being parsed.
    if (const auto length = parser.content_length(); length && *length > limit) return 413;
    parser.body_limit(limit);
    return 0;
}

namespace {

std::vector<Header> HeadersOf(const http::request<http::string_body>& req) {
    std::vector<Header> headers;
    headers.reserve(16);
    for (const auto& field : req)
        headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    return headers;
}

}  // namespace

Context MakeContext(http::request<http::string_body>&& req, std::string remote) {
    return Context(std::string(req.method_string()), std::string(req.target()), HeadersOf(req),
                   std::move(req.body()), std::move(remote));
}

Context MakeHeadContext(const http::request<http::string_body>& head, std::string remote) {
    return Context(std::string(head.method_string()), std::string(head.target()), HeadersOf(head), {},
                   std::move(remote));
}

namespace {

int StatusFor(const beast::error_code& ec) {
    if (ec == http::error::header_limit) return 431;
    if (ec == http::error::body_limit) return 413;
    return 400;
}

// Feeds the buffer to the parser until `done` holds; nullopt when the input ran out,
// else 0 or the refusing status.
template <class Done>
std::optional<int> Feed(RequestParser& parser, beast::flat_buffer& buffer, Done done) {
    while (!done()) {
        beast::error_code ec;
        const std::size_t n = parser.put(buffer.data(), ec);
        buffer.consume(n);
        // Without the check for zero consumed bytes, input that makes no progress would keep this
        // loop running forever.
        if (ec == http::error::need_more || (!ec && n == 0)) return std::nullopt;
        if (ec) return StatusFor(ec);
    }
    return 0;
}

}  // namespace

int ReadRequestsFrom(std::string_view wire, const RequestLimits& limits,
                     const std::function<void(Context&)>& on_request) {
    beast::flat_buffer buffer;
    auto space = buffer.prepare(wire.size());
    std::copy(wire.begin(), wire.end(), static_cast<char*>(space.data()));
    buffer.commit(wire.size());
    while (buffer.size() > 0) {
        RequestParser parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.header_limit));
        // The kind of body is unknown until the head is read, so the larger limit stands until
        // PrepareBody sets the right one.
        parser.body_limit(std::max(limits.body_limit, limits.upload_body_limit));
        auto head = Feed(parser, buffer, [&] { return parser.is_header_done(); });
        if (!head) return 0;
        if (*head != 0) return *head;
        if (const int refused = PrepareBody(parser, limits); refused != 0) return refused;
        auto body = Feed(parser, buffer, [&] { return parser.is_done(); });
        if (!body) return 0;
        if (*body != 0) return *body;
        // Read before release() moves the message out of the parser.
        const bool keep_alive = parser.get().keep_alive();
        Context ctx = MakeContext(parser.release(), "127.0.0.1:1");
        on_request(ctx);
        // Bytes that follow a request which closes the connection are left unread.
        if (!keep_alive) break;
    }
    return 0;
}

}  // namespace httpsrv
