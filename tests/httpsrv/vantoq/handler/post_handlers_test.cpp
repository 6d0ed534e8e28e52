#include "httpsrv/vantoq/handler/post_handlers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "httpsrv/router.h"
#include "httpsrv/vantoq/httppost/basic/routes.h"
#include "httpsrv/vantoq/httppost/common/routes.h"
#include "httpsrv/vantoq/httppost/custom/routes.h"
#include "httpsrv/vantoq/httppost/finance/routes.h"
#include "httpsrv/vantoq/httppost/goods/routes.h"
#include "httpsrv/vantoq/httppost/order/routes.h"
#include "httpsrv/vantoq/httppost/pf/routes.h"
#include "httpsrv/vantoq/httppost/purchase/routes.h"
#include "httpsrv/vantoq/httppost/report/routes.h"
#include "httpsrv/vantoq/httppost/retail/routes.h"
#include "httpsrv/vantoq/httppost/stock/routes.h"
#include "support/handler_fixture.h"

namespace httpsrv::vantoq::handler {
namespace {

// The routes whose guard is not the session. Every other "/vantoq" route passes the gate; an
// "/openapi" route must be listed here with its guard.
const std::map<std::string, Guard, std::less<>>& OtherGuards() {
    static const std::map<std::string, Guard, std::less<>> guards = {
        {"/ping", Guard::kOpen},
        {"/ping2", Guard::kOpen},
        {"/runtime.gc", Guard::kOpen},
        {"/http_resource.set", Guard::kLocal},
        {"/http_resource.del", Guard::kLocal},
        {"/vantoq/session.check", Guard::kOpen},
        // Checks the report tag before the session, then the session itself.
        {"/vantoq/rpt_table.dispose", Guard::kOpen},
        // An empty price list is answered without a session; any other checks the session itself.
        {"/vantoq/check_customer_prices.list", Guard::kOpen},
        // The summary tab lists check `sum` before the session, then the session themselves.
        {"/vantoq/rpt_purchase_sum.list", Guard::kOpen},
        {"/vantoq/rpt_goods_stock_sum.list", Guard::kOpen},
        {"/vantoq/rpt_receipt_sum.list", Guard::kOpen},
        {"/vantoq/rpt_pf_sum.list", Guard::kOpen},
        // An empty detail form, answered without a session.
        {"/vantoq/receipt_detail_ui_v2.get", Guard::kOpen},
        // The goods structure analysis checks `target` before the session, then the session itself.
        {"/vantoq/rpt_goods_structure_analyse.list", Guard::kOpen},
        // The trend charts and the period analysis check `date_type` before the session.
        {"/vantoq/rpt_sales_trend.get", Guard::kOpen},
        {"/vantoq/rpt_sales_discount_trend.get", Guard::kOpen},
        {"/vantoq/rpt_sale_outbound_trend.get", Guard::kOpen},
        {"/vantoq/rpt_sales_analyse.get", Guard::kOpen},
        // The customer return rates check their filter and customer before the session.
        {"/vantoq/rpt_pfcustomer_return_data.list", Guard::kOpen},
        // The member and goods class cards check their period before the session.
        {"/vantoq/vip_total_data.card", Guard::kOpen},
        {"/vantoq/goods_class_sales_data.card", Guard::kOpen},
        // Fixed filter forms, answered without a session.
        {"/vantoq/retailsale_trend_filter.get", Guard::kOpen},
        {"/vantoq/retailsale_home_filter.get", Guard::kOpen},
        {"/vantoq/saas.login", Guard::kSaasSigned},
        {"/vantoq/saas.logout", Guard::kSaasSigned},
        {"/vantoq/saas.user.get", Guard::kSaasSigned},
        // Bill details that the signed callers may read without a session: kSessionOrSigned.
        {"/vantoq/sale_outbound.get", Guard::kSessionOrSigned},
        {"/vantoq/company_sale_outbound.get", Guard::kSessionOrSigned},
        {"/vantoq/purchase_inbound.get", Guard::kSessionOrSigned},
        {"/vantoq/purchase.get", Guard::kSessionOrSigned},
        {"/vantoq/sale_distribute.get", Guard::kSessionOrSigned},
        {"/vantoq/company_sale_distribute.get", Guard::kSessionOrSigned},
        {"/vantoq/sale_inbound_return.get", Guard::kSessionOrSigned},
        {"/vantoq/company_sale_inbound_return.get", Guard::kSessionOrSigned},
        {"/vantoq/order.get", Guard::kSessionOrSigned},
        {"/vantoq/saleorder.get", Guard::kSessionOrSigned},
        {"/vantoq/shop_movein.get", Guard::kSessionOrSigned},
        {"/vantoq/shop_receive.get", Guard::kSessionOrSigned},
        {"/vantoq/shop_moveout.get", Guard::kSessionOrSigned},
        {"/vantoq/shop_return.get", Guard::kSessionOrSigned},
        {"/vantoq/shop_retailsale.get", Guard::kSessionOrSigned},
        {"/openapi/account_config.get", Guard::kTicket},
        {"/openapi/customer.get", Guard::kTicket},
        {"/openapi/customer_receivable_detail.list", Guard::kTicket},
        {"/openapi/customer_receivable_sum.get", Guard::kTicket},
        {"/openapi/goods.some", Guard::kTicket},
        {"/openapi/mpbilldetail.get", Guard::kTicket},
        {"/openapi/supplier.get", Guard::kTicket},
    };
    return guards;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The handler a path names, lower-cased: the words of the path without its prefix, split at
// "." and "_" and joined; a few paths name another handler.
std::string NamedHandler(std::string_view path) {
    for (std::string_view prefix : {std::string_view("/vantoq/"), std::string_view("/openapi/")}) {
        if (path.starts_with(prefix)) {
            path.remove_prefix(prefix.size() - 1);
            break;
        }
    }
    static const std::map<std::string, std::string, std::less<>> kOwnNames = {
        {"/file.upload", "uploadfile"},
        {"/session.check", "checksession"},
        {"/sales_total_data.card", "cardsalestotaldata"},
        {"/vip_total_data.card", "cardviptotaldata"},
        {"/goods_class_sales_data.card", "cardgoodsclasssalesdata"},
        {"/goods_stock_data.card", "cardgoodsstockdata"},
        {"/goods_stock_warning.card", "cardgoodsstockwarning"},
    };
    if (const auto it = kOwnNames.find(path); it != kOwnNames.end()) return it->second;
    // Second names of another path's handler: object → (served object, verbs).
    static const std::map<std::string, std::pair<std::string, std::set<std::string>>, std::less<>>
        kSecondNames = {
            {"company_sale_outbound",
             {"sale_outbound", {"list", "get", "add", "set", "del", "state", "print_data"}}},
            {"company_sale_distribute",
             {"sale_distribute",
              {"list", "get", "add", "set", "del", "state", "cancel", "finish", "print_data",
               "change_price"}}},
            {"company_sale_inbound_return",
             {"sale_inbound_return", {"list", "get", "add", "set", "del", "state", "print_data"}}},
            {"companyreceipt", {"receipt", {"list", "get", "add", "set", "del", "print_data"}}},
            {"companyreceivable_fee", {"receivable_fee", {"list", "get", "add", "set", "del", "print_data"}}},
            {"payway", {"balance_account", {"list", "get", "add", "set", "del"}}},
        };
    std::string name(path.substr(1));
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
        const auto it = kSecondNames.find(std::string_view(name).substr(0, dot));
        if (it != kSecondNames.end() && it->second.second.contains(name.substr(dot + 1)))
            name = it->second.first + name.substr(dot);
    }
    std::string words;
    for (char c : name)
        if (c != '.' && c != '_') words += c;
    return Lower(words);
}

// The paths of the list file: served ("+") and not yet served ("-").
struct PathList {
    std::set<std::string> served;
    std::set<std::string> unserved;
};

PathList ReadPathList() {
    PathList list;
    std::ifstream in(VANTOQ_SOURCE_DIR "/tests/httpsrv/vantoq/handler/post_paths.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("+ ")) list.served.insert(line.substr(2));
        if (line.starts_with("- ")) list.unserved.insert(line.substr(2));
    }
    return list;
}

class RouteWalk : public testsupport::HandlerTest {
protected:
    static const RouteMap& Table() {
        static const RouteMap table = BuildPostTable(AllPostTables());
        return table;
    }

    // A request the route must refuse with `errcode` and `errmsg`, running no statement.
    void ExpectRefusal(const std::string& path, const Handler& handler, const std::string& body,
                       int64_t errcode, std::string_view errmsg, std::string_view what) {
        const size_t before = db().Count();
        const auto reply = PostTo(path, handler, body);
        EXPECT_EQ(reply.errcode(), errcode) << path << " " << what << ": " << reply.body;
        EXPECT_EQ(reply.errmsg(), errmsg) << path << " " << what;
        EXPECT_EQ(db().Count(), before) << path << " " << what << " ran a statement";
    }

    std::string SignedExtra(std::string_view from) {
        return R"({"extra":{"from":")" + std::string(from) + R"(","timestamp":)" +
               std::to_string(NowSeconds()) + R"(,"nonce":"walk","signature":"bad"}})";
    }
};

TEST_F(RouteWalk, TheTableServesTheListedPathsOnly) {
    const PathList list = ReadPathList();
    ASSERT_EQ(list.served.size() + list.unserved.size(), 845u);
    for (const auto& [path, handler] : Table()) {
        EXPECT_TRUE(list.served.contains(path))
            << path
            << (list.unserved.contains(path) ? " is served: mark it \"+\" in post_paths.txt"
                                             : " is not a path of the POST table");
    }
    for (const std::string& path : list.served)
        EXPECT_TRUE(Table().contains(path)) << path << " is listed as served but no route serves it";
}

TEST_F(RouteWalk, MasterDataPathsStandInTheirPackageOnly) {
    namespace pkg = httppost;
    const RouteList* others[] = {&MainRoutes(),          &pkg::common::Routes(),   &pkg::retail::Routes(),
                                 &pkg::stock::Routes(),  &pkg::purchase::Routes(), &pkg::finance::Routes(),
                                 &pkg::pf::Routes(),     &pkg::order::Routes(),    &pkg::goods::Routes(),
                                 &pkg::report::Routes(), &pkg::custom::Routes()};
    for (const Route& route : pkg::basic::Routes()) {
        for (const RouteList* other : others)
            for (const Route& r : *other)
                EXPECT_NE(r.path, route.path) << route.path << " is in another table";
        const auto it = Table().find("/vantoq" + std::string(route.path));
        ASSERT_NE(it, Table().end()) << route.path;
        EXPECT_EQ(it->second.invoke, route.handler.invoke) << route.path;
    }
}

TEST_F(RouteWalk, EachRouteRunsTheHandlerItsPathNames) {
    for (const auto& [path, handler] : Table()) {
        EXPECT_NE(handler.invoke, nullptr) << path;
        EXPECT_EQ(Lower(handler.name), NamedHandler(path)) << path << " is served by " << handler.name;
    }
}

TEST_F(RouteWalk, EachRouteHasItsGuard) {
    for (const auto& [path, handler] : Table()) {
        const auto it = OtherGuards().find(path);
        if (it != OtherGuards().end()) {
            EXPECT_EQ(GuardName(handler.guard), GuardName(it->second)) << path;
        } else {
            EXPECT_TRUE(path.starts_with("/vantoq/")) << path << ": declare its guard in OtherGuards";
            EXPECT_EQ(GuardName(handler.guard), GuardName(Guard::kSession)) << path;
        }
    }
}

TEST_F(RouteWalk, GuardedRoutesRefuseCallersWithoutSessionOrSignature) {
    const std::string gone = "0123456789abcdef0123456789abcdef";
    for (const auto& [path, handler] : Table()) {
        UseCookie(std::nullopt);
        switch (handler.guard) {
            case Guard::kOpen:
                break;
            case Guard::kLocal:
                ExpectRefusal(path, handler, R"({"namespace":"default"})", -4, "只能本机和白名单IP访问",
                              "remote");
                break;
            case Guard::kSessionOrSigned:
                ExpectRefusal(path, handler, SignedExtra("zivedora"), 500, "无效的签名", "bad signature");
                // A `from` that names no signed caller is a bad signature.
                ExpectRefusal(path, handler, SignedExtra("someone"), 500, "无效的签名", "unknown caller");
                [[fallthrough]];
            case Guard::kSession:
                ExpectRefusal(path, handler, "{}", 500, "无效的会话，请重新登录", "without cookie");
                UseCookie(gone);
                ExpectRefusal(path, handler, "{}", 500, "登录信息不存在，请刷新重新登录", "ended session");
                break;
            case Guard::kSigned:
                ExpectRefusal(path, handler, "{}", 500, "无效的签名", "unsigned");
                ExpectRefusal(path, handler, SignedExtra("zivedora"), 500, "无效的签名", "bad signature");
                break;
            case Guard::kSaasSigned:
                ExpectRefusal(path, handler, "{}", 400, "无效的签名", "unsigned");
                ExpectRefusal(path, handler,
                              R"({"timestamp":)" + std::to_string(NowSeconds()) +
                                  R"(,"nonce":"walk","signature":"bad"})",
                              400, "无效的签名", "bad signature");
                break;
            case Guard::kTicket:
                ExpectRefusal(
                    path, handler, R"({"ticket":"","timestamp":"1","appkey":"k"})", 400, "缺少ticket参数",
                    "without ticket");
                ExpectRefusal(path, handler,
                              R"({"ticket":"bm90IGEgdGlja2V0","appkey":"k","timestamp":")" +
                                  std::to_string(NowSeconds()) + R"("})",
                              500, "无效的ticket参数", "bad ticket");
                break;
        }
    }
    // No refusal leaves a session behind; the index's own start mark is no session.
    for (const auto& key : redis().Command({"KEYS", "*session*"}).elements)
        EXPECT_TRUE(key.str.ends_with(":since")) << key.str;
}

}  // namespace
}  // namespace httpsrv::vantoq::handler
