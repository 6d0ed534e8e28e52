/*
 * Answers three requests about one goods on the wholesale side: its sales figures, the list of
 * customers that bought it, and its overview card. Each handler binds its body, describes what it
 * wants in a services structure and leaves the query work to services. The sales request is the
 * only one that opens its own transaction here, because a SizePivot and the queries built on it
 * have to share one session. The customer list goes through the report runner, and the card is
 * assembled step by step on an object the later calls extend.
 */
#include "httpsrv/vantoq/httppost/post_pfgoods_overview.h"

#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/goods_overview.h"
#include "services/size_pivot.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

namespace {

using zucommon::util::Json;
using zucommon::util::JsonObject;

// The modules whose display rules the wholesale overview page may be asked to follow.
const std::vector<std::string_view> kPfOverviewModules = {
    "rpt_pfgoods_overview", "rpt_pfgoods_overview_detail", "rpt_goods_base_detail"};

// The keys are the field names that PfGoodsOverviewSalesCustomerDetail also lists in
// default_items, so a rename has to be made in both places. The last argument is true for the two
// counted columns and false for the code and the date.
const services::RptFieldMap kCustomerColumns = {
    {"customer_code", services::OverviewColumn("customer_code", "客户", false)},
    {"qty", services::OverviewColumn("qty", "购买数量", true)},
    {"times", services::OverviewColumn("times", "购买次数", true)},
    {"last_date", services::OverviewColumn("last_date", "上次购买", false)},
};

}  // namespace

// Only the goods is required. Finish closes the reading, so a new field has to be read before it.
void BindRecord(const Json& value, PfGoodsOverviewSalesReq& out) {
    zucommon::model::RecordReader r(value, "PfGoodsOverviewSalesReq");
    r.Text("GoodsID", "goods_id", out.goods_id, zucommon::model::Need::kRequired);
    r.Texts("Warehouses", "warehouses", out.warehouses);
    r.OptionalObject("DateRange", "date_range", out.date_range);
    r.Finish();
}

Reply PfGoodsOverviewSales(Request& r) {
    const auto in = r.Bind<PfGoodsOverviewSalesReq>();
    // The list is checked before the transaction opens and before it is turned into an id table.
    services::CheckDistinctIds(in.warehouses, "warehouses");
    services::OverviewSalesAsk ask;
    ask.period = services::OverviewPeriodOf(in.date_range);
    ask.amount_text = true;
    const services::ReturnTables ret = services::CustomerReturnTables();
    // Both sources need this join: the terms below test ct.Mathod, and the inner join drops a bill
    // whose customer has no row.
    const std::string customer = " inner join Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID";
    // Deliveries of type 1 or 2 are the sales and receipts of type 3 the returns, which alone
    // carry the trailing true. Both use the aliases a, b and c in the same roles, so one set of
    // terms fits either source. The names of the return tables come from CustomerReturnTables
    // instead of being written here.
    ask.sources = {
        {" from Delivery a with (nolock)" + customer +
             " inner join DeliveryGoods b with (nolock) on a.DeliveryID = b.DeliveryID and a.[Type] in (1, "
             "2)",
         "Delivery_Date", "b.UnitPrice",
         " inner join DeliveryDetail c with (nolock) on c.DeliveryGoodsID = b.DeliveryGoodsID"},
        {" from PuReceipt a with (nolock)" + customer + " inner join " + ret.lines +
             " b with (nolock) on a.PuReceiptID = b.PuReceiptID and a.[Type] = 3",
         "Receipt_Date", "b.BalancePrice",
         " inner join " + ret.details + " c with (nolock) on c." + ret.line_key + " = b." + ret.line_key,
         true}};
    auto tx = r.Db().Begin();
    services::SizePivot pivot(*tx);
    services::CardQuery base(" and a.Posted = 1 and ct.Mathod in (N'加盟', N'批发', N'代理')");
    base.And("b.Goods_No = ?", in.goods_id);
    // Copied before the warehouse terms are added: base keeps the posted, customer and goods terms
    // for the all-time figures, while full goes on to become the terms of the period.
    services::CardQuery full = base;
    // An empty list means no choice was made, so the term is left out; a join to an empty id table
    // would match no bill.
    if (!in.warehouses.empty()) {
        const std::string table = services::OverviewIdTable(pivot, in.warehouses);
        full.And("a.Warehouse_No in (select id from " + table + ")");
    }
    // Added whether or not warehouses were named, so naming one in the request does not widen what
    // the user sees in the period figures.
    full.And(services::RightsSql{r.UserID()}.ware("a.Warehouse_No"));
    ask.period_terms = {full.sql(), full.args()};
    ask.all_terms = {base.sql(), base.args()};
    JsonObject data = services::OverviewSales(*tx, pivot, ask);
    // The pivot was built on this transaction, so it is closed while the transaction is still
    // open.
    pivot.Close();
    tx->Commit();
    return Reply::Ok(data);
}

Reply PfGoodsOverviewSalesCustomerDetail(Request& r) {
    const auto in = r.Bind<zucommon::model::RptQueryInput>();
    services::OverviewListDef def;
    def.api_name = "pfgoods.overview.sales.customer.detail.list";
    def.procedure = "p_pfgoods_overview_sales_customer_detail_list";
    def.columns = &kCustomerColumns;
    def.default_items = {"customer_code", "qty", "times", "last_date"};
    // The procedure has no default for the goods: a request without it is refused before the call.
    def.filter_defs = {{{"param", "goods_id"}, {"param_type", "string"}, {"required", true}},
                       {{"param", "warehouses"}, {"param_type", "string_slice"}},
                       {{"param", "date_begin"}, {"param_type", "date"}},
                       {{"param", "date_end"}, {"param_type", "date"}}};
    return RunReply(services::OverviewRunnerList(r.Db(), in, r.UserID(), def));
}

// The flags are worked out first because both the card and the reply need them. A goods without a
// card gives a null body that still carries the flags; otherwise stock and then wholesale figures
// are added to the same card.
Reply PfGoodsOverview(Request& r) {
    const auto in = r.Bind<GoodsOverviewReq>();
    const std::string& user = r.UserID();
    auto& db = r.Db();
    const auto flags = services::GoodsOverviewFlags(db, user, in.perm_id, kPfOverviewModules);
    auto card = services::GoodsOverviewCard(db, in.id, flags);
    if (!card) return Reply::Ok(Json(nullptr), services::OverviewFlagsExtra(flags));
    services::AddOverviewStock(db, in.id, user, services::OverviewStock::kOpenOwnShops, *card);
    services::AddOverviewWholesale(db, in.id, user, true, *card);
    return Reply::Ok(*card, services::OverviewFlagsExtra(flags));
}

}  // namespace httpsrv::vantoq::httppost
