#include "httpsrv/vantoq/httppost/post_wholesale_bill.h"

#include <set>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/pay_lines.h"
#include "services/permission.h"
#include "services/price_payway.h"
#include "services/rpt_runner.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

using Names = std::set<std::string, std::less<>>;

// The bill kinds and states a client may name; each becomes one flag of the procedure.
const Names kBillTypes = {"sale_outbound", "sale_distribute", "sale_inbound_return", "receipt", "receivable_fee",
                          "other"};
const Names kBillStates = {"draft",       "canceled",     "finished",       "unprinted",
                           "distributing", "debt_printed", "debt_unprinted", "other"};

struct Descriptor {
    std::string field, title;
    int width = 0;
    bool numeric = false;
    const char* cell_type = nullptr;
    bool money = false;
};

JsonObject ToJsonDescriptor(const Descriptor& d) {
    JsonObject o;
    o["field"] = d.field;
    o["title"] = d.title;
    if (d.width > 0) o["fixedWidth"] = d.width;
    if (d.numeric) o["numeric"] = true;
    if (d.cell_type) o["cellType"] = d.cell_type;
    return o;
}

bool IsPaywayField(std::string_view f) {
    return f.size() >= 6 && f.substr(0, 3) == "_m_" && f.substr(f.size() - 3) == "_m_";
}

// One of the two combined lists.
struct CombinedList {
    std::string api_name, procedure;
    std::vector<Descriptor> descriptors;
    std::vector<std::string> defaults_before_money, money_defaults, defaults_after_money;
    std::vector<std::string> filter_keys;
    Names money_fields;  // besides the pay-way columns
    Names page_columns;
    bool payways = false;
    int fixed_left = 2;
};

const CombinedList& BillList() {
    static const CombinedList list = [] {
        CombinedList l;
        l.api_name = "wholesale_bill.list";
        l.procedure = "p_wholesale_bill_list";
        l.descriptors = {{"bill_code", "单据编号", 120},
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
                         {"amount", "金额", 100, true, nullptr, true},
                         {"total_amount", "总金额", 100, true, nullptr, true},
                         {"received_money", "回款/退款", 100, true, nullptr, true},
                         {"express_money", "快递费", 100, true, nullptr, true},
                         {"change_money", "抹零", 100, true, nullptr, true},
                         {"nondebt", "无欠款", 90, false, "check", true},
                         {"state", "已保存", 90, false, "check"},
                         {"finished", "已完成", 90, false, "check"},
                         {"state_text", "单据状态", 100},
                         {"remark", "备注", 180}};
        l.defaults_before_money = {"bill_code",     "bill_type_name", "bill_date",     "audit_time",
                                   "warehouse_name", "customer_name", "salesman_name", "quantity"};
        l.money_defaults = {"amount", "total_amount"};
        l.filter_keys = {"keywords",    "bill_code",      "warehouse_id", "customer_id",
                         "salesman_id", "billdate_begin", "billdate_end"};
        l.money_fields = {"amount", "total_amount", "received_money", "change_money", "express_money", "nondebt"};
        l.page_columns = {"rptid",          "ordidx",        "id",            "bill_code",     "bill_type",
                          "bill_type_name", "bill_id",       "state",         "finished",      "print_times",
                          "nondebt",        "bill_date",     "created_at",    "audit_time",    "quantity",
                          "amount",         "received_money", "change_money", "express_money", "total_amount",
                          "state_code",     "state_text",    "customer_code", "customer_name", "warehouse_code",
                          "warehouse_name", "salesman_code", "salesman_name", "remark"};
        l.payways = true;
        return l;
    }();
    return list;
}

const CombinedList& ByGoodsList() {
    static const CombinedList list = [] {
        CombinedList l;
        l.api_name = "wholesale_bill_by_goods.list";
        l.procedure = "p_wholesale_bill_by_goods_list";
        l.descriptors = {{"bill_code", "单据编号", 130},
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
                         {"price", "单价", 100, true, nullptr, true},
                         {"amount", "金额", 100, true, nullptr, true},
                         {"salesman_name", "销售员", 90},
                         {"category_name", "类别", 100},
                         {"season_name", "季节", 100},
                         {"brand_name", "品牌", 100},
                         {"remark", "备注", 180}};
        l.defaults_before_money = {"customer_name", "salesman_name", "bill_code",  "bill_date",
                                   "avatar_url",    "audit_time",    "goods_code", "goods_name",
                                   "color_name",    "size",          "quantity"};
        l.money_defaults = {"price", "amount"};
        l.defaults_after_money = {"category_name", "remark", "bill_time", "season_name", "brand_name",
                                  "bill_type_name"};
        l.filter_keys = {"keywords",    "goods_code",  "goods_name",     "warehouse_id",
                         "customer_id", "salesman_id", "billdate_begin", "billdate_end"};
        l.money_fields = {"price", "amount"};
        l.page_columns = {"rptid",          "ordidx",        "id",            "bill_code",     "bill_type",
                          "bill_type_name", "bill_date",     "bill_time",     "audit_time",    "goods_code",
                          "color_id",       "size",          "price",         "quantity",      "amount",
                          "warehouse_code", "warehouse_name", "customer_code", "customer_name", "salesman_code",
                          "salesman_name",  "state",         "remark",        "color_name",    "goods_name",
                          "category_name",  "season_name",   "brand_name",    "avatar_url"};
        l.fixed_left = 6;
        return l;
    }();
    return list;
}

// The procedure flags of `filter.<key>`: each name of the fixed list once ("-other-" is `other`);
// any other name is refused before a statement is made.
std::vector<std::string> Flags(const JsonObject& filter, std::string_view key, const Names& allowed,
                               std::string_view prefix, std::string_view what) {
    std::vector<std::string> out;
    const Json* list = filter.if_contains(key);
    if (!list || !list->is_array()) return out;
    Names seen;
    for (const Json& item : list->as_array()) {
        std::string name = item.is_string() ? std::string(item.as_string()) : std::string();
        if (name == "-other-") name = "other";
        if (!allowed.contains(name)) throw Error("无效的" + std::string(what) + ": " + name);
        if (seen.insert(name).second) out.push_back(std::string(prefix) + name + "=1");
    }
    return out;
}

bool IsMoneyField(const CombinedList& list, std::string_view field) {
    return list.money_fields.contains(field) || (list.payways && IsPaywayField(field));
}

Reply RunCombinedList(Request& r, const CombinedList& list) {
    const auto in = r.Bind<zucommon::model::RptQueryInput>();
    // Names from the client are checked against fixed lists before any SQL is made.
    std::vector<std::string> flags = Flags(in.Filter, "bill_types", kBillTypes, "@_bt_", "单据类型");
    for (std::string& f : Flags(in.Filter, "bill_states", kBillStates, "@_bs_", "单据状态"))
        flags.push_back(std::move(f));
    services::RptCheckOutFields(in.OutFields, [&list](const std::string& field) {
        return list.page_columns.contains(field) || (list.payways && IsPaywayField(field));
    });

    auto& db = r.Db();
    const std::string& user = r.UserID();
    const bool money = r.Has(kWholesaleBillModule, services::rule::kShowAmount);

    std::vector<Descriptor> descriptors = list.descriptors;
    std::vector<Descriptor> payway_descriptors;
    if (list.payways) {
        try {
            for (const auto& def : services::PaywayColumnDefs(services::GetFactPaywayList(db)))
                payway_descriptors.push_back({std::string(def.at("field").as_string()),
                                              std::string(def.at("title").as_string()), 100, true, nullptr, true});
        } catch (const Error&) {
            // Without the pay ways the list goes on without their columns.
        }
        descriptors.insert(descriptors.end(), payway_descriptors.begin(), payway_descriptors.end());
    }
    const auto find = [&](std::string_view field) -> const Descriptor* {
        for (const Descriptor& d : descriptors)
            if (d.field == field) return &d;
        return nullptr;
    };

    JsonArray columns;
    const auto add_column = [&](std::string_view field) {
        const Descriptor* d = find(field);
        if (d && (money || !d->money)) columns.push_back(ToJsonDescriptor(*d));
    };
    if (!in.OutFields.empty()) {
        for (const std::string& f : in.OutFields)
            add_column(f);
    } else {
        for (const auto* part : {&list.defaults_before_money, &list.money_defaults, &list.defaults_after_money})
            for (const std::string& f : *part)
                add_column(f);
    }

    services::RptQueryCall call;
    call.user_id = user;
    call.api_name = list.api_name;
    call.procedure = list.procedure;
    for (const Descriptor& d : descriptors)
        call.orderby_columns.emplace(d.field, "a." + dbutil::QuoteIdent(d.field));
    for (const std::string& key : list.filter_keys) {
        JsonObject def;
        def["param"] = key;
        def["param_type"] = "string";
        call.filter_defs.push_back(std::move(def));
    }
    call.extra_args.push_back({common::config::ReadConfig().custom.customer_abbrev_as_name
                                   ? "@customer_abbrev_as_name=1"
                                   : "@customer_abbrev_as_name=0"});
    for (std::string& f : flags)
        call.extra_args.push_back({std::move(f)});
    call.reset_on_offset_zero = false;
    call.orderby_rule = services::RptOrderbyRule::kDescOnly;
    // `one_filter` is accepted and left out: the filter always goes as its keys and flags.
    call.honour_one_filter = false;
    call.pass_extra_json = true;
    call.timeout_seconds = services::RptCommandTimeout();

    auto res = services::MssqlCommonRptQueryList(db, in, call);

    if (!money) {
        for (Json& row : res.rows) {
            if (!row.is_object()) continue;
            auto& o = row.as_object();
            std::vector<std::string> drop;
            for (const auto& kv : o)
                if (IsMoneyField(list, kv.key())) drop.emplace_back(kv.key());
            for (const std::string& k : drop)
                o.erase(k);
        }
    }

    JsonObject extra;
    for (const char* key : {"reset", "offset", "rpttag", "limit"})
        if (const Json* v = res.extra.if_contains(key)) extra[key] = *v;
    if (!res.reset) return Reply::Ok(res.rows, extra);

    extra["rptcount"] = res.count.value_or(0);
    JsonObject total;
    if (list.payways) {
        const auto sums = db.Query(
            "select sum(quantity) int1, sum(amount) float1, sum(received_money) float2, sum(change_money) float3, "
            "sum(express_money) float4, sum(total_amount) float5 from " + res.table);
        const auto row = sums[0];
        total["quantity"] = row.Int("int1");
        if (money) {
            total["amount"] = row.Double("float1");
            total["received_money"] = row.Double("float2");
            total["change_money"] = row.Double("float3");
            total["express_money"] = row.Double("float4");
            total["total_amount"] = row.Double("float5");
        }
        std::vector<std::string> kept;
        if (money && !payway_descriptors.empty()) {
            kept = services::GetFactVertFieldListFromRpt(db, res.table);
            for (auto& kv : services::PaywayTotals(db, res.table, kept))
                total[kv.key()] = kv.value();
        }
        if (money) {
            for (const std::string& k : kept)
                add_column(k);
            for (const char* f : {"received_money", "change_money", "express_money", "nondebt"})
                add_column(f);
        }
        for (const char* f : {"state", "finished", "state_text", "remark"})
            add_column(f);
    } else {
        const auto sums = db.Query("select sum(quantity) int1, sum(amount) float1 from " + res.table);
        total["quantity"] = sums[0].Int("int1");
        if (money) total["amount"] = sums[0].Double("float1");
    }
    extra["total"] = std::move(total);
    if (!in.NoColumns) {
        extra["columns"] = std::move(columns);
        extra["showSn"] = true;
        extra["fixedLeftColumns"] = list.fixed_left;
        extra["fixedLeftColumnsSm"] = 2;
    }
    return Reply::Ok(res.rows, extra);
}

}  // namespace

Reply WholesaleBillList(Request& r) {
    return RunCombinedList(r, BillList());
}

Reply WholesaleBillByGoodsList(Request& r) {
    return RunCombinedList(r, ByGoodsList());
}

}  // namespace httpsrv::vantoq::httppost
