/*
 * Answers the six season requests by passing each one, together with the same constant definition,
 * to the generic dictionary handlers, which do the work and build the reply.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_season.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Designated initialisers must keep the member order of DictDef, so a new entry goes where the
// struct declares it. has_some is true because a picker function is defined below.
constexpr services::DictDef kGoodsBaseSeason{
    .word = "goods_base_season",
    .table = "DictSeason",
    .column = "Season",
    .title = "季节名称",
    .empty_text = "季节名称不能为空",
    .exists_text = "季节名称已经存在",
    .not_found_text = "货品季节信息不存在",
    .procedure = "p_goods_base_season_list",
    .has_some = true,
};

}  // namespace

Reply GoodsBaseSeasonList(Request& r) {
    return DictList(r, kGoodsBaseSeason);
}
Reply GoodsBaseSeasonGet(Request& r) {
    return DictGet(r, kGoodsBaseSeason);
}
Reply GoodsBaseSeasonAdd(Request& r) {
    return DictAdd(r, kGoodsBaseSeason);
}
Reply GoodsBaseSeasonSet(Request& r) {
    return DictSet(r, kGoodsBaseSeason);
}
Reply GoodsBaseSeasonDel(Request& r) {
    return DictDel(r, kGoodsBaseSeason);
}
Reply GoodsBaseSeasonSome(Request& r) {
    return DictSome(r, kGoodsBaseSeason);
}

}  // namespace httpsrv::vantoq::httppost
