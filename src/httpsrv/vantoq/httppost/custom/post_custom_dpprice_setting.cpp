/*
 * Serves the tag-price rules: a paged list, two UI descriptors, and reading, adding, changing and
 * deleting one rule. kRuleKeys drives both writes: it fixes which client keys may be written and
 * how each value is read. An add or a set passes through KeptKeys, then CheckKept, then the right
 * check, and only then builds its SQL, with values bound as parameters. The database's unique
 * index finds repeated rules, and its error is turned into a message for the client.
 */
#include "httpsrv/vantoq/httppost/custom/post_custom_dpprice_setting.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/custom/sql/custom_dpprice_setting_get.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/list_ui.h"
#include "services/option_setting.h"
#include "services/permission.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::custom {

namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// The entries of `more` are written last, so one named title or field would replace the argument
// of that name.
JsonObject Column(std::string_view field, std::string_view title,
                  std::initializer_list<std::pair<std::string_view, Json>> more) {
    JsonObject c;
    c["title"] = title;
    c["field"] = field;
    for (const auto& [k, v] : more)
        c[k] = v;
    return c;
}

// Each map key repeats the field of its column, and DefaultItems names columns by the same texts,
// so a renamed field has to change in all three places.
const services::RptFieldMap& Columns() {
    static const services::RptFieldMap columns = {
        {"dptype_name", Column("dptype_name", "吊牌价类型", {{"fixedWidth", 120}})},
        {"brand", Column("brand", "品牌", {{"fixedWidth", 100}})},
        {"category", Column("category", "类别", {{"fixedWidth", 100}})},
        {"series", Column("series", "系列", {{"fixedWidth", 100}})},
        {"item", Column("item", "项目", {{"fixedWidth", 100}})},
        {"multi", Column("multi", "倍率", {{"numeric", true}, {"fixedWidth", 100}})},
        {"add", Column("add", "加价", {{"numeric", true}, {"fixedWidth", 100}})},
        {"round", Column("round", "向上取整",
                         {{"cellType", Json(zucommon::util::JsonString("check"))},
                          {"fixedWidth", 90},
                          {"label", Json(zucommon::util::JsonString("向上取整"))}})},
        {"tail_num", Column("tail_num", "尾数", {{"fixedWidth", 100}})},
        {"cuser_name", Column("cuser_name", "创建人", {{"fixedWidth", 100}})},
        {"created_at", Column("created_at", "创建日期", {{"fixedWidth", 150}, {"_fillrow", true}})},
    };
    return columns;
}

const std::vector<std::string>& DefaultItems() {
    static const std::vector<std::string> items = {"dptype_name", "brand",      "category",  "series",
                                                   "item",        "multi",      "add",       "round",
                                                   "tail_num",    "cuser_name", "created_at"};
    return items;
}

const services::ListDef& List() {
    static const services::ListDef def{
        .api_name = "custom_dpprice_setting.list",
        .procedure = "p_custom_dpprice_setting_list",
        .perm_id = "",
        .rule = std::string(services::rule::kGet),
        .columns = Columns(),
        .default_items = DefaultItems(),
        .filters = services::CustomDppriceSettingListFilters(),
        .pass_rawoutfields = true,
        .grid = services::ListGrid{.fixed_left = 0, .fixed_left_sm = 0, .allow_sorting = false},
        .drop_finished_at_once = true,
    };
    return def;
}

// How a rule reads each writable key: its combination and the tail as texts (a number as its
// decimal text; a list or an object has no text and counts as empty), the multiplier and the
// addition as numbers (a text that reads as one, anything else 0), the rounding as a truth value
// (true, a non-zero number or a text of truth; anything else false).
enum class RuleReading { kText, kNumber, kFlag };
// Pairs a client key with the way its value is read; the key doubles as the column name.
struct RuleKey {
    std::string_view key;
    RuleReading reading;
};
// The order here is the order of columns and parameters in an insert. An entry added here becomes
// writable at once and its key is joined into SQL text, so it must be a real column name, with
// brackets added in ColumnOf if it is a reserved word.
constexpr RuleKey kRuleKeys[] = {
    {"dptype", RuleReading::kText}, {"brand", RuleReading::kText}, {"category", RuleReading::kText},
    {"series", RuleReading::kText}, {"item", RuleReading::kText},  {"multi", RuleReading::kNumber},
    {"add", RuleReading::kNumber},  {"round", RuleReading::kFlag}, {"tail_num", RuleReading::kText},
};

// The views point at the string literals of kRuleKeys, so they stay valid for the life of the
// program.
const std::vector<std::string_view>& Writable() {
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> out;
        for (const RuleKey& k : kRuleKeys)
            out.push_back(k.key);
        return out;
    }();
    return keys;
}

// The column of a writable key; "add" and "round" are reserved words.
std::string ColumnOf(std::string_view key) {
    if (key == "add" || key == "round") return "[" + std::string(key) + "]";
    return std::string(key);
}

// The key must be one of kRuleKeys, because the search result is dereferenced directly. For multi,
// -2 or an unreadable text gives 1 while 0.8 stays 0.8; for add, -5 stays -5.
dbutil::Value ValueOf(std::string_view key, const Json& v) {
    const RuleKey* k = std::find_if(std::begin(kRuleKeys), std::end(kRuleKeys),
                                    [&](const RuleKey& r) { return r.key == key; });
    switch (k->reading) {
        case RuleReading::kNumber: {
            double n = zucommon::util::ClientLooseNumber(&v);
            // A multiplier at or below 0 would zero every price: it is stored, and applied, as 1.
            if (key == "multi" && n <= 0) n = 1;
            return n;
        }
        case RuleReading::kFlag:
            // Numbers are compared with zero here, so 2 reads as true; every other kind of value
            // is left to ClientLooseFlag.
            return v.is_number() ? zucommon::util::ClientLooseNumber(&v) != 0
                                 : zucommon::util::ClientLooseFlag(&v);
        case RuleReading::kText:
            break;
    }
    return zucommon::util::ClientLooseText(key, &v);
}

// Goes through ValueOf so that CheckKept judges the same text that will be stored, not the raw
// client value.
std::string TextOf(std::string_view key, const Json& v) {
    return ValueOf(key, v).text();
}

// The kept keys with their values: dptype must be among them and not empty, tail_num digits only.
services::ColumnValues KeptKeys(const JsonArray& fields, const JsonObject& data, bool all_when_empty) {
    services::ColumnValues keys;
    // With `all_when_empty` and no field list the result holds all nine writable keys in kRuleKeys
    // order, those missing from data as JSON null. In the other cases SetColumns chooses, with
    // Writable() as the permitted keys.
    if (fields.empty() && all_when_empty) {
        for (std::string_view key : Writable()) {
            keys.columns.emplace_back(key);
            const auto* v = data.if_contains(key);
            keys.values.push_back(v ? *v : Json());
        }
    } else {
        keys = services::SetColumns(fields, data, Writable());
    }
    return keys;
}

// `dptype_kept`: a set whose field list is empty writes only what data holds, so a dptype it was
// not given keeps the stored one; any other save must give it.
void CheckKept(const services::ColumnValues& keys, bool dptype_kept = false) {
    std::string dptype, tail_num;
    bool has_dptype = false;
    for (size_t i = 0; i < keys.columns.size(); ++i) {
        if (keys.columns[i] == "dptype") {
            dptype = TextOf("dptype", keys.values[i]);
            has_dptype = true;
        }
        if (keys.columns[i] == "tail_num") tail_num = TextOf("tail_num", keys.values[i]);
    }
    // With `dptype_kept`, a missing dptype passes but one given as empty text still throws.
    // Without it, both throw.
    if (dptype.empty() && !(dptype_kept && !has_dptype))
        throw zucommon::util::Error(std::string(kDptypeEmpty));
    // The tail replaces the last digit of every computed price: anything but digits would break
    // each later goods save.
    if (tail_num.find_first_not_of("0123456789") != std::string::npos)
        throw zucommon::util::Error(std::string(kTailNumNotDigits));
}

// Recognises the index by its name in the message, or SQL Server's duplicate-key errors: 2601 for
// a unique index and 2627 for a unique constraint.
bool IsUniqueViolation(const dbutil::DbError& e) {
    return std::string(e.what()).find("uidx_custom_dpprice_setting") != std::string::npos ||
           e.native_error() == 2601 || e.native_error() == 2627;
}

// Accepts plain positive decimal ids: "42" and "0042" both give 42, while "0", "-3" and "1.5" give
// nothing. The limit of 18 digits keeps std::stoll from overflowing, as the largest int64_t has
// 19.
std::optional<int64_t> RuleId(std::string_view text) {
    text = zucommon::util::TrimBlanks(text);
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const int64_t id = std::stoll(std::string(text));
    if (id <= 0) return std::nullopt;
    return id;
}

std::string Table() {
    return dbutil::FullTableName("custom_dpprice_setting");
}

}  // namespace

Reply CustomDppriceSettingList(Request& r) {
    return ListReply(r, List());
}

Reply CustomDppriceSettingUIGet(Request& r) {
    const bool can_delete =
        services::HasPermissions(r.Db(), r.UserID(), kPermCustomDppriceSetting, {"del"}).granted;
    auto ui = services::DefaultCommonUIV2GetBase(r.Http(), Columns(), DefaultItems(), true, true, true, true,
                                                 false, false);
    // A reference, so the writes below land in the descriptor that the reply carries.
    auto& d = ui.descriptor;
    d["replaceWhenDetailBack"] = false;
    d["reloadWhenDetailBack"] = false;
    if (can_delete) {
        JsonObject condition;
        condition["state"] = 0;
        JsonObject slide;
        slide["label"] = "删除";
        slide["type"] = "delete";
        slide["condition"] = condition;
        JsonObject action;
        action["id"] = "delete";
        action["label"] = "删除";
        action["condition"] = condition;
        d["endSlidables"] = JsonArray{slide};
        d["columnActions"] = JsonArray{action};
    } else {
        // Null is written outright, so whatever the base descriptor holds under these keys does
        // not reach a user without rule del.
        d["endSlidables"] = nullptr;
        d["columnActions"] = nullptr;
    }
    // True for 0 or 1 entries in ui.rows, false from 2 on.
    d["slidableHideIcon"] = ui.rows.size() < 2;
    d["slidableHideLabel"] = false;
    d["columnActionsWidth"] = 60.0;
    d["cache"] = true;
    return Reply::Ok(d);
}

Reply CustomDppriceSettingDetailUIGet(Request& r) {
    // Parsed once, on the first call. A mistake in the literal is not caught at build time: parse
    // throws when the descriptor is first requested.
    static const Json descriptor = boost::json::parse(R"json({
        "saveFieldMaps":[{"field":"dptype","type":4},{"field":"brand","type":4},{"field":"category","type":4},
            {"field":"series","type":4},{"field":"item","type":4},{"field":"multi","type":1},
            {"field":"add","type":1},{"field":"round","type":0},{"field":"tail_num","type":1}],
        "fromGroupFieldsList":[["dptype_name"],["brand","category","series","item"],
            ["multi","add","round_name","tail_num"],["cuser_name","created_at"]],
        "formFieldsGrouped":true,
        "showStateWidget":false,
        "fieldsConfig":{
            "dptype_name":{"labelText":"吊牌价类型","required":true,"readOnly":true},
            "brand":{"labelText":"品牌","readOnly":true},
            "category":{"labelText":"类别","readOnly":true},
            "series":{"labelText":"系列","readOnly":true},
            "item":{"labelText":"项目","readOnly":true},
            "multi":{"labelText":"倍数"},
            "add":{"labelText":"加价"},
            "round_name":{"labelText":"向上取整"},
            "tail_num":{"labelText":"尾数(1位数字或空)"},
            "cuser_name":{"labelText":"创建人","readOnly":true},
            "created_at":{"labelText":"创建日期","readOnly":true,"type":"datetime"}},
        "cache":true})json");
    return Reply::Ok(descriptor);
}

Reply CustomDppriceSettingGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const auto id = RuleId(in.ID);
    // An id that RuleId refuses gets the same error as a missing rule, without a query.
    if (!id) throw zucommon::util::Error(std::string(kDppriceRuleNotFound));
    const auto rows = r.Db().Query(sql::kCustomDppriceSettingGet, *id);
    // A row with an empty id counts as no rule at all.
    if (rows.empty() || rows[0].Text("id").empty())
        throw zucommon::util::Error(std::string(kDppriceRuleNotFound));
    return Reply::FirstRow(rows);
}

Reply CustomDppriceSettingAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    const auto keys = KeptKeys(in.Fields, in.Data, true);
    // Reached with nothing kept only when a field list was sent and no writable key came out of
    // it; the reply is then Ok and nothing is written.
    if (keys.empty()) return Reply::Ok();
    CheckKept(keys);
    r.Require(kPermCustomDppriceSetting, services::rule::kAdd);
    // A key that was not kept writes the empty text, 0 or false; multi then writes 1.
    std::string columns, marks;
    std::vector<dbutil::Value> args;
    for (std::string_view key : Writable()) {
        Json value;
        // There is no break, so the last value wins if a key was kept twice, which is also the one
        // CheckKept looked at. A key that was not kept leaves `value` null.
        for (size_t i = 0; i < keys.columns.size(); ++i)
            if (keys.columns[i] == key) value = keys.values[i];
        // Columns, marks and args must grow in step. The trailing commas are closed by cuserid and
        // its mark: nine rule keys plus the user id make ten marks for ten args, and the dates
        // come from getdate().
        columns += ColumnOf(key) + ", ";
        marks += "?, ";
        args.push_back(ValueOf(key, value));
    }
    args.emplace_back(r.UserID());
    try {
        // "output inserted.id" makes the insert return the new id as a row, which is why this is a
        // Query and not an Exec.
        const auto rows = r.Db().Query("insert into " + Table() + " (" + columns +
                                           "cuserid, created_at, updated_at) output inserted.id "
                                           "values (" +
                                           marks + "?, getdate(), getdate())",
                                       args);
        JsonObject data;
        data["id"] = rows.empty() ? "" : rows[0].Text("id");
        return Reply::Ok(data);
    } catch (const dbutil::DbError& e) {
        // No select looks for a repeat beforehand; the index decides at the insert itself, which
        // also covers two adds arriving together. Any other database error passes on unchanged.
        if (IsUniqueViolation(e)) throw zucommon::util::Error(std::string(kDppriceRuleRepeated));
        throw;
    }
}

Reply CustomDppriceSettingSet(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    // An empty field list writes only what data holds: a set never wipes what it was not given.
    auto keys = KeptKeys(in.Fields, in.Data, false);
    if (keys.empty()) return Reply::Ok();
    if (!in.Fields.empty()) {
        // A field list names the whole rule: every writable key it leaves out is cleared, as an add
        // leaves it.
        JsonObject given;
        // Collecting the kept values in an object lets KeptKeys fill in the rest as null. A list
        // of dptype and multi thus becomes all nine keys, with brand written as empty text and add
        // as 0. A rule left without a dptype this way is refused by CheckKept.
        for (size_t i = 0; i < keys.columns.size(); ++i)
            given[keys.columns[i]] = keys.values[i];
        keys = KeptKeys(JsonArray(), given, true);
    }
    CheckKept(keys, in.Fields.empty());
    r.Require(kPermCustomDppriceSetting, services::rule::kSet);
    const auto id = RuleId(in.ID);
    if (!id) throw zucommon::util::Error(std::string(kDppriceRuleNotFound));
    std::string sets;
    std::vector<dbutil::Value> args;
    for (size_t i = 0; i < keys.columns.size(); ++i) {
        // Each piece ends in a comma because cuserid always follows. The args must keep the order
        // of the marks: the kept values, then the user id, then the rule id for the where clause.
        sets += ColumnOf(keys.columns[i]) + " = ?, ";
        args.push_back(ValueOf(keys.columns[i], keys.values[i]));
    }
    args.emplace_back(r.UserID());
    args.emplace_back(*id);
    try {
        // No affected row means that no rule has this id.
        if (r.Db().Exec(
                "update " + Table() + " set " + sets + "cuserid = ?, updated_at = getdate() where id = ?",
                args) == 0)
            throw zucommon::util::Error(std::string(kDppriceRuleNotFound));
    } catch (const dbutil::DbError& e) {
        if (IsUniqueViolation(e)) throw zucommon::util::Error(std::string(kDppriceRuleRepeated));
        throw;
    }
    JsonObject data;
    // The id goes back as the client sent it, not as RuleId parsed it.
    data["id"] = in.ID;
    return Reply::Ok(data);
}

Reply CustomDppriceSettingDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    r.Require(kPermCustomDppriceSetting, services::rule::kDel);
    // A refused id skips the statement and an unknown one deletes nothing; both are still answered
    // Ok, so repeating a delete does not fail.
    if (const auto id = RuleId(in.ID)) r.Db().Exec("delete from " + Table() + " where id = ?", *id);
    return Reply::Ok();
}

}  // namespace httpsrv::vantoq::httppost::custom
