/*
 * Chooses the Content-Type of a file: a known extension decides at once, and otherwise up to 512
 * leading bytes are compared with markup tags and file signatures, ending in a choice between
 * plain text and binary.
 */
#include "httpsrv/content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace httpsrv {

namespace {

// Keys are lower case and keep their dot, because ContentTypeFor lowers the extension before
// comparing; a key with a capital letter would not match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 30> kByExtension = {{
    {".avif", "image/avif"},
    {".bmp", "image/bmp"},
    {".css", "text/css; charset=utf-8"},
    {".csv", "text/csv; charset=utf-8"},
    {".gif", "image/gif"},
    {".htm", "text/html; charset=utf-8"},
    {".html", "text/html; charset=utf-8"},
    {".ico", "image/vnd.microsoft.icon"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".mp3", "audio/mpeg"},
    {".mp4", "video/mp4"},
    {".otf", "font/otf"},
    {".pdf", "application/pdf"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".webp", "image/webp"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".xls", "application/vnd.ms-excel"},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".xml", "text/xml; charset=utf-8"},
    {".zip", "application/zip"},
}};

// Only `s` is raised to upper case, so `prefix` must already be written in capitals.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
}

std::string_view Sniff(std::string_view head) {
    if (head.size() > 512) head = head.substr(0, 512);
    // Leading blanks are skipped for the markup tests; the file signatures below must start at
    // byte 0 of head.
    std::string_view text = head;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r' || text.front() == '\f')) {
        text.remove_prefix(1);
    }
    static constexpr std::string_view kHtmlTags[] = {
        "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
        "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
    // The ending check tells "<B" from "<BODY": "<b>hi" is HTML by "<B", while "<bold>" has an 'o'
    // there and fails. Text that stops right after the tag does not count either.
    for (auto tag : kHtmlTags) {
        // A tag counts when a space or '>' ends it.
        if (StartsWithNoCase(text, tag) && text.size() > tag.size() &&
            (text[tag.size()] == ' ' || text[tag.size()] == '>')) {
            return "text/html; charset=utf-8";
        }
    }
    if (text.starts_with("<?xml")) return "text/xml; charset=utf-8";
    if (head.starts_with("%PDF-")) return "application/pdf";
    if (head.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
    if (head.starts_with("GIF87a") || head.starts_with("GIF89a")) return "image/gif";
    if (head.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
    // Office files such as .xlsx are zip archives as well; they get their own type from the
    // extension table, before sniffing.
    if (head.starts_with("PK\x03\x04")) return "application/zip";
    // A UTF-8 byte order mark settles it before the scan for control bytes.
    if (head.starts_with("\xEF\xBB\xBF")) return "text/plain; charset=utf-8";
    // Tab, line feed, form feed, carriage return and escape (0x1B) pass as text, and so do bytes
    // from 0x80 up, which UTF-8 needs. Empty input has no binary byte and is plain text.
    const bool binary = std::any_of(head.begin(), head.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
    });
    return binary ? "application/octet-stream" : "text/plain; charset=utf-8";
}

}  // namespace

std::string ContentTypeFor(std::string_view name, std::string_view head) {
    const auto slash = name.rfind('/');
    const auto dot = name.rfind('.');
    // The dot must follow the last slash: in "a.d/readme" it belongs to the directory, so the
    // bytes decide. They also decide for an extension not in the table, as with ".gz" from
    // "x.tar.gz".
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string ext(name.substr(dot));
        for (auto& ch : ext)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (const auto& [e, type] : kByExtension) {
            if (e == ext) return std::string(type);
        }
    }
    return std::string(Sniff(head));
}

}  // namespace httpsrv
