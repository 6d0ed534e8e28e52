/*
 * Builds the parts that the server-driven lists of this package share: column definitions, filter
 * pickers, the list definition, date arguments and the footer widget. A handler makes its columns
 * with ColumnDef and FigureDef, then passes them with the user's permitted ids and the sum fields
 * to ServerListDef. The same column and sum maps go to FooterWidget, so that the footer text names
 * the figures the list adds up. DateRangeArgs and DropRangeBoundDays work as a pair on one filter.
 * Nothing here keeps state between calls.
 */
#include "httpsrv/vantoq/httppost/order/server_list.h"

#include <algorithm>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "services/list_ui.h"
#include "services/permission.h"
#include "services/rpt_runner.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/url_escape.h"

namespace httpsrv::vantoq::httppost::order {
namespace {

namespace dbutil = ::common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

bool Contains(const std::vector<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// A width of 0 or less leaves fixedWidth out altogether, so the column carries no fixed width
// instead of a zero one.
services::RptFieldDef ColumnDef(std::string_view id, std::string_view title, int width) {
    services::RptFieldDef def;
    def["field"] = id;
    def["title"] = title;
    if (width > 0) def["fixedWidth"] = width;
    return def;
}

// Extends ColumnDef, so a key added there reaches the figure columns too. valueStyle holds a
// fragment of JSON members without the surrounding braces, not a complete object.
services::RptFieldDef FigureDef(std::string_view id, std::string_view title, int width) {
    services::RptFieldDef def = ColumnDef(id, title, width);
    def["numeric"] = true;
    def["lt0TextColor"] = "error";
    def["valueStyle"] = R"("color":"primary")";
    return def;
}

zucommon::model::FilterWidget Picker(std::string_view id, std::string_view name, std::string_view query_api,
                                     bool auto_query, bool add_ev_when_ek, bool ev,
                                     std::vector<std::string> display_fields) {
    zucommon::model::FilterWidget w;
    w.ID = id;
    w.Name = name;
    w.KeywordsFilter = true;
    w.QueryCount = 50;
    w.QueryApi = query_api;
    w.AutoQuery = auto_query;
    w.AddEvWhenEk = add_ev_when_ek;
    // Ev stays at its default unless asked for; only then does it get the shared empty-option
    // value.
    if (ev) w.Ev = services::EmptyOptionValue();
    w.DisplayFields = std::move(display_fields);
    return w;
}

zucommon::model::FilterWidget OrderTypesPicker() {
    auto types = Picker("order_types", "订货类型", "", true, false, false);
    // The query API above is empty, so the two choices travel inside the widget. Id and name are
    // the same text, which means the filter receives the Chinese word itself.
    for (const char* t : {"期货", "补货"}) {
        JsonObject o;
        o["id"] = t;
        o["name"] = t;
        types.Items.push_back(std::move(o));
    }
    return types;
}

void AddPlacePickers(std::vector<zucommon::model::FilterWidget>& pickers) {
    pickers.push_back(Picker("regions", "客户区域", "region.some", true, true, true));
    pickers.push_back(Picker("provinces", "省份", "province.some", true, false, false));
    pickers.push_back(Picker("cities", "城市", "city.some", true, false, false));
}

void AddGoodsBasePickers(std::vector<zucommon::model::FilterWidget>& pickers) {
    pickers.push_back(Picker("brands", "品牌", "brand.some", true, true, true));
    pickers.push_back(Picker("categories", "类别", "goods_base_category.some", true, true, true));
    pickers.push_back(Picker("years", "年份", "goods_base_year.some", true, true, true));
    pickers.push_back(Picker("seasons", "季节", "goods_base_season.some", true, true, true));
}

zucommon::model::WidgetItem Item(std::string_view id, std::string_view type, std::string_view label,
                                 bool clearable, bool hide_when_select) {
    zucommon::model::WidgetItem item;
    item.ID = id;
    item.Type = type;
    item.Label = label;
    item.Clearable = clearable;
    item.HideWhenSelect = hide_when_select;
    return item;
}

// The ids are strings, not numbers. StateMenu("A", "B") gives -1 全部, 0 A, 1 B, in that order.
std::vector<JsonObject> StateMenu(std::string_view zero, std::string_view one) {
    std::vector<JsonObject> out;
    for (const auto& [id, name] :
         {std::pair<std::string_view, std::string_view>{"-1", "全部"}, {"0", zero}, {"1", one}}) {
        JsonObject o;
        o["id"] = id;
        o["name"] = name;
        out.push_back(std::move(o));
    }
    return out;
}

// Whatever is in `columns` but not in `allowed` becomes a hidden item: with columns {code, qty,
// amount} and allowed {code, qty}, amount is hidden. Passing an `allowed` list that was not cut
// down to the user's rights would therefore hide nothing.
services::ListDef ServerListDef(std::string api_name, std::string procedure,
                                const services::RptFieldMap& columns, const std::vector<std::string>& allowed,
                                std::vector<services::FilterDecl> filters, const SumFields& sums,
                                int fixed_left, int fixed_left_sm) {
    services::ListDef def{.api_name = std::move(api_name),
                          .procedure = std::move(procedure),
                          .columns = columns,
                          .default_items = allowed,
                          .filters = std::move(filters),
                          .unknown_outfields = services::OutFieldRule::kOutputItems,
                          .pass_rawoutfields = true,
                          .grid = services::ListGrid{.fixed_left = fixed_left,
                                                     .fixed_left_sm = fixed_left_sm,
                                                     .allow_sorting = false},
                          .footer_total = true,
                          .drop_finished_at_once = true};
    // Money the user may not see is not in the report, and nothing else reaches the page's SQL.
    for (const auto& [id, unused] : columns)
        if (!Contains(allowed, id)) def.hidden_items.push_back(id);
    // Only the ids matter here; the titles in `sums` are read by FooterWidget. The ids come out in
    // sorted order because SumFields is a std::map.
    for (const auto& [id, unused] : sums)
        def.footer_sums.push_back(id);
    return def;
}

// Each bound is added on its own, with its day as a bound value and only the parameter name in the
// text: "@bill_begin" becomes "@bill_begin = ?". A range with a start but no end yields one
// argument.
std::vector<services::RptProcArg> DateRangeArgs(const zucommon::model::RptQueryInput& in,
                                                std::string_view begin_arg, std::string_view end_arg) {
    std::vector<services::RptProcArg> args;
    const auto [begin, end] = zucommon::util::FilterDateRangeDays(in.Filter);
    if (!begin.empty()) args.push_back({std::string(begin_arg) + " = ?", dbutil::Value(begin)});
    if (!end.empty()) args.push_back({std::string(end_arg) + " = ?", dbutil::Value(end)});
    return args;
}

// Derives the bounds with the same call as DateRangeArgs, so both agree on which side is set. If
// the range gives only a start, begin_key is erased and the filter's own end_key still counts. The
// date range itself stays in the filter.
void DropRangeBoundDays(zucommon::model::RptQueryInput& in, std::string_view begin_key,
                        std::string_view end_key) {
    const auto [begin, end] = zucommon::util::FilterDateRangeDays(in.Filter);
    if (!begin.empty()) in.Filter.erase(begin_key);
    if (!end.empty()) in.Filter.erase(end_key);
}

std::vector<std::string> OutitemsParam(Request& r) {
    const auto text = zucommon::util::QueryUnescape(r.Http().Query("outitems"));
    if (!text) throw zucommon::util::BindError("无效的请求");
    std::vector<std::string> out;
    // Without this return an empty parameter would leave the loop as one empty id, and "nothing
    // chosen" would look like a choice.
    if (text->empty()) return out;
    size_t start = 0;
    while (true) {
        const size_t comma = text->find(',', start);
        // On the last piece comma is npos; the count is then larger than the remaining text and
        // substr stops at its end. Empty pieces are kept: "a,,b" gives "a", "" and "b".
        out.push_back(text->substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Rows follow the order of `outitems`, not that of the sum map, and an id listed twice gives two
// rows. The double braces are placeholders left in the text, such as {{rptcount}}, not values
// filled in here.
std::string FooterWidget(const services::RptFieldMap& columns, const SumFields& sums,
                         const std::vector<std::string>& outitems) {
    // The record count row is always present, which is why each later row can simply start with a
    // comma.
    std::string rows = services::FooterRowText("记录数:", "{{rptcount}}");
    for (const std::string& id : outitems) {
        const auto it = sums.find(id);
        if (it == sums.end()) continue;
        std::string title = it->second;
        // An empty sum title falls back to the column's own title. If the column is unknown or its
        // title is not a string, the label is just ":".
        if (title.empty()) {
            if (const auto c = columns.find(id); c != columns.end())
                if (const auto* t = c->second.if_contains("title"); t != nullptr && t->is_string())
                    title = std::string(t->get_string());
        }
        rows += "," + services::FooterRowText(title + ":", "{{" + id + "}}");
    }
    return services::FooterWidgetText(rows);
}

}  // namespace httpsrv::vantoq::httppost::order
