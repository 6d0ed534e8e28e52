/*
 * Reads a multipart body piece by piece and reports its parts to a handler as they arrive.
 * MultipartBoundary takes the boundary from the Content-Type; Feed then appends bytes to buf_ and
 * runs one step function per state: preamble, the end of a delimiter line, head, body, and back to
 * the delimiter. A step returns true when it has moved to another state and false when it needs
 * more bytes or the body is over. pos_ marks how much of buf_ is used up. Finish, called after the
 * last Feed, tells a complete body from a cut one.
 */
#include "common/utils/multipart.h"

#include <cctype>
#include <map>
#include <optional>
#include <vector>

#include "zucommon/util/error.h"

namespace common::utils {

namespace {

using zucommon::util::Error;

// Longest run of blanks accepted between a boundary and its line end.
constexpr size_t kMaxPadding = 1024;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 0x7F are where char is signed.
std::string LowerHeaderText(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// RFC 2045 token characters.
bool IsTokenChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Leaves out control characters, the space, DEL and any byte above it.
    if (u <= 0x20 || u >= 0x7f) return false;
    // An unquoted value ends at one of these, so a boundary containing ':' or '=' has to come in
    // quotes. '*' is allowed, which lets "filename*" be read as one key.
    return std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// charset'language'percent-encoded (RFC 5987); only UTF-8 and US-ASCII texts are taken.
std::optional<std::string> DecodeExtValue(std::string_view value) {
    const size_t q1 = value.find('\'');
    if (q1 == std::string_view::npos) return std::nullopt;
    const size_t q2 = value.find('\'', q1 + 1);
    if (q2 == std::string_view::npos) return std::nullopt;
    // The language between the two quotes is skipped without a look.
    const std::string charset = LowerHeaderText(value.substr(0, q1));
    if (charset != "utf-8" && charset != "us-ascii") return std::nullopt;
    std::string out;
    for (size_t i = q2 + 1; i < value.size(); ++i) {
        if (value[i] != '%') {
            out.push_back(value[i]);
            continue;
        }
        // Two digits must follow the percent sign: a text ending in "%4" is refused as a whole.
        if (i + 2 >= value.size()) return std::nullopt;
        const int hi = HexValue(value[i + 1]), lo = HexValue(value[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "%E4" gives 14 * 16 + 4 = 228, one byte of the result; a character outside ASCII takes
        // several such groups.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

// A media-type value "type; key=value; key="quoted"": the lower-cased type and its parameters
// (keys lower case). A malformed parameter list gives no parameters at all.
std::pair<std::string, std::map<std::string, std::string>> ParseMediaType(std::string_view value) {
    const size_t semi = value.find(';');
    std::string type = LowerHeaderText(Trim(value.substr(0, semi)));
    std::map<std::string, std::string> params;
    std::map<std::string, std::string> extended;
    if (semi == std::string_view::npos) return {type, params};
    std::string_view rest = value.substr(semi + 1);
    // The type survives a bad list, so MultipartBoundary reports a missing boundary then, not a
    // wrong type.
    const auto fail = [&] { return std::pair{type, std::map<std::string, std::string>()}; };
    for (;;) {
        rest = Trim(rest);
        // Reached with nothing left after a closing ';', which is accepted.
        if (rest.empty()) break;
        size_t k = 0;
        while (k < rest.size() && IsTokenChar(rest[k]))
            ++k;
        if (k == 0) return fail();
        std::string key = LowerHeaderText(rest.substr(0, k));
        rest = Trim(rest.substr(k));
        if (rest.empty() || rest.front() != '=') return fail();
        rest = Trim(rest.substr(1));
        std::string val;
        if (!rest.empty() && rest.front() == '"') {
            size_t i = 1;
            bool closed = false;
            for (; i < rest.size(); ++i) {
                // A backslash makes the next character plain text, so \" does not close the value.
                // One at the very end has nothing to escape and is kept, but the value is then
                // unclosed and fails.
                if (rest[i] == '\\' && i + 1 < rest.size()) {
                    val.push_back(rest[++i]);
                } else if (rest[i] == '"') {
                    closed = true;
                    break;
                } else {
                    val.push_back(rest[i]);
                }
            }
            if (!closed) return fail();
            // `i` stands on the closing quote; go on after it.
            rest = rest.substr(i + 1);
        } else {
            size_t v = 0;
            while (v < rest.size() && IsTokenChar(rest[v]))
                ++v;
            if (v == 0) return fail();
            val = std::string(rest.substr(0, v));
            rest = rest.substr(v);
        }
        // "filename" and "filename*" land in different maps, so both may be present. The same key
        // twice in one map spoils the list.
        auto& into = !key.empty() && key.back() == '*' ? extended : params;
        if (!into.emplace(std::move(key), std::move(val)).second) return fail();
        rest = Trim(rest);
        if (rest.empty()) break;
        if (rest.front() != ';') return fail();
        rest.remove_prefix(1);
    }
    // name*=UTF-8''… stands in for name=… when it can be read.
    for (const auto& [key, raw] : extended) {
        // The key loses its '*', and the decoded text replaces a plain value: filename="x.txt"
        // with filename*=UTF-8''a%20b.txt gives "a b.txt". An unreadable one leaves the plain
        // value in place.
        if (auto decoded = DecodeExtValue(raw)) params[key.substr(0, key.size() - 1)] = std::move(*decoded);
    }
    return {type, params};
}

// The last element of a path as a client may send it (either slash).
std::string LastPathElement(std::string_view name) {
    // "C:\docs\a.pdf" and "docs/a.pdf" both give "a.pdf"; a name that ends in a slash gives an
    // empty text.
    const size_t cut = name.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

MultipartPart ParseHead(std::string_view head) {
    // Header lines, continuation lines folded into the one before.
    std::vector<std::pair<std::string, std::string>> fields;
    size_t pos = 0;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        // The last line has no line end, since Head cuts the text before the blank line. `pos`
        // then lands past the end and stops the loop.
        if (end == std::string_view::npos) end = head.size();
        const std::string_view line = head.substr(pos, end - pos);
        pos = end + 2;
        if (line.empty()) continue;
        // Joined with a single blank, whatever the indent was. An indented first line has nothing
        // to continue and is parsed as a header itself.
        if (IsBlank(line.front()) && !fields.empty()) {
            fields.back().second += " " + std::string(Trim(line));
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            throw MultipartError("multipart: malformed MIME header line: " + std::string(line.substr(0, 200)));
        fields.emplace_back(LowerHeaderText(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
    }
    MultipartPart part;
    for (const auto& [name, value] : fields) {
        // Once a disposition is set, later lines of that name are ignored; the content type below
        // follows the same rule.
        if (name == "content-disposition" && part.disposition.empty()) {
            auto [type, params] = ParseMediaType(value);
            part.disposition = std::move(type);
            // A missing parameter reads as an empty text, so a part without a name looks the same
            // as one with an empty name.
            part.name = params["name"];
            part.file_name = LastPathElement(params["filename"]);
        } else if (name == "content-type" && part.content_type.empty()) {
            part.content_type = value;
        }
    }
    return part;
}

}  // namespace

std::string MultipartBoundary(std::string_view content_type) {
    // Only the type and the keys are lower-cased. The boundary keeps its case, because the body is
    // compared with it byte for byte.
    auto [type, params] = ParseMediaType(content_type);
    if (type != "multipart/form-data" && type != "multipart/mixed")
        throw MultipartError("request Content-Type isn't multipart/form-data");
    const auto it = params.find("boundary");
    // RFC 2046: 1 to 70 characters, not ending in a blank.
    if (it == params.end() || it->second.empty() || it->second.size() > 70 || it->second.back() == ' ')
        throw MultipartError("no multipart boundary param in Content-Type");
    return it->second;
}

// The line end before a boundary is part of the delimiter, so it never reaches the handler as
// content. The form without it serves only a body that opens with its boundary.
MultipartReader::MultipartReader(std::string boundary, MultipartHandler& handler)
    : dash_boundary_("--" + boundary), delimiter_("\r\n--" + boundary), handler_(handler) {}

void MultipartReader::Fail(const std::string& text) {
    state_ = State::kFailed;
    throw MultipartError("multipart: " + text);
}

// The pieces may be cut anywhere, even inside a delimiter or a head: what cannot be decided yet
// stays in buf_ for the next call. The views given to OnPartData point into buf_, so the handler
// must copy what it keeps and must not call Feed from a callback.
void MultipartReader::Feed(std::string_view bytes) {
    if (state_ == State::kFailed) throw MultipartError("multipart: reader already failed");
    if (state_ == State::kDone) return;  // the epilogue is ignored
    buf_.append(bytes);
    try {
        for (bool more = true; more;) {
            switch (state_) {
                case State::kPreamble:
                    more = Preamble();
                    break;
                case State::kAfterDelimiter:
                    more = AfterDelimiter();
                    break;
                case State::kHead:
                    more = Head();
                    break;
                case State::kBody:
                    more = Body();
                    break;
                case State::kDone:
                case State::kFailed:
                    more = false;
                    break;
            }
        }
    } catch (...) {
        // Also for what the handler throws: pos_ may stand in the middle of a step, so the reader
        // refuses to go on.
        state_ = State::kFailed;
        throw;
    }
    // Done after the loop, not in the steps, whose views into buf_ would otherwise shift under
    // them. pos_ counts from the start of buf_ and must go back to 0 with it.
    buf_.erase(0, pos_);
    pos_ = 0;
    if (state_ == State::kDone) buf_.clear();
}

// A body that stops inside a part, or before the closing "--", fails here, so a cut upload is not
// taken for a whole one.
void MultipartReader::Finish() {
    if (state_ == State::kDone) return;
    if (state_ == State::kFailed) throw MultipartError("multipart: reader already failed");
    // A body with no delimiter at all holds no part, as other readers see it.
    if (state_ == State::kPreamble) {
        state_ = State::kDone;
        return;
    }
    Fail("unexpected end of body");
}

bool MultipartReader::Preamble() {
    const std::string_view data = std::string_view(buf_).substr(pos_);
    // The first delimiter may open the body without a line end before it.
    if (at_start_) {
        // Too few bytes to decide: wait while they still match the beginning of the boundary. As
        // soon as they differ, at_start_ is cleared and only the form with a line end counts.
        if (data.size() < dash_boundary_.size()) {
            if (dash_boundary_.compare(0, data.size(), data) == 0) return false;
        } else if (data.compare(0, dash_boundary_.size(), dash_boundary_) == 0) {
            pos_ += dash_boundary_.size();
            state_ = State::kAfterDelimiter;
            return true;
        }
        at_start_ = false;
    }
    const size_t at = data.find(delimiter_);
    // With the five-byte delimiter "\r\n--x" and 12 bytes pending, 8 are dropped and 4 kept,
    // enough for a delimiter that began in this piece to be found with the next.
    if (at == std::string_view::npos) {
        // Keep what could be the start of a delimiter; the rest is preamble.
        if (data.size() >= delimiter_.size()) pos_ += data.size() - (delimiter_.size() - 1);
        return false;
    }
    pos_ += at + delimiter_.size();
    state_ = State::kAfterDelimiter;
    return true;
}

bool MultipartReader::AfterDelimiter() {
    const std::string_view data = std::string_view(buf_).substr(pos_);
    // One byte cannot tell the closing "--" from a line end.
    if (data.size() < 2) return false;
    if (data.substr(0, 2) == "--") {
        state_ = State::kDone;
        return false;
    }
    size_t i = 0;
    while (i < data.size() && IsBlank(data[i]))
        ++i;
    // Tested before asking for more bytes, so that an endless run of blanks fails instead of
    // piling up in buf_.
    if (i > kMaxPadding) Fail("boundary line too long");
    // Nothing is used up yet: the next Feed counts the blanks again from the delimiter's end.
    if (data.size() - i < 2) return false;
    if (data.substr(i, 2) != "\r\n") Fail("expecting a new part after the boundary");
    pos_ += i + 2;
    state_ = State::kHead;
    return true;
}

bool MultipartReader::Head() {
    const std::string_view data = std::string_view(buf_).substr(pos_);
    if (data.size() >= 2 && data.substr(0, 2) == "\r\n") {  // a part with no header lines
        pos_ += 2;
        handler_.OnPartBegin(MultipartPart{});
        state_ = State::kBody;
        return true;
    }
    const size_t end = data.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        // Without this limit a head that never ends would grow buf_ with each Feed.
        if (data.size() > kMaxHeadBytes) Fail("message head too large");
        return false;
    }
    // A long head that arrives complete in one piece does not pass the check above, so the limit
    // is tested here too.
    if (end > kMaxHeadBytes) Fail("message head too large");
    const MultipartPart part = ParseHead(data.substr(0, end));
    // The four bytes are the last header's line end and the blank line; content starts right
    // after.
    pos_ += end + 4;
    state_ = State::kBody;
    handler_.OnPartBegin(part);
    return true;
}

bool MultipartReader::Body() {
    const std::string_view data = std::string_view(buf_).substr(pos_);
    size_t from = 0;
    for (;;) {
        const size_t at = data.find(delimiter_, from);
        if (at == std::string_view::npos) {
            // Everything but a possible delimiter start is content.
            const size_t keep = std::min(data.size(), delimiter_.size() - 1);
            // With a five-byte delimiter and 20 bytes pending, 16 go to the handler and 4 wait.
            // With 4 or fewer nothing is given yet.
            const size_t give = data.size() - keep;
            if (give > 0) {
                handler_.OnPartData(data.substr(0, give));
                pos_ += give;
            }
            return false;
        }
        // A delimiter counts only when "--" or blanks and a line end follow it.
        const std::string_view after = data.substr(at + delimiter_.size());
        // The boundary text was found, but the bytes that prove it a delimiter may still be on
        // their way.
        bool need_more = after.size() < 2;
        bool is_delimiter = false;
        if (!need_more) {
            if (after.substr(0, 2) == "--") {
                is_delimiter = true;
            } else {
                size_t i = 0;
                // Stops one past the limit: 1024 blanks are accepted, the 1025th fails.
                while (i < after.size() && IsBlank(after[i]) && i <= kMaxPadding)
                    ++i;
                if (i > kMaxPadding) Fail("boundary line too long");
                if (after.size() - i < 2) {
                    need_more = true;
                } else {
                    is_delimiter = after.substr(i, 2) == "\r\n";
                }
            }
        }
        // Either way the bytes before `at` are content and can go out. An undecided delimiter
        // stays at pos_, and the next Feed finds it again at offset 0.
        if (need_more || is_delimiter) {
            if (at > 0) handler_.OnPartData(data.substr(0, at));
            pos_ += at;
            if (need_more) return false;
            // Just the delimiter is used up; AfterDelimiter reads the "--" or the line end behind
            // it itself.
            pos_ += delimiter_.size();
            handler_.OnPartEnd();
            state_ = State::kAfterDelimiter;
            return true;
        }
        // Not a delimiter, as "\r\n--xy" under the boundary "x": it stays in the content, and the
        // search goes on one byte later.
        from = at + 1;
    }
}

}  // namespace common::utils
