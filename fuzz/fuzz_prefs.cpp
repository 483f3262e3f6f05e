// Feeds arbitrary bytes to the preference reader, first as text, then as prefs.json on disk.
// Beyond "does not crash" it checks the two promises the store makes about a player's file:
// a readable file is never replaced by defaults, and an unreadable one survives byte for byte.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/prefs/PrefFormat.h"
#include "platform/prefs/PrefStore.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "fuzz_prefs: %s\n", what);
    std::abort();
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// tmpfs when there is one: every save fsyncs, and on a real disk that would be the whole run.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path = base / ("paddledunk-fuzz-prefs-" + std::to_string(getpid()));
        fs::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& Scratch() {
    static const ScratchDir dir;
    return dir.path;
}

void CheckDecode(std::string_view text) {
    const pd::PrefDecodeResult r = pd::DecodePrefs(text);
    if (r.status != pd::PrefDecodeResult::Status::Ok) {
        if (r.reason.empty()) Broken("a refused file must say why");
        return;
    }
    // What was read must be written back as the same values, or a save would change them.
    const std::string again = pd::EncodePrefs(r.entries);
    const pd::PrefDecodeResult back = pd::DecodePrefs(again);
    if (back.status != pd::PrefDecodeResult::Status::Ok) Broken("our own encoding is refused");
    if (back.entries != r.entries) Broken("values change on a save and reload");
}

void CheckStore(std::string_view bytes) {
    const fs::path dir = Scratch() / "data";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const fs::path file = dir / "prefs.json";
    Spit(file, bytes);
    const pd::PrefDecodeResult decoded = pd::DecodePrefs(bytes);

    pd::Log log;
    log.SetEcho(false);
    {
        pd::PrefStore store(log);
        const bool loaded = store.Open(dir);
        switch (decoded.status) {
            case pd::PrefDecodeResult::Status::Ok:
                if (!loaded || store.Entries() != decoded.entries)
                    Broken("a readable file was not loaded");
                break;
            case pd::PrefDecodeResult::Status::Newer:
                if (loaded || Slurp(file) != bytes) Broken("a newer file was touched");
                break;
            case pd::PrefDecodeResult::Status::Bad:
                if (loaded || fs::exists(file)) Broken("an unreadable file was not moved aside");
                if (Slurp(dir / "prefs.json.bad-1") != bytes) Broken("the kept file differs");
                break;
        }
        store.SetInt("fuzz.touched", 1);
        store.Flush();
    }
    const std::string after = Slurp(file);
    switch (decoded.status) {
        case pd::PrefDecodeResult::Status::Ok: {
            // The old values plus the new one: nothing the player had is gone.
            const pd::PrefDecodeResult r = pd::DecodePrefs(after);
            if (r.status != pd::PrefDecodeResult::Status::Ok) Broken("the save is unreadable");
            for (const auto& entry : decoded.entries) {
                if (entry.first == "fuzz.touched") continue;
                bool kept = false;
                for (const auto& e : r.entries) kept = kept || e == entry;
                if (!kept) Broken("a saved value was lost");
            }
            break;
        }
        case pd::PrefDecodeResult::Status::Newer:
            if (after != bytes) Broken("a newer file was overwritten");
            break;
        case pd::PrefDecodeResult::Status::Bad:
            if (Slurp(dir / "prefs.json.bad-1") != bytes) Broken("the kept file changed");
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckDecode(bytes);
    CheckStore(bytes);
    return 0;
}
