#pragma once

#include <cstdint>

// What the OpenGL ES device needs from the platform it runs on: the shell's contexts, its
// present, and the blit helper the platform layer keeps for its own copies. The player's platform
// layer provides these (Runtime/Player/RenderSurfaces.cpp). The device's thread only.

// Takes the shell's main context (made on demand), lets the shell build its main screen's drawing
// objects, makes the main display's context current and clears the platform's blit record. The
// API (2 or 3) is not used on this platform. False when the shell has no main context.
bool AcquireMainGLContext(int32_t api);
// Makes the main display's context current again; always true.
bool MakeMainGLContextCurrent();
void ClearCurrentGLContext();
// The platform's current GL context; null when none is current.
void* GetCurrentPlatformGLContext();
// True, with the flag false: a context is never lost on this platform.
bool IsGLContextLost(bool* lost);
// The graphics API the shell selected: 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal.
int32_t GetRequestedGraphicsAPI();
// Hands the frame and its statistics to the shell, which presents.
void PresentDisplayFrame();
// Destroys the platform layer's texture blitter (at device destruction).
void DestroyShellBlitHelper();
