#pragma once

// A streaming reader of multipart/form-data bodies: bytes are fed in pieces of any size and
// each part's head and content reach a handler as soon as they are known, so that a file part
// can go to disk without the whole part ever being held in memory.

#include <cstddef>
#include <string>
#include <string_view>

#include "zucommon/util/error.h"

namespace common::utils {

/// What the reader and MultipartBoundary throw: the reader's own words, for the log; what a
/// client is told is the upload's (upload.h).
class MultipartError : public zucommon::util::Error {
public:
    explicit MultipartError(const std::string& text) : Error(text) {}
};

/// The head of one part.
struct MultipartPart {
    std::string disposition;  // "form-data", lower case; empty without a Content-Disposition
    std::string name;         // the `name` parameter
    std::string file_name;    // the `filename` (or `filename*`) parameter, cut to its last path element
    std::string content_type;
};

/// Receives the parts of a body in order: Begin, any number of Data, End.
class MultipartHandler {
public:
    virtual ~MultipartHandler() = default;
    virtual void OnPartBegin(const MultipartPart& part) = 0;
    virtual void OnPartData(std::string_view data) = 0;
    virtual void OnPartEnd() = 0;
};

/// The boundary of a `Content-Type` value "multipart/form-data; boundary=…". Throws
/// MultipartError "request Content-Type isn't multipart/form-data" for any other type and
/// "no multipart boundary param in Content-Type" without a usable boundary.
std::string MultipartBoundary(std::string_view content_type);

/// The reader. Feed throws MultipartError ("multipart: …") at the first malformed byte;
/// the handler's exceptions pass through unchanged. After an error the reader takes no more input.
class MultipartReader {
public:
    MultipartReader(std::string boundary, MultipartHandler& handler);

    void Feed(std::string_view bytes);
    /// The body has ended: throws unless the closing delimiter was read.
    void Finish();
    bool Done() const { return state_ == State::kDone; }

    /// Longest part head accepted, in bytes.
    static constexpr size_t kMaxHeadBytes = 16 * 1024;

private:
    enum class State { kPreamble, kAfterDelimiter, kHead, kBody, kDone, kFailed };

    // Each returns false when it needs more input.
    bool Preamble();
    bool AfterDelimiter();
    bool Head();
    bool Body();
    [[noreturn]] void Fail(const std::string& text);

    std::string dash_boundary_;  // "--" boundary
    std::string delimiter_;      // CRLF "--" boundary
    MultipartHandler& handler_;
    State state_ = State::kPreamble;
    bool at_start_ = true;  // nothing of the body consumed yet
    std::string buf_;  // bytes fed and not yet consumed
    size_t pos_ = 0;   // consumed bytes at the front of buf_
};

}  // namespace common::utils
