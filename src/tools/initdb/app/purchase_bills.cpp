/*
 * Registers the list procedures, money functions, shared fragments and made reports of purchase
 * receipts, orders and returns, together with the step that adds the bill columns to Payments.
 * Where several procedures share one text, the differences are passed as template variables: fixed
 * pairs for the line reports, a callback for the two shop lists. Variable names must therefore
 * agree with the names used in the shared texts.
 */
#include "tools/initdb/app/purchase_bills.h"

#include "services/list_filters.h"

#include "tools/initdb/base/base_step.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

namespace {

// The bill a shop purchase list shows: the receipt (ShopTin of Type 3) or the return (Dealereturn
// of Type 2).
void ShopPurchaseBill(TplVars& vars, bool ret) {
    // Each variable is set in both cases, so the shared text never meets a name that only one kind
    // defines. A new variable needs a value for the receipt and for the return.
    vars["BillTable"] = ret ? "Dealereturn" : "ShopTin";
    vars["BillId"] = ret ? "DealereturnID" : "ShopTinID";
    vars["BillType"] = ret ? "2" : "3";
    vars["ShopColumn"] = ret ? "Customer_ID" : "TinShop";
    vars["DateColumn"] = ret ? "Return_Date" : "Tin_Date";
    vars["GoodsTable"] = ret ? "DealereturnGoods" : "ShopTinGoods";
    // The column and the function below must be switched together: a return shows money received,
    // a receipt shows money paid.
    vars["MoneyColumn"] = ret ? "received_money" : "paid_money";
    vars["MoneyFunction"] =
        ret ? "f_get_shop_purchase_outbound_return_received_money" : "f_get_shop_purchase_inbound_paid_money";
}

}  // namespace

void RegisterPurchaseBillObjects(Registry& registry) {
    registry.AddFunction("f_get_purchase_inbound_paid_money");
    registry.AddFunction("f_get_purchase_outbound_return_received_money");
    registry.AddFragments("purchase_list_blocks");
    registry.AddProcedure("p_purchase_inbound_list").FilteredBy(services::PurchaseInboundListFilters());
    registry.AddProcedure("p_purchase_outbound_return_list")
        .FilteredBy(services::PurchaseOutboundReturnListFilters());
    // The step is registered by name along with its function; registering it does not alter the
    // database.
    registry.AddStep("CreatePaymentPatch", CreatePaymentPatch);
    registry.AddProcedure("p_purchase_list").FilteredBy(services::PurchaseListFilters());
    registry.AddProcedure("p_purchase_v2_list").FilteredBy(services::PurchaseV2ListFilters());

    registry.AddProcedure("p_rpt_one_goods_purch_detail_list");
    // Tracking is a short list procedure and the procedure that makes a new query's run.
    registry.AddFragments("purchase_track_blocks");
    // Passes an empty variable list, because tracking has fragments of its own and takes none of
    // the Line variables used below.
    registry.AddMadeReport("p_rpt_purchase_track", services::RptPurchaseTrackListFilters(), {});

    // The three purchase line reports are one body over the kind's tables. Each is a short list
    // procedure and the procedure that makes a new query's run (LineMake), with the same parameters.
    registry.AddFragments("purchase_line_report_blocks");
    // LineFixed is a piece of SQL that begins with and, so the shared text must place it after an
    // existing condition and use the alias a for the table it filters.
    registry.AddMadeReport("p_rpt_purchase_inbound", services::RptPurchaseInboundListFilters(),
                           {{"LineHeader", "Pureceipt"},
                            {"LineBillId", "PureceiptID"},
                            {"LineGoods", "PureceiptGoods"},
                            {"LineDetail", "PureceiptDetail"},
                            {"LineGoodsKey", "PureceiptGoodsID"},
                            {"LineDate", "Receipt_Date"},
                            {"LinePrice", "UnitPrice"},
                            {"LineFixed", "and a.[Type] = 1"},
                            {"LineWarehouse", "1"},
                            {"LineOrder", "1"}});
    // Differs from its two siblings in more than names: the price column is Price instead of
    // UnitPrice, LineFinished is set, and LineWarehouse and LineOrder are left out. The shared
    // text has to cope with each of these being absent.
    registry.AddMadeReport("p_rpt_purchase_order", services::RptPurchaseOrderListFilters(),
                           {{"LineHeader", "Purchase"},
                            {"LineBillId", "Purchase_ID"},
                            {"LineGoods", "PurchaseGoods"},
                            {"LineDetail", "PurchaseDetail"},
                            {"LineGoodsKey", "PurchaseGoodsID"},
                            {"LineDate", "Purch_Date"},
                            {"LinePrice", "Price"},
                            {"LineFinished", "1"}});
    // Has the same switches as the receipt report but no LineFixed, so no condition on Type is
    // passed for returns.
    registry.AddMadeReport("p_rpt_purchase_outbound_return", services::RptPurchaseOutboundReturnListFilters(),
                           {{"LineHeader", "PuReturn"},
                            {"LineBillId", "PuReturnID"},
                            {"LineGoods", "PuReturnGoods"},
                            {"LineDetail", "PuReturnDetail"},
                            {"LineGoodsKey", "PuReturnGoodsID"},
                            {"LineDate", "Receipt_Date"},
                            {"LinePrice", "UnitPrice"},
                            {"LineWarehouse", "1"},
                            {"LineOrder", "1"}});

    // These two names are also the values ShopPurchaseBill puts into MoneyFunction; renaming one
    // means changing both places.
    registry.AddFunction("f_get_shop_purchase_inbound_paid_money");
    registry.AddFunction("f_get_shop_purchase_outbound_return_received_money");
    registry.AddFragments("shop_purchase_list_blocks");
    // The false here selects the receipt: BillTable becomes ShopTin, BillType 3 and DateColumn
    // Tin_Date.
    registry.AddProcedure("p_shop_purchase_inbound_list")
        .FilteredBy(services::ShopPurchaseInboundListFilters())
        .CompletedBy([](const InstallSettings&, TplVars& vars) { ShopPurchaseBill(vars, false); });
    // The true selects the return: BillTable becomes Dealereturn, BillType 2 and ShopColumn
    // Customer_ID.
    registry.AddProcedure("p_shop_purchase_outbound_return_list")
        .FilteredBy(services::ShopPurchaseOutboundReturnListFilters())
        .CompletedBy([](const InstallSettings&, TplVars& vars) { ShopPurchaseBill(vars, true); });
}

void CreatePaymentPatch(Installer& installer) {
    // One nullable-by-definition text column per kind of bill: the type passed is just
    // varchar(20), with no default.
    for (const char* column : {"PureceiptID", "PureturnID", "ShopTinID", "DealereturnID"})
        base::TableAddField(installer.db, "Payments", column, "varchar(20)");
}

}  // namespace tools::initdb::app
