/*
 * Declares the handlers of the customer picker and the first-generation customer list.
 */
#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::basic {

Reply CustomerSome(Request& r);
Reply CustomerList(Request& r);

}  // namespace httpsrv::vantoq::httppost::basic
