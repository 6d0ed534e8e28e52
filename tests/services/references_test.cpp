#include "services/references.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "common/dbutil/text_util.h"
#include "services/bill_kind.h"

namespace services {
namespace {

// The tables whose rows are bills: every bill kind's header, lines and size rows (its staging
// copies too), and the stock ledgers the audits post.
std::set<std::string> BillTables() {
    std::set<std::string> out{"stock", "stockdetail", "cstock", "cstockdetail"};
    for (const BillKind& kind : BillKinds()) {
        out.insert(common::dbutil::ToLowerAscii(kind.header_table));
        for (const LineTables* lines : {&kind.lines, &kind.staging})
            if (!lines->empty()) {
                out.insert(common::dbutil::ToLowerAscii(lines->goods_table));
                out.insert(common::dbutil::ToLowerAscii(lines->detail_table));
            }
    }
    return out;
}

// A bill shows what it names (its get, list and print), so no row of a bill table may leave the
// record to the next one of its code: each refuses the delete. A row of a bill table given another
// rule fails here with its name.
TEST(References, EveryColumnOfABillThatNamesARecordRefusesItsDelete) {
    const std::set<std::string> bills = BillTables();
    int checked = 0;
    for (const Reference& r : References()) {
        if (r.NamesBill() || !bills.contains(common::dbutil::ToLowerAscii(r.table))) continue;
        ++checked;
        EXPECT_EQ(OnDeleteName(r.on_delete), "refuses") << r.table << "." << r.column << ": " << r.reason;
    }
    EXPECT_GT(checked, 50);
}

// Each row says once what a delete does to it, with why; source rows name their bill kinds.
TEST(References, EveryRowHasOneRuleAndItsReason) {
    std::set<std::tuple<int, std::string, std::string, std::string, std::string>> seen;
    for (const Reference& r : References()) {
        // The row's condition as data: its SQL names the application schema, which needs a setting.
        const std::string where = std::string(r.where.column) + "=" + std::string(r.where.value) + " " +
                                  std::string(r.where.pending) + (r.where.done ? " set" : "");
        const std::string at = std::string(r.table) + "." + std::string(r.column) + " " + where;
        EXPECT_FALSE(r.reason.empty()) << at;
        EXPECT_FALSE(r.table.empty()) << at;
        const int kind = r.NamesBill() ? -1 : static_cast<int>(r.kind);
        EXPECT_TRUE(seen.emplace(kind, common::dbutil::ToLowerAscii(std::string(r.table)),
                                 common::dbutil::ToLowerAscii(std::string(r.column)),
                                 std::string(r.naming_kind) + "|" + std::string(r.source_kind), where)
                        .second)
            << at << " has two rows";
        // A number outside the bill headers names bills of one kind; one that refuses shows the
        // naming row in the in-use text.
        if (r.NamesBill() && !r.IsSource()) {
            EXPECT_FALSE(GetBillKind(r.source_kind).name.empty()) << at;
            if (r.Refuses()) EXPECT_FALSE(r.naming_key.empty() || r.naming_title.empty()) << at;
        }
        if (r.IsSource()) {
            EXPECT_EQ(OnDeleteName(r.on_delete), "refuses") << at;
            EXPECT_EQ(GetBillKind(r.naming_kind).header_table, r.table) << at;
            EXPECT_FALSE(GetBillKind(r.source_kind).name.empty()) << at;
        }
        if (r.held_only) EXPECT_EQ(OnDeleteName(r.on_delete), "refuses") << at;
    }
}

}  // namespace
}  // namespace services
