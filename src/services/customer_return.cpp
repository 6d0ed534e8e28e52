/*
 * Saves, deletes, reads and audits customer returns, which are PuReceipt rows of [Type] 3 with a
 * side row in sale_inbound_return. Save and audit each do their writes inside one RunBillWrite
 * call. A return saved with state 1 gets its pay rows and stock at once. Any other keeps its pay
 * data as text in the side row, and AuditCustomerReturn reads it back later through
 * ReadStoredReturn to write the pay rows, and moves the stock then.
 */
#include "services/customer_return.h"

#include "services/bill_discount.h"

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/text_util.h"
#include "common/dbutil/transaction.h"
#include "services/bill_discount.h"
#include "services/bill_kind.h"
#include "services/bill_save_log.h"
#include "services/bill_sources.h"
#include "services/customer_account.h"
#include "services/derived_bill.h"
#include "services/pay_lines.h"
#include "services/return_checks.h"
#include "services/stock_writer.h"
#include "zucommon/util/text.h"

namespace services {

namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;

std::string Trim(std::string_view s) {
    return std::string(zucommon::util::TrimBlanks(s));
}

const BillKind& Kind() {
    return GetBillKind("sale_inbound_return");
}

bool OldErp() {
    return !dbutil::IsVersionMq();
}

// The posted columns of a bill audited now; PostedTime is not kept on 635 and 820.
std::string PostedColumns() {
    return OldErp() ? "Posted,PostedDate,PostUser" : "Posted,PostedDate,PostedTime,PostUser";
}
// Has to match PostedColumns item for item: three values on the old generation, four on the later
// one. The only ? is the posting user, so a caller binds one extra value at the end.
std::string PostedValues() {
    return OldErp() ? "1,convert(char(10),getdate(),120),?" : "1,getdate(),getdate(),?";
}

// Delete and insert serve a new bill and a saved one alike, leaving one row per id; created_at is
// therefore renewed by each save. The pay_datas stored here is what a later audit turns into pay
// rows.
void WriteOwnRow(dbutil::Session& tx, std::string_view id, const ReturnHeader& h) {
    const std::string table = dbutil::FullTableName("sale_inbound_return");
    tx.Exec("delete from " + table + " where id = ?", id);
    tx.Exec("insert into " + table +
                " (id,salesman_id,balance_account_id,balance_account_name,created_at,pay_datas) values "
                "(?,?,?,?,getdate(),?)",
            id, h.salesman_id, h.balance_account_id, h.balance_account_id, h.pay_datas);
}

// An unknown warehouse gives an empty company, not an error.
std::string WarehouseCompany(dbutil::Session& tx, std::string_view warehouse) {
    return Trim(
        tx.QueryScalar("select Company_ID from Warehouse where Warehouse_No = ?", warehouse).value_or(""));
}

// The two logs are switched on separately. They get the bill id and table names, not the lines, so
// this has to run after WriteBillLines.
void WriteSaveLogs(dbutil::Session& tx, std::string_view id, std::string_view customer) {
    const auto& custom = common::config::ReadConfig().custom;
    if (!custom.sale_inbound_return_log_detail && !custom.sale_inbound_return_log_price_after_save) return;
    const BillSaveLogSpec spec{.stem = "saleinboundreturn",
                               .goods_table = PrimaryLines(Kind()).goods_table,
                               .bill_id_column = "PureceiptID",
                               .detail_columns = {"UnitPrice", "BalancePrice", "Quantity"},
                               .price_columns = {"UnitPrice", "BalancePrice", "Quantity"}};
    if (custom.sale_inbound_return_log_detail) WriteBillDetailLog(tx, spec, id, customer);
    if (custom.sale_inbound_return_log_price_after_save) WriteBillPriceLog(tx, spec, id, customer);
}

}  // namespace

std::string SaveCustomerReturn(dbutil::Db& db, const ReturnSave& save) {
    const BillKind& kind = Kind();
    const ReturnHeader& h = save.header;
    // From here on the trimmed id stands in for the header's, in the checks, the header row and
    // the pay rows alike.
    const std::string customer = Trim(h.customer_id);
    const int n = dbutil::GetSizeCount(db);
    const bool self_run = IsSelfCustomer(db, customer);
    // The warehouse and customer first, as every bill writer holds what its bill names: a return
    // never goes into a warehouse that is not there, nor stays beside a rename of it.
    const std::vector<NamedRecord> names{{NamedKind::kWarehouse, h.warehouse_id},
                                         {NamedKind::kCustomer, customer}};
    return RunBillWrite(db, save.user_id, names, [&](dbutil::Tx& tx, const FoundNames& found) {
        // The source return is held before the header is claimed. What was found is kept until
        // StoreFoundSources, because a new bill has no id yet.
        const std::vector<NamedSource> sources{{"DealereturnID", h.return_id}};
        const std::vector<std::string> found_sources = HoldNamedSources(tx, kind, sources);
        const bool add = save.id.empty();
        if (!add) {
            // The claim on the header decides: an audit beside this save finishes first or waits for it.
            ClaimUnpostedBill(tx, kind, save.id, BillOp::kSet);
        }
        // The lines are loaded into work tables once, so the checks and WriteBillLines work on the
        // same rows.
        const BillWorkTables work = LoadBillLines(tx, save.lines, n);
        SaleInboundReturnCheckRGBlacklist(tx, customer, work.goods);
        // force waives the return cycle check alone; the blacklist check before it and the
        // quantity check after it run in any case.
        if (!save.force)
            SaleInboundReturnCheckReturnCycle(tx, save.id, customer, work.detail, h.price_type, n);
        SaleInboundReturnCheckReturnqtyCannotGtNetrecvqty(tx, save.id, customer, work.detail, h.price_type,
                                                          n);

        // A new number is drawn only after the checks have passed, so a refused return does not
        // reach NewBillNumber.
        const std::string id = add ? NewBillNumber(tx, kind) : save.id;
        // An own shop or counter customer returns as 零售, any other customer as 批发.
        const std::string return_type = self_run ? "零售" : "批发";
        const bool post = h.state == 1;
        if (add) {
            const std::string input = OldErp() ? "convert(char(10),getdate(),120)" : "getdate()";
            // The type is written as a literal 3 and the input date as an expression, so neither
            // has a ?. That leaves 12 bound values, and a 13th, the posting user, when the bill is
            // posted at save.
            tx.Exec(
                "insert into PuReceipt "
                "(PuReceiptID,Warehouse_No,Customer_ID,Receipt_Date,Operator,Remark,[Type],"
                "ReturnType,PriceType,Input_Date,ReturnMode,Saleman,DealereturnID,Manual_ID" +
                    std::string(post ? "," + PostedColumns() : "") + ") values (?,?,?,?,?,?,3,?,?," + input +
                    ",?,?,?,?" + (post ? "," + PostedValues() : "") + ")",
                post
                    ? std::vector<dbutil::Value>{id, h.warehouse_id, customer, h.bill_date, save.user_id,
                                                 h.remark, return_type, h.price_type, h.return_mode_id,
                                                 h.salesman_id, h.return_id, h.manual_code, save.user_id}
                    : std::vector<dbutil::Value>{id, h.warehouse_id, customer, h.bill_date, save.user_id,
                                                 h.remark, return_type, h.price_type, h.return_mode_id,
                                                 h.salesman_id, h.return_id, h.manual_code});
        } else {
            // These 11 values follow the order of the set list below. The posting user comes next
            // if there is one, and the id is last because the where clause ends the statement.
            std::vector<dbutil::Value> args{h.warehouse_id, customer, h.bill_date,  save.user_id,
                                            h.remark,       return_type,   h.price_type, h.return_mode_id,
                                            h.salesman_id,  h.return_id,   h.manual_code};
            std::string posted;
            if (post) {
                posted = OldErp() ? ",Posted=1,PostedDate=convert(char(10),getdate(),120),PostUser=?"
                                  : ",Posted=1,PostedDate=getdate(),PostedTime=getdate(),PostUser=?";
                args.push_back(save.user_id);
            }
            args.push_back(id);
            // The [Type]=3 term keeps the update to returns, as other kinds of bill may share
            // PuReceipt.
            tx.Exec(
                "update PuReceipt set Warehouse_No=?,Customer_ID=?,Receipt_Date=?,Modi_Operator=?,"
                "Modi_OperatorTime=getdate(),Remark=?,[Type]=3,ReturnType=?,PriceType=?,Modi_Date=getdate(),"
                "ReturnMode=?,Saleman=?,DealereturnID=?,Manual_ID=?" +
                    posted + " where PuReceiptID=? and [Type]=3",
                args);
        }
        // Both calls need the bill id, which a new bill has only now, so what was held at the
        // start is stored here.
        StoreFoundCodes(tx, kind, id, found);
        StoreFoundSources(tx, kind, id, sources, found_sources);
        WriteBillLines(tx, kind, id, work, n, !add);

        WriteOwnRow(tx, id, h);
        WriteAccountingData(tx, "Pureceipt", id);
        // Without posting no pay rows are written and the audit does it later. The posting day
        // here is always the bill day, while the audit lets a setting decide.
        if (post && !h.pay_datas.empty()) {
            const PayRowValues values{.bill_id = id,
                                      .customer_id = found.CodeOf(NamedKind::kCustomer, customer),
                                      .salesman = h.salesman_id,
                                      .bill_remark = h.remark,
                                      .company_id = WarehouseCompany(tx, h.warehouse_id),
                                      .user_id = save.user_id,
                                      .posting_day = h.bill_date};
            WritePayRows(tx, kPureceiptPayRows, values,
                         PayLinesFromJson(tx, ParseStoredPayDatas(h.pay_datas)));
        }
        SaleInboundReturnUpdateDiscount(tx, id, customer);
        WriteSaveLogs(tx, id, customer);
        // Posted at save: into the warehouse and out of the customer's shop stock, as an audit moves it.
        if (post) WriteBillStock(tx, kind, id, n, false, StockSides::kPlaceAndCounter);
        // Runs last and on the same transaction, so the callback sees the bill with its lines, pay
        // rows and stock written.
        if (save.after_save) save.after_save(tx, id);
        return id;
    });
}

// When DeleteBill throws, the side row is not touched. No transaction is opened here, so the
// caller has to pass one for both deletes to stand or fall together.
void DeleteCustomerReturn(dbutil::Session& tx, std::string_view id) {
    DeleteBill(tx, Kind(), id);
    tx.Exec("delete from " + dbutil::FullTableName("sale_inbound_return") + " where id = ?", id);
}

// Refuses the return when the Explain text of at least one goods line contains at least one
// keyword.
void CheckBuyoutKeywords(dbutil::Session& db, std::string_view bill_id,
                         const std::vector<std::string>& keywords) {
    // The condition and its values grow in step, one ? per keyword. The bill id is the first value
    // because its ? comes before the keyword group.
    std::string where;
    std::vector<dbutil::Value> args{std::string(bill_id)};
    for (const std::string& k : keywords) {
        // An empty keyword would turn into the pattern %%, which matches every line and would
        // refuse any return that has lines.
        if (k.empty()) continue;
        // Matched as literal text: the LIKE wildcards of a keyword are escaped, and the keyword
        // is a bound value, never SQL text.
        std::string literal;
        // Each wildcard is put in brackets of its own: 5%_a becomes 5[%][_]a. A lone closing
        // bracket is literal in LIKE and needs nothing.
        for (const char c : k) {
            if (c == '[' || c == '%' || c == '_') {
                literal += '[';
                literal += c;
                literal += ']';
            } else {
                literal += c;
            }
        }
        where += std::string(where.empty() ? "" : " or ") + "isnull(Explain,'') like ?";
        args.push_back("%" + literal + "%");
    }
    // With no usable keyword there is nothing to refuse, and an empty group in the query would be
    // a syntax error.
    if (where.empty()) return;
    const LineTables& lines = PrimaryLines(Kind());
    const auto count = db.QueryScalar(
        "select count(*) from " + std::string(lines.goods_table) + " where PureceiptID=? and (" + where + ")",
        args);
    if (count && dbutil::ParseInt(*count).value_or(0) > 0) throw Error(std::string(kReturnBuyoutRefused));
}

// The warehouse and the side row are left joined, so a return lacking either is still found, with
// an empty company or empty pay data. An id that exists with another [Type] counts as not found.
StoredReturn ReadStoredReturn(dbutil::Session& db, std::string_view id) {
    StoredReturn s;
    const auto rows = db.Query(
        "select convert(varchar(10),a.Receipt_Date,120) bill_date,rtrim(a.Warehouse_No) warehouse_id,"
        "rtrim(a.Customer_ID) customer_id,rtrim(isnull(a.DealereturnID,'')) return_id,"
        "rtrim(isnull(a.RenoticeID,'')) renotice_id,isnull(a.PriceType,'') price_type,"
        "rtrim(isnull(cast(a.Remark as varchar(500)),'')) remark,rtrim(isnull(a.Saleman,'')) salesman,"
        "rtrim(isnull(w.Company_ID,'')) company_id,isnull(o.pay_datas,'') pay_datas from PuReceipt a left "
        "join "
        "Warehouse w on w.Warehouse_No=a.Warehouse_No left join " +
            dbutil::FullTableName("sale_inbound_return") +
            " o on o.id=a.PuReceiptID where a.PuReceiptID=? and a.[Type]=3",
        id);
    if (rows.empty()) return s;
    const auto& r = rows[0];
    s.found = true;
    s.bill_date = r.Text("bill_date");
    s.warehouse_id = r.Text("warehouse_id");
    s.customer_id = r.Text("customer_id");
    s.return_id = r.Text("return_id");
    s.renotice_id = r.Text("renotice_id");
    s.price_type = r.Text("price_type");
    s.remark = r.Text("remark");
    s.salesman = r.Text("salesman");
    s.company_id = r.Text("company_id");
    s.pay_datas = r.Text("pay_datas");
    return s;
}

// Returns the id of the linked shop return, either the one already on the bill or one made here,
// and an empty text when there is neither.
std::string AuditCustomerReturn(
    dbutil::Db& db, std::string_view id, std::string_view user_id, bool rebuild_lines,
    const std::function<void(dbutil::Session&, const std::string&)>& before_commit) {
    const int n = dbutil::GetSizeCount(db);
    return RunBillWrite(db, user_id, {}, [&](dbutil::Tx& tx) {
        // The places its stock moves first, as the save holds them.
        HoldBillPlaces(tx, Kind(), id);
        // Posted once, and only while the return stands: the row count decides against an audit,
        // a set or a delete beside this one.
        ChangeUnpostedBill(tx, Kind(),
                           "update PuReceipt set Posted=1," +
                               std::string(OldErp() ? "PostedDate=convert(char(10),getdate(),120)"
                                                    : "PostedDate=getdate(),PostedTime=getdate()") +
                               ",PostUser=?",
                           {std::string(user_id)}, id, BillOp::kState);
        // What the audit posts (lines, parties, pay lines) is read after the posting update.
        const StoredReturn bill = ReadStoredReturn(tx, id);
        // Moves only the warehouse side. The shop side waits until it is known whether a shop
        // return made below has moved it already; a save that posts has no such step and moves
        // both at once.
        WriteBillStock(tx, Kind(), id, n, false, StockSides::kPlace);

        std::string return_id = bill.return_id;
        bool shop_stock_written = false;
        // A shop return is made only on the later generation, only when the bill names none yet,
        // and only when the customer's channel option is "1".
        if (!OldErp() && return_id.empty() &&
            Trim(dbutil::GetChannelOption(tx, "Customer", bill.customer_id,
                                          dbutil::kOptionPuReceiptCopyToDealeReturn)) == "1") {
            return_id = CreateDealereturnFromPureceipt3(
                tx, id, bill.customer_id, std::string(id) + std::string(kDealereturnRemarkSuffix), true);
            // The link is stored on the bill so that later readers of the header find the return
            // that was made for it.
            tx.Exec("update PuReceipt set DealereturnID=? where PuReceiptID=?", return_id, id);
            shop_stock_written = true;  // the posted shop return took the goods out of the shop stock
        }
        // The same stock as a return posted at save, unless the posted shop return took the goods out
        // of the customer's shop stock already.
        if (!shop_stock_written) WriteBillStock(tx, Kind(), id, n, false, StockSides::kCounter);

        // Labels are matched by bill number and bill type text together, and take over the bill's
        // warehouse as read after posting.
        if (common::config::ReadConfig().custom.use_goods_label)
            tx.Exec(
                "update a set a.Status=2,a.Warehouse_No=? from GoodsLabel a inner join GoodsLabelBill b on "
                "b.LabelNo=a.LabelNo where b.AccBillNo=? and b.AccBillType=N'店铺收退货单'",
                bill.warehouse_id, id);

        // Replaces the goods lines with copies of the PuReceiptSS ones. For three sizes the text
        // is ",S1,S2,S3"; the same text serves the insert list and the select list, so the columns
        // line up.
        if (rebuild_lines) {
            std::string sizes;
            for (int k = 1; k <= n; ++k)
                sizes += ",S" + std::to_string(k);
            // The colour rows go first, because they are found through the goods rows.
            tx.Exec(
                "delete from PuReceiptDetail where PuReceiptGoodsID in (select PuReceiptGoodsID from "
                "PuReceiptGoods "
                "where PureceiptID=?); delete from PuReceiptGoods where PureceiptID=?",
                id, id);
            // The SS line id is kept as the new line id. The colour rows inserted next carry the
            // same id and so find their line.
            tx.Exec(
                "insert into PuReceiptGoods "
                "(PureceiptGoodsID,PureceiptID,Goods_No,Quantity,UnitPrice,BalancePrice,"
                "Explain) select "
                "PuReceiptSSGoodsID,PureceiptID,Goods_No,Quantity,UnitPrice,BalancePrice,Explain "
                "from "
                "PuReceiptSSGoods where PureceiptID=?",
                id);
            tx.Exec("insert into PuReceiptDetail (PureceiptGoodsID,ColorID,Long" + sizes +
                        ") select d.PuReceiptSSGoodsID,d.ColorID,d.Long" + sizes +
                        " from PuReceiptSSDetail d inner join PuReceiptSSGoods g on "
                        "g.PuReceiptSSGoodsID=d.PuReceiptSSGoodsID "
                        "where g.PureceiptID=?",
                    id);
        }
        // Comes after the rebuild, when the goods lines have their final form.
        WriteAccountingData(tx, "Pureceipt", id);
        // Flags the linked shop return whether it was on the bill before or was made above.
        if (!return_id.empty()) tx.Exec("update Dealereturn set Flag=1 where DealereturnID=?", return_id);
        // These are the pay lines stored by an unposted save. ChangeUnpostedBill has already
        // turned away a posted bill, so one whose pay rows were written at save does not get them
        // again here.
        if (!bill.pay_datas.empty()) {
            const PayRowValues values{
                .bill_id = std::string(id),
                .customer_id = bill.customer_id,
                .salesman = bill.salesman,
                .bill_remark = bill.remark,
                .company_id = bill.company_id,
                .user_id = std::string(user_id),
                .posting_day =
                    common::config::ReadConfig().custom.audit_newcwbill_use_billdate ? bill.bill_date : ""};
            WritePayRows(tx, kPureceiptPayRows, values,
                         PayLinesFromJson(tx, ParseStoredPayDatas(bill.pay_datas)));
        }
        // The last step inside the transaction; the callback is given the shop return's id, which
        // may be empty.
        if (before_commit) before_commit(tx, return_id);
        return return_id;
    });
}

}  // namespace services
