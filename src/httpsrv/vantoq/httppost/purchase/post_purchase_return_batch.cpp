#include "httpsrv/vantoq/httppost/purchase/post_purchase_return_batch.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/size_columns.h"
#include "httpsrv/vantoq/httppost/purchase/sql/purchase_return_batch_number_rows.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_kind.h"
#include "services/bill_save.h"
#include "services/closing.h"
#include "services/local_time.h"
#include "services/permission.h"
#include "zucommon/model/request.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::purchase {
namespace {

namespace dbutil = ::common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;

// One bill of the batch: a supplier's lines of one sign.
struct PurchaseReturnBatchSupplierGroup {
    std::string SupplierId;
    bool IsReturn = true;
    int IdNumber = 0;
};

const services::BillKind& KindOf(bool is_return) {
    return services::GetBillKind(is_return ? "purchase_return" : "purchase_receipt");
}

// The sign test of a kind's rows in the work table.
const char* SignOf(bool is_return) {
    return is_return ? "quantity>0" : "quantity<0";
}

// Every goods needs a supplier; the whole batch is refused otherwise.
void RequireSuppliers(dbutil::Session& tx, const std::string& work) {
    const auto rows = tx.Query("select distinct goods_id from " + work +
                               " where isnull(supplier_id,'')='' order by goods_id");
    if (rows.empty()) return;
    std::string codes;
    for (const auto& row : rows)
        codes += (codes.empty() ? "" : ",") + row.Text("goods_id");
    throw Error("货品" + zucommon::util::ShownValue(codes) + "没有设置供应商");
}

// The suppliers the bills of the batch name are those of their goods, known once the work table
// holds the lines: held and found there, before any number, as the bill writer holds what a bill
// names (the goods dimension is held shared already, and no writer takes a supplier's exclusive
// lock after it). A supplier deleted first answers its not-found text. The work table then names
// each supplier by the code found (a goods may name it " s01 "), so that the bills store the
// supplier's own code and one supplier gets one bill.
void HoldSuppliers(dbutil::Session& tx, const std::string& work) {
    std::vector<services::NamedRecord> suppliers;
    for (const auto& row : tx.Query("select distinct supplier_id from " + work + " order by supplier_id"))
        suppliers.push_back({services::NamedKind::kSupplier, row.Text("supplier_id")});
    for (const services::FoundName& f : services::HoldNamedRecords(tx, suppliers))
        if (f.own && *f.own != f.named.code)
            tx.Exec("update " + work + " set supplier_id=? where supplier_id=?", *f.own, f.named.code);
}

std::vector<PurchaseReturnBatchSupplierGroup> Groups(dbutil::Session& tx, const std::string& work) {
    std::vector<PurchaseReturnBatchSupplierGroup> groups;
    int returns = 0, receipts = 0;
    for (const auto& row :
         tx.Query("select distinct supplier_id,case when quantity>0 then 1 else 0 end is_return from " +
                  work + " where quantity<>0 order by supplier_id,is_return desc")) {
        const bool is_return = row.Int("is_return") == 1;
        groups.push_back({row.Text("supplier_id"), is_return, is_return ? ++returns : ++receipts});
    }
    return groups;
}

// Within a supplier and kind the goods rows follow the goods codes; a goods at two prices or
// with two remarks gets two rows, so no two rows share a goods-row key.
void NumberGoodsRows(dbutil::Session& tx, const std::string& work) {
    tx.Exec(dbutil::ParseTplSql(sql::kPurchaseReturnBatchNumberRows.raw, {{"Work", work}}));
}

// The bill's rows as the engine's two work tables: goods rows by position, cells of its colours,
// a receipt's negative quantities turned positive.
services::BillWorkTables BillWork(dbutil::Session& tx, const std::string& work, const std::string& bill_id,
                                  bool is_return, int n) {
    const std::string sign = is_return ? "" : "-";
    services::BillWorkTables bill{.detail = dbutil::SQLNewTableName("##"),
                                  .goods = dbutil::SQLNewTableName("##")};
    tx.Exec("select order_index id,goods_id,price,remark," + sign + "sum(quantity) quantity into " +
                bill.goods + " from " + work + " where billid=? and " + SignOf(is_return) +
                " group by order_index,goods_id,price,remark",
            bill_id);
    std::string sizes;
    for (int k = 1; k <= n; ++k)
        sizes += "," + sign + dbutil::SizeField(k) + " " + dbutil::SizeField(k);
    tx.Exec("select order_index,color_id" + sizes + " into " + bill.detail + " from " + work +
                " where billid=? and " + SignOf(is_return),
            bill_id);
    return bill;
}

void WriteBill(dbutil::Session& tx, const std::string& work, const PurchaseReturnBatchSupplierGroup& g,
               const std::string& bill_id, const std::string& warehouse, const std::string& day,
               const std::string& user, int n) {
    const services::BillKind& kind = KindOf(g.IsReturn);
    const bool typed = kind.types[0] != 0;
    tx.Exec("insert into [" + std::string(kind.header_table) + "](" + std::string(kind.bill_id_column) + "," +
                std::string(kind.warehouse_column) + "," + std::string(kind.supplier_column) + "," +
                std::string(kind.date_column) + ",Operator,Input_Date" + (typed ? ",[Type]" : "") +
                ")values(?,?,?,?,?,convert(char(10),getdate(),120)" + (typed ? ",?" : "") + ")",
            typed ? std::vector<dbutil::Value>{bill_id, warehouse, g.SupplierId, day, user, kind.types[0]}
                  : std::vector<dbutil::Value>{bill_id, warehouse, g.SupplierId, day, user});
    tx.Exec("update " + work + " set billid=? where supplier_id=? and " + SignOf(g.IsReturn), bill_id,
            g.SupplierId);
    const services::BillWorkTables bill = BillWork(tx, work, bill_id, g.IsReturn, n);
    services::GoodsBillInsertGoodsDetailBase(tx, bill, bill_id, kind.lines.goods_table,
                                             services::TablesOf(kind, kind.lines, n));
    dbutil::DropWorkTableQuietly(tx, bill.goods);
    dbutil::DropWorkTableQuietly(tx, bill.detail);
}

}  // namespace

Reply PurchaseReturnBatchAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    const std::string warehouse =
        services::SaveText(KindOf(true), "warehouse_id", in.Data.if_contains("warehouse_id"));
    if (warehouse.empty()) throw Error("退货仓库不能为空");
    std::string day = services::SaveBillDay(KindOf(true), in.Data.if_contains("bill_date"));
    if (day.empty()) day = services::LocalDateText(r.Now());
    const Json* detail = in.Data.if_contains("detail");
    if (!zucommon::util::IsNonEmptyList(detail)) throw Error("退货明细不能为空");

    dbutil::Db& db = r.Db();
    r.Require(kPurchaseReturnBatchModule, services::rule::kAdd);
    // The warehouse every bill of the batch names, found first (its own code is the one stored)
    // and held by the bill writer to the commit.
    std::vector<services::NamedRecord> names{{services::NamedKind::kWarehouse, warehouse}};
    services::FindNamedRecords(db, names);
    const std::string& place = names[0].code;
    services::CheckBillDateAfterClosing(day, services::MorvayGetWarehouseHStockDate(db, place),
                                        services::kStockClosedSave);
    const auto lines = services::GoodsLinesFromJson(*detail, "退货明细不能为空");
    const int n = dbutil::GetSizeCount(db);

    services::RunBillWrite(db, r.UserID(), names, [&](common::dbutil::Tx& tx) {
        const std::string work = services::GoodsBillSaveFillTempDetailData(tx, lines, n);
        RequireSuppliers(tx, work);
        HoldSuppliers(tx, work);
        const auto groups = Groups(tx, work);
        NumberGoodsRows(tx, work);
        // Each kind's largest number is read once, its prefix locked until the commit, so a batch
        // beside this one numbers after it.
        std::string prefix[2];
        int64_t largest[2] = {-1, -1};
        for (const auto& g : groups) {
            const services::BillKind& kind = KindOf(g.IsReturn);
            const int k = g.IsReturn ? 1 : 0;
            if (largest[k] < 0) {
                prefix[k] = dbutil::GetBillPre(tx, kind.letter);
                largest[k] = dbutil::LargestBillSerial(tx, prefix[k], kind.header_table, kind.bill_id_column);
            }
            char digits[32];
            std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(largest[k] + g.IdNumber));
            WriteBill(tx, work, g, prefix[k] + digits, place, day, r.UserID(), n);
        }
        dbutil::DropWorkTableQuietly(tx, work);
    });
    return Reply::Ok(zucommon::util::JsonObject{});
}

}  // namespace httpsrv::vantoq::httppost::purchase
