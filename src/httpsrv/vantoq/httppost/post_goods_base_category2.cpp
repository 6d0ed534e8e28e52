/*
 * Answers the second-level category requests through the generic Dict functions, all of them
 * driven by one constant definition.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_category2.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// The column is Category, the same name as in kGoodsBaseCategory, so only the table
// DictCategoryTwo keeps the two levels apart. Word, table, procedure and texts must stay in step
// when one definition is copied from the other.
constexpr services::DictDef kGoodsBaseCategory2{
    .word = "goods_base_category2",
    .table = "DictCategoryTwo",
    .column = "Category",
    .title = "二级类别名称",
    .empty_text = "二级类别名称不能为空",
    .exists_text = "二级类别名称已经存在",
    .not_found_text = "货品二级类别信息不存在",
    .procedure = "p_goods_base_category2_list",
    .has_some = true,
};

}  // namespace

Reply GoodsBaseCategory2List(Request& r) {
    return DictList(r, kGoodsBaseCategory2);
}
Reply GoodsBaseCategory2Get(Request& r) {
    return DictGet(r, kGoodsBaseCategory2);
}
Reply GoodsBaseCategory2Add(Request& r) {
    return DictAdd(r, kGoodsBaseCategory2);
}
Reply GoodsBaseCategory2Set(Request& r) {
    return DictSet(r, kGoodsBaseCategory2);
}
Reply GoodsBaseCategory2Del(Request& r) {
    return DictDel(r, kGoodsBaseCategory2);
}
Reply GoodsBaseCategory2Some(Request& r) {
    return DictSome(r, kGoodsBaseCategory2);
}

}  // namespace httpsrv::vantoq::httppost
