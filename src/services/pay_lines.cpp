/*
 * Turns the pay lines typed on a bill into Payment and Charges rows, and turns those rows back
 * into pay lines. Client JSON is first reduced to PayLine values that are known to write a row;
 * WritePayRows then inserts them, and posting, deleting and reading find the rows again by the
 * bill number. The PayRowsTarget ties these steps together: it picks the bill column and the
 * receipt sign, so a bill must be read with the target it was written with. The writers run
 * several statements on the session they are given, so the caller's transaction is what makes them
 * succeed or fail together.
 */
#include "services/pay_lines.h"

#include "common/dbutil/column_widths.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/text_util.h"
#include "services/bill_save.h"
#include "services/price_payway.h"
#include "services/supplier_payment.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/text.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;
using dbutil::Decimal;
using dbutil::Session;
using dbutil::Value;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// A column name cannot be bound as a parameter and is joined into the SQL text, so it is checked
// here first. The functions below that query by bill call this before their first statement, so a
// bad name changes no row.
std::string BillColumn(const PayRowsTarget& target) {
    if (!dbutil::IsSafeObjectName(target.bill_column))
        throw Error("无效的名称: " + std::string(target.bill_column));
    return std::string(target.bill_column);
}

// Received_Date / Charge_Date: the given day, or the database's date.
std::string DayValue(const PayRowValues& v, std::vector<Value>& args) {
    // The value is pushed only when the fragment is "?", which keeps placeholders and arguments
    // equal in number. The call must therefore stand where the day comes in the argument order.
    // Style 120 starts with yyyy-mm-dd, and char(10) cuts off the time.
    if (v.posting_day.empty()) return "convert(char(10),getdate(),120)";
    args.emplace_back(v.posting_day);
    return "?";
}

// The posted columns and their values (PostUser bound) of a posted row; nothing for unposted ones.
std::pair<std::string, std::string> PostedColumns(const PayRowValues& v, std::vector<Value>& args) {
    // Both texts end with a comma so that they can be spliced into the middle of a column list and
    // a value list; for an unposted row both are empty and no argument is pushed.
    if (!v.posted) return {};
    args.emplace_back(v.user_id);
    return {"Posted,PostedDate,PostUser,", "1,getdate(),?,"};
}

// A NULL in Posted counts as unposted. The text begins with " and" because it is appended to an
// existing where clause.
std::string PostedCondition(bool posted_only) {
    return posted_only ? " and isnull(Posted,0)=1" : "";
}

// Reads the column by the name "no", so a query passed here has to alias its number column that
// way.
std::vector<std::string> Numbers(const dbutil::Rows& rows) {
    std::vector<std::string> out;
    for (const auto row : rows)
        out.push_back(row.Text("no"));
    return out;
}

}  // namespace

std::optional<Decimal> PayAmountOf(const Json* v, std::string_view id) {
    // No amount is an amount of 0: the line pays nothing and is left out.
    if (zucommon::util::IsAbsent(v)) return std::nullopt;
    // A text field left blank counts as no amount and is tested before the number is read, so it
    // never reaches the error below.
    if (v->is_string() && zucommon::util::IsBlank(v->get_string())) return std::nullopt;
    const auto text = zucommon::util::ReadMoneyText(*v);
    // Anything else that is no number would leave out a payment the client meant and answer
    // success for it, so the save is refused.
    if (!text) throw Error("付款方式[" + zucommon::util::ShownValue(id) + "]的金额无效", 400);
    // The amount stays decimal text and never passes through a double here, so 0.10 is not rounded
    // on its way to the database.
    return Decimal{*text};
}

// The id is tested before the amount, so a line without an id is skipped even if its amount is
// unreadable. For example [{"id":"A","amount":0},{"id":"B","amount":"12.50"}] gives one line, B
// with 12.50.
std::vector<PayLine> PayLinesFromJson(Session& db, const Json& pay_datas) {
    std::vector<PayLine> out;
    if (!pay_datas.is_array()) return out;
    for (const Json& item : pay_datas.get_array()) {
        if (!item.is_object()) continue;
        const JsonObject& o = item.get_object();
        const Json* id = o.if_contains("id");
        // A missing id and an id that cannot be read as text both become "" and drop the line.
        const std::string name = id ? zucommon::util::TryCastString(*id).value_or("") : "";
        if (name.empty()) continue;
        const auto amount = PayAmountOf(o.if_contains("amount"), name);
        if (!amount || IsZeroMoney(amount->text)) continue;
        PayLine line{name, *amount};
        // The reserved lines become fees of a fixed item; every other id is written as the pay way.
        if (!line.IsFee()) dbutil::CheckColumnValue(db, "Payment", "Payment", Value(name), "pay_datas.id");
        out.push_back(std::move(line));
    }
    return out;
}

// The whole list is checked for non-objects before any line is read, since PayLinesFromJson would
// skip them silently. A value that is not a list passes this check and gives no lines.
std::vector<PayLine> PayLinesFromRequest(Session& db, const Json& pay_datas) {
    if (pay_datas.is_array())
        for (const Json& item : pay_datas.get_array())
            if (!item.is_object()) throw Error(zucommon::util::InvalidParamText("pay_datas"));
    return PayLinesFromJson(db, pay_datas);
}

// The lines are read only for the errors they raise; the result is dropped. What is kept is the
// full value, including lines that write no row, such as one with amount 0.
std::string PayDatasText(Session& db, const Json& pay_datas) {
    PayLinesFromRequest(db, pay_datas);
    return pay_datas.is_null() ? std::string() : zucommon::util::ToJson(pay_datas);
}

// Only an empty text stands for no value; the JSON text null is refused as not being a list. The
// error_code form of parse lets a syntax error leave as Error, like the other failures here.
Json ParseStoredPayDatas(std::string_view text) {
    if (text.empty()) return nullptr;
    boost::system::error_code ec;
    Json value = boost::json::parse(text, ec);
    if (ec) throw Error(ec.message());
    if (!value.is_array()) throw Error("pay_datas不是数组");
    return value;
}

// For kSortingPayRows, bill "P1" and remark "x" this gives "由配货单P1自动产生.x".
std::string PayRowRemark(const PayRowsTarget& target, std::string_view bill_id, std::string_view bill_remark) {
    return "由" + std::string(target.remark_title) + std::string(bill_id) + "自动产生." + std::string(bill_remark);
}

bool HasFeeLines(const std::vector<PayLine>& lines) {
    for (const PayLine& line : lines)
        if (line.IsFee()) return true;
    return false;
}

std::vector<WrittenPayRow> WritePayRows(Session& tx, const PayRowsTarget& target, const PayRowValues& v,
                                        const std::vector<PayLine>& lines) {
    const std::string bill = BillColumn(target);
    const std::string remark = PayRowRemark(target, v.bill_id, v.bill_remark);
    std::vector<WrittenPayRow> written;
    for (const PayLine& line : lines) {
        // Placeholders are positional, so args is filled in the order of the "?" marks in the
        // statement. DayValue and PostedColumns push their own values while returning their SQL
        // fragment; moving either call would shift later values into wrong columns.
        std::vector<Value> args;
        if (line.IsFee()) {
            const bool change = line.id == kPayLineChange;
            const std::string number = dbutil::GetNewBillID(tx, "F", "Charges", "Charge_No");
            args = {Value(number), Value(v.customer_id)};
            const std::string day = DayValue(v, args);
            // Money let off is stored as a negative fee: a "-change-" line of 5 writes Amount -5,
            // while an express line of 10 writes 10. BillPayDatas reverses the sign when it reads
            // the rows.
            args.emplace_back(Decimal{change ? NegatedMoney(line.amount.text) : line.amount.text});
            args.emplace_back(change ? kFeeItemChange : kFeeItemExpress);
            args.emplace_back(v.user_id);
            const auto [posted_columns, posted_values] = PostedColumns(v, args);
            for (const std::string* s : {&remark, &v.bill_id, &v.salesman, &v.company_id})
                args.emplace_back(*s);
            tx.Exec("insert into Charges(Charge_No,Customer_ID,Charge_Date,Amount,Item,Operator," + posted_columns +
                        "Input_Date,Remarks," + bill + ",Saleman,Company_ID)values(?,?," + day + ",?,?,?," +
                        posted_values + "getdate(),?,?,?,?)",
                    std::move(args));
            written.push_back({true, number});
            continue;
        }
        const std::string number = dbutil::GetNewBillID(tx, "M", "Payment", "Payment_No");
        args = {Value(number)};
        // Manual_ID is the second column of an unposted receipt, so its value must come between
        // the number and the customer. The same test on v.posted adds the column name and its "?"
        // to the statement below.
        if (!v.posted) args.emplace_back(v.bill_id);
        args.emplace_back(v.customer_id);
        args.emplace_back(v.bill_id);
        const std::string day = DayValue(v, args);
        // With receipt_sign -1 a typed 100 is stored as -100, and BillPayDatas turns it back into
        // 100.
        args.emplace_back(
            Decimal{target.receipt_sign < 0 ? NegatedMoney(line.amount.text) : line.amount.text});
        args.emplace_back(line.id);
        args.emplace_back(v.user_id);
        const auto [posted_columns, posted_values] = PostedColumns(v, args);
        for (const std::string* s : {&v.salesman, &remark, &v.company_id})
            args.emplace_back(*s);
        tx.Exec(std::string("insert into Payment(Payment_No,") + (v.posted ? "" : "Manual_ID,") + "Customer_ID," +
                    bill + ",Received_Date,Amount,Payment,Operator," + posted_columns +
                    "Input_Date,Saleman,Remarks,Company_ID)values(?," + (v.posted ? "" : "?,") + "?,?," + day +
                    ",?,?,?," + posted_values + "getdate(),?,?,?)",
                std::move(args));
        written.push_back({false, number});
    }
    return written;
}

// The selects do not look at Posted, so a row that is already posted also gets this user and the
// current time.
void PostBillPayRows(Session& tx, const PayRowsTarget& target, std::string_view bill_id, std::string_view user_id) {
    const std::string bill = BillColumn(target);
    for (const std::string& no : Numbers(tx.Query("select Payment_No no from Payment where " + bill + " = ?", bill_id)))
        tx.Exec("update Payment set Posted=1,PostUser=?,PostedDate=getdate() where Payment_No = ?", user_id, no);
    for (const std::string& no : Numbers(tx.Query("select Charge_No no from Charges where " + bill + " = ?", bill_id)))
        tx.Exec("update Charges set Posted=1,PostUser=?,PostedDate=getdate() where Charge_No = ?", user_id, no);
}

// Removes the rows whether they are posted or not; a caller that must keep posted rows has to test
// for them first.
void DeleteBillPayRows(Session& tx, const PayRowsTarget& target, std::string_view bill_id) {
    const std::string bill = BillColumn(target);
    tx.Exec("delete from Payment where " + bill + " = ?", bill_id);
    tx.Exec("delete from Charges where " + bill + " = ?", bill_id);
}

PostedPayRows GetPostedPayRows(Session& db, const PayRowsTarget& target, std::string_view bill_id) {
    const std::string bill = BillColumn(target);
    PostedPayRows out;
    // rtrim removes trailing blanks, so the numbers can be shown or compared as plain text.
    out.receipts = Numbers(db.Query("select rtrim(Payment_No) no from Payment where " + bill +
                                        " = ? and Posted=1 order by Payment_No",
                                    bill_id));
    out.fees = Numbers(
        db.Query("select rtrim(Charge_No) no from Charges where " + bill + " = ? and Posted=1 order by Charge_No",
                 bill_id));
    return out;
}

JsonArray BillPayDatas(Session& db, const PayRowsTarget& target, std::string_view bill_id, bool posted_only) {
    const std::string bill = BillColumn(target);
    const std::string posted = PostedCondition(posted_only);
    const std::string receipt = target.receipt_sign < 0 ? "-Amount" : "Amount";
    // The reverse of WritePayRows: the three selects undo the stored signs and give fees their
    // reserved ids again. union all is needed because union would drop equal rows; two receipts of
    // 50 under one pay way must sum to 100. Charges rows with another Item are left out. The seven
    // arguments follow the "?" marks from left to right.
    return dbutil::BaseSQLRows2JsonArray(db.Query(
        "select id,sum(amount) amount from (select Payment id," + receipt + " amount from Payment where " + bill +
            " = ?" + posted + " union all select ? id,-Amount amount from Charges where " + bill +
            " = ? and Item = ?" + posted + " union all select ? id,Amount amount from Charges where " + bill +
            " = ? and Item = ?" + posted + ") t group by id",
        bill_id, kPayLineChange, bill_id, kFeeItemChange, kPayLineExpress, bill_id, kFeeItemExpress));
}

std::vector<RptFieldDef> PaywayColumnDefs(const std::vector<std::string>& payways) {
    std::vector<RptFieldDef> out;
    for (const std::string& payway : payways) {
        RptFieldDef def;
        const std::string id = PaywayColumnName(payway);
        def["field"] = id;
        def["title"] = payway;
        def["fixedWidth"] = 100;
        def["numeric"] = true;
        out.push_back(std::move(def));
    }
    return out;
}

JsonObject PaywayTotals(Session& db, std::string_view table, const std::vector<std::string>& columns) {
    JsonObject totals;
    // Without columns the statement would have an empty select list, so no query is run.
    if (columns.empty()) return totals;
    std::string sql = "select ";
    for (size_t i = 0; i < columns.size(); ++i) {
        // Pay way names can hold characters that a bare identifier may not, hence the quoting. The
        // sum keeps the column's own name so that it can be looked up by it below.
        const std::string quoted = dbutil::QuoteIdent(columns[i]);
        sql += (i ? "," : "") + std::string("sum(") + quoted + ") " + quoted;
    }
    const auto rows = db.Query(sql + " from " + std::string(table));
    if (rows.empty()) return totals;
    // A sum over no rows, or over NULLs only, is NULL in SQL and is passed on as null, not as 0.
    for (const std::string& column : columns)
        totals[column] = rows[0].IsNull(column) ? Json(nullptr) : Json(rows[0].Double(column));
    return totals;
}

}  // namespace services
