#include "EngineShellFixture.h"

#include "Classes/UI/Advertising.h"
#include "Platform/Host/Views/HostAdverts.h"
#include "Platform/Services/AdvertStandIn.h"
#include "Platform/Services/ServiceJournal.h"
#include "Runtime/PlayerHost/Boundary/AdvertisingBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Mirel::Host::AdvertAnswer;
using Mirel::Host::AdvertKind;

// The wrappers over the advert stand-in, as the player wires them: answers come on the run loop's
// next pass, the one that ends a pause included, and script lines reach every live advert.
TEST_F(EngineShell, AdvertsAnswerThroughTheStandInAlsoWhileTheEngineIsPaused)
{
    Launch();
    if (!m_HostStarted)
        return;
    Mirel::Services::TakeJournal();
    MirelADBanner* banner = CreateADBanner(1, 0);
    ASSERT_NE(banner, nullptr);
    ADBannerShow(banner, true);
    MirelInterstitialAd* interstitial = CreateInterstitialAd(false);
    ASSERT_NE(interstitial, nullptr);
    EXPECT_FALSE(ADBannerIsLoaded(banner));
    Mirel::Host::AdvanceAdverts();
    EXPECT_TRUE(ADBannerIsLoaded(banner));
    EXPECT_TRUE(InterstitialAdIsLoaded(interstitial));

    // Tapped: the engine pauses, and the next pass still brings the advert's end.
    Mirel::Host::DeliverAdvertScriptEvent(AdvertKind::Banner, AdvertAnswer::Tap);
    Mirel::Host::AdvanceAdverts();
    EXPECT_TRUE(HostIsPaused());
    Mirel::Host::DeliverAdvertScriptEvent(AdvertKind::Banner, AdvertAnswer::Done);
    Mirel::Host::AdvanceAdverts();
    EXPECT_FALSE(HostIsPaused());

    // The interstitial from the root controller: paused while it covers the game.
    InterstitialAdShow(interstitial);
    EXPECT_TRUE(HostIsPaused());
    Mirel::Host::DeliverAdvertScriptEvent(AdvertKind::Interstitial, AdvertAnswer::Done);
    Mirel::Host::AdvanceAdverts();
    EXPECT_FALSE(HostIsPaused());
    Mirel::Host::DrainMainQueue();
    EXPECT_EQ(interstitial->interstitial(), nullptr); // no auto-reload

    Mirel::Host::DeliverAdvertScriptEvent(AdvertKind::Banner, AdvertAnswer::Failed);
    Mirel::Host::AdvanceAdverts();
    EXPECT_FALSE(ADBannerIsVisible(banner));
    ShellFrame();

    DestroyInterstitialAd(interstitial);
    DestroyADBanner(banner);
    Mirel::Host::DrainMainQueue();
    EXPECT_EQ(Mirel::Services::GetLiveAdvertCount(), 0u);
    const std::vector<std::string> journal = Mirel::Services::TakeJournal();
    const std::vector<std::string> expected = {
        R"(Adverts.Load(kind="banner", id=")",
        R"(Adverts.Load(kind="interstitial", id=")",
        R"(Adverts.Script(kind="banner", answer="tap"))",
        R"(Adverts.Script(kind="banner", answer="done"))",
        R"(Adverts.Present(kind="interstitial", id=")",
        R"(Adverts.Script(kind="interstitial", answer="done"))",
        R"(Adverts.Release(kind="interstitial", id=")",
        R"(Adverts.Script(kind="banner", answer="failed"))",
        R"(Adverts.Release(kind="banner", id=")",
    };
    ASSERT_EQ(journal.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(journal[i].compare(0, expected[i].size(), expected[i]), 0) << journal[i];
}

} // namespace
