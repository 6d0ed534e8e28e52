// The return notice and the combined wholesale lists on the T-SQL engine: the handlers run
// through the session guard against the stand-in ERP with the real installer applied.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "httpsrv/vantoq/httppost/post_customer_return_notice.h"
#include "httpsrv/vantoq/httppost/post_wholesale_bill.h"
#include "httpsrv/vantoq/route.h"
#include "support/handler_tsql_fixture.h"
#include "support/list_pages.h"
#include "support/temp_folder.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace {

namespace hp = httpsrv::vantoq::httppost;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// A bare JSON member without its braces, so a test puts it last in a data object and closes the
// braces itself. It holds 2 pieces of S and 1 of M at 50, which gives the 3 pieces and the 150
// that the notice checks expect.
constexpr const char* kLines =
    R"("detail":[{"goods_id":"G1","price":50,"detail":[{"color_id":"01","size_id":"S","quantity":2},)"
    R"({"color_id":"01","size_id":"M","quantity":1}]}])";

// The tests share one set of master rows and leave their bills in the database, so they keep apart
// by customer: notices belong to C1, the combined lists to C2 and the paging of the wholesale
// lists to C3. A new test that adds bills to C2 or C3 changes the exact row counts and totals
// checked here.
class BillFlowTsql : public testsupport::HandlerTsqlTest {
protected:
    // The base setup has to run first because it provides the database. When it skips or fails,
    // this returns before seeding and leaves seeded_ false, so a later test still seeds.
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        if (!seeded_) Seed();
        seeded_ = true;
    }

    // Runs once for the whole suite. A second run would insert the same master rows again.
    static void Seed() {
        auto& db = Db();
        db.Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'鲍勃')");
        // U1 is the administrator and U2 is not. The list tests post the same filter as both users
        // and compare which money keys come back.
        db.Exec("insert into vantoq.ztuser (id, isadmin) values ('U1', 1), ('U2', 0)");
        db.Exec("insert into dbo.Warehouse (Warehouse_No, Warehouse_Na) values ('W1', N'总仓')");
        // The 30 of C1 is the number of days that the return cycle refusal names later. C2 has 0.
        db.Exec(
            "insert into dbo.Customer (Customer_ID, Customer_Na, abbrev, Mathod, BuExchangeCyc) values "
            "('C1', N'一店', N'一', N'批发', 30), ('C2', N'二店', N'二', N'批发', 0)");
        // FieldName ties a size to its quantity column in the detail tables: S is kept in S1, M in
        // S2 and L in S3. The tests that insert detail rows by SQL rely on this mapping.
        db.Exec(
            "insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values "
            "('SC', 'S', 'S1', 1), ('SC', 'M', 'S2', 2), ('SC', 'L', 'S3', 3)");
        // The list price of 100 differs from the 50 on the notice lines, so an amount of 150 for 3
        // pieces shows that the price of the line was used; the list price would give 300.
        db.Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, Size_Class, UnitPrice, category) values "
            "('G1', N'衬衫', 'SC', 100, N'上衣')");
        db.Exec("insert into dbo.DictColor (ColorID, Color) values ('01', N'红')");
        db.Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', '01')");
    }

    // Posts `body` to `handler` as user `user` with a session.
    static JsonObject Post(httpsrv::vantoq::ReplyFunc handler, const std::string& body,
                           const std::string& user = "U1") {
        // The base call is named in full because this Post hides the base class's one. A session
        // is opened for each request, so the user can change from call to call, and just the JSON
        // envelope of the reply is handed back.
        return HandlerTsqlTest::Post(handler, body, LogIn(user)).envelope;
    }
    // Gives an empty string when the message is missing or not a text. A refusal check then fails
    // plainly if the request succeeded, and the result can be streamed into an assertion without a
    // test for null.
    static std::string Errmsg(const JsonObject& reply) {
        const Json* m = reply.if_contains("errmsg");
        return m && m->is_string() ? std::string(m->as_string()) : std::string();
    }
    // Reads the first value of a query as text, not just counts. A query without a value gives
    // "?", which matches none of the expected results.
    static std::string Count(const std::string& sql) { return Db().QueryScalar(sql).value_or("?"); }
    // The option is stored as the text 1 or 0 and stays in the shared database after the test, so
    // a notice test sets it before its first save. An update changes nothing if the row is
    // missing, so the option row has to exist already.
    static void SetCycleCheck(bool on) {
        Db().Exec(
            "update vantoq.option_setting set content = ? where id = "
            "'customer_return_notice_check_return_cycle'",
            on ? "1" : "0");
    }

    // Static because GoogleTest builds a new fixture object for each test; an ordinary member
    // would be false again every time and the rows would be seeded twice.
    static inline bool seeded_ = false;
};

// Follows one notice through its life. The order matters: printing, listing and changing come
// while it is a draft, and the audit comes late because from then on the notice refuses changes.
TEST_F(BillFlowTsql, NoticeAddGetPrintListAuditAndTheRefusalsOfAnAuditedNotice) {
    // With the check on, the save would also depend on the deliveries of C1, which another test
    // inserts.
    SetCycleCheck(false);
    const auto added =
        Post(hp::CustomerReturnNoticeAdd,
             R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1","bill_date":"2026-12-01",)"
             R"("remark":"两件",)" +
                 std::string(kLines) + "}}");
    ASSERT_EQ(added.at("errcode").as_int64(), 0) << Errmsg(added);
    const std::string id(added.at("data").at("id").as_string());
    EXPECT_EQ(id.substr(0, 1), "T");

    // The id is sent with a blank on both sides and the notice is still found, so the read has to
    // trim it.
    const auto got = Post(hp::CustomerReturnNoticeGet, R"({"id":" )" + id + R"( "})");
    ASSERT_EQ(got.at("errcode").as_int64(), 0) << Errmsg(got);
    const auto& d = got.at("data").as_object();
    EXPECT_EQ(d.at("customer_name"), Json("一店"));
    EXPECT_EQ(d.at("bill_date"), Json("2026-12-01"));
    // The request named no outbound mode, so this value is a default filled in by the save.
    EXPECT_EQ(d.at("outbound_mode"), Json("补货"));
    // A draft reads back with a null state here, while the list below shows the same notice with
    // the state code "draft".
    EXPECT_TRUE(d.at("state").is_null());
    const auto& line = d.at("detail").as_array().at(0).as_object();
    EXPECT_EQ(line.at("code"), Json("G1"));
    EXPECT_EQ(line.at("price").to_number<double>(), 50.0);
    // The read gives the cells of the sizes the line holds, empty ones included; the two
    // the notice was saved with carry their quantities.
    JsonArray cells;
    for (const auto& c : line.at("detail").as_array())
        if (c.at("quantity").to_number<double>() != 0) cells.push_back(c);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].at("size_id"), Json("S"));
    EXPECT_EQ(cells[0].at("quantity").as_int64(), 2);
    EXPECT_EQ(cells[0].at("color_name"), Json("红"));
    // The size header lists the whole class S, M and L, although the notice holds pieces of two
    // sizes.
    EXPECT_EQ(d.at("sizes").as_array().at(0).at("sizes").as_array().size(), 3u);

    // Print: one row per size by default; the totals and the debt.
    testsupport::TempFolder dir;
    // The figures stand without quotes so that the rendered text parses into JSON numbers, while
    // the amount and the date are quoted and come back as text. This is why the checks below read
    // "q" as an integer and "a" as a string.
    dir.Write(
        "templates/vantoq/customer_return_notice.print_data.json",
        R"({"q":{{.bill_quantity}},"a":"{{.bill_amount}}","debt":{{.bill_debt}},"n":{{.__detail_length}},)"
        R"("rm":{{.receivable_money}},"at":"{{.bill_date}}"})");
    {
        // The template is found by a path relative to the working folder, so the print call has to
        // run inside this scope. The former folder is back when the block ends.
        testsupport::ScopedWorkingFolder cwd(dir.path());
        const auto printed = Post(hp::CustomerReturnNoticePrintData, R"({"id":")" + id + R"("})");
        ASSERT_EQ(printed.at("errcode").as_int64(), 0) << Errmsg(printed);
        const auto& p = printed.at("data").as_object();
        EXPECT_EQ(p.at("q").as_int64(), 3);
        EXPECT_EQ(p.at("a"), Json("150"));
        // Nothing has been paid, so the debt equals the whole amount: 3 pieces at 50.
        EXPECT_EQ(p.at("debt").to_number<double>(), 150.0);
        EXPECT_EQ(p.at("n").as_int64(), 3);  // one row per size of the class: S, M and the empty L
        // Just the first ten characters are compared, so a time behind the day does not matter.
        EXPECT_EQ(std::string(p.at("at").as_string()).substr(0, 10), "2026-12-01");
    }

    // List: the administrator sees amounts; a user without the right does not.
    const auto listed = Post(hp::CustomerReturnNoticeList, R"({"filter":{"code":")" + id + R"("}})");
    ASSERT_EQ(listed.at("errcode").as_int64(), 0) << Errmsg(listed);
    ASSERT_EQ(listed.at("data").as_array().size(), 1u);
    const auto& row = listed.at("data").as_array()[0].as_object();
    EXPECT_EQ(row.at("state_code"), Json("draft"));
    EXPECT_EQ(row.at("amount").to_number<double>(), 150.0);
    EXPECT_EQ(listed.at("extra").at("total").at("quantity").as_int64(), 3);
    // The administrator gets 12 columns and U2 gets 11 below. The missing one goes together with
    // the amount, which is also absent from the rows and from the total.
    EXPECT_EQ(listed.at("extra").at("columns").as_array().size(), 12u);
    const auto hidden = Post(hp::CustomerReturnNoticeList, R"({"filter":{"code":")" + id + R"("}})", "U2");
    ASSERT_EQ(hidden.at("errcode").as_int64(), 0) << Errmsg(hidden);
    EXPECT_FALSE(hidden.at("data").as_array()[0].as_object().contains("amount"));
    EXPECT_FALSE(hidden.at("extra").at("total").as_object().contains("amount"));
    EXPECT_EQ(hidden.at("extra").at("columns").as_array().size(), 11u);

    // A set without `fields` keeps what it was not given.
    const auto set =
        Post(hp::CustomerReturnNoticeSet,
             R"({"id":")" + id + R"(","fields":[],"data":{"warehouse_id":"W1","customer_id":"C1",)" +
                 std::string(kLines) + "}}");
    ASSERT_EQ(set.at("errcode").as_int64(), 0) << Errmsg(set);
    // The change sent neither a date nor a remark, so both must still be the ones given at the
    // add. Style 120 cut to ten characters gives the day as year, month and day.
    EXPECT_EQ(Count("select convert(varchar(10), Esti_Date, 120) + '|' + Remark from dbo.Renotice where "
                    "RenoticeID = '" +
                    id + "'"),
              "2026-12-01|两件");

    // Both refused states leave the notice a draft, or the audit that follows could not succeed.
    // State 0 has its own message, while 2 is simply not a valid value.
    EXPECT_EQ(Errmsg(Post(hp::CustomerReturnNoticeState, R"({"id":")" + id + R"(","state":0})")),
              "未实现反审核功能");
    EXPECT_EQ(Errmsg(Post(hp::CustomerReturnNoticeState, R"({"id":")" + id + R"(","state":2})")),
              "无效的state参数");
    const auto audited = Post(hp::CustomerReturnNoticeState, R"({"id":")" + id + R"(","state":1})");
    ASSERT_EQ(audited.at("errcode").as_int64(), 0) << Errmsg(audited);
    EXPECT_EQ(Count("select cast(Posted as int) from dbo.Renotice where RenoticeID = '" + id + "'"), "1");
    EXPECT_EQ(Errmsg(Post(hp::CustomerReturnNoticeState, R"({"id":")" + id + R"(","state":1})")),
              "退货通知单已经审核过了，不能重复审核");
    // The same body was accepted while the notice was a draft, so the audit alone is what makes it
    // fail now.
    EXPECT_EQ(
        Errmsg(Post(hp::CustomerReturnNoticeSet,
                    R"({"id":")" + id + R"(","fields":[],"data":{"warehouse_id":"W1","customer_id":"C1",)" +
                        std::string(kLines) + "}}")),
        "退货通知单已经审核过了，不能被修改");
    EXPECT_EQ(Errmsg(Post(hp::CustomerReturnNoticeDel, R"({"id":")" + id + R"("})")),
              "退货通知单已经审核过了，不能被删除");
    const auto listed_again = Post(hp::CustomerReturnNoticeList, R"({"filter":{"code":")" + id + R"("}})");
    // Once audited, the notice has an empty state code in the list in place of "draft".
    EXPECT_EQ(listed_again.at("data").as_array()[0].at("state_code"), Json(""));
}

// Covers the refusals of a save, a notice that is audited by the save itself, and a delete that
// must leave no header, line or size rows behind.
TEST_F(BillFlowTsql, NoticeSaveRefusalsAndADeleteThatTakesTheLines) {
    SetCycleCheck(false);
    struct Case {
        std::string data, message;
    };
    // The first two bodies lack more than one thing, so they also fix the order of the checks: the
    // warehouse is asked for before the customer, and the customer before the lines. The last two
    // are complete and fail because the named warehouse or customer does not exist.
    for (const Case& c : std::vector<Case>{
             {R"({"customer_id":"C1"})", "收货仓库不能为空"},
             {R"({"warehouse_id":"W1"})", "退货客户不能为空"},
             {R"({"warehouse_id":"W1","customer_id":"C1","detail":[]})", "出货明细不能为空"},
             {R"({"warehouse_id":"W9","customer_id":"C1",)" + std::string(kLines) + "}", "仓库[W9]不存在"},
             {R"({"warehouse_id":"W1","customer_id":"C9",)" + std::string(kLines) + "}", "客户[C9]不存在"},
         }) {
        EXPECT_EQ(Errmsg(Post(hp::CustomerReturnNoticeAdd, R"({"fields":[],"data":)" + c.data + "}")),
                  c.message)
            << c.data;
    }
    // `fields` naming no accepted key writes nothing.
    const auto none = Post(hp::CustomerReturnNoticeAdd, R"({"fields":["nothing"],"data":{}})");
    EXPECT_TRUE(none.at("data").is_null());

    // The state is given as the text "1" and still makes the save audit the notice at once.
    const auto added = Post(hp::CustomerReturnNoticeAdd,
                            R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1","state":"1",)" +
                                std::string(kLines) + "}}");
    ASSERT_EQ(added.at("errcode").as_int64(), 0) << Errmsg(added);
    // The query below adds the hour of the audit time to the posted flag, so one number checks
    // both: 1 + 0 at midnight is 1, while an audit time of ten o'clock would give 11.
    const std::string posted_id(added.at("data").at("id").as_string());
    // Audited at save: the day without its time.
    EXPECT_EQ(
        Count(
            "select cast(Posted as int) + datepart(hour, PostedDate) from dbo.Renotice where RenoticeID = '" +
            posted_id + "'"),
        "1");

    const auto draft =
        Post(hp::CustomerReturnNoticeAdd,
             R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1",)" + std::string(kLines) + "}}");
    const std::string id(draft.at("data").at("id").as_string());
    ASSERT_EQ(Post(hp::CustomerReturnNoticeDel, R"({"id":")" + id + R"("})").at("errcode").as_int64(), 0);
    EXPECT_EQ(Count("select count(*) from dbo.Renotice where RenoticeID = '" + id + "'"), "0");
    EXPECT_EQ(Count("select count(*) from dbo.RenoticeGoods where RenoticeID = '" + id + "'"), "0");
    // The size rows carry the id of their line, not that of the notice. A line id starts with the
    // notice id, hence the match by prefix.
    EXPECT_EQ(Count("select count(*) from dbo.RenoticeDetail where RenoticeGoodsID like '" + id + "%'"), "0");
    // The second delete of the same id finds no header any more and is refused with the message
    // that the state change and the read give for an unknown id.
    EXPECT_EQ(Errmsg(Post(hp::CustomerReturnNoticeDel, R"({"id":")" + id + R"("})")), "单据信息不存在");
    EXPECT_EQ(Errmsg(Post(hp::CustomerReturnNoticeState, R"({"id":"T000999999","state":1})")),
              "单据信息不存在");
    EXPECT_EQ(Errmsg(Post(hp::CustomerReturnNoticeGet, R"({"id":"T000999999"})")), "单据信息不存在");
}

TEST_F(BillFlowTsql, ReturnCycleRefusesGoodsSentTwiceOrTooLongAgoAndWritesNothing) {
    SetCycleCheck(true);
    auto& db = Db();
    // S went out on two audited bills, M once 40 days ago; L never.
    db.Exec(
        "insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, [Type], Posted) "
        "values "
        "('DC1', 'C1', 'W1', dateadd(day, -5, getdate()), 1, 1), ('DC2', 'C1', 'W1', dateadd(day, -3, "
        "getdate()), 1, 1), "
        "('DC3', 'C1', 'W1', dateadd(day, -40, getdate()), 1, 1)");
    // A line id is the bill id followed by a five-digit line number, so DC1 has the line DC100001.
    db.Exec(
        "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) values "
        "('DC100001', 'DC1', 'G1', 1, 100), ('DC200001', 'DC2', 'G1', 1, 100), ('DC300001', 'DC3', 'G1', 1, "
        "100)");
    // S1 is size S and S2 is size M, so S was delivered by DC1 and DC2, and M by DC3 alone.
    db.Exec(
        "insert into dbo.DeliveryDetail (DeliveryGoodsID, ColorID, S1, S2) values "
        "('DC100001', '01', 1, 0), ('DC200001', '01', 1, 0), ('DC300001', '01', 0, 1)");
    // Other tests leave notices in this table, so the count is compared with its earlier value and
    // not with zero.
    const std::string before = Count("select count(*) from dbo.Renotice");
    const auto one = [](const char* size) {
        return R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1","detail":[{"goods_id":"G1","price":1,)"
               R"("detail":[{"color_id":"01","size_id":")" +
               std::string(size) + R"(","quantity":1}]}]}})";
    };
    // Both deliveries of S, 5 and 3 days ago, lie within the 30 days of C1, so it is their number
    // that refuses the return.
    EXPECT_EQ(Errmsg(Post(hp::CustomerReturnNoticeAdd, one("S"))), "出货大于1次，不能退货。G1/01/S");
    // M was delivered once, so the number is fine, but 40 days are more than the 30 allowed.
    EXPECT_EQ(Errmsg(Post(hp::CustomerReturnNoticeAdd, one("M"))),
              "超出补货退货周期，不能退货。退货周期为30天。G1/01/M");
    EXPECT_EQ(Count("select count(*) from dbo.Renotice"), before);
    // A size without any delivery passes, so the check does not ask for proof of a sale.
    EXPECT_EQ(Post(hp::CustomerReturnNoticeAdd, one("L")).at("errcode").as_int64(), 0);
    // The option outlives the test, so it is switched off again for whatever runs next.
    SetCycleCheck(false);
}

// The five bills have different signs in the totals, so each expected sum below shows at the same
// time which kinds add and which subtract.
TEST_F(BillFlowTsql, CombinedListsNetReturnsAndFeesShowPayWaysAndHideMoneyWithoutTheRight) {
    auto& db = Db();
    // Customer C2: an audited outbound bill paid in cash, a cash receipt of it, an unposted receipt
    // paid by WeChat, an audited return of 2 pieces worth 100 and a fee bill of 20.
    db.Exec(
        "insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, Input_Date, [Type], "
        "Posted, "
        "PostedDate, Operator) values ('DW1', 'C2', 'W1', '2026-11-20', '2026-11-20', 1, 1, '2026-11-20', "
        "'U1')");
    db.Exec(
        "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) values "
        "('DW100001', 'DW1', 'G1', 3, 100)");
    db.Exec(
        "insert into dbo.DeliveryDetail (DeliveryGoodsID, ColorID, S1, S2) values ('DW100001', '01', 1, 2)");
    // MW1 is tied to the bill DW1 and posted; MW2 has no bill and is a draft. The tie decides
    // later whether the receipt is listed, and the posting decides whether its way of paying gets
    // a column.
    db.Exec(
        "insert into dbo.Payment (Payment_No, Customer_ID, Received_Date, Payment, Amount, DeliveryID, "
        "Posted) values "
        "('MW1', 'C2', '2026-11-20', N'现金', 200, 'DW1', 1), ('MW2', 'C2', '2026-11-21', N'微信', 5, null, "
        "0)");
    db.Exec(
        "insert into dbo.Pureceipt (PureceiptID, Customer_ID, Warehouse_No, Receipt_Date, Input_Date, "
        "[Type], Posted) "
        "values ('WW1', 'C2', 'W1', '2026-11-22', '2026-11-22', 3, 1)");
    // The lines of the return are put into the SS tables, and its amount comes from BalancePrice:
    // 2 pieces at 50 make 100.
    db.Exec(
        "insert into dbo.PuReceiptSSGoods (PuReceiptSSGoodsID, PureceiptID, Goods_No, Quantity, "
        "BalancePrice) values "
        "('WW100001', 'WW1', 'G1', 2, 50)");
    db.Exec(
        "insert into dbo.PuReceiptSSDetail (PuReceiptSSGoodsID, ColorID, S1) values ('WW100001', '01', 2)");
    db.Exec(
        "insert into dbo.Charges (Charge_No, Customer_ID, Charge_Date, Item, Amount, Posted) values "
        "('FW1', 'C2', '2026-11-23', N'运费', 20, 1)");

    // Names all three bill states, so the draft receipt MW2 is listed too. The text has no outer
    // braces and is reused for both users.
    const std::string all_kinds =
        R"("bill_types":["sale_outbound","sale_distribute","sale_inbound_return","receipt","receivable_fee"],)"
        R"("bill_states":["draft","finished","-other-"],"customer_id":"C2")";
    const auto listed = Post(hp::WholesaleBillList, R"({"filter":{)" + all_kinds + "}}");
    ASSERT_EQ(listed.at("errcode").as_int64(), 0) << Errmsg(listed);
    std::map<std::string, JsonObject> rows;
    for (const Json& r : listed.at("data").as_array())
        rows[std::string(r.at("bill_code").as_string())] = r.as_object();
    // This must stop the test on a wrong count, because the index operator below would add an
    // empty object for a missing bill and reading a key of it would fail.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows["DW1"].at("quantity").as_int64(), 3);
    EXPECT_EQ(rows["DW1"].at("received_money").to_number<double>(), 200.0);
    EXPECT_EQ(rows["DW1"].at("state_text"), Json("已终结"));
    EXPECT_EQ(rows["DW1"].at("_m_现金_m_").to_number<double>(), 200.0);
    EXPECT_EQ(rows["WW1"].at("quantity").as_int64(), 2);
    EXPECT_EQ(rows["WW1"].at("amount").to_number<double>(), 100.0);
    EXPECT_EQ(rows["FW1"].at("amount").to_number<double>(), 20.0);
    // The fee is stored as 20 and shown as 20, but it counts as -20 in the signed amount that the
    // total is built from.
    EXPECT_EQ(rows["FW1"].at("total_amount").to_number<double>(), -20.0);
    EXPECT_EQ(rows["MW2"].at("state_code"), Json("draft"));
    EXPECT_FALSE(rows["MW1"].contains("_m_微信_m_"));  // used only by an unposted receipt
    const auto& total = listed.at("extra").at("total").as_object();
    // The outbound bill adds 3 pieces and the return takes away 2.
    EXPECT_EQ(total.at("quantity").as_int64(), 1);
    // The sum of the signed amounts: 300 for the outbound bill, 200 and 5 for the two receipts,
    // -100 for the return and -20 for the fee.
    EXPECT_EQ(total.at("amount").to_number<double>(), 385.0);
    // The same 200 in cash counts twice, once on the row of the bill it pays and once on the row
    // of the receipt.
    EXPECT_EQ(total.at("_m_现金_m_").to_number<double>(), 400.0);
    bool cash_column = false;
    for (const Json& c : listed.at("extra").at("columns").as_array())
        cash_column = cash_column || c.at("field") == Json("_m_现金_m_");
    EXPECT_TRUE(cash_column);

    // Receipts tied to an outbound bill need both outbound and distribution bills chosen.
    const auto outbound_only =
        Post(hp::WholesaleBillList,
             R"({"filter":{"bill_types":["sale_outbound","receipt"],"bill_states":["finished","-other-"],)"
             R"("customer_id":"C2"}})");
    ASSERT_EQ(outbound_only.at("errcode").as_int64(), 0) << Errmsg(outbound_only);
    // DW1 is the one row left. MW1 is tied to an outbound bill while distribution bills are not
    // chosen, and MW2 is a draft, a state this filter does not name.
    EXPECT_EQ(outbound_only.at("data").as_array().size(), 1u);

    // A kind name outside the fixed list is refused before anything is registered or run.
    const std::string runs = Count("select count(*) from vantoq.rpttable");
    const auto injected = Post(hp::WholesaleBillList,
                               R"({"filter":{"bill_types":["sale_outbound=1;drop table dbo.Goods--"]}})");
    EXPECT_EQ(injected.at("errcode").as_int64(), 500);
    // Just the beginning of the message is compared, because more text may follow it.
    EXPECT_EQ(Errmsg(injected).substr(0, std::string("无效的单据类型").size()), "无效的单据类型");
    // An unchanged count shows that the refused request registered no run.
    EXPECT_EQ(Count("select count(*) from vantoq.rpttable"), runs);

    const auto hidden = Post(hp::WholesaleBillList, R"({"filter":{)" + all_kinds + "}}", "U2");
    ASSERT_EQ(hidden.at("errcode").as_int64(), 0) << Errmsg(hidden);
    for (const Json& r : hidden.at("data").as_array())
        for (const char* key : {"amount", "total_amount", "received_money", "nondebt", "_m_现金_m_"})
            EXPECT_FALSE(r.as_object().contains(key)) << key;
    // One member is left in the total of a user without the right, since the sums of money are
    // dropped there as well as in the rows.
    EXPECT_EQ(hidden.at("extra").at("total").as_object().size(), 1u);

    // By goods: one row per line and size; the return counts negative; drafts only when asked for.
    const auto by_goods =
        Post(hp::WholesaleBillByGoodsList,
             R"({"filter":{"bill_types":["sale_outbound","sale_inbound_return"],"customer_id":"C2"}})");
    ASSERT_EQ(by_goods.at("errcode").as_int64(), 0) << Errmsg(by_goods);
    const auto& goods_rows = by_goods.at("data").as_array();
    // DW1 gives a row for S and one for M, and WW1 gives one for S. The size L, which neither bill
    // holds, gives none.
    ASSERT_EQ(goods_rows.size(), 3u);
    int64_t return_quantity = 0;
    for (const Json& r : goods_rows) {
        if (r.at("bill_code") == Json("WW1")) {
            return_quantity += r.at("quantity").as_int64();
            EXPECT_EQ(r.at("amount").to_number<double>(), -100.0);
        }
        if (r.at("bill_code") == Json("DW1")) {
            // The date column shows month and day, while the full day is kept in bill_time.
            EXPECT_EQ(r.at("bill_date"), Json("11-20"));
            EXPECT_EQ(r.at("bill_time"), Json("2026-11-20"));
            EXPECT_EQ(r.at("color_name"), Json("红"));
        }
    }
    EXPECT_EQ(return_quantity, -2);
    EXPECT_EQ(by_goods.at("extra").at("total").at("quantity").as_int64(), 1);
    // 3 pieces at 100 less 2 returned pieces at 50.
    EXPECT_EQ(by_goods.at("extra").at("total").at("amount").to_number<double>(), 200.0);
    EXPECT_EQ(by_goods.at("extra").at("fixedLeftColumns").as_int64(), 6);
}

// Every list pages its run once through: no row repeated or skipped, the offsets as sent.
TEST_F(BillFlowTsql, NoticeAndWholesaleListsPageEveryRowOnce) {
    SetCycleCheck(false);
    std::set<std::string> notices;
    for (int i = 0; i < 3; ++i) {
        const auto added =
            Post(hp::CustomerReturnNoticeAdd,
                 R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1","bill_date":"2026-12-02",)" +
                     std::string(kLines) + "}}");
        ASSERT_EQ(added.at("errcode").as_int64(), 0) << Errmsg(added);
        notices.emplace(added.at("data").at("id").as_string());
    }
    const auto notice_page = [](const std::string& body) { return Post(hp::CustomerReturnNoticeList, body); };
    // With pages of 2, the three notices added here already need a second page.
    const auto seen = testsupport::ReadAllPages(notice_page, R"({"filter":{"date_type":"all"}})", 2);
    const std::set<std::string> distinct(seen.begin(), seen.end());
    // A row that came on two pages would make the set smaller than the list.
    EXPECT_EQ(distinct.size(), seen.size());
    // Notices of other tests may be in the list as well, so the three new ones are looked for and
    // the whole content is not compared.
    for (const std::string& id : notices)
        EXPECT_TRUE(distinct.contains(id)) << id;

    // Three audited outbound bills of a customer of their own, two sizes each.
    auto& db = Db();
    db.Exec("insert into dbo.Customer (Customer_ID, Customer_Na, abbrev) values ('C3', N'三店', N'三')");
    for (const char* bill : {"DP1", "DP2", "DP3"}) {
        db.Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, Input_Date, "
            "[Type], "
            "Posted, PostedDate, Operator) values (?, 'C3', 'W1', '2026-11-25', '2026-11-25', 1, 1, "
            "'2026-11-25', 'U1')",
            bill);
        db.Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) "
            "values "
            "(? + '00001', ?, 'G1', 3, 100)",
            bill, bill);
        db.Exec(
            "insert into dbo.DeliveryDetail (DeliveryGoodsID, ColorID, S1, S2) values (? + '00001', '01', 1, "
            "2)",
            bill);
    }
    const auto bill_page = [](const std::string& body) { return Post(hp::WholesaleBillList, body); };
    const auto bills = testsupport::ReadAllPages(
        bill_page,
        R"({"filter":{"bill_types":["sale_outbound"],"bill_states":["finished"],"customer_id":"C3"}})", 2);
    // A multiset keeps duplicates, so this one comparison finds a repeated bill as well as a
    // skipped one.
    EXPECT_EQ(std::multiset<std::string>(bills.begin(), bills.end()),
              (std::multiset<std::string>{"DP1", "DP2", "DP3"}));
    const auto goods_page = [](const std::string& body) {
        auto reply = Post(hp::WholesaleBillByGoodsList, body);
        // Each page names the goods and colour of its own rows.
        if (const auto* data = reply.if_contains("data"); data && data->is_array())
            for (const Json& r : data->as_array()) {
                EXPECT_EQ(r.at("goods_name"), Json("衬衫"));
                EXPECT_EQ(r.at("category_name"), Json("上衣"));
                EXPECT_EQ(r.at("color_name"), Json("红"));
            }
        return reply;
    };
    // Two sizes on each of three bills make 6 rows, so a page of 4 is followed by a page of 2.
    const auto lines = testsupport::ReadAllPages(
        goods_page, R"({"filter":{"bill_types":["sale_outbound"],"customer_id":"C3"}})", 4);
    EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()),
              (std::multiset<std::string>{"DP1", "DP1", "DP2", "DP2", "DP3", "DP3"}));

    // The combined lists read their filter leniently: a list where a text belongs reads as empty.
    const auto lenient =
        Post(hp::WholesaleBillList,
             R"({"filter":{"bill_types":["sale_outbound"],"bill_states":["finished"],"customer_id":"C3",)"
                              R"("keywords":["x"]}})");
    ASSERT_EQ(lenient.at("errcode").as_int64(), 0) << Errmsg(lenient);
    // The list given as keywords filters nothing, so the three bills of C3 remain.
    EXPECT_EQ(lenient.at("data").as_array().size(), 3u);

    // An output id the list does not have is left out, never refused or sent to the database.
    for (const auto list :
         {hp::CustomerReturnNoticeList, hp::WholesaleBillList, hp::WholesaleBillByGoodsList}) {
        // The second id contains a quotation mark, written with a backslash as JSON requires.
        const auto reply =
            Post(list, R"({"outfields":["code","a\"b"],"filter":{"date_type":"all","customer_id":"C3"}})");
        ASSERT_EQ(reply.at("errcode").as_int64(), 0) << Errmsg(reply);
        for (const Json& row : reply.at("data").as_array()) {
            EXPECT_TRUE(row.as_object().contains("code"));
            EXPECT_FALSE(row.as_object().contains("a\"b"));
        }
        // The columns are searched as JSON text, where the quotation mark is escaped, so the
        // pattern has to contain the backslash too.
        EXPECT_EQ(zucommon::util::ToJson(reply.at("extra").at("columns")).find("a\\\"b"), std::string::npos);
    }
}

}  // namespace
