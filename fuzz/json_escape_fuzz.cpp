// Whatever bytes a text holds, the writer's string literal is valid JSON with no raw
// <, >, &, U+2028 or U+2029, and reads back as the text itself when it was valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string out;
    zucommon::util::AppendJsonString(out, text);
    if (out.find_first_of("<>&") != std::string::npos) std::abort();
    if (out.find("\xE2\x80\xA8") != std::string::npos || out.find("\xE2\x80\xA9") != std::string::npos)
        std::abort();
    boost::system::error_code ec;
    const auto value = boost::json::parse(out, ec);
    if (ec || !value.is_string()) std::abort();

    // Valid UTF-8 survives unchanged; Boost.JSON's parser is the judge of validity.
    boost::system::error_code raw_ec;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return 0;
        quoted.push_back(c);
    }
    quoted.push_back('"');
    const auto raw = boost::json::parse(quoted, raw_ec);
    if (!raw_ec && value.get_string() != raw.get_string()) std::abort();
    return 0;
}
