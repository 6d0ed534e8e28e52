#pragma once

// The add and set endpoints of a master record (services::MasterDef), each written once:
//
//   Reply WarehouseAdd(Request& r) { return MasterAddReply(r, Warehouse()); }
//
// The right is the rule of the same name on the record's module (`perm_id`); the reply is
// {"id": the code} after a write, or null data when `fields` selected nothing.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/master_record.h"

namespace httpsrv::vantoq {

Reply MasterAddReply(Request& r, const services::MasterDef& def);
/// The record of `code`, else of `id` with its blanks trimmed; a session is enough.
Reply MasterGetReply(Request& r, const services::MasterDef& def);
Reply MasterSetReply(Request& r, const services::MasterDef& def);
/// Enables (`state` other than 0) or disables the ERP record of `id` (its ShutOut flag) under the
/// module's state1 or state0 right; the own row records who changed it. An id that names no
/// record answers the definition's not-found text.
Reply MasterStateReply(Request& r, const services::MasterDef& def);

}  // namespace httpsrv::vantoq
