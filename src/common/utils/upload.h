#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace common::utils {

/// What form values of one body may take in all: 10 MiB.
inline constexpr int64_t kMaxFormValueBytes = 10 * 1024 * 1024;
inline constexpr std::string_view kFormTooLargeText = "multipart message too large";
inline constexpr std::string_view kUploadBodyInvalidText = "上传内容格式无效";
inline constexpr std::string_view kFileKindRefusedText = "不允许上传此类型的文件";
inline constexpr std::string_view kFileTooLargeText = "上传文件过大";
inline constexpr std::string_view kBadFileNameText = "上传文件名无效";
inline constexpr std::string_view kTooManyFilesText = "上传文件数过多，不能超过";

/// Limits of the files one upload may write.
struct UploadLimits {
    /// Extensions allowed, lower case without the point; empty allows every kind.
    std::vector<std::string> allowed_exts;
    /// Largest size of one file in bytes; 0 or less: no limit.
    int64_t max_file_bytes = 0;
    /// Most file parts of one body; 0 or less: no limit.
    int64_t max_files = 0;
};

struct UploadResult {
    std::string path;       // the folder and file name joined and cleaned
    std::string file_name;  // the saved file's name
    int files = 0;          // how many files were written
};

/// The extension of a file name: from its last point on, point included, when that point
/// follows the last slash; else empty.
std::string FileExtension(std::string_view name);

/// HttpUploadBase: writes the files of the multipart body into `folder` (created with its
/// parents when missing). Each file part is streamed into a temporary file beside its target in
/// pieces of 100,000 bytes and renamed into place when the part ends, so that no half-written
/// file ever carries the target name. Naming: see the extension and name rules of the upload
/// (`name`, `id_name`, `ext`). Form values may take kMaxFormValueBytes in all. Returns the path
/// and name of the last file written (both empty with no file part). Throws
/// zucommon::util::Error: the multipart reader's texts, "multipart message too large",
/// kFileKindRefusedText for an extension outside the limits (before anything is written),
/// kFileTooLargeText (code 413) for a file over the size limit (its temporary file removed),
/// kBadFileNameText for a name that is no plain file name, kTooManyFilesText + "<n>个" (code 413)
/// for a body with more file parts than the limit (found before any file is written), and the
/// system's text for the folder or a file. Files written before a failure stay.
UploadResult HttpUploadBase(std::string_view content_type, std::string_view body, const std::string& folder,
                            std::string_view name, bool id_name, std::string_view ext,
                            const UploadLimits& limits = {});

}  // namespace common::utils
