/*
 * Shrinks picture files with libvips and reads their dimensions. A file is read whole into memory,
 * its format is told from its first bytes, and vips opens it from that memory; the compression
 * then turns, scales and encodes it and swaps the result in by a rename. vips computes pixels
 * late, mostly while encoding, so the file's bytes must outlive the images made from them.
 * Failures travel as Error, with the pending vips text added where vips was the one to fail.
 */
#include "common/utils/image.h"

#include <fcntl.h>
#include <unistd.h>
#include <vips/vips.h>

#include <cerrno>
#include <cmath>
#include <mutex>
#include <utility>

#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/uuid.h"

namespace common::utils {

namespace {

using zucommon::util::Error;

constexpr int kDefaultJpegQuality = 75;

void InitVips() {
    static std::once_flag once;
    // When the start fails, the exception leaves the flag unset, so the next picture tries again.
    std::call_once(once, [] {
        if (VIPS_INIT("vantoqsrv") != 0) throw Error("vips: " + std::string(vips_error_buffer()));
        // Pictures are decoded once each: caching operations only holds memory.
        vips_cache_set_max(0);
    });
}

// The pending vips error text, taken out of the shared buffer.
std::string VipsError(std::string_view what) {
    // Copied before the clear, which empties the buffer this text comes from.
    std::string text = vips_error_buffer();
    vips_error_clear();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return std::string(what) + (text.empty() ? "" : ": " + text);
}

// Owns one VipsImage reference.
class Image {
public:
    Image() = default;
    explicit Image(VipsImage* image) : image_(image) {}
    ~Image() {
        if (image_ != nullptr) g_object_unref(image_);
    }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    // The source is left null, so its destructor releases nothing and the reference keeps one
    // owner.
    Image(Image&& other) noexcept : image_(std::exchange(other.image_, nullptr)) {}
    Image& operator=(Image&& other) noexcept {
        // The picture held before moves into `other` and is released when that one is destroyed.
        std::swap(image_, other.image_);
        return *this;
    }
    VipsImage* get() const { return image_; }
    // For a vips call to store its result in. The call overwrites the pointer without releasing
    // what was there, so pass an empty Image.
    VipsImage** out() { return &image_; }

private:
    VipsImage* image_ = nullptr;
};

std::string ReadFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error(zucommon::util::OsErrorText("open", path, errno));
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may change errno before the text is made.
            const int err = errno;
            ::close(fd);
            throw Error(zucommon::util::OsErrorText("read", path, err));
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

// Writes `data` to a temporary file beside `path` and renames it over `path`.
void ReplaceFile(const std::string& path, std::string_view data) {
    // Beside the target, so that both names are on one file system, where rename replaces the
    // target in a single step. The UUID keeps two writers of the same path apart.
    const std::string temp = path + ".tmp-" + zucommon::util::NewUUID(true);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw Error(zucommon::util::OsErrorText("open", path, errno));
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            throw Error(zucommon::util::OsErrorText("write", path, err));
        }
        // write may take fewer bytes than it was offered; the loop goes on with the rest.
        data.remove_prefix(static_cast<size_t>(n));
    }
    // Some file systems report a failed write only at close. The rename is then skipped and the
    // old target stays as it was.
    if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw Error(zucommon::util::OsErrorText("write", path, err));
    }
}

struct Decoded {
    ImageFormat format;
    Image image;
};

Decoded Decode(const std::string& data) {
    // Told before vips starts, so that data of an unknown format never reaches its loaders.
    const ImageFormat format = SniffImageFormat(data);
    if (format == ImageFormat::kUnknown) throw Error("image: unknown format");
    InitVips();
    // The image reads from `data` lazily: callers keep it alive until the encoding is done.
    Image image(vips_image_new_from_buffer(data.data(), data.size(), "", nullptr));
    if (image.get() == nullptr) throw Error(VipsError("image: decode failed"));
    return {format, std::move(image)};
}

// Scales `in` to exactly width x height with Lanczos-3; alpha is premultiplied around the
// filter so that transparent pixels do not bleed their colour into the edges.
Image Resize(Image in, int width, int height) {
    const int w = vips_image_get_width(in.get());
    const int h = vips_image_get_height(in.get());
    if (w == width && h == height) return in;
    const bool alpha = vips_image_hasalpha(in.get());
    // Premultiplying turns the bands into floating point; the format is remembered to cast back to
    // at the end.
    const VipsBandFormat band_format = vips_image_get_format(in.get());
    if (alpha) {
        Image pre;
        if (vips_premultiply(in.get(), pre.out(), nullptr) != 0) throw Error(VipsError("image: resize failed"));
        in = std::move(pre);
    }
    Image out;
    // The two directions scale apart, so the aspect may change: 4000 x 3000 to 800 x 800 scales by
    // 0.2 across and about 0.267 down.
    if (vips_resize(in.get(), out.out(), static_cast<double>(width) / w, "vscale",
                    static_cast<double>(height) / h, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) != 0)
        throw Error(VipsError("image: resize failed"));
    // The scale factors are rounded inside the filter: trim or pad to the exact size asked for.
    if (vips_image_get_width(out.get()) != width || vips_image_get_height(out.get()) != height) {
        Image exact;
        if (vips_embed(out.get(), exact.out(), 0, 0, width, height, "extend", VIPS_EXTEND_COPY, nullptr) != 0)
            throw Error(VipsError("image: resize failed"));
        out = std::move(exact);
    }
    if (alpha) {
        // Divide by alpha first, cast second: rounding to whole numbers before the division would
        // lose colour in nearly transparent pixels.
        Image un, cast;
        if (vips_unpremultiply(out.get(), un.out(), nullptr) != 0 ||
            vips_cast(un.get(), cast.out(), band_format, nullptr) != 0)
            throw Error(VipsError("image: resize failed"));
        out = std::move(cast);
    }
    return out;
}

// Any format but JPEG is written as PNG, so the caller must have turned GIF away before. `quality`
// has no effect on a PNG.
std::string Encode(ImageFormat format, const Image& image, int quality) {
    void* buf = nullptr;
    size_t len = 0;
    int rc = 0;
    if (format == ImageFormat::kJpeg) {
        // 0 or -5 becomes 75, and 150 becomes 100.
        if (quality <= 0) quality = kDefaultJpegQuality;
        if (quality > 100) quality = 100;
        rc = vips_jpegsave_buffer(image.get(), &buf, &len, "Q", quality, "strip", TRUE, nullptr);
    } else {
        rc = vips_pngsave_buffer(image.get(), &buf, &len, "strip", TRUE, nullptr);
    }
    if (rc != 0) throw Error(VipsError("image: encode failed"));
    std::string out(static_cast<const char*>(buf), len);
    // vips allocated the buffer with GLib, so g_free releases it once its bytes are copied.
    g_free(buf);
    return out;
}

}  // namespace

// Each signature is compared only when `head` is long enough for it; empty or shorter data is
// kUnknown.
ImageFormat SniffImageFormat(std::string_view head) {
    if (head.size() >= 3 && head.substr(0, 3) == "\xFF\xD8\xFF") return ImageFormat::kJpeg;
    if (head.size() >= 8 && head.substr(0, 8) == "\x89PNG\r\n\x1A\n") return ImageFormat::kPng;
    if (head.size() >= 6 && (head.substr(0, 6) == "GIF87a" || head.substr(0, 6) == "GIF89a"))
        return ImageFormat::kGif;
    return ImageFormat::kUnknown;
}

// The size is as stored, with no turn applied: a JPEG stored 4000 x 3000 with a quarter turn in
// its tag answers 4000 x 3000, while ImgFileCompress works on 3000 x 4000.
std::pair<int, int> ImageFileSize(const std::string& path) {
    const Decoded decoded = Decode(ReadFile(path));
    return {vips_image_get_width(decoded.image.get()), vips_image_get_height(decoded.image.get())};
}

void ImgFileCompress(const std::string& source, const std::string& target, int quality, int width, int height,
                     bool keep_ratio) {
    // Needed to the end: the encoding still reads pixels from it, and its size is what the result
    // must beat.
    const std::string data = ReadFile(source);
    Decoded decoded = Decode(data);
    // Phone pictures carry their turn in a tag that the encoder drops: turn the pixels instead.
    Image image;
    if (decoded.format == ImageFormat::kJpeg) {
        if (vips_autorot(decoded.image.get(), image.out(), nullptr) != 0)
            throw Error(VipsError("image: decode failed"));
    } else {
        image = std::move(decoded.image);
    }
    // Measured after the turn, so the width and height asked for mean the upright picture.
    const int w = vips_image_get_width(image.get());
    const int h = vips_image_get_height(image.get());
    if (w == 0 || h == 0) return;
    // A given width wins and the height passed in is ignored: 4000 x 3000 with width 800 gives 800
    // / 4000 * 3000 = 600. Fractions are cut off, so a 10000 x 3 picture at width 100 gets height
    // 0 and is re-encoded unscaled.
    if (keep_ratio) {
        if (width != 0) {
            height = static_cast<int>(static_cast<double>(width) / w * h);
        } else if (height != 0) {
            width = static_cast<int>(static_cast<double>(height) / h * w);
        }
    }
    if (decoded.format == ImageFormat::kGif) throw Error(std::string(kImageFormatNotCompressibleText));
    // A negative or vanishing size leaves the picture as it is.
    if (width > 0 && height > 0) image = Resize(std::move(image), width, height);
    const std::string encoded = Encode(decoded.format, image, quality);
    // An equal size counts as no gain. `target` is then not written, so a separate target path may
    // not exist after a normal return.
    if (encoded.size() >= data.size()) return;
    ReplaceFile(target, encoded);
}

}  // namespace common::utils
