// The second-generation goods dictionaries, the size types, colours and size groups on the T-SQL
// engine: the installed procedures and view over the stand-in ERP tables, through the handlers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "httpsrv/vantoq/httppost/post_goods_base_category.h"
#include "httpsrv/vantoq/httppost/post_goods_base_color.h"
#include "httpsrv/vantoq/httppost/post_goods_base_size_group.h"
#include "httpsrv/vantoq/httppost/post_goods_base_xingzhi.h"
#include "httpsrv/vantoq/httppost/post_goods_size_type.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

using testing::ElementsAre;
using zucommon::util::Json;

// Runs the dictionary handlers as the administrator BOSS on tables emptied before each test, so
// that tests can compare whole lists and exact counts.
class GoodsBaseDict2Tsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp does not leave this function by itself, so it
        // has to be checked before the database is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        // Only these tables and ztuser are emptied here; a test that counts rows in another one,
        // such as dbo.DictCategory, must clear it first.
        for (const char* table : {"dbo.DictXingzhi", "dbo.DictSizeType", "dbo.DictColor", "dbo.DictSize",
                                  "dbo.GoodsColor", "dbo.Goods", "dbo.[Right]"})
            Db().Exec(std::string("delete from ") + table);
        Db().Exec("delete from " + App("ztuser"));
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('BOSS', 'BOSS')");
        Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('BOSS', 1)");
        LogIn("BOSS");
    }

    // Collects one field from each row: strings as they are, other values as JSON text. An error
    // reply gives an empty vector, just like a list without rows, so check errcode first where the
    // two must be told apart.
    static std::vector<std::string> Column(const Answer& a, const char* key) {
        std::vector<std::string> out;
        if (a.errcode() != 0) return out;
        for (const Json& row : a.data().as_array()) {
            const Json& v = row.as_object().at(key);
            out.emplace_back(v.is_string() ? std::string(v.as_string()) : zucommon::util::ToJson(v));
        }
        return out;
    }
    // The first page's reply carries this tag, and requests for later pages send it back to
    // continue the same list.
    static std::string Tag(const Answer& a) { return std::string(a.extra().at("rpttag").as_string()); }
    // The rows of a paged list are kept between requests in a table named r plus the tag.
    static bool TableExists(const std::string& tag) {
        return Db().QueryScalar("select count(*) from sys.tables where name = ?", "r" + tag) == "1";
    }
    // Deletes before inserting, so an option left by an earlier run is replaced and not doubled.
    // SetUp above does not clear these rows.
    static void Option(const std::string& id, const std::string& content) {
        Db().Exec("delete from " + App("option_setting") + " where id = ?", id);
        Db().Exec(
            "insert into " + App("option_setting") + " (id, title, sub_title, content) values (?, ?, '', ?)",
            id, id, content);
    }
};

TEST_F(GoodsBaseDict2Tsql, TheInstallerMakesTheNineProceduresAndTheViewAgain) {
    // An empty optional means the installer reported no error.
    ASSERT_EQ(Database().Install(), std::nullopt);
    for (const char* name :
         {"p_goods_base_reserve1_list", "p_goods_base_authorisation_list", "p_goods_base_manufacturer_list",
          "p_goods_base_newold_list", "p_goods_base_property_list", "p_goods_base_xingzhi_list",
          "p_goods_size_type_list", "p_goods_base_color_list", "p_goods_base_size_group_list",
          "v_goods_base_size_group"}) {
        // object_id gives null for a name that does not exist, which matches no row, so a missing
        // object counts as 0. The name is added to the message because the loop goes on after a
        // failure.
        EXPECT_EQ(
            Db().QueryScalar("select count(*) from sys.objects where object_id = object_id(?)", App(name)),
            "1")
            << name;
    }
}

// A second-generation list numbered by its order, paged, and dropped with its last page.
TEST_F(GoodsBaseDict2Tsql, AnEntryListIsOrderedPagedAndDroppedAfterItsLastPage) {
    // Five entries with a limit of 2 make pages of two, two and one; in descending order these are
    // e1 d1, c1 b1 and a1.
    Db().Exec("insert into dbo.DictXingzhi (Xingzhi) values ('b1'), ('a1'), ('c1'), ('d1'), ('e1')");
    const auto first = Post(GoodsBaseXingzhiList, R"({"limit":2,"orderby":[{"field":"name","order":-1}]})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_THAT(Column(first, "name"), ElementsAre("e1", "d1"));
    EXPECT_THAT(Column(first, "id"), ElementsAre("e1", "d1"));
    EXPECT_EQ(first.extra().at("fixedLeftColumns").as_int64(), 1);
    const std::string tag = Tag(first);
    EXPECT_TRUE(TableExists(tag));

    // Only the tag, offset and limit are sent, so the descending order must come from what the
    // first request stored.
    const auto second = Post(GoodsBaseXingzhiList, R"({"rpttag":")" + tag + R"(","offset":2,"limit":2})");
    ASSERT_EQ(second.errcode(), 0) << second.body;
    EXPECT_THAT(Column(second, "name"), ElementsAre("c1", "b1"));
    EXPECT_TRUE(TableExists(tag));
    // Offset 4 with limit 2 reaches past the fifth entry, so this is the last page and its table
    // goes away with it.
    const auto last = Post(GoodsBaseXingzhiList, R"({"rpttag":")" + tag + R"(","offset":4,"limit":2})");
    ASSERT_EQ(last.errcode(), 0) << last.body;
    EXPECT_THAT(Column(last, "name"), ElementsAre("a1"));
    EXPECT_FALSE(TableExists(tag));
    // With the table gone the tag is no longer valid, and asking for more is an error, not an
    // empty page.
    EXPECT_EQ(Post(GoodsBaseXingzhiList, R"({"rpttag":")" + tag + R"(","offset":6,"limit":2})").errcode(),
              500);

    // Asked for fewer columns, or for items the map lacks, the entry still comes back.
    const auto named = Post(
        GoodsBaseXingzhiList,
        R"({"outfields":["name"],"extra":{"outitems":["zzz"]},"filter":{"keywords":"c","_type_":"select"}})");
    ASSERT_EQ(named.errcode(), 0) << named.body;
    // ordidx and rptid come back although only name was asked for, while id is left out. The
    // numbering starts at 1 within the filtered list.
    EXPECT_EQ(zucommon::util::ToJson(named.data()), R"([{"name":"c1","ordidx":1,"rptid":1}])");
}

TEST_F(GoodsBaseDict2Tsql, SizeTypesAreListedOncePerValue) {
    // 165/88A is stored with three sizes but must be listed once.
    Db().Exec(
        "insert into dbo.DictSizeType (sizetypeid, [size]) values ('165/88A', 'S'), ('165/88A', 'M'), "
        "('170/92A', 'L'), ('165/88A', 'L')");
    const auto all = Post(GoodsSizeTypeList, "{}");
    ASSERT_EQ(all.errcode(), 0) << all.body;
    EXPECT_THAT(Column(all, "name"), ElementsAre("165/88A", "170/92A"));
    // The keyword matches inside the value: 92 finds 170/92A.
    const auto some = Post(GoodsSizeTypeList, R"({"filter":{"keywords":"92"}})");
    EXPECT_THAT(Column(some, "name"), ElementsAre("170/92A"));
}

TEST_F(GoodsBaseDict2Tsql, ColoursComeInNameOrderAndADeletedOneReadsNoName) {
    // The names sort as alpha, beta, gamma, so the codes come as C2, C1 on the first page and C3
    // on the second.
    Db().Exec(
        "insert into dbo.DictColor (ColorID, Color) values ('C1', 'beta'), ('C2', 'alpha'), ('C3', 'gamma')");
    const auto first = Post(GoodsBaseColorList, R"({"limit":2})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_THAT(Column(first, "code"), ElementsAre("C2", "C1"));
    // Deleted between the two pages. The id still comes from the stored list, but the name is
    // looked up when the page is read, so C3 returns with an empty name.
    Db().Exec("delete from dbo.DictColor where ColorID = 'C3'");
    const auto second =
        Post(GoodsBaseColorList, R"({"rpttag":")" + Tag(first) + R"(","offset":2,"limit":2})");
    ASSERT_EQ(second.errcode(), 0) << second.body;
    EXPECT_THAT(Column(second, "id"), ElementsAre("C3"));
    EXPECT_THAT(Column(second, "name"), ElementsAre(""));
    // Both conditions must hold: C fits both remaining codes, but ta occurs only in beta.
    const auto filtered = Post(GoodsBaseColorList, R"({"filter":{"code":"C","name":"ta"}})");
    EXPECT_THAT(Column(filtered, "code"), ElementsAre("C1"));
}

TEST_F(GoodsBaseDict2Tsql, TwoSerialAddsAtOnceStoreTwoCodes) {
    // Codes are now made from the prefix K and a two-digit serial number.
    Option("goods_base_color_code_rule", "auto_by_sn");
    Option("goods_base_color_auto_create_code_prefix", "K");
    Option("goods_base_color_auto_create_code_snlen", "2");
    // K04 is the highest serial, so the next codes are K05 and K06. KX9 has the right prefix and
    // length but no number after the K, and must not disturb the count.
    Db().Exec("insert into dbo.DictColor (ColorID, Color) values ('K04', 'x'), ('KX9', 'y')");
    std::vector<std::string> replies(2);
    // Holds each thread until both are ready, so that the two adds overlap as far as possible.
    std::barrier start(2);
    auto add = [&](int i) {
        start.arrive_and_wait();
        // Each thread writes only its own element, so the vector needs no lock; it is read after
        // both joins.
        replies[static_cast<size_t>(i)] =
            Post(GoodsBaseColorAdd, R"({"fields":["name"],"data":{"name":"红"}})").body;
    };
    std::thread a(add, 0), b(add, 1);
    a.join();
    b.join();
    // Either thread may get the lower number, so the order of the replies is left open.
    EXPECT_THAT(replies, testing::UnorderedElementsAre(R"({"data":{"id":"K05"},"errcode":0})",
                                                       R"({"data":{"id":"K06"},"errcode":0})"));
    // The underscore stands for exactly one character, so this counts K04, K05 and K06 but not
    // KX9.
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.DictColor where ColorID like 'K0_'"), "3");
}

// Names and codes longer than their columns are refused naming the field; nothing is written.
TEST_F(GoodsBaseDict2Tsql, TextsLongerThanTheirColumnsAreRefused) {
    // SetUp does not empty this table, and the count of 0 at the end depends on it.
    Db().Exec("delete from dbo.DictCategory");
    // Gives the Set case a row to change; its old name must survive the refusal.
    Db().Exec("insert into dbo.DictColor (ColorID, Color) values ('R1', N'红')");
    // Far over both limits, 20 bytes for a code and 50 for a name. Each case has just one field
    // too long, so the message must name that one.
    const std::string huge(4000, 'x');
    const struct {
        ReplyFunc handler;
        std::string body;
        const char* errmsg;
    } cases[] = {
        {GoodsBaseCategoryAdd, R"({"fields":["name"],"data":{"name":")" + huge + R"("}})",
         "字段[name]不能超过50个字节(25个汉字)"},
        {GoodsBaseColorAdd, R"({"fields":["code","name"],"data":{"code":")" + huge + R"(","name":"蓝"}})",
         "字段[code]不能超过20个字节(10个汉字)"},
        {GoodsBaseColorAdd, R"({"fields":["code","name"],"data":{"code":"B1","name":")" + huge + R"("}})",
         "字段[name]不能超过50个字节(25个汉字)"},
        {GoodsBaseColorSet, R"({"id":"R1","fields":["name"],"data":{"name":")" + huge + R"("}})",
         "字段[name]不能超过50个字节(25个汉字)"},
    };
    // The body is cut to 40 characters in the failure message because it holds the 4000-character
    // text.
    for (const auto& c : cases)
        EXPECT_EQ(Post(c.handler, c.body).errmsg(), c.errmsg) << c.body.substr(0, 40);
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.DictCategory"), "0");
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.DictColor"), "1");
    EXPECT_EQ(Db().QueryScalar("select Color from dbo.DictColor"), "红");
}

TEST_F(GoodsBaseDict2Tsql, ASizeGroupIsAddedReadListedReorderedAndDeleted) {
    // Reads the stored rows of G1 in display order, each as size, position, field name and posted
    // flag; "M 2 S2 1" is size M in second place under field S2.
    const auto rows = [] {
        std::vector<std::string> out;
        for (const auto& r : Db().Query("select [size], DisplayIndex, FieldName, Posted from dbo.DictSize "
                                        "where Size_Class = 'G1' order by DisplayIndex"))
            out.push_back(r.Text("size") + " " + r.Text("DisplayIndex") + " " + r.Text("FieldName") + " " +
                          r.Text("Posted"));
        return out;
    };
    // Sizes given as one string are split at the blanks. The third holds a quote and a backslash,
    // to show that escaping works on every way back out.
    ASSERT_EQ(Post(GoodsBaseSizeGroupAdd, R"({"fields":[],"data":{"name":"G1","sizes":"S M a\"b\\c"}})").body,
              R"({"data":{"id":"G1"},"errcode":0})");
    EXPECT_THAT(rows(), ElementsAre("S 1 S1 1", "M 2 S2 1", R"(a"b\c 3 S3 1)"));
    EXPECT_EQ(Post(GoodsBaseSizeGroupGet, R"({"id":"G1"})").body,
              R"({"data":{"id":"G1","name":"G1","state":1,"sizes":["S","M","a\"b\\c"]},"errcode":0})");
    EXPECT_EQ(Db().QueryScalar("select sizes from " + App("v_goods_base_size_group") + " where id = 'G1'"),
              R"(["S","M","a\"b\u005cc"])");
    // Sizes may also come as an array. The markup characters and the tab must reach the list below
    // unchanged.
    ASSERT_EQ(
        Post(GoodsBaseSizeGroupAdd, R"({"fields":[],"data":{"name":"G2","sizes":["L<&>\t"]}})").errcode(), 0);
    // A name of blanks, or one size twice (as the ERP's key compares them), writes nothing.
    for (const auto& [body, text] : {std::pair{R"({"name":"   ","sizes":"S M"})", "尺码组名称不能为空"},
                                     std::pair{R"({"name":"G3","sizes":"S S"})", "尺码[S]重复"},
                                     std::pair{R"({"name":"G3","sizes":["m","M "]})", "尺码[M ]重复"}})
        EXPECT_EQ(Post(GoodsBaseSizeGroupAdd, std::string(R"({"fields":[],"data":)") + body + "}").errmsg(), text)
            << body;
    // T-SQL ignores trailing blanks when it compares, so the blank name would be found in either
    // form.
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.DictSize where Size_Class in ('G3', '   ', '')"), "0");

    // size_name looks at the sizes of a group, so G2, whose only size is another one, is left out;
    // the keyword below matches both names.
    const auto by_size = Post(GoodsBaseSizeGroupList, R"({"filter":{"size_name":"M"}})");
    ASSERT_EQ(by_size.errcode(), 0) << by_size.body;
    EXPECT_THAT(Column(by_size, "name"), ElementsAre("G1"));
    const auto by_keyword = Post(GoodsBaseSizeGroupList, R"({"filter":{"keywords":"G"}})");
    EXPECT_THAT(Column(by_keyword, "name"), ElementsAre("G1", "G2"));
    EXPECT_THAT(Column(by_keyword, "sizes"), ElementsAre(R"(["S","M","a\"b\u005cc"])", R"(["L<&>\t"])"));

    // No goods uses G1 yet, so sizes may be dropped and reordered. The field names follow the new
    // positions: M moves from S2 to S1.
    ASSERT_EQ(
        Post(GoodsBaseSizeGroupSet, R"({"id":"G1","fields":[],"data":{"name":"G1","sizes":["M","S"]}})").body,
        R"({"data":{"id":"G1"},"errcode":0})");
    EXPECT_THAT(rows(), ElementsAre("M 1 S1 1", "S 2 S2 1"));
    // A single goods with this Size_Class is enough to lock the group.
    Db().Exec("insert into dbo.Goods (Goods_No, Size_Class) values ('A1', 'G1')");
    // Swapping the two sizes back is a reorder, which is now refused; the check of the rows
    // further down shows that nothing was changed.
    EXPECT_EQ(Post(GoodsBaseSizeGroupSet, R"({"id":"G1","fields":[],"data":{"name":"G1","sizes":["S","M"]}})")
                  .errmsg(),
              "尺码组[G1]已被货品使用，只能在末尾追加尺码，不能改名、删除或调整尺码顺序");
    EXPECT_EQ(Post(GoodsBaseSizeGroupDel, R"({"id":"G1"})").errmsg(), "尺码组[G1]已被货品使用，不能删除");
    EXPECT_THAT(rows(), ElementsAre("M 1 S1 1", "S 2 S2 1"));
    // Once no goods refers to the group, the same delete request succeeds.
    Db().Exec("delete from dbo.Goods");
    EXPECT_EQ(Post(GoodsBaseSizeGroupDel, R"({"id":"G1"})").body, R"({"errcode":0})");
    EXPECT_THAT(rows(), testing::IsEmpty());
    // The one row left is the single size of G2, so deleting G1 touched no other group.
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.DictSize"), "1");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
