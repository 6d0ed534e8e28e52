#pragma once

#include "httpsrv/context.h"

namespace httpsrv {

/// The pages of the profiling listener under /debug/pprof/: an index, and the
/// process, memory and thread figures of this process as plain text; anything
/// else is answered 404.
void PprofDispatch(Context& ctx);

}  // namespace httpsrv
