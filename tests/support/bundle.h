#pragma once

#include <map>
#include <string>

namespace testsupport {

/// Packs `files` (name inside the bundle → content) with the respack tool into
/// the bundle file `bundle`, making its folder. Throws std::runtime_error when
/// the tool fails.
void PackBundle(const std::string& bundle, const std::map<std::string, std::string>& files);

}  // namespace testsupport
