#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// Suppliers: the ERP Supply row with the own supplier row, read through v_supplier.
namespace httpsrv::vantoq::httppost::basic {

inline constexpr std::string_view kPermSupplier = "supplier";
inline constexpr std::string_view kSupplierNotFoundText = "供应商信息不存在";
inline constexpr std::string_view kSupplierInUseText = "供应商已经被使用，不能被删除";
inline constexpr std::string_view kSupplierRenamedInUseText = "供应商已经被使用，不能修改供应商编号";

/// Pages through the suppliers; a select shows the option's columns and only the user's suppliers.
Reply SupplierList(Request& r);
/// One supplier by code or id, with its attachments and, with the right, its payable balance.
Reply SupplierGet(Request& r);
/// The suppliers the user may see, as {id, name}.
Reply SupplierSome(Request& r);
/// The bank-account form of uiconfig/supplier.bank.ui.json rendered over the supplier's account.
Reply SupplierBankUi(Request& r);
/// New supplier (code given or made from the serial options) with its own row.
Reply SupplierAdd(Request& r);
/// Changes a supplier; a new code takes its own row and attachments along.
Reply SupplierSet(Request& r);
/// Deletes a supplier that no bill names, with its own row and attachment rows.
Reply SupplierDel(Request& r);
/// Enables or disables a supplier.
Reply SupplierState(Request& r);

}  // namespace httpsrv::vantoq::httppost::basic
