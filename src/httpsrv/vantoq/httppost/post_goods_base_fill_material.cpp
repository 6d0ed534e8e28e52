/*
 * Connects the 填充成分 dictionary to the generic Dict functions; the handlers differ only in the
 * function they call and share one definition.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_fill_material.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Being constexpr, the definition is never written after compilation, so concurrent requests can
// read it without a lock. has_some is false, in line with the absence of a picker handler.
constexpr services::DictDef kGoodsBaseFillMaterial{
    .word = "goods_base_fill_material",
    .table = "DictFillMaterial",
    .column = "FillMaterial",
    .title = "填充成分名称",
    .empty_text = "填充成分名称不能为空",
    .exists_text = "填充成分名称已经存在",
    .not_found_text = "货品填充成分信息不存在",
    .procedure = "p_goods_base_fill_material_list",
    .has_some = false,
};

}  // namespace

Reply GoodsBaseFillMaterialList(Request& r) {
    return DictList(r, kGoodsBaseFillMaterial);
}
Reply GoodsBaseFillMaterialGet(Request& r) {
    return DictGet(r, kGoodsBaseFillMaterial);
}
Reply GoodsBaseFillMaterialAdd(Request& r) {
    return DictAdd(r, kGoodsBaseFillMaterial);
}
Reply GoodsBaseFillMaterialSet(Request& r) {
    return DictSet(r, kGoodsBaseFillMaterial);
}
Reply GoodsBaseFillMaterialDel(Request& r) {
    return DictDel(r, kGoodsBaseFillMaterial);
}

}  // namespace httpsrv::vantoq::httppost
