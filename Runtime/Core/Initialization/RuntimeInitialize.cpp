#include "Runtime/Core/Initialization/RuntimeInitialize.h"

#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"

void RuntimeInitialize()
{
    SetCurrentThreadAsMainThread();
    GetMemoryManager().InitializeThread(0);
    GetRuntimeCallbackRegistry().RunInitializeCallbacks();
}

void RuntimeCleanup()
{
    GetRuntimeCallbackRegistry().RunCleanupCallbacks();
    GetMemoryManager().OnFrameEnd(true);
    GetMemoryManager().CleanupThread();
}
