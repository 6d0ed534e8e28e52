#pragma once

// Small ERP lookups that many handlers share: the goods price column of a customer, the pay ways
// (of the ERP dictionary, or used on receipts and fee bills), the per-pay-way columns of a report
// table, and the required-field settings of goods and customers. Every function throws the
// database's error unchanged (common::dbutil::DbError).

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace services {

// ValidateSetting.ModuleID of the records whose required fields are checked.
inline constexpr std::string_view kValidateModuleGoods = "Agoods";
inline constexpr std::string_view kValidateModuleCustomer = "AgentCustomer";

/// One required-field setting: the lower-cased field name and the message to show.
struct vrStruct {
    std::string FieldName;
    std::string Message;
};

/// GetGoodsUnitPriceFieldBase: the Goods price column for the customer's price type in `column`
/// ("BalancePriceType" or "DpPriceType"; any other name is refused with zucommon::util::Error):
/// "吊牌价2" … "吊牌价12" give "DpPrice2" … "DpPrice12", anything else "UnitPrice"; "" when there is
/// no such customer.
std::string GetGoodsUnitPriceFieldBase(common::dbutil::Session& db, std::string_view customer_id,
                                       std::string_view column);

/// GetGoodsUnitPriceFieldByBatchForV: the price field of goods rows for the customer's settlement
/// price type: "unit_price2" … "unit_price12", else "unit_price".
std::string GetGoodsUnitPriceFieldByBatchForV(common::dbutil::Session& db, std::string_view customer_id);

/// GetPaywayList: the distinct pay ways of DictPayway, trailing blanks removed.
std::vector<std::string> GetPaywayList(common::dbutil::Session& db);

/// GetFactPaywayList: the distinct pay ways used on receipts (Payment.payment) and fee bills
/// (Charges.item), trailing blanks removed, blank ones left out.
std::vector<std::string> GetFactPaywayList(common::dbutil::Session& db);

/// The report column of a pay way: "_m_" + pay way + "_m_", lower case.
std::string PaywayColumnName(std::string_view payway);

/// GetFactVertFieldListFromRpt: the per-pay-way column names of a report table, lower case.
std::vector<std::string> GetFactVertFieldListFromRpt(common::dbutil::Session& db, std::string_view table);

/// MorvayValidateRequiredFields: refuses (zucommon::util::Error) the first field that the module's
/// ValidateSetting marks required, that is among `fields` (ERP field names written) and that
/// `key_of_field` (lower-cased ERP field name → request key) maps, whose value in `data` is empty
/// once blanks are trimmed: with the setting's Message, else "必须填写" + the request key. Passes
/// without a query for an empty field list and on ERP "635" and "820".
void MorvayValidateRequiredFields(common::dbutil::Session& db, std::string_view module_id,
                                  const std::vector<std::string>& fields,
                                  const std::map<std::string, std::string, std::less<>>& key_of_field,
                                  const zucommon::util::JsonObject& data);

}  // namespace services
