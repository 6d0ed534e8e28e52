// Any body bound into the request records either binds or throws BindError: nothing
// else may escape, and nothing may crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zucommon/model/request.h"
#include "zucommon/util/error.h"

namespace {

template <class T>
void Bind(std::string_view body) {
    try {
        T out;
        zucommon::model::BindBody(body, out);
    } catch (const zucommon::util::BindError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    Bind<zucommon::model::RptQueryInput>(body);
    Bind<zucommon::model::AddData>(body);
    Bind<zucommon::model::SetData>(body);
    Bind<zucommon::model::PrintData>(body);
    Bind<zucommon::model::QuerySomeFilter>(body);
    Bind<zucommon::model::OpenApiRequest>(body);
    return 0;
}
