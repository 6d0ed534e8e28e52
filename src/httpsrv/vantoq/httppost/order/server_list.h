#pragma once

// The server-driven lists of this package (the sale order list and the order-tracking report):
// the list over the report runner with the client's column choice, footer totals and the drop of
// a finished report; the filter form with the items the client already holds left out; the
// footer widget of the row UI.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "httpsrv/vantoq/filter_form.h"
#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/list_def.h"
#include "zucommon/model/request.h"
#include "zucommon/model/ui.h"

namespace httpsrv::vantoq::httppost::order {

/// Column id → footer title (empty: the column's title).
using SumFields = std::map<std::string, std::string, std::less<>>;

/// The definition of a server-driven list: the client chooses its output items among `allowed`
/// (the columns this user may see; none chosen: all of them), the report carries only those; a
/// new run has the grid keys (no sorting) and, with rows, the footer sums of `sums` and rptcount;
/// the report goes as soon as it is read to its end. The handler adds `args`.
services::ListDef ServerListDef(std::string api_name, std::string procedure,
                                const services::RptFieldMap& columns, const std::vector<std::string>& allowed,
                                std::vector<services::FilterDecl> filters, const SumFields& sums,
                                int fixed_left, int fixed_left_sm);

/// The procedure arguments `begin_arg` and `end_arg` ("@bill_begin") of filter.date_range
/// {dtype, year, month, start, end}; none for an unset period.
std::vector<services::RptProcArg> DateRangeArgs(const zucommon::model::RptQueryInput& in,
                                                std::string_view begin_arg, std::string_view end_arg);
/// The filter without its own `begin_key` / `end_key` where the date range gives that bound: the
/// range's DateRangeArgs fill those parameters, which must not be named twice.
void DropRangeBoundDays(zucommon::model::RptQueryInput& in, std::string_view begin_key,
                        std::string_view end_key);

/// The footer widget text: the record count, then one entry per `outitems` id that is a sum field.
std::string FooterWidget(const services::RptFieldMap& columns, const SumFields& sums,
                         const std::vector<std::string>& outitems);

/// The query parameter `outitems`, unescaped and split at ","; errcode 400 when it does not
/// unescape.
std::vector<std::string> OutitemsParam(Request& r);

/// A column definition with the common keys.
services::RptFieldDef ColumnDef(std::string_view id, std::string_view title, int width);
/// The quantity and amount form: numeric, negative values in the error colour, primary value colour.
services::RptFieldDef FigureDef(std::string_view id, std::string_view title, int width);

/// A picker of the filter forms.
zucommon::model::FilterWidget Picker(std::string_view id, std::string_view name, std::string_view query_api,
                                     bool auto_query, bool add_ev_when_ek, bool ev,
                                     std::vector<std::string> display_fields = {});
/// The order type picker (订货类型: 期货, 补货).
zucommon::model::FilterWidget OrderTypesPicker();
/// Appends the customer region, province and city pickers.
void AddPlacePickers(std::vector<zucommon::model::FilterWidget>& pickers);
/// Appends the goods brand, category, year and season pickers.
void AddGoodsBasePickers(std::vector<zucommon::model::FilterWidget>& pickers);
/// A filter item of the "base" group.
zucommon::model::WidgetItem Item(std::string_view id, std::string_view type, std::string_view label,
                                 bool clearable, bool hide_when_select = false);
/// The menu items {"-1","全部"}, {"0",zero}, {"1",one}.
std::vector<zucommon::util::JsonObject> StateMenu(std::string_view zero, std::string_view one);

}  // namespace httpsrv::vantoq::httppost::order
