/*
 * Serves customer return notices: reading, adding, changing, deleting, auditing and printing. Add
 * and set filter the request through SaveKeys and meet in SaveNotice, where ReadValues validates
 * the input and services::SaveBill then receives the line check and the header write as callbacks.
 * Delete and audit first refuse a posted notice, then do the write inside services::RunBillWrite,
 * where a conditional step settles races. Get and print each query their own header and answer not
 * found when it is missing, before the lines are read.
 */
#include "httpsrv/vantoq/httppost/post_customer_return_notice.h"

#include <set>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/vantoq/httppost/sql/customer_return_notice_get.h"
#include "httpsrv/vantoq/httppost/sql/customer_return_notice_insert.h"
#include "httpsrv/vantoq/httppost/sql/customer_return_notice_print_header.h"
#include "httpsrv/vantoq/httppost/sql/customer_return_notice_update.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_kind.h"
#include "services/bill_print_lines.h"
#include "services/bill_read.h"
#include "services/bill_save.h"
#include "services/bill_texts.h"
#include "services/customer_account.h"
#include "services/local_time.h"
#include "services/permission.h"
#include "services/print_data.h"
#include "services/print_setting.h"
#include "services/return_notice.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

const services::BillKind& NoticeKind() {
    // The reference is kept after the first lookup, so the kind it names must live as long as the
    // process.
    static const services::BillKind& kind = services::GetBillKind("customer_return_notice");
    return kind;
}

bool AbbrevAsName() {
    return common::config::ReadConfig().custom.customer_abbrev_as_name;
}

// The keys a save takes from `data`: those of `accepted` that `fields` names (all when `fields`
// names none), each present only when `data` holds it.
class SaveKeys {
public:
    // Holds data by reference, so an instance must not outlive the request object it was built
    // from. With fields naming remark and an unknown key, just remark is kept; when fields names
    // unknown keys alone, empty() is true and the callers answer null without saving.
    SaveKeys(const JsonArray& fields, const JsonObject& data, const std::vector<std::string_view>& accepted)
        : data_(data), all_fields_(true) {
        all_fields_ = fields.empty();
        for (std::string_view key : accepted)
            if (FieldsName(fields, key)) keys_.insert(std::string(key));
    }
    bool empty() const { return keys_.empty(); }
    bool all_fields() const { return all_fields_; }
    // The value of an accepted key; null for a key `fields` left out or `data` lacks.
    const Json* Get(std::string_view key) const {
        // A key that fields left out stays null even when data carries a value for it, so the
        // readers treat it as not sent.
        if (!keys_.contains(key)) return nullptr;
        return data_.if_contains(key);
    }
    bool Has(std::string_view key) const { return Get(key) != nullptr; }
    std::string Text(std::string_view key) const { return services::SaveText(NoticeKind(), key, Get(key)); }

private:
    const JsonObject& data_;
    bool all_fields_;
    std::set<std::string, std::less<>> keys_;
};

// The values of one notice save, as they are written.
struct NoticeValues {
    std::string warehouse_id, customer_id, bill_date, salesman_id, remark, return_mode_id, price_type;
    int64_t state = 0;
    std::vector<services::GoodsLine> lines;
};

// Checks run in a fixed order, warehouse, customer, then detail, so a request lacking several
// reports the first. An empty date falls back to today and an empty outbound_mode to 补货. The
// result is complete: SaveNotice reads no key itself after this.
NoticeValues ReadValues(const SaveKeys& keys, std::string_view today) {
    NoticeValues v;
    v.warehouse_id = keys.Text("warehouse_id");
    if (v.warehouse_id.empty()) throw Error(std::string(kNoticeWarehouseEmptyText));
    v.customer_id = keys.Text("customer_id");
    if (v.customer_id.empty()) throw Error(std::string(kNoticeCustomerEmptyText));
    const Json* detail = keys.Get("detail");
    // Get gives null for a missing detail, so this test has to come before the dereference on the
    // next line.
    if (!zucommon::util::IsNonEmptyList(detail)) throw Error(std::string(kNoticeDetailEmptyText));
    v.lines = services::GoodsLinesFromJson(*detail, kNoticeDetailEmptyText);
    v.state = services::SaveState(NoticeKind(), keys.Get("state"));
    v.bill_date = services::SaveBillDay(NoticeKind(), keys.Get("bill_date"));
    if (v.bill_date.empty()) v.bill_date = std::string(today);
    v.remark = keys.Text("remark");
    v.salesman_id = keys.Text("salesman_id");
    v.return_mode_id = keys.Text("return_mode_id");
    v.price_type = keys.Text("outbound_mode");
    if (v.price_type.empty()) v.price_type = "补货";
    return v;
}

// The records a notice names: a warehouse and a customer the ERP has.
std::vector<services::NamedRecord> Parties(const NoticeValues& v) {
    return {{services::NamedKind::kWarehouse, v.warehouse_id},
            {services::NamedKind::kCustomer, v.customer_id}};
}

std::string Today(Request& r) {
    return services::LocalDateText(r.Now());
}

// An empty set_id makes this an add. The add right is asked for here, while
// CustomerReturnNoticeSet has already asked for the set right.
std::string SaveNotice(Request& r, const SaveKeys& keys, const std::string& set_id) {
    const bool add = set_id.empty();
    const NoticeValues v = ReadValues(keys, Today(r));
    auto& db = r.Db();
    if (add) r.Require(kNoticeModule, services::rule::kAdd, "新增");
    services::RequireNamedRecords(db, Parties(v));
    // The type follows from the customer, not from the request: one that IsSelfCustomer accepts
    // gives 零售, another gives 批发.
    const std::string return_type = services::IsSelfCustomer(db, v.customer_id) ? "零售" : "批发";
    const std::string& user = r.UserID();
    // Just state 1 posts with the save; another value passes 0 for the three posting parameters.
    const bool post = v.state == 1;

    services::BillSave save;
    save.id = set_id;
    save.lines = v.lines;
    save.names = Parties(v);
    save.user_id = user;
    // Both callbacks capture locals by reference, which holds because SaveBill is called, and
    // returns, within this function; they must not be stored beyond it.
    save.check_lines = [&](dbutil::Session& tx, const services::BillWorkTables& work, int n) {
        services::CustomerReturnNoticeCheckReturnCycle(tx, v.customer_id, work.detail, v.price_type, n);
    };
    // The audit at save is the header's own posted columns, dated the day without its time.
    save.write_header = [&](dbutil::Session& tx, const std::string& id) {
        // Parameters bind by position, so their order must match the placeholders of the
        // statement. The insert takes the id first, the update takes it last, and date_only goes
        // to the insert alone.
        if (add) {
            const bool date_only = !dbutil::IsVersionMq();
            tx.Exec(sql::kCustomerReturnNoticeInsert, id, v.warehouse_id, v.customer_id, v.bill_date, user,
                    v.remark, return_type, v.price_type, date_only ? 1 : 0, v.return_mode_id, v.salesman_id,
                    post ? 1 : 0, post ? 1 : 0, post ? 1 : 0, user);
            return;
        }
        tx.Exec(sql::kCustomerReturnNoticeUpdate, v.warehouse_id, v.customer_id, v.bill_date, user, v.remark,
                return_type, v.price_type, v.return_mode_id, v.salesman_id, post ? 1 : 0, post ? 1 : 0,
                post ? 1 : 0, user, id);
    };
    return services::SaveBill(db, NoticeKind(), save);
}

// The notice prints its own forms: no tag price, and print types 3 and 4 are rows per size too.
constexpr services::BillLineTables kNoticeLines{.goods_table = "RenoticeGoods",
                                                .detail_table = "RenoticeDetail",
                                                .bill_id_column = "RenoticeID",
                                                .key_column = "RenoticeGoodsID",
                                                .price_column = "BalancePrice",
                                                .trim_line_id = false,
                                                .count_line_rows = false,
                                                .size_rows_then_by = "color_name",
                                                .size_column_forms = false,
                                                .tag_prices = false};

std::string AmountText(double amount) {
    std::string out;
    zucommon::util::AppendJsonDouble(out, amount);
    return out;
}

}  // namespace

Reply CustomerReturnNoticeGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const std::string id(zucommon::util::TrimBlanks(in.ID));
    auto& db = r.Db();
    const auto header = db.Query(sql::kCustomerReturnNoticeGet, AbbrevAsName() ? 1 : 0, id);
    // A row with an empty id counts as not found too; past this test the first row is there to
    // use.
    if (header.empty() || header[0].Text("id").empty()) throw Error(std::string(services::kBillNotFound));
    JsonObject data = dbutil::BaseSQLRows2JsonArray(header)[0].as_object();

    auto lines = services::ReadBillGoods(
        db, {"RenoticeGoods", "RenoticeDetail", "RenoticeID", "RenoticeGoodsID", "BalancePrice"}, id,
        "unit_price");
    data["detail"] = std::move(lines.detail);
    data["size_count"] = lines.size_count;
    data["sizes"] = std::move(lines.sizes);
    return Reply::Ok(data);
}

Reply CustomerReturnNoticeAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    const SaveKeys keys(
        in.Fields, in.Data,
        {"warehouse_id", "customer_id", "detail", "bill_date", "salesman_id", "remark", "return_mode_id",
         "outbound_mode", "state", "paid_money", "balance_account_id", "pay_datas"});
    // Fields that name none of the accepted keys leave nothing to save, so the answer is null and
    // no right is asked for.
    if (keys.empty()) return Reply::Null();
    return Reply::Saved(SaveNotice(r, keys, ""));
}

Reply CustomerReturnNoticeSet(Request& r) {
    auto in = r.Bind<zucommon::model::SetData>();
    static const std::vector<std::string_view> kSettable = {
        "warehouse_id", "customer_id", "bill_date",      "salesman_id",  "detail",
        "remark",       "state",       "return_mode_id", "outbound_mode"};
    if (SaveKeys(in.Fields, in.Data, kSettable).empty()) return Reply::Null();
    r.Require(kNoticeModule, services::rule::kSet, "修改");
    services::PrepareBillSet(r.Db(), NoticeKind(), in.ID, in.Fields, in.Data);
    // Built again because PrepareBillSet receives in.Fields and in.Data and may change them; the
    // keys must reflect what it leaves. ReadValues still demands warehouse, customer and detail,
    // so a set that lacks one at this point fails.
    const SaveKeys keys(in.Fields, in.Data, kSettable);
    return Reply::Saved(SaveNotice(r, keys, in.ID));
}

Reply CustomerReturnNoticeDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    r.Require(kNoticeModule, services::rule::kDel, "删除");
    auto& db = r.Db();
    // An early refusal outside the write. A notice can still be audited between this line and the
    // delete, which is why the delete carries its own condition.
    services::RequireUnpostedBill(db, NoticeKind(), in.ID, services::BillOp::kDel);
    services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        // The conditional delete decides: an audit that got in first keeps its notice.
        services::DeleteBill(tx, NoticeKind(), in.ID);
    });
    return Reply::Ok();
}

Reply CustomerReturnNoticeState(Request& r) {
    const auto in = r.Bind<zucommon::model::SetState>();
    services::CheckAuditState(in.State);
    r.Require(kNoticeModule, services::rule::kState1, "审核");
    auto& db = r.Db();
    services::RequireUnpostedBill(db, NoticeKind(), in.ID, services::BillOp::kState);
    services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        // The notice moves no stock: the posting alone, of two audits at once only one.
        services::AuditBill(tx, NoticeKind(), in.ID, r.UserID(), 0);
    });
    return Reply::Ok();
}

Reply CustomerReturnNoticePrintData(Request& r) {
    const auto in = r.Bind<zucommon::model::PrintData>();
    auto& db = r.Db();
    const JsonObject setting = services::PrintSettingObject(db, kNoticeModule);
    // The request wins over the saved setting, and 0 stands when neither names a type: setting 2
    // with request 3 prints as 3, and with no request value as 2. A request value of 0 still
    // counts as given.
    int64_t print_type = 0;
    if (const Json* t = setting.if_contains("print_type")) print_type = zucommon::util::CastInt64(*t);
    if (in.PrintType) print_type = *in.PrintType;

    const auto header = db.Query(sql::kCustomerReturnNoticePrintHeader, AbbrevAsName() ? 1 : 0, in.ID);
    // Compared exactly with the id as sent, which is not trimmed here as it is in
    // CustomerReturnNoticeGet: a row whose id differs by case or trailing blanks counts as not
    // found.
    if (header.empty() || header[0].Text("id") != in.ID) throw Error(std::string(services::kBillNotFound));
    JsonObject data = dbutil::BaseSQLRows2JsonArray(header)[0].as_object();
    data["receivable_money"] = services::GetCustomerReceivableMoney(db, header[0].Text("customer_id"), "");

    // The lines go into data in the layout chosen by print_type; the totals below are read
    // separately rather than summed from those lines.
    services::FillBillPrintLines(db, kNoticeLines, in.ID, {}, print_type, in.NonGroup, data);
    const auto totals = services::ReadBillPrintTotals(db, kNoticeLines, in.ID, {});
    data["bill_quantity"] = totals.quantity;
    // bill_amount leaves as text while bill_debt below stays a number, both from the same total.
    data["bill_amount"] = AmountText(totals.amount);
    // The notice carries no money received, so what it is worth is what it owes.
    data["bill_debt"] = totals.amount;
    return Reply::Ok(services::CommonPrintData(db, kNoticeModule, data, in));
}

}  // namespace httpsrv::vantoq::httppost
