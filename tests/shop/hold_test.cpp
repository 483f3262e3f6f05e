#include "platform/audio/AudioSystem.h"
#include "shop/ShopFixture.h"

namespace pd {
namespace {

// A rewarded video covers the shop as a phone's full-screen ad does: the game underneath and
// its sound wait, while the video counts down and its reward arrives.
class VideoOverTheShop : public test::ShopFixture {
protected:
    void SetUp() override {
        ShopFixture::SetUp();
        Ads().SetRewardedSeconds(1.0);
        OpenRealShop();
        InitAds();
    }
};

TEST_F(VideoOverTheShop, HoldsTheGameAndItsSoundWhileTheRewardStillArrives) {
    Tap("BallVideoBtn11");
    Tap("YesWatchVideo");
    Frames(1);
    ASSERT_TRUE(Ads().FullScreenAdShown());
    EXPECT_EQ(GetEngine().HoldReasons(), std::vector<std::string>{"ad"});
    EXPECT_TRUE(GetEngine().Audio().Paused());
    const double time = GetEngine().Time().time;
    Advance(1.1);
    EXPECT_EQ(GetEngine().Time().time, time);
    EXPECT_EQ(Key("BallBg11"), 1) << "the reward came under the hold";

    Ads().CloseFullScreenAd();
    Frames(2);
    EXPECT_TRUE(GetEngine().HoldReasons().empty());
    EXPECT_FALSE(GetEngine().Audio().Paused());
    Advance(0.5);
    EXPECT_GT(GetEngine().Time().time, time);
}

}  // namespace
}  // namespace pd
