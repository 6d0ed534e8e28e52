/*
 * Answers a picker request for provinces by handing a single constant description to QuerySome.
 */
#include "httpsrv/vantoq/httppost/basic/post_province_v2.h"

#include "httpsrv/vantoq/query_some.h"

namespace httpsrv::vantoq::httppost::basic {

namespace {

// Unlike a picker with a choice parameter, this one has a single source. The province text serves
// as both id and name.
const httpbase::PickerDef kProvinceSome{.table = "dbo.DictProvince",
                                        .fields = {{"id", "province"}, {"name", "province"}},
                                        .default_keyword_fields = {"id"},
                                        .default_query_fields = {"id", "name"},
                                        .default_order = "province"};

}  // namespace

Reply ProvinceSome(Request& r) {
    return QuerySome(r, kProvinceSome);
}

}  // namespace httpsrv::vantoq::httppost::basic
