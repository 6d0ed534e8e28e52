#pragma once

#include <string>

namespace common::config {
struct Config;
}

namespace tools::initdb {

/// What the installer takes from the configuration, read once per run.
struct InstallSettings {
    std::string app_schema = "dbo";  // database.schema, dbo when it is empty
    std::string erp_version;         // the ERP generation: "635", "820" or a newer one
    bool avatar_url_add_ts = false;
    std::string goods_supplier_goods_code_field;

    /// The ERP generations 635 and 820 have no Customer.mobile and keep the mobile number in tel1.
    bool MobileInTel1() const { return erp_version == "635" || erp_version == "820"; }
};

InstallSettings SettingsFromConfig(const common::config::Config& config);

}  // namespace tools::initdb
