/*
 * Builds and runs the single SELECT behind a picker, from a fixed PickerDef and the client's
 * filter. Field names from the request reach the statement only after ColumnOf finds them in the
 * definition, and unknown ones are skipped; the keyword, row limit and user id are bound as
 * values. The clauses are assembled in pieces, so the argument list has to be kept in step with
 * the order of the `?` marks.
 */
#include "httpsrv/vantoq/httpbase/pickers.h"

#include "common/dbutil/db.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq::httpbase {
namespace {

// The escape character of keyword patterns.
constexpr char kLikeEscape = '!';

// The pointer leads into `def`, so it is good only as long as the definition lives.
const std::string* ColumnOf(const PickerDef& def, std::string_view field) {
    const auto it = def.fields.find(field);
    return it == def.fields.end() ? nullptr : &it->second;
}

}  // namespace

// For example, 50%_a becomes %50!%!_a%, where only the outer percent signs act as wildcards.
std::string KeywordLikePattern(std::string_view keyword) {
    std::string out = "%";
    for (const char c : keyword) {
        if (c == kLikeEscape || c == '%' || c == '_' || c == '[') out += kLikeEscape;
        out += c;
    }
    out += '%';
    return out;
}

common::dbutil::RowSet QuerySomeBase(common::dbutil::Session& db, const zucommon::model::QuerySomeFilter& in,
                                     const PickerDef& def, std::string_view user_id) {
    // Final order: row limit, one pattern per keyword column, user id. A new mark needs its value
    // at the matching place.
    std::vector<common::dbutil::Value> args;

    std::string keyword_condition;
    std::string keyword;
    if (const auto it = in.Filter.find("keywords"); it != in.Filter.end())
        keyword = zucommon::util::CastString(it->value());
    if (!keyword.empty()) {
        const std::string pattern = KeywordLikePattern(keyword);
        const auto& fields =
            in.KeywordsFilterFields.empty() ? def.default_keyword_fields : in.KeywordsFilterFields;
        for (const std::string& field : fields) {
            const std::string* column = ColumnOf(def, field);
            if (column == nullptr) continue;
            if (!keyword_condition.empty()) keyword_condition += " or ";
            // Each column adds one mark and one copy of the pattern in the same pass, which keeps
            // their counts equal.
            keyword_condition += *column + " like ? escape '!'";
            args.emplace_back(pattern);
        }
    }

    const auto& query_fields = in.QueryFields.empty() ? def.default_query_fields : in.QueryFields;
    if (query_fields.empty()) throw zucommon::util::Error(std::string(kMissingOutputFieldsText));
    std::string select_list;
    for (const std::string& field : query_fields) {
        const std::string* column = ColumnOf(def, field);
        if (column == nullptr) continue;
        if (!select_list.empty()) select_list += ',';
        // The field name becomes the column's alias, so the rows come back under the names the
        // client asked for.
        select_list += *column + " " + field;
    }
    // A list of unknown fields would only make malformed SQL.
    if (select_list.empty()) throw zucommon::util::Error(std::string(kMissingOutputFieldsText));

    std::string sql = "select ";
    // The count is bound like every other value; it stands first among the marks.
    if (in.QueryCount > 0) {
        sql += "TOP (?) ";
        args.insert(args.begin(), common::dbutil::Value(static_cast<int64_t>(in.QueryCount)));
    }
    sql += select_list + " from " + def.table;
    std::string extra = def.extra_condition;
    if (!def.user_condition.empty()) {
        // With "a=1 or b=2" and "c=?" this gives "(a=1 or b=2) and (c=?)". The user's mark stands
        // after the keyword marks, hence its value is appended last; extra_condition gets no value
        // bound and so can hold no mark.
        extra = extra.empty() ? def.user_condition : "(" + extra + ") and (" + def.user_condition + ")";
        args.emplace_back(user_id);
    }
    // The extra condition is grouped too, so that an OR inside it cannot widen the keyword search.
    if (!keyword_condition.empty() && !extra.empty()) {
        sql += " where (" + keyword_condition + ") and (" + extra + ")";
    } else if (!keyword_condition.empty()) {
        sql += " where " + keyword_condition;
    } else if (!extra.empty()) {
        sql += " where " + extra;
    }
    // SQL Server then accepts only grouped or aggregated columns, so the column expressions of a
    // grouped picker must fit its group_by.
    if (!def.group_by.empty()) sql += " group by " + def.group_by;

    std::string order;
    if (!in.Orderby.empty()) {
        // A requested sort replaces default_order entirely; -1 sorts descending and other values
        // ascending.
        for (const auto& item : in.Orderby) {
            const std::string* column = ColumnOf(def, item.Field);
            if (column == nullptr) continue;
            if (!order.empty()) order += ',';
            order += *column;
            if (item.Order == -1) order += " desc";
        }
    } else {
        order = def.default_order;
    }
    if (!order.empty()) sql += " order by " + order;

    return common::dbutil::BaseSQLRows2JsonArray(db.Query(sql, std::move(args)));
}

}  // namespace httpsrv::vantoq::httpbase
