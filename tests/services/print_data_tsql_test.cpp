// Print data and option settings on a real T-SQL server: the size-group layout over the stand-in
// ERP's bill tables, and the option look-ups over the rows the installer seeds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/option_setting.h"
#include "services/print_data.h"
#include "services/print_setting.h"
#include "support/tsql_engine.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"

namespace services {
namespace {

using zucommon::util::Json;
using zucommon::util::JsonObject;
using zucommon::util::ToJson;

class PrintDataTsql : public testsupport::TsqlTest {};

TEST_F(PrintDataTsql, LaysABillOutPerSizeGroupFromTheErpTables) {
    auto& db = Db();
    for (const char* sql : {
             "insert into dbo.DictSize (Size_Class, Size, FieldName, DisplayIndex) values "
             "('M','S','S1',1),('M','M','S2',2),('M','L','S3',3),('K','F','S1',1),('X','XL','S1',1)",
             "insert into dbo.Goods (Goods_No, Goods_Name, Size_Class, UnitPrice, HelpRemember) values "
             "('G1','大衣','m ',100,'DY'),('G2','童装','K',50,null),('G3','围巾','X',30,null)",
             "insert into dbo.DictColor (ColorID, Color) values ('01','红'),('02','蓝')",
             "insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1','01'),('G1','02'),('G2','01')",
             "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, UnitPrice, DiscountPrice, "
             "Explain) values ('L1','D1','G1',100,90,'急'),('L2','D1','G2',50,45,null),('L3','D1','G1',100,80,null),"
             "('L4','D1','G3',30,30,null),('L9','D2','G1',100,100,null)",
             "insert into dbo.DeliveryDetail (DeliveryGoodsID, ColorID, S1, S2, S3) values ('L1','01',0,1,2),"
             "('L1','02',0,0,1),('L2','01',3,null,null),('L3','03',0,2,0),('L4','01',0,0,0),('L9','01',5,5,5)",
         }) {
        db.Exec(sql);
    }
    JsonObject data;
    FillPrintData4(db, "D1", data, "UnitPrice", "DiscountPrice", "DeliveryGoods", "DeliveryDetail", "DeliveryID",
                   "DeliveryGoodsID");

    EXPECT_EQ(data["group_count"], Json(3u));  // X has no quantity: counted, not laid out
    EXPECT_EQ(data["bill_goods_count"], Json(3u));
    EXPECT_EQ(data["goods_remark_count"], Json(1u));
    EXPECT_EQ(data["detail_count"], Json(4u));
    EXPECT_EQ(data["max_size_count"], Json(2u));
    const auto& detail = data["detail"].as_array();
    ASSERT_EQ(detail.size(), 2u);
    // The engine returns the distinct groups in an order of its own; find them by name.
    const auto group = [&](const char* name) -> const JsonObject& {
        for (const auto& g : detail)
            if (g.at("sizegroup") == Json(name)) return g.as_object();
        ADD_FAILURE() << "no group " << name;
        return detail[0].as_object();
    };
    const JsonObject& m = group("M");
    EXPECT_EQ(ToJson(m.at("sizes")), R"([{"field":"s2","size":"M"},{"field":"s3","size":"L"}])");
    const auto& rows = m.at("detail").as_array();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at("color_name"), Json("红"));
    EXPECT_EQ(rows[2].at("color_name"), Json(""));  // colour 03 is unknown to vgoodscolor
    EXPECT_EQ(rows[0].at("price"), Json(90.0));  // the line's discount price
    EXPECT_EQ(rows[0].at("unit_price"), Json(100.0));
    EXPECT_EQ(rows[0].at("quantity"), Json(3));
    EXPECT_EQ(rows[0].at("amount"), Json(270.0));
    EXPECT_EQ(rows[0].at("remark"), Json("急"));
    EXPECT_EQ(rows[2].at("_islast"), Json(true));
    EXPECT_EQ(group("K").at("padding_size_count"), Json(1u));
    EXPECT_EQ(ToJson(group("K").at("sizes")), R"([{"field":"s1","size":"F"}])");

    // The work table went with the transaction's end.
    EXPECT_EQ(db.QueryScalar("select count(*) from tempdb.sys.objects where name like '##%'"), "0");
}

TEST_F(PrintDataTsql, OptionSettingsReadAndChangeTheSeededRows) {
    auto& db = Db();
    db.Exec("update " + common::dbutil::FullTableName("option_setting") + " set content = '12.00' where id = ?",
            "goods_auto_create_code_snlen");
    EXPECT_EQ(GetOptionSettingContentInt(db, "goods_auto_create_code_snlen"), 12);
    EXPECT_EQ(GetOptionSettingContent(db, "no_such_option"), "");

    const auto change = ReadSetColumns(boost::json::parse(R"([])").as_array(),
                                       boost::json::parse(R"({"content":1.0,"title":"x"})").as_object(),
                                       OptionSettingSettable());
    // The engine reports no row counts through the driver, so only the stored value is checked.
    UpdateColumnsById(db, common::dbutil::FullTableName("option_setting"), "warehouse_moveout_auto_movein", change);
    EXPECT_EQ(GetOptionSettingContent(db, "warehouse_moveout_auto_movein"), "1");
    EXPECT_TRUE(GetOptionSettingContentBool(db, "warehouse_moveout_auto_movein"));

    const auto groups = OptionSettingGroups(db);
    ASSERT_EQ(groups.size(), 23u);
    EXPECT_EQ(groups[0].at("id"), Json(""));  // the general group comes first
}

TEST_F(PrintDataTsql, PrintSettingColumnsTakeTheClientsValues) {
    auto& db = Db();
    const std::string table = common::dbutil::FullTableName("print_setting");
    const auto change = ReadSetColumns(
        boost::json::parse(R"(["page_size","tail","printer_server_ip"])").as_array(),
        boost::json::parse(R"({"page_size":80.0,"tail":"谢谢\n再见"})").as_object(), PrintSettingSettable());
    UpdateColumnsById(db, table, "sale_outbound", change);
    const JsonObject row = PrintSettingObject(db, "sale_outbound");
    EXPECT_EQ(row.at("page_size"), Json(80));
    EXPECT_EQ(row.at("tail"), Json("谢谢\n再见"));
    EXPECT_EQ(row.at("printer_server_ip"), Json(""));  // NULL, listed without a value

    // None for a column that always holds a value is refused before the database sees it.
    EXPECT_THROW(ReadSetColumns(boost::json::parse(R"(["printer_cmd"])").as_array(),
                                boost::json::parse(R"({})").as_object(), PrintSettingSettable()),
                 zucommon::util::Error);
}

}  // namespace
}  // namespace services
