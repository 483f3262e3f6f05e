#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "support/EngineFixture.h"

namespace pd::test {

// Sets an environment variable for a scope: SDL reads its driver choice when audio opens.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A 16-bit PCM sine tone, loud enough that any sample of it is far from silence.
inline void WriteWav(const std::filesystem::path& file, double seconds, int rate, int channels) {
    const auto frames = static_cast<uint32_t>(seconds * rate);
    const uint32_t dataBytes = frames * channels * 2;
    std::ofstream out(file, std::ios::binary);
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    out.write("RIFF", 4);
    put(36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);  // PCM
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * 2, 4);
    put(channels * 2, 2);
    put(16, 2);
    out.write("data", 4);
    put(dataBytes, 4);
    for (uint32_t f = 0; f < frames; ++f) {
        const auto s =
            static_cast<int16_t>(12000 * std::sin(2 * std::numbers::pi * 440.0 * f / rate));
        for (int c = 0; c < channels; ++c) put(static_cast<uint16_t>(s), 2);
    }
}

inline void SleepSeconds(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// An engine whose sounds/ folder holds a few tones of known length, made fresh per test.
// Without a device the sources are recorded; with one they play on SDL's dummy driver unless
// the test names another.
class AudioFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        const auto sounds = assets_.Path() / "sounds";
        std::filesystem::create_directories(sounds);
        WriteWav(sounds / "Blip.wav", 0.25, 22050, 1);  // not the device's format: converted
        WriteWav(sounds / "Tone.wav", 1.0, 44100, 2);
        WriteWav(sounds / "Long.wav", 3.0, 44100, 2);
        std::ofstream(sounds / "Broken.wav") << "not a sound";
        config_.assetDir = assets_.Path();
    }

    // Another boot, on our sounds, with or without a device.
    void BootAudio(bool device, const std::string& driver = "dummy") {
        driver_.reset();
        if (device) driver_.emplace("SDL_AUDIODRIVER", driver);
        config_.audioDevice = device;
        Boot();
    }

    // An ogg made by sox; empty if sox cannot write one here.
    std::string MakeOgg(const std::string& name, double seconds) {
        const auto file = assets_.Path() / "sounds" / (name + ".ogg");
        const std::string cmd = "sox -q -n -r 44100 -c 2 '" + file.string() + "' synth " +
                                std::to_string(seconds) + " sine 440 2>/dev/null";
        if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(file)) return "";
        return name;
    }

    // A scene of sources from inline JSON objects: {"name": ..., "components": {...}}.
    void LoadSources(const std::string& objects) {
        LoadSceneJson(R"({"scene": "Sounds", "objects": [)" + objects + "]}");
    }
    AudioSource& Source(const std::string& name) {
        auto* s = Get(name).GetComponent<AudioSource>();
        EXPECT_NE(s, nullptr) << name << " has no audio source";
        return *s;
    }
    AudioSystem& Audio() { return GetEngine().Audio(); }
    int Channels() { return Audio().ActiveChannels(); }

    TempDir assets_;
    std::optional<ScopedEnv> driver_;
};

}  // namespace pd::test
