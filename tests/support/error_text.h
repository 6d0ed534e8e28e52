#pragma once

#include <functional>
#include <string>

#include "zucommon/util/error.h"

namespace testsupport {

/// The text of the zucommon::util::Error that `f` throws, or "(no error)".
inline std::string ErrorText(const std::function<void()>& f) {
    try {
        f();
    } catch (const zucommon::util::Error& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace testsupport
