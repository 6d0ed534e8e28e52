/*
 * Runs the image compressor on generated pictures and checks the size, format and presence of the
 * result. Sources and targets live in a temporary folder owned by the fixture, so each test starts
 * without a target file. The tests cover how the size is chosen, that a result is written only
 * when it is smaller, and that bad input fails without leaving output.
 */
#include "common/utils/image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/error_text.h"
#include "support/pictures.h"
#include "support/temp_folder.h"

namespace common::utils {
namespace {

namespace fs = std::filesystem;

class ImageTest : public testing::Test {
protected:
    std::string Picture(const std::string& name, int w, int h, int bands, bool png, int quality = 95) {
        const std::string path = dir_.File(name);
        testsupport::WritePicture(path, w, h, bands, png, quality);
        return path;
    }
    // The name has no extension, so the format checks have to go by the content.
    std::string Target() const { return dir_.File("out"); }

    testsupport::TempFolder dir_;
};

TEST_F(ImageTest, ScalesToTheGivenWidthKeepingTheRatio) {
    const std::string jpg = Picture("a.jpg", 1000, 500, 3, false);
    // After the quality come width, height and the keep-ratio flag, and a size of 0 means not
    // given. Going from 1000 to 500 halves the width, so the height of 500 becomes 250.
    ImgFileCompress(jpg, Target(), 80, 500, 0, true);
    EXPECT_EQ(ImageFileSize(Target()), (std::pair{500, 250}));
    EXPECT_EQ(SniffImageFormat(testsupport::FileContent(Target())), ImageFormat::kJpeg);

    // Height given: the width follows; both given without the ratio: exactly that size.
    const std::string png = Picture("a.png", 300, 200, 4, true);
    ImgFileCompress(png, Target(), 0, 0, 100, true);
    EXPECT_EQ(ImageFileSize(Target()), (std::pair{150, 100}));
    EXPECT_EQ(SniffImageFormat(testsupport::FileContent(Target())), ImageFormat::kPng);
    ImgFileCompress(png, Target(), 0, 90, 120, false);
    EXPECT_EQ(ImageFileSize(Target()), (std::pair{90, 120}));
}

TEST_F(ImageTest, WritesOnlyWhenTheResultIsSmaller) {
    // Without the ratio and one size missing the picture keeps its size and is re-encoded.
    const std::string fine = Picture("fine.jpg", 1000, 500, 3, false, 100);
    const auto before = fs::file_size(fine);
    // Source and target are the same file, so the smaller result replaces the picture in place.
    // The width of 500 has no effect here because the height is missing and the ratio is not kept.
    ImgFileCompress(fine, fine, 40, 500, 0, false);
    EXPECT_LT(fs::file_size(fine), before);
    EXPECT_EQ(ImageFileSize(fine), (std::pair{1000, 500}));

    const std::string coarse = Picture("coarse.jpg", 200, 100, 3, false, 10);
    const std::string original = testsupport::FileContent(coarse);
    // Encoding a quality 10 picture again at 100 gives no smaller file, so the source must stay
    // the same byte for byte.
    ImgFileCompress(coarse, coarse, 100, 0, 0, true);
    EXPECT_EQ(testsupport::FileContent(coarse), original);
    // With a separate target nothing is written and the source is not copied either, so a caller
    // can't count on the target existing.
    ImgFileCompress(coarse, Target(), 100, 0, 0, true);
    EXPECT_FALSE(fs::exists(Target()));
}

TEST_F(ImageTest, RefusesGifAndWhatItCannotDecode) {
    dir_.Write("a.gif", testsupport::GifBytes());
    dir_.Write("a.txt", "not a picture");
    // The first bytes look like a JPEG, so this gets past the format check and fails in decoding.
    // The test asks only for some error, not for a certain text.
    dir_.Write("broken.jpg", "\xFF\xD8\xFF\xE0 truncated");
    const std::string gif = dir_.File("a.gif");
    EXPECT_EQ(testsupport::ErrorText([&] { ImgFileCompress(gif, Target(), 80, 10, 0, true); }),
              "该图片格式不支持压缩");
    EXPECT_EQ(testsupport::FileContent(gif), testsupport::GifBytes());
    EXPECT_EQ(testsupport::ErrorText(
                  [&] { ImgFileCompress(dir_.File("a.txt"), Target(), 80, 10, 0, true); }),
              "image: unknown format");
    EXPECT_NE(testsupport::ErrorText(
                  [&] { ImgFileCompress(dir_.File("broken.jpg"), Target(), 80, 10, 0, true); }),
              "(no error)");
    // The target was never written, so this call has a missing source file.
    EXPECT_NE(testsupport::ErrorText([&] { ImgFileCompress(Target(), Target(), 80, 10, 0, true); }),
              "(no error)");
    EXPECT_FALSE(fs::exists(Target()));
}

}  // namespace
}  // namespace common::utils
