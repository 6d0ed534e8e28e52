// Any body read by the multipart reader either yields its parts or throws Error: nothing else
// may escape, and how the body is cut into pieces must not change what comes out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/utils/multipart.h"
#include "zucommon/util/error.h"

namespace {

class Collect : public common::utils::MultipartHandler {
public:
    void OnPartBegin(const common::utils::MultipartPart& part) override {
        out += "<" + part.disposition + "|" + part.name + "|" + part.file_name + "|" + part.content_type + ">";
    }
    void OnPartData(std::string_view data) override { out.append(data); }
    void OnPartEnd() override { out += "</>"; }
    std::string out;
};

// The parts as one text, or "!" and the error; the body is fed `piece` bytes at a time.
std::string Read(std::string_view body, size_t piece) {
    Collect c;
    common::utils::MultipartReader reader("XbOuNdArY", c);
    try {
        for (size_t at = 0; at < body.size(); at += piece)
            reader.Feed(body.substr(at, piece));
        reader.Finish();
    } catch (const zucommon::util::Error& e) {
        return "!" + std::string(e.what());
    }
    return c.out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 64;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string whole = Read(body, body.size() + 1);
    const std::string cut = Read(body, piece);
    // Errors may differ only in where they were seen, never in whether.
    if ((whole[0] == '!') != (cut[0] == '!')) std::abort();
    if (whole[0] != '!' && whole != cut) std::abort();
    try {
        common::utils::MultipartBoundary(body.substr(0, 200));
    } catch (const zucommon::util::Error&) {
    }
    return 0;
}
