#include "services/goods_overview.h"

#include <algorithm>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "services/home_card.h"
#include "services/list_ui.h"
#include "services/permission.h"
#include "zucommon/util/date_range.h"

namespace services {

namespace dbutil = ::common::dbutil;
using zucommon::util::JsonObject;

OverviewFlags GoodsOverviewFlags(dbutil::Session& db, std::string_view user_id, std::string_view perm_id,
                                 const std::vector<std::string_view>& modules) {
    OverviewFlags flags;
    // Another module's rules would reveal costs this page does not grant.
    if (perm_id.empty() || std::find(modules.begin(), modules.end(), perm_id) == modules.end()) return flags;
    const PermCheck cost = HasPermission(db, user_id, perm_id, rule::kShowCost);
    flags.show_cost = cost.granted;
    flags.show_supplier = cost.admin || HasPermission(db, user_id, perm_id, rule::kShowSupplier).granted;
    return flags;
}

JsonObject OverviewFlagsExtra(const OverviewFlags& flags) {
    return {{"showCost", flags.show_cost}, {"showSupplier", flags.show_supplier}};
}

std::optional<JsonObject> GoodsOverviewCard(dbutil::Session& db, std::string_view goods_id,
                                            const OverviewFlags& flags) {
    std::string columns =
        "code,name,avatar_url,brand_name,category_name,unit_price,ISNULL(put_date,'') "
        "put_date,manufacturer_name";
    if (flags.show_cost) columns += ",purchase_price";
    if (flags.show_supplier) columns += ",supplier_id,supplier_abbrev,supplier_name";
    const auto rows = db.Query(
        "select " + columns + " from " + dbutil::FullTableName("v_goods") + " where id = ?", goods_id);
    if (rows.empty()) return std::nullopt;
    return dbutil::BaseSQLRows2JsonArray(rows).at(0).as_object();
}

int64_t AddOverviewStock(dbutil::Session& db, std::string_view goods_id, std::string_view user_id,
                         OverviewStock places, JsonObject& card) {
    const RightsSql rights{std::string(user_id)};
    const bool open = places == OverviewStock::kOpenOwnShops;
    CardQuery ware(
        "select isnull(sum(a.Quantity), 0) as int1 from Stock a inner join Warehouse w with (nolock) on "
        "a.Warehouse_No = w.Warehouse_No where a.Goods_No = ?");
    CardQuery shop(
        "select isnull(sum(a.Quantity), 0) as int1 from CStock a inner join Customer c with (nolock) on "
        "a.Customer_ID = c.Customer_ID where a.Goods_No = ?");
    if (open) {
        ware.Then(" and isnull(w.Shutout, 0) = 0");
        shop.Then(" and isnull(c.Shutout, 0) = 0 and c.Mathod in (N'自营', N'专柜')");
    }
    ware.And(rights.ware("a.Warehouse_No"));
    shop.And(rights.cust("a.Customer_ID"));
    const auto sum = [&](const CardQuery& q) {
        std::vector<dbutil::Value> args{std::string(goods_id)};
        args.insert(args.end(), q.args().begin(), q.args().end());
        return FirstInt(db.Query(q.sql(), args), "int1");
    };
    const int64_t w = sum(ware), s = sum(shop);
    card["warehouse_stock"] = w;
    card["shop_stock"] = s;
    card["stock"] = w + s;
    return w + s;
}

ReturnTables CustomerReturnTables() {
    if (dbutil::IsVersion635()) return {"PuReceiptGoods", "PuReceiptDetail", "PuReceiptGoodsID"};
    return {"PuReceiptSSGoods", "PuReceiptSSDetail", "PuReceiptSSGoodsID"};
}

void AddOverviewWholesale(dbutil::Session& db, std::string_view goods_id, std::string_view user_id,
                          bool net_amount_text, JsonObject& card) {
    const RightsSql rights{std::string(user_id)};
    const auto sums = [&](std::string from, std::string_view price) {
        CardQuery q(
            "select isnull(sum(b.Quantity), 0) as int1, isnull(sum(b." + std::string(price) +
            " * b.Quantity), 0) as float1" + from +
            " inner join Customer c with (nolock) on a.Customer_ID = c.Customer_ID where a.Posted = 1 and "
            "c.Mathod in (N'加盟', N'批发', N'代理') and b.Goods_No = ?");
        q.And(rights.cust("a.Customer_ID"));
        std::vector<dbutil::Value> args{std::string(goods_id)};
        args.insert(args.end(), q.args().begin(), q.args().end());
        return db.Query(q.sql(), args);
    };
    const auto out = sums(
        " from Delivery a inner join DeliveryGoods b on a.DeliveryID = b.DeliveryID and a.[Type] in (1, 2)",
        "UnitPrice");
    const ReturnTables ret = CustomerReturnTables();
    const auto in = sums(
        " from PuReceipt a inner join " + ret.lines + " b on a.PuReceiptID = b.PuReceiptID and a.[Type] = 3",
        "BalancePrice");
    const int64_t out_qty = FirstInt(out, "int1"), in_qty = FirstInt(in, "int1");
    const double out_amount = FirstDouble(out, "float1"), in_amount = FirstDouble(in, "float1");
    card["pf_outbound_quantity"] = out_qty;
    card["pf_outbound_amount"] = out_amount;
    card["pf_inbound_quantity"] = in_qty;
    card["pf_inbound_amount"] = in_amount;
    card["pf_outbound_net_quantity"] = out_qty - in_qty;
    const CardDecimal net = CardDecimal(out_amount) - CardDecimal(in_amount);
    if (net_amount_text)
        card["pf_outbound_net_amount"] = net.Text();
    else
        card["pf_outbound_net_amount"] = net.ToDouble();
}

RptFieldDef OverviewColumn(std::string_view field, std::string_view title, bool numeric) {
    RptFieldDef d{{"field", field}, {"title", title}};
    if (numeric) d["numeric"] = true;
    d["fixedWidth"] = 100;
    return d;
}

RptQueryResult OverviewRunnerList(dbutil::Db& db, const zucommon::model::RptQueryInput& in,
                                  const std::string& user_id, const OverviewListDef& def) {
    const RptQueryListVars vars = CommonRptQueryListVars(in, *def.columns, def.default_items, "a.");
    RptQueryCall call;
    call.user_id = user_id;
    call.api_name = def.api_name;
    call.procedure = def.procedure;
    call.columns = def.columns;
    call.default_columns = vars.definitions;
    call.filter_defs = def.filter_defs;
    call.orderby_columns = vars.orderby;
    call.erp_version = true;
    const auto [begin, end] = zucommon::util::FilterDateRangeDays(in.Filter);
    if (!begin.empty()) call.extra_args.push_back({"@date_begin = ?", dbutil::Value(begin)});
    if (!end.empty()) call.extra_args.push_back({"@date_end= ?", dbutil::Value(end)});

    RptQueryResult res = MssqlCommonRptQueryList(db, in, call);
    if (res.reset) {
        if (!in.NoColumns) {
            res.extra["showSn"] = true;
            res.extra["fixedLeftColumns"] = 2;
            res.extra["fixedLeftColumnsSm"] = 1;
            res.extra["allowSorting"] = false;
        }
        std::string sums;
        for (const RptFieldDef& d : vars.definitions) {
            const auto* field = d.if_contains("field");
            if (field == nullptr || !field->is_string()) continue;
            const std::string f(field->as_string());
            if (f != "qty" && f != "times") continue;
            sums += (sums.empty() ? "" : ",") + ("isnull(sum(" + f + "),0) " + f);
        }
        if (!sums.empty())
            res.extra["total"] =
                dbutil::BaseSQLRows2JsonArray(db.Query("select " + sums + " from " + res.table)).at(0);
    }
    // The list drops its report once read to the end; later pages of it never come.
    if (res.finished) {
        try {
            dbutil::DropTable(db, res.table);
        } catch (const dbutil::DbError&) {
            // A report left behind goes with the cleaning job.
        }
    }
    return res;
}

}  // namespace services
