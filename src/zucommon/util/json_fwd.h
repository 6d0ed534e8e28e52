#pragma once

// The JSON types by name only, for headers that pass them by reference: including this costs
// nothing, while json.h parses all of Boost.JSON. Sources that build or read JSON include json.h.
namespace boost::json {
class value;
class object;
class array;
class string;
}  // namespace boost::json

namespace zucommon::util {

using Json = boost::json::value;
using JsonObject = boost::json::object;
using JsonArray = boost::json::array;
using JsonString = boost::json::string;

}  // namespace zucommon::util
