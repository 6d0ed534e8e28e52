/*
 * Makes image files for tests through libvips, as grey noise repeated into the wanted number of
 * bands, cast to bytes, tagged sRGB and saved as PNG or JPEG; a tiny GIF comes from fixed bytes
 * instead.
 */
#include "support/pictures.h"

#include <vips/vips.h>

#include <stdexcept>

namespace testsupport {

void WritePicture(const std::string& path, int width, int height, int bands, bool png, int quality) {
    if (VIPS_INIT("vantoq-tests") != 0) throw std::runtime_error("vips");
    VipsImage* noise = nullptr;
    VipsImage* joined = nullptr;
    VipsImage* bytes = nullptr;
    VipsImage* rgb = nullptr;
    int rc = vips_gaussnoise(&noise, width, height, "mean", 128.0, "sigma", 40.0, "seed", 7, nullptr);
    // All bands share one noise image. The array holds four, so `bands` must lie between 1 and 4.
    VipsImage* planes[4] = {noise, noise, noise, noise};
    if (rc == 0) rc = vips_bandjoin(planes, &joined, bands, nullptr);
    if (rc == 0) rc = vips_cast(joined, &bytes, VIPS_FORMAT_UCHAR, nullptr);
    if (rc == 0) rc = vips_copy(bytes, &rgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    if (rc == 0)
        rc = png ? vips_pngsave(rgb, path.c_str(), nullptr) : vips_jpegsave(rgb, path.c_str(), "Q", quality, nullptr);
    // Runs after a failure too: images not reached are still null.
    for (VipsImage* i : {noise, joined, bytes, rgb})
        if (i != nullptr) g_object_unref(i);
    if (rc != 0) throw std::runtime_error("cannot write the picture " + path);
}

std::string GifBytes() {
    // The explicit length keeps the zero bytes, where a plain C string would end.
    return std::string(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00"
        "\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
        43);
}

}  // namespace testsupport
