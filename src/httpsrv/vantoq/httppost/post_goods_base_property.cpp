/*
 * Puts the 货品属性 dictionary behind the generic Dict functions: a handler picks the action, and the
 * shared definition says which table, column and texts it applies to.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_property.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// The UI and detail form handlers go with generation kSecond, and the picker handler with has_some
// and picker_column. Dropping one of these settings without its handler would leave the two at
// odds.
constexpr services::DictDef kGoodsBaseProperty{
    .word = "goods_base_property",
    .table = "DictProperty",
    .column = "Property",
    .picker_column = "property",
    .title = "货品属性",
    .empty_text = "货品属性不能为空",
    .exists_text = "货品属性已经存在",
    .not_found_text = "货品属性信息不存在",
    .procedure = "p_goods_base_property_list",
    .generation = services::DictGeneration::kSecond,
    .has_some = true,
};

}  // namespace

Reply GoodsBasePropertyList(Request& r) {
    return DictList(r, kGoodsBaseProperty);
}
Reply GoodsBasePropertyUIGet(Request& r) {
    return DictUIGet(r, kGoodsBaseProperty);
}
Reply GoodsBasePropertyDetailUIGet(Request& r) {
    return DictDetailUIGet(r, kGoodsBaseProperty);
}
Reply GoodsBasePropertySome(Request& r) {
    return DictSome(r, kGoodsBaseProperty);
}
Reply GoodsBasePropertyGet(Request& r) {
    return DictGet(r, kGoodsBaseProperty);
}
Reply GoodsBasePropertyAdd(Request& r) {
    return DictAdd(r, kGoodsBaseProperty);
}
Reply GoodsBasePropertySet(Request& r) {
    return DictSet(r, kGoodsBaseProperty);
}
Reply GoodsBasePropertyDel(Request& r) {
    return DictDel(r, kGoodsBaseProperty);
}

}  // namespace httpsrv::vantoq::httppost
