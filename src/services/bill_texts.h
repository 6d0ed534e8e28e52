#pragma once

// Texts every goods bill answers alike. The texts of one kind (not found, already audited) stand
// in its entry of the bill-kind table (bill_kind.cpp).

#include <string_view>

namespace services {

/// A `.state` request that asks to take an audit back: the bills are taken back through
/// un-audit applications instead.
inline constexpr std::string_view kNoUnaudit = "未实现反审核功能";
/// A `.state` request with a state other than 0 or 1.
inline constexpr std::string_view kInvalidState = "无效的state参数";
/// The read and print of a bill that is not there.
inline constexpr std::string_view kBillNotFound = "单据信息不存在";

}  // namespace services
