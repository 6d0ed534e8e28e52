/*
 * Exercises how a goods bill goes from request JSON to database rows, and how it is then audited,
 * against a fake database that replies to statements by pattern and records them. The data path is
 * JSON to goods lines, lines to two work tables, work tables to the kind's goods and detail
 * tables, with SaveBill running these steps in one transaction. The fixture installs process-wide
 * configuration, ERP version and schema before each test and clears them afterwards. A test must
 * register its replies before it calls the code, then judges the result by error text, SQL,
 * arguments and transaction events.
 */
#include "services/bill_save.h"

#include <algorithm>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "services/bill_kind.h"
#include "services/pay_lines.h"
#include "support/error_text.h"
#include "support/fake_db.h"
#include "zucommon/util/json.h"

namespace services {
namespace {

using common::dbutil::Decimal;
using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::ErrorText;
using testsupport::FakeDb;

// Malformed text throws from the parser, so a typing error in a test's JSON shows up as an
// exception and not as a refusal by the code under test.
zucommon::util::Json Parse(std::string_view text) {
    return boost::json::parse(text);
}

class BillSaveTest : public testing::Test {
protected:
    // The config is kept in a member so that a test can change one setting and install the whole
    // again. The schema set here is what puts "dbo." into the lock names expected further down.
    void SetUp() override {
        common::config::Config c;
        c.custom.erp_version = "zavudodo";
        config_ = c;
        common::config::SetConfigForTest(config_);
        common::dbutil::SetErpVersionForTest(std::nullopt);
        common::dbutil::SetAppSchemaForTest("dbo");
    }
    // Runs after a failed ASSERT too. The last test leaves ERP version "635" in force and relies
    // on this reset, since the override is not tied to the fixture object.
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        common::dbutil::SetAppSchemaForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }
    // Call this before filling the work tables; it installs a changed copy of the configuration,
    // leaving the other settings as SetUp made them.
    void UseInputOrder() {
        config_.custom.billSaveGoodsUseInputOrder = true;
        common::config::SetConfigForTest(config_);
    }
    // Every work-table statement answers; no entry lacks a size column.
    void WorkTables() {
        db.On("^create table ##");
        db.On("^insert into ##[0-9a-f]{32}\\(_gindex");
        db.On("^update a set a.size_class=g.size_class");
        // This query looks for an offending entry, so an empty result means the sizes are
        // accepted. A row here would turn into a refusal, as the test of unknown goods shows.
        db.On("^select top 1 a.goods_id,a.size_id")
            .Return(Rows({{"goods_id", "varchar"}, {"size_id", "varchar"}}));
        // The same convention for colours: no row, no objection.
        db.On("^select top 1 a.goods_id,a.color_id")
            .Return(Rows({{"goods_id", "varchar"}, {"color_id", "varchar"}}));
        db.On("^update ##[0-9a-f]{32} set S\\d+=quantity");
        db.On("^update ##[0-9a-f]{32} set delivery_date=");
        // The shorter pattern for the cell insert above matches this statement as well. Neither
        // reply carries rows, so it makes no difference which of the two is used.
        db.On("^insert into ##[0-9a-f]{32}\\(_gindex,goods_id,price,delivery_date");
        db.On("^update a set a.order_index=b.id");
    }

    // What a save of a new delivery (number D000000007) by user U1 runs before its header.
    void NewDeliveryNumbered() {
        db.On(R"(^select max\(SizeCount\))").Return(Rows({{"count", "int"}}).Add(2));
        // sp_getapplock returns 0 when the lock is granted at once and a negative number when it
        // is not, so 0 lets the save go on.
        db.On("sp_getapplock").Return(Rows({{"r", "int"}}).Add(0));
        db.OnSql(kUserLookup).Return(Rows({{"text1", "varchar"}}).Add("U1"));
        WorkTables();
        db.On("^select upper\\(ltrim").Return(Rows({{"zone", "varchar"}}));
        // The number comes back through an output parameter, not a result set, hence Output in
        // place of Return.
        db.On("^exec pn_GetMaxBillIdByCustomerID").Output("MaxBillID", "D000000007");
    }

    // Serves both as the registered statement and as the text searched for in the record, so the
    // reply and the assertions cannot drift apart.
    static constexpr const char* kUserLookup = "select rtrim(UserNo) text1 from [Right] where UserNo = ?";
    common::config::Config config_;
    // GoogleTest builds a new fixture for each test, so neither replies nor recorded statements
    // carry over from one test to the next.
    FakeDb db;
};

TEST_F(BillSaveTest, GoodsLinesFromTheRequest) {
    // Numbers come both as JSON numbers and as text, because the parser takes either form. The
    // second line covers absent values.
    const auto lines = GoodsLinesFromJson(Parse(R"([
        {"goods_id":"G1","price":12.5,"unit_price":"20","discount":0.625,"remark":"r","delivery_date":"2024-05-01",
         "salesman_id":7,"detail":[{"color_id":"RED","size_id":"M","quantity":2},{"color_id":"RED","quantity":-4},
                                   {"size_id":"L","quantity":"3"}]},
        {"goods_id":"G2","price":null,"unit_price":"","detail":[{"color_id":"RED","quantity":1}]}
    ])"));
    ASSERT_EQ(lines.size(), 2u);
    const GoodsLine& a = lines[0];
    EXPECT_EQ(a.goods_id, "G1");
    EXPECT_EQ(a.price->text, "12.5");  // decimal text, never a floating number on the wire
    EXPECT_EQ(a.unit_price->text, "20");
    EXPECT_EQ(a.discount->text, "0.625");
    EXPECT_EQ(a.salesman_id, "7");
    ASSERT_EQ(a.cells.size(), 3u);
    EXPECT_EQ(a.cells[0].quantity, 2);
    // A cell without a size stays distinct from one with an empty size: the id is absent, not "".
    EXPECT_EQ(a.cells[1].size_id, std::nullopt);
    EXPECT_EQ(a.cells[1].quantity, -4);
    EXPECT_EQ(a.cells[2].quantity, 3);
    // Missing keys are NULL, the salesman the empty text; a price of null or "" is a missing one.
    EXPECT_EQ(lines[1].price, std::nullopt);
    EXPECT_EQ(lines[1].unit_price, std::nullopt);
    EXPECT_EQ(lines[1].discount, std::nullopt);
    EXPECT_EQ(lines[1].salesman_id, "");
    EXPECT_EQ(lines[1].cells.size(), 1u);
    // A body that is no list gives no lines and no error, whereas a list holding an empty object
    // is refused below.
    EXPECT_TRUE(GoodsLinesFromJson(Parse("{}")).empty());

    // Each pair is a body and the whole message it must produce. The totals are taken over
    // magnitudes: 2147483647 and -1 would add up to a valid int, yet the row is refused because
    // 2147483647 + 1 = 2147483648 is one too many. Money has 16 digits before the point, so 1e15
    // times 10 = 1e16 fails although the price alone fits, and so do two amounts of 6e15, which
    // make 1.2e16.
    const std::pair<std::string, std::string> refused[] = {
        // A line or a cell that is no object, or a line naming no goods, would save as nothing.
        {R"([1])", "无效的detail参数"},
        {R"(["x"])", "无效的detail参数"},
        {R"([{}])", "无效的detail参数"},
        {R"([{"goods_id":["G1"],"detail":[{"quantity":1}]}])", "无效的goods_id参数"},
        {R"([{"goods_id":"G1","detail":["x"]}])", "无效的detail参数"},
        // A line's cells that are no list; lines that none of has a cell would save no goods row.
        {R"([{"goods_id":"G1","detail":{"color_id":"RED","quantity":1}}])", "无效的detail参数"},
        {R"([{"goods_id":"G1"},{"goods_id":"G2","detail":[]},{"goods_id":"G3","detail":null}])",
         "无效的detail参数"},
        {R"([{"goods_id":"G1","price":"abc","detail":[{"quantity":1}]}])", "货品[G1]的价格无效"},
        {R"([{"goods_id":"G1","discount":true,"detail":[{"quantity":1}]}])", "货品[G1]的折扣无效"},
        {R"([{"goods_id":"G1","detail":[{"quantity":2.5}]}])", "货品[G1]的数量无效"},
        {R"([{"goods_id":"G1","detail":[{"quantity":"two"}]}])", "货品[G1]的数量无效"},
        // A quantity is a whole number the ERP's int columns hold; none is no quantity.
        {R"([{"goods_id":"G1","detail":[{"quantity":null}]}])", "货品[G1]的数量无效"},
        {R"([{"goods_id":"G1","detail":[{"color_id":"RED"}]}])", "货品[G1]的数量无效"},
        {R"([{"goods_id":"G1","detail":[{"quantity":3e9}]}])", "货品[G1]的数量无效"},
        {R"([{"goods_id":"G1","detail":[{"quantity":2147483648}]}])", "货品[G1]的数量无效"},
        {R"([{"goods_id":"G1","detail":[{"quantity":-2147483649}]}])", "货品[G1]的数量无效"},
        {R"([{"goods_id":"G1","detail":[{"quantity":1e300}]}])", "货品[G1]的数量无效"},
        {R"([{"goods_id":"G1","detail":[{"quantity":"1.5"}]}])", "货品[G1]的数量无效"},
        {R"([{"goods_id":"G1","detail":[{"quantity":" 2"}]}])", "货品[G1]的数量无效"},
        {R"([{"goods_id":"G1","detail":[{"quantity":true}]}])", "货品[G1]的数量无效"},
        {R"([{"goods_id":"G1","detail":[{"quantity":{"n":1}}]}])", "货品[G1]的数量无效"},
        // Each fits, their sums do not: the goods row's, then the bill's.
        {R"([{"goods_id":"G1","detail":[{"quantity":2147483647},{"quantity":-1}]}])",
         "货品[G1]的数量合计超出范围"},
        {R"([{"goods_id":"G1","detail":[{"quantity":2147483647}]},{"goods_id":"G2","detail":[{"quantity":1}]}])",
         "单据的数量合计超出范围"},
        // Ids that the work tables' columns cannot hold.
        {R"([{"goods_id":")" + std::string(101, 'g') + R"(","detail":[{"quantity":1}]}])",
         "字段[goods_id]不能超过100个字节(50个汉字)"},
        {R"([{"goods_id":"G1","detail":[{"color_id":")" + std::string(101, 'c') + R"(","quantity":1}]}])",
         "字段[color_id]不能超过100个字节(50个汉字)"},
        {R"([{"goods_id":"G1","salesman_id":")" + std::string(51, 's') + R"(","detail":[{"quantity":1}]}])",
         "字段[salesman_id]不能超过50个字节(25个汉字)"},
        // Money within decimal(18,2), alone and times the quantity.
        {R"([{"goods_id":"G1","price":1e300,"detail":[{"quantity":1}]}])", "货品[G1]的价格无效"},
        {R"([{"goods_id":"G1","unit_price":"12345678901234567","detail":[{"quantity":1}]}])",
         "货品[G1]的单价无效"},
        {R"([{"goods_id":"G1","price":1e15,"detail":[{"quantity":10}]}])", "货品[G1]的金额超出范围"},
        {R"([{"goods_id":"G1","price":6e15,"detail":[{"quantity":1}]},)"
         R"({"goods_id":"G2","price":6e15,"detail":[{"quantity":1}]}])",
         "单据的金额合计超出范围"},
    };
    // The body is printed on failure, since many rows expect the same message and the text alone
    // would not tell them apart.
    for (const auto& [body, text] : refused)
        EXPECT_EQ(ErrorText([&] { GoodsLinesFromJson(Parse(body)); }), text) << body;
    // The edges themselves are kept.
    const auto edges = GoodsLinesFromJson(
        Parse(R"([{"goods_id":"G1","price":"9999999999999999.99","detail":[{"quantity":1}]},)"
              R"({"goods_id":"G2","price":0,"detail":[{"quantity":"-2147483646"}]}])"));
    // The largest decimal(18,2). The second line's price is 0, so the bill's money total also
    // lands exactly on this limit and does not pass it.
    EXPECT_EQ(edges[0].price->text, "9999999999999999.99");
    // Together with the first line's 1, the magnitudes make 2147483647, the largest total an int
    // column can hold.
    EXPECT_EQ(edges[1].cells[0].quantity, -2147483646LL);
    // One character over the limit, which is the width of the work table's nvarchar(500) remark
    // column. Remarks are limited in characters, while the ids above are limited in bytes.
    const std::string long_remark =
        R"([{"goods_id":"G1","detail":[{"quantity":1}],"remark":")" + std::string(501, 'x') + "\"}]";
    EXPECT_EQ(ErrorText([&] { GoodsLinesFromJson(Parse(long_remark)); }), "货品[G1]的备注超过500个字");

    // A line without cells beside one with cells is left out, whatever else it holds; a bill of
    // such lines alone answers with the kind's own text.
    const auto kept = GoodsLinesFromJson(Parse(R"([{"goods_id":"G1","detail":[{"quantity":1}]},)"
                                               R"({"goods_id":"B1","detail":[]},{"price":"abc"}])"),
                                         "出货明细不能为空");
    // The third line has no goods and an unreadable price, yet raises nothing: lines without cells
    // are dropped before their values are checked. The same price on a line with cells is refused
    // above.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].goods_id, "G1");
    // The second argument replaces the default detail text when no line has a cell.
    EXPECT_EQ(ErrorText([&] {
                  GoodsLinesFromJson(Parse(R"([{"goods_id":"B1","detail":[]}])"), "出货明细不能为空");
              }),
              "出货明细不能为空");
}

TEST_F(BillSaveTest, WorkTablesKeepInputOrderAndLinkCellsToTheirOwnGoodsRow) {
    UseInputOrder();
    WorkTables();
    const auto lines = GoodsLinesFromJson(Parse(R"([
        {"goods_id":"B","price":10,"detail":[{"color_id":"RED","size_id":"M","quantity":1}]},
        {"goods_id":"A","price":5,"detail":[{"color_id":"RED","size_id":"M","quantity":2}]},
        {"goods_id":"B","price":12,"detail":[{"color_id":"RED","size_id":"L","quantity":3}]}
    ])"));
    // The 3 is the number of size columns, which is why the create statement checked below ends in
    // S1, S2 and S3.
    const BillWorkTables work = GoodsBillSaveFillTempData(db, lines, 3);

    std::vector<int64_t> gindex;
    std::string link, group, create;
    // The work tables get random names, so statements are picked out by the names the call
    // returned. The cell inserts are recorded in the order they were run, which lets their first
    // arguments be compared as a sequence.
    for (const auto& st : db.Statements()) {
        if (st.sql.starts_with("insert into " + work.detail + "(_gindex"))
            gindex.push_back(st.args[0].AsInt());
        if (st.sql.starts_with("update a set a.order_index")) link = st.sql;
        if (st.sql.starts_with("insert into " + work.goods)) group = st.sql;
        if (st.sql.starts_with("create table " + work.detail)) create = st.sql;
    }
    EXPECT_THAT(gindex, ElementsAre(0, 1, 0));  // the second B takes the position of the first
    EXPECT_THAT(create,
                HasSubstr("remark nvarchar(500),S1 int default(0),S2 int default(0),S3 int default(0))"));
    // Sorting by _gindex first gives B at 10, B at 12, then A at 5. Sorting by goods_id first
    // would put A in front and lose the order the user typed.
    EXPECT_THAT(group, HasSubstr("order by _gindex,goods_id,price,"));
    // A goods on two lines of other prices: each cell follows its own line's values.
    EXPECT_THAT(link, HasSubstr("a._gindex=b._gindex and a.goods_id=b.goods_id and (a.price=b.price or "
                                "(a.price is null and b.price is null))"));
    // In SQL null = null is not true. Without the paired null test, a cell whose line leaves one
    // of these values out would match no goods row and get no order_index.
    for (const char* column : {"delivery_date", "salesman_id", "remark", "unit_price", "discount"})
        EXPECT_THAT(link, HasSubstr(std::string("(a.") + column + " is null and b." + column + " is null)"));
}

TEST_F(BillSaveTest, RefusesUnknownGoodsAndSizesOutsideTheClass) {
    const auto lines = GoodsLinesFromJson(
        Parse(R"([{"goods_id":"G1","detail":[{"color_id":"RED","size_id":"XXL","quantity":1}]}])"));
    // Both cases return a row without a size column; the known flag decides the message. With 1
    // the goods exists but its class lacks the size, with 0 the goods itself is unknown.
    for (auto [known, text] :
         {std::pair<int, const char*>{1, "货品[G1]的尺码组没有尺码[XXL]"}, {0, "货品[G1]不存在"}}) {
        // A new fake for each round, so that the reply registered for one case cannot answer the
        // next.
        FakeDb fake;
        fake.On("^create table ##");
        fake.On("^insert into ##");
        fake.On("^update a set a.size_class");
        fake.On("^select top 1 a.goods_id,a.size_id")
            .Return(Rows({{"goods_id", "varchar"},
                          {"size_id", "varchar"},
                          {"known", "int"},
                          {"size_field", "varchar"}})
                        .Add("G1", "XXL", known, nullptr));
        EXPECT_EQ(ErrorText([&] { GoodsBillSaveFillTempData(fake, lines, 3); }), text);
        // Nothing is placed in a size column before the refusal.
        EXPECT_THAT(fake.Sql().back(), HasSubstr("where a.size_field is null"));
    }
    // A colour that was sent but not found and a colour that was not sent get different messages,
    // though the same query reports both.
    for (auto [colour, text] : {std::pair<const char*, const char*>{"PINK", "颜色[PINK]不存在"},
                                {nullptr, "货品[G1]的颜色不能为空"}}) {
        FakeDb fake;
        fake.On("^create table ##");
        fake.On("^insert into ##");
        fake.On("^update a set a.size_class");
        // The size check has to pass with no rows here, as it comes before the colour check and
        // would otherwise end the call first.
        fake.On("^select top 1 a.goods_id,a.size_id")
            .Return(Rows({{"goods_id", "varchar"}, {"size_id", "varchar"}}));
        fake.On("^select top 1 a.goods_id,a.color_id from ##[0-9a-f]{32} a left join DictColor c")
            .Return(Rows({{"goods_id", "varchar"}, {"color_id", "varchar"}}).Add("G1", colour));
        EXPECT_EQ(ErrorText([&] { GoodsBillSaveFillTempData(fake, lines, 3); }), text);
    }
}

TEST_F(BillSaveTest, GoodsAndDetailRowsOfAKind) {
    // Only the names matter: the inserts are built from them as text, so no work table has to be
    // filled first.
    const BillWorkTables work{"##d", "##g"};
    db.On("^insert into \\[DeliveryGoods\\]");
    db.On("^insert into \\[DeliveryDetail\\]");
    db.On("^insert into \\[CheckGoods\\]");
    db.On("^insert into \\[CheckDetail\\]");
    const BillKind& outbound = GetBillKind("sale_outbound");
    GoodsBillInsertGoodsDetailBase(db, work, "D0001", "DeliveryGoods", TablesOf(outbound, outbound.lines, 2));
    // The two kinds store different things under the same column name: for the outbound bill
    // UnitPrice takes the line's price, while here price goes to DiscountPrice and unit_price to
    // UnitPrice. The mapping belongs to the kind, so do not infer it from column names.
    const BillKind& retail = GetBillKind("shop_retail");
    GoodsBillInsertGoodsDetailBase(db, work, "K0001", "CheckGoods", TablesOf(retail, retail.lines, 2));

    const auto st = db.Statements();
    ASSERT_EQ(st.size(), 4u);
    // The row key is the bill id followed by the work row's id padded to five digits: for id 12,
    // right('0000012',5) is '00012', giving D000100012.
    EXPECT_EQ(
        st[0].sql,
        "insert into [DeliveryGoods](DeliveryGoodsID,DeliveryID,Goods_No,Quantity,Explain,UnitPrice)select "
        "?+right('00000'+cast(id as varchar(10)),5),?,goods_id,quantity,remark,price from ##g");
    // The bill id is bound twice, once as the prefix of the row key and once for the DeliveryID
    // column.
    EXPECT_THAT(st[0].args, ElementsAre(Value("D0001"), Value("D0001")));
    // The detail key is built from order_index with the same padding. As order_index is the id of
    // the goods row, a cell's key equals its goods row's key. Grouping merges cells of one colour,
    // so RED in two sizes becomes one row with S1 and S2 filled.
    EXPECT_EQ(
        st[1].sql,
        "insert into [DeliveryDetail](DeliveryGoodsID,ColorID,Long,S1,S2)select "
        "?+right('00000'+cast(order_index as varchar(10)),5),color_id,'0',sum(S1),sum(S2) from ##d group by "
        "order_index,color_id");
    // Optional columns in the order price, delivery date, salesman, unit price, discount.
    EXPECT_THAT(st[2].sql,
                HasSubstr("(CheckGoodsID,CheckID,Goods_No,Quantity,Explain,DiscountPrice,BusiManID,"
                          "UnitPrice,Discount)select ?+right('00000'+cast(id as varchar(10)),5),?,"
                          "goods_id,quantity,remark,price,salesman_id,unit_price,discount from ##g"));
}

TEST_F(BillSaveTest, AFailureHalfWayRollsTheWholeSaveBack) {
    NewDeliveryNumbered();
    db.On("^insert into Delivery");
    db.On("^insert into \\[DeliveryGoods\\]");
    // Fails at the last of the three inserts, when the header and the goods row have already been
    // written and there is something to undo.
    db.On("^insert into \\[DeliveryDetail\\]").Fail("String or binary data would be truncated.");

    BillSave save;
    save.user_id = "U1";
    save.lines = GoodsLinesFromJson(
        Parse(R"([{"goods_id":"G1","price":1,"detail":[{"color_id":"RED","size_id":"M","quantity":1}]}])"));
    save.write_header = [](common::dbutil::Session& tx, const std::string& id) {
        tx.Exec("insert into Delivery(DeliveryID) values(?)", id);
    };
    bool after = false;
    // This hook runs after the lines are written, so the flag it sets by reference must still be
    // false when a line insert throws.
    save.after_lines = [&](common::dbutil::Session&, const std::string&, const FoundNames&) { after = true; };
    EXPECT_EQ(ErrorText([&] { SaveBill(db, GetBillKind("sale_outbound"), save); }),
              "String or binary data would be truncated.");
    EXPECT_FALSE(after);
    EXPECT_THAT(db.Events(), ElementsAre("begin", "rollback"));
    // The last recorded statement ran inside the transaction, so nothing was executed after the
    // rollback.
    EXPECT_EQ(db.Statements().back().tx_depth, 1);
}

// A save looks each record it names up once, under its hold, and every row it writes stores the
// code that look-up found: the header the client's "c1 " was written into, and the pay rows.
TEST_F(BillSaveTest, ANamedRecordIsLookedUpOnceAndEveryRowStoresItsCode) {
    NewDeliveryNumbered();
    // The reply differs from what the client sends in case and trailing blank. Any row that kept
    // the sent spelling can therefore be told from one storing the found code.
    db.OnSql("select rtrim(Customer_ID) text1 from Customer where Customer_ID = ?")
        .Return(Rows({{"text1", "varchar"}}).Add("C1"));
    db.On("^insert into Delivery");
    db.On("^update \\[Delivery\\] set \\[?Customer_ID\\]? = \\?");
    db.On("^insert into \\[DeliveryGoods\\]");
    db.On("^insert into \\[DeliveryDetail\\]");
    db.On("^insert into Payment\\(");

    BillSave save;
    save.user_id = "U1";
    save.lines = GoodsLinesFromJson(
        Parse(R"([{"goods_id":"G1","price":1,"detail":[{"color_id":"RED","size_id":"M","quantity":1}]}])"));
    // Declaring the name here is what gets it held and looked up; the hooks then work from that
    // result instead of querying again.
    save.names = {{NamedKind::kCustomer, "c1 "}};
    // Writes the sent spelling on purpose: SaveBill has to correct the header afterwards with its
    // own update.
    save.write_header = [](common::dbutil::Session& tx, const std::string& id) {
        tx.Exec("insert into Delivery(DeliveryID,Customer_ID) values(?,?)", id, "c1 ");
    };
    // CodeOf is asked with the text exactly as sent, trailing blank included, and gives back the
    // stored code.
    save.after_lines = [](common::dbutil::Session& tx, const std::string& id, const FoundNames& found) {
        WritePayRows(tx, kDeliveryPayRows,
                     {.bill_id = id, .customer_id = found.CodeOf(NamedKind::kCustomer, "c1 ")},
                     {{"现金", Decimal{"30"}}});
    };
    SaveBill(db, GetBillKind("sale_outbound"), save);
    EXPECT_EQ(db.All("from Customer where Customer_ID = ?").size(), 1u);
    // The user the save is made by is held with the customer and found under its hold, once, all
    // before the number: the holds are one per scope, in the order of the scopes' names, then the
    // goods dimension's.
    const auto st = db.Statements();
    // A lock's name is spread over two arguments, so they are joined to compare whole names in the
    // order of locking. A fixed order keeps two saves from each waiting for a lock the other
    // holds.
    std::vector<std::string> holds;
    for (const auto& s : st)
        if (s.sql.find("sp_getapplock") != std::string::npos)
            holds.push_back(s.args[0].text() + s.args[1].text());
    EXPECT_THAT(holds,
                ElementsAre("vantoq:key:dbo.Customer.Customer_ID:c1 ", "vantoq:key:dbo.[Right].UserNo:U1",
                            "vantoq:key:vantoq:goods-structure:*"));
    // Gives the position of the first statement containing the text, or the number of statements
    // if none does.
    const auto at = [&](std::string_view sql) {
        return std::find_if(st.begin(), st.end(),
                            [&](const auto& s) { return s.sql.find(sql) != std::string::npos; }) -
               st.begin();
    };
    EXPECT_EQ(db.All(kUserLookup).size(), 1u);
    EXPECT_LT(at(kUserLookup), at("pn_GetMaxBillIdByCustomerID"));
    // The arguments are the found code, the bill number and, last, the sent spelling that is being
    // replaced.
    EXPECT_THAT(db.Only("update [Delivery] set").args, ElementsAre("C1", "D000000007", "c1 "));
    const auto pay = db.Only("insert into Payment(").args;
    // Counting the values among all arguments checks the customer code without tying the test to
    // its place in the column list.
    EXPECT_EQ(std::count(pay.begin(), pay.end(), Value("C1")), 1);
    EXPECT_EQ(std::count(pay.begin(), pay.end(), Value("c1 ")), 0);
    EXPECT_THAT(db.Events(), ElementsAre("begin", "commit"));
}

// A user deleted between its session check and the save is refused with the user's not-found
// text, under its hold and before any number; every write names its user.
TEST_F(BillSaveTest, AUserWhoIsGoneIsRefusedBeforeAnyNumber) {
    db.On(R"(^select max\(SizeCount\))").Return(Rows({{"count", "int"}}).Add(2));
    db.On("sp_getapplock").Return(Rows({{"r", "int"}}).Add(0));
    // A result with the column but no row is how a user who no longer exists appears.
    db.OnSql(kUserLookup).Return(Rows({{"text1", "varchar"}}));
    BillSave save;
    save.user_id = "U9";
    EXPECT_EQ(ErrorText([&] { SaveBill(db, GetBillKind("sale_outbound"), save); }), "员工[U9]不存在");
    // The transaction is already open when the user is looked up, because the lookup is made under
    // a lock taken within it; a refusal therefore has to roll back.
    EXPECT_THAT(db.Events(), ElementsAre("begin", "rollback"));
    EXPECT_TRUE(db.All("pn_GetMaxBillIdByCustomerID").empty());
    // An empty user is a caller's mistake, not a client's, so it raises a logic_error and not a
    // message about an unknown employee.
    save.user_id.clear();
    EXPECT_THROW(SaveBill(db, GetBillKind("sale_outbound"), save), std::logic_error);
}

TEST_F(BillSaveTest, SetOfAnUnknownBillAndSecondAuditAreRefused) {
    db.On(R"(^select max\(SizeCount\))").Return(Rows({{"count", "int"}}).Add(2));
    db.On("sp_getapplock").Return(Rows({{"r", "int"}}).Add(0));
    WorkTables();
    // The set's first write claims the header while unposted; nothing found, the kind's texts.
    db.On(R"(^update \[Delivery\] set Posted=Posted where DeliveryID = \? and \[Type\] in \(1,2\) )"
          R"(and isnull\(Posted,0\)=0; select @@rowcount n$)")
        .Return(Rows({{"n", "int"}}).Add(0));
    // A claim that changes no row does not say why. This second read separates the cases: a bill
    // found here must already be posted, one not found does not exist.
    db.On(R"(^select rtrim\(DeliveryID\) text1 from \[Delivery\] where DeliveryID = \? and \[Type\] in \(1,2\)$)")
        .Answer([](const testsupport::FakeStatement& st) {
            common::dbutil::Result r;
            Rows rows({{"text1", "varchar"}});
            // Only D8 exists, so one registered reply serves both rounds of the loop below.
            if (st.args[0] == Value("D8")) rows.Add("D8");
            r.sets.push_back(rows);
            return r;
        });
    db.OnSql(kUserLookup).Return(Rows({{"text1", "varchar"}}).Add("U1"));
    for (auto [id, text] : {std::pair<const char*, const char*>{"D9", "出货单[D9]不存在"},
                            {"D8", "出货单已经审核过了，不能被修改"}}) {
        BillSave save;
        // A bill id makes the save a set of an existing bill; the saves above leave it out and are
        // given a new number.
        save.id = id;
        save.user_id = "U1";
        // Drops the recorded events but keeps the replies. Otherwise the second round would also
        // see the first round's begin and rollback.
        db.ClearRecords();
        EXPECT_EQ(ErrorText([&] { SaveBill(db, GetBillKind("sale_outbound"), save); }), text);
        EXPECT_THAT(db.Events(), ElementsAre("begin", "rollback"));
    }

    FakeDb posted;
    posted.On(R"(^select rtrim\(DeliveryID\) text1 from \[Delivery\])")
        .Return(Rows({{"text1", "varchar"}}).Add("D1"));
    // The place the audit would move stock at is read first (none here: nothing to hold).
    posted.On(R"(^select rtrim\(isnull\(Warehouse_No,''\)\) p from \[Delivery\])")
        .Return(Rows({{"p", "varchar"}}));
    posted
        .On(R"(^update \[Delivery\] set Posted=1,PostedDate=getdate\(\),PostedTime=getdate\(\),PostUser=\? )"
            R"(where DeliveryID = \? and \[Type\] in \(1,2\) and isnull\(Posted,0\)=0; select @@rowcount n$)")
        .Return(Rows({{"n", "int"}}).Add(0));
    // The unposted condition is part of the update itself, so of two audits of one bill just one
    // can change the row. The other gets a count of 0 and this refusal.
    EXPECT_EQ(ErrorText([&] { PostBill(posted, GetBillKind("sale_outbound"), "D1", "u1", 2); }),
              "出货单已经审核过了，不能重复审核");
    // The three are the existence check, the place and the claim.
    EXPECT_EQ(posted.Statements().size(), 3u);  // no stock, no accounting
}

TEST_F(BillSaveTest, KindsAreDataWithCompleteEntries) {
    for (const BillKind& kind : BillKinds()) {
        SCOPED_TRACE(std::string(kind.name));
        // Comparing addresses shows that the lookup returns the table's own entry, and that no two
        // kinds share a name: a duplicate would give the other entry's address.
        EXPECT_EQ(&GetBillKind(kind.name), &kind);
        // Table and column names are written into the SQL text, as they cannot be bound as
        // parameters, so each must pass the name check.
        for (std::string_view name : {kind.header_table, kind.bill_id_column})
            EXPECT_TRUE(common::dbutil::IsSafeObjectName(name)) << name;
        // A kind without lines (the shop fee and money bills) names none of their tables.
        if (kind.lines.empty()) {
            EXPECT_TRUE(kind.lines.detail_table.empty() && kind.lines.goods_key_column.empty());
            EXPECT_EQ(kind.stock, StockMove::kNone);
        } else {
            for (std::string_view name :
                 {kind.lines.goods_table, kind.lines.detail_table, kind.lines.goods_key_column})
                EXPECT_TRUE(common::dbutil::IsSafeObjectName(name)) << name;
        }
        // Auditing a kind that moves stock reads the place from the header, so the kind has to
        // name that column.
        if (kind.stock != StockMove::kNone) EXPECT_FALSE(kind.place_column.empty());
        // A set that is not sent the bill date writes back what a kind keeping the whole date holds.
        for (const SetKey& key : kind.set_keys)
            if (key.key == "bill_date" && kind.bill_day == BillDayForm::kAsSent)
                EXPECT_EQ(key.form, KeyForm::kDateTime);
    }
    EXPECT_EQ(ErrorText([] { GetBillKind("no_such_kind"); }), "未知的单据类型: no_such_kind");
    // The condition begins with " and " so that it can be appended to a where clause, with the
    // alias put before the column. A kind without a type filter gives empty text, which leaves the
    // clause as it was.
    EXPECT_EQ(KindCondition(GetBillKind("sale_outbound"), "a."), " and a.[Type] in (1,2)");
    EXPECT_EQ(KindCondition(GetBillKind("sale_order")), "");

    // The customer return writes its staging tables first, except on the first generation.
    const BillKind& ret = GetBillKind("sale_inbound_return");
    EXPECT_EQ(PrimaryLines(ret).goods_table, "PuReceiptSSGoods");
    // The override takes effect over the version in the configuration, so the same kind now yields
    // its other goods table.
    common::dbutil::SetErpVersionForTest("635");
    EXPECT_EQ(PrimaryLines(ret).goods_table, "PuReceiptGoods");
}

}  // namespace
}  // namespace services
