/*
 * Builds the supplier account statement as a paged list with totals and as a PDF file. The list
 * runs through the shared statement list code, which gets a list definition and the Total
 * function. The file path reads the supplier and the account figures, writes the header, then
 * either one bill table or the goods lines followed by a payment table. The Chinese bill type
 * words recur in the display table, the total query and the goods sources, so a changed word has
 * to be changed in each.
 */
#include "httpsrv/vantoq/httppost/post_payable_check.h"

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/sql/supplier_statement_bills.h"
#include "httpsrv/vantoq/httppost/sql/supplier_statement_payments.h"
#include "httpsrv/vantoq/httppost/sql/supplier_statement_total.h"
#include "httpsrv/vantoq/statement_list.h"
#include "services/statement_pdf.h"
#include "services/supplier_account.h"

namespace httpsrv::vantoq::httppost {
namespace {

using zucommon::util::JsonObject;

// Each entry ties a bill type word to a client page and a colour, and goes out with the totals.
// Receipts share one colour and returns another, for shop bills as well.
constexpr StatementKindUi kKinds[] = {
    {"采购收货", "/client_purchase_inbound_detail", "#FF7F50"},
    {"采购退货", "/client_purchase_outbound_return_detail", "#8B4513"},
    {"店铺采购收货", "/client_shop_purchase_inbound_detail", "#FF7F50"},
    {"店铺采购退货", "/client_shop_purchase_outbound_return_detail", "#8B4513"},
    {"付款单", "/client_payment_detail", "#2a9d8f"},
    {"应付费用", "/client_payable_fee_detail", "#20B2AA"},
};

// Insists on supplier_id, with the text for a missing parameter, and adds no procedure arguments
// of its own.
std::vector<services::RptProcArg> NewRunArgs(const services::ListArgsFor& a) {
    RequireFilterText(a.in, "supplier_id", kPayableCheckNoSupplier);
    return {};
}

// The definition is built on the first call and kept, so the returned reference stays valid
// between requests.
const services::ListDef& List() {
    static const services::ListDef def = StatementListDef({
        .api_name = "payable_check.list",
        .procedure = "p_payable_check_list",
        .columns_json = R"([
            {"title":"单据编号","field":"code"},
            {"title":"供应商名称","field":"supplier_name"},
            {"title":"仓库名称","field":"warehouse_name"},
            {"title":"单据类型","field":"bill_type"},
            {"title":"业务日期","field":"bill_date"},
            {"title":"金额","field":"amount"}])",
        .filters = {{"supplier_id"}, {"date_begin", "date"}, {"date_end", "date"}},
        .page_columns = {"rptid", "ordidx", "bill_type", "bill_id", "bill_date", "related_unit_code",
                         "related_unit_name", "quantity", "amount"},
        .new_run_args = NewRunArgs,
    });
    return def;
}

// The payable balance of a supplier for a day. `key` serves as the column alias in the SQL and as
// the name read back, so it must be a fixed word from the code, never client text. No row counts
// as 0.
double Payable(common::dbutil::Session& db, const std::string& supplier, const std::string& day,
               const char* key) {
    const auto rows =
        db.Query("select " + common::dbutil::FullFuncName("f_get_supplier_payable_money") + "(?,?) " + key,
                 supplier, day);
    return rows.empty() ? 0.0 : rows[0].Double(key);
}

// The shop purchase bills count in the quantity and the balances, not in the purchase amount.
JsonObject Total(common::dbutil::Session& db, const zucommon::model::RptQueryInput& in,
                 const std::string& table) {
    // The table name is filled into the template, while the four words are bound by position, so
    // their order must follow the marks in the SQL.
    const auto rows =
        db.Query(common::dbutil::ParseTplSql(sql::kSupplierStatementTotal.raw, {{"Table", table}}),
                 "采购收货", "采购退货", "付款单", "应付费用");
    const std::string supplier = FilterText(in, "supplier_id");
    JsonObject total;
    total["quantity"] = rows.empty() ? 0 : rows[0].Int("quantity");
    // begin_amount appears only when a begin date was given. end_amount is present either way,
    // with an empty day passed when there is no end date.
    if (const auto begin = FilterDay(in, "date_begin", 1))
        total["begin_amount"] = Payable(db, supplier, *begin, "begin_amount");
    total["end_amount"] = Payable(db, supplier, FilterDay(in, "date_end", 0).value_or(""), "end_amount");
    // The three sums fall back to 0 when the query gives no row, so the client finds the keys in
    // each reply.
    for (const char* key : {"purchase_amount", "paid_amount", "fee_amount"})
        total[key] = rows.empty() ? 0.0 : rows[0].Double(key);
    total["ui"] = StatementUi(kKinds);
    return total;
}

// The supplier's purchase bills with their goods and size lines, returns against the supplier.
const std::vector<services::StatementGoodsSource>& GoodsSources() {
    // The values are matched to the struct by position and nearly all are text, so two swapped
    // ones would still compile. Each entry gives the type word, the bill, goods and size tables,
    // the key columns, the date and price columns, an extra condition on the bill and the return
    // flag.
    static const std::vector<services::StatementGoodsSource> sources = {
        {"采购收货", "Pureceipt", "PureceiptGoods", "PuReceiptDetail", "PureceiptID", "PureceiptGoodsID",
         "Receipt_Date", "UnitPrice", "a.[Type] = 1", false},
        {"采购退货", "PuReturn", "PuReturnGoods", "PuReturnDetail", "PuReturnID", "PuReturnGoodsID",
         "Receipt_Date", "UnitPrice", "", true},
        {"店铺采购收货", "ShopTin", "ShopTinGoods", "ShopTinDetail", "ShopTinID", "ShopTinGoodsID",
         "Tin_Date", "UnitPrice", "a.[Type] = 3", false},
        {"店铺采购退货", "Dealereturn", "DealereturnGoods", "DealereturnDetail", "DealereturnID",
         "DealereturnGoodsID", "Return_Date", "UnitPrice", "a.[Type] = 2", true},
    };
    return sources;
}

// The title words of the summary, the detail and the size-across statement.
constexpr std::string_view kTitleWords[] = {"供应商对账单", "供应商对账明细", "供应商对账明细尺码横排"};

// data_type must be 0, 1 or 2 on entry, as it picks the title word by index without a check here:
// 1 gives "供应商对账明细". The same word ends up in the header title and in the file name.
services::StatementFile WriteStatementFile(common::dbutil::Session& db, const StatementFileRequest& in) {
    const std::string_view word = kTitleWords[in.data_type];
    services::StatementPdf pdf(in.maker);
    const auto supplier = services::GetSupplierInfo(db, in.party_id);
    const auto account = services::GetSupplierPayableInfo(db, in.party_id, in.begin_date, in.end_date);
    pdf.Header({.title = common::config::ReadConfig().httpServer.corp_abbrev + std::string(word),
                .party_line = "供应商:" + supplier.Code + " " + supplier.Abbrev,
                .begin_date = in.begin_date,
                .end_date = in.end_date,
                .balances = {{"期初欠款", account.opening},
                             {"采购金额", account.purchases},
                             {"付款金额", account.payments},
                             {"费用金额", account.fees},
                             {"期末欠款", account.closing}}});
    // One set of named arguments serves both the bill query of the summary and the payment query
    // of the detail statements, so the two cover the same supplier and dates.
    const common::dbutil::SqlArgs period = {{"supplier_id", common::dbutil::Value(in.party_id)},
                                            {"begin_date", common::dbutil::Value(in.begin_date)},
                                            {"end_date", common::dbutil::Value(in.end_date)}};
    // The summary is a single bill table, which is also handed the opening balance. The other two
    // types share the goods description below and differ only in how the lines are laid out.
    if (in.data_type == 0) {
        services::WriteStatementBillTable(pdf, services::kSupplierStatement, account.opening,
                                          services::StatementBillsFromRows(common::dbutil::QueryArgs(
                                              db, sql::kSupplierStatementBills, period)));
    } else {
        const services::StatementGoods goods{.party = &services::kSupplierStatement,
                                             .sources = GoodsSources(),
                                             .party_column = "Supply_No",
                                             .party_id = in.party_id,
                                             .begin_date = in.begin_date,
                                             .end_date = in.end_date};
        if (in.data_type == 1)
            services::WriteStatementLineTable(pdf, db, goods);
        else
            services::WriteStatementSizeAcrossTable(pdf, db, goods);
        // Goods lines hold purchase bills only, so payments and fees follow in a table of their
        // own for types 1 and 2.
        services::WriteStatementPayTable(
            pdf, services::kSupplierStatement, false,
            common::dbutil::QueryArgs(db, sql::kSupplierStatementPayments, period));
    }
    return pdf.Save(StatementFileName(in, word));
}

}  // namespace

// Total is passed as a function, so the shared list code can call it with the run's input and
// table.
Reply PayableCheckList(Request& r) {
    return StatementListReply(r, List(), Total);
}

// The supplier body is first turned into the request form the statement code shares. When no file
// is wanted the reply is null, and no statement data is read or file written.
Reply PayableCheckCreateFile(Request& r) {
    const StatementFileRequest in = StatementFileFor(r, r.Bind<SupplierStatementFileBody>());
    if (!StatementFileWanted(in)) return Reply::Null();
    return StatementFileReply(WriteStatementFile(r.Db(), in));
}

}  // namespace httpsrv::vantoq::httppost
