// The OpenGL ES device's platform for tests and benchmarks: the caller's own headless context,
// current before the device starts and kept current throughout. Linked instead of the player's.
#include "Runtime/GfxDevice/GLES/GLESPlatform.h"

#include "Platform/Host/HostGraphics.h"

bool AcquireMainGLContext(int32_t)
{
    return Mirel::Host::GetCurrentGLContext() != nullptr;
}
bool MakeMainGLContextCurrent()
{
    return true;
}
void ClearCurrentGLContext()
{
}
void* GetCurrentPlatformGLContext()
{
    return Mirel::Host::GetCurrentGLContext();
}
bool IsGLContextLost(bool* lost)
{
    if (lost != nullptr)
        *lost = false;
    return true;
}
int32_t GetRequestedGraphicsAPI()
{
    return 3;
}
void PresentDisplayFrame()
{
}
void DestroyShellBlitHelper()
{
}
