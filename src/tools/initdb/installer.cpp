#include "tools/initdb/installer.h"

#include <exception>
#include <iostream>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "tools/initdb/app/app_step.h"
#include "tools/initdb/base/base_step.h"
#include "tools/initdb/data/seed.h"

namespace tools::initdb {

namespace dbutil = common::dbutil;

namespace {

std::string QualifiedName(const SqlObject& object) {
    return object.schema.empty() ? dbutil::FullFuncName(object.name) : object.schema + "." + object.name;
}

}  // namespace

void PrintNotice(std::string_view line) {
    std::cout << "\r" << line << "\r\n" << std::flush;
}

std::string SkipNotice(std::string_view name) {
    return "跳过 " + std::string(name) + " (尚未实现)";
}

void ExecObject(Installer& installer, const SqlObject& object) {
    dbutil::TplVars vars;
    vars["WithEncryption"] = object.encrypted ? "with encryption" : "";
    if (object.complete) object.complete(installer.settings, vars);
    dbutil::ExecTplSql(installer.db, object.text, vars);
}

void CreateObject(Installer& installer, const SqlObject& object) {
    const std::string name = QualifiedName(object);
    switch (object.kind) {
        case ObjectKind::kProcedure:
            dbutil::DropProc(installer.db, name);
            break;
        case ObjectKind::kFunction:
            dbutil::DropFunction(installer.db, name);
            break;
        case ObjectKind::kView:
            dbutil::DropView(installer.db, name);
            break;
        case ObjectKind::kTrigger:
            dbutil::DropTrigger(installer.db, name);
            break;
        case ObjectKind::kBatch:
            break;
    }
    ExecObject(installer, object);
}

void RunCreators(Installer& installer, const std::vector<Creator>& creators) {
    for (const Creator& creator : creators) {
        for (const std::string& name : creator.objects) {
            if (const SqlObject* object = installer.registry.Find(name)) {
                CreateObject(installer, *object);
            } else {
                installer.notice(SkipNotice(name));
            }
        }
    }
}

std::optional<std::string> RunInstaller(dbutil::Session& db, const Registry& registry,
                                        const InstallSettings& settings, const Notice& notice) {
    Installer installer{db, registry, settings, notice};
    try {
        base::InitBegin(installer);
        app::InitBegin(installer);
        data::InitData(installer);
    } catch (const std::exception& e) {
        // Nothing is rolled back: a run after the cause is mended completes the installation.
        return std::string(e.what());
    }
    return std::nullopt;
}

std::optional<std::string> RunInstaller(dbutil::Session& db, const common::config::Config& config,
                                        const Notice& notice) {
    const Registry* registry = nullptr;
    try {
        registry = &InstallerRegistry();
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return RunInstaller(db, *registry, SettingsFromConfig(config), notice);
}

void InstallOnProcessDb(const Notice& notice) {
    const common::config::Config& config = common::config::ReadConfig();
    dbutil::Db& db = dbutil::OpenOrmDBBase();
    if (const auto error = RunInstaller(db, config, notice)) throw zucommon::util::Error(*error);
}

}  // namespace tools::initdb
