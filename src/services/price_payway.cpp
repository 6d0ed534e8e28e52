/*
 * Answers small questions about prices, pay ways and required fields from the ERP tables.
 * GetGoodsUnitPriceFieldBase turns a customer's price type into a column name, which
 * GetGoodsUnitPriceFieldByBatchForV rewrites for goods rows. The pay way and report column lists
 * go through FirstColumn, which flattens a result into strings. MorvayValidateRequiredFields holds
 * a request against the stored settings and throws at the first gap. No state is kept between
 * calls.
 */
#include "services/price_payway.h"

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/text.h"

namespace services {
namespace {

using common::dbutil::Session;
using common::dbutil::Value;

// Reads by position, so the column alias in the query does not matter. A NULL cell becomes an
// empty string, which keeps one entry per row.
std::vector<std::string> FirstColumn(const common::dbutil::Rows& rows) {
    std::vector<std::string> out;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto cell = rows.At(i, 0);
        out.emplace_back(cell ? *cell : std::string_view());
    }
    return out;
}

// A missing key and a JSON null both give empty text and so count as not filled in. A number or
// boolean gives its JSON text, so 0 and false count as filled in.
std::string ValueText(const zucommon::util::JsonObject& data, std::string_view key) {
    const auto* v = data.if_contains(key);
    if (!v || v->is_null()) return {};
    if (v->is_string()) return std::string(v->get_string());
    return zucommon::util::ToJson(*v);
}

}  // namespace

std::string GetGoodsUnitPriceFieldBase(Session& db, std::string_view customer_id, std::string_view column) {
    // A column name cannot be passed as a query parameter and is joined into the SQL below, so
    // just these two literals may get through.
    if (column != "BalancePriceType" && column != "DpPriceType")
        throw zucommon::util::Error("无效的价格类型字段: " + std::string(column));
    const auto rows =
        db.Query("select top 1 " + std::string(column) + " price_type from Customer where Customer_ID = ?",
                 customer_id);
    if (rows.empty()) return {};
    const std::string type = rows[0].Text("price_type");
    // Starts at 2: "吊牌价" and "吊牌价1" match nothing here and end as "UnitPrice".
    for (int i = 2; i <= 12; ++i) {
        if (type == "吊牌价" + std::to_string(i)) return "DpPrice" + std::to_string(i);
    }
    return "UnitPrice";
}

std::string GetGoodsUnitPriceFieldByBatchForV(Session& db, std::string_view customer_id) {
    const std::string field = GetGoodsUnitPriceFieldBase(db, customer_id, "BalancePriceType");
    // Cuts the 7 letters of "DpPrice": "DpPrice12" leaves "12" and gives "unit_price12". The empty
    // result for an unknown customer falls through to "unit_price".
    if (field.starts_with("DpPrice")) return "unit_price" + field.substr(7);
    return "unit_price";
}

std::vector<std::string> GetPaywayList(Session& db) {
    return FirstColumn(
        db.Query("select distinct rtrim(Payway) payway from DictPayway where Payway is not null"));
}

// The union removes duplicates within and across both tables, so no distinct is needed.
std::vector<std::string> GetFactPaywayList(Session& db) {
    return FirstColumn(db.Query(
        "select ltrim(rtrim(payment)) payway from Payment where ltrim(rtrim(isnull(payment, ''))) <> '' "
        "union select ltrim(rtrim(item)) payway from Charges where ltrim(rtrim(isnull(item, ''))) <> ''"));
}

// Lowers ASCII letters and leaves Chinese text as it is: "POS" gives "_m_pos_m_".
std::string PaywayColumnName(std::string_view payway) {
    return common::dbutil::ToLowerAscii("_m_" + std::string(payway) + "_m_");
}

// A bare underscore in LIKE matches any character; the brackets make it a literal one.
std::vector<std::string> GetFactVertFieldListFromRpt(Session& db, std::string_view table) {
    return FirstColumn(common::dbutil::QueryTableColumns(
        db, table, "select distinct lower(name) name from @columns where name like '[_]m[_]%[_]m[_]'"));
}

void MorvayValidateRequiredFields(Session& db, std::string_view module_id,
                                  const std::vector<std::string>& fields,
                                  const std::map<std::string, std::string, std::less<>>& key_of_field,
                                  const zucommon::util::JsonObject& data) {
    if (fields.empty() || !common::dbutil::IsVersionMq()) return;
    std::string sql =
        "select lower(FieldName) fieldname, Message message from ValidateSetting where ModuleID = ? and "
        "IsValidate = 1 and FieldName in (";
    std::vector<Value> args{Value(module_id)};
    for (size_t i = 0; i < fields.size(); ++i) {
        sql += i == 0 ? "?" : ", ?";
        args.emplace_back(fields[i]);
    }
    sql += ")";
    // The query has no order by, so when several required fields are empty the database's row
    // order decides which one is reported.
    for (const auto row : db.Query(sql, std::move(args))) {
        const vrStruct setting{row.Text("fieldname"), row.Text("message")};
        const auto key = key_of_field.find(setting.FieldName);
        if (key == key_of_field.end()) continue;
        if (!zucommon::util::TrimBlanks(ValueText(data, key->second)).empty()) continue;
        throw zucommon::util::Error(setting.Message.empty() ? "必须填写" + key->second : setting.Message);
    }
}

}  // namespace services
