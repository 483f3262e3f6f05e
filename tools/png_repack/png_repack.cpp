// Rewrites a baked PNG in place so that it decodes fast: the same pixels, without row filters
// and at the strongest deflate level. The art is mostly flat colours and smooth gradients, which
// deflate packs about as tight without filters, while undoing the filters took half of the time
// a large picture spent decoding at start-up. Reads the result back and fails if any pixel moved.
//
//   png_repack FILE.png
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Pixels {
    png_uint_32 width = 0, height = 0;
    bool alpha = false;
    std::vector<png_byte> bytes;
};

// 8-bit RGB or RGBA, whichever keeps everything the file holds.
bool Read(const char* path, Pixels& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        error = image.message;
        return false;
    }
    if ((image.format & PNG_FORMAT_FLAG_LINEAR) != 0) {
        png_image_free(&image);
        error = "16-bit pictures are not baked by this game";
        return false;
    }
    out.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = out.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.bytes.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr)) {
        error = image.message;
        return false;
    }
    return true;
}

bool Write(const std::string& path, const Pixels& in, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, in.width, in.height, 8,
                     in.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        const size_t stride = static_cast<size_t>(in.width) * (in.alpha ? 4 : 3);
        for (png_uint_32 y = 0; y < in.height; ++y) {
            png_write_row(png, in.bytes.data() + y * stride);
        }
        png_write_end(png, info);
    } else {
        ok = false;
        error = "libpng could not write " + path;
    }
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = "cannot finish " + path;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_repack FILE.png\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::string temp = path + ".repack";
    Pixels before, after;
    std::string error;
    if (!Read(path.c_str(), before, error) || !Write(temp, before, error) ||
        !Read(temp.c_str(), after, error)) {
        std::fprintf(stderr, "png_repack: %s: %s\n", path.c_str(), error.c_str());
        std::remove(temp.c_str());
        return 1;
    }
    if (after.width != before.width || after.height != before.height ||
        after.alpha != before.alpha || after.bytes != before.bytes) {
        std::fprintf(stderr, "png_repack: %s: the rewritten pixels differ\n", path.c_str());
        std::remove(temp.c_str());
        return 1;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "png_repack: cannot replace %s\n", path.c_str());
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
