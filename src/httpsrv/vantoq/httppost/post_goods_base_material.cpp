/*
 * Joins the 面料 dictionary to the generic Dict functions; the definition below is the only thing
 * the handlers add to a request.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_material.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Fabric has its own table, apart from the lining in DictInsideMaterial and the filling in
// DictFillMaterial, so a value added here does not appear in those two.
constexpr services::DictDef kGoodsBaseMaterial{
    .word = "goods_base_material",
    .table = "DictMaterial",
    .column = "Material",
    .title = "面料名称",
    .empty_text = "面料名称不能为空",
    .exists_text = "面料名称已经存在",
    .not_found_text = "货品面料信息不存在",
    .procedure = "p_goods_base_material_list",
    .has_some = false,
};

}  // namespace

Reply GoodsBaseMaterialList(Request& r) {
    return DictList(r, kGoodsBaseMaterial);
}
Reply GoodsBaseMaterialGet(Request& r) {
    return DictGet(r, kGoodsBaseMaterial);
}
Reply GoodsBaseMaterialAdd(Request& r) {
    return DictAdd(r, kGoodsBaseMaterial);
}
Reply GoodsBaseMaterialSet(Request& r) {
    return DictSet(r, kGoodsBaseMaterial);
}
Reply GoodsBaseMaterialDel(Request& r) {
    return DictDel(r, kGoodsBaseMaterial);
}

}  // namespace httpsrv::vantoq::httppost
