#pragma once

#include <string>
#include <vector>

#include "zucommon/model/bind.h"

// Records sent to clients to describe filter forms, and the date-range object.
namespace zucommon::model {

/// One input of a filter form. `items` and `value` are left out of the JSON when empty.
struct WidgetItem {
    std::string ID;
    std::string Type;
    std::string Label;
    bool Clearable = false;
    bool Readonly = false;
    bool HideWhenSelect = false;
    std::vector<JsonObject> Items;
    Json Value;
};

/// One filter control. The lists, `query_params` and `ev` are left out of the JSON when empty.
struct FilterWidget {
    std::string ID;
    std::string Name;
    bool KeywordsFilter = false;
    std::vector<std::string> KeywordsFilterFields;
    std::vector<std::string> DisplayFields;
    std::string ValueField;
    std::string QueryApi;
    std::vector<std::string> QueryFields;
    int QueryCount = 0;
    Json QueryParams;
    bool AutoQuery = false;
    std::string ItemUi;
    JsonArray Items;
    std::string WidgetName;
    std::vector<WidgetItem> WidgetItems;
    bool AddEvWhenEk = false;
    Json Ev;
};

/// The date range of a numbered date type.
struct DateRangeResult {
    int Dtype = 0;
    std::string Start;
    std::string End;
    int Year = 0;
    int Month = 0;
};

JsonObject ToJson(const WidgetItem& w);
JsonObject ToJson(const FilterWidget& w);
JsonObject ToJson(const DateRangeResult& d);

void BindRecord(const Json& value, DateRangeResult& out);

}  // namespace zucommon::model
