#pragma once

// The ERP's own per-user rights that the server honours: how many days back a user may look at
// bills, which warehouses a user may use and whether a user is a super user; and the period words
// (`date_type`) of bill lists and reports as begin and end dates within the look-back limit. The
// user is the ERP's user number (the logged-in user's id).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zucommon/util/cast.h"
#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace services {

inline constexpr std::string_view kInvalidDateTypeText = "无效的date_type参数";
/// The warehouse number that grants every warehouse.
inline constexpr std::string_view kAllWarehouses = "全部";

/// GetFindBillDays: FindBillDays of the user's [Right] row; no row or a negative value reads 0
/// (no limit). Throws DbError.
int64_t GetFindBillDays(common::dbutil::Session& db, std::string_view user_no);

/// GetStartDateByFindBillDays: the earliest day the user may see: 1900-01-01 00:00 local without a
/// limit, else today 00:00 local minus that many days. Throws DbError.
zucommon::util::CastTime GetStartDateByFindBillDays(common::dbutil::Session& db, std::string_view user_no);

/// ReadFilterDays: every member of a list or report filter that `defs` declare as a day
/// (`param_type` "date", under the definition's `key`, else its `param`) read by the date reader
/// and written back in the normal form "yyyy-mm-dd"; a blank one is taken out. Throws Error
/// "无效的日期格式: <key>" (400). Members the definitions do not declare as days are left as sent
/// (the "custom" period's begin_date and end_date are read loosely by the period rule), and so are
/// the members `leave` names (the bounds a period rule writes, which it reads itself where it
/// keeps the client's).
void ReadFilterDays(zucommon::util::JsonObject& filter, const std::vector<zucommon::util::JsonObject>& defs,
                    const std::vector<std::string>& leave = {});

/// GetDateRange: the begin and end day (yyyy-mm-dd, possibly empty) of a period word: "" or "all",
/// "today", "yesterday", "7days", "week", "month", "year", "custom" (with begin_date and end_date).
/// The begin never lies before the earliest day the user may see. Throws Error
/// "无效的date_type参数" for any other word (before the database is read) and DbError.
std::pair<std::string, std::string> GetDateRange(std::string_view date_type, std::string_view begin_date,
                                                 std::string_view end_date, common::dbutil::Session& db,
                                                 std::string_view user_no);

/// A period word resolved against today (the server's local day): the period's first and last day
/// (zero where it is open), whether the word means no period ("" and "all"), and the previous period
/// of the same length that the comparison reports set beside it (zero for no period).
struct Period {
    zucommon::util::CastTime begin, end;
    zucommon::util::CastTime previous_begin, previous_end;
    bool all = false;
};

/// ResolvePeriod: "" or "all", "today", "yesterday", "7days", "week", "month", "year", "custom"
/// (begin_date and end_date read leniently; an unreadable one is open). The previous period is the
/// day before for a day, the seven days before "7days", the whole week, month or year before for
/// those words, and as many days as a custom period ending on the day before it. Throws Error
/// "无效的date_type参数" for any other word.
Period ResolvePeriod(std::string_view date_type, std::string_view begin_date, std::string_view end_date);

/// The same day one year earlier (29 February becomes 1 March); the zero time stays zero.
zucommon::util::CastTime OneYearBack(const zucommon::util::CastTime& t);

/// yyyy-mm-dd of `t`, or empty when `t` is not after 1900-01-01.
std::string PeriodDay(const zucommon::util::CastTime& t);

/// What a period word does to the bounds a client put into the filter beside it.
enum class ClientBounds {
    // The period's begin is always written (at least the earliest day the user may see); its end
    // is written when the period has one. A bound the period writes replaces the client's, which
    // is not read; the end the client sent stays where the period has none ("" and "all", a custom
    // end that does not read), read as a day.
    kOpenEndKept,
    // The period's bounds replace the client's whether the period sets them or not: neither bound
    // the client sent is read or passed on.
    kReplaced,
};

/// The rule in words, as the walks print it beside a bound the rule replaces.
std::string_view ClientBoundsText(ClientBounds rule);

/// Writes the period `begin` .. `end` (either empty: the period has none) under `begin_key` and
/// `end_key` as `rule` says. A kept client bound is read as a day and written in its normal form
/// (left out when empty); Error "无效的日期格式: <key>" (400) when it does not read. A
/// services::ListFilterTrace of the thread notes each key the rule replaces.
void SetPeriodBounds(zucommon::util::JsonObject& filter, std::string_view begin_key, std::string_view end_key,
                     const std::string& begin, const std::string& end, ClientBounds rule);

/// The period rule of the bill lists: GetDateRange over the filter's `date_type`, `begin_date`
/// and `end_date`, written as `bill_begin` and `bill_end` by SetPeriodBounds.
void ApplyBillDateRange(zucommon::util::JsonObject& filter, common::dbutil::Session& db,
                        std::string_view user_no, ClientBounds rule = ClientBounds::kOpenEndKept);

/// The period rule of the paged reports: GetDateRange over the filter's `date_type`, `begin_date`
/// and `end_date`, written as `billdate_begin` (always, at least the earliest day the user may see)
/// and `billdate_end` by SetPeriodBounds (kOpenEndKept).
void ApplyReportDateRange(zucommon::util::JsonObject& filter, common::dbutil::Session& db,
                          std::string_view user_no);

/// ApplyReportDateRange with the comparison periods of the shop analyses: `billdate_shangqi_begin`
/// and `billdate_shangqi_end` (the previous period of the unlimited begin) and
/// `billdate_tongqi_begin` and `billdate_tongqi_end` (the limited period a year earlier), each only
/// when it is after 1900-01-01; "" and "all" write billdate_begin alone.
void ApplyReportDateRangeCompared(zucommon::util::JsonObject& filter, common::dbutil::Session& db,
                                  std::string_view user_no);

/// The period rule of the member summary: GetDateRange written back as `begin_date` and `end_date`
/// by SetPeriodBounds (kOpenEndKept).
void ApplyReportBeginEndRange(zucommon::util::JsonObject& filter, common::dbutil::Session& db,
                              std::string_view user_no);

/// HasWarehouseRight: RightWare holds a row of the user for the warehouse or for 全部. Throws DbError.
bool HasWarehouseRight(common::dbutil::Session& db, std::string_view user_no, std::string_view warehouse_no);

/// HasShopRight: RightCust holds a row of the user for the shop or for 全部. Throws DbError.
bool HasShopRight(common::dbutil::Session& db, std::string_view user_no, std::string_view customer_id);

/// UserIsSuperPower: SuperPower of the user's [Right] row; false without a row. Throws DbError.
bool UserIsSuperPower(common::dbutil::Session& db, std::string_view user_no);

}  // namespace services
