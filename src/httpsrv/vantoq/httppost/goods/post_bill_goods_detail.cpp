/*
 * Answers a lookup of one goods on one bill. The handler binds the body, reads the goods and the
 * sizes of its size group, then picks from kBillTables the tables that hold that kind of bill.
 * Inside a transaction a SizePivot turns the size columns into rows, which are read back and put
 * on the goods object under detail, beside sizes.
 */
#include "httpsrv/vantoq/httppost/goods/post_bill_goods_detail.h"

#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/goods/sql/bill_goods_detail_cells.h"
#include "services/goods_service.h"
#include "services/size_pivot.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::goods {

namespace {

namespace dbutil = common::dbutil;

// Names spliced into the SQL for one kind of bill. The views refer to string literals, so they
// stay valid for the whole run.
struct BillTables {
    std::string_view type, goods, detail, line_key, bill_column;
};

// The type is compared exactly, case included: pureturn reads PureturnGoods and PureturnDetail.
// Only names from this table reach the SQL text; the posted type is just compared.
constexpr BillTables kBillTables[] = {
    {"pureceipt", "PureceiptGoods", "PureceiptDetail", "PureceiptGoodsID", "PureceiptID"},
    {"pureturn", "PureturnGoods", "PureturnDetail", "PureturnGoodsID", "PureturnID"},
};

}  // namespace

void BindRecord(const zucommon::util::Json& value, BillGoodsDetailRequest& out) {
    zucommon::model::RecordReader r(value, "BillGoodsDetailRequest");
    r.Text("BillCode", "bill_code", out.BillCode, zucommon::model::Need::kRequired);
    r.Text("BillType", "bill_type", out.BillType, zucommon::model::Need::kRequired);
    r.Text("GoodsID", "goods_id", out.GoodsID, zucommon::model::Need::kRequired);
    r.Finish();
}

Reply BillGoodsDetailGet(Request& r) {
    const auto in = r.Bind<BillGoodsDetailRequest>();
    auto& db = r.Db();
    const auto goods_rows = db.Query("select id, code, name, avatar_url, size_group_id from " +
                                         dbutil::FullFuncName("v_goods") + " where id = ?",
                                     in.GoodsID);
    // An unknown goods gives a null reply, not an error; this also guards the use of row 0 below.
    if (goods_rows.empty()) return Reply::Null();
    zucommon::util::JsonObject goods = dbutil::BaseSQLRows2JsonArray(goods_rows)[0].as_object();

    const auto sizes = services::MorvayGetSizesBySizeClass(db, goods_rows[0].Text("size_group_id"));
    if (sizes.empty()) throw zucommon::util::Error(std::string(kSizeGroupMissing));
    zucommon::util::JsonArray size_items;
    for (const std::string& size : sizes) {
        zucommon::util::JsonObject item;
        item["id"] = size;
        size_items.push_back(std::move(item));
    }
    goods["sizes"] = std::move(size_items);

    // Stays null when no entry matches. The lookup comes after the goods and size checks, so their
    // outcome wins over an unsupported bill type.
    const BillTables* tables = nullptr;
    for (const auto& t : kBillTables)
        if (t.type == in.BillType) tables = &t;
    if (tables == nullptr) throw zucommon::util::Error(std::string(kNotImplemented));

    const std::string goods_table(tables->goods), detail_table(tables->detail), key(tables->line_key);
    auto tx = db.Begin();
    // The pivot works on the transaction, so the query on its cells has to run on the same tx and
    // before Close.
    services::SizePivot pivot(*tx);
    // A size's place in its group is the number of its size column (S3 → 3).
    const std::string cells =
        pivot.Cells(dbutil::ParseTplSql(sql::kBillGoodsDetailCells.raw,
                                        {{"GoodsTable", goods_table},
                                         {"DetailTable", detail_table},
                                         {"Key", key},
                                         {"BillColumn", std::string(tables->bill_column)}}),
                    {dbutil::Value(in.BillCode), dbutil::Value(in.GoodsID)},
                    {.place = services::SizePlace::kFieldOrder,
                     .class_column = "size_group_id",
                     .index_column = "size_ordidx",
                     .missing_null = true});
    const auto detail = tx->Query(
        "select rtrim(ColorID) color_id, color_name, [size] size_id, [size] size_name, "
        "quantity, size_ordidx, '' _f_ from " +
        cells + " order by color_name, size_ordidx");
    pivot.Close();
    tx->Commit();
    goods["detail"] = dbutil::BaseSQLRows2JsonArray(detail);
    return Reply::Ok(goods);
}

}  // namespace httpsrv::vantoq::httppost::goods
