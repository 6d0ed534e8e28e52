/*
 * Follows a bill from its data to printable output: choosing the template file, adding print
 * options, rendering, and arranging detail rows by id or by size group. The rendering tests write
 * their templates into a temporary working folder and script the stored print setting through a
 * FakeDb. The size-group tests script the whole run of statements instead: the size count, loading
 * a work table, the summary, the groups, the used sizes, the rows and the final drop. They also
 * check that this run stays inside one transaction.
 */
#include "services/print_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/dbutil/names.h"
#include "dbmodel/settings.h"
#include "support/fake_db.h"
#include "support/temp_folder.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"

namespace services {
namespace {

using common::dbutil::Rows;
using testing::HasSubstr;
using testsupport::FakeDb;
using zucommon::model::PrintData;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;
using zucommon::util::ToJson;

TEST(PrintTemplate, NameFollowsKindModePrinterPageSizeAndPrintType) {
    struct Case {
        const char* printer_cmd;  // the setting's
        int64_t page_size;        // the setting's
        int64_t print_type;       // the setting's
        int mode;
        const char* req_cmd;
        // A page size of 0 in the request leaves the setting's in force, so no optional is needed
        // here. For the print type 0 is a choice of its own, and only nullopt falls back to the
        // setting.
        int req_page_size;
        std::optional<int> req_print_type;
        const char* extra;
        const char* file;
    };
    // The parts are joined in a fixed order: variants, printer command, page size, print type.
    // With mode 1, esc, 80 and type 2, both flags give -UseUnitPrice-IsCompany-esc-80-2. The
    // command also decides the extension: html for html, txt for the two xprinter commands, json
    // for esc and tsc. Setting types 3 and 4 are appended, 5 is not.
    const Case cases[] = {
        {"esc", 58, 0, 1, "", 0, std::nullopt, "{}", "sale_outbound.print_data-esc-58.json"},
        {"esc", 58, 0, 0, "", 0, 2, R"({"isCompany":true})", "sale_outbound.print_data-IsCompany-2.json"},
        // Mode 0 never adds a printer or a page size.
        {"tsc", 80, 0, 0, "", 76, std::nullopt, "{}", "sale_outbound.print_data.json"},
        // The setting's print type unless the request has one; a requested 0 adds nothing.
        {"esc", 0, 3, 0, "", 0, std::nullopt, "{}", "sale_outbound.print_data-3.json"},
        {"esc", 0, 3, 0, "", 0, 0, "{}", "sale_outbound.print_data.json"},
        {"esc", 0, 5, 0, "", 0, std::nullopt, "{}", "sale_outbound.print_data.json"},
        // Printer commands; an unknown or empty one prints as esc; the request's command wins.
        {"tsc", 0, 0, 1, "", 0, std::nullopt, "{}", "sale_outbound.print_data-tsc.json"},
        {"weird", 0, 0, 1, "", 0, std::nullopt, "{}", "sale_outbound.print_data-esc.json"},
        {"", 0, 0, 1, "", 0, std::nullopt, "{}", "sale_outbound.print_data-esc.json"},
        {"esc", 58, 1, 1, "html", 0, std::nullopt, "{}", "sale_outbound.print_data-html-58-1.html"},
        {"esc", 58, 0, 1, "xprinter", 40, std::nullopt, "{}", "sale_outbound.print_data-xprinter-40.txt"},
        {"xprinter-label", 0, 4, 1, "", 0, std::nullopt, "{}", "sale_outbound.print_data-xprinter-label-4.txt"},
        // Mode 0 renders JSON whatever the printer command.
        {"html", 58, 0, 0, "", 0, std::nullopt, "{}", "sale_outbound.print_data.json"},
        // Price and company variants come first, in that order; a flag switches them on as the bill
        // handlers read it for the figures (a company's debts), a value that is no flag does not.
        {"esc", 80, 2, 1, "", 0, std::nullopt, R"({"isCompany":true,"useUnitPrice":true})",
         "sale_outbound.print_data-UseUnitPrice-IsCompany-esc-80-2.json"},
        {"esc", 0, 0, 0, "", 0, std::nullopt, R"({"isCompany":"true","useUnitPrice":1})",
         "sale_outbound.print_data-UseUnitPrice-IsCompany.json"},
        {"esc", 0, 0, 0, "", 0, std::nullopt, R"({"isCompany":"1","useUnitPrice":"T"})",
         "sale_outbound.print_data-UseUnitPrice-IsCompany.json"},
        {"esc", 0, 0, 0, "", 0, std::nullopt, R"({"isCompany":"abc","useUnitPrice":[1]})",
         "sale_outbound.print_data.json"},
        {"esc", 0, 0, 0, "", 0, std::nullopt, R"({"isCompany":0,"useUnitPrice":"false"})",
         "sale_outbound.print_data.json"},
    };
    for (const Case& c : cases) {
        dbmodel::PrintSetting setting;
        setting.printer_cmd = c.printer_cmd;
        setting.page_size = c.page_size;
        setting.print_type = c.print_type;
        PrintData req;
        req.Mode = c.mode;
        req.PrinterCmd = c.req_cmd;
        req.PageSize = c.req_page_size;
        req.PrintType = c.req_print_type;
        req.Extra = boost::json::parse(c.extra).as_object();
        // The request is applied before the template is chosen, so the name reflects both: a
        // setting of esc and 58 with a request for xprinter and 40 ends in -xprinter-40.txt.
        ApplyPrintRequest(setting, req);
        EXPECT_EQ(ChoosePrintTemplate("sale_outbound", setting, req).FileName(), c.file);
    }
}

TEST(PrintOptions, RequestTextsWinAndTheTailIsSplitIntoLines) {
    dbmodel::PrintSetting setting;
    setting.title = "销售单";
    setting.qrcode = "Q";
    setting.qrcode_bottom = "扫码";
    PrintData req;
    JsonObject data;
    // An empty tail still yields one empty line, so __tails_length is 1 and not 0.
    PutPrintOptions(data, setting, req, "2026-01-02 03:04:05");
    EXPECT_EQ(ToJson(data),
              R"({"print_time":"2026-01-02 03:04:05","__title":"销售单","__qrcode":"Q","__qrcode_bottom":"扫码",)"
              R"("__tails_length":1,"__tails":[""]})");

    // The same data object is filled again without being cleared, so each call has to overwrite
    // the options left by the one before.
    setting.tail = "谢谢惠顾\n欢迎再来";
    PutPrintOptions(data, setting, req, "t");
    EXPECT_EQ(ToJson(data["__tails"]), R"(["谢谢惠顾","欢迎再来"])");
    EXPECT_EQ(data["__tails_length"], Json(2u));
    EXPECT_TRUE(data["__tails_length"].is_uint64());  // a server counter: emptyZero blanks its 0

    // The request sets no QR code, so the setting's Q must survive while the title, the tail and
    // the bottom text are replaced.
    req.Title = "退货单";
    req.Tail = "一行";
    req.QrcodeBottom = "B";
    PutPrintOptions(data, setting, req, "t");
    EXPECT_EQ(data["__title"], Json("退货单"));
    EXPECT_EQ(data["__qrcode"], Json("Q"));
    EXPECT_EQ(data["__qrcode_bottom"], Json("B"));
    EXPECT_EQ(ToJson(data["__tails"]), R"(["一行"])");
}

// A working folder with templates/vantoq for the rendering tests.
class CommonPrintDataTest : public testing::Test {
protected:
    void SetUp() override { common::dbutil::SetAppSchemaForTest("app"); }
    // Clears the schema override so that it does not carry over into later tests.
    void TearDown() override { common::dbutil::SetAppSchemaForTest(std::nullopt); }
    void Template(const std::string& name, const std::string& text) { dir_.Write("templates/vantoq/" + name, text); }
    // The pattern starts at the table name, so it matches whatever schema is written in front of
    // it.
    void Setting(Rows rows) { db.On(R"("print_setting" WHERE id = \?)").Return(std::move(rows)); }
    // Holds the columns only. Passed on without an added row, it stands for a bill kind that has
    // no stored setting.
    static Rows SettingRows() {
        return Rows({{"id", "varchar"}, {"title", "varchar"}, {"tail", "varchar"}, {"page_size", "int"},
                     {"print_type", "int"}, {"printer_cmd", "varchar"}});
    }

    FakeDb db;
    // Must be declared before cwd_, whose initializer reads its path. Members are destroyed in
    // reverse order, so cwd_ ends while the folder object still exists.
    testsupport::TempFolder dir_;
    testsupport::ScopedWorkingFolder cwd_{dir_.path()};
};

TEST_F(CommonPrintDataTest, RendersTheChosenJsonTemplateOverTheMergedData) {
    Setting(SettingRows().Add("sale_outbound", "销售发货单", "", 58, 0, "esc"));
    // The name has to match the choice made from mode 1, esc and 58; the print type 0 adds no
    // part. The placeholders read both the bill's own field and the options merged into the data.
    Template("sale_outbound.print_data-esc-58.json",
             R"({"title":"{{.__title}}","no":"{{.bill_no}}","tails":{{len .__tails}},"at":"{{.print_time}}"})");
    JsonObject data;
    data["bill_no"] = "D001";
    PrintData req;
    req.Mode = 1;
    const Json out = CommonPrintData(db, "sale_outbound", data, req);
    EXPECT_EQ(out.at("title"), Json("销售发货单"));
    EXPECT_EQ(out.at("no"), Json("D001"));
    // The setting's tail is empty, which still counts as one line.
    EXPECT_EQ(out.at("tails"), Json(1));
    // The time is taken during the call and cannot be compared exactly; 19 is the length of a text
    // such as 2026-01-02 03:04:05.
    EXPECT_EQ(out.at("at").as_string().size(), 19u);
    // The data object comes back to the caller with the options in it.
    EXPECT_EQ(data["bill_no"], Json("D001"));
    EXPECT_EQ(data["__title"], Json("销售发货单"));
    EXPECT_THAT(db.Statements()[0].args, testing::ElementsAre("sale_outbound"));
}

TEST_F(CommonPrintDataTest, HtmlAndXprinterTemplatesComeBackAsText) {
    // No setting row exists, so the title and the printer command come from the request alone.
    Setting(SettingRows());
    Template("order.print_data-html.html", "<b>{{.__title}}</b>");
    Template("order.print_data-xprinter.txt", "T:{{.__title}}");
    JsonObject data;
    PrintData req;
    req.Mode = 1;
    req.Title = "订单";
    req.PrinterCmd = "html";
    EXPECT_EQ(ToJson(CommonPrintData(db, "order", data, req)), R"({"html":"\u003cb\u003e订单\u003c/b\u003e"})");
    req.PrinterCmd = "xprinter";
    EXPECT_EQ(ToJson(CommonPrintData(db, "order", data, req)), R"({"xprinter":"T:订单"})");
}

TEST_F(CommonPrintDataTest, TemplateFaultsAreErrors) {
    Setting(SettingRows());
    // This text has no template action, so it renders unchanged and fails only when the result is
    // parsed as JSON. The payment template fails earlier, on a function that does not exist.
    Template("receipt.print_data.json", "{not json");
    Template("payment.print_data.json", "{{.x | nosuchfunc}}");
    JsonObject data;
    // A default request picks the plain file name, with no printer, page size or print type in it.
    const PrintData req;
    try {
        CommonPrintData(db, "shop_fee", data, req);
        // Reached only if the call returns; the expected error has to name the missing file.
        FAIL() << "missing template rendered";
    } catch (const zucommon::util::Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("shop_fee.print_data.json"));
    }
    EXPECT_THROW(CommonPrintData(db, "receipt", data, req), zucommon::util::Error);
    EXPECT_THROW(CommonPrintData(db, "payment", data, req), zucommon::util::Error);
}

TEST(PrintDetail, GroupsRowsByIdInFirstSeenOrderOrCountsRuns) {
    const JsonArray rows = boost::json::parse(R"([{"id":"A","q":1},{"id":"B","q":2},{"id":"A","q":3},{"id":"C","q":4}])")
                               .as_array();
    // With false, rows sharing an id are collected even when others stand between them: A, B, A, C
    // becomes three groups, with both A rows in the first.
    const PrintDetail grouped = CommonPrintDataGetDetail(rows, false);
    EXPECT_EQ(grouped.count, 3);
    EXPECT_EQ(ToJson(grouped.value),
              R"([[{"id":"A","q":1},{"id":"A","q":3}],[{"id":"B","q":2}],[{"id":"C","q":4}]])");
    // With true the rows come back unchanged and only the count is worked out, as the number of
    // runs of equal ids: A, B, A, C has four.
    const PrintDetail flat = CommonPrintDataGetDetail(rows, true);
    EXPECT_EQ(flat.count, 4);
    EXPECT_EQ(flat.value, Json(rows));

    // The ids 1, 1, 2, 1 and a missing one form four runs but three groups, since the later 1
    // joins the first. The row without an id counts as a value of its own.
    const JsonArray runs = boost::json::parse(R"([{"id":1},{"id":1},{"id":2},{"id":1},{}])").as_array();
    EXPECT_EQ(CommonPrintDataGetDetail(runs, true).count, 4);
    EXPECT_EQ(CommonPrintDataGetGroupDetail(runs).count, 3);
    EXPECT_EQ(CommonPrintDataGetDetail(JsonArray(), false).count, 0);
}

// The second value is the bill's own price column. Left empty, both price and unit_price are read
// from the goods table.
constexpr BillPrintTables kDelivery{"UnitPrice", "", "DeliveryGoods", "DeliveryDetail", "DeliveryID",
                                    "DeliveryGoodsID"};

TEST(PrintDetailLoad, SelectsTheBillRowsIntoTheWorkTable) {
    // The first argument sets how many size columns are written, here S1 and S2. ISNULL keeps one
    // NULL size from turning the whole sum into NULL. The comparison is exact, including tabs and
    // double spaces, and the bill id stays a placeholder.
    EXPECT_EQ(PrintDetailLoadSql(2, "##t", kDelivery),
              "select upper(rtrim(g.Size_Class)) sizegroup, rtrim(b.goods_no) code,rtrim(g.goods_name) name,"
              "g.UnitPrice price,g.UnitPrice unit_price,\trtrim(c.ColorID) color_id,isnull(clr.color,'') color_name,"
              "c.S1,c.S2,ISNULL(c.S1,0)+ISNULL(c.S2,0) quantity,g.UnitPrice*(ISNULL(c.S1,0)+ISNULL(c.S2,0)) amount,"
              "g.UnitPrice *(ISNULL(c.S1,0)+ISNULL(c.S2,0)) unit_amount,isnull(b.explain,'') remark,"
              "isnull(g.helpremember,'') helpremember into ##t from DeliveryGoods b with(nolock)"
              "   left join Goods g with(nolock) on b.goods_no=g.goods_no\tinner join DeliveryDetail c with(nolock) "
              "on b.DeliveryGoodsID=c.DeliveryGoodsID\tleft join vgoodscolor  clr on g.goods_no=clr.goods_no and "
              "c.ColorID=clr.ColorID where b.DeliveryID = ?");
    BillPrintTables priced = kDelivery;
    // With a bill price column, price comes from the bill line, while unit_price stays the price
    // of the goods.
    priced.bill_price_column = "DiscountPrice";
    EXPECT_THAT(PrintDetailLoadSql(1, "##t", priced), HasSubstr("b.DiscountPrice price,g.UnitPrice unit_price"));
}

class SizeGroupsTest : public testing::Test {
protected:
    static Rows DetailRows() {
        return Rows({{"sizegroup", "varchar"}, {"code", "varchar"}, {"color_id", "varchar"}, {"s1", "int"},
                     {"s2", "int"}, {"s3", "int"}, {"quantity", "int"}, {"remark", "varchar"}});
    }
    // Scripts the size count of the largest size class, which sets how many S columns the load
    // reads.
    void SizeCount(int n) {
        db.On(R"(^select max\(SizeCount\) count from \(select Size_Class,count\(\*\) as SizeCount from DictSize)")
            .Return(Rows({{"count", "int"}}).Add(n));
    }
    // Scripts the answers for one complete run. The patterns accept ## followed by 32 hex digits,
    // because the work table's name is not known beforehand.
    void Declare(Rows groups, Rows used, Rows detail) {
        db.On(R"(^select upper\(rtrim\(g\.Size_Class\)\) sizegroup)").Affected(5);
        // The two figures, 3 and 1, come out as bill_goods_count and goods_remark_count.
        db.On(R"(^select \(select count\(distinct code\) from ##[0-9a-f]{32}\) text1)")
            .Return(Rows({{"text1", "int"}, {"text2", "int"}}).Add(3, 1));
        db.On(R"(^select distinct sizegroup text1 from ##[0-9a-f]{32}$)").Return(std::move(groups));
        db.On(R"(^select x\.sizegroup, x\.idx, d\.size from \(select sizegroup, 'S1' field, 1 idx from ##)")
            .Return(std::move(used));
        // Ordering by code puts the rows of one goods next to each other, which marking its last
        // row relies on.
        db.On(R"(^select \* from ##[0-9a-f]{32} order by code,color_id$)").Return(std::move(detail));
        db.On(R"(^if object_id\(\?\) is not null drop table ##[0-9a-f]{32}$)");
    }

    FakeDb db;
};

TEST_F(SizeGroupsTest, LaysTheRowsOutPerSizeGroupWithOnlyTheUsedSizes) {
    // The groups are output in this order, M before K, although the first detail row belongs to K.
    // The size M arrives twice and must appear once in the layout.
    Declare(Rows({{"text1", "varchar"}}).Add("M").Add("K").Add("EMPTY"),
            Rows({{"sizegroup", "varchar"}, {"idx", "int"}, {"size", "varchar"}})
                .Add("K", 1, "F")
                .Add("M", 2, "M")
                .Add("M", 2, "M")  // DictSize names a column twice
                .Add("M", 3, "L")
                .Add("EMPTY", 3, ""),
            DetailRows()
                .Add("K", "G2", "01", 4, nullptr, nullptr, 4, "")
                .Add("M", "G1", "01", 0, 1, 2, 3, "r")
                .Add("M", "G1", "02", 0, 0, 1, 1, "r")
                .Add("K", "G3", "01", 1, nullptr, nullptr, 1, "")
                .Add("M", "G4", "01", 0, 2, 0, 2, "")
                .Add("EMPTY", "G5", "01", 0, 0, 0, 0, ""));
    SizeCount(3);
    JsonObject data;
    data["bill_no"] = "D1";
    FillPrintData4(db, "D1", data, "UnitPrice", "", "DeliveryGoods", "DeliveryDetail", "DeliveryID",
                   "DeliveryGoodsID");
    EXPECT_THAT(db.Events(), testing::ElementsAre("begin", "commit"));
    // Depth 1 for each statement means that the size count and the final drop also run inside the
    // transaction, before the commit.
    for (const auto& st : db.Statements())
        EXPECT_EQ(st.tx_depth, 1) << st.sql;

    // Counts EMPTY as well, although that group is not laid out.
    EXPECT_EQ(data["group_count"], Json(3u));
    EXPECT_EQ(data["bill_goods_count"], Json(3u));
    EXPECT_EQ(data["goods_remark_count"], Json(1u));
    // The most sizes used by one group, here M with two, not the 3 returned by the size count.
    EXPECT_EQ(data["max_size_count"], Json(2u));
    // Only laid-out rows count: three of M and two of K. The row of EMPTY is left out.
    EXPECT_EQ(data["detail_count"], Json(5u));
    EXPECT_TRUE(data["detail_count"].is_uint64());
    const JsonArray& detail = data["detail"].as_array();
    ASSERT_EQ(detail.size(), 2u);  // EMPTY has no used size

    const JsonObject& m = detail[0].as_object();
    EXPECT_EQ(m.at("sizegroup"), Json("M"));
    // The field is the index with an s in front: index 2 gives s2, the key under which the detail
    // rows hold the quantity.
    EXPECT_EQ(ToJson(m.at("sizes")), R"([{"field":"s2","size":"M"},{"field":"s3","size":"L"}])");
    EXPECT_EQ(m.at("_prnRowIndex"), Json(0u));
    EXPECT_EQ(m.at("padding_size_count"), Json(0u));
    EXPECT_EQ(ToJson(m.at("padding_sizes")), "[]");
    const JsonArray& m_rows = m.at("detail").as_array();
    ASSERT_EQ(m_rows.size(), 3u);
    // The last row of each goods is marked.
    EXPECT_FALSE(m_rows[0].as_object().contains("_islast"));
    EXPECT_EQ(m_rows[1].at("_islast"), Json(true));
    EXPECT_EQ(m_rows[2].at("_islast"), Json(true));
    EXPECT_EQ(m_rows[0].at("s3"), Json(2));

    const JsonObject& k = detail[1].as_object();
    EXPECT_EQ(ToJson(k.at("sizes")), R"([{"field":"s1","size":"F"}])");
    // The extra 1 is added for each group passed, so a third group after these two rows of K would
    // start at 4 + 2 + 1 = 7.
    EXPECT_EQ(k.at("_prnRowIndex"), Json(4u));  // 0 + 3 rows + 1
    // Padding fills a group up to max_size_count: K uses one size of two, so one is missing and
    // padding_sizes has one entry.
    EXPECT_EQ(k.at("padding_size_count"), Json(1u));
    EXPECT_EQ(ToJson(k.at("padding_sizes")), "[0]");
    EXPECT_EQ(k.at("detail").as_array().size(), 2u);
    EXPECT_EQ(data["bill_no"], Json("D1"));

    // Statement 0 is the size count; statement 1 loads the work table and binds the bill id.
    EXPECT_THAT(db.Statements()[1].args, testing::ElementsAre("D1"));
    EXPECT_THAT(db.Sql().back(), testing::StartsWith("if object_id(?) is not null drop table ##"));
}

TEST_F(SizeGroupsTest, AQueryFailureEndsItAndRollsBack) {
    SizeCount(2);
    db.On(R"(^select upper\(rtrim)").Affected(1);
    // The load has succeeded by now, so the work table exists when this query fails. The drop must
    // still be sent, ahead of the rollback, and the caller must still get the DbError.
    db.On(R"(count\(distinct code\))").Fail("Invalid column name 'explain'");
    db.On(R"(^if object_id\(\?\) is not null drop table ##)");
    JsonObject data;
    EXPECT_THROW(FillPrintData4(db, "D1", data, "UnitPrice", "", "DeliveryGoods", "DeliveryDetail", "DeliveryID",
                                "DeliveryGoodsID"),
                 common::dbutil::DbError);
    EXPECT_THAT(db.Sql().back(), testing::StartsWith("if object_id(?) is not null drop table ##"));
    EXPECT_THAT(db.Events(), testing::ElementsAre("begin", "rollback"));
}

TEST_F(SizeGroupsTest, RefusesNamesThatCannotStandInSqlAndAnEmptySizeDictionary) {
    JsonObject data;
    BillPrintTables bad = kDelivery;
    bad.bill_id_column = "DeliveryID = '' or 1=1 --";
    // Table and column names are written into the SQL text, so they are checked before anything is
    // sent. The number of sizes is passed in directly here, so this call needs no scripted size
    // count.
    EXPECT_THROW(FillPrintDataSizeGroups(db, 2, "D1", data, bad), zucommon::util::Error);
    // With no sizes there are no S columns to select, so the run stops right after the count and
    // no work table is created.
    SizeCount(0);
    try {
        FillPrintData4(db, "D1", data, "UnitPrice", "", "DeliveryGoods", "DeliveryDetail", "DeliveryID",
                       "DeliveryGoodsID");
        FAIL();
    } catch (const zucommon::util::Error& e) {
        EXPECT_STREQ(e.what(), "没有尺码组");
    }
    EXPECT_EQ(db.Statements().size(), 1u);  // only the size count
}

}  // namespace
}  // namespace services
