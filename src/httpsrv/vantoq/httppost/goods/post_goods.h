/*
 * Declares the goods handlers together with the names and message texts they share. GoodsList is
 * defined in post_goods_list.cpp and the other handlers in post_goods.cpp; each takes a request
 * and returns its reply, or throws an Error with one of the texts below.
 */
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::goods {

/// The permission module of the goods archive and its price rules.
inline constexpr std::string_view kPermGoods = "goods";

// Not found, supplier mismatch and missing place come from the reads in post_goods.cpp.
inline constexpr std::string_view kGoodsNotFoundText = "货品信息不存在";
inline constexpr std::string_view kGoodsSupplierMismatchText = "货品供应商和当前供应商不匹配";
inline constexpr std::string_view kGoodsStockNeedsPlaceText = "查看库存需要仓库或店铺参数";
inline constexpr std::string_view kGoodsColorsEmptyText = "颜色不能为空";
inline constexpr std::string_view kGoodsSizesEmptyText = "尺码不能为空";
inline constexpr std::string_view kGoodsNameEmptyText = "品名不能为空";
inline constexpr std::string_view kGoodsSizeGroupEmptyText = "货品尺码组不能为空";
inline constexpr std::string_view kGoodsCodeEmptyText = "货号不能为空";
inline constexpr std::string_view kGoodsCodeExistsText = "货号已经存在";
inline constexpr std::string_view kGoodsMnemonicExistsText = "助记码已经存在";
inline constexpr std::string_view kGoodsRuleUnsupportedText = "当前ERP版本不支持此功能";
inline constexpr std::string_view kGoodsUsedSizeGroupText = "货品已经被使用，不能修改尺码组";
// GoodsDel throws this both before and inside its transaction.
inline constexpr std::string_view kGoodsUsedDeleteText = "货品已经被使用，不能被删除";
inline constexpr std::string_view kGoodsUsedRenameText = "货品已经被使用，不能修改货号";
// The module name under which GoodsDel writes its log entry.
inline constexpr std::string_view kGoodsLogModule = "货品档案";

/// goodsFieldErpColumns: goods record key → ERP Goods column (54 pairs).
const std::map<std::string, std::string, std::less<>>& goodsFieldErpColumns();

Reply GoodsList(Request& r);
// Throws for unknown goods, while GoodsGetByBarcode answers null.
Reply GoodsGet(Request& r);
Reply GoodsGetByBarcode(Request& r);
Reply GoodsAdd(Request& r);
Reply GoodsSet(Request& r);
Reply GoodsDel(Request& r);

}  // namespace httpsrv::vantoq::httppost::goods
