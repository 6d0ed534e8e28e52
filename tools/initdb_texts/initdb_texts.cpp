// initdb_texts: writes every text the installer sends, one file per object (<name>.sql), into a
// folder, as -initdb would fill it for the given settings. Two runs compared file by file show
// what a change to the texts or their shared blocks does to what reaches the database.
//
//   initdb_texts [--schema NAME] [--erp-version V] [--avatar-url-add-ts] [--goods-code-field F] DIR

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "common/dbutil/names.h"
#include "tools/initdb/registry.h"
#include "tools/initdb/settings.h"

int main(int argc, char** argv) {
    tools::initdb::InstallSettings settings;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--schema" && has_value) {
            settings.app_schema = argv[++i];
        } else if (arg == "--erp-version" && has_value) {
            settings.erp_version = argv[++i];
        } else if (arg == "--goods-code-field" && has_value) {
            settings.goods_supplier_goods_code_field = argv[++i];
        } else if (arg == "--avatar-url-add-ts") {
            settings.avatar_url_add_ts = true;
        } else if (dir.empty() && !arg.starts_with("--")) {
            dir = arg;
        } else {
            dir.clear();
            break;
        }
    }
    if (dir.empty()) {
        std::cerr << "usage: initdb_texts [--schema NAME] [--erp-version V] [--avatar-url-add-ts] "
                     "[--goods-code-field F] DIR\n";
        return 2;
    }
    common::dbutil::SetAppSchemaForTest(settings.app_schema);
    std::filesystem::create_directories(dir);
    const auto& registry = tools::initdb::InstallerRegistry();
    int failed = 0;
    for (const auto& [name, object] : registry.Objects()) {
        try {
            std::ofstream(std::filesystem::path(dir) / (name + ".sql"), std::ios::binary)
                << registry.Render(object, settings);
        } catch (const std::exception& e) {
            std::cerr << name << ": " << e.what() << '\n';
            ++failed;
        }
    }
    std::cout << registry.Objects().size() - failed << " texts written to " << dir << '\n';
    return failed == 0 ? 0 : 1;
}
