#pragma once

// The work of the upload endpoint apart from its request shape: checking the folder the client
// asks for, writing the file, shrinking a picture, and registering the file in static_file.

#include <cstddef>
#include <string>
#include <string_view>

namespace httpsrv {
class Context;
}

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kBadUploadFolderText = "上传文件夹格式无效";
inline constexpr std::string_view kNoAttachmentFolderText = "未设置附件上传文件夹存放路径";
inline constexpr std::string_view kNoUploadedFileText = "没有上传文件";
/// Where uploads go, relative to the working folder.
inline constexpr std::string_view kUploadRoot = "vantoq/files";
/// The deepest and longest `file_dir` accepted: clients name a folder or two, and a long
/// chain would make thousands of folders before the system refused the path.
inline constexpr int kMaxUploadFolderDepth = 8;
inline constexpr std::size_t kMaxUploadFolderBytes = 255;

/// The query parameters of an upload.
struct UploadQuery {
    std::string file_dir;
    bool is_bill_att = false;
    std::string file_ext;
    bool compress = false;
    int quality = 0;
    int width = 0;
    int height = 0;
    std::string name;
    std::string file_type;
};

/// The parameters of the request target; a number that does not read counts as 0.
UploadQuery UploadQueryFrom(const Context& ctx);

/// The upload folder of `file_dir`: kUploadRoot joined with it. Throws kBadUploadFolderText for a
/// folder holding "./" or a NUL, or one that lies outside the root, also through a link, and
/// that text with the limits for one deeper or longer than they allow; creates no folder but
/// the root.
std::string UploadFolder(std::string_view file_dir);

/// Saves the one file of the multipart body under a new id in the upload folder, then shrinks a
/// .jpg, .jpeg or .png picture when asked to. Returns the saved path (relative to the working
/// folder). Throws kBadUploadFolderText, kNoAttachmentFolderText, kNoUploadedFileText, the
/// upload limits' refusals and the writer's or the image's failure (the saved file removed).
std::string SaveUpload(const UploadQuery& query, std::string_view content_type, std::string_view body);

/// Writes the static_file row of a saved file in a transaction of its own, then the operation-log
/// row of the upload (whose failure only goes to the main log). Throws the insert's failure.
void RegisterStaticFile(const Context& ctx, std::string_view user_id, const std::string& file_id,
                        const UploadQuery& query, const std::string& path);

}  // namespace httpsrv::vantoq::httppost
