/*
 * Sends built multipart bodies through the upload function and checks the result, the error texts
 * and the files left on disk. The fixture names a folder that does not exist yet, so a test can
 * tell a refusal before writing, which leaves no folder, from one that comes later. One helper
 * uploads and lets errors through; the other builds on it and turns an error into its text and
 * code.
 */
#include "common/utils/upload.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/multipart_body.h"
#include "support/temp_folder.h"
#include "zucommon/util/error.h"

namespace common::utils {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::MatchesRegex;

// Sorts the names because directory order is not fixed. The error code keeps a missing folder from
// throwing, so an empty list does not prove that the folder exists.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class UploadTest : public testing::Test {
protected:
    // Takes the content type and the body from the same builder, so that the boundary in both
    // agrees.
    UploadResult Upload(const testsupport::MultipartBody& b, std::string_view name, bool id_name,
                        std::string_view ext, const UploadLimits& limits = {}) {
        return HttpUploadBase(b.ContentType(), b.Body(), folder_, name, id_name, ext, limits);
    }
    // Uses generated names, so two accepted uploads in one test end up as two files. The code is
    // left untouched when nothing is thrown, so callers set it beforehand.
    std::string Error(const testsupport::MultipartBody& b, const UploadLimits& limits, int* code = nullptr) {
        try {
            Upload(b, "", true, "", limits);
        } catch (const zucommon::util::Error& e) {
            if (code != nullptr) *code = e.code();
            return e.what();
        }
        return "no error";
    }

    testsupport::TempFolder dir_;
    // Must be declared after the temporary folder, because its initialiser uses it. The path is
    // two levels deep, so the upload has to create the parent as well.
    std::string folder_ = dir_.File("up/goods");
};

TEST_F(UploadTest, NamesTheFileByFlagNameAndExtension) {
    // A given extension is appended and does not replace one: "a.jpg" with ".png" becomes
    // "a.jpg.png". Without it the name keeps its own, and a name that has none takes that of the
    // uploaded file, so "a" becomes "a.png". With neither flag nor name, the uploaded name is
    // used.
    struct Case {
        bool id_name;
        std::string name, ext, uploaded, want;  // want: a regex of the saved name
    } cases[] = {
        {true, "", ".jpg", "photo.png", "[0-9a-f]{32}\\.jpg"},
        {true, "a.gif", "", "photo.png", "[0-9a-f]{32}\\.png"},  // the flag ignores the name's extension
        {false, "a.jpg", "", "photo.png", "a\\.jpg"},
        {false, "a", "", "photo.png", "a\\.png"},
        {false, "a.jpg", ".png", "photo.png", "a\\.jpg\\.png"},
        {false, "", "", "photo.png", "photo\\.png"},
        {false, "", ".jpg", "photo.png", "photo\\.png\\.jpg"},
        {true, "", "", "noext", "[0-9a-f]{32}"},
    };
    for (const auto& c : cases) {
        testsupport::MultipartBody b;
        b.File("file", c.uploaded, "data");
        const UploadResult r = Upload(b, c.name, c.id_name, c.ext);
        // The regex has to match the whole name, so a stray suffix would fail.
        EXPECT_THAT(r.file_name, MatchesRegex(c.want)) << c.name << " " << c.ext;
        EXPECT_EQ(r.path, folder_ + "/" + r.file_name);
        EXPECT_EQ(testsupport::FileContent(r.path), "data");
    }
}

TEST_F(UploadTest, FormValuesAroundTheFileLeaveOneFile) {
    testsupport::MultipartBody b;
    b.Value("before", "1").File("file", "x.png", std::string(250001, 'p')).Value("after", "2");
    const UploadResult r = Upload(b, "", true, "");
    // A single entry shows that neither the form values nor a temporary file were left in the
    // folder.
    EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{r.file_name});
    EXPECT_EQ(testsupport::FileContent(r.path).size(), 250001u);
    EXPECT_EQ(r.files, 1);

    // Parts without a name, or not form-data, are skipped; no file part gives empty results.
    testsupport::MultipartBody none;
    // Each part misses one condition: the first has no name, the second is no form-data.
    none.Raw(R"(Content-Disposition: form-data; filename="x.png")", "p")
        .Raw(R"(Content-Disposition: attachment; name="f"; filename="x.png")", "p");
    const UploadResult empty = Upload(none, "", true, "");
    EXPECT_EQ(empty.path, "");
    EXPECT_EQ(empty.files, 0);
    EXPECT_EQ(FilesIn(folder_).size(), 1u);
}

TEST_F(UploadTest, FormValuesShareATenMebibyteBudget) {
    // The budget is counted over all values together. The limit less one byte plus one more byte
    // fits exactly, and one byte further is refused. The names don't count, or the first body
    // would fail too.
    testsupport::MultipartBody fits, over;
    fits.Value("a", std::string(kMaxFormValueBytes - 1, 'v')).Value("b", "v");
    over.Value("a", std::string(kMaxFormValueBytes - 1, 'v')).Value("b", "vv");
    EXPECT_EQ(Error(fits, {}), "no error");
    EXPECT_EQ(Error(over, {}), "multipart message too large");
}

TEST_F(UploadTest, RefusesKindsAndSizesBeyondTheLimits) {
    // Extensions are listed in lower case and without the point. The size limit is inclusive: 1000
    // bytes pass and 1001 are refused.
    const UploadLimits limits{{"jpg", "png", "pdf"}, 1000};
    testsupport::MultipartBody exe, noext, big, fits, upper;
    exe.File("file", "run.exe", "MZ");
    noext.File("file", "README", "text");
    big.File("file", "big.png", std::string(1001, 'p'));
    fits.File("file", "ok.png", std::string(1000, 'p'));
    // The extension is compared without regard to case, so ".PDF" matches "pdf".
    upper.File("file", "SCAN.PDF", "%PDF");

    EXPECT_EQ(Error(exe, limits), "不允许上传此类型的文件(.exe)");
    EXPECT_EQ(Error(noext, limits), "不允许上传此类型的文件(无扩展名)");
    int code = 0;
    EXPECT_EQ(Error(big, limits, &code), "上传文件过大，不能超过1000 字节");
    EXPECT_EQ(code, 413);
    // Nothing of the refused files is left, not even a temporary one.
    EXPECT_THAT(FilesIn(folder_), testing::IsEmpty());

    EXPECT_EQ(Error(fits, limits), "no error");
    EXPECT_EQ(Error(upper, limits), "no error");
    EXPECT_EQ(FilesIn(folder_).size(), 2u);
}

// Every file part is written and the last one returned, up to the limit of file parts; a body
// with one more is refused before any file is written, and so is one that turns out malformed
// after its first file.
TEST_F(UploadTest, WritesEveryFilePartUpToTheLimitAndRefusesMoreBeforeWriting) {
    UploadLimits limits;
    limits.max_files = 3;
    testsupport::MultipartBody three, four;
    for (int i = 0; i < 3; ++i)
        three.Value("note" + std::to_string(i), "v")
            .File("file", "p" + std::to_string(i) + ".png", std::to_string(i));
    // Copying the accepted body makes the extra file part the only difference between the two.
    four = three;
    four.File("file", "p3.png", "3");

    int code = 0;
    EXPECT_EQ(Error(four, limits, &code), "上传文件数过多，不能超过3个");
    EXPECT_EQ(code, 413);
    EXPECT_FALSE(fs::exists(folder_));

    std::string cut = three.Body();
    // The last ten bytes lie within the closing delimiter, so all three files are whole and only
    // the end of the body is missing.
    cut.resize(cut.size() - 10);
    EXPECT_THAT([&] { HttpUploadBase(three.ContentType(), cut, folder_, "", true, "", limits); },
                testing::ThrowsMessage<zucommon::util::Error>(testing::StrEq("上传内容格式无效")));
    EXPECT_FALSE(fs::exists(folder_));

    const UploadResult r = Upload(three, "", true, "", limits);
    EXPECT_EQ(r.files, 3);
    EXPECT_EQ(FilesIn(folder_).size(), 3u);
    // The content "2" belongs to the third file, so the result describes the last one written.
    EXPECT_EQ(testsupport::FileContent(r.path), "2");
}

TEST_F(UploadTest, ATruncatedBodyLeavesNoPartialFile) {
    testsupport::MultipartBody b;
    b.File("file", "x.png", "complete").File("file2", "y.png", std::string(300000, 'y'));
    std::string body = b.Body();
    // The cut falls inside the 300000 bytes of the second file, after the first one has ended.
    // With the default limits the first file is already written by the time the end turns out to
    // be missing.
    body.resize(body.size() - 1000);
    EXPECT_THAT([&] { HttpUploadBase(b.ContentType(), body, folder_, "", true, ""); },
                testing::ThrowsMessage<zucommon::util::Error>(testing::StrEq("上传内容格式无效")));
    // The first file was complete and stays; the second never got its name.
    ASSERT_EQ(FilesIn(folder_).size(), 1u);
    EXPECT_EQ(testsupport::FileContent(folder_ + "/" + FilesIn(folder_)[0]), "complete");
}

TEST_F(UploadTest, RefusesNamesThatAreNoPlainFileName) {
    for (const std::string name : {"..", "sub/a.png", "."}) {
        testsupport::MultipartBody b;
        b.File("file", "x.png", "p");
        EXPECT_THAT([&] { Upload(b, name, false, ""); },
                    testing::ThrowsMessage<zucommon::util::Error>(std::string("上传文件名无效")))
            << name;
    }
    testsupport::MultipartBody b;
    b.File("file", "x.png", "p");
    // A generated name is no protection here, because the extension is appended to it. The check
    // has to cover the finished name.
    EXPECT_THAT([&] { Upload(b, "", true, "/../../x"); },
                testing::ThrowsMessage<zucommon::util::Error>(std::string("上传文件名无效")));
    EXPECT_FALSE(fs::exists(folder_));
}

TEST(FileExtensionTest, TakesTheTextFromTheLastPoint) {
    EXPECT_EQ(FileExtension("a.b.jpg"), ".jpg");
    // The last point belongs to the folder, so the name itself has no extension.
    EXPECT_EQ(FileExtension("dir.x/name"), "");
    EXPECT_EQ(FileExtension("name"), "");
    // A leading point counts like any other, so the whole name is the extension.
    EXPECT_EQ(FileExtension(".hidden"), ".hidden");
}

}  // namespace
}  // namespace common::utils
