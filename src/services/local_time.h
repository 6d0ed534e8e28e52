#pragma once

#include <chrono>
#include <string>

namespace services {

/// `at` in the server's zone as "YYYY-MM-DD HH:MM:SS", the form printed bills and statements show.
std::string LocalDateTimeText(std::chrono::system_clock::time_point at);

}  // namespace services
