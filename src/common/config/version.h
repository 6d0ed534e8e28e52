#pragma once

namespace common::config {

/// The application code and release shown by -h and -v.
inline constexpr const char* kAppCode = "vantoqsrv_morvay";
inline constexpr const char* kVersion = "1.1.43";

}  // namespace common::config
