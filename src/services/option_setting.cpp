/*
 * Reads option settings by id as text, flag or number, lists them by group, and turns a partial
 * update request into an update statement. On the update side, ReadSetColumns picks the columns
 * through SetColumns and checks their values. UpdateColumnsById takes a ColumnValues of the same
 * shape and binds each value through BindJson. No state is kept between calls apart from one
 * constant column list.
 */
#include "services/option_setting.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/record.h"
#include "dbmodel/settings.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/text.h"

namespace services {

namespace dbutil = common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

namespace {

// A loosely typed value of a request's `data` as it is bound to its column. Decoded JSON numbers
// are doubles; whole ones go as integers so that a text column stores "58", not "58.0" or "5.8e1".
dbutil::Value BindJson(const Json& value) {
    switch (value.kind()) {
        case boost::json::kind::null:
            return dbutil::Value();
        case boost::json::kind::bool_:
            return dbutil::Value(value.get_bool());
        case boost::json::kind::int64:
            return dbutil::Value(value.get_int64());
        case boost::json::kind::uint64:
            return dbutil::Value(value.get_uint64());
        case boost::json::kind::double_: {
            const double d = value.get_double();
            // The range test has to come before the cast, as converting a double outside the int64
            // range is undefined. Below 9.0e15 doubles still represent each whole number exactly.
            // So 58.0 is bound as 58, while 2.5, NaN and infinity fail the test and stay doubles.
            if (std::trunc(d) == d && std::fabs(d) < 9.0e15) return dbutil::Value(static_cast<int64_t>(d));
            return dbutil::Value(d);
        }
        case boost::json::kind::string:
            return dbutil::Value(std::string(value.get_string()));
        default:  // a list or object goes as its JSON text
            return dbutil::Value(zucommon::util::ToJson(value));
    }
}

}  // namespace

std::string GetOptionSettingContent(dbutil::Session& db, std::string_view id) {
    const dbutil::Rows rows =
        db.Query("select id, content from " + dbutil::FullTableName("option_setting") + " where id = ?", id);
    // An unknown id gives the same empty text as a setting whose content is empty; callers can't
    // tell the two apart.
    if (rows.empty()) return {};
    return rows[0].Text("content");
}

bool GetOptionSettingContentBool(dbutil::Session& db, std::string_view id) {
    return ContentBool(GetOptionSettingContent(db, id));
}

int64_t GetOptionSettingContentInt(dbutil::Session& db, std::string_view id) {
    return ContentInt(GetOptionSettingContent(db, id));
}

// Wraps the content as a JSON string, so the cast interprets text such as "1" rather than a JSON
// number or boolean. Content that was read earlier can be converted here without another query.
bool ContentBool(std::string_view content) {
    return zucommon::util::CastBool(Json(content));
}

int64_t ContentInt(std::string_view content) {
    return zucommon::util::CastInt64(Json(content));
}

// Fetches groups and settings with one query each and joins them in memory. Settings arrive sorted
// by order_index and are appended in that order, so the children of each group are sorted too. A
// setting whose group_id matches no group is left out.
JsonArray OptionSettingGroups(dbutil::Session& db) {
    auto groups = dbutil::Find<dbmodel::OptionSettingGroup>(db, "1=1 order by order_index");
    JsonArray out;
    if (groups.empty()) return out;
    auto settings = dbutil::Find<dbmodel::OptionSetting>(db, "1=1 order by order_index");
    for (auto& setting : settings) {
        for (auto& group : groups) {
            if (group.id == setting.group_id) {
                // The setting is moved from here, so the break is required as well as quicker:
                // another comparison would read its group_id after the move.
                group.children.push_back(std::move(setting));
                break;
            }
        }
    }
    out.reserve(groups.size());
    for (const auto& group : groups)
        out.emplace_back(group.ToJson());
    return out;
}

JsonObject OptionSettingIdContent(dbutil::Session& db, std::string_view id) {
    JsonObject out;
    out["id"] = id;
    out["content"] = GetOptionSettingContent(db, id);
    return out;
}

JsonArray OptionSettingIdContents(dbutil::Session& db, const std::vector<std::string>& ids) {
    // An empty list would produce "in ()", which is not valid SQL.
    if (ids.empty()) return {};
    std::string marks;
    std::vector<dbutil::Value> args;
    for (const auto& id : ids) {
        marks += marks.empty() ? "?" : ",?";
        args.emplace_back(id);
    }
    // The result follows the database's row order, not the order of ids. An unknown id yields no
    // item, and an id passed twice still matches its row once, so callers should match on "id"
    // rather than on position.
    const dbutil::Rows rows = db.Query(
        "select id, content from " + dbutil::FullTableName("option_setting") + " where id in (" + marks + ")",
        std::move(args));
    JsonArray out;
    out.reserve(rows.size());
    for (const auto row : rows) {
        JsonObject item;
        item["id"] = row.Text("id");
        item["content"] = row.Text("content");
        out.emplace_back(std::move(item));
    }
    return out;
}

// Walks the settable list rather than the request, so the result follows that list's order, a
// repeated field counts once and an unknown name is ignored. With an empty fields list, the keys
// present in data decide. Otherwise fields alone decides: fields ["content", "x"] with empty data
// gives the column content with a null value.
ColumnValues SetColumns(const JsonArray& fields, const JsonObject& data,
                        const std::vector<std::string_view>& settable) {
    ColumnValues change;
    for (const std::string_view column : settable) {
        bool chosen = false;
        if (fields.empty()) {
            chosen = data.contains(column);
        } else {
            for (const Json& field : fields) {
                if (field.is_string() && field.get_string() == column) {
                    chosen = true;
                    break;
                }
            }
        }
        if (!chosen) continue;
        change.columns.emplace_back(column);
        const auto it = data.find(column);
        change.values.push_back(it == data.end() ? Json() : it->value());
    }
    return change;
}

// The change must hold at least one column, since "set" with nothing after it is not valid SQL.
// Column names are quoted here, but full_table enters the text as given. The id is bound last to
// match its place in the where clause, hence the one extra slot reserved.
int64_t UpdateColumnsById(dbutil::Session& db, std::string_view full_table, std::string_view id,
                          const ColumnValues& change) {
    std::string sql = "update " + std::string(full_table) + " set ";
    std::vector<dbutil::Value> args;
    args.reserve(change.columns.size() + 1);
    for (size_t i = 0; i < change.columns.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += dbutil::QuoteIdent(change.columns[i]) + " = ?";
        args.push_back(BindJson(change.values[i]));
    }
    sql += " where id = ?";
    args.emplace_back(id);
    return db.Exec(sql, std::move(args));
}

// Checks and converts the values that SetColumns picked, replacing each in place. An error on one
// column leaves by exception, so the caller gets either a complete change or none.
ColumnValues ReadSetColumns(const JsonArray& fields, const JsonObject& data,
                            const std::vector<SettableColumn>& settable) {
    std::vector<std::string_view> names;
    names.reserve(settable.size());
    for (const SettableColumn& c : settable)
        names.push_back(c.name);
    ColumnValues change = SetColumns(fields, data, names);
    for (size_t i = 0; i < change.columns.size(); ++i) {
        const std::string& key = change.columns[i];
        // The search always finds its entry, because SetColumns takes its names from this same
        // list; that is why the result is used without an end check.
        const auto column = std::find_if(settable.begin(), settable.end(),
                                         [&](const SettableColumn& c) { return c.name == key; });
        Json& value = change.values[i];
        const Json* sent = value.is_null() ? nullptr : &value;
        // Whitespace alone counts as no value for an integer column: " " becomes null if the
        // column is nullable and a 400 error if not. A text column passes the same string on to
        // ClientText.
        const bool blank =
            sent != nullptr && sent->is_string() && zucommon::util::TrimSpace(sent->get_string()).empty();
        if (sent == nullptr || (column->kind == SettableColumn::Kind::kInteger && blank)) {
            // The column keeps a value always: NULL would only reach the database's refusal.
            if (!column->nullable) throw zucommon::util::Error(zucommon::util::InvalidParamText(key), 400);
            value = nullptr;
        } else if (column->kind == SettableColumn::Kind::kText) {
            value = zucommon::util::ClientText(key, sent);
        } else {
            value = zucommon::util::ClientInt(key, sent);
        }
    }
    return change;
}

// Lists content alone, so a request that names another column, such as id, has it skipped by
// SetColumns.
const std::vector<SettableColumn>& OptionSettingSettable() {
    static const std::vector<SettableColumn> columns = {{"content"}};
    return columns;
}

}  // namespace services
