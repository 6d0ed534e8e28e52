#pragma once

#include "httpsrv/context.h"

namespace httpsrv::vantoq::httppost {

/// /vantoq/print_setting.list: every print setting in order (rule get on print_setting).
void PrintSettingList(Context& ctx);
/// /vantoq/print_setting.get: one print setting (session only).
void PrintSettingGet(Context& ctx);
/// /vantoq/print_setting.set: changes the chosen columns of a print setting (rule set).
void PrintSettingSet(Context& ctx);

}  // namespace httpsrv::vantoq::httppost
