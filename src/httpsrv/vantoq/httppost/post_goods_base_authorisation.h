#pragma once

// The goods 货品授权 dictionary (ERP DictAuthorisation.Authorisation): list with its UI and detail form,
// picker, get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseAuthorisationList(Request& r);
Reply GoodsBaseAuthorisationUIGet(Request& r);
Reply GoodsBaseAuthorisationDetailUIGet(Request& r);
Reply GoodsBaseAuthorisationSome(Request& r);
Reply GoodsBaseAuthorisationGet(Request& r);
Reply GoodsBaseAuthorisationAdd(Request& r);
Reply GoodsBaseAuthorisationSet(Request& r);
Reply GoodsBaseAuthorisationDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
