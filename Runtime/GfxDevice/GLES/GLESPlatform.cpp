#include "Runtime/GfxDevice/GLES/GLESPlatform.h"

#include "Runtime/Core/Diagnostics/Assert.h"

namespace
{
GLESPlatformFunctions s_Platform;
bool s_PlatformSet = false;
} // namespace

void SetGLESPlatform(const GLESPlatformFunctions& functions)
{
    s_Platform = functions;
    s_PlatformSet = true;
}

bool AcquireMainGLContext(int32_t api)
{
    // The device starts here: a program that creates one without saying which platform it runs
    // on has forgotten its start-up step, and would otherwise draw into whatever context is current.
    MIREL_ASSERT(s_PlatformSet);
    return s_Platform.acquireMainContext != nullptr && s_Platform.acquireMainContext(api);
}

bool MakeMainGLContextCurrent()
{
    return s_Platform.makeMainContextCurrent != nullptr && s_Platform.makeMainContextCurrent();
}

void ClearCurrentGLContext()
{
    if (s_Platform.clearCurrentContext != nullptr)
        s_Platform.clearCurrentContext();
}

void* GetCurrentPlatformGLContext()
{
    return s_Platform.currentContext != nullptr ? s_Platform.currentContext() : nullptr;
}

bool IsGLContextLost(bool* lost)
{
    if (s_Platform.isContextLost != nullptr)
        return s_Platform.isContextLost(lost);
    if (lost != nullptr)
        *lost = false;
    return true;
}

int32_t GetRequestedGraphicsAPI()
{
    return s_Platform.requestedGraphicsAPI != nullptr ? s_Platform.requestedGraphicsAPI() : 0;
}

void PresentDisplayFrame()
{
    if (s_Platform.presentFrame != nullptr)
        s_Platform.presentFrame();
}

void DestroyShellBlitHelper()
{
    if (s_Platform.destroyBlitHelper != nullptr)
        s_Platform.destroyBlitHelper();
}
