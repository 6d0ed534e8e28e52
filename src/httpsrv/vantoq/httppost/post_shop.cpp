#include "httpsrv/vantoq/httppost/post_shop.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httpbase/pickers.h"
#include "httpsrv/vantoq/httppost/sql/shop_get.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/master_reply.h"
#include "httpsrv/vantoq/query_some.h"
#include "services/customer_in_use.h"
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
#include "zucommon/util/json_writer.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = common::dbutil;
using services::MasterConv;
using services::MasterField;
using services::MasterFieldKind;
using services::MasterWrite;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

constexpr std::string_view kShopModes = "Mathod in (N'自营', N'专柜', N'加盟', N'代理')";

const services::ListDef& ShopListDef() {
    static const services::ListDef def = [] {
        struct Column {
            const char* field;
            const char* title;
            std::vector<std::pair<const char*, Json>> attributes;
        };
        const Column columns[] = {
            {"code", "店铺编号", {{"fixedWidth", 130}}},
            {"avatar_url", "图片", {{"cellType", "image"}}},
            {"abbrev", "店铺简称", {{"minimumWidth", 150}, {"cwmode", "lastColumnFill"}}},
            {"name", "店铺名称", {{"minimumWidth", 150}, {"cwmode", "lastColumnFill"}}},
            {"region_name", "区域", {{"fixedWidth", 80}}},
            {"contact", "联系人", {{"fixedWidth", 100}}},
            {"tel", "联系电话", {{"fixedWidth", 130}}},
            {"mobile", "手机号码", {{"fixedWidth", 130}}},
            {"opn_mode", "经营方式", {{"fixedWidth", 100}}},
            {"state", "已启用", {{"cellType", "check"}, {"fixedWidth", 70}}},
            {"remark", "备注", {}},
            {"created_at", "创建日期", {{"fixedWidth", 130}}},
            {"updated_at", "修改日期", {{"fixedWidth", 130}}},
            {"managers", "店长", {{"fixedWidth", 130}}},
            {"clerks", "店员", {{"fixedWidth", 130}}},
        };
        services::RptFieldMap map;
        std::vector<std::string> items;
        for (const Column& c : columns) {
            services::RptFieldDef d;
            d["field"] = c.field;
            d["title"] = c.title;
            for (const auto& [key, value] : c.attributes)
                d[key] = value;
            map.emplace(c.field, std::move(d));
            items.emplace_back(c.field);
        }
        return services::ListDef{
            .api_name = "shop.list",
            .procedure = "p_shop_list",
            .perm_id = "",
            .columns = std::move(map),
            .default_items = std::move(items),
            .filters = services::ShopListFilters(),
            .mode = services::ListMode::kFirstGeneration,
            .page_columns = {"rptid", "id", "ordidx", "code", "abbrev", "name", "state", "opn_mode",
                             "region_name", "contact", "tel", "mobile", "created_at", "updated_at",
                             "avatar_url", "remark", "managers", "clerks"},
            .malformed_tag_is_none = true,
        };
    }();
    return def;
}

const httpbase::PickerDef kShopSome{
    .table = "dbo.Customer",
    .fields = {{"id", "rtrim(Customer_ID)"}, {"abbrev", "Abbrev"}, {"name", "Customer_Na"}},
    .default_keyword_fields = {"id", "abbrev", "name"},
    .default_query_fields = {"id", "abbrev"},
    .default_order = "Customer_ID",
    .extra_condition = "mathod in ('自营','专柜','加盟','代理')"};

constexpr MasterWrite kText{MasterConv::kText};
constexpr MasterWrite kAsSent{MasterConv::kAsSent};

constexpr MasterField kShopFields[] = {
    {.field = "code",
     .erp = "Customer_ID",
     .set = {MasterConv::kText, {}, {}, "店铺编号不能为空"},
     .kind = MasterFieldKind::kCode},
    {.field = "name",
     .erp = "Customer_Na",
     .add = kText,
     .set = {MasterConv::kText, {}, {}, "店铺名称不能为空"}},
    {.field = "abbrev",
     .erp = "Abbrev",
     .add = {MasterConv::kText, {}, "name"},
     .set = {MasterConv::kText, {}, {}, "店铺名称不能为空"}},
    {.field = "contact", .erp = "Keyman", .add = kText, .set = kAsSent},
    {.field = "email", .erp = "Email", .add = kText, .set = kAsSent},
    {.field = "tel", .erp = "Tel2", .add = kText, .set = kAsSent},
    {.field = "mobile", .erp = "Tel1", .add = kText, .set = kAsSent},
    {.field = "remark", .erp = "Remark", .add = kText, .set = kAsSent},
    {.field = "province", .erp = "Province", .add = kText, .set = kAsSent},
    {.field = "city", .erp = "City", .add = kText, .set = kAsSent},
    {.field = "address", .erp = "Address", .add = kText, .set = kAsSent},
    {.field = "region_id", .erp = "Region", .add = kText, .set = kAsSent},
    {.field = "opn_mode",
     .erp = "Mathod",
     .add = {MasterConv::kText, "自营"},
     .set = {MasterConv::kAsSent, "自营"}},
    {.field = "state",
     .erp = "ShutOut",
     .add = {MasterConv::kOffUnlessNonZero},
     .set = {MasterConv::kOffUnlessOne}},
    {.field = "district", .own = "district", .add = kText, .set = kAsSent},
    {.field = "location_code", .own = "location_code", .add = kText, .set = kAsSent},
    {.field = "avatar_url", .own = "avatar_url", .add = kText, .set = kAsSent},
    // The own column takes no null: a set naming it without a value keeps the stored one.
    {.field = "static_file_id",
     .own = "static_file_id",
     .add = kText,
     .set = kAsSent,
     .set_keeps_missing = true},
    {.field = "manager_ids", .kind = MasterFieldKind::kByCaller},
    {.field = "clerk_ids", .kind = MasterFieldKind::kByCaller},
};

// The add dates the record itself; a day a client sends is only read.
constexpr std::string_view kShopAddOwnDays[] = {"practise_date"};

constexpr services::MasterFixedColumn kShopAddFixed[] = {
    {"PractiseDate", "convert(varchar(10), getdate(), 120)"},
    {"ShutOutDate", "'9999-12-31'"},
    {"DpPriceType", "N'吊牌价'"},
    {"BalancePriceType", "N'吊牌价'"},
};

// shop_user.user_id is varchar(100).
constexpr size_t kStaffIdWidth = 100;

// The posted staff of each position named replace that position's memberships; the other
// position keeps its own. Every delete comes before the inserts, so that a user may move from one
// position to the other in one save. A user is a member of a shop once (the row's key is the shop
// and the user): named twice in a list it is one membership, and a user who would hold both
// positions is refused.
void WriteMembers(dbutil::Session& tx, std::string_view code, const std::vector<std::string_view>& fields,
                  const JsonObject& data) {
    const std::string table = dbutil::FullTableName("shop_user");
    const auto position = [](std::string_view field) { return field == "manager_ids" ? 1 : 0; };
    std::vector<std::pair<std::string, int>> members;
    for (const std::string_view field : fields)
        for (std::string& user : zucommon::util::ClientKeys(field, data.if_contains(field))) {
            // Past the user column no user is named.
            if (user.size() > kStaffIdWidth)
                throw zucommon::util::Error(zucommon::util::InvalidParamText(field), 400);
            members.emplace_back(std::move(user), position(field));
        }
    for (const std::string_view field : fields)
        tx.Exec("delete from " + table + " where shop_id = ? and position = ?", code, position(field));
    for (const auto& [user, at] : members) {
        const int64_t added = tx.Exec("insert into " + table +
                                          " (shop_id, user_id, position) select ?, ?, ? where not exists "
                                          "(select 1 from " +
                                          table + " where shop_id = ? and user_id = ?)",
                                      code, user, at, code, user);
        if (added == 0) throw zucommon::util::Error(ShopStaffTwiceText(user));
    }
}

}  // namespace

std::string ShopStaffTwiceText(std::string_view user) {
    return "员工[" + zucommon::util::ShownValue(user) + "]不能同时是店铺的店长和店员";
}

namespace {

// The memberships follow a new code and go with the shop.
void MoveMembers(dbutil::Session& tx, std::string_view old_code, std::string_view new_code) {
    tx.Exec("update " + dbutil::FullTableName("shop_user") + " set shop_id = ? where shop_id = ?", new_code,
            old_code);
}

void DeleteMembers(dbutil::Session& tx, std::string_view code) {
    tx.Exec("delete from " + dbutil::FullTableName("shop_user") + " where shop_id = ?", code);
    // And what else names the shop and is its own (services/references.h).
    services::ClearReferencesOfGone(tx, services::NamedKind::kShop, code);
}

std::string ShopGetSql() {
    return std::string(sql::kShopGet);
}

// The views escape the quotes and backslashes of a user's name, not its control characters: a name
// holding a tab or a line break is written out as an escape here, so that the text decodes.
std::string EscapeControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20) {
            out += c;
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
        out += escape;
    }
    return out;
}

// The staff texts of the views become lists; an empty one is null. A text that still does not
// decode fails the read in the server's words; the decoder's text goes to the log only.
JsonObject ShopJson(const dbutil::Rows& rows) {
    JsonObject out = dbutil::BaseSQLRows2JsonArray(rows).front().as_object();
    for (const char* key : {"managers", "clerks"}) {
        const std::string text = rows[0].IsNull(key) ? std::string() : rows[0].Text(key);
        if (text.empty()) {
            out[key] = nullptr;
            continue;
        }
        boost::system::error_code ec;
        Json staff = boost::json::parse(EscapeControlCharacters(text), ec);
        if (ec) throw zucommon::util::Error("数据库访问失败", 500, std::string(key) + ": " + ec.message());
        // Each member is read as a map: its keys come in byte order.
        if (staff.is_array())
            for (Json& member : staff.as_array())
                if (member.is_object()) zucommon::util::SortKeys(member.as_object());
        out[key] = std::move(staff);
    }
    return out;
}

// A shop's code stands in the customer bills and in the shop's own: retail sales, transfers,
// purchases and their returns, stock counts, fees and its stock. A new code would leave them all on
// the old one; customers and shops are rows of one table, so one test counts every column.
bool ShopCodeInUse(common::dbutil::Session& db, std::string_view code) {
    return services::CustomerInUse(db, code);
}

const services::MasterDef& Shop() {
    static const services::MasterDef def{
        .perm_id = kPermShop,
        .erp_table = "dbo.Customer",
        .erp_key = "Customer_ID",
        .erp_name = "Customer_Na",
        .erp_condition = kShopModes,
        .own_table = "shop",
        .view = "v_shop",
        .fields = kShopFields,
        .add_fixed = kShopAddFixed,
        .add_own_days = kShopAddOwnDays,
        .code_empty_text = "店铺号不能为空",
        .name_empty_text = "店铺名称不能为空",
        .code_exists_text = "店铺编号已经存在",
        .name_exists_text = "店铺名称已经存在",
        .not_found_text = kShopNotFoundText,
        .renamed_in_use_text = "客户已经被使用，不能修改客户编号",
        .named_kind = services::NamedKind::kShop,
        .in_use = ShopCodeInUse,
        .get_json = ShopJson,
        .get_sql = ShopGetSql,
        .after_rename = MoveMembers,
        .after_delete = DeleteMembers,
        .write_by_caller = WriteMembers,
        .reading = services::MasterReading::kLoose,
    };
    return def;
}

}  // namespace

Reply ShopList(Request& r) {
    return ListReply(r, ShopListDef());
}

Reply ShopSome(Request& r) {
    return QuerySome(r, kShopSome);
}

Reply ShopGet(Request& r) {
    return MasterGetReply(r, Shop());
}

Reply ShopAdd(Request& r) {
    return MasterAddReply(r, Shop());
}

Reply ShopSet(Request& r) {
    return MasterSetReply(r, Shop());
}

Reply ShopDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    auto& db = r.Db();
    r.Require(kPermShop, services::rule::kDel);
    services::MasterDelete(db, Shop(), in.ID, {ShopCodeInUse, kShopInUseText});
    return Reply::Ok();
}

}  // namespace httpsrv::vantoq::httppost
