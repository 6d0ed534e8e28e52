// Print data of a distribution bill: its header, the goods lines in the form of the print type,
// totals and debts, rendered through the "sale_distribute" print setting and template.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/record.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "dbmodel/settings.h"
#include "httpsrv/vantoq/httppost/post_sale_distribute.h"
#include "httpsrv/vantoq/httppost/post_sale_outbound.h"
#include "services/customer_account.h"
#include "services/price_payway.h"
#include "services/print_data.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = ::common::dbutil;
using ::common::dbutil::Session;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

constexpr std::string_view kPrintSettingId = "sale_distribute";

double Number(const JsonObject& o, std::string_view key) {
    const auto it = o.find(key);
    if (it == o.end()) return 0;
    if (it->value().is_double()) return it->value().get_double();
    if (it->value().is_int64()) return static_cast<double>(it->value().get_int64());
    if (it->value().is_uint64()) return static_cast<double>(it->value().get_uint64());
    return 0;
}

// Money in cents, so that sums and differences are exact.
long long Cents(double v) {
    return std::llround(v * 100);
}
double FromCents(long long c) {
    return static_cast<double>(c) / 100;
}

std::string HeaderSql() {
    const bool abbrev = ::common::config::ReadConfig().custom.customer_abbrev_as_name;
    const std::string audit = dbutil::IsVersion635() ? "a.PostedDate" : "a.PostedTime";
    return "select a.SortingID id, a.SortingID code, a.Warehouse_No warehouse_id, w.name warehouse_name, "
           "w.company_id, w.province warehouse_province, w.city warehouse_city, w.district warehouse_district, "
           "w.address warehouse_address, w.mobile warehouse_mobile, w.tel warehouse_tel, rtrim(a.Customer_ID) "
           "customer_id, rtrim(a.Customer_ID) customer_code, " +
           std::string(abbrev ? "c.abbrev" : "c.name") +
           " customer_name, c.is_self_shop, c.province customer_province, c.city customer_city, c.district "
           "customer_district, c.address customer_address, c.mobile customer_mobile, "
           "convert(varchar(10), a.Sorting_Date, 120) bill_date, a.Input_Date created_at, "
           "cast(isnull(a.Posted, 0) as int) state, rtrim(a.Operator) cuser_id, u.UserName cuser_name, "
           "a.Saleman salesman_id, a.Saleman salesman_name, " +
           audit +
           " audit_time, s.balance_account_id, s.balance_account_id balance_account_name, " +
           dbutil::FullFuncName("f_get_sale_distribute_received_money") + "(a.SortingID) received_money, " +
           dbutil::FullFuncName("f_get_sale_distribute_change_money") +
           "(a.SortingID) change_money, replace(a.Remark, char(10), ' ') remark, a.FreightMode freight_mode_name "
           "from Sorting a left join " +
           dbutil::FullTableName("v_warehouse") + " w on w.id = a.Warehouse_No left join " +
           dbutil::FullTableName("v_customer") + " c on c.id = a.Customer_ID left join " +
           dbutil::FullTableName("sale_distribute") +
           " s on s.id = a.SortingID left join [Right] u on u.UserNo = a.Operator where a.SortingID = ?";
}

// Print type 1: one row per goods line.
void GoodsLines(Session& db, const std::string& id, const std::string& f, bool non_group, JsonObject& data) {
    const auto rows = dbutil::BaseSQLRows2JsonArray(db.Query(
        "select rtrim(b.Goods_No) id, b.Goods_No code, g.Goods_Name name, b.UnitPrice price, b.Quantity quantity, "
        "b.UnitPrice * b.Quantity amount, g." + f + " unit_price, g." + f +
            " * b.Quantity unit_amount from SortingGoods b left join Goods g on g.Goods_No = b.Goods_No where "
            "b.SortingID = ? order by b.SortingGoodsID",
        id));
    data["__detail_length"] = static_cast<int64_t>(rows.size());
    data["detail"] = services::CommonPrintDataGetDetail(rows, non_group).value;
    data["bill_goods_count"] = static_cast<int64_t>(rows.size());
}

// Print type 2: goods and colour, the sizes summed.
void GoodsColorLines(Session& db, const std::string& id, const std::string& f, int n, bool non_group,
                     JsonObject& data) {
    const std::string s = dbutil::GetSizeFieldsAddTextWithIsNull(n, "c.", "+");
    const auto rows = dbutil::BaseSQLRows2JsonArray(db.Query(
        "select rtrim(b.Goods_No) id, b.Goods_No code, g.Goods_Name name, b.UnitPrice price, g." + f +
            " unit_price, rtrim(c.ColorID) color_id, isnull(clr.color, '') color_name, sum(" + s +
            ") quantity, sum((" + s + ") * b.UnitPrice) amount, sum((" + s + ") * g." + f +
            ") unit_amount from SortingGoods b left join Goods g on g.Goods_No = b.Goods_No inner join "
            "SortingDetail c with (nolock) on c.SortingGoodsID = b.SortingGoodsID left join vgoodscolor clr on "
            "clr.goods_no = b.Goods_No and clr.ColorID = c.ColorID where b.SortingID = ? group by b.Goods_No, "
            "g.Goods_Name, b.UnitPrice, g." + f + ", c.ColorID, clr.color order by b.Goods_No, c.ColorID",
        id));
    data["__detail_length"] = static_cast<int64_t>(rows.size());
    const auto detail = services::CommonPrintDataGetDetail(rows, non_group);
    data["detail"] = detail.value;
    data["bill_goods_count"] = detail.count;
}

int FieldNumber(std::string_view field) {
    int k = 0;
    for (size_t i = 1; i < field.size(); ++i)
        if (field[i] >= '0' && field[i] <= '9') k = k * 10 + (field[i] - '0');
    return k;
}

// Print type 3: one row per goods line and colour with a column per size, and the size names of
// every size class of the bill.
void SizeColumnLines(Session& db, const std::string& id, const std::string& f, int n, JsonObject& data) {
    const auto sizes = db.Query(
        "select rtrim(d.Size_Class) size_class, d.[size], d.FieldName from DictSize d where d.Size_Class in "
        "(select g.Size_Class from SortingGoods b inner join Goods g on g.Goods_No = b.Goods_No where "
        "b.SortingID = ?) order by d.Size_Class",
        id);
    std::vector<std::string> classes;
    std::map<std::string, std::vector<std::pair<int, std::string>>> by_class;
    for (const auto row : sizes) {
        const std::string cls = row.Text("size_class");
        if (!by_class.contains(cls)) classes.push_back(cls);
        by_class[cls].emplace_back(FieldNumber(row.Text("FieldName")), row.Text("size"));
    }
    size_t widest = 0;
    for (auto& [cls, list] : by_class) {
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        widest = std::max(widest, list.size());
    }
    JsonArray header;
    for (const std::string& cls : classes) {
        JsonArray names;
        for (const auto& [k, name] : by_class[cls])
            names.emplace_back(name);
        while (names.size() < widest)
            names.emplace_back("");
        header.push_back(std::move(names));
    }
    data["sizes"] = std::move(header);
    data["sizes_last_index"] = static_cast<int64_t>(classes.size()) - 1;

    const std::string s = dbutil::GetSizeFieldsAddTextWithIsNull(n, "c.", "+");
    const auto rows = dbutil::BaseSQLRows2JsonArray(db.Query(
        "select rtrim(b.Goods_No) code, rtrim(g.Goods_Name) name, b.UnitPrice price, g." + f +
            " unit_price, rtrim(c.ColorID) color_id, isnull(clr.color, '') color_name, " +
            dbutil::GetSizeFieldsJoinText(n, "c.", false, false, "") + ", " + s + " quantity, (" + s +
            ") * b.UnitPrice amount, (" + s + ") * g." + f +
            " unit_amount from SortingGoods b with (nolock) inner join SortingDetail c with (nolock) on "
            "c.SortingGoodsID = b.SortingGoodsID left join Goods g with (nolock) on g.Goods_No = b.Goods_No left "
            "join vgoodscolor clr on clr.goods_no = b.Goods_No and clr.ColorID = c.ColorID where b.SortingID = ?",
        id));
    data["__detail_length"] = static_cast<int64_t>(rows.size());
    data["detail"] = rows;
}

// Any other print type: one row per goods line, colour and size, through the ERP's size-cell
// procedure.
void SizeRowLines(Session& db, const std::string& id, const std::string& f, bool non_group, JsonObject& data) {
    auto tx = db.Begin();
    const std::string rows_table = dbutil::SQLNewTableName("##");
    const std::string cols_table = dbutil::SQLNewTableName("##");
    tx->Exec("select rtrim(b.Goods_No) goods_no, b.UnitPrice price, g." + f +
                 " unit_price, isnull(clr.color, '') color_name, c.*, isnull(b.Explain, '') remark into " +
                 rows_table +
                 " from SortingGoods b with (nolock) inner join SortingDetail c with (nolock) on c.SortingGoodsID "
                 "= b.SortingGoodsID left join Goods g with (nolock) on g.Goods_No = b.Goods_No left join "
                 "vgoodscolor clr on clr.goods_no = b.Goods_No and clr.ColorID = c.ColorID where b.SortingID = ?",
             id);
    tx->Exec("exec p_GetColDataFromSize @RowTable = ? , @ColTable = ?", rows_table, cols_table);
    try {
        tx->Exec("drop table " + rows_table);
    } catch (const Error&) {
    }
    const auto rows = dbutil::BaseSQLRows2JsonArray(tx->Query(
        "select rtrim(a.goods_no) id, rtrim(a.goods_no) code, g.Goods_Name name, a.price, rtrim(a.ColorID) "
        "color_id, a.color_name, a.[size] size_id, a.[size] size_name, a.quantity, a.price * a.quantity amount, "
        "a.unit_price, a.unit_price * a.quantity unit_amount from " +
        cols_table + " a left join Goods g with (nolock) on g.Goods_No = a.goods_no order by a.SortingGoodsID, "
                     "a.goods_no"));
    try {
        tx->Exec("drop table " + cols_table);
    } catch (const Error&) {
    }
    tx->Commit();
    data["__detail_length"] = static_cast<int64_t>(rows.size());
    const auto detail = services::CommonPrintDataGetDetail(rows, non_group);
    data["detail"] = detail.value;
    data["bill_goods_count"] = detail.count;
}

}  // namespace

Reply SaleDistributePrintData(Request& r) {
    const auto in = r.Bind<zucommon::model::PrintData>();
    auto& db = r.Db();
    dbmodel::PrintSetting setting;
    dbutil::First(db, setting, "id = ?", kPrintSettingId);
    services::ApplyPrintRequest(setting, in);
    const int64_t type = setting.print_type;
    if ((type == 3 || type == 4) && setting.printer_cmd == "tsc") throw Error(std::string(kTscNoSizeColumns));

    const auto header = dbutil::BaseSQLRows2JsonArray(db.Query(HeaderSql(), in.ID));
    if (header.empty() || !header[0].is_object()) throw Error(std::string(kBillNotFound));
    JsonObject data = header[0].as_object();
    const auto id_it = data.find("id");
    if (id_it == data.end() || !id_it->value().is_string() || id_it->value().as_string() != in.ID)
        throw Error(std::string(kBillNotFound));
    const std::string customer(data["customer_id"].is_string() ? data["customer_id"].as_string().c_str() : "");
    const bool self_shop = Number(data, "is_self_shop") == 1 ||
                           (data["is_self_shop"].is_string() && data["is_self_shop"].as_string() == "1");
    data["receivable_money"] = self_shop ? 0.0 : services::GetCustomerReceivableMoney(db, customer, "");

    const std::string f = services::GetGoodsUnitPriceFieldBase(db, customer, "BalancePriceType");
    if (f.empty()) throw Error("客户[" + customer + "]不存在");
    const int n = dbutil::GetSizeCount(db);
    switch (type) {
        case 1:
            GoodsLines(db, in.ID, f, in.NonGroup, data);
            break;
        case 2:
            GoodsColorLines(db, in.ID, f, n, in.NonGroup, data);
            break;
        case 3:
            SizeColumnLines(db, in.ID, f, n, data);
            break;
        case 4:
            services::FillPrintData4(db, in.ID, data, f, "UnitPrice", "SortingGoods", "SortingDetail", "SortingID",
                                     "SortingGoodsID");
            break;
        default:
            SizeRowLines(db, in.ID, f, in.NonGroup, data);
    }

    const auto totals = db.Query("select isnull(sum(b.Quantity), 0) int1, isnull(sum(b.UnitPrice * b.Quantity), 0) "
                                 "float1, isnull(sum(g." + f +
                                     " * b.Quantity), 0) float2 from SortingGoods b left join Goods g on g.Goods_No = "
                                     "b.Goods_No where b.SortingID = ?",
                                 in.ID);
    const double amount = totals.empty() ? 0 : totals[0].Double("float1");
    data["bill_quantity"] = totals.empty() ? 0 : totals[0].Int("int1");
    data["bill_amount"] = amount;
    data["bill_unit_amount"] = totals.empty() ? 0 : totals[0].Double("float2");

    const long long bill_debt = self_shop ? 0
                                          : Cents(amount) - Cents(Number(data, "received_money")) -
                                                Cents(Number(data, "change_money"));
    data["bill_debt"] = FromCents(bill_debt);
    data["total_debt"] = 0;
    data["last_debt"] = 0;
    if (!self_shop) {
        const bool is_company = in.Extra.contains("isCompany") && in.Extra.at("isCompany").is_bool() &&
                                in.Extra.at("isCompany").as_bool();
        if (is_company) {
            const std::string company(data["company_id"].is_string() ? data["company_id"].as_string().c_str() : "");
            const JsonObject account = services::GetCompanyCustomerAccount(db, company, customer);
            const double end = Number(account, "end_amount");
            data["total_debt"] = end;
            data["receivable_money"] = end;
        } else if (!dbutil::IsVersion635() && !dbutil::IsVersion820()) {
            const std::string audit(data["audit_time"].is_string() ? data["audit_time"].as_string().c_str() : "");
            const double last =
                services::GetCustomerLastDebt(db, customer, audit, static_cast<int64_t>(Number(data, "state")));
            data["last_debt"] = last;
            const double total = FromCents(Cents(last) + bill_debt);
            data["total_debt"] = total;
            data["receivable_money"] = total;
        } else {
            const double total = Number(data, "receivable_money");
            data["total_debt"] = total;
            data["last_debt"] = FromCents(Cents(total) - bill_debt);
        }
    }
    data["state_text"] = Number(data, "state") == 1 ? "" : "未审核";
    return Reply::Ok(services::CommonPrintData(db, kPrintSettingId, data, in));
}

}  // namespace httpsrv::vantoq::httppost
