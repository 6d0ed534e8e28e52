#include "httpsrv/vantoq/httppost/stock/post_stock_adjust_goods.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/transaction.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_kind.h"
#include "services/bill_names.h"
#include "services/bill_save.h"
#include "services/closing.h"
#include "services/data_rights.h"
#include "services/place_stock.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::stock {

struct StockAdjustRequest {
    std::string UnitType;
    std::string UnitID;
    std::string GoodsID;
    std::vector<zucommon::util::JsonObject> Stocks;
};

namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

void BindHead(zucommon::model::RecordReader& r, StockAdjustRequest& out) {
    using zucommon::model::Need;
    r.Text("UnitType", "unit_type", out.UnitType, Need::kRequired);
    r.Text("UnitID", "unit_id", out.UnitID, Need::kRequired);
    r.Text("GoodsID", "goods_id", out.GoodsID, Need::kRequired);
}

struct StockAdjustSaveRequest : StockAdjustRequest {};

// One size of the goods' class: its name and the size column the ERP keeps it in.
struct GoodsSize {
    std::string name;
    std::string field;  // "S3"
};

std::vector<GoodsSize> GoodsSizes(dbutil::Session& db, const std::string& goods_id) {
    std::vector<GoodsSize> out;
    for (const auto& row : db.Query("select rtrim(d.[Size]) size_name, d.FieldName field from DictSize d "
                                    "inner join Goods g on g.Size_Class = d.Size_Class where g.Goods_No = ? "
                                    "order by d.DisplayIndex",
                                    goods_id))
        out.push_back({row.Text("size_name"), row.Text("field")});
    return out;
}

// A colour code as the database compares it: upper case, without trailing blanks.
std::string FoldedCode(std::string_view code) {
    std::string out(code.substr(0, code.find_last_not_of(' ') + 1));
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The goods' colour codes (trailing blanks cut) by their folded form: the colours its stock read
// lists, and so the only ones a correction may book.
std::map<std::string, std::string> GoodsColours(dbutil::Session& db, const std::string& goods_id) {
    std::map<std::string, std::string> out;
    for (const auto& row :
         db.Query("select rtrim(ColorID) color_id from vgoodscolor where goods_no = ?", goods_id))
        out.emplace(FoldedCode(row.Text("color_id")), row.Text("color_id"));
    return out;
}

// One counted cell of a correction.
struct Counted {
    std::string color;
    GoodsSize size;
    int64_t qty;
};

// The counted cells: each size must be one of the goods' class and each colour one of its
// colours, as a bill line's are (stock under another would be booked where no read shows it),
// each cell named once.
std::vector<Counted> CountedCells(dbutil::Session& db, const StockAdjustSaveRequest& in) {
    const std::vector<GoodsSize> sizes = GoodsSizes(db, in.GoodsID);
    const std::map<std::string, std::string> colours = GoodsColours(db, in.GoodsID);
    std::vector<Counted> counted;
    std::set<std::pair<std::string, std::string>> seen;
    for (const JsonObject& cell : in.Stocks) {
        const auto text = [&](std::string_view key) { return DataText(cell, key); };
        const std::string sent_color = text("color_id"), size = text("size");
        const GoodsSize* found = nullptr;
        for (const GoodsSize& s : sizes)
            if (s.name == size) found = &s;
        if (!found)
            throw Error("货品[" + zucommon::util::ShownValue(in.GoodsID) + "]的尺码组没有尺码[" +
                        zucommon::util::ShownValue(size) + "]");
        const Json* color_value = cell.if_contains("color_id");
        if (color_value == nullptr || color_value->is_null())
            throw Error("货品[" + zucommon::util::ShownValue(in.GoodsID) + "]的颜色不能为空");
        const auto colour = colours.find(FoldedCode(sent_color));
        if (colour == colours.end())
            throw Error("颜色[" + zucommon::util::ShownValue(sent_color) + "]不存在");
        const std::string& color = colour->second;
        if (!seen.insert({color, size}).second)
            throw Error("颜色[" + zucommon::util::ShownValue(color) + "]尺码[" +
                        zucommon::util::ShownValue(size) + "]重复");
        counted.push_back({color, *found, services::BillQuantityOf(cell.if_contains("qty"), in.GoodsID)});
    }
    return counted;
}

// Which place the request names, after its data right; nullopt for another unit type.
std::optional<bool> ShopPlace(Request& r, const StockAdjustRequest& in) {
    if (in.UnitType != "shop" && in.UnitType != "warehouse") return std::nullopt;
    const bool shop = in.UnitType == "shop";
    const bool allowed = shop ? services::HasShopRight(r.Db(), r.UserID(), in.UnitID)
                              : services::HasWarehouseRight(r.Db(), r.UserID(), in.UnitID);
    if (!allowed) throw Error(std::string(shop ? "没有店铺[" : "没有仓库[") + in.UnitID + "]的权限");
    return shop;
}

// The database's today: the stock is worked out, and the bill dated, by its clock.
std::string DbToday(dbutil::Session& db) {
    return db.QueryScalar("select convert(char(10), getdate(), 120) day").value_or("");
}

}  // namespace

void BindRecord(const Json& value, StockAdjustRequest& out) {
    zucommon::model::RecordReader r(value, "StockAdjustGoodsData");
    BindHead(r, out);
    r.Finish();
}

void BindRecord(const Json& value, StockAdjustSaveRequest& out) {
    zucommon::model::RecordReader r(value, "StockAdjustGoodsSaveData");
    BindHead(r, out);
    r.Objects("Stocks", "stocks", out.Stocks, zucommon::model::Need::kRequired);
    r.Finish();
}

Reply StockAdjustGoodsGet(Request& r) {
    const auto in = r.Bind<StockAdjustRequest>();
    auto& db = r.Db();
    const std::vector<GoodsSize> sizes = GoodsSizes(db, in.GoodsID);
    JsonObject out;
    JsonArray names;
    for (const GoodsSize& s : sizes)
        names.emplace_back(s.name);
    out["sizes"] = sizes.empty() ? Json(nullptr) : Json(std::move(names));
    const auto shop = ShopPlace(r, in);
    if (!shop) return Reply::Ok(Json(std::move(out)));
    auto tx = db.Begin();
    const services::PlaceStock stock =
        services::ReadPlaceGoodsStock(*tx, *shop, in.UnitID, in.GoodsID, DbToday(*tx));
    JsonArray rows;
    for (const auto& colour : tx->Query("select rtrim(ColorID) color_id, Color color_name from vgoodscolor "
                                        "where goods_no = ? order by ColorID",
                                        in.GoodsID)) {
        for (const GoodsSize& s : sizes) {
            JsonObject row;
            row["color_id"] = colour.Text("color_id");
            row["color_name"] = colour.Text("color_name");
            row["size"] = s.name;
            const auto it = stock.find({colour.Text("color_id"), s.name});
            row["qty"] = it == stock.end() ? 0 : it->second;
            rows.emplace_back(std::move(row));
        }
    }
    tx->Commit();
    out["stocks"] = std::move(rows);
    return Reply::Ok(Json(std::move(out)));
}

Reply StockAdjustGoodsSave(Request& r) {
    auto in = r.Bind<StockAdjustSaveRequest>();
    if (in.Stocks.empty()) return Reply::Null();
    auto& db = r.Db();
    const auto shop = ShopPlace(r, in);
    if (!shop) return Reply::Ok(Json(JsonObject()));
    // The place and the goods under the codes their records have: the bill and the stock rows
    // store the codes found, never the client's text around them. One not there keeps its text
    // for the checks below to answer.
    std::vector<services::NamedRecord> found{
        {*shop ? services::NamedKind::kShop : services::NamedKind::kWarehouse, in.UnitID, false},
        {services::NamedKind::kGoods, in.GoodsID, false}};
    services::FindNamedRecords(db, found);
    in.UnitID = found[0].code;
    in.GoodsID = found[1].code;
    // Read here for the early answer, and again under the goods-structure hold, where the goods
    // keeps its colours and size group until the bill commits.
    std::vector<Counted> counted = CountedCells(db, in);
    const services::BillKind& kind = services::GetBillKind(*shop ? "shop_balance" : "warehouse_balance");
    const std::string today = DbToday(db);
    // The bill is audited at once: the place's stock closing guards it as it guards an audit.
    services::CheckBillDateAfterClosing(today,
                                        *shop ? services::MorvayGetCustomerHStockDate(db, in.UnitID)
                                              : services::MorvayGetWarehouseHStockDate(db, in.UnitID),
                                        services::kStockClosedAudit);
    const int n = dbutil::GetSizeCount(db);
    // The place first, as every bill writer holds what its bill names; then the goods at that
    // place, before the stock is read: a second correction at once reads what the first wrote and
    // finds nothing more to correct, as a second one after it does.
    const std::vector<services::NamedRecord> place{
        {*shop ? services::NamedKind::kShop : services::NamedKind::kWarehouse, in.UnitID}};
    const std::string id = services::RunBillWrite(db, r.UserID(), place, [&](dbutil::Tx& tx) {
        dbutil::HoldKeyLock(tx, "stock_adjust", {in.UnitType + ":" + in.UnitID + ":" + in.GoodsID});
        counted = CountedCells(tx, in);
        const services::PlaceStock stock =
            services::ReadPlaceGoodsStock(tx, *shop, in.UnitID, in.GoodsID, today);
        // Current minus counted, by colour and size column; a loss is positive.
        std::map<std::string, std::map<std::string, int64_t>> diffs;
        int64_t total = 0, magnitude = 0;
        for (const Counted& c : counted) {
            const auto it = stock.find({c.color, c.size.name});
            const int64_t diff = (it == stock.end() ? 0 : it->second) - c.qty;
            if (diff == 0) continue;
            // The difference goes into the bill's int cells: it must fit as a bill quantity does.
            if (!services::IsBillQuantity(diff)) throw Error(services::BillQuantityInvalidText(in.GoodsID));
            diffs[c.color][c.size.field] = diff;
            total += diff;
            magnitude += diff < 0 ? -diff : diff;
            if (magnitude > services::kMaxBillQuantity)
                throw Error(std::string(services::kBillQuantityTotalText));
        }
        if (diffs.empty()) return std::string();
        const std::string number = services::NewBillNumber(tx, kind);
        tx.Exec(
            std::string("insert into Balance(BalanceID,Warehouse_No,Customer_ID,Balance_Date,[Type],Operator,"
                        "Remark,Input_Date) values(?,?,?,convert(char(10),getdate(),120),") +
                (*shop ? "2" : "1") + ",?,?,getdate())",
            number, *shop ? std::string() : in.UnitID, *shop ? in.UnitID : std::string(), r.UserID(),
            std::string("库存调整"));
        const std::string line = number + "00001";
        tx.Exec(
            "insert into BalanceGoods(BalanceGoodsID,BalanceID,Goods_No,Grade,Quantity) values(?,?,?,'',?)",
            line, number, in.GoodsID, total);
        std::string columns, marks;
        for (int k = 1; k <= n; ++k) {
            columns += ",S" + std::to_string(k);
            marks += ",?";
        }
        for (const auto& [color, by_field] : diffs) {
            std::vector<dbutil::Value> args{dbutil::Value(line), dbutil::Value(color)};
            for (int k = 1; k <= n; ++k) {
                const auto it = by_field.find("S" + std::to_string(k));
                args.emplace_back(it == by_field.end() ? int64_t{0} : it->second);
            }
            tx.Exec("insert into BalanceDetail(BalanceGoodsID,ColorID,[Long]" + columns + ") values(?,?,'0'" +
                        marks + ")",
                    std::move(args));
        }
        services::PostBill(tx, kind, number, r.UserID(), n);
        return number;
    });
    if (id.empty()) return Reply::Ok(Json(JsonObject()));
    JsonObject out;
    out["id"] = id;
    return Reply::Ok(Json(std::move(out)));
}

}  // namespace httpsrv::vantoq::httppost::stock
