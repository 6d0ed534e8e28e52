// Every write route of the served table without its right: a user who holds no rule on any module
// posts one body that passes the routes' own checks before the right, and each route answers its
// right's refusal having run nothing but reads, none of them a look-up of a record or bill the
// body names (a user without the right learns nothing of what is stored). Routes whose right needs
// stored data are walked on the engine by their family's tests; routes that need only a session
// say so here.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "httpsrv/vantoq/handler/post_handlers.h"
#include "services/bill_kind.h"
#include "services/bill_names.h"
#include "support/handler_fixture.h"

namespace httpsrv::vantoq::handler {
namespace {

// The operations that change stored data (the print counters too); the reading ones (get, list,
// some, print_data, output, card …) are left to the read tests.
constexpr std::string_view kWriteVerbs[] = {".add",           ".set",          ".del",           ".state",
                                            ".finish",        ".cancel",       ".save",          ".upload",
                                            ".change_price",  ".updateimages", ".updateaddress", ".tosale",
                                            ".chrecycledate", ".dispose",      ".create_file",   ".print"};

bool IsWrite(std::string_view path) {
    for (std::string_view verb : kWriteVerbs)
        if (path.ends_with(verb)) return true;
    return false;
}

// One body for every route: the ids, the state and the operation flags of the operations, and a
// `data` that holds what each family checks before its right (a party, a place, a name, a code,
// goods lines, sizes, money lines).
constexpr std::string_view kBody =
    R"({"id":"X1","ids":["X1"],"state":1,"finish":true,"cancel":true,"fields":[],"goods_id":"G1",)"
    R"("price":9,"customer_id":"C1","address_id":"1",)"
    R"("data":{"id":"X1","code":"C9","name":"N","warehouse_id":"W1","customer_id":"C1","company_id":"CO1",)"
    R"("brand_id":"B1","colors":[{"id":"RED"}],)"
    R"("supplier_id":"P1","shop_id":"S1","out_shop_id":"S1","in_shop_id":"S2","out_warehouse_id":"W1",)"
    R"("in_warehouse_id":"W2","goods_id":"G1","size_group_id":"Z1","bill_code":"B1","bill_type_id":"1",)"
    R"("group_id":"G1","sort_id":"S1","title":"T","address_id":"1","address":"路","dptype":"1",)"
    R"("content":"1","sizes":["M1","M2"],"pay_datas":[{"balance_account_id":"B1","money":1}],)"
    R"("detail":[{"goods_id":"G1","price":9,"quantity":1,)"
    R"("detail":[{"color_id":"RED","size_id":"M1","quantity":1}]}]}})";

// The refusal of each operation, as the permission checks word it.
const std::map<std::string, std::string, std::less<>>& VerbRefusals() {
    static const std::map<std::string, std::string, std::less<>> refusals = {
        {".add", "没有新增权限"},
        {".set", "没有修改权限"},
        {".del", "没有删除权限"},
        {".state", "没有审核权限"},
    };
    return refusals;
}

// Routes whose refusal is not their verb's.
const std::map<std::string, std::string, std::less<>>& OwnRefusals() {
    static const std::map<std::string, std::string, std::less<>> refusals = {
        // Switching a record on is its `state1` rule labelled 启用.
        {"/supplier.state", "没有启用权限"},
        {"/warehouse.state", "没有启用权限"},
        {"/user.state", "没有启用权限"},
        {"/perm_role.state", "没有启用权限"},
        // Processing an un-audit application is the `state0` rule labelled 反审核.
        {"/unaudit_apply.state", "没有反审核权限"},
        {"/sale_distribute.finish", "没有完成权限"},
        {"/company_sale_distribute.finish", "没有完成权限"},
        {"/saleorder.finish", "没有完成权限"},
        {"/order.finish", "没有完成权限"},
        {"/purchase.finish", "没有完成权限"},
        {"/sale_distribute.cancel", "没有作废权限"},
        {"/company_sale_distribute.cancel", "没有作废权限"},
        {"/sale_distribute.change_price", "没有超级审核权限"},
        {"/company_sale_distribute.change_price", "没有超级审核权限"},
        {"/customer_address.set", "没有修改权限"},
    };
    return refusals;
}

// Routes posted with a body of their own.
const std::map<std::string, std::string, std::less<>>& OwnBodies() {
    static const std::map<std::string, std::string, std::less<>> bodies = {
        {"/customer_address.set", R"({"id":"C1:==:1","fields":[],"data":{"address":"路"}})"},
    };
    return bodies;
}

// Routes not walked here, and why. "engine": the right is checked after the stored bill is read
// (what a set changes, the bill's shop or kind), so the family's engine test refuses it with real
// rows. "session": the operation needs a session and no rule.
const std::map<std::string, std::string, std::less<>>& NotWalked() {
    static const std::map<std::string, std::string, std::less<>> routes = {
        {"/warehouse_moveout.set", "engine: StockBillsTsql.EachWriteNeedsItsRight"},
        {"/warehouse_movein.set", "engine: StockBillsTsql.EachWriteNeedsItsRight"},
        {"/warehouse_moveout_cmd.set", "engine: StockBillsTsql.EachWriteNeedsItsRight"},
        {"/warehouse_pdstock.set", "engine: StockBillsTsql.EachWriteNeedsItsRight"},
        {"/shop_pdstock.set", "engine: StockBillsTsql.EachWriteNeedsItsRight"},
        {"/purchase_inbound.set", "engine: PurchaseBillsTsql.EachWriteNeedsItsRight"},
        {"/purchase_outbound_return.set", "engine: PurchaseBillsTsql.EachWriteNeedsItsRight"},
        {"/shop_purchase_inbound.set",
         "engine: ShopPurchaseBillsTsql.SavesRefuseMissingValuesUnknownNumbersAndOtherTypes"},
        {"/shop_purchase_outbound_return.set",
         "engine: ShopPurchaseBillsTsql.SavesRefuseMissingValuesUnknownNumbersAndOtherTypes"},
        {"/warehouse_balance.set", "engine: BalanceTsql.SavesAndRightsRefuse"},
        {"/shop_balance.set", "engine: BalanceTsql.SavesAndRightsRefuse"},
        {"/shop_retailsale.add", "engine: ShopRetailSaleTsql.EachWriteNeedsItsRight"},
        {"/shop_retailsale.set", "engine: ShopRetailSaleTsql.EachWriteNeedsItsRight"},
        {"/shop_retailsale.state", "engine: ShopRetailSaleTsql.EachWriteNeedsItsRight"},
        {"/shop_daybalance.set", "session"},
        {"/unaudit_apply.add", "engine: UnauditTsql.EachOperationNeedsItsRight"},
        {"/unaudit_apply.set", "engine: UnauditTsql.EachOperationNeedsItsRight"},
        // The attachment right (edit_att of the bill type's module) is the attachment service's.
        {"/billattachment.updateimages",
         "engine: BillAttachmentTest.RightsAndSettingsDecideWhetherAnythingHappens"},
        // A data right on the shop or warehouse, "没有店铺[…]的权限".
        {"/stock_adjust_goods.save", "engine: the stock adjustment case of BalanceTsql"},
        {"/saleorder.op.add", "session"},
        {"/saleorder.op.tosale", "session"},
        {"/saleorder.op.chrecycledate", "session"},
        {"/saleorder.op.updateaddress", "session"},
        {"/home_app.set", "session: the user's own home"},
        {"/home_app_card.set", "session: the user's own home"},
        {"/file.upload", "session"},
        {"/payable_check.create_file", "session"},
        {"/receivable_check.create_file", "session"},
        // The print counters count a print of any number and check no permission.
        {"/sale_outbound.print", "session"},
        {"/sale_distribute.print", "session"},
        {"/sale_inbound_return.print", "session"},
        {"/receipt.print", "session"},
        {"/payment.print", "session"},
        // Only the caller's own runs are dropped.
        {"/rpt_table.dispose", "session"},
    };
    return routes;
}

bool IsRead(const std::string& sql) {
    return sql.starts_with("select ") && sql.find(" into ") == std::string::npos;
}

// The statements that look a named record or a source bill up (a write stores the code they
// find): each kind's, as a database sees them.
std::set<std::string> LookUps() {
    testsupport::FakeDb probe;
    probe.On(".");
    using K = services::NamedKind;
    for (const K kind : {K::kCustomer, K::kSupplier, K::kWarehouse, K::kShop, K::kBrand, K::kCompany,
                         K::kGoods, K::kColor, K::kSizeGroup, K::kSalesman, K::kPayWay})
        services::FoundNamedCode(probe, {kind, "X1"});
    for (const services::BillKind& kind : services::BillKinds())
        services::FoundBillNumber(probe, kind, "X1");
    const std::vector<std::string> sql = probe.Sql();
    return {sql.begin(), sql.end()};
}

// The codes kBody names (every text under an id, a code or the sizes): a statement before the
// refusal that binds one reads the stored record or bill the body names, whatever words it reads
// it with.
void CollectCodes(const boost::json::value& v, bool code, std::set<std::string>& out) {
    if (v.is_string() && code) out.emplace(v.as_string());
    if (v.is_array())
        for (const boost::json::value& item : v.as_array())
            CollectCodes(item, code, out);
    if (v.is_object())
        for (const auto& [key, item] : v.as_object()) {
            const std::string_view k = key;
            CollectCodes(item,
                         k == "id" || k == "ids" || k.ends_with("_id") || k.ends_with("code") || k == "sizes",
                         out);
        }
}

const std::set<std::string>& BodyCodes() {
    static const std::set<std::string> codes = [] {
        std::set<std::string> out;
        CollectCodes(boost::json::parse(kBody), false, out);
        return out;
    }();
    return codes;
}

bool BindsABodyCode(const testsupport::FakeStatement& st) {
    for (const common::dbutil::Value& v : st.args)
        if (v.kind() == common::dbutil::Value::Kind::kText && BodyCodes().contains(v.text())) return true;
    return false;
}

class WriteRouteRightsTest : public testsupport::HandlerTest {};

TEST_F(WriteRouteRightsTest, EveryWriteRouteIsRefusedWithoutItsRightAndWritesNothing) {
    const std::set<std::string> look_ups = LookUps();
    LogIn("U2").DenyAll();
    size_t walked = 0;
    for (const auto& [path, route] : PostHandlers()) {
        if (!IsWrite(path) || NotWalked().contains(path)) continue;
        SCOPED_TRACE(path);
        std::string expected;
        if (const auto own = OwnRefusals().find(path); own != OwnRefusals().end()) {
            expected = own->second;
        } else {
            const auto verb = VerbRefusals().find(path.substr(path.rfind('.')));
            ASSERT_NE(verb, VerbRefusals().end()) << "a write route with no refusal declared";
            expected = verb->second;
        }
        const auto body = OwnBodies().find(path);
        db().ClearRecords();
        const auto reply =
            PostTo("/vantoq" + path, route, body != OwnBodies().end() ? body->second : std::string(kBody));
        EXPECT_EQ(reply.errmsg(), expected) << reply.body;
        EXPECT_TRUE(db().Events().empty());
        for (const testsupport::FakeStatement& st : db().Statements()) {
            EXPECT_TRUE(IsRead(st.sql)) << st.sql;
            EXPECT_FALSE(look_ups.contains(st.sql)) << "looked up before the right: " << st.sql;
            EXPECT_FALSE(BindsABodyCode(st)) << "read what the body names before the right: " << st.sql;
        }
        ++walked;
    }
    // A walk that finds (almost) no write route has lost the table, not passed it.
    EXPECT_GT(walked, 250u);
}

// The routes left out of the walk are served write routes: a removed or renamed route must leave
// the list too, so that the list never hides a route that the walk should take.
TEST_F(WriteRouteRightsTest, EveryRouteLeftOutIsAServedWriteRoute) {
    const auto table = PostHandlers();
    for (const auto& [path, why] : NotWalked()) {
        EXPECT_TRUE(table.contains(path)) << path;
        EXPECT_TRUE(IsWrite(path)) << path;
        EXPECT_TRUE(why.starts_with("engine") || why.starts_with("session")) << path;
    }
    for (const auto& [path, text] : OwnRefusals())
        EXPECT_TRUE(table.contains(path)) << path;
}

}  // namespace
}  // namespace httpsrv::vantoq::handler
