#pragma once
#include <SDL.h>

#include <memory>
#include <string>

namespace pd {

// A PNG read straight into an ARGB8888 surface: libpng's row transforms put the bytes in that
// order, with no decoded copy in between, which is what a large picture's first frame waits
// for. Null when the file is missing or unreadable. hasAlpha, if given, tells whether the file
// has transparency at all. Safe on any thread.
SDL_Surface* ReadPngArgb(const std::string& file, bool* hasAlpha = nullptr);

// The same read at w x h, no larger than the file's own size (see PngReader::ReadArgbScaled).
SDL_Surface* ReadPngArgbAt(const std::string& file, int w, int h);

// The size a picture of w x h is read at to be shown `scale` times as large (at most 1): never
// less than a pixel a side.
void ScaledSize(int w, int h, float scale, int& outW, int& outH);

// The same in two steps, so the pixels can go straight into memory the caller made once the
// size is known (a texture's, say): Open reads the header, ReadArgb the pixels, once. The two
// may run on different threads. The header's figures hold until the next Open.
class PngReader {
public:
    PngReader();
    ~PngReader();
    PngReader(PngReader&&) noexcept;
    PngReader& operator=(PngReader&&) noexcept;

    bool Open(const std::string& file);
    int Width() const;
    int Height() const;
    bool HasAlpha() const;
    bool ReadArgb(void* pixels, int pitch);
    // The pixels at another size, w x h, filtered as SDL_SoftStretchLinear does; the whole
    // picture is held only while it is being read.
    bool ReadArgbScaled(void* pixels, int pitch, int w, int h);

private:
    struct Image;
    std::unique_ptr<Image> image_;
};

// A left-right mirror of an ARGB8888 surface.
SDL_Surface* MirroredArgb(SDL_Surface* src);
// The same between two buffers of w x h ARGB pixels; they may be one and the same.
void MirrorArgb(const void* src, int srcPitch, void* dst, int dstPitch, int w, int h);

}  // namespace pd
