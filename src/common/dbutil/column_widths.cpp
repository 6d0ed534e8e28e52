#include "common/dbutil/column_widths.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "zucommon/util/error.h"
#include "zucommon/util/text.h"

namespace common::dbutil {
namespace {

using WidthMap = std::map<std::string, ColumnWidth>;  // "schema.table.column", lower case

// Read once, then shared by every request without a lock.
struct WidthTable {
    std::mutex mu;  // held while the catalogue is read and while the switch changes
    std::atomic<bool> enabled{false};
    std::atomic<std::shared_ptr<const WidthMap>> widths;
};

WidthTable& WidthState() {
    static WidthTable w;
    return w;
}

// The column as a message names it: without brackets or quotes.
std::string UnquotedName(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c != '[' && c != ']' && c != '"') out += c;
    return out;
}

// "schema.table.column" in lower case; a table without its schema is dbo's, as the server's
// statements name the ERP's tables.
std::string WidthKey(std::string_view table, std::string_view column) {
    std::string name = ToLowerAscii(UnquotedName(table));
    const size_t last = name.rfind('.');
    if (last == std::string::npos) return "dbo." + name + "." + ToLowerAscii(UnquotedName(column));
    const size_t before = name.rfind('.', last - 1);
    if (before != std::string::npos && last > 0) name = name.substr(before + 1);
    return name + "." + ToLowerAscii(UnquotedName(column));
}

// Every bounded text column and every exact number column of the database, but those of the
// report schema: it holds the day's kept runs (tens of thousands of tables on a busy day), which
// no statement of the server writes texts into, and reading their columns too made this read,
// once per process on its first write, cost seconds that grew with the runs.
WidthMap ReadCatalogue(Session& db) {
    WidthMap out;
    const auto rows = db.Query(
        "select TABLE_SCHEMA table_schema, TABLE_NAME table_name, COLUMN_NAME column_name, DATA_TYPE "
        "data_type, "
        "CHARACTER_MAXIMUM_LENGTH width, NUMERIC_PRECISION precision, NUMERIC_SCALE scale from "
        "INFORMATION_SCHEMA.COLUMNS where TABLE_CATALOG = db_name() and TABLE_SCHEMA <> ? and "
        "(CHARACTER_MAXIMUM_LENGTH > 0 and "
        "DATA_TYPE in ('char', 'varchar', 'nchar', 'nvarchar') or DATA_TYPE in ('decimal', 'numeric', "
        "'money', "
        "'smallmoney', 'int', 'smallint', 'tinyint'))",
        std::string(kRptSchemaName));
    for (const auto& row : rows) {
        const std::string type = ToLowerAscii(row.Text("data_type"));
        ColumnWidth w;
        if (type.find("char") != std::string::npos) {
            const auto width = ParseInt(row.Text("width"));
            if (!width || *width <= 0 || *width > 1000000) continue;
            w.width = static_cast<int>(*width);
            w.unicode = type.starts_with('n');
        } else if (type == "int" || type == "smallint" || type == "tinyint") {
            w.limit = type == "int" ? 2147483648.0L : type == "smallint" ? 32768.0L : 256.0L;
        } else {
            const auto precision = ParseInt(row.Text("precision")), scale = ParseInt(row.Text("scale"));
            if (!precision || !scale || *precision < *scale || *precision > 38) continue;
            w.limit = std::pow(10.0L, static_cast<long double>(*precision - *scale));
        }
        out[WidthKey(row.Text("table_schema") + "." + row.Text("table_name"), row.Text("column_name"))] = w;
    }
    return out;
}

// Calls `at(i, depth)` for each character of `text` outside single-quoted literals, with the
// parenthesis depth before it, until `at` returns false. False when a literal does not close.
template <class F>
bool WalkOutsideLiterals(std::string_view text, F at) {
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted || c == '\'') {
            if (c == '\'') quoted = !quoted;
            continue;
        }
        if (!at(i, depth)) return true;
        if (c == '(') ++depth;
        if (c == ')') --depth;
    }
    return !quoted;
}

// Characters outside single-quoted literals: the positions of one statement's top level.
struct SqlScanner {
    std::string_view sql;
    size_t pos = 0;

    bool AtEnd() const { return pos >= sql.size(); }
    void SkipBlanks() {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(sql[pos])))
            ++pos;
    }
    // Consumes `word` (case ignored) followed by a blank or '(' when it stands here.
    bool Keyword(std::string_view word) {
        SkipBlanks();
        if (sql.size() - pos < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(sql[pos + i])) != word[i]) return false;
        const size_t end = pos + word.size();
        if (end < sql.size() && !std::isspace(static_cast<unsigned char>(sql[end])) && sql[end] != '(')
            return false;
        pos = end;
        return true;
    }
    // Moves to the next top-level `word` (case ignored), or to the end when there is none;
    // parentheses and literals are passed whole.
    void SkipToKeyword(std::string_view word) {
        for (SkipBlanks(); !AtEnd(); SkipBlanks()) {
            const size_t start = pos;
            if (Keyword(word)) {
                pos = start;
                return;
            }
            if (sql[pos] == '(' || sql[pos] == '\'') {
                int depth = 0;
                bool quoted = false;
                do {
                    const char c = sql[pos++];
                    if (c == '\'') quoted = !quoted;
                    if (!quoted && c == '(') ++depth;
                    if (!quoted && c == ')') --depth;
                } while (!AtEnd() && (quoted || depth > 0));
                continue;
            }
            do {
                ++pos;
            } while (!AtEnd() && !std::isspace(static_cast<unsigned char>(sql[pos])) && sql[pos] != '(' &&
                     sql[pos] != '\'');
        }
    }
    // A table name: up to a blank or '('.
    std::string Name() {
        SkipBlanks();
        const size_t start = pos;
        while (!AtEnd() && !std::isspace(static_cast<unsigned char>(sql[pos])) && sql[pos] != '(')
            ++pos;
        return std::string(sql.substr(start, pos - start));
    }
    // The text inside the parenthesis that opens here, split at its top-level commas; nullopt
    // when none opens here or it does not close.
    std::optional<std::vector<std::string_view>> List() {
        SkipBlanks();
        if (AtEnd() || sql[pos] != '(') return std::nullopt;
        std::vector<std::string_view> items;
        const std::string_view rest = sql.substr(pos + 1);
        size_t start = 0;
        std::optional<size_t> close;
        WalkOutsideLiterals(rest, [&](size_t i, int depth) {
            if (depth == 0 && (rest[i] == ',' || rest[i] == ')')) {
                items.push_back(rest.substr(start, i - start));
                start = i + 1;
                if (rest[i] == ')') close = i;
            }
            return !close;
        });
        if (!close) return std::nullopt;
        pos += *close + 2;
        return items;
    }
};

size_t MarkCount(std::string_view expr) {
    size_t n = 0;
    bool quoted = false;
    for (char c : expr) {
        if (c == '\'') quoted = !quoted;
        if (c == '?' && !quoted) ++n;
    }
    return n;
}

// Splits "c1=?, c2=getdate() where …" at its top-level commas up to a top-level "where"; nullopt
// when a top-level "from" comes first (an update over a join) or a literal does not close.
std::optional<std::vector<std::string_view>> SetItems(std::string_view text) {
    std::vector<std::string_view> items;
    size_t start = 0;
    bool join = false, where = false;
    const auto word_at = [&](size_t i, std::string_view word) {
        if (i > 0 && !std::isspace(static_cast<unsigned char>(text[i - 1])) && text[i - 1] != ')')
            return false;
        if (text.size() - i < word.size()) return false;
        for (size_t k = 0; k < word.size(); ++k)
            if (std::tolower(static_cast<unsigned char>(text[i + k])) != word[k]) return false;
        const size_t end = i + word.size();
        return end == text.size() || std::isspace(static_cast<unsigned char>(text[end])) || text[end] == '(';
    };
    const bool closed = WalkOutsideLiterals(text, [&](size_t i, int depth) {
        if (depth != 0) return true;
        join = word_at(i, "from");
        where = word_at(i, "where");
        if (text[i] == ',' || where) {
            items.push_back(text.substr(start, i - start));
            start = i + 1;
        }
        return !join && !where;
    });
    if (!closed || join) return std::nullopt;
    if (!where) items.push_back(text.substr(start));
    return items;
}

}  // namespace

void EnableColumnWidths(bool on) {
    WidthTable& w = WidthState();
    std::lock_guard lock(w.mu);
    w.enabled = on;
    w.widths.store(nullptr);
}

void SetColumnWidthsForTest(std::optional<std::map<std::string, ColumnWidth>> widths) {
    WidthTable& w = WidthState();
    std::lock_guard lock(w.mu);
    w.enabled = widths.has_value();
    w.widths.store(widths ? std::make_shared<const WidthMap>(std::move(*widths)) : nullptr);
}

namespace {

// The catalogue's limits, read through `db` on first use; null while the checks are off.
std::shared_ptr<const WidthMap> Widths(Session& db) {
    WidthTable& w = WidthState();
    if (!w.enabled.load(std::memory_order_relaxed)) return nullptr;
    auto widths = w.widths.load();
    if (!widths) {
        std::lock_guard lock(w.mu);
        widths = w.widths.load();
        if (!widths) {
            widths = std::make_shared<const WidthMap>(ReadCatalogue(db));
            w.widths.store(widths);
        }
    }
    return widths;
}

}  // namespace

std::optional<ColumnWidth> TextColumnWidth(Session& db, std::string_view table, std::string_view column) {
    const auto widths = Widths(db);
    if (!widths) return std::nullopt;
    const auto it = widths->find(WidthKey(table, column));
    if (it == widths->end()) return std::nullopt;
    return it->second;
}

std::optional<int> SizeColumnCount(Session& db, std::string_view table) {
    const auto widths = Widths(db);
    if (!widths) return std::nullopt;
    int n = 0;
    while (widths->contains(WidthKey(table, "S" + std::to_string(n + 1))))
        ++n;
    if (n == 0) return std::nullopt;
    return n;
}

size_t TextUnits(std::string_view utf8, bool unicode) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        if (c < 0x80) {
            n += 1;
        } else if (c >= 0xF0) {
            n += 2;  // a surrogate pair; beyond the code page, taken as two bytes too
        } else {
            n += unicode ? 1 : 2;
        }
    }
    return n;
}

std::string TextWidthText(int width, bool unicode) {
    if (unicode) return std::to_string(width) + "个字符";
    return std::to_string(width) + "个字节(" + std::to_string(width / 2) + "个汉字)";
}

std::string TextTooLongText(std::string_view field, int width, bool unicode) {
    return "字段[" + std::string(field) + "]不能超过" + TextWidthText(width, unicode);
}

std::string NumberOutOfRangeText(std::string_view field) {
    return "字段[" + std::string(field) + "]的数值超出范围";
}

void CheckColumnValue(Session& db, std::string_view table, std::string_view column, const Value& value,
                      std::string_view field) {
    const bool text = value.kind() == Value::Kind::kText;
    if (text ? value.text().empty()
             : value.kind() != Value::Kind::kInt && value.kind() != Value::Kind::kDouble &&
                   value.kind() != Value::Kind::kDecimal)
        return;
    const auto limit = TextColumnWidth(db, table, column);
    if (!limit) return;
    if (limit->width > 0) {
        if (text && TextUnits(value.text(), limit->unicode) > static_cast<size_t>(limit->width))
            throw zucommon::util::Error(TextTooLongText(field, limit->width, limit->unicode));
        return;
    }
    long double number = 0;
    if (value.kind() == Value::Kind::kInt) {
        number = static_cast<long double>(value.AsInt());
    } else if (value.kind() == Value::Kind::kDouble) {
        number = value.AsDouble();
    } else {
        // Decimal text, or a text the database would convert: anything else is the database's to refuse.
        char* end = nullptr;
        const std::string& t = value.text();
        number = std::strtold(t.c_str(), &end);
        if (end != t.c_str() + t.size() || t.empty()) return;
    }
    if (!std::isfinite(number) || std::fabs(number) >= limit->limit)
        throw zucommon::util::Error(NumberOutOfRangeText(field));
}

BoundColumns BoundColumnsOf(std::string_view sql) {
    BoundColumns out;
    SqlScanner s{sql};
    if (s.Keyword("insert")) {
        if (!s.Keyword("into")) return {};
        out.table = s.Name();
        const auto columns = s.List();
        // "output inserted.id" between the columns and the values binds nothing.
        if (columns && s.Keyword("output")) s.SkipToKeyword("values");
        if (!columns || !s.Keyword("values")) return {};
        // One list of values a row: a multi-row insert (tags, roles, colours of one record) binds
        // each row's values into the same columns.
        size_t arg = 0;
        for (;;) {
            const auto values = s.List();
            if (!values || values->size() != columns->size()) return {};
            for (size_t i = 0; i < values->size(); ++i) {
                const std::string expr = zucommon::util::TrimSpace((*values)[i]);
                if (expr == "?") out.args.emplace_back(arg, zucommon::util::TrimSpace((*columns)[i]));
                arg += MarkCount(expr);
            }
            s.SkipBlanks();
            if (s.AtEnd()) return out;
            if (s.sql[s.pos] != ',') return {};
            ++s.pos;
        }
    }
    if (s.Keyword("update")) {
        out.table = s.Name();
        if (!s.Keyword("set")) return {};
        const auto items = SetItems(sql.substr(s.pos));
        if (!items) return {};
        size_t arg = 0;
        for (std::string_view item : *items) {
            const size_t eq = item.find('=');
            if (eq != std::string_view::npos && zucommon::util::TrimSpace(item.substr(eq + 1)) == "?")
                out.args.emplace_back(arg, zucommon::util::TrimSpace(item.substr(0, eq)));
            arg += MarkCount(item);
        }
        return out;
    }
    return {};
}

void CheckBoundValues(Session& db, const Statement& statement) {
    if (!WidthState().enabled.load(std::memory_order_relaxed)) return;
    const BoundColumns bound = BoundColumnsOf(statement.sql);
    for (const auto& [arg, column] : bound.args)
        if (arg < statement.args.size())
            CheckColumnValue(db, bound.table, column, statement.args[arg], UnquotedName(column));
}

}  // namespace common::dbutil
