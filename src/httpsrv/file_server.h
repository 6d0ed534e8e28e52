#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "httpsrv/context.h"

namespace httpsrv {

class ResourceBundle;

/// The body of the framework's error replies and of a missing file.
inline constexpr std::string_view kPageNotFound = "404 page not found";

/// A plain-text error reply: `text` and a newline, `Content-Type` text/plain and
/// `X-Content-Type-Options: nosniff`.
void HttpError(Context& ctx, std::string_view text, int status);

/// One file to send: its name (for the content type by extension), modification
/// time (0: unknown), size, and a reader of a byte range of it.
struct FileContent {
    std::string name;
    std::time_t mod_time = 0;
    int64_t size = 0;
    /// `len` bytes from `offset`; throws zucommon::util::Error when the file cannot be read.
    std::function<std::string(int64_t offset, int64_t len)> read;
    /// Empty: by the extension of `name`, else by the first bytes.
    std::string content_type;
    /// When set, larger bodies are sent from where the bytes lie (BodyPiece) instead
    /// of from a copy made by `read`: `len` bytes from `offset`.
    std::function<BodyPiece(int64_t offset, int64_t len)> piece;
};

/// Bodies up to this size are copied into the reply; larger ones are sent as pieces.
inline constexpr int64_t kStreamedBodyFrom = 64 << 10;

/// Sends `file` with the usual rules of static files: `Last-Modified`,
/// `Accept-Ranges`; the conditions If-Match, If-Unmodified-Since (412),
/// If-None-Match "*" and If-Modified-Since (304); `Range` with one range (206
/// with `Content-Range`) or several (multipart/byteranges), 416 for a range that
/// misses the file, and If-Range by date.
void ServeContent(Context& ctx, const FileContent& file);

/// Sends the file at `name` on disk as the reply to a GET of ctx.Path(): a path
/// with a ".." segment is refused with 400; a path ending in "/index.html" is
/// redirected to "./"; a folder without a trailing "/" is redirected to one; a
/// folder sends its index.html or else a listing; a missing file is answered 404
/// "404 page not found", and so is a file or folder that lies outside `root` once its
/// links are followed.
void ServeFile(Context& ctx, const std::string& name, const std::string& root);

/// Serves `path` (a request path) from a bundle as a file server over it: the
/// path is cleaned, folder paths get index.html or a listing, a file path with a
/// trailing "/" and a folder path without one are redirected, a path the bundle
/// does not hold is answered 404. Large files are sent from the bundle's memory.
void ServeBundlePath(Context& ctx, std::shared_ptr<const ResourceBundle> bundle, std::string_view path);

/// An HTTP date ("Mon, 02 Jan 2006 15:04:05 GMT").
std::string FormatHttpTime(std::time_t t);
/// Reads the three date forms HTTP allows (RFC 1123, RFC 850, asctime); nullopt otherwise.
std::optional<std::time_t> ParseHttpTime(std::string_view text);

}  // namespace httpsrv
