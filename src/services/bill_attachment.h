#pragma once

// Pictures attached to bills and to customer and supplier records: the BillAttachment rows of
// one bill type and id, and the files that move into the attachment folder with them.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dbutil/rowset.h"
#include "services/upload_files.h"

namespace common::dbutil {
class Session;
}

namespace services {

inline constexpr std::string_view kAttachmentNoPermIDText = "此单据类型未设置权限ID";
inline constexpr std::string_view kAttachmentNoRightText = "没有修改附件的权限";
inline constexpr std::string_view kAttachmentBadPathText = "附件图片路径无效";
inline constexpr std::string_view kAttachmentMissingFileText = "附件图片文件不存在";
inline constexpr std::string_view kAttachmentMoveFailedText = "附件图片文件移动失败";

/// BillAttachment.BillType of a customer's and a supplier's attachments (a bill kind's is its
/// BillKind::attachment_type).
inline constexpr std::string_view kCustomerAttachmentType = "AgentCustomer";
inline constexpr std::string_view kSupplierAttachmentType = "ASupply";

/// The module whose rule edit_att guards attachments of a bill type; empty for an unknown type.
std::string_view BillAttachmentModule(std::string_view bill_type);

/// One element of the attachment list a client sends.
struct AttachmentItem {
    std::string imgurl;  // a kept picture's listed address, or a new picture's upload path
    std::string attid;   // the id of a kept picture; empty for a new one
    std::string remark;
    std::string srcfile;  // the name the user uploaded the file under
};

/// The items of a loosely typed list: an element that is no object reads as an empty item, and
/// members are read as texts.
std::vector<AttachmentItem> AttachmentItemsFromJson(const zucommon::util::JsonArray& items);
/// The items of a request's `attachments` member (nullptr when the request lacks it): a value that
/// is no list counts as no items, as the saves read it.
std::vector<AttachmentItem> AttachmentItemsOf(const zucommon::util::Json* value);

/// Files to move into the attachment folder once the transaction that wrote their rows has
/// committed: a rolled-back save must leave its uploads where they were. A failed move is
/// kAttachmentMoveFailedText + ": …".
class [[nodiscard]] AttachmentFileMoves : public PendingFileMoves {
public:
    AttachmentFileMoves() : PendingFileMoves(kAttachmentMoveFailedText) {}
};

/// BillAttachmentUpdateImages: makes the attachments of (bill type, bill id) equal to `items`
/// within `db` (the caller's transaction) and returns the file moves to apply after its commit.
/// Does nothing when custom.bill_attachment_dir or custom.bill_attachment_web_base_url is empty.
/// Unless `skip_rights`, the user needs rule edit_att of the bill type's module: an unknown type
/// or a refusal is success without change when `quiet`, else kAttachmentNoPermIDText or
/// kAttachmentNoRightText. A new picture's `imgurl` must be a relative path that, resolved
/// against the working folder with its links followed, names a file inside kUploadRoot; anything
/// else is refused (kAttachmentBadPathText, kAttachmentMissingFileText) before any row is
/// written. Throws database failures.
AttachmentFileMoves BillAttachmentUpdateImages(common::dbutil::Session& db, std::string_view bill_type,
                                               std::string_view bill_id, std::string_view user_id, bool skip_rights,
                                               bool quiet, const std::vector<AttachmentItem>& items);

/// GetBillAttachments: the attachments of the bill in display order with attid, imgurl, srcfile,
/// remark, cuserid, created_at (19 characters) and cusername. Throws DbError.
common::dbutil::RowSet GetBillAttachments(common::dbutil::Session& db, std::string_view bill_type,
                                          std::string_view bill_id);

/// DelBillAttachments: deletes every attachment row of the bill; files are not removed.
void DelBillAttachments(common::dbutil::Session& db, std::string_view bill_type, std::string_view bill_id);

}  // namespace services
