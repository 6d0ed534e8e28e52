/*
 * Holds the installer's catalogue of SQL objects and patch steps and turns an object's template
 * into the text that is sent. BuildRegistry adds the shared fragment files and then calls one
 * registration function per area; InstallerRegistry keeps a single filled registry for the
 * process. The Add functions throw std::logic_error on a missing file or a taken name, so such
 * mistakes show while the registry is being built. Render joins the fragments to an object's text
 * and fills it in one of two ways, depending on whether the object carries filters.
 */
#include "tools/initdb/registry.h"

#include <algorithm>
#include <stdexcept>

#include "common/dbutil/names.h"
#include "httpsrv/srvbase/template.h"
#include "services/list_filters.h"
#include "zucommon/util/json.h"

#include "tools/initdb/app/app_step.h"
#include "tools/initdb/app/customer_objects.h"
#include "tools/initdb/app/customer_returns.h"
#include "tools/initdb/app/goods_dicts.h"
#include "tools/initdb/app/goods_list.h"
#include "tools/initdb/app/goods_overview.h"
#include "tools/initdb/app/goods_price.h"
#include "tools/initdb/app/master_data.h"
#include "tools/initdb/app/money_bill_lists.h"
#include "tools/initdb/app/order_objects.h"
#include "tools/initdb/app/purchase_bills.h"
#include "tools/initdb/app/purchase_reports.h"
#include "tools/initdb/app/receipt_reports.h"
#include "tools/initdb/app/retail_reports.h"
#include "tools/initdb/app/sale_bills.h"
#include "tools/initdb/app/sale_distribute_objects.h"
#include "tools/initdb/app/shop_bill_lists.h"
#include "tools/initdb/app/shop_stock_reports.h"
#include "tools/initdb/app/stock_transfer_lists.h"
#include "tools/initdb/app/unaudit_objects.h"
#include "tools/initdb/app/users_objects.h"
#include "tools/initdb/app/wholesale_grid_reports.h"
#include "tools/initdb/app/wholesale_lists.h"
#include "tools/initdb/app/wholesale_reports.h"
#include "tools/initdb/base/base_step.h"
#include "tools/initdb/embedded_sql.h"
#include "tools/initdb/settings.h"

namespace tools::initdb {

namespace {

// Filters: every filter parameter; StatementFilters: those the result query takes as parameters.
// A term goes inside an N'…' literal of the procedure, so its quotes are doubled.
zucommon::util::JsonObject FilterData(const std::vector<services::FilterDecl>& filters) {
    // Both arrays keep the order of the declarations, so the blocks that range over them see the
    // filters in the list's order.
    zucommon::util::JsonArray all, statement;
    for (const services::FilterDecl& f : filters) {
        zucommon::util::JsonObject o;
        o["Param"] = f.param;
        o["SqlType"] = services::FilterSqlType(f);
        o["Default"] = services::FilterSqlDefault(f);
        o["When"] = services::FilterSqlWhen(f);
        const auto in_literal = [](const std::string& sql) {
            // Example: a condition a = 'x' comes out as a = ''x'', which reads as a = 'x' again
            // once the procedure's literal is evaluated.
            std::string out;
            for (const char c : sql)
                out += c == '\'' ? std::string("''") : std::string(1, c);
            return out;
        };
        o["Condition"] = in_literal(f.condition);
        o["IdColumn"] = in_literal(f.id_column);
        // A filter without its own id field or target falls back to id and @sql, so the templates
        // can use both keys without testing for them.
        o["IdField"] = f.id_field.empty() ? std::string("id") : f.id_field;
        o["Into"] = f.into.empty() ? std::string("@sql") : f.into;
        // A filter with neither a condition nor statement_arg is left out of the statement
        // parameters but stays in Filters. The object is copied here because the next line moves
        // it away.
        if (!f.condition.empty() || f.statement_arg) statement.push_back(o);
        all.push_back(std::move(o));
    }
    zucommon::util::JsonObject data;
    data["Filters"] = std::move(all);
    data["StatementFilters"] = std::move(statement);
    return data;
}

// The sets by name; a parameter a set names that the procedure's list lacks is a programming error.
zucommon::util::JsonObject FilterSetsData(const std::vector<services::FilterDecl>& filters,
                                          const std::vector<services::FilterSet>& sets) {
    zucommon::util::JsonObject out;
    for (const services::FilterSet& set : sets) {
        // Only the parameter name has to match; the set's own declaration supplies the rest, so a
        // set may give another condition for the same parameter.
        for (const services::FilterDecl& f : set.filters)
            if (std::none_of(filters.begin(), filters.end(),
                             [&](const services::FilterDecl& p) { return p.param == f.param; }))
                throw std::logic_error("filter set " + set.name + " names no parameter " + f.param);
        out[set.name] = FilterData(set.filters);
    }
    return out;
}

}  // namespace

// The returned reference stays valid while more objects are added, since std::map does not move
// its elements; that lets callers chain FilteredBy or CompletedBy on it.
SqlObject& Registry::Add(std::string name, ObjectKind kind) {
    const auto text = FindEmbeddedSql(name);
    if (!text) throw std::logic_error("no embedded .sql file for " + name);
    if (objects_.contains(name)) throw std::logic_error("SQL object registered twice: " + name);
    SqlObject object;
    // Copied, not moved: the name is still needed as the map key below.
    object.name = name;
    object.kind = kind;
    // Views, triggers and batches therefore start unencrypted, and Render fills WithEncryption
    // with an empty text for them.
    object.encrypted = kind == ObjectKind::kProcedure || kind == ObjectKind::kFunction;
    // SqlObject keeps only a view, so the embedded text has to outlive the registry.
    object.text = *text;
    return objects_.emplace(std::move(name), std::move(object)).first->second;
}

// The filters are kept by address through FilteredBy, so the vector passed in must live as long as
// the registry. With the stem "p_x" the two objects are p_x_make and p_x_list.
void Registry::AddMadeReport(const std::string& stem, const std::vector<services::FilterDecl>& filters,
                             TplVars kind) {
    // The map came in by value, so this changes the local copy, which each of the two callbacks
    // then captures for itself. Since the callback uses insert, a WithEncryption entry in it would
    // not replace the one Render has already set.
    kind["LineMake"] = stem + "_make";
    for (const char* end : {"_make", "_list"})
        Add(stem + end, ObjectKind::kProcedure)
            .FilteredBy(filters)
            .CompletedBy(
                [kind](const InstallSettings&, TplVars& vars) { vars.insert(kind.begin(), kind.end()); });
}

void Registry::AddStep(std::string name, StepFn fn) {
    // Checked first because emplace would silently keep the earlier step and drop the new one.
    if (steps_.contains(name)) throw std::logic_error("installer step registered twice: " + name);
    steps_.emplace(std::move(name), std::move(fn));
}

void Registry::AddFragments(std::string name) {
    const auto text = FindEmbeddedSql(name);
    if (!text) throw std::logic_error("no embedded .sql file for " + name);
    // Registering a file twice would define its blocks twice in every rendered text.
    if (std::find(fragment_files_.begin(), fragment_files_.end(), name) != fragment_files_.end())
        throw std::logic_error("fragments registered twice: " + name);
    fragment_files_.push_back(std::move(name));
    // The files are joined with nothing between them, and Render appends the whole to each
    // object's text.
    fragments_ += *text;
}

// Each call fills the template anew from the given settings; nothing is cached, and the registry
// stays unchanged.
std::string Registry::Render(const SqlObject& object, const InstallSettings& settings) const {
    common::dbutil::TplVars vars;
    vars["WithEncryption"] = object.encrypted ? "with encryption" : "";
    // Runs after WithEncryption is set, so a callback that assigns that key replaces the value.
    if (object.complete) object.complete(settings, vars);
    // The definitions go after the object's own text, so that the line numbers of a fill error
    // are those of its file; they write nothing themselves.
    const std::string text = std::string(object.text) + fragments_;
    // Without filters plain string variables are enough. The other path needs arrays and nested
    // objects, which TplVars cannot hold, so it builds JSON and runs the template itself.
    if (!object.filters) return common::dbutil::ParseTplSql(text, vars);
    zucommon::util::JsonObject data = FilterData(*object.filters);
    // Sets are looked at only on this path; an object with sets but no filters never gets here.
    if (object.filter_sets) data["Sets"] = FilterSetsData(*object.filters, *object.filter_sets);
    // This path does not go through ParseTplSql, so the schema names are put in by hand.
    data["RptSchemaName"] = std::string(common::dbutil::kRptSchemaName);
    data["AppSchemaName"] = common::dbutil::AppSchemaName();
    // Copied last, so a variable named like an earlier key, such as Filters or AppSchemaName,
    // replaces it.
    for (const auto& [key, value] : vars)
        data[key] = value;
    return httpsrv::srvbase::Template::Parse("sql", text)->Execute(data);
}

// Takes a string_view without building a std::string, because the map compares with std::less<>.
// The pointer refers into the registry and is null for an unknown name.
const SqlObject* Registry::Find(std::string_view name) const {
    const auto it = objects_.find(name);
    return it == objects_.end() ? nullptr : &it->second;
}

const SqlObject& Registry::Get(std::string_view name) const {
    const SqlObject* object = Find(name);
    if (!object) throw std::logic_error("SQL object not registered: " + std::string(name));
    return *object;
}

// An unknown step gives null rather than an exception, so the caller has to test the result.
const StepFn* Registry::FindStep(std::string_view name) const {
    const auto it = steps_.find(name);
    return it == steps_.end() ? nullptr : &it->second;
}

// The names come out sorted, as the map holds them; the order in which steps run is that of
// PatchOrder.
std::vector<std::string> Registry::StepNames() const {
    std::vector<std::string> names;
    for (const auto& [name, fn] : steps_)
        names.push_back(name);
    return names;
}

// Objects and steps land in sorted maps, so the order of the area calls does not show in Objects()
// or StepNames(). Render reads the fragments only when it is called.
Registry BuildRegistry() {
    Registry registry;
    registry.AddFragments("list_procedure_blocks");
    registry.AddFragments("bill_run_blocks");
    registry.AddFragments("money_column_blocks");
    // One line per area; an area's objects and patch steps live beside its own texts.
    base::RegisterBaseObjects(registry);
    app::RegisterInstallerObjects(registry);
    app::RegisterMasterDataObjects(registry);
    app::RegisterUnauditObjects(registry);
    app::RegisterSaleDistributeObjects(registry);
    app::RegisterOrderObjects(registry);
    app::RegisterGoodsPriceObjects(registry);
    app::RegisterWholesaleListObjects(registry);
    app::RegisterCustomerReturnObjects(registry);
    app::RegisterSaleOutboundObjects(registry);
    app::RegisterGoodsListObjects(registry);
    app::RegisterGoodsDictObjects(registry);
    app::RegisterCustomerObjects(registry);
    app::RegisterStockTransferObjects(registry);
    app::RegisterRetailReportObjects(registry);
    app::RegisterShopBillObjects(registry);
    app::RegisterReceiptReportObjects(registry);
    app::RegisterUserObjects(registry);
    app::RegisterPurchaseBillObjects(registry);
    app::RegisterWholesaleReportObjects(registry);
    app::RegisterWholesaleGridReportObjects(registry);
    app::RegisterPurchaseReportObjects(registry);
    app::RegisterMoneyBillObjects(registry);
    app::RegisterShopStockReportObjects(registry);
    app::RegisterGoodsOverviewObjects(registry);
    return registry;
}

const Registry& InstallerRegistry() {
    // Built on the first call, once even when several threads arrive together. If BuildRegistry
    // throws, the exception reaches the caller and the next call builds again.
    static const Registry registry = BuildRegistry();
    return registry;
}

}  // namespace tools::initdb
