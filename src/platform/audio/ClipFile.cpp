#include "platform/audio/ClipFile.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

namespace pd {

std::optional<double> WavSeconds(const std::filesystem::path& file) {
    SDL_AudioSpec wav;
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(file.c_str(), &wav, &data, &bytes)) return std::nullopt;
    SDL_FreeWAV(data);
    const double frameBytes = SDL_AUDIO_BITSIZE(wav.format) / 8.0 * wav.channels;
    if (wav.freq <= 0 || frameBytes <= 0) return std::nullopt;
    return bytes / frameBytes / wav.freq;
}

namespace {

constexpr size_t kPageHeader = 27;  // up to and including the segment count

uint64_t ReadLe(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

std::optional<double> OggVorbisSeconds(const std::filesystem::path& file) {
    // Read in one go: a character at a time, the menu's music took a millisecond of the start.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    // Where a read's length is narrower than a file's offset (a 32-bit build), a file past it
    // would be read short.
    if (size < 0 || size > std::numeric_limits<std::streamsize>::max()) return std::nullopt;
    std::string data(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(data.data(), static_cast<std::streamsize>(size))) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());

    // First page: its first packet is the identification header, "\x01vorbis", version (4),
    // channels (1), sample rate (4).
    if (data.size() < kPageHeader || data.compare(0, 4, "OggS") != 0) return std::nullopt;
    const size_t packet = kPageHeader + bytes[26];
    if (data.size() < packet + 16 || data.compare(packet, 7, "\x01vorbis") != 0) {
        return std::nullopt;
    }
    const uint64_t rate = ReadLe(bytes + packet + 12, 4);
    if (rate == 0) return std::nullopt;

    // Last page: its granule position is the number of samples up to the end of the stream.
    for (size_t at = data.rfind("OggS"); at != std::string::npos;
         at = at == 0 ? std::string::npos : data.rfind("OggS", at - 1)) {
        if (at + kPageHeader > data.size() || bytes[at + 4] != 0) continue;  // not a page
        const uint64_t granule = ReadLe(bytes + at + 6, 8);
        if (granule == UINT64_MAX) continue;  // a page that ends no packet
        return static_cast<double>(granule) / static_cast<double>(rate);
    }
    return std::nullopt;
}

}  // namespace pd
