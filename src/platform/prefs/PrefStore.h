#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/core/Threads.h"
#include "platform/prefs/PrefValue.h"

namespace pd {

// The player's saved preferences (stars, best score, settings), kept in <dataDir>/prefs.json.
//
// All public calls belong to the main thread. Changes are saved in the background: EndFrame
// hands a copy of the values to a writer thread and returns at once, and the writer replaces
// the file atomically (temporary file, fsync, rename, fsync of the folder), so a crash or a
// kill at any moment leaves the last complete save on disk, never a torn one. Where there are
// no threads (the browser build) EndFrame saves on the spot instead, and asks the page to copy
// the folder to the browser's persistent storage after each save.
//
// A file whose content is bad (not the format, too large, not a regular file) is renamed to
// prefs.json.bad-<N> (never deleted), a warning is logged and the store starts from defaults.
// A file that is there but cannot be read at all (permissions, an I/O error) and a file of a
// newer format are left untouched and this session does not save at all: bytes nobody could
// look at are never replaced, and an older build never wipes a newer build's progress.
//
// Only one store may use a folder at a time (the app holds the folder's lock); Open removes
// the temporaries a killed run left behind.
class PrefStore {
public:
    explicit PrefStore(Log& log);
    // Saves whatever is not saved yet, then stops the writer.
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // Once, before anything else. Creates dataDir if missing and loads prefs.json, replacing any
    // value set before. Returns false when the saved values could not be loaded (the file was
    // unreadable, of a newer format, or the folder cannot be created); the store then still
    // works in memory, and saves if it can.
    bool Open(const std::filesystem::path& dataDir);

    // Missing keys read as 0. A float key read as an int is truncated toward zero and clamped
    // to the int range; an int key read as a float is converted to the nearest float.
    int GetInt(const std::string& key) const;
    float GetFloat(const std::string& key) const;
    bool Has(const std::string& key) const;

    // A key holds the type it was last set with. Keys must be 1 to 256 bytes of UTF-8, floats
    // finite, and a new key must fit in the kMaxPrefKeys values a save can hold (the bound a
    // file is read with): anything else could not be saved and read back, so it is refused with
    // a warning and the key keeps its old value.
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    // Counts changes of any value, for a reader that asks every frame: equal counts mean
    // every value reads as it did.
    uint64_t Changes() const { return changes_; }

    // Every value, sorted by key, for state dumps.
    PrefEntries Entries() const { return entries_; }

    // Called by the engine after every frame: when anything changed since the last call, hands
    // a copy of the values to the writer. Never waits for the disk. Changes made between two
    // calls are saved together; a save still pending when a newer one arrives is skipped.
    void EndFrame();
    // Hands over any change not yet handed over and waits until the writer has tried to save
    // everything. Call on quit and when the app goes to the background. When the last save
    // failed, it is tried again here.
    void Flush();

    // False after a failed save (the warning is logged once per run of failures) or when this
    // session cannot save at all; a later successful save sets it again.
    bool CanSave() const;

    // After the last Flush: this session changed values and its saves did not put them on disk
    // (every save failed, or the last one did), so they are lost when it ends. A session that
    // does not save by design (a file it must not replace, see Open) is not counted.
    bool EndsUnsaved() const;

    // Open found a file of a newer format and left it as it was: nothing is saved this session.
    bool KeptNewerFile() const { return keptNewer_; }
    // True the first time it is asked after such an Open, so the player is told once a session.
    bool TakeNewerFileNotice() {
        const bool tell = keptNewer_ && !newerNoticeTaken_;
        newerNoticeTaken_ = newerNoticeTaken_ || tell;
        return tell;
    }

    const std::filesystem::path& FilePath() const { return file_; }
    // Logs "prefs saved: key=value ..." once each save is on disk, so a crash test can tell
    // what must survive a kill. Call before Open.
    void SetLogSaves(bool on) { logSaves_.store(on); }
    static std::string DescribeSave(const PrefEntries& entries);
    // Successful saves so far, and the values of the latest one: for tests and diagnostics.
    uint64_t WritesCompleted() const;
    PrefEntries LastWritten() const;

private:
    using Snapshot = std::shared_ptr<const PrefEntries>;

    const PrefValue* Find(const std::string& key) const;
    void Set(const std::string& key, PrefValue value);
    void WarnOnce(std::string text);
    void LoadFile();
    void WriterLoop(bool startFailing);
    // Saves the pending snapshot; `lock` holds mutex_ on entry and on return.
    void SavePending(std::unique_lock<std::mutex>& lock, bool& failing);

    Log& log_;
    std::filesystem::path file_;

    // Main thread only.
    PrefEntries entries_;
    std::unordered_set<std::string> warned_;
    bool opened_ = false;
    bool loaded_ = true;
    bool saveBlocked_ = false;  // the file on disk must not be replaced this session
    bool keptNewer_ = false;    // ...because a newer build wrote it
    bool newerNoticeTaken_ = false;
    bool dirty_ = false;    // changed since the last hand-over
    bool changed_ = false;  // changed since Open
    uint64_t changes_ = 0;
    std::atomic<bool> logSaves_{false};  // read by the writer
    bool saving_ = false;                // saves are taken: by the writer, or on the spot
    bool failingHere_ = false;           // saves on the spot: the last one failed
    std::thread writer_;

    // Shared with the writer, under mutex_. The writer never holds it while on the disk.
    mutable std::mutex mutex_;
    std::condition_variable wake_;  // a snapshot is pending, or stop
    std::condition_variable done_;  // the writer finished with a snapshot
    Snapshot pending_;
    Snapshot lastWritten_;
    uint64_t handedOver_ = 0;  // sequence number of the newest snapshot handed over
    uint64_t finished_ = 0;    // sequence number of the newest snapshot the writer tried
    uint64_t writesCompleted_ = 0;
    bool canSave_ = true;
    bool stop_ = false;
};

}  // namespace pd
