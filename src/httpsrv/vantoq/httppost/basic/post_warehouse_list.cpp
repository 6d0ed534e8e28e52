/*
 * Describes the first-generation warehouse list to the shared list service and decides when a list
 * call counts as a picker's. The handler passes one static definition to ListReply, and the args
 * callback in it adds what differs from call to call. The picker rule is visible outside because
 * the second-generation list follows it too.
 */
#include "httpsrv/vantoq/httppost/basic/post_warehouse_list.h"

#include <string>

#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "zucommon/util/cast.h"

namespace httpsrv::vantoq::httppost::basic {

namespace {

// One column of a list: its title and up to two further keys (a width, a cell type, a fill mode).
struct ColumnSpec {
    const char* field;
    const char* title;
    // A null key means the column has no such entry, and the value beside it is then ignored.
    const char* key1 = nullptr;
    zucommon::util::Json value1 = {};
    const char* key2 = nullptr;
    zucommon::util::Json value2 = {};
};

services::RptFieldMap Columns(const std::vector<ColumnSpec>& specs) {
    services::RptFieldMap m;
    for (const ColumnSpec& s : specs) {
        services::RptFieldDef c;
        c["field"] = s.field;
        c["title"] = s.title;
        // The row for name, for example, yields field, title, minimumWidth 100 and cwmode
        // lastColumnFill; the row for tel stops after fixedWidth 100.
        if (s.key1 != nullptr) c[s.key1] = s.value1;
        if (s.key2 != nullptr) c[s.key2] = s.value2;
        m.emplace(s.field, std::move(c));
    }
    return m;
}

services::RptFieldMap FirstGenerationColumns() {
    return Columns({{"code", "仓库编号", "fixedWidth", 100},
                    {"avatar_url", "图片", "cellType", "image"},
                    {"name", "仓库名称", "minimumWidth", 100, "cwmode", "lastColumnFill"},
                    {"region_name", "区域", "fixedWidth", 80},
                    {"contact", "联系人", "fixedWidth", 80},
                    {"tel", "联系电话", "fixedWidth", 100},
                    {"mobile", "手机号码", "fixedWidth", 100},
                    {"state", "已启用", "cellType", "check", "fixedWidth", 70}});
}

std::vector<services::RptProcArg> ForSelect(const services::ListArgsFor& call) {
    // Outside select mode the argument is left out altogether, not sent as 0, so the procedure
    // must be callable without it.
    if (!WarehouseSelectMode(call.in.Filter)) return {};
    return {{"@for_select = 1"}};
}

const services::ListDef& FirstGenerationList() {
    // One instance serves all requests; the select flag therefore comes from the callback and is
    // not stored here.
    static const services::ListDef def{
        .api_name = "warehouse.list",
        .procedure = "p_warehouse_list",
        .perm_id = "",
        .columns = FirstGenerationColumns(),
        .default_items = {"code", "avatar_url", "name", "region_name", "contact", "tel", "mobile", "state"},
        .filters = {{"keywords"},
                    {"code"},
                    {"name"},
                    {"contact"},
                    {"tel"},
                    {"mobile"},
                    {"state", "int"},
                    services::FirstTenDayFilter("created_begin"),
                    services::FirstTenDayFilter("created_end")},
        .mode = services::ListMode::kFirstGeneration,
        .page_columns = {"rptid", "id", "ordidx", "code", "name", "contact", "tel", "mobile", "avatar_url",
                         "state", "remark", "created_at", "updated_at"},
        .args_every_page = true,
        .malformed_tag_is_none = true,
        .args = ForSelect,
        .grid = services::ListGrid{},
        .first_page_only = {"columns"},
    };
    return def;
}

}  // namespace

bool WarehouseSelectMode(const zucommon::util::JsonObject& filter) {
    if (!IsSelectFilter(filter)) return false;
    const std::string bill_type = DataLooseText(filter, "_bill_type");
    const std::string for_field = DataLooseText(filter, "_for");
    // Each exception needs both the bill type and the field. A warehouse_moveout form choosing
    // in_warehouse_id is not in select mode, but the same form choosing out_warehouse_id still is,
    // and so is a picker that sends neither value.
    if (bill_type == "warehouse_moveout" && for_field == "in_warehouse_id") return false;
    if (bill_type == "warehouse_movein" && for_field == "out_warehouse_id") return false;
    return true;
}

Reply WarehouseList(Request& r) {
    return ListReply(r, FirstGenerationList());
}

}  // namespace httpsrv::vantoq::httppost::basic
