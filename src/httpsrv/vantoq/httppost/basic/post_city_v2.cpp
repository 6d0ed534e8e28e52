/*
 * Serves a city picker by passing one constant definition over dbo.DictCity to the shared
 * QuerySome.
 */
#include "httpsrv/vantoq/httppost/basic/post_city_v2.h"

#include "httpsrv/vantoq/query_some.h"

namespace httpsrv::vantoq::httppost::basic {

namespace {

// Both id and name read the column city, so a city's text serves as its own key.
const httpbase::PickerDef kCitySome{.table = "dbo.DictCity",
                                    .fields = {{"id", "city"}, {"name", "city"}},
                                    .default_keyword_fields = {"id"},
                                    .default_query_fields = {"id", "name"},
                                    .default_order = "city"};

}  // namespace

Reply CitySome(Request& r) {
    return QuerySome(r, kCitySome);
}

}  // namespace httpsrv::vantoq::httppost::basic
