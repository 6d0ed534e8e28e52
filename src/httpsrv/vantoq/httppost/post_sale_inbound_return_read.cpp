// The read and the print data of a customer return receipt.

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "httpsrv/vantoq/httppost/post_sale_inbound_return.h"
#include "services/bill_attachment.h"
#include "services/customer_account.h"
#include "services/customer_return.h"
#include "services/option_setting.h"
#include "services/pay_lines.h"
#include "services/price_payway.h"
#include "services/print_data.h"
#include "services/print_setting.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"
#include "zucommon/util/uuid.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

constexpr std::string_view kBillNotFound = "单据信息不存在";

std::string Trim(std::string_view s) { return std::string(zucommon::util::TrimBlanks(s)); }

const Json& Member(const JsonObject& o, std::string_view key) {
    static const Json null;
    const Json* v = o.if_contains(key);
    return v != nullptr ? *v : null;
}

// Money in cents: the debts are sums and differences of two-decimal amounts, kept exact.
int64_t Cents(const Json& v) {
    const auto d = zucommon::util::TryCastFloat64(v);
    return d ? std::llround(*d * 100) : 0;
}
int64_t Cents(double d) { return std::llround(d * 100); }
double Money(int64_t cents) { return static_cast<double>(cents) / 100; }

// The goods lines the ERP generation keeps: PuReceiptGoods on 635, the staging tables otherwise.
struct Lines {
    std::string goods, detail, key;
};
Lines LinesOfVersion() {
    if (dbutil::IsVersion635()) return {"PuReceiptGoods", "PuReceiptDetail", "PuReceiptGoodsID"};
    return {"PuReceiptSSGoods", "PuReceiptSSDetail", "PuReceiptSSGoodsID"};
}

std::string TempName() { return "##" + zucommon::util::NewUUID(true); }

void DropQuietly(dbutil::Session& db, const std::string& table) {
    try {
        db.Exec("drop table " + table);
    } catch (const Error&) {
        // a work table that is gone already is what we want
    }
}

// The bill's colour x size rows by size: one row per detail row and size of the goods' class, with
// the line key, goods, prices, colour and the size's name and quantity.
JsonArray SizeRows(dbutil::Session& tx, std::string_view bill_id, const Lines& l, const std::string& unit_price) {
    const std::string rows = TempName(), cols = TempName();
    tx.Exec("select rtrim(g.Goods_No) goods_no,g.BalancePrice price," + unit_price +
                " unit_price,isnull(g.Explain,'') remark,isnull(c.color,'') color_name,gd.Size_Class size_group_id,d.* "
                "into " +
                rows + " from " + l.goods + " g with(nolock) inner join " + l.detail + " d with(nolock) on d." + l.key +
                "=g." + l.key + " inner join Goods gd with(nolock) on gd.Goods_No=g.Goods_No left join vgoodscolor c on "
                "c.goods_no=g.Goods_No and c.colorid=d.ColorID where g.PuReceiptID=?",
            bill_id);
    tx.Exec("exec p_GetColDataFromSize @RowTable = ?, @ColTable = ?", rows, cols);
    DropQuietly(tx, rows);
    const auto out = dbutil::BaseSQLRows2JsonArray(tx.Query(
        "select a.*,isnull(cast(substring(s.FieldName,2,10) as int),0) size_ordidx from " + cols +
        " a left join DictSize s on s.Size_Class=a.size_group_id and s.[size]=a.[size] order by a." + l.key +
        ",a.color_name,size_ordidx"));
    DropQuietly(tx, cols);
    return out;
}

}  // namespace

Reply SaleInboundReturnGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const std::string id = Trim(in.ID);
    const bool out_all = zucommon::util::CastBool(Member(in.Extra, "out_all"));
    const bool company = zucommon::util::CastBool(Member(in.Extra, "isCompany"));
    auto& db = r.Db();
    const bool old_erp = dbutil::IsVersion635();
    const bool abbrev = common::config::ReadConfig().custom.customer_abbrev_as_name;
    const std::string fn = dbutil::AppSchemaName() + ".f_get_sale_inbound_return_";
    const auto head = dbutil::BaseSQLRows2JsonArray(db.Query(
        "select a.PuReceiptID id,a.PuReceiptID code,a.Manual_ID manual_code,a.Warehouse_No warehouse_id,"
        "w.Warehouse_Na warehouse_name,w.Company_ID company_id,a.Customer_ID customer_id,a.Customer_ID customer_code," +
            std::string(abbrev ? "c.abbrev" : "c.Customer_Na") +
            " customer_name,case when c.Mathod in (N'自营',N'专柜') then 1 else 0 end is_self_shop,"
            "convert(varchar(10),a.Receipt_Date,120) bill_date,a.Input_Date created_at,cast(a.Posted as int) state,"
            "a.Operator cuser_id,u.UserName cuser_name,a.Saleman salesman_id,a.Saleman salesman_name,"
            "o.balance_account_id,o.balance_account_id balance_account_name," +
            fn + "paid_money(a.PuReceiptID) paid_money," + fn + "change_money(a.PuReceiptID) change_money," + fn +
            "express_money(a.PuReceiptID) express_money,a.Remark remark,rtrim(a.DealereturnID) return_id,"
            "rtrim(a.DealereturnID) return_code,a.ReturnMode return_mode_id,a.ReturnMode return_mode_name,"
            "a.PriceType outbound_mode," +
            std::string(old_erp ? "a.PostedDate" : "a.PostedTime") + " audit_time,o.pay_datas from PuReceipt a "
            "left join Warehouse w on w.Warehouse_No=a.Warehouse_No left join Customer c on c.Customer_ID=a.Customer_ID "
            "left join " + dbutil::FullTableName("sale_inbound_return") + " o on o.id=a.PuReceiptID "
            "left join [Right] u on u.UserNo=a.Operator where a.PuReceiptID=?",
        id));
    if (head.empty() || zucommon::util::CastString(Member(head[0].as_object(), "id")).empty())
        throw Error(std::string(kBillNotFound));
    JsonObject bill = head[0].as_object();
    const Lines l = LinesOfVersion();
    const int64_t state = zucommon::util::TryCastInt64(Member(bill, "state")).value_or(0);
    const std::string customer = zucommon::util::CastString(Member(bill, "customer_id"));
    const std::string company_id = zucommon::util::CastString(Member(bill, "company_id"));
    const std::string price_field = services::GetGoodsUnitPriceFieldByBatchForV(db, customer);

    // Payments: the posted refunds of an audited bill, else what the bill was saved with.
    const std::string stored_pay = zucommon::util::CastString(Member(bill, "pay_datas"));
    bill.erase("pay_datas");
    if (state == 1) {
        bill["pay_datas"] = services::BillPayDatas(db, services::kPureceiptPayRows, id, true);
    } else {
        boost::system::error_code ec;
        Json pay = stored_pay.empty() ? Json() : boost::json::parse(stored_pay, ec);
        bill["pay_datas"] = (!ec && pay.is_array()) ? pay : Json();
    }

    // Goods lines: each line with the cells of its own detail rows.
    {
        auto tx = db.Begin();
        const std::string unit = price_field.empty() ? "cast(null as decimal(18,2))"
                                                     : "v." + dbutil::QuoteIdent(price_field);
        const JsonArray cells = SizeRows(*tx, id, l, "g.BalancePrice");
        const auto goods = dbutil::BaseSQLRows2JsonArray(tx->Query(
            "select g." + l.key + " line_key,rtrim(g.Goods_No) id,rtrim(g.Goods_No) code,v.name," + unit +
                " unit_price,g.BalancePrice price,isnull(g.Explain,'') remark,v.avatar_url,gd.Size_Class size_group_id "
                "from " + l.goods + " g with(nolock) inner join Goods gd with(nolock) on gd.Goods_No=g.Goods_No left "
                "join " + dbutil::FullTableName("v_goods") + " v on v.id=g.Goods_No where g.PuReceiptID=? order by g." +
                l.key,
            id));
        JsonArray detail;
        std::vector<std::string> classes;
        std::string key_name = l.key;
        for (char& ch : key_name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (const Json& gj : goods) {
            JsonObject line = gj.as_object();
            const std::string key = zucommon::util::CastString(Member(line, "line_key"));
            JsonArray rows;
            for (const Json& cj : cells) {
                const JsonObject& c = cj.as_object();
                if (zucommon::util::CastString(Member(c, key_name)) != key) continue;
                JsonObject cell;
                cell["color_id"] = Trim(zucommon::util::CastString(Member(c, "colorid")));
                cell["color_name"] = Member(c, "color_name");
                cell["size_id"] = Member(c, "size");
                cell["size_name"] = Member(c, "size");
                cell["quantity"] = Member(c, "quantity");
                cell["size_ordidx"] = Member(c, "size_ordidx");
                rows.push_back(std::move(cell));
            }
            line.erase("line_key");
            line["detail"] = std::move(rows);
            const std::string cls = zucommon::util::CastString(Member(line, "size_group_id"));
            if (std::find(classes.begin(), classes.end(), cls) == classes.end()) classes.push_back(cls);
            detail.push_back(std::move(line));
        }
        bill["size_count"] = dbutil::GetSizeCount(*tx);
        JsonArray sizes;
        for (const std::string& cls : classes) {
            JsonArray names;
            for (const auto& row : tx->Query("select [size] from DictSize where Size_Class=? order by "
                                             "isnull(cast(substring(FieldName,2,10) as int),0)",
                                             cls))
                names.push_back(Json(row.Text("size")));
            JsonObject e;
            e["id"] = cls;
            e["sizes"] = std::move(names);
            sizes.push_back(std::move(e));
        }
        bill["sizes"] = std::move(sizes);
        bill["detail"] = std::move(detail);
        tx->Rollback();
    }

    if (out_all) {
        const auto sums = db.Query("select isnull(sum(Quantity),0) q,isnull(sum(BalancePrice*Quantity),0) a from " +
                                       l.goods + " where PuReceiptID=?",
                                   id);
        const int64_t quantity = sums.empty() ? 0 : sums[0].Int("q");
        const int64_t amount = sums.empty() ? 0 : Cents(sums[0].Double("a"));
        const int64_t debt = amount - Cents(Member(bill, "paid_money")) - Cents(Member(bill, "change_money"));
        bill["bill_quantity"] = quantity;
        bill["bill_amount"] = Money(amount);
        bill["bill_debt"] = Money(debt);
        bill["bill_money"] = Money(amount + Cents(Member(bill, "express_money")));
        if (company) {
            const JsonObject account = services::GetCompanyCustomerAccount(db, company_id, customer);
            const double end = Money(Cents(Member(account, "end_amount")));
            bill["total_debt"] = end;
            bill["receivable_money"] = end;
        } else if (!dbutil::IsVersion635() && !dbutil::IsVersion820()) {
            const int64_t last = Cents(services::GetCustomerLastDebt(
                db, customer, zucommon::util::CastString(Member(bill, "audit_time")), state));
            bill["last_debt"] = Money(last);
            bill["total_debt"] = Money(last - debt);
        } else {
            const int64_t money = Cents(services::GetCustomerReceivableMoney(db, customer, ""));
            bill["last_debt"] = Money(debt + money);
            bill["total_debt"] = Money(money);
        }
        bill["state_text"] = state == 1 ? "" : "未审核";
        bill["extra_infos"] = JsonArray();
    }
    bill["attachments"] = services::GetBillAttachments(db, services::kReturnPrintType, id);
    return Reply::Ok(bill);
}

namespace {

// The shortest plain decimal text that reads back as `v` ("1234.5", "100").
std::string PlainNumber(double v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

std::string SizeSum(int n, std::string_view prefix) {
    std::string sum = "(";
    for (int k = 1; k <= n; ++k)
        sum += (k > 1 ? "+" : "") + std::string("isnull(") + std::string(prefix) + "S" + std::to_string(k) + ",0)";
    return sum + ")";
}

// The goods lines of one print type; `sign` is "1" or "-1", `f` the goods' price column as SQL.
void PrintLines(dbutil::Session& db, const std::string& id, JsonObject& data, int64_t type, const Lines& l,
                const std::string& sign, const std::string& field, bool non_group, int n) {
    const std::string f = "b." + dbutil::QuoteIdent(field);
    const std::string from = " from " + l.goods + " g with(nolock) left join Goods b on b.Goods_No=g.Goods_No";
    const std::string with_cells = from + " inner join " + l.detail + " d with(nolock) on d." + l.key + "=g." + l.key +
                                   " left join vgoodscolor c on c.goods_no=g.Goods_No and c.colorid=d.ColorID";
    const std::string sum = SizeSum(n, "d.");
    if (type == 1) {
        const auto rows = dbutil::BaseSQLRows2JsonArray(db.Query(
            "select g.Goods_No id,g.Goods_No code,b.goods_name name,g.BalancePrice price," + f + " unit_price," + sign +
                "*g.Quantity quantity," + sign + "*g.BalancePrice*g.Quantity amount," + sign + "*" + f +
                "*g.Quantity unit_amount" + from + " where g.PuReceiptID=? order by g." + l.key,
            id));
        data["__detail_length"] = static_cast<uint64_t>(rows.size());
        auto d = services::CommonPrintDataGetDetail(rows, non_group);
        data["detail"] = std::move(d.value);
        data["bill_goods_count"] = d.count;
    } else if (type == 2) {
        const auto rows = dbutil::BaseSQLRows2JsonArray(db.Query(
            "select rtrim(g.Goods_No) id,g.Goods_No code,b.goods_name name,g.BalancePrice price," + f +
                " unit_price,rtrim(d.ColorID) color_id,isnull(c.color,'') color_name," + sign + "*sum(" + sum +
                ") quantity," + sign + "*sum(" + sum + "*g.BalancePrice) amount," + sign + "*sum(" + sum + "*" + f +
                ") unit_amount" + with_cells + " where g.PuReceiptID=? group by g.Goods_No,b.goods_name,g.BalancePrice," +
                f + ",d.ColorID,c.color order by g.Goods_No,d.ColorID",
            id));
        data["__detail_length"] = static_cast<uint64_t>(rows.size());
        auto d = services::CommonPrintDataGetDetail(rows, non_group);
        data["detail"] = std::move(d.value);
        data["bill_goods_count"] = d.count;
    } else if (type == 3) {
        std::vector<std::vector<std::string>> classes;
        size_t widest = 0;
        for (const auto& row : db.Query("select distinct b.Size_Class cls from " + l.goods +
                                            " g inner join Goods b on b.Goods_No=g.Goods_No where g.PuReceiptID=?",
                                        id)) {
            std::vector<std::string> names;
            for (const auto& s : db.Query("select [size] from DictSize where Size_Class=? order by "
                                          "isnull(cast(substring(FieldName,2,10) as int),0)",
                                          row.Text("cls")))
                names.push_back(s.Text("size"));
            widest = std::max(widest, names.size());
            classes.push_back(std::move(names));
        }
        JsonArray sizes;
        for (auto& names : classes) {
            JsonArray a;
            for (size_t i = 0; i < widest; ++i)
                a.push_back(Json(i < names.size() ? names[i] : std::string()));
            sizes.push_back(std::move(a));
        }
        std::string cols;
        for (int k = 1; k <= n; ++k)
            cols += "," + sign + "*d.S" + std::to_string(k) + " s" + std::to_string(k);
        const std::string signed_sum = sign + "*" + sum;
        const auto rows = dbutil::BaseSQLRows2JsonArray(db.Query(
            "select rtrim(g.Goods_No) code,rtrim(b.goods_name) name,g.BalancePrice price," + f +
                " unit_price,rtrim(d.ColorID) color_id,isnull(c.color,'') color_name" + cols + "," + signed_sum +
                " quantity,g.BalancePrice*" + signed_sum + " amount," + f + "*" + signed_sum + " unit_amount" +
                with_cells + " where g.PuReceiptID=?",
            id));
        data["__detail_length"] = static_cast<uint64_t>(rows.size());
        data["detail"] = rows;
        data["sizes"] = std::move(sizes);
        data["sizes_last_index"] = static_cast<int64_t>(classes.size()) - 1;
    } else if (type == 4) {
        auto tx = db.Begin();
        services::FillPrintDataSizeGroups(*tx, n, id, data,
                                          {field, "BalancePrice", l.goods, l.detail, "PuReceiptID", l.key});
        tx->Rollback();
        if (sign == "-1") {
            // A negated print shows every quantity and amount of the lines with the sign turned.
            for (Json& group : data["detail"].as_array())
                for (Json& row : group.as_object()["detail"].as_array())
                    for (auto& [key, value] : row.as_object()) {
                        const std::string_view k = key;
                        const bool size_column = k.size() > 1 && k[0] == 's' &&
                                                 std::all_of(k.begin() + 1, k.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
                        if (!(size_column || k == "quantity" || k == "amount" || k == "unit_amount")) continue;
                        if (value.is_int64()) value = -value.as_int64();
                        else if (value.is_double()) value = -value.as_double();
                        else if (value.is_uint64()) value = -static_cast<int64_t>(value.as_uint64());
                    }
        }
    } else {
        auto tx = db.Begin();
        const std::string rows = TempName(), cols = TempName();
        tx->Exec("select rtrim(g.Goods_No) goods_no,g.BalancePrice price," + f +
                     " unit_price,isnull(c.color,'') color_name,d.* into " + rows + with_cells +
                     " where g.PuReceiptID=?",
                 id);
        tx->Exec("exec p_GetColDataFromSize @RowTable = ?, @ColTable = ?", rows, cols);
        DropQuietly(*tx, rows);
        const auto lines = dbutil::BaseSQLRows2JsonArray(tx->Query(
            "select a.goods_no id,a.goods_no code,b.goods_name name,a.price,rtrim(a.ColorID) color_id,a.color_name,"
            "a.[size] size_id,a.[size] size_name," + sign + "*a.quantity quantity," + sign +
            "*a.price*a.quantity amount,a.unit_price," + sign + "*a.unit_price*a.quantity unit_amount from " + cols +
            " a left join Goods b on b.Goods_No=a.goods_no order by a." + l.key + ",a.color_name"));
        DropQuietly(*tx, cols);
        tx->Commit();
        data["__detail_length"] = static_cast<uint64_t>(lines.size());
        auto d = services::CommonPrintDataGetDetail(lines, non_group);
        data["detail"] = std::move(d.value);
        data["bill_goods_count"] = d.count;
    }
}

}  // namespace

Reply SaleInboundReturnPrintData(Request& r) {
    const auto req = r.Bind<zucommon::model::PrintData>();
    auto& db = r.Db();
    const JsonObject setting = services::PrintSettingObject(db, "sale_inbound_return");
    const int64_t type =
        req.PrintType ? *req.PrintType : zucommon::util::TryCastInt64(Member(setting, "print_type")).value_or(0);
    const std::string cmd =
        !req.PrinterCmd.empty() ? req.PrinterCmd : zucommon::util::CastString(Member(setting, "printer_cmd"));
    if ((type == 3 || type == 4) && cmd == "tsc") throw Error("标签打印机还未适配尺码横排打印");
    const bool negative = services::GetOptionSettingContentBool(db, "sale_inbound_return_print_negative");
    const std::string sign = negative ? "-1" : "1";
    const int64_t s = negative ? -1 : 1;

    const bool old_erp = dbutil::IsVersion635();
    const bool abbrev = common::config::ReadConfig().custom.customer_abbrev_as_name;
    const std::string fn = dbutil::AppSchemaName() + ".f_get_sale_inbound_return_";
    const auto head = dbutil::BaseSQLRows2JsonArray(db.Query(
        "select a.PuReceiptID id,a.PuReceiptID code,a.Manual_ID manual_code,a.Warehouse_No warehouse_id,"
        "w.name warehouse_name,w.company_id,w.province warehouse_province,w.city warehouse_city,"
        "w.district warehouse_district,w.address warehouse_address,w.mobile warehouse_mobile,w.tel warehouse_tel,"
        "a.Customer_ID customer_id,a.Customer_ID customer_code," +
            std::string(abbrev ? "c.abbrev" : "c.name") +
            " customer_name,c.is_self_shop,c.province customer_province,c.city customer_city,"
            "c.district customer_district,c.address customer_address,c.mobile customer_mobile,"
            "convert(varchar(10),a.Receipt_Date,120) bill_date,a.Input_Date created_at,cast(a.Posted as int) state,"
            "a.Operator cuser_id,u.UserName cuser_name,a.Saleman salesman_id,a.Saleman salesman_name," +
            std::string(old_erp ? "a.PostedDate" : "a.PostedTime") +
            " audit_time,a.DealereturnID return_code,o.balance_account_id,o.balance_account_id balance_account_name," +
            sign + "*" + fn + "paid_money(a.PuReceiptID) paid_money," + sign + "*" + fn +
            "change_money(a.PuReceiptID) change_money,replace(cast(a.Remark as varchar(500)),char(10),' ') remark,"
            "a.ReturnMode return_mode_name from PuReceipt a left join " +
            dbutil::FullTableName("v_warehouse") + " w on w.id=a.Warehouse_No left join " +
            dbutil::FullTableName("v_customer") + " c on c.id=a.Customer_ID left join " +
            dbutil::FullTableName("sale_inbound_return") +
            " o on o.id=a.PuReceiptID left join [Right] u on u.UserNo=a.Operator where a.PuReceiptID=?",
        req.ID));
    JsonObject data;
    if (!head.empty()) data = head[0].as_object();
    const std::string customer = zucommon::util::CastString(Member(data, "customer_id"));
    const bool self_shop = zucommon::util::TryCastInt64(Member(data, "is_self_shop")).value_or(0) == 1;
    if (!head.empty())
        data["receivable_money"] = self_shop ? 0.0 : services::GetCustomerReceivableMoney(db, customer, "");
    if (head.empty() || zucommon::util::CastString(Member(data, "id")) != req.ID)
        throw Error(std::string(kBillNotFound));
    std::string field = services::GetGoodsUnitPriceFieldBase(db, customer, "BalancePriceType");
    if (field.empty()) field = "UnitPrice";
    const std::string f = "b." + dbutil::QuoteIdent(field);
    const Lines l = LinesOfVersion();
    const int n = dbutil::GetSizeCount(db);
    PrintLines(db, req.ID, data, type, l, sign, field, req.NonGroup, n);

    const auto sums = db.Query("select isnull(sum(g.Quantity),0) q,isnull(sum(g.BalancePrice*g.Quantity),0) a,"
                               "isnull(sum(" + f + "*g.Quantity),0) u from " + l.goods +
                                   " g left join Goods b on b.Goods_No=g.Goods_No where g.PuReceiptID=?",
                               req.ID);
    const double amount = sums.empty() ? 0 : s * sums[0].Double("a");
    data["bill_quantity"] = sums.empty() ? 0 : s * sums[0].Int("q");
    data["bill_amount"] = PlainNumber(amount);
    data["bill_unit_amount"] = sums.empty() ? 0 : s * sums[0].Double("u");

    const int64_t debt =
        self_shop ? 0 : Cents(amount) - Cents(Member(data, "paid_money")) - Cents(Member(data, "change_money"));
    data["bill_debt"] = Money(debt);
    data["total_debt"] = 0;
    data["last_debt"] = 0;
    if (!self_shop) {
        const int64_t u = s * debt;  // the bill amount less refund and rounding, unsigned
        const bool company = zucommon::util::CastBool(Member(req.Extra, "isCompany"));
        if (company) {
            const JsonObject account =
                services::GetCompanyCustomerAccount(db, zucommon::util::CastString(Member(data, "company_id")), customer);
            const double end = Money(Cents(Member(account, "end_amount")));
            data["total_debt"] = end;
            data["receivable_money"] = end;
        } else if (!old_erp && !dbutil::IsVersion820()) {
            const int64_t last = Cents(services::GetCustomerLastDebt(
                db, customer, zucommon::util::CastString(Member(data, "audit_time")),
                zucommon::util::TryCastInt64(Member(data, "state")).value_or(0)));
            data["last_debt"] = Money(last);
            data["total_debt"] = Money(last - u);
            data["receivable_money"] = Money(last - u);
            const auto money = db.Query(
                "select (select isnull(sum(Amount),0) from Payment where PureceiptID=? and Posted=1) p,"
                "(select isnull(sum(Amount),0) from Charges where PureceiptID=? and Posted=1) c",
                req.ID, req.ID);
            data["receipt_amount"] = money.empty() ? 0 : money[0].Double("p");
            data["fee_amount"] = money.empty() ? 0 : money[0].Double("c");
        } else {
            const int64_t total = Cents(Member(data, "receivable_money"));
            data["total_debt"] = Money(total);
            data["last_debt"] = Money(total + u);
        }
    }
    return Reply::Ok(services::CommonPrintData(db, "sale_inbound_return", data, req));
}

}  // namespace httpsrv::vantoq::httppost
