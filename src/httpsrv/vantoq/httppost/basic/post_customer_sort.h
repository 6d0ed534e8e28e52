/*
 * Declares the six handlers of the customer sort dictionary, each taking the request by mutable
 * reference and returning a Reply.
 */
#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::basic {

Reply CustomerSortList(Request& r);
Reply CustomerSortGet(Request& r);
Reply CustomerSortAdd(Request& r);
Reply CustomerSortSet(Request& r);
Reply CustomerSortDel(Request& r);
Reply CustomerSortSome(Request& r);

}  // namespace httpsrv::vantoq::httppost::basic
