/*
 * Builds the paged report definitions once and finds them by api name. Plain reports are Entry
 * rows that Make turns into a ReportDef; the special ones start from Make too and then change
 * filters, flags or layout. Some also set hooks, which fill in what depends on the database or the
 * request, such as pay way totals, mini-program columns and the goods of each bill. PagedReports
 * joins both groups with the purchase account and shop stock reports, and PagedReport keeps an
 * index of pointers into that same vector.
 */
#include "httpsrv/vantoq/httppost/report/paged_reports.h"

#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "services/goods_preview.h"
#include "services/list_filters.h"
#include "services/price_payway.h"
#include "services/rpt_runner.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include "httpsrv/vantoq/httppost/report/purchase_account_reports.h"

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "httpsrv/vantoq/httppost/report/shop_stock_reports.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

using services::FilterDecl;
using services::ReportDef;
using services::RptFieldDef;
using services::RptPagedTotal;

// The id serves twice: as the column's key in the definition and as its "field" value.
struct Column {
    const char* id;
    const char* title;
};

RptFieldDef Def(const Column& c) {
    RptFieldDef def;
    def["title"] = c.title;
    def["field"] = c.id;
    return def;
}

// The filters of `all` but those named in `left_out`: the part of its procedure's filters a route
// offers.
std::vector<FilterDecl> Except(const std::vector<FilterDecl>& all, std::initializer_list<std::string_view> left_out) {
    // The order of the declarations is kept. A name in `left_out` that matches no filter is passed
    // over silently, so a misspelled one leaves its filter on offer.
    std::vector<FilterDecl> out;
    for (const FilterDecl& f : all)
        if (std::find(left_out.begin(), left_out.end(), f.param) == left_out.end()) out.push_back(f);
    return out;
}

// The rows below fill this by position, so a new member belongs at the end with a default, or each
// row has to be changed.
struct Entry {
    const char* stem;  // the route without "/" and ".list"; also the module of the cost right
    std::vector<Column> columns;
    bool abbrev = false;
    std::vector<RptPagedTotal> totals;
    bool cost_right = false;
};

// The stem gives three names: "rpt_pf_goods_psi" becomes the api name "rpt_pf_goods_psi.list", the
// procedure "p_rpt_pf_goods_psi_list" and the module as it stands. Renaming a stem therefore also
// changes which procedure and filters are used.
ReportDef Make(const Entry& e) {
    ReportDef def;
    def.list.api_name = std::string(e.stem) + ".list";
    // Must be set before the filters below, which are looked up by this name.
    def.list.procedure = "p_" + std::string(e.stem) + "_list";
    // The default items follow the order of the entry's columns; an entry without columns leaves
    // both the columns and the default items empty.
    for (const Column& c : e.columns) {
        def.list.columns[c.id] = Def(c);
        def.list.default_items.emplace_back(c.id);
    }
    // The filters its procedure declares, from the same declarations the installer writes it by.
    def.list.filters = services::WholesaleReportFilters(def.list.procedure);
    def.list.customer_abbrev_arg = e.abbrev;
    def.module = e.stem;
    def.dates = services::ReportDates::kBillDates;
    def.paged.on = true;
    def.paged.totals = e.totals;
    def.paged.cost_right = e.cost_right;
    return def;
}

// Each total is an SQL sum, a typed slot and the key it gets in the reply. Slots are numbered per
// type, so int1 and float1 may stand side by side, but no slot may occur twice in one list.
const std::vector<RptPagedTotal> kProfitTotals = {{"sum(profit)", "float1", "profit"},
                                                  {"sum(fact_sales_amount)", "float2", "fact_sales_amount"}};

// The sales analyses' sums: the quantities as integers, the amounts as numbers; the cost sums only
// with the cost right, and only where `cost` says so.
std::vector<RptPagedTotal> SalesTotals(bool cost) {
    std::vector<RptPagedTotal> t = {{"sum(fact_quantity)", "int1", "fact_quantity"},
                                    {"sum(fact_amount)", "float1", "fact_amount"},
                                    {"sum(sales_quantity)", "int2", "sales_quantity"},
                                    {"sum(sales_amount)", "float2", "sales_amount"},
                                    {"sum(return_quantity)", "int3", "return_quantity"},
                                    {"sum(return_amount)", "float3", "return_amount"}};
    // Without `cost` the list ends at six sums; with it, float4 and float5 follow on from the
    // float3 above.
    if (cost) {
        // The last value, true, ties this one sum to the cost right; the six above leave it at its
        // default.
        t.push_back({"sum(cost_amount)", "float4", "cost_amount", true});
        t.push_back({"sum(gross_profit)", "float5", "gross_profit", true});
    }
    return t;
}

const Column kSalesQuantity{"sales_quantity", "销售数量"};
const Column kSalesAmount{"sales_amount", "销售金额"};

// The values are the stem, columns, abbrev, totals and cost_right; a row that stops after its
// totals keeps cost_right false. The argument of SalesTotals and cost_right are separate choices:
// the supplier analysis has no cost sums and still sets cost_right.
std::vector<Entry> Entries() {
    return {
        {"rpt_pf_profit_by_goods",
         {{"goods_code", "货品编号"}, {"goods_name", "品名"}, {"fact_sales_amount", "销售金额"}},
         true,
         kProfitTotals},
        {"rpt_pf_profit_by_customer", {}, false, kProfitTotals},
        {"rpt_pf_profit_by_supplier",
         {{"supplier_code", "厂商编号"}, {"supplier_name", "厂商名称"}},
         false,
         kProfitTotals},
        {"rpt_pf_profit_by_salesman",
         {{"salesman_code", "店员编号"}, {"salesman_name", "店员名称"}},
         false,
         kProfitTotals},
        {"rpt_pf_profit_by_brand", {}, false, kProfitTotals},
        {"rpt_pf_sales_analyse_by_goods",
         {{"goods_code", "货品编号"}, {"goods_name", "品名"}, kSalesQuantity, kSalesAmount},
         true,
         SalesTotals(true),
         true},
        {"rpt_pf_sales_analyse_by_customer",
         {{"customer_code", "店铺编号"}, {"customer_name", "店铺名称"}, kSalesQuantity, kSalesAmount},
         true,
         SalesTotals(true),
         true},
        {"rpt_pf_sales_analyse_by_supplier",
         {{"supplier_code", "厂商编号"}, {"supplier_name", "厂商名称"}, kSalesQuantity, kSalesAmount},
         false,
         SalesTotals(false),
         true},
        {"rpt_pf_sales_analyse_by_salesman",
         {{"salesman_code", "店员编号"}, {"salesman_name", "店员名称"}, kSalesQuantity, kSalesAmount},
         false,
         SalesTotals(false),
         true},
        {"rpt_pf_sales_analyse_by_brand",
         {{"brand", "品牌"}, kSalesQuantity, kSalesAmount},
         false,
         SalesTotals(false),
         true},
        {"rpt_pf_sales_detail_by_brand",
         {{"brand", "品牌"}, kSalesQuantity, kSalesAmount},
         true,
         SalesTotals(false),
         true},
        {"rpt_pf_sales_detail_by_goods",
         {{"goods_code", "货号"}, kSalesQuantity, kSalesAmount},
         true,
         SalesTotals(true),
         true},
    };
}

// A column with display keys after its title and field, in their order.
RptFieldDef Styled(const Column& c,
                   std::initializer_list<std::pair<const char*, zucommon::util::Json>> keys) {
    RptFieldDef def = Def(c);
    // Starting from Def keeps title and field in front. A key given here with one of those two
    // names would overwrite its value.
    for (const auto& [k, v] : keys)
        def[k] = v;
    return def;
}

// Make gets no columns because the whole column map is assigned further down, with display keys
// that an Entry cannot carry.
ReportDef SalesRank() {
    ReportDef def = Make({"rpt_goods_pf_sales_rank",
                          {},
                          false,
                          {{"sum(sales_quantity)", "float1", "sales_quantity"},
                           {"sum(sales_amount)", "float2", "sales_amount"}}});
    // The route never sends the material.
    def.list.filters = Except(def.list.filters, {"material_id"});
    // Each key must equal the id inside its Styled call, as the default items name columns by this
    // key.
    def.list.columns = {
        {"goods_code", Styled({"goods_code", "货号"}, {{"fixedWidth", 100}})},
        {"avatar_url", Styled({"avatar_url", "图片"}, {{"cellType", "image"}})},
        {"goods_name", Styled({"goods_name", "品名"}, {{"fixedWidth", 150}})},
        {"brand_name", Styled({"brand_name", "品牌"}, {{"fixedWidth", 100}})},
        {"category_name", Styled({"category_name", "类别"}, {{"fixedWidth", 100}})},
        {"unit_price", Styled({"unit_price", "吊牌价"}, {{"numeric", true}, {"fixedWidth", 100}})},
        {"sales_quantity", Styled({"sales_quantity", "销售数量"}, {{"numeric", true}, {"fixedWidth", 100}})},
        {"sales_amount", Styled({"sales_amount", "销售金额"}, {{"numeric", true}, {"fixedWidth", 120}})},
    };
    // The tag price only when the client names it.
    def.list.default_items = {"goods_code",    "avatar_url", "sales_quantity", "sales_amount",
                              "category_name", "goods_name", "brand_name"};
    def.paged.columns_on_reset = true;
    def.paged.layout = true;
    // The two fixed columns are the first two default items, goods_code and avatar_url, so a
    // change to that order changes what stays fixed.
    def.layout.fixed_left = 2;
    def.layout.fixed_left_sm = 2;
    def.layout.allow_sorting.reset();
    return def;
}

// The second total sums purch_unreceived_quantity, which is not among the columns given here: a
// total does not need a column of its own.
ReportDef GoodsPsi() {
    return Make({"rpt_pf_goods_psi",
                 {{"goods_code", "货品编号"}, {"goods_name", "品名"}, {"sales_quantity", "销售数量"}},
                 false,
                 {{"sum(sales_quantity)", "int1", "sales_quantity"},
                  {"sum(purch_unreceived_quantity)", "int2", "purch_unreceived_quantity"}}});
}

ReportDef WholesalesAnalyse() {
    ReportDef def = Make({"rpt_wholesales_analyse",
                          {},
                          true,
                          {{"sum(quantity)", "int1", "quantity"},
                           {"sum(amount)", "float1", "amount"},
                           {"sum(inbound_quantity)", "int2", "inbound_quantity"},
                           {"sum(inbound_amount)", "float2", "inbound_amount"}}});
    // Make switches paging on but leaves these two flags alone, so a report that needs them sets
    // them afterwards, as BillList also does.
    def.paged.reset_only = true;
    def.paged.register_after_items = true;
    return def;
}

// Each bill row carries the goods of its bill.
void SaleBillGoods(services::ReportRunFor& run, zucommon::util::JsonArray& rows) {
    // The preview works on the page's rows in place, under the report timeout.
    services::GoodsPreview(run.db, {"dbo.DeliveryGoods", "DeliveryID"}, rows, services::RptCommandTimeout());
}
void ReturnBillGoods(services::ReportRunFor& run, zucommon::util::JsonArray& rows) {
    // The same line table as the list's procedure: the settlement lines off 635.
    services::GoodsPreview(
        run.db,
        {common::dbutil::IsVersion635() ? "dbo.PuReceiptGoods" : "dbo.PuReceiptSSGoods", "PuReceiptID"}, rows,
        services::RptCommandTimeout());
}

// Shared by the sale and the return bills, which differ in the filters left out, the ERP version
// flag and the hook that adds the goods. An empty `left_out` keeps all the filters of the
// procedure.
ReportDef BillList(const char* stem, std::initializer_list<std::string_view> left_out, bool erp_version,
                   void (*goods)(services::ReportRunFor&, zucommon::util::JsonArray&)) {
    ReportDef def = Make(
        {stem, {}, true, {{"sum(quantity)", "int1", "quantity"}, {"sum(amount)", "float1", "amount"}}});
    def.list.filters = Except(def.list.filters, left_out);
    def.list.erp_version = erp_version;
    def.paged.reset_only = true;
    def.paged.register_after_items = true;
    def.page_rows = goods;
    return def;
}

// The pay ways of the dictionary, read before anything of the run: each is one money column of
// the run (named by the pay way as a quoted identifier) and one key of its total, in lower case.
void ReceiptPayways(common::dbutil::Session& db, std::string_view, zucommon::model::RptQueryInput&,
                    ReportDef& def) {
    // Runs as the prepare_for hook of both receipt reports, because the pay ways are rows of the
    // database and cannot stand in the static table.
    const std::vector<std::string> ways = services::GetPaywayList(db);
    if (ways.empty()) throw zucommon::util::Error(std::string(kNoPaywayText));
    zucommon::util::JsonArray list;
    // Assigned and not appended, so that the amount takes float1 and the numbering below starts
    // from a known size of one.
    def.paged.totals = {{"sum(amount)", "float1", "amount"}};
    for (const std::string& way : ways) {
        // A nameless pay way takes no slot and is not listed.
        if (way.empty()) continue;
        list.emplace_back(way);
        // The slot number is the size before the push plus one: with "Cash" and "Card" after the
        // amount, Cash gets float2 and the key "cash", Card gets float3 and "card". Names outside
        // ASCII keep their form.
        def.paged.totals.push_back({"sum(" + common::dbutil::QuoteIdent(way) + ")",
                                    "float" + std::to_string(def.paged.totals.size() + 1),
                                    common::dbutil::ToLowerAscii(way)});
    }
    // The list keeps the names as the dictionary spells them, while the totals use lower-case
    // keys, so matching the two has to ignore ASCII case.
    def.paged.keys["paywaylist"] = std::move(list);
}

// The totals are left empty here since ReceiptPayways sets them, the amount included, before the
// run.
ReportDef Receipts(const char* stem) {
    ReportDef def = Make({stem, {}, true, {}});
    def.prepare_for = ReceiptPayways;
    def.paged.with_rows_only = true;
    return def;
}

// The mini-program layout: extra.mini_data true, or a text that reads as a true boolean; a number
// does not count.
bool MiniData(const zucommon::model::RptQueryInput& in) {
    return zucommon::util::ClientFlagNotNumber(in.Extra.if_contains("mini_data"));
}

// The track's columns exist only in the mini-program layout.
void TrackColumns(common::dbutil::Session&, std::string_view, zucommon::model::RptQueryInput& in,
                  ReportDef& def) {
    // Outside the mini-program layout the definition keeps the empty column list that GoodsTrack
    // gave it.
    if (!MiniData(in)) return;
    const std::vector<RptFieldDef> defs = {
        Styled({"bill_type", "类型"}, {{"hidden", true}}),
        Styled({"bill_code", "单号"}, {{"fixedWidth", 110}}),
        Styled({"bill_date", "日期"}, {{"fixedWidth", 100}}),
        Styled({"quantity", "数量"}, {{"fixedWidth", 40}, {"numeric", true}}),
        Styled({"price", "单价"}, {{"fixedWidth", 50}, {"numeric", true}}),
        Styled({"amount", "金额"}, {{"fixedWidth", 50}, {"numeric", true}}),
        Styled({"remark", "备注"}, {{"cwmode", "auto"}}),
    };
    for (const RptFieldDef& d : defs) {
        // The id is read back from the definition, so key, field and default item cannot drift
        // apart. The hidden bill_type becomes a default item like the others.
        const std::string id(d.at("field").as_string());
        def.list.columns[id] = d;
        def.list.default_items.push_back(id);
    }
}

// A new run: with the mini-program layout the footer; else no columns and the grid keys.
void TrackFirstPage(services::ReportRunFor& run) {
    // The mini-program branch needs "total" and "rptcount" to be in the extra already, as at()
    // throws on a missing key.
    zucommon::util::JsonObject& extra = *run.extra;
    if (MiniData(run.in)) {
        const zucommon::util::JsonObject& total = extra.at("total").as_object();
        char text[160];
        // 12 rows, a quantity of 340 and an amount of 5678.5 give "共12条 数量340 金额5678.50". The
        // casts match %lld where int64_t is a plain long, and snprintf cuts a longer text to the
        // buffer.
        std::snprintf(text, sizeof text, "共%lld条 数量%lld 金额%.2f",
                      static_cast<long long>(extra.at("rptcount").to_number<int64_t>()),
                      static_cast<long long>(total.at("quantity").to_number<int64_t>()),
                      total.at("amount").to_number<double>());
        extra["footer_text"] = text;
        return;
    }
    // A request that wants no columns gets none of the grid keys below either.
    if (run.in.NoColumns) return;
    // The key is sent with a null value, which differs from leaving it out.
    extra["columns"] = nullptr;
    extra["showSn"] = true;
    extra["fixedLeftColumns"] = 2;
    extra["fixedLeftColumnsSm"] = 2;
}

ReportDef GoodsTrack() {
    ReportDef def = Make({"rpt_wholesales_bill_goods_track",
                          {},
                          true,
                          {{"sum(quantity)", "int1", "quantity"}, {"sum(amount)", "float1", "amount"}}});
    // This name lacks the "goods_" of the api name. PagedReport still finds the report under
    // rpt_wholesales_bill_goods_track.list.
    def.paged.registry_name = "rpt_wholesales_bill_track.list";
    def.paged.columns_on_reset = true;
    // This hook and the first_page hook both ask MiniData, so the columns and the footer come
    // together or not at all.
    def.prepare_for = TrackColumns;
    def.first_page = TrackFirstPage;
    return def;
}

// More entries, each with what it adds to the protocol as data of its definition.
std::vector<ReportDef> MoreReports() {
    return {SalesRank(), GoodsPsi(), WholesalesAnalyse(),
            // The sale bill route never sends the salesman.
            BillList("rpt_wholesales_bill", {"salesman_id"}, false, SaleBillGoods),
            // The return lines' table follows the ERP generation, so the procedure is told it.
            BillList("rpt_wholesales_return_bill", {}, true, ReturnBillGoods), Receipts("rpt_pf_receipt_sum"),
            Receipts("rpt_pf_receipt_detail"),
            // At most 50 rows and an empty total; the procedures hide the supplier without its right.
            Make({"rpt_pf_goods_best_sellers", {}, false, {}}), Make({"rpt_pf_goods_unsalable", {}, false, {}}),
            GoodsTrack()};
}

}  // namespace

const std::vector<ReportDef>& PagedReports() {
    // Built on the first call and not at program start, because kProfitTotals is itself a global
    // filled at start-up; an initialiser in another file that called this too early could copy it
    // unfilled. Later calls share the one vector, and C++ makes concurrent first calls wait for
    // it.
    static const std::vector<ReportDef> reports = [] {
        std::vector<ReportDef> out;
        for (const Entry& e : Entries())
            out.push_back(Make(e));
        // The loop keeps the returned vector alive until it ends, so its definitions can be moved
        // out.
        for (ReportDef& def : MoreReports())
            out.push_back(std::move(def));
        for (ReportDef& def : PurchaseAccountReports())
            out.push_back(std::move(def));
        for (ReportDef& def : ShopStockReports())
            out.push_back(std::move(def));
        return out;
    }();
    return reports;
}

const ReportDef& PagedReport(std::string_view api_name) {
    // The pointers stay valid because the vector is complete before it is indexed and is const
    // afterwards. Of two definitions with one api name, emplace keeps the first, and the second
    // could not be found here. std::less<> lets find take the string_view without building a
    // string.
    static const std::map<std::string, const ReportDef*, std::less<>> by_name = [] {
        std::map<std::string, const ReportDef*, std::less<>> m;
        for (const ReportDef& def : PagedReports())
            m.emplace(def.list.api_name, &def);
        return m;
    }();
    const auto it = by_name.find(api_name);
    if (it == by_name.end()) throw std::out_of_range("no paged report " + std::string(api_name));
    return *it->second;
}

}  // namespace httpsrv::vantoq::httppost::report
