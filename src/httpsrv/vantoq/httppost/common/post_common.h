#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// Endpoints that serve every bill kind: copy targets, required fields and bill attachments.
namespace httpsrv::vantoq::httppost::common {

/// /vantoq/copy_bill.list: the bill pages the user may copy a bill into.
Reply CopyBillList(Request& r);
/// /vantoq/required_fields.list: the client names of the ERP's required fields of a form.
Reply RequiredFieldsList(Request& r);
/// /vantoq/billattachment.updateimages: the attachments of one bill, in one transaction; the
/// files move after its commit.
Reply BillAttachmentUpdateImages(Request& r);

}  // namespace httpsrv::vantoq::httppost::common
