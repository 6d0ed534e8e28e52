/*
 * Registers the wholesale grid reports in two groups. The first holds three line reports made from
 * one shared SQL body, plus a tracking list; the second holds the sales, ranking and customer
 * lists that follow the grid blocks. For the line reports, a table of template variables tells the
 * shared body which header, goods and detail tables to read and which columns hold the key, date,
 * price and mode.
 */
#include "tools/initdb/app/wholesale_grid_reports.h"

#include "services/list_filters.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterWholesaleGridReportObjects(Registry& registry) {
    // The three line reports are one body over the kind's tables. Each is a short list procedure
    // and the procedure that makes a new query's run (LineMake), with the same parameters.
    registry.AddFragments("sale_line_report_blocks");
    // LineFixed is a condition added to the query as it stands, so it has to start with "and" and
    // use the alias a. Here it keeps types 1 and 2 only. LineOutbound is set for this report
    // alone, as LineReturn and LineDistribute are for the other two.
    registry.AddMadeReport("p_rpt_sale_outbound", services::RptSaleOutboundListFilters(),
                           {{"LineHeader", "Delivery"},
                            {"LineBillId", "DeliveryID"},
                            {"LineGoods", "DeliveryGoods"},
                            {"LineDetail", "DeliveryDetail"},
                            {"LineGoodsKey", "DeliveryGoodsID"},
                            {"LineDate", "Delivery_Date"},
                            {"LinePrice", "UnitPrice"},
                            {"LineMode", "[Mode]"},
                            {"LineFixed", "and a.[Type] in (1, 2)"},
                            {"LineOutbound", "1"}});
    // Returns take their price from BalancePrice and their mode from PriceType, where the outbound
    // report uses UnitPrice and [Mode]. The fixed condition narrows the receipts to type 3.
    registry.AddMadeReport("p_rpt_sale_inbound_return", services::RptSaleInboundReturnListFilters(),
                           {{"LineHeader", "PuReceipt"},
                            {"LineBillId", "PuReceiptID"},
                            {"LineGoods", "PuReceiptGoods"},
                            {"LineDetail", "PuReceiptDetail"},
                            {"LineGoodsKey", "PuReceiptGoodsID"},
                            {"LineDate", "Receipt_Date"},
                            {"LinePrice", "BalancePrice"},
                            {"LineMode", "PriceType"},
                            {"LineFixed", "and a.[Type] = 3"},
                            {"LineReturn", "1"}});
    // There is no LineFixed entry here, so this table adds no type condition. [Type] serves as the
    // mode column instead.
    registry.AddMadeReport("p_rpt_sale_distribute", services::RptSaleDistributeListFilters(),
                           {{"LineHeader", "Sorting"},
                            {"LineBillId", "SortingID"},
                            {"LineGoods", "SortingGoods"},
                            {"LineDetail", "SortingDetail"},
                            {"LineGoodsKey", "SortingGoodsID"},
                            {"LineDate", "Sorting_Date"},
                            {"LinePrice", "UnitPrice"},
                            {"LineMode", "[Type]"},
                            {"LineDistribute", "1"}});
    registry.AddProcedure("p_rpt_sale_distribute_track_list")
        .FilteredBy(services::RptSaleDistributeTrackListFilters());
    registry.AddFragments("sales_grid_blocks");
    registry.AddProcedure("p_rpt_pfsalesdetail_goods_list")
        .FilteredBy(services::RptPfsalesdetailGoodsListFilters());
    registry.AddProcedure("p_rpt_pfsalessum_customer_list")
        .FilteredBy(services::RptPfsalessumCustomerListFilters());
    registry.AddProcedure("p_rpt_pfsalessum_goods_list")
        .FilteredBy(services::RptPfsalessumGoodsListFilters());
    // This list and the two customer lists at the end are registered without a filter set, unlike
    // the other lists in this function.
    registry.AddProcedure("p_rpt_pfgoods_overview_list");
    registry.AddProcedure("p_rpt_goods_pf_rank_list").FilteredBy(services::RptGoodsPfRankListFilters());
    registry.AddProcedure("p_rpt_pfcustomer_impression_list");
    registry.AddProcedure("p_rpt_pfcustomer_return_data_list");
}

}  // namespace tools::initdb::app
