/*
 * Answers the five unit requests by forwarding each, with one common definition, to the generic
 * dictionary handlers that do the work and form the reply.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_unit.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// has_some is false in line with the functions below, which offer no picker; members not named
// here keep the defaults of DictDef.
constexpr services::DictDef kGoodsBaseUnit{
    .word = "goods_base_unit",
    .table = "DictUnit",
    .column = "Unit",
    .title = "单位名称",
    .empty_text = "单位名称不能为空",
    .exists_text = "单位名称已经存在",
    .not_found_text = "货品单位信息不存在",
    .procedure = "p_goods_base_unit_list",
    .has_some = false,
};

}  // namespace

Reply GoodsBaseUnitList(Request& r) {
    return DictList(r, kGoodsBaseUnit);
}
Reply GoodsBaseUnitGet(Request& r) {
    return DictGet(r, kGoodsBaseUnit);
}
Reply GoodsBaseUnitAdd(Request& r) {
    return DictAdd(r, kGoodsBaseUnit);
}
Reply GoodsBaseUnitSet(Request& r) {
    return DictSet(r, kGoodsBaseUnit);
}
Reply GoodsBaseUnitDel(Request& r) {
    return DictDel(r, kGoodsBaseUnit);
}

}  // namespace httpsrv::vantoq::httppost
