#pragma once

// The app menu (app_tree) as a signed-in user may see it, flat or as a tree, and each user's two
// home lists: the home apps and the home cards.

#include <string>
#include <string_view>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json_fwd.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kNoLoginUserText = "登录信息不存在，请刷新重新登录";
inline constexpr std::string_view kBadPageArgumentsText = "无效的app_page_arguments。";

/// Body of /app.list.
struct AppListRequest {
    std::string ParentPath;
    bool Recursive = false;
    bool Perm = false;
    int AppType = 0;
    int AppSubType = 0;
    bool Tree = false;
    std::vector<std::string> OutFields;
    std::string Keywords;
    bool IsPage = false;
};
void BindRecord(const zucommon::util::Json& value, AppListRequest& out);

/// Body of the home sets: the node ids in their order.
struct HomeAppIds {
    std::vector<std::string> ids;
};
void BindRecord(const zucommon::util::Json& value, HomeAppIds& out);

/// The menu nodes as a tree: each row under the row of its parent_path that came before it, and
/// groups (node_type other than 0) without an app below them left out at any depth. Rows without a
/// text tree_path and parent_path are dropped. Null when no root remains.
zucommon::util::Json AppTreeData(const zucommon::util::JsonArray& rows);

Reply AppList(Request& r);
Reply AppGet(Request& r);
Reply HomeAppList(Request& r);
Reply HomeAppCardList(Request& r);
Reply HomeAppSet(Request& r);
Reply HomeAppCardSet(Request& r);

}  // namespace httpsrv::vantoq::httppost
