#pragma once

// The generic query behind every picker endpoint (`/<object>.some`): the client names the fields
// it wants, optionally a keyword, a sort and a row limit; the endpoint fixes the table, which
// fields exist and the SQL column of each. A package declares a picker as data; its handler is
// one line (httpsrv/vantoq/query_some.h).

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/rowset.h"
#include "zucommon/model/request.h"

namespace common::dbutil {
class Session;
}

namespace httpsrv::vantoq::httpbase {

inline constexpr std::string_view kMissingOutputFieldsText = "缺少输出字段";

/// The fixed parameters of one picker. Every text here is SQL written by the developer; nothing
/// from a request enters the statement as SQL.
struct PickerDef {
    std::string table;                                       // text after FROM (joins allowed)
    std::map<std::string, std::string, std::less<>> fields;  // field name → column expression
    std::vector<std::string> default_keyword_fields;
    std::vector<std::string> default_query_fields;
    std::string group_by;
    std::string default_order;
    std::string extra_condition;  // every row must meet it
    // Every row must meet it too; its one `?` is bound to the calling user's id.
    std::string user_condition = {};
    // A second source chosen by the URL's query parameter `choice_param` (never the body), compared
    // exactly: when it equals `choice_value`, `*chosen` answers instead of this definition.
    std::string choice_param = {};
    std::string choice_value = {};
    const PickerDef* chosen = nullptr;
};

/// The LIKE pattern of a keyword: the keyword between two percent signs, its own %, _, [ and the
/// escape character ! escaped, so that they match themselves (used with ESCAPE '!').
std::string KeywordLikePattern(std::string_view keyword);

/// QuerySomeBase: one SELECT of the query fields (the request's, else the defaults) that have a
/// column, TOP query_count when above 0, where any keyword field contains `filter.keywords` (a
/// bound value) and the extra condition holds (and the user condition for `user_id`), grouped
/// and ordered. Throws Error "缺少输出字段" when no query field has a column, and the database's
/// errors.
common::dbutil::RowSet QuerySomeBase(common::dbutil::Session& db, const zucommon::model::QuerySomeFilter& in,
                                     const PickerDef& def, std::string_view user_id = {});

}  // namespace httpsrv::vantoq::httpbase
