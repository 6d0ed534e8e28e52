#pragma once

// What the goods handlers ask before they change or delete a goods (is it, or one of its colours,
// on a bill), its size group and colours, the barcodes made from the configured rule, and the
// size groups of a set of goods. Every function throws the database's error unchanged
// (common::dbutil::DbError).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace common::dbutil {
class Session;
}

namespace services {

/// The goods row a barcode rule reads: the number without trailing blanks, the attributes as stored.
struct goodsStruct {
    std::string GoodsNo;
    std::string Brand;
    std::string Category;
    std::string Category2;
    std::string Range;
    std::string Year;
    std::string Season;
    std::string Sex;
    std::string Pattern;
    std::string Item;
};

/// One barcode to create (texts without trailing blanks).
struct goodsBarcodeStruct {
    std::string GoodsNo;
    std::string Colorid;
    std::string Size;
};

struct SizeGroup {
    std::string id;  // the size class
    std::vector<std::string> sizes;
};

struct SizeGroups {
    std::vector<SizeGroup> groups;  // by size class
    size_t max_sizes = 0;           // the most sizes of any group, 0 when there is none
};

struct ColorUse {
    std::vector<std::string> color_ids;  // the colours of the list found on bills
    std::string bill_kind;               // the first bill kind they were found on; "" when none
};

/// GoodsIsUsed: bills use the goods (the ERP procedure p_CheckExistsGoodsOfBill); always false
/// on ERP "635" and "820", without a query.
bool GoodsIsUsed(common::dbutil::Session& db, std::string_view goods_no);

/// GoodsIsUsedOnBills: GoodsIsUsed, and whether any goods or stock table of the table of
/// references (NamingColumns, kind kGoods) names the goods: every bill kind's lines, Stock, CStock.
bool GoodsIsUsedOnBills(common::dbutil::Session& db, std::string_view goods_no);

/// GoodsColorIsUsedForTable: the distinct colour ids of `color_ids` on the detail rows of the
/// goods' lines in one table pair. Names must be plain table and column names (else
/// zucommon::util::Error); an empty colour list finds nothing without a query.
std::vector<std::string> GoodsColorIsUsedForTable(common::dbutil::Session& db, std::string_view goods_no,
                                                  const std::vector<std::string>& color_ids,
                                                  std::string_view goods_table, std::string_view detail_table,
                                                  std::string_view line_id);

/// GoodsColorIsUsed: the first of the bill table pairs, in their fixed order, where colours of
/// the list appear with the goods: the colours found there and the pair's bill kind.
ColorUse GoodsColorIsUsed(common::dbutil::Session& db, std::string_view goods_no,
                          const std::vector<std::string>& color_ids);

/// GetGoodsSizeGroupID: the goods' Size_class as stored; "" when there is no goods.
std::string GetGoodsSizeGroupID(common::dbutil::Session& db, std::string_view goods_no);

/// GetGoodsColorIds: the goods' colour ids, blanks trimmed at both ends.
std::vector<std::string> GetGoodsColorIds(common::dbutil::Session& db, std::string_view goods_no);

/// _getGoodsItemByBarcodeRule: the code of the goods' attribute value in its dictionary. Throws
/// zucommon::util::Error "条形码生成规则要求<label>不能为空" for an empty value and
/// "条形码生成规则要求<label>编号不能为空[<value>]" when the dictionary has no code for it.
std::string _getGoodsItemByBarcodeRule(common::dbutil::Session& db, std::string_view label,
                                       std::string_view dict_table, std::string_view key_column,
                                       std::string_view code_column, std::string_view value);

/// The same for any code rule: the messages begin with `rule_text` ("货号生成规则要求" for goods
/// numbers) instead of the barcode rule's.
std::string GoodsRuleItemCode(common::dbutil::Session& db, std::string_view rule_text, std::string_view label,
                              std::string_view dict_table, std::string_view key_column, std::string_view code_column,
                              std::string_view value);

/// CreateBarcode: writes the Barcode rows that the goods lacks for its colours and the sizes of
/// its size class, made from `rule`. A serial placeholder continues from the largest serial that
/// stored barcodes of the rule carry; inside a transaction the serials stay locked until it ends,
/// so that two saves never hand out the same barcode. A missing goods, or one with every barcode,
/// writes nothing. Throws the rule's errors before anything is written.
void CreateBarcode(common::dbutil::Session& db, std::string_view goods_no, std::string_view rule);

/// MorvayGetSizeGroupsByGoodsIdsTable: the size groups of the size classes in `size_class_column`
/// of `table`, or, when that is empty, of the goods in `goods_column` ("" = "goods_no"); each
/// group's sizes in the order of their size columns. Names must be plain names (else
/// zucommon::util::Error).
SizeGroups MorvayGetSizeGroupsByGoodsIdsTable(common::dbutil::Session& db, std::string_view table,
                                              std::string_view goods_column,
                                              std::string_view size_class_column);

/// MorvayGetSizesBySizeClass: the sizes of the size class in display order.
std::vector<std::string> MorvayGetSizesBySizeClass(common::dbutil::Session& db, std::string_view size_class);

}  // namespace services
