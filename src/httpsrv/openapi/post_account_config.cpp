/*
 * Answers with one display switch taken from the custom configuration at each call; neither the
 * request nor the ticket changes the reply.
 */
#include "httpsrv/openapi/post_account_config.h"

#include "common/config/config.h"
#include "zucommon/util/json.h"

namespace httpsrv::openapi {

vantoq::Reply AccountConfigGet(vantoq::Request&, const TicketData&) {
    zucommon::util::JsonObject data;
    data["dorvelmp_hide_date_filter"] = common::config::ReadConfig().custom.dorvelmp_hide_date_filter;
    return vantoq::Reply::Ok(zucommon::util::Json(std::move(data)));
}

}  // namespace httpsrv::openapi
