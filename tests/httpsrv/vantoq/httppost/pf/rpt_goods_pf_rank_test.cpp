// The goods wholesale ranking: its card and footer by the cost and supplier rights, the first page's
// two fixed columns and totals, the goods entry period and the goods number in every row.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_goods_pf_rank.h"
#include "support/handler_fixture.h"
#include "zucommon/model/bind.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

using ::common::dbutil::Rows;
using testing::HasSubstr;
using testing::Not;

// Checks three handlers behind the goods wholesale ranking: the page description, the list and the
// filter form. The page test builds the expected card by joining the string pieces below and
// compares it exactly, so key order and spacing matter as much as content. The list test feeds
// scripted answers to a fake database, then inspects both the reply and the recorded procedure
// call. The form test reads the reply for a user without the supplier right and for one with it.
// All tests share a fixture that pins the ERP version around each of them.
constexpr const char* kHead =
    R"({"widget":"Padding","padding":{"all":10.0},"child":{"widget":"Column","crossAxisAlignment":"start","children":[)"
    R"({"widget":"Row","children":[{"widget":"IndexWidget","index":"{{ rptid }}","width":40.0},{"widget":"SizedBox",)"
    R"("width":8.0},{"widget":"Expanded","child":{"widget":"AutoSizeText","maxLines":2,"text":"[{{ goods_code }}] )"
    R"({{ goods_name }}","style":{"fontWeight":"bold"}}}]},{"widget":"Divider","thickness":0.3},{"widget":"Row",)"
    R"("children":[{"widget":"AvatarImage","width":80.0,"height":80.0,"imgUrl":"{{ avatar_url }}"},{"widget":)"
    R"("SizedBox","width":8.0},{"widget":"Expanded","child":{"widget":"Column","crossAxisAlignment":"start",)"
    R"("children":[{"widget":"Text","text":"平均售价: {{ avg_price }}","style":{"fontWeight":"bold","fontSize":13}},)"
    R"({"widget":"Text","text":"品牌: {{ brand }}","style":{"fontSize":12.5}},{"widget":"Text","text":)"
    R"("类别: {{ category }}","style":{"fontSize":12.5}},{"widget":"Text","text":"助记码: {{ mnemonic_code }}",)"
    R"("style":{"fontSize":12.5}},{"widget":"Text","text":"厂商货号: {{ csgoods_code }}","style":{"fontSize":12.5}}]}}]},)"
    R"({"widget":"Divider","thickness":0.3},)";
// Present in the card only with the supplier right. Like every middle piece it ends in a comma,
// because another child follows in the same children list.
constexpr const char* kSupplier = R"({"widget":"Text","text":"供应商: {{ supplier_abbrev }}"},)";
constexpr const char* kFigures =
    R"({"widget":"Row","children":[{"widget":"Expanded","child":{"widget":"Text","text":"销售数量: {{ sales_quantity }}"}},)"
    R"({"widget":"Expanded","child":{"widget":"Text","text":"销售金额: {{ sales_amount }}"}}]},{"widget":"Row",)"
    R"("children":[{"widget":"Expanded","child":{"widget":"Text","text":"标准金额: {{ unit_amount }}"}},{"widget":)"
    R"("Expanded","child":{"widget":"Text","text":"平均折扣: {{ avg_discount }}"}}]},{"widget":"Row","children":[)"
    R"({"widget":"Expanded","child":{"widget":"Text","text":"标准进价: {{ cost_price }}"}},{"widget":"Expanded",)"
    R"("child":{"widget":"Text","text":"标准售价: {{ unit_price }}"}}]},)";
// Left out of the card when show_cost is denied; the matching gross_profit entry then leaves the
// footer too.
constexpr const char* kProfit =
    R"({"widget":"Row","children":[{"widget":"Expanded","child":{"widget":"Text","text":"毛利金额: {{ gross_profit }}"}},)"
    R"({"widget":"Expanded","child":{"widget":"Text","text":"毛利率: {{ gross_margin }}"}}]},)";
// Closes the column and the padding that kHead opened, so the pieces form complete JSON only when
// joined from kHead through to kTail.
constexpr const char* kTail =
    R"({"widget":"Row","children":[{"widget":"Expanded","child":{"widget":"Text","text":"上市天数: {{ put_days }}"}},)"
    R"({"widget":"Expanded","child":{"widget":"AutoSizeText","text":"上市日期: {{ put_date }}"}}]},{"widget":"Text",)"
    R"("text":"货品录入日期: {{ goods_created_at }}"},{"widget":"Divider","thickness":0.3},{"widget":"Row",)"
    R"("mainAxisAlignment":"spaceAround","children":[{"widget":"TextButton","child":{"widget":"Text","text":"库存详情"},)"
    R"("onPressed":{"actionName":"routeToNamed","actionParams":{"pageName":"rpt_pfgoods_overview_detail","arguments":)"
    R"({"id":"{{id}}"}}}},{"widget":"TextButton","child":{"widget":"Text","text":"采购详情"},"onPressed":{"actionName":)"
    R"("NavToPurchase","actionParams":{"id":"{{ id }}","name":"{{ goods_name }}"}}}]}]}})";

// Builds one footer figure as two sibling Text widgets, a caption and a value. Entry("销售数量",
// "sales_quantity") gives the text "销售数量:" followed by the placeholder "{{sales_quantity}}",
// without the inner spaces that the card's placeholders have. The result has no enclosing
// brackets, so the caller must place it inside a children list.
std::string Entry(const char* title, const char* id) {
    return std::string(R"({"widget":"Text","text":")") + title + R"(:"},{"widget":"Text","text":"{{)" + id +
           R"(}}","style":{"color":"primary","fontSize":18.0}})";
}

// Holds the version override for the length of one test. It is set after the base set-up and
// cleared before the base tear-down, so a later test does not inherit "820".
class RptGoodsPfRankTest : public testsupport::HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        ::common::dbutil::SetErpVersionForTest(std::string("820"));
    }
    void TearDown() override {
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTest::TearDown();
    }
};

// Covers how the two rights act on separate parts: the supplier right changes the card alone,
// while the cost right changes both card and footer. That is why the first and third cases expect
// the same footer.
TEST_F(RptGoodsPfRankTest, TheCardAndFooterFollowTheCostAndSupplierRights) {
    // An empty box takes the place of a withheld row. It carries the same trailing comma, so the
    // children list stays valid and the other rows keep their positions.
    const std::string sized = R"({"widget":"SizedBox"},)";
    // Starts and ends with a comma, so it may stand only between two entries, never before the
    // first or after the last.
    const std::string sep = R"(,{"widget":"SizedBox","width":10},)";
    struct Case {
        bool cost, supplier;
        std::string card, footer;
    } cases[] = {
        {true, true, std::string(kHead) + kSupplier + kFigures + kProfit + kTail,
         Entry("销售数量", "sales_quantity") + sep + Entry("销售金额", "sales_amount") + sep +
             Entry("标准金额", "unit_amount") + sep + Entry("毛利金额", "gross_profit")},
        {false, true, std::string(kHead) + kSupplier + kFigures + sized + kTail,
         Entry("销售数量", "sales_quantity") + sep + Entry("销售金额", "sales_amount") + sep +
             Entry("标准金额", "unit_amount")},
        {true, false, std::string(kHead) + sized + kFigures + kProfit + kTail,
         Entry("销售数量", "sales_quantity") + sep + Entry("销售金额", "sales_amount") + sep +
             Entry("标准金额", "unit_amount") + sep + Entry("毛利金额", "gross_profit")},
    };
    for (const auto& c : cases) {
        // Names the failing case by its two flags; "01" means the cost right denied and the
        // supplier right granted.
        SCOPED_TRACE(std::to_string(c.cost) + std::to_string(c.supplier));
        auto& user = LogIn("U1");
        // Both rights are set explicitly in each round, so no case leans on a default or on what
        // the previous round left for U1.
        c.cost ? user.Grant("rpt_goods_pf_rank", "show_cost") : user.Deny("rpt_goods_pf_rank", "show_cost");
        c.supplier ? user.Grant("rpt_goods_pf_rank", "show_supplier")
                   : user.Deny("rpt_goods_pf_rank", "show_supplier");
        const auto a = Post(RptGoodsPfRankUIGet, "");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        const auto data = zucommon::model::ParseRequestBody(a.body).at("data").as_object();
        EXPECT_EQ(std::string(data.at("itemWidget").as_string()), c.card);
        // The cases hold just the entries; the enclosing Row is added here once for all of them.
        EXPECT_EQ(std::string(data.at("extraFooterWidget").as_string()),
                  R"({"widget":"Row","children":[)" + c.footer + "]}");
        EXPECT_EQ(data.at("itemnontap"), true);
        EXPECT_EQ(data.at("cache"), true);
        // The keys must be absent altogether; a null value under either name would fail as well.
        EXPECT_FALSE(data.contains("orderby"));
        EXPECT_FALSE(data.contains("footerWidget"));
    }
    // An administrator gets the full card although neither right is granted here.
    LogIn("A").Admin();
    EXPECT_EQ(std::string(zucommon::model::ParseRequestBody(Post(RptGoodsPfRankUIGet, "").body)
                              .at("data")
                              .at("itemWidget")
                              .as_string()),
              std::string(kHead) + kSupplier + kFigures + kProfit + kTail);
}

// Follows a new run whose procedure yields no rows, from the clean-up statements to the drop of
// its table, and then a second request that asks for no columns.
TEST_F(RptGoodsPfRankTest, TheFirstPageHasTwoFixedColumnsAndTheSumsOfTheRun) {
    LogIn("U1").Admin();
    db().On(R"(p_clearrptdata)").Affected(0);
    db().On(R"(^delete from dbo\.rpttable)").Affected(1);
    // The registered owner is U1, the same user who is logged in above.
    db().On(R"(^select r\.cuserid)").Return(Rows({{"cuserid", "varchar"}, {"rptcount", "int"}}).Add("U1", 0));
    // Only the columns are declared and no row is added, which makes the run empty.
    db().On(R"(^exec dbo\.p_rpt_goods_pf_rank_list )").Return(Rows({{"rptid", "int"}, {"id", "varchar"}}));
    db().On(R"(^select count\(\*\) from kxrpt\.r)").Return(Rows({{"", "int"}}).Add(0));
    db().On(R"(^update dbo\.rpttable)").Affected(1);
    // SQL's sum over no rows is a single row holding null, so the fake answers that way, not with
    // an empty result.
    db().On(R"(^select sum\()")
        .Return(Rows({{"sales_quantity", "int"}}).Add(::common::dbutil::Value(nullptr)));
    db().On(R"(^drop table kxrpt\.r)").Affected(0);
    // Asks for one known output column and one that is not offered, plus an entry period, so that
    // the arguments of the procedure call can be checked below.
    const auto a = Post(RptGoodsPfRankList,
                        R"({"filter":{"max_count":50,"order_rule":"qty_up","goods_input_date_range":)"
                        R"({"dtype":9,"start":"2026-01-01","end":"2026-06-30"}},)"
                        R"("extra":{"outitems":["sales_quantity","cost_amount"]}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // Picks the procedure call out of everything recorded. If it was never sent, exec keeps its
    // empty text and the substring checks below fail.
    testsupport::FakeStatement exec;
    for (const auto& st : db().Statements())
        if (st.sql.starts_with("exec dbo.p_rpt_goods_pf_rank_list")) exec = st;
    EXPECT_THAT(exec.sql, HasSubstr("@order_rule = ?,@max_count = ?"));
    EXPECT_THAT(exec.sql, HasSubstr("@goods_input_date_begin = ?"));
    std::vector<std::string> texts;
    // Arguments are compared as text and without regard to position, so a new parameter in the
    // call does not break these checks.
    for (const auto& v : exec.args)
        texts.push_back(v.text());
    // cost_amount is no default column, so it is no output item.
    EXPECT_THAT(texts, testing::Contains(std::string(R"(a."sales_quantity",a.goods_code)")));
    EXPECT_THAT(texts, testing::IsSupersetOf({std::string("2026-01-01"), std::string("2026-06-30")}));
    // A run without rows still totals; no rptcount inside.
    EXPECT_THAT(a.body, HasSubstr(R"("showSn":true,"fixedLeftColumns":2,"fixedLeftColumnsSm":2,)"
                                  R"("total":{"sales_quantity":null}})"));
    EXPECT_THAT(a.body, HasSubstr(R"("allowSorting":false)"));
    db().ClearRecords();
    // Declares no answers of its own and relies on those given above. Without columns the reply
    // still has to carry allowSorting, but not the fixed column counts, which belong to the column
    // description.
    const auto bare = Post(RptGoodsPfRankList, R"({"nocolumns":true})");
    ASSERT_EQ(bare.errcode(), 0) << bare.body;
    EXPECT_THAT(bare.body, HasSubstr(R"("allowSorting":false)"));
    EXPECT_THAT(bare.body, Not(HasSubstr("fixedLeftColumns")));
}

// The form is read twice under different users, since the supplier selector is the part that
// depends on a right.
TEST_F(RptGoodsPfRankTest, TheFormOffersItsRulesAndTheSupplierSelectorWithItsRight) {
    LogIn("U1").Deny("rpt_goods_pf_rank", "show_supplier");
    const auto a = Post(RptGoodsPfRankFilterGet, "");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_THAT(a.body,
                HasSubstr(R"({"id":"date_range","type":"MySelectDateRangeField","label":"单据日期",)"));
    // The entry period's preset is the number 10, whereas the option list checked next has the
    // string "10"; the two are not interchangeable in an exact match.
    EXPECT_THAT(a.body, HasSubstr(R"("label":"货品录入日期","clearable":false,"read_only":false,)"
                                  R"("hide_when_select":false,"value":10})"));
    EXPECT_THAT(a.body, HasSubstr(R"({"id":"-1","name":"所有"}],"value":"10"})"));
    EXPECT_THAT(a.body, HasSubstr(R"("id":"regions","name":"区域")"));
    // Looks for the bare word, so the selector may not appear in any shape, not even as an empty
    // entry.
    EXPECT_THAT(a.body, Not(HasSubstr("suppliers")));
    LogIn("U2").Grant("rpt_goods_pf_rank", "show_supplier");
    EXPECT_THAT(Post(RptGoodsPfRankFilterGet, "").body, HasSubstr(R"("id":"suppliers","name":"供应商")"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::pf
