/*
 * Follows notifications from the shell's posting functions and delegate callbacks to the listeners
 * registered for them. A listener states what it answers as a bit mask, and registration adds one
 * observer per answered message under the listener's base-class address. The tests count those
 * observers, post messages and compare what was recorded, also after a listener has been
 * unregistered or destroyed. Further tests follow delegate callbacks into the engine's stores,
 * render messages through an array of plugins, and scripted runs through the whole life cycle.
 */
#include "Classes/AppDelegateListener.h"
#include "Classes/MirelAppController.h"
#include "Classes/RenderPluginDelegate.h"
#include "Tests/Classes/ShellTestFixture.h"

#include "Platform/Host/HostScript.h"
#include "Platform/Host/Views/HostViewControllers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

using Mirel::Host::Notification;
using Mirel::Host::PlistValue;

// The first test posts each of these names, so a listener subscribed to too much would record more
// than its one message.
const char* const kViewControllerNames[] = {kMirelViewDidLayoutSubviews,         kMirelViewWillAppear,
                                            kMirelViewDidAppear,                 kMirelViewWillDisappear,
                                            kMirelViewDidDisappear,              kMirelInterfaceWillChangeOrientation,
                                            kMirelInterfaceDidChangeOrientation};

struct AppearanceListener : MirelViewControllerListener
{
    // The mask decides what is subscribed. An override whose bit is missing here would not be
    // called.
    uint32_t RespondsToViewControllerMessages() const override { return kRespondsToViewWillAppear; }
    void viewWillAppear(const Notification& n) override { heard.push_back(n.name); }
    std::vector<std::string> heard;
};

class ShellNotifications : public testing::Test
{
protected:
    void TearDown() override
    {
        // The controllers in these tests are locals and are gone by the time this runs, so the
        // global pointer to them is cleared.
        SetAppController(nullptr);
        Mirel::Host::ResetViewControllerLayer();
        ResetFakeEngine();
    }
};

// Subscribed to what it answers and nothing else; unregistered or destroyed, it hears no more.
TEST_F(ShellNotifications, ListenersHearOnlyWhatTheyAnswerUntilTheyLeave)
{
    AppearanceListener listener;
    RegisterViewControllerListener(&listener);
    // One answered message means one observer.
    EXPECT_EQ(Mirel::Host::GetNotificationObserverCount(&listener), 1u);
    for (const char* name : kViewControllerNames)
        PostViewControllerNotification(name);
    EXPECT_EQ(listener.heard, std::vector<std::string>{kMirelViewWillAppear});
    UnregisterViewControllerListener(&listener);
    PostViewControllerNotification(kMirelViewWillAppear);
    EXPECT_EQ(listener.heard.size(), 1u);

    const void* key = nullptr;
    {
        auto gone = std::make_unique<AppearanceListener>();
        RegisterViewControllerListener(gone.get());
        // The address is taken while the listener lives and is used afterwards only as a key,
        // never dereferenced.
        key = static_cast<MirelViewControllerListener*>(gone.get());
    }
    EXPECT_EQ(Mirel::Host::GetNotificationObserverCount(key), 0u);
    PostViewControllerNotification(kMirelViewWillAppear); // would reach freed memory
}

// Two masks feed one registration: two life-cycle messages and three application-delegate
// messages. The handlers record the notification name, and those that carry data keep a copy of it
// for the test to inspect.
struct Plugin : AppDelegateListener
{
    uint32_t RespondsToLifeCycleMessages() const override { return kRespondsToDidBecomeActive | kRespondsToWillTerminate; }
    uint32_t RespondsToAppDelegateMessages() const override
    {
        return kRespondsToOnOpenURL | kRespondsToDidReceiveRemoteNotification | kRespondsToApplicationDidReceiveMemoryWarning;
    }
    void didBecomeActive(const Notification& n) override { heard.push_back(n.name); }
    void willTerminate(const Notification& n) override { heard.push_back(n.name); }
    void onOpenURL(const Notification& n) override
    {
        heard.push_back(n.name);
        // This cast throws std::bad_any_cast unless the notification carries exactly a PlistValue,
        // so it also checks the type of the posted data.
        url = std::any_cast<PlistValue>(n.userInfo);
    }
    void didReceiveRemoteNotification(const Notification& n) override
    {
        heard.push_back(n.name);
        remote = std::any_cast<PlistValue>(n.userInfo);
    }
    void applicationDidReceiveMemoryWarning(const Notification& n) override { heard.push_back(n.name); }
    std::vector<std::string> heard;
    PlistValue url;
    PlistValue remote;
};

// The life-cycle and application-delegate listeners have an unregistration too, and a destroyed
// one leaves the centre.
TEST_F(ShellNotifications, AppDelegateListenersAndTheirUnregistration)
{
    Plugin plugin;
    RegisterAppDelegateListener(&plugin);
    // Two life-cycle and three delegate messages make five observers. They are filed under the
    // address of the LifeCycleListener base, so the lookup casts to that type first.
    EXPECT_EQ(Mirel::Host::GetNotificationObserverCount(static_cast<LifeCycleListener*>(&plugin)), 5u);
    Mirel::Host::PostNotification(Mirel::Host::kApplicationDidBecomeActiveNotification, nullptr);
    // The plugin does not answer the resign message, so this post must leave no entry between the
    // other two.
    Mirel::Host::PostNotification(Mirel::Host::kApplicationWillResignActiveNotification, nullptr);
    Mirel::Host::PostNotification(Mirel::Host::kApplicationDidReceiveMemoryWarningNotification, nullptr);
    EXPECT_EQ(plugin.heard, (std::vector<std::string>{Mirel::Host::kApplicationDidBecomeActiveNotification,
                                                      Mirel::Host::kApplicationDidReceiveMemoryWarningNotification}));
    // This takes away only the two life-cycle observers and leaves three, which the delegate
    // unregistration below then removes.
    UnregisterLifeCycleListener(&plugin);
    EXPECT_EQ(Mirel::Host::GetNotificationObserverCount(static_cast<LifeCycleListener*>(&plugin)), 3u);
    UnregisterAppDelegateListener(&plugin);
    EXPECT_EQ(Mirel::Host::GetNotificationObserverCount(static_cast<LifeCycleListener*>(&plugin)), 0u);

    auto transient = std::make_unique<Plugin>();
    RegisterAppDelegateListener(transient.get());
    const void* key = static_cast<LifeCycleListener*>(transient.get());
    transient.reset();
    EXPECT_EQ(Mirel::Host::GetNotificationObserverCount(key), 0u);
    // The plugin answers this message, so an observer left behind would call into the destroyed
    // object.
    Mirel::Host::PostNotification(Mirel::Host::kApplicationWillTerminateNotification, nullptr);
}

// An open URL without a source application posts the URL and the annotation alone; the remote
// notification with a fetch handler calls it once, with "no data".
TEST_F(ShellNotifications, DelegateCallbacksPostAndReachTheEngine)
{
    MirelAppController controller;
    SetAppController(&controller);
    Plugin plugin;
    RegisterAppDelegateListener(&plugin);

    const PlistValue annotation = PlistValue::MakeString("note");
    // A null source application leaves its key out of the dictionary instead of storing an empty
    // value. The URL comes first and the annotation second.
    EXPECT_TRUE(controller.OpenURL("mirel://level/3", nullptr, &annotation));
    ASSERT_EQ(plugin.url.entries.size(), 2u);
    EXPECT_EQ(plugin.url.entries[0].first.text, "url");
    EXPECT_EQ(plugin.url.entries[0].second.text, "mirel://level/3");
    EXPECT_EQ(plugin.url.entries[1].first.text, "annotation");
    EXPECT_EQ(plugin.url.Find("sourceApplication"), nullptr);
    const std::string source = "com.example.source";
    // The opposite case: a source is given and the annotation is null. The plugin's copy is
    // replaced by each post, so the checks below see only this call.
    controller.OpenURL("mirel://x", &source, nullptr);
    EXPECT_EQ(plugin.url.Find("sourceApplication")->text, source);
    EXPECT_EQ(plugin.url.Find("annotation"), nullptr);

    PlistValue payload = PlistValue::MakeDictionary();
    payload.Set("id", PlistValue::MakeString("x"));
    std::vector<int32_t> results;
    // The results go into a vector, so a handler called twice would show up as a second entry.
    controller.DidReceiveRemoteNotificationWithFetch(payload, [&](int32_t result) { results.push_back(result); });
    EXPECT_EQ(results, std::vector<int32_t>{1});
    EXPECT_EQ(plugin.remote, payload);
    EXPECT_EQ(GetFakeNotificationStores().remoteNotifications, 1u);
    // The variant without a fetch handler reaches the engine too, which raises the count to 2.
    controller.DidReceiveRemoteNotification(payload);
    EXPECT_EQ(GetFakeNotificationStores().remoteNotifications, 2u);

    Mirel::Host::LocalNotification local;
    const Mirel::Host::LocalNotification* posted = nullptr;
    // The address of the local variable serves as the observer's key. The lambda captures locals
    // by reference, so the observer is removed at the end of the test.
    Mirel::Host::AddNotificationObserver(&posted, kMirelDidReceiveLocalNotification, [&](const Notification& n) {
        // The notification carries a pointer, and the cast needs its exact type, const included.
        posted = std::any_cast<const Mirel::Host::LocalNotification*>(n.userInfo);
        EXPECT_EQ(n.object, &controller);
    });
    controller.DidReceiveLocalNotification(local);
    // Comparing addresses shows that observers receive the caller's own object and not a copy.
    EXPECT_EQ(posted, &local);
    EXPECT_EQ(GetFakeNotificationStores().localNotifications, 1u);

    controller.DidRegisterForRemoteNotificationsWithDeviceToken({1, 2, 3});
    EXPECT_EQ(GetFakeNotificationStores().deviceToken, (std::vector<uint8_t>{1, 2, 3}));
    // A null error is stored as the text "unknown error".
    controller.DidFailToRegisterForRemoteNotificationsWithError(nullptr);
    EXPECT_EQ(GetFakeNotificationStores().registrationError, "unknown error");
    Mirel::Host::RemoveNotificationObserver(&posted);
}

// Counts the messages it receives. The render mask is passed to the constructor, so one type can
// stand for plugins that answer different messages, while the resign message is answered by each
// instance.
struct CountingPlugin : RenderPluginDelegate
{
    explicit CountingPlugin(uint32_t responds) : responds(responds) {}
    uint32_t RespondsToRenderPluginMessages() const override { return responds; }
    uint32_t RespondsToLifeCycleMessages() const override { return kRespondsToWillResignActive; }
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        ++before;
        // Writing through the pointer lets the test see that the caller's own parameters travel
        // down to the element.
        params->sampleCount = 4;
    }
    void onAfterMainDisplaySurfaceRecreate() override { ++after; }
    void onFrameResolved() override { ++resolved; }
    void willResignActive(const Notification&) override { ++resigned; }
    uint32_t responds;
    int before = 0, after = 0, resolved = 0, resigned = 0;
};

// The array delegate passes each message to the elements that answer it, in order.
TEST_F(ShellNotifications, ArrayDelegateForwardsOnlyWhatElementsAnswer)
{
    auto resolvedOnly = std::make_shared<CountingPlugin>(RenderPluginDelegate::kRespondsToOnFrameResolved);
    auto all = std::make_shared<CountingPlugin>(RenderPluginDelegate::kRespondsToOnBeforeMainDisplaySurfaceRecreate |
                                                RenderPluginDelegate::kRespondsToOnAfterMainDisplaySurfaceRecreate |
                                                RenderPluginDelegate::kRespondsToOnFrameResolved);
    RenderPluginArrayDelegate array;
    // The array shares ownership of the plugins, and the test keeps its own pointers to read their
    // counters.
    array.delegateArray = {resolvedOnly, all};
    MirelAppController controller;
    // The array is declared before the controller and so is destroyed after it, which keeps this
    // pointer valid for the controller's whole life.
    controller.renderDelegate = &array;
    SetAppController(&controller);

    // The address serves only as a value to compare.
    MirelDisplaySurfaceBase* surface = reinterpret_cast<MirelDisplaySurfaceBase*>(&array);
    // This call hands the surface to the array and its elements and registers them for the life
    // cycle, so it has to come before the resign message posted below.
    RenderPluginMainDisplayInited(surface);
    EXPECT_EQ(array.mainDisplaySurface, surface);
    EXPECT_EQ(resolvedOnly->mainDisplaySurface, surface);
    // The parameters start at zero, so the 4 checked below must have been written by the element
    // that answers the message.
    RenderingSurfaceParams params = {};
    RenderPluginBeforeMainDisplaySurfaceRecreate(&params);
    RenderPluginAfterMainDisplaySurfaceRecreate();
    RenderPluginFrameResolved();
    // Neither counter can go below zero, so a sum of 0 proves that both are 0.
    EXPECT_EQ(resolvedOnly->before + resolvedOnly->after, 0);
    EXPECT_EQ(resolvedOnly->resolved, 1);
    EXPECT_EQ(all->before, 1);
    EXPECT_EQ(all->after, 1);
    EXPECT_EQ(all->resolved, 1);
    EXPECT_EQ(params.sampleCount, 4);

    // The array listens to the life cycle since the display was made, and so does each element;
    // an element hears the array's forward and its own registration.
    Mirel::Host::PostNotification(Mirel::Host::kApplicationWillResignActiveNotification, nullptr);
    EXPECT_EQ(resolvedOnly->resigned, 2);
}

// The lifecycle of a run posts its notifications after the delegate's messages.
TEST_F(HeadlessShell, LifecyclePostsOnTheCentre)
{
    struct Recorder : LifeCycleListener
    {
        // The mask sets the six lowest bits, and the six handlers below each add a word, so one
        // string shows both which messages arrived and in what order.
        uint32_t RespondsToLifeCycleMessages() const override { return 0x3F; }
        void didFinishLaunching(const Notification&) override { heard += "launch "; }
        void didBecomeActive(const Notification&) override { heard += "active "; }
        void willResignActive(const Notification&) override { heard += "resign "; }
        void didEnterBackground(const Notification&) override { heard += "background "; }
        void willEnterForeground(const Notification&) override { heard += "foreground "; }
        void willTerminate(const Notification&) override { heard += "terminate"; }
        std::string heard;
    } recorder;
    const std::string text = "3 background\n5 foreground\n8 quit\n";
    Mirel::Host::HostScript script;
    std::string error;
    ASSERT_TRUE(Mirel::Host::ParseHostScript(text.data(), text.size(), script, error)) << error;
    StartHost(&script);
    if (!m_HostStarted)
        return;
    // The recorder has to be registered before the run, or it would miss the launch message.
    RegisterLifeCycleListener(&recorder);
    EXPECT_EQ(Mirel::Host::ApplicationMain(controller), 0);
    // The background line yields resign and then background, and the foreground line yields
    // foreground and then active. The quit adds only terminate, with no second resign before it.
    EXPECT_EQ(recorder.heard, "launch active resign background foreground active terminate");
}

// The script's remote line hands its payload to the installed receiver as it stands.
TEST_F(HeadlessShell, ScriptedRemotePayloadReachesTheReceiver)
{
    std::vector<std::string> payloads;
    Mirel::Host::SetRemotePayloadReceiver([&](const std::string& json) { payloads.push_back(json); });
    // The payload contains spaces, quotes, nested braces and a # inside a string. It must arrive
    // character for character, from the first brace to the end of the line.
    const std::string text = "3 remote {\"aps\": {\"badge\": 3}, \"id\": \"x # y\"}\n6 quit\n";
    Mirel::Host::HostScript script;
    std::string error;
    ASSERT_TRUE(Mirel::Host::ParseHostScript(text.data(), text.size(), script, error)) << error;
    StartHost(&script);
    // The run sits inside a condition instead of following an early return, so the receiver is
    // cleared below even when the host did not start. The receiver refers to the local vector,
    // which ends with the test.
    if (m_HostStarted)
    {
        EXPECT_EQ(Mirel::Host::ApplicationMain(controller), 0);
        EXPECT_EQ(payloads, std::vector<std::string>{"{\"aps\": {\"badge\": 3}, \"id\": \"x # y\"}"});
    }
    Mirel::Host::SetRemotePayloadReceiver(nullptr);
}

} // namespace
