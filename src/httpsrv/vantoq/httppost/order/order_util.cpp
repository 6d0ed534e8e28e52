#include "httpsrv/vantoq/httppost/order/order_util.h"

#include <map>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "services/bill_save.h"

namespace httpsrv::vantoq::httppost::order {

namespace dbutil = ::common::dbutil;
using dbutil::Session;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

JsonArray SizeGroupsOf(Session& db, const std::string& table) {
    const auto rows = db.Query(
        "select rtrim(s.Size_Class) id, s.[size] size from DictSize s where s.Size_Class in (select "
        "size_group_id from " +
        table + ") order by s.Size_Class, cast(substring(s.FieldName, 2, 10) as int)");
    JsonArray groups;
    std::string current;
    for (const auto& row : rows) {
        const std::string id = row.Text("id");
        if (groups.empty() || id != current) {
            JsonObject g;
            g["id"] = id;
            g["sizes"] = JsonArray();
            groups.push_back(std::move(g));
            current = id;
        }
        groups.back().as_object()["sizes"].as_array().push_back(zucommon::util::Json(row.Text("size")));
    }
    return groups;
}

OrderLines ReadOrderLines(Session& db, std::string_view order_id, std::string_view price_column, int size_count) {
    (void)size_count;
    OrderLines out;
    auto tx = db.Begin();
    const std::string t1 = dbutil::SQLNewTableName("##");
    const std::string t2 = dbutil::SQLNewTableName("##");
    tx->Exec("select rtrim(g.Goods_No) goods_no, g.UnitPrice price, isnull(convert(char(10), g.deliver_date, "
             "120), '') delivery_date, isnull(g.Explain, '') remark, isnull(c.color, '') color_name, "
             "rtrim(gd.Size_Class) size_group_id, d.* into " +
                 t1 +
                 " from OrderDetail d with(nolock) inner join OrderGoods g with(nolock) on g.OrderGoodsID = "
                 "d.OrderGoodsID inner join Goods gd on gd.Goods_No = g.Goods_No left join vgoodscolor c on "
                 "c.goods_no = g.Goods_No and c.colorid = d.ColorID where g.OrderID = ?",
             order_id);
    tx->Exec("exec p_GetColDataFromSize @RowTable = ?, @ColTable = ?", t1, t2);
    dbutil::DropWorkTable(*tx, t1);

    // One goods row per order line; the v_goods column is one of a fixed set.
    const std::string v = dbutil::FullTableName("v_goods");
    const std::string price = "v." + dbutil::QuoteIdent(price_column);
    const auto goods = tx->Query(
        "select t.OrderGoodsID line_key, t.goods_no id, t.goods_no code, v.name, " + price +
        " unit_price, t.price, t.delivery_date, t.remark, v.avatar_url, t.size_group_id from " + t2 +
        " t left join " + v + " v on v.id = t.goods_no group by t.OrderGoodsID, t.goods_no, v.name, " + price +
        ", t.price, t.delivery_date, t.remark, v.avatar_url, t.size_group_id order by t.OrderGoodsID");
    const auto cells = tx->Query(
        "select t.OrderGoodsID line_key, rtrim(t.ColorID) color_id, t.color_name, t.[size] size_id, t.[size] "
        "size_name, t.quantity, isnull(cast(substring(s.FieldName, 2, 10) as int), 0) size_ordidx from " +
        t2 +
        " t left join DictSize s on s.Size_Class = t.size_group_id and s.[size] = t.[size] order by "
        "t.OrderGoodsID, t.color_name, size_ordidx");
    out.sizes = SizeGroupsOf(*tx, t2);
    dbutil::DropWorkTable(*tx, t2);
    tx->Commit();

    // Each line keeps its own cells, also when the order holds one goods on two lines.
    std::map<std::string, JsonArray> by_line;
    const JsonArray cell_rows = dbutil::BaseSQLRows2JsonArray(cells);
    for (size_t i = 0; i < cells.size(); ++i) {
        JsonObject cell = cell_rows[i].as_object();
        cell.erase("line_key");
        by_line[cells[i].Text("line_key")].push_back(std::move(cell));
    }
    const JsonArray goods_rows = dbutil::BaseSQLRows2JsonArray(goods);
    for (size_t i = 0; i < goods.size(); ++i) {
        JsonObject row = goods_rows[i].as_object();
        row.erase("line_key");
        auto it = by_line.find(goods[i].Text("line_key"));
        row["detail"] = it == by_line.end() ? JsonArray() : std::move(it->second);
        out.goods.push_back(std::move(row));
    }
    return out;
}

void MarkOrderNewStatus(Session& tx, std::string_view order_id) {
    const auto& custom = common::config::ReadConfig().custom;
    if (custom.save_bill_goods_new_status)
        services::UpdateBillGoodsNewStatus(tx, order_id, "Orders", "OrderGoods", "OrderID", "Customer_ID", "");
    if (custom.save_bill_color_new_status)
        services::UpdateBillColorNewStatus(tx, order_id, "Orders", "OrderGoods", "OrderDetail", "OrderID",
                                           "OrderGoodsID", "Customer_ID", "");
}

std::string AddressOfRemark(std::string_view remark) {
    if (!remark.starts_with(kAddressBlockStart)) return {};
    const auto end = remark.find('}', kAddressBlockStart.size());
    if (end == std::string_view::npos) return {};
    return std::string(remark.substr(kAddressBlockStart.size(), end - kAddressBlockStart.size()));
}

std::string RemarkWithAddress(std::string_view remark, std::string_view address_id) {
    std::string rest(remark);
    if (remark.starts_with(kAddressBlockStart)) {
        const auto end = remark.find('}');
        if (end != std::string_view::npos) rest = std::string(remark.substr(end + 1));
    }
    return std::string(kAddressBlockStart) + std::string(address_id) + "}" + rest;
}

}  // namespace httpsrv::vantoq::httppost::order
