#pragma once

// The regions (ERP DictRegion.Region), with their picker: list, get, add, set, del, picker.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply RegionList(Request& r);
Reply RegionGet(Request& r);
Reply RegionAdd(Request& r);
Reply RegionSet(Request& r);
Reply RegionDel(Request& r);
Reply RegionSome(Request& r);

}  // namespace httpsrv::vantoq::httppost
