/*
 * Compares the prices a client sends for a customer with those the database works out, and returns
 * the lines that differ. The posted lines go into a temporary work table, whose price column is
 * filled in steps: last and lowest outbound prices where switched on, then a default source for
 * lines still without one. Equal lines are deleted, and the rest become the reply rows and part of
 * a log line. The work table steps share one transaction, which is committed last.
 */
#include "httpsrv/vantoq/httppost/goods/post_check_prices.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "services/customer_account.h"
#include "services/dpprice_rules.h"
#include "services/goods_price.h"
#include "services/last_price.h"
#include "services/local_time.h"
#include "services/option_setting.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::goods {

namespace {

using common::dbutil::Param;
using common::dbutil::Value;
using zucommon::util::Error;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// The goods column a price name reads where the goods table is the source of default prices.
std::string GoodsColumn(const std::string& name) {
    // These names differ from the columns of dbo.Goods, for example whole_price reads MaiPrice; a
    // name not listed is taken as the column itself.
    if (name == "unit_price") return "UnitPrice";
    if (name == "purchase_price") return "WholeSalePrice";
    if (name == "whole_price") return "MaiPrice";
    return name;
}

// One line per check in logs/checkprice_<app_id>_<date>.log beside the program.
void WriteCheckLog(const checkCustomerPricesListReq& in, const JsonArray& rows) {
    const std::string path = zucommon::util::GetExeAbsolutePath("logs/checkprice_" + in.AppID + "_" +
                                                                services::LocalDateText(std::chrono::system_clock::now()) + ".log");
    // The app id becomes part of the file name, so one with a separator or a NUL is refused before
    // open. No system call has failed here, hence the explicit EINVAL.
    if (in.AppID.find_first_of("/\\") != std::string::npos || in.AppID.find('\0') != std::string::npos)
        throw Error(zucommon::util::OsErrorText("open", path, EINVAL));
    JsonObject line;
    line["app_id"] = in.AppID;
    line["customer_id"] = in.CustomerID;
    line["id"] = in.BillID;
    line["price_type"] = in.PriceType;
    JsonArray prices;
    for (const JsonObject& p : in.Prices) prices.push_back(p);
    line["prices"] = std::move(prices);
    line["resData"] = rows;
    line["time"] = services::LocalRfc3339Text(std::chrono::system_clock::now());
    const std::string text = zucommon::util::ToJson(line) + "\r\n";
    // O_APPEND puts each write at the end of the file, so parallel requests do not overwrite each
    // other's lines. O_CREAT makes the file but not the logs directory; without that directory the
    // whole check fails.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (fd < 0) throw Error(zucommon::util::OsErrorText("open", path, errno));
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Kept before close, which may change errno.
    const int err = errno;
    ::close(fd);
    if (!written) throw Error(zucommon::util::OsErrorText("write", path, err));
}

JsonObject Column(std::string_view field, std::string_view title, std::string_view width_key, int width) {
    JsonObject c;
    c["field"] = field;
    c["title"] = title;
    c[width_key] = width;
    return c;
}

}  // namespace

void BindRecord(const zucommon::util::Json& value, checkCustomerPricesListReq& out) {
    zucommon::model::RecordReader r(value, "checkCustomerPricesListReq");
    r.Text("AppID", "app_id", out.AppID, zucommon::model::Need::kRequired);
    // Optional because it goes only into the log; the comparison does not use it.
    r.Text("BillID", "bill_id", out.BillID);
    r.Text("CustomerID", "customer_id", out.CustomerID, zucommon::model::Need::kRequired);
    r.Text("PriceType", "price_type", out.PriceType, zucommon::model::Need::kRequired);
    r.Objects("Prices", "prices", out.Prices, zucommon::model::Need::kRequired);
    r.Finish();
}

Reply CheckCustomerPricesList(Request& r) {
    const auto in = r.Bind<checkCustomerPricesListReq>();
    if (in.Prices.empty()) return Reply::Ok();
    r.AdmitSession(httpbase::DoCheckSession(r.Http()));

    std::string name = services::GoodsGetPriceFieldByMode(in.PriceType);
    if (name.empty()) name = services::GoodsGetDefaultPriceField(in.AppID);
    auto& db = r.Db();
    auto tx = db.Begin();
    // A ## table on SQL Server is visible to other sessions, so its name is generated rather than
    // fixed.
    const std::string work = common::dbutil::SQLNewTableName("##");
    tx->Exec("create table " + work +
             " (goods_no varchar(100), reqprice decimal(18, 2), price decimal(18, 2), srcbill varchar(100), "
             "srccustomer varchar(100))");
    for (const JsonObject& p : in.Prices) {
        Value price;
        if (const zucommon::util::Json* sent = p.if_contains("price"); !zucommon::util::IsAbsent(sent))
            price = common::dbutil::Decimal{zucommon::util::ClientMoney("price", sent)};
        tx->Exec("insert into " + work + " (goods_no, reqprice) values (?, ?)",
                 zucommon::util::ClientText("goods_id", p.if_contains("goods_id")), price);
    }
    // Column name for the batch price table; the else branch replaces it through GoodsColumn. So
    // unit_price is DpPrice there and UnitPrice in dbo.Goods.
    std::string column = name == "whole_price" ? "MaiPrice" : name;
    std::string source = "dbo.Goods";
    std::string price_table;
    if (services::IsSaleGroupKind(in.AppID)) {
        price_table = common::dbutil::SQLNewTableName("##");
        // Must follow the inserts, since the procedure is handed the work table's name, and
        // precede the final update, which reads price_table.
        tx->Call("dbo.p_GetPriceByBatch", {common::dbutil::In("Customer_ID", in.CustomerID), common::dbutil::In("GoodsTable", work),
                                           common::dbutil::In("DataTable", price_table)});
        if (name == "unit_price") column = "DpPrice";
        source = price_table;
        const auto& custom = common::config::ReadConfig().custom;
        if (!services::IsSanke(in.CustomerID) &&
            (custom.use_last_outprice || services::GetOptionSettingContentBool(*tx, in.AppID + "_use_last_outprice"))) {
            const std::string last = services::MorvayLastOutboundPriceTable(*tx, in.CustomerID, work);
            // Grouped to one row per goods, as an update joined to several matches would take an
            // unspecified one of them.
            tx->Exec("update w set price = t.price, srcbill = t.bill_id, srccustomer = rtrim(t.customer_id) from " + work +
                     " w join (select goods_id, min(price) price, max(bill_id) bill_id, max(customer_id) customer_id "
                     "from " + last + " group by goods_id) t on t.goods_id = w.goods_no");
            common::dbutil::DropWorkTable(*tx, last);
        }
        // Runs after the last-price step and overwrites it: with a last price of 15.00 and a
        // lowest posted one of 12.00, the line ends at 12.00.
        if (services::GetOptionSettingContentBool(*tx, in.AppID + "_use_min_outprice"))
            tx->Exec("update w set price = m.price from " + work +
                         " w join (select g.Goods_No, min(g.UnitPrice) price from dbo.Delivery a join dbo.DeliveryGoods "
                         "g on g.DeliveryID = a.DeliveryID where a.Posted = 1 and a.Type in (1, 2) and a.Customer_ID = ? "
                         "group by g.Goods_No) m on m.Goods_No = w.goods_no",
                     in.CustomerID);
    } else {
        column = GoodsColumn(name);
    }
    // Fills only the gaps, a price of 0 counting as none, so other prices set above are kept.
    // After the else branch every line is still null here and reads dbo.Goods.
    tx->Exec("update w set price = s." + common::dbutil::QuoteIdent(column) + " from " + work + " w join " + source +
             " s on s.Goods_No = w.goods_no where w.price is null or w.price = 0");
    // 12.50 against 12.50 is dropped, 12.50 against 12.00 stays. Null never compares equal in SQL,
    // so a goods found in no source is still reported.
    tx->Exec("delete from " + work + " where reqprice = price");
    const auto rows = common::dbutil::SQLRows2JsonArray(
        tx->Query("select goods_no, reqprice, price calcprice, srcbill, srccustomer from " + work));
    common::dbutil::DropWorkTable(*tx, work);
    if (!price_table.empty()) common::dbutil::DropWorkTable(*tx, price_table);
    JsonObject extra;
    if (!rows.empty()) {
        extra["title"] = kCheckPricesTitle;
        JsonArray columns;
        JsonObject code = Column("goods_no", "货号", "minimumWidth", 60);
        code["cwmode"] = "lastColumnFill";
        columns.push_back(std::move(code));
        columns.push_back(Column("reqprice", "当前价格", "fixedWidth", 80));
        columns.push_back(Column("calcprice", "计算价格", "fixedWidth", 80));
        columns.push_back(Column("srcbill", "最后单号", "fixedWidth", 110));
        columns.push_back(Column("srccustomer", "客户编号", "fixedWidth", 90));
        extra["columns"] = std::move(columns);
    }
    // Logged even when nothing differs, and before the commit, so a failed write throws and leaves
    // the transaction uncommitted.
    WriteCheckLog(in, rows);
    tx->Commit();
    return Reply::Ok(rows, extra);
}

}  // namespace httpsrv::vantoq::httppost::goods
