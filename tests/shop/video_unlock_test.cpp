/*
 * Follows a rewarded video from the offer button through the question popup to the unlocked item,
 * with a sandbox ad that lasts one second. AskFor brings a case to the point where a video has
 * been requested, and WatchToTheEnd lets it finish and pay out. Between the two, cases close the
 * ad, answer no, or change the scene, to show that the reward belongs to the offer that was asked
 * for and not to what is on screen when it arrives.
 */
#include "shop/ShopFixture.h"

namespace pd {
namespace {

class VideoUnlock : public test::ShopFixture {
protected:
    // The base class must run first because it makes the engine that the ads and the shop live in.
    void SetUp() override {
        ShopFixture::SetUp();
        Ads().SetRewardedSeconds(1.0);
        OpenRealShop();
        InitAds();
    }
    void AskFor(const std::string& videoButton) {
        // The cannon offer lies on a panel that is hidden at start, so its tab has to be opened
        // before the button can be tapped.
        if (videoButton == "CannorVideoBtn4") Tap("CannonTab");
        Tap(videoButton);
        ASSERT_TRUE(Shown("VideoAdPopUp"));
        Tap("YesWatchVideo");
    }
    // Slightly longer than the 1.0 s ad, so the reward has been delivered on return.
    void WatchToTheEnd() { Advance(1.1); }
};

TEST_F(VideoUnlock, ARewardUnlocksTheCannonButSpendsAndSelectsNothing) {
    Prefs().SetInt("Stars", 12);
    AskFor("CannorVideoBtn4");
    EXPECT_TRUE(Shown("VideoAdPopUp"));  // the question stays while the video plays
    WatchToTheEnd();
    EXPECT_EQ(Key("CannorVideoBtn4"), 1);
    EXPECT_EQ(Key("CannonBg4"), 1);
    EXPECT_EQ(Key("Stars"), 12);
    // Unlike a purchase, a reward does not select the item: cannon 1 stays chosen.
    EXPECT_EQ(Key("CannonColor"), 1);
    EXPECT_FALSE(Shown("VideoAdPopUp"));
    EXPECT_FALSE(Shown("CannorVideoBtn4"));
    Frames(1);
    EXPECT_FALSE(Tagged("CannonBg4"));
    EXPECT_EQ(SkinColor("CannonBg4"), Color::White());
}

TEST_F(VideoUnlock, NoVideoReadyFlashesTheNoVideoPopupForHalfASecond) {
    Ads().CloseFullScreenAd();
    Ads().SetNoFill(MobAdsNetwork::kSampleRewardedId, "No fill");
    // Refusing new requests is not enough, since an ad that is already loaded could still be
    // shown; it is dropped as well.
    MobAdsNetwork::rewardedAd.reset();
    const auto before = Prefs().Entries();
    AskFor("BallVideoBtn11");
    EXPECT_FALSE(Shown("VideoAdPopUp"));
    EXPECT_TRUE(Shown("NoVideoAdPopUp"));
    // The samples at 0.45 s and 0.55 s lie on either side of the popup's half second.
    Advance(0.45);
    EXPECT_TRUE(Shown("NoVideoAdPopUp"));
    Advance(0.1);
    EXPECT_FALSE(Shown("NoVideoAdPopUp"));
    EXPECT_EQ(Prefs().Entries(), before);
}

TEST_F(VideoUnlock, ClosingTheVideoEarlyLeavesTheQuestionAndYesWorksAgain) {
    AskFor("BallVideoBtn11");
    Advance(0.4);
    ASSERT_TRUE(Ads().CloseFullScreenAd());
    // Waits past the point where the full video would have ended, so a reward that wrongly still
    // came would be noticed.
    Advance(1.0);
    EXPECT_TRUE(Shown("VideoAdPopUp"));
    EXPECT_EQ(Key("BallBg11"), 0);
    EXPECT_EQ(Key("BallVideoBtn11"), 0);

    Advance(kDelay);  // the next video has loaded
    Tap("YesWatchVideo");
    WatchToTheEnd();
    EXPECT_EQ(Key("BallBg11"), 1);
    EXPECT_EQ(Shows(), 2);
}

TEST_F(VideoUnlock, ASecondYesWhileTheVideoIsOnItsWayAsksForNoSecondVideo) {
    AskFor("BallVideoBtn11");
    // AskFor has already pressed yes once; this press comes while that request is running.
    Tap("YesWatchVideo");
    EXPECT_TRUE(LogHas("Store: a video is already on its way"));
    WatchToTheEnd();
    EXPECT_EQ(Shows(), 1);
    EXPECT_EQ(Key("BallBg11"), 1);
}

TEST_F(VideoUnlock, ARewardAfterNoStillGoesToTheOfferThatWasAskedFor) {
    AskFor("BallVideoBtn11");
    // No closes the question but does not cancel the video or forget its offer.
    Tap("NoWatchVideo");
    EXPECT_FALSE(Shown("VideoAdPopUp"));
    WatchToTheEnd();
    EXPECT_EQ(Key("BallVideoBtn11"), 1);
    EXPECT_EQ(Key("BallBg11"), 1);
    EXPECT_FALSE(Shown("BallVideoBtn11"));
}

TEST_F(VideoUnlock, ARewardAfterTheMenuWasLeftIsStillSaved) {
    AskFor("BallVideoBtn11");
    // The shop's objects are gone when the reward comes, so it can only be written to the prefs.
    LoadScene("GamePlay");
    WatchToTheEnd();
    EXPECT_EQ(Key("BallVideoBtn11"), 1);
    EXPECT_EQ(Key("BallBg11"), 1);
    EXPECT_TRUE(
        LogHas("Store: the reward for BallVideoBtn11 came after the shop was left; it is saved"));
}

TEST_F(VideoUnlock, ARewardForAButtonOutsideTheTableWritesOnlyItsOwnKey) {
    // The offer is identified by its object's name. Number 9 has no item linked to it, so only the
    // button's own key is written, and the item of the former name stays locked.
    Get("BallVideoBtn11").SetName("BallVideoBtn9");
    AskFor("BallVideoBtn9");
    WatchToTheEnd();
    EXPECT_EQ(Key("BallVideoBtn9"), 1);
    EXPECT_EQ(Key("BallBg9"), 0);
    EXPECT_EQ(Key("BallBg11"), 0);
    EXPECT_FALSE(Shown("VideoAdPopUp"));
    EXPECT_FALSE(Shown("BallVideoBtn9"));
}

TEST_F(VideoUnlock, ASuccessWithNoOfferAskedForIsIgnored) {
    const auto before = Prefs().Entries();
    RealStore().GiveRewardAfterWatchingVideoAd();
    EXPECT_TRUE(LogHas("Store: a reward came for no video offer; it is ignored"));
    EXPECT_EQ(Prefs().Entries(), before);
}

}  // namespace
}  // namespace pd

namespace pd {
namespace {

TEST_F(VideoUnlock, ARewardAfterTheMenuWasLoadedAgainShowsInTheNewShop) {
    AskFor("BallVideoBtn11");
    // The shop is replaced while the video plays, so the reward has to act on the new scene's
    // button and tag and not on objects of the old one.
    OpenRealShop();
    WatchToTheEnd();
    EXPECT_EQ(Key("BallBg11"), 1);
    EXPECT_FALSE(Shown("BallVideoBtn11"));
    Frames(1);
    EXPECT_FALSE(Tagged("BallBg11"));
}

}  // namespace
}  // namespace pd
