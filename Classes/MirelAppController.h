#pragma once

// The application delegate of the player: launch, activation, resign, background, foreground and
// termination, the engine start on first activation, the display link that drives frames, and the
// rendering-API choice. It reaches the engine only through HostInterface.h. Main thread only.
#include "Runtime/PlayerHost/Boundary/HostInterface.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/Views/HostViewControllers.h"

#include <functional>
#include <memory>

class DisplayConnection;
class MirelView;
class RenderPluginDelegate;

class MirelAppController : public Mirel::Host::ApplicationDelegate
{
public:
    MirelAppController();
    ~MirelAppController() override;

    // Application delegate messages.
    bool WillFinishLaunching() override { return true; }
    bool DidFinishLaunching() override;
    void DidBecomeActive() override;
    void WillResignActive() override;
    void DidEnterBackground() override;
    void WillEnterForeground() override;
    void DidReceiveMemoryWarning() override;
    void WillTerminate() override;
    void SetPausedFromOutside(bool paused) override { setPaused(paused); }
    // Notifications: each is posted under the shell's name and handed to the engine's stores.
    void DidReceiveLocalNotification(const Mirel::Host::LocalNotification& notification) override;
    void DidReceiveRemoteNotification(const Mirel::Host::PlistValue& payload) override;
    void DidReceiveRemoteNotificationWithFetch(const Mirel::Host::PlistValue& payload,
                                               const std::function<void(int32_t)>& completion) override;
    void DidRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token) override;
    void DidFailToRegisterForRemoteNotificationsWithError(const std::string* description) override;
    // Posts kMirelOnOpenURL with the given parts; the engine is not told.
    bool OpenURL(const std::string& url, const std::string* sourceApplication,
                 const Mirel::Host::PlistValue* annotation) override;

    void startMirel();
    virtual void preStartMirel() {}
    virtual void shouldAttachRenderDelegate() {}
    virtual std::unique_ptr<MirelView> createMirelView();
    virtual void createUI();
    void showGameUI();

    // View handling (Classes/UI/MirelAppController+ViewHandling.cpp): the auto-rotating controller
    // in slot 0 and the controllers locked to orientation n in slot n, each made on first use and
    // kept; the root controller follows the engine's orientation requests.
    virtual std::unique_ptr<Mirel::Host::ViewController> createAutorotatingMirelViewController();
    virtual std::unique_ptr<Mirel::Host::ViewController> createMirelViewControllerForOrientation(int32_t orientation);
    Mirel::Host::ViewController* createRootViewControllerForOrientation(int32_t orientation);
    Mirel::Host::ViewController* createRootViewController();
    Mirel::Host::ViewController* topMostController() const;
    void willStartWithViewController(Mirel::Host::ViewController* controller);
    void willTransitionToViewController(Mirel::Host::ViewController* to, Mirel::Host::ViewController* from);
    void transitionToViewController(Mirel::Host::ViewController* controller);
    void updateAppOrientation(int32_t orientation);
    void interfaceWillChangeOrientationTo(int32_t orientation);
    void interfaceDidChangeOrientationFrom(int32_t orientation);
    std::unique_ptr<Mirel::Host::View> createSnapshotView() const;
    void orientInterface(int32_t orientation);
    void orientMirel(int32_t orientation) { orientInterface(orientation); }
    void checkOrientationRequest();
    Mirel::Host::ViewController* rootViewController() const { return m_RootController; }
    Mirel::Host::ViewController* viewControllerForOrientation(int32_t slot) const
    {
        return slot >= 0 && slot <= 4 ? m_ViewControllerForOrientation[slot].get() : nullptr;
    }
    int32_t curOrientation() const { return m_CurOrientation; }

    // Frame driving and the rendering API.
    void createDisplayLink();
    void repaintDisplayLink();
    void repaint();
    void callbackGfxInited();
    void callbackPresent(const MirelFrameStats* stats);
    void callbackFramerateChange(int32_t framesPerSecond);
    void selectRenderingAPI();

    bool paused() const { return HostIsPaused(); }
    void setPaused(bool paused) { HostSetPaused(paused ? 1 : 0); }
    int32_t renderingAPI() const;
    MirelView* mirelView() const { return m_MirelView.get(); }
    DisplayConnection* mainDisplay() const { return m_MainDisplay; }
    Mirel::Host::DisplayLink* mirelDisplayLink() const { return m_DisplayLink.get(); }
    Mirel::Host::View* rootView() const { return m_RootView; }
    Mirel::Host::View* window() const { return m_Window.get(); }

    // The render plugins' delegate (not owned; null unless a plugin or subclass sets it).
    RenderPluginDelegate* renderDelegate = nullptr;

    // Replaces the process exit of a quit; the shell keeps running with frames suppressed.
    std::function<void()> quitHandler;

    // Releases the displays and the probe context (before the engine shuts its device down).
    void releaseDisplays();

private:
    std::unique_ptr<MirelView> m_MirelView;
    std::unique_ptr<Mirel::Host::DisplayLink> m_DisplayLink;
    std::unique_ptr<Mirel::Host::View> m_Window;
    Mirel::Host::View* m_RootView = nullptr;
    DisplayConnection* m_MainDisplay = nullptr;
    Mirel::Host::ViewController* m_RootController = nullptr;
    std::unique_ptr<Mirel::Host::ViewController> m_ViewControllerForOrientation[5];
    int32_t m_CurOrientation = 0;
};

// For the engine and the shell's other parts: the system's re-check of the device orientation
// (the allowed orientations changed), the application delegate's root controller, and its main
// view's content orientation. The main view itself is ShellMainView (ShellInterface.h).
void ShellAttemptRotation();
Mirel::Host::ViewController* ShellRootViewController();
int32_t ShellContentOrientation();

// The application delegate (null outside a run).
MirelAppController* GetAppController();
void SetAppController(MirelAppController* controller);

// One engine frame framed by the shell's work around it.
void ShellFrame();

// Shell-wide state.
struct SystemVersionFlags
{
    bool atLeast7_0, atLeast8_0, atLeast8_1, atLeast8_2, atLeast9_0, atLeast9_1, atLeast10_0;
};
extern SystemVersionFlags g_SystemVersionFlags;
// The system version the player reports, as the phone's system would.
constexpr const char* kReportedSystemVersion = "10.0";
void FillSystemVersionFlags(const char* version);
// Version texts compared number by number, as a numeric string search orders them.
int CompareVersionNumeric(const char* a, const char* b);

bool IsEngineStarted();
// Set once by showGameUI: the engine runs frames from here on.
void MarkEngineStarted();
bool IsGraphicsReady();
bool IsResignedActive();
bool IsPresentSuppressed();
void SetPresentSuppressed(bool suppressed);
bool AcceptsInputEachFrame();
// Where the Metal bundle is (a module opened at run time). By default (and after null) it is
// kMetalBundleName in the folder "Frameworks" beside the player, as the phone's system keeps its
// framework: a player without one there runs on OpenGL ES. An empty path leaves Metal out.
void SetMetalBundlePath(const char* path);
inline constexpr const char* kMetalBundleName = "MirelMetalVulkan.so";
// Forgets the shell-wide state of a run (for tests that run the controller more than once).
void ResetShellStateForTesting();

// The display link's frame interval for a target frame rate.
int32_t FrameIntervalForFrameRate(int32_t framesPerSecond);
