#include "httpsrv/vantoq/httppost/post_app.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "dbmodel/app_tree.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "httpsrv/vantoq/httppost/post_perm_role.h"
#include "httpsrv/vantoq/httppost/sql/app_visible_term.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = common::dbutil;
using dbutil::FullTableName;
using dbutil::Value;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// The caller's admin flag; a caller without a v_user row, or not active, is refused.
bool CheckUser(dbutil::Session& db, std::string_view user_id) {
    const auto admin = ActiveUserIsAdmin(db, user_id);
    if (!admin) throw Error(std::string(kNoLoginUserText));
    return *admin;
}

// A node of app_tree a is visible when it is unguarded, or an enabled role of the user (the one
// `?`) is an administrator's or holds list or get on its perm id.
std::string VisibleSql() {
    return std::string(sql::kAppVisibleTerm);
}

constexpr const char* kCommonColumns =
    "a.id, a.name, a.abbrev, a.icon_name, a.icon_color, a.text_color, a.icon_bk_color, a.icon_img_url, "
    "a.icon_size, a.icon_radius, a.perm_id, a.app_page_name, a.app_page_arguments, a.app_type, a.node_type, "
    "a.app_url, a.web_widget, a.parent_path, a.parent_path + '.' + a.id as tree_path, ";
constexpr const char* kSuitColumns =
    "a.id, a.name, a.abbrev, a.icon_name, a.icon_color, a.text_color, a.icon_bk_color, a.icon_img_url, "
    "a.icon_size, a.icon_radius, a.perm_id, a.app_page_name, a.app_page_arguments, a.app_type, a.node_type, "
    "a.app_url, ats.parent_name, ";
constexpr const char* kHomeColumns =
    "cast(case when ah.app_id is null then 0 else 1 end as bit) as is_home_app, "
    "ah.order_index as home_app_order_index";

// The named columns of app_tree; a name the table lacks is refused before any SQL.
std::string OutColumns(const std::vector<std::string>& fields) {
    const auto& schema = dbmodel::AppTree{}.Schema();
    std::string out;
    for (const std::string& f : fields) {
        if (schema.Find(f) == nullptr) throw Error("无效的输出字段: " + zucommon::util::ShownValue(f));
        out += (out.empty() ? "a." : ", a.") + dbutil::QuoteIdent(f);
    }
    return out;
}

// One node of the tree being built: its row and the indexes of the rows below it.
struct TreeNode {
    JsonObject row;
    std::vector<size_t> children;
};

bool IsApp(const JsonObject& row) {
    const Json* t = row.if_contains("node_type");
    return t != nullptr && !t->is_null() && zucommon::util::CastInt64(*t) == 0;
}

// The node with every row below it.
Json Whole(const std::vector<TreeNode>& nodes, size_t i) {
    JsonObject row = nodes[i].row;
    if (!nodes[i].children.empty()) {
        JsonArray children;
        for (const size_t c : nodes[i].children)
            children.push_back(Whole(nodes, c));
        row["children"] = std::move(children);
    }
    return Json(std::move(row));
}

// An app as a whole; a group only with the groups and apps below it that remain.
std::optional<Json> Cleaned(const std::vector<TreeNode>& nodes, size_t i) {
    if (IsApp(nodes[i].row)) return Whole(nodes, i);
    JsonArray children;
    for (const size_t c : nodes[i].children)
        if (auto child = Cleaned(nodes, c)) children.push_back(std::move(*child));
    if (children.empty()) return std::nullopt;
    JsonObject row = nodes[i].row;
    row["children"] = std::move(children);
    return Json(std::move(row));
}

std::string TextOf(const JsonObject& row, std::string_view key) {
    const Json* v = row.if_contains(key);
    return v != nullptr && v->is_string() ? std::string(v->as_string()) : std::string();
}

Reply HomeAppListBase(Request& r, int app_type, int app_sub_type) {
    auto& db = r.Db();
    const bool admin = CheckUser(db, r.UserID());
    std::string sql =
        "select a.id, a.name, a.icon_name, a.icon_color, a.text_color, a.icon_bk_color, a.icon_img_url, "
        "a.icon_size, a.icon_radius, a.perm_id, a.app_page_name from " +
        FullTableName("home_app") + " b inner join " + FullTableName("app_tree") +
        " a on b.app_id = a.id where b.user_id = ? and a.app_type = ? and a.app_sub_type = ?";
    std::vector<Value> args{Value(r.UserID()), Value(app_type), Value(app_sub_type)};
    if (!admin) {
        sql += " and " + VisibleSql();
        args.emplace_back(r.UserID());
    }
    const auto rows = db.Query(sql + " order by b.order_index", std::move(args));
    return Reply::Ok(dbutil::BaseSQLRows2JsonArray(rows), Json(nullptr));
}

Reply HomeAppSetBase(Request& r, int app_type, int app_sub_type) {
    const auto in = r.Bind<HomeAppIds>();
    auto& db = r.Db();
    CheckUser(db, r.UserID());
    // An id sent twice is one entry, at its first place.
    std::vector<std::string> ids;
    std::set<std::string, std::less<>> seen;
    for (const std::string& id : in.ids)
        if (seen.insert(zucommon::util::FoldId(id)).second) ids.push_back(id);
    const std::string home = FullTableName("home_app");
    auto tx = db.Begin();
    // The user's apps of the kind are held to the end of the write: of two sets at once the second
    // waits, then deletes what the first wrote, and never adds its apps beside the first's.
    dbutil::HoldKeyLock(
        *tx, "home_app",
        {std::string(r.UserID()) + ":" + std::to_string(app_type) + ":" + std::to_string(app_sub_type)});
    tx->Exec("delete from " + home + " where user_id = ? and app_id in (select id from " +
                 FullTableName("app_tree") + " where app_type = ? and app_sub_type = ?)",
             r.UserID(), app_type, app_sub_type);
    // An id that names no node of the kind (none at all, or one of the other home list) is stored
    // and never removed by this kind's set: one the user already has keeps its row.
    for (size_t i = 0; i < ids.size(); ++i)
        tx->Exec("insert into " + home +
                     " (app_id, user_id, order_index) select ?, ?, ? where not exists "
                     "(select 1 from " +
                     home + " where app_id = ? and user_id = ?)",
                 ids[i], r.UserID(), static_cast<int64_t>(i + 1), ids[i], r.UserID());
    tx->Commit();
    return Reply::Ok().WithExtra(nullptr);
}

}  // namespace

void BindRecord(const Json& value, AppListRequest& out) {
    zucommon::model::RecordReader r(value, "appListReqStruct");
    r.Text("ParentPath", "parent_path", out.ParentPath);
    r.Bool("Recursive", "recursive", out.Recursive);
    r.Bool("Perm", "perm", out.Perm);
    r.Int("AppType", "app_type", out.AppType);
    r.Int("AppSubType", "app_sub_type", out.AppSubType);
    r.Bool("Tree", "tree", out.Tree);
    r.Texts("OutFields", "out_fields", out.OutFields);
    r.Text("Keywords", "keywords", out.Keywords);
    r.Bool("IsPage", "is_page", out.IsPage);
    r.Finish();
}

void BindRecord(const Json& value, HomeAppIds& out) {
    if (value.is_null()) return;
    const auto refused = [] {
        return zucommon::util::BindError(std::string(zucommon::model::kInvalidBodyText),
                                         "json: cannot unmarshal into []string");
    };
    if (!value.is_array()) throw refused();
    for (const Json& id : value.as_array()) {
        if (!id.is_string()) throw refused();
        out.ids.emplace_back(id.as_string());
    }
}

Json AppTreeData(const JsonArray& rows) {
    std::vector<TreeNode> nodes;
    std::vector<size_t> roots;
    std::map<std::string, size_t, std::less<>> by_path;
    for (const Json& value : rows) {
        if (!value.is_object()) continue;
        const JsonObject& row = value.as_object();
        const std::string tree_path = TextOf(row, "tree_path");
        const std::string parent_path = TextOf(row, "parent_path");
        if (tree_path.empty() || parent_path.empty()) continue;
        const size_t i = nodes.size();
        nodes.push_back(TreeNode{row, {}});
        if (const auto parent = by_path.find(parent_path); parent != by_path.end())
            nodes[parent->second].children.push_back(i);
        else
            roots.push_back(i);
        by_path[tree_path] = i;
    }
    JsonArray out;
    for (const size_t i : roots)
        if (auto node = Cleaned(nodes, i)) out.push_back(std::move(*node));
    return out.empty() ? Json(nullptr) : Json(std::move(out));
}

Reply AppList(Request& r) {
    const auto in = r.Bind<AppListRequest>();
    const std::string suit = httpbase::GetSessionSuitID(r.Http());
    auto& db = r.Db();
    const bool admin = CheckUser(db, r.UserID());

    const std::string columns =
        !in.OutFields.empty() ? OutColumns(in.OutFields)
                              : std::string(suit.empty() ? kCommonColumns : kSuitColumns) + kHomeColumns;
    std::string sql = "select " + columns + " from " + FullTableName("app_tree") + " a left join " +
                      FullTableName("home_app") + " ah on a.id = ah.app_id and ah.user_id = ?";
    std::vector<Value> args{Value(r.UserID())};
    if (!suit.empty()) {
        sql +=
            " inner join " + FullTableName("app_tree_suit") + " ats on a.id = ats.app_id and ats.suit_id = ?";
        args.emplace_back(suit);
    }
    sql += " where a.app_sub_type = ?";
    args.emplace_back(in.AppSubType);
    if (in.AppType == 0 || in.AppType == 1) {
        sql += " and a.app_type = ?";
        args.emplace_back(in.AppType);
    }
    if (!in.Keywords.empty()) {
        sql += " and (isnull(a.app_page_name, '') = '' or a.name like '%' + ? + '%')";
        args.emplace_back(in.Keywords);
    }
    if (in.IsPage) sql += " and isnull(a.app_page_name, '') <> ''";
    if (suit.empty()) {
        const std::string parent = in.ParentPath.empty() ? "root" : in.ParentPath;
        if (in.Recursive) {
            // A prefix test rather than LIKE: a path's own "_" or "%" match only themselves.
            sql += " and (a.parent_path = ? or charindex(?, a.parent_path) = 1)";
            args.emplace_back(parent);
            args.emplace_back(parent + ".");
        } else {
            sql += " and a.parent_path = ?";
            args.emplace_back(parent);
        }
    }
    if (in.Perm && !admin) {
        sql += " and " + VisibleSql();
        args.emplace_back(r.UserID());
    }
    const auto rows =
        dbutil::BaseSQLRows2JsonArray(db.Query(sql + " order by a.order_index", std::move(args)));
    if (in.Tree) return Reply::Ok(AppTreeData(rows), Json(nullptr));
    return Reply::Ok(rows, Json(nullptr));
}

Reply AppGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    auto& db = r.Db();
    const auto rows =
        db.Query("select id, name, perm_id, app_page_name, app_page_arguments, add_bill_page_id from " +
                     FullTableName("app_tree") + " where id = ?",
                 in.ID);
    if (rows.empty()) return Reply::Null();
    JsonObject node = dbutil::BaseSQLRows2JsonArray(rows).front().as_object();
    const std::string arguments =
        rows[0].IsNull("app_page_arguments") ? "" : rows[0].Text("app_page_arguments");
    if (!arguments.empty()) {
        boost::system::error_code ec;
        Json decoded = boost::json::parse(arguments, ec);
        // The decoder's own words go to the log only: no library text reaches a reply.
        if (ec) throw Error(std::string(kBadPageArgumentsText), 500, "app_page_arguments: " + ec.message());
        if (!decoded.is_object())
            throw Error(std::string(kBadPageArgumentsText), 500, "app_page_arguments: not a JSON object");
        // Read as a map: its keys come in byte order.
        zucommon::util::SortKeys(decoded.as_object());
        node["app_page_arguments"] = std::move(decoded);
    }
    return Reply::Ok(Json(std::move(node)));
}

Reply HomeAppList(Request& r) {
    return HomeAppListBase(r, 1, 0);
}

Reply HomeAppCardList(Request& r) {
    return HomeAppListBase(r, 1, 1);
}

Reply HomeAppSet(Request& r) {
    return HomeAppSetBase(r, 1, 0);
}

Reply HomeAppCardSet(Request& r) {
    return HomeAppSetBase(r, 1, 1);
}

}  // namespace httpsrv::vantoq::httppost
