/*
 * Serves the 厂家 dictionary, including its UI, detail form and picker, by pairing each request with
 * one definition and calling the generic Dict function for the action. Replies and errors come
 * back from that function unchanged.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_manufacturer.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// picker_column is the lower-case form of column; the two are separate members and must be kept in
// step by hand. It is set together with generation kSecond, as in the other dictionaries with UI
// and detail form handlers.
constexpr services::DictDef kGoodsBaseManufacturer{
    .word = "goods_base_manufacturer",
    .table = "DictManufacturer",
    .column = "Manufacturer",
    .picker_column = "manufacturer",
    .title = "厂家",
    .empty_text = "厂家不能为空",
    .exists_text = "厂家已经存在",
    .not_found_text = "厂家信息不存在",
    .procedure = "p_goods_base_manufacturer_list",
    .generation = services::DictGeneration::kSecond,
    .has_some = true,
};

}  // namespace

Reply GoodsBaseManufacturerList(Request& r) {
    return DictList(r, kGoodsBaseManufacturer);
}
Reply GoodsBaseManufacturerUIGet(Request& r) {
    return DictUIGet(r, kGoodsBaseManufacturer);
}
Reply GoodsBaseManufacturerDetailUIGet(Request& r) {
    return DictDetailUIGet(r, kGoodsBaseManufacturer);
}
Reply GoodsBaseManufacturerSome(Request& r) {
    return DictSome(r, kGoodsBaseManufacturer);
}
Reply GoodsBaseManufacturerGet(Request& r) {
    return DictGet(r, kGoodsBaseManufacturer);
}
Reply GoodsBaseManufacturerAdd(Request& r) {
    return DictAdd(r, kGoodsBaseManufacturer);
}
Reply GoodsBaseManufacturerSet(Request& r) {
    return DictSet(r, kGoodsBaseManufacturer);
}
Reply GoodsBaseManufacturerDel(Request& r) {
    return DictDel(r, kGoodsBaseManufacturer);
}

}  // namespace httpsrv::vantoq::httppost
