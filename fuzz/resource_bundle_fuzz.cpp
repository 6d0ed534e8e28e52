// Feeds arbitrary bytes to the resource-bundle reader, both as a bundle file (zlib
// with the preset dictionary around a zip archive) and as the archive itself. It
// reads a bundle or throws Error; declared sizes must never make it allocate beyond
// the input's own size and the limit.
// fuzz-sources: src/httpsrv/resource_bundle.cpp src/httpsrv/content_type.cpp
// fuzz-link: vantoq_util PkgConfig::LIBZIP ZLIB::ZLIB

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "httpsrv/resource_bundle.h"
#include "zucommon/util/error.h"

namespace {

constexpr std::size_t kMaxSize = 8 << 20;

void ReadZip(std::string_view zip) {
    try {
        const auto bundle = httpsrv::ResourceBundle::FromZip(zip, kMaxSize);
        for (const auto& name : bundle->ReadDir("/")) {
            if (const auto* file = bundle->FindFile("/" + name)) (void)file->data.size();
        }
    } catch (const zucommon::util::Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadZip(bytes);
    try {
        ReadZip(httpsrv::DecodeResourceBundle(bytes, kMaxSize));
    } catch (const zucommon::util::Error&) {
    }
    return 0;
}
