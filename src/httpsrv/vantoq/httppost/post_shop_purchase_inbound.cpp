/*
 * Saves and deletes shop purchase receipts through the shared stock-bill routines, which learn
 * what is particular to this bill from Form(). The form carries two callbacks: WriteHeader puts
 * the header into ShopTin, and SaveExtra, registered as the after-save step, hands over the paid
 * money and its account. Both work on the session they are given, so their writes belong to the
 * save that calls them.
 */
#include "httpsrv/vantoq/httppost/post_shop_purchase_inbound.h"

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "services/supplier_payment.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = common::dbutil;

constexpr std::string_view kPerm = "shop_purchase_inbound";

// The type is a literal 3 in both statements and not taken from the request. EntryTimeSql() is
// spliced in as SQL text, so it must stay an expression and never carry a client's value.
void WriteHeader(dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    const std::string shop = in.Text("shop_id"), supplier = in.Text("supplier_id"),
                      remark = in.Text("remark");
    if (add) {
        tx.Exec(
            "insert into ShopTin(ShopTinID,TinShop,Supply_No,Tin_Date,Operator,Remark,[Type],Input_Date) "
            "values(?,?,?,?,?,?,3," +
                std::string(EntryTimeSql()) + ")",
            id, shop, supplier, in.day, in.user, remark);
    } else {
        // The type condition keeps the update to receipts of this kind: an id that belongs to
        // another type of ShopTin row matches nothing.
        tx.Exec(
            "update ShopTin set TinShop=?,Supply_No=?,Tin_Date=?,Modi_Operator=?,Modi_OperatorTime=getdate(),"
            "Modi_Date=getdate(),Remark=?,[Type]=3 where ShopTinID=? and [Type]=3",
            shop, supplier, in.day, in.user, remark, id);
    }
}

// The money paid becomes a posted payment only when the save posts the bill.
void SaveExtra(dbutil::Session& tx, const std::string& id, const StockBillInput& in,
               const services::FoundNames& found) {
    // The supplier is passed as the code found for the sent text. A state of 1 makes the posting
    // flag true; a state of 0 makes it false.
    services::WritePurchaseBillExtra(tx, {.own_table = "shop_purchase_inbound", .link_column = "ShopTinID"},
                                     id, found.CodeOf(services::NamedKind::kSupplier, in.Text("supplier_id")),
                                     in.Text("balance_account_id"), in.Text("paid_money"), in.state == 1,
                                     in.user);
}

// Add and set share one key list, so a key added here is accepted by both. The money and its
// account are accepted but are not among the required keys.
const StockBillForm& Form() {
    static const std::vector<std::string_view> keys = {
        "shop_id", "supplier_id", "bill_date", "paid_money", "balance_account_id",
        "detail",  "remark",      "state",     "attachments"};
    static const StockBillForm form{
        .kind = "shop_purchase_receipt",
        .perm_id = kPerm,
        .add_keys = keys,
        .set_keys = keys,
        .required = {{"shop_id", "收货店铺不能为空"},
                     {"supplier_id", "供应商不能为空"},
                     {"detail", "出货明细不能为空"}},
        .places = {{"shop_id", PlaceKind::kShop}, {"supplier_id", PlaceKind::kSupplier}},
        .supplier_key = "supplier_id",
        .shop_closing_key = "shop_id",
        .closings_when_posting = true,
        // no audit endpoint, so no audit right to ask for
        .audit_right_on_save = false,
        .money_keys = {"paid_money"},
        .write_header = WriteHeader,
        .after_save = SaveExtra};
    return form;
}

}  // namespace

Reply ShopPurchaseInboundAdd(Request& r) {
    return StockBillAdd(r, Form());
}

Reply ShopPurchaseInboundSet(Request& r) {
    return StockBillSet(r, Form());
}

Reply ShopPurchaseInboundDel(Request& r) {
    return StockBillDel(r, Form());
}

}  // namespace httpsrv::vantoq::httppost
