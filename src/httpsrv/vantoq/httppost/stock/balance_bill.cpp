/*
 * Writes the header row of a gain/loss bill into Balance and builds the definition of its list,
 * for whichever place the caller names. The place column and the bill type are put into the SQL
 * text while request values are bound, so callers must pass fixed names for the former. The list
 * starts from the stock-count columns and goes through PdStockList.
 */
#include "httpsrv/vantoq/httppost/stock/balance_bill.h"

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"

namespace httpsrv::vantoq::httppost::stock {

void WriteBalanceHeader(common::dbutil::Session& tx, const std::string& id, const StockBillInput& in,
                        bool add, std::string_view place_key, std::string_view place_column, int type) {
    // Fixed names of the caller's kind; only values are bound.
    const std::string place(place_column), kind_type = std::to_string(type);
    if (add) {
        // The values bound are id, place, day, user and remark, in the order of the first five
        // columns; the type and the entry time follow as SQL text.
        tx.Exec("insert into Balance(BalanceID," + place +
                    ",Balance_Date,Operator,Remark,[Type],Input_Date) values(?,?,?,?,?," + kind_type + "," +
                    std::string(EntryTimeSql()) + ")",
                id, in.Text(place_key), in.day, in.user, in.Text("remark"));
    } else {
        // Here the id is bound last, for the where clause. The type is matched too, so a Balance
        // row of another type is left alone.
        tx.Exec("update Balance set " + place +
                    "=?,Balance_Date=?,Modi_Operator=?,Modi_OperatorTime=getdate(),Remark=?,"
                    "Modi_Date=getdate() where BalanceID=? and [Type]=" +
                    kind_type,
                in.Text(place_key), in.day, in.user, in.Text("remark"), id);
    }
}

services::ListDef BalanceList(std::string api_name, std::string procedure, std::string_view code,
                              std::string_view code_title, std::string_view name, std::string_view name_title,
                              const std::vector<services::FilterDecl>& filters) {
    services::RptFieldMap columns = PdStockListColumns(code, code_title, name, name_title);
    // A gain/loss bill has no counting type or pass.
    columns.erase("pdtype_name");
    columns.erase("pdtimes_name");
    // `code` and `name` are views that are copied into strings here, once for the default items
    // and once for the page columns.
    return PdStockList({
        .api_name = std::move(api_name),
        .procedure = std::move(procedure),
        .columns = std::move(columns),
        .default_items = {"code", std::string(code), std::string(name), "bill_date", "audit_time", "quantity",
                          "state", "state_text", "remark"},
        .filters = filters,
        .page_columns = {"id", "code", "state", std::string(code), std::string(name), "bill_date",
                         "created_at", "audit_time", "quantity", "amount", "state_code", "state_text",
                         "print_times", "remark"},
    });
}

}  // namespace httpsrv::vantoq::httppost::stock
