#pragma once

// The one way into Boost.JSON: the DOM and the parser. Writing JSON text for
// replies and logs goes through json_writer.h, never boost::json::serialize,
// because the reply format fixes how numbers and escapes look. Headers that only
// pass JSON values by reference include json_fwd.h instead.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include "zucommon/util/json_fwd.h"
