#pragma once

// The filters of the list procedures, declared once for both sides: the list binds a request's
// filter by them (ListDef::filters) and the installer writes the procedure's filter parameters,
// the terms of its result query and the parameters that query takes from them (the shared blocks
// list_filter_parameters, list_filter_conditions, list_filter_declarations and
// list_filter_arguments). A filter the list binds and the procedure lacks cannot happen.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "services/list_def.h"

namespace services {

/// A day filter of the procedure's own whose parameter is varchar(10): a longer text that does not
/// read as a date whole is read by its first ten characters.
FilterDecl FirstTenDayFilter(std::string param);

const std::vector<FilterDecl>& SaleOutboundListFilters();
const std::vector<FilterDecl>& SaleDistributeListFilters();
const std::vector<FilterDecl>& SaleInboundReturnListFilters();
const std::vector<FilterDecl>& ShopMoveinListFilters();
const std::vector<FilterDecl>& ShopReceiveListFilters();
const std::vector<FilterDecl>& ShopMoveoutListFilters();
const std::vector<FilterDecl>& ShopReturnListFilters();
const std::vector<FilterDecl>& ShopRetailSaleListFilters();
const std::vector<FilterDecl>& WarehouseMoveinListFilters();
const std::vector<FilterDecl>& WarehouseMoveoutListFilters();
const std::vector<FilterDecl>& WarehouseMoveoutCmdListFilters();
const std::vector<FilterDecl>& WarehousePdStockListFilters();
const std::vector<FilterDecl>& ShopPdStockListFilters();
const std::vector<FilterDecl>& WarehouseBalanceListFilters();
const std::vector<FilterDecl>& ShopBalanceListFilters();
const std::vector<FilterDecl>& SaleorderListFilters();
const std::vector<FilterDecl>& RptOrderListFilters();
const std::vector<FilterDecl>& CustomerReturnNoticeListFilters();
const std::vector<FilterDecl>& WholesaleBillListFilters();
const std::vector<FilterDecl>& UnauditApplyListFilters();
const std::vector<FilterDecl>& UnauditBillTypeListFilters();
const std::vector<FilterDecl>& CustomDppriceSettingListFilters();
const std::vector<FilterDecl>& WholesaleBillByGoodsListFilters();
const std::vector<FilterDecl>& GoodsPictureListFilters();
const std::vector<FilterDecl>& OrderListFilters();
const std::vector<FilterDecl>& GoodsListFilters();
const std::vector<FilterDecl>& UserListFilters();
const std::vector<FilterDecl>& PermRoleListFilters();
const std::vector<FilterDecl>& BrandListFilters();
const std::vector<FilterDecl>& ShopListFilters();
const std::vector<FilterDecl>& SalesmanListFilters();
const std::vector<FilterDecl>& CustomerListFilters();
const std::vector<FilterDecl>& CustomerV2ListFilters();
const std::vector<FilterDecl>& PurchaseListFilters();
const std::vector<FilterDecl>& PurchaseV2ListFilters();
const std::vector<FilterDecl>& PurchaseInboundListFilters();
const std::vector<FilterDecl>& PurchaseOutboundReturnListFilters();
const std::vector<FilterDecl>& ShopPurchaseInboundListFilters();
const std::vector<FilterDecl>& ShopPurchaseOutboundReturnListFilters();
const std::vector<FilterDecl>& ReceiptListFilters();
const std::vector<FilterDecl>& ReceivableFeeListFilters();
const std::vector<FilterDecl>& PaymentListFilters();
const std::vector<FilterDecl>& PayableFeeListFilters();
const std::vector<FilterDecl>& ReceiptGridListFilters();
const std::vector<FilterDecl>& ShopFeeListFilters();
const std::vector<FilterDecl>& RptGoodsStockV2ListFilters();
/// The filters of a wholesale analysis report's procedure ("p_rpt_pf_profit_by_goods_list"; the
/// name in any case); a name without filters is a programming error (std::out_of_range).
const std::vector<FilterDecl>& WholesaleReportFilters(std::string_view procedure);

// The grid reports of the wholesale and purchase analyses.
const std::vector<FilterDecl>& RptSaleOutboundListFilters();
const std::vector<FilterDecl>& RptSaleInboundReturnListFilters();
const std::vector<FilterDecl>& RptSaleDistributeListFilters();
const std::vector<FilterDecl>& RptPurchaseInboundListFilters();
const std::vector<FilterDecl>& RptPurchaseOrderListFilters();
const std::vector<FilterDecl>& RptPurchaseOutboundReturnListFilters();
const std::vector<FilterDecl>& RptPurchaseTrackListFilters();
const std::vector<FilterDecl>& PurchaseBillListFilters();
const std::vector<FilterDecl>& RptPfsalesdetailGoodsListFilters();
const std::vector<FilterDecl>& RptPfsalessumCustomerListFilters();
const std::vector<FilterDecl>& RptPfsalessumGoodsListFilters();

// The retail reports.
const std::vector<FilterDecl>& RptRetailsalesBillListFilters();
const std::vector<FilterDecl>& RptGoodsRetailsalesDetailsListFilters();
const std::vector<FilterDecl>& RptGoodsRetailsalesRankListFilters();
const std::vector<FilterDecl>& RptRetailShopListFilters();
const std::vector<FilterDecl>& RptShopPerfListFilters();
const std::vector<FilterDecl>& RptRetailZtxszdListFilters();
const std::vector<FilterDecl>& RptSkcShouqingListFilters();
const std::vector<FilterDecl>& RptNonoutCustomerListFilters();
const std::vector<FilterDecl>& RptRetailIncomeV2ListFilters();

/// The five filters every paged report of the shop, stock and purchase bill families binds before
/// its own: `keywords`, the period `billdate_begin` and `billdate_end` (days, read by the date
/// reader), `order_type` and `display_mode`. Their procedures declare them by hand.
const std::vector<FilterDecl>& PagedReportBaseFilters();

// The shop and stock reports.
const std::vector<FilterDecl>& RptGoodsSalesRankListFilters();
const std::vector<FilterDecl>& RptSalesmanAnalyseListFilters();
const std::vector<FilterDecl>& RptShopBillSalesListFilters();
const std::vector<FilterDecl>& RptGoodsStockListFilters();
const std::vector<FilterDecl>& RptOneItemGoodsStockListFilters();
const std::vector<FilterDecl>& RptShopSalesAnalyseListFilters();

// The purchase analyses and details, the balance summaries and the goods wholesale ranking.
/// The filters of a purchase analysis or detail ("p_rpt_purchase_analyse_list"; the name in any
/// case); a name without filters is a programming error (std::out_of_range).
const std::vector<FilterDecl>& PurchaseReportFilters(std::string_view procedure);
const std::vector<FilterDecl>& RptPayableSumListFilters();
const std::vector<FilterDecl>& RptReceivableSumListFilters();
const std::vector<FilterDecl>& RptGoodsPfRankListFilters();

// The open API's receivable detail of one customer.
const std::vector<FilterDecl>& CustomerReceivableDetailListFilters();

/// Terms over the parameters of a procedure's filter list that one of its statements writes on
/// its own columns: a procedure that applies a filter in several statements names one set per
/// statement (the installer offers them as .Sets.<name>, each ranged by the list_filter_* blocks;
/// every parameter a set names is one of the list's).
struct FilterSet {
    std::string name;
    std::vector<FilterDecl> filters;
};
const std::vector<FilterSet>& CustomerReceivableDetailFilterSets();
// The reports whose procedures write several statements from the same terms.
const std::vector<FilterDecl>& RptSaleDistributeTrackListFilters();
const std::vector<FilterDecl>& RptSaleStockListFilters();
const std::vector<FilterDecl>& RptShopVipSumListFilters();
const std::vector<FilterDecl>& RptWarehouseZkListFilters();
/// The goods limits of the structure analysis, in the order of its procedure's parameters.
const std::vector<FilterDecl>& RptGoodsStructureAnalyseListFilters();

/// The filters of `all` named in `params`, in that order: the part of a procedure's filters a list
/// offers. A name `all` lacks is a programming error (std::logic_error).
std::vector<FilterDecl> FiltersNamed(const std::vector<FilterDecl>& all,
                                     std::initializer_list<std::string_view> params);
std::vector<FilterDecl> FiltersNamed(const std::vector<FilterDecl>& all,
                                     const std::vector<std::string>& params);

/// The procedure's T-SQL type of `f`: its own, else int for an "int" filter, else varchar(100).
std::string FilterSqlType(const FilterDecl& f);
/// The procedure's default of `f`: its own, else -1 for an "int" filter, else ''.
std::string FilterSqlDefault(const FilterDecl& f);
/// The request's `filter` member of `f`: its key, else its parameter's name.
std::string FilterRequestKey(const FilterDecl& f);
/// The procedure's test whether `f` was given: its own, else isnull(@param, '') <> ''.
std::string FilterSqlWhen(const FilterDecl& f);

}  // namespace services
