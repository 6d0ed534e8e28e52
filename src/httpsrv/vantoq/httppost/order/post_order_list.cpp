// The sales order list: p_order_list into the report cache, paged by tag.

#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/order/post_order.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/permission.h"
#include "services/price_payway.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::order {

namespace {

namespace dbutil = ::common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// Always sets fixedWidth, so a column that should stretch has to be built by hand, as remark is in
// KnownColumns.
JsonObject Column(std::string_view field, std::string_view title, int width) {
    JsonObject c;
    c["field"] = field;
    c["title"] = title;
    c["fixedWidth"] = width;
    return c;
}

// Takes the object by value and hands it back, so it can wrap Column inside a single push_back.
JsonObject Flagged(JsonObject c, std::string_view key, Json value) {
    c[key] = std::move(value);
    return c;
}

// The columns the list offers, in their order.
const std::vector<JsonObject>& KnownColumns() {
    // Built once, on the first call, and shared read-only by later requests; the language makes
    // this first initialization thread-safe.
    static const std::vector<JsonObject> columns = [] {
        std::vector<JsonObject> c;
        c.push_back(Column("code", "单据编号", 120));
        c.push_back(Column("salesman_name", "销售员", 100));
        c.push_back(Column("customer_code", "客户编号", 100));
        c.push_back(Column("customer_name", "客户名称", 120));
        c.push_back(Column("bill_date", "单据日期", 120));
        c.push_back(Column("audit_time", "审核时间", 150));
        c.push_back(Flagged(Column("quantity", "数量", 90), "numeric", true));
        c.push_back(Flagged(Column("amount", "金额", 100), "numeric", true));
        c.push_back(Flagged(Column("state", "已审核", 90), "cellType", "check"));
        c.push_back(Flagged(Column("finished", "已完成", 90), "cellType", "check"));
        c.push_back(Column("state_text", "单据状态", 100));
        c.push_back(Column("cuser_code", "制单人编号", 110));
        c.push_back(Column("cuser_name", "制单人姓名", 110));
        // The last column gets a minimum width and a fill mode instead of fixedWidth, which is why
        // Column is not used here.
        JsonObject remark;
        remark["field"] = "remark";
        remark["title"] = "备注";
        remark["minimumWidth"] = 150;
        remark["cwmode"] = "lastColumnFill";
        c.push_back(std::move(remark));
        return c;
    }();
    return columns;
}

// Indexes KnownColumns by each column's own field id. emplace keeps the first entry, so a field
// listed twice would silently lose its second definition.
const services::RptFieldMap& ColumnMap() {
    static const services::RptFieldMap map = [] {
        services::RptFieldMap m;
        for (const JsonObject& c : KnownColumns())
            m.emplace(std::string(c.at("field").as_string()), c);
        return m;
    }();
    return map;
}

// The pay ways, one column each, after the default columns.
std::vector<services::RptFieldDef> PaywayColumns(dbutil::Session& db) {
    // The pay way's name serves as both field id and title. The list is fetched before the loop
    // body runs, so a DbError leaves the result empty rather than half filled; other exceptions
    // still reach the caller.
    std::vector<services::RptFieldDef> out;
    try {
        for (const std::string& payway : services::GetPaywayList(db)) {
            JsonObject c = Column(payway, payway, 100);
            c["numeric"] = true;
            out.push_back(std::move(c));
        }
    } catch (const dbutil::DbError&) {
        // Without the pay ways the list still has its own columns.
    }
    return out;
}

// OrderListDef stores this function, not its result, so the configuration switch is read when the
// arguments are asked for instead of being frozen into the static definition. The argument carries
// its value in its text, hence nullopt for the bound value.
std::vector<services::RptProcArg> OrderListArgs(const services::ListArgsFor&) {
    if (common::config::ReadConfig().custom.only_once_order_ref_by_sale_distribute)
        return {{"@exclude_ref_by_distribute=1", std::nullopt}};
    return {};
}

// One static definition serves all requests, so nothing specific to a user may be stored in it;
// what varies comes from the args and more_default_columns callbacks. The amount column is absent
// from default_items and named under .amount together with its permission id, so a new money
// column belongs there too. The extra sort_columns are names that KnownColumns does not offer. In
// the totals, isnull turns the NULL that sum gives over no rows into 0.
const services::ListDef& OrderListDef() {
    static const services::ListDef def{
        .api_name = "order.list",
        .procedure = "p_order_list",
        .columns = ColumnMap(),
        .default_items = {"code", "customer_code", "customer_name", "salesman_name", "bill_date",
                          "audit_time", "quantity", "state", "finished", "state_text", "cuser_code",
                          "cuser_name", "remark"},
        .filters = services::OrderListFilters(),
        // What a page row may hold.
        .page_columns = {"id", "code", "state", "finished", "customer_code", "customer_name", "salesman_name",
                         "bill_date", "created_at", "audit_time", "quantity", "amount", "state_code",
                         "state_text", "print_times", "order_type", "cuser_code", "cuser_name", "remark"},
        .erp_version = false,
        .bill_list = true,
        .sort_by_any_column = true,
        .sort_columns = {"resid", "created_at", "state_code", "print_times", "order_type"},
        .customer_abbrev_arg = true,
        .args = OrderListArgs,
        .more_default_columns = PaywayColumns,
        .amount = {.perm_ids = {std::string(kOrderListPerm)},
                   .items = {"amount"},
                   .items_after = "quantity",
                   .money_fields = {"amount"}},
        .totals = {{"quantity", "cast(isnull(sum(quantity), 0) as int)", false},
                   {"amount", "isnull(sum(amount), 0)", true}}};
    return def;
}

}  // namespace

// Hands over only the shared definition; no request data is bound here, unlike in the lists that
// build a ListDef for each call.
Reply OrderList(Request& r) {
    return ListReply(r, OrderListDef());
}

}  // namespace httpsrv::vantoq::httppost::order
