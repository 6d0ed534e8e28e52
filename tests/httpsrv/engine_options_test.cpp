#include <gtest/gtest.h>

#include "common/config/config.h"
#include "httpsrv/engine.h"

namespace httpsrv {
namespace {

TEST(EngineOptionsFromConfig, AnOriginKeyEvenEmptyTurnsCrossOriginOn) {
    common::config::Config config;
    EXPECT_FALSE(EngineOptionsFromConfig(config).middleware.cors_origins);

    config.httpServer.accessControlAllow.has_origin = true;
    const auto empty = EngineOptionsFromConfig(config).middleware.cors_origins;
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    config.httpServer.accessControlAllow.origin = {"*.shop.com"};
    EXPECT_EQ(EngineOptionsFromConfig(config).middleware.cors_origins,
              std::vector<std::string>{"*.shop.com"});
}

}  // namespace
}  // namespace httpsrv
