#pragma once

#include <string>

namespace testsupport {

/// Writes a noisy picture (noise compresses badly, so the JPEG quality decides the size) of
/// `bands` bands (3: RGB, 4: RGBA) to `path` as PNG or as JPEG at `quality`.
void WritePicture(const std::string& path, int width, int height, int bands, bool png, int quality = 95);

/// The classic 1 x 1 GIF.
std::string GifBytes();

}  // namespace testsupport
