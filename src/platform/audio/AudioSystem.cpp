#include "platform/audio/AudioSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/audio/AudioSource.h"
#include "platform/audio/ClipFile.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Threads.h"

namespace pd {

namespace {

constexpr int kFrequency = 44100;
constexpr int kBufferFrames = 512;  // about 12 ms: a bounce must be heard with the bounce
constexpr int kGrowBy = 8;
// Record mode cannot decode what it does not know; a second is a fair guess for an effect.
constexpr double kUnknownLength = 1.0;
// Music at least this long streams from its file: decoded whole, the menu's 43 s would hold
// 7.5 MB of samples for the rest of the run. Effects and short loops stay decoded, so they
// start at once.
constexpr double kStreamSeconds = 20.0;

int MixerVolume(float v) {
    if (!(v > 0.f)) return 0;  // NaN too
    return static_cast<int>(std::lround(std::min(v, 1.f) * MIX_MAX_VOLUME));
}

}  // namespace

// SDL_mixer's functions. Outside the browser the library is opened with the device, after the
// first frame: linked in, it and the decoders it brings (some twenty libraries) were loaded and
// bound before main, 3-7 ms of every start.
// clang-format off
#define PD_MIXER_FUNCTIONS(X)                                                                \
    X(QuerySpec) X(OpenAudio) X(AllocateChannels) X(CloseAudio) X(LoadWAV_RW) X(FreeChunk)  \
    X(LoadMUS) X(FreeMusic) X(PlayChannelTimed) X(PlayMusic) X(HaltChannel) X(HaltMusic)    \
    X(Pause) X(PauseMusic) X(Resume) X(ResumeMusic) X(Playing) X(PlayingMusic) X(Volume)    \
    X(VolumeMusic)
// clang-format on

struct MixerLibrary {
#define PD_MIXER_FIELD(name) decltype(&::Mix_##name) name = nullptr;
    PD_MIXER_FUNCTIONS(PD_MIXER_FIELD)
#undef PD_MIXER_FIELD

    // Why it cannot be used, or "".
    std::string Load() {
#ifdef PADDLEDUNK_MIXER_LINKED
#define PD_MIXER_LINK(name) name = &::Mix_##name;
        PD_MIXER_FUNCTIONS(PD_MIXER_LINK)
#undef PD_MIXER_LINK
        return "";
#else
#if defined(_WIN32)
        constexpr const char* kFile = "SDL2_mixer.dll";
#elif defined(__APPLE__)
        constexpr const char* kFile = "libSDL2_mixer-2.0.0.dylib";
#elif defined(__ANDROID__)
        constexpr const char* kFile = "libSDL2_mixer.so";  // loaded already by the activity
#else
        constexpr const char* kFile = "libSDL2_mixer-2.0.so.0";
#endif
        // Never unloaded: the decoders' libraries may leave exit handlers behind.
        void* library = SDL_LoadObject(kFile);
        if (!library) return SDL_GetError();
#define PD_MIXER_FIND(name)                                                           \
    name = reinterpret_cast<decltype(name)>(SDL_LoadFunction(library, "Mix_" #name)); \
    if (!name) return SDL_GetError();
        PD_MIXER_FUNCTIONS(PD_MIXER_FIND)
#undef PD_MIXER_FIND
        return "";
#endif
    }
};

namespace {

double ChunkSeconds(const MixerLibrary& mixer, const Mix_Chunk& chunk) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!mixer.QuerySpec(&freq, &format, &channels) || freq <= 0) return 0;
    const double frameBytes = SDL_AUDIO_BITSIZE(format) / 8.0 * channels;
    return chunk.alen / frameBytes / freq;
}

}  // namespace

AudioSystem::AudioSystem(Engine& engine, bool openDevice, bool later)
    : engine_(engine), channels_(kChannels) {
    if (!openDevice) return;
    if (later) {
        devicePending_ = true;
        return;
    }
    Open();
}

void AudioSystem::OpenDevice() {
    if (!std::exchange(devicePending_, false)) return;
    Open();
    if (!device_) return;
    // What was recorded so far was loaded without the mixer: loaded again on the device (a
    // clip that failed has said so once and stays failed).
    std::erase_if(clips_, [](const auto& kv) { return kv.second.valid; });
    // Whatever still sounds by the record's clock starts now, from its beginning: a player has
    // heard nothing of it yet.
    const double now = Now();
    for (int ch = 0; ch < static_cast<int>(channels_.size()); ++ch) {
        const Channel c = channels_[ch];
        if (!c.owner || !(c.loop || now < c.endsAt)) continue;
        Clip& clip = Load(c.clip);
        if (clip.valid) {
            Start(ch, *c.owner, clip, c.clip, c.loop, c.oneShot, c.volume);
        } else {
            channels_[ch] = {};
        }
    }
    DecodeAhead(std::exchange(aheadPending_, {}));
}

void AudioSystem::Open() {
    auto recordOnly = [&](const std::string& why) {
        engine_.GetLog().Info("audio: no sound device (" + why + "); sounds are recorded only");
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        recordOnly(SDL_GetError());
        return;
    }
    sdlAudio_ = true;
    auto mixer = std::make_unique<MixerLibrary>();
    if (const std::string error = mixer->Load(); !error.empty()) {
        recordOnly("no SDL_mixer: " + error);
        return;
    }
    mixer_ = std::move(mixer);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (mixer_->QuerySpec(&freq, &format, &channels)) {
        // SDL_mixer has one device per process; sharing it would mix two channel tables.
        recordOnly("the mixer is already open");
        return;
    }
    if (mixer_->OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kBufferFrames) != 0) {
        recordOnly(Mix_GetError());
        return;
    }
    mixer_->AllocateChannels(kChannels);
    device_ = true;
}

// One thread decodes the files asked for, in order; the main thread takes each result when the
// clip is first played.
struct AudioSystem::Ahead {
    struct Job {
        std::string path;
        std::filesystem::path file;
        Mix_Chunk* chunk = nullptr;
        bool done = false;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job*> queue;
    std::unordered_map<std::string, Job> jobs;  // by resource path; taken ones leave
    bool stop = false;
    const MixerLibrary& mixer;
    std::thread thread;

    explicit Ahead(const MixerLibrary& m) : mixer(m), thread([this] { Run(); }) {}
    ~Ahead() {
        {
            const std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
        thread.join();
        for (auto& [_, job] : jobs) {
            if (job.chunk) mixer.FreeChunk(job.chunk);
        }
    }
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;

    void Run() {
        // Made from the frames' thread, it would share their raised priority.
        SDL_SetThreadPriority(SDL_THREAD_PRIORITY_NORMAL);
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || !queue.empty(); });
            if (stop) break;
            Job* job = queue.front();
            queue.pop_front();
            const std::filesystem::path file = job->file;
            lock.unlock();
            Mix_Chunk* chunk = nullptr;
            const auto seconds =
                file.extension() == ".ogg" ? OggVorbisSeconds(file) : std::optional<double>();
            if (!seconds || *seconds < kStreamSeconds) {
                // Closed here, as on the main thread: SDL_mixer 2.6 leaks a file it cannot read.
                if (SDL_RWops* in = SDL_RWFromFile(file.c_str(), "rb")) {
                    chunk = mixer.LoadWAV_RW(in, 0);
                    SDL_RWclose(in);
                }
            }
            lock.lock();
            job->chunk = chunk;
            job->done = true;
            changed.notify_all();
        }
        lock.unlock();
        SDL_TLSCleanup();  // a failed decode leaves SDL's error text with the thread
    }
};

void AudioSystem::DecodeAhead(const std::vector<ClipPath>& clips) {
    if (devicePending_) {
        aheadPending_.insert(aheadPending_.end(), clips.begin(), clips.end());
        return;
    }
    if (!device_ || !kHasThreads) return;
    for (const ClipPath& clip : clips) {
        if (clip.Empty() || clips_.contains(clip.path)) continue;
        if (ahead_ && ahead_->jobs.contains(clip.path)) continue;  // only this thread adds
        std::filesystem::path file = Resolve(clip.path);
        if (file.empty()) continue;  // its first play reports it
        if (!ahead_) ahead_ = std::make_unique<Ahead>(*mixer_);
        {
            const std::lock_guard lock(ahead_->mutex);
            auto& job = ahead_->jobs[clip.path];
            job.path = clip.path;
            job.file = std::move(file);
            ahead_->queue.push_back(&job);
        }
        ahead_->changed.notify_all();
    }
}

size_t AudioSystem::InBackground() const {
    if (!ahead_) return 0;
    const std::lock_guard lock(ahead_->mutex);
    return static_cast<size_t>(std::count_if(ahead_->jobs.begin(), ahead_->jobs.end(),
                                             [](const auto& kv) { return !kv.second.done; }));
}

// The worker's decode of a clip, waited for if it is under way; null when none was asked for,
// or it failed (the ordinary decode then reports why).
Mix_Chunk* AudioSystem::TakeAhead(const std::string& path) {
    if (!ahead_) return nullptr;
    std::unique_lock lock(ahead_->mutex);
    const auto it = ahead_->jobs.find(path);
    if (it == ahead_->jobs.end()) return nullptr;
    Ahead::Job& job = it->second;
    if (!job.done) {
        // Not begun: taken off the queue and decoded here, as it would have been.
        const auto queued = std::find(ahead_->queue.begin(), ahead_->queue.end(), &job);
        if (queued != ahead_->queue.end()) {
            ahead_->queue.erase(queued);
            ahead_->jobs.erase(it);
            return nullptr;
        }
        ahead_->changed.wait(lock, [&] { return job.done; });
    }
    Mix_Chunk* chunk = std::exchange(job.chunk, nullptr);
    ahead_->jobs.erase(it);
    return chunk;
}

AudioSystem::~AudioSystem() {
    ahead_.reset();  // its chunks go before the mixer closes
    if (device_) {
        mixer_->HaltChannel(-1);
        mixer_->HaltMusic();
    }
    for (auto& [path, clip] : clips_) {
        if (clip.chunk) mixer_->FreeChunk(clip.chunk);
        if (clip.music) mixer_->FreeMusic(clip.music);
    }
    if (device_) mixer_->CloseAudio();
    if (sdlAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioSystem::Pause(bool paused) {
    if (paused == paused_) return;
    const double now = engine_.Time().unscaledTime;
    if (paused) {
        pausedAt_ = now;
        if (device_) {
            mixer_->Pause(-1);
            mixer_->PauseMusic();
        }
    } else {
        pausedFor_ += now - pausedAt_;
        if (device_) {
            mixer_->Resume(-1);
            mixer_->ResumeMusic();
        }
    }
    paused_ = paused;
    if (logEvents_) engine_.GetLog().Info(paused ? "audio: paused" : "audio: resumed");
}

double AudioSystem::Now() const {
    return (paused_ ? pausedAt_ : engine_.Time().unscaledTime) - pausedFor_;
}

void AudioSystem::Preload(const ClipPath& clip) {
    if (!clip.Empty()) Load(clip.path);
}

double AudioSystem::ClipLength(const ClipPath& clip) {
    return clip.Empty() ? 0 : Load(clip.path).length;
}

int AudioSystem::ActiveChannels() const {
    if (device_)
        return mixer_->Playing(-1) + (musicChannel_ >= 0 && mixer_->PlayingMusic() ? 1 : 0);
    int n = 0;
    for (int ch = 0; ch < static_cast<int>(channels_.size()); ++ch) n += Sounding(ch);
    return n;
}

std::filesystem::path AudioSystem::Resolve(const std::string& path) const {
    const std::filesystem::path dir = engine_.AssetDir() / "sounds";
    std::error_code ec;
    for (const char* ext : {"", ".wav", ".ogg"}) {
        std::filesystem::path file = dir / (path + ext);
        if (*ext == '\0' && !file.has_extension()) continue;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return {};
}

AudioSystem::Clip& AudioSystem::Load(const std::string& path) {
    auto [it, fresh] = clips_.try_emplace(path);
    Clip& clip = it->second;
    if (!fresh) return clip;  // a failure is remembered too, so it is logged once
    const std::filesystem::path file = Resolve(path);
    if (file.empty()) {
        engine_.GetLog().Error("audio: no clip \"" + path + "\" in " +
                               (engine_.AssetDir() / "sounds").string() + "; it plays silence");
        return clip;
    }
    if (device_) {
        clip.file = file;
        const auto seconds =
            file.extension() == ".ogg" ? OggVorbisSeconds(file) : std::optional<double>();
        if (seconds && *seconds >= kStreamSeconds) {
            clip.music = mixer_->LoadMUS(file.string().c_str());
        }
        if (!clip.music) clip.chunk = TakeAhead(path);
        if (clip.music) {
            // The file's own count of samples: asking the mixer scans the whole stream (25 ms
            // for the menu's music, on the frame that starts it).
            clip.length = seconds.value_or(0);
        } else if (Decoded(clip, path)) {
            clip.length = ChunkSeconds(*mixer_, *clip.chunk);
        } else {
            return clip;
        }
    } else if (file.extension() == ".wav") {
        const auto seconds = WavSeconds(file);
        if (!seconds) {
            engine_.GetLog().Error("audio: cannot read clip \"" + path + "\" from " +
                                   file.string() + ": " + SDL_GetError() + "; it plays silence");
            return clip;
        }
        clip.length = *seconds;
    } else {
        clip.length = OggVorbisSeconds(file).value_or(kUnknownLength);
    }
    clip.valid = true;
    return clip;
}

Mix_Chunk* AudioSystem::Decoded(Clip& clip, const std::string& path) {
    if (clip.chunk) return clip.chunk;
    // The file is closed here, not by the mixer: SDL_mixer 2.6 leaks it when it does not
    // recognise the format.
    SDL_RWops* in = SDL_RWFromFile(clip.file.c_str(), "rb");
    clip.chunk = in ? mixer_->LoadWAV_RW(in, 0) : nullptr;
    if (in) SDL_RWclose(in);
    if (clip.chunk) ++decodes_;
    if (!clip.chunk) {
        engine_.GetLog().Error("audio: cannot load clip \"" + path + "\" from " +
                               clip.file.string() + ": " + Mix_GetError() + "; it plays silence");
    }
    return clip.chunk;
}

bool AudioSystem::Sounding(int channel) const {
    const Channel& c = channels_[channel];
    if (!c.owner) return false;
    if (device_) {
        return (channel == musicChannel_ ? mixer_->PlayingMusic() : mixer_->Playing(channel)) != 0;
    }
    return c.loop || Now() < c.endsAt;
}

bool AudioSystem::Sounding(const AudioSource& source) const {
    for (int ch = 0; ch < static_cast<int>(channels_.size()); ++ch) {
        if (channels_[ch].owner == &source && Sounding(ch)) return true;
    }
    return false;
}

int AudioSystem::Acquire(const AudioSource& owner, bool oneShot) {
    const int count = static_cast<int>(channels_.size());
    if (!oneShot) {
        // The source's own clip restarts where it plays, wherever the one-shots are.
        for (int ch = 0; ch < count; ++ch) {
            if (channels_[ch].owner == &owner && !channels_[ch].oneShot) return ch;
        }
    }
    for (int ch = 0; ch < count; ++ch) {
        if (!Sounding(ch)) return ch;
    }
    // Every channel busy: the oldest one-shot gives way, as it is the closest to its end and
    // the least missed. A source's own clip is never taken.
    int oldest = -1;
    for (int ch = 0; ch < count; ++ch) {
        const Channel& c = channels_[ch];
        if (c.oneShot && (oldest < 0 || c.startedAt < channels_[oldest].startedAt)) oldest = ch;
    }
    if (oldest >= 0) {
        Halt(oldest);
        return oldest;
    }
    channels_.resize(count + kGrowBy);
    if (device_) mixer_->AllocateChannels(count + kGrowBy);
    return count;
}

void AudioSystem::Start(int channel, const AudioSource& owner, Clip& clip, const std::string& path,
                        bool loop, bool oneShot, float volume) {
    const double now = Now();
    channels_[channel] = {&owner, oneShot, loop, now, now + clip.length, path, volume};
    if (!device_) return;
    // The mixer has one music stream: a second streamed clip sounding at the same time is
    // decoded whole instead.
    if (clip.music && (musicChannel_ < 0 || musicChannel_ == channel || !mixer_->PlayingMusic())) {
        mixer_->HaltChannel(channel);
        musicChannel_ = channel;
        mixer_->VolumeMusic(MixerVolume(volume));
        if (mixer_->PlayMusic(clip.music, loop ? -1 : 1) < 0) {
            engine_.GetLog().Error(std::string("audio: cannot play: ") + Mix_GetError());
            channels_[channel].owner = nullptr;
            musicChannel_ = -1;
            return;
        }
        if (paused_) mixer_->PauseMusic();
        return;
    }
    Mix_Chunk* chunk = Decoded(clip, path);
    if (!chunk) {
        channels_[channel].owner = nullptr;
        return;
    }
    if (channel == musicChannel_) {
        mixer_->HaltMusic();
        musicChannel_ = -1;
    }
    mixer_->Volume(channel, MixerVolume(volume));
    if (mixer_->PlayChannelTimed(channel, chunk, loop ? -1 : 0, -1) < 0) {
        engine_.GetLog().Error(std::string("audio: cannot play: ") + Mix_GetError());
        channels_[channel].owner = nullptr;
        return;
    }
    if (paused_) mixer_->Pause(channel);  // a new sound must not break through the pause
}

void AudioSystem::Halt(int channel) {
    if (device_) mixer_->HaltChannel(channel);
    if (device_ && channel == musicChannel_) {
        mixer_->HaltMusic();
        musicChannel_ = -1;
    }
    channels_[channel] = {};
}

void AudioSystem::Record(const AudioSource& source, SoundEvent::Kind kind, const std::string& clip,
                         bool loop) {
    // A long session must not grow without end: the oldest half goes once the list is full.
    if (events_.size() >= kMaxEvents) {
        events_.erase(events_.begin(), events_.begin() + kMaxEvents / 2);
    }
    events_.push_back(
        {engine_.Time().time, source.Object().Path(), clip, kind, source.volume, loop});
    if (logEvents_) {
        const char* verb = kind == SoundEvent::Kind::Play      ? "play"
                           : kind == SoundEvent::Kind::OneShot ? "oneshot"
                                                               : "stop";
        // The volume tells a sound the switches silenced (0) from one that is heard.
        char volume[32];
        std::snprintf(volume, sizeof volume, ", volume %.2f", source.volume);
        engine_.GetLog().Info(std::string("audio: ") + verb + " " + clip + " (" +
                              events_.back().object + volume + ")");
    }
}

void AudioSystem::PlayMain(AudioSource& source) {
    if (source.clip.Empty()) return;
    Record(source, SoundEvent::Kind::Play, source.clip.path, source.loop);
    Clip& clip = Load(source.clip.path);
    if (!clip.valid) {
        // What played before is replaced, by silence; the one-shots go on.
        for (int ch = 0; ch < static_cast<int>(channels_.size()); ++ch) {
            if (channels_[ch].owner == &source && !channels_[ch].oneShot) Halt(ch);
        }
        return;
    }
    Start(Acquire(source, false), source, clip, source.clip.path, source.loop, false,
          source.volume);
}

void AudioSystem::PlayOneShot(AudioSource& source, const ClipPath& path) {
    if (path.Empty()) return;
    Record(source, SoundEvent::Kind::OneShot, path.path, false);
    Clip& clip = Load(path.path);
    if (!clip.valid) return;
    Start(Acquire(source, true), source, clip, path.path, false, true, source.volume);
}

void AudioSystem::Stop(AudioSource& source) {
    Record(source, SoundEvent::Kind::Stop, source.clip.path, source.loop);
    Release(source);
}

void AudioSystem::Release(const AudioSource& source) {
    for (int ch = 0; ch < static_cast<int>(channels_.size()); ++ch) {
        if (channels_[ch].owner == &source) Halt(ch);
    }
}

void AudioSystem::ApplyVolume(const AudioSource& source) {
    const int v = MixerVolume(source.volume);
    for (int ch = 0; ch < static_cast<int>(channels_.size()); ++ch) {
        if (channels_[ch].owner != &source) continue;
        channels_[ch].volume = source.volume;
        if (!device_) continue;
        if (ch == musicChannel_) {
            mixer_->VolumeMusic(v);
        } else {
            mixer_->Volume(ch, v);
        }
    }
}

void RegisterAudioComponents(ComponentRegistry& registry) {
    registry.Register<AudioSource>("AudioSource");
}

}  // namespace pd
