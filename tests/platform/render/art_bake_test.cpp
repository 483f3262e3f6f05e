#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace pd {
namespace {

struct Rgba {
    png_uint_32 width = 0, height = 0;
    std::vector<png_byte> bytes;
};

bool ReadRgba(const std::string& file, Rgba& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.bytes.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr) != 0;
}

// The bake squeezes every picture after drawing it; what the game reads must still be exactly
// what the drawing tool drew. The sample holds world and UI art, pictures the squeeze turns into
// palettes (with and without transparency) and a page cut from a larger drawing.
TEST(ArtBake, SqueezedPicturesKeepTheDrawnPixels) {
    struct Case {
        const char* sprite;
        const char* drawing;
        const char* options;
    };
    const Case cases[] = {
        {"Gameplay/Balls/1", "world/Gameplay/Balls/1", "--zoom=1.28"},
        {"Menu/MenuBackground", "ui/Menu/MenuBackground", "--zoom=1"},
        {"Menu/IconClose", "ui/Menu/IconClose", "--zoom=1"},
        {"Menu/Backdrop", "ui/Menu/Backdrop", "--zoom=1"},
        {"Gameplay/BackgroundBottom", "cut/Gameplay/Background",
         "--zoom=0.64 --page-width=656 --page-height=202 --top=-1366"},
    };
    const std::filesystem::path drawn =
        std::filesystem::path(testing::TempDir()) / "art_bake_test_drawn.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sprite);
        const std::string command = std::string("\"") + PADDLEDUNK_RSVG_CONVERT + "\" " +
                                    c.options + " --format=png --output=\"" + drawn.string() +
                                    "\" \"" + PADDLEDUNK_ART_SOURCES + "/" + c.drawing + ".svg\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        Rgba expected, baked;
        ASSERT_TRUE(ReadRgba(drawn.string(), expected));
        ASSERT_TRUE(
            ReadRgba(std::string(PADDLEDUNK_TEST_ASSETS) + "/sprites/" + c.sprite + ".png", baked));
        EXPECT_EQ(baked.width, expected.width);
        EXPECT_EQ(baked.height, expected.height);
        EXPECT_TRUE(baked.bytes == expected.bytes);
    }
    std::filesystem::remove(drawn);
}

}  // namespace
}  // namespace pd
