#pragma once

// The account statement lists (customer, supplier, customer within a company): entries of the
// first-generation list mode that need only a session. A statement declares its procedure, its
// columns and its filters; the first reply of a run asked `for_app` adds the statement's own
// `total` object, which its handler works out over the run's report table.
//
//   Reply PayableCheckList(Request& r) { return StatementListReply(r, List(), SupplierTotal); }

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/list_def.h"
#include "services/statement_pdf.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace common::dbutil {
class Session;
}

namespace httpsrv::vantoq {

/// What a statement list is made of.
struct StatementListSpec {
    std::string api_name;
    std::string procedure;
    std::string_view columns_json;  // [{field, title}] in default order
    // The party and the days of the statement: a day is read as a day before any SQL.
    std::vector<services::FilterDecl> filters;
    std::vector<std::string> page_columns;  // of the procedure's page, rptid and ordidx among them
    // Arguments right after the five base ones, on every page.
    std::vector<services::RptProcArg> (*lead_args)(const services::ListArgsFor&) = nullptr;
    // Arguments of a new run after @orderby; it also refuses a new run without its party.
    std::vector<services::RptProcArg> (*new_run_args)(const services::ListArgsFor&) = nullptr;
};
services::ListDef StatementListDef(const StatementListSpec& spec);

/// The `total` of a new run: (database, request, the run's report table).
using StatementTotal = zucommon::util::JsonObject (*)(common::dbutil::Session&,
                                                      const zucommon::model::RptQueryInput&,
                                                      const std::string&);
/// Runs the statement list and, on a new run whose `extra.for_app` reads as true, adds `total`.
Reply StatementListReply(Request& r, const services::ListDef& def, StatementTotal total);

/// Throws Error `missing_text` when the filter's `key` is absent or reads as empty text.
void RequireFilterText(const zucommon::model::RptQueryInput& in, std::string_view key,
                       std::string_view missing_text);
/// The filter's `key` as text ("" when absent).
std::string FilterText(const zucommon::model::RptQueryInput& in, std::string_view key);
/// The filter's `key` read loosely as a date, `days_back` days earlier, as "YYYY-MM-DD"; nothing
/// when the key is absent or null. A text that is no date counts as the zero date (0001-01-01).
std::optional<std::string> FilterDay(const zucommon::model::RptQueryInput& in, std::string_view key,
                                     int days_back);

/// A statement file request after its defaults: the party, the period (begin "1900-01-01" and
/// end today when empty), the variant and the footer's maker text (" 制单人:" + the user's name).
struct StatementFileRequest {
    std::string party_id;
    std::string begin_date;
    std::string end_date;
    int64_t data_type = 0;
    std::string maker;
};
/// A statement file request as its body binds: `data_type` a whole number (0 when absent),
/// `file_type` a text (taken, without effect) and, in `filter`, the party (`customer_id` or
/// `supplier_id`, required) as a text and `date_begin` and `date_end` as days. A member of
/// another kind is refused with "无效的<key>参数", a missing party with "缺少<key>参数" (400).
struct StatementFileBody {
    int64_t data_type = 0;
    std::string file_type;
    std::string party_id;
    std::string begin_date;
    std::string end_date;
};
struct CustomerStatementFileBody : StatementFileBody {};
struct SupplierStatementFileBody : StatementFileBody {};
void BindRecord(const zucommon::util::Json& value, CustomerStatementFileBody& out);
void BindRecord(const zucommon::util::Json& value, SupplierStatementFileBody& out);
/// The request of a bound body after its defaults and the maker's name. A party or date that holds
/// a path separator or ".." is refused with errcode 400 "无效的请求".
StatementFileRequest StatementFileFor(Request& r, const StatementFileBody& body);
/// Whether the request names one of the three variants (0, 1, 2): any other writes no file and
/// is answered with success and `data` null.
bool StatementFileWanted(const StatementFileRequest& in);
/// The readable name of a statement file: "<party>_<corp_abbrev><title word><begin>至<end>.pdf",
/// the dates without dashes.
std::string StatementFileName(const StatementFileRequest& in, std::string_view title_word);
/// The reply of a written statement: {file_name, http_web_url}.
Reply StatementFileReply(const services::StatementFile& file);

/// The display hint of one bill kind of a statement.
struct StatementKindUi {
    std::string_view kind;
    std::string_view route_name;
    std::string_view tag_color;
};
/// {kind: {route_name, tag_color, tag_text_color}} in the given order.
zucommon::util::JsonObject StatementUi(std::span<const StatementKindUi> kinds);

}  // namespace httpsrv::vantoq
