/*
 * Runs the two print-setting reads on a FakeDb, which answers statements by pattern, and compares
 * the JSON they give. The list hands on the columns its select returns, while the single read
 * fills a fixed record, so its keys stand in record order whatever columns the row has.
 */
#include "services/print_setting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/names.h"
#include "support/fake_db.h"
#include "zucommon/util/json_writer.h"

namespace services {
namespace {

using common::dbutil::Rows;
using testsupport::FakeDb;
using zucommon::util::ToJson;

class PrintSettingTest : public testing::Test {
protected:
    void SetUp() override { common::dbutil::SetAppSchemaForTest("app"); }
    void TearDown() override { common::dbutil::SetAppSchemaForTest(std::nullopt); }
    FakeDb db;
};

TEST_F(PrintSettingTest, ListsEveryRowInOrder) {
    db.On(R"(^select \* from app\.print_setting order by order_index$)")
        .Return(Rows({{"id", "varchar"}, {"page_size", "int"}, {"include_goods", "bit"}})
                    .Add("sale_outbound", 58, true)
                    .Add("receipt", 80, false));
    // Keys come out sorted, not in the order of the select: include_goods stands before page_size.
    EXPECT_EQ(ToJson(PrintSettingRows(db)),
              R"([{"id":"sale_outbound","include_goods":true,"page_size":58},)"
              R"({"id":"receipt","include_goods":false,"page_size":80}])");
}

TEST_F(PrintSettingTest, OneRowHasTheRecordsKeysAndAMissingOneItsEmptyValues) {
    db.On(R"("print_setting" WHERE id = \?)")
        .WithArgs({"order"})
        .Return(Rows({{"id", "varchar"}, {"name", "varchar"}, {"page_size", "int"}, {"printer_cmd", "varchar"}})
                    .Add("order", "订单", 80, "tsc"));
    // Answers an id other than "order", whose rule above asks for that argument: columns but no
    // row, the case of a missing id.
    db.On(R"("print_setting" WHERE id = \?)").Return(Rows({{"id", "varchar"}}));
    const std::string found = ToJson(PrintSettingObject(db, "order"));
    // The row has no exec_after_saved and no print_times, so both keys are there with their empty
    // values.
    EXPECT_THAT(found, testing::StartsWith(R"({"id":"order","name":"订单","exec_after_saved":"","print_times":0,)"
                                           R"("page_size":80,"print_type":0,"printer_cmd":"tsc",)"));
    EXPECT_THAT(found, testing::EndsWith(R"("walk_paper":0})"));
    EXPECT_THAT(ToJson(PrintSettingObject(db, "nothing")), testing::StartsWith(R"({"id":"","name":"",)"));
}

}  // namespace
}  // namespace services
