/*
 * Answers the customer return notice list from a single static definition.
 * CustomerReturnNoticeList passes the request, together with that definition, to the shared
 * ListReply. The definition ties the procedure to the columns it can show, the default choice
 * among them, the filters, the totals and the permission id that goes with the amount. It is built
 * on first use and then shared by later requests, so nothing specific to one request may go into
 * it.
 */
#include <string>

#include "common/config/config.h"
#include "httpsrv/vantoq/httppost/post_customer_return_notice.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/permission.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

namespace {

// A width of 0 or less leaves "fixedWidth" out, and a column that is not numeric has no "numeric"
// key instead of a false one.
services::RptFieldDef Column(std::string_view id, std::string_view title, int width, bool numeric = false) {
    services::RptFieldDef def;
    def["field"] = id;
    def["title"] = title;
    if (width > 0) def["fixedWidth"] = width;
    if (numeric) def["numeric"] = true;
    return def;
}

services::RptFieldMap NoticeColumns() {
    services::RptFieldMap m;
    for (auto def : {Column("code", "单据编号", 120), Column("salesman_name", "销售员", 100),
                     Column("warehouse_code", "仓库编号", 100), Column("warehouse_name", "仓库名称", 120),
                     Column("customer_code", "客户编号", 100), Column("customer_name", "客户名称", 120),
                     Column("bill_date", "单据日期", 150), Column("quantity", "数量", 80, true),
                     Column("amount", "金额", 100, true), Column("state_text", "单据状态", 100),
                     Column("outbound_mode", "价格类型", 100)}) {
        // The id is copied out of def before def is moved into the map, because the key is read
        // from the very object being moved.
        std::string id(def["field"].as_string());
        m.emplace(std::move(id), std::move(def));
    }
    // Width 0 keeps "fixedWidth" out, so the remark gets a minimum of 150 and the fill mode
    // instead.
    auto remark = Column("remark", "备注", 0);
    remark["minimumWidth"] = 150;
    remark["cwmode"] = "lastColumnFill";
    m.emplace("remark", std::move(remark));
    return m;
}

const services::ListDef& NoticeList() {
    // "amount" is a known column but not a default one; it appears in the amount block beside its
    // permission id. Designated initializers must keep the member order of ListDef.
    static const services::ListDef def{
        .api_name = "customer_return_notice.list",
        .procedure = "p_customer_return_notice_list",
        .columns = NoticeColumns(),
        .default_items = {"code", "warehouse_code", "warehouse_name", "customer_code", "customer_name",
                          "salesman_name", "bill_date", "quantity", "state_text", "outbound_mode", "remark"},
        .filters = services::CustomerReturnNoticeListFilters(),
        // The procedure's page.
        .page_columns = {"rptid", "id", "ordidx", "code", "state", "warehouse_code", "warehouse_name",
                         "customer_code", "customer_name", "salesman_name", "bill_date", "created_at",
                         "quantity", "amount", "state_code", "state_text", "outbound_mode", "remark"},
        // The procedure takes neither a whole filter nor `extra`: both are accepted and left out,
        // and the period rule always applies.
        .keep_tag_on_offset_zero = true,
        .desc_only_sort = true,
        .configured_timeout = true,
        .period = services::ListPeriod::kBill,
        .client_bounds = services::ClientBounds::kReplaced,
        .customer_abbrev_arg = true,
        .amount = {.perm_ids = {std::string(kNoticeListModule)},
                   .items = {"amount"},
                   .items_after = "quantity",
                   .money_fields = {"amount"}},
        .totals = {{"quantity", "sum(quantity)", false}, {"amount", "sum(amount)", true}},
        .totals_zero_when_empty = true,
        .grid = services::ListGrid{},
        .first_page_only = {"columns", "rptcount"}};
    return def;
}

}  // namespace

Reply CustomerReturnNoticeList(Request& r) {
    return ListReply(r, NoticeList());
}

}  // namespace httpsrv::vantoq::httppost
