/*
 * Forwards the 产地 requests to the generic Dict functions with one shared definition.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_made_in.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// The word says made_in, but the table and column are both called ProducingArea, so a search for
// the word does not lead to the SQL names. has_some is false, matching the missing picker handler.
constexpr services::DictDef kGoodsBaseMadeIn{
    .word = "goods_base_made_in",
    .table = "DictProducingArea",
    .column = "ProducingArea",
    .title = "产地名称",
    .empty_text = "产地名称不能为空",
    .exists_text = "产地名称已经存在",
    .not_found_text = "货品产地信息不存在",
    .procedure = "p_goods_base_made_in_list",
    .has_some = false,
};

}  // namespace

Reply GoodsBaseMadeInList(Request& r) {
    return DictList(r, kGoodsBaseMadeIn);
}
Reply GoodsBaseMadeInGet(Request& r) {
    return DictGet(r, kGoodsBaseMadeIn);
}
Reply GoodsBaseMadeInAdd(Request& r) {
    return DictAdd(r, kGoodsBaseMadeIn);
}
Reply GoodsBaseMadeInSet(Request& r) {
    return DictSet(r, kGoodsBaseMadeIn);
}
Reply GoodsBaseMadeInDel(Request& r) {
    return DictDel(r, kGoodsBaseMadeIn);
}

}  // namespace httpsrv::vantoq::httppost
