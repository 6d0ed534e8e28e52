#include "httpsrv/vantoq/httppost/report/purchase_account_reports.h"

#include <string>

#include "services/goods_preview.h"
#include "services/list_filters.h"
#include "services/rpt_runner.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

using services::FilterDecl;
using services::ReportDef;
using services::RptFieldDef;
using services::RptPagedTotal;

ReportDef Base(const std::string& stem, std::vector<FilterDecl> filters) {
    ReportDef def;
    def.list.api_name = stem + ".list";
    def.list.procedure = "p_" + stem + "_list";
    def.list.filters = std::move(filters);
    def.module = stem;
    def.paged.on = true;
    return def;
}

// The purchase analyses and details: the filters their procedures declare, from the same
// declarations the installer writes them by; no ERP version; the period from date_type; the items,
// the period and the registration on a new run only; no column definitions; the net quantity and
// amount as totals.
ReportDef Purchase(const std::string& stem, std::vector<FilterDecl> filters) {
    ReportDef def = Base(stem, std::move(filters));
    def.list.erp_version = false;
    def.dates = services::ReportDates::kBillDates;
    def.paged.reset_only = true;
    def.paged.register_after_items = true;
    def.paged.totals = {{"sum(quantity)", "int1", "quantity"}, {"sum(amount)", "float1", "amount"}};
    return def;
}

// Each bill row of the purchase bill lists carries the goods of its bill.
void ReceiptBillGoods(services::ReportRunFor& run, zucommon::util::JsonArray& rows) {
    services::GoodsPreview(run.db, {"dbo.PuReceiptGoods", "PuReceiptID"}, rows,
                           services::RptCommandTimeout());
}
void ReturnBillGoods(services::ReportRunFor& run, zucommon::util::JsonArray& rows) {
    services::GoodsPreview(run.db, {"dbo.PuReturnGoods", "PuReturnID"}, rows, services::RptCommandTimeout());
}

// The purchase receipt and return bill lists: the purchase reports' protocol with the supplier
// filters and a goods preview per bill.
ReportDef PurchaseBills(const std::string& stem,
                        void (*goods)(services::ReportRunFor&, zucommon::util::JsonArray&)) {
    std::vector<FilterDecl> filters = services::PagedReportBaseFilters();
    for (const FilterDecl& f : services::PurchaseBillListFilters())
        filters.push_back(f);
    ReportDef def = Purchase(stem, std::move(filters));
    def.page_rows = goods;
    return def;
}

struct GridColumn {
    const char* field;
    const char* title;
    int width;
    bool numeric;
};

// The balance summaries: a grid of these columns, sorted by the client on them, with the sums of
// the five amount columns.
ReportDef Grid(const std::string& stem, std::vector<FilterDecl> filters,
               const std::vector<GridColumn>& columns, const std::vector<const char*>& sums) {
    ReportDef def = Base(stem, std::move(filters));
    for (const GridColumn& c : columns) {
        RptFieldDef col;
        col["field"] = c.field;
        col["title"] = c.title;
        col["fixedWidth"] = c.width;
        if (c.numeric) col["numeric"] = true;
        def.list.columns[c.field] = std::move(col);
        def.list.default_items.emplace_back(c.field);
    }
    int n = 0;
    for (const char* sum : sums)
        def.paged.totals.push_back({"sum(" + std::string(sum) + ")", "float" + std::to_string(++n), sum});
    def.paged.grid = services::ListGrid{.fixed_left = 2,
                                        .fixed_left_sm = 2,
                                        .allow_sorting = true,
                                        .sort_by_remote = true,
                                        .sorted = services::ListGrid::Sorted::kAsSent};
    return def;
}

}  // namespace

std::vector<ReportDef> PurchaseAccountReports() {
    std::vector<ReportDef> out;
    for (const char* stem :
         {"rpt_purchase_analyse", "rpt_purchase_brand_analyse", "rpt_purchase_goods_analyse",
          "rpt_purchase_brand_detail", "rpt_purchase_goods_detail"})
        out.push_back(Purchase(stem, services::PurchaseReportFilters("p_" + std::string(stem) + "_list")));
    out.push_back(PurchaseBills("rpt_purchase_inbound_bill", ReceiptBillGoods));
    out.push_back(PurchaseBills("rpt_purchase_return_bill", ReturnBillGoods));

    out.push_back(Grid("rpt_payable_sum", services::RptPayableSumListFilters(),
                       {{"supplier_code", "供应商编号", 130, false},
                        {"supplier_name", "供应商名称", 150, false},
                        {"begin_amount", "上期应付", 120, true},
                        {"current_amount", "本期应付", 120, true},
                        {"paid_amount", "本期付款", 120, true},
                        {"sum_paid_amount", "应付合计", 120, true},
                        {"end_amount", "累计应付", 120, true}},
                       {"begin_amount", "current_amount", "paid_amount", "sum_paid_amount", "end_amount"}));

    ReportDef receivable =
        Grid("rpt_receivable_sum", services::RptReceivableSumListFilters(),
             {{"customer_code", "客户编号", 130, false},
              {"customer_name", "客户名称", 150, false},
              {"begin_amount", "上期应收", 120, true},
              {"current_amount", "本期应收", 120, true},
              {"received_amount", "本期回款", 120, true},
              {"sum_received_amount", "应收合计", 120, true},
              {"end_amount", "累计应收", 120, true},
              {"nonaccess_days", "未拿货天数", 120, true},
              {"nonreceipt_days", "未回款天数", 120, true}},
             {"begin_amount", "current_amount", "received_amount", "sum_received_amount", "end_amount"});
    receivable.list.customer_abbrev_arg = true;
    out.push_back(std::move(receivable));
    return out;
}

}  // namespace httpsrv::vantoq::httppost::report
