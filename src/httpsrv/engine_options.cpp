/*
 * Turns the loaded configuration into engine options, converting seconds to milliseconds and
 * mebibytes to bytes. A timeout or size of zero or less keeps the default that EngineOptions was
 * built with, so a bad value is not reported as an error. The share of one client is derived from
 * the upload and in-flight limits, so those two must be settled before it.
 */
#include <algorithm>

#include "common/config/config.h"
#include "httpsrv/engine.h"
#include "zucommon/util/process.h"

namespace httpsrv {

unsigned UsableCpus() {
    return zucommon::util::UsableCpus();
}

EngineOptions EngineOptionsFromConfig(const common::config::Config& config) {
    EngineOptions options;
    const auto& http = config.httpServer;
    options.middleware.debug = http.debug;
    // The test yields on or off: 1 to 3 turn compression on, 0 or 4 leave it off, and the level
    // itself is not passed on.
    options.middleware.gzip = http.gzip >= 1 && http.gzip <= 3;
    // An `origin` key that is present, even as an empty list, sends the fixed headers.
    if (http.accessControlAllow.has_origin || !http.accessControlAllow.origin.empty())
        options.middleware.cors_origins = http.accessControlAllow.origin;
    const auto seconds = [](int64_t v, std::chrono::milliseconds fallback) {
        return v > 0 ? std::chrono::milliseconds(v * 1000) : fallback;
    };
    options.header_timeout = seconds(http.read_header_timeout, options.header_timeout);
    options.body_timeout = seconds(http.read_body_timeout, options.body_timeout);
    options.body_deadline = seconds(http.read_body_deadline, options.body_deadline);
    if (http.read_body_min_rate > 0)
        options.body_min_rate = static_cast<std::size_t>(http.read_body_min_rate);
    options.write_timeout = seconds(http.write_timeout, options.write_timeout);
    options.idle_timeout = seconds(http.idle_timeout, options.idle_timeout);
    // The upper bound keeps the shift in range: 4 becomes 4194304 bytes, while 1048576 or more
    // falls back just as 0 does.
    const auto mib = [](int64_t v, std::size_t fallback) {
        return v > 0 && v < (int64_t{1} << 20) ? static_cast<std::size_t>(v) << 20 : fallback;
    };
    options.body_limit = mib(http.max_json_body_mb, options.body_limit);
    options.upload_body_limit = mib(http.max_upload_body_mb, options.upload_body_limit);
    options.bodies_in_flight_limit = mib(http.max_bodies_in_flight_mb, options.bodies_in_flight_limit);
    // 100 or more: one client may hold the whole cap, as before there was a share. The share
    // never refuses one upload of the largest size by itself.
    const int64_t percent =
        http.max_bodies_client_percent > 0 ? std::min<int64_t>(http.max_bodies_client_percent, 100) : 25;
    // With 200 MiB in flight, 25 percent and 64 MiB uploads this gives max(50, 64) = 64 MiB. The
    // inner min keeps the share within the whole cap when an upload may be larger than it.
    options.bodies_per_owner_limit =
        std::max(options.bodies_in_flight_limit * static_cast<std::size_t>(percent) / 100,
                 std::min(options.upload_body_limit, options.bodies_in_flight_limit));
    options.replies_in_flight_limit = mib(http.max_replies_in_flight_mb, options.replies_in_flight_limit);
    // Unlike the helpers above, a value out of range gives 0 here, not the default already in the
    // options.
    const auto threads = [](int64_t v) { return v > 0 && v <= 4096 ? static_cast<unsigned>(v) : 0u; };
    options.io_threads = threads(http.network_threads);
    options.worker_threads = threads(http.worker_threads);
    return options;
}

}  // namespace httpsrv
