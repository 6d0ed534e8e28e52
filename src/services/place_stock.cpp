/*
 * Lets the ERP's stock procedure fill one work table, copies it to a second with the goods number
 * added, turns that into colour and size rows in a third, and sums those into the result map. Each
 * step reads what the step before it wrote, so their order is fixed.
 */
#include "services/place_stock.h"

#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"

namespace services {

PlaceStock ReadPlaceGoodsStock(common::dbutil::Session& tx, bool shop, std::string_view place_id,
                               std::string_view goods_id, std::string_view end_date) {
    namespace dbutil = common::dbutil;
    const std::string stock = dbutil::SQLNewTableName("##"), rows = dbutil::SQLNewTableName("##"),
                      cells = dbutil::SQLNewTableName("##");
    // The guards stand before the first statement, so a throw in any later step still runs their
    // clean-up.
    const dbutil::WorkTableGuard drop_stock(tx, stock), drop_rows(tx, rows), drop_cells(tx, cells);
    tx.Exec(
        shop ? "exec p_ReCalcStockByCustomer @Customer_ID = ?, @Goods_No = ?, @DataTable = ?, @EndDate = ?"
             : "exec p_ReCalcStockByWarehouse @Warehouse_No = ?, @Goods_No = ?, @DataTable = ?, @EndDate = ?",
        place_id, goods_id, stock, end_date);
    // The one-goods form names no goods; the size rows need it to find the goods' size class.
    tx.Exec("select cast(? as varchar(50)) goods_no, t.* into " + rows + " from " + stock + " t", goods_id);
    tx.Exec("exec p_GetColDataFromSize @RowTable = ?, @ColTable = ?", rows, cells);
    PlaceStock out;
    // Adds up rows whose colour and size are equal once trailing blanks are cut; a quantity that
    // ParseInt rejects counts as 0.
    for (const auto& row :
         tx.Query("select rtrim(ColorID) color_id, rtrim([size]) size_name, isnull(quantity, 0) qty from " +
                  cells))
        out[std::make_pair(row.Text("color_id"), row.Text("size_name"))] +=
            dbutil::ParseInt(row.Text("qty")).value_or(0);
    return out;
}

}  // namespace services
