/*
 * Serves the list, get, add, set and del calls for freight modes by passing each request, with one
 * constant description, to the shared Dict functions; table, column, procedure and message texts
 * are changed in that description, not in the handlers.
 */
#include "httpsrv/vantoq/httppost/post_freight_mode.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

constexpr services::DictDef kFreightMode{
    .word = "freight_mode",
    .table = "DictFreightMode",
    .column = "FreightMode",
    .title = "货运方式",
    .empty_text = "货运方式不能为空",
    .exists_text = "货运方式已经存在",
    .not_found_text = "货运方式信息不存在",
    .procedure = "p_freight_mode_list",
};

}  // namespace

Reply FreightModeList(Request& r) {
    return DictList(r, kFreightMode);
}
Reply FreightModeGet(Request& r) {
    return DictGet(r, kFreightMode);
}
Reply FreightModeAdd(Request& r) {
    return DictAdd(r, kFreightMode);
}
Reply FreightModeSet(Request& r) {
    return DictSet(r, kFreightMode);
}
Reply FreightModeDel(Request& r) {
    return DictDel(r, kFreightMode);
}

}  // namespace httpsrv::vantoq::httppost
