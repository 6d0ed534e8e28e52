#include "tools/initdb/registry.h"

#include <stdexcept>

#include "tools/initdb/app/app_step.h"
#include "tools/initdb/app/customer_returns.h"
#include "tools/initdb/app/goods_price.h"
#include "tools/initdb/app/master_data.h"
#include "tools/initdb/app/order_objects.h"
#include "tools/initdb/app/sale_bills.h"
#include "tools/initdb/app/sale_distribute_objects.h"
#include "tools/initdb/app/unaudit_objects.h"
#include "tools/initdb/base/base_step.h"
#include "tools/initdb/embedded_sql.h"

namespace tools::initdb {

SqlObject& Registry::Add(std::string name, ObjectKind kind) {
    const auto text = FindEmbeddedSql(name);
    if (!text) throw std::logic_error("no embedded .sql file for " + name);
    if (objects_.contains(name)) throw std::logic_error("SQL object registered twice: " + name);
    SqlObject object;
    object.name = name;
    object.kind = kind;
    object.encrypted = kind == ObjectKind::kProcedure || kind == ObjectKind::kFunction;
    object.text = *text;
    return objects_.emplace(std::move(name), std::move(object)).first->second;
}

void Registry::AddStep(std::string name, StepFn fn) {
    if (steps_.contains(name)) throw std::logic_error("installer step registered twice: " + name);
    steps_.emplace(std::move(name), std::move(fn));
}

const SqlObject* Registry::Find(std::string_view name) const {
    const auto it = objects_.find(name);
    return it == objects_.end() ? nullptr : &it->second;
}

const SqlObject& Registry::Get(std::string_view name) const {
    const SqlObject* object = Find(name);
    if (!object) throw std::logic_error("SQL object not registered: " + std::string(name));
    return *object;
}

const StepFn* Registry::FindStep(std::string_view name) const {
    const auto it = steps_.find(name);
    return it == steps_.end() ? nullptr : &it->second;
}

std::vector<std::string> Registry::StepNames() const {
    std::vector<std::string> names;
    for (const auto& [name, fn] : steps_)
        names.push_back(name);
    return names;
}

Registry BuildRegistry() {
    Registry registry;
    // One line per area; an area's objects and patch steps live beside its own texts.
    base::RegisterBaseObjects(registry);
    app::RegisterInstallerObjects(registry);
    app::RegisterMasterDataObjects(registry);
    app::RegisterSaleDistributeObjects(registry);
    app::RegisterSaleOutboundObjects(registry);
    app::RegisterOrderObjects(registry);
    app::RegisterCustomerReturnObjects(registry);
    app::RegisterUnauditObjects(registry);
    app::RegisterGoodsPriceObjects(registry);
    return registry;
}

const Registry& InstallerRegistry() {
    static const Registry registry = BuildRegistry();
    return registry;
}

}  // namespace tools::initdb
