/*
 * Declares the request handlers for company records and the texts they answer with when a company
 * is missing or still in use.
 */
#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::basic {

inline constexpr std::string_view kCompanyNotFoundText = "公司信息不存在";
// Refuses a delete; a refused change of code has its own text below.
inline constexpr std::string_view kCompanyInUseText = "公司已经被仓库使用，不能被删除";
inline constexpr std::string_view kCompanyRenamedInUseText = "公司已经被使用，不能修改公司编号";

Reply CompanyList(Request& r);
Reply CompanyGet(Request& r);
Reply CompanyAdd(Request& r);
Reply CompanySet(Request& r);
Reply CompanyDel(Request& r);
Reply CompanyV2List(Request& r);
Reply CompanyUIV2Get(Request& r);
Reply CompanyV2Output(Request& r);
Reply CompanyDetailUIV2Get(Request& r);

}  // namespace httpsrv::vantoq::httppost::basic
