#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/app/Runtime.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace pd::test {

// A fresh, empty folder that is removed again with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A headless engine on a temporary data folder with a fixed seed; time moves only through
// Advance, one 1/60 s frame at a time.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the engine (again: the same data folder is kept, as for the next launch).
    void Boot(uint64_t seed = 7);
    // Loads a scene from the assets, or from inline JSON, and lets the load happen.
    void LoadScene(const std::string& name);
    void LoadSceneJson(const std::string& json);
    void Advance(double seconds);
    void Frames(int count);

    SceneObject* Find(const std::string& name) { return engine_->GetScene().Find(name); }
    SceneObject& Get(const std::string& name);  // fails the test if the object is not there
    Runtime& GetEngine() { return *engine_; }
    Scene& GetScene() { return engine_->GetScene(); }
    Log& GetLog() { return engine_->GetLog(); }
    bool LogHas(const std::string& line) { return engine_->GetLog().Has(line); }
    int LogCount(const std::string& line) { return engine_->GetLog().Count(line); }
    bool LogContains(const std::string& part);
    PrefStore& Prefs();

    // Input in screen pixels, origin bottom left, as the touch arrives from the device.
    void Press(float x, float y);
    void Move(float x, float y);
    void Release();
    void Tap(float x, float y);  // press for one frame, then release
    // From now on the popups that hold the match are answered as a player would, pressing
    // "Not now" on the invitation and "Ok" on the offline notice as soon as either shows.
    // Made again with the engine by Boot.
    void AnswerPopups();
    void LeavePopups();  // the test answers them itself

    TempDir dataDir_;
    std::unique_ptr<Runtime> engine_;
    bool answerPopups_ = false;
    EngineConfig config_;
};

}  // namespace pd::test
