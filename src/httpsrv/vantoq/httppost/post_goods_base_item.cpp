/*
 * Lets the generic Dict functions do the work for the 项目 dictionary, each handler adding only the
 * definition below.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_item.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// The word and the procedure name go together as goods_base_item and p_goods_base_item_list.
// has_some is false, as no picker handler exists here.
constexpr services::DictDef kGoodsBaseItem{
    .word = "goods_base_item",
    .table = "DictItem",
    .column = "Item",
    .title = "项目名称",
    .empty_text = "项目名称不能为空",
    .exists_text = "项目名称已经存在",
    .not_found_text = "货品项目信息不存在",
    .procedure = "p_goods_base_item_list",
    .has_some = false,
};

}  // namespace

Reply GoodsBaseItemList(Request& r) {
    return DictList(r, kGoodsBaseItem);
}
Reply GoodsBaseItemGet(Request& r) {
    return DictGet(r, kGoodsBaseItem);
}
Reply GoodsBaseItemAdd(Request& r) {
    return DictAdd(r, kGoodsBaseItem);
}
Reply GoodsBaseItemSet(Request& r) {
    return DictSet(r, kGoodsBaseItem);
}
Reply GoodsBaseItemDel(Request& r) {
    return DictDel(r, kGoodsBaseItem);
}

}  // namespace httpsrv::vantoq::httppost
