/*
 * Signs this device in to an HTTP scores service, submits the best proven round and shows the
 * board. Requests leave through Send, and their answers come back through the service queue to
 * update the token, the name, the accepted score and the texts on the screen. Authenticate has to
 * succeed before scores, the board or a rename get anywhere. ReportScore only notes that a score
 * is due: Tick has to run every frame to send it, and it also reads the typing of a rename.
 */
#include "platform/games/ScoresGamesClient.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/ads/ServiceQueue.h"
#include "platform/core/Engine.h"
#include "platform/core/FileIo.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/games/BrowserStore.h"
#include "platform/games/ProofKeeper.h"
#include "platform/games/SandboxGamesOverlay.h"
#include "platform/input/Input.h"

namespace pd {

namespace {

// Both the number of entries asked of the service and the number of text children, Row1 to Row10,
// that the screen is expected to have.
constexpr size_t kRows = 10;
constexpr size_t kMaxAccountFileBytes = 4096;
constexpr size_t kMaxNameBytes = 80;  // the service's 20 characters, in any script

// The id is put into request paths as it is, so it may hold only characters that need no escaping
// there; a '/' or '?' would change which path is asked for.
bool IsBoardId(const std::string& s) {
    return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-' || c == '_' || c == '.';
    });
}

// 127.x.y.z written as four numbers, nothing else ("127.0.0.1.example.com" is a name).
bool IsLoopbackV4(const std::string& host) {
    int parts = 0;
    size_t i = 0;
    while (i <= host.size()) {
        const size_t dot = std::min(host.find('.', i), host.size());
        const std::string part = host.substr(i, dot - i);
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(part) > 255 || (parts == 0 && part != "127")) {
            return false;
        }
        ++parts;
        i = dot + 1;
    }
    return parts == 4;
}

// Text that is not JSON, or is JSON but no object, becomes an empty object, so callers can look up
// fields without testing the parse first.
nlohmann::json Parse(const ScoresResponse& r) {
    auto j = nlohmann::json::parse(r.body, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

// What the service said was wrong, or what kept it from answering.
std::string Problem(const ScoresResponse& r) {
    // Status 0 stands for no HTTP answer at all. Otherwise a body of
    // {"error":"refused","reason":"too old"} gives "refused: too old", and a 500 with no usable
    // body gives "HTTP 500".
    if (r.status == 0) return r.error.empty() ? "no answer" : r.error;
    const auto j = Parse(r);
    std::string text = j.value("error", "HTTP " + std::to_string(r.status));
    if (j.contains("reason") && j["reason"].is_string()) {
        text += ": " + j["reason"].get<std::string>();
    }
    return text;
}

// Drops the last UTF-8 character.
void EraseLast(std::string& s) {
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    // The loop took the continuation bytes, this takes the byte that leads them: for C3 A9 the A9
    // goes above and the C3 here. An ASCII character skips the loop.
    if (!s.empty()) s.pop_back();
}

}  // namespace

std::string ScoresSettings::CheckUrl(const std::string& url) {
    auto hostOf = [&](size_t from) {
        std::string rest = url.substr(from);
        rest = rest.substr(0, rest.find_first_of("/?#"));
        // user:password@ in an address is a way to hide where it goes.
        if (rest.find('@') != std::string::npos) return std::string();
        // An IPv6 host has colons of its own, so it is cut after its bracket: "[::1]:8080" gives
        // "[::1]". With no closing bracket, npos + 1 wraps to 0 and the host comes out empty,
        // which both schemes refuse.
        if (!rest.empty() && rest[0] == '[') return rest.substr(0, rest.find(']') + 1);
        return rest.substr(0, rest.find(':'));
    };
    if (url.rfind("https://", 0) == 0) {
        return hostOf(8).empty() ? "the address " + url + " names no host" : "";
    }
    if (url.rfind("http://", 0) == 0) {
        const std::string host = hostOf(7);
        if (host == "localhost" || host == "[::1]" || IsLoopbackV4(host)) return "";
        return "plain http is refused except to this machine (127.0.0.1, [::1], localhost)";
    }
    return "the address must begin with https://";
}

// A missing or empty address is no error: the result has no address and refusal is left as it was.
// A refused address also leaves the result without one, but sets refusal.
ScoresSettings ScoresSettings::Read(const Json& settings, std::string& refusal) {
    ScoresSettings out;
    if (!settings.contains("scores") || !settings["scores"].is_object()) return out;
    const Json& s = settings["scores"];
    if (!s.contains("url") || !s["url"].is_string()) return out;
    std::string url = s["url"].get<std::string>();
    if (url.empty()) return out;
    while (!url.empty() && url.back() == '/') url.pop_back();
    refusal = CheckUrl(url);
    if (refusal.empty()) out.url = url;
    return out;
}

std::filesystem::path ScoresGamesClient::AccountFile(const std::filesystem::path& dataDir) {
    return dataDir / "scores-account.json";
}

ScoresGamesClient::ScoresGamesClient(Engine& engine, ServiceQueue& queue, ProofKeeper& proofs,
                                     ScoresSettings settings)
    : engine_(engine),
      queue_(queue),
      proofs_(proofs),
      settings_(std::move(settings)),
      overlays_(engine) {
    // With no data folder file_ stays empty, and the account is never written.
    if (engine.Config().dataDir.empty()) return;
    file_ = AccountFile(engine.Config().dataDir);
    RemoveStaleTemporaries(file_);
    const FileRead read = ReadRegularFile(file_, kMaxAccountFileBytes);
    if (read.status == FileRead::Status::Missing) return;
    // Parsed without exceptions: bad text gives a value that is not an object, which the test
    // below turns down.
    const auto j = nlohmann::json::parse(read.bytes, nullptr, false);
    // An account of another service, or a file we cannot use: the next sign-in makes a new one.
    if (read.status != FileRead::Status::Ok || !j.is_object() ||
        j.value("url", "") != settings_.url || !j.contains("token") || !j["token"].is_string()) {
        return;
    }
    // A loaded token does not count as signed in yet; Authenticate first asks the service whether
    // it still knows it.
    token_ = j["token"].get<std::string>();
    name_ = j.value("name", "");
}

ScoresGamesClient::~ScoresGamesClient() = default;

void ScoresGamesClient::Debug(const std::string& text) {
    if (debug_) engine_.GetLog().Info("[scores] " + text);
}

void ScoresGamesClient::InitializeInstance(const GamesClientConfiguration&) {}

void ScoresGamesClient::SetDebugLogEnabled(bool enabled) {
    debug_ = enabled;
}

void ScoresGamesClient::Activate() {}

// Runs answer with the service's response, or with status 0 and an error when there was none. The
// answer is dropped if the client has been destroyed meanwhile, so the handlers passed here may
// capture this.
void ScoresGamesClient::Send(ScoresRequest request,
                             std::function<void(const ScoresResponse&)> answer) {
    std::weak_ptr<int> alive = alive_;
#ifdef __EMSCRIPTEN__
    // The browser's fetch calls back on the main loop between frames; the queue delivers it.
    const uint64_t ticket = queue_.Expect();
    // Captured apart from the client, because the fetch may finish after the client is gone and
    // the ticket still has to be fulfilled.
    ServiceQueue* queue = &queue_;
    FetchFromScores(settings_.url, request,
                    [queue, ticket, alive, answer = std::move(answer)](ScoresResponse response) {
                        queue->Fulfil(ticket, [alive, answer, response = std::move(response)] {
                            if (alive.lock()) answer(response);
                        });
                    });
    return;
#endif
    // The job works on its own copies of the address and the request. Only the answer it returns
    // touches the client, after checking that it still exists.
    queue_.PostUnwaited([url = settings_.url, request = std::move(request), alive,
                         answer = std::move(answer)]() -> ServiceQueue::Answer {
        ScoresResponse response = SendToScores(url, request);
        return [alive, answer, response = std::move(response)] {
            if (alive.lock()) answer(response);
        };
    });
}

void ScoresGamesClient::Authenticate(std::function<void(bool)> callback) {
    if (!engine_.GetDevice().NetworkReachable()) {
        Debug("sign-in failed: no network");
        queue_.PostAnswer(0, [callback] { callback(false); });
        return;
    }
    // Calls made while a sign-in is under way join its list: one request is made and its result
    // goes to all of them.
    signInWaiters_.push_back(std::move(callback));
    if (signingIn_) return;
    signingIn_ = true;
    // The flag is cleared and the list emptied before the callbacks run, so a callback may call
    // Authenticate again and start a new sign-in instead of joining a finished one. A failed
    // repeat does not undo an earlier success.
    auto finish = [this](bool ok) {
        signingIn_ = false;
        signedIn_ = signedIn_ || ok;
        Debug(ok ? "signed in as " + EscapeForLog(name_) : "sign-in failed: " + problem_);
        for (auto& waiting : std::exchange(signInWaiters_, {})) waiting(ok);
    };
    // Makes a new account. Nothing of the old state is replaced unless the service answers 201
    // with a token.
    auto create = [this, finish] {
        Send({"POST", "/v1/accounts", "", ""}, [this, finish](const ScoresResponse& r) {
            const auto j = Parse(r);
            if (r.status != 201 || !j.contains("token") || !j["token"].is_string()) {
                problem_ = Problem(r);
                return finish(false);
            }
            token_ = j["token"].get<std::string>();
            name_ = j.value("name", "");
            problem_.clear();
            if (!file_.empty()) {
                // The replace handler puts U+FFFD in place of invalid UTF-8; by default dump()
                // would throw on it.
                const std::string text =
                    nlohmann::json{{"url", settings_.url}, {"token", token_}, {"name", name_}}.dump(
                        -1, ' ', false, nlohmann::json::error_handler_t::replace);
                // The job is given the path, the text and the log rather than this, since the
                // client may be gone when the write runs.
                queue_.PostUnwaited([file = file_, text, &log = engine_.GetLog()]() {
                    const std::string failure = WriteFileDurably(file, text);
                    if (!failure.empty()) {
                        log.Warning("scores: cannot save the account: " + EscapeForLog(failure));
                    } else {
                        PersistPlayerData();
                    }
                    return ServiceQueue::Answer{};
                });
            }
            // Does not wait for the write: the account is usable in this run even if it cannot be
            // saved.
            finish(true);
        });
    };
    if (token_.empty()) return create();
    Send({"GET", "/v1/accounts/me", token_, ""}, [this, finish, create](const ScoresResponse& r) {
        if (r.status == 200) {
            name_ = Parse(r).value("name", name_);
            problem_.clear();
            return finish(true);
        }
        // The service no longer knows the account: a new one, as on a first start.
        if (r.status == 401) {
            // Cleared first, so that if creating fails too, the next sign-in goes straight to
            // creating instead of asking about a token already refused.
            token_.clear();
            return create();
        }
        // Any other failure, such as no answer or a 500, says nothing about the account, so the
        // token is kept and a later sign-in tries it again.
        problem_ = Problem(r);
        finish(false);
    });
}

// The score passed in is not used: what gets sent is the best proof the keeper holds, which may be
// of an earlier round. Several reports before one Tick become one submission, to the board named
// last, and its result answers them all.
void ScoresGamesClient::ReportScore(int64_t, const std::string& leaderboardId,
                                    std::function<void(bool)> callback) {
    board_ = leaderboardId;
    // Sent at the start of the next frame: a round that just ended has its proof by then.
    toSubmit_.push_back(std::move(callback));
}

void ScoresGamesClient::SubmitBest(std::vector<std::function<void(bool)>> callbacks) {
    // For outcomes known without asking the service; these too are delivered through the queue.
    auto answerAll = [this, callbacks](bool ok) {
        queue_.PostAnswer(0, [callbacks, ok] {
            for (const auto& c : callbacks) c(ok);
        });
    };
    const auto& best = proofs_.Kept();
    if (!SignedIn() || !engine_.GetDevice().NetworkReachable() || !IsBoardId(board_)) {
        Debug("score not sent: not signed in, no network or no such board");
        return answerAll(false);
    }
    if (!best) {
        Debug("score not sent: no round of this build has ended in a game over yet");
        return answerAll(false);
    }
    // The service has already taken this score or a better one in this run, so there is nothing to
    // send: with 120 accepted and 120 kept, the answer is yes at once.
    if (best->score <= acceptedScore_) return answerAll(true);
    // Copied because best refers to the keeper's own value, which a better round may replace
    // before the answer arrives.
    const int64_t score = best->score;
    // The proof is JSON already, so it is set into the body as it stands; quoting it would make it
    // a string instead of an object.
    Send({"POST", "/v1/boards/" + board_ + "/scores", token_, "{\"proof\":" + best->text + "}"},
         [this, score, callbacks](const ScoresResponse& r) {
             // 200 also when the service holds as good a score of ours already. A 409 (this very
             // proof was taken before) can only be another account's: a copied file.
             const bool ok = r.status == 200;
             if (ok) {
                 // Two submissions can be under way at once. If the answer for 90 comes after the
                 // one for 120, the maximum keeps 120.
                 acceptedScore_ = std::max(acceptedScore_, score);
                 problem_.clear();
             } else {
                 problem_ = Problem(r);
                 engine_.GetLog().Info("scores: the round of " + std::to_string(score) +
                                       " was not taken: " + EscapeForLog(problem_));
             }
             Debug(ok ? "the round of " + std::to_string(score) + " is on the board" : problem_);
             for (const auto& c : callbacks) c(ok);
         });
}

// Runs once a frame. Submissions go first, as the rename part below returns early on most paths;
// the list is emptied before sending, so each callback is handed over once.
void ScoresGamesClient::Tick() {
    if (!toSubmit_.empty()) SubmitBest(std::exchange(toSubmit_, {}));
    if (!renaming_) return;
    // The screen may have gone without CloseLeaderboard, and then there is nothing left to edit.
    if (!overlays_.Get(screen_)) {
        renaming_ = false;
        return;
    }
    const std::string& typed = engine_.GetInput().Typed();
    if (typed.empty()) return;
    for (char c : typed) {
        // Typed text carries its editing keys as characters: backspace removes a whole UTF-8
        // character, Enter ends the edit, and whatever follows Enter in the same frame is ignored.
        if (c == '\b') {
            EraseLast(edited_);
        } else if (c == '\n') {
            renaming_ = false;
            SDL_StopTextInput();
            // Nothing typed keeps the name.
            if (edited_.empty()) {
                SetScreenText("Name", name_);
                SetScreenText("Hint", "");
            } else {
                SendName(edited_);
            }
            return;
        } else if (static_cast<unsigned char>(c) >= 0x20 && edited_.size() < kMaxNameBytes) {
            // Added byte by byte. The unsigned comparison lets the bytes of non-ASCII characters
            // through, which a signed char would hold as negatives, while other control characters
            // are dropped.
            edited_ += c;
        }
    }
    // The underscore is only a cursor on the screen and never becomes part of edited_.
    SetScreenText("Name", edited_ + "_");
}

void ScoresGamesClient::StartRename() {
    if (!SignedIn() || !overlays_.Get(screen_)) return;
#ifdef __EMSCRIPTEN__
    // The browser's own prompt: on a phone it brings up the keyboard, as no canvas can.
    char* typed = reinterpret_cast<char*>(static_cast<intptr_t>(EM_ASM_INT(
        {
            var name = window.prompt('Your name on the leaderboard', UTF8ToString($0));
            return name ? stringToNewUTF8(name) : 0;
        },
        name_.c_str())));
    // A cancelled or empty prompt gives null and changes nothing. The text was allocated on the
    // JavaScript side with malloc, so it is copied and then released with free.
    if (typed) {
        const std::string name = typed;
        std::free(typed);
        if (!name.empty()) SendName(name.substr(0, kMaxNameBytes));
    }
    return;
#endif
    // The edit starts empty rather than with the current name; from here Tick collects the typing
    // until Enter or until the screen closes.
    renaming_ = true;
    edited_.clear();
    SDL_StartTextInput();
    SetScreenText("Name", "_");
    SetScreenText("Hint", "Type a new name, then Enter");
}

// name_ changes only when the service agrees, and then to the name it sends back, which need not
// be the one typed.
void ScoresGamesClient::SendName(const std::string& name) {
    SetScreenText("Hint", "Renaming...");
    Send({"PUT", "/v1/accounts/me/name", token_,
          nlohmann::json{{"name", name}}.dump(-1, ' ', false,
                                              nlohmann::json::error_handler_t::replace)},
         [this](const ScoresResponse& r) {
             if (r.status == 200) {
                 name_ = Parse(r).value("name", name_);
                 problem_.clear();
                 engine_.GetLog().Info("scores: renamed " + EscapeForLog(name_));
                 // The file is written whole, so the address and token go in again beside the new
                 // name; without them the next start would turn the file down.
                 if (!file_.empty()) {
                     const std::string text =
                         nlohmann::json{{"url", settings_.url}, {"token", token_}, {"name", name_}}
                             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                     queue_.PostUnwaited([file = file_, text]() {
                         if (WriteFileDurably(file, text).empty()) PersistPlayerData();
                         return ServiceQueue::Answer{};
                     });
                 }
                 SetScreenText("Hint", "");
                 // Loads the rows again, since they may still list the player under the old name.
                 FillLeaderboard();
             } else {
                 problem_ = Problem(r);
                 SetScreenText("Hint", problem_);
             }
             // Done on both outcomes: after a refusal it puts the old name back in place of the
             // typed one.
             SetScreenText("Name", name_);
         });
}

void ScoresGamesClient::ShowLeaderboardUI(const std::string& leaderboardId) {
    if (!SignedIn() || !IsBoardId(leaderboardId)) {
        Debug("leaderboard screen refused: not signed in");
        return;
    }
    board_ = leaderboardId;
    // A screen still open is replaced, so there is at most one. Its rename ends with it.
    overlays_.Remove(screen_);
    renaming_ = false;
    SceneObject* o = overlays_.Spawn("ScoresLeaderboard");
    if (!o) return;
    // The id is kept rather than the pointer: looking it up later gives null once the screen is
    // gone.
    screen_ = o->Id();
    if (auto* ov = o->GetComponent<SandboxGamesOverlay>()) {
        std::weak_ptr<int> alive = alive_;
        // The overlay's callbacks check alive as well, since a press could come after the client
        // is destroyed.
        ov->onClose = [this, alive] {
            if (alive.lock()) CloseLeaderboard();
        };
        ov->onRename = [this, alive] {
            if (alive.lock()) StartRename();
        };
    }
    SetScreenText("Title", "High scores");
    SetScreenText("Name", name_);
    // Every row is set at once, so no placeholder text shows while the request is under way; the
    // answer overwrites "Loading...".
    for (size_t i = 0; i < kRows; ++i) {
        SetScreenText("Row" + std::to_string(i + 1), i == 0 ? "Loading..." : "");
    }
    SetScreenText("You", "");
    FillLeaderboard();
}

// Two independent requests, one for the rows and one for the player's own line, so either may
// arrive first or fail without the other. If the screen closes meanwhile, their texts go nowhere.
void ScoresGamesClient::FillLeaderboard() {
    const std::string board = "/v1/boards/" + board_;
    Send({"GET", board + "/top?n=" + std::to_string(kRows), token_, ""},
         [this](const ScoresResponse& r) {
             if (r.status != 200) {
                 SetScreenText("Row1", "The board cannot be reached: " + Problem(r));
                 return;
             }
             const auto j = Parse(r);
             const auto entries = j.contains("entries") && j["entries"].is_array()
                                      ? j["entries"]
                                      : nlohmann::json::array();
             // Goes over all ten rows, not just the entries received, so that a shorter list
             // clears what stood there. Three entries leave Row4 to Row10 blank; none leaves "No
             // scores yet" in Row1. A filled row reads like "1.  abc  120  (you)".
             for (size_t i = 0; i < kRows; ++i) {
                 std::string line = i == 0 ? "No scores yet" : "";
                 if (i < entries.size() && entries[i].is_object()) {
                     const auto& e = entries[i];
                     line = std::to_string(e.value("rank", 0)) + ".  " + e.value("name", "?") +
                            "  " + std::to_string(e.value("score", 0)) +
                            (e.value("you", false) ? "  (you)" : "");
                 }
                 SetScreenText("Row" + std::to_string(i + 1), line);
             }
         });
    Send({"GET", board + "/me?neighbours=0", token_, ""}, [this](const ScoresResponse& r) {
        const auto j = Parse(r);
        if (r.status == 200) {
            SetScreenText("You", "You: #" + std::to_string(j.value("rank", 0)) + " of " +
                                     std::to_string(j.value("total", 0)) + " with " +
                                     std::to_string(j.value("score", 0)));
        } else if (r.status == 404) {
            SetScreenText("You", "You have no proven score yet");
        } else {
            SetScreenText("You", Problem(r));
        }
    });
}

// Does nothing when the screen is not open, which lets late answers call it without checking.
void ScoresGamesClient::SetScreenText(const std::string& child, const std::string& text) {
    if (SceneObject* o = overlays_.Get(screen_)) OverlaySpawner::SetText(o, child, text);
}

bool ScoresGamesClient::LeaderboardShown() const {
    return overlays_.Get(screen_) != nullptr;
}

bool ScoresGamesClient::CloseLeaderboard() {
    if (!overlays_.Get(screen_)) return false;
    // Has to come before the flag is cleared, which is what tells that text input was started.
    if (renaming_) SDL_StopTextInput();
    renaming_ = false;
    overlays_.Remove(screen_);
    screen_ = {};
    return true;
}

}  // namespace pd
