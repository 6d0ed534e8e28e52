#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/initdb/order.h"
#include "tools/initdb/registry.h"
#include "tools/initdb/settings.h"

namespace common::config {
struct Config;
}
namespace common::dbutil {
class Session;
}

namespace tools::initdb {

/// Receives the lines the installer reports while it runs (objects it skipped).
using Notice = std::function<void(std::string_view line)>;

/// Writes a notice line to standard output ("\r" first, so that it replaces a spinner frame).
void PrintNotice(std::string_view line);

/// What one run of the installer hands to its steps.
struct Installer {
    common::dbutil::Session& db;
    const Registry& registry;
    InstallSettings settings;
    Notice notice;
    /// Receives the name of each step as it begins (may be empty).
    Notice step = {};
};

/// Reports the start of the step `name` through installer.step, when there is one.
void BeginStep(Installer& installer, std::string_view name);

/// Runs the base step, the application step and the seed step, in this order, on `db`.
/// Returns nullopt on success, else the text of the first error (the database's message);
/// what ran before the error stays. Objects of the creation order whose text this server
/// does not carry yet, and patch steps not written yet, are reported through `notice`
/// as skipped, one line each.
std::optional<std::string> RunInstaller(common::dbutil::Session& db, const common::config::Config& config,
                                        const Notice& notice = PrintNotice, const Notice& step = {});

/// The installer on the process handle (OpenOrmDBBase) with the process configuration, for
/// the -initdb dialogue: throws zucommon::util::Error with the failing step's text (also
/// the handle's own errors, such as "没有配置数据库连接").
void InstallOnProcessDb(const Notice& notice = PrintNotice, const Notice& step = {});

/// The same with an explicit registry and settings.
std::optional<std::string> RunInstaller(common::dbutil::Session& db, const Registry& registry,
                                        const InstallSettings& settings, const Notice& notice,
                                        const Notice& step = {});

/// The line reported for an object or step that is skipped.
std::string SkipNotice(std::string_view name);

/// Drops the object when it exists (procedures, functions, views, triggers) and creates it
/// from its text, each as its own batch. Throws the first error.
void CreateObject(Installer& installer, const SqlObject& object);

/// Runs the object's text through ExecTplSql with its variables, without dropping anything.
void ExecObject(Installer& installer, const SqlObject& object);

/// Runs the creators in order; objects the registry lacks are reported and skipped.
void RunCreators(Installer& installer, const std::vector<Creator>& creators);

/// Drops the creators' objects that exist, in the reverse of their order, so that an object
/// goes before the objects it uses.
void DropCreated(Installer& installer, const std::vector<Creator>& creators);

}  // namespace tools::initdb
