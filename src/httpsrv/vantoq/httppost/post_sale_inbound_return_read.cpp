// The read and the print data of a customer return receipt.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "httpsrv/vantoq/httppost/post_sale_inbound_return.h"
#include "httpsrv/vantoq/httppost/sql/sale_inbound_return_get_header.h"
#include "httpsrv/vantoq/httppost/sql/sale_inbound_return_goods.h"
#include "httpsrv/vantoq/httppost/sql/sale_inbound_return_print_header.h"
#include "httpsrv/vantoq/httppost/sql/sale_inbound_return_size_rows.h"
#include "services/bill_attachment.h"
#include "services/bill_kind.h"
#include "services/bill_print_lines.h"
#include "services/bill_texts.h"
#include "services/customer_account.h"
#include "services/customer_return.h"
#include "services/option_setting.h"
#include "services/pay_lines.h"
#include "services/price_payway.h"
#include "services/print_data.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"
#include "zucommon/util/uuid.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// The result is an owned string, so it stays valid after the viewed text is gone.
std::string Trim(std::string_view s) {
    return std::string(zucommon::util::TrimBlanks(s));
}

// A missing key yields a reference to one shared null, so callers can chain casts without testing
// for presence. Otherwise the reference points into `o` and holds only until that member is erased
// or the object changes.
const Json& Member(const JsonObject& o, std::string_view key) {
    static const Json null;
    const Json* v = o.if_contains(key);
    return v != nullptr ? *v : null;
}

// Money in cents: the debts are sums and differences of two-decimal amounts, kept exact.
int64_t Cents(const Json& v) {
    // A value that does not cast counts as 0, so a null refund simply drops out of a debt.
    // Rounding matters: 1.15 * 100 is slightly below 115 in binary, and plain truncation would
    // give 114 cents.
    const auto d = zucommon::util::TryCastFloat64(v);
    return d ? std::llround(*d * 100) : 0;
}
// Halves round away from zero, so a return printed with negative money gets the same cents as the
// positive one, with the sign turned.
int64_t Cents(double d) {
    return std::llround(d * 100);
}
// Dividing is the last step, after all sums are done in whole cents: 3950 becomes 39.5.
double Money(int64_t cents) {
    return static_cast<double>(cents) / 100;
}

// The goods lines the ERP generation keeps: PuReceiptGoods on 635, the staging tables otherwise.
struct Lines {
    // These names are spliced into statement text, because a table or column cannot be a bound
    // parameter. They must come from LinesOfVersion and not from a request.
    std::string goods, detail, key;
};
// The three names are chosen together; a key column of one generation does not fit the tables of
// the other.
Lines LinesOfVersion() {
    if (dbutil::IsVersion635()) return {"PuReceiptGoods", "PuReceiptDetail", "PuReceiptGoodsID"};
    return {"PuReceiptSSGoods", "PuReceiptSSDetail", "PuReceiptSSGoodsID"};
}

// The prefix `##` makes a global temporary table in SQL Server, visible to other connections too,
// so each name needs its own UUID to keep two requests from meeting in one table.
std::string TempName() {
    return "##" + zucommon::util::NewUUID(true);
}

// The bill's colour x size rows by size: one row per detail row and size of the goods' class, with
// the line key, goods, prices, colour and the size's name and quantity.
JsonArray SizeRows(dbutil::Session& tx, std::string_view bill_id, const Lines& l,
                   const std::string& unit_price) {
    // Two work tables pass the data along: `rows` takes the detail rows as the bill stores them,
    // and `cols` takes the same data with one row for each size.
    const std::string rows = TempName(), cols = TempName();
    // The price expression and the names are put into the template as text, while the bill id is
    // bound as a parameter.
    tx.Exec(dbutil::ParseTplSql(sql::kSaleInboundReturnSizeRows.raw, {{"UnitPrice", unit_price},
                                                                      {"Rows", rows},
                                                                      {"Goods", l.goods},
                                                                      {"Detail", l.detail},
                                                                      {"Key", l.key}}),
            bill_id);
    dbutil::ExecColDataFromSize(tx, rows, cols);
    dbutil::DropWorkTableQuietly(tx, rows);
    // The order number is the part of FieldName after its first character, cast to a number so
    // that 10 sorts after 2. The left join keeps a size that has no DictSize row; it gets 0 and
    // comes first within its colour.
    const auto out = dbutil::BaseSQLRows2JsonArray(
        tx.Query("select a.*,isnull(cast(substring(s.FieldName,2,10) as int),0) size_ordidx from " + cols +
                 " a left join DictSize s on s.Size_Class=a.size_group_id and s.[size]=a.[size] order by a." +
                 l.key + ",a.color_name,size_ordidx"));
    // This table can go only now, since the query above reads it.
    dbutil::DropWorkTableQuietly(tx, cols);
    return out;
}

}  // namespace

// Builds the reply in steps: the header row becomes the base object, then payments, goods lines
// with their size cells, the size tables of the classes used and, on request, the debts are added
// to it. The ERP generation decides which tables and which audit time column are read.
Reply SaleInboundReturnGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const std::string id = Trim(in.ID);
    const bool out_all = zucommon::model::ExtraFlag(in.Extra, "out_all");
    const bool company = zucommon::model::ExtraFlag(in.Extra, "isCompany");
    auto& db = r.Db();
    const bool old_erp = dbutil::IsVersion635();
    const bool abbrev = common::config::ReadConfig().custom.customer_abbrev_as_name;
    const auto head = dbutil::BaseSQLRows2JsonArray(
        db.Query(dbutil::ParseTplSql(sql::kSaleInboundReturnGetHeader.raw,
                                     {{"CustomerName", abbrev ? "c.abbrev" : "c.Customer_Na"},
                                      {"AuditTime", old_erp ? "a.PostedDate" : "a.PostedTime"}}),
                 id));
    // A row with an empty id is treated like no row at all, so the lines below can rely on a real
    // bill.
    if (head.empty() || zucommon::util::CastString(Member(head[0].as_object(), "id")).empty())
        throw Error(std::string(services::kBillNotFound));
    // A copy is taken because the header is changed and extended from here on.
    JsonObject bill = head[0].as_object();
    const Lines l = LinesOfVersion();
    const int64_t state = zucommon::util::TryCastInt64(Member(bill, "state")).value_or(0);
    const std::string customer = zucommon::util::CastString(Member(bill, "customer_id"));
    const std::string company_id = zucommon::util::CastString(Member(bill, "company_id"));
    const std::string price_field = services::GetGoodsUnitPriceFieldByBatchForV(db, customer);

    // Payments: the posted refunds of an audited bill, else what the bill was saved with.
    const std::string stored_pay = zucommon::util::CastString(Member(bill, "pay_datas"));
    // The stored text is taken out first, and both branches below put the key back as decoded data
    // or null, so the raw text does not reach the client.
    bill.erase("pay_datas");
    if (state == 1) {
        bill["pay_datas"] = services::BillPayDatas(db, services::kPureceiptPayRows, id, true);
    } else {
        // Parsing with an error code keeps a malformed text from throwing. Empty text, broken JSON
        // and JSON that is not an array, such as {}, all give null, and the bill can still be
        // read.
        boost::system::error_code ec;
        Json pay = stored_pay.empty() ? Json() : boost::json::parse(stored_pay, ec);
        bill["pay_datas"] = (!ec && pay.is_array()) ? pay : Json();
    }

    // Goods lines: each line with the cells of its own detail rows.
    {
        // One transaction serves the whole block, so the work tables are made, read and dropped on
        // the same session.
        auto tx = db.Begin();
        // A customer without a price field still gets the column, typed but null, so the shape of
        // a line stays the same. A real field name is quoted because it becomes part of the
        // statement.
        const std::string unit =
            price_field.empty() ? "cast(null as decimal(18,2))" : "v." + dbutil::QuoteIdent(price_field);
        const JsonArray cells = SizeRows(*tx, id, l, "g.BalancePrice");
        const auto goods = dbutil::BaseSQLRows2JsonArray(
            tx->Query(dbutil::ParseTplSql(sql::kSaleInboundReturnGoods.raw,
                                          {{"Key", l.key}, {"UnitPrice", unit}, {"Goods", l.goods}}),
                      id));
        JsonArray detail;
        // Size classes are collected once each, in the order in which the lines first use them;
        // `sizes` keeps that order.
        std::vector<std::string> classes;
        std::string key_name = l.key;
        // Cells are looked up by lower-case names, as with colorid below, so the key column is
        // lowered too: PuReceiptGoodsID becomes pureceiptgoodsid. The cast to unsigned char is
        // needed because tolower is undefined for negative values.
        for (char& ch : key_name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (const Json& gj : goods) {
            JsonObject line = gj.as_object();
            const std::string key = zucommon::util::CastString(Member(line, "line_key"));
            JsonArray rows;
            // Each line scans all cells and keeps those with its own key, so the work grows with
            // lines times cells. A line without cells gets an empty detail list.
            for (const Json& cj : cells) {
                const JsonObject& c = cj.as_object();
                if (zucommon::util::CastString(Member(c, key_name)) != key) continue;
                JsonObject cell;
                cell["color_id"] = Trim(zucommon::util::CastString(Member(c, "colorid")));
                cell["color_name"] = Member(c, "color_name");
                // The size text serves as both id and name; the cells carry no separate size id.
                cell["size_id"] = Member(c, "size");
                cell["size_name"] = Member(c, "size");
                cell["quantity"] = Member(c, "quantity");
                cell["size_ordidx"] = Member(c, "size_ordidx");
                rows.push_back(std::move(cell));
            }
            // The key was needed only to match cells to this line and is not part of the reply.
            line.erase("line_key");
            line["detail"] = std::move(rows);
            const std::string cls = zucommon::util::CastString(Member(line, "size_group_id"));
            if (std::find(classes.begin(), classes.end(), cls) == classes.end()) classes.push_back(cls);
            detail.push_back(std::move(line));
        }
        bill["size_count"] = dbutil::GetSizeCount(*tx);
        JsonArray sizes;
        for (const std::string& cls : classes) {
            JsonArray names;
            // The names use the same order expression as size_ordidx in SizeRows, so the columns
            // of a class line up with the cells.
            for (const auto& row : tx->Query("select [size] from DictSize where Size_Class=? order by "
                                             "isnull(cast(substring(FieldName,2,10) as int),0)",
                                             cls))
                names.push_back(Json(row.Text("size")));
            JsonObject e;
            e["id"] = cls;
            e["sizes"] = std::move(names);
            sizes.push_back(std::move(e));
        }
        bill["sizes"] = std::move(sizes);
        bill["detail"] = std::move(detail);
        // The transaction only read data and made work tables, so there is nothing to commit.
        tx->Rollback();
    }

    if (out_all) {
        // Totals are summed from the goods lines rather than from the size cells, and isnull turns
        // a bill without lines into 0.
        const auto sums =
            db.Query("select isnull(sum(Quantity),0) q,isnull(sum(BalancePrice*Quantity),0) a from " +
                         l.goods + " where PuReceiptID=?",
                     id);
        const int64_t quantity = sums.empty() ? 0 : sums[0].Int("q");
        const int64_t amount = sums.empty() ? 0 : Cents(sums[0].Double("a"));
        // What is still owed to the customer for this return, in cents. With an amount of 100.00,
        // 60.00 paid and 0.50 rounded off, it is 10000 - 6000 - 50 = 3950, or 39.50.
        const int64_t debt = amount - Cents(Member(bill, "paid_money")) - Cents(Member(bill, "change_money"));
        bill["bill_quantity"] = quantity;
        bill["bill_amount"] = Money(amount);
        bill["bill_debt"] = Money(debt);
        bill["bill_money"] = Money(amount + Cents(Member(bill, "express_money")));
        // The company account replaces both the total and the receivable figure; this branch sets
        // no last_debt.
        if (company) {
            const JsonObject account = services::GetCompanyCustomerAccount(db, company_id, customer);
            const double end = Money(Cents(Member(account, "end_amount")));
            bill["total_debt"] = end;
            bill["receivable_money"] = end;
        } else if (dbutil::IsVersionMq()) {
            // A return lowers what the customer owes, so the debt is subtracted: 500.00 before and
            // 39.50 for this bill leave 460.50.
            const int64_t last = Cents(services::GetCustomerLastDebt(
                db, customer, zucommon::util::CastString(Member(bill, "audit_time")), state));
            bill["last_debt"] = Money(last);
            bill["total_debt"] = Money(last - debt);
        } else {
            // Here the current receivable is the starting point and the earlier debt is worked out
            // backwards: 460.50 now plus 39.50 gives 500.00 before.
            const int64_t money = Cents(services::GetCustomerReceivableMoney(db, customer, ""));
            bill["last_debt"] = Money(debt + money);
            bill["total_debt"] = Money(money);
        }
        bill["state_text"] = state == 1 ? "" : "未审核";
        bill["extra_infos"] = JsonArray();
    }
    // Attachments are added whether or not out_all was asked for.
    bill["attachments"] =
        services::GetBillAttachments(db, services::GetBillKind("sale_inbound_return").attachment_type, id);
    return Reply::Ok(bill);
}

namespace {

// The shortest plain decimal text that reads back as `v` ("1234.5", "100").
std::string PlainNumber(double v) {
    // If no decimal text can be made, "0" is printed instead.
    return zucommon::util::DecimalText(v).value_or("0");
}

}  // namespace

// Fills one object with header, lines, totals and debts and hands it to CommonPrintData. The
// chosen sign must run through all of them, or the printed lines, amounts and debt would disagree.
Reply SaleInboundReturnPrintData(Request& r) {
    const auto req = r.Bind<zucommon::model::PrintData>();
    auto& db = r.Db();
    const auto setting = services::ReadBillPrintSetting(db, "sale_inbound_return", req);
    const bool negative = services::GetOptionSettingContentBool(db, "sale_inbound_return_print_negative");
    // The sign is kept twice: as text to be spliced into the header statement and as a number for
    // the sums made here. Both must follow the same option.
    const std::string sign = negative ? "-1" : "1";
    const int s = negative ? -1 : 1;

    const bool old_erp = dbutil::IsVersion635();
    const bool abbrev = common::config::ReadConfig().custom.customer_abbrev_as_name;
    const auto head = dbutil::BaseSQLRows2JsonArray(
        db.Query(dbutil::ParseTplSql(sql::kSaleInboundReturnPrintHeader.raw,
                                     {{"CustomerName", abbrev ? "c.abbrev" : "c.name"},
                                      {"AuditTime", old_erp ? "a.PostedDate" : "a.PostedTime"},
                                      {"Sign", sign}}),
                 req.ID));
    JsonObject data;
    if (!head.empty()) data = head[0].as_object();
    const std::string customer = zucommon::util::CastString(Member(data, "customer_id"));
    const bool self_shop = zucommon::util::TryCastInt64(Member(data, "is_self_shop")).value_or(0) == 1;
    // This runs before the test for a missing bill, so it has its own guard against an empty
    // header. A self shop owes nothing and shows 0.
    if (!head.empty())
        data["receivable_money"] = self_shop ? 0.0 : services::GetCustomerReceivableMoney(db, customer, "");
    // The id is compared again as exact text, because SQL Server ignores trailing blanks in a
    // comparison and may ignore case, depending on the collation.
    if (head.empty() || zucommon::util::CastString(Member(data, "id")) != req.ID)
        throw Error(std::string(services::kBillNotFound));
    std::string field = services::GetGoodsUnitPriceFieldBase(db, customer, "BalancePriceType");
    // Without a price field of its own the customer is shown the plain UnitPrice.
    if (field.empty()) field = "UnitPrice";
    const Lines l = LinesOfVersion();
    // Returns print the line id as stored, count goods groups in every form and order the per-size
    // rows of a line by colour.
    const services::BillLineTables lines{.goods_table = l.goods,
                                         .detail_table = l.detail,
                                         .bill_id_column = "PuReceiptID",
                                         .key_column = l.key,
                                         .price_column = "BalancePrice",
                                         .trim_line_id = false,
                                         .count_line_rows = false,
                                         .size_rows_then_by = "color_name"};
    services::FillBillPrintLines(db, lines, req.ID, field, setting.print_type, req.NonGroup, data, s);

    const auto totals = services::ReadBillPrintTotals(db, lines, req.ID, field);
    const double amount = s * totals.amount;
    data["bill_quantity"] = s * totals.quantity;
    data["bill_amount"] = PlainNumber(amount);
    data["bill_unit_amount"] = s * totals.unit_amount;

    // This debt carries the print sign. With -1, an amount of -100.00, a refund of -60.00 and a
    // rounding of -0.50 give -3950 cents; `u` below turns that back into 3950 for the account
    // sums.
    const int64_t debt =
        self_shop ? 0
                  : Cents(amount) - Cents(Member(data, "paid_money")) - Cents(Member(data, "change_money"));
    data["bill_debt"] = Money(debt);
    // Both keys are set to 0 up front, so a self shop's form has them although the block below is
    // skipped.
    data["total_debt"] = 0;
    data["last_debt"] = 0;
    if (!self_shop) {
        const int64_t u = s * debt;  // the bill amount less refund and rounding, unsigned
        const bool company = zucommon::model::ExtraFlag(req.Extra, "isCompany");
        if (company) {
            const JsonObject account = services::GetCompanyCustomerAccount(
                db, zucommon::util::CastString(Member(data, "company_id")), customer);
            const double end = Money(Cents(Member(account, "end_amount")));
            data["total_debt"] = end;
            data["receivable_money"] = end;
        } else if (!old_erp && !dbutil::IsVersion820()) {
            // Starts from the debt before this bill and takes the unsigned debt off it, whatever
            // sign is printed: 500.00 - 39.50 = 460.50.
            const int64_t last = Cents(services::GetCustomerLastDebt(
                db, customer, zucommon::util::CastString(Member(data, "audit_time")),
                zucommon::util::TryCastInt64(Member(data, "state")).value_or(0)));
            data["last_debt"] = Money(last);
            data["total_debt"] = Money(last - u);
            data["receivable_money"] = Money(last - u);
            // The two sums cover posted rows of this return only, which is why the id is bound
            // twice, once for each subquery.
            const auto money = db.Query(
                "select (select isnull(sum(Amount),0) from Payment where PureceiptID=? and Posted=1) p,"
                "(select isnull(sum(Amount),0) from Charges where PureceiptID=? and Posted=1) c",
                req.ID, req.ID);
            data["receipt_amount"] = money.empty() ? 0 : money[0].Double("p");
            data["fee_amount"] = money.empty() ? 0 : money[0].Double("c");
        } else {
            // The older generations start from the current receivable and add the bill's debt back
            // to find the earlier one.
            const int64_t total = Cents(Member(data, "receivable_money"));
            data["total_debt"] = Money(total);
            data["last_debt"] = Money(total + u);
        }
    }
    return Reply::Ok(services::CommonPrintData(db, "sale_inbound_return", data, req));
}

}  // namespace httpsrv::vantoq::httppost
