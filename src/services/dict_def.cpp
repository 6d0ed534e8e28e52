#include "services/dict_def.h"

#include "httpsrv/vantoq/httpbase/pickers.h"
#include "services/list_def.h"
#include "zucommon/util/json.h"

namespace services {
namespace {

std::string Bracketed(std::string_view table) {
    return "[" + std::string(table) + "]";
}

// The name column as a read gives it.
std::string ReadColumn(const DictDef& def, std::string_view column) {
    return def.trim_reads ? "rtrim(" + std::string(column) + ")" : std::string(column);
}

}  // namespace

const std::vector<std::string>& DictPageColumns() {
    static const std::vector<std::string> columns = {"rptid", "id", "ordidx", "code", "name", "state"};
    return columns;
}

std::string_view DictPermId(const DictDef& def) {
    return def.perm_id.empty() ? def.word : def.perm_id;
}

ListDef DictListDef(const DictDef& def) {
    ListDef list;
    list.api_name = def.api_name.empty() ? std::string(def.word) + ".list" : std::string(def.api_name);
    list.procedure = std::string(def.procedure);
    list.perm_id.clear();  // a session is enough to read a dictionary
    zucommon::util::JsonObject name;
    name["title"] = def.title;
    name["field"] = "name";
    list.columns.emplace("name", std::move(name));
    list.default_items = {"name"};
    for (const char* param : {"keywords", "name"}) {
        FilterDecl filter;
        filter.param = param;
        list.filters.push_back(std::move(filter));
    }
    if (def.generation == DictGeneration::kFirst) {
        list.mode = ListMode::kFirstGeneration;
        list.page_columns = DictPageColumns();
    } else {
        list.pass_rawoutfields = true;
        list.drop_when_finished = true;
    }
    return list;
}

httpsrv::vantoq::httpbase::PickerDef DictPickerDef(const DictDef& def) {
    const std::string column(def.picker_column.empty() ? def.column : def.picker_column);
    httpsrv::vantoq::httpbase::PickerDef picker;
    picker.table = Bracketed(def.table);
    picker.fields = {{"id", ReadColumn(def, column)}, {"name", ReadColumn(def, column)}};
    picker.default_keyword_fields = {"id"};
    picker.default_query_fields = {"id", "name"};
    picker.default_order = column;
    return picker;
}

DictStatements DictSql(const DictDef& def) {
    const std::string table = Bracketed(def.table);
    const std::string col(def.column);
    const std::string read = ReadColumn(def, col);
    DictStatements sql;
    sql.get = "select " + read + " id," + read + " name,cast(1 as int) state from " + table + " where " +
              col + "=?";
    // The test and the write share one transaction: the lock keeps a second writer of the same
    // name waiting until the first has committed, so a name is stored once.
    sql.duplicate = "select count(*) from " + table + " with (updlock, holdlock) where " + col + "=?";
    sql.duplicate_other =
        "select count(*) from " + table + " with (updlock, holdlock) where " + col + "=? and " + col + "<>?";
    sql.insert = "insert into " + table + "(" + col + ")values(?)";
    sql.rename = "update " + table + " set " + col + "=? where " + col + "=?";
    sql.remove = "delete from " + table + " where " + col + "=?";
    return sql;
}

}  // namespace services
