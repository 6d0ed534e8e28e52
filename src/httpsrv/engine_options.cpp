#include <sched.h>

#include <algorithm>
#include <thread>

#include "common/config/config.h"
#include "httpsrv/engine.h"

namespace httpsrv {

unsigned UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        if (const int n = CPU_COUNT(&set); n > 0) return static_cast<unsigned>(n);
    }
    // More CPUs than a cpu_set_t holds, or no answer: the machine's count.
    return std::max(1u, std::thread::hardware_concurrency());
}

EngineOptions EngineOptionsFromConfig(const common::config::Config& config) {
    EngineOptions options;
    const auto& http = config.httpServer;
    options.middleware.debug = http.debug;
    options.middleware.gzip = http.gzip >= 1 && http.gzip <= 3;
    // An `origin` key that is present, even as an empty list, sends the fixed headers.
    if (http.accessControlAllow.has_origin || !http.accessControlAllow.origin.empty())
        options.middleware.cors_origins = http.accessControlAllow.origin;
    const auto threads = [](int64_t v) { return v > 0 && v <= 4096 ? static_cast<unsigned>(v) : 0u; };
    options.io_threads = threads(http.network_threads);
    options.worker_threads = threads(http.worker_threads);
    return options;
}

}  // namespace httpsrv
