/*
 * Each handler forwards its request with the 分类 definition to the generic Dict function for that
 * action, so a table, column or message is changed in one place for all of them.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_category.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// generation and picker_column are not set and keep the defaults of DictDef; accordingly there is
// a picker handler here but none for a UI or detail form.
constexpr services::DictDef kGoodsBaseCategory{
    .word = "goods_base_category",
    .table = "DictCategory",
    .column = "Category",
    .title = "分类名称",
    .empty_text = "分类名称不能为空",
    .exists_text = "分类名称已经存在",
    .not_found_text = "货品分类信息不存在",
    .procedure = "p_goods_base_category_list",
    .has_some = true,
};

}  // namespace

Reply GoodsBaseCategoryList(Request& r) {
    return DictList(r, kGoodsBaseCategory);
}
Reply GoodsBaseCategoryGet(Request& r) {
    return DictGet(r, kGoodsBaseCategory);
}
Reply GoodsBaseCategoryAdd(Request& r) {
    return DictAdd(r, kGoodsBaseCategory);
}
Reply GoodsBaseCategorySet(Request& r) {
    return DictSet(r, kGoodsBaseCategory);
}
Reply GoodsBaseCategoryDel(Request& r) {
    return DictDel(r, kGoodsBaseCategory);
}
Reply GoodsBaseCategorySome(Request& r) {
    return DictSome(r, kGoodsBaseCategory);
}

}  // namespace httpsrv::vantoq::httppost
