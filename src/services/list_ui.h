#pragma once

// What a list's column map becomes for clients: the output items of a list request with their SQL
// column texts and sortable columns (fed to the report runner), the list UI descriptor with its
// item widget, and the output-column chooser. All builders are pure; a column id that the map
// lacks reads as an empty definition.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "services/rpt_runner.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv {
class Context;
}

namespace services {

/// What CommonRptQueryListVars gives a list handler.
struct RptQueryListVars {
    std::vector<std::string> items;         // output items, in order
    std::vector<std::string> column_texts;  // prefix + quoted id of each mapped item (@rawoutfields)
    std::map<std::string, std::string, std::less<>> orderby;  // id → column text
    std::vector<RptFieldDef> definitions;   // of the mapped items: the runner's default columns
    std::vector<std::string> outfields;     // the request's `outfields` the user may see
};

/// The column ids a list request names in `extra.outitems`: the members of a list, each read as
/// text. Anything else names none, and a member that is no column id is skipped by the caller, so
/// that a list always falls back to its own columns rather than refusing.
std::vector<std::string> RequestOutItems(const zucommon::model::RptQueryInput& in);

/// CommonRptQueryListVarsBase: the items the request names in `extra.outitems` that are among
/// `allowed` (the output ids the user may see), `default_items` when it names none of those; less
/// the first occurrence of each id of `leave_out`. The mapped ones get a column text `prefix` + the
/// id as a double-quoted identifier. `outfields`: the request's, less the columns of `columns`
/// that are not allowed (names outside the map, such as the report's own id columns, stay).
RptQueryListVars CommonRptQueryListVarsBase(const zucommon::model::RptQueryInput& in, const RptFieldMap& columns,
                                            const std::vector<std::string>& default_items,
                                            const std::vector<std::string>& allowed, std::string_view prefix,
                                            const std::vector<std::string>& leave_out);
/// CommonRptQueryListVars: CommonRptQueryListVarsBase with `allowed` also the defaults and nothing
/// left out.
RptQueryListVars CommonRptQueryListVars(const zucommon::model::RptQueryInput& in, const RptFieldMap& columns,
                                        const std::vector<std::string>& allowed, std::string_view prefix);

/// CommonUIV2OutitemsGet: the query parameter `outitems` (as the request decoded it once),
/// decoded once more as a query component and split at ","; the defaults when it is empty or
/// does not decode.
std::vector<std::string> CommonUIV2OutitemsGet(std::string_view outitems_param,
                                               const std::vector<std::string>& default_items);
std::vector<std::string> CommonUIV2OutitemsGet(const httpsrv::Context& ctx,
                                               const std::vector<std::string>& default_items);

/// CommonUIV2OrderbyGet: the sortable items (a definition without `notsort`), order 0.
std::vector<zucommon::model::RptQueryInputOrderby> CommonUIV2OrderbyGet(const RptFieldMap& columns,
                                                                        const std::vector<std::string>& items);

/// The settings that CommonUIV2Get hands to the row builder.
struct WidgetOptions {
    std::string first_value_style;
    std::string label_style;
    std::string value_style;
    std::string state0_text;  // "未启用" when empty
    std::string state1_text;  // "已启用" when empty
    int fold_after = 4;
    bool avatar = false;
    std::string avatar_column;  // "avatar_url" when empty
    bool expanded = false;
};

/// CommonUIV2ItemWidgetRowsGet: the items laid out two to a row, each row a `Row` widget text.
std::vector<std::string> CommonUIV2ItemWidgetRowsGet(const RptFieldMap& columns, const std::vector<std::string>& items,
                                                     bool show_index, bool first_without_label,
                                                     std::string_view first_label_style, const WidgetOptions& options);

/// The list UI descriptor (`orderby`, `itemWidget`) and its row texts.
struct ListUIDescriptor {
    zucommon::util::JsonObject descriptor;
    std::vector<std::string> rows;
};

/// CommonUIV2Get: items from the `outitems` parameter, the avatar taken out of them, the sortable
/// items and the item widget (folded after `options.fold_after` rows).
ListUIDescriptor CommonUIV2Get(std::string_view outitems_param, const RptFieldMap& columns,
                               const std::vector<std::string>& default_items, bool show_index,
                               bool first_without_label, std::string_view first_label_style, double avatar_size,
                               const WidgetOptions& options);

inline constexpr std::string_view kTitleLabelStyle = R"("styleName":"titleMedium","color":"label")";
inline constexpr std::string_view kTitleValueStyle = R"("styleName":"titleMedium","overflow":"ellipsis")";
inline constexpr std::string_view kBodyLabelStyle = R"("styleName":"bodyMedium","color":"label")";
inline constexpr std::string_view kBodyValueStyle = R"("styleName":"bodyMedium","overflow":"ellipsis")";

/// DefaultCommonUIV2GetBase: CommonUIV2Get with an index, no caption on the first item, an avatar,
/// folding after 4 rows, the audit or enable state texts and the chosen styles.
ListUIDescriptor DefaultCommonUIV2GetBase(std::string_view outitems_param, const RptFieldMap& columns,
                                          const std::vector<std::string>& default_items, bool expanded,
                                          bool audit_state_texts, bool title_label_style, bool title_value_style,
                                          bool body_label_style, bool body_value_style);
ListUIDescriptor DefaultCommonUIV2GetBase(const httpsrv::Context& ctx, const RptFieldMap& columns,
                                          const std::vector<std::string>& default_items, bool expanded,
                                          bool audit_state_texts, bool title_label_style, bool title_value_style,
                                          bool body_label_style, bool body_value_style);

/// CommonV2Output: the output-column chooser {datas, default, cache} of `ids`.
zucommon::util::JsonObject CommonV2Output(const RptFieldMap& columns, const std::vector<std::string>& ids);

/// One row of a list footer: `label` and the placeholder `value` of a total, in the form the
/// clients compare byte for byte (the blanks included).
std::string FooterRowText(std::string_view label, std::string_view value);
/// The footer of a list's UI descriptor around `rows` (FooterRowText joined by ",").
std::string FooterWidgetText(std::string_view rows);

/// ReadUiSettings: uiconfig/settings.json, read once and kept. Throws Error when the file cannot
/// be read or decoded (nothing is kept, so the next call tries again).
const std::map<std::string, zucommon::util::JsonObject, std::less<>>& ReadUiSettings();
/// Tests: forget the kept settings.
void ResetUiSettingsForTest();

/// NowMinuteSecondStr: the local time as HH:MM.
std::string NowMinuteSecondStr();

}  // namespace services
