/*
 * Serves one dictionary, the trading modes, by pairing each handler with the same constant
 * description and a general Dict function. The table, column, messages and list procedure are
 * stated once in kMode, so the list, the forms, the picker and the edits cannot drift apart. A
 * change to kMode therefore reaches all eight handlers at once.
 */
#include "httpsrv/vantoq/httppost/basic/post_mode.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

// The trading modes that wholesale bills state.
constexpr services::DictDef kMode{
    .word = "mode",
    .table = "DictMode",
    .column = "Mode",
    .picker_column = "mode",
    .title = "方式",
    .empty_text = "方式不能为空",
    .exists_text = "方式已经存在",
    .not_found_text = "方式信息不存在",
    .procedure = "p_mode_list",
    .generation = services::DictGeneration::kSecond,
    .has_some = true,
    .malformed_tag_is_none = true,
};

}  // namespace

Reply ModeList(Request& r) {
    return DictList(r, kMode);
}
Reply ModeUIGet(Request& r) {
    return DictUIGet(r, kMode);
}
Reply ModeDetailUIGet(Request& r) {
    return DictDetailUIGet(r, kMode);
}
Reply ModeSome(Request& r) {
    return DictSome(r, kMode);
}
Reply ModeGet(Request& r) {
    return DictGet(r, kMode);
}
Reply ModeAdd(Request& r) {
    return DictAdd(r, kMode);
}
Reply ModeSet(Request& r) {
    return DictSet(r, kMode);
}
Reply ModeDel(Request& r) {
    return DictDel(r, kMode);
}

}  // namespace httpsrv::vantoq::httppost::basic
