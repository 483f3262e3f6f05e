#include "platform/render/PngFile.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pd {

void MirrorArgb(const void* src, int srcPitch, void* dst, int dstPitch, int w, int h) {
    for (int y = 0; y < h; ++y) {
        const auto* in =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src) + y * srcPitch);
        auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst) + y * dstPitch);
        if (in == out) {
            std::reverse(out, out + w);
        } else {
            std::reverse_copy(in, in + w, out);
        }
    }
}

SDL_Surface* MirroredArgb(SDL_Surface* src) {
    SDL_Surface* dst =
        SDL_CreateRGBSurfaceWithFormat(0, src->w, src->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!dst) return nullptr;
    MirrorArgb(src->pixels, src->pitch, dst->pixels, dst->pitch, src->w, src->h);
    return dst;
}

struct PngReader::Image {
    png_image png;
    bool open = false;  // the header is read and the pixels are not yet
};

PngReader::PngReader() : image_(std::make_unique<Image>()) {}

PngReader::~PngReader() {
    if (image_ && image_->open) png_image_free(&image_->png);
}

PngReader::PngReader(PngReader&&) noexcept = default;
PngReader& PngReader::operator=(PngReader&& other) noexcept {
    if (this != &other) {
        if (image_ && image_->open) png_image_free(&image_->png);
        image_ = std::move(other.image_);
    }
    return *this;
}

bool PngReader::Open(const std::string& file) {
    if (!image_) image_ = std::make_unique<Image>();
    if (image_->open) png_image_free(&image_->png);
    std::memset(&image_->png, 0, sizeof image_->png);
    image_->png.version = PNG_IMAGE_VERSION;
    image_->open = png_image_begin_read_from_file(&image_->png, file.c_str()) != 0;
    return image_->open;
}

int PngReader::Width() const {
    return image_ ? static_cast<int>(image_->png.width) : 0;
}

int PngReader::Height() const {
    return image_ ? static_cast<int>(image_->png.height) : 0;
}

bool PngReader::HasAlpha() const {
    return image_ && (image_->png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
}

bool PngReader::ReadArgb(void* pixels, int pitch) {
    if (!image_ || !image_->open) return false;
    // ARGB8888 is a 32-bit word: its bytes in memory run B, G, R, A on a little-endian machine.
    const png_uint_32 fileFormat = image_->png.format;
    image_->png.format = SDL_BYTEORDER == SDL_LIL_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    // The reader frees its state when it finishes, whether it succeeds or not; the header's
    // figures stay readable.
    const bool read = png_image_finish_read(&image_->png, nullptr, pixels, pitch, nullptr) != 0;
    image_->png.format = fileFormat;
    image_->open = false;
    return read;
}

bool PngReader::ReadArgbScaled(void* pixels, int pitch, int w, int h) {
    if (w == Width() && h == Height()) return ReadArgb(pixels, pitch);
    SDL_Surface* whole =
        SDL_CreateRGBSurfaceWithFormat(0, Width(), Height(), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!whole) return false;
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
    const bool read = out && ReadArgb(whole->pixels, whole->pitch) &&
                      SDL_SoftStretchLinear(whole, nullptr, out, nullptr) == 0;
    if (out) SDL_FreeSurface(out);
    SDL_FreeSurface(whole);
    return read;
}

void ScaledSize(int w, int h, float scale, int& outW, int& outH) {
    outW = w;
    outH = h;
    if (!(scale < 1.f) || w <= 0 || h <= 0) return;
    outW = std::clamp(static_cast<int>(std::lround(static_cast<float>(w) * scale)), 1, w);
    outH = std::clamp(static_cast<int>(std::lround(static_cast<float>(h) * scale)), 1, h);
}

SDL_Surface* ReadPngArgb(const std::string& file, bool* hasAlpha) {
    PngReader png;
    if (!png.Open(file)) return nullptr;
    if (hasAlpha) *hasAlpha = png.HasAlpha();
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, png.Width(), png.Height(), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    if (!png.ReadArgb(s->pixels, s->pitch)) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

}  // namespace pd
