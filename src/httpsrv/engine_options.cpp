#include "common/config/config.h"
#include "httpsrv/engine.h"

namespace httpsrv {

EngineOptions EngineOptionsFromConfig(const common::config::Config& config) {
    EngineOptions options;
    const auto& http = config.httpServer;
    options.middleware.debug = http.debug;
    options.middleware.gzip = http.gzip >= 1 && http.gzip <= 3;
    // An `origin` key that is present, even as an empty list, sends the fixed headers.
    if (http.accessControlAllow.has_origin || !http.accessControlAllow.origin.empty())
        options.middleware.cors_origins = http.accessControlAllow.origin;
    return options;
}

}  // namespace httpsrv
