#pragma once

// Option settings: the business switches administrators change at run time, kept in the
// application tables option_setting (one row per switch) and option_setting_group.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace zucommon::model {
struct SetData;
}

namespace services {

/// GetOptionSettingContent: the `content` of the setting `id`; "" when no row has that id.
/// Throws the database's error.
std::string GetOptionSettingContent(common::dbutil::Session& db, std::string_view id);
/// GetOptionSettingContentBool: the content read as a boolean (ContentBool).
bool GetOptionSettingContentBool(common::dbutil::Session& db, std::string_view id);
/// GetOptionSettingContentInt: the content read as an integer (ContentInt).
int64_t GetOptionSettingContentInt(common::dbutil::Session& db, std::string_view id);

/// "1", "t", "T", "TRUE", "true" and "True" are true; every other text is false.
bool ContentBool(std::string_view content);
/// The content as an integer ("12", "12.00", "0x1f"); 0 for anything that is no integer.
int64_t ContentInt(std::string_view content);

/// The groups ordered by order_index, each with `children` = its settings in their order (null
/// for a group without any); settings of a group that does not exist are left out.
zucommon::util::JsonArray OptionSettingGroups(common::dbutil::Session& db);

/// {id, content} of the setting `id` (content "" when unknown).
zucommon::util::JsonObject OptionSettingIdContent(common::dbutil::Session& db, std::string_view id);
/// {id, content} of every setting whose id is listed, in the order the database returns them.
zucommon::util::JsonArray OptionSettingIdContents(common::dbutil::Session& db, const std::vector<std::string>& ids);

/// A column change of a set: the columns to write and their values, in the same order.
struct ColumnValues {
    std::vector<std::string> columns;
    zucommon::util::JsonArray values;  // null writes NULL
    bool empty() const { return columns.empty(); }
};

/// The columns a set writes: with a non-empty `fields` the listed members of `settable` (in the
/// order of `settable`), each taking its member of `data` or NULL when `data` lacks it; with an
/// empty `fields` only the settable columns that `data` holds, so a set never wipes what it was not
/// given.
ColumnValues SetColumns(const zucommon::util::JsonArray& fields, const zucommon::util::JsonObject& data,
                        const std::vector<std::string_view>& settable);

/// How a settable column reads the member a set sends it: as text (a number as its decimal text, a
/// boolean as "true"/"false") or as a whole number, and whether the column takes NULL, which a
/// member that is absent or null writes.
struct SettableColumn {
    enum class Kind { kText, kInteger };
    std::string_view name;
    Kind kind = Kind::kText;
    bool nullable = true;
};

/// SetColumns over `settable`, each value read by its column's reading before any SQL: a list or
/// an object for a text, anything but a whole number for an integer, and an absent or null member
/// for a column that takes no NULL, are refused with Error "无效的<column>参数" (errcode 400); a
/// NUL in a text with the NUL text.
ColumnValues ReadSetColumns(const zucommon::util::JsonArray& fields, const zucommon::util::JsonObject& data,
                            const std::vector<SettableColumn>& settable);

/// UPDATE <table> SET <columns> = ? … WHERE id = ?, the values bound. Returns the rows affected.
int64_t UpdateColumnsById(common::dbutil::Session& db, std::string_view full_table, std::string_view id,
                          const ColumnValues& change);

/// The settable columns of option_setting and their readings.
const std::vector<SettableColumn>& OptionSettingSettable();

}  // namespace services
