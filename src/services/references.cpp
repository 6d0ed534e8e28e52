#include "services/references.h"

#include <iterator>
#include <utility>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/bill_attachment.h"
#include "services/bill_kind.h"

namespace services {
namespace {

using K = NamedKind;
using R = OnDelete;

// The reasons of the rows, shared by many.
constexpr std::string_view kBillShows =
    "a bill names it: the bill's get, list and print show the record through it";
constexpr std::string_view kStockShows = "a stock row: the stock lists, reports and the next audits read it";
constexpr std::string_view kNoticeShows =
    "a shop transfer notice of the order operations names it: the notice lists show it";
constexpr std::string_view kPostedBeside =
    "written beside the bills by their audits and saves: counted through the bills";
constexpr std::string_view kOwnRow = "the record's own row: written, renamed and deleted with it";

constexpr Reference Refuses(K kind, std::string_view table, std::string_view column,
                            std::string_view reason = kBillShows) {
    return {.kind = kind, .table = table, .column = column, .on_delete = R::kRefuses, .reason = reason};
}
constexpr Reference Own(K kind, std::string_view table, std::string_view column, bool app,
                        std::string_view reason = kOwnRow) {
    return {.kind = kind,
            .table = table,
            .column = column,
            .on_delete = R::kRemoved,
            .reason = reason,
            .app = app};
}
constexpr Reference Left(K kind, std::string_view table, std::string_view column, std::string_view reason,
                         bool app = false) {
    return {.kind = kind,
            .table = table,
            .column = column,
            .on_delete = R::kNotShown,
            .reason = reason,
            .app = app};
}

constexpr Reference Emptied(K kind, std::string_view table, std::string_view column, bool app,
                            std::string_view reason) {
    return {.kind = kind,
            .table = table,
            .column = column,
            .on_delete = R::kEmptied,
            .reason = reason,
            .app = app};
}

// A bill's salesman: the bill shows the salesman's name through it, so the salesman stays while
// bills name it; the bill writes hold it and store the code they found.
constexpr Reference Salesman(std::string_view table, std::string_view column) {
    return {.kind = K::kSalesman,
            .table = table,
            .column = column,
            .on_delete = R::kRefuses,
            .reason = "a bill's salesman: the bill shows the salesman's name through it"};
}

constexpr std::string_view kUserDefault =
    "a user's bill-entry default: the next record of the code would become the user's default";
constexpr std::string_view kGoodsSupplier =
    "a goods' supplier: the goods get and the purchase entry show it; stored as sent, so the goods writes "
    "hold "
    "the supplier without requiring it";

constexpr std::string_view kUserRight =
    "the user's data rights: the next user of the code would be granted them";
constexpr std::string_view kUserNameShown = "its get and list show the user's name through it";

// A record's stamp of the user who made or last changed it: the record's get and list show the
// code as it was written and join no user, and no list chooses rows by it.
constexpr std::string_view kUserStampNotShown =
    "the record's stamp of who made or last changed it: shown as the code it was written with and joined "
    "to no user (searched: the gets and lists of the records, the views v_customer, v_supplier, "
    "v_warehouse, v_shop, v_salesman, v_brand and v_user, the brand, warehouse, role and tag lists, the "
    "statements), and no list chooses rows by it";
constexpr std::string_view kErpStampNotShown =
    "the ERP's stamp of who made or last changed the record: no reader of this server shows it (searched: "
    "the customer and goods gets and lists, the views v_customer and v_goods, the goods entry, the "
    "statements)";
constexpr Reference AppStamp(std::string_view table, std::string_view column) {
    return Left(K::kUser, table, column, kUserStampNotShown, true);
}

constexpr std::string_view kAttachmentShows =
    "its attachments: the get of the bill or record lists them, so the next of its number would show them "
    "(the files stay where they are)";

// The attachments of a record of `kind`, stored under BillAttachment.BillType `type`.
constexpr Reference Attachments(K kind, std::string_view type) {
    return {.kind = kind,
            .table = "BillAttachment",
            .column = "BillID",
            .on_delete = R::kRemoved,
            .reason = kAttachmentShows,
            .where = {.column = "BillType", .value = type}};
}

constexpr Reference kRecordRows[] = {
    // Customers and shops.
    Refuses(K::kCustomer, "Delivery", "Customer_ID"),
    Refuses(K::kCustomer, "Sorting", "Customer_ID"),
    Refuses(K::kCustomer, "PuReceipt", "Customer_ID"),
    Refuses(K::kCustomer, "Renotice", "Customer_ID"),
    Refuses(K::kCustomer, "Orders", "Customer_ID"),
    Refuses(K::kCustomer, "PdStock", "Customer_ID"),
    Refuses(K::kCustomer, "Balance", "Customer_ID"),
    Refuses(K::kCustomer, "ShopTin", "Customer_ID"),
    Refuses(K::kCustomer, "ShopTin", "TinShop"),
    Refuses(K::kCustomer, "ShopTin", "ToutShop"),
    Refuses(K::kCustomer, "ShopTout", "ToutShop"),
    Refuses(K::kCustomer, "ShopTout", "TinShop"),
    Refuses(K::kCustomer, "ShopApplyout", "ToutShop", kNoticeShows),
    Refuses(K::kCustomer, "ShopApplyout", "TinShop", kNoticeShows),
    Refuses(K::kCustomer, "DealeReturn", "Customer_ID"),
    Refuses(K::kCustomer, "Check", "Customer_ID"),
    Refuses(K::kCustomer, "CheckL", "Customer_ID"),
    Refuses(K::kCustomer, "ChargesEx", "Customer_ID"),
    Refuses(K::kCustomer, "Charges", "Customer_ID"),
    Refuses(K::kCustomer, "Payment", "Customer_ID"),
    Refuses(K::kCustomer, "Payments", "Customer_ID"),
    Refuses(K::kCustomer, "CStock", "Customer_ID", kStockShows),
    // Suppliers.
    Refuses(K::kSupplier, "Purchase", "Supply_No"),
    Refuses(K::kSupplier, "PuReceipt", "Supply_No"),
    Refuses(K::kSupplier, "PuReturn", "Supply_No"),
    Refuses(K::kSupplier, "ShopTin", "Supply_No"),
    Refuses(K::kSupplier, "DealeReturn", "Supply_No"),
    Refuses(K::kSupplier, "Payments", "Supply_No"),
    Refuses(K::kSupplier, "PayCharge", "Supply_No"),
    // Warehouses.
    Refuses(K::kWarehouse, "Delivery", "Warehouse_No"),
    Refuses(K::kWarehouse, "Delivery", "ToWarehouse_No"),
    Refuses(K::kWarehouse, "Sorting", "Warehouse_No"),
    Refuses(K::kWarehouse, "PuReceipt", "Warehouse_No"),
    Refuses(K::kWarehouse, "PuReceipt", "FmWarehouse_No"),
    Refuses(K::kWarehouse, "Renotice", "Warehouse_No"),
    Refuses(K::kWarehouse, "PuReturn", "Warehouse_No"),
    Refuses(K::kWarehouse, "Applyout", "ToutWarehouse_No"),
    Refuses(K::kWarehouse, "Applyout", "TinWarehouse_No"),
    Refuses(K::kWarehouse, "PdStock", "Warehouse_No"),
    Refuses(K::kWarehouse, "Balance", "Warehouse_No"),
    Refuses(K::kWarehouse, "ShopTin", "FmWarehouse_No"),
    Refuses(K::kWarehouse, "DealeReturn", "Warehouse_No"),
    Refuses(K::kWarehouse, "Stock", "Warehouse_No", kStockShows),
    // The stock ledgers that audits post.
    Refuses(K::kGoods, "Stock", "Goods_No", kStockShows),
    Refuses(K::kGoods, "CStock", "Goods_No", kStockShows),
    Refuses(K::kColor, "StockDetail", "ColorID", kStockShows),
    Refuses(K::kColor, "CStockDetail", "ColorID", kStockShows),
    // The shop transfer notices the order operations make (no bill kind of the server).
    Refuses(K::kGoods, "ShopApplyoutGoods", "Goods_No", kNoticeShows),
    Refuses(K::kColor, "ShopApplyoutDetail", "ColorID", kNoticeShows),
    // The goods themselves and the places.
    Refuses(K::kColor, "GoodsColor", "ColorID",
            "a goods' colours: the goods and every bill entry of it show them"),
    Refuses(K::kSizeGroup, "Goods", "Size_class",
            "a goods' size group gives the size columns of every bill of it"),
    {.kind = K::kCompany,
     .table = "Warehouse",
     .column = "Company_ID",
     .on_delete = R::kRefuses,
     .reason =
         "the warehouse list shows the company's name through it; nothing checks that a warehouse's company "
         "exists (the list left-joins it), so its writes hold the company without requiring it",
     .held_only = true},
    // Written beside the bills by their audits and saves: counted through the bills.
    {.kind = K::kCustomer,
     .table = "Accounting",
     .column = "RegistrationID",
     .reason = kPostedBeside,
     .mirror = true},
    {.kind = K::kSupplier,
     .table = "Accounting",
     .column = "RegistrationID",
     .reason = kPostedBeside,
     .mirror = true},
    {.kind = K::kGoods,
     .table = "AccountingList",
     .column = "Goods_No",
     .reason = kPostedBeside,
     .mirror = true},
    // Named by rows whose kind nothing refuses to delete.
    Left(K::kBrand, "Goods", "Brand",
         "a brand's delete leaves the goods their brand text and a rename carries the new text to them; "
         "both are held beside a goods save"),
    Salesman("Check", "BuisnessManID"),
    Salesman("CheckL", "BuisnessManID"),
    Salesman("ShopTin", "BuisnessManID"),
    Salesman("ShopTout", "BuisnessManID"),
    Left(K::kPayWay, "CheckPay", "PaymentID",
         "a pay way is a name dictionary: its delete removes the name, payments keep the text"),
    // The records' own rows.
    Own(K::kGoods, "GoodsColor", "Goods_No", false),
    Own(K::kGoods, "GoodsLong", "Goods_No", false),
    Own(K::kGoods, "Plan", "Goods_No", false),
    Own(K::kGoods, "goods", "id", true),
    Own(K::kGoods, "goods_color_image", "goods_id", true),
    Own(K::kGoods, "goods_size", "goods_id", true),
    Own(K::kGoods, "goods_supplier", "goods_id", true),
    Own(K::kWarehouse, "warehouse", "id", true),
    Own(K::kSupplier, "supplier", "id", true),
    Own(K::kSalesman, "salesman", "id", true),
    Own(K::kCustomer, "customer", "id", true),
    Own(K::kCustomer, "shop", "id", true),
    Own(K::kCustomer, "shop_user", "shop_id", true,
        "a shop's memberships: moved by its rename and removed by its delete"),
    Own(K::kCustomer, "customer_tag", "customer_id", true,
        "a customer's tags: moved by its rename and removed by its delete"),
    Own(K::kColor, "goods_color_image", "color_id", true,
        "the goods' pictures by colour, written and removed beside its GoodsColor rows"),
    // Other records' rows naming the record: its own, removed with it, or a field emptied, so that
    // nothing passes to the next record of the code.
    Own(K::kCustomer, "CustomerAddress", "customer_id", false,
        "a customer's addresses: the address list of the next customer of the code would show them"),
    Own(K::kCustomer, "RightCust", "Customer_ID", false,
        "a user's right to a customer: it would grant the next customer of the code"),
    Own(K::kCustomer, "RightCustEdit", "Customer_ID", false,
        "a user's right to change a customer: it would grant the next customer of the code"),
    Own(K::kCustomer, "ChannelGroupCust", "Customer_ID", false,
        "a channel group's customer: the group's users would see the next customer of the code"),
    Own(K::kCustomer, "ChannelGroupCustEdit", "Customer_ID", false,
        "a channel group's customer: the group's users would change the next customer of the code"),
    Own(K::kCustomer, "PosDayBalance", "Customer_ID", false,
        "a shop's day-end closings: the day-end overview of the next shop of the code would show its days "
        "closed"),
    Own(K::kWarehouse, "RightWare", "Warehouse_No", false,
        "a user's right to a warehouse: it would grant the next warehouse of the code"),
    Own(K::kSupplier, "RightSupply", "Supply_No", false,
        "a user's right to a supplier: it would grant the next supplier of the code"),
    Own(K::kBrand, "RightBrand", "Brand", false,
        "a user's right to a brand: it would grant the next brand of the name"),
    Own(K::kGoods, "GoodsPicture", "Goods_No", false,
        "a goods' pictures: the next goods of the number would show them (the files stay where they are)"),
    Own(K::kGoods, "Barcode", "Goods_No", false,
        "a goods' barcodes: a scan would find the next goods of the number"),
    Emptied(K::kCustomer, "customer", "shop_id", true,
            "a customer's shop: the customer get shows it, and the next shop of the code would become it"),
    Emptied(K::kCustomer, "BuisnessMan", "CustomerID", false,
            "a shop assistant's shop: the assistant list shows the shop's name through it"),
    Emptied(K::kCustomer, "ztuser", "default_customer_id", true, kUserDefault),
    Emptied(K::kWarehouse, "ztuser", "default_warehouse_id", true, kUserDefault),
    Emptied(K::kSupplier, "ztuser", "default_supplier_id", true, kUserDefault),
    // A goods names its suppliers as sent (the goods get reads an unknown supplier's name as null);
    // the goods get and the purchase entry show the supplier through them, so a supplier stays
    // while goods name it, and the goods writes hold it.
    {.kind = K::kSupplier,
     .table = "Goods",
     .column = "Supply_No",
     .on_delete = R::kRefuses,
     .reason = kGoodsSupplier,
     .held_only = true},
    {.kind = K::kSupplier,
     .table = "goods_supplier",
     .column = "supplier_id",
     .on_delete = R::kRefuses,
     .reason = kGoodsSupplier,
     .held_only = true,
     .app = true},
    // The ERP's operation logs of a goods' save and delete: they record what was done to the number,
    // and no reader takes a goods through them.
    Left(K::kGoods, "SysLog", "F1",
         "the operation log of what was done to the number; no reader shows a goods through it"),
    Left(K::kGoods, "LogData", "BillNo",
         "the operation log of what was done to the number; no reader shows a goods through it"),
    // The money bills' company: their lists and gets show its name.
    Refuses(K::kCompany, "Payment", "company_id"),
    Refuses(K::kCompany, "Charges", "company_id"),
    // The pictures attached to a customer or supplier record: the record's get lists them, and the
    // record's delete removes them.
    Attachments(K::kCustomer, kCustomerAttachmentType),
    Attachments(K::kSupplier, kSupplierAttachmentType),
    // A staff user's own rows: what the user may see and change, its roles, the shops it works in,
    // its home apps. Left under the code, they would grant the next user of it what this one had.
    Own(K::kUser, "ztuser", "id", true),
    Own(K::kUser, "ztuser_role", "user_id", true,
        "the user's roles: they would grant the next user of the code"),
    Own(K::kUser, "RightCust", "UserNo", false, kUserRight),
    Own(K::kUser, "RightCustEdit", "UserNo", false, kUserRight),
    Own(K::kUser, "RightWare", "UserNo", false, kUserRight),
    Own(K::kUser, "RightSupply", "UserNo", false, kUserRight),
    Own(K::kUser, "RightBrand", "UserNo", false, kUserRight),
    Own(K::kUser, "RightChannelGroup", "UserNo", false,
        "the user's channel groups: the next user of the code would see the groups' customers"),
    Own(K::kUser, "shop_user", "user_id", true,
        "the user's shops: the user get lists them, and the shop lists and retail entry grant them"),
    Own(K::kUser, "home_app", "user_id", true,
        "the user's home apps: the next user of the code would see them"),
    // A user's superior: the bill lists show a superior the bills of the users under it.
    Emptied(
        K::kUser, "ztuser", "superior_id", true,
        "a user's superior: the bill lists grant the superior the bills of the users under it, so the next "
        "user of the code would see them"),
    // The un-audit applications show the applicant's and the processor's names.
    Refuses(K::kUser, "UnPostApply", "UnPostApplyUser", kUserNameShown),
    Refuses(K::kUser, "UnPostApply", "UnPostedUser", kUserNameShown),
    {.kind = K::kUser,
     .table = "custom_dpprice_setting",
     .column = "cuserid",
     .on_delete = R::kRefuses,
     .reason = kUserNameShown,
     .app = true},
    // The ERP's operation logs record who did what; no reader shows a user through them.
    Left(K::kUser, "SysLog", "UserNo",
         "the operation log of who did what; no reader shows a user through it"),
    Left(K::kUser, "LogData", "UserNo",
         "the operation log of who did what; no reader shows a user through it"),
    // The other columns that name a user: the uploader of an attachment, a user's own column
    // choices, a customer's share user, and the records' stamps of who made and changed them.
    Refuses(K::kUser, "BillAttachment", "CreateUser",
            "an attachment's uploader: the attachment list of the bill or record shows the user's name "
            "through it"),
    Own(K::kUser, "user_output_field", "user_id", true,
        "the user's own choice of list columns: the customer list reads the caller's, so the next user "
        "of the code would get them"),
    Emptied(K::kUser, "customer", "share_user_id", true,
            "a customer's share user, stored as sent: the customer get and list show it, and the next "
            "user of the code would become it"),
    Left(K::kUser, "Customer", "Operator", kErpStampNotShown),
    Left(K::kUser, "Customer", "Modi_Operator", kErpStampNotShown),
    Left(K::kUser, "Goods", "Operator", kErpStampNotShown),
    Left(K::kUser, "Goods", "Modi_Operator", kErpStampNotShown),
    AppStamp("brand", "cuserid"),
    AppStamp("brand", "uuserid"),
    AppStamp("customer", "cuserid"),
    AppStamp("customer", "uuserid"),
    AppStamp("customer_base_category", "cuserid"),
    AppStamp("customer_base_category", "uuserid"),
    AppStamp("customer_base_tag", "cuserid"),
    AppStamp("customer_base_tag", "uuserid"),
    AppStamp("customer_tag", "cuserid"),
    AppStamp("goods", "cuserid"),
    AppStamp("goods", "uuserid"),
    AppStamp("perm_role", "cuserid"),
    AppStamp("perm_role", "uuserid"),
    AppStamp("salesman", "cuserid"),
    AppStamp("salesman", "uuserid"),
    AppStamp("shop", "cuserid"),
    AppStamp("shop", "uuserid"),
    AppStamp("supplier", "cuserid"),
    AppStamp("supplier", "uuserid"),
    AppStamp("warehouse", "cuserid"),
    AppStamp("warehouse", "uuserid"),
    AppStamp("ztuser", "cuserid"),
    AppStamp("ztuser", "uuserid"),
    AppStamp("static_file", "cuserid"),
    AppStamp("static_file", "uuserid"),
    Left(K::kUser, "custom_dpprice_setting", "uuserid",
         "never written (the setting's add and set stamp cuserid), and no reader shows it", true),
    Left(K::kUser, "deleted_data", "cuserid",
         "the archive of the rows an un-audit deleted, with who un-audited; no reader reads the table", true),
    Left(K::kUser, "operation_log", "user_id", "the operation log of who did what; no reader reads the table",
         true),
    Left(K::kUser, "operation_log", "user_code",
         "the operation log of who did what; no reader reads the table", true),
    Left(
        K::kUser, "rpttable", "cuserid",
        "a report run's owner: a run is read, paged and disposed only by its tag, a random key that only "
        "the client that made it holds, and the cleaning job ends it, its table and its row five hours after "
        "its last read; the row stays so that the run's table is cleared with it",
        true),
    Left(K::kUser, "ztuser_auth", "userid", "the server neither reads nor writes the table's rows", true),
};

constexpr std::string_view kSourceShows =
    "a bill names it as its source: the bill shows and copies it, and the source's un-audit and delete read "
    "it";

constexpr std::string_view kLinkShows =
    "a money bill's link to the bill it was paid for: the bill's received money, its un-audit and its pay "
    "lines read it";

constexpr Reference Source(std::string_view naming_kind, std::string_view column,
                           std::string_view source_kind, std::string_view request_key = {},
                           std::string_view own_mark = {}, std::string_view reason = kSourceShows) {
    return {.column = column,
            .on_delete = R::kRefuses,
            .reason = reason,
            .naming_kind = naming_kind,
            .source_kind = source_kind,
            .request_key = request_key,
            .own_mark = own_mark};
}

constexpr Reference Link(std::string_view naming_kind, std::string_view column, std::string_view source_kind,
                         std::string_view request_key = {}, std::string_view own_mark = {}) {
    return Source(naming_kind, column, source_kind, request_key, own_mark, kLinkShows);
}

// The order's other followers (shop transfer notices, ShopApplyout.OrderID) are no bill kind of
// the server and are made only from an audited order, which no delete reaches.
constexpr Reference kSourceRows[] = {
    Source("sale_outbound", "SortingID", "sale_distribute", "distribute_id"),
    Source("sale_outbound", "OrderID", "sale_order"),
    Source("warehouse_moveout", "ApplyOutId", "warehouse_moveout_cmd", "moveout_cmd_id"),
    Source("sale_distribute", "OrderID", "sale_order", "order_id"),
    Source("customer_return_notice", "OrderID", "sale_order"),
    Source("sale_inbound_return", "RenoticeID", "customer_return_notice"),
    Source("sale_inbound_return", "DealereturnID", "shop_return", "return_id"),
    Source("purchase_receipt", "Purchase_ID", "purchase_order", "purchase_id"),
    Source("purchase_return", "Purchase_ID", "purchase_order"),
    Source("warehouse_movein", "DeliveryID", "warehouse_moveout", "moveout_id"),
    Source("shop_receipt", "DeliveryID", "sale_outbound", "outbound_id"),
    Source("shop_receipt", "OrderID", "sale_order", "order_id"),
    Source("shop_movein", "ShopToutID", "shop_moveout", "moveout_id"),
    Source("shop_purchase_receipt", "Purchase_ID", "purchase_order"),
    Source("shop_purchase_return", "Purchase_ID", "purchase_order"),
    // The money bills' links to the bills they were paid for. The receipts a warehouse-retail
    // outbound writes from its own pay lines carry its number in Manual_ID too: they are its own,
    // removed by its delete. A fee's distribution is written by the multi-way receipt only.
    Link("receipt", "DeliveryID", "sale_outbound", "sale_outbound_id", "Manual_ID"),
    Link("receipt", "SortingID", "sale_distribute", "sale_distribute_id"),
    Link("receipt", "PureceiptID", "sale_inbound_return", "sale_inbound_return_id"),
    Link("receivable_fee", "DeliveryID", "sale_outbound", "sale_outbound_id"),
    Link("receivable_fee", "SortingID", "sale_distribute"),
    Link("payment", "PuReturnID", "purchase_return", "purchase_outbound_return_id"),
    Link("payment", "PureceiptID", "purchase_receipt", "purchase_inbound_id"),
    Link("payment", "DealereturnID", "shop_purchase_return", "shop_purchase_outbound_return_id"),
    Link("payment", "ShopTinID", "shop_purchase_receipt", "shop_purchase_inbound_id"),
};

// The bills that name the user who made, changed and audited them. The gets, lists and prints show
// the maker's name through Operator, and the lists give a user (and the user's superior) the bills
// the user made; the change and audit columns are the bill's record of who did it. A user is kept
// while bills name it (it can still be disabled), so no bill passes to the next user of the code.
constexpr std::string_view kUserBillTables[] = {
    "Applyout", "Balance",   "Charges",   "ChargesEx",    "Check",    "CheckL",   "DealeReturn",
    "Delivery", "Orders",    "PayCharge", "Payment",      "Payments", "PdStock",  "PuReturn",
    "Purchase", "PuReceipt", "Renotice",  "ShopApplyout", "ShopTin",  "ShopTout", "Sorting",
};
// The bill tables with the change columns: the ten the installer gives them on every ERP
// generation, and the transfer orders, balances and stock-takes, whose sets stamp the ERP's own.
constexpr std::string_view kUserChangeTables[] = {
    "Purchase", "Renotice", "Orders",      "PuReceipt", "PuReturn", "Sorting", "Delivery",
    "ShopTin",  "ShopTout", "DealeReturn", "Applyout",  "Balance",  "PdStock",
};
constexpr std::string_view kBillMaker =
    "the bill's maker: its get, list and print show the user's name, and the lists give the user the bills "
    "it made";
constexpr std::string_view kBillChanger = "the bill's record of who changed or audited it";

// The record rows above with each goods and size table of every bill kind (its lines and its
// staging tables) after the bill headers: the goods of the line and the colour of each size row,
// and the salesman of the lines that carry one; then the bill sources, each with its naming kind's
// header table.
std::vector<Reference> BuildReferences() {
    std::vector<Reference> out(std::begin(kRecordRows), std::end(kRecordRows));
    const auto add = [&](Reference r) {
        for (const Reference& c : out)
            if (!c.NamesBill() && c.kind == r.kind && c.table == r.table && c.column == r.column) return;
        out.push_back(r);
    };
    for (const BillKind& kind : BillKinds()) {
        for (const LineTables* lines : {&kind.lines, &kind.staging}) {
            if (lines->empty()) continue;
            const bool mirror = lines == &kind.staging;
            Reference goods = Refuses(K::kGoods, lines->goods_table, "Goods_No");
            Reference color = Refuses(K::kColor, lines->detail_table, "ColorID");
            goods.mirror = color.mirror = mirror;
            if (mirror)
                goods.reason = color.reason = "a staging copy of the bill's lines: counted through them";
            add(goods);
            add(color);
            if (!kind.salesman_column.empty() && lines == &kind.lines)
                add(Salesman(lines->goods_table, kind.salesman_column));
        }
    }
    for (const std::string_view table : kUserBillTables) {
        add(Refuses(K::kUser, table, "Operator", kBillMaker));
        add(Refuses(K::kUser, table, "PostUser", kBillChanger));
    }
    for (const std::string_view table : kUserChangeTables)
        add(Refuses(K::kUser, table, "Modi_Operator", kBillChanger));
    for (Reference r : kSourceRows) {
        r.table = GetBillKind(r.naming_kind).header_table;
        out.push_back(r);
    }
    for (const BillKind& kind : BillKinds()) {
        // The ERP's operation logs of the bill's saves, audits and prints record what was done to
        // the number; no list, get or print of a bill reads them.
        if (!kind.letter.empty())
            for (const auto& [table, column] : {std::pair{"SysLog", "F1"}, {"LogData", "BillNo"}})
                out.push_back({.table = table,
                               .column = column,
                               .on_delete = R::kNotShown,
                               .reason =
                                   "the ERP's operation log of what was done to the number; no list, get or "
                                   "print of a bill reads it",
                               .source_kind = kind.name});
        if (!kind.unaudit_type.empty()) {
            // A pending application is processed later against whatever bill then has its number,
            // so it holds the bill. A processed one is the record of an un-audit done: its get and
            // the application list show its number as text and join no bill, and nothing processes
            // it again, so the bill it un-audited may go.
            const RowCondition of_kind{.column = "BillType",
                                       .value = kind.unaudit_type,
                                       .names_of = "unaudit_bill_type",
                                       .pending = "UnPostedDate"};
            out.push_back({.table = "UnPostApply",
                           .column = "BillNo",
                           .on_delete = R::kRefuses,
                           .reason = "a pending un-audit application: processing it un-audits the bill that "
                                     "has its number then",
                           .source_kind = kind.name,
                           .where = of_kind,
                           .naming_key = "UnPostApplyID",
                           .naming_title = "反审核申请单"});
            RowCondition done = of_kind;
            done.done = true;
            out.push_back({.table = "UnPostApply",
                           .column = "BillNo",
                           .on_delete = R::kNotShown,
                           .reason =
                               "a processed un-audit application, the record of an un-audit done: its get "
                               "and the application list show the number as text and join no bill, and "
                               "nothing processes it again",
                           .source_kind = kind.name,
                           .where = done});
        }
        if (!kind.print_type.empty())
            out.push_back({.table = "BillPrint",
                           .column = "BillNo",
                           .on_delete = R::kRemoved,
                           .reason = "the bill's print count: the kind's list and print data show it as the "
                                     "bill's",
                           .source_kind = kind.name,
                           .where = {.column = "BillType", .value = kind.print_type}});
        if (!kind.attachment_type.empty())
            out.push_back({.table = "BillAttachment",
                           .column = "BillID",
                           .on_delete = R::kRemoved,
                           .reason = kAttachmentShows,
                           .source_kind = kind.name,
                           .where = {.column = "BillType", .value = kind.attachment_type}});
    }
    return out;
}

}  // namespace

std::string ReferenceTableName(const Reference& r) {
    return r.app ? common::dbutil::FullTableName(r.table) : "dbo.[" + std::string(r.table) + "]";
}

std::string_view OnDeleteName(OnDelete rule) {
    switch (rule) {
        case R::kRefuses:
            return "refuses";
        case R::kRemoved:
            return "removed";
        case R::kEmptied:
            return "emptied";
        case R::kNotShown:
            break;
    }
    return "not shown";
}

bool Reference::Names(NamedKind of) const {
    return !NamesBill() && kind == (of == K::kShop ? K::kCustomer : of);
}

std::string ReferenceCondition(const Reference& r) {
    const RowCondition& w = r.where;
    std::string sql;
    if (!w.column.empty()) {
        const std::string value = common::dbutil::QuoteLiteral(w.value);
        sql += " and " + std::string(w.column) +
               (w.names_of.empty() ? " = " + value
                                   : " in (select name from " + common::dbutil::FullTableName(w.names_of) +
                                         " where id = " + value + ")");
    }
    if (!w.pending.empty()) sql += " and " + std::string(w.pending) + (w.done ? " is not null" : " is null");
    return sql;
}

std::span<const Reference> References() {
    static const std::vector<Reference> rows = BuildReferences();
    return rows;
}

std::span<const Reference> SourceReferences() {
    static const std::vector<Reference> rows = [] {
        std::vector<Reference> out;
        for (const Reference& r : References())
            if (r.IsSource()) out.push_back(r);
        return out;
    }();
    return rows;
}

void ClearReferences(common::dbutil::Session& tx, NamedKind kind, std::string_view code) {
    for (const Reference& r : References()) {
        if (!r.Names(kind)) continue;
        const std::string column(r.column);
        const std::string where = " where " + column + " = ?" + ReferenceCondition(r);
        if (r.on_delete == R::kRemoved)
            tx.Exec("delete from " + ReferenceTableName(r) + where, std::string(code));
        else if (r.on_delete == R::kEmptied)
            tx.Exec("update " + ReferenceTableName(r) + " set " + column + " = null" + where,
                    std::string(code));
    }
}

void MoveReferences(common::dbutil::Session& tx, NamedKind kind, std::string_view old_code,
                    std::string_view new_code) {
    for (const Reference& r : References())
        if (r.Names(kind) && (r.on_delete == R::kRemoved || r.on_delete == R::kEmptied))
            tx.Exec("update " + ReferenceTableName(r) + " set " + std::string(r.column) + " = ? where " +
                        std::string(r.column) + " = ?",
                    std::string(new_code), std::string(old_code));
}

void ClearReferencesOfGone(common::dbutil::Session& tx, NamedKind kind, std::string_view code) {
    if (!NamedRecordExists(tx, {kind, std::string(code)})) ClearReferences(tx, kind, code);
}

}  // namespace services
