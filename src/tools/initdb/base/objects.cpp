#include "tools/initdb/base/base_step.h"
#include "tools/initdb/registry.h"
#include "tools/initdb/settings.h"

namespace tools::initdb::base {

namespace {

// Application tables with a static_file_id column, in the order they are created.
constexpr std::string_view kStaticFileTables[] = {
    "ztuser", "shop", "customer", "goods", "goods_color_image", "supplier", "warehouse", "brand", "salesman",
};

void CompleteIsUsedStaticFile(const InstallSettings& settings, TplVars& vars) {
    std::string checks;
    for (const std::string_view table : kStaticFileTables) {
        checks += "    if exists (select 1 from " + settings.app_schema + "." + std::string(table) +
                  " where static_file_id = @fileId)\n        return 1\n";
    }
    vars["StaticFileChecks"] = checks;
}

}  // namespace

void RegisterBaseObjects(Registry& registry) {
    // ExistView and ExistColumn call it as dbo.f_current_database whatever the application schema.
    registry.AddFunction("f_current_database").InSchema("dbo");
    registry.AddProcedure("p_clearrptdata");
    registry.AddProcedure("p_cleardata");
    registry.AddFunction("f_is_used_static_file").CompletedBy(CompleteIsUsedStaticFile);
    registry.AddFunction("f_url_add_timestamp");
}

}  // namespace tools::initdb::base
