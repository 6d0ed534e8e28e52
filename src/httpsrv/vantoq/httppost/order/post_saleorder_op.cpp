/*
 * Works out what is still open on an audited sales order, creates the bills that carry its goods
 * out or back, re-prices those bills, and changes the order's delivery date or address. The bills
 * form chains that are linked by ids: ShopApplyout to ShopTout to ShopTin, Renotice to PuReceipt,
 * and Sorting to Delivery. SaleorderOpAdd starts these chains, SaleorderOpGet sums their
 * quantities against the order, and SaleorderOpToSale walks them to set prices again. These three
 * demand an audited order, while the last two operations only need the order to exist. The writing
 * operations run inside services::RunBillWrite, and SaleorderOpGet opens its own transaction for
 * its work tables.
 */
#include "httpsrv/vantoq/httppost/order/post_saleorder_op.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/vantoq/httpbase/erp_log.h"
#include "httpsrv/vantoq/httppost/order/order_util.h"
#include "httpsrv/vantoq/httppost/order/sql/saleorder_op_cells.h"
#include "httpsrv/vantoq/httppost/order/sql/saleorder_op_goods.h"
#include "httpsrv/vantoq/httppost/order/sql/saleorder_op_movement.h"
#include "httpsrv/vantoq/httppost/order/sql/saleorder_op_open_cells.h"
#include "httpsrv/vantoq/httppost/order/sql/saleorder_op_order_lines.h"
#include "httpsrv/vantoq/httppost/order/sql/saleorder_op_renotice_insert.h"
#include "httpsrv/vantoq/httppost/order/sql/saleorder_op_reprice_accounting.h"
#include "httpsrv/vantoq/httppost/order/sql/saleorder_op_reprice_lines.h"
#include "httpsrv/vantoq/httppost/order/sql/saleorder_op_shop_applyout_insert.h"
#include "httpsrv/vantoq/httppost/order/sql/saleorder_op_shop_movein_insert.h"
#include "httpsrv/vantoq/httppost/order/sql/saleorder_op_shop_moveout_insert.h"
#include "httpsrv/vantoq/httppost/order/sql/saleorder_op_sorting_insert.h"
#include "services/bill_discount.h"
#include "services/bill_kind.h"
#include "services/bill_save.h"
#include "services/price_payway.h"
#include "services/stock_writer.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::order {

namespace {

namespace dbutil = ::common::dbutil;
using dbutil::Session;
using dbutil::Value;
using zucommon::model::Need;
using zucommon::model::RecordReader;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// ---- requests

struct OpGetReq {
    // OpMode is not checked against a list here: SaleorderOpGet reads "backShop" and "backWare" as
    // goods coming back and any other text as goods going out.
    std::string ID, OpMode;
};
void BindRecord(const Json& value, OpGetReq& out) {
    RecordReader r(value, "SaleorderOpGetReq");
    r.Text("ID", "id", out.ID, Need::kRequired);
    r.Text("OpMode", "opmode", out.OpMode, Need::kRequired);
    r.Finish();
}

struct OpAddReq {
    // IoItemID is the party on the other side of the order's customer. It is looked up as a
    // warehouse or as a customer depending on the mode, so the same text can mean different
    // records.
    std::string OrderID, OpMode, IoItemID;
    // Each entry is one cell: goods_id, color_id, size_id, qty and price. OrderPricedLines picks
    // these keys out and ignores others.
    std::vector<JsonObject> Detail;
};
void BindRecord(const Json& value, OpAddReq& out) {
    RecordReader r(value, "SaleorderOpAddReq");
    r.Text("OrderID", "order_id", out.OrderID, Need::kRequired);
    r.Text("OpMode", "opmode", out.OpMode, Need::kRequired);
    r.Objects("Detail", "detail", out.Detail, Need::kRequired);
    r.Text("IoItemID", "io_item_id", out.IoItemID, Need::kRequired);
    r.Finish();
}

struct OpToSaleReq {
    // OrderMode is the mode the client believes the order has; it must equal the stored one or the
    // operation is refused.
    std::string OrderID, OrderMode;
};
void BindRecord(const Json& value, OpToSaleReq& out) {
    RecordReader r(value, "SaleorderOpToSaleReq");
    r.Text("OrderID", "order_id", out.OrderID, Need::kRequired);
    r.Text("OrderMode", "order_mode", out.OrderMode, Need::kRequired);
    r.Finish();
}

struct OpChrecycledateReq {
    std::string OrderID, Date;
};
void BindRecord(const Json& value, OpChrecycledateReq& out) {
    RecordReader r(value, "SaleorderOpChrecycledateReq");
    r.Text("OrderID", "order_id", out.OrderID, Need::kRequired);
    r.DayTime("Date", "date", out.Date, Need::kRequired);
    r.Finish();
}

struct OpUpdateaddressReq {
    // AddressID is not stored in a column of its own: it is worked into the order's remark, from
    // which SaleorderOpAdd reads the address again.
    std::string OrderID, AddressID;
};
void BindRecord(const Json& value, OpUpdateaddressReq& out) {
    RecordReader r(value, "SaleorderOpUpdateaddressReq");
    r.Text("OrderID", "order_id", out.OrderID, Need::kRequired);
    r.Text("AddressID", "address_id", out.AddressID, Need::kRequired);
    r.Finish();
}

// ---- the order

struct OrderInfo {
    // Stays false when no row matches, so callers must test it before they use the other fields.
    bool found = false;
    std::string id, customer_id, customer_name, order_type, order_mode, remark;
    // 1 means audited. AuditedOrder refuses every other value, including the 0 that a null column
    // is read as.
    int posted = 0;
};

// Reports a missing order through `found` instead of throwing, so each caller picks its own error.
// The left join keeps an order whose customer row is missing, with an empty name, and the rtrim
// calls drop padding so that mode and customer codes compare correctly as C++ strings.
OrderInfo ReadOrder(Session& db, std::string_view order_id) {
    const auto rows = db.Query(
        "select a.OrderID id, rtrim(isnull(a.Customer_ID, '')) customer_id, rtrim(isnull(c.abbrev, '')) "
        "customer_name, rtrim(isnull(a.[Type], '')) order_type, rtrim(isnull(a.[Mode], '')) order_mode, "
        "cast(isnull(a.Posted, 0) as int) posted, isnull(a.Remark, '') remark from Orders a left join "
        "Customer c "
        "on c.Customer_ID = a.Customer_ID where a.OrderID = ?",
        order_id);
    OrderInfo o;
    if (rows.empty()) return o;
    o.found = !rows[0].Text("id").empty();
    o.id = rows[0].Text("id");
    o.customer_id = rows[0].Text("customer_id");
    o.customer_name = rows[0].Text("customer_name");
    o.order_type = rows[0].Text("order_type");
    o.order_mode = rows[0].Text("order_mode");
    o.posted = static_cast<int>(rows[0].Int("posted"));
    o.remark = rows[0].Text("remark");
    return o;
}

// The operations start from an audited order.
OrderInfo AuditedOrder(Session& db, std::string_view order_id) {
    OrderInfo o = ReadOrder(db, order_id);
    // An order without a customer is reported as not found, because the customer code is a key in
    // the movement conditions and a party on the bills made from the order.
    if (!o.found || o.customer_id.empty()) throw Error(std::string(kOpOrderNotFoundText));
    if (o.posted != 1) throw Error(std::string(kOpOrderNotAuditedText));
    return o;
}

// An SQL expression, evaluated by the server's clock: style 120 cut to ten characters leaves the
// day, and the cast back gives its midnight, so 14:30 today becomes 00:00 today.
std::string TodaySql() {
    return "cast(convert(char(10), getdate(), 120) as datetime)";
}

// Posting columns: the generations 635 and 820 keep the day only and no posting time.
std::string PostedDateSql() {
    return dbutil::IsVersionMq() ? "getdate()" : TodaySql();
}

// The insert of a bill made from the order: audited today, with the posting time where the ERP
// keeps one.
std::string NewBillInsert(const dbutil::SqlText& text) {
    // Only the expressions built here are spliced into the text. The bill's own values stay bound
    // marks, so callers must pass them in the order of the template's marks.
    return dbutil::ParseTplSql(
        text.raw,
        {{"Mq", dbutil::IsVersionMq() ? "1" : ""}, {"Today", TodaySql()}, {"PostedDate", PostedDateSql()}});
}

// Takes the caller's transaction, so the log entry belongs to the same unit of work as the change
// it describes. The meaning of f1 to f4 depends on the caller; for a new bill they are its id, the
// receiving party or customer, the other party, and the source.
void SysLog(Request& r, Session& tx, std::string module, std::string action, std::string f1, std::string f2,
            std::string f3, std::string f4) {
    httpbase::MorvaySysLogAddBase(
        &r.Http(), tx,
        httpbase::SysLogOf(r.UserID(), std::move(module), std::move(action), std::move(f1), std::move(f2),
                           std::move(f3), std::move(f4)));
}

// ---- open quantities

// One kind of follow-up movement: bills of `header` with lines in `goods`/`detail`, selected by
// `condition` (its marks bound from `args`), counted with `sign` against the order line of the
// same goods and price (the goods' first order price for a line of another price).
struct Movement {
    // Tells the movements apart: 1 shop notice, 2 shop move-out, 3 distribution, 4 delivery, 5
    // move-out back from the customer, 6 return receipt.
    int kind;
    std::string header, goods, detail, bill_key, goods_key, price;
    // Refers to the header table by the alias h, and its question marks must match `args` in
    // number and order.
    std::string condition;
    std::vector<Value> args;
    // 1 adds the quantities to what is open, -1 takes them off.
    int sign;
};

// Writes the summed size columns of one movement into the table `into`. For n = 2 and sign -1 the
// sums read "-sum(isnull(d.<first>, 0)), -sum(isnull(d.<second>, 0))"; they must follow the same
// size order as the SizeFields list, or quantities would land under the wrong size.
void AddMovement(Session& tx, const std::string& into, const std::string& order_goods, const Movement& m,
                 int n) {
    std::string sums;
    for (int k = 1; k <= n; ++k) {
        if (k > 1) sums += ", ";
        sums += std::string(m.sign < 0 ? "-" : "") + "sum(isnull(d." + dbutil::SizeField(k) + ", 0))";
    }
    // Table and column names come from the fixed Movement entries and are spliced in, while order
    // and customer codes travel as bound arguments.
    tx.Exec(dbutil::ParseTplSql(sql::kSaleorderOpMovement.raw,
                                {{"Into", into},
                                 {"SizeFields", dbutil::GetSizeFieldsJoinText(n, "", false, false, "")},
                                 {"Kind", std::to_string(m.kind)},
                                 {"Sums", sums},
                                 {"Header", m.header},
                                 {"Goods", m.goods},
                                 {"BillKey", m.bill_key},
                                 {"Detail", m.detail},
                                 {"GoodsKey", m.goods_key},
                                 {"OrderGoods", order_goods},
                                 {"Price", m.price},
                                 {"Condition", m.condition}}),
            m.args);
}

// Lists what changes the open quantity. Going out, all signs are -1 and count against the order:
// 10 ordered, 3 on an open notice, 4 moved out and 2 delivered leave 1. Coming back, there is no
// order quantity to start from: 4 moved out plus 2 delivered, less 1 already returned, leaves 5
// that may still come back.
std::vector<Movement> Movements(bool back, const std::string& order_id, const std::string& customer) {
    // Picks move-outs by their audited notice for this order with the customer as the receiving
    // shop, which means goods going out to the customer.
    const std::string applyouts_to =
        "isnull(h.ShopApplyoutID, '') in (select ShopApplyoutID from ShopApplyout where Posted = 1 and "
        "OrderID = ? "
        "and TinShop = ?)";
    // The mirror case, with the customer as the sending shop, which means goods coming back. It
    // takes the same two arguments in the same order as the text above.
    const std::string applyouts_from =
        "isnull(h.ShopApplyoutID, '') in (select ShopApplyoutID from ShopApplyout where Posted = 1 and "
        "OrderID = ? "
        "and ToutShop = ?)";
    const Movement tout{2,
                        "ShopTout",
                        "ShopToutGoods",
                        "ShopToutDetail",
                        "ShopToutID",
                        "ShopToutGoodsID",
                        "BalancePrice",
                        "h.Posted = 1 and " + applyouts_to,
                        {order_id, customer},
                        back ? 1 : -1};
    // A delivery belongs to the order either directly or through an audited distribution bill made
    // from it. Each way has its own mark, so the order id is bound twice.
    const Movement delivery{4,
                            "Delivery",
                            "DeliveryGoods",
                            "DeliveryDetail",
                            "DeliveryID",
                            "DeliveryGoodsID",
                            "UnitPrice",
                            "h.Posted = 1 and h.[Type] in (1, 2) and (h.OrderID = ? or isnull(h.SortingID, "
                            "'') in (select SortingID "
                            "from Sorting where Posted = 1 and OrderID = ?))",
                            {order_id, order_id},
                            back ? 1 : -1};
    // Notices and distribution bills count only until an audited move-out or delivery refers to
    // them. After that the later bill counts in their place: a notice of 4 followed by a move-out
    // of 3 takes off 3, not 7.
    if (!back) {
        return {{1,
                 "ShopApplyout",
                 "ShopApplyoutGoods",
                 "ShopApplyoutDetail",
                 "ShopApplyoutID",
                 "ShopApplyoutGoodsID",
                 "BalancePrice",
                 "h.Posted = 1 and h.OrderID = ? and h.TinShop = ? and h.ShopApplyoutID not in (select "
                 "isnull(ShopApplyoutID, '') from ShopTout where Posted = 1)",
                 {order_id, customer},
                 -1},
                tout,
                {3,
                 "Sorting",
                 "SortingGoods",
                 "SortingDetail",
                 "SortingID",
                 "SortingGoodsID",
                 "UnitPrice",
                 "h.Posted = 1 and h.OrderID = ? and h.SortingID not in (select isnull(SortingID, '') from "
                 "Delivery "
                 "where Posted = 1 and [Type] in (1, 2))",
                 {order_id},
                 -1},
                delivery};
    }
    // Return receipts keep their lines in differently named tables on generation 635, and the
    // goods key column changes with them, so all three names must switch together.
    const bool v635 = dbutil::IsVersion635();
    // Only receipts of type 3 that refer to an audited return notice of this order are counted; a
    // notice without a receipt leaves the returnable quantity as it is.
    Movement returns{
        6,
        "PuReceipt",
        v635 ? "PuReceiptGoods" : "PuReceiptSSGoods",
        v635 ? "PuReceiptDetail" : "PuReceiptSSDetail",
        "PureceiptID",
        v635 ? "PuReceiptGoodsID" : "PuReceiptSSGoodsID",
        "BalancePrice",
        "h.Posted = 1 and h.[Type] = 3 and isnull(h.RenoticeID, '') in (select RenoticeID from Renotice "
        "where Posted = 1 and OrderID = ?)",
        {order_id},
        -1};
    // Copies the outgoing entry and keeps its arguments. That works because both conditions expect
    // the order id first and the customer second, so a change to one text must be made to the
    // other.
    Movement tout_back = tout;
    tout_back.kind = 5;
    tout_back.condition = "h.Posted = 1 and " + applyouts_from;
    tout_back.sign = -1;
    return {tout, delivery, tout_back, returns};
}

// ---- bills created from the order

// The lines of the request at the order's prices: a goods of the order keeps the sent price when
// it is one of the order's prices of that goods (its own order line), else takes the first; all
// prices are 0 on a sample order.
std::vector<services::GoodsLine> OrderPricedLines(Session& db, const OrderInfo& order,
                                                  const std::vector<JsonObject>& detail) {
    // Each request entry becomes a goods line holding a single cell, the nested shape that
    // GoodsLinesFromJson reads. Absent keys are left out instead of being set to null.
    JsonArray lines;
    for (const JsonObject& d : detail) {
        JsonObject cell;
        for (const char* key : {"color_id", "size_id"})
            if (const Json* v = d.if_contains(key)) cell[key] = *v;
        // The client sends "qty" where the line format names the field "quantity".
        if (const Json* v = d.if_contains("qty")) cell["quantity"] = *v;
        JsonObject line;
        for (const char* key : {"goods_id", "price"})
            if (const Json* v = d.if_contains(key)) line[key] = *v;
        line["detail"] = JsonArray{cell};
        lines.push_back(std::move(line));
    }
    std::vector<services::GoodsLine> out = services::GoodsLinesFromJson(lines);

    const bool sample = order.order_mode == kSampleOrderMode;
    // Prices per goods in order line sequence, so the front element is the price of the goods'
    // first order line. It stays empty for a sample order, whose lines are all set to 0 below.
    std::map<std::string, std::vector<std::string>> prices;
    if (!sample) {
        const auto rows = db.Query(
            "select rtrim(Goods_No) goods_no, isnull(UnitPrice, 0) price from OrderGoods where OrderID = ? "
            "order by "
            "OrderGoodsID",
            order.id);
        for (const auto& row : rows)
            prices[row.Text("goods_no")].push_back(row.Text("price"));
    }
    for (services::GoodsLine& line : out) {
        if (sample) {
            line.price = dbutil::Decimal{"0"};
            continue;
        }
        // The query trims Goods_No, so the sent goods id must be trimmed too or a padded code
        // would miss its entry.
        const auto it = prices.find(std::string(zucommon::util::TrimBlanks(line.goods_id.value_or(""))));
        // A goods that is not on the order keeps the price the client sent.
        if (it == prices.end()) continue;
        // The fallback when no price was sent or the sent one matches none of the order's prices.
        std::string chosen = it->second.front();
        if (line.price) {
            const double sent = std::strtod(line.price->text.c_str(), nullptr);
            // Compares within half a cent and takes over the order's own text, not the sent
            // number. With order prices 12.50 and 11.00, a sent 11.004 gives 11.00, and a sent
            // 9.00 leaves the first price, 12.50.
            for (const std::string& p : it->second)
                if (std::fabs(std::strtod(p.c_str(), nullptr) - sent) < 0.005) chosen = p;
        }
        line.price = dbutil::Decimal{chosen};
    }
    return out;
}

// Carries what the bill creators share for one SaleorderOpAdd call. Apart from the size count and
// the address it holds references, so it must not outlive the write callback that builds it.
struct OpContext {
    Request& r;
    Session& tx;
    const OrderInfo& order;
    const services::BillWorkTables& work;
    int n;
    // The delivery address taken from the order's remark; of the bills made here only the
    // distribution bill stores it.
    std::string address;
};

// Copies the loaded work tables into one bill's goods and detail tables. The work tables are not
// used up, so a notice, its move-out and its move-in all get the same lines from a single load.
// The column names must belong to the given tables.
void WriteLines(OpContext& c, const std::string& id, const char* goods, const char* detail,
                const char* bill_key, const char* goods_key, const char* price) {
    services::GoodsBillTables t;
    t.detail_table = detail;
    t.bill_id_column = bill_key;
    t.goods_key_column = goods_key;
    t.price_column = price;
    t.size_count = c.n;
    services::GoodsBillInsertGoodsDetailBase(c.tx, c.work, id, goods, t);
}

// Makes the distribution bill that sends goods from a warehouse to the customer. The header and
// lines are written first, then the discount is updated, and the accounting data come last, once
// the bill is complete. It is the only creator here that writes accounting data.
std::string CreateSorting(OpContext& c, const std::string& warehouse) {
    const std::string id = dbutil::GetNewBillID(c.tx, "S", "Sorting", "SortingID");
    c.tx.Exec(NewBillInsert(sql::kSaleorderOpSortingInsert), id, c.address, c.order.id, c.order.order_type,
              warehouse, c.order.customer_id, kFromOrderRemark, c.r.UserID(), c.r.UserID());
    WriteLines(c, id, "SortingGoods", "SortingDetail", "SortingID", "SortingGoodsID", "UnitPrice");
    services::SaleDistributeUpdateDiscount(c.tx, id, c.order.customer_id);
    services::WriteAccountingData(c.tx, "Sorting", id);
    SysLog(c.r, c.tx, "配货单", "新增", id, c.order.customer_id, warehouse,
           "由销售订单[" + c.order.id + "]生成");
    return id;
}

// Makes the return notice for goods going back to a warehouse. It announces the return and writes
// no stock; SaleorderOpGet counts the goods as returned only through a receipt that refers to the
// notice.
std::string CreateRenotice(OpContext& c, const std::string& warehouse) {
    const std::string id = dbutil::GetNewBillID(c.tx, "T", "Renotice", "RenoticeID");
    c.tx.Exec(NewBillInsert(sql::kSaleorderOpRenoticeInsert), id, c.order.id, c.order.order_type, warehouse,
              c.order.customer_id, kFromOrderRemark, c.r.UserID(), c.r.UserID());
    WriteLines(c, id, "RenoticeGoods", "RenoticeDetail", "RenoticeID", "RenoticeGoodsID", "BalancePrice");
    services::CustomerReturnNoticeUpdateDiscount(c.tx, id, c.order.customer_id);
    SysLog(c.r, c.tx, "退货通知单", "新增", id, c.order.customer_id, warehouse,
           "由销售订单[" + c.order.id + "]生成");
    return id;
}

// Makes the notice that opens a shop-to-shop transfer and returns its id, which the move-out
// needs. The discount goes by the receiving shop `to`, which is the order's customer on the way
// out and the other shop on the way back.
std::string SaleorderOpAddCreateShopApplyout(OpContext& c, const std::string& from, const std::string& to) {
    const std::string id = dbutil::GetNewBillID(c.tx, "L", "ShopApplyout", "ShopApplyoutID");
    c.tx.Exec(NewBillInsert(sql::kSaleorderOpShopApplyoutInsert), id, c.order.id, c.order.order_type,
              c.order.order_type, from, to, kFromOrderRemark, c.r.UserID(), c.r.UserID());
    WriteLines(c, id, "ShopApplyoutGoods", "ShopApplyoutDetail", "ShopApplyoutID", "ShopApplyoutGoodsID",
               "BalancePrice");
    services::CustomerMoveoutNoticeUpdateDiscount(c.tx, id, to);
    SysLog(c.r, c.tx, "店铺调出通知单", "新增", id, to, from, "由销售订单[" + c.order.id + "]生成");
    return id;
}

// Makes the move-out for a notice. Unlike the notice it writes stock, so its lines must exist
// before the stock call, which finds them by the bill id.
std::string SaleorderOpAddCreateShopMoveout(OpContext& c, const std::string& notice, const std::string& from,
                                            const std::string& to) {
    const std::string id = dbutil::GetNewBillID(c.tx, "Y", "ShopTout", "ShopToutID");
    c.tx.Exec(NewBillInsert(sql::kSaleorderOpShopMoveoutInsert), id, notice, c.order.order_type,
              c.order.order_type, from, to, kFromNoticeRemark, c.r.UserID(), c.r.UserID());
    WriteLines(c, id, "ShopToutGoods", "ShopToutDetail", "ShopToutID", "ShopToutGoodsID", "BalancePrice");
    services::CustomerMoveoutUpdateDiscount(c.tx, id, to);
    // The goods leave the sending shop.
    services::WriteGoodsStockByBill(c.tx, true, true, id, "ShopTout", "ShopToutGoods", "ShopToutDetail",
                                    "ShopToutID", "ShopToutGoodsID", "ToutShop", c.n);
    SysLog(c.r, c.tx, "店铺调出单", "新增", id, to, from,
           "由销售订单[" + c.order.id + "]调出通知[" + notice + "]生成");
    return id;
}

// Makes the move-in that completes a return to a shop, and returns its id. It takes both earlier
// ids: the move-out is stored on the bill, while the notice appears only in the log text.
std::string SaleorderOpAddCreateShopMovein(OpContext& c, const std::string& notice,
                                           const std::string& moveout, const std::string& from,
                                           const std::string& to) {
    const std::string id = dbutil::GetNewBillID(c.tx, "J", "ShopTin", "ShopTinID");
    c.tx.Exec(NewBillInsert(sql::kSaleorderOpShopMoveinInsert), id, moveout, from, to, kFromNoticeRemark,
              c.r.UserID(), c.r.UserID());
    WriteLines(c, id, "ShopTinGoods", "ShopTinDetail", "ShopTinID", "ShopTinGoodsID", "BalancePrice");
    // Outside generation 635 the lines are written a second time, to the SS tables. The stock call
    // then reads just one of the two pairs, so the quantities are not counted twice.
    const bool staging = !dbutil::IsVersion635();
    if (staging)
        WriteLines(c, id, "ShopTinSSGoods", "ShopTinSSDetail", "ShopTinID", "ShopTinSSGoodsID",
                   "BalancePrice");
    // Marks the move-out in the same transaction that creates its move-in, so neither is committed
    // without the other.
    c.tx.Exec("update ShopTout set Flag = 1 where ShopToutID = ?", moveout);
    services::ShopReceiveUpdateDiscount(c.tx, id, to);
    // Uses the receiving shop's column and passes false where the move-out passes true, so the
    // goods are booked into that shop.
    services::WriteGoodsStockByBill(c.tx, true, false, id, "ShopTin",
                                    staging ? "ShopTinSSGoods" : "ShopTinGoods",
                                    staging ? "ShopTinSSDetail" : "ShopTinDetail", "ShopTinID",
                                    staging ? "ShopTinSSGoodsID" : "ShopTinGoodsID", "TinShop", c.n);
    SysLog(c.r, c.tx, "店铺调入单", "新增", id, to, from,
           "由销售订单[" + c.order.id + "]调出通知[" + notice + "]调出[" + moveout + "]生成");
    return id;
}

// The ways an order's goods may be carried out: from or back to a warehouse (a distribution or a
// return notice), from or back to a shop (a move-out notice and its move-out; back also the shop's
// move-in).
struct OpAddMode {
    std::string_view op_mode;  // as the client names it
    bool warehouse;            // the other party is a warehouse; else a shop (a customer row)
    bool back;                 // the goods come back from the order's customer
};

// The fields are name, warehouse, back. "backShop" is therefore a shop transfer starting at the
// customer, and the only mode that makes three bills.
constexpr OpAddMode kOpAddModes[] = {
    {"fromWare", true, false},
    {"backWare", true, true},
    {"fromShop", false, false},
    {"backShop", false, true},
};

// Matches the name exactly and returns null for an unknown one, which the caller must test. The
// pointer refers to the constant table, so it stays valid.
const OpAddMode* FindOpAddMode(std::string_view op_mode) {
    for (const OpAddMode& m : kOpAddModes)
        if (m.op_mode == op_mode) return &m;
    return nullptr;
}

// Turns a mode into its bills. With customer C and other shop S, "fromShop" makes a notice and a
// move-out from S to C, while "backShop" makes both from C to S and adds the move-in at S.
void SaleorderOpAddBills(OpContext& c, const OpAddMode& mode, const std::string& party) {
    if (mode.warehouse) {
        if (mode.back)
            CreateRenotice(c, party);
        else
            CreateSorting(c, party);
        return;
    }
    const std::string& from = mode.back ? c.order.customer_id : party;
    const std::string& to = mode.back ? party : c.order.customer_id;
    // The order of these calls is fixed, since each bill stores or logs the id that the one before
    // it returned.
    const std::string notice = SaleorderOpAddCreateShopApplyout(c, from, to);
    const std::string moveout = SaleorderOpAddCreateShopMoveout(c, notice, from, to);
    if (mode.back) SaleorderOpAddCreateShopMovein(c, notice, moveout, from, to);
}

// ---- re-pricing

// Sets `column` of the bill's lines to the order price of their goods: their own order line's
// when the line already holds one of the order's prices of that goods, else the goods' first.
void RepriceLines(Session& tx, const std::string& prices, const std::string& table,
                  const std::string& bill_column, const std::string& column, const std::string& bill_id) {
    // `prices` names the work table built by SaleorderOpToSale, which must still exist. Only the
    // bill id is bound; the table and column names are spliced in, so they must come from
    // constants.
    tx.Exec(dbutil::ParseTplSql(
                sql::kSaleorderOpRepriceLines.raw,
                {{"Column", column}, {"Prices", prices}, {"Table", table}, {"BillColumn", bill_column}}),
            bill_id);
}

// The accounting rows of a distribution bill or a delivery, keyed through Accounting.AccountingID
// or, on databases without it, by ModuleID and BillID.
void RepriceAccounting(Session& tx, const std::string& prices, bool by_accounting_id, const char* module,
                       const std::string& bill_id) {
    // The module text is bound with the bill id because ids alone do not say which kind of bill an
    // accounting row belongs to.
    tx.Exec(dbutil::ParseTplSql(sql::kSaleorderOpRepriceAccounting.raw,
                                {{"Prices", prices}, {"ByAccountingId", by_accounting_id ? "1" : ""}}),
            module, bill_id);
}

// The statement must have one mark and return columns named id and party. The rows are copied into
// a vector first, so the caller can run updates and nested lookups on the same transaction while
// it loops.
std::vector<std::pair<std::string, std::string>> BillsOf(Session& tx, const std::string& sql,
                                                         std::string_view key) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& row : tx.Query(sql, key))
        out.emplace_back(row.Text("id"), row.Text("party"));
    return out;
}

}  // namespace

// Lists the goods and cells of the order that can still be sent out or, in a back mode, still be
// returned. Order lines and movements are gathered in work tables as signed quantities, reduced to
// open cells, and then nested into goods rows for the reply.
Reply SaleorderOpGet(Request& r) {
    const auto in = r.Bind<OpGetReq>();
    auto& db = r.Db();
    const OrderInfo order = AuditedOrder(db, in.ID);
    // Gives the name of a price column chosen for the customer, not a price. It is quoted below
    // before it goes into the SQL text.
    const std::string price_column = services::GetGoodsUnitPriceFieldByBatchForV(db, order.customer_id);
    const int n = dbutil::GetSizeCount(db);
    const bool back = in.OpMode == "backShop" || in.OpMode == "backWare";

    auto tx = db.Begin();
    // Names starting with ## are global temporary tables in SQL Server, visible to other sessions,
    // so each call needs a name of its own to keep concurrent requests apart.
    const std::string t = dbutil::SQLNewTableName("##");
    const std::string t_goods = t + "_goods", t_back = t + "_back", t_v = t + "_v", t_vsum = t + "_vsum";
    tx->Exec(dbutil::ParseTplSql(
                 sql::kSaleorderOpOrderLines.raw,
                 {{"SizeSums", dbutil::GetSizeFieldsJoinText(n, "d.", true, true, "")}, {"Table", t}}),
             order.id);
    // Saves the order's goods and price pairs before any movement is added. Going out, the
    // movements are written into the same table as the order lines, so a later copy would no
    // longer show the order alone.
    tx->Exec("select distinct goods_no, price into " + t_goods + " from " + t);
    // The table that collects the movements. Going out, they join the order's quantities and
    // reduce them; coming back, they go into an empty copy with the same columns, so the sum
    // starts from zero.
    std::string moves = t;
    if (back) {
        // What came back is weighed against what went out through the order, not against the order.
        tx->Exec("select * into " + t_back + " from " + t + " where 1 = 0");
        moves = t_back;
    }
    for (const Movement& m : Movements(back, order.id, order.customer_id))
        AddMovement(*tx, moves, t_goods, m, n);
    // From here on the work goes by cell instead of by size column, so the wide tables can be
    // dropped.
    dbutil::ExecColDataFromSize(*tx, moves, t_v);
    dbutil::DropWorkTable(*tx, t);
    if (back) dbutil::DropWorkTable(*tx, t_back);
    tx->Exec(dbutil::ParseTplSql(sql::kSaleorderOpOpenCells.raw, {{"Into", t_vsum}, {"Cells", t_v}}));
    dbutil::DropWorkTable(*tx, t_v);

    const std::string price = "v." + dbutil::QuoteIdent(price_column);
    const auto goods =
        tx->Query(dbutil::ParseTplSql(sql::kSaleorderOpGoods.raw, {{"Price", price}, {"Open", t_vsum}}));
    const auto cells = tx->Query(dbutil::ParseTplSql(sql::kSaleorderOpCells.raw, {{"Open", t_vsum}}));
    // Must be read before the open cells table is dropped below. Goods, cells and sizes all come
    // from that one table and therefore agree with each other.
    JsonArray sizes = SizeGroupsOf(*tx, t_vsum);
    dbutil::DropWorkTable(*tx, t_goods);
    dbutil::DropWorkTable(*tx, t_vsum);
    tx->Commit();

    // Each goods row (goods and order price) lists the open cells of its own order lines.
    std::map<std::string, JsonArray> by_row;
    // Runs parallel to `cells`: index i is the same row in both, one as JSON for the reply and one
    // as text for the key.
    const JsonArray cell_rows = dbutil::BaseSQLRows2JsonArray(cells);
    for (size_t i = 0; i < cells.size(); ++i) {
        JsonObject cell = cell_rows[i].as_object();
        // Goods and price are removed from the cell because the goods row above it already carries
        // them.
        cell.erase("goods_no");
        cell.erase("price");
        // The separator keeps different pairs apart: without it, goods "A1" at 12.50 and goods
        // "A11" at 2.50 would both give "A112.50".
        by_row[cells[i].Text("goods_no") + '\x1f' + cells[i].Text("price")].push_back(std::move(cell));
    }
    JsonArray detail;
    const JsonArray goods_rows = dbutil::BaseSQLRows2JsonArray(goods);
    for (size_t i = 0; i < goods.size(); ++i) {
        JsonObject row = goods_rows[i].as_object();
        // Finds the cells only if both queries return the price as the same text, so the price
        // must keep the same type and scale in the two statements.
        auto it = by_row.find(goods[i].Text("id") + '\x1f' + goods[i].Text("price"));
        // A goods row without cells gets an empty array, so the client finds "detail" on each row.
        row["detail"] = it == by_row.end() ? JsonArray() : std::move(it->second);
        detail.push_back(std::move(row));
    }
    JsonObject data;
    data["size_count"] = n;
    data["sizes"] = std::move(sizes);
    data["detail"] = std::move(detail);
    data["order_id"] = order.id;
    data["customer_id"] = order.customer_id;
    data["customer_name"] = order.customer_name;
    data["order_mode"] = order.order_mode;
    return Reply::Ok(data);
}

Reply SaleorderOpAdd(Request& r) {
    const auto in = r.Bind<OpAddReq>();
    // Looked up first but judged only after the order check, so an unknown mode on a missing or
    // unaudited order still reports that error.
    const OpAddMode* mode = FindOpAddMode(in.OpMode);
    auto& db = r.Db();
    const OrderInfo order = AuditedOrder(db, in.OrderID);
    // A mode outside the four (also one differing only in letter case) makes no bill and succeeds,
    // as clients know the operation; the name itself never reaches SQL.
    if (mode == nullptr) return Reply::Null();
    // The bills made here name the other party and the order's customer: found first (the codes
    // they store are the records' own) and held by the bill writer to the commit, so that a
    // delete or rename of either beside this write goes first or finds them named.
    std::vector<services::NamedRecord> names{
        {mode->warehouse ? services::NamedKind::kWarehouse : services::NamedKind::kCustomer, in.IoItemID},
        {services::NamedKind::kCustomer, order.customer_id}};
    services::FindNamedRecords(db, names);
    // Index 0 is the other party because of the order of the list above. The code found there is
    // used, not the text the client sent.
    const std::string party = names[0].code;
    const int n = dbutil::GetSizeCount(db);
    const std::vector<services::GoodsLine> lines = OrderPricedLines(db, order, in.Detail);

    services::RunBillWrite(db, r.UserID(), names, [&](common::dbutil::Tx& tx) {
        // The bills made here name the order as their source: held before their numbers, as every
        // save naming a source holds it, and found still audited under the hold, which its
        // un-audit takes.
        services::HoldSourceBill(tx, "Orders", {order.id});
        // Called for its check alone: it throws if the order lost its audit between the first read
        // and the hold, and then no bill is made.
        AuditedOrder(tx, order.id);
        // Loaded once for the request and shared by all bills that the mode creates, then dropped
        // at the end of the callback.
        const services::BillWorkTables work = services::LoadBillLines(tx, lines, n);
        OpContext c{r, tx, order, work, n, AddressOfRemark(order.remark)};
        SaleorderOpAddBills(c, *mode, party);
        dbutil::DropWorkTable(tx, work.detail);
        dbutil::DropWorkTable(tx, work.goods);
    });
    return Reply::Null();
}

// Sets the bills that were made from the order to the order's current prices. It follows each
// chain from its first bill downwards and, at each bill, sets the line prices, then updates the
// discount and, for distribution bills and deliveries, then the accounting rows. The order itself
// is not changed.
Reply SaleorderOpToSale(Request& r) {
    const auto in = r.Bind<OpToSaleReq>();
    auto& db = r.Db();
    const OrderInfo order = AuditedOrder(db, in.OrderID);
    // Stops the operation when the order's mode has changed since the client loaded it, before any
    // price is touched.
    if (in.OrderMode != order.order_mode) throw Error(std::string(kOpOrderModeChangedText));
    // Decides how RepriceAccounting finds its rows, and is settled once before the write begins.
    const bool by_accounting_id = dbutil::HasColumnOnce(db, "dbo", "AccountingList", "AccountingID");
    const bool mq = dbutil::IsVersionMq();

    services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        const std::string p = dbutil::SQLNewTableName("##");
        tx.Exec(
            "select rtrim(Goods_No) goods_no, isnull(UnitPrice, 0) price, min(OrderGoodsID) ordidx into " +
                p + " from OrderGoods where OrderID = ? group by rtrim(Goods_No), isnull(UnitPrice, 0)",
            order.id);
        // Every bill of each chain: an order carried out in several steps has several of a kind.
        for (const auto& [notice, shop] :
             BillsOf(tx, "select ShopApplyoutID id, TinShop party from ShopApplyout where OrderID = ?",
                     order.id)) {
            RepriceLines(tx, p, "ShopApplyoutGoods", "ShopApplyoutID", "BalancePrice", notice);
            services::CustomerMoveoutNoticeUpdateDiscount(tx, notice, shop);
            // The lookup has no condition on Posted, so unaudited bills are priced again as well.
            // The receiving shop is taken from the notice, and the party read here is left unused.
            for (const auto& [moveout, unused] :
                 BillsOf(tx, "select ShopToutID id, TinShop party from ShopTout where ShopApplyoutID = ?",
                         notice)) {
                RepriceLines(tx, p, "ShopToutGoods", "ShopToutID", "BalancePrice", moveout);
                services::CustomerMoveoutUpdateDiscount(tx, moveout, shop);
                for (const auto& [movein, unused2] :
                     BillsOf(tx, "select ShopTinID id, TinShop party from ShopTin where ShopToutID = ?",
                             moveout)) {
                    RepriceLines(tx, p, "ShopTinGoods", "ShopTinID", "BalancePrice", movein);
                    // These databases hold the move-in lines in a second pair of tables, which
                    // must get the same prices as the first.
                    if (mq) RepriceLines(tx, p, "ShopTinSSGoods", "ShopTinID", "BalancePrice", movein);
                    services::ShopReceiveUpdateDiscount(tx, movein, shop);
                }
            }
        }
        // The return chain: each notice of the order, then the receipts that refer to it. The
        // customer read from the notice also serves for its receipts.
        for (const auto& [notice, customer] : BillsOf(
                 tx, "select RenoticeID id, Customer_ID party from Renotice where OrderID = ?", order.id)) {
            RepriceLines(tx, p, "RenoticeGoods", "RenoticeID", "BalancePrice", notice);
            services::CustomerReturnNoticeUpdateDiscount(tx, notice, customer);
            for (const auto& [ret, unused] :
                 BillsOf(tx, "select PureceiptID id, Customer_ID party from PuReceipt where RenoticeID = ?",
                         notice)) {
                RepriceLines(tx, p, "PuReceiptGoods", "PureceiptID", "BalancePrice", ret);
                if (mq) RepriceLines(tx, p, "PuReceiptSSGoods", "PureceiptID", "BalancePrice", ret);
                services::SaleInboundReturnUpdateDiscount(tx, ret, customer);
            }
        }
        for (const auto& [sorting, customer] :
             BillsOf(tx, "select SortingID id, Customer_ID party from Sorting where OrderID = ?", order.id)) {
            RepriceLines(tx, p, "SortingGoods", "SortingID", "UnitPrice", sorting);
            services::SaleDistributeUpdateDiscount(tx, sorting, customer);
            // Comes after the line prices and the discount, as it does for the delivery below, so
            // that the accounting rows are changed last.
            RepriceAccounting(tx, p, by_accounting_id, "Sorting", sorting);
            for (const auto& [delivery, unused] :
                 BillsOf(tx, "select DeliveryID id, Customer_ID party from Delivery where SortingID = ?",
                         sorting)) {
                RepriceLines(tx, p, "DeliveryGoods", "DeliveryID", "UnitPrice", delivery);
                services::SaleOutboundUpdateDiscount(tx, delivery, customer);
                RepriceAccounting(tx, p, by_accounting_id, "Delivery", delivery);
            }
        }
        dbutil::DropWorkTable(tx, p);
    });
    return Reply::Null();
}

// Gives all lines of the order one new date. It uses ReadOrder directly, so an order that is not
// audited is accepted too.
Reply SaleorderOpChrecycledate(Request& r) {
    const auto in = r.Bind<OpChrecycledateReq>();
    auto& db = r.Db();
    const OrderInfo order = ReadOrder(db, in.OrderID);
    if (!order.found) throw Error(std::string(kOpOrderNotFoundText));
    services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        // Replaces the date on each line of the order, including lines that had different dates
        // before.
        tx.Exec("update OrderGoods set deliver_date = ? where OrderID = ?", in.Date, order.id);
        SysLog(r, tx, "订货单", "修改", order.id, in.Date, "铺样单修改回收日期", "");
    });
    return Reply::Null();
}

// Changes the delivery address of an order, audited or not. Bills already made keep the address
// they were given; later distribution bills take the new one from the remark.
Reply SaleorderOpUpdateaddress(Request& r) {
    const auto in = r.Bind<OpUpdateaddressReq>();
    auto& db = r.Db();
    const OrderInfo order = ReadOrder(db, in.OrderID);
    if (!order.found) throw Error(std::string(kOpOrderNotFoundText));
    services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        // The new remark is built from the existing one and the address, so both travel in one
        // column, and AddressOfRemark must be able to read back what is written here.
        tx.Exec("update Orders set Remark = ? where OrderID = ?",
                RemarkWithAddress(order.remark, in.AddressID), order.id);
        SysLog(r, tx, "订货单", "修改", order.id, in.AddressID, "修改发货地址", "");
    });
    return Reply::Null();
}

}  // namespace httpsrv::vantoq::httppost::order
