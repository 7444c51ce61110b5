/*
 * Declares how shell events reach interested objects: the notification names, two functions that
 * post, and abstract listener classes with a register and an unregister function for each. A
 * subclass overrides the handlers it wants and returns the matching bits from its mask method,
 * which registration reads to decide what to subscribe. An app delegate listener is a life cycle
 * listener too and returns two separate masks.
 */
#pragma once

// The shell's notifications and their listeners. The shell posts the application delegate's and
// the view controllers' events under these names on the default notification centre, and an object
// that declares which of a listener's messages it answers (its capability bits, as "responds to"
// tells on the phone) is subscribed to exactly those. A listener leaves the centre when it is
// unregistered or destroyed. Main thread.
#include "Platform/Host/Views/HostViewControllers.h"

#include <cstdint>

extern const char* const kMirelViewDidLayoutSubviews;
extern const char* const kMirelViewWillAppear;
extern const char* const kMirelViewDidAppear;
extern const char* const kMirelViewWillDisappear;
extern const char* const kMirelViewDidDisappear;
extern const char* const kMirelInterfaceWillChangeOrientation;
extern const char* const kMirelInterfaceDidChangeOrientation;
extern const char* const kMirelDidReceiveLocalNotification;
extern const char* const kMirelDidReceiveRemoteNotification;
extern const char* const kMirelDidRegisterForRemoteNotificationsWithDeviceToken;
extern const char* const kMirelDidFailToRegisterForRemoteNotificationsWithError;
extern const char* const kMirelOnOpenURL;

// Posts with the application delegate as object.
void PostAppDelegateNotification(const char* name, std::any userInfo = {});
// Posts with the application delegate's root view controller as object.
void PostViewControllerNotification(const char* name);

// Receives view controller events. Handler and bit go together: an override without its bit is not
// subscribed, and a bit without an override just runs the empty default.
class MirelViewControllerListener
{
public:
    // Bits to be joined with |, so layout and will-appear together give 1 + 16 = 17. A new handler
    // needs a bit here and a row in the table in the source file.
    enum : uint32_t
    {
        kRespondsToViewDidLayoutSubviews = 1u << 0,
        kRespondsToViewDidDisappear = 1u << 1,
        kRespondsToViewWillDisappear = 1u << 2,
        kRespondsToViewDidAppear = 1u << 3,
        kRespondsToViewWillAppear = 1u << 4,
        kRespondsToInterfaceWillChangeOrientation = 1u << 5,
        kRespondsToInterfaceDidChangeOrientation = 1u << 6,
    };
    virtual ~MirelViewControllerListener();
    // The messages below that this listener implements.
    virtual uint32_t RespondsToViewControllerMessages() const = 0;

    virtual void viewDidLayoutSubviews(const Mirel::Host::Notification&) {}
    virtual void viewDidDisappear(const Mirel::Host::Notification&) {}
    virtual void viewWillDisappear(const Mirel::Host::Notification&) {}
    virtual void viewDidAppear(const Mirel::Host::Notification&) {}
    virtual void viewWillAppear(const Mirel::Host::Notification&) {}
    virtual void interfaceWillChangeOrientation(const Mirel::Host::Notification&) {}
    virtual void interfaceDidChangeOrientation(const Mirel::Host::Notification&) {}
};

// Receives the application's state changes. It is unrelated to MirelViewControllerListener by
// inheritance, so one object can derive from both and register for each separately.
class LifeCycleListener
{
public:
    // The values overlap with those of the other listener classes: 1u << 0 is didFinishLaunching
    // here and viewDidLayoutSubviews above. A mask has meaning only for the class whose method
    // returned it.
    enum : uint32_t
    {
        kRespondsToDidFinishLaunching = 1u << 0,
        kRespondsToDidBecomeActive = 1u << 1,
        kRespondsToWillResignActive = 1u << 2,
        kRespondsToDidEnterBackground = 1u << 3,
        kRespondsToWillEnterForeground = 1u << 4,
        kRespondsToWillTerminate = 1u << 5,
    };
    virtual ~LifeCycleListener();
    // Pure virtual, so a subclass must state its mask even when it wants none of these messages;
    // it then returns 0.
    virtual uint32_t RespondsToLifeCycleMessages() const = 0;

    virtual void didFinishLaunching(const Mirel::Host::Notification&) {}
    virtual void didBecomeActive(const Mirel::Host::Notification&) {}
    virtual void willResignActive(const Mirel::Host::Notification&) {}
    virtual void didEnterBackground(const Mirel::Host::Notification&) {}
    virtual void willEnterForeground(const Mirel::Host::Notification&) {}
    virtual void willTerminate(const Mirel::Host::Notification&) {}
};

// Adds the app delegate's events to the life cycle ones. A concrete subclass must implement both
// mask methods.
class AppDelegateListener : public LifeCycleListener
{
public:
    // A subclass sees these names beside the inherited ones, and both sets start at 1u << 0.
    // Returning kRespondsToDidBecomeActive (2) from the method below would subscribe the failed
    // remote registration, whose bit is also 2.
    enum : uint32_t
    {
        kRespondsToDidRegisterForRemoteNotificationsWithDeviceToken = 1u << 0,
        kRespondsToDidFailToRegisterForRemoteNotificationsWithError = 1u << 1,
        kRespondsToDidReceiveRemoteNotification = 1u << 2,
        kRespondsToDidReceiveLocalNotification = 1u << 3,
        kRespondsToOnOpenURL = 1u << 4,
        kRespondsToApplicationDidReceiveMemoryWarning = 1u << 5,
        kRespondsToApplicationSignificantTimeChange = 1u << 6,
        kRespondsToApplicationWillChangeStatusBarFrame = 1u << 7,
        kRespondsToApplicationWillChangeStatusBarOrientation = 1u << 8,
    };
    virtual uint32_t RespondsToAppDelegateMessages() const = 0;

    virtual void didRegisterForRemoteNotificationsWithDeviceToken(const Mirel::Host::Notification&) {}
    virtual void didFailToRegisterForRemoteNotificationsWithError(const Mirel::Host::Notification&) {}
    virtual void didReceiveRemoteNotification(const Mirel::Host::Notification&) {}
    virtual void didReceiveLocalNotification(const Mirel::Host::Notification&) {}
    virtual void onOpenURL(const Mirel::Host::Notification&) {}
    virtual void applicationDidReceiveMemoryWarning(const Mirel::Host::Notification&) {}
    virtual void applicationSignificantTimeChange(const Mirel::Host::Notification&) {}
    virtual void applicationWillChangeStatusBarFrame(const Mirel::Host::Notification&) {}
    virtual void applicationWillChangeStatusBarOrientation(const Mirel::Host::Notification&) {}
};

// All six functions from here on ignore a null listener.
void RegisterViewControllerListener(MirelViewControllerListener* listener);
void UnregisterViewControllerListener(MirelViewControllerListener* listener);
void RegisterLifeCycleListener(LifeCycleListener* listener);
void UnregisterLifeCycleListener(LifeCycleListener* listener);
// Subscribes the life cycle messages as well, so no separate call to RegisterLifeCycleListener is
// needed.
void RegisterAppDelegateListener(AppDelegateListener* listener);
// Ends both sets of messages. Passing the same object to UnregisterLifeCycleListener ends only the
// life cycle set.
void UnregisterAppDelegateListener(AppDelegateListener* listener);
