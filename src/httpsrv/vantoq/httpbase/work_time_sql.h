#pragma once

#include <string>

namespace httpsrv::vantoq::httpbase {

/// The statement isWorkTime runs on every gated request, its one bound value (the user id) left
/// to the caller.
std::string WorkTimeSql();

}  // namespace httpsrv::vantoq::httpbase
