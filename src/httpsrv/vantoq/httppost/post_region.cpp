/*
 * Answers the region dictionary's requests by handing each, with the one constant kRegion, to the
 * matching shared Dict handler, so table, column, messages and procedure are settled in a single
 * place.
 */
#include "httpsrv/vantoq/httppost/post_region.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// has_some goes with RegionSome below, the picker request that not every dictionary offers.
constexpr services::DictDef kRegion{
    .word = "region",
    .table = "DictRegion",
    .column = "Region",
    .title = "区域名称",
    .empty_text = "区域名称不能为空",
    .exists_text = "区域名称已经存在",
    .not_found_text = "区域信息不存在",
    .procedure = "p_region_list",
    .has_some = true,
    .trim_reads = true,
};

}  // namespace

Reply RegionList(Request& r) {
    return DictList(r, kRegion);
}
Reply RegionGet(Request& r) {
    return DictGet(r, kRegion);
}
Reply RegionAdd(Request& r) {
    return DictAdd(r, kRegion);
}
Reply RegionSet(Request& r) {
    return DictSet(r, kRegion);
}
Reply RegionDel(Request& r) {
    return DictDel(r, kRegion);
}
Reply RegionSome(Request& r) {
    return DictSome(r, kRegion);
}

}  // namespace httpsrv::vantoq::httppost
