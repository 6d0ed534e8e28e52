/*
 * Assembles the POST route tables that map a request path to its handler, and lists the statements
 * that warm up a new database connection. Each route wraps its handler in a template that settles
 * how the caller is admitted, so access is decided in the table and not at the call. The main
 * table is this list merged with the lists of the handler packages; the openapi and admin tables
 * are filled separately and stay apart from it. The route lists are built once and shared by
 * reference, while the tables are built anew on each call and belong to the caller.
 */
#include "httpsrv/vantoq/handler/post_handlers.h"

#include "httpsrv/openapi/routes.h"
#include "httpsrv/vantoq/httpbase/work_time_sql.h"
#include "httpsrv/vantoq/httppost/basic/routes.h"
#include "httpsrv/vantoq/httppost/common/routes.h"
#include "httpsrv/vantoq/httppost/custom/routes.h"
#include "httpsrv/vantoq/httppost/finance/routes.h"
#include "httpsrv/vantoq/httppost/goods/post_check_prices.h"
#include "httpsrv/vantoq/httppost/goods/post_goods.h"
#include "httpsrv/vantoq/httppost/goods/routes.h"
#include "httpsrv/vantoq/httppost/order/post_order.h"
#include "httpsrv/vantoq/httppost/order/routes.h"
#include "httpsrv/vantoq/httppost/pf/routes.h"
#include "httpsrv/vantoq/httppost/post_app.h"
#include "httpsrv/vantoq/httppost/post_balance_account.h"
#include "httpsrv/vantoq/httppost/post_brand.h"
#include "httpsrv/vantoq/httppost/post_card.h"
#include "httpsrv/vantoq/httppost/post_company_receivable_check.h"
#include "httpsrv/vantoq/httppost/post_customer_return_notice.h"
#include "httpsrv/vantoq/httppost/post_fee_item.h"
#include "httpsrv/vantoq/httppost/post_file.h"
#include "httpsrv/vantoq/httppost/post_freight_mode.h"
#include "httpsrv/vantoq/httppost/post_goods_analyse.h"
#include "httpsrv/vantoq/httppost/post_goods_base_authorisation.h"
#include "httpsrv/vantoq/httppost/post_goods_base_category.h"
#include "httpsrv/vantoq/httppost/post_goods_base_category2.h"
#include "httpsrv/vantoq/httppost/post_goods_base_color.h"
#include "httpsrv/vantoq/httppost/post_goods_base_execute_standard.h"
#include "httpsrv/vantoq/httppost/post_goods_base_fill_material.h"
#include "httpsrv/vantoq/httppost/post_goods_base_inside_material.h"
#include "httpsrv/vantoq/httppost/post_goods_base_item.h"
#include "httpsrv/vantoq/httppost/post_goods_base_made_in.h"
#include "httpsrv/vantoq/httppost/post_goods_base_manufacturer.h"
#include "httpsrv/vantoq/httppost/post_goods_base_material.h"
#include "httpsrv/vantoq/httppost/post_goods_base_newold.h"
#include "httpsrv/vantoq/httppost/post_goods_base_property.h"
#include "httpsrv/vantoq/httppost/post_goods_base_reserve1.h"
#include "httpsrv/vantoq/httppost/post_goods_base_safe_category.h"
#include "httpsrv/vantoq/httppost/post_goods_base_season.h"
#include "httpsrv/vantoq/httppost/post_goods_base_series.h"
#include "httpsrv/vantoq/httppost/post_goods_base_sex.h"
#include "httpsrv/vantoq/httppost/post_goods_base_size_group.h"
#include "httpsrv/vantoq/httppost/post_goods_base_style.h"
#include "httpsrv/vantoq/httppost/post_goods_base_unit.h"
#include "httpsrv/vantoq/httppost/post_goods_base_xingzhi.h"
#include "httpsrv/vantoq/httppost/post_goods_base_year.h"
#include "httpsrv/vantoq/httppost/post_goods_images.h"
#include "httpsrv/vantoq/httppost/post_goods_overview.h"
#include "httpsrv/vantoq/httppost/post_goods_picture.h"
#include "httpsrv/vantoq/httppost/post_goods_prices.h"
#include "httpsrv/vantoq/httppost/post_goods_size_type.h"
#include "httpsrv/vantoq/httppost/post_goods_some.h"
#include "httpsrv/vantoq/httppost/post_goods_stock.h"
#include "httpsrv/vantoq/httppost/post_option_setting.h"
#include "httpsrv/vantoq/httppost/post_payable_check.h"
#include "httpsrv/vantoq/httppost/post_payable_fee.h"
#include "httpsrv/vantoq/httppost/post_payment.h"
#include "httpsrv/vantoq/httppost/post_payment_multipay.h"
#include "httpsrv/vantoq/httppost/post_perm_role.h"
#include "httpsrv/vantoq/httppost/post_pfboss.h"
#include "httpsrv/vantoq/httppost/post_pfgoods_overview.h"
#include "httpsrv/vantoq/httppost/post_print_setting.h"
#include "httpsrv/vantoq/httppost/post_purchase_inbound.h"
#include "httpsrv/vantoq/httppost/post_purchase_outbound_return.h"
#include "httpsrv/vantoq/httppost/post_receipt_multipay.h"
#include "httpsrv/vantoq/httppost/post_receivable_check.h"
#include "httpsrv/vantoq/httppost/post_receivable_fee.h"
#include "httpsrv/vantoq/httppost/post_region.h"
#include "httpsrv/vantoq/httppost/post_return_mode.h"
#include "httpsrv/vantoq/httppost/post_saas.h"
#include "httpsrv/vantoq/httppost/post_sale_distribute.h"
#include "httpsrv/vantoq/httppost/post_sale_distribute_get.h"
#include "httpsrv/vantoq/httppost/post_sale_inbound_return.h"
#include "httpsrv/vantoq/httppost/post_sale_outbound.h"
#include "httpsrv/vantoq/httppost/post_salesman.h"
#include "httpsrv/vantoq/httppost/post_shop.h"
#include "httpsrv/vantoq/httppost/post_shop_pdstock.h"
#include "httpsrv/vantoq/httppost/post_shop_purchase_inbound.h"
#include "httpsrv/vantoq/httppost/post_shop_purchase_outbound_return.h"
#include "httpsrv/vantoq/httppost/post_unaudit_apply.h"
#include "httpsrv/vantoq/httppost/post_user.h"
#include "httpsrv/vantoq/httppost/post_warehouse_movein.h"
#include "httpsrv/vantoq/httppost/post_warehouse_moveout.h"
#include "httpsrv/vantoq/httppost/post_warehouse_moveout_cmd.h"
#include "httpsrv/vantoq/httppost/post_warehouse_pdstock.h"
#include "httpsrv/vantoq/httppost/post_wholesale_bill.h"
#include "httpsrv/vantoq/httppost/purchase/routes.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_account_sum.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_goods_sales_rank.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_goods_stock.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_goods_structure_analyse.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_one_item_goods_stock.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_goods.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_profit.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_receipt.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_sales_analyse.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_purchase_analyse.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_purchase_bill.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_sales_analyse.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_sales_trend.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_salesman_analyse.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_shop_bill_sales.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_shop_sales_analyse.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_shop_vip_sum.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_wholesales.h"
#include "httpsrv/vantoq/httppost/report/routes.h"
#include "httpsrv/vantoq/httppost/retail/routes.h"
#include "httpsrv/vantoq/httppost/sql/saas_user_by_id.h"
#include "httpsrv/vantoq/httppost/stock/routes.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::handler {

namespace {

// The main table holds 490 paths once every handler is in.
constexpr std::size_t kMainTableSize = 490;

}  // namespace

// The list is a function-local static: it is built on the first call, that first build is
// thread-safe in C++, and the reference stays valid until the program ends. Being built on demand,
// it does not depend on the order in which other source files initialise their globals. Several
// paths are second names for one handler, so a change to that handler reaches both: "/payway.add"
// and "/balance_account.add" both run BalanceAccountAdd, and "/company_sale_outbound.set" runs the
// same SaleOutboundSet as "/sale_outbound.set". The second names do not cover each action:
// "/sale_outbound.print" has no "company_" form. A new action therefore needs a line for each name
// it should answer to.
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
        // goods archive (handlers in package goods, beside its own map): list, read, barcode, add,
        // set, delete, price check
        {"/goods.list", Gated<httppost::goods::GoodsList>},
        {"/goods.get", Gated<httppost::goods::GoodsGet>},
        {"/goods.get_by_barcode", Gated<httppost::goods::GoodsGetByBarcode>},
        {"/goods.add", Gated<httppost::goods::GoodsAdd>},
        {"/goods.set", Gated<httppost::goods::GoodsSet>},
        {"/goods.del", Gated<httppost::goods::GoodsDel>},
        {"/check_customer_prices.list", Open<httppost::goods::CheckCustomerPricesList>},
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
        {"/goods_base_category.list", Gated<httppost::GoodsBaseCategoryList>},
        {"/goods_base_category.get", Gated<httppost::GoodsBaseCategoryGet>},
        {"/goods_base_category.add", Gated<httppost::GoodsBaseCategoryAdd>},
        {"/goods_base_category.set", Gated<httppost::GoodsBaseCategorySet>},
        {"/goods_base_category.del", Gated<httppost::GoodsBaseCategoryDel>},
        {"/goods_base_category.some", Gated<httppost::GoodsBaseCategorySome>},
        {"/goods_base_category2.list", Gated<httppost::GoodsBaseCategory2List>},
        {"/goods_base_category2.get", Gated<httppost::GoodsBaseCategory2Get>},
        {"/goods_base_category2.add", Gated<httppost::GoodsBaseCategory2Add>},
        {"/goods_base_category2.set", Gated<httppost::GoodsBaseCategory2Set>},
        {"/goods_base_category2.del", Gated<httppost::GoodsBaseCategory2Del>},
        {"/goods_base_category2.some", Gated<httppost::GoodsBaseCategory2Some>},
        {"/goods_base_execute_standard.list", Gated<httppost::GoodsBaseExecuteStandardList>},
        {"/goods_base_execute_standard.get", Gated<httppost::GoodsBaseExecuteStandardGet>},
        {"/goods_base_execute_standard.add", Gated<httppost::GoodsBaseExecuteStandardAdd>},
        {"/goods_base_execute_standard.set", Gated<httppost::GoodsBaseExecuteStandardSet>},
        {"/goods_base_execute_standard.del", Gated<httppost::GoodsBaseExecuteStandardDel>},
        {"/goods_base_fill_material.list", Gated<httppost::GoodsBaseFillMaterialList>},
        {"/goods_base_fill_material.get", Gated<httppost::GoodsBaseFillMaterialGet>},
        {"/goods_base_fill_material.add", Gated<httppost::GoodsBaseFillMaterialAdd>},
        {"/goods_base_fill_material.set", Gated<httppost::GoodsBaseFillMaterialSet>},
        {"/goods_base_fill_material.del", Gated<httppost::GoodsBaseFillMaterialDel>},
        {"/goods_base_inside_material.list", Gated<httppost::GoodsBaseInsideMaterialList>},
        {"/goods_base_inside_material.get", Gated<httppost::GoodsBaseInsideMaterialGet>},
        {"/goods_base_inside_material.add", Gated<httppost::GoodsBaseInsideMaterialAdd>},
        {"/goods_base_inside_material.set", Gated<httppost::GoodsBaseInsideMaterialSet>},
        {"/goods_base_inside_material.del", Gated<httppost::GoodsBaseInsideMaterialDel>},
        {"/goods_base_item.list", Gated<httppost::GoodsBaseItemList>},
        {"/goods_base_item.get", Gated<httppost::GoodsBaseItemGet>},
        {"/goods_base_item.add", Gated<httppost::GoodsBaseItemAdd>},
        {"/goods_base_item.set", Gated<httppost::GoodsBaseItemSet>},
        {"/goods_base_item.del", Gated<httppost::GoodsBaseItemDel>},
        {"/goods_base_made_in.list", Gated<httppost::GoodsBaseMadeInList>},
        {"/goods_base_made_in.get", Gated<httppost::GoodsBaseMadeInGet>},
        {"/goods_base_made_in.add", Gated<httppost::GoodsBaseMadeInAdd>},
        {"/goods_base_made_in.set", Gated<httppost::GoodsBaseMadeInSet>},
        {"/goods_base_made_in.del", Gated<httppost::GoodsBaseMadeInDel>},
        {"/goods_base_material.list", Gated<httppost::GoodsBaseMaterialList>},
        {"/goods_base_material.get", Gated<httppost::GoodsBaseMaterialGet>},
        {"/goods_base_material.add", Gated<httppost::GoodsBaseMaterialAdd>},
        {"/goods_base_material.set", Gated<httppost::GoodsBaseMaterialSet>},
        {"/goods_base_material.del", Gated<httppost::GoodsBaseMaterialDel>},
        {"/goods_base_safe_category.list", Gated<httppost::GoodsBaseSafeCategoryList>},
        {"/goods_base_safe_category.get", Gated<httppost::GoodsBaseSafeCategoryGet>},
        {"/goods_base_safe_category.add", Gated<httppost::GoodsBaseSafeCategoryAdd>},
        {"/goods_base_safe_category.set", Gated<httppost::GoodsBaseSafeCategorySet>},
        {"/goods_base_safe_category.del", Gated<httppost::GoodsBaseSafeCategoryDel>},
        {"/goods_base_season.list", Gated<httppost::GoodsBaseSeasonList>},
        {"/goods_base_season.get", Gated<httppost::GoodsBaseSeasonGet>},
        {"/goods_base_season.add", Gated<httppost::GoodsBaseSeasonAdd>},
        {"/goods_base_season.set", Gated<httppost::GoodsBaseSeasonSet>},
        {"/goods_base_season.del", Gated<httppost::GoodsBaseSeasonDel>},
        {"/goods_base_season.some", Gated<httppost::GoodsBaseSeasonSome>},
        {"/goods_base_series.list", Gated<httppost::GoodsBaseSeriesList>},
        {"/goods_base_series.get", Gated<httppost::GoodsBaseSeriesGet>},
        {"/goods_base_series.add", Gated<httppost::GoodsBaseSeriesAdd>},
        {"/goods_base_series.set", Gated<httppost::GoodsBaseSeriesSet>},
        {"/goods_base_series.del", Gated<httppost::GoodsBaseSeriesDel>},
        {"/goods_base_series.some", Gated<httppost::GoodsBaseSeriesSome>},
        {"/goods_base_sex.list", Gated<httppost::GoodsBaseSexList>},
        {"/goods_base_sex.get", Gated<httppost::GoodsBaseSexGet>},
        {"/goods_base_sex.add", Gated<httppost::GoodsBaseSexAdd>},
        {"/goods_base_sex.set", Gated<httppost::GoodsBaseSexSet>},
        {"/goods_base_sex.del", Gated<httppost::GoodsBaseSexDel>},
        {"/goods_base_sex.some", Gated<httppost::GoodsBaseSexSome>},
        {"/goods_base_style.list", Gated<httppost::GoodsBaseStyleList>},
        {"/goods_base_style.get", Gated<httppost::GoodsBaseStyleGet>},
        {"/goods_base_style.add", Gated<httppost::GoodsBaseStyleAdd>},
        {"/goods_base_style.set", Gated<httppost::GoodsBaseStyleSet>},
        {"/goods_base_style.del", Gated<httppost::GoodsBaseStyleDel>},
        {"/goods_base_style.some", Gated<httppost::GoodsBaseStyleSome>},
        {"/goods_base_unit.list", Gated<httppost::GoodsBaseUnitList>},
        {"/goods_base_unit.get", Gated<httppost::GoodsBaseUnitGet>},
        {"/goods_base_unit.add", Gated<httppost::GoodsBaseUnitAdd>},
        {"/goods_base_unit.set", Gated<httppost::GoodsBaseUnitSet>},
        {"/goods_base_unit.del", Gated<httppost::GoodsBaseUnitDel>},
        {"/goods_base_year.list", Gated<httppost::GoodsBaseYearList>},
        {"/goods_base_year.get", Gated<httppost::GoodsBaseYearGet>},
        {"/goods_base_year.add", Gated<httppost::GoodsBaseYearAdd>},
        {"/goods_base_year.set", Gated<httppost::GoodsBaseYearSet>},
        {"/goods_base_year.del", Gated<httppost::GoodsBaseYearDel>},
        {"/goods_base_year.some", Gated<httppost::GoodsBaseYearSome>},
        {"/goods_base_authorisation.list", Gated<httppost::GoodsBaseAuthorisationList>},
        {"/goods_base_authorisation_ui.get", Gated<httppost::GoodsBaseAuthorisationUIGet>},
        {"/goods_base_authorisation_detail_ui.get", Gated<httppost::GoodsBaseAuthorisationDetailUIGet>},
        {"/goods_base_authorisation.some", Gated<httppost::GoodsBaseAuthorisationSome>},
        {"/goods_base_authorisation.get", Gated<httppost::GoodsBaseAuthorisationGet>},
        {"/goods_base_authorisation.add", Gated<httppost::GoodsBaseAuthorisationAdd>},
        {"/goods_base_authorisation.set", Gated<httppost::GoodsBaseAuthorisationSet>},
        {"/goods_base_authorisation.del", Gated<httppost::GoodsBaseAuthorisationDel>},
        {"/goods_base_manufacturer.list", Gated<httppost::GoodsBaseManufacturerList>},
        {"/goods_base_manufacturer_ui.get", Gated<httppost::GoodsBaseManufacturerUIGet>},
        {"/goods_base_manufacturer_detail_ui.get", Gated<httppost::GoodsBaseManufacturerDetailUIGet>},
        {"/goods_base_manufacturer.some", Gated<httppost::GoodsBaseManufacturerSome>},
        {"/goods_base_manufacturer.get", Gated<httppost::GoodsBaseManufacturerGet>},
        {"/goods_base_manufacturer.add", Gated<httppost::GoodsBaseManufacturerAdd>},
        {"/goods_base_manufacturer.set", Gated<httppost::GoodsBaseManufacturerSet>},
        {"/goods_base_manufacturer.del", Gated<httppost::GoodsBaseManufacturerDel>},
        {"/goods_base_newold.list", Gated<httppost::GoodsBaseNewoldList>},
        {"/goods_base_newold_ui.get", Gated<httppost::GoodsBaseNewoldUIGet>},
        {"/goods_base_newold_detail_ui.get", Gated<httppost::GoodsBaseNewoldDetailUIGet>},
        {"/goods_base_newold.some", Gated<httppost::GoodsBaseNewoldSome>},
        {"/goods_base_newold.get", Gated<httppost::GoodsBaseNewoldGet>},
        {"/goods_base_newold.add", Gated<httppost::GoodsBaseNewoldAdd>},
        {"/goods_base_newold.set", Gated<httppost::GoodsBaseNewoldSet>},
        {"/goods_base_newold.del", Gated<httppost::GoodsBaseNewoldDel>},
        {"/goods_base_property.list", Gated<httppost::GoodsBasePropertyList>},
        {"/goods_base_property_ui.get", Gated<httppost::GoodsBasePropertyUIGet>},
        {"/goods_base_property_detail_ui.get", Gated<httppost::GoodsBasePropertyDetailUIGet>},
        {"/goods_base_property.some", Gated<httppost::GoodsBasePropertySome>},
        {"/goods_base_property.get", Gated<httppost::GoodsBasePropertyGet>},
        {"/goods_base_property.add", Gated<httppost::GoodsBasePropertyAdd>},
        {"/goods_base_property.set", Gated<httppost::GoodsBasePropertySet>},
        {"/goods_base_property.del", Gated<httppost::GoodsBasePropertyDel>},
        {"/goods_base_reserve1.list", Gated<httppost::GoodsBaseReserve1List>},
        {"/goods_base_reserve1_ui.get", Gated<httppost::GoodsBaseReserve1UIGet>},
        {"/goods_base_reserve1_detail_ui.get", Gated<httppost::GoodsBaseReserve1DetailUIGet>},
        {"/goods_base_reserve1.some", Gated<httppost::GoodsBaseReserve1Some>},
        {"/goods_base_reserve1.get", Gated<httppost::GoodsBaseReserve1Get>},
        {"/goods_base_reserve1.add", Gated<httppost::GoodsBaseReserve1Add>},
        {"/goods_base_reserve1.set", Gated<httppost::GoodsBaseReserve1Set>},
        {"/goods_base_reserve1.del", Gated<httppost::GoodsBaseReserve1Del>},
        {"/goods_base_xingzhi.list", Gated<httppost::GoodsBaseXingzhiList>},
        {"/goods_base_xingzhi_ui.get", Gated<httppost::GoodsBaseXingzhiUIGet>},
        {"/goods_base_xingzhi_detail_ui.get", Gated<httppost::GoodsBaseXingzhiDetailUIGet>},
        {"/goods_base_xingzhi.some", Gated<httppost::GoodsBaseXingzhiSome>},
        {"/goods_base_xingzhi.get", Gated<httppost::GoodsBaseXingzhiGet>},
        {"/goods_base_xingzhi.add", Gated<httppost::GoodsBaseXingzhiAdd>},
        {"/goods_base_xingzhi.set", Gated<httppost::GoodsBaseXingzhiSet>},
        {"/goods_base_xingzhi.del", Gated<httppost::GoodsBaseXingzhiDel>},
        {"/goods_size_type.list", Gated<httppost::GoodsSizeTypeList>},
        {"/goods_size_type_ui.get", Gated<httppost::GoodsSizeTypeUIGet>},
        {"/goods_base_color.list", Gated<httppost::GoodsBaseColorList>},
        {"/goods_base_color.get", Gated<httppost::GoodsBaseColorGet>},
        {"/goods_base_color.add", Gated<httppost::GoodsBaseColorAdd>},
        {"/goods_base_color.set", Gated<httppost::GoodsBaseColorSet>},
        {"/goods_base_color.del", Gated<httppost::GoodsBaseColorDel>},
        {"/goods_base_size_group.list", Gated<httppost::GoodsBaseSizeGroupList>},
        {"/goods_base_size_group.get", Gated<httppost::GoodsBaseSizeGroupGet>},
        {"/goods_base_size_group.add", Gated<httppost::GoodsBaseSizeGroupAdd>},
        {"/goods_base_size_group.set", Gated<httppost::GoodsBaseSizeGroupSet>},
        {"/goods_base_size_group.del", Gated<httppost::GoodsBaseSizeGroupDel>},

        // users, roles, shops and business dictionaries

        // purchasing

        // shop purchasing and suppliers

        // settlement

        // warehouse transfers and stocktaking
        {"/warehouse_moveout_cmd.list", Gated<httppost::WarehouseMoveOutCmdList>},
        {"/warehouse_moveout_cmd.get", Gated<httppost::WarehouseMoveOutCmdGet>},
        {"/warehouse_moveout_cmd.add", Gated<httppost::WarehouseMoveOutCmdAdd>},
        {"/warehouse_moveout_cmd.set", Gated<httppost::WarehouseMoveOutCmdSet>},
        {"/warehouse_moveout_cmd.del", Gated<httppost::WarehouseMoveOutCmdDel>},
        {"/warehouse_moveout_cmd.state", Gated<httppost::WarehouseMoveOutCmdState>},
        {"/warehouse_moveout_cmd.print_data", Gated<httppost::WarehouseMoveOutCmdPrintData>},
        {"/warehouse_moveout.list", Gated<httppost::WarehouseMoveOutList>},
        {"/warehouse_moveout.get", Gated<httppost::WarehouseMoveOutGet>},
        {"/warehouse_moveout.add", Gated<httppost::WarehouseMoveOutAdd>},
        {"/warehouse_moveout.set", Gated<httppost::WarehouseMoveOutSet>},
        {"/warehouse_moveout.del", Gated<httppost::WarehouseMoveOutDel>},
        {"/warehouse_moveout.state", Gated<httppost::WarehouseMoveOutState>},
        {"/warehouse_moveout.print_data", Gated<httppost::WarehouseMoveOutPrintData>},
        {"/warehouse_movein.list", Gated<httppost::WarehouseMoveInList>},
        {"/warehouse_movein.get", Gated<httppost::WarehouseMoveInGet>},
        {"/warehouse_movein.add", Gated<httppost::WarehouseMoveInAdd>},
        {"/warehouse_movein.set", Gated<httppost::WarehouseMoveInSet>},
        {"/warehouse_movein.del", Gated<httppost::WarehouseMoveInDel>},
        {"/warehouse_movein.state", Gated<httppost::WarehouseMoveInState>},
        {"/warehouse_movein.print_data", Gated<httppost::WarehouseMoveInPrintData>},
        {"/purchase_inbound.list", Gated<httppost::PurchaseInboundList>},
        {"/purchase_inbound.get", GatedOrSigned<httppost::PurchaseInboundGet>},
        {"/purchase_inbound.print_data", Gated<httppost::PurchaseInboundPrintData>},
        {"/purchase_inbound.add", Gated<httppost::PurchaseInboundAdd>},
        {"/purchase_inbound.set", Gated<httppost::PurchaseInboundSet>},
        {"/purchase_inbound.del", Gated<httppost::PurchaseInboundDel>},
        {"/purchase_inbound.state", Gated<httppost::PurchaseInboundState>},
        {"/purchase_outbound_return.list", Gated<httppost::PurchaseOutboundReturnList>},
        {"/purchase_outbound_return.get", Gated<httppost::PurchaseOutboundReturnGet>},
        {"/purchase_outbound_return.print_data", Gated<httppost::PurchaseOutboundReturnPrintData>},
        {"/purchase_outbound_return.add", Gated<httppost::PurchaseOutboundReturnAdd>},
        {"/purchase_outbound_return.set", Gated<httppost::PurchaseOutboundReturnSet>},
        {"/purchase_outbound_return.del", Gated<httppost::PurchaseOutboundReturnDel>},
        {"/shop_purchase_inbound.list", Gated<httppost::ShopPurchaseInboundList>},
        {"/shop_purchase_inbound.get", Gated<httppost::ShopPurchaseInboundGet>},
        {"/shop_purchase_inbound.print_data", Gated<httppost::ShopPurchaseInboundPrintData>},
        {"/shop_purchase_inbound.add", Gated<httppost::ShopPurchaseInboundAdd>},
        {"/shop_purchase_inbound.set", Gated<httppost::ShopPurchaseInboundSet>},
        {"/shop_purchase_inbound.del", Gated<httppost::ShopPurchaseInboundDel>},
        {"/shop_purchase_outbound_return.list", Gated<httppost::ShopPurchaseOutboundReturnList>},
        {"/shop_purchase_outbound_return.get", Gated<httppost::ShopPurchaseOutboundReturnGet>},
        {"/shop_purchase_outbound_return.print_data", Gated<httppost::ShopPurchaseOutboundReturnPrintData>},
        {"/shop_purchase_outbound_return.add", Gated<httppost::ShopPurchaseOutboundReturnAdd>},
        {"/shop_purchase_outbound_return.set", Gated<httppost::ShopPurchaseOutboundReturnSet>},
        {"/shop_purchase_outbound_return.del", Gated<httppost::ShopPurchaseOutboundReturnDel>},
        {"/shop_pdstock.list", Gated<httppost::ShopPdStockList>},
        {"/shop_pdstock.get", Gated<httppost::ShopPdStockGet>},
        {"/shop_pdstock.add", Gated<httppost::ShopPdStockAdd>},
        {"/shop_pdstock.set", Gated<httppost::ShopPdStockSet>},
        {"/shop_pdstock.del", Gated<httppost::ShopPdStockDel>},
        {"/shop_pdstock.state", Gated<httppost::ShopPdStockState>},
        {"/shop_pdstock.print_data", Gated<httppost::ShopPdStockPrintData>},
        {"/warehouse_pdstock.list", Gated<httppost::WarehousePdStockList>},
        {"/warehouse_pdstock.get", Gated<httppost::WarehousePdStockGet>},
        {"/warehouse_pdstock.add", Gated<httppost::WarehousePdStockAdd>},
        {"/warehouse_pdstock.set", Gated<httppost::WarehousePdStockSet>},
        {"/warehouse_pdstock.del", Gated<httppost::WarehousePdStockDel>},
        {"/warehouse_pdstock.state", Gated<httppost::WarehousePdStockState>},
        {"/warehouse_pdstock.print_data", Gated<httppost::WarehousePdStockPrintData>},

        // staff users, roles, menus, shops, brands and business dictionaries
        {"/user.list", Gated<httppost::UserList>},
        {"/user.get", Gated<httppost::UserGet>},
        {"/user.add", Gated<httppost::UserAdd>},
        {"/user.set", Gated<httppost::UserSet>},
        {"/user.del", Gated<httppost::UserDel>},
        {"/user.state", Gated<httppost::UserState>},
        {"/perm_role.list", Gated<httppost::PermRoleList>},
        {"/perm_role.get", Gated<httppost::PermRoleGet>},
        {"/perm_role.add", Gated<httppost::PermRoleAdd>},
        {"/perm_role.set", Gated<httppost::PermRoleSet>},
        {"/perm_role.del", Gated<httppost::PermRoleDel>},
        {"/perm_role.state", Gated<httppost::PermRoleState>},
        {"/brand.list", Gated<httppost::BrandList>},
        {"/brand.some", Gated<httppost::BrandSome>},
        {"/brand.get", Gated<httppost::BrandGet>},
        {"/brand.add", Gated<httppost::BrandAdd>},
        {"/brand.set", Gated<httppost::BrandSet>},
        {"/brand.del", Gated<httppost::BrandDel>},
        {"/shop.list", Gated<httppost::ShopList>},
        {"/shop.get", Gated<httppost::ShopGet>},
        {"/shop.add", Gated<httppost::ShopAdd>},
        {"/shop.set", Gated<httppost::ShopSet>},
        {"/shop.del", Gated<httppost::ShopDel>},
        {"/shop.some", Gated<httppost::ShopSome>},
        {"/salesman.list", Gated<httppost::SalesmanList>},
        {"/salesman.get", Gated<httppost::SalesmanGet>},
        {"/salesman.add", Gated<httppost::SalesmanAdd>},
        {"/salesman.set", Gated<httppost::SalesmanSet>},
        {"/salesman.del", Gated<httppost::SalesmanDel>},
        {"/app.list", Gated<httppost::AppList>},
        {"/app.get", Gated<httppost::AppGet>},
        {"/home_app.list", Gated<httppost::HomeAppList>},
        {"/home_app.set", Gated<httppost::HomeAppSet>},
        {"/home_app_card.list", Gated<httppost::HomeAppCardList>},
        {"/home_app_card.set", Gated<httppost::HomeAppCardSet>},
        {"/app_user_perm.get", Gated<httppost::AppUserPermGet>},
        {"/apps_user_perm_rule.get", Gated<httppost::AppsUserPermRuleGet>},
        {"/balance_account.list", Gated<httppost::BalanceAccountList>},
        {"/balance_account.get", Gated<httppost::BalanceAccountGet>},
        {"/balance_account.add", Gated<httppost::BalanceAccountAdd>},
        {"/balance_account.set", Gated<httppost::BalanceAccountSet>},
        {"/balance_account.del", Gated<httppost::BalanceAccountDel>},
        {"/payway.list", Gated<httppost::BalanceAccountList>},
        {"/payway.get", Gated<httppost::BalanceAccountGet>},
        {"/payway.add", Gated<httppost::BalanceAccountAdd>},
        {"/payway.set", Gated<httppost::BalanceAccountSet>},
        {"/payway.del", Gated<httppost::BalanceAccountDel>},
        {"/fee_item.list", Gated<httppost::FeeItemList>},
        {"/fee_item.get", Gated<httppost::FeeItemGet>},
        {"/fee_item.add", Gated<httppost::FeeItemAdd>},
        {"/fee_item.set", Gated<httppost::FeeItemSet>},
        {"/fee_item.del", Gated<httppost::FeeItemDel>},
        // settlement bills
        {"/payment.list", Gated<httppost::PaymentList>},
        {"/payment.get", Gated<httppost::PaymentGet>},
        {"/payment.add", Gated<httppost::PaymentAdd>},
        {"/payment.set", Gated<httppost::PaymentSet>},
        {"/payment.del", Gated<httppost::PaymentDel>},
        {"/payment.print_data", Gated<httppost::PaymentPrintData>},
        {"/payment.print", Gated<httppost::PaymentPrint>},
        {"/receivable_fee.list", Gated<httppost::ReceivableFeeList>},
        {"/companyreceivable_fee.list", Gated<httppost::ReceivableFeeList>},
        {"/receivable_fee.get", Gated<httppost::ReceivableFeeGet>},
        {"/companyreceivable_fee.get", Gated<httppost::ReceivableFeeGet>},
        {"/receivable_fee.add", Gated<httppost::ReceivableFeeAdd>},
        {"/companyreceivable_fee.add", Gated<httppost::ReceivableFeeAdd>},
        {"/receivable_fee.set", Gated<httppost::ReceivableFeeSet>},
        {"/companyreceivable_fee.set", Gated<httppost::ReceivableFeeSet>},
        {"/receivable_fee.del", Gated<httppost::ReceivableFeeDel>},
        {"/companyreceivable_fee.del", Gated<httppost::ReceivableFeeDel>},
        {"/receivable_fee.print_data", Gated<httppost::ReceivableFeePrintData>},
        {"/companyreceivable_fee.print_data", Gated<httppost::ReceivableFeePrintData>},
        {"/payable_fee.list", Gated<httppost::PayableFeeList>},
        {"/payable_fee.get", Gated<httppost::PayableFeeGet>},
        {"/payable_fee.add", Gated<httppost::PayableFeeAdd>},
        {"/payable_fee.set", Gated<httppost::PayableFeeSet>},
        {"/payable_fee.del", Gated<httppost::PayableFeeDel>},
        {"/payable_fee.print_data", Gated<httppost::PayableFeePrintData>},
        {"/receipt_multipay.add", Gated<httppost::ReceiptMultipayAdd>},
        {"/payment_multipay.add", Gated<httppost::PaymentMultipayAdd>},
        // account statements
        {"/receivable_check.list", Gated<httppost::ReceivableCheckList>},
        {"/receivable_check.create_file", Gated<httppost::ReceivableCheckCreateFile>},
        {"/payable_check.list", Gated<httppost::PayableCheckList>},
        {"/payable_check.create_file", Gated<httppost::PayableCheckCreateFile>},
        {"/company_receivable_check.list", Gated<httppost::CompanyReceivableCheckList>},
        {"/freight_mode.list", Gated<httppost::FreightModeList>},
        {"/freight_mode.get", Gated<httppost::FreightModeGet>},
        {"/freight_mode.add", Gated<httppost::FreightModeAdd>},
        {"/freight_mode.set", Gated<httppost::FreightModeSet>},
        {"/freight_mode.del", Gated<httppost::FreightModeDel>},
        {"/region.list", Gated<httppost::RegionList>},
        {"/region.get", Gated<httppost::RegionGet>},
        {"/region.add", Gated<httppost::RegionAdd>},
        {"/region.set", Gated<httppost::RegionSet>},
        {"/region.del", Gated<httppost::RegionDel>},
        {"/region.some", Gated<httppost::RegionSome>},
        {"/return_mode.list", Gated<httppost::ReturnModeList>},
        {"/return_mode.get", Gated<httppost::ReturnModeGet>},
        {"/return_mode.add", Gated<httppost::ReturnModeAdd>},
        {"/return_mode.set", Gated<httppost::ReturnModeSet>},
        {"/return_mode.del", Gated<httppost::ReturnModeDel>},

        // wholesale analysis reports (handlers in package report, entries of its paged-report table)
        {"/rpt_pf_profit_by_goods.list", Gated<httppost::report::RptPfProfitByGoodsList>},
        {"/rpt_pf_profit_by_customer.list", Gated<httppost::report::RptPfProfitByCustomerList>},
        {"/rpt_pf_profit_by_supplier.list", Gated<httppost::report::RptPfProfitBySupplierList>},
        {"/rpt_pf_profit_by_salesman.list", Gated<httppost::report::RptPfProfitBySalesmanList>},
        {"/rpt_pf_profit_by_brand.list", Gated<httppost::report::RptPfProfitByBrandList>},
        {"/rpt_pf_sales_analyse_by_goods.list", Gated<httppost::report::RptPfSalesAnalyseByGoodsList>},
        {"/rpt_pf_sales_analyse_by_customer.list", Gated<httppost::report::RptPfSalesAnalyseByCustomerList>},
        {"/rpt_pf_sales_analyse_by_supplier.list", Gated<httppost::report::RptPfSalesAnalyseBySupplierList>},
        {"/rpt_pf_sales_analyse_by_salesman.list", Gated<httppost::report::RptPfSalesAnalyseBySalesmanList>},
        {"/rpt_pf_sales_analyse_by_brand.list", Gated<httppost::report::RptPfSalesAnalyseByBrandList>},
        {"/rpt_pf_sales_detail_by_brand.list", Gated<httppost::report::RptPfSalesDetailByBrandList>},
        {"/rpt_pf_sales_detail_by_goods.list", Gated<httppost::report::RptPfSalesDetailByGoodsList>},
        {"/rpt_goods_pf_sales_rank.list", Gated<httppost::report::RptGoodsPfSalesRankList>},
        {"/rpt_pf_goods_best_sellers.list", Gated<httppost::report::RptPfGoodsBestSellersList>},
        {"/rpt_pf_goods_unsalable.list", Gated<httppost::report::RptPfGoodsUnsalableList>},
        {"/rpt_pf_goods_psi.list", Gated<httppost::report::RptPfGoodsPsiList>},
        {"/rpt_pf_receipt_sum.list", Gated<httppost::report::RptPfReceiptSumList>},
        {"/rpt_pf_receipt_detail.list", Gated<httppost::report::RptPfReceiptDetailList>},
        {"/rpt_wholesales_analyse.list", Gated<httppost::report::RptWholesalesAnalyseList>},
        {"/rpt_wholesales_bill.list", Gated<httppost::report::RptWholesalesBillList>},
        {"/rpt_wholesales_return_bill.list", Gated<httppost::report::RptWholesalesReturnBillList>},
        {"/rpt_wholesales_bill_detail.get", Gated<httppost::report::RptWholesalesBillDetailGet>},
        {"/rpt_wholesales_return_bill_detail.get", Gated<httppost::report::RptWholesalesReturnBillDetailGet>},
        {"/rpt_wholesales_bill_goods_track.list", Gated<httppost::report::RptWholesalesBillGoodsTrackList>},
        {"/rpt_wholesales_bill_goods_track.detail",
         Gated<httppost::report::RptWholesalesBillGoodsTrackDetail>},

        // purchase, account, shop, stock and trend reports
        {"/rpt_purchase_analyse.list", Gated<httppost::report::RptPurchaseAnalyseList>},
        {"/rpt_purchase_brand_analyse.list", Gated<httppost::report::RptPurchaseBrandAnalyseList>},
        {"/rpt_purchase_goods_analyse.list", Gated<httppost::report::RptPurchaseGoodsAnalyseList>},
        {"/rpt_purchase_brand_detail.list", Gated<httppost::report::RptPurchaseBrandDetailList>},
        {"/rpt_purchase_goods_detail.list", Gated<httppost::report::RptPurchaseGoodsDetailList>},
        {"/rpt_purchase_inbound_bill.list", Gated<httppost::report::RptPurchaseInboundBillList>},
        {"/rpt_purchase_inbound_bill_detail.get", Gated<httppost::report::RptPurchaseInboundBillDetailGet>},
        {"/rpt_purchase_return_bill.list", Gated<httppost::report::RptPurchaseReturnBillList>},
        {"/rpt_purchase_return_bill_detail.get", Gated<httppost::report::RptPurchaseReturnBillDetailGet>},
        {"/rpt_payable_sum.list", Gated<httppost::report::RptPayableSumList>},
        {"/rpt_receivable_sum.list", Gated<httppost::report::RptReceivableSumList>},
        // shop and stock reports (entries of the report package's paged-report table)
        {"/rpt_goods_sales_rank.list", Gated<httppost::report::RptGoodsSalesRankList>},
        {"/rpt_salesman_analyse.list", Gated<httppost::report::RptSalesmanAnalyseList>},
        {"/rpt_shop_bill_sales.list", Gated<httppost::report::RptShopBillSalesList>},
        {"/rpt_shop_bill_sales_detail.get", Gated<httppost::report::RptShopBillSalesDetailGet>},
        {"/rpt_shop_sales_analyse.list", Gated<httppost::report::RptShopSalesAnalyseList>},
        {"/rpt_shop_sales_analyse.pay_info", Gated<httppost::report::RptShopSalesAnalysePayInfo>},
        {"/rpt_shop_vip_sum.list", Gated<httppost::report::RptShopVipSumList>},
        {"/rpt_goods_stock.list", Gated<httppost::report::RptGoodsStockList>},
        {"/rpt_one_item_goods_stock.list", Gated<httppost::report::RptOneItemGoodsStockList>},
        // The analysis checks `target` before the session, then the session itself.
        {"/rpt_goods_structure_analyse.list", Open<httppost::report::RptGoodsStructureAnalyseList>},
        // The charts check `date_type` before the session, then the session themselves.
        {"/rpt_sales_trend.get", Open<httppost::report::RptSalesTrendGet>},
        {"/rpt_sales_discount_trend.get", Open<httppost::report::RptSalesDiscountTrendGet>},
        {"/rpt_sale_outbound_trend.get", Open<httppost::report::RptSaleOutboundTrendGet>},
        {"/rpt_sales_analyse.get", Open<httppost::report::RptSalesAnalyseGet>},

        // dashboards and goods insight
        // home cards and the wholesale boss home
        {"/sales_total_data.card", Gated<httppost::CardSalesTotalData>},
        // Both check their body (the period) before the session, then the session themselves.
        {"/vip_total_data.card", Open<httppost::CardVipTotalData>},
        {"/goods_class_sales_data.card", Open<httppost::CardGoodsClassSalesData>},
        {"/goods_stock_data.card", Gated<httppost::CardGoodsStockData>},
        {"/goods_stock_warning.card", Gated<httppost::CardGoodsStockWarning>},
        {"/pfboss.home", Gated<httppost::PfBossHome>},
        // one-goods matrices
        {"/one_goods_stock_v2.get", Gated<httppost::OneGoodsStockV2Get>},
        {"/one_goods_sales.get", Gated<httppost::OneGoodsSalesGet>},
        {"/one_goods_purchase.get", Gated<httppost::OneGoodsPurchaseGet>},
        {"/one_goods_wholesales.get", Gated<httppost::OneGoodsWholeSalesGet>},
        {"/one_goods_stock.get", Gated<httppost::OneGoodsStockGet>},
        // overviews of one goods
        {"/goods.overview", Gated<httppost::GoodsOverview>},
        {"/goods.overview.retail", Gated<httppost::GoodsOverviewRetail>},
        {"/goods.overview.retail.vip.detail", Gated<httppost::GoodsOverviewRetailVipDetail>},
        {"/goods_overview_pfsum.get", Gated<httppost::GoodsOverviewPfsumGet>},
        {"/pfgoods.overview", Gated<httppost::PfGoodsOverview>},
        {"/pfgoods.overview.sales", Gated<httppost::PfGoodsOverviewSales>},
        {"/pfgoods.overview.sales.customer.detail", Gated<httppost::PfGoodsOverviewSalesCustomerDetail>},
    };
    // Handed out by reference, so callers share the one list. It is const because a change made
    // through one caller would show up for the others; code that needs a table of its own copies
    // the entries out with MergeRoutes, as PostHandlers does.
    return routes;
}

// Gives the admin table its own source list, in the same form as the main one, so that
// AllPostTables can merge it like the others. The list holds no entries, so that merge adds no
// path. A route added here lands in the admin table only, since PostHandlers does not read this
// list.
const RouteList& AdminRoutes() {
    // Static for the same reason as in MainRoutes: the function returns a reference, and a plain
    // local would be destroyed on return and leave the caller with a dangling one.
    static const RouteList routes = {};
    return routes;
}

// Builds the complete main table by merging MainRoutes first and then the lists of the packages,
// in the order written. The table is returned by value and nothing is cached, so each call repeats
// all the merges and yields an independent table; a caller should build it once and keep it.
// Handlers named in MainRoutes and handlers named by a package's own Routes() end up side by side
// in the result, with no trace of which list they came from. To find where a path is registered,
// both places have to be searched.
RouteMap PostHandlers() {
    RouteMap table;
    // Makes room before the first merge so that the table does not have to grow and move its
    // entries again and again while the lists go in. The number is a size hint and not a limit:
    // with more paths than that the table simply grows, and with fewer some room stays unused. A
    // count that has gone stale costs a little time or memory at start-up but loses no route.
    table.reserve(kMainTableSize);
    // The list above goes in ahead of the package lists. Keep this position in mind when a path
    // moves from one list to another, because the merges run strictly one after the other into the
    // same table.
    MergeRoutes(table, MainRoutes());
    // The braces hold pointers because an initializer list cannot hold references, and a list of
    // RouteList values would copy each package's routes just to read them. Taking the address
    // works since each Routes() returns a reference to a list that exists outside this loop; a
    // Routes() that returned its list by value would not compile here. A package takes part only
    // through its line in this list: a new one needs its routes header included above and its
    // Routes() named here, otherwise its paths are missing from the main table without any error
    // at build time.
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
        // Adds to the same table on each turn, so the result is the sum of MainRoutes and the
        // eleven package lists, and no list is changed by being merged.
        MergeRoutes(table, *map);
    }
    return table;
}

// Gathers the three tables a server needs into one value. They are kept apart so that a path is
// looked up only within the table chosen for the request: a path registered for openapi does not
// become reachable through the main table, and the same name may stand in two tables with
// different handlers. Like PostHandlers, it builds everything anew on each call and gives the
// result to the caller, so it belongs in start-up code and not in the handling of a request.
PostTables AllPostTables() {
    PostTables tables;
    // Replaces the member as a whole with the finished table, where the two lines below merge into
    // members that start out empty. Anything merged into `main` before this line would be lost.
    tables.main = PostHandlers();
    // The openapi list comes from its own package and is merged here only; it is not among the
    // lists that PostHandlers walks through. No room is reserved in advance for this table or for
    // the admin one, so they grow as their routes are added.
    MergeRoutes(tables.openapi, openapi::Routes());
    // With AdminRoutes empty this leaves the admin table empty, yet the step has to stay for
    // routes added to that list to take effect.
    MergeRoutes(tables.admin, AdminRoutes());
    return tables;
}

// Lists statements for a new connection to run before it serves requests; nothing is executed
// here, so the caller decides when they run and what a failure means. The result is a vector
// because its order matters: the caller has to run the statements from front to back, one after
// the other on the same connection, or the last one no longer holds its place. Each call builds
// the texts again, which keeps them in step with the functions and constants that the requests
// themselves use.
std::vector<common::dbutil::Statement> ConnectionWarmUp() {
    // The texts as the requests send them, so that the warmed plans are the ones they use. The
    // session check's read goes last: a connection that ran it and then another statement before
    // its first request served that read two to three times slower for its whole life (measured
    // on the test engine); with it last, as fast as a connection that ran nothing first.
    std::vector<common::dbutil::Statement> out;
    // The order inside the braces is the order of the warm-up: the work-time statement first, the
    // user read last. A further statement belongs before the user read, never after it. Filled()
    // is wrapped in std::string because both elements must have one type for the braces to form a
    // list. The loop variable is a copy by value on purpose: the elements of an initializer list
    // are const, so each text is copied once into `sql` and then moved into its Statement. With a
    // const reference here, the std::move below would still compile but would silently copy.
    for (std::string sql : {httpbase::WorkTimeSql(), std::string(httppost::sql::kSaasUserById.Filled())})
        out.push_back(common::dbutil::Statement{std::move(sql), {common::dbutil::Value("")}, {}, 0});
    // Holds two statements, each with its text and a single parameter value. If one of the two
    // texts gains or loses a placeholder, the shared parameter list in the loop no longer fits it,
    // and the two have to be given their parameters separately.
    return out;
}

}  // namespace httpsrv::vantoq::handler
