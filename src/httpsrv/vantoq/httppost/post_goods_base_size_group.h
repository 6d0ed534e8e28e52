#pragma once

// The size groups (ERP DictSize: one row per size of a class, in DisplayIndex order with the size
// column FieldName "S1".."Sn"): list, get, add, set, del of a group as an ordered list of sizes.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseSizeGroupList(Request& r);
Reply GoodsBaseSizeGroupGet(Request& r);
Reply GoodsBaseSizeGroupAdd(Request& r);
Reply GoodsBaseSizeGroupSet(Request& r);
Reply GoodsBaseSizeGroupDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
