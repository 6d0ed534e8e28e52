// The first-generation list of purchase orders: p_purchase_list into the report cache, paged by
// tag, with its arguments on every page.

#include <string>

#include "httpsrv/vantoq/httppost/purchase/post_purchase.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::purchase {
namespace {

using zucommon::util::Json;
using zucommon::util::JsonObject;

// Builds one column description: the field and title first, then the extra properties, which would
// replace an earlier one of the same name. For "quantity" the result is field "quantity", title
// "数量", numeric true and fixedWidth 90, stored under the key "quantity".
void Put(services::RptFieldMap& map, std::string_view field, std::string_view title,
         std::initializer_list<std::pair<std::string_view, Json>> more) {
    JsonObject c;
    c["field"] = field;
    c["title"] = title;
    for (const auto& [key, value] : more)
        c[key] = value;
    map.emplace(std::string(field), std::move(c));
}

// Built once, on the first call, and then shared by reference. The amount column is described here
// although the default items of ListDef leave it out; the amount block there names it separately.
const services::RptFieldMap& Columns() {
    static const services::RptFieldMap map = [] {
        services::RptFieldMap m;
        Put(m, "code", "单据编号", {{"fixedWidth", 120}});
        Put(m, "manual_code", "手工单号", {{"fixedWidth", 120}});
        Put(m, "supplier_code", "供应商编号", {{"fixedWidth", 120}});
        Put(m, "supplier_name", "供应商名称", {{"fixedWidth", 120}});
        Put(m, "bill_date", "单据日期", {{"fixedWidth", 120}});
        Put(m, "audit_time", "审核时间", {{"fixedWidth", 150}});
        Put(m, "quantity", "数量", {{"numeric", true}, {"fixedWidth", 90}});
        Put(m, "amount", "金额", {{"numeric", true}, {"fixedWidth", 100}});
        Put(m, "state", "已审核", {{"cellType", "check"}, {"fixedWidth", 90}});
        Put(m, "finished", "已完成", {{"cellType", "check"}, {"fixedWidth", 90}});
        // The remark has no fixed width: it starts from a minimum of 150 and, as the last column,
        // fills the space that is left.
        Put(m, "remark", "备注", {{"minimumWidth", 150}, {"cwmode", "lastColumnFill"}});
        return m;
    }();
    return map;
}

// The list itself names no right; the one right named here, purchase_list, sits in the amount
// block, which puts the amount after the quantity. The page columns also hold fields that
// Columns() does not describe, such as rptid and state_code. In the totals, isnull turns the null
// that sum gives over no rows into 0. Designated initializers must keep the order in which the
// struct declares its members, so a new entry has to go in its declared place.
const services::ListDef& ListDef() {
    static const services::ListDef def{
        .api_name = "purchase.list",
        .procedure = "p_purchase_list",
        .perm_id = "",
        .columns = Columns(),
        .default_items = {"code", "manual_code", "supplier_code", "supplier_name", "bill_date", "audit_time",
                          "quantity", "state", "finished", "remark"},
        .filters = services::PurchaseListFilters(),
        .mode = services::ListMode::kFirstGeneration,
        .page_columns = {"rptid", "id", "ordidx", "code", "manual_code", "state", "finished", "supplier_code",
                         "supplier_name", "bill_date", "created_at", "audit_time", "quantity", "amount",
                         "state_code", "state_text", "print_times", "remark"},
        .args_every_page = true,
        .period = services::ListPeriod::kBill,
        .first_generation_erp_version = true,
        .amount = {.perm_ids = {"purchase_list"},
                   .items = {"amount"},
                   .items_after = "quantity",
                   .money_fields = {"amount"}},
        .totals = {{"rptcount", "count(*)", false},
                   {"quantity", "cast(isnull(sum(quantity), 0) as int)", false},
                   {"amount", "isnull(sum(amount), 0)", true}},
        .totals_with_rows_only = true,
        .grid =
            services::ListGrid{
                .allow_sorting = true, .sort_by_remote = true, .sorted = services::ListGrid::Sorted::kAsSent},
        .first_page_only = {"columns"},
    };
    return def;
}

}  // namespace

// The first request builds the definition. Initialization of a local static is thread-safe, so
// simultaneous first requests still build it once, and later ones only read it.
Reply PurchaseList(Request& r) {
    return ListReply(r, ListDef());
}

}  // namespace httpsrv::vantoq::httppost::purchase
