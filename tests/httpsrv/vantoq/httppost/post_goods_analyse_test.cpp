/*
 * Checks which stock procedures the goods analysis sends, and in which parameter form, for each
 * combination of measure, item type, ERP version and end date setting. The fixture answers the
 * goods queries with one goods and gathers the procedure calls into one string to compare. A
 * second test checks that a bad data_type is refused before a work table appears in the SQL.
 */
#include "httpsrv/vantoq/httppost/post_goods_analyse.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost {
namespace {

using common::dbutil::Rows;

class GoodsAnalyseTest : public testsupport::HandlerTest {
protected:
    // The tests change the version for each case, so the override is cleared here whichever case
    // ran last.
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTest::TearDown();
    }
    // One goods with one size column; every other statement answers nothing.
    void AnswerGoods() {
        db().On("from DictSize group by").Return(Rows({{"count", "int"}}).Add(1));
        db().On("goods_code")
            .Return(Rows({{"goods_code", "varchar"}, {"goods_name", "varchar"}, {"size_class", "varchar"}})
                        .Add("G1", "g", "Z"));
        db().On("isnull\\(sum\\(quantity\\), 0\\)")
            .Return(Rows({{"quantity", "int"}, {"amount", "float"}}).Add(0, 0.0));
        // The catch-all comes after the specific patterns because it matches every statement,
        // including those they are meant to answer.
        db().On(".").Return(Rows({{"id", "varchar"}}));
    }
    // The stock procedure calls since statement `from`, in order.
    std::string Calls(size_t from) {
        std::string out;
        const auto all = db().Statements();
        // Only statements that begin with "exec p_" count, as rfind from position 0 can match at
        // the start alone. p_GetColDataFromSize is left out because it is not a stock call.
        for (size_t i = from; i < all.size(); ++i)
            if (const auto& st = all[i];
                st.sql.rfind("exec p_", 0) == 0 && st.sql.find("p_GetColDataFromSize") == std::string::npos)
                out += (out.empty() ? "" : " | ") + st.sql;
        return out;
    }
};

TEST_F(GoodsAnalyseTest, StockProcedureAndCallFormByMeasureAndGeneration) {
    struct Case {
        const char* body;
        const char* version;
        bool end_date;
        const char* want;
    };
    // Without item_type both the warehouse and the customer procedure run; 1 keeps the warehouse
    // one, 2 the customer one, and -1 neither. Absent stock_type recalculates, 1 asks for usable
    // stock, 2 calls the ForWay procedures and 3 calls nothing. Versions 820 and 635 pass
    // @Customer where the other passes @CustomerTable. @EndDate joins the recalculation when
    // configured, but not the usable stock calls.
    const Case cases[] = {
        {R"({"goods_id":"G1"})", "zavudodo", false,
         "exec p_ReCalcStockByWarehouse @Warehouse_No = ?, @WarehouseTable = ?, @Goods_No = ?, @DataTable = "
         "? | "
         "exec p_ReCalcStockByCustomer @Customer_ID = ?, @Goods_No = ?, @DataTable = ?, @CustomerTable = ?"},
        {R"({"goods_id":"G1","item_type":2})", "820", true,
         "exec p_ReCalcStockByCustomer @Customer_ID = ?, @Goods_No = ?, @DataTable = ?, @Customer = ?, "
         "@EndDate = ?"},
        {R"({"goods_id":"G1","item_type":2})", "635", false,
         "exec p_ReCalcStockByCustomer @Customer_ID = ?, @Goods_No = ?, @DataTable = ?, @Customer = ?"},
        {R"({"goods_id":"G1","stock_type":1})", "zavudodo", true,
         "exec p_GetUsableStock @WarehouseTable = ?, @Goods_No = ?, @DataTable = ?, @IsTotal = ? | "
         "exec p_GetUsableStockByCustomer @CustomerTable = ?, @Goods_No = ?, @DataTable = ?"},
        {R"({"goods_id":"G1","stock_type":2,"item_type":1})", "zavudodo", false,
         "exec p_ReCalcCurrentStockByWarehouseForWay @WarehouseTable = ?, @Goods_No = ?, @DataTable = ?, "
         "@IsTotal = ?"},
        {R"({"goods_id":"G1","stock_type":2,"item_type":2})", "zavudodo", false,
         "exec p_ReCalcCurrentStockByCustomerForWay @CustomerTable = ?, @Goods_No = ?, @DataTable = ?, "
         "@IsTotal = ?"},
        {R"({"goods_id":"G1","stock_type":3})", "zavudodo", false, ""},
        {R"({"goods_id":"G1","item_type":-1})", "zavudodo", false, ""},
    };
    LogIn("U1");
    AnswerGoods();
    for (const Case& c : cases) {
        // A new Config for each case keeps the end date flag of one from reaching the next.
        common::config::Config config;
        config.custom.recalc_stock_end_date_use_today = c.end_date;
        common::config::SetConfigForTest(config);
        common::dbutil::SetErpVersionForTest(c.version);
        // Records pile up over the whole loop, so the position before the post marks where this
        // case's statements begin.
        const size_t from = db().Count();
        // Success is expected even where no procedure is called.
        EXPECT_EQ(Post(OneGoodsStockV2Get, c.body).errcode(), 0) << c.body;
        EXPECT_EQ(Calls(from), c.want) << c.body << " " << c.version;
    }
}

TEST_F(GoodsAnalyseTest, DataTypeOutsideTheGrainsIsRefusedBeforeAnyWorkTable) {
    LogIn("U1").Admin();
    AnswerGoods();
    for (ReplyFunc handler : {OneGoodsStockV2Get, OneGoodsWholeSalesGet, OneGoodsPurchaseGet,
                              OneGoodsSalesGet, OneGoodsStockGet}) {
        EXPECT_EQ(Post(handler, R"({"goods_id":"G1","data_type":3})").body,
                  R"({"errcode":500,"errmsg":"无效的data_type参数","extra":null})");
        // The records are not cleared between handlers, so each pass also covers the handlers
        // before it.
        EXPECT_TRUE(db().All("##").empty());
    }
    // Keywords do not stand in for the missing goods_id.
    EXPECT_EQ(Post(OneGoodsSalesGet, R"({"keywords":"x"})").errcode(), 400);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
