/*
 * Tests timed input scripts from their text to the touches a frame sees. The parse tests check the
 * actions read and the wording of errors. The playback tests run an engine whose scene holds a
 * component that logs input frame by frame, then compare the logged frames with the script's
 * times. The last test closes the loop: what the recorder wrote during one run is parsed and
 * played in a fresh engine, and must give the same log.
 */
#include <gtest/gtest.h>

#include "platform/app/InputRecorder.h"
#include "platform/app/InputScript.h"
#include "platform/input/Input.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

// One faulty script: the line to be blamed, counted from 1 with comments and blank lines included,
// and a piece of the message expected.
struct BadLine {
    const char* text;
    int line;
    const char* says;
};

TEST(InputScriptParse, BadLineNamesFileLineAndFault) {
    const BadLine cases[] = {
        {"1 tap 10 10\n2 jump 3 4\n", 2, "unknown action \"jump\""},
        {"# warm up\n\n1 tap 10\n", 3, "tap needs X and Y"},
        {"1 press\n", 1, "press needs X and Y"},
        {"1 move 10 abc\n", 1, "bad number \"abc\" for Y"},
        {"1 tap 1e999 5\n", 1, "bad number \"1e999\" for X"},
        {"1.5s tap 10 10\n", 1, "bad time \"1.5s\""},
        {"-1 back\n", 1, "bad time \"-1\""},
        {"2 tap 1 1\n1 release\n", 2, "goes back"},
        {"1 release now\n", 1, "unexpected \"now\" after release"},
        {"1 tap 1 2 3\n", 1, "unexpected \"3\" after tap"},
        {"1 click   # nothing left after the comment\n", 1, "click needs the name"},
        {"3\n", 1, "an action must follow the time"},
        // What the script says is quoted, not played to the console.
        {"1 \x1b[2Jtap 1 2\n", 1, "unknown action \"\\x1b[2Jtap\""},
        {"1 tap 1 2 \x07\n", 1, "unexpected \"\\x07\" after tap"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(InputScript::Parse(c.text, "play.txt", error)) << c.text;
        const std::string where = "play.txt:" + std::to_string(c.line) + ": ";
        // rfind from position 0 can match only at the very start, so this asks that the message
        // begin with file and line.
        EXPECT_EQ(error.rfind(where, 0), 0u) << c.text << " -> " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(InputScriptParse, ReadsEveryActionWithCommentsAndEqualTimes) {
    std::string error;
    // The first line ends in \r\n and the others in \n; both endings must be read.
    const auto script = InputScript::Parse(
        "# a whole session\r\n"
        "0 press 10 20\n"
        "\n"
        "0.25 move 30.5 40   # drag\n"
        "0.25 release\n"
        "1 tap 540 1600\n"
        "2 click Play Button\n"
        "3 back\n",
        "s.txt", error);
    ASSERT_TRUE(script) << error;
    const auto& a = script->Actions();
    ASSERT_EQ(a.size(), 6u);
    using K = ScriptAction::Kind;
    const K kinds[] = {K::Press, K::Move, K::Release, K::Tap, K::Click, K::Back};
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].kind, kinds[i]) << i;
    EXPECT_EQ(a[1].line, 4);
    EXPECT_DOUBLE_EQ(a[1].time, 0.25);
    EXPECT_DOUBLE_EQ(a[1].point.x, 30.5);
    // A click's name runs to the end of the line, inner space included.
    EXPECT_EQ(a[4].name, "Play Button");
}

// What the primary touch and the back key looked like on each frame, by the frame's clock.
class TouchLog : public Component {
public:
    struct Entry {
        int frame;
        bool began, held, ended, back;
        Vec2 at;
    };
    std::vector<Entry> entries;
    void Update() override {
        const Input& in = GetEngine().GetInput();
        // Quiet frames leave no entry, so a null from At means that nothing was touched or pressed
        // on that frame.
        if (!in.TouchBegan() && !in.TouchEnded() && !in.BackPressed() && !in.TouchHeld()) return;
        entries.push_back({static_cast<int>(Time().frameCount), in.TouchBegan(), in.TouchHeld(),
                           in.TouchEnded(), in.BackPressed(), in.TouchPosition()});
    }
    // The pointer leads into entries and is good only until the next frame is logged.
    const Entry* At(int frame) const {
        for (const auto& e : entries) {
            if (e.frame == frame) return &e;
        }
        return nullptr;
    }
    static void Describe(ComponentSchema<TouchLog>&) {}
};

class ScriptPlayback : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GetEngine().Registry().Register<TouchLog>("TouchLog");
        LoadSceneJson(
            R"({"scene": "T", "objects": [{"name": "Log", "components": {"TouchLog": {}}}]})");
        // The log belongs to the scene just loaded, so log_ must be fetched again whenever SetUp
        // runs.
        log_ = Get("Log").GetComponent<TouchLog>();
    }
    // As the app plays a script, and records what the frames received.
    void Play(const std::string& text, double seconds) {
        std::string error;
        script_ = InputScript::Parse(text, "t.txt", error);
        // A failed ASSERT leaves only Play; the calling test goes on after it.
        ASSERT_TRUE(script_) << error;
        // The engine is handed pointers to the fixture's members and loses them again before Play
        // returns, so later frames neither play nor record, while the test can still ask script_
        // and recorder_ how it went.
        GetEngine().SetScript(&*script_);
        GetEngine().SetRecorder(&recorder_);
        Advance(seconds);
        GetEngine().SetScript(nullptr);
        GetEngine().SetRecorder(nullptr);
    }
    TouchLog* log_ = nullptr;
    std::optional<InputScript> script_;
    InputRecorder recorder_;
};

TEST_F(ScriptPlayback, ActionsLandOnTheFrameThatStartsAtTheirTime) {
    // Frame n starts at (n - 1) / 60 s; Y is counted from the top of the 1920-pixel view.
    Play("0.5 press 100 200\n0.75 move 300 400\n1 release\n1.5 tap 540 960\n2 back\n", 2.5);
    // 0.5 s is 30 frames of 1/60 s, and frames count from 1, hence frame 31; Y 200 from the top
    // becomes 1920 - 200 = 1720 from the bottom.
    const auto* press = log_->At(31);
    ASSERT_NE(press, nullptr);
    EXPECT_TRUE(press->began);
    EXPECT_FLOAT_EQ(press->at.x, 100);
    EXPECT_FLOAT_EQ(press->at.y, 1720);
    // The frame before has no entry, so the press did not come early.
    EXPECT_EQ(log_->At(30), nullptr);
    const auto* moved = log_->At(46);
    ASSERT_NE(moved, nullptr);
    EXPECT_FLOAT_EQ(moved->at.y, 1520);
    EXPECT_TRUE(log_->At(61) && log_->At(61)->ended);
    // A tap is down on one frame and up on the next.
    ASSERT_TRUE(log_->At(91) && log_->At(92));
    EXPECT_TRUE(log_->At(91)->began && log_->At(91)->held);
    EXPECT_TRUE(log_->At(92)->ended && !log_->At(92)->held);
    EXPECT_TRUE(log_->At(121) && log_->At(121)->back);
    // The back key is pressed on frame 121 and must not stay held once the script is over.
    EXPECT_FALSE(GetEngine().GetInput().BackHeld());
    EXPECT_TRUE(script_->Finished());
}

TEST_F(ScriptPlayback, TwoTapsAtOneTimeAreTwoSeparateTouches) {
    // Both taps are due on the first frame, but each needs one frame down and one up, so the
    // second has to wait; 0.2 s gives 12 frames for it.
    Play("0 tap 10 10\n0 tap 20 20\n", 0.2);
    int began = 0, ended = 0;
    for (const auto& e : log_->entries) {
        began += e.began;
        ended += e.ended;
        EXPECT_FALSE(e.began && e.ended) << "frame " << e.frame;
    }
    EXPECT_EQ(began, 2);
    EXPECT_EQ(ended, 2);
}

TEST_F(ScriptPlayback, ClickOnAMissingObjectIsLoggedAndSkipped) {
    Play("0.1 click Nowhere\n0.2 tap 5 5\n", 0.5);
    EXPECT_TRUE(LogContains("script line 1: click Nowhere: no active object of that name"));
    // The tap after the failed click must still arrive: one bad click does not end the script.
    int began = 0;
    for (const auto& e : log_->entries) began += e.began;
    EXPECT_EQ(began, 1);
}

// The first start's agreement lies over the play button: the click is delivered as a finger
// would be, and the script's author learns where it went.
TEST_F(ScriptPlayback, ClickOnACoveredButtonSaysWhatCoversIt) {
    LoadScene("Boot");
    // Two frames are enough for Boot to hand over to MainMenu, which the next line insists on
    // before any click is played.
    Frames(2);
    ASSERT_EQ(GetScene().Name(), "MainMenu");
    Play("0.1 click PlayBtn\n0.2 click YesAgreed\n", 0.5);
    EXPECT_TRUE(LogContains("script line 1: click PlayBtn: covered by Popups/AgreePolicyPopup"));
    // The second click reaches its button, so nothing is logged for it.
    EXPECT_FALSE(LogContains("script line 2"));
    EXPECT_EQ(GetScene().Name(), "MainMenu");
}

TEST_F(ScriptPlayback, RecordingPlaysBackOnTheSameFrames) {
    Play("0.5 press 100 200\n0.75 move 300 400.5\n1 release\n1.5 tap 540 960\n2 back\n", 2.5);
    // A copy, because SetUp below replaces the scene and the log with it.
    const auto first = log_->entries;
    std::string error;
    const auto recorded = InputScript::Parse(recorder_.Text(), "rec.txt", error);
    ASSERT_TRUE(recorded) << error << "\n" << recorder_.Text();
    using K = ScriptAction::Kind;
    std::vector<K> kinds;
    for (const auto& a : recorded->Actions()) kinds.push_back(a.kind);
    // The recorder notes what the frames received, not what the script said, so the tap comes back
    // as a press and a release and five actions become six.
    EXPECT_EQ(kinds,
              (std::vector<K>{K::Press, K::Move, K::Release, K::Press, K::Release, K::Back}));
    EXPECT_DOUBLE_EQ(recorded->Actions()[1].point.y, 400.5);  // top-left origin, as written

    // The text is taken out before the recorder is emptied; otherwise the second run would have
    // nothing to play.
    const std::string text = recorder_.Text();
    recorder_ = InputRecorder();
    SetUp();  // a fresh engine and scene, as for the next launch
    Play(text, 2.5);
    // The loop indexes both logs by the same i, so unequal lengths must stop the test here.
    ASSERT_EQ(log_->entries.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(log_->entries[i].frame, first[i].frame);
        EXPECT_EQ(log_->entries[i].began, first[i].began);
        EXPECT_EQ(log_->entries[i].ended, first[i].ended);
        EXPECT_EQ(log_->entries[i].back, first[i].back);
        EXPECT_EQ(log_->entries[i].at, first[i].at);
    }
}

}  // namespace
}  // namespace pd
