#pragma once

#include <string>
#include <string_view>

namespace httpsrv {

/// The Content-Type of a file: by the extension of `name` (any case), else by
/// its first bytes `head` (HTML, PDF, images, zip, UTF-8 text, else
/// application/octet-stream).
std::string ContentTypeFor(std::string_view name, std::string_view head);

}  // namespace httpsrv
