/*
 * Holds the highest-scoring proof of the running build in memory and mirrors it to disk. The
 * constructor loads what an earlier run saved and, on any trouble with it, starts with none. Offer
 * then replaces the proof in memory at once and leaves the file to the queue's worker, so Kept()
 * can be ahead of the file and a failed write changes nothing but the log.
 */
#include "platform/games/ProofKeeper.h"

#include "platform/ads/ServiceQueue.h"
#include "platform/core/FileIo.h"
#include "platform/core/Log.h"
#include "platform/games/BrowserStore.h"

namespace pd {

namespace {
constexpr size_t kMaxFileBytes = 64u << 20;
}  // namespace

std::filesystem::path ProofKeeper::File(const std::filesystem::path& dataDir) {
    return dataDir / "best-proof.json";
}

ProofKeeper::ProofKeeper(const std::filesystem::path& dataDir, std::string build, Log& log,
                         ServiceQueue& queue)
    : build_(std::move(build)), log_(log), queue_(queue) {
    if (dataDir.empty()) return;
    file_ = File(dataDir);
    RemoveStaleTemporaries(file_);
    const FileRead read = ReadRegularFile(file_, kMaxFileBytes);
    if (read.status == FileRead::Status::Missing) return;
    const std::string where = "proofs: " + EscapeForLog(file_.string());
    if (read.status != FileRead::Status::Ok) {
        log_.Warning(where + ": " + read.error + "; no proven round is kept");
        return;
    }
    std::string error;
    const auto proof = DecodeProof(read.bytes, Proof::MaxFrames(Proof::kMaxGameSeconds), error);
    if (!proof) {
        log_.Warning(where + ": " + error + "; no proven round is kept until the next one");
        return;
    }
    if (proof->build != build_) {
        log_.Info(where + " is of another build; it is replaced by this build's next game over");
        return;
    }
    // The text is kept as it was read, not encoded again; the decoded proof only supplies the
    // score.
    best_ = Best{proof->score, read.bytes};
}

void ProofKeeper::Offer(const Proof& proof) {
    // An equal score does not replace the kept one: with 50 kept, another 50 is ignored and 51 is
    // taken.
    if (proof.build != build_ || (best_ && proof.score <= best_->score)) return;
    best_ = Best{proof.score, EncodeProof(proof)};
    log_.Info("proofs: the round of " + std::to_string(proof.score) + " is the best proven one");
    // Without a data folder the best proof lasts as long as this object.
    if (file_.empty()) return;
    // Written off the main loop, by the one worker in the order the rounds ended.
    queue_.PostUnwaited([file = file_, text = best_->text, &log = log_]() -> ServiceQueue::Answer {
        const std::string failure = WriteFileDurably(file, text);
        if (!failure.empty()) {
            log.Warning("proofs: cannot save the best round: " + EscapeForLog(failure));
        } else {
            PersistPlayerData();
        }
        return {};
    });
}

}  // namespace pd
