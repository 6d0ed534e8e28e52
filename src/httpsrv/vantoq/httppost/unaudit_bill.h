#pragma once

// Taking back the audit of a bill, one routine per bill kind. Each routine refuses a bill that does
// not exist or is not audited, one older than `custom.unaudit_limit_days`, one dated inside a
// closing of its party or warehouse, and one that another bill builds on; otherwise, in one
// transaction, it returns the header to unaudited, reverses the stock the audit moved (and the
// goods labels), marks the application processed and, for the sales kinds, turns the posted
// payments back into the payments typed on the bill, archiving and removing the posted rows.
// A refusal changes nothing. Two un-audits of one bill or one application: one wins, the other
// is refused and changes nothing.

#include <string>
#include <string_view>
#include <vector>

namespace common::dbutil {
class Db;
class Session;
}  // namespace common::dbutil

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kUnauditTooOldText = "单据日期已经超过%d天，不能反审核";
inline constexpr std::string_view kUnauditApplyProcessedText = "反审核申请单已经处理过了，不能重复处理";

/// The routine form: database handle, processing user, the application's bill number and the
/// application's number. Throws zucommon::util::Error with the refusal, or DbError.
using UnauditRoutine = void (*)(::common::dbutil::Db& db, std::string_view user_id, std::string_view bill_no,
                                std::string_view apply_id);

void UnauditSaleOutbound(::common::dbutil::Db& db, std::string_view user_id, std::string_view bill_no,
                         std::string_view apply_id);
void UnauditSaleDistribute(::common::dbutil::Db& db, std::string_view user_id, std::string_view bill_no,
                           std::string_view apply_id);
void UnauditSaleInboundReturn(::common::dbutil::Db& db, std::string_view user_id, std::string_view bill_no,
                              std::string_view apply_id);
void UnauditPurchaseInbound(::common::dbutil::Db& db, std::string_view user_id, std::string_view bill_no,
                            std::string_view apply_id);
void UnauditPurchaseOutboundReturn(::common::dbutil::Db& db, std::string_view user_id, std::string_view bill_no,
                                   std::string_view apply_id);
void UnauditReceipt(::common::dbutil::Db& db, std::string_view user_id, std::string_view bill_no,
                    std::string_view apply_id);
void UnauditReceivableFee(::common::dbutil::Db& db, std::string_view user_id, std::string_view bill_no,
                          std::string_view apply_id);
void UnauditPayment(::common::dbutil::Db& db, std::string_view user_id, std::string_view bill_no,
                    std::string_view apply_id);
void UnauditPayableFee(::common::dbutil::Db& db, std::string_view user_id, std::string_view bill_no,
                       std::string_view apply_id);

/// The routine of a bill kind id ("sale_outbound" …); nullptr for a kind without one.
UnauditRoutine FindUnauditRoutine(std::string_view kind_id);

/// The age rule: with `custom.unaudit_limit_days` N above 0, a bill dated before today minus N
/// days (or with a date that does not read as yyyy-mm-dd) is refused with
/// "单据日期已经超过N天，不能反审核"; otherwise nothing.
void auditCheckBillDate(std::string_view bill_date);

/// What an un-audit of a bill of a sales kind would remove: the numbers of the receipts and fees
/// that carry it, after the kind's closing and reference checks (no age rule). Throws Error with
/// the refusal, or "<kind>[<bill>]不存在" for a bill that does not exist.
struct UnauditBillDetail {
    std::vector<std::string> receipt_ids;
    std::vector<std::string> fee_ids;
};
UnauditBillDetail UnauditBillDetailGetReceipt(::common::dbutil::Session& db, std::string_view user_id,
                                              std::string_view bill_no);
UnauditBillDetail UnauditBillDetailGetReceivableFee(::common::dbutil::Session& db, std::string_view user_id,
                                                    std::string_view bill_no);
UnauditBillDetail UnauditBillDetailGetSaleDistribute(::common::dbutil::Session& db, std::string_view user_id,
                                                     std::string_view bill_no);
UnauditBillDetail UnauditBillDetailGetSaleOutbound(::common::dbutil::Session& db, std::string_view user_id,
                                                   std::string_view bill_no);
UnauditBillDetail UnauditBillDetailGetSaleInboundReturn(::common::dbutil::Session& db, std::string_view user_id,
                                                        std::string_view bill_no);

}  // namespace httpsrv::vantoq::httppost
