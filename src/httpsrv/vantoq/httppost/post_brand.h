#pragma once

// The brands: the ERP dictionary DictBrand with the own rows of brand; the list and the picker
// show only the brands the caller's brand rights grant.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kPermBrand = "brand";
inline constexpr std::string_view kBrandNotFoundText = "品牌信息不存在";
inline constexpr std::string_view kBrandNameEmptyText = "品牌名称不能为空";
inline constexpr std::string_view kBrandExistsText = "品牌已经存在";
inline constexpr std::string_view kBrandCodeExistsText = "品牌编号已经存在";
inline constexpr std::string_view kBrandNameExistsText = "品牌名称已经存在";

Reply BrandList(Request& r);
Reply BrandSome(Request& r);
Reply BrandGet(Request& r);
Reply BrandAdd(Request& r);
Reply BrandSet(Request& r);
Reply BrandDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
