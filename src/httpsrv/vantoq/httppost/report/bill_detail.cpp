/*
 * Answers one bill as a JSON document in a fixed order: the header query decides whether this user
 * gets the bill at all, then the goods lines are read, then the colour and size cells are read in
 * a transaction and attached to those lines. Both SQL texts are templates filled from the
 * BillTables value, so bill kinds differ only in data and not in code.
 */
#include "httpsrv/vantoq/httppost/report/bill_detail.h"

#include <utility>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/report/sql/bill_detail_header.h"
#include "httpsrv/vantoq/httppost/report/sql/bill_detail_lines.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

namespace dbutil = ::common::dbutil;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

std::string Trimmed(std::string id) {
    const auto first = id.find_first_not_of(' ');
    // A text of blanks alone ends here, since substr would throw on a start of npos.
    if (first == std::string::npos) return {};
    // For "  A12 " the first kept index is 2 and the last is 4, so the length is 4 - 2 + 1 = 3.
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
    // Table and column names cannot be bound as SQL parameters, so they go into the text here,
    // while the id and the user stay bound values.
    const dbutil::TplVars vars = {{"Bill", bill},
                                  {"Date", t.date},
                                  {"PartyColumn", p.column},
                                  {"PartyKey", p.key},
                                  {"PartyName", p.name},
                                  {"PartyTable", p.table},
                                  {"PartyRights", p.rights},
                                  {"Price", t.price},
                                  {"Head", t.head},
                                  {"Lines", lines},
                                  {"Kind", t.kind},
                                  {"LineKey", t.cells.line_key}};
    const auto header = db.Query(dbutil::ParseTplSql(sql::kBillDetailHeader.raw, vars), id, user, user);
    // Only the header query is given the user, so this return must stay ahead of the line and cell
    // reads, which go by the id alone.
    if (header.empty()) return Reply::Ok(JsonObject());
    JsonObject doc = std::move(dbutil::BaseSQLRows2JsonArray(header)[0].as_object());

    JsonArray detail =
        dbutil::BaseSQLRows2JsonArray(db.Query(dbutil::ParseTplSql(sql::kBillDetailLines.raw, vars), id));
    auto tx = db.Begin();
    services::LineCells cells = services::ColorSizeCells(*tx, t.cells, id);
    tx->Commit();
    services::AttachColorSizeCells(detail, cells);
    doc["detail"] = std::move(detail);
    return Reply::Ok(doc);
}

}  // namespace httpsrv::vantoq::httppost::report
