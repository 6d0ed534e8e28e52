#include "httpsrv/vantoq/httppost/post_brand.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/dbutil/background.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "httpsrv/vantoq/httpbase/pickers.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/query_some.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/master_record.h"
#include "services/permission.h"
#include "services/references.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/logger.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

namespace {

using common::dbutil::FullTableName;
using common::dbutil::Value;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

const services::ListDef& BrandListDef() {
    static const services::ListDef def = [] {
        services::RptFieldMap columns;
        for (const auto& [field, title] : {std::pair{"avatar_url", "品牌头像"},
                                           {"name", "品牌名称"},
                                           {"state", "已启用"},
                                           {"remark", "备注"},
                                           {"created_at", "创建日期"},
                                           {"updated_at", "修改日期"}}) {
            services::RptFieldDef d;
            d["title"] = title;
            d["field"] = field;
            columns.emplace(field, std::move(d));
        }
        return services::ListDef{
            .api_name = "brand.list",
            .procedure = "p_brand_list",
            .perm_id = "",
            .columns = std::move(columns),
            .default_items = {"avatar_url", "name", "state", "remark", "created_at", "updated_at"},
            .filters = services::BrandListFilters(),
            .mode = services::ListMode::kFirstGeneration,
            .page_columns = {"rptid", "id", "ordidx", "code", "name", "avatar_url", "static_file_id",
                             "website", "remark", "order_index", "state", "cuserid", "uuserid", "created_at",
                             "updated_at"},
            .malformed_tag_is_none = true,
        };
    }();
    return def;
}

const httpbase::PickerDef kBrandSome{.table = "dbo.DictBrand",
                                     .fields = {{"id", "Brand"}, {"name", "Brand"}},
                                     .default_keyword_fields = {"id"},
                                     .default_query_fields = {"id", "name"},
                                     .default_order = "Brand",
                                     // The caller is bound, never written into the statement.
                                     .user_condition =
                                         "exists (select 1 from dbo.RightBrand r where r.UserNo = ? "
                                         "and (r.Brand = dbo.DictBrand.Brand or r.Brand = N'全部'))"};

constexpr const char* kAccepted[] = {"code",        "name",       "website",        "remark",
                                     "order_index", "avatar_url", "static_file_id", "state"};

// The keys `fields` names, all of them when it is empty; a set with an empty `fields` takes only
// those `data` holds (it never wipes what it was not given).
std::set<std::string, std::less<>> Taken(const JsonArray& fields, const JsonObject& data, bool only_sent) {
    std::set<std::string, std::less<>> out;
    for (const char* key : kAccepted) {
        bool take = false;
        if (fields.empty()) {
            take = !only_sent || data.contains(key);
        } else {
            take = FieldsName(fields, key);
        }
        if (take) out.insert(key);
    }
    return out;
}

// The brand's texts and whole numbers are read loosely: a value that has no text counts as empty,
// one that is no whole number as 0.
std::string Text(const JsonObject& data, std::string_view key) {
    return DataLooseText(data, key);
}

// The brand's text is its key: read without the blanks around it, as it is looked up. A `code`
// that was sent is never read as none; a `name` that has no text is empty.
std::string Code(const JsonObject& data, std::string_view key) {
    if (key == "name") return zucommon::util::TrimSpace(Text(data, key));
    return zucommon::util::ClientCode(key, data.if_contains(key));
}

int64_t Int(const JsonObject& data, std::string_view key) {
    return zucommon::util::ClientLooseInt(data.if_contains(key));
}

// A set writes null where the client sends null; the order and the state are whole numbers read
// as the add reads them (their columns take no null).
Value AsSent(const JsonObject& data, std::string_view key) {
    if (key == "order_index" || key == "state") return Value(Int(data, key));
    if (zucommon::util::IsAbsent(data.if_contains(key))) return Value();
    return Value(Text(data, key));
}

int64_t Count(common::dbutil::Session& db, const std::string& sql, std::vector<Value> args) {
    const auto n = db.QueryScalar(sql, std::move(args));
    return n ? zucommon::util::CastInt64(Json(*n)) : 0;
}

// A stored date-time as RFC 3339 in UTC ("2026-03-01T10:00:00Z"), the zero time when there is none.
Json Rfc3339(const common::dbutil::Rows& rows, std::string_view column, bool null_when_missing) {
    if (rows[0].IsNull(column)) return null_when_missing ? Json(nullptr) : Json("0001-01-01T00:00:00Z");
    std::string t = rows[0].Text(column);
    if (t.size() > 10) t[10] = 'T';
    if (const auto dot = t.find('.'); dot != std::string::npos) {
        while (!t.empty() && t.back() == '0')
            t.pop_back();
        if (t.back() == '.') t.pop_back();
    }
    return Json(t + "Z");
}

}  // namespace

Reply BrandList(Request& r) {
    return ListReply(r, BrandListDef());
}

Reply BrandSome(Request& r) {
    return QuerySome(r, kBrandSome);
}

Reply BrandGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    auto& db = r.Db();
    const std::string view = FullTableName("v_brand");
    const auto rows = in.Code.empty() ? db.Query("select top 1 * from " + view + " where id = ?",
                                                 zucommon::util::TrimSpace(in.ID))
                                      : db.Query("select top 1 * from " + view + " where code = ?", in.Code);
    if (rows.empty()) throw Error(std::string(kBrandNotFoundText));
    const std::string id = rows[0].Text("id");
    common::dbutil::RunDbBackground([own = FullTableName("brand"), id] {
        try {
            common::dbutil::OpenOrmDBBase().Exec("if not exists (select 1 from " + own +
                                                     " where id = ?) insert into " + own +
                                                     " (id, state) values (?, 1)",
                                                 id, id);
        } catch (const std::exception& e) {
            zucommon::util::MainLog().Error("brand own row " + id + ": " + e.what());
        }
    });
    const auto text = [&](std::string_view c) { return rows[0].IsNull(c) ? std::string() : rows[0].Text(c); };
    JsonObject out;
    out["id"] = id;
    for (const char* c : {"avatar_url", "static_file_id", "website"})
        out[c] = text(c);
    out["order_index"] = rows[0].IsNull("order_index") ? 0 : rows[0].Int("order_index");
    out["remark"] = text("remark");
    out["state"] = rows[0].IsNull("state") ? 0 : rows[0].Int("state");
    out["cuserid"] = text("cuserid");
    out["uuserid"] = text("uuserid");
    out["created_at"] = Rfc3339(rows, "created_at", false);
    out["updated_at"] = Rfc3339(rows, "updated_at", true);
    out["code"] = text("code");
    out["name"] = text("name");
    return Reply::Ok(Json(std::move(out)));
}

Reply BrandAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    const auto taken = Taken(in.Fields, in.Data, false);
    if (taken.empty()) return Reply::Ok();
    const std::string name = taken.contains("name") ? Code(in.Data, "name") : std::string();
    if (zucommon::util::IsBlank(name)) throw Error(std::string(kBrandNameEmptyText));
    auto& db = r.Db();
    r.Require(kPermBrand, services::rule::kAdd);
    if (Count(db, "select count(*) from " + FullTableName("v_brand") + " where name = ?", {Value(name)}) > 0)
        throw Error(std::string(kBrandExistsText));
    const auto value = [&](const char* key) {
        return taken.contains(key) ? Text(in.Data, key) : std::string();
    };
    const auto number = [&](const char* key) { return taken.contains(key) ? Int(in.Data, key) : 0; };
    auto tx = db.Begin();
    common::dbutil::HoldKeyLock(*tx, "DictBrand", {name});
    if (Count(*tx, "select count(*) from " + FullTableName("v_brand") + " where name = ?", {Value(name)}) > 0)
        throw Error(std::string(kBrandExistsText));
    tx->Exec("insert into dbo.DictBrand (Brand) values (?)", name);
    tx->Exec("insert into " + FullTableName("brand") +
                 " (id, website, remark, avatar_url, static_file_id, order_index, state, cuserid, uuserid, "
                 "updated_at) values (?, ?, ?, ?, ?, ?, ?, ?, '', getdate())",
             name, value("website"), value("remark"), value("avatar_url"), value("static_file_id"),
             number("order_index"), number("state"), r.UserID());
    tx->Commit();
    JsonObject out;
    out["id"] = name;
    return Reply::Ok(Json(std::move(out)));
}

Reply BrandSet(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    const auto taken = Taken(in.Fields, in.Data, true);
    if (taken.empty()) return Reply::Ok();
    std::optional<std::string> renamed;
    for (const char* key : {"code", "name"}) {
        if (!taken.contains(key)) continue;
        const std::string text = Code(in.Data, key);
        if (zucommon::util::IsBlank(text)) throw Error(std::string(kBrandNameEmptyText));
        renamed = text;
    }
    auto& db = r.Db();
    r.Require(kPermBrand, services::rule::kSet);
    // The brand gone, then its new text taken, in one read: the second of two sets at once answers
    // as the second of two in a row.
    const std::string other_exists = "exists (select 1 from dbo.DictBrand where Brand = ? and Brand <> ?)";
    std::vector<services::KeyTest> tests{
        {"not exists (select 1 from dbo.DictBrand where Brand = ?)", {Value(in.ID)}, kBrandNotFoundText}};
    if (taken.contains("code"))
        tests.push_back({other_exists, {Value(Code(in.Data, "code")), Value(in.ID)}, kBrandCodeExistsText});
    if (taken.contains("name"))
        tests.push_back({other_exists, {Value(Code(in.Data, "name")), Value(in.ID)}, kBrandNameExistsText});
    services::RefuseFirstKeyTest(db, tests);
    const std::string other = "select count(*) from dbo.DictBrand where Brand = ? and Brand <> ?";
    const bool rename = renamed && *renamed != in.ID;
    // Goods and rights name a brand by its text: a rename would leave them naming nothing.
    const auto refuse_in_use = [&](common::dbutil::Session& s) {
        if (rename && Count(s,
                            "select (select count(*) from dbo.Goods where Brand = ?) + "
                            "(select count(*) from dbo.RightBrand where Brand = ?)",
                            {Value(in.ID), Value(in.ID)}) > 0)
            throw Error("品牌[" + zucommon::util::ShownValue(in.ID) +
                        "]已被货品或品牌权限使用，不能修改名称");
    };
    refuse_in_use(db);

    const std::string own = FullTableName("brand");
    std::string sql = "update " + own + " set uuserid = ?, updated_at = getdate()";
    std::vector<Value> args{Value(r.UserID())};
    for (const char* key : {"website", "remark", "order_index", "avatar_url", "static_file_id", "state"}) {
        if (!taken.contains(key)) continue;
        sql += std::string(", ") + key + " = ?";
        args.push_back(AsSent(in.Data, key));
    }
    const std::string key = rename ? *renamed : in.ID;
    args.emplace_back(key);
    auto tx = db.Begin();
    // The brand's text and a new one are held to the end of the write, in one order: of two
    // renames of one brand (or a set and a delete) the second waits for the first and then finds
    // the text gone, before its own row moves or is made.
    std::vector<std::string> keys{in.ID};
    if (rename) keys.push_back(*renamed);
    common::dbutil::HoldKeyLock(*tx, "DictBrand", std::move(keys));
    // Again under the lock, in the order of the tests before it, so that the second of two sets
    // sent at once answers as the second of two in a row: the brand gone, before its new text taken.
    if (Count(*tx, "select count(*) from dbo.DictBrand where Brand = ?", {Value(in.ID)}) == 0)
        throw Error(std::string(kBrandNotFoundText));
    // The lock is the one a goods save naming the brand holds shared to its commit.
    refuse_in_use(*tx);
    if (rename) {
        if (Count(*tx, other, {Value(*renamed), Value(in.ID)}) > 0)
            throw Error(std::string(taken.contains("name") ? kBrandNameExistsText : kBrandCodeExistsText));
        if (tx->Exec("update dbo.DictBrand set Brand = ? where Brand = ?", *renamed, in.ID) == 0)
            throw Error(std::string(kBrandNotFoundText));
        // The own row follows the text, so that the brand keeps its picture and state.
        tx->Exec("update " + own + " set id = ? where id = ?", *renamed, in.ID);
    } else if (Count(*tx, "select count(*) from dbo.DictBrand where Brand = ?", {Value(in.ID)}) == 0) {
        throw Error(std::string(kBrandNotFoundText));
    }
    tx->Exec("if not exists (select 1 from " + own + " where id = ?) insert into " + own +
                 " (id, state) values (?, 1)",
             key, key);
    tx->Exec(sql + " where id = ?", std::move(args));
    tx->Commit();
    JsonObject out;
    out["id"] = in.ID;
    return Reply::Ok(Json(std::move(out)));
}

Reply BrandDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    auto& db = r.Db();
    r.Require(kPermBrand, services::rule::kDel);
    auto tx = db.Begin();
    common::dbutil::HoldKeyLock(*tx, "DictBrand", {in.ID});
    // A text that names no brand deletes nothing and still succeeds.
    tx->Exec("delete from dbo.DictBrand where Brand = ?", in.ID);
    tx->Exec("delete from " + FullTableName("brand") + " where id = ?", in.ID);
    services::ClearReferences(*tx, services::NamedKind::kBrand, in.ID);
    tx->Commit();
    return Reply::Ok();
}

}  // namespace httpsrv::vantoq::httppost
