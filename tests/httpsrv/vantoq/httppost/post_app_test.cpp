// The menu tree: rows under the earlier row of their parent path, empty groups left out.

#include "httpsrv/vantoq/httppost/post_app.h"

#include <gtest/gtest.h>

#include "zucommon/model/bind.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

TEST(AppTreeDataTest, NestsByParentPathAndDropsGroupsWithoutApps) {
    const struct {
        const char* rows;
        const char* tree;
    } cases[] = {
        // A group with an app, an empty group, and an app under the app (kept whole).
        {R"([{"id":"g","node_type":1,"parent_path":"root","tree_path":"root.g"},
             {"id":"a","node_type":0,"parent_path":"root.g","tree_path":"root.g.a"},
             {"id":"e","node_type":1,"parent_path":"root","tree_path":"root.e"},
             {"id":"x","node_type":1,"parent_path":"root.g.a","tree_path":"root.g.a.x"}])",
         R"([{"id":"g","node_type":1,"parent_path":"root","tree_path":"root.g","children":[{"id":"a","node_type":0,"parent_path":"root.g","tree_path":"root.g.a","children":[{"id":"x","node_type":1,"parent_path":"root.g.a","tree_path":"root.g.a.x"}]}]}])"},
        // A child before its parent is a root; groups empty at any depth go.
        {R"([{"id":"c","node_type":0,"parent_path":"root.p","tree_path":"root.p.c"},
             {"id":"p","node_type":1,"parent_path":"root","tree_path":"root.p"},
             {"id":"q","node_type":2,"parent_path":"root.p","tree_path":"root.p.q"}])",
         R"([{"id":"c","node_type":0,"parent_path":"root.p","tree_path":"root.p.c"}])"},
        // Rows without text paths are dropped; nothing left is null.
        {R"([{"id":"a","node_type":0,"parent_path":"root"},{"id":"b","node_type":0,"tree_path":"x","parent_path":1}])",
         "null"},
        {"[]", "null"},
    };
    for (const auto& c : cases) {
        const auto rows = zucommon::model::ParseRequestBody(c.rows);
        EXPECT_EQ(zucommon::util::ToJson(AppTreeData(rows.as_array())), c.tree) << c.rows;
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
