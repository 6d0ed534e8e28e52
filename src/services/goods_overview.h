#pragma once

// What the retail and the wholesale overview of one goods share: the display flags a client's
// module gives, the goods card of v_goods with the columns the flags allow, and the figures both
// cards show (the stock of visible places, the all-time wholesale deliveries and returns).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/home_card.h"
#include "services/rpt_runner.h"
#include "services/trend_series.h"
#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace services {

class SizePivot;

struct OverviewFlags {
    bool show_cost = false;
    bool show_supplier = false;
};

/// The flags of `perm_id`: show_cost by its rule show_cost, show_supplier for an administrator or
/// by its rule show_supplier. An empty `perm_id`, or one that is not among `modules` (the
/// overview's own modules), shows neither and reads nothing. Throws DbError.
OverviewFlags GoodsOverviewFlags(common::dbutil::Session& db, std::string_view user_id,
                                 std::string_view perm_id, const std::vector<std::string_view>& modules);

/// {"showCost": …, "showSupplier": …}.
zucommon::util::JsonObject OverviewFlagsExtra(const OverviewFlags& flags);

/// The v_goods card of the goods (purchase_price with show_cost, the supplier with show_supplier);
/// nullopt when v_goods has no such row. Throws DbError.
std::optional<zucommon::util::JsonObject> GoodsOverviewCard(common::dbutil::Session& db,
                                                            std::string_view goods_id,
                                                            const OverviewFlags& flags);

/// Which places the stock figures count.
enum class OverviewStock {
    kVisible,      // every visible warehouse and customer
    kOpenOwnShops  // open visible warehouses and open visible own shops (自营, 专柜)
};

/// Adds warehouse_stock, shop_stock and stock; returns stock. Throws DbError.
int64_t AddOverviewStock(common::dbutil::Session& db, std::string_view goods_id, std::string_view user_id,
                         OverviewStock places, zucommon::util::JsonObject& card);

/// Adds the all-time wholesale figures of customers the user may see (pf_outbound_quantity,
/// pf_outbound_amount, pf_inbound_quantity, pf_inbound_amount, pf_outbound_net_quantity,
/// pf_outbound_net_amount, the net amount as exact decimal text when `net_amount_text`, else a
/// number). Throws DbError.
void AddOverviewWholesale(common::dbutil::Session& db, std::string_view goods_id, std::string_view user_id,
                          bool net_amount_text, zucommon::util::JsonObject& card);

/// The customer-return line and detail tables and their line key of the ERP generation:
/// PuReceiptGoods / PuReceiptDetail on "635", else PuReceiptSSGoods / PuReceiptSSDetail.
struct ReturnTables {
    std::string lines;
    std::string details;
    std::string line_key;
};
ReturnTables CustomerReturnTables();

/// A column of the buyer lists: {field, title, [numeric: true,] fixedWidth: 100}.
RptFieldDef OverviewColumn(std::string_view field, std::string_view title, bool numeric);

/// A buyer list of one goods on the report runner.
struct OverviewListDef {
    std::string api_name;   // the registry name: the path without "/" followed by ".list"
    std::string procedure;  // of the application schema
    const RptFieldMap* columns = nullptr;
    std::vector<std::string> default_items;
    std::vector<zucommon::util::JsonObject> filter_defs;
};

/// OverviewRunnerList: one page of the list. The filter's date_range (with dtype) adds
/// "@date_begin = ?" and "@date_end= ?"; @erp_version goes; a new run's extra gets the layout keys
/// (unless nocolumns) and `total`, the sums of the shown qty and times over the report table; the
/// page that reaches the end drops the report table, whatever custom.rpt_no_drop_when_finished
/// says. The rows come written into the result's body (RptQueryCall::rows_body). Throws what the
/// runner throws and the totals' database error.
RptQueryResult OverviewRunnerList(common::dbutil::Db& db, const zucommon::model::RptQueryInput& in,
                                  const std::string& user_id, const OverviewListDef& def);

/// The period of an overview's `date_range` (absent: none): its day texts ("" for
/// an open bound) and the trend step.
struct OverviewPeriod {
    std::string begin, end;
    std::optional<std::chrono::year_month_day> begin_day, end_day;
    TrendStep step = TrendStep::kYear;
};
/// OverviewPeriodOf: `dtype`, `year`, `month` and the `start` and `end` days (an unreadable one
/// counts as absent) through GetDateRangeByDType.
OverviewPeriod OverviewPeriodOf(const std::optional<zucommon::util::JsonObject>& date_range);

/// Throws Error "<what>中有重复的值: <id>" for an id listed twice, and Error
/// "<what>中的值不能超过100个字节(50个汉字)" (errcode 400) for an id wider than an id table's column.
void CheckDistinctIds(const std::vector<std::string>& ids, std::string_view what);

/// A work table of the pivot with one column id (varchar(100), primary key) holding `ids`.
std::string OverviewIdTable(SizePivot& pivot, const std::vector<std::string>& ids);

/// One kind of bill lines the sales of an overview sum: "from …" with the bill as a, its lines as b,
/// the bill date column, the line price, the join of the size-detail rows as c, and whether the
/// lines count negative (returns).
struct SalesSource {
    std::string from;
    std::string date_column;
    std::string price;
    std::string detail_join;
    bool negative = false;
};

struct OverviewSalesAsk {
    std::vector<SalesSource> sources;
    SqlTerm period_terms;  // " and …" of the period figures, dates left out
    SqlTerm all_terms;     // " and …" of the all-time figures
    OverviewPeriod period;
    bool amount_text = false;  // sales amounts as exact decimal text
};

/// OverviewSales: sales_qty, sales_amount, all_sales_qty, all_sales_amount, sales_trend and
/// sales_detail (colour x size, by colour name and size column) on the transaction `tx`, whose
/// work tables `pivot` drops. The end day counts whole. Throws DbError.
zucommon::util::JsonObject OverviewSales(common::dbutil::Session& tx, SizePivot& pivot,
                                         const OverviewSalesAsk& ask);

}  // namespace services
