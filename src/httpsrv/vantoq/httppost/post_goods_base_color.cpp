/*
 * Serves the colour dictionary, whose rows hold a code (ColorID) and a separate name (Color).
 * List, get and delete go through the generic Dict functions with kGoodsBaseColor, while add and
 * set run their own SQL: add may draw the code from a serial, and set changes the name alone. Both
 * work in the same order: bind, see which fields are named, validate, require the right, check the
 * column width, then write in a transaction.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_color.h"

#include <optional>
#include <string>

#include "common/dbutil/column_widths.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/vantoq/dict_reply.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/goods_code.h"
#include "services/option_setting.h"
#include "services/permission.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {
namespace {

using zucommon::util::Error;

// exists_text is left unset: a duplicate found by add concerns the code and is reported with
// kColorCodeExists.
constexpr services::DictDef kGoodsBaseColor{
    .word = "goods_base_color",
    .table = "DictColor",
    .column = "ColorID",
    .title = "颜色名称",
    .empty_text = "颜色名称不能为空",
    .not_found_text = "货品颜色信息不存在",
    .procedure = "p_goods_base_color_list",
    .name_column = "Color",
    .code_title = "颜色",
    .used_table = "GoodsColor",
    .used_column = "ColorID",
    .used_label = "颜色",
    .names_colors = true,
};

constexpr std::string_view kColorCodeEmpty = "颜色编号不能为空";
constexpr std::string_view kColorCodeExists = "颜色编号已经存在";

// The codes of the colour serial: the prefix and exactly the configured number of digits.
constexpr services::SerialCodeDef kColorSerial{
    .table = "[DictColor]", .column = "ColorID", .lock = "color_code_sn:", .fixed_width = true};

// How a colour without a code gets one: the prefix and width of the serial, or no rule.
struct SerialRule {
    // With prefix "C" and width 3 the codes look like C007.
    std::string prefix;
    int64_t width = 0;
};

// Gives nullopt for any setting other than auto_by_sn, which makes a typed code mandatory in add.
// The width is returned as configured, so the caller has to reject zero and less.
std::optional<SerialRule> ColorSerialRule(common::dbutil::Session& db) {
    if (services::GetOptionSettingContent(db, "goods_base_color_code_rule") != "auto_by_sn")
        return std::nullopt;
    return SerialRule{
        TrimSpaces(services::GetOptionSettingContent(db, "goods_base_color_auto_create_code_prefix")),
        services::GetOptionSettingContentInt(db, "goods_base_color_auto_create_code_snlen")};
}

// A missing scalar and a text that does not parse as an integer both count as 0.
int64_t Count(const std::optional<std::string>& text) {
    return text ? common::dbutil::ParseInt(*text).value_or(0) : 0;
}

// Reply data of the form {"id": code}; after an add by serial this is how the client learns the
// generated code.
zucommon::util::JsonObject IdOf(const std::string& id) {
    zucommon::util::JsonObject data;
    data["id"] = id;
    return data;
}

}  // namespace

Reply GoodsBaseColorList(Request& r) {
    return DictList(r, kGoodsBaseColor);
}

Reply GoodsBaseColorGet(Request& r) {
    return DictGet(r, kGoodsBaseColor);
}

Reply GoodsBaseColorAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    const bool with_code = FieldsName(in.Fields, "code");
    const bool with_name = FieldsName(in.Fields, "name");
    // Naming neither field ends with Ok and no new row. Naming only the code goes on but fails at
    // the name test below, because name then stays empty.
    if (!with_code && !with_name) return Reply::Ok();
    std::string code = with_code ? DataText(in.Data, "code") : std::string();
    // A code of spaces alone counts as no code, so it takes the serial route instead of being
    // stored.
    if (zucommon::util::IsBlank(code)) code.clear();
    std::optional<SerialRule> serial;
    if (code.empty()) {
        serial = ColorSerialRule(r.Db());
        if (!serial) throw Error(std::string(kColorCodeEmpty));
        // No serial fits in no digits.
        if (serial->width <= 0) throw Error(std::string(services::kGoodsSerialFullText));
    }
    const std::string name = with_name ? DataLooseText(in.Data, "name") : std::string();
    if (zucommon::util::IsBlank(name)) throw Error(std::string(kGoodsBaseColor.empty_text));
    // The right and the widths are checked before Begin, so a refusal here leaves no transaction
    // open and uses up no serial.
    r.Require(services::DictPermId(kGoodsBaseColor), services::rule::kAdd);
    common::dbutil::CheckColumnValue(r.Db(), "DictColor", "ColorID", code, "code");
    common::dbutil::CheckColumnValue(r.Db(), "DictColor", "Color", name, "name");

    // The serial, the existence test and the insert share the transaction and its locks: two adds
    // never store one code.
    auto tx = r.Db().Begin();
    // The serial has to come first, since the key lock and the existence test below need the final
    // code. A typed code passes through unchanged.
    if (serial) code = services::AutoCodeBySn(*tx, kColorSerial, serial->prefix, serial->width);
    common::dbutil::HoldKeyLock(*tx, kGoodsBaseColor.table, {code});
    // updlock with holdlock keeps the key range locked until the transaction ends even if no row
    // matches, so no other session can insert this ColorID between the count and the insert.
    if (Count(tx->QueryScalar("select count(*) from [DictColor] with (updlock, holdlock) where ColorID=?",
                              code)) > 0)
        throw Error(std::string(kColorCodeExists));
    tx->Exec("insert into [DictColor](ColorID,Color)values(?,?)", code, name);
    tx->Commit();
    return Reply::Ok(IdOf(code));
}

Reply GoodsBaseColorSet(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    // Only the name can be set; a request that names other fields alone gets Ok and writes
    // nothing.
    if (!FieldsName(in.Fields, "name")) return Reply::Ok();
    // Without `fields` a set writes only what `data` holds.
    if (in.Fields.empty() && !in.Data.contains("name")) return Reply::Ok();
    const std::string name = DataLooseText(in.Data, "name");
    if (name.empty()) throw Error(std::string(kGoodsBaseColor.empty_text));
    r.Require(services::DictPermId(kGoodsBaseColor), services::rule::kSet);
    common::dbutil::CheckColumnValue(r.Db(), "DictColor", "Color", name, "name");
    auto tx = r.Db().Begin();
    // SQL Server counts matched rows even when the new name equals the old one, so 0 means that no
    // colour has this code.
    if (tx->Exec("update [DictColor] set Color=? where ColorID=?", name, in.ID) == 0)
        throw Error(std::string(kGoodsBaseColor.not_found_text));
    tx->Commit();
    return Reply::Ok(IdOf(in.ID));
}

Reply GoodsBaseColorDel(Request& r) {
    return DictDel(r, kGoodsBaseColor);
}

}  // namespace httpsrv::vantoq::httppost
