// Feeds arbitrary bytes to the request reader as a connection receives them: heads,
// bodies of declared length and chunked bodies, several requests in a row. Every
// input ends in requests or a refusing status; nothing may crash, hang or throw.
// fuzz-sources: src/httpsrv/engine_request.cpp src/httpsrv/context.cpp src/httpsrv/httputil/cookie.cpp
// fuzz-link: vantoq_util

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "httpsrv/context.h"
#include "httpsrv/engine_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view wire(reinterpret_cast<const char*>(data), size);
    httpsrv::RequestLimits limits;
    limits.header_limit = 8 << 10;
    limits.body_limit = 16 << 10;
    limits.upload_body_limit = 32 << 10;
    const int refused = httpsrv::ReadRequestsFrom(wire, limits, [](httpsrv::Context& ctx) {
        // What the router and the handlers read of every request.
        (void)ctx.Path();
        (void)ctx.Query("namespace");
        (void)ctx.Cookie("vantoqsession");
        (void)ctx.ClientIP();
        if (ctx.Body().size() > (32 << 10)) std::abort();  // a body over every limit was accepted
    });
    if (refused != 0 && refused != 400 && refused != 413 && refused != 431 && refused != 501) std::abort();
    return 0;
}
