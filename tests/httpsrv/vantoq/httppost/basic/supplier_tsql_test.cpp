// Suppliers on the T-SQL engine: the list with its select mode and payable money, get, the picker,
// the bank form, and add, set, state and delete with the serial codes, on the current ERP
// generation and on 635.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/dbutil/background.h"
#include "common/dbutil/erp.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "httpsrv/vantoq/httppost/basic/post_supplier.h"
#include "httpsrv/vantoq/httppost/basic/post_supplier_group.h"
#include "support/handler_tsql_fixture.h"
#include "support/temp_folder.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

// Runs the supplier handlers on a real database, so triggers, collation and stored procedures take
// part. Every test starts with the tables named in SetUp emptied, an administrator BOSS, an
// ordinary user U1 without granted rights, and the supplier options at known values. The helpers
// either go through a handler, as Add does, or look into the tables directly, as Cell does.
class SupplierTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or a fatal failure in the base only ends the base's own SetUp. Without this
        // return the rest would run on a database that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        // Background work runs at once on the calling thread, so its effects are in the tables
        // when Post returns and the tests need not wait.
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        // The first list holds the ERP's tables and the second the application's own, whose rows
        // for a supplier are kept beside the ERP's.
        EmptyTables({"Supply", "DictGroup", "RightSupply", "[Right]", "Pureceipt", "Payments", "HPayable",
                     "BillAttachment"},
                    {"supplier", "ztuser", "ztuser_role", "perm_role", "perm_role_detail"});
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('BOSS', N'老板'), ('U1', N'张')");
        Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('BOSS', 1), ('U1', 0)");
        // Automatic codes are off at the start, so an add needs a code until a test turns them on.
        for (const auto& [id, content] : {std::pair{"supplier_auto_create_code", "0"},
                                          {"supplier_auto_create_code_prefix", ""},
                                          {"supplier_auto_create_code_snlen", ""},
                                          {"supplier_select_return_datas", ""}})
            Option(id, content);
        // Tests run as the administrator until they log in someone else.
        LogIn("BOSS");
    }
    // The background hook and the ERP version outlive the fixture object, so both are put back
    // here, or the next test would run with this one's values.
    void TearDown() override {
        common::dbutil::SetDbBackgroundForTest({});
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    // Deleting first makes this work whether or not the option exists, and leaves one row for the
    // id. The id also serves as the title.
    static void Option(const std::string& id, const std::string& content) {
        Db().Exec("delete from " + App("option_setting") + " where id = ?", id);
        Db().Exec(
            "insert into " + App("option_setting") + " (id, title, sub_title, content) values (?, ?, '', ?)",
            id, id, content);
    }
    // A query without a value gives "<null>", which a comparison then shows, instead of a failed
    // access to an empty optional.
    static std::string Cell(const std::string& sql) { return Db().QueryScalar(sql).value_or("<null>"); }
    // Returns the new id on success and the error message otherwise, so one comparison covers both
    // outcomes. The data is put into the body as it is and must be valid JSON. The empty field
    // list makes every key in it count.
    static std::string Add(const std::string& data) {
        const auto a = Post(SupplierAdd, R"({"fields":[],"data":)" + data + "}");
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : a.errmsg();
    }
    static std::vector<std::string> Codes(const Answer& a) {
        // A failed request gives its body as the only entry, so the comparison fails with the
        // server's own answer in view.
        if (a.errcode() != 0) return {a.body};
        std::vector<std::string> out;
        for (const auto& row : a.data().as_array())
            out.emplace_back(row.as_object().at("code").as_string());
        return out;
    }
};

TEST_F(SupplierTsql, AddSetStateAndDeleteKeepTheErpAndOwnRowsTogether) {
    // Add turns the code to upper case, so ab01 comes back as AB01.
    EXPECT_EQ(Add(R"({"code":"ab01","name":"一号厂","discount":0.9})"), "AB01");
    // An add without a state leaves the supplier stopped, that is with ShutOut 1.
    EXPECT_EQ(Cell("select cast(ShutOut as int) from dbo.Supply where Supply_No = 'AB01'"), "1");
    // No abbreviation was sent, so the name fills it.
    EXPECT_EQ(Cell("select Supply_Abv from dbo.Supply where Supply_No = 'AB01'"), "一号厂");
    EXPECT_EQ(Add(R"({"code":"AB02","name":"二号厂","state":2})"), "AB02");
    EXPECT_EQ(Cell("select cast(ShutOut as int) from dbo.Supply where Supply_No = 'AB02'"), "0");
    // No discount was sent either, and the own row stores 0. The case expression avoids depending
    // on how the column's decimals are printed.
    EXPECT_EQ(
        Cell("select case when discount = 0 then 'zero' end from " + App("supplier") + " where id = 'AB02'"),
        "zero");
    // The code clashes with AB01 although it is sent in lower case. The next line has a free code
    // and is refused for its name alone.
    EXPECT_EQ(Add(R"({"code":"ab01","name":"别家"})"), "供应商编号已经存在");
    EXPECT_EQ(Add(R"({"code":"AB03","name":"一号厂"})"), "供应商名称已经存在");
    EXPECT_EQ(Add(R"({"code":"","name":"三号厂"})"), "供应商编号不能为空");
    EXPECT_EQ(Add(R"({"code":"AB03","name":""})"), "供应商名称不能为空");
    // With only an unknown field there is nothing to insert, so the reply is a bare success
    // without an id, and the missing code is not complained about.
    EXPECT_EQ(Post(SupplierAdd, R"({"fields":["foo"],"data":{"foo":1}})").body, R"({"errcode":0})");

    // A set takes the code as sent; the own row and the attachments follow a new code.
    Db().Exec("insert into BillAttachment(BillType,BillID,FileName) values('ASupply','AB02','a.jpg')");
    const auto set = Post(SupplierSet, R"({"id":"AB02","fields":["code","name","state"],)"
                                       R"("data":{"code":"ab09","name":"九号厂","state":2}})");
    ASSERT_EQ(set.errcode(), 0) << set.body;
    EXPECT_EQ(set.data().at("id"), "ab09");
    // Set does not read state as add does: 2 gave ShutOut 0 on the add above and gives 1 here.
    EXPECT_EQ(Cell("select cast(ShutOut as int) from dbo.Supply where Supply_No = 'ab09'"), "1");
    EXPECT_EQ(Cell("select count(*) from " + App("supplier") + " where id = 'ab09'"), "1");
    EXPECT_EQ(Cell("select count(*) from BillAttachment where BillType = 'ASupply' and BillID = 'ab09'"),
              "1");

    // The state handler takes 5 as a start, so ShutOut goes from 1 back to 0.
    ASSERT_EQ(Post(SupplierState, R"({"id":"ab09","state":5})").errcode(), 0);
    EXPECT_EQ(Cell("select cast(ShutOut as int) from dbo.Supply where Supply_No = 'ab09'"), "0");
    EXPECT_EQ(Post(SupplierState, R"({"id":"NONE","state":0})").errmsg(), "供应商信息不存在");

    // A supplier a bill names stays, on every ERP generation; an unused one goes with its rows.
    Db().Exec("insert into Pureceipt(PureceiptID,Supply_No,[Type]) values('U1','AB01',1)");
    // The same refusal has to come from both generations. Only the version the handlers believe in
    // is changed, the tables stay the same.
    for (const char* version : {"mq", "635"}) {
        common::dbutil::SetErpVersionForTest(version);
        EXPECT_EQ(Post(SupplierDel, R"({"id":"AB01"})").errmsg(), "供应商已经被使用，不能被删除") << version;
    }
    // Nor does its code change while a bill or its payable balance names it: the bills would stay
    // on the old code.
    const std::string rename = R"({"id":"AB01","fields":["code"],"data":{"code":"AB07"}})";
    for (const char* version : {"mq", "635"}) {
        common::dbutil::SetErpVersionForTest(version);
        EXPECT_EQ(Post(SupplierSet, rename).errmsg(), "供应商已经被使用，不能修改供应商编号") << version;
    }
    common::dbutil::SetErpVersionForTest(std::nullopt);
    // With the bill gone, the payable balance is the only thing left that names AB01, which shows
    // that it blocks the new code by itself.
    Db().Exec("delete from Pureceipt");
    Db().Exec("insert into HPayable(Supply_No,SaveDate,Amount) values('AB01','2024-01-31',12.5)");
    EXPECT_EQ(Post(SupplierSet, rename).errmsg(), "供应商已经被使用，不能修改供应商编号");
    Db().Exec("delete from HPayable");
    Db().Exec("insert into Pureceipt(PureceiptID,Supply_No,[Type]) values('U1','AB01',1)");
    // A bill for AB01 is back in place and does not hinder deleting ab09, as only bills naming the
    // supplier itself count. The ERP row, the own row and the attachments go together.
    ASSERT_EQ(Post(SupplierDel, R"({"id":"ab09"})").errcode(), 0);
    EXPECT_EQ(Cell("select count(*) from dbo.Supply where Supply_No = 'ab09'"), "0");
    EXPECT_EQ(Cell("select count(*) from " + App("supplier") + " where id = 'ab09'"), "0");
    EXPECT_EQ(Cell("select count(*) from BillAttachment where BillID = 'ab09'"), "0");
    // The ERP's own delete takes the own row through the trigger.
    Db().Exec("delete from Pureceipt");
    Db().Exec("delete from dbo.Supply where Supply_No = 'AB01'");
    EXPECT_EQ(Cell("select count(*) from " + App("supplier") + " where id = 'AB01'"), "0");

    // AB02 no longer exists at this point, and U1 is still told about the missing right and not
    // about a missing supplier: the right is checked first.
    LogIn("U1");
    EXPECT_EQ(Post(SupplierAdd, R"({"fields":[],"data":{"code":"X1","name":"x"}})").errmsg(), "没有新增权限");
    EXPECT_EQ(Post(SupplierState, R"({"id":"AB02","state":1})").errmsg(), "没有启用权限");
    EXPECT_EQ(Post(SupplierState, R"({"id":"AB02","state":0})").errmsg(), "没有停用权限");
    EXPECT_EQ(Post(SupplierDel, R"({"id":"AB02"})").errmsg(), "没有删除权限");
}

TEST_F(SupplierTsql, SerialCodesCountOnlyCodesOfThePrefixAndLength) {
    Option("supplier_auto_create_code", "1");
    // The blanks around the prefix are trimmed, as the codes below start with GY directly.
    Option("supplier_auto_create_code_prefix", " GY ");
    // Without a serial length there is no room for a number, and this is reported in the same
    // words as a used-up range.
    EXPECT_EQ(Add(R"({"name":"甲"})"), "流水号已满");  // no length
    Option("supplier_auto_create_code_snlen", "4");
    EXPECT_EQ(Add(R"({"name":"甲"})"), "GY0001");
    // GY0041 has the prefix and four digits and counts. GY12345 has five digits and is passed
    // over, so the next code is GY0042 and not one after 12345.
    Db().Exec("insert into dbo.Supply (Supply_No, Supply_Na) values ('GY0041', N'乙'), ('GY12345', N'丙')");
    EXPECT_EQ(Add(R"({"name":"丁"})"), "GY0042");
    // 9999 is the last number that four digits can hold, so the next add is refused rather than
    // given a longer code.
    Db().Exec("insert into dbo.Supply (Supply_No, Supply_Na) values ('GY9999', N'戊')");
    EXPECT_EQ(Add(R"({"name":"己"})"), "流水号已满");
    // Each prefix has its own series: the full GY range does not matter, and 供应 starts at 0001.
    Option("supplier_auto_create_code_prefix", "供应");
    EXPECT_EQ(Add(R"({"name":"庚"})"), "供应0001");
    EXPECT_EQ(Add(R"({"name":"辛"})"), "供应0002");
}

TEST_F(SupplierTsql, ReadsShowThePayableMoneyOnlyWithItsRuleAndTheSuppliersTheUserMaySee) {
    ASSERT_EQ(Add(R"({"code":"V1","name":"一号厂","state":1})"), "V1");
    ASSERT_EQ(Add(R"({"code":"V2","name":"二号厂"})"), "V2");
    // V3 is inserted straight into the ERP table, so it has no own row yet. The get further down
    // depends on that.
    Db().Exec("insert into dbo.Supply (Supply_No, Supply_Na, ShutOut) values ('V3', N'外厂', 0)");
    Db().Exec("insert into dbo.Payments (Payment_No, Supply_No, Amount, Posted) values ('L1', 'V1', 30, 1)");
    // This row is what limits U1 to V2 in the select list and the picker below.
    Db().Exec("insert into dbo.RightSupply (UserNo, Supply_No) values ('U1', 'V2')");

    // BOSS has no row in RightSupply, and as an administrator still gets all three suppliers.
    const auto all = Post(SupplierList, R"({"filter":{"show_payable_money":true}})");
    ASSERT_EQ(all.errcode(), 0) << all.body;
    EXPECT_THAT(Codes(all), testing::ElementsAre("V1", "V2", "V3"));
    // V1 has one posted payment of 30 and no receipt against it, so the payable amount is 0 - 30 =
    // -30.
    EXPECT_EQ(all.data().as_array()[0].at("payable_money").to_number<double>(), -30);
    EXPECT_EQ(all.extra().at("columns").as_array().size(), 9u);
    // Neither -1 nor 2 narrows the list by state: the stopped V2 and the two active suppliers come
    // back both times.
    for (const char* state : {"-1", "2"})
        EXPECT_EQ(Codes(Post(SupplierList, std::string(R"({"filter":{"state":)") + state + "}}")).size(), 3u);
    // The next page names the report by its tag and sends no filter. Offset 2 of three rows leaves
    // V3 alone, though the limit is 2.
    const auto next =
        Post(SupplierList, R"({"rpttag":")" + std::string(all.extra().at("rpttag").as_string()) +
                               R"(","offset":2,"limit":2})");
    EXPECT_THAT(Codes(next), testing::ElementsAre("V3"));
    EXPECT_FALSE(next.extra().contains("columns"));

    // A select in code_name: only the user's suppliers, the option's columns, no payable money.
    LogIn("U1");
    Option("supplier_select_return_datas", "code_name");
    const auto select = Post(SupplierList, R"({"filter":{"_type_":"select","show_payable_money":true}})");
    ASSERT_EQ(select.errcode(), 0) << select.body;
    // The payable money was asked for, but a select leaves the key out altogether. The whole row
    // is compared, so an extra column would show.
    EXPECT_EQ(zucommon::util::ToJson(select.data()),
              R"([{"avatar_url":"","code":"V2","id":"V2","name":"二号厂","ordidx":1,"rptid":1}])");
    // Without the rule the payable money reads 0.
    const auto plain = Post(SupplierList, R"({"filter":{"show_payable_money":true}})");
    EXPECT_EQ(plain.data().as_array()[0].at("payable_money").to_number<double>(), 0);

    // get: the code decides; the payable money only with the rule; the own row made.
    LogIn("BOSS");
    // Code wins when both are sent: the id names V2 and the answer is V3, 外厂.
    auto got = Post(SupplierGet, R"({"id":"V2","code":"V3"})");
    ASSERT_EQ(got.errcode(), 0) << got.body;
    EXPECT_EQ(got.data().at("name"), "外厂");
    // V3 had no own row, and its discount reads 1. That differs from a supplier added without a
    // discount, whose own row holds 0.
    EXPECT_EQ(got.data().at("discount").to_number<double>(), 1);
    EXPECT_TRUE(got.data().as_object().contains("payable_money"));
    EXPECT_EQ(got.data().at("attachments").as_array().size(), 0u);
    // Reading V3 made its own row, so a get can write.
    EXPECT_EQ(Cell("select count(*) from " + App("supplier") + " where id = 'V3'"), "1");
    EXPECT_EQ(Post(SupplierGet, R"({"id":"NONE"})").errmsg(), "供应商信息不存在");
    LogIn("U1");
    // The id is sent with blanks around it. For a user without the rule, get leaves the key out,
    // where the list gave 0.
    EXPECT_FALSE(Post(SupplierGet, R"({"id":" V1 "})").data().as_object().contains("payable_money"));

    // The picker: the user's rows, all with 全部, none without a row.
    const auto some = [](const std::string& user) {
        LogIn(user);
        return zucommon::util::ToJson(Post(SupplierSome, "{}").data());
    };
    EXPECT_EQ(some("U1"), R"([{"id":"V2","name":"二号厂"}])");
    // Being an administrator does not help in the picker: without a row in RightSupply BOSS gets
    // nothing, though the list showed everything.
    EXPECT_EQ(some("BOSS"), "[]");
    Db().Exec("insert into dbo.RightSupply (UserNo, Supply_No) values ('BOSS', N'全部')");
    EXPECT_EQ(some("BOSS").find("V3") != std::string::npos, true);

    // The bank form over the account, or over the attachments alone for an unknown supplier.
    testsupport::TempFolder folder;
    // The form is a template filled from the supplier: its code, its bank, and the number of its
    // attachments.
    folder.Write("supplier.bank.ui.json",
                 R"({"no":"{{.supply_no}}","bank":"{{.bank}}","files":{{len .attachments}}})");
    srvbase::SetUIConfigFolder(folder.path());
    Db().Exec("update dbo.Supply set Bank = N'工行' where Supply_No = 'V1'");
    EXPECT_EQ(zucommon::util::ToJson(Post(SupplierBankUi, R"({"id":"V1"})").data()),
              R"({"bank":"工行","files":0,"no":"V1"})");
    // An unknown supplier is no error here, unlike in get, which answers that the supplier does
    // not exist.
    EXPECT_EQ(Post(SupplierBankUi, R"({"id":"NONE"})").errcode(), 0);
    // With the folder taken back the form file is no longer found, and the message names it.
    srvbase::SetUIConfigFolder("");
    EXPECT_EQ(Post(SupplierBankUi, R"({"id":"V1"})").errmsg(), "文件supplier.bank.ui.json不存在");
}

TEST_F(SupplierTsql, GroupsAreNamesThatSuppliersKeep) {
    // Returns the data of a successful add or else the error message, so both are compared as
    // text.
    const auto add = [](const std::string& name) {
        const auto a = Post(SupplierGroupAdd, R"({"fields":[],"data":{"name":")" + name + R"("}})");
        return a.errcode() == 0 ? zucommon::util::ToJson(a.data()) : a.errmsg();
    };
    EXPECT_EQ(add(""), "供应商组不能为空");
    EXPECT_EQ(add("面料"), R"({"id":"面料"})");
    EXPECT_EQ(add("辅料"), R"({"id":"辅料"})");
    EXPECT_EQ(add("面料"), "供应商组已经存在");
    ASSERT_EQ(Add(R"({"code":"V1","name":"一号厂","group_id":"面料"})"), "V1");
    // A group has no id apart from its name, so renaming 面料 gives it the new id 主料, and the old id
    // is not found afterwards.
    const auto renamed = Post(SupplierGroupSet, R"({"id":"面料","fields":[],"data":{"name":"主料"}})");
    ASSERT_EQ(renamed.errcode(), 0) << renamed.body;
    EXPECT_EQ(renamed.data().at("id"), "主料");
    // The duplicate check applies to a rename as well: 主料 is already taken by the group renamed
    // above.
    EXPECT_EQ(Post(SupplierGroupSet, R"({"id":"辅料","fields":[],"data":{"name":"主料"}})").errmsg(),
              "供应商组已经存在");
    // The supplier stores the name itself, and a rename does not follow into its row, so V1 keeps
    // 面料 though no group has that name any more.
    EXPECT_EQ(Cell("select [Group] from dbo.Supply where Supply_No = 'V1'"), "面料");
    // As with suppliers, code decides over id, so the id x does not matter.
    const auto got = Post(SupplierGroupGet, R"({"id":"x","code":"主料"})");
    EXPECT_EQ(zucommon::util::ToJson(got.data()), R"({"id":"主料","name":"主料","state":1})") << got.body;
    EXPECT_EQ(Post(SupplierGroupGet, R"({"id":"面料"})").errmsg(), "供应商组信息不存在");
    // The filters are combined: 料 matches both 主料 and 辅料, and 主 in the name leaves one.
    const auto list = Post(SupplierGroupList, R"({"filter":{"keywords":"料","name":"主"}})");
    ASSERT_EQ(list.errcode(), 0) << list.body;
    EXPECT_EQ(list.data().as_array().size(), 1u);
    EXPECT_EQ(Post(SupplierGroupDel, R"({"id":"主料"})").errcode(), 0);
    // Two groups existed and 主料 was deleted, so 辅料 is the one left.
    EXPECT_EQ(Cell("select count(*) from dbo.DictGroup"), "1");
    LogIn("U1");
    EXPECT_EQ(add("新组"), "没有新增权限");
    // 辅料 still exists, so the missing right is the only thing that can refuse this.
    EXPECT_EQ(Post(SupplierGroupDel, R"({"id":"辅料"})").errmsg(), "没有删除权限");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::basic
