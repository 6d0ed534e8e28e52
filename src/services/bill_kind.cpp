#include "services/bill_kind.h"

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;

// One entry per ERP goods-bill family. Staging tables, stock direction and accounting module
// follow how the ERP itself posts each kind.
constexpr BillKind kBillKinds[] = {
    {.name = "sale_outbound",
     .title = "出货单",
     .header_table = "Delivery",
     .bill_id_column = "DeliveryID",
     .letter = "D",
     .types = {1, 2},  // 2: to a self-run customer
     .date_column = "Delivery_Date",
     .print_type = "Wout",
     .log_module = "仓库出货单",
     .lines = {"DeliveryGoods", "DeliveryDetail", "DeliveryGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kOut,
     .place_column = "Warehouse_No",
     .accounting_module = "Delivery",
     .warehouse_column = "Warehouse_No",
     .customer_column = "Customer_ID",
     .audit_checks_closings = true},
    {.name = "sale_distribute",
     .title = "配货单",
     .header_table = "Sorting",
     .bill_id_column = "SortingID",
     .letter = "S",
     .date_column = "Sorting_Date",
     .print_type = "Sorting",
     .log_module = "配货单",
     .lines = {"SortingGoods", "SortingDetail", "SortingGoodsID"},
     .price_column = "UnitPrice",
     .accounting_module = "Sorting",
     .customer_column = "Customer_ID"},
    {.name = "sale_inbound_return",
     .title = "收退货单",
     .header_table = "PuReceipt",
     .bill_id_column = "PureceiptID",
     .letter = "W",
     .types = {3},
     .date_column = "Receipt_Date",
     .print_type = "WReturn",
     .log_module = "收退货单",
     .lines = {"PuReceiptGoods", "PuReceiptDetail", "PuReceiptGoodsID"},
     .staging = {"PuReceiptSSGoods", "PuReceiptSSDetail", "PuReceiptSSGoodsID"},
     .price_column = "BalancePrice",
     .stock = StockMove::kIn,
     .place_column = "Warehouse_No",
     .accounting_module = "Pureceipt",
     .warehouse_column = "Warehouse_No",
     .customer_column = "Customer_ID",
     .audit_checks_closings = true},
    {.name = "customer_return_notice",
     .title = "退货通知单",
     .header_table = "Renotice",
     .bill_id_column = "RenoticeID",
     .letter = "T",
     .lines = {"RenoticeGoods", "RenoticeDetail", "RenoticeGoodsID"},
     .price_column = "BalancePrice"},
    {.name = "sale_order",
     .title = "销售订单",
     .header_table = "Orders",
     .bill_id_column = "OrderID",
     .letter = "O",
     .date_column = "Order_Date",
     .lines = {"OrderGoods", "OrderDetail", "OrderGoodsID"},
     .price_column = "UnitPrice",
     .delivery_date_column = "deliver_date"},
    {.name = "purchase_receipt",
     .title = "采购收货单",
     .header_table = "PuReceipt",
     .bill_id_column = "PureceiptID",
     .letter = "V",
     .types = {1},
     .date_column = "Receipt_Date",
     .lines = {"PuReceiptGoods", "PuReceiptDetail", "PuReceiptGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kIn,
     .place_column = "Warehouse_No",
     .warehouse_column = "Warehouse_No",
     .supplier_column = "Supply_No",
     .audit_checks_closings = true},
    {.name = "purchase_return",
     .title = "采购退货单",
     .header_table = "PuReturn",
     .bill_id_column = "PuReturnID",
     .date_column = "Receipt_Date",
     .lines = {"PuReturnGoods", "PuReturnDetail", "PuReturnGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kOut,
     .place_column = "Warehouse_No",
     .warehouse_column = "Warehouse_No",
     .supplier_column = "Supply_No"},
    {.name = "purchase_order",
     .title = "采购订单",
     .header_table = "Purchase",
     .bill_id_column = "Purchase_ID",
     .letter = "P",
     .lines = {"PurchaseGoods", "PurchaseDetail", "PurchaseGoodsID"},
     .price_column = "Price",
     .delivery_date_column = "deliver_date"},
    {.name = "warehouse_moveout",
     .title = "调出单",
     .header_table = "Delivery",
     .bill_id_column = "DeliveryID",
     .letter = "X",
     .types = {3},
     .date_column = "Delivery_Date",
     .lines = {"DeliveryGoods", "DeliveryDetail", "DeliveryGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kOut,
     .place_column = "Warehouse_No",
     .warehouse_column = "Warehouse_No",
     .audit_checks_closings = true},
    {.name = "warehouse_movein",
     .title = "调入单",
     .header_table = "PuReceipt",
     .bill_id_column = "PureceiptID",
     .letter = "V",
     .types = {2},
     .date_column = "Receipt_Date",
     .lines = {"PuReceiptGoods", "PuReceiptDetail", "PuReceiptGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kIn,
     .place_column = "Warehouse_No",
     .warehouse_column = "Warehouse_No",
     .audit_checks_closings = true},
    {.name = "stocktaking",
     .title = "盘点单",
     .header_table = "PdStock",
     .bill_id_column = "PdStockID",
     .letter = "P",
     .lines = {"PdStockGoods", "PdStockDetail", "PdStockGoodsID"}},
    {.name = "warehouse_gain_loss",
     .title = "仓库盈亏单",
     .header_table = "Balance",
     .bill_id_column = "BalanceID",
     .letter = "G",
     .types = {1},
     .date_column = "Balance_Date",
     .lines = {"BalanceGoods", "BalanceDetail", "BalanceGoodsID"},
     .explain_column = "remark",
     .stock = StockMove::kOut,
     .place_column = "Warehouse_No",
     .warehouse_column = "Warehouse_No",
     .stock_closing_on_audit = true,
     .audit_checks_closings = true},
    {.name = "shop_gain_loss",
     .title = "店铺盈亏单",
     .header_table = "Balance",
     .bill_id_column = "BalanceID",
     .letter = "C",
     .types = {2},
     .date_column = "Balance_Date",
     .lines = {"BalanceGoods", "BalanceDetail", "BalanceGoodsID"},
     .explain_column = "remark",
     .stock = StockMove::kOut,
     .shop_stock = true,
     .place_column = "Customer_ID",
     .shop_column = "Customer_ID",
     .stock_closing_on_audit = true,
     .audit_checks_closings = true},
    {.name = "shop_receipt",
     .title = "店铺收货单",
     .header_table = "ShopTin",
     .bill_id_column = "ShopTinID",
     .letter = "I",
     .types = {1},
     .date_column = "Tin_Date",
     .lines = {"ShopTinGoods", "ShopTinDetail", "ShopTinGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kIn,
     .shop_stock = true,
     .place_column = "TinShop"},
    {.name = "shop_movein",
     .title = "店铺调入单",
     .header_table = "ShopTin",
     .bill_id_column = "ShopTinID",
     .letter = "J",
     .types = {2},
     .date_column = "Tin_Date",
     .lines = {"ShopTinGoods", "ShopTinDetail", "ShopTinGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kIn,
     .shop_stock = true,
     .place_column = "TinShop"},
    {.name = "shop_purchase_receipt",
     .title = "店铺采购收货单",
     .header_table = "ShopTin",
     .bill_id_column = "ShopTinID",
     .letter = "R",
     .types = {3},
     .date_column = "Tin_Date",
     .lines = {"ShopTinGoods", "ShopTinDetail", "ShopTinGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kIn,
     .shop_stock = true,
     .place_column = "TinShop",
     .supplier_column = "Supply_No"},
    {.name = "shop_return",
     .title = "店铺退货单",
     .header_table = "DealeReturn",
     .bill_id_column = "DealeReturnID",
     .letter = "N",
     .types = {1},
     .date_column = "Return_Date",
     .lines = {"DealeReturnGoods", "DealeReturnDetail", "DealeReturnGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kOut,
     .shop_stock = true,
     .place_column = "Customer_ID"},
    {.name = "shop_purchase_return",
     .title = "店铺采购退货单",
     .header_table = "DealeReturn",
     .bill_id_column = "DealeReturnID",
     .letter = "N",
     .types = {2},
     .date_column = "Return_Date",
     .lines = {"DealeReturnGoods", "DealeReturnDetail", "DealeReturnGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kOut,
     .shop_stock = true,
     .place_column = "Customer_ID",
     .supplier_column = "Supply_No"},
    {.name = "shop_retail",
     .title = "零售单",
     .header_table = "Check",
     .bill_id_column = "CheckID",
     .date_column = "CheckDate",
     .lines = {"CheckGoods", "CheckDetail", "CheckGoodsID"},
     .price_column = "DiscountPrice",
     .unit_price_column = "UnitPrice",
     .discount_column = "Discount",
     .salesman_column = "BusiManID",
     .stock = StockMove::kOut,
     .shop_stock = true,
     .place_column = "Customer_ID"},
};

}  // namespace

std::span<const BillKind> BillKinds() {
    return kBillKinds;
}

const BillKind& GetBillKind(std::string_view name) {
    for (const BillKind& kind : kBillKinds)
        if (kind.name == name) return kind;
    throw zucommon::util::Error("未知的单据类型: " + std::string(name));
}

const LineTables& PrimaryLines(const BillKind& kind) {
    if (!kind.staging.empty() && !dbutil::IsVersion635()) return kind.staging;
    return kind.lines;
}

std::string KindCondition(const BillKind& kind, std::string_view alias) {
    std::string list;
    for (int type : kind.types) {
        if (type == 0) continue;
        if (!list.empty()) list += ",";
        list += std::to_string(type);
    }
    if (list.empty()) return {};
    return " and " + std::string(alias) + "[Type] in (" + list + ")";
}

bool BillExists(dbutil::Session& db, const BillKind& kind, std::string_view id) {
    return !db.Query("select 1 n from [" + std::string(kind.header_table) + "] where " +
                         std::string(kind.bill_id_column) + " = ?" + KindCondition(kind),
                     id)
                .empty();
}

std::string BillDate(dbutil::Session& db, const BillKind& kind, std::string_view id) {
    if (kind.date_column.empty()) throw zucommon::util::Error(std::string(kind.title) + "没有单据日期");
    return db
        .QueryScalar("select convert(char(10)," + std::string(kind.date_column) + ",120) text1 from [" +
                         std::string(kind.header_table) + "] where " + std::string(kind.bill_id_column) +
                         " = ?" + KindCondition(kind),
                     id)
        .value_or("");
}

std::string NewBillNumber(dbutil::Session& db, const BillKind& kind) {
    if (kind.letter.empty()) throw zucommon::util::Error(std::string(kind.title) + "没有编号规则");
    std::string id = dbutil::GetNewBillID(db, kind.letter, kind.header_table, kind.bill_id_column);
    // A numbering procedure that hands back nothing must not leave a bill without a number.
    if (id.empty()) throw zucommon::util::Error("未能取得" + std::string(kind.title) + "的新单号");
    return id;
}

}  // namespace services
