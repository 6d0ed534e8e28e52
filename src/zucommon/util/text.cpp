/*
 * Small text helpers that trim, measure, cut and fold UTF-8 strings byte by byte. The functions
 * that return a view point into the caller's buffer, so that text must outlive the result; those
 * that return a string own their copy. ShownValue cuts through FitVarcharWidth, which steps by
 * SequenceLength so that no character is split.
 */
#include "zucommon/util/text.h"

namespace zucommon::util {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string TrimSpace(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    // A first non-space exists here, so the search for the last one succeeds too: "\ta b\n" gives
    // b = 1, last = 3 and a length of 3.
    return std::string(s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1));
}

bool IsBlank(std::string_view s) {
    constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    for (size_t i = 0; i < s.size();) {
        if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n') {
            ++i;
        } else if (s.substr(i, kIdeographicSpace.size()) == kIdeographicSpace) {
            // The comparison cannot run past the end: substr shortens near it, and a shorter piece
            // is not equal.
            i += kIdeographicSpace.size();
        } else {
            return false;
        }
    }
    return true;
}

namespace {

// The length of the UTF-8 sequence at s[i]: 1 for ASCII and for a byte that starts no valid one.
size_t SequenceLength(std::string_view s, size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    // 0x80 to 0xC1 are continuation bytes or overlong leads, and leads from 0xF5 lie past
    // U+10FFFF, so both count as single bytes.
    const size_t n = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
    if (n == 1 || i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

}  // namespace

std::string_view FitVarcharWidth(std::string_view s, size_t bytes) {
    // A GBK text is never longer than its UTF-8 form.
    if (s.size() <= bytes) return s;
    size_t used = 0, i = 0;
    while (i < s.size()) {
        const size_t n = SequenceLength(s, i);
        const size_t width = n == 1 ? 1 : 2;
        // For "红色a" and 4 bytes, the two characters use 4, "a" would make 5, and the cut falls at
        // i = 6.
        if (used + width > bytes) break;
        used += width;
        i += n;
    }
    return s.substr(0, i);
}

std::string ShownValue(std::string_view value) {
    const std::string_view start = FitVarcharWidth(value, kShownValueBytes);
    if (start.size() == value.size()) return std::string(value);
    return std::string(start) + "…";
}

std::string FoldId(std::string_view id) {
    while (!id.empty() && id.back() == ' ')
        id.remove_suffix(1);
    std::string out(id);
    // Bytes of multi-byte characters are all 0x80 or above, so this loop leaves them alone.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace zucommon::util
