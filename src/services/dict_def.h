#pragma once

// A name-keyed ERP dictionary declared as data: an ERP table whose one text column is the entry's
// key, code and name at once (goods categories, seasons, years, customer groups …). A dictionary
// is one entry; its handlers are one line each (httpsrv/vantoq/dict_reply.h):
//
//   inline constexpr services::DictDef kGoodsBaseYear{
//       .word = "goods_base_year", .table = "DictYear", .column = "Year",
//       .title = "年份名称", .empty_text = "年份名称不能为空", .exists_text = "年份名称已经存在",
//       .not_found_text = "货品年份信息不存在", .procedure = "p_goods_base_year_list",
//       .has_some = true};
//   Reply GoodsBaseYearDel(Request& r) { return DictDel(r, kGoodsBaseYear); }
//
// The list, picker, get and the three writes are built from it: the list as a mode of ListDef,
// the picker as a PickerDef, the statements by the functions below.

#include <string>
#include <string_view>
#include <vector>

#include "zucommon/util/json_fwd.h"

// The list and picker types are named only: the dictionaries' own files, one line a handler,
// need neither them nor the JSON they carry.
namespace httpsrv::vantoq::httpbase {
struct PickerDef;
}  // namespace httpsrv::vantoq::httpbase

namespace services {
struct ListDef;

enum class DictGeneration {
    kFirst,   // the list runs its procedure itself over the report cache (ListDef first mode)
    kSecond,  // the list goes through the report runner with its UI descriptors
};

struct DictDef {
    std::string_view word = {};    // the path word: "goods_base_year" for /goods_base_year.*
    std::string_view table = {};   // the ERP table, unqualified: "DictYear"
    std::string_view column = {};  // the name column as SQL writes it: "Year", "[Group]" for a reserved word
    // The name column as the picker's field map and order spell it; empty: `column`.
    std::string_view picker_column = {};
    std::string_view perm_id = {};  // the permission module of add, set and del; empty: `word`
    std::string_view title = {};    // the list's column title of `name`
    std::string_view empty_text = {};
    std::string_view exists_text = {};
    std::string_view not_found_text = {};
    std::string_view procedure = {};  // the list procedure: "p_goods_base_year_list"
    std::string_view api_name = {};   // the list's registered path; empty: `word` + ".list"
    DictGeneration generation = DictGeneration::kFirst;
    bool has_some = false;
    // A dictionary keyed by a code (the colours: ColorID, named by Color): the name column, and
    // the title of the code column that the list shows before the name.
    std::string_view name_column = {};
    std::string_view code_title = {};
    // Goods name an entry in `used_table`.`used_column` and keep that text: an entry they use is
    // not deleted ("<used_label>[<entry>]已被货品使用，不能删除").
    std::string_view used_table = {};
    std::string_view used_column = {};
    std::string_view used_label = {};
    // The colours: goods, bill size rows and stock rows name the entry by its code. Its delete
    // holds the goods dimension exclusively (services::HoldNamedForChange), which every write
    // naming a colour holds shared, and counts every column of the table of references that
    // names colours besides `used_table`.
    bool names_colors = false;
    // Second generation: the list UI offers the detail action and a detail form exists (a picker
    // such as the size types has neither).
    bool has_detail = true;
    int fixed_left_columns = 1;  // second generation: columns held at the left of the grid
    // The ERP column is fixed-width on some installations: reads give the name without its
    // trailing blanks.
    bool trim_reads = false;
    // Get looks up `id` without blanks at both ends (`code` is used as sent).
    bool trim_get_id = true;
    // First generation: the columns, order and filters go with every page, and a new report's
    // reply carries the columns with showSn alone (a later page neither).
    bool args_every_page = false;
    // Second generation: a tag of another form than the server's counts as no tag (a new report),
    // as the first generation always takes it.
    bool malformed_tag_is_none = false;
};

/// The page columns of a first-generation dictionary list procedure: what `outfields` may name.
const std::vector<std::string>& DictPageColumns();

/// The list of `def` as a ListDef: column map {name: {title, field}}, default item `name`, the
/// filters `keywords` and `name`; a first-generation dictionary runs the first-generation mode, a
/// second-generation one the report mode with @rawoutfields (the entry column always among
/// them), @for_select for a picker's `filter._type_` "select", @erp_version, the grid hints of a
/// new run and the report table dropped once its last page is read.
ListDef DictListDef(const DictDef& def);

/// The list UI descriptor of a second-generation dictionary: DefaultCommonUIV2GetBase over the
/// list's column map (items from the `outitems` query parameter) with the row actions and
/// behaviour keys of the dictionary lists.
zucommon::util::JsonObject DictListUI(std::string_view outitems_param, const DictDef& def);

/// The detail form of a second-generation dictionary: the one field `name`, captioned `title`.
zucommon::util::JsonObject DictDetailUI(const DictDef& def);

/// The picker of `def`: keyword field `id`, output fields `id` and `name` (both the name column),
/// ordered by the name column.
httpsrv::vantoq::httpbase::PickerDef DictPickerDef(const DictDef& def);

/// The statements of the dictionary operations, each with `?` marks for the values named.
struct DictStatements {
    std::string get;              // key → {id, name, state}
    std::string duplicate;        // name → count, under an update lock held to the end of the write
    std::string duplicate_other;  // new name, current name → count of other entries
    std::string insert;           // name
    std::string rename;           // new name, current name
    std::string remove;           // name
    std::string in_use;           // name → count of goods that use it (with `used_table`)
};
DictStatements DictSql(const DictDef& def);

/// The refusal of deleting `entry`, which goods use.
std::string DictInUseText(const DictDef& def, std::string_view entry);

/// The permission module of `def`.
std::string_view DictPermId(const DictDef& def);

}  // namespace services
