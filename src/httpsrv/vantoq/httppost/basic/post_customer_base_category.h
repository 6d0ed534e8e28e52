#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::basic {

inline constexpr std::string_view kCategoryNotFoundText = "客户分类信息不存在";
inline constexpr std::string_view kTagNotFoundText = "客户标签信息不存在";

// The customer categories and the customer tags: one kind of entry of the application's own
// tables, under two names.
Reply CustomerBaseCategoryList(Request& r);
Reply CustomerBaseCategoryGet(Request& r);
Reply CustomerBaseCategoryAdd(Request& r);
Reply CustomerBaseCategorySet(Request& r);
Reply CustomerBaseCategoryDel(Request& r);
Reply CustomerBaseCategorySome(Request& r);

Reply CustomerBaseTagList(Request& r);
Reply CustomerBaseTagGet(Request& r);
Reply CustomerBaseTagAdd(Request& r);
Reply CustomerBaseTagSet(Request& r);
Reply CustomerBaseTagDel(Request& r);
Reply CustomerBaseTagSome(Request& r);

}  // namespace httpsrv::vantoq::httppost::basic
