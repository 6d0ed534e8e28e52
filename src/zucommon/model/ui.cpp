/*
 * Builds the JSON that describes filter widgets and their items, and converts DateRangeResult both
 * to and from JSON. Some keys are written whatever their value, while others go through
 * PutUnlessEmpty or a check for an empty list and are left out when there is nothing to say.
 * Moving a key from one group to the other changes what a client receives for a zero or false
 * value.
 */
#include "zucommon/model/ui.h"

namespace zucommon::model {
namespace {

// The empty values a left-out-when-empty key is not written for.
bool IsEmpty(const Json& v) {
    // Zero and false count as empty too, not only null and blank text. Only the outer value is
    // looked at: [null] has one element and is therefore written.
    switch (v.kind()) {
        case boost::json::kind::null:
            return true;
        case boost::json::kind::bool_:
            return !v.get_bool();
        case boost::json::kind::int64:
            return v.get_int64() == 0;
        case boost::json::kind::uint64:
            return v.get_uint64() == 0;
        case boost::json::kind::double_:
            return v.get_double() == 0;
        case boost::json::kind::string:
            return v.get_string().empty();
        case boost::json::kind::array:
            return v.get_array().empty();
        case boost::json::kind::object:
            return v.get_object().empty();
    }
    return false;
}

JsonArray TextArray(const std::vector<std::string>& texts) {
    JsonArray a;
    a.reserve(texts.size());
    for (const auto& t : texts)
        a.emplace_back(t);
    return a;
}

// `value` is taken by copy or move, then tested before it is moved into the object. emplace does
// not replace a key that is already there.
void PutUnlessEmpty(JsonObject& o, std::string_view key, Json value) {
    if (!IsEmpty(value)) o.emplace(key, std::move(value));
}

}  // namespace

JsonObject ToJson(const WidgetItem& w) {
    JsonObject o;
    o.emplace("id", w.ID);
    o.emplace("type", w.Type);
    o.emplace("label", w.Label);
    o.emplace("clearable", w.Clearable);
    o.emplace("read_only", w.Readonly);
    o.emplace("hide_when_select", w.HideWhenSelect);
    if (!w.Items.empty()) {
        JsonArray items;
        for (const auto& item : w.Items)
            items.emplace_back(item);
        o.emplace("items", std::move(items));
    }
    // A Value of 0 or false is dropped like null, so the reader of this JSON cannot tell those
    // cases apart. Flags such as `clearable` are written even when false.
    PutUnlessEmpty(o, "value", w.Value);
    return o;
}

// Lists without elements are omitted here, but scalars are not: a QueryCount of 0 is still sent as
// `query_count`.
JsonObject ToJson(const FilterWidget& w) {
    JsonObject o;
    o.emplace("id", w.ID);
    o.emplace("name", w.Name);
    o.emplace("keywords_filter", w.KeywordsFilter);
    PutUnlessEmpty(o, "keywords_filter_fields", TextArray(w.KeywordsFilterFields));
    PutUnlessEmpty(o, "display_fields", TextArray(w.DisplayFields));
    o.emplace("value_field", w.ValueField);
    o.emplace("query_api", w.QueryApi);
    PutUnlessEmpty(o, "query_fields", TextArray(w.QueryFields));
    o.emplace("query_count", w.QueryCount);
    PutUnlessEmpty(o, "query_params", w.QueryParams);
    o.emplace("auto_query", w.AutoQuery);
    o.emplace("item_ui", w.ItemUi);
    PutUnlessEmpty(o, "items", w.Items);
    o.emplace("widget_name", w.WidgetName);
    if (!w.WidgetItems.empty()) {
        JsonArray items;
        // Each item is converted by its own ToJson, so the omission rules apply inside the nested
        // objects as well.
        for (const auto& item : w.WidgetItems)
            items.emplace_back(ToJson(item));
        o.emplace("widget_items", std::move(items));
    }
    o.emplace("add_ev_when_ek", w.AddEvWhenEk);
    PutUnlessEmpty(o, "ev", w.Ev);
    return o;
}

JsonObject ToJson(const DateRangeResult& d) {
    JsonObject o;
    o.emplace("dtype", d.Dtype);
    o.emplace("start", d.Start);
    o.emplace("end", d.End);
    o.emplace("year", d.Year);
    o.emplace("month", d.Month);
    return o;
}

// Reads the same keys that ToJson writes, none of them required: {"year":2024} sets Year and
// leaves the rest as they were. Start and End are read with Text, not Day, so they are not brought
// into yyyy-mm-dd form here.
void BindRecord(const Json& value, DateRangeResult& out) {
    RecordReader r(value, "DateRangeResult");
    r.Int("Dtype", "dtype", out.Dtype);
    r.Text("Start", "start", out.Start);
    r.Text("End", "end", out.End);
    r.Int("Year", "year", out.Year);
    r.Int("Month", "month", out.Month);
    r.Finish();
}

}  // namespace zucommon::model
