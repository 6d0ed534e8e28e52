#include "httpsrv/vantoq/httppost/common/post_common.h"

#include "common/dbutil/db.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/common/common_data.h"
#include "services/bill_attachment.h"
#include "services/bill_names.h"
#include "services/bill_sources.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::common {

namespace {

struct RequiredFieldsRequest {
    std::string AppID;
};

struct BillAttachmentRequest {
    std::string BillType;
    std::string BillID;
    zucommon::util::JsonArray Attachments;
};

void BindRecord(const zucommon::util::Json& value, RequiredFieldsRequest& out) {
    zucommon::model::RecordReader r(value, "RequiredFieldsRequest");
    r.Text("AppID", "appid", out.AppID, zucommon::model::Need::kRequired);
    r.Finish();
}

void BindRecord(const zucommon::util::Json& value, BillAttachmentRequest& out) {
    zucommon::model::RecordReader r(value, "BillAttachmentRequest");
    r.Text("BillType", "bill_type", out.BillType, zucommon::model::Need::kRequired);
    r.Text("BillID", "bill_id", out.BillID, zucommon::model::Need::kRequired);
    r.Values("Attachments", "attachments", out.Attachments, zucommon::model::Need::kRequired);
    r.Finish();
}

}  // namespace

Reply CopyBillList(Request& r) {
    return Reply::AllRows(CopyBillRows(r.Db(), r.UserID()));
}

Reply RequiredFieldsList(Request& r) {
    const auto in = r.Bind<RequiredFieldsRequest>();
    // The app id is checked before the database is opened.
    if (RequiredFieldsModule(in.AppID).empty()) throw zucommon::util::Error(std::string(kNotImplementedText));
    const auto names = RequiredFieldNames(r.Db(), in.AppID);
    if (names.empty()) return Reply::Null();
    zucommon::util::JsonArray list;
    for (const auto& n : names)
        list.emplace_back(n);
    return Reply::Ok(list);
}

Reply BillAttachmentUpdateImages(Request& r) {
    const auto in = r.Bind<BillAttachmentRequest>();
    const std::string& user_id = r.UserID();
    auto tx = r.Db().Begin();
    // The uploader first, as every write holds the records it names before the bill it names.
    services::HoldNamedRecords(*tx, {{services::NamedKind::kUser, user_id}});
    // The attachments name a bill or record that is there, held as its delete holds it: the next
    // one given a deleted number would show them.
    const std::string owner = services::HoldAttachmentOwner(*tx, in.BillType, in.BillID);
    const auto moves = services::BillAttachmentUpdateImages(
        *tx, in.BillType, owner, user_id, false, false, services::AttachmentItemsFromJson(in.Attachments));
    tx->Commit();
    moves.Apply();
    return Reply::Null();
}

}  // namespace httpsrv::vantoq::httppost::common
