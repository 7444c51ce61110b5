#include "EngineShellFixture.h"

#include "Classes/AppDelegateListener.h"
#include "Platform/Host/HostNotifications.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/Services/PushStandIn.h"
#include "Platform/Services/ServiceJournal.h"
#include "Runtime/Mono/Subsystems/NotificationServices.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"

#include <gtest/gtest.h>

namespace
{
using internal_call_testing::Call;

// A script's local notification as the internal calls see it: the holder in the first field.
class NotificationHolder : public System::Object
{
    MIREL_CLASS(NotificationHolder, System::Object, "MirelEngine", "TestShellNotificationHolder")
    MIREL_FIELD(System::IntPtr, m_Ptr);
};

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

// A script's notification with fire date 0 reaches the notification service as the first instant
// of 2001 (UTC), and comes back through the application delegate with that date.
TEST_F(EngineShell, ScriptNotificationsReachTheServiceWithTheirFireDate)
{
    Launch();
    if (!m_HostStarted)
        return;
    static const bool registered = [] {
        Mirel::ScriptRuntime::RegisterClass<NotificationHolder>(Mirel::ScriptRuntime::RuntimeApiGetCoreImage());
        return true;
    }();
    (void)registered;
    auto* init = Call<void(ManagedObject*)>("MirelEngine.iOS.LocalNotification::InitWrapper");
    auto* destroy = Call<void(ManagedObject*)>("MirelEngine.iOS.LocalNotification::Destroy");
    auto* setFireDate = Call<void(ManagedObject*, double)>("MirelEngine.iOS.LocalNotification::SetFireDate");
    auto* getFireDate = Call<double(ManagedObject*)>("MirelEngine.iOS.LocalNotification::GetFireDate");
    auto* setAlertBody = Call<void(ManagedObject*, ManagedString*)>("MirelEngine.iOS.LocalNotification::set_alertBody");
    auto* present = Call<void(ManagedObject*)>("MirelEngine.iOS.NotificationServices::PresentLocalNotificationNow");
    ManagedObject* notification = ScriptingObjectNew(NotificationHolder::StaticClass());
    init(notification);
    setAlertBody(notification, ScriptingStringNew("Come back"));
    setFireDate(notification, 0.0);
    EXPECT_EQ(getFireDate(notification), 0.0);
    Mirel::Services::TakeJournal();

    present(notification);
    EXPECT_EQ(Mirel::Services::TakeJournal(),
              (std::vector<std::string>{
                  R"(Push.PresentLocalNotification(alertBody="Come back", fireDate="2001-01-01T00:00:00Z"))"}));
    ShellFrame();
    ASSERT_EQ(GetReceivedLocalNotificationCount(), 1u);
    ASSERT_TRUE(GetReceivedLocalNotification(0)->fireDate.has_value());
    EXPECT_EQ(*GetReceivedLocalNotification(0)->fireDate, 0.0);
    destroy(notification);
}

} // namespace
