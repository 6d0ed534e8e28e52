#include "tools/initdb/app/app_step.h"

#include "common/dbutil/names.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/order.h"
#include "tools/initdb/tables.h"

namespace tools::initdb::app {

namespace {

void InitTable(Installer& installer) {
    for (const auto& table : AppTables())
        common::dbutil::CreateTable(installer.db, *table);
}

// The patches come before the procedures and views, which rely on the columns they add.
void InitBeforeFuncPatch(Installer& installer) {
    for (const std::string& name : PatchOrder()) {
        if (const StepFn* step = installer.registry.FindStep(name)) {
            (*step)(installer);
        } else {
            installer.notice(SkipNotice(name));
        }
    }
}

}  // namespace

void InitBegin(Installer& installer) {
    BeginStep(installer, "应用表");
    InitTable(installer);
    BeginStep(installer, "ERP表补丁");
    InitBeforeFuncPatch(installer);
    BeginStep(installer, "函数与存储过程");
    // The views of an earlier run go first, dependants before what they use: some servers refuse
    // to drop a function or view that a view names (SQL Server lets it go and the view waits for
    // its re-creation). The view step below makes every one again.
    DropCreated(installer, ViewCreationOrder());
    RunCreators(installer, FuncCreationOrder());
    // Views last: unlike procedures they need every table and column they name at creation.
    BeginStep(installer, "视图");
    RunCreators(installer, ViewCreationOrder());
}

}  // namespace tools::initdb::app
