/*
 * Answers the six series requests through the generic dictionary handlers, giving each the same
 * definition, so a change to that constant reaches list, get, add, set, del and picker at once.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_series.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// The request word says series while the ERP table and column are DictRange and Range; neither
// name can be derived from the other, so both are spelled out.
constexpr services::DictDef kGoodsBaseSeries{
    .word = "goods_base_series",
    .table = "DictRange",
    .column = "Range",
    .title = "系列名称",
    .empty_text = "系列名称不能为空",
    .exists_text = "系列名称已经存在",
    .not_found_text = "货品系列信息不存在",
    .procedure = "p_goods_base_series_list",
    .has_some = true,
};

}  // namespace

Reply GoodsBaseSeriesList(Request& r) {
    return DictList(r, kGoodsBaseSeries);
}
Reply GoodsBaseSeriesGet(Request& r) {
    return DictGet(r, kGoodsBaseSeries);
}
Reply GoodsBaseSeriesAdd(Request& r) {
    return DictAdd(r, kGoodsBaseSeries);
}
Reply GoodsBaseSeriesSet(Request& r) {
    return DictSet(r, kGoodsBaseSeries);
}
Reply GoodsBaseSeriesDel(Request& r) {
    return DictDel(r, kGoodsBaseSeries);
}
Reply GoodsBaseSeriesSome(Request& r) {
    return DictSome(r, kGoodsBaseSeries);
}

}  // namespace httpsrv::vantoq::httppost
