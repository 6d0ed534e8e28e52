#pragma once

// The one way into Boost.JSON: the DOM and the parser. Writing JSON text for
// replies and logs goes through json_writer.h, never boost::json::serialize,
// because the reply format fixes how numbers and escapes look.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

namespace zucommon::util {

using Json = boost::json::value;
using JsonObject = boost::json::object;
using JsonArray = boost::json::array;
using JsonString = boost::json::string;

}  // namespace zucommon::util
