#include "httpsrv/openapi/post_receivable.h"

#include <cstdlib>
#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/list_reply.h"
#include "common/dbutil/names.h"
#include "httpsrv/openapi/post_bill.h"
#include "services/account_util.h"
#include "services/customer_account.h"
#include "services/data_rights.h"
#include "services/list_filters.h"
#include "services/rpt_runner.h"
#include "services/statement_pdf.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::openapi {
namespace {

using common::dbutil::Value;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// The customer or shop a ticket names must exist and not be shut out. Its operating mode.
std::string CheckOpenCustomer(common::dbutil::Session& db, const std::string& customer_id) {
    const auto rows = db.Query(
        "select rtrim(Customer_ID) id, cast(isnull(shutout, 0) as int) shutout, Mathod from dbo.Customer "
        "with (nolock) where Customer_ID = ?",
        customer_id);
    if (rows.empty()) throw Error(std::string(kOpenCustomerMissingText));
    if (rows[0].Int("shutout") == 1) throw Error(std::string(kOpenCustomerShutText));
    return rows[0].Text("Mathod");
}

JsonObject SumRow(std::string_view id, std::string_view title, double value) {
    JsonObject row;
    row["id"] = id;
    row["title"] = title;
    row["value"] = value;
    return row;
}

// The page request inside the detail's ticket: its `request` as a list request. A member of the
// wrong kind is the ticket's fault, so it fails like any other ticket that does not decode.
zucommon::model::RptQueryInput PageRequest(const JsonObject& plain) {
    zucommon::model::RptQueryInput in;
    const Json* request = plain.if_contains("request");
    try {
        if (request != nullptr) zucommon::model::BindRecord(*request, in);
    } catch (const zucommon::util::BindError& e) {
        throw Error(e.what());
    }
    return in;
}

}  // namespace

std::string_view BillListWord(std::string_view bill_type) {
    if (bill_type == "出货" || bill_type == "批发" || bill_type == "配货出货") return "outbound";
    if (bill_type == "退货") return "return";
    if (bill_type == "回款") return "receipt";
    if (bill_type == "费用") return "fee";
    return {};
}

vantoq::Reply CustomerReceivableSumGet(vantoq::Request& r, const TicketData& ticket) {
    auto& db = r.Db();
    const std::string customer_id = ticket.Text("item_id");
    const std::string mode = CheckOpenCustomer(db, customer_id);
    JsonObject data;
    data["note"] = "";
    JsonArray rows;
    if (mode == services::kModeOwnShop || mode == services::kModeCounter) {
        data["datas"] = std::move(rows);
        return vantoq::Reply::Ok(Json(std::move(data)));
    }
    const std::string begin = zucommon::util::ClientDay("begin_date", ticket.plain.if_contains("begin_date"));
    const std::string end = zucommon::util::ClientDay("end_date", ticket.plain.if_contains("end_date"));
    const std::string opening_at = begin.empty() ? std::string() : services::DayBeforeDate(begin);
    rows.push_back(
        SumRow("begin", "期初欠款", services::GetCustomerReceivableMoney(db, customer_id, opening_at)));
    // An exact decimal sum: 0.1 + 0.2 is 0.3, never 0.30000000000000004.
    services::StatementMoneySum total;
    for (const services::AccountMovement& m :
         services::GetCustomerMovementByType(db, customer_id, begin, end)) {
        JsonObject row = SumRow(m.type, m.type, m.amount);
        if (const std::string_view word = BillListWord(m.type); !word.empty())
            row["page"] = "/pages/bill/list?type=" + std::string(word) + "&title=" + m.type + "&reload=true";
        rows.push_back(std::move(row));
        total.Add(m.amount);
    }
    rows.push_back(SumRow("current", "本期应收", std::strtod(total.Text().c_str(), nullptr)));
    rows.push_back(SumRow("end", "期末欠款", services::GetCustomerReceivableMoney(db, customer_id, end)));
    data["datas"] = std::move(rows);
    return vantoq::Reply::Ok(Json(std::move(data)));
}

vantoq::Reply CustomerReceivableDetailList(vantoq::Request& r, const TicketData& ticket) {
    zucommon::model::RptQueryInput in = PageRequest(ticket.plain);
    services::ReadFilterDays(in.Filter,
                             services::FilterDefs(services::CustomerReceivableDetailListFilters()));
    // The filter's keys are read as the report lists read their text filters: a value with no
    // text form is the empty text.
    const std::string customer_id =
        zucommon::util::ClientLooseText("customer_id", in.Filter.if_contains("customer_id"));
    if (customer_id.empty()) throw Error(std::string(kInvalidTicketText));
    auto& db = r.Db();
    CheckOpenCustomer(db, customer_id);

    services::RptQueryCall call;
    call.user_id = std::string(kOpenApiReportUser);
    call.api_name = "customer_receivable_detail.list";
    call.procedure = "p_customer_receivable_detail_list";
    call.own_arguments = true;
    call.timeout_seconds = services::RptCommandTimeout();
    // Every open-API run has the same owner: a run is the caller's only when its table holds
    // no other customer's bills.
    call.owns_run = [customer_id](common::dbutil::Session& s, const std::string& table) {
        return !s.QueryScalar("select top 1 1 from " + table + " where isnull(customer_id, '') <> ?",
                              customer_id);
    };
    // The filters the mini-program sends, each as text under its own key; the bill kind goes as
    // the account's type word.
    for (const services::FilterDecl& f : services::FiltersNamed(
             services::CustomerReceivableDetailListFilters(),
             {"keywords", "customer_id", "bill_begin", "bill_end", "bill_type", "goods_code"})) {
        const std::string key = services::FilterRequestKey(f);
        std::string value = zucommon::util::ClientLooseText(key, in.Filter.if_contains(key));
        if (f.param == "bill_type") value = std::string(ShortBillTypeWord(value));
        call.extra_args.push_back({"@" + f.param + " = ?", Value(std::move(value))});
    }
    call.extra_args.push_back({"@erp_version = ?", Value(common::dbutil::GetErpVersion())});
    call.rows_body = true;
    return vantoq::RunReply(services::MssqlCommonRptQueryList(db, in, call));
}

}  // namespace httpsrv::openapi
