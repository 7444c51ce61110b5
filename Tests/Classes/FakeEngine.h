#pragma once

// A fake engine behind the host interface, for the tests of the shell's own decisions: it keeps
// the few settings the shell asks for (set by the test), wraps the shell's GL objects as surface
// handles, counts frames, and runs frames that only clear the back buffer and present. It keeps no
// touch table: its touch forwarders only count what the shell hands them. The player itself links
// the real engine (MirelPlayerHost) instead.
#include <cstdint>
#include <string>
#include <vector>

struct FakeEngineSettings
{
    std::vector<int32_t> graphicsAPIs = {16, 11, 8}; // the build settings' list, in its codes
    int32_t targetFrameRate = -1;
    bool hasQualitySettings = false;
    int32_t antiAliasing = 0;
    bool linearColorSpace = false;
    bool disableDepthAndStencil = false;
    bool useOSAutorotation = true;
    int32_t accelerometerFrequency = 60;
    int32_t backgroundBehavior = 0;
    int32_t requestedOrientation = 5; // 5: automatic rotation
    uint32_t allowedOrientations = 0x1E; // bit n for orientation n
    const char* launchStoryboardName = nullptr;
    float clearColor[4] = {0.19f, 0.30f, 0.47f, 1.0f};
};

FakeEngineSettings& GetFakeEngineSettings();
uint64_t GetFakeEngineFrameCount();
int32_t GetFakeEnginePauseState();
bool GetFakeEngineFocus();
// Sets the quit-requested flag, as a script's quit request would.
void FakeEngineRequestQuit();
// What the application delegate handed to the engine's notification stores.
struct FakeNotificationStores
{
    size_t localNotifications = 0;
    size_t remoteNotifications = 0;
    std::vector<uint8_t> deviceToken;
    std::string registrationError;
};
const FakeNotificationStores& GetFakeNotificationStores();
// The advertisement events queued for the scripts, by name ("BannerClicked", "BannerLoaded",
// "BannerFailed", "InterstitialLoaded", "InterstitialViewed"), oldest first.
const std::vector<std::string>& GetFakeAdvertisementEvents();
// The touches the shell's view handed to the touch forwarders, by phase of the event.
struct FakeTouchesHandedOver
{
    size_t began = 0;
    size_t moved = 0;
    size_t ended = 0;
    size_t cancelled = 0;
};
const FakeTouchesHandedOver& GetFakeTouchesHandedOver();
// The last surfaces the shell said it stops using (HostSurfacesWillBeDestroyed), and how often.
struct RenderSurfaceBase;
struct FakeDroppedSurfaces
{
    int32_t calls = 0;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
};
const FakeDroppedSurfaces& GetFakeDroppedSurfaces();
// What a surface handle of the fake wraps under Metal (texture and resolve or stencil texture).
struct FakeMetalSurfaceView
{
    bool exists = false;
    bool color = false;
    const void* texture = nullptr;
    const void* second = nullptr;
    int32_t width = 0, height = 0, samples = 0;
};
FakeMetalSurfaceView GetFakeMetalSurface(RenderSurfaceBase* surface);
// How often the shell asked for its image to be copied into the screen buffers.
int32_t GetFakeSystemBufferCopies();
// The command buffer HostCurrentCommandBufferMTL answers (not held; nil unless set).
namespace MirelMetal
{
class MTLCommandBuffer;
}
void SetFakeMetalCommandBuffer(MirelMetal::MTLCommandBuffer* buffer);
// Forgets the state of a run (not the settings).
void ResetFakeEngine();
