/*
 * Checks how the loaded configuration becomes engine options: cross-origin list, thread counts and
 * one client's share of the body cap. Most cases fill the config struct directly, while the thread
 * counts go through a real TOML file and its loader. The count of usable CPUs is tested by
 * narrowing this thread's affinity mask and putting it back.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include "common/config/config.h"
#include "httpsrv/engine.h"
#include "support/temp_folder.h"
#include "zucommon/util/logger.h"

namespace httpsrv {
namespace {

TEST(EngineOptionsFromConfig, AnOriginKeyEvenEmptyTurnsCrossOriginOn) {
    common::config::Config config;
    EXPECT_FALSE(EngineOptionsFromConfig(config).middleware.cors_origins);

    // The flag alone, with the list still empty, must give a present but empty list, which differs
    // from no list at all.
    config.httpServer.accessControlAllow.has_origin = true;
    const auto empty = EngineOptionsFromConfig(config).middleware.cors_origins;
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    config.httpServer.accessControlAllow.origin = {"*.shop.com"};
    EXPECT_EQ(EngineOptionsFromConfig(config).middleware.cors_origins,
              std::vector<std::string>{"*.shop.com"});
}

TEST(EngineOptionsFromConfig, ThreadKeysSetTheCountsAndOtherwiseLeaveThemToTheCpus) {
    struct Case {
        const char* keys;
        unsigned io;
        unsigned workers;
    };
    // A count of 0 leaves the choice to the CPUs. Negative and far too large values fall back to 0
    // instead of being clamped, and each key is judged alone: 100000 network threads give 0 while
    // the 1 worker beside it stays.
    const Case cases[] = {
        {"", 0, 0},
        {"network_threads = 2\nworker_threads = 6", 2, 6},
        {"network_threads = 0\nworker_threads = -4", 0, 0},
        {"network_threads = 100000\nworker_threads = 1", 0, 1},
    };
    testsupport::TempFolder dir;
    const auto log = zucommon::util::NewLogger(dir.File("test.log"));
    for (const auto& c : cases) {
        // The keys follow the httpserver heading, so TOML puts them in that table. The same file
        // is written anew for each case.
        dir.Write("vantoqsrv.toml", std::string("[database]\nsource = \"server=db;database=erp\"\n") +
                                        "[httpserver]\naddr = \"127.0.0.1:8080\"\n" + c.keys + "\n");
        const auto options = EngineOptionsFromConfig(common::config::LoadConfigFile(dir.File("vantoqsrv.toml"), *log));
        EXPECT_EQ(options.io_threads, c.io) << c.keys;
        EXPECT_EQ(options.worker_threads, c.workers) << c.keys;
    }
}

TEST(UsableCpus, FollowsTheAffinityMaskNotTheMachine) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(UsableCpus(), static_cast<unsigned>(CPU_COUNT(&before)));
    int first = 0;
    // CPU 0 may be outside the mask, so the first allowed one is searched for. The kernel's mask
    // has at least one bit set, which ends the loop.
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned pinned = UsableCpus();
    // Restored before the result is checked, or this thread would stay pinned to one CPU for the
    // tests after it.
    sched_setaffinity(0, sizeof before, &before);
    EXPECT_EQ(pinned, 1u);
}

// What one client may hold of the body cap: its percentage, never less than one upload body.
TEST(EngineOptionsFromConfig, AClientsShareOfTheBodyCapIsItsPercentAndAtLeastOneUpload) {
    struct Case {
        int64_t cap_mb, upload_mb, percent;
        std::size_t share_mb;
    };
    // The share is the percentage of the cap, raised to one upload and then held to the cap. For
    // 80, 30 and 25 a quarter is 20, raised to 30; for 20, 64 and 25 it is 5, raised to 64 and cut
    // to 20.
    const Case cases[] = {
        {256, 64, 25, 64},      // the defaults: a quarter is one upload
        {1024, 64, 25, 256},    // a quarter of a larger cap
        {80, 30, 25, 30},       // a quarter is less than one upload
        {80, 30, 100, 80},      // the whole cap
        {80, 30, 0, 30},        // 0: the default quarter
        {1024, 64, 250, 1024},  // over 100: the whole cap
        {20, 64, 25, 20},       // an upload larger than the cap: the cap
    };
    for (const auto& c : cases) {
        common::config::Config config;
        config.httpServer.max_bodies_in_flight_mb = c.cap_mb;
        config.httpServer.max_upload_body_mb = c.upload_mb;
        config.httpServer.max_bodies_client_percent = c.percent;
        // The shift turns megabytes into bytes, so 64 becomes 67108864.
        EXPECT_EQ(EngineOptionsFromConfig(config).bodies_per_owner_limit, c.share_mb << 20)
            << c.cap_mb << " " << c.upload_mb << " " << c.percent;
    }
}

}  // namespace
}  // namespace httpsrv
