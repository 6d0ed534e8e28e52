#include "httpsrv/vantoq/httppost/post_goods_base_size_group.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_names.h"
#include "services/dict_def.h"
#include "services/permission.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {
namespace {

using zucommon::util::Error;
using zucommon::util::JsonObject;

constexpr services::DictDef kGoodsBaseSizeGroup{
    .word = "goods_base_size_group",
    .table = "DictSize",
    .column = "Size_Class",
    .perm_id = "goods_base_size",
    .title = "尺码组",
    .empty_text = "尺码组名称不能为空",
    .exists_text = "尺码组名称已经存在",
    .not_found_text = "货品尺码组信息不存在",
    .procedure = "p_goods_base_size_group_list",
    .used_table = "Goods",
    .used_column = "Size_Class",
    .used_label = "尺码组",
};

constexpr std::string_view kSizesEmpty = "尺码明细不能为空";

// The dictionary list with the sizes beside the name and the size filter.
const services::ListDef& SizeGroupList() {
    static const services::ListDef list = [] {
        services::ListDef def = services::DictListDef(kGoodsBaseSizeGroup);
        JsonObject sizes;
        sizes["title"] = "尺码明细";
        sizes["field"] = "sizes";
        def.columns.emplace("sizes", std::move(sizes));
        def.default_items = {"name", "sizes"};
        def.filters.push_back({.param = "size_name"});
        def.page_columns = {"rptid", "id", "ordidx", "code", "name", "sizes", "state"};
        return def;
    }();
    return list;
}

// A posted group: its name and its sizes in the posted order.
struct Group {
    std::string name;
    std::vector<std::string> sizes;
};

// `data.sizes`: an array one size per member, a text split at white space, a number as one size;
// an empty object, like none, names no sizes. Sizes are taken as they are.
Group GroupOf(const JsonObject& data) {
    Group group{DataLooseText(data, "name"), {}};
    group.sizes = zucommon::util::ClientFilterTexts("sizes", data.if_contains("sizes"));
    // A name of blanks names no group: the ERP's key ignores trailing blanks.
    if (TrimSpaces(group.name).empty()) throw Error(std::string(kGoodsBaseSizeGroup.empty_text));
    if (group.sizes.empty()) throw Error(std::string(kSizesEmpty));
    // Each size is a size column of every bill line of the group's goods: a member without a text
    // (null, an empty text or blanks) would make one that names no size.
    for (const std::string& size : group.sizes)
        if (TrimSpaces(size).empty()) throw Error(zucommon::util::InvalidParamText("sizes"), 400);
    // The size is the key of its row within the group, compared as the ERP's collation does
    // (ASCII case and trailing blanks aside).
    std::set<std::string> seen;
    for (const std::string& size : group.sizes) {
        if (!seen.insert(zucommon::util::FoldId(size)).second)
            throw Error("尺码[" + zucommon::util::ShownValue(size) + "]重复");
    }
    return group;
}

int64_t Count(const std::optional<std::string>& text) {
    return text ? common::dbutil::ParseInt(*text).value_or(0) : 0;
}

bool UsedByGoods(common::dbutil::Session& tx, std::string_view group) {
    // The goods are the one table naming a size group (bills name sizes through the goods).
    return Count(tx.QueryScalar(services::DictSql(kGoodsBaseSizeGroup).in_use, std::string(group))) > 0;
}

// The k-th size gets position k and the size column "S" + k, so positions follow the posted
// order without gaps.
void InsertSizes(common::dbutil::Session& tx, const Group& group) {
    for (size_t k = 1; k <= group.sizes.size(); ++k) {
        std::string field_name = std::to_string(k);
        field_name.insert(0, 1, 'S');
        tx.Exec("insert into dictsize(size_class,size,displayindex,fieldname,posted)values(?,?,?,?,1)",
                group.name, group.sizes[k - 1], static_cast<int64_t>(k), field_name);
    }
}

// The k-th size is kept in column S<k> of every bill and stock line: a group may not have more
// sizes than those tables have columns.
void RequireSizeColumns(common::dbutil::Session& db, const Group& group) {
    const auto limit = common::dbutil::SizeColumnLimit(db);
    if (limit && group.sizes.size() > static_cast<size_t>(*limit))
        throw Error("尺码数量不能超过" + std::to_string(*limit) + "个");
}

JsonObject IdOf(const std::string& id) {
    JsonObject data;
    data["id"] = id;
    return data;
}

}  // namespace

Reply GoodsBaseSizeGroupList(Request& r) {
    return ListReply(r, SizeGroupList());
}

Reply GoodsBaseSizeGroupGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const std::string id = TrimSpaces(in.ID);
    const auto rows =
        r.Db().Query("select id,id name,sizes from " +
                         common::dbutil::FullTableName("v_goods_base_size_group") + " where id=?",
                     id);
    if (rows.empty()) throw Error(std::string(kGoodsBaseSizeGroup.not_found_text));
    zucommon::util::JsonArray sizes;
    if (const std::string text = rows[0].Text("sizes"); !text.empty()) {
        boost::system::error_code ec;
        const auto decoded = boost::json::parse(text, ec);
        if (ec || !decoded.is_array()) throw Error("尺码明细不是列表", 500, ec ? ec.message() : std::string());
        for (const auto& size : decoded.as_array())
            sizes.push_back(size.is_string() ? size : zucommon::util::Json(zucommon::util::CastString(size)));
    }
    JsonObject data;
    data["id"] = id;
    data["name"] = id;
    data["state"] = 1;
    data["sizes"] = std::move(sizes);
    return Reply::Ok(data);
}

Reply GoodsBaseSizeGroupAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    const Group group = GroupOf(in.Data);
    r.Require(services::DictPermId(kGoodsBaseSizeGroup), services::rule::kAdd);
    RequireSizeColumns(r.Db(), group);
    auto tx = r.Db().Begin();
    // The test shares the writing transaction and the name's lock: a second add of the name waits
    // and then finds it.
    common::dbutil::HoldKeyLock(*tx, kGoodsBaseSizeGroup.table, {group.name});
    if (Count(tx->QueryScalar("select count(*) from dictsize with (updlock, holdlock) where size_class=?",
                              group.name)) > 0)
        throw Error(std::string(kGoodsBaseSizeGroup.exists_text));
    InsertSizes(*tx, group);
    tx->Commit();
    return Reply::Ok(IdOf(group.name));
}

Reply GoodsBaseSizeGroupSet(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    const Group group = GroupOf(in.Data);
    r.Require(services::DictPermId(kGoodsBaseSizeGroup), services::rule::kSet);
    RequireSizeColumns(r.Db(), group);
    auto tx = r.Db().Begin();
    // A change of a group's sizes or name is structural: the goods saves naming the group end
    // first, and none starts until it commits.
    services::HoldNamedForChange(*tx, services::NamedKind::kSizeGroup, in.ID);
    common::dbutil::HoldKeyLock(*tx, kGoodsBaseSizeGroup.table, {in.ID, group.name});
    const auto current = tx->Query(
        "select size from dictsize with (updlock, holdlock) where size_class=? order by displayindex", in.ID);
    if (current.empty()) throw Error(std::string(kGoodsBaseSizeGroup.not_found_text));
    if (Count(tx->QueryScalar(
            "select count(*) from dictsize with (updlock, holdlock) where size_class=? and size_class<>?",
            group.name, in.ID)) > 0)
        throw Error(std::string(kGoodsBaseSizeGroup.exists_text));
    // Goods keep the group's name and bill lines keep each size's quantity in its column: a group
    // in use may only grow at its end.
    if (UsedByGoods(*tx, in.ID)) {
        bool keeps = group.name == in.ID && group.sizes.size() >= current.size();
        for (size_t k = 0; keeps && k < current.size(); ++k)
            keeps = current[k].Text("size") == group.sizes[k];
        if (!keeps)
            throw Error("尺码组[" + in.ID +
                        "]已被货品使用，只能在末尾追加尺码，不能改名、删除或调整尺码顺序");
    }
    tx->Exec("delete from dictsize where size_class=?", in.ID);
    InsertSizes(*tx, group);
    tx->Commit();
    return Reply::Ok(IdOf(in.ID));
}

Reply GoodsBaseSizeGroupDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    r.Require(services::DictPermId(kGoodsBaseSizeGroup), services::rule::kDel);
    auto tx = r.Db().Begin();
    services::HoldNamedForChange(*tx, services::NamedKind::kSizeGroup, in.ID);
    if (UsedByGoods(*tx, in.ID)) throw Error(services::DictInUseText(kGoodsBaseSizeGroup, in.ID));
    // A group without rows is no error: there is nothing left to delete.
    tx->Exec("delete from DictSize where Size_Class=?", in.ID);
    tx->Commit();
    return Reply::Ok();
}

}  // namespace httpsrv::vantoq::httppost
