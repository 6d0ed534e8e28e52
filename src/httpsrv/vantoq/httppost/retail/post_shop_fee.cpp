#include "httpsrv/vantoq/httppost/retail/post_shop_fee.h"

#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/retail/post_shop_bill.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_fee_get.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_fee_print_header.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_kind.h"
#include "services/bill_save.h"
#include "services/bill_texts.h"
#include "services/dpprice_rules.h"
#include "services/local_time.h"
#include "services/permission.h"
#include "services/print_data.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

constexpr std::string_view kPermId = "shop_fee";

const services::BillKind& FeeKind() {
    return services::GetBillKind("shop_fee");
}

// What a save was given: with `fields` the keys it names (a missing value reads as empty), without
// it only the keys `data` holds, so that a set never wipes what it was not sent.
struct FeeInput {
    JsonObject keys;
    bool audit = false;

    bool Has(std::string_view key) const { return keys.contains(key); }
    std::string Text(std::string_view key) const { return DataText(keys, key); }
};

FeeInput ReadFeeInput(Request& r, const JsonArray& fields, const JsonObject& data, bool add) {
    FeeInput in;
    for (std::string_view key :
         {"shop_id", "bill_date", "amount", "remark", "fee_item_id", "state", "manual_id"}) {
        if (!FieldsName(fields, key)) continue;
        const Json* v = data.if_contains(key);
        if (fields.empty() && !v && !add) continue;
        in.keys[key] = v ? *v : Json(nullptr);
    }
    if (in.keys.empty()) return in;
    if (in.Has("shop_id")) {
        in.keys["shop_id"] = TrimSpaces(in.Text("shop_id"));
        if (in.Text("shop_id").empty()) throw Error(std::string(kFeeShopRequired));
    }
    if (in.Has("bill_date") && in.Text("bill_date").empty())
        in.keys["bill_date"] = services::LocalDateText(r.Now());
    if (const Json* s = in.keys.if_contains("state"); s && !s->is_null())
        in.audit = zucommon::util::TryCastInt64(*s).value_or(0) == 1;
    return in;
}

// A number read loosely as decimal text: what does not convert is 0.
dbutil::Decimal Amount(const FeeInput& in) {
    const Json* v = in.keys.if_contains("amount");
    const double d = v && !v->is_null() ? zucommon::util::TryCastFloat64(*v).value_or(0) : 0;
    return dbutil::Decimal{services::ShortestDecimal(d)};
}

void RequireSaveRights(Request& r, const FeeInput& in, std::string_view rule) {
    r.Require(kPermId, rule);
    if (in.audit) r.Require(kPermId, services::rule::kState1, "审核");
}

}  // namespace

Reply ShopFeeGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const std::string id = TrimSpaces(in.ID);
    const auto rows = r.Db().Query(std::string(sql::kShopFeeGet), id);
    if (rows.empty()) throw Error(std::string(services::kBillNotFound));
    JsonObject bill = dbutil::BaseSQLRows2JsonArray(rows)[0].as_object();
    ResolveShopHeader(bill);
    return Reply::Ok(Json(std::move(bill)));
}

Reply ShopFeeAdd(Request& r) {
    const auto req = r.Bind<zucommon::model::AddData>();
    FeeInput in = ReadFeeInput(r, req.Fields, req.Data, true);
    if (in.keys.empty()) return Reply::Ok();
    if (!in.Has("shop_id")) throw Error(std::string(kFeeShopRequired));
    std::string day = in.Text("bill_date");
    if (day.empty()) day = services::LocalDateText(r.Now());
    auto& db = r.Db();
    RequireSaveRights(r, in, services::rule::kAdd);
    const std::string user = r.UserID();
    auto tx = db.Begin();
    const std::string id = services::NewBillNumber(*tx, FeeKind());
    tx->Exec(
        "insert into ChargesEx(Charge_No,manual_id,Customer_ID,Charge_Date,Amount,Item,Operator,Posted,"
        "PostedDate,PostUser,Input_Date,Remarks) values(?,?,?,?,?,?,?,?," +
            std::string(in.audit ? "getdate()" : "null") + ",?,getdate(),?)",
        id, in.Text("manual_id"), in.Text("shop_id"), day, Amount(in), in.Text("fee_item_id"), user, in.audit,
        in.audit ? user : std::string(), in.Text("remark"));
    tx->Commit();
    return Reply::Saved(id);
}

Reply ShopFeeSet(Request& r) {
    const auto req = r.Bind<zucommon::model::SetData>();
    FeeInput in = ReadFeeInput(r, req.Fields, req.Data, false);
    if (in.keys.empty()) return Reply::Ok();
    auto& db = r.Db();
    RequireSaveRights(r, in, services::rule::kSet);
    const services::BillKind& kind = FeeKind();
    services::RequireUnpostedBill(db, kind, req.ID, services::BillOp::kSet);
    std::string set;
    std::vector<dbutil::Value> args;
    const auto column = [&](std::string_view key, std::string_view name) {
        if (!in.Has(key)) return;
        set += (set.empty() ? "" : ",") + std::string(name) + "=?";
        args.emplace_back(in.Text(key));
    };
    column("shop_id", "Customer_ID");
    column("bill_date", "Charge_Date");
    if (in.Has("amount")) {
        set += std::string(set.empty() ? "" : ",") + "Amount=?";
        args.emplace_back(Amount(in));
    }
    column("manual_id", "manual_id");
    column("remark", "Remarks");
    column("fee_item_id", "Item");
    if (in.audit) {
        set += std::string(set.empty() ? "" : ",") + "Posted=1,PostedDate=getdate(),PostUser=?";
        args.emplace_back(r.UserID());
    }
    auto tx = db.Begin();
    // Audited meanwhile: refused, not overwritten.
    services::RequireUnpostedBill(*tx, kind, req.ID, services::BillOp::kSet, /*lock=*/true);
    if (!set.empty()) {
        args.emplace_back(req.ID);
        tx->Exec("update ChargesEx set " + set + " where Charge_No=?", std::move(args));
    }
    tx->Commit();
    return Reply::Saved(req.ID);
}

Reply ShopFeeDel(Request& r) {
    return StockBillDel(r, "shop_fee", kPermId);
}

Reply ShopFeeState(Request& r) {
    return StockBillState(r, "shop_fee", kPermId);
}

Reply ShopFeePrintData(Request& r) {
    const auto in = r.Bind<zucommon::model::PrintData>();
    auto& db = r.Db();
    const auto rows = db.Query(std::string(sql::kShopFeePrintHeader), in.ID);
    if (rows.empty() || rows[0].Text("id") != in.ID) throw Error(std::string(services::kBillNotFound));
    JsonObject data = dbutil::BaseSQLRows2JsonArray(rows)[0].as_object();
    ResolveShopHeader(data);
    const Json* state = data.if_contains("state");
    const bool audited = state && !state->is_null() && zucommon::util::TryCastInt64(*state).value_or(0) == 1;
    data["state_text"] = audited ? "" : "未审核";
    return Reply::Ok(services::CommonPrintData(db, kPermId, data, in));
}

}  // namespace httpsrv::vantoq::httppost::retail
