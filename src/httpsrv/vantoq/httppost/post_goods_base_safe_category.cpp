/*
 * Answers the five safe-category requests by handing each one, with a single shared definition, to
 * the generic dictionary handlers of dict_reply.h, so the behaviour lives there and only names and
 * messages live here.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_safe_category.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// has_some is false and no picker function is defined below; the flag and the set of functions
// have to be changed together.
constexpr services::DictDef kGoodsBaseSafeCategory{
    .word = "goods_base_safe_category",
    .table = "DictSafeCategory",
    .column = "SafeCategory",
    .title = "安全类别名称",
    .empty_text = "安全类别名称不能为空",
    .exists_text = "安全类别名称已经存在",
    .not_found_text = "货品安全类别信息不存在",
    .procedure = "p_goods_base_safe_category_list",
    .has_some = false,
};

}  // namespace

Reply GoodsBaseSafeCategoryList(Request& r) {
    return DictList(r, kGoodsBaseSafeCategory);
}
Reply GoodsBaseSafeCategoryGet(Request& r) {
    return DictGet(r, kGoodsBaseSafeCategory);
}
Reply GoodsBaseSafeCategoryAdd(Request& r) {
    return DictAdd(r, kGoodsBaseSafeCategory);
}
Reply GoodsBaseSafeCategorySet(Request& r) {
    return DictSet(r, kGoodsBaseSafeCategory);
}
Reply GoodsBaseSafeCategoryDel(Request& r) {
    return DictDel(r, kGoodsBaseSafeCategory);
}

}  // namespace httpsrv::vantoq::httppost
