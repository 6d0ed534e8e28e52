#pragma once

// The filter items and check columns the purchase grid reports share (those of the report kit).

#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::purchase {

using services::CheckColumn;
using services::FilterItem;
using services::StateMenuItem;

}  // namespace httpsrv::vantoq::httppost::purchase
