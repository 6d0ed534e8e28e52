/*
 * Passes the requests for the 执行标准 dictionary to the generic Dict functions, with one constant
 * that names the table, column, list procedure and messages.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_execute_standard.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// has_some is false and there is no picker handler here; the two belong together, so adding a
// picker means changing both. The procedure name is the word between p_ and _list.
constexpr services::DictDef kGoodsBaseExecuteStandard{
    .word = "goods_base_execute_standard",
    .table = "DictExecuteStandard",
    .column = "ExecuteStandard",
    .title = "执行标准",
    .empty_text = "执行标准不能为空",
    .exists_text = "执行标准已经存在",
    .not_found_text = "货品执行标准信息不存在",
    .procedure = "p_goods_base_execute_standard_list",
    .has_some = false,
};

}  // namespace

Reply GoodsBaseExecuteStandardList(Request& r) {
    return DictList(r, kGoodsBaseExecuteStandard);
}
Reply GoodsBaseExecuteStandardGet(Request& r) {
    return DictGet(r, kGoodsBaseExecuteStandard);
}
Reply GoodsBaseExecuteStandardAdd(Request& r) {
    return DictAdd(r, kGoodsBaseExecuteStandard);
}
Reply GoodsBaseExecuteStandardSet(Request& r) {
    return DictSet(r, kGoodsBaseExecuteStandard);
}
Reply GoodsBaseExecuteStandardDel(Request& r) {
    return DictDel(r, kGoodsBaseExecuteStandard);
}

}  // namespace httpsrv::vantoq::httppost
