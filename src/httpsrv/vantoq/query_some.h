#pragma once

// The picker endpoints (`/<object>.some`). A package declares its picker as data and gives it a
// handler of one line:
//
//   const httpbase::PickerDef kBrandSome{
//       .table = "Brand",
//       .fields = {{"id", "Brand"}, {"name", "Brand"}},
//       .default_keyword_fields = {"name"},
//       .default_query_fields = {"id", "name"},
//       .default_order = "Brand"};
//   Reply BrandSome(Request& r) { return QuerySome(r, kBrandSome); }
//   // routes.cpp: {"/brand.some", Gated<BrandSome>}

#include "httpsrv/vantoq/httpbase/pickers.h"
#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq {

/// QuerySome: binds QuerySomeFilter and replies the rows of QuerySomeBase for `def`, or for
/// `def.chosen` when the URL's query parameter `def.choice_param` is `def.choice_value`.
Reply QuerySome(Request& r, const httpbase::PickerDef& def);

}  // namespace httpsrv::vantoq
