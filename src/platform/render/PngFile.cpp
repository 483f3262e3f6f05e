#include "platform/render/PngFile.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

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
    std::string file;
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
    image_->file = file;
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

namespace {

// One source pixel's share of the output columns or rows it falls in: a picture read smaller
// averages every pixel it covers, so no detail is skipped and none aliases.
struct Span {
    int first = 0;        // the output pixel it starts in
    float inFirst = 1.f;  // its share there; the rest goes to the next
};

std::vector<Span> Spans(int from, int to) {
    std::vector<Span> spans(static_cast<size_t>(from));
    const double k = static_cast<double>(to) / from;
    for (int i = 0; i < from; ++i) {
        const double a = i * k, b = (i + 1) * k;
        Span& s = spans[static_cast<size_t>(i)];
        s.first = std::min(static_cast<int>(a), to - 1);
        const double edge = s.first + 1;
        s.inFirst = b <= edge || s.first + 1 >= to ? 1.f : static_cast<float>((edge - a) / (b - a));
    }
    return spans;
}

// The rows of a plain 8-bit RGB or RGBA file, read one at a time and averaged down into w x h
// ARGB pixels as they come: the whole picture is never held. False for any other kind of file
// (the caller reads those whole) and for a file that turns out unreadable.
// Held on the heap: libpng's error jump may not find changed locals as they were.
struct RowReader {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_byte> row;
    std::vector<float> acc;
    std::vector<Span> cols, rows;
    ~RowReader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) std::fclose(file);
    }
};

enum class Streamed { Done, NotPlain, Failed };

Streamed ReadAveraged(const std::string& path, void* pixels, int pitch, int w, int h) {
    const auto reader = std::make_unique<RowReader>();
    RowReader& r = *reader;
    r.file = std::fopen(path.c_str(), "rb");
    if (!r.file) return Streamed::Failed;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!r.png) return Streamed::Failed;
    r.info = png_create_info_struct(r.png);
    if (!r.info) return Streamed::Failed;
    std::vector<png_byte>& row = r.row;
    std::vector<float>& acc = r.acc;
    std::vector<Span>& cols = r.cols;
    std::vector<Span>& rows = r.rows;
    if (setjmp(png_jmpbuf(r.png))) return Streamed::Failed;
    png_init_io(r.png, r.file);
    png_read_info(r.png, r.info);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    const int type = png_get_color_type(r.png, r.info);
    if (png_get_bit_depth(r.png, r.info) != 8 ||
        (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGB_ALPHA) ||
        png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE ||
        png_get_valid(
            r.png, r.info,
            PNG_INFO_tRNS | PNG_INFO_gAMA | PNG_INFO_iCCP | PNG_INFO_sRGB | PNG_INFO_cHRM) != 0 ||
        width > 1u << 15 || height > 1u << 15) {
        return Streamed::NotPlain;
    }
    const int W = static_cast<int>(width), H = static_cast<int>(height);
    const int channels = type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
    row.resize(static_cast<size_t>(W) * channels);
    cols = Spans(W, w);
    rows = Spans(H, h);
    // Two output rows: the one being filled and the next, which a source row may reach into.
    // Colours are summed weighted by alpha, so clear pixels lend no colour to their neighbours.
    const size_t line = static_cast<size_t>(w) * 4;
    acc.assign(2 * line, 0.f);
    const float area = static_cast<float>(W) * static_cast<float>(H) /
                       (static_cast<float>(w) * static_cast<float>(h));
    int done = 0;  // output rows written
    const auto emit = [&](const float* a) {
        auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + done * pitch);
        for (int x = 0; x < w; ++x) {
            const float* p = a + static_cast<size_t>(x) * 4;
            const float alpha = p[3];
            Uint32 argb = 0;
            if (alpha > 0.f) {
                const auto channel = [&](float v) {
                    return static_cast<Uint32>(std::clamp(v / alpha + 0.5f, 0.f, 255.f));
                };
                const auto a8 = static_cast<Uint32>(std::clamp(alpha / area + 0.5f, 0.f, 255.f));
                argb = (a8 << 24) | (channel(p[0]) << 16) | (channel(p[1]) << 8) | channel(p[2]);
            }
            out[x] = argb;
        }
        ++done;
    };
    for (int y = 0; y < H; ++y) {
        png_read_row(r.png, row.data(), nullptr);
        const Span& sy = rows[static_cast<size_t>(y)];
        while (done < sy.first) {  // the rows this one lies past are complete
            emit(acc.data());
            std::copy(acc.begin() + static_cast<long>(line), acc.end(), acc.begin());
            std::fill(acc.begin() + static_cast<long>(line), acc.end(), 0.f);
        }
        const float wy[2] = {sy.inFirst, 1.f - sy.inFirst};
        for (int x = 0; x < W; ++x) {
            const png_byte* px = &row[static_cast<size_t>(x) * channels];
            const float a = channels == 4 ? px[3] : 255.f;
            if (a <= 0.f) continue;
            const float r8 = px[0] * a, g8 = px[1] * a, b8 = px[2] * a;
            const Span& sx = cols[static_cast<size_t>(x)];
            const float wx[2] = {sx.inFirst, 1.f - sx.inFirst};
            for (int j = 0; j < 2; ++j) {
                if (wy[j] <= 0.f) continue;
                for (int i = 0; i < 2; ++i) {
                    const float k = wx[i] * wy[j];
                    if (k <= 0.f) continue;
                    float* p =
                        &acc[static_cast<size_t>(j) * line + static_cast<size_t>(sx.first + i) * 4];
                    p[0] += r8 * k;
                    p[1] += g8 * k;
                    p[2] += b8 * k;
                    p[3] += a * k;
                }
            }
        }
    }
    while (done < h) {
        emit(acc.data());
        std::copy(acc.begin() + static_cast<long>(line), acc.end(), acc.begin());
        std::fill(acc.begin() + static_cast<long>(line), acc.end(), 0.f);
    }
    png_read_end(r.png, nullptr);
    return Streamed::Done;
}

}  // namespace

bool PngReader::ReadArgbScaled(void* pixels, int pitch, int w, int h) {
    if (w == Width() && h == Height()) return ReadArgb(pixels, pitch);
    if (image_ && image_->open && !image_->file.empty()) {
        const Streamed streamed = ReadAveraged(image_->file, pixels, pitch, w, h);
        if (streamed != Streamed::NotPlain) {
            png_image_free(&image_->png);
            image_->open = false;
            return streamed == Streamed::Done;
        }
    }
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

SDL_Surface* ReadPngArgbAt(const std::string& file, int w, int h) {
    PngReader png;
    if (!png.Open(file) || w <= 0 || h <= 0 || w > png.Width() || h > png.Height()) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s && !png.ReadArgbScaled(s->pixels, s->pitch, w, h)) {
        SDL_FreeSurface(s);
        s = nullptr;
    }
    return s;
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
