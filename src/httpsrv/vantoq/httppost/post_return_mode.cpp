/*
 * Answers the return mode dictionary's requests by handing each, with the one constant
 * kReturnMode, to the matching shared Dict handler, so a new message or procedure name is changed
 * only in that constant.
 */
#include "httpsrv/vantoq/httppost/post_return_mode.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// has_some and trim_reads keep their defaults, and accordingly no picker handler follows below.
constexpr services::DictDef kReturnMode{
    .word = "return_mode",
    .table = "DictReturnMode",
    .column = "ReturnMode",
    .title = "退货方式",
    .empty_text = "退货方式不能为空",
    .exists_text = "退货方式已经存在",
    .not_found_text = "退货方式信息不存在",
    .procedure = "p_return_mode_list",
};

}  // namespace

Reply ReturnModeList(Request& r) {
    return DictList(r, kReturnMode);
}
Reply ReturnModeGet(Request& r) {
    return DictGet(r, kReturnMode);
}
Reply ReturnModeAdd(Request& r) {
    return DictAdd(r, kReturnMode);
}
Reply ReturnModeSet(Request& r) {
    return DictSet(r, kReturnMode);
}
Reply ReturnModeDel(Request& r) {
    return DictDel(r, kReturnMode);
}

}  // namespace httpsrv::vantoq::httppost
