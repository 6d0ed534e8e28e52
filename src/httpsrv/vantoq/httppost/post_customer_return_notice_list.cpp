#include <set>
#include <string>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/post_customer_return_notice.h"
#include "services/data_rights.h"
#include "services/list_def.h"
#include "services/list_ui.h"
#include "services/permission.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

namespace {

using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonObject;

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
        std::string id(def["field"].as_string());
        m.emplace(std::move(id), std::move(def));
    }
    auto remark = Column("remark", "备注", 0);
    remark["minimumWidth"] = 150;
    remark["cwmode"] = "lastColumnFill";
    m.emplace("remark", std::move(remark));
    return m;
}

// The columns of the procedure's page: what a client may ask for as output fields.
const std::set<std::string, std::less<>>& NoticePageColumns() {
    static const std::set<std::string, std::less<>> columns = {
        "rptid",         "id",           "ordidx",         "code",          "state",      "warehouse_code",
        "warehouse_name", "customer_code", "customer_name", "salesman_name", "bill_date",  "created_at",
        "quantity",      "amount",       "state_code",     "state_text",    "outbound_mode", "remark"};
    return columns;
}

const services::ListDef& NoticeList(bool money) {
    static const auto make = [](bool with_amount) {
        services::ListDef def;
        def.api_name = "customer_return_notice.list";
        def.procedure = "p_customer_return_notice_list";
        def.columns = NoticeColumns();
        def.default_items = {"code", "warehouse_code", "warehouse_name", "customer_code", "customer_name",
                             "salesman_name", "bill_date", "quantity"};
        if (with_amount) def.default_items.push_back("amount");
        if (!with_amount) def.hidden_items = {"amount"};
        for (const char* id : {"state_text", "outbound_mode", "remark"})
            def.default_items.emplace_back(id);
        for (const char* key : {"keywords", "code", "warehouse_id", "customer_id", "salesman_id", "return_mode_id"})
            def.filters.push_back({key});
        def.filters.push_back({"state", "int"});
        for (const char* key : {"created_begin", "created_end", "bill_begin", "bill_end"})
            def.filters.push_back({key});
        def.bill_list = true;
        return def;
    };
    static const services::ListDef with_amount = make(true), without_amount = make(false);
    return money ? with_amount : without_amount;
}

}  // namespace

Reply CustomerReturnNoticeList(Request& r) {
    auto in = r.Bind<zucommon::model::RptQueryInput>();
    services::RptCheckOutFields(in.OutFields,
                                [](const std::string& field) { return NoticePageColumns().contains(field); });
    auto& db = r.Db();
    const std::string& user = r.UserID();
    const bool money = r.Has(kNoticeListModule, services::rule::kShowAmount);

    const services::ListDef& def = NoticeList(money);
    services::RptQueryCall call = services::ListCall(def, in, user);
    // The procedure takes neither a whole filter nor `extra`: both are accepted and left out, and
    // the period rule always applies.
    call.honour_one_filter = false;
    call.pass_extra_json = false;
    call.extra_args.push_back(
        {common::config::ReadConfig().custom.customer_abbrev_as_name ? "@customer_abbrev_as_name=1"
                                                                      : "@customer_abbrev_as_name=0"});
    const bool reset = services::RptStartsNewQuery(in, call);
    if (reset) services::ApplyBillDateRange(in.Filter, db, user);
    auto res = services::MssqlCommonRptQueryList(db, in, call);

    if (!money)
        for (Json& row : res.rows)
            if (row.is_object()) row.as_object().erase("amount");
    JsonObject extra = std::move(res.extra);
    if (!reset) {
        extra.erase("columns");
        extra.erase("rptcount");
        return Reply::Ok(res.rows, extra);
    }
    if (!in.NoColumns) {
        extra["showSn"] = true;
        extra["fixedLeftColumns"] = 2;
        extra["fixedLeftColumnsSm"] = 2;
    }
    const auto sums = db.Query("select sum(quantity) int1, sum(amount) float1 from " + res.table);
    JsonObject total;
    total["quantity"] = sums.empty() ? 0 : sums[0].Int("int1");
    if (money) total["amount"] = sums.empty() ? 0.0 : sums[0].Double("float1");
    extra["total"] = std::move(total);
    return Reply::Ok(res.rows, extra);
}

}  // namespace httpsrv::vantoq::httppost
