// The lists of the warehouse purchase receipts and returns: two entries of the first-generation
// list that share their columns and filters.

#include "httpsrv/vantoq/httppost/post_purchase_inbound.h"
#include "httpsrv/vantoq/httppost/post_purchase_outbound_return.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/list_filters.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Builds the twelve columns both lists share. Only two titles differ, such as 收货仓库 and 收货数量 for
// receipts against 退货仓库 and 退货数量 for returns, while the ids stay the same.
services::RptFieldMap Columns(std::string_view warehouse_title, std::string_view quantity_title) {
    return BillListColumns({{"code", "单据编号", 120},
                            {"warehouse_name", warehouse_title, 120},
                            {"supplier_name", "供应商名称", 120},
                            {"bill_date", "业务日期", 120},
                            {"quantity", quantity_title, 120},
                            {"amount", "结算金额", 120},
                            {"state", "已审核", 90},
                            {"created_at", "创建日期", 120},
                            {"purchase_code", "采购单号", 120},
                            {"remark", "备注"},
                            {"cuser_code", "制单人编号", 110},
                            {"cuser_name", "制单人姓名", 110}});
}

// Takes a partly filled definition by value, sets what both lists have in common and returns it.
// The fields assigned here override whatever the caller put in them. In amount only two members
// are assigned, so the permission ids and money fields given by each list survive.
services::ListDef PurchaseBillList(services::ListDef def) {
    // Eleven of the twelve columns are shown by default; amount is the one left out.
    def.default_items = {"code",       "warehouse_name", "supplier_name", "state",
                         "bill_date",  "quantity",       "created_at",    "purchase_code",
                         "cuser_code", "cuser_name",     "remark"};
    def.mode = services::ListMode::kFirstGeneration;
    def.malformed_tag_is_none = true;
    def.period = services::ListPeriod::kBill;
    // The amount column is named here instead of among the defaults, next to the permission ids in
    // the same struct, with quantity as the item it follows.
    def.amount.items = {"amount"};
    def.amount.items_after = "quantity";
    return def;
}

// Its page columns go beyond the visible ones, with codes, audit time, print count and paid_money.
// As paid_money is sent with the page although it has no column, it is listed as a money field
// beside amount. Any further money value added to the page columns belongs in that list too. The
// amount total carries a true flag that the quantity total does not.
const services::ListDef& ReceiptList() {
    static const services::ListDef def = PurchaseBillList({
        .api_name = "purchase_inbound.list",
        .procedure = "p_purchase_inbound_list",
        .perm_id = "",
        .columns = Columns("收货仓库", "收货数量"),
        .filters = services::PurchaseInboundListFilters(),
        .page_columns = {"rptid",          "id",
                         "ordidx",         "code",
                         "state",          "purchase_code",
                         "warehouse_code", "warehouse_name",
                         "supplier_code",  "supplier_name",
                         "bill_date",      "created_at",
                         "audit_time",     "quantity",
                         "amount",         "state_code",
                         "state_text",     "print_times",
                         "remark",         "cuser_code",
                         "cuser_name",     "paid_money"},
        .amount = {.perm_ids = {"purchase_inbound_list"}, .money_fields = {"amount", "paid_money"}},
        .totals = {{"quantity", "sum(quantity)", false}, {"amount", "sum(amount)", true}},
        .totals_zero_when_empty = true,
        .grid =
            services::ListGrid{
                .allow_sorting = true, .sort_by_remote = true, .sorted = services::ListGrid::Sorted::kAsSent},
        .first_page_only = {"columns"},
    });
    return def;
}

// A smaller definition than the receipts: it sets no totals, grid or first-page rule, so those
// keep the defaults of ListDef. Its page has no paid_money, which leaves amount as the only money
// field.
const services::ListDef& ReturnList() {
    static const services::ListDef def = PurchaseBillList({
        .api_name = "purchase_outbound_return.list",
        .procedure = "p_purchase_outbound_return_list",
        .perm_id = "",
        .columns = Columns("退货仓库", "退货数量"),
        .filters = services::PurchaseOutboundReturnListFilters(),
        .page_columns = {"rptid", "id", "code", "ordidx", "state", "purchase_code", "warehouse_name",
                         "supplier_name", "bill_date", "created_at", "quantity", "amount", "remark",
                         "cuser_code", "cuser_name"},
        .amount = {.perm_ids = {"purchase_outbound_return_list"}, .money_fields = {"amount"}},
    });
    return def;
}

}  // namespace

Reply PurchaseInboundList(Request& r) {
    return ListReply(r, ReceiptList());
}

Reply PurchaseOutboundReturnList(Request& r) {
    return ListReply(r, ReturnList());
}

}  // namespace httpsrv::vantoq::httppost
