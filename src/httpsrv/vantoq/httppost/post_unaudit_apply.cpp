/*
 * Keeps the applications to reverse the audit of a bill, runs the reversal, and looks up the
 * receipts and fees tied to a bill. An application is pending while its UnPostedDate is null. Set
 * and delete check that once before their transaction and again in the statement's condition,
 * because another request may process it in between. Add and set turn the bill type into its name
 * and hold the named bill before writing; the state change picks a routine by bill type and leaves
 * the marking to it.
 */
#include "httpsrv/vantoq/httppost/post_unaudit_apply.h"

#include <algorithm>
#include <set>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/sql/unaudit_apply_get.h"
#include "httpsrv/vantoq/httppost/sql/unaudit_apply_insert.h"
#include "httpsrv/vantoq/httppost/sql/unaudit_apply_pending.h"
#include "httpsrv/vantoq/httppost/unaudit_bill.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_kind.h"
#include "services/bill_save.h"
#include "services/bill_sources.h"
#include "services/data_rights.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/permission.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = ::common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// ---- the two lists ----

services::RptFieldDef Column(std::string_view field, std::string_view title, int width) {
    services::RptFieldDef def;
    def["field"] = field;
    def["title"] = title;
    def["fixedWidth"] = width;
    return def;
}

std::vector<services::RptFieldDef> ApplyColumns() {
    std::vector<services::RptFieldDef> cols = {
        Column("code", "申请单号", 120),        Column("bill_type_name", "单据类型", 100),
        Column("bill_code", "单据编号", 120),   Column("cuser_name", "申请人", 100),
        Column("bill_date", "申请日期", 120),   Column("state", "已反审核", 100),
        Column("upuser_name", "反审核人", 100), Column("unaudited_date", "反审核时间", 150),
    };
    // The check column shows the state as a tick.
    cols[5].erase("fixedWidth");
    // Index 5 is the state column counted from 0, so a column inserted before it shifts this
    // number. The width was taken out and is put back below so that it follows cellType in the key
    // order.
    cols[5]["cellType"] = "check";
    cols[5]["fixedWidth"] = 100;
    services::RptFieldDef remark;
    remark["field"] = "remark";
    remark["title"] = "备注";
    remark["minimumWidth"] = 150;
    remark["cwmode"] = "lastColumnFill";
    cols.push_back(std::move(remark));
    return cols;
}

// The columns in display order: the column map and the default items.
services::RptFieldMap ColumnMap(const std::vector<services::RptFieldDef>& columns) {
    // A field given twice would keep its first definition here but appear twice in Fields(), so
    // field names have to be unique.
    services::RptFieldMap m;
    for (const auto& def : columns)
        m.emplace(std::string(def.at("field").as_string()), def);
    return m;
}
// The vector keeps the display order of the definitions.
std::vector<std::string> Fields(const std::vector<services::RptFieldDef>& columns) {
    std::vector<std::string> out;
    for (const auto& def : columns)
        out.emplace_back(def.at("field").as_string());
    return out;
}

// Both lists keep a tag on offset 0, sort "desc" only, show the columns on a new run only.
services::ListDef UnauditListDef(std::string api_name, std::string procedure,
                                 const std::vector<services::RptFieldDef>& columns,
                                 std::vector<std::string> page_columns,
                                 std::vector<services::FilterDecl> filters, services::ListPeriod period,
                                 int fixed_left) {
    // The column map and the default items come from the same vector, so they cannot drift apart.
    // Designated initializers must follow the declaration order of ListDef, also when one is
    // added.
    return services::ListDef{.api_name = std::move(api_name),
                             .procedure = std::move(procedure),
                             .columns = ColumnMap(columns),
                             .default_items = Fields(columns),
                             .filters = std::move(filters),
                             .page_columns = std::move(page_columns),
                             .keep_tag_on_offset_zero = true,
                             .desc_only_sort = true,
                             .configured_timeout = true,
                             .period = period,
                             .sort_by_any_column = true,
                             .grid = services::ListGrid{.fixed_left = fixed_left,
                                                        .fixed_left_sm = fixed_left,
                                                        .allow_sorting = false,
                                                        .sort_by_remote = true,
                                                        .sorted = services::ListGrid::Sorted::kFieldOrder},
                             .offset_as_sent = true,
                             .first_page_only = {"columns"}};
}

// The page also carries fields without a column of their own, such as bill_type_id, cuser_id and
// upuser_id.
const services::ListDef& ApplyList() {
    static const services::ListDef def = UnauditListDef(
        "unaudit_apply.list", "p_unaudit_apply_list", ApplyColumns(),
        {"rptid", "id", "code", "ordidx", "bill_code", "bill_type_name", "bill_type_id", "remark",
         "bill_date", "unaudited_date", "state", "cuser_id", "cuser_name", "upuser_id", "upuser_name"},
        services::UnauditApplyListFilters(), services::ListPeriod::kCreated, 2);
    return def;
}

// Only the name is declared as a column; route_page_name travels with the page rows. Unlike the
// applications, this list is given no period.
const services::ListDef& BillTypeList() {
    static const services::ListDef def = UnauditListDef(
        "unaudit_bill_type.list", "p_unaudit_bill_type_list", {Column("name", "单据类型", 100)},
        {"rptid", "id", "code", "ordidx", "name", "route_page_name"}, services::UnauditBillTypeListFilters(),
        services::ListPeriod::kNone, 1);
    return def;
}

// ---- add and set ----

struct ApplyValues {
    bool any = false;  // one of the three keys was taken
    std::string bill_type_id;
    std::string bill_code;
    std::optional<std::string> remark;  // nullopt: not given, the stored remark stays
};

// The three keys are read as text: a list or an object has none and counts as empty.
std::string MemberText(const JsonObject& data, std::string_view key) {
    return zucommon::util::ClientLooseText(key, data.if_contains(key));
}

// The keys bill_type_id, bill_code and remark: those `fields` names, or all three when it names
// none; a key taken but missing from `data` reads as empty, except that a remark neither named nor
// sent is left as it is.
ApplyValues TakeApplyValues(const JsonArray& fields, const JsonObject& data) {
    // An empty `fields` names all three keys. A list naming only the remark still sets `any`, but
    // leaves bill_code empty and is refused below, so a change of the remark has to name the bill
    // number too.
    const auto named = [&](std::string_view key) { return FieldsName(fields, key); };
    ApplyValues out;
    const bool type = named("bill_type_id"), code = named("bill_code"), remark = named("remark");
    out.any = type || code || remark;
    if (type) out.bill_type_id = MemberText(data, "bill_type_id");
    if (code) out.bill_code = MemberText(data, "bill_code");
    // With `fields` empty and no remark in the data, the value stays nullopt and a set keeps the
    // stored remark. With the remark named in `fields` but missing from the data, it becomes empty
    // text and a set clears the stored one.
    if (remark && (!fields.empty() || data.contains("remark"))) out.remark = MemberText(data, "remark");
    // A number of blanks only is no number.
    if (out.any && zucommon::util::TrimBlanks(out.bill_code).empty()) throw Error("单据编号不能为空");
    return out;
}

// The bill an application names, found under the hold its delete takes: the application is
// processed later against the bill that then has the number, so it names one that is there, and
// the bill's delete is refused while the application is pending. Answers the bill's own number.
std::string HeldBillOf(dbutil::Session& tx, std::string_view kind_id, std::string_view code) {
    // A type without a bill kind has no table to look in, so its number is taken as sent, with
    // neither an existence check nor a hold.
    const services::BillKind* kind = services::UnauditedBillKind(kind_id);
    if (kind == nullptr) return std::string(code);
    return services::HoldExistingBill(tx, *kind, code);
}

// Counting whole days from day 0 and adding them back cuts off the time: 14:30 today becomes 00:00
// today.
constexpr std::string_view kToday = "dateadd(dd, datediff(dd, 0, getdate()), 0)";

// An application's number is both its id and its code, so the same text answers for both.
JsonObject IdAndCode(const std::string& id) {
    JsonObject data;
    data["id"] = id;
    data["code"] = id;
    return data;
}

// UnPostedDate of the application: nullopt when there is none, "" while pending.
std::optional<std::string> ProcessedAt(dbutil::Session& db, std::string_view id) {
    // Callers must test for nullopt before testing for empty text: the first means no such
    // application, the second one that can still be changed.
    const auto rows = db.Query(
        "select convert(char(23), UnPostedDate, 121) as unposted_date from dbo.UnPostApply where "
        "UnPostApplyID = ?",
        id);
    if (rows.empty()) return std::nullopt;
    return rows[0].Text("unposted_date");
}

// A pending application's write changed no row: another request deleted the application, or
// processed it, since it was read. Answers as a request after that one does.
[[noreturn]] void RefuseChanged(dbutil::Session& db, std::string_view id, std::string_view processed_text) {
    // The application is read again to tell the two causes apart: no row means it was deleted, and
    // a row still there means it was processed. Both ways throw, so the calling transaction body
    // does not go on.
    if (!ProcessedAt(db, id)) throw Error(std::string(kUnauditApplyNotFoundText));
    throw Error(std::string(processed_text));
}

}  // namespace

void BindRecord(const Json& value, UnauditBillDetailRequest& out) {
    // Finish ends the reading, so a new key has to be read before it.
    zucommon::model::RecordReader r(value, "UnauditBillDetailRequest");
    r.Text("BillTypeID", "bill_type_id", out.BillTypeID, zucommon::model::Need::kRequired);
    r.Text("BillCode", "bill_code", out.BillCode, zucommon::model::Need::kRequired);
    r.Finish();
}

// Turns a type id into the name that a set stores in BillType. A type whose name is empty is
// refused just like an id without a row.
std::string UnauditApplyGetBillType(dbutil::Session& db, std::string_view kind_id) {
    const auto name = db.QueryScalar(
        "select name from " + dbutil::FullTableName("unaudit_bill_type") + " where id = ?", kind_id);
    if (!name || name->empty()) throw Error(std::string(kUnauditBillTypeMissingText));
    return *name;
}

Reply UnauditApplyList(Request& r) {
    return ListReply(r, ApplyList());
}

Reply UnauditBillTypeList(Request& r) {
    return ListReply(r, BillTypeList());
}

Reply UnauditApplyGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const std::string id(zucommon::util::TrimBlanks(in.ID));
    const auto rows = r.Db().Query(sql::kUnauditApplyGet, id);
    // A row with an empty id counts as not found, as does a result without rows.
    if (rows.empty() || rows[0].Text("id").empty()) throw Error(std::string(kUnauditApplyNotFoundText));
    return Reply::FirstRow(rows);
}

Reply UnauditApplyAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    const ApplyValues values = TakeApplyValues(in.Fields, in.Data);
    // Reached when `fields` is not empty but names none of the three keys: there is nothing to
    // write, and the request succeeds without asking for the right.
    if (!values.any) return Reply::Null();
    auto& db = r.Db();
    const std::string kind_name = UnauditApplyGetBillType(db, values.bill_type_id);
    r.Require(kPermUnauditApply, services::rule::kAdd);

    const std::string id = services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        // The bill is held in the same transaction that inserts the application, so it cannot be
        // deleted between the check and the insert.
        const std::string bill = HeldBillOf(tx, values.bill_type_id, values.bill_code);
        const std::string number = dbutil::GetNewBillID(tx, "F", "UnPostApply", "UnPostApplyID");
        // A new application has no stored remark to keep, so one that was not given is written as
        // empty text.
        tx.Exec(sql::kUnauditApplyInsert, number, r.UserID(), kind_name, bill, values.remark.value_or(""));
        return number;
    });
    return Reply::Ok(IdAndCode(id));
}

Reply UnauditApplySet(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    const ApplyValues values = TakeApplyValues(in.Fields, in.Data);
    if (!values.any) return Reply::Null();
    auto& db = r.Db();
    const std::string kind_name = UnauditApplyGetBillType(db, values.bill_type_id);
    r.Require(kPermUnauditApply, services::rule::kSet);

    // This early look lets a missing or processed application be refused before a transaction is
    // opened; the condition in the update is what decides.
    const auto processed = ProcessedAt(db, in.ID);
    if (!processed) throw Error(std::string(kUnauditApplyNotFoundText));
    if (!processed->empty()) throw Error("反审核申请单已经处理过了，不能修改");
    services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        // The update below has two shapes: with a remark, five values fill its markers, and
        // without one, four. Their order has to follow the statement. Either way the caller
        // becomes the applicant and the application date becomes today.
        const std::string bill = HeldBillOf(tx, values.bill_type_id, values.bill_code);
        // Still pending when written: an application processed meanwhile keeps what it was processed as.
        const int64_t n = tx.Exec(
            "update dbo.UnPostApply set BillType = ?, BillNo = ?, " +
                std::string(values.remark ? "Remark = ?, " : "") + "UnPostApplyUser = ?, UnPostApplyDate = " +
                std::string(kToday) + " where UnPostApplyID = ? and UnPostedDate is null",
            values.remark ? std::vector<dbutil::Value>{kind_name, bill, *values.remark, r.UserID(), in.ID}
                          : std::vector<dbutil::Value>{kind_name, bill, r.UserID(), in.ID});
        // The id was found a moment ago, so no changed row means that another request got there
        // first.
        if (n == 0) RefuseChanged(tx, in.ID, "反审核申请单已经处理过了，不能修改");
    });
    return Reply::Ok(IdAndCode(in.ID));
}

Reply UnauditApplyDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    auto& db = r.Db();
    r.Require(kPermUnauditApply, services::rule::kDel);
    // An id that names no application deletes nothing and succeeds, also one deleted meanwhile.
    const auto processed = ProcessedAt(db, in.ID);
    if (!processed) return Reply::Null();
    if (!processed->empty()) throw Error("反审核申请单已经处理过了，不能被删除");
    services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        // The pending condition is repeated because the application may have been processed since
        // the check above.
        const int64_t n =
            tx.Exec("delete from dbo.UnPostApply where UnPostApplyID = ? and UnPostedDate is null", in.ID);
        // No deleted row has two causes. An application that is gone is what the caller wanted and
        // succeeds; one that is still there has been processed and must stay.
        if (n == 0 && ProcessedAt(tx, in.ID)) throw Error("反审核申请单已经处理过了，不能被删除");
    });
    return Reply::Null();
}

Reply UnauditApplyState(Request& r) {
    const auto in = r.Bind<zucommon::model::SetState>();
    auto& db = r.Db();
    // State 1 is the single change this accepts; there is no way back to pending through it.
    if (in.State != 1) throw Error("只支持反审核功能");
    r.Require(kPermUnauditApply, services::rule::kState0, "反审核");
    const auto rows = db.Query(sql::kUnauditApplyPending, in.ID);
    // An id without a pending row does not stop here: it leaves both texts empty and ends in the
    // answer for a missing bill type. A kind_id that is not empty therefore proves that rows[0]
    // exists when the bill number is read below.
    const std::string processed = rows.empty() ? "" : rows[0].Text("unposted_date");
    if (!processed.empty()) throw Error(std::string(kUnauditApplyProcessedText));
    const std::string kind_id = rows.empty() ? "" : rows[0].Text("kind_id");
    if (kind_id.empty()) throw Error(std::string(kUnauditBillTypeMissingText));
    // A type without a routine is refused before anything is written.
    const UnauditRoutine routine = FindUnauditRoutine(kind_id);
    if (routine == nullptr) throw Error("还未实现反审核功能");
    // The routine marks the application processed in its own transaction.
    routine(db, r.UserID(), rows[0].Text("bill_no"), in.ID);
    return Reply::Null();
}

Reply UnauditBillDetailGet(Request& r) {
    const auto in = r.Bind<UnauditBillDetailRequest>();
    auto& db = r.Db();
    using Getter = UnauditBillDetail (*)(dbutil::Session&, std::string_view, std::string_view);
    // The keys are bill type ids as the client sends them. They are string literals, so the views
    // stay valid as long as the static map.
    static const std::map<std::string_view, Getter> getters = {
        {"receipt", UnauditBillDetailGetReceipt},
        {"receivable_fee", UnauditBillDetailGetReceivableFee},
        {"sale_distribute", UnauditBillDetailGetSaleDistribute},
        {"sale_outbound", UnauditBillDetailGetSaleOutbound},
        {"sale_inbound_return", UnauditBillDetailGetSaleInboundReturn},
    };
    UnauditBillDetail detail;
    // A type without a getter is no error: the detail stays as constructed.
    if (const auto it = getters.find(in.BillTypeID); it != getters.end())
        detail = it->second(db, r.UserID(), in.BillCode);
    // No ids give an empty array and not null, so the client can loop over both fields without a
    // check.
    const auto texts = [](const std::vector<std::string>& ids) {
        JsonArray out;
        for (const auto& id : ids)
            out.push_back(Json(id));
        return out;
    };
    JsonObject data;
    data["receipt_ids"] = texts(detail.receipt_ids);
    data["fee_ids"] = texts(detail.fee_ids);
    return Reply::Ok(data);
}

}  // namespace httpsrv::vantoq::httppost
