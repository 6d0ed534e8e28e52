#include "httpsrv/vantoq/httppost/unaudit_bill.h"

#include <chrono>
#include <map>
#include <optional>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "services/bill_kind.h"
#include "services/bill_save.h"
#include "services/bill_sources.h"
#include "services/closing.h"
#include "services/customer_account.h"
#include "services/pay_lines.h"
#include "services/stock_writer.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = ::common::dbutil;
using dbutil::Db;
using dbutil::Session;
using zucommon::util::Error;

// The payments of a sales bill: ERP receipt (Payment) and fee (Charges) rows linked to the bill.
struct PaymentLinks {
    const services::PayRowsTarget* rows;  // the link column and the sign the kind's audit writes
    std::string_view own_table;           // "sale_outbound": holds pay_datas
    std::string_view payment_label; // archive label of a Payment row
    std::string_view charge_label;  // archive label of a Charges row
};

// Which goods labels the audit of a kind moved (GoodsLabelBill.AccBillType).
enum class LabelMove { kNone, kOutbound, kCustomerReturn };

struct UnauditDef {
    std::string_view kind_id;
    std::string_view title;  // the bill in messages
    std::string_view table;
    std::string_view key;
    std::string_view date_column;
    std::string_view party_column;      // customer or supplier; empty: none read
    std::string_view warehouse_column;  // empty: none read
    std::string_view bill_kind;         // services bill kind: its Type condition and stock; empty: none
    bool stock = false;                 // the audit moved the bill's goods
    // Whose stock the audit moved. A customer return's audit takes the goods out of the customer's
    // shop stock, itself or through the shop return it creates; that shop return stays linked, so
    // the next audit moves the shop stock itself again.
    services::StockSides stock_sides = services::StockSides::kPlace;
    std::string_view guard;             // closing guard (services/closing.h); empty: none
    bool posted_time = false;           // clear PostedTime where the table has it
    std::optional<PaymentLinks> payments;
    LabelMove labels = LabelMove::kNone;
};

constexpr PaymentLinks kOutboundPayments{&services::kDeliveryPayRows, "sale_outbound", "回款-反审核出货单",
                                         "费用-反审核出货单"};
constexpr PaymentLinks kDistributePayments{&services::kSortingPayRows, "sale_distribute", "回款-反审核配货单",
                                           "费用-反审核配货单"};
constexpr PaymentLinks kReturnPayments{&services::kPureceiptPayRows, "sale_inbound_return",
                                       "回款-反审核收退货单", "费用-反审核收退货单"};

const UnauditDef kSaleOutbound{.kind_id = "sale_outbound",
                               .title = "出货单",
                               .table = "Delivery",
                               .key = "DeliveryID",
                               .date_column = "Delivery_Date",
                               .party_column = "Customer_ID",
                               .warehouse_column = "Warehouse_No",
                               .bill_kind = "sale_outbound",
                               .stock = true,
                               .guard = "sale_outbound",
                               .posted_time = true,
                               .payments = kOutboundPayments,
                               .labels = LabelMove::kOutbound};
const UnauditDef kSaleDistribute{.kind_id = "sale_distribute",
                                 .title = "配货单",
                                 .table = "Sorting",
                                 .key = "SortingID",
                                 .date_column = "Sorting_Date",
                                 .bill_kind = "sale_distribute",
                                 .posted_time = true,
                                 .payments = kDistributePayments};
const UnauditDef kSaleInboundReturn{.kind_id = "sale_inbound_return",
                                    .title = "收退货单",
                                    .table = "PuReceipt",
                                    .key = "PuReceiptID",
                                    .date_column = "Receipt_Date",
                                    .party_column = "Customer_ID",
                                    .warehouse_column = "Warehouse_No",
                                    .bill_kind = "sale_inbound_return",
                                    .stock = true,
                                    .stock_sides = services::StockSides::kPlaceAndCounter,
                                    .guard = "sale_inbound_return",
                                    .posted_time = true,
                                    .payments = kReturnPayments,
                                    .labels = LabelMove::kCustomerReturn};
const UnauditDef kPurchaseInbound{.kind_id = "purchase_inbound",
                                  .title = "采购收货单",
                                  .table = "PuReceipt",
                                  .key = "PuReceiptID",
                                  .date_column = "Receipt_Date",
                                  .party_column = "Supply_No",
                                  .warehouse_column = "Warehouse_No",
                                  .bill_kind = "purchase_receipt",
                                  .stock = true,
                                  .guard = "purchase_receipt",
                                  .posted_time = true};
const UnauditDef kPurchaseOutboundReturn{.kind_id = "purchase_outbound_return",
                                         .title = "采购退货单",
                                         .table = "PuReturn",
                                         .key = "PuReturnID",
                                         .date_column = "Receipt_Date",
                                         .party_column = "Supply_No",
                                         .warehouse_column = "Warehouse_No",
                                         .bill_kind = "purchase_return",
                                         .stock = true,
                                         .guard = "purchase_return",
                                         .posted_time = true};
const UnauditDef kReceipt{.kind_id = "receipt",
                          .title = "回款单",
                          .table = "Payment",
                          .key = "Payment_No",
                          .date_column = "Received_Date",
                          .party_column = "Customer_ID",
                          .guard = "receipt"};
const UnauditDef kReceivableFee{.kind_id = "receivable_fee",
                                .title = "费用单",
                                .table = "Charges",
                                .key = "Charge_No",
                                .date_column = "Charge_Date",
                                .party_column = "Customer_ID",
                                .guard = "receivable_fee"};
const UnauditDef kPayment{.kind_id = "payment",
                          .title = "付款单",
                          .table = "Payments",
                          .key = "Payment_No",
                          .date_column = "Pay_Date",
                          .party_column = "Supply_No",
                          .guard = "payment"};
const UnauditDef kPayableFee{.kind_id = "payable_fee",
                             .title = "应付费用单",
                             .table = "PayCharge",
                             .key = "PayCharge_No",
                             .date_column = "PayCharge_Date",
                             .party_column = "Supply_No",
                             .guard = "payable_fee"};

std::string Fill(std::string_view text, std::string_view value) {
    std::string out(text);
    if (const auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, value);
    return out;
}

std::string KindCondition(const UnauditDef& def) {
    return def.bill_kind.empty() ? std::string() : services::KindCondition(services::GetBillKind(def.bill_kind));
}

std::string NotFoundText(const UnauditDef& def, std::string_view bill_no) {
    return std::string(def.title) + "[" + std::string(bill_no) + "]不存在";
}

std::string NotAuditedText(const UnauditDef& def, std::string_view bill_no) {
    return std::string(def.title) + "[" + std::string(bill_no) + "]还没有审核，不能反审核";
}

// The header of the bill as the checks need it.
struct StoredHeader {
    std::string bill_date;
    std::string party;
    std::string warehouse;
    bool posted = false;
};

std::optional<StoredHeader> ReadHeader(Session& db, const UnauditDef& def, std::string_view bill_no) {
    const std::string party = def.party_column.empty() ? "''" : std::string(def.party_column);
    const std::string warehouse = def.warehouse_column.empty() ? "''" : std::string(def.warehouse_column);
    const auto rows = db.Query("select convert(char(10), " + std::string(def.date_column) +
                                   ", 120) as bill_date, " + party + " as party, " + warehouse +
                                   " as warehouse, isnull(Posted, 0) as posted from dbo." + std::string(def.table) +
                                   " where " + std::string(def.key) + " = ?" + KindCondition(def),
                               bill_no);
    if (rows.empty()) return std::nullopt;
    return StoredHeader{rows[0].Text("bill_date"), rows[0].Text("party"), rows[0].Text("warehouse"),
                        rows[0].Int("posted") == 1};
}

// A sale outbound bill made from the distribution bill: its number, empty when none.
std::string DeliveryOfSorting(Session& db, std::string_view sorting_id) {
    return db.QueryScalar("select top 1 DeliveryID from dbo.Delivery where SortingID = ? order by DeliveryID",
                          sorting_id)
        .value_or("");
}

// A distribution bill that an outbound bill names keeps its audit: the outbound would lose its origin.
void CheckNotNamedByOutbound(Session& db, const UnauditDef& def, std::string_view bill_no) {
    if (def.kind_id != "sale_distribute") return;
    if (const std::string delivery = DeliveryOfSorting(db, bill_no); !delivery.empty())
        throw Error(Fill("配货单已经被出货单引用，不能反审核，出货单为%s", delivery));
}

// An outbound bill that a shop has received keeps its audit.
void CheckNotReceived(Session& db, const UnauditDef& def, std::string_view bill_no) {
    if (def.kind_id != "sale_outbound") return;
    const auto receipt =
        db.QueryScalar("select top 1 ShopTinID from dbo.ShopTin where DeliveryID = ? order by ShopTinID", bill_no);
    if (receipt && !receipt->empty()) throw Error(Fill("已经收货[%s]，不能反审核", *receipt));
}

// The checks that come before the transaction, in the kind's order; the stored header.
StoredHeader CheckBeforeUnaudit(Db& db, const UnauditDef& def, std::string_view bill_no) {
    const auto header = ReadHeader(db, def, bill_no);
    if (!header) throw Error(NotFoundText(def, bill_no));
    if (!header->posted) throw Error(NotAuditedText(def, bill_no));
    CheckNotNamedByOutbound(db, def, bill_no);
    auditCheckBillDate(header->bill_date);
    if (!def.guard.empty())
        services::CheckUnauditClosings(db, services::GetUnauditGuard(def.guard), header->bill_date, header->party,
                                       header->warehouse);
    CheckNotReceived(db, def, bill_no);
    return *header;
}

// Archives the bill's posted rows of one payment table and removes them. Rows that were never
// posted stay on the bill: they are not money the audit booked.
void ArchivePostedRows(Session& tx, std::string_view table, std::string_view number_column,
                       std::string_view link_column, std::string_view label, std::string_view bill_no,
                       std::string_view user_id) {
    const std::string where = " where " + std::string(link_column) + " = ? and isnull(Posted, 0) = 1";
    const auto rows = dbutil::BaseSQLRows2JsonArray(tx.Query("select * from dbo." + std::string(table) + where, bill_no));
    std::map<std::string, std::string> by_number;  // one archive row per number
    for (const auto& row : rows) {
        const auto& object = row.as_object();
        const auto* number = object.if_contains(std::string(number_column));
        const std::string id = number != nullptr && number->is_string() ? std::string(number->get_string()) : "";
        by_number.emplace(id, zucommon::util::ToJson(row));
    }
    const std::string archive = "insert into " + dbutil::FullTableName("deleted_data") +
                                " (name, itemid, itemidint, content, cuserid, created_at) values (?, ?, 0, ?, ?, getdate())";
    const std::string name = std::string(label) + std::string(bill_no);
    for (const auto& [number, content] : by_number)
        tx.Exec(archive, name, number, content, user_id);
    tx.Exec("delete from dbo." + std::string(table) + where, bill_no);
}

// Goods labels go back where the audit took them from: an outbound's labels to its warehouse, a
// customer return's labels back to the customer (status as the outbound audit gives it).
void ReverseGoodsLabels(Session& tx, const UnauditDef& def, const StoredHeader& header, std::string_view bill_no) {
    if (def.labels == LabelMove::kNone || !common::config::ReadConfig().custom.use_goods_label) return;
    if (def.labels == LabelMove::kOutbound) {
        tx.Exec("update l set LabelStatus = 2, Warehouse_No = ? from dbo.GoodsLabel l inner join dbo.GoodsLabelBill b "
                "on b.LabelNo = l.LabelNo where b.AccBillNo = ? and b.AccBillType = N'出货单'",
                header.warehouse, bill_no);
        return;
    }
    const bool wholesale = services::GetCustomerOpnMode(tx, header.party) == "批发";
    tx.Exec("update l set LabelStatus = ? from dbo.GoodsLabel l inner join dbo.GoodsLabelBill b "
            "on b.LabelNo = l.LabelNo where b.AccBillNo = ? and b.AccBillType = N'店铺收退货单'",
            wholesale ? 6 : 3, bill_no);
}

void RunUnaudit(Db& db, const UnauditDef& def, std::string_view user_id, std::string_view bill_no,
                std::string_view apply_id) {
    // An application another un-audit processed meanwhile answers as the second of two in a row
    // does, whichever test of the bill it now meets first.
    const auto processed = [&](Session& s) {
        return s.QueryScalar(
                    "select count(*) from dbo.UnPostApply where UnPostApplyID = ? and UnPostedDate is not "
                    "null",
                    apply_id)
                   .value_or("0") != "0";
    };
    const StoredHeader header = [&] {
        try {
            return CheckBeforeUnaudit(db, def, bill_no);
        } catch (const Error&) {
            if (processed(db)) throw Error(std::string(kUnauditApplyProcessedText));
            throw;
        }
    }();
    const bool posted_time =
        def.posted_time && dbutil::HasColumnOnce(db, "dbo", def.table, "PostedTime");
    const int size_count = def.stock ? dbutil::GetSizeCount(db) : 0;

    services::RunBillWrite(db, user_id, {}, [&](common::dbutil::Tx& tx) {
        // The bill as the source of others, held as every save naming it holds it: a bill saved
        // beside this un-audit naming it is seen by the tests made again here.
        if (!def.bill_kind.empty()) services::HoldAsSource(tx, services::GetBillKind(def.bill_kind), bill_no);
        CheckNotNamedByOutbound(tx, def, bill_no);
        CheckNotReceived(tx, def, bill_no);
        // The application is processed once, before its bill: of two un-audits of one application
        // the second waits here and answers as the second of two in a row.
        const int64_t marked = tx.Exec(
            "update dbo.UnPostApply set UnPostedUser = ?, UnPostedDate = getdate() where UnPostApplyID = ? "
            "and UnPostedDate is null",
            user_id, apply_id);
        if (marked == 0) throw Error(std::string(kUnauditApplyProcessedText));
        // The header goes back only if it is still audited, so of two un-audits one wins.
        const int64_t reset = tx.Exec(
            "update dbo." + std::string(def.table) + " set Posted = 0, PostedDate = null, PostUser = null" +
                (posted_time ? ", PostedTime = null" : "") + " where " + std::string(def.key) + " = ?" +
                KindCondition(def) + " and isnull(Posted, 0) = 1",
            bill_no);
        if (reset == 0) throw Error(NotAuditedText(def, bill_no));

        if (def.stock)
            services::WriteBillStock(tx, services::GetBillKind(def.bill_kind), bill_no, size_count,
                                     /*unaudit=*/true, def.stock_sides);
        ReverseGoodsLabels(tx, def, header, bill_no);

        if (def.payments && def.kind_id == "sale_outbound" &&
            common::config::ReadConfig().custom.mq_warehouse_retail) {
            // In warehouse retail mode the save writes the receipts as unposted rows and the audit
            // posts them: they go back to unposted, so that the next audit posts the same rows.
            for (const char* table : {"Payment", "Charges"})
                tx.Exec(std::string("update dbo.") + table +
                            " set Posted = 0, PostUser = null, PostedDate = null where DeliveryID = ? and "
                            "isnull(Posted, 0) = 1",
                        bill_no);
        } else if (def.payments) {
            const PaymentLinks& links = *def.payments;
            // The pay lines go back in the form the kind's save takes them (a return's refund positive,
            // as typed), so that the next audit writes the rows of the first one again.
            const std::string pay_datas = zucommon::util::ToJson(
                services::BillPayDatas(tx, *links.rows, bill_no, /*posted_only=*/true));
            tx.Exec("update " + dbutil::FullTableName(links.own_table) + " set pay_datas = ? where id = ?",
                    pay_datas, bill_no);
            const std::string_view link = links.rows->bill_column;
            ArchivePostedRows(tx, "Payment", "payment_no", link, links.payment_label, bill_no, user_id);
            ArchivePostedRows(tx, "Charges", "charge_no", link, links.charge_label, bill_no, user_id);
        }
    });
}

// The bill detail getters' reading of the header: Error for a bill that does not exist.
StoredHeader HeaderForDetail(Session& db, const UnauditDef& def, std::string_view bill_no) {
    const auto header = ReadHeader(db, def, bill_no);
    if (!header) throw Error(NotFoundText(def, bill_no));
    return *header;
}

UnauditBillDetail LinkedPayments(Session& db, std::string_view link_column, std::string_view bill_no) {
    UnauditBillDetail out;
    const std::string link(link_column);
    for (const auto& row : db.Query("select Payment_No from dbo.Payment where " + link + " = ?", bill_no))
        out.receipt_ids.push_back(row.Text("Payment_No"));
    for (const auto& row : db.Query("select Charge_No from dbo.Charges where " + link + " = ?", bill_no))
        out.fee_ids.push_back(row.Text("Charge_No"));
    return out;
}

void CheckDetailClosings(Session& db, const UnauditDef& def, const StoredHeader& header) {
    services::CheckUnauditClosings(db, services::GetUnauditGuard(def.guard), header.bill_date, header.party,
                                   header.warehouse);
}

// A yyyy-mm-dd text as a calendar day; nullopt for anything else.
std::optional<std::chrono::year_month_day> ReadDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        for (size_t k = starts[i]; k < starts[i] + lengths[i]; ++k) {
            if (text[k] < '0' || text[k] > '9') return std::nullopt;
            parts[i] = parts[i] * 10 + (text[k] - '0');
        }
    }
    const std::chrono::year_month_day day{std::chrono::year(parts[0]), std::chrono::month(parts[1]),
                                          std::chrono::day(parts[2])};
    if (!day.ok()) return std::nullopt;
    return day;
}

}  // namespace

void auditCheckBillDate(std::string_view bill_date) {
    const int64_t days = ::common::config::ReadConfig().custom.unaudit_limit_days;
    if (days <= 0) return;
    std::string text(kUnauditTooOldText);
    text.replace(text.find("%d"), 2, std::to_string(days));
    const auto day = ReadDay(bill_date);
    if (!day) throw Error(text);
    const auto limit = std::chrono::sys_days(zucommon::util::LocalToday()) - std::chrono::days(days);
    if (std::chrono::sys_days(*day) < limit) throw Error(text);
}

void UnauditSaleOutbound(Db& db, std::string_view user_id, std::string_view bill_no, std::string_view apply_id) {
    RunUnaudit(db, kSaleOutbound, user_id, bill_no, apply_id);
}
void UnauditSaleDistribute(Db& db, std::string_view user_id, std::string_view bill_no, std::string_view apply_id) {
    RunUnaudit(db, kSaleDistribute, user_id, bill_no, apply_id);
}
void UnauditSaleInboundReturn(Db& db, std::string_view user_id, std::string_view bill_no,
                              std::string_view apply_id) {
    RunUnaudit(db, kSaleInboundReturn, user_id, bill_no, apply_id);
}
void UnauditPurchaseInbound(Db& db, std::string_view user_id, std::string_view bill_no, std::string_view apply_id) {
    RunUnaudit(db, kPurchaseInbound, user_id, bill_no, apply_id);
}
void UnauditPurchaseOutboundReturn(Db& db, std::string_view user_id, std::string_view bill_no,
                                   std::string_view apply_id) {
    RunUnaudit(db, kPurchaseOutboundReturn, user_id, bill_no, apply_id);
}
void UnauditReceipt(Db& db, std::string_view user_id, std::string_view bill_no, std::string_view apply_id) {
    RunUnaudit(db, kReceipt, user_id, bill_no, apply_id);
}
void UnauditReceivableFee(Db& db, std::string_view user_id, std::string_view bill_no, std::string_view apply_id) {
    RunUnaudit(db, kReceivableFee, user_id, bill_no, apply_id);
}
void UnauditPayment(Db& db, std::string_view user_id, std::string_view bill_no, std::string_view apply_id) {
    RunUnaudit(db, kPayment, user_id, bill_no, apply_id);
}
void UnauditPayableFee(Db& db, std::string_view user_id, std::string_view bill_no, std::string_view apply_id) {
    RunUnaudit(db, kPayableFee, user_id, bill_no, apply_id);
}

UnauditRoutine FindUnauditRoutine(std::string_view kind_id) {
    static const std::map<std::string_view, UnauditRoutine> routines = {
        {"payment", UnauditPayment},
        {"receipt", UnauditReceipt},
        {"payable_fee", UnauditPayableFee},
        {"receivable_fee", UnauditReceivableFee},
        {"sale_outbound", UnauditSaleOutbound},
        {"sale_distribute", UnauditSaleDistribute},
        {"sale_inbound_return", UnauditSaleInboundReturn},
        {"purchase_inbound", UnauditPurchaseInbound},
        {"purchase_outbound_return", UnauditPurchaseOutboundReturn},
    };
    const auto it = routines.find(kind_id);
    return it == routines.end() ? nullptr : it->second;
}

UnauditBillDetail UnauditBillDetailGetReceipt(Session& db, std::string_view, std::string_view bill_no) {
    CheckDetailClosings(db, kReceipt, HeaderForDetail(db, kReceipt, bill_no));
    return {};
}

UnauditBillDetail UnauditBillDetailGetReceivableFee(Session& db, std::string_view, std::string_view bill_no) {
    CheckDetailClosings(db, kReceivableFee, HeaderForDetail(db, kReceivableFee, bill_no));
    return {};
}

UnauditBillDetail UnauditBillDetailGetSaleDistribute(Session& db, std::string_view, std::string_view bill_no) {
    HeaderForDetail(db, kSaleDistribute, bill_no);
    if (const std::string delivery = DeliveryOfSorting(db, bill_no); !delivery.empty())
        throw Error(Fill("配货单已经被出货单引用，不能反审核，出货单为%s", delivery));
    return LinkedPayments(db, "SortingID", bill_no);
}

UnauditBillDetail UnauditBillDetailGetSaleOutbound(Session& db, std::string_view, std::string_view bill_no) {
    CheckDetailClosings(db, kSaleOutbound, HeaderForDetail(db, kSaleOutbound, bill_no));
    return LinkedPayments(db, "DeliveryID", bill_no);
}

UnauditBillDetail UnauditBillDetailGetSaleInboundReturn(Session& db, std::string_view, std::string_view bill_no) {
    CheckDetailClosings(db, kSaleInboundReturn, HeaderForDetail(db, kSaleInboundReturn, bill_no));
    return LinkedPayments(db, "PureceiptID", bill_no);
}

}  // namespace httpsrv::vantoq::httppost
