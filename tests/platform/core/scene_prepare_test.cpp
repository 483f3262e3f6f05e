#include <gtest/gtest.h>

#include "platform/app/StateDump.h"
#include "platform/core/SceneDef.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

class ScenePrepare : public test::EngineFixture {
protected:
    // From a fresh start through the menu to `name`, prepared a few frames ahead of its load
    // or not: what the scene holds two frames later, and every line logged on the way (the
    // starts' lines among them, in the order they ran).
    Json Visit(const std::string& name, bool prepared) {
        engine_.reset();  // a first start each time: no saves of the visit before
        for (const auto& entry : std::filesystem::directory_iterator(dataDir_.Path())) {
            std::filesystem::remove_all(entry.path());
        }
        Boot();
        LoadScene("Boot");
        Frames(2);
        if (prepared) {
            EXPECT_TRUE(GetScene().Prepare(name));
        }
        Frames(3);
        EXPECT_TRUE(GetScene().LoadScene(name));
        Frames(2);
        Json seen = StateDump::Capture(GetEngine());
        seen.erase("time");  // nothing else may differ
        Json lines = Json::array();
        for (const auto& l : GetLog().Lines()) lines.push_back(l.text);
        seen["log"] = lines;
        return seen;
    }
};

TEST_F(ScenePrepare, APreparedSceneLoadsObjectForObjectAsOneReadAtItsLoad) {
    for (const char* name : {"MainMenu", "LoadingScene", "GamePlay"}) {
        const Json direct = Visit(name, false);
        const Json prepared = Visit(name, true);
        EXPECT_EQ(direct["scene"], name);
        EXPECT_GT(direct["objects"].size(), 5u) << name;
        EXPECT_EQ(prepared, direct) << name;
        // The load took it (the menu prepares the loading screen in its turn).
        const SceneDef* left = GetScene().Prepared();
        EXPECT_TRUE(!left || left->name != name) << name;
    }
}

TEST_F(ScenePrepare, ABadSceneIsPreparedInSilenceAndItsLoadStillReportsItAndKeepsTheScene) {
    LoadSceneJson(R"({"scene": "Here", "objects": [{"name": "A"}]})");
    const size_t logged = GetLog().Lines().size();
    for (const char* name : {"NoSuchScene", "../etc/passwd"}) {
        EXPECT_FALSE(GetScene().Prepare(name));
        EXPECT_EQ(GetLog().Lines().size(), logged) << name;
        EXPECT_EQ(GetScene().Prepared(), nullptr);
    }
    EXPECT_FALSE(GetScene().LoadScene("NoSuchScene"));
    EXPECT_TRUE(LogContains("unknown scene \"NoSuchScene\""));
    // A scene prepared and then passed over for another stays out of the way.
    ASSERT_TRUE(GetScene().Prepare("LoadingScene"));
    ASSERT_TRUE(GetScene().LoadScene("Boot"));
    Frames(1);
    EXPECT_EQ(GetScene().Name(), "Boot");
}

}  // namespace
}  // namespace pd
