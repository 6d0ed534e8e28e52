// Retail income on the T-SQL engine: rows grouped by the chosen groupings, costs only through the
// app the report is opened from, the supplier choice only with its right, the user's shop rights.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/vantoq/httppost/retail/post_rpt_retail_income_v2.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using testing::ElementsAre;

// Seeds one small set of bills, goods and user rights for each test and logs in two users who
// differ on purpose: U1 sees both shops and holds the cost and supplier rights, U2 sees only C2
// and holds neither. The tests post to the report, UI and filter handlers as one or the other.
// Rows and Columns flatten the answers into strings, so the expected figures can be worked out by
// hand from the inserts in SetUp.
class RptRetailIncomeTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so this one
        // must check for it. Without the return the inserts would still run against a database
        // that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        // The second list holds the tables that the inserts below address through App(), the first
        // those addressed under dbo. A table that a test depends on belongs here, or rows left
        // from another test would change the sums.
        EmptyTables({"Check", "CheckGoods", "CheckDetail", "CheckL", "CheckLGoods", "CheckLDetail",
                     "Customer", "Goods", "Plan", "Supply", "RightCust", "RightBrand", "[Right]"},
                    {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "app_tree", "rpttable"});
        // Right, Check and Plan are reserved words in T-SQL, hence the brackets. The N prefix
        // keeps the Chinese text as Unicode whatever code page the database uses.
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 0), ('U2', 0)");
        Exec("insert into " + App("perm_role") + " (id, name, state) values ('R1', 'r1', 1)");
        // Only U1 gets a role. U2 stays without one, which is what the tests on hidden costs and
        // suppliers rely on.
        Exec("insert into " + App("ztuser_role") + " (user_id, role_id) values ('U1', 'R1')");
        Exec("insert into " + App("perm_role_detail") +
             " (role_id, perm_id, rule_id) values ('R1', 'rpt_retail_income_v2', 'show_cost'), "
             "('R1', 'rpt_retail_income_v2', 'show_supplier')");
        // The app row ties the id app_income to the permission rpt_retail_income_v2, the same
        // perm_id under which the role details above grant show_cost and show_supplier. A request
        // reaches the cost right by naming this app.
        Exec("insert into " + App("app_tree") +
             " (id, name, perm_id, parent_path, app_type, order_index) values "
             "('app_income', N'零售收入', 'rpt_retail_income_v2', '0', 1, 1)");
        // The value 全部 (all) opens all shops to U1, while U2 is tied to C2. Both users get all
        // brands in the next insert, so differences between their rows come from the shop right
        // alone.
        Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'C2')");
        Exec("insert into dbo.RightBrand (UserNo, Brand) values ('U1', N'全部'), ('U2', N'全部')");
        Exec(
            "insert into dbo.Customer (Customer_ID, abbrev, Mathod) values ('C1', N'一店', N'自营'), "
            "('C2', N'二店', N'加盟')");
        Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, [Year], Season, Brand, UnitPrice, Supply_No) "
            "values "
            "('G1', N'衬衫', '2024', N'春', 'B1', 100, 'S1'), ('G2', N'裤子', '2023', N'夏', 'B2', 50, "
            "'S1')");
        // G2 has no Plan row on purpose: its cost must come out as null, while G1 costs 40 a
        // piece.
        Exec("insert into dbo.[Plan] (Goods_No, MachiningPrice) values ('G1', 40)");
        // K1 is the one bill here that March should count. K3 is posted but falls on April 1, and
        // K4 lies in March but is not posted; their 5 and 9 pieces would show at once in the
        // quantities if either filter failed.
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted) values "
            "('K1', 'C1', '2024-03-02', 1), ('K3', 'C1', '2024-04-01', 1), ('K4', 'C1', '2024-03-03', 0)");
        // K2 sits in CheckL, so the report has to read both bill tables. Its time of 18:00 on
        // March 31 checks that the end date covers the whole day; a comparison with midnight would
        // lose the bill.
        Exec(
            "insert into dbo.CheckL (CheckID, Customer_ID, CheckDate, Posted) values ('K2', 'C2', "
            "'2024-03-31 "
            "18:00', 1)");
        // K1 brings G1 2 x 85 = 170 and G2 1 x 50 = 50. With K2's single G1 at 70, March comes to
        // 4 pieces and 290.
        Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('K1-1', 'K1', 'G1', 2, 85), ('K1-2', 'K1', 'G2', 1, 50), ('K3-1', 'K3', 'G1', 5, 80), "
            "('K4-1', 'K4', 'G1', 9, 80)");
        Exec(
            "insert into dbo.CheckLGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('K2-1', 'K2', 'G1', 1, 70)");
        admin_ = LogIn("U1");
        other_ = LogIn("U2");
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    // Turns each row into its chosen values joined by "|", in the order of keys. Strings go in
    // bare and other values as JSON, so a null reads "null", and the number 1 looks the same as
    // the string "1". A key missing from a row makes at() throw, so the test fails instead of
    // comparing a blank.
    static std::vector<std::string> Rows(const Answer& a, std::vector<const char*> keys) {
        std::vector<std::string> out;
        for (const auto& row : a.data().as_array()) {
            std::string line;
            for (size_t i = 0; i < keys.size(); ++i) {
                const auto& v = row.at(keys[i]);
                line += (i == 0 ? "" : "|") +
                        (v.is_string() ? std::string(v.as_string()) : zucommon::util::ToJson(v));
            }
            out.push_back(line);
        }
        return out;
    }
    // Joins the field names of extra.columns in the order the answer gives them, so a comparison
    // pins the order as well as the presence of columns.
    static std::string Columns(const Answer& a) {
        std::string out;
        for (const auto& c : a.extra().at("columns").as_array())
            out += (out.empty() ? "" : ",") + std::string(c.at("field").as_string());
        return out;
    }
    std::string admin_, other_;
};

// This is a fragment, not a full JSON body: each test puts its own keys and a comma before it and
// the braces around it.
constexpr const char* kMarchDates = R"("filter":{"date_begin":"2024-03-01","date_end":"2024-03-31"})";

TEST_F(RptRetailIncomeTsql, GroupsByTheChoicesWithCostsThroughTheApp) {
    // The app is named "income" here though its row is app_income; the prefix is optional in a
    // request. U1 has the cost right, so naming the app is what brings in the three cost columns.
    const auto a = Post(
        RptRetailIncomeV2List,
        std::string(R"({"app_id":"income","extra":{"outitems":["year","goods"]},)") + kMarchDates + "}", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // The columns follow the request, year before goods. The rows below do not go by year, or G2
    // of 2023 would come first. G1 sells 3 pieces for 170 + 70 = 240 against a list value of 300,
    // a discount of 0.8; its cost is 3 x 40 = 120, leaving a profit of 120 and a margin of 50.
    // G2's null cost counts as nothing in the profit, so the margin is 100.
    EXPECT_EQ(
        Columns(a),
        "year,goods_id,avatar_url,goods_name,qty,amount,unit_amount,avg_discount,cost_amount,gross_profit,"
        "gross_margin");
    // Grouping columns in the fixed order: goods before year.
    EXPECT_THAT(Rows(a, {"goods_id", "year", "qty", "amount", "unit_amount", "avg_discount", "cost_amount",
                         "gross_profit", "gross_margin"}),
                ElementsAre("G1|2024|3|240|300|0.8|120|120|50", "G2|2023|1|50|50|1|null|50|100"));
    // The totals carry sums and the profit but no discount or margin, as those cannot be added up
    // over rows. The comparison is on the JSON text, so the order of keys matters too.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")),
              R"({"amount":290,"cost_amount":120,"gross_profit":170,"qty":4,"unit_amount":350})");
    EXPECT_EQ(a.extra().at("allowSorting"), false);
    // Sorting by a column the run has.
    const auto desc =
        Post(RptRetailIncomeV2List,
             std::string(R"({"extra":{"outitems":["goods"]},"orderby":[{"field":"qty","order":-1}],)") +
                 kMarchDates + "}",
             admin_);
    // Descending quantity gives the same order as goods number here, G1 with 3 before G2 with 1.
    EXPECT_THAT(Rows(desc, {"goods_id", "qty"}), ElementsAre("G1|3", "G2|1"));
    // No app_id was sent, so the cost columns are gone even for U1, who holds the right to them.
    EXPECT_EQ(Columns(desc), "goods_id,avatar_url,goods_name,qty,amount,unit_amount,avg_discount");
}

TEST_F(RptRetailIncomeTsql, OneRowWithoutGroupingLimitedByShopRights) {
    const auto a = Post(RptRetailIncomeV2List, std::string("{") + kMarchDates + "}", other_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // U2 sees only K2 of shop C2: one piece at 70 against a list price of 100. With no grouping
    // asked for, the row holds measures alone.
    EXPECT_THAT(Rows(a, {"qty", "amount", "unit_amount", "avg_discount"}), ElementsAre("1|70|100|0.7"));
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")), R"({"amount":70,"qty":1,"unit_amount":100})");
    // The supplier choice needs its right; the app's cost right is U1's only.
    const auto b = Post(
        RptRetailIncomeV2List,
        std::string(R"({"app_id":"app_income","extra":{"outitems":["supplier","shop"]},)") + kMarchDates + "}",
        other_);
    // The supplier choice is dropped without an error and the shop grouping still applies. Naming
    // the app does not help U2 to the cost columns either.
    EXPECT_EQ(Columns(b), "shop_id,shop_abbrev,qty,amount,unit_amount,avg_discount");
    const auto c = Post(RptRetailIncomeV2List,
                        std::string(R"({"extra":{"outitems":["supplier"]},)") + kMarchDates + "}", admin_);
    // U1 may group by supplier even without naming the app, unlike the costs. Both goods belong to
    // S1, so 3 + 1 = 4 pieces fall into one row.
    EXPECT_THAT(Rows(c, {"supplier_id", "qty"}), ElementsAre("S1|4"));
}

// `extra.outitems` that is no list groups by nothing, and members that name no choice are skipped:
// the report still answers with its measures, as every report list reads its output items.
TEST_F(RptRetailIncomeTsql, OutItemsThatNameNoChoiceGroupByNothing) {
    // Each item is spliced into the body as raw JSON. The bare string "year" is among them on
    // purpose: a valid choice outside a list must not group either.
    for (const char* items : {"true", "7", R"("year")", "{}", R"({"a":1})", "[true]", "[[1]]", "[{}]"}) {
        const auto a =
            Post(RptRetailIncomeV2List,
                 std::string(R"({"extra":{"outitems":)") + items + "}," + kMarchDates + "}", admin_);
        ASSERT_EQ(a.errcode(), 0) << items << ": " << a.body;
        EXPECT_EQ(Columns(a), "qty,amount,unit_amount,avg_discount") << items;
        EXPECT_THAT(Rows(a, {"qty", "amount"}), ElementsAre("4|290")) << items;
    }
    // The one usable member keeps its effect among the skipped ones. G2 gives 2023 one piece and
    // G1 gives 2024 three.
    const auto mixed =
        Post(RptRetailIncomeV2List,
             std::string(R"({"extra":{"outitems":[1,"year",null,{}]},)") + kMarchDates + "}", admin_);
    ASSERT_EQ(mixed.errcode(), 0) << mixed.body;
    EXPECT_THAT(Rows(mixed, {"year", "qty"}), ElementsAre("2023|1", "2024|3"));
}

TEST_F(RptRetailIncomeTsql, AnUnknownAppIsRefused) {
    // Both spellings end in the same message with app_nope, so the prefix is added when missing
    // and not doubled when present.
    EXPECT_EQ(Post(RptRetailIncomeV2List, R"({"app_id":"nope"})", admin_).errmsg(), "找不到权限ID，app_nope");
    EXPECT_EQ(Post(RptRetailIncomeV2List, R"({"app_id":"app_nope"})", admin_).errmsg(),
              "找不到权限ID，app_nope");
}

TEST_F(RptRetailIncomeTsql, OutputOffersTheGroupings) {
    // An empty body is enough here. U2's list ends with the shop; U1's, checked below, has the
    // supplier after it.
    EXPECT_EQ(
        Post(RptRetailIncomeV2Output, "", other_).body,
        R"({"data":{"datas":[{"id":"year","name":"年份"},{"id":"season","name":"季节"},)"
        R"({"id":"brand","name":"品牌"},{"id":"category","name":"类别"},{"id":"category2","name":"二级类别"},)"
        R"({"id":"goods","name":"货号"},{"id":"shop","name":"店铺"}],"default":["year","season"],"cache":true},)"
        R"("errcode":0})");
    EXPECT_THAT(Post(RptRetailIncomeV2Output, "", admin_).body,
                testing::HasSubstr(R"({"id":"shop","name":"店铺"},{"id":"supplier","name":"供应商"}])"));
}

TEST_F(RptRetailIncomeTsql, UiCardAndFooterFollowTheChoicesAndCosts) {
    // The UI handlers take their choices from the query string, where %2C is an encoded comma. No
    // app is named, so the card must carry no cost lines.
    const auto plain = Post(RptRetailIncomeUIV2Get, "", other_, "/vantoq/x?outitems=shop%2Cyear%2Cgoods");
    ASSERT_EQ(plain.errcode(), 0) << plain.body;
    const auto& d = plain.data().as_object();
    // itemWidget is a string that itself holds JSON. The first choice shares its row with the
    // index, the others pair up two to a row, and the four measures follow in pairs. A shop shows
    // two fields in one text, its id and its short name.
    EXPECT_EQ(
        d.at("itemWidget").as_string(),
        R"({"widget":"Padding","padding":{"all":10.0},"child":{"widget":"Column","children":[)"
        R"({"widget":"Row","mainAxisAlignment":"spaceBetween","children":[{"widget":"Text","text":"店铺:{{ shop_id }} {{ shop_abbrev }}"},)"
        R"({"widget":"IndexWidget","index":"{{ ordidx }}"}]},)"
        R"({"widget":"Row","mainAxisAlignment":"spaceBetween","children":[{"widget":"Text","text":"年份:{{ year }}"},)"
        R"({"widget":"Text","text":"货号:{{ goods_id }}"}]},)"
        R"({"widget":"Row","mainAxisAlignment":"spaceBetween","children":[{"widget":"Text","text":"数量:{{ qty }}"},)"
        R"({"widget":"Text","text":"生意额:{{ amount }}"}]},)"
        R"({"widget":"Row","mainAxisAlignment":"spaceBetween","children":[{"widget":"Text","text":"吊牌额:{{ unit_amount }}"},)"
        R"({"widget":"Text","text":"平均折扣:{{ avg_discount }}"}]}]}})");
    EXPECT_EQ(d.at("cache"), false);
    EXPECT_EQ(d.at("orderby").as_array().size(), 9u);
    // With the app named, U1's card and footer gain the cost figures. Only the parts that depend
    // on costs are compared, not the whole layout.
    const auto costs = Post(RptRetailIncomeUIV2Get, "", admin_, "/vantoq/x?outitems=goods&app_id=app_income");
    EXPECT_THAT(
        std::string(costs.data().at("extraFooterWidget").as_string()),
        testing::HasSubstr(R"({"widget":"Text","text":"毛利:"},{"widget":"Text","text":"{{gross_profit}}",)"
                           R"("style":{"color":"primary","fontSize":18.0}}]})"));
    EXPECT_THAT(std::string(costs.data().at("itemWidget").as_string()),
                testing::HasSubstr(R"("毛利率:{{ gross_margin }}%")"));
    // The filter groups come in their own order, years before shops, although the request names
    // the shop first. The supplier brings no group for U2.
    const auto filter =
        Post(RptRetailIncomeFilterV2Get, "", other_, "/vantoq/x?outitems=supplier%2Cshop%2Cyear");
    std::string ids;
    for (const auto& w : filter.data().at("datas").as_array())
        ids += std::string(w.at("id").as_string()) + ",";
    EXPECT_EQ(ids, "base,years,shops,");
}

// Needs no database, hence the plain TEST. Goods name, picture and measures drop out, and what is
// left is joined with "-$-", which also stands at both ends. Without a grouping column the result
// is an empty string, not a lone separator.
TEST(RetailIncomeGroupFields, KeysOfTheGroupingColumns) {
    EXPECT_EQ(RetailIncomeGroupFields({"goods_id", "avatar_url", "goods_name", "year", "qty", "cost_amount"}),
              "-$-goods_id-$-year-$-");
    EXPECT_EQ(RetailIncomeGroupFields({"qty", "amount"}), "");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail
