/*
 * Serves the requests on single warehouses: read, add, change, delete, stop flag and picker. A
 * warehouse is spread over an ERP row and an own row, and one static definition says which field
 * lives where, which texts refuse a request and which callbacks test for use and clean up. The
 * handlers hand that definition to the shared master services, so a change to the field table
 * reaches add and set together. Deleting and changing a code are held to different tests: bills
 * stop both, data rights only the second.
 */
#include "httpsrv/vantoq/httppost/basic/post_warehouse.h"

#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/record.h"
#include "common/dbutil/text_util.h"
#include "dbmodel/custom/places.h"
#include "httpsrv/vantoq/master_reply.h"
#include "httpsrv/vantoq/query_some.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/customer_in_use.h"
#include "services/master_record.h"
#include "services/permission.h"
#include "services/references.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::basic {

namespace {

namespace dbutil = common::dbutil;
using services::MasterConv;
using services::MasterField;
using services::MasterFieldKind;
using services::MasterWrite;
using zucommon::util::JsonObject;

constexpr MasterWrite kText{MasterConv::kText};
// Contact, tel, address and their like take kText on add and kAsSent on set, so one sent value is
// converted by a different rule on each path. static_file_id departs from this and takes kText on
// both.
constexpr MasterWrite kAsSent{MasterConv::kAsSent};

// The sixteen writable fields: the ERP row holds the code, name, contacts, company and the stop
// flag, the own row the rest.
constexpr MasterField kWarehouseFields[] = {
    {.field = "code",
     .erp = "Warehouse_No",
     .set = {MasterConv::kText, {}, {}, "仓库编号不能为空"},
     .kind = MasterFieldKind::kCode},
    {.field = "name",
     .erp = "Warehouse_Na",
     .add = {MasterConv::kText, {}, {}, "仓库名称不能为空"},
     .set = {MasterConv::kText, {}, {}, "仓库名称不能为空"}},
    {.field = "contact", .erp = "Keyman", .add = kText, .set = kAsSent},
    {.field = "tel", .erp = "Tele", .add = kText, .set = kAsSent},
    {.field = "address", .erp = "Address", .add = kText, .set = kAsSent},
    {.field = "company_id", .erp = "Company_ID", .add = kText, .set = kAsSent},
    {.field = "state",
     .erp = "ShutOut",
     .add = {MasterConv::kOffUnlessNonZero},
     .set = {MasterConv::kOffUnlessOne},
     .set_keeps_missing = true},
    {.field = "mobile", .own = "mobile", .add = kText, .set = kAsSent},
    {.field = "remark", .own = "remark", .add = kText, .set = kAsSent},
    {.field = "province", .own = "province", .add = kText, .set = kAsSent},
    {.field = "city", .own = "city", .add = kText, .set = kAsSent},
    {.field = "district", .own = "district", .add = kText, .set = kAsSent},
    {.field = "location_code", .own = "location_code", .add = kText, .set = kAsSent},
    {.field = "order_index", .own = "order_index", .add = {MasterConv::kInteger}, .set = kAsSent},
    {.field = "avatar_url", .own = "avatar_url", .add = kText, .set = kAsSent},
    // The column is NOT NULL: a null keeps the empty text.
    {.field = "static_file_id",
     .own = "static_file_id",
     .add = kText,
     .set = kText,
     .set_keeps_missing = true},
};

// Whether a bill header (or stock) names the warehouse: the ERP's own procedure on its later
// generations, and on every generation the bill tables the server writes.
bool WarehouseOfBill(dbutil::Session& db, std::string_view code) {
    // These are the names the ERP's database uses, so none of them can be renamed from this side
    // alone.
    static constexpr services::BillUseCheck kCheck{.procedure = "p_CheckExistsWarehouseOfBill",
                                                   .input = "Warehouse_No",
                                                   .output = "IsExistsWarehouseOfBill",
                                                   .alias = "bool1",
                                                   .kind = services::NamedKind::kWarehouse};
    return services::UsedByBills(db, kCheck, code);
}

// A code change would strand the bills and the data rights that name the old code.
bool WarehouseCodeInUse(dbutil::Session& db, std::string_view code) {
    // The rights are queried only when no bill names the code. The count arrives as text: two
    // rights rows give "2", which differs from "0" and means in use, while a missing scalar is
    // taken as "0". A right on all warehouses is stored as 全部, so it does not match a code here
    // and does not block the change.
    return WarehouseOfBill(db, code) ||
           db.QueryScalar("select count(*) from dbo.RightWare where Warehouse_No = ?", code).value_or("0") !=
               "0";
}

JsonObject WarehouseJson(const dbutil::Rows& rows) {
    // Only what WarehouseEx holds can reach the client, whatever else the view selects; a new
    // column needs a place in that record first. Row 0 alone is read.
    dbmodel::custom::WarehouseEx warehouse;
    dbutil::RecordReader(rows, warehouse.Schema()).Read(0, warehouse);
    return dbutil::RecordToJson(warehouse);
}

const services::MasterDef& Warehouse() {
    // Built on the first call and shared by all later ones, so nothing that depends on a request
    // may be put in it.
    static const services::MasterDef def{
        .perm_id = kPermWarehouse,
        .erp_table = "dbo.Warehouse",
        .erp_key = "Warehouse_No",
        .erp_name = "Warehouse_Na",
        .own_table = "warehouse",
        .view = "v_warehouse",
        .fields = kWarehouseFields,
        .code_empty_text = "仓库编号不能为空",
        .name_empty_text = "仓库名称不能为空",
        .code_exists_text = "仓库编号已经存在",
        .name_exists_text = "仓库名称已经存在",
        .not_found_text = kWarehouseNotFoundText,
        .renamed_in_use_text = kWarehouseRenamedInUseText,
        .named_kind = services::NamedKind::kWarehouse,
        .in_use = WarehouseCodeInUse,
        .get_json = WarehouseJson,
        // What names the record and is its own goes with it (services/references.h).
        .after_delete =
            [](common::dbutil::Session& tx, std::string_view code) {
                // The clean-up works on the session it is handed, not on one it opens, so that it
                // can take part in the transaction of the delete.
                services::ClearReferencesOfGone(tx, services::NamedKind::kWarehouse, code);
            },
        .reading = services::MasterReading::kLoose,
    };
    return def;
}

// The keyword and query lists name the aliases in fields, so an alias is renamed in all three
// places. The client gets the code without trailing blanks, while order and rights use the raw
// column. The single mark in the condition takes the user's number: rights rows for 01 and 02 let
// those two through, one row holding 全部 lets every warehouse through.
const httpbase::PickerDef kWarehouseSome{
    .table = "dbo.Warehouse",
    .fields = {{"id", "rtrim(Warehouse_No)"}, {"name", "Warehouse_Na"}},
    .default_keyword_fields = {"id", "name"},
    .default_query_fields = {"id", "name"},
    .default_order = "Warehouse_No",
    .user_condition =
        "exists (select 1 from dbo.RightWare r where r.UserNo = ? "
        "and (r.Warehouse_No = dbo.Warehouse.Warehouse_No or r.Warehouse_No = N'全部'))"};

}  // namespace

Reply WarehouseGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    // Only the id is trimmed here; the code goes on as it was sent.
    const std::string id = TrimSpaces(in.ID);
    return Reply::Ok(services::MasterGet(r.Db(), Warehouse(), id, in.Code));
}

Reply WarehouseAdd(Request& r) {
    return MasterAddReply(r, Warehouse());
}

Reply WarehouseSet(Request& r) {
    return MasterSetReply(r, Warehouse());
}

Reply WarehouseDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    auto& db = r.Db();
    // The right is asked before the delete starts, and Ok is reached only when neither call
    // throws.
    r.Require(kPermWarehouse, services::rule::kDel);
    // The test passed is the bill test, not WarehouseCodeInUse: a warehouse named only in data
    // rights can be deleted, although its code could not be changed.
    services::MasterDelete(db, Warehouse(), in.ID, {WarehouseOfBill, kWarehouseInUseText});
    return Reply::Ok();
}

Reply WarehouseState(Request& r) {
    return MasterStateReply(r, Warehouse());
}

Reply WarehouseSome(Request& r) {
    return QuerySome(r, kWarehouseSome);
}

}  // namespace httpsrv::vantoq::httppost::basic
