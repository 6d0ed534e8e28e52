#include "httpsrv/vantoq/httppost/post_goods_size_type.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Only listed: no single size type is read or written here, so there is no detail form.
constexpr services::DictDef kGoodsSizeType{
    .word = "goods_size_type",
    .table = "DictSizeType",
    .column = "sizetypeid",
    .title = "号型",
    .procedure = "p_goods_size_type_list",
    .generation = services::DictGeneration::kSecond,
    .has_detail = false,
    .malformed_tag_is_none = true,
};

}  // namespace

Reply GoodsSizeTypeList(Request& r) {
    return DictList(r, kGoodsSizeType);
}
Reply GoodsSizeTypeUIGet(Request& r) {
    return DictUIGet(r, kGoodsSizeType);
}

}  // namespace httpsrv::vantoq::httppost
