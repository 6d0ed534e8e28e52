// The goods archive endpoints on the T-SQL engine with the stand-in ERP, the installed goods list
// procedure and a real session store.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/goods/post_check_prices.h"
#include "httpsrv/vantoq/httppost/goods/post_goods.h"
#include "httpsrv/vantoq/route.h"
#include "support/handler_tsql_fixture.h"
#include "support/temp_folder.h"
#include "zucommon/util/files.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::goods {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using zucommon::util::JsonObject;

// Posts requests to the goods list, get, barcode, add, set, delete and price check handlers, and
// checks both the JSON reply and the rows left in the database. The tables are emptied and seeded
// again before each test, with user U1 holding role R1, some goods rules and brand B1, so A1 and
// A2 are visible while X9 of brand B2 is not. A test then changes an option, a rule, the
// configuration or a few rows, and the next Post has to show the effect.
class GoodsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A return from the base SetUp does not stop this one, so a skip or fatal failure there
        // has to be checked before the database is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        // Tests add to these tables and compare exact counts, such as the one SysLog row after a
        // delete, so rows left by an earlier test would break them.
        for (const char* table : {"dbo.Goods",
                                  "dbo.GoodsColor",
                                  "dbo.GoodsLong",
                                  "dbo.[Plan]",
                                  "dbo.Barcode",
                                  "dbo.GoodsPicture",
                                  "dbo.RightBrand",
                                  "dbo.DictSize",
                                  "dbo.Stock",
                                  "dbo.StockDetail",
                                  "dbo.Supply",
                                  "dbo.SysLog",
                                  "dbo.Delivery",
                                  "dbo.DeliveryGoods",
                                  "dbo.Customer",
                                  "dbo.options",
                                  "dbo.[Right]",
                                  "dbo.DictColor",
                                  "dbo.PurchaseGoods",
                                  "dbo.PurchaseDetail",
                                  "dbo.DeliveryDetail",
                                  "vantoq.goods",
                                  "vantoq.goods_color_image",
                                  "vantoq.goods_size",
                                  "vantoq.goods_supplier",
                                  "vantoq.option_setting",
                                  "vantoq.ztuser",
                                  "vantoq.ztuser_role",
                                  "vantoq.perm_role",
                                  "vantoq.perm_role_detail",
                                  "vantoq.custom_dpprice_setting"})
            Db().Exec(std::string("delete from ") + table);
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'张')");
        Db().Exec("insert into vantoq.ztuser (id, isadmin) values ('U1', 0)");
        Db().Exec("insert into vantoq.perm_role (id, name, state) values ('R1', 'r', 1)");
        Db().Exec("insert into vantoq.ztuser_role (user_id, role_id) values ('U1', 'R1')");
        // show_purchase_price is left out on purpose: the list then has to report that price as 0
        // and the single get has to omit it.
        for (const char* rule : {"add", "set", "del", "show_whole_price", "show_buprice", "show_puprice",
                                 "show_qiprice", "show_supplier"})
            Grant(rule);
        // The list keeps to the brands named here. ListKeepsToBrandRightsAndFilters later adds the
        // row 全部, which opens all brands.
        Db().Exec("insert into dbo.RightBrand (UserNo, Brand) values ('U1', 'B1')");
        // Adding goods with a brand that is not in DictBrand is refused, so B1 has to exist for
        // the add tests.
        Db().Exec("delete from dbo.DictBrand; insert into dbo.DictBrand (Brand) values ('B1')");
        // Size Zk sits at position k and takes its quantities from column Sk, so Z2 is read from
        // S2 of a StockDetail row.
        for (int k = 1; k <= 3; ++k)
            Db().Exec(
                "insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values ('G1', ?, ?, "
                "?)",
                "Z" + std::to_string(k), "S" + std::to_string(k), k);
        // A1's four prices all differ, so an assertion shows which column was read: 100 is
        // UnitPrice, 80 is MaiPrice and 70 is buprice. The three input dates lie in different
        // months for the date filters.
        Db().Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, brand, Size_Class, UnitPrice, WholeSalePrice, "
            "MaiPrice, "
            "buprice, Supply_No, HelpRemember, Input_Date) values "
            "('A1', N'衬衫', 'B1', 'G1', 100, 40, 80, 70, 'SP1', 'cs', '2026-01-02'),"
            "('A2', N'裤子', 'B1', 'G1', 200, 90, 160, 150, '', 'kz', '2026-02-03'),"
            "('X9', N'别牌', 'B2', 'G1', 300, 1, 1, 1, '', '', '2026-03-04')");
        Db().Exec("insert into dbo.DictColor (ColorID, Color) values ('01', N'红'), ('02', N'蓝'), ('03', N'白')");
        Db().Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('A1', '01'), ('A1', '02')");
        // The code has 13 digits. The suffix tests append 99 to it and expect a cut of two to find
        // A1 in colour 02 and size Z2 again.
        Db().Exec(
            "insert into dbo.Barcode (Barcode, Goods_No, ColorID, Size) values ('6900000000001', 'A1', '02', "
            "'Z2')");
        Db().Exec("insert into dbo.Supply (Supply_No, Supply_Na, Supply_Abv) values ('SP1', N'一厂', N'一')");
        // The link that a get of A1 would report is already stored, so the get test can check that
        // the count stays at 1.
        Db().Exec(
            "insert into vantoq.goods_supplier (goods_id, supplier_id, order_index) values ('A1', 'SP1', 1)");
        // The total of 5 equals the 2 and 3 by size in the detail row below, so the list's stock
        // and the sum of the get's stocks must agree.
        Db().Exec(
            "insert into dbo.Stock (StockCode, Warehouse_No, Goods_No, Quantity) values ('S1', 'W1', 'A1', "
            "5)");
        Db().Exec("insert into dbo.StockDetail (StockCode, ColorID, S1, S2) values ('S1', '01', 2, 3)");
        // The login comes after the rows for U1 and its role are in place; the tests here post
        // without logging in themselves.
        LogIn("U1");
    }
    void TearDown() override {
        // DeleteGuardsUseAndLogsTheNumber overrides the ERP version. Clearing it here also covers
        // a test that an ASSERT ended early, so the override does not reach the next one.
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    // Adds one goods rule to role R1 without looking for an existing row, so a test that takes a
    // rule away deletes it first and then grants it back.
    static void Grant(const std::string& rule) {
        Db().Exec("insert into vantoq.perm_role_detail (role_id, perm_id, rule_id) values ('R1', 'goods', ?)",
                  rule);
    }
    // Deletes before it inserts, so a test can give the same option a new value, as the sale price
    // test does with true and then false. The id also serves as the title.
    static void Option(const std::string& id, const std::string& content) {
        Db().Exec("delete from vantoq.option_setting where id = ?", id);
        Db().Exec("insert into vantoq.option_setting (id, title, sub_title, content) values (?, ?, '', ?)",
                  id, id, content);
    }
    // Hides the base class's Post and returns just the parsed envelope. Requests run under the
    // session guard unless a test passes another, as the price check tests do with kOpen.
    JsonObject Post(ReplyFunc handler, const std::string& body, Guard guard = Guard::kSession) {
        return HandlerTsqlTest::Post(handler, body, "", "/vantoq/test", guard).envelope;
    }
    // A reply without errmsg gives an empty text, so comparing with "" checks that no message was
    // sent.
    static std::string Msg(const JsonObject& reply) {
        return reply.contains("errmsg") ? std::string(reply.at("errmsg").as_string()) : std::string();
    }
    // Keeps the order of the reply, so a comparison also checks the sorting. It throws when data
    // is not an array, which is why callers assert errcode first.
    static std::vector<std::string> Codes(const JsonObject& reply) {
        std::vector<std::string> out;
        for (const auto& row : reply.at("data").as_array())
            out.emplace_back(row.at("code").as_string());
        return out;
    }
};

// Runs once with the right to brand B1 alone and then with all brands, where each filter is
// checked against the three seeded goods.
TEST_F(GoodsTsql, ListKeepsToBrandRightsAndFilters) {
    auto reply = Post(GoodsList, R"({"filter":{"order_type":"code_asc"}})");
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    EXPECT_THAT(Codes(reply), ElementsAre("A1", "A2"));  // X9's brand B2 is not the user's
    const auto& extra = reply.at("extra").as_object();
    // The count covers the whole result, not the page, and 20 is the page size used when the
    // request names none.
    EXPECT_EQ(extra.at("rptcount").as_int64(), 2);
    EXPECT_EQ(extra.at("limit").as_int64(), 20);
    const auto& row = reply.at("data").as_array()[0].as_object();
    EXPECT_EQ(row.at("stock").as_int64(), 5);
    EXPECT_EQ(row.at("purchase_price").to_number<double>(), 0);  // show_purchase_price not held
    EXPECT_EQ(row.at("whole_price").to_number<double>(), 0);     // held, but the filter did not ask for it
    EXPECT_EQ(row.at("buprice").to_number<double>(), 70);
    // A price the user may not see is missing from the column list as well, although the row still
    // carries it as 0.
    for (const auto& c : extra.at("columns").as_array())
        EXPECT_NE(c.at("field").as_string(), "purchase_price");

    Db().Exec("insert into dbo.RightBrand (UserNo, Brand) values ('U1', N'全部')");
    // Some filters look beyond the column they seem to name: the keyword 一厂 is the name of A1's
    // supplier, and the code kz is A2's HelpRemember. With show_non_supplier the supplier no
    // longer narrows the list. Cases that expect more than one code ask for code_asc, since the
    // comparison is exact in order.
    const struct {
        const char* filter;
        std::vector<std::string> codes;
    } cases[] = {
        {R"({"order_type":"code_asc"})", {"A1", "A2", "X9"}},
        {R"({"keywords":"一厂"})", {"A1"}},
        {R"({"code":"kz"})", {"A2"}},
        {R"({"supplier_id":"SP1","show_non_supplier":true,"order_type":"code_asc"})", {"A1", "A2", "X9"}},
        {R"({"supplier_id":"SP1"})", {"A1"}},
        {R"({"created_begin":"2026-02-01","created_end":"2026-02-28"})", {"A2"}},
        {R"({"barcode":"6900000000001"})", {"A1"}},
        {R"({"barcode":"690000000000199"})", {}},  // no suffix cut configured
        {R"({"stock_filter_type":"in_stock"})", {"A1"}},
    };
    for (const auto& c : cases) {
        reply = Post(GoodsList, std::string(R"({"filter":)") + c.filter + "}");
        ASSERT_EQ(reply.at("errcode").as_int64(), 0) << c.filter << reply;
        EXPECT_EQ(Codes(reply), c.codes) << c.filter;
    }
    // Cutting two characters from the 15 sent leaves the 13 that are stored, so the lookup that
    // found nothing in the loop now finds A1.
    Option("auto_cut_barcode_suffix_length", "2");
    reply = Post(GoodsList, R"({"filter":{"barcode":"690000000000199"}})");
    EXPECT_THAT(Codes(reply), ElementsAre("A1"));
}

// Each filter of the list narrows it by its own column: A2 given a value in each, asked with a
// value that matches it and one that does not (the other goods have none of these values).
TEST_F(GoodsTsql, EachFilterNarrowsItsList) {
    // The flag shutout runs opposite to the filter's state: A2 with shutout 1 is found by state 0,
    // and A1, where it was not set, by state 1.
    Db().Exec(
        "update dbo.Goods set category = 'C1', category2 = 'D1', [Range] = 'R1', Sex = 'M', [year] = '2026', "
        "season = 'Q1', manufacturer = 'F1', Pattern = 'P1', Item = 'I1', shutout = 1 where Goods_No = 'A2'");
    // Each entry is a bare JSON member, not an object, because the loop puts it behind order_type.
    // The date cases show that both bounds include their own day: A2 of 2026-02-03 is found from
    // that day on but not from the next. Brand B2 stays empty although X9 exists, since U1 has no
    // right to it.
    const struct {
        const char* filter;
        std::vector<std::string> codes;
    } cases[] = {
        {R"("category_id":"C1")", {"A2"}},
        {R"("category_id":"C2")", {}},
        {R"("category2_id":"D1")", {"A2"}},
        {R"("category2_id":"D2")", {}},
        {R"("series_id":"R1")", {"A2"}},
        {R"("series_id":"R2")", {}},
        {R"("sex_id":"M")", {"A2"}},
        {R"("sex_id":"F")", {}},
        {R"("year_id":"2026")", {"A2"}},
        {R"("year_id":"2025")", {}},
        {R"("season_id":"Q1")", {"A2"}},
        {R"("season_id":"Q2")", {}},
        {R"("manufacturer_id":"F1")", {"A2"}},
        {R"("manufacturer_id":"F2")", {}},
        {R"("style_id":"P1")", {"A2"}},
        {R"("style_id":"P2")", {}},
        {R"("item_id":"I1")", {"A2"}},
        {R"("item_id":"I2")", {}},
        {R"("brand_id":"B1")", {"A1", "A2"}},
        {R"("brand_id":"B2")", {}},
        {R"("state":0)", {"A2"}},
        {R"("state":1)", {"A1"}},
        {R"("name":"裤")", {"A2"}},
        {R"("name":"鞋")", {}},
        {R"("code":"A2")", {"A2"}},
        {R"("code":"A3")", {}},
        {R"("keywords":"kz")", {"A2"}},
        {R"("keywords":"xx")", {}},
        {R"("created_begin":"2026-02-03")", {"A2"}},
        {R"("created_begin":"2026-02-04")", {}},
        {R"("created_end":"2026-01-02")", {"A1"}},
        {R"("created_end":"2026-01-01")", {}},
        {R"("supplier_id":"SP1")", {"A1"}},
        {R"("supplier_id":"SP2")", {}},
    };
    for (const auto& c : cases) {
        const auto reply =
            Post(GoodsList, std::string(R"({"filter":{"order_type":"code_asc",)") + c.filter + "}}");
        // A refused request has no rows to compare, so the loop stops here and prints the filter
        // at fault.
        ASSERT_EQ(reply.at("errcode").as_int64(), 0) << c.filter << reply;
        EXPECT_EQ(Codes(reply), c.codes) << c.filter;
    }
}

// Checks which fields a list returns, first for a request that names its fields, then for a
// further page, and last for the goods picker of a bill.
TEST_F(GoodsTsql, ListPagesColumnsAndPicker) {
    // The unknown field name is dropped without an error, so two columns remain of the three that
    // were asked for.
    auto reply = Post(
        GoodsList, R"({"limit":1,"outfields":["code","name","nothing"],"filter":{"order_type":"code_asc"}})");
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    const auto& row = reply.at("data").as_array()[0].as_object();
    std::vector<std::string> keys;
    for (const auto& kv : row)
        keys.emplace_back(kv.key());
    // The row holds more than was asked for: rptid, ordidx, price and manufacturer_name come along
    // without being listed as columns.
    EXPECT_THAT(
        keys, testing::UnorderedElementsAre("rptid", "ordidx", "code", "name", "price", "manufacturer_name"));
    EXPECT_EQ(reply.at("extra").at("columns").as_array().size(), 2u);
    // The tag names the stored result of this request; the next request sends it back to read on
    // from there.
    const std::string tag(reply.at("extra").at("rpttag").as_string());

    // No filter is sent, yet offset 1 gives A2, so order and content come from the stored result.
    reply = Post(GoodsList, R"({"rpttag":")" + tag + R"(","offset":1,"limit":1,"outfields":["code"]})");
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    EXPECT_THAT(Codes(reply), ElementsAre("A2"));
    // The count and the columns came with the first page and are not sent again.
    EXPECT_FALSE(reply.at("extra").as_object().contains("rptcount"));
    EXPECT_FALSE(reply.at("extra").as_object().contains("columns"));

    // Picker for purchase bills with the hidden-price option: no purchase price, no bill price.
    Option("goods_select_return_datas", "code_name_price_stock");
    Option("purchase_goods_select_hide_price", "true");
    // The supplier name is shown for the bill kinds in this list, which is why the request below
    // gives purchase_inbound as its fromBillType.
    Configure([](common::config::Config& c) {
        c.custom.select_goods_show_supplier_bill_types = {"purchase_inbound"};
    });
    reply = Post(
        GoodsList,
        R"({"filter":{"_type_":"select","price_type":"purchase","fromBillType":"purchase_inbound","show_stock":true}})");
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    std::vector<std::string> fields;
    for (const auto& c : reply.at("extra").at("columns").as_array())
        fields.emplace_back(c.at("field").as_string());
    // The comparison is exact, so it checks the column order and also that no column for a
    // purchase price or a bill price slipped in.
    EXPECT_THAT(fields, ElementsAre("avatar_url", "code", "name", "mnemonic_code", "unit_price", "stock",
                                    "supplier_name", "manufacturer_name"));
    const auto& first = reply.at("data").as_array()[0].as_object();
    EXPECT_TRUE(first.contains("supplier_name"));
}

TEST_F(GoodsTsql, AFurtherPageReadsTheRunAndHidesPricesByItsOwnRights) {
    const std::string filter = R"("filter":{"order_type":"code_asc"})";
    auto reply = Post(GoodsList, R"({"limit":1,)" + filter + "}");
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    const std::string tag(reply.at("extra").at("rpttag").as_string());
    // Reads the second page with the same tag on each call, so the replies differ just by what was
    // changed in between. It uses EXPECT because ASSERT returns without a value and does not
    // compile in a lambda that returns one.
    const auto page = [&] {
        auto r = Post(GoodsList, R"({"rpttag":")" + tag + R"(","offset":1,"limit":1,)" + filter + "}");
        EXPECT_EQ(r.at("errcode").as_int64(), 0) << r;
        return r.at("data").as_array().at(0).as_object();
    };
    // The goods as the run found them: a later change of the archive is not read again.
    Db().Exec("update dbo.Goods set Goods_Name = N'改名', UnitPrice = 1, buprice = 1 where Goods_No = 'A2'");
    // The table now holds 1 for both prices, so 200 and 150 can come just from the stored result.
    auto row = page();
    EXPECT_EQ(row.at("code").as_string(), "A2");
    EXPECT_EQ(row.at("name").as_string(), "裤子");
    EXPECT_EQ(row.at("unit_price").to_number<double>(), 200);
    EXPECT_EQ(row.at("buprice").to_number<double>(), 150);
    // Each page applies the rights the user holds when it is read.
    Db().Exec("delete from vantoq.perm_role_detail where rule_id = 'show_buprice'");
    // Only buprice falls to 0. The unit price of 200 shows that the same stored result was read
    // and the hiding was done on reading.
    row = page();
    EXPECT_EQ(row.at("buprice").to_number<double>(), 0);
    EXPECT_EQ(row.at("unit_price").to_number<double>(), 200);
}

// Tells apart two kinds of tag that do not fit: one of a foreign form is ignored, while one of the
// right form that belongs to another user is refused.
TEST_F(GoodsTsql, OnlyTheCallersOwnServerTagContinuesARun) {
    const std::string filter = R"("filter":{"order_type":"code_asc"})";
    auto reply = Post(GoodsList, R"({"limit":1,)" + filter + "}");
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    const std::string tag(reply.at("extra").at("rpttag").as_string());

    // A tag of another form starts a new run, as no tag does.
    reply = Post(GoodsList, R"({"rpttag":"Not_A_Server_Tag","offset":1,"limit":1,)" + filter + "}");
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    // The reply marks the new run with reset, gives it a tag of its own and sends the count again,
    // as for a first page.
    EXPECT_TRUE(reply.at("extra").at("reset").as_bool());
    EXPECT_NE(reply.at("extra").at("rpttag").as_string(), tag);
    EXPECT_EQ(reply.at("extra").at("rptcount").as_int64(), 2);

    // Giving the stored run to another user makes a valid tag foreign to U1. The request must then
    // fail, not start a new run, and the message is the one for data that is gone or expired.
    Db().Exec("update vantoq.rpttable set cuserid = 'U2' where id = ?", tag);
    reply = Post(GoodsList, R"({"rpttag":")" + tag + R"(","offset":1,"limit":1,)" + filter + "}");
    EXPECT_NE(reply.at("errcode").as_int64(), 0);
    EXPECT_EQ(Msg(reply), "报表数据不存在或已过期，请重新查询");
}

TEST_F(GoodsTsql, GetReadsWithoutWritingAndHidesPrices) {
    // The blanks around the id are part of the test: the goods are found and the reply gives A1
    // without them.
    auto reply = Post(GoodsGet, R"({"id":" A1 ","extra":{"show_stock":true,"warehouse_id":"W1"}})");
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    const auto& g = reply.at("data").as_object();
    EXPECT_EQ(g.at("id").as_string(), "A1");
    // Here a price without its right is left out altogether, while the list gives it as 0.
    EXPECT_FALSE(g.contains("purchase_price"));
    // The value is A1's MaiPrice; unlike the list, the get shows it without a filter asking for
    // it.
    EXPECT_EQ(g.at("whole_price").to_number<double>(), 80);
    EXPECT_EQ(g.at("colors").as_array().size(), 2u);
    // vantoq.goods_size is empty in this test, so the three sizes come from the size group.
    EXPECT_EQ(g.at("sizes").as_array().size(), 3u);
    EXPECT_EQ(g.at("suppliers").as_array()[0].at("name").as_string(), "一厂");
    // Entries without a numeric quantity are passed over; the others must add up to the 2 and 3 of
    // the seed.
    double total = 0;
    for (const auto& s : g.at("stocks").as_array())
        if (s.at("quantity").is_number()) total += s.at("quantity").to_number<double>();
    EXPECT_EQ(total, 5);

    // Stock is read for a given place, so asking for it without a warehouse is an error and not a
    // total over all of them.
    EXPECT_EQ(Msg(Post(GoodsGet, R"({"id":"A1","extra":{"show_stock":true}})")),
              "查看库存需要仓库或店铺参数");
    // SP9 does not supply A1. The get refuses this even with show_non_supplier set, although that
    // flag widens the list.
    EXPECT_EQ(Msg(Post(GoodsGet, R"({"id":"A1","extra":{"supplier_id":"SP9","show_non_supplier":true}})")),
              "货品供应商和当前供应商不匹配");
    EXPECT_EQ(Msg(Post(GoodsGet, R"({"id":"NOPE"})")), "货品信息不存在");
    // Reads never write: the supplier links and the own goods rows stay as they were.
    EXPECT_EQ(Db().QueryScalar("select count(*) from vantoq.goods_supplier"), "1");
    EXPECT_EQ(Db().QueryScalar("select count(*) from vantoq.goods"), "0");
}

// The same 15 digits are sent twice, first without the option and then with a cut of two. A
// barcode that is not found is a null data member.
TEST_F(GoodsTsql, BarcodeLookUpCutsTheConfiguredSuffix) {
    auto reply = Post(GoodsGetByBarcode, R"({"barcode":"690000000000199"})");
    EXPECT_TRUE(reply.at("data").is_null()) << reply;
    Option("auto_cut_barcode_suffix_length", "2");
    reply = Post(GoodsGetByBarcode, R"({"barcode":"690000000000199"})");
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    const auto& g = reply.at("data").as_object();
    EXPECT_EQ(g.at("code").as_string(), "A1");
    // Colour and size come from the Barcode row, so the caller gets the exact variant and not just
    // the goods.
    EXPECT_EQ(g.at("color_id").as_string(), "02");
    EXPECT_EQ(g.at("size_id").as_string(), "Z2");
    EXPECT_EQ(g.at("price").to_number<double>(), 100);  // no bill kind: the tag price
    EXPECT_FALSE(g.contains("purchase_price"));
}

TEST_F(GoodsTsql, AddMakesSerialCodesAfterAChinesePrefix) {
    // With this rule the request may leave out the code. It is built from the prefix, here stored
    // with blanks that must not reach the code, and a serial of three digits.
    Option("goods_code_rule", "auto_by_sn");
    Option("goods_auto_create_code_prefix", " 春装 ");
    Option("goods_auto_create_code_snlen", "3");
    // 009 is the highest serial, so the next one is 010. 0AB sorts after it as text but is no
    // number and must not be counted.
    Db().Exec(
        "insert into dbo.Goods (Goods_No, Goods_Name, Size_Class) values (N'春装009', 'x', 'G1'), "
        "(N'春装0AB', 'x', 'G1')");
    // The first colour has a blank id, so just 03 can be saved. No code is given, so the same body
    // can be posted again and gets the next serial each time.
    const std::string body =
        R"({"fields":[],"data":{"name":"新款","size_group_id":"G1","brand_id":"B1","state":1,"purchase_price":12.5,)"
        R"("colors":[{"id":""},{"id":"03"}],"sizes":[{"id":"Z1","group_id":"G1"}],"suppliers":[{"id":"SP1"}]}})";
    auto reply = Post(GoodsAdd, body);
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    EXPECT_EQ(reply.at("data").at("id").as_string(), "春装010");
    // The first add has stored 010, which makes 011 the next.
    reply = Post(GoodsAdd, body);
    EXPECT_EQ(reply.at("data").at("id").as_string(), "春装011") << reply;
    // State 1 in the request is stored as ShutOut 0, the opposite sense.
    EXPECT_EQ(Db().QueryScalar("select ShutOut from dbo.Goods where Goods_No = N'春装010'"), "0");
    // The first supplier of the list also goes into the goods row itself.
    EXPECT_EQ(Db().QueryScalar("select Supply_No from dbo.Goods where Goods_No = N'春装010'"), "SP1");
    EXPECT_EQ(Db().QueryScalar("select MachiningPrice from dbo.[Plan] where Goods_No = N'春装010'"), "12.50");
    // Colour 03 keeps position 2 from the request: the blank entry before it is not saved but
    // still counts as a place.
    EXPECT_EQ(
        Db().QueryScalar("select order_index from vantoq.goods_color_image where goods_id = N'春装010'"),
        "2");
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.SysLog where F1 = N'春装010' and Action = N'新增'"),
              "1");

    // A serial past its width goes on in full.
    Db().Exec("insert into dbo.Goods (Goods_No, Goods_Name, Size_Class) values (N'春装999', 'x', 'G1')");
    // 999 is followed by 1000, with four digits. The next must be 1001, so the highest serial has
    // to be found by number: as text 999 would sort after 1000 and give 1000 again.
    EXPECT_EQ(Post(GoodsAdd, body).at("data").at("id").as_string(), "春装1000");
    EXPECT_EQ(Post(GoodsAdd, body).at("data").at("id").as_string(), "春装1001");

    EXPECT_EQ(Msg(Post(GoodsAdd, R"({"fields":[],"data":{"size_group_id":"G1"}})")), "品名不能为空");
    EXPECT_EQ(Msg(Post(GoodsAdd, R"({"fields":[],"data":{"name":"n","colors":[]}})")), "颜色不能为空");
    // The stored number is A1, so the check for a taken number ignores letter case.
    EXPECT_EQ(Msg(Post(GoodsAdd, R"({"fields":[],"data":{"code":"a1","name":"n","size_group_id":"G1"}})")),
              "货号已经存在");
    // A goods names only a brand that is there.
    EXPECT_EQ(
        Msg(Post(GoodsAdd, R"({"fields":[],"data":{"name":"n","size_group_id":"G1","brand_id":"NOB"}})")),
        "品牌[NOB]不存在");
    // A name of blanks is an empty one; a list member given as a text is refused, not read as no rows.
    EXPECT_EQ(Msg(Post(GoodsAdd, R"({"fields":[],"data":{"name":"  ","size_group_id":"G1"}})")),
              "品名不能为空");
    // Taken before the refused requests, so the later comparison shows that none of them left a
    // goods row behind.
    const std::string goods = Db().QueryScalar("select count(*) from dbo.Goods").value_or("");
    const std::pair<const char*, const char*> wrong_kinds[] = {
        {R"("colors":"C01")", "无效的colors参数"},
        {R"("sizes":{"id":"Z1"})", "无效的sizes参数"},
        {R"("suppliers":"SP1")", "无效的suppliers参数"}};
    for (const auto& [member, text] : wrong_kinds) {
        // The other members stay the same in each case, so the reply has to name the one list that
        // was given as a text or an object.
        const auto a = Post(GoodsAdd, R"({"fields":[],"data":{"code":"K1","name":"n","size_group_id":"G1",)" +
                                          std::string(member) + "}}");
        EXPECT_EQ(a.at("errcode").as_int64(), 400) << a;
        EXPECT_EQ(Msg(a), text);
    }
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.Goods").value_or(""), goods);
    // The set handler applies the same check and gives the same text as the add.
    EXPECT_EQ(Msg(Post(GoodsSet, R"({"id":"A1","fields":["colors"],"data":{"colors":"01"}})")),
              "无效的colors参数");
}

TEST_F(GoodsTsql, AddWithTwoTagPriceRulesCutsItsLogTextToTheColumn) {
    // Rules are matched by brand alone here, so both rows below apply to brand B1 although their
    // category, series and item are not in the request.
    Configure([](common::config::Config& c) {
        c.custom.custom_dpprice_setting = true;
        c.custom.custom_dpprice_setting_fields = {"brand"};
    });
    // From a purchase price of 40 the first rule gives 40 × 2.5 + 10 = 110, which the tail number
    // 9 turns into 119. The second gives 40 × 3 = 120 and has no tail number.
    Db().Exec(
        "insert into vantoq.custom_dpprice_setting (dptype, brand, category, series, item, multi, [add], "
        "[round], "
        "tail_num, cuserid, created_at, updated_at) values "
        "('unit_price', 'B1', N'上衣类', N'春夏系列', N'针织衫', 2.5, 10, 1, '9', 'U1', getdate(), "
        "getdate()), "
        "('unit_price2', 'B1', N'下装类', N'秋冬系列', N'牛仔裤', 3, 0, 0, '', 'U1', getdate(), getdate())");
    const auto reply =
        Post(GoodsAdd, R"({"fields":[],"data":{"code":"N1","name":"新款","size_group_id":"G1",)"
                       R"("brand_id":"B1","purchase_price":40,"colors":[{"id":"01"}]}})");
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    EXPECT_EQ(
        Db().QueryScalar("select cast(UnitPrice as varchar) + '/' + cast(DpPrice2 as varchar) from dbo.Goods "
                         "where Goods_No = 'N1'"),
        "119.00/120.00");
    // The joined rule lines are longer than F4: the entry keeps their start, whole characters only.
    const std::string f4 = Db().QueryScalar("select F4 from dbo.SysLog where F1 = 'N1'").value_or("");
    // rfind from position 0 is a test for the start of the text. The comparison stops before the
    // rule's id, which the database assigns.
    EXPECT_EQ(f4.rfind("采购价格:40,unit_price:119,id:", 0), 0u) << f4;
    // The text arrives as UTF-8, where bytes of the form 10xxxxxx continue a character. Skipping
    // them counts each character once at its first byte, so a Chinese character of three bytes
    // adds 2.
    size_t gbk_bytes = 0;  // in the column's code page: ASCII one byte, a Chinese character two
    for (const char ch : f4) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b & 0xC0) != 0x80) gbk_bytes += b < 0x80 ? 1 : 2;
    }
    // The upper bound is the width of the column. The lower one shows that the text was cut near
    // that width and not dropped or cut far too early.
    EXPECT_LE(gbk_bytes, 100u) << f4;
    EXPECT_GT(gbk_bytes, 90u) << f4;
}

TEST_F(GoodsTsql, AddRefusesPictureSourcesOutsideTheUploadFolder) {
    // Locals are destroyed in reverse order, so the working folder scope ends before the temporary
    // folder object that it points to.
    testsupport::TempFolder work;
    testsupport::ScopedWorkingFolder in(work.path());
    work.Write("secret.jpg", "x");
    Configure([&](common::config::Config& c) { c.custom.goods_picture_dir = work.File("pics"); });
    // The path begins with the upload folder, but its .. leads out of it again. The whole add must
    // fail, not just the picture, so no goods row N1 may remain.
    const auto reply = Post(
        GoodsAdd,
        R"({"fields":[],"data":{"code":"N1","name":"n","size_group_id":"G1","avatar_url":"vantoq/files/../secret.jpg"}})");
    EXPECT_THAT(Msg(reply), HasSubstr("货品图片路径无效"));
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.Goods where Goods_No = 'N1'"), "0");  // rolled back
}

// Goes from refused changes to accepted ones. The bills inserted on the way stay for the rest of
// the test and make A1 goods in use, while A2 stays free to be renamed.
TEST_F(GoodsTsql, SetGuardsSizeGroupColoursAndRenames) {
    EXPECT_EQ(Msg(Post(GoodsSet, R"({"id":"NOPE","fields":["name"],"data":{"name":"x"}})")),
              "货品信息不存在");
    EXPECT_EQ(Msg(Post(GoodsSet, R"({"id":"A1","fields":["sizes"],"data":{"sizes":[]}})")), "尺码不能为空");

    // A purchase order line for A1 in colour 02. The request then sends colour 01 alone, which
    // would remove 02, and the message has to name that colour.
    Db().Exec(
        "insert into dbo.PurchaseGoods (PurchaseGoodsID, Purchase_ID, Goods_No) values ('P100001', 'P1', "
        "'A1')");
    Db().Exec("insert into dbo.PurchaseDetail (PurchaseGoodsID, ColorID) values ('P100001', '02')");
    EXPECT_EQ(Msg(Post(GoodsSet, R"({"id":"A1","fields":["colors"],"data":{"colors":[{"id":"01"}]}})")),
              "货品颜色[02]已经被采购单使用，不能删除。");
    // A delivery line is enough to fix the size group, because the quantities by size depend on
    // it.
    Db().Exec(
        "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No) values ('D100001', 'D1', "
        "'A1')");
    EXPECT_EQ(Msg(Post(GoodsSet, R"({"id":"A1","fields":["size_group_id"],"data":{"size_group_id":"G2"}})")),
              "货品已经被使用，不能修改尺码组");
    // The same group in other letter case or with blanks is no change.
    EXPECT_EQ(Post(GoodsSet, R"({"id":"A1","fields":["size_group_id"],"data":{"size_group_id":" g1 "}})")
                  .at("errcode")
                  .as_int64(),
              0);

    // Members are saved when fields names them. A null remark is accepted, and the price comes
    // back with the two decimals of its column.
    auto reply =
        Post(GoodsSet,
             R"({"id":"A2","fields":["unit_price","remark"],"data":{"unit_price":123.4,"remark":null}})");
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    EXPECT_EQ(Db().QueryScalar("select UnitPrice from dbo.Goods where Goods_No = 'A2'"), "123.40");
    // The row records the session's user as the one who changed it.
    EXPECT_EQ(Db().QueryScalar("select Modi_Operator from dbo.Goods where Goods_No = 'A2'"), "U1");

    // A colour row under the old number, to check that a rename takes the dependent rows along and
    // does not leave them under A2.
    Db().Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('A2', '05')");
    reply = Post(GoodsSet, R"({"id":"A2","fields":["code"],"data":{"code":"A3"}})");
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.GoodsColor where Goods_No = 'A3'"), "1");
    // The seed puts nothing in vantoq.goods, so this row under the new number comes from the save
    // itself.
    EXPECT_EQ(Db().QueryScalar("select count(*) from vantoq.goods where id = 'A3'"), "1");
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.Goods where Goods_No = 'A2'"), "0");
    // A goods that bills name keeps its number: their rows keep the one they were written with.
    EXPECT_EQ(Msg(Post(GoodsSet, R"({"id":"A1","fields":["code"],"data":{"code":"A9"}})")),
              "货品已经被使用，不能修改货号");
    // The first count shows that one of the two numbers exists and the second that it is A1, so no
    // copy was made under A9.
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.Goods where Goods_No in ('A1', 'A9')"), "1");
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.Goods where Goods_No = 'A1'"), "1");
}

TEST_F(GoodsTsql, DeleteGuardsUseAndLogsTheNumber) {
    // A number that names no goods deletes nothing, is logged and succeeds.
    EXPECT_EQ(Msg(Post(GoodsDel, R"({"id":"NOPE"})")), "");
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.SysLog where F1 = 'NOPE'"), "1");
    // Clears the entry for NOPE, so the final check can expect exactly one row.
    Db().Exec("delete from dbo.SysLog");
    // One delivery line puts A1 in use; A2 stays on no bill.
    Db().Exec(
        "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No) values ('D100001', 'D1', "
        "'A1')");
    EXPECT_EQ(Msg(Post(GoodsDel, R"({"id":"A1"})")), "货品已经被使用，不能被删除");
    // The empty text stands for no override. The guard must hold with it and with version 635
    // alike.
    for (const char* version : {"", "635"}) {
        common::dbutil::SetErpVersionForTest(
            std::string(version).empty() ? std::nullopt : std::optional<std::string>(version));
        EXPECT_EQ(Msg(Post(GoodsDel, R"({"id":"A1"})")), "货品已经被使用，不能被删除") << version;
    }
    // Takes the override off before the delete that is to succeed.
    common::dbutil::SetErpVersionForTest(std::nullopt);
    const auto reply = Post(GoodsDel, R"({"id":"A2"})");
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    const auto log = Db().Query("select UserNo, ModuleName, Action, F1 from dbo.SysLog");
    // One row in all also shows that the refused deletes of A1 wrote no log entry.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Text("ModuleName"), "货品档案");
    EXPECT_EQ(log[0].Text("Action"), "删除");
    EXPECT_EQ(log[0].Text("F1"), "A2");
    EXPECT_EQ(log[0].Text("UserNo"), "U1");
}

// Without the goods module's rule a save or delete is refused and the goods stay as they were.
TEST_F(GoodsTsql, EachWriteNeedsItsRight) {
    // Sums up the data a write would touch in one text: number of goods, lowest name, sum of
    // prices, number of colours and number of log rows. A change of A1's price from 100 to 1, for
    // example, would turn the sum of 600 into 501.
    const auto stored = [] {
        return Db().QueryScalar(
                       "select cast(count(*) as varchar(10)) + '|' + min(Goods_Name) + '|' + "
                       "cast(sum(UnitPrice) as varchar(20)) from dbo.Goods")
                   .value_or("?") +
               "/" + Db().QueryScalar("select count(*) from dbo.GoodsColor").value_or("?") + "/" +
               Db().QueryScalar("select count(*) from dbo.SysLog").value_or("?");
    };
    const std::string before = stored();
    // Each case pairs a handler with the one rule it needs and the message expected without it.
    struct Case {
        ReplyFunc handler;
        const char* rule;
        const char* body;
        const char* message;
    } cases[] = {
        {GoodsAdd, "add",
         R"({"fields":[],"data":{"code":"N1","name":"新款","size_group_id":"G1","brand_id":"B1",)"
         R"("colors":[{"id":"03"}],"sizes":[{"id":"Z1","group_id":"G1"}]}})",
         "没有新增权限"},
        {GoodsSet, "set",
         R"({"id":"A1","fields":["name","unit_price"],"data":{"name":"改名","unit_price":1}})",
         "没有修改权限"},
        {GoodsDel, "del", R"({"id":"A2"})", "没有删除权限"},
    };
    for (const Case& c : cases) {
        // Removes a single rule and leaves the others, so the refusal can be traced to that rule.
        // It is granted again at the end of the round, before the next case.
        Db().Exec("delete from vantoq.perm_role_detail where role_id = 'R1' and rule_id = ?", c.rule);
        EXPECT_EQ(Msg(Post(c.handler, c.body)), c.message) << c.body;
        EXPECT_EQ(stored(), before) << c.body;
        Grant(c.rule);
    }
}

TEST_F(GoodsTsql, PriceCheckReturnsTheDifferingLinesAndLogsThem) {
    // The check log goes to logs/ beside the program.
    fs::create_directories(zucommon::util::GetCurrentDirectory() + "/logs");
    // A discount of 0.5 on A2's tag price of 200 would give 100, so the expected 150 shows that
    // buprice is used and not discounted.
    Db().Exec("insert into dbo.Customer (Customer_ID, discount) values ('C1', 0.5)");
    // The later bill D2 has the higher price, so the last price of 100 and the lowest of 80 differ
    // and the test can tell which one was used.
    Db().Exec(
        "insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, Type, Posted) values "
        "('D1', 'C1', '2026-01-01', 1, 1), ('D2', 'C1', '2026-02-01', 1, 1)");
    Db().Exec(
        "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, UnitPrice) values "
        "('D100001', 'D1', 'A1', 80), ('D200001', 'D2', 'A1', 100)");
    // With both options on the lowest price wins, so the 80 sent for A1 agrees and A1 is not in
    // the reply.
    Option("sale_outbound_use_last_outprice", "true");
    Option("sale_outbound_use_min_outprice", "true");
    // Empty list: success at once.
    EXPECT_EQ(
        Post(CheckCustomerPricesList,
             R"({"app_id":"sale_outbound","customer_id":"C1","price_type":"x","prices":[]})", Guard::kOpen)
            .at("errcode")
            .as_int64(),
        0);
    const auto reply =
        Post(CheckCustomerPricesList,
             R"({"app_id":"sale_outbound","customer_id":"C1","price_type":" 补货 ","prices":[)"
             R"({"goods_id":"A1","price":80},{"goods_id":"A2","price":12.344},{"goods_id":"ZZ","price":1}]})",
             Guard::kOpen);
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    const auto& rows = reply.at("data").as_array();
    // A1 matches its lowest price 80 (and names the latest bill); A2 takes its buprice 150; ZZ is unknown.
    ASSERT_EQ(rows.size(), 2u) << reply;
    // The loop looks at the goods number, so the order of the two rows does not matter.
    for (const auto& row : rows) {
        if (row.at("goods_no").as_string() == "A2") {
            // The request sent 12.344, which the reply gives with two decimals.
            EXPECT_EQ(row.at("reqprice").to_number<double>(), 12.34);
            EXPECT_EQ(row.at("calcprice").to_number<double>(), 150);
        } else {
            EXPECT_EQ(row.at("goods_no").as_string(), "ZZ");
            // For unknown goods there is no price to compare with, so the line is returned as
            // differing with a null price.
            EXPECT_TRUE(row.at("calcprice").is_null());
        }
    }
    EXPECT_EQ(reply.at("extra").at("title").as_string(), "价格不一致，可以点击刷新价格后重试");
}

// Asks for the same goods and customer again while the options change, to show which source of the
// price wins.
TEST_F(GoodsTsql, SalePricesFollowTheLastAndLowestOutboundAndThePrecision) {
    Db().Exec("insert into dbo.Customer (Customer_ID, discount) values ('C1', 0.999)");
    // As the lower price is on the earlier bill, the last price is 100 and the lowest 80.
    Db().Exec(
        "insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, Type, Posted) values "
        "('D1', 'C1', '2026-01-01', 1, 1), ('D2', 'C1', '2026-02-01', 1, 1)");
    Db().Exec(
        "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, UnitPrice) values "
        "('D100001', 'D1', 'A1', 80), ('D200001', 'D2', 'A1', 100)");
    // Prices are to have no decimals. Together with a buprice of 70.9 this shows the direction of
    // rounding, since the nearest whole number would be 71.
    Db().Exec("insert into dbo.options (name, data) values ('BalancePriceDigit', '0')");
    Db().Exec("update dbo.Goods set buprice = 70.9 where Goods_No = 'A1'");
    const std::string body = R"({"id":"A1","extra":{"price_type":"sale_outbound","customer_id":"C1"}})";
    // Neither option: the batch price (buprice 70.9) and the batch tag price, rounded down at precision 0.
    auto g = Post(GoodsGet, body).at("data").as_object();
    EXPECT_EQ(g.at("price").to_number<double>(), 70);
    EXPECT_EQ(g.at("unit_price").to_number<double>(), 100);
    // The last and the lowest price are reported even with both options off; the options decide
    // just whether price takes them.
    EXPECT_EQ(g.at("last_outbound_price").to_number<double>(), 100);
    EXPECT_EQ(g.at("min_outbound_price").to_number<double>(), 80);
    // The customer already has outbound bills for A1, so this is not a first sale.
    EXPECT_FALSE(g.at("first_outbound").as_bool());
    Option("sale_outbound_use_last_outprice", "true");
    EXPECT_EQ(Post(GoodsGet, body).at("data").at("price").to_number<double>(), 100);
    // The option for the last price is still on, so this shows that the lowest goes before it.
    Option("sale_outbound_use_min_outprice", "true");
    EXPECT_EQ(Post(GoodsGet, body).at("data").at("price").to_number<double>(), 80);
    // A walk-in customer never takes the last price, but does take the lowest.
    Configure([](common::config::Config& c) { c.custom.sanke_ids = {"C1"}; });
    // The last price option stays on while the lowest is switched off. C1 now counts as a walk-in
    // customer, so price falls back to the batch price of 70 and not to 100.
    Option("sale_outbound_use_min_outprice", "false");
    EXPECT_EQ(Post(GoodsGet, body).at("data").at("price").to_number<double>(), 70);
}

TEST_F(GoodsTsql, PriceCheckWritesItsLogLine) {
    const std::string logs = zucommon::util::GetCurrentDirectory() + "/logs";
    fs::create_directories(logs);
    // Removes the logs of earlier runs, so the file found afterwards comes from this request and
    // holds one line.
    for (const auto& f : fs::directory_iterator(logs))
        if (f.path().filename().string().starts_with("checkprice_order_")) fs::remove(f.path());
    const auto reply =
        Post(CheckCustomerPricesList,
             R"({"app_id":"order","bill_id":"O1","customer_id":"C1","price_type":"x","prices":[)"
             R"({"goods_id":"A1","price":100}]})",
             Guard::kOpen);
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << reply;
    EXPECT_TRUE(reply.at("data").as_array().empty());  // an order reads the tag price, 100
    // Without a differing line there is no title to show, so extra stays empty.
    EXPECT_TRUE(reply.at("extra").as_object().empty());
    std::string text;
    // The file name is searched by its prefix, which contains the app_id of the request.
    for (const auto& f : fs::directory_iterator(logs))
        if (f.path().filename().string().starts_with("checkprice_order_"))
            text = testsupport::FileContent(f.path());
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(text.ends_with("\r\n"));
    // The parser accepts the line break at the end but would throw on a second JSON line, so this
    // also checks that one line was written.
    const auto line = boost::json::parse(text).as_object();
    EXPECT_EQ(line.at("id").as_string(), "O1");
    EXPECT_TRUE(line.at("resData").as_array().empty());
    // A slash in app_id makes the log name point into a folder, and the log cannot be opened. The
    // caller gets that failure as a message that begins with open.
    EXPECT_EQ(Msg(Post(CheckCustomerPricesList,
                       R"({"app_id":"a/b","customer_id":"C1","price_type":"x","prices":[{"goods_id":"A1"}]})",
                       Guard::kOpen))
                  .rfind("open ", 0),
              0u);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::goods
