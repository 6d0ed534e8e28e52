// Two walks of the route table on the T-SQL engine over the generator's small data set, each
// printing what it sent and what failed:
// - every list and report run anew while DictSize holds a size class longer than the bill tables'
//   size columns (the ERP lets a site make one; the API does not): each must answer its envelope,
//   never a database failure;
// - every delete of a code that names nothing: a bill's answers the kind's refusal (a client must
//   learn that the bill it meant is not there), any other record's or entry's success with nothing
//   deleted (a client that deletes twice must not see an error).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/size_columns.h"
#include "httpsrv/vantoq/handler/all_post_routes.h"
#include "httpsrv/vantoq/handler/double_send_walks.h"
#include "scale_data.h"
#include "support/scale_data_fixture.h"
#include "zucommon/model/bind.h"

namespace httpsrv::vantoq {
namespace {

using zucommon::model::MemberKind;
using zucommon::model::TracedMember;

// A reply that shows a statement failed where no check foresaw it.
bool IsDatabaseFailure(const std::string& body) {
    for (std::string_view text : {"数据库访问失败", "does not exist", "Invalid column", "syntax error"})
        if (body.find(text) != std::string::npos) return true;
    return false;
}

bool IsRead(std::string_view path) {
    return path.ends_with(".list") || (path.starts_with("/rpt_") && !path.ends_with(".del") &&
                                       !path.ends_with(".add") && !path.ends_with(".set"));
}

// The bill families, whose unknown ids are refused; the company routes of a kind, and the sale
// order's of the order, share its handler.
bool IsBillDelete(std::string_view path) {
    std::string_view family = testsupport::FamilyOf(path);
    if (family.starts_with("company_")) family.remove_prefix(8);
    if (family == "saleorder") family = "order";
    if (family == "companyreceipt") family = "receipt";
    if (family == "companyreceivable_fee") family = "receivable_fee";
    return std::find(std::begin(testsupport::kBillWalkFamilies), std::end(testsupport::kBillWalkFamilies),
                     family) != std::end(testsupport::kBillWalkFamilies);
}

class ErpShapeWalksTsql : public testsupport::ScaleDataTsqlTest {
protected:
    void SetUp() override {
        ScaleDataTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!filled_) FillScaleData();
        filled_ = true;
        LogIn(erpscale::kScaleUser);
    }

    // The route's members as its records read them, found by binding an empty body.
    static std::vector<TracedMember> MembersOf(const std::string& path) {
        zucommon::model::BindTrace trace;
        PostRoute(testsupport::AllPostRoutes().at(path), "{}", "", "/vantoq" + path);
        return trace.members();
    }

    static inline bool filled_ = false;
};

TEST_F(ErpShapeWalksTsql, EveryListAndReportRunsOverASizeClassLongerThanTheBillTables) {
    // Thirteen sizes, one more than the size-detail tables of the stand-in ERP hold.
    for (int k = 1; k <= 13; ++k)
        Db().Exec(
            "insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values ('L13', ?, ?, ?)",
            "L" + std::to_string(k), common::dbutil::SizeField(k), k);
    std::vector<std::string> routes;
    for (const auto& [path, route] : testsupport::AllPostRoutes())
        if (IsRead(path)) routes.push_back(path);
    std::sort(routes.begin(), routes.end());

    std::vector<std::string> failures;
    size_t answered = 0;
    for (const std::string& path : routes) {
        const auto reply =
            PostRoute(testsupport::AllPostRoutes().at(path),
                      R"({"rpttag":"","reset":true,"offset":0,"limit":5,"filter":{}})", "", "/vantoq" + path);
        if (reply.envelope.contains("errcode")) ++answered;
        if (!reply.envelope.contains("errcode") || IsDatabaseFailure(reply.body))
            failures.push_back(path + ": " + reply.body.substr(0, 300));
    }
    std::printf("size-class walk: %zu lists and reports, %zu envelopes, %zu failures\n", routes.size(),
                answered, failures.size());
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

TEST_F(ErpShapeWalksTsql, EveryDeleteOfACodeThatNamesNothingAnswersAsItsRuleSays) {
    std::vector<std::string> routes;
    for (const auto& [path, route] : testsupport::AllPostRoutes())
        if (path.ends_with(".del")) routes.push_back(path);
    std::sort(routes.begin(), routes.end());

    std::vector<std::string> failures;
    size_t bills = 0, records = 0;
    for (const std::string& path : routes) {
        std::string body = "{";
        for (const TracedMember& m : MembersOf(path)) {
            body += (body.size() > 1 ? ",\"" : "\"") + m.key + "\":";
            if (m.kind == MemberKind::kNumber)
                body += "987654321";
            else if (m.kind == MemberKind::kTexts || m.kind == MemberKind::kValues)
                body += R"(["NOSUCH0001"])";
            else if (m.kind == MemberKind::kBool)
                body += "false";
            else if (m.kind == MemberKind::kObject || m.kind == MemberKind::kAny)
                body += "{}";
            else
                body += R"("NOSUCH0001")";
        }
        if (body == "{") body += R"("id":"NOSUCH0001")";
        body += "}";
        const auto reply = PostRoute(testsupport::AllPostRoutes().at(path), body, "", "/vantoq" + path);
        const bool refuses = IsBillDelete(path);
        ++(refuses ? bills : records);
        if (!reply.envelope.contains("errcode") || IsDatabaseFailure(reply.body))
            failures.push_back(path + ": no clear answer: " + reply.body.substr(0, 300));
        else if (refuses && reply.errcode() == 0)
            failures.push_back(path + ": success for a code that names nothing | body " + body);
        else if (!refuses && reply.errcode() != 0)
            failures.push_back(path + ": refused: " + reply.body.substr(0, 300) + " | body " + body);
    }
    std::printf("delete walk: %zu deletes (%zu of bills, %zu of records), %zu failures\n", routes.size(),
                bills, records, failures.size());
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

}  // namespace
}  // namespace httpsrv::vantoq
