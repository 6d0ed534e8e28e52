#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zucommon::util {

/// A random version-4 UUID: 32 lower-case hex digits when `compact`, else the
/// 36-character form with dashes (8-4-4-4-12).
std::string NewUUID(bool compact);

/// The 16 bytes as 32 lower-case hexadecimal digits.
std::string UUID32(const std::array<uint8_t, 16>& bytes);

/// A number from low to high - 1; `high` itself when low >= high or low < 0.
int64_t RandInt(int64_t low, int64_t high);

/// Four random digits, 1000 to 9998.
std::string RandVCode();

}  // namespace zucommon::util
