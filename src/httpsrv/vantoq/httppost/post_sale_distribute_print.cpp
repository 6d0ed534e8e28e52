// Print data of a distribution bill: its header, the goods lines in the form of the print type,
// totals and debts, rendered through the "sale_distribute" print setting and template.

#include <cmath>
#include <string>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/post_sale_distribute.h"
#include "httpsrv/vantoq/httppost/post_sale_outbound.h"
#include "httpsrv/vantoq/httppost/sql/sale_distribute_print_header.h"
#include "services/bill_print_lines.h"
#include "services/bill_texts.h"
#include "services/customer_account.h"
#include "services/price_payway.h"
#include "services/print_data.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = ::common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonObject;

constexpr std::string_view kPrintSettingId = "sale_distribute";

double Number(const JsonObject& o, std::string_view key) {
    const auto it = o.find(key);
    if (it == o.end()) return 0;
    if (it->value().is_double()) return it->value().get_double();
    if (it->value().is_int64()) return static_cast<double>(it->value().get_int64());
    if (it->value().is_uint64()) return static_cast<double>(it->value().get_uint64());
    return 0;
}

// Money in cents, so that sums and differences are exact.
long long Cents(double v) {
    return std::llround(v * 100);
}
double FromCents(long long c) {
    return static_cast<double>(c) / 100;
}

std::string HeaderSql() {
    const bool abbrev = ::common::config::ReadConfig().custom.customer_abbrev_as_name;
    const std::string audit = dbutil::IsVersion635() ? "a.PostedDate" : "a.PostedTime";
    return dbutil::ParseTplSql(sql::kSaleDistributePrintHeader.raw,
                               {{"CustomerName", abbrev ? "c.abbrev" : "c.name"}, {"AuditTime", audit}});
}

}  // namespace

Reply SaleDistributePrintData(Request& r) {
    const auto in = r.Bind<zucommon::model::PrintData>();
    auto& db = r.Db();
    const auto setting = services::ReadBillPrintSetting(db, kPrintSettingId, in);

    const auto header = dbutil::BaseSQLRows2JsonArray(db.Query(HeaderSql(), in.ID));
    if (header.empty() || !header[0].is_object()) throw Error(std::string(services::kBillNotFound));
    JsonObject data = header[0].as_object();
    const auto id_it = data.find("id");
    if (id_it == data.end() || !id_it->value().is_string() || id_it->value().as_string() != in.ID)
        throw Error(std::string(services::kBillNotFound));
    const std::string customer(data["customer_id"].is_string() ? data["customer_id"].as_string().c_str()
                                                               : "");
    const bool self_shop = Number(data, "is_self_shop") == 1 ||
                           (data["is_self_shop"].is_string() && data["is_self_shop"].as_string() == "1");
    data["receivable_money"] = self_shop ? 0.0 : services::GetCustomerReceivableMoney(db, customer, "");

    const std::string f = services::GetGoodsUnitPriceFieldBase(db, customer, "BalancePriceType");
    if (f.empty()) throw Error("客户[" + zucommon::util::ShownValue(customer) + "]不存在");
    const services::BillLineTables lines{"SortingGoods", "SortingDetail", "SortingID", "SortingGoodsID"};
    services::FillBillPrintLines(db, lines, in.ID, f, setting.print_type, in.NonGroup, data);

    const auto totals = services::ReadBillPrintTotals(db, lines, in.ID, f);
    const double amount = totals.amount;
    data["bill_quantity"] = totals.quantity;
    data["bill_amount"] = amount;
    data["bill_unit_amount"] = totals.unit_amount;

    const long long bill_debt = self_shop ? 0
                                          : Cents(amount) - Cents(Number(data, "received_money")) -
                                                Cents(Number(data, "change_money"));
    data["bill_debt"] = FromCents(bill_debt);
    data["total_debt"] = 0;
    data["last_debt"] = 0;
    if (!self_shop) {
        const bool is_company = zucommon::model::ExtraFlag(in.Extra, "isCompany");
        if (is_company) {
            const std::string company(data["company_id"].is_string() ? data["company_id"].as_string().c_str()
                                                                     : "");
            const JsonObject account = services::GetCompanyCustomerAccount(db, company, customer);
            const double end = Number(account, "end_amount");
            data["total_debt"] = end;
            data["receivable_money"] = end;
        } else if (dbutil::IsVersionMq()) {
            const std::string audit(data["audit_time"].is_string() ? data["audit_time"].as_string().c_str()
                                                                   : "");
            const double last = services::GetCustomerLastDebt(db, customer, audit,
                                                              static_cast<int64_t>(Number(data, "state")));
            data["last_debt"] = last;
            const double total = FromCents(Cents(last) + bill_debt);
            data["total_debt"] = total;
            data["receivable_money"] = total;
        } else {
            const double total = Number(data, "receivable_money");
            data["total_debt"] = total;
            data["last_debt"] = FromCents(Cents(total) - bill_debt);
        }
    }
    data["state_text"] = Number(data, "state") == 1 ? "" : "未审核";
    return Reply::Ok(services::CommonPrintData(db, kPrintSettingId, data, in));
}

}  // namespace httpsrv::vantoq::httppost
