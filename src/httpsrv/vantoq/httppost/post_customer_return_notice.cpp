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
#include "httpsrv/vantoq/httppost/sql/customer_return_notice_print_header.h"
#include "services/bill_kind.h"
#include "services/bill_read.h"
#include "services/bill_save.h"
#include "services/customer_account.h"
#include "services/local_time.h"
#include "services/permission.h"
#include "services/print_data.h"
#include "services/print_setting.h"
#include "services/return_notice.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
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
    static const services::BillKind& kind = services::GetBillKind("customer_return_notice");
    return kind;
}

bool AbbrevAsName() {
    return common::config::ReadConfig().custom.customer_abbrev_as_name;
}

// The database's current date without its time, as the ERP keeps audit days.
constexpr const char* kToday = "cast(convert(varchar(10), getdate(), 120) as datetime)";

// The keys a save takes from `data`: those of `accepted` that `fields` names (all when `fields`
// names none), each present only when `data` holds it.
class SaveKeys {
public:
    SaveKeys(const JsonArray& fields, const JsonObject& data, const std::vector<std::string_view>& accepted)
        : data_(data), all_fields_(true) {
        std::set<std::string, std::less<>> named;
        for (const Json& f : fields)
            if (f.is_string()) named.insert(std::string(f.as_string()));
        all_fields_ = fields.empty();
        for (std::string_view key : accepted)
            if (all_fields_ || named.contains(key)) keys_.insert(std::string(key));
    }
    bool empty() const { return keys_.empty(); }
    bool all_fields() const { return all_fields_; }
    // The value of an accepted key; null for a key `fields` left out or `data` lacks.
    const Json* Get(std::string_view key) const {
        if (!keys_.contains(key)) return nullptr;
        return data_.if_contains(key);
    }
    bool Has(std::string_view key) const { return Get(key) != nullptr; }
    std::string Text(std::string_view key) const {
        const Json* v = Get(key);
        return v ? zucommon::util::CastString(*v) : std::string();
    }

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

NoticeValues ReadValues(const SaveKeys& keys, std::string_view today) {
    NoticeValues v;
    v.warehouse_id = keys.Text("warehouse_id");
    if (v.warehouse_id.empty()) throw Error(std::string(kNoticeWarehouseEmptyText));
    v.customer_id = keys.Text("customer_id");
    if (v.customer_id.empty()) throw Error(std::string(kNoticeCustomerEmptyText));
    const Json* detail = keys.Get("detail");
    if (!detail || !detail->is_array() || detail->as_array().empty()) throw Error(std::string(kNoticeDetailEmptyText));
    v.lines = services::GoodsLinesFromJson(*detail);
    if (const Json* s = keys.Get("state")) v.state = zucommon::util::TryCastInt64(*s).value_or(0);
    v.bill_date = keys.Text("bill_date");
    if (v.bill_date.empty()) v.bill_date = std::string(today);
    v.remark = keys.Text("remark");
    v.salesman_id = keys.Text("salesman_id");
    v.return_mode_id = keys.Text("return_mode_id");
    v.price_type = keys.Text("outbound_mode");
    if (v.price_type.empty()) v.price_type = "补货";
    return v;
}

// A notice must name a warehouse and a customer the ERP has.
void CheckParties(dbutil::Session& db, const NoticeValues& v) {
    if (!db.QueryScalar("select 1 from Warehouse where Warehouse_No = ?", v.warehouse_id))
        throw Error("仓库[" + v.warehouse_id + "]不存在");
    if (!db.QueryScalar("select 1 from Customer where Customer_ID = ?", v.customer_id))
        throw Error("客户[" + v.customer_id + "]不存在");
}

// The audit flag of a notice: nullopt when there is no such notice.
std::optional<int64_t> PostedOf(dbutil::Session& db, std::string_view id) {
    const auto posted = db.QueryScalar("select cast(isnull(Posted, 0) as int) from Renotice where RenoticeID = ?", id);
    if (!posted) return std::nullopt;
    return dbutil::ParseInt(*posted).value_or(0);
}

std::string Today(Request& r) {
    return services::LocalDateText(r.Now());
}

// Fills the values a set without `fields` was not given from the stored notice, so that it
// changes only what it names.
void KeepStored(dbutil::Session& db, const SaveKeys& keys, std::string_view id, JsonObject& data) {
    const auto rows = db.Query(
        "select Warehouse_No as warehouse_id, Customer_ID as customer_id, convert(varchar(23), Esti_Date, 121) as "
        "bill_date, Saleman as salesman_id, Remark as remark, ReturnMode as return_mode_id, PriceType as "
        "outbound_mode from Renotice where RenoticeID = ?",
        id);
    if (rows.empty()) return;
    for (std::string_view key :
         {"warehouse_id", "customer_id", "bill_date", "salesman_id", "remark", "return_mode_id", "outbound_mode"}) {
        if (keys.Has(key)) continue;
        const auto cell = rows[0].Get(key);
        data[key] = cell ? Json(std::string(*cell)) : Json(nullptr);
    }
}

std::string SaveNotice(Request& r, const SaveKeys& keys, const std::string& set_id) {
    const bool add = set_id.empty();
    const NoticeValues v = ReadValues(keys, Today(r));
    auto& db = r.Db();
    r.Require(kNoticeModule, add ? services::rule::kAdd : services::rule::kSet, add ? "新增" : "修改");
    if (!add) {
        const auto posted = PostedOf(db, set_id);
        if (!posted) throw Error(std::string(kBillNotFoundText));
        if (*posted == 1) throw Error(std::string(kNoticeAuditedSetText));
    }
    CheckParties(db, v);
    const std::string return_type = services::IsSelfCustomer(db, v.customer_id) ? "零售" : "批发";
    const int n = dbutil::GetSizeCount(db);
    const std::string& user = r.UserID();
    const bool post = v.state == 1;

    auto tx = db.Begin();
    const auto work = services::LoadBillLines(*tx, v.lines, n);
    services::CustomerReturnNoticeCheckReturnCycle(*tx, v.customer_id, work.detail, v.price_type, n);
    std::string id = set_id;
    if (add) {
        id = services::NewBillNumber(*tx, NoticeKind());
        const bool date_only = dbutil::IsVersion635() || dbutil::IsVersion820();
        tx->Exec(std::string("insert into Renotice (RenoticeID, Warehouse_No, Customer_ID, Esti_Date, Operator, Remark, "
                             "ReturnType, PriceType, Input_Date, ReturnMode, Saleman") +
                     (post ? ", Posted, PostedDate, PostUser" : "") + ") values (?, ?, ?, ?, ?, ?, ?, ?, " +
                     (date_only ? kToday : "getdate()") + ", ?, ?" +
                     (post ? std::string(", 1, ") + kToday + ", ?" : std::string()) + ")",
                 post ? std::vector<dbutil::Value>{id, v.warehouse_id, v.customer_id, v.bill_date, user, v.remark,
                                                   return_type, v.price_type, v.return_mode_id, v.salesman_id, user}
                      : std::vector<dbutil::Value>{id, v.warehouse_id, v.customer_id, v.bill_date, user, v.remark,
                                                   return_type, v.price_type, v.return_mode_id, v.salesman_id});
    } else {
        // The audit flag is tested again in the update itself: an audit that ran meanwhile wins.
        std::vector<dbutil::Value> args{v.warehouse_id, v.customer_id, v.bill_date, user, v.remark, return_type,
                                        v.price_type, v.return_mode_id, v.salesman_id};
        if (post) args.emplace_back(user);
        args.emplace_back(id);
        const int64_t changed = tx->Exec(
            std::string("update Renotice set Warehouse_No = ?, Customer_ID = ?, Esti_Date = ?, Modi_Operator = ?, "
                        "Modi_OperatorTime = getdate(), Remark = ?, ReturnType = ?, PriceType = ?, Modi_Date = getdate(), "
                        "ReturnMode = ?, Saleman = ?") +
                (post ? std::string(", Posted = 1, PostedDate = ") + kToday + ", PostUser = ?" : std::string()) +
                " where RenoticeID = ? and isnull(Posted, 0) = 0",
            args);
        if (changed == 0) throw Error(std::string(kNoticeAuditedSetText));
    }
    services::WriteBillLines(*tx, NoticeKind(), id, work, n, !add);
    tx->Commit();
    return id;
}

Reply SavedReply(const std::string& id) {
    JsonObject data;
    data["id"] = id;
    data["code"] = id;
    return Reply::Ok(data);
}


// Print forms of the notice by print type: 1 one row per goods line, 2 per goods, price and colour,
// any other one row per goods line, colour and size.
struct PrintRows {
    JsonArray rows;
    int64_t quantity = 0;
    double amount = 0;
};

void TotalsOfLines(dbutil::Session& db, std::string_view id, PrintRows& out) {
    const auto t = db.Query(
        "select isnull(sum(Quantity), 0) as int1, isnull(sum(BalancePrice * Quantity), 0) as float1 from RenoticeGoods "
        "where RenoticeID = ?",
        id);
    if (!t.empty()) {
        out.quantity = t[0].Int("int1");
        out.amount = t[0].Double("float1");
    }
}

PrintRows NoticePrintRows(dbutil::Db& db, std::string_view id, int64_t print_type) {
    PrintRows out;
    if (print_type == 1) {
        out.rows = dbutil::BaseSQLRows2JsonArray(db.Query(
            "select b.Goods_No as id, b.Goods_No as code, g.Goods_Name as name, b.BalancePrice as price, "
            "b.Quantity as quantity, b.BalancePrice * b.Quantity as amount from RenoticeGoods b "
            "left join Goods g on g.Goods_No = b.Goods_No where b.RenoticeID = ? order by b.RenoticeGoodsID",
            id));
        TotalsOfLines(db, id, out);
        return out;
    }
    const int n = dbutil::GetSizeCount(db);
    if (print_type == 2) {
        const std::string s = n > 0 ? dbutil::GetSizeFieldsAddTextWithIsNull(n, "d.", "+") : std::string("0");
        out.rows = dbutil::BaseSQLRows2JsonArray(db.Query(
            "select rtrim(b.Goods_No) as id, b.Goods_No as code, g.Goods_Name as name, b.BalancePrice as price, "
            "rtrim(d.ColorID) as color_id, isnull(gc.color, '') as color_name, sum(" + s + ") as quantity, sum((" + s +
                ") * b.BalancePrice) as amount from RenoticeGoods b left join Goods g on g.Goods_No = b.Goods_No "
                "inner join RenoticeDetail d with (nolock) on d.RenoticeGoodsID = b.RenoticeGoodsID "
                "left join vgoodscolor gc on gc.goods_no = b.Goods_No and gc.colorid = d.ColorID "
                "where b.RenoticeID = ? group by b.Goods_No, g.Goods_Name, b.BalancePrice, d.ColorID, gc.color "
                "order by b.Goods_No, d.ColorID",
            id));
        TotalsOfLines(db, id, out);
        return out;
    }
    auto tx = db.Begin();
    const std::string rows = dbutil::SQLNewTableName("##");
    const std::string cells = dbutil::SQLNewTableName("##");
    tx->Exec("select rtrim(b.Goods_No) as goods_no, b.BalancePrice as price, isnull(gc.color, '') as color_name, d.* "
             "into " + rows + " from RenoticeGoods b with (nolock) inner join RenoticeDetail d with (nolock) "
             "on d.RenoticeGoodsID = b.RenoticeGoodsID left join vgoodscolor gc on gc.goods_no = b.Goods_No "
             "and gc.colorid = d.ColorID where b.RenoticeID = ?",
             id);
    tx->Exec("exec p_GetColDataFromSize @RowTable = ? , @ColTable = ?", rows, cells);
    dbutil::DropWorkTableQuietly(*tx, rows);
    const auto t = tx->Query("select isnull(sum(quantity), 0) as int1, isnull(sum(price * quantity), 0) as float1 from " +
                             cells);
    if (!t.empty()) {
        out.quantity = t[0].Int("int1");
        out.amount = t[0].Double("float1");
    }
    // Sizes a line does not hold are not printed.
    out.rows = dbutil::BaseSQLRows2JsonArray(tx->Query(
        "select c.goods_no as id, c.goods_no as code, g.Goods_Name as name, c.price, rtrim(c.ColorID) as color_id, "
        "c.color_name, c.[size] as size_id, c.[size] as size_name, c.quantity, c.price * c.quantity as amount from " +
        cells + " c left join Goods g on g.Goods_No = c.goods_no where isnull(c.quantity, 0) <> 0 "
        "order by c.RenoticeGoodsID, c.color_name"));
    dbutil::DropWorkTableQuietly(*tx, cells);
    tx->Commit();
    return out;
}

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
    if (header.empty() || header[0].Text("id").empty()) throw Error(std::string(kBillNotFoundText));
    JsonObject data = dbutil::BaseSQLRows2JsonArray(header)[0].as_object();

    auto lines = services::ReadBillGoods(db, {"RenoticeGoods", "RenoticeDetail", "RenoticeID", "RenoticeGoodsID",
                                              "BalancePrice"},
                                         id, "unit_price");
    data["detail"] = std::move(lines.detail);
    data["size_count"] = lines.size_count;
    data["sizes"] = std::move(lines.sizes);
    return Reply::Ok(data);
}

Reply CustomerReturnNoticeAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    const SaveKeys keys(in.Fields, in.Data,
                        {"warehouse_id", "customer_id", "detail", "bill_date", "salesman_id", "remark", "return_mode_id",
                         "outbound_mode", "state", "paid_money", "balance_account_id", "pay_datas"});
    if (keys.empty()) return Reply::Null();
    return SavedReply(SaveNotice(r, keys, ""));
}

Reply CustomerReturnNoticeSet(Request& r) {
    auto in = r.Bind<zucommon::model::SetData>();
    static const std::vector<std::string_view> kSettable = {
        "warehouse_id", "customer_id", "bill_date", "salesman_id", "detail",
        "remark",       "state",       "return_mode_id", "outbound_mode"};
    const SaveKeys given(in.Fields, in.Data, kSettable);
    if (given.empty()) return Reply::Null();
    if (given.all_fields()) KeepStored(r.Db(), given, in.ID, in.Data);
    const SaveKeys keys(in.Fields, in.Data, kSettable);
    return SavedReply(SaveNotice(r, keys, in.ID));
}

Reply CustomerReturnNoticeDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    r.Require(kNoticeModule, services::rule::kDel, "删除");
    auto& db = r.Db();
    const auto posted = PostedOf(db, in.ID);
    if (!posted) throw Error(std::string(kBillNotFoundText));
    if (*posted == 1) throw Error(std::string(kNoticeAuditedDelText));
    auto tx = db.Begin();
    if (tx->Exec("delete from Renotice where RenoticeID = ? and isnull(Posted, 0) = 0", in.ID) == 0)
        throw Error(std::string(kNoticeAuditedDelText));
    services::DeleteBillLines(*tx, NoticeKind(), in.ID);
    tx->Commit();
    return Reply::Ok();
}

Reply CustomerReturnNoticeState(Request& r) {
    const auto in = r.Bind<zucommon::model::SetState>();
    if (in.State == 0) throw Error(std::string(kNoUnauditText));
    if (in.State != 1) throw Error(std::string(kBadStateText));
    r.Require(kNoticeModule, services::rule::kState1, "审核");
    auto& db = r.Db();
    const auto posted = PostedOf(db, in.ID);
    if (!posted) throw Error(std::string(kBillNotFoundText));
    if (*posted == 1) throw Error(std::string(kNoticeAuditedStateText));
    const bool date_only = dbutil::IsVersion635() || dbutil::IsVersion820();
    auto tx = db.Begin();
    const int64_t changed =
        tx->Exec(std::string("update Renotice set Posted = 1, PostedDate = ") + (date_only ? kToday : "getdate()") +
                     ", PostUser = ? where RenoticeID = ? and isnull(Posted, 0) = 0",
                 r.UserID(), in.ID);
    if (changed == 0) throw Error(std::string(kNoticeAuditedStateText));
    tx->Commit();
    return Reply::Ok();
}

Reply CustomerReturnNoticePrintData(Request& r) {
    const auto in = r.Bind<zucommon::model::PrintData>();
    auto& db = r.Db();
    const JsonObject setting = services::PrintSettingObject(db, kNoticeModule);
    int64_t print_type = 0;
    if (const Json* t = setting.if_contains("print_type")) print_type = zucommon::util::CastInt64(*t);
    if (in.PrintType) print_type = *in.PrintType;

    const auto header = db.Query(sql::kCustomerReturnNoticePrintHeader, AbbrevAsName() ? 1 : 0, in.ID);
    if (header.empty() || header[0].Text("id") != in.ID) throw Error(std::string(kBillNotFoundText));
    JsonObject data = dbutil::BaseSQLRows2JsonArray(header)[0].as_object();
    data["receivable_money"] = services::GetCustomerReceivableMoney(db, header[0].Text("customer_id"), "");

    PrintRows rows = NoticePrintRows(db, in.ID, print_type);
    data["__detail_length"] = static_cast<int64_t>(rows.rows.size());
    auto detail = services::CommonPrintDataGetDetail(rows.rows, in.NonGroup);
    data["detail"] = std::move(detail.value);
    data["bill_goods_count"] = detail.count;
    data["bill_quantity"] = rows.quantity;
    data["bill_amount"] = AmountText(rows.amount);
    // The notice carries no money received, so what it is worth is what it owes.
    data["bill_debt"] = rows.amount;
    return Reply::Ok(services::CommonPrintData(db, kNoticeModule, data, in));
}

}  // namespace httpsrv::vantoq::httppost
