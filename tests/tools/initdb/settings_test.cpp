/*
 * Checks how the installer settings derive the schema and ERP version from the configuration,
 * beginning with an untouched one.
 */
#include "tools/initdb/settings.h"

#include <gtest/gtest.h>

#include "common/config/config.h"

namespace tools::initdb {
namespace {

TEST(InstallSettings, TakeSchemaAndErpGenerationFromTheConfiguration) {
    common::config::Config config;
    InstallSettings s = SettingsFromConfig(config);
    EXPECT_EQ(s.app_schema, "dbo");
    EXPECT_EQ(s.erp_version, "");
    EXPECT_FALSE(s.MobileInTel1());

    config.database.schema = "shop1";
    config.custom.version635 = true;
    s = SettingsFromConfig(config);
    EXPECT_EQ(s.app_schema, "shop1");
    EXPECT_EQ(s.erp_version, "635");
    EXPECT_TRUE(s.MobileInTel1());

    // version635 is still true here, so an explicit erp_version takes precedence over it.
    config.custom.erp_version = "820";
    EXPECT_EQ(SettingsFromConfig(config).erp_version, "820");
    // MobileInTel1 turns false though version635 remains set.
    config.custom.erp_version = "zavudodo";
    EXPECT_FALSE(SettingsFromConfig(config).MobileInTel1());
}

}  // namespace
}  // namespace tools::initdb
