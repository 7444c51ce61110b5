#include "Platform/Host/HostNotifications.h"
#include "Runtime/Mono/InternalCalls/Platform/iOSBindings.h"
#include "Runtime/Mono/Subsystems/NotificationServices.h"
#include "ScriptAPI/Platform/iOSAdvertising.h"
#include "ScriptAPI/Platform/iOSDevice.h"
#include "ScriptAPI/Platform/iOSNotifications.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::Ref;
using MirelEngine::iOS::LocalNotification;
using MirelEngine::iOS::NotificationServices;
using script_api_test::Raised;

const LocalNotificationHandle& Handle(LocalNotification& notification)
{
    return *static_cast<const LocalNotificationHandle*>(notification.m_Ptr.value);
}

class iOSServices : public testing::Test
{
protected:
    void TearDown() override { Mirel::Host::SetLocalNotificationPresenter(nullptr); }
};
} // namespace

// Fire dates cross as seconds from 2001-01-01 00:00:00 UTC: that instant is 0, earlier ones are
// negative, and a date read back is the instant in universal time, of unspecified kind.
TEST_F(iOSServices, FireDatesAreSecondsFromTheFirstInstantOf2001)
{
    Ref<LocalNotification> notification = New<LocalNotification>();
    // No date reads as 0 seconds.
    EXPECT_EQ(notification->get_fireDate().get_Ticks(), LocalNotification::kReferenceTicks);

    struct Case
    {
        System::DateTime date;
        double seconds;
    };
    const Case cases[] = {
        {System::DateTime(LocalNotification::kReferenceTicks, System::DateTimeKind::Utc), 0.0},
        {System::DateTime(LocalNotification::kReferenceTicks - 15000000, System::DateTimeKind::Utc), -1.5},
        {System::DateTime(LocalNotification::kReferenceTicks + 864000000000, System::DateTimeKind::Utc), 86400.0},
    };
    for (const Case& c : cases)
    {
        notification->set_fireDate(c.date);
        EXPECT_EQ(Handle(*notification).GetFireDate(), c.seconds);
        const System::DateTime back = notification->get_fireDate();
        EXPECT_EQ(back.get_Ticks(), c.date.get_Ticks());
        EXPECT_EQ(back.get_Kind(), System::DateTimeKind::Unspecified);
    }
    // The collector runs no finaliser before the process ends.
    notification->Finalize();
}

// What the game does to clear the application badge: badge -1, no action, presented at once. The
// system receives exactly those values and no fire date; a null notification raises.
TEST_F(iOSServices, PresentedNotificationReachesTheSystemAsSet)
{
    std::vector<Mirel::Host::LocalNotification> presented;
    Mirel::Host::SetLocalNotificationPresenter(
        [&](const Mirel::Host::LocalNotification& notification) { presented.push_back(notification); });
    Ref<LocalNotification> notification = New<LocalNotification>();
    notification->set_applicationIconBadgeNumber(-1);
    notification->set_hasAction(false);
    NotificationServices::PresentLocalNotificationNow(notification);
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0].applicationIconBadgeNumber, -1);
    EXPECT_FALSE(presented[0].hasAction);
    EXPECT_FALSE(presented[0].fireDate.has_value());
    EXPECT_EQ(notification->get_applicationIconBadgeNumber(), -1);
    EXPECT_FALSE(notification->get_hasAction());

    EXPECT_EQ(Raised([] { NotificationServices::PresentLocalNotificationNow(nullptr); }).first,
              "NullReferenceException");
    EXPECT_EQ(presented.size(), 1u);
    notification->Finalize();
}

// The finaliser destroys the shell notification; a later member raises instead of reading it.
TEST_F(iOSServices, FinalizerReleasesTheNotification)
{
    Ref<LocalNotification> notification = New<LocalNotification>();
    notification->set_alertBody(System::String::New("Come back"));
    EXPECT_EQ(notification->get_alertBody()->ToUTF8(), "Come back");
    notification->Finalize();
    EXPECT_EQ(notification->m_Ptr.value, nullptr);
    EXPECT_EQ(Raised([&] { notification->get_alertBody(); }),
              (std::pair<std::string, std::string>{"NullReferenceException", "GetRef"}));

    Ref<MirelEngine::iOS::RemoteNotification> remote = New<MirelEngine::iOS::RemoteNotification>();
    EXPECT_EQ(Raised([&] { remote->Finalize(); }).first, "<nothing raised>");
}

// A missing path changes nothing and raises nothing.
TEST_F(iOSServices, NoBackupFlagOnAMissingPathDoesNothing)
{
    TempFolder folder;
    const std::string missing = folder.PathOf("missing.dat");
    EXPECT_EQ(Raised([&] { MirelEngine::iOS::Device::SetNoBackupFlag(System::String::New(missing.c_str())); }).first,
              "<nothing raised>");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// Advertisement events with empty slots reach nobody; the finalisers release the shell objects
// they hold, and nothing for an empty handle.
TEST_F(iOSServices, AdvertEndsFireAndRelease)
{
    using MirelEngine::iOS::ADBannerView;
    using MirelEngine::iOS::ADInterstitialAd;
    EXPECT_EQ(Raised([] {
                  ADBannerView::FireBannerWasClicked();
                  ADBannerView::FireBannerWasLoaded();
                  ADBannerView::FireBannerFailedToLoad();
                  ADInterstitialAd::FireInterstitialWasLoaded();
                  ADInterstitialAd::FireInterstitialWasViewed();
              }).first,
              "<nothing raised>");

    static std::vector<void*> s_Released;
    s_Released.clear();
    iOSAdvertServices services;
    services.destroyBanner = [](void* banner) { s_Released.push_back(banner); };
    services.destroyInterstitial = [](void* interstitial) { s_Released.push_back(interstitial); };
    SetiOSAdvertServices(services);
    int bannerView = 0;
    int interstitialView = 0;
    Ref<ADBannerView> banner = New<ADBannerView>();
    banner->_bannerView.value = &bannerView;
    banner->Finalize();
    // The collector finalises it once more at its own time: by then it holds nothing.
    banner->_bannerView.value = nullptr;
    Ref<ADInterstitialAd> interstitial = New<ADInterstitialAd>();
    interstitial->interstitialView.value = &interstitialView;
    interstitial->Finalize();
    interstitial->interstitialView.value = nullptr;
    New<ADBannerView>()->Finalize();
    New<ADInterstitialAd>()->Finalize();
    SetiOSAdvertServices(iOSAdvertServices());
    EXPECT_EQ(s_Released, (std::vector<void*>{&bannerView, &interstitialView}));
}
