/*
 * Answers a click on one goods row of a finished report run by reading the table that run left
 * behind, not by running the report again. A request is bound, its tag is checked and the head row
 * is looked up before a transaction opens, so a refused tag or an unknown goods never reaches the
 * pivot. The callers supply the SQL fragments that differ between drill-downs; the order of steps
 * is the same for both.
 */
#include "httpsrv/vantoq/httppost/retail/goods_drilldown.h"

#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/retail/sql/goods_drilldown_cells.h"
#include "services/rpt_runner.h"
#include "services/size_pivot.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq::httppost::retail {

void BindRecord(const zucommon::util::Json& value, RptGoodsRetailsalesDetailsReq& out) {
    zucommon::model::RecordReader rd(value, "RptGoodsRetailsalesDetailsReq");
    rd.Text("ID", "id", out.ID, zucommon::model::Need::kRequired);
    rd.Text("RptTag", "rpttag", out.RptTag, zucommon::model::Need::kRequired);
    rd.Finish();
}

std::optional<zucommon::util::JsonObject> DrilldownHead(Request& r, const RptGoodsRetailsalesDetailsReq& in) {
    // The tag ends up inside a table name, which can't be a bound parameter, so its characters are
    // checked before any SQL is built from it.
    services::CheckRptTag(in.RptTag);
    auto& db = r.Db();
    services::CheckOwnRun(db, in.RptTag, r.UserID());
    auto rows = common::dbutil::BaseSQLRows2JsonArray(db.Query(
        "select id, rtrim(id) code, name, mnemonic_code, avatar_url, brand_name brand, unit_price from " +
            common::dbutil::FullTableName("v_goods") + " where id = ?",
        in.ID));
    if (rows.empty()) return std::nullopt;
    return std::move(rows[0].as_object());
}

Reply DrilldownReply(Request& r, std::string_view columns, std::string_view from,
                     std::string_view cells_select) {
    const auto in = r.Bind<RptGoodsRetailsalesDetailsReq>();
    auto head = DrilldownHead(r, in);
    if (!head) return Reply::Ok();
    // The pivot, the cell query and Close share this transaction, so the query runs on the same
    // session that prepared the cells.
    auto tx = r.Db().Begin();
    services::SizePivot pivot(*tx);
    // Only the bills that the run kept for the goods: the report's filters and rights hold.
    const std::string detail = "kxrpt." + common::dbutil::QuoteIdent("r" + in.RptTag + "_detail");
    // `columns` and `from` are pasted in as SQL text, while the goods id travels as a bound value;
    // request text must not go into the first two.
    const std::string cells = pivot.Cells(
        common::dbutil::ParseTplSql(sql::kGoodsDrilldownCells.raw, {{"Columns", std::string(columns)},
                                                                    {"Sizes", pivot.SizeColumns("c.")},
                                                                    {"From", std::string(from)},
                                                                    {"Detail", detail}}),
        {common::dbutil::Value(in.ID)});
    std::string sql(cells_select);
    // Only the first "{cells}" is replaced, 7 being its length. A `cells_select` without it makes
    // find return npos, and replace then throws std::out_of_range.
    sql.replace(sql.find("{cells}"), 7, cells);
    auto rows = common::dbutil::BaseSQLRows2JsonArray(tx->Query(sql));
    // The rows are already JSON by now, so nothing below reads the cells again.
    pivot.Close();
    tx->Commit();
    (*head)["detail"] = std::move(rows);
    return Reply::Ok(std::move(*head));
}

}  // namespace httpsrv::vantoq::httppost::retail
