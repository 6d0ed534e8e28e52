/*
 * Handles four kinds of shop goods bills with one set of operations. Each kind is a static
 * ShopBill holding its save form, its two header queries and its list definition; the exported
 * handlers pick a ShopBill and pass it to a small generic function, which calls the shared stock
 * bill code. A save comes back here through the form's callbacks: one writes the header row, and
 * for goods arriving at a shop another reprices the lines. Reads and prints come back through
 * ResolveShopHeader, which removes the helper fields the header queries add.
 */
#include "httpsrv/vantoq/httppost/retail/post_shop_bill.h"

#include <string>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_movein_get.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_movein_print_header.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_moveout_get.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_moveout_print_header.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_receive_get.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_receive_print_header.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_return_get.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_return_print_header.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/bill_discount.h"
#include "services/bill_kind.h"
#include "services/list_filters.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::JsonObject;

// One shop goods bill as data: its save, its reads and its list.
struct ShopBill {
    StockBillForm form;  // form.kind: the bill-kind entry; form.perm_id: module and print setting
    // Both queries are views, so their text has to outlive the static bill that refers to them.
    std::string_view get_sql;
    std::string_view print_sql;
    // The list definition stands beside the form because list requests use only this part, while
    // saves use only the form.
    services::ListDef list;
};

}  // namespace

// Shop names as the site shows customers, and the audit time the ERP generation keeps: the
// header queries carry both candidates ("_<key>_abbrev", "_posted_time").
void ResolveShopHeader(JsonObject& bill) {
    // Read once per bill, so all shop names in a header follow the same setting.
    const bool abbrev = common::config::ReadConfig().custom.customer_abbrev_as_name;
    // One loop serves all header queries, so a bill usually has only some of these keys, and a
    // missing one is skipped. With the setting on, "_in_shop_abbrev" supplies "in_shop_name"; with
    // it off, the name from the query stays.
    for (const char* key : {"out_shop", "in_shop", "shop", "customer"}) {
        const std::string hidden = "_" + std::string(key) + "_abbrev";
        if (!bill.contains(hidden)) continue;
        if (abbrev) bill[std::string(key) + "_name"] = bill.at(hidden);
        // Removed whichever name was chosen, so the helper field does not reach the client or the
        // print data.
        bill.erase(hidden);
    }
    if (const auto* posted_time = bill.if_contains("_posted_time")) {
        // Only installations for which IsVersion635 is false take the posted time as audit time;
        // the others keep the value the query returned. The helper field is erased in both cases.
        if (!dbutil::IsVersion635()) bill["audit_time"] = *posted_time;
        bill.erase("_posted_time");
    }
}

namespace {

// Writes the header of a transfer into a shop. It shares the table ShopTin with
// WriteReceiveHeader, and [Type] keeps the two apart: 2 here, 1 there. The value is set again on
// update, so a saved row ends up with the type of the form that saved it.
void WriteMoveinHeader(dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    const std::string out = in.Text("out_shop_id"), to = in.Text("in_shop_id"), remark = in.Text("remark");
    const std::string moveout = in.Text("moveout_id"), salesman = in.Text("salesman_id");
    if (add) {
        // The parameters are bound by position. The entry time is an SQL expression and has to be
        // joined into the text, so the placeholders for moveout and salesman come after it,
        // matching the last two arguments.
        tx.Exec(
            "insert into ShopTin(ShopTinID,ToutShop,TinShop,Tin_Date,Operator,Remark,[Type],Input_Date,"
            "ShopToutID,BuisnessManID) values(?,?,?,?,?,?,2," +
                std::string(EntryTimeSql()) + ",?,?)",
            id, out, to, in.day, in.user, remark, moveout, salesman);
    } else {
        // An update records the user and time in the Modi_ columns and leaves Operator and
        // Input_Date alone, so the original entry stays visible. The id moves from first argument
        // to last because its placeholder is in the where clause.
        tx.Exec(
            "update ShopTin set ToutShop=?,TinShop=?,Tin_Date=?,Modi_Operator=?,Modi_OperatorTime=getdate(),"
            "Remark=?,[Type]=2,Modi_Date=getdate(),ShopToutID=?,BuisnessManID=? where ShopTinID=?",
            out, to, in.day, in.user, remark, moveout, salesman, id);
    }
}

// Writes the header of a receipt from a warehouse: the sender goes into FmWarehouse_No, where a
// transfer fills ToutShop. It also stores the links to the delivery and the order, and [Type] 1
// marks the row as a receipt.
void WriteReceiveHeader(dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    const std::string warehouse = in.Text("warehouse_id"), shop = in.Text("shop_id"),
                      remark = in.Text("remark");
    const std::string delivery = in.Text("outbound_id"), order = in.Text("order_id");
    const std::string salesman = in.Text("salesman_id");
    if (add) {
        // Nine arguments fill nine placeholders: six before the literal 1 and the entry time,
        // three after them. A new column needs its placeholder and its argument at the same
        // position.
        tx.Exec(
            "insert into ShopTin(ShopTinID,FmWarehouse_No,TinShop,Tin_Date,Operator,Remark,[Type],Input_Date,"
            "DeliveryID,OrderID,BuisnessManID) values(?,?,?,?,?,?,1," +
                std::string(EntryTimeSql()) + ",?,?,?)",
            id, warehouse, shop, in.day, in.user, remark, delivery, order, salesman);
    } else {
        tx.Exec(
            "update ShopTin set FmWarehouse_No=?,TinShop=?,Tin_Date=?,Modi_Operator=?,"
            "Modi_OperatorTime=getdate(),Remark=?,[Type]=1,Modi_Date=getdate(),DeliveryID=?,OrderID=?,"
            "BuisnessManID=? where ShopTinID=?",
            warehouse, shop, in.day, in.user, remark, delivery, order, salesman, id);
    }
}

// Writes the header of a transfer out of a shop. ShopTout is written by this kind of bill alone
// here, so there is no [Type] to set. The row's id is what a later transfer in refers to with
// moveout_id.
void WriteMoveoutHeader(dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    const std::string out = in.Text("out_shop_id"), to = in.Text("in_shop_id"), remark = in.Text("remark");
    const std::string salesman = in.Text("salesman_id");
    if (add) {
        tx.Exec(
            "insert into ShopTout(ShopToutID,ToutShop,TinShop,Tout_Date,Operator,Remark,Input_Date,"
            "BuisnessManID) values(?,?,?,?,?,?," +
                std::string(EntryTimeSql()) + ",?)",
            id, out, to, in.day, in.user, remark, salesman);
    } else {
        // The order of the columns differs from the insert: here the salesman stands before
        // Modi_Date. Modi_Date takes getdate() and no parameter, so the salesman is still the last
        // value before the id.
        tx.Exec(
            "update ShopTout set ToutShop=?,TinShop=?,Tout_Date=?,Modi_Operator=?,"
            "Modi_OperatorTime=getdate(),Remark=?,BuisnessManID=?,Modi_Date=getdate() where ShopToutID=?",
            out, to, in.day, in.user, remark, salesman, id);
    }
}

// Writes the header of a return from a shop to a warehouse. The shop is stored in Customer_ID,
// since this table knows the returning party as a customer, and [Type] is 1 on both insert and
// update. No salesman is written, and the form accepts none.
void WriteReturnHeader(dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    const std::string warehouse = in.Text("warehouse_id"), shop = in.Text("shop_id"),
                      remark = in.Text("remark");
    if (add) {
        tx.Exec(
            "insert into DealeReturn(DealeReturnID,Warehouse_No,Customer_ID,Return_Date,Operator,Remark,"
            "[Type],Input_Date) values(?,?,?,?,?,?,1," +
                std::string(EntryTimeSql()) + ")",
            id, warehouse, shop, in.day, in.user, remark);
    } else {
        tx.Exec(
            "update DealeReturn set Warehouse_No=?,Customer_ID=?,Return_Date=?,Modi_Operator=?,"
            "Modi_OperatorTime=getdate(),Remark=?,[Type]=1,Modi_Date=getdate() where DealeReturnID=?",
            warehouse, shop, in.day, in.user, remark, id);
    }
}

// The receiving shop's price type sets the lines' list prices and discounts after every save.
void RepriceForInShop(dbutil::Session& tx, const std::string& id, const StockBillInput& in,
                      const services::FoundNames& /*found*/) {
    // Uses the session of the save, so it works on the lines just written. The shop has to be the
    // receiving one, in_shop_id; out_shop_id would price the lines for the sender.
    services::ShopReceiveUpdateDiscount(tx, id, in.Text("in_shop_id"));
}

// Does the same for receipts, where the receiving shop arrives as shop_id. The two functions
// differ in that field name alone, and the callback signature leaves no place to pass it.
void RepriceForShop(dbutil::Session& tx, const std::string& id, const StockBillInput& in,
                    const services::FoundNames& /*found*/) {
    services::ShopReceiveUpdateDiscount(tx, id, in.Text("shop_id"));
}

// Links a transfer in to the transfer out it came from: the request field moveout_id is stored in
// ShopTin.ShopToutID and refers to ShopTout.ShopToutID. The column and id_column happen to share a
// name but belong to different tables.
constexpr BillSource kMoveoutSource{.key = "moveout_id",
                                    .column = "ShopToutID",
                                    .table = "ShopTout",
                                    .id_column = "ShopToutID",
                                    .source_kind = "shop_moveout"};
constexpr BillSource kDeliverySource{.key = "outbound_id",
                                     .column = "DeliveryID",
                                     .table = "Delivery",
                                     .id_column = "DeliveryID",
                                     .source_kind = "sale_outbound"};

}  // namespace

// The stocktaking lists' settings, with the shop names as the site shows customers and the
// remote sorting of every bill list.
services::ListDef ShopBillList(services::ListDef def) {
    // The shared settings come first so that the two assignments below have the last word. The
    // grid is replaced as a whole, not merged with what PdStockList may have set.
    def = PdStockList(std::move(def));
    def.customer_abbrev_arg = true;
    def.grid = services::ListGrid{
        .allow_sorting = true, .sort_by_remote = true, .sorted = services::ListGrid::Sorted::kFieldNameOrder};
    return def;
}

namespace {

// Describes the transfer in. Both statics are built on the first call and kept until the program
// ends, so the references handed to the handlers stay valid.
const ShopBill& Movein() {
    // Adding and changing accept the same fields, so one list serves both. It is static as well,
    // so it lives as long as the form built from it. A field that WriteMoveinHeader reads has to
    // be listed here.
    static const std::vector<std::string_view> keys = {
        "out_shop_id", "in_shop_id", "bill_date", "detail", "remark", "state", "moveout_id", "salesman_id"};
    // The two shops and the lines are required, while moveout_id and salesman_id are optional. Of
    // the listed fields, those under places refer to a shop or a salesman. Lines are repriced
    // after the save because the goods now belong to a shop with its own price type.
    static const ShopBill bill{
        .form = {.kind = "shop_movein",
                 .perm_id = "shop_movein",
                 .add_keys = keys,
                 .set_keys = keys,
                 .required = {{"out_shop_id", kMoveOutShopRequired},
                              {"in_shop_id", kMoveInShopRequired},
                              {"detail", kMoveLinesRequired}},
                 .places = {{"out_shop_id", PlaceKind::kShop},
                            {"in_shop_id", PlaceKind::kShop},
                            {"salesman_id", PlaceKind::kSalesman}},
                 .write_header = WriteMoveinHeader,
                 .source = &kMoveoutSource,
                 .after_save = RepriceForInShop},
        .get_sql = sql::kShopMoveinGet,
        .print_sql = sql::kShopMoveinPrintHeader,
        .list = ShopBillList(
            {.api_name = "shop_movein.list",
             .procedure = "p_shop_movein_list",
             .columns = BillListColumns({{"code", "单据编号", 120},
                                         {"bill_date", "单据日期", 120},
                                         {"out_shop_code", "调出店铺编号", 120},
                                         {"out_shop_name", "调出店铺名称", 120},
                                         {"in_shop_code", "调入店铺编号", 120},
                                         {"in_shop_name", "调入店铺名称", 120},
                                         {"moveout_code", "调出单号", 100},
                                         {"audit_time", "审核时间", 150},
                                         {"quantity", "数量", 80, true},
                                         {"amount", "金额", 100, true},
                                         {"state", "已审核", 90},
                                         {"remark", "备注"}}),
             .default_items = {"code", "out_shop_code", "out_shop_name", "in_shop_code", "in_shop_name",
                               "bill_date", "audit_time", "quantity", "amount", "state", "moveout_code",
                               "remark"},
             .filters = services::ShopMoveinListFilters(),
             .page_columns = {"code", "state", "in_shop_code", "in_shop_name", "out_shop_code",
                              "out_shop_name", "bill_date", "created_at", "audit_time", "quantity", "amount",
                              "print_times", "remark", "moveout_id", "moveout_code"}})};
    return bill;
}

// Describes the receipt from a warehouse. The kind is "shop_receipt" but the permission id is
// "shop_receive", so the two cannot be exchanged: the first finds the bill kind, the second the
// rights and the print setting.
const ShopBill& Receive() {
    static const std::vector<std::string_view> keys = {"warehouse_id", "shop_id",  "bill_date",
                                                       "detail",       "remark",   "state",
                                                       "outbound_id",  "order_id", "salesman_id"};
    // The delivery, the order and the salesman are optional, so goods can be received without an
    // earlier bill. In the list, order_code can be chosen as a column but is not shown by default.
    static const ShopBill bill{
        .form = {.kind = "shop_receipt",
                 .perm_id = "shop_receive",
                 .add_keys = keys,
                 .set_keys = keys,
                 .required = {{"warehouse_id", kSendingWarehouseRequired},
                              {"shop_id", kReceivingShopRequired},
                              {"detail", kReceiveLinesRequired}},
                 .places = {{"warehouse_id", PlaceKind::kWarehouse},
                            {"shop_id", PlaceKind::kShop},
                            {"salesman_id", PlaceKind::kSalesman}},
                 .write_header = WriteReceiveHeader,
                 .source = &kDeliverySource,
                 .after_save = RepriceForShop},
        .get_sql = sql::kShopReceiveGet,
        .print_sql = sql::kShopReceivePrintHeader,
        .list = ShopBillList(
            {.api_name = "shop_receive.list",
             .procedure = "p_shop_receive_list",
             .columns = BillListColumns({{"code", "单据编号", 120},
                                         {"bill_date", "单据日期", 120},
                                         {"warehouse_code", "仓库编号", 100},
                                         {"warehouse_name", "仓库名称", 120},
                                         {"shop_code", "店铺编号", 100},
                                         {"shop_name", "店铺名称", 120},
                                         {"outbound_code", "出货单号", 100},
                                         {"order_code", "订货单号", 100},
                                         {"audit_time", "审核时间", 150},
                                         {"quantity", "数量", 80, true},
                                         {"amount", "金额", 100, true},
                                         {"state", "已审核", 90},
                                         {"remark", "备注"}}),
             .default_items = {"code", "warehouse_code", "warehouse_name", "shop_code", "shop_name",
                               "outbound_code", "bill_date", "audit_time", "quantity", "amount", "state",
                               "remark"},
             .filters = services::ShopReceiveListFilters(),
             .page_columns = {"code", "state", "shop_code", "shop_name", "warehouse_code", "warehouse_name",
                              "bill_date", "created_at", "audit_time", "quantity", "amount", "print_times",
                              "remark", "outbound_id", "outbound_code", "order_code"}})};
    return bill;
}

// Describes the transfer out. It has neither a source nor an after_save callback: it is the
// starting point of a transfer, and prices are adapted by the transfer in, for the shop that
// receives the goods.
const ShopBill& Moveout() {
    static const std::vector<std::string_view> keys = {"out_shop_id", "in_shop_id", "bill_date",  "detail",
                                                       "remark",      "state",      "salesman_id"};
    // The members left out keep their defaults, so nothing further from this file runs after
    // WriteMoveoutHeader during a save.
    static const ShopBill bill{
        .form = {.kind = "shop_moveout",
                 .perm_id = "shop_moveout",
                 .add_keys = keys,
                 .set_keys = keys,
                 .required = {{"out_shop_id", kMoveOutShopRequired},
                              {"in_shop_id", kMoveInShopRequired},
                              {"detail", kMoveLinesRequired}},
                 .places = {{"out_shop_id", PlaceKind::kShop},
                            {"in_shop_id", PlaceKind::kShop},
                            {"salesman_id", PlaceKind::kSalesman}},
                 .write_header = WriteMoveoutHeader},
        .get_sql = sql::kShopMoveoutGet,
        .print_sql = sql::kShopMoveoutPrintHeader,
        .list = ShopBillList(
            {.api_name = "shop_moveout.list",
             .procedure = "p_shop_moveout_list",
             .columns = BillListColumns({{"code", "单据编号", 120},
                                         {"bill_date", "单据日期", 120},
                                         {"out_shop_code", "调出店铺编号", 120},
                                         {"out_shop_name", "调出店铺名称", 120},
                                         {"in_shop_code", "调入店铺编号", 120},
                                         {"in_shop_name", "调入店铺名称", 120},
                                         {"audit_time", "审核时间", 150},
                                         {"quantity", "数量", 80, true},
                                         {"amount", "金额", 100, true},
                                         {"state", "已审核", 90},
                                         {"remark", "备注"}}),
             .default_items = {"code", "out_shop_code", "out_shop_name", "in_shop_code", "in_shop_name",
                               "bill_date", "audit_time", "quantity", "amount", "state", "remark"},
             .filters = services::ShopMoveoutListFilters(),
             .page_columns = {"code", "state", "in_shop_code", "in_shop_name", "out_shop_code",
                              "out_shop_name", "bill_date", "created_at", "audit_time", "quantity", "amount",
                              "print_times", "remark"}})};
    return bill;
}

// Describes the return to a warehouse. It accepts no salesman and no source bill, which matches
// the columns WriteReturnHeader fills. Its list also offers the code and name of the user who made
// the bill, which the other three lists here do not.
const ShopBill& Return() {
    static const std::vector<std::string_view> keys = {"warehouse_id", "shop_id", "bill_date",
                                                       "detail",       "remark",  "state"};
    // Here the warehouse receives and the shop sends, and no after_save is set, so a return does
    // not go through the repricing that follows goods into a shop.
    static const ShopBill bill{
        .form = {.kind = "shop_return",
                 .perm_id = "shop_return",
                 .add_keys = keys,
                 .set_keys = keys,
                 .required = {{"warehouse_id", kSendingWarehouseRequired},
                              {"shop_id", kReturningShopRequired},
                              {"detail", kReturnLinesRequired}},
                 .places = {{"warehouse_id", PlaceKind::kWarehouse}, {"shop_id", PlaceKind::kShop}},
                 .write_header = WriteReturnHeader},
        .get_sql = sql::kShopReturnGet,
        .print_sql = sql::kShopReturnPrintHeader,
        .list = ShopBillList(
            {.api_name = "shop_return.list",
             .procedure = "p_shop_return_list",
             .columns = BillListColumns({{"code", "单据编号", 120},
                                         {"bill_date", "单据日期", 120},
                                         {"warehouse_code", "仓库编号", 100},
                                         {"warehouse_name", "仓库名称", 120},
                                         {"shop_code", "店铺编号", 100},
                                         {"shop_name", "店铺名称", 120},
                                         {"audit_time", "审核时间", 150},
                                         {"quantity", "数量", 80, true},
                                         {"amount", "金额", 100, true},
                                         {"state", "已审核", 90},
                                         {"cuser_code", "制单人编号", 110},
                                         {"cuser_name", "制单人姓名", 110},
                                         {"remark", "备注"}}),
             .default_items = {"code", "warehouse_code", "warehouse_name", "shop_code", "shop_name",
                               "bill_date", "audit_time", "quantity", "amount", "state", "cuser_code",
                               "cuser_name", "remark"},
             .filters = services::ShopReturnListFilters(),
             .page_columns = {"code", "state", "shop_code", "shop_name", "warehouse_code", "warehouse_name",
                              "bill_date", "created_at", "audit_time", "quantity", "amount", "cuser_code",
                              "cuser_name", "print_times", "remark"}})};
    return bill;
}

// Looks the kind up by form.kind and not by perm_id, which matters for the receipt, where the two
// differ.
const services::BillKind& KindOf(const ShopBill& bill) {
    return services::GetBillKind(bill.form.kind);
}

Reply List(Request& r, const ShopBill& bill) {
    return ListReply(r, bill.list);
}

// Reads one bill for display. The price column comes from the bill kind, and ResolveShopHeader is
// passed as a callback so that the header is tidied before it is returned.
Reply Get(Request& r, const ShopBill& bill) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const services::BillKind& kind = KindOf(bill);
    return StockBillGet(r, in, bill.get_sql, kind, kind.price_column, ResolveShopHeader, /*out_all=*/true);
}

// Passes the whole form on, so the accepted fields, the required ones and the header writer all
// come from the ShopBill. The writer learns from its add argument that it has to insert.
Reply Add(Request& r, const ShopBill& bill) {
    return StockBillAdd(r, bill.form);
}

// Uses the same form as Add; with add false the header writer updates the existing row instead.
Reply Set(Request& r, const ShopBill& bill) {
    return StockBillSet(r, bill.form);
}

Reply Del(Request& r, const ShopBill& bill) {
    return StockBillDel(r, bill.form);
}

// A change of state needs only the kind and the permission id. No header writer is involved, so
// the repricing callback of the form is not passed either.
Reply State(Request& r, const ShopBill& bill) {
    return StockBillState(r, bill.form.kind, bill.form.perm_id);
}

// Uses a header query of its own but the same ResolveShopHeader as Get, so a printed bill shows
// the same shop names and audit time as the screen.
Reply PrintData(Request& r, const ShopBill& bill) {
    return GoodsBillPrintData(r, bill.form.perm_id, bill.print_sql, KindOf(bill), ResolveShopHeader);
}

}  // namespace

// This handler and those after it only choose the bill. The first request for a kind also builds
// its static description, whichever operation it asks for.
Reply ShopMoveinList(Request& r) {
    return List(r, Movein());
}
Reply ShopMoveinGet(Request& r) {
    return Get(r, Movein());
}
Reply ShopMoveinAdd(Request& r) {
    return Add(r, Movein());
}
Reply ShopMoveinSet(Request& r) {
    return Set(r, Movein());
}
Reply ShopMoveinDel(Request& r) {
    return Del(r, Movein());
}
Reply ShopMoveinState(Request& r) {
    return State(r, Movein());
}
Reply ShopMoveinPrintData(Request& r) {
    return PrintData(r, Movein());
}

// The receipt handlers are named after the permission id; the differing kind name stays inside
// Receive.
Reply ShopReceiveList(Request& r) {
    return List(r, Receive());
}
Reply ShopReceiveGet(Request& r) {
    return Get(r, Receive());
}
Reply ShopReceiveAdd(Request& r) {
    return Add(r, Receive());
}
Reply ShopReceiveSet(Request& r) {
    return Set(r, Receive());
}
Reply ShopReceiveDel(Request& r) {
    return Del(r, Receive());
}
Reply ShopReceiveState(Request& r) {
    return State(r, Receive());
}
Reply ShopReceivePrintData(Request& r) {
    return PrintData(r, Receive());
}

// Bills saved through this group are the ones a transfer in can name as its source.
Reply ShopMoveoutList(Request& r) {
    return List(r, Moveout());
}
Reply ShopMoveoutGet(Request& r) {
    return Get(r, Moveout());
}
Reply ShopMoveoutAdd(Request& r) {
    return Add(r, Moveout());
}
Reply ShopMoveoutSet(Request& r) {
    return Set(r, Moveout());
}
Reply ShopMoveoutDel(Request& r) {
    return Del(r, Moveout());
}
Reply ShopMoveoutState(Request& r) {
    return State(r, Moveout());
}
Reply ShopMoveoutPrintData(Request& r) {
    return PrintData(r, Moveout());
}

// Returns run through the same generic functions; what sets them apart is held entirely in the
// description from Return.
Reply ShopReturnList(Request& r) {
    return List(r, Return());
}
Reply ShopReturnGet(Request& r) {
    return Get(r, Return());
}
Reply ShopReturnAdd(Request& r) {
    return Add(r, Return());
}
Reply ShopReturnSet(Request& r) {
    return Set(r, Return());
}
Reply ShopReturnDel(Request& r) {
    return Del(r, Return());
}
Reply ShopReturnState(Request& r) {
    return State(r, Return());
}
Reply ShopReturnPrintData(Request& r) {
    return PrintData(r, Return());
}

}  // namespace httpsrv::vantoq::httppost::retail
