#pragma once

#include <cstdint>

// What the OpenGL ES device needs from the platform it runs on: the shell's contexts, its
// present, and the blit helper the platform layer keeps for its own copies. The device sits below
// the platform, so the platform hands these in as a table, set once at start-up before the device
// is created: the player's platform layer at graphics start-up (Runtime/PlayerHost/RenderSurfaces.h),
// the device's tests and benchmarks from their headless platform. The device's thread only.
struct GLESPlatformFunctions
{
    // Takes the shell's main context (made on demand), lets the shell build its main screen's
    // drawing objects, makes the main display's context current and clears the platform's blit
    // record. The API (2 or 3) is what the device asks for. False when there is no main context.
    bool (*acquireMainContext)(int32_t api) = nullptr;
    // Makes the main display's context current again.
    bool (*makeMainContextCurrent)() = nullptr;
    void (*clearCurrentContext)() = nullptr;
    // The platform's current GL context; null when none is current.
    void* (*currentContext)() = nullptr;
    // True when the answer is known, with the flag set when the context was lost.
    bool (*isContextLost)(bool* lost) = nullptr;
    // The graphics API the shell selected: 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal.
    int32_t (*requestedGraphicsAPI)() = nullptr;
    // Hands the frame and its statistics to the shell, which presents.
    void (*presentFrame)() = nullptr;
    // Destroys the platform layer's texture blitter (at device destruction).
    void (*destroyBlitHelper)() = nullptr;
};

// Replaces the whole table. An entry left null answers as a platform with nothing of its own:
// no main context to acquire or make current, no current context, never a lost context, no
// selected API, nothing to present or destroy. Main thread, while no device exists.
void SetGLESPlatform(const GLESPlatformFunctions& functions);

// The device's calls into the platform, through the table.
bool AcquireMainGLContext(int32_t api);
bool MakeMainGLContextCurrent();
void ClearCurrentGLContext();
void* GetCurrentPlatformGLContext();
bool IsGLContextLost(bool* lost);
int32_t GetRequestedGraphicsAPI();
void PresentDisplayFrame();
void DestroyShellBlitHelper();
