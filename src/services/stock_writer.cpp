/*
 * Turns a bill into signed stock movement rows and keeps its accounting rows in step, all through
 * SQL on the caller's session. WriteBillStock works out the sign and the sides from the bill kind
 * and hands each side to WriteGoodsStockByBill, which numbers the goods rows in a work table,
 * checks the resulting stock, takes serials and then inserts goods and size rows. The accounting
 * functions choose their statements by the ERP generation and share one removal helper, which the
 * rebuild runs before it writes anew.
 */
#include "services/stock_writer.h"

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/size_columns.h"
#include "services/bill_kind.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;
using dbutil::Session;
using zucommon::util::Error;

// The range of the ledger's int quantity columns, as SQL literals.
const std::string kMinInt = "-2147483648", kMaxInt = "2147483647";

// Table and column names are joined into the SQL text because they cannot be bound as parameters,
// so a name that fails the check throws before any statement is built.
std::string Name(std::string_view name) {
    if (!dbutil::IsSafeObjectName(name)) throw Error("无效的名称: " + std::string(name));
    return std::string(name);
}

// A goods or one of its colour x size cells whose stock at the place would leave the range of
// the ledger's int columns once the bill's rows (`rows`: the goods rows, signed; `detail`: their
// cells, `sign` applied) are added: every later read of that stock would fail to sum.
void RequireStockInRange(Session& tx, const std::string& table, const std::string& place_column,
                         const std::string& rows, const std::string& place, const std::string& detail,
                         const std::string& gkey, const std::string& sign, int size_count) {
    // The casts to bigint keep the sums themselves from overflowing int. The sign goes before the
    // bill's cell only: a bill cell of 5 against a stock of 3 with "-" gives -5+3=-2, which
    // passes, since negative stock is within the range.
    std::string bill_cells, stock_cells, outside;
    for (int k = 1; k <= size_count; ++k) {
        const std::string f = dbutil::SizeField(k);
        bill_cells += ",sum(cast(a." + f + " as bigint)) " + f;
        stock_cells += ",sum(cast(d." + f + " as bigint)) " + f;
        outside +=
            " or " + sign + "b." + f + "+isnull(c." + f + ",0) not between " + kMinInt + " and " + kMaxInt;
    }
    // Quantity in the work table already carries the sign, so it is added as it stands. With
    // 2147483640 in stock, a bill quantity of 10 gives 2147483650 and the goods is reported; goods
    // without stock count as 0.
    const std::string goods =
        "select rtrim(r.Goods_No) goods_id,null color_id from (select " + place +
        " place,Goods_No,sum(cast(Quantity as bigint)) q from " + rows + " group by " + place +
        ",Goods_No) r where r.q+isnull((select sum(cast(s.Quantity as bigint)) from " + table +
        " s where s." + place_column + "=r.place and s.Goods_No=r.Goods_No),0) not between " + kMinInt +
        " and " + kMaxInt;
    // Several lines of one goods are summed per place, colour and Long before the comparison. A
    // null Long becomes '' on both sides because null never equals null in the join, and the left
    // join keeps cells that have no stock yet. "1=0" only starts the chain of "or" terms.
    const std::string cells =
        "select rtrim(b.Goods_No) goods_id,rtrim(b.ColorID) color_id from (select r." + place +
        " place,r.Goods_No,a.ColorID,isnull(a.Long,'') Long" + bill_cells + " from [" + detail +
        "] a inner join " + rows + " r on a." + gkey + "=r." + gkey + " group by r." + place +
        ",r.Goods_No,a.ColorID,isnull(a.Long,'')) b left join (select s." + place_column +
        " place,s.Goods_No,d.ColorID,isnull(d.Long,'') Long" + stock_cells + " from " + table +
        "Detail d inner join " + table + " s on d.StockCode=s.StockCode where exists(select 1 from " + rows +
        " k where k." + place + "=s." + place_column + " and k.Goods_No=s.Goods_No) group by s." +
        place_column +
        ",s.Goods_No,d.ColorID,isnull(d.Long,'')) c on b.place=c.place and "
        "b.Goods_No=c.Goods_No and b.ColorID=c.ColorID and b.Long=c.Long where 1=0" +
        outside;
    const auto bad = tx.Query("select top 1 goods_id,color_id from (" + goods + " union all " + cells +
                              ") x order by color_id");  // the goods' own total first
    if (bad.empty()) return;
    const std::string what = "货品[" + bad[0].Text("goods_id") + "]" +
                             (bad[0].IsNull("color_id") ? "" : "颜色[" + bad[0].Text("color_id") + "]");
    throw Error(what + "的库存数量超出范围");
}

}  // namespace

void WriteGoodsStockByBill(Session& db, bool shop, bool negate, std::string_view bill_id,
                           std::string_view header_table, std::string_view goods_table,
                           std::string_view detail_table, std::string_view bill_id_column,
                           std::string_view goods_key_column, std::string_view place_column, int size_count) {
    const std::string header = Name(header_table), goods = Name(goods_table), detail = Name(detail_table);
    const std::string key = Name(bill_id_column), gkey = Name(goods_key_column), place = Name(place_column);
    // The sign enters three places that must agree: the work table's Quantity, the size values,
    // and the range check of the cells.
    const std::string sign = negate ? "-" : "";
    const std::string table = shop ? "CStock" : "Stock";
    // Both lists come from the same size_count, so the insert's columns and the selected values
    // pair up by position.
    const std::string sizes = dbutil::GetSizeFieldsJoinText(size_count, "", false, false, "");
    const std::string values = dbutil::GetSizeFieldsJoinText(size_count, sign + "a.", false, false, "");

    auto tx = db.Begin();
    const std::string rows = dbutil::SQLNewTableName("##");
    // ordidx runs from 1 in goods key order and is the link between the two inserts below. A bill
    // without goods rows leaves this table empty, and both inserts then write nothing.
    tx->Exec("select row_number() over (order by a." + gkey + ") ordidx,\n\ta." + gkey + ",b." + place +
                 ",a.Goods_No," + sign + " a.Quantity Quantity\n\tinto " + rows + "\n\tfrom [" + goods +
                 "] a\n\tinner join [" + header + "] b on a." + key + "=b." + key + "\n\twhere a." + key +
                 "=?",
             bill_id);
    // This must come before the inserts: it adds the bill to the stock already stored, so
    // afterwards the bill would count twice.
    RequireStockInRange(*tx, table, shop ? "Customer_ID" : "Warehouse_No", rows, place, detail, gkey, sign,
                        size_count);
    const dbutil::StockSerial serial = dbutil::GetStockMaxSerialNumber(*tx, shop);
    // The serial is padded to 11 digits: with max_serial 41, the row with ordidx 1 gets the prefix
    // followed by 00000000042.
    tx->Exec(
        "insert into " + table + "(StockCode," + (shop ? "Customer_ID" : "Warehouse_No") +
            ",Goods_No,Quantity)\n\tselect ? + right('00000000000'+cast(? + ordidx as varchar(11)),11),\n\t" +
            place + ",Goods_No,Quantity\n\tfrom " + rows,
        serial.prefix, serial.max_serial);
    // The code expression must stay the same as in the goods insert, with the same serial and
    // ordidx, or the size rows would point to another StockCode.
    tx->Exec("insert into " + table + "Detail(StockCode,ColorID,Long," + sizes +
                 ")\n\tselect ? + right('00000000000'+cast(? + b.ordidx as "
                 "varchar(11)),11),\n\ta.ColorID,a.Long," +
                 values + "\n\tfrom [" + detail + "] a\n\tinner join " + rows + " b on a." + gkey + "=b." +
                 gkey,
             serial.prefix, serial.max_serial);
    dbutil::DropWorkTableQuietly(*tx, rows);
    tx->Commit();
}

void WriteBillStock(Session& db, const BillKind& kind, std::string_view bill_id, int size_count, bool unaudit,
                    StockSides sides) {
    if (kind.stock == StockMove::kNone) return;
    // An outgoing kind is negated on audit and positive on reversal; other kinds that move stock
    // do the opposite.
    const bool negate = (kind.stock == StockMove::kOut) != unaudit;
    const LineTables& lines = PrimaryLines(kind);
    if (sides != StockSides::kCounter)
        WriteGoodsStockByBill(db, kind.shop_stock, negate, bill_id, kind.header_table, lines.goods_table,
                              lines.detail_table, kind.bill_id_column, lines.goods_key_column,
                              kind.place_column, size_count);
    // A kind without a counter shop column writes nothing here, even when kCounter was asked for.
    if (sides == StockSides::kPlace || kind.counter_shop_column.empty()) return;
    // The counter side goes to the shop tables whatever kind.shop_stock says: an audit that takes
    // 5 out of a warehouse adds 5 to the shop.
    WriteGoodsStockByBill(db, true, !negate, bill_id, kind.header_table, lines.goods_table,
                          lines.detail_table, kind.bill_id_column, lines.goods_key_column,
                          kind.counter_shop_column, size_count);
}

namespace {

// The accounting rows of one bill, on either shape of the ERP's accounting tables.
void RemoveAccountingRows(Session& db, std::string_view module, std::string_view bill_id) {
    // The shape is read once per database: a probe of the catalogue inside the writer's transaction
    // is one more statement that may answer wrong under load, and it chose the wrong statement.
    if (dbutil::HasColumnOnce(db, "dbo", "AccountingList", "AccountingID")) {
        // The list rows are found through Accounting, so they must go first; once the Accounting
        // rows are deleted, the subquery would match nothing and the list rows would stay behind.
        db.Exec(
            "delete from AccountingList where AccountingID in(select AccountingID from Accounting where "
            "ModuleID = ? and BillID = ?)",
            module, bill_id);
    } else {
        db.Exec("delete from AccountingList where ModuleID = ? and BillID = ?", module, bill_id);
    }
    db.Exec("delete from Accounting where ModuleID = ? and BillID = ?", module, bill_id);
}

}  // namespace

void WriteAccountingDataMq31(Session& db, std::string_view module, std::string_view bill_id) {
    // The procedure name is picked from fixed texts, so the module argument never becomes part of
    // the SQL; an unknown module throws before any call.
    std::string procedure;
    if (module == "Delivery") {
        procedure = "p_update_accounting_delivery";
    } else if (module == "Pureceipt") {
        procedure = "p_update_accounting_pureceipt";
    } else if (module == "Sorting") {
        procedure = "p_update_accounting_sorting";
    } else {
        throw Error("未实现" + std::string(module));
    }
    db.Call(dbutil::FullFuncName(procedure), {{"BillID", dbutil::Value(bill_id)}});
}

void WriteAccountingData(Session& db, std::string_view module, std::string_view bill_id) {
    // This test comes first because that generation takes only the procedure call, with no
    // deletion beforehand here.
    if (dbutil::IsMq31(db)) {
        WriteAccountingDataMq31(db, module, bill_id);
        return;
    }
    if (!dbutil::IsVersionMq()) return;
    // Deletion and rebuild are separate statements without a transaction of their own, so only a
    // transaction of the caller makes them succeed or fail together.
    RemoveAccountingRows(db, module, bill_id);
    db.Exec("exec pn_WriteAccountingData @ModuleID = ?, @BillID = ?", module, bill_id);
}

void DeleteAccountingData(Session& db, std::string_view module, std::string_view bill_id) {
    // Unlike the rebuild, the removal does not check the module: an unknown one simply matches
    // whatever rows carry it.
    if (!dbutil::IsMq31(db) && !dbutil::IsVersionMq()) return;
    RemoveAccountingRows(db, module, bill_id);
}

// Style 120 starts with yyyy-mm-dd, and char(10) cuts off the time.
std::string GetWarehouseHStockSaveDate(Session& db, std::string_view warehouse_no) {
    return db
        .QueryScalar(
            "select top 1 convert(char(10),StockDate,120) text1 from hstock where Warehouse_No=? order by "
            "StockDate DESC",
            warehouse_no)
        .value_or("");
}

}  // namespace services
