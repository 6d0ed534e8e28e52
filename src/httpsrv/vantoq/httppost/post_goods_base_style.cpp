/*
 * Answers the six style requests by forwarding each to the matching generic dictionary handler,
 * with one definition supplying the names and messages that set this dictionary apart.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_style.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Styles are stored in DictPattern.Pattern, although the request word and the procedure say style;
// keep the two namings apart when searching or renaming.
constexpr services::DictDef kGoodsBaseStyle{
    .word = "goods_base_style",
    .table = "DictPattern",
    .column = "Pattern",
    .title = "款式名称",
    .empty_text = "款式名称不能为空",
    .exists_text = "款式名称已经存在",
    .not_found_text = "货品款式信息不存在",
    .procedure = "p_goods_base_style_list",
    .has_some = true,
};

}  // namespace

Reply GoodsBaseStyleList(Request& r) {
    return DictList(r, kGoodsBaseStyle);
}
Reply GoodsBaseStyleGet(Request& r) {
    return DictGet(r, kGoodsBaseStyle);
}
Reply GoodsBaseStyleAdd(Request& r) {
    return DictAdd(r, kGoodsBaseStyle);
}
Reply GoodsBaseStyleSet(Request& r) {
    return DictSet(r, kGoodsBaseStyle);
}
Reply GoodsBaseStyleDel(Request& r) {
    return DictDel(r, kGoodsBaseStyle);
}
Reply GoodsBaseStyleSome(Request& r) {
    return DictSome(r, kGoodsBaseStyle);
}

}  // namespace httpsrv::vantoq::httppost
