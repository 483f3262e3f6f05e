#include "platform/prefs/PrefStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/core/FileIo.h"
#include "platform/prefs/PrefFormat.h"

namespace pd {

namespace {

bool KeyLess(const std::pair<std::string, PrefValue>& entry, const std::string& key) {
    return entry.first < key;
}

std::string KeyForSaveLine(std::string_view key) {
    std::string out;
    for (char c : EscapeForLog(key)) {
        if (c == ' ') {
            out += "\\x20";
        } else if (c == '=') {
            out += "\\x3d";
        } else {
            out += c;
        }
    }
    return out;
}

int TruncateToInt(float f) {
    // Out-of-range float to int conversion is undefined, so clamp first.
    if (!(f < 2147483648.0f)) return std::numeric_limits<int>::max();
    if (f < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}

}  // namespace

PrefStore::PrefStore(Log& log) : log_(log) {}

PrefStore::~PrefStore() {
    if (!saving_) return;
    Flush();
    if (!writer_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    writer_.join();
}

bool PrefStore::Open(const std::filesystem::path& dataDir) {
    if (opened_) {
        log_.Error("preferences are already open at " + file_.string());
        return false;
    }
    opened_ = true;
    file_ = (dataDir.empty() ? std::filesystem::path(".") : dataDir) / "prefs.json";
    entries_.clear();
    ++changes_;
    dirty_ = false;

    bool startFailing = false;
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec) {
        // Nothing can be on disk there, so there is nothing to protect; the writer keeps trying
        // in case the folder becomes usable.
        log_.Warning("cannot save preferences to " + file_.string() + ": cannot create folder " +
                     file_.parent_path().string() + ": " + ErrnoText(ec.value()));
        loaded_ = false;
        startFailing = true;
    } else {
        LoadFile();
    }
    if (startFailing || saveBlocked_) {
        std::lock_guard lock(mutex_);
        canSave_ = false;
    }
    if (!saveBlocked_) {
        saving_ = true;
        if constexpr (kHasThreads) {
            writer_ = std::thread([this, startFailing] { WriterLoop(startFailing); });
        } else {
            failingHere_ = startFailing;
        }
    }
    return loaded_;
}

void PrefStore::LoadFile() {
    const std::string where = "preferences file " + EscapeForLog(file_.string());
    // The folder is ours alone now (the app holds its lock): a temporary is a killed run's.
    RemoveStaleTemporaries(file_);
    FileRead read = ReadRegularFile(file_, kMaxPrefFileBytes);
    std::string reason;
    switch (read.status) {
        case FileRead::Status::Missing:
            return;  // first run
        case FileRead::Status::Error:
            // The bytes may be fine (a permission, a passing I/O error): replacing them would
            // lose what we could not even look at.
            log_.Warning(where + " exists but cannot be read (" + read.error +
                         "); left it as it is, preferences will not be saved this session");
            loaded_ = false;
            saveBlocked_ = true;
            return;
        case FileRead::Status::TooLarge:
        case FileRead::Status::NotRegular:
            reason = read.error;
            break;
        case FileRead::Status::Ok: {
            PrefDecodeResult decoded = DecodePrefs(read.bytes);
            if (decoded.status == PrefDecodeResult::Status::Ok) {
                entries_ = std::move(decoded.entries);
                ++changes_;
                return;
            }
            if (decoded.status == PrefDecodeResult::Status::Newer) {
                log_.Warning(where + " has " + decoded.reason +
                             "; left it untouched, preferences will not be saved this session");
                loaded_ = false;
                saveBlocked_ = true;
                keptNewer_ = true;
                return;
            }
            reason = decoded.reason;
            break;
        }
    }
    loaded_ = false;
    std::string error;
    const std::filesystem::path aside = KeepFileAside(file_, error);
    if (aside.empty()) {
        // Saving now would replace bytes nobody has looked at yet.
        log_.Warning(where + " is unreadable (" + reason + ") and could not be kept aside (" +
                     EscapeForLog(error) + "); preferences will not be saved this session");
        saveBlocked_ = true;
        return;
    }
    log_.Warning(where + " is unreadable (" + reason + "); kept it as " +
                 EscapeForLog(aside.string()) + " and started from defaults");
}

const PrefValue* PrefStore::Find(const std::string& key) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key, KeyLess);
    return it != entries_.end() && it->first == key ? &it->second : nullptr;
}

int PrefStore::GetInt(const std::string& key) const {
    const PrefValue* v = Find(key);
    if (!v) return 0;
    return v->IsInt() ? v->i : TruncateToInt(v->f);
}

float PrefStore::GetFloat(const std::string& key) const {
    const PrefValue* v = Find(key);
    if (!v) return 0.0f;
    return v->IsFloat() ? v->f : static_cast<float>(v->i);
}

bool PrefStore::Has(const std::string& key) const {
    return Find(key) != nullptr;
}

void PrefStore::SetInt(const std::string& key, int value) {
    Set(key, PrefValue::Int(value));
}

void PrefStore::SetFloat(const std::string& key, float value) {
    if (!std::isfinite(value)) {
        WarnOnce("ignoring a non-finite value for preference " + KeyForLog(key));
        return;
    }
    Set(key, PrefValue::Float(value));
}

void PrefStore::Set(const std::string& key, PrefValue value) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key, KeyLess);
    if (it != entries_.end() && it->first == key) {
        if (it->second == value) return;  // no change, no write
        it->second = value;
    } else {
        if (!IsValidPrefKey(key)) {
            WarnOnce("ignoring preference " + KeyForLog(key) +
                     ": keys must be 1 to 256 bytes of UTF-8");
            return;
        }
        if (!PrefCountFits(entries_.size() + 1)) {
            WarnOnce("ignoring preference " + KeyForLog(key) + ": the store holds " +
                     std::to_string(entries_.size()) + " values, the most a save can hold");
            return;
        }
        entries_.emplace(it, key, value);
    }
    ++changes_;
    dirty_ = true;
    changed_ = true;
}

void PrefStore::WarnOnce(std::string text) {
    // A bad call in a frame hook would otherwise log sixty times a second.
    if (warned_.insert(text).second) log_.Warning(text);
}

void PrefStore::EndFrame() {
    if (!dirty_ || !saving_) return;
    dirty_ = false;
    Snapshot snapshot = std::make_shared<const PrefEntries>(entries_);
    {
        std::lock_guard lock(mutex_);
        pending_.swap(snapshot);
        ++handedOver_;
    }
    if (!writer_.joinable()) {
        std::unique_lock lock(mutex_);
        SavePending(lock, failingHere_);
        lock.unlock();
#ifdef __EMSCRIPTEN__
        if (!failingHere_) {
            EM_ASM({
                if (Module.persistData) Module.persistData();
            });
        }
#endif
        return;
    }
    wake_.notify_one();
    // `snapshot` now holds the skipped older one, if any, and frees it outside the lock.
}

void PrefStore::Flush() {
    if (!saving_) return;
    {
        std::lock_guard lock(mutex_);
        if (!canSave_) dirty_ = true;  // try the failed save once more
    }
    EndFrame();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return finished_ == handedOver_; });
}

bool PrefStore::CanSave() const {
    std::lock_guard lock(mutex_);
    return canSave_;
}

bool PrefStore::EndsUnsaved() const {
    // A session that does not save by design (a file it must not replace) has said so already.
    if (!changed_ || !saving_) return false;
    return dirty_ || !CanSave();
}

uint64_t PrefStore::WritesCompleted() const {
    std::lock_guard lock(mutex_);
    return writesCompleted_;
}

PrefEntries PrefStore::LastWritten() const {
    std::lock_guard lock(mutex_);
    return lastWritten_ ? *lastWritten_ : PrefEntries{};
}

std::string PrefStore::DescribeSave(const PrefEntries& entries) {
    std::string line = "prefs saved:";
    for (const auto& [key, value] : entries) {
        // Crash tests split this line at spaces and '=': a key must not add words of its own.
        line += " " + KeyForSaveLine(key) + "=";
        line += value.IsInt() ? std::to_string(value.i) : std::to_string(value.f);
    }
    return line;
}

void PrefStore::WriterLoop(bool startFailing) {
    bool failing = startFailing;  // writer thread only: decides when to warn
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return pending_ || stop_; });
        if (!pending_) return;  // stop, and everything is saved or tried
        SavePending(lock, failing);
    }
}

void PrefStore::SavePending(std::unique_lock<std::mutex>& lock, bool& failing) {
    Snapshot snapshot = std::move(pending_);
    const uint64_t sequence = handedOver_;
    lock.unlock();

    // A file we could not read back would be set aside on the next start, taking every
    // value with it: keep the last file that reads instead.
    const std::string text = EncodePrefs(*snapshot);
    const std::string error = text.size() > kMaxPrefFileBytes
                                  ? "the values would make a file of " +
                                        std::to_string(text.size()) + " bytes, more than the " +
                                        std::to_string(kMaxPrefFileBytes) + " that can be read back"
                                  : WriteFileDurably(file_, text);
    // Log before reporting done, so whoever waits in Flush sees the line.
    if (!error.empty() && !failing) {
        log_.Warning("cannot save preferences to " + file_.string() + ": " + EscapeForLog(error));
    } else if (error.empty() && failing) {
        log_.Info("preferences saved again to " + file_.string());
    }
    failing = !error.empty();
    if (failing) snapshot.reset();
    if (!failing && logSaves_) log_.Info(DescribeSave(*snapshot));

    lock.lock();
    finished_ = sequence;
    canSave_ = !failing;
    if (!failing) {
        ++writesCompleted_;
        lastWritten_.swap(snapshot);
    }
    done_.notify_all();
    // Free the replaced snapshot without holding up EndFrame.
    lock.unlock();
    snapshot.reset();
    lock.lock();
}

}  // namespace pd
