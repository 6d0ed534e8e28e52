#pragma once

// The filter items and check columns the purchase grid reports share (the report kit's).

#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::purchase {

using services::CheckColumn;
using services::FilterItem;
using services::StateMenuItem;

}  // namespace httpsrv::vantoq::httppost::purchase
