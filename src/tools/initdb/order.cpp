/*
 * Fixes the order in which SQL objects and patches are created. Two constant tables list object
 * names; MakeCreators splits each entry into a Creator and lets CreatorName supply the name where
 * the entry gives none. The accessors build their list on the first call and hand out that same
 * list afterwards. Position matters: RunCreators creates from front to back and DropCreated drops
 * from back to front, so moving an entry changes both orders.
 */
#include "tools/initdb/order.h"

#include <cctype>
#include <span>
#include <sstream>

namespace tools::initdb {

namespace {

// A creator named by the rule has an empty name here; the objects are separated by blanks.
struct Entry {
    // Written out where the rule would give another name. For "p_warehouse_moveout_list" the rule
    // yields CreatePWarehouseMoveoutList, with a small o, while the entry says
    // CreatePWarehouseMoveOutList. It is also written out for entries with several objects,
    // because the rule looks at the first one only.
    std::string_view creator;
    // Objects are created in the order written here, so a helper stands before the object that
    // needs it. Where the text is split over two literals, the first must end in a blank; without
    // it the compiler would join the last name of one line to the first name of the next.
    std::string_view objects;
};

// To add an object, place it after those that must exist when it is created. A name listed here
// without a text in the registry is no error: RunCreators reports it as skipped and goes on, so a
// misspelt name shows up as a skip notice and not as a failure. Duplicates are not filtered
// either; an object named twice is dropped and created a second time at its later place.
constexpr Entry kFuncOrder[] = {
    {"", "p_user_list"},
    {"", "p_perm_role_list"},
    {"", "f_get_customer_nonaccess_days"},
    {"", "f_get_customer_nonreceipt_days"},
    {"", "f_get_supplier_payable_money"},
    {"CreatePShopList", "f_shop_staffs_json p_shop_list"},
    {"CreatePCustomerReceivableMoney", "p_customer_receivable_money p_customer_receivable_money_635820"},
    {"", "p_customer_list"},
    {"", "p_customer_v2_list"},
    {"", "p_customer_base_category_list"},
    {"", "p_customer_base_tag_list"},
    {"", "p_brand_list"},
    {"", "p_company_list"},
    {"", "p_company_v2_list"},
    {"", "p_warehouse_list"},
    {"", "p_warehouse_v2_list"},
    {"", "p_supplier_list"},
    {"", "pkx_GetSupplyAccount"},
    {"", "p_goods_base_category_list"},
    {"", "p_goods_base_category2_list"},
    {"", "p_goods_base_material_list"},
    {"", "p_goods_base_series_list"},
    {"", "p_goods_base_season_list"},
    {"", "p_goods_base_sex_list"},
    {"", "p_goods_base_style_list"},
    {"", "p_goods_base_made_in_list"},
    {"", "p_goods_base_inside_material_list"},
    {"", "p_goods_base_fill_material_list"},
    {"", "p_goods_base_unit_list"},
    {"", "p_goods_base_year_list"},
    {"", "p_goods_base_item_list"},
    {"", "p_goods_base_execute_standard_list"},
    {"", "p_goods_base_safe_category_list"},
    {"", "p_goods_base_reserve1_list"},
    {"", "p_goods_base_authorisation_list"},
    {"", "p_goods_base_manufacturer_list"},
    {"", "p_goods_base_newold_list"},
    {"", "p_goods_base_property_list"},
    {"", "p_goods_base_xingzhi_list"},
    {"", "p_goods_size_type_list"},
    {"", "p_goods_base_color_list"},
    {"", "p_goods_base_size_group_list"},
    {"", "p_goods_list"},
    {"", "p_order_list"},
    {"", "f_get_sale_outbound_received_money"},
    {"", "f_get_sale_outbound_change_money"},
    {"", "f_get_sale_outbound_express_money"},
    {"", "f_get_first_sale_outbound_goods_price"},
    {"CreateFGetGoodsUnitPriceFieldByBatch", "f_get_goods_unitprice_field_by_batch"},
    {"CreatePUpdateGoodsUnitPriceByBatch", "p_update_goods_unitprice_by_batch"},
    {"", "p_wholesale_bill_list"},
    {"", "p_wholesale_bill_by_goods_list"},
    {"", "p_sale_outbound_list"},
    {"", "f_get_sale_distribute_received_money"},
    {"", "f_get_sale_distribute_change_money"},
    {"", "f_get_sale_distribute_express_money"},
    {"", "p_sale_distribute_list"},
    {"", "p_balance_account_list"},
    {"", "p_customer_return_notice_list"},
    {"", "f_get_sale_inbound_return_paid_money"},
    {"", "f_get_sale_inbound_return_change_money"},
    {"", "f_get_sale_inbound_return_express_money"},
    {"", "p_sale_inbound_return_list"},
    {"", "f_get_purchase_inbound_paid_money"},
    {"", "p_purchase_inbound_list"},
    {"", "f_get_shop_purchase_inbound_paid_money"},
    {"", "p_shop_purchase_inbound_list"},
    {"", "f_get_purchase_outbound_return_received_money"},
    {"", "p_purchase_outbound_return_list"},
    {"", "f_get_shop_purchase_outbound_return_received_money"},
    {"", "p_shop_purchase_outbound_return_list"},
    {"", "p_receipt_list"},
    {"", "p_receipt_v2_list"},
    {"", "p_rpt_receipt_list"},
    {"", "p_rpt_receipt_day_sum_list"},
    {"", "p_payment_list"},
    {"", "p_receivable_fee_list"},
    {"", "p_payable_fee_list"},
    {"", "p_fee_item_list"},
    {"", "p_payable_check_list"},
    {"", "p_company_receivable_check_list"},
    {"", "p_receivable_check_list"},
    {"", "p_freight_mode_list"},
    {"", "p_return_mode_list"},
    {"", "p_customer_group_list"},
    {"", "p_customer_sort_list"},
    {"", "p_supplier_group_list"},
    {"", "p_goods_picture_list"},
    {"", "p_rpt_shop_sales_analyse_list"},
    {"", "p_rpt_shop_perf_list"},
    {"CreatePRptShopRetailsalesPerfList",
     "p_rpt_shop_retailsales_perf_sum_shop_list p_rpt_shop_retailsales_perf_sum_region_list "
     "p_rpt_shop_retailsales_perf_sum_group_list"},
    {"", "p_rpt_retailsales_everyday_list"},
    {"", "p_rpt_purchase_analyse_list"},
    {"", "p_rpt_purchase_brand_analyse_list"},
    {"", "p_rpt_purchase_brand_detail_list"},
    {"", "p_rpt_purchase_goods_analyse_list"},
    {"", "p_rpt_purchase_goods_detail_list"},
    {"", "p_rpt_wholeSales_analyse_list"},
    {"", "p_rpt_shop_bill_sales_list"},
    {"", "p_rpt_goods_sales_rank_list"},
    {"", "p_rpt_goods_pf_sales_rank_list"},
    {"", "p_rpt_goods_stock_list"},
    {"", "p_rpt_goods_stock_v2_list"},
    {"", "p_rpt_one_item_goods_stock_list"},
    {"", "p_rpt_wholesales_bill_list"},
    {"", "p_rpt_wholesales_bill_goods_track_list"},
    {"", "p_rpt_wholesales_return_bill_list"},
    {"", "p_rpt_purchase_inbound_bill_list"},
    {"", "p_rpt_purchase_return_bill_list"},
    {"", "p_rpt_salesman_analyse_list"},
    {"", "p_rpt_goods_structure_analyse_list"},
    {"", "p_rpt_receivable_sum_list"},
    {"", "p_rpt_payable_sum_list"},
    {"", "p_region_list"},
    {"", "p_salesman_list"},
    {"", "p_pf_salesman_list"},
    {"", "p_pf_salesman_v2_list"},
    {"CreatePWarehouseMoveOutCmdList", "p_warehouse_moveout_cmd_list"},
    {"CreatePWarehouseMoveOutList", "p_warehouse_moveout_list"},
    {"CreatePWarehouseMoveInList", "p_warehouse_movein_list"},
    {"CreatePWarehousePdStockList", "p_warehouse_pdstock_list"},
    {"CreatePShopPdStockList", "p_shop_pdstock_list"},
    {"", "p_rpt_pf_sales_analyse_by_goods_list"},
    {"", "p_rpt_pf_sales_analyse_by_customer_list"},
    {"CreatePRptPfSalesSumCustomerList", "p_rpt_pfsalessum_customer_list"},
    {"CreatePRptPfSalesSumGoodsList", "p_rpt_pfsalessum_goods_list"},
    {"CreatePRptPfSalesDetailGoodsList", "p_rpt_pfsalesdetail_goods_list"},
    {"", "p_rpt_pf_sales_analyse_by_supplier_list"},
    {"", "p_rpt_pf_sales_analyse_by_salesman_list"},
    {"", "p_rpt_pf_sales_analyse_by_brand_list"},
    {"", "p_rpt_pf_sales_detail_by_brand_list"},
    {"", "p_rpt_pf_sales_detail_by_goods_list"},
    {"", "p_rpt_pf_receipt_sum_list"},
    {"", "p_rpt_pf_receipt_detail_list"},
    {"", "p_rpt_pf_goods_psi_list"},
    {"", "p_rpt_pf_profit_by_goods_list"},
    {"", "p_rpt_pf_profit_by_supplier_list"},
    {"", "p_rpt_pf_profit_by_customer_list"},
    {"", "p_rpt_pf_profit_by_salesman_list"},
    {"", "p_rpt_pf_profit_by_brand_list"},
    {"", "p_rpt_pf_goods_best_sellers_list"},
    {"", "p_rpt_pf_goods_unsalable_list"},
    {"", "p_purchase_list"},
    {"", "p_purchase_v2_list"},
    {"", "p_unaudit_apply_list"},
    {"", "p_unaudit_bill_type_list"},
    {"", "p_customer_receivable_detail_list"},
    {"CreatePShopRetailSaleList", "p_shop_retailsale_list"},
    {"", "p_shop_receive_list"},
    {"", "p_shop_return_list"},
    {"", "p_shop_moveout_list"},
    {"", "p_shop_movein_list"},
    {"", "p_shop_fee_list"},
    {"", "p_rpt_shop_vip_sum_list"},
    {"", "p_rpt_retail_income_v2_list"},
    {"", "p_goods_overview_retail_vip_detail_list"},
    {"", "p_goods_overview_pfsum_list"},
    {"CreatePPfGoodsOverviewSalesCustomerDetailList", "p_pfgoods_overview_sales_customer_detail_list"},
    {"CreatePRptPurchaseTrackList", "p_rpt_purchase_track_make p_rpt_purchase_track_list"},
    {"CreatePRptPurchaseOrderList", "p_rpt_purchase_order_make p_rpt_purchase_order_list"},
    {"CreatePRptPurchaseInboundList", "p_rpt_purchase_inbound_make p_rpt_purchase_inbound_list"},
    {"CreatePRptPurchaseOutboundReturnList",
     "p_rpt_purchase_outbound_return_make p_rpt_purchase_outbound_return_list"},
    {"", "p_rpt_sale_distribute_track_list"},
    {"CreatePRptSaleDistributeList",
     "p_rpt_sale_distribute_make p_rpt_sale_distribute_list"},
    {"CreatePRptSaleOutboundList",
     "p_rpt_sale_outbound_make p_rpt_sale_outbound_list"},
    {"", "p_rpt_sale_stock_list"},
    {"CreatePRptSaleInboundReturnList",
     "p_rpt_sale_inbound_return_make p_rpt_sale_inbound_return_list"},
    {"", "p_rpt_order_list"},
    {"CreatePRptPfGoodsOverviewList", "p_rpt_pfgoods_overview_list"},
    {"", "p_rpt_goods_retailsales_rank_list"},
    {"", "p_rpt_goods_retailsales_details_list"},
    {"", "p_shop_saletarget"},
    {"", "p_rpt_retailsales_receipt_details_list"},
    {"", "p_rpt_retailsales_bill_list"},
    {"", "p_rpt_one_goods_purch_detail_list"},
    {"CreatePPfCustomerReturnDataList", "p_rpt_pfcustomer_return_data_list"},
    {"CreatePRptPfCustomerImpressionList", "p_rpt_pfcustomer_impression_list"},
    {"", "p_rpt_warehouse_zk_list"},
    {"", "p_accounts_list"},
    {"", "p_update_accounting_sorting"},
    {"", "p_update_accounting_delivery"},
    {"", "p_update_accounting_pureceipt"},
    {"", "p_warehouse_balance_list"},
    {"", "p_shop_balance_list"},
    {"", "p_rpt_skc_shouqing_list"},
    {"", "p_rpt_nonout_customer_list"},
    {"", "p_rpt_retail_zrxszz_list"},
    {"", "p_rpt_retail_ztxszd_list"},
    {"", "p_rpt_goods_pf_rank_list"},
    {"", "p_saleorder_list"},
    {"", "p_mode_list"},
    {"", "p_customer_address_list"},
    {"CreateFUserJson", "f_user_roles_json f_user_shops_json"},
    // The size rows of the line reports; they call it only when they run.
    {"", "p_col_data_from_size"},
    {"", "p_custom_dpprice_setting_list"},
};

// SQL Server resolves the names in a view when the view is created, so a view that selects from
// another has to stand after it, or its CREATE fails and ends the run. Keep the detail views ahead
// of the main ones: v_customer_tags and v_customer_tag_names before v_customer, v_shop_managers
// and v_shop_clerks before v_shop. The entries run left to right, then down.
constexpr Entry kViewOrder[] = {
    {"", "v_user_roles"}, {"", "v_user_shops"},
    {"", "v_supplier"},   {"", "v_user"},
    {"", "v_brand"},      {"", "v_warehouse"},
    {"", "v_salesman"},   {"CreateVCustomerTags", "v_customer_tags v_customer_tag_names"},
    {"", "v_customer"},   {"CreateVShopStaffs", "v_shop_managers v_shop_clerks"},
    {"", "v_shop"},       {"", "v_goods_base_size_group"},
    {"", "v_goods"},
};

// Gives one Creator per entry, in table order. The result owns copies of all names, so it does not
// depend on the string_views of the table.
std::vector<Creator> MakeCreators(std::span<const Entry> entries) {
    std::vector<Creator> creators;
    for (const Entry& e : entries) {
        Creator c;
        // Reading with >> skips any run of blanks, so extra ones between names or at the end yield
        // no empty object. "f_user_roles_json f_user_shops_json" becomes two objects.
        std::istringstream names{std::string(e.objects)};
        for (std::string name; names >> name;)
            c.objects.push_back(name);
        // front() needs at least one object, so an entry without a creator name must not have an
        // empty object list. For an entry with several objects and no name, the first object would
        // decide: "p_rpt_sale_outbound_make p_rpt_sale_outbound_list" would become
        // CreatePRptSaleOutboundMake.
        c.name = e.creator.empty() ? CreatorName(c.objects.front()) : std::string(e.creator);
        creators.push_back(std::move(c));
    }
    return creators;
}

}  // namespace

// Joins the parts between underscores, each with its first letter raised, behind "Create":
// "p_customer_v2_list" gives CreatePCustomerV2List. The other letters keep their case, so
// "pkx_GetSupplyAccount" gives CreatePkxGetSupplyAccount. Underscores leave no trace, hence the
// object name cannot be recovered from the result. An empty object gives just "Create".
std::string CreatorName(std::string_view object) {
    std::string name = "Create";
    bool word_start = true;
    for (const char ch : object) {
        if (ch == '_') {
            // Several underscores in a row only set the flag again, so they count as one break.
            word_start = true;
            continue;
        }
        // The cast to unsigned char is required because toupper is undefined for negative values,
        // which a plain char can hold. A digit passes through unchanged but still uses up the word
        // start: "_635820" adds 635820.
        name += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        word_start = false;
    }
    return name;
}

const std::vector<Creator>& FuncCreationOrder() {
    // Built once, on the first call, and safe to reach from several threads at that moment. The
    // reference stays valid until the program ends.
    static const std::vector<Creator> order = MakeCreators(kFuncOrder);
    return order;
}

const std::vector<Creator>& ViewCreationOrder() {
    // Kept apart from the list of FuncCreationOrder, so a caller can run or drop the views on
    // their own with RunCreators or DropCreated.
    static const std::vector<Creator> order = MakeCreators(kViewOrder);
    return order;
}

const std::vector<std::string>& PatchOrder() {
    // Unlike the two tables above, these are bare step names with no objects behind them, so
    // RunCreators cannot take this list. The names are written in full and do not pass through
    // CreatorName. The sequence begins with CreateAppPatch and ends with CreateRenoticePatch; a
    // new patch belongs after those whose changes it builds on.
    static const std::vector<std::string> order = {
        "CreateAppPatch",
        "CreatePrintSettingPatch",
        "CreateMorvayBasePatch",
        "CreateGoodsPatch",
        "CreateCustomerPatch",
        "CreateSupplyPatch",
        "CreateReceiptPatch",
        "CreatePaymentPatch",
        "CreateReceivableFeePatch",
        "CreateUserPatch",
        "CreateVnCheckPatch",
        "CreateCustomerReturnNoticePatch",
        "CreateSalesmanPatch",
        "CreatePfSalesmanPatch",
        "CreateSaleOutboundPatch",
        "CreateSaleInboundReturnPatch",
        "CreateSaleDistributePatch",
        "CreateBillAttachmentPatch",
        "CreateRenoticePatch",
    };
    return order;
}

}  // namespace tools::initdb
