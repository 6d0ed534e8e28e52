#pragma once

#include <chrono>
#include <string>

namespace services {

/// `at` in the server's zone as "YYYY-MM-DD HH:MM:SS", the form printed bills and statements show.
std::string LocalDateTimeText(std::chrono::system_clock::time_point at);
/// `at` in the server's zone as "YYYY-MM-DD": bill days and the day in log file names.
std::string LocalDateText(std::chrono::system_clock::time_point at);
/// `at` as RFC 3339 in the server's zone, with the fraction of the second (trailing zeros dropped)
/// and the zone offset ("Z" for UTC): the time of a JSON log line.
std::string LocalRfc3339Text(std::chrono::system_clock::time_point at);

}  // namespace services
