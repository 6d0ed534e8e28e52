#include "httpsrv/vantoq/httppost/goods/goods_save.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/vantoq/httpbase/erp_log.h"
#include "httpsrv/vantoq/httppost/goods/post_goods.h"
#include "services/bill_names.h"
#include "services/dpprice_rules.h"
#include "services/goods_code.h"
#include "services/goods_picture.h"
#include "services/goods_service.h"
#include "services/option_setting.h"
#include "services/permission.h"
#include "services/price_payway.h"
#include "services/references.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::goods {

namespace {

using common::dbutil::Session;
using common::dbutil::Value;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// How a field is read: its texts loosely (a list or an object has no text and counts as empty),
// its state as a whole number loosely (one that is no whole number is 0); its code and its
// prices keep their refusal, since a code that was sent is never read as none (an add would make
// one by the code rule) and a price that is no number is no 0 the client meant.
enum class Kind { kText, kCode, kNumber, kState };

// The fields that carry a list of rows (colours, sizes, suppliers) rather than a column's value.
bool IsListField(std::string_view field) {
    return field == "colors" || field == "sizes" || field == "suppliers";
}

// A savable field stored in an ERP Goods column.
struct ErpField {
    std::string_view field, column;
    Kind kind = Kind::kText;
};

constexpr ErpField kErpFields[] = {
    {"code", "Goods_No", Kind::kCode},
    {"name", "Goods_Name"},
    {"size_group_id", "Size_Class"},
    {"state", "ShutOut", Kind::kState},
    {"category_id", "Category"},
    {"manufacturer_id", "manufacturer"},
    {"category2_id", "Category2"},
    {"series_id", "Range"},
    {"material_id", "Material"},
    {"sex_id", "Sex"},
    {"unit_id", "Unit"},
    {"brand_id", "Brand"},
    {"year_id", "Year"},
    {"season_id", "Season"},
    {"style_id", "Pattern"},
    {"item_id", "Item"},
    {"remark", "GoodsRemark"},
    {"unit_price", "UnitPrice", Kind::kNumber},
    {"purchase_price", "WholeSalePrice", Kind::kNumber},
    {"whole_price", "MaiPrice", Kind::kNumber},
    {"puprice", "puprice", Kind::kNumber},
    {"qiprice", "qiprice", Kind::kNumber},
    {"buprice", "buprice", Kind::kNumber},
    {"unit_price2", "DpPrice2", Kind::kNumber},
    {"unit_price3", "DpPrice3", Kind::kNumber},
    {"unit_price4", "DpPrice4", Kind::kNumber},
    {"unit_price5", "DpPrice5", Kind::kNumber},
    {"made_in_id", "ProducingArea"},
    {"material1", "Material1"},
    {"material2", "Material2"},
    {"material3", "Material3"},
    {"inside_material_id", "InsideMaterial"},
    {"fill_material_id", "FillMaterial"},
    {"mnemonic_code", "HelpRemember"},
    {"execute_standard_id", "ExecuteStandard"},
    {"safe_category_id", "SafeCategory"},
    {"reserve1_id", "reserve1"},
    {"authorisation_id", "authorisation"},
    {"property_id", "property"},
    {"xingzhi_id", "xingzhi"},
    {"definition1", "definition1"},
    {"definition2", "definition2"},
    {"definition3", "definition3"},
    {"definition4", "definition4"},
    {"definition5", "definition5"},
    {"definition6", "definition6"},
    {"dppart", "dppart"},
    {"size_type_id", "sizetypeid"},
};

// The savable fields kept elsewhere than in an ERP Goods column.
constexpr std::string_view kOtherFields[] = {"avatar_url", "colors", "sizes", "static_file_id", "barcode"};
// Those of them that are texts.
constexpr std::string_view kOtherTexts[] = {"avatar_url", "static_file_id", "barcode"};

const ErpField* FindErpField(std::string_view field) {
    for (const ErpField& f : kErpFields)
        if (f.field == field) return &f;
    return nullptr;
}

// `data` with each text field read as it is stored: a list or an object sent for one reads as the
// empty text, so that the required-field rules, the tag-price and code rules and the columns all
// meet the same text. The other fields stay as sent, for their own readers.
JsonObject ReadTexts(JsonObject data) {
    const auto read = [&](std::string_view field) {
        if (Json* v = data.if_contains(field); v != nullptr && (v->is_array() || v->is_object()))
            *v = zucommon::util::ClientLooseText(field, v);
    };
    for (const ErpField& f : kErpFields)
        if (f.kind == Kind::kText) read(f.field);
    for (std::string_view f : kOtherTexts)
        read(f);
    return data;
}

// The savable fields that `fields` names (all of them when it names none).
std::set<std::string, std::less<>> WorkingSet(Request& r, const JsonArray& fields) {
    std::set<std::string, std::less<>> savable;
    for (const ErpField& f : kErpFields) savable.emplace(f.field);
    for (std::string_view f : kOtherFields) savable.emplace(f);
    if (r.Has(kPermGoods, services::rule::kShowSupplier)) savable.emplace("suppliers");
    if (fields.empty()) return savable;
    std::set<std::string, std::less<>> working;
    for (const Json& f : fields)
        if (std::string name = zucommon::util::ClientText("fields", &f); savable.contains(name))
            working.insert(std::move(name));
    return working;
}

Value Money(double v) { return Value(common::dbutil::Decimal{services::ShortestDecimal(v)}); }

// One element of the colour, size or supplier lists; an element that is no object reads empty.
struct Item {
    std::string id, avatar_url, static_file_id, group_id;
};

// The rows of list member `field`; a value that is no list is refused, never read as no rows.
std::vector<Item> Items(std::string_view field, const Json* value) {
    std::vector<Item> items;
    if (value != nullptr) common::dbutil::RequireMemberKind(field, *value, common::dbutil::MemberKind::kRows);
    if (value == nullptr || !value->is_array()) return items;
    for (const Json& v : value->as_array()) {
        Item item;
        // An entry names its record in an object; a bare text (or number) is read as the record it
        // names, never dropped. Anything else is refused.
        if (v.is_string() || v.is_number()) {
            item.id = zucommon::util::ClientText(field, &v);
        } else if (!v.is_object()) {
            throw Error(zucommon::util::InvalidParamText(field), 400);
        } else {
            const auto& o = v.as_object();
            item.id = JsonText(o, "id");
            item.avatar_url = JsonText(o, "avatar_url");
            item.static_file_id = JsonText(o, "static_file_id");
            item.group_id = JsonText(o, "group_id");
        }
        // A record named again is one row (its key is the goods and the record, compared as the
        // database compares keys): the first entry holds it.
        const bool again = !item.id.empty() && std::any_of(items.begin(), items.end(), [&](const Item& seen) {
            return zucommon::util::FoldId(seen.id) == zucommon::util::FoldId(item.id);
        });
        if (!again) items.push_back(std::move(item));
    }
    return items;
}

bool IsEmptyList(const Json* value) {
    return value == nullptr || value->is_null() || (value->is_array() && value->as_array().empty());
}

// A colour or the main picture to store, in queue order.
struct Picture {
    std::string color_id, source;
};

// What add and set hand the row writer.
struct Rows {
    std::optional<std::vector<Item>> colors, sizes, suppliers;
    std::vector<Picture> pictures;
};

void WriteGoodsRows(Session& tx, const std::string& goods, Rows& rows) {
    const std::string images = common::dbutil::FullTableName("goods_color_image");
    if (rows.colors) {
        tx.Exec("delete from " + images + " where goods_id = ?", goods);
        tx.Exec("delete from dbo.GoodsColor where Goods_No = ?", goods);
        int64_t i = 0;
        for (const Item& c : *rows.colors) {
            ++i;
            if (c.id.empty()) continue;
            if (!c.avatar_url.empty()) rows.pictures.push_back({c.id, c.avatar_url});
            tx.Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values (?, ?)", goods, c.id);
            if (tx.Exec("update " + images +
                            " set order_index = ?, avatar_url = ?, static_file_id = ? where goods_id = ? and color_id = ?",
                        i, c.avatar_url, c.static_file_id, goods, c.id) == 0)
                tx.Exec("insert into " + images +
                            " (goods_id, color_id, order_index, avatar_url, static_file_id) values (?, ?, ?, ?, ?)",
                        goods, c.id, i, c.avatar_url, c.static_file_id);
        }
    }
    if (rows.sizes) {
        const std::string table = common::dbutil::FullTableName("goods_size");
        tx.Exec("delete from " + table + " where goods_id = ?", goods);
        int64_t i = 0;
        for (const Item& s : *rows.sizes) {
            ++i;
            if (s.id.empty()) continue;
            tx.Exec("insert into " + table + " (goods_id, size, group_id, order_index) values (?, ?, ?, ?)", goods, s.id,
                    s.group_id, i);
        }
    }
    tx.Exec("if not exists (select 1 from dbo.GoodsLong where Goods_No = ?) "
            "insert into dbo.GoodsLong (Goods_No, [long]) values (?, '0')",
            goods, goods);
    if (rows.suppliers) {
        const std::string table = common::dbutil::FullTableName("goods_supplier");
        tx.Exec("delete from " + table + " where goods_id = ?", goods);
        int64_t i = 0;
        for (const Item& s : *rows.suppliers) {
            ++i;
            if (s.id.empty()) continue;
            tx.Exec("insert into " + table + " (goods_id, supplier_id, order_index) values (?, ?, ?)", goods, s.id, i);
        }
    }
}

// Pictures, barcodes and the ERP log: the end of both saves, inside their transaction.
void FinishSave(Request& r, Session& tx, const std::string& goods, const Rows& rows, std::string_view action,
                const std::vector<std::string>& dp_log, services::GoodsPictureMoves& moves) {
    for (const Picture& p : rows.pictures) services::GoodsUpdateGoodsPicture(tx, goods, p.color_id, p.source, moves);
    const auto& custom = common::config::ReadConfig().custom;
    if (custom.auto_create_barcode_when_save_goods && !custom.barcode_rule.empty())
        services::CreateBarcode(tx, goods, custom.barcode_rule);
    httpbase::SysLogEntry entry;
    entry.UserNo = r.UserID();
    entry.ModuleName = kGoodsLogModule;
    entry.Action = action;
    entry.F1 = goods;
    entry.F2 = std::string("启用DP设置:") + (custom.custom_dpprice_setting ? "true" : "false");
    entry.F3 = "DP字段:";
    for (size_t i = 0; i < custom.custom_dpprice_setting_fields.size(); ++i)
        entry.F3 += (i > 0 ? "," : "") + custom.custom_dpprice_setting_fields[i];
    for (size_t i = 0; i < dp_log.size(); ++i) entry.F4 += (i > 0 ? "," : "") + dp_log[i];
    httpbase::MorvaySysLogAddBase(&r.Http(), tx, entry);
}

bool DppriceOn() {
    const auto& custom = common::config::ReadConfig().custom;
    return custom.custom_dpprice_setting && !custom.custom_dpprice_setting_fields.empty();
}

void RequiredFields(Session& db, const std::vector<std::string>& columns,
                    const std::map<std::string, std::string, std::less<>>& link, const JsonObject& values) {
    services::MorvayValidateRequiredFields(db, services::kValidateModuleGoods, columns, link, values);
}

void CollectColumn(std::string_view field, std::vector<std::string>& columns,
                   std::map<std::string, std::string, std::less<>>& link) {
    const auto& map = goodsFieldErpColumns();
    const auto it = map.find(field);
    if (it == map.end()) return;
    const std::string column = common::dbutil::ToLowerAscii(it->second);
    columns.push_back(column);
    link[column] = std::string(field);
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The code rule's new goods number; kGoodsCodeEmptyText for a rule that makes none.
std::string NewGoodsCode(Session& db, const JsonObject& values) {
    const std::string rule = services::GetOptionSettingContent(db, "goods_code_rule");
    if (rule == "custom") {
        const std::string& tpl = common::config::ReadConfig().custom.new_goods_no_rule;
        if (tpl.empty()) throw Error(std::string(kGoodsRuleUnsupportedText));
        return services::getNewCodeByNewGoodsNoRule(db, tpl, values);
    }
    if (rule == "auto_by_sn")
        return services::GoodsAutoCodeBySn(db, TrimText(services::GetOptionSettingContent(db, "goods_auto_create_code_prefix")),
                                           services::GetOptionSettingContentInt(db, "goods_auto_create_code_snlen"));
    throw Error(std::string(kGoodsCodeEmptyText));
}

bool OlderErp() { return common::dbutil::IsVersion820() || common::dbutil::IsVersion635(); }

// The goods number and mnemonic a save takes (empty: none) are tested again under their locks,
// held to the end of the save: two saves of one number or one mnemonic never both pass. `id` is the
// goods saved, empty for a new one.
void TakeGoodsKeys(Session& tx, const std::string& id, const std::string& code, const std::string& mnemonic) {
    if (!code.empty()) {
        common::dbutil::HoldKeyLock(tx, "Goods.Goods_No", {code});
        if (tx.QueryScalar("select count(*) from dbo.Goods where Goods_No <> ? and Goods_No = ?", id, code) !=
            "0")
            throw Error(std::string(kGoodsCodeExistsText));
    }
    if (mnemonic.empty()) return;
    common::dbutil::HoldKeyLock(tx, "Goods.HelpRemember", {mnemonic});
    if (tx.QueryScalar("select count(*) from dbo.Goods where Goods_No <> ? and HelpRemember = ?", id,
                       mnemonic) != "0")
        throw Error(std::string(kGoodsMnemonicExistsText));
}

// The brand and the suppliers a save writes, held as records the goods names: the brand's
// not-found text when it is gone; the suppliers likewise. Each supplier is found once, under its
// hold, and stored as found (blanks trimmed, its letter case): a supplier's delete beside the save
// waits for it and then finds the goods naming it.
void HoldBrandAndSuppliers(Session& tx, const std::set<std::string, std::less<>>& working,
                           const JsonObject& data, Rows& rows) {
    std::vector<services::NamedRecord> names;
    if (working.contains("brand_id"))
        names.push_back({services::NamedKind::kBrand, TrimText(JsonText(data, "brand_id"))});
    if (rows.suppliers)
        for (const Item& s : *rows.suppliers)
            if (!TrimText(s.id).empty()) names.push_back({services::NamedKind::kSupplier, TrimText(s.id)});
    if (names.empty()) return;
    const services::FoundNames found = services::HoldNamedRecords(tx, names);
    if (rows.suppliers)
        for (Item& s : *rows.suppliers)
            if (const std::string sent = TrimText(s.id); !sent.empty())
                s.id = found.CodeOf(services::NamedKind::kSupplier, sent);
}

// The colours and the size group a save writes, held (the goods dimension's one lock, shared)
// and found under the hold, with the bill saves' texts: a colour or size-group delete beside the
// save either waits and finds the goods naming it, or ends first and the save is refused.
// `exclusive`: the save already holds it exclusively (a structural change).
void HoldGoodsNames(Session& tx, const std::set<std::string, std::less<>>& working, const JsonObject& data,
                    const Rows& rows, bool exclusive) {
    std::vector<services::NamedRecord> names;
    if (working.contains("size_group_id"))
        names.push_back({services::NamedKind::kSizeGroup, TrimText(JsonText(data, "size_group_id"))});
    if (rows.colors)
        for (const Item& c : *rows.colors)
            if (!TrimText(c.id).empty()) names.push_back({services::NamedKind::kColor, TrimText(c.id)});
    if (!exclusive) services::HoldGoodsStructure(tx);
    for (const services::NamedRecord& n : names)
        if (!services::NamedRecordExists(tx, n)) throw Error(services::NamedNotFoundText(n.kind, n.code));
}

// The records a save names as they have their codes: the size group, the brand and each colour
// (the suppliers are found under their holds) found under the client's text (blanks trimmed, letter case as
// the database compares it) are written with the record's own code, so that the goods never keeps a code its
// record lacks. A text that names nothing stays, for the holds to refuse. Looked up once the right is
// granted: a user without it reads nothing.
std::optional<std::string> FoundCode(Session& db, services::NamedKind kind, std::string_view sent) {
    const std::string code = TrimText(std::string(sent));
    if (code.empty()) return std::nullopt;
    return services::FoundNamedCode(db, {kind, code});
}

constexpr std::pair<std::string_view, services::NamedKind> kFoundFields[] = {
    {"size_group_id", services::NamedKind::kSizeGroup},
    {"brand_id", services::NamedKind::kBrand},
};

void UseFoundCodes(Session& db, JsonObject& data, Rows& rows) {
    for (const auto& [key, kind] : kFoundFields)
        if (Json* v = data.if_contains(key); v != nullptr && v->is_string())
            if (auto code = FoundCode(db, kind, v->get_string())) *v = *code;
    if (rows.colors)
        for (Item& item : *rows.colors)
            if (auto code = FoundCode(db, services::NamedKind::kColor, item.id)) item.id = *code;
}

// The number as the database compares it: letter case and trailing blanks aside.
std::string FoldedCode(std::string_view code) {
    const size_t end = code.find_last_not_of(' ');
    return common::dbutil::ToLowerAscii(code.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// A new number for the goods. The bills, stock and staging rows that name a goods keep the number
// they were written with, so a goods they name keeps its number.
bool Renames(const std::string& id, const std::string& code) {
    return FoldedCode(id) != FoldedCode(code);
}

// What a set may not change while bills or stock name the goods: its number, its size group, and
// a colour that a bill uses. Asked before the transaction for the early answer and again under
// the goods dimension's exclusive hold, which every bill write holds shared.
void RefuseStructureInUse(Session& db, const std::set<std::string, std::less<>>& working, const std::string& id,
                          const std::string& code, const JsonObject& data, const Rows& rows) {
    if (Renames(id, code) && services::GoodsIsUsedOnBills(db, id)) throw Error(std::string(kGoodsUsedRenameText));
    if (working.contains("size_group_id")) {
        const std::string stored = common::dbutil::ToLowerAscii(TrimText(services::GetGoodsSizeGroupID(db, id)));
        const std::string posted = common::dbutil::ToLowerAscii(TrimText(JsonText(data, "size_group_id")));
        if (!stored.empty() && stored != posted && services::GoodsIsUsedOnBills(db, id))
            throw Error(std::string(kGoodsUsedSizeGroupText));
    }
    if (rows.colors) {
        std::set<std::string> posted;
        for (const Item& c : *rows.colors)
            if (!TrimText(c.id).empty()) posted.insert(TrimText(c.id));
        std::vector<std::string> removed;
        for (const std::string& c : services::GetGoodsColorIds(db, id))
            if (!posted.contains(c)) removed.push_back(c);
        const auto used = services::GoodsColorIsUsed(db, id, removed);
        if (!used.color_ids.empty()) {
            std::string ids;
            for (size_t i = 0; i < used.color_ids.size(); ++i) ids += (i > 0 ? "," : "") + used.color_ids[i];
            throw Error("货品颜色[" + zucommon::util::ShownValue(ids) + "]已经被" + used.bill_kind +
                        "使用，不能删除。");
        }
    }
}

}  // namespace

Reply SaveNewGoods(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    const auto working = WorkingSet(r, in.Fields);
    if (working.empty()) return Reply::Null();
    auto& db = r.Db();
    const JsonObject sent = ReadTexts(in.Data);

    JsonObject held;
    Rows rows;
    std::vector<std::string> columns;
    std::map<std::string, std::string, std::less<>> link;
    std::string supplier;
    for (const std::string& field : working) {
        const Json* value = sent.if_contains(field);
        // A list that is not posted is not written.
        if (value == nullptr && IsListField(field)) continue;
        if (field == "avatar_url") {
            const std::string url = zucommon::util::ClientText(field, value);
            if (!url.empty()) rows.pictures.push_back({"", url});
        } else if (field == "colors") {
            if (IsEmptyList(value)) throw Error(std::string(kGoodsColorsEmptyText));
            rows.colors = Items(field, value);
            continue;
        } else if (field == "suppliers") {
            rows.suppliers = Items(field, value);
            if (!rows.suppliers->empty()) supplier = rows.suppliers->front().id;
            continue;
        } else if (field == "sizes") {
            rows.sizes = Items(field, value);
            continue;
        }
        if (value != nullptr) held[field] = *value;
        if (field != "code") CollectColumn(field, columns, link);
    }

    std::string name = JsonText(held, "name");
    if (zucommon::util::IsBlank(name) &&
        common::config::ReadConfig().custom.goods_save_use_helpremember_replace_empty_name)
        name = JsonText(held, "mnemonic_code");
    if (zucommon::util::IsBlank(name)) throw Error(std::string(kGoodsNameEmptyText));
    held["name"] = name;
    if (JsonText(held, "size_group_id").empty()) throw Error(std::string(kGoodsSizeGroupEmptyText));
    const int64_t state = zucommon::util::ClientLooseInt(held.if_contains("state"));
    std::string code = Upper(JsonText(held, "code"));
    if (zucommon::util::IsBlank(code)) code.clear();

    r.Require(kPermGoods, services::rule::kAdd);
    UseFoundCodes(db, held, rows);

    std::vector<std::string> dp_log;
    if (DppriceOn())
        dp_log = services::goodsUpdateDpPriceValues(db, held, common::config::ReadConfig().custom.custom_dpprice_setting_fields,
                                                    working.contains("purchase_price") ? JsonNum(held, "purchase_price") : 0);

    const bool generated = code.empty();
    if (generated) code = NewGoodsCode(db, held);
    if (db.QueryScalar("select count(*) from dbo.Goods where Goods_No = ?", code) != "0")
        throw Error(std::string(kGoodsCodeExistsText));
    const std::string mnemonic = JsonText(held, "mnemonic_code");
    const bool unique_mnemonic = common::config::ReadConfig().custom.goods_mnemonic_code_unique &&
                                 working.contains("mnemonic_code") && !mnemonic.empty();
    if (unique_mnemonic &&
        db.QueryScalar("select count(*) from dbo.Goods where HelpRemember = ?", mnemonic) != "0")
        throw Error(std::string(kGoodsMnemonicExistsText));
    RequiredFields(db, columns, link, held);

    services::GoodsPictureMoves moves;
    auto tx = db.Begin();
    // The brand the goods names stays there to the commit: a rename of it beside this save waits
    // and finds it in use, or ends first and the save is refused.
    HoldBrandAndSuppliers(*tx, working, held, rows);
    HoldGoodsNames(*tx, working, held, rows, false);
    // Taken again under the rule's number lock, which the transaction holds to its end.
    if (generated) code = NewGoodsCode(*tx, held);
    TakeGoodsKeys(*tx, "", code, unique_mnemonic ? mnemonic : "");
    std::string names, marks;
    std::vector<Value> args;
    for (const ErpField& f : kErpFields) {
        names += std::string(f.column) + ", ";
        marks += "?, ";
        if (f.field == "code")
            args.emplace_back(code);
        else if (f.kind == Kind::kNumber)
            args.push_back(Money(JsonNum(held, f.field)));
        else if (f.kind == Kind::kState)
            args.emplace_back(state == 0 ? 1 : 0);
        else
            args.emplace_back(JsonText(held, f.field));
    }
    args.emplace_back(rows.suppliers && !rows.suppliers->empty() ? rows.suppliers->front().id : supplier);
    tx->Exec("insert into dbo.Goods (" + names + "Supply_No, Input_Date) values (" + marks +
                 "?, convert(varchar(10), getdate(), 120))",
             std::move(args));
    const std::string own = common::dbutil::FullTableName("goods");
    tx->Exec("delete from " + own + " where id = ?", code);
    tx->Exec("insert into " + own + " (id, cuserid) values (?, ?)", code, r.UserID());
    tx->Exec("delete from dbo.[Plan] where Goods_No = ?", code);
    tx->Exec("insert into dbo.[Plan] (Goods_No, MachiningPrice) values (?, ?)", code,
             Money(JsonNum(held, "purchase_price")));
    if (!OlderErp())
        tx->Exec("update dbo.Goods set Operator = ?, Modi_OperatorTime = getdate() where Goods_No = ?", r.UserID(), code);
    WriteGoodsRows(*tx, code, rows);
    FinishSave(r, *tx, code, rows, "新增", dp_log, moves);
    tx->Commit();
    moves.Apply();
    JsonObject data;
    data["id"] = code;
    return Reply::Ok(data);
}

Reply SaveGoodsChange(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    const auto working = WorkingSet(r, in.Fields);
    if (working.empty()) return Reply::Null();
    auto& db = r.Db();
    const std::string& id = in.ID;

    const double purchase =
        working.contains("purchase_price")
            ? JsonNum(in.Data, "purchase_price")
            : common::dbutil::ParseDouble(db.QueryScalar("select WholeSalePrice from dbo.Goods where Goods_No = ?", id)
                                              .value_or("0"))
                  .value_or(0);
    JsonObject data = ReadTexts(in.Data);
    std::vector<std::string> dp_log;
    if (DppriceOn())
        dp_log = services::goodsUpdateDpPriceValues(db, data, common::config::ReadConfig().custom.custom_dpprice_setting_fields,
                                                    purchase);

    Rows rows;
    std::vector<std::string> columns;
    std::map<std::string, std::string, std::less<>> link;
    // A set never wipes what it was not given: without a field list only the posted keys count,
    // and a list that is not posted is not rewritten.
    const auto given = [&](const std::string& field) {
        return data.if_contains(field) != nullptr || (!in.Fields.empty() && !IsListField(field));
    };
    for (const std::string& field : working) {
        if (!given(field)) continue;
        const Json* value = data.if_contains(field);
        CollectColumn(field, columns, link);
        const auto text = [&] { return zucommon::util::ClientText(field, value); };
        if (field == "code" && zucommon::util::IsBlank(text())) throw Error(std::string(kGoodsCodeEmptyText));
        if (field == "size_group_id" && text().empty()) throw Error(std::string(kGoodsSizeGroupEmptyText));
        if (field == "colors") {
            if (IsEmptyList(value)) throw Error(std::string(kGoodsColorsEmptyText));
            rows.colors = Items(field, value);
        } else if (field == "sizes") {
            if (IsEmptyList(value)) throw Error(std::string(kGoodsSizesEmptyText));
            rows.sizes = Items(field, value);
        } else if (field == "suppliers") {
            rows.suppliers = Items(field, value);
        } else if (field == "avatar_url" && !text().empty()) {
            rows.pictures.insert(rows.pictures.begin(), {"", text()});
        }
    }
    std::optional<std::string> name;
    if (working.contains("name") && zucommon::util::IsBlank(JsonText(data, "name"))) {
        name = std::string();
        if (common::config::ReadConfig().custom.goods_save_use_helpremember_replace_empty_name &&
            working.contains("mnemonic_code"))
            name = TrimText(JsonText(data, "mnemonic_code"));
        if (zucommon::util::IsBlank(*name)) throw Error(std::string(kGoodsNameEmptyText));
    }

    r.Require(kPermGoods, services::rule::kSet);
    // The columns, once the right is granted: the size group, brand and colours as found.
    UseFoundCodes(db, data, rows);
    std::vector<std::string> sets, own_sets;
    std::vector<Value> args, own_args;
    // The goods' first supplier, stored as its hold finds it.
    std::optional<size_t> supplier_arg;
    for (const std::string& field : working) {
        if (!given(field) || field == "colors" || field == "sizes") continue;
        const Json* value = data.if_contains(field);
        if (field == "suppliers") {
            sets.push_back("Supply_No = ?");
            supplier_arg = args.size();
            args.emplace_back(std::string());
        } else if (field == "avatar_url" || field == "static_file_id" || field == "barcode") {
            own_sets.push_back(field + " = ?");
            own_args.emplace_back(zucommon::util::ClientText(field, value));
        } else if (const ErpField* f = FindErpField(field)) {
            sets.push_back(std::string(f->column) + " = ?");
            if (f->kind == Kind::kNumber)
                args.push_back(Money(JsonNum(data, field)));
            else if (f->kind == Kind::kState)
                args.emplace_back(zucommon::util::ClientLooseInt(value) == 1 ? 0 : 1);
            else if (field == "name" && name)
                args.emplace_back(*name);
            else if (zucommon::util::IsAbsent(value))
                args.emplace_back(nullptr);
            else
                args.emplace_back(zucommon::util::ClientText(field, value));
        }
    }
    const std::string code = working.contains("code") ? JsonText(data, "code") : id;
    const std::string mnemonic = TrimText(JsonText(data, "mnemonic_code"));
    const bool unique_mnemonic = common::config::ReadConfig().custom.goods_mnemonic_code_unique &&
                                 working.contains("mnemonic_code") && !mnemonic.empty();
    // The goods gone, its new number taken, its mnemonic taken: one read, answered in that order
    // (the required fields between the first two), so that the second of two sets at once answers
    // as the second of two in a row.
    const std::string taken =
        db.QueryScalar(
              "select case when not exists (select 1 from dbo.Goods where Goods_No = ?) then 0 "
              "when ? = 1 and exists (select 1 from dbo.Goods where Goods_No <> ? and Goods_No = ?) then 1 "
              "when ? = 1 and exists (select 1 from dbo.Goods where Goods_No <> ? and HelpRemember = ?) "
              "then 2 else -1 end",
              id, working.contains("code") ? 1 : 0, id, code, unique_mnemonic ? 1 : 0, id, mnemonic)
            .value_or("-1");
    if (taken == "0") throw Error(std::string(kGoodsNotFoundText));
    RequiredFields(db, columns, link, data);
    if (taken == "1") throw Error(std::string(kGoodsCodeExistsText));
    if (taken == "2") throw Error(std::string(kGoodsMnemonicExistsText));
    RefuseStructureInUse(db, working, id, code, data, rows);

    services::GoodsPictureMoves moves;
    auto tx = db.Begin();
    HoldBrandAndSuppliers(*tx, working, data, rows);
    if (supplier_arg)
        args[*supplier_arg] = Value(rows.suppliers->empty() ? std::string() : rows.suppliers->front().id);
    // A change of the number, the colours or the size group is structural: it holds the goods
    // dimension exclusively, so the bills being written end first and are counted.
    const bool structural = rows.colors || working.contains("size_group_id") || Renames(id, code);
    if (structural) {
        services::HoldNamedForChange(*tx, services::NamedKind::kGoods, id);
        RefuseStructureInUse(*tx, working, id, code, data, rows);
    }
    HoldGoodsNames(*tx, working, data, rows, structural);
    // A rename is a conditional write on the old number under the locks of the old and the new
    // one: of two renames (or a rename and a delete) of one goods the second waits, then finds the
    // old number gone and moves nothing.
    common::dbutil::HoldKeyLock(*tx, "Goods.Goods_No", {id, code});
    // In the order of the tests before the lock: the second of two sets sent at once answers as
    // the second of two in a row, the goods gone, before its new number taken.
    if (tx->QueryScalar("select count(*) from dbo.Goods where Goods_No = ?", id) == "0")
        throw Error(std::string(kGoodsNotFoundText));
    TakeGoodsKeys(*tx, id, code != id ? code : std::string(), unique_mnemonic ? mnemonic : "");
    if (!OlderErp()) {
        sets.push_back("Modi_Operator = ?");
        args.emplace_back(r.UserID());
        sets.push_back("Modi_OperatorTime = getdate()");
    }
    if (!sets.empty()) {
        std::string sql = "update dbo.Goods set ";
        for (size_t i = 0; i < sets.size(); ++i) sql += (i > 0 ? ", " : "") + sets[i];
        args.emplace_back(id);
        if (tx->Exec(sql + " where Goods_No = ?", std::move(args)) == 0)
            throw Error(std::string(kGoodsNotFoundText));
    } else if (tx->QueryScalar("select count(*) from dbo.Goods where Goods_No = ?", id) == "0") {
        throw Error(std::string(kGoodsNotFoundText));
    }
    const std::string own = common::dbutil::FullTableName("goods");
    if (code != id) {
        // A rename takes the goods' own rows with it (its colours, pictures, barcodes, plan …).
        services::MoveReferences(*tx, services::NamedKind::kGoods, id, code);
    }
    tx->Exec("if not exists (select 1 from " + own + " where id = ?) insert into " + own +
                 " (id, avatar_url) values (?, '')",
             code, code);
    std::string own_sql = "update " + own + " set uuserid = ?, updated_at = getdate()";
    std::vector<Value> own_values = {Value(r.UserID())};
    for (size_t i = 0; i < own_sets.size(); ++i) {
        own_sql += ", " + own_sets[i];
        own_values.push_back(own_args[i]);
    }
    own_values.emplace_back(code);
    tx->Exec(own_sql + " where id = ?", std::move(own_values));
    WriteGoodsRows(*tx, code, rows);
    FinishSave(r, *tx, code, rows, "修改", dp_log, moves);
    tx->Commit();
    moves.Apply();
    JsonObject reply;
    reply["id"] = id;
    return Reply::Ok(reply);
}

}  // namespace httpsrv::vantoq::httppost::goods
