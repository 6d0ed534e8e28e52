/*
 * Serves list, get, add, set, delete and picker requests for customer categories and customer
 * tags, two tables with the same columns and rules. A BaseDict holds the words and texts that
 * differ; Entry turns it into a MasterDef for single records, and ListOf turns it into a ListDef
 * for the paged list. The public handlers choose the category or the tag side and pass the request
 * to a shared helper. The master and list definitions are built on first use and then kept, so
 * nothing in them may depend on a request or a user.
 */
#include "httpsrv/vantoq/httppost/basic/post_customer_base_category.h"

#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/record.h"
#include "dbmodel/custom/partners.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/master_reply.h"
#include "httpsrv/vantoq/query_some.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/master_record.h"
#include "services/permission.h"
#include "zucommon/model/request.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::basic {

namespace {

using services::MasterConv;
using services::MasterField;
using services::MasterWrite;

// What tells the two dictionaries apart.
struct BaseDict {
    const char* word;  // customer_base_category: table, module, list path and procedure
    // Title of the `name` column, the one column title that differs between the two lists.
    const char* name_title;
    std::string_view not_found_text;
    // The name field of the matching field table repeats this text, so a change of wording belongs
    // in both places.
    const char* empty_text;
    const char* exists_text;
    const char* procedure;
    const char* api_name;
};

// The initialisers are positional and must follow the member order of BaseDict; several neighbours
// are plain const char*, so two swapped texts would still compile.
constexpr BaseDict kCategory{"customer_base_category",     "分类名称",
                             kCategoryNotFoundText,        "客户分类名称不能为空",
                             "客户分类名称已经存在",       "p_customer_base_category_list",
                             "customer_base_category.list"};
constexpr BaseDict kTag{"customer_base_tag",     "标签名称",
                        kTagNotFoundText,        "客户标签名称不能为空",
                        "客户标签名称已经存在",  "p_customer_base_tag_list",
                        "customer_base_tag.list"};

// Shared by the `set` side of every field in both tables; the conversions to text, bool or integer
// are named on the `add` side alone.
constexpr MasterWrite kAsSent{MasterConv::kAsSent};

// The five writable fields; a set keeps the stored fill and state unless `data` holds them (both
// columns are NOT NULL).
constexpr MasterField kCategoryFields[] = {
    {.field = "name",
     .erp = "name",
     .add = {MasterConv::kText, {}, {}, "客户分类名称不能为空"},
     .set = kAsSent},
    {.field = "background_color", .erp = "background_color", .add = {MasterConv::kText}, .set = kAsSent},
    {.field = "foreground_color", .erp = "foreground_color", .add = {MasterConv::kText}, .set = kAsSent},
    {.field = "filled",
     .erp = "filled",
     .add = {MasterConv::kBool},
     .set = kAsSent,
     .set_keeps_missing = true},
    {.field = "state",
     .erp = "state",
     .add = {MasterConv::kInteger},
     .set = kAsSent,
     .set_keeps_missing = true},
};
// Equal to kCategoryFields except for the empty-name text, so a rule changed in one table has to
// be changed in the other if the two are to stay alike.
constexpr MasterField kTagFields[] = {
    {.field = "name",
     .erp = "name",
     .add = {MasterConv::kText, {}, {}, "客户标签名称不能为空"},
     .set = kAsSent},
    {.field = "background_color", .erp = "background_color", .add = {MasterConv::kText}, .set = kAsSent},
    {.field = "foreground_color", .erp = "foreground_color", .add = {MasterConv::kText}, .set = kAsSent},
    {.field = "filled",
     .erp = "filled",
     .add = {MasterConv::kBool},
     .set = kAsSent,
     .set_keeps_missing = true},
    {.field = "state",
     .erp = "state",
     .add = {MasterConv::kInteger},
     .set = kAsSent,
     .set_keeps_missing = true},
};

// Reads one row through the record's own schema and returns it as JSON. Only row 0 is read, so
// `rows` has to hold the wanted entry there. Both instantiations have the same signature, which
// lets Entry take either one as a plain function pointer.
template <class Record>
zucommon::util::JsonObject EntryJson(const common::dbutil::Rows& rows) {
    Record entry;
    common::dbutil::RecordReader(rows, entry.Schema()).Read(0, entry);
    return common::dbutil::RecordToJson(entry);
}

// Builds the single-record definition. `fields` is a span and owns nothing, so the array behind it
// must outlive the definition, as the constexpr tables above do. The one word serves as permission
// id, table and view: for tags all three are customer_base_tag.
services::MasterDef Entry(const BaseDict& d, std::span<const MasterField> fields,
                          zucommon::util::JsonObject (*json)(const common::dbutil::Rows&)) {
    return services::MasterDef{
        .perm_id = d.word,
        .erp_table = d.word,
        .erp_key = "id",
        .erp_name = "name",
        .app_table = true,
        .key_by_database = true,
        .view = d.word,
        .fields = fields,
        .name_empty_text = d.empty_text,
        .name_exists_text = d.exists_text,
        .not_found_text = d.not_found_text,
        .get_json = json,
        .reading = services::MasterReading::kLoose,
    };
}

// The local static is built by the first caller and shared afterwards; the language guarantees
// that concurrent first calls still build it once.
const services::MasterDef& Category() {
    static const services::MasterDef def =
        Entry(kCategory, kCategoryFields, EntryJson<dbmodel::custom::CustomerBaseCategory>);
    return def;
}
const services::MasterDef& Tag() {
    static const services::MasterDef def =
        Entry(kTag, kTagFields, EntryJson<dbmodel::custom::CustomerBaseTag>);
    return def;
}

// Builds the paged list definition; only the name title, the API name and the procedure come from
// `d`, so both lists share columns, filters and page layout.
services::ListDef ListOf(const BaseDict& d) {
    services::RptFieldMap columns;
    const std::pair<const char*, const char*> titles[] = {
        {"name", d.name_title},
        {"background_color", "背景颜色"},
        {"foreground_color", "前景颜色"},
        {"filled", "填充样式"},
        {"state", "已启用"},
        {"created_at", "创建日期"},
        {"updated_at", "修改日期"},
    };
    std::vector<std::string> items;
    // One table feeds both results: `columns` is looked up by field, while `items` keeps the order
    // written above as the default column order. A field added to `titles` therefore also becomes
    // a default column.
    for (const auto& [field, title] : titles) {
        services::RptFieldDef c;
        c["title"] = title;
        c["field"] = field;
        columns.emplace(field, std::move(c));
        items.emplace_back(field);
    }
    return services::ListDef{
        .api_name = d.api_name,
        .procedure = d.procedure,
        .perm_id = "",
        .columns = std::move(columns),
        .default_items = std::move(items),
        .filters = {{"keywords"},
                    {"name"},
                    {"state", "int"},
                    services::FirstTenDayFilter("created_begin"),
                    services::FirstTenDayFilter("created_end")},
        .mode = services::ListMode::kFirstGeneration,
        .page_columns = {"rptid", "id", "ordidx", "name", "background_color", "foreground_color", "filled",
                         "state", "created_at", "updated_at"},
        .malformed_tag_is_none = true,
    };
}

// The id is trimmed before the lookup, so " 7 " is looked up as "7". This helper requires no right
// itself, unlike Del.
Reply Get(Request& r, const services::MasterDef& def) {
    const auto in = r.Bind<zucommon::model::GetData>();
    return Reply::Ok(services::MasterGet(r.Db(), def, zucommon::util::TrimSpace(in.ID), ""));
}

// The delete right of the definition's module is required before MasterDelete runs, so the check
// comes before anything is removed.
Reply Del(Request& r, const services::MasterDef& def) {
    const auto in = r.Bind<zucommon::model::IDData>();
    r.Require(def.perm_id, services::rule::kDel);
    services::MasterDelete(r.Db(), def, in.ID);
    return Reply::Ok();
}

// Every entry, disabled ones too; the keywords search the ids unless the request names fields.
Reply Some(Request& r, const BaseDict& d) {
    // The table name is derived from the constant word and not from the request.
    return QuerySome(r, httpbase::PickerDef{.table = common::dbutil::FullTableName(d.word),
                                            .fields = {{"id", "id"}, {"name", "name"}},
                                            .default_keyword_fields = {"id"},
                                            .default_query_fields = {"id", "name"},
                                            .default_order = "id"});
}

}  // namespace

Reply CustomerBaseCategoryList(Request& r) {
    // ListOf fills a map and several vectors, so its result is kept instead of being rebuilt for
    // each request.
    static const services::ListDef def = ListOf(kCategory);
    return ListReply(r, def);
}
Reply CustomerBaseCategoryGet(Request& r) {
    return Get(r, Category());
}
Reply CustomerBaseCategoryAdd(Request& r) {
    return MasterAddReply(r, Category());
}
Reply CustomerBaseCategorySet(Request& r) {
    return MasterSetReply(r, Category());
}
Reply CustomerBaseCategoryDel(Request& r) {
    return Del(r, Category());
}
Reply CustomerBaseCategorySome(Request& r) {
    return Some(r, kCategory);
}

Reply CustomerBaseTagList(Request& r) {
    static const services::ListDef def = ListOf(kTag);
    return ListReply(r, def);
}
Reply CustomerBaseTagGet(Request& r) {
    return Get(r, Tag());
}
Reply CustomerBaseTagAdd(Request& r) {
    return MasterAddReply(r, Tag());
}
Reply CustomerBaseTagSet(Request& r) {
    return MasterSetReply(r, Tag());
}
Reply CustomerBaseTagDel(Request& r) {
    return Del(r, Tag());
}
Reply CustomerBaseTagSome(Request& r) {
    return Some(r, kTag);
}

}  // namespace httpsrv::vantoq::httppost::basic
