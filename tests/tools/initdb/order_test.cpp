#include "tools/initdb/order.h"

#include <iostream>
#include <set>

#include <gtest/gtest.h>

#include "tools/initdb/registry.h"

namespace tools::initdb {
namespace {

size_t CountObjects(const std::vector<Creator>& creators) {
    size_t n = 0;
    for (const auto& c : creators)
        n += c.objects.size();
    return n;
}

TEST(CreationOrder, HasTheFixedNumberOfCreatorsAndObjects) {
    // Five more than the ERP's own order: the target and indicator report procedures of the retail
    // reports, the customer and salesman profit procedures, which no other step creates, and the
    // procedure that turns the line reports' size rows over any size class. The seven line
    // reports' makers are created by their lists' creators, just before the lists.
    EXPECT_EQ(FuncCreationOrder().size(), 195u);
    EXPECT_EQ(CountObjects(FuncCreationOrder()), 207u);
    EXPECT_EQ(ViewCreationOrder().size(), 13u);
    EXPECT_EQ(CountObjects(ViewCreationOrder()), 15u);
    EXPECT_EQ(PatchOrder().size(), 19u);
}

TEST(CreationOrder, NamesEveryObjectAndCreatorOnce) {
    std::set<std::string> objects, creators;
    for (const auto* order : {&FuncCreationOrder(), &ViewCreationOrder()}) {
        for (const auto& c : *order) {
            EXPECT_TRUE(creators.insert(c.name).second) << c.name;
            for (const auto& o : c.objects)
                EXPECT_TRUE(objects.insert(o).second) << o;
        }
    }
    for (const auto& step : PatchOrder())
        EXPECT_TRUE(creators.insert(step).second) << step;
}

TEST(CreationOrder, KeepsTheOrderAtItsLandmarks) {
    const auto& f = FuncCreationOrder();
    EXPECT_EQ(f.front().objects, std::vector<std::string>{"p_user_list"});
    EXPECT_EQ(f[2].objects.front(), "f_get_customer_nonaccess_days");
    EXPECT_EQ(f[6].name, "CreatePCustomerReceivableMoney");
    EXPECT_EQ(f[6].objects, (std::vector<std::string>{"p_customer_receivable_money",
                                                      "p_customer_receivable_money_635820"}));
    EXPECT_EQ(f[52].objects.front(), "p_sale_outbound_list");
    EXPECT_EQ(f[90].name, "CreatePRptShopRetailsalesPerfList");
    EXPECT_EQ(f[90].objects.size(), 3u);
    EXPECT_EQ(f.back().objects.front(), "p_custom_dpprice_setting_list");

    const auto& v = ViewCreationOrder();
    EXPECT_EQ(v[5].objects.front(), "v_warehouse");
    EXPECT_EQ(v[8].objects.front(), "v_customer");
    EXPECT_EQ(v.back().objects.front(), "v_goods");

    EXPECT_EQ(PatchOrder().front(), "CreateAppPatch");
    EXPECT_EQ(PatchOrder()[2], "CreateMorvayBasePatch");
    EXPECT_EQ(PatchOrder()[10], "CreateVnCheckPatch");
    EXPECT_EQ(PatchOrder().back(), "CreateRenoticePatch");
}

TEST(CreatorName, CapitalisesEachUnderscoreWord) {
    struct Case {
        const char* object;
        const char* creator;
    };
    for (const Case& c : {Case{"p_user_list", "CreatePUserList"},
                          Case{"f_get_customer_nonaccess_days", "CreateFGetCustomerNonaccessDays"},
                          Case{"pkx_GetSupplyAccount", "CreatePkxGetSupplyAccount"},
                          Case{"p_rpt_wholeSales_analyse_list", "CreatePRptWholeSalesAnalyseList"},
                          Case{"p_goods_base_category2_list", "CreatePGoodsBaseCategory2List"},
                          Case{"v_goods", "CreateVGoods"}}) {
        EXPECT_EQ(CreatorName(c.object), c.creator) << c.object;
    }
}

// Not an assertion: how much of the creation order still waits for its text.
TEST(CreationOrder, EveryRegisteredStepIsInThePatchOrder) {
    // A step that the order does not name would never run.
    const std::set<std::string> order(PatchOrder().begin(), PatchOrder().end());
    for (const std::string& step : InstallerRegistry().StepNames())
        EXPECT_TRUE(order.contains(step)) << step;
}

// Not a check: how much of the creation order has its text so far, for the log.
TEST(CreationOrder, ReportsObjectsWithoutTextYet) {
    const Registry& registry = InstallerRegistry();
    size_t total = 0, missing = 0;
    for (const auto* order : {&FuncCreationOrder(), &ViewCreationOrder()}) {
        for (const auto& c : *order) {
            for (const auto& o : c.objects) {
                ++total;
                if (!registry.Find(o)) ++missing;
            }
        }
    }
    size_t missing_steps = 0;
    for (const auto& step : PatchOrder()) {
        if (!registry.FindStep(step)) ++missing_steps;
    }
    std::cout << "[ initdb ] objects of the creation order without a text yet: " << missing << " of " << total
              << "\n[ initdb ] patch steps not written yet: " << missing_steps << " of "
              << PatchOrder().size() << "\n";
    RecordProperty("objects_without_text", static_cast<int>(missing));
    RecordProperty("patch_steps_missing", static_cast<int>(missing_steps));
}

}  // namespace
}  // namespace tools::initdb
