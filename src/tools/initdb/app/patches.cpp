/*
 * Adds missing columns, indexes and views to the application's own tables and to the ERP tables in
 * dbo. Two ways of coping with a repeated run stand side by side: some steps first ask the
 * database whether the object exists, others just run the statement and drop its error. Constant
 * name lists drive the loops, and their text is joined into the SQL unescaped, so each entry must
 * be valid SQL as it stands. One index list serves both the base patch and a later pass per table,
 * which makes the indexes whose columns were added afterwards.
 */
#include "tools/initdb/app/patches.h"

#include <string_view>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "tools/initdb/base/base_step.h"
#include "tools/initdb/installer.h"

namespace tools::initdb::app {

namespace dbutil = common::dbutil;

namespace {

// A not null column needs its default here, because SQL Server refuses to add one without it to a
// table that already has rows.
constexpr ColumnPatch kAppTreeColumns[] = {
    {"app_sub_type", "int not null default 0"}, {"icon_bk_color", "varchar(50)"},
    {"icon_img_url", "varchar(300)"},           {"icon_size", "decimal(18,2)"},
    {"icon_radius", "decimal(18,2)"},           {"add_bill_page_id", "varchar(300)"},
};

// ERP table, index name, columns; in the order the indexes are made.
struct ErpIndex {
    // The columns text goes between the parentheses of create index unchanged, so a composite
    // index is one comma-separated string whose order is the key order.
    std::string_view table, name, columns;
};

// The table name is compared exactly, case included, when indexes are picked for one table, so all
// entries of a table must share one spelling, such as Pureceipt. Entries of a table need not stand
// together: those of Charges are in two groups.
constexpr ErpIndex kErpIndexes[] = {
    {"Delivery", "idx_delivery_customer_id", "customer_id"},
    {"Delivery", "idx_delivery_customer_id_date", "customer_id, delivery_date"},
    {"HReceivable", "idx_hreceivable_customer_id", "customer_id"},
    {"HReceivable", "idx_hreceivable_customer_id_date", "customer_id, savedate"},
    {"Pureceipt", "idx_pureceipt_customer_id", "customer_id"},
    {"Pureceipt", "idx_pureceipt_customer_id_date", "customer_id, receipt_date"},
    {"Check", "idx_check_customer_id", "customer_id"},
    {"Check", "idx_check_customer_id_date", "customer_id, checkdate"},
    {"CheckL", "idx_checkl_customer_id", "customer_id"},
    {"CheckL", "idx_checkl_customer_id_date", "customer_id, checkdate"},
    {"Payment", "idx_payment_customer_id", "customer_id"},
    {"Payment", "idx_payment_customer_id_date", "customer_id, received_date"},
    {"Payment", "idx_payment_payment", "payment"},
    {"Payment", "idx_payment_deliveryid", "deliveryid"},
    {"Payment", "idx_payment_sortingid", "sortingid"},
    {"Payment", "idx_payment_pureceiptid", "pureceiptid"},
    {"Payment", "idx_payment_saleman", "saleman"},
    {"Charges", "idx_Charges_item", "item"},
    {"Charges", "idx_Charges_deliveryid", "deliveryid"},
    {"Charges", "idx_Charges_sortingid", "sortingid"},
    {"Charges", "idx_Charges_pureceiptid", "pureceiptid"},
    {"Charges", "idx_Charges_saleman", "saleman"},
    {"Payments", "idx_payments_customer_id", "customer_id"},
    {"Payments", "idx_payments_customer_id_date", "customer_id, pay_date"},
    {"Charges", "idx_charges_customer_id", "customer_id"},
    {"Charges", "idx_charges_customer_id_date", "customer_id, charge_date"},
    {"ChargesEx", "idx_chargesex_customer_id", "customer_id"},
    {"ChargesEx", "idx_chargesex_customer_id_date", "customer_id, charge_date"},
    {"SubScription", "idx_subscription_customer_id", "customer_id"},
    {"SubScription", "idx_subscription_customer_id_date", "customer_id, subscription_date"},
    {"SubScriptionCf", "idx_subscriptioncf_customer_id", "customer_id"},
    {"SubScriptionCf", "idx_subscriptioncf_customer_id_date", "customer_id, subscriptioncf_date"},
    {"Customer", "idx_customer_fax", "fax"},
    {"ShopTout", "idx_shoptout_toutshop", "toutshop"},
    {"ShopTout", "idx_shoptout_toutshop_date", "toutshop, tout_date"},
    {"ShopTout", "idx_shoptout_tinshop", "tinshop"},
    {"ShopTout", "idx_shoptout_tinshop_date", "tinshop, tout_date"},
    {"ShopTin", "idx_shoptin_toutshop", "toutshop"},
    {"ShopTin", "idx_shoptin_toutshop_date", "toutshop, tin_date"},
    {"ShopTin", "idx_shoptin_tinshop", "tinshop"},
    {"ShopTin", "idx_shoptin_tinshop_date", "tinshop, tin_date"},
    {"Delivery", "idx_delivery_warehouse_no", "warehouse_no"},
    {"Delivery", "idx_delivery_warehouse_no_date", "warehouse_no, delivery_date"},
    {"Delivery", "idx_delivery_towarehouse_no", "towarehouse_no"},
    {"Delivery", "idx_delivery_towarehouse_no_date", "towarehouse_no, delivery_date"},
    {"Pureceipt", "idx_pureceipt_warehouse_no", "warehouse_no"},
    {"Pureceipt", "idx_pureceipt_warehouse_no_date", "warehouse_no, receipt_date"},
    {"Pureceipt", "idx_pureceipt_fmwarehouse_no", "fmwarehouse_no"},
    {"Pureceipt", "idx_pureceipt_fmwarehouse_no_date", "fmwarehouse_no, receipt_date"},
    {"PuReturn", "idx_pureturn_warehouse_no", "warehouse_no"},
    {"PuReturn", "idx_pureturn_warehouse_no_date", "warehouse_no, receipt_date"},
    {"PuReturn", "idx_pureturn_supply_no", "supply_no"},
    {"PuReturn", "idx_pureturn_supply_no_date", "supply_no, receipt_date"},
    {"Pureceipt", "idx_pureceipt_supply_no", "supply_no"},
    {"Pureceipt", "idx_pureceipt_supply_no_date", "supply_no, receipt_date"},
    {"Payments", "idx_payments_supply_no", "supply_no"},
    {"Payments", "idx_payments_supply_no_date", "supply_no, pay_date"},
    {"CustomerVip", "idx_customervip_customer_id", "customer_id"},
};

// These names are bracketed when the alter statements are built, but the rtrim update spells its
// columns out by hand, so a column added here is widened and not trimmed until that text is
// changed too.
constexpr std::string_view kGoodsVarcharColumns[] = {"Unit", "Year", "Sex", "Pattern"};

// Each table here gets the three Modi_ columns, so the ten names lead to thirty TableAddField
// calls.
constexpr std::string_view kModiBillTables[] = {
    "Purchase", "Renotice", "Orders",  "PuReceipt",   "PuReturn",
    "Sorting",  "Delivery", "ShopTin", "Dealereturn", "ShopTout",
};

// Each name is both the view looked for in dbo and the key of its object in the registry, so the
// two must stay the same.
constexpr std::string_view kUnionViews[] = {"vn_Check", "vn_CheckGoods", "vn_CheckDetail"};

// ERP table names are bracketed: Check is a reserved word.
std::string ErpTable(std::string_view table) {
    // For example, Check becomes dbo.[Check].
    return "dbo.[" + std::string(table) + "]";
}

// Looks for the index before creating it, because its callers do not catch errors: a second run
// would otherwise stop on the duplicate name.
void CreateGoodsIndex(Installer& installer, std::string_view name, std::string_view column) {
    if (dbutil::ExistIndex(installer.db, name, "dbo.Goods")) return;
    installer.db.Exec("create index " + std::string(name) + " on dbo.Goods (" + std::string(column) + ")");
}

}  // namespace

// The check looks for the bare table name in app_schema, while the alter statement takes its name
// from FullTableName, so both must lead to the same table. Nothing is caught here: a failing alter
// leaves the columns after it unadded.
void AddAppTableColumns(Installer& installer, std::string_view table, std::span<const ColumnPatch> columns) {
    for (const ColumnPatch& c : columns) {
        if (dbutil::ExistColumn(installer.db, installer.settings.app_schema, table, c.column)) continue;
        installer.db.Exec("alter table " + dbutil::FullTableName(table) + " add " + std::string(c.column) +
                          " " + std::string(c.type));
    }
}

void CreateAppPatch(Installer& installer) {
    AddAppTableColumns(installer, "app_tree", kAppTreeColumns);
}

// Only builds text and touches no database, so the list can be inspected without a connection. It
// holds 76 statements: 4 column changes, 1 update, 12 definition columns, category2 and 58
// indexes.
std::vector<std::string> MorvayBaseStatements() {
    std::vector<std::string> statements;
    for (const std::string_view column : kGoodsVarcharColumns) {
        statements.push_back("alter table dbo.Goods alter column [" + std::string(column) + "] varchar(50)");
    }
    // Must follow the type changes: a fixed-length char column would pad the trimmed values with
    // blanks again, and changing char to varchar keeps the blanks already stored.
    statements.push_back(
        "update dbo.Goods set Goods_No = rtrim(Goods_No), Unit = rtrim(Unit), [Year] = rtrim([Year]), "
        "Sex = rtrim(Sex), Pattern = rtrim(Pattern)");
    // Both bounds are included, which gives definition1 to definition12.
    for (int i = 1; i <= 12; ++i) {
        statements.push_back("alter table dbo.Goods add definition" + std::to_string(i) + " varchar(50)");
    }
    statements.push_back("alter table dbo.Goods add category2 varchar(50)");
    // The first entry becomes: create index idx_delivery_customer_id on dbo.[Delivery]
    // (customer_id). No existence check is built in, so running these again relies on the caller
    // dropping the error.
    for (const ErpIndex& index : kErpIndexes) {
        statements.push_back("create index " + std::string(index.name) + " on " + ErpTable(index.table) +
                             " (" + std::string(index.columns) + ")");
    }
    return statements;
}

void CreateMorvayBasePatch(Installer& installer) {
    // On a database where a column, index or table exists already, or where an older ERP
    // release lacks the table, the statement fails harmlessly: its error is dropped.
    for (const std::string& statement : MorvayBaseStatements()) {
        // The try encloses a single statement, so one failure does not skip the rest. Only
        // zucommon::util::Error is dropped; another exception type still ends the patch.
        try {
            installer.db.Exec(statement);
        } catch (const zucommon::util::Error&) {
            // dropped on purpose, as above
        }
    }
    // Has its own try so that a failure here does not keep the steps below from running.
    try {
        ExecObject(installer, installer.registry.Get("BillPrint"));
    } catch (const zucommon::util::Error&) {
        // dropped on purpose, as above
    }

    // From here on nothing is caught, so an error leaves the patch and the remaining steps do not
    // run.
    for (const std::string_view table : kModiBillTables)
        MorvayAddModiFields(installer, std::string(table));
    base::TableAddField(installer.db, "PuReceipt", "RenoticeID", "varchar(50)");
    base::TableAddField(installer.db, "Customer", "AccountCustomer_ID", "varchar(50)");
    CreateGoodsIndex(installer, "idx_goods_brand", "brand");
    CreateGoodsIndex(installer, "idx_goods_category", "category");
}

// Picks the entries of one table from the shared list; for Charges these are seven. The table
// argument must be spelled as in that list, since a name that matches no entry does nothing and
// reports nothing.
void CreateMissingErpIndexes(Installer& installer, std::string_view table) {
    for (const ErpIndex& index : kErpIndexes) {
        if (index.table != table || dbutil::ExistIndex(installer.db, index.name, "dbo." + std::string(table)))
            continue;
        // One try per index lets the loop go on to the next entry when a column is lacking. The
        // existence check above has already left out indexes that are present.
        try {
            installer.db.Exec("create index " + std::string(index.name) + " on " + ErpTable(index.table) + " (" +
                              std::string(index.columns) + ")");
        } catch (const zucommon::util::Error&) {
            // a column this ERP release lacks, as in the base patch
        }
    }
}

void MorvayAddModiFields(Installer& installer, const std::string& table) {
    base::TableAddField(installer.db, table, "Modi_Operator", "varchar(50)");
    base::TableAddField(installer.db, table, "Modi_Date", "datetime");
    base::TableAddField(installer.db, table, "Modi_OperatorTime", "datetime");
}

void CreateVnCheckPatch(Installer& installer) {
    // An existing view is kept as it is, whatever it holds.
    for (const std::string_view view : kUnionViews) {
        // To have a changed view text take effect, the old view must be dropped first.
        if (dbutil::ExistView(installer.db, "dbo", view)) continue;
        ExecObject(installer, installer.registry.Get(view));
    }
}

// Makes no existence check and catches no error itself, unlike the BillPrint call in the base
// patch, so a failure reaches the caller.
void CreateBillAttachmentPatch(Installer& installer) {
    ExecObject(installer, installer.registry.Get("BillAttachment"));
}

}  // namespace tools::initdb::app
