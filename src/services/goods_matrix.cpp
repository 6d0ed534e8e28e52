/*
 * Turns a table of one goods by place, colour and size columns into the lists of a JSON reply. A
 * caller creates the row table with MatrixRowTable, fills it and passes it to MatrixReply, which
 * has the pivot turn it into cells of one size each and reads every result from those cells. The
 * head object is input and output at once: its size_class selects the sizes, and totals, sizes and
 * rows are written back into it. Place rows and total rows share their select and group texts, so
 * they differ only in the place columns and the label.
 */
#include "services/goods_matrix.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "services/size_pivot.h"
#include "zucommon/util/error.h"

namespace services {

namespace dbutil = ::common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

namespace {

bool WithColour(const MatrixAsk& ask) {
    return ask.data_type == 0 || ask.data_type == 1;
}

// The cell columns of the data type and the value columns, as select text and group text.
struct CellText {
    std::string select;
    std::string group;
    std::string order;
};

// The group and order pieces begin with a comma because MatrixReply appends them after a.Goods_No.
// With data_type 1 the size is left out, so the sums run over all sizes of a colour; with 2 the
// colour is left out as well.
CellText Cells(const MatrixSpec& spec, const MatrixAsk& ask) {
    CellText t;
    if (WithColour(ask)) {
        t.select = "rtrim(a.color_id) color_id, isnull(rtrim(clr.Color), '') color_name, ";
        t.group = ", a.color_id, clr.Color";
        t.order = ", a.color_id";
        if (ask.data_type == 0) {
            t.select += "a.[size] size_id, ";
            t.group += ", a.[size]";
        }
    }
    // The amount is multiplied per cell before it is summed, so differing prices add up: 2 pieces
    // at 10 and 3 at 12 give quantity 5 and amount 56.
    t.select +=
        spec.amount ? "sum(a.quantity) quantity, sum(a.quantity * a.price) amount" : "sum(a.quantity) stock";
    return t;
}

JsonArray RowsOf(dbutil::Session& tx, const std::string& sql, const std::vector<dbutil::Value>& args = {}) {
    return dbutil::BaseSQLRows2JsonArray(tx.Query(sql, args));
}

}  // namespace

void CheckMatrixDataType(int data_type) {
    if (data_type < 0 || data_type > 2) throw zucommon::util::Error(std::string(kInvalidDataTypeText));
}

// The select matches no row and only creates the table: the typed nulls fix the column types and
// leave those columns nullable. Place names are quoted, but the type texts and size_base enter the
// statement as written, so both must be valid SQL.
std::string MatrixRowTable(SizePivot& pivot, const MatrixSpec& spec, std::string_view size_base) {
    const std::string table = pivot.NewTable();
    std::string sql = "select cast(null as varchar(100)) Goods_No";
    for (const auto& [name, type] : spec.places)
        sql += ", cast(null as " + type + ") " + dbutil::QuoteIdent(name);
    if (spec.amount) sql += ", cast(null as numeric(18,2)) price";
    sql += ", cast(null as varchar(100)) color_id";
    const int n = pivot.SizeCount();
    if (n > 0) sql += ", " + dbutil::GetSizeFieldsJoinText(n, "", false, false, "");
    sql += " into " + table + " from " + std::string(size_base) + " where 1 = 0";
    pivot.Db().Exec(sql);
    return table;
}

std::string MatrixPlaceColumns(const MatrixSpec& spec, const MatrixAsk& ask) {
    std::string out;
    if (ask.sum_quantity) return out;
    for (const auto& place : spec.places) {
        if (!out.empty()) out += ", ";
        out += dbutil::QuoteIdent(place.first);
    }
    return out;
}

void MatrixReply(dbutil::Session& tx, SizePivot& pivot, const std::string& rows, const MatrixSpec& spec,
                 const MatrixAsk& ask, JsonObject& head) {
    const std::string cells = pivot.CellsOf(rows);
    // Must run before the sizes are read, or a size with nothing but zero cells would be listed.
    tx.Exec("delete from " + cells + " where isnull(quantity, 0) = 0");

    // An aggregate without group by returns one row even over an empty table, and isnull makes its
    // sums 0, so at(0) below holds.
    const auto totals = tx.Query(
        std::string("select cast(isnull(sum(quantity), 0) as int) quantity") +
        (spec.amount ? ", cast(isnull(sum(quantity * price), 0) as float) amount" : "") + " from " + cells);
    const JsonArray total = dbutil::BaseSQLRows2JsonArray(totals);
    const JsonObject& sums = total.at(0).as_object();
    head["quantity"] = sums.at("quantity");
    if (spec.amount) head["amount"] = sums.at("amount");

    const std::string size_class = head.contains("size_class") && head.at("size_class").is_string()
                                       ? std::string(head.at("size_class").as_string())
                                       : std::string();
    head["sizes"] = RowsOf(
        tx,
        "select d.[Size] id from DictSize d where d.Size_Class = ? and d.[Size] in (select [size] from " +
            cells + ") order by d.DisplayIndex",
        {size_class});

    const CellText c = Cells(spec, ask);
    const std::string from =
        " from " + cells + " a" +
        (WithColour(ask)
             ? " left join vgoodscolor clr on clr.goods_no = a.Goods_No and clr.ColorID = a.color_id"
             : "");
    // With sum_quantity these stay empty and the rows of all places fall together. Each
    // place_order column must also be in places, since a grouped query can order only by grouped
    // columns or aggregates.
    std::string places, place_group, place_order;
    if (!ask.sum_quantity) {
        for (const auto& place : spec.places) {
            places += "a." + dbutil::QuoteIdent(place.first) + ", ";
            place_group += ", a." + dbutil::QuoteIdent(place.first);
        }
        for (const auto& column : spec.place_order)
            place_order += ", a." + dbutil::QuoteIdent(column);
    }
    // Cells that are not zero can still cancel within a group, such as 3 and -3; having drops that
    // group.
    JsonArray detail =
        RowsOf(tx, "select " + places + c.select + from + " group by a.Goods_No" + place_group + c.group +
                       " having sum(a.quantity) <> 0 order by a.Goods_No" + place_order + c.order);

    const auto total_rows = [&](std::string_view label) {
        std::string lead;
        if (!label.empty())
            lead = "cast(N'" + std::string(kMatrixTotalLabel) + "' as nvarchar(20)) " +
                   dbutil::QuoteIdent(label) + ", ";
        return RowsOf(tx, "select " + lead + c.select + from + " group by a.Goods_No" + c.group +
                              " having sum(a.quantity) <> 0 order by a.Goods_No" + c.order);
    };
    if (spec.totals == MatrixTotals::kTotalDetail) {
        head["detail"] = std::move(detail);
        head["total_detail"] = total_rows({});
        return;
    }
    // The total rows go in first so that they lead the list, and the place rows are moved behind
    // them.
    JsonArray out;
    if (ask.out_total) out = total_rows(spec.label_key);
    for (auto& row : detail)
        out.push_back(std::move(row));
    head["detail"] = out.empty() ? Json(nullptr) : Json(std::move(out));
}

}  // namespace services
