#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

/// /vantoq/print_setting.list: every print setting in order (rule get on print_setting).
Reply PrintSettingList(Request& r);
/// /vantoq/print_setting.get: one print setting (session only).
Reply PrintSettingGet(Request& r);
/// /vantoq/print_setting.set: changes the chosen columns of a print setting (rule set).
Reply PrintSettingSet(Request& r);

}  // namespace httpsrv::vantoq::httppost
