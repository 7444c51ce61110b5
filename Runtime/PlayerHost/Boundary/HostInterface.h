#pragma once

// The host interface: the shell's only road into the engine, plain functions all called on the
// main thread. The engine implements them (Runtime/PlayerHost, with the sensor and controller
// entries in Runtime/Player/HostInputServices.cpp) and calls the shell back through
// ShellInterface.h. This folder is the boundary: the shell includes nothing else of the engine.
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/ReportHandler.h"

namespace MirelMetal
{
class MTLTexture;
class MTLCommandBuffer;
class NSBundle;
class MTLDevice;
class MTLCommandQueue;
}

#include <cstdarg>
#include <cstdint>
#include <vector>

// The engine's own handle of a drawing surface.
struct RenderSurfaceBase;

// Rendering API codes the shell selects and the engine reads back.
enum MirelRenderingAPI : int32_t
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// What the shell tells the engine about a surface it wraps.
struct RenderSurfaceDesc
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t samples = 1;
    int32_t dim2D = 1;
};

// The engine's per-frame record handed to ShellPresent: the frame's seven timing sums, the fixed
// steps run, then the device's frame counters: draw calls, batches, triangles, vertices, the
// dynamic and static batch groups {draws, objects, triangles, vertices} and four 64-bit values
// (frameCounterA, dynamicBatchTime, frameCounterB, frameCounterC). The shell does not read it.
struct MirelFrameStats
{
    uint64_t timing[7] = {};
    int32_t fixedStepCount = 0;
    int32_t drawCalls = 0;
    int32_t batches = 0;
    int32_t triangles = 0;
    int32_t vertices = 0;
    int32_t dynamicBatch[4] = {};
    int32_t staticBatch[4] = {};
    uint64_t deviceValues[4] = {};
};

// The common head of every display's surface record (owned by its DisplayConnection). The engine
// reads it when it copies a display's image into the screen buffers.
struct MirelDisplaySurfaceBase
{
    RenderSurfaceBase* engineColor = nullptr;
    RenderSurfaceBase* engineDepth = nullptr;
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    void* videoTextureCache = nullptr;
    void* videoTexture = nullptr;
    void* videoPixelBuffer = nullptr;
    uint32_t renderWidth = 0, renderHeight = 0;
    uint32_t screenWidth = 0, screenHeight = 0;
    int32_t sampleCount = 0;
    int32_t useVideoCache = 0;
    int32_t linearColor = 0;
    int32_t noDepthStencil = 0;
    int32_t screenshotAllowed = 0;
    int32_t api = 0;
};

using HostLogPrintHook = int (*)(int level, const char* format, va_list args);

// Lifecycle, in the order the shell calls them.
void HostInitialize(int argc, const char* const* argv);
void HostStartupCore(const char* bundleRoot);
int HostSelectRenderingAPIs(int maxCount, int32_t* apis);
void HostStartupGraphics();
void HostLoadFirstScene();
// The shell's "-firstScene <name>": the start-up fails (status 1, before any frame) unless the build
// has a scene of that name whose level file the player data holds. Called before the start-up.
void HostRequireScene(const char* name);
void HostRunFrame();
void HostUpdateInput();
void HostSetFocus(bool focused);
void HostSetPaused(int paused);
bool HostIsPaused();
void HostWillResignActive();
void HostDidBecomeActive();
void HostShutdown();
// HostShutdown without the runtime's clean-up, for tests that start the engine more than once in
// one process.
void HostShutdownEngineForTesting();
void HostSetLogPrintHook(HostLogPrintHook hook);
// The shell's report handler (Classes/ShellReport.h), which the shell installs when it starts the
// runtime: the text goes to the engine's one log routine as the plain line it is.
void HostReport(Mirel::Host::ReportSeverity severity, const char* text);

// The rendering APIs for the build settings' graphics-API codes (16 Metal, 11 OpenGL ES 3, 8 OpenGL
// ES 2; others skipped), at most maxCount of the first codes; OpenGL ES 2 alone when none maps.
int SelectRenderingAPIsFromCodes(const int32_t* codes, int codeCount, int maxCount, int32_t* apis);

// Queries of engine settings.
int32_t HostGetRenderingAPI();
bool HostHasGLExtension(const char* name);
void HostFinishRendering();
void HostGetScreenSize(int32_t* width, int32_t* height);
bool HostIsOrientationAllowed(int32_t orientation);
int32_t HostGetRequestedOrientation();
bool HostIsAutoRotation();
// Returns the orientation the engine takes as current.
int32_t HostSetScreenSize(int32_t width, int32_t height, int32_t orientation);
bool HostIsDisplayActive(int32_t display);
int32_t HostGetTargetFrameRate();
int32_t HostGetMSAASamples(int32_t defaultSamples);
bool HostIsLinearColorSpace();
bool HostDisableDepthAndStencil();
bool HostUseOSAutorotation();
int32_t HostGetAccelerometerFrequency();
int32_t HostGetBackgroundBehavior();

// Surfaces, back buffer and present.
RenderSurfaceBase* HostCreateSurfaceGLES(RenderSurfaceBase* existing, int32_t color, uint32_t texture,
                                         uint32_t renderbuffer, uint32_t internalFormat, const RenderSurfaceDesc& desc);
void HostBindSurfacesToFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
// target 0 draw, 1 read.
void HostBindFramebufferGLES(int32_t target, uint32_t framebuffer);
// Engine surfaces over the shell's Metal textures (each kept with a reference of its own): a colour
// surface over the texture, resolving into `resolve` when that is set (the texture the copy to
// the screen reads), and a depth surface over the depth texture with its stencil texture.
RenderSurfaceBase* HostCreateColorSurfaceMTL(RenderSurfaceBase* existing, MirelMetal::MTLTexture* texture,
                                             MirelMetal::MTLTexture* resolve, const RenderSurfaceDesc& desc);
RenderSurfaceBase* HostCreateDepthSurfaceMTL(RenderSurfaceBase* existing, MirelMetal::MTLTexture* depth,
                                             MirelMetal::MTLTexture* stencil, const RenderSurfaceDesc& desc);
RenderSurfaceBase* HostCreatePlaceholderSurface(RenderSurfaceBase* existing, int32_t color, const RenderSurfaceDesc& desc);
void HostDestroySurface(RenderSurfaceBase* surface);
void HostSurfacesWillBeDestroyed(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Before each frame. Metal: the frame begins on the device with the pair as its back buffer.
// OpenGL ES: the pair's framebuffer is bound as the back buffer and the displays start their frame.
void HostSetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Metal: the frame's command buffer is committed (nothing without one, or on OpenGL ES).
void HostCommitFrame();
// Metal: the frame's command buffer (autoreleased), which the displays present their drawables
// on; nil outside a frame or on OpenGL ES.
MirelMetal::MTLCommandBuffer* HostCurrentCommandBufferMTL();
void HostMainSurfaceRebuilt(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void HostCopyToSystemBuffers(MirelDisplaySurfaceBase* surface, RenderSurfaceBase* systemColor,
                             RenderSurfaceBase* systemDepth);
// Pending while display-link frame n is presented (after its rendering); the capture reads the
// back buffer and writes it as PNG to the file.
bool HostIsScreenshotPending();
void HostCaptureScreenshot();
// The shell's "-captureFrame <n> -captureFile <file>": frame n (1 is the first) is captured into
// the file. The state says afterwards whether it was written.
enum class FrameCaptureState
{
    None,
    Pending,
    Failed,
    Written
};
void HostRequestFrameCapture(uint64_t frame, const char* path);
FrameCaptureState HostGetFrameCaptureState();
void HostInvalidateGraphicsState();
void HostUpdateDisplayList();
// The display's size record (22 values; the seventh and eighth are its rendering width and
// height), filled from the shell; null for an index of 8 or more or past the screens.
const int32_t* HostGetDisplayRenderingSize(int32_t display);

// Glue for the shell's services.
// The bundle's "UILaunchStoryboardName" (null when absent).
const char* HostGetLaunchStoryboardName();
void HostApplyPendingKeyboard();
void HostSetTouchViewMode(Mirel::Host::View* view, int32_t mode);
void HostRemoveTouchView(Mirel::Host::View* view);
// The sensors' readings (already turned to the content orientation) and the game controllers.
// HostAddAcceleration may be called on the accelerometer's thread.
void HostAddAcceleration(float x, float y, float z, double timestamp);
void HostSetRawRotationRate(float x, float y, float z);
void HostSetRotationRate(float x, float y, float z);
void HostSetGravity(float x, float y, float z);
void HostSetUserAcceleration(float x, float y, float z);
void HostSetAttitude(float x, float y, float z, float w);
void HostSetJoystickAxis(int32_t joystick, int32_t axis, float value);
void HostSetJoystickButton(int32_t key, bool pressed);
// The key code of a key or button name ("joystick 1 button 0"); 0 for none.
int32_t HostGetInputKeyCode(const char* name);
// The location service's readings, kept by the engine.
void SetLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                 float verticalAccuracy);
void SetHeading(float magneticHeading, float trueHeading, float x, float y, float z, double timestamp);
// The main view's touch events (the changed touches and all of the event's): each goes into the
// engine's touch table, which HostUpdateInput publishes before the next frame.
void HostTouchesBegan(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>& all);
void HostTouchesMoved(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>& all);
void HostTouchesEnded(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>& all);
void HostTouchesCancelled(const std::vector<Mirel::Host::Touch*>& changed,
                          const std::vector<Mirel::Host::Touch*>& all);
// The advertisement delegates' notifications: each queues its event for the next frame.
void HostQueueBannerClicked();
void HostQueueBannerLoaded();
void HostQueueBannerFailed();
void HostQueueInterstitialLoaded();
void HostQueueInterstitialViewed();
// The application delegate's notifications, kept for the scripts: a copy of each received local
// notification, each remote payload parsed, the newest device token (copied) and the registration
// error's description (null: "unknown error").
void HostAddReceivedLocalNotification(const Mirel::Host::LocalNotification& notification);
void HostAddReceivedRemoteNotification(const Mirel::Host::PlistValue& payload);
void HostSetRemoteNotificationDeviceToken(const uint8_t* bytes, size_t length);
void HostSetRemoteNotificationRegistrationError(const char* description);

// The engine's one log routine, for the shell's entries that are log entries with a line number
// (the touch table's, mode 1: error); the shell's printed lines go through HostReport.
void LogMessage(const char* message, int errorNum, const char* file, int line, uint32_t mode, int instanceID,
                int identifier, uint64_t extra);
