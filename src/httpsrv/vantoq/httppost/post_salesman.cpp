/*
 * Serves the list, get, add, set and delete requests for shop assistants, mostly by describing the
 * record as data and leaving the work to shared code. Two definitions carry that data: one
 * describes the list with its columns, procedure and filters, the other the record with its
 * tables, field rules and message texts. The list handler passes the first to the list helper, and
 * the other four handlers share the second, so a change to its field table reaches all of them.
 * Both definitions are built on first use and then stay constant for the life of the process.
 * Delete is the one handler that binds its input and checks the permission here.
 */
#include "httpsrv/vantoq/httppost/post_salesman.h"

#include <string>
#include <utility>
#include <vector>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/master_reply.h"
#include "services/bill_names.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/master_record.h"
#include "services/permission.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

namespace {

using services::MasterConv;
using services::MasterField;
using services::MasterFieldKind;
using services::MasterWrite;
using zucommon::util::Json;

// Passed as a function because the list definition is built only once: the version is read
// whenever the arguments are asked for, not frozen into the static. The argument is unused, since
// the value does not depend on the request.
std::vector<services::RptProcArg> ErpVersionArg(const services::ListArgsFor&) {
    return {{"@erp_version = ?", common::dbutil::Value(common::dbutil::GetErpVersion())}};
}

// The lambda runs on the first call only, and C++ guards that initialization against concurrent
// callers. Later calls get a reference to the same object, so nothing specific to one request may
// be put in it.
const services::ListDef& SalesmanListDef() {
    static const services::ListDef def = [] {
        struct Column {
            const char* field;
            const char* title;
            int width;
            const char* cell_type;
        };
        const Column columns[] = {
            {"code", "编号", 100, nullptr},          {"avatar_url", "图片", 0, "image"},
            {"name", "姓名", 150, nullptr},          {"mobile", "手机号码", 100, nullptr},
            {"shop_name", "所属店铺", 120, nullptr}, {"sex", "性别", 80, nullptr},
            {"work_date", "入职日期", 120, nullptr}, {"birthdate", "出生日期", 120, nullptr},
            {"state", "已启用", 70, "check"},
        };
        services::RptFieldMap map;
        // A width of 0 or a null cell type means the attribute is left out, not sent as zero or
        // null. So avatar_url gets cellType "image" but no fixedWidth, while code gets fixedWidth
        // 100 and no cellType.
        for (const Column& c : columns) {
            services::RptFieldDef d;
            d["title"] = c.title;
            d["field"] = c.field;
            if (c.width > 0) d["fixedWidth"] = c.width;
            if (c.cell_type != nullptr) d["cellType"] = c.cell_type;
            map.emplace(c.field, std::move(d));
        }
        // The names in default_items are the same nine fields as the column table above, so a
        // column added or removed there needs the same change here. page_columns is wider: it also
        // names fields without a column title, such as id and shop_id.
        return services::ListDef{
            .api_name = "salesman.list",
            .procedure = "p_salesman_list",
            .perm_id = "",
            .columns = std::move(map),
            .default_items = {"code", "avatar_url", "name", "shop_name", "mobile", "sex", "work_date",
                              "birthdate", "state"},
            .filters = services::SalesmanListFilters(),
            .mode = services::ListMode::kFirstGeneration,
            .page_columns = {"rptid", "id", "ordidx", "code", "name", "state", "married", "mobile", "sex",
                             "work_date", "birthdate", "shop_id", "shop_code", "shop_name", "shop_abbrev",
                             "created_at", "updated_at", "avatar_url"},
            .args_every_page = true,
            .malformed_tag_is_none = true,
            .fixed_args = ErpVersionArg,
            .grid = services::ListGrid{},
            .first_page_only = {"columns"},
        };
    }();
    return def;
}

constexpr MasterWrite kText{MasterConv::kText};
constexpr MasterWrite kAsSent{MasterConv::kAsSent};
// A date left blank is no date (SQL Server would store 1900-01-01 for an empty text).
constexpr MasterWrite kDate{MasterConv::kNullWhenEmpty};

// Each row ties a request field to its column, .erp for the ERP table or .own for the own table,
// with separate rules for add and set. The rules differ on purpose for state: going by their
// names, a value of 2 counts as on when adding but as off when setting.
constexpr MasterField kSalesmanFields[] = {
    {.field = "code",
     .erp = "BuisnessManID",
     .set = {MasterConv::kText, {}, {}, "导购编号不能为空"},
     .kind = MasterFieldKind::kCode},
    {.field = "name", .erp = "Name", .add = kText, .set = {MasterConv::kText, {}, {}, "导购姓名不能为空"}},
    {.field = "mobile", .erp = "Tel1", .add = kText, .set = kAsSent},
    {.field = "shop_id", .erp = "CustomerID", .add = kText, .set = kAsSent},
    {.field = "remark", .erp = "Remark", .add = kText, .set = kAsSent},
    {.field = "sex", .erp = "Sex", .add = kText, .set = kAsSent},
    {.field = "married", .erp = "Marriage", .add = {MasterConv::kOneIfOne}, .set = {MasterConv::kOneIfOne}},
    {.field = "work_date", .erp = "WorkDate", .add = kDate, .set = kDate},
    {.field = "birthdate", .erp = "BirthDate", .add = kDate, .set = kDate},
    {.field = "state",
     .erp = "ShutOut",
     .add = {MasterConv::kOffUnlessNonZero},
     .set = {MasterConv::kOffUnlessOne}},
    {.field = "avatar_url", .own = "avatar_url", .add = kText, .set = kAsSent},
    // The own column takes no null: a set naming it without a value keeps the stored one.
    {.field = "static_file_id",
     .own = "static_file_id",
     .add = kText,
     .set = kAsSent,
     .set_keeps_missing = true},
};

// Whether a bill names the shop assistant (its sales, transfers and their lines show the name):
// the next assistant of the code would take them over.
bool SalesmanOfBill(common::dbutil::Session& db, std::string_view code) {
    // Used twice: as in_use in the record definition and as the check handed to the delete, so
    // both judge use by the same test.
    return services::NamedByBills(db, services::NamedKind::kSalesman, code);
}

// The code and name columns appear both here and in the field table (BuisnessManID, Name), and the
// two places must agree.
const services::MasterDef& Salesman() {
    static const services::MasterDef def{
        .perm_id = kPermSalesman,
        .erp_table = "dbo.BuisnessMan",
        .erp_key = "BuisnessManID",
        .erp_name = "Name",
        .own_table = "salesman",
        .view = "v_salesman",
        .fields = kSalesmanFields,
        .code_empty_text = "导购编号不能为空",
        .name_empty_text = "导购姓名不能为空",
        .code_exists_text = "导购编号已经存在",
        .not_found_text = kSalesmanNotFoundText,
        .renamed_in_use_text = kSalesmanRenamedInUseText,
        .named_kind = services::NamedKind::kSalesman,
        .in_use = SalesmanOfBill,
        .reading = services::MasterReading::kLoose,
    };
    return def;
}

}  // namespace

Reply SalesmanList(Request& r) {
    return ListReply(r, SalesmanListDef());
}

Reply SalesmanGet(Request& r) {
    return MasterGetReply(r, Salesman());
}

Reply SalesmanAdd(Request& r) {
    return MasterAddReply(r, Salesman());
}

Reply SalesmanSet(Request& r) {
    return MasterSetReply(r, Salesman());
}

// Neither the permission check nor the delete has its result tested, so a refusal has to leave
// this function by exception; Ok is reached only when both return normally. The check must
// therefore stay ahead of the delete. The in-use text passed here differs from the one the
// definition holds for renaming.
Reply SalesmanDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    auto& db = r.Db();
    r.Require(kPermSalesman, services::rule::kDel);
    services::MasterDelete(db, Salesman(), in.ID, {SalesmanOfBill, kSalesmanInUseText});
    return Reply::Ok();
}

}  // namespace httpsrv::vantoq::httppost
