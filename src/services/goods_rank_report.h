#pragma once

// What the goods rankings (retail and wholesale) share: the ranking card over the user's allowed
// ids, the goods entry period as a second date range, and the form items of the rule, the row
// limit and the two periods.

#include <string>
#include <string_view>
#include <vector>

#include "services/report_def.h"

namespace services {

/// What sets one ranking's card apart.
struct GoodsRankCardOpts {
    std::vector<std::string> extra_rows;  // rows after the market days, as widget texts
    std::string stock_button;             // the first button of the card's foot, a TextButton text
};

/// The ranking card: rank, goods, picture and prices, the supplier row (only with supplier_abbrev
/// allowed), the figures, the profit row (only with gross_profit allowed), the market and entry days
/// and two buttons (`stock_button` and the purchase details).
std::string GoodsRankCard(const std::vector<std::string>& allowed, const GoodsRankCardOpts& opts);

/// A Text widget, with `style` (a JSON object text) when given.
std::string CardText(std::string_view text, std::string_view style = {});
/// A Row of a Text and an AutoSizeText, each Expanded.
std::string CardTextAndAutoSize(std::string_view left, std::string_view right);

/// @goods_input_date_begin/@goods_input_date_end from filter.goods_input_date_range (current
/// range), none without it or its dtype.
void GoodsInputDateArgs(const ReportRunFor& run, std::vector<RptProcArg>& args);

/// allowSorting false on the first page, with nocolumns too.
void NoSortingOnFirstPage(ReportRunFor& run);

/// The base items of a ranking form: goods_name, the bill period labelled `date_label`, the rule
/// menu, the row limit menu and the goods entry period.
std::vector<zucommon::model::WidgetItem> GoodsRankBaseItems(std::string_view date_label);

/// The ranking columns, in their table order, with `extra` inserted before goods_created_at.
std::vector<RptFieldDef> GoodsRankColumns(const std::vector<RptFieldDef>& extra);

}  // namespace services
