#include "services/bill_save.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "common/config/config.h"
#include "common/dbutil/column_widths.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/text_util.h"
#include "common/dbutil/transaction.h"
#include "services/bill_kind.h"
#include "services/bill_sources.h"
#include "services/closing.h"
#include "services/references.h"
#include "services/stock_writer.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;
using dbutil::Decimal;
using dbutil::Session;
using dbutil::Value;
using zucommon::util::Error;
using zucommon::util::Json;

constexpr size_t kMaxRemarkChars = 500;

std::string Str(std::string_view v) {
    return std::string(v);
}

void RequirePlainName(std::string_view name) {
    if (!dbutil::IsSafeObjectName(name)) throw Error("无效的名称: " + Str(name));
}

// "[name]": the table names of the kinds include ERP names that are T-SQL keywords ("Check").
std::string Bracket(std::string_view name) {
    RequirePlainName(name);
    return "[" + Str(name) + "]";
}

std::string Column(std::string_view name) {
    RequirePlainName(name);
    return Str(name);
}

size_t Utf8Chars(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::optional<std::string> TextOf(const Json* v, std::string_view key) {
    if (v == nullptr || v->is_null()) return std::nullopt;
    return zucommon::util::ClientText(key, v);
}

// A line, or a line's cell, is an object naming what it holds; anything else would be saved as
// nothing at all.
const zucommon::util::JsonObject& LineObject(const Json& item, std::string_view list_key) {
    if (!item.is_object()) throw Error(zucommon::util::InvalidParamText(list_key), 400);
    return item.get_object();
}

// Money reaches the decimal columns as decimal text, never as a floating number, and only what
// the ERP's money columns (decimal(18,2) and wider) hold.
std::optional<Decimal> DecimalOf(const Json* v, std::string_view what,
                                 const std::optional<std::string>& goods) {
    if (v == nullptr || v->is_null() || (v->is_string() && v->get_string().empty())) return std::nullopt;
    if (const auto text = zucommon::util::ReadMoneyText(*v)) return Decimal{*text};
    throw Error("货品[" + zucommon::util::ShownValue(goods.value_or("")) + "]的" + Str(what) + "无效", 400);
}

const Json* Member(const zucommon::util::JsonObject& o, std::string_view key) {
    return o.if_contains(key);
}

// The widths of the work tables' id and short text columns (below).
constexpr int kIdWidth = 100, kShortWidth = 50;

// A line's text must fit the work table column it passes through (a varchar: a Chinese character
// takes two bytes), before any statement sends it.
void RequireWorkWidth(std::string_view field, const std::optional<std::string>& text, int width) {
    if (text && dbutil::TextUnits(*text, false) > static_cast<size_t>(width))
        throw Error(dbutil::TextTooLongText(field, width, false));
}

// The columns of the detail work table up to `remark`; S1..Sn follow.
constexpr const char* kDetailColumns =
    "goods_id varchar(100),price decimal(18,2),_gindex int default(0),color_id varchar(100),size_id "
    "varchar(100),quantity int,order_index int,size_class varchar(100),size_field varchar(100),delivery_date "
    "varchar(50),salesman_id varchar(50),unit_price decimal(18,2),discount decimal(18,2),remark "
    "nvarchar(500)";

constexpr const char* kReturnColumns =
    "goods_id varchar(100),price decimal(18,2),_gindex int default(0),billid varchar(100),color_id "
    "varchar(100),size_id varchar(100),quantity int,order_index int default(0),size_class "
    "varchar(100),size_field varchar(100),delivery_date varchar(50),supplier_id varchar(50),unit_price "
    "decimal(18,2),discount decimal(18,2),remark nvarchar(500)";

std::string SizeColumnsDdl(int n) {
    std::string out;
    for (int k = 1; k <= n; ++k)
        out += ",S" + std::to_string(k) + " int default(0)";
    return out;
}

std::vector<int64_t> GoodsPositions(const std::vector<GoodsLine>& lines) {
    std::vector<int64_t> out(lines.size(), 0);
    if (!common::config::ReadConfig().custom.billSaveGoodsUseInputOrder) return out;
    std::map<std::string, int64_t, std::less<>> first;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string key = lines[i].goods_id.value_or("");
        out[i] = first.try_emplace(key, static_cast<int64_t>(i)).first->second;
    }
    return out;
}

// Steps shared by both work tables: rows in, size columns found, quantities placed, dates filled.
void LoadEntries(Session& db, const std::string& table, const std::vector<GoodsLine>& lines, int n,
                 bool with_salesman, bool with_supplier) {
    const std::vector<int64_t> gindex = GoodsPositions(lines);
    const std::string insert =
        "insert into " + table +
        (with_salesman ? "(_gindex,goods_id,price,color_id,size_id,quantity,delivery_date,remark,unit_price,"
                         "discount,salesman_id)values(?,?,?,?,?,?,?,?,?,?,?)"
                       : "(_gindex,goods_id,price,color_id,size_id,quantity,delivery_date,remark,unit_price,"
                         "discount)values(?,?,?,?,?,?,?,?,?,?)");
    for (size_t i = 0; i < lines.size(); ++i) {
        const GoodsLine& line = lines[i];
        for (const SizeCell& cell : line.cells) {
            std::vector<Value> args{gindex[i],       line.goods_id, line.price,         cell.color_id,
                                    cell.size_id,    cell.quantity, line.delivery_date, line.remark,
                                    line.unit_price, line.discount};
            if (with_salesman) args.emplace_back(line.salesman_id);
            db.Exec(insert, std::move(args));
        }
    }
    // The goods and colour codes as their records have them: the lines store the code found,
    // never the client's text around it (trailing blanks, letter case).
    db.Exec(
        std::string("update a set a.size_class=g.size_class,a.size_field=s.FieldName,a.goods_id=rtrim(g.goods_no),"
                    "a.color_id=isnull(rtrim(c.ColorID),a.color_id)") +
        (with_supplier ? ",a.supplier_id=rtrim(g.supply_no)" : "") + "  from " + table +
        " a  inner join goods g on a.goods_id=g.goods_no inner join DictSize s on g.size_class=s.size_class "
        "and a.size_id=s.size left join DictColor c on a.color_id=c.ColorID");

    // An entry without a size column would count in the goods row and in no size cell: refuse it,
    // also when its column lies beyond the bill's S1..Sn (a class grown outside the server).
    std::string fields = "''";
    for (int k = 1; k <= n; ++k)
        fields += ",'" + dbutil::SizeField(k) + "'";
    const auto bad = db.Query(
        "select top 1 a.goods_id,a.size_id,case when g.goods_no is null then 0 else 1 end "
        "known,a.size_field from " +
        table +
        " a left join goods g on a.goods_id=g.goods_no where a.size_field is null or a.size_field not in (" +
        fields + ")");
    if (!bad.empty()) {
        const std::string goods = zucommon::util::ShownValue(bad[0].Text("goods_id"));
        if (bad[0].Int("known") == 0) throw Error("货品[" + goods + "]不存在");
        if (!bad[0].IsNull("size_field"))
            throw Error("货品[" + goods + "]的尺码[" + zucommon::util::ShownValue(bad[0].Text("size_id")) +
                        "]超出单据的尺码列");
        throw Error("货品[" + goods + "]的尺码组没有尺码[" +
                    zucommon::util::ShownValue(bad[0].Text("size_id")) + "]");
    }
    // A colour the goods does not have (also one the dictionary lacks) would be stock and lines
    // that no screen of the goods shows. The caller holds the goods structure, so the goods keeps
    // its colours until the bill commits. An entry without a colour answers first.
    const auto colour = db.Query(
        "select top 1 a.goods_id,a.color_id from " + table +
        " a left join DictColor c on a.color_id=c.ColorID where c.ColorID is null or not exists (select 1 from "
        "GoodsColor gc where gc.Goods_No=a.goods_id and gc.ColorID=a.color_id) order by case when a.color_id "
        "is null then 0 else 1 end");
    if (!colour.empty()) {
        if (colour[0].IsNull("color_id"))
            throw Error("货品[" + zucommon::util::ShownValue(colour[0].Text("goods_id")) + "]的颜色不能为空");
        throw Error("颜色[" + zucommon::util::ShownValue(colour[0].Text("color_id")) + "]不存在");
    }

    for (int k = 1; k <= n; ++k) {
        const std::string field = dbutil::SizeField(k);
        db.Exec("update " + table + " set " + field + "=quantity where size_field='" + field + "'");
    }
    db.Exec("update " + table +
            " set delivery_date=convert(char(10),getdate(),120) where isnull(delivery_date,'')=''");
}

// Equal grouping values, NULL matching NULL.
std::string SameValue(const char* column) {
    const std::string c(column);
    return " and (a." + c + "=b." + c + " or (a." + c + " is null and b." + c + " is null))";
}

}  // namespace

bool IsBillQuantity(int64_t quantity) {
    return quantity >= kMinBillQuantity && quantity <= kMaxBillQuantity;
}

std::string BillQuantityInvalidText(std::string_view goods) {
    return "货品[" + Str(goods) + "]的数量无效";
}

int64_t BillQuantityOf(const Json* v, std::string_view goods) {
    std::optional<int64_t> q;
    if (v != nullptr && v->is_string()) {
        // Whole-number text only: "3", "-2"; no fraction, exponent or blank.
        const std::string_view t(v->get_string());
        int64_t n = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
        if (!t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size()) q = n;
    } else if (v != nullptr && v->is_number()) {
        if (!v->is_double() || std::trunc(v->get_double()) == v->get_double())
            q = zucommon::util::TryCastInt64(*v);
    }
    if (q && IsBillQuantity(*q)) return *q;
    throw Error(BillQuantityInvalidText(goods), 400);
}

void RequireBillQuantitiesInRange(const std::vector<GoodsLine>& lines) {
    // Sums of magnitudes bound every partial and grouped sum the saving statements and the ERP's
    // totals make, of quantities and of price x quantity alike.
    constexpr long double kMoneyLimit = 1e16L;  // decimal(18,2)
    const auto money = [](const std::optional<Decimal>& d) {
        return d ? std::fabs(std::strtold(d->text.c_str(), nullptr)) : 0.0L;
    };
    int64_t bill = 0;
    long double bill_amount = 0;
    for (const GoodsLine& line : lines) {
        const std::string goods = line.goods_id.value_or("");
        int64_t sum = 0;
        for (const SizeCell& cell : line.cells)
            if (cell.quantity) sum += *cell.quantity < 0 ? -*cell.quantity : *cell.quantity;
        if (sum > kMaxBillQuantity) throw Error("货品[" + goods + "]的数量合计超出范围");
        bill += sum;
        if (bill > kMaxBillQuantity) throw Error(std::string(kBillQuantityTotalText));
        const long double amount =
            std::max(money(line.price), money(line.unit_price)) * static_cast<long double>(sum);
        if (amount >= kMoneyLimit) throw Error("货品[" + goods + "]的金额超出范围");
        bill_amount += amount;
        if (bill_amount >= kMoneyLimit) throw Error(std::string(kBillAmountTotalText));
    }
}

namespace {

// How a goods line and each of its cells read their members, for the lines of every bill kind:
// the one declaration of the line record, applied by ReadGoodsLines alone.
enum class LineReading {
    kText,   // a text: a number as its decimal text; a list, an object or a NUL is refused naming it
    kMoney,  // money: empty or null is none; a value that is no money is refused in the goods' words
    kDay,    // a day, with its time when it has one: a text that is no date is refused naming it
    // a bill quantity (BillQuantityOf): a value that is no whole number of the quantity columns,
    // absent or null included, is refused in the goods' words, never saved as 0
    kQuantity,
};
struct LineMember {
    std::string_view key;
    LineReading reading;
    std::optional<std::string> GoodsLine::*text = nullptr;
    std::optional<Decimal> GoodsLine::*money = nullptr;
    std::string_view word = {};  // money: the word its refusal names it by
    int work_width = 0;          // the work table column it passes through (0: checked where stored)
    std::string GoodsLine::*empty_when_absent = nullptr;  // a text that is "" rather than NULL
    // A member of each of the line's cells (`detail`) rather than of the line.
    std::optional<std::string> SizeCell::*cell_text = nullptr;
    std::optional<int64_t> SizeCell::*cell_quantity = nullptr;
};
const LineMember kLineMembers[] = {
    {"goods_id", LineReading::kText, &GoodsLine::goods_id, nullptr, {}, kIdWidth},
    {"price", LineReading::kMoney, nullptr, &GoodsLine::price, "价格"},
    {"unit_price", LineReading::kMoney, nullptr, &GoodsLine::unit_price, "单价"},
    {"discount", LineReading::kMoney, nullptr, &GoodsLine::discount, "折扣"},
    {"remark", LineReading::kText, &GoodsLine::remark},
    {"delivery_date", LineReading::kDay, &GoodsLine::delivery_date, nullptr, {}, kShortWidth},
    {"salesman_id", LineReading::kText, nullptr, nullptr, {}, kShortWidth, &GoodsLine::salesman_id},
    {"color_id", LineReading::kText, nullptr, nullptr, {}, kIdWidth, nullptr, &SizeCell::color_id},
    {"size_id", LineReading::kText, nullptr, nullptr, {}, kIdWidth, nullptr, &SizeCell::size_id},
    {"quantity", LineReading::kQuantity, nullptr, nullptr, {}, 0, nullptr, nullptr, &SizeCell::quantity},
};

bool IsCellMember(const LineMember& m) {
    return m.cell_text != nullptr || m.cell_quantity != nullptr;
}

void ReadLineMember(const LineMember& m, const zucommon::util::JsonObject& o, GoodsLine& line) {
    const Json* v = Member(o, m.key);
    switch (m.reading) {
        case LineReading::kText:
            if (m.empty_when_absent != nullptr) {
                line.*m.empty_when_absent = TextOf(v, m.key).value_or("");
                RequireWorkWidth(m.key, line.*m.empty_when_absent, m.work_width);
                return;
            }
            line.*m.text = TextOf(v, m.key);
            break;
        case LineReading::kMoney:
            line.*m.money = DecimalOf(v, m.word, line.goods_id);
            break;
        case LineReading::kDay:
            line.*m.text = TextOf(v, m.key);
            if (line.*m.text && !(line.*m.text)->empty())
                line.*m.text = zucommon::util::ClientDayTime(m.key, *(line.*m.text));
            break;
        case LineReading::kQuantity:
            return;
    }
    if (m.work_width > 0 && m.text != nullptr) RequireWorkWidth(m.key, line.*m.text, m.work_width);
}

// A member of one of the line's cells, read as the line's declaration gives it.
void ReadCellMember(const LineMember& m, const zucommon::util::JsonObject& o, const GoodsLine& line,
                    SizeCell& cell) {
    const Json* v = Member(o, m.key);
    if (m.reading == LineReading::kQuantity) {
        cell.*m.cell_quantity = BillQuantityOf(v, line.goods_id.value_or(""));
        return;
    }
    cell.*m.cell_text = TextOf(v, m.key);
    if (m.work_width > 0) RequireWorkWidth(m.key, cell.*m.cell_text, m.work_width);
}

std::vector<GoodsLine> ReadGoodsLines(const Json& detail, std::string_view no_lines_text,
                                      bool cellless_refused) {
    std::vector<GoodsLine> out;
    if (!detail.is_array()) return out;
    for (const Json& item : detail.get_array()) {
        GoodsLine line;
        const auto& o = LineObject(item, "detail");
        // The bill's rows are written per cell: a line without any writes nothing, and is left
        // out whatever else it holds.
        const Json* cells = Member(o, "detail");
        if (cells != nullptr && !cells->is_null() && !cells->is_array())
            throw Error(zucommon::util::InvalidParamText("detail"), 400);
        if (cells == nullptr || cells->is_null() || cells->get_array().empty()) continue;
        for (const LineMember& m : kLineMembers) {
            if (IsCellMember(m)) continue;
            ReadLineMember(m, o, line);
            // Every refusal after the goods names it, so a line without one is refused first.
            if (m.text == &GoodsLine::goods_id && (!line.goods_id || line.goods_id->empty()))
                throw Error(zucommon::util::InvalidParamText("detail"), 400);
        }
        if (line.remark && Utf8Chars(*line.remark) > kMaxRemarkChars)
            throw Error("货品[" + zucommon::util::ShownValue(line.goods_id.value_or("")) +
                        "]的备注超过500个字");
        for (const Json& c : cells->get_array()) {
            const auto& co = LineObject(c, "detail");
            SizeCell cell;
            for (const LineMember& m : kLineMembers)
                if (IsCellMember(m)) ReadCellMember(m, co, line, cell);
            line.cells.push_back(std::move(cell));
        }
        out.push_back(std::move(line));
    }
    // Lines were sent and none has a cell: unless the kind saves such a bill without goods lines,
    // it is refused as a bill without lines would be.
    if (cellless_refused && out.empty() && !detail.get_array().empty()) {
        if (no_lines_text.empty()) throw Error(zucommon::util::InvalidParamText("detail"), 400);
        throw Error(std::string(no_lines_text));
    }
    RequireBillQuantitiesInRange(out);
    return out;
}

}  // namespace

std::vector<GoodsLine> GoodsLinesFromJson(const Json& detail, std::string_view no_lines_text) {
    return ReadGoodsLines(detail, no_lines_text, true);
}

std::vector<GoodsLine> GoodsLinesFromJson(const Json& detail, const BillKind& kind,
                                          std::string_view no_lines_text) {
    return ReadGoodsLines(detail, no_lines_text, kind.cellless == CelllessEntries::kRefused);
}

GoodsBillTables TablesOf(const BillKind& kind, const LineTables& lines, int size_count) {
    GoodsBillTables t;
    t.detail_table = lines.detail_table;
    t.bill_id_column = kind.bill_id_column;
    t.goods_key_column = lines.goods_key_column;
    t.price_column = kind.price_column;
    t.size_count = size_count;
    t.delivery_date_column = kind.delivery_date_column;
    t.unit_price_column = kind.unit_price_column;
    t.discount_column = kind.discount_column;
    t.salesman_column = kind.salesman_column;
    t.explain_column = kind.explain_column;
    return t;
}

BillWorkTables GoodsBillSaveFillTempData(Session& db, const std::vector<GoodsLine>& lines, int size_count) {
    size_t entries = 0;
    for (const GoodsLine& line : lines)
        entries += line.cells.size();
    BillWorkTables work;
    work.detail = dbutil::SQLNewTableName("##");
    db.Exec("create table " + work.detail + "(" + kDetailColumns + SizeColumnsDdl(size_count) + ")");
    LoadEntries(db, work.detail, lines, size_count, true, false);

    // An identity filled by insert … select … order by numbers the rows in that order; a
    // select … into gives no such promise.
    work.goods = dbutil::SQLNewTableName("##");
    db.Exec("create table " + work.goods +
            "(id int identity(1,1),_gindex int,goods_id varchar(100),price decimal(18,2),delivery_date "
            "varchar(50),salesman_id varchar(50),remark nvarchar(500),unit_price decimal(18,2),discount "
            "decimal(18,2),quantity int)");
    db.Exec(
        "insert into " + work.goods +
        "(_gindex,goods_id,price,delivery_date,salesman_id,remark,unit_price,discount,quantity) select "
        "_gindex,goods_id,price,delivery_date,salesman_id,remark,unit_price,discount,sum(quantity) quantity "
        "from " +
        work.detail +
        " group by _gindex,goods_id,price,delivery_date,salesman_id,remark,unit_price,discount order by "
        "_gindex,goods_id,price,delivery_date,salesman_id,remark,unit_price,discount");
    if (entries > static_cast<size_t>(kMaxGoodsRows)) {
        const auto rows = db.QueryScalar("select count(*) n from " + work.goods);
        if (rows && dbutil::ParseInt(*rows).value_or(0) > kMaxGoodsRows)
            throw Error("单据的货品行超过" + std::to_string(kMaxGoodsRows) + "行，不能保存");
    }
    db.Exec("update a set a.order_index=b.id  from " + work.detail + " a inner join " + work.goods +
            " b on a._gindex=b._gindex and a.goods_id=b.goods_id" + SameValue("price") +
            SameValue("delivery_date") + SameValue("salesman_id") + SameValue("remark") +
            SameValue("unit_price") + SameValue("discount"));
    return work;
}

std::string GoodsBillSaveFillTempDetailData(Session& db, const std::vector<GoodsLine>& lines,
                                            int size_count) {
    const std::string table = dbutil::SQLNewTableName("##");
    db.Exec("create table " + table + "(" + kReturnColumns + SizeColumnsDdl(size_count) + ")");
    LoadEntries(db, table, lines, size_count, false, true);
    return table;
}

void GoodsBillInsertGoodsDetailBase(Session& db, const BillWorkTables& work, std::string_view bill_id,
                                    std::string_view goods_table, const GoodsBillTables& t) {
    const std::string explain = t.explain_column.empty() ? std::string("Explain") : Column(t.explain_column);
    std::string columns =
        Column(t.goods_key_column) + "," + Column(t.bill_id_column) + ",Goods_No,Quantity," + explain;
    std::string values = "?+right('00000'+cast(id as varchar(10)),5),?,goods_id,quantity,remark";
    const std::pair<const std::string*, const char*> optional[] = {{&t.price_column, "price"},
                                                                   {&t.delivery_date_column, "delivery_date"},
                                                                   {&t.salesman_column, "salesman_id"},
                                                                   {&t.unit_price_column, "unit_price"},
                                                                   {&t.discount_column, "discount"}};
    for (const auto& [column, source] : optional) {
        if (column->empty()) continue;
        columns += "," + Column(*column);
        values += std::string(",") + source;
    }
    db.Exec(
        "insert into " + Bracket(goods_table) + "(" + columns + ")select " + values + " from " + work.goods,
        bill_id, bill_id);

    const int n = t.size_count;
    db.Exec("insert into " + Bracket(t.detail_table) + "(" + Column(t.goods_key_column) + ",ColorID,Long," +
                dbutil::GetSizeFieldsJoinText(n, "", false, false, "") +
                ")select ?+right('00000'+cast(order_index as varchar(10)),5),color_id,'0'," +
                dbutil::GetSizeFieldsJoinText(n, "", true, false, "") + " from " + work.detail +
                " group by order_index,color_id",
            bill_id);

    if (!common::config::ReadConfig().custom.goods_has_one_long) return;
    const std::string longs = dbutil::SQLNewTableName("##");
    const auto found = db.QueryScalar(
        "select distinct a.goods_id,rtrim(b.[long]) [long] into " + longs + " from " + work.goods +
        " a inner join GoodsLong b on a.goods_id=b.goods_no where b.[long]<>'0'; select "
        "@@rowcount n");
    if (found && dbutil::ParseInt(*found).value_or(0) > 0) {
        db.Exec("update c set c.[long]=t.[long] from " + Bracket(t.detail_table) + " c inner join " +
                    Bracket(goods_table) + " g on c." + Column(t.goods_key_column) + "=g." +
                    Column(t.goods_key_column) + " inner join " + longs +
                    " t on g.Goods_No=t.goods_id where g." + Column(t.bill_id_column) + "=?",
                bill_id);
    }
    dbutil::DropWorkTableQuietly(db, longs);
}

namespace {

// A posted delivery of the bill's customer that holds the goods (and colour), other than the
// excluded one.
std::string RestockedCondition(const std::string& customer, bool by_color) {
    std::string sql =
        "exists(select 1 from DeliveryGoods dg inner join Delivery d on dg.DeliveryID=d.DeliveryID";
    if (by_color) sql += " inner join DeliveryDetail dd on dd.DeliveryGoodsID=dg.DeliveryGoodsID";
    sql += " where d.Posted=1 and d.Customer_ID=h." + customer + " and dg.Goods_No=g.Goods_No";
    if (by_color) sql += " and dd.ColorID=c.ColorID";
    return sql + " and d.DeliveryID<>?)";
}

// The explain text without a leading 上新 or 补货.
std::string StripMark(const std::string& column) {
    return "case when left(isnull(" + column + ",''),2) in ('上新','补货') then substring(isnull(" + column +
           ",''),3,1000) else isnull(" + column + ",'') end";
}

}  // namespace

void UpdateBillGoodsNewStatus(Session& db, std::string_view bill_id, std::string_view header_table,
                              std::string_view goods_table, std::string_view bill_id_column,
                              std::string_view customer_column, std::string_view excluded_delivery_id) {
    const std::string goods = Bracket(goods_table), key = Column(bill_id_column);
    const std::string excluded(excluded_delivery_id);
    db.Exec("update g set explain='^@-补货'+left(" + StripMark("g.explain") + ",1000) from " + goods +
                " g inner join " + dbutil::QuoteIdent(header_table) + " h on g." + key + "=h." + key +
                " where g." + key + "=? and " + RestockedCondition(Column(customer_column), false),
            bill_id, excluded);
    db.Exec("update " + goods + " set explain='上新' + isnull(" + StripMark("explain") + ",'')  where " +
                key + " = ? and left(isnull(explain,''),5) <> '^@-补货'",
            bill_id);
    db.Exec("update " + goods + " set explain= substring(isnull(explain,''),4,1000)  where " + key +
                " = ? and left(isnull(explain,''),5) = '^@-补货'",
            bill_id);
}

void UpdateBillColorNewStatus(Session& db, std::string_view bill_id, std::string_view header_table,
                              std::string_view goods_table, std::string_view detail_table,
                              std::string_view bill_id_column, std::string_view goods_key_column,
                              std::string_view customer_column, std::string_view excluded_delivery_id) {
    const std::string goods = Bracket(goods_table), detail = Bracket(detail_table);
    const std::string key = Column(bill_id_column), gkey = Column(goods_key_column);
    db.Exec("update c set NewOld='补货' from " + detail + " c inner join " + goods + " g on c." + gkey +
                "=g." + gkey + " inner join " + dbutil::QuoteIdent(header_table) + " h on g." + key + "=h." +
                key + " where g." + key + "=? and " + RestockedCondition(Column(customer_column), true),
            bill_id, std::string(excluded_delivery_id));
    db.Exec("update " + detail + " set NewOld='上新' where isnull(NewOld,'')<>'补货' and " + gkey +
                " in (select " + gkey + " from " + goods + " where " + key + " = ?)",
            bill_id);
}

BillWorkTables LoadBillLines(Session& db, const std::vector<GoodsLine>& lines, int size_count) {
    if (size_count <= 0) throw Error(std::string(dbutil::kNoSizeClass));
    return GoodsBillSaveFillTempData(db, lines, size_count);
}

void WriteBillLines(Session& db, const BillKind& kind, std::string_view bill_id, const BillWorkTables& work,
                    int size_count, bool replace) {
    if (replace) DeleteBillLines(db, kind, bill_id);
    const LineTables& primary = PrimaryLines(kind);
    GoodsBillInsertGoodsDetailBase(db, work, bill_id, primary.goods_table,
                                   TablesOf(kind, primary, size_count));
    if (&primary != &kind.lines)
        GoodsBillInsertGoodsDetailBase(db, work, bill_id, kind.lines.goods_table,
                                       TablesOf(kind, kind.lines, size_count));
}

void DeleteBillLines(Session& db, const BillKind& kind, std::string_view bill_id) {
    for (const LineTables* lines : {&kind.lines, &kind.staging}) {
        if (lines->empty() || (lines == &kind.staging && dbutil::IsVersion635())) continue;
        const std::string gkey = Column(lines->goods_key_column), key = Column(kind.bill_id_column);
        db.Exec("delete from " + Bracket(lines->detail_table) + " where " + gkey + " in (select " + gkey +
                    " from " + Bracket(lines->goods_table) + " where " + key + " = ?)",
                bill_id);
        db.Exec("delete from " + Bracket(lines->goods_table) + " where " + key + " = ?", bill_id);
    }
}

void DeleteBill(Session& db, const BillKind& kind, std::string_view bill_id) {
    // A bill that another names as its source stays: held as a source first, as every save
    // naming it holds it, so a save beside this delete either is seen here or finds no source. A
    // posted bill is refused as posted before what names it.
    RequireSourceUnnamed(db, kind, bill_id);
    // The header first, and only while unposted: its row count decides against an audit beside
    // this delete, before any line goes.
    ChangeUnpostedBill(db, kind, "delete from " + Bracket(kind.header_table), {}, bill_id, BillOp::kDel);
    DeleteBillLines(db, kind, bill_id);
    // What names the bill by its number as its own (its print count) goes with it, so that the
    // next bill given the number starts without it.
    DeleteOwnNumberRows(db, kind, bill_id);
    // The accounting rows a save of the kind writes go with the bill.
    if (!kind.accounting_module.empty()) DeleteAccountingData(db, kind.accounting_module, bill_id);
}

void StoreFoundCodes(Session& tx, const BillKind& kind, std::string_view id, const FoundNames& found) {
    for (const auto& [r, code] : found) {
        if (!code || *code == r.code) continue;
        // The header's columns, and the goods lines' (a line's own salesman).
        for (const std::string_view table : {kind.header_table, kind.lines.goods_table})
            for (const Reference& c : References())
                if (!table.empty() && c.Names(r.kind) && c.Refuses() && !c.mirror && c.table == table)
                    tx.Exec("update " + Bracket(table) + " set " + Column(c.column) + " = ? where " +
                                Column(kind.bill_id_column) + " = ? and " + Column(c.column) + " = ?",
                            *code, std::string(id), r.code);
    }
}

std::vector<NamedRecord> WithWriter(std::string_view user, const std::vector<NamedRecord>& names) {
    if (user.empty()) throw std::logic_error("a bill write without its user");
    std::vector<NamedRecord> held = names;
    held.push_back({NamedKind::kUser, std::string(user)});
    return held;
}

std::string SaveBill(dbutil::Db& db, const BillKind& kind, const BillSave& save) {
    const int n = dbutil::GetSizeCount(db);
    // The records the bill names and its user first (RunBillWrite), then its sources, then the
    // claim below and every number: every writer takes them in this order.
    return RunBillWrite(db, save.user_id, save.names, [&](dbutil::Tx& tx, const FoundNames& found) {
        const std::vector<std::string> sources = HoldNamedSources(tx, kind, save.sources);
        if (save.hold_sources) save.hold_sources(tx);
        const bool add = save.id.empty();
        // A set may change what the bill names and what a bill naming it copies: the bill as a
        // source is held first (after its own sources), as a save naming it holds it.
        if (!add) HoldAsSource(tx, kind, save.id);
        const BillWorkTables work = LoadBillLines(tx, save.lines, n);
        if (!add) {
            // The claim on the header row decides: an audit or delete beside this save either ends
            // first (and the set is refused) or waits for its commit.
            ClaimUnpostedBill(tx, kind, save.id, BillOp::kSet);
        }
        if (save.check_lines) save.check_lines(tx, work, n);
        const std::string id = add ? NewBillNumber(tx, kind) : save.id;
        if (save.write_header) save.write_header(tx, id);
        StoreFoundSources(tx, kind, id, save.sources, sources);
        WriteBillLines(tx, kind, id, work, n, !add);
        StoreFoundCodes(tx, kind, id, found);
        if (save.after_lines) save.after_lines(tx, id, found);
        if (save.post) {
            // A save that audits passes the audit's guards, read from the header just written.
            if (kind.audit_checks_closings) CheckAuditClosings(tx, kind, id);
            PostBill(tx, kind, id, save.user_id, n);
        }
        return id;
    });
}

void HoldBillPlaces(Session& db, const BillKind& kind, std::string_view bill_id) {
    if (kind.stock == StockMove::kNone || kind.place_column.empty()) return;
    // Fixed names of the table entry; only the number is bound.
    std::string columns = "rtrim(isnull(" + std::string(kind.place_column) + ",'')) p";
    if (!kind.counter_shop_column.empty())
        columns += ",rtrim(isnull(" + std::string(kind.counter_shop_column) + ",'')) c";
    const auto rows = db.Query("select " + columns + " from " + Bracket(kind.header_table) + " where " +
                                   Column(kind.bill_id_column) + " = ?" + KindCondition(kind),
                               bill_id);
    if (rows.empty()) return;
    std::vector<NamedRecord> places{
        {kind.shop_stock ? NamedKind::kShop : NamedKind::kWarehouse, rows[0].Text("p")}};
    if (!kind.counter_shop_column.empty()) places.push_back({NamedKind::kShop, rows[0].Text("c")});
    HoldNamedRecords(db, places);
}

void AuditBill(Session& tx, const BillKind& kind, std::string_view bill_id, std::string_view user_id,
               int size_count) {
    HoldBillPlaces(tx, kind, bill_id);
    HoldAsSource(tx, kind, bill_id);
    PostBill(tx, kind, bill_id, user_id, size_count);
}

void PostBill(Session& db, const BillKind& kind, std::string_view bill_id, std::string_view user_id,
              int size_count) {
    // The places first, as a save holds them: a stock row never goes under a place that a rename
    // or delete took away.
    HoldBillPlaces(db, kind, bill_id);
    const bool old_erp = !dbutil::IsVersionMq();
    const std::string posted_at = old_erp            ? "PostedDate=convert(char(10),getdate(),120)"
                                  : kind.posted_time ? "PostedDate=getdate(),PostedTime=getdate()"
                                                     : "PostedDate=getdate()";
    // The posting update decides: a bill deleted meanwhile is not found, one posted meanwhile is
    // already audited.
    ChangeUnpostedBill(db, kind,
                       "update " + Bracket(kind.header_table) + " set Posted=1," + posted_at + ",PostUser=?",
                       {std::string(user_id)}, bill_id, BillOp::kState);
    // The lines are read after the posting update: a set that came first has committed them.
    WriteBillStock(db, kind, bill_id, size_count, false);
    if (!kind.accounting_module.empty()) WriteAccountingData(db, kind.accounting_module, bill_id);
}

}  // namespace services
