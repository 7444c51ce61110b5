// Process entry of the player. For now it brings up the engine's core services, reports them and
// shuts them down again; the application shell grows around this entry.
#include "Runtime/Core/Initialization/RuntimeInitialize.h"
#include "Runtime/Player/CommandLine.h"
#include "Runtime/Player/Log.h"

int main(int argc, char** argv)
{
    SetupCommandLine(argc, argv);
    RuntimeInitialize();

    LogPrintf("Mirel player: core services started\n");

    RuntimeCleanup();
    return 0;
}
