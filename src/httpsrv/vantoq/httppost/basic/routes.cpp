/*
 * Ties the request paths of the basic master data, from customers and companies to warehouses and
 * suppliers, to the functions that answer them. The table is plain data: it runs no handler
 * itself, and whoever calls Routes gets the whole list to dispatch from. Each handler is wrapped
 * in Gated, so what that wrapper does applies to all of these paths alike. Handlers are template
 * arguments, which means that a misspelt handler fails to compile, while a misspelt path compiles
 * and simply answers under the wrong name.
 */
#include "httpsrv/vantoq/httppost/basic/routes.h"

#include "httpsrv/vantoq/httppost/basic/post_city_v2.h"
#include "httpsrv/vantoq/httppost/basic/post_company.h"
#include "httpsrv/vantoq/httppost/basic/post_customer.h"
#include "httpsrv/vantoq/httppost/basic/post_customer_address.h"
#include "httpsrv/vantoq/httppost/basic/post_customer_base_category.h"
#include "httpsrv/vantoq/httppost/basic/post_customer_group.h"
#include "httpsrv/vantoq/httppost/basic/post_customer_list.h"
#include "httpsrv/vantoq/httppost/basic/post_customer_sort.h"
#include "httpsrv/vantoq/httppost/basic/post_customer_v2.h"
#include "httpsrv/vantoq/httppost/basic/post_fee_item_v2.h"
#include "httpsrv/vantoq/httppost/basic/post_mode.h"
#include "httpsrv/vantoq/httppost/basic/post_payway_v2.h"
#include "httpsrv/vantoq/httppost/basic/post_pf_salesman.h"
#include "httpsrv/vantoq/httppost/basic/post_province_v2.h"
#include "httpsrv/vantoq/httppost/basic/post_supplier.h"
#include "httpsrv/vantoq/httppost/basic/post_supplier_group.h"
#include "httpsrv/vantoq/httppost/basic/post_warehouse.h"
#include "httpsrv/vantoq/httppost/basic/post_warehouse_list.h"
#include "httpsrv/vantoq/httppost/basic/post_warehouse_v2.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::basic {

// A new request takes a declaration in its header, a definition, and a row here; without the row
// the handler cannot be reached through this list. The paths are also known elsewhere as plain
// texts without the slash: "/warehouse_v2.list" is the api_name "warehouse_v2.list" in its list
// definition, and other paths of this kind are named in descriptors as the request to call. The
// compiler does not tie these together, so a path is renamed in all places at once. Clients hold
// the paths too, which makes a rename a change for them.
const RouteList& Routes() {
    // The headings only help the reader and have no effect on dispatch. Warehouse routes stand in
    // two places: the single-record ones under their own heading, the list, filter and layout ones
    // after the supplier groups. Both list generations are served side by side, as with
    // "/warehouse.list" and "/warehouse_v2.list", so changing one leaves the other's clients
    // alone. Customers and warehouses have the full second-generation set of list, filter, layout,
    // output and detail form; companies have no filter route, and salesmen neither filter nor
    // output. Each path appears once, a rule the compiler does not check.
    static const RouteList routes = {
        // customers
        {"/customer.add", Gated<CustomerAdd>},
        {"/customer.set", Gated<CustomerSet>},
        {"/customer.get", Gated<CustomerGet>},
        {"/customer.del", Gated<CustomerDel>},
        {"/customer.credit", Gated<CustomerCredit>},
        {"/customer.some", Gated<CustomerSome>},
        {"/customer.list", Gated<CustomerList>},
        {"/customer_v2.list", Gated<CustomerV2List>},
        {"/customer_filter_v2.get", Gated<CustomerFilterV2Get>},
        {"/customer_ui_v2.get", Gated<CustomerUIV2Get>},
        {"/customer_v2.output", Gated<CustomerV2Output>},
        {"/customer_detail_ui_v2.get", Gated<CustomerDetailUIV2Get>},

        // customer categories and tags
        {"/customer_base_category.list", Gated<CustomerBaseCategoryList>},
        {"/customer_base_category.get", Gated<CustomerBaseCategoryGet>},
        {"/customer_base_category.add", Gated<CustomerBaseCategoryAdd>},
        {"/customer_base_category.set", Gated<CustomerBaseCategorySet>},
        {"/customer_base_category.del", Gated<CustomerBaseCategoryDel>},
        {"/customer_base_category.some", Gated<CustomerBaseCategorySome>},
        {"/customer_base_tag.list", Gated<CustomerBaseTagList>},
        {"/customer_base_tag.get", Gated<CustomerBaseTagGet>},
        {"/customer_base_tag.add", Gated<CustomerBaseTagAdd>},
        {"/customer_base_tag.set", Gated<CustomerBaseTagSet>},
        {"/customer_base_tag.del", Gated<CustomerBaseTagDel>},
        {"/customer_base_tag.some", Gated<CustomerBaseTagSome>},

        // delivery addresses
        {"/customer_address.list", Gated<CustomerAddressList>},
        {"/customer_address_ui.get", Gated<CustomerAddressUIGet>},
        {"/customer_address_detail_ui.get", Gated<CustomerAddressDetailUIGet>},
        {"/customer_address.get", Gated<CustomerAddressGet>},
        {"/customer_address.add", Gated<CustomerAddressAdd>},
        {"/customer_address.set", Gated<CustomerAddressSet>},
        {"/customer_address.del", Gated<CustomerAddressDel>},

        // customer groups and sorts
        {"/customer_group.list", Gated<CustomerGroupList>},
        {"/customer_group.get", Gated<CustomerGroupGet>},
        {"/customer_group.add", Gated<CustomerGroupAdd>},
        {"/customer_group.set", Gated<CustomerGroupSet>},
        {"/customer_group.del", Gated<CustomerGroupDel>},
        {"/customer_group.some", Gated<CustomerGroupSome>},
        {"/customer_sort.list", Gated<CustomerSortList>},
        {"/customer_sort.get", Gated<CustomerSortGet>},
        {"/customer_sort.add", Gated<CustomerSortAdd>},
        {"/customer_sort.set", Gated<CustomerSortSet>},
        {"/customer_sort.del", Gated<CustomerSortDel>},
        {"/customer_sort.some", Gated<CustomerSortSome>},

        // wholesale salesmen
        {"/pf_salesman.list", Gated<PfSalesmanList>},
        {"/pf_salesman.get", Gated<PfSalesmanGet>},
        {"/pf_salesman.add", Gated<PfSalesmanAdd>},
        {"/pf_salesman.set", Gated<PfSalesmanSet>},
        {"/pf_salesman.del", Gated<PfSalesmanDel>},
        {"/pf_salesman.some", Gated<PfSalesmanSome>},
        {"/pf_salesman_v2.list", Gated<PfSalesmanV2List>},
        {"/pf_salesman_ui_v2.get", Gated<PfSalesmanUIV2Get>},
        {"/pf_salesman_detail_ui_v2.get", Gated<PfSalesmanDetailUIV2Get>},

        // trading modes
        {"/mode.list", Gated<ModeList>},
        {"/mode_ui.get", Gated<ModeUIGet>},
        {"/mode_detail_ui.get", Gated<ModeDetailUIGet>},
        {"/mode.some", Gated<ModeSome>},
        {"/mode.get", Gated<ModeGet>},
        {"/mode.add", Gated<ModeAdd>},
        {"/mode.set", Gated<ModeSet>},
        {"/mode.del", Gated<ModeDel>},

        // companies
        {"/company.list", Gated<CompanyList>},
        {"/company.get", Gated<CompanyGet>},
        {"/company.add", Gated<CompanyAdd>},
        {"/company.set", Gated<CompanySet>},
        {"/company.del", Gated<CompanyDel>},
        {"/company_v2.list", Gated<CompanyV2List>},
        {"/company_ui_v2.get", Gated<CompanyUIV2Get>},
        {"/company_v2.output", Gated<CompanyV2Output>},
        {"/company_detail_ui_v2.get", Gated<CompanyDetailUIV2Get>},

        // warehouses
        {"/warehouse.get", Gated<WarehouseGet>},
        {"/warehouse.add", Gated<WarehouseAdd>},
        {"/warehouse.set", Gated<WarehouseSet>},
        {"/warehouse.del", Gated<WarehouseDel>},
        {"/warehouse.state", Gated<WarehouseState>},
        {"/warehouse.some", Gated<WarehouseSome>},

        // suppliers
        {"/supplier.list", Gated<SupplierList>},
        {"/supplier.get", Gated<SupplierGet>},
        {"/supplier.some", Gated<SupplierSome>},
        {"/supplier.bank.ui", Gated<SupplierBankUi>},
        {"/supplier.add", Gated<SupplierAdd>},
        {"/supplier.set", Gated<SupplierSet>},
        {"/supplier.del", Gated<SupplierDel>},
        {"/supplier.state", Gated<SupplierState>},
        {"/supplier_group.list", Gated<SupplierGroupList>},
        {"/supplier_group.get", Gated<SupplierGroupGet>},
        {"/supplier_group.add", Gated<SupplierGroupAdd>},
        {"/supplier_group.set", Gated<SupplierGroupSet>},
        {"/supplier_group.del", Gated<SupplierGroupDel>},
        {"/warehouse.list", Gated<WarehouseList>},
        {"/warehouse_v2.list", Gated<WarehouseV2List>},
        {"/warehouse_filter_v2.get", Gated<WarehouseFilterV2Get>},
        {"/warehouse_ui_v2.get", Gated<WarehouseUIV2Get>},
        {"/warehouse_v2.output", Gated<WarehouseV2Output>},
        {"/warehouse_detail_ui_v2.get", Gated<WarehouseDetailUIV2Get>},

        // pickers of cities, provinces, pay ways and fee items
        {"/city.some", Gated<CitySome>},
        {"/province.some", Gated<ProvinceSome>},
        {"/payway.some", Gated<PaywaySome>},
        {"/fee_item.some", Gated<FeeItemSome>},
    };
    // The caller gets a reference to the one list, which is built on the first call and stays
    // valid until the program ends, so no copy is needed.
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::basic
