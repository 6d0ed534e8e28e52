#include "httpsrv/vantoq/httppost/basic/routes.h"

#include "httpsrv/vantoq/httppost/basic/post_city_v2.h"
#include "httpsrv/vantoq/httppost/basic/post_customer.h"
#include "httpsrv/vantoq/httppost/basic/post_fee_item_v2.h"
#include "httpsrv/vantoq/httppost/basic/post_payway_v2.h"
#include "httpsrv/vantoq/httppost/basic/post_province_v2.h"
#include "httpsrv/vantoq/httppost/basic/post_warehouse.h"
#include "httpsrv/vantoq/httppost/basic/post_warehouse_list.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::basic {

const RouteList& Routes() {
    static const RouteList routes = {
        // customers
        {"/customer.add", Gated<CustomerAdd>},
        {"/customer.set", Gated<CustomerSet>},
        {"/customer.get", Gated<CustomerGet>},
        {"/customer.del", Gated<CustomerDel>},
        {"/customer.credit", Gated<CustomerCredit>},

        // warehouses
        {"/warehouse.get", Gated<WarehouseGet>},
        {"/warehouse.add", Gated<WarehouseAdd>},
        {"/warehouse.set", Gated<WarehouseSet>},
        {"/warehouse.del", Gated<WarehouseDel>},
        {"/warehouse.state", Gated<WarehouseState>},
        {"/warehouse.some", Gated<WarehouseSome>},
        {"/warehouse.list", Gated<WarehouseList>},

        // pickers of cities, provinces, pay ways and fee items
        {"/city.some", Gated<CitySome>},
        {"/province.some", Gated<ProvinceSome>},
        {"/payway.some", Gated<PaywaySome>},
        {"/fee_item.some", Gated<FeeItemSome>},
    };
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::basic
