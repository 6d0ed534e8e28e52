// The demo data set (tools/erpscale, its smallest size, as scripts/run-local.sh loads it) through
// the routes on the T-SQL engine: its figures agree wherever the server reads them. A customer
// return shows the same lines in its list, the bill and its print; a customer's statement closes
// at its own running debt; an audited bill carries the accounting rows the server's audit writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/dbutil/erp.h"
#include "common/dbutil/sql_script.h"
#include "httpsrv/vantoq/handler/all_post_routes.h"
#include "scale_data.h"
#include "services/customer_account.h"
#include "services/statement_pdf.h"
#include "services/stock_writer.h"
#include "support/handler_tsql_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace httpsrv::vantoq {
namespace {

using zucommon::util::Json;

class DemoDataTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!filled_) {
            filled_ = true;
            common::dbutil::RunSqlScript(Db(), erpscale::ScaleDataSql(erpscale::NamedSize("tiny"), "vantoq"));
            // Every right, as the demo operator of scripts/run-local.sh has.
            Db().Exec("update " + App("ztuser") + " set isadmin = 1 where id = ?",
                      std::string(erpscale::kScaleUser));
            Db().Exec("delete from dbo.RightBrand where UserNo = ?", std::string(erpscale::kScaleUser));
            Db().Exec("insert into dbo.RightBrand (UserNo, Brand) values (?, N'全部')",
                      std::string(erpscale::kScaleUser));
        }
        LogIn(erpscale::kScaleUser);
    }
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

public:
    static Answer Call(const std::string& path, const std::string& body) {
        return PostRoute(testsupport::AllPostRoutes().at(path), body, "", "/vantoq" + path);
    }
    static double Num(const Json& v) { return v.is_null() ? 0 : v.to_number<double>(); }

protected:
    // The accounting rows of a bill as text: direction, customer, price type, goods lines.
    static std::string AccountingOf(const std::string& module, const std::string& bill) {
        std::string out;
        for (const auto& row : Db().Query(
                 "select a.AccountingType, a.RegistrationID, isnull(a.PriceType, '-') PriceType, l.Goods_No, "
                 "l.Price, l.Quantity, l.Amount from dbo.Accounting a join dbo.AccountingList l on "
                 "l.AccountingID = a.AccountingID where a.ModuleID = ? and a.BillID = ? order by l.Goods_No",
                 module, bill)) {
            for (const char* column :
                 {"AccountingType", "RegistrationID", "PriceType", "Goods_No", "Price", "Quantity", "Amount"})
                out += row.Text(column) + " ";
            out += "; ";
        }
        return out;
    }

    static inline bool filled_ = false;
};

// Pieces and amount of a bill, as one place shows them.
struct Figures {
    double quantity = 0;
    double amount = 0;
    bool operator==(const Figures&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Figures& f) {
    return os << f.quantity << " pieces, " << f.amount;
}

// The demo's returns in the list, each with its bill and its print, under the ERP generation set.
void ExpectReturnsShowTheirLinesAlike() {
    const auto list =
        DemoDataTsql::Call("/sale_inbound_return.list", R"({"limit":100,"filter":{"date_type":"all"}})");
    ASSERT_EQ(list.errcode(), 0) << list.body;
    const auto& rows = list.data().as_array();
    ASSERT_EQ(rows.size(), 8u) << list.body;
    for (const Json& row : rows) {
        const std::string id(row.at("id").as_string());
        SCOPED_TRACE(id);
        const Figures listed{DemoDataTsql::Num(row.at("quantity")), DemoDataTsql::Num(row.at("amount"))};
        EXPECT_GT(listed.quantity, 0);

        const auto got = DemoDataTsql::Call("/sale_inbound_return.get", R"({"id":")" + id + R"("})");
        ASSERT_EQ(got.errcode(), 0) << got.body;
        Figures bill;
        for (const Json& line : got.data().at("detail").as_array()) {
            double pieces = 0;
            for (const Json& cell : line.at("detail").as_array())
                pieces += DemoDataTsql::Num(cell.at("quantity"));
            bill.quantity += pieces;
            bill.amount += pieces * DemoDataTsql::Num(line.at("price"));
        }
        EXPECT_EQ(bill, listed);

        const auto printed =
            DemoDataTsql::Call("/sale_inbound_return.print_data", R"({"id":")" + id + R"("})");
        ASSERT_EQ(printed.errcode(), 0) << printed.body;
        const Figures print{DemoDataTsql::Num(printed.data().at("q")),
                            DemoDataTsql::Num(printed.data().at("a"))};
        EXPECT_EQ(print, listed);
        EXPECT_GT(DemoDataTsql::Num(printed.data().at("n")), 0);
    }
    // The audited return on the statement below, as the statement prints it (-40, -5023).
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [](const Json& row) { return row.at("id").as_string() == "ZOC0000002"; });
    ASSERT_NE(it, rows.end());
    EXPECT_EQ((Figures{DemoDataTsql::Num(it->at("quantity")), DemoDataTsql::Num(it->at("amount"))}),
              (Figures{40, 5023}));
}

// The statement of customer ZT0000005, written into `folder` (served as http://h).
void ExpectTheStatementClosesAtItsRunningDebt(const std::string& folder) {
    const auto file =
        DemoDataTsql::Call("/receivable_check.create_file", R"({"filter":{"customer_id":"ZT0000005"}})");
    ASSERT_EQ(file.errcode(), 0) << file.body;
    const std::string url(file.data().at("http_web_url").as_string());
    const auto pdf = testsupport::RunProgram(
        "/usr/bin/pdftotext", {"-layout", folder + url.substr(std::string("http://h").size()), "-"}, folder);
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    const std::string& text = pdf.out;

    // The balances under their titles, the last of them the closing debt.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("期末欠款\\s*\\n([^\\n]*)"))) << text;
    std::vector<double> balances;
    std::istringstream numbers(m[1].str());
    for (double v; numbers >> v;)
        balances.push_back(v);
    ASSERT_EQ(balances.size(), 6u) << text;
    // Each bill row ends in the running debt after it.
    const std::regex bill_row(
        "\\n\\s*\\d+\\s+\\S+\\s+\\d{4}-\\d\\d-\\d\\d\\s+\\S+\\s+-?[\\d.]+\\s+-?[\\d.]+\\s+(-?[\\d.]+)");
    std::vector<double> running;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), bill_row); it != std::sregex_iterator();
         ++it)
        running.push_back(std::stod((*it)[1].str()));
    ASSERT_EQ(running.size(), 3u) << text;  // two sales and a return
    EXPECT_EQ(balances[5], running.back()) << text;
    EXPECT_EQ(balances[5], 4223) << text;
    EXPECT_TRUE(
        std::regex_search(text, std::regex("销售退货\\s+2025-12-31\\s+ZOC0000002\\s+-40\\s+-5023\\s")))
        << text;
}

TEST_F(DemoDataTsql, EveryReturnShowsTheSameLinesInTheListTheBillAndItsPrint) {
    testsupport::TempFolder dir;
    testsupport::ScopedWorkingFolder cwd(dir.path());
    dir.Write("templates/vantoq/sale_inbound_return.print_data.json",
              R"({"q":{{.bill_quantity}},"a":{{.bill_amount}},"n":{{.__detail_length}}})");
    // The generation that reads the lines as received (the default), the one between and the one
    // that keeps them in the return's own tables.
    for (const char* version : {"", "820", "635"}) {
        SCOPED_TRACE(std::string("ERP ") + version);
        if (*version != '\0') common::dbutil::SetErpVersionForTest(version);
        ExpectReturnsShowTheirLinesAlike();
    }
}

TEST_F(DemoDataTsql, ACustomersStatementClosesAtItsRunningDebt) {
    constexpr const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "fonts-wqy-microhei is not installed";
    testsupport::TempFolder dir;
    std::filesystem::create_directories(dir.File("fonts"));
    std::filesystem::copy_file(kFont, dir.File("fonts/pdffont.ttf"));
    services::SetStatementFolderForTest(dir.path());
    Configure([](common::config::Config& c) { c.httpServer.baseuri = "http://h"; });
    for (const char* version : {"", "820", "635"}) {
        SCOPED_TRACE(std::string("ERP ") + version);
        if (*version != '\0') common::dbutil::SetErpVersionForTest(version);
        ExpectTheStatementClosesAtItsRunningDebt(dir.path());
    }
    services::SetStatementFolderForTest(std::nullopt);
    common::dbutil::SetErpVersionForTest(std::nullopt);

    // Every wholesale customer's receivable is what its account rows add up to.
    for (const auto& row : Db().Query(
             "select c.Customer_ID id, isnull(sum(v.balance), 0) running from dbo.Customer c left join "
             "dbo.vCustomerAccount v on v.Customer_ID = c.Customer_ID where c.Customer_ID like 'Z%' and "
             "c.Mathod = N'批发' group by c.Customer_ID"))
        EXPECT_EQ(services::GetCustomerReceivableMoney(Db(), row.Text("id"), ""), row.Double("running"))
            << row.Text("id");
}

// The demo's audited bills carry the time an audit through the server stamps: the bill, its
// print and the list show it alike; a bill left unaudited shows none.
TEST_F(DemoDataTsql, AnAuditedBillShowsItsAuditTimeInTheBillThePrintAndTheList) {
    testsupport::TempFolder dir;
    testsupport::ScopedWorkingFolder cwd(dir.path());
    for (const char* kind : {"sale_outbound", "sale_distribute", "sale_inbound_return"})
        dir.Write(std::string("templates/vantoq/") + kind + ".print_data.json", R"({"t":"{{.audit_time}}"})");
    const struct {
        const char* kind;
        const char* audited;
        const char* open;
    } kinds[] = {{"sale_outbound", "ZD0000002", "ZD0000001"},
                 {"sale_distribute", "ZOB0000002", "ZOB0000001"},
                 {"sale_inbound_return", "ZOC0000002", "ZOC0000001"}};
    const auto text = [](const Json& v) { return v.is_string() ? std::string(v.as_string()) : std::string(); };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const std::string path = std::string("/") + k.kind;
        const auto list = Call(path + ".list", R"({"limit":1000,"filter":{"date_type":"all"}})");
        ASSERT_EQ(list.errcode(), 0) << list.body;
        std::map<std::string, std::string> listed;
        for (const Json& row : list.data().as_array())
            listed[std::string(row.at("id").as_string())] = text(row.at("audit_time"));
        for (const char* id : {k.audited, k.open}) {
            SCOPED_TRACE(id);
            const auto got = Call(path + ".get", R"({"id":")" + std::string(id) + R"("})");
            ASSERT_EQ(got.errcode(), 0) << got.body;
            const auto printed = Call(path + ".print_data", R"({"id":")" + std::string(id) + R"("})");
            ASSERT_EQ(printed.errcode(), 0) << printed.body;
            const std::string bill = text(got.data().at("audit_time"));
            const std::string print = text(printed.data().at("t"));
            ASSERT_TRUE(listed.contains(id)) << list.body;
            if (id == k.open) {
                EXPECT_EQ(bill + listed[id], "");
                EXPECT_EQ(print.find_first_of("0123456789"), std::string::npos) << print;
                continue;
            }
            // The same moment in each: its day and its time of day, not midnight.
            ASSERT_GE(bill.size(), 16u) << got.body;
            EXPECT_EQ(print.substr(0, 16), bill.substr(0, 16)) << printed.body;
            EXPECT_EQ(listed[id].substr(0, 16), bill.substr(0, 16)) << list.body;
            EXPECT_NE(bill.substr(11, 5), "00:00") << bill;
        }
    }
}

TEST_F(DemoDataTsql, AnAuditedBillCarriesTheAccountingRowsOfTheServersAudit) {
    for (const auto& [module, bill] : std::map<std::string, std::string>{
             {"Delivery", "ZD0000002"}, {"Sorting", "ZOB0000002"}, {"Pureceipt", "ZOC0000002"}}) {
        SCOPED_TRACE(module + " " + bill);
        const std::string loaded = AccountingOf(module, bill);
        EXPECT_NE(loaded, "");
        services::WriteAccountingData(Db(), module, bill);
        EXPECT_EQ(AccountingOf(module, bill), loaded);
    }
    // A bill left unaudited has none.
    EXPECT_EQ(AccountingOf("Delivery", "ZD0000001"), "");
}

}  // namespace
}  // namespace httpsrv::vantoq
