/*
 * Produces a customer's account statement, either as a paged list with totals or as a PDF file.
 * The list runs a stored procedure through the shared statement code, which calls back for its
 * arguments and for Total. The file path prints a header with the balances, then either a bill
 * table or goods lines followed by payments, depending on data_type. Where the rows come from
 * depends on the ERP: one generation fills a work table by its own account procedure, the others
 * are queried directly, with return tables chosen by version.
 */
#include "httpsrv/vantoq/httppost/post_receivable_check.h"

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/sql/customer_statement_bills.h"
#include "httpsrv/vantoq/httppost/sql/customer_statement_happen_bills.h"
#include "httpsrv/vantoq/httppost/sql/customer_statement_payments.h"
#include "httpsrv/vantoq/httppost/sql/customer_statement_total.h"
#include "httpsrv/vantoq/statement_list.h"
#include "services/customer_account.h"
#include "services/statement_pdf.h"
#include "zucommon/util/uuid.h"

namespace httpsrv::vantoq::httppost {
namespace {

using zucommon::util::JsonObject;

// Display name, app page and colour of each kind of row. Total passes the first four names to its
// query as literals, so a renamed kind has to be changed there too.
constexpr StatementKindUi kKinds[] = {
    {"销售出货", "/client_sale_outbound_detail", "#FF7F50"},
    {"销售退货", "/client_sale_inbound_return_detail", "#8B4513"},
    {"收款单", "/client_receipt_detail", "#2a9d8f"},
    {"应收费用", "/client_receivable_fee_detail", "#20B2AA"},
    {"零售费用", "/shop_fee_detail", "#20B2AA"},
};

// Supplied as lead_args of the list, with the version as a bound value.
std::vector<services::RptProcArg> ErpVersionArg(const services::ListArgsFor&) {
    return {{"@erp_version = ?", common::dbutil::Value(common::dbutil::GetErpVersion())}};
}

// Stops a run that names no customer before the procedure is called. The setting is written into
// the argument text as 1 or 0, so no value is bound.
std::vector<services::RptProcArg> NewRunArgs(const services::ListArgsFor& a) {
    RequireFilterText(a.in, "customer_id", kReceivableCheckNoCustomer);
    return {{common::config::ReadConfig().custom.customer_abbrev_as_name ? "@customer_abbrev_as_name=1"
                                                                         : "@customer_abbrev_as_name=0"}};
}

const services::ListDef& List() {
    static const services::ListDef def = StatementListDef({
        .api_name = "receivable_check.list",
        .procedure = "p_receivable_check_list",
        .columns_json = kCustomerStatementColumns,
        .filters = {{"customer_id"}, {"date_begin", "date"}, {"date_end", "date"}},
        .page_columns = {"rptid", "ordidx", "bill_type", "bill_id", "bill_date", "related_unit_code",
                         "related_unit_name", "quantity", "amount"},
        .lead_args = ErpVersionArg,
        .new_run_args = NewRunArgs,
    });
    return def;
}

// Retail fees are listed but count in no sum.
JsonObject Total(common::dbutil::Session& db, const zucommon::model::RptQueryInput& in,
                 const std::string& table) {
    // A table name cannot be a bound parameter, so it is put into the template text, while the
    // four kind names are bound in the order the query expects.
    const auto rows =
        db.Query(common::dbutil::ParseTplSql(sql::kCustomerStatementTotal.raw, {{"Table", table}}),
                 "销售出货", "销售退货", "收款单", "应收费用");
    const std::string customer = FilterText(in, "customer_id");
    JsonObject total;
    total["quantity"] = rows.empty() ? 0 : rows[0].Int("quantity");
    // Without a begin date there is no opening balance, and the key is left out instead of being
    // sent as zero. The closing balance is written in either case.
    if (const auto begin = FilterDay(in, "date_begin", 1))
        total["begin_amount"] = services::GetCustomerReceivableMoney(db, customer, *begin);
    total["end_amount"] =
        services::GetCustomerReceivableMoney(db, customer, FilterDay(in, "date_end", 0).value_or(""));
    // With no row the sums are sent as zero, so these keys are present in every reply.
    for (const char* key : {"sale_amount", "received_amount", "fee_amount"})
        total[key] = rows.empty() ? 0.0 : rows[0].Double(key);
    total["ui"] = StatementUi(kKinds);
    return total;
}

// The ERP generation with its own account procedure gathers the bills into a work table; each
// kind of bill is then joined for its salesman, operator and entry time.
struct HappenKind {
    // The value in the work table's type column that selects the rows this entry fills.
    std::string_view type;
    std::string_view table;
    // Column of the joined table that is matched with the work table's BillID.
    std::string_view key;
    std::string_view item;  // empty: the procedure's own
    bool salesman;
};
// Delivery appears twice, for sales and for warehouse transfers; the type test keeps the two
// apart. The salesman flag is set only where the Saleman column is to be read, and the first five
// entries replace the item text.
constexpr HappenKind kHappenKinds[] = {
    {"出货", "Delivery", "DeliveryID", "销售出货", true},
    {"退货", "Pureceipt", "PureceiptID", "销售退货", true},
    {"回款", "Payment", "Payment_No", "收款单", true},
    {"费用", "Charges", "Charge_No", "应收费用", true},
    {"零售费用", "ChargesEx", "Charge_No", "零售费用", false},
    {"仓库调出", "Delivery", "DeliveryID", "", true},
    {"调出", "ShopTout", "ShopToutID", "", false},
    {"采购退货", "PuReturn", "PuReturnID", "", false},
    {"核销", "vn_Check", "CheckID", "", false},
};

// Gathers the bills in a work table, turns the signs, adds three columns, fills them kind by kind
// and reads the result. It all runs in one transaction on one session, and each step relies on the
// one before.
std::vector<services::StatementBill> HappenBills(common::dbutil::Session& db,
                                                 const StatementFileRequest& in) {
    // A ## table is visible to other sessions, so each call needs its own name or two statements
    // made at once would collide.
    const std::string table = "##" + zucommon::util::NewUUID(true);
    auto tx = db.Begin();
    services::FillCustomerHappenTable(*tx, table, in.party_id, in.begin_date, in.end_date);
    // ReceiveType carries the direction: with -1, a quantity of 5 and an amount of 200 become -5
    // and -200. This must run exactly once, as a second pass would turn them back.
    tx->Exec("update " + table + " set quantity = ReceiveType * quantity, amount = ReceiveType * amount");
    // The default is needed because the table already holds rows and the columns allow no null.
    // Rows that match no bill below keep the blank.
    for (const char* column : {"salesman", "cuserid", "created_at"})
        tx->Exec("alter table " + table + " add " + column + " varchar(100) not null default ''");
    for (const HappenKind& k : kHappenKinds) {
        // Style 120 cut to 16 characters gives year, month, day, hour and minute without the
        // seconds. A missing operator or time becomes blank, as the columns refuse null.
        std::string set =
            "cuserid = isnull(a.Operator, ''), created_at = isnull(convert(char(16), a.Input_Date, 120), '')";
        if (!k.item.empty()) set += ", item = ?";
        if (k.salesman) set += ", salesman = isnull(a.Saleman, '')";
        // The item placeholder, if there is one, stands in the set part and so comes before the
        // type; the two Exec calls below bind in that order.
        const std::string sql = "update t set " + set + " from " + table + " t inner join " +
                                std::string(k.table) + " a on a." + std::string(k.key) +
                                " = t.BillID where t.[type] = ?";
        if (k.item.empty())
            tx->Exec(sql, k.type);
        else
            tx->Exec(sql, k.item, k.type);
    }
    const auto rows =
        tx->Query(common::dbutil::ParseTplSql(sql::kCustomerStatementHappenBills.raw, {{"Table", table}}));
    auto bills = services::StatementBillsFromRows(rows);
    // Dropped only after the rows have been turned into bills. A global temporary table would
    // otherwise stay until its session ends.
    common::dbutil::DropWorkTable(*tx, table);
    tx->Commit();
    return bills;
}

// Shared by the bill query and the payment query, so both cover the same customer and period. The
// values are bound by name, and these names have to match those in the SQL.
common::dbutil::SqlArgs PeriodArgs(const StatementFileRequest& in) {
    return {{"customer_id", common::dbutil::Value(in.party_id)},
            {"begin_date", common::dbutil::Value(in.begin_date)},
            {"end_date", common::dbutil::Value(in.end_date)}};
}

// The work table route takes over completely when IsMq31 holds. Otherwise only the table of return
// lines varies: version 635 reads PuReceiptGoods, any other PuReceiptSSGoods.
std::vector<services::StatementBill> Bills(common::dbutil::Session& db, const StatementFileRequest& in) {
    if (common::dbutil::IsMq31(db)) return HappenBills(db, in);
    const std::string sql = common::dbutil::ParseTplSql(
        sql::kCustomerStatementBills.raw,
        {{"ReturnGoods", common::dbutil::GetErpVersion() == "635" ? "PuReceiptGoods" : "PuReceiptSSGoods"}});
    return services::StatementBillsFromRows(common::dbutil::QueryArgs(db, sql, PeriodArgs(in)));
}

// The customer's sales and returns with their goods and size lines; the return tables follow the
// ERP generation.
services::StatementGoods Goods(common::dbutil::Session& db, const StatementFileRequest& in) {
    // The line table, the size table and the key that joins them must come from the same
    // generation, so one flag decides all three. For 635 they are PuReceiptGoods, PuReceiptDetail
    // and PuReceiptGoodsID.
    const bool old_returns = common::dbutil::GetErpVersion() == "635";
    services::StatementGoods goods{
        .party = &services::kCustomerStatement,
        .sources = {{"销售出货", "Delivery", "DeliveryGoods", "DeliveryDetail", "DeliveryID",
                     "DeliveryGoodsID", "Delivery_Date", "UnitPrice", "", false, "出货"},
                    {"销售退货", "Pureceipt", old_returns ? "PuReceiptGoods" : "PuReceiptSSGoods",
                     old_returns ? "PuReceiptDetail" : "PuReceiptSSDetail", "PureceiptID",
                     old_returns ? "PuReceiptGoodsID" : "PuReceiptSSGoodsID", "Receipt_Date", "BalancePrice",
                     "a.[Type] = 3", true, "退货"}},
        .party_column = "Customer_ID",
        .party_id = in.party_id,
        .begin_date = in.begin_date,
        .end_date = in.end_date,
        .channel = common::config::ReadConfig().custom.receivable_check_detail_pdf_show_abbrev,
    };
    // For this generation the caller also gets a way to fill the happen table. The lambda holds a
    // reference to the request, so the returned goods must not outlive it; WriteStatementFile
    // keeps both within one call.
    if (common::dbutil::IsMq31(db))
        goods.happen = [&in](common::dbutil::Session& tx, const std::string& table) {
            services::FillCustomerHappenTable(tx, table, in.party_id, in.begin_date, in.end_date);
        };
    return goods;
}

// The title words of the summary, the detail and the size-across statement.
constexpr std::string_view kTitleWords[] = {"客户对账单", "客户对账明细", "客户对账明细尺码横排"};

// Builds the whole document in print order: header first, then the tables. The balances come from
// one account query for the same customer and period as the rows.
services::StatementFile WriteStatementFile(common::dbutil::Session& db, const StatementFileRequest& in) {
    // Used directly as an index into three titles, so data_type has to be 0, 1 or 2 by the time it
    // arrives here.
    const std::string_view word = kTitleWords[in.data_type];
    services::StatementPdf pdf(in.maker);
    const auto customer = services::GetCustomerInfo(db, in.party_id);
    const auto account = services::GetCustomerReceivableInfo(db, in.party_id, in.begin_date, in.end_date);
    pdf.Header({.title = common::config::ReadConfig().httpServer.corp_abbrev + std::string(word),
                .party_line = "客户:" + customer.Code + " " + customer.Abbrev,
                .begin_date = in.begin_date,
                .end_date = in.end_date,
                .balances = {{"期初欠款", account.opening},
                             {"销售金额", account.sales},
                             {"退货金额", account.returns},
                             {"付款金额", account.receipts},
                             {"费用金额", account.fees},
                             {"期末欠款", account.closing}}});
    if (in.data_type == 0) {
        // The opening balance goes to the table along with the bills, and it is the same figure
        // the header shows.
        services::WriteStatementBillTable(pdf, services::kCustomerStatement, account.opening, Bills(db, in));
    } else {
        const services::StatementGoods goods = Goods(db, in);
        if (in.data_type == 1)
            services::WriteStatementLineTable(pdf, db, goods);
        else
            services::WriteStatementSizeAcrossTable(pdf, db, goods);
        // Written for both detail layouts, since Goods covers only sales and returns. The summary
        // gets no separate payment table.
        services::WriteStatementPayTable(
            pdf, services::kCustomerStatement, goods.channel,
            common::dbutil::QueryArgs(db, sql::kCustomerStatementPayments, PeriodArgs(in)));
    }
    return pdf.Save(StatementFileName(in, word));
}

}  // namespace

// Total is passed as a function because it needs the table of the finished run, which the shared
// code hands to it.
Reply ReceivableCheckList(Request& r) {
    return StatementListReply(r, List(), Total);
}

// The request is checked before any query for the statement is made; if no file is wanted, the
// reply is null and nothing is written.
Reply ReceivableCheckCreateFile(Request& r) {
    const StatementFileRequest in = StatementFileFor(r, r.Bind<CustomerStatementFileBody>());
    if (!StatementFileWanted(in)) return Reply::Null();
    return StatementFileReply(WriteStatementFile(r.Db(), in));
}

}  // namespace httpsrv::vantoq::httppost
