/*
 * Derives the list, list UI, detail form, picker and SQL of a dictionary from one DictDef, so a
 * dictionary needs no code of its own here. Nothing is executed: the functions hand back
 * definitions, JSON and statement texts for a caller to use. DictListUI starts from DictListDef,
 * so the UI and the list work from the same columns and default items. Two switches shape the
 * results: an empty name_column means the key is also the shown name, and generation chooses
 * between the two list modes.
 */
#include "services/dict_def.h"

#include "httpsrv/vantoq/httpbase/pickers.h"
#include "services/list_def.h"
#include "services/list_ui.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace services {
namespace {

// The argument must be one bare identifier: "DictYear" becomes "[DictYear]", but a
// schema-qualified name would turn into a single wrong identifier, which is why DictSql writes
// "dbo." outside the brackets.
std::string Bracketed(std::string_view table) {
    std::string out(table);
    out.insert(0, 1, '[');
    out += ']';
    return out;
}

// The name column as a read gives it.
std::string ReadColumn(const DictDef& def, std::string_view column) {
    // With trim_reads, "Year" becomes "rtrim(Year)". This form belongs in select lists; conditions
    // and writes use the bare column.
    return def.trim_reads ? "rtrim(" + std::string(column) + ")" : std::string(column);
}

// A picker asks for the list in select mode; any other `_type_` (or one that is not a text) is
// an ordinary list.
std::vector<RptProcArg> ForSelectArg(const ListArgsFor& call) {
    if (!zucommon::model::IsSelectFilter(call.in.Filter)) return {};
    return {{"@for_select = ?", common::dbutil::Value(true)}};
}

}  // namespace

const std::vector<std::string>& DictPageColumns() {
    static const std::vector<std::string> columns = {"rptid", "id", "ordidx", "code", "name", "state"};
    return columns;
}

std::string DictInUseText(const DictDef& def, std::string_view entry) {
    return std::string(def.used_label) + "[" + std::string(entry) + "]已被货品使用，不能删除";
}

std::string_view DictPermId(const DictDef& def) {
    return def.perm_id.empty() ? def.word : def.perm_id;
}

// Fills the parts common to both generations first (name, procedure, columns, default items,
// filters), then the settings of the one generation. The result owns its strings for the name and
// procedure, copied from the views in `def`.
ListDef DictListDef(const DictDef& def) {
    ListDef list;
    list.api_name = def.api_name.empty() ? std::string(def.word) + ".list" : std::string(def.api_name);
    list.procedure = std::string(def.procedure);
    list.perm_id.clear();  // a session is enough to read a dictionary
    // A dictionary keyed by a code gets a column of its own for that code; otherwise `name` stands
    // for both and is the only column.
    if (!def.name_column.empty()) {
        zucommon::util::JsonObject code;
        code["title"] = def.code_title;
        code["field"] = "code";
        list.columns.emplace("code", std::move(code));
    }
    zucommon::util::JsonObject name;
    if (def.generation == DictGeneration::kFirst) {
        name["title"] = def.title;
        name["field"] = "name";
    } else {
        name["field"] = "name";
        name["title"] = def.title;
        name["minimumWidth"] = 100;
        name["cwmode"] = "lastColumnFill";
    }
    list.columns.emplace("name", std::move(name));
    list.default_items = {"name"};
    std::vector<const char*> filters = {"keywords", "name"};
    // The same test as for the code column above, and the two must agree: the default items may
    // only name columns that the map holds.
    if (!def.name_column.empty()) {
        list.default_items = {"code", "name"};
        filters = {"keywords", "code", "name"};
    }
    for (const char* param : filters) {
        FilterDecl filter;
        filter.param = param;
        list.filters.push_back(std::move(filter));
    }
    if (def.generation == DictGeneration::kFirst) {
        list.mode = ListMode::kFirstGeneration;
        list.malformed_tag_is_none = true;
        list.page_columns = DictPageColumns();
        // Only some first-generation lists send their arguments with each page. For them the
        // columns are limited to the first page, along with a grid hint that has sn_only set.
        if (def.args_every_page) {
            list.args_every_page = true;
            list.grid = ListGrid{.sn_only = true};
            list.first_page_only = {"columns"};
        }
    } else {
        // The procedure builds its report table from @rawoutfields: the items as the request
        // names them (an item the map lacks gets no column) and always the entry itself.
        list.pass_rawoutfields = true;
        list.unknown_outfields = OutFieldRule::kOutputItems;
        list.outitems_as_named = true;
        list.raw_carried = {"name"};
        list.args = ForSelectArg;
        list.erp_version = true;
        list.grid = ListGrid{.fixed_left = def.fixed_left_columns,
                             .fixed_left_sm = def.fixed_left_columns,
                             .allow_sorting = false};
        // A dictionary's report is read to its end once: it goes with the last page, whatever
        // the keep-reports setting says.
        list.drop_finished_at_once = true;
        list.malformed_tag_is_none = def.malformed_tag_is_none;
    }
    return list;
}

// Rebuilds the list definition on each call just for its column map and default items, then adds
// the behaviour keys to the descriptor that the common base produced.
zucommon::util::JsonObject DictListUI(std::string_view outitems_param, const DictDef& def) {
    const ListDef list = DictListDef(def);
    ListUIDescriptor ui = DefaultCommonUIV2GetBase(outitems_param, list.columns, list.default_items, true,
                                                   false, true, true, false, false);
    zucommon::util::JsonObject& d = ui.descriptor;
    d["replaceWhenDetailBack"] = false;
    d["reloadWhenDetailBack"] = false;
    zucommon::util::JsonArray actions;
    if (def.has_detail) {
        zucommon::util::JsonObject detail;
        detail["label"] = "详情";
        detail["type"] = "detail";
        actions.push_back(std::move(detail));
    }
    // Clients read an empty list as "no actions"; null is not a list.
    d["endSlidables"] = std::move(actions);
    // The icon is hidden when the descriptor has fewer than two rows: one row gives true, two give
    // false.
    d["slidableHideIcon"] = ui.rows.size() < 2;
    d["slidableHideLabel"] = false;
    d["cache"] = true;
    // `descriptor` is a member of a local, which C++ doesn't move from on its own in a return;
    // without std::move the whole JSON object would be copied.
    return std::move(ui.descriptor);
}

zucommon::util::JsonObject DictDetailUI(const DictDef& def) {
    using zucommon::util::JsonArray;
    using zucommon::util::JsonObject;
    // The key "name" ties three parts of the form together: this save map, the field groups and
    // fieldsConfig. Renaming the field means changing all three.
    JsonObject save;
    save["field"] = "name";
    save["type"] = 1;
    JsonObject validator;
    validator["type"] = "isLengthBetween";
    validator["min"] = 1;
    // The limit of 50 is given twice, here for the validator and below as maxLength; keep the two
    // equal.
    validator["max"] = 50;
    JsonObject name;
    name["labelText"] = def.title;
    name["required"] = true;
    name["maxLength"] = 50;
    name["validatorFunc"] = std::move(validator);
    JsonObject fields;
    fields["name"] = std::move(name);
    JsonObject form;
    form["saveFieldMaps"] = JsonArray{save};
    form["fromGroupFieldsList"] = JsonArray{JsonArray{"name"}};
    form["formFieldsGrouped"] = true;
    form["showStateWidget"] = false;
    form["canUpdateListDataWhenDel"] = false;
    form["fieldsConfig"] = std::move(fields);
    form["cache"] = true;
    return form;
}

// picker_column replaces `column` throughout the picker when it is set, in the field map as well
// as in the order.
httpsrv::vantoq::httpbase::PickerDef DictPickerDef(const DictDef& def) {
    const std::string column(def.picker_column.empty() ? def.column : def.picker_column);
    httpsrv::vantoq::httpbase::PickerDef picker;
    picker.table = Bracketed(def.table);
    picker.fields = {{"id", ReadColumn(def, column)}, {"name", ReadColumn(def, column)}};
    picker.default_keyword_fields = {"id"};
    picker.default_query_fields = {"id", "name"};
    // Orders by the bare column even when the fields are read through rtrim.
    picker.default_order = column;
    return picker;
}

// Table and column names are spliced into the text, since SQL can't bind identifiers, so they must
// come from the program's own declarations. Entry values are bound through the `?` marks, in the
// order DictStatements gives.
DictStatements DictSql(const DictDef& def) {
    const std::string table = Bracketed(def.table);
    const std::string col(def.column);
    const std::string read = ReadColumn(def, col);
    DictStatements sql;
    // For DictYear with column Year and no trimming this yields "select Year id,Year name,cast(1
    // as int) state from [DictYear] where Year=?". The condition keeps the bare column even with
    // trim_reads: SQL Server ignores trailing blanks when it compares with =, so a padded key is
    // still found.
    if (def.name_column.empty()) {
        sql.get = "select " + read + " id," + read + " name,cast(1 as int) state from " + table + " where " +
                  col + "=?";
    } else {
        // The key is returned as both id and code, and a NULL name is read as an empty text.
        sql.get = "select " + read + " id," + read + " code,isnull(" + std::string(def.name_column) +
                  ",'') name,cast(1 as int) state from " + table + " where " + col + "=?";
    }
    // Without a used_table the in_use statement stays empty, which tells that there is no usage to
    // count.
    if (!def.used_table.empty())
        sql.in_use = "select count(*) from dbo." + Bracketed(def.used_table) + " where " +
                     std::string(def.used_column) + "=?";
    // The test and the write share one transaction: the lock keeps a second writer of the same
    // name waiting until the first has committed, so a name is stored once.
    sql.duplicate = "select count(*) from " + table + " with (updlock, holdlock) where " + col + "=?";
    // Takes the new name, then the current one. Leaving out the current entry lets a rename that
    // the collation regards as equal, such as a change of letter case, pass without counting the
    // entry itself.
    sql.duplicate_other =
        "select count(*) from " + table + " with (updlock, holdlock) where " + col + "=? and " + col + "<>?";
    sql.insert = "insert into " + table + "(" + col + ")values(?)";
    // Binds the new name first and the current one second, the same order as duplicate_other.
    sql.rename = "update " + table + " set " + col + "=? where " + col + "=?";
    sql.remove = "delete from " + table + " where " + col + "=?";
    return sql;
}

}  // namespace services
