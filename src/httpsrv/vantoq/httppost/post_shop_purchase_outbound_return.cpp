/*
 * Saves and deletes the returns a shop sends to a supplier, with Form() steering the shared
 * stock-bill routines. WriteHeader keeps the header in Dealereturn, and SaveExtra, the after-save
 * step, passes on the money received back with its sign turned. The supplier, shop and money keys
 * named in the form are the same ones these callbacks read, so renaming a key means changing both
 * places.
 */
#include "httpsrv/vantoq/httppost/post_shop_purchase_outbound_return.h"

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "services/supplier_payment.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = common::dbutil;

constexpr std::string_view kPerm = "shop_purchase_outbound_return";

// Both branches take their values from the same input; the add also sets the entry time and type,
// while the set records who changed the bill and when.
void WriteHeader(dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    const std::string shop = in.Text("shop_id"), supplier = in.Text("supplier_id"),
                      remark = in.Text("remark");
    if (add) {
        // The type comes last in the column list, after the entry time. The six markers are
        // therefore followed by the time expression and then the literal 2, and a new column must
        // keep that order.
        tx.Exec(
            "insert into "
            "Dealereturn(DealereturnID,Customer_ID,Supply_No,Return_Date,Operator,Remark,Input_Date,"
            "[Type]) values(?,?,?,?,?,?," +
                std::string(EntryTimeSql()) + ",2)",
            id, shop, supplier, in.day, in.user, remark);
    } else {
        // The type is the add's; a set leaves it.
        tx.Exec(
            "update Dealereturn set Customer_ID=?,Supply_No=?,Return_Date=?,Modi_Operator=?,"
            "Modi_OperatorTime=getdate(),Modi_Date=getdate(),Remark=? where DealereturnID=? and [Type]=2",
            shop, supplier, in.day, in.user, remark, id);
    }
}

// The money received back is a payment against the supplier, so it is stored negated.
void SaveExtra(dbutil::Session& tx, const std::string& id, const StockBillInput& in,
               const services::FoundNames& found) {
    // With negate on, 100 sent as received_money is kept as -100. The client sends the plain
    // amount and must not turn the sign itself.
    services::WritePurchaseBillExtra(
        tx, {.own_table = "shop_purchase_outbound_return", .link_column = "DealereturnID", .negate = true},
        id, found.CodeOf(services::NamedKind::kSupplier, in.Text("supplier_id")),
        in.Text("balance_account_id"), in.Text("received_money"), in.state == 1, in.user);
}

const StockBillForm& Form() {
    static const std::vector<std::string_view> keys = {
        "shop_id", "supplier_id", "bill_date", "received_money", "balance_account_id",
        "detail",  "remark",      "state",     "attachments"};
    // The shop is both a place to look up and the key for the closing check, which this form asks
    // for when posting. Because the save does the posting, the separate audit right is switched
    // off here.
    static const StockBillForm form{
        .kind = "shop_purchase_return",
        .perm_id = kPerm,
        .add_keys = keys,
        .set_keys = keys,
        .required = {{"shop_id", "退货店铺不能为空"},
                     {"supplier_id", "供应商不能为空"},
                     {"detail", "出货明细不能为空"}},
        .places = {{"shop_id", PlaceKind::kShop}, {"supplier_id", PlaceKind::kSupplier}},
        .supplier_key = "supplier_id",
        .shop_closing_key = "shop_id",
        .closings_when_posting = true,
        // no audit endpoint, so no audit right to ask for
        .audit_right_on_save = false,
        .money_keys = {"received_money"},
        .write_header = WriteHeader,
        .after_save = SaveExtra};
    return form;
}

}  // namespace

Reply ShopPurchaseOutboundReturnAdd(Request& r) {
    return StockBillAdd(r, Form());
}

Reply ShopPurchaseOutboundReturnSet(Request& r) {
    return StockBillSet(r, Form());
}

Reply ShopPurchaseOutboundReturnDel(Request& r) {
    return StockBillDel(r, Form());
}

}  // namespace httpsrv::vantoq::httppost
