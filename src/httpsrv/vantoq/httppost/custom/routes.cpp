/*
 * Maps the tag-price rule paths to their handlers, all through Gated. Gated is given only the
 * handler, not a right, so add, set and del each demand their own rule with Require; a new writing
 * handler has to do the same.
 */
#include "httpsrv/vantoq/httppost/custom/routes.h"

#include "httpsrv/vantoq/httppost/custom/post_custom_dpprice_setting.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::custom {

const RouteList& Routes() {
    static const RouteList routes = {
        // tag-price rules
        {"/custom_dpprice_setting.list", Gated<CustomDppriceSettingList>},
        {"/custom_dpprice_setting_ui.get", Gated<CustomDppriceSettingUIGet>},
        {"/custom_dpprice_setting_detail_ui.get", Gated<CustomDppriceSettingDetailUIGet>},
        {"/custom_dpprice_setting.get", Gated<CustomDppriceSettingGet>},
        {"/custom_dpprice_setting.add", Gated<CustomDppriceSettingAdd>},
        {"/custom_dpprice_setting.set", Gated<CustomDppriceSettingSet>},
        {"/custom_dpprice_setting.del", Gated<CustomDppriceSettingDel>},
    };
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::custom
