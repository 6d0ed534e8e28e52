/*
 * Runs a request's dispatch inside nested closures: an outer recovery holds the gzip step, which
 * follows the cross-origin step, which holds a second recovery directly around the dispatch. An
 * exception from the dispatch therefore becomes a 500 before cross-origin and gzip code resumes,
 * while the outer recovery catches what those two steps throw themselves. The steps share nothing
 * but the Context, whose reply each may change. The access entry is written last, so it carries
 * the final status and the whole latency.
 */
#include "httpsrv/middleware.h"

#include <zlib.h>

#include <any>
#include <array>
#include <chrono>
#include <cstdio>
#include <exception>

#include "httpsrv/httputil/http_log.h"

namespace httpsrv {
namespace {

constexpr size_t kMinCompressSize = 1024;
constexpr int kGzipLevel = 6;
constexpr int64_t kMaxCompressedFile = 16 << 20;

// Compared byte for byte with the path's extension, so ".JS" does not match ".js".
constexpr std::array<std::string_view, 20> kCompressedExtensions = {
    ".txt", ".htm", ".html", ".css", ".php", ".js",   ".json", ".md",  ".mdown", ".xml",
    ".svg", ".go",  ".cgi",  ".py",  ".pl",  ".aspx", ".asp",  ".m3u", ".m3u8",  ".wasm"};

// The extension of the last path element, dot included; empty when it has none.
std::string_view Extension(std::string_view path) {
    // The directory part is cut first, otherwise a dot in it would count: "/v1.2/list" has no
    // extension, not ".2/list".
    const size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = last.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : last.substr(dot);
}

bool ContainsIgnoreCase(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    // The early return above guarantees at least one window; each window is as long as `word`, so
    // the case-blind comparison is of equal lengths.
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        if (HeaderNameEquals(text.substr(i, word.size()), word)) return true;
    }
    return false;
}

// Decides from the request alone, so it can run before the dispatch; what depends on the reply is
// left to Compress.
bool RequestAllowsGzip(const Context& ctx) {
    if (ctx.Method() == "HEAD" || ctx.Method() == "OPTIONS") return false;
    if (ctx.HasHeader("Upgrade")) return false;
    if (ctx.Header("Accept-Encoding").find("gzip") == std::string_view::npos) return false;
    const std::string_view ext = Extension(ctx.Path());
    // A path without an extension, such as an API route, is allowed; with one, it must be in the
    // list, so "/a.png" goes out as it is.
    if (ext.empty()) return true;
    for (std::string_view allowed : kCompressedExtensions) {
        if (ext == allowed) return true;
    }
    return false;
}

void Compress(Context& ctx) {
    const int64_t size = ctx.ReplyBodySize();
    if (size < static_cast<int64_t>(kMinCompressSize)) return;
    // A body that already has an encoding must not be packed a second time.
    if (!ctx.ReplyHeader("Content-Encoding").empty()) return;
    if (!IsCompressibleType(ctx.ReplyHeader("Content-Type"))) return;
    // A file sent in pieces is read in to be compressed only while that stays small
    // beside what the compressed copy saves; larger ones go out as they are.
    const bool pieces = !ctx.BodyPieces().empty();
    if (pieces && size > kMaxCompressedFile) return;
    // Holds the joined pieces alive while GzipCompress reads them through a view.
    const std::string read_in = pieces ? ctx.ReplyBodyText() : std::string();
    std::string packed = GzipCompress(pieces ? read_in : ctx.ReplyBody(), kGzipLevel);
    // Empty means zlib failed; the reply then keeps its plain body and its headers, which is why
    // the headers are set last.
    if (packed.empty()) return;
    ctx.SetBody(std::move(packed));
    ctx.SetHeader("Content-Encoding", "gzip");
    ctx.SetHeader("Vary", "Accept-Encoding");
}

template <class Next>
void CrossOrigin(const MiddlewareOptions& options, Context& ctx, Next&& next) {
    const std::string_view origin = ctx.Header("Origin");
    // An unset option and an empty list differ here: the empty list still sends the three fixed
    // headers.
    if (!origin.empty() && options.cors_origins) {
        ctx.SetHeader("Access-Control-Allow-Headers", "Content-Type,X-Requested-With");
        ctx.SetHeader("Access-Control-Allow-Methods", "POST,GET,OPTIONS");
        ctx.SetHeader("Access-Control-Allow-Credentials", "true");
        if (OriginAllowed(*options.cors_origins, origin)) ctx.SetHeader("Access-Control-Allow-Origin", "*");
    }
    // Applies with or without an Origin header or configured origins; `next` is not called, so no
    // handler sees an OPTIONS request.
    if (ctx.Method() == "OPTIONS") {
        ctx.SetStatus(204);
        ctx.SetBody({});
        return;
    }
    next();
}

void PrintRecovered(const MiddlewareOptions& options, const Context& ctx, std::string_view what) {
    std::string text = "[Recovery] " + httputil::Rfc3339Local(std::chrono::system_clock::now()) +
                       " panic recovered:\n" + std::string(what) + "\n";
    if (options.debug) {
        text += ctx.Method() + " " + httputil::MaskedTarget(ctx.Target()) + "\n";
        for (const auto& h : ctx.Headers()) {
            text += h.first + ": " + (httputil::IsSecretName(h.first) ? "*" : h.second) + "\n";
        }
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// Anything a later step throws is a bug: the client gets an empty 500, the server goes on.
template <class Next>
void Recover(const MiddlewareOptions& options, Context& ctx, Next&& next) {
    // The text is copied out because the exception object may be gone once its handler ends, and
    // the reply is rebuilt after that.
    std::string what;
    try {
        next();
        return;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "unknown exception";
    }
    PrintRecovered(options, ctx, what);
    // The headers describing the abandoned body go with it. Other headers set so far, such as the
    // cross-origin ones, stay on the 500.
    ctx.RemoveHeader("Content-Type");
    ctx.RemoveHeader("Content-Encoding");
    ctx.SetBody({});
    ctx.SetStatus(500);
}

}  // namespace

bool OriginAllowed(const std::vector<std::string>& patterns, std::string_view origin) {
    for (const auto& p : patterns) {
        if (p == "*") return true;
        if (p.starts_with("*.")) {
            // Drops "*." and compares the end: "*.x.test" accepts an origin ending in "x.test",
            // but not one followed by a port.
            if (origin.ends_with(std::string_view(p).substr(2))) return true;
        } else if (origin.starts_with(p)) {
            return true;
        }
    }
    return false;
}

bool IsCompressibleType(std::string_view content_type) {
    // Parameters are cut off: "text/html; charset=utf-8" becomes "text/html". Without a semicolon,
    // find gives npos and the whole text is kept.
    const std::string_view type = content_type.substr(0, content_type.find(';'));
    if (type.empty()) return false;
    if (ContainsIgnoreCase(type, "text/") || ContainsIgnoreCase(type, "font/")) return true;
    // Words are sought anywhere in the type, so suffixed types such as "application/problem+json"
    // match too.
    for (std::string_view word : {"javascript", "json", "xml", "svg", "wasm", "font", "ecmascript"}) {
        if (ContainsIgnoreCase(type, word)) return true;
    }
    return false;
}

std::string GzipCompress(std::string_view data, int level) {
    z_stream zs{};
    // 15 + 16: a gzip wrapper instead of a zlib one.
    if (deflateInit2(&zs, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the largest possible output, so one deflate call with Z_FINISH can
    // complete without a loop.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    // total_out is the real length and must be read before the stream is ended.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) return {};
    return out;
}

void RunMiddleware(const MiddlewareOptions& options, Context& ctx, const Dispatch& dispatch) {
    auto start = std::chrono::steady_clock::now();
    // The session renewal waited on the network before the chain; it was part of the
    // request's time when it ran inside the dispatch, and still is.
    if (const std::any* parked = ctx.Value(kParkedSinceValue)) {
        if (const auto* since = std::any_cast<std::chrono::steady_clock::time_point>(parked)) start = *since;
    }
    Recover(options, ctx, [&] {
        // Fixed before the dispatch runs; Compress then needs just the reply.
        const bool gzip = options.gzip && RequestAllowsGzip(ctx);
        CrossOrigin(options, ctx, [&] {
            Recover(options, ctx, [&] {
                if (dispatch) dispatch(ctx);
            });
        });
        // After a 500 from the inner recovery the body is empty, so Compress returns at its size
        // test.
        if (gzip) Compress(ctx);
    });
    const auto latency = std::chrono::steady_clock::now() - start;
    if (httputil::HttpLog* log = ctx.HttpLogger()) {
        log->Access(ctx.Status(), std::chrono::duration_cast<std::chrono::nanoseconds>(latency).count(),
                    ctx.ClientIP(), ctx.Method(), ctx.Target());
    }
}

}  // namespace httpsrv
