/*
 * Serves two read-only lists over wholesale bills, one by bill and one by goods line. Each list is
 * a static definition that starts from the common settings of CombinedListDef and adds its own
 * procedure, columns, filters, amount rules and totals; ListReply then answers the request from
 * it. The bill types and states in the client's filter are checked against fixed name sets and
 * passed to the procedure as flags. Nothing is changed after the definitions are built, so
 * requests can share them.
 */
#include "httpsrv/vantoq/httppost/post_wholesale_bill.h"

#include <set>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/permission.h"
#include "zucommon/model/request.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

using Names = std::set<std::string, std::less<>>;

// The bill kinds and states a client may name; each becomes one flag of the procedure.
const Names kBillTypes = {"sale_outbound", "sale_distribute", "sale_inbound_return",
                          "receipt",       "receivable_fee",  "other"};
// Each name here ends up inside a parameter name, such as @_bs_draft=1. Both lists use the set, so
// a new state needs a matching parameter in both procedures.
const Names kBillStates = {"draft",        "canceled",     "finished",       "unprinted",
                           "distributing", "debt_printed", "debt_unprinted", "other"};

// One list column in short form, before it is turned into JSON. A width of 0 and a null cell_type
// mean that the setting is left out. cell_type is a bare pointer that owns nothing, so it should
// point to a string literal.
struct Descriptor {
    std::string field, title;
    int width = 0;
    bool numeric = false;
    const char* cell_type = nullptr;
};

// Writes optional keys only when they are set. The quantity column of the bill list gets
// fixedWidth 90 and numeric true, while avatar_url, with width 0, gets no fixedWidth but cellType
// "image".
JsonObject ToJsonDescriptor(const Descriptor& d) {
    JsonObject o;
    o["field"] = d.field;
    o["title"] = d.title;
    if (d.width > 0) o["fixedWidth"] = d.width;
    if (d.numeric) o["numeric"] = true;
    if (d.cell_type) o["cellType"] = d.cell_type;
    return o;
}

// Keys each column by its field, the name by which default_items refers to it.
services::RptFieldMap ColumnMap(const std::vector<Descriptor>& descriptors) {
    services::RptFieldMap m;
    for (const Descriptor& d : descriptors)
        m.emplace(d.field, ToJsonDescriptor(d));
    return m;
}

// The procedure flags of `filter.<key>`: each name of the fixed list once ("-other-" is `other`);
// any other name is refused before a statement is made.
std::vector<std::string> Flags(const JsonObject& filter, std::string_view key, const Names& allowed,
                               std::string_view prefix, std::string_view what) {
    // Flags keep the order in which the client names them. For bill_types holding receipt, -other-
    // and receipt again, the result is @_bt_receipt=1 and @_bt_other=1. Without names the result
    // is empty and no flag is passed.
    std::vector<std::string> out;
    Names seen;
    for (std::string name : zucommon::util::ClientTexts(key, filter.if_contains(key))) {
        // Must come before the check, because the set knows only "other". It also makes both
        // spellings count as the same name, so they give one flag.
        if (name == "-other-") name = "other";
        // The name becomes part of the argument's text and is not bound as a value, so only names
        // from the fixed set may get past this line.
        if (!allowed.contains(name))
            throw Error("无效的" + std::string(what) + ": " + zucommon::util::ShownValue(name));
        if (seen.insert(name).second) out.push_back(std::string(prefix) + name + "=1");
    }
    return out;
}

// Supplies the procedure arguments that come from the filter, type flags first and then state
// flags. Two types and one state give three arguments.
std::vector<services::RptProcArg> CombinedListArgs(const services::ListArgsFor& call) {
    // Names from the client are checked against fixed lists before the list's procedure is called.
    std::vector<std::string> flags = Flags(call.in.Filter, "bill_types", kBillTypes, "@_bt_", "单据类型");
    // The non-const reference lets each string be moved out of the temporary vector, which lives
    // until the loop ends.
    for (std::string& f : Flags(call.in.Filter, "bill_states", kBillStates, "@_bs_", "单据状态"))
        flags.push_back(std::move(f));
    std::vector<services::RptProcArg> args;
    // Only the first member of each argument is set, since a flag already carries its value in its
    // text; the other members keep their defaults.
    for (std::string& f : flags)
        args.push_back({std::move(f)});
    return args;
}

// Both lists: a tag with offset 0 reads its first page again, "desc"-only sorting by any column,
// `one_filter` accepted and left out (the filter always goes as its keys and flags), `extra` as
// JSON, a further page with the paging facts only.
services::ListDef CombinedListDef() {
    // Returned by value, so each list fills in its own copy and cannot affect the other. A setting
    // meant for one list only belongs in that list's function.
    return services::ListDef{.keep_tag_on_offset_zero = true,
                             .desc_only_sort = true,
                             .configured_timeout = true,
                             .extra_json = true,
                             .sort_by_any_column = true,
                             .customer_abbrev_arg = true,
                             .args = CombinedListArgs,
                             .totals_zero_when_empty = true,
                             .first_page_only = {"columns", "rptcount"}};
}

const services::ListDef& BillList() {
    // The lambda runs once, on the first call; the language makes other threads wait until the
    // static is ready. It allows the definition to be filled step by step and still be const.
    static const services::ListDef def = [] {
        services::ListDef l = CombinedListDef();
        l.api_name = "wholesale_bill.list";
        l.procedure = "p_wholesale_bill_list";
        l.columns = ColumnMap({{"bill_code", "单据编号", 120},
                               {"bill_type_name", "单据类型", 100},
                               {"warehouse_code", "仓库编号", 100},
                               {"warehouse_name", "仓库名称", 120},
                               {"customer_code", "客户编号", 100},
                               {"customer_name", "客户名称", 120},
                               {"salesman_code", "销售员编号", 100},
                               {"salesman_name", "销售员", 120},
                               {"bill_date", "单据日期", 120},
                               {"audit_time", "审核时间", 150},
                               {"quantity", "数量", 90, true},
                               {"amount", "金额", 100, true},
                               {"total_amount", "总金额", 100, true},
                               {"received_money", "回款/退款", 100, true},
                               {"express_money", "快递费", 100, true},
                               {"change_money", "抹零", 100, true},
                               {"nondebt", "无欠款", 90, false, "check"},
                               {"state", "已保存", 90, false, "check"},
                               {"finished", "已完成", 90, false, "check"},
                               {"state_text", "单据状态", 100},
                               {"remark", "备注", 180}});
        // Neither amount nor total_amount is a default item; both are listed under the amount
        // rules below.
        l.default_items = {"bill_code",      "bill_type_name", "bill_date",     "audit_time",
                           "warehouse_name", "customer_name",  "salesman_name", "quantity"};
        l.filters = services::WholesaleBillListFilters();
        // The page returns more than the described columns: bill_id, bill_type, print_times and
        // others have no title or width in the column map.
        l.page_columns = {"rptid",          "ordidx",         "id",
                          "bill_code",      "bill_type",      "bill_type_name",
                          "bill_id",        "state",          "finished",
                          "print_times",    "nondebt",        "bill_date",
                          "created_at",     "audit_time",     "quantity",
                          "amount",         "received_money", "change_money",
                          "express_money",  "total_amount",   "state_code",
                          "state_text",     "customer_code",  "customer_name",
                          "warehouse_code", "warehouse_name", "salesman_code",
                          "salesman_name",  "remark"};
        // The two items and the four names in tail together make up the six money_fields. nondebt
        // is among them although it is a check column, since it tells whether the customer owes
        // money. A new money column has to be added to money_fields as well as to items or tail.
        l.amount = {.perm_ids = {std::string(kWholesaleBillModule)},
                    .items = {"amount", "total_amount"},
                    .items_after = "quantity",
                    .money_fields = {"amount", "total_amount", "received_money", "change_money",
                                     "express_money", "nondebt"},
                    .payway_columns = true,
                    .tail = {"received_money", "change_money", "express_money", "nondebt"}};
        // The last value is true for the sums of money and false for quantity, so the money totals
        // are marked apart from the count. nondebt has no total, as it is a check mark.
        l.totals = {{"quantity", "sum(quantity)", false},
                    {"amount", "sum(amount)", true},
                    {"received_money", "sum(received_money)", true},
                    {"change_money", "sum(change_money)", true},
                    {"express_money", "sum(express_money)", true},
                    {"total_amount", "sum(total_amount)", true}};
        l.tail = {"state", "finished", "state_text", "remark"};
        l.grid = services::ListGrid{.fixed_left = 2, .fixed_left_sm = 2};
        return l;
    }();
    return def;
}

// Has one row for each goods line of a bill, with colour, size and price. It takes the same type
// and state flags as the bill list, because CombinedListDef sets the function that makes them.
const services::ListDef& ByGoodsList() {
    static const services::ListDef def = [] {
        services::ListDef l = CombinedListDef();
        l.api_name = "wholesale_bill_by_goods.list";
        l.procedure = "p_wholesale_bill_by_goods_list";
        l.columns = ColumnMap({{"bill_code", "单据编号", 130},
                               {"bill_type_name", "单据类型", 100},
                               {"avatar_url", "图片", 0, false, "image"},
                               {"goods_code", "货号", 100},
                               {"goods_name", "名称", 120},
                               {"color_name", "颜色", 100},
                               {"size", "尺码", 70},
                               {"customer_name", "客户名称", 120},
                               {"bill_date", "日期", 80},
                               {"bill_time", "操作日期", 120},
                               {"audit_time", "审核时间", 150},
                               {"quantity", "数量", 80, true},
                               {"price", "单价", 100, true},
                               {"amount", "金额", 100, true},
                               {"salesman_name", "销售员", 90},
                               {"category_name", "类别", 100},
                               {"season_name", "季节", 100},
                               {"brand_name", "品牌", 100},
                               {"remark", "备注", 180}});
        // Holds 17 of the 19 described columns. The two left out, price and amount, are exactly
        // the items of the amount rule below, so a column of money should not be added here.
        l.default_items = {"customer_name", "salesman_name", "bill_code",  "bill_date",  "avatar_url",
                           "audit_time",    "goods_code",    "goods_name", "color_name", "size",
                           "quantity",      "category_name", "remark",     "bill_time",  "season_name",
                           "brand_name",    "bill_type_name"};
        l.filters = services::WholesaleBillByGoodsListFilters();
        l.page_columns = {"rptid",          "ordidx",         "id",
                          "bill_code",      "bill_type",      "bill_type_name",
                          "bill_date",      "bill_time",      "audit_time",
                          "goods_code",     "color_id",       "size",
                          "price",          "quantity",       "amount",
                          "warehouse_code", "warehouse_name", "customer_code",
                          "customer_name",  "salesman_code",  "salesman_name",
                          "state",          "remark",         "color_name",
                          "goods_name",     "category_name",  "season_name",
                          "brand_name",     "avatar_url"};
        // Uses the same permission name as the bill list, so one right covers the money in both.
        // No tail or payway columns are set, as this list has no received, change or express
        // money.
        l.amount = {.perm_ids = {std::string(kWholesaleBillModule)},
                    .items = {"price", "amount"},
                    .items_after = "quantity",
                    .money_fields = {"price", "amount"}};
        // price is a money field but has no total, since a sum of unit prices would mean nothing.
        l.totals = {{"quantity", "sum(quantity)", false}, {"amount", "sum(amount)", true}};
        l.grid = services::ListGrid{.fixed_left = 6, .fixed_left_sm = 2};
        return l;
    }();
    return def;
}

}  // namespace

Reply WholesaleBillList(Request& r) {
    return ListReply(r, BillList());
}

// Differs from the bill list only in the definition it hands over; checks and defaults common to
// both belong in CombinedListDef.
Reply WholesaleBillByGoodsList(Request& r) {
    return ListReply(r, ByGoodsList());
}

}  // namespace httpsrv::vantoq::httppost
