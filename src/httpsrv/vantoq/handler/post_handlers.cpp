#include "httpsrv/vantoq/handler/post_handlers.h"

#include "httpsrv/openapi/routes.h"
#include "httpsrv/vantoq/httppost/basic/routes.h"
#include "httpsrv/vantoq/httppost/common/routes.h"
#include "httpsrv/vantoq/httppost/custom/routes.h"
#include "httpsrv/vantoq/httppost/finance/routes.h"
#include "httpsrv/vantoq/httppost/goods/routes.h"
#include "httpsrv/vantoq/httppost/order/post_order.h"
#include "httpsrv/vantoq/httppost/order/routes.h"
#include "httpsrv/vantoq/httppost/post_option_setting.h"
#include "httpsrv/vantoq/httppost/post_print_setting.h"
#include "httpsrv/vantoq/httppost/pf/routes.h"
#include "httpsrv/vantoq/httppost/post_customer_return_notice.h"
#include "httpsrv/vantoq/httppost/post_file.h"
#include "httpsrv/vantoq/httppost/post_goods_images.h"
#include "httpsrv/vantoq/httppost/post_goods_picture.h"
#include "httpsrv/vantoq/httppost/post_goods_prices.h"
#include "httpsrv/vantoq/httppost/post_goods_some.h"
#include "httpsrv/vantoq/httppost/post_goods_stock.h"
#include "httpsrv/vantoq/httppost/post_saas.h"
#include "httpsrv/vantoq/httppost/post_sale_distribute.h"
#include "httpsrv/vantoq/httppost/post_sale_distribute_get.h"
#include "httpsrv/vantoq/httppost/post_sale_outbound.h"
#include "httpsrv/vantoq/httppost/post_sale_inbound_return.h"
#include "httpsrv/vantoq/httppost/post_unaudit_apply.h"
#include "httpsrv/vantoq/httppost/post_wholesale_bill.h"
#include "httpsrv/vantoq/httppost/purchase/routes.h"
#include "httpsrv/vantoq/httppost/report/routes.h"
#include "httpsrv/vantoq/httppost/retail/routes.h"
#include "httpsrv/vantoq/httppost/stock/routes.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::handler {

namespace {

// The main table holds 490 paths once every handler is in.
constexpr std::size_t kMainTableSize = 490;

}  // namespace

const RouteList& MainRoutes() {
    // One group per business area; each area adds its lines under its own comment.
    static const RouteList routes = {
        // sign-on, session, upload, client settings, custom views
        {"/saas.user.get", SaasSigned<httppost::SaasUserGet>},
        {"/saas.login", SaasSigned<httppost::SaasLogin>},
        {"/saas.logout", SaasSigned<httppost::SaasLogout>},
        {"/session.check", Open<httppost::CheckSession>},
        {"/file.upload", Gated<httppost::UploadFile>},
        {"/config.get", Gated<httppost::ConfigGet>},
        {"/mpsendmessage", Gated<httppost::MpSendMessage>},
        {"/custom_view.get", Gated<httppost::CustomViewGet>},

        // print settings and option settings
        {"/option_setting.list", Gated<httppost::OptionSettingList>},
        {"/option_setting.get", Gated<httppost::OptionSettingGet>},
        {"/option_setting.set", Gated<httppost::OptionSettingSet>},
        {"/print_setting.list", Gated<httppost::PrintSettingList>},
        {"/print_setting.get", Gated<httppost::PrintSettingGet>},
        {"/print_setting.set", Gated<httppost::PrintSettingSet>},

        // wholesale sale bills
        // sale outbound bills, the last outbound price and the distribution read
        {"/sale_outbound.list", Gated<httppost::SaleOutboundList>},
        {"/company_sale_outbound.list", Gated<httppost::SaleOutboundList>},
        {"/sale_outbound.get", GatedOrSigned<httppost::SaleOutboundGet>},
        {"/company_sale_outbound.get", GatedOrSigned<httppost::SaleOutboundGet>},
        {"/sale_outbound.add", Gated<httppost::SaleOutboundAdd>},
        {"/company_sale_outbound.add", Gated<httppost::SaleOutboundAdd>},
        {"/sale_outbound.set", Gated<httppost::SaleOutboundSet>},
        {"/company_sale_outbound.set", Gated<httppost::SaleOutboundSet>},
        {"/sale_outbound.del", Gated<httppost::SaleOutboundDel>},
        {"/company_sale_outbound.del", Gated<httppost::SaleOutboundDel>},
        {"/sale_outbound.state", Gated<httppost::SaleOutboundState>},
        {"/company_sale_outbound.state", Gated<httppost::SaleOutboundState>},
        {"/sale_outbound.print_data", Gated<httppost::SaleOutboundPrintData>},
        {"/company_sale_outbound.print_data", Gated<httppost::SaleOutboundPrintData>},
        {"/sale_outbound.print", Gated<httppost::SaleOutboundPrint>},
        {"/goods_last_sale_outbound_info.get", Gated<httppost::GoodsLastSaleOutboundInfoGet>},
        {"/sale_distribute.get", GatedOrSigned<httppost::SaleDistributeGet>},
        {"/company_sale_distribute.get", GatedOrSigned<httppost::SaleDistributeGet>},

        // sale distribution bills
        {"/sale_distribute.list", Gated<httppost::SaleDistributeList>},
        {"/sale_distribute.add", Gated<httppost::SaleDistributeAdd>},
        {"/sale_distribute.set", Gated<httppost::SaleDistributeSet>},
        {"/sale_distribute.del", Gated<httppost::SaleDistributeDel>},
        {"/sale_distribute.state", Gated<httppost::SaleDistributeState>},
        {"/sale_distribute.finish", Gated<httppost::SaleDistributeFinish>},
        {"/sale_distribute.cancel", Gated<httppost::SaleDistributeCancel>},
        {"/sale_distribute.change_price", Gated<httppost::SaleDistributeChangePrice>},
        {"/sale_distribute.print_data", Gated<httppost::SaleDistributePrintData>},
        {"/sale_distribute.print", Gated<httppost::SaleDistributePrint>},
        {"/company_sale_distribute.list", Gated<httppost::SaleDistributeList>},
        {"/company_sale_distribute.add", Gated<httppost::SaleDistributeAdd>},
        {"/company_sale_distribute.set", Gated<httppost::SaleDistributeSet>},
        {"/company_sale_distribute.del", Gated<httppost::SaleDistributeDel>},
        {"/company_sale_distribute.state", Gated<httppost::SaleDistributeState>},
        {"/company_sale_distribute.finish", Gated<httppost::SaleDistributeFinish>},
        {"/company_sale_distribute.cancel", Gated<httppost::SaleDistributeCancel>},
        {"/company_sale_distribute.change_price", Gated<httppost::SaleDistributeChangePrice>},
        {"/company_sale_distribute.print_data", Gated<httppost::SaleDistributePrintData>},

        // customer returns and bill un-audit
        {"/unaudit_apply.list", Gated<httppost::UnauditApplyList>},
        {"/unaudit_apply.get", Gated<httppost::UnauditApplyGet>},
        {"/unaudit_apply.add", Gated<httppost::UnauditApplyAdd>},
        {"/unaudit_apply.set", Gated<httppost::UnauditApplySet>},
        {"/unaudit_apply.del", Gated<httppost::UnauditApplyDel>},
        {"/unaudit_apply.state", Gated<httppost::UnauditApplyState>},
        {"/unaudit_bill_type.list", Gated<httppost::UnauditBillTypeList>},
        {"/unaudit_bill_detail.get", Gated<httppost::UnauditBillDetailGet>},
        // customer return notices and the combined wholesale lists
        {"/customer_return_notice.list", Gated<httppost::CustomerReturnNoticeList>},
        {"/customer_return_notice.get", Gated<httppost::CustomerReturnNoticeGet>},
        {"/customer_return_notice.add", Gated<httppost::CustomerReturnNoticeAdd>},
        {"/customer_return_notice.set", Gated<httppost::CustomerReturnNoticeSet>},
        {"/customer_return_notice.del", Gated<httppost::CustomerReturnNoticeDel>},
        {"/customer_return_notice.state", Gated<httppost::CustomerReturnNoticeState>},
        {"/customer_return_notice.print_data", Gated<httppost::CustomerReturnNoticePrintData>},
        {"/wholesale_bill.list", Gated<httppost::WholesaleBillList>},
        {"/wholesale_bill_by_goods.list", Gated<httppost::WholesaleBillByGoodsList>},
        // customer return receipts
        {"/sale_inbound_return.list", Gated<httppost::SaleInboundReturnList>},
        {"/sale_inbound_return.get", GatedOrSigned<httppost::SaleInboundReturnGet>},
        {"/sale_inbound_return.add", Gated<httppost::SaleInboundReturnAdd>},
        {"/sale_inbound_return.set", Gated<httppost::SaleInboundReturnSet>},
        {"/sale_inbound_return.del", Gated<httppost::SaleInboundReturnDel>},
        {"/sale_inbound_return.state", Gated<httppost::SaleInboundReturnState>},
        {"/sale_inbound_return.print_data", Gated<httppost::SaleInboundReturnPrintData>},
        {"/sale_inbound_return.print", Gated<httppost::SaleInboundReturnPrint>},
        {"/company_sale_inbound_return.list", Gated<httppost::SaleInboundReturnList>},
        {"/company_sale_inbound_return.get", GatedOrSigned<httppost::SaleInboundReturnGet>},
        {"/company_sale_inbound_return.add", Gated<httppost::SaleInboundReturnAdd>},
        {"/company_sale_inbound_return.set", Gated<httppost::SaleInboundReturnSet>},
        {"/company_sale_inbound_return.del", Gated<httppost::SaleInboundReturnDel>},
        {"/company_sale_inbound_return.state", Gated<httppost::SaleInboundReturnState>},
        {"/company_sale_inbound_return.print_data", Gated<httppost::SaleInboundReturnPrintData>},

        // sales orders
        {"/order.list", Gated<httppost::order::OrderList>},
        {"/order.get", GatedOrSigned<httppost::order::OrderGet>},
        {"/order.add", Gated<httppost::order::OrderAdd>},
        {"/order.set", Gated<httppost::order::OrderSet>},
        {"/order.del", Gated<httppost::order::OrderDel>},
        {"/order.state", Gated<httppost::order::OrderState>},
        {"/order.finish", Gated<httppost::order::OrderFinish>},
        {"/order.print_data", Gated<httppost::order::OrderPrintData>},

        // goods master data and pricing
        // goods picker, line prices, stock by colour and size, pictures and image sets
        {"/goods.some", Gated<httppost::GoodsSome>},
        {"/goods.prices", Gated<httppost::GoodsPrices>},
        {"/goods_images.get", Gated<httppost::GoodsImagesGet>},
        {"/goods_images.add", Gated<httppost::GoodsImagesAdd>},
        {"/goods_images.set", Gated<httppost::GoodsImagesSet>},
        {"/goods_images.del", Gated<httppost::GoodsImagesDel>},
        {"/goods_warehouse_stock.get", Gated<httppost::GoodsWarehouseStockGet>},
        {"/goods_picture.list", Gated<httppost::GoodsPictureList>},
        {"/goods_picture.set", Gated<httppost::GoodsPictureSet>},

        // goods attribute dictionaries

        // users, roles, shops and business dictionaries

        // purchasing

        // shop purchasing and suppliers

        // settlement

        // warehouse transfers and stocktaking

        // wholesale analysis reports

        // purchase, account, shop, stock and trend reports

        // dashboards and goods insight
    };
    return routes;
}

const RouteList& AdminRoutes() {
    static const RouteList routes = {};
    return routes;
}

RouteMap PostHandlers() {
    RouteMap table;
    table.reserve(kMainTableSize);
    MergeRoutes(table, MainRoutes());
    for (const RouteList* map : {
             &httppost::common::Routes(),
             &httppost::basic::Routes(),
             &httppost::retail::Routes(),
             &httppost::stock::Routes(),
             &httppost::purchase::Routes(),
             &httppost::finance::Routes(),
             &httppost::pf::Routes(),
             &httppost::order::Routes(),
             &httppost::goods::Routes(),
             &httppost::report::Routes(),
             &httppost::custom::Routes(),
         }) {
        MergeRoutes(table, *map);
    }
    return table;
}

PostTables AllPostTables() {
    PostTables tables;
    tables.main = PostHandlers();
    MergeRoutes(tables.openapi, openapi::Routes());
    MergeRoutes(tables.admin, AdminRoutes());
    return tables;
}

}  // namespace httpsrv::vantoq::handler
