/*
 * Fills the platform function table that the GLES device calls for its context, in one variant
 * that leaves the caller's current context alone and one that makes a given context current and
 * clears it on request.
 */
#include "Tests/Runtime/GfxDevice/GLES/HeadlessGLESPlatform.h"

#include "Runtime/GfxDevice/GLES/GLESPlatform.h"

#include "Platform/Host/HostGraphics.h"

void InstallHeadlessGLESPlatform()
{
    GLESPlatformFunctions platform;
    platform.acquireMainContext = [](int32_t) { return Mirel::Host::GetCurrentGLContext() != nullptr; };
    platform.makeMainContextCurrent = [] { return true; };
    platform.currentContext = [] { return static_cast<void*>(Mirel::Host::GetCurrentGLContext()); };
    platform.requestedGraphicsAPI = [] { return int32_t{3}; };
    // Never lost, nothing to clear, present or destroy: the table's answers for an empty entry.
    SetGLESPlatform(platform);
}

namespace
{
// The lambdas capture nothing and read the context from here when called, so it is set before the
// table is installed. It is not owned, and a later install replaces it.
Mirel::Host::GLContext* g_MovingContext = nullptr;
}

void InstallMovingGLESPlatform(Mirel::Host::GLContext* context)
{
    g_MovingContext = context;
    GLESPlatformFunctions platform;
    platform.acquireMainContext = [](int32_t) { return Mirel::Host::GetCurrentGLContext() != nullptr; };
    platform.makeMainContextCurrent = [] { return Mirel::Host::SetCurrentGLContext(g_MovingContext); };
    platform.clearCurrentContext = [] { Mirel::Host::SetCurrentGLContext(nullptr); };
    platform.currentContext = [] { return static_cast<void*>(Mirel::Host::GetCurrentGLContext()); };
    platform.requestedGraphicsAPI = [] { return int32_t{3}; };
    SetGLESPlatform(platform);
}
