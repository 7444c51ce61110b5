#include "Runtime/Utilities/PlayerUtility.h"

#include "Runtime/Core/Initialization/RuntimeStatic.h"

#include <ctime>

namespace
{
// Lives between runtime start-up and clean-up, so its buffer goes back before the memory manager.
RuntimeStatic<core::string> s_CopyBuffer(kMemString, "Utilities", "CopyBuffer", kRuntimeStaticCreateOnFirstUse);
}

void RegisterPlayerUtilityModule(RuntimeCallbackRegistry& registry)
{
    s_CopyBuffer.Register(registry, 0);
}

core::string GetCopyBuffer()
{
    return *s_CopyBuffer;
}

void SetCopyBuffer(const core::string& text)
{
    *s_CopyBuffer = text;
}

int GetRuntimePlatform()
{
    return kRuntimePlatformIPhonePlayer;
}

void SleepTenMilliseconds()
{
    timespec wait{0, 10 * 1000 * 1000};
    while (nanosleep(&wait, &wait) != 0)
    {
    }
}
