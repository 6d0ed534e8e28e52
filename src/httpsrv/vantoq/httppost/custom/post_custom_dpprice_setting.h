#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::custom {

inline constexpr std::string_view kPermCustomDppriceSetting = "custom_dpprice_setting";
inline constexpr std::string_view kDptypeEmpty = "吊牌价类型不能为空";
inline constexpr std::string_view kDppriceRuleRepeated = "不能重复设置规则";
inline constexpr std::string_view kDppriceRuleNotFound = "吊牌价设置信息不存在";
inline constexpr std::string_view kTailNumNotDigits = "尾数只能是数字";

/// /vantoq/custom_dpprice_setting.list: the tag-price rules, paged through the report cache.
Reply CustomDppriceSettingList(Request& r);
/// /vantoq/custom_dpprice_setting_ui.get: the list's UI descriptor; delete actions with rule del.
Reply CustomDppriceSettingUIGet(Request& r);
/// /vantoq/custom_dpprice_setting_detail_ui.get: the fixed detail-form descriptor.
Reply CustomDppriceSettingDetailUIGet(Request& r);
/// /vantoq/custom_dpprice_setting.get: one rule.
Reply CustomDppriceSettingGet(Request& r);
/// /vantoq/custom_dpprice_setting.add: a new rule (rule add).
Reply CustomDppriceSettingAdd(Request& r);
/// /vantoq/custom_dpprice_setting.set: changes the given columns of a rule (rule set).
Reply CustomDppriceSettingSet(Request& r);
/// /vantoq/custom_dpprice_setting.del: removes a rule (rule del).
Reply CustomDppriceSettingDel(Request& r);

}  // namespace httpsrv::vantoq::httppost::custom
