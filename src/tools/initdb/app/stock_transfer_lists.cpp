#include "tools/initdb/app/stock_transfer_lists.h"

#include "tools/initdb/registry.h"

namespace tools::initdb::app {

namespace {

// The place a gain/loss list shows: the warehouse of Type 1 or the shop of Type 2.
void BalancePlace(TplVars& vars, bool shop) {
    vars["BalanceType"] = shop ? "2" : "1";
    vars["PlaceColumn"] = shop ? "Customer_ID" : "Warehouse_No";
    vars["PlaceTable"] = shop ? "Customer" : "Warehouse";
    vars["PlaceTableKey"] = shop ? "Customer_ID" : "Warehouse_No";
    vars["PlaceNameColumn"] = shop ? "Abbrev" : "Warehouse_Na";
    vars["PlaceCode"] = shop ? "shop_code" : "warehouse_code";
    vars["PlaceName"] = shop ? "shop_name" : "warehouse_name";
    vars["PlaceParam"] = shop ? "@shop_id" : "@warehouse_id";
    vars["RightTable"] = shop ? "RightCust" : "RightWare";
    vars["RightColumn"] = shop ? "Customer_ID" : "Warehouse_No";
}

}  // namespace

void RegisterStockTransferObjects(Registry& registry) {
    registry.AddFragments("stock_bill_list_blocks");
    for (const char* name : {"p_warehouse_moveout_cmd_list", "p_warehouse_moveout_list",
                             "p_warehouse_movein_list", "p_warehouse_pdstock_list", "p_shop_pdstock_list"})
        registry.AddProcedure(name);
    registry.AddFragments("balance_list_blocks");
    registry.AddProcedure("p_warehouse_balance_list").CompletedBy([](const InstallSettings&, TplVars& vars) {
        BalancePlace(vars, false);
    });
    registry.AddProcedure("p_shop_balance_list").CompletedBy([](const InstallSettings&, TplVars& vars) {
        BalancePlace(vars, true);
    });
    registry.AddProcedure("p_rpt_goods_stock_v2_list");
}

}  // namespace tools::initdb::app
