/*
 * Serves the balance account requests by passing each one to the shared dictionary reply for its
 * action, together with the one constant definition below; the table, column, texts, list
 * procedure and trimming rules are set only there, so a change to it reaches all five handlers.
 */
#include "httpsrv/vantoq/httppost/post_balance_account.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

constexpr services::DictDef kBalanceAccount{
    .word = "balance_account",
    .table = "DictPayway",
    .column = "Payway",
    .title = "账户名称",
    .empty_text = "账户名称不能为空",
    .exists_text = "账户名称已经存在",
    .not_found_text = "付款方式信息不存在",
    .procedure = "p_balance_account_list",
    .trim_reads = true,
    // The name is looked up as sent.
    .trim_get_id = false,
};

}  // namespace

Reply BalanceAccountList(Request& r) {
    return DictList(r, kBalanceAccount);
}
Reply BalanceAccountGet(Request& r) {
    return DictGet(r, kBalanceAccount);
}
Reply BalanceAccountAdd(Request& r) {
    return DictAdd(r, kBalanceAccount);
}
Reply BalanceAccountSet(Request& r) {
    return DictSet(r, kBalanceAccount);
}
Reply BalanceAccountDel(Request& r) {
    return DictDel(r, kBalanceAccount);
}

}  // namespace httpsrv::vantoq::httppost
