/*
 * Answers questions about one customer's account, mostly by calling database procedures and
 * picking amounts out of their first result set. IsOldGeneration chooses between the objects of
 * the two ERP generations, and a config switch chooses between the ERP's receivable procedures and
 * our own. GetCustomerReceivableInfo joins the parts: an opening balance, the movement by bill
 * type sorted into buckets, and a closing balance, each read from the database by itself. No state
 * is kept between calls.
 */
#include "services/customer_account.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "services/account_util.h"
#include "services/local_time.h"
#include "zucommon/util/text.h"
#include "zucommon/util/uuid.h"

namespace services {
namespace {

using common::dbutil::Param;
using common::dbutil::Rows;
using common::dbutil::Session;
using common::dbutil::Value;

bool IsOldGeneration() {
    return !common::dbutil::IsVersionMq();
}

// Both sides of an id comparison must pass through here, so that "C01 " matches "c01"; only ASCII
// letters are folded.
std::string TrimLower(std::string_view text) {
    return common::dbutil::ToLowerAscii(zucommon::util::TrimBlanks(text));
}

// The ERP account procedures answer with one row per account member; the customer's own row is
// the one whose id matches, blanks and case aside.
double ErpReceivable(Session& db, std::string_view customer_id, std::string_view end_date) {
    const char* proc = IsOldGeneration() ? "p_GetCustomerAccount" : "pn_GetCustomerAccount";
    const auto result = db.Call(
        proc,
        {{"Customer_ID", Value(customer_id)}, {"EndDate", Value(end_date)}, {"AutoGetSaveDate", Value(1)}});
    const Rows& rows = result.First();
    // A single row is taken as the customer's without looking at its id. The search below matters
    // only when several members come back.
    if (rows.size() == 1) return AmountCell(rows, 0, "ysamount");
    const std::string wanted = TrimLower(customer_id);
    const int id_col = rows.FindColumn("customer_id");
    // A missing id column gives a negative index, so the loop never starts and the result is 0,
    // the same as when no row matches.
    for (size_t i = 0; id_col >= 0 && i < rows.size(); ++i) {
        const auto cell = rows.At(i, static_cast<size_t>(id_col));
        if (cell && TrimLower(*cell) == wanted) return AmountCell(rows, i, "ysamount");
    }
    return 0;
}

double OwnReceivable(Session& db, std::string_view customer_id, std::string_view end_date) {
    const std::string proc = common::dbutil::FullFuncName(
        IsOldGeneration() ? "p_customer_receivable_money_635820" : "p_customer_receivable_money");
    const auto result = db.Call(proc, {{"customer_id", Value(customer_id)}, {"end_date", Value(end_date)}});
    const Rows& rows = result.First();
    // Zero rows or several rows both count as 0; there is no search by id here as in
    // ErpReceivable.
    return rows.size() == 1 ? AmountCell(rows, 0, "amount") : 0;
}

// Both branches answer with the columns type and amount, which GetCustomerMovementByType reads by
// name, so a change to one select has to be made in the other.
Rows MovementByType(Session& db, std::string_view customer_id, std::string_view begin_date,
                    std::string_view end_date) {
    if (IsOldGeneration()) {
        // Bill dates count by day: a bill of the end day is in, whatever its time.
        return db.Query(
            "select [type], sum(amount) amount from vCustomerAccount where Customer_ID = ? and BillDate >= ? "
            "and BillDate < dateadd(day, 1, cast(? as datetime)) group by [type]",
            customer_id, begin_date, end_date);
    }
    // The ERP procedure fills a work table of ours; it lives on the transaction's connection only.
    const std::string table = "##" + zucommon::util::NewUUID(true);
    // A ## table is visible to other connections, so its name carries a fresh id to keep parallel
    // calls apart. Fill, read and drop all go through this one transaction.
    auto tx = db.Begin();
    FillCustomerHappenTable(*tx, table, customer_id, begin_date, end_date);
    // The sums are fetched into rows before the drop, since the table cannot be read after it.
    Rows rows = tx->Query("select [type], sum(amount) amount from " + table + " group by [type]");
    common::dbutil::DropWorkTable(*tx, table);
    tx->Commit();
    return rows;
}

}  // namespace

zucommon::util::JsonArray CustomerOpnModes(int64_t selector) {
    std::vector<std::string_view> modes;
    switch (selector) {
        case 1:
            modes = {kModeOwnShop, kModeCounter};
            break;
        case 2:
            modes = {kModeFranchise, kModeAgent};
            break;
        // Selector 3 is 1 and 2 together, and 4 is 2 and 5 together; a new mode has to be added to
        // each list it belongs to.
        case 3:
            modes = {kModeOwnShop, kModeCounter, kModeFranchise, kModeAgent};
            break;
        case 4:
            modes = {kModeFranchise, kModeAgent, kModeWholesale};
            break;
        case 5:
            modes = {kModeWholesale};
            break;
        default:
            modes = {kModeOwnShop, kModeCounter, kModeFranchise, kModeAgent, kModeWholesale};
            break;
    }
    zucommon::util::JsonArray out;
    for (const std::string_view mode : modes) {
        zucommon::util::JsonObject item;
        item["id"] = mode;
        item["name"] = mode;
        out.push_back(std::move(item));
    }
    return out;
}

std::string GetCustomerOpnMode(Session& db, std::string_view customer_id) {
    return db.QueryScalar("select top 1 Mathod from Customer where Customer_ID = ?", customer_id)
        .value_or(std::string());
}

// The count comes back as text, so anything other than "0" means a match. An unknown customer
// counts 0 and is therefore not self-run.
bool IsSelfCustomer(Session& db, std::string_view customer_id) {
    return db.QueryScalar("select count(*) int1 from Customer where Customer_ID = ? and Mathod in (?, ?)",
                          customer_id, kModeOwnShop, kModeCounter)
               .value_or("0") != "0";
}

// Unlike the id match in ErpReceivable, nothing is trimmed or folded, so "S1 " does not match a
// configured "S1".
bool IsSanke(std::string_view customer_id) {
    const auto& ids = common::config::ReadConfig().custom.sanke_ids;
    return std::find(ids.begin(), ids.end(), customer_id) != ids.end();
}

CustomerInfo GetCustomerInfo(Session& db, std::string_view customer_id) {
    const Rows rows = db.Query(
        "select top 1 RTRIM(Customer_ID) code,RTRIM(Abbrev) abbrev from Customer where Customer_ID = ?",
        customer_id);
    if (rows.empty())
        throw zucommon::util::Error("客户[" + zucommon::util::ShownValue(customer_id) + "]不存在");
    return {rows[0].Text("code"), rows[0].Text("abbrev")};
}

// The keys are this server's names for the ERP's columns, for example upamount becomes
// begin_amount and ysamount becomes end_amount. With no row the keys are absent rather than 0.
zucommon::util::JsonObject GetCompanyCustomerAccount(Session& db, std::string_view company_id,
                                                     std::string_view customer_id) {
    const auto result = db.Call("p_GetCompanyCustomerAccount",
                                {{"company_id", Value(company_id)}, {"customer_id", Value(customer_id)}});
    const Rows& rows = result.First();
    zucommon::util::JsonObject out;
    if (rows.empty()) return out;
    out["begin_amount"] = AmountCell(rows, 0, "upamount");
    out["current_amount"] = AmountCell(rows, 0, "currentamount");
    out["received_amount"] = AmountCell(rows, 0, "payment");
    out["sum_received_amount"] = AmountCell(rows, 0, "sumamount");
    out["end_amount"] = AmountCell(rows, 0, "ysamount");
    return out;
}

// Both conditions are needed for the given date to count: posted 0 with a date uses the current
// time, and so does posted 1 with an empty date.
double GetCustomerLastDebt(Session& db, std::string_view customer_id, std::string_view date_text,
                           int64_t posted) {
    const std::string end = posted != 0 && !date_text.empty()
                                ? std::string(date_text)
                                : LocalDateTimeText(std::chrono::system_clock::now());
    const auto result = db.Call("pn_GetCustomerAccountByPostedDate",
                                {{"Customer_ID", Value(customer_id)}, {"EndDate", Value(end)}});
    return AmountCell(result.First(), 0, "upamount");
}

// Opening and closing balances of GetCustomerReceivableInfo both come through this switch, so they
// are taken from the same source while the setting stays unchanged.
double GetCustomerReceivableMoney(Session& db, std::string_view customer_id, std::string_view end_date) {
    if (common::config::ReadConfig().custom.use_erp_receivable_fn)
        return ErpReceivable(db, customer_id, end_date);
    return OwnReceivable(db, customer_id, end_date);
}

std::vector<AccountMovement> GetCustomerMovementByType(Session& db, std::string_view customer_id,
                                                       std::string_view begin_date,
                                                       std::string_view end_date) {
    const Rows rows = MovementByType(db, customer_id, begin_date, end_date);
    std::vector<AccountMovement> out;
    const int type_col = rows.FindColumn("type");
    // Groups without a type are left out, and a result without a type column gives an empty list.
    for (size_t i = 0; type_col >= 0 && i < rows.size(); ++i) {
        const auto type = rows.At(i, static_cast<size_t>(type_col));
        if (type) out.push_back({std::string(*type), AmountCell(rows, i, "amount")});
    }
    return out;
}

// The table's name is passed as a text parameter. The caller has to read and drop the table
// through the same session, as MovementByType does.
void FillCustomerHappenTable(Session& tx, const std::string& table, std::string_view customer_id,
                             std::string_view begin_date, std::string_view end_date) {
    tx.Call("pn_GetCustomerHappenAmount", {{"customer_id", Value(customer_id)},
                                           {"StartDate", Value(begin_date)},
                                           {"EndDate", Value(end_date)},
                                           {"DataTable", Value(table)}});
}

CustomerReceivableInfo GetCustomerReceivableInfo(Session& db, std::string_view customer_id,
                                                 std::string_view begin_date, std::string_view end_date) {
    // The opening is taken at the day before the period, so bills of the begin day count as
    // movement and not twice. A period from the 1st opens at the last day of the month before.
    const std::string opening_at = begin_date.empty() ? std::string() : DayBeforeDate(begin_date);
    CustomerReceivableInfo out;
    out.opening = GetCustomerReceivableMoney(db, customer_id, opening_at);

    // Several bill types feed one field through a member pointer: 出货 100 and 批发 50 give sales 150.
    // A type not listed goes into no bucket, so opening and buckets need not add up to closing.
    static const std::map<std::string, double CustomerReceivableInfo::*, std::less<>> kBuckets = {
        {"出货", &CustomerReceivableInfo::sales},     {"批发", &CustomerReceivableInfo::sales},
        {"仓库出货", &CustomerReceivableInfo::sales}, {"配货出货", &CustomerReceivableInfo::sales},
        {"退货", &CustomerReceivableInfo::returns},   {"仓库收退货", &CustomerReceivableInfo::returns},
        {"回款", &CustomerReceivableInfo::receipts},  {"费用", &CustomerReceivableInfo::fees},
    };
    for (const AccountMovement& m : GetCustomerMovementByType(db, customer_id, begin_date, end_date))
        if (const auto it = kBuckets.find(m.type); it != kBuckets.end()) out.*(it->second) += m.amount;
    // Read at the end date from the database, not added up from the buckets above.
    out.closing = GetCustomerReceivableMoney(db, customer_id, end_date);
    return out;
}

}  // namespace services
