#pragma once

// The endpoint of a list declared as data (ListDef): bind the list request, pass the
// request gate, run the list and reply the page with its paging facts.

#include "httpsrv/context.h"
#include "services/list_def.h"

namespace services {

/// Runs `def` for the request and replies `data` = the page, `extra` = the paging facts.
void ListEndpoint(httpsrv::Context& ctx, const ListDef& def);

/// A route handler for a list declared as data.
template <const ListDef& Def>
void ListRoute(httpsrv::Context& ctx) {
    ListEndpoint(ctx, Def);
}

}  // namespace services
