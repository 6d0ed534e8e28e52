#include "common/config/config.h"
#include "httpsrv/engine.h"

namespace httpsrv {

EngineOptions EngineOptionsFromConfig(const common::config::Config& config) {
    EngineOptions options;
    const auto& http = config.httpServer;
    options.middleware.debug = http.debug;
    options.middleware.gzip = http.gzip >= 1 && http.gzip <= 3;
    // The record cannot tell an absent `origin` key from an empty list; an empty list
    // is taken as absent, so such a file sends no cross-origin header.
    if (!http.accessControlAllow.origin.empty())
        options.middleware.cors_origins = http.accessControlAllow.origin;
    return options;
}

}  // namespace httpsrv
