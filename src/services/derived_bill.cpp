#include "services/derived_bill.h"

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/size_columns.h"
#include "services/bill_kind.h"
#include "services/customer_account.h"
#include "services/stock_writer.h"
#include "zucommon/util/text.h"

namespace services {
namespace {

using common::dbutil::Session;
using zucommon::util::Error;

constexpr const char* kPostedColumns = ",Posted,PostUser,PostedDate,PostedTime";

// The size columns S1..Sn of the detail rows; a database without sizes cannot hold a bill's cells.
std::string SizeList(int count) {
    if (count < 1) throw Error(std::string(common::dbutil::kNoSizeClass));
    return common::dbutil::GetSizeFieldsJoinText(count, "", false, false, "");
}

// Runs the steps after the number was taken; their error carries the number.
template <class F>
std::string WithNumber(const std::string& bill_id, F&& steps) {
    try {
        steps();
    } catch (const DerivedBillError&) {
        throw;
    } catch (const Error& e) {
        throw DerivedBillError(e, bill_id);
    }
    return bill_id;
}

// Where the derived rows go: the goods table, its bill column and the goods-row key.
struct Target {
    std::string goods_table, goods_key, detail_table, bill_column;
};

// Where they come from: the source's goods and detail tables, their key and bill column, and the
// goods columns read (in the order of the target's Goods_No,Quantity,Explain,<price>).
struct Source {
    std::string goods_table, goods_key, detail_table, bill_column, select;
};

// A goods-row copy and its colour x size rows, keyed by the new number and the source key's tail,
// so goods rows keep their numbers.
void CopyLines(Session& db, const std::string& bill_id, std::string_view source_id, const std::string& sizes,
               const Target& to, const std::string& price_column, const Source& from) {
    db.Exec("insert into " + to.goods_table + "(" + to.goods_key + "," + to.bill_column +
                ",Goods_No,Quantity,Explain," + price_column + ") select ? + RIGHT(" + from.goods_key +
                ",5),?," + from.select + " from " + from.goods_table + " where " + from.bill_column + " = ?",
            bill_id, bill_id, source_id);
    db.Exec("insert into " + to.detail_table + "(" + to.goods_key + ",ColorID,Long," + sizes +
                ") select ? + RIGHT(" + from.goods_key + ",5),ColorID,Long," + sizes + " from " +
                from.detail_table + " where " + from.goods_key + " in (select " + from.goods_key + " from " +
                from.goods_table + " where " + from.bill_column + " = ?)",
            bill_id, source_id);
}

Target TargetOf(const BillKind& kind, const LineTables& lines) {
    return {std::string(lines.goods_table), std::string(lines.goods_key_column),
            std::string(lines.detail_table), std::string(kind.bill_id_column)};
}

// The stock of a posted derived bill, as its kind moves it, from `lines`.
void WriteStock(Session& db, const BillKind& kind, const LineTables& lines, const std::string& bill_id,
                int size_count) {
    WriteGoodsStockByBill(db, kind.shop_stock, kind.stock == StockMove::kOut, bill_id, kind.header_table,
                          lines.goods_table, lines.detail_table, kind.bill_id_column, lines.goods_key_column,
                          kind.place_column, size_count);
}

// A source bill that is not there would leave a number without a bill behind.
void RequireSource(Session& db, std::string_view source_kind, std::string_view source_id) {
    const BillKind& kind = GetBillKind(source_kind);
    if (db.Query("select 1 n from [" + std::string(kind.header_table) + "] where " +
                     std::string(kind.bill_id_column) + " = ?",
                 source_id)
            .empty())
        throw Error(std::string(kind.title) + "[" + zucommon::util::ShownValue(source_id) + "]不存在");
}

}  // namespace

std::string CreateShopTinFromDelivery(Session& db, std::string_view delivery_id, std::string_view shop_id,
                                      std::string_view remark, bool posted) {
    const std::string posted_columns = posted ? kPostedColumns : "";
    const int size_count = common::dbutil::GetSizeCount(db);
    const std::string sizes = SizeList(size_count);
    // The receipt names the outbound bill: its hold before the number, as every writer takes it.
    HoldSourceBill(db, "Delivery", {std::string(delivery_id)});
    RequireSource(db, "sale_outbound", delivery_id);
    const BillKind& kind = GetBillKind("shop_receipt");
    const std::string bill_id = NewBillNumber(db, kind);
    return WithNumber(bill_id, [&] {
        db.Exec(
            "insert into ShopTin(ShopTinID,FmWarehouse_No,TinShop,Tin_Date,Operator,Remark,Type,Input_Date,"
            "DeliveryID,OrderID" +
                posted_columns +
                ")select ?,Warehouse_No,?,Delivery_Date,Operator,?,1,getdate(),DeliveryID,OrderID" +
                posted_columns + " from Delivery where DeliveryID = ?",
            bill_id, shop_id, remark, delivery_id);
        const Source from{"DeliveryGoods", "DeliveryGoodsID", "DeliveryDetail", "DeliveryID",
                          "Goods_No,Quantity,Explain,UnitPrice "};
        // The receipt's rows, then the same rows as received quantities (the staging pair, on
        // every generation); the shop's stock is written from those.
        CopyLines(db, bill_id, delivery_id, sizes, TargetOf(kind, kind.lines), "BalancePrice", from);
        CopyLines(db, bill_id, delivery_id, sizes, TargetOf(kind, kind.staging), "BalancePrice", from);
        if (posted) WriteStock(db, kind, kind.staging, bill_id, size_count);
    });
}

std::string CreateDealereturnFromPureceipt3(Session& db, std::string_view pureceipt_id,
                                            std::string_view customer_id, std::string_view remark,
                                            bool posted) {
    const std::string posted_columns = posted ? kPostedColumns : "";
    const int size_count = common::dbutil::GetSizeCount(db);
    const std::string sizes = SizeList(size_count);
    RequireSource(db, "sale_inbound_return", pureceipt_id);
    const BillKind& kind = GetBillKind("shop_return");
    const std::string bill_id = NewBillNumber(db, kind);
    return WithNumber(bill_id, [&] {
        db.Exec(
            "insert into Dealereturn(DealereturnID,PriceType,Warehouse_No,Customer_ID,Return_Date,Operator,"
            "Remark,Type,Input_Date" +
                posted_columns + ")select ?,'期货',Warehouse_No,?,Receipt_Date,Operator,?,1,getdate()" +
                posted_columns + " from Pureceipt where PureceiptID = ?",
            bill_id, customer_id, remark, pureceipt_id);
        // The rows the warehouse actually received back.
        const LineTables& received = GetBillKind("sale_inbound_return").staging;
        const Source from{std::string(received.goods_table), std::string(received.goods_key_column),
                          std::string(received.detail_table), "PureceiptID",
                          "Goods_No,Quantity,Explain,BalancePrice "};
        CopyLines(db, bill_id, pureceipt_id, sizes, TargetOf(kind, kind.lines), "BalancePrice", from);
        if (posted) WriteStock(db, kind, kind.lines, bill_id, size_count);
    });
}

std::string CreateDeliveryFromSorting(Session& db, std::string_view sorting_id, std::string_view customer_id,
                                      std::string_view remark, bool posted) {
    const std::string posted_columns = posted ? kPostedColumns : "";
    const int size_count = common::dbutil::GetSizeCount(db);
    const std::string sizes = SizeList(size_count);
    // The outbound bill names the distribution bill: its hold before the number, as every writer
    // takes it.
    HoldSourceBill(db, "Sorting", {std::string(sorting_id)});
    RequireSource(db, "sale_distribute", sorting_id);
    const int type = IsSelfCustomer(db, customer_id) ? 2 : 1;
    const BillKind& kind = GetBillKind("sale_outbound");
    const std::string bill_id = NewBillNumber(db, kind);
    return WithNumber(bill_id, [&] {
        db.Exec(
            "insert into "
            "Delivery(DeliveryID,Warehouse_No,Customer_ID,Delivery_Date,Operator,Remark,Type,Mode,"
            "Input_Date,Saleman,OrderID,SortingID,FreightMode" +
                posted_columns +
                ")select "
                "?,Warehouse_No,Customer_ID,Sorting_Date,Operator,?,?,[Type],getdate(),Saleman,OrderID,?,"
                "FreightMode" +
                posted_columns + " from Sorting where SortingID = ?",
            bill_id, remark, type, sorting_id, sorting_id);
        const Source from{"SortingGoods", "SortingGoodsID", "SortingDetail", "SortingID",
                          "Goods_No,Quantity,Explain,UnitPrice "};
        CopyLines(db, bill_id, sorting_id, sizes, TargetOf(kind, kind.lines), "UnitPrice", from);
        if (common::config::ReadConfig().custom.auto_delivery_write_order_maker_to_manualid) {
            // An order operator without a [Right] row keeps the distribution bill's own Manual_ID
            // instead of blanking it.
            db.Exec(
                "update a set manual_id=case when u.UserNo is null then s.Manual_ID else rtrim(b.operator) + "
                "rtrim(u.UserName) end from delivery a inner join orders b on a.orderid=b.orderid left join "
                "[Right] u on b.operator=u.UserNo left join sorting s on s.sortingid=a.sortingid where "
                "a.deliveryid=?",
                bill_id);
        }
        db.Exec("update sorting set flag=1 where sortingid=?", sorting_id);
        if (posted) WriteStock(db, kind, kind.lines, bill_id, size_count);
    });
}

}  // namespace services
