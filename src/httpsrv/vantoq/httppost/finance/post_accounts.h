#pragma once

// The bank accounts of the ERP (DictAccounts) as a read-only grid: rows, filter form, row UI.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::finance {

Reply AccountsList(Request& r);
Reply AccountsFilterGet(Request& r);
Reply AccountsUIGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::finance
