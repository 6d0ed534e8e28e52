#include "services/list_filters.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

#include "services/bill_kind.h"

namespace services {
namespace {

FilterDecl Text(std::string param, std::string condition) {
    FilterDecl f;
    f.param = std::move(param);
    f.condition = std::move(condition);
    return f;
}

// A period bound: the date part of a column against the first ten characters of the filter.
FilterDecl Date(std::string param, std::string condition) {
    FilterDecl f = Text(std::move(param), std::move(condition));
    f.param_type = "date";
    f.sql_type = "varchar(10)";
    return f;
}

// A day of which the procedure keeps the first ten characters (its parameter is varchar(10)).
FilterDecl FirstTen(FilterDecl f) {
    f.day_first_ten = true;
    return f;
}

// A yes/no flag as an int filter, tested only for 0 and 1 (-1: either).
FilterDecl Flag(std::string param, std::string condition) {
    FilterDecl f;
    f.param = std::move(param);
    f.param_type = "int";
    f.condition = std::move(condition);
    f.when = "@" + f.param + " in (0, 1)";
    return f;
}

// The bill's audited flag (-1: every bill).
FilterDecl State(std::string condition) {
    return Flag("state", std::move(condition));
}

// A filter the procedure reads itself, outside the result query's terms.
FilterDecl Own(std::string param, std::string param_type = "string") {
    FilterDecl f;
    f.param = std::move(param);
    f.param_type = std::move(param_type);
    return f;
}

// A filter of a term the procedure writes itself into the result query.
FilterDecl OwnTerm(std::string param) {
    FilterDecl f = Own(std::move(param));
    f.statement_arg = true;
    return f;
}

// Contains-tests use charindex: a keyword is matched as typed, never as a LIKE pattern.
std::string Contains(const std::string& param, const std::vector<std::string>& columns) {
    std::string out;
    for (const std::string& column : columns)
        out += (out.empty() ? "" : " or ") + ("charindex(@" + param + ", " + column + ") > 0");
    return columns.size() > 1 ? "(" + out + ")" : out;
}

// LIKE tests with the value between wildcards, as the return lists have always matched.
std::string Like(const std::string& param, const std::vector<std::string>& columns) {
    std::string out;
    for (const std::string& column : columns)
        out += (out.empty() ? "" : " or ") + (column + " like '%' + @" + param + " + '%'");
    return columns.size() > 1 ? "(" + out + ")" : out;
}

// The wholesale lists write their terms once per bill kind, each with its own columns.
std::vector<FilterDecl> WholesaleFilters(std::initializer_list<const char*> params) {
    std::vector<FilterDecl> out;
    for (const char* param : params) {
        FilterDecl f = OwnTerm(param);
        if (f.param.starts_with("billdate_")) {
            f.param_type = "date";
            f.sql_type = "varchar(10)";
            f.day_first_ten = true;
        }
        out.push_back(std::move(f));
    }
    return out;
}

// The filters of a list whose own reading takes a member of another JSON kind leniently (as the
// empty text or an empty list) rather than refusing it.
std::vector<FilterDecl> Lenient(std::vector<FilterDecl> filters) {
    for (FilterDecl& f : filters)
        f.lenient = true;
    return filters;
}

// The day filters of a list whose procedure keeps the first ten characters of a day it is sent.
std::vector<FilterDecl> DaysOfFirstTen(std::vector<FilterDecl> filters) {
    for (FilterDecl& f : filters)
        if (f.param_type == "date") f.day_first_ten = true;
    return filters;
}

// A switch of the procedure: bit, 0 unless given.
FilterDecl Switch(std::string param) {
    FilterDecl f = Own(std::move(param), "bool");
    f.sql_type = "bit";
    f.sql_default = "0";
    return f;
}

// A list of ids that reaches the procedure as the name of an id table, which the procedure reads.
FilterDecl IdTable(std::string param) {
    return Own(std::move(param), "string_slice");
}

// A bill list's audited state and its entry-day and bill-day bounds by whole days, `day` being
// the bill's day column.
std::vector<FilterDecl> StateAndDays(const std::string& day) {
    return {State("isnull(a.Posted, 0) = @state"),
            Date("created_begin", "datediff(day, @created_begin, a.Input_Date) >= 0"),
            Date("created_end", "datediff(day, a.Input_Date, @created_end) >= 0"),
            Date("bill_begin", "datediff(day, @bill_begin, " + day + ") >= 0"),
            Date("bill_end", "datediff(day, " + day + ", @bill_end) >= 0")};
}

std::vector<FilterDecl> Joined(std::initializer_list<std::vector<FilterDecl>> parts) {
    std::vector<FilterDecl> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A list of ids held to `column` through its id table, added to the procedure's `into`.
FilterDecl IdsIn(std::string param, std::string column, std::string into = "") {
    FilterDecl f = IdTable(std::move(param));
    f.id_column = std::move(column);
    f.into = std::move(into);
    return f;
}

// A term the procedure adds to its own variable `into` rather than to @sql.
FilterDecl Into(FilterDecl f, std::string into) {
    f.into = std::move(into);
    return f;
}

// The filters both customer lists share, over the customer view a: the keywords term is the
// procedure's own (its phone rule is an option).
std::vector<FilterDecl> CustomerTextFilters() {
    return {OwnTerm("keywords"),
            Text("code", Like("code", {"a.code"})),
            Text("abbrev", Like("abbrev", {"a.abbrev"})),
            Text("name", Like("name", {"a.name"})),
            Text("contact", Like("contact", {"a.contact"})),
            Text("tel", Like("tel", {"a.tel"})),
            Text("mobile", Like("mobile", {"a.mobile"})),
            State("a.state = @state"),
            FirstTen(Date("created_begin", "convert(char(10), a.created_at, 120) >= @created_begin")),
            FirstTen(Date("created_end", "convert(char(10), a.created_at, 120) <= @created_end"))};
}

}  // namespace

FilterDecl FirstTenDayFilter(std::string param) {
    return FirstTen(Own(std::move(param), "date"));
}

const std::vector<FilterDecl>& CustomerListFilters() {
    static const std::vector<FilterDecl> filters = [] {
        std::vector<FilterDecl> f = CustomerTextFilters();
        f.push_back(Text("category_id", "a.category_id = @category_id"));
        f.push_back(OwnTerm("tag_id"));
        f.push_back(Text("salesman_id", "(a.salesman_id = @salesman_id or a.salesman_id = '')"));
        f.push_back(Text("group_id", "a.group_id = @group_id"));
        f.push_back(Switch("show_receivable_money"));
        f.push_back(Switch("show_nonaccess_days"));
        f.push_back(Switch("show_tags"));
        f.push_back(Text("region_id", "a.region_id = @region_id"));
        f.push_back(Text("opn_mode", "a.opn_mode = @opn_mode"));
        return f;
    }();
    return filters;
}

const std::vector<FilterDecl>& CustomerV2ListFilters() {
    static const std::vector<FilterDecl> filters = [] {
        std::vector<FilterDecl> f = CustomerTextFilters();
        for (const char* ids : {"tags", "groups", "categories", "sorts", "salesmans", "regions", "opn_modes",
                                "provinces", "cities"})
            f.push_back(IdTable(ids));
        f.push_back(Text("shop_id", "a.shop_id = @shop_id"));
        f.push_back(OwnTerm("brand_id"));
        return f;
    }();
    return filters;
}

std::vector<FilterDecl> FiltersNamed(const std::vector<FilterDecl>& all,
                                     std::initializer_list<std::string_view> params) {
    std::vector<FilterDecl> out;
    for (std::string_view param : params) {
        const auto it =
            std::find_if(all.begin(), all.end(), [&](const FilterDecl& f) { return f.param == param; });
        if (it == all.end()) throw std::logic_error("no such list filter: " + std::string(param));
        out.push_back(*it);
    }
    return out;
}

std::vector<FilterDecl> FiltersNamed(const std::vector<FilterDecl>& all,
                                     const std::vector<std::string>& params) {
    std::vector<FilterDecl> out;
    for (const std::string& param : params)
        out.push_back(FiltersNamed(all, {param}).front());
    return out;
}

std::string FilterSqlType(const FilterDecl& f) {
    if (!f.sql_type.empty()) return f.sql_type;
    return f.param_type == "int" ? "int" : "varchar(100)";
}

std::string FilterSqlDefault(const FilterDecl& f) {
    if (!f.sql_default.empty()) return f.sql_default;
    return f.param_type == "int" ? "-1" : "''";
}

std::string FilterRequestKey(const FilterDecl& f) {
    return f.key.empty() ? f.param : f.key;
}

std::string FilterSqlWhen(const FilterDecl& f) {
    if (!f.when.empty()) return f.when;
    return "isnull(@" + f.param + ", '') <> ''";
}

const std::vector<FilterDecl>& SaleOutboundListFilters() {
    static const std::vector<FilterDecl> filters = {
        Text("keywords",
             Contains("keywords", {"a.DeliveryID", "isnull(a.Manual_ID, '')", "isnull(a.Warehouse_No, '')",
                                   "isnull(a.Customer_ID, '')", "isnull(c.Abbrev, '')",
                                   "isnull(c.Customer_Na, '')", "isnull(w.fax, '')", "isnull(c.fax, '')"})),
        Text("code", Contains("code", {"a.DeliveryID"})),
        Text("manual_code", Contains("manual_code", {"isnull(a.Manual_ID, '')"})),
        Text("warehouse_id", "a.Warehouse_No = @warehouse_id"),
        Text("customer_id", "a.Customer_ID = @customer_id"),
        Text("region_id", "isnull(c.Region, '') = @region_id"),
        Text("salesman_id", "a.Saleman = @salesman_id"),
        Text("freight_mode_id", "a.FreightMode = @freight_mode_id"),
        State("isnull(cast(a.Posted as int), 0) = @state"),
        // Applied to the result table once the receipts are known.
        Own("recv_state", "int"),
        Date("created_begin", "convert(varchar(10), a.Input_Date, 120) >= @created_begin"),
        Date("created_end", "convert(varchar(10), a.Input_Date, 120) <= @created_end"),
        Date("bill_begin", "convert(varchar(10), a.Delivery_Date, 120) >= @bill_begin"),
        Date("bill_end", "convert(varchar(10), a.Delivery_Date, 120) <= @bill_end"),
        Text("company_id", "w.Company_ID = @company_id"),
        Text("goods_id", "g.Goods_No = @goods_id"),
        Own("for"),
        OwnTerm("exclude_shop_receive_id"),
        Text("cuser_id", "a.Operator = @cuser_id"),
    };
    return filters;
}

const std::vector<FilterDecl>& SaleDistributeListFilters() {
    static const std::vector<FilterDecl> filters = {
        Text("keywords",
             Contains("keywords", {"a.SortingID", "isnull(a.Warehouse_No, '')", "isnull(a.Customer_ID, '')",
                                   "isnull(c.Abbrev, '')", "isnull(c.Customer_Na, '')", "isnull(w.fax, '')",
                                   "isnull(c.fax, '')"})),
        Text("code", Contains("code", {"a.SortingID"})),
        Text("warehouse_id", "a.Warehouse_No = @warehouse_id"),
        Text("customer_id", "a.Customer_ID = @customer_id"),
        Text("region_id", "isnull(c.Region, '') = @region_id"),
        Text("salesman_id", "a.Saleman = @salesman_id"),
        Text("freight_mode_id", "a.FreightMode = @freight_mode_id"),
        State("a.Posted = @state"),
        Date("created_begin", "convert(varchar(10), a.Input_Date, 120) >= @created_begin"),
        Date("created_end", "convert(varchar(10), a.Input_Date, 120) <= @created_end"),
        Date("bill_begin", "convert(varchar(10), a.Sorting_Date, 120) >= @bill_begin"),
        Date("bill_end", "convert(varchar(10), a.Sorting_Date, 120) <= @bill_end"),
        Own("for"),
        OwnTerm("exclude_sale_outbound_id"),
        Text("company_id", "w.Company_ID = @company_id"),
        // Only the goods' own lines are summed, so a bill without the goods has no row.
        Text("goods_id", "g.Goods_No = @goods_id"),
        Text("cuser_id", "a.Operator = @cuser_id"),
    };
    return filters;
}

// The shop goods bill lists, over the bill a with the shops' Customer rows (c, or ic and oc for
// the receiving and the sending shop) and the warehouse w.
const std::vector<FilterDecl>& ShopMoveinListFilters() {
    static const std::vector<FilterDecl> filters = Joined(
        {{Text("keywords", Like("keywords", {"a.ShopTinID", "a.ToutShop", "a.TinShop",
                                             "isnull(ic.Abbrev, '')", "isnull(ic.Customer_Na, '')"})),
          Text("code", Like("code", {"a.ShopTinID"})), Text("out_shop_id", "a.ToutShop = @out_shop_id"),
          Text("in_shop_id", "a.TinShop = @in_shop_id"),
          Text("salesman_id", "a.BuisnessManID = @salesman_id")},
         StateAndDays("a.Tin_Date"),
         {Text("moveout_code", Like("moveout_code", {"a.ShopToutID"}))}});
    return filters;
}

const std::vector<FilterDecl>& ShopReceiveListFilters() {
    static const std::vector<FilterDecl> filters = Joined(
        {{Text("keywords", Like("keywords", {"a.ShopTinID", "a.FmWarehouse_No", "a.TinShop",
                                             "isnull(c.Abbrev, '')", "isnull(c.Customer_Na, '')"})),
          Text("code", Like("code", {"a.ShopTinID"})),
          Text("warehouse_id", "a.FmWarehouse_No = @warehouse_id"), Text("shop_id", "a.TinShop = @shop_id")},
         StateAndDays("a.Tin_Date"),
         {Text("outbound_code", Like("outbound_code", {"a.DeliveryID"})),
          Text("order_code", Like("order_code", {"a.OrderID"})),
          Text("salesman_id", "a.BuisnessManID = @salesman_id")}});
    return filters;
}

// With `for` "shop_movein" the list is the transfer-in's picker (the procedure's own terms).
const std::vector<FilterDecl>& ShopMoveoutListFilters() {
    static const std::vector<FilterDecl> filters = Joined(
        {{Text("keywords", Like("keywords", {"a.ShopToutID", "a.ToutShop", "a.TinShop",
                                             "isnull(oc.Abbrev, '')", "isnull(oc.Customer_Na, '')"})),
          Text("code", Like("code", {"a.ShopToutID"})), Text("out_shop_id", "a.ToutShop = @out_shop_id"),
          Text("in_shop_id", "a.TinShop = @in_shop_id"),
          Text("salesman_id", "a.BuisnessManID = @salesman_id")},
         StateAndDays("a.Tout_Date"),
         {Own("for"), OwnTerm("exclude_shop_movein_id")}});
    return filters;
}

// The retail sales of both table families (vn_Check a) with their lines b. A sale names its
// salesman on the bill, or on each line when the lines carry their own: `salesman_id` keeps the
// sales of that salesman, with only that salesman's lines where the bill names another.
const std::vector<FilterDecl>& ShopRetailSaleListFilters() {
    static const std::vector<FilterDecl> filters =
        Joined({{Text("keywords", Like("keywords", {"a.CheckID", "a.Customer_ID", "isnull(c.Abbrev, '')",
                                                    "isnull(c.Customer_Na, '')"})),
                 Text("code", Like("code", {"a.CheckID"})), Text("shop_id", "a.Customer_ID = @shop_id"),
                 Text("salesman_id", "(a.BuisnessManID = @salesman_id or b.BusiManID = @salesman_id)")},
                StateAndDays("a.CheckTime")});
    return filters;
}

// With `for` "sale_inbound_return" the list is the warehouse receipt's picker.
const std::vector<FilterDecl>& ShopReturnListFilters() {
    static const std::vector<FilterDecl> filters =
        Joined({{Text("keywords", Like("keywords", {"a.DealeReturnID", "a.Warehouse_No", "a.Customer_ID",
                                                    "isnull(c.Abbrev, '')", "isnull(c.Customer_Na, '')"})),
                 Text("code", Like("code", {"a.DealeReturnID"})),
                 Text("warehouse_id", "a.Warehouse_No = @warehouse_id"),
                 Text("shop_id", "a.Customer_ID = @shop_id")},
                StateAndDays("a.Return_Date"),
                {Own("for"), OwnTerm("exclude_sale_inbound_return_id"),
                 Text("cuser_id", "a.Operator = @cuser_id")}});
    return filters;
}

// The transfer lists, over the bill a with the warehouses w and tw (or fw) beside it. `goods_id`
// narrows the lines the procedure joins.
const std::vector<FilterDecl>& WarehouseMoveinListFilters() {
    static const std::vector<FilterDecl> filters =
        Joined({{Text("keywords", Like("keywords", {"a.PuReceiptID", "a.Warehouse_No", "a.FmWarehouse_No",
                                                    "isnull(w.Warehouse_Na, '')"})),
                 Text("code", Like("code", {"a.PuReceiptID"})),
                 Text("out_warehouse_id", "a.FmWarehouse_No = @out_warehouse_id"),
                 Text("in_warehouse_id", "a.Warehouse_No = @in_warehouse_id"),
                 Text("salesman_id", "a.Saleman = @salesman_id"),
                 Text("freight_mode_id", "a.ReceiptMode = @freight_mode_id")},
                StateAndDays("a.Receipt_Date"),
                {Text("cuser_id", "a.Operator = @cuser_id"), OwnTerm("goods_id")}});
    return filters;
}

// With `for` "warehouse_movein" the list is the transfer-in's picker.
const std::vector<FilterDecl>& WarehouseMoveoutListFilters() {
    static const std::vector<FilterDecl> filters =
        Joined({{Text("keywords", Like("keywords", {"a.DeliveryID", "a.Warehouse_No", "a.ToWarehouse_No",
                                                    "isnull(tw.Warehouse_Na, '')"})),
                 Text("code", Like("code", {"a.DeliveryID"})),
                 Text("moveout_cmd_code", Like("moveout_cmd_code", {"a.ApplyoutID"})),
                 Text("out_warehouse_id", "a.Warehouse_No = @out_warehouse_id"),
                 Text("in_warehouse_id", "a.ToWarehouse_No = @in_warehouse_id"),
                 Text("salesman_id", "a.Saleman = @salesman_id"),
                 Text("freight_mode_id", "a.FreightMode = @freight_mode_id")},
                StateAndDays("a.Delivery_Date"),
                {Own("for"), OwnTerm("exclude_warehouse_movein_id"),
                 Text("cuser_id", "a.Operator = @cuser_id"), OwnTerm("goods_id")}});
    return filters;
}

// With `for` "warehouse_moveout" the list is the transfer-out's picker.
const std::vector<FilterDecl>& WarehouseMoveoutCmdListFilters() {
    static const std::vector<FilterDecl> filters = Joined(
        {{Text("keywords", Like("keywords", {"a.ApplyoutID", "a.ToutWarehouse_No", "a.TinWarehouse_No",
                                             "isnull(tw.Warehouse_Na, '')"})),
          Text("code", Like("code", {"a.ApplyoutID"})),
          Text("out_warehouse_id", "a.ToutWarehouse_No = @out_warehouse_id"),
          Text("in_warehouse_id", "a.TinWarehouse_No = @in_warehouse_id")},
         StateAndDays("a.Esti_Date"),
         {Own("for"), OwnTerm("exclude_warehouse_moveout_id"), Text("cuser_id", "a.Operator = @cuser_id")}});
    return filters;
}

namespace {

// A counting pass named by its number (1, 2, 3) is the pass the bills store.
FilterDecl CountingPass(FilterDecl f) {
    f.words = kCountingPasses;
    return f;
}

// The stocktaking lists, over the bill a, its place c (Warehouse or Customer) and its lines b.
// `pdtype` is read by the list itself.
std::vector<FilterDecl> PdStockFilters(const std::string& place_param, const std::string& place_column,
                                       std::vector<std::string> keyword_columns) {
    keyword_columns.insert(keyword_columns.begin(), {"a.PdStockID", place_column});
    return Joined(
        {{Text("keywords", Like("keywords", keyword_columns)), Text("code", Like("code", {"a.PdStockID"})),
          Text(place_param, place_column + " = @" + place_param), Text("region_id", "c.Region = @region_id"),
          Own("pdtype"), CountingPass(Text("pdtimes", "a.PdTimes = @pdtimes"))},
         StateAndDays("a.PdStock_Date"),
         {Text("goods_id", "b.Goods_No = @goods_id")}});
}

}  // namespace

const std::vector<FilterDecl>& WarehousePdStockListFilters() {
    static const std::vector<FilterDecl> filters =
        PdStockFilters("warehouse_id", "a.Warehouse_No", {"isnull(c.Warehouse_Na, '')"});
    return filters;
}

const std::vector<FilterDecl>& ShopPdStockListFilters() {
    static const std::vector<FilterDecl> filters =
        PdStockFilters("shop_id", "a.Customer_ID", {"isnull(c.Abbrev, '')", "isnull(c.Customer_Na, '')"});
    return filters;
}

namespace {

// The gain/loss bills, over the bill a, its place c (Warehouse or Customer, named in `name`) and
// its lines b; a bill whose Posted is not set counts as unaudited.
std::vector<FilterDecl> BalanceFilters(const std::string& place_param, const std::string& place_column,
                                       const std::string& name) {
    std::vector<FilterDecl> days = StateAndDays("a.Balance_Date");
    days.front() = State("isnull(cast(a.Posted as int), 0) = @state");
    // The procedure takes its days as ten characters: a day followed by other words is that day.
    return DaysOfFirstTen(Joined(
        {{Text("keywords", Like("keywords", {"a.BalanceID", place_column, "isnull(" + name + ", '')"})),
          Text("code", Like("code", {"a.BalanceID"})), Text(place_param, place_column + " = @" + place_param),
          Text("region_id", "c.Region = @region_id")},
         days,
         {Text("goods_id", "b.Goods_No = @goods_id")}}));
}

}  // namespace

const std::vector<FilterDecl>& WarehouseBalanceListFilters() {
    static const std::vector<FilterDecl> filters =
        BalanceFilters("warehouse_id", "a.Warehouse_No", "c.Warehouse_Na");
    return filters;
}

const std::vector<FilterDecl>& ShopBalanceListFilters() {
    static const std::vector<FilterDecl> filters = BalanceFilters("shop_id", "a.Customer_ID", "c.Abbrev");
    return filters;
}

namespace {

// The sales order lists, over the order o and its customer c: the header's terms go to @where;
// the goods' terms (over the lines l and their goods g) to @lines in the order list, which joins
// the matching lines only, and to @where in the line report.
std::vector<FilterDecl> OrderHeaderFilters(const std::string& code_param) {
    std::vector<FilterDecl> f = {
        Text("keywords",
             Like("keywords", {"o.OrderID", "o.Manual_ID", "o.Customer_ID", "c.abbrev", "c.Customer_Na"})),
        Text(code_param, Like(code_param, {"o.OrderID"})),
        Text("manual_code", Like("manual_code", {"o.Manual_ID"}))};
    for (FilterDecl& d : f)
        d.into = "@where";
    return f;
}

std::vector<FilterDecl> OrderDays(const std::vector<std::pair<std::string, std::string>>& params) {
    std::vector<FilterDecl> f;
    for (const auto& [param, column] : params) {
        const bool end = param.ends_with("_end");
        f.push_back(
            Into(Date(param, "convert(char(10), " + column + ", 120) " + (end ? "<= @" : ">= @") + param),
                 "@where"));
    }
    return f;
}

std::vector<FilterDecl> OrderGoodsFilters(const std::string& into) {
    return {IdsIn("goodses", "l.Goods_No", into), IdsIn("brands", "g.brand", into),
            IdsIn("categories", "g.category", into), IdsIn("years", "g.[year]", into),
            IdsIn("seasons", "g.season", into)};
}

}  // namespace

const std::vector<FilterDecl>& SaleorderListFilters() {
    static const std::vector<FilterDecl> filters = Lenient([] {
        return Joined({OrderHeaderFilters("code"),
                       {Into(State("isnull(o.Posted, 0) = @state"), "@where"),
                        Into(Flag("finish_state", "isnull(o.Flag, 0) = @finish_state"), "@where")},
                       OrderDays({{"created_begin", "o.Input_Date"},
                                  {"created_end", "o.Input_Date"},
                                  {"bill_begin", "o.Order_Date"},
                                  {"bill_end", "o.Order_Date"},
                                  {"audited_begin", "o.PostedDate"},
                                  {"audited_end", "o.PostedDate"}}),
                       {IdsIn("customers", "o.Customer_ID", "@where"),
                        IdsIn("regions", "isnull(c.Region, '')", "@where"),
                        IdsIn("provinces", "isnull(c.province, '')", "@where"),
                        IdsIn("cities", "isnull(c.city, '')", "@where"),
                        IdsIn("order_types", "isnull(o.[Type], '')", "@where"),
                        IdsIn("modes", "isnull(o.[Mode], '')", "@where"),
                        IdsIn("salesmans", "isnull(o.Saleman, '')", "@where")},
                       OrderGoodsFilters("@lines")});
    }());
    return filters;
}

const std::vector<FilterDecl>& RptOrderListFilters() {
    static const std::vector<FilterDecl> filters = Lenient(Joined(
        {OrderHeaderFilters("bill_code"),
         OrderDays({{"date_begin", "o.Order_Date"},
                    {"date_end", "o.Order_Date"},
                    {"created_begin", "o.Input_Date"},
                    {"created_end", "o.Input_Date"},
                    {"audited_begin", "o.PostedDate"},
                    {"audited_end", "o.PostedDate"}}),
         {Into(State("isnull(o.Posted, 0) = @state"), "@where"),
          IdsIn("customers", "o.Customer_ID", "@where"), IdsIn("regions", "isnull(c.Region, '')", "@where"),
          IdsIn("order_types", "isnull(o.[Type], '')", "@where"),
          IdsIn("opn_modes", "isnull(c.Mathod, '')", "@where"),
          IdsIn("salesmans", "isnull(o.Saleman, '')", "@where"),
          IdsIn("customer_groups", "isnull(c.[group], '')", "@where"),
          IdsIn("provinces", "isnull(c.province, '')", "@where"),
          IdsIn("cities", "isnull(c.city, '')", "@where")},
         OrderGoodsFilters("@where")}));
    return filters;
}

const std::vector<FilterDecl>& SaleInboundReturnListFilters() {
    static const std::vector<FilterDecl> filters = {
        Text("keywords",
             Like("keywords", {"a.PureceiptID", "a.Warehouse_No", "a.Customer_ID", "isnull(c.abbrev, '')",
                               "isnull(c.Customer_Na, '')", "isnull(w.fax, '')", "isnull(c.fax, '')"})),
        Text("code", Like("code", {"a.PureceiptID"})),
        Text("manual_code", Like("manual_code", {"a.Manual_ID"})),
        Text("warehouse_id", "a.Warehouse_No = @warehouse_id"),
        Text("customer_id", "a.Customer_ID = @customer_id"),
        Text("region_id", "isnull(c.Region, '') = @region_id"),
        Text("salesman_id", "a.Saleman = @salesman_id"),
        Text("return_mode_id", "a.ReturnMode = @return_mode_id"),
        State("isnull(cast(a.Posted as int), 0) = @state"),
        Date("created_begin", "convert(varchar(10), a.Input_Date, 120) >= @created_begin"),
        Date("created_end", "convert(varchar(10), a.Input_Date, 120) <= @created_end"),
        Date("bill_begin", "convert(varchar(10), a.Receipt_Date, 120) >= @bill_begin"),
        Date("bill_end", "convert(varchar(10), a.Receipt_Date, 120) <= @bill_end"),
        Text("company_id", "w.Company_ID = @company_id"),
        // Narrows the goods lines the procedure sums, so a bill without the goods has no row.
        OwnTerm("goods_id"),
        Text("cuser_id", "a.Operator = @cuser_id"),
    };
    return filters;
}

const std::vector<FilterDecl>& CustomerReturnNoticeListFilters() {
    static const std::vector<FilterDecl> filters = {
        Text("keywords", Like("keywords", {"a.RenoticeID", "a.Warehouse_No", "a.Customer_ID",
                                           "isnull(c.Abbrev, '')", "isnull(c.Customer_Na, '')"})),
        Text("code", Like("code", {"a.RenoticeID"})),
        Text("warehouse_id", "a.Warehouse_No = @warehouse_id"),
        Text("customer_id", "a.Customer_ID = @customer_id"),
        Text("salesman_id", "a.Saleman = @salesman_id"),
        Text("return_mode_id", "a.ReturnMode = @return_mode_id"),
        State("isnull(a.Posted, 0) = @state"),
        Date("created_begin", "convert(varchar(10), a.Input_Date, 120) >= left(@created_begin, 10)"),
        Date("created_end", "convert(varchar(10), a.Input_Date, 120) <= left(@created_end, 10)"),
        Date("bill_begin", "convert(varchar(10), a.Esti_Date, 120) >= left(@bill_begin, 10)"),
        Date("bill_end", "convert(varchar(10), a.Esti_Date, 120) <= left(@bill_end, 10)"),
    };
    return filters;
}

const std::vector<FilterDecl>& UnauditApplyListFilters() {
    static const std::vector<FilterDecl> filters = Lenient(std::vector<FilterDecl>{
        Text("keywords", Like("keywords", {"a.UnPostApplyID", "a.BillNo"})),
        Text("code", Like("code", {"a.UnPostApplyID"})),
        Text("bill_type_id", "k.id = @bill_type_id"),
        Text("bill_code", Like("bill_code", {"a.BillNo"})),
        // 0: not processed yet, 1: processed.
        State("case when a.UnPostedDate is null then 0 else 1 end = @state"),
        Date("created_begin", "convert(char(10), a.UnPostApplyDate, 120) >= @created_begin"),
        Date("created_end", "convert(char(10), a.UnPostApplyDate, 120) <= @created_end"),
    });
    return filters;
}

const std::vector<FilterDecl>& UnauditBillTypeListFilters() {
    static const std::vector<FilterDecl> filters = Lenient(std::vector<FilterDecl>{
        Text("keywords", Like("keywords", {"k.name"})),
        Text("name", Like("name", {"k.name"})),
    });
    return filters;
}

const std::vector<FilterDecl>& CustomDppriceSettingListFilters() {
    static const std::vector<FilterDecl> filters = {
        Text("keywords",
             "(a.brand like N'%' + @keywords + N'%' or a.category like N'%' + @keywords + N'%' or "
             "a.series like N'%' + @keywords + N'%' or a.item like N'%' + @keywords + N'%')"),
    };
    return filters;
}

const std::vector<FilterDecl>& WholesaleBillListFilters() {
    static const std::vector<FilterDecl> filters =
        Lenient(WholesaleFilters({"keywords", "bill_code", "warehouse_id", "customer_id", "salesman_id",
                                  "billdate_begin", "billdate_end"}));
    return filters;
}

const std::vector<FilterDecl>& WholesaleBillByGoodsListFilters() {
    static const std::vector<FilterDecl> filters =
        Lenient(WholesaleFilters({"keywords", "goods_code", "goods_name", "warehouse_id", "customer_id",
                                  "salesman_id", "billdate_begin", "billdate_end"}));
    return filters;
}

// The gallery's state and picture state convert loosely: a value that is no number counts as 0
// (stopped goods, which the gallery never shows; goods without a picture).
const std::vector<FilterDecl>& GoodsPictureListFilters() {
    static const std::vector<FilterDecl> filters = {
        Text("keywords", Like("keywords", {"v.code", "v.name", "v.mnemonic_code"})),
        Text("code", Like("code", {"v.code", "v.mnemonic_code"})),
        Text("name", Like("name", {"v.name"})),
        State("v.state = @state"),
        Date("created_begin", "v.created_at >= convert(datetime, @created_begin, 120)"),
        Date("created_end", "v.created_at < dateadd(dd, 1, convert(datetime, @created_end, 120))"),
        Text("category_id", "v.category_id = @category_id"),
        Text("brand_id", "v.brand_id = @brand_id"),
        Text("sex_id", "v.sex_id = @sex_id"),
        Text("item_id", "v.item_id = @item_id"),
        Text("style_id", "v.style_id = @style_id"),
        Text("year_id", "v.year_id = @year_id"),
        Text("season_id", "v.season_id = @season_id"),
        Text("series_id", "v.series_id = @series_id"),
        // Matched with the configured number of end characters cut off as well.
        OwnTerm("barcode"),
        // 1: only goods with a picture, 0: only those without.
        Own("image_state", "int"),
        Switch("out_color"),
    };
    return filters;
}

// The staff users over v_user a: texts matched with LIKE between wildcards; a user without a
// profile row has no creation time and fails both day bounds.
const std::vector<FilterDecl>& UserListFilters() {
    static const std::vector<FilterDecl> filters = {
        Text("keywords", Like("keywords", {"a.code", "a.name", "a.email", "a.mobile"})),
        Text("code", Like("code", {"a.code"})),
        Text("name", Like("name", {"a.name"})),
        Text("email", Like("email", {"a.email"})),
        Text("mobile", Like("mobile", {"a.mobile"})),
        OwnTerm("role_id"),
        State("a.state = @state"),
        Date("created_begin", "convert(varchar(10), a.created_at, 120) >= @created_begin"),
        Date("created_end", "convert(varchar(10), a.created_at, 120) <= @created_end"),
    };
    return filters;
}

const std::vector<FilterDecl>& OrderListFilters() {
    static const std::vector<FilterDecl> filters = Lenient(std::vector<FilterDecl>{
        Text("keywords",
             Like("keywords", {"a.OrderID", "a.Customer_ID", "c.abbrev", "c.Customer_Na", "c.fax"})),
        Text("code", Like("code", {"a.OrderID"})),
        Text("customer_id", "a.Customer_ID = @customer_id"),
        Text("salesman_id", "a.Saleman = @salesman_id"),
        Text("cuser_id", "a.Operator = @cuser_id"),
        State("isnull(a.Posted, 0) = @state"),
        Date("created_begin", "convert(char(10), a.Input_Date, 120) >= @created_begin"),
        Date("created_end", "convert(char(10), a.Input_Date, 120) <= @created_end"),
        Date("bill_begin", "convert(char(10), a.Order_Date, 120) >= @bill_begin"),
        Date("bill_end", "convert(char(10), a.Order_Date, 120) <= @bill_end"),
        // Picking for a distribution bill: audited, unfinished orders of any user.
        Own("for"),
        OwnTerm("exclude_sale_distribute_id"),
    });
    return filters;
}

// The permission roles over perm_role a, by whole days of their creation.
const std::vector<FilterDecl>& PermRoleListFilters() {
    static const std::vector<FilterDecl> filters = {
        Text("keywords", Like("keywords", {"a.name"})),
        Text("name", Like("name", {"a.name"})),
        State("a.state = @state"),
        Date("created_begin", "datediff(day, a.created_at, @created_begin) <= 0"),
        Date("created_end", "datediff(day, a.created_at, @created_end) >= 0"),
    };
    return filters;
}

// The goods over v_goods v with the supplier s. The procedure reads the rest itself: the barcode
// (matched also with the configured number of end characters cut off), the places of the stock,
// the price and bill kinds; the list passes each key the filter holds under its own name.
const std::vector<FilterDecl>& GoodsListFilters() {
    const auto with_type = [](FilterDecl f, std::string sql_type) {
        f.sql_type = std::move(sql_type);
        return f;
    };
    // Goods without a supplier also pass a supplier filter with show_non_supplier.
    FilterDecl non_supplier = Switch("show_non_supplier");
    non_supplier.statement_arg = true;
    // The procedure takes its entry days as ten characters: a day followed by other words is
    // that day.
    static const std::vector<FilterDecl> filters = DaysOfFirstTen(Lenient(std::vector<FilterDecl>{
        Text("keywords",
             "(" +
                 Contains("keywords", {"v.code", "isnull(v.name, '')", "isnull(v.mnemonic_code, '')",
                                       "isnull(s.Supply_Na, '')"}) +
                 " or v.id in (select id from #kw))"),
        Text("code", Contains("code", {"v.code", "isnull(v.mnemonic_code, '')"})),
        Own("mnemonic_code"),
        Text("name", Contains("name", {"isnull(v.name, '')"})),
        State("v.state = @state"),
        Date("created_begin", "v.created_at >= cast(@created_begin as datetime)"),
        Date("created_end", "v.created_at < dateadd(dd, 1, cast(@created_end as datetime))"),
        Text("category_id", "v.category_id = @category_id"),
        Text("category2_id", "v.category2_id = @category2_id"),
        Text("brand_id", "v.brand_id = @brand_id"),
        Text("sex_id", "v.sex_id = @sex_id"),
        Text("item_id", "v.item_id = @item_id"),
        Text("style_id", "v.style_id = @style_id"),
        Text("year_id", "v.year_id = @year_id"),
        Text("season_id", "v.season_id = @season_id"),
        Text("series_id", "v.series_id = @series_id"),
        Text("manufacturer_id", "v.manufacturer_id = @manufacturer_id"),
        Switch("show_purchase_price"),
        Switch("show_whole_price"),
        Switch("show_supplier"),
        Switch("show_stock"),
        Switch("show_usable_stock"),
        Own("warehouse_id"),
        Own("shop_id"),
        Text("supplier_id",
             "(v.supplier_id = @supplier_id or (@show_non_supplier = 1 and isnull(v.supplier_id, '') = ''))"),
        non_supplier,
        OwnTerm("barcode"),
        Own("price_type"),
        Own("mode"),
        with_type(Own("order_type"), "varchar(250)"),
        Own("stock_filter_type"),
        Own("bill_type"),
        Own("bill_id"),
    }));
    return filters;
}

// The brands over v_brand a; a brand without its own row has no creation time and fails both
// day bounds.
const std::vector<FilterDecl>& BrandListFilters() {
    static const std::vector<FilterDecl> filters = {
        Text("keywords", Like("keywords", {"a.name"})),
        Text("name", Like("name", {"a.name"})),
        State("a.state = @state"),
        Date("created_begin", "convert(varchar(10), a.created_at, 120) >= @created_begin"),
        Date("created_end", "convert(varchar(10), a.created_at, 120) <= @created_end"),
    };
    return filters;
}

// The shops over v_shop a. A keyword is contained in the code, the names or the contact, or is
// the whole mobile or telephone number; a shop without its own row fails both day bounds.
const std::vector<FilterDecl>& ShopListFilters() {
    static const std::vector<FilterDecl> filters = {
        Text("keywords", "(" + Like("keywords", {"a.code", "a.abbrev", "a.name", "a.contact"}) +
                             " or a.mobile = @keywords or a.tel = @keywords)"),
        Text("code", Like("code", {"a.code"})),
        Text("abbrev", Like("abbrev", {"a.abbrev"})),
        Text("name", Like("name", {"a.name"})),
        Text("contact", Like("contact", {"a.contact"})),
        Text("mobile", Like("mobile", {"a.mobile"})),
        Text("tel", Like("tel", {"a.tel"})),
        Text("opn_mode", "a.opn_mode = @opn_mode"),
        Text("region_id", "a.region_id = @region_id"),
        State("a.state = @state"),
        Date("created_begin", "convert(varchar(10), a.created_at, 120) >= @created_begin"),
        Date("created_end", "convert(varchar(10), a.created_at, 120) <= @created_end"),
        Switch("show_managers"),
        Switch("show_clerks"),
    };
    return filters;
}

// The shop assistants over v_salesman a: a keyword is contained in the code or the name, or is
// the whole mobile number; an assistant without its own row fails both day bounds.
const std::vector<FilterDecl>& SalesmanListFilters() {
    static const std::vector<FilterDecl> filters = {
        Text("keywords", "(" + Like("keywords", {"a.code", "a.name"}) + " or a.mobile = @keywords)"),
        Text("code", Like("code", {"a.code"})),
        Text("name", Like("name", {"a.name"})),
        Text("mobile", Like("mobile", {"a.mobile"})),
        Flag("married", "a.married = @married"),
        State("a.state = @state"),
        Date("created_begin", "convert(varchar(10), a.created_at, 120) >= @created_begin"),
        Date("created_end", "convert(varchar(10), a.created_at, 120) <= @created_end"),
    };
    return filters;
}

// The purchase orders over Purchase a and Supply s; `state` 0 selects Posted 0, never NULL.
const std::vector<FilterDecl>& PurchaseListFilters() {
    static const std::vector<FilterDecl> filters = {
        Text("keywords", Contains("keywords", {"a.Purchase_ID", "a.Manual_ID", "a.Supply_No", "s.Supply_Abv",
                                               "s.Supply_Na"})),
        Text("code", Contains("code", {"a.Purchase_ID"})),
        Text("manual_code", Contains("manual_code", {"a.Manual_ID"})),
        Text("supplier_id", "a.Supply_No = @supplier_id"),
        State("a.Posted = @state"),
        Date("created_begin", "convert(char(10), a.Input_Date, 120) >= @created_begin"),
        Date("created_end", "convert(char(10), a.Input_Date, 120) <= @created_end"),
        Date("bill_begin", "convert(char(10), a.Purch_Date, 120) >= @bill_begin"),
        Date("bill_end", "convert(char(10), a.Purch_Date, 120) <= @bill_end"),
        // The orders with a line of the goods, or of a goods whose code holds the text.
        Text("goods_id",
             "exists (select 1 from dbo.PurchaseGoods l with (nolock) where l.Purchase_ID = "
             "a.Purchase_ID and l.Goods_No = @goods_id)"),
        Text("goods_code",
             "exists (select 1 from dbo.PurchaseGoods l with (nolock) where l.Purchase_ID = "
             "a.Purchase_ID and " +
                 Contains("goods_code", {"l.Goods_No"}) + ")"),
    };
    return filters;
}

// The second generation of the purchase orders: the first list's terms, with the brand of the
// lines' goods g, the finished flag, the audited days and the id tables of suppliers and goods,
// all added to @where. `for` and the two exclusions are taken and not applied.
const std::vector<FilterDecl>& PurchaseV2ListFilters() {
    static const std::vector<FilterDecl> filters = [] {
        const std::vector<FilterDecl>& first = PurchaseListFilters();
        std::vector<FilterDecl> f =
            Joined({FiltersNamed(first, {"keywords", "code", "manual_code", "supplier_id"}),
                    {Text("brand_id", "g.Brand = @brand_id")},
                    FiltersNamed(first, {"state"}),
                    {Flag("finish_state", "a.Flag = @finish_state")},
                    FiltersNamed(first, {"created_begin", "created_end", "bill_begin", "bill_end"}),
                    {Date("audited_begin", "convert(char(10), a.PostedDate, 120) >= @audited_begin"),
                     Date("audited_end", "convert(char(10), a.PostedDate, 120) <= @audited_end"),
                     IdsIn("suppliers", "a.Supply_No"), IdsIn("goodses", "g.Goods_No")}});
        for (FilterDecl& d : f)
            d.into = "@where";
        for (const char* param : {"for", "exclude_receive_id", "exclude_return_id"})
            f.push_back(Own(param));
        return f;
    }();
    return filters;
}

namespace {

// The goods filters of the purchase bills, over the goods column `goods`: the goods itself, or the
// goods whose code holds the text.
std::vector<FilterDecl> PurchaseGoodsFilters(const std::string& goods) {
    return {Text("goods_id", goods + " = @goods_id"), Text("goods_code", Contains("goods_code", {goods}))};
}

// The purchase bills of the warehouses over the bill a (its number in `id`, its day the receipt
// day) and its lines' goods g: a manufacturer or a goods narrows the lines to that manufacturer's
// goods or to that goods, as on the sale lists.
std::vector<FilterDecl> PurchaseBillFilters(const std::string& id, bool purchase_code) {
    std::vector<FilterDecl> head = {Text("keywords", Like("keywords", {id, "a.Warehouse_No", "a.Supply_No"})),
                                    Text("code", Like("code", {id}))};
    if (purchase_code) head.push_back(Text("purchase_code", Like("purchase_code", {"a.Purchase_ID"})));
    return Joined({head,
                   {Text("warehouse_id", "a.Warehouse_No = @warehouse_id"),
                    Text("supplier_id", "a.Supply_No = @supplier_id")},
                   DaysOfFirstTen(StateAndDays("a.Receipt_Date")),
                   {Text("cuser_id", "a.Operator = @cuser_id"),
                    Text("manufacturer_id", "g.manufacturer = @manufacturer_id")},
                   PurchaseGoodsFilters("g.Goods_No")});
}

// The purchase bills of the shops over the bill a: its number `a.<key>`, its shop column `shop`,
// its day column `day` and its lines' table `lines` (keyed by the bill number too). A goods filter
// keeps the bills with a line of that goods.
std::vector<FilterDecl> ShopPurchaseBillFilters(const std::string& key, const std::string& shop,
                                                const std::string& day, const std::string& lines) {
    const std::string id = "a." + key;
    std::vector<FilterDecl> goods = PurchaseGoodsFilters("l.Goods_No");
    for (FilterDecl& f : goods)
        f.condition = "exists (select 1 from dbo." + lines + " l with (nolock) where l." + key + " = " + id +
                      " and " + f.condition + ")";
    // The shop lists cast their state: a text that is no number is 0, the open bills.
    std::vector<FilterDecl> state_and_days = StateAndDays(day);
    return Joined(
        {{Text("keywords", Like("keywords", {id, shop, "a.Supply_No"})), Text("code", Like("code", {id})),
          Text("shop_id", shop + " = @shop_id"), Text("supplier_id", "a.Supply_No = @supplier_id")},
         state_and_days,
         goods});
}

// The money bills of the customers over the bill a (its number `key`, its day `day`) and the
// customer c; `own` is the list's own filter, compared with the column `own_column`.
std::vector<FilterDecl> CustomerMoneyFilters(const std::string& key, const std::string& day,
                                             const std::string& own, const std::string& own_column) {
    return Joined({{Text("keywords", Like("keywords", {key, "a.Customer_ID", "c.Abbrev", "c.Customer_Na"})),
                    Text("code", Like("code", {key})), Text("customer_id", "a.Customer_ID = @customer_id"),
                    Text("salesman_id", "a.Saleman = @salesman_id"), Text(own, own_column + " = @" + own)},
                   StateAndDays(day)});
}

// The money bills of the suppliers over the bill a, as the customers' without a salesman.
std::vector<FilterDecl> SupplierMoneyFilters(const std::string& key, const std::string& day,
                                             const std::string& own, const std::string& own_column) {
    return Joined(
        {{Text("keywords", Like("keywords", {key, "a.Supply_No"})), Text("code", Like("code", {key})),
          Text("supplier_id", "a.Supply_No = @supplier_id"), Text(own, own_column + " = @" + own)},
         StateAndDays(day)});
}

// The lists that spread the amount over money columns, over the bill a and its customer `c`: the
// bill's number `code`, its manual number `manual` and its day `day`, then the id tables `ids`.
std::vector<FilterDecl> MoneyColumnListFilters(const std::string& code, const std::string& manual,
                                               const std::string& c, const std::string& day,
                                               std::vector<FilterDecl> ids) {
    return Joined(
        {{Text("keywords", Like("keywords", {code, manual, "a.Customer_ID", "isnull(" + c + ".Abbrev, '')",
                                             "isnull(" + c + ".Customer_Na, '')"})),
          Text("code", Like("code", {code})), Text("manual_code", Like("manual_code", {manual}))},
         StateAndDays(day),
         {Date("audited_begin", "datediff(day, @audited_begin, a.PostedDate) >= 0"),
          Date("audited_end", "datediff(day, a.PostedDate, @audited_end) >= 0")},
         ids});
}

}  // namespace

const std::vector<FilterDecl>& PurchaseInboundListFilters() {
    static const std::vector<FilterDecl> filters = PurchaseBillFilters("a.PuReceiptID", true);
    return filters;
}

const std::vector<FilterDecl>& PurchaseOutboundReturnListFilters() {
    static const std::vector<FilterDecl> filters = PurchaseBillFilters("a.PuReturnID", false);
    return filters;
}

const std::vector<FilterDecl>& ShopPurchaseInboundListFilters() {
    static const std::vector<FilterDecl> filters =
        ShopPurchaseBillFilters("ShopTinID", "a.TinShop", "a.Tin_Date", "ShopTinGoods");
    return filters;
}

const std::vector<FilterDecl>& ShopPurchaseOutboundReturnListFilters() {
    static const std::vector<FilterDecl> filters =
        ShopPurchaseBillFilters("DealereturnID", "a.Customer_ID", "a.Return_Date", "DealereturnGoods");
    return filters;
}

const std::vector<FilterDecl>& ReceiptListFilters() {
    static const std::vector<FilterDecl> filters =
        CustomerMoneyFilters("a.Payment_No", "a.Received_Date", "balance_account_id", "a.Payment");
    return filters;
}

const std::vector<FilterDecl>& ReceivableFeeListFilters() {
    static const std::vector<FilterDecl> filters =
        CustomerMoneyFilters("a.Charge_No", "a.Charge_Date", "item_id", "a.Item");
    return filters;
}

const std::vector<FilterDecl>& PaymentListFilters() {
    static const std::vector<FilterDecl> filters =
        SupplierMoneyFilters("a.Payment_No", "a.Pay_Date", "balance_account_id", "a.Payment");
    return filters;
}

const std::vector<FilterDecl>& PayableFeeListFilters() {
    static const std::vector<FilterDecl> filters =
        SupplierMoneyFilters("a.PayCharge_No", "a.PayCharge_Date", "item_id", "a.Item");
    return filters;
}

// The customer receipts of the grid and the report (Payment a, Customer ct).
const std::vector<FilterDecl>& ReceiptGridListFilters() {
    static const std::vector<FilterDecl> filters =
        MoneyColumnListFilters("a.Payment_No", "isnull(a.Manual_ID, '')", "ct", "a.Received_Date",
                               {IdsIn("customers", "a.Customer_ID"), IdsIn("salesmans", "a.Saleman"),
                                IdsIn("payways", "isnull(a.Payment, '')")});
    return filters;
}

// The shop fee bills (ChargesEx a, Customer c).
const std::vector<FilterDecl>& ShopFeeListFilters() {
    static const std::vector<FilterDecl> filters = MoneyColumnListFilters(
        "a.Charge_No", "isnull(a.manual_id, '')", "c", "a.Charge_Date",
        {IdsIn("shops", "a.Customer_ID"), IdsIn("feeitems", "isnull(rtrim(a.Item), '')")});
    return filters;
}

// The goods stock report: the goods' terms of its goods selection over the goods g. The places
// (warehouses and shops, their regions, the shops' operating modes), the stock's state and the
// kinds of place and stock are the procedure's own, read where it picks the places and the stock.
// Both place kinds and the stock itself unless asked otherwise.
const std::vector<FilterDecl>& RptGoodsStockV2ListFilters() {
    const auto zero_default = [](FilterDecl f) {
        f.sql_default = "0";
        return f;
    };
    const auto of_column = [](FilterDecl f, std::string id_field) {
        f.id_field = std::move(id_field);
        return f;
    };
    // The kind of place is read loosely: a value that is no number is 0, both kinds, as when none
    // is sent.
    static const std::vector<FilterDecl> filters = {
        zero_default(Own("stock_item_type", "int")),
        Own("stock_state", "int"),
        zero_default(Own("stock_type", "int")),
        Text("keywords", Like("keywords", {"g.Goods_No", "g.HelpRemember", "g.Goods_Name"})),
        Text("code", Like("code", {"g.Goods_No", "g.HelpRemember"})),
        // Matched also without the suffix the site cuts off its scanned codes.
        OwnTerm("barcode"),
        of_column(IdsIn("goodses", "g.Goods_No"), "goods_no"),
        IdsIn("brands", "g.Brand"),
        IdsIn("categories", "g.Category"),
        IdsIn("categories2", "g.category2"),
        IdsIn("years", "g.[Year]"),
        IdsIn("seasons", "g.Season"),
        IdTable("ware_regions"),
        IdTable("shop_regions"),
        of_column(IdTable("warehouses"), "warehouse_no"),
        of_column(IdTable("shops"), "customer_id"),
        IdTable("opn_modes"),
        IdsIn("suppliers", "g.Supply_No"),
        IdsIn("sexes", "g.Sex"),
    };
    return filters;
}

// The wholesale and purchase grid reports: their bills a with the customer ct (or supplier) and
// the goods g, each term added to the report's @where.

namespace {

std::vector<FilterDecl> Where(std::vector<FilterDecl> filters, const std::string& into = "@where") {
    for (FilterDecl& f : filters)
        if (!f.condition.empty() || !f.id_column.empty()) f.into = into;
    return filters;
}

// The customer's id tables over ct; a customer without a value matches the empty id.
std::vector<FilterDecl> CustomerIdFilters() {
    return {IdsIn("opn_modes", "isnull(ct.Mathod, '')"), IdsIn("regions", "isnull(ct.Region, '')"),
            IdsIn("customer_groups", "isnull(ct.[Group], '')"), IdsIn("provinces", "isnull(ct.Province, '')"),
            IdsIn("cities", "isnull(ct.City, '')")};
}

// The goods' id tables over g; the user's brand right is the report's own term.
std::vector<FilterDecl> GoodsIdFilters() {
    return {IdsIn("goodses", "g.Goods_No"), IdsIn("brands", "g.Brand"), IdsIn("categories", "g.Category"),
            IdsIn("years", "g.[Year]"), IdsIn("seasons", "g.Season")};
}

// A day bound by the date part of `column`.
FilterDecl DayFrom(std::string param, const std::string& column) {
    return Date(param, "cast(" + column + " as date) >= cast(@" + param + " as date)");
}
FilterDecl DayTo(std::string param, const std::string& column) {
    return Date(param, "cast(" + column + " as date) <= cast(@" + param + " as date)");
}

// A wholesale line report over the bill header a: `bill` its number, `day` its bill day, `mode`
// its mode column, `links` the filters of the bills the lines came from or led to, `checks` the
// kind's flags after the audited state.
std::vector<FilterDecl> SaleLineFilters(const std::string& bill, const std::string& day,
                                        const std::string& mode, std::vector<FilterDecl> links,
                                        std::vector<FilterDecl> checks) {
    return Where(
        Joined({{Text("keywords", Like("keywords", {"a." + bill, "a.Manual_ID", "a.Customer_ID", "ct.Abbrev",
                                                    "ct.Customer_Na"})),
                 Text("bill_code", Like("bill_code", {"a." + bill})),
                 Text("manual_code", Like("manual_code", {"a.Manual_ID"})), DayFrom("date_begin", "a." + day),
                 DayTo("date_end", "a." + day), IdsIn("warehouses", "a.Warehouse_No"),
                 IdsIn("customers", "a.Customer_ID"), IdsIn("salesmans", "isnull(a.Saleman, '')"),
                 IdsIn("outbound_modes", "isnull(a." + mode + ", '')")},
                CustomerIdFilters(),
                GoodsIdFilters(),
                links,
                // A bill that was never audited reads as not audited, as its state column shows it;
                // a state that is no number is 0, the lines of the unaudited bills.
                {State("isnull(a.Posted, 0) = @state")},
                checks,
                {DayFrom("created_begin", "a.Input_Date"), DayTo("created_end", "a.Input_Date"),
                 DayFrom("audited_begin", "a.PostedDate"), DayTo("audited_end", "a.PostedDate")}}));
}

}  // namespace

const std::vector<FilterDecl>& RptSaleOutboundListFilters() {
    static const std::vector<FilterDecl> filters =
        SaleLineFilters("DeliveryID", "Delivery_Date", "[Mode]",
                        {Text("dist_code", Like("dist_code", {"a.SortingID"})),
                         Text("order_code", Like("order_code", {"a.OrderID"}))},
                        {});
    return filters;
}

const std::vector<FilterDecl>& RptSaleInboundReturnListFilters() {
    static const std::vector<FilterDecl> filters =
        SaleLineFilters("PuReceiptID", "Receipt_Date", "PriceType",
                        {Text("return_code", Like("return_code", {"a.DealereturnID"}))}, {});
    return filters;
}

// A distribution bill is found by any outbound bill made from it.
const std::vector<FilterDecl>& RptSaleDistributeListFilters() {
    static const std::vector<FilterDecl> filters = SaleLineFilters(
        "SortingID", "Sorting_Date", "[Type]",
        {Text("outbound_code",
              "exists (select 1 from dbo.Delivery o with (nolock) where o.SortingID = a.SortingID"
              " and " +
                  Like("outbound_code", {"o.DeliveryID"}) + ")"),
         Text("order_code", Like("order_code", {"a.OrderID"}))},
        {Flag("finished", "isnull(a.Flag, 0) = @finished")});
    return filters;
}

namespace {

// A purchase line report over the bill header a and its supplier st: `bill` its number, `day` its
// bill day; `warehouse` for the kinds that keep a warehouse and an order number, `finished` for the
// order's finished flag.
std::vector<FilterDecl> PurchaseLineFilters(const std::string& bill, const std::string& day, bool warehouse,
                                            bool finished) {
    std::vector<FilterDecl> f = {Text("keywords", Like("keywords", {"a." + bill, "a.Manual_ID", "a.Supply_No",
                                                                    "st.Supply_Abv", "st.Supply_Na"})),
                                 Text("bill_code", Like("bill_code", {"a." + bill})),
                                 Text("manual_code", Like("manual_code", {"a.Manual_ID"}))};
    if (warehouse) f.push_back(Text("order_code", Like("order_code", {"a.Purchase_ID"})));
    f.push_back(DayFrom("date_begin", "a." + day));
    f.push_back(DayTo("date_end", "a." + day));
    f.push_back(IdsIn("suppliers", "a.Supply_No"));
    if (warehouse) f.push_back(IdsIn("warehouses", "a.Warehouse_No"));
    for (FilterDecl& g : GoodsIdFilters())
        f.push_back(std::move(g));
    f.push_back(State("a.Posted = @state"));
    if (finished) f.push_back(Flag("finished", "isnull(a.Flag, 0) = @finished"));
    for (FilterDecl d : {DayFrom("created_begin", "a.Input_Date"), DayTo("created_end", "a.Input_Date"),
                         DayFrom("audited_begin", "a.PostedDate"), DayTo("audited_end", "a.PostedDate")})
        f.push_back(std::move(d));
    return Where(std::move(f));
}

}  // namespace

const std::vector<FilterDecl>& RptPurchaseInboundListFilters() {
    static const std::vector<FilterDecl> filters =
        PurchaseLineFilters("PureceiptID", "Receipt_Date", true, false);
    return filters;
}

const std::vector<FilterDecl>& RptPurchaseOrderListFilters() {
    static const std::vector<FilterDecl> filters =
        PurchaseLineFilters("Purchase_ID", "Purch_Date", false, true);
    return filters;
}

const std::vector<FilterDecl>& RptPurchaseOutboundReturnListFilters() {
    static const std::vector<FilterDecl> filters =
        PurchaseLineFilters("PuReturnID", "Receipt_Date", true, false);
    return filters;
}

// The purchase receipt and return bill lists over the bill a and its supplier s; the keywords and
// the period are the paged reports' own parameters and terms.
const std::vector<FilterDecl>& PurchaseBillListFilters() {
    static const std::vector<FilterDecl> filters =
        Where({Text("supplier_id", "a.Supply_No = @supplier_id"),
               Text("supplier_group_id", "s.[Group] = @supplier_group_id")});
    return filters;
}

namespace {

// A period bound the procedure writes itself, once per statement over that statement's bill day.
FilterDecl DayArg(std::string param) {
    FilterDecl f = OwnTerm(std::move(param));
    f.param_type = "date";
    f.sql_type = "varchar(10)";
    return f;
}

FilterDecl GoodsKeywords() {
    return Text("keywords", Like("keywords", {"b.Goods_No", "g.Goods_Name"}));
}

// The wholesale sales grids over the bill's customer ct, its line b and the goods g: the search
// text, the period, the customer's ids, the goods' ids and their supplier. The goods terms go into
// `goods_into`.
std::vector<FilterDecl> SalesGridFilters(const std::string& goods_into) {
    std::vector<FilterDecl> goods = GoodsIdFilters();
    goods.push_back(IdsIn("suppliers", "g.Supply_No"));
    return Joined({Where({GoodsKeywords()}, goods_into),
                   {DayArg("date_begin"), DayArg("date_end")},
                   Where(Joined({{IdsIn("customers", "ct.Customer_ID")}, CustomerIdFilters()})),
                   Where(goods, goods_into)});
}

}  // namespace

// Purchase order tracking: the procedure writes every term itself, over each bill kind it reads;
// the filters in the order it declares them.
const std::vector<FilterDecl>& RptPurchaseTrackListFilters() {
    static const std::vector<FilterDecl> filters = [] {
        FilterDecl scope = Own("date_scope", "int");
        scope.sql_default = "0";
        std::vector<FilterDecl> f = {Own("keywords"), Own("bill_code"), scope, DayArg("date_begin"),
                                     DayArg("date_end")};
        for (const char* ids :
             {"suppliers", "provinces", "cities", "goodses", "brands", "categories", "years", "seasons"})
            f.push_back(IdTable(ids));
        return f;
    }();
    return filters;
}

const std::vector<FilterDecl>& RptPfsalesdetailGoodsListFilters() {
    static const std::vector<FilterDecl> filters = SalesGridFilters("@where");
    return filters;
}

// The search text finds the customer; the goods are not asked for.
const std::vector<FilterDecl>& RptPfsalessumCustomerListFilters() {
    static const std::vector<FilterDecl> filters = Joined(
        {Where({Text("keywords", Like("keywords", {"ct.Customer_ID", "ct.Abbrev", "ct.Customer_Na"}))}),
         {DayArg("date_begin"), DayArg("date_end")},
         Where(Joined({{IdsIn("customers", "ct.Customer_ID")}, CustomerIdFilters()}))});
    return filters;
}

// The goods terms hold for the stock too, which the warehouses narrow (the procedure's own term
// of the stock's statement).
const std::vector<FilterDecl>& RptPfsalessumGoodsListFilters() {
    static const std::vector<FilterDecl> filters =
        Joined({SalesGridFilters("@goods"), {IdTable("warehouses")}});
    return filters;
}

// ---- The retail reports: their terms over the bill's shop ct and its goods g, added to @where,
// which every statement of a report's run appends (an id table is spliced, so a statement that takes
// only @userid and its own period may carry them). A period a report writes into several statements
// over other columns each stays the procedure's own.
namespace {

FilterDecl IntoWhere(FilterDecl f) {
    return Into(std::move(f), "@where");
}

// The shop lists of the retail filter forms over the bill's shop ct (a null as the empty text).
std::vector<FilterDecl> RetailShopIds() {
    return {IdsIn("opn_modes", "isnull(ct.Mathod, '')", "@where"),
            IdsIn("shops", "ct.Customer_ID", "@where"),
            IdsIn("shop_groups", "isnull(ct.[group], '')", "@where"),
            IdsIn("regions", "isnull(ct.Region, '')", "@where"),
            IdsIn("provinces", "isnull(ct.province, '')", "@where"),
            IdsIn("cities", "isnull(ct.city, '')", "@where")};
}

// The goods lists over the goods table g; `wide` adds series, style and manufacturer.
std::vector<FilterDecl> RetailGoodsIds(bool wide = false) {
    std::vector<FilterDecl> out = {IdsIn("goodses", "g.Goods_No", "@where"), IdsIn("brands", "g.Brand", "@where"),
                                   IdsIn("categories", "g.Category", "@where"),
                                   IdsIn("years", "g.[Year]", "@where"), IdsIn("seasons", "g.Season", "@where")};
    if (wide) {
        out.push_back(IdsIn("serieses", "g.[Range]", "@where"));
        out.push_back(IdsIn("styles", "g.Pattern", "@where"));
    }
    out.push_back(IdsIn("suppliers", "g.Supply_No", "@where"));
    if (wide) out.push_back(IdsIn("manufacturers", "g.manufacturer", "@where"));
    return out;
}

// The goods lists over the goods view g (its own column names), the goods themselves by `goods`.
std::vector<FilterDecl> RetailGoodsViewIds(const std::string& goods) {
    return {IdsIn("goodses", goods, "@where"), IdsIn("brands", "g.brand_id", "@where"),
            IdsIn("categories", "g.category_id", "@where"), IdsIn("years", "g.year_id", "@where"),
            IdsIn("seasons", "g.season_id", "@where"), IdsIn("suppliers", "g.supplier_id", "@where")};
}

// A period over the day of `column`, both bounds cast to dates.
std::vector<FilterDecl> RetailDays(const std::string& begin, const std::string& end, const std::string& column) {
    return {IntoWhere(Date(begin, "cast(" + column + " as date) >= cast(@" + begin + " as date)")),
            IntoWhere(Date(end, "cast(" + column + " as date) <= cast(@" + end + " as date)"))};
}

// The period of a report that writes it into several statements itself.
std::vector<FilterDecl> OwnDays(std::initializer_list<const char*> params) {
    std::vector<FilterDecl> out;
    for (const char* param : params) {
        FilterDecl f = Own(param, "date");
        f.sql_type = "varchar(10)";
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace

const std::vector<FilterDecl>& RptRetailsalesBillListFilters() {
    static const std::vector<FilterDecl> filters = Joined(
        {{IntoWhere(Text("keywords", Like("keywords", {"a.CheckID", "a.manual_id", "a.Customer_ID", "g.Goods_No",
                                                       "g.Goods_Name", "g.HelpRemember"}))),
          IntoWhere(Text("bill_code", Like("bill_code", {"a.CheckID"})))},
         RetailShopIds(), RetailGoodsIds(), RetailDays("date_begin", "date_end", "a.CheckDate")});
    return filters;
}

const std::vector<FilterDecl>& RptGoodsRetailsalesDetailsListFilters() {
    static const std::vector<FilterDecl> filters = Joined(
        {{IntoWhere(Text("keywords", Like("keywords", {"g.Goods_No", "g.Goods_Name", "g.HelpRemember"})))},
         RetailShopIds(), RetailGoodsIds(),
         {IntoWhere(Date("date_begin", "datediff(day, @date_begin, a.CheckDate) >= 0")),
          IntoWhere(Date("date_end", "datediff(day, a.CheckDate, @date_end) >= 0"))}});
    return filters;
}

// The goods of the ranking are the goods view's; the order rule and the cut are the procedure's own.
// The order rule is read loosely: a value that is no text is the empty one, which names no rule,
// so the ranking goes by amount, largest first.
const std::vector<FilterDecl>& RptGoodsRetailsalesRankListFilters() {
    static const std::vector<FilterDecl> filters = [] {
        FilterDecl order_rule = Own("order_rule");
        order_rule.sql_default = "'amount_down'";
        order_rule.lenient = true;
        FilterDecl max_count = Own("max_count", "int64");
        max_count.sql_type = "int";
        max_count.sql_default = "10";
        return Joined({{order_rule, max_count}, RetailShopIds(), RetailGoodsViewIds("g.id"),
                       {IntoWhere(Text("goods_name", Like("goods_name", {"g.name"})))},
                       RetailDays("date_begin", "date_end", "a.CheckDate"),
                       RetailDays("goods_input_date_begin", "goods_input_date_end", "g.created_at")});
    }();
    return filters;
}

// The daily sales, the takings, the shops' daily summary and the shop, region and group summaries:
// the shop lists, the periods their own.
const std::vector<FilterDecl>& RptRetailShopListFilters() {
    static const std::vector<FilterDecl> filters = RetailShopIds();
    return filters;
}

// The shop brands hold a shop without brands too: that term is the procedure's own.
const std::vector<FilterDecl>& RptShopPerfListFilters() {
    static const std::vector<FilterDecl> filters = Joined(
        {{IntoWhere(Text("keywords", Like("keywords", {"ct.Customer_ID", "ct.abbrev", "ct.Customer_Na"})))},
         RetailShopIds(), {IdTable("shop_brands")}});
    return filters;
}

// The goods of the shops' daily summary go into each of its statements over the lines b.
const std::vector<FilterDecl>& RptRetailZtxszdListFilters() {
    static const std::vector<FilterDecl> filters =
        Joined({{IdsIn("goodses", "b.Goods_No", "@goods")}, RetailShopIds()});
    return filters;
}

// The sell-through by goods colour: its period holds the first receipt, the procedure's own.
const std::vector<FilterDecl>& RptSkcShouqingListFilters() {
    static const std::vector<FilterDecl> filters = Joined({RetailGoodsIds(true), OwnDays({"date_begin", "date_end"})});
    return filters;
}

// The customers without a delivery of the goods in the period.
const std::vector<FilterDecl>& RptNonoutCustomerListFilters() {
    static const std::vector<FilterDecl> filters =
        Joined({RetailGoodsIds(true), RetailDays("date_begin", "date_end", "d.Delivery_Date")});
    return filters;
}

// The retail income over the goods view; its shops by the bill's shop.
const std::vector<FilterDecl>& RptRetailIncomeV2ListFilters() {
    static const std::vector<FilterDecl> filters = [] {
        std::vector<FilterDecl> f = {IdsIn("shop_regions", "isnull(ct.Region, '')", "@where"),
                                     IdsIn("shops", "a.Customer_ID", "@where")};
        for (FilterDecl& day : std::vector<FilterDecl>{
                 IntoWhere(Date("date_begin", "datediff(day, a.CheckDate, @date_begin) <= 0")),
                 IntoWhere(Date("date_end", "datediff(day, a.CheckDate, @date_end) >= 0"))}) {
            day.sql_type = "varchar(100)";
            f.push_back(std::move(day));
        }
        return Joined({f, RetailGoodsViewIds("b.Goods_No")});
    }();
    return filters;
}

// ---- The shop and stock reports: value terms over the goods view g, the retail bill a and its shop
// c, added to @where; the statements take them as parameters. The shop mode chooses between shop
// kinds (its own block); the keywords and the period come with the paged reports' shared parameters.
namespace {

FilterDecl WhereTerm(std::string param, std::string condition) {
    return IntoWhere(Text(std::move(param), std::move(condition)));
}

// The one-value goods attributes of the stock reports; `material` with the material.
std::vector<FilterDecl> StockGoodsTerms(bool material) {
    std::vector<FilterDecl> out;
    for (const char* id : {"goods_id", "category_id", "brand_id", "item_id", "sex_id", "style_id", "series_id",
                           "material_id", "year_id", "season_id"}) {
        const std::string param = id;
        if (param == "material_id" && !material) continue;
        const std::string column = param == "goods_id" ? "g.id" : "g." + param;
        out.push_back(WhereTerm(param, column + " = @" + param));
    }
    return out;
}

// The stock reports' own kind of place and order.
std::vector<FilterDecl> StockPlaceAndOrder() {
    FilterDecl order = Own("order_type");
    order.sql_type = "varchar(250)";
    return {Own("stock_item"), order};
}

}  // namespace

const std::vector<FilterDecl>& PagedReportBaseFilters() {
    static const std::vector<FilterDecl> filters = Joined({{Own("keywords")},
                                                           OwnDays({"billdate_begin", "billdate_end"}),
                                                           {Own("order_type"), Own("display_mode")}});
    return filters;
}

const std::vector<FilterDecl>& RptGoodsSalesRankListFilters() {
    static const std::vector<FilterDecl> filters =
        Joined({{Own("shop_mode", "int"), WhereTerm("shop_id", "a.Customer_ID = @shop_id"),
                 WhereTerm("region_id", "c.Region = @region_id"),
                 WhereTerm("supplier_id", "g.supplier_id = @supplier_id")},
                StockGoodsTerms(true)});
    return filters;
}

const std::vector<FilterDecl>& RptSalesmanAnalyseListFilters() {
    static const std::vector<FilterDecl> filters = {WhereTerm("shop_id", "a.Customer_ID = @shop_id"),
                                                    WhereTerm("salesman_id", "b.BusiManID = @salesman_id")};
    return filters;
}

const std::vector<FilterDecl>& RptShopBillSalesListFilters() {
    static const std::vector<FilterDecl> filters = {Own("shop_mode", "int"),
                                                    WhereTerm("shop_id", "a.Customer_ID = @shop_id")};
    return filters;
}

// The warehouse and the shop each narrow their own statement over their own ledger.
const std::vector<FilterDecl>& RptGoodsStockListFilters() {
    static const std::vector<FilterDecl> filters =
        Joined({StockPlaceAndOrder(), {OwnTerm("warehouse_id"), OwnTerm("shop_id")}, StockGoodsTerms(true)});
    return filters;
}

// The place picks the ledger the procedure reads.
const std::vector<FilterDecl>& RptOneItemGoodsStockListFilters() {
    static const std::vector<FilterDecl> filters =
        Joined({StockPlaceAndOrder(), {OwnTerm("stock_item_id")}, StockGoodsTerms(false)});
    return filters;
}

// The shop analysis: the shop brand is a term of the second generation only, the comparison periods
// go into statements of their own; both are the procedure's.
const std::vector<FilterDecl>& RptShopSalesAnalyseListFilters() {
    static const std::vector<FilterDecl> filters = Joined(
        {{Own("shop_mode", "int"), WhereTerm("region_id", "ct.Region = @region_id"), OwnTerm("brand_id")},
         OwnDays({"billdate_shangqi_begin", "billdate_shangqi_end", "billdate_tongqi_begin",
                  "billdate_tongqi_end"})});
    return filters;
}

// ---- The wholesale analysis reports (the paged report procedures). Every term goes to the
// procedure's @where, which each source statement of its reset adds; the keywords are matched as
// the reports have always matched them, by LIKE with the value between wildcards.
namespace {

FilterDecl Where(std::string param, std::string condition) {
    return Into(Text(std::move(param), std::move(condition)), "@where");
}

FilterDecl WhereEquals(const std::string& param, const std::string& column) {
    return Where(param, column + " = @" + param);
}

// The keywords over `keyword_columns`, the period bounds (read by the procedure's period terms of
// each statement), the order and, unless `display_mode` is false, the display mode (accepted, not
// used); then the report's own filters.
std::vector<FilterDecl> PagedReportFilters(const std::vector<std::string>& keyword_columns,
                                           std::vector<FilterDecl> own, bool display_mode = true) {
    const auto typed = [](FilterDecl f, std::string sql_type) {
        f.sql_type = std::move(sql_type);
        return f;
    };
    std::vector<FilterDecl> out = {Where("keywords", Like("keywords", keyword_columns)),
                                   DayArg("billdate_begin"), DayArg("billdate_end"),
                                   typed(Own("order_type"), "varchar(250)")};
    if (display_mode) {
        FilterDecl f = Own("display_mode");
        f.sql_default = "'fold'";
        out.push_back(std::move(f));
    }
    out.insert(out.end(), own.begin(), own.end());
    return out;
}

const std::vector<std::string> kGoodsWords = {"g.Goods_No", "g.HelpRemember", "g.Goods_Name"};
const std::vector<std::string> kCustomerWords = {"c.Customer_ID", "c.Abbrev", "c.Customer_Na"};
const std::vector<std::string> kSupplierWords = {"s.Supply_No", "s.Supply_Abv", "s.Supply_Na"};
const std::vector<std::string> kSalesmanWords = {"a.Saleman"};
const std::vector<std::string> kBrandWords = {"g.Brand"};
// The bill lists and the goods track write the bill number column of each bill kind for #bill#.
const std::vector<std::string> kBillWords = {"a.#bill#", "a.Customer_ID", "c.Customer_Na"};

}  // namespace

namespace {

using FiltersByProcedure = std::map<std::string, std::vector<FilterDecl>, std::less<>>;

// The filters of a report procedure of one family (its name in any letter case); a name the
// family lacks is a programming error.
const std::vector<FilterDecl>& FiltersOfProcedure(const FiltersByProcedure& by_procedure,
                                                  std::string_view procedure, std::string_view family) {
    std::string key(procedure);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto it = by_procedure.find(key);
    if (it == by_procedure.end())
        throw std::out_of_range("no " + std::string(family) + " report procedure " + key);
    return it->second;
}

}  // namespace

const std::vector<FilterDecl>& WholesaleReportFilters(std::string_view procedure) {
    using Filters = std::vector<FilterDecl>;
    static const FiltersByProcedure by_procedure = [] {
        FiltersByProcedure m;
        const FilterDecl brand = WhereEquals("brand_id", "g.Brand");
        const FilterDecl customer_region = WhereEquals("region_id", "c.Region");
        const FilterDecl supplier_region = WhereEquals("region_id", "s.Region");
        const FilterDecl customer = WhereEquals("customer_id", "a.Customer_ID");
        const FilterDecl customer_group = WhereEquals("customer_group_id", "c.[Group]");
        const FilterDecl category = WhereEquals("category_id", "g.Category");
        m["p_rpt_pf_profit_by_goods_list"] = PagedReportFilters(kGoodsWords, {brand});
        m["p_rpt_pf_profit_by_customer_list"] = PagedReportFilters(kCustomerWords, {customer_region});
        m["p_rpt_pf_profit_by_supplier_list"] = PagedReportFilters(kSupplierWords, {supplier_region});
        m["p_rpt_pf_profit_by_salesman_list"] = PagedReportFilters(kSalesmanWords, {});
        m["p_rpt_pf_profit_by_brand_list"] = PagedReportFilters(kBrandWords, {});
        // A value that is no number counts as 0: the customers of the three wholesale modes alone.
        FilterDecl self = Own("include_self_customer", "int");
        self.sql_default = "0";
        m["p_rpt_pf_sales_analyse_by_goods_list"] = PagedReportFilters(kGoodsWords, {brand, self});
        m["p_rpt_pf_sales_analyse_by_customer_list"] = PagedReportFilters(kCustomerWords, {customer_region});
        m["p_rpt_pf_sales_analyse_by_supplier_list"] = PagedReportFilters(kSupplierWords, {supplier_region});
        m["p_rpt_pf_sales_analyse_by_salesman_list"] = PagedReportFilters(kSalesmanWords, {customer});
        m["p_rpt_pf_sales_analyse_by_brand_list"] = PagedReportFilters(kBrandWords, {brand});
        m["p_rpt_pf_sales_detail_by_brand_list"] = PagedReportFilters(kBrandWords, {brand});
        m["p_rpt_pf_sales_detail_by_goods_list"] =
            PagedReportFilters(kGoodsWords, {WhereEquals("goods_id", "g.Goods_No")});
        Filters rank = {WhereEquals("warehouse_id", "a.Warehouse_No"), customer, customer_region,
                        WhereEquals("supplier_id", "v.supplier_id")};
        for (const char* attribute : {"category_id", "brand_id", "item_id", "sex_id", "style_id", "series_id",
                                      "material_id", "year_id", "season_id"})
            rank.push_back(WhereEquals(attribute, std::string("v.") + attribute));
        m["p_rpt_goods_pf_sales_rank_list"] = PagedReportFilters({"a.Customer_ID", "c.Customer_Na"}, rank);
        m["p_rpt_pf_goods_best_sellers_list"] = PagedReportFilters(kGoodsWords, {brand, category});
        m["p_rpt_pf_goods_unsalable_list"] = PagedReportFilters(kGoodsWords, {brand, category});
        m["p_rpt_pf_goods_psi_list"] = PagedReportFilters(kGoodsWords, {brand});
        m["p_rpt_wholesales_analyse_list"] =
            PagedReportFilters({"c.Customer_ID", "c.Customer_Na"}, {customer_group, brand});
        m["p_rpt_wholesales_bill_list"] =
            PagedReportFilters(kBillWords, {customer, customer_group, WhereEquals("salesman_id", "a.Saleman")});
        m["p_rpt_wholesales_return_bill_list"] = PagedReportFilters(kBillWords, {customer, customer_group});
        m["p_rpt_pf_receipt_sum_list"] = PagedReportFilters(kCustomerWords, {customer_region});
        m["p_rpt_pf_receipt_detail_list"] =
            PagedReportFilters(kCustomerWords, {customer_region, WhereEquals("customer_id", "p.Customer_ID")});
        m["p_rpt_wholesales_bill_goods_track_list"] =
            PagedReportFilters(kBillWords, {customer, WhereEquals("goods_id", "b.Goods_No")}, false);
        return m;
    }();
    return FiltersOfProcedure(by_procedure, procedure, "wholesale");
}

// ---- The purchase analyses and details: paged reports that sum three sources (warehouse receipts,
// shop receipts, returns), each statement adding the procedure's @where. The period terms are
// written over #date#, which each source's statement replaces by its own bill day; the keywords
// are matched by LIKE with the value between wildcards, as the reports have always matched them.
namespace {

std::vector<FilterDecl> PurchaseSourceFilters(const std::vector<std::string>& keyword_columns,
                                              std::vector<FilterDecl> own) {
    std::vector<FilterDecl> out = PagedReportFilters(keyword_columns, std::move(own));
    for (FilterDecl& f : out) {
        if (f.param == "billdate_begin") f = Into(DayFrom(f.param, "#date#"), "@where");
        if (f.param == "billdate_end") f = Into(DayTo(f.param, "#date#"), "@where");
    }
    return out;
}

}  // namespace

const std::vector<FilterDecl>& PurchaseReportFilters(std::string_view procedure) {
    static const FiltersByProcedure by_procedure = [] {
        FiltersByProcedure m;
        const FilterDecl brand = WhereEquals("brand_id", "g.Brand");
        m["p_rpt_purchase_analyse_list"] = PurchaseSourceFilters(
            {"a.Supply_No", "s.Supply_Na"}, {WhereEquals("supplier_group_id", "s.[Group]"), brand});
        m["p_rpt_purchase_brand_analyse_list"] = PurchaseSourceFilters(kBrandWords, {});
        m["p_rpt_purchase_goods_analyse_list"] = PurchaseSourceFilters(kGoodsWords, {});
        m["p_rpt_purchase_brand_detail_list"] = PurchaseSourceFilters(kBrandWords, {brand});
        m["p_rpt_purchase_goods_detail_list"] =
            PurchaseSourceFilters(kGoodsWords, {WhereEquals("goods_id", "g.Goods_No")});
        return m;
    }();
    return FiltersOfProcedure(by_procedure, procedure, "purchase");
}

// The payable summary hands its supplier and period to the supplier account procedure.
const std::vector<FilterDecl>& RptPayableSumListFilters() {
    static const std::vector<FilterDecl> filters =
        Joined({{Own("supplier_id")}, OwnDays({"billdate_begin", "billdate_end"})});
    return filters;
}

// The receivable summary's customer list over the customer c: the one customer asked for, and
// without sub-accounts on request, except on 635, which has none. The company, the customer and
// the period also go to the account procedures.
const std::vector<FilterDecl>& RptReceivableSumListFilters() {
    static const std::vector<FilterDecl> filters = [] {
        FilterDecl non_child = Switch("non_child");
        non_child.condition = "isnull(c.AccountCustomer_ID, '') = ''";
        non_child.when = "@non_child = 1 and isnull(@erp_version, '') <> '635'";
        return Joined({{Own("company_id"), Text("customer_id", "c.Customer_ID = @customer_id")},
                       OwnDays({"billdate_begin", "billdate_end"}),
                       {non_child}});
    }();
    return filters;
}

// The goods wholesale ranking over the bills' customer ct and the goods view g, the terms added to
// @where, which its outbound and its return statement both add. The sales period goes into each
// statement over that statement's bill day (the procedure's own); the order rule and the cut are
// the goods rankings' own.
const std::vector<FilterDecl>& RptGoodsPfRankListFilters() {
    static const std::vector<FilterDecl> filters =
        Joined({FiltersNamed(RptGoodsRetailsalesRankListFilters(), {"order_rule", "max_count"}),
                {DayArg("date_begin"), DayArg("date_end")},
                RetailDays("goods_input_date_begin", "goods_input_date_end", "g.created_at"),
                Where(Joined({{IdsIn("customers", "ct.Customer_ID")}, CustomerIdFilters()})),
                {IntoWhere(Text("goods_name", Like("goods_name", {"g.name"})))},
                RetailGoodsViewIds("g.id")});
    return filters;
}

const std::vector<FilterDecl>& CustomerReceivableDetailListFilters() {
    // Every statement of the procedure takes them all as parameters; the terms are its sets'.
    static const std::vector<FilterDecl> filters = [] {
        FilterDecl begin = OwnTerm("bill_begin"), end = OwnTerm("bill_end"), type = OwnTerm("bill_type");
        begin.sql_type = end.sql_type = "varchar(10)";
        begin.param_type = end.param_type = "date";
        begin.key = "begin_date";
        end.key = "end_date";
        type.sql_type = "varchar(50)";
        return std::vector<FilterDecl>{OwnTerm("keywords"), OwnTerm("code"),     OwnTerm("customer_id"),
                                       OwnTerm("goods_code"), std::move(begin), std::move(end),
                                       std::move(type)};
    }();
    return filters;
}

const std::vector<FilterSet>& CustomerReceivableDetailFilterSets() {
    // A bill's number and its day, both ends of the period counted whole.
    const auto number = [](const std::string& id) {
        return std::vector<FilterDecl>{Text("keywords", Contains("keywords", {id})),
                                       Text("code", Contains("code", {id}))};
    };
    const auto days = [](const std::string& day) {
        return std::vector<FilterDecl>{Date("bill_begin", "datediff(day, @bill_begin, " + day + ") >= 0"),
                                       Date("bill_end", "datediff(day, " + day + ", @bill_end) >= 0")};
    };
    // "出货" stands for every kind of sale on the account.
    const std::vector<FilterDecl> type = {
        Text("bill_type",
             "(v.[Type] = @bill_type or (@bill_type = N'出货' and v.[Type] in (N'批发', N'配货出货')))")};
    static const std::vector<FilterSet> sets = {
        {"Sales", Joined({days("a.Delivery_Date"), number("a.DeliveryID")})},
        {"Returns", Joined({days("a.Receipt_Date"), number("a.PureceiptID")})},
        {"Account", Joined({type, number("v.BillID"), days("v.BillDate")})},
        // The ERP procedure that fills the work table has already kept the period's bills.
        {"WorkTable", Joined({type, number("v.BillID")})},
    };
    return sets;
}

// ---- The distribution tracking, sales beside stock, the member summary, the warehouse card and the
// goods structure: reports whose procedures write several statements from the same terms.

// The distribution bill's (or the outbound bill's) terms over the bill a and its customer ct go to
// @bills, the goods terms over g to @goods; the delivered side of a shown distribution bill takes
// the goods terms only. The period is written over each side's own bill day.
const std::vector<FilterDecl>& RptSaleDistributeTrackListFilters() {
    static const std::vector<FilterDecl> filters = [] {
        FilterDecl scope = Own("date_scope", "int");
        scope.sql_default = "0";
        return Joined({Where({Text("keywords", Like("keywords", {"a.SortingID", "a.Customer_ID", "ct.Abbrev",
                                                                 "ct.Customer_Na"})),
                              Text("bill_code", Like("bill_code", {"a.SortingID"}))},
                             "@bills"),
                       {scope, DayArg("date_begin"), DayArg("date_end")},
                       Where(Joined({{IdsIn("customers", "a.Customer_ID")}, CustomerIdFilters()}), "@bills"),
                       Where(GoodsIdFilters(), "@goods")});
    }();
    return filters;
}

// Sales beside stock: the goods terms over g go to @goods_where, which every pass and the list of
// all goods add; the shop terms over the bill's or stock's shop a and ct to @shop_where (the shops'
// passes), the warehouses to @ware_where (the warehouses' pass) and the sales period to @sale_where
// (the sales pass). An attribute without a value matches the empty id. The size layout and the
// goods shown convert loosely: a value that is no number is 0, the first choice of each.
const std::vector<FilterDecl>& RptSaleStockListFilters() {
    static const std::vector<FilterDecl> filters = [] {
        const auto zero = [](FilterDecl f) {
            f.sql_default = "0";
            return f;
        };
        return Joined(
            {Where({Text("keywords", Like("keywords", {"g.Goods_No", "g.Goods_Name"}))}, "@goods_where"),
             {zero(Own("size_horz", "int"))},
             Where({Date("date_begin", "cast(a.CheckDate as date) >= cast(@date_begin as date)"),
                    Date("date_end", "cast(a.CheckDate as date) <= cast(@date_end as date)")},
                   "@sale_where"),
             {IdsIn("warehouses", "a.Warehouse_No", "@ware_where")},
             Where({IdsIn("shops", "a.Customer_ID"), IdsIn("opn_modes", "isnull(ct.Mathod, '')"),
                    IdsIn("regions", "isnull(ct.Region, '')")},
                   "@shop_where"),
             Where(Joined({GoodsIdFilters(),
                           {IdsIn("manufacturers", "isnull(g.manufacturer, '')"),
                            IdsIn("suppliers", "isnull(g.Supply_No, '')"),
                            IdsIn("newolds", "isnull(g.NewOld, '')")}}),
                   "@goods_where"),
             {zero(Own("goods_show", "int"))}});
    }();
    return filters;
}

// The member summary: its shop terms over the shop c go to @shops, which each statement adds; the
// period is written into each statement over its own day, the birthdays from it.
const std::vector<FilterDecl>& RptShopVipSumListFilters() {
    static const std::vector<FilterDecl> filters = [] {
        FilterDecl order = Own("order_type");
        order.sql_type = "varchar(250)";
        FilterDecl display = Own("display_mode");
        display.sql_default = "'fold'";
        return Joined(
            {Where({Text("keywords", Like("keywords", {"c.Customer_ID", "c.Abbrev", "c.Customer_Na"}))},
                   "@shops"),
             {DayArg("begin_date"), DayArg("end_date"), order, display},
             Where({Text("region_id", "c.Region = @region_id")}, "@shops")});
    }();
    return filters;
}

// The warehouse card: one warehouse, one goods and the period hold in every movement's statement
// (the procedure's own terms); the search text is accepted and not used.
const std::vector<FilterDecl>& RptWarehouseZkListFilters() {
    static const std::vector<FilterDecl> filters = [] {
        FilterDecl sum_mode = Own("sum_mode");
        sum_mode.sql_type = "varchar(10)";
        sum_mode.sql_default = "'0'";
        return std::vector<FilterDecl>{Own("keywords"),      OwnTerm("warehouse_id"), OwnTerm("goods_id"),
                                       DayArg("date_begin"), DayArg("date_end"),      sum_mode};
    }();
    return filters;
}

// The goods limits of the structure analysis: a value asks for that attribute, the marker of an
// empty one for goods without it (the procedure's own two-way terms, over the goods of each of its
// statements).
const std::vector<FilterDecl>& RptGoodsStructureAnalyseListFilters() {
    static const std::vector<FilterDecl> filters = {OwnTerm("year"),  OwnTerm("season"), OwnTerm("category"),
                                                    OwnTerm("brand"), OwnTerm("sex"),    OwnTerm("supplier")};
    return filters;
}

}  // namespace services
