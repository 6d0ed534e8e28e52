// Bill attachments on a real T-SQL server: the scratch table, the kept, re-ordered and deleted
// rows, and the files that follow the commit only.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "services/bill_attachment.h"
#include "support/temp_folder.h"
#include "support/tsql_engine.h"

namespace services {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

class BillAttachmentTsql : public testsupport::TsqlTest {
protected:
    void SetUp() override {
        // Without a database the base fails or skips the test; go no further then.
        TsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        common::config::Config c;
        c.custom.bill_attachment_dir = "att";
        c.custom.bill_attachment_web_base_url = "/att/";
        common::config::SetConfigForTest(c);
        auto& db = Db();
        // Tests here commit their changes, so each set-up empties both tables first.
        db.Exec("delete from dbo.BillAttachment");
        db.Exec("delete from dbo.[Right]");
        // Only U1 gets a name; the seeded rows belong to U0, whose missing entry makes cusername
        // null in the listing.
        db.Exec("insert into dbo.[Right] (userno, UserName) values ('U1', '张三')");
        // Two pictures for each of two bills. The tests change D001 alone, so D002 shows whether a
        // statement reaches past its own bill.
        for (const char* bill : {"D001", "D002"}) {
            for (int i = 1; i <= 2; ++i) {
                db.Exec("insert into dbo.BillAttachment (BillType, BillID, FileName, FilePath, OrderIndex, CreateUser, "
                        "CreateDate) values ('Wout', ?, ?, '/att/', ?, 'U0', '2024-01-02 03:04:05')",
                        bill, std::string(bill) + "-" + std::to_string(i) + ".jpg", i);
            }
        }
        work_.Write("vantoq/files/bill/new.png", "new picture");
    }
    void TearDown() override { common::config::ResetConfigForTest(); }
    // The ID is not set by the seeding insert, so a test looks it up by file name, which is unique
    // among the seeded rows.
    std::string AttID(const std::string& file) {
        return Db().QueryScalar("select convert(varchar(100), ID) from dbo.BillAttachment where FileName = ?", file)
            .value();
    }
    // Flattens each row to imgurl|remark in the order the service returns them, so ElementsAre
    // checks the order too. A null remark becomes a dash, which keeps it apart from an empty one.
    std::vector<std::string> Listed(const char* bill) {
        std::vector<std::string> out;
        for (const auto& row : GetBillAttachments(Db(), "Wout", bill)) {
            const auto& o = row.as_object();
            out.push_back(std::string(o.at("imgurl").as_string()) + "|" + std::string(o.at("remark").is_null()
                                                                                           ? "-"
                                                                                           : o.at("remark").as_string()));
        }
        return out;
    }

    testsupport::TempFolder work_;
    testsupport::ScopedWorkingFolder in_{work_.path()};
};

TEST_F(BillAttachmentTsql, KeepsReordersAddsAndDeletesAfterTheCommit) {
    const std::string kept = AttID("D001-2.jpg");
    // Declared outside the block so that the moves outlive the transaction.
    AttachmentFileMoves moves;
    {
        auto tx = Db().Begin();
        // The list leaves out D001-1.jpg, which deletes it; D001-2.jpg goes from position 2 to 1
        // and the upload takes position 2.
        moves = BillAttachmentUpdateImages(*tx, "Wout", "D001", "U1", true, false,
                                           {{"/att/D001-2.jpg", kept, "first now", ""},
                                            {"vantoq/files/bill/new.png", "", "added", "手机.png"}});
        tx->Commit();
    }
    ASSERT_EQ(moves.moves().size(), 1u);
    moves.Apply();
    // The stored name is generated during the update, so it is read back from the move's target.
    const std::string stored = fs::path(moves.moves()[0].second).filename().string();
    EXPECT_THAT(Listed("D001"), ElementsAre("/att/D001-2.jpg|first now", "/att/" + stored + "|added"));
    EXPECT_EQ(testsupport::FileContent("att/" + stored), "new picture");
    // Another bill's attachments are untouched.
    EXPECT_THAT(Listed("D002"), ElementsAre("/att/D002-1.jpg|-", "/att/D002-2.jpg|-"));

    const auto rows = GetBillAttachments(Db(), "Wout", "D001");
    const auto& added = rows.at(1).as_object();
    EXPECT_EQ(added.at("srcfile"), "手机.png");
    EXPECT_EQ(added.at("cuserid"), "U1");
    EXPECT_EQ(added.at("cusername"), "张三");
    // The time of the insert is not known beforehand, so only the length is checked: 10 for the
    // date, a space and 8 for the time.
    EXPECT_EQ(added.at("created_at").as_string().size(), 19u);
    // A kept row is updated in place, so its creation date survives the save.
    EXPECT_EQ(rows.at(0).as_object().at("created_at"), "2024-01-02 03:04:05");
    EXPECT_TRUE(rows.at(0).as_object().at("cusername").is_null());
}

TEST_F(BillAttachmentTsql, ARolledBackSaveMovesNothing) {
    {
        auto tx = Db().Begin();
        const auto moves = BillAttachmentUpdateImages(*tx, "Wout", "D001", "U1", true, false,
                                                      {{"vantoq/files/bill/new.png", "", "", ""}});
        EXPECT_FALSE(moves.empty());
        // The save fails later on: the transaction ends without a commit and the moves are dropped.
    }
    // The deletes ran inside the transaction, so the rollback brings both rows back in their old
    // order.
    EXPECT_THAT(Listed("D001"), ElementsAre("/att/D001-1.jpg|-", "/att/D001-2.jpg|-"));
    EXPECT_TRUE(fs::exists("vantoq/files/bill/new.png"));
    // Even the target folder is absent, since creating it is left to Apply.
    EXPECT_FALSE(fs::exists("att"));

    DelBillAttachments(Db(), "Wout", "D001");
    EXPECT_TRUE(Listed("D001").empty());
    EXPECT_EQ(Listed("D002").size(), 2u);
}

}  // namespace
}  // namespace services
