#pragma once

#include "zucommon/util/files.h"

// The server's own path helpers are those of the in-house library.
namespace common::utils {

using zucommon::util::ExistFile;
using zucommon::util::GetCurrentDirectory;
using zucommon::util::GetExeAbsolutePath;

}  // namespace common::utils
