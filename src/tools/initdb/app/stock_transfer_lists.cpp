/*
 * Registers the list procedures for warehouse transfers, stocktaking and gain/loss bills, with the
 * SQL blocks they draw on. The stocktaking and gain/loss lists each come as a warehouse and a shop
 * procedure. For those pairs a completion callback fills template variables with the table, column
 * and alias names of one kind of place, so the two procedures of a pair differ by a single flag.
 */
#include "tools/initdb/app/stock_transfer_lists.h"

#include "services/list_filters.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

namespace {

// The place a gain/loss list shows: the warehouse of Type 1 or the shop of Type 2.
void BalancePlace(TplVars& vars, bool shop) {
    // The flag must pick the same side on every line, or the type would select one kind of place
    // while the join reads the other. With shop true the values are type 2, table Customer and key
    // Customer_ID; with false they are type 1, Warehouse and Warehouse_No.
    vars["BalanceType"] = shop ? "2" : "1";
    vars["PlaceColumn"] = shop ? "Customer_ID" : "Warehouse_No";
    vars["PlaceTable"] = shop ? "Customer" : "Warehouse";
    vars["PlaceTableKey"] = shop ? "Customer_ID" : "Warehouse_No";
    vars["PlaceNameColumn"] = shop ? "Abbrev" : "Warehouse_Na";
    vars["PlaceCode"] = shop ? "shop_code" : "warehouse_code";
    vars["PlaceName"] = shop ? "shop_name" : "warehouse_name";
    vars["RightTable"] = shop ? "RightCust" : "RightWare";
    vars["RightColumn"] = shop ? "Customer_ID" : "Warehouse_No";
}

// The place a stocktaking list shows: the warehouse of Type 1 or the shop of Type 2, the shop
// named as the site shows customers.
void PdStockPlace(TplVars& vars, bool shop) {
    vars["PdType"] = shop ? "2" : "1";
    vars["PdPlaceTable"] = shop ? "Customer" : "Warehouse";
    vars["PdPlaceColumn"] = shop ? "Customer_ID" : "Warehouse_No";
    vars["PdPlaceCode"] = shop ? "shop_code" : "warehouse_code";
    vars["PdPlaceName"] = shop ? "shop_name" : "warehouse_name";
    vars["PdPlaceNameSql"] =
        shop ? "case when @customer_abbrev_as_name = 1 then c.Abbrev else c.Customer_Na end"
             : "c.Warehouse_Na";
    // The shop's name expression reads both c.Abbrev and c.Customer_Na, so both stand here: SQL
    // Server rejects a selected column that is neither grouped nor aggregated.
    vars["PdPlaceGroup"] = shop ? "c.Abbrev, c.Customer_Na" : "c.Warehouse_Na";
    vars["PdRightTable"] = shop ? "RightCust" : "RightWare";
    // The declaration and the argument go together: both are set for the shop and both are empty
    // for the warehouse, whose name expression does not use the parameter. The leading comma lets
    // the text follow other parameters.
    vars["PdAbbrevDeclaration"] = shop ? ", @customer_abbrev_as_name bit" : "";
    vars["PdAbbrevArgument"] = shop ? ", @customer_abbrev_as_name" : "";
}

}  // namespace

void RegisterStockTransferObjects(Registry& registry) {
    registry.AddFragments("stock_bill_list_blocks");
    registry.AddProcedure("p_warehouse_moveout_cmd_list")
        .FilteredBy(services::WarehouseMoveoutCmdListFilters());
    registry.AddProcedure("p_warehouse_moveout_list").FilteredBy(services::WarehouseMoveoutListFilters());
    registry.AddProcedure("p_warehouse_movein_list").FilteredBy(services::WarehouseMoveinListFilters());
    registry.AddProcedure("p_warehouse_pdstock_list")
        .FilteredBy(services::WarehousePdStockListFilters())
        .CompletedBy([](const InstallSettings&, TplVars& vars) { PdStockPlace(vars, false); });
    registry.AddProcedure("p_shop_pdstock_list")
        .FilteredBy(services::ShopPdStockListFilters())
        .CompletedBy([](const InstallSettings&, TplVars& vars) { PdStockPlace(vars, true); });
    registry.AddFragments("balance_list_blocks");
    registry.AddProcedure("p_warehouse_balance_list")
        .FilteredBy(services::WarehouseBalanceListFilters())
        .CompletedBy([](const InstallSettings&, TplVars& vars) { BalancePlace(vars, false); });
    registry.AddProcedure("p_shop_balance_list")
        .FilteredBy(services::ShopBalanceListFilters())
        .CompletedBy([](const InstallSettings&, TplVars& vars) { BalancePlace(vars, true); });
    registry.AddProcedure("p_rpt_goods_stock_v2_list").FilteredBy(services::RptGoodsStockV2ListFilters());
}

}  // namespace tools::initdb::app
