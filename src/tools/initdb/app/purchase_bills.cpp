#include "tools/initdb/app/purchase_bills.h"

#include "tools/initdb/base/base_step.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

namespace {

// The bill a shop purchase list shows: the receipt (ShopTin of Type 3) or the return (Dealereturn
// of Type 2).
void ShopPurchaseBill(TplVars& vars, bool ret) {
    vars["BillTable"] = ret ? "Dealereturn" : "ShopTin";
    vars["BillId"] = ret ? "DealereturnID" : "ShopTinID";
    vars["BillType"] = ret ? "2" : "3";
    vars["ShopColumn"] = ret ? "Customer_ID" : "TinShop";
    vars["DateColumn"] = ret ? "Return_Date" : "Tin_Date";
    vars["GoodsTable"] = ret ? "DealereturnGoods" : "ShopTinGoods";
    vars["MoneyColumn"] = ret ? "received_money" : "paid_money";
    vars["MoneyFunction"] =
        ret ? "f_get_shop_purchase_outbound_return_received_money" : "f_get_shop_purchase_inbound_paid_money";
}

}  // namespace

void RegisterPurchaseBillObjects(Registry& registry) {
    registry.AddFunction("f_get_purchase_inbound_paid_money");
    registry.AddFunction("f_get_purchase_outbound_return_received_money");
    registry.AddFragments("purchase_list_blocks");
    registry.AddProcedure("p_purchase_inbound_list");
    registry.AddProcedure("p_purchase_outbound_return_list");
    registry.AddStep("CreatePaymentPatch", CreatePaymentPatch);

    registry.AddFunction("f_get_shop_purchase_inbound_paid_money");
    registry.AddFunction("f_get_shop_purchase_outbound_return_received_money");
    registry.AddFragments("shop_purchase_list_blocks");
    registry.AddProcedure("p_shop_purchase_inbound_list")
        .CompletedBy([](const InstallSettings&, TplVars& vars) { ShopPurchaseBill(vars, false); });
    registry.AddProcedure("p_shop_purchase_outbound_return_list")
        .CompletedBy([](const InstallSettings&, TplVars& vars) { ShopPurchaseBill(vars, true); });
}

void CreatePaymentPatch(Installer& installer) {
    for (const char* column : {"PureceiptID", "PureturnID", "ShopTinID", "DealereturnID"})
        base::TableAddField(installer.db, "Payments", column, "varchar(20)");
}

}  // namespace tools::initdb::app
