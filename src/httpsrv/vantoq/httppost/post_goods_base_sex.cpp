/*
 * Answers the six requests on the sex dictionary by forwarding each to its generic dictionary
 * handler with one common definition; nothing is kept between requests.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_sex.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Table, column and procedure are plain texts that the compiler cannot check against the database,
// so a rename there has to be repeated here.
constexpr services::DictDef kGoodsBaseSex{
    .word = "goods_base_sex",
    .table = "DictSex",
    .column = "Sex",
    .title = "性别名称",
    .empty_text = "性别名称不能为空",
    .exists_text = "性别名称已经存在",
    .not_found_text = "货品性别信息不存在",
    .procedure = "p_goods_base_sex_list",
    .has_some = true,
};

}  // namespace

Reply GoodsBaseSexList(Request& r) {
    return DictList(r, kGoodsBaseSex);
}
Reply GoodsBaseSexGet(Request& r) {
    return DictGet(r, kGoodsBaseSex);
}
Reply GoodsBaseSexAdd(Request& r) {
    return DictAdd(r, kGoodsBaseSex);
}
Reply GoodsBaseSexSet(Request& r) {
    return DictSet(r, kGoodsBaseSex);
}
Reply GoodsBaseSexDel(Request& r) {
    return DictDel(r, kGoodsBaseSex);
}
Reply GoodsBaseSexSome(Request& r) {
    return DictSome(r, kGoodsBaseSex);
}

}  // namespace httpsrv::vantoq::httppost
