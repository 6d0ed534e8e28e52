/*
 * Builds matrices of one goods item's stock or bill quantities by place, colour and size. A call
 * reads the goods row first and answers null when there is none. It then opens a transaction,
 * makes a row table through SizePivot, fills it with one insert-select per source, and has
 * MatrixReply add the result to the goods row. Wholesale, purchase and retail share BillMatrix and
 * differ in the tables, joins and rights they describe; the two stock calls have fills of their
 * own. Each fill applies the user's data rights, and the pivot is closed before the commit.
 */
#include "httpsrv/vantoq/httppost/post_goods_analyse.h"

#include <optional>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/vantoq/httppost/sql/goods_analyse_bill_rows.h"
#include "httpsrv/vantoq/httppost/sql/goods_analyse_head.h"
#include "httpsrv/vantoq/httppost/sql/goods_analyse_stock_rows.h"
#include "services/goods_matrix.h"
#include "services/home_card.h"
#include "services/permission.h"
#include "services/size_pivot.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = ::common::dbutil;
using services::CardQuery;
using services::MatrixAsk;
using services::MatrixSpec;
using services::MatrixTotals;
using services::RightsSql;
using zucommon::util::Json;
using zucommon::util::JsonObject;

const ::common::config::Custom& Custom() {
    return ::common::config::ReadConfig().custom;
}

// The fills select the kind number, the key, the key again and the name, in this order, because
// the insert matches columns by position. Id and code therefore hold the same value.
std::vector<std::pair<std::string, std::string>> StockPlaces() {
    return {{"stock_type", "int"},
            {"stock_item_id", "varchar(100)"},
            {"stock_item_code", "varchar(100)"},
            {"stock_item_name", "varchar(100)"}};
}

// The false is the spec's amount flag: stock has no price, so InsertHead leaves that column out.
// The two stock calls differ in the totals they ask for.
MatrixSpec StockSpec(MatrixTotals totals) {
    return {StockPlaces(), {"stock_type", "stock_item_code"}, "stock_item_name", false, totals};
}

MatrixAsk AskOf(const OneGoodsMatrixReq& in) {
    return {in.data_type, in.sum_quantity, in.out_total};
}

// Types 0 and 1 keep the colour. The insert columns, the select list and the group by all ask this
// function, which keeps them in step.
bool WithColour(const OneGoodsMatrixReq& in) {
    return in.data_type == 0 || in.data_type == 1;
}

// "(<col> like ? or …)" over the columns with the keywords between "%" signs: "%" and "_" in them
// stay wildcards.
services::SqlTerm KeywordTerm(const std::vector<std::string>& columns, const std::string& keywords) {
    // For columns a and b with the keyword x this gives "(a like ? or b like ?)" and the argument
    // "%x%" twice. At least one column is needed, since the opening bracket comes with the first.
    services::SqlTerm term;
    for (const auto& column : columns) {
        term.sql += std::string(term.sql.empty() ? "(" : " or ") + column + " like ?";
        term.args.emplace_back("%" + keywords + "%");
    }
    term.sql += ")";
    return term;
}

// The goods row the matrix is of; nullopt when there is none.
std::optional<JsonObject> GoodsHead(dbutil::Session& db, const std::string& goods_id, bool avatar) {
    // The flag only switches a part of the template, while the goods id is bound as a parameter.
    // The first row is the one used.
    const auto rows =
        db.Query(dbutil::ParseTplSql(sql::kGoodsAnalyseHead.raw, {{"Avatar", avatar ? "1" : ""}}), goods_id);
    if (rows.empty()) return std::nullopt;
    return dbutil::BaseSQLRows2JsonArray(rows).at(0).as_object();
}

// Pieces joined by ", ", empty ones left out.
std::string List(std::initializer_list<std::string> parts) {
    // For "a", "" and "b" the result is "a, b". Optional columns are passed as empty text, so no
    // stray comma is left in the SQL.
    std::string out;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += ", ";
        out += part;
    }
    return out;
}

// "insert into <rows> (Goods_No, <places>, [price,] [color_id,] S1..Sn) select " for the request.
std::string InsertHead(const std::string& rows, const MatrixSpec& spec, const OneGoodsMatrixReq& in, int n) {
    // The select that follows has to give its values in this same order: goods, places, price,
    // colour, sizes. With sum_quantity set the callers select no places, so the place columns must
    // be empty then too. With n = 2, colour kept, no price and no places, the columns are
    // Goods_No, color_id, S1, S2.
    return "insert into " + rows + " (" +
           List({"Goods_No", services::MatrixPlaceColumns(spec, AskOf(in)), spec.amount ? "price" : "",
                 WithColour(in) ? "color_id" : "", dbutil::GetSizeFieldsJoinText(n, "", false, false, "")}) +
           ") select ";
}

// ---- the second-generation stock matrix

struct StockPlaceKind {
    std::string_view table;  // Warehouse / Customer
    std::string_view key;    // Warehouse_No / Customer_ID
    std::string_view name;   // Warehouse_Na / Abbrev
    // Written with the alias p, which the place list query gives the place table.
    std::vector<std::string> keyword_columns;
    int stock_type;  // 1 warehouse, 2 customer
};

const StockPlaceKind kWarehouses{
    "Warehouse", "Warehouse_No", "Warehouse_Na", {"p.Warehouse_No", "p.Warehouse_Na"}, 1};
// The label is Abbrev whatever customer_abbrev_as_name says, while keywords are also looked for in
// the full name.
const StockPlaceKind kCustomers{
    "Customer", "Customer_ID", "Abbrev", {"p.Customer_ID", "p.Abbrev", "p.Customer_Na"}, 2};

std::string TodayText() {
    return zucommon::util::FormatDate(zucommon::util::LocalDayStart(zucommon::util::LocalToday()),
                                      zucommon::util::kDateLayout);
}

// The ERP stock procedure of the measure for one place kind with its parameters.
void CallStockProcedure(dbutil::Session& tx, int stock_type, const StockPlaceKind& kind,
                        const std::string& list, const std::string& goods_id, const std::string& data) {
    const bool ware = kind.stock_type == 1;
    std::vector<dbutil::Param> params;
    std::string_view procedure;
    const std::string list_param = ware ? "@WarehouseTable" : "@CustomerTable";
    // The caller lets through only 0, 1 and 2, so the default branch stands for 2. A new measure
    // needs its own case here and a wider check in OneGoodsStockV2Get.
    switch (stock_type) {
        case 0:
            if (ware) {
                procedure = "p_ReCalcStockByWarehouse";
                params = {{"@Warehouse_No", ""},
                          {"@WarehouseTable", list},
                          {"@Goods_No", goods_id},
                          {"@DataTable", data}};
            } else {
                procedure = "p_ReCalcStockByCustomer";
                // The older ERP generations name the customer list @Customer.
                const bool older = dbutil::GetErpVersion() == "635" || dbutil::GetErpVersion() == "820";
                params = {{"@Customer_ID", ""},
                          {"@Goods_No", goods_id},
                          {"@DataTable", data},
                          {older ? "@Customer" : "@CustomerTable", list}};
            }
            // Of the three measures only this one takes an end date, for warehouses and customers
            // alike, and only when the setting is on.
            if (Custom().recalc_stock_end_date_use_today) params.push_back({"@EndDate", TodayText()});
            break;
        case 1:
            procedure = ware ? "p_GetUsableStock" : "p_GetUsableStockByCustomer";
            params = {{list_param, list}, {"@Goods_No", goods_id}, {"@DataTable", data}};
            // For this measure @IsTotal goes to the warehouse procedure only; the default branch
            // passes it to both.
            if (ware) params.push_back({"@IsTotal", false});
            break;
        default:
            procedure =
                ware ? "p_ReCalcCurrentStockByWarehouseForWay" : "p_ReCalcCurrentStockByCustomerForWay";
            params = {{list_param, list}, {"@Goods_No", goods_id}, {"@DataTable", data}, {"@IsTotal", false}};
            break;
    }
    tx.Call(procedure, std::move(params));
}

// Works in three steps: collect the places the user may see into a list table, have the ERP
// procedure work out their stock, then group that stock into the shared row table. Rights and
// keywords act on the list, so the last step needs no further filter.
void FillStockPlaces(dbutil::Session& tx, services::SizePivot& pivot, const std::string& rows,
                     const MatrixSpec& spec, const OneGoodsMatrixReq& in, const StockPlaceKind& kind,
                     const std::string& user) {
    const std::string key(kind.key);
    // NewTable supplies just a name here; the "select … into" below creates the table and would
    // fail if it already existed.
    const std::string list = pivot.NewTable();
    const RightsSql rights{user};
    // Lower-case list columns, as the ERP procedures name them.
    const std::string list_key = dbutil::ToLowerAscii(key);
    // A null Shutout counts as 0, so such a place stays in the list; any other value than 0 leaves
    // it out.
    CardQuery fill("select p." + key + " " + list_key + " into " + list + " from " + std::string(kind.table) +
                   " p with (nolock) where isnull(p.Shutout, 0) = 0");
    fill.And(kind.stock_type == 1 ? rights.ware("p.Warehouse_No") : rights.cust("p.Customer_ID"));
    if (!in.keywords.empty()) fill.And(KeywordTerm(kind.keyword_columns, in.keywords));
    tx.Exec(fill.sql(), fill.args());
    // The index name drops the first two characters of the table name: a table called xxab gets
    // idx_ab.
    tx.Exec("create index " + dbutil::QuoteIdent("idx_" + list.substr(2)) + " on " + list + " (" + list_key +
            ")");
    // The procedure receives this name as @DataTable, and the insert below reads the stock from
    // it, so the call has to come first.
    const std::string data = pivot.NewTable();
    CallStockProcedure(tx, in.stock_type, kind, list, in.goods_id, data);

    const int n = pivot.SizeCount();
    const std::string name = "p." + std::string(kind.name);
    std::string places, group = "a.Goods_No";
    // With sum_quantity the place is neither selected nor grouped by, so the stock of these places
    // adds up to one row per goods, or per colour when colour is kept.
    if (!in.sum_quantity) {
        places = std::to_string(kind.stock_type) + ", rtrim(a." + key + "), rtrim(a." + key + "), rtrim(" +
                 name + ")";
        group += ", a." + key + ", " + name;
    }
    if (WithColour(in)) group += ", a.ColorID";
    // The inner join fetches the place's name and drops stock whose key has no row in the place
    // table. Text pasted into the statement comes from constants and the size count, not from the
    // request.
    tx.Exec(InsertHead(rows, spec, in, n) +
            List({"a.Goods_No", places, WithColour(in) ? "a.ColorID" : "",
                  dbutil::GetSizeFieldsJoinText(n, "a.", true, true, "")}) +
            " from " + data + " a inner join " + std::string(kind.table) + " p with (nolock) on a." + key +
            " = p." + key + " group by " + group);
}

// ---- bill matrices: a row table filled from one or two bill sources of a partner family

struct BillSource {
    // Three levels: bills hold lines through bill_key, and lines hold size details through
    // line_key. The conditions and prices rely on the template's aliases a for the bill, b for the
    // line and c for the detail.
    std::string bills, lines, details, bill_key, line_key;
    std::string cond;   // more conditions on the bill, " and …"
    std::string price;  // the line's price column
};

// Describes the partner side of a bill matrix, which both sources of a call share. Its texts are
// pasted into the SQL, so they must use the alias a for the bill and the alias that partner_join
// gives the partner.
struct PartnerFamily {
    MatrixSpec spec;
    std::string size_base;
    std::string partner_join;  // joins the partner as alias ct (or s)
    std::string partner_cond;  // " and …" on the partner
    std::string id_column;     // the bill's partner key
    std::string name_column;   // the partner's name
    std::vector<std::string> keyword_columns;
    // Each term is added with "and", so a bill has to satisfy all of them.
    std::vector<services::SqlTerm> rights;  // data rights on the bill
    bool shop_type = false;                 // a leading int place column: the source's number
};

// Adds one source to the row table. With negate the size sums are taken from "-c." columns, so the
// rows reduce the totals when they are added to the other source.
void FillBills(dbutil::Session& tx, services::SizePivot& pivot, const std::string& rows,
               const PartnerFamily& f, const BillSource& src, const OneGoodsMatrixReq& in, bool negate,
               int source_no) {
    const int n = pivot.SizeCount();
    // Price is grouped by even when places are summed: 5 pieces at 10 and 3 at 12 stay two rows,
    // so each row keeps one true price for its amount.
    std::string places, group = "b.Goods_No, " + src.price;
    if (!in.sum_quantity) {
        // With shop_type the source number leads, so the second source selects "2, " before the
        // partner's key, key and name. This matches the places PartnerSpec declares.
        places = (f.shop_type ? std::to_string(source_no) + ", " : std::string()) + "rtrim(" + f.id_column +
                 "), rtrim(" + f.id_column + "), rtrim(" + f.name_column + ")";
        group += ", " + f.id_column + ", " + f.name_column;
    }
    if (WithColour(in)) group += ", c.ColorID";
    CardQuery q(dbutil::ParseTplSql(
        sql::kGoodsAnalyseBillRows.raw,
        {{"Head", InsertHead(rows, f.spec, in, n)},
         {"Columns", List({"b.Goods_No", places, src.price, WithColour(in) ? "c.ColorID" : "",
                           dbutil::GetSizeFieldsJoinText(n, negate ? "-c." : "c.", true, true, "")})},
         {"Bills", src.bills},
         {"PartnerJoin", f.partner_join},
         {"Lines", src.lines},
         {"BillKey", src.bill_key},
         {"Details", src.details},
         {"LineKey", src.line_key},
         {"Cond", src.cond},
         {"PartnerCond", f.partner_cond}}));
    // Request values travel as arguments and are added in the order of their placeholders. The
    // group by has to come after the last condition.
    q.And("b.Goods_No = ?", in.goods_id);
    if (!in.keywords.empty()) q.And(KeywordTerm(f.keyword_columns, in.keywords));
    for (const auto& right : f.rights)
        q.And(right);
    q.Then(" group by " + group);
    tx.Exec(q.sql(), q.args());
}

// The selector: 0 both sources, 1 the first, 2 the second; the second counts negative with 0.
Reply BillMatrix(Request& r, const OneGoodsMatrixReq& in, int selector, const PartnerFamily& f,
                 const BillSource& first, const BillSource& second, bool second_negative_on_both) {
    auto& db = r.Db();
    // The goods row is looked up before the data type is checked, so an unknown goods id gets the
    // null reply whatever data type was sent.
    auto head = GoodsHead(db, in.goods_id, false);
    if (!head) return Reply::Null();
    services::CheckMatrixDataType(in.data_type);
    auto tx = db.Begin();
    services::SizePivot pivot(*tx);
    const std::string rows = services::MatrixRowTable(pivot, f.spec, f.size_base);
    // With selector 0, 10 pieces sold and 3 returned come to 7 when the second source counts
    // negative; selector 2 alone shows the 3 as positive. Another value, such as 3, fills nothing
    // and leaves the row table empty.
    if (selector == 0 || selector == 1) FillBills(*tx, pivot, rows, f, first, in, false, 1);
    if (selector == 0 || selector == 2)
        FillBills(*tx, pivot, rows, f, second, in, selector == 0 && second_negative_on_both, 2);
    // Head is passed in to receive the matrix and is returned as the reply's data. The call needs
    // the filled row table, so it stands before Close.
    services::MatrixReply(*tx, pivot, rows, f.spec, AskOf(in), *head);
    pivot.Close();
    tx->Commit();
    return Reply::Ok(*head);
}

std::string CustomerName() {
    return Custom().customer_abbrev_as_name ? "ct.Abbrev" : "ct.Customer_Na";
}

// For "customer" the places are customer_id, customer_code and customer_name, ordered by code and
// labelled by name. With shop_type an int column comes first in both lists, which keeps the two
// sources apart in the matrix.
MatrixSpec PartnerSpec(std::string_view prefix, bool shop_type) {
    const std::string p(prefix);
    MatrixSpec spec;
    if (shop_type) spec.places.push_back({"shop_type", "int"});
    for (const char* suffix : {"_id", "_code", "_name"})
        spec.places.push_back({p + suffix, "varchar(100)"});
    if (shop_type) spec.place_order.push_back("shop_type");
    spec.place_order.push_back(p + "_code");
    spec.label_key = p + "_name";
    // Makes InsertHead add the price column, which FillBills selects right after the places.
    spec.amount = true;
    spec.totals = MatrixTotals::kLeadingRows;
    return spec;
}

}  // namespace

// All five calls share this record and each uses only some selectors: stock_type and item_type for
// the second-generation stock, bill_type for wholesale and purchase, shop_type for retail,
// stock_item_id for the older stock call. Only goods_id is marked as required.
void BindRecord(const Json& value, OneGoodsMatrixReq& out) {
    zucommon::model::RecordReader r(value, "OneGoodsMatrixReq");
    r.Text("GoodsID", "goods_id", out.goods_id, zucommon::model::Need::kRequired);
    r.Text("Keywords", "keywords", out.keywords);
    r.Text("StockItemID", "stock_item_id", out.stock_item_id);
    r.Int("StockType", "stock_type", out.stock_type);
    r.Int("ItemType", "item_type", out.item_type);
    r.Int("BillType", "bill_type", out.bill_type);
    r.Int("ShopType", "shop_type", out.shop_type);
    r.Int("DataType", "data_type", out.data_type);
    r.Bool("SumQuantity", "sum_quantity", out.sum_quantity);
    r.Bool("OutTotal", "out_total", out.out_total);
    r.Finish();
}

Reply OneGoodsStockV2Get(Request& r) {
    const auto in = r.Bind<OneGoodsMatrixReq>();
    const std::string& user = r.UserID();
    auto& db = r.Db();
    auto head = GoodsHead(db, in.goods_id, true);
    // This call answers with two values, so a missing goods row gives two nulls and keeps the
    // shape of the normal reply.
    if (!head) return Reply::Ok(Json(nullptr), Json(nullptr));
    services::CheckMatrixDataType(in.data_type);
    const MatrixSpec spec = StockSpec(MatrixTotals::kTotalDetail);
    auto tx = db.Begin();
    services::SizePivot pivot(*tx);
    const std::string rows = services::MatrixRowTable(pivot, spec, "StockDetail");
    // CallStockProcedure would treat any other number as measure 2. With this check a stock_type
    // of 3 fills nothing instead.
    const bool known = in.stock_type >= 0 && in.stock_type <= 2;
    // Item type 0 runs both fills into the same row table, 1 warehouses only and 2 customers only.
    // The stock_type place column tells the two kinds apart unless quantities are summed.
    if (known && (in.item_type == 0 || in.item_type == 1))
        FillStockPlaces(*tx, pivot, rows, spec, in, kWarehouses, user);
    if (known && (in.item_type == 0 || in.item_type == 2))
        FillStockPlaces(*tx, pivot, rows, spec, in, kCustomers, user);
    services::MatrixReply(*tx, pivot, rows, spec, AskOf(in), *head);
    pivot.Close();
    tx->Commit();
    return Reply::Ok(*head, Json(nullptr));
}

Reply OneGoodsWholeSalesGet(Request& r) {
    const auto in = r.Bind<OneGoodsMatrixReq>();
    const RightsSql rights{r.UserID()};
    // Only partners whose Mathod is one of the three listed values count, so bills of other
    // customers stay out of the matrix.
    PartnerFamily f{PartnerSpec("customer", false),
                    "DeliveryDetail",
                    " inner join Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID",
                    " and ct.Mathod in (N'加盟', N'批发', N'代理')",
                    "a.Customer_ID",
                    CustomerName(),
                    {"a.Customer_ID", "ct.Abbrev", "ct.Customer_Na"},
                    {rights.ware("a.Warehouse_No"), rights.cust("a.Customer_ID")}};
    const BillSource outbound{"Delivery",        "DeliveryGoods",     "DeliveryDetail", "DeliveryID",
                              "DeliveryGoodsID", " and a.[Type] = 1", "b.UnitPrice"};
    // Customer returns keep their lines in the SS tables except on ERP 635.
    const bool v635 = dbutil::IsVersion635();
    // Returns share the PuReceipt table with purchase receipts, and Type 3 picks them out. They
    // are priced by BalancePrice, deliveries by UnitPrice.
    const BillSource returns{"PuReceipt",
                             v635 ? "PuReceiptGoods" : "PuReceiptSSGoods",
                             v635 ? "PuReceiptDetail" : "PuReceiptSSDetail",
                             "PuReceiptID",
                             v635 ? "PuReceiptGoodsID" : "PuReceiptSSGoodsID",
                             " and a.[Type] = 3",
                             "b.BalancePrice"};
    // The final true makes returns count negative when bill_type is 0, so the matrix then shows
    // net deliveries.
    return BillMatrix(r, in, in.bill_type, f, outbound, returns, true);
}

Reply OneGoodsPurchaseGet(Request& r) {
    const auto in = r.Bind<OneGoodsMatrixReq>();
    const RightsSql rights{r.UserID()};
    PartnerFamily f{PartnerSpec("supplier", false),
                    "PuReceiptDetail",
                    " inner join Supply s with (nolock) on a.Supply_No = s.Supply_No",
                    "",
                    "a.Supply_No",
                    "s.Supply_Na",
                    {"a.Supply_No", "s.Supply_Na"},
                    {rights.supply("a.Supply_No"), rights.ware("a.Warehouse_No")}};
    const BillSource receipts{"PuReceipt",        "PuReceiptGoods",    "PuReceiptDetail", "PuReceiptID",
                              "PuReceiptGoodsID", " and a.[Type] = 1", "b.UnitPrice"};
    // Purchase returns have tables of their own, so no Type condition is needed, unlike the
    // receipts above.
    const BillSource returns{"PuReturn", "PuReturnGoods", "PuReturnDetail", "PuReturnID", "PuReturnGoodsID",
                             "",         "b.UnitPrice"};
    return BillMatrix(r, in, in.bill_type, f, receipts, returns, true);
}

Reply OneGoodsSalesGet(Request& r) {
    const auto in = r.Bind<OneGoodsMatrixReq>();
    const RightsSql rights{r.UserID()};
    // The closing true turns on the leading shop_type column and has to agree with the true given
    // to PartnerSpec; otherwise the selected values and the insert columns would differ in number.
    PartnerFamily f{PartnerSpec("shop", true),
                    "CheckDetail",
                    " inner join Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID",
                    "",
                    "a.Customer_ID",
                    CustomerName(),
                    {"a.Customer_ID", "ct.Abbrev", "ct.Customer_Na"},
                    {rights.cust("a.Customer_ID")},
                    true};
    // Self-run and counter shops keep their retail bills in Check, the other shops in CheckL.
    const BillSource own{"[Check]",      "CheckGoods", "CheckDetail",    "CheckID",
                         "CheckGoodsID", "",           "b.DiscountPrice"};
    const BillSource other{"CheckL", "CheckLGoods",    "CheckLDetail", "CheckID", "CheckGoodsID",
                           "",       "b.DiscountPrice"};
    // The two sources are different groups of shops and not sales and returns, so false lets both
    // count positive when shop_type is 0.
    return BillMatrix(r, in, in.shop_type, f, own, other, false);
}

Reply OneGoodsStockGet(Request& r) {
    auto in = r.Bind<OneGoodsMatrixReq>();
    const std::string& user = r.UserID();
    auto& db = r.Db();
    // Warehouse and shop stock have separate rules under one permission id. An admin skips the
    // second lookup.
    const auto ware = services::HasPermission(db, user, kPermOneGoodsStock, "warehouse_stock");
    const bool shop =
        ware.admin || services::HasPermission(db, user, kPermOneGoodsStock, "shop_stock").granted;
    // A user holding neither rule sees no place.
    const bool with_ware = ware.granted, with_shop = shop;
    auto head = GoodsHead(db, in.goods_id, false);
    if (!head) return Reply::Null();
    services::CheckMatrixDataType(in.data_type);
    const MatrixSpec spec = StockSpec(MatrixTotals::kLeadingRows);
    auto tx = db.Begin();
    services::SizePivot pivot(*tx);
    const std::string rows = services::MatrixRowTable(pivot, spec, "StockDetail");
    const int n = pivot.SizeCount();
    const RightsSql rights{user};
    // One fill for both kinds of place; it captures the transaction, row table and request by
    // reference, so it must not outlive this call. The key is used with alias b, and the name has
    // to carry the alias p itself.
    const auto fill = [&](std::string_view stock, std::string_view detail, std::string_view place,
                          const std::string& key, const std::string& name, int stock_type,
                          const std::string& cond, const std::vector<std::string>& keyword_columns,
                          const services::SqlTerm& right) {
        std::string places, group = "b.Goods_No";
        if (!in.sum_quantity) {
            places = std::to_string(stock_type) + ", rtrim(b." + key + "), rtrim(b." + key + "), rtrim(" +
                     name + ")";
            group += ", b." + key + ", " + name;
        }
        if (WithColour(in)) group += ", c.ColorID";
        CardQuery q(
            dbutil::ParseTplSql(sql::kGoodsAnalyseStockRows.raw,
                                {{"Head", InsertHead(rows, spec, in, n)},
                                 {"Columns", List({"b.Goods_No", places, WithColour(in) ? "c.ColorID" : "",
                                                   dbutil::GetSizeFieldsJoinText(n, "c.", true, true, "")})},
                                 {"Stock", std::string(stock)},
                                 {"Place", std::string(place)},
                                 {"Key", key},
                                 {"Detail", std::string(detail)},
                                 {"Cond", cond}}));
        // A given stock_item_id wins: keywords sent along with it are ignored.
        if (!in.stock_item_id.empty())
            q.And("b." + key + " = ?", in.stock_item_id);
        else if (!in.keywords.empty())
            q.And(KeywordTerm(keyword_columns, in.keywords));
        q.And(right);
        q.Then(" group by " + group);
        // The goods id goes first because its placeholder stands in the template, ahead of the
        // conditions added here. FillBills adds the goods condition itself and so needs no such
        // step.
        std::vector<dbutil::Value> args{in.goods_id};
        args.insert(args.end(), q.args().begin(), q.args().end());
        tx->Exec(q.sql(), args);
    };
    if (with_ware)
        fill("Stock", "StockDetail", "Warehouse", "Warehouse_No", "p.Warehouse_Na", 1, "",
             {"p.Warehouse_No", "p.Warehouse_Na"}, rights.ware("b.Warehouse_No"));
    // Shops are limited to the four listed Mathod values, and their label follows
    // customer_abbrev_as_name. Keywords look in both names whichever one is shown.
    if (with_shop)
        fill("CStock", "CStockDetail", "Customer", "Customer_ID",
             Custom().customer_abbrev_as_name ? "p.Abbrev" : "p.Customer_Na", 2,
             " and p.Mathod in (N'自营', N'专柜', N'加盟', N'代理')",
             {"p.Customer_ID", "p.Abbrev", "p.Customer_Na"}, rights.cust("b.Customer_ID"));
    services::MatrixReply(*tx, pivot, rows, spec, AskOf(in), *head);
    pivot.Close();
    tx->Commit();
    return Reply::Ok(*head);
}

}  // namespace httpsrv::vantoq::httppost
