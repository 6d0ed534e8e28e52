/*
 * Maps the goods extension records and the tag price rules to their tables. Records with creator,
 * updater and time members pass their columns through detail::WithAudit, which is why those four
 * have no Col line here; the link tables lack such members and list their columns directly. The
 * link tables use two-column keys that start from the goods id.
 */
#include "dbmodel/custom/goods.h"

#include "dbmodel/schema_util.h"

namespace dbmodel::custom {

using common::dbutil::Col;

const RecordSchema& Goods::Schema() const {
    using R = Goods;
    // barcode has a plain index, not a unique one, so the table accepts two goods with the same
    // barcode and a look-up by it must expect several rows.
    static const RecordSchema s{"goods",
                                detail::WithAudit<R>({
                                    Col<&R::id>("id").Type("varchar(100)").Key(),
                                    Col<&R::barcode>("barcode").Type("varchar(100)").Index(),
                                    Col<&R::avatar_url>("avatar_url").Default("''"),
                                    Col<&R::static_file_id>("static_file_id").NotNull().Default("''").Index(),
                                })};
    return s;
}

const RecordSchema& GoodsColorImage::Schema() const {
    using R = GoodsColorImage;
    static const RecordSchema s{"goods_color_image",
                                {
                                    Col<&R::goods_id>("goods_id").Type("varchar(100)").Key(),
                                    Col<&R::color_id>("color_id").Type("varchar(100)").Key(),
                                    Col<&R::avatar_url>("avatar_url").Type("varchar(300)"),
                                    Col<&R::static_file_id>("static_file_id").NotNull().Default("''").Index(),
                                    Col<&R::order_index>("order_index").NotNull().Default("0"),
                                }};
    return s;
}

const RecordSchema& GoodsSize::Schema() const {
    using R = GoodsSize;
    // The size text is part of the key, and order_index carries the display order, since sorting
    // the text would give L, M, S instead of S, M, L.
    static const RecordSchema s{"goods_size",
                                {
                                    Col<&R::goods_id>("goods_id").Type("varchar(100)").Key(),
                                    Col<&R::size>("size").Type("varchar(100)").Key(),
                                    Col<&R::group_id>("group_id"),
                                    Col<&R::order_index>("order_index").NotNull().Default("0"),
                                }};
    return s;
}

const RecordSchema& GoodsSupplier::Schema() const {
    using R = GoodsSupplier;
    static const RecordSchema s{"goods_supplier",
                                {
                                    Col<&R::goods_id>("goods_id").Type("varchar(100)").Key(),
                                    Col<&R::supplier_id>("supplier_id").Type("varchar(100)").Key(),
                                    Col<&R::order_index>("order_index").NotNull().Default("0"),
                                }};
    return s;
}

const RecordSchema& CustomDppriceSetting::Schema() const {
    using R = CustomDppriceSetting;
    // The five columns must share this one name to form a single index over their combination. A
    // different name on one of them would make that column unique by itself, allowing one rule per
    // brand, for example.
    constexpr const char* kUnique = "uidx_custom_dpprice_setting";
    // Rules equal in four of the columns may coexist when the fifth differs. The default of 1 for
    // multi works only for inserts that omit the column, as a fresh object holds 0. "add" is a
    // reserved word in T-SQL, so handwritten SQL needs [add].
    static const RecordSchema s{
        "custom_dpprice_setting",
        detail::WithAudit<R>({
            Col<&R::id>("id").Key().AutoIncrement(),
            Col<&R::dptype>("dptype").Type("varchar(50)").NotNull().Default("''").UniqueIndex(kUnique),
            Col<&R::brand>("brand").Type("varchar(50)").NotNull().Default("''").UniqueIndex(kUnique),
            Col<&R::category>("category").Type("varchar(50)").NotNull().Default("''").UniqueIndex(kUnique),
            Col<&R::series>("series").Type("varchar(50)").NotNull().Default("''").UniqueIndex(kUnique),
            Col<&R::item>("item").Type("varchar(50)").NotNull().Default("''").UniqueIndex(kUnique),
            Col<&R::multi>("multi").NotNull().Default("1"),
            Col<&R::add>("add").NotNull().Default("0"),
            Col<&R::round>("round").NotNull().Default("0"),
            Col<&R::tail_num>("tail_num").Type("varchar(5)").NotNull().Default("''"),
        })};
    return s;
}

}  // namespace dbmodel::custom
