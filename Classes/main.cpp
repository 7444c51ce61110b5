// Process entry of the player. For now it brings up the engine's core services, reports them and
// shuts them down again; the application shell grows around this entry.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Player/CommandLine.h"
#include "Runtime/Player/Log.h"

int main(int argc, char** argv)
{
    SetupCommandLine(argc, argv);
    SetCurrentThreadAsMainThread();
    GetMemoryManager().InitializeThread(0);

    LogPrintf("Mirel player: core services started\n");

    GetMemoryManager().OnFrameEnd(true);
    GetMemoryManager().CleanupThread();
    return 0;
}
