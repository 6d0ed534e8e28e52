// The sales order list: p_order_list into the report cache, paged by tag.

#include <set>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/vantoq/httppost/order/post_order.h"
#include "services/data_rights.h"
#include "services/permission.h"
#include "services/price_payway.h"
#include "services/rpt_runner.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::order {

namespace {

namespace dbutil = ::common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

JsonObject Column(std::string_view field, std::string_view title, int width) {
    JsonObject c;
    c["field"] = field;
    c["title"] = title;
    c["fixedWidth"] = width;
    return c;
}

JsonObject Flagged(JsonObject c, std::string_view key, Json value) {
    c[key] = std::move(value);
    return c;
}

// The columns the list offers, in their order.
const std::vector<JsonObject>& KnownColumns() {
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

const services::RptFieldMap& ColumnMap() {
    static const services::RptFieldMap map = [] {
        services::RptFieldMap m;
        for (const JsonObject& c : KnownColumns())
            m.emplace(std::string(c.at("field").as_string()), c);
        return m;
    }();
    return map;
}

// The default columns when the request names none.
constexpr std::string_view kDefaultColumns[] = {
    "code",     "customer_code", "customer_name", "salesman_name", "bill_date",  "audit_time", "quantity",
    "amount",   "state",         "finished",      "state_text",    "cuser_code", "cuser_name", "remark"};

// What a page row may hold: the client's choice of output columns is limited to these.
const std::set<std::string, std::less<>>& PageColumns() {
    static const std::set<std::string, std::less<>> cols = {
        "id",          "code",       "state",      "finished",  "customer_code", "customer_name", "salesman_name",
        "bill_date",   "created_at", "audit_time", "quantity",  "amount",        "state_code",    "state_text",
        "print_times", "order_type", "cuser_code", "cuser_name", "remark"};
    return cols;
}

// The result table's columns that may order the list.
const std::set<std::string, std::less<>>& SortColumns() {
    static const std::set<std::string, std::less<>> cols = [] {
        std::set<std::string, std::less<>> s(PageColumns().begin(), PageColumns().end());
        s.erase("id");
        s.insert("resid");
        return s;
    }();
    return cols;
}

// A tag counts only in the form the server makes (32 lower-case hexadecimal characters).
bool IsServerTag(std::string_view tag) {
    if (tag.size() != 32) return false;
    for (char c : tag)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::vector<JsonObject> FilterDefs() {
    std::vector<JsonObject> defs;
    const std::pair<const char*, const char*> filters[] = {
        {"keywords", "string"},      {"code", "string"},        {"customer_id", "string"},
        {"salesman_id", "string"},   {"cuser_id", "string"},    {"state", "int"},
        {"created_begin", "string"}, {"created_end", "string"}, {"bill_begin", "string"},
        {"bill_end", "string"},      {"for", "string"},         {"exclude_sale_distribute_id", "string"}};
    for (const auto& [param, type] : filters) {
        JsonObject d;
        d["param"] = param;
        d["param_type"] = type;
        defs.push_back(std::move(d));
    }
    return defs;
}

// The period of `date_type` within the user's earliest day; a client's own bill_end stays when
// the period has no end.
void ApplyPeriod(JsonObject& filter, dbutil::Session& db, std::string_view user) {
    const Json* own_end = filter.if_contains("bill_end");
    const std::optional<Json> kept = own_end ? std::optional<Json>(*own_end) : std::nullopt;
    services::ApplyBillDateRange(filter, db, user);
    if (!filter.contains("bill_end") && kept) filter["bill_end"] = *kept;
}

JsonArray OrderbyJson(const std::vector<zucommon::model::RptQueryInputOrderby>& items) {
    JsonArray out;
    for (const auto& item : items) {
        JsonObject o;
        o["field"] = item.Field;
        o["name"] = item.Name;
        o["order"] = item.Order;
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace

Reply OrderList(Request& r) {
    auto in = r.Bind<zucommon::model::RptQueryInput>();
    auto& db = r.Db();
    const std::string user = r.UserID();
    const bool amounts = r.Has(kOrderListPerm, services::rule::kShowAmount);
    services::CheckRptTag(in.RptTag);
    if (!IsServerTag(in.RptTag)) in.RptTag.clear();

    std::vector<std::string> outfields;
    for (const std::string& f : in.OutFields)
        if (PageColumns().contains(f) && (amounts || f != "amount")) outfields.push_back(f);
    in.OutFields = std::move(outfields);

    services::RptQueryCall call;
    call.user_id = user;
    call.api_name = "order.list";
    call.procedure = "p_order_list";
    call.columns = &ColumnMap();
    for (std::string_view id : kDefaultColumns)
        if (amounts || id != "amount") call.default_columns.push_back(ColumnMap().find(id)->second);
    try {
        for (const std::string& payway : services::GetPaywayList(db)) {
            JsonObject c = Column(payway, payway, 100);
            c["numeric"] = true;
            call.default_columns.push_back(std::move(c));
        }
    } catch (const dbutil::DbError&) {
        // Without the pay ways the list still has its own columns.
    }
    call.filter_defs = FilterDefs();
    for (const std::string& field : SortColumns())
        call.orderby_columns.emplace(field, "a." + dbutil::QuoteIdent(field));
    call.erp_version = false;
    call.reset_on_offset_zero = false;
    call.orderby_rule = services::RptOrderbyRule::kDescOnly;
    call.honour_one_filter = true;
    call.pass_extra_json = true;
    call.timeout_seconds = services::RptCommandTimeout();
    const auto& custom = common::config::ReadConfig().custom;
    call.extra_args.push_back({custom.customer_abbrev_as_name ? "@customer_abbrev_as_name=1"
                                                              : "@customer_abbrev_as_name=0",
                               std::nullopt});
    if (custom.only_once_order_ref_by_sale_distribute)
        call.extra_args.push_back({"@exclude_ref_by_distribute=1", std::nullopt});

    const bool new_query = services::RptStartsNewQuery(in, call);
    if (new_query && !in.OneFilter) ApplyPeriod(in.Filter, db, user);
    services::RptQueryResult res = services::MssqlCommonRptQueryList(db, in, call);

    JsonObject extra = std::move(res.extra);
    extra["offset"] = in.Offset;
    if (res.reset) {
        if (!in.NoColumns) {
            extra["showSn"] = true;
            extra["allowSorting"] = true;
            extra["sortByRemote"] = true;
            extra["fixedLeftColumns"] = 2;
            extra["fixedLeftColumnsSm"] = 2;
            extra["sortedColumns"] = OrderbyJson(in.Orderby);
        }
        const auto sums = db.Query("select cast(isnull(sum(quantity), 0) as int) quantity, isnull(sum(amount), 0) "
                                   "amount from " +
                                   res.table);
        JsonObject total;
        total["quantity"] = sums.empty() ? 0 : sums[0].Int("quantity");
        if (amounts) total["amount"] = sums.empty() ? 0.0 : sums[0].Double("amount");
        extra["total"] = std::move(total);
    } else {
        // Later pages carry the paging facts only.
        extra.erase("columns");
        extra.erase("rptcount");
    }
    JsonArray rows = std::move(res.rows);
    if (!amounts)
        for (Json& row : rows)
            if (row.is_object()) row.as_object().erase("amount");
    return Reply::Ok(rows, extra);
}

}  // namespace httpsrv::vantoq::httppost::order
