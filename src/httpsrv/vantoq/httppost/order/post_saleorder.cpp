/*
 * Serves the sale order routes: a list over p_saleorder_list with its filter form, row layout and
 * column chooser, plus thin wrappers for the single-order operations. Columns, default output ids
 * and sums are fixed tables built once per process. The list, layout and chooser take their ids
 * from one function that removes the amount column for users without the right, so a change there
 * reaches all three. The wrappers hand the request to the bodies shared with the order routes and
 * pass this package's permission module.
 */
#include "httpsrv/vantoq/httppost/order/post_saleorder.h"

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/order/post_order.h"
#include "httpsrv/vantoq/httppost/order/server_list.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/list_filters.h"
#include "services/list_ui.h"
#include "services/permission.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::order {
namespace {

using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// Keyed by field id, so the order of the put calls carries no meaning; SaleorderOutColumnIds gives
// the order. The id is copied out before def is moved into the map.
const services::RptFieldMap& SaleorderColumns() {
    static const services::RptFieldMap columns = [] {
        services::RptFieldMap m;
        const auto put = [&](services::RptFieldDef def) {
            const std::string id(def.at("field").as_string());
            m[id] = std::move(def);
        };
        put(ColumnDef("code", "单据编号", 120));
        put(ColumnDef("manual_code", "手工单号", 120));
        put(ColumnDef("customer_code", "客户编号", 120));
        put(ColumnDef("customer_abbrev", "客户简称", 120));
        put(ColumnDef("bill_date", "单据日期", 120));
        put(ColumnDef("created_at", "录入日期", 150));
        put(ColumnDef("audited_at", "审核日期", 150));
        put(FigureDef("quantity", "总数量", 90));
        put(FigureDef("amount", "总金额", 100));
        // The label differs from the title: the title reads as a yes/no heading for the check
        // cell, while the label names the state itself. finish_state below follows the same
        // pattern.
        auto state = ColumnDef("state", "已审核", 90);
        state["cellType"] = "check";
        state["label"] = "审核状态";
        put(std::move(state));
        put(ColumnDef("mode", "订货方式", 120));
        auto finish = ColumnDef("finish_state", "已完成", 90);
        finish["cellType"] = "check";
        finish["label"] = "完成状态";
        put(std::move(finish));
        auto remark = ColumnDef("remark", "备注", 0);
        remark["minimumWidth"] = 150;
        remark["cwmode"] = "lastColumnFill";
        put(std::move(remark));
        put(ColumnDef("type", "订货类型", 90));
        return m;
    }();
    return columns;
}

// Default columns in output order. Each id must exist in SaleorderColumns; adding a column means
// changing both tables.
const std::vector<std::string>& SaleorderOutColumnIds() {
    static const std::vector<std::string> ids = {
        "code", "manual_code", "customer_code", "customer_abbrev", "bill_date", "quantity",     "amount",
        "type", "mode",        "created_at",    "audited_at",      "state",     "finish_state", "remark"};
    return ids;
}

// Both ids are also columns of the list. This table goes to the list definition and to the footer,
// which keeps their totals in step.
const SumFields& SaleorderSumFields() {
    static const SumFields sums = {{"quantity", ""}, {"amount", ""}};
    return sums;
}

}  // namespace

// Works on a copy of the static ids. The column is dropped only when the user neither holds
// show_amount nor is an administrator. The match is on the exact id, so a second money column
// would need its own erase here.
std::vector<std::string> SaleorderGetSaleorderOutColumnIds(::common::dbutil::Session& db,
                                                           std::string_view user_id) {
    const auto check = services::HasPermission(db, user_id, kSaleorderModule, services::rule::kShowAmount);
    std::vector<std::string> ids = SaleorderOutColumnIds();
    if (!check.granted && !check.admin) std::erase(ids, "amount");
    return ids;
}

namespace {

// Supplies the bill date range as procedure arguments. The entry and audit dates are not part of
// it; the form offers those as separate begin and end items.
std::vector<services::RptProcArg> SaleorderListArgs(const services::ListArgsFor& call) {
    return DateRangeArgs(call.in, "@bill_begin", "@bill_end");
}

}  // namespace

// Bound names are dropped from the input first, using the same pair that SaleorderListArgs later
// fills, and only then is the input passed on. The definition is local to the call since its
// output ids vary with the user's rights.
Reply SaleorderList(Request& r) {
    auto in = r.Bind<zucommon::model::RptQueryInput>();
    DropRangeBoundDays(in, "bill_begin", "bill_end");
    services::ListDef def = ServerListDef("saleorder.list", "p_saleorder_list", SaleorderColumns(),
                                          SaleorderGetSaleorderOutColumnIds(r.Db(), r.UserID()),
                                          services::SaleorderListFilters(), SaleorderSumFields(), 2, 1);
    // Row actions test the code and both states, shown or not.
    def.raw_carried = {"code", "state", "finish_state"};
    def.args = SaleorderListArgs;
    return ListReply(r, in, def);
}

// Builds the filter form only; it runs no query for the list itself. The item names form a
// contract with the list's filters, so they should be changed together with SaleorderListFilters.
Reply SaleorderFilterGet(Request& r) {
    using zucommon::model::WidgetItem;
    std::vector<WidgetItem> base;
    WidgetItem range = Item("date_range", "MySelectDateRangeField", "日期", false);
    range.Value = 0;
    base.push_back(std::move(range));
    base.push_back(Item("code", "", "订货单号", true));
    base.push_back(Item("manual_code", "", "手工单号", true));
    WidgetItem state = Item("state", "menu", "审核状态", true, true);
    state.Items = StateMenu("未审核", "已审核");
    base.push_back(std::move(state));
    WidgetItem finish = Item("finish_state", "menu", "完成状态", true, true);
    finish.Items = StateMenu("未完成", "已完成");
    base.push_back(std::move(finish));
    // Entry and audit dates are four independent optional-looking items rather than ranges, so
    // each bound has its own key.
    base.push_back(Item("created_begin", "date", "录入开始日期", true));
    base.push_back(Item("created_end", "date", "录入截止日期", true));
    base.push_back(Item("audited_begin", "date", "审核开始日期", true));
    base.push_back(Item("audited_end", "date", "审核截止日期", true));

    std::vector<zucommon::model::FilterWidget> pickers;
    pickers.push_back(OrderTypesPicker());
    pickers.push_back(Picker("modes", "订货方式", "mode.some", false, false, false, {"id", "name"}));
    pickers.push_back(Picker("salesmans", "销售员", "pf_salesman.some", true, true, true));
    pickers.push_back(
        Picker("customers", "客户", "customer.some?opnmodetype=4", false, false, false, {"id", "abbrev"}));
    AddPlacePickers(pickers);
    pickers.push_back(Picker("goodses", "货号", "goods.some", false, false, false, {"id", "name"}));
    AddGoodsBasePickers(pickers);
    return FilterFormReply(r, base, pickers);
}

// Composes the layout from the columns the user may see, then adds the delete actions according to
// a separate right. The amount right and the delete right are looked up independently, so a user
// can have one without the other.
Reply SaleorderUIGet(Request& r) {
    const std::vector<std::string> outitems = OutitemsParam(r);
    auto& db = r.Db();
    // Looked up under the saleorder module, the same module that SaleorderDel passes to the shared
    // body.
    const auto del =
        services::HasPermissions(db, r.UserID(), kSaleorderModule, {std::string(services::rule::kDel)});
    const std::vector<std::string> allowed = SaleorderGetSaleorderOutColumnIds(db, r.UserID());
    const auto ui = services::DefaultCommonUIV2GetBase(r.Http(), SaleorderColumns(), allowed, false, true,
                                                       true, true, false, false);
    JsonObject data = ui.descriptor;
    data["footerWidget"] = FooterWidget(SaleorderColumns(), SaleorderSumFields(), outitems);
    data["replaceWhenDetailBack"] = false;
    data["reloadWhenDetailBack"] = false;
    if (del.granted || del.admin) {
        // Only unaudited orders can be deleted.
        JsonObject unaudited;
        // One condition object is used for both the slide action and the column action, so the two
        // are offered for the same rows: those whose state is 0. The list carries state in
        // raw_carried, which keeps it available even when the column is hidden.
        unaudited["state"] = 0;
        JsonObject slide;
        slide["label"] = "删除";
        slide["type"] = "delete";
        slide["condition"] = unaudited;
        data["endSlidables"] = JsonArray{slide};
        JsonObject action;
        action["id"] = "delete";
        action["label"] = "删除";
        action["condition"] = unaudited;
        data["columnActions"] = JsonArray{action};
    } else {
        // The keys are written as null instead of being left out, so the reply has the same shape
        // for all users and any value already in the descriptor is overwritten.
        data["endSlidables"] = nullptr;
        data["columnActions"] = nullptr;
    }
    // Icons are hidden when the layout has at most one row: a size of 0 or 1 gives true, 2 gives
    // false.
    data["slidableHideIcon"] = ui.rows.size() <= 1;
    data["slidableHideLabel"] = false;
    data["columnActionsWidth"] = 60.0;
    data["cache"] = true;
    return Reply::Ok(data);
}

// Limits the choice to the user's permitted ids, matching what SaleorderList can output.
Reply SaleorderOutput(Request& r) {
    return Reply::Ok(
        services::CommonV2Output(SaleorderColumns(), SaleorderGetSaleorderOutColumnIds(r.Db(), r.UserID())));
}

// This and the following wrappers differ from the order routes only in the module id, so behaviour
// changed in a shared body affects both route families.
Reply SaleorderGet(Request& r) {
    return OrderGetBase(r, kSaleorderModule);
}
Reply SaleorderAdd(Request& r) {
    return OrderAddBase(r, kSaleorderModule);
}
Reply SaleorderSet(Request& r) {
    return OrderSetBase(r, kSaleorderModule);
}
Reply SaleorderDel(Request& r) {
    return OrderDelBase(r, kSaleorderModule);
}
Reply SaleorderState(Request& r) {
    return OrderStateBase(r, kSaleorderModule);
}
Reply SaleorderFinish(Request& r) {
    return OrderFinishBase(r, kSaleorderModule);
}
// The module id is passed for uniformity; OrderPrintDataBase ignores it and prints with the
// setting and templates of "order".
Reply SaleorderPrintData(Request& r) {
    return OrderPrintDataBase(r, kSaleorderModule);
}

}  // namespace httpsrv::vantoq::httppost::order
