/*
 * These tests drive folder resolution, saving of multipart bodies and database registration for
 * uploads. The fixture moves the process into a temporary folder, so the relative paths under
 * vantoq/files land there and can be listed afterwards. Saving tests build a body, pass it through
 * Save with the current configuration, then check both the returned path or error and what is on
 * disk. The registration tests script the database replies and check the recorded statements and
 * transaction events.
 */
#include "httpsrv/vantoq/httppost/upload_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/utils/image.h"
#include "support/error_text.h"
#include "support/multipart_body.h"
#include "support/pictures.h"
#include "support/session_fixture.h"
#include "support/temp_folder.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;

class UploadFileTest : public testsupport::SessionFixture {
protected:
    common::config::Config MakeConfig() const override {
        auto c = SessionFixture::MakeConfig();
        // The smallest whole-megabyte limit lets the oversize case need just over 1 MiB of data.
        c.httpServer.upload_max_size_mb = 1;
        c.custom.bill_attachment_dir = bill_att_dir_;
        // The URL is emptied together with the folder, so clearing bill_att_dir_ unsets both
        // settings.
        c.custom.bill_attachment_web_base_url = bill_att_dir_.empty() ? "" : "/att/";
        return c;
    }
    std::string Save(const UploadQuery& q, const testsupport::MultipartBody& b) {
        return SaveUpload(q, b.ContentType(), b.Body());
    }
    testsupport::MultipartBody Picture(const std::string& name, int w, int h) {
        // The source picture sits beside vantoq, not inside it, so Files("vantoq") doesn't count
        // it as stored. The bytes are JPEG whatever client name is passed.
        const std::string path = work_.File("src.jpg");
        testsupport::WritePicture(path, w, h, 3, false, 95);
        testsupport::MultipartBody b;
        b.File("file", name, testsupport::FileContent(path), "image/jpeg");
        return b;
    }
    static std::vector<std::string> Files(const std::string& dir) {
        std::vector<std::string> out;
        // With the error code, a folder that doesn't exist gives an empty list instead of an
        // exception, so "nothing stored" checks hold even if vantoq was never made.
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir, ec))
            if (e.is_regular_file()) out.push_back(e.path().string());
        return out;
    }

    std::string bill_att_dir_ = "att";
    testsupport::TempFolder work_;
    // Must stay declared after work_: it is built from that folder's path, and reverse destruction
    // ends it before the folder object goes.
    testsupport::ScopedWorkingFolder in_{work_.path()};
};

TEST_F(UploadFileTest, RefusesFoldersOutsideTheUploadRoot) {
    EXPECT_EQ(UploadFolder("goods"), "vantoq/files/goods");
    EXPECT_EQ(UploadFolder(""), "vantoq/files");
    EXPECT_EQ(UploadFolder("/abs/x"), "vantoq/files/abs/x");
    fs::create_directories(work_.File("elsewhere"));
    // create_symlink throws if the parent is missing, so vantoq/files must already exist; the test
    // makes only "elsewhere" itself and relies on the UploadFolder calls above for the rest.
    fs::create_symlink(work_.File("elsewhere"), work_.File("vantoq/files/out"));
    // "a/./b" is refused although it would stay inside the root, and "out/deeper/x" reaches the
    // link through an earlier component. The explicit length 3 keeps the embedded NUL, which would
    // otherwise end the string at "a".
    for (const std::string& dir : std::vector<std::string>{"../x", "..", "a/./b", "a/../..", "out", "out/deeper/x", std::string("a\0b", 3)})
        EXPECT_EQ(testsupport::ErrorText([&] { UploadFolder(dir); }), "上传文件夹格式无效") << dir;
}

// A folder deeper or longer than clients use is refused before a single folder is made.
TEST_F(UploadFileTest, RefusesDeepAndLongFoldersBeforeMakingAny) {
    std::string deep;
    for (int i = 0; i < 3000; ++i)
        deep += "a/";
    const std::string refused = "上传文件夹格式无效：最多8层、255字节";
    const std::string nine = "1/2/3/4/5/6/7/8/9";
    // Each limit is crossed separately: nine has 9 levels in only 17 bytes, while 256 x's are one
    // level but a byte too long. The last case has components of 1 and 254 bytes, 256 with the
    // slash, so the length limit covers the whole path.
    for (const std::string& dir : {deep, nine, std::string(256, 'x'), "a/" + std::string(254, 'b')})
        EXPECT_EQ(testsupport::ErrorText([&] { UploadFolder(dir); }), refused) << dir.substr(0, 40);
    EXPECT_FALSE(fs::exists(work_.File("vantoq/files/a")));
    EXPECT_FALSE(fs::exists(work_.File("vantoq/files/1")));
    EXPECT_EQ(testsupport::ErrorText([&] { Save(UploadQuery{deep}, Picture("a.jpg", 4, 4)); }), refused);
    EXPECT_THAT(Files("vantoq"), testing::IsEmpty());

    // The largest accepted values, 8 levels and 255 bytes, pin the limits from the other side;
    // empty segments are dropped.
    EXPECT_EQ(UploadFolder("1/2/3/4/5/6/7/8"), "vantoq/files/1/2/3/4/5/6/7/8");
    EXPECT_EQ(UploadFolder("a//b/"), "vantoq/files/a/b");
    EXPECT_EQ(UploadFolder(std::string(255, 'x')), "vantoq/files/" + std::string(255, 'x'));
}

// The upload keeps the writer's rule, each file part written and the last one returned, for
// as many parts as the setting allows; one part more is refused and writes nothing.
TEST_F(UploadFileTest, BoundsTheFilePartsOfOneBody) {
    auto c = MakeConfig();
    c.httpServer.upload_max_files = 2;
    common::config::SetConfigForTest(c);
    testsupport::MultipartBody two, three;
    two.File("file", "a.txt", "first").File("file", "b.txt", "second");
    // Copying first leaves two at the limit of 2 parts while three goes one over.
    three = two;
    three.File("file", "c.txt", "third");
    try {
        Save(UploadQuery{"goods"}, three);
        ADD_FAILURE() << "a body over the bound was stored";
    } catch (const zucommon::util::Error& e) {
        EXPECT_EQ(std::string(e.what()), "上传文件数过多，不能超过2个");
        EXPECT_EQ(e.code(), 413);
    }
    EXPECT_THAT(Files("vantoq"), testing::IsEmpty());
    const std::string path = Save(UploadQuery{"goods"}, two);
    EXPECT_EQ(testsupport::FileContent(path), "second");
    // Only the last path is returned, so the count is what shows that the first part was written
    // too.
    EXPECT_EQ(Files("vantoq/files/goods").size(), 2u);
}

TEST_F(UploadFileTest, SavesUnderANewIdAndShrinksPictures) {
    UploadQuery q;
    q.file_dir = "goods";
    q.compress = true;
    q.quality = 80;
    q.width = 500;
    const std::string path = Save(q, Picture("photo.jpg", 1000, 500));
    EXPECT_THAT(path, MatchesRegex("vantoq/files/goods/[0-9a-f]{32}\\.jpg"));
    // Width 500 halves the 1000-pixel side, and the height follows from 500 to 250.
    EXPECT_EQ(common::utils::ImageFileSize(path), (std::pair{500, 250}));

    // The client's extension wins over the file's own; .JPG and .gif are not shrunk.
    q.file_ext = "png";
    q.compress = false;
    EXPECT_THAT(Save(q, Picture("photo.jpg", 40, 20)), MatchesRegex(".*/[0-9a-f]{32}\\.png"));
    // Cleared so that the extension comes from the file name again; width stays 500, so an
    // unchanged 1000x500 shows that shrinking was skipped.
    q.file_ext = "";
    q.compress = true;
    const std::string upper = Save(q, Picture("PHOTO.JPG", 1000, 500));
    EXPECT_EQ(common::utils::ImageFileSize(upper), (std::pair{1000, 500}));
    testsupport::MultipartBody gif;
    gif.File("file", "a.gif", testsupport::GifBytes());
    EXPECT_EQ(testsupport::FileContent(Save(q, gif)), testsupport::GifBytes());
}

TEST_F(UploadFileTest, RefusesWhatItMustNotStore) {
    testsupport::MultipartBody none, exe, big;
    none.Value("note", "no file here");
    exe.File("file", "run.exe", "MZ");
    // 1048577 bytes, one more than the 1 MiB limit.
    big.File("file", "big.png", std::string(1024 * 1024 + 1, 'p'));
    UploadQuery q;
    EXPECT_EQ(testsupport::ErrorText([&] { Save(q, none); }), "没有上传文件");
    EXPECT_EQ(testsupport::ErrorText([&] { Save(q, exe); }), "不允许上传此类型的文件(.exe)");
    try {
        Save(q, big);
        ADD_FAILURE() << "an oversized file was stored";
    } catch (const zucommon::util::Error& e) {
        EXPECT_EQ(std::string(e.what()), "上传文件过大，不能超过1 MiB");
        EXPECT_EQ(e.code(), 413);
    }
    // The reader's own words stay in the log.
    EXPECT_EQ(testsupport::ErrorText([&] { SaveUpload(q, "application/json", "{}"); }), "上传内容格式无效");
    EXPECT_EQ(testsupport::ErrorText([&] {
                  // The content type is valid here, but the body breaks off inside a part header,
                  // so the refusal has to come from reading the body.
                  SaveUpload(q, "multipart/form-data; boundary=B", "--B\r\nContent-Disposition: form-da");
              }),
              "上传内容格式无效");
    EXPECT_THAT(Files("vantoq"), testing::IsEmpty());
}

TEST_F(UploadFileTest, ABillAttachmentNeedsBothSettings) {
    bill_att_dir_ = "";
    // MakeConfig reads bill_att_dir_ when called, so the configuration has to be rebuilt and set
    // again after the member changes.
    common::config::SetConfigForTest(MakeConfig());
    UploadQuery q;
    q.is_bill_att = true;
    EXPECT_EQ(testsupport::ErrorText([&] { Save(q, Picture("a.jpg", 10, 10)); }), "未设置附件上传文件夹存放路径");
    EXPECT_THAT(Files("vantoq"), testing::IsEmpty());
}

TEST_F(UploadFileTest, RegistersTheFileAndLogsTheUpload) {
    const std::string sid = LogIn("U1");
    // The file must exist with known content, because its MD5 is expected among the insert's
    // arguments.
    work_.Write("vantoq/files/a.txt", "hello");
    db().On(R"(^INSERT INTO "dbo"."static_file")").Affected(1);
    db().On(R"(^insert into dbo.operation_log \(user_id,user_code,ip,request_uri,action,item_name,item_id,item_code\))")
        .Affected(1);
    UploadQuery q;
    q.name = "合同";
    q.file_type = "doc";
    const Context ctx = MakeRequest("/vantoq/file.upload?name=x", "", sid);
    RegisterStaticFile(ctx, "U1", "f0f0", q, "vantoq/files/a.txt");

    const auto st = db().Statements();
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[0].tx_depth, 1);
    EXPECT_THAT(st[0].args, testing::Contains("5d41402abc4b2a76b9719d911017c592"));  // md5 of hello
    EXPECT_THAT(st[0].args, testing::Contains("vantoq/files/a.txt"));
    // The request URI is logged with its query string, and the file id is bound before the name.
    EXPECT_THAT(st[1].args, ElementsAre("U1", "U1", "10.1.2.3", "/vantoq/file.upload?name=x", "f0f0", "合同"));
    EXPECT_THAT(db().Events(), ElementsAre("begin", "commit"));
}

TEST_F(UploadFileTest, AFailedRegistrationIsReported) {
    db().On(R"(^INSERT INTO "dbo"."static_file")").Fail("disk full");
    const Context ctx = MakeRequest("/vantoq/file.upload", "", LogIn("U1"));
    EXPECT_THROW(RegisterStaticFile(ctx, "U1", "f1", UploadQuery{}, "vantoq/files/none"), zucommon::util::Error);
    // A begin followed by a rollback, with no commit, shows that the failed insert ended the
    // transaction before the error reached the caller.
    EXPECT_THAT(db().Events(), ElementsAre("begin", "rollback"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
