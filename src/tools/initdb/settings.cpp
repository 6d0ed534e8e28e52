/*
 * Reduces the loaded configuration to the few values the installer needs, keeping the
 * InstallSettings defaults where the configuration is silent.
 */
#include "tools/initdb/settings.h"

#include "common/config/config.h"

namespace tools::initdb {

namespace {

// The two settings of v_goods are read when the configuration record has them.
template <class Custom>
bool AvatarUrlAddTs(const Custom& custom) {
    // The untaken branch is dropped at compile time only because Custom is a template parameter;
    // in an ordinary function a missing member would not compile.
    if constexpr (requires { custom.avatar_url_add_ts; }) {
        return custom.avatar_url_add_ts;
    } else {
        return false;
    }
}

template <class Custom>
std::string GoodsSupplierGoodsCodeField(const Custom& custom) {
    if constexpr (requires { custom.goods_supplier_goods_code_field; }) {
        return custom.goods_supplier_goods_code_field;
    } else {
        return {};
    }
}

}  // namespace

InstallSettings SettingsFromConfig(const common::config::Config& config) {
    InstallSettings settings;
    if (!config.database.schema.empty()) settings.app_schema = config.database.schema;
    // An explicit version wins over the version635 flag. With neither, erp_version stays empty and
    // MobileInTel1() is false.
    if (!config.custom.erp_version.empty()) {
        settings.erp_version = config.custom.erp_version;
    } else if (config.custom.version635) {
        settings.erp_version = "635";
    }
    settings.avatar_url_add_ts = AvatarUrlAddTs(config.custom);
    settings.goods_supplier_goods_code_field = GoodsSupplierGoodsCodeField(config.custom);
    return settings;
}

}  // namespace tools::initdb
