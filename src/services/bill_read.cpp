#include "services/bill_read.h"

#include <map>
#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

std::string Plain(std::string_view name) {
    if (name.empty() || !dbutil::IsSafeObjectName(name) || name.find('.') != std::string_view::npos)
        throw Error("invalid column or table name: " + std::string(name));
    return std::string(name);
}

}  // namespace

BillGoodsLines ReadBillGoodsLines(dbutil::Session& tx, const BillReadTables& t, std::string_view bill_id) {
    const std::string goods = Plain(t.goods_table), detail = Plain(t.detail_table), bill = Plain(t.bill_id_column),
                      key = Plain(t.goods_key_column), price = Plain(t.price_column),
                      unit_price = Plain(t.unit_price_field);
    BillGoodsLines out;
    out.size_count = dbutil::GetSizeCount(tx);
    const int n = static_cast<int>(out.size_count);

    // One row per goods row and colour, its sizes in S1..Sn; then one row per size.
    const std::string rows = dbutil::SQLNewTableName("##");
    const std::string cells = dbutil::SQLNewTableName("##");
    tx.Exec("select b." + key + " as row_key, rtrim(b.Goods_No) as Goods_No, b." + price +
                " as price, isnull(b.Explain, '') as remark, isnull(gc.color, '') as color_name, "
                "g.Size_Class as size_group_id, d.ColorID" +
                (n > 0 ? "," + dbutil::GetSizeFieldsJoinText(n, "d.", false, false, "") : std::string()) + " into " +
                rows + " from " + goods + " b with (nolock) inner join " + detail + " d with (nolock) on d." + key +
                " = b." + key +
                " inner join Goods g with (nolock) on g.Goods_No = b.Goods_No"
                " left join vgoodscolor gc on gc.goods_no = b.Goods_No and gc.colorid = d.ColorID"
                " where b." + bill + " = ?",
            bill_id);
    tx.Exec("exec p_GetColDataFromSize @RowTable = ? , @ColTable = ?", rows, cells);
    tx.Exec("drop table " + rows);

    const auto lines = tx.Query(
        "select a.row_key, a.Goods_No as id, a.Goods_No as code, v.name, v." + unit_price +
        " as unit_price, a.price, a.remark, v.avatar_url, a.size_group_id from " + cells + " a left join " +
        dbutil::FullTableName("v_goods") + " v on v.id = a.Goods_No group by a.row_key, a.Goods_No, v.name, v." +
        unit_price + ", a.price, a.remark, v.avatar_url, a.size_group_id order by a.row_key");

    tx.Exec("alter table " + cells + " add size_ordidx int");
    tx.Exec("update a set a.size_ordidx = cast(substring(d.FieldName, 2, 10) as int) from " + cells +
            " a inner join DictSize d on d.Size_Class = a.size_group_id and d.[size] = a.[size]");
    const auto cell_rows = tx.Query(
        "select row_key, rtrim(ColorID) as color_id, color_name, [size] as size_id, [size] as size_name, quantity, "
        "size_ordidx from " + cells + " where isnull(quantity, 0) <> 0 order by row_key, color_name, size_ordidx");
    const auto size_rows = tx.Query(
        "select Size_Class, [size] from DictSize where Size_Class in (select size_group_id from " + cells +
        ") order by Size_Class, cast(substring(FieldName, 2, 10) as int)");
    tx.Exec("drop table " + cells);

    std::map<std::string, JsonArray, std::less<>> by_key;
    const auto cell_json = dbutil::BaseSQLRows2JsonArray(cell_rows);
    for (size_t i = 0; i < cell_rows.size(); ++i) {
        JsonObject cell = cell_json[i].as_object();
        cell.erase("row_key");
        by_key[cell_rows[i].Text("row_key")].push_back(std::move(cell));
    }
    const auto line_json = dbutil::BaseSQLRows2JsonArray(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        JsonObject line = line_json[i].as_object();
        line.erase("row_key");
        auto it = by_key.find(lines[i].Text("row_key"));
        line["detail"] = it == by_key.end() ? JsonArray() : std::move(it->second);
        out.detail.push_back(std::move(line));
    }

    std::string current;
    for (const auto& row : size_rows) {
        const std::string cls = row.Text("Size_Class");
        if (out.sizes.empty() || cls != current) {
            JsonObject group;
            group["id"] = cls;
            group["sizes"] = JsonArray();
            out.sizes.push_back(std::move(group));
            current = cls;
        }
        out.sizes.back().as_object()["sizes"].as_array().emplace_back(row.Text("size"));
    }
    return out;
}

}  // namespace services
