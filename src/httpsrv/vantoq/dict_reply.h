#pragma once

// The endpoints of a name-keyed dictionary (services::DictDef): list, get, add, set, del and the
// picker, each written once. A dictionary's handlers are one line each:
//
//   Reply GoodsBaseYearAdd(Request& r) { return DictAdd(r, kGoodsBaseYear); }
//   // route table: {"/goods_base_year.add", Gated<GoodsBaseYearAdd>}
//
// Reads need the session only; add, set and del the rule of the same name on the dictionary's
// module. Failures are the dictionary's own texts (empty, exists, not found) or "没有%s权限".

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/dict_def.h"
#include "zucommon/util/json_fwd.h"

namespace httpsrv::vantoq {

/// The dictionary's list (services::DictListDef): one page and the paging facts.
Reply DictList(Request& r, const services::DictDef& def);
/// The entry whose name is `code` when given, else `id`: {id, name, state 1}; not-found text.
Reply DictGet(Request& r, const services::DictDef& def);
/// Stores `data.name` as a new entry: {id: the name}. Without "name" among `fields` nothing is
/// read or checked. Empty text, "没有新增权限", exists text, in this order.
Reply DictAdd(Request& r, const services::DictDef& def);
/// Renames the entry `id` to `data.name`: {id: the new name}. As DictAdd, with "没有修改权限"; an
/// unknown `id` gets the not-found text and nothing changes.
Reply DictSet(Request& r, const services::DictDef& def);
/// Deletes the entry `id`: "没有删除权限"; an entry goods use is refused (DictInUseText); an unknown
/// `id` gets the not-found text.
Reply DictDel(Request& r, const services::DictDef& def);
/// The list UI descriptor of a second-generation dictionary (services::DictListUI); the body is
/// not read, the output items come from the query parameter `outitems`.
Reply DictUIGet(Request& r, const services::DictDef& def);
/// The detail form of a second-generation dictionary (services::DictDetailUI); the body is not read.
Reply DictDetailUIGet(Request& r, const services::DictDef& def);
/// The picker (services::DictPickerDef).
Reply DictSome(Request& r, const services::DictDef& def);

}  // namespace httpsrv::vantoq
