#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "httpsrv/context.h"

namespace httpsrv {

/// What the middleware chain does, fixed at start-up.
struct MiddlewareOptions {
    /// Debug mode: the recovery step also prints the request's headers.
    bool debug = false;
    /// Compress text-like replies of 1024 bytes or more (level 6).
    bool gzip = false;
    /// Origin patterns of the cross-origin step; unset sends no cross-origin header at
    /// all, an empty list sends the fixed headers without `Access-Control-Allow-Origin`.
    std::optional<std::vector<std::string>> cors_origins;
};

/// Routes a request once the middleware has run (the router).
using Dispatch = std::function<void(Context&)>;

/// The request value (a std::chrono::steady_clock::time_point) of when a request began to
/// wait for work done before the chain (the engine's park): its access entry counts from then.
inline constexpr std::string_view kParkedSinceValue = "httpsrv.parked_since";

/// Runs the chain around `dispatch`, in this order: access log (to ctx.HttpLogger()),
/// recovery, gzip (when on), cross-origin (an OPTIONS request stops here with 204),
/// recovery. A recovery step answers an escaping exception with HTTP 500 and an empty
/// body and prints its text on standard error. Never throws.
void RunMiddleware(const MiddlewareOptions& options, Context& ctx, const Dispatch& dispatch);

/// The origin test: "*" matches all, "*.x" matches an origin ending in "x", any other
/// pattern an origin beginning with it. True when one of `patterns` matches.
bool OriginAllowed(const std::vector<std::string>& patterns, std::string_view origin);

/// Content types whose replies are worth compressing (text, JavaScript, JSON, XML, SVG,
/// fonts, WebAssembly).
bool IsCompressibleType(std::string_view content_type);

/// gzip data of `data` at `level`; empty when zlib fails.
std::string GzipCompress(std::string_view data, int level);

}  // namespace httpsrv
