/*
 * Runs a real engine without a window for tests, each on its own throwaway data folder. SetUp
 * fills the config once and Boot builds the engine from it, so a test can call Boot again to play
 * the next launch on the same saved data. Loading, input and lookups then go to the current
 * engine, and time moves only when a test runs frames.
 */
#include "support/EngineFixture.h"

#include <unistd.h>
#include <atomic>

#include "game/GameRegistry.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Button.h"

namespace pd::test {

namespace {

// Presses the answer of a popup that holds the match the frame it shows.
class PopupAnswerer : public InputDriver {
public:
    explicit PopupAnswerer(Engine& engine) : engine_(engine) {}
    void Drive() override {
        // Looked up afresh each frame, so no pointer to a popup outlives its scene.
        for (const char* answer : {"NotNow", "Ok"}) {
            SceneObject* o = engine_.GetScene().Find(answer);
            Button* b = o ? o->GetComponent<Button>() : nullptr;
            if (b && b->IsInteractable()) b->Press();
        }
    }

private:
    Engine& engine_;
};

}  // namespace

TempDir::TempDir() {
    // Process id and counter together keep folders apart, between test processes running at once
    // and within one: the first two in process 4711 end in 4711-0 and 4711-1.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("paddledunk-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // A folder left by an earlier process with the same id would bring old data into the test.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ec);
}

void EngineFixture::SetUp() {
    config_.assetDir = PADDLEDUNK_TEST_ASSETS;
    config_.dataDir = dataDir_.Path();
    config_.headless = true;
    Boot();
}

void EngineFixture::TearDown() {
    engine_.reset();
}

void EngineFixture::Boot(uint64_t seed) {
    // Assigning alone would build the new engine while the old one still lives on the same data
    // folder.
    engine_.reset();
    config_.seed = seed;
    engine_ = std::make_unique<Runtime>(config_);
    engine_->GetLog().SetEcho(false);
    RegisterGame(*engine_);
    engine_->ResetCounters();
    engine_->Init();
    if (answerPopups_) engine_->SetDriver(std::make_unique<PopupAnswerer>(*engine_));
}

void EngineFixture::LeavePopups() {
    // Cleared as well as the driver, or the next Boot would install the answerer again.
    answerPopups_ = false;
    engine_->SetDriver(nullptr);
}

void EngineFixture::AnswerPopups() {
    answerPopups_ = true;
    engine_->SetDriver(std::make_unique<PopupAnswerer>(*engine_));
}

void EngineFixture::LoadScene(const std::string& name) {
    ASSERT_TRUE(engine_->GetScene().LoadScene(name)) << "scene " << name << " did not load";
    engine_->GetScene().EndOfFrame();
}

void EngineFixture::LoadSceneJson(const std::string& json) {
    ASSERT_TRUE(engine_->GetScene().LoadSceneFromJson(json, "inline.json"))
        << (engine_->GetLog().Lines().empty() ? "" : engine_->GetLog().Lines().back().text);
    engine_->GetScene().EndOfFrame();
}

void EngineFixture::Advance(double seconds) {
    engine_->RunHeadless(seconds);
}
void EngineFixture::Frames(int count) {
    for (int i = 0; i < count; ++i) engine_->Frame(1.f / 60.f);
}

SceneObject& EngineFixture::Get(const std::string& name) {
    SceneObject* o = Find(name);
    if (!o) {
        ADD_FAILURE() << "no active object named " << name;
        // A reference cannot be null, so the throw ends the test here.
        throw std::runtime_error("missing object " + name);
    }
    return *o;
}

bool EngineFixture::LogContains(const std::string& part) {
    for (const auto& l : engine_->GetLog().Lines()) {
        if (l.text.find(part) != std::string::npos) return true;
    }
    return false;
}

PrefStore& EngineFixture::Prefs() {
    return engine_->Prefs();
}

void EngineFixture::Press(float x, float y) {
    engine_->GetInput().Press({x, y});
}
void EngineFixture::Move(float x, float y) {
    engine_->GetInput().Move({x, y});
}
void EngineFixture::Release() {
    engine_->GetInput().Release();
}
void EngineFixture::Tap(float x, float y) {
    Press(x, y);
    // The press gets a frame of its own before the release, so a tap takes two frames, 1/30 s.
    Frames(1);
    Release();
    Frames(1);
}

}  // namespace pd::test
