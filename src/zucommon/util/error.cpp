/*
 * Builds the errors whose user text becomes what(); BindError goes through Error's constructor
 * with its code fixed at 400.
 */
#include "zucommon/util/error.h"

#include <utility>

namespace zucommon::util {

Error::Error(const std::string& user_text, int code, std::string detail)
    : std::runtime_error(user_text), code_(code), detail_(std::move(detail)) {}

BindError::BindError(const std::string& user_text, std::string detail)
    : Error(user_text, 400, std::move(detail)) {}

}  // namespace zucommon::util
