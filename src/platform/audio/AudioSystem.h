#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace pd {

class Engine;
class AudioSource;
struct MixerLibrary;
struct ClipPath;

// One sound the game asked for, heard or not: what tests and the debug log read.
struct SoundEvent {
    enum class Kind { Play, OneShot, Stop };
    double time = 0;     // game time
    std::string object;  // path of the source's object
    std::string clip;    // resource path as written ("BasketSound"); the source's clip for Stop
    Kind kind = Kind::Play;
    float volume = 1.f;  // the source's volume at that moment
    bool loop = false;
};

// The mixer: real sound on a device, or a record of what would have sounded. Either way the
// same channel table decides who owns which mixer channel, so the two modes cannot drift.
class AudioSystem {
public:
    static constexpr int kChannels = 32;

    // With `later`, the device opens on OpenDevice(); until then sounds are recorded only.
    AudioSystem(Engine& engine, bool openDevice, bool later = false);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    bool HasDevice() const { return device_; }
    // Opens the device held back at construction: opening it (and its decodes holding the
    // mixer's lock) would delay the first frame, in which nothing is heard yet. What sounds by
    // then starts on the device, and the decodes asked for ahead begin.
    void OpenDevice();
    bool DevicePending() const { return devicePending_; }
    // Everything sounding holds its place while paused (the app went to the background).
    void Pause(bool paused);
    bool Paused() const { return paused_; }

    // Loads a clip ahead of its first use, so a long piece of music is not decoded on the frame
    // that starts it. Loading is once per resource path either way.
    void Preload(const ClipPath& clip);
    // Decodes effects on a worker thread, ahead of their first play: a decode on the frame that
    // plays a clip takes a millisecond or two. The first play of one still being decoded waits
    // for it. Music that streams is left to its first play; without a device nothing is done.
    void DecodeAhead(const std::vector<ClipPath>& clips);
    // Clips asked for ahead that the worker has not finished.
    size_t InBackground() const;
    // Seconds; 0 for a clip that cannot be loaded.
    double ClipLength(const ClipPath& clip);

    // The latest sound events (at most kMaxEvents), oldest first.
    static constexpr size_t kMaxEvents = 4096;
    const std::vector<SoundEvent>& Events() const { return events_; }
    void ClearEvents() { events_.clear(); }
    // Logs "audio: play|oneshot|stop <clip> (<object path>)" for each event as well.
    void SetLogEvents(bool on) { logEvents_ = on; }
    // Channels sounding now, paused ones included: the device's own count when there is one.
    int ActiveChannels() const;
    // Clips decoded whole so far: a decode on a frame of play is a hitch.
    int Decodes() const { return decodes_; }

private:
    friend class AudioSource;

    // Device mode holds a clip decoded whole, or a long piece of music streamed from its file
    // as it plays; that one is decoded whole only if it must sound while another streams.
    struct Clip {
        Mix_Chunk* chunk = nullptr;
        Mix_Music* music = nullptr;
        std::filesystem::path file;
        double length = 0;
        bool valid = false;
    };
    struct Channel {
        const AudioSource* owner = nullptr;  // compared, never followed
        bool oneShot = false;
        bool loop = false;
        double startedAt = 0;  // audio clock
        double endsAt = 0;     // audio clock; what record mode knows of a clip played once
        std::string clip;      // resource path, to start it again when the device opens
        float volume = 1.f;
    };

    // For AudioSource.
    void PlayMain(AudioSource& source);
    void PlayOneShot(AudioSource& source, const ClipPath& clip);
    void Stop(AudioSource& source);
    void Release(const AudioSource& source);  // silent: no event, the source is going away
    void ApplyVolume(const AudioSource& source);
    bool Sounding(const AudioSource& source) const;

    struct Ahead;
    void Open();
    Clip& Load(const std::string& path);
    Mix_Chunk* TakeAhead(const std::string& path);
    Mix_Chunk* Decoded(Clip& clip, const std::string& path);
    std::filesystem::path Resolve(const std::string& path) const;
    int Acquire(const AudioSource& owner, bool oneShot);
    void Start(int channel, const AudioSource& owner, Clip& clip, const std::string& path,
               bool loop, bool oneShot, float volume);
    void Halt(int channel);
    bool Sounding(int channel) const;
    double Now() const;  // real time less the time spent paused
    void Record(const AudioSource& source, SoundEvent::Kind kind, const std::string& clip,
                bool loop);

    Engine& engine_;
    bool device_ = false;
    bool sdlAudio_ = false;  // we hold a reference on SDL's audio subsystem
    bool devicePending_ = false;
    std::vector<ClipPath> aheadPending_;  // asked for before the device opened
    bool paused_ = false;
    bool logEvents_ = false;
    int decodes_ = 0;
    double pausedAt_ = 0;
    double pausedFor_ = 0;
    std::vector<Channel> channels_;
    int musicChannel_ = -1;  // the channel whose clip streams through the mixer's music
    std::unordered_map<std::string, Clip> clips_;
    std::vector<SoundEvent> events_;
    std::unique_ptr<MixerLibrary> mixer_;  // with the device
    std::unique_ptr<Ahead> ahead_;         // the decoding worker, made on first use
};

void RegisterAudioComponents(class ComponentRegistry& registry);

}  // namespace pd
