/*
 * Takes the player from launch to termination and passes calls between the host system, the engine
 * and the displays. Launch picks a rendering API, then builds the window, view and main display;
 * the engine itself starts from the main queue after the first activation. From then on the
 * display link calls repaint, which runs ShellFrame, and the engine calls back through the free
 * Shell functions, which forward to the current controller. The file-level switches carry state
 * between these paths, so the order in which they change matters. On termination the displays must
 * go before the engine shuts down.
 */
#include "Classes/MirelAppController.h"

#include "Classes/AppDelegateListener.h"
#include "Classes/DisplayManager.h"
#include "Classes/GlesHelper.h"
#include "Classes/MirelView.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/ShellReport.h"
#include "Classes/ShellScreen.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/iPhone_Sensors.h"
#include "Classes/MetalProbe.h"

#include "Platform/Host/Device/DefaultsStore.h"
#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/Host/Views/HostControls.h"
#include "Platform/Host/Device/InfoPlist.h"
#include "Platform/Media/MediaPlayer.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using Mirel::Host::ReportSeverity;

SystemVersionFlags g_SystemVersionFlags = {};

namespace
{

MirelAppController* g_AppController = nullptr;

// Shell-wide switches, one byte each.
bool g_EngineStarted = false;
// Pause state found at the last resign, so that activation does not undo a pause the shell did not
// make.
bool g_PausedBeforeResign = false;
// While set, the display link runs no frames and callbackPresent shows nothing. Quitting sets it
// too.
bool g_ResignedActive = false;
// Stays set after the first activation, so a second one arriving before the queued start has run
// does not queue another.
bool g_StartRequested = false;
bool g_PresentSuppressed = false;
bool g_GraphicsReady = false;
bool g_AcceptInputEachFrame = false;
// apiNone also means "not chosen yet", which both assertions on this value rely on.
int32_t g_SelectedRenderingAPI = apiNone;
// Owned here: the OpenGL ES context made while choosing the API is kept and handed out by
// ShellMainContext until the displays are released.
Mirel::Host::GLContext* g_ProbeContext = nullptr;

// Metal is selectable once its bundle gives a device; the shell's Metal context then holds both.
bool ProbeShellMetal()
{
    MirelMetal::NSBundle* bundle = nullptr;
    MirelMetal::MTLDevice* device = nullptr;
    // A failed probe leaves the shell's Metal context as it was.
    if (!ProbeMetal(bundle, device))
        return false;
    SetShellMetal({bundle, device});
    return true;
}

void ReleaseShellMetal()
{
    // Emptied first, so the shell holds no bundle or device pointer by the time ReleaseMetal runs.
    SetShellMetal({});
    ReleaseMetal();
}

} // namespace

// Gives -1, 0 or 1. "10.0" against "9.1" compares 10 with 9 and gives 1, where a plain text
// comparison would put "10.0" first. Leading zeros do not count: "7.01" equals "7.1". Both texts
// must be non-null.
int CompareVersionNumeric(const char* a, const char* b)
{
    // Runs of digits compare by value, everything else character by character.
    while (*a != '\0' && *b != '\0')
    {
        if (*a >= '0' && *a <= '9' && *b >= '0' && *b <= '9')
        {
            unsigned long long x = 0, y = 0;
            while (*a >= '0' && *a <= '9')
                x = x * 10 + static_cast<unsigned>(*a++ - '0');
            while (*b >= '0' && *b <= '9')
                y = y * 10 + static_cast<unsigned>(*b++ - '0');
            if (x != y)
                return x < y ? -1 : 1;
            // Both pointers already stand past their digits, so the loop has to test for the end
            // again before reading on.
            continue;
        }
        // Compared as unsigned, so bytes above 127 sort the same whether or not char is signed.
        if (*a != *b)
            return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b) ? -1 : 1;
        ++a;
        ++b;
    }
    // At least one text has ended here, so equal characters mean that both have.
    if (*a == *b)
        return 0;
    // A text that is the start of the other sorts first: "8" against "8.0" gives -1, so a version
    // given as "8" does not set atLeast8_0.
    return *a == '\0' ? -1 : 1;
}

void FillSystemVersionFlags(const char* version)
{
    auto atLeast = [version](const char* literal) { return CompareVersionNumeric(version, literal) >= 0; };
    // Filled by position, so this list must keep the field order of SystemVersionFlags. "9.0" sets
    // the first five flags and leaves atLeast9_1 and atLeast10_0 false.
    g_SystemVersionFlags = {atLeast("7.0"), atLeast("8.0"), atLeast("8.1"), atLeast("8.2"),
                            atLeast("9.0"), atLeast("9.1"), atLeast("10.0")};
}

MirelAppController* GetAppController()
{
    return g_AppController;
}

void SetAppController(MirelAppController* controller)
{
    g_AppController = controller;
}

bool IsEngineStarted()
{
    return g_EngineStarted;
}
void MarkEngineStarted()
{
    g_EngineStarted = true;
}
bool IsGraphicsReady()
{
    return g_GraphicsReady;
}
bool IsResignedActive()
{
    return g_ResignedActive;
}
bool IsPresentSuppressed()
{
    return g_PresentSuppressed;
}
void SetPresentSuppressed(bool suppressed)
{
    g_PresentSuppressed = suppressed;
}
bool AcceptsInputEachFrame()
{
    return g_AcceptInputEachFrame;
}

// Puts the rendering API back to apiNone, without which the next selectRenderingAPI would fail its
// assertion. The controller pointer and the version flags are left alone.
void ResetShellStateForTesting()
{
    g_EngineStarted = g_PausedBeforeResign = g_ResignedActive = g_StartRequested = false;
    g_PresentSuppressed = g_GraphicsReady = g_AcceptInputEachFrame = false;
    g_SelectedRenderingAPI = apiNone;
    if (g_ProbeContext != nullptr)
        Mirel::Host::DestroyGLContext(g_ProbeContext);
    g_ProbeContext = nullptr;
    ReleaseShellMetal();
    RemoveShellScreen();
    HideActivityIndicator();
    HideSplashScreen();
}

// Counts the refreshes of a 60 Hz screen per frame, rounded down and at least 1. A rate of 30
// gives 2, 25 gives 2.4 and so 2, 45 gives 1.33 and so 1, and 120 gives 0.5, which is raised to 1.
// Rates below 1 also give 1, which keeps zero out of the division.
int32_t FrameIntervalForFrameRate(int32_t f)
{
    if (f < 1)
        return 1;
    const int32_t interval = static_cast<int32_t>(60.0f / static_cast<float>(f));
    return interval < 1 ? 1 : interval;
}

MirelAppController::MirelAppController() = default;

MirelAppController::~MirelAppController()
{
    // Another controller may have taken the place since; destroying this one must not detach it.
    if (g_AppController == this)
        g_AppController = nullptr;
}

std::unique_ptr<MirelView> MirelAppController::createMirelView()
{
    return std::make_unique<MirelView>();
}

bool MirelAppController::DidFinishLaunching()
{
    // Set before anything else, because the Shell functions reach the controller through this
    // pointer and do nothing while it is null.
    g_AppController = this;
    // Loaded first, so that the value set here is not cleared by the store's first use.
    Mirel::Host::GetStandardDefaults().EnsureLoaded();
    const char* language = Mirel::Host::GetSystemLanguage();
    if (language != nullptr)
        Mirel::Host::GetStandardDefaults().SetText("language", language);
    else
        Mirel::Host::GetStandardDefaults().Remove("language");
    ShellReport(ReportSeverity::Log, "-> applicationDidFinishLaunching()\n");
    Mirel::Host::SetStatusBarHidden(Mirel::Host::GetMainBundleInfo().GetBool("UIStatusBarHidden", false));
    KeyboardDelegate::Initialize();

    InstallShellScreen();
    const char* bundle = Mirel::Host::GetBundlePath();
    HostStartupCore(bundle != nullptr ? bundle : ".");

    selectRenderingAPI();
    // Has to come before createMirelView: the rendering view's constructor reads this API to
    // decide whether to make a Metal layer.
    MirelRenderingView::InitializeForAPI(renderingAPI());

    m_Window = std::make_unique<Mirel::Host::View>();
    m_Window->bounds = Mirel::Host::GetMainScreen()->bounds;
    m_MirelView = createMirelView();

    DisplayManager::Initialize();
    m_MainDisplay = DisplayManager::Instance()->mainDisplay();
    // The display gets raw pointers; the window and the view stay owned by this controller.
    m_MainDisplay->createWithWindow(m_Window.get(), m_MirelView.get());

    createUI();
    preStartMirel();
    return true;
}

void MirelAppController::DidBecomeActive()
{
    ShellReport(ReportSeverity::Log, "-> applicationDidBecomeActive()\n");
    if (g_EngineStarted)
    {
        // Resumes just the pause made by WillResignActive. If the engine was already paused before
        // the resign, it stays paused and merely regains focus.
        if (HostIsPaused() && !g_PausedBeforeResign)
        {
            HostDidBecomeActive();
            HostSetPaused(0);
        }
        HostSetFocus(true);
    }
    else if (!g_StartRequested)
    {
        g_StartRequested = true;
        // The queued call captures this, so the controller has to be alive when the main queue
        // reaches it.
        Mirel::Host::DispatchToMainQueue([this] { startMirel(); });
    }
    g_ResignedActive = false;
}

// Runs once, since showGameUI marks the engine as started and the assertion rejects a second call.
// Graphics come up before the display list and the first scene. The display link is made after the
// scene has loaded, so no refresh can run a frame on a half-started engine.
void MirelAppController::startMirel()
{
    SHELL_ASSERT(!g_EngineStarted,
                 "[MirelAppController startMirel:] called after Mirel has been initialized "
                 "(Classes/MirelAppController:%d)",
                 __LINE__);
    ShellMetalPool pool;
    HostStartupGraphics();
    DisplayManager::Instance()->updateDisplayListInMirel();
    HostLoadFirstScene();
    showGameUI();
    createDisplayLink();
    HostSetFocus(true);
}

void MirelAppController::WillResignActive()
{
    ShellReport(ReportSeverity::Log, "-> applicationWillResignActive()\n");
    if (g_EngineStarted)
    {
        HostSetFocus(false);
        // Read before the pause below; read afterwards, the shell's own pause would look like an
        // earlier one and activation would not lift it.
        g_PausedBeforeResign = HostIsPaused();
        const int32_t behaviour = HostGetBackgroundBehavior();
        // Behaviours 0 and 1 pause the engine. With another value it stays unpaused, though the
        // display link still runs no frames while resigned.
        if (!g_PausedBeforeResign && (behaviour == 0 || behaviour == 1))
        {
            HostWillResignActive();
            // One last frame, which must come before the pause because repaint skips ShellFrame
            // when paused.
            repaint();
            HostSetPaused(1);
            // No snapshot view exists in this player: the window keeps its last frame.
        }
    }
    // Set last: earlier, it would make callbackPresent drop the frame drawn above.
    g_ResignedActive = true;
}

void MirelAppController::DidEnterBackground()
{
    ShellReport(ReportSeverity::Log, "-> applicationDidEnterBackground()\n");
}

void MirelAppController::WillEnterForeground()
{
    ShellReport(ReportSeverity::Log, "-> applicationWillEnterForeground()\n");
    if (g_EngineStarted && m_MirelView != nullptr)
        m_MirelView->recreateGLESSurfaceIfNeeded();
}

void MirelAppController::DidReceiveMemoryWarning()
{
    ShellReport(ReportSeverity::Warning, "WARNING -> applicationDidReceiveMemoryWarning()\n");
}

void MirelAppController::WillTerminate()
{
    ShellReport(ReportSeverity::Log, "-> applicationWillTerminate()\n");
    std::fflush(stdout);
    MotionSensorsStop();
    {
        // The displays' surfaces go while the engine's device still exists (the device drains
        // its own pools as it goes).
        ShellMetalPool pool;
        releaseDisplays();
    }
    // After the displays are gone, as their surfaces need the device that the engine shuts down
    // here.
    HostShutdown();
    RemoveShellScreen();
}

void MirelAppController::DidReceiveLocalNotification(const Mirel::Host::LocalNotification& notification)
{
    PostAppDelegateNotification(kMirelDidReceiveLocalNotification, &notification);
    HostAddReceivedLocalNotification(notification);
}

void MirelAppController::DidReceiveRemoteNotification(const Mirel::Host::PlistValue& payload)
{
    PostAppDelegateNotification(kMirelDidReceiveRemoteNotification, payload);
    HostAddReceivedRemoteNotification(payload);
}

void MirelAppController::DidReceiveRemoteNotificationWithFetch(const Mirel::Host::PlistValue& payload,
                                                               const std::function<void(int32_t)>& completion)
{
    DidReceiveRemoteNotification(payload);
    // UIBackgroundFetchResultNoData: the engine fetches nothing for the system.
    if (completion)
        completion(1);
}

void MirelAppController::DidRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token)
{
    PostAppDelegateNotification(kMirelDidRegisterForRemoteNotificationsWithDeviceToken, token);
    HostSetRemoteNotificationDeviceToken(token.data(), token.size());
}

void MirelAppController::DidFailToRegisterForRemoteNotificationsWithError(const std::string* description)
{
    // Without a description, listeners get an empty string while the engine gets null.
    PostAppDelegateNotification(kMirelDidFailToRegisterForRemoteNotificationsWithError,
                                description != nullptr ? *description : std::string());
    HostSetRemoteNotificationRegistrationError(description != nullptr ? description->c_str() : nullptr);
}

bool MirelAppController::OpenURL(const std::string& url, const std::string* sourceApplication,
                                 const Mirel::Host::PlistValue* annotation)
{
    // The url key is always there; the other two are left out, not set empty, when the caller
    // gives none. The result is true whatever listeners do.
    Mirel::Host::PlistValue parts = Mirel::Host::PlistValue::MakeDictionary();
    parts.Set("url", Mirel::Host::PlistValue::MakeString(url));
    if (sourceApplication != nullptr)
        parts.Set("sourceApplication", Mirel::Host::PlistValue::MakeString(*sourceApplication));
    if (annotation != nullptr)
        parts.Set("annotation", *annotation);
    PostAppDelegateNotification(kMirelOnOpenURL, std::move(parts));
    return true;
}

// Detaches the display link first, so no refresh can repaint into displays that are being
// destroyed. The main display pointer is not owned and is cleared once DisplayManager has gone.
void MirelAppController::releaseDisplays()
{
    Mirel::Host::SetRunLoopDisplayLink(nullptr);
    DisplayManager::Destroy();
    m_MainDisplay = nullptr;
    if (g_ProbeContext != nullptr)
    {
        Mirel::Host::DestroyGLContext(g_ProbeContext);
        g_ProbeContext = nullptr;
    }
}

int32_t MirelAppController::renderingAPI() const
{
    // A selection that found no usable API leaves apiNone as well, so this also catches that case.
    SHELL_ASSERT(g_SelectedRenderingAPI != apiNone,
                 "[MirelAppController renderingAPI] called before [MirelAppController selectRenderingApi] "
                 "(Classes/MirelAppController:%d)",
                 __LINE__);
    return g_SelectedRenderingAPI;
}

// Takes the first of the engine's candidates that works, in the engine's order. If the list is
// Metal, OpenGL ES 3, OpenGL ES 2 and the Metal probe fails, OpenGL ES 3 is tried next, provided
// the system version is at least 7.0, and then OpenGL ES 2. A context that cannot be created just
// moves the search on.
void MirelAppController::selectRenderingAPI()
{
    SHELL_ASSERT(g_SelectedRenderingAPI == apiNone,
                 "[MirelAppController selectRenderingApi] called twice (Classes/MirelAppController:%d)", __LINE__);

    int32_t candidates[3] = {};
    const int count = HostSelectRenderingAPIs(3, candidates);
    // The second bound keeps the loop inside the array even if the count is above 3.
    for (int i = 0; i < count && i < 3; ++i)
    {
        const int32_t api = candidates[i];
        if (api == apiOpenGLES2 || (api == apiOpenGLES3 && g_SystemVersionFlags.atLeast7_0))
        {
            Mirel::Host::GLContext* context = Mirel::Host::CreateGLContext(api, nullptr);
            if (context != nullptr)
            {
                if (g_ProbeContext != nullptr)
                    Mirel::Host::DestroyGLContext(g_ProbeContext);
                g_ProbeContext = context;
                g_SelectedRenderingAPI = api;
                return;
            }
        }
        if (api == apiMetal && ProbeShellMetal())
        {
            g_SelectedRenderingAPI = api;
            return;
        }
    }
    g_SelectedRenderingAPI = apiNone;
}

void MirelAppController::createDisplayLink()
{
    m_DisplayLink = std::make_unique<Mirel::Host::DisplayLink>([this] { repaintDisplayLink(); });
    // Needs the link to exist already, as the interval is stored in it, and runs before the link
    // is attached so that the first refresh uses the right interval.
    callbackFramerateChange(HostGetTargetFrameRate());
    Mirel::Host::SetRunLoopDisplayLink(m_DisplayLink.get());
}

void MirelAppController::repaintDisplayLink()
{
    // Movies run on while the engine is paused for them: their ends are found every refresh.
    Mirel::Media::UpdatePlayers();
    // Held paused for the length of the frame, so the link does not fire again from inside it.
    m_DisplayLink->paused = true;
    if (!g_ResignedActive)
        repaint();
    m_DisplayLink->paused = false;
}

// Orientation requests are handled before the surface check, so a size they change is picked up in
// the same pass. The check and the keyboard update run even while the engine is paused; the frame
// does not.
void MirelAppController::repaint()
{
    ShellMetalPool pool;
    checkOrientationRequest();
    if (m_MirelView != nullptr)
        m_MirelView->recreateGLESSurfaceIfNeeded();
    HostApplyPendingKeyboard();
    if (!HostIsPaused())
        ShellFrame();
}

void MirelAppController::callbackGfxInited()
{
    // On Metal multisampling always counts as supported; the flags are OpenGL ES's.
    if (g_SelectedRenderingAPI != apiMetal)
        InitRenderingGLES();
    // Must be set before recreateGLESSurface below, which rebuilds nothing until graphics are
    // ready.
    g_GraphicsReady = true;
    // Gives a subclass the chance to set its render delegate before the plugins hear of the main
    // display.
    shouldAttachRenderDelegate();
    if (m_MainDisplay != nullptr && m_MainDisplay->surface() != nullptr)
        RenderPluginMainDisplayInited(m_MainDisplay->surface());
    if (m_MirelView != nullptr)
        m_MirelView->recreateGLESSurface();
    if (m_MainDisplay != nullptr && m_MainDisplay->surface() != nullptr)
        m_MainDisplay->surface()->screenshotAllowed = 1;
}

void MirelAppController::callbackPresent(const MirelFrameStats*)
{
    // The frame has been rendered by now; it is just not shown. This covers the redraw after a
    // surface rebuild and the time after a resign.
    if (g_PresentSuppressed || g_ResignedActive)
        return;
    DisplayManager::Instance()->present();
}

void MirelAppController::callbackFramerateChange(int32_t f)
{
    const int32_t interval = FrameIntervalForFrameRate(f);
    const int32_t processors = Mirel::Host::GetProcessorCount();
    // With "9.1" and two processors, a rate of 60 gives interval 1 and true; a rate of 30 gives
    // interval 2 and false. From version 10.0 on it is always false.
    g_AcceptInputEachFrame = interval == 1 && processors >= 2 && !g_SystemVersionFlags.atLeast10_0;
    // The engine may report a rate before the link exists. Nothing is lost then, because
    // createDisplayLink asks for the rate again.
    if (m_DisplayLink != nullptr)
        m_DisplayLink->frameInterval = interval;
}

void ShellFrame()
{
    // Each frame drains what it autoreleased.
    ShellMetalPool pool;
    MirelAppController* controller = GetAppController();
    DisplayConnection* main = controller != nullptr ? controller->mainDisplay() : nullptr;
    // Covers the whole frame and gets null when there is no controller, main display or surface.
    ContextCurrentGuard guard(main != nullptr ? main->surface() : nullptr);
    HostUpdateInput();
    // Handed over anew each frame, because a surface rebuild can replace both buffers between
    // frames.
    HostSetBackBuffer(ShellMainEngineColorBuffer(), ShellMainEngineDepthBuffer());
    HostRunFrame();
    DisplayManager::Instance()->endFrameRendering();
    HostCommitFrame();
    // The phone lets its run loop take pending input here; this run loop takes input at the top
    // of every pass already.
}

void ShellGfxInited()
{
    if (MirelAppController* controller = GetAppController())
        controller->callbackGfxInited();
}

void ShellPresent(const MirelFrameStats* stats)
{
    if (MirelAppController* controller = GetAppController())
        controller->callbackPresent(stats);
}

void ShellFramerateChange(int32_t framesPerSecond)
{
    if (MirelAppController* controller = GetAppController())
        controller->callbackFramerateChange(framesPerSecond);
}

// Does nothing without a controller or before launch has set its main display.
void ShellInitMainScreenRendering()
{
    MirelAppController* controller = GetAppController();
    if (controller != nullptr && controller->mainDisplay() != nullptr)
        controller->mainDisplay()->initRendering();
}

int32_t MirelSelectedRenderingAPI()
{
    return g_SelectedRenderingAPI;
}

// Null when Metal was chosen, as well as before selection and after the displays are released.
Mirel::Host::GLContext* ShellMainContext()
{
    return g_ProbeContext;
}

// Null if the controller, its main display or the surface is missing. The depth buffer below
// follows the same steps.
RenderSurfaceBase* ShellMainEngineColorBuffer()
{
    MirelAppController* controller = GetAppController();
    DisplayConnection* main = controller != nullptr ? controller->mainDisplay() : nullptr;
    return main != nullptr && main->surface() != nullptr ? main->surface()->engineColor : nullptr;
}

RenderSurfaceBase* ShellMainEngineDepthBuffer()
{
    MirelAppController* controller = GetAppController();
    DisplayConnection* main = controller != nullptr ? controller->mainDisplay() : nullptr;
    return main != nullptr && main->surface() != nullptr ? main->surface()->engineDepth : nullptr;
}

// Ends the run in one of three ways: through quitHandler after an engine shutdown, through the run
// loop's own ending, or by leaving the process directly when no loop is running.
void ShellQuitApplication()
{
    // Set first, so that a process which lives on, as with quitHandler, draws no more frames from
    // the display link.
    g_ResignedActive = true;
    MirelAppController* controller = GetAppController();
    if (controller != nullptr && controller->quitHandler)
    {
        HostShutdown();
        controller->quitHandler();
        return;
    }
    // In the run loop the run ends after this pass as it does at its frame limit, and its end shuts
    // the engine down in the order it needs: the displays while the device still exists, then the
    // engine, then the host. Shut down here and ended at once instead, the process would leave the
    // graphics driver's blocks behind and its threads running through the exit handlers.
    if (Mirel::Host::IsRunLoopRunning())
    {
        Mirel::Host::RequestTermination();
        return;
    }
    HostShutdown();
    std::fflush(stdout);
    std::exit(0);
}
