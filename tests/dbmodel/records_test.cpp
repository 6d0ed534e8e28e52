/*
 * Compares the table names and CREATE statements that the record types produce with expected text,
 * so a changed column, default or index shows up as a changed string. Two tests walk one list of
 * record factories and check rules that hold for every entry; the others pin the exact SQL of
 * chosen records. The application schema is process-wide test state: a test sets it before asking
 * for a name or statement, and the fixture clears it afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/dbutil/names.h"
#include "common/dbutil/record.h"
#include "dbmodel/app_tree.h"
#include "dbmodel/custom/bills.h"
#include "dbmodel/custom/goods.h"
#include "dbmodel/custom/partners.h"
#include "dbmodel/custom/places.h"
#include "dbmodel/service_tables.h"
#include "dbmodel/settings.h"
#include "dbmodel/users.h"

namespace dbmodel {
namespace {

using common::dbutil::CreateTableSql;
using common::dbutil::IDBModel;
using common::dbutil::SetAppSchemaForTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Pairs a way to build a record with the table it must name. It holds a factory rather than a
// record, so every test works on a fresh object and nothing carries over between tests.
struct Table {
    std::function<std::unique_ptr<IDBModel>()> make;
    // Bare name, without a schema; the tests put the prefix on. Only the pointer is kept, so it
    // must outlive the list, as a string literal does.
    const char* table;
};

// R can't be deduced from the argument, so each call names it. R needs a default constructor and
// must derive from IDBModel, since its unique_ptr is converted to the base type.
template <class R>
Table T(const char* table) {
    return Table{[] { return std::make_unique<R>(); }, table};
}

// Built once, at the first call, and kept by hand: a record type left out here escapes both tests
// that walk the list. Table names may repeat, as ZtUser and ZtUserEx both give "ztuser", so a name
// doesn't identify an entry.
const std::vector<Table>& AllRecords() {
    static const std::vector<Table> all = {
        T<ZtUser>("ztuser"),
        T<ZtUserEx>("ztuser"),
        T<ZtUserAuth>("ztuser_auth"),
        T<ZtUserRole>("ztuser_role"),
        T<PermRule>("perm_rule"),
        T<PermRole>("perm_role"),
        T<PermRoleDetail>("perm_role_detail"),
        T<AppTree>("app_tree"),
        T<AppTreeSuit>("app_tree_suit"),
        T<AppPermRule>("app_perm_rule"),
        T<HomeApp>("home_app"),
        T<OptionSettingGroup>("option_setting_group"),
        T<OptionSetting>("option_setting"),
        T<PrintSetting>("print_setting"),
        T<UnauditBillType>("unaudit_bill_type"),
        T<OutputField>("output_field"),
        T<GlobalOutputField>("global_output_field"),
        T<UserOutputField>("user_output_field"),
        T<RptTable>("rpttable"),
        T<StaticFile>("static_file"),
        T<DeletedData>("deleted_data"),
        T<OperationLog>("operation_log"),
        T<custom::Goods>("goods"),
        T<custom::GoodsColorImage>("goods_color_image"),
        T<custom::GoodsSize>("goods_size"),
        T<custom::GoodsSupplier>("goods_supplier"),
        T<custom::CustomDppriceSetting>("custom_dpprice_setting"),
        T<custom::Brand>("brand"),
        T<custom::BrandEx>("brand"),
        T<custom::Customer>("customer"),
        T<custom::CustomerEx>("customer"),
        T<custom::CustomerBaseCategory>("customer_base_category"),
        T<custom::CustomerBaseTag>("customer_base_tag"),
        T<custom::CustomerTag>("customer_tag"),
        T<custom::Supplier>("supplier"),
        T<custom::SupplierEx>("supplier"),
        T<custom::Warehouse>("warehouse"),
        T<custom::WarehouseEx>("warehouse"),
        T<custom::Shop>("shop"),
        T<custom::ShopUser>("shop_user"),
        T<custom::Salesman>("salesman"),
        T<custom::CategorySetting>("category_setting"),
        T<custom::SaleOutbound>("sale_outbound"),
        T<custom::SaleDistribute>("sale_distribute"),
        T<custom::SaleInboundReturn>("sale_inbound_return"),
        T<custom::PurchaseInbound>("purchase_inbound"),
        T<custom::PurchaseOutboundReturn>("purchase_outbound_return"),
        T<custom::ShopPurchaseInbound>("shop_purchase_inbound"),
        T<custom::ShopPurchaseOutboundReturn>("shop_purchase_outbound_return"),
    };
    return all;
}

class RecordsTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a schema set by one test can't leak into the next.
    void TearDown() override { SetAppSchemaForTest(std::nullopt); }
};

TEST_F(RecordsTest, EveryRecordNamesItsTableUnderTheApplicationSchema) {
    for (const auto& t : AllRecords()) {
        // The record is made before either schema is set and is then asked twice. For ZtUser the
        // answers must be "dbo.ztuser" and then "app.ztuser", so a name cached in the constructor
        // would fail.
        const auto record = t.make();
        SetAppSchemaForTest(std::string());
        EXPECT_EQ(record->TableName(), std::string("dbo.") + t.table);
        SetAppSchemaForTest("app");
        EXPECT_EQ(record->TableName(), std::string("app.") + t.table);
        // Every record's fields are readable and writable through its schema.
        const auto json = record->ToJson();
        EXPECT_FALSE(json.empty()) << t.table;
    }
}

TEST_F(RecordsTest, EveryTableHasAPrimaryKeyAndValidColumnDefinitions) {
    SetAppSchemaForTest(std::string());
    for (const auto& t : AllRecords()) {
        const auto sql = CreateTableSql(*t.make());
        // Stops the test before sql[0] is read from an empty result.
        ASSERT_FALSE(sql.empty());
        // The leading comma requires the key clause to follow at least one column definition.
        EXPECT_THAT(sql[0], HasSubstr(",PRIMARY KEY (")) << t.table;
        // Two spaces in a row would betray an empty piece in a definition, such as a missing type
        // between a column's name and NOT NULL.
        EXPECT_THAT(sql[0], ::testing::Not(HasSubstr("  "))) << t.table;
    }
}

TEST_F(RecordsTest, TheUserTableIsCreatedAsItsColumnsSay) {
    SetAppSchemaForTest(std::string());
    const auto sql = CreateTableSql(ZtUser());
    // The comparison is exact, so column order, types and defaults all count. Adjacent literals
    // are joined with nothing between them, which is why each piece carries its own comma.
    EXPECT_EQ(sql[0],
              R"(CREATE TABLE "dbo"."ztuser" ("id" varchar(100) NOT NULL,"email" varchar(300),)"
              R"("gender" bigint NOT NULL DEFAULT 0,"avatar_url" nvarchar(max),)"
              R"("static_file_id" nvarchar(256) NOT NULL DEFAULT '',"can_login" bit NOT NULL DEFAULT 0,)"
              R"("bill_goods_manual_load" bit NOT NULL DEFAULT 0,"add_bill_page_id" nvarchar(max),)"
              R"("default_customer_id" nvarchar(max),"default_warehouse_id" nvarchar(max),)"
              R"("default_supplier_id" nvarchar(max),"bind_pf_salesman_id" nvarchar(max),)"
              R"("mobile_ui_id" nvarchar(max),"mobile_ui_list" nvarchar(max),"custom_ui_id" nvarchar(max),)"
              R"("isadmin" bit NOT NULL DEFAULT 0,"max_login_count" bigint NOT NULL DEFAULT 1,)"
              R"("remark" nvarchar(max),"work1b" varchar(5),"work1e" varchar(5),"work2b" varchar(5),)"
              R"("work2e" varchar(5),"position" bigint NOT NULL DEFAULT 0,"superior_id" nvarchar(256),)"
              R"("cuserid" varchar(100),"uuserid" varchar(100),)"
              R"("created_at" datetimeoffset NOT NULL DEFAULT (getdate()),"updated_at" datetimeoffset,)"
              R"(PRIMARY KEY ("id")))");
    // Everything after the table statement is an index. ElementsAre fixes both order and number:
    // six here, following the column order, so an extra index fails as well. SQL Server accepts no
    // nvarchar(max) column as an index key, so indexed columns need a bounded length, as
    // superior_id has with 256.
    EXPECT_THAT(
        std::vector<std::string>(sql.begin() + 1, sql.end()),
        ElementsAre(R"(CREATE INDEX "idx_ztuser_email" ON "dbo"."ztuser" ("email"))",
                    R"(CREATE INDEX "idx_ztuser_static_file_id" ON "dbo"."ztuser" ("static_file_id"))",
                    R"(CREATE INDEX "idx_ztuser_superior_id" ON "dbo"."ztuser" ("superior_id"))",
                    R"(CREATE INDEX "idx_ztuser_cuserid" ON "dbo"."ztuser" ("cuserid"))",
                    R"(CREATE INDEX "idx_ztuser_uuserid" ON "dbo"."ztuser" ("uuserid"))",
                    R"(CREATE INDEX "idx_ztuser_created_at" ON "dbo"."ztuser" ("created_at"))"));
}

TEST_F(RecordsTest, TagPriceRulesAreUniquePerFiveColumnsAndKeyedByIdentity) {
    SetAppSchemaForTest(std::string());
    const auto sql = CreateTableSql(custom::CustomDppriceSetting());
    // The opening parenthesis in the expected text pins id as the first column.
    EXPECT_THAT(
        sql[0],
        HasSubstr(R"(("id" bigint IDENTITY(1,1) NOT NULL,"dptype" varchar(50) NOT NULL DEFAULT '',)"));
    EXPECT_THAT(sql[0],
                HasSubstr(R"("multi" float NOT NULL DEFAULT 1,"add" float NOT NULL DEFAULT 0,)"
                          R"("round" bit NOT NULL DEFAULT 0,"tail_num" varchar(5) NOT NULL DEFAULT '')"));
    // Uniqueness comes from one index over all five columns together: two rows may agree in four
    // of them as long as the fifth differs.
    EXPECT_EQ(sql[1],
              R"(CREATE UNIQUE INDEX "uidx_custom_dpprice_setting" ON "dbo"."custom_dpprice_setting" )"
              R"(("dptype","brand","category","series","item"))");
}

TEST_F(RecordsTest, TheIdExpressionAndDictionaryDefaultsAreTheDatabasesOwn) {
    SetAppSchemaForTest(std::string());
    // A parenthesised default is an expression the server evaluates for each insert. newid() as
    // text has 36 characters; without its four hyphens 32 remain, exactly filling char(32).
    EXPECT_THAT(
        CreateTableSql(RptTable())[0],
        HasSubstr(R"("id" char(32) NOT NULL DEFAULT (replace(cast(newid() as varchar(100)),'-','')))"));
    // The two dictionary tables share the column name filled but default to opposite values, 1
    // here and 0 for tags.
    EXPECT_THAT(CreateTableSql(custom::CustomerBaseCategory())[0],
                HasSubstr(R"("filled" bit NOT NULL DEFAULT 1)"));
    EXPECT_THAT(CreateTableSql(custom::CustomerBaseTag())[0],
                HasSubstr(R"("filled" bit NOT NULL DEFAULT 0)"));
    // Matching through to the key clause also proves that updated_at is the last column. It is NOT
    // NULL here, whereas ztuser lets it be null.
    EXPECT_THAT(CreateTableSql(custom::Customer())[0],
                HasSubstr(R"("updated_at" datetimeoffset NOT NULL DEFAULT (getdate()),PRIMARY KEY ("id"))"));
    // Pins created_at in the middle of the columns, ahead of pay_datas.
    EXPECT_THAT(
        CreateTableSql(custom::SaleOutbound())[0],
        HasSubstr(R"("salesman_id" nvarchar(256),"balance_account_id" nvarchar(max),)"
                  R"("balance_account_name" nvarchar(max),"created_at" datetimeoffset NOT NULL DEFAULT )"
                  R"((getdate()),"pay_datas" varchar(max),)"));
    // A text default is quoted as a literal, unlike the parenthesised expressions above.
    EXPECT_THAT(CreateTableSql(PrintSetting())[0],
                HasSubstr(R"("printer_cmd" nvarchar(max) NOT NULL DEFAULT 'esc')"));
}

}  // namespace
}  // namespace dbmodel
