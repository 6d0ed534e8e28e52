#pragma once

// What the common endpoints serve apart from any request: the bill pages a copied bill can
// be opened in, and the ERP's required fields under the names of the client's forms.

#include <string>
#include <string_view>
#include <vector>

namespace common::dbutil {
class Rows;
class Session;
}  // namespace common::dbutil

namespace httpsrv::vantoq::httppost::common {

inline constexpr std::string_view kNotImplementedText = "未实现";

/// The app ids of the 17 bill pages a copied bill can be opened in, in order.
const std::vector<std::string_view>& CopyBillTargets();

/// The copy targets the user may use: every one in app_tree for an administrator (id, name
/// without "开单", routeName), else those whose perm id carries rule `add` in an active role of
/// the user (order_index first). Ordered by order_index. Throws DbError.
::common::dbutil::Rows CopyBillRows(::common::dbutil::Session& db, std::string_view user_id);

/// The ERP module that keeps the required fields of a client form ("goods" → "Agoods"); empty
/// for an app id without one.
std::string_view RequiredFieldsModule(std::string_view app_id);

/// The client's name of an ERP field (lower case) on the form of `app_id`; empty when the form's
/// map lacks it.
std::string_view RequiredFieldClientName(std::string_view app_id, std::string_view erp_field);

/// The client names of the fields ValidateSetting marks as required for the form, in the order
/// read; fields the map lacks are left out. Throws Error "未实现" for an app id without a module
/// (before any statement), and DbError.
std::vector<std::string> RequiredFieldNames(::common::dbutil::Session& db, std::string_view app_id);

}  // namespace httpsrv::vantoq::httppost::common
