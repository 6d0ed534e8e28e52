/*
 * Describes the bill families of the ERP as one constant table and builds SQL conditions, messages
 * and request readings from its entries. Callers fetch an entry by name or walk the table, then
 * pass it to the other functions, so a difference between kinds lives in data and not in branches.
 * Several kinds share a header table, so the lookups and changes by bill number add the kind's
 * [Type] condition. Table and column names are pasted into the statements from the entry, while
 * ids and values are bound. A set first checks that the bill is unposted, then fills in the keys
 * the request left out.
 */
#include "services/bill_kind.h"

#include <algorithm>

#include <boost/json/parse.hpp>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "services/bill_texts.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;

using F = KeyForm;

// The keys of a set that keep their stored values when a request leaves them out.
constexpr SetKey kOutboundSetKeys[] = {
    {.key = "warehouse_id", .column = "Warehouse_No"},
    {.key = "customer_id", .column = "Customer_ID"},
    {.key = "bill_date", .column = "Delivery_Date", .form = F::kDate},
    {.key = "salesman_id", .column = "Saleman"},
    {.key = "remark", .column = "Remark"},
    {.key = "freight_mode_id", .column = "FreightMode"},
    {.key = "distribute_id", .column = "SortingID"},
    {.key = "outbound_mode", .column = "[Mode]"},
    {.key = "manual_code", .column = "Manual_ID"},
    {.key = "balance_account_id", .column = "balance_account_id", .own_row = true},
    {.key = "pay_datas", .column = "pay_datas", .form = F::kJson, .own_row = true},
};

// The day is read back with its time, in line with the entry's kAsSent. Sorting's [Type] is an
// ordinary field of the bill here, since the entry lists no types. Delivery needs [Type] to tell
// its kinds apart and keeps the same request key in [Mode].
constexpr SetKey kDistributeSetKeys[] = {
    {.key = "warehouse_id", .column = "Warehouse_No"},
    {.key = "customer_id", .column = "Customer_ID"},
    {.key = "bill_date", .column = "Sorting_Date", .form = F::kDateTime},
    {.key = "salesman_id", .column = "Saleman"},
    {.key = "remark", .column = "Remark"},
    {.key = "freight_mode_id", .column = "FreightMode"},
    {.key = "outbound_mode", .column = "[Type]"},
    {.key = "order_id", .column = "OrderID"},
    {.key = "balance_account_id", .column = "balance_account_id", .own_row = true},
    {.key = "pay_datas", .column = "pay_datas", .form = F::kJson, .own_row = true},
};

// PuReceipt also holds purchase receipts and warehouse move-ins, so these columns are read only
// from rows of [Type] 3. The request key outbound_mode lands in PriceType here, not in a mode
// column as it does for an outbound bill.
constexpr SetKey kReturnSetKeys[] = {
    {.key = "warehouse_id", .column = "Warehouse_No"},
    {.key = "customer_id", .column = "Customer_ID"},
    {.key = "bill_date", .column = "Receipt_Date", .form = F::kDate},
    {.key = "salesman_id", .column = "Saleman"},
    {.key = "remark", .column = "Remark"},
    {.key = "return_mode_id", .column = "ReturnMode"},
    {.key = "outbound_mode", .column = "PriceType"},
    {.key = "return_id", .column = "DealereturnID"},
    {.key = "manual_code", .column = "Manual_ID"},
    {.key = "balance_account_id", .column = "balance_account_id", .own_row = true},
    {.key = "pay_datas", .column = "pay_datas", .form = F::kJson, .own_row = true},
};

// The notice keeps its day with the time of day it was stored with.
constexpr SetKey kNoticeSetKeys[] = {
    {.key = "warehouse_id", .column = "Warehouse_No"},
    {.key = "customer_id", .column = "Customer_ID"},
    {.key = "bill_date", .column = "Esti_Date", .form = F::kDateTime},
    {.key = "salesman_id", .column = "Saleman"},
    {.key = "remark", .column = "Remark"},
    {.key = "return_mode_id", .column = "ReturnMode"},
    {.key = "outbound_mode", .column = "PriceType"},
};

// No key here is marked own_row, and none may be while the sale_order entry names no own_table:
// the read would then refer to alias "o" without a join that defines it.
constexpr SetKey kOrderSetKeys[] = {
    {.key = "customer_id", .column = "Customer_ID"},
    {.key = "bill_date", .column = "Order_Date", .form = F::kDate},
    {.key = "salesman_id", .column = "Saleman"},
    {.key = "remark", .column = "Remark"},
    {.key = "order_type", .column = "[Type]"},
    {.key = "order_mode", .column = "[Mode]"},
};

// Warehouse_No is the sending side in this list. The move-in list below uses the same column for
// the receiving side, so the two lists can't be merged or copied from one another.
constexpr SetKey kMoveOutSetKeys[] = {
    {.key = "out_warehouse_id", .column = "Warehouse_No"},
    {.key = "in_warehouse_id", .column = "ToWarehouse_No"},
    {.key = "bill_date", .column = "Delivery_Date", .form = F::kDate},
    {.key = "salesman_id", .column = "Saleman"},
    {.key = "remark", .column = "Remark"},
    {.key = "freight_mode_id", .column = "FreightMode"},
    {.key = "outbound_mode", .column = "[Mode]"},
    {.key = "moveout_cmd_id", .column = "ApplyOutId"},
};

// Warehouse_No is the receiving side here and FmWarehouse_No the sending one, the reverse of the
// move-out list. In both kinds Warehouse_No is the place whose stock the bill moves.
constexpr SetKey kMoveInSetKeys[] = {
    {.key = "out_warehouse_id", .column = "FmWarehouse_No"},
    {.key = "in_warehouse_id", .column = "Warehouse_No"},
    {.key = "bill_date", .column = "Receipt_Date", .form = F::kDate},
    {.key = "salesman_id", .column = "Saleman"},
    {.key = "remark", .column = "Remark"},
    {.key = "freight_mode_id", .column = "ReceiptMode"},
    {.key = "outbound_mode", .column = "PriceType"},
    {.key = "moveout_id", .column = "DeliveryID"},
};

// Both warehouses have a column of their own name in Applyout, so neither side is the plain
// Warehouse_No of the goods bills.
constexpr SetKey kMoveOutCmdSetKeys[] = {
    {.key = "out_warehouse_id", .column = "ToutWarehouse_No"},
    {.key = "in_warehouse_id", .column = "TinWarehouse_No"},
    {.key = "bill_date", .column = "Esti_Date", .form = F::kDate},
    {.key = "remark", .column = "Remark"},
    {.key = "outbound_mode", .column = "[Mode]"},
};

// The account is the one key kept outside PuReceipt: it is read from the entry's own table
// purchase_inbound, joined by bill number. A bill without a row there reads the account back as
// null.
constexpr SetKey kPurchaseReceiptSetKeys[] = {
    {.key = "warehouse_id", .column = "Warehouse_No"},
    {.key = "supplier_id", .column = "Supply_No"},
    {.key = "bill_date", .column = "Receipt_Date", .form = F::kDate},
    {.key = "remark", .column = "Remark"},
    {.key = "purchase_id", .column = "Purchase_ID"},
    {.key = "balance_account_id", .column = "balance_account_id", .own_row = true},
};

// A return has no key for a source bill, unlike the receipt with its purchase_id. Its day column
// is called Receipt_Date although the header table is PuReturn.
constexpr SetKey kPurchaseReturnSetKeys[] = {
    {.key = "warehouse_id", .column = "Warehouse_No"},
    {.key = "supplier_id", .column = "Supply_No"},
    {.key = "bill_date", .column = "Receipt_Date", .form = F::kDate},
    {.key = "remark", .column = "Remark"},
    {.key = "balance_account_id", .column = "balance_account_id", .own_row = true},
};

// The shop is stored in TinShop, the place column of the ShopTin header. The date keeps its time
// because the kind takes its bill day as sent; reading only the day would drop the time on a set
// that leaves bill_date out.
constexpr SetKey kShopPurchaseReceiptSetKeys[] = {
    {.key = "shop_id", .column = "TinShop"},
    {.key = "supplier_id", .column = "Supply_No"},
    {.key = "bill_date", .column = "Tin_Date", .form = F::kDateTime},
    {.key = "remark", .column = "Remark"},
    {.key = "balance_account_id", .column = "balance_account_id", .own_row = true},
};

// In DealeReturn the shop stands in Customer_ID, so the same request key shop_id maps to another
// column than in the receipt list above.
constexpr SetKey kShopPurchaseReturnSetKeys[] = {
    {.key = "shop_id", .column = "Customer_ID"},
    {.key = "supplier_id", .column = "Supply_No"},
    {.key = "bill_date", .column = "Return_Date", .form = F::kDateTime},
    {.key = "remark", .column = "Remark"},
    {.key = "balance_account_id", .column = "balance_account_id", .own_row = true},
};

// Stocktaking keeps the date with its time as sent, and its counting pass as the number a
// request names it by.
constexpr std::string_view kPdTimesRead = "case %c when N'二盘' then 2 when N'三盘' then 3 else 1 end";

// The read expression and the word list must stay inverse to each other. A stored 二盘 is read as 2,
// and ReadSaveWords later turns the number back into a stored word; if the two disagreed, a set
// that leaves pdtimes out would change the counting pass. A NULL or unlisted word reads as 1.
constexpr SetKey kShopPdStockSetKeys[] = {
    {.key = "shop_id", .column = "Customer_ID"},
    {.key = "pdtimes", .column = "PdTimes", .read = kPdTimesRead, .words = kCountingPasses},
    {.key = "bill_date", .column = "PdStock_Date", .form = F::kDateTime},
    {.key = "remark", .column = "Remark"},
};

// Warehouse and shop counts share the PdStock header and the letter P. Only [Type], 1 here and 2
// for a shop, tells their rows apart, and the place is in Warehouse_No instead of Customer_ID.
constexpr SetKey kWarehousePdStockSetKeys[] = {
    {.key = "warehouse_id", .column = "Warehouse_No"},
    {.key = "pdtimes", .column = "PdTimes", .read = kPdTimesRead, .words = kCountingPasses},
    {.key = "bill_date", .column = "PdStock_Date", .form = F::kDateTime},
    {.key = "remark", .column = "Remark"},
};

// Both stocktaking kinds answer as one bill.
constexpr SetKey kShopBalanceSetKeys[] = {
    {.key = "shop_id", .column = "Customer_ID"},
    {.key = "bill_date", .column = "Balance_Date", .form = F::kDateTime},
    {.key = "remark", .column = "Remark"},
};

// Shares the Balance header with the shop kind above; the entries separate the rows by [Type] 1
// and 2. Only the column of the place differs between the two lists.
constexpr SetKey kWarehouseBalanceSetKeys[] = {
    {.key = "warehouse_id", .column = "Warehouse_No"},
    {.key = "bill_date", .column = "Balance_Date", .form = F::kDateTime},
    {.key = "remark", .column = "Remark"},
};

// A retail sale keeps its bill date as sent; the salesman and member card read back as stored.
constexpr SetKey kRetailSaleSetKeys[] = {
    {.key = "shop_id", .column = "Customer_ID"},
    {.key = "bill_date", .column = "CheckDate", .form = F::kDateTime},
    {.key = "salesman_id", .column = "BuisnessManID"},
    {.key = "remark", .column = "Remark"},
    {.key = "vip_id", .column = "Vip_Card"},
};

// Used by both retail entries, shop_retail and shop_retail_l, so a caller gets the same wording
// whichever of the two tables holds the sale.
constexpr BillTexts kRetailSaleTexts = {.audited_set = "零售单已经审核过了，不能重复修改",
                                        .audited_del = "零售单已经审核过了，不能被删除",
                                        .audited_state = "零售单已经审核过了，不能重复审核"};

// Used by both stocktaking entries. The sentences built from the titles would say 店铺盘点单 or 仓库盘点单;
// these name the bill 盘点单 for either.
constexpr BillTexts kPdStockTexts = {.audited_set = "盘点单已经审核过了，不能被修改",
                                     .audited_del = "盘点单已经审核过了，不能被删除",
                                     .audited_state = "盘点单已经审核过了，不能重复审核"};

// A money bill that is not there answers as every money bill read does.
constexpr BillTexts kMoneyBillTexts = {.not_found = kBillNotFound};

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
     .unaudit_type = "sale_outbound",
     .attachment_type = "Wout",
     .attachment_module = "sale_outbound",
     .save_text = SaveTextReading::kLoose,
     .lines = {"DeliveryGoods", "DeliveryDetail", "DeliveryGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kOut,
     .place_column = "Warehouse_No",
     .accounting_module = "Delivery",
     .warehouse_column = "Warehouse_No",
     .customer_column = "Customer_ID",
     .audit_checks_closings = true,
     .set_keys = kOutboundSetKeys,
     .own_table = "sale_outbound"},
    {.name = "sale_distribute",
     .title = "配货单",
     .header_table = "Sorting",
     .bill_id_column = "SortingID",
     .letter = "S",
     .date_column = "Sorting_Date",
     .print_type = "Sorting",
     .log_module = "配货单",
     .unaudit_type = "sale_distribute",
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .lines = {"SortingGoods", "SortingDetail", "SortingGoodsID"},
     .price_column = "UnitPrice",
     .accounting_module = "Sorting",
     .customer_column = "Customer_ID",
     .set_keys = kDistributeSetKeys,
     .own_table = "sale_distribute"},
    {.name = "sale_inbound_return",
     .title = "收退货单",
     .header_table = "PuReceipt",
     .bill_id_column = "PureceiptID",
     .letter = "W",
     .types = {3},
     .date_column = "Receipt_Date",
     .print_type = "WReturn",
     .log_module = "收退货单",
     .unaudit_type = "sale_inbound_return",
     .attachment_type = "WReturn",
     .attachment_module = "sale_inbound_return",
     .save_text = SaveTextReading::kLoose,
     .lines = {"PuReceiptGoods", "PuReceiptDetail", "PuReceiptGoodsID"},
     .staging = {"PuReceiptSSGoods", "PuReceiptSSDetail", "PuReceiptSSGoodsID"},
     .price_column = "BalancePrice",
     .stock = StockMove::kIn,
     .place_column = "Warehouse_No",
     .counter_shop_column = "Customer_ID",
     .accounting_module = "Pureceipt",
     .warehouse_column = "Warehouse_No",
     .customer_column = "Customer_ID",
     .audit_checks_closings = true,
     .texts = {.not_found = "销售退货单不存在",
               .audited_set = "销售退货已经审核过了，不能被修改",
               .audited_del = "销售退货已经审核过了，不能被删除",
               .audited_state = "销售退货已经审核过了，不能重复审核"},
     .set_keys = kReturnSetKeys,
     .own_table = "sale_inbound_return"},
    {.name = "customer_return_notice",
     .title = "退货通知单",
     .header_table = "Renotice",
     .bill_id_column = "RenoticeID",
     .letter = "T",
     .posted_time = false,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .lines = {"RenoticeGoods", "RenoticeDetail", "RenoticeGoodsID"},
     .price_column = "BalancePrice",
     .texts = {.not_found = kBillNotFound},
     .set_keys = kNoticeSetKeys},
    {.name = "sale_order",
     .title = "销售订单",
     .header_table = "Orders",
     .bill_id_column = "OrderID",
     .letter = "O",
     .date_column = "Order_Date",
     .posted_time = false,
     .save_state = SaveStateReading::kNotUsed,  // a save takes no state: an order is audited by its route
     .save_text = SaveTextReading::kLoose,
     .lines = {"OrderGoods", "OrderDetail", "OrderGoodsID"},
     .price_column = "UnitPrice",
     .delivery_date_column = "deliver_date",
     .texts = {.not_found = kBillNotFound,
               .audited_set = "订货单已经审核过了，不能重复修改",
               .audited_del = "订货单已经审核过了，不能被删除",
               .audited_state = "订货单已经审核过了，不能重复审核"},
     .set_keys = kOrderSetKeys},
    {.name = "purchase_receipt",
     .title = "采购收货单",
     .header_table = "PuReceipt",
     .bill_id_column = "PureceiptID",
     .letter = "U",
     .types = {1},
     .date_column = "Receipt_Date",
     .unaudit_type = "purchase_inbound",
     .attachment_type = "WReceipt",
     .attachment_module = "purchase_inbound",
     .save_text = SaveTextReading::kLoose,
     .short_day_refused = true,
     .cellless = CelllessEntries::kSkipped,
     .lines = {"PuReceiptGoods", "PuReceiptDetail", "PuReceiptGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kIn,
     .place_column = "Warehouse_No",
     .warehouse_column = "Warehouse_No",
     .supplier_column = "Supply_No",
     .audit_checks_closings = true,
     .texts = {.not_found = "采购入库单[%s]不存在",
               .audited_set = "采购入库单已经审核过了，不能被修改",
               .audited_del = "采购入库单已经审核过了，不能被删除",
               .audited_state = "采购收货已经审核过了，不能重复审核"},
     .set_keys = kPurchaseReceiptSetKeys,
     .own_table = "purchase_inbound"},
    // The return's header has no PostedTime; a return is audited only by its save.
    {.name = "purchase_return",
     .title = "采购退货单",
     .header_table = "PuReturn",
     .bill_id_column = "PuReturnID",
     .letter = "Q",
     .date_column = "Receipt_Date",
     .unaudit_type = "purchase_outbound_return",
     .attachment_type = "WPurchaseRtn",
     .attachment_module = "purchase_outbound_return",
     .posted_time = false,
     .save_text = SaveTextReading::kLoose,
     .short_day_refused = true,
     .cellless = CelllessEntries::kSkipped,
     .lines = {"PuReturnGoods", "PuReturnDetail", "PuReturnGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kOut,
     .place_column = "Warehouse_No",
     .warehouse_column = "Warehouse_No",
     .supplier_column = "Supply_No",
     .audit_checks_closings = true,
     .texts = {.not_found = "采购退货单[%s]不存在",
               .audited_set = "采购退货单已经审核过了，不能被修改",
               .audited_del = "采购退货单已经审核过了，不能被删除",
               .audited_state = "采购退货单已经审核过了，不能重复审核"},
     .set_keys = kPurchaseReturnSetKeys,
     .own_table = "purchase_outbound_return"},
    // The order header keeps the audit day in PostedDate alone.
    {.name = "purchase_order",
     .title = "采购订单",
     .header_table = "Purchase",
     .bill_id_column = "Purchase_ID",
     .letter = "P",
     .date_column = "Purch_Date",
     .attachment_type = "WPurchase",
     .attachment_module = "purchase",
     .posted_time = false,
     .save_state = SaveStateReading::kNotUsed,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .cellless = CelllessEntries::kSkipped,
     .lines = {"PurchaseGoods", "PurchaseDetail", "PurchaseGoodsID"},
     .price_column = "Price",
     .delivery_date_column = "deliver_date",
     .texts = {.not_found = "采购单[%s]不存在",
               .audited_set = "采购单已经审核过了，不能重复修改",
               .audited_del = "采购单已经审核过了，不能被删除",
               .audited_state = "采购单已经审核过了，不能重复审核"}},
    {.name = "warehouse_moveout",
     .title = "仓库调出单",
     .header_table = "Delivery",
     .bill_id_column = "DeliveryID",
     .letter = "X",
     .types = {3},
     .date_column = "Delivery_Date",
     .save_text = SaveTextReading::kLoose,
     .short_day_refused = true,
     .lines = {"DeliveryGoods", "DeliveryDetail", "DeliveryGoodsID"},
     .price_column = "BalancePrice",
     .stock = StockMove::kOut,
     .place_column = "Warehouse_No",
     .warehouse_column = "Warehouse_No",  // the sending warehouse
     .audit_checks_closings = true,
     .texts = {.audited_set = "仓库调出已经审核过了，不能被修改",
               .audited_del = "仓库调出已经审核过了，不能被删除"},
     .set_keys = kMoveOutSetKeys},
    {.name = "warehouse_movein",
     .title = "仓库调入单",
     .header_table = "PuReceipt",
     .bill_id_column = "PureceiptID",
     .letter = "V",
     .types = {2},
     .date_column = "Receipt_Date",
     .save_text = SaveTextReading::kLoose,
     .short_day_refused = true,
     .lines = {"PuReceiptGoods", "PuReceiptDetail", "PuReceiptGoodsID"},
     .staging = {"PuReceiptSSGoods", "PuReceiptSSDetail", "PuReceiptSSGoodsID"},
     .price_column = "BalancePrice",
     .stock = StockMove::kIn,
     .place_column = "Warehouse_No",
     .warehouse_column = "Warehouse_No",  // the receiving warehouse
     .audit_checks_closings = true,
     .set_keys = kMoveInSetKeys},
    // The notice moves no stock; its sending warehouse's closing guards only its add.
    {.name = "warehouse_moveout_cmd",
     .title = "仓库调出通知单",
     .header_table = "Applyout",
     .bill_id_column = "ApplyoutID",
     .letter = "A",
     .date_column = "Esti_Date",
     .posted_time = false,
     .save_text = SaveTextReading::kLoose,
     .short_day_refused = true,
     .lines = {"ApplyoutGoods", "ApplyoutDetail", "ApplyoutGoodsID"},
     .price_column = "BalancePrice",
     .warehouse_column = "ToutWarehouse_No",
     .texts = {.audited_set = "仓库调出通知已经审核过了，不能被修改",
               .audited_del = "仓库调出通知已经审核过了，不能被删除"},
     .set_keys = kMoveOutCmdSetKeys},
    // Stocktaking records counts only: no prices, no stock, no closing.
    {.name = "shop_pdstock",
     .title = "店铺盘点单",
     .header_table = "PdStock",
     .bill_id_column = "PdStockID",
     .letter = "P",
     .types = {2},
     .date_column = "PdStock_Date",
     .posted_time = false,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .lines = {"PdStockGoods", "PdStockDetail", "PdStockGoodsID"},
     .texts = kPdStockTexts,
     .set_keys = kShopPdStockSetKeys},
    {.name = "warehouse_pdstock",
     .title = "仓库盘点单",
     .header_table = "PdStock",
     .bill_id_column = "PdStockID",
     .letter = "P",
     .types = {1},
     .date_column = "PdStock_Date",
     .posted_time = false,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .lines = {"PdStockGoods", "PdStockDetail", "PdStockGoodsID"},
     .texts = kPdStockTexts,
     .set_keys = kWarehousePdStockSetKeys},
    // The gain/loss bills: a line is what the place loses, so the audit books it negated. Only
    // the audit meets the stock closing; no PostedTime on any generation.
    {.name = "warehouse_balance",
     .title = "损益单",
     .header_table = "Balance",
     .bill_id_column = "BalanceID",
     .letter = "C",
     .types = {1},
     .date_column = "Balance_Date",
     .posted_time = false,
     .save_text = SaveTextReading::kLoose,
     .lines = {"BalanceGoods", "BalanceDetail", "BalanceGoodsID"},
     .explain_column = "remark",
     .stock = StockMove::kOut,
     .place_column = "Warehouse_No",
     .warehouse_column = "Warehouse_No",
     .stock_closing_on_audit = true,
     .audit_checks_closings = true,
     .set_keys = kWarehouseBalanceSetKeys},
    {.name = "shop_balance",
     .title = "损益单",
     .header_table = "Balance",
     .bill_id_column = "BalanceID",
     .letter = "G",
     .types = {2},
     .date_column = "Balance_Date",
     .posted_time = false,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .lines = {"BalanceGoods", "BalanceDetail", "BalanceGoodsID"},
     .explain_column = "remark",
     .stock = StockMove::kOut,
     .shop_stock = true,
     .place_column = "Customer_ID",
     .shop_column = "Customer_ID",
     .stock_closing_on_audit = true,
     .audit_checks_closings = true,
     .set_keys = kShopBalanceSetKeys},
    // A shop's goods bills keep the line price as BalancePrice; outside "635" the lines are
    // written twice and the received pair is the one read and posted.
    {.name = "shop_receipt",
     .title = "店铺收货单",
     .header_table = "ShopTin",
     .bill_id_column = "ShopTinID",
     .letter = "I",
     .types = {1},
     .date_column = "Tin_Date",
     .save_state = SaveStateReading::kNotUsed,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .lines = {"ShopTinGoods", "ShopTinDetail", "ShopTinGoodsID"},
     .staging = {"ShopTinSSGoods", "ShopTinSSDetail", "ShopTinSSGoodsID"},
     .price_column = "BalancePrice",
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
     .save_state = SaveStateReading::kNotUsed,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .lines = {"ShopTinGoods", "ShopTinDetail", "ShopTinGoodsID"},
     .staging = {"ShopTinSSGoods", "ShopTinSSDetail", "ShopTinSSGoodsID"},
     .price_column = "BalancePrice",
     .stock = StockMove::kIn,
     .shop_stock = true,
     .place_column = "TinShop"},
    // The sending shop's half of a transfer between shops; the header keeps no Type.
    {.name = "shop_moveout",
     .title = "店铺调出单",
     .header_table = "ShopTout",
     .bill_id_column = "ShopToutID",
     .letter = "Y",
     .date_column = "Tout_Date",
     .save_state = SaveStateReading::kNotUsed,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .lines = {"ShopToutGoods", "ShopToutDetail", "ShopToutGoodsID"},
     .price_column = "BalancePrice",
     .stock = StockMove::kOut,
     .shop_stock = true,
     .place_column = "ToutShop"},
    {.name = "shop_purchase_receipt",
     .title = "店铺采购收货单",
     .header_table = "ShopTin",
     .bill_id_column = "ShopTinID",
     .letter = "R",
     .types = {3},
     .date_column = "Tin_Date",
     .attachment_type = "ShopReceiveBySuply",
     .attachment_module = "shop_purchase_inbound",
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .cellless = CelllessEntries::kSkipped,
     .lines = {"ShopTinGoods", "ShopTinDetail", "ShopTinGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kIn,
     .shop_stock = true,
     .place_column = "TinShop",
     .shop_column = "TinShop",
     .supplier_column = "Supply_No",
     .texts = {.not_found = "店铺采购入库单[%s]不存在",
               .audited_set = "店铺采购入库单已经审核过了，不能被修改",
               .audited_del = "店铺采购入库单已经审核过了，不能被删除"},
     .set_keys = kShopPurchaseReceiptSetKeys,
     .own_table = "shop_purchase_inbound"},
    {.name = "shop_return",
     .title = "店铺退货单",
     .header_table = "DealeReturn",
     .bill_id_column = "DealeReturnID",
     .letter = "N",
     .types = {1},
     .date_column = "Return_Date",
     .unaudit_type = "shop_return",
     .save_state = SaveStateReading::kNotUsed,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .lines = {"DealeReturnGoods", "DealeReturnDetail", "DealeReturnGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kOut,
     .shop_stock = true,
     .place_column = "Customer_ID"},
    {.name = "shop_purchase_return",
     .title = "店铺采购退货单",
     .header_table = "DealeReturn",
     .bill_id_column = "DealeReturnID",
     .letter = "S",
     .types = {2},
     .date_column = "Return_Date",
     .attachment_type = "ShopReturnBySupply",
     .attachment_module = "shop_purchase_outbound_return",
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .cellless = CelllessEntries::kSkipped,
     .lines = {"DealeReturnGoods", "DealeReturnDetail", "DealeReturnGoodsID"},
     .price_column = "UnitPrice",
     .stock = StockMove::kOut,
     .shop_stock = true,
     .place_column = "Customer_ID",
     .shop_column = "Customer_ID",
     .supplier_column = "Supply_No",
     .texts = {.not_found = "店铺采购退货单[%s]不存在",
               .audited_set = "店铺采购退货单已经审核过了，不能被修改",
               .audited_del = "店铺采购退货单已经审核过了，不能被删除"},
     .set_keys = kShopPurchaseReturnSetKeys,
     .own_table = "shop_purchase_outbound_return"},
    // A retail sale of a self-run shop ("自营", "专柜"); the other shops' sales are the next
    // entry, of the same layout. The audit keeps no posting time.
    {.name = "shop_retail",
     .title = "零售单",
     .header_table = "Check",
     .bill_id_column = "CheckID",
     .letter = "K",
     .date_column = "CheckDate",
     .posted_time = false,
     .save_state = SaveStateReading::kNotUsed,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .short_day_refused = true,
     .lines = {"CheckGoods", "CheckDetail", "CheckGoodsID"},
     .price_column = "DiscountPrice",
     .unit_price_column = "UnitPrice",
     .discount_column = "Discount",
     .salesman_column = "BusiManID",
     .stock = StockMove::kOut,
     .shop_stock = true,
     .place_column = "Customer_ID",
     .texts = kRetailSaleTexts,
     .set_keys = kRetailSaleSetKeys},
    {.name = "shop_retail_l",
     .title = "零售单",
     .header_table = "CheckL",
     .bill_id_column = "CheckID",
     .letter = "L",
     .date_column = "CheckDate",
     .posted_time = false,
     .save_state = SaveStateReading::kNotUsed,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .short_day_refused = true,
     .lines = {"CheckLGoods", "CheckLDetail", "CheckGoodsID"},
     .price_column = "DiscountPrice",
     .unit_price_column = "UnitPrice",
     .discount_column = "Discount",
     .salesman_column = "BusiManID",
     .stock = StockMove::kOut,
     .shop_stock = true,
     .place_column = "Customer_ID",
     .texts = kRetailSaleTexts,
     .set_keys = kRetailSaleSetKeys},
    // A shop fee bill: one row, no lines, no stock; its audit only marks it.
    {.name = "shop_fee",
     .title = "店铺费用单",
     .header_table = "ChargesEx",
     .bill_id_column = "Charge_No",
     .letter = "F",
     .date_column = "Charge_Date",
     .posted_time = false,
     .save_state = SaveStateReading::kIntegerOrTrue,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose},
    // The money bills: one ERP row each, no lines, no stock; posted in their own save.
    {.name = "receipt",
     .title = "收款单",
     .header_table = "Payment",
     .bill_id_column = "Payment_No",
     .letter = "M",
     .date_column = "Received_Date",
     .print_type = "CPayment",
     .log_module = "收款单",
     .unaudit_type = "receipt",
     .attachment_type = "CPayment",
     .attachment_module = "receipt",
     .posted_time = false,
     .save_state = SaveStateReading::kIntegerOrTrue,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .customer_column = "Customer_ID",
     .texts = kMoneyBillTexts},
    {.name = "payment",
     .title = "付款单",
     .header_table = "Payments",
     .bill_id_column = "Payment_No",
     .letter = "L",
     .date_column = "Pay_Date",
     .print_type = "Wpayments",
     .log_module = "付款单",
     .unaudit_type = "payment",
     .attachment_type = "Payments",
     .attachment_module = "payment",
     .posted_time = false,
     .save_state = SaveStateReading::kIntegerOrTrue,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .supplier_column = "Supply_No",
     .texts = kMoneyBillTexts},
    {.name = "receivable_fee",
     .title = "应收费用单",
     .header_table = "Charges",
     .bill_id_column = "Charge_No",
     .letter = "F",
     .date_column = "Charge_Date",
     .log_module = "应收费用单",
     .unaudit_type = "receivable_fee",
     .attachment_type = "CCharges",
     .attachment_module = "receivable_fee",
     .posted_time = false,
     .save_state = SaveStateReading::kIntegerOrTrue,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .customer_column = "Customer_ID",
     .texts = kMoneyBillTexts},
    {.name = "payable_fee",
     .title = "应付费用单",
     .header_table = "PayCharge",
     .bill_id_column = "PayCharge_No",
     .letter = "F",
     .date_column = "PayCharge_Date",
     .log_module = "应付费用单",
     .unaudit_type = "payable_fee",
     .attachment_type = "PayCharge",
     .attachment_module = "payable_fee",
     .posted_time = false,
     .save_state = SaveStateReading::kIntegerOrTrue,
     .bill_day = BillDayForm::kAsSent,
     .save_text = SaveTextReading::kLoose,
     .supplier_column = "Supply_No",
     .texts = kMoneyBillTexts},
};

}  // namespace

// The span views the constant table and stays valid for the whole run. Only the name is unique in
// it: "P" is the letter of purchase_order and both stocktaking kinds, "F" that of three fee kinds,
// and Delivery is the header of two. A search by letter or by table alone can therefore meet
// several entries.
std::span<const BillKind> BillKinds() {
    return kBillKinds;
}

// Compares the names exactly, including case, and returns a reference into the constant table, so
// callers may keep the reference or a pointer to it without owning anything.
const BillKind& GetBillKind(std::string_view name) {
    for (const BillKind& kind : kBillKinds)
        if (kind.name == name) return kind;
    // An unknown name is an error and never an empty entry, so callers have no null case to
    // handle.
    throw zucommon::util::Error("未知的单据类型: " + std::string(name));
}

// Chooses the goods and detail pair that is read and posted. For shop_receipt that is
// ShopTinSSGoods, or ShopTinGoods when the ERP is "635"; shop_moveout has no second pair and uses
// ShopToutGoods in both cases. The result refers into the kind passed in, so that kind must
// outlive it.
const LineTables& PrimaryLines(const BillKind& kind) {
    // The staging test comes first, so the ERP version is asked for only when the entry has a
    // second pair to choose.
    if (!kind.staging.empty() && !dbutil::IsVersion635()) return kind.staging;
    return kind.lines;
}

// Returns text to append after an existing condition, since it begins with " and ". The alias must
// bring its own dot: sale_outbound with alias "a." gives " and a.[Type] in (1,2)". The numbers are
// written into the text, so a caller's count and order of bound parameters stay as they were.
std::string KindCondition(const BillKind& kind, std::string_view alias) {
    std::string list;
    for (int type : kind.types) {
        // A 0 stands for no type and is passed over, so an entry whose types are all 0 counts as
        // one without a restriction.
        if (type == 0) continue;
        if (!list.empty()) list += ",";
        list += std::to_string(type);
    }
    // A header table used by one kind alone needs no condition. Returning nothing lets callers
    // append the result unconditionally, where an empty "in ()" would be a syntax error.
    if (list.empty()) return {};
    return " and " + std::string(alias) + "[Type] in (" + list + ")";
}

// True for posted and unposted bills alike, but only within the kind: the number of a warehouse
// move-out is not found under sale_outbound, although both lie in Delivery.
bool BillExists(dbutil::Session& db, const BillKind& kind, std::string_view id) {
    return FoundBillNumber(db, kind, id).has_value();
}

// Returns the number as the row stores it, without trailing blanks, and not the caller's spelling.
// The database does the comparison, so the two can differ wherever its collation treats them as
// equal. No value means that this kind has no such bill.
std::optional<std::string> FoundBillNumber(dbutil::Session& db, const BillKind& kind, std::string_view id) {
    const std::string column(kind.bill_id_column);
    // The brackets around the table name are needed: the retail header is called Check, which is a
    // reserved word in T-SQL.
    return db.QueryScalar("select rtrim(" + column + ") text1 from [" + std::string(kind.header_table) +
                              "] where " + column + " = ?" + KindCondition(kind),
                          id);
}

// Gives the bill's day as yyyy-mm-dd. A bill that isn't there gives an empty string and no error,
// so a caller that must tell the difference has to check for the bill itself.
std::string BillDate(dbutil::Session& db, const BillKind& kind, std::string_view id) {
    // Some entries name no date column, such as customer_return_notice. Stopping here gives a
    // readable error; otherwise the statement would hold a convert without an expression and fail
    // in the database.
    if (kind.date_column.empty()) throw zucommon::util::Error(std::string(kind.title) + "没有单据日期");
    // Style 120 writes yyyy-mm-dd hh:mi:ss, and char(10) cuts it after the day.
    return db
        .QueryScalar("select convert(char(10)," + std::string(kind.date_column) + ",120) text1 from [" +
                         std::string(kind.header_table) + "] where " + std::string(kind.bill_id_column) +
                         " = ?" + KindCondition(kind),
                     id)
        .value_or("");
}

// The entry's text comes in three shapes. An empty one is built from the title, so sale_outbound
// with id D1 gives 出货单[D1]不存在. One with a %s gets the number put in, so 采购单[%s]不存在 with P1 gives
// 采购单[P1]不存在. One without a %s, such as 销售退货单不存在, is returned unchanged.
std::string BillNotFoundText(const BillKind& kind, std::string_view id) {
    std::string text(kind.texts.not_found);
    const std::string shown = zucommon::util::ShownValue(id);
    if (text.empty()) return std::string(kind.title) + "[" + shown + "]不存在";
    // A plain text replacement of the first %s, not a format call, so a percent sign inside the
    // number has no effect on the result.
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, shown);
    return text;
}

// Picks the entry's own sentence for the refused operation or builds one from the title. For
// warehouse_moveout a set answers with the entry's 仓库调出已经审核过了，不能被修改, while a repeated audit, for
// which the entry has no text, gives 仓库调出单已经审核过了，不能重复审核.
std::string BillAuditedText(const BillKind& kind, BillOp op) {
    const auto [text, tail] = [&]() -> std::pair<std::string_view, std::string_view> {
        switch (op) {
            case BillOp::kSet:
                return {kind.texts.audited_set, "不能被修改"};
            case BillOp::kDel:
                return {kind.texts.audited_del, "不能被删除"};
            // Leaves the switch to reach the return below it, so every path of the lambda yields a
            // pair. With no default label, a compiler that warns about unhandled enum values can
            // point here when BillOp grows.
            case BillOp::kState:
                break;
        }
        return {kind.texts.audited_state, "不能重复审核"};
    }();
    if (!text.empty()) return std::string(text);
    return std::string(kind.title) + "已经审核过了，" + std::string(tail);
}

// Has three answers: no value for a bill this kind doesn't have, false for an unposted one and
// true for a posted one. Test for the value before reading it, because a plain truth test on the
// optional only says that the bill exists.
std::optional<bool> BillPosted(dbutil::Session& db, const BillKind& kind, std::string_view id) {
    const auto posted =
        db.QueryScalar("select cast(isnull(Posted,0) as int) posted from [" + std::string(kind.header_table) +
                           "] where " + std::string(kind.bill_id_column) + " = ?" + KindCondition(kind),
                       id);
    // The isnull in the query turns a NULL Posted into 0, so a missing result here stands for a
    // missing row and not for a bill whose flag was never filled.
    if (!posted) return std::nullopt;
    return dbutil::ParseInt(*posted).value_or(0) == 1;
}

// Only reads, so its answer holds for the moment of the query. ClaimUnpostedBill makes the same
// demand with a write, which also keeps the row from being posted by others until the transaction
// ends.
void RequireUnpostedBill(dbutil::Session& db, const BillKind& kind, std::string_view id, BillOp op) {
    // An empty id is answered as a missing bill without asking the database.
    const auto posted = id.empty() ? std::nullopt : BillPosted(db, kind, id);
    // Must come before the test of the flag, which reads the optional's value.
    if (!posted) throw zucommon::util::Error(BillNotFoundText(kind, id));
    if (*posted) throw zucommon::util::Error(BillAuditedText(kind, op));
}

// Tests and changes in one statement, so no posting can slip in between. The head is an update or
// delete up to, but without, its where clause, and values are its parameters in order. With a head
// that sets Posted=1, the first of two audits changes the row; the second finds no unposted row
// and gets the "already audited" text.
void ChangeUnpostedBill(dbutil::Session& db, const BillKind& kind, std::string_view head,
                        std::vector<dbutil::Value> values, std::string_view id, BillOp op) {
    // The id goes last because its placeholder stands in the where clause, after those of the
    // head.
    values.emplace_back(std::string(id));
    // @@rowcount, not the driver's row count: a connection that once ran "set nocount on" in a
    // batch reports no counts, and the count decides.
    const auto n = db.QueryScalar(std::string(head) + " where " + std::string(kind.bill_id_column) + " = ?" +
                                      KindCondition(kind) + " and isnull(Posted,0)=0; select @@rowcount n",
                                  std::move(values));
    // One changed row or more means the bill was there, of this kind and unposted. A missing or
    // unreadable count is treated as no change and leads to an error below.
    if (n && dbutil::ParseInt(*n).value_or(0) > 0) return;
    // Looks for the reason only after nothing was changed, so the normal path costs one round
    // trip. A bill that exists but was not changed is reported as audited.
    if (!BillExists(db, kind, id)) throw zucommon::util::Error(BillNotFoundText(kind, id));
    throw zucommon::util::Error(BillAuditedText(kind, op));
}

// Sets Posted to itself: the data stays the same, but the update takes a write lock on the row,
// which SQL Server holds until the transaction ends. Later statements of that transaction can then
// rely on the bill staying unposted. Outside a transaction the lock ends with the statement, so
// the claim would protect nothing after it.
void ClaimUnpostedBill(dbutil::Session& db, const BillKind& kind, std::string_view id, BillOp op) {
    if (id.empty()) throw zucommon::util::Error(BillNotFoundText(kind, id));
    ChangeUnpostedBill(db, kind, "update [" + std::string(kind.header_table) + "] set Posted=Posted", {}, id,
                       op);
}

// Serializes work on the same source bills through key locks taken in the caller's transaction.
// The key includes the table name, which keeps equal numbers of two source tables apart.
void HoldSourceBill(dbutil::Session& tx, std::string_view source_table, std::vector<std::string> source_ids) {
    // Drops empty ids and those made only of blanks, as they name no source. From "", two blanks
    // and S12 only S12 is left; without this, unrelated bills without a source would wait for each
    // other on one blank key.
    std::erase_if(source_ids, [](const std::string& id) { return id.find_first_not_of(' ') == std::string::npos; });
    if (source_ids.empty()) return;
    // The key lock folds the ids as the ERP compares them and takes several in one order.
    dbutil::HoldKeyLock(tx, "source:" + std::string(source_table), std::move(source_ids));
}

// Finds a bill that already names the given source, leaving out except_id, the bill the caller is
// working on. With an empty except_id nothing more is left out, as rows without a number are
// skipped anyway. It searches the whole header table without the kind's [Type] condition, so a
// bill of a sibling kind in the same table counts too.
std::optional<std::string> BillNamingSource(dbutil::Session& db, const BillKind& kind,
                                            std::string_view source_column, std::string_view source_id,
                                            std::string_view except_id) {
    const std::string id(kind.bill_id_column);
    // Without an order by, which number comes back is not fixed when several bills name the
    // source; the result shows that there is one and gives an example of it.
    return db.QueryScalar("select top 1 rtrim(" + id + ") text1 from [" + std::string(kind.header_table) +
                              "] where " + std::string(source_column) + " = ? and isnull(" + id + ",'') <> '' and " +
                              id + " <> ?",
                          source_id, except_id);
}

// Lets only 1 pass. A 0 asks to take an audit back and gets its own text; other numbers, such as 2
// or -1, are refused as invalid.
void CheckAuditState(int64_t state) {
    if (state == 0) throw zucommon::util::Error(std::string(kNoUnaudit));
    if (state != 1) throw zucommon::util::Error(std::string(kInvalidState));
}

// Reduces what a save sends as its state to 1, audit with the save, or 0, save only. A missing
// value gives 0, and so does any value for a kind whose saves take no state. Unlike
// CheckAuditState, it raises no error of its own for other numbers: a 2 is saved as unaudited.
int64_t SaveState(const BillKind& kind, const zucommon::util::Json* value) {
    if (kind.save_state == SaveStateReading::kNotUsed || value == nullptr) return 0;
    // Booleans are settled before the integer reading, so for these kinds true is 1 and false is 0
    // without depending on how ReadIntValue treats a boolean.
    if (kind.save_state == SaveStateReading::kIntegerOrTrue && value->is_bool())
        return value->get_bool() ? 1 : 0;
    return zucommon::util::ReadIntValue(*value).value_or(0) == 1 ? 1 : 0;
}

// Reads bill_date in two stages. Kinds with short_day_refused first reject a short text and cut
// off what follows the day; then each kind reads the result with its time or as a day alone, as
// bill_day says.
std::string SaveBillDay(const BillKind& kind, const zucommon::util::Json* value) {
    // Declared outside the block because value may be pointed at it and is still read in the final
    // return.
    zucommon::util::Json first_ten;
    if (kind.short_day_refused && value != nullptr) {
        const auto text = zucommon::util::ClientDateMemberText(*value);
        const std::string day = text ? zucommon::util::TrimSpace(*text) : std::string();
        // A full day has ten characters, yyyy-mm-dd, so a text of one to nine, such as 3-5, is
        // refused. An empty text is let through and left to the common reader at the end.
        if (!day.empty() && day.size() < 10) zucommon::util::ThrowInvalidDate("bill_date");
        // Words after the day are not part of it: a text that does not read whole is its first ten.
        first_ten = day;
        zucommon::util::KeepDayOfFirstTen(first_ten);
        // Switches to the shortened copy only if shortening changed the trimmed text. Otherwise
        // the reader gets the request's own value, in its original JSON type.
        if (first_ten.get_string() != day) value = &first_ten;
    }
    return kind.bill_day == BillDayForm::kAsSent ? zucommon::util::ClientDayTime("bill_date", value)
                                                 : zucommon::util::ClientDay("bill_date", value);
}

// The one place where a kind's way of reading texts is chosen. ReadSaveTexts goes through it as
// well, so a key gives the same text whether it is converted in advance or read singly.
std::string SaveText(const BillKind& kind, std::string_view key, const zucommon::util::Json* value) {
    return kind.save_text == SaveTextReading::kLoose ? zucommon::util::ClientLooseText(key, value)
                                                     : zucommon::util::ClientText(key, value);
}

// Replaces arrays and objects by their text in place, so later readers of a loose kind meet no
// nested values. Numbers, strings, booleans and nulls stay as sent. A key whose value must remain
// JSON has to be listed in not_texts, or its structure is lost here.
void ReadSaveTexts(const BillKind& kind, zucommon::util::JsonObject& keys,
                   std::span<const std::string_view> not_texts) {
    // For the other readings the values stay untouched, and the decision about a nested value is
    // left to the reader of the key.
    if (kind.save_text != SaveTextReading::kLoose) return;
    for (auto& member : keys) {
        if (std::find(not_texts.begin(), not_texts.end(), member.key()) != not_texts.end()) continue;
        zucommon::util::Json& value = member.value();
        // The text is complete before the assignment replaces the value it was read from, so
        // reading and overwriting the same member is sound.
        if (value.is_array() || value.is_object()) value = SaveText(kind, member.key(), &value);
    }
}

// Turns numbers into the words the ERP stores, for the keys that have a word list. It writes such
// a key even when the request lacks it, so KeepUnsentBillKeys has to run first on a set; after
// this function the key would no longer look unsent, and the stored value would be replaced by the
// first word.
void ReadSaveWords(const BillKind& kind, zucommon::util::JsonObject& keys) {
    for (const SetKey& k : kind.set_keys) {
        if (k.words.empty()) continue;
        const zucommon::util::Json* value = keys.if_contains(k.key);
        // The number is taken out here because the write below may insert a key and move the
        // object's storage, after which the value pointer could no longer be used.
        const std::optional<int64_t> number = value ? zucommon::util::ReadIntValue(*value) : std::nullopt;
        // The first pair is the default for a missing, unreadable or unlisted number. A pdtimes of
        // 9 therefore gives the same word as one that was not sent.
        std::string_view word = k.words.front().second;
        for (const auto& [named, stored] : k.words)
            if (number && std::to_string(*number) == named) word = stored;
        keys[k.key] = word;
    }
}

// Fills the data of a set with the stored values of the keys the request left out, so that writing
// the whole header afterwards doesn't blank them. A key sent as null counts as sent and is not
// refilled. Only the keys of the entry's set_keys are covered.
void KeepUnsentBillKeys(dbutil::Session& db, const BillKind& kind, std::string_view id,
                        const zucommon::util::JsonArray& fields, zucommon::util::JsonObject& data) {
    // A request that lists its fields is left as it is, and without an id there is no stored bill
    // to read from.
    if (!fields.empty() || id.empty()) return;
    std::vector<const SetKey*> missing;
    for (const SetKey& k : kind.set_keys)
        if (!data.contains(k.key)) missing.push_back(&k);
    // With nothing to fetch, the select list would be empty and the statement invalid.
    if (missing.empty()) return;
    // Fixed text from the table entry; only the id is a value.
    std::string columns;
    for (size_t i = 0; i < missing.size(); ++i) {
        const SetKey& k = *missing[i];
        // Alias "a" is the ERP header and "o" the service's own table. An own_row key thus needs
        // an own_table in the entry, since that alone brings the join defining "o".
        const std::string column = std::string(k.own_row ? "o." : "a.") + std::string(k.column);
        std::string read = column;
        // A day is read as ten characters, yyyy-mm-dd. With kDateTime, style 121 gives 23
        // characters down to the milliseconds, so the stored time isn't lost when the value is
        // written back.
        if (k.form == KeyForm::kDate) read = "convert(char(10)," + column + ",120)";
        if (k.form == KeyForm::kDateTime) read = "convert(varchar(23)," + column + ",121)";
        // An expression of the key's own replaces the reading chosen by its form. Each %c in it
        // becomes the column with its alias, so pdtimes is read as "case a.PdTimes when N'二盘' then
        // 2 …".
        if (!k.read.empty()) {
            read = std::string(k.read);
            // The search goes on behind the inserted column name, so inserted text is never
            // searched again and the loop ends.
            for (auto at = read.find("%c"); at != std::string::npos; at = read.find("%c", at + column.size()))
                read.replace(at, 2, column);
        }
        // Results are named k0, k1 and so on by position in the missing list. The loop over the
        // row below uses the same positions, so both must walk the list in the same order.
        columns += (i == 0 ? "" : ",") + read + " k" + std::to_string(i);
    }
    // A left join, because a bill can lack a row in the service's own table. An inner join would
    // then return nothing and lose the header's values too.
    const std::string own = kind.own_table.empty() ? std::string()
                                                   : " left join " + dbutil::FullTableName(kind.own_table) +
                                                         " o on o.id=a." + std::string(kind.bill_id_column);
    const auto rows =
        db.Query("select " + columns + " from [" + std::string(kind.header_table) + "] a" + own +
                     " where a." + std::string(kind.bill_id_column) + " = ?" + KindCondition(kind, "a."),
                 id);
    // Without a row the data stays as it came. PrepareBillSet has already refused a missing bill
    // by this point; a direct caller gets no error from here.
    if (rows.empty()) return;
    for (size_t i = 0; i < missing.size(); ++i) {
        const SetKey& k = *missing[i];
        const auto cell = rows[0].Get("k" + std::to_string(i));
        if (!cell) {
            // A stored NULL is written as an explicit null, so the key is present afterwards and
            // later steps see it as known to be empty.
            data[k.key] = nullptr;
        } else if (k.form == KeyForm::kJson) {
            boost::system::error_code ec;
            // Empty text is taken as null without parsing, as it is no valid JSON. The parse
            // reports trouble through ec and doesn't throw, so a stored text that can't be parsed
            // becomes null on the next line and the set goes on.
            zucommon::util::Json value = cell->empty() ? nullptr : boost::json::parse(*cell, ec);
            data[k.key] = ec ? zucommon::util::Json(nullptr) : std::move(value);
        } else {
            // Everything else arrives as text, including numbers: a second counting pass comes
            // back as the string "2", not as a number.
            data[k.key] = std::string(*cell);
        }
    }
}

// The common start of a set. The check comes first, so a missing or audited bill is refused before
// anything is read into data, and the kept values come from a bill that was unposted at that
// moment.
void PrepareBillSet(dbutil::Session& db, const BillKind& kind, std::string_view id,
                    const zucommon::util::JsonArray& fields, zucommon::util::JsonObject& data) {
    RequireUnpostedBill(db, kind, id, BillOp::kSet);
    KeepUnsentBillKeys(db, kind, id, fields, data);
}

// Asks the ERP's numbering for the next number of the kind's letter within its header table: for
// sale_outbound the letter D in Delivery.DeliveryID, where warehouse_moveout uses X in the same
// column. The function itself inserts no bill, and it returns a non-empty number or throws.
std::string NewBillNumber(dbutil::Session& db, const BillKind& kind) {
    // Checked before the numbering is called, so a kind without a letter fails with its title in
    // the message and no number is requested for it.
    if (kind.letter.empty()) throw zucommon::util::Error(std::string(kind.title) + "没有编号规则");
    std::string id = dbutil::GetNewBillID(db, kind.letter, kind.header_table, kind.bill_id_column);
    // A numbering procedure that hands back nothing must not leave a bill without a number.
    if (id.empty()) throw zucommon::util::Error("未能取得" + std::string(kind.title) + "的新单号");
    return id;
}

}  // namespace services
