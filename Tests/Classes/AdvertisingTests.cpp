/*
 * Runs the banner and interstitial wrappers against a recording advert provider. Requests from the
 * wrappers land in calls, and a test plays the back end by answering for an advert id. The effects
 * are read from the view's frame, the fake engine's pause state and event list, and the report
 * text. Removals and some reloads wait on the main queue, so checks before and after
 * DrainMainQueue expect different things. The last test instead starts a host from a parsed script
 * and counts the provider's steps.
 */
#include "Classes/AppDelegateListener.h"
#include "Classes/ShellReport.h"
#include "Classes/UI/Advertising.h"
#include "Classes/UI/MirelViewControllerBaseiOS.h"
#include "Runtime/PlayerHost/Boundary/AdvertisingBridge.h"
#include "Tests/Classes/FakeEngine.h"
#include "Tests/Classes/ShellTestFixture.h"

#include "Platform/Host/Views/HostAdverts.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostScript.h"
#include "Platform/Host/Views/HostViewControllers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Mirel::Host::AdvertAnswer;
using Mirel::Host::AdvertKind;
using Mirel::Host::View;

// The report handler is a plain function that gets no fixture pointer, so its text gathers in a
// global. SetUp empties it, because the tests compare the whole string.
std::string g_Reports;

void RecordReport(Mirel::Host::ReportSeverity, const char* text)
{
    g_Reports += text;
}

// The advert back end, reduced to what the views ask of it; the test gives the answers.
class ShellAdvertising : public testing::Test
{
protected:
    void SetUp() override
    {
        Mirel::Host::AdvertProvider provider;
        // The callbacks capture the fixture, so TearDown has to replace the provider before the
        // fixture is gone.
        provider.load = [this](AdvertKind kind, uint64_t id) { calls.push_back(Line("load", kind, id)); };
        provider.release = [this](AdvertKind kind, uint64_t id) { calls.push_back(Line("release", kind, id)); };
        provider.present = [this](uint64_t id) { calls.push_back(Line("present", AdvertKind::Interstitial, id)); };
        Mirel::Host::SetAdvertProvider(std::move(provider));
        m_PreviousReport = SetShellReportHandler(&RecordReport);
        g_Reports.clear();
        parent.bounds = {480.0f, 320.0f};
    }

    void TearDown() override
    {
        // Drained first, so queued removals and reloads still find the provider and the report
        // handler in place. The count at the end then shows that no advert view outlived the test.
        Mirel::Host::DrainMainQueue();
        SetShellReportHandler(m_PreviousReport);
        Mirel::Host::SetAdvertProvider({});
        Mirel::Host::ResetViewControllerLayer();
        ResetFakeEngine();
        EXPECT_EQ(Mirel::Host::GetLiveAdvertViewCount(), 0u);
    }

    // Builds the text that calls holds: "load", a banner and id 7 give "load banner 7".
    static std::string Line(const char* what, AdvertKind kind, uint64_t id)
    {
        return std::string(what) + (kind == AdvertKind::Banner ? " banner " : " interstitial ") + std::to_string(id);
    }

    // AnswerAdvert returns false for an advert that is no longer alive. A failed ASSERT leaves
    // this helper alone; the test that called it goes on.
    static void Answer(const MirelADBanner& banner, AdvertAnswer answer)
    {
        ASSERT_TRUE(Mirel::Host::AnswerAdvert(AdvertKind::Banner, banner.view()->GetAdvertId(), answer));
    }

    static void Answer(const MirelInterstitialAd& ad, AdvertAnswer answer)
    {
        // The wrapper holds no advert after an unload without auto-reload, so the pointer is
        // checked before its id is read.
        ASSERT_NE(ad.interstitial(), nullptr);
        ASSERT_TRUE(Mirel::Host::AnswerAdvert(AdvertKind::Interstitial, ad.interstitial()->GetAdvertId(), answer));
    }

    static float CenterX(const View& v) { return v.origin.x + v.bounds.width / 2.0f; }
    static float CenterY(const View& v) { return v.origin.y + v.bounds.height / 2.0f; }

    View parent;
    std::vector<std::string> calls;

private:
    Mirel::Host::ReportHandler m_PreviousReport = nullptr;
};

TEST_F(ShellAdvertising, LayoutCodesPlaceTheBannerAndTheRectangle)
{
    // Parent 480 x 320; a banner is 480 x 50, a medium rectangle 300 x 250.
    struct Case
    {
        // 0 makes a banner and 1 a medium rectangle; the width check in the loop relies on this.
        int32_t type;
        int32_t layout;
        bool showing;
        float x, y; // the expected centre
    };
    // The rectangle's codes read as two bits for each axis. The low pair is vertical (0 top, 1
    // bottom, 2 centre, 3 manual) and the next pair horizontal (0 left, 1 right, 2 centre, 3
    // manual), so 9 = 8 + 1 is centred across at the bottom. A shown view at the bottom has its
    // centre at 320 - 50 / 2 = 295 or 320 - 250 / 2 = 195. A hidden one has it at the parent's
    // height plus its own, 320 + 50 = 370 or 320 + 250 = 570, which puts its top edge half its
    // height below the parent.
    const Case cases[] = {
        {0, 1, true, 240, 295},  // bottom edge
        {0, 1, false, 240, 370}, // just below the parent
        {0, 0, true, 240, 25},   // top edge
        {0, 2, true, 240, 25},   // a banner reads bit 0 alone: top
        {0, 3, true, 240, 295},  // ... and bottom
        {0, 4, true, 240, 25},   // always centred across
        {0, -1, true, 240, 90},  // manual: its own y, centred across
        {1, 9, true, 240, 195},  // centred at the bottom
        {1, 9, false, 240, 570}, // below the parent
        {1, 0, true, 150, 125},  // top left
        {1, 5, true, 330, 195},  // bottom right
        {1, 2, true, 150, 160},  // centred on the left
        {1, 15, true, 100, 90},  // the manual x and y by bits
        {1, -1, true, 100, 90},  // manual
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.type) + " layout " + std::to_string(c.layout) +
                     (c.showing ? " showing" : " hidden"));
        MirelADBanner banner(&parent, c.layout, c.type);
        // The manual position is given in every case, so the rows with a fixed layout also show
        // that it is ignored there.
        banner.positionForUserLayout({100.0, 90.0});
        banner.showBanner(c.showing);
        EXPECT_EQ(banner.adVisible(), c.showing);
        // A banner that is not showing is moved off screen, not flagged hidden; the flag is used
        // during a rotation.
        EXPECT_FALSE(banner.view()->hidden);
        EXPECT_EQ(banner.view()->bounds.width, c.type == 0 ? 480.0f : 300.0f);
        // Exact comparison works because these sizes and their halves have no rounding in a float.
        EXPECT_EQ(CenterX(*banner.view()), c.x);
        EXPECT_EQ(CenterY(*banner.view()), c.y);
        EXPECT_EQ(banner.view()->GetSuperview(), &parent);
    }
}

TEST_F(ShellAdvertising, ABannerStartsBelowItsParentAndFollowsNewLayouts)
{
    // The offset tells window coordinates from the parent's own: the bottom edge is 20 + 320 =
    // 340, not 320.
    parent.origin = {10.0f, 20.0f};
    MirelADBanner banner(&parent, 1);
    EXPECT_FALSE(banner.adVisible());
    EXPECT_EQ(banner.view()->GetAdType(), Mirel::Host::kAdTypeBanner);
    EXPECT_EQ(banner.view()->autoresizingMask, 18u);
    // Before the first showBanner the view's top is at or below the parent's lower edge.
    EXPECT_GE(banner.view()->origin.y, parent.origin.y + parent.bounds.height);
    banner.showBanner(true);
    // Frames are the window's: the bottom edge of a parent at (10, 20).
    EXPECT_EQ(banner.view()->origin.y + banner.view()->bounds.height, 340.0f);
    // A new layout moves a shown banner at once, without another showBanner.
    banner.layoutBanner(0);
    EXPECT_EQ(banner.view()->origin.y, 20.0f);
    // A single load in the whole record: showing and laying out again request no new advert.
    EXPECT_EQ(calls, std::vector<std::string>{"load banner " + std::to_string(banner.view()->GetAdvertId())});
}

TEST_F(ShellAdvertising, BannerEventsPauseResumeAndQueue)
{
    MirelADBanner banner(&parent, 1);
    banner.showBanner(true);
    Answer(banner, AdvertAnswer::Loaded);
    Answer(banner, AdvertAnswer::Tap);
    EXPECT_EQ(GetFakeEnginePauseState(), 2);
    Answer(banner, AdvertAnswer::Done);
    EXPECT_EQ(GetFakeEnginePauseState(), 0);
    // Done ends the pause but queues no event, so the list holds two names after three answers.
    EXPECT_EQ(GetFakeAdvertisementEvents(), (std::vector<std::string>{"BannerLoaded", "BannerClicked"}));

    // A failed load: printed, not visible, off screen.
    Answer(banner, AdvertAnswer::Failed);
    EXPECT_EQ(g_Reports, "ADBannerView error: No advertisement is available.\n");
    EXPECT_FALSE(banner.adVisible());
    // The bridge function has to agree with the wrapper's own answer.
    EXPECT_FALSE(ADBannerIsVisible(&banner));
    EXPECT_GE(banner.view()->origin.y, parent.bounds.height);
    // Just the last entry is compared, since the two earlier events are still in the list.
    EXPECT_EQ(GetFakeAdvertisementEvents().back(), "BannerFailed");
}

TEST_F(ShellAdvertising, RotationHidesTheBannerUntilItIsOver)
{
    MirelADBanner shown(&parent, 1);
    shown.showBanner(true);
    // Never shown, so the end of the rotation must leave its view hidden while the other one comes
    // back.
    MirelADBanner waiting(&parent, 1);
    PostViewControllerNotification(kMirelInterfaceWillChangeOrientation);
    EXPECT_TRUE(shown.view()->hidden);
    EXPECT_TRUE(waiting.view()->hidden);
    // The parent changes size between the two notifications, as in a real rotation. The banner
    // must be laid out from the new bounds: 320 wide, with its bottom edge at 480.
    parent.bounds = {320.0f, 480.0f};
    PostViewControllerNotification(kMirelInterfaceDidChangeOrientation);
    EXPECT_FALSE(shown.view()->hidden);
    EXPECT_TRUE(waiting.view()->hidden);
    EXPECT_EQ(shown.view()->bounds.width, 320.0f);
    EXPECT_EQ(shown.view()->origin.y + shown.view()->bounds.height, 480.0f);
}

// The removal is queued: until it runs the queued work owns the view, which stays in its parent
// and hears nothing of the wrapper that is gone.
TEST_F(ShellAdvertising, ADestroyedBannerLeavesItsParentLater)
{
    auto* banner = new MirelADBanner(&parent, 1);
    const uint64_t id = banner->view()->GetAdvertId();
    DestroyADBanner(banner);
    ASSERT_EQ(parent.GetSubviews().size(), 1u);
    // The answers are accepted because the view is still alive, yet no event follows, since the
    // view no longer reports to the deleted wrapper.
    EXPECT_TRUE(Mirel::Host::AnswerAdvert(AdvertKind::Banner, id, AdvertAnswer::Loaded));
    EXPECT_TRUE(Mirel::Host::AnswerAdvert(AdvertKind::Banner, id, AdvertAnswer::Failed));
    EXPECT_TRUE(GetFakeAdvertisementEvents().empty());
    // The wrapper must have stopped listening by now; a notification that still reached it would
    // run on freed memory.
    PostViewControllerNotification(kMirelInterfaceDidChangeOrientation);
    Mirel::Host::DrainMainQueue();
    EXPECT_TRUE(parent.GetSubviews().empty());
    // The drain released the view, so its id is no longer known.
    EXPECT_FALSE(Mirel::Host::AnswerAdvert(AdvertKind::Banner, id, AdvertAnswer::Loaded));
    EXPECT_EQ(calls.back(), Line("release", AdvertKind::Banner, id));
    // Both destroy functions accept null.
    DestroyADBanner(nullptr);
    DestroyInterstitialAd(nullptr);
}

class ShellInterstitial : public ShellAdvertising
{
protected:
    void SetUp() override
    {
        ShellAdvertising::SetUp();
        controller.view = &parent;
    }
    void TearDown() override
    {
        ShellAdvertising::TearDown();
        // The controller installed the rotation handlers for the system version of this moment;
        // the shell's own tests install them for theirs.
        MirelViewControllerBase::UninstallRotationHandlersForTesting();
    }
    MirelViewControllerBase controller;
};

TEST_F(ShellInterstitial, AShownAdvertPausesTheEngineAndReloadsOnlyWithAutoReload)
{
    for (const bool autoReload : {false, true})
    {
        SCOPED_TRACE(autoReload ? "auto-reload" : "no auto-reload");
        // The event list is compared whole, so each pass starts with an empty one.
        ResetFakeEngine();
        calls.clear();
        MirelInterstitialAd ad(&controller, autoReload);
        // Kept because a reload shows itself as a different id.
        const uint64_t first = ad.interstitial()->GetAdvertId();
        Answer(ad, AdvertAnswer::Loaded);
        EXPECT_TRUE(InterstitialAdIsLoaded(&ad));
        ad.show();
        EXPECT_TRUE(ad.interstitial()->IsPresented());
        EXPECT_EQ(controller.presentedViewController != nullptr, true);
        EXPECT_EQ(GetFakeEnginePauseState(), 2);
        Answer(ad, AdvertAnswer::Tap);
        Answer(ad, AdvertAnswer::Done);
        EXPECT_EQ(GetFakeEnginePauseState(), 0);
        EXPECT_EQ(controller.presentedViewController, nullptr);
        // Showing, tapping and closing add one event between them, InterstitialViewed.
        EXPECT_EQ(GetFakeAdvertisementEvents(), (std::vector<std::string>{"InterstitialLoaded", "InterstitialViewed"}));
        // The reload waits for the main queue; the engine's view no longer pauses anything.
        EXPECT_EQ(ad.interstitial()->GetAdvertId(), first);
        Mirel::Host::DrainMainQueue();
        PostViewControllerNotification(kMirelViewDidDisappear);
        EXPECT_EQ(GetFakeEnginePauseState(), 0);
        if (autoReload)
        {
            ASSERT_NE(ad.interstitial(), nullptr);
            EXPECT_NE(ad.interstitial()->GetAdvertId(), first);
            EXPECT_FALSE(InterstitialAdIsLoaded(&ad));
            // The load of the new advert is the last call, so nothing was released after it.
            EXPECT_EQ(calls.back(), Line("load", AdvertKind::Interstitial, ad.interstitial()->GetAdvertId()));
        }
        else
        {
            EXPECT_EQ(ad.interstitial(), nullptr);
            EXPECT_FALSE(InterstitialAdIsLoaded(&ad));
            EXPECT_EQ(calls.back(), Line("release", AdvertKind::Interstitial, first));
        }
    }
}

// The advert's own unload (the system took it back) reloads at once, or leaves nothing without
// auto-reload.
TEST_F(ShellInterstitial, AnUnloadedAdvertReloadsOnlyWithAutoReload)
{
    for (const bool autoReload : {false, true})
    {
        SCOPED_TRACE(autoReload ? "auto-reload" : "no auto-reload");
        calls.clear();
        MirelInterstitialAd ad(&controller, autoReload);
        const uint64_t first = ad.interstitial()->GetAdvertId();
        Answer(ad, AdvertAnswer::Loaded);
        // The answers a provider can give have no value for an unload, so the delegate method is
        // called directly. No drain follows: unlike the reload after Done, this one does not wait
        // for the queue.
        ad.InterstitialAdDidUnload(ad.interstitial());
        EXPECT_FALSE(InterstitialAdIsLoaded(&ad));
        if (autoReload)
        {
            ASSERT_NE(ad.interstitial(), nullptr);
            EXPECT_NE(ad.interstitial()->GetAdvertId(), first);
        }
        else
        {
            EXPECT_EQ(ad.interstitial(), nullptr);
        }
        // The advert was never shown, so the engine was never paused.
        EXPECT_EQ(GetFakeEnginePauseState(), 0);
    }
}

TEST_F(ShellInterstitial, AWrapperDestroyedBeforeItsReloadCancelsIt)
{
    // Auto-reload is on so that Done leaves a reload in the queue for the destruction to cancel.
    auto* ad = new MirelInterstitialAd(&controller, true);
    Answer(*ad, AdvertAnswer::Loaded);
    ad->show();
    Answer(*ad, AdvertAnswer::Done);
    DestroyInterstitialAd(ad);
    // Counted after the destruction, whose own release may be recorded; what matters is that the
    // drain adds nothing.
    const size_t before = calls.size();
    Mirel::Host::DrainMainQueue(); // would reach the freed wrapper
    EXPECT_EQ(calls.size(), before);
    EXPECT_EQ(GetFakeEnginePauseState(), 0);
}

TEST_F(ShellInterstitial, FailedLoadsRefusedShowsAndAnAdvertDestroyedOnScreen)
{
    MirelInterstitialAd ad(&controller, false);
    const uint64_t first = ad.interstitial()->GetAdvertId();
    // Not loaded: nothing is shown, and the engine's view going away later pauses nothing.
    ad.show();
    EXPECT_FALSE(ad.interstitial()->IsPresented());
    PostViewControllerNotification(kMirelViewDidDisappear);
    EXPECT_EQ(GetFakeEnginePauseState(), 0);

    // A failure prints and loads a new one.
    Answer(ad, AdvertAnswer::Failed);
    // The text is compared whole, so this also shows that the refused show above printed nothing.
    EXPECT_EQ(g_Reports, "ADInterstitialAd error: No advertisement is available.\n");
    // Auto-reload is off here: the new load after a failure does not depend on it.
    EXPECT_NE(ad.interstitial()->GetAdvertId(), first);

    // Shown and destroyed while on screen: the engine's view is back and the engine runs.
    auto* shown = new MirelInterstitialAd(&controller, false);
    Answer(*shown, AdvertAnswer::Loaded);
    shown->show();
    EXPECT_EQ(GetFakeEnginePauseState(), 2);
    DestroyInterstitialAd(shown);
    EXPECT_EQ(GetFakeEnginePauseState(), 0);
    EXPECT_EQ(controller.presentedViewController, nullptr);
}

// The script's ad lines reach the installed receiver, and the run loop steps the provider on
// every pass, before the engine's frame.
TEST_F(HeadlessShell, ScriptedAdvertLinesReachTheReceiverAndEveryPassStepsTheProvider)
{
    std::vector<std::string> lines;
    Mirel::Host::SetAdvertScriptReceiver([&](AdvertKind kind, AdvertAnswer answer) {
        // Indexed by the value of the answer, so the names must stay in the order of the
        // AdvertAnswer values.
        static const char* const kAnswers[] = {"loaded", "failed", "tap", "done"};
        lines.push_back(std::string(kind == AdvertKind::Banner ? "banner " : "interstitial ") +
                        kAnswers[static_cast<int>(answer)]);
    });
    int steps = 0;
    Mirel::Host::AdvertProvider provider;
    // The other callbacks stay empty, as this test creates no advert that would call them.
    provider.advance = [&] { ++steps; };
    Mirel::Host::SetAdvertProvider(provider);
    const std::string text = "2 ad banner tap\n2 ad interstitial done\n3 ad banner failed\n6 quit\n";
    Mirel::Host::HostScript script;
    std::string error;
    ASSERT_TRUE(Mirel::Host::ParseHostScript(text.data(), text.size(), script, error)) << error;
    StartHost(&script);
    // Not an early return, because the receiver and the provider below must be cleared even when
    // the host did not start.
    if (m_HostStarted)
    {
        EXPECT_EQ(Mirel::Host::ApplicationMain(controller), 0);
        EXPECT_EQ(lines, (std::vector<std::string>{"banner tap", "interstitial done", "banner failed"}));
        // The script quits at 6, so at least six passes are due; the loop may make more.
        EXPECT_GE(steps, 6);
    }
    // Both refer to locals of this test and are cleared before those go out of scope.
    Mirel::Host::SetAdvertScriptReceiver(nullptr);
    Mirel::Host::SetAdvertProvider({});
}

} // namespace
