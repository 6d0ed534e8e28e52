// The shop purchase receipt and return through their handlers on the T-SQL engine with the
// stand-in ERP: saves that post with shop stock and the supplier payment, open saves, the
// refusals as tables over both kinds, the closings of a posting save and deletion.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/post_shop_purchase_inbound.h"
#include "httpsrv/vantoq/httppost/post_shop_purchase_outbound_return.h"
#include "support/handler_tsql_fixture.h"
#include "support/temp_folder.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = common::dbutil;

// Holds what differs between the two bills, so that each test can run one body over both.
// Handlers, table names, keys and expected texts all come from here.
struct Kind {
    const char* name;
    ReplyFunc add, set, del, list, get, print;
    const char* table;
    const char* id_column;
    const char* goods;
    const char* detail;
    // JSON key of the money paid or received, both in the data sent and in the rows and bills read
    // back.
    const char* money_key;
    // Goes through FullTableName before use in SQL, while the ERP tables above are named as they
    // stand.
    const char* own_table;
    const char* link_column;  // of Payments
    // Bill numbers of this kind begin with it.
    const char* letter;
    // Value of the Type column that marks a bill as this kind, since its table also holds bills of
    // other types.
    int type;
    // Direction of stock and money: 5 pieces give 5 on a receipt and -5 on a return.
    int sign;
    const char* no_shop;
    const char* title;  // of the refusals
};

// Values are matched to the members of Kind by position, so a member added or moved there has to
// be added or moved in both constants.
const Kind kReceipt{"shop_purchase_inbound",
                    ShopPurchaseInboundAdd,
                    ShopPurchaseInboundSet,
                    ShopPurchaseInboundDel,
                    ShopPurchaseInboundList,
                    ShopPurchaseInboundGet,
                    ShopPurchaseInboundPrintData,
                    "ShopTin",
                    "ShopTinID",
                    "ShopTinGoods",
                    "ShopTinDetail",
                    "paid_money",
                    "shop_purchase_inbound",
                    "ShopTinID",
                    "R",
                    3,
                    1,
                    "收货店铺不能为空",
                    "店铺采购入库单"};
// A return takes goods out of the shop and money back from the supplier, hence the sign of -1 and
// the received_money key.
const Kind kReturn{"shop_purchase_outbound_return",
                   ShopPurchaseOutboundReturnAdd,
                   ShopPurchaseOutboundReturnSet,
                   ShopPurchaseOutboundReturnDel,
                   ShopPurchaseOutboundReturnList,
                   ShopPurchaseOutboundReturnGet,
                   ShopPurchaseOutboundReturnPrintData,
                   "Dealereturn",
                   "DealereturnID",
                   "DealereturnGoods",
                   "DealereturnDetail",
                   "received_money",
                   "shop_purchase_outbound_return",
                   "DealereturnID",
                   "S",
                   2,
                   -1,
                   "退货店铺不能为空",
                   "店铺采购退货单"};
const Kind* const kKinds[] = {&kReceipt, &kReturn};

// One article in one colour: 2 + 3 = 5 pieces at 50 make 250, the totals the list and print tests
// expect. It is a fragment without outer braces, meant to be spliced into a data object.
constexpr const char* kLines =
    R"("detail":[{"goods_id":"A","price":50,"detail":[{"color_id":"RED","size_id":"M1","quantity":2},)"
    R"({"color_id":"RED","size_id":"M2","quantity":3}]}])";

// Seeds one article in two sizes, one shop, one supplier and two users, then logs in as U1. Data
// builds the body of a valid save, SetBody turns it into a set, and Add posts it and returns the
// number that Where and the tests look up. Snapshot is compared before and after calls that must
// write nothing.
class ShopPurchaseBillsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        // Pins the ERP version, because the date columns are written differently under "635".
        // TearDown lifts the override again.
        dbutil::SetErpVersionForTest("mq");
        // The tests compare counts of whole tables, so rows left by an earlier test would break
        // them.
        EmptyTables(
            {"DictSize", "DictColor", "GoodsColor", "Goods", "Customer", "Supply", "[Right]", "ShopTin",
             "ShopTinGoods", "ShopTinDetail", "Dealereturn", "DealereturnGoods", "DealereturnDetail",
             "CStock", "CStockDetail", "HCStock", "HPayable", "Payments", "BillAttachment"},
            {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "shop_purchase_inbound",
             "shop_purchase_outbound_return"});
        // Sizes M1 and M2 of class C3 are tied to the field names S1 and S2, which lets both sizes
        // of a colour share one detail row.
        for (int k = 1; k <= 2; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName) values('C3',?,?)",
                      "M" + std::to_string(k), "S" + std::to_string(k));
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        Db().Exec("insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice) values('A',N'衬衫','C3',80)");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED')");
        Db().Exec("insert into Customer(Customer_ID,Customer_Na) values('S1',N'一店')");
        Db().Exec("insert into Supply(Supply_No,Supply_Na) values('V1',N'一号厂')");
        // U1 is the superuser and administrator. U2 is neither and gets no role, so the tests use
        // it for missing rights.
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1),('U2','Clerk',0)");
        Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U1',1),('U2',0)");
        // A shop transfer-in and a shop's own return in the same tables: no purchase bills.
        Db().Exec("insert into ShopTin(ShopTinID,TinShop,[Type]) values('T0001','S1',2)");
        // T0001 has Type 2 in ShopTin and 1 in Dealereturn, against the 3 and 2 of the two kinds,
        // so only the type tells it apart from their bills.
        Db().Exec("insert into Dealereturn(DealereturnID,Customer_ID,[Type]) values('T0001','S1',1)");
        LogIn("U1");
    }
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("(null)"); }
    static std::string Count(const std::string& table) { return Scalar("select count(*) from " + table); }
    // Splices `more` in as raw JSON members, so it must be empty or end with a comma. It follows
    // the default balance account, which lets a test send that key a second time. The closing,
    // filter and list tests rely on the date 2030-05-02.
    static std::string Data(const std::string& more = "") {
        return std::string(
                   R"({"fields":[],"data":{"shop_id":"S1","supplier_id":"V1","bill_date":"2030-05-02",)"
                   R"("balance_account_id":"现金",)") +
               more + kLines + "}}";
    }
    // substr(1) drops the opening brace of Data, so the id becomes the first member: {"id":"X", is
    // followed by "fields":[] and the rest.
    static std::string SetBody(const std::string& id, const std::string& more = "") {
        return R"({"id":")" + id + R"(",)" + Data(more).substr(1);
    }
    // Uses EXPECT because an ASSERT cannot be used in a function that returns a value. A failed
    // save gives an empty string, which callers have to check before they use the number.
    static std::string Add(const Kind& k, const std::string& more = "") {
        const auto a = Post(k.add, Data(more));
        EXPECT_EQ(a.errcode(), 0) << k.name << ": " << a.body;
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : std::string();
    }
    static std::string Where(const Kind& k, const std::string& id) {
        return std::string(" where ") + k.id_column + "='" + id + "'";
    }
    // Counts alone would miss an overwritten header, so the highest remark is added. With "keep"
    // stored, a remark "x" written by a refused save would change the last part to "x". Having no
    // remarks reads as "-".
    static std::string Snapshot(const Kind& k) {
        return Count(k.table) + "/" + Count(k.goods) + "/" + Count(k.detail) + "/" +
               Count(dbutil::FullTableName(k.own_table)) + "/" + Count("CStock") + "/" + Count("Payments") +
               "/" + Scalar(std::string("select isnull(max(Remark),'-') from ") + k.table);
    }
};

TEST_F(ShopPurchaseBillsTsql, APostingSaveWritesShopStockAndOnePayment) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // The state is sent as text here and as a number in other tests; both post the bill.
        const std::string id = Add(*k, std::string(R"("state":"1",")") + k->money_key + R"(":50,)");
        ASSERT_FALSE(id.empty());
        EXPECT_EQ(id.find(k->letter), 0u) << id;
        // Joining with + gives NULL as soon as one part is NULL, so a missing PostUser would turn
        // the whole result into "(null)" and fail the comparison.
        EXPECT_EQ(
            Scalar(std::string("select cast(Posted as varchar)+'|'+PostUser+'|'+cast([Type] as varchar)+'|'+"
                               "case when PostedTime is null then 'no' else 'yes' end from ") +
                   k->table + Where(*k, id)),
            "1|U1|" + std::to_string(k->type) + "|yes");
        EXPECT_EQ(Scalar("select rtrim(Customer_ID)+'|'+cast(sum(Quantity) as varchar) from CStock group by "
                         "Customer_ID"),
                  "S1|" + std::to_string(5 * k->sign));
        // The client sends 50 for both kinds; the return's payment is stored as -50.00. The link
        // column holds the bill number.
        EXPECT_EQ(
            Scalar(std::string("select ") + k->link_column + "+'|'+cast(Amount as varchar)+'|'+Payment+'|'+" +
                   "cast(Posted as varchar) from Payments"),
            id + "|" + (k->sign > 0 ? "50.00" : "-50.00") + "|现金|1");
        EXPECT_EQ(Scalar("select balance_account_name from " + dbutil::FullTableName(k->own_table) +
                         " where id='" + id + "'"),
                  "现金");
        // Posted: no change, no delete.
        EXPECT_EQ(Post(k->set, SetBody(id)).errmsg(), std::string(k->title) + "已经审核过了，不能被修改");
        EXPECT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errmsg(),
                  std::string(k->title) + "已经审核过了，不能被删除");
        // Both kinds write to these tables. Left in place, the receipt's 5 pieces and the return's
        // -5 would add up to 0 for the shop.
        Db().Exec("delete from CStock");
        Db().Exec("delete from CStockDetail");
        Db().Exec("delete from Payments");
    }
}

TEST_F(ShopPurchaseBillsTsql, AnOpenSaveKeepsNoMoneyAndALaterPostingSetWritesIt) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        const std::string money = std::string("\"") + k->money_key + R"(":100,)";
        const std::string id = Add(*k, money);
        ASSERT_FALSE(id.empty());
        // The money was sent with the open save, yet no payment row exists until the bill posts.
        EXPECT_EQ(Count("Payments"), "0");
        EXPECT_EQ(Count("CStock"), "0");
        // The set sends the money again together with state 1.
        const auto set = Post(k->set, SetBody(id, R"("state":1,)" + money));
        EXPECT_EQ(set.errcode(), 0) << set.body;
        // The add fills Operator and Input_Date, the set fills Modi_Operator.
        EXPECT_EQ(
            Scalar(std::string("select Operator+'|'+Modi_Operator+'|'+case when Input_Date is null then 'no' "
                               "else 'yes' end+'|'+cast([Type] as varchar) from ") +
                   k->table + Where(*k, id)),
            "U1|U1|yes|" + std::to_string(k->type));
        EXPECT_EQ(Scalar("select cast(Amount as varchar) from Payments"), k->sign > 0 ? "100.00" : "-100.00");
        // One row covers both sizes, as they belong to the same article and colour.
        EXPECT_EQ(Count("CStock"), "1");
        for (const char* t : {"Payments", "CStock", "CStockDetail"})
            Db().Exec(std::string("delete from ") + t);
    }
}

// Refusals in their order, per kind and operation; nothing is written.
TEST_F(ShopPurchaseBillsTsql, SavesRefuseMissingValuesUnknownNumbersAndOtherTypes) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // The stored remark gives Snapshot a value that the first refused body, with its remark
        // "x", would visibly change.
        const std::string id = Add(*k, R"("remark":"keep",)");
        ASSERT_FALSE(id.empty());
        const std::string before = Snapshot(*k);
        // Each body supplies what the one before it lacked, which fixes the order of the checks:
        // shop, supplier, lines, date, then whether the shop exists. The first body does hold a
        // shop_id, but its fields name only the remark, so the shop counts as not sent.
        const std::pair<std::string, std::string> cases[] = {
            {R"({"fields":["remark"],"data":{"shop_id":"S1","remark":"x"}})", k->no_shop},
            {R"({"fields":[],"data":{"shop_id":"S1","detail":[]}})", "供应商不能为空"},
            {R"({"fields":[],"data":{"shop_id":"S1","supplier_id":"V1","detail":[]}})", "出货明细不能为空"},
            {R"({"fields":[],"data":{"shop_id":"S1","supplier_id":"V1","bill_date":"2030-2-30",)" +
                 std::string(kLines) + "}}",
             "无效的日期格式: bill_date"},
            {R"({"fields":[],"data":{"shop_id":"S9","supplier_id":"V1",)" + std::string(kLines) + "}}",
             "店铺[S9]不存在"},
        };
        for (const auto& [body, text] : cases) {
            EXPECT_EQ(Post(k->add, body).errmsg(), text) << body;
            // A set without `fields` keeps what it was not sent, so it names its keys.
            std::string named = body;
            // 11 is the length of "fields":[] with its quotes. The first case names its own
            // fields, so nothing is found and the body stays as it is.
            if (const auto at = named.find(R"("fields":[])"); at != std::string::npos)
                named.replace(at, 11, R"("fields":["shop_id","supplier_id","bill_date","detail"])");
            EXPECT_EQ(Post(k->set, R"({"id":")" + id + R"(",)" + named.substr(1)).errmsg(), text) << body;
        }
        // ZZ404 is in no table, while T0001 is there under another type; both get the same answer.
        for (const char* other : {"ZZ404", "T0001"}) {
            EXPECT_EQ(Post(k->set, SetBody(other)).errmsg(), std::string(k->title) + "[" + other + "]不存在");
            EXPECT_EQ(Post(k->del, std::string(R"({"id":")") + other + R"("})").errmsg(),
                      std::string(k->title) + "[" + other + "]不存在");
        }
        // An add that names only unknown fields succeeds without creating a bill, which the
        // closing Snapshot confirms.
        EXPECT_EQ(Post(k->add, R"({"fields":["foo"],"data":{"foo":1}})").body, R"({"errcode":0})");
        // These bodies are complete and the bill exists, so the right is the only reason left to
        // refuse them.
        LogIn("U2");
        EXPECT_EQ(Post(k->add, Data()).errmsg(), "没有新增权限");
        EXPECT_EQ(Post(k->set, SetBody(id)).errmsg(), "没有修改权限");
        EXPECT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errmsg(), "没有删除权限");
        LogIn("U1");
        EXPECT_EQ(Snapshot(*k), before);
    }
}

// A save that posts meets the supplier's payable closing and the shop's stock closing; an open
// save does not.
TEST_F(ShopPurchaseBillsTsql, APostingSaveMeetsTheClosings) {
    // The placeholder takes the closing date. It equals the bill date, so a closing on the very
    // day of the bill already refuses it.
    const std::pair<const char*, const char*> cases[] = {
        {"insert into HPayable(Supply_No,SaveDate) values('V1',?)",
         "在2030-05-02存在应付款结存，此日期之前的单据不能保存"},
        {"insert into HCStock(Customer_ID,StockDate) values('S1',?)",
         "在2030-05-02存在库存结存，此日期之前的单据不能保存"},
    };
    for (const auto& [closing, text] : cases) {
        SCOPED_TRACE(closing);
        Db().Exec(closing, std::string("2030-05-02"));
        for (const Kind* k : kKinds) {
            EXPECT_EQ(Post(k->add, Data(R"("state":1,)")).errmsg(), text) << k->name;
            // The same data without a state is saved while the closing is still in place.
            EXPECT_EQ(Post(k->add, Data()).errcode(), 0) << k->name;
        }
        // Clearing both tables leaves one closing per round, so the second text can only come from
        // the stock closing.
        Db().Exec("delete from HPayable");
        Db().Exec("delete from HCStock");
    }
    // Neither the refused saves nor the open ones moved any stock.
    EXPECT_EQ(Count("CStock"), "0");
}

TEST_F(ShopPurchaseBillsTsql, On635DatesHaveNoTimeAndNoPostedTime) {
    // Replaces the version pinned by SetUp for the rest of this test.
    dbutil::SetErpVersionForTest("635");
    for (const Kind* k : kKinds) {
        const std::string id = Add(*k, R"("state":1,)");
        ASSERT_FALSE(id.empty());
        // A date-time equals its own date only at midnight, so 'day' means that no time was
        // stored. A NULL date would fall into the else branch and read 'time', which fails as
        // well.
        EXPECT_EQ(
            Scalar(std::string(
                       "select case when PostedTime is null then 'no' else 'yes' end+'|'+"
                       "case when Input_Date = cast(Input_Date as date) then 'day' else 'time' end+'|'+"
                       "case when PostedDate = cast(PostedDate as date) then 'day' else 'time' end from ") +
                   k->table + Where(*k, id)),
            "no|day|day")
            << k->name;
    }
}

TEST_F(ShopPurchaseBillsTsql, DeleteTakesLinesAndOwnRowAndTwoPostingSetsPostOnce) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // One bill is deleted and the other stays, so the counts of 1 below show that the delete
        // took only its own rows.
        const std::string keep = Add(*k), id = Add(*k);
        ASSERT_FALSE(id.empty());
        EXPECT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errcode(), 0);
        EXPECT_EQ(Count(k->goods), "1");
        // One row remains for the kept bill's two sizes, since a detail row covers a whole colour.
        EXPECT_EQ(Count(k->detail), "1");
        EXPECT_EQ(Count(dbutil::FullTableName(k->own_table)), "1");

        // Both threads wait here until the other arrives, so that the two sets overlap as closely
        // as possible.
        std::barrier start(2);
        // Sized before the threads start. Each thread writes only its own element, so no lock is
        // needed, and the answers are read only after both joins.
        std::vector<std::string> answers(2);
        std::vector<std::thread> threads;
        // t is captured by value because the loop goes on changing it while the threads run.
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                answers[t] =
                    Post(k->set, SetBody(keep, std::string(R"("state":1,")") + k->money_key + R"(":7,)"))
                        .body;
            });
        for (auto& t : threads)
            t.join();
        // At least one set must succeed; the other may succeed or be refused. What counts is that
        // together they leave one payment and one stock row.
        EXPECT_THAT(answers, ::testing::Contains(::testing::HasSubstr(R"("errcode":0)")));
        EXPECT_EQ(Count("Payments"), "1");
        EXPECT_EQ(Count("CStock"), "1");
        Db().Exec("delete from Payments");
        Db().Exec("delete from CStock");
        Db().Exec("delete from CStockDetail");
    }
}

// The lists: money only with the amount right, the state filter, the bills of the kind alone; the
// get: header names, money settled and cells by colour and size.
TEST_F(ShopPurchaseBillsTsql, ListsAndGetsShowTheBillsOfTheirKind) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        const std::string open = Add(*k);
        const std::string posted = Add(*k, std::string(R"("state":1,")") + k->money_key + R"(":30,)");
        ASSERT_FALSE(open.empty() || posted.empty());
        // A failed list gives its body as the single element, so the matcher prints the error
        // instead of an empty list.
        const auto ids = [&](const std::string& body) {
            const auto a = Post(k->list, body);
            std::vector<std::string> out;
            if (a.errcode() != 0) return std::vector<std::string>{a.body};
            for (const auto& row : a.data().as_array())
                out.push_back(std::string(row.at("id").as_string()));
            return out;
        };
        // The bills share one date, and the one saved later comes first.
        EXPECT_THAT(ids("{}"), ::testing::ElementsAre(posted, open));
        EXPECT_THAT(ids(R"({"filter":{"state":1}})"), ::testing::ElementsAre(posted));
        EXPECT_THAT(ids(R"({"filter":{"state":-1}})"), ::testing::ElementsAre(posted, open));
        // A state text that is no number counts as 0: the open bills.
        EXPECT_THAT(ids(R"({"filter":{"state":"x"}})"), ::testing::ElementsAre(open));
        EXPECT_THAT(ids(R"({"filter":{"state":"abc"}})"), ::testing::ElementsAre(open));
        // Row 0 is the posted bill, which carries the money of 30 and the amount of 5 × 50 = 250.
        const auto boss = Post(k->list, "{}");
        const auto& row = boss.data().as_array()[0].as_object();
        EXPECT_EQ(row.at(k->money_key).to_number<double>(), 30) << boss.body;
        EXPECT_EQ(row.at("amount").to_number<double>(), 250);
        EXPECT_EQ(row.at("quantity").to_number<double>(), 5);
        EXPECT_EQ(row.at("shop_name").as_string(), "一店");
        // A following page of the same report has the columns key, but with null in it.
        const auto next =
            Post(k->list,
                 R"({"rpttag":")" + std::string(boss.extra().at("rpttag").as_string()) + R"(","offset":1})");
        EXPECT_TRUE(next.extra().at("columns").is_null()) << next.body;
        LogIn("U2");
        const auto clerk = Post(k->list, "{}");
        ASSERT_EQ(clerk.errcode(), 0) << clerk.body;
        // Without the amount right the keys are left out of the rows altogether, not sent as zero
        // or null.
        for (const auto& r : clerk.data().as_array()) {
            EXPECT_FALSE(r.as_object().contains("amount"));
            EXPECT_FALSE(r.as_object().contains(k->money_key));
        }
        for (const auto& c : clerk.extra().at("columns").as_array())
            EXPECT_NE(c.at("field").as_string(), "amount");
        // The get below checks the money, so it has to run as U1 again.
        LogIn("U1");

        // The blanks around the number are trimmed by the get; the print handler, by contrast,
        // does not accept them.
        const auto got = Post(k->get, R"({"id":" )" + posted + R"( "})");
        ASSERT_EQ(got.errcode(), 0) << got.body;
        const auto& bill = got.data().as_object();
        EXPECT_EQ(bill.at("shop_name").as_string(), "一店");
        EXPECT_EQ(bill.at("supplier_name").as_string(), "一号厂");
        EXPECT_EQ(bill.at(k->money_key).to_number<double>(), 30);
        EXPECT_EQ(bill.at("balance_account_name").as_string(), "现金");
        EXPECT_FALSE(bill.contains("shop_abbrev"));
        // Flattens the size cells to name=quantity, so one matcher checks the sizes, their
        // quantities and their order.
        std::vector<std::string> cells;
        for (const auto& cell : bill.at("detail").as_array()[0].at("detail").as_array())
            cells.push_back(std::string(cell.at("size_name").as_string()) + "=" +
                            std::to_string(cell.at("quantity").to_number<int64_t>()));
        EXPECT_THAT(cells, ::testing::ElementsAre("M1=2", "M2=3"));
        EXPECT_EQ(Post(k->get, R"({"id":"T0001"})").errmsg(), "单据信息不存在");
    }
}

// Each filter of both lists narrows it by its own column: one draft of each kind (shop S1,
// supplier V1, dated 2030-05-02), asked with a value that matches it and one that does not.
TEST_F(ShopPurchaseBillsTsql, EachFilterNarrowsItsList) {
    // The filter is written as bare members, without braces, and rows is the number of bills it
    // should leave.
    struct Case {
        const char* filter;
        int64_t rows;
    };
    // Most values come in pairs, one matching the draft and one not, so a filter that was ignored
    // would show up as 1 where 0 is expected. Keywords match the supplier number as well as the
    // shop number.
    const Case cases[] = {
        {R"("shop_id":"S1")", 1},
        {R"("shop_id":"S2")", 0},
        {R"("supplier_id":"V1")", 1},
        {R"("supplier_id":"V2")", 0},
        {R"("keywords":"V1")", 1},
        {R"("keywords":"V2")", 0},
        {R"("keywords":"S1")", 1},
        {R"("keywords":"S2")", 0},
        {R"("goods_id":"A")", 1},
        {R"("goods_id":"B")", 0},
        {R"("goods_code":"A")", 1},
        {R"("goods_code":"Z")", 0},
        {R"("state":0)", 1},
        {R"("state":1)", 0},
        {R"("created_begin":"2000-01-01")", 1},
        {R"("created_begin":"2999-01-01")", 0},
        {R"("created_end":"2999-01-01")", 1},
        {R"("created_end":"2000-01-01")", 0},
        // The bill days come from the period (a range the client sends for them is replaced).
        {R"("date_type":"custom","begin_date":"2030-05-02","end_date":"2030-05-02")", 1},
        {R"("date_type":"custom","begin_date":"2030-05-03","end_date":"2030-05-09")", 0},
        {R"("date_type":"custom","begin_date":"2030-04-01","end_date":"2030-05-01")", 0},
    };
    for (const Kind* k : kKinds) {
        const std::string id = Add(*k);
        // Reads the total from rptcount instead of counting rows. A failed reply gives -1, which
        // no case expects, so it cannot pass for an empty list.
        const auto rows = [&](const std::string& filter) {
            const auto reply = Post(k->list, R"({"limit":-1,"filter":{)" + filter + "}}");
            EXPECT_EQ(reply.errcode(), 0) << reply.body;
            return reply.errcode() == 0 ? reply.extra().at("rptcount").as_int64() : int64_t{-1};
        };
        for (const Case& c : cases)
            EXPECT_EQ(rows(c.filter), c.rows) << k->name << " " << c.filter;
        // The code filter accepts part of a number: the id without its first letter still finds
        // the bill, while the id with a 9 added finds none.
        EXPECT_EQ(rows(R"("code":")" + id.substr(1) + R"(")"), 1) << k->name;
        EXPECT_EQ(rows(R"("code":")" + id + R"(9")"), 0) << k->name;
    }
}

// The print document: no size-column form on any printer, the size-group form as cells, the
// debt in decimal arithmetic and the number exactly as stored.
TEST_F(ShopPurchaseBillsTsql, PrintDataHasNoSizeColumnForm) {
    testsupport::TempFolder folder;
    // Each template writes its own suffix into "form", so the output shows which one was chosen.
    // The amount is quoted and the debt is not, so one is checked as text and the other as a
    // number.
    for (const Kind* k : kKinds)
        for (const char* form : {"", "-1", "-2", "-4"})
            folder.Write(
                std::string("templates/vantoq/") + k->name + ".print_data" + form + ".json",
                std::string(R"({"form":")") + form +
                    R"(","amount":"{{.bill_amount}}","debt":{{.bill_debt}},"q":{{.bill_quantity}},)"
                    R"("n":{{.__detail_length}},"goods":{{.bill_goods_count}},"shop":"{{.shop_name}}"})");
    // Declared after the temporary folder, so it is destroyed before it.
    testsupport::ScopedWorkingFolder cwd(folder.path());
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // The debt is 250 - 0.2 = 249.8, a value that binary floating point cannot hold exactly.
        const std::string id = Add(*k, std::string(R"("state":1,")") + k->money_key + R"(":0.2,)");
        ASSERT_FALSE(id.empty());
        // Gives the printed document as JSON text, or the refusal text on failure. `extra` has to
        // bring its own leading comma.
        const auto print = [&](const std::string& body_id, const std::string& extra) {
            const auto reply = Post(k->print, R"({"id":")" + body_id + R"(")" + extra + "}");
            return reply.errcode() == 0 ? zucommon::util::ToJson(reply.data()) : reply.errmsg();
        };
        // Types 1 and 2 count one detail line for the colour, while type 4 and a missing type
        // count two, one for each size.
        EXPECT_EQ(print(id, R"(,"print_type":1)"),
                  R"({"amount":"250","debt":249.8,"form":"-1","goods":1,"n":1,"q":5,"shop":"一店"})");
        EXPECT_EQ(print(id, R"(,"print_type":2)"),
                  R"({"amount":"250","debt":249.8,"form":"-2","goods":1,"n":1,"q":5,"shop":"一店"})");
        // One row per size cell under every other type, 4 included, on any printer.
        EXPECT_EQ(print(id, R"(,"print_type":4,"printer_cmd":"tsc")"),
                  R"({"amount":"250","debt":249.8,"form":"-4","goods":1,"n":2,"q":5,"shop":"一店"})");
        EXPECT_EQ(print(id, ""),
                  R"({"amount":"250","debt":249.8,"form":"","goods":1,"n":2,"q":5,"shop":"一店"})");
        // Type 3 is refused whichever printer is named.
        for (const char* printer : {"esc", "tsc"})
            EXPECT_EQ(print(id, std::string(R"(,"print_type":3,"printer_cmd":")") + printer + R"(")"),
                      "还未适配尺码横排打印");
        // SQL Server's = ignores trailing blanks, so finding nothing here means that the number is
        // compared more strictly than that.
        EXPECT_EQ(print(id + " ", ""), "单据信息不存在");
        EXPECT_EQ(print("T0001", ""), "单据信息不存在");
    }
}

// A posting save that fails inside its transaction leaves no rows, and the pool keeps serving.
TEST_F(ShopPurchaseBillsTsql, ASaveFailingHalfwayLeavesNothing) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        const std::string before = Snapshot(*k);
        // A balance account too long for the own row fails after the header and the lines.
        const auto a = Post(k->add, Data(R"("state":1,")" + std::string(k->money_key) +
                                         R"(":5,"balance_account_id":")" + std::string(300, 'x') + R"(",)"));
        // Only the failure itself is checked, not its text.
        EXPECT_NE(a.errcode(), 0) << a.body;
        EXPECT_EQ(Snapshot(*k), before);
        // A plain save right afterwards shows that the failed transaction does not hold up the
        // next one.
        EXPECT_FALSE(Add(*k).empty());
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
