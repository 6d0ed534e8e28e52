/*
 * Copies a transfer-out into a posted transfer-in with insert-select statements, all on the
 * caller's session, so that the whole chain commits or rolls back together. The source bill is
 * held before the search for an existing transfer-in, because a search made first could miss one
 * being saved beside it. Then come the new number, the bill row, the mark on the source, the goods
 * and size rows, and last the stock, once the bill is complete.
 */
#include "services/warehouse_transfer.h"

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/size_columns.h"
#include "services/bill_kind.h"
#include "services/stock_writer.h"

#include <vector>

namespace services {

namespace dbutil = common::dbutil;

std::optional<std::string> MoveInOfMoveOut(dbutil::Session& db, std::string_view moveout_id,
                                           std::string_view except_id) {
    // The link is stored on the transfer-in, in the DeliveryID that the insert below copies from
    // the transfer-out, so a later call finds the bill an earlier one made.
    return BillNamingSource(db, GetBillKind("warehouse_movein"), "DeliveryID", moveout_id, except_id);
}

std::optional<std::string> CreateMoveInFromMoveOut(dbutil::Session& tx, std::string_view moveout_id,
                                                   std::string_view user_id, int size_count) {
    // Never two transfer-ins of one transfer-out: one entered by hand already receives it (a
    // save of one beside this audit holds the transfer-out too, and one of the two finds the other).
    HoldSourceBill(tx, "Delivery", {std::string(moveout_id)});
    if (MoveInOfMoveOut(tx, moveout_id)) return std::nullopt;
    const BillKind& movein = GetBillKind("warehouse_movein");
    const BillKind& moveout = GetBillKind("warehouse_moveout");
    const bool old_erp = !dbutil::IsVersionMq();
    const std::string id = NewBillNumber(tx, movein);

    // The warehouses change places: a transfer-out from A to B becomes a receipt with Warehouse_No
    // B and FmWarehouse_No A. The arguments must follow the order of the question marks: number,
    // operator, remark, posting user, source bill.
    tx.Exec(std::string("insert into PuReceipt(PuReceiptID,Warehouse_No,FmWarehouse_No,Receipt_Date,Operator,"
                        "Remark,[Type],PriceType,Input_Date,ReceiptMode,Saleman,DeliveryID,Posted,PostedDate,"
                        "PostUser) select ?,ToWarehouse_No,Warehouse_No,cast(getdate() as date),?,?,2,[Mode],"
                        "cast(getdate() as date),FreightMode,Saleman,DeliveryID,1,") +
                (old_erp ? "cast(getdate() as date)" : "getdate()") +
                ",? from Delivery where DeliveryID = ?" + KindCondition(moveout),
            id, user_id, "由仓库调出单" + std::string(moveout_id) + "自动产生", user_id, moveout_id);
    if (!old_erp) tx.Exec("update PuReceipt set PostedTime=getdate() where PuReceiptID = ?", id);
    tx.Exec("update Delivery set Flag=1 where DeliveryID = ?", moveout_id);

    // Each line keeps the line number of the transfer-out line it copies.
    const std::string sizes = dbutil::GetSizeFieldsJoinText(size_count, "", false, false, "");
    const std::string copied_sizes = dbutil::GetSizeFieldsJoinText(size_count, "d.", false, false, "");
    const LineTables& primary = PrimaryLines(movein);
    std::vector<const LineTables*> targets{&primary};
    // Comparing addresses keeps a kind whose primary tables are its main tables from getting its
    // lines twice.
    if (&primary != &movein.lines) targets.push_back(&movein.lines);
    for (const LineTables* lines : targets) {
        // substring counts from 1, so the first ten characters of the key give way to the new
        // number: with id DR00000009, line CK00000001001 becomes DR00000009001.
        tx.Exec(
            "insert into " + std::string(lines->goods_table) + "(" + std::string(lines->goods_key_column) +
                ",PuReceiptID,Goods_No,Quantity,BalancePrice) select ?+substring(DeliveryGoodsID,11,20),?,"
                "Goods_No,Quantity,BalancePrice from DeliveryGoods where DeliveryID = ?",
            id, id, moveout_id);
        // The key is built by the same expression as above, which ties the size rows to their
        // copied goods row. Both size lists come from one size_count, so their columns pair up.
        tx.Exec(
            "insert into " + std::string(lines->detail_table) + "(" + std::string(lines->goods_key_column) +
                ",ColorID,Long," + sizes + ") select ?+substring(d.DeliveryGoodsID,11,20),d.ColorID,d.Long," +
                copied_sizes +
                " from DeliveryDetail d inner join DeliveryGoods g on g.DeliveryGoodsID=d.DeliveryGoodsID "
                "where g.DeliveryID = ?",
            id, moveout_id);
    }
    WriteBillStock(tx, movein, id, size_count, /*unaudit=*/false);
    return id;
}

}  // namespace services
