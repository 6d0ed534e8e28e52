/*
 * Feeds multipart bodies to the reader and compares the parts it reports with expected text. A
 * collecting handler folds the begin, data and end calls of a part into one string, so a missing
 * or misplaced call shows up in a plain comparison. The tests vary where the body is split, then
 * look at part heads, malformed bodies and the boundary parameter of the content type.
 */
#include "common/utils/multipart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_text.h"
#include "support/multipart_body.h"
#include "zucommon/util/error.h"

namespace common::utils {
namespace {

using testing::HasSubstr;

// Every part as "name|file|content".
class Collect : public MultipartHandler {
public:
    // Opens the entry that the two other calls append to, so it has to come first for each part.
    void OnPartBegin(const MultipartPart& part) override {
        parts.push_back(part.disposition + ":" + part.name + "|" + part.file_name + "|");
    }
    // The content may come in several calls. Appending joins them, so the result does not depend
    // on how the reader splits it.
    void OnPartData(std::string_view data) override { parts.back() += data; }
    // The closing mark tells a finished part from one that was only begun.
    void OnPartEnd() override { parts.back() += "$"; }
    std::vector<std::string> parts;
};

// Feeds slices of the given size, the last one possibly shorter, and then finishes. The finish
// call matters because the reader can't know before it that no more data follows. The size must be
// above zero or the loop would not advance.
std::vector<std::string> ReadAll(const std::string& body, size_t piece, const std::string& boundary) {
    Collect c;
    MultipartReader reader(boundary, c);
    for (size_t at = 0; at < body.size(); at += piece)
        reader.Feed(std::string_view(body).substr(at, piece));
    reader.Finish();
    return c.parts;
}

// Reads the body in one piece. Only zucommon errors become text; another exception escapes and
// fails the test.
std::string ReadError(const std::string& body, const std::string& boundary = "b") {
    try {
        ReadAll(body, body.size() + 1, boundary);
    } catch (const zucommon::util::Error& e) {
        return e.what();
    }
    return "no error";
}

TEST(MultipartReaderTest, SamePartsWhateverThePieceSize) {
    // Content that looks like the boundary without being a delimiter line stays content.
    const std::string tricky = "a\r\n--XbOuNdArY42x\r\n--XbOuNdArY4\r\nz\r\n";
    testsupport::MultipartBody b;
    b.Value("note", "hello").File("file", "photo.png", tricky).Value("empty", "");
    const std::string body = "preamble\r\n" + b.Body() + "epilogue";
    const std::vector<std::string> want = {"form-data:note||hello$", "form-data:file|photo.png|" + tricky + "$",
                                           "form-data:empty||$"};
    // Going from one byte per call to the whole body puts a split at every position of each
    // delimiter and head at least once.
    for (size_t piece = 1; piece <= body.size(); ++piece)
        ASSERT_EQ(ReadAll(body, piece, "XbOuNdArY42"), want) << "piece " << piece;
}

TEST(MultipartReaderTest, ReadsPartHeads) {
    // A path in a file name is cut to its last component, with backslashes as well as slashes. The
    // disposition comes out in lower case, and filename* is percent-decoded, so %E5%9B%BE becomes
    // three bytes.
    struct Case {
        std::string head;
        std::string want;  // disposition:name|file|
    } cases[] = {
        {R"(Content-Disposition: form-data; name="f"; filename="C:\\dir\\a b.jpg")", "form-data:f|a b.jpg|"},
        {R"(content-disposition: FORM-DATA; name=f; filename="../../etc/x.png")", "form-data:f|x.png|"},
        {"Content-Disposition: form-data; name=\"f\"; filename*=UTF-8''%E5%9B%BE.png",
         "form-data:f|\xE5\x9B\xBE.png|"},
        {R"(Content-Disposition: form-data; name="a\"b")", "form-data:a\"b||"},
        {"Content-Disposition: form-data;\r\n name=\"folded\"", "form-data:folded||"},
        // A malformed parameter list gives no name, so callers skip the part.
        {R"(Content-Disposition: form-data; name="f"; name="g")", "form-data:||"},
        {R"(Content-Disposition: attachment; name="f")", "attachment:f||"},
        {"Content-Type: text/plain", ":||"},
    };
    for (const auto& c : cases) {
        testsupport::MultipartBody b;
        b.Raw(c.head, "x");
        EXPECT_EQ(ReadAll(b.Body(), 7, "XbOuNdArY42"), std::vector<std::string>{c.want + "x$"}) << c.head;
    }
}

TEST(MultipartReaderTest, RefusesMalformedBodies) {
    // The filler alone is ten bytes over the limit, so the case holds however the rest of the head
    // is counted.
    const std::string big_head(MultipartReader::kMaxHeadBytes + 10, 'h');
    // Spaces after a boundary are legal padding, so the last case is refused for its length alone.
    struct Case {
        std::string body;
        std::string error;
    } cases[] = {
        {"--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nunfinished", "unexpected end of body"},
        {"--b\r\nContent-Disposition: form-data; name=\"a\"", "unexpected end of body"},
        {"--bX\r\n\r\nx\r\n--b--", "expecting a new part"},
        {"--b\r\nno colon here\r\n\r\nx\r\n--b--", "malformed MIME header line"},
        {"--b\r\nX: " + big_head + "\r\n\r\nx\r\n--b--", "message head too large"},
        {"--b" + std::string(2000, ' ') + "\r\n\r\nx\r\n--b--", "boundary line too long"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(ReadError(c.body), HasSubstr(c.error)) << c.body.substr(0, 60);
    // A body without any delimiter holds no part; the epilogue after the close is ignored.
    EXPECT_EQ(ReadError(""), "no error");
    EXPECT_EQ(ReadError("--b--\r\n--b\r\ngarbage"), "no error");
}

TEST(MultipartReaderTest, TakesTheBoundaryFromTheContentType) {
    EXPECT_EQ(MultipartBoundary("multipart/form-data; boundary=abc"), "abc");
    EXPECT_EQ(MultipartBoundary(R"(Multipart/Form-Data; charset=utf-8; boundary="a b:c")"), "a b:c");
    EXPECT_EQ(testsupport::ErrorText([] { MultipartBoundary("application/json"); }),
              "request Content-Type isn't multipart/form-data");
    EXPECT_EQ(testsupport::ErrorText([] { MultipartBoundary("multipart/form-data"); }),
              "no multipart boundary param in Content-Type");
    // A boundary may have at most 70 characters. One of 71 gives the same error as a missing one.
    EXPECT_EQ(testsupport::ErrorText([] { MultipartBoundary("multipart/form-data; boundary=" + std::string(71, 'x')); }),
              "no multipart boundary param in Content-Type");
}

}  // namespace
}  // namespace common::utils
