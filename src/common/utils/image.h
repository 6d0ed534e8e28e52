#pragma once

#include <string>
#include <string_view>

namespace common::utils {

inline constexpr std::string_view kImageFormatNotCompressibleText = "该图片格式不支持压缩";

/// The formats the recompression can decode.
enum class ImageFormat { kUnknown, kJpeg, kPng, kGif };

/// The format by the first bytes of the data.
ImageFormat SniffImageFormat(std::string_view head);

/// ImgFileCompress: decodes the picture at `source` (JPEG, PNG or GIF), scales it to width x
/// height with Lanczos-3 when both end up non-zero (with `keep_ratio` the missing one follows
/// from the given one and the picture's aspect), re-encodes it in its own format (JPEG at
/// `quality`, 1 to 100, 0 or less meaning the usual 75; PNG at the default compression) and
/// writes the result to `target` only when it is smaller than the source file. A picture of zero
/// width or height is left alone. Source and target may be the same path; the target is replaced
/// whole, never left half-written. Throws zucommon::util::Error: the read or decode failure,
/// kImageFormatNotCompressibleText for a GIF, or the write failure.
void ImgFileCompress(const std::string& source, const std::string& target, int quality, int width, int height,
                     bool keep_ratio);

/// The width and height of the picture in the file; throws as ImgFileCompress does when it cannot
/// be decoded.
std::pair<int, int> ImageFileSize(const std::string& path);

}  // namespace common::utils
