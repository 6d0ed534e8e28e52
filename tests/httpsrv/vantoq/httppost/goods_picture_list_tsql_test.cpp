// The goods picture gallery on the T-SQL engine: the handler with a real session, the installed
// gallery procedure and the stand-in ERP, on the generations that keep their own picture rows
// (820) and on those whose pictures are the ERP's GoodsPicture rows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/post_goods_picture.h"
#include "services/rpt_runner.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;
using zucommon::util::Json;

class GoodsPictureListTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ::common::dbutil::SetErpVersionForTest("820");
        session_ = LogIn("U1");
        if (filled_) return;
        filled_ = true;
        auto& db = Db();
        db.Exec("insert into dbo.Goods (Goods_No, Goods_Name, brand, HelpRemember, Input_Date, shutout) values "
                "('A2', N'裤子', 'B1', 'kz', '2026-02-03', 0), ('A1', N'衬衫', 'B1', 'cs', '2026-01-02', null), "
                "('A3', N'外套', 'B2', 'wt', '2026-03-04 18:30', 0), ('A4', N'帽子', 'B2', '', '2026-03-05', 0), "
                "('Z9', N'停用', 'B1', 'zz', '2026-01-01', 1)");
        // Own rows: A2's picture is empty, A3 has none.
        db.Exec("insert into " + App("goods") + " (id, barcode, avatar_url, static_file_id) values "
                "('A1', '6900', 'http://img/A1.jpg', ''), ('A2', null, '', ''), ('A4', null, 'http://img/A4.jpg', ''), "
                "('Z9', null, 'http://img/Z9.jpg', '')");
        db.Exec("insert into dbo.Barcode (Barcode, Goods_No, ColorID, Size) values ('6901', 'A2', '01', 'M')");
        db.Exec("insert into dbo.DictColor (ColorID, Color) values ('01', N'红'), ('02', N'蓝')");
        db.Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('A1', '01'), ('A1', '02'), ('A3', '01')");
        db.Exec("insert into " + App("goods_color_image") +
                " (goods_id, color_id, avatar_url, static_file_id, order_index) values "
                "('A1', '01', 'http://img/A1-01.jpg', '', 1)");
        // The ERP's rows: three colourless pictures of A1, one of A2 without a path, a colour picture
        // of A1 and one of a colour A1 does not come in; none of A3 and A4.
        db.Exec("insert into dbo.GoodsPicture (Goods_No, ColorID, filepath, fileName, OrderIndex) values "
                "('A1', '', 'http://p/', 'a1.jpg', 1), ('A1', null, 'http://p/', 'a1b.jpg', 2), "
                "('A1', '', 'http://p/', 'a1c.jpg', 3), ('A2', '', null, 'a2.jpg', 1), "
                "('A1', '01', 'http://p/', 'A1-01.jpg', 0), ('A1', '99', 'http://p/', 'A1-99.jpg', 0), "
                "('Z9', '', 'http://p/', 'z9.jpg', 0)");
    }
    void TearDown() override {
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    Answer List(const std::string& body) { return Post(GoodsPictureList, body, session_); }

    // "goods" or "goods/colour" per row, in page order.
    static std::vector<std::string> Keys(const Answer& a) {
        std::vector<std::string> out;
        if (!a.envelope.contains("data")) return out;
        for (const Json& row : a.data().as_array()) {
            const auto& o = row.as_object();
            std::string key(o.at("code").as_string());
            if (const auto* c = o.if_contains("color_id"); c != nullptr && c->is_string())
                key += "/" + std::string(c->as_string());
            out.push_back(key);
        }
        return out;
    }
    static std::vector<std::string> RowKeys(const Json& row) {
        std::vector<std::string> out;
        for (const auto& kv : row.as_object())
            out.emplace_back(kv.key());
        return out;
    }
    static std::string Text(const Json& row, const char* key) {
        const Json& v = row.as_object().at(key);
        return v.is_null() ? "<null>" : std::string(v.as_string());
    }

    std::string session_;
    static inline bool filled_ = false;
};

TEST_F(GoodsPictureListTsql, PagesThroughTheActiveGoodsInCodeOrder) {
    auto first = List(R"({"limit":2,"orderby":[{"field":"code","order":-1}]})");
    ASSERT_EQ(first.errcode(), 0) << first.errmsg();
    EXPECT_THAT(Keys(first), ElementsAre("A1", "A2"));  // the order asked for changes nothing
    const Json& row = first.data().as_array()[0];
    EXPECT_THAT(RowKeys(row), UnorderedElementsAre("rptid", "ordidx", "id", "code", "name", "avatar_url"));
    EXPECT_EQ(Text(row, "id"), "A1");
    EXPECT_EQ(Text(row, "name"), "衬衫");
    EXPECT_EQ(Text(row, "avatar_url"), "http://img/A1.jpg");
    const auto& extra = first.extra();
    EXPECT_EQ(extra.at("reset"), true);
    EXPECT_EQ(extra.at("offset"), 0);
    EXPECT_EQ(extra.at("limit"), 2);
    EXPECT_EQ(extra.at("rptcount"), 4);
    EXPECT_EQ(zucommon::util::Json(extra.at("columns")),
              boost::json::parse(R"([{"title":"货品图片","field":"avatar_url"},{"title":"货号","field":"code"},)"
                                 R"({"title":"品名","field":"name"}])"));
    const std::string tag(extra.at("rpttag").as_string());
    EXPECT_EQ(Db().QueryScalar("select name + '|' + cuserid + '|' + cast(rptcount as varchar(10)) from " +
                               App("rpttable") + " where id = ?",
                               tag),
              "goods_picture.list|U1|4");

    // Further pages of the tag; offset 0 of a tag reads its first page again.
    auto second = List(R"({"rpttag":")" + tag + R"(","offset":2,"limit":2})");
    ASSERT_EQ(second.errcode(), 0) << second.errmsg();
    EXPECT_THAT(Keys(second), ElementsAre("A3", "A4"));
    EXPECT_EQ(Text(second.data().as_array()[0], "avatar_url"), "<null>");  // A3 has no own row
    EXPECT_EQ(second.extra().at("reset"), false);
    EXPECT_EQ(second.extra().at("offset"), 2);
    EXPECT_FALSE(second.extra().contains("rptcount"));
    EXPECT_TRUE(second.extra().contains("columns"));
    auto again = List(R"({"rpttag":")" + tag + R"(","offset":0,"limit":2})");
    EXPECT_THAT(Keys(again), ElementsAre("A1", "A2"));
    EXPECT_EQ(again.extra().at("reset"), false);
    EXPECT_EQ(again.extra().at("rpttag").as_string(), tag);

    // A reset starts over from the first row, whatever the offset; the offset is echoed as sent.
    auto reset = List(R"({"rpttag":")" + tag + R"(","reset":true,"offset":40,"limit":2})");
    EXPECT_THAT(Keys(reset), ElementsAre("A1", "A2"));
    EXPECT_EQ(reset.extra().at("offset"), 40);
    EXPECT_EQ(reset.extra().at("rptcount"), 4);
    EXPECT_NE(reset.extra().at("rpttag").as_string(), tag);

    auto all = List(R"({"limit":-1,"nocolumns":true})");
    EXPECT_THAT(Keys(all), ElementsAre("A1", "A2", "A3", "A4"));
    EXPECT_EQ(all.extra().at("limit"), -1);
    EXPECT_FALSE(all.extra().contains("columns"));
    EXPECT_EQ(List("{}").extra().at("limit"), 20);
}

TEST_F(GoodsPictureListTsql, OwnPictureRowsOfGoodsAndColours) {
    EXPECT_THAT(Keys(List(R"({"filter":{"image_state":0}})")), ElementsAre("A2"));  // A3 has no own row
    EXPECT_THAT(Keys(List(R"({"filter":{"image_state":1}})")), ElementsAre("A1", "A4"));

    auto colours = List(R"({"filter":{"out_color":true}})");
    ASSERT_EQ(colours.errcode(), 0) << colours.errmsg();
    EXPECT_THAT(Keys(colours), ElementsAre("A1/01", "A1/02", "A3/01"));
    const auto& rows = colours.data().as_array();
    EXPECT_THAT(RowKeys(rows[0]),
                UnorderedElementsAre("rptid", "ordidx", "id", "code", "name", "color_id", "color_name", "avatar_url"));
    EXPECT_EQ(Text(rows[0], "color_name"), "红");
    EXPECT_EQ(Text(rows[0], "avatar_url"), "http://img/A1-01.jpg");
    EXPECT_EQ(Text(rows[1], "avatar_url"), "<null>");
    EXPECT_THAT(Keys(List(R"({"filter":{"out_color":true,"image_state":1}})")), ElementsAre("A1/01"));
}

TEST_F(GoodsPictureListTsql, ErpPictureRowsOnOtherGenerations) {
    ::common::dbutil::SetErpVersionForTest("zavudodo");
    // One row per colourless picture; goods without one are never listed.
    auto goods = List(R"({})");
    ASSERT_EQ(goods.errcode(), 0) << goods.errmsg();
    EXPECT_THAT(Keys(goods), ElementsAre("A1", "A1", "A1", "A2"));
    std::vector<std::string> urls;
    for (const Json& row : goods.data().as_array())
        urls.push_back(Text(row, "avatar_url"));
    EXPECT_THAT(std::vector<std::string>(urls.begin(), urls.begin() + 3),
                UnorderedElementsAre("http://p/a1.jpg", "http://p/a1b.jpg", "http://p/a1c.jpg"));
    EXPECT_EQ(urls[3], "");  // no path: no address
    EXPECT_THAT(Keys(List(R"({"filter":{"image_state":0}})")), ElementsAre("A2"));
    // Colour pictures of the goods' own colours only.
    auto colours = List(R"({"filter":{"out_color":true}})");
    EXPECT_THAT(Keys(colours), ElementsAre("A1/01"));
    EXPECT_EQ(Text(colours.data().as_array()[0], "avatar_url"), "http://p/A1-01.jpg");
}

TEST_F(GoodsPictureListTsql, Filters) {
    struct Case {
        const char* filter;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {R"({"state":0})", {}},  // only active goods are listed
        {R"({"state":1})", {"A1", "A2", "A3", "A4"}},
        {R"({"keywords":"kz"})", {"A2"}},  // mnemonic code
        {R"({"keywords":"外"})", {"A3"}},
        {R"({"code":"A"})", {"A1", "A2", "A3", "A4"}},
        {R"({"code":"cs"})", {"A1"}},
        {R"({"name":"子"})", {"A2", "A4"}},
        {R"({"name":"_子"})", {"A2", "A4"}},  // typed wildcards keep their meaning
        {R"({"created_begin":"2026-02-03","created_end":"2026-03-04"})", {"A2", "A3"}},  // whole days
        {R"({"brand_id":"B2"})", {"A3", "A4"}},
        {R"({"brand_id":"B2","name":"帽"})", {"A4"}},
        {R"({"barcode":"6900 "})", {"A1"}},  // the goods' own barcode, trailing blanks cut
        {R"({"barcode":"6901"})", {"A2"}},   // a further barcode of the goods
        {R"({"barcode":"690012"})", {}},     // no cut configured
    };
    for (const Case& c : cases) {
        const auto a = List(std::string(R"({"filter":)") + c.filter + "}");
        ASSERT_EQ(a.errcode(), 0) << c.filter << ": " << a.errmsg();
        EXPECT_EQ(Keys(a), c.keys) << c.filter;
    }

    // The named filters hold with `one_filter` too, and an `extra` object does not break the call.
    EXPECT_THAT(Keys(List(R"({"one_filter":true,"extra":{"outitems":["code"]},"filter":{"brand_id":"B2"}})")),
                ElementsAre("A3", "A4"));

    Db().Exec("update " + App("option_setting") + " set content = '2' where id = 'auto_cut_barcode_suffix_length'");
    EXPECT_THAT(Keys(List(R"({"filter":{"barcode":"690012"}})")), ElementsAre("A1"));
    EXPECT_THAT(Keys(List(R"({"filter":{"barcode":"690112"}})")), ElementsAre("A2"));
    EXPECT_THAT(Keys(List(R"({"filter":{"barcode":"6900"}})")), ElementsAre("A1"));
    EXPECT_TRUE(Keys(List(R"({"filter":{"barcode":"69"}})")).empty());  // not longer than the cut
    Db().Exec("update " + App("option_setting") + " set content = '' where id = 'auto_cut_barcode_suffix_length'");
}

TEST_F(GoodsPictureListTsql, OutputFieldsAndRefusals) {
    auto chosen = List(R"({"outfields":["code","color_id"],"filter":{"out_color":true},"limit":1})");
    ASSERT_EQ(chosen.errcode(), 0) << chosen.errmsg();
    EXPECT_THAT(RowKeys(chosen.data().as_array()[0]), UnorderedElementsAre("rptid", "ordidx", "code", "color_id"));
    EXPECT_EQ(Json(chosen.extra().at("columns")), boost::json::parse(R"([{"title":"货号","field":"code"}])"));

    // A name the gallery lacks is left out; it never reaches the page query.
    const auto unknown = List(R"({"outfields":["code","name from x"],"limit":1})");
    ASSERT_EQ(unknown.errcode(), 0) << unknown.errmsg();
    EXPECT_THAT(RowKeys(unknown.data().as_array()[0]), UnorderedElementsAre("rptid", "ordidx", "code"));
    EXPECT_EQ(List(R"({"rpttag":"x;drop table y","offset":2})").errmsg(), "Rpttag不能包含特殊字符");
    // A page of another user's gallery.
    const std::string tag(List("{}").extra().at("rpttag").as_string());
    const auto other = Post(GoodsPictureList, R"({"rpttag":")" + tag + R"(","offset":2})", LogIn("U2"));
    EXPECT_EQ(other.errcode(), 500);
    EXPECT_EQ(other.errmsg(), "报表数据不存在或已过期，请重新查询");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
