// Feeds arbitrary text to the template parser; texts without loops or template
// calls (whose running time the text controls) are also executed once.
// fuzz-link: vantoq_tpl

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "httpsrv/srvbase/template.h"
#include "httpsrv/srvbase/tpl_funcs.h"
#include "zucommon/util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace httpsrv::srvbase;
    static const Json kData = boost::json::parse(
        R"({"s":"商品","i":12,"f":12.5,"b":true,"n":null,"a":[1,"x",{"k":[]}],"o":{"k":"v","z":0}})");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto tpl = Template::Parse("fuzz", text, &DefaultTplFuncMap(), MissingKey::kZero);
        if (text.find("range") == std::string_view::npos && text.find("template") == std::string_view::npos &&
            text.find("block") == std::string_view::npos) {
            tpl->Execute(kData);
        }
    } catch (const zucommon::util::Error&) {
        // A clear error is the expected answer to a broken template.
    }
    return 0;
}
