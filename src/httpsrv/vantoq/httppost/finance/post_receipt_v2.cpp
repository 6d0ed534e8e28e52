/*
 * Serves the second receipt grid: rows, filter form, row UI and output all run from one
 * ReceiptGridDef(). The hooks in that definition add what is special to receipts: pay-way columns,
 * totals and the hiding of amounts. They share one piece of state, the definition's `sums`:
 * AmountRight empties it for a user who may not see amounts, and the later hooks take an empty
 * `sums` as the sign to leave amounts out. AmountRight therefore has to run before them.
 */
#include "httpsrv/vantoq/httppost/finance/post_receipt_v2.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"
#include "services/permission.h"
#include "services/report_def.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::finance {
namespace {

using services::ReportColumn;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

bool Shown(const std::vector<std::string>& items, std::string_view id) {
    return std::find(items.begin(), items.end(), id) != items.end();
}

// Points into run.extra, so appending through it changes the reply itself. Null when there is no
// "columns" entry or it is not an array, which callers must allow for.
JsonArray* Columns(services::ReportRunFor& run) {
    Json* c = run.extra->if_contains("columns");
    return c != nullptr && c->is_array() ? &c->as_array() : nullptr;
}

// Without the amount right the entry's sums are cleared: no totals and no pay-way columns then.
void AmountRight(common::dbutil::Session& db, std::string_view user_id, zucommon::model::RptQueryInput&,
                 services::ReportDef& def) {
    // An administrator keeps the sums even where the right itself is not granted.
    const auto check = services::HasPermission(db, user_id, def.module, services::rule::kShowAmount);
    if (!(check.granted || check.admin)) def.sums.clear();
}

// The pay-way columns hold amounts.
void DropPaywaysWithoutAmount(services::ReportRunFor& run, JsonArray& rows) {
    // Filled sums mean that amounts may be seen, so the rows stay as they are.
    if (!run.def.sums.empty()) return;
    for (Json& row : rows) {
        if (!row.is_object()) continue;
        JsonObject& o = row.as_object();
        for (auto it = o.begin(); it != o.end();) {
            const std::string_view key = it->key();
            // The length test demands at least one character between the two three-character
            // marks: "_m_12_m_" is dropped, while "_m__m_" stays.
            const bool payway = key.size() > 6 && key.starts_with("_m_") && key.ends_with("_m_");
            // After an erase the returned position already holds the next entry to test; stepping
            // on as well would skip it.
            it = payway ? o.erase(it) : it + 1;
        }
    }
}

// With the amount right: the sum of the amount and of each pay way, whose columns follow the others.
void ReceiptSums(services::ReportRunFor& run) {
    if (run.def.sums.empty()) return;
    std::string terms;
    if (Shown(run.items, "amount")) terms = "sum(amount) amount";
    if (Shown(run.items, "payway")) services::AddPaywaySums(run, terms, Columns(run));
    // With neither amount nor pay ways to add up there is nothing to select, and an empty select
    // list would not be valid SQL.
    if (terms.empty()) return;
    // The select has no where clause, so the totals cover the whole of run.table and not just one
    // page.
    auto rows = common::dbutil::BaseSQLRows2JsonArray(run.db.Query("select " + terms + " from " + run.table));
    if (!rows.empty()) (*run.extra)["total"] = std::move(rows[0]);
}

// A picker shows the bill number even when the client's items leave it out.
void GridFirstPage(services::ReportRunFor& run) {
    // The code column is added before ReceiptSums runs, so it stands ahead of the pay-way columns.
    // `at` throws if the definition has no "code" column, so that one must stay in the list.
    if (services::ReportSelectMode(run.in) && !Shown(run.items, "code"))
        if (JsonArray* columns = Columns(run)) columns->push_back(run.def.list.columns.at("code"));
    ReceiptSums(run);
}

}  // namespace

const services::ReportDef& ReceiptGridDef() {
    static const services::ReportDef def = [] {
        services::RptFieldDef remark = ReportColumn("remark", "备注", 0);
        remark["minimumWidth"] = 150;
        remark["cwmode"] = "lastColumnFill";
        const std::vector<services::RptFieldDef> columns = {
            ReportColumn("code", "单据编号", 120),
            ReportColumn("manual_code", "手工单号", 120),
            ReportColumn("salesman_name", "销售员", 100),
            ReportColumn("customer_code", "客户编号", 100),
            ReportColumn("customer_name", "客户名称", 120),
            ReportColumn("bill_date", "单据日期", 120),
            ReportColumn("amount", "金额", 100, {.numeric = true, .lt0 = true}),
            ReportColumn("payway", "付款方式", 120),
            services::CheckColumn("state", "已审核", "审核状态"),
            ReportColumn("created_at", "录入日期", 150),
            ReportColumn("audited_at", "审核日期", 150),
            remark};
        services::ReportDef d;
        d.list.api_name = "receipt_v2.list";
        d.list.procedure = "p_receipt_v2_list";
        d.list.refuse_malformed_tag = true;
        d.list.columns = services::ColumnMap(columns);
        d.list.default_items = services::ColumnIds(columns);
        d.list.filters = services::ReceiptGridListFilters();
        // AmountRight checks the show-amount right against this module, so changing it moves that
        // check too.
        d.module = "receipt";
        d.trims = {{std::string(services::rule::kShowAmount), {"amount"}}};
        // Has to start out filled: an empty list here would hide totals and pay ways from
        // everyone.
        d.sums = {"amount"};
        // Row actions test the number and the state, shown or not.
        d.bare_columns = {"code", "state"};
        d.arg_builders = {services::ForSelectArg};
        d.prepare_for = AmountRight;
        d.first_page = GridFirstPage;
        d.page_rows = DropPaywaysWithoutAmount;
        d.layout = {.fixed_left = 2, .fixed_left_sm = 1};
        // The shared totals are off because ReceiptSums writes the "total" entry itself.
        d.totals.kind = services::ReportTotalKind::kNone;
        using services::FilterItem;
        d.base_items = {FilterItem("code", "", "单据编号"),
                        FilterItem("manual_code", "", "手工单号"),
                        services::StateMenuItem("state", "审核状态", "未审核", "已审核"),
                        FilterItem("bill_begin", "date", "单据开始日期"),
                        FilterItem("bill_end", "date", "单据截止日期"),
                        FilterItem("created_begin", "date", "录入开始日期"),
                        FilterItem("created_end", "date", "录入截止日期"),
                        FilterItem("audited_begin", "date", "审核开始日期"),
                        FilterItem("audited_end", "date", "审核截止日期")};
        d.selectors = {
            services::Selector("customers", "客户", "customer.some",
                               {.auto_query = false, .display_fields = {"id", "name"}}),
            services::Selector("salesmans", "销售员", "pf_salesman.some", {.empty_option = true}),
            services::Selector("payways", "支付方式", "payway.some?for=receipt", {.empty_option = true})};
        d.ui.footer = services::ReportFooter::kNone;
        d.ui.item_nontap = false;
        // Only receipts not audited yet can be deleted.
        d.ui.delete_rule = services::rule::kDel;
        d.ui.delete_condition["state"] = 0;
        return d;
    }();
    return def;
}

Reply ReceiptV2List(Request& r) {
    return ReportList(r, ReceiptGridDef());
}

Reply ReceiptFilterV2Get(Request& r) {
    return ReportFilter(r, ReceiptGridDef());
}

Reply ReceiptUIV2Get(Request& r) {
    return ReportUI(r, ReceiptGridDef());
}

// Answers JSON null without looking at the request.
Reply ReceiptDetailUIV2Get(Request&) {
    return Reply::Ok(Json(nullptr));
}

Reply ReceiptV2Output(Request& r) {
    return ReportOutput(r, ReceiptGridDef());
}

}  // namespace httpsrv::vantoq::httppost::finance
