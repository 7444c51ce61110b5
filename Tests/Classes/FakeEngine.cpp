// The fake engine of the shell tests: every host-interface function, over a few test settings.
#include "Tests/Classes/FakeEngine.h"

#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

#include "Platform/Host/HostGLES.h"
#include "Platform/Host/HostGraphics.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlatformReports.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{

// One record serves both graphics APIs: OpenGL ES surfaces use the texture, renderbuffer and
// framebuffer names, Metal ones the two texture pointers. The Metal pointers are borrowed, so
// deleting a surface never releases a texture.
struct FakeSurface : RenderSurfaceBase
{
    int32_t color = 0;
    uint32_t texture = 0;
    uint32_t renderbuffer = 0;
    uint32_t format = 0;
    uint32_t framebuffer = 0;
    RenderSurfaceDesc desc;
    const MirelMetal::MTLTexture* metalTexture = nullptr;
    const MirelMetal::MTLTexture* metalSecond = nullptr;
};

// The downcast is unchecked. It holds because HostCreateSurfaceGLES is where surfaces are
// allocated, and it makes each one a FakeSurface. A null surface stays null.
FakeSurface* Fake(RenderSurfaceBase* surface)
{
    return static_cast<FakeSurface*>(surface);
}

FakeEngineSettings g_Settings;
FakeNotificationStores g_NotificationStores;
std::vector<std::string> g_AdvertisementEvents;
FakeTouchesHandedOver g_TouchesHandedOver;
uint64_t g_Frames = 0;
// Takes two values here: 0 while running and 2 while paused.
int32_t g_PauseState = 0;
bool g_ResignMark = false;
bool g_Focus = false;
bool g_QuitRequested = false;
int32_t g_ScreenWidth = 0, g_ScreenHeight = 0;
// Points at a surface without owning it. HostDestroySurface clears it when that surface goes,
// otherwise the next HostRunFrame would read freed memory.
FakeSurface* g_BackColor = nullptr;
// The live surfaces in creation order. HostCopyToSystemBuffers searches them for a resolved
// texture, so an entry has to leave the list before its surface is deleted.
std::vector<FakeSurface*> g_Surfaces;

// Ends the whole test process with status 1. Since it never returns, HostStartupGraphics can go on
// after a failed check without a return of its own.
[[noreturn]] void StartupFailed(const char* message)
{
    LogPrintf("   %s\n", message);
    std::exit(1);
}

FakeDroppedSurfaces g_DroppedSurfaces;
int32_t g_SystemBufferCopies = 0;
MirelMetal::MTLCommandBuffer* g_MetalCommandBuffer = nullptr;
} // namespace

// Hands out the live settings, not a copy: a change made through the reference shows in the next
// host call that reads it.
FakeEngineSettings& GetFakeEngineSettings()
{
    return g_Settings;
}
uint64_t GetFakeEngineFrameCount()
{
    return g_Frames;
}
int32_t GetFakeEnginePauseState()
{
    return g_PauseState;
}
bool GetFakeEngineFocus()
{
    return g_Focus;
}
void FakeEngineRequestQuit()
{
    g_QuitRequested = true;
}

// Returns the recorded state to its start but leaves g_Settings and g_Surfaces alone. Settings
// chosen by a test survive the reset, and surfaces still end through HostDestroySurface.
void ResetFakeEngine()
{
    g_Frames = 0;
    g_PauseState = 0;
    g_ResignMark = g_Focus = g_QuitRequested = false;
    g_ScreenWidth = g_ScreenHeight = 0;
    g_BackColor = nullptr;
    g_NotificationStores = FakeNotificationStores();
    g_AdvertisementEvents.clear();
    g_TouchesHandedOver = FakeTouchesHandedOver();
    g_DroppedSurfaces = FakeDroppedSurfaces();
    g_SystemBufferCopies = 0;
    g_MetalCommandBuffer = nullptr;
}

void SetFakeMetalCommandBuffer(MirelMetal::MTLCommandBuffer* buffer)
{
    g_MetalCommandBuffer = buffer;
}

const FakeDroppedSurfaces& GetFakeDroppedSurfaces()
{
    return g_DroppedSurfaces;
}

void HostInitialize(int, const char* const*)
{
}

void HostStartupCore(const char*)
{
}

// Translates the configured codes in order and skips those it does not know. With the codes {16,
// 5, 8} and room for three, it writes apiMetal and apiOpenGLES2 and returns 2.
int HostSelectRenderingAPIs(int maxCount, int32_t* apis)
{
    int written = 0;
    // Bounds the entries read, not those written, so an unknown code uses up a place: with {5, 8}
    // and room for one, only the 5 is looked at and the fallback below decides.
    const int n = std::min<int>(maxCount, static_cast<int>(g_Settings.graphicsAPIs.size()));
    for (int i = 0; i < n; ++i)
    {
        const int32_t code = g_Settings.graphicsAPIs[static_cast<size_t>(i)];
        const int32_t api = code == 16 ? apiMetal : code == 11 ? apiOpenGLES3 : code == 8 ? apiOpenGLES2 : apiNone;
        if (api != apiNone)
            apis[written++] = api;
    }
    // Nothing usable was configured, so OpenGL ES 2 stands in and the caller still gets one API.
    if (written == 0 && apis != nullptr)
    {
        apis[0] = apiOpenGLES2;
        written = 1;
    }
    return written;
}

void HostStartupGraphics()
{
    // The Metal device's start: the shell's bundle and device, and the main screen.
    if (MirelSelectedRenderingAPI() == apiMetal)
    {
        if (ShellMetalBundle() == nullptr || ShellMetalDevice() == nullptr)
            StartupFailed("gfx device intialization failed");
        ShellInitMainScreenRendering();
        ShellGfxInited();
        return;
    }
    // The OpenGL ES device's platform start: the shell's main context and main screen.
    if (ShellMainContext() == nullptr)
        StartupFailed("gfx device intialization failed");
    ShellInitMainScreenRendering();
    // OpenGL ES calls need a current context, so it is set before the shell is told that graphics
    // are up.
    Mirel::Host::SetCurrentGLContext(ShellMainDisplayContext());
    ShellGfxInited();
}

void HostLoadFirstScene()
{
}

// Draws a frame as a plain clear, then has the shell present it. The clear goes to whichever
// framebuffer is bound, which HostSetBackBuffer or HostMainSurfaceRebuilt arranged earlier.
// Without a back buffer nothing is cleared, yet the frame is still counted and presented.
void HostRunFrame()
{
    if (g_BackColor != nullptr)
    {
        const float* c = g_Settings.clearColor;
        glViewport(0, 0, g_BackColor->desc.width, g_BackColor->desc.height);
        glClearColor(c[0], c[1], c[2], c[3]);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Counted before the present, so code that runs inside ShellPresent already sees this frame in
    // the count.
    ++g_Frames;
    MirelFrameStats stats;
    ShellPresent(&stats);
    // Checked after the present, so the frame in which the quit is noticed is still presented. The
    // request stays set until ResetFakeEngine clears it.
    if (g_QuitRequested)
        ShellQuitApplication();
}

// The touch table is the engine's, so the fake publishes no touches; it polls the shell's game
// controllers in each frame that runs, as the real publication does.
void HostUpdateInput()
{
    if (g_PauseState == 0)
        JoysticksUpdate();
}

void HostSetFocus(bool focused)
{
    g_Focus = focused;
}

void HostSetPaused(int paused)
{
    g_ResignMark = false;
    g_PauseState = paused != 0 ? 2 : 0;
}

bool HostIsPaused()
{
    return g_PauseState == 2;
}

void HostWillResignActive()
{
    g_ResignMark = true;
}

void HostDidBecomeActive()
{
    g_ResignMark = true;
}

void HostShutdownEngineForTesting()
{
}

void HostShutdown()
{
    // The test's runtime stays up for the tests after it.
}

void HostSetLogPrintHook(HostLogPrintHook hook)
{
    SetLogPrintHook(hook);
}

// The engine's own handler: the shell's lines reach the log as they would in the player.
void HostReport(Mirel::Host::ReportSeverity severity, const char* text)
{
    LogHostReport(severity, text);
}

int32_t HostGetRenderingAPI()
{
    return MirelSelectedRenderingAPI();
}

bool HostHasGLExtension(const char* name)
{
    return Mirel::Host::CurrentContextHasGLExtension(name);
}

void HostFinishRendering()
{
    glFinish();
}

void HostGetScreenSize(int32_t* width, int32_t* height)
{
    *width = g_ScreenWidth;
    *height = g_ScreenHeight;
}

bool HostIsOrientationAllowed(int32_t orientation)
{
    // Bit n of the mask allows orientation n: a mask of 24 (8 + 16) allows 3 and 4. The range test
    // comes first because shifting by a negative or too large count is undefined.
    return orientation >= 1 && orientation <= 4 && (g_Settings.allowedOrientations & (1u << orientation)) != 0;
}

int32_t HostGetRequestedOrientation()
{
    return g_Settings.requestedOrientation;
}

bool HostIsAutoRotation()
{
    return g_Settings.requestedOrientation == 5;
}

// Stores the size in every case, then answers with the orientation to use. A fixed request wins
// outright. Under auto-rotation (5) the shape of the screen corrects the orientation: 1024 x 768
// with orientation 1 gives 3, and 768 x 1024 with 3 gives 1. A square screen keeps the orientation
// passed in, and 0 stays 0.
int32_t HostSetScreenSize(int32_t width, int32_t height, int32_t orientation)
{
    g_ScreenWidth = width;
    g_ScreenHeight = height;
    if (g_Settings.requestedOrientation != 5)
        return g_Settings.requestedOrientation;
    if (orientation == 0)
        return 0;
    const bool landscape = orientation == 3 || orientation == 4;
    if (width > height && !landscape)
        return 3;
    if (height > width && landscape)
        return 1;
    return orientation;
}

bool HostIsDisplayActive(int32_t display)
{
    return display == 0;
}

int32_t HostGetTargetFrameRate()
{
    const int32_t rate = g_Settings.targetFrameRate;
    // Zero and negative rates mean the default of 30, and higher ones stop at 60: 0 gives 30, 45
    // stays 45, 120 gives 60.
    return rate <= 0 ? 30 : rate > 60 ? 60 : rate;
}

int32_t HostGetMSAASamples(int32_t defaultSamples)
{
    // The caller's default counts only when there are no quality settings. Either value is then
    // held to 0 to 4, so 8 becomes 4.
    const int32_t samples = g_Settings.hasQualitySettings ? g_Settings.antiAliasing : defaultSamples;
    return std::clamp(samples, 0, 4);
}

bool HostIsLinearColorSpace()
{
    return g_Settings.linearColorSpace;
}
bool HostDisableDepthAndStencil()
{
    return g_Settings.disableDepthAndStencil;
}
bool HostUseOSAutorotation()
{
    return g_Settings.useOSAutorotation;
}
int32_t HostGetAccelerometerFrequency()
{
    return g_Settings.accelerometerFrequency;
}
int32_t HostGetBackgroundBehavior()
{
    return g_Settings.backgroundBehavior;
}

RenderSurfaceBase* HostCreateSurfaceGLES(RenderSurfaceBase* existing, int32_t color, uint32_t texture,
                                         uint32_t renderbuffer, uint32_t internalFormat, const RenderSurfaceDesc& desc)
{
    // An existing surface is refilled in place, so pointers to it such as g_BackColor stay valid.
    // Its framebuffer and Metal pointers are not touched here and keep their earlier values on
    // reuse.
    FakeSurface* s = Fake(existing);
    if (s == nullptr)
    {
        s = new FakeSurface;
        g_Surfaces.push_back(s);
    }
    s->color = color;
    s->texture = texture;
    s->renderbuffer = renderbuffer;
    s->format = internalFormat;
    s->desc = desc;
    return s;
}

// Only records the framebuffer name and makes no OpenGL call. HostSetBackBuffer,
// HostMainSurfaceRebuilt and HostCopyToSystemBuffers bind by this name later. Either surface may
// be null.
void HostBindSurfacesToFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    if (color != nullptr)
        Fake(color)->framebuffer = framebuffer;
    if (depth != nullptr)
        Fake(depth)->framebuffer = framebuffer;
}

void HostBindFramebufferGLES(int32_t target, uint32_t framebuffer)
{
    // Target 0 selects the draw binding, and any other value selects the read binding.
    glBindFramebuffer(target == 0 ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER, framebuffer);
}

RenderSurfaceBase* HostCreatePlaceholderSurface(RenderSurfaceBase* existing, int32_t color, const RenderSurfaceDesc& desc)
{
    FakeSurface* s = Fake(HostCreateSurfaceGLES(existing, color, 0, 0, 0, desc));
    // A reused surface may still carry Metal textures, and HostCopyToSystemBuffers would then take
    // it for a Metal surface and skip its blit.
    s->metalTexture = s->metalSecond = nullptr;
    return s;
}

// The fake keeps no reference: the tests keep the textures alive while they look.
RenderSurfaceBase* HostCreateColorSurfaceMTL(RenderSurfaceBase* existing, MirelMetal::MTLTexture* texture,
                                             MirelMetal::MTLTexture* resolve, const RenderSurfaceDesc& desc)
{
    FakeSurface* s = Fake(HostCreateSurfaceGLES(existing, 1, 0, 0, 0, desc));
    s->metalTexture = texture;
    s->metalSecond = resolve;
    return s;
}

RenderSurfaceBase* HostCreateDepthSurfaceMTL(RenderSurfaceBase* existing, MirelMetal::MTLTexture* depth,
                                             MirelMetal::MTLTexture* stencil, const RenderSurfaceDesc& desc)
{
    FakeSurface* s = Fake(HostCreateSurfaceGLES(existing, 0, 0, 0, 0, desc));
    s->metalTexture = depth;
    s->metalSecond = stencil;
    return s;
}

FakeMetalSurfaceView GetFakeMetalSurface(RenderSurfaceBase* surface)
{
    const FakeSurface* s = Fake(surface);
    // A null surface gives an empty view. For a real one the leading true says that it exists.
    if (s == nullptr)
        return {};
    return {true, s->color != 0, s->metalTexture, s->metalSecond, s->desc.width, s->desc.height, s->desc.samples};
}

int32_t GetFakeSystemBufferCopies()
{
    return g_SystemBufferCopies;
}

void HostDestroySurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // Both the back buffer and the list must forget the surface before the delete below.
    if (g_BackColor == surface)
        g_BackColor = nullptr;
    g_Surfaces.erase(std::remove(g_Surfaces.begin(), g_Surfaces.end(), Fake(surface)), g_Surfaces.end());
    delete Fake(surface);
}

void HostSurfacesWillBeDestroyed(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The pointers are kept for tests to compare. The surfaces may be gone by the time a test
    // looks, so they must not be followed.
    ++g_DroppedSurfaces.calls;
    g_DroppedSurfaces.color = color;
    g_DroppedSurfaces.depth = depth;
    // Waits until the OpenGL commands already issued are complete, so none is still using the
    // surfaces when they go.
    glFinish();
}

void HostSetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase*)
{
    g_BackColor = Fake(color);
    if (color != nullptr)
        glBindFramebuffer(GL_FRAMEBUFFER, g_BackColor->framebuffer);
    // Runs for a null colour too; in that case the framebuffer binding is left as it was.
    ShellStartFrameRendering();
}

void HostCommitFrame()
{
}

MirelMetal::MTLCommandBuffer* HostCurrentCommandBufferMTL()
{
    return g_MetalCommandBuffer;
}

void HostMainSurfaceRebuilt(RenderSurfaceBase* color, RenderSurfaceBase*)
{
    g_BackColor = Fake(color);
    if (color == nullptr)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, g_BackColor->framebuffer);
    // The screen takes the size of the rebuilt surface. A null colour has returned by now, leaving
    // the earlier size in place.
    g_ScreenWidth = g_BackColor->desc.width;
    g_ScreenHeight = g_BackColor->desc.height;
}

void HostCopyToSystemBuffers(MirelDisplaySurfaceBase* record, RenderSurfaceBase* systemColor, RenderSurfaceBase*)
{
    if (record == nullptr || record->engineColor == nullptr || systemColor == nullptr)
        return;
    // Counted before the checks below, so a Metal copy, or one that finds no texture, still adds
    // one.
    ++g_SystemBufferCopies;
    // Metal textures are not drawn by the fake.
    if (Fake(record->engineColor)->metalTexture != nullptr)
        return;
    // The image to copy is a texture: the engine's colour itself, or the texture its multisampled
    // colour was resolved into.
    const FakeSurface* source = Fake(record->engineColor);
    const FakeSurface* destination = Fake(systemColor);
    // Matches on size alone. A match has the same size as the surface it replaces, so the search
    // goes on with the same measure and the last matching texture created wins.
    if (source->texture == 0)
        for (const FakeSurface* s : g_Surfaces)
            if (s->color && s->texture != 0 && s->desc.width == source->desc.width &&
                s->desc.height == source->desc.height)
                source = s;
    if (source->texture == 0)
        return;

    // The blit needs both bindings, so the caller's are saved here and put back afterwards.
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    GLuint framebuffer = 0;
    // A blit reads from a framebuffer, not from a texture, so the source texture is attached to a
    // temporary one.
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source->texture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destination->framebuffer);
    // The image is scaled when the sizes differ. Linear filtering is allowed because only colour
    // is copied; depth or stencil would need GL_NEAREST.
    glBlitFramebuffer(0, 0, source->desc.width, source->desc.height, 0, 0, destination->desc.width,
                      destination->desc.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    // Deleted after the old bindings are back, because deleting a bound framebuffer resets its
    // binding to 0.
    glDeleteFramebuffers(1, &framebuffer);
}

bool HostIsScreenshotPending()
{
    return false;
}

void HostCaptureScreenshot()
{
}

void HostInvalidateGraphicsState()
{
}

void HostUpdateDisplayList()
{
}

const int32_t* HostGetDisplayRenderingSize(int32_t)
{
    return nullptr;
}

const FakeNotificationStores& GetFakeNotificationStores()
{
    return g_NotificationStores;
}

void HostAddReceivedLocalNotification(const Mirel::Host::LocalNotification&)
{
    ++g_NotificationStores.localNotifications;
}

void HostAddReceivedRemoteNotification(const Mirel::Host::PlistValue&)
{
    ++g_NotificationStores.remoteNotifications;
}

void HostSetRemoteNotificationDeviceToken(const uint8_t* bytes, size_t length)
{
    // Copies the bytes and replaces any earlier token, so the caller's buffer is not needed
    // afterwards.
    g_NotificationStores.deviceToken.assign(bytes, bytes + length);
}

void HostSetRemoteNotificationRegistrationError(const char* description)
{
    // A null description is recorded as "unknown error", so a failure without a text can still be
    // told from no failure.
    g_NotificationStores.registrationError = description != nullptr ? description : "unknown error";
}

const char* HostGetLaunchStoryboardName()
{
    return g_Settings.launchStoryboardName;
}

void HostApplyPendingKeyboard()
{
}

void HostQueueBannerClicked()
{
    // Events are appended by name, so a test can check their order as well as their number.
    // ResetFakeEngine empties the list.
    g_AdvertisementEvents.push_back("BannerClicked");
}

void HostQueueBannerLoaded()
{
    g_AdvertisementEvents.push_back("BannerLoaded");
}

void HostQueueBannerFailed()
{
    g_AdvertisementEvents.push_back("BannerFailed");
}

void HostQueueInterstitialLoaded()
{
    g_AdvertisementEvents.push_back("InterstitialLoaded");
}

void HostQueueInterstitialViewed()
{
    g_AdvertisementEvents.push_back("InterstitialViewed");
}

const std::vector<std::string>& GetFakeAdvertisementEvents()
{
    return g_AdvertisementEvents;
}

void HostSetTouchViewMode(Mirel::Host::View*, int32_t)
{
}

void HostRemoveTouchView(Mirel::Host::View*)
{
}

const FakeTouchesHandedOver& GetFakeTouchesHandedOver()
{
    return g_TouchesHandedOver;
}

void HostTouchesBegan(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>&)
{
    // Adds the number of changed touches, not of calls: two fingers landing in one event add 2.
    // The second list is ignored, here and in the three functions below.
    g_TouchesHandedOver.began += changed.size();
}

void HostTouchesMoved(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>&)
{
    g_TouchesHandedOver.moved += changed.size();
}

void HostTouchesEnded(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>&)
{
    g_TouchesHandedOver.ended += changed.size();
}

void HostTouchesCancelled(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>&)
{
    g_TouchesHandedOver.cancelled += changed.size();
}
