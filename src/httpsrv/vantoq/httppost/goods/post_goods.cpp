/*
 * Serves single goods records of the archive: reading one by id, code or barcode, deleting one,
 * and handing new or changed ones to the save functions. Both reads follow the same path: find a
 * row, turn it into a JSON record, attach pictures, check the supplier, pass the record through
 * ApplyBillEntryPrices with the bill's context, and only then drop the prices the user may not
 * see. The steps work on one shared record, so their order matters. The delete does its work in
 * one transaction, under locks, and repeats its in-use check there. Apart from the static column
 * map, nothing is kept between requests.
 */
#include "httpsrv/vantoq/httppost/goods/post_goods.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/vantoq/httpbase/erp_log.h"
#include "httpsrv/vantoq/httppost/goods/goods_save.h"
#include "httpsrv/vantoq/httppost/goods/sql/goods_by_barcode.h"
#include "httpsrv/vantoq/httppost/goods/sql/goods_colors.h"
#include "services/bill_names.h"
#include "services/dpprice_rules.h"
#include "services/goods_picture.h"
#include "services/goods_price.h"
#include "services/goods_service.h"
#include "services/option_setting.h"
#include "services/permission.h"
#include "services/references.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::goods {

namespace {

using common::dbutil::Rows;
using common::dbutil::Session;
using zucommon::util::Error;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

std::string Trim(std::string_view s) {
    return TrimText(s);
}
// The stored record's members, as its rows give them.
std::string Text(const JsonObject& o, std::string_view key) {
    return zucommon::util::CastMemberString(o, key);
}
// A missing key counts as false, so an optional switch of the request's extra object can simply be
// left out.
bool Flag(const JsonObject& o, std::string_view key) {
    const zucommon::util::Json* v = o.if_contains(key);
    return v != nullptr && zucommon::util::CastBool(*v);
}

std::string View() {
    return common::dbutil::FullTableName("v_goods");
}

// The first row of the goods view for the goods number or code; none when there is none.
std::optional<JsonObject> GoodsRecord(Session& db, std::string_view column, std::string_view value) {
    // The column name goes into the SQL text as it is, so callers must pass a fixed name such as
    // "id" or "code"; only the value is bound as a parameter.
    const Rows rows =
        db.Query("select top 1 * from " + View() + " where " + std::string(column) + " = ?", value);
    if (rows.empty()) return std::nullopt;
    JsonObject record = common::dbutil::BaseSQLRows2JsonArray(rows).front().as_object();
    // The id is stored back trimmed because GoodsGet may take it from here as the key for the
    // colour, size, supplier and stock queries. A row whose id is blank after trimming counts as
    // not found.
    record["id"] = Trim(Text(record, "id"));
    if (Text(record, "id").empty()) return std::nullopt;
    return record;
}

// The main picture goes first when there is one, followed by the colour pictures. The query skips
// null and empty addresses and returns an address shared by several colours once, so goods without
// pictures give an empty array.
JsonArray GoodsImages(Session& db, std::string_view goods_id, std::string_view main) {
    JsonArray images;
    if (!main.empty()) images.emplace_back(main);
    for (const auto row :
         db.Query("select distinct avatar_url from " + common::dbutil::FullTableName("goods_color_image") +
                      " where goods_id = ? and isnull(avatar_url, '') <> ''",
                  goods_id))
        images.emplace_back(row.Text("avatar_url"));
    return images;
}

// The goods must belong to the bill's supplier when the bill asks for it.
void CheckGoodsSupplier(Session& db, std::string_view goods_id, std::string_view price_type,
                        std::string_view supplier_id, bool show_non_supplier) {
    // Normally the check runs only when the bill names a supplier. For purchase_inbound the option
    // alone decides: with the option off the check runs even for an empty supplier_id, and with it
    // on the check is skipped even when a supplier is given.
    bool run = !supplier_id.empty();
    if (price_type == "purchase_inbound")
        run = !services::GetOptionSettingContentBool(db, "purchase_inbound_select_goods_ignore_supplier");
    if (!run) return;
    const std::string table = common::dbutil::FullTableName("goods_supplier");
    const auto own = db.QueryScalar(
        "select count(*) from " + table + " where goods_id = ? and supplier_id = ?", goods_id, supplier_id);
    // A matching pair passes, and so does a call without show_non_supplier. What is left is an
    // error only if the goods have at least one supplier row, so goods with no supplier assigned
    // at all are accepted on a bill of any supplier.
    if (own != "0" || !show_non_supplier) return;
    if (db.QueryScalar("select count(*) from " + table + " where goods_id = ?", goods_id) != "0")
        throw Error(std::string(kGoodsSupplierMismatchText));
}

// The price columns the user may not see leave the record.
void HidePrices(Request& r, JsonObject& record) {
    // Each pair ties a permission rule to the record key it guards. Erasing a key the record lacks
    // does nothing, so the same table serves both the full record and the barcode record. A new
    // guarded price needs its pair here and in the list's own table in post_goods_list.cpp.
    static constexpr std::pair<services::PermRuleType, std::string_view> kPriceRules[] = {
        {services::rule::kShowPurchasePrice, "purchase_price"},
        {services::rule::kShowWholePrice, "whole_price"},
        {services::rule::kShowBuprice, "buprice"},
        {services::rule::kShowPuprice, "puprice"},
        {services::rule::kShowQiprice, "qiprice"},
    };
    for (const auto& [rule, key] : kPriceRules)
        if (!r.Has(kPermGoods, rule)) record.erase(key);
}

JsonArray GoodsColors(Session& db, std::string_view goods_id) {
    const Rows rows = db.Query(sql::kGoodsColors, goods_id);
    return common::dbutil::BaseSQLRows2JsonArray(rows);
}

JsonArray GoodsSizes(Session& db, std::string_view goods_id) {
    // Sizes assigned to the goods come first, in their own order. The join to DictSize also
    // requires the size to be in the goods' current size class, so an assigned size from another
    // class is left out.
    Rows rows = db.Query("select d.[Size] size, d.Size_Class size_class, d.FieldName fieldname from " +
                             common::dbutil::FullTableName("goods_size") +
                             " gs join dbo.Goods g on g.Goods_No = gs.goods_id join dbo.DictSize d on "
                             "d.Size_Class = g.Size_Class and d.[Size] = gs.size where gs.goods_id = ? "
                             "order by gs.order_index",
                         goods_id);
    // With no usable assigned size, every size of the goods' size class is offered instead, in the
    // dictionary's display order.
    if (rows.empty())
        rows = db.Query(
            "select d.[Size] size, d.Size_Class size_class, d.FieldName fieldname from dbo.DictSize d "
            "join dbo.Goods g on g.Size_Class = d.Size_Class where g.Goods_No = ? order by d.DisplayIndex",
            goods_id);
    JsonArray sizes;
    for (const auto row : rows) {
        JsonObject item;
        item["id"] = row.Text("size");
        item["name"] = row.Text("size");
        item["group_id"] = row.Text("size_class");
        item["group_name"] = row.Text("size_class");
        const std::string field = row.Text("fieldname");
        // The order index is the number after the first character of the field name: "x7" gives 7.
        // A name of one character or none, or a rest that is not a number, gives 0.
        item["size_ordidx"] = field.size() > 1 ? common::dbutil::ParseInt(field.substr(1)).value_or(0) : 0;
        sizes.push_back(std::move(item));
    }
    return sizes;
}

// The left join keeps a supplier row whose number is missing from dbo.Supply; such a row comes
// back with its id and no name.
JsonArray GoodsSuppliers(Session& db, std::string_view goods_id) {
    return common::dbutil::BaseSQLRows2JsonArray(db.Query(
        "select gs.supplier_id id, s.Supply_Na name from " + common::dbutil::FullTableName("goods_supplier") +
            " gs left join dbo.Supply s on s.Supply_No = gs.supplier_id where gs.goods_id = ? "
            "order by gs.order_index, gs.supplier_id",
        goods_id));
}

// GoodsGet uses this to choose between the two stock sources: only these four kinds get usable
// stock, other kinds that ask for it get the plain stock.
bool IsOutboundKind(std::string_view kind) {
    return kind == "sale_outbound" || kind == "sale_distribute" || kind == "company_sale_outbound" ||
           kind == "company_sale_distribute";
}

// The goods' stock per colour and size in a warehouse or shop, or its usable stock.
JsonArray GoodsStocks(Session& db, std::string_view goods_id, const JsonObject& extra, bool usable) {
    const std::string kind = Text(extra, "price_type");
    const std::string warehouse = Text(extra, "warehouse_id");
    const std::string shop = Text(extra, "shop_id");
    // Plain stock is read for one place, so a warehouse or a shop is required. The usable branch
    // makes no such demand and passes the warehouse on even when it is empty.
    if (!usable && warehouse.empty() && shop.empty()) throw Error(std::string(kGoodsStockNeedsPlaceText));
    // Two work tables carry the data: the first holds stock with one column per size, the second
    // the same stock as one row per colour and size. They are "##" tables, visible to other
    // sessions, so each call asks for new names instead of using fixed ones.
    const std::string rows_table = common::dbutil::SQLNewTableName("##");
    const std::string cols_table = common::dbutil::SQLNewTableName("##");
    auto tx = db.Begin();
    if (usable) {
        using common::dbutil::In;
        std::vector<common::dbutil::Param> params = {In("Warehouse_No", warehouse),
                                                     In("Goods_No", std::string(goods_id)), In("SpID", 0),
                                                     In("DataTable", rows_table)};
        const std::string bill = Text(extra, "bill_id");
        // The bill's id goes in under a parameter chosen by kind: DeliveryID for the two outbound
        // kinds, SortingID otherwise, which from GoodsGet means the two distribute kinds.
        params.push_back(In(
            kind == "sale_outbound" || kind == "company_sale_outbound" ? "DeliveryID" : "SortingID", bill));
        tx->Call("dbo.p_GetUsableStock", std::move(params));
    } else {
        // The warehouse wins when both places are given; the shop is read only when warehouse_id
        // is empty. Warehouse stock comes from Stock and StockDetail by Warehouse_No, shop stock
        // from CStock and CStockDetail by Customer_ID.
        const bool by_warehouse = !warehouse.empty();
        tx->Exec(std::string("select s.Goods_No, d.* into ") + rows_table + " from dbo." +
                     (by_warehouse ? "Stock" : "CStock") + " s with (nolock) join dbo." +
                     (by_warehouse ? "StockDetail" : "CStockDetail") +
                     " d with (nolock) on d.StockCode = s.StockCode where s." +
                     (by_warehouse ? "Warehouse_No" : "Customer_ID") + " = ? and s.Goods_No = ?",
                 by_warehouse ? warehouse : shop, goods_id);
        // "d.*" copies all detail columns, including keys that are no part of the size data, so
        // these two are removed before the table is handed on. The col_length test lets the
        // statement pass when a column is not there.
        for (const char* column : {"autoid", "stockcode"})
            tx->Exec("if col_length('tempdb.." + rows_table + "', '" + column +
                     "') is not null alter table " + rows_table + " drop column " + column);
    }
    // The procedure receives only the names of the tables; it reads the first and leaves its
    // result in the second. The first can therefore be dropped straight after the call, the second
    // only after the query below.
    tx->Call("dbo.p_GetColDataFromSize",
             {common::dbutil::In("RowTable", rows_table), common::dbutil::In("ColTable", cols_table)});
    common::dbutil::DropWorkTable(*tx, rows_table);
    // Several stock rows may share a colour and size, so quantities are summed. The colour number
    // is trimmed on the right to lose the padding of a fixed-width column.
    const Rows rows =
        tx->Query("select rtrim(ColorID) color_id, [size] size_id, sum(quantity) quantity from " +
                  cols_table + " group by ColorID, [size]");
    common::dbutil::DropWorkTable(*tx, cols_table);
    tx->Commit();
    return common::dbutil::BaseSQLRows2JsonArray(rows);
}

struct BarcodeRequest {
    std::string Barcode;
    std::string PriceType;
    std::string CustomerID;
    std::string SupplierID;
    bool ShowNonSupplier = false;
    std::string Mode;
};

void BindRecord(const zucommon::util::Json& value, BarcodeRequest& out) {
    zucommon::model::RecordReader r(value, "GoodsGetByBarcodeRequest");
    // The barcode is the only required field; the others keep their empty or false defaults, which
    // turn off the supplier check for most kinds and leave the price context blank.
    r.Text("Barcode", "barcode", out.Barcode, zucommon::model::Need::kRequired);
    r.Text("PriceType", "price_type", out.PriceType);
    r.Text("CustomerID", "customer_id", out.CustomerID);
    r.Text("SupplierID", "supplier_id", out.SupplierID);
    r.Bool("ShowNonSupplier", "show_non_supplier", out.ShowNonSupplier);
    r.Text("Mode", "mode", out.Mode);
    r.Finish();
}

}  // namespace

const std::map<std::string, std::string, std::less<>>& goodsFieldErpColumns() {
    // The map is built once, on the first call, and C++ makes that first call thread-safe. It is
    // held through a pointer and not destroyed, so references to it stay valid until the process
    // ends. Both "id" and "code" lead to goods_no, so the map cannot be reversed into one key per
    // column.
    static const auto* const map = [] {
        auto* m = new std::map<std::string, std::string, std::less<>>{
            {"id", "goods_no"},
            {"code", "goods_no"},
            {"name", "goods_name"},
            {"category_id", "category"},
            {"category2_id", "category2"},
            {"manufacturer_id", "manufacturer"},
            {"series_id", "range"},
            {"material_id", "material"},
            {"sex_id", "sex"},
            {"unit_id", "unit"},
            {"brand_id", "brand"},
            {"year_id", "year"},
            {"season_id", "season"},
            {"style_id", "pattern"},
            {"item_id", "item"},
            {"remark", "GoodsRemark"},
            {"unit_price", "UnitPrice"},
            {"purchase_price", "WholeSalePrice"},
            {"whole_price", "MaiPrice"},
            {"puprice", "puprice"},
            {"qiprice", "qiprice"},
            {"buprice", "buprice"},
            {"made_in_id", "ProducingArea"},
            {"material1", "material1"},
            {"material2", "material2"},
            {"material3", "material3"},
            {"inside_material_id", "InsideMaterial"},
            {"fill_material_id", "FillMaterial"},
            {"mnemonic_code", "HelpRemember"},
            {"execute_standard_id", "ExecuteStandard"},
            {"safe_category_id", "SafeCategory"},
            {"reserve1_id", "reserve1"},
            {"authorisation_id", "authorisation"},
            {"property_id", "property"},
            {"xingzhi_id", "xingzhi"},
            {"dppart", "dppart"},
            {"put_date", "newold"},
        };
        // The plain unit_price has its own entry above with a different column name, so the
        // numbered prices start at 2: unit_price2 becomes DpPrice2, and so on up to unit_price12.
        for (int i = 2; i <= 12; ++i)
            (*m)["unit_price" + std::to_string(i)] = "DpPrice" + std::to_string(i);
        for (int i = 1; i <= 6; ++i)
            (*m)["definition" + std::to_string(i)] = "definition" + std::to_string(i);
        return m;
    }();
    return *map;
}

Reply GoodsGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    std::string goods_id = Trim(in.ID);
    auto& db = r.Db();
    // The code is used for the lookup whenever it is given; the id counts only when the code is
    // empty. Finding nothing is an error here, whereas the barcode read answers with a null reply.
    const auto found = in.Code.empty() ? GoodsRecord(db, "id", goods_id) : GoodsRecord(db, "code", in.Code);
    if (!found) throw Error(std::string(kGoodsNotFoundText));
    JsonObject record = *found;
    // A request by code alone reads the other rows of the goods it found.
    if (goods_id.empty()) goods_id = Text(record, "id");
    const std::string goods_code = Text(record, "code");
    const JsonObject& extra = in.Extra;
    const std::string kind = Text(extra, "price_type");

    record["size_count"] = common::dbutil::GetSizeCount(db);
    record["images"] = GoodsImages(db, goods_id, Text(record, "avatar_url"));
    // The supplier check comes before the colour, size and stock queries, so a refused goods
    // record does not cost that work.
    CheckGoodsSupplier(db, goods_id, kind, Text(extra, "supplier_id"), Flag(extra, "show_non_supplier"));
    record["colors"] = GoodsColors(db, goods_id);
    record["sizes"] = GoodsSizes(db, goods_id);
    record["suppliers"] = GoodsSuppliers(db, goods_id);

    const bool show_stock = Flag(extra, "show_stock");
    const bool show_usable = Flag(extra, "show_usable_stock");
    // A request for plain stock takes precedence over one for usable stock. For example,
    // show_usable_stock alone gives usable stock on sale_outbound but plain stock on any kind
    // IsOutboundKind does not name. With neither switch the record has no "stocks" key.
    if (show_stock || (show_usable && !IsOutboundKind(kind)))
        record["stocks"] = GoodsStocks(db, goods_id, extra, false);
    else if (show_usable)
        record["stocks"] = GoodsStocks(db, goods_id, extra, true);

    // Any non-empty mode blanks the remark of the goods, so it does not travel into the bill entry
    // that asked for the record.
    if (!Text(extra, "mode").empty()) record["remark"] = "";
    services::BillEntryContext ctx;
    ctx.price_type = kind;
    ctx.customer_id = Text(extra, "customer_id");
    ctx.shop_id = Text(extra, "shop_id");
    ctx.supplier_id = Text(extra, "supplier_id");
    ctx.mode = Text(extra, "mode");
    ctx.user_id = r.UserID();
    services::ApplyBillEntryPrices(db, record, goods_id, goods_code, ctx);

    // Only a request with extra data gets a colour picture in place of a missing main one, and
    // only if the configuration allows it. The first colour that has a picture wins. This reads
    // record["colors"], so it must stay after the colours are set.
    if (!extra.empty() && common::config::ReadConfig().custom.goods_show_colorpic_when_no_mainpic &&
        Text(record, "avatar_url").empty()) {
        for (const auto& colour : record["colors"].as_array()) {
            const std::string url = Text(colour.as_object(), "avatar_url");
            if (url.empty()) continue;
            record["avatar_url"] = url;
            break;
        }
    }
    // This must remain the last change to the record: run before the pricing step, it would miss a
    // guarded price that step puts in.
    HidePrices(r, record);
    return Reply::Ok(record);
}

Reply GoodsGetByBarcode(Request& r) {
    const auto in = r.Bind<BarcodeRequest>();
    auto& db = r.Db();
    // The query gets two spellings of the barcode: the text as sent and one without its suffix.
    // With a length of 2, "12345678" is also tried as "123456". A code no longer than the cut is
    // only trimmed, so it never becomes empty by cutting, and with a length of 0 both spellings
    // are the same.
    const int64_t cut = services::GetOptionSettingContentInt(db, "auto_cut_barcode_suffix_length");
    std::string second = in.Barcode;
    if (cut > 0) {
        second = Trim(in.Barcode);
        if (static_cast<int64_t>(second.size()) > cut)
            second.resize(second.size() - static_cast<size_t>(cut));
    }
    const Rows rows = db.Query(sql::kGoodsByBarcode, in.Barcode, second);
    // An unknown barcode is answered with a null reply and no error, so the caller must test for
    // it before using the record.
    if (rows.empty()) return Reply::Null();
    JsonObject record = common::dbutil::BaseSQLRows2JsonArray(rows).front().as_object();
    const std::string goods_id = Text(record, "id");
    record["images"] = GoodsImages(db, goods_id, Text(record, "avatar_url"));
    CheckGoodsSupplier(db, goods_id, in.PriceType, in.SupplierID, in.ShowNonSupplier);
    services::BillEntryContext ctx;
    ctx.price_type = in.PriceType;
    ctx.customer_id = in.CustomerID;
    // The barcode request has a single field for the receiving party, so the same value fills both
    // the customer and the shop of the price context.
    ctx.shop_id = in.CustomerID;
    ctx.supplier_id = in.SupplierID;
    ctx.mode = in.Mode;
    ctx.user_id = r.UserID();
    // The id found by barcode stands for both the goods id and the goods code in this call, while
    // GoodsGet passes the two separately.
    services::ApplyBillEntryPrices(db, record, goods_id, goods_id, ctx);
    HidePrices(r, record);
    return Reply::Ok(record);
}

Reply GoodsDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    auto& db = r.Db();
    r.Require(kPermGoods, services::rule::kDel);
    // This first look runs without a transaction or locks and turns away the common case cheaply.
    // It proves nothing about bills written a moment later, which is why the check is repeated
    // below.
    if (services::GoodsIsUsedOnBills(db, in.ID)) throw Error(std::string(kGoodsUsedDeleteText));
    auto tx = db.Begin();
    // Every bill write holds the goods dimension shared: the delete waits for those running and
    // then counts their lines, and a bill after it finds the goods gone.
    services::HoldNamedForChange(*tx, services::NamedKind::kGoods, in.ID);
    // Under the number's lock, as a rename takes it: a delete beside a rename removes the goods
    // with its rows or finds it gone, and never leaves an own row without its ERP row.
    common::dbutil::HoldKeyLock(*tx, "Goods.Goods_No", {in.ID});
    // The repeat is the check that counts: a bill saved between the first look and the hold above
    // is seen here. It must stay after the locks and before the first delete, so that a refusal
    // leaves every row in place.
    if (services::GoodsIsUsedOnBills(*tx, in.ID)) throw Error(std::string(kGoodsUsedDeleteText));
    // A number that names no goods deletes nothing, and is still logged and answered success.
    tx->Exec("delete from dbo.Goods where Goods_No = ?", in.ID);
    // Its colours, plans and own rows, and its barcodes and pictures: nothing of it passes to the
    // next goods of the number.
    services::ClearReferences(*tx, services::NamedKind::kGoods, in.ID);
    // The log entry is written through the same transaction, so it is committed together with the
    // delete or not at all.
    httpbase::MorvaySysLogAddBase(
        &r.Http(), *tx, httpbase::SysLogOf(r.UserID(), std::string(kGoodsLogModule), "删除", in.ID));
    tx->Commit();
    return Reply::Null();
}

// Adding and changing carry no logic here; the checks and writes are in the functions of
// goods_save.h.
Reply GoodsAdd(Request& r) {
    return SaveNewGoods(r);
}

Reply GoodsSet(Request& r) {
    return SaveGoodsChange(r);
}

}  // namespace httpsrv::vantoq::httppost::goods
