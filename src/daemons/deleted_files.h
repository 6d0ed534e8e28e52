#pragma once

#include <string>

namespace daemons {

/// Empties the trash folder: removes each entry of `folder` with everything
/// below it, in name order. Throws zucommon::util::Error for a folder that
/// cannot be listed (nothing removed) or at the first entry that cannot be
/// removed (the entries after it stay).
void ClearDeletedFiles(const std::string& folder = "./deleted");

}  // namespace daemons
