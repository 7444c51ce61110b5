#include "EngineShellFixture.h"

#include "Classes/AppDelegateListener.h"
#include "Platform/Host/HostNotifications.h"
#include "Platform/Services/PushStandIn.h"
#include "Runtime/Mono/NotificationServices.h"

#include <gtest/gtest.h>

namespace
{

// The notification service's stand-in answers through the application delegate a frame later:
// the delegate posts and the engine's stores keep what arrived.
TEST_F(EngineShell, NotificationsArriveThroughTheDelegateAFrameLater)
{
    Launch();
    if (!m_HostStarted)
        return;
    int remotePosts = 0;
    Mirel::Host::AddNotificationObserver(&remotePosts, kMirelDidReceiveRemoteNotification,
                                         [&](const Mirel::Host::Notification&) { ++remotePosts; });

    Mirel::Host::DeliverRemotePayload(R"({"aps": {"badge": 3, "alert": "Bridge ready"}, "id": "x"})");
    LocalNotificationHandle local;
    local.SetAlertBody("Come back");
    local.PresentNow();
    RequestRemoteNotificationRegistration();
    EXPECT_EQ(GetReceivedRemoteNotificationCount(), 0u);
    EXPECT_EQ(GetReceivedLocalNotificationCount(), 0u);

    ShellFrame();
    EXPECT_EQ(remotePosts, 1);
    ASSERT_EQ(GetReceivedRemoteNotificationCount(), 1u);
    EXPECT_EQ(GetReceivedRemoteNotification(0)->badge, 3);
    EXPECT_EQ(GetReceivedRemoteNotification(0)->alertBody, "Bridge ready");
    ASSERT_EQ(GetReceivedLocalNotificationCount(), 1u);
    EXPECT_EQ(*GetReceivedLocalNotification(0)->alertBody, "Come back");
    ASSERT_NE(GetRemoteNotificationDeviceToken(), nullptr);
    EXPECT_EQ(*GetRemoteNotificationDeviceToken(), Mirel::Services::GetStandInDeviceToken());

    // A payload that is no JSON object is refused with a line and reaches nobody.
    Mirel::Host::DeliverRemotePayload("[1, 2]");
    ShellFrame();
    EXPECT_EQ(remotePosts, 1);
    EXPECT_EQ(GetReceivedRemoteNotificationCount(), 1u);
    Mirel::Host::RemoveNotificationObserver(&remotePosts);
}

} // namespace
