/*
 * Serves name-keyed dictionaries whose tables, texts, SQL and rights all come from the DictDef
 * handed in. List, picker and form requests go straight to shared builders, and a get runs one
 * query. The three writes share a path: bind the body, require the right, open a transaction,
 * check, write, commit. A refusal is thrown as an Error before Commit. An entry's name doubles as
 * its id, so a rename also changes the id that clients must send next.
 */
#include "httpsrv/vantoq/dict_reply.h"

#include <optional>
#include <string>

#include "common/dbutil/column_widths.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/context.h"
#include "httpsrv/vantoq/httpbase/pickers.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/query_some.h"
#include "services/bill_names.h"
#include "services/permission.h"
#include "services/references.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq {
namespace {

using zucommon::util::Error;

// A missing scalar and a text that is no integer both count as 0, so callers only compare the
// result with 0.
int64_t Count(const std::optional<std::string>& text) {
    return text ? common::dbutil::ParseInt(*text).value_or(0) : 0;
}

zucommon::util::JsonObject IdOf(const std::string& name) {
    zucommon::util::JsonObject data;
    data["id"] = name;
    return data;
}

}  // namespace

Reply DictList(Request& r, const services::DictDef& def) {
    return ListReply(r, services::DictListDef(def));
}

Reply DictGet(Request& r, const services::DictDef& def) {
    const auto in = r.Bind<zucommon::model::GetData>();
    // A given `code` wins and is used as sent; `trim_get_id` affects `id` alone. With code "A" and
    // id "B" the lookup is for "A".
    const std::string key = !in.Code.empty() ? in.Code : def.trim_get_id ? TrimSpaces(in.ID) : in.ID;
    const auto rows = r.Db().Query(services::DictSql(def).get, key);
    // Thrown here because FirstRow below needs a row to answer with.
    if (rows.empty()) throw Error(std::string(def.not_found_text));
    return Reply::FirstRow(rows);
}

Reply DictAdd(Request& r, const services::DictDef& def) {
    const auto in = r.Bind<zucommon::model::AddData>();
    if (!FieldsName(in.Fields, "name")) return Reply::Ok();
    const std::string name = DataLooseText(in.Data, "name");
    if (zucommon::util::IsBlank(name)) throw Error(std::string(def.empty_text));
    r.Require(services::DictPermId(def), services::rule::kAdd);
    common::dbutil::CheckColumnValue(r.Db(), def.table, def.column, name, "name");
    const auto sql = services::DictSql(def);
    auto tx = r.Db().Begin();
    // The lock comes before the count: two adds of one name would otherwise both count 0 and both
    // insert. The second waits here and then counts the first one's row.
    common::dbutil::HoldKeyLock(*tx, def.table, {name});
    if (Count(tx->QueryScalar(sql.duplicate, name)) > 0) throw Error(std::string(def.exists_text));
    tx->Exec(sql.insert, name);
    tx->Commit();
    return Reply::Ok(IdOf(name));
}

Reply DictSet(Request& r, const services::DictDef& def) {
    const auto in = r.Bind<zucommon::model::SetData>();
    if (!FieldsName(in.Fields, "name")) return Reply::Ok();
    // Without `fields` a set writes only what `data` holds.
    if (in.Fields.empty() && !in.Data.contains("name")) return Reply::Ok();
    const std::string name = DataLooseText(in.Data, "name");
    if (zucommon::util::IsBlank(name)) throw Error(std::string(def.empty_text));
    r.Require(services::DictPermId(def), services::rule::kSet);
    common::dbutil::CheckColumnValue(r.Db(), def.table, def.column, name, "name");
    const auto sql = services::DictSql(def);
    auto tx = r.Db().Begin();
    // The entry's name and the new one, in one order: of two renames of one entry the second
    // waits for the first and then finds its name gone (the rename names the current name).
    common::dbutil::HoldKeyLock(*tx, def.table, {name, in.ID});
    // Unlike the add's query, this one also receives the current id, next to the new name.
    if (Count(tx->QueryScalar(sql.duplicate_other, name, in.ID)) > 0)
        throw Error(std::string(def.exists_text));
    // Exec gives the number of rows changed. If "2023" is renamed to "2024" and, at the same time,
    // to "2025", the later request matches 0 rows and ends here.
    if (tx->Exec(sql.rename, name, in.ID) == 0) throw Error(std::string(def.not_found_text));
    tx->Commit();
    return Reply::Ok(IdOf(name));
}

Reply DictDel(Request& r, const services::DictDef& def) {
    const auto in = r.Bind<zucommon::model::IDData>();
    r.Require(services::DictPermId(def), services::rule::kDel);
    const auto sql = services::DictSql(def);
    auto tx = r.Db().Begin();
    // Taken before both use checks and the delete; placed after them, a color could come into use
    // between the check and its removal.
    if (def.names_colors) services::HoldNamedForChange(*tx, services::NamedKind::kColor, in.ID);
    // Goods keep the text they hold: an entry in use would leave them naming nothing.
    if (!sql.in_use.empty() && Count(tx->QueryScalar(sql.in_use, in.ID)) > 0)
        throw Error(services::DictInUseText(def, in.ID));
    // The query above looks at goods; bills that name the color are a separate reason to refuse.
    if (def.names_colors && services::NamedByBills(*tx, services::NamedKind::kColor, in.ID))
        throw Error(services::DictInUseText(def, in.ID));
    // An entry that is not there deletes nothing and still succeeds: a client that deletes twice
    // must not see an error.
    tx->Exec(sql.remove, in.ID);
    // Runs in the same transaction as the delete, so both take effect with one Commit.
    if (def.names_colors) services::ClearReferences(*tx, services::NamedKind::kColor, in.ID);
    tx->Commit();
    return Reply::Ok();
}

Reply DictUIGet(Request& r, const services::DictDef& def) {
    return Reply::Ok(services::DictListUI(r.Http().Query("outitems"), def));
}

Reply DictDetailUIGet(Request&, const services::DictDef& def) {
    return Reply::Ok(services::DictDetailUI(def));
}

Reply DictSome(Request& r, const services::DictDef& def) {
    return QuerySome(r, services::DictPickerDef(def));
}

}  // namespace httpsrv::vantoq
