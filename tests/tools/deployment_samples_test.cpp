// The deployment samples of config/ that scripts/run-local.sh lays out: every print template
// renders JSON for a bill with fields and for one without, and every UI-configuration sample is
// read as the server reads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json.hpp>
#include <filesystem>
#include <string>

#include "httpsrv/srvbase/tpl_file.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "zucommon/util/json.h"

namespace {

namespace fs = std::filesystem;
namespace srvbase = httpsrv::srvbase;
using zucommon::util::Json;

// Feeds the sample files in the source tree's config folder to the srvbase functions that render
// templates and load UI configurations, and checks the results. The first test renders each print
// template twice, with a filled bill and with an empty object, and decodes the output as JSON. The
// second sets the UI configuration folder, then loads samples by bare file name, so the folder
// must be set before the first load.
const fs::path kConfig = fs::path(VANTOQ_SOURCE_DIR) / "config";

TEST(DeploymentSamples, EveryPrintTemplateRendersJsonWithAndWithoutFields) {
    // The customer name holds real double quotes once parsed, so a template that prints it
    // unescaped yields text that does not decode. The two detail rows give the detail_count of 2
    // expected below.
    const Json bill = boost::json::parse(
        R"({"id":"D1","code":"D1","customer_name":"一号\"客户\"","amount":12.5,"state":1,"__title":"出货单",)"
        R"("print_time":"2024-03-01 10:00:00","detail":[{"id":"G1"},{"id":"G2"}],"__tails":["a"]})");
    int count = 0;
    for (const auto& entry : fs::directory_iterator(kConfig / "templates/vantoq")) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        ++count;
        const Json full = srvbase::DecodeTemplateJson(srvbase::ExecuteTplBase(path, bill), path);
        EXPECT_EQ(full.at("detail_count").as_int64(), 2);
        EXPECT_EQ(full.at("header").at("id").as_string(), "D1");
        EXPECT_EQ(full.at("title").as_string(), "出货单");
        // With no keys at all, a template must still write detail_count as 0 and the header code
        // as an empty string; a missing key or a null makes at() or as_string() throw, which fails
        // the test.
        const Json empty = srvbase::DecodeTemplateJson(srvbase::ExecuteTplBase(path, zucommon::util::JsonObject{}), path);
        EXPECT_EQ(empty.at("detail_count").as_int64(), 0);
        EXPECT_EQ(empty.at("header").at("code").as_string(), "");
    }
    // Counts every directory entry, not only templates, so adding or removing a file there means
    // changing this number.
    EXPECT_EQ(count, 27);  // one per print kind
}

TEST(DeploymentSamples, EveryUIConfigurationSampleReadsAsTheServerReadsIt) {
    srvbase::SetUIConfigFolder((kConfig / "uiconfig").string());
    for (const char* report : {"rpt_order.json", "rpt_pfsalesdetail_goods.json", "rpt_pfsalessum_customer.json",
                               "rpt_pfsalessum_goods.json", "rpt_sale_distribute_track.json"}) {
        SCOPED_TRACE(report);
        srvbase::UIConfig defaults;
        // One made-up column, so the size check below shows that loading a sample neither drops
        // nor adds definitions.
        defaults.fields["x"] = {};
        const srvbase::UIConfig read = srvbase::LoadUIConfig(report, defaults);
        EXPECT_FALSE(read.outfields.empty());
        EXPECT_FALSE(read.sumfields.empty());
        EXPECT_EQ(read.fields.size(), 1u);  // the built-in column definitions stay
        // A column that is summed must also be among the output columns.
        for (const auto& [id, label] : read.sumfields)
            EXPECT_NE(std::find(read.outfields.begin(), read.outfields.end(), id), read.outfields.end()) << id;
    }
    const auto trend = srvbase::LoadUIConfigMap("retailsale_trend.json");
    for (const char* chart : {"day_amount_trend", "day_qty_trend", "day_amount_trend_vip", "day_qty_trend_vip",
                              "month_amount_trend", "month_qty_trend", "month_amount_trend_vip",
                              "month_qty_trend_vip"})
        EXPECT_TRUE(trend.at("chartConfig").at(chart).is_object()) << chart;
    // The bank passed in must come back as the value of the first item.
    const Json bank = srvbase::GetUIConfigJsonData(
        "supplier.bank.ui.json", boost::json::parse(R"({"supply_no":"V1","bank":"工行","attachments":[]})"));
    EXPECT_EQ(bank.at("supply_no").as_string(), "V1");
    EXPECT_EQ(bank.at("items").at(0).at("value").as_string(), "工行");
    EXPECT_FALSE(srvbase::GetUIConfigChartColors().empty());
    srvbase::SetUIConfigFolder("");
}

}  // namespace
