#include "platform/render/PngFile.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "support/EngineFixture.h"

namespace pd {
namespace {

Uint32 At(const SDL_Surface* s, int x, int y) {
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
}

// Every picture the game ships reads to the same pixels as SDL_image's reader gives, whether
// it is opaque (RGB) or not, and its mirror is the same picture back to front.
TEST(PngFile, BakedArtReadsAsSdlImageReadsItAndMirrors) {
    int files = 0, opaque = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(PADDLEDUNK_TEST_ASSETS) / "sprites")) {
        if (entry.path().extension() != ".png") continue;
        const std::string file = entry.path().string();
        SCOPED_TRACE(file);
        SDL_Surface* loaded = IMG_Load(file.c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        SDL_Surface* expected = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        const bool expectAlpha =
            SDL_ISPIXELFORMAT_ALPHA(loaded->format->format) || SDL_HasColorKey(loaded);
        SDL_FreeSurface(loaded);
        ASSERT_NE(expected, nullptr);

        bool hasAlpha = !expectAlpha;
        SDL_Surface* read = ReadPngArgb(file, &hasAlpha);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->format->format, SDL_PIXELFORMAT_ARGB8888);
        EXPECT_EQ(hasAlpha, expectAlpha);
        opaque += hasAlpha ? 0 : 1;
        ASSERT_EQ(read->w, expected->w);
        ASSERT_EQ(read->h, expected->h);
        SDL_Surface* mirror = MirroredArgb(read);
        ASSERT_NE(mirror, nullptr);
        int wrong = 0, wrongMirror = 0;
        for (int y = 0; y < read->h; ++y) {
            for (int x = 0; x < read->w; ++x) {
                wrong += At(read, x, y) != At(expected, x, y);
                wrongMirror += At(mirror, read->w - 1 - x, y) != At(read, x, y);
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(wrongMirror, 0);
        SDL_FreeSurface(mirror);
        SDL_FreeSurface(read);
        SDL_FreeSurface(expected);
        ++files;
    }
    EXPECT_GT(files, 20);
    EXPECT_GT(opaque, 0);  // the court's background has no alpha channel
}

// A picture read smaller averages the pixels each one covers, a share of a pixel where the sizes
// do not divide; colour is weighed by alpha, so a clear (black) neighbour darkens nothing.
TEST(PngFile, ReadSmallerAveragesWhatEachPixelCoversAndClearPixelsLendNoColour) {
    struct Case {
        const char* name;
        std::vector<Uint32> in;  // one row
        int w;
        std::vector<Uint32> out;
    };
    const Case cases[] = {
        {"clear half", {0xFFFF0000u, 0xFFFF0000u, 0u, 0u}, 2, {0xFFFF0000u, 0u}},
        {"half covered", {0xFFFF0000u, 0u}, 1, {0x80FF0000u}},
        {"thirds into halves",
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu},
         2,
         {0xFFAA5500u, 0xFF0055AAu}},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.in.size());
        // Two rows alike: rows average as columns do.
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, n, 2, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < n; ++x) {
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(src->pixels) + y * src->pitch)[x] =
                    c.in[static_cast<size_t>(x)];
            }
        }
        const std::string file = (dir.Path() / "in.png").string();
        ASSERT_EQ(IMG_SavePNG(src, file.c_str()), 0);
        SDL_FreeSurface(src);
        SDL_Surface* read = ReadPngArgbAt(file, c.w, 1);
        ASSERT_NE(read, nullptr);
        for (int x = 0; x < c.w; ++x) {
            EXPECT_EQ(At(read, x, 0), c.out[static_cast<size_t>(x)]) << std::hex << x;
        }
        SDL_FreeSurface(read);
    }
}

TEST(PngFile, MissingOrBrokenFilesReadAsNothing) {
    test::TempDir dir;
    const auto broken = dir.Path() / "broken.png";
    std::ofstream(broken) << "\x89PNG\r\n\x1a\n but not really";
    const auto truncated = dir.Path() / "truncated.png";
    {
        std::ifstream in(
            std::filesystem::path(PADDLEDUNK_TEST_ASSETS) / "sprites" / "UI" / "Panel.png",
            std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 200u);
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    for (const auto& file : {dir.Path() / "none.png", broken, truncated}) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(ReadPngArgb(file.string()), nullptr);
        EXPECT_EQ(ReadPngArgbAt(file.string(), 450, 550), nullptr);  // read a row at a time
    }
}

}  // namespace
}  // namespace pd
