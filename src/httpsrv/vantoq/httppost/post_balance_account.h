#pragma once

// The balance accounts: the ERP pay ways (DictPayway.Payway), also served under /payway: list, get, add, set,
// del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply BalanceAccountList(Request& r);
Reply BalanceAccountGet(Request& r);
Reply BalanceAccountAdd(Request& r);
Reply BalanceAccountSet(Request& r);
Reply BalanceAccountDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
