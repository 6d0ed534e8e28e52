/*
 * Turns the size columns of a bill's colour rows into JSON cells and hands them to the bill's
 * lines. ColorSizeCells wraps a grouped select in a SizePivot, reads the pivoted work table before
 * closing it, and files each cell under its line id. AttachColorSizeCells then looks lines up in
 * that map. Both sides build the key with LineKey, so they meet only when its text is the same.
 */
#include "services/color_size_cells.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "services/size_pivot.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"

namespace services {

namespace dbutil = ::common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

namespace {

// Object names cannot be bound as parameters, so each is tested here before it is joined into SQL
// text.
const std::string& CheckedTableName(const std::string& name) {
    if (!dbutil::IsSafeObjectName(name)) throw zucommon::util::Error("无效的名称: " + name);
    return name;
}

}  // namespace

// Text comes back bare and other values as JSON, so the number 12 and the text "12" give one key.
std::string LineKey(const JsonObject& row, std::string_view key) {
    const Json* v = row.if_contains(key);
    if (v == nullptr || v->is_null()) return {};
    return v->is_string() ? std::string(v->as_string()) : zucommon::util::ToJson(*v);
}

LineCells ColorSizeCells(dbutil::Session& tx, const ColorSizeSource& source, std::string_view bill_id,
                         std::vector<dbutil::Value> extra_args) {
    const std::string& lines = CheckedTableName(source.line_table);
    const std::string& detail = CheckedTableName(source.detail_table);
    const std::string& key = CheckedTableName(source.line_key);
    const std::string& bill = CheckedTableName(source.bill_column);
    SizePivot pivot(tx);
    const std::string sizes = dbutil::GetSizeFieldsJoinText(pivot.SizeCount(), "c.", true, true, "");
    // The bill id goes first because its ? stands before those of extra_where.
    std::vector<dbutil::Value> args{dbutil::Value(std::string(bill_id))};
    for (auto& v : extra_args)
        args.push_back(std::move(v));
    // One row per line and colour: several detail rows of one colour are summed.
    const std::string cells = pivot.Cells(
        "select b." + key +
            " id, rtrim(b.Goods_No) goods_no, g.Size_Class size_class, cast(0 as int) size_index, "
            "rtrim(c.ColorID) color_id" +
            (sizes.empty() ? std::string() : ", " + sizes) + " into {rows} from " + lines +
            " b with (nolock) inner join " + detail + " c with (nolock) on c." + key + " = b." + key +
            " inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No where b." + bill + " = ?" +
            source.extra_where + " group by b." + key + ", rtrim(b.Goods_No), g.Size_Class, rtrim(c.ColorID)",
        std::move(args));
    // Must run before Close, while the work table exists. Quantities of 3 and -3 in one cell sum
    // to 0 and drop out.
    const auto rows = tx.Query(
        "select a.id, a.color_id, isnull(vc.color, '') color_name, a.[size] size_id, sum(a.quantity) "
        "quantity from " +
        cells +
        " a left join dbo.vGoodsColor vc on vc.goods_no = a.goods_no and vc.colorid = a.color_id"
        " group by a.id, a.color_id, vc.color, a.[size], a.size_index having sum(a.quantity) <> 0"
        " order by a.id, a.color_id, a.size_index");
    pivot.Close();
    LineCells out;
    for (Json& cell : dbutil::BaseSQLRows2JsonArray(rows)) {
        JsonObject& o = cell.as_object();
        const std::string id = LineKey(o);
        o.erase("id");
        out[id].push_back(std::move(cell));
    }
    return out;
}

void AttachColorSizeCells(JsonArray& lines, LineCells& cells, std::string_view key) {
    for (Json& line : lines) {
        if (!line.is_object()) continue;
        JsonObject& o = line.as_object();
        const auto it = cells.find(LineKey(o, key));
        // Cells are moved, not copied, so a map entry serves one line and the map is spent
        // afterwards.
        if (it == cells.end() || it->second.empty())
            o["detail"] = nullptr;
        else
            o["detail"] = std::move(it->second);
    }
}

}  // namespace services
