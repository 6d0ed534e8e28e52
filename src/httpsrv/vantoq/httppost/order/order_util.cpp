/*
 * Reads an order's lines for display, marks saved orders, and packs an address id into the remark
 * text. Reading fills one work table, reshapes it into a second, and takes goods, cells and size
 * groups from that one before dropping it; cells are then attached to their goods row in memory by
 * `line_key`. The remark functions are plain string work and need no database.
 */
#include "httpsrv/vantoq/httppost/order/order_util.h"

#include <map>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/order/sql/order_lines_cells.h"
#include "httpsrv/vantoq/httppost/order/sql/order_lines_goods.h"
#include "httpsrv/vantoq/httppost/order/sql/order_lines_sizes.h"
#include "services/bill_save.h"

namespace httpsrv::vantoq::httppost::order {

namespace dbutil = ::common::dbutil;
using dbutil::Session;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// Starts a new group whenever the id changes, which works only because the rows are sorted by
// Size_Class. The number after the first character of FieldName is compared as an int, so S2 comes
// before S10. `table` is spliced into the statement, so it must be a generated name and the table
// must still exist.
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

OrderLines ReadOrderLines(Session& db, std::string_view order_id, std::string_view price_column,
                          int size_count) {
    (void)size_count;
    OrderLines out;
    auto tx = db.Begin();
    // "##" makes these global temporary tables, visible to other connections, so each call needs
    // names of its own.
    const std::string t1 = dbutil::SQLNewTableName("##");
    const std::string t2 = dbutil::SQLNewTableName("##");
    tx->Exec(dbutil::ParseTplSql(sql::kOrderLinesCells.raw, {{"Table", t1}}), order_id);
    dbutil::ExecColDataFromSize(*tx, t1, t2);
    dbutil::DropWorkTable(*tx, t1);

    // One goods row per order line; the v_goods column is one of a fixed set.
    const std::string price = "v." + dbutil::QuoteIdent(price_column);
    const auto goods =
        tx->Query(dbutil::ParseTplSql(sql::kOrderLinesGoods.raw, {{"Price", price}, {"Lines", t2}}));
    const auto cells = tx->Query(dbutil::ParseTplSql(sql::kOrderLinesSizes.raw, {{"Lines", t2}}));
    // The last read from the second work table; it has to come before the drop below.
    out.sizes = SizeGroupsOf(*tx, t2);
    dbutil::DropWorkTable(*tx, t2);
    tx->Commit();

    // Each line keeps its own cells, also when the order holds one goods on two lines.
    std::map<std::string, JsonArray> by_line;
    // `cell_rows` is built from `cells` in the same order, so index i is the same row in both. The
    // key is read from the row set because it is erased from the JSON.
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
        // A line without cells gets an empty list, so `detail` is always present.
        row["detail"] = it == by_line.end() ? JsonArray() : std::move(it->second);
        out.goods.push_back(std::move(row));
    }
    return out;
}

// The two settings are independent. The updates run on the caller's session, so they belong to its
// transaction.
void MarkOrderNewStatus(Session& tx, std::string_view order_id) {
    const auto& custom = common::config::ReadConfig().custom;
    if (custom.save_bill_goods_new_status)
        services::UpdateBillGoodsNewStatus(tx, order_id, "Orders", "OrderGoods", "OrderID", "Customer_ID",
                                           "");
    if (custom.save_bill_color_new_status)
        services::UpdateBillColorNewStatus(tx, order_id, "Orders", "OrderGoods", "OrderDetail", "OrderID",
                                           "OrderGoodsID", "Customer_ID", "");
}

// "{发货地址:12}急" gives "12"; a block further inside the text does not count.
std::string AddressOfRemark(std::string_view remark) {
    if (!remark.starts_with(kAddressBlockStart)) return {};
    const auto end = remark.find('}', kAddressBlockStart.size());
    if (end == std::string_view::npos) return {};
    return std::string(remark.substr(kAddressBlockStart.size(), end - kAddressBlockStart.size()));
}

// With address id 7, "{发货地址:12}急" becomes "{发货地址:7}急" and "急" becomes "{发货地址:7}急". If the opening
// block has no "}", the whole old remark is kept behind the new block.
std::string RemarkWithAddress(std::string_view remark, std::string_view address_id) {
    std::string rest(remark);
    if (remark.starts_with(kAddressBlockStart)) {
        const auto end = remark.find('}');
        if (end != std::string_view::npos) rest = std::string(remark.substr(end + 1));
    }
    return std::string(kAddressBlockStart) + std::string(address_id) + "}" + rest;
}

}  // namespace httpsrv::vantoq::httppost::order
