/*
 * Checks how a bill's picture list turns into database rows and file moves, using a scripted fake
 * database and real files in a temporary working folder. The update call can stop early on
 * settings, rights or a bad source path; otherwise it sends its statements and hands back the file
 * moves undone. The caller applies those moves as a second step, after its commit. The target
 * folder and web address come from process-wide configuration, which the fixture sets before a
 * test and resets after it.
 */
#include "services/bill_attachment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/config/config.h"
#include "support/error_text.h"
#include "support/fake_db.h"
#include "support/temp_folder.h"

namespace services {
namespace {

namespace fs = std::filesystem;
using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;

constexpr const char* kRightsSql = R"(^select 1 k, isadmin, .* from dbo\.v_user .* from dbo\.ztuser_role a )";

class BillAttachmentTest : public testing::Test {
protected:
    void SetUp() override {
        work_.Write("vantoq/files/bill/new1.jpg", "picture one");
        work_.Write("vantoq/files/bill/noext", "picture two");
        work_.Write("secret.txt", "outside the upload folder");
        // The link's own path lies inside the upload folder while its target does not, so a check
        // of the path text alone would let it pass.
        fs::create_symlink(work_.File("secret.txt"), work_.File("vantoq/files/bill/link.jpg"));
        Configure("att", "/att/");
    }
    void TearDown() override { common::config::ResetConfigForTest(); }
    static void Configure(std::string dir, std::string url) {
        common::config::Config c;
        c.custom.bill_attachment_dir = std::move(dir);
        c.custom.bill_attachment_web_base_url = std::move(url);
        common::config::SetConfigForTest(c);
    }
    // Scripts a reply for each kind of statement a full update sends, from creating the scratch
    // table to dropping it. Tests that expect no write leave this out.
    void Writes() {
        db_.On("^create table ##[0-9a-f]{32} ").Affected(0);
        db_.On("^insert into ##").Affected(1);
        db_.On("^delete from dbo.BillAttachment where BillType = \\? and BillID = \\? and convert")
            .Affected(3);
        db_.On("^update a set OrderIndex = b.orderindex").Affected(1);
        db_.On("^insert into dbo.BillAttachment").Affected(1);
        db_.On("^if object_id\\(\\?\\) is not null drop table ##").Affected(0);
    }
    // Shapes the reply as the query's tagged rows: k = 1 carries the admin flag, k = 2 one granted
    // pair of perm_id and rule_id. Without a grant the second row is absent.
    void User(bool admin, bool granted) {
        Rows rows({{"k", "int"}, {"isadmin", "bit"}, {"perm_id", "varchar"}, {"rule_id", "varchar"}});
        rows.Add(1, admin, nullptr, nullptr);
        if (granted) rows.Add(2, nullptr, "sale_outbound", "edit_att");
        db_.On(kRightsSql).Return(std::move(rows));
    }
    AttachmentFileMoves Update(const std::vector<AttachmentItem>& items, bool skip_rights = true,
                               std::string_view type = "Wout", bool quiet = false) {
        return BillAttachmentUpdateImages(db_, type, "D001", "U1", skip_rights, quiet, items);
    }

    testsupport::TempFolder work_;
    // Must stay below work_: members are built in declaration order, and this one reads
    // work_.path().
    testsupport::ScopedWorkingFolder in_{work_.path()};
    testsupport::FakeDb db_;
};

TEST_F(BillAttachmentTest, KeptAndNewPicturesTakeTheirPositions) {
    Writes();
    const auto moves = Update({{"/att/old.jpg", "ATT-1", "kept", ""},
                               {"", "ATT-2", "dropped: no imgurl", ""},
                               {"vantoq/files/bill/new1.jpg", "", "new", "photo.jpg"},
                               {"vantoq/files/bill/noext", "", "", ""}});
    const auto st = db_.Statements();
    // One create, three scratch inserts, then delete, update, insert and drop make eight; ATT-2
    // has no imgurl and gets no scratch row.
    ASSERT_EQ(st.size(), 8u);
    EXPECT_THAT(st[1].args, ElementsAre("ATT-1", 1, "kept"));
    ASSERT_EQ(st[2].args.size(), 5u);
    const std::string new_name = st[2].args[0].text();
    EXPECT_THAT(new_name, MatchesRegex("[0-9a-f]{32}\\.jpg"));
    // The position is the place in the list sent, counted from 1, and a dropped entry still uses
    // up its place: the kept picture gets 1, the new ones 3 and 4.
    EXPECT_THAT(st[2].args, ElementsAre(new_name, "photo.jpg", "/att/", 3, "new"));
    // A name without a point gets none; the stored name stands in for a missing source name.
    const std::string bare = st[3].args[0].text();
    EXPECT_THAT(bare, MatchesRegex("[0-9a-f]{32}"));
    EXPECT_THAT(st[3].args, ElementsAre(bare, bare, "/att/", 4, ""));
    EXPECT_THAT(st[4].args, ElementsAre("Wout", "D001"));
    EXPECT_THAT(st[6].args, ElementsAre("Wout", "D001", "U1"));

    // Nothing moved yet: the files follow the commit.
    EXPECT_TRUE(fs::exists("vantoq/files/bill/new1.jpg"));
    ASSERT_EQ(moves.moves().size(), 2u);
    EXPECT_EQ(moves.moves()[0].second, "att/" + new_name);
    moves.Apply();
    EXPECT_FALSE(fs::exists("vantoq/files/bill/new1.jpg"));
    EXPECT_EQ(testsupport::FileContent("att/" + new_name), "picture one");
    EXPECT_EQ(testsupport::FileContent("att/" + bare), "picture two");
}

TEST_F(BillAttachmentTest, AnEmptyListDeletesEveryAttachment) {
    Writes();
    EXPECT_TRUE(Update({}).empty());
    EXPECT_EQ(db_.Statements().size(), 5u);  // create, delete, update, insert, drop
}

TEST_F(BillAttachmentTest, RefusesSourcesOutsideTheUploadFolder) {
    struct Case {
        std::string imgurl;
        std::string error;
    } cases[] = {
        {"/x", "附件图片路径无效: /x"},
        {"a/../b", "附件图片路径无效: a/../b"},
        {"vantoq/files/../../secret.txt", "附件图片路径无效"},
        {"vantoq\\files\\..\\x", "附件图片路径无效"},
        {"secret.txt", "附件图片路径无效: secret.txt"},
        {"vantoq/files/bill/link.jpg", "附件图片路径无效"},  // a link out of the folder
        {"vantoq/files/bill/missing.jpg", "附件图片文件不存在"},
    };
    // A matching prefix is not enough: vantoq/files/../../secret.txt starts in the right folder,
    // yet its two steps up lead to secret.txt, which exists.
    for (const auto& c : cases) {
        EXPECT_THAT(testsupport::ErrorText([&] {
                        (void)Update({{c.imgurl, "", "", ""}});
                    }),
                    HasSubstr(c.error))
            << c.imgurl;
    }
    // Refused before any statement or move.
    EXPECT_TRUE(db_.Statements().empty());
    EXPECT_EQ(testsupport::FileContent("secret.txt"), "outside the upload folder");
}

TEST_F(BillAttachmentTest, RightsAndSettingsDecideWhetherAnythingHappens) {
    EXPECT_EQ(testsupport::ErrorText([&] { (void)Update({}, false, "Nope"); }), "此单据类型未设置权限ID");
    // With quiet set, a missing permission ID or right ends the call without an error.
    EXPECT_EQ(testsupport::ErrorText([&] { (void)Update({}, false, "Nope", true); }), "(no error)");
    User(false, false);
    EXPECT_EQ(testsupport::ErrorText([&] { (void)Update({}, false); }), "没有修改附件的权限");
    EXPECT_EQ(testsupport::ErrorText([&] { (void)Update({}, false, "Wout", true); }), "(no error)");
    // As the first recorded statement, this also shows that the two Nope calls sent nothing: a
    // type without a permission ID is settled before the database is asked.
    EXPECT_EQ(db_.Statements()[0].args,
              (std::vector<Value>{"U1", "U1", "sale_outbound", "sale_outbound_list"}));
    EXPECT_THAT(db_.Sql(), testing::Each(testing::AnyOf(HasSubstr("v_user"), HasSubstr("ztuser_role"))));

    // Without either setting nothing is checked or written.
    db_.ClearRecords();
    Configure("", "/att/");
    // Both /x and Nope would raise an error if they were looked at, so the empty result shows that
    // the settings are tested first.
    EXPECT_TRUE(Update({{"/x", "", "", ""}}, false, "Nope").empty());
    Configure("att", "");
    EXPECT_TRUE(Update({{"/x", "", "", ""}}, false, "Nope").empty());
    EXPECT_TRUE(db_.Statements().empty());
}

TEST_F(BillAttachmentTest, AFailedMoveIsReported) {
    Writes();
    const auto moves = Update({{"vantoq/files/bill/new1.jpg", "", "", ""}});
    // Removed only after the update has found it, so the failure arises in Apply and not in the
    // earlier existence check.
    fs::remove("vantoq/files/bill/new1.jpg");
    EXPECT_THAT(testsupport::ErrorText([&] { moves.Apply(); }), HasSubstr("附件图片文件移动失败: "));
}

TEST(AttachmentItemsTest, ReadsItemsLoosely) {
    const auto items = AttachmentItemsFromJson(
        boost::json::parse(R"([{"imgurl":"a.jpg","attid":7,"remark":null},"junk",{"srcfile":"s"}])")
            .as_array());
    // The bare string still yields an item, with empty fields, so the entries after it keep their
    // positions.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].imgurl, "a.jpg");
    EXPECT_EQ(items[0].attid, "7");
    EXPECT_EQ(items[1].imgurl, "");
    EXPECT_EQ(items[2].srcfile, "s");
}

}  // namespace
}  // namespace services
