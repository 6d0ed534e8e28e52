/*
 * Serves the 货品授权 dictionary by handing each request, together with one shared definition, to the
 * generic Dict functions of dict_reply.h. The handlers keep no state and run no SQL of their own,
 * so what sets this dictionary apart is the data in that definition.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_authorisation.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Generation kSecond comes with a picker_column here, as in the other dictionaries that have UI
// and detail form handlers. has_some is true to match the picker handler below. Designated
// initialisers must keep the member order of DictDef.
constexpr services::DictDef kGoodsBaseAuthorisation{
    .word = "goods_base_authorisation",
    .table = "DictAuthorisation",
    .column = "Authorisation",
    .picker_column = "authorisation",
    .title = "货品授权",
    .empty_text = "货品授权不能为空",
    .exists_text = "货品授权已经存在",
    .not_found_text = "货品授权信息不存在",
    .procedure = "p_goods_base_authorisation_list",
    .generation = services::DictGeneration::kSecond,
    .has_some = true,
};

}  // namespace

Reply GoodsBaseAuthorisationList(Request& r) {
    return DictList(r, kGoodsBaseAuthorisation);
}
Reply GoodsBaseAuthorisationUIGet(Request& r) {
    return DictUIGet(r, kGoodsBaseAuthorisation);
}
Reply GoodsBaseAuthorisationDetailUIGet(Request& r) {
    return DictDetailUIGet(r, kGoodsBaseAuthorisation);
}
Reply GoodsBaseAuthorisationSome(Request& r) {
    return DictSome(r, kGoodsBaseAuthorisation);
}
Reply GoodsBaseAuthorisationGet(Request& r) {
    return DictGet(r, kGoodsBaseAuthorisation);
}
Reply GoodsBaseAuthorisationAdd(Request& r) {
    return DictAdd(r, kGoodsBaseAuthorisation);
}
Reply GoodsBaseAuthorisationSet(Request& r) {
    return DictSet(r, kGoodsBaseAuthorisation);
}
Reply GoodsBaseAuthorisationDel(Request& r) {
    return DictDel(r, kGoodsBaseAuthorisation);
}

}  // namespace httpsrv::vantoq::httppost
