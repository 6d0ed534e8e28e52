#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// Upload, client settings, custom views and mini-program messages; all behind the session gate.
namespace httpsrv::vantoq::httppost {

/// /vantoq/file.upload: stores the multipart body's file, registers it in static_file.
Reply UploadFile(Request& r);
/// /vantoq/config.get: the settings that shape the client's screens.
Reply ConfigGet(Request& r);
/// /vantoq/custom_view.get: a page template of templates/vantoq rendered as JSON.
Reply CustomViewGet(Request& r);
/// /vantoq/mpsendmessage: a mini-program message about a sale outbound or distribution bill.
Reply MpSendMessage(Request& r);

}  // namespace httpsrv::vantoq::httppost
