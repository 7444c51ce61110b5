/*
 * Connects listener objects to the notification centre through three tables, one per kind of
 * listener, whose rows join a capability bit, a notification name and the member function to call.
 * Registering asks the listener for its mask and adds an observer for each row whose bit is set;
 * unregistering takes the names of the same table off again. Observers are filed under the address
 * of the listener's base part, and the destructors of the two base classes remove whatever is
 * still filed there. An AppDelegateListener uses two tables under one key, that of its
 * LifeCycleListener part.
 */
#include "Classes/AppDelegateListener.h"

#include "Classes/MirelAppController.h"

using Mirel::Host::Notification;

// A const at namespace scope has internal linkage unless it was declared extern before, so the
// header must be included above these definitions for other source files to link to them.
const char* const kMirelViewDidLayoutSubviews = "kMirelViewDidLayoutSubviews";
const char* const kMirelViewWillAppear = "kMirelViewWillAppear";
const char* const kMirelViewDidAppear = "kMirelViewDidAppear";
const char* const kMirelViewWillDisappear = "kMirelViewWillDisappear";
const char* const kMirelViewDidDisappear = "kMirelViewDidDisappear";
const char* const kMirelInterfaceWillChangeOrientation = "kMirelInterfaceWillChangeOrientation";
const char* const kMirelInterfaceDidChangeOrientation = "kMirelInterfaceDidChangeOrientation";
const char* const kMirelDidReceiveLocalNotification = "kMirelDidReceiveLocalNotification";
const char* const kMirelDidReceiveRemoteNotification = "kMirelDidReceiveRemoteNotification";
const char* const kMirelDidRegisterForRemoteNotificationsWithDeviceToken =
    "kMirelDidRegisterForRemoteNotificationsWithDeviceToken";
const char* const kMirelDidFailToRegisterForRemoteNotificationsWithError =
    "kMirelDidFailToRegisterForRemoteNotificationsWithError";
const char* const kMirelOnOpenURL = "kMirelOnOpenURL";

namespace
{

// One row of a listener's table. The three fields must describe the same event, since nothing
// checks them against each other.
template <class Listener>
struct Subscription
{
    uint32_t bit;
    // The address of the name variable, not its text, so building a table does not depend on the
    // names being initialised already. Subscribe and Unsubscribe read the text when they run.
    const char* const* name;
    void (Listener::*message)(const Notification&);
};

// Tests the mask against each row: with the view controller table, a mask of 17 (bits 0 and 4)
// adds observers for viewDidLayoutSubviews and viewWillAppear and for nothing else. A mask of 0
// adds none.
template <class Listener, size_t N>
void Subscribe(Listener* listener, const void* key, uint32_t responds, const Subscription<Listener> (&table)[N])
{
    for (const Subscription<Listener>& entry : table)
        if ((responds & entry.bit) != 0)
        {
            // The observer holds a copy of the member pointer and the bare listener pointer, so
            // the listener must leave the centre before it dies. The call through the member
            // pointer is virtual and reaches a subclass's override.
            auto message = entry.message;
            Mirel::Host::AddNotificationObserver(key, *entry.name,
                                                 [listener, message](const Notification& n) { (listener->*message)(n); });
        }
}

// Goes through every row, not just those whose bit was set, so the result does not depend on what
// the listener reports now.
template <class Listener, size_t N>
void Unsubscribe(const void* key, const Subscription<Listener> (&table)[N])
{
    for (const Subscription<Listener>& entry : table)
        Mirel::Host::RemoveNotificationObserver(key, *entry.name);
}

using VC = MirelViewControllerListener;
// Row order does not affect which messages are chosen, because Subscribe tests each row's own bit.
const Subscription<VC> kViewControllerMessages[] = {
    {VC::kRespondsToViewDidLayoutSubviews, &kMirelViewDidLayoutSubviews, &VC::viewDidLayoutSubviews},
    {VC::kRespondsToViewDidDisappear, &kMirelViewDidDisappear, &VC::viewDidDisappear},
    {VC::kRespondsToViewWillDisappear, &kMirelViewWillDisappear, &VC::viewWillDisappear},
    {VC::kRespondsToViewDidAppear, &kMirelViewDidAppear, &VC::viewDidAppear},
    {VC::kRespondsToViewWillAppear, &kMirelViewWillAppear, &VC::viewWillAppear},
    {VC::kRespondsToInterfaceWillChangeOrientation, &kMirelInterfaceWillChangeOrientation,
     &VC::interfaceWillChangeOrientation},
    {VC::kRespondsToInterfaceDidChangeOrientation, &kMirelInterfaceDidChangeOrientation,
     &VC::interfaceDidChangeOrientation},
};

using LC = LifeCycleListener;
const Subscription<LC> kLifeCycleMessages[] = {
    {LC::kRespondsToDidFinishLaunching, &Mirel::Host::kApplicationDidFinishLaunchingNotification, &LC::didFinishLaunching},
    {LC::kRespondsToDidBecomeActive, &Mirel::Host::kApplicationDidBecomeActiveNotification, &LC::didBecomeActive},
    {LC::kRespondsToWillResignActive, &Mirel::Host::kApplicationWillResignActiveNotification, &LC::willResignActive},
    {LC::kRespondsToDidEnterBackground, &Mirel::Host::kApplicationDidEnterBackgroundNotification, &LC::didEnterBackground},
    {LC::kRespondsToWillEnterForeground, &Mirel::Host::kApplicationWillEnterForegroundNotification,
     &LC::willEnterForeground},
    {LC::kRespondsToWillTerminate, &Mirel::Host::kApplicationWillTerminateNotification, &LC::willTerminate},
};

using AD = AppDelegateListener;
// The bits here start again from bit 0, so this table is valid only with the mask from
// RespondsToAppDelegateMessages, not with the life cycle mask.
const Subscription<AD> kAppDelegateMessages[] = {
    {AD::kRespondsToDidRegisterForRemoteNotificationsWithDeviceToken, &kMirelDidRegisterForRemoteNotificationsWithDeviceToken,
     &AD::didRegisterForRemoteNotificationsWithDeviceToken},
    {AD::kRespondsToDidFailToRegisterForRemoteNotificationsWithError, &kMirelDidFailToRegisterForRemoteNotificationsWithError,
     &AD::didFailToRegisterForRemoteNotificationsWithError},
    {AD::kRespondsToDidReceiveRemoteNotification, &kMirelDidReceiveRemoteNotification, &AD::didReceiveRemoteNotification},
    {AD::kRespondsToDidReceiveLocalNotification, &kMirelDidReceiveLocalNotification, &AD::didReceiveLocalNotification},
    {AD::kRespondsToOnOpenURL, &kMirelOnOpenURL, &AD::onOpenURL},
    {AD::kRespondsToApplicationDidReceiveMemoryWarning, &Mirel::Host::kApplicationDidReceiveMemoryWarningNotification,
     &AD::applicationDidReceiveMemoryWarning},
    {AD::kRespondsToApplicationSignificantTimeChange, &Mirel::Host::kApplicationSignificantTimeChangeNotification,
     &AD::applicationSignificantTimeChange},
    {AD::kRespondsToApplicationWillChangeStatusBarFrame, &Mirel::Host::kApplicationWillChangeStatusBarFrameNotification,
     &AD::applicationWillChangeStatusBarFrame},
    {AD::kRespondsToApplicationWillChangeStatusBarOrientation,
     &Mirel::Host::kApplicationWillChangeStatusBarOrientationNotification, &AD::applicationWillChangeStatusBarOrientation},
};

// A listener is known to the centre by its listener part, so that one object can be a listener
// of several kinds and leave each apart.
const void* Key(const MirelViewControllerListener* listener)
{
    return listener;
}
// The static type picks the overload. When one object inherits both listener classes, the two base
// parts have different addresses and so different keys.
const void* Key(const LifeCycleListener* listener)
{
    return listener;
}

} // namespace

void PostAppDelegateNotification(const char* name, std::any userInfo)
{
    Mirel::Host::PostNotification(name, GetAppController(), std::move(userInfo));
}

void PostViewControllerNotification(const char* name)
{
    const MirelAppController* controller = GetAppController();
    // While there is no controller the notification is still posted, with a null object.
    Mirel::Host::PostNotification(name, controller != nullptr ? controller->rootViewController() : nullptr);
}

// The subclass part is already destroyed at this point, so its mask can no longer be asked for;
// the removal goes by key alone.
MirelViewControllerListener::~MirelViewControllerListener()
{
    Mirel::Host::RemoveNotificationObserver(Key(this));
}

// This also covers an AppDelegateListener's own messages, because they are filed under the address
// of its LifeCycleListener part. That class therefore needs no destructor of its own.
LifeCycleListener::~LifeCycleListener()
{
    Mirel::Host::RemoveNotificationObserver(Key(this));
}

// The mask is read once, here. A listener whose answer changes later has to be unregistered and
// registered again for the change to count.
void RegisterViewControllerListener(MirelViewControllerListener* listener)
{
    if (listener != nullptr)
        Subscribe(listener, Key(listener), listener->RespondsToViewControllerMessages(), kViewControllerMessages);
}

void UnregisterViewControllerListener(MirelViewControllerListener* listener)
{
    if (listener != nullptr)
        Unsubscribe(Key(listener), kViewControllerMessages);
}

void RegisterLifeCycleListener(LifeCycleListener* listener)
{
    if (listener != nullptr)
        Subscribe(listener, Key(listener), listener->RespondsToLifeCycleMessages(), kLifeCycleMessages);
}

void UnregisterLifeCycleListener(LifeCycleListener* listener)
{
    if (listener != nullptr)
        Unsubscribe(Key(listener), kLifeCycleMessages);
}

void RegisterAppDelegateListener(AppDelegateListener* listener)
{
    if (listener == nullptr)
        return;
    RegisterLifeCycleListener(listener);
    // The key must be the LifeCycleListener address, the one its destructor removes; under another
    // key the observers would outlive the object and call into freed memory.
    Subscribe(listener, Key(static_cast<LifeCycleListener*>(listener)), listener->RespondsToAppDelegateMessages(),
              kAppDelegateMessages);
}

void UnregisterAppDelegateListener(AppDelegateListener* listener)
{
    if (listener == nullptr)
        return;
    // Each table is cleared by its own call, since Unsubscribe takes off only the names in the
    // table it is given.
    UnregisterLifeCycleListener(listener);
    Unsubscribe(Key(static_cast<LifeCycleListener*>(listener)), kAppDelegateMessages);
}
