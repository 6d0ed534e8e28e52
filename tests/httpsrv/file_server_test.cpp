/*
 * Runs requests through the serving code for files on disk and for files packed in a bundle, and
 * checks the finished reply in the Context without opening a socket. Get builds the request, a
 * fixture's Serve hands it to ServeFile or ServeBundlePath, and the test then reads status,
 * headers and body from the same Context. SetUp must have filled the temporary folder or loaded
 * the bundle first. The disk tests share one fixed modification time, on which the Last-Modified
 * and conditional expectations rest. HTTP date formatting and parsing are also tested directly.
 */
#include "httpsrv/file_server.h"

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "httpsrv/resource_bundle.h"
#include "support/bundle.h"
#include "support/temp_folder.h"

namespace httpsrv {
namespace {

namespace fs = std::filesystem;

// Must name the same second as kModTimeText: Write stamps files with this value, while the
// conditional requests send the text form.
constexpr std::time_t kModTime = 1700000000;  // Tue, 14 Nov 2023 22:13:20 GMT
constexpr char kModTimeText[] = "Tue, 14 Nov 2023 22:13:20 GMT";
constexpr char kDigits[] = "0123456789";

// Takes the headers by value and moves them on, so a caller can pass a table row's list and keep
// the row intact.
Context Get(const std::string& target, std::vector<Header> headers = {}) {
    return Context("GET", target, std::move(headers), "", "127.0.0.1:40000");
}

// GoogleTest builds a new fixture object for each test, so a file added by one test, such as
// big.txt, is not seen by another.
class DiskFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Write("files/digits.txt", kDigits);
        Write("files/sub/index.html", "<p>index</p>");
        Write("files/plain/one.txt", "1");
        Write("files/plain/a&b.txt", "2");
        // An empty folder beside the two files, so the listing has to show a folder entry, which
        // ends in a slash.
        fs::create_directories(dir_.File("files/plain/inner"));
        // The name has no extension, so the image/png expected for it has to come from the leading
        // bytes, which are the PNG signature.
        Write("files/noext", std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
        Write("empty.txt", "");
    }
    void Write(const std::string& name, const std::string& data) {
        // Creates missing parent folders first, so that names such as files/sub/index.html can be
        // written directly.
        fs::create_directories(fs::path(dir_.File(name)).parent_path());
        dir_.Write(name, data);
        // Sets access and modification time in whole seconds, the resolution of HTTP dates. Left
        // at the time of writing, the file would fail the Last-Modified row and the 304 rows.
        const utimbuf times{kModTime, kModTime};
        ::utime(dir_.File(name).c_str(), &times);
    }
    // Serves the request path from the folder as the router does: "." + path.
    Context Serve(const std::string& target, std::vector<Header> headers = {}) {
        Context ctx = Get(target, std::move(headers));
        ServeFile(ctx, dir_.path() + ctx.Path(), dir_.path());
        return ctx;
    }

    testsupport::TempFolder dir_;
};

// The first ".." target would resolve to a file directly under the served folder, so it is refused
// for containing "..", not for leaving the folder. The "..\x" row shows that a backslash counts as
// a separator too. Redirects are relative: "sub/" adds the missing slash and keeps the query, and
// "./" turns index.html into its folder's address.
TEST_F(DiskFiles, SendsFilesRefusesDotDotAndRedirectsFolders) {
    const struct {
        const char* target;
        int status;
        // Null skips the body check. In the listing row, names come sorted, and "&" is escaped in
        // the visible text but not in the href.
        const char* body;
        const char* header;  // name: value that the reply must carry
    } cases[] = {
        {"/files/digits.txt", 200, kDigits, "Content-Type: text/plain; charset=utf-8"},
        {"/files/digits.txt", 200, kDigits, "Last-Modified: Tue, 14 Nov 2023 22:13:20 GMT"},
        {"/files/digits.txt", 200, kDigits, "Accept-Ranges: bytes"},
        {"/files/digits.txt", 200, kDigits, "X-Content-Type-Options: nosniff"},
        {"/files/noext", 200, nullptr, "Content-Type: image/png"},
        {"/files/a/../../vantoqsrv.toml", 400, "invalid URL path\n",
         "Content-Type: text/plain; charset=utf-8"},
        {"/files/..\\x", 400, "invalid URL path\n", nullptr},
        {"/files/missing.txt", 404, "404 page not found\n", "X-Content-Type-Options: nosniff"},
        {"/files/digits.txt/more", 404, "404 page not found\n", nullptr},
        {"/files/sub", 301, "", "Location: sub/"},
        {"/files/sub?x=1", 301, "", "Location: sub/?x=1"},
        {"/files/sub/index.html", 301, "", "Location: ./"},
        {"/files/sub/", 200, "<p>index</p>", "Content-Type: text/html; charset=utf-8"},
        {"/files/plain/", 200,
         "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n"
         "<a href=\"a&b.txt\">a&amp;b.txt</a>\n<a href=\"inner/\">inner/</a>\n<a "
         "href=\"one.txt\">one.txt</a>\n"
         "</pre>\n",
         nullptr},
    };
    for (const auto& c : cases) {
        const Context ctx = Serve(c.target);
        EXPECT_EQ(ctx.Status(), c.status) << c.target;
        if (c.body != nullptr) {
            EXPECT_EQ(ctx.ReplyBody(), c.body) << c.target;
        }
        if (c.header != nullptr) {
            const std::string h = c.header;
            // Splits at the first colon followed by a space: "Location: sub/" gives the name
            // "Location" and the value "sub/". The colons inside a time such as 22:13:20 have no
            // space after them.
            const size_t colon = h.find(": ");
            EXPECT_EQ(ctx.ReplyHeader(h.substr(0, colon)), h.substr(colon + 2)) << c.target;
        }
    }
}

// The file has ten bytes, offsets 0 to 9. A suffix of 2 starts at 10 - 2 = 8, an end of 100 is cut
// to 9, and a start of 10 overlaps nothing. The two-range rows ask for 20 and 6 + 6 = 12 bytes,
// more than the file holds, and expect the whole file with 200.
TEST_F(DiskFiles, HonoursRangesAndConditions) {
    const struct {
        const char* name;
        std::vector<Header> headers;
        // If-Modified-Since with the file's own second gives 304, and one second earlier gives
        // 200. An If-Range date that does not match drops the range and sends the whole file.
        int status;
        const char* body;
        const char* content_range;
    } cases[] = {
        {"first bytes", {{"Range", "bytes=0-3"}}, 206, "0123", "bytes 0-3/10"},
        {"open end", {{"Range", "bytes=7-"}}, 206, "789", "bytes 7-9/10"},
        {"suffix", {{"Range", "bytes=-2"}}, 206, "89", "bytes 8-9/10"},
        {"end past the file", {{"Range", "bytes=5-100"}}, 206, "56789", "bytes 5-9/10"},
        {"beyond the file",
         {{"Range", "bytes=10-"}},
         416,
         "invalid range: failed to overlap\n",
         "bytes */10"},
        {"not bytes", {{"Range", "lines=1-2"}}, 416, "invalid range\n", ""},
        {"backwards", {{"Range", "bytes=5-2"}}, 416, "invalid range\n", ""},
        {"more than the file", {{"Range", "bytes=0-9,0-9"}}, 200, kDigits, ""},
        {"overlapping", {{"Range", "bytes=0-5,3-8"}}, 200, kDigits, ""},
        {"suffix of nothing",
         {{"Range", "bytes=-0"}},
         416,
         "invalid range: failed to overlap\n",
         "bytes */10"},
        {"not modified", {{"If-Modified-Since", kModTimeText}}, 304, "", ""},
        {"modified since", {{"If-Modified-Since", "Tue, 14 Nov 2023 22:13:19 GMT"}}, 200, kDigits, ""},
        {"unreadable date", {{"If-Modified-Since", "yesterday"}}, 200, kDigits, ""},
        {"rfc 850 date", {{"If-Modified-Since", "Tuesday, 14-Nov-23 22:13:20 GMT"}}, 304, "", ""},
        {"asctime date", {{"If-Modified-Since", "Tue Nov 14 22:13:20 2023"}}, 304, "", ""},
        {"modified after", {{"If-Unmodified-Since", "Mon, 13 Nov 2023 00:00:00 GMT"}}, 412, "", ""},
        {"none match star", {{"If-None-Match", "*"}}, 304, "", ""},
        {"if-match tag", {{"If-Match", "\"abc\""}}, 412, "", ""},
        {"if-range same date",
         {{"Range", "bytes=0-0"}, {"If-Range", kModTimeText}},
         206,
         "0",
         "bytes 0-0/10"},
        {"if-range other date",
         {{"Range", "bytes=0-0"}, {"If-Range", "Mon, 13 Nov 2023 00:00:00 GMT"}},
         200,
         kDigits,
         ""},
    };
    for (const auto& c : cases) {
        const Context ctx = Serve("/files/digits.txt", c.headers);
        EXPECT_EQ(ctx.Status(), c.status) << c.name;
        EXPECT_EQ(ctx.ReplyBody(), c.body) << c.name;
        EXPECT_EQ(ctx.ReplyHeader("Content-Range"), c.content_range) << c.name;
    }
}

TEST_F(DiskFiles, SendsSeveralRangesAsMultipartAndAnEmptyFileWhole) {
    // The two ranges add up to 4 of 10 bytes, so they are sent as separate parts instead of the
    // whole file.
    const Context ctx = Serve("/files/digits.txt", {{"Range", "bytes=0-1,5-6"}});
    ASSERT_EQ(ctx.Status(), 206);
    const std::string type(ctx.ReplyHeader("Content-Type"));
    // Stops the test on a mismatch, because the boundary is cut out of this header and the body
    // check would mean nothing without it.
    ASSERT_TRUE(type.starts_with("multipart/byteranges; boundary=")) << type;
    // The boundary is taken from the reply because the test cannot know it beforehand.
    const std::string boundary = type.substr(type.find('=') + 1);
    EXPECT_EQ(ctx.ReplyBody(), "--" + boundary +
                                   "\r\nContent-Range: bytes 0-1/10\r\nContent-Type: text/plain; "
                                   "charset=utf-8\r\n\r\n01\r\n--" +
                                   boundary +
                                   "\r\nContent-Range: bytes 5-6/10\r\nContent-Type: text/plain; "
                                   "charset=utf-8\r\n\r\n56\r\n--" +
                                   boundary + "--\r\n");

    // Offset 0 already equals the size of an empty file, yet the expected answer is 200 with an
    // empty body, not the 416 that bytes=10- gets on ten bytes.
    const Context empty = Serve("/empty.txt", {{"Range", "bytes=0-"}});
    EXPECT_EQ(empty.Status(), 200);
    EXPECT_EQ(empty.ReplyBody(), "");
}

// Above the copy size a file is sent as pieces of the open file: whole, one range or
// several, with the same bytes as a copy would have; gzip reads it back in.
TEST_F(DiskFiles, LargeFilesAreSentAsPiecesOfTheOpenFile) {
    std::string big(200 << 10, 'a');
    // Puts a digit at every seventh byte. The pattern repeats after 70 bytes, so a slice shifted
    // by less than that does not match.
    for (size_t i = 0; i < big.size(); i += 7)
        big[i] = static_cast<char>('0' + i % 10);
    Write("files/big.txt", big);
    const struct {
        const char* name;
        std::vector<Header> headers;
        int status;
        // Two ranges make five pieces: the first part's header, its bytes, the separator with the
        // second header, its bytes, and the closing boundary.
        size_t pieces;
        // Empty marks the row whose expected text depends on the boundary and is put together in
        // the loop.
        std::string body;
    } cases[] = {
        {"whole", {}, 200, 1, big},
        {"one range", {{"Range", "bytes=100-70099"}}, 206, 1, big.substr(100, 70000)},
        {"two ranges", {{"Range", "bytes=0-1,100000-"}}, 206, 5, ""},
    };
    for (const auto& c : cases) {
        const Context ctx = Serve("/files/big.txt", c.headers);
        EXPECT_EQ(ctx.Status(), c.status) << c.name;
        // The plain body stays empty when the reply is held as pieces; ReplyBodyText gives their
        // joined content.
        EXPECT_EQ(ctx.ReplyBody(), "") << c.name;
        ASSERT_EQ(ctx.BodyPieces().size(), c.pieces) << c.name;
        // The announced size must equal the number of bytes read back, part headers and boundaries
        // included.
        EXPECT_EQ(ctx.ReplyBodySize(), static_cast<int64_t>(ctx.ReplyBodyText().size())) << c.name;
        if (!c.body.empty()) {
            EXPECT_EQ(ctx.ReplyBodyText(), c.body) << c.name;
            continue;
        }
        const std::string type(ctx.ReplyHeader("Content-Type"));
        const std::string boundary = type.substr(type.find('=') + 1);
        EXPECT_EQ(ctx.ReplyBodyText(), "--" + boundary +
                                           "\r\nContent-Range: bytes 0-1/204800\r\nContent-Type: text/plain; "
                                           "charset=utf-8\r\n\r\n" +
                                           big.substr(0, 2) + "\r\n--" + boundary +
                                           "\r\nContent-Range: bytes 100000-204799/204800\r\nContent-Type: "
                                           "text/plain; charset=utf-8\r\n\r\n" +
                                           big.substr(100000) + "\r\n--" + boundary + "--\r\n")
            << c.name;
    }
}

// The three accepted forms name the same instant; the asctime form carries no zone and is read as
// GMT. Other text, the empty string included, gives nullopt and not a zero time.
TEST(HttpTime, FormatsAndReadsTheThreeForms) {
    EXPECT_EQ(FormatHttpTime(kModTime), kModTimeText);
    EXPECT_EQ(ParseHttpTime(kModTimeText), kModTime);
    EXPECT_EQ(ParseHttpTime("Tuesday, 14-Nov-23 22:13:20 GMT"), kModTime);
    EXPECT_EQ(ParseHttpTime("Tue Nov 14 22:13:20 2023"), kModTime);
    EXPECT_EQ(ParseHttpTime("14 Nov 2023"), std::nullopt);
    EXPECT_EQ(ParseHttpTime(""), std::nullopt);
}

class BundleFiles : public ::testing::Test {
protected:
    // The archive is packed before the registry is asked for it. The registry is local and ends
    // with SetUp, so bundle_ has to share ownership for the tests to use the bundle afterwards.
    void SetUp() override {
        testsupport::PackBundle(
            dir_.File("web.res"),
            {{"index.html", "<h1>home</h1>"}, {"app/main.js", "main()"}, {"app/css/site.css", "p{}"}});
        ResourceRegistry registry(dir_.path());
        registry.Register("web", "web.res");
        bundle_ = registry.Get("web");
    }
    Context Serve(const std::string& target, std::vector<Header> headers = {}) {
        Context ctx = Get(target, std::move(headers));
        ServeBundlePath(ctx, bundle_, ctx.Path());
        return ctx;
    }

    testsupport::TempFolder dir_;
    // Declared after dir_ and therefore destroyed before it, so the fixture drops its hold on the
    // bundle first.
    std::shared_ptr<const ResourceBundle> bundle_;
};

// Unlike the disk tests, dot segments are resolved here: /app/./css/../main.js reaches
// app/main.js. The packed list names files, not folders, yet /app/ must list css/.
TEST_F(BundleFiles, ServesFilesIndexesListingsAndRedirects) {
    const struct {
        const char* target;
        int status;
        const char* body;
        // Relative to the request: "../main.js" sent for /app/main.js/ leads back to /app/main.js.
        // Empty means no redirect.
        const char* location;
        const char* content_type;
    } cases[] = {
        {"/", 200, "<h1>home</h1>", "", "text/html; charset=utf-8"},
        {"/app/main.js", 200, "main()", "", "text/javascript; charset=utf-8"},
        {"/app/./css/../main.js", 200, "main()", "", "text/javascript; charset=utf-8"},
        {"/app/", 200,
         "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n"
         "<a href=\"css/\">css/</a>\n<a href=\"main.js\">main.js</a>\n</pre>\n",
         "", "text/html; charset=utf-8"},
        {"/app", 301, "", "app/", ""},
        {"/index.html", 301, "", "./", ""},
        {"/app/main.js/", 301, "", "../main.js", ""},
        {"/nothing.js", 404, "404 page not found\n", "", "text/plain; charset=utf-8"},
    };
    for (const auto& c : cases) {
        const Context ctx = Serve(c.target);
        EXPECT_EQ(ctx.Status(), c.status) << c.target;
        EXPECT_EQ(ctx.ReplyBody(), c.body) << c.target;
        EXPECT_EQ(ctx.ReplyHeader("Location"), c.location) << c.target;
        EXPECT_EQ(ctx.ReplyHeader("Content-Type"), c.content_type) << c.target;
    }
    // Byte ranges apply to bundle entries as well: offsets 0 to 3 of the six bytes "main()" are
    // "main".
    const Context part = Serve("/app/main.js", {{"Range", "bytes=0-3"}});
    EXPECT_EQ(part.Status(), 206);
    EXPECT_EQ(part.ReplyBody(), "main");
}

}  // namespace
}  // namespace httpsrv
