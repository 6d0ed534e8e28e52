/*
 * Builds what a client needs to show a list: the chosen columns with their query texts and sort
 * entries, and the item layout as widget text. CommonUIV2Get is the centre: it resolves the column
 * ids, takes out the avatar column, collects the sort entries, renders the rows and wraps them in
 * a folding or plain container. Widgets are joined as strings, because lookup placeholders carry
 * unescaped quotes and the text becomes JSON only once the client has replaced them. The UI
 * settings are the one shared state, read on first use and kept under a mutex.
 */
#include "services/list_ui.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "common/dbutil/names.h"
#include "httpsrv/context.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/url_escape.h"

namespace services {
namespace {

using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// One static object, so that DefOf can return a reference for an unknown column without it
// dangling.
const RptFieldDef& EmptyDef() {
    static const RptFieldDef empty;
    return empty;
}

// An unknown id reads like a definition without members: its texts are empty and its flags false.
// Otherwise the reference points into `columns`, which must outlive its use.
const RptFieldDef& DefOf(const RptFieldMap& columns, std::string_view id) {
    const auto it = columns.find(id);
    return it == columns.end() ? EmptyDef() : it->second;
}

// A missing key and an empty text give the same result, which the callers' fallbacks rely on: both
// make them take the next source.
std::string FieldText(const RptFieldDef& def, std::string_view key) {
    const auto it = def.find(key);
    return it == def.end() ? std::string() : zucommon::util::CastString(it->value());
}

bool FieldFlag(const RptFieldDef& def, std::string_view key) {
    const auto it = def.find(key);
    return it != def.end() && zucommon::util::CastBool(it->value());
}

// A JSON string member: `"key":"text"` with the writer's escapes.
void Member(std::string& out, std::string_view key, std::string_view text) {
    // The comma comes first, so a member can be added only after Open has written the widget's
    // name.
    out += ',';
    zucommon::util::AppendJsonString(out, key);
    out += ':';
    zucommon::util::AppendJsonString(out, text);
}

// A string member whose text must reach the client as written: placeholders whose lookup
// objects hold double quotes are read as JSON only after the client has replaced them.
void RawMember(std::string& out, std::string_view key, std::string_view text) {
    out += ",\"";
    out += key;
    out += "\":\"";
    out += text;
    out += '"';
}

// Leaves the object open: whoever calls it appends further members, each with a leading comma, and
// then the closing brace.
std::string Open(std::string_view widget) {
    std::string out = "{\"widget\":";
    zucommon::util::AppendJsonString(out, widget);
    return out;
}

// The children are finished JSON texts and are joined without escaping; an empty list gives [].
std::string Children(const std::vector<std::string>& children) {
    std::string out = "[";
    for (size_t i = 0; i < children.size(); ++i) {
        if (i > 0) out += ',';
        out += children[i];
    }
    out += ']';
    return out;
}

std::string RowWidget(const std::vector<std::string>& children, bool space_between) {
    std::string out = Open("Row");
    if (space_between) Member(out, "mainAxisAlignment", "spaceBetween");
    out += ",\"children\":" + Children(children) + "}";
    return out;
}

std::string ColumnWidget(const std::vector<std::string>& children) {
    return Open("Column") + ",\"children\":" + Children(children) + "}";
}

std::string ExpandedWidget(const std::string& child) {
    return Open("Expanded") + ",\"child\":" + child + "}";
}

// For the id state with the texts 0 and 1 the result is {{ d-int-state-{"0":"未启用","1":"已启用"} }}.
// Its inner quotes are not escaped, so it has to be written with RawMember.
std::string LookupText(std::string_view id, const JsonObject& lookup) {
    return "{{ d-int-" + std::string(id) + "-" + zucommon::util::ToJson(lookup) + " }}";
}

std::string PlaceholderText(std::string_view id) {
    return "{{ " + std::string(id) + " }}";
}

// An empty caption, colour or style leaves its member out, while `value` is written even when
// empty. The two raw flags must be set for lookup texts, or their quotes would be escaped.
std::string LabelValueRow(std::string_view caption, std::string_view value, bool raw_value, std::string_view lcolor,
                          std::string_view vcolor, bool raw_vcolor, std::string_view lstyle, std::string_view vstyle,
                          bool expanded) {
    std::string out = Open("LabelValueRow");
    if (!caption.empty()) Member(out, "label", caption);
    raw_value ? RawMember(out, "value", value) : Member(out, "value", value);
    if (!lcolor.empty()) Member(out, "lcolor", lcolor);
    if (!vcolor.empty()) raw_vcolor ? RawMember(out, "vcolor", vcolor) : Member(out, "vcolor", vcolor);
    // Styles are JSON members from the column definitions, kept as declared.
    if (!lstyle.empty()) out += ",\"lstyle\":{" + std::string(lstyle) + "}";
    if (!vstyle.empty()) out += ",\"vstyle\":{" + std::string(vstyle) + "}";
    if (expanded) out += ",\"vexpanded\":true";
    out += '}';
    return out;
}

// Writes two decimals, so 48 becomes 48.00, which goes into the widget as a bare JSON number.
std::string AvatarSizeText(double size) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", size);
    return buf;
}

// Guards `settings`, which stays null until a read of the settings file has succeeded.
std::mutex settings_mu;
std::unique_ptr<std::map<std::string, JsonObject, std::less<>>> settings;

}  // namespace

// An absent `outitems`, or one that is not an array, gives an empty list, which
// CommonRptQueryListVarsBase answers with its defaults.
std::vector<std::string> RequestOutItems(const zucommon::model::RptQueryInput& in) {
    std::vector<std::string> out;
    const Json* items = in.Extra.if_contains("outitems");
    if (items == nullptr || !items->is_array()) return out;
    // A column named twice is shown once, where it was first named: the result table has one
    // column of each name.
    for (const Json& member : items->get_array())
        if (std::string id = zucommon::util::CastString(member);
            std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(std::move(id));
    return out;
}

// Picks the columns of a query in the order the request names them. With a, b and c allowed and a
// request for c, x, a, the items are c, a; definitions, column texts and sort texts are then
// derived from that list.
RptQueryListVars CommonRptQueryListVarsBase(const zucommon::model::RptQueryInput& in, const RptFieldMap& columns,
                                            const std::vector<std::string>& default_items,
                                            const std::vector<std::string>& allowed, std::string_view prefix,
                                            const std::vector<std::string>& leave_out) {
    const auto is_allowed = [&](const std::string& id) {
        return std::find(allowed.begin(), allowed.end(), id) != allowed.end();
    };
    RptQueryListVars out;
    for (std::string& id : RequestOutItems(in))
        if (is_allowed(id)) out.items.push_back(std::move(id));
    // The defaults also step in when the request names only columns that are not allowed. They are
    // taken as given, without a test against `allowed`.
    if (out.items.empty()) out.items = default_items;
    // Only ids that `columns` defines are held to `allowed`; an id it does not know is passed on,
    // so a caller cannot take the output fields as checked names.
    for (const std::string& id : in.OutFields)
        if (!columns.contains(id) || is_allowed(id)) out.outfields.push_back(id);
    // Without column definitions the items and output fields are still returned, but `leave_out`
    // is not applied and no column or sort texts are made.
    if (columns.empty()) return out;
    // Runs after the fallback to the defaults, so it removes default columns too and may leave no
    // items at all. The output fields are not touched.
    for (const std::string& id : leave_out) {
        const auto it = std::find(out.items.begin(), out.items.end(), id);
        if (it != out.items.end()) out.items.erase(it);
    }
    // An item without a definition stays in `items` but gets no entry here. `definitions` and
    // `column_texts` therefore match each other by position, though not necessarily `items`.
    for (const std::string& id : out.items) {
        const auto it = columns.find(id);
        if (it == columns.end()) continue;
        out.definitions.push_back(it->second);
        // Only the id is quoted; the prefix is put in front as it stands, so it must already be
        // valid SQL such as a table alias with its dot.
        std::string text = std::string(prefix) + common::dbutil::QuoteIdent(id);
        out.column_texts.push_back(text);
        out.orderby[id] = std::move(text);
    }
    return out;
}

// The allowed columns serve as the defaults too, so a request without a usable selection gets all
// of them, in their declared order.
RptQueryListVars CommonRptQueryListVars(const zucommon::model::RptQueryInput& in, const RptFieldMap& columns,
                                        const std::vector<std::string>& allowed, std::string_view prefix) {
    return CommonRptQueryListVarsBase(in, columns, allowed, allowed, prefix, {});
}

// A text that cannot be decoded counts as empty and gives the defaults. Other ids are neither
// trimmed, checked against the columns nor freed of duplicates.
std::vector<std::string> CommonUIV2OutitemsGet(std::string_view outitems_param,
                                               const std::vector<std::string>& default_items) {
    const std::string decoded = zucommon::util::QueryUnescape(outitems_param).value_or(std::string());
    if (decoded.empty()) return default_items;
    std::vector<std::string> items;
    size_t start = 0;
    // For "a,b" the first pass takes a and moves the start to 2; the second finds no comma, takes
    // the rest and stops. Empty parts are kept, so "a," gives a and an empty id.
    while (true) {
        const size_t comma = decoded.find(',', start);
        items.push_back(decoded.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

std::vector<std::string> CommonUIV2OutitemsGet(const httpsrv::Context& ctx,
                                               const std::vector<std::string>& default_items) {
    return CommonUIV2OutitemsGet(ctx.Query("outitems"), default_items);
}

// Keeps the order of `items`, skipping ids without a definition and columns flagged `notsort`.
// Each entry starts with order 0.
std::vector<zucommon::model::RptQueryInputOrderby> CommonUIV2OrderbyGet(const RptFieldMap& columns,
                                                                        const std::vector<std::string>& items) {
    std::vector<zucommon::model::RptQueryInputOrderby> out;
    for (const std::string& id : items) {
        const auto it = columns.find(id);
        if (it == columns.end() || FieldFlag(it->second, "notsort")) continue;
        out.push_back({id, FieldText(it->second, "title"), 0});
    }
    return out;
}

// Lays the items out two to a row, in order. With `show_index` the first item shares its row with
// the index instead, so six plain items give four rows: item 1 with the index, items 2 and 3,
// items 4 and 5, and item 6 alone.
std::vector<std::string> CommonUIV2ItemWidgetRowsGet(const RptFieldMap& columns, const std::vector<std::string>& items,
                                                     bool show_index, bool first_without_label,
                                                     std::string_view first_label_style,
                                                     const WidgetOptions& options) {
    std::vector<std::string> rows;
    std::vector<std::string> current;
    const auto wrap = [&](std::string widget) { return options.expanded ? ExpandedWidget(widget) : widget; };
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string& id = items[i];
        const RptFieldDef& def = DefOf(columns, id);
        // `hideLabel` suppresses the title as well as the label; without it an empty label falls
        // back to the title.
        std::string caption = FieldFlag(def, "hideLabel") ? std::string() : FieldText(def, "label");
        if (caption.empty() && !FieldFlag(def, "hideLabel")) caption = FieldText(def, "title");
        std::string lstyle = FieldText(def, "labelStyle");
        if (lstyle.empty()) lstyle = options.label_style;
        std::string vstyle = FieldText(def, "valueStyle");
        if (vstyle.empty()) vstyle = options.value_style;
        const std::string lcolor = FieldText(def, "labelColor");
        // For the first item the caller's styles win over those of its own definition, the reverse
        // of the later items, where the options only fill gaps.
        if (i == 0) {
            if (!first_label_style.empty()) lstyle = first_label_style;
            if (!options.first_value_style.empty()) vstyle = options.first_value_style;
            if (first_without_label) caption.clear();
        }

        std::string value, vcolor;
        // Tells whether value and colour are lookup placeholders; both are then written raw, so
        // the two must be of the same kind.
        bool lookup = true;
        if (id == "state") {
            JsonObject texts;
            texts["0"] = options.state0_text.empty() ? "未启用" : options.state0_text;
            texts["1"] = options.state1_text.empty() ? "已启用" : options.state1_text;
            value = LookupText(id, texts);
        } else if (id == "finished" || id == "finish_state") {
            JsonObject texts;
            texts["0"] = "未完成";
            texts["1"] = "已完成";
            value = LookupText(id, texts);
        } else {
            lookup = false;
            value = PlaceholderText(id);
            vcolor = FieldText(def, "valueColor");
        }
        // Lookup columns take their colour from the row's value, 0 being shown as error; a
        // `valueColor` in their definition is not read.
        if (lookup) {
            JsonObject colors;
            colors["0"] = "error";
            vcolor = LookupText(id, colors);
        }
        std::string widget =
            LabelValueRow(caption, value, lookup, lcolor, vcolor, lookup, lstyle, vstyle, options.expanded);

        // A column that fills its row first closes a half-filled row, so that the items keep their
        // order. It also skips the index below: a first item with this flag gets no index widget.
        if (FieldFlag(def, "_fillrow")) {
            if (!current.empty()) rows.push_back(RowWidget(std::exchange(current, {}), false));
            rows.push_back(RowWidget({wrap(std::move(widget))}, false));
            continue;
        }
        current.push_back(wrap(std::move(widget)));
        if (show_index && i == 0) {
            current.push_back(Open("IndexWidget") + ",\"index\":\"{{ ordidx }}\"}");
            rows.push_back(RowWidget(std::exchange(current, {}), false));
        } else if (current.size() == 2) {
            rows.push_back(RowWidget(std::exchange(current, {}), false));
        }
    }
    // Rows are closed as soon as they hold two cells, so at most one cell is left over here.
    if (current.size() == 1) rows.push_back(RowWidget(current, !options.expanded));
    return rows;
}

// Assembles the whole descriptor. The order matters: the avatar column must go before sort entries
// and rows are made, and the rows must exist before the avatar's size and the fold are decided.
ListUIDescriptor CommonUIV2Get(std::string_view outitems_param, const RptFieldMap& columns,
                               const std::vector<std::string>& default_items, bool show_index,
                               bool first_without_label, std::string_view first_label_style, double avatar_size,
                               const WidgetOptions& options) {
    std::vector<std::string> items = CommonUIV2OutitemsGet(outitems_param, default_items);
    bool has_avatar = false;
    const std::string avatar_column = options.avatar_column.empty() ? "avatar_url" : options.avatar_column;
    // Taking the column out of `items` keeps it from also appearing as a labelled text row and as
    // a sort entry. It becomes an image only if the selection names it.
    if (options.avatar && std::find(items.begin(), items.end(), avatar_column) != items.end()) {
        std::erase(items, avatar_column);
        has_avatar = true;
    }

    ListUIDescriptor out;
    JsonArray orderby;
    for (const auto& o : CommonUIV2OrderbyGet(columns, items)) {
        JsonObject item;
        item["field"] = o.Field;
        item["name"] = o.Name;
        item["order"] = o.Order;
        orderby.push_back(std::move(item));
    }
    out.rows = CommonUIV2ItemWidgetRowsGet(columns, items, show_index, first_without_label, first_label_style,
                                           options);

    std::string avatar;
    if (has_avatar) {
        double size = avatar_size;
        // Without a positive size the avatar grows with the number of rows: 24 for up to one, 48
        // for two, 64 for three and 80 beyond. Rows that will be folded count too.
        if (size <= 0) {
            const size_t n = out.rows.size();
            size = n <= 1 ? 24 : n == 2 ? 48 : n == 3 ? 64 : 80;
        }
        const std::string s = AvatarSizeText(size);
        avatar = Open("AvatarImage") + ",\"width\":" + s + ",\"height\":" + s;
        Member(avatar, "imgUrl", PlaceholderText(avatar_column));
        avatar += '}';
    }
    const std::string sized_box = Open("SizedBox") + ",\"width\":8}";
    // Captures `avatar` by reference and is called only when there is one; the rows are expanded
    // to take the width the image and the gap leave.
    const auto beside_avatar = [&](const std::vector<std::string>& rows) {
        return RowWidget({avatar, sized_box, ExpandedWidget(ColumnWidget(rows))}, false);
    };

    // A negative `fold_after` counts as 0. With 4, four rows stay in the plain container, while
    // five are split into four in the first child and one in the second. With 0 every row goes
    // into the second child.
    const size_t n = static_cast<size_t>(std::max(0, options.fold_after));
    std::string widget;
    if (out.rows.size() > n) {
        const std::vector<std::string> first(out.rows.begin(), out.rows.begin() + static_cast<long>(n));
        const std::vector<std::string> second(out.rows.begin() + static_cast<long>(n), out.rows.end());
        widget = Open("FoldWidget") + ",\"unfolded\":true";
        if (has_avatar) widget += ",\"divideLine\":true";
        widget += ",\"padding\":{\"all\":10},\"firstChild\":";
        widget += has_avatar ? beside_avatar(first) : ColumnWidget(first);
        widget += ",\"secondChild\":" + ColumnWidget(second) + "}";
    } else {
        widget = Open("Padding") + ",\"padding\":{\"all\":10},\"child\":";
        widget += has_avatar ? beside_avatar(out.rows) : ColumnWidget(out.rows);
        widget += '}';
    }
    out.descriptor["orderby"] = std::move(orderby);
    // Stored as a string, not as a parsed object: raw lookup placeholders inside it would not
    // parse as JSON yet.
    out.descriptor["itemWidget"] = std::move(widget);
    return out;
}

// Presets for the usual list: the index is shown, the first item has no caption, and the avatar
// size of 0 lets the row count decide. A style switched off passes an empty text, which leaves the
// column's own style in force.
ListUIDescriptor DefaultCommonUIV2GetBase(std::string_view outitems_param, const RptFieldMap& columns,
                                          const std::vector<std::string>& default_items, bool expanded,
                                          bool audit_state_texts, bool title_label_style, bool title_value_style,
                                          bool body_label_style, bool body_value_style) {
    WidgetOptions options;
    options.first_value_style = title_value_style ? std::string(kTitleValueStyle) : std::string();
    options.label_style = body_label_style ? std::string(kBodyLabelStyle) : std::string();
    options.value_style = body_value_style ? std::string(kBodyValueStyle) : std::string();
    options.state0_text = audit_state_texts ? "未审核" : "未启用";
    options.state1_text = audit_state_texts ? "已审核" : "已启用";
    options.fold_after = 4;
    options.avatar = true;
    options.expanded = expanded;
    return CommonUIV2Get(outitems_param, columns, default_items, true, true,
                         title_label_style ? kTitleLabelStyle : std::string_view(), 0, options);
}

ListUIDescriptor DefaultCommonUIV2GetBase(const httpsrv::Context& ctx, const RptFieldMap& columns,
                                          const std::vector<std::string>& default_items, bool expanded,
                                          bool audit_state_texts, bool title_label_style, bool title_value_style,
                                          bool body_label_style, bool body_value_style) {
    return DefaultCommonUIV2GetBase(ctx.Query("outitems"), columns, default_items, expanded, audit_state_texts,
                                    title_label_style, title_value_style, body_label_style, body_value_style);
}

// Lists the selectable columns and names every one of them as a default, both in the order of
// `ids`. An id without a definition is still offered, with an empty name.
JsonObject CommonV2Output(const RptFieldMap& columns, const std::vector<std::string>& ids) {
    JsonArray datas;
    JsonArray defaults;
    for (const std::string& id : ids) {
        const RptFieldDef& def = DefOf(columns, id);
        JsonObject item;
        item["id"] = id;
        item["name"] = FieldText(def, "title");
        if (FieldFlag(def, "required")) item["required"] = true;
        datas.push_back(std::move(item));
        defaults.push_back(Json(id));
    }
    JsonObject out;
    out["datas"] = std::move(datas);
    out["default"] = std::move(defaults);
    out["cache"] = true;
    return out;
}

// Reads the file on the first call and returns the kept map afterwards, so later edits of the file
// are not seen. A failed read throws and keeps nothing, so the next call tries again. The returned
// reference outlives the lock because the map is not replaced while it is set.
const std::map<std::string, JsonObject, std::less<>>& ReadUiSettings() {
    std::lock_guard lock(settings_mu);
    if (settings) return *settings;
    const std::string path = httpsrv::srvbase::UIConfigFolder() + "/settings.json";
    std::ifstream file(path, std::ios::binary);
    if (!file) throw zucommon::util::Error("open " + path + ": no such file or directory");
    std::stringstream text;
    text << file.rdbuf();
    boost::system::error_code ec;
    const Json parsed = boost::json::parse(text.str(), ec);
    if (ec || !parsed.is_object()) throw zucommon::util::Error("settings.json: " + (ec ? ec.message() : "not an object"));
    // Filled aside and moved into `settings` only when complete, so a member that is not an object
    // cannot leave a partial map behind.
    auto kept = std::make_unique<std::map<std::string, JsonObject, std::less<>>>();
    for (const auto& member : parsed.get_object()) {
        if (!member.value().is_object())
            throw zucommon::util::Error("settings.json: member " + std::string(member.key()) + " is not an object");
        kept->emplace(std::string(member.key()), member.value().get_object());
    }
    settings = std::move(kept);
    return *settings;
}

// Destroys the kept map, so references returned by ReadUiSettings before this call must no longer
// be used.
void ResetUiSettingsForTest() {
    std::lock_guard lock(settings_mu);
    settings.reset();
}

// Label and value are escaped here, so they are passed as plain text. The result is one finished
// object for the `rows` of FooterWidgetText.
std::string FooterRowText(std::string_view label, std::string_view value) {
    std::string row = R"({"widget":"Row","mainAxisSize":"min", "children":[{"widget": "Text", "text": )";
    zucommon::util::AppendJsonString(row, label);
    row += R"(},{"widget": "Text", "text": )";
    zucommon::util::AppendJsonString(row, value);
    row += R"(,"style":{"color":"primary","fontSize":18.0}}]})";
    return row;
}

// `rows` goes into the children array unescaped: it must be finished JSON objects, joined by
// commas if there are several. An empty text gives an empty array.
std::string FooterWidgetText(std::string_view rows) {
    return R"({"widget":"Padding","padding":{"horizontal":10.0,"vertical":5.0},)"
           R"("child":{"widget":"Wrap","spacing":5.0,"runSpacing":0,"children":[)" +
           std::string(rows) + "]}}";
}

// Gives the server's local hour and minute, such as 14:05; those five characters and the
// terminator fit the buffer. localtime_r fills the caller's own struct, so concurrent requests do
// not share one.
std::string NowMinuteSecondStr() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[8];
    std::strftime(buf, sizeof buf, "%H:%M", &tm);
    return buf;
}

}  // namespace services
