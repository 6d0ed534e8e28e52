#include "httpsrv/vantoq/httppost/report/bill_detail.h"

#include <utility>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

namespace dbutil = ::common::dbutil;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

std::string Trimmed(std::string id) {
    const auto first = id.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return id.substr(first, id.find_last_not_of(' ') - first + 1);
}

}  // namespace

BillParty CustomerParty() {
    return {"customer", "dbo.Customer", "Customer_ID",
            ::common::config::ReadConfig().custom.customer_abbrev_as_name ? "p.Abbrev" : "p.Customer_Na",
            "dbo.RightCust"};
}

BillParty SupplierParty() {
    return {"supplier", "dbo.Supply", "Supply_No", "p.Supply_Na", "dbo.RightSupply"};
}

Reply BillDetail(Request& r, const BillTables& t) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const std::string id = Trimmed(in.ID);
    const std::string user = r.UserID();
    auto& db = r.Db();
    const std::string& bill = t.bill;
    const std::string& lines = t.cells.line_table;
    const BillParty& p = t.party;
    const auto header = db.Query(
        "select a." + bill + " id, a." + bill + " code, a." + t.date + " bill_date, rtrim(a." + p.column +
            ") " + p.key + "_id, rtrim(a." + p.column + ") " + p.key + "_code, " + p.name + " " + p.key +
            "_name, p.[Group] " + p.key +
            "_group, rtrim(a.Warehouse_No) warehouse_id, rtrim(a.Warehouse_No) warehouse_code, "
            "rtrim(wt.Warehouse_Na) warehouse_name, convert(varchar(500), a.Remark) remark, sum(b.Quantity) "
            "quantity, sum(b." +
            t.price + " * b.Quantity) amount from " + t.head + " a with (nolock) inner join " + lines +
            " b with (nolock) on b." + bill + " = a." + bill + " left join " + p.table +
            " p with (nolock) on p." + p.column + " = a." + p.column +
            " left join dbo.Warehouse wt with (nolock) on wt.Warehouse_No = a.Warehouse_No where a." + bill +
            " = ?" + t.kind +
            " and exists (select 1 from dbo.RightWare rw with (nolock) where rw.UserNo = ? and "
            "(rw.Warehouse_No = a.Warehouse_No or rw.Warehouse_No = N'全部')) and exists (select 1 from " +
            p.rights + " rp with (nolock) where rp.UserNo = ? and (rp." + p.column + " = a." + p.column +
            " or rp." + p.column + " = N'全部')) group by a." + bill + ", a." + t.date + ", a." + p.column +
            ", " + p.name + ", p.[Group], a.Warehouse_No, wt.Warehouse_Na, convert(varchar(500), a.Remark)",
        id, user, user);
    if (header.empty()) return Reply::Ok(JsonObject());
    JsonObject doc = std::move(dbutil::BaseSQLRows2JsonArray(header)[0].as_object());

    const std::string v = dbutil::FullTableName("v_goods");
    JsonArray detail = dbutil::BaseSQLRows2JsonArray(db.Query(
        "select b." + t.cells.line_key +
            " id, rtrim(b.Goods_No) goods_id, rtrim(b.Goods_No) goods_code, "
            "rtrim(v.name) goods_name, rtrim(v.brand_name) brand_name, rtrim(v.category_name) category_name, "
            "v.avatar_url, v.unit_price, b." +
            t.price + " price, sum(b.Quantity) quantity, sum(b." + t.price + " * b.Quantity) amount from " +
            lines + " b with (nolock) left join " + v + " v on v.id = b.Goods_No where b." + bill +
            " = ? group by b." + t.cells.line_key + ", b.Goods_No, v.name, v.avatar_url, b." + t.price +
            ", v.unit_price, v.brand_name, v.category_name",
        id));
    auto tx = db.Begin();
    services::LineCells cells = services::ColorSizeCells(*tx, t.cells, id);
    tx->Commit();
    services::AttachColorSizeCells(detail, cells);
    doc["detail"] = std::move(detail);
    return Reply::Ok(doc);
}

}  // namespace httpsrv::vantoq::httppost::report
