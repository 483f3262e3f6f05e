#pragma once
#include <filesystem>
#include <optional>

namespace pd {

// Lengths of sound files read without a sound device, for record mode: it must know when a
// clip played once would have ended. Empty when the file cannot be read as that format.
std::optional<double> WavSeconds(const std::filesystem::path& file);
// From the Ogg Vorbis headers: the sample rate of the first page and the sample position of the
// last one, so nothing is decoded.
std::optional<double> OggVorbisSeconds(const std::filesystem::path& file);

}  // namespace pd
