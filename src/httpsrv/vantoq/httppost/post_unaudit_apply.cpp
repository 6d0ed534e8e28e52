#include "httpsrv/vantoq/httppost/post_unaudit_apply.h"

#include <algorithm>
#include <set>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/sql/unaudit_apply_get.h"
#include "httpsrv/vantoq/httppost/sql/unaudit_apply_pending.h"
#include "httpsrv/vantoq/httppost/unaudit_bill.h"
#include "services/data_rights.h"
#include "services/list_def.h"
#include "services/permission.h"
#include "services/rpt_runner.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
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
        Column("code", "申请单号", 120),       Column("bill_type_name", "单据类型", 100),
        Column("bill_code", "单据编号", 120),  Column("cuser_name", "申请人", 100),
        Column("bill_date", "申请日期", 120),  Column("state", "已反审核", 100),
        Column("upuser_name", "反审核人", 100), Column("unaudited_date", "反审核时间", 150),
    };
    // The check column shows the state as a tick.
    cols[5].erase("fixedWidth");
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

struct UnauditList {
    std::string_view api_name;
    std::string_view procedure;
    std::vector<services::RptFieldDef> columns;       // in display order
    std::set<std::string, std::less<>> result_columns;  // of the procedure's page
    std::vector<services::FilterDecl> filters;
    bool period = false;  // created_begin / created_end from date_type, within the user's days
    int fixed_left = 0;
};

const UnauditList& ApplyList() {
    static const UnauditList list{
        .api_name = "unaudit_apply.list",
        .procedure = "p_unaudit_apply_list",
        .columns = ApplyColumns(),
        .result_columns = {"rptid", "id", "code", "ordidx", "bill_code", "bill_type_name", "bill_type_id",
                           "remark", "bill_date", "unaudited_date", "state", "cuser_id", "cuser_name",
                           "upuser_id", "upuser_name"},
        .filters = {{"keywords"},
                    {"code"},
                    {"bill_type_id"},
                    {"bill_code"},
                    {"state", "int"},
                    {"created_begin"},
                    {"created_end"}},
        .period = true,
        .fixed_left = 2};
    return list;
}

const UnauditList& BillTypeList() {
    static const UnauditList list{.api_name = "unaudit_bill_type.list",
                                  .procedure = "p_unaudit_bill_type_list",
                                  .columns = {Column("name", "单据类型", 100)},
                                  .result_columns = {"rptid", "id", "code", "ordidx", "name", "route_page_name"},
                                  .filters = {{"keywords"}, {"name"}},
                                  .fixed_left = 1};
    return list;
}

// A tag the server made: 32 lower-case hexadecimal characters.
bool IsServerTag(std::string_view tag) {
    return tag.size() == 32 &&
           std::all_of(tag.begin(), tag.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void ApplyCreatedPeriod(JsonObject& filter, dbutil::Session& db, std::string_view user_id) {
    const auto text = [&](std::string_view key) {
        const auto* v = filter.if_contains(key);
        return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
    };
    const auto [begin, end] =
        services::GetDateRange(text("date_type"), text("begin_date"), text("end_date"), db, user_id);
    if (!begin.empty()) filter["created_begin"] = begin;
    if (!end.empty()) filter["created_end"] = end;
}

Reply RunUnauditList(Request& r, const UnauditList& list) {
    auto in = r.Bind<zucommon::model::RptQueryInput>();
    // Other characters never reach SQL; a tag of another form names no run of ours.
    services::CheckRptTag(in.RptTag);
    if (!IsServerTag(in.RptTag)) in.RptTag.clear();
    const std::vector<std::string> asked = in.OutFields;
    std::erase_if(in.OutFields, [&](const std::string& f) { return !list.result_columns.contains(f); });

    services::RptQueryCall call;
    call.user_id = r.UserID();
    call.api_name = std::string(list.api_name);
    call.procedure = std::string(list.procedure);
    call.default_columns = list.columns;
    call.filter_defs = services::FilterDefs(list.filters);
    for (const auto& def : list.columns) {
        const std::string field(def.at("field").as_string());
        call.orderby_columns[field] = "a." + field;
    }
    call.orderby_rule = services::RptOrderbyRule::kDescOnly;
    call.reset_on_offset_zero = false;
    call.timeout_seconds = services::RptCommandTimeout();

    const bool new_query = services::RptStartsNewQuery(in, call);
    // The procedure reads its filters only when it builds the result table.
    if (list.period && new_query) ApplyCreatedPeriod(in.Filter, r.Db(), r.UserID());
    auto res = services::MssqlCommonRptQueryList(r.Db(), in, call);

    JsonObject& extra = res.extra;
    extra["offset"] = in.Offset;
    extra.erase("columns");
    if (new_query && !in.NoColumns) {
        JsonArray columns;
        if (asked.empty()) {
            for (const auto& def : list.columns) columns.push_back(def);
        } else {
            for (const std::string& f : asked) {
                const auto it = std::find_if(list.columns.begin(), list.columns.end(),
                                             [&](const auto& def) { return def.at("field").as_string() == f; });
                if (it != list.columns.end()) columns.push_back(*it);
            }
        }
        extra["columns"] = std::move(columns);
        extra["showSn"] = true;
        extra["fixedLeftColumns"] = list.fixed_left;
        extra["fixedLeftColumnsSm"] = list.fixed_left;
        extra["allowSorting"] = false;
        extra["sortByRemote"] = true;
        JsonArray sorted;
        for (const auto& o : in.Orderby) {
            JsonObject item;
            item["field"] = o.Field;
            item["order"] = o.Order;
            sorted.push_back(std::move(item));
        }
        extra["sortedColumns"] = std::move(sorted);
    }
    return Reply::Ok(res.rows, res.extra);
}

// ---- add and set ----

struct ApplyValues {
    bool any = false;           // one of the three keys was taken
    std::string bill_type_id;
    std::string bill_code;
    std::optional<std::string> remark;  // nullopt: not given, the stored remark stays
};

std::string MemberText(const JsonObject& data, std::string_view key) {
    const auto* v = data.if_contains(key);
    if (v == nullptr || v->is_null()) return "";
    if (v->is_string()) return std::string(v->get_string());
    return zucommon::util::CastString(*v);
}

// The keys bill_type_id, bill_code and remark: those `fields` names, or all three when it names
// none; a key taken but missing from `data` reads as empty, except that a remark neither named nor
// sent is left as it is.
ApplyValues TakeApplyValues(const JsonArray& fields, const JsonObject& data) {
    const auto named = [&](std::string_view key) {
        if (fields.empty()) return true;
        return std::any_of(fields.begin(), fields.end(),
                           [&](const Json& f) { return f.is_string() && f.get_string() == key; });
    };
    ApplyValues out;
    const bool type = named("bill_type_id"), code = named("bill_code"), remark = named("remark");
    out.any = type || code || remark;
    if (type) out.bill_type_id = MemberText(data, "bill_type_id");
    if (code) out.bill_code = MemberText(data, "bill_code");
    if (remark && (!fields.empty() || data.contains("remark"))) out.remark = MemberText(data, "remark");
    if (out.any && out.bill_code.empty()) throw Error("单据编号不能为空");
    return out;
}

constexpr std::string_view kToday = "dateadd(dd, datediff(dd, 0, getdate()), 0)";

JsonObject IdAndCode(const std::string& id) {
    JsonObject data;
    data["id"] = id;
    data["code"] = id;
    return data;
}

// UnPostedDate of the application: nullopt when there is none, "" while pending.
std::optional<std::string> ProcessedAt(dbutil::Session& db, std::string_view id) {
    const auto rows = db.Query(
        "select convert(char(23), UnPostedDate, 121) as unposted_date from dbo.UnPostApply where UnPostApplyID = ?",
        id);
    if (rows.empty()) return std::nullopt;
    return rows[0].Text("unposted_date");
}

}  // namespace

void BindRecord(const Json& value, UnauditBillDetailRequest& out) {
    zucommon::model::RecordReader r(value, "UnauditBillDetailRequest");
    r.Text("BillTypeID", "bill_type_id", out.BillTypeID, zucommon::model::Need::kRequired);
    r.Text("BillCode", "bill_code", out.BillCode, zucommon::model::Need::kRequired);
    r.Finish();
}

std::string UnauditApplyGetBillType(dbutil::Session& db, std::string_view kind_id) {
    const auto name =
        db.QueryScalar("select name from " + dbutil::FullTableName("unaudit_bill_type") + " where id = ?", kind_id);
    if (!name || name->empty()) throw Error(std::string(kUnauditBillTypeMissingText));
    return *name;
}

Reply UnauditApplyList(Request& r) { return RunUnauditList(r, ApplyList()); }

Reply UnauditBillTypeList(Request& r) { return RunUnauditList(r, BillTypeList()); }

Reply UnauditApplyGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const std::string id(zucommon::util::TrimBlanks(in.ID));
    const auto rows = r.Db().Query(sql::kUnauditApplyGet, id);
    if (rows.empty() || rows[0].Text("id").empty()) throw Error(std::string(kUnauditApplyNotFoundText));
    return Reply::FirstRow(rows);
}

Reply UnauditApplyAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    const ApplyValues values = TakeApplyValues(in.Fields, in.Data);
    if (!values.any) return Reply::Null();
    auto& db = r.Db();
    const std::string kind_name = UnauditApplyGetBillType(db, values.bill_type_id);
    r.Require(kPermUnauditApply, services::rule::kAdd);

    auto tx = db.Begin();
    const std::string id = dbutil::GetNewBillID(*tx, "F", "UnPostApply", "UnPostApplyID");
    tx->Exec("insert into dbo.UnPostApply (UnPostApplyID, UnPostApplyUser, UnPostApplyDate, BillType, BillNo, Remark) "
             "values (?, ?, " + std::string(kToday) + ", ?, ?, ?)",
             id, r.UserID(), kind_name, values.bill_code, values.remark.value_or(""));
    tx->Commit();
    return Reply::Ok(IdAndCode(id));
}

Reply UnauditApplySet(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    const ApplyValues values = TakeApplyValues(in.Fields, in.Data);
    if (!values.any) return Reply::Null();
    auto& db = r.Db();
    const std::string kind_name = UnauditApplyGetBillType(db, values.bill_type_id);
    r.Require(kPermUnauditApply, services::rule::kSet);

    const auto processed = ProcessedAt(db, in.ID);
    if (!processed) throw Error(std::string(kUnauditApplyNotFoundText));
    if (!processed->empty()) throw Error("反审核申请单已经处理过了，不能修改");
    auto tx = db.Begin();
    // Still pending when written: an application processed meanwhile keeps what it was processed as.
    const int64_t n = tx->Exec(
        "update dbo.UnPostApply set BillType = ?, BillNo = ?, " +
            std::string(values.remark ? "Remark = ?, " : "") + "UnPostApplyUser = ?, UnPostApplyDate = " +
            std::string(kToday) + " where UnPostApplyID = ? and UnPostedDate is null",
        values.remark ? std::vector<dbutil::Value>{kind_name, values.bill_code, *values.remark, r.UserID(), in.ID}
                      : std::vector<dbutil::Value>{kind_name, values.bill_code, r.UserID(), in.ID});
    if (n == 0) throw Error("反审核申请单已经处理过了，不能修改");
    tx->Commit();
    return Reply::Ok(IdAndCode(in.ID));
}

Reply UnauditApplyDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    auto& db = r.Db();
    r.Require(kPermUnauditApply, services::rule::kDel);
    const auto processed = ProcessedAt(db, in.ID);
    if (!processed) throw Error(std::string(kUnauditApplyNotFoundText));
    if (!processed->empty()) throw Error("反审核申请单已经处理过了，不能被删除");
    auto tx = db.Begin();
    const int64_t n = tx->Exec("delete from dbo.UnPostApply where UnPostApplyID = ? and UnPostedDate is null", in.ID);
    if (n == 0) throw Error("反审核申请单已经处理过了，不能被删除");
    tx->Commit();
    return Reply::Null();
}

Reply UnauditApplyState(Request& r) {
    const auto in = r.Bind<zucommon::model::SetState>();
    auto& db = r.Db();
    if (in.State != 1) throw Error("只支持反审核功能");
    r.Require(kPermUnauditApply, services::rule::kState0, "反审核");
    const auto rows = db.Query(sql::kUnauditApplyPending, in.ID);
    const std::string processed = rows.empty() ? "" : rows[0].Text("unposted_date");
    if (!processed.empty()) throw Error(std::string(kUnauditApplyProcessedText));
    const std::string kind_id = rows.empty() ? "" : rows[0].Text("kind_id");
    if (kind_id.empty()) throw Error(std::string(kUnauditBillTypeMissingText));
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
    static const std::map<std::string_view, Getter> getters = {
        {"receipt", UnauditBillDetailGetReceipt},
        {"receivable_fee", UnauditBillDetailGetReceivableFee},
        {"sale_distribute", UnauditBillDetailGetSaleDistribute},
        {"sale_outbound", UnauditBillDetailGetSaleOutbound},
        {"sale_inbound_return", UnauditBillDetailGetSaleInboundReturn},
    };
    UnauditBillDetail detail;
    if (const auto it = getters.find(in.BillTypeID); it != getters.end())
        detail = it->second(db, r.UserID(), in.BillCode);
    const auto texts = [](const std::vector<std::string>& ids) {
        JsonArray out;
        for (const auto& id : ids) out.push_back(Json(id));
        return out;
    };
    JsonObject data;
    data["receipt_ids"] = texts(detail.receipt_ids);
    data["fee_ids"] = texts(detail.fee_ids);
    return Reply::Ok(data);
}

}  // namespace httpsrv::vantoq::httppost
