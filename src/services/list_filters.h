#pragma once

// The filters of the list procedures, declared once for both sides: the list binds a request's
// filter by them (ListDef::filters) and the installer writes the procedure's filter parameters,
// the terms of its result query and the parameters that query takes from them (the shared blocks
// list_filter_parameters, list_filter_conditions, list_filter_declarations and
// list_filter_arguments). A filter the list binds and the procedure lacks cannot happen.

#include <vector>

#include "services/list_def.h"

namespace services {

const std::vector<FilterDecl>& SaleOutboundListFilters();
const std::vector<FilterDecl>& SaleDistributeListFilters();
const std::vector<FilterDecl>& SaleInboundReturnListFilters();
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
const std::vector<FilterDecl>& CustomerListFilters();
const std::vector<FilterDecl>& CustomerV2ListFilters();
const std::vector<FilterDecl>& PurchaseListFilters();

/// The procedure's T-SQL type of `f`: its own, else int for an "int" filter, else varchar(100).
std::string FilterSqlType(const FilterDecl& f);
/// The procedure's default of `f`: its own, else -1 for an "int" filter, else ''.
std::string FilterSqlDefault(const FilterDecl& f);
/// The procedure's test whether `f` was given: its own, else isnull(@param, '') <> ''.
std::string FilterSqlWhen(const FilterDecl& f);

}  // namespace services
