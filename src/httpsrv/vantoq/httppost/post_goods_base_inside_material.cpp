/*
 * Hands the 里料 requests to the generic Dict functions along with a single definition, and holds no
 * logic or state beyond that.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_inside_material.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Members not listed, such as picker_column and generation, keep the defaults of DictDef. Those
// listed must stay in its declaration order, or the designated initialisers do not compile.
constexpr services::DictDef kGoodsBaseInsideMaterial{
    .word = "goods_base_inside_material",
    .table = "DictInsideMaterial",
    .column = "InsideMaterial",
    .title = "里料名称",
    .empty_text = "里料名称不能为空",
    .exists_text = "里料名称已经存在",
    .not_found_text = "货品里料信息不存在",
    .procedure = "p_goods_base_inside_material_list",
    .has_some = false,
};

}  // namespace

Reply GoodsBaseInsideMaterialList(Request& r) {
    return DictList(r, kGoodsBaseInsideMaterial);
}
Reply GoodsBaseInsideMaterialGet(Request& r) {
    return DictGet(r, kGoodsBaseInsideMaterial);
}
Reply GoodsBaseInsideMaterialAdd(Request& r) {
    return DictAdd(r, kGoodsBaseInsideMaterial);
}
Reply GoodsBaseInsideMaterialSet(Request& r) {
    return DictSet(r, kGoodsBaseInsideMaterial);
}
Reply GoodsBaseInsideMaterialDel(Request& r) {
    return DictDel(r, kGoodsBaseInsideMaterial);
}

}  // namespace httpsrv::vantoq::httppost
